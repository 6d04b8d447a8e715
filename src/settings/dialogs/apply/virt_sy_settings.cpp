#include "settings/dialogs/apply/virt_sy_settings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/edit_rights.h"
#include "database/elem_index_maps.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/sym2d_layout.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/section_edits.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "plandraw/selection_marks.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "tools/tool_records.h"
#include "windows/window_list.h"

namespace {

constexpr double kEps = 0.0001;

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= CountOf(type); }
bool IsOpeningType(int16_t t) { return t == kWindType || t == kDoorType; }

// The change code of the apply function of a plan element type that a symbol can stand for.
int16_t ChangeCodeOfType(int16_t type) {
  switch (type) {
    case kWallType: return 3;
    case kColuType: return 4;
    case kWindType: return 5;
    case kDoorType: return 6;
    case kSymbType: return 7;
    case kLightType: return 8;
    case kCeilType: return 9;
    case kOldRoofType: return 10;
    case kNewRoofType: return 11;
    case kWall2Type: return kWall2ChangeCode;
    default: return 0;
  }
}

VirtSy ReadSy(int32_t ind) {
  VirtSy s;
  std::memcpy(&s, GetVirtSyRec(ind), sizeof s);
  return s;
}

// The three work lists of one command, one slot per VirtSy record (slot i for record i, slot 0
// unused) and a last slot holding -1: the plan element's index before the change (0: the symbol is
// not involved), its index after it, and its type (negative for a door or window that is involved
// only through its wall).
struct VirtSyLists {
  tb::Handle oldInd = nullptr;
  tb::Handle newInd = nullptr;
  tb::Handle type = nullptr;
  int32_t count = 0;
};

template <class T>
T Slot(tb::Handle h, int32_t i) {
  T v{};
  std::memcpy(&v, *h + int64_t{i} * static_cast<int64_t>(sizeof(T)), sizeof v);
  return v;
}
template <class T>
void SetSlot(tb::Handle h, int32_t i, T v) {
  std::memcpy(*h + int64_t{i} * static_cast<int64_t>(sizeof(T)), &v, sizeof v);
}

void DisposeVirtSyLists(VirtSyLists* l) {
  KillHandle(&l->oldInd);
  KillHandle(&l->newInd);
  KillHandle(&l->type);
  l->count = 0;
}

bool NewVirtSyLists(VirtSyLists* l) {
  DisposeVirtSyLists(l);
  l->count = CountOf(kVirtSyType);
  const int64_t slots = int64_t{l->count} + 2;
  if (l->count < 0 || slots * 4 > INT32_MAX || NewHandleClearErr(&l->oldInd, static_cast<int32_t>(slots * 4)) != 0 ||
      NewHandleClearErr(&l->newInd, static_cast<int32_t>(slots * 4)) != 0 ||
      NewHandleClearErr(&l->type, static_cast<int32_t>(slots * 2)) != 0) {
    DisposeVirtSyLists(l);
    return false;
  }
  SetSlot<int32_t>(l->oldInd, l->count + 1, -1);
  SetSlot<int32_t>(l->newInd, l->count + 1, -1);
  SetSlot<int16_t>(l->type, l->count + 1, -1);
  return true;
}

int32_t OldOf(const VirtSyLists& l, int32_t i) { return Slot<int32_t>(l.oldInd, i); }
int32_t NewOf(const VirtSyLists& l, int32_t i) { return Slot<int32_t>(l.newInd, i); }
int16_t TypeOf(const VirtSyLists& l, int32_t i) { return Slot<int16_t>(l.type, i); }
void Enter(const VirtSyLists& l, int32_t i, int32_t oldInd, int16_t type) {
  SetSlot<int32_t>(l.oldInd, i, oldInd);
  SetSlot<int16_t>(l.type, i, type);
}
bool Listed(const VirtSyLists& l, int32_t i) { return OldOf(l, i) != 0; }

// The command's collected unique ids of the doors and windows of the gathered walls, and the symbols
// of openings that followed a wall's symbol up or down (their mark flags are set at the end).
std::vector<int32_t> gOpeningIds;
std::vector<int32_t> gMovedOpeningSymbs;

// The plan element a live symbol stands for (found by unique id, live, within the plan's table);
// 0 when none.
int32_t PlanElemOf(const VirtSy& s) {
  if (s.head.state <= 0 || s.vsElemInd == 0 || ChangeCodeOfType(s.vsTypeCode) == 0) return 0;
  int32_t ind = 0;
  const ElemHead* h = FindPlanElemByUnId(s.vsTypeCode, s.vsElemInd, &ind);
  if (h == nullptr || h->state <= 0 || ind > GetElemCount(static_cast<ElemTypeCode>(s.vsTypeCode), nullptr, true)) {
    return 0;
  }
  return ind;
}

