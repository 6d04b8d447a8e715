// The library folders through the real program: File > Reload Libraries shows the library folder
// list in the folder browser; folders typed into the browser's address line are added (the same one
// twice stays one entry), one is removed again, and OK loads the library (the test library's parts)
// from the list. A second
// start finds the list kept in the preferences and the library loaded from it; Cancel there changes
// nothing. The list's rows are drawn by the dialog: a folder that went away is dimmed, the chosen row
// stands on the highlight colour. A folder of the list that went away while the program ran, or
// before the next start, stays in the list, dimmed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/folder_lists.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/loaded_lib.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/system_info.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_folders_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;

std::string HostFolder(const char* rel) { return std::string(std::getenv("HOME")) + "/" + rel; }

// The title of the test library's object.
const char* ObjectTitle() {
  for (const TestLibPart& p : TestLibraryParts()) {
    if (p.kind == kLibKindObject) return p.title;
  }
  return "";
}

// The library folder list as findings: its count and each entry's full path.
void NoteLibFolders(const std::string& key) {
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  Finding(key + " folders", n);
  for (int32_t i = 0; i < n; ++i) {
    int32_t dirID = 0;
    int16_t volume = 0;
    char path[emu::kMaxPathText] = "";
    if (GetDirListItem(list, i, nullptr, &dirID, &volume, nullptr, nullptr) && emu::GetDirectory(volume, dirID, path)) {
      Finding(key + " folder", path);
    }
  }
  Finding(key + " object", FindLibPartByName(ObjectTitle(), kLibKindObject, false) > 0 ? 1 : 0);
}

// Two folders in the run's home, the first holding the test library's parts.
void MakeFolders() {
  for (const char* rel : {"Parts", "Parts/MyParts", "Parts/Other"}) mkdir(HostFolder(rel).c_str(), 0700);
  int16_t volume = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(HostFolder("Parts/MyParts"), &volume, &dirID) != tb::noErr) return Finding("no part folder", "");
  if (WriteTestLibrary(volume, dirID) != 0) Finding("no test library", "");
}

void ChooseFolders() {
  MakeFolders();
  const std::string mine = emu::HostPathToWin(HostFolder("Parts/MyParts"));
  const std::string other = emu::HostPathToWin(HostFolder("Parts/Other"));
  Finding("my folder", mine);
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, mine), tb::ClickItem(kLibAddButton),
                                  tb::ClickItem(kLibAddButton), tb::TypeIntoItem(w32::kBrowseAddress, other),
                                  tb::ClickItem(kLibAddButton), tb::ClickListRow(kLibFolderList, "Other"),
                                  tb::ClickItem(kLibRemoveButton), tb::ClickItem(1)});
  NoteLibFolders("before");
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    NoteLibFolders("chosen");
    e2e::QuitByMenu();
  });
}

void StartAgainAndCancel() {
  NoteLibFolders("restarted");
  // Cancel: the list stays.
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  e2e::AfterModal(kLibListPanel, 0, [] {
    NoteLibFolders("cancelled");
    e2e::QuitByMenu();
  });
}

// ---- The rows as the dialog draws them ----

tb::DialogPtr FrontDialog() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? reinterpret_cast<tb::DialogPtr>(w) : nullptr;
}

std::string Rgb(uint32_t r, uint32_t g, uint32_t b) { return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b); }

std::string SysColour(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  return Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The darkest pixel of a row's text (its ink) and the colour right of its text (its ground), from
// the screen.
void NoteRow(const std::string& key, const tb::Rect& row) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  auto px = [&m](int v, int h) {
    return reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (h - m.bounds.left) * 4;
  };
  int darkest = 1000;
  std::string ink;
  for (int v = row.top + 1; v < row.bottom - 1; ++v) {
    for (int h = row.left + 1; h < row.left + 80; ++h) {
      const uint8_t* p = px(v, h);
      if (p[1] + p[2] + p[3] < darkest) {
        darkest = p[1] + p[2] + p[3];
        ink = Rgb(p[1], p[2], p[3]);
      }
    }
  }
  const uint8_t* ground = px((row.top + row.bottom) / 2, row.right - 20);
  Finding(key + " ink", ink);
  Finding(key + " ground", Rgb(ground[1], ground[2], ground[3]));
}

