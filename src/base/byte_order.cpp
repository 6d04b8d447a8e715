/*
 * Converts stored numbers and texts between two byte orders, driven by tables that describe each
 * element record as a list of typed runs. The calls for whole records end in ConvertRecord, which
 * handles the common 48-byte head by fixed offsets and the rest through the runs of the chosen
 * layout; numbers finally reach SwapRun, which does the reversal. The table calls go through
 * SwapTableRecords, which tests the shared gOtherByteOrder flag, so the flag must be set before
 * them. Reversal is its own inverse, so a second pass over the same data would undo the numbers:
 * each range has to be converted exactly once.
 */
#include "base/byte_order.h"

#include <cstring>

#include "base/code_pages.h"
#include "platform/toolbox/memory.h"

namespace {

// Process-wide state. Only SwapTableRecords acts on it; the single-value swaps, SwapRecordIn and
// SwapRecordOut convert whatever it says.
bool gOtherByteOrder = false;

// Size of the stack buffer in SwapTableRecords. It must be at least the largest recordSize in
// kLayouts, which is 400 for Wall2, so a larger layout needs a larger value here.
constexpr int32_t kMaxRecordSize = 400;
// Added on the way out only; the inward shift is left to ConvMacTime.
constexpr uint32_t kMacEpochOffset = 2082844800u;  // seconds from 1904 to 1970

// Reverses count neighbouring values in place. Each value goes through a local variable by memcpy,
// because p may be unaligned. A width other than 2 or 4 is handled as 8, so callers must pass
// exactly 2, 4 or 8. A count of zero or less touches nothing.
void SwapRun(void* p, int width, int count) {
  char* c = static_cast<char*>(p);
  for (int i = 0; i < count; i++, c += width) {
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, c, 2);
      v = __builtin_bswap16(v);
      std::memcpy(c, &v, 2);
    } else if (width == 4) {
      uint32_t v;
      std::memcpy(&v, c, 4);
      v = __builtin_bswap32(v);
      std::memcpy(c, &v, 4);
    } else {
      uint64_t v;
      std::memcpy(&v, c, 8);
      v = __builtin_bswap64(v);
      std::memcpy(c, &v, 8);
    }
  }
}

// The time stamp at p: in from the other order and the 1904 epoch, or out into them.
void SwapTime(char* p, bool in) {
  // Zero stays zero on the way out instead of becoming the epoch offset, so an unset stamp remains
  // unset. Any other value is shifted first and reversed last: 1 becomes 2082844801 (0x7C25B081)
  // and is stored as 0x81B0257C.
  uint32_t t;
  std::memcpy(&t, p, sizeof t);
  // Inward, the stamp is handed to ConvMacTime just as it was read, with no reversal here;
  // swapping it beforehand would reverse it twice.
  if (in)
    t = ConvMacTime(t);
  else if (t != 0)
    t = __builtin_bswap32(t + kMacEpochOffset);
  std::memcpy(p, &t, sizeof t);
}

// Length of the text in a chars area: up to its terminator, at most the area.
int32_t CharsLength(const char* p, int32_t area) {
  // Bytes behind the terminator are not counted, so the translation leaves them alone. A text that
  // fills its area has no terminator, and then the whole area counts: 16 for a Chars(48, 16) run
  // without a zero.
  const void* zero = std::memchr(p, 0, static_cast<size_t>(area));
  return zero ? static_cast<int32_t>(static_cast<const char*>(zero) - p) : area;
}

// ---- Layout tables -------------------------------------------------------------------------------

constexpr FieldRun S2(uint16_t off, uint16_t n = 1) { return {off, kField2, n, 0}; }
constexpr FieldRun S4(uint16_t off, uint16_t n = 1) { return {off, kField4, n, 0}; }
constexpr FieldRun S8(uint16_t off, uint16_t n = 1) { return {off, kField8, n, 0}; }
constexpr FieldRun Chars(uint16_t off, uint16_t n) { return {off, kFieldChars, n, 0}; }
// The last argument is the record offset of the font number, not the number itself. That offset
// must also be covered by a kField2 run, otherwise the font number would be read in the wrong
// order.
constexpr FieldRun FontChars(uint16_t off, uint16_t n, uint16_t font) { return {off, kFieldFontChars, n, font}; }
constexpr FieldRun Poly(uint16_t off) { return {off, kFieldPolySub, 1, 0}; }
constexpr FieldRun Ref(uint16_t off, uint16_t n = 1) { return {off, kFieldElemRef, n, 0}; }
constexpr FieldRun Bytes(uint16_t off, uint16_t n) { return {off, kFieldBytes, n, 0}; }

