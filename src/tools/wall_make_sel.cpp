/*
 * Turns flagged source elements into walls, one contour at a time. Clicked, selected or marquee
 * elements are first reduced to one set of selection flags, so a single loop serves all three.
 * Each flagged element's contour goes to WallsAlongContour, or for a fill in the second wall kind
 * to Wall2FromFill. The flags, watch cursor, automatic group and tool step opened at the start
 * must all be closed at the end, and the memory flag carries a failure through to there.
 */
#include "tools/wall_make_sel.h"

#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/sounds.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "edit/select_criteria.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "tools/elem_contour.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "tools/wall_make.h"

namespace {

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallsCmd = 1035;
constexpr int16_t kDoneSound = 4;

// The element kinds walls are laid along, in the order they are worked through.
constexpr int16_t kSourceKinds[] = {25, 27, 44, 29, 11, 15, 13, 22, 47};
constexpr int16_t kLineKind = 25, kArcKind = 27, kSplineKind = 44, kCircKind = 29, kHatchKind = 22;

// Whether the contour of an element of the kind is closed.
bool ContourClosed(int16_t kind, int32_t index) {
  if (kind == kLineKind || kind == kArcKind) return false;
  // Of the source kinds only a spline can be open or closed, so only its record has to be read.
  if (kind != kSplineKind) return true;
  const ElemHead* rec = GetElemRec(kSplineType, index);
  if (rec == nullptr) return false;
  Spline s;
  std::memcpy(&s, rec, sizeof s);
  return s.bytes104[0] != 0;
}

// The clicked vertex of a fill as the contour list numbers it: its 0-based place in its own contour,
// the contour's first point (and its closing repeat) counted as n, the contour's point count. 0 when
// the fill's polygon does not hold the vertex.
int32_t HatchHitVertex(int32_t hatchInd, int32_t vertex) {
  const ElemHead* rec = GetElemRec(kHatchType, hatchInd);
  if (rec == nullptr || vertex < 1) return 0;
  Hatch h;
  std::memcpy(&h, rec, sizeof h);
  const int32_t contours = GetPolyContourCount(h.poly.poly);
  const int32_t points = GetPolyPointCount(h.poly.poly);
  const int32_t* ends = GetPolyEnds(h.poly.poly);
  if (ends == nullptr || contours < 1 || vertex > points) return 0;
  for (int32_t c = 1; c <= contours; ++c) {
    // With ends 0, 5, 9 the first contour has from 1, to 5 and n = 4: vertex 1 or 5 gives 4,
    // vertex 3 gives 2. In the second, from is 6, so vertex 8 gives 2.
    const int32_t from = ends[c - 1] + 1, to = ends[c];  // to: the contour's closing point
    if (from < 1 || to > points || to - from < 3) return 0;
    if (vertex <= to) return vertex == from || vertex == to ? to - from : vertex - from;
  }
  return 0;
}

}  // namespace

bool WallsFromSelection(bool onClicked, const SnapRef* hit) {
  const bool second = Wall2Switch() != 0;
  const int16_t layer = second ? ToolDefaults().wall2.layer : ToolDefaults().wall.layer;
  if (!CheckToolLayer(layer, kWallTool) || !CheckAutoLabelLayer(kAutoLabelWalls)) return false;
  if (onClicked && hit == nullptr) return false;
  // Comes before the group, step and cursor are opened, so this early return has only the flags to
  // release.
  if (NewSelFlags() != 0) {
    DisposeSelFlags();
    SetMemFullFlag();
    return false;
  }
  BeginAutoGroup(0, 0, true);
  BeginToolStep(kWallsCmd);
  // Taken once the step is open, so that a higher count at the end means this command logged
  // something.
  const int32_t stepStart = CurUndoLog().count;
  PushCursor(kWatchCursorKind);

  TypeSet kinds;
  EmptyTypeSet(&kinds);
  for (int16_t k : kSourceKinds) AddToTypeSet(&kinds, k);
  if (onClicked) {
    const int16_t kind = ContourKind(hit->kind);
    const ElemTypeCode type = KindToTypeCode(kind);
    // A hit with no matching type or an index out of range flags nothing; the loop then finds no
    // work and the result is false.
    if (type != 0 && hit->index >= 1 && hit->index <= GetElemCount(type, nullptr, false)) {
      SetElemSelFlag(type, hit->index, true);
    }
  } else if (SelListCount() > 0) {
    SelListToFlagsByKind(kinds, false, false, true);
  } else if (IsMarqueeDrawn() && CurMarquee().area.empty == 0) {
    SelectByCriteria(&CurMarquee().area, kinds, GetCurStory(), 0, false, false, 1);
    SelChangeMarkers& m = SelMarkers();
    PropagateGroupSel(false, &m.constrChanged, &m.hatchChanged, &m.roomChanged, nullptr);
  }

  std::vector<Coord> points;
  std::vector<PolyArc> arcs;
  for (int16_t kind : kSourceKinds) {
    const ElemTypeCode type = KindToTypeCode(kind);
    const int32_t count = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
      if (!IsElemSelFlagged(type, i) || GetElemRec(type, i)->state <= 0) continue;
      const bool closed = ContourClosed(kind, i);
      // Without an arc list the curved pieces carry no angle and become straight walls.
      std::vector<PolyArc>* arcList = ContourSets().arcsToSegs != 0 ? nullptr : &arcs;
      SnapRef ref{static_cast<uint8_t>(kind), 0, 1, i};
      if (onClicked) ref = SnapRef{static_cast<uint8_t>(kind == kCircKind ? kCircKind : hit->kind), hit->flag,
                                   hit->sub, i};
      const int32_t n = ElemContour(&points, arcList, false, ref, onClicked);
      if (n <= 0) continue;
      if (second && kind == kHatchKind) {
        // Vertex 0 makes Wall2FromFill take the contour's first edge as the reference line.
        const int32_t vertex = onClicked ? HatchHitVertex(i, hit->sub) : 0;
        // Raising the flag stops the remaining elements and makes the result false, even if
        // earlier walls were logged.
        if (!Wall2FromFill(n, points.data(), arcList, vertex)) SetMemFullFlag();
      } else {
        WallsAlongContour(n, points.data(), arcList, closed);
      }
    }
  }

  // The flag arrays served this command only.
  DisposeSelFlags();
  PopCursor();
  const bool changed = CurUndoLog().count > stepStart && MemFullFlag() == 0;
  if (changed) PlaySnd(kDoneSound);
  EndAutoGroup();
  EndToolStep(kWallsCmd);
  return changed;
}
