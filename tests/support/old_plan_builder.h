// Makes plan files of the old versions byte by byte, from their stored layouts: the version real
// (big-endian, +100.0 from a Windows writer), the name or the 512-byte header block, and sections of
// old element records. The program's own writer makes only current files; these are what the old
// readers, their tests and the fuzz corpora of the old readers start from.
//
// Header only, so that the fuzz seed makers include it as the tests do.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace oldplan {

// Little-endian values ('WW' writers) into a byte string.
inline void Put(std::string* s, size_t at, const void* v, size_t n) {
  if (s->size() < at + n) s->resize(at + n, '\0');
  std::memcpy(&(*s)[at], v, n);
}
inline void Put16(std::string* s, size_t at, int16_t v) { Put(s, at, &v, 2); }
inline void Put32(std::string* s, size_t at, int32_t v) { Put(s, at, &v, 4); }
inline void PutReal(std::string* s, size_t at, float v) { Put(s, at, &v, 4); }
// A length-prefixed string of room bytes.
inline void PutPStr(std::string* s, size_t at, const std::string& text, size_t room) {
  std::string field(room, '\0');
  const size_t n = text.size() < room - 1 ? text.size() : room - 1;
  field[0] = static_cast<char>(n);
  std::memcpy(&field[1], text.data(), n);
  Put(s, at, field.data(), room);
}

// The version real as every writer stores it: big-endian.
inline std::string VersionReal(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(bits >> (24 - 8 * i));
  return s;
}

// The 36 bytes of a file below 4100: the real and a 32-byte name.
inline std::string ShortHeader(float real, const std::string& name) {
  std::string s = VersionReal(real);
  PutPStr(&s, 4, name, 32);
  return s;
}

// The fields of a 512-byte header block.
struct Block {
  float real = 104.1f;  // 'WW' 4100
  std::string libName = "Library";
  int32_t libDirId = 0;
  int16_t libVolume = 0;
  int16_t bottom = 0, top = 0, current = 0;
  std::string title = "Old Plan";
  int16_t layerMax = 0;
  int16_t word8 = 0;
  int16_t revision = 0;
  int32_t fontTable = 0;
  std::string fileName = "old.pln";
  std::string libPath;
};

// The block as a writer of `real` stores it: a Windows writer up to 4180 keeps the file name at 120
// and the path at 152; a Macintosh writer up to 4180 stores only the first 86 bytes.
inline std::string HeaderBlock(const Block& b) {
  std::string s = VersionReal(b.real);
  s.resize(512, '\0');
  const bool windows = b.real >= 100.0f;
  const double v = (windows ? b.real - 100.0 : b.real) * 1000.0;
  const bool early = v <= 4180.5;
  PutPStr(&s, 4, b.libName, 32);
  Put32(&s, 36, b.libDirId);
  Put16(&s, 40, b.libVolume);
  Put16(&s, 42, b.bottom);
  Put16(&s, 44, b.top);
  Put16(&s, 46, b.current);
  PutPStr(&s, 48, b.title, 32);
  Put16(&s, 86, b.layerMax);
  if (windows && early) {
    PutPStr(&s, 120, b.fileName, 32);
    PutPStr(&s, 152, b.libPath, 80);
  } else {
    Put16(&s, 88, b.word8);
    Put16(&s, 90, b.revision);
    Put32(&s, 92, b.fontTable);
    PutPStr(&s, 96, b.fileName, 32);
    PutPStr(&s, 128, b.libPath, 80);
  }
  if (!windows && early) s.resize(86);
  return s;
}

// A section: int16 id, int32 length, the body.
inline std::string Sect(int16_t id, const std::string& body) {
  std::string s;
  Put16(&s, 0, id);
  Put32(&s, 2, static_cast<int32_t>(body.size()));
  return s + body;
}
inline std::string End() { return Sect(-2, ""); }
// The end of one story's block.
inline std::string StoryEnd() { return Sect(0, ""); }