// The first 216 bytes of Symb, Light, VirtSy and Room records after the header.
#define SYMB_CORE_RUNS                                                                                      \
  Chars(48, 16), S8(64, 6), Bytes(112, 2), S2(114), S4(116, 3), Bytes(128, 6), S2(134), S8(136, 2), S8(152, 4), \
      S2(184, 2), S4(188), S4(192, 3), S4(204, 3)
// The first 168 bytes of Note and Label records after the header; both texts follow the font at 156.
#define NOTE_CORE_RUNS                                                                                   \
  S8(48, 4), S8(80, 2), S8(96), S4(104, 3), S4(116), FontChars(120, 26, 156), Bytes(146, 2),               \
      FontChars(148, 8, 156), S2(156, 2), S4(160, 2)

// Each run list below covers its record from byte 48 to recordSize without gap or overlap, and the
// lists must stay that way: an overlap would reverse bytes twice, a gap would hide a field. Here
// two int16 end at 52, one 4-byte value at 56 and two 8-byte values at 72, the size given in
// kLayouts.
constexpr FieldRun kNodeRuns[] = {S2(48, 2), S4(52), S8(56, 2)};
constexpr FieldRun kHotRuns[] = {S8(48, 2), S8(64), S4(72, 2)};
// Bytes runs mark places that are deliberately left alone, such as 152 and 153 here. They do no
// work in the conversion, but keep the list complete so that the next offset can be checked by
// adding up.
constexpr FieldRun kWallRuns[] = {Chars(48, 16), S8(64, 6), S2(112, 2), S4(116, 9), Bytes(152, 2),
                                  S2(154, 3),    S8(160, 7), S8(216, 8), S4(280, 4)};
// The two Poly runs stand for 40 bytes each, 152 to 191 and 320 to 359. They need their own kind
// because such a sub-record mixes widths and holds two bytes that stay.
constexpr FieldRun kWall2Runs[] = {Chars(48, 16), S8(64, 6),    S2(112, 2),    S4(116),    S8(120, 4),
                                   Poly(152),     S4(192, 3),   S4(204, 6),    S4(228, 4), Bytes(244, 2),
                                   S2(246, 3),    Bytes(252, 4), S8(256, 2),   S8(272, 6), Poly(320),
                                   S4(360, 3),    Bytes(372, 4), S8(376),      Bytes(384, 4), S4(388, 3)};
// Seven int16 from 112 end at 126, and the two single bytes bring the next 4-byte value to 128.
constexpr FieldRun kColuRuns[] = {Chars(48, 16), S8(64, 6), S2(112, 7), Bytes(126, 2),
                                  S4(128, 2),    S8(136, 7), S8(192, 2), S8(208, 4)};
constexpr FieldRun kGableRuns[] = {S4(48, 2), S8(56, 4), Bytes(88, 2), S2(90), S4(92)};
constexpr FieldRun kWindDoorRuns[] = {Chars(48, 16), Bytes(64, 2), S2(66),     S4(68, 7),  Bytes(96, 4),
                                      S4(100),       S8(104, 8),   S4(168, 2), S4(176, 4)};
// Also used directly by SwapSymbCore, which passes 216 as the limit, so a change to the core runs
// reaches Symb, Room and that routine together.
constexpr FieldRun kSymbRuns[] = {SYMB_CORE_RUNS};
// The shared core ends at 216, which is where the Room's own runs must begin. A change in the
// length of the core would shift these offsets.
constexpr FieldRun kRoomRuns[] = {SYMB_CORE_RUNS, Poly(216), S4(256), S2(260, 2), S8(264, 4), S8(296, 2), Bytes(312, 32)};
constexpr FieldRun kCeilRuns[] = {Chars(48, 16), S8(64, 6), S8(112, 2), Poly(128), S4(168),
                                  S2(172, 3),    Bytes(178, 4), S2(182), S4(184, 2)};
