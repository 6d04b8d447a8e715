// Saving what a window shows through the real program: a wall drawn on the plan, the plan's 3D window
// opened from the Window menu, File > Save As with a name typed into the picture Save dialog: a
// Windows bitmap of the 3D view appears in the picture kind's folder (read back here: its header, its
// size, and the wall's pixels, against the same save over an empty plan), no temporary file is left
// and no error is shown; the 3D window keeps its title. Edit > Copy in the 3D window (its vector
// options answered) puts its drawing on the clipboard as a picture and as plan data of lines, which
// Edit > Paste in the plan window brings in as line elements; copied from the shaded view with fills,
// the view's polygons come as fills besides. File > Open of that bitmap shows it in a
// picture window, whose Save As writes the same pixels under the new name, which the window takes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_updates.h"

namespace save_window_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSaveDlg = 175, kNameItem = 2003;
constexpr int16_t kBitmapKind = 50;
constexpr int16_t kVectOptsDlg = 760;
constexpr int16_t kMarqueeTool = 2, kSlabTool = 9;
constexpr int16_t k3DMenu = 132, kShadedItem = 11;

std::string TitleOf(tb::WindowPtr w) {
  tb::Str255 title;
  tb::GetWTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// The picture name the scenario types (a different one for each run, both in one folder).
std::string gName;

void SaveThe3DWindow() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(w)) {
    Finding("no 3D window in front", "");
    return e2e::QuitByMenu();
  }
  Finding("3D title before", TitleOf(w));
  const tb::Rect& r = w->portRect;
  Finding("3D width", r.right - r.left);
  Finding("3D height", r.bottom - r.top);
  tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, gName), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::NoteModals();
    if (const char* folder = GetKindFolderPath(kBitmapKind); folder != nullptr) {
      std::string host;
      if (emu::WinPathToHost(folder, &host)) Finding("picture folder", host);
    }
    if (tb::WindowPtr after = FindWin(27); after != nullptr) Finding("3D title after", TitleOf(after));
    e2e::QuitByMenu();
  });
}

void CopyThe3DWindow();
// The entry the copy chooses in the vector options' fills pop-up.
int16_t gFillsEntry = 2;
// What the scenario does once the 3D window is in front.
void (*gAfter3D)() = SaveThe3DWindow;

// The 3D window from the Window menu (its model built; chosen again after the build's report).
void Open3DWindowThenSave() {
  if (!e2e::Open3DWindowInFront([] { gAfter3D(); })) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
}

void DrawWallThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        Then(Open3DWindowThenSave);
      });
    });
  });
}

// The wall drawn, then the marquee tool chosen before the 3D window is opened.
void DrawWallThenMarquee() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
        Then(Open3DWindowThenSave);
      });
    });
  });
}

void EmptyPlanThenSave() { Then(Open3DWindowThenSave); }

// 3D > Shaded in the 3D window, then the copy once the window is in front again.
void ShadeThenCopy() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kShadedItem)) return e2e::QuitByMenu();
  e2e::AfterUpdates([] {
    Finding("shaded method", GetView3DMethod());
    if (CurWin() == reinterpret_cast<tb::GrafPtr>(FindWin(27))) return CopyThe3DWindow();
    if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(CopyThe3DWindow); })) e2e::QuitByMenu();
  });
}

// A wall from (0, 0) to (6, 0) and a slab beside it, then the marquee tool chosen before the 3D
// window is opened.
void DrawWallAndSlabThenMarquee() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickTool(kSlabTool)) return e2e::QuitByMenu();
        Then([] {
          for (Coord p : {Coord{1, 1}, Coord{5, 1}, Coord{5, 3}, Coord{1, 3}, Coord{1, 1}}) e2e::ClickPlan(p);
          Then([] {
            Finding("walls", e2e::CountLiveElems(kWallType));
            Finding("slabs", e2e::CountLiveElems(kCeilType));
            if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
            Then(Open3DWindowThenSave);
          });
        });
      });
    });
  });
}

// ---- A picture file opened in a picture window and saved under another name ----

constexpr int16_t kOpenDlg = 172, kOpenItem = 2;
constexpr int16_t kTypeList = 1136, kFileList = 1120;

void SaveOpenedPicture();
// What the scenario does once the picture window is open.
void (*gAfterOpen)() = SaveOpenedPicture;

