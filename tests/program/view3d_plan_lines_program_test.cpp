// The 3D window's drawing saved as a plan of lines, tried as a user would: four walls and a slab drawn
// with their tools, Window > 3D Window, 3D > Wireframe, File > Save As with the plan module kind and
// its display options (dialog 760) confirmed. The
// file, read by the tests' own walk of its sections (plan_file_lines.h), holds Line records of one story whose middles
// lie on the window's ink where the window's view transform puts them, and every wall's top edges
// have a line of the file over them; File > Open of the file (the plan module kind chosen in the Open
// dialog) then gives a plan of exactly those lines (no walls, no slab), all on one story.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "program/placed_door_steps.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "views3d/view_xforms.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_plan_lines_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t k3DMenu = 132, kWireframeItem = 9;
constexpr int16_t kViewMenu = 133, kRedrawItem = 1;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;
constexpr int16_t kDisplayOptsDlg = 760;
constexpr int16_t kOpenDlg = 172, kSaveQuestionDlg = 698;
constexpr int16_t k3DWinKind = 27, kPlanWinKind = 20;
constexpr int16_t kWindowMenu = 134;
constexpr char kFileName[] = "view.mvm";
constexpr char kKindRow[] = "Plan module (*.mvm)";

// A point of the 3D window's view plane in the window's local pixels, by the top view transform.
tb::Point PlanePixel(tb::WindowPtr w, double x, double y) {
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, x, y);
  return tb::Point{static_cast<int16_t>(v + w->portRect.top), static_cast<int16_t>(h + w->portRect.left)};
}

int64_t InkAround(tb::WindowPtr w, tb::Point p) {
  const tb::Rect around{static_cast<int16_t>(p.v - 1), static_cast<int16_t>(p.h - 1), static_cast<int16_t>(p.v + 2),
                        static_cast<int16_t>(p.h + 2)};
  return e2e::InkInWindow(w, around);
}

bool InPicture(tb::WindowPtr w, tb::Point p) {
  const tb::Rect r = GetWinDrawRect(w, k3DWinKind);
  return p.h > r.left + 3 && p.h < r.right - 3 && p.v > r.top + 3 && p.v < r.bottom - 3;
}

double SegDist(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The saved file against the window: every line's middle on ink, and the middles of the walls' top
// edges (the sides along each wall) within a pixel and a half of some line of the file.
void CompareFileWithWindow() {
  tb::WindowPtr w = FindWin(k3DWinKind);
  const plan_file_lines::PlanFileLinesResult file =
      plan_file_lines::ReadPlanFileLines(plan_file_lines::ReadWholeFile(e2e::HomeFile(kFileName)));
  const std::vector<Line>& lines = file.lines;
  Finding("file sound", file.sound ? 1 : 0);
  Finding("file lines", static_cast<int64_t>(lines.size()));
  std::set<int16_t> stories;
  int64_t inPicture = 0, inked = 0;
  for (const Line& l : lines) {
    stories.insert(l.head.story);
    const tb::Point mid = PlanePixel(w, (l.beg.x + l.end.x) / 2, (l.beg.y + l.end.y) / 2);
    if (!InPicture(w, mid)) continue;
    ++inPicture;
    if (InkAround(w, mid) > 0) ++inked;
  }
  Finding("file stories", static_cast<int64_t>(stories.size()));
  Finding("middles in picture", inPicture);
  Finding("middles on ink", inked);
  int64_t edges = 0, covered = 0;
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= walls; ++i) {
    const ElemHead* head = GetElemRec(kWallType, i);
    if (head == nullptr || head->state <= 0) continue;
    Wall rec{};
    std::memcpy(&rec, head, sizeof rec);
    for (int k : {0, 2}) {
      const Coord& a = rec.polyCorners[k];
      const Coord& b = rec.polyCorners[(k + 1) % 4];
      tb::Point p{};
      if (!e2e::Model3DPixel(w, (a.x + b.x) / 2, (a.y + b.y) / 2, rec.bottom + rec.height, &p)) continue;
      ++edges;
      double best = 1e9;
      for (const Line& l : lines) {
        const tb::Point pa = PlanePixel(w, l.beg.x, l.beg.y), pb = PlanePixel(w, l.end.x, l.end.y);
        best = std::min(best, SegDist(p.h, p.v, pa.h, pa.v, pb.h, pb.v));
      }
      if (best <= 1.5) ++covered;
    }
  }
  Finding("wall top edges", edges);
  Finding("wall top edges in the file", covered);
}

void NotePlanInk();

// The plan read from the file: its elements and their stories.
void NoteOpenedPlan() {
  Finding("opened lines", e2e::CountLiveElems(kLineType));
  Finding("opened walls", e2e::CountLiveElems(kWallType));
  Finding("opened slabs", e2e::CountLiveElems(kCeilType));
  std::set<int16_t> stories;
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetElemRec(kLineType, i);
    if (h != nullptr && h->state > 0) stories.insert(h->story);
  }
  Finding("opened stories", static_cast<int64_t>(stories.size()));
  // The plan's 3D window comes up over the plan window: the plan window is chosen from the Window
  // menu, and once it is drawn its ink is read at each line's middle.
  const int16_t planItem = placed_door_steps::WindowMenuItemOf(kPlanWinKind);
  if (planItem <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, planItem)) Finding("no plan window item", "");
  e2e::AfterUpdates(NotePlanInk);
}