constexpr FieldRun kOldRoofRuns[] = {Chars(48, 16), S8(64, 6), Bytes(112, 4), S4(116), S8(120, 5), S8(160, 2),
                                     S2(176, 7),    S2(190),   S2(192, 2),    S4(196), S4(200, 2)};
constexpr FieldRun kNewRoofRuns[] = {Chars(48, 16), S8(64, 6), Bytes(112, 4), S4(116),    S8(120, 3), S8(144, 4),
                                     Poly(176),     S2(216, 4), S4(224),     S2(228, 2), S4(232, 2)};
constexpr FieldRun kLevDimRuns[] = {S8(48, 4),  S4(80, 3), Bytes(92, 4), S8(96), S8(104, 2), S8(120, 2),
                                    S2(136, 2), S4(140),   S8(144, 2),   S4(160, 2)};
constexpr FieldRun kRadDimRuns[] = {S8(48, 4),  S8(80),    S4(88),     Bytes(92, 6), S2(98),    S4(100), Ref(104),
                                    S8(112, 8), S8(176, 3), S2(200, 2), S4(204),      S8(208, 2)};
// Ref(96, 4) is four references of 8 bytes, 96 to 127. They cannot be written as a plain run of
// 4-byte values, since each mixes two single bytes, an int16 and an int32.
constexpr FieldRun kAngDimRuns[] = {S8(48, 4),  S8(80),      S4(88),        Bytes(92, 4), Ref(96, 4),
                                    S8(128, 4), S2(160, 4),  S4(168, 4),    S8(184, 14),  S8(296),
                                    Bytes(304, 4), S2(308, 2), S8(312, 2),  S8(328, 2),   S4(344, 2)};
constexpr FieldRun kElDimRuns[] = {S8(48, 4), S4(80),  Bytes(84, 6), S2(90),     S4(92),
                                   S8(96, 2), S8(112), S8(120, 2),   S4(136, 2)};
constexpr FieldRun kDimRuns[] = {S8(48, 4), S8(80, 2), S8(96), S4(104), Bytes(108, 6), S2(114), S4(116, 3)};
constexpr FieldRun kDimElemRuns[] = {S8(48, 4),    S4(80, 6), Ref(104), S8(112, 4),    S8(144, 2), S8(160, 4),
                                     Bytes(192, 2), S2(194),  S4(196),  Bytes(200, 2), S2(202),    S4(204)};
constexpr FieldRun kWinDimRuns[] = {S8(48, 4), S4(80, 5),  Bytes(100, 4), S8(104, 5), S8(144),
                                    S8(152),   S8(160, 2), Bytes(176, 2), S2(178),    S4(180)};
constexpr FieldRun kHatchRuns[] = {Chars(48, 16), S8(64, 4),  Poly(96),      S8(136, 2), S8(152),
                                   S4(160, 2),    Bytes(168, 2), S2(170),    S4(172),    S4(176, 4)};
// The texts at 120 and 148 lie before their font number at 156, so one pass in offset order that
// did both swaps and translations would read the font too early. ConvertRuns therefore makes two
// passes.
constexpr FieldRun kNoteRuns[] = {NOTE_CORE_RUNS};
constexpr FieldRun kLabelRuns[] = {NOTE_CORE_RUNS, Bytes(168, 6), S2(174),    S8(176, 6), Bytes(224, 4),
                                   S4(228),        S8(232, 4),    S2(264, 2), S4(268),    S4(272, 2)};
constexpr FieldRun kWordRuns[] = {S8(48, 2), S8(64, 6), S2(112, 2), S4(116, 2), Bytes(124, 4), S4(128, 2)};
constexpr FieldRun kLineRuns[] = {Chars(48, 16), S8(64, 4), S4(96), S2(100, 2), S4(104), S4(108, 3)};
constexpr FieldRun kArcCircRuns[] = {Chars(48, 16), S8(64, 4), S8(96, 2), S8(112),       S8(120, 2),
                                     S8(136, 2),    S8(152, 4), S4(184),  Bytes(188, 4), S2(192, 2), S4(196, 3)};
