// One room's block of the room listing (its name, number, identification, parameter values,
// property components, walls, openings and objects) and the line and row writers that the
// headings, summaries and area tables share.
#include "listing/room_listing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/draw_modes.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "dimensions/room_quant.h"
#include "geom/elem_record_fields.h"
#include "library/loaded_lib.h"
#include "library/part_eval.h"
#include "listing/elem_props.h"
#include "listing/list_cells.h"
#include "listing/list_items.h"
#include "listing/list_output.h"
#include "listing/list_settings.h"
#include "listing/story_listing.h"
#include "listing/wall_quantities.h"
#include "platform/toolbox/memory.h"
#include "walls/wall_outline.h"

namespace {

// Flags of the room list settings.
constexpr int16_t kRbBaseValuesFlag = 5;
constexpr int16_t kRbBoundaryFlag = 6;
constexpr int16_t kRbPropsFlag = 7;
constexpr int16_t kRbElemIdFlag = 8;
constexpr int16_t kRbUnIdFlag = 9;
constexpr int16_t kRbNoMergeFlag = 12;
constexpr int16_t kRbCountOneFlag = 13;
constexpr int16_t kRbWallsFlag = 14;
constexpr int16_t kRbOpensFlag = 15;
constexpr int16_t kRbObjsFlag = 16;
constexpr int16_t kRbPartIdFlag = 17;
constexpr int16_t kRbPartUnIdFlag = 18;
// Index of ROOM_BASELEV in kRbParNames; it has to follow if the order of that array changes.
// PutRoomParLine uses it to decide which value gets a level sign.
constexpr int16_t kRbBaseLevelPar = 14;
// Marks a parameter that has no entry in the decimals table; RbParTexts then formats it with 0
// decimals.
constexpr int16_t kRbNoCode = -1;
// Largest difference at which two opening dimensions still count as equal when openings are
// merged.
constexpr double kRbOpeningEps = 0.0001;
constexpr int16_t kRbObjectKind = 3;

// The room parameters by parameter index.
constexpr const char* kRbParNames[] = {"ROOM_NAME",      "ROOM_NUMBER",    "ROOM_LSIZE",     "ROOM_AREA",
                                       "ROOM_PERIM",     "ROOM_HOLES_PRM", "ROOM_WALLS_PRM", "ROOM_CORNERS",
                                       "ROOM_CONCAVES",  "ROOM_WALLS_SURF", "ROOM_DOORS_WID", "ROOM_DOORS_SURF",
                                       "ROOM_WINDS_WID", "ROOM_WINDS_SURF", "ROOM_BASELEV",   "ROOM_FL_THICK",
                                       "ROOM_HEIGHT"};
// Taken from the array, so a name added at the end becomes a valid index for RbParValue without
// another change.
constexpr int16_t kRbParCount = static_cast<int16_t>(sizeof kRbParNames / sizeof kRbParNames[0]);

// Without a current run the readers get a value-initialised one, so columns, units and decimals
// can be read without a null test. Code that changes the run, such as the totals in RbPropSection,
// asks CurRoomListRun itself.
const RoomListRun& RbRun() {
  static const RoomListRun kNone{};
  const RoomListRun* run = CurRoomListRun();
  return run != nullptr ? *run : kNone;
}

int16_t RbCol(int16_t k) { return RbRun().layout[k]; }

// A missing text becomes an empty string. The buffer must hold kListTextSize characters, which is
// what the callers pass.
void RbItem(int16_t item, char* out) {
  if (!GetIndStr(out, kRoomListTexts, item)) out[0] = '\0';
}

// The current decimals of the value texts.
void RbSetDecimals(int16_t d) {
  // Reads the working units, changes one field and writes them back, so the other preferences
  // survive. The setting stays in force until the next call, and the line and cell writers rely on
  // it. Values are held within 0 to 9: 12 becomes 9 and -3 becomes 0.
  UnitPrefs units = GetWorkingUnits();
  units.lengthDecimals = static_cast<int16_t>(d < 0 ? 0 : d > 9 ? 9 : d);
  SetWorkingUnits(units);
}
// A code outside the decimals table, kRbNoCode included, gives 0, so the table is not read out of
// bounds.
int16_t RbCode(int16_t code) { return code >= 0 && code < kRlDecCount ? RbRun().decimals[code] : 0; }

void RbColumnMark() { AppendColMarks(nullptr, 1); }

// Window: label at S after one column mark; the line is not ended.
void RbLabelAtS(int16_t item) {
  char label[kListTextSize];
  RbItem(item, label);
  RbColumnMark();
  PutListText(RbCol(kRlSubLabelCol), label, true);
}

void RbLabelCell(int16_t item, int16_t cell) {
  char label[kListTextSize];
  RbItem(item, label);
  PutListCell(label, cell);
}

// A text of a room or an element: tabs, CR and LF become blanks, bounded.
void RbCleanText(const char* src, size_t n, char* out) {
  // Stops at n, at the terminator or at the end of the buffer, whichever comes first, so src may
  // be a fixed field without a terminator. Each character is read before its place is written, so
  // src and out may be the same buffer, as RbPropSection uses it.
  size_t k = 0;
  for (; k < n && k < kListTextSize - 1 && src[k] != '\0'; ++k) {
    out[k] = src[k] == '\t' || src[k] == '\r' || src[k] == '\n' ? ' ' : src[k];
  }
  out[k] = '\0';
}

// Owns the parameter handle of one room and disposes of it on leaving scope. Copying is deleted
// because two owners would dispose of the same handle twice.
struct RbParams {
  tb::Handle list = nullptr;
  int32_t count = 0;
  RbParams() = default;
  RbParams(const RbParams&) = delete;
  RbParams& operator=(const RbParams&) = delete;
  ~RbParams() {
    if (list != nullptr) tb::DisposeHandle(list);
  }
  // Fails for a room without a parameter block, and also when the call succeeds but leaves no
  // handle. RbBlock then leaves out its optional sections.
  bool Load(const Room& room) { return room.addPar > 0 && GetAddParMemo(room.addPar, &list, &count, false) && list; }
};

// An index outside the name table, a parameter that is not found and a value that is not finite
// all come out as 0, so the formatters get a finite number.
double RbParValue(tb::Handle pars, int16_t parIndex) {
  double v = 0.0;
  if (pars == nullptr || parIndex < 0 || parIndex >= kRbParCount) return 0.0;
  if (!GetParValue(pars, -1, kRbParNames[parIndex], nullptr, &v) || !std::isfinite(v)) return 0.0;
  return v;
}

// The value text and unit text of a parameter line.
void RbParTexts(int16_t parIndex, tb::Handle pars, int16_t kind, int16_t code, char* value, const char** unit) {
  // The last decimal digit of the table entry is used as the number of decimals: an entry of 12
  // gives 2, an entry of 3 gives 3.
  RbSetDecimals(code == kRbNoCode ? 0 : static_cast<int16_t>(RbCode(code) % 10));
  const double v = RbParValue(pars, parIndex);
  const RoomListRun& run = RbRun();
  *unit = "";
  // The kind picks both the formatter and the unit. The unit pointer refers to the run's own text
  // or to a literal, not to a copy, so it is meant for use straight after the call. Kinds outside
  // 1 to 4 give a plain number without a unit.
  switch (kind) {
    case 1:
      ListLengthStr(nullptr, value, v);
      *unit = run.unitLength;
      break;
    case 2:
      ListAreaStr(value, v);
      *unit = run.unitArea;
      break;
    case 3:
      ListVolumeStr(value, v);
      *unit = run.unitVolume;
      break;
    case 4:
      RealToStrCur(value, v);
      *unit = run.unitCount;
      break;
    default: RealToStrCur(value, v); break;
  }
}

// Looks at the formatted text and not at the number, so rounding counts: 0.001 shown as 0.00 has
// no such digit and is treated as zero.
bool RbHasDigit1To9(const char* s) {
  for (; *s != '\0'; ++s) {
    if (*s >= '1' && *s <= '9') return true;
  }
  return false;
}

// The element's ID text (at most 15 characters).
void RbIdText(const char* idText, char* out) { RbCleanText(idText, 15, out); }

void RbIdLine(bool toFile, int16_t item, const char* id) {
  if (toFile) {
    PutRoomTextCells(item, id);
  } else {
    PutRoomTextLine(item, id);
  }
}
void RbUnIdLine(bool toFile, int16_t item, int32_t unId) {
  toFile ? PutRoomCountCells(item, unId) : PutRoomCountLine(item, unId);
}

// The section label: window, at L on its own line; file, in cell 3 (its row continues).
void RbSection(bool toFile, int16_t item) {
  char label[kListTextSize];
  RbItem(item, label);
  if (toFile) {
    PutListCell(label, 3);
  } else {
    PutListText(RbCol(kRlLabelCol), label, true);
    PutListLine();
  }
}
// In a file this ends the row that RbSection left open after its label. In the window the label
// line has already ended, so this puts out one more line.
void RbEmptySection(bool toFile) {
  toFile ? EndListLine() : PutListLine();
}

// Count per group leader of a merged list: counts[i] > 0 for an entry that starts a group.
template <typename Same>
bool RbMerge(int32_t n, std::vector<int32_t>* counts, Same same) {
  // Running out of memory is reported as false, and the sections then stop after their label.
  try {
    counts->assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // An entry is compared with group leaders only and joins the first that matches, otherwise it
  // starts a group. Entries A, B, A, A give the counts 3, 1, 0, 0; a 0 tells the caller to skip
  // the entry, as its leader stands for it.
  for (int32_t i = 0; i < n; ++i) {
    int32_t match = -1;
    for (int32_t j = 0; j < i && match < 0; ++j) {
      if ((*counts)[static_cast<size_t>(j)] > 0 && same(i, j)) match = j;
    }
    if (match >= 0) ++(*counts)[static_cast<size_t>(match)];
    else (*counts)[static_cast<size_t>(i)] = 1;
  }
  return true;
}

// When the unId of the parts is listed merging is off as well, since one merged entry could show
// the number of a single element while standing for several.
bool RbNoMerge() { return RoomRunFlag(kRbNoMergeFlag) || RoomRunFlag(kRbPartUnIdFlag); }

void RbCountLine(bool toFile, int32_t count) {
  // A count of exactly 1 is left out unless the flag asks for it; a larger count is written in
  // either case.
  if (RoomRunFlag(kRbCountOneFlag) || count != 1) toFile ? PutRoomCountCells(31, count) : PutRoomCountLine(31, count);
}

// The records of a room's sections, read through a handle that the room module fills.
template <typename T>
bool RbCollect(const Room* room, bool (*collect)(const Room*, tb::Handle), std::vector<T>* out) {
  // The handle lives for this call alone: the collector fills it, the records are copied to the
  // vector and it is disposed of on each path. The number of records follows from the handle size,
  // so T must be the record type the collector writes.
  tb::Handle h = tb::NewHandle(0);
  if (h == nullptr) return false;
  const bool ok = collect(room, h);
  const int32_t n = tb::GetHandleSize(h) / static_cast<int32_t>(sizeof(T));
  try {
    out->resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    tb::DisposeHandle(h);
    return false;
  }
  if (n > 0) std::memcpy(out->data(), *h, static_cast<size_t>(n) * sizeof(T));
  tb::DisposeHandle(h);
  // A collector that reports failure but delivered records is still accepted. Success without
  // records gives an empty section with its label; failure without records makes the caller leave
  // the section out.
  return ok || n > 0;
}

bool RbWallParts(const Room* room, std::vector<RoomWallPart>* out) { return RbCollect(room, GetRoomWallParts, out); }
bool RbOpenings(const Room* room, std::vector<RoomOpening>* out) { return RbCollect(room, ListRoomOpenings, out); }
// Fixes the kind argument so that ListRoomObjects fits the two-argument function pointer RbCollect
// takes.
bool RbObjectsOf(const Room* room, tb::Handle h) { return ListRoomObjects(room, h, kRbObjectKind); }
bool RbObjects(const Room* room, std::vector<int32_t>* out) { return RbCollect(room, RbObjectsOf, out); }

// Indices count from 1, and one outside the table gives null. The result points into the element
// table, so the section writers copy the record before they start putting out lines.
const Wall* RbWall(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kWallType, nullptr, false)) return nullptr;
  return reinterpret_cast<const Wall*>(GetWallRec(ind));
}
// Kind 1 is looked up among the doors and any other kind among the windows; the bounds test has to
// use the same table as the fetch.
const Wind* RbOpening(const RoomOpening& e) {
  const ElemTypeCode type = e.kind == 1 ? kDoorType : kWindType;
  if (e.opening < 1 || e.opening > GetElemCount(type, nullptr, false)) return nullptr;
  return reinterpret_cast<const Wind*>(e.kind == 1 ? GetDoorRec(e.opening) : GetWindRec(e.opening));
}
const Symb* RbObject(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kSymbType, nullptr, false)) return nullptr;
  return reinterpret_cast<const Symb*>(GetSymbRec(ind));
}

