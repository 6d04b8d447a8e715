/*
 * Closes windows together with whatever depends on them, from a single palette up to all windows
 * at quit. CloseWin is the outer entry; it hands over to CloseOneWin, which hides the window,
 * closes its dependents or disposes of it, and then activates the next document. DisposeDocWin
 * takes down a document window and ClosePaletteWin a palette. Save questions come before the
 * teardown, so a refusal leaves the window and its dependents in place. CloseAllWins repeats this
 * over the window list and stops at the first refusal.
 */
#include "windows/window_close.h"

#include "windows/view_lists.h"
#include "base/core_hooks.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "dialogs/save_questions.h"
#include "shell/editor_hooks.h"
#include "shell/main_loop.h"
#include "shell/dde_link.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/loop_windows.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"
#include "windows/save_contents.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_menu.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSharedPaletteDlg = 1329;
constexpr WinKind kDocumentRank = 15;

// Set by CloseAllWins when the program is to end and not reset there, even after a refusal;
// ClearClosingAllFlag does that. While it is set, LeaveSharedPlan opens no new plan after signing
// out.
bool gClosingAll = false;

bool PointInputRuns() {
  const MainLoopState& loop = LoopState();
  return loop.firstPointInput != 0 || loop.furtherPointInput != 0;
}

// Closing one of these kinds only hides the window. The set differs from the one in GetCurDocWin,
// which has 28 where this has 31.
bool IsLinkedKind(WinKind kind) {
  return kind == 21 || kind == 24 || kind == 31 || (kind >= 45 && kind <= 49) || kind == 51;
}

int16_t TemplateOf(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->templateId : static_cast<int16_t>(0);
}

// Reads both the window and its record, so it has to run before either is disposed of.
void RememberPlace(tb::WindowPtr window, WinKind kind) {
  tb::Rect g{};
  GetWinGlobalRect(window, &g);
  StoreWinPlaceById(kind, TemplateOf(window), &g);
}

// The current window's grow box and controls drawn again after a palette went.
void RedrawCurrentFrame() {
  if (CurWin() == nullptr) return;
  DrawWinGrowIcon(CurWin());
  DrawWinControls(CurWin());
}

// Callers first make sure that no kind 28 window, or no 3D window at all, is left.
void CloseReportWins() { CloseWinsOfKind(42, nullptr); }

// What closing the plan window closes with it: palette dialogs, the 3D and picture windows, and the
// section, calculation, listing and message windows.
void ClosePlanDependents(tb::WindowPtr plan) {
  ClosePaletteDialogs();
  if (Has3DWin()) {
    // Kinds 30 and 31 are limited to windows owned by this plan; the null owner in the other calls
    // takes every window of the kind.
    CloseWinsOfKind(30, plan);
    CloseWinsOfKind(27, nullptr);
    // A kind 28 window goes with a kind 50 editor and outlives the plan, and as long as one exists
    // the kind 42 windows stay too.
    if (FindWin(28) == nullptr) CloseReportWins();
  }
  for (int16_t k : {22, 23}) CloseWinsOfKind(k, nullptr);
  CloseWinsOfKind(31, plan);
  for (int16_t k : {36, 37, 38, 39, 40, 43, 41}) CloseWinsOfKind(k, nullptr);
  const uint8_t mode = GetCoreHooks().shareMode();
  if (mode != '?' && mode != '!') ResetCohortixInfo();
}

// The shared-project leaving question; true when the close goes on.
bool LeaveSharedPlan() {
  switch (AskLeaveSharedDlg()) {
    case 1: {
      // A negative result drops the shared state, starts a new plan and lets the close go on; 0
      // lets it go on with nothing reset; a positive result stops it.
      const int16_t result = DoNewReserve();
      if (result < 0) {
        ResetCohortixInfo();
        GetEditorHooks().newPlanDoc(false);
      }
      return result <= 0;
    }
    case 2: return false;
    default: {
      // Result 4 is treated like 0. A negative result lets the close go on but keeps the shared
      // state, and any other positive result stops it.
      const int16_t result = SignOutShared();
      if (result == 0 || result == 4) {
        ResetCohortixInfo();
        if (!gClosingAll) GetEditorHooks().newPlanDoc(false);
      }
      return result <= 0 || result == 4;
    }
  }
}

