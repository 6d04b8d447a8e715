/*
 * Moves the selected elements, or just their parts inside an area, by the current edit
 * transformation. DoStretch opens the command, takes the dimensions out of the selection and calls
 * StretchSelection, which hands most types to the Xform routines and treats lines, arcs, walls and
 * Wall2s here. Those four are replaced: a duplicate takes the new geometry and the old element is
 * removed. Walls and Wall2s need a fixed order, with the duplicates made first, then stretched,
 * then joined, then drawn, and the index map leads from an old index to its duplicate. The
 * memory-full flag is shared by these steps, stops their loops and is cleared when DoStretch ends.
 */
#include "edit/stretch_command.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "edit/wall_ends.h"
#include "edit/xform_commands.h"
#include "edit/xform_selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/window_redraw.h"
#include "shell/loop_tool_state.h"
#include "tools/area_tests.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

constexpr int16_t kStretchStep = 1006;

// Points to the caller's AreaShape without owning it, so that shape must outlive the
// StretchSelection run that set it.
const AreaShape* gArea = nullptr;


// Returns a copy of the record, so edits to it reach the table only through a Put call. T must be
// the record type that belongs to the type code, as nothing here checks it.
template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

bool Selected(ElemTypeCode type, int32_t ind) { return IsFlagSet(GetSelFlagsOfType(type, nullptr), ind); }
bool Grouped(ElemTypeCode type, int32_t ind) { return GetElemTopGroup(type, ind) > 0; }

// A null area contains no point, so with it just the grouped elements move.
bool InArea(Coord pt, const AreaShape* area) {
  return area != nullptr && ElemHitsSelRect(kAreaModeInside, 1, &pt, area);
}

// XformCoord changes its argument in place; taking pt by value leaves the caller's point as it
// was.
Coord Moved(Coord pt) {
  XformCoord(&pt);
  return pt;
}

// Which of two ends move: both for a grouped element, else those in the area.
void MovingEnds(ElemTypeCode type, int32_t ind, Coord beg, Coord end, const AreaShape* area, bool* begMoves,
                bool* endMoves) {
  // The group is looked up under the index given. The wall routines pass the old index here
  // together with end points read from the duplicate.
  const bool whole = Grouped(type, ind);
  *begMoves = whole || InArea(beg, area);
  *endMoves = whole || InArea(end, area);
}

}  // namespace

const AreaShape* CurStretchArea() { return gArea; }

// Erases the line, moves the ends in a local copy and writes them to a duplicate that takes its
// place. The result decides whether StretchSelection leaves the selection flag set.
bool StretchLine(int32_t i, const AreaShape* area) {
  if (!IsLiveElem(kLineType, i)) return false;
  Line l = Read<Line>(kLineType, i);
  bool mb = false, me = false;
  MovingEnds(kLineType, i, l.beg, l.end, area, &mb, &me);
  if (!mb && !me) return false;
  DrawElemAs(kLineType, i, true);
  if (mb) l.beg = Moved(l.beg);
  if (me) l.end = Moved(l.end);
  // A line from (0,0) to (5,0) with just its begin in the area and a move by (5,0) ends up with
  // both ends at (5,0), so nothing is left to duplicate.
  if (EqualCoord(&l.beg, &l.end)) {
    RmveLine(i);
    return false;
  }
  int32_t j = 0;
  DupLine(i, &j, false);
  // No duplicate was made: the old line stays in the table, and the memory-full flag ends the
  // caller's loop.
  if (j == 0) {
    SetMemFullFlag();
    return true;
  }
  // The duplicate is read afresh so that just its two ends change and the rest stays as DupLine
  // left it.
  Line c = Read<Line>(kLineType, j);
  c.beg = l.beg;
  c.end = l.end;
  PutLineRec(j, &c);
  DrawElemAs(kLineType, j, false);
  // The old line goes after the duplicate has been stored, so an earlier return for lack of memory
  // cannot lose it.
  RmveLine(i);
  LogElemChange(kLineChange, j);
  return true;
}