// The library-part tool of a placed door, window, object or lamp of the plan; 0 for other types.
int16_t LibToolOf(int16_t type, int32_t planInd) {
  int16_t kind = 0, tool = 0;
  switch (type) {
    case kWindType:
    case kDoorType: {
      const ElemHead* h = GetPlanElemRec(type, planInd, false);
      if (h == nullptr) return 0;
      Wind w;
      std::memcpy(&w, h, sizeof w);
      if (GetCoreHooks().getLibPartKind != nullptr) GetCoreHooks().getLibPartKind(w.libInd, type == kWindType ? 3 : 2, &kind, &tool);
      return tool;
    }
    case kSymbType:
    case kLightType: {
      const ElemHead* h = GetPlanElemRec(type, planInd, false);
      if (h == nullptr) return 0;
      Symb o;
      std::memcpy(&o, h, sizeof o);
      if (GetCoreHooks().getLibPartKind != nullptr) GetCoreHooks().getLibPartKind(o.libInd, type == kSymbType ? 5 : 4, &kind, &tool);
      return tool;
    }
    default: return 0;
  }
}

void OpenToolDefaultsOf(int16_t type) {
  for (int16_t tool = 3; tool <= 11; ++tool) {
    if (ToolToTypeCode(tool) == type) {
      DoToolSettings(tool);
      return;
    }
  }
  Beep(1);
}

std::vector<int32_t> SelectedSymbols() {
  std::vector<int32_t> out;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && e.kind == kSelKindVirtSy && InTable(kVirtSyType, e.index)) out.push_back(e.index);
  }
  return out;
}

// The settings mode: the prime symbol gives the element type (and for library parts the part's
// tool); every selected symbol of that type and tool whose element may be edited is listed and
// marked. 1: listed; 0: nothing editable; -1: the prime cannot be used.
int GatherVirtSysOfPrime(int32_t prime, const VirtSyLists& l, int16_t* type, int32_t* primeElem) {
  if (!InTable(kVirtSyType, prime)) return -1;
  const VirtSy p = ReadSy(prime);
  *primeElem = PlanElemOf(p);
  if (*primeElem == 0) return -1;
  *type = p.vsTypeCode;
  const int16_t tool = LibToolOf(p.vsTypeCode, *primeElem);
  bool any = false;
  for (int32_t sy : SelectedSymbols()) {
    const VirtSy s = ReadSy(sy);
    if (s.vsTypeCode != *type || Listed(l, sy)) continue;
    const int32_t ind = PlanElemOf(s);
    if (ind == 0 || LibToolOf(s.vsTypeCode, ind) != tool) continue;
    if (CheckElemEditRight(kVirtSyType, sy, 0, false) != kEditRightOk) continue;
    Enter(l, sy, ind, s.vsTypeCode);
    SetElemSelFlag(kVirtSyType, sy, true);
    any = true;
  }
  return any ? 1 : 0;
}

// The pen and layer mode: every selected symbol whose element is found and live, doors and windows
// only with a new pen. True when anything was listed.
bool GatherPenLayerVirtSys(const VirtSyLists& l) {
  const PenLayerChange& pl = SelPenLayerChange();
  bool any = false;
  for (int32_t sy : SelectedSymbols()) {
    const VirtSy s = ReadSy(sy);
    const int32_t ind = PlanElemOf(s);
    if (ind == 0 || Listed(l, sy)) continue;
    if (IsOpeningType(s.vsTypeCode) && pl.pen == 0) continue;
    Enter(l, sy, ind, s.vsTypeCode);
    SetElemSelFlag(kVirtSyType, sy, true);
    any = true;
  }
  return any;
}

// Runs in the floor plan's context: the unique ids of the doors and windows of the listed walls.
void CollectOpeningIds(const VirtSyLists& l) {
  gOpeningIds.clear();
  tb::Handle ids = nullptr;
  int32_t count = 0, capacity = 0;
  std::vector<int32_t> walls;
  for (int32_t i = 1; i <= l.count; ++i) {
    if (!Listed(l, i) || TypeOf(l, i) != kWallType) continue;
    const int32_t w = OldOf(l, i);
    bool seen = false;
    for (int32_t done : walls) seen = seen || done == w;
    if (seen) continue;
    walls.push_back(w);
    if (!AddWallOpeningIds(w, &count, &ids, &capacity)) SetMemFullFlag();
  }
  for (int32_t k = 0; k < count && ids != nullptr; ++k) gOpeningIds.push_back(Slot<int32_t>(ids, k));
  KillHandle(&ids);
}

// The old and the new record of a listed element, read in the floor plan's context, with the levels
// of their stories: what the comparison functions compare.
struct ElemPair {
  int16_t type = 0;
  alignas(8) unsigned char oldRec[512] = {};
  alignas(8) unsigned char newRec[512] = {};
  double oldLevel = 0.0, newLevel = 0.0;
  template <class T>
  T Old() const {
    static_assert(sizeof(T) <= sizeof oldRec);
    T r;
    std::memcpy(&r, oldRec, sizeof r);
    return r;
  }
  template <class T>
  T New() const {
    T r;
    std::memcpy(&r, newRec, sizeof r);
    return r;
  }
};

