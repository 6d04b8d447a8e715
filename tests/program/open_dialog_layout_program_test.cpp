// The Open dialog's layout through the real program: File > Open, "All files", a folder typed into the
// name field and opened with OK.
// - The look-in list holds the folder and every folder above it, the root first, with the folder
//   shown; choosing the folder above it in the list opens that folder: the folder line names it and
//   the file list shows its files.
// - The preview box sits on the toolbar row after the Up button, checked: the lists take the left two
//   thirds of the list area and a TIFF's picture shows in the right third; unchecked, the lists take
//   the whole area and the picture is gone; checked again, the chosen file's picture is back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "dialogs/files/file_hooks.h"
#include "dialogs/files/file_preview.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/host_windows.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "support/tiff_file.h"

namespace open_dialog_layout_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kOpenDlg = 172;

std::string gFolder;  // the test's folder (a host path)

tb::DialogPtr FrontDialog() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? reinterpret_cast<tb::DialogPtr>(w) : nullptr;
}

w32::HWND Item(int16_t item) {
  tb::DialogPtr d = FrontDialog();
  return d != nullptr ? w32::GetDlgItem(w32::GetWindowHWND(d), item) : nullptr;
}

std::string ItemText(int16_t item) {
  char text[256] = "";
  if (w32::HWND h = Item(item)) w32::GetWindowTextA(h, text, sizeof text);
  return text;
}

std::string ComboRow(int row) {
  char text[256] = "";
  w32::HWND combo = Item(w32::kCtlLookIn);
  if (row < 0 || w32::SendMessageA(combo, w32::CB_GETLBTEXTLEN, static_cast<w32::WPARAM>(row), 0) >= 256) return "?";
  w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(row), reinterpret_cast<w32::LPARAM>(text));
  return text;
}

// The look-in row of the folder "upper": its name indented by its depth below the root.
std::string UpperRow() {
  size_t depth = 0;
  for (char c : emu::HostPathToWin(gFolder + "/upper")) depth += c == '\\' ? 1 : 0;
  return std::string(2 * std::min<size_t>(depth, 12), ' ') + "upper";
}

void NoteLookIn(const std::string& key) {
  w32::HWND combo = Item(w32::kCtlLookIn);
  const w32::LRESULT count = w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0);
  Finding(key + " rows", count);
  Finding(key + " first", ComboRow(0));
  Finding(key + " last", ComboRow(static_cast<int>(count) - 1));
  Finding(key + " shown", ComboRow(static_cast<int>(w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0))));
}

bool ListHas(int16_t item, const std::string& text) {
  tb::Rect r{};
  tb::DialogPtr d = FrontDialog();
  return d != nullptr && w32::GetListRowGlobalRect(d, item, text, &r);
}

// Chooses a row of the look-in list as a user does: a click on the box drops its list, and once it
// shows, a click on the row.
bool PickLookInRow(const std::string& text) {
  tb::Rect box{};
  if (FrontDialog() == nullptr || !tb::GetDialogItemGlobalRect(FrontDialog(), w32::kCtlLookIn, &box)) {
    Finding("no look-in list", text);
    return false;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)});
  Then([text] {
    tb::Rect row{};
    if (!w32::GetDroppedRowGlobalRect(text, &row)) {
      Finding("no look-in row", text);
      return e2e::PressKey(27);
    }
    e2e::ClickAt(tb::Point{static_cast<int16_t>((row.top + row.bottom) / 2), static_cast<int16_t>(row.left + 10)});
  });
  return true;
}

// Waits until the file list shows name, then runs fn.
void WhenListed(const std::string& name, std::function<void()> fn, int tries = 0) {
  Then([name, fn, tries] {
    if (!ListHas(w32::kCtlFileList, name)) {
      if (tries > 200) {
        Finding("never listed", name);
        return e2e::QuitByMenu();
      }
      e2e::Pause(2);
      return WhenListed(name, fn, tries + 1);
    }
    fn();
  });
}

void ChooseInLookIn() {
  tb::SetModalWaits(true);
  const std::string lower = emu::HostPathToWin(gFolder + "/upper/lower");
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "All files (*.*)"),
                             tb::TypeIntoItem(w32::kCtlNameField, lower), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenListed("deep.txt", [] {
    NoteLookIn("lower");
    Finding("lower folder line", ItemText(kHookFolderPath));
    if (!PickLookInRow(UpperRow())) return e2e::QuitByMenu();
    WhenListed("top.txt", [] {
      NoteLookIn("upper");
      Finding("upper folder line", ItemText(kHookFolderPath));
      Finding("upper lists deep", ListHas(w32::kCtlFileList, "deep.txt") ? 1 : 0);
      Finding("upper lists lower", ListHas(w32::kCtlFolderList, "lower") ? 1 : 0);
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
      e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
    });
  });
}

