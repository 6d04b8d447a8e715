/*
 * Reads the fixed-size element records of older plan sections into the current element tables,
 * driven by one static table that gives each section its record size, element type, story source
 * and field list. ReadOldWideTable takes in a whole section, makes a new element for each record
 * and has ConvOldWideRec fill it. That conversion swaps the old record if needed, clears the new
 * one, applies the fields in order and ends with the values no field can give. Nodes have to be in
 * their table before walls are converted, since a wall's direction is worked out from them. The
 * lookup functions answer from the same table.
 */
#include "planfile/old_wide_tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "planfile/old_elem_sects.h"
#include "planfile/plan_header.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// How one old field becomes a new one.
enum FieldKind : uint8_t {
  kCopy,       // width bytes as they are
  kUnId,       // the unique id (4 bytes)
  kPosCopy,    // int32 copied only when positive
  kU8To16,     // a byte widened without sign to int16
  kS8To16,     // a byte widened with its sign to int16
  kI16To32,    // int16 widened with its sign to int32
  kLow16,      // the low 16 bits of an int32
  kReal,       // 4-byte real to double
  kText,       // characters, zero-terminated inside the field
  kNoteText,   // a note's 26 characters: a final '~' becomes the raised "5"
  kPoly2,      // the 20-byte polygon sub-record to the 32-byte one
};

using F = OldWideField;

// How the story of the new record is had.
enum class StoryFrom : uint8_t { kRecord, kReading, kHeld };

// One convertible section. oldSize is the distance from one stored record to the next, so it may
// exceed the end of the last field; type names the table that receives the records. Old bytes that
// no field names are lost unless FinishWideRecord reads them.
struct WideSect {
  int16_t id;
  int16_t oldSize;
  ElemTypeCode type;
  StoryFrom story;
  std::vector<F> fields;
};

// A field list of the table from its constant array.
template <size_t N>
std::vector<F> WideFieldList(const F (&fields)[N]) {
  return std::vector<F>(fields, fields + N);
}

