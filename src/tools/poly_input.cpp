#include "tools/poly_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/sounds.h"
#include "base/tools_typesets.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/loop_tool_state.h"
#include "shell/point_input.h"
#include "tools/elem_contour.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/rubber_band.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kRoomTool = 19;
constexpr int16_t kSplineTool = 23;
constexpr uint8_t kVertexSnapKind = 34;  // the points of the running input in the snap grid
constexpr int16_t kHighlightPen = 255;
constexpr int16_t kWandSound = 4;

bool gMagicWand = false;
int16_t gCloseTol = 3;
bool gSplineSmooth = true;
bool gClosedOnStart = false;
std::vector<SnapRef> gRoomHits;

bool SamePix(tb::Point a, tb::Point b) { return a.h == b.h && a.v == b.v; }

// A room vertex snapped onto the walls; its hit is kept.
void SnapRoomPoint(Coord* pt) {
  tb::Point pix = CoordToPt(*pt);
  SnapRef hit{};
  SnapRoomVertex(&pix, pt, &hit);
  gRoomHits.push_back(hit);
}

// The state of one free polygon input that the clean-up takes back.
struct FreeInput {
  std::vector<Coord>* points;
  bool spline;
  bool handles;
  int32_t vertexSnaps = 0;  // vertices 2 .. vertexSnaps + 1 are registered as snap points
  bool edgesDrawn = false;
};

// The edges drawn so far, drawn again in white: the closed polyline through the vertices.
void EraseInputEdges(const std::vector<Coord>& pts) {
  if (pts.size() < 2) return;
  tb::PenPat(&tb::WhitePattern());
  const tb::Point first = CoordToPt(pts.front());
  tb::MoveTo(first.h, first.v);
  for (size_t i = 1; i < pts.size(); ++i) {
    const tb::Point p = CoordToPt(pts[i]);
    tb::LineTo(p.h, p.v);
  }
  tb::LineTo(first.h, first.v);
  tb::PenNormal();
}

// Takes back every mark of a free polygon input: indicators, prompt, pen, snap points, end mark and
// the drawn edges.
void ResetPolyFeedback(const FreeInput& in) {
  SetInputIndicators(0, 0);
  PopPrompt();
  tb::PenNormal();
  ToggleInputSnapPoint(nullptr, true);
  for (int32_t k = 0; k < in.vertexSnaps && static_cast<size_t>(k) + 1 < in.points->size(); ++k) {
    const int16_t sub = static_cast<int16_t>(k + 2);
    RemoveSnapPoint(CoordToPt((*in.points)[static_cast<size_t>(k) + 1]), SnapKey{kVertexSnapKind, 0, sub}, 1);
  }
  ToggleEndMark(nullptr, true);
  if (in.edgesDrawn && !in.spline) EraseInputEdges(*in.points);
  std::vector<Coord>& inputPts = SnapInputs().inputPts;
  if (inputPts.size() > 1) inputPts.resize(1);
  RubberModes().spline = 0;
  RubberModes().bezierHandle = 0;
  PointInputKind() = 0;
}

// The direction handle of a spline vertex, asked from the vertex; false when cancelled.
bool InputVertexHandle(const Coord& vertex) {
  RubberModes().bezierHandle = 1;
  Coord handle{};
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(vertex, &handle, SnapInfo{}, &snap, nullptr);
  RubberModes().bezierHandle = 0;
  if (done == 0) return false;
  InputHandlePts().push_back(handle);
  return true;
}

}  // namespace

bool& MagicWandFlag() { return gMagicWand; }
int16_t& PolyCloseTolerance() { return gCloseTol; }
bool& SplineInputSmooth() { return gSplineSmooth; }
bool& ContourClosedOnStart() { return gClosedOnStart; }
std::vector<SnapRef>& RoomVertexHits() { return gRoomHits; }

