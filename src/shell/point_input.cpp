/*
 * Gets points, text and box edits from the user by running the main event loop nested inside a
 * tool's call. The shared LoopToolState takes the feedback mode and start point into the loop and
 * brings the input point and snap back; MainLoopState brings the result. GetInputPoint and
 * GetPointFrom do this for a first and a further point, and the guide, marquee and box corner
 * routines build on them, while text input runs the loop itself. Callers set the feedback mode
 * before GetPointFrom, which chooses its rubber band from it on entry.
 */
#include "shell/point_input.h"

#include <cmath>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "edit/xform_commands.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "plandraw/plan_output.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "tools/input_services.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kFeedbackPen = 255;
constexpr int16_t kModeMarqueeDrag = 1;
constexpr int16_t kModeRubberLine = 7;
constexpr int16_t kModeMarquee = 3;
constexpr int16_t kModePolygon = 4;
constexpr int16_t kModeTextField = 6;
constexpr int16_t kModeBoxCorners = 10;
constexpr int16_t kBoxGrowPixels = 5;

// The cursor families of a point input: 4 + 3j with the arrow tool, 6 + 3j with the others.
void SetInputFeedbackCursors() {
  LoopToolState& tools = LoopTools();
  if (tools.callerSetCursors || FeedbackCursorsExplicit()) return;
  // The || binds before the ?:, so either the arrow tool or mode word 1 gives base 4 and the
  // cursors 4, 7, 10, 13, 16, 19; otherwise they are 6, 9, 12, 15, 18, 21.
  const int16_t b = ToolCode() == kArrowTool || tools.toolModeWord == 1 ? 4 : 6;
  SetFeedbackCursors(b, b + 3, b + 6, b + 9, b + 12, b + 15);
}

// Runs the nested loop with the prompt line in its input mode.
void RunNestedLoop() {
  StartPromptInput();
  MainEventLoop();
  EndPromptInput();
}

// The box grown (or shrunk, with a negative count) by a number of screen pixels on each side.
void GrowBox(Box* box, int16_t pixels) {
  // The scales are model units per pixel: at 0.02, 5 pixels move each side by 0.1.
  box->xMin -= pixels * ScreenMapping().scaleH;
  box->xMax += pixels * ScreenMapping().scaleH;
  box->yMin -= pixels * ScreenMapping().scaleV;
  box->yMax += pixels * ScreenMapping().scaleV;
}

Coord* Buf() { return CoordBuf() != nullptr ? reinterpret_cast<Coord*>(*CoordBuf()) : nullptr; }

// Corners 0 to 3 go round from (xMin, yMin), the numbering MoveBoxCorner expects, and the fifth
// point repeats the first to close the outline. The buffer must already have room for five points.
void BoxToCoordBuf(const Box& box) {
  Coord* buf = Buf();
  buf[0] = {box.xMin, box.yMin};
  buf[1] = {box.xMax, box.yMin};
  buf[2] = {box.xMax, box.yMax};
  buf[3] = {box.xMin, box.yMax};
  buf[4] = buf[0];
}

// Moves the box so that its corner follows the vector from the corner to the point.
void MoveBoxCorner(Box* box, int16_t corner, const Coord& from, const Coord& to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  (corner == 0 || corner == 3 ? box->xMin : box->xMax) += dx;
  (corner == 0 || corner == 1 ? box->yMin : box->yMax) += dy;
  // A corner dragged past the opposite side turns the box over: x from 0 to 10 with xMax moved by
  // -15 gives 0 and -5, swapped to -5 and 0, so the minimum stays the smaller.
  if (box->xMin > box->xMax) std::swap(box->xMin, box->xMax);
  if (box->yMin > box->yMax) std::swap(box->yMin, box->yMax);
}

bool IsPictWinInFront() { return FrontClass() == 4; }

}  // namespace

// Of the modes named above only the rubber line (7) is here, so GetPointFrom neither draws nor
// erases a rubber band for the others.
bool IsRubberFeedbackMode(int16_t mode) {
  return mode == 0 || mode == 2 || mode == 7 || mode == 8 || mode == 9 || mode == 11;
}

