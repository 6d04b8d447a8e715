/*
 * Writes element records into the database tables and keeps their headers consistent. Whole
 * records pass through PutRec and StoreRecord; single fields pass through SetField, which finds
 * offset and width in a table chosen by element type and edits the stored record in place. Both
 * paths refresh the checksum, write the modification time where allowed, and report the change
 * through NoteRecChangedInPlace. Other functions recompute, verify or restamp whole tables and
 * byte ranges. The stamp time, stamping switch, id counters and story hooks are shared state:
 * UpdStampTime has to run before a group of edits, and SetUnIdCounter has to set a nonzero counter
 * before GetNewUnId gives out ids.
 */
#include "database/record_store.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/table_reads.h"
#include "database/wall_node_index.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/resources.h"
#include "database/shell_services.h"
#include "database/window_services.h"

namespace {

// Time given to ordinary edits. It changes only in UpdStampTime, so edits made between two calls
// share one time, and it is 0 until the first call.
uint32_t gStampTime = 0;
// Gates every write of modTime here; checksums are still refreshed while it is false.
bool gStamping = true;
// Last id given out outside section windows and member mode. Zero also means that no ids are
// available at all, in those two cases as well.
int32_t gUnIdCounter = 0;
// Last id given out in section windows. It is incremented before use, so with the starting value
// of 1 the first id is 2.
int32_t gSectIdCounter = 1;
MemberIdRange gMemberIds = {0, 0, 0, 0};
// Either pointer may be null, so each one is tested before it is called.
StoryHooks gStoryHooks = {nullptr, nullptr};

// The alert shown when a member's unique ids are used up (shared-project texts).
constexpr int16_t kShareTextsList = 553;
constexpr int16_t kIdsUsedUpItem = 20;

uint32_t ClockNow() {
  uint32_t secs = 0;
  tb::GetDateTime(&secs);
  return secs;
}

// Windows of these kinds get no unique ids and accept no new arrows.
bool IsOtherDrawingWin(int16_t kind) { return kind == 21 || kind == 23 || kind == 24; }

// These helpers go through memcpy because a record is handled as raw bytes, where a cast pointer
// could break alignment or aliasing rules.
uint32_t RdU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int16_t RdI16(const char* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void WrI16(char* p, int16_t v) { std::memcpy(p, &v, 2); }
void WrU16(char* p, uint16_t v) { std::memcpy(p, &v, 2); }
void WrI32(char* p, int32_t v) { std::memcpy(p, &v, 4); }
void WrU32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// The checksum of a record, summing to its recSize field but never past limit bytes.
uint16_t CheckSumUpTo(const char* rec, int32_t limit, bool swapped) {
  // The size comes from the record itself, so callers that set recSize must do it before asking
  // for the sum. A size below 12 leaves no word to add and gives 0.
  int16_t recSize = RdI16(rec + 12);
  if (swapped) recSize = static_cast<int16_t>(Swap16(static_cast<uint16_t>(recSize)));
  int32_t end = recSize < limit ? recSize : limit;
  // Only whole 32-bit words are summed: with a size of 110 and a limit of 200, end becomes 108 and
  // the last two bytes are not covered.
  end -= end % 4;
  uint32_t sum = 0;
  // The first eight bytes stay out of the sum. They hold the state byte and the checksum itself,
  // which could not be part of its own input.
  for (int32_t at = 8; at + 4 <= end; at += 4) {
    const uint32_t w = RdU32(rec + at);
    // For data in the other byte order each word is turned round before adding, which gives the
    // sum that a machine of that order would have computed.
    sum += swapped ? Swap32(w) : w;
  }
  // Folds the high half into the low half and drops a further carry: 0x0001FFFF gives 0xFFFF + 1 =
  // 0x10000, which is stored as 0.
  return static_cast<uint16_t>((sum & 0xFFFFu) + (sum >> 16));
}

uint16_t StoredCheckSum(const char* rec, bool swapped) {
  uint16_t v;
  std::memcpy(&v, rec + 2, 2);
  return swapped ? Swap16(v) : v;
}

// The number of whole records of recSize bytes that a handle holds from its start, at most count.
int32_t RecordsInHandle(tb::Handle h, int32_t recSize, int32_t count) {
  // A missing or purged handle, or a size or count below 1, yields 0, so the callers' loops simply
  // do not run.
  if (h == nullptr || *h == nullptr || recSize < 1 || count < 1) return 0;
  // Division drops a partial record at the end: 250 bytes with recSize 100 and count 5 give 2.
  const int32_t fit = GetHdlSize(h) / recSize;
  return count < fit ? count : fit;
}

// Stamps the header of the caller's record and copies it into dest.
char* StoreRecord(const ElemTableInfo* info, int32_t ind, void* rec, char* dest, bool clock,
                  bool stamp) {
  // The header is changed in the caller's own buffer first, so after the call the caller's copy
  // carries the new tag, size, index, checksum and time too.
  char* r = static_cast<char*>(rec);
  const tb::OSType tag = info->tag;
  std::memcpy(r + offsetof(ElemHead, tag), &tag, 4);
  WrI16(r + offsetof(ElemHead, recSize), info->recSize);
  int32_t index;
  std::memcpy(&index, r + offsetof(ElemHead, index), 4);
  // An index of 0 marks a record not stored before, which gets the current member as owner. A
  // record that already has an index keeps its owner when it is written again. The test must come
  // before the index is overwritten below.
  if (index == 0) WrI16(r + offsetof(ElemHead, ownerId), GetCoreHooks().curMemberId());
  WrI32(r + offsetof(ElemHead, index), ind);
  // Taken after the tag, size, owner and index are in place, since later changes to covered bytes
  // would make the sum wrong. Writing modTime afterwards is valid only as long as that field lies
  // in the first eight bytes.
  WrU16(r + offsetof(ElemHead, checkSum), CheckSumUpTo(r, info->recSize, false));
  // When either switch is off, the record keeps the time that the caller's buffer already held.
  if (gStamping && stamp) WrU32(r + offsetof(ElemHead, modTime), clock ? ClockNow() : gStampTime);
  // The caller may pass the stored record itself, in which case nothing is copied; memmove also
  // allows a partial overlap.
  if (dest != r) std::memmove(dest, r, static_cast<size_t>(info->recSize));
  NoteRecChangedInPlace(dest);
  return dest;
}

// Finds the destination by type and index and copies the table's recSize bytes, not sizeof(T), so
// the type code has to match T. With clock true the record gets the current time instead of the
// shared stamp time.
template <typename T>
T* PutRec(ElemTypeCode type, int32_t ind, T* rec, bool clock = false) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  char* dest = reinterpret_cast<char*>(GetElemRec(type, ind));
  return reinterpret_cast<T*>(StoreRecord(info, ind, rec, dest, clock, true));
}

// ---- Field changes ----

enum FieldWidth : int16_t {
  kW1 = 1,
  kW2 = 2,
  kW4 = 4,
  kW8 = 8,
  kW16 = 16,
  kW32 = 32,
  kW48 = 48,
  kArcBegPt = -1,  // Coord, and the begin angle recomputed from the centre
  kArcEndPt = -2,  // Coord, and the end angle recomputed
  kName32 = -3,    // zero-terminated text in a 32-byte area
};

// Describes one editable field of a record. Callers name it by a code of action * 1000 + field, so
// 2207 clears field 207.
struct FieldSpec {
  int16_t field;
  int16_t offset;
  int16_t width;
  uint8_t actions;  // bit n set when action n (1 set .. 5 decrement) applies
};

// The bit position equals the action number: A(1) is 2 and A(2) is 4, so kSetClr is 6. An action
// whose bit is missing leaves the field untouched.
constexpr uint8_t A(int a) { return static_cast<uint8_t>(1u << a); }
constexpr uint8_t kSet = A(1);
constexpr uint8_t kSetClr = A(1) | A(2);

constexpr FieldSpec kNodeFields[] = {{123, 20, kW2, kSetClr}, {229, 56, kW16, kSet}};
constexpr FieldSpec kWallFields[] = {
    {135, 14, kW2, kSet}, {207, 116, kW4, kSetClr}, {230, 136, kW4, kSetClr},
    {231, 140, kW4, kSetClr}, {234, 144, kW4, kSetClr}};
// Field ids match those of kWallFields but some offsets differ: code 1230 writes four bytes at 136
// in a wall and at 228 here. The type passed to SetField must therefore match the record.
constexpr FieldSpec kWall2Fields[] = {
    {135, 14, kW2, kSet}, {207, 116, kW4, kSetClr}, {230, 228, kW4, kSetClr},
    {231, 232, kW4, kSetClr}, {234, 236, kW4, kSetClr}};
constexpr FieldSpec kColuFields[] = {{135, 14, kW2, kSet}, {207, 132, kW4, kSetClr},
                                     {234, 128, kW4, kSetClr}};
constexpr FieldSpec kGableFields[] = {{220, 48, kW4, kSet}, {221, 52, kW4, kSetClr}};
constexpr FieldSpec kWindDoorFields[] = {
    {124, 28, kW4, kSet},     {207, 68, kW4, kSetClr},  {210, 104, kW8, kSetClr},
    {211, 92, kW4, kSetClr},  {220, 84, kW4, kSet},     {221, 88, kW4, kSetClr},
    {236, 168, kW4, kSetClr}, {237, 99, kW1, kSet},     {238, 76, kW4, kSet},
    {239, 172, kW4, kSet}};
// Field 123 can only be cleared here: code 2123 zeroes it, while 1123 leaves it as it is.
constexpr FieldSpec kSymbFields[] = {
    {123, 20, kW2, A(2)},     {207, 116, kW4, kSetClr}, {236, 196, kW4, kSetClr},
    {238, 124, kW4, kSet},    {239, 200, kW4, kSet},    {240, 120, kW4, kSet},
    {243, 64, kW48, kSet}};
constexpr FieldSpec kRoomFields[] = {
    {123, 20, kW2, A(2)},     {207, 116, kW4, kSetClr}, {236, 196, kW4, kSetClr},
    {238, 124, kW4, kSet},    {239, 200, kW4, kSet},    {240, 120, kW4, kSet},
    {243, 64, kW48, kSet},    {244, 264, kW32, kSet}};
constexpr FieldSpec kCeilFields[] = {{207, 168, kW4, kSetClr}};
constexpr FieldSpec kRoofFields[] = {{207, 116, kW4, kSetClr}};
constexpr FieldSpec kHatchFields[] = {
    {123, 20, kW2, kSetClr},  {204, 136, kW16, kSet},   {205, 152, kW8, kSet},
    {206, 160, kW4, kSetClr}, {207, 164, kW4, kSetClr}, {208, 172, kW4, A(2)}};
// Field 211 also accepts an addition, so code 3211 adds a signed 32-bit value to the stored one.
constexpr FieldSpec kNoteFields[] = {{205, 96, kW8, kSet}, {209, 156, kW2, kSet},
                                     {210, 80, kW16, kSet}, {211, 116, kW4, kSet | A(3)}};
constexpr FieldSpec kLabelFields[] = {{123, 20, kW2, A(2)}, {209, 156, kW2, kSet}};
constexpr FieldSpec kStoryFields[] = {{123, 20, kW2, kSetClr}};
constexpr FieldSpec kLineFields[] = {
    {123, 20, kW2, kSetClr}, {201, 96, kW4, kSet}, {202, 64, kW16, kSet}, {203, 80, kW16, kSet},
    {208, 104, kW4, A(2)}};
// Fields 202 and 203 store an end point and recompute the matching angle, so point and angle
// change together.
constexpr FieldSpec kArcFields[] = {{123, 20, kW2, kSetClr}, {201, 184, kW4, kSet},
                                    {202, 152, kArcBegPt, kSet}, {203, 168, kArcEndPt, kSet}};
constexpr FieldSpec kLevDimFields[] = {{206, 84, kW4, kSetClr}, {216, 88, kW4, kSetClr},
                                       {219, 95, kW1, kSetClr}};
constexpr FieldSpec kRadDimFields[] = {{206, 88, kW4, kSet}, {219, 97, kW1, kSetClr}};
constexpr FieldSpec kAngDimFields[] = {{206, 88, kW4, kSet}, {219, 94, kW1, kSetClr}};
constexpr FieldSpec kElDimFields[] = {{206, 80, kW4, kSetClr}};
constexpr FieldSpec kDimElemFields[] = {
    {206, 84, kW4, kSet}, {212, 80, kW4, kSet}, {216, 88, kW4, kSet}, {219, 200, kW1, kSetClr},
    {220, 92, kW4, kSet}, {221, 96, kW4, kSetClr}};
constexpr FieldSpec kWinDimFields[] = {
    {213, 152, kW8, kSet}, {214, 144, kW8, kSet}, {215, 84, kW4, kSet}, {216, 88, kW4, kSet},
    {217, 92, kW4, kSet},  {218, 96, kW4, kSet}};
// Field 220 can be set or decremented: code 5220 lowers the stored number by one.
constexpr FieldSpec kCameraFields[] = {{124, 28, kW4, kSet}, {220, 80, kW4, kSet | A(5)},
                                       {221, 84, kW4, kSetClr}, {228, 196, kW2, kSet}};
// Field 227 accepts only an increment, code 4227. Field 242 sits at offset 0, the state byte,
// where 0 marks a record as unused for the checksum checks.
constexpr FieldSpec kCamSetFields[] = {
    {124, 28, kW4, kSet},    {222, 92, kW4, kSetClr}, {225, 88, kW4, kSetClr},
    {226, 48, kName32, kSet}, {227, 104, kW4, A(4)},  {241, 82, kW2, kSet},
    {242, 0, kW1, kSet}};
// Kept apart from the type tables because SetField accepts it for any type that has table
// information, even one without a field table of its own.
constexpr FieldSpec kShareMarkField = {245, 24, kW2, kSet};

struct FieldTable {
  const FieldSpec* specs;
  int n;
};

// Takes the count from the array type, so adding an entry to a table needs no second change.
template <size_t N>
constexpr FieldTable T(const FieldSpec (&a)[N]) {
  return {a, static_cast<int>(N)};
}

// Types that share a record layout share a table. A type not listed gets an empty table, so only
// the share mark can be changed in it by code.
FieldTable FieldsOf(ElemTypeCode type) {
  switch (type) {
    case kNodeType: return T(kNodeFields);
    case kWallType: return T(kWallFields);
    case kWall2Type: return T(kWall2Fields);
    case kColuType: return T(kColuFields);
    case kGableType: return T(kGableFields);
    case kWindType:
    case kDoorType: return T(kWindDoorFields);
    case kSymbType:
    case kLightType:
    case kVirtSyType: return T(kSymbFields);
    case kRoomType: return T(kRoomFields);
    case kCeilType: return T(kCeilFields);
    case kOldRoofType:
    case kNewRoofType: return T(kRoofFields);
    case kHatchType: return T(kHatchFields);
    case kNoteType: return T(kNoteFields);
    case kLabelType: return T(kLabelFields);
    case kWordType:
    case kHotType:
    case kCircType:
    case kSplineType:
    case kPictObjType: return T(kStoryFields);
    case kLineType: return T(kLineFields);
    case kArcType: return T(kArcFields);
    case kLevDimType: return T(kLevDimFields);
    case kRadDimType: return T(kRadDimFields);
    case kAngDimType: return T(kAngDimFields);
    case kElDimType: return T(kElDimFields);
    case kDimElemType: return T(kDimElemFields);
    case kWinDimType: return T(kWinDimFields);
    case kCameraType: return T(kCameraFields);
    case kCamSetType: return T(kCamSetFields);
    default: return {nullptr, 0};
  }
}

// The link, cache and derived-flag codes that refresh the checksum without moving the time stamp.
bool KeepsModTime(ElemTypeCode type, int16_t code) {
  auto in = [code](std::initializer_list<int16_t> codes) {
    for (int16_t c : codes) {
      if (c == code) return true;
    }
    return false;
  };
  switch (type) {
    case kGableType: return in({1220, 1221});
    case kWindType:
    case kDoorType: return in({1220, 1221, 1236, 1239, 2221, 2236});
    case kSymbType:
    case kLightType:
    case kVirtSyType: return in({1236, 1239, 1243, 2236});
    case kRoomType: return in({1236, 1239, 1243, 2236, 1244});
    case kLevDimType:
    case kRadDimType:
    case kAngDimType: return in({1219, 2219});
    case kDimElemType: return in({1219, 1220, 1221, 2219});
    case kCameraType: return in({1220, 1221, 2221, 5220});
    // The set's links to its cameras are links like the cameras' own chain links: which camera is
    // current (set or cleared) is the view's state, and the first camera changes whenever that camera
    // is renewed by an edit. Setting them keeps the set's time, so that undoing an edit of a camera,
    // which sets them back, gives the set back byte for byte. The last frame limit moved on by a
    // camera added to the path follows the cameras in the same way.
    case kCamSetType: return in({1222, 2222, 1225, 4227});
    default: return false;
  }
}

// Direction from the centre to p as an angle in [0, 2 pi).
double AngleFromCentre(const Coord& c, const Coord& p) {
  constexpr double kTwoPi = 6.283185307179586;
  // atan2 gives values from -pi to pi, so the lower half turn is shifted up: a point straight
  // below the centre gives -pi/2, which becomes 3 pi/2, about 4.712.
  double a = std::atan2(p.y - c.y, p.x - c.x);
  if (a < 0) a += kTwoPi;
  // A tiny negative angle such as -1e-20 rounds to exactly 2 pi when the full turn is added; this
  // brings it back to 0 and keeps the upper bound exclusive.
  if (a >= kTwoPi) a = 0;
  return a;
}

void ApplyField(char* rec, const FieldSpec& f, int action, const void* value) {
  char* at = rec + f.offset;
  // The two arc widths stand for a Coord of 16 bytes, and the name width for its full 32-byte
  // area, which a clear wipes completely.
  const int16_t bytes = f.width > 0 ? f.width : (f.width == kName32 ? 32 : 16);
  switch (action) {
    case kFieldSet:
      // A set without a value changes nothing in the field, although SetField still refreshes the
      // checksum and perhaps the time.
      if (value == nullptr) return;
      if (f.width == kName32) {
        // Copied with its terminator, never past the 32-byte area.
        const char* text = static_cast<const char*>(value);
        // Stops at 31 characters so that the terminator still fits: a text of 40 characters is cut
        // to 31, with the zero at position 31.
        size_t n = 0;
        while (n < 31 && text[n] != 0) ++n;
        std::memcpy(at, text, n);
        at[n] = 0;
        return;
      }
      std::memcpy(at, value, static_cast<size_t>(bytes));
      // The angle is worked out from the point just stored and the centre already in the record,
      // so the centre must be right before an end point is set.
      if (f.width == kArcBegPt || f.width == kArcEndPt) {
        Coord centre, pt;
        std::memcpy(&centre, rec + offsetof(Arc, centre), sizeof centre);
        std::memcpy(&pt, at, sizeof pt);
        const double ang = AngleFromCentre(centre, pt);
        const size_t angAt = f.width == kArcBegPt ? offsetof(Arc, begAng) : offsetof(Arc, endAng);
        std::memcpy(rec + angAt, &ang, sizeof ang);
      }
      return;
    case kFieldClear:
      std::memset(at, 0, static_cast<size_t>(bytes));
      return;
    case kFieldAdd:
    case kFieldIncr:
    case kFieldDecr: {
      // Integer fields wrap as the stored width does; doubles add.
      if (f.width == kW8) {
        if (action != kFieldAdd || value == nullptr) return;
        double v, d;
        std::memcpy(&v, at, 8);
        std::memcpy(&d, value, 8);
        v += d;
        std::memcpy(at, &v, 8);
        return;
      }
      // Increment and decrement ignore value, so callers may pass null for them; only an addition
      // reads it.
      int32_t delta = action == kFieldIncr ? 1 : -1;
      if (action == kFieldAdd) {
        if (value == nullptr) return;
        if (f.width == kW2) {
          int16_t d16;
          std::memcpy(&d16, value, 2);
          delta = d16;
        } else if (f.width == kW1) {
          delta = *static_cast<const int8_t*>(value);
        } else {
          std::memcpy(&delta, value, 4);
        }
      }
      if (f.width == kW4) {
        // Adding as unsigned makes overflow wrap without undefined behaviour: a delta of -1
        // becomes 0xFFFFFFFF, so 5 turns into 4 and 0 turns into the bit pattern of -1.
        uint32_t v;
        std::memcpy(&v, at, 4);
        v += static_cast<uint32_t>(delta);
        std::memcpy(at, &v, 4);
      } else if (f.width == kW2) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        v = static_cast<uint16_t>(v + static_cast<uint16_t>(delta));
        std::memcpy(at, &v, 2);
      } else if (f.width == kW1) {
        at[0] = static_cast<char>(static_cast<uint8_t>(at[0]) + static_cast<uint8_t>(delta));
      }
      return;
    }
    default:
      return;
  }
}

