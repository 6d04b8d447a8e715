#include "settings/dialogs/apply/virt_sy_settings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_index_maps.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/sym2d_layout.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/section_edits.h"
#include "geom/elem_extents.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "windows/window_list.h"

namespace {

int32_t CountOf(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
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

// What a renewed symbol takes over from its element's old and new records, read in the plan.
struct ElemChange {
  int16_t oldPen = 0, newPen = 0;
  int16_t oldFillPen = 0, newFillPen = 0;
  int16_t oldFill = 0, newFill = 0;
  int16_t newLayer = 0;
  bool layerChanged = false;
  // Walls: their height and bottom offset; slabs: their thickness and their top above the story.
  double oldHeight = 0.0, newHeight = 0.0;
  double oldBottom = 0.0, newBottom = 0.0;
};

// One symbol to renew: its index, the plan element behind it (old and new index) and its type
// (negative for an opening that takes part only through its wall).
struct SyEntry {
  int32_t sy = 0;
  int16_t type = 0;
  int32_t oldInd = 0, newInd = 0;
  ElemChange change;
};

ElemChange ReadChange(int16_t type, int32_t oldInd, int32_t newInd) {
  ElemChange c;
  const ElemTypeCode t = static_cast<ElemTypeCode>(type);
  if (!InTable(t, oldInd) || !InTable(t, newInd)) return c;
  const ElemHead* o = GetElemRec(t, oldInd);
  const ElemHead* n = GetElemRec(t, newInd);
  // A live record's state byte holds its pen; the old record is removed (its state negated).
  c.oldPen = static_cast<int16_t>(std::abs(o->state));
  c.newPen = static_cast<int16_t>(std::abs(n->state));
  c.newLayer = n->layer;
  c.layerChanged = o->layer != n->layer;
  if (type == kWallType) {
    Wall ow, nw;
    std::memcpy(&ow, o, sizeof ow);
    std::memcpy(&nw, n, sizeof nw);
    c.oldFillPen = ow.fillPen;
    c.newFillPen = nw.fillPen;
    // A composite (0 or less) shows as fill 255 in a symbol's cut.
    c.oldFill = ow.fillInd > 0 ? ow.fillInd : 255;
    c.newFill = nw.fillInd > 0 ? nw.fillInd : 255;
    c.oldHeight = ow.height;
    c.newHeight = nw.height;
    c.oldBottom = ow.bottom;
    c.newBottom = nw.bottom;
  } else if (type == kCeilType) {
    Ceil os, ns;
    std::memcpy(&os, o, sizeof os);
    std::memcpy(&ns, n, sizeof ns);
    c.oldHeight = os.thick;
    c.newHeight = ns.thick;
    // The slab's underside: its symbol stands from there up by the thickness.
    c.oldBottom = GetStoryLevel(os.head.story) + os.elev - os.thick;
    c.newBottom = GetStoryLevel(ns.head.story) + ns.elev - ns.thick;
  }
  return c;
}

// The recut of the section for the changed elements: the section cutter is not built, so it fails
// and the symbols are patched instead.
bool RecutVirtSyElems(const std::vector<SyEntry>& entries) {
  RecordStandInCall("RecutSectionElems", static_cast<int32_t>(entries.size()));
  return false;
}

// A renewed copy of symbol e.sy: a new record with its own image, patched to show the change.
void RenewSymbol(const SyEntry& e, bool penLayerOnly, int16_t newLayer, double* wallRise) {
  if (!InTable(kVirtSyType, e.sy)) return;
  int32_t j = 0;
  DupSymbKind(e.sy, &j, false, 5);
  if (MemFullFlag() != 0 || j == 0) {
    SetMemFullFlag();
    return;
  }
  VirtSy r = ReadSy(j);
  const ElemChange& c = e.change;
  SymbImPens pens;
  if (c.oldPen != c.newPen) {
    pens.oldPen = c.oldPen;
    pens.newPen = c.newPen;
  }
  if (c.oldFillPen != c.newFillPen) {
    pens.oldFillPen = c.oldFillPen;
    pens.newFillPen = c.newFillPen;
  }
  if (!penLayerOnly && c.oldFill != c.newFill) {
    pens.oldFill = c.oldFill;
    pens.newFill = c.newFill;
  }
  int32_t size = 0;
  char* data = r.symbImage > 0 ? GetSymbImMemoData(r.symbImage, &size) : nullptr;
  if (data != nullptr) ReplSymbImPens(data, size, pens);
  if (penLayerOnly) {
    if (newLayer != 0) r.head.layer = newLayer;
  } else {
    if (c.layerChanged) r.head.layer = c.newLayer;
    if (std::abs(e.type) == kCeilType) {
      // A slab's symbol stands from its underside up by its thickness.
      if (std::fabs(c.newHeight - c.oldHeight) > 0.0001 && c.oldHeight > 0.0001) r.sizeY *= c.newHeight / c.oldHeight;
      if (std::fabs(c.newBottom - c.oldBottom) > 0.0001) r.pos.y += c.newBottom - c.oldBottom;
    }
    if (std::abs(e.type) == kWallType) {
      // The wall's symbol stands from its bottom to its top: a new height scales it, a new bottom
      // moves it (and its openings' symbols with it).
      if (std::fabs(c.newHeight - c.oldHeight) > 0.0001 && c.oldHeight > 0.0001) r.sizeY *= c.newHeight / c.oldHeight;
      const double rise = c.newBottom - c.oldBottom;
      if (std::fabs(rise) > 0.0001) {
        r.pos.y += rise;
        if (wallRise != nullptr) *wallRise = rise;
      }
    }
  }
  PutSymbKindRec(j, &r, 5);
  UpdObjExtent(j, nullptr, 5);
  MapElemIndex(kVirtSyType, e.sy, j);
  RmveVirtSy(e.sy);
  LogElemChange(kVirtSyChange, j);
}

// The symbols of a wall's openings moved up or down with it.
void MoveWallOpeningSymbs(const std::vector<int32_t>& openingIds, double rise) {
  const int32_t count = CountOf(kVirtSyType);
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    const VirtSy s = ReadSy(i);
    if (s.head.state <= 0 || !IsOpeningType(s.vsTypeCode)) continue;
    bool listed = false;
    for (int32_t id : openingIds) listed = listed || id == s.vsElemInd;
    if (!listed) continue;
    int32_t j = 0;
    DupSymbKind(i, &j, false, 5);
    if (MemFullFlag() != 0 || j == 0) return;
    VirtSy r = ReadSy(j);
    r.pos.y += rise;
    PutSymbKindRec(j, &r, 5);
    UpdObjExtent(j, nullptr, 5);
    MapElemIndex(kVirtSyType, i, j);
    RmveVirtSy(i);
    LogElemChange(kVirtSyChange, j);
  }
}

std::vector<int32_t> SelectedSymbols() {
  std::vector<int32_t> out;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (GetSelItem(pos, &e) && e.kind == kSelKindVirtSy && InTable(kVirtSyType, e.index)) out.push_back(e.index);
  }
  return out;
}

