/*
 * Replaces placed library parts by plain plan elements built from the records of their 2D symbols.
 * ExplodeSelLibParts opens one undo step and runs two passes over the selection, objects and lamps
 * first, then doors and windows. Both passes load a symbol while its element is still live, then
 * remove the element or empty the opening, and hand the symbol to ConvertSymbol, where
 * PlaceSym2DElements walks the records and calls one maker per kind. The memory-full flag is the
 * shared stop signal: a failed reservation raises it, the loops end, and the step is rolled back
 * when it closes.
 */
#include "edit/explode_lib_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/memo_handles.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/elem_ind_checks.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "plandraw/symbol_data.h"
#include "plandraw/symbol_draw.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "settings/default_settings.h"
#include "shell/main_loop.h"
#include "tools/tool_records.h"

namespace {

constexpr double kFullTurn = 2.0 * 3.14159265358979323846;


// The layer is the one the symbol's reader gave (the given layer, else the record's own); layer 0
// is no layer, so an element never gets it.
void SetHead(ElemHead* head, int16_t pen, int16_t layer, const LibPartSymbolData& data, int32_t group,
             int32_t topGroup) {
  // The pen is stored in the signed state byte, where edits such as the info box's take zero or
  // less as not editable. Hence the clamp: pen 0 becomes 1 and pen 300 becomes 127.
  head->state = static_cast<int8_t>(std::clamp<int16_t>(pen, 1, 127));
  head->layer = layer > 0 ? layer : 1;
  head->story = data.story;
  head->unId = GetNewUnId();
  head->group = group;
  head->topGroup = topGroup;
}

// Each maker turns one record into an element: 1 made, 0 an unreadable record passed over, -1 no
// free slot.
int MakeHot(const LibPartSymbolData& data, int32_t at, int32_t group, int32_t topGroup) {
  Hot read;
  if (!HotFromSym2D(data.symbol, at, &read, data.pen, data.layer, &data.transf)) return 0;
  // The slot is reserved after the record has read back, so a record that is passed over uses
  // none. The other makers keep the same order.
  const int32_t ind = NewHotInd();
  if (ind <= 0) return -1;
  Hot rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, read.head.state, read.head.layer, data, group, topGroup);
  rec.pt = read.pt;
  // Drawing and logging get just the index, so the record has to be in its slot before either
  // call.
  PutHotRec(ind, &rec);
  DrawNewElem(kHotType, ind);
  LogElemChange(kHotChange, ind);
  return 1;
}

int MakeLine(const LibPartSymbolData& data, int32_t at, int32_t group, int32_t topGroup) {
  Line read;
  if (!LineFromSym2D(data.symbol, at, &read, data.pen, data.layer, &data.transf)) return 0;
  const int32_t ind = NewLineInd();
  if (ind <= 0) return -1;
  Line rec;
  // Zeroing first means that a field not set below, such as the arrow index, reads as none.
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, read.head.state, read.head.layer, data, group, topGroup);
  std::memcpy(rec.text, ToolDefaults().lineIdText, sizeof rec.text);
  // The copy fills the whole field, so the last byte is forced to zero to end the text even when
  // the default takes up the full length.
  rec.text[sizeof rec.text - 1] = 0;
  rec.lineType = read.lineType > 0 ? read.lineType : 1;
  rec.beg = read.beg;
  rec.end = read.end;
  PutLineRec(ind, &rec);
  DrawNewElem(kLineType, ind);
  LogElemChange(kLineChange, ind);
  return 1;
}

