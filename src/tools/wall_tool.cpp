#include "tools/wall_tool.h"

#include <cmath>
#include <vector>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "geom/angles_arcs.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/arc_tool.h"
#include "tools/elem_labels.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/line_arc_chain.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/wall_make.h"
#include "tools/wall_make_sel.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kWallTool = 3;
constexpr double kEps = 0.0001;
// Room in the shared coordinate buffer for the rubber wall's outline (up to 9 points).
constexpr int32_t kCoordBufPoints = 10;
// The point input kind of a plain line from the fixed point (with the wall outline flag: the wall).
constexpr int16_t kKindLine = 0;

// Prompts: the straight methods' (list 522) and the curved wall's from its centre (list 545).
constexpr int16_t kStraightPrompts = 522;
constexpr int16_t kRotRectEdgePrompt = 1;
constexpr int16_t kWallPointsPrompt = 2;
constexpr int16_t kRectCornerPrompt = 3;
constexpr int16_t kCurvedPrompts = 545;
constexpr int16_t kArcEndPrompt = 4;
constexpr int16_t kArcRadiusPrompt = 3;

enum WallMethod : int16_t {
  kSingle = 0,
  kChain = 1,
  kRect = 2,
  kRotRect = 3,
  kArcFromCentre = 4,
  kArcThreePoints = 5,
  kArcTangentCircle = 6,
  kLineArcChain = 7,
};

bool SamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

bool SamePoint(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }

bool Wall2Mode() { return Wall2Switch() != 0; }

// The layer of the settings record in use.
int16_t WallToolLayer() { return Wall2Mode() ? ToolDefaults().wall2.layer : ToolDefaults().wall.layer; }

// The Wall2 settings' thickness pair during one input: kept as the user set it, put into the settings
// for the n-th wall (from 0) in that order for the 1st, 3rd ... wall and turned round for the 2nd,
// 4th ..., and given back when the input ends (also when the Wall2 switch changed meanwhile).
class ThickPairKeeper {
 public:
  ThickPairKeeper() : beg_(ToolDefaults().wall2.begThick), end_(ToolDefaults().wall2.endThick) {}
  ~ThickPairKeeper() {
    if (!put_) return;
    ToolDefaults().wall2.begThick = beg_;
    ToolDefaults().wall2.endThick = end_;
  }
  ThickPairKeeper(const ThickPairKeeper&) = delete;
  ThickPairKeeper& operator=(const ThickPairKeeper&) = delete;
  // Only in the Wall2 mode: Wall records take no pair.
  void Put(int32_t n) {
    if (Wall2Switch() == 0) return;
    const bool turned = (n & 1) != 0;
    ToolDefaults().wall2.begThick = turned ? end_ : beg_;
    ToolDefaults().wall2.endThick = turned ? beg_ : end_;
    put_ = true;
  }

 private:
  double beg_;
  double end_;
  bool put_ = false;
};

// The rubber wall shows the wall that the settings in use would make now.
void LoadRubberWall() {
  RubberWallSettings& r = WallRubberSettings();
  if (Wall2Mode()) {
    const Wall2Settings& set = ToolDefaults().wall2;
    r = RubberWallSettings{set.refKind, 1, set.begThick, set.offset, set.begThick, set.endThick};
  } else {
    const WallSettings& set = ToolDefaults().wall;
    r = RubberWallSettings{set.refKind, 0, set.thick, set.offset, set.thick, set.thick};
  }
}

// The start of the next wall: the only point entered so far, and the feedback's polygon buffer.
void SetWallStart(const Coord& start) {
  SnapInputs().inputPts.assign({start});
  if (SetCoordBufSize(1)) PutCoordBuf(1, &start);
}

// The rectangle step of methods 2 and 3: the opposite corner, then four walls counter-clockwise
// (made first, then logged and drawn in their order).
void MakeWallRect(const Coord& first, const Coord& edgeEnd, ThickPairKeeper& pair) {
  PushPrompt(kStraightPrompts, kRectCornerPrompt, 0);
  pair.Put(0);
  LoadRubberWall();
  Coord corners[5];
  SnapInfo hit{};
  const bool done = InputRectThird(&first, &edgeEnd, corners, &hit, false, false);
  PopPrompt();
  if (!done) return;
  OrderWallRectCorners(corners, RectDirection());
  int32_t made[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < 4 && MemFullFlag() == 0; ++i) {
    pair.Put(i);
    made[i] = NewWallFromSeg(&corners[i], &corners[i + 1], 0.0, false);
  }
  std::vector<int32_t> drawn;
  for (int32_t ind : made) {
    if (ind != 0) drawn.push_back(ind);
  }
  DrawNewWalls(drawn, true);
}

}  // namespace

void InstallWallTool() { ToolRoutines().inputWall = InputWall; }

void OrderWallRectCorners(Coord corners[5], Coord dir) {
  const double len = std::hypot(dir.x, dir.y);
  const Coord u = len > kEps ? Coord{dir.x / len, dir.y / len} : Coord{1, 0};
  const Coord v{corners[2].x - corners[0].x, corners[2].y - corners[0].y};
  // The opposite corner in the rectangle's frame: along its direction and across it.
  const double along = v.x * u.x + v.y * u.y;
  const double across = u.x * v.y - u.y * v.x;
  if ((along > 0.0 && across > 0.0) || (along < 0.0 && across < 0.0)) return;
  const Coord second = corners[1];
  corners[1] = corners[3];
  corners[3] = second;
}