constexpr FieldRun kSplineRuns[] = {Chars(48, 16), S8(64, 4), S4(96, 2), Bytes(104, 2), S2(106), S4(108, 3)};
constexpr FieldRun kPictObjRuns[] = {S8(48, 2), S8(64, 4), S4(96), Bytes(100, 2), S2(102), S4(104, 2)};
constexpr FieldRun kArrowRuns[] = {Bytes(48, 4), S4(52), S8(56, 3),    Bytes(80, 4), S4(84),
                                   S8(88, 3),    Bytes(112, 2), S2(114), S4(116)};
// Both texts, at 248 and 288, use the font number at 56, the fifth int16 of the first run. The
// 8-byte value at 280 separates them, so they stay two runs.
constexpr FieldRun kCutPlaneRuns[] = {S2(48, 6), Bytes(60, 8), S2(68, 2),  S8(72),   S8(80, 20), S8(240),
                                      FontChars(248, 32, 56),   S8(280),    FontChars(288, 8, 56), S8(296, 2), S4(312, 2)};
constexpr FieldRun kCameraRuns[] = {Chars(48, 32), S4(80, 2),  S8(88, 6), S8(136, 7), S2(192, 3),
                                    S2(198, 3),    S4(204),    S8(208, 3), S4(232, 2)};
constexpr FieldRun kCamSetRuns[] = {Chars(48, 32), S2(80, 2), S4(84, 3), Bytes(96, 2), S2(98), S4(100, 2), S4(108, 3)};
constexpr FieldRun kGroupRuns[] = {Chars(48, 32), S8(80, 4), S4(112, 3), S4(124, 7)};

// The run count comes from sizeof, so runs must be the array itself and not a pointer to it.
#define LAYOUT(name, size, runs) {name, size, runs, static_cast<int32_t>(sizeof(runs) / sizeof(runs[0]))}

// Indexed directly by RecordLayoutId, so the entries must stand in the order of that enum;
// inserting one in only one of the two places would shift the layouts of the types after it.
const RecordLayout kLayouts[kLayoutCount] = {
    LAYOUT("Node", 72, kNodeRuns),         LAYOUT("Hot", 80, kHotRuns),
    LAYOUT("Wall", 296, kWallRuns),        LAYOUT("Wall2", 400, kWall2Runs),
    LAYOUT("Colu", 240, kColuRuns),        LAYOUT("Gable", 96, kGableRuns),
    LAYOUT("WindDoor", 192, kWindDoorRuns), LAYOUT("Symb", 216, kSymbRuns),
    LAYOUT("Room", 344, kRoomRuns),        LAYOUT("Ceil", 192, kCeilRuns),
    LAYOUT("OldRoof", 208, kOldRoofRuns),  LAYOUT("NewRoof", 240, kNewRoofRuns),
    LAYOUT("LevDim", 168, kLevDimRuns),    LAYOUT("RadDim", 224, kRadDimRuns),
    LAYOUT("AngDim", 352, kAngDimRuns),    LAYOUT("ElDim", 144, kElDimRuns),
    LAYOUT("Dim", 128, kDimRuns),          LAYOUT("DimElem", 208, kDimElemRuns),
    LAYOUT("WinDim", 184, kWinDimRuns),    LAYOUT("Hatch", 192, kHatchRuns),
    LAYOUT("Note", 168, kNoteRuns),        LAYOUT("Label", 280, kLabelRuns),
    LAYOUT("Word", 136, kWordRuns),        LAYOUT("Line", 120, kLineRuns),
    LAYOUT("ArcCirc", 208, kArcCircRuns),  LAYOUT("Spline", 120, kSplineRuns),
    LAYOUT("PictObj", 112, kPictObjRuns),  LAYOUT("Arrow", 120, kArrowRuns),
    LAYOUT("CutPlane", 320, kCutPlaneRuns), LAYOUT("Camera", 240, kCameraRuns),
    LAYOUT("CamSet", 120, kCamSetRuns),    LAYOUT("Group", 152, kGroupRuns),
};

#undef LAYOUT
#undef NOTE_CORE_RUNS
#undef SYMB_CORE_RUNS

