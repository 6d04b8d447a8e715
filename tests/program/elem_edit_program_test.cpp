// Element edits through the real program: an element drawn with its tool, selected with the arrow,
// then pressed on with its own tool at one of its points and given the new place with the next
// click; Undo takes each edit back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "geom/splines.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"

namespace elem_edit_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CommandKey;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kOldRoofTool = 10;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kSectionTool = 25;

std::string Pt(Coord c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f,%.3f", c.x, c.y);
  return text;
}

// Clicks the points in order (each its own step, so that every click is taken by the input that
// asks for it), then runs then.
void ClickAll(std::vector<Coord> pts, std::function<void()> then) {
  if (pts.empty()) return Then(then);
  const Coord p = pts.front();
  pts.erase(pts.begin());
  ClickPlan(p);
  Then([pts, then] { ClickAll(pts, then); });
}

// The element drawn by tool with the clicks, selected with the arrow at pick, then the tool taken
// again; then runs then.
void DrawnAndSelected(int16_t tool, std::vector<Coord> clicks, Coord pick, std::function<void()> then) {
  if (!ClickTool(tool)) return e2e::QuitByMenu();
  Then([=] {
    ClickAll(clicks, [=] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([=] {
        ClickPlan(pick);
        Then([=] {
          if (!ClickTool(tool)) return e2e::QuitByMenu();
          Then(then);
        });
      });
    });
  });
}

void NoteSection(const std::string& key) {
  Finding(key + " sections", e2e::CountLiveElems(kCutPlaneType));
  const int32_t ind = e2e::FirstLiveElem(kCutPlaneType);
  if (ind <= 0) return;
  const CutPlane* c = reinterpret_cast<const CutPlane*>(GetElemRec(kCutPlaneType, ind));
  std::string pts;
  for (int32_t i = 0; i < c->pointCount && i < 10; ++i) pts += Pt(c->pts[i]) + " ";
  Finding(key + " points", pts);
  FindingReal(key + " depth", c->depth);
}

