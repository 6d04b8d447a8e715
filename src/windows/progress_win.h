// The progress window of long operations. A progress has a title, a number of phases and, in each
// phase, a number of steps; its window (dialog 807, kind 8) appears only once a delay has passed and
// the first phase has begun, and shows the title, the phase text, the phase number out of the count,
// a bar and an estimate of the time left, with a stop button. Operations that call each other nest:
// only the outermost level moves the phases and the bar. The user-break poll refreshes the estimate
// (UpdateRemainingTime) between steps. Everything runs inside the long operation itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The state of the progress (one, in a relocatable block).
struct ProgressRec {
  int16_t dlgId;           // 807 once the window has been opened
  int32_t showAt;          // tick count from which the window may appear; -1 while no progress runs
  int16_t phaseCount;
  int16_t phasesSkipped;   // phase numbers jumped over
  int32_t stepCount;       // steps of the current phase (at least 1 once a phase is set)
  int16_t barWidth;        // the bar item's width less 2
  int16_t titleIdx;
  int16_t phaseTextIdx;    // 0 when the phase text is the title
  int16_t phase;           // 0 before the first phase
  int16_t barPos;          // filled pixels of the bar
  int16_t nesting;
  int32_t step;
  int32_t startTick;
  int32_t phaseStartTick;
  int32_t lastRemaining;   // the time left last shown, in units of 1800 ticks
  int32_t lastUpdateTick;  // tick count of the last estimate
  tb::Rect itemRects[4];   // items 2, 3, 4 and 6: title, phase text, phase count, time left
  tb::Rect barRect;        // item 1
};

constexpr int16_t kProgressDlgId = 807;
constexpr int16_t kProgressWinKind = 8;
constexpr int16_t kProgressStopRef = 5;      // the stop button's control reference
constexpr int16_t kProgressTextList = 2000;  // titles and phase texts
constexpr int16_t kRemainingTextList = 532;  // 2: "^0" minutes, 3: about a minute, 4: less than a minute

// Every operation but IsProgressRunning does nothing while the show-progress setting is off or the
// off switch is set.
void StartProgress(int16_t titleIdx, int16_t phaseCount, int32_t delayTicks);
void StartProgressSteps(int16_t titleIdx, int16_t phaseCount, int32_t stepCount, int32_t delayTicks);
// The current step of the phase (negative steps are ignored; steps beyond the count fill the bar).
void StepProgress(int32_t step);
void StepProgressBy(int32_t n);
void NextProgressPhase(int16_t textIdx, int32_t stepCount);
void SetProgressPhase(int16_t textIdx, int16_t phase, int32_t stepCount);
void SkipProgressPhases(int16_t n);
void SetProgressPhaseNo(int16_t phase);
// A nested operation: its first level runs as the next phase of the outer one; deeper levels move
// nothing.
void BeginProgressSub(int16_t textIdx, int32_t stepCount);
void EndProgressSub();
bool IsProgressRunning();
// Closes the window and ends the progress; the operation calls it when it ends or is cancelled.
void StopProgress();
void SetProgressOff(bool off);
// The text kind of the progress window around a shared-project command, by the command's item: a
// negative n gives -n; items 1 to 6 give 11, 12, 13, 14, 0 and 15; any other value 0 (no kind).
void SetProgressKind(int16_t n);
int16_t GetProgressKind();
// The title text for title index 0, and the object text for phase text index 0 (length-prefixed or
// zero-terminated texts; at most 255 bytes are kept).
void SetProgressTitle(const char* text);
void SetProgressObjName(const char* text);
// Draws the progress window by part: all of it (kProgressDrawAll, as for an update), the phase text
// and count with the bar's frame after a title or phase change, or one of items 3, 4 and 6; every
// drawing ends with the bar filled up to its position.
enum : int16_t {
  kProgressDrawAll = 0,
  kProgressDrawPhaseChange = 1,
  kProgressDrawPhaseText = 3,
  kProgressDrawPhaseCount = 4,
  kProgressDrawTimeLeft = 6,
};
void DrawProgressWin(int16_t part);
// Recomputes the time left; true when it did not redraw it.
bool UpdateRemainingTime();
// A click in the content of the progress window on one of its buttons, while the front window is
// one of the system's: the button is tracked and its control reference returned when released
// inside (kProgressStopRef for stop), else 0.
int16_t TrackProgressClick(const tb::EventRecord& event);
// The window's place: its rectangle moved so that its top-right corner lies 4 pixels left of and
// 11 pixels (the menu bar height, 0, plus 11) below the main screen's top-right corner.
void PlaceProgressWin(const tb::Rect* winRect, tb::Rect* out);
// "%s%d.%s%d%s" of a duration: prefix, seconds, ".", the fraction's leading zeros and digits without
// trailing zeros (1500 gives 1.5, 1050 gives 1.05, 2000 gives 2.0), suffix; cut to room - 1 bytes.
void FormatMillis(char* out, size_t room, const char* prefix, int32_t millis, const char* suffix);

// The show-progress setting of the application (on until set).
uint8_t& ShowProgressSetting();
// The progress window (nil while none is shown) and a copy of the state (all zero, showAt -1, before
// the first start).
tb::WindowPtr GetProgressWin();
ProgressRec GetProgressState();
// The text the window shows as the time left (empty before the first estimate).
const char* GetRemainingTimeText();

// The bar of the progress and loading windows: its frame, and its inside filled from the left up to
// pixels wide (the rest erased).
void FrameBar(const tb::Rect* rect);
void FillBar(const tb::Rect* rect, int16_t pixels);

// At start-up: the progress record made (no progress running: showAt -1), the progress not switched
// off, no title or object text. False when memory is short (the progress then shows nothing).
bool InitProgressState();
// Closes the window and forgets every progress value (tests and quit).
void ResetProgress();
