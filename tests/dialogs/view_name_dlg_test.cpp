// The name of a stored view: dialog 817 takes the name typed (at most 31 characters) and is placed
// beside the views palette at the first of its places that stays on the screen.

#include "dialogs/view_name_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog_layer_fixture.h"
#include "platform/backend/headless.h"

namespace view_name_dlg_test {

namespace {

using dlgtest::DlgLayerTest;

class ViewNameDlg : public DlgLayerTest {};

TEST_F(ViewNameDlg, TheNameTypedIsTakenCutTo31) {
  char name[64] = "Front";
  tb::AnswerModal(817, {tb::TypeIntoItem(4, "Entrance seen from the garden gate at dusk"), tb::ClickItem(1)});
  ASSERT_TRUE(NameViewDlg(nullptr, name, sizeof name));
  EXPECT_EQ(std::string(name), std::string("Entrance seen from the garden gate at dusk").substr(0, 31));
  char small[6] = "";
  tb::AnswerModal(817, {tb::TypeIntoItem(4, "Terrace"), tb::ClickItem(2)});
  EXPECT_FALSE(NameViewDlg(nullptr, small, sizeof small)) << "Cancel";
  EXPECT_STREQ(small, "Terra") << "the name typed, within the buffer, even on Cancel";
}

TEST_F(ViewNameDlg, ThePlaceIsTheFirstOfNineThatStaysOnTheScreen) {
  const tb::Rect screen{0, 0, 768, 1024};
  const struct {
    tb::Rect palette, screen;
    bool fits;
    tb::Rect place;
  } cases[] = {
      // Room above the palette: centred on it, 15 pixels above its top.
      {{300, 400, 500, 600}, screen, true, {285, 360, 385, 640}},
      // At the top of the screen: the first place inside is 10 below the palette's top.
      {{10, 400, 210, 600}, screen, true, {20, 360, 120, 640}},
      // A low screen: no place over the palette fits; left of its right edge, 5 above its top.
      {{20, 0, 200, 700}, {0, 0, 125, 1024}, true, {15, 400, 115, 680}},
      // Nothing fits on a screen smaller than the dialog.
      {{10, 10, 20, 20}, {0, 0, 50, 50}, false, {}},
  };
  for (const auto& c : cases) {
    tb::Rect out{1, 2, 3, 4};
    ASSERT_EQ(PlaceBesidePalette(c.palette, 280, 100, c.screen, &out), c.fits) << c.palette.top << "," << c.palette.left;
    if (c.fits) {
      EXPECT_EQ(out.top, c.place.top) << c.palette.top << "," << c.palette.left;
      EXPECT_EQ(out.left, c.place.left);
      EXPECT_EQ(out.bottom, c.place.bottom);
      EXPECT_EQ(out.right, c.place.right);
    } else {
      EXPECT_EQ(out.top, 1) << "unchanged";
    }
  }
  tb::Rect out{};
  EXPECT_FALSE(PlaceBesidePalette(tb::Rect{5, 5, 5, 5}, 280, 100, screen, &out)) << "an empty palette rectangle";
}

}  // namespace

}  // namespace view_name_dlg_test
