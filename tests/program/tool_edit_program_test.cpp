// Edits of labels, linear dimensions and cameras by their own tools through the real program: the
// element is made with its tool, selected with the arrow, then its tool is taken again and a press on
// one of its points with the next click moves that point. Each edit is one undo step, and Undo gives
// back the records byte for byte.
#include <gtest/gtest.h>

#include <cstddef>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/datetime.h"
#include "program/program_rig.h"

namespace tool_edit_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kLinDimTool = 12;
constexpr int16_t kLabelTool = 18;
constexpr int16_t kCameraTool = 26;
constexpr int16_t kLabelTextDlg = 1254;
constexpr int16_t kEditMenu = 130;

std::string Pt(Coord c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f,%.3f", c.x + 0.0, c.y + 0.0);
  return text;
}

// The bytes of every live record of the type, in table order, as hex; with keepTime false the
// head's time stamp is shown as zeros.
std::string LiveBytes(ElemTypeCode type, size_t size, bool keepTime = true) {
  std::string hex;
  char b[3];
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h == nullptr || h->state <= 0) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(h);
    for (size_t k = 0; k < size; ++k) {
      const bool time = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + sizeof h->modTime;
      std::snprintf(b, sizeof b, "%02x", time && !keepTime ? 0 : p[k]);
      hex += b;
    }
    hex += ' ';
  }
  return hex;
}

// The command ids of the undo steps, oldest first.
std::string UndoSteps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

// Clicks the points in order, each in its own pass, then runs then.
void ClickAll(std::vector<Coord> pts, std::function<void()> then) {
  if (pts.empty()) return Then(then);
  const Coord p = pts.front();
  pts.erase(pts.begin());
  ClickPlan(p);
  Then([pts, then] { ClickAll(pts, then); });
}

