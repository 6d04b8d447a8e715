// The 3D window's fill polygons on its vector outputs, tried as a user would: four walls and a slab
// drawn with their tools, Window > 3D Window, 3D > Shaded (the polygon output drawn as vectors), then File > Save As twice: in the
// TIFF picture kind (the view drawn from its vectors, decoded with libtiff: areas of one colour,
// wider than any line, cover the model) and in the layout drawing kind (read by the tests' own
// reader: fill records in the solid fill with the polygons' own colours, inside the lines' extent).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "dialogs/files/file_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/win32/file_dialogs.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/view3d_state.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace view3d_fills_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t k3DMenu = 132, kShadedItem = 11;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t k3DWinKind = 27;
constexpr int16_t kDrawingKind = 32;
constexpr int16_t kDisplayOptsDlg = 760;
constexpr char kTiffRow[] = "TIFF picture (*.tif)";

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

void SaveAs(const std::string& row, const char* name, std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, row), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  // The layout drawing confirms its display options (dialog 760) as they come.
  if (row == TypeRow(kDrawingKind)) tb::AnswerModal(kDisplayOptsDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", row);
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] { gNext(); });
}

void SaveBoth() {
  Finding("3D window in front", CurWin() == FindWin(k3DWinKind) ? 1 : 0);
  Finding("method", GetView3DMethod());
  const tb::RGBColor back = View3DBackground();
  Finding("background", std::to_string(back.red >> 8) + " " + std::to_string(back.green >> 8) + " " +
                            std::to_string(back.blue >> 8));
  SaveAs(kTiffRow, "view3d", [] {
    // The polygon output's report may have come forward: the 3D window is chosen again.
    const auto saveDrawing = [] {
      SaveAs(TypeRow(kDrawingKind), "view3d", [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    };
    if (CurWin() == FindWin(k3DWinKind)) return saveDrawing();
    if (!e2e::Open3DWindowInFront([saveDrawing] { e2e::AfterUpdates(saveDrawing); })) e2e::QuitByMenu();
  });
}

void ChooseShaded() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kShadedItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      // A build's report may have come forward: the 3D window is chosen again.
      if (CurWin() == FindWin(k3DWinKind)) return e2e::AfterUpdates(SaveBoth);
      if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(SaveBoth); })) e2e::QuitByMenu();
    });
  });
}

void Scenario() {
  placed_door_steps::DrawWallsAndASlab([] {
    Finding("walls", e2e::CountLiveElems(kWallType));
    if (!e2e::Open3DWindowInFront(ChooseShaded)) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

std::string FindFile(const std::string& home, const std::string& name) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
    if (e.path().filename() == name) return e.path().string();
  }
  return "";
}

bool ReadTiff(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return false;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, height);
  pixels->assign(static_cast<size_t>(*width) * *height, 0);
  const bool ok = *width > 0 && *height > 0 &&
                  TIFFReadRGBAImageOriented(t, *width, *height, pixels->data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(t);
  return ok;
}

uint32_t Rgb(uint32_t p) { return (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p); }

// Pixels that are not the background and whose eight neighbours have their colour: the inside of
// an area (a line one or two pixels wide has none).
int64_t AreaPixels(const std::vector<uint32_t>& px, uint32_t width, uint32_t height, uint32_t background) {
  int64_t n = 0;
  for (uint32_t y = 1; y + 1 < height; ++y) {
    for (uint32_t x = 1; x + 1 < width; ++x) {
      const uint32_t c = Rgb(px[static_cast<size_t>(y) * width + x]);
      if (c == background) continue;
      bool same = true;
      for (int dy = -1; dy <= 1 && same; ++dy) {
        for (int dx = -1; dx <= 1 && same; ++dx) {
          same = Rgb(px[static_cast<size_t>(y + dy) * width + (x + dx)]) == c;
        }
      }
      n += same ? 1 : 0;
    }
  }
  return n;
}

std::string ReadDrawing(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") +
                          "/../support/pq_reader.py' '" + path + "' 2>&1";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r"); p != nullptr) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    if (pclose(p) != 0) text += "error: reader failed\n";
  }
  return text;
}

class View3DFillsProgram : public e2e::ProgramTest {};

