#include "settings/dialogs/apply/wall_apply.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/wall_side_offsets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/wall_ends.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "settings/dialogs/wall_colu_dlgs.h"
#include "settings/elem_settings.h"
#include "tools/tool_records.h"
#include "tools/wall_make.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

constexpr uint8_t kWallKinds[] = {1, 2, 3};
constexpr uint8_t kWall2Kinds[] = {21, 55, 56};
constexpr double kEps = 0.0001;

Wall ReadWall(int32_t ind) {
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  return w;
}

// The window dimensions of the wall's doors and windows follow its new faces. The chains come from
// stored data: each walk stops after as many steps as its table has records.
void UpdWallWinDims(const Wall& wall) {
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    const int32_t n = GetElemCount(type, nullptr, false);
    int32_t op = type == kWindType ? wall.firstWind : wall.firstDoor;
    for (int32_t steps = 0; op >= 1 && op <= n && steps < n; ++steps) {
      Wind rec;
      std::memcpy(&rec, GetElemRec(type, op), sizeof rec);
      if (rec.winDim > 0) EditUpdWinDim(rec.winDim);
      op = rec.nextLink;
    }
  }
}

// Stores a changed copy, takes the old wall out, logs the change and joins the copy to its
// neighbours.
void FinishWallCopy(int32_t old, int32_t copy, Wall* rec, bool geometry) {
  UpdWallExtent(rec);
  PutWallRec(copy, rec);
  if (geometry) UpdWallWinDims(*rec);
  UnlinkWall(old);
  RmveWall(old);
  LogElemChange(kWallChange, copy);
  JoinWallNodes(copy, 1, false);
}

// Inject (mode 0) and pen/layer (mode < 0): one wall, no dialog.
bool ChOneWall(int32_t mode, int32_t prime) {
  if (prime < 1 || prime > GetElemCount(kWallType, nullptr, false)) return false;
  if (CheckElemEditRight(kWallType, prime, 2, mode == 0) != 0) return false;
  int32_t copy = 0;
  DupWall(prime, &copy, false);
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return false;
  }
  DrawElemAs(kWallType, prime, true);
  Wall rec = ReadWall(copy);
  if (mode == 0) {
    // As a newly drawn wall would get them, but the reference kind and the ID text stay.
    char id[sizeof rec.idText];
    std::memcpy(id, rec.idText, sizeof id);
    WallFromSettings(&rec, ToolDefaults().wall, false);
    std::memcpy(rec.idText, id, sizeof id);
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    if (pl.pen != 0) {
      rec.head.state = pl.pen;
      rec.fillPen = pl.pen;
    }
    if (pl.layer != 0) rec.head.layer = pl.layer;
    PenLayerToLabel(rec.label);
  }
  SetElemSelFlag(kWallType, prime, true);
  FinishWallCopy(prime, copy, &rec, mode == 0);
  if (!IsToolLayerHidden(rec.head.layer)) {
    DrawElemAs(kWallType, copy, false);
    ClearMemFullFlag();  // a drawing failure only shows; the change stands
  }
  if (mode == 0) SelOpeningsOfSelWalls(prime);
  return true;
}

Wall2 ReadWall2(int32_t ind) {
  Wall2 w;
  std::memcpy(&w, GetElemRec(kWall2Type, ind), sizeof w);
  return w;
}

// Stores a changed Wall2 copy, takes the old one out of its connections and removes it, logs the
// change and links the copy with the Wall2s around it. False (the flag set) when the copy's outline
// could not be written: the step is then taken back.
bool FinishWall2Copy(int32_t old, int32_t copy, Wall2* rec, bool geometry) {
  if (geometry && (rec->outlineKind == 0 || rec->outlineKind == 1)) {
    if (!StoreWall2BandOutline(rec)) {
      SetMemFullFlag();
      return false;
    }
    UpdMemoCheckSum(rec->baseOutline.poly);
  }
  UpdWall2Extent(rec);
  PutWall2Rec(copy, rec);
  if (geometry) UpdWall2WinDims(copy);
  UnlinkWall2(old);
  RmveWall2(old);
  LogElemChange(kWall2Change, copy);
  UpdWall2Links(copy, 1, 0);
  return true;
}

