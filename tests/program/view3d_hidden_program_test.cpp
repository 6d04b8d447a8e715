// The hidden-line view, tried as a new user would: two parallel walls 6 m long and 1.5 m apart drawn
// with the wall tool; Window > 3D Window, 3D > Wireframe, then 3D > Hidden Lines. Where the near wall
// covers the far wall's bottom edges in the picture, the wireframe shows them and the hidden-line view
// does not, while the near wall's top edges stay drawn; Special > Show Hidden Edges then draws the
// covered stretches again (in the hidden line type), and choosing it once more takes them away.
// Then the drawing after changes: at the default report level the hidden-line drawing after a
// wireframe writes no projection line of its own; with the 3D environment option of the preferences
// (the report level) at 2 it writes "Projection: parallel" with its finishing time, and the picture
// stays the same; Edit > Undo takes the near wall away and, after View > Rebuild, the hidden-line
// view draws the far wall's bottom edges that the near wall covered. A drawing stopped by a menu
// choice that comes while it runs (behind a cancelled 3D > Projection dialog) stays unfinished, and
// the next drawing processes the model anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "M/store/view3d_access.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/view_projections.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/dialogs.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace view3d_hidden_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t k3DMenu = 132, kWireframeItem = 9, kHiddenLinesItem = 10;
constexpr int16_t kSpecialMenu = 144, kShowHiddenEdgesItem = 13;
constexpr int16_t kEditMenu = 130, kUndoItem = 1, kViewMenu = 133, kRebuildItem = 2;
constexpr int16_t kOptionsMenu = 131, kPrefsItem = 18, kPrefsMenu = 137, kOptionsPage = 5;
constexpr int16_t kPreferencesDlg = 1981, kEnvOptionItem = 70, kKeepViewItem = 72;
constexpr int16_t kWindowMenu = 134;
constexpr WinKind kPlanKind = 20, k3DKind = 27;
// The registry value that shows the Special menu.
constexpr uint32_t kSpecialMenuValue = 32001;
// Samples this close (pixels) to another edge of the picture are not judged.
constexpr double kClearance = 4.0;

struct Wall3D {
  Coord corners[4];
  double bottom = 0, top = 0;
};

std::vector<Wall3D> LiveWalls() {
  std::vector<Wall3D> walls;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kWallType, i);
    if (h == nullptr || h->state <= 0) continue;
    Wall rec{};
    std::memcpy(&rec, h, sizeof rec);
    Wall3D w;
    for (int k = 0; k < 4; ++k) w.corners[k] = rec.polyCorners[k];
    w.bottom = rec.bottom;
    w.top = rec.bottom + rec.height;
    walls.push_back(w);
  }
  return walls;
}

struct Pix {
  double h = 0, v = 0;
};

bool PixOf(tb::WindowPtr w, double x, double y, double z, Pix* out) {
  tb::Point p{};
  if (!e2e::Model3DPixel(w, x, y, z, &p)) return false;
  *out = Pix{static_cast<double>(p.h), static_cast<double>(p.v)};
  return true;
}

// The twelve edges of a wall's box in the picture.
bool BoxEdges(tb::WindowPtr w, const Wall3D& wall, std::vector<std::pair<Pix, Pix>>* edges) {
  Pix low[4], high[4];
  for (int k = 0; k < 4; ++k) {
    if (!PixOf(w, wall.corners[k].x, wall.corners[k].y, wall.bottom, &low[k]) ||
        !PixOf(w, wall.corners[k].x, wall.corners[k].y, wall.top, &high[k])) {
      return false;
    }
  }
  for (int k = 0; k < 4; ++k) {
    edges->push_back({low[k], low[(k + 1) % 4]});
    edges->push_back({high[k], high[(k + 1) % 4]});
    edges->push_back({low[k], high[k]});
  }
  return true;
}

double SegDist(const Pix& p, const Pix& a, const Pix& b) {
  const double dx = b.h - a.h, dy = b.v - a.v, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.h - a.h) * dx + (p.v - a.v) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.h - (a.h + t * dx), p.v - (a.v + t * dy));
}

