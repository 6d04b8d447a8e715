// The dialog bracket: nested dialogs and the current dialog window, balloon help ids, the pending-item
// queue, the counter text and 'STR ' texts.
#include "dialogs/dialog_bracket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/selection.h"
#include "dialog_layer_fixture.h"
#include "platform/toolbox/balloons.h"
#include "platform/toolbox/text.h"

namespace dialog_bracket_test {

namespace {

using namespace dlgtest;

class Bracket : public DlgLayerTest {};

// GetCurrDlgWin gives the window and GetCurrDlg the dialog of the current level; both must step
// back together when the inner dialog closes, and both must be null once the outer one is gone.
TEST_F(Bracket, ClosingANestedDialogMakesTheOuterOneCurrentAgain) {
  tb::DialogPtr outer = OpenDlg(kNumbers, kPlaceStored);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(GetCurrDlgWin(), outer);
  tb::DialogPtr inner = OpenDlg(kNested, kPlaceStored);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetCurrDlgWin(), inner);
  CloseDlg();
  EXPECT_EQ(GetCurrDlgWin(), outer);
  EXPECT_EQ(GetCurrDlg(), outer);
  // GetDItemLong is given only an item number and reads the current dialog, so the 3 stored in the
  // outer dialog can be read only if the close made that dialog current again.
  EXPECT_EQ(GetDItemLong(kIntField), 3) << "the outer dialog's items are reached again";
  CloseDlg();
  EXPECT_EQ(GetCurrDlgWin(), nullptr);
  EXPECT_EQ(GetCurrDlg(), nullptr);
}

TEST_F(Bracket, BalloonHelpFollowsTheDialogsAndRestartsAfterTen) {
  // The 'hdlg' is added under the number of kNumbers only. kNested gets none here, so opening it
  // inside kNumbers must switch the help id from kNumbers to -1.
  AddRaw("hdlg", kNumbers, std::string(4, '\0'));
  SetDlgHelpFacility(true, tb::CurResFile());
  ASSERT_NE(OpenDlg(kNumbers, kPlaceStored), nullptr);
  int16_t id = 0;
  tb::HMGetDialogResID(&id);
  EXPECT_EQ(id, kNumbers);
  ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  tb::HMGetDialogResID(&id);
  EXPECT_EQ(id, -1) << "a dialog without help removes the outer one's";
  CloseDlg();
  tb::HMGetDialogResID(&id);
  EXPECT_EQ(id, kNumbers) << "the outer dialog's help comes back";
  CloseDlg();
  EXPECT_EQ(GetDlgHelpDepth(), 0);

  // The help depth and the dialog depth part here: the help stack has ten entries, so the eleventh
  // open sets its depth to 1 while the dialog stack goes on to 11. The eleven closes must then
  // still bring the dialog stack to 0.
  for (int i = 0; i < 11; ++i) ASSERT_NE(OpenDlg(kNested, kPlaceStored), nullptr);
  EXPECT_EQ(GetDlgHelpDepth(), 1) << "the eleventh starts the help stack again at entry 1";
  EXPECT_EQ(GetDlgStackDepth(), 11) << "without losing a dialog";
  for (int i = 0; i < 11; ++i) CloseDlg();
  EXPECT_EQ(GetDlgStackDepth(), 0);
}

TEST_F(Bracket, PendingItemsComeBackLastInFirstOut) {
  // The item starts at -1 so that the 0 checked below shows that a failed pop writes to it.
  int16_t item = -1;
  EXPECT_FALSE(PopPendingItem(&item));
  EXPECT_EQ(item, 0);
  ClearPendingItems();
  PushPendingItem(3, 0, 1);
  PushPendingItem(5, 0, 1);
  PushPendingItem(7, 0, 1);
  EXPECT_TRUE(PopPendingItem(&item));
  EXPECT_EQ(item, 7);
  EXPECT_TRUE(PopPendingItem(&item));
  EXPECT_EQ(item, 5);
  EXPECT_TRUE(PopPendingItem(&item));
  EXPECT_EQ(item, 3);
  EXPECT_FALSE(PopPendingItem(&item));
  // A push that is cleared before the pop shows that ClearPendingItems drops waiting entries; the
  // earlier clear ran on a queue that was already empty.
  PushPendingItem(9, 0, 1);
  ClearPendingItems();
  EXPECT_FALSE(PopPendingItem(&item));
}

TEST_F(Bracket, APushWithoutMemoryIsSkipped) {
  // The queue must be empty first, or the pop at the end could return an older entry and hide
  // whether 4 was pushed.
  ClearPendingItems();
  // Only calls that resize a handle fail, which is what the push needs to grow its queue. The hook
  // stays in force until it is set to null, so it is removed before anything else is checked.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  PushPendingItem(4, 0, 1);
  tb::SetMemFaultHook(nullptr);
  int16_t item = -1;
  EXPECT_FALSE(PopPendingItem(&item)) << "nothing pushed, and the program goes on";
}

TEST_F(Bracket, CopyValueAndQueueSetsTheNextItemAndQueuesIt) {
  ASSERT_NE(OpenDlg(kNumbers, kPlaceStored), nullptr);
  ClearPendingItems();
  SetDItemProc(kTextField, CopyValueAndQueue);
  // The procedure is called directly with the old value 0 and the new value 42. It copies 42 to
  // kCountField, the next item, and queues that item rather than the one it was called for.
  CopyValueAndQueue(kTextField, 0, 42);
  EXPECT_EQ(GetDItemLong(kCountField), 42);
  int16_t item = 0;
  EXPECT_TRUE(PopPendingItem(&item));
  EXPECT_EQ(item, kCountField);
  CloseDlg();
}

TEST_F(Bracket, TheCounterShowsItsLabelAndIsRightAligned) {
  tb::DialogPtr d = OpenDlg(kNumbers, kPlaceStored);
  ASSERT_NE(d, nullptr);
  // The rectangle is taken before the call because the call moves the left edge to fit the text.
  const tb::Rect before = DItemRectOf(d, 3);
  // The total comes before the current number: 10 and 3 are shown as 3/10 after the label.
  SetDItemNumText(d, 3, 10, 3);
  const std::string shown = Shown(d, 3);
  EXPECT_EQ(shown, ListItemText(559, 9) + "3/10");
  int16_t font = 0, size = 0;
  GetDItemFont(3, &font, &size);
  EXPECT_EQ(font, 1);
  EXPECT_EQ(size, emu::FontSize_9);
  // TextWidth measures in the font of the current port, so the dialog's port must be set to the
  // counter's font and size first, or the width would belong to another font.
  tb::SetPort(d);
  tb::TextFont(1);
  tb::TextSize(emu::FontSize_9);
  const int16_t width = tb::TextWidth(shown.data(), 0, static_cast<int16_t>(shown.size()));
  RestoreStdTextState();
  const tb::Rect after = DItemRectOf(d, 3);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.left, after.right - 2 - width) << "the text ends 2 pixels before the right edge";

