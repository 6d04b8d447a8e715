/*
 * Loads a wall into the single work state gWork and gathers the walls around it. LoadWallWork
 * copies the record, derives the face corners, length and elevations, and empties the lists;
 * CollectWallNeighbours needs all of that and so must follow a successful load. It visits other
 * walls in index order, turning a shared node into a junction entry and a T-link into a face gap.
 * During a WallNeighbourPass an index of nodes and links replaces the scan of the whole table.
 * Lines for the drawing are gathered in the same state through AddLineSeg.
 */
#include "walls/wall_geom_work.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/selection.h"
#include "geom/view_clipping.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/constr_draw.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/text_draw.h"
#include "windows/snap_grid.h"
#include "walls/wall_tees.h"
#include "windows/view_contexts.h"

namespace {

WallGeomWork gWork;
uint8_t gConvFilter = 0;

bool LayerHidden(int16_t layer) { return (GetLayerFlags(layer) & 1) != 0; }

// The first push adds two elements, so the first real entry has index 1 and the count is size - 1.
// The returned reference holds only until the next push to the same list, which may move the
// elements.
JunctionEntry& PushEntry(std::vector<JunctionEntry>* list) {
  if (list->empty()) list->push_back(JunctionEntry{});  // entry 0 is never used
  list->push_back(JunctionEntry{});
  return list->back();
}

// Whether the wall is out of the visible part of the window: neither face line reaches the visible
// model box and its cached box lies beside the current zoom rectangle.
bool WallOutOfView() {
  // For a curved wall the lines clipped are the chords between its face corners, so an arc bulging
  // into the view can fail both tests. The box comparison at the end keeps such a wall.
  const Box view = GetVisibleModelBox();
  Coord a = gWork.faceABeg, b = gWork.faceAEnd;
  if (ClipSegToBox(&a, &b, &view, false, false)) return false;
  a = gWork.faceBBeg;
  b = gWork.faceBEnd;
  if (ClipSegToBox(&a, &b, &view, false, false)) return false;
  const Box3D& box = gWork.work.box3D;
  const Box zoom = LiveZoomTop();
  // The comparisons are strict: a box that just touches the zoom rectangle still counts as in
  // view.
  return box.xMax < zoom.xMin || zoom.xMax < box.xMin || box.yMax < zoom.yMin || zoom.yMax < box.yMin;
}

}  // namespace

WallGeomWork& WallGeom() { return gWork; }
uint8_t& WallConvFilterFlag() { return gConvFilter; }

bool ConvTakesSelection() { return gDrawTarget() == kTargetModelPrims && gConvFilter == 0; }

bool ConvTakesWall(int32_t ind, const Wall& wall) {
  tb::Handle selFlags = CurSelFlags().flags[kSfWall];
  if (selFlags == nullptr) return !LayerHidden(wall.head.layer) && wall.head.state > 0;
  return IsFlagSet(selFlags, ind);
}

bool ReadWallRec(int32_t wallInd, Wall* out) {
  if (wallInd < 1 || wallInd > GetElemCount(kWallType, nullptr, false)) return false;
  // Callers get a copy because ClearWallLink later edits the T-links of such records, and the
  // table has to keep them.
  std::memcpy(out, GetWallRec(wallInd), sizeof *out);
  return true;
}

bool ReadWallNodes(const Wall& wall, Coord* begOut, Coord* endOut) {
  // Both nodes go into locals first, so that a failure on the second leaves the outputs untouched.
  Coord b, e;
  if (!NodePos(wall.begNode, &b) || !NodePos(wall.endNode, &e)) return false;
  *begOut = b;
  *endOut = e;
  return true;
}