// Built on the first call and constant afterwards, so pointers to its rows and field lists stay
// valid for the rest of the run.
const std::vector<WideSect>& WideSects() {
  static const std::vector<WideSect> sects = [] {
    // Each entry is kind, width in the old record, old offset, new offset. For example {kReal, 4,
    // 4, 56} takes the 4-byte real at 4 and fills bytes 56 to 63 with a double, which is why the
    // next real goes to 64. Byte 0 is not taken for a node; FinishWideRecord sets it to 1.
    static constexpr F node[] = {{kU8To16, 1, 1, 48}, {kCopy, 2, 2, 20}, {kReal, 4, 4, 56}, {kReal, 4, 8, 64}};
    // The reals at 100 and 104 land at 192 and 200, the pair CalcWallDir overwrites when it can
    // compute a direction; otherwise these stored values remain. The node indexes it needs arrive
    // at 120 and 124.
    static constexpr F wall[] = {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 112}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kReal, 4, 40, 96}, {kReal, 4, 44, 104}, {kCopy, 4, 48, 120}, {kCopy, 4, 52, 124}, {kCopy, 4, 56, 128}, {kCopy, 4, 60, 132}, {kCopy, 4, 64, 136}, {kCopy, 4, 68, 140}, {kCopy, 4, 72, 144}, {kPosCopy, 4, 76, 148}, {kCopy, 1, 80, 152}, {kCopy, 1, 81, 153}, {kCopy, 2, 82, 20}, {kReal, 4, 84, 160}, {kReal, 4, 88, 168}, {kReal, 4, 92, 176}, {kReal, 4, 96, 184}, {kReal, 4, 100, 192}, {kReal, 4, 104, 200}, {kReal, 4, 108, 216}, {kReal, 4, 112, 224}, {kReal, 4, 116, 232}, {kReal, 4, 120, 240}, {kReal, 4, 124, 248}, {kReal, 4, 128, 256}, {kReal, 4, 132, 264}, {kReal, 4, 136, 272}, {kCopy, 2, 140, 114}, {kCopy, 2, 142, 154}, {kCopy, 2, 144, 156}, {kCopy, 2, 146, 158}, {kCopy, 4, 148, 116}};
    // Nothing here fills offset 20, the story, so the section's row has to use kHeld.
    static constexpr F gable[] = {{kCopy, 1, 0, 0}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 48}, {kCopy, 4, 12, 52}, {kReal, 4, 16, 56}, {kReal, 4, 20, 64}, {kReal, 4, 24, 72}, {kReal, 4, 28, 80}};
    // Serves both 206 and 245, so a change here alters the reading of both sections.
    static constexpr F symb[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 112}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kReal, 4, 40, 96}, {kReal, 4, 44, 104}, {kReal, 4, 48, 136}, {kReal, 4, 52, 144}, {kReal, 4, 56, 152}, {kReal, 4, 60, 160}, {kReal, 4, 64, 168}, {kReal, 4, 68, 176}, {kCopy, 1, 72, 128}, {kCopy, 1, 73, 129}, {kCopy, 2, 74, 20}, {kCopy, 4, 76, 120}, {kI16To32, 2, 80, 124}, {kCopy, 2, 82, 114}, {kCopy, 4, 84, 196}, {kCopy, 4, 88, 116}, {kCopy, 4, 96, 200}};
    static constexpr F line[] = {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 100}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kCopy, 4, 24, 96}, {kReal, 4, 28, 64}, {kReal, 4, 32, 72}, {kReal, 4, 36, 80}, {kReal, 4, 40, 88}, {kCopy, 4, 44, 104}};
    static constexpr F arc[] = {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 192}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kCopy, 4, 24, 184}, {kReal, 4, 28, 96}, {kReal, 4, 32, 104}, {kReal, 4, 36, 112}, {kReal, 4, 40, 120}, {kReal, 4, 44, 128}, {kReal, 4, 48, 136}, {kReal, 4, 52, 144}, {kReal, 4, 56, 152}, {kReal, 4, 60, 160}, {kReal, 4, 64, 168}, {kReal, 4, 68, 176}, {kCopy, 1, 72, 188}, {kCopy, 1, 73, 189}, {kCopy, 1, 74, 190}};
    static constexpr F arrow[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 112}, {kUnId, 4, 4, 28}, {kCopy, 1, 8, 48}, {kCopy, 1, 11, 51}, {kReal, 4, 12, 56}, {kReal, 4, 16, 64}, {kReal, 4, 20, 72}, {kCopy, 1, 24, 80}, {kCopy, 1, 27, 83}, {kReal, 4, 28, 88}, {kReal, 4, 32, 96}, {kReal, 4, 36, 104}};
    // The polygon sub-record ends at 60 and the next field starts at 68: the eight bytes between
    // are dropped. The ceil and newRoof lists leave out the same eight bytes after their
    // sub-records.
    static constexpr F hatch[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 168}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kPoly2, 20, 40, 96}, {kCopy, 4, 68, 160}, {kReal, 4, 72, 136}, {kReal, 4, 76, 144}, {kReal, 4, 80, 152}, {kCopy, 4, 84, 164}, {kCopy, 4, 88, 172}};
    static constexpr F hot[] = {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kReal, 4, 8, 48}, {kReal, 4, 12, 56}, {kReal, 4, 16, 64}};
    static constexpr F pictObj[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 100}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kReal, 4, 8, 48}, {kReal, 4, 12, 56}, {kReal, 4, 16, 64}, {kReal, 4, 20, 72}, {kReal, 4, 24, 80}, {kReal, 4, 28, 88}, {kCopy, 4, 32, 96}};
    static constexpr F word[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 125}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kReal, 4, 8, 48}, {kReal, 4, 12, 56}, {kReal, 4, 16, 64}, {kReal, 4, 20, 72}, {kReal, 4, 24, 80}, {kReal, 4, 28, 88}, {kReal, 4, 32, 96}, {kReal, 4, 36, 104}, {kCopy, 1, 40, 126}, {kCopy, 1, 41, 127}, {kCopy, 2, 42, 112}, {kCopy, 2, 44, 114}, {kI16To32, 2, 46, 116}, {kText, 4, 48, 120}};
    // The text fills 120 to 145 and its kind also writes from 148 on, so no other entry may use
    // those bytes. The story is stored as an int32 here, hence kLow16 into the int16 at 20.
    static constexpr F note[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 2, 146}, {kCopy, 1, 3, 147}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 116}, {kReal, 4, 12, 80}, {kReal, 4, 16, 88}, {kCopy, 4, 20, 104}, {kReal, 4, 24, 96}, {kCopy, 4, 28, 108}, {kCopy, 4, 32, 112}, {kNoteText, 26, 36, 120}, {kCopy, 2, 62, 156}, {kLow16, 4, 64, 20}};
    static constexpr F levDim[] = {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 80}, {kCopy, 4, 12, 84}, {kCopy, 4, 16, 88}, {kReal, 4, 20, 96}, {kReal, 4, 24, 104}, {kReal, 4, 28, 112}, {kReal, 4, 32, 120}, {kReal, 4, 36, 128}, {kCopy, 1, 40, 92}, {kCopy, 1, 41, 93}, {kCopy, 1, 42, 94}, {kCopy, 1, 43, 95}, {kLow16, 4, 44, 20}};
    static constexpr F elDim[] = {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 90}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 80}, {kReal, 4, 12, 96}, {kReal, 4, 16, 104}, {kReal, 4, 20, 112}, {kReal, 4, 24, 120}, {kReal, 4, 28, 128}, {kCopy, 1, 32, 84}, {kCopy, 1, 33, 85}, {kCopy, 1, 34, 86}, {kCopy, 1, 35, 87}, {kCopy, 1, 36, 88}};
    static constexpr F winDim[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 103}, {kCopy, 1, 2, 176}, {kCopy, 1, 3, 177}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 80}, {kCopy, 4, 12, 84}, {kCopy, 4, 16, 88}, {kCopy, 4, 20, 92}, {kCopy, 4, 24, 96}, {kReal, 4, 28, 104}, {kReal, 4, 32, 112}, {kReal, 4, 36, 120}, {kReal, 4, 40, 128}, {kReal, 4, 44, 136}, {kReal, 4, 48, 144}, {kReal, 4, 52, 152}, {kReal, 4, 56, 160}, {kCopy, 1, 60, 100}, {kCopy, 1, 61, 101}, {kCopy, 1, 62, 102}};
    static constexpr F dim[] = {{kCopy, 1, 0, 0}, {kS8To16, 1, 1, 114}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kReal, 4, 8, 48}, {kReal, 4, 12, 56}, {kReal, 4, 16, 64}, {kReal, 4, 20, 72}, {kCopy, 4, 24, 104}, {kReal, 4, 28, 80}, {kReal, 4, 32, 88}, {kCopy, 1, 36, 111}, {kCopy, 1, 37, 112}, {kReal, 4, 40, 96}, {kLow16, 4, 44, 20}};
    static constexpr F dimElem[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 192}, {kCopy, 1, 2, 193}, {kCopy, 1, 3, 200}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 80}, {kCopy, 4, 12, 84}, {kCopy, 4, 16, 88}, {kCopy, 4, 20, 92}, {kCopy, 4, 24, 96}, {kCopy, 4, 28, 100}, {kCopy, 4, 32, 104}, {kCopy, 4, 36, 108}, {kReal, 4, 40, 112}, {kReal, 4, 44, 120}, {kReal, 4, 48, 128}, {kReal, 4, 52, 136}, {kReal, 4, 56, 144}, {kReal, 4, 60, 152}, {kReal, 4, 64, 160}, {kReal, 4, 68, 168}, {kReal, 4, 72, 176}, {kReal, 4, 76, 184}, {kLow16, 4, 80, 20}};
    static constexpr F ceil[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 178}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kReal, 4, 40, 96}, {kReal, 4, 44, 104}, {kReal, 4, 48, 112}, {kReal, 4, 52, 120}, {kPoly2, 20, 56, 128}, {kCopy, 2, 84, 20}, {kCopy, 2, 86, 172}, {kCopy, 2, 88, 174}, {kCopy, 2, 90, 176}, {kCopy, 1, 92, 179}, {kCopy, 1, 93, 180}, {kCopy, 4, 96, 168}};
    static constexpr F newRoof[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 112}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kReal, 4, 40, 96}, {kReal, 4, 44, 104}, {kReal, 4, 48, 120}, {kReal, 4, 52, 128}, {kReal, 4, 56, 136}, {kReal, 4, 60, 144}, {kReal, 4, 64, 152}, {kReal, 4, 68, 160}, {kReal, 4, 72, 168}, {kCopy, 2, 76, 216}, {kPoly2, 20, 80, 176}, {kCopy, 2, 108, 20}, {kCopy, 2, 110, 218}, {kCopy, 2, 112, 220}, {kCopy, 2, 114, 222}, {kCopy, 1, 116, 113}, {kCopy, 1, 117, 114}, {kCopy, 4, 120, 116}};
    // Matches newRoof up to old offset 75; then eight int16 values stand where newRoof has its
    // polygon sub-record. The 4-byte fields at 94 and 106 are not on a 4-byte boundary, so they
    // must be reached through memcpy and not through an int32 pointer.
    static constexpr F oldRoof[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 112}, {kCopy, 2, 2, 14}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kReal, 4, 24, 64}, {kReal, 4, 28, 72}, {kReal, 4, 32, 80}, {kReal, 4, 36, 88}, {kReal, 4, 40, 96}, {kReal, 4, 44, 104}, {kReal, 4, 48, 120}, {kReal, 4, 52, 128}, {kReal, 4, 56, 136}, {kReal, 4, 60, 144}, {kReal, 4, 64, 152}, {kReal, 4, 68, 160}, {kReal, 4, 72, 168}, {kCopy, 2, 76, 176}, {kCopy, 2, 78, 178}, {kCopy, 2, 80, 180}, {kCopy, 2, 82, 182}, {kCopy, 2, 84, 184}, {kCopy, 2, 86, 186}, {kCopy, 2, 88, 188}, {kCopy, 2, 90, 190}, {kCopy, 2, 92, 20}, {kCopy, 4, 94, 196}, {kCopy, 2, 98, 192}, {kCopy, 2, 100, 194}, {kCopy, 1, 102, 113}, {kCopy, 1, 103, 114}, {kCopy, 4, 106, 116}};
    // The unique id sits at 148 here, not at 4 as in most lists, because byte 4 is a field of its
    // own. No entry fills the story, so it stays 0 from the clearing of the record.
    static constexpr F cutPlane[] = {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 52}, {kCopy, 2, 2, 14}, {kCopy, 1, 4, 60}, {kU8To16, 1, 5, 58}, {kCopy, 1, 6, 61}, {kCopy, 1, 7, 62}, {kCopy, 1, 8, 63}, {kCopy, 1, 9, 64}, {kS8To16, 1, 10, 48}, {kCopy, 1, 11, 66}, {kReal, 4, 12, 72}, {kReal, 4, 16, 80}, {kReal, 4, 20, 88}, {kReal, 4, 24, 96}, {kReal, 4, 28, 104}, {kReal, 4, 32, 112}, {kReal, 4, 36, 120}, {kReal, 4, 40, 128}, {kReal, 4, 44, 136}, {kReal, 4, 48, 144}, {kReal, 4, 52, 152}, {kReal, 4, 56, 160}, {kReal, 4, 60, 168}, {kReal, 4, 64, 176}, {kReal, 4, 68, 184}, {kReal, 4, 72, 192}, {kReal, 4, 76, 200}, {kReal, 4, 80, 208}, {kReal, 4, 84, 216}, {kReal, 4, 88, 224}, {kReal, 4, 92, 232}, {kReal, 4, 96, 240}, {kText, 32, 100, 248}, {kCopy, 2, 132, 54}, {kCopy, 2, 134, 56}, {kReal, 4, 136, 280}, {kText, 8, 140, 288}, {kUnId, 4, 148, 28}, {kS8To16, 1, 152, 68}, {kS8To16, 1, 153, 70}, {kCopy, 1, 154, 65}, {kReal, 4, 156, 296}, {kReal, 4, 160, 304}};
    // No name is taken: bytes 48 to 79 of the new record are left for NameCamera.
    static constexpr F camera[] = {{kCopy, 1, 0, 0}, {kU8To16, 1, 1, 192}, {kCopy, 2, 6, 196}, {kCopy, 4, 8, 80}, {kCopy, 4, 12, 84}, {kReal, 4, 16, 88}, {kReal, 4, 20, 96}, {kReal, 4, 24, 104}, {kReal, 4, 28, 112}, {kReal, 4, 32, 120}, {kReal, 4, 36, 128}, {kReal, 4, 40, 136}, {kReal, 4, 44, 144}, {kReal, 4, 48, 152}, {kReal, 4, 52, 160}, {kReal, 4, 56, 168}, {kReal, 4, 60, 176}, {kReal, 4, 64, 184}, {kUnId, 4, 72, 28}};
    static constexpr F camSet[] = {{kCopy, 1, 0, 0}, {kCopy, 2, 2, 80}, {kCopy, 4, 4, 88}, {kCopy, 4, 8, 92}, {kCopy, 1, 12, 96}, {kCopy, 1, 13, 97}, {kCopy, 2, 14, 98}, {kText, 26, 16, 48}, {kI16To32, 2, 42, 100}, {kI16To32, 2, 44, 104}, {kUnId, 4, 56, 28}};
    // A label's first 80 bytes are a note's; its own fields follow (its story replaces the note's).
    static constexpr F label[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 2, 146}, {kCopy, 1, 3, 147}, {kUnId, 4, 4, 28}, {kCopy, 4, 8, 116}, {kReal, 4, 12, 80}, {kReal, 4, 16, 88}, {kCopy, 4, 20, 104}, {kReal, 4, 24, 96}, {kCopy, 4, 28, 108}, {kCopy, 4, 32, 112}, {kNoteText, 26, 36, 120}, {kCopy, 2, 62, 156}, {kLow16, 4, 64, 20}, {kCopy, 1, 76, 168}, {kS8To16, 1, 77, 174}, {kCopy, 1, 78, 169}, {kCopy, 1, 79, 170}, {kReal, 4, 80, 176}, {kReal, 4, 84, 184}, {kReal, 4, 88, 192}, {kReal, 4, 92, 200}, {kReal, 4, 96, 208}, {kReal, 4, 100, 216}, {kCopy, 1, 104, 224}, {kCopy, 1, 107, 227}, {kReal, 4, 108, 232}, {kReal, 4, 112, 240}, {kReal, 4, 116, 248}, {kCopy, 2, 120, 20}, {kCopy, 1, 122, 171}, {kCopy, 1, 123, 172}, {kReal, 4, 124, 256}, {kCopy, 2, 128, 14}};
    // Shared by windows and doors. Old bytes 2 and 3 are left out on purpose of the list, as
    // FinishWideRecord combines them into the int16 at 80 with values that depend on the type.
    static constexpr F opening[] = {{kCopy, 1, 0, 0}, {kCopy, 1, 1, 64}, {kUnId, 4, 4, 28}, {kText, 16, 8, 48}, {kCopy, 4, 24, 84}, {kCopy, 4, 28, 88}, {kCopy, 4, 32, 92}, {kReal, 4, 36, 104}, {kReal, 4, 40, 112}, {kReal, 4, 44, 120}, {kReal, 4, 48, 128}, {kReal, 4, 52, 136}, {kCopy, 1, 56, 96}, {kCopy, 1, 57, 97}, {kCopy, 1, 58, 98}, {kCopy, 1, 59, 99}, {kCopy, 4, 60, 72}, {kI16To32, 2, 64, 76}, {kCopy, 2, 66, 66}, {kCopy, 4, 68, 168}, {kCopy, 4, 72, 68}, {kReal, 4, 76, 144}, {kReal, 4, 80, 152}, {kReal, 4, 84, 160}, {kCopy, 4, 100, 172}};
    // A row with kRecord relies on its list to fill offset 20, and the story is 0 where the list
    // does not. The lists behind kReading and kHeld rows have no entry for that offset.
    return std::vector<WideSect>{
        {201, 20, kNodeType, StoryFrom::kRecord, WideFieldList(node)},
        {202, 164, kWallType, StoryFrom::kRecord, WideFieldList(wall)},
        {203, 40, kGableType, StoryFrom::kHeld, WideFieldList(gable)},
        {206, 100, kSymbType, StoryFrom::kRecord, WideFieldList(symb)},
        {245, 100, kLightType, StoryFrom::kRecord, WideFieldList(symb)},
        {207, 52, kLineType, StoryFrom::kReading, WideFieldList(line)},
        {208, 84, kArcType, StoryFrom::kReading, WideFieldList(arc)},
        {209, 84, kCircType, StoryFrom::kReading, WideFieldList(arc)},
        {210, 48, kArrowType, StoryFrom::kReading, WideFieldList(arrow)},
        {211, 100, kHatchType, StoryFrom::kReading, WideFieldList(hatch)},
        {212, 28, kHotType, StoryFrom::kReading, WideFieldList(hot)},
        {213, 44, kPictObjType, StoryFrom::kReading, WideFieldList(pictObj)},
        {214, 60, kWordType, StoryFrom::kReading, WideFieldList(word)},
        {215, 80, kNoteType, StoryFrom::kRecord, WideFieldList(note)},
        {216, 60, kLevDimType, StoryFrom::kRecord, WideFieldList(levDim)},
        {217, 48, kElDimType, StoryFrom::kReading, WideFieldList(elDim)},
        {218, 80, kWinDimType, StoryFrom::kReading, WideFieldList(winDim)},
        {219, 56, kDimType, StoryFrom::kRecord, WideFieldList(dim)},
        {220, 88, kDimElemType, StoryFrom::kRecord, WideFieldList(dimElem)},
        {221, 108, kCeilType, StoryFrom::kRecord, WideFieldList(ceil)},
        {222, 132, kNewRoofType, StoryFrom::kRecord, WideFieldList(newRoof)},
        {223, 118, kOldRoofType, StoryFrom::kRecord, WideFieldList(oldRoof)},
        {243, 164, kCutPlaneType, StoryFrom::kRecord, WideFieldList(cutPlane)},
        {247, 76, kCameraType, StoryFrom::kRecord, WideFieldList(camera)},
        {248, 60, kCamSetType, StoryFrom::kRecord, WideFieldList(camSet)},
        {254, 160, kLabelType, StoryFrom::kRecord, WideFieldList(label)},
        {271, 104, kWindType, StoryFrom::kHeld, WideFieldList(opening)},
        {272, 104, kDoorType, StoryFrom::kHeld, WideFieldList(opening)},
    };
  }();
  return sects;
}

