/*
 * Places one floor plan element for each usable loaded library part. Both layouts walk the part
 * list by number, stop with a beep unless the floor plan is in front, and pass over parts of other
 * kinds, missing parts and parts whose data do not load. An object or lamp is scaled, stored at
 * the grid's point, and the grid then moves on by its box. An opening first gets a wall of its
 * own, whose thickness and offset travel through the shared wall tool defaults, so those settings
 * are saved before the loop and put back after it.
 */
#include "shell/app/commands/lib_catalogue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "database/change_notify.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "geom/elem_extents.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/symbol_draw.h"
#include "settings/lib_default_recs.h"
#include "tools/coord_lock.h"
#include "tools/input_services.h"
#include "tools/opening_place.h"
#include "tools/tool_records.h"
#include "tools/wall_make.h"

namespace {

constexpr double kCatEps = 0.0001;
constexpr int16_t kCatBeep = 1000;
constexpr int16_t kWatchCursor = 2;
constexpr int16_t kCatObjTool = 7;
constexpr int16_t kCatLampTool = 8;
constexpr int16_t kCatObjKind = 3;
constexpr int16_t kCatLampKind = 4;
constexpr int16_t kHiddenLayerNote = 319;

// The data load comes last, so parts of the wrong kind or marked missing are turned away without
// it. Callers read the box, sizes and parameters only after a true result.
bool PartUsable(int32_t part, int16_t kindA, int16_t kindB, LoadedLibPartInfo* info) {
  if (!GetLoadedLibPart(part, info)) return false;
  if (info->kind != kindA && info->kind != kindB) return false;
  if ((info->flags & kLibPartMissing) != 0) return false;
  // A part whose data do not load is passed over.
  return LoadLibPartData(part) == 0;
}

// The part's own parameters (without A and B), a new handle or nil.
tb::Handle PartParameters(int32_t part) {
  // Starts as nil, so a call that sets nothing hands back nil; callers test for that before
  // storing.
  tb::Handle recs = nullptr;
  GetLibPartParList(part, nullptr, false, &recs, nullptr, nullptr, false);
  return recs;
}

void DisposeParams(tb::Handle* h) {
  if (*h != nullptr) DisposeHdl(*h);
  *h = nullptr;
}

}  // namespace

// For example, a part 9 of width 2 at x 20 puts the next at 23. If part 10 is then skipped, no
// break happens and the row runs on to part 20.
void AdvanceObjGrid(ObjCatalogueGrid* g, int32_t part, double w, double d) {
  if (d > g->rowHeight) g->rowHeight = d;
  if (g->p.x + w > g->widest) g->widest = g->p.x + w;
  if (part % 10 != 0) {
    g->p.x += w + 1.0;
  } else {
    g->p.x = g->left;
    g->p.y += g->rowHeight + 2.0;
    g->rowHeight = 0.0;
  }
  // A multiple of 100 is also a multiple of 10, so the row break above has already cleared
  // rowHeight; only its point is replaced here. widest is not reset, so with a right edge of 57
  // the new block starts at 60, clear of all earlier ones.
  if (part % 100 == 0) {
    g->p.y = 0.0;
    g->left = g->widest + 3.0;
    g->p.x = g->left;
  }
}

// Goes by placed openings, not part numbers, so skipped parts leave rows full: the eighth opening
// sends p to x 0, 4 further up in y.
void AdvanceOpeningGrid(Coord* p, int32_t count, double wallEndX) {
  if (count % 8 != 0) {
    p->x = wallEndX + 1.0;
  } else {
    p->x = 0.0;
    p->y += 4.0;
  }
}

// A box 2 wide with nominal size 1 gives sx 0.5. The epsilon tests keep a flat box from dividing
// by zero.
void CatalogueScale(double w, double d, double a, double b, bool keepsSize, double* sx, double* sy) {
  *sx = 1.0;
  *sy = 1.0;
  if (keepsSize) return;
  if (w > kCatEps) *sx = a / w;
  if (d > kCatEps) *sy = b / d;
}

// With l 0.3 and r 0.2, a saved thickness of 0.6 is kept; with 0.4 saved, a window gets 0.7 and a
// door 0.6.
double CatalogueWallThick(double l, double r, double saved, bool window) {
  if (l + r < saved) return saved;
  return window ? l + 2.0 * r : l + r + l / 3.0;
}

void FillObjFromDefaults(Symb* rec, const SymbSettings& defaults) {
  std::memset(rec, 0, sizeof *rec);
  rec->head.story = GetCurStory();
  LibElemFromSettings(rec, defaults, true);
}