// A failed record or node read returns before gWork is touched. The later false returns leave it
// half replaced: the new record beside the lists of the wall before, so its contents are not to be
// used after false.
bool LoadWallWork(int32_t wallInd, bool noLists, bool drawMode, bool skipDeleted) {
  Wall wall;
  Coord beg, end;
  if (!ReadWallRec(wallInd, &wall) || !ReadWallNodes(wall, &beg, &end)) return false;
  WallGeomWork& w = gWork;
  w.work = wall;
  w.wallInd = wallInd;
  w.arcAng = wall.arcAngle;
  w.isStraight = std::fabs(w.arcAng) < kWallArcEps ? 1 : 0;

  const uint8_t target = gDrawTarget();
  // The skins are built in draw mode only; outside it they must not be the last wall's.
  w.skins.count = 0;
  w.skins.ownPens = 0;
  if (drawMode) {
    // This stands when no screen scale is applied below, as in printing.
    w.pixThick = 9;
    if (skipDeleted && wall.head.state <= 0) return false;
    if (target != kTargetExport && LayerHidden(wall.head.layer) && target != kTargetWallOutline) return false;
    if (gMiniature() != 0) {
      // The miniature stands for the whole drawing of the wall, so false stops the caller from
      // drawing it in full as well.
      DrwWallMini(wallInd);
      return false;
    }
  } else if (skipDeleted && wall.head.state <= 0) {
    return false;
  }

  w.begPt = beg;
  w.endPt = end;
  double len;
  if (w.isStraight) {
    len = DistCoord(&beg, &end);
    w.arcCentre = Coord{0.0, 0.0};
    w.arcSign = 1.0;
  } else {
    CalcArcCenter(&beg, &end, w.arcAng, &w.arcCentre);
    w.arcSign = w.arcAng / std::fabs(w.arcAng);
    // Angle in radians times radius: 0.5 at radius 200 gives a length of 100 and an invLen of
    // 0.01.
    len = std::fabs(w.arcAng) * DistCoord(&beg, &w.arcCentre);
  }
  // A length under 0.0001 gives 0 instead of a huge factor, so products with invLen collapse to 0.
  w.invLen = len >= 0.0001 ? 1.0 / len : 0.0;
  // The corners must be known before the visibility test below, which clips the two face lines.
  CalcBandCorners(&beg, &end, &w.faceABeg, &w.faceAEnd, &w.faceBBeg, &w.faceBEnd, wall.offset, wall.thick,
                  w.arcAng);

  if (drawMode && target != kTargetWallOutline && target != kTargetModelPrims) {
    if (CheckUserBreak()) {
      SetMemFullFlag();
      // False alone would look like a skipped wall; this flag tells a break apart from that.
      gDrawInterrupted() = 1;
      return false;
    }
    if (gPlotPass() == 0 && (target == kTargetScreen || target == kTargetScreenAlt)) {
      // The drawn box grows before the visibility test, so walls outside the window count in it
      // too.
      if (gRecording() != 0 && gRemoving() == 0) {
        const Box box{wall.box3D.xMin, wall.box3D.yMin, wall.box3D.xMax, wall.box3D.yMax};
        AddToDrawnBox(&box);
      }
      if (WallOutOfView()) {
        // Labels and window dimensions can lie away from the wall and still be visible, so they
        // are drawn even when the body is skipped.
        DrwWallAnnotations(wallInd);
        return false;
      }
      if (gPrinting() == 0) {
        const double scale = WinScaleX();
        // The result is the rounded pixel count plus one: a thickness of 20 at scale 4 gives
        // trunc(6.5) = 6. A value that is not finite becomes 0, and a scale of 0 or less keeps the
        // preset 9.
        if (scale > 0.0) {
          // A thickness read from a damaged plan may be anything: the pixel count is kept in range.
          const double pix = std::trunc(wall.thick / scale + 1.5);
          w.pixThick = static_cast<int16_t>(std::isfinite(pix) ? std::clamp(pix, 0.0, 32767.0) : 0.0);
        }
      }
    }
    if (gRecording() != 0) RegWallSnapLine(wallInd, beg, end);
    SetPenFore(wall.contourPen());
    if (gRemoving() != 0) PenPatWhite();
    else PenPatBlack();
  }

  if (drawMode) {
    BuildWallSkins(wallInd, &w.work, &w.skins, true);
    // When the plot sink does not accept the contour pen, it is offered the fill pen instead.
    if (gPlotPass() != 0 && !GetPlotSinks().activePen(w.work.contourPen(), 0.0)) GetPlotSinks().activePen(w.work.fillPen, 0.0);
  }

  // Besides emptying the lists this releases the previous wall's column handle and sets listsOn,
  // without which AddJunctionEntry adds nothing.
  AllocWallJunctions(noLists);

  w.begLinesFirst = w.endLinesFirst = -1;
  w.begLinesLast = w.endLinesLast = -1;
  // Both faces start at their full extent, from corner to corner.
  w.begParamA = w.begParamB = 0.0;
  w.endParamA = w.endParamB = 1.0;
  w.refDir = Coord{end.x - beg.x, end.y - beg.y};
  w.skinLines.clear();
  w.gapAList.clear();
  w.gapBList.clear();
  w.segList.clear();
  w.gapList.clear();
  w.fill = WallFillState{};
  // WallsOverlapVert compares neighbours with this vertical range.
  w.botElev = GetWallBotElev(&w.work);
  w.topElev = w.botElev + w.work.height;
  return true;
}