// Old element records.
// A node used by `uses` walls.
inline std::string OldNode(float x, float y, uint8_t uses = 1) {
  std::string r(10, '\0');
  r[1] = static_cast<char>(uses);
  PutReal(&r, 2, x);
  PutReal(&r, 6, y);
  return r;
}
// A wall between two nodes (indexes counted from the story's first node, 1-based).
inline std::string OldWall(int16_t begNode, int16_t endNode, float thickness = 0.3f, float height = 2.7f,
                           int16_t layer = 1) {
  std::string r(94, '\0');
  r[0] = 1;
  Put16(&r, 2, layer);
  Put16(&r, 4, begNode);
  Put16(&r, 6, endNode);
  PutReal(&r, 20, height);
  PutReal(&r, 28, thickness);
  std::memcpy(&r[86], "Wall    ", 8);
  return r;
}
inline std::string OldLine(float x0, float y0, float x1, float y1, int16_t layer = 1) {
  std::string r(30, '\0');
  r[0] = 1;
  PutReal(&r, 2, x0);
  PutReal(&r, 6, y0);
  PutReal(&r, 10, x1);
  PutReal(&r, 14, y1);
  Put16(&r, 18, layer);
  return r;
}
// A note of section 139: the text length-prefixed at 38 (length byte as given), font at 32.
inline std::string OldNote(const std::string& text, uint8_t lengthByte, uint16_t font = 1) {
  std::string r(64, '\0');
  r[1] = 1;
  Put(&r, 32, &font, 2);
  r[38] = static_cast<char>(lengthByte);
  Put(&r, 39, text.data(), text.size() < 25 ? text.size() : 25);
  return r;
}
inline std::string OldArc(float cx, float cy, float bx, float by, float ex, float ey) {
  std::string r(38, '\0');
  r[0] = 1;
  PutReal(&r, 2, cx);
  PutReal(&r, 6, cy);
  PutReal(&r, 10, bx);
  PutReal(&r, 14, by);
  PutReal(&r, 18, ex);
  PutReal(&r, 22, ey);
  Put16(&r, 26, 1);
  return r;
}
inline std::string OldOpening(uint8_t kindByte, int16_t owner) {
  std::string r(48, '\0');
  r[0] = 1;
  r[1] = static_cast<char>(kindByte);
  Put16(&r, 2, owner);
  return r;
}
inline std::string Repeat(const std::string& rec, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += rec;
  return s;
}

// Section 59's 32-byte story entry.
inline std::string OldStoryEntry(float level, const std::string& name, int16_t slab = 0) {
  std::string s(32, '\0');
  PutReal(&s, 0, level);
  PutPStr(&s, 4, name, 26);
  Put16(&s, 30, slab);
  return s;
}

// The 68-byte record of sections 28 and 110: a camera (kind 8) with its nine reals, or a 3D view of
// a projection kind with its two reals and view angle.
inline std::string OldCamera(const std::string& name, const std::vector<float>& reals) {
  std::string s(68, '\0');
  PutPStr(&s, 0, name, 26);
  Put16(&s, 26, 8);
  for (size_t i = 0; i < reals.size() && i < 9; ++i) PutReal(&s, 28 + 4 * i, reals[i]);
  return s;
}
inline std::string OldView(const std::string& name, int16_t kind, float a, float b, float angle) {
  std::string s(68, '\0');
  PutPStr(&s, 0, name, 26);
  Put16(&s, 26, kind);
  PutReal(&s, 52, a);
  PutReal(&s, 56, b);
  PutReal(&s, 64, angle);
  return s;
}
// Section 110: the records, then the camera set's name.
inline std::string OldCamSet(const std::string& records, const std::string& name) {
  std::string s(26, '\0');
  PutPStr(&s, 0, name, 26);
  return records + s;
}