// Whether p lies inside the convex hull of the points by at least margin pixels.
bool DeepInsideHull(const Pix& p, std::vector<Pix> pts, double margin) {
  std::sort(pts.begin(), pts.end(), [](const Pix& a, const Pix& b) { return a.h < b.h || (a.h == b.h && a.v < b.v); });
  auto cross = [](const Pix& o, const Pix& a, const Pix& b) {
    return (a.h - o.h) * (b.v - o.v) - (a.v - o.v) * (b.h - o.h);
  };
  std::vector<Pix> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  hull.resize(k - 1);
  if (hull.size() < 3) return false;
  for (size_t i = 0; i < hull.size(); ++i) {
    const Pix& a = hull[i];
    const Pix& b = hull[(i + 1) % hull.size()];
    const double len = std::hypot(b.h - a.h, b.v - a.v);
    if (len <= 0 || cross(a, b, p) / len < margin) return false;
  }
  return true;
}

// The ink of the 3 x 3 pixels around a picture point.
int64_t InkAround(tb::WindowPtr w, const Pix& p) {
  const int16_t h = static_cast<int16_t>(std::lround(p.h)), v = static_cast<int16_t>(std::lround(p.v));
  return e2e::InkInWindow(w, tb::Rect{static_cast<int16_t>(v - 1), static_cast<int16_t>(h - 1),
                                      static_cast<int16_t>(v + 2), static_cast<int16_t>(h + 2)});
}

// The judged points: samples of the far wall's bottom edges that the near wall's box covers in the
// picture, away from every other edge of both walls; and samples of the near wall's top edges away
// from the other edges.
struct TestPoints {
  std::vector<Pix> covered, nearTop;
  bool ok = false;
  bool nearDrawnLast = false;  // the near wall is the later one of the two
};

TestPoints FindTestPoints(tb::WindowPtr w) {
  TestPoints t;
  std::vector<Wall3D> walls = LiveWalls();
  if (walls.size() != 2) return t;
  // The view's depth grows towards the viewer: the wall on the side that comes nearer is in front.
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 1, z1 = 0;
  if (!ProjCoord3DVis(&x0, &y0, &z0) || !ProjCoord3DVis(&x1, &y1, &z1)) return t;
  const bool plusYNearer = z1 > z0;
  auto midY = [](const Wall3D& wall) { return (wall.corners[0].y + wall.corners[2].y) / 2; };
  if ((midY(walls[0]) > midY(walls[1])) != plusYNearer) {
    std::swap(walls[0], walls[1]);
    t.nearDrawnLast = true;
  }
  const Wall3D& nearWall = walls[0];
  const Wall3D& farWall = walls[1];
  std::vector<std::pair<Pix, Pix>> nearEdges, farEdges;
  if (!BoxEdges(w, nearWall, &nearEdges) || !BoxEdges(w, farWall, &farEdges)) return t;
  std::vector<Pix> nearHull;
  for (const auto& e : nearEdges) nearHull.push_back(e.first), nearHull.push_back(e.second);
  // Edge k of a box: 3 k is the bottom edge from corner k, 3 k + 1 the top edge.
  for (int side : {0, 2}) {
    for (int i = 1; i < 40; ++i) {
      const double s = i / 40.0;
      const Coord& a = farWall.corners[side];
      const Coord& b = farWall.corners[(side + 1) % 4];
      Pix p{};
      if (!PixOf(w, a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), farWall.bottom, &p)) continue;
      if (!DeepInsideHull(p, nearHull, kClearance)) continue;
      bool clear = true;
      for (size_t e = 0; e < farEdges.size() && clear; ++e) {
        if (static_cast<int>(e) != 3 * side) clear = SegDist(p, farEdges[e].first, farEdges[e].second) >= kClearance;
      }
      for (size_t e = 0; e < nearEdges.size() && clear; ++e) {
        clear = SegDist(p, nearEdges[e].first, nearEdges[e].second) >= kClearance;
      }
      if (clear) t.covered.push_back(p);
    }
    for (int i = 1; i < 10; ++i) {
      const double s = i / 10.0;
      const Coord& a = nearWall.corners[side];
      const Coord& b = nearWall.corners[(side + 1) % 4];
      Pix p{};
      if (!PixOf(w, a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), nearWall.top, &p)) continue;
      bool clear = true;
      for (size_t e = 0; e < nearEdges.size() && clear; ++e) {
        if (static_cast<int>(e) != 3 * side + 1) clear = SegDist(p, nearEdges[e].first, nearEdges[e].second) >= kClearance;
      }
      for (size_t e = 0; e < farEdges.size() && clear; ++e) {
        clear = SegDist(p, farEdges[e].first, farEdges[e].second) >= kClearance;
      }
      if (clear) t.nearTop.push_back(p);
    }
  }
  t.ok = true;
  return t;
}

