// What the attribute dialogs share: the edit lock of a shared project, the empty fill, the library
// tools' default attributes, the colour slots, and the end of the saved blocks when the store
// refuses it.
#include "attributes/dialogs/attr_dialog_common.h"

#include <gtest/gtest.h>

#include "attr_dialogs/attr_dlg_rig.h"
#include "settings/default_settings.h"

namespace attr_dialog_common_test {

namespace {

using attrdlgtest::AttrDlgTest;

class AttrDialogCommon : public AttrDlgTest {};

TEST_F(AttrDialogCommon, EditLockLevels) {
  struct Case {
    uint8_t mode, override_;
    bool right;
    uint16_t flags;
    int16_t level;
  };
  const Case cases[] = {
      {0, 0, false, 0, 0},    {'V', 0, false, 0, 0},   {'C', 1, false, 0, 0},     {'C', 0, false, 0x80, 0},
      {'C', 0, false, 0, 2},  {'C', 0, true, 0, 1},
  };
  for (const Case& c : cases) {
    SetShareMode(c.mode);
    SetMemberOverride(c.override_);
    SetMemberAttrRight(c.right);
    AttrRecHeader head{};
    head.flags = c.flags;
    EXPECT_EQ(GetAttrEditRight(&head), c.level) << int(c.mode) << " " << int(c.override_) << " " << c.right << " " << c.flags;
  }
  SetMemberOverride(0);
}

TEST_F(AttrDialogCommon, EmptyFillIsFoundOrMadeOnce) {
  const int16_t made = GetEmptyFillInd();
  ASSERT_GE(made, 1);
  FillRec f{};
  std::memcpy(&f, GetAttrRec(kAttrFill, made), sizeof f);
  EXPECT_EQ(f.hLineNumb, 0);
  EXPECT_DOUBLE_EQ(f.hSpac, 1.0);
  EXPECT_EQ(f.head.flags, 6);
  EXPECT_EQ(GetEmptyFillInd(), made) << "the second call finds it";
  int16_t count = 0;
  GetAttrCount(kAttrFill, &count);
  EXPECT_EQ(count, 1);
}

TEST_F(AttrDialogCommon, LibraryToolsGiveTheirPenMaterialAndLayer) {
  ToolDefaults().obj[0].pen = 7;
  ToolDefaults().obj[0].material = 9;
  ToolDefaults().obj[0].layer = 3;
  int16_t pen = 0, material = 0, layer = 0;
  GetLibToolAttrs(3, &pen, &material, &layer);
  EXPECT_EQ(pen, 7);
  EXPECT_EQ(material, 9);
  EXPECT_EQ(layer, 3);
  GetLibToolAttrs(1, &pen, nullptr, &layer);
  EXPECT_EQ(pen, 1);
  EXPECT_EQ(layer, 1) << "doors keep 1";
}

TEST_F(AttrDialogCommon, ColourSlotsSetTheirPaletteEntries) {
  ASSERT_TRUE(AllocDlgColorSlots());
  const tb::RGBColor red{65535, 0, 0};
  SetDlgColorSlot(2, red);
  EXPECT_EQ(DlgColorSlots()->slot[2].red, 65535);
  EXPECT_EQ(DlgPaletteEntry(2).red, 65535);
  SetDlgColorSlot(4, red);  // no such slot: nothing happens
  DisposeDlgColorSlots();
  EXPECT_EQ(DlgColorSlots(), nullptr);
}

TEST_F(AttrDialogCommon, AStoreThatRefusesTheEndKeepsTheLiveBlocksAndSaysSo) {
  AddLayer("kept", 0);
  const std::string before = KindBytes(kAttrLayer);
  // Nothing was saved: both ends fail, the live block stays and an alert tells the user.
  EXPECT_FALSE(EndAttrDlgBlocks(false, 2));
  EXPECT_FALSE(EndAttrDlgBlocks(true, 1));
  EXPECT_EQ(KindBytes(kAttrLayer), before);
  EXPECT_GE(tb::GetModalLog().size(), 2u);
  // A saved copy is restored as it was.
  ASSERT_EQ(SaveAttrBlock(kAttrLayer), 0);
  AddLayer("added", 0);
  EXPECT_TRUE(EndAttrDlgBlocks(false, 1));
  EXPECT_EQ(KindBytes(kAttrLayer), before);
}

}  // namespace

}  // namespace attr_dialog_common_test
