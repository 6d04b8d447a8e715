/*
 * Builds parameter lists as a header followed by packed records, in two ways. For the construction
 * kinds, a constant table per kind gives names, types and defaults, and NewPropParList writes A, B
 * and the table's records into a block of the kind's limit, fills in the header last and trims the
 * block. For an object, NewObjectParList starts from A and B measured on the symbol data and
 * appends the given records one by one. On failure the first gives up the caller's handle, while
 * the second leaves it as it was.
 */
#include "library/prop_par_lists.h"

#include <cstring>
#include <string>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "database/sym2d_layout.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"

namespace {

// Types: 0 whole numbers, 2 lengths, 3 angles, 4 other reals, 10 fills, 11 pens, 12 texts, 13 the
// column core's choice.
constexpr FixedParDef kRoomPars[] = {
    {"ROOM_NAME", 12, 0.0},      {"ROOM_NUMBER", 12, 0.0},     {"ROOM_LSIZE", 4, 3.0},       {"ROOM_AREA", 4, 0.0},
    {"ROOM_PERIM", 2, 0.0},      {"ROOM_HOLES_PRM", 2, 0.0},   {"ROOM_WALLS_PRM", 2, 0.0},   {"ROOM_CORNERS", 0, 0.0},
    {"ROOM_CONCAVES", 0, 0.0},   {"ROOM_WALLS_SURF", 4, 0.0},  {"ROOM_DOORS_WID", 2, 0.0},   {"ROOM_DOORS_SURF", 4, 0.0},
    {"ROOM_WINDS_WID", 2, 0.0},  {"ROOM_WINDS_SURF", 4, 0.0},  {"ROOM_BASELEV", 2, 0.0},     {"ROOM_FL_THICK", 2, 0.0},
    {"ROOM_HEIGHT", 2, 0.0},
};
constexpr FixedParDef kWallPars[] = {
    {"WALL_THICKNESS", 2, 0.0},   {"WALL_HEIGHT", 2, 0.0},      {"WALL_FILL", 10, 0.0},      {"WALL_COMPS_FILL", 12, 0.0},
    {"WALL_OUTLINE_PEN", 11, 1.0}, {"WALL_FILL_PEN", 11, 1.0},  {"WALL_ELEVATION", 2, 0.0},  {"WALL_LENGTH_A", 2, 1.0},
    {"WALL_LENGTH_B", 2, 1.0},    {"WALL_SURFACE_A", 4, 1.0},   {"WALL_SURFACE_B", 4, 1.0},  {"WALL_VOLUME", 4, 1.0},
    {"WALL_DOORS_NR", 0, 0.0},    {"WALL_WINDS_NR", 0, 0.0},    {"WALL_HOLES_NR", 0, 0.0},   {"WALL_DOORS_SURF", 2, 0.0},
    {"WALL_WINDS_SURF", 2, 0.0},  {"WALL_HOLES_SURF", 2, 0.0},  {"WALL_COLUMNS_NR", 0, 0.0}, {"WALL_WRAP_A_FILL", 10, 0.0},
    {"WALL_WRAP_B_FILL", 10, 0.0},
};
constexpr FixedParDef kColuPars[] = {
    {"COLU_CORE", 13, 1.0},           {"COLU_HEIGHT", 4, 0.0},           {"COLU_ELEVATION", 2, 0.0},
    {"COLU_VENEER_WIDTH", 2, 0.0},    {"COLU_CORE_FILL", 10, 0.0},       {"COLU_VENEER_FILL", 10, 0.0},
    {"COLU_OUTLINE_PEN", 11, 1.0},    {"COLU_CORE_FILL_PEN", 11, 1.0},   {"COLU_VENEER_FILL_PEN", 11, 1.0},
    {"COLU_CORE_SURF", 4, 1.0},       {"COLU_CORE_VOL", 4, 1.0},         {"COLU_VENEER_SURF", 4, 1.0},
    {"COLU_VENEER_VOL", 4, 1.0},
};
constexpr FixedParDef kSlabPars[] = {
    {"SLAB_THICKNESS", 4, 0.0}, {"SLAB_ELEVATION", 2, 0.0},   {"SLAB_AREA", 4, 0.0},      {"SLAB_PERIMETER", 2, 1.0},
    {"SLAB_VOLUME", 4, 1.0},    {"SLAB_SURFACE", 4, 1.0},     {"SLAB_PEN", 11, 1.0},      {"SLAB_FILL", 10, 0.0},
    {"SLAB_SEGMENTS_NR", 0, 0.0}, {"SLAB_HOLES_NR", 0, 0.0},  {"SLAB_HOLES_AREA", 4, 0.0}, {"SLAB_HOLES_PRM", 2, 1.0},
};
constexpr FixedParDef kRoofPars[] = {
    {"ROOF_THICKNESS", 4, 0.0},  {"ROOF_PIV_LINE_ELEV", 2, 0.0}, {"ROOF_ANGLE", 3, 0.0},      {"ROOF_BOTTOM_AREA", 4, 0.0},
    {"ROOF_TOP_AREA", 4, 0.0},   {"ROOF_PERIMETER", 2, 1.0},     {"ROOF_VOLUME", 4, 1.0},     {"ROOF_SURFACE", 4, 1.0},
    {"ROOF_FILL", 10, 0.0},      {"ROOF_PEN", 11, 1.0},          {"ROOF_SEGMENTS_NR", 0, 0.0}, {"ROOF_HOLES_NR", 0, 0.0},
    {"ROOF_HOLES_AREA", 4, 0.0}, {"ROOF_HOLES_PRM", 2, 0.0},
};
constexpr FixedParDef kFillPars[] = {
    {"FILL_AREA", 4, 1.0},      {"FILL_PERIMETER", 2, 1.0}, {"FILL_OUTLINE_PEN", 11, 1.0}, {"FILL_PEN", 11, 1.0},
    {"FILL_SEGMENT_NR", 0, 0.0}, {"FILL_HOLES_NR", 0, 0.0}, {"FILL_HOLES_PRM", 2, 0.0},    {"FILL_HOLES_AREA", 4, 0.0},
    {"FILL_FILL", 10, 0.0},
};

// The limit is in bytes and covers the whole list, header and the A and B records included,
// because NewPropParList compares it with a running total that starts with them.
struct KindTable {
  int16_t kind;
  int32_t limit;
  const FixedParDef* defs;
  size_t count;
};
// Each limit equals 256 bytes plus 56 per table row: 17 room rows give 1208, 21 wall rows give
// 1432. A row added to a table needs its limit raised as well, since the list ends at the first
// record that would pass it.
constexpr KindTable kTables[] = {
    {6, 1208, kRoomPars, std::size(kRoomPars)},  {8, 1432, kWallPars, std::size(kWallPars)},
    {9, 984, kColuPars, std::size(kColuPars)},   {10, 928, kSlabPars, std::size(kSlabPars)},
    {11, 1040, kRoofPars, std::size(kRoofPars)}, {12, 760, kFillPars, std::size(kFillPars)},
};

// The search goes by value rather than by index because the kinds are not consecutive: 7 has no
// table.
const KindTable* TableOf(int16_t kind) {
  for (const KindTable& t : kTables) {
    if (t.kind == kind) return &t;
  }
  return nullptr;
}

// Size of the scratch buffer for one record, also handed to MakeParRecord as its capacity.
constexpr int32_t kRecordBuffer = 256;

}  // namespace