// Section 102 (68 bytes): the drawing scale at 62 and the current tool at 64.
inline std::string Old102(int16_t scale, int16_t tool) {
  std::string s(68, '\0');
  Put16(&s, 0, 3);
  s[4] = 1;
  s[5] = 2;
  PutReal(&s, 10, 1.5f);
  PutReal(&s, 34, 0.25f);
  Put16(&s, 50, 0x1111);
  Put16(&s, 56, 0x2222);
  Put16(&s, 62, scale);
  Put16(&s, 64, tool);
  Put16(&s, 66, 9);
  return s;
}
// Section 103 (56 + 36 bytes): view angle at 24, kind at 40; the second part filled with `fill`.
inline std::string Old103(int16_t kind, float angle, char fill = 'v') {
  std::string s(56, '\0');
  for (int i = 0; i < 6; ++i) PutReal(&s, 4 * static_cast<size_t>(i), static_cast<float>(i + 1));
  PutReal(&s, 24, angle);
  PutReal(&s, 28, 2.5f);
  PutReal(&s, 32, 10.0f);
  PutReal(&s, 36, 20.0f);
  Put16(&s, 40, kind);
  return s + std::string(36, fill);
}
// Section 148 (94 bytes): the int16 at 12 and at 78.
inline std::string Old148(int16_t at12, int16_t at78) {
  std::string s(94, '\0');
  Put16(&s, 12, at12);
  s[14] = 4;
  PutReal(&s, 32, 0.5f);
  Put16(&s, 78, at78);
  Put16(&s, 80, 6);
  Put16(&s, 82, 7);
  s[86] = 1;
  s[87] = 2;
  s[88] = 3;
  return s;
}

// A two-story plan of version 4100 with the story table, the three settings sections and a camera
// set of two cameras and a 3D view.
inline std::string StoryCameraOldPlan() {
  Block b;
  b.top = 1;
  std::string s = HeaderBlock(b);
  s += Sect(59, OldStoryEntry(0.0f, "Ground") + OldStoryEntry(3.0f, "Upper") + OldStoryEntry(6.0f, "Roof"));
  s += Sect(102, Old102(100, 3));
  s += Sect(103, Old103(3, 270.0f));
  s += Sect(148, Old148(1, 2));
  s += Sect(110, OldCamSet(OldCamera("", {0, 0, 1.6f, 10, 10, 1.6f}) + OldView("South", 3, 1, 2, 270) +
                               OldCamera("", {5, 0, 1.6f, 10, 10, 1.6f}),
                           "Walk"));
  s += Sect(36, OldNode(0, 0) + OldNode(5, 0));
  s += Sect(42, OldWall(1, 2));
  s += StoryEnd();
  s += Sect(36, OldNode(0, 0) + OldNode(0, 5));
  s += Sect(42, OldWall(1, 2));
  s += StoryEnd();
  s += End();
  return s;
}

// Records of the widened tables (sections 201 to 272): state 1, layer 1 where the type has one.
inline std::string WideNode(float x, float y, int16_t story = 0) {
  std::string s(20, '\0');
  s[0] = 1;
  s[1] = 1;
  Put16(&s, 2, story);
  PutReal(&s, 4, x);
  PutReal(&s, 8, y);
  return s;
}
inline std::string WideWall(int32_t begNode, int32_t endNode, int32_t unId, int16_t story = 0) {
  std::string s(164, '\0');
  s[0] = 1;
  Put16(&s, 2, 1);
  Put32(&s, 4, unId);
  std::memcpy(&s[8], "Wall", 4);
  Put32(&s, 48, begNode);
  Put32(&s, 52, endNode);
  Put16(&s, 82, story);
  PutReal(&s, 84, 0.3f);
  PutReal(&s, 88, 2.7f);
  return s;
}
inline std::string WideCamera(int32_t prev, int32_t next, int16_t camSet, int32_t unId, float x) {
  std::string s(76, '\0');
  s[0] = 1;
  Put16(&s, 6, camSet);
  Put32(&s, 8, prev);
  Put32(&s, 12, next);
  PutReal(&s, 16, x);
  PutReal(&s, 20, 1.0f);
  PutReal(&s, 24, 1.6f);
  PutReal(&s, 28, x + 5.0f);
  PutReal(&s, 32, 1.0f);
  PutReal(&s, 36, 1.6f);
  Put32(&s, 72, unId);
  return s;
}
inline std::string WideCamSet(int32_t first, int32_t last, const std::string& name, int32_t unId) {
  std::string s(60, '\0');
  s[0] = 1;
  Put32(&s, 4, first);
  Put32(&s, 8, last);
  std::memcpy(&s[16], name.data(), name.size() < 25 ? name.size() : 25);
  Put32(&s, 56, unId);
  return s;
}
inline std::string WideArrow(int32_t unId) {
  std::string s(48, '\0');
  s[0] = 1;
  Put32(&s, 4, unId);
  PutReal(&s, 12, 1.0f);
  return s;
}
inline std::string WideNote(const std::string& text, int32_t unId, int16_t story = 0) {
  std::string s(80, '\0');
  s[0] = 1;
  Put32(&s, 4, unId);
  PutReal(&s, 12, 2.0f);
  PutReal(&s, 16, 3.0f);
  std::memcpy(&s[36], text.data(), text.size() < 26 ? text.size() : 26);
  Put16(&s, 62, 1);
  Put32(&s, 64, story);
  return s;
}

