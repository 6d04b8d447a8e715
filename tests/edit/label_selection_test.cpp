// Labelling and unlabelling the selection: only the selected elements of the labelled types without
// a label get one (lines, dimensions and rooms are left alone), an undo takes the labels back,
// unlabelling a door removes its label and redraws its wall, an unusable label layer stops the
// command before it opens a step, and a label that cannot be made rolls the whole step back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/label_selection.h"
#include "edit/undo_redo.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "support/probe_drawers.h"
#include "undo_redo_fixture.h"

namespace label_selection_test {

namespace {

// Each test selects elements, runs DoLabelSelCmd and then reads the outcome from the element
// tables and the undo log, which are shared state that the base fixture sets up. Code 3 goes with
// true to add labels, code 4 with false to remove them. The label defaults are reset and put on
// layer 1 before a test, so a command has a usable label layer unless the test picks another.
class LabelSelection : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetToolDefaults();
    ToolDefaults().label.layer = 1;
  }
  void TearDown() override {
    // The ceiling is global to the toolbox, so it is lifted before the base teardown runs and
    // cannot carry over into the next test.
    tb::SetMemoryCeiling(0);
    ResetToolDefaults();
    DbOpsFixture::TearDown();
  }
  // Counts the records in use. A removed or undone label keeps its slot with a state of 0 or less,
  // so the table's element count alone would be too high. Records are numbered from 1.
  static int32_t LiveLabels() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(kLabelType, nullptr, false); ++i) n += State(kLabelType, i) > 0 ? 1 : 0;
    return n;
  }
  static int32_t WallLabel(int32_t w) { return R<Wall>(kWallType, w)->label; }
  // Walks the undo log until GetUndoEntry reports no entry and counts the begin markers, so a step
  // with many entries still counts once.
  static int32_t Steps() {
    int32_t n = 0;
    UndoEntry e{};
    for (int32_t i = 0; GetUndoEntry(i, &e); ++i) n += e.code == kStepBegCode ? 1 : 0;
    return n;
  }
  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
};

TEST_F(LabelSelection, OnlyUnlabelledElementsOfTheLabelledTypesGetALabel) {
  const int32_t bare = AddWallAt({0, 0}, {4, 0});
  const int32_t labelled = AddWallAt({0, 5}, {4, 5});
  DoLabelSelCmd(3, true);  // nothing selected: no labels yet, nothing to do
  ASSERT_EQ(LiveLabels(), 0);
  // This selection is not cleared later, so the labelled wall is still in it on the second run,
  // which is what tests that it is passed over.
  ASSERT_EQ(AppendSelElem(kWallType, labelled, 1), 0);
  DoLabelSelCmd(3, true);
  const int32_t first = WallLabel(labelled);
  ASSERT_GT(first, 0);
  const int32_t line = AddLineAt({0, -3}, {4, -3});
  const int32_t room = AddElem(kRoomType);
  ASSERT_EQ(AppendSelElem(kWallType, bare, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 1), 0);
  ASSERT_EQ(AppendSelElem(kRoomType, room, 1), 0);
  // Read after the first labelling, so the expected difference of one belongs to the second run
  // alone.
  const int32_t stepsBefore = Steps();
  DoLabelSelCmd(3, true);

  EXPECT_EQ(WallLabel(labelled), first) << "a labelled wall keeps its one label";
  const int32_t made = WallLabel(bare);
  ASSERT_GT(made, 0);
  EXPECT_EQ(LiveLabels(), 2);
  const Label& l = *R<Label>(kLabelType, made);
  EXPECT_EQ(l.owner, bare);
  EXPECT_EQ(l.ownerKind, kWallType);
  EXPECT_EQ(l.pointerPt1.x, 2.0);  // the wall's midpoint
  EXPECT_EQ(l.pointerPt1.y, 0.0);
  EXPECT_EQ(R<Room>(kRoomType, room)->label, 0);
  EXPECT_EQ(Steps(), stepsBefore + 1);
  // One wall from the first run plus the wall, line and room added since.
  EXPECT_EQ(SelListCount(), 4) << "the selection stays";

  Undo();
  EXPECT_EQ(WallLabel(bare), 0);
  EXPECT_LE(State(kLabelType, made), 0);
  EXPECT_EQ(WallLabel(labelled), first) << "the earlier step's label stays";
}