void ClickCentre(const tb::Rect& r) {
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// The Open dialog lists every file once "All files" is chosen; the picture's row is then clicked,
// and OK (from steps of the dialog's own loop: the rows exist only after the type changed).
void OpenPictureThenSaveAs() {
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(kTypeList, "All files (*.*)")});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  Then([] {
    Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect row{};
      if (front == nullptr || !tb::IsDialog(front) ||
          !w32::GetListRowGlobalRect(reinterpret_cast<tb::DialogPtr>(front), kFileList, "wall3d.bmp", &row)) {
        Finding("no picture row", "");
        e2e::DumpScreen();
        return e2e::QuitByMenu();
      }
      ClickCentre(row);
      e2e::Pause(40);
      Then([] {
        tb::WindowPtr dialog = tb::FrontWindow();
        char text[256] = "";
        w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(dialog), 2003), text, sizeof text);
        Finding("open file", text);
        w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(dialog), 2012), text, sizeof text);
        Finding("preview size", text);
        w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(dialog), 2014), text, sizeof text);
        Finding("preview depth", text);
        tb::Rect ok{};
        if (dialog == nullptr || !tb::GetDialogItemGlobalRect(dialog, 1, &ok)) {
          Finding("no open dialog", "");
          return e2e::QuitByMenu();
        }
        ClickCentre(ok);
        Then(gAfterOpen);
      });
    });
  });
}

void SaveOpenedPicture() {
  e2e::AfterModal(kOpenDlg, 0, [] {
    tb::WindowPtr w = FindWin(30);
    if (w == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(w)) {
      Finding("no picture window in front", "");
      e2e::NoteModals();
      return e2e::QuitByMenu();
    }
    Finding("picture title before", TitleOf(w));
    tb::AnswerModal(kSaveDlg, {tb::TypeIntoItem(kNameItem, "copy"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
    e2e::AfterModal(kSaveDlg, 0, [] {
      e2e::NoteModals();
      if (tb::WindowPtr after = FindWin(30); after != nullptr) Finding("picture title after", TitleOf(after));
      for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
        const WinMenuEntry* e = GetWinMenuEntry(i);
        if (e->kind != 30) continue;
        tb::Str255 text{};
        tb::GetMenuItemText(tb::GetMenuHandle(e->menuId), e->item, text);
        if (text[0] > 0) Finding("picture menu item", std::string(reinterpret_cast<const char*>(text + 1), text[0]));
      }
      e2e::QuitByMenu();
    });
  });
}

// The clipboard after a 3D copy: the picture's comments and line count, the plan data's header and
// the Line records of its Line sections.
void NoteVectorClipboard() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("PICT"), nullptr);
  Finding("3D picture", n);
  int32_t offset = 0;
  if (n >= 24) std::memcpy(&offset, *h + 20, 4);
  std::string comments;
  int32_t lines = 0, polygons = 0;
  for (int32_t at = offset + 88; offset >= 24 && at + 8 <= n;) {
    uint32_t type = 0, len = 0;
    std::memcpy(&type, *h + at, 4);
    std::memcpy(&len, *h + at + 4, 4);
    uint32_t tag = 0;
    if (type == 70 && at + 16 <= n) std::memcpy(&tag, *h + at + 12, 4);
    if (type == 70 && tag == tb::kQDCommentTag && at + 22 <= n) {
      int16_t k = 0, v = 0;
      std::memcpy(&k, *h + at + 16, 2);
      std::memcpy(&v, *h + at + 20, 2);
      comments += std::to_string(k) + "=" + std::to_string(v) + " ";
    }
    lines += type == 54;
    polygons += type == 86;
    if (len < 8) break;
    at += static_cast<int32_t>(len);
  }
  Finding("3D picture comments", comments);
  Finding("3D picture lines", lines);
  Finding("3D picture polygons", polygons);
  const int32_t plan = tb::GetScrap(h, tb::FourCC("PLAN"), nullptr);
  if (plan >= 256) {
    int16_t sourceKind = 0, fileType = 0;
    std::memcpy(&sourceKind, *h + 8, 2);
    std::memcpy(&fileType, *h + 10, 2);
    Finding("3D plan header", std::to_string(fileType) + " " + std::to_string(sourceKind));
    int32_t records = 0, fills = 0;
    for (int32_t at = 256; at + 6 <= plan;) {
      int16_t id = 0;
      int32_t len = 0;
      std::memcpy(&id, *h + at, 2);
      std::memcpy(&len, *h + at + 2, 4);
      if (len < 0 || len > plan - at - 6) break;
      if (id == 505) records += len / 120;
      if (id == 501) fills += len / static_cast<int32_t>(sizeof(Hatch));
      at += 6 + len;
    }
    Finding("3D plan lines", records);
    Finding("3D plan fills", fills);
  }
  tb::DisposeHandle(h);
}