// Returns null for an id without a row; the callers turn that into their own answer for an unknown
// section.
const WideSect* FindWideSect(int16_t id) {
  for (const WideSect& s : WideSects()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// These helpers go through memcpy because record offsets need not be aligned for the type. They
// read this machine's byte order, so SwapField must have run first on a record of the other order.
int16_t Rd16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t Rd32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void Wr32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void WrReal(uint8_t* p, const uint8_t* oldReal) {
  float f;
  std::memcpy(&f, oldReal, 4);
  const double d = f;
  std::memcpy(p, &d, 8);
}

// The old field of the other byte order into this one (texts translated).
void SwapField(const F& f, uint8_t* o) {
  // The swap is done in place, so two entries of one list must not cover the same old bytes: the
  // second would undo the first.
  uint8_t* p = o + f.oldOff;
  switch (f.kind) {
    case kCopy:
      // Only widths 2 and 4 are numbers to swap; a width of 1 has no byte order.
      if (f.width == 2) SwapShort(p);
      if (f.width == 4) SwapLong(p);
      break;
    case kUnId:
    case kPosCopy:
    // The whole int32 is swapped even though only half of it is kept, so that its low 16 bits are
    // the right ones afterwards.
    case kLow16:
    case kReal: SwapLong(p); break;
    case kI16To32: SwapShort(p); break;
    case kText:
    case kNoteText: TranslateTextField(reinterpret_cast<char*>(p), f.width); break;
    case kPoly2:
      // The sub-record is an int32, four single bytes at 4 to 7 that stay put, four int16 at 8 to
      // 14 and a real at 16.
      SwapLong(p);
      for (int at = 8; at <= 14; at += 2) SwapShort(p + at);
      SwapLong(p + 16);
      break;
    default: break;
  }
}

// A note's text: zero-terminated inside its field; a final '~' is dropped and the raised text at
// 148 becomes "5".
void TakeNoteText(const uint8_t* from, uint8_t* n, int32_t newOff) {
  constexpr int kRoom = 26, kRaised = 148;
  char text[kRoom] = {};
  // At most 25 characters are taken, so the zeroed last byte of text ends the string even when the
  // old field is full.
  std::memcpy(text, from, kRoom - 1);
  size_t len = strnlen(text, kRoom - 1);
  n[kRaised] = 0;
  // Only one '~' at the very end counts: "m2~" gives "m2" with "5" at 148, while "a~b" is kept
  // whole and leaves 148 empty.
  if (len > 0 && text[len - 1] == '~') {
    text[--len] = '\0';
    n[kRaised] = '5';
    n[kRaised + 1] = 0;
  }
  std::memset(n + newOff, 0, kRoom);
  std::memcpy(n + newOff, text, len);
}

// Expects both records in this machine's order and the new one cleared. Offsets and widths come
// straight from the list and are not checked here.
void ApplyField(const F& f, const uint8_t* o, uint8_t* n) {
  const uint8_t* from = o + f.oldOff;
  uint8_t* to = n + f.newOff;
  switch (f.kind) {
    case kCopy:
    case kUnId: std::memcpy(to, from, f.width); break;
    case kPosCopy:
      // A value of zero or less is not copied, so the new field keeps the 0 it was cleared to.
      if (Rd32(from) > 0) std::memcpy(to, from, 4);
      break;
    // The byte 0xFF becomes 255 here but -1 in the signed case below, so the two kinds are not
    // interchangeable.
    case kU8To16: Wr16(to, static_cast<int16_t>(from[0])); break;
    case kS8To16: Wr16(to, static_cast<int16_t>(static_cast<int8_t>(from[0]))); break;
    case kI16To32: Wr32(to, Rd16(from)); break;
    // The cast keeps the sign of small values: -3 is 0xFFFFFFFD, its low half 0xFFFD, which is -3
    // again as an int16.
    case kLow16: Wr16(to, static_cast<int16_t>(Rd32(from) & 0xFFFF)); break;
    case kReal: WrReal(to, from); break;
    case kText:
      std::memcpy(to, from, f.width);
      // The terminator takes the last byte of the field, so a 16-byte text keeps at most 15
      // characters.
      to[f.width - 1] = 0;
      break;
    case kNoteText: TakeNoteText(from, n, f.newOff); break;
    case kPoly2: ConvOldPolyRef2(to, from); break;
    default: break;
  }
}

// The unit direction of a wall from its begin and end nodes, when both are in the table and apart.
void CalcWallDir(uint8_t* wall) {
  // Both indexes were put here by the field list, so this has to run after the fields are applied.
  const int32_t beg = Rd32(wall + 120), end = Rd32(wall + 124);
  Coord b{}, e{};
  if (!NodePos(beg, &b) || !NodePos(end, &e)) return;
  const double dx = e.x - b.x, dy = e.y - b.y;
  const double dist = std::sqrt(dx * dx + dy * dy);
  // Written as a negated comparison so that a NaN distance returns as well. Nodes closer than
  // 0.0001 give no usable direction, and the stored one is kept.
  if (!(dist > 0.0001) || !std::isfinite(dist)) return;
  // Nodes at (0, 0) and (3, 4) are 5 apart and give (0.6, 0.8).
  const double dir[2] = {dx / dist, dy / dist};
  std::memcpy(wall + 192, dir, sizeof dir);
}

// The camera name format filled with n.
void NameCamera(uint8_t* cam, int32_t n) {
  constexpr size_t kMax = 31;
  char format[256];
  if (!GetIndStr(format, 532, 6)) format[0] = 0;
  // The format is cut before the number goes in and the name is cut again after it, since the
  // number can make the text longer than the field.
  format[CutAtCharBoundary(format, std::strlen(format), kMax)] = 0;
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(n));
  char name[256];
  SubstParamText(format, number, nullptr, nullptr, nullptr, name);
  // The field is 32 bytes and at most 31 are copied, so clearing it first leaves the name
  // zero-terminated.
  std::memset(cam + 48, 0, 32);
  std::memcpy(cam + 48, name, CutAtCharBoundary(name, std::strlen(name), kMax));
}

// Sets what the field list cannot express. It runs last because it reads fields already placed in
// n and replaces some of them; from o it may read only single bytes, as old bytes outside the list
// have not been swapped.
void FinishWideRecord(const WideSect& s, const uint8_t* o, uint8_t* n, int32_t fromEnd) {
  switch (s.type) {
    case kNodeType: n[0] = 1; break;
    case kWallType: CalcWallDir(n); break;
    case kWordType: n[124] = 0; break;
    case kCutPlaneType: Wr16(n + 50, 1); break;
    case kCameraType:
      NameCamera(n, fromEnd);
      n[194] = 0;
      break;
    case kWindType:
    case kDoorType: {
      int16_t kind = 0;
      // The type picks the base value and byte 3 adds the low bit: with both bytes set a window
      // gets 7 and a door 3; with neither the kind is 0.
      if (o[2] != 0) kind = s.type == kWindType ? 6 : 2;
      if (o[3] != 0) kind |= 1;
      Wr16(n + 80, kind);
      break;
    }
    case kArrowType:
    case kPictObjType: {
      // A stored id of 0 or beyond the counter would clash with ids handed out later.
      const int32_t id = Rd32(n + offsetof(ElemHead, unId));
      if (id <= 0 || id > GetUnIdCounter()) Wr32(n + offsetof(ElemHead, unId), GetNewUnId());
      break;
    }
    default: break;
  }
  // The story comes from the record, from the story being read, or is the fixed kHeldStory.
  switch (s.story) {
    case StoryFrom::kReading: Wr16(n + offsetof(ElemHead, story), OldReadStory()); break;
    case StoryFrom::kHeld: Wr16(n + offsetof(ElemHead, story), kHeldStory); break;
    case StoryFrom::kRecord: break;
  }
  // None of the lists carries the tag, so it is written from the element type; nodes are left
  // without one.
  if (s.type != kNodeType) {
    const tb::OSType tag = GetElemTag(s.type);
    std::memcpy(n + offsetof(ElemHead, tag), &tag, 4);
  }
}

}  // namespace