// A plan of version 4400 of the widened tables: three nodes, two walls, a camera set of five cameras.
inline std::string WideOldPlan() {
  Block b;
  b.real = 104.4f;
  std::string s = HeaderBlock(b);
  s += Sect(201, WideNode(0, 0) + WideNode(5, 0) + WideNode(5, 4));
  s += Sect(202, WideWall(1, 2, 11) + WideWall(2, 3, 12));
  std::string cams;
  for (int32_t i = 1; i <= 5; ++i) cams += WideCamera(i == 1 ? -5 : i - 1, i == 5 ? 0 : i + 1, 1, 20 + i, static_cast<float>(i));
  s += Sect(248, WideCamSet(1, 5, "Tour", 30));
  s += Sect(247, cams);
  s += StoryEnd();
  s += End();
  return s;
}

// A library part placement (section 206) naming parameter list entry `param`, and a word (section
// 214) naming text list entry `text`.
inline std::string WideSymb(int32_t param, int32_t unId) {
  std::string s(100, '\0');
  s[0] = 1;
  Put16(&s, 2, 1);
  Put32(&s, 4, unId);
  Put32(&s, 76, param);
  Put16(&s, 80, 1);
  return s;
}
inline std::string WideWord(int32_t text, int32_t unId) {
  std::string s(60, '\0');
  s[0] = 1;
  Put16(&s, 2, 1);
  Put32(&s, 4, unId);
  PutReal(&s, 24, 1.0f);
  Put16(&s, 42, 1);
  Put32(&s, 48, text);
  return s;
}