int32_t InputFreePolygon(Coord* startPt, std::vector<Coord>* points) {
  points->clear();
  gClosedOnStart = false;
  if (startPt == nullptr) return 0;
  const int16_t d = gCloseTol >= 1 ? gCloseTol : 1;
  const int16_t tool = ToolCode();
  FreeInput in{points, tool == kSplineTool, tool == kSplineTool && !gSplineSmooth};
  Coord start = *startPt;
  if (tool == kRoomTool) {
    gRoomHits.clear();
    SnapRoomPoint(&start);
  }
  ToggleEndMark(&start, true);
  ToggleInputSnapPoint(&start, true);
  SnapInputs().inputPts.assign({start});
  if (in.spline) {
    InputHandlePts().clear();
    if (!in.handles) RubberModes().spline = 1;
  }
  SetPenFore(kHighlightPen);
  points->push_back(start);

  bool done = false;
  bool ok = !in.handles || InputVertexHandle(start);
  SnapInfo snap{};
  while (ok && !done) {
    SetInputIndicators(points->size() > 2 ? 1 : 0, 1);
    Coord pt{};
    if (InputPointFrom(points->back(), &pt, snap, &snap, nullptr) == 0) {
      ok = false;
      break;
    }
    const tb::Point pix = CoordToPt(pt), lastPix = CoordToPt(points->back()), startPix = CoordToPt(start);
    if (LoopTools().paletteDoneClick) {
      // The Info box's done button closes the contour with the vertices given so far: the input
      // point (where the cursor last was in the drawing) is no vertex.
      done = true;
    } else if (SamePix(pix, lastPix)) {
      if (points->size() < 3) {
        ok = false;
        break;
      }
      done = true;
    } else if (std::abs(pix.h - startPix.h) <= d && std::abs(pix.v - startPix.v) <= d) {
      done = true;
      gClosedOnStart = true;
    }
    if (done && points->size() < 3) {
      Beep(1);
      ok = false;
      break;
    }
    if (!done && static_cast<int32_t>(points->size()) >= kMaxPolyPoints) {
      Beep(1);
      continue;
    }
    if (!in.spline) {
      // The new edge, or on closing the edge back to the start vertex.
      SetPenFore(kHighlightPen);
      const tb::Point to = done ? startPix : pix;
      DrawPixLine(&lastPix, &to);
      in.edgesDrawn = true;
    }
    if (done) break;
    if (tool == kRoomTool) SnapRoomPoint(&pt);
    try {
      points->push_back(pt);
      SnapInputs().inputPts.push_back(pt);
    } catch (const std::bad_alloc&) {
      ok = false;
      break;
    }
    AddSnapPoint(CoordToPt(pt), SnapKey{kVertexSnapKind, 0, static_cast<int16_t>(points->size())}, 1);
    ++in.vertexSnaps;
    if (in.handles && !InputVertexHandle(pt)) ok = false;
  }
  ResetPolyFeedback(in);
  if (!ok || !done) {
    gClosedOnStart = false;
    points->clear();
    return 0;
  }
  return static_cast<int32_t>(points->size());
}

int32_t InputContour(Coord* startPt, std::vector<Coord>* points, std::vector<PolyArc>* arcs, int16_t method) {
  points->clear();
  if (arcs != nullptr) arcs->clear();
  if (startPt == nullptr) return 0;
  if (gMagicWand) {
    const SelItem hit = CursorHit();
    const int32_t n = ElemContour(points, arcs, true, SnapRef{hit.kind, hit.inHole, hit.part, hit.index}, true);
    if (n > 0) PlaySnd(kWandSound);
    PopPrompt();
    return n;
  }
  if (method == kPolyMethodRect || method == kPolyMethodRotRect) {
    Coord corners[4];
    if (!InputRectPolygon(startPt, corners, method)) return 0;
    points->assign(corners, corners + 4);
    return 4;
  }
  return InputFreePolygon(startPt, points);
}

