/*
 * Turns a run of entered points into a stored spline. InputSpline collects the contour, has
 * SplineDirsFromInput make one direction per point, and puts both into a block that the new record
 * refers to. It exchanges data with the contour input through shared state: the tracing flag, the
 * closed-on-start flag and the handle list are prepared before InputContour and read or restored
 * after it. The dispatcher reaches the tool through the routine that InstallSplineTool sets.
 */
#include "tools/spline_tool.h"

#include <cstring>
#include <new>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "settings/default_settings.h"
#include "tools/input_services.h"
#include "tools/poly_input.h"
#include "tools/rubber_band.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kSplineTool = 23;
constexpr int16_t kSplinePromptList = 545;
constexpr int16_t kSplinePointsPrompt = 24;
// Room in the shared coordinate buffer for the rubber spline.
constexpr int32_t kCoordBufPoints = 9;

constexpr SplineSettings kFactorySplineSets{1, 0, 1, 0, 0, {}};
SplineSettings gSets = kFactorySplineSets;

}  // namespace

SplineSettings& SplineToolSets() { return gSets; }
void ResetSplineToolSets() { gSets = kFactorySplineSets; }

void InstallSplineTool() { ToolRoutines().spline = InputSpline; }

// Each direction starts as zeros, which is a corner, so too few handles still give a full list. A
// point (0, 0) with its handle at (3, 4) gets 5 for both lengths, which makes the two handles
// symmetric.
bool SplineDirsFromInput(const std::vector<Coord>& points, const std::vector<Coord>& handles, bool smooth,
                         bool closed, std::vector<SplineDir>* dirs) {
  const size_t n = points.size();
  try {
    dirs->assign(n, SplineDir{0.0, 0.0, 0.0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (n == 0) return true;
  if (smooth) return CalcSplineDirs(points.data(), dirs->data(), static_cast<int32_t>(n), closed);
  if (handles.size() < n) return true;  // corners everywhere
  for (size_t i = 0; i < n; ++i) {
    const double len = DistCoord(&points[i], &handles[i]);
    (*dirs)[i] = SplineDir{len, len, CalcAng(&points[i], &handles[i])};
  }
  return true;
}

void InputSpline(Coord click) {
  if (!CheckToolLayer(gSets.layer, kSplineTool)) return;
  Spline rec;
  // Fields not set below stay 0; for a closed spline this includes arrow.
  std::memset(&rec, 0, sizeof rec);
  rec.head.unId = GetNewUnId();
  // The handle list is shared, so entries of an earlier input must go before this one adds its
  // own.
  InputHandlePts().clear();
  if (!AllocCoordBuf(kCoordBufPoints)) return;

  // With the tracing key the outline of the element the dispatcher found under the click.
  const bool savedWand = MagicWandFlag();
  if (ToolClickTracing()) MagicWandFlag() = true;
  ContourClosedOnStart() = false;
  PushPrompt(kSplinePromptList, kSplinePointsPrompt, 1);
  std::vector<Coord> points;
  Coord start = click;
  const int32_t n = InputContour(&start, &points, nullptr, 0);
  const bool closedOnStart = ContourClosedOnStart();
  // Flag and buffer are put back before the point count is judged, so an input with too few points
  // leaves no changed mode behind.
  MagicWandFlag() = savedWand;
  FreeCoordBuf();

  rec.head.state = static_cast<int8_t>(gSets.pen);
  rec.head.layer = gSets.layer;
  CopyStrMax(rec.text, gSets.idText, static_cast<int32_t>(sizeof rec.text));
  rec.head.story = GetCurStory();
  const bool smooth = SplineInputSmooth();
  rec.bytes104[1] = smooth ? 1 : 0;
  rec.lineType = gSets.value;
  // Either the setting or the flag raised during the input is enough to close the spline.
  rec.bytes104[0] = ToolDefaults().closedSplineOpt != 0 || closedOnStart ? 1 : 0;
  const bool closed = rec.bytes104[0] != 0;
  // A copy is taken because the shared list is emptied at once, also when the input is given up
  // below.
  std::vector<Coord> handles = InputHandlePts();
  InputHandlePts().clear();
  if (n <= 2) return;  // fewer than three points make no spline

  std::vector<SplineDir> dirs;
  if (!SplineDirsFromInput(points, handles, smooth, closed, &dirs)) return;
  const int32_t ind = NewSplineInd();
  if (ind == 0) return;
  const int32_t memo = NewBezierMemoInd();
  if (memo <= 0) return;
  rec.bezier = memo;
  // A closed spline has no ends to carry arrows.
  const Arrow& arrows = ToolDefaults().splineArrow;
  if (arrows.head.state != 0 && !closed) rec.arrow = NewArrowFromLine(&arrows, false);
  if (!PutBezierMemoPtrs(memo, points.data(), dirs.data(), n * static_cast<int32_t>(sizeof(Coord)),
                         n * static_cast<int32_t>(sizeof(SplineDir))))
    return;
  // The record is stored only after its block holds the data, so drawing and logging find a
  // complete spline.
  PutSplineRec(ind, &rec);
  DrawNewElem(kSplineType, ind);
  IncElemIdText(gSets.idText);
  LogOneChangeStep(kSplineChange, ind);
}
