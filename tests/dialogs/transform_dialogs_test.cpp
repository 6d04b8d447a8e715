// The multiply dialog with its warning on a tiny elevation step, and the elevation distance dialog,
// answered as a user would.

#include "dialogs/transform_dialogs.h"

#include <gtest/gtest.h>

#include "dialogs/dialog_layer_fixture.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"

namespace transform_dialogs_test {

namespace {

using dlgtest::DlgLayerTest;

class TransformDialogs : public DlgLayerTest {
 protected:
  void SetUp() override {
    DlgLayerTest::SetUp();
    SetDlgUnits(1, 3, 3);  // lengths in metres
  }
};

TEST_F(TransformDialogs, MultiplyTakesTheChoicesOnOK) {
  int16_t kind = 1, count = 1;
  double step = 0.0;
  uint8_t distribute = 0;
  // (Two clicks in a row would make a double click: the typing keeps them apart.)
  tb::AnswerModal(1212, {tb::ClickItem(6), tb::TypeIntoItem(12, "4"), tb::ClickItem(9), tb::ClickItem(1)});
  ASSERT_TRUE(MultiplyDlg(&kind, &count, &step, &distribute, true, true));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(distribute, 1);
  // Cancel changes nothing.
  tb::AnswerModal(1212, {tb::ClickItem(5), tb::TypeIntoItem(12, "9"), tb::ClickItem(2)});
  EXPECT_FALSE(MultiplyDlg(&kind, &count, &step, &distribute, true, true));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(count, 4);
}

TEST_F(TransformDialogs, ATinyElevationStepAsksFirst) {
  int16_t kind = 5, count = 2;
  double step = 0.0;
  uint8_t distribute = 0;
  // The warning's Cancel keeps the dialog up (which then ends with Cancel, having no answer left);
  // its Continue goes on.
  tb::AnswerModal(1212, {tb::TypeIntoItem(14, "0.005"), tb::ClickItem(1)});
  tb::AnswerModal(1229, {tb::ClickItem(2)});
  EXPECT_FALSE(MultiplyDlg(&kind, &count, &step, &distribute, true, true));
  EXPECT_EQ(step, 0.0);
  tb::AnswerModal(1212, {tb::TypeIntoItem(14, "0.005"), tb::ClickItem(1)});
  tb::AnswerModal(1229, {tb::ClickItem(1)});
  ASSERT_TRUE(MultiplyDlg(&kind, &count, &step, &distribute, true, true));
  EXPECT_EQ(kind, 5);
  EXPECT_NEAR(step, 0.005, 1e-12);
  int alerts = 0;
  for (const tb::ModalRecord& r : tb::GetModalLog()) alerts += r.id == 1229;
  EXPECT_EQ(alerts, 2);
}

TEST_F(TransformDialogs, ChoicesNotOfferedFallBackToMove) {
  int16_t kind = 5, count = 3;
  double step = 2.0;
  uint8_t distribute = 0;
  tb::AnswerModal(1212, {tb::ClickItem(7), tb::ClickItem(1)});
  ASSERT_TRUE(MultiplyDlg(&kind, &count, &step, &distribute, false, false));
  EXPECT_EQ(kind, 1) << "elevate is dimmed: the click does not choose it";
  EXPECT_EQ(step, 0.0);
}

TEST_F(TransformDialogs, DistanceOnOK) {
  double d = 1.0;
  tb::AnswerModal(1213, {tb::TypeIntoItem(4, "2.5"), tb::ClickItem(1)});
  ASSERT_TRUE(TransformDistanceDlg(&d));
  EXPECT_NEAR(d, 2.5, 1e-12);
  tb::AnswerModal(1213, {tb::TypeIntoItem(4, "7"), tb::ClickItem(2)});
  EXPECT_FALSE(TransformDistanceDlg(&d));
  EXPECT_NEAR(d, 2.5, 1e-12);
}

}  // namespace

}  // namespace transform_dialogs_test
