// Item access: radio groups, rounding of values, tiny reals, hidden entry, hiding, dimming, item
// procedures, fonts and a list in a user item.
#include "dialogs/dialog_items.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialog_layer_fixture.h"
#include "platform/win32/host_windows.h"

namespace dialog_items_test {

namespace {

using namespace dlgtest;

// One call of an item procedure. The values are compared exactly, which suits the whole numbers
// used in the expected lists.
struct Call {
  int16_t item;
  double oldValue, newValue;
  bool operator==(const Call& o) const { return item == o.item && oldValue == o.oldValue && newValue == o.newValue; }
};
std::vector<Call> gCalls;
void Record(int16_t item, double oldValue, double newValue) { gCalls.push_back({item, oldValue, newValue}); }

class DItems : public DlgLayerTest {};

TEST_F(DItems, ARadioButtonTurnsOffTheOthersOfItsGroupOnly) {
  tb::DialogPtr d = OpenShown(kRadios);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(DItemRec(3)->radioGroup, 'a');
  EXPECT_EQ(DItemRec(8)->radioGroup, 0);
  char title[256];
  GetDItemCtlTitle(3, title);
  EXPECT_STREQ(title, "One") << "the group mark is cut from the title";
  for (int16_t item = 3; item <= 8; ++item) SetDItemProc(item, Record);
  // One button is turned on in group a, one in group b and one outside both, so that turning on
  // item 5 could disturb each of them. The calls and marks this causes are cleared before the real
  // step.
  SetDItemValue(3, false, 1);
  SetDItemValue(6, false, 1);
  SetDItemValue(8, false, 1);
  gCalls.clear();
  ClearDItemsChanged();

  SetDItemValue(5, true, 1);
  EXPECT_EQ(GetDItemLong(5), 1);
  EXPECT_EQ(GetDItemLong(3), 0);
  EXPECT_EQ(GetDItemLong(6), 1) << "group b keeps its button";
  EXPECT_EQ(GetDItemLong(8), 1) << "a button without a group is left alone";
  // The button turned off is reported before the one turned on. Item 4 was already off, so its
  // procedure is not called although it is marked as changed below.
  EXPECT_EQ(gCalls, (std::vector<Call>{{3, 1, 0}, {5, 0, 1}}));
  EXPECT_TRUE(IsDItemChanged(3));
  EXPECT_TRUE(IsDItemChanged(4)) << "every other button of the group is marked";
  EXPECT_FALSE(IsDItemChanged(6));
  CloseDlg();
}

TEST_F(DItems, LongValuesRoundHalvesAwayFromZeroAndTinyRealsAreZero) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  // Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. A value beyond the
  // 32-bit range, such as 1e12, stops at the largest integer instead of wrapping.
  const std::pair<double, int32_t> cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0, 0}, {1e12, INT32_MAX}};
  for (const auto& [value, rounded] : cases) {
    SetDItemValue(kRealField, false, value);
    EXPECT_EQ(GetDItemLong(kRealField), rounded) << value;
  }
  SetDItemValue(kRealField, false, 0.000001);
  // The tiny value is stored as exactly 0, not merely shown as 0.000.
  EXPECT_EQ(GetDItemValue(kRealField), 0);
  EXPECT_EQ(Shown(d, kRealField), "0.000");
  // Rounding belongs to GetDItemLong. An integer field cuts the fraction when the value is set, so
  // 7.9 is stored and shown as 7, not 8.
  SetDItemValue(kIntField, false, 7.9);
  EXPECT_EQ(GetDItemValue(kIntField), 7) << "integer fields truncate";
  EXPECT_EQ(Shown(d, kIntField), "7");
  CloseDlg();
}

