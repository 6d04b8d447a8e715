// The vector output options of a 3D view: the cases that store fixed options without asking, and the
// dialog answered as a user would (the pop-ups that follow each other, the refusal of a drawing that
// shows nothing, OK and Cancel).
#include "dialogs/settings/display_opts_dlg.h"

#include <gtest/gtest.h>

#include "M/store/vect_out_opts.h"
#include "views3d/view3d_seams.h"
#include "platform/backend/headless.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "M/store/view3d_access.h"

namespace display_opts_dlg_test {

namespace {

constexpr int16_t kDlg = 760;
constexpr int16_t kAllOneAlert = 762;

int32_t ShadingAndContours() { return 0x40 | 0x80; }

class DisplayOptsDialog : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    StartAlertRig();
    ResetDisplayOptsSources();
    SetVectOut3D(VectOutSettings{2, 1, 1, 1, 1, 3});
    SetVectOutFlag2(1);
  }
  void TearDown() override {
    ResetDisplayOptsSources();
    ResetVectOut3D();
    StopAlertRig();
    UndoFixture::TearDown();
  }
  static VectOutSettings Options() {
    VectOutSettings o{};
    GetVectOut3D(&o);
    return o;
  }
  static std::vector<int16_t> Six(const VectOutSettings& o) {
    return {o.fillMode, o.contourMode, o.shadeMode, o.lineFlag, o.hatchFlag, o.lineMode};
  }
  static int Shown(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& r : ShownAlerts()) n += r.id == id;
    return n;
  }
};

// A view drawn as a pixel image takes all options as 1; a movie of a view that allows neither
// shading nor contours takes the fixed export options; neither shows the dialog.
TEST_F(DisplayOptsDialog, FixedOptionsWithoutADialog) {
  SetView3DMethod(12);
  EXPECT_TRUE(DoDisplayOptsDlg(false, 0, false));
  EXPECT_EQ(Six(Options()), (std::vector<int16_t>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(GetVectOutFlag2(), 0);

  SetView3DMethod(8);
  EXPECT_TRUE(DoDisplayOptsDlg(true, 4, true));
  EXPECT_EQ(Six(Options()), (std::vector<int16_t>{2, 1, 1, 2, 1, 3}));
  EXPECT_EQ(Shown(kDlg), 0);

  // With contours allowed the movie asks.
  GetDisplayOptsSources().view3DFlags = ShadingAndContours;
  tb::AnswerModal(kDlg, {tb::ClickItem(2)});
  EXPECT_FALSE(DoDisplayOptsDlg(true, 4, true));
  EXPECT_EQ(Shown(kDlg), 1);
}

// Fills, contours and shades all off while edges are drawn: alert 762, and the dialog stays up
// until the user cancels; Cancel changes nothing.
TEST_F(DisplayOptsDialog, ADrawingOfNothingIsRefusedAndCancelKeepsTheOptions) {
  SetView3DMethod(1);
  tb::AnswerModal(kAllOneAlert, {tb::ClickItem(1)});
  tb::AnswerModal(kDlg, {tb::PickPopupEntry(3, 1), tb::ClickItem(1), tb::ClickItem(2)});
  EXPECT_FALSE(DoDisplayOptsDlg(false, 0, false));
  EXPECT_EQ(Shown(kAllOneAlert), 1);
  EXPECT_EQ(Six(Options()), (std::vector<int16_t>{2, 1, 1, 1, 1, 3}));
  EXPECT_EQ(GetVectOutFlag2(), 1) << "nothing stored";
}

// Edges off; a fill chosen then draws the edges (all of them, 3) again; OK stores it.
TEST_F(DisplayOptsDialog, ThePopUpsFollowEachOtherAndOkStores) {
  SetView3DMethod(1);
  // (The rig places each pop-up pick by the item's value when the dialog comes up: the fill picked
  // after the edges must still hold that value then.)
  SetVectOut3D(VectOutSettings{1, 1, 1, 1, 1, 2});
  tb::AnswerModal(kDlg, {tb::PickPopupEntry(8, 1), tb::PickPopupEntry(3, 2), tb::ClickItem(1)});
  EXPECT_TRUE(DoDisplayOptsDlg(false, 0, false));
  EXPECT_EQ(Shown(kAllOneAlert), 0);
  EXPECT_EQ(Six(Options()), (std::vector<int16_t>{2, 1, 1, 1, 1, 3}));
  EXPECT_EQ(GetVectOutFlag2(), 0);

  // Method 14 keeps the surface lines on whatever the item says.
  SetView3DMethod(14);
  tb::AnswerModal(kDlg, {tb::ClickItem(1)});
  EXPECT_TRUE(DoDisplayOptsDlg(false, 0, false));
  EXPECT_EQ(Options().lineFlag, 2);
}

}  // namespace

}  // namespace display_opts_dlg_test