// Edit > Select All and Edit > Copy in the 3D window, the vector options dialog confirmed; then the plan window brought to
// the front, Edit > Paste and the two placing clicks.
void CopyThe3DWindow() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(w)) {
    Finding("no 3D window in front", "");
    return e2e::QuitByMenu();
  }
  tb::ZeroScrap();
  Finding("lines before", e2e::CountLiveElems(kLineType));
  Finding("fills before", e2e::CountLiveElems(kHatchType));
  // Copy is offered once a marquee is drawn: with the marquee tool (chosen in the plan window),
  // Select All draws one over the whole view.
  Then([] {
  if (!e2e::ScriptMenuChoice(130, 9)) Finding("no select all item", "");
  // The marquee shows at the next idle moment.
  e2e::Pause(30);
  Then([] {
  Finding("marquee drawn", IsMarqueeDrawn() ? 1 : 0);
  // Fills drawn (entry 2, or by material) and the lines at paper size (line mode 3), then OK.
  tb::AnswerModal(kVectOptsDlg, {tb::PickPopupEntry(3, gFillsEntry), tb::PickPopupEntry(8, 3), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(130, 6)) Finding("no copy item", "");
  e2e::AfterModal(kVectOptsDlg, 0, [] {
    e2e::Pause(30);
    Then([] {
    e2e::NoteModals();
    NoteVectorClipboard();
    int16_t item = 0;
    for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
      const WinMenuEntry* e = GetWinMenuEntry(i);
      if (e->kind == 20 && e->menuId == kWindowMenu) item = e->item;
    }
    if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
      Finding("no plan window item", "");
      return e2e::QuitByMenu();
    }
    Then([] {
      if (FindWin(20) == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(FindWin(20))) {
        Finding("plan window not in front", "");
        return e2e::QuitByMenu();
      }
      if (!e2e::ScriptMenuChoice(130, 7)) Finding("no paste item", "");
      Then([] {
        if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{2, 3})) return e2e::QuitByMenu();
        Then([] {
          e2e::NoteModals();
          Finding("lines after", e2e::CountLiveElems(kLineType));
          Finding("fills after", e2e::CountLiveElems(kHatchType));
          e2e::QuitByMenu();
        });
      });
    });
    });
  });
  });
  });
}

// Edit > Copy in the picture window: the clipboard's picture, against the window's image.
void CopyOpenedPicture() {
  e2e::AfterModal(kOpenDlg, 0, [] {
    tb::WindowPtr w = FindWin(30);
    if (w == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(w)) {
      Finding("no picture window in front", "");
      return e2e::QuitByMenu();
    }
    tb::ZeroScrap();
    if (!e2e::ScriptMenuChoice(130, 6)) Finding("no copy item", "");
    Then([] {
      e2e::NoteModals();
      tb::Rect image{};
      if (tb::Handle pict = GetWinImage(FindWin(30)); pict != nullptr && emu::GetDIBPictFrame(pict, &image)) {
        Finding("image size", std::to_string(image.right) + "x" + std::to_string(image.bottom));
        RestoreWinImageState(pict);
      }
      tb::Handle h = tb::NewHandle(0);
      const int32_t n = tb::GetScrap(h, tb::FourCC("PICT"), nullptr);
      Finding("clipboard picture", n);
      tb::Rect frame{};
      if (n > 0 && emu::IsDIBPictValid(h) && emu::GetDIBPictFrame(h, &frame)) {
        Finding("clipboard size", std::to_string(frame.right) + "x" + std::to_string(frame.bottom));
        // The colours of its pixels (4 bytes a pixel after the picture's header and bitmap header).
        std::set<uint32_t> colours;
        const int64_t pixels = int64_t{frame.right} * frame.bottom;
        for (int64_t i = 0; i < pixels && emu::kDIBPictValue + (i + 1) * 4 <= n; ++i) {
          uint32_t v = 0;
          std::memcpy(&v, *h + emu::kDIBPictValue + i * 4, 4);
          colours.insert(v & 0xFFFFFF);
        }
        Finding("clipboard colours", static_cast<int32_t>(colours.size()));
      }
      tb::DisposeHandle(h);
      e2e::QuitByMenu();
    });
  });
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n.compare(0, 2, "._") != 0) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// A bitmap file read back: its header fields and its pixels (24 bits, bottom-up rows).
struct Bitmap {
  bool ok = false;
  int32_t width = 0, height = 0, bits = 0;
  std::string pixels;
  int32_t rowBytes = 0;
};

