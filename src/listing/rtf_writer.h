// The RTF writer of the listings and the area calculation: a document of drawing objects (lines,
// polylines and text boxes) laid out in bands, one paragraph per band, written through a 1 KB buffer
// onto an open file reference.
//
// Texts of the system are Windows-1252 bytes, so the header declares the ANSI character set with
// code page 1252; every text and font name that goes into the file is escaped (RtfEscapeText):
// backslash and braces get a backslash, bytes above 127 become \'hh, control characters are dropped.
//
// Coordinates come in sheet units (one unit is one centimetre of paper) and are written in twips;
// y is measured downward from the top of the band being written.
#pragma once

#include <cstdint>
#include <string>

#include "database/record_layouts.h"

constexpr double kTwipsPerCm = 566.92913385826;

// Starts the writer on a file reference of the file layer opened for writing (unused: 0). False
// when its buffers cannot be had.
bool RtfBeginOutput(int16_t unused, int16_t fileRef);
// Writes what is left in the buffer and frees it.
void RtfEndOutput();
// The first error of a write (0 none) and whether a user break stopped the output.
int16_t RtfOutputError();
bool RtfOutputBroken();

// "{\rtf1\ansi\ansicpg1252\deff<font>" with the font table of the program's font list and the page
// margins.
void RtfWriteHeader(int16_t defaultFont);
// The closing brace of the document.
void RtfWriteEnd();
// Ends a band of the given height (centimetres) as one paragraph.
void RtfEndBand(double height);
// A line (pen 1 solid, any other pen dotted), an arc as a polyline of one-degree steps, and a text
// box with the word's font, size and text (textLen bytes), each placed against the band top.
void RtfWriteLine(const Line& line, double bandTop);
void RtfWriteArc(const Arc& arc, double bandTop);
void RtfWriteText(const Word& word, const char* text, int32_t textLen, double bandTop);

// Appends text (len bytes of Windows-1252) to out, escaped for RTF.
void RtfEscapeText(const char* text, int32_t len, std::string* out);