w32::LRESULT RowCount() {
  tb::DialogPtr d = FrontDialog();
  return d != nullptr ? w32::SendDlgItemMessageA(w32::GetWindowHWND(d), kLibFolderList, w32::LB_GETCOUNT, 0, 0) : 0;
}

tb::Rect gMine{}, gOther{};  // the rows' screen rectangles

// The rows' places (looking a row up scrolls to it and chooses it, as a user's click would), then a
// click on MyParts, so that Other is the row not chosen.
void ChooseMine(std::function<void()> fn) {
  tb::DialogPtr d = FrontDialog();
  if (d == nullptr || !w32::GetListRowGlobalRect(d, kLibFolderList, "Other", &gOther) ||
      !w32::GetListRowGlobalRect(d, kLibFolderList, "MyParts", &gMine)) {
    Finding("rows missing", RowCount());
    return e2e::QuitByMenu();
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((gMine.top + gMine.bottom) / 2), static_cast<int16_t>(gMine.right - 10)});
  e2e::Pause(20);
  Then(fn);
}

// Waits until the list holds n rows.
void WhenRows(int n, std::function<void()> fn, int tries = 0) {
  Then([n, fn, tries] {
    if (RowCount() < n && tries < 200) {
      e2e::Pause(2);
      return WhenRows(n, fn, tries + 1);
    }
    fn();
  });
}