Bitmap ReadBitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string b = s.str();
  Bitmap bm;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le32(b, 2) != b.size() || Le32(b, 14) != 40) return bm;
  bm.width = static_cast<int32_t>(Le32(b, 18));
  bm.height = static_cast<int32_t>(Le32(b, 22));
  bm.bits = static_cast<int32_t>(Le32(b, 28) & 0xFFFF);
  const uint32_t offset = Le32(b, 10);
  bm.rowBytes = (bm.width * bm.bits + 31) / 32 * 4;
  if (bm.width <= 0 || bm.height <= 0 || offset + static_cast<uint64_t>(bm.rowBytes) * bm.height != b.size()) return bm;
  bm.pixels = b.substr(offset);
  bm.ok = true;
  return bm;
}

class SaveWindowProgram : public e2e::ProgramTest {};

// The names in a folder that are not in before.
std::vector<std::string> NewNames(const std::string& folder, const std::vector<std::string>& before) {
  std::vector<std::string> added;
  // The run's own folders and files in its home are not the program's.
  const std::vector<std::string> rig{"cache", "config", "run", "screen.png", "stderr.txt"};
  for (const std::string& n : FolderNames(folder)) {
    if (std::find(before.begin(), before.end(), n) == before.end() && std::find(rig.begin(), rig.end(), n) == rig.end()) {
      added.push_back(n);
    }
  }
  std::sort(added.begin(), added.end());
  return added;
}

TEST_F(SaveWindowProgram, SaveAsOnThe3DWindowWritesItsViewAsABitmapFile) {
  // The files go into the user's home, where the file dialogs start: every run of the test starts
  // in one home.
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("save-window");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  for (const char* n : {"/wall3d.bmp", "/empty3d.bmp"}) std::remove((here + n).c_str());
  const std::vector<std::string> before = FolderNames(here);

  gName = "wall3d";
  const e2e::RunResult wall = Run(DrawWallThenSave, atHome);
  EXPECT_TRUE(wall.exited && wall.exitStatus == 0) << wall.Describe();
  ASSERT_EQ(wall.Int("walls"), 1) << wall.Describe();
  ASSERT_FALSE(wall.Has("no 3D window in front")) << wall.Describe();
  ASSERT_FALSE(wall.Has("no 3D window item")) << wall.Describe();
  // The Save dialog was answered and no alert followed it.
  for (const std::string& m : wall.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(wall.Get("3D title after"), wall.Get("3D title before")) << wall.Describe();

  gName = "empty3d";
  const e2e::RunResult empty = Run(EmptyPlanThenSave, atHome);
  EXPECT_TRUE(empty.exited && empty.exitStatus == 0) << empty.Describe();

  std::string folder = wall.Get("picture folder");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  ASSERT_EQ(folder, here) << wall.Describe();
  // The two pictures under the names typed, with the bitmap kind's extension, and nothing else (no
  // temporary file of the safe save).
  ASSERT_EQ(NewNames(here, before), (std::vector<std::string>{"empty3d.bmp", "wall3d.bmp"})) << empty.Describe();

  const Bitmap a = ReadBitmap(here + "/wall3d.bmp");
  const Bitmap b = ReadBitmap(here + "/empty3d.bmp");
  for (const char* n : {"/wall3d.bmp", "/empty3d.bmp"}) std::remove((here + n).c_str());
  ASSERT_TRUE(a.ok && b.ok);
  // The Save dialog's depth at its start: 24 bits; the window's size.
  EXPECT_EQ(a.bits, 24);
  EXPECT_EQ(a.width, wall.Int("3D width"));
  EXPECT_EQ(a.height, wall.Int("3D height"));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The wall is what differs between the two views.
  int64_t differing = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(a.rowBytes) + static_cast<size_t>(x) * 3;
      differing += a.pixels.compare(at, 3, b.pixels, at, 3) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 100);
}

