// Picture files through the real program: File > Open of a 64 x 48 bitmap the test wrote shows it in
// a picture window; File > Save As through the picture Save dialog writes it as a TIFF, as a GIF and
// as a bitmap of 256 colours with dithering; each file, and an enhanced and a placeable metafile the
// test wrote, is opened again by File > Open and shows the picture: the TIFF's pixels equal the
// bitmap's, the GIF's and the 8-bit bitmap's within the palette's error, the metafiles' frames
// 64 x 48. The saved files are read here too, by their headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "program/program_rig.h"
#include "render/picture_files.h"
#include "windows/window_images.h"
#include "windows/window_list.h"

namespace picture_files_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kOpenDlg = 172, kSaveDlg = 175;
constexpr int16_t kTypeList = 1136, kFileList = 1120, kNameItem = 2003, kDepthList = 2016, kDitherItem = 2017;
constexpr int16_t kPictureWin = 30;
constexpr int32_t kWidth = 64, kHeight = 48;

// The bitmap's colour at (x, y) from the top: smooth ramps, so that a palette's error stays small.
void SourceColour(int x, int y, int* r, int* g, int* b) {
  *r = x * 4;
  *g = y * 5;
  *b = 255 - x * 2 - y;
}

std::string SourceBitmap() {
  const int32_t row = (3 * kWidth + 3) / 4 * 4;
  std::string b(54 + static_cast<size_t>(row) * kHeight, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kWidth);
  put32(22, kHeight);
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int r, g, bl;
      SourceColour(x, y, &r, &g, &bl);
      const size_t at = 54 + static_cast<size_t>(kHeight - 1 - y) * row + 3 * static_cast<size_t>(x);
      b[at] = static_cast<char>(bl);
      b[at + 1] = static_cast<char>(g);
      b[at + 2] = static_cast<char>(r);
    }
  }
  return b;
}

void Le16(std::string* s, int v) {
  s->push_back(static_cast<char>(v));
  s->push_back(static_cast<char>(v >> 8));
}
void Le32(std::string* s, uint32_t v) {
  Le16(s, static_cast<int>(v & 0xFFFF));
  Le16(s, static_cast<int>(v >> 16));
}

// An enhanced metafile of a 64 x 48-pixel frame (in hundredths of a millimetre at 96 pixels an inch)
// holding a rectangle round it.
std::string EnhancedMetafile() {
  std::string m;
  const uint32_t fw = kWidth * 2540 / 96, fh = kHeight * 2540 / 96;
  for (uint32_t v : {1u, 88u, 0u, 0u, uint32_t{kWidth}, uint32_t{kHeight}, 0u, 0u, fw, fh, 0x464D4520u, 0x10000u,
                     88u + 24u + 20u, 3u}) {
    Le32(&m, v);
  }
  Le16(&m, 1);
  Le16(&m, 0);
  for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 271u, 203u}) Le32(&m, v);
  for (uint32_t v : {43u, 24u, 0u, 0u, uint32_t{kWidth}, uint32_t{kHeight}}) Le32(&m, v);
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Le32(&m, v);
  return m;
}

// A placeable metafile of the same frame: a box of 1000 units an inch, a window over it, a rectangle.
std::string PlaceableMetafile() {
  const int w = kWidth * 1000 / 96, h = kHeight * 1000 / 96;
  std::string records;
  auto record = [&](int function, std::vector<int> words) {
    Le32(&records, static_cast<uint32_t>(3 + words.size()));
    Le16(&records, function);
    for (int v : words) Le16(&records, v);
  };
  record(0x020B, {0, 0});
  record(0x020C, {h, w});
  record(0x041B, {h, w, 0, 0});
  record(0, {});
  std::string f;
  Le32(&f, 0x9AC6CDD7);
  Le16(&f, 0);
  for (int v : {0, 0, w, h, 1000}) Le16(&f, v);
  Le32(&f, 0);
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= static_cast<uint8_t>(f[2 * i]) | static_cast<uint8_t>(f[2 * i + 1]) << 8;
  Le16(&f, sum);
  for (int v : {1, 9, 0x0300}) Le16(&f, v);
  Le32(&f, static_cast<uint32_t>((18 + records.size()) / 2));
  Le16(&f, 0);
  Le32(&f, 7);
  Le16(&f, 0);
  return f + records;
}

