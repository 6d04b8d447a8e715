// The properties script writer: a properties library part of one of the five criteria tools keeps a
// QZL script that, run by the listings for an element, emits the element's descriptors and
// components. The script is generated from the tool's criteria file: one IF condition per entry on
// the element's pen and fill (or composite), and inside it the entry's DESCRIPTOR and COMPONENT
// commands. The entry without criteria (0,0) is written last, inside the innermost IF.
#pragma once

#include <cstdint>
#include <string>

// A user break cut the script short: the part must not be saved with it.
constexpr int16_t kCritScriptBroken = -128;

// Writes the script for library part editor kind 70 (walls), 71 (columns), 72 (slabs), 73 (roofs) or
// 74 (fills) into the open file reference at its position. 0; -108 when memory runs out;
// kCritScriptBroken after a user break; -50 for another kind; a file error.
int16_t WriteCritScript(int16_t fileRef, int16_t kind);
// Appends CR LF to line, writes it and empties it; an empty line writes an empty line.
int16_t WriteScriptLine(std::string* line);

// The quote a QZL string of text is written between: the first of the double quote, the single
// quote, the backquote and 0xA5 that the text does not hold. When it holds all four, those double
// quotes in text are replaced by single quotes (a QZL string has no escape) and the double quote is
// used.
char ChooseQuoteChar(std::string* text);
// The DESCRIPTOR commands of a descriptor text and the COMPONENT commands of components (appended to
// out, each line ending in CR LF).
void DescriptorLines(const std::string& descriptor, std::string* out);
struct ListComponent;
void ComponentLines(const ListComponent* comps, int16_t count, std::string* out);