bool IsOldWideSect(int16_t id) { return FindWideSect(id) != nullptr; }

// Gives 0 for an unknown id, so a caller must test the result before dividing a length by it.
int32_t OldWideRecSize(int16_t id) {
  const WideSect* s = FindWideSect(id);
  return s != nullptr ? s->oldSize : 0;
}

ElemTypeCode OldWideSectType(int16_t id) {
  const WideSect* s = FindWideSect(id);
  return s != nullptr ? s->type : static_cast<ElemTypeCode>(0);
}

const OldWideField* OldWideFields(int16_t id, int32_t* count) {
  const WideSect* s = FindWideSect(id);
  *count = s != nullptr ? static_cast<int32_t>(s->fields.size()) : 0;
  return s != nullptr ? s->fields.data() : nullptr;
}

// The bytes a field fills at its new offset, given its width in the old record. Kinds not named
// keep their width. A new kind that changes the size needs a case here as well as in ApplyField.
int32_t OldWideFieldNewWidth(uint8_t kind, uint8_t width) {
  switch (kind) {
    case kU8To16:
    case kS8To16:
    case kLow16: return 2;
    case kI16To32: return 4;
    case kReal: return 8;
    case kPoly2: return 32;
    default: return width;
  }
}

// Besides widening, this reorders: old byte 5 becomes the int16 at 6, old byte 6 moves to 5, old
// byte 7 becomes the int16 at 8, and the int16 at 14 moves to 10. The three int16 at 8, 10 and 12
// become int32 at 12, 16 and 20. The two buffers must not overlap, since the new one is cleared
// before the old one is read.
void ConvOldPolyRef2(uint8_t* newRef, const uint8_t* oldRef) {
  std::memset(newRef, 0, 32);
  std::memcpy(newRef, oldRef, 4);
  newRef[4] = oldRef[4];
  Wr16(newRef + 6, oldRef[5]);
  newRef[5] = oldRef[6];
  Wr16(newRef + 8, oldRef[7]);
  Wr32(newRef + 12, Rd16(oldRef + 8));
  Wr32(newRef + 16, Rd16(oldRef + 10));
  Wr32(newRef + 20, Rd16(oldRef + 12));
  std::memcpy(newRef + 10, oldRef + 14, 2);
  WrReal(newRef + 24, oldRef + 16);
}

