/*
 * Composes the bytes of small vector fonts in memory, so a test knows each offset and stroke in
 * them. The Put functions append big-endian values, the record builders use them to return the
 * data of one record, and RecordFile packs such records behind a directory. WriteBytes puts a
 * finished array on disk; WriteKanjiStrokes calls it itself, because its two stroke files stand
 * outside the record file.
 */
#include "support/vector_font_files.h"

#include <cstring>
#include <fstream>

namespace vector_font_files {

void Put16(Bytes& b, int v) {
  // The masks keep the low 16 bits, so 0x1234 becomes 12 34 and -1 becomes FF FF.
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  b.push_back(static_cast<uint8_t>(v & 0xFF));
}
void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>((v >> s) & 0xFF));
}
// Copies exactly four characters without the terminator, so type must have at least four.
void PutType(Bytes& b, const char* type) { b.insert(b.end(), type, type + 4); }

Bytes RecordFile(const std::vector<Rec>& recs, const char* type) {
  Bytes out;
  PutType(out, type);
  PutType(out, "CVFN");
  Put32(out, 100);
  Put32(out, static_cast<uint32_t>(recs.size()));
  Put32(out, static_cast<uint32_t>(recs.size()));
  // The data start behind the 20-byte header and one 20-byte directory entry per record: with two
  // records of 10 and 6 bytes they begin at 60, and the second at 70.
  uint32_t at = 20 + 20 * static_cast<uint32_t>(recs.size());
  for (const Rec& r : recs) {
    PutType(out, r.type);
    Put32(out, static_cast<uint32_t>(r.id));
    Put32(out, at);
    Put32(out, static_cast<uint32_t>(r.data.size()));
    Put32(out, 0);
    at += static_cast<uint32_t>(r.data.size());
  }
  // The data must follow in directory order, as the offsets above were summed in that order.
  for (const Rec& r : recs) out.insert(out.end(), r.data.begin(), r.data.end());
  return out;
}

Bytes Wict(int tableId, const std::string& name, int badIndexFor) {
  Bytes b;
  // Index 4000 lies far beyond the 256 glyphs of a table; the default of -1 matches no code, so
  // then each code maps to itself.
  for (int c = 0; c < 256; ++c) Put16(b, c == badIndexFor ? 4000 : c);
  Put16(b, tableId);
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  return b;
}

Bytes GlyphTable(uint32_t aOffsetShift, bool endA) {
  const Bytes a = {252, 0, 0, 253, 25, 80, 50, 0, 252, 7, 25, 253, 42, 25};
  const Bytes dot = {252, 10, 10, 251, 255};
  const Bytes bar = {252, 0, 186, 253, 0, 40, 254};  // from (0,-1) up to (0,40)
  const Bytes empty = {255};
  // Strokes begin after 3 head bytes and 256 entries of a 4-byte offset and a 1-byte width, at
  // 1283. With endA the A takes 15 bytes, which puts the dot at 1298, the bar at 1303 and the
  // empty glyph at 1310.
  const uint32_t start = 3 + 256 * 5;
  Bytes strokes;
  const uint32_t aAt = start;
  strokes.insert(strokes.end(), a.begin(), a.end());
  if (endA) strokes.push_back(255);
  const uint32_t dotAt = start + static_cast<uint32_t>(strokes.size());
  strokes.insert(strokes.end(), dot.begin(), dot.end());
  const uint32_t barAt = start + static_cast<uint32_t>(strokes.size());
  strokes.insert(strokes.end(), bar.begin(), bar.end());
  const uint32_t emptyAt = start + static_cast<uint32_t>(strokes.size());
  strokes.insert(strokes.end(), empty.begin(), empty.end());
  Bytes b = {0, 80, 80};
  for (int c = 0; c < 256; ++c) {
    uint32_t off = emptyAt;
    uint8_t w = 40;
    if (c == 'A') off = aAt + aOffsetShift, w = 50;
    if (c == 'B') off = dotAt, w = 20;
    if (c == 'C') off = barAt, w = 10;
    Put32(b, off);
    b.push_back(w);
  }
  if (!endA) {
    // 'A' runs to the record's end: the other glyphs go before it.
    b.insert(b.end(), strokes.begin() + static_cast<long>(dotAt - start), strokes.end());
    // The other glyphs take 13 bytes from 1283 on, so the A now starts at 1296 and its last stroke
    // byte is the last of the record. Its entry is overwritten, which also drops any aOffsetShift.
    const uint32_t newA = static_cast<uint32_t>(b.size());
    b.insert(b.end(), a.begin(), a.end());
    for (int i = 0; i < 4; ++i) b[3 + 'A' * 5 + i] = static_cast<uint8_t>(newA >> (24 - 8 * i));
    const uint32_t shift = dotAt - start;
    for (int c = 0; c < 256; ++c) {
      // The A's entry already holds its final offset; the others still count the A's 14 bytes in
      // front of them and move down by that much.
      if (c == 'A') continue;
      uint32_t off = 0;
      for (int i = 0; i < 4; ++i) off = (off << 8) | b[3 + c * 5 + i];
      off -= shift;
      for (int i = 0; i < 4; ++i) b[3 + c * 5 + i] = static_cast<uint8_t>(off >> (24 - 8 * i));
    }
    return b;
  }
  b.insert(b.end(), strokes.begin(), strokes.end());
  return b;
}

