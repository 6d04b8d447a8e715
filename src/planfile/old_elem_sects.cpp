/*
 * Turns element sections in an older plan layout, with short integers, 4-byte reals and 8-byte
 * names, into current records. A table lists for each section id which old bytes go where;
 * ConvOldElemRec applies its runs to a cleared record, lets FinishRecord derive what no plain copy
 * can give, and fills in the head. ReadOldElemSect picks the way of reading, reserves table
 * records and stores the results. The story stamped on most records is shared state, so
 * SetOldReadStory has to be called before a section is read. ReadOldLibNameList stands apart and
 * loads a checked pool of names.
 */
#include "planfile/old_elem_sects.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "planfile/settings_sects.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// Story that ConvOldElemRec stamps on records whose section does not carry one; it stays in force
// until SetOldReadStory is called again.
int16_t gOldStory = 0;

// How one old field becomes a new one.
enum RuleKind : uint8_t {
  kCopy,      // width bytes as they are
  kU8To16,    // a byte widened without sign to int16
  kS8To16,    // a byte widened with its sign to int16
  kI16To32,   // int16 widened with its sign to int32
  kI16Pos,    // the same, only when positive
  kReal,      // 4-byte real to double
  kName,      // 8-byte old name to a zero-terminated text
  kPoly,      // 18-byte polygon sub-record to the 32-byte one
  kBit,       // bit `width` of the old byte as 0 or 1
};

// width counts bytes for kCopy and is the bit number for kBit. The other kinds have fixed sizes
// and ignore it.
struct Rule {
  RuleKind kind;
  uint8_t width;
  int16_t oldOff;
  int16_t newOff;
};

// Expands a run of `count` equal rules stepping the old and new offsets.
struct Run {
  // The default steps suit 4-byte reals becoming doubles: {kReal, 4, 6, 104, 5} reads old offsets
  // 6, 10, 14, 18, 22 and writes 104, 112, 120, 128, 136. Runs of int16 copies have to give both
  // steps as 2, and int16 to int32 runs 2 and 4.
  RuleKind kind;
  uint8_t width;
  int16_t oldOff;
  int16_t newOff;
  int16_t count = 1;
  int16_t oldStep = 4;
  int16_t newStep = 8;
};

// kRecords sections are read one record at a time and keep the unique id they carry; kPicture
// holds a single record followed by its picture. The other two are read as one block and split
// into records.
enum class Reader : uint8_t { kArray, kRecords, kWholeNote, kPicture };

struct OldSect {
  int16_t id;
  // Also the stride by which a section is cut into records, so it must be the exact size in the
  // file, even where the runs leave some of the bytes unused.
  int16_t oldSize;
  ElemTypeCode type;
  Reader reader;
  bool storyInRecord;  // the record carries its story (no stamping with the story being read)
  std::vector<Run> runs;
};

