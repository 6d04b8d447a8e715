// The Open dialog's preview of picture files through the real program: File > Open, "All files", the
// folder of the test's files typed into the name field and opened with OK; a TIFF's row clicked shows
// its picture in the preview frame and its pixel size and stored depth in the rows, a damaged one
// "Invalid File" and empty rows. A name longer than 31 characters chosen with OK brings the message
// dialog 166, which stands centred over the screen. A JPEG's row shows its picture, size and depth,
// a cut-off JPEG "Invalid File"; a plan saved with a wall previews with its drawing, not "No Preview".
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/files/file_hooks.h"
#include "dialogs/files/file_preview.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"
#include "support/tiff_file.h"

namespace file_preview_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kOpenDlg = 172, kNameTooLongMsg = 166;
constexpr int16_t kValue1 = 2012, kValue2 = 2014;
const char kLongName[] = "a picture named longer than the limit.tif";

// The folder of the test's pictures (a host path; the run is a fork of the test, so it sees it).
std::string gFolder;

tb::DialogPtr FrontDialog() {
  tb::WindowPtr w = tb::FrontWindow();
  return w != nullptr && tb::IsDialog(w) ? reinterpret_cast<tb::DialogPtr>(w) : nullptr;
}

std::string ItemText(int16_t item) {
  char text[256] = "";
  tb::DialogPtr d = FrontDialog();
  if (d != nullptr) w32::GetWindowTextA(w32::GetDlgItem(w32::GetWindowHWND(d), item), text, sizeof text);
  return text;
}