// Edits the stored record directly, without a copy, and then repairs its header. A type without
// table information is ignored.
void SetField(ElemTypeCode type, int32_t ind, int16_t code, const void* value) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  if (info == nullptr) return;
  char* rec = reinterpret_cast<char*>(GetElemRec(type, ind));
  // Splits the code into its two parts: 5220 gives action 5 and field 220.
  const int action = code / 1000;
  const int16_t field = static_cast<int16_t>(code % 1000);
  const FieldSpec* spec = nullptr;
  if (field == kShareMarkField.field) {
    spec = &kShareMarkField;
  } else {
    const FieldTable t = FieldsOf(type);
    // The loop runs to the end, so a repeated id would let the later entry win; ids must stay
    // unique within a table.
    for (int i = 0; i < t.n; ++i) {
      if (t.specs[i].field == field) spec = &t.specs[i];
    }
  }
  if (spec != nullptr && action >= 1 && action <= 5 && (spec->actions & A(action)) != 0) {
    ApplyField(rec, *spec, action, value);
  }
  // Runs even if no field matched or the action was not allowed, so such a call still refreshes
  // the checksum and, unless the code is on the keep list, the time.
  WrU16(rec + offsetof(ElemHead, checkSum), CheckSumUpTo(rec, info->recSize, false));
  if (gStamping && !KeepsModTime(type, code)) {
    // Rooms and labels take the current clock, just as PutRoomRec and PutLabelRec do; other types
    // take the shared stamp time.
    const bool clock = type == kRoomType || type == kLabelType;
    WrU32(rec + offsetof(ElemHead, modTime), clock ? ClockNow() : gStampTime);
  }
  NoteRecChangedInPlace(rec);
}

}  // namespace