// File > Reload Libraries with the list's dialog kept up: MyParts added by its path, then Other
// chosen in the browser's folder list and added; fn once the list holds both.
void AddBothFolders(std::function<void()> fn) {
  MakeFolders();
  tb::SetModalWaits(true);
  tb::AnswerModal(kLibListPanel, {tb::TypeIntoItem(w32::kBrowseAddress, emu::HostPathToWin(HostFolder("Parts/MyParts"))),
                                  tb::ClickItem(kLibAddButton)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  WhenRows(1, [fn] {
    tb::Rect row{};
    if (FrontDialog() == nullptr || !w32::GetListRowGlobalRect(FrontDialog(), w32::kBrowseTree, "Other", &row)) {
      Finding("no browser row", "Other");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(tb::Point{static_cast<int16_t>((row.top + row.bottom) / 2), static_cast<int16_t>(row.left + 20)});
    e2e::Pause(40);
    Then([fn] {
      if (!e2e::ClickModalItem(kLibAddButton)) return e2e::QuitByMenu();
      WhenRows(2, fn);
    });
  });
}

// MyParts and Other added; Other goes away while the dialog is up, and adding it again redraws the
// list: its row is dimmed. MyParts is chosen by a click each time.
void DimAFolderThatWentAway() {
  AddBothFolders([] {
    ChooseMine([] {
      NoteRow("present", gOther);
      rmdir(HostFolder("Parts/Other").c_str());
      if (!e2e::ClickModalItem(kLibAddButton)) return e2e::QuitByMenu();
      Then([] {
        ChooseMine([] {
          NoteRow("gone", gOther);
          NoteRow("chosen", gMine);
          Finding("window", SysColour(w32::COLOR_WINDOW));
          Finding("text", SysColour(w32::COLOR_WINDOWTEXT));
          Finding("gray text", SysColour(w32::COLOR_GRAYTEXT));
          Finding("highlight", SysColour(w32::COLOR_HIGHLIGHT));
          tb::SetModalWaits(false);
          if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
          e2e::AfterModal(kLibListPanel, 0, [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// ---- A folder gone between two starts ----

bool gRemoveInRun = false;  // Other goes while the first run is still on
void ShowGoneFolder();

// Both folders chosen and kept: MyParts by its path, Other by its row in the browser's folder list.
void ChooseBothFolders() {
  AddBothFolders([] {
    tb::SetModalWaits(false);
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kLibListPanel, 0, [] {
      NoteLibFolders("chosen");
      if (!gRemoveInRun) return e2e::QuitByMenu();
      rmdir(HostFolder("Parts/Other").c_str());
      Then(ShowGoneFolder);
    });
  });
}

// The next start, Other gone: the library folder list as File > Reload Libraries shows it.
void ShowGoneFolder() {
  NoteLibFolders("restarted");
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
  WhenRows(2, [] {
    Finding("rows", RowCount());
    if (RowCount() < 2) {
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      return e2e::AfterModal(kLibListPanel, 0, [] { e2e::QuitByMenu(); });
    }
    ChooseMine([] {
      NoteRow("gone", gOther);
      Finding("gray text", SysColour(w32::COLOR_GRAYTEXT));
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      e2e::AfterModal(kLibListPanel, 0, [] { e2e::QuitByMenu(); });
    });
  });
}

bool Shown(const e2e::RunResult& r, const std::string& prefix) {
  for (const std::string& m : r.All("modal")) {
    if (m.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace

class LibFoldersProgram : public e2e::ProgramTest {};

TEST_F(LibFoldersProgram, TheChosenLibraryFoldersAreLoadedAndKeptForTheNextStart) {
  const e2e::RunResult first = Run(ChooseFolders);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("before object"), 0) << first.Describe();
  EXPECT_TRUE(Shown(first, "D 170")) << first.Describe();
  // MyParts added twice and Other removed: one folder, its parts loaded.
  ASSERT_EQ(first.Int("chosen folders"), 1) << first.Describe();
  EXPECT_EQ(first.Get("chosen folder"), first.Get("my folder")) << first.Describe();
  EXPECT_EQ(first.Int("chosen object"), 1) << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(StartAgainAndCancel, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_EQ(second.Int("restarted folders"), 1) << second.Describe();
  EXPECT_EQ(second.Get("restarted folder"), first.Get("my folder")) << second.Describe();
  EXPECT_EQ(second.Int("restarted object"), 1) << second.Describe();
  EXPECT_TRUE(Shown(second, "D 170 item 2")) << second.Describe();
  EXPECT_EQ(second.Int("cancelled folders"), 1) << second.Describe();
  EXPECT_EQ(second.Int("cancelled object"), 1) << second.Describe();
}

TEST_F(LibFoldersProgram, AFolderThatWentAwayIsDimmedAndTheChosenRowHighlighted) {
  const e2e::RunResult r = Run(DimAFolderThatWentAway);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("present ink")) << r.Describe();
  EXPECT_EQ(r.Get("present ink"), r.Get("text")) << r.Describe();
  EXPECT_EQ(r.Get("present ground"), r.Get("window")) << r.Describe();
  ASSERT_TRUE(r.Has("gone ink")) << r.Describe();
  EXPECT_EQ(r.Get("gone ink"), r.Get("gray text")) << "the folder that went away is dimmed\n" << r.Describe();
  EXPECT_EQ(r.Get("gone ground"), r.Get("window")) << r.Describe();
  EXPECT_EQ(r.Get("chosen ground"), r.Get("highlight")) << "the chosen row on the highlight colour\n" << r.Describe();
}

// A folder of the list that went away, before the next start or while the run that chose it was
// still on, is listed by the next start's Reload Libraries, dimmed; the other folder's parts load.
TEST_F(LibFoldersProgram, AFolderGoneBeforeTheNextStartStaysInTheListDimmed) {
  for (const bool inRun : {false, true}) {
    SCOPED_TRACE(inRun ? "gone while the first run was on" : "gone between the runs");
    gRemoveInRun = inRun;
    const e2e::RunResult first = Run(ChooseBothFolders);
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    ASSERT_EQ(first.Int("chosen folders"), 2) << first.Describe();
    if (inRun) {
      ASSERT_EQ(first.Int("rows"), 2) << "the folder that went is listed\n" << first.Describe();
      EXPECT_EQ(first.Get("gone ink"), first.Get("gray text")) << first.Describe();
    } else {
      ASSERT_EQ(rmdir((first.home + "/Parts/Other").c_str()), 0) << first.home;
    }
    struct stat st {};
    ASSERT_NE(stat((first.home + "/Parts/Other").c_str(), &st), 0);

    e2e::RunOptions again;
    again.home = first.home;
    const e2e::RunResult second = Run(ShowGoneFolder, again);
    EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
    EXPECT_EQ(second.Int("restarted object"), 1) << "the folder that is there is loaded\n" << second.Describe();
    ASSERT_EQ(second.Int("rows"), 2) << "the folder that went is listed\n" << second.Describe();
    ASSERT_TRUE(second.Has("gone ink")) << second.Describe();
    EXPECT_EQ(second.Get("gone ink"), second.Get("gray text")) << second.Describe();
  }
  gRemoveInRun = false;
}

}  // namespace lib_folders_program_test
