// The file dialogs as a new user meets them, through the real program: at a fresh start the Save
// dialog opens in the home folder (never the program's folder), shows its paths with "/", hides the
// picture options while a plan kind is chosen, and writes the plan there without a side file; the
// Open dialog then starts in the plan's folder under a readable title; the folder a dialog was last
// ended in is where the next start's dialogs open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"

namespace file_dialogs_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2, kCloseItem = 4, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kOpenDlg = 172;
constexpr int16_t kFolderLine = 2001, kSaveNameField = 2003;
constexpr int16_t kDepthLabel = 2015, kDepthList = 2016, kDitherBox = 2017;
constexpr int16_t kHiddenOffset = 16384;

std::string ItemText(tb::DialogPtr d, int id) {
  char text[512] = "";
  w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(d), id), text, sizeof text);
  return text;
}

std::string Title(tb::WindowPtr w) {
  tb::Str255 title{};
  tb::GetWTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// What the dialog in front shows: its title, the folder line, the look-in list's top row (the root)
// and the row shown, and for the Save dialog whether each picture option is hidden and the pixels
// drawn where it would lie.
void NoteDialog(const std::string& key) {
  tb::DialogPtr d = tb::FrontWindow();
  if (d == nullptr || !tb::IsDialog(d)) {
    Finding(key + " no dialog", "");
    return;
  }
  Finding(key + " title", Title(d));
  Finding(key + " folder line", ItemText(d, kFolderLine));
  w32::HWND lookIn = w32::GetDlgItem(w32::GetWindowHWND(d), w32::kCtlLookIn);
  char row[512] = "";
  if (w32::SendMessageA(lookIn, w32::CB_GETLBTEXT, 0, reinterpret_cast<w32::LPARAM>(row)) >= 0) Finding(key + " root row", row);
  const w32::LRESULT shown = w32::SendMessageA(lookIn, w32::CB_GETCURSEL, 0, 0);
  row[0] = '\0';
  if (shown >= 0 && w32::SendMessageA(lookIn, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(shown), reinterpret_cast<w32::LPARAM>(row)) >= 0) {
    Finding(key + " folder row", row);
  }
  Finding(key + " name", ItemText(d, kSaveNameField));
  for (int16_t item : {kDepthLabel, kDepthList, kDitherBox}) {
    if (reinterpret_cast<tb::DialogPeek>(d)->resID != kSaveDlg || item > tb::CountDITL(d)) continue;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(d, item, &type, &h, &r);
    const bool hidden = r.left >= kHiddenOffset / 2;
    if (hidden) tb::OffsetRect(&r, static_cast<int16_t>(-kHiddenOffset), 0);
    Finding(key + " item " + std::to_string(item) + " hidden", hidden ? 1 : 0);
    Finding(key + " item " + std::to_string(item) + " ink", e2e::PixelsUnlikeBackground(d, r));
  }
}

void ClickDialogItem(int16_t item) {
  tb::WindowPtr front = tb::FrontWindow();
  tb::Rect r{};
  if (front == nullptr || !tb::GetDialogItemGlobalRect(front, item, &r)) {
    Finding("missing dialog item", item);
    return;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// File > Save As with name typed, the dialog noted under key before OK; next once it has ended.
void SaveAsNoting(const std::string& key, const std::string& name, std::function<void()> next) {
  static std::function<void()> after;
  static std::string noteKey;
  after = std::move(next);
  noteKey = key;
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kSaveNameField, name)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::WhenModalInFront(kSaveDlg, [] {
    Then([] {
      Then([] {
        NoteDialog(noteKey);
        ClickDialogItem(1);
        e2e::AfterDialogs([] { after(); });
      });
    });
  });
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void SaveThenOpenFromAFreshStart() {
  SaveAsNoting("save", "flat", [] {
    Finding("home", e2e::HomeFile(""));
    Finding("saved in home", Exists(e2e::HomeFile("flat.mvp")) ? 1 : 0);
    Finding("side file", Exists(e2e::HomeFile("._flat.mvp")) ? 1 : 0);
    tb::AnswerModal(kOpenDlg, {tb::PauseModal(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) {
      Finding("no open item", "");
      return e2e::QuitByMenu();
    }
    e2e::WhenModalInFront(kOpenDlg, [] {
      Then([] {
        NoteDialog("open");
        tb::DialogPtr d = tb::FrontWindow();
        tb::Rect row{};
        Finding("open lists the plan", w32::GetListRowGlobalRect(d, w32::kCtlFileList, "flat.mvp", &row) ? 1 : 0);
        ClickDialogItem(2);
        e2e::AfterDialogs(e2e::QuitByMenu);
      });
    });
  });
}

// A host path without a "/" at its end.
std::string Shown(const std::string& hostPath) {
  std::string p = hostPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The folder line shows a path shortened to its width: the parts between its "..." are, in order,
// parts of the path.
bool ShortenedFrom(const std::string& line, const std::string& path) {
  if (line.empty()) return false;
  size_t at = 0, from = 0;
  while (from <= line.size()) {
    const size_t dots = line.find("...", from);
    const std::string piece = line.substr(from, dots == std::string::npos ? std::string::npos : dots - from);
    if (!piece.empty()) {
      const size_t found = path.find(piece, at);
      if (found == std::string::npos) return false;
      at = found + piece.size();
    }
    if (dots == std::string::npos) break;
    from = dots + 3;
  }
  return line.find("...") != std::string::npos || line == path;
}

class FileDialogsProgram : public e2e::ProgramTest {};

TEST_F(FileDialogsProgram, AtAFreshStartTheSaveDialogOpensInTheHomeFolderAndTheOpenDialogInThePlansFolder) {
  const e2e::RunResult r = Run(SaveThenOpenFromAFreshStart);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::string home = Shown(std::filesystem::canonical(r.home).string());
  // The folder line and the look-in list show the home with "/".
  EXPECT_EQ(r.Get("save folder line").find('\\'), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("save root row"), "/") << r.Describe();
  const std::string line = r.Get("save folder line");
  const std::string leaf = home.substr(home.find_last_of('/') + 1);
  EXPECT_TRUE(ShortenedFrom(line, home)) << "the dialog starts in the home folder\n" << r.Describe();
  // The row shown in the look-in list is the home, indented by its depth.
  const size_t depth = static_cast<size_t>(std::count(home.begin(), home.end(), '/'));
  EXPECT_EQ(r.Get("save folder row"), std::string(2 * std::min<size_t>(depth, 12), ' ') + leaf) << r.Describe();
  EXPECT_EQ(r.Get("save name"), "flat") << r.Describe();
  // The picture options are hidden for a plan, and nothing is drawn where they lie.
  for (int16_t item : {kDepthLabel, kDepthList, kDitherBox}) {
    EXPECT_EQ(r.Int("save item " + std::to_string(item) + " hidden"), 1) << item << "\n" << r.Describe();
    EXPECT_EQ(r.Int("save item " + std::to_string(item) + " ink"), 0) << item << "\n" << r.Describe();
  }
  EXPECT_EQ(r.Int("saved in home"), 1) << r.Describe();
  EXPECT_EQ(r.Int("side file"), 0) << "a plan needs no side file\n" << r.Describe();
  EXPECT_EQ(r.Get("save title"), "Save: Plan") << r.Describe();
  // The Open dialog: the plan's folder, a title that reads.
  EXPECT_EQ(r.Get("open folder row"), r.Get("save folder row")) << r.Describe();
  EXPECT_TRUE(ShortenedFrom(r.Get("open folder line"), home)) << r.Describe();
  EXPECT_EQ(r.Get("open title"), "Open: Plans") << r.Describe();
  EXPECT_EQ(r.Int("open lists the plan"), 1) << r.Describe();
}

// ---- The last folder is kept for the next start ----

void SaveIntoAFolderOfTheHome() {
  std::filesystem::create_directory(e2e::HomeFile("plans"));
  tb::AnswerModal(kSaveDlg, {tb::DoubleClickListRow(w32::kCtlFolderList, "plans"), tb::TypeIntoItem(kSaveNameField, "first"),
                             tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    Finding("saved in the folder", Exists(e2e::HomeFile("plans/first.mvp")) ? 1 : 0);
    // Without a plan the next dialog cannot start in the plan's folder.
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
    e2e::AfterDialogs(e2e::QuitByMenu);
  });
}

void SaveAgainAtTheNextStart() {
  SaveAsNoting("next", "second", [] {
    Finding("second in the folder", Exists(e2e::HomeFile("plans/second.mvp")) ? 1 : 0);
    e2e::QuitByMenu();
  });
}

TEST_F(FileDialogsProgram, TheNextStartsDialogsOpenInTheFolderLastUsed) {
  const e2e::RunResult first = Run(SaveIntoAFolderOfTheHome);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("saved in the folder"), 1) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(SaveAgainAtTheNextStart, again);
  ASSERT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  const std::string line = second.Get("next folder line");
  EXPECT_TRUE(line.size() > 6 && line.compare(line.size() - 6, 6, "/plans") == 0) << second.Describe();
  EXPECT_EQ(second.Int("second in the folder"), 1) << second.Describe();
}

// ---- An alert about a file names it ----

// A picture file whose data is cut short, opened by its name typed into the Open dialog.
void OpenADamagedPicture() {
  {
    std::ofstream out(e2e::HomeFile("broken.bmp"), std::ios::binary);
    out << "BM" << std::string(20, '\x01');
  }
  tb::AnswerModal(kOpenDlg, {tb::TypeIntoItem(w32::kCtlNameField, "broken.bmp"), tb::ClickItem(1)});
  // The alert that refuses it, whichever it is: a file of no kind (840, 841) or one that cannot be read.
  for (int16_t alert : {697, 840, 841}) tb::AnswerModal(alert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) {
    Finding("no open item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterDialogs([] {
    for (const tb::ModalRecord& m : tb::GetModalLog()) {
      for (const std::string& p : m.params) {
        if (!p.empty()) Finding("alert text", p);
      }
    }
    e2e::QuitByMenu();
  });
}

TEST_F(FileDialogsProgram, AnAlertAboutAFileNamesItAndEndsWithoutAStrayCharacter) {
  const e2e::RunResult r = Run(OpenADamagedPicture);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const std::vector<std::string> texts = r.All("alert text");
  ASSERT_FALSE(texts.empty()) << "the file is refused with an alert\n" << r.Describe();
  bool named = false;
  for (const std::string& t : texts) {
    named = named || t.find("broken.bmp") != std::string::npos;
    EXPECT_EQ(t.find('\n'), std::string::npos) << t;
    EXPECT_TRUE(t.back() != '\r' && t.back() != '\n') << t;
  }
  EXPECT_TRUE(named) << r.Describe();
}

}  // namespace

}  // namespace file_dialogs_program_test