// The numbers of a list of runs (texts and single bytes stay).
void SwapRunValues(const FieldRun* runs, int32_t count, char* rec, int32_t limit) {
  for (int32_t i = 0; i < count; i++) {
    const FieldRun& r = runs[i];
    // Only the start of a run is held against the limit. A run that begins inside the record is
    // converted in full, so the tables must not let one reach past the end.
    if (r.offset >= limit) continue;
    char* p = rec + r.offset;
    switch (r.kind) {
      case kField2:
        SwapRun(p, 2, r.count);
        break;
      case kField4:
        SwapRun(p, 4, r.count);
        break;
      case kField8:
        SwapRun(p, 8, r.count);
        break;
      case kFieldPolySub:
        // The count is not used here: Poly() makes runs of a single sub-record, and two of them
        // need two runs.
        SwapPolySubRec(p);
        break;
      case kFieldElemRef:
        // References lie 8 bytes apart, so Ref(96, 4) is handled at 96, 104, 112 and 120.
        for (int k = 0; k < r.count; k++) SwapElemRefRec(p + 8 * k);
        break;
      // Texts are left to TranslateRunTexts, and single bytes have no order to change.
      default:
        break;
    }
  }
}

// The texts of a list of runs: into Windows characters (platform "WW") or into those of platform.
void TranslateRunTexts(const FieldRun* runs, int32_t count, char* rec, int32_t limit, int16_t platform) {
  for (int32_t i = 0; i < count; i++) {
    const FieldRun& r = runs[i];
    if (r.offset >= limit) continue;
    char* p = rec + r.offset;
    // The length is taken before the translation and is 0 for the number kinds, which this pass
    // then skips.
    int32_t len = r.kind == kFieldChars || r.kind == kFieldFontChars ? CharsLength(p, r.count) : 0;
    if (r.kind == kFieldChars) {
      // The own platform as target means inward, to Windows characters; another one means outward,
      // to the characters of that platform.
      if (platform == GetSysPlatform())
        TranslateChars(p, len);
      else
        TranslateCharsFrom(p, len, platform);
    } else if (r.kind == kFieldFontChars) {
      // The font number must be in the own order at this moment, which ConvertRuns ensures by its
      // choice of pass order. The font routine receives the platform and picks the direction from
      // it.
      TranslateFontCharsFor(p, len, GetShortAt(rec + r.fontOffset), platform);
    }
  }
}

// A run list converted in: numbers first, so that a text is translated with its font number already
// in the own order; out: texts first, while the font number is still in the own order.
void ConvertRuns(const FieldRun* runs, int32_t count, char* rec, int32_t limit, bool in, int16_t platform) {
  // The platform argument is not used inward, because the target is then the own system.
  if (in) {
    SwapRunValues(runs, count, rec, limit);
    TranslateRunTexts(runs, count, rec, limit, GetSysPlatform());
  } else {
    TranslateRunTexts(runs, count, rec, limit, platform);
    SwapRunValues(runs, count, rec, limit);
  }
}

// Works on the fixed offsets of the head: an int16 at 2, the time stamp at 4, a 4-byte value at 8,
// two int16 at 12, a 4-byte value at 16, four int16 at 20 and five 4-byte values from 28 to 47.
// Bytes 0 and 1 stay. Only the time stamp depends on the direction.
void ConvertElemHead(char* rec, bool in) {
  SwapRun(rec + 2, 2, 1);
  SwapTime(rec + 4, in);
  SwapRun(rec + 8, 4, 1);
  SwapRun(rec + 12, 2, 2);
  SwapRun(rec + 16, 4, 1);
  SwapRun(rec + 20, 2, 4);
  SwapRun(rec + 28, 4, 5);
}

// Outward the body goes before the head, inward after it, so the two directions mirror each other.
// The body runs begin at 48, and their font offsets lie there too, so neither step reads bytes the
// other one changes. The id is not checked and must be below kLayoutCount.
void ConvertRecord(RecordLayoutId id, char* rec, bool in, int16_t platform) {
  const RecordLayout& layout = kLayouts[id];
  if (!in) ConvertRuns(layout.runs, layout.runCount, rec, layout.recordSize, false, platform);
  ConvertElemHead(rec, in);
  if (in) ConvertRuns(layout.runs, layout.runCount, rec, layout.recordSize, true, platform);
}