TEST_F(SaveWindowProgram, APictureFileOpensInAPictureWindowAndSaveAsWritesItAgain) {
  // The files go into the user's home, where the file dialogs start: every run of the test starts
  // in one home.
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("save-window");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  for (const char* n : {"/wall3d.bmp", "/copy.bmp"}) std::remove((here + n).c_str());
  gName = "wall3d";
  const e2e::RunResult first = Run(DrawWallThenSave, atHome);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Int("walls"), 1) << first.Describe();

  const e2e::RunResult second = Run(OpenPictureThenSaveAs, atHome);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_FALSE(second.Has("no picture window in front")) << second.Describe();
  EXPECT_EQ(second.Get("picture title before").find("wall3d"), 0u) << second.Describe();
  for (const std::string& m : second.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  // The window is the new file's now: its title and its Window menu item.
  EXPECT_EQ(second.Get("picture title after").find("copy"), 0u) << second.Describe();
  EXPECT_EQ(second.All("picture menu item"), std::vector<std::string>{"copy"}) << second.Describe();

  const Bitmap original = ReadBitmap(here + "/wall3d.bmp");
  const Bitmap copy = ReadBitmap(here + "/copy.bmp");
  for (const char* n : {"/wall3d.bmp", "/copy.bmp"}) std::remove((here + n).c_str());
  ASSERT_TRUE(original.ok && copy.ok);
  // The Open dialog's preview rows told the picture's size and depth before it was opened.
  EXPECT_EQ(second.Get("preview size"), std::to_string(original.width) + " x " + std::to_string(original.height))
      << second.Describe();
  EXPECT_EQ(second.Get("preview depth"), std::to_string(original.bits)) << second.Describe();
  // Read, shown and written again, the picture keeps its size and every pixel.
  EXPECT_EQ(copy.width, original.width);
  EXPECT_EQ(copy.height, original.height);
  EXPECT_EQ(copy.bits, original.bits);
  EXPECT_TRUE(copy.pixels == original.pixels);
}

TEST_F(SaveWindowProgram, CopyInAPictureWindowPutsItsImageOnTheClipboard) {
  // The files go into the user's home, where the file dialogs start: every run of the test starts
  // in one home.
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("save-window");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  std::remove((here + "/wall3d.bmp").c_str());
  gName = "wall3d";
  const e2e::RunResult first = Run(DrawWallThenSave, atHome);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();

  gAfterOpen = CopyOpenedPicture;
  const e2e::RunResult second = Run(OpenPictureThenSaveAs, atHome);
  gAfterOpen = SaveOpenedPicture;
  std::remove((here + "/wall3d.bmp").c_str());
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  ASSERT_FALSE(second.Has("no picture window in front")) << second.Describe();
  for (const std::string& m : second.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  ASSERT_GT(second.Int("clipboard picture"), 0) << second.Describe();
  // The whole image as a bitmap picture of its own size, with the view's content (the wall's pixels
  // differ from the background's).
  ASSERT_TRUE(second.Has("image size")) << second.Describe();
  EXPECT_EQ(second.Get("clipboard size"), second.Get("image size")) << second.Describe();
  EXPECT_GT(second.Int("clipboard colours"), 1) << second.Describe();
}

TEST_F(SaveWindowProgram, CopyInThe3DWindowPutsItsDrawingAsAPictureAndAsLinesThatPasteIntoThePlan) {
  gAfter3D = CopyThe3DWindow;
  const e2e::RunResult r = Run(DrawWallThenMarquee);
  gAfter3D = SaveThe3DWindow;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window in front")) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  // The options dialog, and no alert.
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  // The wall's box as the 3D window draws it (four edges at the bottom, four at the top, four
  // upright): every line once in the picture, behind the mark that sends a paste of it through its
  // plan data, and once in those data (file type 2, from a 3D window).
  const int32_t lines = 12;
  EXPECT_GT(r.Int("3D picture"), 0) << r.Describe();
  EXPECT_EQ(r.Get("3D picture comments"), "-888=4 ") << r.Describe();
  EXPECT_EQ(r.Int("3D picture lines"), lines) << r.Describe();
  EXPECT_EQ(r.Get("3D plan header"), "2 1") << r.Describe();
  EXPECT_EQ(r.Int("3D plan lines"), lines) << r.Describe();
  // Pasted into the plan: the drawing's lines as line elements.
  ASSERT_FALSE(r.Has("plan window not in front")) << r.Describe();
  EXPECT_EQ(r.Int("lines after") - r.Int("lines before"), lines) << r.Describe();
}

// The shaded view copied with fills: the picture holds the polygon output's polygons under the
// visible edges, the plan data hold as many fills and lines, and the paste brings them into the plan
// as fill and line elements.
TEST_F(SaveWindowProgram, CopyOfTheShaded3DWindowBringsItsPolygonsAsFillsAndItsEdgesAsLines) {
  // Fills shaded by material: the polygons as areas, their edges as lines.
  gAfter3D = ShadeThenCopy;
  gFillsEntry = 4;
  const e2e::RunResult r = Run(DrawWallAndSlabThenMarquee);
  gAfter3D = SaveThe3DWindow;
  gFillsEntry = 2;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("shaded method"), 16) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window in front")) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.Get("3D plan header"), "2 1") << r.Describe();
  // The faces the view shows of the wall's box and the slab's: more than one of each body.
  const int64_t polygons = r.Int("3D picture polygons"), lines = r.Int("3D picture lines");
  EXPECT_GE(polygons, 4) << r.Describe();
  EXPECT_GE(lines, 8) << r.Describe();
  EXPECT_EQ(r.Int("3D plan fills"), polygons) << r.Describe();
  EXPECT_EQ(r.Int("3D plan lines"), lines) << r.Describe();
  ASSERT_FALSE(r.Has("plan window not in front")) << r.Describe();
  EXPECT_EQ(r.Int("fills after") - r.Int("fills before"), polygons) << r.Describe();
  EXPECT_EQ(r.Int("lines after") - r.Int("lines before"), lines) << r.Describe();
}