// Built on the first call and kept from then on, so the pointers FindOldSect gives out stay valid.
const std::vector<OldSect>& OldSects() {
  static const std::vector<OldSect> sects = [] {
    // Shared by doors and windows, whose layouts match. Old byte 29 feeds two new fields, 97 and
    // 99. The kind at 80 is missing here because FinishRecord works it out from byte 1.
    const std::vector<Run> openings48 = {
        {kCopy, 1, 0, 0},      {kI16To32, 2, 2, 84},  {kI16To32, 2, 4, 88},  {kReal, 4, 6, 104, 5},
        {kI16To32, 2, 26, 76}, {kCopy, 1, 28, 96},    {kCopy, 1, 29, 97},    {kCopy, 1, 29, 99},
        {kCopy, 4, 30, 72},    {kCopy, 2, 34, 66},    {kName, 8, 36, 48},    {kCopy, 1, 44, 64},
        {kI16To32, 2, 46, 92},
    };
    // In this layout the references at 84, 88 and 92 are already 32 bits wide and are copied as
    // they are. The 4 bytes going to 28 are the unique id, which ConvOldElemRec therefore leaves
    // alone for these sections.
    const std::vector<Run> openings84 = {
        {kCopy, 1, 0, 0},   {kCopy, 1, 1, 64},  {kCopy, 4, 4, 28},   {kCopy, 16, 8, 48},  {kCopy, 4, 24, 84},
        {kCopy, 4, 28, 88}, {kCopy, 4, 32, 92}, {kReal, 4, 36, 104, 5}, {kCopy, 1, 56, 96}, {kCopy, 1, 57, 97},
        {kCopy, 1, 57, 99}, {kCopy, 4, 60, 72}, {kI16To32, 2, 64, 76}, {kCopy, 2, 66, 66}, {kCopy, 4, 68, 168},
        {kCopy, 4, 72, 68},
    };
    // The text is not among the runs, since it is stored differently in the two note sections;
    // FinishNoteText fetches it from old offset 38.
    const std::vector<Run> note = {
        {kCopy, 1, 1, 0},  {kCopy, 1, 4, 146}, {kCopy, 1, 5, 147}, {kI16To32, 2, 6, 116}, {kReal, 4, 8, 80},
        {kReal, 4, 12, 88}, {kCopy, 4, 16, 104}, {kReal, 4, 20, 96}, {kCopy, 4, 24, 108}, {kCopy, 2, 32, 156},
        {kCopy, 4, 34, 112},
    };
    // Where storyInRecord is true, the runs must fill offset 20 themselves, as the ceiling and
    // roof sections do with a 2-byte copy; without it the story would stay 0. A new section needs
    // an id of its own, because the search takes the first match.
    return std::vector<OldSect>{
        {36, 10, kNodeType, Reader::kArray, false, {{kU8To16, 1, 1, 48}, {kReal, 4, 2, 56}, {kReal, 4, 6, 64}}},
        {42, 94, kWallType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 112}, {kCopy, 2, 2, 14}, {kI16To32, 2, 4, 120}, {kI16To32, 2, 6, 124},
          {kI16To32, 2, 8, 136}, {kI16To32, 2, 10, 140}, {kI16To32, 2, 12, 128}, {kI16To32, 2, 14, 132},
          {kI16To32, 2, 16, 144}, {kCopy, 1, 18, 152}, {kReal, 4, 20, 160, 3}, {kCopy, 2, 32, 114},
          {kReal, 4, 34, 192, 2}, {kI16Pos, 2, 42, 148}, {kReal, 4, 44, 184}, {kReal, 4, 48, 216, 8},
          {kCopy, 2, 80, 154, 3, 2, 2}, {kName, 8, 86, 48}}},
        {63, 22, kGableType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kI16To32, 2, 2, 48}, {kI16To32, 2, 4, 52}, {kReal, 4, 6, 56, 4}}},
        {135, 48, kDoorType, Reader::kArray, false, openings48},
        {136, 48, kWindType, Reader::kArray, false, openings48},
        {204, 84, kDoorType, Reader::kRecords, false, openings84},
        {205, 84, kWindType, Reader::kRecords, false, openings84},
        {137, 48, kSymbType, Reader::kArray, false,
         {{kCopy, 1, 1, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 136, 6}, {kCopy, 4, 28, 120}, {kI16To32, 2, 32, 124},
          {kCopy, 1, 34, 128}, {kCopy, 2, 36, 114}, {kName, 8, 38, 48}, {kCopy, 1, 46, 112}}},
        {39, 54, kCeilType, Reader::kArray, true,
         {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 112, 2}, {kCopy, 2, 12, 20}, {kPoly, 18, 14, 128},
          {kCopy, 2, 36, 172, 3, 2, 2}, {kName, 8, 42, 48}, {kCopy, 1, 50, 178}}},
        {113, 82, kNewRoofType, Reader::kArray, true,
         {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 120, 7}, {kCopy, 2, 32, 216}, {kPoly, 18, 34, 176},
          {kCopy, 2, 56, 218, 3, 2, 2}, {kName, 8, 62, 48}, {kCopy, 2, 70, 20}, {kCopy, 1, 72, 112}}},
        {142, 90, kOldRoofType, Reader::kArray, true,
         {{kCopy, 1, 1, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 120, 7}, {kCopy, 2, 32, 176, 8, 2, 2},
          {kCopy, 4, 48, 196}, {kCopy, 2, 68, 192, 2, 2, 2}, {kName, 8, 72, 48}, {kCopy, 2, 80, 20},
          {kBit, 0, 82, 112}}},
        {53, 20, kDimType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 114}, {kCopy, 2, 2, 14}, {kI16To32, 2, 4, 104}, {kReal, 4, 6, 80, 2},
          {kCopy, 1, 14, 111}, {kCopy, 1, 15, 112}, {kReal, 4, 16, 96}}},
        {54, 54, kDimElemType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kCopy, 1, 2, 192}, {kI16To32, 2, 4, 80, 6, 2, 4}, {kCopy, 1, 16, 104},
          {kI16To32, 2, 18, 108}, {kCopy, 2, 20, 106}, {kReal, 4, 22, 112, 8}}},
        {100, 32, kLevDimType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 92}, {kCopy, 2, 2, 14}, {kI16To32, 2, 4, 80, 2, 2, 4}, {kReal, 4, 8, 96, 5},
          {kI16To32, 2, 28, 88}, {kBit, 0, 30, 93}, {kBit, 1, 30, 94}}},
        {115, 36, kElDimType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 90}, {kCopy, 1, 2, 84}, {kCopy, 1, 3, 85}, {kCopy, 2, 4, 14},
          {kI16To32, 2, 6, 80}, {kReal, 4, 8, 96, 5}, {kBit, 0, 28, 86}, {kBit, 1, 28, 87}, {kBit, 2, 28, 88}}},
        {145, 48, kWinDimType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 103}, {kI16To32, 2, 4, 80, 5, 2, 4}, {kReal, 4, 14, 104, 8},
          {kBit, 0, 46, 176}, {kBit, 1, 46, 177}, {kBit, 2, 46, 100}, {kBit, 7, 46, 101}, {kCopy, 1, 47, 102}}},
        {139, 64, kNoteType, Reader::kArray, false, note},
        {155, 64, kNoteType, Reader::kWholeNote, false, note},
        {140, 58, kWordType, Reader::kArray, false,
         {{kCopy, 1, 1, 0}, {kCopy, 2, 2, 14}, {kCopy, 1, 8, 127}, {kReal, 4, 10, 48, 8}, {kCopy, 1, 42, 126},
          {kCopy, 2, 44, 112}, {kCopy, 2, 46, 114}, {kI16To32, 2, 48, 116}, {kCopy, 4, 50, 120}}},
        {114, 50, kHatchType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kPoly, 18, 4, 96}, {kCopy, 1, 26, 168}, {kReal, 4, 28, 136, 3},
          {kName, 8, 40, 48}, {kI16To32, 2, 48, 160}}},
        {130, 30, kLineType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 100}, {kReal, 4, 2, 64, 4}, {kCopy, 2, 18, 14}, {kName, 8, 20, 48},
          {kI16To32, 2, 28, 96}}},
        {131, 38, kArcType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 192}, {kReal, 4, 2, 96, 2}, {kReal, 4, 10, 152, 4}, {kCopy, 2, 26, 14},
          {kName, 8, 28, 48}, {kI16To32, 2, 36, 184}}},
        {141, 32, kCircType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 192}, {kReal, 4, 2, 96, 3}, {kCopy, 2, 14, 14}, {kName, 8, 16, 48}}},
        {146, 34, kArrowType, Reader::kArray, false,
         {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 112}, {kCopy, 1, 2, 48}, {kCopy, 1, 5, 51}, {kReal, 4, 6, 56, 3},
          {kCopy, 1, 18, 80}, {kCopy, 1, 21, 83}, {kReal, 4, 22, 88, 3}}},
        {56, 12, kHotType, Reader::kArray, false, {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 48, 2}}},
        {55, 32, kPictObjType, Reader::kPicture, false,
         {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kReal, 4, 4, 48, 6}}},
    };
  }();
  return sects;
}