// Every record lying wholly in the range of the table handle, converted in through a local copy.
void SwapTableRecords(RecordLayoutId id, tb::Handle table, int32_t offset, int32_t length) {
  // A missing or emptied handle, a negative offset or an empty range is silently skipped; the
  // caller gets no sign that nothing was converted.
  if (!gOtherByteOrder || !table || !*table || offset < 0 || length <= 0) return;
  const int32_t size = kLayouts[id].recordSize;
  // Added in 64 bits, since offset plus length may exceed the int32 range.
  int64_t end = static_cast<int64_t>(offset) + length;
  int64_t handleSize = tb::GetHandleSize(table);
  if (end > handleSize) end = handleSize;
  char buf[kMaxRecordSize];
  // A partial record at the end is left as it is. With Node records of 72 bytes, offset 72 and
  // length 200, the end is 272: the records at 72 and 144 are converted, and the one at 216 would
  // end at 288 and is not.
  for (int64_t p = offset; p + size <= end; p += size) {
    // The handle is dereferenced again for each copy, so no pointer into its block is held while
    // the record is being converted.
    std::memcpy(buf, *table + p, static_cast<size_t>(size));
    ConvertRecord(id, buf, true, GetSysPlatform());
    std::memcpy(*table + p, buf, static_cast<size_t>(size));
  }
}

}  // namespace

// ---- Single values -------------------------------------------------------------------------------

void SwapValues(void* p, int width, int count) { SwapRun(p, width, count); }

// The swaps below differ only in width and count. Whether the bytes are signed, unsigned or
// floating point makes no difference, and the At forms do the same as the others because SwapRun
// assumes no alignment.
void SwapShort(void* p) { SwapRun(p, 2, 1); }
void SwapUShort(void* p) { SwapRun(p, 2, 1); }
void SwapUShortAt(void* p) { SwapRun(p, 2, 1); }
void SwapLong(void* p) { SwapRun(p, 4, 1); }
void SwapULong(void* p) { SwapRun(p, 4, 1); }
void SwapFloat(void* p) { SwapRun(p, 4, 1); }
void SwapDouble(void* p) { SwapRun(p, 8, 1); }
void Swap3Shorts(void* p) { SwapRun(p, 2, 3); }
void SwapRect(void* p) { SwapRun(p, 2, 4); }
void Swap2Floats(void* p) { SwapRun(p, 4, 2); }
void Swap3Floats(void* p) { SwapRun(p, 4, 3); }
void Swap4Floats(void* p) { SwapRun(p, 4, 4); }
void SwapCoord(void* p) { SwapRun(p, 8, 2); }
void SwapCoord3D(void* p) { SwapRun(p, 8, 3); }
// Four doubles, 32 bytes, the same as Swap2Coords; SwapBox3D takes six doubles, 48 bytes.
void SwapBox(void* p) { SwapRun(p, 8, 4); }
void SwapLongAt(void* p) { SwapRun(p, 4, 1); }
void Swap2Longs(void* p) { SwapRun(p, 4, 2); }
void Swap2FloatsAt(void* p) { SwapRun(p, 4, 2); }
void Swap4FloatsAt(void* p) { SwapRun(p, 4, 4); }
void Swap6Floats(void* p) { SwapRun(p, 4, 6); }
void SwapCoordAt(void* p) { SwapRun(p, 8, 2); }
void Swap2Coords(void* p) { SwapRun(p, 8, 4); }
void SwapBox3D(void* p) { SwapRun(p, 8, 6); }

// Converts 16 bytes: two 4-byte values, then the double at 8.
void SwapPolyArc(void* p) {
  char* c = static_cast<char*>(p);
  SwapRun(c, 4, 2);
  SwapRun(c + 8, 8, 1);
}

// Bytes 0 and 1 of the reference are single bytes and stay.
void SwapElemRefRec(void* p) {
  char* c = static_cast<char*>(p);
  SwapRun(c + 2, 2, 1);
  SwapRun(c + 4, 4, 1);
}

