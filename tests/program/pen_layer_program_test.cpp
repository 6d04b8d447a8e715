// The pen and layer change and the settings of drafting elements through the real program: a line,
// an arc and a wall drawn, selected with the arrow tool, Options > the pen and layer change (or the
// settings of the selection) answered with a pen and a layer; every selected element changes in one
// undo step that Edit > Undo takes back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"

namespace pen_layer_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kLineTool = 21;
constexpr int16_t kArcTool = 22;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPenLayerItem = 21;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kPenLayerDlg = 2003;
constexpr int16_t kLineDlg = 1224;

// The live records of a type as hex, but for the time stamp of their last store.
std::string Bytes(ElemTypeCode type, size_t size) {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const auto* r = reinterpret_cast<const unsigned char*>(GetElemRec(type, i));
    if (static_cast<int8_t>(r[0]) <= 0) continue;
    for (size_t k = 0; k < size; ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : r[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}
std::string AllBytes() {
  return Bytes(kLineType, sizeof(Line)) + "|" + Bytes(kArcType, sizeof(Arc)) + "|" + Bytes(kWallType, sizeof(Wall));
}
// "pen layer" of the live records of a type.
std::string PenLayers(ElemTypeCode type) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h->state <= 0) continue;
    text += std::to_string(h->state) + " " + std::to_string(h->layer) + ";";
  }
  return text;
}
std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}
int16_t LiveLayer(ElemTypeCode type) {
  const int32_t ind = e2e::FirstLiveElem(type);
  return ind > 0 ? GetElemRec(type, ind)->layer : 0;
}
std::string LayerName(int16_t index) {
  char name[256] = {0};
  if (GetAttrName(kAttrLayer, index, name) != 0) return "";
  return name;
}

void NoteAll(const std::string& key) {
  Finding(key + " lines", PenLayers(kLineType));
  Finding(key + " arcs", PenLayers(kArcType));
  Finding(key + " walls", PenLayers(kWallType));
  Finding(key + " bytes", AllBytes());
  Finding(key + " steps", Steps());
}

// A line (0 0)-(5 0), a wall (0 3)-(5 3) and an arc about (-4 -3) of radius 2 from (-2 -3) to (-4 -1);
// then the scenario's next step.
void DrawLineWallArc(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({0, 3}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
          Then([] {
            if (!ClickTool(kArcTool)) return e2e::QuitByMenu();
            Then([] {
              if (!ClickPlan({-4, -3}) || !ClickPlan({-2, -3}) || !ClickPlan({-4, -1})) return e2e::QuitByMenu();
              Then([] {
                Finding("lines", e2e::CountLiveElems(kLineType));
                Finding("walls", e2e::CountLiveElems(kWallType));
                Finding("arcs", e2e::CountLiveElems(kArcType));
                gNext();
              });
            });
          });
        });
      });
    });
  });
}

// The arrow tool: a click on the line, Shift-clicks on the wall and on the arc.
void SelectThree(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
    Then([] {
      const double a = M_PI / 4;
      for (Coord c : {Coord{2.5, 3}, Coord{-4 + 2 * std::cos(a), -3 + 2 * std::sin(a)}}) {
        tb::Point p{};
        if (!e2e::PlanPoint(c, &p)) return e2e::QuitByMenu();
        tb::ScriptModifiedClick(p, tb::shiftKey);
        e2e::Pause(tb::GetDblTime() + 1);
      }
      Then([] { gNext(); });
    });
  });
}

void UndoThenQuit() {
  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
  Then([] {
    NoteAll("undone");
    e2e::QuitByMenu();
  });
}

void PenAndLayerOfThree() {
  DrawLineWallArc([] {
    SelectThree([] {
      NoteAll("before");
      // The second row of the layer list (rows 16 pixels high), apart from OK by more than a
      // double-click time.
      tb::AnswerModal(kPenLayerDlg, {tb::TypeIntoItem(7, "9"), tb::ClickItemAt(5, 20, 16 + 8),
                                     tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 1)), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kPenLayerItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kPenLayerDlg, 0, [] {
        NoteAll("after");
        Finding("layer name", LayerName(LiveLayer(kLineType)));
        UndoThenQuit();
      });
    });
  });
}

void PenLayerCancelled() {
  DrawLineWallArc([] {
    SelectThree([] {
      NoteAll("before");
      tb::AnswerModal(kPenLayerDlg, {tb::TypeIntoItem(7, "9"), tb::ClickItem(2)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kPenLayerItem)) return e2e::QuitByMenu();
      e2e::AfterModal(kPenLayerDlg, 0, [] {
        NoteAll("after");
        e2e::QuitByMenu();
      });
    });
  });
}

// Only the line selected: the settings command opens the line dialog; a pen typed there.
void LineSettingsByMenu() {
  DrawLineWallArc([] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
      Then([] {
        NoteAll("before");
        tb::AnswerModal(kLineDlg, {tb::TypeIntoItem(7, "7"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) return e2e::QuitByMenu();
        e2e::AfterModal(kLineDlg, 0, [] {
          NoteAll("after");
          UndoThenQuit();
        });
      });
    });
  });
}

class PenLayerProgram : public e2e::ProgramTest {};

TEST_F(PenLayerProgram, APenAndALayerChangeTheLineTheArcAndTheWallInOneUndoStep) {
  const e2e::RunResult r = Run(PenAndLayerOfThree);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("arcs"), 1) << r.Describe();
  // Pen 9 and the layer of the list's second row, which is not the layer they had.
  const std::string after = r.Get("after lines");
  ASSERT_EQ(after.substr(0, 2), "9 ") << r.Describe();
  EXPECT_NE(after, "9 1;") << r.Describe();
  EXPECT_FALSE(r.Get("layer name").empty()) << r.Describe();
  EXPECT_EQ(r.Get("after arcs"), after) << r.Describe();
  EXPECT_EQ(r.Get("after walls"), after) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "1001 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

TEST_F(PenLayerProgram, CancelChangesNothingAndLeavesNoStep) {
  const e2e::RunResult r = Run(PenLayerCancelled);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
}

TEST_F(PenLayerProgram, TheLineDialogChangesTheSelectedLineInOneStep) {
  const e2e::RunResult r = Run(LineSettingsByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after lines").substr(0, 2), "7 ") << r.Describe();
  // The arc and the wall were not selected.
  EXPECT_EQ(r.Get("after arcs"), r.Get("before arcs")) << r.Describe();
  EXPECT_EQ(r.Get("after walls"), r.Get("before walls")) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "521 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

}  // namespace

}  // namespace pen_layer_program_test