  // Some values have texts of their own. A total of 0 shows text 10 alone, and a number of -3
  // shows text 3 with the total only. Another negative number such as -9 counts as 0, giving 0/4.
  SetDItemNumText(d, 3, 0, 0);
  EXPECT_EQ(Shown(d, 3), ListItemText(559, 10));
  SetDItemNumText(d, 3, 4, -3);
  EXPECT_EQ(Shown(d, 3), ListItemText(559, 3) + "4");
  SetDItemNumText(d, 3, 4, -9);
  EXPECT_EQ(Shown(d, 3), ListItemText(559, 9) + "0/4");
  CloseDlg();
}

TEST_F(Bracket, ATextTooWideForItsItemEndsInTheEllipsis) {
  tb::DialogPtr d = OpenDlg(kNumbers, kPlaceStored);
  ASSERT_NE(d, nullptr);
  char fits[] = "Short";
  SetDItemTextFit(d, 3, fits);
  EXPECT_EQ(Shown(d, 3), "Short");
  char wide[] = "A name far too long to be shown in the narrow label of this dialog";
  SetDItemTextFit(d, 3, wide);
  const std::string shown = Shown(d, 3);
  // The length is compared with the literal and not with the buffer, so the check holds even if
  // the call shortens the text it is given.
  EXPECT_LT(shown.size(), std::strlen("A name far too long to be shown in the narrow label of this dialog"));
  // The cast is needed because 0x85 is 133, which a signed char holds as -123; the plain
  // comparison would then fail.
  EXPECT_EQ(static_cast<unsigned char>(shown.back()), 0x85) << "the ellipsis character";
  CloseDlg();
}

TEST_F(Bracket, StringResourcesAndTheirAbsence) {
  char text[256] = "x";
  GetCStr(text, 776);
  EXPECT_GT(std::strlen(text), 0u);
  // The buffer still holds the text of 776, so the empty result shows that an absent resource
  // clears it instead of leaving the old text.
  GetCStr(text, 31999);
  EXPECT_STREQ(text, "");
  // A 'STR ' whose length byte claims more than the resource holds gives what is there.
  AddRaw("STR ", 31000, std::string("\x20" "abc", 4));
  // The length byte 0x20 claims 32 characters but only three follow. The literal above is split
  // after it because a, b and c are hex digits and would otherwise be read as part of the escape.
  GetCStr(text, 31000);
  EXPECT_STREQ(text, "abc");
}

}  // namespace

}  // namespace dialog_bracket_test
