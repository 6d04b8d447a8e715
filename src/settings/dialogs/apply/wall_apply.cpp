#include "settings/dialogs/apply/wall_apply.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/wall_side_offsets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "settings/dialogs/wall_colu_dlgs.h"
#include "settings/elem_settings.h"
#include "tools/tool_records.h"
#include "tools/wall_make.h"
#include "walls/wall_node_join.h"

namespace {

constexpr uint8_t kWallKinds[] = {1, 2, 3};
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
  NoteWallLinks(copy);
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
  // The walls that rest on a changed wall are found through an index made once, not by a walk over
  // every wall for each one.
  BeginWallLinkIndex();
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
  EndWallLinkIndex();
  DrawMarkedElems(kWallType, count, false);
  EndLongOper();
  if (MemFullFlag() == 0) SelOpeningsOfSelWalls(count);
  return MemFullFlag() == 0;
}