// The list sections (24, 127 to 129, 249, 333 to 337): a data block is an 8-byte header (int32 0,
// int32 its size with the header) and its data; an offset names the data.
inline std::string OldBlock(const std::string& data) {
  std::string s(8, '\0');
  Put32(&s, 4, static_cast<int32_t>(data.size() + 8));
  return s + data;
}
inline std::string Sized(const std::string& bytes) {
  std::string s(4, '\0');
  Put32(&s, 0, static_cast<int32_t>(bytes.size()));
  return s + bytes;
}
// Index entries of int32 offsets, entry 0 unused and cleared.
inline std::string OldIndex(const std::vector<std::vector<int32_t>>& entries, size_t perEntry) {
  std::string s(perEntry * 4, '\0');
  for (const std::vector<int32_t>& e : entries) {
    std::string one(perEntry * 4, '\0');
    for (size_t k = 0; k < e.size() && k < perEntry; ++k) Put32(&one, 4 * k, e[k]);
    s += one;
  }
  return s;
}
inline std::string OldListBody(int32_t count, const std::vector<std::string>& lists, const std::string& index) {
  std::string s(8, '\0');
  Put32(&s, 0, count);
  for (const std::string& l : lists) s += Sized(l);
  return s + Sized(index);
}
// A parameter list (section 128) of one entry holding 6-byte entries of the letters and values.
inline std::string OldParams6(const std::string& letters) {
  std::string values;
  for (size_t i = 0; i < letters.size(); ++i) {
    std::string e(6, '\0');
    e[1] = letters[i];
    PutReal(&e, 2, static_cast<float>(i + 1));
    values += e;
  }
  return OldListBody(1, {OldBlock(values)}, OldIndex({{8}}, 1));
}
// A text list (section 127) of the given texts, one entry each.
inline std::string OldTexts(const std::vector<std::string>& texts) {
  std::string chars, styles;
  std::vector<std::vector<int32_t>> idx;
  for (const std::string& t : texts) {
    idx.push_back({static_cast<int32_t>(chars.size() + 8), static_cast<int32_t>(styles.size() + 8)});
    chars += OldBlock(t);
    styles += OldBlock(std::string(4, '\0'));
  }
  return OldListBody(static_cast<int32_t>(texts.size()), {chars, styles}, OldIndex(idx, 2));
}
// A polygon list (section 24) of one single-precision square contour.
inline std::string OldSquarePoly() {
  std::string coords(5 * 8, '\0');
  const float pts[5][2] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (int i = 0; i < 5; ++i) {
    PutReal(&coords, 8 * static_cast<size_t>(i), pts[i][0]);
    PutReal(&coords, 8 * static_cast<size_t>(i) + 4, pts[i][1]);
  }
  std::string ends(4, '\0');
  Put16(&ends, 2, 4);
  return OldListBody(1, {OldBlock(coords), OldBlock(ends), ""}, OldIndex({{8, 8, 0}}, 3));
}
// A picture list (section 337) of one picture block of `blockSize` bytes with its header.
inline std::string OldPictList(int32_t blockSize) {
  std::string data(static_cast<size_t>(blockSize - 8), '\7');
  Put32(&data, 2, 11);
  Put32(&data, 6, 22);
  Put16(&data, 14, 33);
  Put16(&data, 16, 44);
  return OldListBody(1, {OldBlock(data)}, OldIndex({{8}}, 1));
}

// A plan of version 4400 with one list of each kind before its walls.
inline std::string ListsOldPlan() {
  Block b;
  b.real = 104.4f;
  std::string s = HeaderBlock(b);
  s += Sect(24, OldSquarePoly());
  s += Sect(127, OldTexts({"ab~", "plain"}));
  s += Sect(128, OldParams6("A7C"));
  s += Sect(337, OldPictList(100));
  s += Sect(201, WideNode(0, 0) + WideNode(5, 0));
  s += Sect(202, WideWall(1, 2, 11));
  s += Sect(206, WideSymb(1, 12));
  s += Sect(214, WideWord(1, 13) + WideWord(2, 14));
  s += StoryEnd();
  s += End();
  return s;
}

// The old settings sections (104 to 298) and the plan text 1004: bodies of their fixed sizes.
inline std::string OldSetting(size_t size) { return std::string(size, '\0'); }
// Section 241 (a length byte before each name) or 289 (zero-terminated names): 52-byte entries.
inline std::string OldStories241(const std::vector<std::pair<float, std::string>>& stories, bool lengthByte) {
  std::string s;
  for (const auto& [level, name] : stories) {
    std::string e(52, '\0');
    PutReal(&e, 0, level);
    if (lengthByte) {
      e[4] = static_cast<char>(name.size() < 255 ? name.size() : 255);
      std::memcpy(&e[5], name.data(), name.size() < 25 ? name.size() : 25);
    } else {
      std::memcpy(&e[4], name.data(), name.size() < 25 ? name.size() : 25);
    }
    s += e;
  }
  return s;
}

