// The library part editor's Open dialog (File > Open Library Part... with nothing selected) through
// the real program: below the file lists it offers the kinds a part can be opened as, those that fit
// the kind shown in the type list, and follows the type list; the New button is on only while the
// kind opened as is the kind shown. A door chosen with "Window" as its kind opens in a window editor
// that holds the door's parameters; New with the lamp kind gives an untitled lamp.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/editor/lib_edit_rec.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_dialogs.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_open_options_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenLibPartItem = 10;
constexpr int16_t kOpenDlg = 173;
constexpr int16_t kOptionCombo = 2006, kFileList = 1120;

// Runs fn once pred holds, or after that many polls.
void WhenTrue(std::function<bool()> pred, std::function<void()> fn, int polls = 500) {
  Then([pred, fn, polls] {
    if (!pred() && polls > 0) return WhenTrue(pred, fn, polls - 1);
    fn();
  });
}

w32::HWND Item(int16_t item) {
  tb::WindowPtr d = tb::FrontWindow();
  return d != nullptr ? w32::GetDlgItem(w32::GetWindowHWND(d), item) : nullptr;
}

std::string ComboText(int16_t item, w32::LRESULT row) {
  char text[256] = "";
  w32::HWND combo = Item(item);
  if (combo == nullptr || row < 0 || w32::SendMessageA(combo, w32::CB_GETLBTEXTLEN, static_cast<w32::WPARAM>(row), 0) >= 256) {
    return "?";
  }
  w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(row), reinterpret_cast<w32::LPARAM>(text));
  return text;
}

std::string OptionShown() { return ComboText(kOptionCombo, w32::SendMessageA(Item(kOptionCombo), w32::CB_GETCURSEL, 0, 0)); }

// What the dialog shows: its title, the option combo's rows and the row shown, the New button's state.
void NoteDialog(const std::string& key) {
  char title[256] = "";
  if (tb::WindowPtr d = tb::FrontWindow()) w32::GetWindowTextA(w32::GetWindowHWND(d), title, sizeof title);
  Finding(key + " title", title);
  std::string rows;
  const w32::LRESULT count = w32::SendMessageA(Item(kOptionCombo), w32::CB_GETCOUNT, 0, 0);
  for (w32::LRESULT i = 0; i < count; ++i) rows += ComboText(kOptionCombo, i) + "|";
  Finding(key + " options", rows);
  Finding(key + " shown", OptionShown());
  Finding(key + " new on", w32::IsWindowEnabled(Item(w32::kCtlHelp)) != 0 ? 1 : 0);
  Finding(key + " new text", [] {
    char text[64] = "";
    w32::GetWindowTextA(Item(w32::kCtlHelp), text, sizeof text);
    return std::string(text);
  }());
}