// Compares at most 16 bytes, so two IDs that fill their field without a terminator are still
// compared correctly.
bool RbSameId(const char* a, const char* b) { return std::strncmp(a, b, 16) == 0; }

// The span between the two parameters, scaled by the factor: t1 = 0.25, t2 = 0.75 and a factor of
// 4 give 2.
double RbPartLength(const RoomWallPart& p) { return (p.t2 - p.t1) * p.factor; }

// The material of the wall's face on the part's side: the name, false when it does not exist.
bool RbSideMaterial(const Wall& wall, int32_t side, char* out) {
  out[0] = '\0';
  // Side and skin order together pick the face. With order 0 or 2, side 0 takes material2 and the
  // other side material1; with another order the two change places.
  const bool order02 = wall.skinOrder == 0 || wall.skinOrder == 2;
  const int16_t mat = order02 ? (side == 0 ? wall.material2 : wall.material1) : (side == 0 ? wall.material1 : wall.material2);
  const char* rec = CheckAttrInd(kAttrMaterial, mat) == 0 ? GetAttrRec(kAttrMaterial, mat) : nullptr;
  if (rec == nullptr) return false;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  RbCleanText(head.name, sizeof head.name, out);
  return true;
}

// Collects the wall parts, merges equal ones and writes one group of lines per leader. If
// collecting fails, the function returns before the section label, so nothing is written.
void RbWallSection(const Room* room, bool toFile) {
  std::vector<RoomWallPart> parts;
  RbSetDecimals(RbCode(kRlDecWalls));
  if (!RbWallParts(room, &parts)) return;
  RbSection(toFile, 33);
  const int32_t n = static_cast<int32_t>(parts.size());
  if (n == 0) return RbEmptySection(toFile);
  const bool noMerge = RbNoMerge(), byId = RoomRunFlag(kRbPartIdFlag);
  std::vector<double> surf(parts.size(), 0.0);
  // Surfaces are computed once per part before merging, because the comparison below may need the
  // same part many times and the output needs the value again.
  for (size_t i = 0; i < parts.size(); ++i) surf[i] = CalcWallPartSurf(parts[i]);
  std::vector<int32_t> counts;
  if (!RbMerge(n, &counts, [&](int32_t i, int32_t j) {
        if (noMerge) return false;
        const Wall* a = RbWall(parts[static_cast<size_t>(i)].wall);
        const Wall* b = RbWall(parts[static_cast<size_t>(j)].wall);
        if (a == nullptr || b == nullptr) return false;
        // Length and surface are compared exactly, without the tolerance used for openings, so
        // parts that differ in the last digit stay separate. The IDs take part only when they are
        // listed, since a merged entry shows its leader's ID.
        return RbPartLength(parts[static_cast<size_t>(i)]) == RbPartLength(parts[static_cast<size_t>(j)]) &&
               a->fillInd == b->fillInd && a->material1 == b->material1 && a->material2 == b->material2 &&
               (!byId || RbSameId(a->idText, b->idText)) && surf[static_cast<size_t>(i)] == surf[static_cast<size_t>(j)];
      })) {
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t count = counts[static_cast<size_t>(i)];
    const Wall* w = RbWall(parts[static_cast<size_t>(i)].wall);
    // Skips the parts already counted under a leader, and parts whose wall index is not in the
    // table.
    if (count <= 0 || w == nullptr) continue;
    const Wall wall = *w;
    RbSetDecimals(RbCode(kRlDecWalls));
    RbCountLine(toFile, count);
    char text[kListTextSize];
    if (byId) {
      RbIdText(wall.idText, text);
      RbIdLine(toFile, 11, text);
    }
    if (RoomRunFlag(kRbPartUnIdFlag)) RbUnIdLine(toFile, 12, wall.head.unId);
    toFile ? PutRoomLengthCells(34, wall.thick) : PutRoomLengthLine(34, wall.thick);
    toFile ? PutRoomLengthCells(35, wall.height) : PutRoomLengthLine(35, wall.height);
    const double len = RbPartLength(parts[static_cast<size_t>(i)]);
    toFile ? PutRoomLengthCells(36, len) : PutRoomLengthLine(36, len);
    toFile ? PutRoomAreaCells(39, surf[static_cast<size_t>(i)]) : PutRoomAreaLine(39, surf[static_cast<size_t>(i)]);
    char fill[kListTextSize];
    listing::GetFillName(wall.fillInd, fill);
    toFile ? PutRoomTextCells(37, fill) : PutRoomTextLine(37, fill);
    const bool hasMat = RbSideMaterial(wall, parts[static_cast<size_t>(i)].side, text);
    // A file gets the material row even when the name is empty, while the window leaves the line
    // out.
    if (toFile) PutRoomTextCells(38, text);
    else if (hasMat) PutRoomTextLine(38, text);
    if (!toFile) PutListLine();
  }
}

