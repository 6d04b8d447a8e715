#include "settings/dialogs/apply/pen_layer_change.h"
#include "settings/dialogs/apply/virt_sy_settings.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_index_maps.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/edit_dim_procs.h"
#include "geom/wall_geometry.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/pict_pen_dlgs.h"
#include "tools/tool_dispatch.h"

namespace {

constexpr int16_t kPenLayerUndoName = 1001;
constexpr int16_t kWindowCode = 5;
constexpr int16_t kDoorCode = 6;

bool IsWallKind(uint8_t k) { return k >= 1 && k <= 3; }
bool IsWindKind(uint8_t k) { return k == 4 || k == 5; }
bool IsDoorKind(uint8_t k) { return k == 7 || k == 8; }

// The change code whose apply function takes a selection entry of the kind in the second phase;
// 0 for kinds of the other phases or none.
int16_t ElemPhaseCode(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: return 3;
    case 6: case 37: return 25;
    case 9: case 44: return 23;
    case 10: return 7;
    case 11: case 12: return 9;
    case 13: case 14: return 10;
    case 15: case 16: case 17: return 11;
    case 21: case 55: case 56: return kWall2ChangeCode;
    case 22: case 23: return 20;
    case 25: case 26: return 21;
    case 27: case 28: case 29: case 30: return 22;
    case 31: return kPictChangeCode;
    case 32: return 24;
    case 36: return kNoteChangeCode;
    case 38: return 26;
    case 39: return 8;
    case 40: return 18;
    case 52: return 4;
    case 54: return 17;
    default: return 0;
  }
}

int16_t DimPhaseCode(uint8_t kind) {
  switch (kind) {
    case 18: case 47: return 19;
    case 19: case 46: return 16;
    case 20: case 48: return 12;
    case 35: return 14;
    case 50: return 15;
    case 53: return 13;
    default: return 0;
  }
}

// The selection as it is now: the phases change records, and the selection is renumbered between
// them, so each phase walks a copy taken at its start.
std::vector<SelItem> SelSnapshot() {
  std::vector<SelItem> items;
  const int32_t n = SelListCount();
  items.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && e.kind != 0) items.push_back(e);
  }
  return items;
}

// A live record of the type at ind (an entry whose element a phase already replaced is passed over).
bool IsLiveElem(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* head = GetElemRec(type, ind);
  return head != nullptr && head->state > 0;
}

void ApplyPenLayer(int16_t code, const SelItem& e) {
  const ApplySettingsProc proc = GetApplySettingsProc(code);
  if (proc == nullptr) return;
  const ElemTypeCode type = KindToTypeCode(e.kind);
  if (type != 0 && !IsLiveElem(type, e.index)) return;
  proc(-1, 0, e.index, nullptr, nullptr);
}

void ChangeOpening(int16_t code, int32_t ind) {
  const ApplySettingsProc proc = GetApplySettingsProc(code);
  if (proc == nullptr || !IsLiveElem(code == kWindowCode ? kWindType : kDoorType, ind)) return;
  proc(-1, 0, ind, nullptr, nullptr);
}

// The openings of a wall's chain, collected before any is renewed (a renewed opening is relinked).
std::vector<int32_t> WallOpenings(int32_t first, ElemTypeCode type) {
  std::vector<int32_t> out;
  const int32_t count = GetElemCount(type, nullptr, false);
  int32_t ind = first;
  // A chain from a file may loop: no more steps than the table has records.
  for (int32_t steps = 0; ind >= 1 && ind <= count && steps < count; ++steps) {
    out.push_back(ind);
    Wind rec;
    std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
    ind = rec.nextLink;
  }
  return out;
}

// The updates between the phases and the growth of the maps and marks for the records just made.
void BetweenPhases() {
  if (MemFullFlag() == 0) EditUpdDimLinkFlags();
  if (MemFullFlag() == 0) EditUpdAssocDims(false, false);
  if (MemFullFlag() == 0) RenumberSelList();
  if (MemFullFlag() == 0) GrowElemIndexMaps();
  if (MemFullFlag() == 0) GrowElemMarks();
}

}  // namespace

void CountSelByType(tb::Handle counts) {
  if (counts == nullptr || *counts == nullptr) return;
  if (GetHdlSize(counts) < static_cast<int32_t>(kPenLayerTypes * sizeof(PenLayerCount))) return;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind == 0 || e.kind == kSelKindSpecial) continue;
    int32_t type = KindToTypeCode(e.kind);
    if (type == kDimElemType) type = kDimType;
    else if (type == kNoteType) type = kWordType;
    else if (type == kCircType) type = kArcType;
    else if (type == kWall2Type) type = kWallType;
    if (type <= 0 || type >= kPenLayerTypes) continue;
    PenLayerCount c;
    std::memcpy(&c, *counts + type * sizeof c, sizeof c);
    ++c.selected;
    if (CheckSelEditRight(e, 2, false) == 0) ++c.editable;
    std::memcpy(*counts + type * sizeof c, &c, sizeof c);
  }
}