TEST_F(View3DFillsProgram, TheShadedViewSavedAsAPictureAndAsALayoutDrawingCarriesItsFillPolygons) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("view3d-fills");
  ASSERT_FALSE(atHome.home.empty());
  const std::string home = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(Scenario, atHome);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no save as item")) << r.Describe();
  EXPECT_EQ(r.Int("3D window in front"), 1) << r.Describe();
  // Drawn from its polygons (not the pixel-image method, whose stored picture is written as it is).
  ASSERT_EQ(r.Int("method"), 16) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;

  // The picture: the background where the model is not, areas of one colour where it is.
  const std::string tiff = FindFile(home, "view3d.tif");
  ASSERT_FALSE(tiff.empty()) << r.Describe();
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(ReadTiff(tiff, &width, &height, &px)) << tiff;
  std::istringstream bg(r.Get("background"));
  uint32_t br = 0, bgr = 0, bb = 0;
  bg >> br >> bgr >> bb;
  const uint32_t background = (br << 16) | (bgr << 8) | bb;
  EXPECT_EQ(Rgb(px[0]), background) << "the picture's corner";
  EXPECT_GT(AreaPixels(px, width, height, background), 500) << "no filled polygon in the picture";

  // The layout drawing: lines and fills; every fill in one fill (the solid fill), in a colour of
  // its own, within the extent of the lines.
  const std::string drawing = FindFile(home, "view3d.mpg");
  ASSERT_FALSE(drawing.empty()) << r.Describe();
  const std::string text = ReadDrawing(drawing);
  std::istringstream in(text);
  int64_t lines = 0, fills = 0, coloured = 0, outside = 0;
  std::vector<int> fillIndices;
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
  std::vector<double> fillCoords;
  for (std::string l; std::getline(in, l);) {
    EXPECT_NE(l.rfind("error", 0), 0u) << l;
    std::istringstream f(l);
    std::string tag;
    f >> tag;
    if (tag == "line") {
      ++lines;
      int v[6];
      double x1, y1, x2, y2;
      for (int& k : v) f >> k;
      f >> x1 >> y1 >> x2 >> y2;
      xMin = std::min({xMin, x1, x2});
      yMin = std::min({yMin, y1, y2});
      xMax = std::max({xMax, x1, x2});
      yMax = std::max({yMax, y1, y2});
    } else if (tag == "fill") {
      ++fills;
      int v[7];
      for (int& k : v) f >> k;
      fillIndices.push_back(v[6]);
    } else if (tag == "fillrgb") {
      int c[3];
      f >> c[0] >> c[1] >> c[2];
      if (c[0] + c[1] + c[2] > 0) ++coloured;
    } else if (tag == "fillpts") {
      for (double c; f >> c;) fillCoords.push_back(c);
    }
  }
  ASSERT_GT(lines, 0) << text.substr(0, 3000);
  ASSERT_GT(fills, 0) << text.substr(0, 3000);
  EXPECT_EQ(coloured, fills) << text.substr(0, 3000);
  std::sort(fillIndices.begin(), fillIndices.end());
  EXPECT_EQ(fillIndices.front(), fillIndices.back());
  EXPECT_GT(fillIndices.front(), 0);
  for (size_t i = 0; i + 1 < fillCoords.size(); i += 2) {
    const double x = fillCoords[i], y = fillCoords[i + 1];
    if (x < xMin - 1 || x > xMax + 1 || y < yMin - 1 || y > yMax + 1) ++outside;
  }
  EXPECT_EQ(outside, 0) << "fill points outside the lines' extent";

  // The drawing's sections one by one (the reader has checked their order and lengths): the lines
  // and fills, the five attribute sections once each, the view section last with flag -1 and zoom
  // number 1; a 3D window's drawing has no drawing information (140) and no window rectangle (121).
  std::vector<int> ids;
  std::string viewInfo;
  {
    std::istringstream sections(text);
    for (std::string l; std::getline(sections, l);) {
      if (l.rfind("section ", 0) == 0) ids.push_back(std::stoi(l.substr(8)));
      if (l.rfind("viewinfo ", 0) == 0) viewInfo = l;
    }
  }
  const auto count = [&ids](int id) { return std::count(ids.begin(), ids.end(), id); };
  EXPECT_EQ(count(140), 0) << text.substr(0, 3000);
  EXPECT_EQ(count(121), 0) << text.substr(0, 3000);
  EXPECT_EQ(count(152), 1) << text.substr(0, 3000);
  EXPECT_EQ(count(158), 1) << text.substr(0, 3000);
  for (int attr : {1021, 1022, 1020, 1023, 1024}) EXPECT_EQ(count(attr), 1) << attr;
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.back(), 123);
  EXPECT_EQ(count(123), 1);
  EXPECT_EQ(viewInfo, "viewinfo -1 1");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "end\n");
}

}  // namespace

}  // namespace view3d_fills_program_test