// Per stage: how many judged points there are, how many of them carry ink, and their ink in all.
void NoteStage(const std::string& stage) {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) return Finding(stage + " no window", 1);
  Finding(stage + " 3D window current", CurWin() == w ? 1 : 0);
  const TestPoints t = FindTestPoints(w);
  if (!t.ok) return Finding(stage + " no test points", 1);
  int64_t inked = 0, ink = 0;
  for (const Pix& p : t.covered) {
    const int64_t n = InkAround(w, p);
    inked += n > 0 ? 1 : 0;
    ink += std::max<int64_t>(n, 0);
  }
  Finding(stage + " covered points", static_cast<int64_t>(t.covered.size()));
  Finding(stage + " covered inked", inked);
  Finding(stage + " covered ink", ink);
  int64_t topInked = 0;
  for (const Pix& p : t.nearTop) topInked += InkAround(w, p) > 0 ? 1 : 0;
  Finding(stage + " near top points", static_cast<int64_t>(t.nearTop.size()));
  Finding(stage + " near top inked", topInked);
}

// Chooses a menu item, then runs next once the 3D window is drawn and in front again (a build's
// report may have come forward meanwhile).
void ChooseThen(int16_t menu, int16_t item, void (*next)()) {
  if (!e2e::ScriptMenuChoice(menu, item)) return e2e::QuitByMenu();
  e2e::AfterUpdates([next] {
    if (CurWin() == FindWin(27)) return next();
    if (!e2e::Open3DWindowInFront([next] { e2e::AfterUpdates(next); })) e2e::QuitByMenu();
  });
}

void HiddenEdgesOffStage() {
  NoteStage("hidden edges off");
  e2e::QuitByMenu();
}

void HiddenEdgesStage() {
  NoteStage("hidden edges");
  ChooseThen(kSpecialMenu, kShowHiddenEdgesItem, HiddenEdgesOffStage);
}

void HiddenStage() {
  NoteStage("hidden");
  ChooseThen(kSpecialMenu, kShowHiddenEdgesItem, HiddenEdgesStage);
}

void WireStage() {
  NoteStage("wire");
  ChooseThen(k3DMenu, kHiddenLinesItem, HiddenStage);
}

void Open3D() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::Open3DWindowInFront([] { ChooseThen(k3DMenu, kWireframeItem, WireStage); })) e2e::QuitByMenu();
}