void NotePlanInk() {
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  Finding("plan window current", CurWin() == plan ? 1 : 0);
  tb::Str255 title{};
  tb::GetWTitle(plan, title);
  Finding("plan title", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  const tb::Point origin = e2e::GlobalOf(plan, tb::Point{0, 0});
  int64_t shown = 0, inked = 0;
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetElemRec(kLineType, i);
    if (h == nullptr || h->state <= 0) continue;
    Line l{};
    std::memcpy(&l, h, sizeof l);
    tb::Point global{};
    if (!e2e::PlanPoint(Coord{(l.beg.x + l.end.x) / 2, (l.beg.y + l.end.y) / 2}, &global)) continue;
    ++shown;
    const tb::Point local{static_cast<int16_t>(global.v - origin.v), static_cast<int16_t>(global.h - origin.h)};
    if (InkAround(plan, local) > 0) ++inked;
  }
  Finding("plan middles shown", shown);
  Finding("plan middles on ink", inked);
  e2e::QuitByMenu();
}

void OpenTheFile() {
  // The drawn plan is left unsaved; the file is chosen in the Open dialog by its kind and name.
  tb::AnswerModal(kSaveQuestionDlg, {tb::ClickItem(3)});
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, kKindRow), tb::TypeIntoItem(w32::kCtlNameField, kFileName),
                             tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) {
    Finding("no open item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterDialogs([] { e2e::AfterUpdates(NoteOpenedPlan); });
}

void SaveThe3DView() {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, kKindRow), tb::TypeIntoItem(kNameItem, "view"),
                             tb::ClickItem(1)});
  // The display options of the save come next, confirmed as they come.
  tb::AnswerModal(kDisplayOptsDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) {
    Finding("no save as item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kSaveDlg, 0, [] {
    e2e::NoteModals();
    Finding("3D window in front", CurWin() == FindWin(k3DWinKind) ? 1 : 0);
    // The whole picture drawn anew (the palettes that were over it come and go with the windows).
    if (!e2e::ScriptMenuChoice(kViewMenu, kRedrawItem)) Finding("no redraw item", "");
    e2e::AfterUpdates([] {
      CompareFileWithWindow();
      OpenTheFile();
    });
  });
}

void ChooseWireframe() {
  if (!e2e::ScriptMenuChoice(k3DMenu, kWireframeItem)) return e2e::QuitByMenu();
  Then([] {
    Then([] {
      // A build's report may have come forward: the 3D window is chosen again.
      if (CurWin() == FindWin(k3DWinKind)) return e2e::AfterUpdates(SaveThe3DView);
      if (!e2e::Open3DWindowInFront([] { e2e::AfterUpdates(SaveThe3DView); })) e2e::QuitByMenu();
    });
  });
}

void Scenario() {
  placed_door_steps::DrawWallsAndASlab([] {
    Finding("walls", e2e::CountLiveElems(kWallType));
    if (!e2e::Open3DWindowInFront(ChooseWireframe)) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

class View3DPlanLinesProgram : public e2e::ProgramTest {};

TEST_F(View3DPlanLinesProgram, TheSavedPlanOfLinesMatchesThe3DViewAndOpensAsLines) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("plan-lines");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult r = Run(Scenario, atHome);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  EXPECT_EQ(r.Int("3D window in front"), 1) << r.Describe();
  // The file: a plan of lines, whole, of one story, drawn where the window draws.
  EXPECT_EQ(r.Int("file sound"), 1) << r.Describe();
  const int64_t lines = r.Int("file lines");
  ASSERT_GT(lines, 0) << r.Describe();
  EXPECT_EQ(r.Int("file stories"), 1) << r.Describe();
  EXPECT_EQ(r.Int("middles in picture"), lines) << r.Describe();
  EXPECT_EQ(r.Int("middles on ink"), r.Int("middles in picture")) << r.Describe();
  EXPECT_EQ(r.Int("wall top edges"), 8) << r.Describe();
  EXPECT_EQ(r.Int("wall top edges in the file"), 8) << r.Describe();
  // Opened: the same lines and nothing else, on one story.
  EXPECT_EQ(r.Int("opened lines"), lines) << r.Describe();
  EXPECT_EQ(r.Int("opened walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("opened slabs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("opened stories"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan window current"), 1) << r.Describe();
  EXPECT_EQ(r.Get("plan title").rfind("view", 0), 0u) << r.Describe();
  EXPECT_EQ(r.Int("plan middles shown"), lines) << r.Describe();
  EXPECT_EQ(r.Int("plan middles on ink"), lines) << r.Describe();
}

}  // namespace

}  // namespace view3d_plan_lines_program_test