// ---- Line mode 3: the picture at paper size ----

constexpr int16_t kViewMenu = 133, kScaleItem = 15, kScaleDlg = 1996, kScaleField = 7;

// In the 3D window: Select All and Copy with the vector options' line mode 3 (lines at paper size)
// chosen, then File > Save As in the bitmap kind.
void CopyInModeThreeThenSave() {
  if (FindWin(27) == nullptr || CurWin() != reinterpret_cast<tb::GrafPtr>(FindWin(27))) {
    Finding("no 3D window in front", "");
    return e2e::QuitByMenu();
  }
  if (!e2e::ScriptMenuChoice(130, 9)) Finding("no select all item", "");
  e2e::Pause(30);
  Then([] {
    tb::AnswerModal(kVectOptsDlg, {tb::PickPopupEntry(8, 3), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(130, 6)) Finding("no copy item", "");
    e2e::AfterModal(kVectOptsDlg, 0, [] {
      e2e::Pause(30);
      Then(SaveThe3DWindow);
    });
  });
}

// A wall, the plan's scale set to 1:10 (View > Scale), the marquee tool, then the 3D window.
void DrawWallAtLargeScale() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(kScaleField, "10"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kViewMenu, kScaleItem)) Finding("no scale item", "");
        e2e::AfterModal(kScaleDlg, 0, [] {
          if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
          Then(Open3DWindowThenSave);
        });
      });
    });
  });
}

// With the vector line mode 3 the 3D window's picture is the model fitted into the view at the
// paper size of the plan's scale: at 1:10 a 6 m wall's view is several times the window's size
// (in the other modes the picture has the window's size, as the test above shows).
TEST_F(SaveWindowProgram, InLineMode3ThePictureOfThe3DWindowHasThePaperSize) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("save-window-paper");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  std::remove((here + "/paper3d.bmp").c_str());
  gName = "paper3d";
  gAfter3D = CopyInModeThreeThenSave;
  const e2e::RunResult r = Run(DrawWallAtLargeScale, atHome);
  gAfter3D = SaveThe3DWindow;
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window in front")) << r.Describe();
  const Bitmap b = ReadBitmap(here + "/paper3d.bmp");
  std::remove((here + "/paper3d.bmp").c_str());
  ASSERT_TRUE(b.ok) << r.Describe();
  EXPECT_GT(b.width, 2 * r.Int("3D width")) << r.Describe();
  EXPECT_GE(b.height, r.Int("3D height")) << r.Describe();
  // The view is drawn in it: pixels of more than one colour.
  std::set<std::string> colours;
  const int32_t step = b.bits / 8;
  for (int32_t y = 0; y < b.height && colours.size() < 2 && step > 0; y += 7) {
    for (int32_t x = 0; x < b.width && colours.size() < 2; x += 3) {
      colours.insert(b.pixels.substr(static_cast<size_t>(y) * b.rowBytes + static_cast<size_t>(x) * step, step));
    }
  }
  EXPECT_EQ(colours.size(), 2u) << "the paper-size picture is blank";
}

}  // namespace

}  // namespace save_window_program_test
