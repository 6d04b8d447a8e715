/*
 * Wraps the interactive point input InputPointFrom in two ways, one tied to a segment's
 * perpendicular and one to a guide line. Each sets up its prompt and guides, and the segment form
 * also a two-point buffer and input modes, then runs the input and takes them down again. An exit
 * added between setup and teardown would leave them active. A kind without a prompt simply runs
 * with none.
 */
#include "tools/elem_action_inputs.h"

#include <cmath>
#include <cstdlib>

#include "base/handle_utils.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/snap_dirs.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// The prompt of a segment input by kind; false for a kind without one.
bool SegmentPrompt(int16_t kind, int16_t* list, int16_t* item) {
  switch (std::abs(kind)) {
    case 11: *list = 527; *item = 4; return true;
    case 12: *list = 522; *item = 22; return true;
    case 15: *list = 522; *item = 23; return true;
    case 20: *list = 527; *item = 5; return true;
    // The sign of kind matters only here, so -25 and 25 share everything but this item.
    case 25: *list = 527; *item = kind < 0 ? 9 : 4; return true;
    case 407: *list = 522; *item = 24; return true;
    default: return false;
  }
}

bool GuidePrompt(int16_t kind, int16_t* list, int16_t* item) {
  switch (kind) {
    case 11: *list = 522; *item = 17; return true;
    case 18:
    case 26: *list = 527; *item = 4; return true;
    case 20: *list = 522; *item = 18; return true;
    default: return false;
  }
}

}  // namespace

bool PointFromSegment(int16_t kind, bool bufferReady, Coord segBeg, Coord segEnd, Coord* out) {
  if (out == nullptr) return false;
  if (!(bufferReady ? SetCoordBufSize(2) : AllocCoordBuf(2))) return false;
  const Coord seg[2] = {segBeg, segEnd};
  PutCoordBuf(2, seg);
  *out = LoopTools().cursor;
  RubberModes().moveShape = 1;
  PointInputKind() = 2;
  int16_t list = 0, item = 0;
  const bool prompted = SegmentPrompt(kind, &list, &item);
  if (prompted) PushPrompt(list, item, 0);
  const int16_t k = static_cast<int16_t>(std::abs(kind));
  const bool locked = k == 12 || k == 15 || k == 25 || k == 407;
  // A quarter turn past the segment's own direction: a segment at angle 0 gives pi / 2, which the
  // lock gets as 90 degrees and the snap direction as radians.
  const double perp = CalcSegAng(LineSeg{segBeg, segEnd}) + 1.5707963267948966;
  if (locked) LockFromPoint(4, *out, perp * kRadToDeg);
  else AddSnapDir(4, 0, std::fabs(perp), false, true);
  SnapInfo snap{};
  // Copied first because out is also where the input writes its result.
  const Coord start = *out;
  const bool done = InputPointFrom(start, out, SnapInfo{}, &snap, nullptr) != 0;
  if (locked) UnlockFromPoint();
  else ClearGuideLines();
  if (prompted) PopPrompt();
  // The modes go back to 0, not to the values they held before the call.
  PointInputKind() = 0;
  RubberModes().moveShape = 0;
  if (!bufferReady) FreeCoordBuf();
  return done;
}

bool PointAlongGuide(int16_t kind, Coord* out, Coord from, Coord at, bool showPrompt) {
  if (out == nullptr) return false;
  *out = at;
  AddGuideLine(from, at, nullptr, nullptr, true, false, 0);
  int16_t list = 0, item = 0;
  const bool prompted = showPrompt && GuidePrompt(kind, &list, &item);
  if (prompted) PushPrompt(list, item, 0);
  SnapInfo snap{};
  const bool done = InputPointFrom(at, out, SnapInfo{}, &snap, nullptr) != 0;
  if (prompted) PopPrompt();
  ClearGuideLines();
  return done && !EqualCoord(out, &at);
}
