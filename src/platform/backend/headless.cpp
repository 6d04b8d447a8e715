/*
 * Turns a queue of scripted steps into mouse, key and host events for a program run without a
 * display. StartHeadless installs HeadlessPump as the input pump; each call of it takes one step
 * from the front of gScript and Apply carries it out. The Script functions mostly build steps
 * through Add, which puts them at the back of gScript, or into gGathered while a batch for the
 * front is collected. Scripting has to follow StartHeadless, which empties the script. The cursor,
 * clipboard and raise count are kept apart from the script and outlast StopHeadless.
 */
#include "platform/backend/headless.h"
#include "platform/backend/headless_owned.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/backend/display.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/misc.h"

namespace tb {
namespace {

enum class StepKind : uint8_t {
  move, down, up, quickClick, quickDrag, keyDown, keyUp, wait, rightDown, rightUp, call, hostClose, focusIn, focusOut,
  release  // the button comes up without an event (what is left of a click whose target went away)
};

// The helpers fill the first five fields by position, so their order matters and a new field
// belongs after them with a default.
struct Step {
  StepKind kind;
  Point where;
  uint8_t charCode;
  uint8_t keyCode;
  uint32_t ticks;
  ScriptProc proc = nullptr;
  void* data = nullptr;
  const void* owner = nullptr;  // the dialog whose answer gave the step (nil: the test's own)
  Point to{};                   // quickDrag: where the button comes up
};

std::deque<Step> gScript;
// Steps gathered for the front of the script (BeginScriptFirst ... EndScriptFirst).
bool gGathering = false;
const void* gGatherOwner = nullptr;
std::deque<Step> gGathered;
bool gRunning = false;
int32_t gWatchdogLimit = kDefaultWatchdogPolls;
int32_t gIdlePolls = 0;
WatchdogProc gWatchdog = nullptr;
std::string gClipboard;
bool gClipboardHasText = false;
// Moves on at each set and each clear, even when the text is the same, so comparing marks shows
// that the clipboard was written.
uint32_t gClipboardMark = 0;
uint32_t gRaiseCount = 0;

ScriptProc gStartProc = nullptr;
void* gStartData = nullptr;

Cursor gCursor{};
bool gCursorVisible = true;

void DefaultWatchdog(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

void Apply(const Step& s) {
  switch (s.kind) {
    case StepKind::move:
      SetMousePlace(s.where);
      MouseMovedForCursor();
      NoteMouseMotion();
      break;
    case StepKind::down:
      SetMouseButton(true);
      PostEvent(mouseDown, 0);
      break;
    case StepKind::up:
      SetMouseButton(false);
      PostEvent(mouseUp, 0);
      break;
    case StepKind::release: SetMouseButton(false); break;
    // Press and release are posted in one poll, so the button is already up when the program looks
    // again; only the queued events tell of the click.
    case StepKind::quickClick:
      SetMousePlace(s.where);
      MouseMovedForCursor();
      NoteMouseMotion();
      SetMouseButton(true);
      PostEvent(mouseDown, 0);
      SetMouseButton(false);
      PostEvent(mouseUp, 0);
      break;
    // The press must be posted before the mouse goes on to the end place, and the release after
    // it.
    case StepKind::quickDrag:
      SetMousePlace(s.where);
      MouseMovedForCursor();
      NoteMouseMotion();
      SetMouseButton(true);
      PostEvent(mouseDown, 0);
      SetMousePlace(s.to);
      MouseMovedForCursor();
      NoteMouseMotion();
      SetMouseButton(false);
      PostEvent(mouseUp, 0);
      break;
    case StepKind::keyDown: PressKey(s.charCode, s.keyCode); break;
    case StepKind::keyUp: ReleaseKey(s.keyCode); break;
    case StepKind::wait: AdvanceTicks(s.ticks); break;
    case StepKind::rightDown: PostEvent(app1Evt, 0); break;
    case StepKind::rightUp: PostEvent(app2Evt, 0); break;
    case StepKind::call:
      if (s.proc != nullptr) s.proc(s.data);
      break;

    case StepKind::hostClose: HostCloseRequested(); break;
    case StepKind::focusIn: HostFocusChanged(true); break;
    case StepKind::focusOut: HostFocusChanged(false); break;
  }
}

void HeadlessPump() {
  // The tick of the poll comes on top of a wait step's own: ScriptWait(5) moves the clock on by 6
  // in all.
  AdvanceTicks(1);
  if (gScript.empty()) {
    ++gIdlePolls;
    // The count restarts before the procedure is called, so one that returns is called again only
    // after another full run of empty polls.
    if (gWatchdogLimit > 0 && gIdlePolls >= gWatchdogLimit) {
      gIdlePolls = 0;
      (gWatchdog != nullptr ? gWatchdog : DefaultWatchdog)(
          "headless watchdog: the program kept polling for input and the input script is empty");
    }
    return;
  }
  gIdlePolls = 0;
  // The step is copied and taken off before it runs, because a call step may itself push to, clear
  // or replace the script.
  const Step s = gScript.front();
  gScript.pop_front();
  Apply(s);
}

// Only gathered steps get an owner. The others keep nil and are passed over by DropScriptStepsOf.
void Add(const Step& s) {
  if (gGathering) {
    gGathered.push_back(s);
    gGathered.back().owner = gGatherOwner;
  } else {
    gScript.push_back(s);
  }
}

}  // namespace

bool StartHeadless(int16_t width, int16_t height) {
  if (!StartScreen(width, height)) return false;
  SetVirtualTicks(true, 0);
  gScript.clear();
  gGathered.clear();
  gGathering = false;
  gIdlePolls = 0;
  SetInputPump(HeadlessPump);
  InstallModalAnswers();
  gRunning = true;
  SendCursorToDisplay();
  // Runs last, since the script and the modal answers are emptied above and would lose whatever it
  // had set up.
  if (gStartProc != nullptr) gStartProc(gStartData);
  return true;
}

void StopHeadless() {
  RemoveModalAnswers();
  SetInputPump(nullptr);
  SetVirtualTicks(false);
  gScript.clear();
  gIdlePolls = 0;
  // The watchdog settings go back to their defaults, so a limit set for one run does not reach the
  // next; the start procedure stays set.
  gWatchdogLimit = kDefaultWatchdogPolls;
  gWatchdog = nullptr;
  ResetEventQueue();
  StopScreen();
  gRunning = false;
}

bool IsHeadlessRunning() { return gRunning; }

void ScriptMouseMove(Point where) { Add(Step{StepKind::move, where, 0, 0, 0}); }
void ScriptMouseDown() { Add(Step{StepKind::down, {}, 0, 0, 0}); }
void ScriptMouseUp() { Add(Step{StepKind::up, {}, 0, 0, 0}); }
void ScriptKeyDown(uint8_t charCode, uint8_t keyCode) { Add(Step{StepKind::keyDown, {}, charCode, keyCode, 0}); }
void ScriptKeyUp(uint8_t keyCode) { Add(Step{StepKind::keyUp, {}, 0, keyCode, 0}); }
void ScriptWait(uint32_t ticks) { Add(Step{StepKind::wait, {}, 0, 0, ticks}); }
void ScriptRightDown() { Add(Step{StepKind::rightDown, {}, 0, 0, 0}); }
void ScriptRightUp() { Add(Step{StepKind::rightUp, {}, 0, 0, 0}); }
void ScriptCall(ScriptProc proc, void* data) { Add(Step{StepKind::call, {}, 0, 0, 0, proc, data}); }
// Goes straight to gScript even while steps are being gathered; a batch ended later lands in front
// of it.
void ScriptCallFirst(ScriptProc proc, void* data) { gScript.push_front(Step{StepKind::call, {}, 0, 0, 0, proc, data}); }
// Pushed in reverse: the move goes in last and therefore runs first, so a script of A becomes
// move, up, A.
void ScriptReleaseAtFirst(Point where) {
  gScript.push_front(Step{StepKind::up, {}, 0, 0, 0});
  gScript.push_front(Step{StepKind::move, where, 0, 0, 0});
}

void SetHeadlessStartProc(ScriptProc proc, void* data) {
  gStartProc = proc;
  gStartData = data;
}

void ScriptHostClose() { Add(Step{StepKind::hostClose, {}, 0, 0, 0}); }
void ScriptHostFocus(bool gained) { Add(Step{gained ? StepKind::focusIn : StepKind::focusOut, {}, 0, 0, 0}); }

void ScriptClick(Point where) {
  ScriptMouseMove(where);
  ScriptMouseDown();
  ScriptMouseUp();
}

void ScriptQuickClick(Point where) { Add(Step{StepKind::quickClick, where, 0, 0, 0}); }

void ScriptQuickDrag(Point from, Point to) {
  Step s{StepKind::quickDrag, from, 0, 0, 0};
  s.to = to;
  Add(s);
}

// Keys come up in the order they went down. With cmdKey and shiftKey the script gets Control down,
// Shift down, move, press, release, Control up, Shift up. Other bits are ignored.
void ScriptModifiedClick(Point where, EventModifiers modifiers) {
  static constexpr struct {
    EventModifiers bit;
    PCKey key;
  } kKeys[] = {{cmdKey, PCKey::leftCtrl},
               {shiftKey, PCKey::leftShift},
               {alphaLock, PCKey::capsLock},
               {optionKey, PCKey::leftAlt},
               {controlKey, PCKey::leftSuper}};
  for (const auto& k : kKeys) {
    if ((modifiers & k.bit) != 0) ScriptPCKeyDown(k.key);
  }
  ScriptClick(where);
  for (const auto& k : kKeys) {
    if ((modifiers & k.bit) != 0) ScriptPCKeyUp(k.key);
  }
}

// Each place is reckoned from the start, so rounding does not add up and the last move lands
// exactly on the end: h from 10 to 20 in 4 steps gives 12, 15, 17, 20. Fewer than one step counts
// as one.
void ScriptDrag(Point from, Point to, int16_t steps) {
  ScriptMouseMove(from);
  ScriptMouseDown();
  const int32_t n = steps < 1 ? 1 : steps;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t h = from.h + (int32_t{to.h} - from.h) * i / n;
    const int32_t v = from.v + (int32_t{to.v} - from.v) * i / n;
    ScriptMouseMove(Point{static_cast<int16_t>(v), static_cast<int16_t>(h)});
  }
  ScriptMouseUp();
}

void ScriptType(uint8_t charCode, uint8_t keyCode) {
  ScriptKeyDown(charCode, keyCode);
  ScriptKeyUp(keyCode);
}

void ScriptPCKeyDown(PCKey key, bool shift) { ScriptKeyDown(CharCodeOf(key, shift), VirtualKeyCode(key)); }

void ScriptPCKeyUp(PCKey key) { ScriptKeyUp(VirtualKeyCode(key)); }

void ScriptPCKeyType(PCKey key, bool shift) {
  if (shift) ScriptPCKeyDown(PCKey::leftShift);
  ScriptPCKeyDown(key, shift);
  ScriptPCKeyUp(key);
  if (shift) ScriptPCKeyUp(PCKey::leftShift);
}

// Takes four polls; Shift is not pressed, whatever the case of the letter.
void ScriptCtrlShortcut(char letter) {
  ScriptPCKeyDown(PCKey::leftCtrl);
  ScriptPCKeyType(PCKeyOfChar(static_cast<uint8_t>(letter)));
  ScriptPCKeyUp(PCKey::leftCtrl);
}

// Gathering keeps a batch in its written order, which pushing steps to the front one by one would
// reverse. It does not nest: a second call discards what was gathered.
void BeginScriptFirst(const void* owner) {
  gGathering = true;
  gGatherOwner = owner;
  gGathered.clear();
}

void EndScriptFirst() {
  gGathering = false;
  gScript.insert(gScript.begin(), gGathered.begin(), gGathered.end());
  gGathered.clear();
  gGatherOwner = nullptr;
}

// Rebuilds the script in order without the owner's steps, save those that let go of something or
// call. An owned press, release, key down and key up leave a silent release and the key up.
void DropScriptStepsOf(const void* owner) {
  // Nil marks the test's own steps, which would otherwise match and be dropped.
  if (owner == nullptr) return;
  std::deque<Step> kept;
  for (const Step& s : gScript) {
    if (s.owner != owner) {
      kept.push_back(s);
    } else if (s.kind == StepKind::up) {
      // The button still comes up (a mouse held for ever would stall every later tracking loop), but
      // no event is posted: the click belonged to what has gone.
      kept.push_back(Step{StepKind::release, {}, 0, 0, 0});
    } else if (s.kind == StepKind::keyUp || s.kind == StepKind::call) {
      // Key releases stay, and so do calls (they look at what is up when they run).
      kept.push_back(s);
      // Without an owner the kept step survives a later drop, even for a new dialog at the same
      // address.
      kept.back().owner = nullptr;
    }
  }
  gScript.swap(kept);
}

int CountScriptSteps() { return static_cast<int>(gScript.size()); }
void ClearScript() { gScript.clear(); }

void SetHeadlessCursor(const Cursor& cursor, bool visible) {
  gCursor = cursor;
  gCursorVisible = visible;
}

void GetHeadlessCursor(Cursor* cursor, bool* visible) {
  if (cursor != nullptr) *cursor = gCursor;
  if (visible != nullptr) *visible = gCursorVisible;
}

// A negative limit becomes 0, which HeadlessPump takes as off.
void SetWatchdogLimit(int32_t polls) { gWatchdogLimit = polls < 0 ? 0 : polls; }
void SetWatchdogProc(WatchdogProc proc) { gWatchdog = proc; }
int32_t GetIdlePolls() { return gIdlePolls; }

void SetHeadlessClipboardText(const std::string& utf8) {
  gClipboard = utf8;
  gClipboardHasText = true;
  ++gClipboardMark;
}

void ClearHeadlessClipboard() {
  gClipboard.clear();
  gClipboardHasText = false;
  ++gClipboardMark;
}

// The flag decides, not the length: an empty string that was set still counts as text. On false
// the caller's string is left alone.
bool GetHeadlessClipboardText(std::string* utf8) {
  if (!gClipboardHasText) return false;
  if (utf8 != nullptr) *utf8 = gClipboard;
  return true;
}

uint32_t GetHeadlessClipboardMark() { return gClipboardMark; }

void RaiseHeadlessWindow() { ++gRaiseCount; }
uint32_t GetHeadlessRaiseCount() { return gRaiseCount; }

}  // namespace tb