bool AppendPolyContour(Coord* startPt, PolySubRec* polySub, bool addToExisting, int16_t method) {
  if (polySub == nullptr) return false;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> polyArcs;
  if (addToExisting) {
    if (!ReadPolyMemo(polySub->poly, &coords, &ends, &polyArcs)) return false;
    // Only a sound polygon is extended: contour ends rising to the last point.
    if (coords.empty() || ends.empty() || ends.front() != 0 ||
        ends.back() != static_cast<int32_t>(coords.size()) - 1 || !std::is_sorted(ends.begin(), ends.end()))
      return false;
  } else {
    coords.push_back(Coord{0.0, 0.0});
    ends.push_back(0);
  }
  const int32_t old = static_cast<int32_t>(coords.size()) - 1;
  // Arcs are kept whole unless the settings divide them or the method cannot make them.
  std::vector<PolyArc> inputArcs;
  const bool keepArcs = ContourSets().arcsToSegs == 0 && (method < 4 || method > 6);
  std::vector<Coord> buffer;
  const int32_t n = InputContour(startPt, &buffer, keepArcs ? &inputArcs : nullptr, method);
  if (n < (inputArcs.empty() ? 3 : 2) || old + n + 1 > kMaxPolyPoints) return false;
  try {
    coords.insert(coords.end(), buffer.begin(), buffer.begin() + n);
    coords.push_back(buffer.front());
    ends.push_back(old + n + 1);
    for (PolyArc a : inputArcs) {
      if (a.begInd < 0 || a.endInd > n) continue;
      a.begInd += old + 1;
      a.endInd += old + 1;
      polyArcs.push_back(a);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t ind = NewPolyMemoInd();
  if (ind <= 0) return false;
  const int32_t points = old + n + 1;
  const int32_t contours = static_cast<int32_t>(ends.size()) - 1;
  const int32_t arcCount = static_cast<int32_t>(polyArcs.size());
  if (!WritePolyMemoFromPtrs(ind, coords.data(), ends.data(), polyArcs.empty() ? nullptr : polyArcs.data(), points,
                             contours, arcCount))
    return false;
  polySub->poly = ind;
  polySub->pointCount = points;
  polySub->contourCount = contours;
  polySub->arcCount = arcCount;
  return true;
}

int16_t NormContourOrient(Coord* coords, const int32_t* ends, int32_t lastIndex, int32_t contourCount, PolyArc* arcs,
                          int32_t arcCount) {
  for (int32_t i = 0; i < contourCount; ++i) {
    const int32_t f = ends[i] + 1, e = ends[i + 1];
    if (e <= f) return 4;
    double s = 0.0;
    for (int32_t k = f; k < e; ++k) s += (coords[k + 1].x - coords[k].x) * (coords[k].y + coords[k + 1].y);
    // An arc edge adds the segment between its chord and the arc (twice its signed area, counted
    // against s): a contour of two points and two half circles is a circle, not a line.
    for (int32_t a = 0; a < arcCount; ++a) {
      const PolyArc& pa = arcs[a];
      if (pa.begInd < f || pa.begInd >= e || pa.endInd != pa.begInd + 1) continue;
      const double half = std::fabs(pa.arcAng) / 2.0;
      if (!(half > 0.0) || std::sin(half) < 1e-12) continue;
      const Coord& p = coords[pa.begInd];
      const Coord& q = coords[pa.endInd];
      const double r = std::hypot(q.x - p.x, q.y - p.y) / (2.0 * std::sin(half));
      s -= r * r * (pa.arcAng - std::sin(pa.arcAng));
    }
    if (std::fabs(s) < 1e-10) return 4;
    const bool reverse = i == 0 ? s > 0.0 : s <= 0.0;
    if (reverse) {
      std::reverse(coords + f + 1, coords + e);
      for (int32_t a = 0; a < arcCount; ++a) {
        PolyArc& pa = arcs[a];
        if (pa.begInd < f || pa.begInd >= e) continue;
        pa.begInd = f + e - pa.begInd - 1;
        pa.endInd = pa.begInd + 1;
        pa.arcAng = -pa.arcAng;
      }
    }
    if (e >= lastIndex) break;
  }
  return 0;
}