// ---- Inside the program ----

void ClickCentre(const tb::Rect& r) {
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// The files opened in turn, and the saves made after the first.
const std::vector<std::string> kOpened = {"source.bmp", "out.tif", "out.gif", "out8.bmp", "drawing.emf", "drawing.wmf"};
size_t gOpenIndex = 0;

void OpenNext();

// What the picture window in front shows: its picture's frame, and the colours of a grid of its
// pixels (drawn at the frame's size), as "r,g,b" joined by spaces.
void NotePictureWindow(const std::string& name) {
  tb::WindowPtr w = FindWin(kPictureWin);
  if (w == nullptr) {
    Finding("no picture window for " + name, "");
    return;
  }
  tb::Handle pict = GetWinImage(reinterpret_cast<tb::GrafPtr>(w));
  if (pict == nullptr) {
    Finding("no picture for " + name, "");
    return;
  }
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(pict)).picFrame;
  const int32_t fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  Finding("frame " + name, std::to_string(fw) + " x " + std::to_string(fh));
  if (fw == kWidth && fh == kHeight) {
    tb::GWorldPtr world = DrawPictIntoWorld(reinterpret_cast<tb::PicHandle>(pict), fw, fh);
    if (world != nullptr) {
      tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
      const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
      const int32_t stride = (**pm).rowBytes & tb::kRowBytesMask;
      std::string pixels;
      for (int y = 1; y < kHeight; y += 6) {
        for (int x = 1; x < kWidth; x += 6) {
          const uint8_t* p = base + y * stride + 4 * x;
          pixels += std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]) + " ";
        }
      }
      Finding("pixels " + name, pixels);
      tb::DisposeGWorld(world);
    }
  }
  RestoreWinImageState(pict);
}

// File > Save As of the picture window in front, as kind row with the name; the 8-bit bitmap with 256
// colours and dithering. next runs once the dialog has ended.
void SaveAs(const std::string& row, const std::string& name, bool eightBitDither, std::function<void()> next) {
  std::vector<tb::ModalStep> steps{tb::PickComboRow(kTypeList, row)};
  if (eightBitDither) {
    steps.push_back(tb::ClickListRow(kDepthList, "256 colours"));
    steps.push_back(tb::ClickItem(kDitherItem));
  }
  steps.push_back(tb::TypeIntoItem(kNameItem, name));
  steps.push_back(tb::ClickItem(1));
  tb::AnswerModal(kSaveDlg, steps);
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveDlg, 0, [name, next] {
    e2e::NoteModals();
    Finding("saved", name);
    Then(next);
  });
}

void SaveAll() {
  SaveAs("TIFF picture (*.tif)", "out", false, [] {
    SaveAs("GIF picture (*.gif)", "out", false, [] {
      SaveAs("Windows bitmap (*.bmp)", "out8", true, [] {
        ++gOpenIndex;
        OpenNext();
      });
    });
  });
}

// File > Open with every file listed, the row of the next file clicked, then OK.
void OpenNext() {
  if (gOpenIndex >= kOpened.size()) return e2e::QuitByMenu();
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(kTypeList, "All files (*.*)")});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  Then([] {
    Then([] {
      const std::string name = kOpened[gOpenIndex];
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect row{};
      if (front == nullptr || !tb::IsDialog(front) ||
          !w32::GetListRowGlobalRect(reinterpret_cast<tb::DialogPtr>(front), kFileList, name, &row)) {
        Finding("no row for " + name, "");
        e2e::DumpScreen();
        return e2e::QuitByMenu();
      }
      ClickCentre(row);
      e2e::Pause(40);
      Then([] {
        tb::Rect ok{};
        if (!tb::GetDialogItemGlobalRect(tb::FrontWindow(), 1, &ok)) {
          Finding("no open dialog", "");
          return e2e::QuitByMenu();
        }
        ClickCentre(ok);
        e2e::AfterModal(kOpenDlg, gOpenIndex, [] {
          e2e::NoteModals();
          NotePictureWindow(kOpened[gOpenIndex]);
          if (gOpenIndex == 0) return SaveAll();
          ++gOpenIndex;
          OpenNext();
        });
      });
    });
  });
}