bool StretchArc(int32_t i, const AreaShape* area) {
  if (!IsLiveElem(kArcType, i)) return false;
  Arc a = Read<Arc>(kArcType, i);
  bool mb = false, me = false;
  MovingEnds(kArcType, i, a.beg, a.end, area, &mb, &me);
  if (!mb && !me) return false;
  // The signed sweep from begin to end, kept through the stretch: the arc bulges the same way.
  const bool cw = a.clockwise != 0;
  // Must be taken before the ends move. A quarter arc over a chord of 10 has radius 7.07;
  // stretched to a chord of 20 it is still a quarter arc, now with radius 14.14.
  const double sweep = CalcArcSweep(&a.centre, &a.beg, &a.end, cw);
  DrawElemAs(kArcType, i, true);
  if (mb) a.beg = Moved(a.beg);
  if (me) a.end = Moved(a.end);
  if (EqualCoord(&a.beg, &a.end)) {
    RmveArc(i);
    return false;
  }
  int32_t j = 0;
  DupArc(i, &j, false);
  if (j == 0) {
    SetMemFullFlag();
    return false;
  }
  Arc c = Read<Arc>(kArcType, j);
  c.beg = a.beg;
  c.end = a.end;
  Coord centre{};
  // If no centre can be found for these ends and this sweep, the middle of the chord serves, which
  // makes the radius half the chord.
  if (!CalcArcCenter(&c.beg, &c.end, sweep, &centre)) centre = Coord{(c.beg.x + c.end.x) / 2, (c.beg.y + c.end.y) / 2};
  c.centre = centre;
  // Radius and both angles depend on the new centre, and the box on all of them, so the order is
  // centre, radius, angles, box, store.
  c.radius = std::hypot(c.beg.x - centre.x, c.beg.y - centre.y);
  c.begAng = CalcAng(&centre, &c.beg);
  c.endAng = CalcAng(&centre, &c.end);
  UpdArcBox(&c);
  PutArcRec(j, &c);
  DrawElemAs(kArcType, j, false);
  RmveArc(i);
  LogElemChange(kArcChange, j);
  return true;
}

// Runs after StretchSelection has duplicated and removed the selected walls: i is the old index
// and j the duplicate that is changed here.
void StretchWall(int32_t i, const AreaShape* area) {
  const int32_t j = MappedElemIndex(kWallType, i);
  if (j < 1 || !IsInElemTable(kWallType, j)) return;
  Wall w = Read<Wall>(kWallType, j);
  if (!IsInElemTable(kNodeType, w.begNode) || !IsInElemTable(kNodeType, w.endNode)) return;
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  bool mb = false, me = false;
  MovingEnds(kWallType, i, b, e, area, &mb, &me);
  // Even an unmoved wall has been replaced by its duplicate, so the change still has to be logged.
  if (!mb && !me) {
    LogElemChange(kWallChange, j);
    return;
  }
  const Coord nb = mb ? Moved(b) : b, ne = me ? Moved(e) : e;
  if (EqualCoord(&nb, &ne)) {
    // The wall shrinks to nothing: its copy goes, and the removal of the old one stays logged.
    FreeWall(j, true);
    return;
  }
  // One moving end goes through MoveWallEnd, where 1 names the begin and 2 the end, and which may
  // report that the wall became too short. When both ends move, the nodes are placed directly.
  if (mb != me) {
    int16_t status = 0;
    MoveWallEnd(j, mb ? 1 : 2, mb ? nb : ne, true, false, false, &status);
    if (status == kWallEndTooShort) {
      FreeWall(j, true);
      return;
    }
  } else {
    const int32_t nodes[2] = {w.begNode, w.endNode};
    const Coord pos[2] = {nb, ne};
    for (int k = 0; k < 2; ++k) SetNodePos(nodes[k], pos[k]);
    // Both nodes have their new places by now; the record is read again so that the extent is
    // computed and stored on its present state.
    w = Read<Wall>(kWallType, j);
    UpdWallExtent(&w);
    PutWallRec(j, &w);
    XformWallLabels(j);
  }
  UpdWallWinDims(j);
  LogElemChange(kWallChange, j);
}

