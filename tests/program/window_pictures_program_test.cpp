// Window pictures through the real program: two walls are drawn and the plan is saved through
// File > Save As in the TIFF picture kind. The file, decoded with libtiff, is as large as the
// drawing's extent in pixels at the window's scale, dark where a wall lies and white inside the
// walls' corner. The walls copied to the clipboard and saved as a clipboard file, then cleared, come
// back through File > Merge of that file and the paste's two clicks.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "windows/extent_services.h"

namespace window_pictures_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129, kMergeItem = 3, kSaveAsItem = 7;
constexpr int16_t kEditMenu = 130, kCopyItem = 6, kClearItem = 8, kSelectAllItem = 9;
constexpr int16_t kArrowTool = 1;
constexpr const char* kClipFileRow = "Clipboard file (*.clp)";
constexpr int16_t kSaveDlg = 175, kOpenDlg = 172, kTypeList = 1136, kFileList = 1120, kNameItem = 2003;
constexpr const char* kAllPicturesRow = "All image files (*.bmp;*.gif;*.tif;*.jpg;*.emf;*.wmf)";
// A wall along the x axis where it is dark, and a point inside the walls' corner where it is white.
constexpr Coord kOnWall{3, 0};
constexpr Coord kInside{3, 2};

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// Where the plan point lies in a picture whose top left is the extent's top left corner.
void NotePoint(const std::string& key, const Box& extent, Coord c) {
  Finding(key + " column", std::lround(XToPixReal(c.x) - XToPixReal(extent.xMin)));
  Finding(key + " row", std::lround(std::fabs(YToPixReal(c.y) - YToPixReal(extent.yMax))));
}

// The walls' extent in pixels at the window's scale, then File > Save As in the TIFF kind.
void SaveTiff(std::function<void()> next) {
  Finding("walls", e2e::CountLiveElems(kWallType));
  Box extent{};
  GetDrawingExtent(false, &extent);
  Finding("width", std::lround(std::fabs(XToPixReal(extent.xMax) - XToPixReal(extent.xMin))));
  Finding("height", std::lround(std::fabs(YToPixReal(extent.yMax) - YToPixReal(extent.yMin))));
  NotePoint("wall", extent, kOnWall);
  NotePoint("inside", extent, kInside);
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "TIFF picture (*.tif)"), tb::TypeIntoItem(kNameItem, "walls"),
                             tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveDlg, 0, [next] {
    e2e::NoteModals();
    Finding("saved", "walls");
    e2e::Pause(5);
    Then(next);
  });
}

// File > Merge of the saved TIFF (the picture kinds' row, the file's row, OK), placed by a reference
// point and its new place: the picture comes in as a picture element.
void MergeTiff() {
  Finding("pictures before", e2e::CountLiveElems(kPictObjType));
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(kTypeList, kAllPicturesRow), tb::ClickListRow(kFileList, "walls.tif"),
                             tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kMergeItem)) Finding("no merge item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    e2e::NoteModals();
    Then([] {
      if (!ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan(Coord{1, 1})) return e2e::QuitByMenu();
        e2e::Pause(10);
        Then([] {
          Finding("pictures after", e2e::CountLiveElems(kPictObjType));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void DrawTwoWallsAndSave() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] {
    DrawWall(Coord{6, 0}, Coord{6, 4}, [] { SaveTiff([] { e2e::QuitByMenu(); }); });
  });
}

void DrawSaveAndMerge() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] { DrawWall(Coord{6, 0}, Coord{6, 4}, [] { SaveTiff(MergeTiff); }); });
}

void MenuOrNote(int16_t menu, int16_t item, const std::string& what) {
  if (!e2e::ScriptMenuChoice(menu, item)) Finding("no " + what + " item", "");
}