bool ReadElemPair(int16_t type, int32_t oldInd, int32_t newInd, ElemPair* out) {
  const ElemTypeCode t = static_cast<ElemTypeCode>(type);
  if (!InTable(t, oldInd) || !InTable(t, newInd)) return false;
  int32_t size = 0;
  const ElemHead* o = GetElemRecSized(t, oldInd, &size);
  const ElemHead* n = GetElemRec(t, newInd);
  if (o == nullptr || n == nullptr || size <= 0) return false;
  const size_t bytes = static_cast<size_t>(size) < sizeof out->oldRec ? static_cast<size_t>(size) : sizeof out->oldRec;
  out->type = type;
  std::memcpy(out->oldRec, o, bytes);
  std::memcpy(out->newRec, n, bytes);
  out->oldLevel = GetStoryLevel(o->story);
  out->newLevel = GetStoryLevel(n->story);
  return true;
}

// An opening of a gathered wall as the plan has it: its unique id, type and index before the change.
struct WallOpening {
  int32_t unId;
  int16_t type;
  int32_t oldInd;
  int32_t newInd = 0;  // after the change (the old index when it was not renewed)
  ElemPair pair;
};

// Runs in the floor plan's context: the collected ids found as windows, else as doors.
std::vector<WallOpening> FindWallOpenings() {
  std::vector<WallOpening> out;
  for (int32_t id : gOpeningIds) {
    int32_t ind = 0;
    if (FindElemByUnId(kWindType, id, &ind) != nullptr) out.push_back(WallOpening{id, kWindType, ind, 0, {}});
    else if (FindElemByUnId(kDoorType, id, &ind) != nullptr) out.push_back(WallOpening{id, kDoorType, ind, 0, {}});
  }
  return out;
}

// In the section's context: every live symbol of those openings that is not listed yet is listed
// with its type negated.
void AddOpeningVirtSys(const VirtSyLists& l, const std::vector<WallOpening>& openings) {
  for (int32_t i = 1; i <= l.count && i <= CountOf(kVirtSyType); ++i) {
    if (Listed(l, i)) continue;
    const VirtSy s = ReadSy(i);
    if (s.head.state <= 0 || !IsOpeningType(s.vsTypeCode)) continue;
    for (const WallOpening& o : openings) {
      if (o.unId != s.vsElemInd || o.type != s.vsTypeCode) continue;
      Enter(l, i, o.oldInd, static_cast<int16_t>(-o.type));
      break;
    }
  }
}

// The new index of an element after the apply functions (a renewed record renewed once more is
// followed once, within the table).
int32_t NewIndexOf(int16_t type, int32_t oldInd) {
  const ElemTypeCode t = static_cast<ElemTypeCode>(type);
  int32_t n = MappedElemIndex(t, oldInd);
  if (n <= 0 || n > CountOf(t)) return 0;
  const int32_t again = MappedElemIndex(t, n);
  if (again > 0 && again <= CountOf(t)) n = again;
  return n;
}

// Runs in the floor plan's context: the new-index list from each type's index map. An opening
// listed through its wall that no apply function renewed keeps its index.
void MapVirtSyElemsToNew(const VirtSyLists& l) {
  for (int32_t i = 1; i <= l.count; ++i) {
    if (!Listed(l, i)) continue;
    const int16_t type = TypeOf(l, i);
    int32_t n = NewIndexOf(static_cast<int16_t>(std::abs(type)), OldOf(l, i));
    if (n == 0 && type < 0) n = OldOf(l, i);
    SetSlot<int32_t>(l.newInd, i, n);
  }
}

// The pen and layer change of the listed plan elements, each once: with a new pen the doors and
// windows first (with the openings flag also those of the listed walls), then the other types.
bool PenLayerVirtSyElems(const VirtSyLists& l, const std::vector<WallOpening>& wallOpenings) {
  const PenLayerChange& pl = SelPenLayerChange();
  bool changed = false;
  std::vector<std::pair<int16_t, int32_t>> done;
  auto once = [&](int16_t type, int32_t ind) {
    const ElemTypeCode t = static_cast<ElemTypeCode>(type);
    if (MemFullFlag() != 0 || !InTable(t, ind) || GetElemRec(t, ind)->state <= 0) return;
    for (const auto& d : done) {
      if (d.first == type && d.second == ind) return;
    }
    done.emplace_back(type, ind);
    const ApplySettingsProc proc = GetApplySettingsProc(ChangeCodeOfType(type));
    if (proc != nullptr) {
      proc(-1, 0, ind, nullptr, nullptr);
      changed = true;
    }
  };
  if (pl.pen != 0) {
    if (pl.openings) {
      for (const WallOpening& o : wallOpenings) once(o.type, o.oldInd);
    }
    for (int32_t i = 1; i <= l.count; ++i) {
      if (Listed(l, i) && IsOpeningType(TypeOf(l, i))) once(TypeOf(l, i), OldOf(l, i));
    }
    if (changed && MemFullFlag() == 0) {
      EditUpdDimLinkFlags();
      EditUpdAssocDims(false, false);
      EditClearDimLinkFlags();
      if (GrowElemIndexMaps()) GrowElemMarks();
    }
  }
  for (int32_t i = 1; i <= l.count; ++i) {
    const int16_t type = TypeOf(l, i);
    if (Listed(l, i) && type > 0 && !IsOpeningType(type)) once(type, OldOf(l, i));
  }
  return changed;
}