int32_t PlaceLibObject(Coord p, const SymbSettings& defaults, int32_t part, tb::Handle parameters, int16_t tool,
                       int16_t kind, Coord boxCorner, double sx, double sy) {
  if (!CheckToolLayer(defaults.layer, tool)) return 0;
  SetCoordLock(0);
  const int32_t ind = kind == kCatLampKind ? NewLightInd() : NewSymbInd();
  if (ind == 0 || part == 0) return 0;
  Symb rec;
  FillObjFromDefaults(&rec, defaults);
  // Must follow the fill, which zeroes the record. The callers' values are scale factors from
  // CatalogueScale, not lengths.
  rec.sizeX = sx;
  rec.sizeY = sy;
  rec.kind = static_cast<uint8_t>(kind);
  rec.libInd = part;
  // The part's box corner lands on p.
  rec.pos = Coord{p.x - boxCorner.x, p.y - boxCorner.y};
  rec.head.unId = GetNewUnId();
  // Done before PutSymbKindRec, because addPar is part of the record written there.
  if (parameters != nullptr && GetHdlSize(parameters) > 0) StoreHandleMemo(&rec.addPar, parameters);
  UpdObjExtent(0, &rec, kind);
  PutSymbKindRec(ind, &rec, kind);
  // An element on a hidden layer is still stored and logged; only its drawing gives way to the
  // alert.
  if ((GetLayerFlags(rec.head.layer) & kLayerHidden) != 0) {
    NoteAlertStr(kHiddenLayerNote, 0, false);
  } else {
    DrawNewElem(kind == kCatLampKind ? kLightType : kSymbType, ind);
  }
  // Advances the tool's live ID text, not the caller's defaults. A text with no terminating zero
  // inside its field is left alone.
  SymbSettings* own = kind == kCatLampKind ? &ToolDefaults().obj[1] : &ToolDefaults().obj[0];
  if (std::memchr(own->name.text, 0, sizeof own->name.text) != nullptr) IncElemIdText(own->name.text);
  LogOneChangeStep(kind == kCatLampKind ? kLightChange : kSymbChange, ind);
  return ind;
}

void PlaceAllLibObjects() {
  const int32_t count = CountLoadedLibParts();
  if (count < 1) return;
  if (FrontWinKind() != kFloorPlanWinKind) {
    Beep(kCatBeep);
    return;
  }
  PushCursor(kWatchCursor);
  ObjCatalogueGrid grid;
  for (int32_t i = 1; i <= count; ++i) {
    LoadedLibPartInfo info{};
    if (!PartUsable(i, kLibKindObject, kLibKindLamp, &info)) continue;
    const bool lamp = info.kind == kLibKindLamp;
    // Copied afresh for each part, so it carries the ID text that the previous placement advanced.
    const SymbSettings defaults = lamp ? ToolDefaults().obj[1] : ToolDefaults().obj[0];
    Box box{};
    GetLibPartDef2DBox(i, &box);
    const double w = box.xMax - box.xMin, d = box.yMax - box.yMin;
    double a = 0.0, b = 0.0;
    GetLibPartSizes(i, nullptr, &a, &b, nullptr, nullptr);
    double sx = 1.0, sy = 1.0;
    CatalogueScale(w, d, a, b, (info.flags & kLibPartScripted) != 0, &sx, &sy);
    tb::Handle params = PartParameters(i);
    // Cleared for each part, so the count tested after placing belongs to this part alone.
    SetSymbolArcErrors(0);
    PlaceLibObject(grid.p, defaults, i, params, lamp ? kCatLampTool : kCatObjTool, lamp ? kCatLampKind : kCatObjKind,
                   Coord{box.xMin, box.yMin}, sx, sy);
    if (SymbolArcErrors() > 0) {
      char text[96];
      // The title is cut to 63 characters, so the line takes at most 79 bytes with its zero.
      std::snprintf(text, sizeof text, "Arc ERROR in <%.63s>", info.title);
      WriteDebugMsg(text);
    }
    DisposeParams(&params);
    AdvanceObjGrid(&grid, i, w, d);
    SpinBusyCursor();
  }
  PopCursor();
  SetSymbolArcErrors(-1);
}

void FillOpeningFromDefaults(Wind* rec, const OpeningSettings& defaults, int32_t part, int16_t kind) {
  std::memset(rec, 0, sizeof *rec);
  rec->head.state = static_cast<int8_t>(defaults.pen > 0 ? defaults.pen : 1);
  rec->head.layer = defaults.layer;
  rec->head.story = GetCurStory();
  rec->head.unId = GetNewUnId();
  rec->kind = static_cast<uint8_t>(kind);
  rec->libInd = part;
  rec->width = defaults.width;
  rec->height = defaults.height;
  rec->sillHeight = defaults.sill;
  rec->jambStep = defaults.jambStep;
  // Keeps the copy inside idText; the last byte is then forced to zero, so the text ends even when
  // the source fills its field.
  static_assert(sizeof defaults.id <= sizeof rec->idText);
  std::memcpy(rec->idText, defaults.id, sizeof defaults.id);
  rec->idText[sizeof rec->idText - 1] = 0;
  // The reveal depth only with a reveal; a shaped reveal of some depth marks the record.
  if (defaults.insetMode != 0) {
    // Mode 1 with depth 0.1 stores the depth but leaves depthFlag 0; mode 2 with the same depth
    // sets it, and a negative depth counts too.
    rec->revealDepth = defaults.insetDepth;
    if (defaults.insetMode == 2 && std::fabs(defaults.insetDepth) >= kCatEps) rec->depthFlag = 1;
  }
  // The tool's shaped inset is the opening's reveal.
  PutOpeningReveal(rec, defaults.insetMode == 2, defaults.insetV1, defaults.insetV2, defaults.insetH);
}

