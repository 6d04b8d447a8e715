// The fly-through's option dialog (1214) answered as a user would: a plan with stored views but no
// camera path takes the view path, Show only ends with the frame series, an output kind the target
// cannot take falls back to the frame series (a drawing kind for photo rendering, a movie kind
// without movie support), the FLC kind brings the depth to 256 colours, and both paths empty end at
// once without a dialog.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "render/animation/anim_options_dlg.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/sun_study.h"
#include "shell/run_state.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace anim_dialogs_test {

namespace {

constexpr int16_t kDlg = 1214;

class AnimOptionsDialog : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    ResetAnimDlgState();
    ResetAnimRun();
    AnimPictOptions() = AnimPictOptionsRec{};
    AnimRangeFirst() = 1;
    AnimRangeLast() = 1;
  }
  void TearDown() override {
    ClearStartFlags();
    ResetAnimDlgState();
    ResetAnimRun();
    StopAlertRig();
    UndoFixture::TearDown();
  }
  // The dialog with camera path counts (frames, cameras) and view path counts, answered by steps.
  static int16_t Run(const std::vector<tb::ModalStep>& steps, int32_t camFrames, int32_t camKeys, int32_t viewFrames,
                     int32_t viewKeys, uint8_t* useViewPath, int16_t* kind) {
    tb::AnswerModal(kDlg, steps);
    uint8_t keys = 0;
    int16_t dirRef = 0;
    char name[64] = "";
    *kind = -1;
    return AnimOptionsDlg(useViewPath, &keys, kind, viewFrames, viewKeys, camFrames, camKeys, &dirRef, name);
  }
};

TEST_F(AnimOptionsDialog, WithoutCamerasTheStoredViewsAreTakenAndShowOnlyGivesTheFrameSeries) {
  uint8_t view = 0;
  int16_t kind = 0;
  AnimRangeFirst() = 20;
  AnimRangeLast() = 30;
  EXPECT_EQ(Run({tb::ClickItem(3)}, 0, 0, 12, 3, &view, &kind), 0);
  EXPECT_EQ(view, 1);
  EXPECT_EQ(kind, 51);
  EXPECT_EQ(AnimRangeFirst(), 1);
  EXPECT_EQ(AnimRangeLast(), 12) << "a range that did not fit the path becomes the whole path";
  ASSERT_FALSE(ShownAlerts().empty());
  EXPECT_EQ(ShownAlerts().back().id, kDlg);
}