// The recut of the section window for the changed plan elements: each door and window with its
// wall, each wall once.
bool RecutVirtSyElems(const VirtSyLists& l, const std::vector<ElemPair>& pairs) {
  std::vector<SectElemRef> elems;
  auto add = [&](int16_t type, int32_t ind) {
    for (const SectElemRef& e : elems) {
      if (e.type == type && e.ind == ind) return;
    }
    elems.push_back(SectElemRef{type, ind});
  };
  for (int32_t i = 1; i <= l.count; ++i) {
    if (!Listed(l, i) || NewOf(l, i) == 0) continue;
    const int16_t type = static_cast<int16_t>(std::abs(TypeOf(l, i)));
    if (IsOpeningType(type) && pairs[i].type == type) {
      const Wind o = pairs[i].New<Wind>();
      if (o.ownerLink < 0) add(kWallType, -o.ownerLink);
    }
    add(type, NewOf(l, i));
  }
  return BuildSectElemModelOf(static_cast<int32_t>(elems.size()), elems.data());
}

// The box of a symbol's image (x min, y min, x max, y max at scale 1); false when it has none.
bool GetVirtSyImSize(const VirtSy& s, double box[4]) {
  int32_t size = 0;
  const char* data = s.symbImage > 0 ? GetSymbImMemoData(s.symbImage, &size) : nullptr;
  if (data == nullptr || size < kSym2DHeaderSize) return false;
  Sym2DHeader h;
  std::memcpy(&h, data, sizeof h);
  for (int k = 0; k < 4; ++k) box[k] = h.box[k];
  return std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3]) &&
         box[2] >= box[0] && box[3] >= box[1];
}

// What a comparison function works on: the renewed symbol's record and its image (the copy's own).
struct SymbPatch {
  VirtSy* sy;
  char* image;
  int32_t imageSize;
  double box[4];
  bool hasBox;
  Coord dir;  // the section's direction in the plan
};

// An old value that Repl leaves alone (pens are compared as absolute values: an old record was
// removed, its state byte negated).
constexpr int16_t kKeep = -32768;

void Repl(SymbPatch& p, int16_t oldPen, int16_t newPen, int16_t oldFillPen = kKeep, int16_t newFillPen = 0,
          int16_t oldFill = kKeep, int16_t newFill = 0) {
  if (p.image == nullptr) return;
  SymbImPens pens;
  pens.oldPen = oldPen == kKeep ? -1 : static_cast<int16_t>(std::abs(oldPen));
  pens.newPen = static_cast<int16_t>(std::abs(newPen));
  pens.oldFillPen = oldFillPen == kKeep ? -1 : static_cast<int16_t>(std::abs(oldFillPen));
  pens.newFillPen = static_cast<int16_t>(std::abs(newFillPen));
  pens.oldFill = oldFill == kKeep ? -1 : oldFill;
  pens.newFill = newFill;
  ReplSymbImPens(p.image, p.imageSize, pens);
}

void Refill(SymbPatch& p, int16_t pen) {
  if (p.image != nullptr) RefillSymbImOutline(p.image, p.imageSize, static_cast<int16_t>(std::abs(pen)));
}

void ScaleHeightBy(SymbPatch& p, double oldH, double newH) {
  if (oldH > kEps && newH > kEps && std::fabs(newH - oldH) > kEps) p.sy->sizeY *= newH / oldH;
}

// The vertical scale that shows a height of newH: against the image's own height at scale 1, or
// (a symbol without an image box) by the ratio to the old height.
void ScaleToHeight(SymbPatch& p, double oldH, double newH) {
  const double imH = p.box[3] - p.box[1];
  if (p.hasBox && imH > kEps && newH > kEps) p.sy->sizeY = newH / imH;
  else ScaleHeightBy(p, oldH, newH);
}

// The horizontal scale multiplied by ratio, the symbol staying centred where it was.
void ScaleWidthCentred(SymbPatch& p, double ratio) {
  if (!(ratio > kEps) || !std::isfinite(ratio) || std::fabs(ratio - 1.0) <= kEps) return;
  const double mid = p.hasBox ? (p.box[0] + p.box[2]) / 2.0 : 0.0;
  const double centre = p.sy->pos.x + mid * p.sy->sizeX;
  p.sy->sizeX *= ratio;
  p.sy->pos.x = centre - mid * p.sy->sizeX;
}

void MoveUp(SymbPatch& p, double by) {
  if (std::fabs(by) > kEps) p.sy->pos.y += by;
}

// Parallel: 1, perpendicular: 2, oblique: 0, for an element's unit direction against the section.
int SectionRelation(Coord elemDir, Coord dir) {
  const double dot = std::fabs(elemDir.x * dir.x + elemDir.y * dir.y);
  if (dot > 1.0 - kEps) return 1;
  if (dot < kEps) return 2;
  return 0;
}

