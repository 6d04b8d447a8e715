// The camera path in the plan, tried as a new user would: three cameras placed with the camera tool,
// the navigation palette's path settings made curved and closed: the plan shows the path's ink
// between the cameras where the curve leaves the straight lines, and on the segment that closes the
// path from the last camera back to the first. The palette's Rename button names the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_items.h"
#include "geom/elem_ref_points.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "views3d/cam_path.h"
#include "windows/nav_palette.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"

namespace cam_path_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kCameraTool = 26;
constexpr int16_t kPathDlg = 1206, kSettingsItem = 39, kRenameItem = 4, kNamePrompt = 30302;
constexpr Coord kCams[3] = {{0, 0}, {4, 0}, {2, 3}};

bool NavItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return false;
  const tb::Rect r = DItemRectOf(w, item);
  if (r.right <= r.left) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
  return true;
}

// The distance of p from the segment a-b.
double SegmentDistance(Coord p, Coord a, Coord b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The ink in a box of 0.1 m about a frame's eye point.
int64_t InkAtFrame(const CamPathFrame& f) {
  return e2e::InkIn(Coord{f.x - 0.05, f.y - 0.05}, Coord{f.x + 0.05, f.y + 0.05});
}

void PathDrawn() {
  tb::Handle table = CamPathFrames();
  const int64_t n = table != nullptr && *table != nullptr ? tb::GetHandleSize(table) / int64_t{sizeof(CamPathFrame)} : 0;
  Finding("frames", n);
  if (n < 6) return e2e::QuitByMenu();
  const auto* frames = reinterpret_cast<const CamPathFrame*>(*table);
  const int64_t perSegment = n / 3;
  // The middle of the first segment and of the closing one.
  const CamPathFrame first = frames[perSegment / 2];
  const CamPathFrame closing = frames[2 * perSegment + perSegment / 2];
  Finding("first mid off line", std::to_string(SegmentDistance(Coord{first.x, first.y}, kCams[0], kCams[1])));
  Finding("first mid ink", InkAtFrame(first));
  Finding("closing mid off line", std::to_string(SegmentDistance(Coord{closing.x, closing.y}, kCams[2], kCams[0])));
  Finding("closing mid ink", InkAtFrame(closing));
  e2e::QuitByMenu();
}

void CurvedAndClosed() {
  tb::Point button{};
  if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
  e2e::ClickAt(button);
  e2e::ClickAt(button);
  Then([] {
    tb::Point settings{};
    if (!NavItemPoint(kSettingsItem, &settings)) return e2e::QuitByMenu();
    tb::AnswerModal(kPathDlg, {tb::TypeIntoItem(22, "Round"), tb::TypeIntoItem(8, "12"), tb::ClickItem(12), tb::ClickItem(14), tb::ClickItem(1)});
    e2e::ClickAt(settings);
    e2e::AfterModal(kPathDlg, 0, [] { e2e::AfterUpdates(PathDrawn); });
  });
}

// Each camera: its place, then its target 1 m further along y, in a step of its own.
void PlaceCamera(size_t i) {
  if (i == 3) {
    Finding("cameras", e2e::CountLiveElems(kCameraType));
    return CurvedAndClosed();
  }
  const Coord c = kCams[i];
  if (!ClickPlan(c) || !ClickPlan(Coord{c.x + 0.5, c.y + 1})) return e2e::QuitByMenu();
  Then([i] {
    Finding("cameras after " + std::to_string(i + 1), e2e::CountLiveElems(kCameraType));
    PlaceCamera(i + 1);
  });
}

void PlaceCameras() {
  if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([] { PlaceCamera(0); });
}

// A camera placed; the navigation palette's Rename button (item 4) asks for the path's new name.
void RenameThePath() {
  if (!e2e::ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      tb::Point button{};
      if (!e2e::ToolButtonPoint(kCameraTool, &button)) return e2e::QuitByMenu();
      e2e::ClickAt(button);
      e2e::ClickAt(button);
      Then([] {
        tb::Point rename{};
        if (!NavItemPoint(kRenameItem, &rename)) return e2e::QuitByMenu();
        tb::AnswerModal(kNamePrompt, {tb::PauseModal(60), tb::TypeIntoItem(6, "Evening walk"), tb::ClickItem(1)});
        e2e::ClickAt(rename);
        e2e::AfterModal(kNamePrompt, 0, [] {
          const int32_t set = e2e::FirstLiveElem(kCamSetType);
          CamSet rec{};
          if (set > 0) std::memcpy(&rec, GetElemRec(kCamSetType, set), sizeof rec);
          Finding("name", rec.name);
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class CamPathProgram : public e2e::ProgramTest {};

TEST_F(CamPathProgram, ThePalettesRenameButtonNamesThePath) {
  const e2e::RunResult r = Run(RenameThePath);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("name"), "Evening walk") << r.Describe();
}

TEST_F(CamPathProgram, ACurvedClosedPathIsDrawnOffTheStraightLinesAndBackToTheStart) {
  const e2e::RunResult r = Run(PlaceCameras);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 3) << r.Describe();
  // Closed: 12 frames for each of the three segments, the closing one included.
  ASSERT_EQ(r.Int("frames"), 36) << r.Describe();
  EXPECT_GT(std::stod(r.Get("first mid off line")), 0.05) << "the curve leaves the straight line\n" << r.Describe();
  EXPECT_GT(r.Int("first mid ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("closing mid ink"), 0) << r.Describe();
}

}  // namespace

}  // namespace cam_path_program_test
