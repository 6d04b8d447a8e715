// The roof tools through the real program: the roof tool's button, its method picked in the Info
// box, the pivot line, side and polygon clicked in the plan window; the roof of several planes over a
// clicked contour with its levels dialog answered (OK and Cancel); the old roof over a rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "windows/info_box.h"

namespace roof_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kOldRoofTool = 10;
constexpr int16_t kRoofTool = 11;
constexpr int16_t kOldRoofMethodRef = 1127;
constexpr int16_t kRoofMethodRef = 1129;

// The roof tool with the method picked in the Info box; then is called to go on.
void RoofToolWith(int16_t method, void (*then)()) {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([method, then] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, method)) return e2e::QuitByMenu();
    Then([then] {
      Finding("tool", ToolCode());
      Finding("method", GetToolMethods().newRoofMethod);
      then();
    });
  });
}

void NoteRoofs() {
  Finding("roofs", CountLiveElems(kNewRoofType));
  const int32_t first = e2e::FirstLiveElem(kNewRoofType);
  if (first > 0) {
    NewRoof r;
    std::memcpy(&r, GetElemRec(kNewRoofType, first), sizeof r);
    Finding("side", r.side);
    Finding("points", r.poly.pointCount);
    FindingReal("pivot length", std::hypot(r.pivotEnd.x - r.pivotBeg.x, r.pivotEnd.y - r.pivotBeg.y));
  }
}

// Pivot (0, 0) - (6, 0), the side point below it, then a free polygon 6 x 4 below the pivot line.
void PlaneByClicks() {
  RoofToolWith(1, [] {
    for (Coord p : {Coord{0, 0}, Coord{6, 0}, Coord{3, -2}, Coord{0, 0}, Coord{6, 0}, Coord{6, -4}, Coord{0, -4},
                    Coord{0, 0}})
      ClickPlan(p);
    Then([] {
      NoteRoofs();
      e2e::QuitByMenu();
    });
  });
}

// The pivot line's second click on the first click's pixel: nothing is made.
void PivotOnOnePixel() {
  RoofToolWith(1, [] {
    ClickPlan(Coord{2, 2});
    ClickPlan(Coord{2, 2});
    Then([] {
      NoteRoofs();
      e2e::QuitByMenu();
    });
  });
}

// Runs fn once the modal dialog id has come up and gone again (polled step by step).
void AfterModal(int16_t id, std::function<void()> fn, int tries = 0) {
  Then([id, fn, tries] {
    bool came = false;
    for (const tb::ModalRecord& m : tb::GetModalLog()) came = came || m.id == id;
    bool up = false;
    for (tb::WindowPtr w = tb::FrontWindow(); w != nullptr; w = tb::GetNextWindow(w))
      up = up || (tb::IsDialog(w) && reinterpret_cast<tb::WindowPeek>(w)->visible != 0 &&
                  reinterpret_cast<tb::DialogPeek>(w)->resID == id);
    if ((came && !up) || tries > 400) {
      if (!came || up) Finding("never ended", id);
      return fn();
    }
    AfterModal(id, fn, tries + 1);
  });
}

// A 10 x 6 contour by its vertices (below the palettes at the window's top), then the levels dialog
// answered by the given item.
void SeveralPlanes(int16_t item) {
  static int16_t answer;
  answer = item;
  RoofToolWith(4, [] {
    Finding("thickness before", static_cast<int64_t>(std::lround(ToolDefaults().newRoof.thick * 1e6)));
    tb::AnswerModal(1209, {tb::ClickItem(answer)});
    for (Coord p : {Coord{0, 0}, Coord{0, -6}, Coord{10, -6}, Coord{10, 0}, Coord{0, 0}}) ClickPlan(p);
    AfterModal(1209, [] {
      NoteRoofs();
      Finding("thickness after", static_cast<int64_t>(std::lround(ToolDefaults().newRoof.thick * 1e6)));
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}
void SeveralPlanesOk() { SeveralPlanes(1); }
void SeveralPlanesCancelled() { SeveralPlanes(2); }

// The old roof tool with its rectangle method: two corners.
void OldRoofRectangle() {
  if (!ClickTool(kOldRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kOldRoofMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      Finding("method", GetToolMethods().oldRoofMethod);
      ClickPlan(Coord{0, 0});
      ClickPlan(Coord{8, -5});
      Then([] {
        Finding("old roofs", CountLiveElems(kOldRoofType));
        e2e::QuitByMenu();
      });
    });
  });
}

bool ModalEnded(const e2e::RunResult& r, const std::string& text) {
  for (const std::string& m : r.All("modal"))
    if (m == text) return true;
  return false;
}

class RoofProgram : public e2e::ProgramTest {};

TEST_F(RoofProgram, APlaneFromItsPivotLineSideAndPolygon) {
  const e2e::RunResult r = Run(PlaneByClicks);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("tool"), kRoofTool) << r.Describe();
  EXPECT_EQ(r.Int("method"), 1) << r.Describe();
  EXPECT_EQ(r.Int("roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("side"), -1) << r.Describe();
  EXPECT_EQ(r.Int("points"), 5) << r.Describe();
  EXPECT_NEAR(r.Real("pivot length"), 6.0, 0.05) << r.Describe();
}

TEST_F(RoofProgram, APivotLineOnOnePixelMakesNothing) {
  const e2e::RunResult r = Run(PivotOnOnePixel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("roofs"), 0) << r.Describe();
}

TEST_F(RoofProgram, SeveralPlanesOverAContourWithTheLevelsDialog) {
  const e2e::RunResult r = Run(SeveralPlanesOk);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("method"), 4) << r.Describe();
  EXPECT_FALSE(r.Has("never ended")) << r.Describe();
  EXPECT_TRUE(ModalEnded(r, "D 1209 item 1")) << r.Describe();
  EXPECT_GE(r.Int("roofs"), 4) << r.Describe();
  EXPECT_EQ(r.Int("thickness after"), r.Int("thickness before")) << r.Describe();
}

TEST_F(RoofProgram, CancellingTheLevelsDialogMakesNothing) {
  const e2e::RunResult r = Run(SeveralPlanesCancelled);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_TRUE(ModalEnded(r, "D 1209 item 2")) << r.Describe();
  EXPECT_EQ(r.Int("roofs"), 0) << r.Describe();
  EXPECT_EQ(r.Int("thickness after"), r.Int("thickness before")) << r.Describe();
}

TEST_F(RoofProgram, AnOldRoofOverARectangle) {
  const e2e::RunResult r = Run(OldRoofRectangle);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("method"), 2) << r.Describe();
  EXPECT_EQ(r.Int("old roofs"), 1) << r.Describe();
}

}  // namespace

}  // namespace roof_program_test