// The comparison functions: the old and new floor-plan records under the changed set substituted
// into the symbol's image and its scale and position. Each returns the vertical move of the symbol
// (walls move their openings' symbols by it).
double ChVirtSyWall(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const Wall o = e.Old<Wall>(), n = e.New<Wall>();
  if ((m & (0x100 | 0x200)) != 0) Repl(p, o.head.state, n.head.state, o.fillPen, n.fillPen);
  if ((m & 0x80) != 0) {
    // A composite (0 or less) shows as fill 255 in a cut: then every fill of the image becomes 255.
    if (o.fillInd <= 0 || n.fillInd <= 0) Repl(p, kKeep, 0, kKeep, 0, 0, 255);
    else Repl(p, kKeep, 0, kKeep, 0, o.fillInd, n.fillInd);
  }
  if ((m & 0x6020) != 0 && SectionRelation(Coord{n.dirX, n.dirY}, p.dir) != 1) Refill(p, n.fillPen);
  if ((m & 0x800) != 0) ScaleToHeight(p, o.height, n.height);
  double rise = 0.0;
  if ((m & 0x1000) != 0) {
    rise = (e.newLevel + n.bottom) - (e.oldLevel + o.bottom);
    MoveUp(p, rise);
  }
  if ((m & 0x40) != 0) p.sy->head.layer = n.head.layer;
  return std::fabs(rise) > kEps ? rise : 0.0;
}

double ChVirtSyColu(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const Colu o = e.Old<Colu>(), n = e.New<Colu>();
  if ((m & (0x1 | 0x2)) != 0) Repl(p, o.head.state, n.head.state, o.coreFillPen, n.coreFillPen);
  if ((m & 0x8) != 0) {
    Repl(p, kKeep, 0, kKeep, 0, o.coreFill, n.coreFill);
    Repl(p, kKeep, 0, kKeep, 0, o.veneerFill, n.veneerFill);
  }
  if ((m & 0x2000) != 0) Repl(p, kKeep, 0, o.veneerFillPen, n.veneerFillPen);
  const int rel = SectionRelation(Coord{n.rotCos, n.rotSin}, p.dir);
  const bool sizesDiffer = std::fabs(o.coreSizeX - n.coreSizeX) > kEps || std::fabs(o.coreSizeY - n.coreSizeY) > kEps ||
                           std::fabs(o.veneerThick - n.veneerThick) > kEps;
  if (sizesDiffer || (rel == 0 && (m & 0x1030) != 0)) Refill(p, n.coreFillPen);
  if ((m & 0x40) != 0) ScaleHeightBy(p, o.height, n.height);
  // The width across the section: the core size seen along it plus twice the veneer.
  if (rel == 1 && (m & (0x20 | 0x4000)) != 0) {
    ScaleWidthCentred(p, (n.coreSizeX + 2.0 * n.veneerThick) / (o.coreSizeX + 2.0 * o.veneerThick));
  } else if (rel == 2 && (m & (0x10 | 0x4000)) != 0) {
    ScaleWidthCentred(p, (n.coreSizeY + 2.0 * n.veneerThick) / (o.coreSizeY + 2.0 * o.veneerThick));
  }
  if ((m & 0x80) != 0) MoveUp(p, (e.newLevel + n.bottom) - (e.oldLevel + o.bottom));
  if ((m & 0x200) != 0) p.sy->head.layer = n.head.layer;
  return 0.0;
}

double ChVirtSyOpening(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const Wind o = e.Old<Wind>(), n = e.New<Wind>();
  if ((m & 0x20) != 0) Repl(p, o.head.state, n.head.state);
  if ((m & (0x1 | 0x20000)) != 0) Refill(p, n.head.state);
  if ((m & 0x4) != 0) ScaleHeightBy(p, o.height, n.height);
  if ((m & 0x2) != 0 && o.width > kEps) ScaleWidthCentred(p, n.width / o.width);
  if ((m & 0x808) != 0) MoveUp(p, (e.newLevel + n.sillHeight) - (e.oldLevel + o.sillHeight));
  return 0.0;
}

double ChVirtSyLibPart(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const Symb o = e.Old<Symb>(), n = e.New<Symb>();
  if ((m & 0x40) != 0) Repl(p, o.head.state, n.head.state);
  if ((m & 0x181e) != 0) Refill(p, n.head.state);
  if ((m & 0x20) != 0) MoveUp(p, (e.newLevel + n.elev) - (e.oldLevel + o.elev));
  if ((m & 0x400) != 0) p.sy->head.layer = n.head.layer;
  return 0.0;
}

double ChVirtSyCeil(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const Ceil o = e.Old<Ceil>(), n = e.New<Ceil>();
  if ((m & 0x4) != 0) Repl(p, o.poly.pen, n.poly.pen);
  if ((m & 0x800) != 0) Repl(p, kKeep, 0, kKeep, 0, o.poly.fill, n.poly.fill);
  // The slab's symbol stands from its underside up by its thickness.
  if ((m & 0x1) != 0) ScaleHeightBy(p, o.thick, n.thick);
  if ((m & (0x1 | 0x2)) != 0) MoveUp(p, (e.newLevel + n.elev - n.thick) - (e.oldLevel + o.elev - o.thick));
  if ((m & 0x8) != 0) p.sy->head.layer = n.head.layer;
  return 0.0;
}