// ---- The preview box and the list area ----

tb::Rect ChildRect(int16_t item) {
  tb::Rect r{};
  if (w32::HWND h = Item(item)) w32::GetChildRect(h, &r);
  return r;
}

// The red, green and blue of the screen's pixel at a global point, as "r g b".
std::string ScreenColour(int16_t v, int16_t h) {
  tb::PixMapHandle pm = tb::GetScreenPixMap();
  const tb::PixMap& m = **pm;
  const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                   (h - m.bounds.left) * 4;
  return std::to_string(px[1]) + " " + std::to_string(px[2]) + " " + std::to_string(px[3]);
}

tb::Rect gFrameOn{};  // the preview frame's global rectangle while the preview is on

void NoteLayout(const std::string& key) {
  const tb::Rect area = ChildRect(kOpenListArea), files = ChildRect(w32::kCtlFileList);
  const tb::Rect folders = ChildRect(w32::kCtlFolderList), frame = ChildRect(kOpenPreviewFrame);
  Finding(key + " box", w32::IsDlgButtonChecked(w32::GetParent(Item(kOpenPreviewButton)), kOpenPreviewButton));
  Finding(key + " area width", area.right - area.left);
  Finding(key + " folders left", folders.left - area.left);
  Finding(key + " files right", files.right - area.left);
  Finding(key + " frame left", frame.left - area.left);
  Finding(key + " frame right", frame.right - area.left);
  Finding(key + " status", PreviewStatus());
  Finding(key + " centre", ScreenColour(static_cast<int16_t>((gFrameOn.top + gFrameOn.bottom) / 2),
                                        static_cast<int16_t>((gFrameOn.left + gFrameOn.right) / 2)));
}

void ClickRow(const std::string& name) {
  tb::Rect row{};
  if (FrontDialog() == nullptr || !w32::GetListRowGlobalRect(FrontDialog(), w32::kCtlFileList, name, &row)) {
    Finding("no row", name);
    return;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((row.top + row.bottom) / 2), static_cast<int16_t>((row.left + row.right) / 2)});
}