// Same course as RbWallSection: collect, label, merge, then one group of lines per leader. The
// dimensions printed are those of the leader.
void RbOpenSection(const Room* room, bool toFile) {
  std::vector<RoomOpening> list;
  RbSetDecimals(RbCode(kRlDecOpenings));
  if (!RbOpenings(room, &list)) return;
  RbSection(toFile, 40);
  const int32_t n = static_cast<int32_t>(list.size());
  if (n == 0) return RbEmptySection(toFile);
  const bool noMerge = RbNoMerge(), byId = RoomRunFlag(kRbPartIdFlag);
  std::vector<int32_t> counts;
  if (!RbMerge(n, &counts, [&](int32_t i, int32_t j) {
        if (noMerge) return false;
        const RoomOpening& ei = list[static_cast<size_t>(i)];
        const RoomOpening& ej = list[static_cast<size_t>(j)];
        const Wind* a = RbOpening(ei);
        const Wind* b = RbOpening(ej);
        // Kind, side and wall thickness must agree because GetOpeningRoomSide works from them;
        // otherwise one merged entry would stand for openings with different room-side values.
        if (a == nullptr || b == nullptr || ei.kind != ej.kind || ei.side != ej.side || ei.thick != ej.thick) return false;
        // Dimensions may differ by up to kRbOpeningEps: widths of 0.90000 and 0.90005 merge,
        // 0.9000 and 0.9002 do not. The comparison is with the group's leader, so small
        // differences do not add up along a chain of openings.
        return a->libInd == b->libInd && a->sideFlag == b->sideFlag && a->depthFlag == b->depthFlag &&
               std::fabs(a->width - b->width) <= kRbOpeningEps && std::fabs(a->height - b->height) <= kRbOpeningEps &&
               std::fabs(a->revealDepth - b->revealDepth) <= kRbOpeningEps &&
               std::fabs(a->sillHeight - b->sillHeight) <= kRbOpeningEps && (!byId || RbSameId(a->idText, b->idText));
      })) {
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const RoomOpening& e = list[static_cast<size_t>(i)];
    const Wind* o = RbOpening(e);
    if (counts[static_cast<size_t>(i)] <= 0 || o == nullptr) continue;
    const Wind op = *o;
    RbSetDecimals(RbCode(kRlDecOpenings));
    RbCountLine(toFile, counts[static_cast<size_t>(i)]);
    char text[kListTextSize];
    GetLibPartListName(op.libInd, static_cast<int16_t>(e.kind == 1 ? 1 : 2), text);
    const int16_t nameItem = e.kind == 1 ? 41 : 42;
    toFile ? PutRoomTextCells(nameItem, text) : PutRoomTextLine(nameItem, text);
    if (byId) {
      RbIdText(op.idText, text);
      RbIdLine(toFile, 11, text);
    }
    if (RoomRunFlag(kRbPartUnIdFlag)) RbUnIdLine(toFile, 12, op.head.unId);
    toFile ? PutRoomLengthCells(43, op.height) : PutRoomLengthLine(43, op.height);
    toFile ? PutRoomLengthCells(44, op.width) : PutRoomLengthLine(44, op.width);
    toFile ? PutRoomLengthCells(45, op.sillHeight) : PutRoomLengthLine(45, op.sillHeight);
    double value = 0.0;
    bool flag = false;
    GetOpeningRoomSide(&op, e, &value, &flag);
    toFile ? PutRoomLengthCells(46, value) : PutRoomLengthLine(46, value);
    // The flag from GetOpeningRoomSide is shown as one of two texts, item 49 when set and item 48
    // when clear.
    RbItem(flag ? 49 : 48, text);
    toFile ? PutRoomTextCells(47, text) : PutRoomTextLine(47, text);
    if (!toFile) PutListLine();
  }
}