// Two walls 6 m long, along y = first and then y = second (0 and 1.5): in the 3D window's view the
// near one covers the lower part of the far one.
void DrawWallsThen(double first, double second, void (*next)()) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([first, second, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([first, second, next] {
      if (!ClickPlan({0, first}) || !ClickPlan({6, first})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([second, next] {
        if (!ClickPlan({0, second}) || !ClickPlan({6, second})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then(next);
      });
    });
  });
}

void DrawWalls() { DrawWallsThen(0, 1.5, Open3D); }

// A first start that only asks for the Special menu, as a user who turns it on.
void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// ---- The drawing after changes ----

TestPoints gPoints;  // judged points of both walls, found while both stand
size_t gShown = 0;   // the length of the report's text before the latest drawing

// The ink at the points found before, and what the report gained since the stage before.
void NoteChangeStage(const std::string& stage) {
  tb::WindowPtr w = FindWin(k3DKind);
  if (w == nullptr) return Finding(stage + " no window", 1);
  Finding(stage + " 3D window current", CurWin() == w ? 1 : 0);
  int64_t inked = 0, topInked = 0;
  for (const Pix& p : gPoints.covered) inked += InkAround(w, p) > 0 ? 1 : 0;
  for (const Pix& p : gPoints.nearTop) topInked += InkAround(w, p) > 0 ? 1 : 0;
  Finding(stage + " covered inked", inked);
  Finding(stage + " near top inked", topInked);
  const std::string text = placed_door_steps::ReportWindowText();
  const std::string added = text.size() >= gShown ? text.substr(gShown) : text;
  gShown = text.size();
  Finding(stage + " report added", added);
  // The projecting drawing's own line: the projection's name, then at once its finishing time.
  int64_t projLines = 0, timedLines = 0;
  const std::string line = "Projection: parallel";
  for (size_t at = added.find(line); at != std::string::npos; at = added.find(line, at + line.size())) {
    ++projLines;
    const size_t next = added.find_first_not_of("\r\n", at + line.size());
    timedLines += next != std::string::npos && added.compare(next, 10, "Finished: ") == 0 ? 1 : 0;
  }
  Finding(stage + " projection lines", projLines);
  Finding(stage + " timed projection lines", timedLines);
}

// Samples of each of a wall's two long bottom edges (sides 0 and 2) away from its other edges in the
// picture, and how many of them carry ink.
void NoteBottomEdges(const std::string& stage, const Wall3D& wall) {
  tb::WindowPtr w = FindWin(k3DKind);
  std::vector<std::pair<Pix, Pix>> edges;
  if (w == nullptr || !BoxEdges(w, wall, &edges)) return Finding(stage + " no bottom edges", 1);
  for (int side : {0, 2}) {
    int64_t points = 0, inked = 0;
    const Coord& a = wall.corners[side];
    const Coord& b = wall.corners[(side + 1) % 4];
    for (int i = 1; i < 40; ++i) {
      const double t = i / 40.0;
      Pix p{};
      if (!PixOf(w, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), wall.bottom, &p)) continue;
      bool clear = true;
      for (size_t e = 0; e < edges.size() && clear; ++e) {
        if (static_cast<int>(e) != 3 * side) clear = SegDist(p, edges[e].first, edges[e].second) >= kClearance;
      }
      if (!clear) continue;
      ++points;
      inked += InkAround(w, p) > 0 ? 1 : 0;
    }
    Finding(stage + " side " + std::to_string(side) + " points", points);
    Finding(stage + " side " + std::to_string(side) + " inked", inked);
  }
}

void ChangedStage() {
  NoteChangeStage("changed");
  const std::vector<Wall3D> walls = LiveWalls();
  if (walls.size() == 1) NoteBottomEdges("changed far", walls[0]);
  e2e::QuitByMenu();
}

// The plan window chosen from the Window menu, then next.
void InThePlan(void (*next)()) {
  const int16_t plan = placed_door_steps::WindowMenuItemOf(kPlanKind);
  if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) return e2e::QuitByMenu();
  e2e::AfterUpdates(next);
}

// Edit > Undo in the plan takes the last wall away; View > Rebuild with the 3D window in front.
void UndoTheNearWall() {
  InThePlan([] {
    Finding("walls before undo", e2e::CountLiveElems(kWallType));
    if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] {
      Finding("walls after undo", e2e::CountLiveElems(kWallType));
      if (!e2e::Open3DWindowInFront([] { ChooseThen(kViewMenu, kRebuildItem, ChangedStage); })) e2e::QuitByMenu();
    });
  });
}

void TimedHiddenStage() {
  NoteChangeStage("timed hidden");
  UndoTheNearWall();
}

void TimedWireStage() {
  NoteChangeStage("timed wire");
  ChooseThen(k3DMenu, kHiddenLinesItem, TimedHiddenStage);
}

// In the plan, Preferences > options page: the 3D environment option (the report level) set to 2,
// and the 3D view kept when the model is rebuilt (so that the judged points stay where they are).
void (*gAfterLevel)() = nullptr;