// newRec must have room for the current record size of the type. With swapped set, oldRec itself
// is changed, so converting the same buffer a second time would swap it back. An unknown id leaves
// both untouched.
void ConvOldWideRec(int16_t id, uint8_t* oldRec, uint8_t* newRec, bool swapped, int32_t fromEnd) {
  const WideSect* s = FindWideSect(id);
  if (s == nullptr) return;
  if (swapped) {
    for (const F& f : s->fields) SwapField(f, oldRec);
  }
  // Bytes that no field fills must be 0, and kPosCopy depends on it too.
  std::memset(newRec, 0, static_cast<size_t>(GetElemRecSize(s->type)));
  // List order matters where two entries share a new offset: a label's story from 120 replaces the
  // one taken from 64.
  for (const F& f : s->fields) ApplyField(f, oldRec, newRec);
  FinishWideRecord(*s, oldRec, newRec, fromEnd);
}

// The whole section is read before the first element is made, so a bad length or a failed read
// leaves the element table as it was. An unknown id is skipped over without an error.
int16_t ReadOldWideTable(int16_t id, int32_t length) {
  const WideSect* s = FindWideSect(id);
  if (s == nullptr) return StreamSkip(length);
  // Only whole records are accepted: for section 243, with records of 164 bytes, a length of 328
  // is two records and 330 is refused.
  if (length < 0 || length % s->oldSize != 0) return -1;
  const int32_t count = length / s->oldSize;
  std::vector<uint8_t> body(static_cast<size_t>(length));
  int32_t got = length;
  // An empty section is valid: nothing is read, the loop does not run and the result is 0.
  int16_t err = length > 0 ? StreamRead(PlanRefNum(), &got, body.data()) : 0;
  if (err != 0) return err;
  if (got != length) return tb::eofErr;
  const bool swapped = SwapOnRead();
  const int16_t size = GetElemRecSize(s->type);
  std::vector<uint8_t> out(static_cast<size_t>(size));
  std::vector<uint8_t> old(static_cast<size_t>(s->oldSize));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t ind = NewElemIndOfType(s->type);
    // The elements made before this one stay in the table.
    if (ind == 0) return -1001;
    // Each record is converted from its own copy, because the conversion may swap it in place.
    std::memcpy(old.data(), body.data() + static_cast<size_t>(i) * s->oldSize, old.size());
    // Counting from the end numbers the cameras backwards: of three records the first is named
    // with 3 and the last with 1.
    ConvOldWideRec(id, old.data(), out.data(), swapped, count - i);
    // The record's address is asked for only now and used at once, so no pointer is held while
    // elements are made or converted.
    std::memcpy(GetElemRec(s->type, ind), out.data(), out.size());
  }
  return 0;
}