// Objects are merged by library part, and by ID when IDs are listed. Here the name comes before
// the count, whereas walls and openings begin with the count.
void RbObjSection(const Room* room, bool toFile) {
  std::vector<int32_t> list;
  RbSetDecimals(RbCode(kRlDecObjects));
  if (!RbObjects(room, &list)) return;
  RbSection(toFile, 50);
  const int32_t n = static_cast<int32_t>(list.size());
  if (n == 0) return RbEmptySection(toFile);
  const bool noMerge = RbNoMerge(), byId = RoomRunFlag(kRbPartIdFlag);
  std::vector<int32_t> counts;
  if (!RbMerge(n, &counts, [&](int32_t i, int32_t j) {
        if (noMerge) return false;
        const Symb* a = RbObject(list[static_cast<size_t>(i)]);
        const Symb* b = RbObject(list[static_cast<size_t>(j)]);
        return a != nullptr && b != nullptr && a->libInd == b->libInd && (!byId || RbSameId(a->idText, b->idText));
      })) {
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const Symb* s = RbObject(list[static_cast<size_t>(i)]);
    if (counts[static_cast<size_t>(i)] <= 0 || s == nullptr) continue;
    const Symb obj = *s;
    char text[kListTextSize];
    LoadedLibPartInfo info{};
    // A part that is not loaded is named with kind 0, so the entry still appears in the list.
    const int16_t kind = GetLoadedLibPart(obj.libInd, &info) ? info.kind : int16_t{0};
    GetLibPartListName(obj.libInd, kind, text);
    toFile ? PutRoomTextCells(9, text) : PutRoomTextLine(9, text);
    RbCountLine(toFile, counts[static_cast<size_t>(i)]);
    if (byId) {
      RbIdText(obj.idText, text);
      RbIdLine(toFile, 11, text);
    }
    if (RoomRunFlag(kRbPartUnIdFlag)) RbUnIdLine(toFile, 12, obj.head.unId);
    if (!toFile) PutListLine();
  }
}