// ---- Whole records ----

Node* PutNodeRec(int32_t ind, Node* rec) { return PutRec(kNodeType, ind, rec); }
Wall* PutWallRec(int32_t ind, Wall* rec) { return PutRec(kWallType, ind, rec); }
Wall2* PutWall2Rec(int32_t ind, Wall2* rec) { return PutRec(kWall2Type, ind, rec); }
Colu* PutColuRec(int32_t ind, Colu* rec) { return PutRec(kColuType, ind, rec); }
Gable* PutGableRec(int32_t ind, Gable* rec) { return PutRec(kGableType, ind, rec); }
Ceil* PutCeilRec(int32_t ind, Ceil* rec) { return PutRec(kCeilType, ind, rec); }
OldRoof* PutOldRoofRec(int32_t ind, OldRoof* rec) { return PutRec(kOldRoofType, ind, rec); }
NewRoof* PutNewRoofRec(int32_t ind, NewRoof* rec) { return PutRec(kNewRoofType, ind, rec); }
// Passes true for clock, so a room gets the time of this very write even when UpdStampTime has not
// been called lately.
Room* PutRoomRec(int32_t ind, Room* rec) { return PutRec(kRoomType, ind, rec, true); }
Label* PutLabelRec(int32_t ind, Label* rec) { return PutRec(kLabelType, ind, rec, true); }
Dim* PutDimRec(int32_t ind, Dim* rec) { return PutRec(kDimType, ind, rec); }
DimElem* PutDimElemRec(int32_t ind, DimElem* rec) { return PutRec(kDimElemType, ind, rec); }
LevDim* PutLevDimRec(int32_t ind, LevDim* rec) { return PutRec(kLevDimType, ind, rec); }
RadDim* PutRadDimRec(int32_t ind, RadDim* rec) { return PutRec(kRadDimType, ind, rec); }
AngDim* PutAngDimRec(int32_t ind, AngDim* rec) { return PutRec(kAngDimType, ind, rec); }
ElDim* PutElDimRec(int32_t ind, ElDim* rec) { return PutRec(kElDimType, ind, rec); }
WinDim* PutWinDimRec(int32_t ind, WinDim* rec) { return PutRec(kWinDimType, ind, rec); }
Note* PutNoteRec(int32_t ind, Note* rec) { return PutRec(kNoteType, ind, rec); }
Word* PutWordRec(int32_t ind, Word* rec) { return PutRec(kWordType, ind, rec); }
Hatch* PutHatchRec(int32_t ind, Hatch* rec) { return PutRec(kHatchType, ind, rec); }
Line* PutLineRec(int32_t ind, Line* rec) { return PutRec(kLineType, ind, rec); }
Arc* PutArcRec(int32_t ind, Arc* rec) { return PutRec(kArcType, ind, rec); }
Circ* PutCircRec(int32_t ind, Circ* rec) { return PutRec(kCircType, ind, rec); }
Spline* PutSplineRec(int32_t ind, Spline* rec) { return PutRec(kSplineType, ind, rec); }
Arrow* PutArrowRec(int32_t ind, Arrow* rec) { return PutRec(kArrowType, ind, rec); }
Hot* PutHotRec(int32_t ind, Hot* rec) { return PutRec(kHotType, ind, rec); }
PictObj* PutPictObjRec(int32_t ind, PictObj* rec) { return PutRec(kPictObjType, ind, rec); }
CutPlane* PutCutPlaneRec(int32_t ind, CutPlane* rec) { return PutRec(kCutPlaneType, ind, rec); }
Camera* PutCameraRec(int32_t ind, Camera* rec) { return PutRec(kCameraType, ind, rec); }
CamSet* PutCamSetRec(int32_t ind, CamSet* rec) { return PutRec(kCamSetType, ind, rec); }
Group* PutGroupRec(int32_t ind, Group* rec) { return PutRec(kGroupType, ind, rec); }