void AllocWallJunctions(bool noLists) {
  FreeWallJunctions();
  gWork.listsOn = !noLists;
  if (!noLists) {
    // Room for the unused entry 0 and ten walls; the vectors grow beyond that.
    gWork.begJunctions.reserve(11);
    gWork.endJunctions.reserve(11);
  }
}

// Can be called repeatedly, since the column handle is nulled once disposed of. The collected
// segments in segList stay; LoadWallWork empties them.
void FreeWallJunctions() {
  WallGeomWork& w = gWork;
  w.begJunctions.clear();
  w.endJunctions.clear();
  w.listsOn = false;
  w.begSelf = w.endSelf = 0;
  if (w.coluConns != nullptr) DisposeHdl(w.coluConns);
  w.coluConns = nullptr;
  w.coluConnCount = 0;
  w.coluConnCapacity = 0;
  w.gapAList.clear();
  w.gapBList.clear();
  w.skinLines.clear();
  w.gapList.clear();
}

void AddOwnJunctionEntries(int32_t wallInd) {
  WallGeomWork& w = gWork;
  if (!w.listsOn) return;
  const Wall& wall = w.work;
  JunctionEntry& b = PushEntry(&w.begJunctions);
  b.farPt = w.endPt;
  b.arcCentre = w.arcCentre;
  b.offset = wall.offset;
  b.thickness = wall.thick;
  b.arcAng = w.arcAng;
  b.wallInd = wallInd;
  b.fillInd = wall.fillInd;
  b.pen = wall.contourPen();
  // The own entry's index is kept because walls are visited in index order, so it can stand
  // anywhere in the list.
  w.begSelf = BegCount();

  JunctionEntry& e = PushEntry(&w.endJunctions);
  // Copying from b is sound here because the push went to the other list and did not move it.
  e = b;
  e.farPt = w.begPt;
  // Seen from the end node the wall runs backwards, so left and right swap and face B becomes face
  // A. With offset -10 and thickness 30 the faces lie at -10 and 20; reversed, face A is at -20
  // and face B at 10.
  e.offset = -(wall.thick + wall.offset);
  e.arcAng = -w.arcAng;
  w.endSelf = EndCount();
}

// Describes the other wall as leaving the shared node: leaving by its end reverses its direction,
// so offset and angle are turned as for the wall's own end entry.
bool AddJunctionEntry(int32_t otherInd, const Wall* other, Coord otherBeg, Coord otherEnd,
                      std::vector<JunctionEntry>* list, bool leavesByBegin) {
  if (!gWork.listsOn) return false;
  JunctionEntry& e = PushEntry(list);
  if (leavesByBegin) {
    e.farPt = otherEnd;
    e.offset = other->offset;
    e.arcAng = other->arcAngle;
  } else {
    e.farPt = otherBeg;
    e.offset = -(other->offset + other->thick);
    e.arcAng = -other->arcAngle;
  }
  e.thickness = other->thick;
  e.fillInd = other->fillInd;
  e.pen = other->contourPen();
  e.wallInd = otherInd;
  e.arcCentre = Coord{0.0, 0.0};
  // The begin, end and angle of the record are used in both cases, as reversing an arc does not
  // move its centre.
  if (std::fabs(other->arcAngle) >= kWallArcEps) CalcArcCenter(&otherBeg, &otherEnd, other->arcAngle, &e.arcCentre);
  return true;
}

// The 0.0001 margins keep stacked walls apart: with the loaded wall from 0 to 250, another
// starting at 250 does not overlap, one starting at 249 does.
bool WallsOverlapVert(const Wall* other) {
  const double b = GetWallBotElev(other);
  return b + other->height - 0.0001 > gWork.botElev && b + 0.0001 < gWork.topElev;
}