// Treats the duplicate of i in one of two ways: a free outline moves point by point, while a band
// moves by its ends and has its outline built again from them.
void StretchWall2(int32_t i, const AreaShape* area) {
  const int32_t j = MappedElemIndex(kWall2Type, i);
  if (j < 1 || !IsInElemTable(kWall2Type, j)) return;
  Wall2 w = Read<Wall2>(kWall2Type, j);
  const bool whole = Grouped(kWall2Type, i);
  if (w.outlineKind >= 2) {
    // A free outline: its reference ends and every outline point in the area move.
    if (whole || InArea(w.begC, area)) w.begC = Moved(w.begC);
    if (whole || InArea(w.endC, area)) w.endC = Moved(w.endC);
    const int32_t poly = w.baseOutline.poly;
    Coord* pts = poly > 0 ? GetPolyCoords(poly) : nullptr;
    const int32_t n = poly > 0 ? GetPolyPointCount(poly) : 0;
    // The outline's points are numbered from 1 to n. With six points of which two lie in the area,
    // two move and four stay, unless a group makes the whole outline move.
    for (int32_t k = 1; pts != nullptr && k <= n; ++k) {
      if (whole || InArea(pts[k], area)) pts[k] = Moved(pts[k]);
    }
    // The points were changed directly in the outline's memory, so its checksum has to be renewed.
    if (pts != nullptr) UpdMemoCheckSum(poly);
    UpdWall2Extent(&w);
    PutWall2Rec(j, &w);
    XformWall2Labels(j);
  } else {
    bool mb = false, me = false;
    MovingEnds(kWall2Type, i, w.begC, w.endC, area, &mb, &me);
    if (!mb && !me) {
      LogElemChange(kWall2Change, j);
      return;
    }
    const Coord nb = mb ? Moved(w.begC) : w.begC, ne = me ? Moved(w.endC) : w.endC;
    if (EqualCoord(&nb, &ne)) {
      // The Wall2 shrinks to nothing: its copy goes, and the removal of the old one stays logged.
      FreeWall2(j, true);
      return;
    }
    if (mb != me) {
      int16_t status = 0;
      MoveWall2End(j, mb ? 1 : 2, mb ? nb : ne, true, false, false, false, &status);
      if (status == kWallEndTooShort) {
        FreeWall2(j, true);
        return;
      }
    } else {
      w.begC = nb;
      w.endC = ne;
      // The outline is built from the new ends before the record is stored; if that fails, the
      // record is not written and the memory-full flag stops the run.
      if (!StoreWall2BandOutline(&w)) {
        SetMemFullFlag();
        return;
      }
      UpdMemoCheckSum(w.baseOutline.poly);
      UpdWall2Extent(&w);
      PutWall2Rec(j, &w);
      XformWall2Labels(j);
    }
  }
  UpdWall2WinDims(j);
  LogElemChange(kWall2Change, j);
}