// The descriptors of an item: raw text (count 0, one text) or ListDescriptor records.
void RbDescriptors(const ListItem& item, std::vector<std::string>* out) {
  if (item.descriptors == nullptr) return;
  const int32_t size = tb::GetHandleSize(item.descriptors);
  if (item.descCount == 0) {
    // The handle size limits how much raw text is read, so the text needs no terminator. Text that
    // is empty after cleaning adds no descriptor.
    if (size > 0) {
      char text[kListTextSize];
      RbCleanText(*item.descriptors, static_cast<size_t>(size), text);
      if (text[0] != '\0') out->emplace_back(text);
    }
    return;
  }
  // Takes the smaller of the stated count and the number of whole records the handle holds: a
  // count of 5 with room for 3 reads 3. A negative count reads none.
  const int32_t n = std::min<int32_t>(item.descCount, size / kPropDescrSize);
  for (int32_t i = 0; i < n; ++i) {
    ListDescriptor d;
    std::memcpy(&d, *item.descriptors + static_cast<size_t>(i) * kPropDescrSize, sizeof d);
    char text[kListTextSize];
    RbCleanText(d.text, sizeof d.text, text);
    out->emplace_back(text);
  }
}

// Appends to the vector, so the components of the text item and the script item end up in one
// list. The count is limited by the handle size as in RbDescriptors.
void RbComponents(const ListItem& item, std::vector<ListComponent>* out) {
  if (item.components == nullptr) return;
  const int32_t n = std::min<int32_t>(item.compCount, tb::GetHandleSize(item.components) / kPropCompSize);
  for (int32_t i = 0; i < n; ++i) {
    ListComponent c;
    std::memcpy(&c, *item.components + static_cast<size_t>(i) * kPropCompSize, sizeof c);
    // The last byte of each text field is forced to zero so that the string functions used later
    // stop inside the field.
    c.name[sizeof c.name - 1] = '\0';
    c.unit[sizeof c.unit - 1] = '\0';
    c.quantity[sizeof c.quantity - 1] = '\0';
    out->push_back(c);
  }
}

double RbCompQuantity(const ListComponent& c) {
  // A criteria file gives the quantity as text, a properties script as a number.
  const double v = c.quantity[0] != '\0' ? std::atof(c.quantity) : c.amount;
  return std::isfinite(v) ? v : 0.0;
}

