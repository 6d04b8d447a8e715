/*
 * Runs one progress at a time from a single record in a relocatable block, plus a few file-level
 * texts and switches. A start call resets the record; phase and step calls update it and open the
 * window once the delay has passed; DrawProgressWin paints from that state. StepProgress and the
 * time estimate share the drawing, so the return value of UpdateRemainingTime tells whether the
 * bar is still to be drawn. Opening a window may move the block, so the record pointer is fetched
 * again through Rec() afterwards.
 */
#include "windows/progress_win.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/cursors.h"
#include "base/string_lists.h"
#include "base/text_measure.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/textedit.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kDrawAll = kProgressDrawAll;
constexpr int16_t kDrawPhaseChange = kProgressDrawPhaseChange;
constexpr int16_t kDrawPhaseText = kProgressDrawPhaseText;
constexpr int16_t kDrawPhaseCount = kProgressDrawPhaseCount;
constexpr int16_t kDrawTimeLeft = kProgressDrawTimeLeft;

constexpr int16_t kItemBar = 1;
constexpr int16_t kItemTitle = 2;
constexpr int16_t kItemPhaseText = 3;
constexpr int16_t kItemPhaseCount = 4;
constexpr int16_t kItemStop = 5;
constexpr int16_t kItemTimeLeft = 6;
// itemRects slots of items 2, 3, 4 and 6.
constexpr int kRectTitle = 0, kRectPhaseText = 1, kRectPhaseCount = 2, kRectTimeLeft = 3;

constexpr int32_t kRemainingUnit = 1800;  // ticks: half a minute
constexpr const char* kFixedText = "Working";  // title or phase text index -1

tb::Handle gRecHandle = nullptr;
tb::WindowPtr gWin = nullptr;
bool gOff = false;
int16_t gKind = 0;
uint8_t gShowSetting = 1;
char gTitle[256] = {};
char gObject[256] = {};
// The phase was entered with text index 0 under a title of its own: item 3 shows the object string
// (the phase index kept as 0 otherwise means "the same as the title").
bool gPhaseShowsObject = false;
char gCountTemplate[256] = {};  // item 4's text: ^0 the phase, ^1 the count
// Emptied by each start; while it is empty, the next estimate is drawn even if its value equals
// lastRemaining.
char gTimeText[256] = {};

// Made on first use and zeroed, except showAt, where 0 would already count as a running progress.
// The pointer leads into an unlocked block, so don't keep it across calls that may move memory.
ProgressRec* Rec() {
  if (gRecHandle == nullptr) {
    gRecHandle = tb::NewHandleClear(sizeof(ProgressRec));
    if (gRecHandle == nullptr) return nullptr;
    reinterpret_cast<ProgressRec*>(*gRecHandle)->showAt = -1;
  }
  return reinterpret_cast<ProgressRec*>(*gRecHandle);
}

// Testing this also creates the record, so code that runs after a true result can use Rec()
// without a nil check.
bool Active() { return gShowSetting != 0 && !gOff && Rec() != nullptr; }

int32_t Now() { return static_cast<int32_t>(tb::TickCount()); }

// Ticks from a mark to now, as the tick count wraps.
int32_t Since(int32_t mark) { return static_cast<int32_t>(static_cast<uint32_t>(Now()) - static_cast<uint32_t>(mark)); }

// The out buffer must hold 256 bytes: longer text is cut to 255 and a null text gives an empty
// string.
void CopyText(char* out, const char* text) { std::snprintf(out, 256, "%s", text != nullptr ? text : ""); }

// The text of a title (item 2) or phase text (item 3) index.
void ProgressText(int16_t index, bool title, char* out) {
  if (index == -1) {
    CopyText(out, kFixedText);
  } else if (index == 0) {
    CopyText(out, title ? gTitle : gObject);
  } else if (index > 0) {
    tb::getindstring(out, kProgressTextList, index);
  } else {
    // Indexes below -1 have no text.
    out[0] = '\0';
  }
}