uint8_t GetInputPoint(Coord* point, SnapInfo* snap) {
  MainLoopState& loop = LoopState();
  LoopToolState& tools = LoopTools();
  loop.result = 1;
  loop.firstPointInput = 1;
  tools.paletteDoneClick = false;
  UpdMenusForWindow(false);
  tools.startPoint = tools.cursor;
  tools.prevSnap = tools.snap;
  // A first point has no rubber line (none follows the cursor from an earlier input's point); only
  // a figure that the tool set up for it (its input kind set) follows the cursor.
  const bool keptRubber = RubberActive();
  RubberActive() = PointInputKind() != 0;
  // The polygon under input (its points in the coordinate buffer) is shown with its ants meanwhile.
  if (tools.polygonFeedback) {
    EnableInputPolyFeedback(true);
    ShowInputPoly();
  }
  if (tools.cursor3D) Show3DCursor(true);
  SetInputFeedbackCursors();
  RunNestedLoop();
  SetToolCursorKinds(0);
  if (tools.polygonFeedback) {
    HideInputPoly();
    EnableInputPolyFeedback(false);
  }
  if (tools.cursor3D) Show3DCursor(false);
  if (point != nullptr) *point = tools.inputPoint;
  if (snap != nullptr) *snap = tools.snap;
  RubberActive() = keptRubber;
  loop.firstPointInput = 0;
  // The nested loop shares its state with the loop around it, so leave is cleared before control
  // goes back there.
  loop.leave = 0;
  SetInputMethod(0);
  return loop.result;
}

uint8_t GetPointFrom(const Coord& start, Coord* point, const SnapInfo* startSnap, SnapInfo* snap, PickedElem* pick) {
  MainLoopState& loop = LoopState();
  LoopToolState& tools = LoopTools();
  const int16_t keptPen = GetCurPenFore();
  SetPenFore(kFeedbackPen);
  loop.result = 1;
  loop.furtherPointInput = 1;
  tools.paletteDoneClick = false;
  UpdMenusForWindow(false);
  tools.startPoint = start;
  if (startSnap != nullptr) tools.startSnap = *startSnap;
  // The mode is read once because it may change during the loop, and the erase at the end must
  // make the same choice as the drawing here.
  const int16_t mode = tools.feedbackMode;
  // The rubber runs from this input's own point, and only in the modes that show one.
  const bool keptRubber = RubberActive();
  RubberActive() = IsRubberFeedbackMode(mode);
  if (IsRubberFeedbackMode(mode)) {
    tools.inputPoint = tools.cursor;
    RubberFixedPt() = start;
    if (mode == kModeRubberLine) DrawRubberLine(&tools.inputPoint, false, true);
    else DrawRubberShape(&tools.inputPoint, nullptr, false, true);
  }
  if (tools.cursor3D) Show3DCursor(true);
  SetInputFeedbackCursors();
  RunNestedLoop();
  SetToolCursorKinds(0);
  loop.furtherPointInput = 0;
  SetInputMethod(0);
  // Copied on a cancel too: MoveMarquee needs the last point to undo its drag.
  if (point != nullptr) *point = tools.inputPoint;
  if (snap != nullptr) *snap = tools.snap;
  if (pick != nullptr) *pick = PickedElem{loop.pickKind, loop.pickIndex};
  // The rubber band is drawn in invert mode: drawing it again where it was erases it (as it was
  // drawn, whatever figure the input's kind asks for now), at the end and on a cancel alike.
  if (IsRubberFeedbackMode(mode)) DrawRubberShape(nullptr, nullptr, true, false);
  RubberActive() = keptRubber;
  if (tools.cursor3D) Show3DCursor(false);
  loop.leave = 0;
  if (keptPen > 0) SetPenFore(keptPen);
  // Clearing the mode tells MoveMarquee that the cancelled drag ended in the grow state, and it
  // then leaves the marquee where it is.
  if (loop.result == 0 && loop.state == kStateGrow && tools.feedbackMode == kModeMarqueeDrag) tools.feedbackMode = 0;
  return loop.result;
}

uint8_t InputPointFrom(const Coord& start, Coord* point, const SnapInfo& startSnap, SnapInfo* snap, PickedElem* pick) {
  LoopToolState& tools = LoopTools();
  const Coord keptRef = tools.infoRef;
  const SnapInfo keptRefSnap = tools.infoRefSnap;
  tools.infoRef = start;
  tools.infoRefSnap = startSnap;
  tools.infoRefSet = true;
  // Guides not yet on are started without conditions; those already on are started anew at this
  // point only outside marquee, rubber line and text input, with input method 0 and guide lines
  // on.
  if (!tools.guideFeedback) {
    StartGuideFeedback(start);
  } else if (tools.feedbackMode != kModeMarquee && tools.feedbackMode != kModeRubberLine && tools.textInput != 3 &&
             tools.inputMethod == 0 && tools.guideLinesOn) {
    StartGuideFeedback(start);
  }
  if (!tools.interruptible) SetInputIndicators(1, 0);
  const uint8_t result = GetPointFrom(start, point, &startSnap, snap, pick);
  if (!tools.interruptible) SetInputIndicators(0, 0);
  EndGuideFeedback();
  tools.guideFeedback = false;
  tools.infoRef = keptRef;
  tools.infoRefSnap = keptRefSnap;
  tools.infoRefSet = false;
  return result;
}