// Reads the properties into two items, copies them into vectors, frees the items and only then
// writes. Text descriptors and components come before those of the script.
void RbPropSection(int32_t partIndex, const Room* room, int32_t roomIndex, bool toFile) {
  ListItem textItem{}, scriptItem{};
  const LibPropSource source{room, 0, roomIndex, elemfields::Read<int16_t>(room, elemfields::kRoomCategory)};
  if (!ReadLibPartProps(partIndex, &source, &textItem, &scriptItem, false)) {
    // The items are disposed of even after a failed read, as one of them may already have been
    // filled.
    DisposeListItem(&textItem, &scriptItem);
    return;
  }
  std::vector<std::string> descs;
  std::vector<ListComponent> comps;
  try {
    RbDescriptors(textItem, &descs);
    RbDescriptors(scriptItem, &descs);
    RbComponents(textItem, &comps);
    RbComponents(scriptItem, &comps);
  } catch (const std::bad_alloc&) {
    // Copying can run out of memory halfway; the items are freed here too, and nothing has been
    // written yet.
    DisposeListItem(&textItem, &scriptItem);
    return;
  }
  DisposeListItem(&textItem, &scriptItem);
  RbSection(toFile, 29);
  // Having no descriptors ends the label's row or line but not the section, as the components
  // below are still written.
  if (descs.empty()) {
    RbEmptySection(toFile);
  } else if (toFile) {
    // The label goes into cell 4 of the row RbSection opened, next to the first descriptor.
    // Further descriptors start rows of their own that hold cell 5 alone.
    RbLabelCell(30, 4);
    for (const std::string& d : descs) {
      PutListCell(d.c_str(), 5);
      EndListLine();
    }
  } else {
    RbLabelAtS(30);
    for (const std::string& d : descs) {
      AppendColMarks(nullptr, 2);
      PutListText(RbCol(kRlValueCol), d.c_str(), true);
      PutListLine();
    }
  }
  RoomListRun* run = CurRoomListRun();
  for (const ListComponent& c : comps) {
    char name[kListTextSize], unit[kListTextSize], qty[kListTextSize];
    TrimBlanks(c.name, name);
    TrimBlanks(c.unit, unit);
    // Cleans in place, after the blanks are trimmed. The same cleaned name is printed and used to
    // find the total, so both agree.
    RbCleanText(name, sizeof name, name);
    RbCleanText(unit, sizeof unit, unit);
    const double q = RbCompQuantity(c);
    RbSetDecimals(RbCode(kRlDecComps));
    RealToStrCur(qty, q);
    if (toFile) {
      PutListCell(name, 4);
      PutListCell(qty, 5);
      PutListCell(unit, 6);
      EndListLine();
    } else {
      RbColumnMark();
      PutListText(RbCol(kRlSubLabelCol), name, true);
      PutListText(RbCol(kRlValueCol), qty, true);
      PutListText(RbCol(kRlUnitCol), unit, true);
      PutListLine();
    }
    if (run != nullptr) {
      // Totals grow in window and file mode alike, once for the group and once for the whole run.
      // They add the number q, not the rounded text, so rounding in the list does not build up in
      // the sums.
      AddCompTotal(RoomGroupTotals(), &run->groupTotalsCount, &run->groupTotalsCap, name, unit, q);
      AddCompTotal(RoomRunTotals(), &run->runTotalsCount, &run->runTotalsCap, name, unit, q);
    }
  }
}

// Writes one room from its 1-based index; an index outside the table writes nothing. The record is
// copied first, and the sections work on that copy.
void RbBlock(int32_t roomIndex, bool toFile) {
  if (roomIndex < 1 || roomIndex > GetElemCount(kRoomType, nullptr, false)) return;
  Room room;
  std::memcpy(&room, GetRoomRec(roomIndex), sizeof room);
  char raw[kListTextSize], text[kListTextSize], label[kListTextSize];
  if (!GetRoomName(&room, raw)) raw[0] = '\0';
  RbCleanText(raw, sizeof raw, text);
  // In a file the name goes into cell 2 and the row stays open; the number that follows adds cells
  // 3 and 5 and ends it. The two must therefore stay in this order.
  if (toFile) {
    PutListCell(text, 2);
  } else {
    RbItem(9, label);
    PutListText(RbCol(kRlLabelCol), label, true);
    RbColumnMark();
    PutListText(RbCol(kRlValueCol), text, true);
    PutListLine();
  }
  if (!GetRoomNumber(&room, raw)) raw[0] = '\0';
  RbCleanText(raw, sizeof raw, text);
  // Writes a label and a value, ending the line or row. It overwrites the shared label buffer, so
  // the value must not be passed in that buffer; the callers use text.
  auto labelled = [&](int16_t item, const char* value) {
    RbItem(item, label);
    if (toFile) {
      PutListCell(label, 3);
      PutListCell(value, 5);
      EndListLine();
    } else {
      PutListText(RbCol(kRlLabelCol), label, true);
      RbColumnMark();
      PutListText(RbCol(kRlValueCol), value, true);
      PutListLine();
    }
  };
  labelled(10, text);
  if (RoomRunFlag(kRbElemIdFlag)) {
    RbIdText(room.idText, text);
    labelled(11, text);
  }
  if (RoomRunFlag(kRbUnIdFlag)) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(room.head.unId));
    labelled(12, text);
  }
  RbParams pars;
  // Walls, openings, objects and properties depend on the parameter block too: for a room without
  // one the block ends after its name, number and identification.
  if (pars.Load(room)) {
    // One row of the tables below: the label item, the index in kRbParNames, the kind for
    // RbParTexts and the entry in the decimals table.
    struct ParLine {
      int16_t item, par, kind, code;
    };
    // In a file the first parameter continues the row that holds the section label. In the window
    // a column mark goes before each line, because PutRoomParLine puts out none itself.
    auto parLines = [&](int16_t head, const ParLine* lines, size_t n) {
      RbSection(toFile, head);
      for (size_t k = 0; k < n; ++k) {
        const ParLine& l = lines[k];
        if (toFile) {
          PutRoomParCells(l.item, l.par, pars.list, l.kind, l.code);
        } else {
          RbColumnMark();
          PutRoomParLine(l.item, l.par, pars.list, l.kind, l.code);
        }
      }
    };
    if (RoomRunFlag(kRbBaseValuesFlag)) {
      // For example {17, 3, 2, 3} prints label 17 with ROOM_AREA as an area, using decimals entry
      // 3.
      static constexpr ParLine kBase[] = {{14, 14, 1, 0}, {15, 15, 1, 1}, {16, 16, 1, 2}, {17, 3, 2, 3}, {18, 4, 1, 4}};
      parLines(13, kBase, std::size(kBase));
    }
    if (RoomRunFlag(kRbBoundaryFlag)) {
      // The last two rows, ROOM_CORNERS and ROOM_CONCAVES, are plain numbers: kind 0 gives no unit
      // and kRbNoCode gives no decimals.
      static constexpr ParLine kBound[] = {{20, 5, 1, 5},   {21, 6, 1, 6},  {22, 9, 2, 7},
                                           {23, 11, 2, 8},  {24, 10, 1, 9}, {25, 13, 2, 10},
                                           {26, 12, 1, 11}, {27, 7, 0, kRbNoCode}, {28, 8, 0, kRbNoCode}};
      parLines(19, kBound, std::size(kBound));
    }
    if (RoomRunFlag(kRbPropsFlag)) RbPropSection(room.libInd, &room, roomIndex, toFile);
    if (RoomRunFlag(kRbWallsFlag)) RbWallSection(&room, toFile);
    if (RoomRunFlag(kRbOpensFlag)) RbOpenSection(&room, toFile);
    if (RoomRunFlag(kRbObjsFlag)) RbObjSection(&room, toFile);
  }
  if (!toFile) PutRoomHeadLine(4);
}

}  // namespace