Bytes Widths(int deflt, int percent, const std::string& name) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, deflt);
  Put16(b, 1);
  Put16(b, percent);
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  return b;
}

Bytes ScriptWidths(int script) {
  Bytes b = Widths(0, 90, "");
  // Widths writes script 0 in the first two bytes, which are replaced here, high byte first.
  b[0] = static_cast<uint8_t>(script >> 8);
  b[1] = static_cast<uint8_t>(script & 0xFF);
  return b;
}

Bytes KanjiMetrics(const std::string& dataFile, const std::string& indexFile) {
  Bytes b = {100, 100, 10, 0};  // advance, unit, baseline
  for (const std::string& n : {dataFile, indexFile}) {
    // Each name follows a one-byte length instead of ending in a zero, so it can have at most 255
    // characters.
    b.push_back(static_cast<uint8_t>(n.size()));
    b.insert(b.end(), n.begin(), n.end());
  }
  return b;
}

void WriteKanjiStrokes(const std::string& folder) {
  Bytes index(4 * (15 * 94 + 3), 0);
  auto setCell = [&](size_t cell, uint32_t v) {
    for (int i = 0; i < 4; ++i) index[cell * 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // A cell holds the offset plus 1, which leaves 0 free to mean no strokes: offset 3 is stored as
  // 4.
  setCell(15 * 94, 1 + 3);       // strokes at offset 3 of the data file
  setCell(15 * 94 + 2, 1 + 900);  // beyond the data file
  // Three filler bytes, the stroke count 2 at offset 3, then four coordinates per stroke.
  const Bytes data = {9, 9, 9, 2, 0, 10, 100, 10, 50, 110, 50, 10};
  WriteBytes(folder + "/jp.idx", index);
  WriteBytes(folder + "/jp.dat", data);
}

Bytes PartTable() {
  const uint32_t start = 3 + 256 * 5;
  const Bytes bar = {252, 0, 0, 253, 50, 0, 254};
  const Bytes post = {252, 0, 0, 253, 0, 50, 252, 90, 0, 255};
  const Bytes empty = {254};
  Bytes b = {0, 100, 100};
  for (int c = 0; c < 256; ++c) {
    // The bar is 7 bytes and the post 10, so part 1 is at 1283, part 2 at 1290 and every other
    // code shares the empty glyph at 1300.
    const uint32_t off = c == 1 ? start : c == 2 ? start + 7 : start + 17;
    Put32(b, off);
    b.push_back(50);
  }
  b.insert(b.end(), bar.begin(), bar.end());
  b.insert(b.end(), post.begin(), post.end());
  b.insert(b.end(), empty.begin(), empty.end());
  return b;
}

Bytes HangulTable() {
  // Entries are 4 bytes each, a table number followed by its parts, and 54 of them make entry 53
  // the last.
  Bytes b(4 * 54, 0);
  const uint8_t e53[4] = {1, 1, 2, 0}, e2[4] = {2, 1, 0, 0}, e3[4] = {7, 1, 2, 0};
  std::memcpy(&b[4 * 53], e53, 4);
  std::memcpy(&b[4 * 2], e2, 4);
  std::memcpy(&b[4 * 3], e3, 4);
  return b;
}

bool WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // If the file could not be opened, the stream has already failed and the result is false.
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

}  // namespace vector_font_files
