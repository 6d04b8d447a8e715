// The list definitions of attribute record cells, checked on the pixels they draw: the fill swatch
// from the record's bit pattern, the layer marks from its flags, the name bounded by the cell, and
// the inversion of a selected row.
#include "attributes/attr_list_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_menus.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"

namespace attr_list_draw_test {

namespace {

class AttrListDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAttrStore();
    StartAlertRig();
    RegisterAttrListDefs();
    const tb::Rect bounds{40, 40, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, nullptr, tb::kTrue, 0, reinterpret_cast<tb::WindowPtr>(-1), tb::kFalse, 0);
    tb::SetPort(window_);
  }
  void TearDown() override {
    if (list_ != nullptr) tb::LDispose(list_);
    if (window_ != nullptr) tb::DisposeWindow(window_);
    for (int16_t def : {kLayerListDef, kFillListDef, kAttrHeadListDef}) tb::RegisterListDef(def, nullptr);
    StopAlertRig();
    ResetAttrStore();
  }
  void MakeList(int16_t def, int16_t cellHeight) {
    const tb::Rect view{10, 10, 200, 250};
    const tb::ListBounds data{0, 0, 0, 1};
    list_ = tb::LNew(&view, &data, tb::Point{cellHeight, 240}, def, window_, tb::kTrue, tb::kFalse, tb::kFalse,
                     tb::kFalse);
    ASSERT_NE(list_, nullptr);
  }
  tb::Rect Row(int16_t row) {
    tb::Rect r;
    tb::LRect(&r, tb::Cell{row, 0}, list_);
    return r;
  }
  // Inked pixels in columns [left, right) and rows [top, bottom).
  static int Ink(int left, int top, int right, int bottom) {
    int n = 0;
    for (int v = top; v < bottom; ++v) {
      for (int h = left; h < right; ++h) n += tb::GetPixel(static_cast<int16_t>(h), static_cast<int16_t>(v)) ? 1 : 0;
    }
    return n;
  }
  void Redraw() {
    const tb::Rect all{0, 0, 260, 360};
    tb::EraseRect(&all);
    tb::LUpdate(nullptr, list_);
  }
  tb::WindowPtr window_ = nullptr;
  tb::ListHandle list_ = nullptr;
};

int16_t AddFill(const char* name, uint8_t row0, uint8_t row1, int32_t length = 80) {
  FillRec rec{};
  for (int i = 0; i < 8; ++i) rec.bitPattern[i] = (i % 2 == 0) ? row0 : row1;
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrFill, name, 0, reinterpret_cast<const char*>(&rec) + kAttrHeadSize,
                        length - kAttrHeadSize, &index),
            0);
  return index;
}

TEST_F(AttrListDraw, FillSwatchShowsTheRecordsPatternBesideTheName) {
  AddFill("A solid", 0xFF, 0xFF);
  AddFill("B empty", 0x00, 0x00);
  AddFill("C stripes", 0xFF, 0x00);  // every other pixel row inked
  MakeList(kFillListDef, 19);
  int16_t count = 0;
  tb::Handle h = nullptr;
  ASSERT_EQ(FillAttrList(kAttrFill, list_, 1, nullptr, false, 240, &count, &h), 0);
  tb::DisposeHandle(h);
  ASSERT_EQ(count, 3);
  Redraw();
  struct Case {
    int16_t row;
    int minInside, maxInside;
  };
  // The swatch's inside (frame excluded): 36 by 13 pixels.
  const int inside = (kFillSwatchWidth - 2) * (19 - 6);
  for (const Case& c : {Case{0, inside, inside}, Case{1, 0, 0}, Case{2, inside / 3, 2 * inside / 3}}) {
    const tb::Rect r = Row(c.row);
    const int left = r.left + 4, top = r.top + 2;
    const int n = Ink(left + 1, top + 1, left + kFillSwatchWidth - 1, r.bottom - 3);
    EXPECT_GE(n, c.minInside) << "row " << c.row;
    EXPECT_LE(n, c.maxInside) << "row " << c.row;
    // The frame is there even around an empty pattern, and the name stands right of the swatch.
    EXPECT_TRUE(tb::GetPixel(static_cast<int16_t>(left), static_cast<int16_t>(top + 3))) << "row " << c.row;
    EXPECT_GT(Ink(left + kFillSwatchWidth + 4, r.top, r.right, r.bottom), 10) << "row " << c.row;
  }
  // Stripes run across: one pixel row full, the next empty.
  const tb::Rect r = Row(2);
  const int a = Ink(r.left + 6, r.top + 4, r.left + 40, r.top + 5);
  const int b = Ink(r.left + 6, r.top + 5, r.left + 40, r.top + 6);
  EXPECT_EQ(a + b, 34);
  EXPECT_TRUE(a == 0 || b == 0);
}