void SetReportLevel() {
  InThePlan([] {
    Finding("report level before", GetEnvOption());
    tb::AnswerModal(kPreferencesDlg,
                    {tb::TypeIntoItem(kEnvOptionItem, "2"), tb::ClickItem(kKeepViewItem), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kOptionsPage)) {
      Finding("no preferences item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterDialogs([] {
      Finding("report level", GetEnvOption());
      if (!e2e::Open3DWindowInFront([] { ChooseThen(k3DMenu, kWireframeItem, gAfterLevel); })) e2e::QuitByMenu();
    });
  });
}

void AgainHiddenStage() {
  NoteChangeStage("again hidden");
  gAfterLevel = TimedWireStage;
  SetReportLevel();
}

void AgainWireStage() {
  NoteChangeStage("again wire");
  ChooseThen(k3DMenu, kHiddenLinesItem, AgainHiddenStage);
}

void FirstHiddenStage() {
  tb::WindowPtr w = FindWin(k3DKind);
  if (w != nullptr) gPoints = FindTestPoints(w);
  Finding("points found", gPoints.ok ? 1 : 0);
  Finding("covered points", static_cast<int64_t>(gPoints.covered.size()));
  Finding("near top points", static_cast<int64_t>(gPoints.nearTop.size()));
  Finding("near wall drawn last", gPoints.nearDrawnLast ? 1 : 0);
  NoteChangeStage("first hidden");
  const std::vector<Wall3D> walls = LiveWalls();
  if (walls.size() == 2) NoteBottomEdges("first hidden far", walls[gPoints.nearDrawnLast ? 0 : 1]);
  ChooseThen(k3DMenu, kWireframeItem, AgainWireStage);
}

void OpenForChanges() {
  if (!e2e::Open3DWindowInFront([] {
        e2e::AfterUpdates([] {
          gShown = placed_door_steps::ReportWindowText().size();
          ChooseThen(k3DMenu, kHiddenLinesItem, FirstHiddenStage);
        });
      })) {
    e2e::QuitByMenu();
  }
}

// ---- A drawing stopped by a menu choice ----

constexpr int16_t kProjectionItem = 1, kParallelDlg = 30300, kCancelItem = 2;
int gProjectionDialogs = 0;

// The lines of the whole projection pass (the view's values that it writes from level 2 on), which
// the model's projecting drawing does not write.
void NoteWholePasses(const std::string& stage) {
  const std::string text = placed_door_steps::ReportWindowText();
  const std::string added = text.size() >= gShown ? text.substr(gShown) : text;
  int64_t n = 0;
  for (const char* what : {"Eye at", "View direction"}) {
    for (size_t at = added.find(what); at != std::string::npos; at = added.find(what, at + 1)) ++n;
  }
  Finding(stage + " whole passes", n);
  Finding(stage + " break line", added.find("----------") != std::string::npos ? 1 : 0);
}