// The link at the shared end goes first. Only when that end does not name linkInd, and both walls
// are straight, is the link at the opposite end dropped, since two straight walls meet at one
// place.
void ClearWallLink(int32_t linkInd, Wall* wall, bool bothStraight, bool atBegin) {
  int32_t& same = atBegin ? wall->conWall1 : wall->conWall2;
  int32_t& other = atBegin ? wall->conWall2 : wall->conWall1;
  if (same == linkInd) same = 0;
  else if (other == linkInd && bothStraight) other = 0;
}

namespace {

// The walls that can take part in a wall's neighbourhood are those that share one of its nodes and
// those whose begin or end rests on its face (their T-links name it); every other wall is passed
// over by the candidate test or finds no shared node and no link. While a pass runs they are found
// through an index of the walls by node and by T-link, built at the pass's first wall, in the
// order of their indexes as the scan of every wall meets them.
struct NeighbourIndex {
  bool built = false;
  // The table size when the index was built; CollectWallNeighbours goes back to the full scan when
  // it no longer matches.
  int32_t wallCount = 0;
  std::vector<int32_t> nodeStart, nodeWalls;  // walls of node n: nodeWalls[nodeStart[n] .. nodeStart[n + 1])
  std::vector<int32_t> linkStart, linkWalls;  // walls whose T-links name wall w, alike
};
int gPassDepth = 0;
NeighbourIndex gNeighbours;
std::vector<int32_t> gCandidates;

// Counting sort of (key, wall) pairs into the start and list arrays, keys 1..keys.
void FillBuckets(const std::vector<std::pair<int32_t, int32_t>>& pairs, int32_t keys, std::vector<int32_t>* start,
                 std::vector<int32_t>* list) {
  // Two extra slots: one for the unused key 0, one for the end of the last bucket. The pairs
  // (2,5), (1,6), (2,7) with 2 keys give starts 0, 0, 1, 3 and the list 6, 5, 7.
  start->assign(static_cast<size_t>(keys) + 2, 0);
  for (const auto& [key, wall] : pairs) ++(*start)[static_cast<size_t>(key) + 1];
  for (size_t k = 1; k < start->size(); ++k) (*start)[k] += (*start)[k - 1];
  list->assign(pairs.size(), 0);
  // The write positions advance in a copy, so the starts stay intact. Pairs are placed in input
  // order, which keeps the walls of a bucket ascending.
  std::vector<int32_t> at(start->begin(), start->end() - 1);
  for (const auto& [key, wall] : pairs) (*list)[static_cast<size_t>(at[static_cast<size_t>(key)]++)] = wall;
}

void BuildNeighbourIndex() {
  NeighbourIndex& x = gNeighbours;
  x.wallCount = GetElemCount(kWallType, nullptr, false);
  const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
  std::vector<std::pair<int32_t, int32_t>> byNode, byLink;
  byNode.reserve(2 * static_cast<size_t>(x.wallCount));
  for (int32_t i = 1; i <= x.wallCount; ++i) {
    const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(i));
    // Node and wall numbers read from a damaged plan may be anything: those outside the tables name
    // nothing that the scan could match either.
    if (w->begNode >= 1 && w->begNode <= nodes) byNode.emplace_back(w->begNode, i);
    // A wall with both ends on one node is entered once; the second T-link below is treated
    // likewise.
    if (w->endNode >= 1 && w->endNode <= nodes && w->endNode != w->begNode) byNode.emplace_back(w->endNode, i);
    if (w->conWall1 >= 1 && w->conWall1 <= x.wallCount) byLink.emplace_back(w->conWall1, i);
    if (w->conWall2 >= 1 && w->conWall2 <= x.wallCount && w->conWall2 != w->conWall1) {
      byLink.emplace_back(w->conWall2, i);
    }
  }
  FillBuckets(byNode, nodes, &x.nodeStart, &x.nodeWalls);
  FillBuckets(byLink, x.wallCount, &x.linkStart, &x.linkWalls);
  x.built = true;
}

