// What the transform commands ask of the selection: the operation a reference point chooses, the
// tests for openings alone and nothing selected, and the redraw estimate against the drawing lists.

#include <gtest/gtest.h>

#include <cstring>

#include "base/handle_utils.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "edit/edit_xform.h"
#include "edit/xform_sel_tests.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace xform_sel_tests_test {

namespace {

class XformSelTestsTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    ClearShownAlerts();
  }
  void TearDown() override {
    DisposeSelFlags();
    ClearEditXform();
    XformOp() = XformOpState{};
    StopAlertRig();
    UndoFixture::TearDown();
  }
  // The flag arrays, sized by the tables as they are now.
  static void MakeFlags() {
    DisposeSelFlags();
    ASSERT_EQ(NewSelFlags(), 0);
  }
  // Selects records through their flags (what the transform frame reads).
  static void Select(ElemTypeCode type, int32_t ind) { SetElemSelFlag(type, ind, true); }
};

TEST_F(XformSelTestsTest, OpeningsAloneAndNothing) {
  const int32_t wall = AddWall();
  const int32_t door = AddOpening(wall, 1);
  const int32_t dim = AddElem(kDimType);
  MakeFlags();
  EXPECT_TRUE(NothingSel());
  Select(kDimType, dim);
  EXPECT_TRUE(NothingSel()) << "dimensions are not among the tested types";
  Select(kDoorType, door);
  EXPECT_TRUE(AnyOpeningSel());
  EXPECT_TRUE(OnlyOpeningsSel()) << "a door and a dimension";
  Select(kWallType, wall);
  EXPECT_FALSE(OnlyOpeningsSel()) << "a door and a wall";
  EXPECT_FALSE(NothingSel());
}

TEST_F(XformSelTestsTest, DragModeByKindAndSelection) {
  const int32_t wall = AddWall();
  const int32_t door = AddOpening(wall, 1);
  const int32_t wind = AddOpening(wall, 2);
  const int32_t dim = AddElem(kDimType);
  MakeFlags();
  int32_t opening = 0, outWall = -1;
  int16_t kind = 0;
  const Coord far{9000, 9000};  // no element near

  Select(kDimType, dim);
  CurEditXform().kind = kXformMove;
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpDims);
  EXPECT_EQ(outWall, 0);

  Select(kDoorType, door);
  CurEditXform().kind = kXformRotate;
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpOpenings) << "door and dimension rotated";

  SetElemSelFlag(kDoorType, door, false);
  Select(kWindType, wind);
  CurEditXform().kind = kXformMove;
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpNone) << "windows only, point off them";

  Select(kWallType, wall);
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpGeneral) << "a wall as well";
  CurEditXform().kind = kXformMirror;
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpGeneral);

  XformOp().firstStory = 0;
  XformOp().lastStory = 2;
  SetElemSelFlag(kWallType, wall, false);
  CurEditXform().kind = kXformMove;
  EXPECT_EQ(GetDragMode(&opening, &kind, far, &outWall), kXformOpGeneral) << "several stories: no tests";
}

TEST_F(XformSelTestsTest, DrawEstimateWeighsLabelsAndOpenings) {
  const int32_t wall = AddWall();
  const int32_t wind = AddOpening(wall, 2);  // with a label
  const int32_t line = AddElem(kLineType);
  MakeFlags();
  Select(kWallType, wall);
  Select(kWindType, wind);
  Select(kLineType, line);
  // Wall 1; window 1 + 4 (its text) + 4 (its label); line 1.
  EXPECT_EQ(CountSelDrawItems(nullptr, true), 11);
  // Without all types only the drafting types count.
  EXPECT_EQ(CountSelDrawItems(nullptr, false), 1);
  EXPECT_EQ(CountTypeDrawItems(GetElemCount(kLineType, nullptr, false), nullptr, kLineType), 1);
}

TEST_F(XformSelTestsTest, ListEntriesCountedByTheirLengths) {
  tb::Handle h = tb::NewHandleClear(64);
  ASSERT_NE(h, nullptr);
  const int32_t sizes[] = {16, 32, 16};
  int32_t at = 0;
  for (int32_t s : sizes) {
    DispRec r{};
    r.size = s;
    WriteDispRec(*h + at, r);
    at += s;
  }
  int32_t n = 5;
  CountListEntries(&n, h, 64);
  EXPECT_EQ(n, 8);
  CountListEntries(&n, nullptr, 64);
  CountListEntries(&n, h, 0);
  EXPECT_EQ(n, 8);
  EXPECT_TRUE(ShownAlerts().empty());
  // An entry of length 0 ends the walk with the common error alert.
  DispRec bad{};
  bad.size = 0;
  WriteDispRec(*h + 16, bad);
  n = 0;
  CountListEntries(&n, h, 64);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(ShownAlerts()[0].params[0].find(ListItemText(708, 4)), std::string::npos) << ShownAlerts()[0].params[0];
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace xform_sel_tests_test
