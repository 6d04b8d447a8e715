/*
 * Makes walls from the tool settings in one of two record kinds, chosen by Wall2Switch. The first
 * kind refers to a stored node at each end and is joined through those nodes; the second keeps its
 * end points and a stored outline polygon. A segment passes from the settings filler through the
 * geometry to the storing routine, which also links and labels the wall. Logging and drawing are
 * left to the caller, through DrawNewWalls, so that a whole run can be made before it is drawn.
 * WallsAlongContour does this for a contour, making one wall for each usable piece.
 */
#include "tools/wall_make.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "base/wall_side_offsets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "geom/elem_extents.h"
#include "geom/wall_geometry.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/tool_records.h"
#include "walls/wall2_links.h"
#include "walls/wall_geom_work.h"
#include "walls/wall2_services.h"
#include "walls/wall_node_join.h"

namespace {

// One tolerance serves for lengths, thicknesses, offsets and arc angles alike.
constexpr double kEps = 0.0001;
constexpr int32_t kBandPoints = 5;  // four corners and the closing point

bool IsWall2Kind() { return Wall2Switch() != 0; }

// The size is that of the destination. At most size - 1 characters are copied over zeros, so the
// text ends in a zero even if the source has no terminator.
void CopyId(char* dst, const char* src, size_t size) {
  std::memset(dst, 0, size);
  std::memcpy(dst, src, strnlen(src, size - 1));
}

// A node of one wall at pos on the current story, stored at once so that the next reservation
// cannot hand out the same slot. 0 when no slot can be had.
int32_t StoreNewNode(const Coord& pos) {
  const int32_t ind = NewNodeInd();
  if (ind == 0) return 0;
  Node n;
  std::memset(&n, 0, sizeof n);
  n.head.state = 1;
  n.head.story = GetCurStory();
  n.head.unId = GetNewUnId();
  n.useCount = 1;
  n.pos = pos;
  PutNodeRec(ind, &n);
  return ind;
}

// Frees a node slot that was stored but never logged.
void FreeUnloggedNode(int32_t ind) {
  ElemHead* rec = GetNodeRec(ind);
  if (rec != nullptr) std::memset(rec, 0, sizeof(Node));
}

}  // namespace

// Without withRefKind the record keeps its own skinOrder, which must then be valid beforehand, as
// the offset is worked out from it.
void WallFromSettings(Wall* rec, const WallSettings& set, bool withRefKind) {
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->fillPen = set.fillPen;
  rec->head.layer = set.layer;
  if (withRefKind) rec->skinOrder = set.refKind;
  rec->compPens = set.useCompPens;
  rec->height = set.height;
  rec->bottom = set.bottom;
  rec->thick = set.thick;
  // Must follow the skinOrder assignment: the offset comes from the record's order, not directly
  // from the settings'.
  rec->offset = GetWallSideOffsNeg(rec->skinOrder, set.thick, set.offset);
  rec->fillInd = set.fill;
  rec->material1 = set.material[0];
  rec->material2 = set.material[1];
  rec->material3 = set.material[2];
  CopyId(rec->idText, set.idText, sizeof rec->idText);
}

void Wall2FromSettings(Wall2* rec, const Wall2Settings& set, bool withRefKind) {
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->fillPen = set.fillPen;
  rec->head.layer = set.layer;
  if (withRefKind) rec->refKind = set.refKind;
  rec->byte245 = set.useCompPens;
  rec->height = set.height;
  rec->bottom = set.bottom;
  rec->begThick = set.begThick;
  rec->endThick = set.endThick;
  // Both ends share the settings' offset, but each is converted with its own thickness, so a
  // tapering wall can get two different offsets.
  rec->begOffset = GetWallSideOffsNeg(rec->refKind, set.begThick, set.offset);
  rec->endOffset = GetWallSideOffsNeg(rec->refKind, set.endThick, set.offset);
  rec->fillInd = set.fill;
  rec->material1 = set.material[0];
  rec->material2 = set.material[1];
  rec->material3 = set.material[2];
  CopyId(rec->idText, set.idText, sizeof rec->idText);
}

// The caller supplies a record with its settings, story, direction and arc already in place. The
// wall slot is written only after both nodes exist, so a failure at the second node has just the
// first one to undo.
int32_t NewWallRec(Wall* rec, const Coord* p1, const Coord* p2) {
  const int32_t ind = NewWallInd();
  if (ind == 0) return 0;
  const int32_t node1 = StoreNewNode(*p1);
  if (node1 == 0) return 0;
  const int32_t node2 = StoreNewNode(*p2);
  if (node2 == 0) {
    FreeUnloggedNode(node1);
    return 0;
  }
  rec->head.unId = GetNewUnId();
  SetNewElemGroup(&rec->head);
  rec->begNode = node1;
  rec->endNode = node2;
  // The end points reach the record only as node indexes, so both nodes must be stored and
  // assigned before the extent is worked out.
  UpdWallExtent(rec);
  PutWallRec(ind, rec);
  // Joining and labelling take only the index, so the record has to be stored first.
  JoinWallNodes(ind, 1, false);
  if (AutoLabelOn(kAutoLabelWalls)) LabelWall(ind);
  return ind;
}