double ChVirtSyOldRoof(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const OldRoof o = e.Old<OldRoof>(), n = e.New<OldRoof>();
  if ((m & 0x2) != 0) Repl(p, o.head.state, n.head.state);
  if ((m & 0xf10) != 0) Refill(p, n.head.state);
  if ((m & 0x20) != 0) MoveUp(p, (e.newLevel + n.pivotElev) - (e.oldLevel + o.pivotElev));
  if ((m & 0x8) != 0) p.sy->head.layer = n.head.layer;
  return 0.0;
}

double ChVirtSyNewRoof(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  const NewRoof o = e.Old<NewRoof>(), n = e.New<NewRoof>();
  if ((m & 0x2) != 0) Repl(p, o.poly.pen, n.poly.pen);
  if ((m & 0x2000) != 0) Repl(p, kKeep, 0, kKeep, 0, o.poly.fill, n.poly.fill);
  if ((m & (0x8 | 0x10)) != 0) Refill(p, n.poly.pen);
  if ((m & 0x20) != 0) MoveUp(p, (e.newLevel + n.pivotHeight) - (e.oldLevel + o.pivotHeight));
  if ((m & 0x200) != 0) p.sy->head.layer = n.head.layer;
  return 0.0;
}

double CompareVirtSy(SymbPatch& p, const ElemPair& e, SettingsMask m) {
  switch (e.type) {
    case kWallType: return ChVirtSyWall(p, e, m);
    case kWall2Type: {
      // The second kind of wall: its pen and its layer, as the wall dialog's bits say.
      const ElemHead o = e.Old<ElemHead>(), n = e.New<ElemHead>();
      if ((m & 0x100) != 0) Repl(p, o.state, n.state);
      if ((m & 0x40) != 0) p.sy->head.layer = n.layer;
      return 0.0;
    }
    case kColuType: return ChVirtSyColu(p, e, m);
    case kWindType:
    case kDoorType: return ChVirtSyOpening(p, e, m);
    case kSymbType:
    case kLightType: return ChVirtSyLibPart(p, e, m);
    case kCeilType: return ChVirtSyCeil(p, e, m);
    case kOldRoofType: return ChVirtSyOldRoof(p, e, m);
    case kNewRoofType: return ChVirtSyNewRoof(p, e, m);
    default: return 0.0;
  }
}

// A copy of symbol sy in a new record with its own image; 0 when none could be had (the abort flag
// is raised then).
int32_t CopySymbol(int32_t sy) {
  int32_t j = 0;
  DupSymbKind(sy, &j, false, 5);
  if (MemFullFlag() != 0 || j == 0) {
    SetMemFullFlag();
    return 0;
  }
  return j;
}

// The renewed symbol stored in place of the old one: erased, stored, mapped, the old one removed
// undoably, the change logged, drawn unless its layer is hidden.
void StoreRenewedSymbol(int32_t oldSy, int32_t newSy, VirtSy* r) {
  DrawElemAs(kVirtSyType, oldSy, true);
  PutSymbKindRec(newSy, r, 5);
  UpdObjExtent(newSy, nullptr, 5);
  MapElemIndex(kVirtSyType, oldSy, newSy);
  RmveVirtSy(oldSy);
  LogElemChange(kVirtSyChange, newSy);
  const ElemHead* h = GetElemRec(kVirtSyType, newSy);
  if (h != nullptr && !IsToolLayerHidden(h->layer)) DrawElemAs(kVirtSyType, newSy, false);
}

// The symbols of the wall's doors and windows (by the collected unique ids) moved up or down with
// it, each renewed and remembered for its mark flag.
void MoveWallOpeningSymbs(const std::vector<int32_t>& openingIds, double rise) {
  const int32_t count = CountOf(kVirtSyType);
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
      const VirtSy s = ReadSy(i);
      if (s.head.state <= 0 || s.vsTypeCode != type) continue;
      bool listed = false;
      for (int32_t id : openingIds) listed = listed || id == s.vsElemInd;
      if (!listed) continue;
      const int32_t j = CopySymbol(i);
      if (j == 0) return;
      VirtSy r = ReadSy(j);
      r.pos.y += rise;
      StoreRenewedSymbol(i, j, &r);
      gMovedOpeningSymbs.push_back(j);
    }
  }
}