// Inject (mode 0) and pen/layer (mode < 0) of one Wall2.
bool ChOneWall2(int32_t mode, int32_t prime) {
  if (prime < 1 || prime > GetElemCount(kWall2Type, nullptr, false)) return false;
  if (CheckElemEditRight(kWall2Type, prime, 2, mode == 0) != 0) return false;
  int32_t copy = 0;
  DupWall2(prime, &copy, false);
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return false;
  }
  DrawElemAs(kWall2Type, prime, true);
  Wall2 rec = ReadWall2(copy);
  if (mode == 0) {
    // As a newly drawn Wall2 would get them, but the reference kind and the ID text stay; its
    // direction of entry keeps the thicker end where it was.
    char id[sizeof rec.idText];
    std::memcpy(id, rec.idText, sizeof id);
    Wall2FromSettings(&rec, ToolDefaults().wall2, false);
    if (rec.forwardFlag == 0) {
      std::swap(rec.begThick, rec.endThick);
      std::swap(rec.begOffset, rec.endOffset);
    }
    std::memcpy(rec.idText, id, sizeof id);
    SetWall2EdgeCodes(&rec);
  } else {
    const PenLayerChange& pl = SelPenLayerChange();
    if (pl.pen != 0) {
      rec.head.state = pl.pen;
      rec.fillPen = pl.pen;
    }
    if (pl.layer != 0) rec.head.layer = pl.layer;
    PenLayerToLabel(rec.label);
  }
  SetElemSelFlag(kWall2Type, prime, true);
  if (!FinishWall2Copy(prime, copy, &rec, mode == 0)) return false;
  if (!IsToolLayerHidden(rec.head.layer)) {
    DrawElemAs(kWall2Type, copy, false);
    ClearMemFullFlag();  // a drawing failure only shows; the change stands
  }
  if (mode == 0) SelOpeningsOfSelWall2s(prime);
  return true;
}

}  // namespace

SettingsMask WallOverrideMask(const SettingsOverride& ovr, WallSettings* set) {
  SettingsMask mask = 0;
  if (ovr.setAttr) {
    mask |= 0x80;
    set->fill = ovr.attr;
    if (ovr.attr < 0) {
      const double thick = CompositeThick(ovr.attr);
      if (std::fabs(thick - set->thick) > kEps) {
        mask |= 0x2000;
        set->thick = thick;
      }
      if (thick < set->offset) {
        mask |= 0x4000;
        set->offset = 0.0;
      }
    }
  }
  if (ovr.setLayer) {
    mask |= 0x40;
    set->layer = ovr.layer;
  }
  if (ovr.setTop) mask |= 0x800;
  if (ovr.setBottom) mask |= 0x1000;
  return mask;
}

void WriteWallSettings(Wall* w, const WallSettings& set, SettingsMask mask, bool overridden, double storyLevel) {
  // The reference line's distance from the wall's side, from its values before the change.
  double refDist = GetWallSideOffs(w->skinOrder, w->thick, w->offset);
  if ((mask & 0x400) != 0 && w->firstGable != 0) {
    FreeGableChain(w->firstGable);
    w->firstGable = 0;
  }
  if ((mask & 0x2) != 0) std::memcpy(w->idText, set.idText, sizeof w->idText), w->idText[sizeof w->idText - 1] = 0;
  if ((mask & 0x4) != 0) w->material1 = set.material[0];
  if ((mask & 0x8) != 0) w->material2 = set.material[1];
  if ((mask & 0x10) != 0) w->material3 = set.material[2];
  if ((mask & 0x20) != 0) w->skinOrder = set.refKind;
  if ((mask & 0x40) != 0) w->head.layer = set.layer;
  if ((mask & 0x80) != 0) w->fillInd = set.fill;
  if ((mask & 0x100) != 0) w->head.state = static_cast<int8_t>(set.pen);
  if ((mask & 0x200) != 0) w->fillPen = set.fillPen;
  if ((mask & 0x8000) != 0) w->compPens = set.useCompPens;
  if ((mask & 0x2000) != 0) w->thick = set.thick;
  if ((mask & 0x4000) != 0) refDist = set.offset;
  if ((mask & (0x2000 | 0x4000 | 0x20)) != 0) w->offset = GetWallSideOffsNeg(w->skinOrder, w->thick, refDist);
  if (!overridden) {
    if ((mask & 0x800) != 0) w->height = set.height;
    if ((mask & 0x1000) != 0) w->bottom = set.bottom;
  } else {
    // Absolute elevations: a new bottom keeps the top where it was, a new top sets the height.
    if ((mask & 0x1000) != 0) {
      w->height -= set.bottom - storyLevel - w->bottom;
      w->bottom = set.bottom - storyLevel;
    }
    if ((mask & 0x800) != 0) w->height = set.height - w->bottom - storyLevel;
  }
}