// The next visible document window behind the window in the screen order.
tb::WindowPtr NextDocBehind(tb::WindowPtr window) {
  for (tb::WindowPtr w = tb::GetNextWindow(window); w != nullptr; w = tb::GetNextWindow(w)) {
    if (GetWinListIndex(w) < 0 || GetWinKind(w) <= kDocumentRank) continue;
    if (reinterpret_cast<tb::WindowPeek>(w)->visible) return w;
  }
  return nullptr;
}

}  // namespace

bool IsClosingAll() { return gClosingAll; }
void ClearClosingAllFlag() { gClosingAll = false; }

void CloseWin(tb::WindowPtr window) {
  const WinKind kind = GetWinKind(window);
  if (kind == 0) return;
  if (kind == CurWinKind() && PointInputRuns()) {
    // The window is not taken down while the nested input loop is still at work. That loop is
    // ended with result 0, and the remembered window and the reposted state are left for the outer
    // loop.
    MainLoopState& loop = LoopState();
    loop.rememberedWin = window;
    RepostState(kStateReclose);
    loop.result = 0;
    loop.leave = 1;
    return;
  }
  if (kind == 27) Plan3DWinWanted() = false;
  // Looked up before the close, because afterwards the window may be gone and its dialog id with
  // it.
  const bool sharedPalette = kind == 10 && GetPaletteDlgId(window) == kSharedPaletteDlg;
  if (CloseOneWin(window, true) && sharedPalette) GetEditorHooks().newPlanDoc(false);
}

// True means that the caller may go on, not that the window is gone: palettes and linked windows
// may only have been hidden. False means that the close was stopped.
bool CloseOneWin(tb::WindowPtr window, bool askSave) {
  const WinKind kind = GetWinKind(window);
  if (kind <= 2) return true;
  if (kind <= kDocumentRank) {
    ClosePaletteWin(window, false);
    return true;
  }
  // Carries the window's changes over to its document first, since the save question goes by the
  // document's changed state.
  if (IsWinChanged(window)) SetDocChanged(window, true);
  if (IsLinkedKind(kind) || (kind == 42 && ReportWinInUse() && Has3DWin())) {
    HideLinkedWin(kind, window);
    SetWinMenuMark(window);
    return true;
  }
  if (kind == 20 || kind == 27 || kind == 50) {
    // Asked before any dependent window is closed, so a cancel leaves the whole group intact.
    // DisposeDocWin is then told not to ask a second time.
    if (askSave && !AskSaveWin(window, kind)) return false;
    if (kind == 50) {
      CloseWinsOfKind(30, window);
      for (int16_t k : {21, 24, 45, 46, 47, 48, 51, 49, 28, 31}) {
        // The search starts anew after each disposal because the list has changed; the break keeps
        // a window that could not be disposed of from being found forever.
        for (tb::WindowPtr w = FindWinOfOwner(k, window); w != nullptr; w = FindWinOfOwner(k, window)) {
          if (!DisposeDocWin(w, false)) break;
        }
      }
      if (!Has3DWin()) CloseReportWins();
    } else if (kind == 27) {
      CloseWinsOfKind(30, GetLinkedWin(window));
      if (FindWin(28) == nullptr) CloseReportWins();
    } else {
      ClosePlanDependents(window);
    }
    DisposeDocWin(window, false);
  } else if (kind == 22) {
    // No save question here even with askSave set: DisposeDocWin has the section's database
    // written back.
    if (WinRec* r = GetWinRec(window)) r->open = 0;
    if (!DisposeDocWin(window, false)) return false;
  } else if (!DisposeDocWin(window, askSave)) {
    return false;
  }
  // The order is put right before the front document is looked up, as that lookup decides which
  // window becomes current.
  if (!AreWinsOrdered()) SortWinLayers();
  ActivateWin(GetFrontDocWin(true), false);
  return true;
}