// The widths add up to 40 bytes, with bytes 4 and 5 left as they are. Reversing them as part of a
// wider value would damage them.
void SwapPolySubRec(void* p) {
  char* c = static_cast<char*>(p);
  SwapRun(c, 4, 1);
  SwapRun(c + 6, 2, 3);
  SwapRun(c + 12, 4, 3);
  SwapRun(c + 24, 8, 1);
  SwapRun(c + 32, 4, 2);
}

// ---- Flag and records ----------------------------------------------------------------------------

void SetOtherByteOrder(bool on) { gOtherByteOrder = on; }
bool IsOtherByteOrder() { return gOtherByteOrder; }

// Inward only, because the time stamp is shifted as well as reversed; outward the head is
// converted as part of SwapRecordOut.
void SwapElemHead(void* rec) { ConvertElemHead(static_cast<char*>(rec), true); }

// The id is used as an index without a check, so kLayoutCount itself is not a valid argument.
const RecordLayout& GetRecordLayout(RecordLayoutId id) { return kLayouts[id]; }

// Expects room for the full recordSize of the layout at rec, and converts without asking for the
// flag.
void SwapRecordIn(RecordLayoutId id, char* rec) { ConvertRecord(id, rec, true, GetSysPlatform()); }

void SwapRecordOut(RecordLayoutId id, char* rec, int16_t platform) { ConvertRecord(id, rec, false, platform); }

// Converts inward only and leaves the 48-byte head to a separate SwapElemHead call. Bytes from 216
// on are not touched, so the caller converts what a longer record holds there.
void SwapSymbCore(void* rec) {
  ConvertRuns(kSymbRuns, sizeof kSymbRuns / sizeof kSymbRuns[0], static_cast<char*>(rec), 216, true, GetSysPlatform());
}

// As SwapSymbCore, but up to byte 168. The font number at 156 lies inside this part, so both texts
// can be translated here.
void SwapNoteCore(void* rec) {
  ConvertRuns(kNoteRuns, sizeof kNoteRuns / sizeof kNoteRuns[0], static_cast<char*>(rec), 168, true, GetSysPlatform());
}

// Each of these routines only binds a record type to its layout. A call must cover records of that
// one type, and offset must be the start of a record, since the walk steps on from there by the
// record size.
void SwapNodeRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutNode, t, o, n); }
void SwapHotRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutHot, t, o, n); }
void SwapWallRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutWall, t, o, n); }
void SwapWall2Rec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutWall2, t, o, n); }
void SwapColuRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutColu, t, o, n); }
void SwapGableRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutGable, t, o, n); }
void SwapWindDoorRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutWindDoor, t, o, n); }
void SwapSymbRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutSymb, t, o, n); }
void SwapRoomRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutRoom, t, o, n); }
void SwapCeilRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutCeil, t, o, n); }
void SwapOldRoofRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutOldRoof, t, o, n); }
void SwapNewRoofRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutNewRoof, t, o, n); }
void SwapLevDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutLevDim, t, o, n); }
void SwapRadDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutRadDim, t, o, n); }
void SwapAngDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutAngDim, t, o, n); }
void SwapElDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutElDim, t, o, n); }
void SwapDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutDim, t, o, n); }
void SwapDimElemRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutDimElem, t, o, n); }
void SwapWinDimRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutWinDim, t, o, n); }
void SwapHatchRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutHatch, t, o, n); }
void SwapNoteRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutNote, t, o, n); }
void SwapLabelRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutLabel, t, o, n); }
void SwapWordRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutWord, t, o, n); }
void SwapLineRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutLine, t, o, n); }
void SwapArcCircRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutArcCirc, t, o, n); }
void SwapSplineRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutSpline, t, o, n); }
void SwapPictObjRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutPictObj, t, o, n); }
void SwapArrowRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutArrow, t, o, n); }
void SwapCutPlaneRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutCutPlane, t, o, n); }
void SwapCameraRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutCamera, t, o, n); }
void SwapCamSetRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutCamSet, t, o, n); }
void SwapGroupRec(tb::Handle t, int32_t o, int32_t n) { SwapTableRecords(kLayoutGroup, t, o, n); }