// 3D > Projection cancelled; with stop, 3D > Hidden Lines chosen at once, which reaches the program
// while the 3D window is drawn again behind the dialog.
void CancelTheProjection(const std::string& stage, bool stop, std::function<void()> next) {
  gShown = placed_door_steps::ReportWindowText().size();
  tb::AnswerModal(kParallelDlg, {tb::ClickItem(kCancelItem)});
  if (!e2e::ScriptMenuChoice(k3DMenu, kProjectionItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kParallelDlg, gProjectionDialogs++, [stage, stop, next] {
    if (stop && !e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([stage, next] {
      Then([stage, next] {
        NoteWholePasses(stage);
        NoteChangeStage(stage);
        next();
      });
    });
  });
}

// Wireframe, then Hidden Lines; the stage's notes count what the report gained since the stage before.
void WireAndHidden(const std::string& stage, std::function<void()> next) {
  static std::string key;
  static std::function<void()> then;
  key = stage;
  then = std::move(next);
  ChooseThen(k3DMenu, kWireframeItem, [] {
    ChooseThen(k3DMenu, kHiddenLinesItem, [] {
      NoteWholePasses(key);
      NoteChangeStage(key);
      then();
    });
  });
}

// The dialog cancelled twice: once left alone, once with a menu choice that stops the drawing behind
// it; each time Wireframe and Hidden Lines draw the view again.
void StopStages() {
  CancelTheProjection("quiet", false, [] {
    WireAndHidden("after quiet", [] {
      CancelTheProjection("stopped", true, [] { WireAndHidden("after stop", e2e::QuitByMenu); });
    });
  });
}

void OpenForStops() {
  if (!e2e::Open3DWindowInFront([] {
        ChooseThen(k3DMenu, kHiddenLinesItem, [] {
          tb::WindowPtr w = FindWin(k3DKind);
          if (w != nullptr) gPoints = FindTestPoints(w);
          Finding("points found", gPoints.ok ? 1 : 0);
          Finding("near top points", static_cast<int64_t>(gPoints.nearTop.size()));
          gAfterLevel = [] { ChooseThen(k3DMenu, kHiddenLinesItem, StopStages); };
          SetReportLevel();
        });
      })) {
    e2e::QuitByMenu();
  }
}

class View3DHiddenProgram : public e2e::ProgramTest {};

TEST_F(View3DHiddenProgram, HiddenLinesTakeAwayTheCoveredEdgesAndShowHiddenEdgesBringsThemBack) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawWalls, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  for (const char* stage : {"wire", "hidden", "hidden edges", "hidden edges off"}) {
    const std::string s = stage;
    EXPECT_EQ(r.Int(s + " 3D window current"), 1) << s << "\n" << r.Describe();
  }
  // The view covers part of the far wall's bottom edges by the near wall; the points are the same
  // in every stage (the view does not change).
  const int64_t covered = r.Int("wire covered points");
  ASSERT_GE(covered, 3) << r.Describe();
  ASSERT_GE(r.Int("wire near top points"), 3) << r.Describe();
  EXPECT_EQ(r.Int("hidden covered points"), covered) << r.Describe();
  // The wireframe draws the covered stretches; the hidden-line view leaves them out and keeps the
  // near wall's top edges.
  EXPECT_EQ(r.Int("wire covered inked"), covered) << r.Describe();
  EXPECT_EQ(r.Int("wire near top inked"), r.Int("wire near top points")) << r.Describe();
  EXPECT_EQ(r.Int("hidden covered ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("hidden near top inked"), r.Int("hidden near top points")) << r.Describe();
  // Show Hidden Edges draws the covered stretches in the hidden line type (a dashed line may leave
  // a point in a gap, so the ink is judged over all of them), and off again they go.
  EXPECT_GT(r.Int("hidden edges covered ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("hidden edges covered inked"), 0) << r.Describe();
  EXPECT_EQ(r.Int("hidden edges near top inked"), r.Int("hidden edges near top points")) << r.Describe();
  EXPECT_EQ(r.Int("hidden edges off covered ink"), 0) << r.Describe();
}

// The hidden-line drawing at two report levels and after a change of the model. The near wall (by
// the default view, the one along y = 0) is drawn last, so that Edit > Undo takes it away.
TEST_F(View3DHiddenProgram, TheHiddenLineDrawingReportsItsProjectionByTheLevelAndFollowsTheModel) {
  gPoints = TestPoints{};
  gShown = 0;
  const e2e::RunResult r = Run([] { DrawWallsThen(1.5, 0, OpenForChanges); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("points found"), 1) << r.Describe();
  ASSERT_EQ(r.Int("near wall drawn last"), 1) << r.Describe();
  const int64_t covered = r.Int("covered points"), top = r.Int("near top points");
  ASSERT_GE(covered, 3) << r.Describe();
  ASSERT_GE(top, 3) << r.Describe();
  for (const char* stage : {"first hidden", "again wire", "again hidden", "timed wire", "timed hidden", "changed"}) {
    SCOPED_TRACE(stage);
    const std::string s = stage;
    EXPECT_EQ(r.Int(s + " 3D window current"), 1) << r.Describe();
  }
  // Every hidden-line drawing leaves the covered stretches out and draws the near wall's top edges;
  // the wireframes draw both.
  for (const char* stage : {"first hidden", "again hidden", "timed hidden"}) {
    SCOPED_TRACE(stage);
    const std::string s = stage;
    EXPECT_EQ(r.Int(s + " covered inked"), 0) << r.Describe();
    EXPECT_EQ(r.Int(s + " near top inked"), top) << r.Describe();
  }
  for (const char* stage : {"again wire", "timed wire"}) {
    SCOPED_TRACE(stage);
    const std::string s = stage;
    EXPECT_EQ(r.Int(s + " covered inked"), covered) << r.Describe();
  }
  // At the default level the drawing of the model projected already writes no projection line; at
  // level 2 it writes its own, with its finishing time.
  EXPECT_EQ(r.Int("again hidden projection lines"), 0) << r.Get("again hidden report added");
  EXPECT_EQ(r.Int("report level before"), 1) << r.Describe();
  EXPECT_EQ(r.Int("report level"), 2) << r.Describe();
  EXPECT_EQ(r.Int("timed hidden projection lines"), 1) << r.Get("timed hidden report added");
  EXPECT_EQ(r.Int("timed hidden timed projection lines"), 1) << r.Get("timed hidden report added");
  // The near wall undone and the model rebuilt: the far wall's bottom edges it covered are drawn.
  EXPECT_EQ(r.Int("walls before undo"), 2) << r.Describe();
  EXPECT_EQ(r.Int("walls after undo"), 1) << r.Describe();
  // The view follows the model: the far wall's bottom edges are judged where they are now. Its
  // front one (the back one lies behind the wall itself) is drawn whole; with the near wall standing
  // the near wall covered part of it.
  int fronts = 0;
  for (const char* side : {" side 0", " side 2"}) {
    SCOPED_TRACE(side);
    const int64_t points = r.Int(std::string("changed far") + side + " points");
    ASSERT_GE(points, 10) << r.Describe();
    ASSERT_EQ(r.Int(std::string("first hidden far") + side + " points"), points) << "the same view";
    const int64_t inked = r.Int(std::string("changed far") + side + " inked");
    if (inked < points) {
      EXPECT_EQ(inked, 0) << "the back edge is hidden\n" << r.Describe();
      continue;
    }
    ++fronts;
    EXPECT_LT(r.Int(std::string("first hidden far") + side + " inked"), points / 2) << r.Describe();
  }
  EXPECT_EQ(fronts, 1) << r.Describe();
}

TEST_F(View3DHiddenProgram, ADrawingStoppedByAMenuChoiceStartsOverAtTheNextDrawing) {
  gPoints = TestPoints{};
  gShown = 0;
  gProjectionDialogs = 0;
  const e2e::RunResult r = Run([] { DrawWallsThen(1.5, 0, OpenForStops); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("points found"), 1) << r.Describe();
  const int64_t top = r.Int("near top points");
  ASSERT_GE(top, 3) << r.Describe();
  ASSERT_EQ(r.Int("report level"), 2) << r.Describe();
  for (const char* stage : {"quiet", "after quiet", "stopped", "after stop"}) {
    SCOPED_TRACE(stage);
    const std::string s = stage;
    EXPECT_EQ(r.Int(s + " 3D window current"), 1) << r.Describe();
    EXPECT_EQ(r.Int(s + " covered inked"), 0) << r.Describe();
  }
  // Left alone, the drawing behind the dialog draws the whole picture from the projection it has.
  EXPECT_EQ(r.Int("quiet near top inked"), top) << r.Describe();
  EXPECT_EQ(r.Int("quiet whole passes"), 0) << r.Get("quiet report added");
  EXPECT_EQ(r.Int("quiet break line"), 0) << r.Get("quiet report added");
  // The menu choice stops it: its report ends with the break line and the picture stays unfinished.
  EXPECT_EQ(r.Int("stopped break line"), 1) << r.Get("stopped report added");
  EXPECT_LT(r.Int("stopped near top inked"), top) << r.Describe();
  // Drawn again, the view keeps its projection after the whole drawing; after the stopped one the
  // model is processed anew (the whole projection pass runs and writes its lines), and the picture
  // is whole.
  EXPECT_EQ(r.Int("after quiet whole passes"), 0) << r.Get("after quiet report added");
  EXPECT_EQ(r.Int("after quiet near top inked"), top) << r.Describe();
  EXPECT_GE(r.Int("after stop whole passes"), 1) << r.Get("after stop report added");
  EXPECT_EQ(r.Int("after stop near top inked"), top) << r.Describe();
}

}  // namespace

}  // namespace view3d_hidden_program_test