// With the element made, the arrow selects it at pick, the tool is taken again, note("before") runs,
// the press and the drop are clicked, note("edited") runs; then Undo and note("undone").
void SelectEditUndo(int16_t tool, Coord pick, Coord press, Coord drop, std::function<void(const std::string&)> note) {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([=] {
    ClickPlan(pick);
    Then([=] {
      if (!ClickTool(tool)) return e2e::QuitByMenu();
      Then([=] {
        note("before");
        Finding("steps before", UndoSteps());
        ClickAll({press, drop}, [=] {
          note("edited");
          Finding("steps edited", UndoSteps());
          if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
          Then([=] {
            note("undone");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// ---- label -----------------------------------------------------------------------------------------

void NoteLabel(const std::string& key) {
  Finding(key + " labels", e2e::CountLiveElems(kLabelType));
  Finding(key + " label bytes", LiveBytes(kLabelType, sizeof(Label)));
  const int32_t ind = e2e::FirstLiveElem(kLabelType);
  if (ind <= 0) return;
  Label l;
  std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
  Finding(key + " anchor", Pt(l.pointerPt1));
  Finding(key + " bend", Pt(l.elbow));
  Finding(key + " text at", Pt(l.pointerPt2));
}

// A free label with its anchor at (1, 1) and its bend at (2, 2); the label tool then takes the
// anchor along the leader's first leg to (0, 0).
void LabelAnchorMoved() {
  tb::AnswerModal(kLabelTextDlg, {tb::TypeIntoItem(3, "Hall"), tb::ClickItem(1)});
  if (!ClickTool(kLabelTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({2, 2}) || !ClickPlan({4, 3})) return e2e::QuitByMenu();
    e2e::AfterModal(kLabelTextDlg, 0, [] {
      SelectEditUndo(kLabelTool, {1, 1}, {1, 1}, {0, 0}, NoteLabel);
    });
  });
}

// ---- linear dimension ------------------------------------------------------------------------------

void NoteDim(const std::string& key) {
  Finding(key + " dims", e2e::CountLiveElems(kDimType));
  Finding(key + " dim bytes", LiveBytes(kDimType, sizeof(Dim)) + "/" + LiveBytes(kDimElemType, sizeof(DimElem)));
  std::string pts;
  for (int32_t i = 1; i <= GetElemCount(kDimElemType, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(kDimElemType, i);
    if (h == nullptr || h->state <= 0) continue;
    pts += Pt(reinterpret_cast<const DimElem*>(h)->pt) + " ";
  }
  Finding(key + " dim points", pts);
}

// A dimension of (0, 0) - (4, 0) with its line at y = 1; the dimension tool then takes the line by
// its first point up to y = 2.
void DimLineMoved() {
  if (!ClickTool(kLinDimTool)) return e2e::QuitByMenu();
  Then([] {
    ClickPlan({0, 0});
    Then([] {
      e2e::DoubleClickPlan({4, 0});
      Then([] {
        ClickAll({{2, 1}}, [] { SelectEditUndo(kLinDimTool, {0, 1}, {0, 1}, {0, 2}, NoteDim); });
      });
    });
  });
}

// ---- camera ----------------------------------------------------------------------------------------

void NoteCamera(const std::string& key) {
  Finding(key + " cameras", e2e::CountLiveElems(kCameraType));
  Finding(key + " camera bytes", LiveBytes(kCameraType, sizeof(Camera)) + "/" + LiveBytes(kCamSetType, sizeof(CamSet)));
  // The clock is a minute on after each look, so that a time stamp the edit or its undo leaves on a
  // record it gives back shows in the bytes.
  uint32_t now = 0;
  tb::GetDateTime(&now);
  tb::SetFixedDateTime(now + 60);
  const int32_t ind = e2e::FirstLiveElem(kCameraType);
  if (ind <= 0) return;
  Camera c;
  std::memcpy(&c, GetElemRec(kCameraType, ind), sizeof c);
  Finding(key + " camera", Pt({c.pos.x, c.pos.y}) + ">" + Pt({c.target.x, c.target.y}));
}

// A camera placed at (1, 1) looking at (4, 1); the camera tool then takes its target to (4, 3).
void CameraTargetMoved() {
  if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({4, 1})) return e2e::QuitByMenu();
    Then([] { SelectEditUndo(kCameraTool, {1, 1}, {4, 1}, {4, 3}, NoteCamera); });
  });
}

// The same camera's position taken to (2, 0).
void CameraPositionMoved() {
  if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({4, 1})) return e2e::QuitByMenu();
    Then([] { SelectEditUndo(kCameraTool, {1, 1}, {1, 1}, {2, 0}, NoteCamera); });
  });
}

// ---- fill vertex -----------------------------------------------------------------------------------

constexpr int16_t kFillTool = 20;

void NoteFill(const std::string& key) {
  Finding(key + " fills", e2e::CountLiveElems(kHatchType));
  Finding(key + " fill bytes", LiveBytes(kHatchType, sizeof(Hatch)));
  // Ink on the new edges (from (5, 0) to (6, 5) and on to (0, 4)) and inside the area the corner
  // swept, half a metre away from every old edge.
  Finding(key + " ink right", e2e::InkIn({5.45, 2.45}, {5.55, 2.55}));
  Finding(key + " ink top", e2e::InkIn({2.95, 4.45}, {3.05, 4.55}));
  Finding(key + " ink swept", e2e::InkIn({5.25, 3.35}, {5.45, 3.65}));
  const int32_t ind = e2e::FirstLiveElem(kHatchType);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  std::string text;
  if (ind > 0 && ReadPolyMemo(reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, ind))->poly.poly, &pts, &ends, &arcs)) {
    for (const Coord& c : pts) text += Pt(c) + " ";
  }
  Finding(key + " fill points", text);
}

// A 5 x 4 fill from (0, 0) with its area text at (2, 2), selected; the fill tool then takes its corner (5, 4) to (6, 5). The fill's
// old and new outlines are drawn only for the drawer's bookkeeping: the swept area is redrawn by the
// window's update.
void FillVertexMoved() {
  if (!ClickTool(kFillTool)) return e2e::QuitByMenu();
  Then([] {
    // The last click places the fill's area text.
    ClickAll({{0, 0}, {5, 0}, {5, 4}, {0, 4}, {0, 0}, {2, 2}}, [] {
      SelectEditUndo(kFillTool, {2.5, 0}, {5, 4}, {6, 5}, NoteFill);
    });
  });
}

}  // namespace

class ToolEditProgram : public e2e::ProgramTest {};

TEST_F(ToolEditProgram, LabelAnchorDraggedAlongItsLegIsOneUndoStep) {
  const e2e::RunResult r = Run(LabelAnchorMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before labels"), 1) << r.Describe();
  EXPECT_EQ(r.Get("before anchor"), "1.000,1.000") << r.Describe();
  EXPECT_EQ(r.Int("edited labels"), 1) << r.Describe();
  EXPECT_EQ(r.Get("edited anchor"), "0.000,0.000") << r.Describe();
  EXPECT_EQ(r.Get("edited bend"), r.Get("before bend")) << r.Describe();
  EXPECT_EQ(r.Get("edited text at"), r.Get("before text at")) << r.Describe();
  EXPECT_EQ(r.Get("steps edited"), r.Get("steps before") + "1016 ") << r.Describe();
  EXPECT_EQ(r.Get("undone label bytes"), r.Get("before label bytes")) << r.Describe();
}

TEST_F(ToolEditProgram, DimensionLineDraggedMovesEveryPointAndUndoGivesItBack) {
  const e2e::RunResult r = Run(DimLineMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before dims"), 1) << r.Describe();
  EXPECT_EQ(r.Get("before dim points"), "0.000,1.000 4.000,1.000 ") << r.Describe();
  EXPECT_EQ(r.Int("edited dims"), 1) << r.Describe();
  EXPECT_EQ(r.Get("edited dim points"), "0.000,2.000 4.000,2.000 ") << r.Describe();
  EXPECT_EQ(r.Get("steps edited"), r.Get("steps before") + "1014 ") << r.Describe();
  EXPECT_EQ(r.Get("undone dim bytes"), r.Get("before dim bytes")) << r.Describe();
}

TEST_F(ToolEditProgram, CameraTargetDraggedWithTheCameraToolIsOneUndoStep) {
  const e2e::RunResult r = Run(CameraTargetMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before cameras"), 1) << r.Describe();
  EXPECT_EQ(r.Get("before camera"), "1.000,1.000>4.000,1.000") << r.Describe();
  EXPECT_EQ(r.Int("edited cameras"), 1) << r.Describe();
  EXPECT_EQ(r.Get("edited camera"), "1.000,1.000>4.000,3.000") << r.Describe();
  EXPECT_EQ(r.Get("steps edited"), r.Get("steps before") + "1015 ") << r.Describe();
  EXPECT_EQ(r.Get("undone camera bytes"), r.Get("before camera bytes")) << r.Describe();
}

TEST_F(ToolEditProgram, CameraPositionDraggedWithTheCameraToolIsOneUndoStep) {
  const e2e::RunResult r = Run(CameraPositionMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before cameras"), 1) << r.Describe();
  EXPECT_EQ(r.Int("edited cameras"), 1) << r.Describe();
  EXPECT_EQ(r.Get("edited camera"), "2.000,0.000>4.000,1.000") << r.Describe();
  EXPECT_EQ(r.Get("steps edited"), r.Get("steps before") + "1015 ") << r.Describe();
  EXPECT_EQ(r.Get("undone camera bytes"), r.Get("before camera bytes")) << r.Describe();
}

TEST_F(ToolEditProgram, FillVertexDraggedIsRedrawnInItsNewPlaceAndUndone) {
  const e2e::RunResult r = Run(FillVertexMoved);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before fills"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before ink right"), 0) << r.Describe();
  EXPECT_EQ(r.Int("edited fills"), 1) << r.Describe();
  EXPECT_EQ(r.Get("edited fill points"), "0.000,0.000 0.000,0.000 5.000,0.000 6.000,5.000 0.000,4.000 0.000,0.000 ")
      << r.Describe();
  EXPECT_GT(r.Int("edited ink right"), 0) << r.Describe();
  EXPECT_GT(r.Int("edited ink top"), 0) << r.Describe();
  EXPECT_GT(r.Int("edited ink swept"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before ink swept"), 0) << r.Describe();
  EXPECT_EQ(r.Get("steps edited"), r.Get("steps before") + "1013 ") << r.Describe();
  EXPECT_EQ(r.Get("undone fill bytes"), r.Get("before fill bytes")) << r.Describe();
}

}  // namespace tool_edit_program_test