// The reversed flag matters only to the second kind; the first kind's direction follows from the
// order of the points.
int32_t NewWallFromSeg(const Coord* p1, const Coord* p2, double arcAngle, bool reversed) {
  if (IsWall2Kind()) return NewWall2FromSeg(p1, p2, arcAngle, reversed);
  const double dx = p2->x - p1->x, dy = p2->y - p1->y;
  const double len = std::hypot(dx, dy);
  // A wall of no length has no direction and no body.
  if (!(len >= kEps)) return 0;
  Wall rec;
  std::memset(&rec, 0, sizeof rec);
  WallSettings& set = ToolDefaults().wall;
  WallFromSettings(&rec, set, true);
  rec.head.story = GetCurStory();
  // The direction is a unit vector: from (0, 0) to (3, 4) the length is 5 and the direction (0.6,
  // 0.8).
  rec.dirX = dx / len;
  rec.dirY = dy / len;
  rec.arcAngle = arcAngle;
  const int32_t ind = NewWallRec(&rec, p1, p2);
  // A wall that could not be made uses up no ID.
  if (ind != 0) IncElemIdText(set.idText);
  return ind;
}

int32_t NewWall2FromSeg(const Coord* p1, const Coord* p2, double arcAngle, bool reversed) {
  Wall2 rec;
  static_assert(sizeof rec == 400);
  std::memset(&rec, 0, sizeof rec);
  Wall2Settings& set = ToolDefaults().wall2;
  Wall2FromSettings(&rec, set, true);
  rec.head.story = GetCurStory();
  rec.arcAngle = arcAngle;
  rec.forwardFlag = 1;
  // The points then come in the opposite order to the contour, so the end values are exchanged to
  // stay at their places. With settings of 0.2 to 0.4 along a piece from P to Q, the wall begins
  // at Q with 0.4 and ends at P with 0.2.
  if (reversed) {
    std::swap(rec.begThick, rec.endThick);
    std::swap(rec.begOffset, rec.endOffset);
    rec.forwardFlag = 0;
  }
  rec.outlineKind = std::fabs(rec.endThick - rec.begThick) >= kEps ? 1 : 0;
  const bool firstFace = rec.refKind == 1 || rec.refKind == 3;
  // Negative values say that the reference line lies on neither face; the tests below replace them
  // when it does at both ends. For a thickness of 0.3, an offset of 0 gives 1, an offset of -0.3
  // gives 3, and -0.1 keeps the negative value.
  rec.refFaceVertex = firstFace ? -1 : -3;
  if (std::fabs(rec.begOffset) < kEps && std::fabs(rec.endOffset) < kEps) rec.refFaceVertex = 1;
  if (std::fabs(rec.begOffset + rec.begThick) < kEps && std::fabs(rec.endOffset + rec.endThick) < kEps) {
    rec.refFaceVertex = 3;
  }
  rec.faceVertex1 = firstFace ? 1 : 3;
  rec.faceVertex2 = firstFace ? 3 : 1;
  const int32_t ind = NewWall2Rec(&rec, p1, p2);
  if (ind != 0) IncElemIdText(set.idText);
  return ind;
}

// Points are numbered from 1, so coords must hold pointCount + 1 entries. The wall record is
// written only after its outline is stored, and a failed outline gives its polygon index back.
int32_t StoreNewWall2(Wall2* rec, const Coord* coords, int32_t pointCount, const PolyArc* arcs, int32_t arcCount) {
  if (coords == nullptr || pointCount < 4 || arcCount < 0 || (arcCount > 0 && arcs == nullptr)) return 0;
  const int32_t ind = NewWall2Ind();
  if (ind == 0) return 0;
  rec->head.unId = GetNewUnId();
  SetNewElemGroup(&rec->head);
  const int32_t poly = NewPolyMemoInd();
  if (poly == 0) return 0;
  const int32_t ends[2] = {0, pointCount};
  if (!WritePolyMemoFromPtrs(poly, coords, ends, arcCount > 0 ? arcs : nullptr, pointCount, 1, arcCount)) {
    DisposePolyMemo(poly);
    return 0;
  }
  std::memset(&rec->baseOutline, 0, sizeof rec->baseOutline);
  rec->baseOutline.poly = poly;
  rec->baseOutline.pointCount = pointCount;
  rec->baseOutline.contourCount = 1;
  rec->baseOutline.arcCount = arcCount;
  // Comes after the outline fields are set and before the record is stored, so that the stored
  // copy carries the extent.
  UpdWall2Extent(rec);
  PutWall2Rec(ind, rec);
  UpdWall2Links(ind, 1, 0);
  if (AutoLabelOn(kAutoLabelWalls)) LabelWall2(ind);
  return ind;
}