// Renews the marked symbols after a settings change: a fresh image from the recut when it worked,
// else the comparison functions' patched copy of the old image.
void ChVirtSy_Elem(const VirtSyLists& l, const std::vector<ElemPair>& pairs, Coord dir) {
  const bool recut = RecutVirtSyElems(l, pairs);
  const SettingsMask mask = LastSettingsMask();
  double wallRise = 0.0;
  std::vector<int32_t> wallOpeningIds;
  for (int32_t i = 1; i <= l.count && MemFullFlag() == 0; ++i) {
    if (!Listed(l, i) || NewOf(l, i) == 0 || pairs[i].type == 0 || !InTable(kVirtSyType, i)) continue;
    const int32_t j = CopySymbol(i);
    if (j == 0) break;
    VirtSy r = ReadSy(j);
    SymbPatch p{&r, nullptr, 0, {0, 0, 0, 0}, false, dir};
    p.hasBox = GetVirtSyImSize(r, p.box);
    p.image = r.symbImage > 0 ? GetSymbImMemoData(r.symbImage, &p.imageSize) : nullptr;
    if (p.image == nullptr) WriteDebugMsg("ChVirtSy_Elem : symbImHdl == nil !!!");
    const double rise = CompareVirtSy(p, pairs[i], mask);
    // The symbol keeps its source's first material: a material changed in the settings reaches it.
    r.material = ElemFirstMaterial(reinterpret_cast<const ElemHead*>(pairs[i].newRec),
                                   static_cast<ElemTypeCode>(pairs[i].type));
    if (recut) {
      // A fresh image at scale 1 replaces the patched copy when the section could be cut again.
      int32_t memo = 0;
      Coord pos{};
      if (TakeFreshSectImage(pairs[i].type, NewOf(l, i), pairs[i].New<ElemHead>().unId, &memo, &pos)) {
        r.symbImage = memo;
        r.pos = pos;
        r.sizeX = r.sizeY = 1.0;
      }
    }
    StoreRenewedSymbol(i, j, &r);
    if (pairs[i].type == kWallType && rise != 0.0) {
      wallRise = rise;
      for (int32_t id : gOpeningIds) wallOpeningIds.push_back(id);
    }
  }
  if (wallRise != 0.0 && MemFullFlag() == 0) MoveWallOpeningSymbs(wallOpeningIds, wallRise);
  if (recut) GetSectImageHooks().dropSectElemModel();
  for (int32_t sy : gMovedOpeningSymbs) SetElemSelFlag(kVirtSyType, sy, true);
}

// Renews the marked symbols after a pen and layer change: the pens of the images substituted from
// each element's old to its new pens, the new layer taken; no recut.
void ChVirtSyPenLayer(const VirtSyLists& l, const std::vector<ElemPair>& pairs) {
  const PenLayerChange& pl = SelPenLayerChange();
  for (int32_t i = 1; i <= l.count && MemFullFlag() == 0; ++i) {
    if (!Listed(l, i) || NewOf(l, i) == 0 || pairs[i].type == 0 || !InTable(kVirtSyType, i)) continue;
    const int32_t j = CopySymbol(i);
    if (j == 0) break;
    VirtSy r = ReadSy(j);
    if (pl.pen != 0) {
      SymbPatch p{&r, nullptr, 0, {0, 0, 0, 0}, false, {}};
      p.image = r.symbImage > 0 ? GetSymbImMemoData(r.symbImage, &p.imageSize) : nullptr;
      const ElemPair& e = pairs[i];
      switch (e.type) {
        case kWallType: {
          const Wall o = e.Old<Wall>(), n = e.New<Wall>();
          Repl(p, o.head.state, n.head.state, o.fillPen, n.fillPen);
          break;
        }
        case kColuType: {
          const Colu o = e.Old<Colu>(), n = e.New<Colu>();
          Repl(p, o.head.state, n.head.state, o.coreFillPen, n.coreFillPen);
          Repl(p, kKeep, 0, o.veneerFillPen, n.veneerFillPen);
          break;
        }
        case kCeilType: Repl(p, e.Old<Ceil>().poly.pen, e.New<Ceil>().poly.pen); break;
        case kNewRoofType: Repl(p, e.Old<NewRoof>().poly.pen, e.New<NewRoof>().poly.pen); break;
        default: Repl(p, e.Old<ElemHead>().state, e.New<ElemHead>().state); break;
      }
    }
    if (pl.layer != 0) r.head.layer = pl.layer;
    StoreRenewedSymbol(i, j, &r);
  }
}

}  // namespace

void ReplSymbImPens(char* data, int32_t size, const SymbImPens& p) {
  if (data == nullptr || size < kSym2DHeaderSize) return;
  auto swap = [](uint8_t* pen, int16_t from, int16_t to) {
    if (from < 0 || *pen == 0) return;
    if (from == 0 || *pen == from) *pen = static_cast<uint8_t>(to);
  };
  int32_t at = kSym2DHeaderSize;
  while (at <= size - kSym2DEndSize) {
    Sym2DRecHead head;
    std::memcpy(&head, data + at, sizeof head);
    if (head.kind == kSym2DEnd || head.length < kSym2DEndSize || head.length > size - at) return;
    char* rec = data + at;
    switch (head.kind) {
      case kSym2DLine: case kSym2DArc: case kSym2DText: case kSym2DSpline: case kSym2DPict:
        swap(reinterpret_cast<uint8_t*>(rec + 5), p.oldPen, p.newPen);
        break;
      case kSym2DFill: {
        if (head.length < static_cast<int32_t>(sizeof(Sym2DFillRec))) break;
        Sym2DFillRec f;
        std::memcpy(&f, rec, sizeof f);
        swap(&f.pen, p.oldFillPen, p.newFillPen);
        swap(&f.pen100, p.oldPen, p.newPen);
        if (p.oldFill >= 0 && f.field104 > 0 && (p.oldFill == 0 || f.field104 == p.oldFill)) f.field104 = p.newFill;
        std::memcpy(rec, &f, sizeof f);
        break;
      }
      default: break;
    }
    at += head.length;
  }
}