void StretchSelection(const AreaShape* area) {
  EditXform& xf = CurEditXform();
  xf.kind = kXformStretch;
  gArea = area;
  if (IsMarqueeShown()) HideMarquee();
  int32_t counts[kLastElemType - kFirstElemType + 1];
  // Counted before any duplicate exists. The loops below stop at these counts, so duplicates added
  // behind them are not stretched a second time.
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) counts[t - kFirstElemType] = CountOf(t);
  auto saved = [&](ElemTypeCode t) { return counts[t - kFirstElemType]; };
  // Each type in place: those with a stretch rule (fills, splines, slabs, roofs, section lines,
  // labels) move their points in the area, the others move whole.
  XformHatches(saved(kHatchType), true, kXformStretch, true);
  XformColus(saved(kColuType), true, kXformStretch, false, true);
  XformSymbKinds(saved(kSymbType), true, kXformStretch, false, true, 3);
  XformSymbKinds(saved(kLightType), true, kXformStretch, false, true, 4);
  XformSymbKinds(saved(kVirtSyType), true, kXformStretch, false, true, 5);
  XformCircs(saved(kCircType), true, true);
  XformSplines(saved(kSplineType), true, true);
  XformHots(saved(kHotType), true, true);
  XformWords(saved(kWordType), true, true);
  XformElDims(saved(kElDimType), true, true);
  XformCeils(saved(kCeilType), true, kXformStretch, false, true);
  XformOldRoofs(saved(kOldRoofType), true, kXformStretch, false, true);
  XformNewRoofs(saved(kNewRoofType), true, kXformStretch, false, true);
  XformCutPlanes(saved(kCutPlaneType), true, true);
  XformCameras(saved(kCameraType), true, 1, true);
  XformPictObjs(saved(kPictObjType), true, true);
  XformLabels(saved(kLabelType), true, true);
  tb::Handle lineFlags = GetSelFlagsOfType(kLineType, nullptr);
  for (int32_t i = 1; i <= saved(kLineType) && MemFullFlag() == 0; ++i) {
    // A false result means that nothing of the line is to stay selected, so its flag is cleared.
    if (IsFlagSet(lineFlags, i) && !StretchLine(i, area)) SetFlag(lineFlags, i, false);
  }
  tb::Handle arcFlags = GetSelFlagsOfType(kArcType, nullptr);
  for (int32_t i = 1; i <= saved(kArcType) && MemFullFlag() == 0; ++i) {
    if (IsFlagSet(arcFlags, i) && !StretchArc(i, area)) SetFlag(arcFlags, i, false);
  }
  // Walls: every selected wall is replaced by an unlinked copy first, so that the end moves see the
  // final places of the others; then they join again.
  const int32_t nWalls = saved(kWallType);
  // Has to come before the loop, which removes the walls the openings belong to.
  SelOpeningsOfSelWalls(nWalls);
  // Holds the old indices; the passes below find each duplicate through the index map.
  std::vector<int32_t> stretched;
  for (int32_t i = 1; i <= nWalls && MemFullFlag() == 0; ++i) {
    if (!Selected(kWallType, i) || !IsLiveElem(kWallType, i)) continue;
    DrawElemAs(kWallType, i, true);
    UnlinkWall(i);
    int32_t j = 0;
    DupWall(i, &j, false);
    // Leaving before RmveWall keeps a wall whose copy failed in the table, and it does not enter
    // the list.
    if (MemFullFlag() != 0 || j == 0) break;
    RmveWall(i);
    stretched.push_back(i);
  }
  for (int32_t i : stretched) {
    if (MemFullFlag() != 0) break;
    StretchWall(i, area);
  }
  for (int32_t i : stretched) {
    const int32_t j = MappedElemIndex(kWallType, i);
    // A duplicate that StretchWall freed because it became too short is no longer live and is
    // passed over.
    if (IsLiveElem(kWallType, j)) JoinWallNodes(j, 1, false);
  }
  // Drawing waits for its own pass, so that no wall is drawn before its joins with walls later in
  // the list are made.
  for (int32_t i : stretched) {
    const int32_t j = MappedElemIndex(kWallType, i);
    if (IsLiveElem(kWallType, j)) DrawElemAs(kWallType, j, false);
  }
  // Wall2s the same way: unlinked copies first, stretched, then linked again.
  const int32_t nWall2s = saved(kWall2Type);
  SelOpeningsOfSelWall2s(nWall2s);
  std::vector<int32_t> stretched2;
  for (int32_t i = 1; i <= nWall2s && MemFullFlag() == 0; ++i) {
    if (!Selected(kWall2Type, i) || !IsLiveElem(kWall2Type, i)) continue;
    DrawElemAs(kWall2Type, i, true);
    UnlinkWall2(i);
    int32_t j = 0;
    DupWall2(i, &j, false);
    if (MemFullFlag() != 0 || j == 0) break;
    RmveWall2(i);
    stretched2.push_back(i);
  }
  for (int32_t i : stretched2) {
    if (MemFullFlag() != 0) break;
    StretchWall2(i, area);
  }
  for (int32_t i : stretched2) {
    const int32_t j = MappedElemIndex(kWall2Type, i);
    // Linking needs the final places of the other Wall2s too, hence a pass after the last stretch.
    if (IsLiveElem(kWall2Type, j)) UpdWall2Links(j, 1, 0);
  }
  for (int32_t i : stretched2) {
    const int32_t j = MappedElemIndex(kWall2Type, i);
    if (IsLiveElem(kWall2Type, j)) DrawElemAs(kWall2Type, j, false);
  }
  // The plan window is drawn anew once: the copies' drawing lists replace the old ones.
  RedrawWindow(6, DbWinRef());
  DelFromTypeSet(&PendingUpdates(), 3);
  gArea = nullptr;
}

void DoStretch(bool useStoredPt, bool forceArea) {
  CurEditXform().kind = kXformStretch;
  // First and last story are both the current one, which limits the operation to it.
  XformOp().firstStory = XformOp().lastStory = GetCurStory();
  AreaShape area{};
  area.empty = 1;
  int32_t wallInd = 0;
  int16_t op = kXformOpNone;
  BeginXformCmd(&area, kStretchStep, useStoredPt, forceArea, 1, true, &wallInd, &op);
  // When the command was given up or memory ran out, the stretch is skipped but EndXformCmd still
  // closes what BeginXformCmd opened.
  if (MemFullFlag() == 0 && op != kXformOpNone) {
    // Dimensions follow their elements through the update below.
    for (ElemTypeCode t : {kLevDimType, kRadDimType, kAngDimType, kDimType, kDimElemType}) {
      tb::Handle h = GetSelFlagsOfType(t, nullptr);
      for (int32_t i = 1; i <= CountOf(t); ++i) SetFlag(h, i, false);
    }
    StretchSelection(&area);
    // The dimensions are updated after the elements have reached their new places, since they take
    // their measure from them.
    EditUpdDimLinkFlags();
    EditUpdAssocDims(true, false);
    SetDimsUpdatedInStep(true);
  }
  EndXformCmd(kStretchStep, op);
  // The area's point list is released here on both paths, after StretchSelection has stopped using
  // it.
  if (area.points != nullptr) DisposeHdl(area.points);
  // Cleared last, so that a shortage in this command does not stop the next one.
  ClearMemFullFlag();
}