// Windows and doors share the Wind layout but live in separate tables. Kind 2 is a window and any
// other value is stored as a door with kind 1, so the kind in the record agrees with its table.
Wind* PutWindDoorRec(int32_t ind, Wind* rec, int16_t kind) {
  rec->kind = kind == 2 ? 2 : 1;
  return PutRec(kind == 2 ? kWindType : kDoorType, ind, rec);
}

// Kinds 3 to 5 choose one of three tables with the same layout. Any other kind returns null and
// leaves the caller's record untouched; rooms, kind 6 in SetSymbKindField, go through PutRoomRec.
Symb* PutSymbKindRec(int32_t ind, Symb* rec, int16_t kind) {
  ElemTypeCode type;
  switch (kind) {
    case 3: type = kSymbType; break;
    case 4: type = kLightType; break;
    case 5: type = kVirtSyType; break;
    default: return nullptr;
  }
  rec->kind = static_cast<uint8_t>(kind);
  return PutRec(type, ind, rec);
}

// Uses the header rules of the ordinary cut plane table but stores into the separate place that
// GetPlanCutPlaneRec gives. With stamp false the record keeps its time while its checksum is still
// renewed.
CutPlane* PutPlanCutPlaneRec(int32_t ind, CutPlane* rec, bool stamp) {
  char* dest = reinterpret_cast<char*>(GetPlanCutPlaneRec(ind, false));
  return reinterpret_cast<CutPlane*>(
      StoreRecord(GetElemTableInfo(kCutPlaneType), ind, rec, dest, false, stamp));
}

