// The end-to-end rig: each run starts the real program in a process of its own, exactly as main
// does (ProgramMain with "--headless"), in fresh per-user folders, and drives it only through the
// headless backend's input script: mouse moves, button presses and key strokes, posted as the SDL
// backend posts them. What the program did is read, never written: by steps of the script that look
// at the database, the windows and the screen and write what they see as findings into a pipe, and
// by the parent through the process's exit status and the files the run left.
//
// A scenario is a procedure that the rig runs inside the program once its main loop runs (after the
// start-up warning was answered by a click on Continue, unless the scenario answers it itself); it
// appends steps to the script. Steps that must look at the program at a later moment are added with
// Then: they run when the program polls for that step, and may append further steps.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/element_tables.h"
#include "geom/geom_types.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

namespace e2e {

using Scenario = void (*)();

struct RunOptions {
  // Click Continue in the start-up warning when it comes up before the main loop; false leaves the
  // dialog to the scenario, which then runs as soon as the screen is up.
  bool answerStartWarning = true;
  // Click OK in the start-up document dialog when it comes (the stored choice: a new plan at a first
  // start); false leaves it to the scenario, which starts before the dialog comes up.
  bool answerStartDocDialog = true;
  // Idle polls with the script empty after which the run is ended as hung (the screen is kept).
  int32_t idlePolls = 3000;
  int timeoutSeconds = 240;
  // The HOME of an earlier run to start in again (its preferences and files kept); empty: a fresh one.
  std::string home;
  // Host folders (full paths) that the preferences name as the library folders, as a user's would:
  // the program first runs once in the HOME to write its preferences and quits; its folder list in
  // them is then replaced by these, and the run itself starts in that HOME.
  std::vector<std::string> libraryFolders;
  // Further words of the command line after "--headless" (documents to open, as a user names them).
  std::vector<std::string> arguments;
};

// What a run left: its findings in the order written (a key may repeat), how the process ended, and
// the folders and files it used.
struct RunResult {
  std::vector<std::pair<std::string, std::string>> findings;
  bool exited = false;       // the process ended by itself
  int exitStatus = -1;       // its status when it did
  int signal = 0;            // the signal that ended it otherwise
  bool timedOut = false;     // killed by the rig after the time limit
  std::string home;          // the run's fresh HOME (XDG folders under it)
  std::string screenPng;     // the last screen dump (kept when the test fails)
  std::string errText;       // the run's standard error