bool ChVirtSySettings(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle) {
  const WinRef plan = FindWin(kFloorPlanWinKind);
  const WinRef section = DbWinRef();
  if (plan == nullptr || section == nullptr || section == plan) return false;
  if (mode == 0) {
    Beep(1);
    return false;
  }
  VirtSyLists lists;
  if (!NewVirtSyLists(&lists)) {
    Beep(1);
    return false;
  }
  gOpeningIds.clear();
  gMovedOpeningSymbs.clear();
  int16_t type = 0;
  int32_t primeElem = 0;
  if (mode > 0) {
    const int gathered = GatherVirtSysOfPrime(prime, lists, &type, &primeElem);
    if (gathered <= 0) {
      DisposeVirtSyLists(&lists);
      if (gathered == 0) OpenToolDefaultsOf(type);
      else Beep(1);
      return false;
    }
  } else if (!GatherPenLayerVirtSys(lists)) {
    DisposeVirtSyLists(&lists);
    return false;
  }
  const PenLayerChange pl = SelPenLayerChange();
  bool changed = false;
  std::vector<WallOpening> wallOpenings;
  std::vector<ElemPair> pairs(static_cast<size_t>(lists.count) + 1);
  {
    // The change is made in the floor plan's database, with selected flags and index maps of its own.
    SectionPlanSide side(section, plan);
    FlushSelMarks();
    SuspendSelMarks();
    if (NewSelFlags() == 0 && NewElemIndexMaps()) {
      // The doors and windows of the listed walls: their symbols follow a wall's symbol that moves,
      // and a pen and layer change may renew them.
      CollectOpeningIds(lists);
      if (mode < 0 && (pl.layer != 0 || pl.openings)) wallOpenings = FindWallOpenings();
      if (mode > 0) {
        // The apply function of the type takes the listed elements' old indexes as its list.
        tb::Handle list = nullptr;
        int32_t n = 0;
        if (NewHandleClearErr(&list, (lists.count + 1) * 4) == 0) {
          for (int32_t i = 1; i <= lists.count; ++i) {
            if (Listed(lists, i)) SetSlot<int32_t>(list, n++, OldOf(lists, i));
          }
          SetSlot<int32_t>(list, n, -1);
          const ApplySettingsProc proc = GetApplySettingsProc(ChangeCodeOfType(type));
          if (proc != nullptr) changed = proc(editable, editable, primeElem, ovr, list);
          KillHandle(&list);
        }
      } else {
        changed = PenLayerVirtSyElems(lists, wallOpenings);
      }
      if (changed) {
        MapVirtSyElemsToNew(lists);
        for (WallOpening& o : wallOpenings) {
          o.newInd = NewIndexOf(o.type, o.oldInd);
          if (o.newInd == 0) o.newInd = o.oldInd;
          if (!ReadElemPair(o.type, o.oldInd, o.newInd, &o.pair)) o.newInd = 0;
        }
        for (int32_t i = 1; i <= lists.count; ++i) {
          if (!Listed(lists, i) || NewOf(lists, i) == 0) continue;
          const int16_t t = static_cast<int16_t>(std::abs(TypeOf(lists, i)));
          if (!ReadElemPair(t, OldOf(lists, i), NewOf(lists, i), &pairs[static_cast<size_t>(i)])) {
            SetSlot<int32_t>(lists.newInd, i, 0);
          }
        }
      }
    } else {
      SetMemFullFlag();
    }
    FinishWinChanges();
    DisposeElemIndexMaps();
    DisposeSelFlags();
    side.Leave();
  }
  if (changed && MemFullFlag() == 0) {
    if (mode < 0 && !wallOpenings.empty()) AddOpeningVirtSys(lists, wallOpenings);
    // The openings added through their wall: their records, read while the plan was in use.
    for (int32_t i = 1; i <= lists.count; ++i) {
      if (TypeOf(lists, i) >= 0 || pairs[static_cast<size_t>(i)].type != 0) continue;
      SetSlot<int32_t>(lists.newInd, i, 0);
      for (const WallOpening& o : wallOpenings) {
        if (o.oldInd == OldOf(lists, i) && o.type == -TypeOf(lists, i) && o.newInd > 0) {
          SetSlot<int32_t>(lists.newInd, i, o.newInd);
          pairs[static_cast<size_t>(i)] = o.pair;
        }
      }
    }
    Coord dir{1.0, 0.0};
    GetSectionDir(section, nullptr, nullptr, &dir);
    if (mode < 0) ChVirtSyPenLayer(lists, pairs);
    else ChVirtSy_Elem(lists, pairs, dir);
    CurDbChange().lastChangeTime = GetStampTime();
  }
  DisposeVirtSyLists(&lists);
  return changed;
}
