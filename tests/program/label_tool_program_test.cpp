// The label tool through the real program: its button clicked, the anchor, the leader's bend and the
// text's place clicked in the plan window, and the text typed into the label text dialog (1254); the
// free label made is read from the database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"

namespace label_tool_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kLabelTool = 18;
constexpr int16_t kLabelTextDlg = 1254;
constexpr int16_t kEditMenu = 130;

void NoteLabel(const std::string& key) {
  Finding(key + " labels", CountLiveElems(kLabelType));
  const int32_t ind = e2e::FirstLiveElem(kLabelType);
  if (ind <= 0) return;
  Label l;
  std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
  Finding(key + " text", std::string(l.text, strnlen(l.text, sizeof l.text)));
  Finding(key + " owner", l.owner);
  FindingReal(key + " anchor x", l.pointerPt1.x);
  FindingReal(key + " anchor y", l.pointerPt1.y);
  FindingReal(key + " bend x", l.elbow.x);
  FindingReal(key + " bend y", l.elbow.y);
  FindingReal(key + " text x", l.pointerPt2.x);
  FindingReal(key + " text y", l.pointerPt2.y);
  FindingReal(key + " angle", l.dirAng);
}

// The anchor at (1, 1), the bend at (2, 2), the text's place clicked at (4, 3): the settings' leader
// angle (0) keeps the second leg horizontal. The dialog is answered as the test says; then Undo.
void LabelPlaced(std::vector<tb::ModalStep> answer) {
  tb::AnswerModal(kLabelTextDlg, answer);
  if (!ClickTool(kLabelTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    if (!ClickPlan({1, 1}) || !ClickPlan({2, 2}) || !ClickPlan({4, 3})) return e2e::QuitByMenu();
    e2e::AfterModal(kLabelTextDlg, 0, [] {
      e2e::NoteModals();
      NoteLabel("placed");
      e2e::ScriptMenuChoice(kEditMenu, 1);
      Then([] {
        Finding("labels after undo", CountLiveElems(kLabelType));
        e2e::QuitByMenu();
      });
    });
  });
}

class LabelToolProgram : public e2e::ProgramTest {};

TEST_F(LabelToolProgram, AFreeLabelTakesTheTypedTextAndAHorizontalSecondLeg) {
  const e2e::RunResult r =
      Run([] { LabelPlaced({tb::TypeIntoItem(3, "Door A"), tb::ClickItem(1)}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kLabelTool) << r.Describe();
  ASSERT_EQ(r.Int("placed labels"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed text"), "Door A") << r.Describe();
  EXPECT_EQ(r.Int("placed owner"), -1) << r.Describe();
  EXPECT_NEAR(r.Real("placed anchor x"), 1.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("placed anchor y"), 1.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("placed bend x"), 2.0, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("placed bend y"), 2.0, 1e-6) << r.Describe();
  // The text's place lies on the horizontal through the bend, beyond it towards the click.
  EXPECT_NEAR(r.Real("placed text y"), 2.0, 1e-6) << r.Describe();
  EXPECT_GT(r.Real("placed text x"), 3.0) << r.Describe();
  EXPECT_NEAR(r.Real("placed angle"), 0.0, 1e-9) << r.Describe();
  // One undo step takes the label back.
  EXPECT_EQ(r.Int("labels after undo"), 0) << r.Describe();
}

TEST_F(LabelToolProgram, CancelInTheTextDialogLeavesNoLabel) {
  const e2e::RunResult r = Run([] { LabelPlaced({tb::TypeIntoItem(3, "Gone"), tb::ClickItem(2)}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("placed labels"), 0) << r.Describe();
  EXPECT_EQ(r.Int("labels after undo"), 0) << r.Describe();
}

// A text longer than a label holds is cut to its 25 characters.
TEST_F(LabelToolProgram, ATextLongerThanALabelHoldsIsCut) {
  const std::string longText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const e2e::RunResult r = Run([] { LabelPlaced({tb::TypeIntoItem(3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                                                 tb::ClickItem(1)}); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("placed labels"), 1) << r.Describe();
  EXPECT_EQ(r.Get("placed text"), longText.substr(0, 25)) << r.Describe();
}

}  // namespace

}  // namespace label_tool_program_test