// The plan element a live symbol stands for, within the plan's table; 0 when none.
int32_t PlanElemOf(const VirtSy& s) {
  if (s.head.state <= 0 || s.vsElemInd == 0) return 0;
  int32_t ind = 0;
  const ElemHead* h = FindPlanElemByUnId(s.vsTypeCode, s.vsElemInd, &ind);
  if (h == nullptr || h->state <= 0 || ind > GetElemCount(static_cast<ElemTypeCode>(s.vsTypeCode), nullptr, true)) {
    return 0;
  }
  return ind;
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

// The unique ids of the doors and windows of the listed walls (read in the plan).
std::vector<int32_t> OpeningIdsOfWalls(const std::vector<SyEntry>& entries) {
  std::vector<int32_t> out;
  tb::Handle ids = nullptr;
  int32_t count = 0, capacity = 0;
  std::vector<int32_t> done;
  for (const SyEntry& e : entries) {
    if (e.type != kWallType) continue;
    bool seen = false;
    for (int32_t w : done) seen = seen || w == e.oldInd;
    if (seen) continue;
    done.push_back(e.oldInd);
    AddWallOpeningIds(e.oldInd, &count, &ids, &capacity);
  }
  for (int32_t k = 0; k < count && ids != nullptr; ++k) {
    int32_t id;
    std::memcpy(&id, *ids + int64_t{k} * 4, 4);
    out.push_back(id);
  }
  DisposeHdl1(&ids);
  return out;
}

// The new index of an element after the apply functions (a renewed record renewed once more
// followed once).
int32_t NewIndexOf(int16_t type, int32_t oldInd) {
  const ElemTypeCode t = static_cast<ElemTypeCode>(type);
  int32_t n = MappedElemIndex(t, oldInd);
  if (n == 0) return 0;
  const int32_t again = MappedElemIndex(t, n);
  if (again > 0 && again <= CountOf(t)) n = again;
  return n;
}

// The pen and layer change of the listed plan elements, each once: the doors and windows first (with
// the openings flag also those of the listed walls), then the others.
bool PenLayerVirtSyElems(const std::vector<SyEntry>& entries, const std::vector<int32_t>& wallOpeningIds) {
  const PenLayerChange& pl = SelPenLayerChange();
  bool changed = false;
  std::vector<std::pair<int16_t, int32_t>> done;
  auto once = [&](int16_t type, int32_t ind) {
    if (ind < 1 || !InTable(static_cast<ElemTypeCode>(type), ind) || GetElemRec(static_cast<ElemTypeCode>(type), ind)->state <= 0) {
      return;
    }
    for (const auto& d : done) {
      if (d.first == type && d.second == ind) return;
    }
    done.emplace_back(type, ind);
    const ApplySettingsProc proc = GetApplySettingsProc(ChangeCodeOfType(type));
    if (proc != nullptr && proc(-1, 0, ind, nullptr, nullptr)) changed = true;
  };
  if (pl.pen != 0) {
    if (pl.openings) {
      for (int32_t id : wallOpeningIds) {
        int32_t ind = 0;
        if (FindElemByUnId(kWindType, id, &ind) != nullptr) once(kWindType, ind);
        else if (FindElemByUnId(kDoorType, id, &ind) != nullptr) once(kDoorType, ind);
      }
    }
    for (const SyEntry& e : entries) {
      if (IsOpeningType(e.type)) once(e.type, e.oldInd);
    }
    if (changed) {
      EditUpdDimLinkFlags();
      EditUpdAssocDims(false, false);
      EditClearDimLinkFlags();
      GrowElemIndexMaps();
    }
  }
  for (const SyEntry& e : entries) {
    if (e.type > 0 && !IsOpeningType(e.type)) once(e.type, e.oldInd);
  }
  return changed || !done.empty();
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
  std::vector<SyEntry> entries;
  int16_t type = 0;
  if (mode > 0) {
    if (!InTable(kVirtSyType, prime) || PlanElemOf(ReadSy(prime)) == 0 || ChangeCodeOfType(ReadSy(prime).vsTypeCode) == 0) {
      Beep(1);
      return false;
    }
    type = ReadSy(prime).vsTypeCode;
    for (int32_t sy : SelectedSymbols()) {
      const VirtSy s = ReadSy(sy);
      if (s.vsTypeCode != type) continue;
      const int32_t ind = PlanElemOf(s);
      if (ind == 0 || CheckElemEditRight(kVirtSyType, sy, 0, false) != kEditRightOk) continue;
      entries.push_back(SyEntry{sy, type, ind, 0, {}});
    }
    if (entries.empty()) {
      OpenToolDefaultsOf(type);
      return false;
    }
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    for (int32_t sy : SelectedSymbols()) {
      const VirtSy s = ReadSy(sy);
      const int32_t ind = PlanElemOf(s);
      if (ind == 0 || ChangeCodeOfType(s.vsTypeCode) == 0) continue;
      if (IsOpeningType(s.vsTypeCode) && pl.pen == 0) continue;
      entries.push_back(SyEntry{sy, s.vsTypeCode, ind, 0, {}});
    }
    if (entries.empty()) return false;
  }
  const PenLayerChange pl = SelPenLayerChange();
  // With the openings flag or a new layer, the symbols of the walls' doors and windows are renewed
  // too: the candidates are read here, in the section's table.
  std::vector<SyEntry> candidates;
  if (mode < 0 && (pl.layer != 0 || pl.openings)) {
    for (int32_t i = 1; i <= CountOf(kVirtSyType); ++i) {
      const VirtSy s = ReadSy(i);
      if (s.head.state <= 0 || !IsOpeningType(s.vsTypeCode)) continue;
      bool listed = false;
      for (const SyEntry& e : entries) listed = listed || e.sy == i;
      // The unique id rides in oldInd until the plan's index is known.
      if (!listed) candidates.push_back(SyEntry{i, static_cast<int16_t>(-s.vsTypeCode), s.vsElemInd, 0, {}});
    }
  }
  bool changed = false;
  std::vector<int32_t> openingIds;
  std::vector<SyEntry> more;
  {
    SectionPlanSide side(section, plan);
    if (NewSelFlags() == 0 && NewElemIndexMaps()) {
      openingIds = OpeningIdsOfWalls(entries);
      for (const SyEntry& c : candidates) {
        bool ofWall = false;
        for (int32_t id : openingIds) ofWall = ofWall || id == c.oldInd;
        int32_t ind = 0;
        if (ofWall && FindElemByUnId(static_cast<ElemTypeCode>(-c.type), c.oldInd, &ind) != nullptr) {
          more.push_back(SyEntry{c.sy, c.type, ind, 0, {}});
        }
      }
      if (mode > 0) {
        tb::Handle list = NewHdl(static_cast<int32_t>((entries.size() + 1) * 4));
        if (list != nullptr) {
          for (size_t k = 0; k < entries.size(); ++k) std::memcpy(*list + k * 4, &entries[k].oldInd, 4);
          const int32_t end = -1;
          std::memcpy(*list + entries.size() * 4, &end, 4);
          const ApplySettingsProc proc = GetApplySettingsProc(ChangeCodeOfType(type));
          if (proc != nullptr) changed = proc(editable, editable, entries.front().oldInd, ovr, list);
          DisposeHdl1(&list);
        } else {
          SetMemFullFlag();
        }
      } else {
        changed = PenLayerVirtSyElems(entries, openingIds);
      }
      if (changed) {
        for (SyEntry& e : entries) {
          e.newInd = NewIndexOf(e.type, e.oldInd);
          if (e.newInd > 0) e.change = ReadChange(e.type, e.oldInd, e.newInd);
        }
        for (SyEntry& e : more) {
          const int16_t t = static_cast<int16_t>(-e.type);
          e.newInd = NewIndexOf(t, e.oldInd);
          if (e.newInd == 0) e.newInd = e.oldInd;
          e.change = ReadChange(t, e.oldInd, e.newInd);
        }
      }
    } else {
      SetMemFullFlag();
    }
    DisposeElemIndexMaps();
    DisposeSelFlags();
    side.Leave();
  }
  if (!changed || MemFullFlag() != 0) return changed;
  entries.insert(entries.end(), more.begin(), more.end());
  RecutVirtSyElems(entries);
  double rise = 0.0;
  for (const SyEntry& e : entries) {
    if (MemFullFlag() != 0) break;
    if (e.newInd == 0) continue;
    // The openings that take part through their wall keep their own pen unless it changed.
    RenewSymbol(e, mode < 0, pl.layer, e.type == kWallType ? &rise : nullptr);
  }
  if (rise != 0.0 && MemFullFlag() == 0) MoveWallOpeningSymbs(openingIds, rise);
  return changed;
}