TEST_F(DItems, NumberChangesCallTheProcedureOnlyBeyondTheTolerance) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  gCalls.clear();
  SetDItemProc(kRealField, Record);
  SetDItemValue(kRealField, true, 10);
  // This differs from 10 by only 1e-9, which is within the tolerance and counts as the same value.
  SetDItemValue(kRealField, true, 10 * (1 + 1e-10));
  // A real change from 10 to 20, but with false as the second argument the procedure is not
  // called. Of the three settings only the first, from 0 to 10, is recorded.
  SetDItemValue(kRealField, false, 20);
  EXPECT_EQ(gCalls, (std::vector<Call>{{kRealField, 0, 10}}));
  SetDItemProc(kDisabledField, Record);
  EXPECT_EQ(DItemRec(kDisabledField)->itemProc, EmptyDItemProc) << "an edit item with the disable bit keeps none";
  SetDItemProc(kRealField, nullptr);
  // A null procedure is replaced by EmptyDItemProc, so the item still has a procedure that can be
  // called without a test for null.
  EXPECT_EQ(DItemRec(kRealField)->itemProc, EmptyDItemProc);
  CloseDlg();
}

TEST_F(DItems, HiddenEntryShowsFillCharactersAndKeepsTheText) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  SetDItemHiddenEntry(kTextField, true, '*');
  SetDItemText(kTextField, "abc");
  EXPECT_EQ(Shown(d, kTextField), "***");
  EXPECT_EQ(Text(kTextField), "abc");
  char hidden[256];
  // The result tells whether the item has hidden entry at all; kRealField has none, so the same
  // call answers false for it.
  EXPECT_TRUE(GetHiddenDItemText(kTextField, tb::editText, hidden));
  EXPECT_STREQ(hidden, "abc");
  EXPECT_FALSE(GetHiddenDItemText(kRealField, tb::editText, hidden));
  // The real text holds 69 characters.
  const std::string longText(100, 'x');
  SetDItemText(kTextField, longText.c_str());
  // The field's display is cut along with the kept text, so 100 characters give 69 of each and one
  // fill character still stands for one real character.
  EXPECT_EQ(Text(kTextField), std::string(69, 'x'));
  EXPECT_EQ(Shown(d, kTextField), std::string(69, '*'));
  CloseDlg();
}

TEST_F(DItems, HidingMovesTheItemOutOfSightOnce) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  const tb::Rect before = DItemRectOf(d, kCheckBox);
  HideDItem(kCheckBox, true);
  const tb::Rect hidden = DItemRectOf(d, kCheckBox);
  // A hidden item keeps its size and is moved 16384 to the right. Moving it twice would add 32768,
  // more than a 16-bit coordinate can hold, so a second hide must do nothing.
  EXPECT_EQ(hidden.left, before.left + 16384);
  EXPECT_FALSE(IsDItemVisible(d, kCheckBox));
  HideDItem(kCheckBox, true);
  EXPECT_EQ(DItemRectOf(d, kCheckBox).left, hidden.left) << "hiding a hidden item changes nothing";
  HideDItem(kCheckBox, false);
  // The second call must not move the item again either, or it would end 16384 too far to the
  // left.
  HideDItem(kCheckBox, false);
  EXPECT_EQ(DItemRectOf(d, kCheckBox).left, before.left);

  HideDItem(kRealField, true);
  // For an edit field the state is also read from the item's record, which must agree with what
  // IsDItemVisible finds in the dialog.
  EXPECT_EQ(DItemRec(kRealField)->hidden, 1);
  EXPECT_FALSE(IsDItemVisible(d, kRealField));
  HideDItem(kRealField, false);
  EXPECT_EQ(DItemRec(kRealField)->hidden, 0);
  EXPECT_TRUE(IsDItemVisible(d, kRealField));
  CloseDlg();
}