// ---- Single fields ----

bool SetNodePos(int32_t node, Coord pos) {
  Node n;
  if (!ReadNodeRec(node, &n)) return false;
  n.pos = pos;
  PutNodeRec(node, &n);
  return true;
}

void SetNodeField(int32_t ind, int16_t code, const void* value) { SetField(kNodeType, ind, code, value); }
void SetWallField(int32_t ind, int16_t code, const void* value) { SetField(kWallType, ind, code, value); }
void SetWall2Field(int32_t ind, int16_t code, const void* value) {
  SetField(kWall2Type, ind, code, value);
}
void SetColuField(int32_t ind, int16_t code, const void* value) { SetField(kColuType, ind, code, value); }
void SetGableField(int32_t ind, int16_t code, const void* value) {
  SetField(kGableType, ind, code, value);
}
void SetCeilField(int32_t ind, int16_t code, const void* value) { SetField(kCeilType, ind, code, value); }
void SetOldRoofField(int32_t ind, int16_t code, const void* value) {
  SetField(kOldRoofType, ind, code, value);
}
void SetNewRoofField(int32_t ind, int16_t code, const void* value) {
  SetField(kNewRoofType, ind, code, value);
}
void SetRoomField(int32_t ind, int16_t code, const void* value) { SetField(kRoomType, ind, code, value); }
void SetLevDimField(int32_t ind, int16_t code, const void* value) {
  SetField(kLevDimType, ind, code, value);
}
void SetRadDimField(int32_t ind, int16_t code, const void* value) {
  SetField(kRadDimType, ind, code, value);
}
void SetAngDimField(int32_t ind, int16_t code, const void* value) {
  SetField(kAngDimType, ind, code, value);
}
void SetElDimField(int32_t ind, int16_t code, const void* value) {
  SetField(kElDimType, ind, code, value);
}
void SetDimElemField(int32_t ind, int16_t code, const void* value) {
  SetField(kDimElemType, ind, code, value);
}
void SetWinDimField(int32_t ind, int16_t code, const void* value) {
  SetField(kWinDimType, ind, code, value);
}
void SetHatchField(int32_t ind, int16_t code, const void* value) {
  SetField(kHatchType, ind, code, value);
}
void SetNoteField(int32_t ind, int16_t code, const void* value) { SetField(kNoteType, ind, code, value); }
void SetLabelField(int32_t ind, int16_t code, const void* value) {
  SetField(kLabelType, ind, code, value);
}
void SetWordField(int32_t ind, int16_t code, const void* value) { SetField(kWordType, ind, code, value); }
void SetHotField(int32_t ind, int16_t code, const void* value) { SetField(kHotType, ind, code, value); }
void SetLineField(int32_t ind, int16_t code, const void* value) { SetField(kLineType, ind, code, value); }
void SetArcField(int32_t ind, int16_t code, const void* value) { SetField(kArcType, ind, code, value); }
void SetCircField(int32_t ind, int16_t code, const void* value) { SetField(kCircType, ind, code, value); }
void SetSplineField(int32_t ind, int16_t code, const void* value) {
  SetField(kSplineType, ind, code, value);
}
void SetPictObjField(int32_t ind, int16_t code, const void* value) {
  SetField(kPictObjType, ind, code, value);
}
void SetCameraField(int32_t ind, int16_t code, const void* value) {
  SetField(kCameraType, ind, code, value);
}
void SetCamSetField(int32_t ind, int16_t code, const void* value) {
  SetField(kCamSetType, ind, code, value);
}