int32_t NewWallWithNodes(Wall* rec, Coord begin, Coord end) { return NewWallRec(rec, &begin, &end); }

int32_t MakeCatalogueWall(Coord begin, Coord end) {
  const double dx = end.x - begin.x, dy = end.y - begin.y;
  const double len = std::hypot(dx, dy);
  // Written as a negated test so that a NaN length is refused along with a too short one, before
  // the divisions below.
  if (!(len >= kCatEps)) return 0;
  Wall rec;
  std::memset(&rec, 0, sizeof rec);
  // A reference to the live settings: thickness and offset set by PlaceAllLibOpenings arrive this
  // way, and the ID advance below lands in them.
  WallSettings& set = ToolDefaults().wall;
  WallFromSettings(&rec, set, true);
  rec.head.story = GetCurStory();
  rec.dirX = dx / len;
  rec.dirY = dy / len;
  const int32_t ind = NewWallWithNodes(&rec, begin, end);
  if (ind != 0) IncElemIdText(set.idText);
  return ind;
}

void PlaceAllLibOpenings() {
  const int32_t parts = CountLoadedLibParts();
  if (parts < 1) return;
  if (FrontWinKind() != kFloorPlanWinKind) {
    Beep(kCatBeep);
    return;
  }
  PushCursor(kWatchCursor);
  // Nothing returns between here and the restore; a new early exit would have to put back these
  // settings and the cursor.
  const WallSettings saved = ToolDefaults().wall;
  ToolDefaults().wall.offset = 0.0;
  Coord p{0.0, 0.0};
  int32_t count = 0;
  for (int32_t i = 1; i <= parts; ++i) {
    LoadedLibPartInfo info{};
    if (!PartUsable(i, kLibKindWindow, kLibKindDoor, &info)) continue;
    const bool window = info.kind == kLibKindWindow;
    const int16_t kind = window ? kWindKind : kDoorKind;
    OpeningSettings defaults{};
    GetLibDefault(window ? kLibDefaultWindow : kLibDefaultDoor, nullptr, nullptr, &defaults);
    const double a = defaults.width, b = defaults.height;
    double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    GetLibPartSizes(i, nullptr, &a1, &a2, &b1, &b2);
    // The wall is twice as long as the opening's total width: 0.9 with no side sizes gives 1.8,
    // and the opening sits at 0.9, its middle.
    const Coord e{(std::fabs(a1) + std::fabs(a2) + a) * 2.0 + p.x, p.y};
    const double l = std::fabs(b1) + std::fabs(b2) + b;
    // Compares with the saved thickness, since the live one still holds the previous opening's
    // value.
    ToolDefaults().wall.thick = CatalogueWallThick(l, defaults.sill, saved.thick, window);

    // Opened before the wall is made so that both changes fall in one step; the matching end runs
    // even when nothing was made.
    BeginToolStep(kind == kWindKind ? kWindChange : kDoorChange);
    const int32_t wall = MakeCatalogueWall(p, e);
    const int32_t opening = wall != 0 ? (window ? NewWindInd() : NewDoorInd()) : 0;
    if (opening != 0) {
      Wind rec;
      FillOpeningFromDefaults(&rec, defaults, i, kind);
      rec.pos = (e.x - p.x) / 2.0;
      tb::Handle params = PartParameters(i);
      if (params != nullptr && GetHdlSize(params) > 0) StoreHandleMemo(&rec.addPar, params);
      DisposeParams(&params);
      PutWindDoorRec(opening, &rec, kind);
      LinkCatalogueOpening(wall, opening, kind);
      // The wall and its opening are one step: an Undo takes the wall away with its opening.
      LogElemChange(kWallChange, wall);
      LogElemChange(kind == kWindKind ? kWindChange : kDoorChange, opening);
    } else if (wall != 0) {
      LogElemChange(kWallChange, wall);
    }
    EndToolStep(kind == kWindKind ? kWindChange : kDoorChange);
    ToolDefaults().wall.offset = 0.0;
    SpinBusyCursor();
    if (opening == 0) continue;
    ++count;
    AdvanceOpeningGrid(&p, count, e.x);
  }
  // Brings back the whole record, including the ID text that the walls advanced.
  ToolDefaults().wall = saved;
  PopCursor();
  RedrawWindow(6, DbWinRef());
}