// An arc record of a full turn becomes a circle, any other an arc.
int MakeArcOrCirc(const LibPartSymbolData& data, int32_t at, int32_t group, int32_t topGroup) {
  Arc read;
  if (!ArcFromSym2D(data.symbol, at, &read, data.pen, data.layer, &data.transf)) return 0;
  // Written as a negated comparison so that a NaN radius is refused too; the second test refuses
  // infinity.
  if (!(read.radius > 0.0) || !std::isfinite(read.radius)) return 0;
  // The tolerance absorbs rounding in the angles: a sweep of 6.283185307 counts as a full turn and
  // gives a circle, while 6.28 stays an arc.
  const bool whole = read.endAng - read.begAng >= kFullTurn - 1e-9;
  // Circles and arcs share the Arc record but live in separate tables, so the slot reserved here
  // must match the table written below.
  const int32_t ind = whole ? NewCircInd() : NewArcInd();
  if (ind <= 0) return -1;
  Arc rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, read.head.state, read.head.layer, data, group, topGroup);
  std::memcpy(rec.text, ToolDefaults().lineIdText, sizeof rec.text);
  rec.text[sizeof rec.text - 1] = 0;
  rec.lineType = read.lineType > 0 ? read.lineType : 1;
  rec.centre = read.centre;
  rec.radius = read.radius;
  // Circular, or the ellipse a scaling placement made of it.
  rec.axisAngle = read.axisAngle;
  rec.axisRatio = read.elliptic != 0 ? read.axisRatio : 1.0;
  rec.elliptic = read.elliptic;
  if (whole) {
    rec.wholeFigure = 1;  // a whole circle
    // A full turn starts and ends at angle 0: centre (10, 5) with radius 3 puts both ends at (13,
    // 5) and gives the box 7, 2 to 13, 8.
    rec.beg = rec.end = Coord{read.centre.x + read.radius, read.centre.y};
    rec.begAng = 0.0;
    rec.endAng = kFullTurn;
    rec.box = Box{read.centre.x - read.radius, read.centre.y - read.radius, read.centre.x + read.radius,
                  read.centre.y + read.radius};
    PutCircRec(ind, &rec);
    DrawNewElem(kCircType, ind);
    LogElemChange(kCircChange, ind);
    return 1;
  }
  rec.beg = read.beg;
  rec.end = read.end;
  rec.begAng = read.begAng;
  rec.endAng = read.endAng;
  // The box is worked out from the record itself, so the ends, angles and ellipse fields must be
  // set by now.
  UpdArcBox(&rec);
  PutArcRec(ind, &rec);
  DrawNewElem(kArcType, ind);
  LogElemChange(kArcChange, ind);
  return 1;
}

// A text record becomes a Word with a TEXT block of its characters, its line starts made from the
// line breaks.
int MakeWord(const LibPartSymbolData& data, int32_t at, int32_t group, int32_t topGroup) {
  SymbolText read;
  if (!WordFromSym2D(data.symbol, at, &read, data.pen, data.layer, &data.transf)) return 0;
  // The characters up to the first zero (a room stamp keeps room for more than it shows).
  const auto zero = std::find(read.text.begin(), read.text.end(), '\0');
  read.text.erase(zero, read.text.end());
  if (read.text.empty()) return 0;
  // Holds the offset where a line begins, then the text length as an end mark. "AB", a break and
  // "CD" make 5 characters and the entries 0, 3, 5, so two lines. A break as the last character
  // opens no further line: "AB" and a break give 0, 3 and one line.
  std::vector<int16_t> starts{0};
  for (size_t i = 0; i < read.text.size(); ++i) {
    if (read.text[i] == '\n' && i + 1 < read.text.size()) starts.push_back(static_cast<int16_t>(i + 1));
  }
  starts.push_back(static_cast<int16_t>(read.text.size()));
  const int32_t ind = NewWordInd();
  if (ind <= 0) return -1;
  const int32_t memo = NewTextMemoInd();
  if (memo <= 0) return -1;
  // The text size is in characters, the size of the starts in bytes: three entries are passed as
  // 6.
  if (!PutTextMemoData(memo, read.text.data(), starts.data(), static_cast<int32_t>(read.text.size()),
                       static_cast<int32_t>(starts.size() * sizeof(int16_t)))) {
    return -1;
  }
  Word rec;
  std::memset(&rec, 0, sizeof rec);
  SetHead(&rec.head, read.pen, read.layer, data, group, topGroup);
  rec.anchor = read.pos;
  rec.blockWidth = read.width;
  rec.blockHeight = read.height;
  rec.textSize = read.size;
  rec.spacing = read.spacing;
  rec.angle = read.angle;
  rec.slant = read.slant;
  rec.font = read.font;
  rec.just = read.just;
  rec.lineCount = static_cast<int32_t>(starts.size()) - 1;
  rec.text = memo;
  rec.anchorCode = read.anchor;
  PutWordRec(ind, &rec);
  DrawNewElem(kWordType, ind);
  LogElemChange(kWordChange, ind);
  return 1;
}