void ClickCentre(const tb::Rect& r) {
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// The red, green and blue of the screen's pixel at the centre of the preview frame, as "r g b".
std::string PreviewCentreColour() {
  tb::DialogPtr d = FrontDialog();
  tb::Rect frame{};
  if (d == nullptr || !tb::GetDialogItemGlobalRect(d, kOpenPreviewFrame, &frame)) return "no frame";
  tb::PixMapHandle pm = tb::GetScreenPixMap();
  const tb::PixMap& m = **pm;
  const int h = (frame.left + frame.right) / 2, v = (frame.top + frame.bottom) / 2;
  const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                   (h - m.bounds.left) * 4;
  return std::to_string(px[1]) + " " + std::to_string(px[2]) + " " + std::to_string(px[3]);
}

// Clicks the file list's row of name once the list shows it, then runs fn after a pause.
void ClickRowThen(const std::string& name, std::function<void()> fn, int tries = 0) {
  Then([name, fn, tries] {
    tb::DialogPtr d = FrontDialog();
    tb::Rect row{};
    if (d == nullptr || !w32::GetListRowGlobalRect(d, w32::kCtlFileList, name, &row)) {
      if (tries > 100) {
        Finding("no row", name);
        e2e::DumpScreen();
        return e2e::QuitByMenu();
      }
      e2e::Pause(2);
      return ClickRowThen(name, fn, tries + 1);
    }
    ClickCentre(row);
    e2e::Pause(40);
    Then(fn);
  });
}

void NotePreview(const std::string& key) {
  Finding(key + " file", ItemText(2003));
  Finding(key + " size", ItemText(kValue1));
  Finding(key + " depth", ItemText(kValue2));
  Finding(key + " status", PreviewStatus());
  Finding(key + " centre", PreviewCentreColour());
}

void PreviewPictures() {
  tb::SetModalWaits(true);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "All files (*.*)"),
                             tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(gFolder)), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  ClickRowThen("red.tif", [] {
    NotePreview("red");
    e2e::DumpScreen();
    ClickRowThen("broken.tif", [] {
      NotePreview("broken");
      // A name longer than 31 characters, typed and chosen with OK: the message dialog.
      // The name field's text is cleared as a user does: a click into it, the caret to its end, and
      // Backspace over every character.
      if (!e2e::ClickModalItem(w32::kCtlNameField)) return e2e::QuitByMenu();
      for (int i = 0; i < 40; ++i) e2e::PressKey(0x1D);
      for (int i = 0; i < 40; ++i) e2e::PressKey(8);
      e2e::TypeText(kLongName);
      Then([] {
        if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
        e2e::WhenModalInFront(kNameTooLongMsg, [] {
          tb::DialogPtr msg = FrontDialog();
          w32::RECT box{};
          w32::GetWindowRect(w32::GetWindowHWND(msg), &box);
          const tb::Rect screen = tb::qd.screenBits.bounds;
          Finding("message centre h", (box.left + box.right) / 2 - (screen.left + screen.right) / 2);
          Finding("message centre v", (box.top + box.bottom) / 2 - (screen.top + screen.bottom) / 2);
          if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
          e2e::WhenModalInFront(kOpenDlg, [] {
            Finding("open dialog again", 1);
            tb::SetModalWaits(false);
            if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
            e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

class FilePreviewProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/mx_preview_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    gFolder = folder;
    ASSERT_TRUE(WriteTiff(gFolder + "/red.tif", 40, 30, 255, 0, 0));
    ASSERT_TRUE(WriteTiff(gFolder + "/" + kLongName, 4, 4, 0, 0, 255));
    // A TIFF header whose directory lies far behind the file's end.
    std::ofstream(gFolder + "/broken.tif", std::ios::binary) << std::string("II*\0\xF0\xFF\xFF\x7Fxxxxxxxx", 16);
  }
  void TearDown() override {
    for (const char* name : {"red.tif", "broken.tif", kLongName}) std::remove((gFolder + "/" + name).c_str());
    rmdir(gFolder.c_str());
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(FilePreviewProgram, TheOpenDialogPreviewsTIFFPicturesAndCentresItsMessages) {
  const e2e::RunResult r = Run(PreviewPictures);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("red file"), "red.tif") << r.Describe();
  EXPECT_EQ(r.Get("red size"), "40 x 30") << r.Describe();
  EXPECT_EQ(r.Get("red depth"), "24") << "the depth the file stores\n" << r.Describe();
  EXPECT_EQ(r.Int("red status"), 0) << r.Describe();
  EXPECT_EQ(r.Get("red centre"), "255 0 0") << "the picture drawn in the frame\n" << r.Describe();
  EXPECT_EQ(r.Get("broken file"), "broken.tif") << r.Describe();
  EXPECT_EQ(r.Get("broken size"), "") << r.Describe();
  EXPECT_EQ(r.Get("broken depth"), "") << r.Describe();
  EXPECT_EQ(r.Int("broken status"), 2) << "Invalid File\n" << r.Describe();
  EXPECT_NE(r.Get("broken centre"), "255 0 0") << "the last picture is gone\n" << r.Describe();
  ASSERT_TRUE(r.Has("message centre h")) << r.Describe();
  EXPECT_LE(std::abs(r.Int("message centre h")), 1) << r.Describe();
  EXPECT_LE(std::abs(r.Int("message centre v")), 1) << r.Describe();
  EXPECT_TRUE(r.Has("open dialog again")) << r.Describe();
}

// ---- JPEG pictures and saved plans ----

constexpr int16_t kWallTool = 3, kWallMethodRef = 1121;
constexpr char kPlanName[] = "previewed house";

// A JPEG of w x h pixels all of one colour, written with the codec directly (not the program's).
bool WriteJpeg(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row;
  for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

// The screen pixel at a global point as "r g b".
std::string ScreenColour(int h, int v) {
  tb::PixMapHandle pm = tb::GetScreenPixMap();
  const tb::PixMap& m = **pm;
  const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                   (h - m.bounds.left) * 4;
  return std::to_string(px[1]) + " " + std::to_string(px[2]) + " " + std::to_string(px[3]);
}

// The pixels inside the preview frame (its border left out) that are not white.
int64_t InkInPreview() {
  tb::DialogPtr d = FrontDialog();
  tb::Rect frame{};
  if (d == nullptr || !tb::GetDialogItemGlobalRect(d, kOpenPreviewFrame, &frame)) return -1;
  int64_t ink = 0;
  for (int v = frame.top + 2; v < frame.bottom - 2; ++v) {
    for (int h = frame.left + 2; h < frame.right - 2; ++h) ink += ScreenColour(h, v) != "255 255 255";
  }
  return ink;
}

// NotePreview's rows, and whether a picture was read and how much ink the frame shows.
void NoteShownPreview(const std::string& key) {
  NotePreview(key);
  Finding(key + " picture", PreviewPict() != nullptr ? 1 : 0);
  Finding(key + " ink", InkInPreview());
}

// Cancels the Open dialog and quits.
void CancelAndQuit() {
  tb::SetModalWaits(false);
  if (!e2e::ClickModalItem(2)) return e2e::QuitByMenu();
  e2e::AfterModal(kOpenDlg, 0, [] { e2e::QuitByMenu(); });
}

void PreviewJpegs() {
  tb::SetModalWaits(true);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "All files (*.*)"),
                             tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(gFolder)), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  ClickRowThen("green.jpg", [] {
    NoteShownPreview("green");
    ClickRowThen("cut.jpg", [] {
      NoteShownPreview("cut");
      CancelAndQuit();
    });
  });
}

void PreviewSavedPlan() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0}) || !e2e::ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        e2e::SavePlanAs(kPlanName, [] {
          tb::SetModalWaits(true);
          if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
          ClickRowThen(std::string(kPlanName) + ".mvp", [] {
            NoteShownPreview("plan");
            e2e::DumpScreen();
            CancelAndQuit();
          });
        });
      });
    });
  });
}

class OpenPreviewsProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/mx_jpeg_preview_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    gFolder = folder;
    ASSERT_TRUE(WriteJpeg(gFolder + "/green.jpg", 60, 45, 0, 200, 0));
    std::ifstream in(gFolder + "/green.jpg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(gFolder + "/cut.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  void TearDown() override {
    for (const char* name : {"green.jpg", "cut.jpg"}) std::remove((gFolder + "/" + name).c_str());
    rmdir(gFolder.c_str());
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(OpenPreviewsProgram, TheOpenDialogPreviewsJPEGPicturesAndRefusesACutOne) {
  const e2e::RunResult r = Run(PreviewJpegs);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("green size"), "60 x 45") << r.Describe();
  EXPECT_EQ(r.Get("green depth"), "24") << r.Describe();
  EXPECT_EQ(r.Int("green status"), 0) << r.Describe();
  EXPECT_EQ(r.Int("green picture"), 1) << r.Describe();
  // The picture drawn in the frame: green (the codec's rounding aside).
  int red = -1, green = -1, blue = -1;
  ASSERT_EQ(std::sscanf(r.Get("green centre").c_str(), "%d %d %d", &red, &green, &blue), 3) << r.Describe();
  EXPECT_LT(red, 40) << r.Describe();
  EXPECT_GT(green, 160) << r.Describe();
  EXPECT_LT(blue, 40) << r.Describe();
  EXPECT_EQ(r.Int("cut status"), 2) << "Invalid File\n" << r.Describe();
  EXPECT_EQ(r.Int("cut picture"), 0) << r.Describe();
  EXPECT_EQ(r.Get("cut size"), "") << r.Describe();
}

TEST_F(OpenPreviewsProgram, ASavedPlanPreviewsWithItsDrawing) {
  const e2e::RunResult r = Run(PreviewSavedPlan);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("plan status"), 0) << "a picture, not \"No Preview\"\n" << r.Describe();
  EXPECT_EQ(r.Int("plan picture"), 1) << r.Describe();
  EXPECT_GT(r.Int("plan ink"), 20) << "the wall drawn in the preview\n" << r.Describe();
}

}  // namespace

}  // namespace file_preview_program_test