TEST_F(DItems, DimmingAndLimits) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  GrayDItem(kCheckBox, true);
  // 255 is the highlight value that marks a whole control as inactive, and 0 is the normal state.
  EXPECT_EQ((**Control(d, kCheckBox)).contrlHilite, 255);
  GrayDItem(kCheckBox, false);
  EXPECT_EQ((**Control(d, kCheckBox)).contrlHilite, 0);
  w32::HWND label = w32::GetDlgItem(w32::GetWindowHWND(d), 3);
  ASSERT_NE(label, nullptr);
  // The label is checked as enabled first, so that the 0 after dimming shows a change and not a
  // window that was disabled from the start.
  EXPECT_NE(w32::IsWindowEnabled(label), 0);
  GrayDItem(3, true);
  EXPECT_EQ(DItemRec(3)->grayed, 1);
  EXPECT_EQ(w32::IsWindowEnabled(label), 0) << "its Windows window is disabled with it";
  GrayDItem(3, false);
  EXPECT_NE(w32::IsWindowEnabled(label), 0);

  SetDItemMin(kScrollBar, 10);
  SetDItemMax(kScrollBar, 50);
  EXPECT_EQ(GetDItemMin(kScrollBar), 10);
  EXPECT_EQ(GetDItemMax(kScrollBar), 50);
  // Lowering the maximum to 50 pulls the bar's value down to it, as the value it had lay above.
  EXPECT_EQ(GetDItemValue(kScrollBar), 50) << "the value is kept within the new limits";
  SetDItemMax(kRealField, 2.75);
  EXPECT_EQ(GetDItemMax(kRealField), 2.75);
  SetDItemMin(kIntField, -4.7);
  // The fraction is cut towards zero, so -4.7 gives -4 and not -5, while the real field above
  // keeps its 2.75.
  EXPECT_EQ(GetDItemMin(kIntField), -4);
  EXPECT_EQ(GetDItemMin(kDisabledField), 0) << "an edit item with the disable bit gives 0";
  EXPECT_EQ(GetDItemMax(kTextField), 0);
  CloseDlg();
}

TEST_F(DItems, FontsOfTextItems) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  tb::SetPort(d);
  SetDItemSmallFont(3);
  int16_t font = -1, size = -1;
  GetDItemFont(3, &font, &size);
  EXPECT_EQ(font, 1);
  EXPECT_EQ(size, emu::FontSize_9);
  // The font is read a second time from the Dialog Manager, because the item's own record could be
  // right while the text is still drawn in another font.
  int16_t dmFont = -1, dmSize = -1;
  tb::GetDialogItemFontNum(d, 3, &dmFont, &dmSize);
  EXPECT_EQ(dmFont, 1) << "the Dialog Manager draws the item in it";
  EXPECT_EQ(dmSize, emu::FontSize_9);
  // Both are set back to -1, a value the call would not give for a font, so it can be seen that a
  // check box leaves them untouched.
  font = size = -1;
  GetDItemFont(kCheckBox, &font, &size);
  EXPECT_EQ(font, -1) << "other kinds leave the outs";
  CloseDlg();
}

TEST_F(DItems, AListInAUserItemKeepsItsSelectedRow) {
  tb::DialogPtr d = OpenShown(kNumbers);
  ASSERT_NE(d, nullptr);
  tb::ListHandle list = nullptr;
  NewDItemList(kUserItem, 8, 0, emu::ListSize_16, true, false, false, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(DItemRec(kUserItem)->subKind, kUserList);
  // A list with no selected row has the value -1, since 0 would mean its first row.
  EXPECT_EQ(GetDItemValue(kUserItem), -1);
  EXPECT_EQ((**list).dataBounds.bottom, 8);
  SetDItemValue(kUserItem, true, 3);
  tb::Cell c{0, 0};
  ASSERT_TRUE(tb::LGetSelect(tb::kTrue, &c, list));
  EXPECT_EQ(c.v, 3);
  EXPECT_TRUE(IsDItemChanged(kUserItem));
  SetDItemValue(kUserItem, true, 5);
  // The search runs forward from the given cell, so it must start at the top again: if row 3 were
  // still selected, it would be found before row 5.
  c = tb::Cell{0, 0};
  ASSERT_TRUE(tb::LGetSelect(tb::kTrue, &c, list));
  EXPECT_EQ(c.v, 5) << "the old row is deselected";
  // The list keeps a view rectangle of its own, apart from the item's, so hiding has to move both
  // by the same 16384 and showing has to bring both back.
  const tb::Rect view = (**list).rView;
  HideDItem(kUserItem, true);
  EXPECT_EQ((**list).rView.left, view.left + 16384) << "the list moves out of sight with its item";
  HideDItem(kUserItem, false);
  EXPECT_EQ((**list).rView.left, view.left);
  CloseDlg();  // disposes the list with the dialog
}

}  // namespace

}  // namespace dialog_items_test