std::string Title(tb::WindowPtr w) {
  tb::Str255 title{};
  tb::GetWTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// The editor that opened: its kinds, title, changed mark and its parameter names with the ink of
// their rows on the screen.
void NoteEditor() {
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  Finding("editor", editor != nullptr ? 1 : 0);
  if (editor == nullptr) return;
  auto rec = reinterpret_cast<LibEditHdl>(GetWinData(editor));
  if (rec == nullptr) return;
  Finding("part kind", (*rec)->partKind);
  Finding("file kind", (*rec)->partFileKind);
  Finding("origin", (*rec)->originKind);
  Finding("title", Title(editor));
  Finding("changed", IsWinChanged(editor) ? 1 : 0);
  tb::ListHandle list = (*rec)->parListH;
  if (list == nullptr) return;
  std::string names;
  int64_t ink = 0;
  for (int16_t row = 0; row < (*list)->dataBounds.bottom; ++row) {
    char cell[600] = {};
    int16_t len = sizeof cell - 1;
    tb::LGetCell(cell, &len, tb::Cell{row, 0}, list);
    const std::string text(cell, static_cast<size_t>(std::max<int16_t>(len, 0)));
    // Fields: flags, type, name, ...
    size_t at = text.find('\t');
    at = at == std::string::npos ? at : text.find('\t', at + 1);
    const size_t end = at == std::string::npos ? at : text.find('\t', at + 1);
    names += (at == std::string::npos ? std::string() : text.substr(at + 1, end - at - 1)) + "|";
    tb::Rect r{};
    tb::LRect(&r, tb::Cell{row, 0}, list);
    ink += e2e::PixelsUnlikeBackground(editor, r) > 0 ? 1 : 0;
  }
  Finding("names", names);
  Finding("inked rows", ink);
}

// The door of the test library chosen with "Window" as the kind to open it as.
void DoorAsWindow() {
  tb::SetModalWaits(true);
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) return e2e::QuitByMenu();
  e2e::WhenModalInFront(kOpenDlg, [] {
    NoteDialog("start");
    const std::string folder = emu::HostPathToWin(TestLibraryPath());
    tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Door (*.mpd)"),
                               tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1)});
    WhenTrue([] { return OptionShown() == "Door"; }, [] {
      NoteDialog("door");
      // The option combo dropped by a click, the row above the door's ("Window") taken with the keys.
      if (!e2e::ClickModalItem(kOptionCombo)) return e2e::QuitByMenu();
      e2e::PressKey(0x1E);
      e2e::PressKey(13);
      WhenTrue([] { return OptionShown() == "Window"; }, [] {
        NoteDialog("as window");
        tb::Rect row{};
        if (!w32::GetListRowGlobalRect(reinterpret_cast<tb::DialogPtr>(tb::FrontWindow()), kFileList, "Test Door.mpd", &row)) {
          Finding("no door row", "");
          return e2e::QuitByMenu();
        }
        e2e::ClickAt(tb::Point{static_cast<int16_t>((row.top + row.bottom) / 2), static_cast<int16_t>((row.left + row.right) / 2)});
        Then([] {
          tb::SetModalWaits(false);
          if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
          e2e::AfterModal(kOpenDlg, 0, [] {
            e2e::AfterUpdates([] {
              NoteEditor();
              e2e::NoteModals();
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// The lamp kind shown in the type list and New pressed.
void NewLamp() {
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Lamp (*.mpl)"), tb::ClickItem(w32::kCtlHelp)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kOpenDlg, 0, [] {
    e2e::AfterUpdates([] {
      NoteEditor();
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

}  // namespace

class LibOpenOptionsProgram : public e2e::ProgramTest {};

TEST_F(LibOpenOptionsProgram, ADoorOpenedAsAWindowGivesAWindowEditorWithTheDoorsParameters) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(DoorAsWindow, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  // The dialog keeps the title of its template; the part kinds and the script fit a part kind, the
  // property kinds do not.
  EXPECT_EQ(r.Get("start title"), "Open Library Part") << r.Describe();
  EXPECT_EQ(r.Get("start new text"), "New") << r.Describe();
  const std::string partKinds = "Object|Window|Door|Lamp|Room stamp|Macro|QZL script|";
  EXPECT_EQ(r.Get("start options"), partKinds) << r.Describe();
  EXPECT_EQ(r.Get("start shown"), "Object") << r.Describe();
  EXPECT_EQ(r.Int("start new on"), 1) << r.Describe();
  // The door kind in the type list: the door is what it opens as, and New makes one.
  EXPECT_EQ(r.Get("door options"), partKinds) << r.Describe();
  EXPECT_EQ(r.Int("door new on"), 1) << r.Describe();
  EXPECT_EQ(r.Get("door title"), "Open Library Part") << r.Describe();
  // Another kind to open as: New is off (it makes a part of the kind shown only).
  EXPECT_EQ(r.Int("as window new on"), 0) << r.Describe();
  ASSERT_EQ(r.Int("editor"), 1) << r.Describe();
  EXPECT_EQ(r.Int("part kind"), 2) << "a window editor\n" << r.Describe();
  EXPECT_EQ(r.Int("file kind"), 24) << r.Describe();
  EXPECT_EQ(r.Int("origin"), 23) << "made from the door's file\n" << r.Describe();
  EXPECT_NE(r.Get("title").find("Untitled"), std::string::npos) << "a part opened as another kind is untitled\n"
                                                                 << r.Describe();
  EXPECT_EQ(r.Int("changed"), 1) << r.Describe();
  // A, B, the separator and the door's own parameters, each row drawn.
  EXPECT_EQ(r.Get("names"), "A|B||frameW|handle|") << r.Describe();
  EXPECT_EQ(r.Int("inked rows"), 5) << r.Describe();
}

TEST_F(LibOpenOptionsProgram, NewWithTheLampKindShownGivesAnUntitledLamp) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(NewLamp, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("editor"), 1) << r.Describe();
  EXPECT_EQ(r.Int("part kind"), 4) << r.Describe();
  EXPECT_EQ(r.Int("file kind"), 25) << r.Describe();
  EXPECT_EQ(r.Int("origin"), -1) << r.Describe();
  EXPECT_NE(r.Get("title").find("Untitled"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("changed"), 0) << r.Describe();
}

}  // namespace lib_open_options_program_test
