// The RTF writer: a drawing of lines, arcs and one-line texts (the area calculation's result window)
// written as a document of page-anchored drawing objects, band by band, each band ended by one
// paragraph as high as the band. It writes through the listing output channel
// (listing/list_output.h) opened on the file: each RTF line is the channel's line followed by CR LF,
// and the channel's break, no-write and write-error flags hold.
//
// Calling order: WriteRTFHeader; per band from the top down, the objects of the band and PutRTFPara;
// then WriteRTFEnd.
//
// Texts of the system are Windows-1252 bytes: the header declares the ANSI character set with code
// page 1252, and every text and font name is escaped (backslash and braces get a backslash, bytes
// above 127 become \'hh, control characters are dropped), cut so that its object line fits the line.
//
// Coordinates come in drawing units (one unit is one centimetre of paper) and are written in twips;
// y is measured downward from the top of the band being written.
#pragma once

#include <cstdint>
#include <string>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

constexpr double kTwipsPerCm = 566.92913385826;
constexpr double kTwipsPerMM = 56.692913385826;
// Turns a text size given as a cap height in millimetres into half points through the font's cap
// height at 48 points.
constexpr double kRtfCapFactor = 272.1259842519648;
// The chord tolerance of arcs: a 144th of an inch in centimetres.
constexpr double kRtfArcTolerance = 0.017638888888888888;

// Writes the channel's line with CR LF (unless the no-write flag is set or there is no file) and
// empties it; after a user break nothing is written.
void PutRTFLine();
// The document head with the text tool's default font, the font table of the installed fonts (by
// their font numbers) and the page margins. Starts the object count.
void WriteRTFHeader();
// A line object: solid for state 1, dotted otherwise.
void PutRTFLineObj(const Line& line, double top);
// An arc as a polyline counter-clockwise from its begin to its end point; left out when its points
// cannot be had.
void PutRTFArcObj(const Arc& arc, double top);
// A text box with the first line of the Word's text.
void PutRTFTextObj(const Word& word, double top);
// Ends a band of the given height (centimetres).
void PutRTFPara(double height);
void WriteRTFEnd();

// The number of the next object (its stacking order).
int16_t RTFObjCount();

// Appends text (len bytes of Windows-1252) to out escaped for RTF, while out stays within maxLen
// characters; an escape is never cut. The bytes of text taken.
int32_t RtfEscapeText(const char* text, int32_t len, std::string* out, size_t maxLen = SIZE_MAX);

// An arc as a polyline: from begin around centre by angle (radians, counter-clockwise for a positive
// angle); the segment count follows the radius and the chord tolerance (4 x |angle| / pi at least, at
// most 512, a multiple of 4 for a full circle). The points (Coord) go into a new handle; false when
// memory fails.
bool ArcToPoly(Coord centre, Coord begin, double angle, tb::Handle* points, int32_t* count, double tolerance);
