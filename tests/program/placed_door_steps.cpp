/*
 * Plays a user's mouse, key and dialog input into the running program for tests, and reads back
 * menu items and report text. Longer sequences chain themselves through e2e::Then, with each
 * queued callback queuing its successor, so these functions return before their work is done. What
 * has to follow goes in as a callback, and a missing tool button ends the chain by quitting. The
 * library copy and the two lookups do their work at once.
 */
#include "platform/backend/headless.h"
#include "program/placed_door_steps.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/text_win_doc.h"
#include "windows/window_menu.h"

namespace placed_door_steps {

namespace {

constexpr int16_t kWindowMenu = 134;
constexpr WinKind kReportWin = 42;

// Test Door's 2D script as the test library stores it.
constexpr char kDoorScript[] = "LINE2 0, 0, A, 0\nLINE2 0, 0, 0, frameW\nLINE2 A, 0, A, frameW\nARC2 0, 0, A, 0, 90\n";

}  // namespace

// The shared pointer keeps the list alive in the queued callbacks after the caller has returned.
void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i) {
  if (i >= steps->size()) return;
  e2e::Then([steps, i] {
    (*steps)[i]();
    // Queued only after step i has run, so whatever that step queues itself is queued ahead of
    // step i + 1.
    RunSteps(steps, i + 1);
  });
}

void ToolDialog(int16_t tool, int16_t dlg, const std::vector<tb::ModalStep>& steps, int nth, void (*next)()) {
  static void (*gNext)() = nullptr;
  // The callback given to AfterModal captures nothing, so it finds next through this static.
  gNext = next;
  // The answer is set before the clicks, since the second click brings the dialog up.
  tb::AnswerModal(dlg, steps);
  tb::Point p{};
  if (!e2e::ToolButtonPoint(tool, &p)) {
    e2e::Finding("missing tool button", tool);
    return e2e::QuitByMenu();
  }
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  // Waits out the double-click time so that a later click is not paired with these two.
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(dlg, nth, [] { gNext(); });
}

void ClickOuterItemAfter(int16_t inner, int nth, int16_t outer, int16_t item, int tries) {
  e2e::Then([=] {
    int ended = 0;
    // A showing counts once its record has an item above 0. As nth counts from 0, nth = 1 needs
    // two such records.
    for (const tb::ModalRecord& m : tb::GetModalLog()) ended += m.id == inner && m.item > 0 ? 1 : 0;
    tb::WindowPtr front = tb::FrontWindow();
    const bool outerUp = front != nullptr && tb::IsDialog(front) &&
                         reinterpret_cast<tb::DialogPeek>(front)->resID == outer;
    tb::Rect r{};
    if (ended > nth && outerUp && tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(front), item, &r)) {
      tb::SetModalWaits(false);
      e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
      return;
    }
    // Polling goes on through tries = 400. The waits are switched off on this path too.
    if (tries > 400) {
      tb::SetModalWaits(false);
      e2e::Finding("outer dialog never back", outer);
      return;
    }
    e2e::Pause(1);
    ClickOuterItemAfter(inner, nth, outer, item, tries + 1);
  });
}

Step ClickAtPlan(Coord p) {
  return [p] {
    tb::Point at{};
    // A point that cannot be mapped skips only the move; the click is still tried.
    if (e2e::PlanPoint(p, &at)) e2e::MoveTo(at);
    e2e::Pause(2);
    e2e::ClickPlan(p);
  };
}

Step SideAt(Coord p) {
  return [p] {
    // Tested when the step runs, not when it is built.
    if (LoopState().nesting > 1) e2e::ClickPlan(p);
  };
}

std::string TestLibraryWithDoorScript(const std::string& prefix, const std::string& script) {
  const std::string folder = e2e::CopyTestLibrary(prefix);
  if (folder.empty()) return "";
  const std::string file = folder + "/Test Door.mpd";
  std::string bytes;
  {
    // The inner scope closes the input before the same file is truncated for writing.
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string old = kDoorScript;
  const size_t at = bytes.find(old);
  // The length test also keeps the unsigned subtraction below from wrapping. An unreadable file
  // ends here too, as the script is not found in it.
  if (at == std::string::npos || script.size() > old.size()) {
    std::filesystem::remove_all(folder);
    return "";
  }
  std::string text = script;
  // The old script has 81 bytes, so one of 60 gets 21 line feeds.
  text.append(old.size() - text.size(), '\n');
  bytes.replace(at, old.size(), text);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return folder;
}

namespace {

constexpr int16_t kWallTool = 3, kSlabTool = 9;
constexpr int16_t kWallMethodRef = 1121;

void DrawSlab(Step next) {
  if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
  e2e::Then([next] {
    for (Coord p : {Coord{1, 1}, Coord{5, 1}, Coord{5, 3}, Coord{1, 3}, Coord{1, 1}}) e2e::ClickPlan(p);
    e2e::Then([next] {
      e2e::PressKey(27);
      e2e::Then(next);
    });
  });
}

void DrawWalls(int k, Step next) {
  static const Coord corners[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}};
  // Wall k runs from corner k to k + 1, so k = 1 draws (6, 0) to (6, 4). Stopping at 4 keeps k + 1
  // inside the five corners.
  if (k == 4) return e2e::Then([next] { DrawSlab(next); });
  e2e::ClickPlan(corners[k]);
  e2e::ClickPlan(corners[k + 1]);
  // The next wall starts where this one ended; without the wait its first click could count as a
  // double click.
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::Then([k, next] { DrawWalls(k + 1, next); });
}

}  // namespace

void DrawWallsAndASlab(Step next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  e2e::Then([next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    e2e::Then([next] { DrawWalls(0, next); });
  });
}

int16_t WindowMenuItemOf(WinKind kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    // The menu has to match as well, because an item number means something only within its own
    // menu.
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

std::string ReportWindowText() {
  tb::WindowPtr w = FindWin(kReportWin);
  TextDocHandle doc = w != nullptr ? GetTextDoc(w) : nullptr;
  if (doc == nullptr) return {};
  NoteTextEdits(doc, true, false);
  SyncTextSlice(doc);
  const TextDoc* d = *doc;
  if (d->wholeText == nullptr || d->storedLength <= 0) return {};
  // The length comes from storedLength, not from a terminator.
  return std::string(*d->wholeText, static_cast<size_t>(d->storedLength));
}

}  // namespace placed_door_steps