bool ChWall_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode <= 0) return ChOneWall(mode, prime);
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  if (prime < 1 || prime > count) return false;
  const Wall primeWall = ReadWall(prime);
  WallSettings set;
  std::memset(&set, 0, sizeof set);
  GetWallSettings(&set, primeWall, true);
  if (set.refKind == 3) set.refKind = 2;  // both are the centre line
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = WallOverrideMask(*ovr, &set);
    // The override's elevations: the top in the height field, the bottom in the bottom field.
    set.height = ovr->top;
    set.bottom = ovr->bottom;
  } else {
    bool gables = primeWall.firstGable != 0;
    bool redraw = false;
    if (!WallSettingsDlg(&set, &gables, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  MarkElemsToChange(kWallType, kWallKinds, static_cast<int>(sizeof kWallKinds), count, list);
  DrawMarkedElems(kWallType, count, true);
  const bool geometry = (mask & (0x2000 | 0x4000 | 0x20)) != 0;
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(kWallType, i)) continue;
    CheckLongOper();
    int32_t copy = 0;
    DupWall(i, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      break;
    }
    Wall rec = ReadWall(copy);
    WriteWallSettings(&rec, set, mask, ovr != nullptr, GetViewStoryLevel(rec.head.story));
    FinishWallCopy(i, copy, &rec, geometry);
    if ((mask & 0x2) != 0) UpdLabelText(rec.label, rec.idText);
  }
  DrawMarkedElems(kWallType, count, false);
  EndLongOper();
  if (MemFullFlag() == 0) SelOpeningsOfSelWalls(count);
  return MemFullFlag() == 0;
}

void SetWall2EdgeCodes(Wall2* w) {
  const bool secondFace = w->refKind == 0 || w->refKind == 2;
  if (w->outlineKind == 0 || w->outlineKind == 1) {
    w->outlineKind = std::fabs(w->endThick - w->begThick) >= kEps ? 1 : 0;
  }
  w->refFaceVertex = secondFace ? -3 : -1;
  if (std::fabs(w->begOffset) < kEps && std::fabs(w->endOffset) < kEps) w->refFaceVertex = 1;
  if (std::fabs(w->begOffset + w->begThick) < kEps && std::fabs(w->endOffset + w->endThick) < kEps) {
    w->refFaceVertex = 3;
  }
  w->faceVertex1 = secondFace ? 3 : 1;
  w->faceVertex2 = secondFace ? 1 : 3;
}