void OpenSaveAndReopen() {
  gOpenIndex = 0;
  OpenNext();
}

// ---- The test ----

struct Rgb {
  int r, g, b;
};

std::vector<Rgb> ParsePixels(const std::string& text) {
  std::vector<Rgb> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    Rgb c{};
    if (std::sscanf(item.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b) == 3) out.push_back(c);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PictureFilesProgram : public e2e::ProgramTest {};

TEST_F(PictureFilesProgram, APictureSavedInEachKindOpensAgainAsTheSamePicture) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("picture-files");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  std::ofstream(here + "/source.bmp", std::ios::binary) << SourceBitmap();
  std::ofstream(here + "/drawing.emf", std::ios::binary) << EnhancedMetafile();
  std::ofstream(here + "/drawing.wmf", std::ios::binary) << PlaceableMetafile();

  const e2e::RunResult run = Run(OpenSaveAndReopen, atHome);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  for (const std::string& m : run.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(run.All("saved"), (std::vector<std::string>{"out", "out", "out8"})) << run.Describe();
  for (const std::string& name : kOpened) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.Get("frame " + name), "64 x 48") << run.Describe();
  }

  // The source as shown; the TIFF equal to it, the GIF and the 8-bit bitmap within the palette's
  // error (the default table's levels are 51 apart; dithering spreads the error over neighbours).
  const std::vector<Rgb> source = ParsePixels(run.Get("pixels source.bmp"));
  ASSERT_EQ(source.size(), 88u) << run.Describe();
  for (size_t i = 0; i < source.size(); ++i) {
    int r, g, b;
    SourceColour(1 + 6 * static_cast<int>(i % 11), 1 + 6 * static_cast<int>(i / 11), &r, &g, &b);
    ASSERT_TRUE(source[i].r == r && source[i].g == g && source[i].b == b) << i;
  }
  const std::vector<Rgb> tiff = ParsePixels(run.Get("pixels out.tif"));
  ASSERT_EQ(tiff.size(), source.size()) << run.Describe();
  for (size_t i = 0; i < source.size(); ++i) {
    EXPECT_TRUE(tiff[i].r == source[i].r && tiff[i].g == source[i].g && tiff[i].b == source[i].b) << i;
  }
  for (const char* name : {"out.gif", "out8.bmp"}) {
    SCOPED_TRACE(name);
    const std::vector<Rgb> got = ParsePixels(run.Get(std::string("pixels ") + name));
    ASSERT_EQ(got.size(), source.size()) << run.Describe();
    double total = 0;
    for (size_t i = 0; i < source.size(); ++i) {
      const int d[3] = {std::abs(got[i].r - source[i].r), std::abs(got[i].g - source[i].g), std::abs(got[i].b - source[i].b)};
      for (int v : d) {
        EXPECT_LE(v, 64) << i;
        total += v;
      }
    }
    EXPECT_LE(total / (3.0 * source.size()), 26.0);
  }

  // The files as saved: a little-endian TIFF, a GIF87a, an 8-bit bitmap with 256 colours.
  EXPECT_EQ(ReadFile(here + "/out.tif").substr(0, 4), std::string("II*\0", 4));
  EXPECT_EQ(ReadFile(here + "/out.gif").substr(0, 6), "GIF87a");
  const std::string bmp = ReadFile(here + "/out8.bmp");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 8);
  EXPECT_EQ(static_cast<uint8_t>(bmp[46]) | static_cast<uint8_t>(bmp[47]) << 8, 256);
}

}  // namespace

}  // namespace picture_files_program_test