void PhaseText(const ProgressRec& r, char* out) {
  if (r.phaseTextIdx == 0 && gPhaseShowsObject) return ProgressText(0, false, out);
  // The title flag matters when both indexes are 0: it selects gTitle, where a plain phase text
  // index 0 would select gObject.
  ProgressText(r.phaseTextIdx != 0 ? r.phaseTextIdx : r.titleIdx, r.phaseTextIdx == 0, out);
}

void TimeLeftText(int32_t units, char* out) {
  // Half minutes are rounded up to whole ones: 3 units give (3 + 1) / 2 = 2 minutes, 1 unit gives
  // 1, and 0 gives 0, the text for less than a minute.
  const int32_t minutes = (units + 1) / 2;
  if (minutes <= 0) {
    tb::getindstring(out, kRemainingTextList, 4);
  } else if (minutes == 1) {
    tb::getindstring(out, kRemainingTextList, 3);
  } else {
    char format[256];
    char number[16];
    tb::getindstring(format, kRemainingTextList, 2);
    std::snprintf(number, sizeof number, "%d", minutes);
    SubstParamText(format, number, nullptr, nullptr, nullptr, out);
  }
}

void DrawItemText(const tb::Rect& box, const char* text) {
  tb::EraseRect(&box);
  tb::TETextBox(text, static_cast<int32_t>(std::strlen(text)), &box, tb::teJustLeft);
}


void CloseProgressWin() {
  if (gWin == nullptr) return;
  tb::WindowPtr w = gWin;
  // Cleared before the close, so progress code reached while the window goes finds no window to
  // draw in.
  gWin = nullptr;
  CloseOneWin(w, false);
}

void OpenProgressWin() {
  ProgressRec* r = Rec();
  if (r == nullptr) return;
  // A window still open goes first; the progress itself runs on.
  CloseProgressWin();
  // A progress started without steps is still at phase 0; its window waits for the first phase.
  if (r->phase < 1) return;
  char title[256];
  ProgressText(r->titleIdx, true, title);
  tb::WindowPtr w = OpenTemplateWin(kProgressDlgId, nullptr, title, kProgressWinKind, 0, nullptr, 0, nullptr);
  // Creating the window can move memory, so the pointer taken above may be stale.
  r = Rec();
  if (w == nullptr) {
    // No further attempt: the progress runs without a window.
    r->showAt = -1;
    return;
  }
  gWin = w;
  // The whole window, frame and title bar included, goes to its place.
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  const tb::Rect outer = (*reinterpret_cast<tb::WindowPeek>(w)->strucRgn)->rgnBBox;
  tb::Rect placed{};
  PlaceProgressWin(&outer, &placed);
  tb::Point content{w->portRect.top, w->portRect.left};
  tb::LocalToGlobal(&content);
  // The content origin moves by the same distance as the outer rectangle. With content.h 105,
  // outer.left 100 and placed.left 720 it goes to 725, which keeps the 5 pixels of frame.
  tb::MoveWindow(w, static_cast<int16_t>(content.h + placed.left - outer.left),
                 static_cast<int16_t>(content.v + placed.top - outer.top), tb::kFalse);
  SetSmallAppFont();
  int16_t type = 0;
  tb::Handle item = nullptr;
  tb::Rect box{};
  r->dlgId = kProgressDlgId;
  tb::GetDialogItem(w, kItemBar, &type, &item, &r->barRect);
  // The frame takes one pixel on each side: an item 202 pixels wide leaves 200 to fill. A very
  // narrow item gives 0, not a negative width.
  r->barWidth = static_cast<int16_t>(std::max(0, r->barRect.right - r->barRect.left - 2));
  const int16_t textItems[4] = {kItemTitle, kItemPhaseText, kItemPhaseCount, kItemTimeLeft};
  // The rectangles must be read before the items are hidden below, because hiding a dialog item
  // shifts its rectangle out of the window.
  for (int i = 0; i < 4; ++i) tb::GetDialogItem(w, textItems[i], &type, &item, &r->itemRects[i]);
  tb::Str255 p;
  tb::GetDialogItem(w, kItemPhaseCount, &type, &item, &box);
  gCountTemplate[0] = '\0';
  if (item != nullptr) {
    tb::GetDialogItemText(item, p);
    // The length byte is at most 255, so the text and its terminator fit the 256 bytes of the
    // template.
    std::memcpy(gCountTemplate, p + 1, p[0]);
    gCountTemplate[p[0]] = '\0';
  }
  // DrawProgressWin paints these texts itself in the saved rectangles; hidden, the dialog's own
  // items don't draw over them.
  for (int16_t i : textItems) tb::HideDialogItem(w, i);
  // Item 2's text is the window title; item 3 the phase text.
  tb::CopyCStringToPascal(title, p);
  tb::GetDialogItem(w, kItemTitle, &type, &item, &box);
  if (item != nullptr) tb::SetDialogItemText(item, p);
  tb::SetWTitle(w, p);
  char phase[256];
  PhaseText(*r, phase);
  tb::CopyCStringToPascal(phase, p);
  tb::GetDialogItem(w, kItemPhaseText, &type, &item, &box);
  if (item != nullptr) tb::SetDialogItemText(item, p);
  tb::GetDialogItem(w, kItemStop, &type, &item, &box);
  // The mask drops the disabled bit and the control's subtype, leaving the item class. The handle
  // may be treated as a control only when that class matches; the reference set here is what
  // TrackProgressClick returns.
  if (item != nullptr && (type & 7) == tb::ctrlItem) {
    tb::SetControlReference(reinterpret_cast<tb::ControlHandle>(item), kProgressStopRef);
  }
  tb::SetPort(saved);
  tb::ShowWindow(w);
  SortWinLayers();
  // Drawn at once, without waiting for an update event, since the long operation is still running.
  DrawProgressWin(kDrawAll);
}