void WriteWall2Settings(Wall2* w, const WallSettings& set, SettingsMask mask, bool overridden, double storyLevel) {
  // The reference line's distance from the wall's side at its begin, from its values before the
  // change.
  double refDist = GetWallSideOffs(w->refKind, w->begThick, w->begOffset);
  if ((mask & 0x400) != 0 && w->firstGable != 0) {
    FreeGableChain(w->firstGable);
    w->firstGable = 0;
  }
  if ((mask & 0x2) != 0) std::memcpy(w->idText, set.idText, sizeof w->idText), w->idText[sizeof w->idText - 1] = 0;
  if ((mask & 0x4) != 0) w->material1 = set.material[0];
  if ((mask & 0x8) != 0) w->material2 = set.material[1];
  if ((mask & 0x10) != 0) w->material3 = set.material[2];
  if ((mask & 0x20) != 0) w->refKind = set.refKind;
  if ((mask & 0x40) != 0) w->head.layer = set.layer;
  if ((mask & 0x80) != 0) w->fillInd = set.fill;
  if ((mask & 0x100) != 0) w->head.state = static_cast<int8_t>(set.pen);
  if ((mask & 0x200) != 0) w->fillPen = set.fillPen;
  if ((mask & 0x8000) != 0) w->byte245 = set.useCompPens;
  if ((mask & 0x2000) != 0) {
    // The dialog shows one thickness, the begin one: the end keeps the wall's own taper (an end that
    // would not be thicker than 0.0001 m makes a wall of one thickness).
    const double taper = w->endThick - w->begThick;
    w->begThick = set.thick;
    w->endThick = set.thick + taper >= kEps ? set.thick + taper : set.thick;
  }
  if ((mask & 0x4000) != 0) refDist = set.offset;
  if ((mask & (0x2000 | 0x4000 | 0x20)) != 0) {
    w->begOffset = GetWallSideOffsNeg(w->refKind, w->begThick, refDist);
    w->endOffset = GetWallSideOffsNeg(w->refKind, w->endThick, refDist);
    SetWall2EdgeCodes(w);
  }
  if (!overridden) {
    if ((mask & 0x800) != 0) w->height = set.height;
    if ((mask & 0x1000) != 0) w->bottom = set.bottom;
  } else {
    if ((mask & 0x1000) != 0) {
      w->height -= set.bottom - storyLevel - w->bottom;
      w->bottom = set.bottom - storyLevel;
    }
    if ((mask & 0x800) != 0) w->height = set.height - w->bottom - storyLevel;
  }
}

bool ChWall2_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list) {
  if (mode <= 0) return ChOneWall2(mode, prime);
  const int32_t count = GetElemCount(kWall2Type, nullptr, false);
  if (prime < 1 || prime > count) return false;
  const Wall2 primeWall = ReadWall2(prime);
  Wall2Settings set2;
  std::memset(&set2, 0, sizeof set2);
  GetWall2Settings(&set2, primeWall, true);
  // Walls of the second kind are shown in the wall dialog.
  WallSettings set;
  std::memset(&set, 0, sizeof set);
  Wall2SetsToWallSets(&set, set2);
  if (set.refKind == 3) set.refKind = 2;  // both are the centre line
  SettingsMask mask = 0;
  if (ovr != nullptr) {
    mask = WallOverrideMask(*ovr, &set);
    set.height = ovr->top;
    set.bottom = ovr->bottom;
  } else {
    bool gables = primeWall.firstGable != 0;
    bool redraw = false;
    if (!WallSettingsDlg(&set, &gables, mode, editable, &redraw, &mask)) return false;
  }
  LastSettingsMask() = mask;
  StartLongOper(120, false);
  MarkElemsToChange(kWall2Type, kWall2Kinds, static_cast<int>(sizeof kWall2Kinds), count, list);
  DrawMarkedElems(kWall2Type, count, true);
  const bool geometry = (mask & (0x2000 | 0x4000 | 0x20)) != 0;
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(kWall2Type, i)) continue;
    CheckLongOper();
    int32_t copy = 0;
    DupWall2(i, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      break;
    }
    Wall2 rec = ReadWall2(copy);
    WriteWall2Settings(&rec, set, mask, ovr != nullptr, GetViewStoryLevel(rec.head.story));
    if (!FinishWall2Copy(i, copy, &rec, geometry)) break;
    if ((mask & 0x2) != 0) UpdLabelText(rec.label, rec.idText);
  }
  DrawMarkedElems(kWall2Type, count, false);
  EndLongOper();
  if (MemFullFlag() == 0) SelOpeningsOfSelWall2s(count);
  return MemFullFlag() == 0;
}