// The save question of the window's document (1 save, 2 cancel, 3 close without saving).
static int16_t AskSaveQuestion(tb::WindowPtr window, int16_t kind) {
  char name[32] = "", title[32] = "";
  GetWinFileName(window, name, title);
  return AskSaveWinDlg(kind, IsDocChanged(window), title[0] != '\0' ? title : name);
}

bool AskSaveWin(tb::WindowPtr window, int16_t kind) {
  if (kind == 0) kind = GetWinKind(window);
  bool hasFile2 = false;
  const bool hasFile = GetWinDocFlags(window, &hasFile2);
  // For a plan of document kind 11 that lacks either file flag, closing without saving is not the
  // last word: the shared-project question follows and can still stop the close.
  if (kind == 20 && GetWinDocKind(window) == 11 && (!hasFile || !hasFile2)) {
    switch (AskSaveQuestion(window, kind)) {
      case 1: return SaveWinContents(window, false, 0, 0, 0);
      case 2: return false;
      default: return LeaveSharedPlan();
    }
  }
  switch (AskSaveQuestion(window, kind)) {
    case 1: return SaveWinContents(window, false, 0, 0, 0);
    case 2: return false;
    default: return true;
  }
}

// Takes the same steps as DisposeDocWin for kind 22, except that CloseSectionWin gets false, where
// the normal close passes true to have the database written back. The next window is not activated
// here.
void DiscardSectionWin(tb::WindowPtr window) {
  if (window == nullptr || GetWinKind(window) != 22) return;
  RememberPlace(window, 22);
  tb::HideWindow(window);
  const WinRec* rec = GetWinRec(window);
  UnregisterWin(window, GetLinkedWin(window), 22, rec != nullptr ? rec->ref : 0, true, true);
  DisposeWinControls(window);
  CloseSectionWin(window, false);
  ForgetCurWin(window);
}

bool DisposeDocWin(tb::WindowPtr window, bool askSave) {
  const WinKind kind = GetWinKind(window);
  if (kind <= kDocumentRank) return true;
  if (askSave && !AskSaveWin(window, kind)) return false;
  if (kind == 20 && emu::GetFullScreenWindow().window == window) {
    // Full-screen mode is left first; the drawing rectangle is the window's own again.
    const tb::Rect before = GetWinDrawRect(window, kind);
    emu::ForgetFullScreenWindow();
    LastDrawRect() = before;
  }
  RememberPlace(window, kind);
  tb::HideWindow(window);
  {
    // Section windows keep their entry: it stands for the marker, which outlives the window.
    const WinRec* rec = GetWinRec(window);
    UnregisterWin(window, GetLinkedWin(window), kind, rec != nullptr ? rec->ref : 0, kind == 22, true);
  }
  // Kinds that break out share the ending below, which disposes of controls, record and window.
  // Section windows, kind 50 and kinds 52 to 57 return early because their closing is finished
  // inside their own branch.
  switch (kind) {
    case 20:
    case 21:
    case 23:
      if (kind == 20) PlanWinClosed(window);
      // The view is saved as the default for its kind while its holder still exists; DisposeWin
      // takes the holder away.
      if (GetViewHolder(window) != nullptr) CopyViewToDefault(kind, window);
      if (kind == 20) DropViewLists(window, 0);
      break;
    case 22:
      // The section's database is written back and disposed with the window.
      DisposeWinControls(window);
      CloseSectionWin(window, true);
      ForgetCurWin(window);
      return true;
    case 24: LibPartWinClosed(window, kind); break;
    case 27:
    case 28:
      ReleaseWinImage(window);
      if (kind == 28) LibPartWinClosed(window, kind);
      Close3DWin(window, kind);
      break;
    case 30:
    case 31: ReleaseWinImage(window); break;
    default:
      if (IsTextWinKind(kind)) {
        DisposeTextDoc(window, TextKindDisposesText(kind));
      } else if (kind == 50 || (kind >= 52 && kind <= 57)) {
        // The owning module closes its window; the window goes with its record here (the library
        // part editor disposes of its window itself).
        CloseOwnedWin(window, kind);
        if (kind != 50) DisposeWin(window);
        return true;
      }
      break;
  }
  if (kind == 23 || kind == 37 || kind == 38) GetEditorHooks().calcWinClosed(kind);
  // The control list hangs on the window's record, so it has to go before DisposeWin removes that
  // record.
  DisposeWinControls(window);
  // The record, its holder (with the window's context) and the window go; the current-window and
  // context globals forget it.
  DisposeWin(window);
  return true;
}