// A plan of version 4400 with its unique-id counter, stories, tool and image settings and plan text.
inline std::string SettingsOldPlan() {
  Block b;
  b.real = 104.4f;
  b.top = 1;
  std::string s = HeaderBlock(b);
  std::string counter = OldSetting(44);
  Put32(&counter, 0, 500);
  s += Sect(240, counter);
  s += Sect(289, OldStories241({{0.0f, "Ground"}, {3.0f, "Upper"}, {6.0f, ""}}, false));
  std::string tool = OldSetting(92);
  Put16(&tool, 68, 200);
  Put16(&tool, 70, 4);
  s += Sect(285, tool);
  s += Sect(286, OldSetting(108));
  s += Sect(1004, std::string(70, '\0') + "Notes");
  s += Sect(201, WideNode(0, 0) + WideNode(5, 0));
  s += Sect(202, WideWall(1, 2, 11));
  s += StoryEnd();
  s += StoryEnd();
  s += End();
  return s;
}

// Section 1003: a font of the plan, its 70-byte head (the file's font number at 0) and its name
// with a length byte (lengthByte: as stored, the name's length when negative).
inline std::string OldFontEntry(int16_t fileFont, const std::string& name, int lengthByte = -1) {
  std::string s(70, '\0');
  Put16(&s, 0, fileFont);
  s += static_cast<char>(lengthByte < 0 ? name.size() : static_cast<size_t>(lengthByte));
  return s + name;
}

// Sections 1005 to 1013: the 70-byte old block header (a word, the old tag, a name) and the records.
inline std::string OldAttrSection(const char* tag, const std::string& records) {
  std::string s(70, '\0');
  Put(&s, 2, tag, 4);
  PutPStr(&s, 6, "Old", 64);
  return s + records;
}
// The 40-byte head of an old attribute record (length, name, index, flags), then `rest`.
inline std::string OldAttrRec(const std::string& name, int16_t index, const std::string& rest = "",
                              int16_t flags = 0) {
  std::string s(40, '\0');
  Put32(&s, 0, static_cast<int32_t>(40 + rest.size()));
  PutPStr(&s, 4, name, 32);
  Put16(&s, 36, index);
  Put16(&s, 38, flags);
  return s + rest;
}
// An old pen ('PEN ', 56 bytes): its width and colour.
inline std::string OldPen(const std::string& name, int16_t index, float width, uint16_t r, uint16_t g, uint16_t b) {
  std::string rest(16, '\0');
  PutReal(&rest, 0, width);
  const uint16_t rgb[3] = {r, g, b};
  Put(&rest, 4, rgb, 6);
  return OldAttrRec(name, index, rest);
}

// The library-part tool defaults 277 (window), 278 (door), 279 (object), 280 (lamp): pen at 0,
// byte 2 and 3 (openings' side) or the layer at 2, a real at 8, the ID text at 28, bytes 44, 45.
inline std::string OldLibDefault(int16_t id, int16_t pen, int16_t at2, float real8, const std::string& text) {
  std::string s(id == 279 ? 74 : 76, '\0');
  Put16(&s, 0, pen);
  if (id == 277 || id == 278) {
    s[2] = static_cast<char>(at2 & 0xFF);
    s[3] = static_cast<char>(at2 >> 8);
  } else {
    Put16(&s, 2, at2);
  }
  PutReal(&s, 4, 1.5f);
  PutReal(&s, 8, real8);
  Put16(&s, 22, 7);
  Put16(&s, 26, 9);
  std::memcpy(&s[28], text.data(), text.size() < 15 ? text.size() : 15);
  s[44] = 1;
  s[45] = 2;
  PutReal(&s, 48, 0.25f);
  return s;
}