const OldSect* FindOldSect(int16_t id) {
  for (const OldSect& s : OldSects()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// Old fields often lie at offsets that are no multiple of their size, such as reals at 2 and 6, so
// they are fetched with memcpy. The bytes are taken in the machine's own order, without swapping.
int16_t Rd16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Wr16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void Wr32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void WrReal(uint8_t* p, const uint8_t* oldReal) {
  float f;
  std::memcpy(&f, oldReal, 4);
  // A value that is no number would poison every computation made with it: it reads as 0.
  const double d = std::isfinite(f) ? static_cast<double>(f) : 0.0;
  std::memcpy(p, &d, 8);
}
double RdDouble(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// The target has been cleared beforehand, so a rule that writes nothing leaves 0. An old byte 0xFF
// becomes 255 under kU8To16 and -1 under kS8To16; bit 7 of 0x82 reads as 1 and bit 0 as 0.
void ApplyRule(const Rule& r, const uint8_t* o, uint8_t* n) {
  const uint8_t* from = o + r.oldOff;
  uint8_t* to = n + r.newOff;
  switch (r.kind) {
    case kCopy: std::memcpy(to, from, r.width); break;
    case kU8To16: Wr16(to, static_cast<int16_t>(from[0])); break;
    case kS8To16: Wr16(to, static_cast<int16_t>(static_cast<int8_t>(from[0]))); break;
    case kI16To32: Wr32(to, Rd16(from)); break;
    case kI16Pos:
      // Zero and negative numbers are dropped, and the new field keeps the 0 it was cleared to.
      if (Rd16(from) > 0) Wr32(to, Rd16(from));
      break;
    case kReal: WrReal(to, from); break;
    case kName: ConvOldName(from, reinterpret_cast<char*>(to)); break;
    case kPoly: ConvOldPolyRef(to, from); break;
    case kBit: to[0] = static_cast<uint8_t>((from[0] >> r.width) & 1); break;
  }
}

// Runs are applied in the order of the list, so where two of them write the same new bytes the
// later one wins.
void ApplyRuns(const std::vector<Run>& runs, const uint8_t* o, uint8_t* n) {
  for (const Run& run : runs) {
    for (int16_t i = 0; i < run.count; ++i) {
      ApplyRule(Rule{run.kind, run.width, static_cast<int16_t>(run.oldOff + i * run.oldStep),
                     static_cast<int16_t>(run.newOff + i * run.newStep)},
                o, n);
    }
  }
}

constexpr uint16_t kOldNoteFont = 0xFCCC;
constexpr uint16_t kNewNoteFont = 0xFE00;

// Only this one font number is replaced; any other is kept. It works on the new record, so the
// runs must have copied the number there first.
void MapOldFont(uint8_t* p) {
  uint16_t f;
  std::memcpy(&f, p, 2);
  if (f == kOldNoteFont) {
    f = kNewNoteFont;
    std::memcpy(p, &f, 2);
  }
}

// The note's text at 120 (26 bytes): zero-terminated inside its field; a trailing '~' becomes the
// raised "5" at 148.
void FinishNoteText(int16_t id, const uint8_t* o, uint8_t* n) {
  constexpr int kTextOld = 38, kTextNew = 120, kTextRoom = 26, kRaised = 148, kMaxLen = 25;
  char text[kTextRoom] = {};
  // Section 139 stores a length byte and then the text, the other note section a text ending in
  // zero. The cap of 25 also keeps the copy inside the 64-byte old record: 38 + 1 + 25 = 64. A
  // longer stated length is cut to 25.
  if (id == 139) {
    size_t len = o[kTextOld];
    if (len > kMaxLen) len = kMaxLen;
    std::memcpy(text, o + kTextOld + 1, len);
  } else {
    std::memcpy(text, o + kTextOld, kTextRoom - 1);
  }
  size_t len = strnlen(text, kTextRoom - 1);
  n[kRaised] = 0;
  // An old text "12~" has length 3; it becomes "12", with '5' at 148 and a zero at 149.
  if (len > 0 && text[len - 1] == '~') {
    text[--len] = '\0';
    n[kRaised] = '5';
    n[kRaised + 1] = 0;
  }
  // Clears 120 to 145 and no further, because 146 and 147 were already filled by the runs.
  std::memset(n + kTextNew, 0, kTextRoom);
  std::memcpy(n + kTextNew, text, len);
}

// Runs after ApplyRuns and relies on it: some cases read fields of the new record that the runs
// have just converted.
void FinishRecord(const OldSect& s, const uint8_t* o, uint8_t* n) {
  switch (s.type) {
    // The old node record has no state byte among its runs, so each node is marked live here; with
    // state 0 it would count as out of use.
    case kNodeType: n[0] = 1; break;
    case kDoorType:
    case kWindType: {
      // The kind is 6 for a window or 2 for a door when the first mark is set, plus 1 when the
      // second is. The 84-byte layout keeps the marks in bytes 2 and 3, the 48-byte one in the two
      // halves of byte 1: there 0x11 gives a window 7 and a door 3, and 0x10 gives 1 for either.
      const int16_t base = s.type == kWindType ? 6 : 2;
      int16_t kind = 0;
      if (s.reader == Reader::kRecords) {
        if (o[2] != 0) kind = base;
        if (o[3] != 0) kind |= 1;
      } else {
        if ((o[1] & 0x0F) == 1) kind = base;
        if ((o[1] >> 4) == 1) kind |= 1;
        // The old name field of the record-by-record layout is zero-terminated inside its 16 bytes.
      }
      Wr16(n + 80, kind);
      if (s.reader == Reader::kRecords) n[63] = 0;
      break;
    }
    case kNoteType:
      MapOldFont(n + 156);
      FinishNoteText(s.id, o, n);
      break;
    case kWordType: MapOldFont(n + 112); break;
    case kArcType: {
      // The old arc holds only its centre and two end points. The radius is measured from the
      // centre to the begin point and the angles are taken from the centre to each end, all from
      // the doubles the runs wrote at 96 and from 152 on. The ratio of 1 makes it a circular arc.
      const Coord centre{RdDouble(n + 96), RdDouble(n + 104)};
      const Coord begin{RdDouble(n + 152), RdDouble(n + 160)};
      const Coord end{RdDouble(n + 168), RdDouble(n + 176)};
      const double radius = DistVect(centre, begin), ratio = 1.0;
      const double a0 = CalcAng(&centre, &begin), a1 = CalcAng(&centre, &end);
      std::memcpy(n + 112, &radius, 8);
      std::memcpy(n + 128, &ratio, 8);
      std::memcpy(n + 136, &a0, 8);
      std::memcpy(n + 144, &a1, 8);
      break;
    }
    case kCircType: {
      // Unlike the arc, the circle brings its radius along: its third real already went to 112, so
      // only the ratio has to be set.
      const double ratio = 1.0;
      std::memcpy(n + 128, &ratio, 8);
      n[190] = 1;
      break;
    }
    case kPictObjType: n[100] = o[1] & 1; break;
    default: break;
  }
}

// A new record of the section's type filled from one old record; its index, or 0 when none could
// be reserved.
int32_t AddConverted(const OldSect& s, const uint8_t* oldRec) {
  // The conversion goes into a buffer of its own, and the record's address is asked for only when
  // the result is ready, so no table address is held across the conversion. The copy replaces the
  // whole reserved record.
  const int32_t ind = NewElemIndOfType(s.type);
  if (ind == 0) return 0;
  const int16_t size = GetElemRecSize(s.type);
  std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
  ConvOldElemRec(s.id, oldRec, rec.data());
  std::memcpy(GetElemRec(s.type, ind), rec.data(), rec.size());
  return ind;
}

int16_t ReadBytes(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  // The stream may report no error and still deliver fewer bytes; that counts as end of file, so
  // callers need only test for 0.
  return got == n ? 0 : tb::eofErr;
}

int16_t ReadPictObj(const OldSect& s, int32_t length) {
  constexpr int32_t kRecBytes = 32;
  // The section is a 32-byte record, an int32 picture size and the picture bytes, so 36 is the
  // least it can be. With a length of 1036 the size may be 1000 at most, which the test below
  // enforces before any memory is taken.
  if (length < kRecBytes + 4) return -1;
  const int32_t ind = NewPictObjInd();
  if (ind == 0) return -1001;
  uint8_t rec[kRecBytes];
  int16_t err = ReadBytes(rec, kRecBytes);
  int32_t n = 0;
  if (err == 0) err = StreamReadLong(PlanRefNum(), &n);
  if (err != 0) return err;
  // The picture lies inside its section.
  if (n < 0 || n > length - kRecBytes - 4) return -1;
  // The file holds the picture without its header, so room for one is left in front and
  // SetDIBPictureHeader fills it in afterwards.
  tb::Handle pict = tb::NewHandleClear(n + emu::kPictHeaderSize);
  if (pict == nullptr) return -1003;
  err = ReadBytes(*pict + emu::kPictHeaderSize, n);
  if (err != 0) {
    tb::DisposeHandle(pict);
    return err;
  }
  emu::SetDIBPictureHeader(pict, emu::kDIBPictValue);
  const int32_t memo = NewPictMemoInd();
  if (memo == 0 || !PutPictMemo(memo, &pict)) {
    // PutPictMemo gets the address of the handle and may clear it, so only what is still there is
    // disposed, on failure as well as on success.
    if (pict != nullptr) tb::DisposeHandle(pict);
    return 1;
  }
  if (pict != nullptr) tb::DisposeHandle(pict);
  std::vector<uint8_t> out(static_cast<size_t>(GetElemRecSize(s.type)), 0);
  ConvOldElemRec(s.id, rec, out.data());
  // Has to follow the conversion, which clears the whole record. This is the heap index entry that
  // ShiftModelRefs shifts at 96 for picture objects.
  Wr32(out.data() + 96, memo);
  std::memcpy(GetPictObjRec(ind), out.data(), out.size());
  return 0;
}

}  // namespace

void SetOldReadStory(int16_t story) { gOldStory = story; }
int16_t OldReadStory() { return gOldStory; }

// Builds the table ahead of time; leaving the call out only moves that work to the first lookup.
void InitOldElemSects() { (void)OldSects(); }

bool IsOldElemSect(int16_t id) { return FindOldSect(id) != nullptr; }
int32_t OldElemRecSize(int16_t id) {
  const OldSect* s = FindOldSect(id);
  return s != nullptr ? s->oldSize : 0;
}
ElemTypeCode OldElemSectType(int16_t id) {
  const OldSect* s = FindOldSect(id);
  return s != nullptr ? s->type : 0;
}

void ConvOldName(const uint8_t* oldName, char* newText) {
  // Old names are padded with spaces: "Door" followed by four spaces becomes "Door", and eight
  // spaces become an empty text. A full 8-character name still ends in zero, because 9 bytes are
  // cleared first, so newText needs room for 9.
  size_t n = 8;
  while (n > 0 && oldName[n - 1] == ' ') --n;
  std::memset(newText, 0, 9);
  std::memcpy(newText, oldName, n);
}

void ConvOldPolyRef(uint8_t* newRef, const uint8_t* oldRef) {
  // The 18 old bytes are an int32, four single bytes, three int16 and a real. The bytes do not
  // keep their order: byte 6 moves to 5, while 5 and 7 widen to int16 at 6 and 8. The leading
  // int32 is the heap index entry, which ShiftModelRefs later shifts in ceilings, roofs and
  // hatches.
  std::memset(newRef, 0, 32);
  std::memcpy(newRef, oldRef, 4);
  newRef[4] = oldRef[4];
  Wr16(newRef + 6, oldRef[5]);
  newRef[5] = oldRef[6];
  Wr16(newRef + 8, oldRef[7]);
  Wr32(newRef + 12, Rd16(oldRef + 8));
  Wr32(newRef + 16, Rd16(oldRef + 10));
  Wr32(newRef + 20, Rd16(oldRef + 12));
  WrReal(newRef + 24, oldRef + 14);
}

void ConvOldElemRec(int16_t id, const uint8_t* oldRec, uint8_t* newRec) {
  const OldSect* s = FindOldSect(id);
  if (s == nullptr) return;
  // newRec needs room for a full current record, as all of it is cleared here. An id not in the
  // table returns before this and leaves newRec untouched.
  std::memset(newRec, 0, static_cast<size_t>(GetElemRecSize(s->type)));
  ApplyRuns(s->runs, oldRec, newRec);
  FinishRecord(*s, oldRec, newRec);
  const tb::OSType tag = GetElemTag(s->type);
  // The head is written after the runs, so the tag, and where due the unique id and story, replace
  // whatever the runs put there. Record-by-record sections keep the id from the file; the others
  // get a new one.
  std::memcpy(newRec + offsetof(ElemHead, tag), &tag, 4);
  if (s->reader != Reader::kRecords) Wr32(newRec + offsetof(ElemHead, unId), GetNewUnId());
  if (!s->storyInRecord) Wr16(newRec + offsetof(ElemHead, story), gOldStory);
}

// Returns 0 when done, the stream's or memory manager's error, -1 for a length that cannot be
// right, or 1 when no record could be reserved or the block came out too small. Records stored
// before a failure stay in the table, so the caller has to deal with a partly read section.
int16_t ReadOldElemSect(int16_t id, int32_t length, int32_t version) {
  (void)version;
  const OldSect* s = FindOldSect(id);
  if (s == nullptr) return StreamSkip(length);
  if (length < 0) return -1;
  if (s->reader == Reader::kPicture) return ReadPictObj(*s, length);
  // A wall section of 1000 bytes holds 10 records of 94 bytes; the other 60 bytes belong to no
  // record.
  const int32_t n = length / s->oldSize;
  if (s->reader == Reader::kRecords) {
    std::vector<uint8_t> rec(static_cast<size_t>(s->oldSize));
    for (int32_t i = 0; i < n; ++i) {
      const int32_t ind = NewElemIndOfType(s->type);
      if (ind == 0) return 1;
      const int16_t err = ReadBytes(rec.data(), s->oldSize);
      if (err != 0) return err;
      std::vector<uint8_t> out(static_cast<size_t>(GetElemRecSize(s->type)), 0);
      ConvOldElemRec(id, rec.data(), out.data());
      std::memcpy(GetElemRec(s->type, ind), out.data(), out.size());
    }
    return 0;
  }
  // The whole section at once; a remainder after the last whole record is read and ignored.
  tb::Handle body = tb::NewHandleClear(length);
  if (body == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  if (tb::GetHandleSize(body) != length) {
    tb::DisposeHandle(body);
    return 1;
  }
  int16_t err = ReadBytes(*body, length);
  if (err != 0) {
    tb::DisposeHandle(body);
    return err;
  }
  std::vector<uint8_t> old(static_cast<size_t>(s->oldSize));
  for (int32_t i = 0; i < n && err == 0; ++i) {
    // Each old record is copied out of the handle first, so the conversion works on a fixed buffer
    // whatever happens to memory while tables grow.
    std::memcpy(old.data(), *body + static_cast<int64_t>(i) * s->oldSize, old.size());
    if (AddConverted(*s, old.data()) == 0) err = 1;
  }
  tb::DisposeHandle(body);
  return err;
}

int16_t ReadOldLibNameList(int32_t length) {
  constexpr int32_t kEntry = 20;
  int32_t a = 0, b = 0;
  if (length < 8) return -1;
  int16_t err = ReadBytes(&a, 4);
  if (err == 0) err = ReadBytes(&b, 4);
  if (err != 0) return err;
  // Both sizes come from the file, so they are added in 64 bits: as int32 the sum could overflow
  // and slip past the test. The 8 bytes taken off are the two sizes themselves.
  if (a < 0 || b < 0 || int64_t{a} + b > length - 8) return -1;
  tb::Handle names = tb::NewHandle(a);
  tb::Handle entries = tb::NewHandle(b);
  // One 4-byte offset for each whole 20-byte entry: 70 bytes of entries make 3 entries and an
  // index of 12 bytes.
  tb::Handle index = tb::NewHandle(b / kEntry * 4);
  if (names == nullptr || entries == nullptr || index == nullptr) err = tb::memFullErr;
  if (err == 0) err = ReadBytes(*names, a);
  if (err == 0) err = ReadBytes(*entries, b);
  // Every entry names a record (int32 and a length byte) whose name lies inside the pool.
  for (int32_t i = 0; err == 0 && i < b / kEntry; ++i) {
    int32_t off = 0;
    std::memcpy(&off, *entries + static_cast<int64_t>(i) * kEntry, 4);
    // The first two tests make sure the length byte at off + 4 lies in the pool before it is read.
    // With a pool of 20 bytes and off = 10, a name of 5 characters ends exactly at 20 and passes,
    // while one of 6 is refused.
    if (off < 0 || off > a - 5 || off + 5 + static_cast<uint8_t>((*names)[off + 4]) > a) {
      err = -1;
      break;
    }
    std::memcpy(*index + 4 * i, &off, 4);
  }
  // The entries served only to build the index and go in any case. The names and the index are
  // disposed here only on failure; otherwise SetPlanLibPartList receives them and they must not be
  // freed here.
  if (entries != nullptr) tb::DisposeHandle(entries);
  if (err != 0) {
    if (names != nullptr) tb::DisposeHandle(names);
    if (index != nullptr) tb::DisposeHandle(index);
    return err;
  }
  SetPlanLibPartList(names, index);
  SetPlanPartsBound(false);
  return 0;
}