// True only when the window was really disposed of. With force false, kind 10 number 3 is merely
// hidden and gives false, while kind 10 number 7 is closed and gives true.
bool ClosePaletteWin(tb::WindowPtr window, bool force) {
  const WinKind kind = GetWinKind(window);
  if (kind <= 2) return false;
  WinRec* rec = GetWinRec(window);
  const int16_t number = rec != nullptr ? rec->number : static_cast<int16_t>(0);
  if (!force && (kind == 14 || (kind == 10 && number >= 1 && number <= 4))) {
    // Only hidden: the palette stays made, switched off with its shown flag and its menu text.
    ShowHidePalette(kind, kind == 14 ? 0 : number, false, false, false);
    if (rec != nullptr) rec->open = 0;
    tb::HideWindow(window);
    RedrawCurrentFrame();
    return false;
  }
  RememberPlace(window, kind);
  // The next listed window of kinds 5 to 13 behind this one becomes the top palette, or none does.
  // This is done while the window is still in the chain that GetNextWindow follows.
  if (window == GetTopWin()) {
    tb::WindowPtr next = nullptr;
    for (tb::WindowPtr w = tb::GetNextWindow(window); w != nullptr && next == nullptr; w = tb::GetNextWindow(w)) {
      const WinKind k = GetWinKind(w);
      if (GetWinListIndex(w) >= 0 && k >= 5 && k <= 13) next = w;
    }
    SetTopWin(next);
  }
  if (kind == 10) ClosePaletteDialog(window);
  DisposeWin(window);
  RedrawCurrentFrame();
  return true;
}

void CloseWinsOfKind(int16_t kind, tb::WindowPtr owner) {
  // Each close starts the scan again from the front; a window that stays (hidden) is passed over.
  for (int32_t i = 0; i < CountWinList();) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinRec* r = GetWinRec(w);
    // A null owner matches every window of the kind; with an owner given, a window without a
    // record is passed over.
    if (GetWinKind(w) != kind || (owner != nullptr && (r == nullptr || r->owner != owner))) {
      ++i;
      continue;
    }
    const bool gone = kind <= kDocumentRank ? ClosePaletteWin(w, false) : DisposeDocWin(w, false);
    // The scan goes back to the start only when the window has left the list; otherwise it would
    // meet the same window again without end.
    if (gone && GetWinListIndex(w) < 0) i = 0;
    else ++i;
  }
}

void ClosePaletteDialogs() {
  for (int32_t i = 0; i < CountWinList();) {
    tb::WindowPtr w = GetWinListWindow(i);
    const int16_t number = GetWinNumber(w);
    // Numbers 1 to 4 are left out, as an unforced close would only hide them.
    if (GetWinKind(w) == 10 && (number < 1 || number > 4) && ClosePaletteWin(w, false)) {
      i = 0;
    } else {
      ++i;
    }
  }
}

void HideLinkedWin(int16_t kind, tb::WindowPtr window) {
  tb::WindowPtr next = NextDocBehind(window);
  // A kind 31 window counts as part of the library part editor only when it is linked to a kind 50
  // window.
  if ((kind >= 45 && kind <= 49) || kind == 21 || kind == 24 || kind == 51 ||
      (kind == 31 && GetLinkedWinKind(window) == 50)) {
    LibPartWinClosed(window, kind);
  }
  if (next != nullptr) {
    // With a successor known, it is activated first, so the hidden window is normally no longer
    // the current one. Without one, the window is hidden first and then any visible document is
    // looked for.
    ActivateWin(next, false);
    tb::HideWindow(window);
  } else {
    tb::HideWindow(window);
    ActivateWin(GetFrontDocWin(true), false);
  }
}