int32_t NewWall2Rec(Wall2* rec, const Coord* p1, const Coord* p2) {
  Coord beg = *p1, end = *p2;
  // The cut may move both ends and change the arc angle in the record, so the length test and the
  // outline below must use the values it leaves.
  CutSegAtWall2s(&beg, &end, &rec->arcAngle, 0);
  if (!(std::hypot(end.x - beg.x, end.y - beg.y) >= kEps)) return 0;
  rec->begC = beg;
  rec->endC = end;
  Coord ring[kBandPoints + 1];
  CalcBandPoly(&beg, &end, ring, rec->begOffset, rec->endOffset, rec->begThick, rec->endThick, rec->arcAngle,
               rec->forwardFlag);
  // The outline runs along one face and back along the other, so the second arc has the opposite
  // sign: an angle of 90 gives 90 on edge 1-2 and -90 on edge 3-4. Below the tolerance no arcs are
  // passed and both faces are straight.
  const PolyArc arcs[2] = {{1, 2, rec->arcAngle}, {3, 4, -rec->arcAngle}};
  return StoreNewWall2(rec, ring, kBandPoints, arcs, std::fabs(rec->arcAngle) >= kEps ? 2 : 0);
}

// Draws the new walls first. For the node-joined kind it then redraws the older walls that meet
// them, since their corners may have changed.
void DrawNewWalls(const std::vector<int32_t>& made, bool log) {
  const bool second = IsWall2Kind();
  for (int32_t index : made) {
    if (log) LogElemChange(second ? kWall2Change : kWallChange, index);
    DrawNewElem(second ? kWall2Type : kWallType, index);
  }
  if (second) return;
  std::vector<int32_t> joined;
  for (int32_t index : made) {
    Wall rec;
    if (!ReadWallRec(index, &rec)) continue;
    for (int32_t node : {rec.begNode, rec.endNode}) {
      if (node <= 0) continue;
      std::vector<int32_t> atNode;
      GetWallsAtNode(node, &atNode);
      for (int32_t w : atNode) {
        // Each neighbour is drawn once and no new wall twice: with 7 and 8 new and 5, 7 and 8 at
        // one node, only 5 is added.
        if (std::find(made.begin(), made.end(), w) == made.end() &&
            std::find(joined.begin(), joined.end(), w) == joined.end()) {
          joined.push_back(w);
        }
      }
    }
  }
  for (int32_t w : joined) DrawNewElem(kWallType, w);
}

void DrawNewWall(int32_t index, bool log) { DrawNewWalls({index}, log); }

std::vector<int32_t> WallsAlongContour(int32_t n, const Coord* points, const std::vector<PolyArc>* arcs,
                                       bool closed) {
  std::vector<int32_t> made;
  if (points == nullptr || n < 2) return made;
  // Four points give four pieces when closed, the last from point 3 back to point 0, and three
  // when open.
  const int32_t pieces = closed ? n : n - 1;
  const int16_t change = IsWall2Kind() ? kWall2Change : kWallChange;
  // A raised memory flag stops the run, but the walls made so far are still drawn and returned.
  for (int32_t i = 0; i < pieces && MemFullFlag() == 0; ++i) {
    double a = 0.0;
    if (arcs != nullptr) {
      for (const PolyArc& arc : *arcs) {
        // Here begInd counts points from 0, unlike the outline arcs of a wall; the first arc
        // starting at the point is used.
        if (arc.begInd == i) {
          a = arc.arcAng;
          break;
        }
      }
    }
    const Coord& from = points[i];
    const Coord& to = points[(i + 1) % n];
    // A repeated point makes no wall (and is no reason to give up the run).
    if (!(std::hypot(to.x - from.x, to.y - from.y) >= kEps)) continue;
    int32_t ind = 0;
    if (a >= -kEps) {
      ind = NewWallFromSeg(&from, &to, std::fabs(a), false);
    } else {
      // A clockwise piece is made from its end with the reference side flipped, so that its body
      // stays on the side of the contour where its straight neighbours lie.
      uint8_t& refKind = IsWall2Kind() ? ToolDefaults().wall2.refKind : ToolDefaults().wall.refKind;
      // Flips the lowest bit of the shared setting, 0 with 1 and 2 with 3. The second flip
      // restores it and must be reached whether or not the wall was made, so nothing may return in
      // between.
      refKind ^= 1;
      ind = NewWallFromSeg(&to, &from, std::fabs(a), true);
      refKind ^= 1;
    }
    if (ind == 0) {
      SetMemFullFlag();
      break;
    }
    LogElemChange(change, ind);
    made.push_back(ind);
  }
  // Drawing waits for the whole run, so that each wall is drawn with its later neighbours already
  // stored. The log flag is false because the loop has logged them.
  DrawNewWalls(made, false);
  return made;
}
