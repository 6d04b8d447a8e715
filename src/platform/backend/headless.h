// The headless backend: the screen without a display, input from a script.
//
// Tests (and runs without a display) write the user's actions as a list of steps; the steps are
// consumed one per poll of the program (every event call, Button, StillDown, GetMouse, GetKeys), so
// a tracking loop sees the mouse move step by step, exactly as the script says. Each poll moves the
// virtual clock on by one tick; a wait step moves it on by its ticks.
//
// The watchdog guards against a program that waits for input that never comes: after the set number
// of polls with the script empty it calls the watchdog procedure, which by default writes a clear
// message and ends the process (a test then fails instead of hanging).
#pragma once

#include <string>
#include <vector>

#include "platform/backend/pc_keys.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"

namespace tb {

// Makes the screen (width x height), switches to the virtual clock (starting at 0), installs the
// input pump and empties the script. False when the screen cannot be had.
bool StartHeadless(int16_t width, int16_t height);
// Removes the pump, leaves the virtual clock, stops the screen and empties the script and the queue.
void StopHeadless();
bool IsHeadlessRunning();

// Script steps, appended in order.
void ScriptMouseMove(Point where);          // the mouse goes to a global place
void ScriptMouseDown();                     // the button goes down: a mouse-down is posted
void ScriptMouseUp();                       // the button comes up: a mouse-up is posted
void ScriptKeyDown(uint8_t charCode, uint8_t keyCode);
void ScriptKeyUp(uint8_t keyCode);
void ScriptWait(uint32_t ticks);            // nothing happens for that long
// The secondary (right) button: pressed posts application event 1, released application event 2.
void ScriptRightDown();
void ScriptRightUp();
// A procedure the test runs when the program polls at that step (to look at the screen while a
// tracking loop of the program runs).
using ScriptProc = void (*)(void* data);
void ScriptCall(ScriptProc proc, void* data);
// A call step put in front of the script: the next poll runs it (a step that waits for the program
// to take its events puts itself back this way).
void ScriptCallFirst(ScriptProc proc, void* data);
// A move to a global place and the button's release put in front of the script, in that order (a
// call step that finds its target only once the program shows it scripts the release so).
void ScriptReleaseAtFirst(Point where);
// A procedure run each time the headless screen starts, right after the script was emptied: a whole
// run of the program (started with --headless) gets its first steps from it. nullptr: none.
void SetHeadlessStartProc(ScriptProc proc, void* data);

void ScriptHostClose();                     // the host window's close box is clicked
void ScriptHostFocus(bool gained);          // the host window gains or loses the input focus
// Helpers made of the steps above.
void ScriptClick(Point where);              // move, down, up
// A click whose press and release both reach the program between two of its polls (as a quick click
// comes from a real display): one step moves the mouse, posts the press and posts the release.
void ScriptQuickClick(Point where);
// A drag as quick: one step moves the mouse to from, posts the press, moves it to to and posts the
// release there.
void ScriptQuickDrag(Point from, Point to);
// A click with modifier keys held: for each of the bits cmdKey, shiftKey, alphaLock, optionKey and
// controlKey in modifiers its key (Control, Shift, Caps Lock, Alt, Super) goes down before the click
// and up after it (Caps Lock too, as a held key).
void ScriptModifiedClick(Point where, EventModifiers modifiers);
void ScriptDrag(Point from, Point to, int16_t steps);  // move, down, steps moves along the line, up
void ScriptType(uint8_t charCode, uint8_t keyCode);    // key down, key up
// Keys of a PC keyboard, with the key codes and characters the SDL backend gives them
// (platform/backend/pc_keys.h): Control is the command key, Alt the option key, Super the control
// key. A key going down types its character as with shift (the Shift key is the caller's); a key
// typed goes down and up, with shift inside a press of the Shift key.
void ScriptPCKeyDown(PCKey key, bool shift = false);
void ScriptPCKeyUp(PCKey key);
void ScriptPCKeyType(PCKey key, bool shift = false);
// A menu shortcut as it is typed: Control held around the key of the letter.
void ScriptCtrlShortcut(char letter);

int CountScriptSteps();
void ClearScript();

// The cursor as the screen shows it: the last one the Cursor calls gave, and its visibility.
void SetHeadlessCursor(const Cursor& cursor, bool visible);
void GetHeadlessCursor(Cursor* cursor, bool* visible);

// The watchdog: a limit of consecutive polls with an empty script (0 turns it off) and what to do.
constexpr int32_t kDefaultWatchdogPolls = 100000;
using WatchdogProc = void (*)(const char* message);
void SetWatchdogLimit(int32_t polls);
void SetWatchdogProc(WatchdogProc proc);  // nullptr: the default, which ends the process
int32_t GetIdlePolls();

// The host clipboard without a display: a string that tests set (as another program would, or as
// the program does through the Scrap Manager) and read. It lives apart from the screen, so it also
// serves a program that runs with no backend at all. Setting it moves its mark on.
void SetHeadlessClipboardText(const std::string& utf8);
void ClearHeadlessClipboard();
bool GetHeadlessClipboardText(std::string* utf8);  // false when it holds no text
uint32_t GetHeadlessClipboardMark();

// The host window brought to the front: without a window system the times it was asked are counted.
void RaiseHeadlessWindow();
uint32_t GetHeadlessRaiseCount();

// Modal dialogs and alerts. A test answers the next modal dialog or alert with a resource id by
// steps that are played as real events when it comes up, so filter procedures see them: a click on
// an item, a text typed into an edit item (its old text is cleared with the arrow and backspace keys
// first), an entry picked from a pop-up menu item, a key, a row of a list box clicked. With no answer left a modal dialog ends
// with item 2, unless the test asks it to wait (the watchdog then fails a test that forgot one).
// Every modal dialog and alert shown is recorded: its id (0 for a message box), its kind ('D'
// dialog; 'A', 'S', 'N', 'C' alerts; 'M' message box), the ParamText texts when it came up and the
// item that ended it (-1 for an alert that its stage does not draw).
struct ModalStep {
  enum class Kind : uint8_t { click, type, pick, key, row, at, wait, drag, combo, pickNamed };
  Kind kind = Kind::click;
  int16_t item = 0;
  std::string text;
  int16_t entry = 0;
  uint8_t charCode = 0;
  Point offset{};  // at: the click's place from the item's top-left corner; drag: where it starts
  Point to{};      // drag: where the button is released, from the item's top-left corner
  uint16_t modifiers = 0;  // at: the modifier keys held around the click (ScriptModifiedClick)
  PCKey held = PCKey::none;  // drag: a key held down from before the press to after the release
};
ModalStep ClickItem(int16_t item);
// A click at a place inside an item (h and v from its top-left corner), for items with places of
// their own (palettes, cell editors).
ModalStep ClickItemAt(int16_t item, int16_t h, int16_t v);
// The same click with modifier keys held (the bits of ScriptModifiedClick).
ModalStep ModifiedClickItemAt(int16_t item, int16_t h, int16_t v, uint16_t modifiers);
// Two clicks at a place inside an item within the double-click time, then the pause.
ModalStep DoubleClickItemAt(int16_t item, int16_t h, int16_t v);
// A press at one place inside an item, moves along the line and the release at another (both from
// the item's top-left corner), followed by a pause longer than the double-click time. The moves are
// `steps` (each takes at least a poll, so more steps make a slower drag); a key given as held goes
// down before the press and up after the release.
ModalStep DragInItem(int16_t item, int16_t fromH, int16_t fromV, int16_t toH, int16_t toV, int16_t steps = 8,
                     PCKey held = PCKey::none);
ModalStep TypeIntoItem(int16_t item, const std::string& text);
ModalStep PickPopupEntry(int16_t item, int16_t entry);
// A press on an item that pops up a menu of its own making (its entries exist only while it is up)
// and the release on the entry with that text; released where it was pressed when none has it.
ModalStep PickPopupEntryNamed(int16_t item, const std::string& text);
ModalStep PressModalKey(uint8_t charCode);
// A pause of that many ticks (the dialog is drawn before the next step comes).
ModalStep PauseModal(int16_t ticks);
// A click on the row of a Windows dialog's list box (item: the list's id) whose text is `text`.
ModalStep ClickListRow(int16_t item, const std::string& text);
// Two clicks on that row within the double-click time (a folder of a file dialog's folder list is
// opened so), then the pause.
ModalStep DoubleClickListRow(int16_t item, const std::string& text);
// The row of a Windows dialog's combo box (item: its id) whose text is `text` (ignoring case), chosen
// in its dropped list: a click on the box drops the list, the keys go to the row and Return takes it.
ModalStep PickComboRow(int16_t item, const std::string& text);
void AnswerModal(int16_t id, const std::vector<ModalStep>& steps);
void SetModalWaits(bool wait);
int CountModalAnswers();

struct ModalRecord {
  int16_t id;
  char kind;
  std::string params[4];
  int16_t item;
};
const std::vector<ModalRecord>& GetModalLog();
// The resource id of the innermost modal dialog that is up (shown and not ended) without an answer
// given for it, -1 when none.
int16_t UnansweredModalId();
void ClearModalLog();

// The backend's hook into the Dialog Manager (headless_modal.cpp), set while headless runs.
void InstallModalAnswers();
void RemoveModalAnswers();

}  // namespace tb