TEST_F(LabelSelection, UnlabellingADoorRemovesItsLabelAndRedrawsItsWall) {
  const int32_t wall = AddWallAt({0, 0}, {6, 0});
  const int32_t door = AddOpening(wall, 1);
  const int32_t label = R<Wind>(kDoorType, door)->label;
  ASSERT_GT(label, 0);
  ASSERT_GT(State(kLabelType, label), 0);
  // The label is tied back to the door by hand, so both directions of the link hold before the
  // command runs.
  R<Label>(kLabelType, label)->owner = door;
  R<Label>(kLabelType, label)->ownerKind = static_cast<uint8_t>(kDoorType);
  ASSERT_EQ(AppendSelElem(kDoorType, door, 1), 0);
  // Drops draws recorded during the setup; the counts below then come from the command alone.
  ClearProbeDraws();
  DoLabelSelCmd(4, false);

  EXPECT_EQ(R<Wind>(kDoorType, door)->label, 0);
  EXPECT_LE(State(kLabelType, label), 0);
  EXPECT_EQ(CountProbeDraws(kWallType, wall, true), 1) << "the wall is taken off";
  EXPECT_EQ(CountProbeDraws(kWallType, wall, false), 1) << "and drawn again without the label";
  EXPECT_EQ(CountProbeDraws(kLabelType, label, true), 0) << "the door's label is erased with its wall";

  // The undo must bring back the same label record, not a new one with the same content.
  Undo();
  EXPECT_EQ(R<Wind>(kDoorType, door)->label, label);
  EXPECT_GT(State(kLabelType, label), 0);
}

TEST_F(LabelSelection, UnusableLabelLayerStopsBothCommandsBeforeTheStep) {
  struct Case {
    const char* what;
    int16_t flags;
    bool add;
  };
  const Case cases[] = {{"hidden, label", kLayerHidden, true},
                        {"locked, label", kLayerLocked, true},
                        {"hidden, unlabel", kLayerHidden, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Elements of earlier rounds stay in the tables, but their selection must not. The step and
    // label counts are likewise read afresh in each round.
    ClearSelList();
    const int32_t wall = AddWallAt({0, 0}, {4, 0});
    // The new door already has a label and the wall has none, so either command has work to do and
    // an unchanged result can be put down to the layer.
    const int32_t door = AddOpening(wall, 1);
    ASSERT_EQ(AppendSelElem(kWallType, wall, 1), 0);
    ASSERT_EQ(AppendSelElem(kDoorType, door, 1), 0);
    ToolDefaults().label.layer = AddLayer(c.flags);
    const int32_t steps = Steps();
    const int32_t labels = LiveLabels();
    DoLabelSelCmd(c.add ? 3 : 4, c.add);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(LiveLabels(), labels);
    EXPECT_EQ(WallLabel(wall), 0);
    EXPECT_GT(R<Wind>(kDoorType, door)->label, 0);
  }
}

TEST_F(LabelSelection, ALabelThatCannotBeMadeRollsTheWholeStepBack) {
  const int32_t a = AddWallAt({0, 0}, {4, 0});
  const int32_t b = AddWallAt({0, 5}, {4, 5});
  ASSERT_EQ(AppendSelElem(kWallType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kWallType, b, 1), 0);
  const int32_t steps = Steps();
  // Set after the walls and the selection exist, because the limit is taken from the memory in use
  // at this moment; 16 more is too little for the labelling to succeed.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  DoLabelSelCmd(3, true);
  // Lifted before the checks, so they run without the limit.
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(LiveLabels(), 0);
  EXPECT_EQ(WallLabel(a), 0);
  EXPECT_EQ(WallLabel(b), 0);
  EXPECT_EQ(Steps(), steps) << "the rolled-back step is dropped";
}

}  // namespace

}  // namespace label_selection_test