void DeselWallOpenings() {
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  std::vector<uint8_t> marked(static_cast<size_t>(walls) + 1, 0);
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && IsWallKind(e.kind) && e.index >= 1 && e.index <= walls) marked[e.index] = 1;
  }
  // From the end, so that taking an entry out leaves the positions still to visit as they are.
  for (int32_t pos = SelListCount(); pos >= 1; --pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e)) continue;
    int32_t wall = 0;
    if (IsWindKind(e.kind)) wall = GetWindWall(e.index);
    else if (IsDoorKind(e.kind)) wall = GetDoorWall(e.index);
    else continue;
    if (wall >= 1 && wall <= walls && marked[wall] != 0) DeselectEntryGroup(pos);
  }
}

void PenLayerOpenings() {
  const PenLayerChange& pl = SelPenLayerChange();
  // Doors and windows take only a pen.
  if (pl.pen == 0 || MemFullFlag() != 0) return;
  for (const SelItem& e : SelSnapshot()) {
    if (MemFullFlag() != 0) break;
    CheckLongOper();
    if (IsWallKind(e.kind) && pl.openings) {
      if (!IsLiveElem(kWallType, e.index)) continue;
      Wall w;
      std::memcpy(&w, GetElemRec(kWallType, e.index), sizeof w);
      for (int32_t ind : WallOpenings(w.firstWind, kWindType)) ChangeOpening(kWindowCode, ind);
      for (int32_t ind : WallOpenings(w.firstDoor, kDoorType)) ChangeOpening(kDoorCode, ind);
    } else if (IsWindKind(e.kind)) {
      ChangeOpening(kWindowCode, e.index);
    } else if (IsDoorKind(e.kind)) {
      ChangeOpening(kDoorCode, e.index);
    }
  }
}

void PenLayerSelElems() {
  if (MemFullFlag() != 0) return;
  const int32_t wallCount = GetElemCount(kWallType, nullptr, false);
  for (const SelItem& e : SelSnapshot()) {
    if (MemFullFlag() != 0) break;
    const int16_t code = ElemPhaseCode(e.kind);
    if (code == 0) continue;
    CheckLongOper();
    // The arc apply function learns from the picked kind whether the index names an arc or a circle.
    if (code == 22) CursorHit().kind = e.kind <= 28 ? 27 : 29;
    ApplyPenLayer(code, e);
  }
  SelOpeningsOfSelWalls(wallCount);
}

void PenLayerSelDims() {
  if (MemFullFlag() != 0) return;
  for (const SelItem& e : SelSnapshot()) {
    if (MemFullFlag() != 0) break;
    const int16_t code = DimPhaseCode(e.kind);
    if (code == 0) continue;
    // The linear dimension's apply function learns from the picked kind what the index names.
    if (code == 12) CursorHit().kind = e.kind;
    ApplyPenLayer(code, e);
    CheckLongOper();
  }
}

void DoPenLayerChange() {
  PrepSelForSettings(true);
  if (MemFullFlag() != 0) return;
  PenLayerChange& pl = SelPenLayerChange();
  pl = PenLayerChange{};
  tb::Handle counts = nullptr;
  if (NewHandleClearErr(&counts, static_cast<int32_t>(kPenLayerTypes * sizeof(PenLayerCount))) != 0 ||
      counts == nullptr) {
    return;
  }
  CountSelByType(counts);
  int8_t pen = 0;
  int16_t layer = 0;
  bool openings = false, labels = false, changed = false;
  int16_t mask = 0;
  const bool ok = PenLayerChangeDlg(&pen, &layer, &openings, &labels, &changed, &mask, counts);
  KillHandle(&counts);
  if (!ok || !changed) return;
  ApplyPenLayerChange(pen, layer, openings, labels, mask);
}

void ApplyPenLayerChange(int8_t pen, int16_t layer, bool openings, bool labels, int16_t mask) {
  PenLayerChange& pl = SelPenLayerChange();
  StartLongOper(120, false);
  BegUndoStep(kPenLayerUndoName);
  pl.pen = (mask & kPenChanged) != 0 ? pen : 0;
  pl.layer = (mask & kLayerChanged) != 0 ? layer : 0;
  pl.labelsToo = (mask & kLabelsChanged) != 0 && labels;
  pl.openings = (mask & kOpeningsChanged) != 0 && openings && pl.pen != 0;
  // In a section window the plan elements behind the selected symbols change first (the openings
  // of their walls with them) and the symbols are renewed; the window's own elements follow.
  if (DbWinKind() == kSectionWinKind) {
    ChVirtSySettings(-1, 0, 0, nullptr, nullptr);
  } else if (pl.openings) {
    DeselWallOpenings();
  }
  const SelItem hit = CursorHit();
  PenLayerOpenings();
  BetweenPhases();
  PenLayerSelElems();
  BetweenPhases();
  PenLayerSelDims();
  // The apply functions brought the associative dimensions up to date between the phases.
  SetDimsUpdatedInStep(true);
  CursorHit() = hit;
  EndUndoStep(kPenLayerUndoName);
  EndLongOper();
  pl = PenLayerChange{};
}