// The walls to look at for wallInd (itself included), in index order.
const std::vector<int32_t>& NeighbourCandidates(int32_t wallInd) {
  if (!gNeighbours.built) BuildNeighbourIndex();
  const NeighbourIndex& x = gNeighbours;
  gCandidates.clear();
  gCandidates.push_back(wallInd);
  auto add = [](const std::vector<int32_t>& start, const std::vector<int32_t>& list, int32_t key) {
    // A key outside the index adds no walls, which also keeps the read of the following start in
    // range.
    if (key < 1 || static_cast<size_t>(key) + 1 >= start.size()) return;
    for (int32_t k = start[static_cast<size_t>(key)]; k < start[static_cast<size_t>(key) + 1]; ++k) {
      gCandidates.push_back(list[static_cast<size_t>(k)]);
    }
  };
  // The nodes come from the loaded copy, so wallInd must be the loaded wall. Walls named by its
  // own T-links are not looked up, because a visit acts only on shared nodes and on links that
  // point to wallInd.
  add(x.nodeStart, x.nodeWalls, gWork.work.begNode);
  add(x.nodeStart, x.nodeWalls, gWork.work.endNode);
  add(x.linkStart, x.linkWalls, wallInd);
  // Sorting restores the order of the full scan. Duplicates must go, as a wall sharing both nodes
  // is found twice and would enter the junction lists twice.
  std::sort(gCandidates.begin(), gCandidates.end());
  gCandidates.erase(std::unique(gCandidates.begin(), gCandidates.end()), gCandidates.end());
  return gCandidates;
}

// What CollectWallNeighbours does for wall i.
void VisitNeighbour(int32_t wallInd, bool useStory, int32_t i) {
  WallGeomWork& w = gWork;
  if (i == wallInd) {
    AddOwnJunctionEntries(wallInd);
    return;
  }
  Wall copy;
  Coord cb, ce;
  if (!ReadWallRec(i, &copy) || !ReadWallNodes(copy, &cb, &ce)) return;
  const bool bothStraight = std::fabs(copy.arcAngle) < kWallArcEps && w.isStraight;
  const uint8_t target = gDrawTarget();

  bool candidate;
  // With useStory an export also accepts walls on hidden layers. A conversion that follows the
  // selection does not compare stories.
  if (useStory) {
    candidate = copy.head.story == w.work.head.story && copy.head.state > 0 &&
                (target == kTargetExport || !LayerHidden(copy.head.layer));
  } else if (ConvTakesSelection()) {
    candidate = ConvTakesWall(i, copy);
  } else {
    candidate = copy.head.story == w.work.head.story && copy.head.state > 0 && !LayerHidden(copy.head.layer);
  }
  if (!candidate) return;

  struct NodeTest {
    int32_t mine, theirs;
    bool mineAtBegin, theirsAtBegin;
  };
  const NodeTest tests[4] = {{w.work.begNode, copy.begNode, true, true},
                             {w.work.begNode, copy.endNode, true, false},
                             {w.work.endNode, copy.begNode, false, true},
                             {w.work.endNode, copy.endNode, false, false}};
  for (const NodeTest& t : tests) {
    if (t.mine != t.theirs) continue;
    // Both links are dropped even if the walls do not overlap in height. Clearing the neighbour's
    // link keeps the T-link step below from opening a face gap for an end that already meets at a
    // node.
    ClearWallLink(i, &w.work, bothStraight, t.mineAtBegin);
    ClearWallLink(wallInd, &copy, bothStraight, t.theirsAtBegin);
    if (WallsOverlapVert(&copy)) {
      AddJunctionEntry(i, &copy, cb, ce, t.mineAtBegin ? &w.begJunctions : &w.endJunctions, t.theirsAtBegin);
    }
    // Two straight walls are done after one shared node. With a curved wall the loop goes on,
    // since the pair can meet at both ends.
    if (bothStraight) return;
  }

  if (useStory && gRemoving() == 0) {
    if (copy.conWall1 == wallInd) {
      if (WallsOverlapVert(&copy)) FaceGapForTWall(&copy, true);
      // A straight wall rests on another straight wall with one end at most; a curved pair still
      // has its end link checked.
      if (bothStraight) return;
    }
    if (copy.conWall2 == wallInd && WallsOverlapVert(&copy)) FaceGapForTWall(&copy, false);
  }
}

}  // namespace