const FixedParDef* FixedParTable(int16_t kind, size_t* count) {
  const KindTable* t = TableOf(kind);
  if (count != nullptr) *count = t != nullptr ? t->count : 0;
  return t != nullptr ? t->defs : nullptr;
}

int32_t FixedParListLimit(int16_t kind) {
  const KindTable* t = TableOf(kind);
  return t != nullptr ? t->limit : 0;
}

int16_t NewPropParList(int16_t kind, tb::Handle* var) {
  const KindTable* t = TableOf(kind);
  if (var == nullptr) return -1;
  if (t == nullptr) {
    // An unknown kind still gives up the handle the caller passed in, so an old list cannot be
    // mistaken for the result.
    KillHandle(var);
    return -1;
  }
  // The list is built in a block of the kind's limit and trimmed to what it holds.
  if (*var == nullptr ? NewHandleClearErr(var, t->limit) != 0 : SetHandleSizeErr(*var, t->limit) != 0) {
    KillHandle(var);
    return -1111;
  }
  // A reused handle still holds its previous list after resizing, so the block is zeroed before
  // anything is written.
  std::memset(**var, 0, static_cast<size_t>(t->limit));
  // A and B come from a complete temporary list of the same kind; its header serves as the
  // template for the final one, and its record area is copied in front of the fixed records.
  tb::Handle ab = NewParList(kind, 1.0, 1.0);
  if (ab == nullptr) {
    KillHandle(var);
    return -1111;
  }
  ParListHeader header{};
  std::memcpy(&header, *ab, sizeof header);
  // Taken now because header.recordLength is overwritten with the full length further down.
  const int32_t abLength = header.recordLength;
  std::memcpy(**var + kParListHeaderSize, *ab + kParListHeaderSize, static_cast<size_t>(abLength));
  DisposeHdl(ab);
  int32_t used = kParListHeaderSize + abLength;
  // A and B are already in the block, so the count starts at 2.
  int16_t count = 2;
  char record[kRecordBuffer];
  for (size_t i = 0; i < t->count; ++i) {
    const FixedParDef& d = t->defs[i];
    const int32_t length = MakeParRecord(record, kRecordBuffer, d.name, d.type, d.value, d.type == kParTypeText ? "" : nullptr);
    // A record that cannot be made or would not fit ends the list. The header below is computed
    // from what was copied, so count and length still agree.
    if (length < kParRecordMin || used + length > t->limit) break;
    std::memcpy(**var + used, record, static_cast<size_t>(length));
    used += length;
    ++count;
  }
  // The totals are known only after the loop, so the header goes in last; fields not set here keep
  // the values NewParList gave them.
  header.optByte = 0;
  header.recordCount = count;
  header.recordLength = used - kParListHeaderSize;
  header.descLength = 0;
  header.descOffset = 0;
  std::memcpy(**var, &header, sizeof header);
  SetHandleSizeErr(*var, used);
  return 0;
}

