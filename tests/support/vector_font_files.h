// Vector font files made by tests, byte for byte as the vector font folder holds them: a keyed
// record file (type, creator, a directory of records) with a font's 'WICT', 'BXFN', 'CVFW' and, for
// the double-byte scripts, its 'CVFJ' or 'BXF1', 'BXF2' and 'HTBL' records; and the two stroke files
// a Japanese font's 'CVFJ' record names. Numbers are big-endian, as the files come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vector_font_files {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, int v);
void Put32(Bytes& b, uint32_t v);
void PutType(Bytes& b, const char* type);

struct Rec {
  const char* type;
  int id;
  Bytes data;
};
// The record file of the records in order, of file type `type` and creator 'CVFN'.
Bytes RecordFile(const std::vector<Rec>& recs, const char* type = "CVVF");

// A 'WICT' record: each code its own glyph index (badIndexFor, when 0..255, an index outside any
// table), the glyph table's id and the font's name.
Bytes Wict(int tableId, const std::string& name, int badIndexFor = -1);
// A glyph table of units 80/80: 'A' the three lines of a 50 wide A, (0,0)-(25,80), (25,80)-(50,0),
// (7,25)-(42,25); 'B' a dot; 'C' an overlay (254) of a bar; every other code an empty glyph 40 wide.
// aOffsetShift moves the A's offset; without endA the A's strokes run to the record's end.
Bytes GlyphTable(uint32_t aOffsetShift = 0, bool endA = true);
// A width table of script 0: the default flag, one entry of the percent and the system font name.
Bytes Widths(int deflt, int percent, const std::string& name);
// A width table of the script (1 Japanese, 3 Korean) with an entry of 90 percent and no name.
Bytes ScriptWidths(int script);

// A 'CVFJ' record: advance and unit 100, baseline 10, then the data and index file names.
Bytes KanjiMetrics(const std::string& dataFile, const std::string& indexFile);
// The stroke files jp.idx and jp.dat in the folder. The index holds cells up to the one of Shift-JIS
// 88 A1 (row 0x30, cells 0x21..0x23: 15 x 94 + 0..2): the cell of 88 9F points at two strokes,
// (0,10)-(100,10) and (50,110)-(50,10) in units of 100, the cell of 88 A0 at nothing, the cell of 88 A1
// past the data's end.
void WriteKanjiStrokes(const std::string& folder);

// Part tables of 100 units: part 1 a bar to (50, 0) overlaid (254), part 2 a post to (0, 50) that
// ends at (90, 0) and moves the origin there (255).
Bytes PartTable();
// Entry 53 (lead B0, trail A1): parts 1 and 2 of table 1; entry 2 (lead A1, trail A2): part 1 of
// table 2 with part 0; entry 3 (lead A1, trail A3): a table that does not exist.
Bytes HangulTable();

// Writes the bytes as the file at path; false when it cannot be written whole.
bool WriteBytes(const std::string& path, const Bytes& b);

}  // namespace vector_font_files
