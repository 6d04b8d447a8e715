// The small dialogs of the tool action on a clicked element, answered as a user would: the action,
// its length (remembered from the last OK) and the check box that excludes the span action, and the
// one switch of the second dialog.

#include "dialogs/click_dialogs.h"

#include <gtest/gtest.h>

#include "dialogs/dialog_layer_fixture.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"

namespace click_dialogs_test {

namespace {

using dlgtest::DlgLayerTest;

// A pause longer than the double-click time: two clicks in a row would make a double click.
tb::ModalStep Gap() { return tb::PauseModal(60); }

class ClickDialogs : public DlgLayerTest {
 protected:
  void SetUp() override {
    DlgLayerTest::SetUp();
    SetDlgUnits(1, 3, 3);  // lengths in metres
  }
  static constexpr tb::Point kAt{200, 300};
};

TEST_F(ClickDialogs, TheActionAndItsLengthAreTakenOnOKAndTheLengthIsRemembered) {
  int16_t choice = 0;
  double length = 0.0;
  bool check = false;
  tb::AnswerModal(1243, {tb::ClickItem(8), tb::TypeIntoItem(9, "2.5"), tb::ClickItem(10), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickOptionsDlg(&choice, &length, &check, false, true, kAt));
  EXPECT_EQ(choice, 3);
  EXPECT_DOUBLE_EQ(length, 2.5);
  EXPECT_TRUE(check);
  // Another action shows the length of the last OK; Cancel changes nothing.
  choice = 0;
  double other = 9.0;
  tb::AnswerModal(1243, {tb::ClickItem(6), tb::TypeIntoItem(9, "7"), tb::ClickItem(2)});
  EXPECT_FALSE(ClickOptionsDlg(&choice, &other, &check, false, true, kAt));
  EXPECT_EQ(choice, 0);
  EXPECT_DOUBLE_EQ(other, 9.0);
  tb::AnswerModal(1243, {tb::ClickItem(1)});
  ASSERT_TRUE(ClickOptionsDlg(&choice, &other, &check, false, true, kAt));
  EXPECT_DOUBLE_EQ(other, 2.5) << "the remembered length, not the one given for another action";
}

TEST_F(ClickDialogs, TheSpanActionAndTheCheckBoxExcludeEachOther) {
  int16_t choice = 0;
  double length = 1.0;
  bool check = true;
  // The span action clears the box.
  tb::AnswerModal(1243, {tb::ClickItem(10), Gap(), tb::ClickItem(7), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickOptionsDlg(&choice, &length, &check, false, true, kAt));
  EXPECT_EQ(choice, 2);
  EXPECT_FALSE(check);
  // Given as choice 2 the box starts off and dimmed: a click on it changes nothing.
  check = true;
  tb::AnswerModal(1243, {tb::ClickItem(10), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickOptionsDlg(&choice, &length, &check, false, true, kAt));
  EXPECT_EQ(choice, 2);
  EXPECT_FALSE(check);
  // Without the span, choice 2 becomes 0 and radio 7 cannot be chosen; so too choices of 4 or more.
  for (int16_t given : {2, 7}) {
    choice = given;
    tb::AnswerModal(1243, {tb::ClickItem(7), Gap(), tb::ClickItem(1)});
    ASSERT_TRUE(ClickOptionsDlg(&choice, &length, &check, true, true, kAt));
    EXPECT_EQ(choice, 0) << given;
  }
  choice = 1;
  tb::AnswerModal(1243, {tb::ClickItem(7), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickOptionsDlg(&choice, &length, &check, false, false, kAt));
  EXPECT_EQ(choice, 1);
}

TEST_F(ClickDialogs, TheFlagFollowsItsRadios) {
  bool flag = true;
  tb::AnswerModal(1244, {tb::ClickItem(6), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickFlagDlg(&flag, kAt));
  EXPECT_FALSE(flag);
  tb::AnswerModal(1244, {tb::ClickItem(5), Gap(), tb::ClickItem(2)});
  EXPECT_FALSE(ClickFlagDlg(&flag, kAt));
  EXPECT_FALSE(flag);
  tb::AnswerModal(1244, {tb::ClickItem(5), Gap(), tb::ClickItem(1)});
  ASSERT_TRUE(ClickFlagDlg(&flag, kAt));
  EXPECT_TRUE(flag);
}

}  // namespace

}  // namespace click_dialogs_test