uint8_t InputTextField(tb::Point* point, bool* clicked) {
  MainLoopState& loop = LoopState();
  LoopToolState& tools = LoopTools();
  if (clicked != nullptr) *clicked = false;
  if (!tools.textFieldExists) return 0;
  tb::Rect frame = tools.textField;
  // A negative inset grows the rectangle: 10 to 50 becomes 8 to 52, so the frame stands 2 pixels
  // outside the text field.
  tb::InsetRect(&frame, -2, -2);
  ActivateTextField(true);
  FrameTextField(frame);
  tools.textInput = 3;
  UpdMenusForWindow(false);
  if (loop.event.what == tb::mouseDown) TextFieldClick(loop.local, loop.shift != 0);
  loop.result = 1;
  loop.furtherPointInput = 1;
  const int16_t keptMode = tools.feedbackMode;
  tools.feedbackMode = kModeTextField;
  SetUniformFeedbackCursor(0);
  PushPrompt(520, 3, 1);
  StartPromptInput();
  SetInputIndicators(1, 0);
  MainEventLoop();
  SetInputIndicators(0, 0);
  EndPromptInput();
  PopPrompt();
  SetToolCursorKinds(0);
  tools.textInput = 0;
  loop.furtherPointInput = 0;
  // If the mode was already text input, going back to it would leave the field's mode on after the
  // field is done, so 0 is taken.
  tools.feedbackMode = keptMode == kModeTextField ? 0 : keptMode;
  // A click outside the field ended the input: the caller takes it as a new click.
  if (loop.result == 1 && loop.state == kStateDone && loop.event.what == tb::mouseDown) {
    if (point != nullptr) *point = loop.local;
    if (clicked != nullptr) *clicked = true;
  }
  ActivateTextField(false);
  // The field may have grown with its lines (an Edit command): its frame is taken away where it is.
  if (!tb::EmptyRect(&tools.textField)) {
    frame = tools.textField;
    tb::InsetRect(&frame, -2, -2);
    FrameTextField(frame);
  }
  loop.leave = 0;
  return loop.result;
}

bool InputMarquee(const Coord& start) {
  LoopToolState& tools = LoopTools();
  SetInputIndicators(1, 0);
  HideMarquee();
  SetMarqueeBox(Box{start.x, start.y, start.x, start.y});
  ShowMarquee();
  const int16_t keptMode = tools.feedbackMode;
  tools.feedbackMode = kModeMarquee;
  if (!tools.callerSetCursors) SetToolCursorKinds(1);
  Coord end{};
  const uint8_t done = GetPointFrom(start, &end, nullptr, nullptr, nullptr);
  const tb::Point p0 = CoordToPt(start);
  const tb::Point p1 = CoordToPt(end);
  // Compared in pixels, not model units: a drag from (40, 60) to (40, 90) has no width on the
  // screen and counts as no marquee.
  const bool drawn = done != 0 && p0.h != p1.h && p0.v != p1.v;
  if (drawn) {
    // The drag may go in any direction: from (5, 2) to (1, 6) the box is 1, 2, 5, 6.
    SetMarqueeBox(Box{std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmax(start.x, end.x),
                      std::fmax(start.y, end.y)});
  } else {
    HideMarquee();
    KillMarquee();
  }
  SetInputIndicators(0, 0);
  if (IsPictWinInFront()) RefreshWinOfKind(CurWinKind());
  tools.feedbackMode = keptMode;
  return drawn;
}