// A fill record becomes a Hatch with a POLY block of its contours and arcs, its box recomputed.
int MakeHatch(const LibPartSymbolData& data, int32_t at, int32_t group, int32_t topGroup) {
  SymbolFill read;
  if (!HatchFromSym2D(data.symbol, at, &read, data.pen, data.layer, &data.transf)) return 0;
  if (read.desc.pointCount < 2 || read.desc.contourCount < 1) return 0;
  const int32_t ind = NewHatchInd();
  if (ind <= 0) return -1;
  const int32_t memo = NewPolyMemoInd();
  if (memo <= 0) return -1;
  if (!WritePolyMemoFromPtrs(memo, read.coords.data(), read.ends.data(), read.arcs.empty() ? nullptr : read.arcs.data(),
                             read.desc.pointCount, read.desc.contourCount, read.desc.arcCount)) {
    return -1;
  }
  Hatch rec;
  std::memset(&rec, 0, sizeof rec);
  // A fill's first byte is 1; its pens are in the polygon sub-record.
  SetHead(&rec.head, 1, data.layer, data, group, topGroup);
  rec.poly = read.desc;
  // Must follow the copy of the descriptor, which would otherwise overwrite the index of the block
  // just written.
  rec.poly.poly = memo;
  // Switches the area text off. It is set before the box is computed, because the box takes in the
  // text point when the text is shown.
  rec.hideArea = 1;
  UpdHatchBox(&rec);
  PutHatchRec(ind, &rec);
  DrawNewElem(kHatchType, ind);
  LogElemChange(kHatchChange, ind);
  return 1;
}

// The group of a symbol's elements into *g: a new group id with the option on, else 0 (none). False
// when the option is on and every group id is taken: that part is left as it is.
bool NewSymbolGroupId(int32_t* g) {
  *g = GroupOption() ? FirstFreeGroupId() : 0;
  return !GroupOption() || *g > 0;
}

// Converts one symbol: its elements made in group g (0 none), the group record made when any were.
void ConvertSymbol(const LibPartSymbolData& data, int32_t g) {
  // The elements carry the group id before the group record exists. The record is made afterwards,
  // once the count is known, so a symbol that yields nothing leaves no empty group behind.
  const int32_t made = PlaceSym2DElements(data, g, g);
  if (g > 0 && made > 0 && MemFullFlag() == 0 && NewGroup(g, 0, 0, nullptr, true) == 0) SetMemFullFlag();
}

// Tested before anything is changed. A part that fails is passed over silently: it does not count
// as refused, so it causes no beep at the end of the command.
bool Convertible(ElemTypeCode type, int32_t ind, int32_t libInd) {
  return libInd > 0 && CheckElemEditRight(type, ind, 2, false) == 0 && GetElemTopGroup(type, ind) == 0;
}

// False when some part was left because no group id was free.
bool ExplodeSymbsAndLights() {
  bool refused = false;
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n && MemFullFlag() == 0; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type != kSymbType && type != kLightType) continue;
    if (!IsLiveElem(type, item.index)) continue;
    // Lamps are read through the Symb layout as well, which relies on libInd lying at the same
    // place in both records.
    const int32_t libInd = reinterpret_cast<const Symb*>(GetElemRec(type, item.index))->libInd;
    if (!Convertible(type, item.index, libInd)) continue;
    const int16_t kind = type == kSymbType ? kLibElemSymb : kLibElemLight;
    int32_t g = 0;
    if (!NewSymbolGroupId(&g)) {
      refused = true;
      continue;
    }
    LibPartSymbolData data;
    // Has to come before the removal, since the placement, pen, layer and story are read from the
    // live element. When it fails the part stays untouched.
    if (!GetLibPartSymbolData(item.index, kind, &data)) continue;
    DrawElemAs(type, item.index, true);
    RmveSymbKind(item.index, kind);
    // The entry names a removed element. Blanking its kind, instead of deleting the entry, keeps
    // the later positions valid for this loop.
    if (SelItem* entry = GetSelItemPtr(pos)) entry->kind = 0;
    ConvertSymbol(data, g);
    DisposeHdl(data.symbol);
  }
  return !refused;
}

