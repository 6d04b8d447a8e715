// A user's plan saved as an STL model through the real program: one straight wall drawn with the
// wall tool, the 3D window opened, File > Save As with the type "STL" that the STL add-on of the
// program's add-on folder offers. The file holds the wall's box: 12 triangles whose bounds are the
// wall's length, thickness and height and which close its volume; where admesh (an independent
// mesh checker) is installed it reads the same facets and volume, with no edge to fix and no
// backwards edge. The add-on's report of the save shows in the add-on log window and its file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"

namespace stl_save_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallKind = 1;
constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t kLogWin = 40;
constexpr const char* kStlReport = "STL: 12 triangles of 1 bodies written.";

// The extent of the wall's 3D body (its vertices) as the 3D window shows it.
void NoteWallBody() {
  bool any = false;
  double lo[3] = {}, hi[3] = {};
  int32_t bodies = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType != kWallKind) continue;
    ++bodies;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    for (int32_t i = b.vertFirst; i <= b.vertLast; ++i) {
      ModelVert* pv = nullptr;
      GetVert(&pv, i);
      const double p[3] = {pv->x, pv->y, pv->z};
      for (int k = 0; k < 3; ++k) {
        if (!any || p[k] < lo[k]) lo[k] = p[k];
        if (!any || p[k] > hi[k]) hi[k] = p[k];
      }
      any = true;
    }
  }
  Finding("wall bodies", bodies);
  for (int k = 0; k < 3; ++k) {
    FindingReal(std::string("lo ") + "xyz"[k], lo[k]);
    FindingReal(std::string("hi ") + "xyz"[k], hi[k]);
  }
}

void SaveAsStl() {
  NoteWallBody();
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "STL (*.stl)"), tb::TypeIntoItem(kNameItem, "wall"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::NoteModals();
    Finding("saved", "wall");
    // The add-on log window that the save opened: its title and its lines, line ends as '|'.
    std::string log = e2e::TextWinText(kLogWin);
    for (char& c : log) {
      if (c == '\r' || c == '\n') c = '|';
    }
    Finding("log window", log);
    Finding("log title", e2e::TextWinTitle(kLogWin));
    Then([] { e2e::QuitByMenu(); });
  });
}

// One wall from (0, 0) to (5, 0) with the tool's thickness and height; then the 3D window.
void DrawWallThenSave() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        const int32_t ind = e2e::FirstLiveElem(kWallType);
        if (ind > 0) {
          Wall w;
          std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
          FindingReal("thick", w.thick);
          FindingReal("height", w.height);
        }
        if (!e2e::Open3DWindowInFront([] {
              e2e::Pause(2);
              Then(SaveAsStl);
            })) {
          Finding("no 3D window", "");
          e2e::QuitByMenu();
        }
      });
    });
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

float FloatAt(const std::string& s, size_t at) {
  float f = 0;
  std::memcpy(&f, s.data() + at, 4);
  return f;
}

int AdmeshField(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  at = report.find(':', at);
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 1);
}

double AdmeshVolume(const std::string& report) {
  size_t at = report.find("Volume");
  if (at == std::string::npos) return -1;
  at = report.find(':', at);
  return at == std::string::npos ? -1 : std::atof(report.c_str() + at + 1);
}

class StlSaveProgram : public e2e::ProgramTest {};

TEST_F(StlSaveProgram, AWallSavedAsStlHoldsTheWallsTwelveTriangles) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("stl-save");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(DrawWallThenSave, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window")) << r.Describe();
  ASSERT_EQ(r.Int("wall bodies"), 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.Get("saved"), "wall") << r.Describe();
  const double thick = r.Real("thick"), height = r.Real("height");
  // The wall tool's factory thickness and height: the wall is 5.0 x 0.3 x 2.7, 4.05 cubic metres.
  EXPECT_NEAR(thick, 0.3, 1e-9) << r.Describe();
  EXPECT_NEAR(height, 2.7, 1e-9) << r.Describe();

  // The STL add-on's report reached the add-on log: in the window the save opened, titled with the
  // log's name, between the operation's heading and its end, and in the log file of the settings
  // folder with CR LF line ends.
  const std::string shown = r.Get("log window");
  EXPECT_EQ(r.Get("log title"), "Add-On Log.txt") << r.Describe();
  const size_t heading = shown.find("Add-on operation: wall.stl");
  const size_t report = shown.find(kStlReport);
  const size_t end = shown.find("Finished without errors.");
  ASSERT_NE(heading, std::string::npos) << shown;
  ASSERT_NE(report, std::string::npos) << shown;
  ASSERT_NE(end, std::string::npos) << shown;
  EXPECT_LT(heading, report);
  EXPECT_LT(report, end);
  const std::string logFile = ReadFile(atHome.home + "/config/murvidax/Add-On Log.txt");
  EXPECT_NE(logFile.find(std::string(kStlReport) + "\r\n"), std::string::npos) << logFile;

  const std::string path = here + "/wall.stl";
  const std::string stl = ReadFile(path);
  ASSERT_EQ(stl.size(), 84u + 12 * 50) << "12 triangles: two for each of the box's six faces\n" << r.Describe();
  uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  EXPECT_EQ(count, 12u);
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  double volume = 0;
  for (uint32_t t = 0; t < count; ++t) {
    double v[3][3];
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) {
        v[c][k] = FloatAt(stl, 84 + 50 * t + 12 + 12 * c + 4 * k);
        lo[k] = std::min(lo[k], v[c][k]);
        hi[k] = std::max(hi[k], v[c][k]);
      }
    }
    volume += (v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
               v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0])) / 6.0;
  }
  // The file's bounds are the wall body's, which the 3D window shows: 5 long, the wall's thickness
  // across and its height up.
  const char* axis[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lo[k], r.Real(std::string("lo ") + axis[k]), 1e-4) << axis[k];
    EXPECT_NEAR(hi[k], r.Real(std::string("hi ") + axis[k]), 1e-4) << axis[k];
  }
  EXPECT_NEAR(hi[0] - lo[0], 5.0, 1e-4);
  EXPECT_NEAR(hi[1] - lo[1], thick, 1e-4);
  EXPECT_NEAR(hi[2] - lo[2], height, 1e-4);
  EXPECT_NEAR(volume, 5.0 * thick * height, 1e-3) << "the triangles turn outwards and close the wall";

  if (std::system("command -v admesh >/dev/null 2>&1") == 0) {
    std::string report;
    FILE* p = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) report += buf;
    pclose(p);
    EXPECT_EQ(AdmeshField(report, "Number of facets"), 12) << report;
    EXPECT_NEAR(AdmeshVolume(report), 4.05, 1e-3) << report;
    EXPECT_EQ(AdmeshField(report, "Edges fixed"), 0) << report;
    EXPECT_EQ(AdmeshField(report, "Backwards edges"), 0) << report;
    EXPECT_EQ(AdmeshField(report, "Facets reversed"), 0) << report;
  }
}

}  // namespace

}  // namespace stl_save_program_test