int16_t NewRoomParList(tb::Handle* var) { return NewPropParList(6, var); }
int16_t NewWallParList(tb::Handle* var) { return NewPropParList(8, var); }
int16_t NewColuParList(tb::Handle* var) { return NewPropParList(9, var); }
int16_t NewSlabParList(tb::Handle* var) { return NewPropParList(10, var); }
int16_t NewRoofParList(tb::Handle* var) { return NewPropParList(11, var); }
int16_t NewFillParList(tb::Handle* var) { return NewPropParList(12, var); }

// Works on a separate list and hands it over at the end, so *var keeps its old handle on every
// error return.
int16_t NewObjectParList(int16_t kind, tb::Handle records, tb::Handle descriptions, tb::Handle sym2D,
                         tb::Handle* var) {
  if (var == nullptr) return -108;
  if (kind != 3) return -1111;
  // Without usable symbol data the box stays zero, and A and B both become 0.
  Box box{};
  if (sym2D != nullptr && *sym2D != nullptr && GetHdlSize(sym2D) >= kSym2DHeaderSize) {
    // Must run before the header is copied out, as the copy would not show a box updated
    // afterwards.
    CalcSym2DBox(sym2D);
    Sym2DHeader head{};
    std::memcpy(&head, *sym2D, sizeof head);
    box = Box{head.box[0], head.box[1], head.box[2], head.box[3]};
  }
  // A box reaching from 1 to 4 in x and from 0 to 2 in y gives A 3 and B 2.
  tb::Handle list = NewParList(kind, box.xMax - box.xMin, box.yMax - box.yMin);
  if (list == nullptr) return -1111;
  const int32_t size = records != nullptr && *records != nullptr ? GetHdlSize(records) : 0;
  const int32_t descSize = descriptions != nullptr && *descriptions != nullptr ? GetHdlSize(descriptions) : 0;
  int32_t at = 0, descAt = 0;
  int16_t result = 0;
  while (at < size && result == 0) {
    const int32_t length = ParRecordLength(*records, size, at);
    if (length <= 0) {
      result = -1;
      break;
    }
    int16_t type = 0;
    double value = 0.0;
    char name[256] = {}, text[256] = {};
    ReadParRecord(*records, size, at, &type, &value, name, text);
    // Descriptions are paired with records by position alone, so an empty one still needs its
    // terminator: "Width", "" and "Depth" start at 0, 6 and 7. Once the block is used up, the
    // remaining records get an empty description.
    std::string description;
    if (descAt < descSize) {
      const size_t n = strnlen(*descriptions + descAt, static_cast<size_t>(descSize - descAt));
      description.assign(*descriptions + descAt, n);
      descAt += static_cast<int32_t>(n) + 1;
    }
    // A nonzero result ends the loop through its condition, and the unfinished list is disposed of
    // below.
    result = AddParToList(list, name, type, value, text, description.c_str());
    at += length;
  }
  if (result != 0) {
    DisposeHdl(list);
    return result;
  }
  KillHandle(var);
  *var = list;
  return 0;
}