int32_t MakeArcWall(Coord centre, Coord begin, Coord end, bool clockwise) {
  if (SamePoint(begin, end)) return 0;
  double sweep = CalcAng(&centre, &end) - CalcAng(&centre, &begin);
  if (clockwise) {
    if (sweep <= 0.0) sweep += kTwoPi;
  } else if (sweep < 0.0) {
    sweep += kTwoPi;
  }
  return NewWallFromSeg(&begin, &end, sweep, clockwise);
}

void InputWallArc(Coord click) {
  const int16_t method = GetToolMethods().wallMethod;
  Coord centre = click, begin = click, end = click;
  bool clockwise = false;
  switch (method) {
    case kArcFromCentre: {
      // The end point's prompt under the radius point's; the input takes the radius prompt back
      // itself when it is cancelled, so the stack is brought back to where it was.
      const int16_t base = PromptStackTop();
      PushPrompt(kCurvedPrompts, kArcEndPrompt, 0);
      PushPrompt(kCurvedPrompts, kArcRadiusPrompt, 0);
      const bool done = InputArcFromCentre(&centre, &begin, &end, nullptr, nullptr, &clockwise, false, false);
      while (PromptStackTop() > base) PopPrompt();
      if (!done) return;
      break;
    }
    case kArcThreePoints:
    case kArcTangentCircle:
      if (!InputArcByPoints(&centre, &begin, &end, &clockwise, method == kArcThreePoints ? 1 : 2)) return;
      break;
    case kLineArcChain:
      InputLineArcChain(click, kWallTool, nullptr);
      return;
    default:
      return;
  }

  int32_t first = 0, second = 0;
  if (SamePoint(begin, end)) {
    // A full circle: two halves, from the begin to the opposite point and on to the end, grouped. A
    // Wall2's second half runs the other way, so that the thicknesses meet where the halves do.
    BeginAutoGroup(0, 0, true);
    const Coord opposite{2.0 * centre.x - begin.x, 2.0 * centre.y - begin.y};
    first = MakeArcWall(centre, begin, opposite, clockwise);
    second = MakeArcWall(centre, opposite, end, Wall2Mode() ? !clockwise : clockwise);
  } else {
    BeginAutoGroup(0, 0, false);
    first = MakeArcWall(centre, begin, end, clockwise);
  }
  if (first == 0 && second == 0) {
    BeginAutoGroup(0, 0, false);
    return;
  }
  // Opening the step clears the memory flag; a wall that could not be had still rolls the whole
  // input back.
  const bool memOut = MemFullFlag() != 0;
  BeginToolStep(kWallTool);
  if (memOut) SetMemFullFlag();
  if (first != 0) DrawNewWall(first, true);
  if (second != 0) DrawNewWall(second, true);
  EndAutoGroup();
  EndToolStep(kWallTool);
}

void InputWall(Coord click, bool tracing) {
  if (CurWinKind() != kWinKindPlan) return;
  if (!CheckToolLayer(WallToolLayer(), kWallTool) || !CheckAutoLabelLayer(kAutoLabelWalls)) return;
  if (tracing) {
    // The outline of the element under the click becomes walls, in the command's own undo step.
    const SelItem hit = CursorHit();
    const SnapRef ref{hit.kind, hit.inHole, hit.part, hit.index};
    WallsFromSelection(true, &ref);
    return;
  }
  const int16_t method = GetToolMethods().wallMethod;
  LoadRubberWall();
  if (method >= kArcFromCentre) {
    RubberWallBand() = 1;
    InputWallArc(click);
    RubberWallBand() = 0;
    return;
  }
  if (method < kSingle) return;
  if (!AllocCoordBuf(kCoordBufPoints)) return;

  bool prompted = false;
  if (method == kSingle || method == kChain) {
    RubberWallOn() = 1;
    PushPrompt(kStraightPrompts, kWallPointsPrompt, 0);
    prompted = true;
  } else if (method == kRotRect) {
    PushPrompt(kStraightPrompts, kRotRectEdgePrompt, 0);
    prompted = true;
  }
  ThickPairKeeper pair;
  BeginAutoGroup(0, 0, method >= kChain);
  BeginToolStep(kWallTool);

  Coord start = click, end = click;
  bool done = false;
  int32_t walls = 0;  // the walls of the chain so far: which thickness order the next Wall2 gets
  for (;;) {
    end = start;
    SetWallStart(start);
    if (method == kRect) {
      // The rectangle's first corner is the click itself.
      done = true;
      break;
    }
    ToggleInputSnapPoint(&start, true);
    pair.Put(walls);
    LoadRubberWall();
    PointInputKind() = kKindLine;
    SnapInfo snap{};
    // A click on the start's own pixel gives no wall: it ends a chain.
    done = InputPointFrom(start, &end, SnapInfo{}, &snap, nullptr) != 0 && !SamePixel(end, start);
    ToggleInputSnapPoint(nullptr, true);
    if (done && (method == kSingle || method == kChain)) {
      const int32_t ind = NewWallFromSeg(&start, &end, 0.0, false);
      if (ind != 0) DrawNewWall(ind, true);
      ++walls;
      start = end;
    }
    // A chain whose wall could not be had stops: the step is rolled back anyway.
    if (method != kChain || !done || MemFullFlag() != 0) break;
  }
  if (prompted) PopPrompt();
  RubberWallOn() = 1;
  if ((method == kRect || method == kRotRect) && done) MakeWallRect(start, end, pair);

  EndAutoGroup();
  EndToolStep(kWallTool);
  FreeCoordBuf();
  RubberWallOn() = 0;
  SnapInputs().inputPts.clear();
}