// Chooses the table by the same rule as PutWindDoorRec: 2 is a window, anything else a door.
void SetWindDoorField(int32_t ind, int16_t code, const void* value, int16_t kind) {
  SetField(kind == 2 ? kWindType : kDoorType, ind, code, value);
}

// Kind 6 is accepted here because rooms have all the symbol fields at the same offsets, plus field
// 244. Unknown kinds do nothing.
void SetSymbKindField(int32_t ind, int16_t code, const void* value, int16_t kind) {
  switch (kind) {
    case 3: SetField(kSymbType, ind, code, value); break;
    case 4: SetField(kLightType, ind, code, value); break;
    case 5: SetField(kVirtSyType, ind, code, value); break;
    case 6: SetField(kRoomType, ind, code, value); break;
    default: break;
  }
}

void SetElemField(ElemTypeCode typeCode, int32_t ind, int16_t code, const void* value) {
  SetField(typeCode, ind, code, value);
}

// ---- Checksums ----

namespace {

// The bytes a record's checksum may cover, whatever its own recSize field says (that field comes from
// a file): the record size of the table whose handle holds the record, and no more than the handle
// holds from it; for a record elsewhere (a copy) the record size of the table its tag names; for a
// record of no table only its head.
int32_t ElemCheckSumLimit(const char* rec) {
  // Addresses are compared as integers, since ordering pointers into unrelated blocks is not
  // defined by the language.
  const auto at = reinterpret_cast<uintptr_t>(rec);
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    for (tb::Handle h : {ElemHdls()[info.slot], PlanDbHdls()[info.slot]}) {
      if (h == nullptr || *h == nullptr) continue;
      const auto start = reinterpret_cast<uintptr_t>(*h);
      const int32_t size = GetHdlSize(h);
      if (size <= 0 || at < start || at >= start + static_cast<uintptr_t>(size)) continue;
      // Bytes from the record to the end of its block. If 100 remain and the table's record size
      // is 208, the limit is 100, so the sum stays inside the handle.
      const auto left = static_cast<int32_t>(start + static_cast<uintptr_t>(size) - at);
      return info.recSize < left ? info.recSize : left;
    }
  }
  // Reached only when no table block contains the address. The tag then decides the size, so a
  // copy needs a correct tag to be summed in full.
  const tb::OSType tag = RdU32(rec + offsetof(ElemHead, tag));
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    if (info.tag == tag) return info.recSize;
  }
  return static_cast<int32_t>(sizeof(ElemHead));
}

}  // namespace

uint16_t CalcElemCheckSum(const void* rec) {
  const char* r = static_cast<const char*>(rec);
  return CheckSumUpTo(r, ElemCheckSumLimit(r), false);
}

uint16_t CalcSwappedCheckSum(const void* rec) {
  const char* r = static_cast<const char*>(rec);
  return CheckSumUpTo(r, ElemCheckSumLimit(r), true);
}

// A zero state byte marks an unused record, which passes without its checksum being looked at.
bool IsElemCheckSumOK(const void* rec) {
  const char* r = static_cast<const char*>(rec);
  return r[0] == 0 || StoredCheckSum(r, false) == CalcElemCheckSum(r);
}

// For records edited directly in memory. The time comes from the clock, not from the shared stamp
// time; pass stamp as false to leave it alone.
void UpdElemCheckSum(void* rec, bool stamp) {
  char* r = static_cast<char*>(rec);
  WrU16(r + offsetof(ElemHead, checkSum), CalcElemCheckSum(r));
  if (stamp && gStamping) WrU32(r + offsetof(ElemHead, modTime), ClockNow());
  NoteRecChangedInPlace(r);
}