WallNeighbourPass::WallNeighbourPass() { ++gPassDepth; }

// Replacing the index and the candidate list frees their memory and makes the next outermost pass
// build from the table as it then stands.
WallNeighbourPass::~WallNeighbourPass() {
  if (--gPassDepth > 0) return;
  gNeighbours = NeighbourIndex{};
  gCandidates = std::vector<int32_t>{};
}

void CollectWallNeighbours(int32_t wallInd, bool useStory) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  if (gPassDepth > 0 && (!gNeighbours.built || gNeighbours.wallCount == count)) {
    // The list is copied: the visits below may run a nested computation that looks up its own.
    const std::vector<int32_t> candidates = NeighbourCandidates(wallInd);
    for (int32_t i : candidates) {
      // The candidates include wallInd without a check, so one outside the table is dropped here,
      // as the full scan would not reach it.
      if (i >= 1 && i <= count) VisitNeighbour(wallInd, useStory, i);
    }
    return;
  }
  for (int32_t i = 1; i <= count; ++i) VisitNeighbour(wallInd, useStory, i);
}

// Removal must pass the same points and keys as the registration did. The shape comes from gWork,
// so the wall has to be loaded.
void RegWallSnapLine(int32_t wallInd, Coord begPt, Coord endPt) {
  const bool removing = gRemoving() != 0;
  const SnapKey k1{1, 0, 1}, k2{1, 0, 2};
  if (removing) {
    RemoveSnapPoint(CoordToPt(begPt), k1, wallInd);
    RemoveSnapPoint(CoordToPt(endPt), k2, wallInd);
    ForgetSnapElem(SnapRef{2, 0, 0, wallInd});
    return;
  }
  AddSnapPoint(CoordToPt(begPt), k1, wallInd);
  AddSnapPoint(CoordToPt(endPt), k2, wallInd);
  const SnapRef ref{2, 0, 0, wallInd};
  if (gWork.isStraight) {
    AddSnapSegment(CoordToPt(begPt), CoordToPt(endPt), begPt, endPt, ref);
  } else {
    ElemEdge edge{};
    edge.centre = gWork.arcCentre;
    // An arc with a negative angle is handed over with its ends swapped, so that it runs in the
    // positive direction from begPt to endPt.
    edge.begPt = gWork.arcAng > 0.0 ? begPt : endPt;
    edge.endPt = gWork.arcAng > 0.0 ? endPt : begPt;
    AddSnapArc(edge, ref);
  }
}

void DrwWallAnnotations(int32_t wallInd) {
  Wall wall;
  // The record is read from the table again, so this works from the index alone and does not
  // depend on the work state.
  if (!ReadWallRec(wallInd, &wall)) return;
  if (wall.label > 0) DrwLabel(wall.label);
  const ElemTypeCode types[2] = {kWindType, kDoorType};
  const int32_t firsts[2] = {wall.firstWind, wall.firstDoor};
  for (int k = 0; k < 2; ++k) {
    ForEachChainOpening(types[k], firsts[k], [](int32_t, const Wind& rec) {
      if (rec.winDim > 0) DrwWinDim(rec.winDim);
      if (rec.label > 0) DrwLabel(rec.label);
    });
  }
}

// Entries are stored as leaving the node, so one call serves both junction lists whichever way the
// wall itself runs.
void EntryCorners(const JunctionEntry& e, Coord node, Coord c[4]) {
  Coord far = e.farPt;
  CalcBandCorners(&node, &far, &c[0], &c[1], &c[2], &c[3], e.offset, e.thickness, e.arcAng);
}

void AddLineSeg(const Coord* p1, const Coord* p2, int16_t pen) {
  const uint8_t target = gDrawTarget();
  if (target == kTargetWallOutline || target == kTargetModelPrims) return;
  LineSegRec rec{};
  // The field holds one byte, so pens outside 1..255 become 0, not drawn; a plain cast would turn
  // 300 into pen 44.
  rec.pen = static_cast<uint8_t>(pen > 0 && pen < 256 ? pen : 0);
  rec.layer = gWork.work.head.layer;
  rec.beg = *p1;
  rec.end = *p2;
  rec.one = 1;
  gWork.segList.push_back(rec);
}