// Common part of both starts: every counter, mark and text of the previous run is reset here.
// Phase 0 means that no phase has begun yet.
void StartCommon(int16_t titleIdx, int16_t phaseCount, int16_t phase, int32_t steps, int32_t delay) {
  ProgressRec* r = Rec();
  const int32_t now = Now();
  r->startTick = r->phaseStartTick = now;
  // Added as unsigned because the tick count may wrap, and signed overflow is undefined.
  r->showAt = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(std::max<int32_t>(delay, 0)));
  // A negative showAt would read as no progress running.
  if (r->showAt < 0) r->showAt = 0;
  r->phaseCount = phaseCount;
  r->titleIdx = titleIdx;
  r->phaseTextIdx = r->barPos = r->nesting = r->phasesSkipped = 0;
  r->step = r->lastRemaining = r->lastUpdateTick = 0;
  gPhaseShowsObject = false;
  r->phase = phase;
  // From phase 1 on there is at least one step, so the divisions by stepCount have a nonzero
  // divisor.
  r->stepCount = phase > 0 ? std::max<int32_t>(steps, 1) : 0;
  gTimeText[0] = '\0';
  // A window left from an earlier progress is replaced without regard to the delay. If the new one
  // is still at phase 0, the call just closes the old window.
  if (gWin != nullptr || delay <= 0) OpenProgressWin();
}

// The phase count the window shows and the estimate counts by: an operation that goes on past the
// count it was started with (an add-on numbers its own phases) is in its last phase, never in phase n
// of fewer.
int32_t ShownPhaseCount(const ProgressRec& r) { return std::max<int32_t>(r.phaseCount, r.phase); }

// Whether the window may open now (the delay has passed).
bool DueToShow(const ProgressRec& r) { return r.showAt >= 0 && Since(r.showAt) >= 0; }

}  // namespace