// Also covers unused records, and leaves modification times as they are. Renumbering writes 1 to n
// in table order, before each sum is taken so that the sum reflects the new number.
void UpdTableCheckSums(tb::Handle h, int32_t recSize, int32_t count, bool renumber) {
  const int32_t n = RecordsInHandle(h, recSize, count);
  for (int32_t i = 1; i <= n; ++i) {
    // The 64-bit product keeps the offset from overflowing in a large table.
    char* rec = *h + static_cast<int64_t>(i - 1) * recSize;
    if (renumber) WrI32(rec + offsetof(ElemHead, index), i);
    WrU16(rec + offsetof(ElemHead, checkSum), CheckSumUpTo(rec, recSize, false));
  }
}

void UpdAllCheckSums(bool renumber) {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    UpdTableCheckSums(ElemHdls()[info.slot], info.recSize, ElemCounts()[info.countWord], renumber);
  }
  UpdMemoCheckSums();
}

// Checks one table, logs each mismatch and replaces the stored sum with the computed one, so a
// second pass over unchanged data counts none. Only the checksum is rewritten; the record's other
// contents stay as found.
int32_t ReportCorruptElems(tb::Handle h, int32_t recSize, int32_t count, const char* typeName,
                           uint8_t* stop) {
  if (stop != nullptr) {
    tb::EventRecord ev;
    // EventAvail looks at the queue without removing anything, so the waiting event is still there
    // for the program. The test is made once per table, and a table that has been started is
    // finished.
    if (tb::EventAvail(tb::everyEvent, &ev)) {
      *stop = 1;
      return 0;
    }
  }
  const int32_t n = RecordsInHandle(h, recSize, count);
  int32_t bad = 0;
  char line[96];
  for (int32_t i = 1; i <= n; ++i) {
    char* rec = *h + static_cast<int64_t>(i - 1) * recSize;
    if (rec[0] == 0) continue;
    const uint16_t sum = CheckSumUpTo(rec, recSize, false);
    if (StoredCheckSum(rec, false) == sum) continue;
    WrU16(rec + offsetof(ElemHead, checkSum), sum);
    ++bad;
    std::snprintf(line, sizeof line, "%s %d: bad checksum", typeName, static_cast<int>(i));
    WriteDebugMsg(line);
  }
  if (bad > 0) {
    std::snprintf(line, sizeof line, "%s: %d bad checksums", typeName, static_cast<int>(bad));
    WriteDebugMsg(line);
  }
  return bad;
}

// The stop flag is cleared on entry and then shared with ReportCorruptElems. If an event
// interrupts the run, the count so far is returned and the memo and attribute checks are skipped.
// With a null stop the check runs to its end.
int32_t CheckElemCheckSums(uint8_t* stop, bool attrArg) {
  if (stop != nullptr) *stop = 0;
  int32_t total = 0;
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    total += ReportCorruptElems(ElemHdls()[info.slot], info.recSize, ElemCounts()[info.countWord],
                                info.name, stop);
    if (stop != nullptr && *stop) return total;
  }
  total += CheckMemoCheckSums();
  total += CheckAttrCheckSums(attrArg);
  return total;
}

void UpdRangeCheckSums(tb::Handle h, int32_t recSize, int32_t offset, int32_t length) {
  if (h == nullptr || *h == nullptr || recSize < 1 || offset < 0 || length < 1) return;
  const int64_t end = static_cast<int64_t>(offset) + length;
  // A range reaching past the handle is refused as a whole, not shortened as RecordsInHandle would
  // do. The sum is formed in 64 bits so that a large offset and length cannot wrap past this test.
  if (end > GetHdlSize(h)) return;
  // Only whole records count: length 250 with recSize 100 handles the records at offset and offset
  // + 100 and leaves the last 50 bytes.
  for (int64_t at = offset; at + recSize <= end; at += recSize) {
    char* rec = *h + at;
    if (rec[0] == 0) continue;
    WrU16(rec + offsetof(ElemHead, checkSum), CheckSumUpTo(rec, recSize, false));
  }
}

// Counts mismatches without changing anything, unlike ReportCorruptElems. With swapped true, both
// the stored and the computed sum are read in the other byte order.
int32_t CountBadCheckSums(tb::Handle h, int32_t recSize, int32_t offset, int32_t length,
                          bool swapped) {
  if (h == nullptr || *h == nullptr || recSize < 1 || offset < 0 || length < 1) return 0;
  const int64_t end = static_cast<int64_t>(offset) + length;
  if (end > GetHdlSize(h)) return 0;
  int32_t bad = 0;
  for (int64_t at = offset; at + recSize <= end; at += recSize) {
    const char* rec = *h + at;
    if (rec[0] == 0) continue;
    if (StoredCheckSum(rec, swapped) != CheckSumUpTo(rec, recSize, swapped)) ++bad;
  }
  return bad;
}

void StampTableRecords(tb::Handle h, tb::OSType tag, int32_t recSize, int32_t count) {
  const int32_t n = RecordsInHandle(h, recSize, count);
  if (n == 0) return;
  // The block is locked so that it cannot move while records are written and hooks are called. The
  // return for an empty table comes before this, so each lock is matched by the restore at the
  // end.
  const tb::SignedByte state = LockHdlState(h);
  const bool shared = GetCoreHooks().shareMode() == kShareModeMember;
  // Read once, so all records of the table get the same time even if the clock ticks during the
  // loop.
  const uint32_t now = ClockNow();
  for (int32_t i = 1; i <= n; ++i) {
    char* rec = *h + static_cast<int64_t>(i - 1) * recSize;
    std::memcpy(rec + offsetof(ElemHead, tag), &tag, 4);
    WrI16(rec + offsetof(ElemHead, recSize), static_cast<int16_t>(recSize));
    WrI32(rec + offsetof(ElemHead, index), i);
    // In a shared project a record keeps the member who made it.
    if (!shared || RdI16(rec + offsetof(ElemHead, ownerId)) == 0) {
      WrI16(rec + offsetof(ElemHead, ownerId), GetCoreHooks().curMemberId());
    }
    WrU16(rec + offsetof(ElemHead, checkSum), CheckSumUpTo(rec, recSize, false));
    if (gStamping) WrU32(rec + offsetof(ElemHead, modTime), now);
  }
  RestoreHdlState(h, state);
}