// The public functions come in pairs over one shared writer: the List form puts lines in the
// window, the Put...Cells form puts rows in the file.
void ListRoomBlock(int32_t room) { RbBlock(room, false); }
void PutRoomBlockCells(int32_t room) { RbBlock(room, true); }

void ListRoomProps(int32_t partIndex, const Room* room, int32_t roomIndex) {
  RbPropSection(partIndex, room, roomIndex, false);
}
void PutRoomPropCells(int32_t partIndex, const Room* room, int32_t roomIndex) {
  RbPropSection(partIndex, room, roomIndex, true);
}
void ListRoomWalls(const Room* room) { RbWallSection(room, false); }
void PutRoomWallCells(const Room* room) { RbWallSection(room, true); }
void ListRoomOpens(const Room* room) { RbOpenSection(room, false); }
void PutRoomOpenCells(const Room* room) { RbOpenSection(room, true); }
void ListRoomObjs(const Room* room) { RbObjSection(room, false); }
void PutRoomObjCells(const Room* room) { RbObjSection(room, true); }

// Adds a quantity to the entry of the same name, ignoring case, or appends a new entry. The unit
// takes no part in the match: an entry keeps the unit it was created with. False means that a
// table or counter is null or that the table could not grow.
bool AddCompTotal(tb::Handle table, int32_t* count, int32_t* capacity, const char* name, const char* unit,
                  double quantity) {
  if (table == nullptr || count == nullptr || capacity == nullptr) return false;
  // The counters are kept apart from the handle, so they are first brought in line with what it
  // really holds: a count of 12 with room for 10 becomes 10. The loop and the append then stay
  // inside the block.
  const int32_t held = tb::GetHandleSize(table) / static_cast<int32_t>(sizeof(CompTotal));
  if (*count < 0 || *count > held) *count = held;
  if (*capacity < *count || *capacity > held) *capacity = held;
  auto* entries = reinterpret_cast<CompTotal*>(*table);
  for (int32_t i = 0; i < *count; ++i) {
    if (SameStrNoCase(entries[i].name, name) != 0) {
      entries[i].quantity += quantity;
      return true;
    }
  }
  if (*count >= *capacity) {
    // Grows by 10 entries at a time, so a capacity of 20 becomes 30. The size is computed in 64
    // bits, where it cannot wrap before it is compared with the 32-bit limit.
    const int64_t grown = int64_t{*capacity} + 10;
    if (grown * int64_t{sizeof(CompTotal)} > INT32_MAX) return false;
    tb::SetHandleSize(table, static_cast<tb::Size>(grown * int64_t{sizeof(CompTotal)}));
    // Both the error code and the real size are checked before the capacity changes, so a failed
    // growth leaves the counters describing the old entries.
    if (tb::MemError() != 0 || tb::GetHandleSize(table) < grown * static_cast<int64_t>(sizeof(CompTotal))) return false;
    *capacity = static_cast<int32_t>(grown);
    // Resizing may move the block, so the pointer taken before the loop is fetched again.
    entries = reinterpret_cast<CompTotal*>(*table);
  }
  CompTotal e{};
  // Names and units too long for their fields are cut and still terminated; a null pointer is
  // stored as an empty string.
  std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "");
  std::snprintf(e.unit, sizeof e.unit, "%s", unit != nullptr ? unit : "");
  e.quantity = quantity;
  entries[*count] = e;
  ++*count;
  return true;
}

// Gets the surface by running the wall quantity calculation over the stretch between t1 and t2
// alone. A missing wall, a failed calculation or a result that is not finite gives 0.
double CalcWallPartSurf(const RoomWallPart& part) {
  const Wall* w = RbWall(part.wall);
  if (w == nullptr) return 0.0;
  const Wall wall = *w;
  // The draw target is shared state: it is switched for the outline and the quantity calculation
  // and put back afterwards. There is no return between the two, and one added there would have to
  // restore it too.
  const uint8_t saved = gDrawTarget();
  gDrawTarget() = kTargetWallOutline;
  Coord outline[5] = {};
  CalcWallPoly(part.wall, outline, nullptr, nullptr, 1);
  // The same pair of bounds is given twice in the four-element range, so both halves cover the
  // same stretch.
  const double range[4] = {part.t1, part.t2, part.t1, part.t2};
  const double limit = std::isfinite(ListSets().areaLimit) ? ListSets().areaLimit : 0.0;
  double surfA = 0.0;
  const bool ok = CalcWallQty(&wall, outline, limit, &surfA, nullptr, nullptr, 0, nullptr, range, nullptr);
  gDrawTarget() = saved;
  return ok && std::isfinite(surfA) ? surfA : 0.0;
}