  // The last value written under key ("" when none) and whether there is one.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const;
  int64_t Int(const std::string& key, int64_t missing = -999999) const;
  double Real(const std::string& key, double missing = -1e300) const;
  std::vector<std::string> All(const std::string& key) const;
  // A short account for failure messages: how it ended, the findings, the tail of stderr.
  std::string Describe() const;
};

// Starts the program in a child process and runs the scenario in it; waits for its end. The child is
// a fork of the test process and inherits its module state: a test that calls the program's modules
// itself between runs (reading a project file opens the program's resources for its character
// tables, and every later run would start with those resources instead of its own) does that in a
// child process of its own.
RunResult RunProgram(const std::string& name, Scenario scenario, const RunOptions& options = {});

// Reading a "modal" finding ("<kind> <id> item <n> [texts]"): its kind letter is 'D' for a dialog and
// 'A', 'S', 'N', 'C' or 'M' (a message box) for an alert. IsAlert tells an alert of any id; ModalIs
// one of the given kind and id.
bool IsAlert(const std::string& modal);
bool ModalIs(const std::string& modal, char kind, int id);

// The fixture of the program's tests: runs, and on failure keeps the run's screen dump and folders
// (named after the test) in the test output folder and says where they are.
class ProgramTest : public ::testing::Test {
 protected:
  RunResult Run(Scenario scenario, const RunOptions& options = {});
  void TearDown() override;
  std::vector<RunResult> runs_;
};

// ---- Inside the program (scenario steps) ----

// A step that runs fn when the program polls for it once it has taken the events the steps before
// posted (reads state, writes findings, adds steps).
void Then(std::function<void()> fn);
// A step like Then that waits, besides, until the program has drawn every window's pending update
// (what a user sees once the program is idle: drawing that a command leaves to the update, as a
// picture on the plan). Gone on regardless after many polls, noting "updates never drawn".
void AfterUpdates(std::function<void()> fn);
// Findings, written to the parent at once.
void Finding(const std::string& key, const std::string& value);
void Finding(const std::string& key, int64_t value);
void FindingReal(const std::string& key, double value);
// Writes the screen as the run's PNG now.
void DumpScreen();
// Notes each modal dialog and alert shown since the last call ("modal": kind, id, the item that ended
// it and its texts); the watchdog and QuitByMenu call it.
void NoteModals();

// Input, as the SDL backend posts it. Points are global (the menu bar lies above v 0).
void MoveTo(tb::Point global);
void ClickAt(tb::Point global);
// A click on the middle of an item of the modal dialog in front, then a pause longer than the
// double-click time; notes "missing dialog item" and returns false when there is no such item.
bool ClickModalItem(int16_t item);
// A key: its character and the virtual key code the SDL backend gives that key (letters, Return,
// Escape, Tab, Backspace, Delete, the arrows; digits and other characters carry no key code).
void PressKey(uint8_t charCode);
void TypeText(const std::string& text);
// A command key: the command key held around the key.
void CommandKey(char letter);
// Waits that many ticks of the virtual clock (a pause between two clicks that must not be a double
// click).
void Pause(uint32_t ticks);

// Places on the screen, read from the program's windows at the time of the call (so call them from
// a Then step when the windows may have changed).
tb::Point GlobalOf(tb::WindowPtr window, tb::Point local);
// A point of the window's content that shows on the screen (no other window over it), on a grid of
// 10 pixels inside its frame; false when none shows. A click there brings the window forward as it is.
bool VisibleContentPoint(tb::WindowPtr window, tb::Point* out);
// The centre of a tool's button in the toolbox; false when the toolbox or the tool is missing.
bool ToolButtonPoint(int16_t tool, tb::Point* global);
// The pixel of a model point in the current (plan) window; false when there is none or the point
// is outside its drawing area.
bool PlanPoint(Coord model, tb::Point* global);
// The corners (global) of a View > Zoom Out box a third of the current plan window's drawing area
// around its middle: dragged as a user does, the view grows about three times. False without a plan
// window in front.
bool ZoomOutBox(tb::Point* first, tb::Point* second);
// Whether the current plan window shows every one of the model points on the screen (none outside
// its drawing area or under another window, such as a palette).
bool PlanShows(const std::vector<Coord>& points);
// View > Zoom Out by that box until the plan window shows every point (at most eight times), then
// next.
void ZoomOutUntilShown(std::vector<Coord> points, std::function<void()> next, int tries = 0);
// Window > 3D Window: the plan's 3D window opened (its model built, whose report brings the report
// window to the front) and chosen once more from the Window menu so that it is the current window;
// then next. With firstTaken, that is called once the program has taken the first choice (and drawn
// what it drew for it), before the second. False (next not called) when the Window menu has no 3D
// window item.
bool Open3DWindowInFront(std::function<void()> next, std::function<void()> firstTaken = {});
// Where the 3D window draws a model point (metres): the point through the view's projection and the
// top view transform, in the window's local coordinates; false without a window or when the point
// lies behind the eye.
bool Model3DPixel(tb::WindowPtr window, double x, double y, double z, tb::Point* local);
// The pixels that are not white on the screen in the rectangle between two model points of the
// current plan window; -1 when a corner lies outside its drawing area.
int64_t InkIn(Coord a, Coord b);
// The screen's colour at a point of a window (local coordinates): its four bytes (pad, red, green,
// blue) read as one word of this little-endian host with the pad cleared, so 0xBBGGRR00; white without a
// window or off the screen. A pixel covered by another window counts as the screen shows it.
uint32_t WindowPixel(tb::WindowPtr window, tb::Point local);
// The pixels that are not white on the screen inside a rectangle of a window (local coordinates); -1
// without a window. Pixels covered by other windows count as the screen shows them.
int64_t InkInWindow(tb::WindowPtr window, const tb::Rect& local);
// The plan on the screen against a full redraw: the pixels of the current plan window's drawing area
// that no other window covers are read, View > Redraw draws the plan anew, and once the updates are
// drawn next gets the number of those pixels that changed (0: the screen showed the plan as it is;
// -1 without a plan window). A difference is noted as the finding "redraw differs" with the box of
// the changed pixels (left top right bottom, global), and the screen dumped before the redraw is kept
// as "redraw-before.png" in the run's folder.
void ComparePlanWithRedraw(std::function<void(int64_t differing)> next);
// The pixels inside a rectangle of a window (local coordinates) whose colour differs from the
// colour most of the rectangle has (its background): 0 for a rectangle of one plain colour, -1
// without a window. Pixels covered by other windows count as the screen shows them.
int64_t PixelsUnlikeBackground(tb::WindowPtr window, const tb::Rect& local);
// The centre of choice k of the Info box's method strip whose choice picture is ref (either palette
// size); false when the palette or the strip is missing.
bool InfoBoxChoicePoint(int16_t ref, int16_t k, tb::Point* global);
// The centre of an item of a palette (its number, windows/palettes.h) as the palette lies now; false
// when the palette is closed or the item is hidden or empty.
bool PaletteItemPoint(int16_t palette, int16_t item, tb::Point* global);
// A click on that choice and a pause longer than the double-click time; notes "no method choice"
// and returns false when it is not shown.
bool ClickInfoBoxChoice(int16_t ref, int16_t k);
// A press on a menu's title and the release on one of its items; false when either is missing.
bool ScriptMenuChoice(int16_t menuId, int16_t item);
// The same for an item of a submenu: the press on the title, the move onto the item that opens the
// submenu, then into the submenu and the release on its item.
bool ScriptSubmenuChoice(int16_t menuId, int16_t parentItem, int16_t subMenuId, int16_t item);

// Clicks the tool's button (now, from the toolbox's place at this moment); notes "missing tool
// button" and returns false when there is none.
bool ClickTool(int16_t tool);
// A click on a model point of the plan window (its pixel by the window's mapping now), followed by
// a pause longer than the double-click time; notes "plan point off the window" and returns false
// when the point is not in the window's drawing area.
bool ClickPlan(Coord model);
// A double click on a model point of the plan window (two clicks on its pixel within the
// double-click time), followed by the same pause; false as ClickPlan.
bool DoubleClickPlan(Coord model);
// Runs fn once the nth showing (from 0) of the modal dialog id has come and gone (a Then step polled
// inside the dialog's own loop would see the state before its OK); notes "modal never ended" and
// quits when it does not end within a few hundred polls.
void AfterModal(int16_t id, int nth, std::function<void()> fn);
// Runs fn once the modal dialog id is in front; notes "modal never shown" and quits when it does
// not come within a few hundred polls.
void WhenModalInFront(int16_t id, std::function<void()> fn);
// Runs fn once no modal dialog is in front any more (a command that asks questions has had them
// answered and ended); notes "modal never ended" and quits when one stays up for a few hundred polls.
void AfterDialogs(std::function<void()> fn);
// Quits through the File menu's last item, the screen dumped first; a save question is answered
// "don't save".
void QuitByMenu();

// Reads of the database.
int32_t CountLiveElems(ElemTypeCode type);
// The first live element's index of the type, 0 when none.
int32_t FirstLiveElem(ElemTypeCode type);
// Every live record of the plan's element tables, byte for byte, in table order (for comparing the
// plan before a command and after its undo).
std::string LivePlanBytes();

// Common scenes. A wall from (0, 0) to (5, 0) by the single-wall method, and an opening of tool
// openingTool (5 windows, 6 doors) placed in it at (2.5, 0), opening to the side below; then next
// runs as a step. Quits when a click misses.
void PlaceOpeningInWall(int16_t openingTool, std::function<void()> next);
// A copy of the test library's part files in a new folder under /tmp (prefix names it); the caller
// removes it. Empty when the folder cannot be made.
std::string CopyTestLibrary(const std::string& prefix);

// Plan files. File > Save As with name typed into the Save dialog; next runs once the dialog has
// ended. The file goes into the folder the dialog starts in: the open plan's, else the last one a
// dialog was ended in, at a fresh start the run's HOME (HomeFile gives a file's host path there).
void SavePlanAs(const std::string& name, std::function<void()> next);
// File > Open with the row fileName chosen in the Open dialog and opened by its OK button. next runs
// once the plan is read. The dialog starts where the Save dialog does.
void OpenPlanFile(const std::string& fileName, std::function<void()> next);
// The host path of a file in the run's HOME (inside the program; the parent has RunResult::home).
std::string HomeFile(const std::string& name);
// A fresh HOME for a run (RunOptions::home), made before the run so that the test can put the files
// a user would have there; the fixture removes it with the run's folders.
std::string NewHome(const std::string& name);
// The program's own folder (the test binary's), where files handed over on the command line may lie.
std::string ProgramFolderFile(const std::string& name);
// A bitmap file (24 bits a pixel, bottom row first, rows padded to 4 bytes) of w x h pixels at the
// host path; false when it cannot be written.
bool WriteBitmapFile(const std::string& path, int32_t w, int32_t h);
// The text of the missing-items report window ("" when it is not open).
std::string MissingReportText();
// The text and the title of the open text window of a kind (both "" when none is open).
std::string TextWinText(int16_t kind);
std::string TextWinTitle(int16_t kind);

// Another process talking to the running program over its link socket, as a partner program or a
// second start does: it connects to the link topic, then pokes each message (a four-letter code and
// a path, "" for none) and requests its reply. Call it in a forked child. 0 when every step was
// answered as it should be, else the number of the step that was not (1 the socket, 2 the topic,
// 2k + 1 and 2k + 2 the poke and the request of the k-th message from 1).
int LinkMessages(const std::string& socketPath, const std::vector<std::pair<std::string, std::string>>& messages);
// The same conversation with one message (code, no path) announcing replySize reply bytes: the
// reply's data is written to file. 0, a step number as above, or 10 when the file cannot be written.
int LinkReplyToFile(const std::string& socketPath, const std::string& code, uint32_t replySize,
                    const std::string& file);

}  // namespace e2e