// An opening due for conversion. They are gathered first so that the walls concerned can be erased
// before the first opening changes.
struct FlaggedOpening {
  ElemTypeCode type;
  int32_t ind;
};

// False when some opening was left because no group id was free.
bool ExplodeOpenings() {
  bool refused = false;
  const int32_t wallCount = CountOf(kWallType);
  std::vector<uint8_t> wallFlags;
  std::vector<FlaggedOpening> openings;
  try {
    // Wall indices start at 1, so the table has one extra place and entry 0 stays unused.
    wallFlags.assign(static_cast<size_t>(wallCount) + 1, 0);
  } catch (const std::bad_alloc&) {
    SetMemFullFlag();
    // True, because false stands for a lack of group ids; the raised flag reports the memory
    // failure.
    return true;
  }
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type != kWindType && type != kDoorType) continue;
    if (!IsLiveElem(type, item.index)) continue;
    const int32_t wall = type == kWindType ? GetWindWall(item.index) : GetDoorWall(item.index);
    if (wall < 1 || wall > wallCount) continue;
    const int32_t libInd = reinterpret_cast<const Wind*>(GetElemRec(type, item.index))->libInd;
    if (!Convertible(type, item.index, libInd)) continue;
    bool twice = false;
    // An opening can be selected through more than one entry. The repeated entry is blanked too,
    // but the opening is listed once, as a second renewal would start from an index already
    // replaced.
    for (const FlaggedOpening& o : openings) twice = twice || (o.type == type && o.ind == item.index);
    if (SelItem* entry = GetSelItemPtr(pos)) entry->kind = 0;
    if (twice) continue;
    openings.push_back(FlaggedOpening{type, item.index});
    wallFlags[static_cast<size_t>(wall)] = 1;
  }
  if (openings.empty()) return true;
  // Openings are drawn with their wall, so a flagged wall is erased once, however many of its
  // openings change, and drawn again after the loop, also when the loop broke off.
  for (int32_t w = 1; w <= wallCount; ++w) {
    if (wallFlags[static_cast<size_t>(w)] != 0) DrawElemAs(kWallType, w, true);
  }
  // Windows first, then doors.
  std::stable_sort(openings.begin(), openings.end(),
                   [](const FlaggedOpening& a, const FlaggedOpening& b) { return a.type == kWindType && b.type != kWindType; });
  // Selection order holds within a type: door 4, window 9, door 2, window 1 are handled as windows
  // 9 and 1, then doors 4 and 2.
  for (const FlaggedOpening& o : openings) {
    if (MemFullFlag() != 0) break;
    const int16_t kind = o.type == kWindType ? kWindKind : kDoorKind;
    int32_t g = 0;
    if (!NewSymbolGroupId(&g)) {
      refused = true;
      continue;
    }
    LibPartSymbolData data;
    if (!GetLibPartSymbolData(o.ind, o.type == kWindType ? kLibElemWind : kLibElemDoor, &data)) continue;
    int32_t renewed = 0;
    // The changes below go into a copy in a new slot, so undo can bring back the old opening with
    // its library part and parameters.
    RenewOpening(o.ind, &renewed, kind);
    if (renewed <= 0) SetMemFullFlag();
    if (MemFullFlag() == 0) {
      Wind rec;
      std::memcpy(&rec, GetElemRec(o.type, renewed), sizeof rec);
      rec.libInd = 0;
      StoreHandleMemo(&rec.addPar, nullptr);
      PutWindDoorRec(renewed, &rec, kind);
      ConvertSymbol(data, g);
    }
    // Outside the test above, so the symbol is also released when the renewal failed.
    DisposeHdl(data.symbol);
  }
  for (int32_t w = 1; w <= wallCount; ++w) {
    if (wallFlags[static_cast<size_t>(w)] != 0) DrawNewElem(kWallType, w);
  }
  return !refused;
}

}  // namespace