// The 512-byte 3D environment record of section 60 (version text at 16, projection kind at 86,
// method at 214, light angles in radians at 218 and 222, picture size at 266, background kind at
// 274 and colour at 276).
inline std::string Env46Record(const std::string& version, uint8_t kind, int16_t method) {
  std::string s(512, '\0');
  std::memcpy(&s[0], "Product ", 8);
  std::memcpy(&s[8], "Windows ", 8);
  std::memcpy(&s[16], version.data(), version.size() < 5 ? version.size() : 5);
  std::memcpy(&s[47], "Maker", 5);
  s[86] = static_cast<char>(kind);
  PutReal(&s, 108, 1.0f);   // eye x
  PutReal(&s, 132, -0.5f);  // vertical axis x, stored negated
  PutReal(&s, 156, 10.0f);  // distance
  PutReal(&s, 160, 1.0f);   // tangent of the half cone angle: 45 degrees
  Put16(&s, 214, method);
  Put16(&s, 216, 2000);     // hidden-line bands out of range
  PutReal(&s, 218, 0.0f);
  PutReal(&s, 222, 0.5235988f);  // 30 degrees
  Put16(&s, 234, 0x15);
  Put16(&s, 254, 70);
  PutReal(&s, 260, 1.0f);
  Put16(&s, 266, 640);
  Put16(&s, 268, 480);
  Put16(&s, 270, 150);
  Put16(&s, 272, 96);
  Put16(&s, 274, 1);
  const uint16_t back[3] = {1000, 2000, 3000};
  Put(&s, 276, back, 6);
  PutReal(&s, 328, 3.14159265f);  // view direction 180 degrees
  return s;
}
// Section 301: the tag and the 380-byte record (projection kind at 64, method at 220 of the
// current layout, i.e. 144 here; picture size at 220 + 42), with the 256-byte path when withPath.
inline std::string OldEnv301(int16_t kind, int16_t method, int16_t width, int16_t height, bool withPath) {
  std::string s = "ENV4";
  std::string r(380, '\0');
  std::memcpy(&r[0], "Product ", 8);
  Put16(&r, 64, kind);
  for (int i = 0; i < 18; ++i) PutReal(&r, 68 + 4 * static_cast<size_t>(i), static_cast<float>(i) * 0.5f);
  Put16(&r, 144, method);
  Put16(&r, 220 + 42, width);
  Put16(&r, 220 + 44, height);
  Put16(&r, 220 + 46, 72);
  Put16(&r, 220 + 56, 1);  // a background picture
  Put16(&r, 336, 7);       // hidden-line bands
  s += r;
  if (withPath) s += std::string(256, '\0');
  return s;
}

// A plan of version 4400 with its fonts, attribute blocks, library-part tool defaults and the older
// 3D environment section.
inline std::string FontsAttrsOldPlan() {
  Block b;
  b.real = 104.4f;
  std::string s = HeaderBlock(b);
  s += Sect(1003, OldFontEntry(3, "Geneva"));
  s += Sect(1003, OldFontEntry(77, "No Such Font Here"));
  s += Sect(1008, OldAttrSection("LAYE", OldAttrRec("Walls", 1) + OldAttrRec("Doors", 2) + OldAttrRec("Notes", 3)));
  s += Sect(1012, OldAttrSection("PEN ", OldPen("Thin", 1, 0.1f, 0, 0, 0) + OldPen("Red", 2, 0.3f, 65535, 0, 0)));
  s += Sect(277, OldLibDefault(277, 4, 0x0101, 0.9f, "W-1"));
  s += Sect(279, OldLibDefault(279, 5, 3, 0.75f, "OBJ"));
  s += Sect(301, OldEnv301(3, 11, 800, 600, true));
  s += Sect(201, WideNode(0, 0) + WideNode(5, 0));
  s += Sect(202, WideWall(1, 2, 11));
  s += StoryEnd();
  s += End();
  return s;
}

// A whole plan of a 'WW' writer of version 4100 (real 104.1) with two walls of a square's sides,
// a line and a note (which no dimension claims, so the database check drops it) on story 0; or of version 500 (real 100.5) with the short header.
inline std::string SmallOldPlan(bool oldest) {
  std::string s;
  if (oldest) {
    s = ShortHeader(100.5f, "Oldest");
  } else {
    Block b;
    b.libDirId = 2;  // a library folder of the writer's machine (names nothing here)
    b.libPath = "C:\\Library";
    s = HeaderBlock(b);
  }
  s += Sect(36, OldNode(0, 0) + OldNode(5, 0, 2) + OldNode(5, 4));
  s += Sect(42, OldWall(1, 2) + OldWall(2, 3));
  s += Sect(130, OldLine(0, -1, 5, -1));
  s += Sect(139, OldNote("Hall", 4));
  s += StoryEnd();
  s += End();
  return s;
}

}  // namespace oldplan