void StampAllRecords() {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    StampTableRecords(ElemHdls()[info.slot], info.tag, info.recSize, ElemCounts()[info.countWord]);
  }
}

// ---- Time stamps ----

void UpdStampTime() { gStampTime = ClockNow(); }
uint32_t GetStampTime() { return gStampTime; }
// The switch is a single flag and does not count calls, so one TimeStampOn ends any number of
// TimeStampOff calls. Code that may run inside another such section should save IsTimeStampOn and
// restore it.
void TimeStampOn() { gStamping = true; }
void TimeStampOff() { gStamping = false; }
bool IsTimeStampOn() { return gStamping; }

// ---- Unique ids ----

int32_t GetNewUnId() {
  const int16_t kind = DbWinKind();
  if (IsOtherDrawingWin(kind) || gUnIdCounter == 0) return 0;
  if (kind == kSectionWinKind) return ++gSectIdCounter;
  if (GetCoreHooks().shareMode() != kShareModeMember) return ++gUnIdCounter;
  // A shared project: the member's own range, the first block and then the second. An id past the
  // end of the second block could be another member's, so none is handed out once it is used up.
  MemberIdRange* r = GetMemberIdRange();
  // Both block ends are inclusive. With end1 = 200 and start2 = 501, a current of 200 moves to 500
  // and the increment below returns 501.
  if (r->current == r->end1) r->current = r->start2 - 1;
  // With end2 = 600, the id 600 is still given out; the next call finds current at 600, shows the
  // alert and returns 0 without advancing.
  if (r->current >= r->end2) {
    GetCoreHooks().stopAlert(kShareTextsList, kIdsUsedUpItem, nullptr, 0, false);
    return 0;
  }
  return ++r->current;
}

int32_t GetUnIdCounter() { return gUnIdCounter; }
// Returns the live range, not a copy, so writing through the pointer changes which ids come next.
MemberIdRange* GetMemberIdRange() { return &gMemberIds; }
void SetUnIdCounter(int32_t counter) { gUnIdCounter = counter; }
int32_t GetSectIdCounter() { return gSectIdCounter; }
void SetSectIdCounter(int32_t counter) { gSectIdCounter = counter; }

// ---- New arrows and camera sets ----

int32_t NewArrowFromLine(const void* templ, bool swapEnds) {
  if (templ == nullptr || IsOtherDrawingWin(DbWinKind())) return 0;
  Arrow rec;
  std::memcpy(&rec, templ, sizeof rec);
  uint8_t kind = static_cast<uint8_t>(reinterpret_cast<const char*>(templ)[0]);
  // Checked before NewArrowInd is called, so a template without an arrow kind uses up no record.
  if (kind < 1 || kind > 3) return 0;
  const int32_t ind = NewArrowInd();
  if (ind == 0) return 0;
  // Kind 1 keeps only end1, kind 2 only end2, and kind 3 keeps both.
  if (kind == 1) rec.end2.kind = 0;
  if (kind == 2) rec.end1.kind = 0;
  if (swapEnds) {
    const ArrowEnd t = rec.end1;
    rec.end1 = rec.end2;
    rec.end2 = t;
    // The kind must follow the exchanged ends: a kind 1 arrow now has its head at end2, which is
    // what kind 2 means. Kind 3 is the same either way round.
    if (kind == 1) {
      kind = 2;
    } else if (kind == 2) {
      kind = 1;
    }
  }
  rec.head.state = static_cast<int8_t>(kind);
  rec.head.story = gStoryHooks.curStory != nullptr ? gStoryHooks.curStory() : 0;
  // Replaces the id copied from the template, so the new arrow does not share it. The rest of the
  // copied header stays, so StoreRecord assigns an owner only if the template's index was 0.
  rec.head.unId = GetNewUnId();
  PutArrowRec(ind, &rec);
  return ind;
}

int32_t NewCamSet(int16_t kind) {
  const int32_t ind = NewCamSetInd();
  if (ind == 0) return 0;
  // Called before the record is filled in, so at this point the hook can rely on the index but not
  // on the set's contents.
  if (gStoryHooks.setCurCamSet != nullptr) gStoryHooks.setCurCamSet(ind);
  CamSet rec;
  // Zeroing leaves the index at 0, which makes StoreRecord enter the current member as owner, and
  // leaves the name empty for kinds without a standard one.
  std::memset(&rec, 0, sizeof rec);
  rec.head.tag = GetElemTag(kCamSetType);
  rec.head.unId = GetNewUnId();
  rec.kind = kind;
  const ParamSettingsRec& prefs = ParamSettings();
  // The state byte is the set's pen and marks it live: a preference of 0 (or one past 127) would
  // make a set that is never shown and takes no cameras, so such a value gives pen 1.
  rec.head.state = prefs.camSetState >= 1 && prefs.camSetState <= 127 ? static_cast<int8_t>(prefs.camSetState) : int8_t{1};
  rec.rsv80 = prefs.camSetValue80;
  rec.bytes96[1] = prefs.camSetByte97;
  rec.rsv98 = prefs.camSetValue98;
  rec.bytes96[0] = 1;
  int16_t item = 0;
  // Only these three kinds get a name from the string list; kind 10, for example, takes item 3.
  if (kind == 0) item = 1;
  if (kind == 11) item = 2;
  if (kind == 10) item = 3;
  if (item != 0) {
    unsigned char name[256] = {0};
    tb::GetIndString(name, 1024, item);
    // GetIndString returns a Pascal string with its length in the first byte. At most 31
    // characters are kept, leaving room for the terminator, and an empty result gives an empty
    // name.
    const size_t n = name[0] < 31 ? name[0] : 31;
    std::memcpy(rec.name, name + 1, n);
    rec.name[n] = 0;
  }
  PutCamSetRec(ind, &rec);
  return ind;
}

// Replaces both hooks together, so a pointer left null in the argument switches that hook off.
void SetStoryHooks(const StoryHooks& hooks) { gStoryHooks = hooks; }

bool WriteDebugMsg(const char*) { return true; }
