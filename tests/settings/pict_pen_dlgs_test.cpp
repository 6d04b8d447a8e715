// The picture settings and the pen and layer change dialogs answered as a user would: the layer
// list's kind from the selected types, the rows' counts, the openings flag that follows only a pen
// change, and OK without a change.
#include "settings/dialogs/pict_pen_dlgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/memory.h"
#include "settings/settings_dlg_rig.h"

namespace pict_pen_dlgs_test {

namespace {

using setdlgtest::SettingsDlgTest;

class PictPenDlgs : public SettingsDlgTest {
 protected:
  void TearDown() override {
    if (counts_ != nullptr) tb::DisposeHandle(counts_);
    SettingsDlgTest::TearDown();
  }
  // The count table with these (type, editable, selected) entries.
  tb::Handle Counts(const std::vector<std::vector<int32_t>>& entries) {
    if (counts_ != nullptr) tb::DisposeHandle(counts_);
    counts_ = tb::NewHandleClear(kPenLayerTypes * static_cast<int32_t>(sizeof(PenLayerCount)));
    for (const std::vector<int32_t>& e : entries) {
      const PenLayerCount c{e[1], e[2]};
      std::memcpy(*counts_ + e[0] * sizeof(PenLayerCount), &c, sizeof c);
    }
    return counts_;
  }
  tb::Handle counts_ = nullptr;
};

TEST_F(PictPenDlgs, RowsAndListKinds) {
  EXPECT_EQ(RowItemToTypeCode(16), 10);
  EXPECT_EQ(RowItemToTypeCode(37), 42);
  EXPECT_EQ(RowItemToTypeCode(40), 40);
  for (int16_t item : {15, 41, 0, -2}) EXPECT_EQ(RowItemToTypeCode(item), 0) << item;
  struct Case {
    std::vector<std::vector<int32_t>> entries;
    uint8_t kind;
  } cases[] = {
      {{{10, 2, 2}, {42, 1, 1}}, 8},  // walls and columns: columns are not construction rows
      {{{10, 2, 2}, {15, 1, 1}}, 6},  // walls and slabs
      {{{31, 3, 4}}, 7},              // lines
      {{{10, 0, 0}, {31, 0, 0}}, 5},  // nothing selected: a beep
  };
  for (const Case& c : cases) EXPECT_EQ(PenLayerListKind(Counts(c.entries)), c.kind);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  // A table the handle does not hold whole counts as empty.
  tb::Handle small = tb::NewHandleClear(8);
  EXPECT_EQ(PenLayerListKind(small), 5);
  tb::DisposeHandle(small);
  EXPECT_EQ(PenLayerListKind(nullptr), 5);
}

TEST_F(PictPenDlgs, OpeningsFollowOnlyAPenChange) {
  int8_t pen = 3;
  int16_t layer = 1;
  bool openings = false, labels = false, changed = true;
  int16_t mask = 1;
  tb::Handle counts = Counts({{10, 2, 3}, {11, 1, 1}});
  // The box alone: nothing written.
  tb::AnswerModal(2003, {tb::ClickItem(11), tb::ClickItem(1)});
  ASSERT_TRUE(PenLayerChangeDlg(&pen, &layer, &openings, &labels, &changed, &mask, counts));
  EXPECT_FALSE(openings);
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(changed);
  // With a new pen the box counts.
  tb::AnswerModal(2003, {tb::TypeIntoItem(7, "9"), tb::ClickItem(11), tb::PressModalKey(29), tb::ClickItem(41),
                         tb::PressModalKey(29), tb::ClickItem(1)});
  ASSERT_TRUE(PenLayerChangeDlg(&pen, &layer, &openings, &labels, &changed, &mask, counts));
  EXPECT_EQ(pen, 9);
  EXPECT_TRUE(openings);
  EXPECT_TRUE(labels);
  EXPECT_EQ(mask, kPenChanged | kOpeningsChanged | kLabelsChanged);
  EXPECT_TRUE(changed);
  // Cancel writes nothing.
  tb::AnswerModal(2003, {tb::TypeIntoItem(7, "4"), tb::ClickItem(2)});
  EXPECT_FALSE(PenLayerChangeDlg(&pen, &layer, &openings, &labels, &changed, &mask, counts));
  EXPECT_EQ(pen, 9);
}

TEST_F(PictPenDlgs, RowsShowTheirCounts) {
  int8_t pen = 1;
  int16_t layer = 1;
  bool openings = false, labels = false, changed = false;
  int16_t mask = 0;
  CheckInsideDialog([] {
    char text[256] = "";
    GetDItemText(16, text);
    EXPECT_STREQ(text, "2/3");
    GetDItemText(28, text);
    EXPECT_STREQ(text, "Lines") << "a type not selected keeps its name";
  });
  EXPECT_FALSE(PenLayerChangeDlg(&pen, &layer, &openings, &labels, &changed, &mask, Counts({{10, 2, 3}})));
}

TEST_F(PictPenDlgs, PictureLayer) {
  const int16_t other = AddLayer("Pictures", 0);
  int16_t layer = mainLayer_;
  bool redraw = true;
  int16_t mask = 1;
  tb::AnswerModal(1219, {tb::ClickItem(1)});
  ASSERT_TRUE(PictSettingsDlg(&layer, &redraw, 0, 0, &mask));
  EXPECT_EQ(mask, 0);
  EXPECT_FALSE(redraw);
  EXPECT_EQ(layer, mainLayer_);
  ClickListRowThenOK(5, 1);
  ASSERT_TRUE(PictSettingsDlg(&layer, &redraw, 0, 0, &mask));
  EXPECT_EQ(layer, other);
  EXPECT_EQ(mask, 0x2);
  EXPECT_TRUE(redraw);
}

}  // namespace

}  // namespace pict_pen_dlgs_test