uint8_t MoveMarquee(const Coord& start) {
  LoopToolState& tools = LoopTools();
  if (!tools.callerSetCursors) SetToolCursorKinds(1);
  if (IsPictWinInFront()) ScrollWinToMarquee(CurWin());
  SetInputIndicators(1, 0);
  tools.feedbackMode = kModeMarqueeDrag;
  Coord last{};
  const uint8_t done = GetPointFrom(start, &last, nullptr, nullptr, nullptr);
  if (done == 0) {
    if (tools.feedbackMode == kModeMarqueeDrag) {
      // Back by the pixel difference the drag made.
      const tb::Point p0 = CoordToPt(start);
      const tb::Point p1 = CoordToPt(last);
      // Screen v grows downwards and model y upwards, hence the reversed order for dy. With scale
      // 0.1 a drag from (100, 100) to (130, 80) is a move by +3 and +2, and dx = -3, dy = -2 take
      // it back.
      const double dx = (p0.h - p1.h) * ScreenMapping().scaleH;
      const double dy = (p1.v - p0.v) * ScreenMapping().scaleV;
      MoveMarqueeBox(dx, dy);
    } else {
      UpdMenusForWindow(false);
    }
  }
  SetInputIndicators(0, 0);
  if (IsPictWinInFront()) RefreshWinOfKind(CurWinKind());
  return done;
}

// Alternates two inputs: a click that picks a corner, then the point it moves to. The loop ends on
// a cancel, a palette done click or a click that hits no corner, and moves made before that are
// kept in rect.
bool EditBoxCorners(tb::Rect* rect) {
  if (rect == nullptr || !AllocCoordBuf(5) || Buf() == nullptr) return false;
  LoopToolState& tools = LoopTools();
  const int16_t keptMethod = tools.clickMethod;
  const int16_t keptMode = tools.feedbackMode;
  Box box{};
  PixRectToBox(rect, &box);
  // The outline lies 5 pixels outside the box while it is edited; the opposite call after the loop
  // takes that margin off again.
  GrowBox(&box, kBoxGrowPixels);
  for (;;) {
    // Written again on each pass, so the outline and the corner read from the buffer below follow
    // the last move.
    BoxToCoordBuf(box);
    tools.feedbackMode = kModeBoxCorners;
    PushPrompt(521, 8, 1);
    tools.clickMethod = 1;
    tools.polygonFeedback = true;
    Coord at{};
    const uint8_t done = GetInputPoint(&at, nullptr);
    PopPrompt();
    if (done == 0) break;
    int16_t corner = -1;
    if (!tools.paletteDoneClick) corner = HitBoxCorner(at);
    if (corner < 0) break;
    const Coord from = Buf()[corner];
    tools.feedbackMode = kModePolygon;
    PushPrompt(521, 9, 1);
    tools.clickMethod = keptMethod;
    Coord to{};
    const uint8_t moved = GetPointFrom(from, &to, nullptr, nullptr, nullptr);
    PopPrompt();
    if (moved == 0) break;
    MoveBoxCorner(&box, corner, from, to);
  }
  tools.polygonFeedback = false;
  tools.clickMethod = keptMethod;
  tools.feedbackMode = keptMode;
  GrowBox(&box, static_cast<int16_t>(-kBoxGrowPixels));
  BoxToPixRect(rect, box.xMin, box.yMin, box.xMax, box.yMax);
  FreeCoordBuf();
  return true;
}

bool StretchSelBox() {
  LoopToolState& tools = LoopTools();
  // The caller must have put the closed box in the buffer: points 0 and 2 are read as its opposite
  // corners.
  if (CoordBufCount() < 5 || Buf() == nullptr) {
    Beep(1);
    return false;
  }
  tb::HiliteMenu(0);
  const int16_t keptMethod = tools.clickMethod;
  const int16_t keptMode = tools.feedbackMode;
  const Coord* buf = Buf();
  Box box{buf[0].x, buf[0].y, buf[2].x, buf[2].y};
  GrowBox(&box, kBoxGrowPixels);
  BoxToCoordBuf(box);
  if (!tools.marqueeDrag) {
    HideMarquee();
    KillMarquee();
  }
  uint8_t done = 0;
  for (;;) {
    tools.feedbackMode = kModeBoxCorners;
    SetToolCursorKinds(1);
    PushPrompt(527, 14, 1);
    SetInputIndicators(1, 0);
    tools.clickMethod = 1;
    tools.polygonFeedback = true;
    Coord at{};
    done = GetInputPoint(&at, nullptr);
    SetInputIndicators(0, 0);
    PopPrompt();
    if (done == 0 || tools.paletteDoneClick) break;
    const int16_t corner = HitBoxCorner(at);
    if (corner < 0) break;
    // The box corner picked moves with the selection from where it was hit.
    SetXformStartPt(at);
    DoMoveCmd(1, true, false, true);
    FlushWinUpdates();
  }
  tools.polygonFeedback = false;
  tools.clickMethod = keptMethod;
  tools.feedbackMode = keptMode;
  // After the loop only a cancel gives false; a palette done click or a miss counts as done.
  return done != 0;
}