bool CloseAllWins(bool keepRunning) {
  if (!keepRunning) gClosingAll = true;
  // The current document windows one by one, by their kinds.
  for (;;) {
    // For a linked window this gives the owner, so the owner is closed and takes its linked
    // windows along.
    tb::WindowPtr w = GetCurDocWin();
    const WinKind k = GetWinKind(w);
    const bool byQuestion = k == 20 || k == 22 || k == 23 || k == 27 || k == 30 || (k >= 36 && k <= 42) ||
                            k == 44 || k == 50 || (k >= 52 && k <= 57);
    if (w == nullptr || (!byQuestion && k != 43)) break;
    // The changed mark is dropped first, so CloseOneWin does not carry it over to the document.
    if (k == 43) ClearWinChanged(w);
    if (!CloseOneWin(w, true)) {
      if (GetWinClass(k) == 5) DrawPendingWin(w, true);
      return false;
    }
    // A window that stayed current (hidden instead of closed) ends the walk.
    if (GetCurDocWin() == w) break;
  }
  for (int16_t k : {50, 44}) {
    // Takes the windows that never became current in the walk above. Finding the same window again
    // means it was only hidden, and the loop moves on.
    for (tb::WindowPtr w = FindWin(k); w != nullptr; w = FindWin(k)) {
      if (!CloseOneWin(w, true)) return false;
      if (FindWin(k) == w) break;
    }
  }
  // What is still open gets its question here. A refusal ends the whole run, but windows closed
  // before it stay closed.
  for (int16_t k : {20, 27, 52, 53, 54, 55, 56}) {
    tb::WindowPtr w = FindWin(k);
    if (w != nullptr && !CloseOneWin(w, true)) return false;
  }
  // These go without a question, so they wait until no refusal can come any more.
  for (int16_t k : {57, 22, 23, 30, 31, 42, 43, 41}) CloseWinsOfKind(k, nullptr);
  // The partner programs of the add-ons' file kinds are asked to quit.
  LinkFileKind linkKind{};
  for (int16_t kind = 13; MakeLinkFileKind(kind, &linkKind); ++kind) SendLinkQuit(kind);
  if (!keepRunning) WriteRecentDocsReg();
  return true;
}

void DisposeWinControls(tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || r->controls == nullptr) return;
  tb::Handle h = r->controls;
  // The list has no count of its own; its length follows from the size of the handle, so 24 bytes
  // with 8-byte entries make 3 controls.
  const int32_t count = tb::GetHandleSize(h) / static_cast<int32_t>(sizeof(tb::ControlHandle));
  for (int32_t i = 0; i < count; ++i) {
    // The handle is dereferenced again in each round because its block may move during Toolbox
    // calls, which would leave a kept pointer stale.
    tb::ControlHandle c = reinterpret_cast<tb::ControlHandle*>(*h)[i];
    if (c != nullptr) tb::DisposeControl(c);
    reinterpret_cast<tb::ControlHandle*>(*h)[i] = nullptr;
  }
  tb::DisposeHandle(h);
  r = GetWinRec(window);
  // With the field cleared, a second call for the same window returns at once instead of disposing
  // of the controls twice.
  r->controls = nullptr;
}

// Section windows need this call of their own, because their branch does not go through
// DisposeWin.
void ForgetCurWin(tb::WindowPtr window) {
  if (window == nullptr) return;
  if (CurWin() == window) SetCurWin(nullptr);
  if (DbWinRef() == window) SetDbWinRef(nullptr);
  // The selection states name their windows; the drawing of the marks asks for them.
  ForgetSelWindow(window);
}