// Gives the distance and the flag as seen from the room's side of the wall. With thick 0.30,
// revealDepth 0.10 and d 0.05, far is 0.15; with depthFlag set, side 1 gets 0.10 and the other
// side 0.15, and with it clear the two change places.
void GetOpeningRoomSide(const Wind* opening, const RoomOpening& entry, double* value, bool* flag) {
  double d = 0.0;
  GetLibPartHdrValue(opening->libInd, opening, &d);
  if (!std::isfinite(d)) d = 0.0;
  bool f = opening->sideFlag != 0;
  // Side 1 and kind 2 each turn the flag round, so together they cancel out: a sideFlag of 0 with
  // side 1 and kind 2 stays false.
  if (entry.side == 1) f = !f;
  if (entry.kind == 2) f = !f;
  *flag = f;
  const double far = entry.thick - opening->revealDepth - d;
  if (opening->depthFlag != 0) *value = entry.side == 1 ? opening->revealDepth : far;
  else *value = entry.side == 1 ? far : opening->revealDepth;
}

void PutRoomHeadLine(int16_t item) {
  char text[kListTextSize];
  RbItem(item, text);
  PutListText(RbCol(kRlHeadCol), text, true);
  PutListLine();
}

// The count writers format a whole number and do not depend on the decimals set by RbSetDecimals,
// unlike the length and area writers below.
void PutRoomCountLine(int16_t item, int32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  RbLabelAtS(item);
  PutListText(RbCol(kRlValueCol), text, true);
  PutListLine();
}

void PutRoomCountCells(int16_t item, int32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(n));
  RbLabelCell(item, 4);
  PutListCell(text, 5);
  EndListLine();
}

// The number of decimals is whatever RbSetDecimals set last, so the caller sets it first. The unit
// has a column of its own, hence the null unit passed to the formatter.
void PutRoomLengthLine(int16_t item, double length) {
  char text[kListTextSize];
  ListLengthStr(nullptr, text, length);
  RbLabelAtS(item);
  PutListText(RbCol(kRlValueCol), text, true);
  PutListText(RbCol(kRlUnitCol), RbRun().unitLength, true);
  PutListLine();
}

// File form of the length line: label in cell 4, value in 5 and unit in 6, which leaves cell 3 to
// the section label that may already stand in the row.
void PutRoomLengthCells(int16_t item, double length) {
  char text[kListTextSize];
  ListLengthStr(nullptr, text, length);
  RbLabelCell(item, 4);
  PutListCell(text, 5);
  PutListCell(RbRun().unitLength, 6);
  EndListLine();
}

void PutRoomAreaLine(int16_t item, double area) {
  char text[kListTextSize];
  ListAreaStr(text, area);
  RbLabelAtS(item);
  PutListText(RbCol(kRlValueCol), text, true);
  PutListText(RbCol(kRlUnitCol), RbRun().unitArea, true);
  PutListLine();
}

void PutRoomAreaCells(int16_t item, double area) {
  char text[kListTextSize];
  ListAreaStr(text, area);
  RbLabelCell(item, 4);
  PutListCell(text, 5);
  PutListCell(RbRun().unitArea, 6);
  EndListLine();
}

// Line breaks and tabs in the text would upset the layout of the line, so it is cleaned here; null
// is written as an empty value.
void PutRoomTextLine(int16_t item, const char* text) {
  char clean[kListTextSize];
  RbCleanText(text != nullptr ? text : "", kListTextSize, clean);
  RbLabelAtS(item);
  PutListText(RbCol(kRlValueCol), clean, true);
  PutListLine();
}

void PutRoomTextCells(int16_t item, const char* text) {
  RbLabelCell(item, 4);
  PutListCell(text != nullptr ? text : "", 5);
  EndListLine();
}

// Unlike the other line writers this one puts no column mark before the label; the caller has to
// do so, as RbBlock does.
void PutRoomParLine(int16_t item, int16_t parIndex, tb::Handle pars, int16_t kind, int16_t code) {
  char value[kListTextSize], shown[kListTextSize];
  const char* unit = "";
  RbParTexts(parIndex, pars, kind, code, value, &unit);
  shown[0] = '\0';
  // The sign follows the shown text: 3.20 gets item 57, while 0.001 shown as 0.00 gets item 58. A
  // negative level gets no prefix here.
  if (parIndex == kRbBaseLevelPar && RbParValue(pars, parIndex) >= 0.0) {
    // A level at or above the floor: "+" above it, the zero sign on it.
    RbItem(RbHasDigit1To9(value) ? 57 : 58, shown);
  }
  // The limit is the space left after the sign less one byte for the terminator, so sign and value
  // together cannot run past the buffer.
  std::strncat(shown, value, sizeof shown - std::strlen(shown) - 1);
  char label[kListTextSize];
  RbItem(item, label);
  PutListText(RbCol(kRlSubLabelCol), label, true);
  PutListText(RbCol(kRlValueCol), shown, true);
  PutListText(RbCol(kRlUnitCol), unit, true);
  PutListLine();
}

// The file form puts no level sign before ROOM_BASELEV; the cell holds the value as RbParTexts
// formatted it.
void PutRoomParCells(int16_t item, int16_t parIndex, tb::Handle pars, int16_t kind, int16_t code) {
  char value[kListTextSize];
  const char* unit = "";
  RbParTexts(parIndex, pars, kind, code, value, &unit);
  RbLabelCell(item, 4);
  PutListCell(value, 5);
  PutListCell(unit, 6);
  EndListLine();
}