// A section line from (0, 0) to (6, 0) with its depth 3 to the left, its segment dragged up by 1.
void SectionSegmentMoved() {
  DrawnAndSelected(kSectionTool, {{0, 0}, {6, 0}, {6, 0}, {3, 3}}, {1.5, 0}, [] {
    NoteSection("drawn");
    ClickAll({{1.5, 0}, {1.5, 1}}, [] {
      NoteSection("moved");
      CommandKey('z');
      Then([] {
        NoteSection("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

void NoteRoom(const std::string& key) {
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind <= 0) return;
  const Room* r = reinterpret_cast<const Room*>(GetElemRec(kRoomType, ind));
  Finding(key + " stamp", Pt(r->pos));
  Finding(key + " offset", Pt(r->stampOffset));
}

// A 5 x 4 room drawn from (0, 0); its stamp (on the centre) dragged to (4, 3).
void RoomStampMoved() {
  DrawnAndSelected(kRoomTool, {{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, {2.5, 0}, [] {
    NoteRoom("drawn");
    ClickAll({{2.5, 2}, {4, 3}}, [] {
      NoteRoom("moved");
      CommandKey('z');
      Then([] {
        NoteRoom("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

void NoteOldRoof(const std::string& key) {
  Finding(key + " roofs", e2e::CountLiveElems(kOldRoofType));
  const int32_t ind = e2e::FirstLiveElem(kOldRoofType);
  if (ind <= 0) return;
  const OldRoof* r = reinterpret_cast<const OldRoof*>(GetElemRec(kOldRoofType, ind));
  Finding(key + " points", r->pointCount);
  const Coord* pts = GetNetMemoCoords(r->pointBlock);
  if (pts != nullptr && r->pointCount >= 4) Finding(key + " point 3", Pt(pts[3]));
}

// An old roof over a 5 x 4 rectangle; its corner (5, 4) dragged onto the corner (0, 4) of the
// same ring: the two points become one.
void OldRoofPointsMerged() {
  DrawnAndSelected(kOldRoofTool, {{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, {2.5, 0}, [] {
    NoteOldRoof("drawn");
    ClickAll({{5, 4}, {0, 4}}, [] {
      NoteOldRoof("merged");
      CommandKey('z');
      Then([] {
        NoteOldRoof("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

}  // namespace

class ElemEditProgram : public e2e::ProgramTest {};

TEST_F(ElemEditProgram, SectionSegmentDraggedAcrossMovesItAndTheDepthFollows) {
  const e2e::RunResult r = Run(SectionSegmentMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("drawn points"), "0.000,0.000 6.000,0.000 ") << r.Describe();
  EXPECT_NEAR(r.Real("drawn depth"), 3.0, 1e-9) << r.Describe();
  EXPECT_EQ(r.Int("moved sections"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved points"), "0.000,1.000 6.000,1.000 ") << r.Describe();
  EXPECT_NEAR(r.Real("moved depth"), 2.0, 1e-9) << r.Describe();
  EXPECT_EQ(r.Int("undone sections"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undone points"), "0.000,0.000 6.000,0.000 ") << r.Describe();
  EXPECT_NEAR(r.Real("undone depth"), 3.0, 1e-9) << r.Describe();
}

TEST_F(ElemEditProgram, RoomStampDraggedMovesTheStampAndItsOffset) {
  const e2e::RunResult r = Run(RoomStampMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("drawn stamp"), "2.500,2.000") << r.Describe();
  EXPECT_EQ(r.Int("moved rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved stamp"), "4.000,3.000") << r.Describe();
  EXPECT_EQ(r.Get("moved offset"), "1.500,1.000") << r.Describe();
  EXPECT_EQ(r.Get("undone stamp"), "2.500,2.000") << r.Describe();
  EXPECT_EQ(r.Get("undone offset"), "0.000,0.000") << r.Describe();
}

}  // namespace elem_edit_program_test

namespace elem_edit_program_test {

TEST_F(ElemEditProgram, OldRoofPointDroppedOnAPointOfItsRingMerges) {
  const e2e::RunResult r = Run(OldRoofPointsMerged);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  const int64_t drawn = r.Int("drawn points");
  EXPECT_GE(drawn, 8) << r.Describe();
  EXPECT_EQ(r.Get("drawn point 3"), "5.000,4.000") << r.Describe();
  EXPECT_EQ(r.Int("merged roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("merged points"), drawn - 1) << r.Describe();
  EXPECT_EQ(r.Get("merged point 3"), "0.000,4.000") << r.Describe();  // the kept point, at the drop
  EXPECT_EQ(r.Int("undone points"), drawn) << r.Describe();
  EXPECT_EQ(r.Get("undone point 3"), "5.000,4.000") << r.Describe();
}

}  // namespace elem_edit_program_test

namespace elem_edit_program_test {
namespace {

constexpr int16_t kRoofTool = 11;
constexpr int16_t kRoofMethodRef = 1129;

void NotePivot(const std::string& key) {
  Finding(key + " roofs", e2e::CountLiveElems(kNewRoofType));
  const int32_t ind = e2e::FirstLiveElem(kNewRoofType);
  if (ind <= 0) return;
  const NewRoof* r = reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, ind));
  Finding(key + " pivot", Pt(r->pivotBeg) + " " + Pt(r->pivotEnd));
  FindingReal(key + " height", r->pivotHeight);
  FindingReal(key + " slope", r->slopeAngle);
  Finding(key + " side", r->side);
}

// A roof turning about (0, 0) - (6, 0) over the rectangle below it, selected by its far edge; the
// roof tool then takes the pivot line's midpoint (or begin point) to the second place, with Caps
// Lock down on the second click when caps is set.
void PivotMoved(Coord pick, Coord to, bool caps) {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([=] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([=] {
      ClickAll({{0, 0}, {6, 0}, {3, -2}, {0, -1}, {6, -1}, {6, -4}, {0, -4}, {0, -1}}, [=] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([=] {
          ClickPlan({3, -4});
          Then([=] {
            NotePivot("drawn");
            if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
            Then([=] {
              ClickPlan(pick);
              tb::Point p{};
              if (!e2e::PlanPoint(to, &p)) return e2e::QuitByMenu();
              if (caps) tb::ScriptModifiedClick(p, tb::alphaLock);
              else e2e::ClickAt(p);
              e2e::Pause(tb::GetDblTime() + 1);
              Then([] {
                NotePivot("moved");
                CommandKey('z');
                Then([] {
                  NotePivot("undone");
                  e2e::QuitByMenu();
                });
              });
            });
          });
        });
      });
    });
  });
}

void PivotMidpointMoved() { PivotMoved({3, 0}, {3, 0.5}, false); }
void PivotMidpointMovedWithCaps() { PivotMoved({3, 0}, {3, 0.5}, true); }
void PivotBeginMoved() { PivotMoved({0, 0}, {-2, 0}, false); }

}  // namespace

TEST_F(ElemEditProgram, PivotMidpointDraggedMovesTheLineAndKeepsItsHeight) {
  const e2e::RunResult r = Run(PivotMidpointMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("drawn pivot"), "0.000,0.000 6.000,0.000") << r.Describe();
  EXPECT_EQ(r.Int("moved roofs"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved pivot"), "0.000,0.500 6.000,0.500") << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("moved height"), r.Real("drawn height")) << r.Describe();
  EXPECT_EQ(r.Get("undone pivot"), "0.000,0.000 6.000,0.000") << r.Describe();
}

TEST_F(ElemEditProgram, PivotMidpointDraggedWithCapsLockKeepsTheRoofPlane) {
  const e2e::RunResult r = Run(PivotMidpointMovedWithCaps);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("moved pivot"), "0.000,0.500 6.000,0.500") << r.Describe();
  // Moved by d = (0, 0.5) across a line along x (normal (0, 1)).
  const double want = r.Real("drawn height") +
                      0.5 * static_cast<double>(r.Int("drawn side")) * std::tan(r.Real("drawn slope") * 0.017453292519943295);
  EXPECT_NEAR(r.Real("moved height"), want, 1e-6) << r.Describe();  // findings carry 9 digits
  EXPECT_NE(r.Real("moved height"), r.Real("drawn height")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("undone height"), r.Real("drawn height")) << r.Describe();
}

TEST_F(ElemEditProgram, PivotBeginDraggedAlongTheLineLeavesTheEnd) {
  const e2e::RunResult r = Run(PivotBeginMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("moved pivot"), "-2.000,0.000 6.000,0.000") << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("moved height"), r.Real("drawn height")) << r.Describe();
}

}  // namespace elem_edit_program_test

namespace elem_edit_program_test {
namespace {

constexpr int16_t kSplineTool = 23;

void NoteSpline(const std::string& key) {
  Finding(key + " splines", e2e::CountLiveElems(kSplineType));
  const int32_t ind = e2e::FirstLiveElem(kSplineType);
  if (ind <= 0) return;
  const Spline* s = reinterpret_cast<const Spline*>(GetElemRec(kSplineType, ind));
  tb::Handle ph = nullptr, ih = nullptr;
  std::string pts;
  if (GetBezierMemo(s->bezier, &ph, &ih) && ph != nullptr) {
    const int32_t n = tb::GetHandleSize(ph) / static_cast<int32_t>(sizeof(Coord));
    for (int32_t i = 0; i < n; ++i) pts += Pt(reinterpret_cast<const Coord*>(*ph)[i]) + " ";
  }
  if (ph != nullptr) tb::DisposeHandle(ph);
  if (ih != nullptr) tb::DisposeHandle(ih);
  Finding(key + " points", pts);
}

// A closed spline through the corners of a 5 x 4 rectangle, selected at its corner (5, 4); the
// spline tool then takes point from to the place to.
void SplinePointMoved(Coord from, Coord to) {
  if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
  Then([=] {
    ClickAll({{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, [=] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([=] {
        ClickPlan({5, 4});
        Then([=] {
          NoteSpline("drawn");
          if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
          Then([=] {
            ClickAll({from, to}, [] {
              NoteSpline("moved");
              CommandKey('z');
              Then([] {
                NoteSpline("undone");
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

void SplinePointDragged() { SplinePointMoved({5, 4}, {6, 5}); }
void SplinePointMerged() { SplinePointMoved({0, 0}, {5, 0}); }

}  // namespace

TEST_F(ElemEditProgram, SplinePointDraggedMovesOnlyThatPoint) {
  const e2e::RunResult r = Run(SplinePointDragged);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn points"), "0.000,0.000 5.000,0.000 5.000,4.000 0.000,4.000 ") << r.Describe();
  EXPECT_EQ(r.Int("moved splines"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved points"), "0.000,0.000 5.000,0.000 6.000,5.000 0.000,4.000 ") << r.Describe();
  EXPECT_EQ(r.Get("undone points"), "0.000,0.000 5.000,0.000 5.000,4.000 0.000,4.000 ") << r.Describe();
}

TEST_F(ElemEditProgram, SplinePointDroppedOnItsNeighbourMergesWithIt) {
  const e2e::RunResult r = Run(SplinePointMerged);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("moved splines"), 1) << r.Describe();
  EXPECT_EQ(r.Get("moved points"), "5.000,0.000 5.000,4.000 0.000,4.000 ") << r.Describe();  // point 0 went
  EXPECT_EQ(r.Get("undone points"), "0.000,0.000 5.000,0.000 5.000,4.000 0.000,4.000 ") << r.Describe();
}

}  // namespace elem_edit_program_test

namespace elem_edit_program_test {
namespace {

// The closed spline through the rectangle's corners, selected; the spline tool then clicks the
// middle of its first segment (read from the curve itself).
void SplinePointInserted() {
  if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
  Then([] {
    ClickAll({{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}}, [] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        ClickPlan({5, 4});
        Then([] {
          NoteSpline("drawn");
          if (!ClickTool(kSplineTool)) return e2e::QuitByMenu();
          Then([] {
            const int32_t ind = e2e::FirstLiveElem(kSplineType);
            const Spline* s = reinterpret_cast<const Spline*>(GetElemRec(kSplineType, ind));
            tb::Handle ph = nullptr, ih = nullptr;
            Coord mid{};
            if (GetBezierMemo(s->bezier, &ph, &ih)) {
              EvalSplineCoord(reinterpret_cast<Coord**>(ph), reinterpret_cast<SplineDir**>(ih), &mid, 0.5);
            }
            if (ph != nullptr) tb::DisposeHandle(ph);
            if (ih != nullptr) tb::DisposeHandle(ih);
            Finding("clicked", Pt(mid));
            ClickAll({mid}, [] {
              NoteSpline("inserted");
              CommandKey('z');
              Then([] {
                NoteSpline("undone");
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

}  // namespace

TEST_F(ElemEditProgram, SplineSegmentClickedWithTheSplineToolGetsAPoint) {
  const e2e::RunResult r = Run(SplinePointInserted);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("inserted splines"), 1) << r.Describe();
  // Five points now, the new one on the curve where it was clicked (to the pixel).
  const std::string pts = r.Get("inserted points");
  EXPECT_EQ(std::count(pts.begin(), pts.end(), ' '), 5) << r.Describe();
  EXPECT_EQ(pts.rfind("0.000,0.000 ", 0), 0u) << r.Describe();
  EXPECT_EQ(r.Get("undone points"), "0.000,0.000 5.000,0.000 5.000,4.000 0.000,4.000 ") << r.Describe();
}

}  // namespace elem_edit_program_test