// Paints one part or all from the record and then fills the bar, whatever the part. The caller's
// port is restored at the end.
void DrawProgressWin(int16_t part) {
  ProgressRec* r = Rec();
  if (gWin == nullptr || r == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(gWin);
  char text[256];
  const bool phaseChange = part == kDrawPhaseChange;
  if (part == kDrawAll) {
    tb::EraseRect(&gWin->portRect);
    // The stop button is drawn in the system font; the texts after it use the small application
    // font.
    SetSysFont12();
    tb::DrawControls(gWin);
  }
  SetSmallAppFont();
  if (part == kDrawAll || phaseChange || part == kDrawPhaseText) {
    PhaseText(*r, text);
    DrawItemText(r->itemRects[kRectPhaseText], text);
  }
  if (part == kDrawAll || phaseChange || part == kDrawPhaseCount) {
    char phase[16], count[16];
    std::snprintf(phase, sizeof phase, "%d", r->phase);
    std::snprintf(count, sizeof count, "%d", static_cast<int>(ShownPhaseCount(*r)));
    SubstParamText(gCountTemplate, phase, count, nullptr, nullptr, text);
    DrawItemText(r->itemRects[kRectPhaseCount], text);
  }
  if (part == kDrawAll || part == kDrawTimeLeft) DrawItemText(r->itemRects[kRectTimeLeft], gTimeText);
  // The old fill is erased with the frame, as the new phase starts with an empty bar.
  if (phaseChange) tb::EraseRect(&r->barRect);
  if (part == kDrawAll || phaseChange) FrameBar(&r->barRect);
  // Everything has just been painted, so the pending update of this area is cancelled to avoid a
  // second drawing.
  if (part == kDrawAll) tb::ValidRect(&gWin->portRect);
  tb::Rect inside = r->barRect;
  tb::InsetRect(&inside, 1, 1);
  FillBar(&inside, r->barPos);
  tb::SetPort(saved);
}

// Leaves the phase at 0, so even without a delay the window waits for the first phase call.
void StartProgress(int16_t titleIdx, int16_t phaseCount, int32_t delayTicks) {
  if (!Active()) return;
  StartCommon(titleIdx, phaseCount, 0, 0, delayTicks);
}

// Begins in phase 1 with its steps set, so with no delay the window opens within this call.
void StartProgressSteps(int16_t titleIdx, int16_t phaseCount, int32_t stepCount, int32_t delayTicks) {
  if (!Active()) return;
  StartCommon(titleIdx, phaseCount, 1, stepCount, delayTicks);
}

void StepProgress(int32_t step) {
  if (!Active()) return;
  ProgressRec* r = Rec();
  // At nesting 1 the nested operation is itself a phase of the outer one and may move the bar;
  // deeper levels may not.
  if (r->nesting > 1 || step < 0) return;
  r->step = std::min(step, r->stepCount);
  // The step is already recorded, so a window that opens late starts from the right count and the
  // bar catches up below.
  if (gWin == nullptr) {
    if (!DueToShow(*r)) return;
    OpenProgressWin();
    if (gWin == nullptr) return;
    r = Rec();
  }
  if (r->stepCount <= 0) return;
  // The product is formed in 64 bits, as large step counts would overflow 32. Step 30 of 120 with
  // a width of 200 gives 30 * 200 / 120 = 50 pixels.
  const int64_t pos = std::min<int64_t>(int64_t{r->step} * r->barWidth / r->stepCount, r->barWidth);
  // Steps that don't move the bar by a whole pixel draw nothing, which keeps frequent calls cheap.
  if (pos == r->barPos) return;
  r->barPos = static_cast<int16_t>(pos);
  // Every drawing of the window ends with the bar: it is drawn alone only when the time is not.
  if (UpdateRemainingTime()) {
    r = Rec();
    if (gWin != nullptr) {
      tb::GrafPtr saved = nullptr;
      tb::GetPort(&saved);
      tb::SetPort(gWin);
      tb::Rect inside = r->barRect;
      tb::InsetRect(&inside, 1, 1);
      FillBar(&inside, r->barPos);
      tb::SetPort(saved);
    }
  }
}

void StepProgressBy(int32_t n) {
  if (!Active()) return;
  // Counts from the stored step, which StepProgress has limited to stepCount; a negative n moves
  // back unless the sum falls below 0.
  StepProgress(Rec()->step + n);
}

void NextProgressPhase(int16_t textIdx, int32_t stepCount) {
  if (!Active()) return;
  SetProgressPhase(textIdx, static_cast<int16_t>(Rec()->phase + 1), stepCount);
}

void SetProgressPhase(int16_t textIdx, int16_t phase, int32_t stepCount) {
  if (!Active()) return;
  ProgressRec* r = Rec();
  if (r->nesting > 1) return;
  // A text equal to the title is stored as 0. With title 12, text 12 shows the title again, while
  // text 0 sets the flag below and shows the object string.
  r->phaseTextIdx = textIdx == r->titleIdx ? 0 : textIdx;
  gPhaseShowsObject = textIdx == 0 && r->titleIdx != 0;
  r->phase = phase;
  r->phaseStartTick = Now();
  r->barPos = 0;
  r->step = 0;
  r->stepCount = stepCount <= 0 ? 1 : stepCount;
  if (gWin != nullptr) {
    char text[256];
    tb::Str255 p;
    PhaseText(*r, text);
    tb::CopyCStringToPascal(text, p);
    int16_t type = 0;
    tb::Handle item = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(gWin, kItemPhaseText, &type, &item, &box);
    // The hidden item is kept equal to the text painted by DrawProgressWin.
    if (item != nullptr) tb::SetDialogItemText(item, p);
    DrawProgressWin(kDrawPhaseChange);
  } else if (DueToShow(*r)) {
    OpenProgressWin();
  }
}

void SkipProgressPhases(int16_t n) {
  if (!Active()) return;
  ProgressRec* r = Rec();
  r->phase = static_cast<int16_t>(r->phase + n);
  // Skipped phases took no time, so they are counted separately and UpdateRemainingTime leaves
  // them out of the phases done.
  r->phasesSkipped = static_cast<int16_t>(r->phasesSkipped + n);
  r->phaseStartTick = Now();
  DrawProgressWin(kDrawPhaseCount);
}

void SetProgressPhaseNo(int16_t phase) {
  if (!Active()) return;
  ProgressRec* r = Rec();
  // Only the numbers jumped over count as skipped: going from phase 2 to 5 adds 5 - 2 - 1 = 2,
  // going from 2 to 3 adds 0. Step and bar stay as they are.
  r->phasesSkipped = static_cast<int16_t>(r->phasesSkipped + (phase - r->phase - 1));
  r->phase = phase;
  r->phaseStartTick = Now();
  DrawProgressWin(kDrawPhaseCount);
}

void BeginProgressSub(int16_t textIdx, int32_t stepCount) {
  if (!Active()) return;
  // Raised before the phase is set, so that level 1 still passes the nesting test in
  // SetProgressPhase and level 2 is stopped by it. Each call needs its EndProgressSub, or the
  // outer levels stay blocked.
  ++Rec()->nesting;
  NextProgressPhase(textIdx, stepCount);
}

void EndProgressSub() {
  if (!Active()) return;
  ProgressRec* r = Rec();
  // An end without a begin leaves the level at 0.
  if (r->nesting > 0) --r->nesting;
}

// Tests the handle first, so that asking doesn't create the record. It also gives false after a
// window could not be opened, since showAt is then -1.
bool IsProgressRunning() { return gRecHandle != nullptr && Rec()->showAt >= 0; }

void StopProgress() {
  if (!Active()) return;
  CloseProgressWin();
  // The record itself stays allocated for the next start.
  Rec()->showAt = -1;
}

void SetProgressOff(bool off) { gOff = off; }

void SetProgressKind(int16_t n) {
  static constexpr int16_t kKindOfItem[6] = {11, 12, 13, 14, 0, 15};
  // -32768 has no positive counterpart in 16 bits: it is no kind.
  if (n < 0) gKind = n == INT16_MIN ? 0 : static_cast<int16_t>(-n);
  else gKind = n >= 1 && n <= 6 ? kKindOfItem[n - 1] : 0;
}
int16_t GetProgressKind() { return gKind; }
void SetProgressTitle(const char* text) { CopyText(gTitle, text); }
void SetProgressObjName(const char* text) {
  // Unlike the title, the object text is dropped while the progress is inactive.
  if (!Active()) return;
  CopyText(gObject, text);
}

// True means that the window is up but was left untouched, so StepProgress has to draw the bar
// itself. False means either that it was redrawn, bar included, or that there is nothing to
// update.
bool UpdateRemainingTime() {
  if (!Active()) return false;
  ProgressRec* r = Rec();
  if (r->showAt < 0 || gWin == nullptr || r->nesting > 1) return false;
  const int32_t now = Now();
  // Limits the work to one estimate per break interval, however often steps arrive.
  if (Since(r->lastUpdateTick) < GetBreakInterval()) return true;
  r->lastUpdateTick = now;
  // The current phase is included: phase 5 with 2 skipped gives 3.
  const int32_t done = r->phase - r->phasesSkipped;
  // Ticks per step: of this phase once steps are done, else the average of the earlier phases.
  double perStep = 0.0;
  if (r->step > 0) {
    perStep = static_cast<double>(Since(r->phaseStartTick)) / r->step;
  } else if (done >= 2 && r->stepCount > 0) {
    perStep = static_cast<double>(static_cast<uint32_t>(r->phaseStartTick) - static_cast<uint32_t>(r->startTick)) /
              (static_cast<double>(done - 1) * r->stepCount);
  }
  const int64_t rest = static_cast<int64_t>(static_cast<double>(r->stepCount - r->step) * perStep);
  const int64_t elapsed = Since(r->startTick);
  int64_t estimate = 0;
  if (done >= 1 && r->phase > 0) {
    // The later phases by the speed so far.
    const auto f = static_cast<int16_t>((ShownPhaseCount(*r) - r->phase) * done / r->phase);
    estimate = rest + ((rest + elapsed) * f) / done;
  } else {
    // With no phase to count, dividing by done is impossible; the whole time so far stands for one
    // phase.
    estimate = rest + (rest + elapsed) * (ShownPhaseCount(*r) - r->phase);
  }
  const auto units = static_cast<int32_t>(std::clamp<int64_t>(estimate / kRemainingUnit, INT32_MIN, INT32_MAX));
  // The text changes only with the unit, so an equal value isn't drawn again, except for the first
  // estimate.
  if (units == r->lastRemaining && gTimeText[0] != '\0') return true;
  r->lastRemaining = units;
  TimeLeftText(units, gTimeText);
  DrawProgressWin(kDrawTimeLeft);
  return false;
}

int16_t TrackProgressClick(const tb::EventRecord& event) {
  if (gWin == nullptr || GetWinListIndex(tb::FrontWindow()) < 0) return 0;
  tb::WindowPtr hit = nullptr;
  if (tb::FindWindow(event.where, &hit) != tb::inContent || hit != gWin) return 0;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(gWin);
  tb::Point local = event.where;
  // FindControl and TrackControl expect the point in the window's own coordinates.
  tb::GlobalToLocal(&local);
  tb::ControlHandle control = nullptr;
  const int16_t part = tb::FindControl(local, gWin, &control);
  int16_t result = 0;
  if (control != nullptr && (part == tb::inButton || part == 1)) {
    PushCursor(kArrowCursorKind);
    // TrackControl gives 0 when the button is released outside the control, which leaves the
    // result at 0.
    if (tb::TrackControl(control, local, nullptr) != 0) result = static_cast<int16_t>(tb::GetControlReference(control));
    PopCursor();
  }
  tb::SetPort(saved);
  return result;
}

void PlaceProgressWin(const tb::Rect* winRect, tb::Rect* out) {
  if (winRect == nullptr || out == nullptr) return;
  const tb::Rect screen = (*tb::GetMainDevice())->gdRect;
  const int16_t width = static_cast<int16_t>(winRect->right - winRect->left);
  const int16_t height = static_cast<int16_t>(winRect->bottom - winRect->top);
  // The left edge follows from the right: on a screen ending at 1024, a window 300 wide spans 720
  // to 1020.
  out->right = static_cast<int16_t>(screen.right - 4);
  out->left = static_cast<int16_t>(out->right - width);
  out->top = static_cast<int16_t>(screen.top + tb::GetMBarHeight() + 11);
  out->bottom = static_cast<int16_t>(out->top + height);
}

void FormatMillis(char* out, size_t room, const char* prefix, int32_t millis, const char* suffix) {
  if (out == nullptr || room == 0) return;
  const bool negative = millis < 0;
  // Widened first, because the smallest 32-bit value has no positive counterpart.
  const int64_t ms = negative ? -int64_t{millis} : int64_t{millis};
  const int64_t seconds = ms / 1000;
  int64_t f = ms % 1000;
  const char* zeros = "";
  if (f > 0) {
    // The leading zeros are chosen before trailing ones are cut. For 1050 the rest 50 gives "0"
    // and is cut to 5, so the result is 1.05. The sign is printed apart, so that -500 gives -0.5.
    zeros = f < 10 ? "00" : f < 100 ? "0" : "";
    if (f % 10 == 0) f = (f / 10) % 10 == 0 ? f / 100 : f / 10;
  }
  std::snprintf(out, room, "%s%s%lld.%s%lld%s", prefix != nullptr ? prefix : "", negative ? "-" : "",
                static_cast<long long>(seconds), zeros, static_cast<long long>(f), suffix != nullptr ? suffix : "");
}

uint8_t& ShowProgressSetting() { return gShowSetting; }
tb::WindowPtr GetProgressWin() { return gWin; }

ProgressRec GetProgressState() {
  if (gRecHandle == nullptr) {
    ProgressRec r{};
    r.showAt = -1;
    return r;
  }
  return *Rec();
}

const char* GetRemainingTimeText() { return gTimeText; }

void FrameBar(const tb::Rect* rect) {
  if (rect == nullptr) return;
  tb::PenNormal();
  tb::ForeColor(tb::blackColor);
  tb::FrameRect(rect);
}

void FillBar(const tb::Rect* rect, int16_t pixels) {
  if (rect == nullptr) return;
  const int16_t width = static_cast<int16_t>(std::max(0, rect->right - rect->left));
  // Positions beyond the width fill the whole bar and negative ones none. The two rectangles share
  // an edge, so together they cover the inside without erasing it first.
  const int16_t filled = std::clamp<int16_t>(pixels, 0, width);
  tb::Rect done = *rect;
  done.right = static_cast<int16_t>(rect->left + filled);
  tb::Rect rest = *rect;
  rest.left = done.right;
  tb::ForeColor(tb::blackColor);
  tb::PaintRect(&done);
  tb::EraseRect(&rest);
}

bool InitProgressState() {
  gOff = false;
  gTitle[0] = gObject[0] = '\0';
  ProgressRec* r = Rec();
  if (r == nullptr) return false;
  // An open window belongs to a progress under way, whose mark is left alone.
  if (gWin == nullptr) r->showAt = -1;
  return true;
}

void ResetProgress() {
  // The window goes first, while the record it is drawn from still exists; the next Rec() makes a
  // new one.
  CloseProgressWin();
  if (gRecHandle != nullptr) tb::DisposeHandle(gRecHandle);
  gRecHandle = nullptr;
  gOff = false;
  gKind = 0;
  gShowSetting = 1;
  gTitle[0] = gObject[0] = gCountTemplate[0] = gTimeText[0] = '\0';
}