TEST_F(AnimOptionsDialog, BothPathsEmptyShowNoDialog) {
  uint8_t view = 0;
  int16_t kind = 0;
  uint8_t keys = 0;
  int16_t dirRef = 0;
  char name[64] = "";
  EXPECT_EQ(AnimOptionsDlg(&view, &keys, &kind, 0, 0, 0, 0, &dirRef, name), -1);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(AnimOptionsDialog, CancelChangesNothing) {
  uint8_t view = 0;
  int16_t kind = 0;
  AnimRangeFirst() = 2;
  AnimRangeLast() = 4;
  AnimRun().targetKind = kAnim3DWinKind;
  EXPECT_EQ(Run({tb::ClickItem(5), tb::ClickItem(2)}, 9, 3, 0, 0, &view, &kind), -1);
  EXPECT_EQ(kind, -1);
  EXPECT_EQ(AnimRun().targetKind, kAnim3DWinKind) << "the target goes back only with Save or Show only";
  EXPECT_EQ(AnimRangeFirst(), 2);
  EXPECT_EQ(AnimRangeLast(), 4);
}

// The kinds a target cannot take: a drawing kind for photo rendering, the movie kinds without movie
// support; the default entry (the frame series) is shown instead.
TEST_F(AnimOptionsDialog, AKindTheTargetCannotTakeFallsBackToTheFrameSeries) {
  const struct {
    int16_t remembered;
    int16_t target;
    bool noMovies;
  } cases[] = {{20, kAnimPictWinKind, false}, {57, kAnim3DWinKind, true}, {56, kAnimPictWinKind, true},
               {57, kAnim3DWinKind, false}, {20, kAnim3DWinKind, false}, {32, kAnimPictWinKind, false},
               {32, kAnim3DWinKind, false}};
  for (const auto& c : cases) {
    ResetAnimDlgState();
    if (c.noMovies) SetStartFlag(kStartFlagNoQuickTime);
    else ClearStartFlags();
    AnimDlgState().kindCamPath = c.remembered;
    AnimRun().targetKind = c.target;
    uint8_t view = 0;
    int16_t kind = 0;
    EXPECT_EQ(Run({tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
    const bool drawing = c.remembered == 20 || c.remembered == 32;
    const bool allowed = !(drawing && c.target == kAnimPictWinKind) && !(c.noMovies && c.remembered >= 56 && c.remembered <= 57);
    EXPECT_EQ(AnimDlgState().dlgKind, allowed ? c.remembered : 51) << c.remembered << " target " << c.target;
    EXPECT_EQ(AnimRun().targetKind, c.target);
  }
}

// FLC (entry 3) takes 8-bit frames: a depth of 24 bits becomes 8; AVI keeps 24 bits.
TEST_F(AnimOptionsDialog, TheFlcKindTakesEightBitFrames) {
  AnimPictOptions().depth = 24;
  uint8_t view = 0;
  int16_t kind = 0;
  EXPECT_EQ(Run({tb::PickPopupEntry(6, 3), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
  EXPECT_EQ(AnimDlgState().dlgKind, 62);
  EXPECT_EQ(AnimPictOptions().depth, 8);
  AnimPictOptions().depth = 24;
  EXPECT_EQ(Run({tb::PickPopupEntry(6, 4), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
  EXPECT_EQ(AnimDlgState().dlgKind, 57);
  EXPECT_EQ(AnimPictOptions().depth, 24);
}

// Without movie support the two movie entries (4 AVI, 5 the QuickTime format) are dimmed: picking
// them leaves the kind as it was; with support the same picks take them.
TEST_F(AnimOptionsDialog, WithoutMovieSupportTheMovieEntriesAreDimmed) {
  const struct {
    bool noMovies;
    int16_t entry;
    int16_t kind;
  } cases[] = {{true, 4, 51}, {true, 5, 51}, {false, 4, 57}, {false, 5, 56}};
  for (const auto& c : cases) {
    ResetAnimDlgState();
    if (c.noMovies) SetStartFlag(kStartFlagNoQuickTime);
    else ClearStartFlags();
    uint8_t view = 0;
    int16_t kind = 0;
    EXPECT_EQ(Run({tb::PickPopupEntry(6, c.entry), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
    EXPECT_EQ(AnimDlgState().dlgKind, c.kind) << "entry " << c.entry << (c.noMovies ? " without" : " with")
                                              << " movie support";
  }
}

// The FLC kind takes 8-bit frames only: the depth entries of more colours (1-3 and 6-8 of menu
// 509) are dimmed, so picking 24 bits keeps 8, while the 256-greys entry and dithering stay open.
TEST_F(AnimOptionsDialog, TheFlcKindDimsTheDepthsItCannotTake) {
  uint8_t view = 0;
  int16_t kind = 0;
  // The user's earlier choice: AVI in 24 bits.
  ASSERT_EQ(Run({tb::PickPopupEntry(6, 4), tb::PickPopupEntry(7, 7), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
  ASSERT_EQ(AnimPictOptions().depth, 24);
  EXPECT_EQ(Run({tb::PickPopupEntry(6, 3), tb::PickPopupEntry(7, 7), tb::ClickItem(11), tb::ClickItem(3)}, 9, 3,
                0, 0, &view, &kind),
            0);
  EXPECT_EQ(AnimDlgState().dlgKind, 62);
  EXPECT_EQ(AnimPictOptions().depth, 8) << "entry 7 (24 bits) is dimmed for FLC";
  EXPECT_EQ(AnimPictOptions().dither, 1) << "dithering stays enabled";
  EXPECT_EQ(Run({tb::PickPopupEntry(6, 3), tb::PickPopupEntry(7, 5), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind),
            0);
  EXPECT_EQ(AnimPictOptions().depth, 40) << "256 greys is an 8-bit depth";
}

// A range from 5 to 3 in the fields of the open dialog is refused with three beeps: the fields get
// the previous range back and the run keeps it; a valid range becomes the run's. Typing cannot make
// such a range (each field is bound by the other), so the fields are set as the program sets them.
TEST_F(AnimOptionsDialog, ABackwardRangeBeepsThriceAndThePreviousRangeHolds) {
  // The dialog opened for a camera path of 9 frames keeps 9 as the range's end.
  uint8_t view = 0;
  int16_t kind = 0;
  ASSERT_EQ(Run({tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
  ASSERT_EQ(AnimDlgState().dlgRangeMax, 9);
  AnimRangeFirst() = 2;
  AnimRangeLast() = 4;
  ASSERT_NE(OpenDlg(kDlg, kPlaceStored), nullptr);
  SetDItemValue(12, false, 0);
  SetDItemValue(13, false, 1);
  SetDItemValue(14, false, 5);
  SetDItemValue(16, false, 3);
  tb::ResetSysBeepCount();
  int16_t item = 1;
  EXPECT_FALSE(CheckAnimRange(&item));
  EXPECT_EQ(tb::GetSysBeepCount(), 3);
  EXPECT_EQ(GetDItemLong(14), 2);
  EXPECT_EQ(GetDItemLong(16), 4);
  EXPECT_EQ(AnimRangeFirst(), 2);
  EXPECT_EQ(AnimRangeLast(), 4);
  SetDItemValue(14, false, 3);
  SetDItemValue(16, false, 9);
  item = 3;
  EXPECT_TRUE(CheckAnimRange(&item));
  EXPECT_EQ(item, 2) << "Show only counts as the dialog's item 2";
  EXPECT_EQ(AnimRangeFirst(), 3);
  EXPECT_EQ(AnimRangeLast(), 9);
  SetDItemValue(16, false, 10);
  EXPECT_FALSE(CheckAnimRange(&item)) << "a range past the path's frames";
  CloseDlg();
}

// Typed into the dialog, a first frame past the last is held at the last, and Show only runs that.
TEST_F(AnimOptionsDialog, TheTypedRangeIsHeldInOrder) {
  AnimRangeFirst() = 2;
  AnimRangeLast() = 4;
  uint8_t view = 0;
  int16_t kind = 0;
  EXPECT_EQ(Run({tb::ClickItem(13), tb::TypeIntoItem(14, "5"), tb::ClickItem(3)}, 9, 3, 0, 0, &view, &kind), 0);
  EXPECT_EQ(AnimRangeFirst(), 4);
  EXPECT_EQ(AnimRangeLast(), 4);
}

// The sun study's dialog (1239): the span typed from 06:00 to 18:00 every 30 minutes gives 25
// frames; January 31 taken to February becomes February 28, which the plan's date keeps.
TEST_F(AnimOptionsDialog, TheSunStudysSpanAndDay) {
  SunPosState& date = *CurSunPosState();
  const SunPosState before = date;
  date.dayOfYear = 31;
  tb::AnswerModal(1239, {tb::ClickItem(18), tb::TypeIntoItem(31, "18"), tb::TypeIntoItem(28, "6"),
                         tb::TypeIntoItem(22, "0"), tb::TypeIntoItem(25, "0"), tb::TypeIntoItem(19, "30"),
                         tb::PickPopupEntry(34, 2), tb::ClickItem(12), tb::ClickItem(3)});
  int16_t kind = 0, first = 0, last = 0, start = 0, end = 0, step = 0, dirRef = 0;
  char name[64] = "";
  const int16_t result = SunDlg(&kind, &first, &last, &start, &end, &step, &dirRef, name);
  const int16_t day = date.dayOfYear;
  date = before;
  ASSERT_EQ(result, 0);
  EXPECT_EQ(kind, 51);
  EXPECT_EQ(start, 6 * 60);
  EXPECT_EQ(end, 18 * 60);
  EXPECT_EQ(step, 30);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 25);
  EXPECT_EQ(day, 31 + 28);
}

TEST(AnimDepthItems, CodesAndItemsOfTheDepthPopUp) {
  const int16_t codes[8] = {1, 4, 36, 8, 40, 16, 24, 32};
  for (int16_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(ItemToDepth(i), codes[i - 1]);
    EXPECT_EQ(DepthToItem(codes[i - 1]), i);
  }
  EXPECT_EQ(DepthToItem(7), 1) << "a code not in the table shows item 1";
  EXPECT_EQ(ItemToDepth(0), 1);
  EXPECT_EQ(ItemToDepth(9), 1);
}

}  // namespace

}  // namespace anim_dialogs_test