void TogglePreview() {
  tb::SetModalWaits(true);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "All files (*.*)"),
                             tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(gFolder)), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenListed("red.tif", [] {
    const tb::Rect up = ChildRect(w32::kCtlUpFolder), box = ChildRect(kOpenPreviewButton);
    Finding("box after up", box.left > up.right && box.top == up.top ? 1 : 0);
    tb::GetDialogItemGlobalRect(FrontDialog(), kOpenPreviewFrame, &gFrameOn);
    ClickRow("red.tif");
    e2e::Pause(40);
    Then([] {
      NoteLayout("on");
      if (!e2e::ClickModalItem(kOpenPreviewButton)) return e2e::QuitByMenu();
      e2e::Pause(40);
      Then([] {
        NoteLayout("off");
        if (!e2e::ClickModalItem(kOpenPreviewButton)) return e2e::QuitByMenu();
        e2e::Pause(40);
        Then([] {
          NoteLayout("again");
          tb::SetModalWaits(false);
          if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
          e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// ---- The type list's and the look-in list's dropped lists ----

struct DropLists {
  int count;
  w32::RECT rect;
};

w32::BOOL CountDropList(w32::HWND w, w32::LPARAM lParam) {
  auto* f = reinterpret_cast<DropLists*>(lParam);
  char name[32] = "";
  if (w32::GetClassNameA(w, name, sizeof name) > 0 && std::string(name) == "ComboLBox") {
    ++f->count;
    w32::GetWindowRect(w, &f->rect);
  }
  return 1;
}

void NoteRect(const std::string& key, const w32::RECT& r) {
  Finding(key + " top", r.top);
  Finding(key + " left", r.left);
  Finding(key + " right", r.right);
  Finding(key + " bottom", r.bottom);
}

// The lists dropped now (windows of class "ComboLBox"): how many, and where the last one lies.
void NoteDropLists(const std::string& key) {
  DropLists f{0, {}};
  w32::EnumThreadWindows(w32::GetCurrentThreadId(), CountDropList, reinterpret_cast<w32::LPARAM>(&f));
  Finding(key + " lists", f.count);
  NoteRect(key, f.rect);
}

// A combo box's place, rows and row height, and the screen's top and bottom.
void NoteCombo(const std::string& key, int16_t item) {
  w32::HWND combo = Item(item);
  w32::RECT box{}, screen{};
  w32::GetWindowRect(combo, &box);
  w32::GetWindowRect(w32::GetFrameWindow(), &screen);
  NoteRect(key + " box", box);
  Finding(key + " screen top", screen.top);
  Finding(key + " screen bottom", screen.bottom);
  Finding(key + " rows", w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0));
  Finding(key + " row height", w32::SendMessageA(combo, w32::CB_GETITEMHEIGHT, 0, 0));
  Finding(key + " shown", w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0));
}

void ClickItemBox(int16_t item) {
  tb::Rect box{};
  if (FrontDialog() == nullptr || !tb::GetDialogItemGlobalRect(FrontDialog(), item, &box)) {
    Finding("no combo box", item);
    return;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)});
}

// Waits until the folder line names the folder (a Windows path, shown with "/"), then runs fn.
void WhenFolderShown(const std::string& folder, std::function<void()> fn, int tries = 0) {
  Then([folder, fn, tries] {
    if (FrontDialog() == nullptr || ItemText(kHookFolderPath) != emu::PathForDisplay(folder)) {
      if (tries > 200) {
        Finding("never in folder", folder);
        return e2e::QuitByMenu();
      }
      e2e::Pause(2);
      return WhenFolderShown(folder, fn, tries + 1);
    }
    fn();
  });
}

int TypeShown() { return static_cast<int>(w32::SendMessageA(Item(w32::kCtlTypeList), w32::CB_GETCURSEL, 0, 0)); }

// In the folder "upper" with the plan kind: the type list dropped (noted, the screen dumped), "All
// files" clicked in it; then dropped again and closed with Escape; Cancel.
void DropTypeList() {
  tb::SetModalWaits(true);
  const std::string upper = emu::HostPathToWin(gFolder + "/upper");
  tb::AnswerModal(kOpenDlg, {tb::TypeIntoItem(w32::kCtlNameField, upper), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenFolderShown(upper, [] {
    Finding("before lists top", ListHas(w32::kCtlFileList, "top.txt") ? 1 : 0);
    NoteCombo("type", w32::kCtlTypeList);
    ClickItemBox(w32::kCtlTypeList);
    Then([] {
      NoteDropLists("dropped");
      e2e::DumpScreen();
      tb::Rect row{};
      if (!w32::GetDroppedRowGlobalRect("All files (*.*)", &row)) {
        Finding("no all files row", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((row.top + row.bottom) / 2), static_cast<int16_t>(row.left + 10)});
      WhenListed("top.txt", [] {
        NoteDropLists("chosen");
        Finding("chosen shown", TypeShown());
        ClickItemBox(w32::kCtlTypeList);
        Then([] {
          NoteDropLists("again");
          e2e::PressKey(27);
          Then([] {
            NoteDropLists("escaped");
            Finding("escaped shown", TypeShown());
            Finding("escaped dialog", FrontDialog() != nullptr ? reinterpret_cast<tb::DialogPeek>(FrontDialog())->resID : 0);
            tb::SetModalWaits(false);
            if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
            e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

constexpr int kDeepLevels = 16;

std::string DeepFolder() {
  std::string f = gFolder + "/upper";
  for (int i = 0; i < kDeepLevels; ++i) f += "/d" + std::to_string(i);
  return f;
}

// In a folder many levels down, the look-in list dropped (noted) and closed with Escape; Cancel.
void DropLookInList() {
  tb::SetModalWaits(true);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "All files (*.*)"),
                             tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(DeepFolder())), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenListed("bottom.txt", [] {
    NoteCombo("lookin", w32::kCtlLookIn);
    w32::HWND combo = Item(w32::kCtlLookIn);
    w32::RECT dropped{}, client{};
    tb::Rect child{};
    w32::SendMessageA(combo, w32::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<w32::LPARAM>(&dropped));
    w32::GetClientRect(w32::GetParent(combo), &client);
    w32::GetChildRect(combo, &child);
    Finding("lookin given", dropped.bottom - dropped.top);
    Finding("lookin room", client.bottom - child.top);
    ClickItemBox(w32::kCtlLookIn);
    Then([] {
      NoteDropLists("lookin");
      e2e::PressKey(27);
      Then([] {
        tb::SetModalWaits(false);
        if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
        e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

class OpenDialogLayoutProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/mx_lookin_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    gFolder = folder;
    ASSERT_EQ(mkdir((gFolder + "/upper").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((gFolder + "/upper/lower").c_str(), 0700), 0);
    std::ofstream(gFolder + "/upper/top.txt") << "top\n";
    std::ofstream(gFolder + "/upper/lower/deep.txt") << "deep\n";
    ASSERT_TRUE(WriteTiff(gFolder + "/red.tif", 40, 30, 255, 0, 0));
    std::string deep = gFolder + "/upper";
    for (int i = 0; i < kDeepLevels; ++i) {
      deep += "/d" + std::to_string(i);
      ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    std::ofstream(deep + "/bottom.txt") << "bottom\n";
  }
  void TearDown() override {
    std::string deep = DeepFolder();
    std::remove((deep + "/bottom.txt").c_str());
    for (int i = 0; i < kDeepLevels; ++i, deep = deep.substr(0, deep.find_last_of('/'))) rmdir(deep.c_str());
    std::remove((gFolder + "/upper/lower/deep.txt").c_str());
    std::remove((gFolder + "/upper/top.txt").c_str());
    rmdir((gFolder + "/upper/lower").c_str());
    rmdir((gFolder + "/upper").c_str());
    std::remove((gFolder + "/red.tif").c_str());
    rmdir(gFolder.c_str());
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(OpenDialogLayoutProgram, TheLookInListHoldsTheFoldersAboveAndOpensTheOneChosen) {
  const e2e::RunResult r = Run(ChooseInLookIn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // The folder line shows the host's paths, with "/".
  const std::string lower = emu::PathForDisplay(emu::HostPathToWin(gFolder + "/upper/lower"));
  const std::string upper = emu::PathForDisplay(emu::HostPathToWin(gFolder + "/upper"));
  // The root, each folder above, and the folder itself.
  ASSERT_TRUE(r.Has("lower rows")) << r.Describe();
  EXPECT_GE(r.Int("lower rows"), 4) << r.Describe();
  EXPECT_EQ(r.Get("lower shown"), r.Get("lower last")) << "the current folder is the row shown\n" << r.Describe();
  EXPECT_NE(r.Get("lower last").find("lower"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("lower last").find_first_not_of(' '), r.Get("lower last").size() - 5) << r.Describe();
  EXPECT_EQ(r.Get("lower first").find_first_not_of(' '), 0u) << "the root is not indented\n" << r.Describe();
  EXPECT_EQ(r.Get("lower folder line"), lower) << r.Describe();
  ASSERT_TRUE(r.Has("upper rows")) << "choosing a folder of the look-in list opens it\n" << r.Describe();
  EXPECT_EQ(r.Int("upper rows"), r.Int("lower rows") - 1) << r.Describe();
  EXPECT_EQ(r.Get("upper shown"), UpperRow()) << r.Describe();
  EXPECT_EQ(r.Get("upper folder line"), upper) << r.Describe();
  EXPECT_EQ(r.Int("upper lists deep"), 0) << r.Describe();
  EXPECT_EQ(r.Int("upper lists lower"), 1) << r.Describe();
}

TEST_F(OpenDialogLayoutProgram, ThePreviewBoxOnTheToolbarRowSplitsTheListArea) {
  const e2e::RunResult r = Run(TogglePreview);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("on box")) << r.Describe();
  EXPECT_EQ(r.Int("box after up"), 1) << "the box on the toolbar row, after the Up button\n" << r.Describe();
  const int width = r.Int("on area width");
  EXPECT_EQ(r.Int("on box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("on folders left"), 0) << r.Describe();
  EXPECT_EQ(r.Int("on files right"), width * 2 / 3) << "the lists in two thirds\n" << r.Describe();
  EXPECT_GT(r.Int("on frame left"), r.Int("on files right")) << "the preview beside the lists\n" << r.Describe();
  EXPECT_EQ(r.Int("on frame right"), width) << r.Describe();
  EXPECT_EQ(r.Int("on status"), 0) << r.Describe();
  EXPECT_EQ(r.Get("on centre"), "255 0 0") << "the picture in the right third\n" << r.Describe();
  ASSERT_TRUE(r.Has("off box")) << r.Describe();
  EXPECT_EQ(r.Int("off box"), 0) << r.Describe();
  EXPECT_EQ(r.Int("off files right"), width) << "the lists over the whole area\n" << r.Describe();
  EXPECT_GE(r.Int("off frame left"), 4000) << r.Describe();
  EXPECT_NE(r.Get("off centre"), "255 0 0") << "the picture is gone\n" << r.Describe();
  ASSERT_TRUE(r.Has("again box")) << r.Describe();
  EXPECT_EQ(r.Int("again box"), 1) << r.Describe();
  EXPECT_EQ(r.Int("again files right"), width * 2 / 3) << r.Describe();
  EXPECT_EQ(r.Get("again centre"), "255 0 0") << "the chosen file's picture is back\n" << r.Describe();
}

}  // namespace

}  // namespace open_dialog_layout_program_test


namespace open_dialog_layout_program_test {

namespace {

// The rows FitComboDropList gives a list: the whole rows in the larger space beside the box less one,
// or all rows and one more when there are fewer.
int64_t FittedRows(const e2e::RunResult& r, const std::string& key) {
  const int64_t h = r.Int(key + " row height");
  const int64_t below = r.Int(key + " screen bottom") - (r.Int(key + " box bottom") + 1);
  const int64_t above = r.Int(key + " box top") - 1 - r.Int(key + " screen top");
  const int64_t rows = std::max(below, above) / h - 1;
  return r.Int(key + " rows") < rows ? r.Int(key + " rows") + 1 : rows;
}

TEST_F(OpenDialogLayoutProgram, TheTypeListDropsAListSizedToTheScreenThatChoosesTheKind) {
  const e2e::RunResult r = Run(DropTypeList);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("dropped lists")) << r.Describe();
  EXPECT_EQ(r.Int("before lists top"), 0) << "the plan kind lists no text file\n" << r.Describe();
  // One list under the box, as wide, as high as the rows the screen leaves room for.
  ASSERT_GT(r.Int("type row height"), 0) << r.Describe();
  EXPECT_EQ(r.Int("dropped lists"), 1) << r.Describe();
  EXPECT_EQ(r.Int("dropped top"), r.Int("type box bottom")) << r.Describe();
  EXPECT_EQ(r.Int("dropped left"), r.Int("type box left")) << r.Describe();
  EXPECT_EQ(r.Int("dropped right"), r.Int("type box right")) << r.Describe();
  EXPECT_EQ(r.Int("dropped bottom") - r.Int("dropped top"), FittedRows(r, "type") * r.Int("type row height"))
      << "the list fitted to the screen\n" << r.Describe();
  // A click on "All files" chooses it: the list goes and the file list shows the text file.
  ASSERT_TRUE(r.Has("chosen lists")) << "the kind chosen in the list lists the text file\n" << r.Describe();
  EXPECT_EQ(r.Int("chosen lists"), 0) << r.Describe();
  EXPECT_NE(r.Int("chosen shown"), r.Int("type shown")) << r.Describe();
  // Escape closes the list again and changes nothing; the dialog stays.
  ASSERT_TRUE(r.Has("escaped lists")) << r.Describe();
  EXPECT_EQ(r.Int("again lists"), 1) << r.Describe();
  EXPECT_EQ(r.Int("escaped lists"), 0) << r.Describe();
  EXPECT_EQ(r.Int("escaped shown"), r.Int("chosen shown")) << r.Describe();
  EXPECT_EQ(r.Int("escaped dialog"), kOpenDlg) << "Escape closed the list, not the dialog\n" << r.Describe();
}

TEST_F(OpenDialogLayoutProgram, TheLookInListReachesDownToTheDialogsBottom) {
  const e2e::RunResult r = Run(DropLookInList);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("lookin lists")) << r.Describe();
  EXPECT_EQ(r.Int("lookin given"), r.Int("lookin room") - 5) << "5 pixels above the dialog's bottom\n" << r.Describe();
  // The root, the folders above and the sixteen levels: every row shows in the list.
  const int64_t rows = r.Int("lookin rows"), h = r.Int("lookin row height");
  EXPECT_GE(rows, kDeepLevels + 3) << r.Describe();
  EXPECT_EQ(r.Int("lookin lists"), 1) << r.Describe();
  EXPECT_EQ(r.Int("lookin top"), r.Int("lookin box bottom")) << r.Describe();
  EXPECT_EQ(r.Int("lookin bottom") - r.Int("lookin top"), rows * h + 2) << "every row in sight\n" << r.Describe();
}

}  // namespace

}  // namespace open_dialog_layout_program_test
