// A whole dialog on the headless screen: opened with OpenDlg, typed into by the rig's answer, taken
// over on Return with the decimal separator of the international resource, and drawn with a dimmed
// label in gray and no pixel of a hidden field.
#include <gtest/gtest.h>

#include "dialog_layer_fixture.h"
#include "platform/win32/system_info.h"

namespace end_to_end_test {

namespace {

using namespace dlgtest;
using uitest::Pixel;
using uitest::Sys;

class EndToEnd : public DlgLayerTest {};

TEST_F(EndToEnd, TypedNumberWithACommaComesBackAsTheValue) {
  AddRaw("itl0", 0, std::string(",\0", 2));
  tb::DialogPtr d = OpenDlg(kEntry, kPlaceStored);
  ASSERT_NE(d, nullptr);
  constexpr int16_t kLabel = 3, kValue = 4, kSecret = 5;
  GrayDItem(kLabel, true);
  HideDItem(kSecret, true);
  tb::Rect secret{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, kSecret, &secret));
  tb::OffsetRect(&secret, -16384, 0);  // where it would be shown
  ShowDlg();
  tb::AnswerModal(kEntry, {tb::TypeIntoItem(kValue, "2,5"), tb::PressModalKey(13)});
  int16_t hit = 0;
  for (int turns = 0; turns < 200 && hit != 1 && hit != 2; ++turns) tb::ModalDialog(GetDlgFilter(), &hit);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(GetDItemValue(kValue), 2.5);
  EXPECT_TRUE(IsDItemChanged(kValue));
  Dump("entry");

  // The dimmed label: gray text and no black.
  tb::Rect label{};
  ASSERT_TRUE(tb::GetDialogItemGlobalRect(d, kLabel, &label));
  const tb::RGBColor gray = Sys(w32::COLOR_GRAYTEXT);
  const tb::RGBColor black{0, 0, 0};
  int grayPixels = 0, blackPixels = 0;
  for (int v = label.top; v < label.bottom; ++v) {
    for (int h = label.left; h < label.right; ++h) {
      const tb::RGBColor c = Pixel(h, v);
      grayPixels += c == gray ? 1 : 0;
      blackPixels += c == black ? 1 : 0;
    }
  }
  EXPECT_GT(grayPixels, 20);
  EXPECT_EQ(blackPixels, 0);

  // The hidden field: its frame and text are nowhere, only the dialog's face colour.
  const tb::RGBColor face = Sys(w32::COLOR_BTNFACE);
  int other = 0;
  for (int v = secret.top - 3; v < secret.bottom + 3; ++v) {
    for (int h = secret.left - 3; h < secret.right + 3; ++h) other += Pixel(h, v) == face ? 0 : 1;
  }
  EXPECT_EQ(other, 0);
  int dialogs = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) dialogs += tb::IsDialog(w) ? 1 : 0;
  CloseDlg();
  int after = 0;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) after += tb::IsDialog(w) ? 1 : 0;
  EXPECT_EQ(after, dialogs - 1) << "the dialog is disposed";
}

}  // namespace

}  // namespace end_to_end_test