TEST_F(AttrListDraw, SelectedRowIsInvertedAndDeselectedRowRestored) {
  AddFill("Empty", 0x00, 0x00);
  MakeList(kFillListDef, 19);
  int16_t count = 0;
  ASSERT_EQ(FillAttrList(kAttrFill, list_, 1, nullptr, false, 240, &count, nullptr), 0);
  Redraw();
  const tb::Rect r = Row(0);
  const int swatch = Ink(r.left + 5, r.top + 3, r.left + 3 + kFillSwatchWidth, r.bottom - 3);
  EXPECT_EQ(swatch, 0);
  tb::LSetSelect(tb::kTrue, tb::Cell{0, 0}, list_);
  EXPECT_EQ(Ink(r.left + 5, r.top + 3, r.left + 3 + kFillSwatchWidth, r.bottom - 3),
            (kFillSwatchWidth - 2) * (19 - 6));
  tb::LSetSelect(tb::kFalse, tb::Cell{0, 0}, list_);
  EXPECT_EQ(Ink(r.left + 5, r.top + 3, r.left + 3 + kFillSwatchWidth, r.bottom - 3), 0);
}

TEST_F(AttrListDraw, LayerRowsShowLockAndVisibilityFromTheFlags) {
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "A locked", kLayerLocked, nullptr, 0, &index), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "B hidden", kLayerHidden, nullptr, 0, &index), 0);
  ASSERT_EQ(AddAttrWith(kAttrLayer, "C open", 0, nullptr, 0, &index), 0);
  MakeList(kLayerListDef, 16);
  int16_t count = 0;
  ASSERT_EQ(FillAttrList(kAttrLayer, list_, 1, nullptr, false, 240, &count, nullptr), 0);
  ASSERT_EQ(count, 3);
  Redraw();
  struct Case {
    int16_t row;
    bool lock, shown;
  };
  for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, true}}) {
    const tb::Rect r = Row(c.row);
    const int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(Ink(r.left, r.top, r.left + kLayerMarkColumn, r.bottom) > 20, c.lock) << "row " << c.row;
    const int markMid = r.left + kLayerMarkColumn + 4 + 4;
    EXPECT_EQ(tb::GetPixel(static_cast<int16_t>(markMid), static_cast<int16_t>(mid)) != 0, c.shown) << "row " << c.row;
    EXPECT_GT(Ink(markMid - 5, r.top, markMid + 5, r.bottom), 8) << "row " << c.row;  // the ring at least
    EXPECT_GT(Ink(r.left + 2 * kLayerMarkColumn + 4, r.top, r.right, r.bottom), 10) << "row " << c.row;
  }
}

TEST_F(AttrListDraw, NamesStayInsideTheCellAndShortCellsDrawWhatTheyHold) {
  MakeList(kAttrHeadListDef, 16);
  tb::LAddRow(3, 0, list_);
  // A head whose name fills all 32 bytes without an end: at most 31 characters are read.
  std::vector<char> head(kAttrHeadSize, 'W');
  tb::LSetCell(head.data(), kAttrHeadSize, tb::Cell{0, 0}, list_);
  // A cell cut inside the name, and one shorter than any name.
  tb::LSetCell(head.data(), 9, tb::Cell{1, 0}, list_);
  tb::LSetCell(head.data(), 3, tb::Cell{2, 0}, list_);
  Redraw();
  const tb::Rect r0 = Row(0), r1 = Row(1), r2 = Row(2);
  EXPECT_GT(Ink(r0.left, r0.top, r0.right, r0.bottom), 0);
  // The long name is cut to the row: nothing in the last 4 pixels.
  EXPECT_EQ(Ink(r0.right - 4, r0.top, r0.right, r0.bottom), 0);
  // Five characters of a cut cell draw less than the whole row's name.
  const int five = Ink(r1.left, r1.top, r1.right, r1.bottom);
  EXPECT_GT(five, 0);
  EXPECT_LT(five, Ink(r0.left, r0.top, r0.right, r0.bottom));
  EXPECT_EQ(Ink(r2.left, r2.top, r2.right, r2.bottom), 0);
}

}  // namespace

}  // namespace attr_list_draw_test
