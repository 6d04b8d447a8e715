// The input feedback layer: the transient marks drawn over the plan in the current drawing window
// while the user selects or enters something, without touching the plan drawing itself: the
// marquee and the polygon under input with their marching ants, the crosshair that follows the
// digitizer, and the polyline of the points entered so far. Everything is drawn in XOR, so drawing a
// mark a second time at the same place erases it; each mark keeps a shown flag, and its show and hide
// draw exactly the same pixels. The layer also keeps the six feedback cursor slots and the two
// user-break key tests that long operations poll.
//
// The marquee is the AreaShape of CurMarquee() (tools/marquee_services.h); the polygon under input
// is the coordinate buffer of base/handle_utils.h (InputPolyBuf); PointInputKind is the running
// input's kind (4 and 10: a polygon under input). Marks are clipped to gDrawRect().
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The kind of the running point input (PointInputKind): 0 a line from the fixed point, 2 and 11 a
// line with the rubber figure, 4 and 10 a polygon under input, 7 the thin rubber, 8 a rectangle,
// 9 a two-edge corner; further kinds belong to the tools that set them.
int16_t& PointInputKind();

// The marching-ants patterns: ShowPats k shows the ants at phase k; StepPats k turns a frame of
// ShowPats k - 1 into ShowPats k when XOR-drawn over it.
constexpr int kAntsPhases = 8;
const tb::Pattern* ShowPats();
const tb::Pattern* StepPats();

// Loads both pattern lists (resources 300 and 301; the patterns of the program's own definition
// stay where a list is missing), starts every mark hidden at phase 1 with both animation ticks at
// now, the tool's feedback cursors, and the crosshair nowhere.
void StartInputFeedback();

// Marquee.
void EnableMarquee(bool on);
bool IsMarqueeEnabled();
bool IsMarqueeShown();
void ShowMarquee();
void HideMarquee();
// showPass draws the ants at the current phase (show and hide); false advances them by one step.
void DrwMarquee(bool showPass);
// Empties the marquee without erasing it (callers hide it first).
void KillMarquee();
// The marquee style of the Info box: 1 thin, 2 thick (a 3-pixel pen); above 2 adds an inner frame.
int16_t& MarqueeStyle();
int16_t MarqueePhase();

// The polygon under input.
void EnableInputPolyFeedback(bool on);  // set and cleared by the polygon input loops
bool IsInputPolyShown();
void ShowInputPoly();
void HideInputPoly();
// Draws the polygon of InputPolyBuf; points, when given, are its pixels (one per buffer entry).
void DrwInputPolyFeedback(const tb::Point* points, bool showPass);
// The points of InputPolyBuf as a gray 1-pixel XOR polyline, closed when it has more than 2 points.
void DrwInputPolyline();
int16_t PolyAntsPhase();

// One dashed edge from the pen position to `to`; the pen is left at `to`. penSize is not used.
void DrwAntsLine(tb::Point to, int16_t penSize, int16_t phase, bool showPass, bool fromEnd);

// One animation step of the marquee or the polygon under input, when more than 2 ticks have passed.
void AnimateFeedback(int16_t windowClass);

// The full-window crosshair of the digitizer; (32767, 32767) only erases.
void MoveCrosshair(tb::Point to);
tb::Point CrosshairPt();
bool& CrosshairOn();
void ResetLastMousePt();
void SetLastMousePt(tb::Point pt);
tb::Point LastMousePt();

// The six feedback cursor slots: 0 nothing snapped, 1 on a registered point, 2..5 snapped with
// SnapResult 2..5. Kind k is the program's cursor 300 + k.
void SetFeedbackCursors(int16_t k0, int16_t k1, int16_t k2, int16_t k3, int16_t k4, int16_t k5);
void SetToolCursorKinds(bool isExplicit);
void SetUniformFeedbackCursor(int16_t kind);
const int16_t* FeedbackCursors();
bool FeedbackCursorsExplicit();

// The break keys: the modifier (key 48) held with a break key (47 or 65).
bool IsBreakKeyDown();
// Takes the queued key events; true at the first command-period among them.
bool HasBreakKeyEvent();