// File > Merge of the clipboard file, then the paste's reference point and its new place.
void MergeClipFile() {
  Finding("walls before merge", e2e::CountLiveElems(kWallType));
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(kTypeList, kClipFileRow), tb::ClickListRow(kFileList, "walls.clp"),
                             tb::ClickItem(1)});
  MenuOrNote(kFileMenu, kMergeItem, "merge");
  e2e::AfterModal(kOpenDlg, 0, [] {
    e2e::NoteModals();
    Then([] {
      if (!ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
        e2e::Pause(10);
        Then([] {
          Finding("walls after merge", e2e::CountLiveElems(kWallType));
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// The walls selected and copied, the clipboard saved through File > Save As in the clipboard file
// kind, the walls cleared, then merged back.
void CopySaveClearMerge() {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    MenuOrNote(kEditMenu, kSelectAllItem, "select all");
    Then([] {
      MenuOrNote(kEditMenu, kCopyItem, "copy");
      Then([] {
        tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, kClipFileRow), tb::TypeIntoItem(kNameItem, "walls"),
                                   tb::ClickItem(1)});
        MenuOrNote(kFileMenu, kSaveAsItem, "save as");
        e2e::AfterModal(kSaveDlg, 0, [] {
          e2e::NoteModals();
          e2e::Pause(5);
          Then([] {
            MenuOrNote(kEditMenu, kSelectAllItem, "select all");
            Then([] {
              MenuOrNote(kEditMenu, kClearItem, "clear");
              e2e::Pause(5);
              Then(MergeClipFile);
            });
          });
        });
      });
    });
  });
}

void DrawCopyAndMergeBack() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] { DrawWall(Coord{6, 0}, Coord{6, 4}, CopySaveClearMerge); });
}

// The TIFF's pixels as RGBA rows from the top, with its width and height; false when libtiff cannot
// read it.
bool ReadTiff(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return false;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, height);
  pixels->assign(static_cast<size_t>(*width) * *height, 0);
  const bool ok = *width > 0 && *height > 0 && TIFFReadRGBAImageOriented(t, *width, *height, pixels->data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(t);
  return ok;
}

// The darkest grey level (the smallest of red, green and blue) in the 5 x 5 pixels around a point.
int Darkest(const std::vector<uint32_t>& px, uint32_t width, uint32_t height, int64_t column, int64_t row) {
  int darkest = 255;
  for (int64_t y = row - 2; y <= row + 2; ++y) {
    for (int64_t x = column - 2; x <= column + 2; ++x) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const uint32_t p = px[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
      darkest = std::min({darkest, static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)), static_cast<int>(TIFFGetB(p))});
    }
  }
  return darkest;
}

class WindowPicturesProgram : public e2e::ProgramTest {};

TEST_F(WindowPicturesProgram, ThePlanSavedAsATiffHasTheDrawingsSizeAndInkWhereTheWallsAre) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("plan-tiff");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(DrawTwoWallsAndSave, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_FALSE(r.Has("no save as item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(ReadTiff(here + "/walls.tif", &width, &height, &px)) << r.Describe();
  // The picture is the drawing's extent in pixels (a pixel either way for the fitting's rounding).
  EXPECT_NEAR(static_cast<int64_t>(width), r.Int("width"), 1) << r.Describe();
  EXPECT_NEAR(static_cast<int64_t>(height), r.Int("height"), 1) << r.Describe();
  EXPECT_LT(Darkest(px, width, height, r.Int("wall column"), r.Int("wall row")), 128) << r.Describe();
  EXPECT_EQ(Darkest(px, width, height, r.Int("inside column"), r.Int("inside row")), 255) << r.Describe();
}

// The TIFF merged into the plan through File > Merge becomes one picture element.
TEST_F(WindowPicturesProgram, ASavedPictureMergedIntoThePlanBecomesAPictureElement) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("plan-tiff-merge");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult r = Run(DrawSaveAndMerge, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no merge item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.Int("pictures before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("pictures after"), 1) << r.Describe();
}

// The clipboard saved as a clipboard file (the clipboard-viewer layout, signature 0xC350) and merged
// back after the walls were cleared gives the two walls again.
TEST_F(WindowPicturesProgram, WallsSavedAsAClipboardFileComeBackThroughMerge) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("plan-clip-file");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(DrawCopyAndMergeBack, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const char* fault : {"no select all item", "no copy item", "no save as item", "no clear item", "no merge item"}) {
    EXPECT_FALSE(r.Has(fault)) << fault << r.Describe();
  }
  // No alert came up (a modal of a kind other than a dialog's 'D').
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.substr(0, 1), "D") << m;
  std::FILE* f = std::fopen((here + "/walls.clp").c_str(), "rb");
  ASSERT_NE(f, nullptr) << "no clipboard file written\n" << r.Describe();
  unsigned char head[2] = {};
  const size_t got = std::fread(head, 1, 2, f);
  std::fclose(f);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(head[0] | (head[1] << 8), 0xC350);
  EXPECT_EQ(r.Int("walls before merge"), 0) << r.Describe();
  EXPECT_EQ(r.Int("walls after merge"), 2) << r.Describe();
  std::filesystem::remove_all(atHome.home);
}

}  // namespace

}  // namespace window_pictures_program_test