bool GetLibPartSymbolData(int32_t ind, int16_t kind, LibPartSymbolData* out) {
  // The range test, and the opening test further down, rely on the kinds being numbered door,
  // window, object, lamp.
  if (out == nullptr || kind < kLibElemDoor || kind > kLibElemLight) return false;
  *out = LibPartSymbolData{};
  const ElemTypeCode type = kind == kLibElemDoor   ? kDoorType
                            : kind == kLibElemWind ? kWindType
                            : kind == kLibElemSymb ? kSymbType
                                                   : kLightType;
  if (!IsLiveElem(type, ind)) return false;
  int32_t libInd = 0;
  tb::Handle symbol = nullptr;
  if (!GetLibElemSymbol(kind, ind, 0, &out->transf, &libInd, &out->layer, &out->pen, nullptr, &symbol, true)) {
    return false;
  }
  if (symbol == nullptr || libInd <= 0) {
    // The caller disposes of the symbol on success alone, so a handle that came without a library
    // index is released here.
    if (symbol != nullptr) DisposeHdl(symbol);
    return false;
  }
  out->symbol = symbol;
  if (kind <= kLibElemWind) {
    const int32_t wall = kind == kLibElemWind ? GetWindWall(ind) : GetDoorWall(ind);
    // An opening takes the story of its wall, and its own when the wall is not live.
    out->story = IsLiveElem(kWallType, wall) ? GetElemRec(kWallType, wall)->story : GetElemRec(type, ind)->story;
  } else {
    out->story = GetElemRec(type, ind)->story;
  }
  return true;
}

int32_t PlaceSym2DElements(const LibPartSymbolData& data, int32_t group, int32_t topGroup, bool withHotspots) {
  SymbolHeader header{};
  if (data.symbol == nullptr || !GetSymbolHeader(data.symbol, &header)) return 0;
  const tb::SignedByte state = tb::HGetState(data.symbol);
  // The makers allocate memory during the walk, which could purge a purgeable block. The handle's
  // earlier state is put back afterwards.
  tb::HNoPurge(data.symbol);
  int32_t made = 0, cursor = SymbolWalkStart(), at = 0;
  SymbolRecHead head{};
  while (MemFullFlag() == 0 && NextSymbolRec(data.symbol, &cursor, &at, &head)) {
    int result = 0;
    switch (head.kind) {
      case kSym2DHot: result = withHotspots ? MakeHot(data, at, group, topGroup) : 0; break;
      case kSym2DLine: result = MakeLine(data, at, group, topGroup); break;
      case kSym2DArc: result = MakeArcOrCirc(data, at, group, topGroup); break;
      case kSym2DText: result = MakeWord(data, at, group, topGroup); break;
      case kSym2DFill: result = MakeHatch(data, at, group, topGroup); break;
      default: break;
    }
    // A failure is not counted, and the flag ends the walk at the next test: results 1, 1, 0, -1
    // return 2.
    if (result < 0) SetMemFullFlag();
    else made += result;
  }
  tb::HSetState(data.symbol, state);
  return made;
}

void ExplodeSelLibParts() {
  bool anyOpening = false, anySymb = false;
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    anyOpening = anyOpening || type == kWindType || type == kDoorType;
    anySymb = anySymb || type == kSymbType || type == kLightType;
  }
  // Leaves before the undo step is opened, so a selection without library-part elements adds no
  // step.
  if (!anyOpening && !anySymb) return;
  PushCursor(kWatchCursorKind);
  // A break typed during an earlier operation does not stop this one; one typed while it redraws does.
  ClearUserBreak();
  ClearMemFullFlag();
  BegUndoStep(kExplodeLibPartsCmdId);
  bool all = true;
  if (anySymb) all = ExplodeSymbsAndLights();
  // The call stands left of the && on purpose: with the operands swapped, a refusal among the
  // objects would skip the openings.
  if (anyOpening && MemFullFlag() == 0) all = ExplodeOpenings() && all;
  // A step that ran out of memory is undone whole: the plan stays as it was.
  CloseStepOrRollBack(kExplodeLibPartsCmdId);
  PopCursor();
  // Parts left whole because no group id was free.
  if (!all) tb::SysBeep(1);
}
