// The wall and column settings dialogs answered as a user would: typed lengths, a composite fill, the
// reference line pop-up, the three ways of the bottom, the OK rule, and Cancel leaving the record.
#include "settings/dialogs/wall_colu_dlgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/dialogs/settings_callbacks.h"
#include "platform/zunt/zunt.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "settings/settings_dlg_rig.h"

namespace wall_colu_dlgs_test {

namespace {

using setdlgtest::SameBytes;
using setdlgtest::SettingsDlgTest;

// Each test scripts the answers to a dialog with tb::AnswerModal, runs WallSettingsDlg or
// ColuSettingsDlg on a local record, then checks the record, the change mask and the redraw flag.
// The script has to be in place before the call, because the call returns only when the dialog has
// ended. The conversion test alone opens no dialog. Tests that pick materials by name call
// AddMaterials first, and TearDown clears the callback it installs.
class WallColuDlgs : public SettingsDlgTest {
 protected:
  // A wall with known values in the fields the tests look at. The offset 0.4 fits the thickness
  // 0.5 but not 0.3 or 0.25, so a thinner wall has to change it too. The three materials are
  // equal, so a change to one can be told from a change to all.
  static WallSettings Wall() {
    WallSettings s;
    // Zeroes the whole record first, so a field not set below starts at 0 and not at stack
    // garbage.
    std::memset(&s, 0, sizeof s);
    s.pen = 2;
    s.fillPen = 3;
    s.layer = 1;
    s.refKind = 1;
    s.height = 2.7;
    s.bottom = 0.1;
    s.thick = 0.5;
    s.offset = 0.4;
    s.fill = 1;
    s.material[0] = s.material[1] = s.material[2] = 1;
    std::strcpy(s.idText, "W-1");
    std::memset(s.rsv72, 0x5A, sizeof s.rsv72);  // bytes the dialog does not show are carried
    return s;
  }
  // Materials 1 to 7 named "Material n", listed in the material pop-ups by the program's own
  // callback, handed to the settings library as the start-up hands it.
  void AddMaterials() {
    // Every material gets its own first colour component, from 0x1111 for n = 1 up to 0x7777 for n
    // = 7, which still fits 16 bits.
    for (int n = 1; n <= 7; ++n) {
      MaterialRec m{};
      m.surfaceRGB[0] = static_cast<uint16_t>(n * 0x1111);
      const std::string name = "Material " + std::to_string(n);
      int16_t index = 0;
      // The attribute's common header is not passed in: the data pointer starts just past it and
      // the size is less by the same amount. The two have to change together, or the call reads
      // beyond m.
      ASSERT_EQ(AddAttrWith(kAttrMaterial, name.c_str(), 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                            sizeof m - sizeof(AttrRecHeader), &index),
                0);
      // Indices count from 1 in the order of adding. The tests rely on this when they expect
      // "Material 7" to be stored as 7.
      ASSERT_EQ(index, n);
    }
    // The unary plus turns the captureless lambda into a plain function pointer, which the cast to
    // ZuntProc needs; a lambda object itself cannot be cast that way.
    emu::SetZuntCallback(emu::kZuntMatSlot, reinterpret_cast<emu::ZuntProc>(+[](void* record) {
                           return Mat1CallBack(static_cast<MatCtrlRec*>(record));
                         }));
  }
  // Runs after the tests that installed no callback as well. The callbacks go before the base
  // class takes down the rest, so none is left for the next test.
  void TearDown() override {
    emu::ClearZuntCallbacks();
    SettingsDlgTest::TearDown();
  }
};

TEST_F(WallColuDlgs, TypedThicknessClampsTheReferenceOffset) {
  WallSettings s = Wall();
  bool redraw = false;
  // Starts with all bits set: the exact comparison below then shows that the dialog overwrites the
  // mask and does not just add bits to it.
  SettingsMask mask = 0xFFFF;
  tb::AnswerModal(1231, {tb::TypeIntoItem(33, "0.3"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_DOUBLE_EQ(s.thick, 0.3);
  // One typed value changes two fields: 0.4 is more than 0.3, so the offset falls to 0, not to
  // 0.3, and its bit 0x4000 joins the thickness bit 0x2000.
  EXPECT_EQ(s.offset, 0.0) << "an offset beyond the new thickness is set to 0";
  EXPECT_EQ(mask, 0x2000u | 0x4000u);
  EXPECT_TRUE(redraw);
  EXPECT_STREQ(s.idText, "W-1");
  // A byte the dialog has no item for must come through OK as it went in.
  EXPECT_EQ(s.rsv72[31], 0x5A);
}

TEST_F(WallColuDlgs, CancelLeavesEveryByte) {
  const WallSettings before = Wall();
  WallSettings s = before;
  // The three outputs start at values that Cancel must treat differently: gables has to stay true,
  // while redraw and the mask have to be reset to false and 0.
  bool gables = true;
  bool redraw = true;
  SettingsMask mask = 7;
  tb::AnswerModal(1231, {tb::TypeIntoItem(33, "0.3"), tb::ClickItem(29), tb::TypeIntoItem(14, "X"), tb::ClickItem(2)});
  EXPECT_FALSE(WallSettingsDlg(&s, &gables, 0, 0, &redraw, &mask));
  EXPECT_TRUE(SameBytes(s, before));
  EXPECT_TRUE(gables) << "Cancel after clicking the gables note keeps the gables";
  EXPECT_FALSE(redraw);
  EXPECT_EQ(mask, 0u);
}

// OK returns true even when nothing was edited, so a caller learns from the mask, not from the
// result, whether there is anything to apply.
TEST_F(WallColuDlgs, OKWithoutAChangeReportsNothing) {
  WallSettings s = Wall();
  const WallSettings before = s;
  bool redraw = true;
  SettingsMask mask = 7;
  tb::AnswerModal(1231, {tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(redraw);
  EXPECT_TRUE(SameBytes(s, before));
}

TEST_F(WallColuDlgs, CompositeFixesTheThickness) {
  const int16_t comp = AddComposite("Brick", 0.25f);
  ASSERT_GT(comp, 0);
  WallSettings s = Wall();
  bool redraw = false;
  SettingsMask mask = 0;
  // A composite is entered as its negated index, so index 1 is typed as "-1"; positive numbers are
  // plain fills. Item 41 is clicked after the fill is entered, since the pen choice depends on
  // having a composite.
  tb::AnswerModal(1231, {tb::TypeIntoItem(30, std::to_string(-comp)), tb::ClickItem(18), tb::ClickItem(41),
                         tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.fill, -comp);
  EXPECT_NEAR(s.thick, 0.25, 1e-6) << "the composite's thickness";
  EXPECT_EQ(s.offset, 0.0) << "clamped to the composite's thickness";
  EXPECT_EQ(s.useCompPens, 1) << "the pen radios are usable with a composite";
  // Only these four bits are compared: fill, thickness, offset and pen choice. Other bits may be
  // set without failing the test.
  EXPECT_EQ(mask & (0x80u | 0x2000u | 0x4000u | 0x8000u), 0x80u | 0x2000u | 0x4000u | 0x8000u);
  // Typing into the hidden thickness field is not possible: a plain fill shows it again.
  tb::AnswerModal(1231, {tb::TypeIntoItem(30, "2"), tb::ClickItem(1)});
  // Runs on the record the first call left, so the dialog opens with the composite and has to
  // switch to a plain fill.
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.fill, 2);
  EXPECT_EQ(s.useCompPens, 0) << "a plain fill sets the wall pens";
}

TEST_F(WallColuDlgs, ReferenceLineEntries) {
  struct Case {
    uint8_t refKind;
    int16_t entry;  // 0: the pop-up left alone
    uint8_t stored;
    bool masked;
  };
  // Entries 1, 2 and 3 store 1, 2 and 0. Kinds 2 and 3 share entry 2, so writing the entry back
  // without a check for a change would turn an untouched 3 into 2.
  const Case cases[] = {
      {3, 0, 3, false},  // centre shown as entry 2, kept as 3 while untouched
      {3, 2, 2, true},   // choosing entry 2 stores 2
      {1, 3, 0, true},
      {0, 1, 1, true},
  };
  for (const Case& c : cases) {
    WallSettings s = Wall();
    s.refKind = c.refKind;
    bool redraw = false;
    SettingsMask mask = 0;
    if (c.entry != 0) {
      tb::AnswerModal(1231, {tb::PickPopupEntry(36, c.entry), tb::ClickItem(1)});
    } else {
      tb::AnswerModal(1231, {tb::ClickItem(1)});
    }
    ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
    // The cast to int makes a failure print the kind as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(s.refKind, c.stored) << int(c.refKind) << " entry " << c.entry;
    EXPECT_EQ((mask & 0x20u) != 0, c.masked) << int(c.refKind) << " entry " << c.entry;
  }
}

TEST_F(WallColuDlgs, AbsoluteBottomDrivesTheStoredBottom) {
  WallSettings s = Wall();
  bool redraw = false;
  SettingsMask mask = 0;
  // The story is at level 0 with no slab: the absolute bottom is the bottom.
  tb::AnswerModal(1231, {tb::TypeIntoItem(28, "0.75"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_DOUBLE_EQ(s.bottom, 0.75);
  // Exact equality: the absolute bottom has no bit of its own here, and the edit is reported just
  // as the stored bottom.
  EXPECT_EQ(mask, 0x1000u) << "item 22 follows and counts as changed";
  EXPECT_FALSE(redraw);
}

TEST_F(WallColuDlgs, OKNeedsAnEditableSelectionAndAUsableLayer) {
  WallSettings s = Wall();
  bool redraw = false;
  // Five selected walls, none editable: the click on the dimmed OK does nothing, the dialog ends
  // with Cancel.
  tb::AnswerModal(1231, {tb::TypeIntoItem(18, "3"), tb::ClickItem(1)});
  // The two counts are the selected walls and the editable ones among them. The null mask shows
  // that a caller may leave it out.
  EXPECT_FALSE(WallSettingsDlg(&s, nullptr, 5, 0, &redraw, nullptr));
  EXPECT_DOUBLE_EQ(s.height, 2.7);
  // One editable: OK works.
  tb::AnswerModal(1231, {tb::TypeIntoItem(18, "3"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 5, 1, &redraw, nullptr));
  EXPECT_DOUBLE_EQ(s.height, 3.0);
  // The reservation palette open: no layer is usable.
  SetSettingsDlgHooks(SettingsDlgHooks{[] { return true; }, nullptr});
  tb::AnswerModal(1231, {tb::TypeIntoItem(18, "4"), tb::ClickItem(1)});
  // With both counts 0 the other tests can press OK, so here it is the hook alone that blocks it.
  // The height stays at the 3.0 of the run before.
  EXPECT_FALSE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, nullptr));
  EXPECT_DOUBLE_EQ(s.height, 3.0);
}

TEST_F(WallColuDlgs, GablesNoteClearsTheCallersFlag) {
  WallSettings s = Wall();
  bool gables = true;
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1231, {tb::ClickItem(29), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, &gables, 3, 3, &redraw, &mask));
  EXPECT_FALSE(gables);
  // The flag is not part of WallSettings, yet its change has its own bit in the same mask.
  EXPECT_EQ(mask, 0x400u);
  EXPECT_TRUE(redraw);
}

TEST_F(WallColuDlgs, SameMaterialBoxLinksTheThreeMaterials) {
  WallSettings s = Wall();
  bool redraw = false;
  SettingsMask mask = 0;
  // Off: one material changes alone.
  AddMaterials();
  // The option is kept outside the wall record, so each half of the test sets it before opening
  // the dialog.
  SameMatOptions() = 0;
  tb::AnswerModal(1231, {tb::PickPopupEntryNamed(9, "Material 7"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.material[0], 1);
  // Item 9 belongs to material[1], and item 8, used below, to material[0].
  EXPECT_EQ(s.material[1], 7);
  EXPECT_EQ(s.material[2], 1);
  // On: all three follow.
  SameMatOptions() = 1;
  tb::AnswerModal(1231, {tb::PickPopupEntryNamed(8, "Material 5"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.material[0], 5);
  EXPECT_EQ(s.material[1], 5);
  EXPECT_EQ(s.material[2], 5);
  // The second run starts from 1, 7, 1, so all three values really change to 5 and all three bits
  // are set.
  EXPECT_EQ(mask, 0x4u | 0x8u | 0x10u);
  EXPECT_EQ(SameMatOptions() & 1, 1);
}

TEST_F(WallColuDlgs, IdTextIsCutTo15Characters) {
  WallSettings s = Wall();
  std::memset(s.idText, 'Z', sizeof s.idText);  // a stored text without its terminator
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1231, {tb::TypeIntoItem(14, "ABCDEFGHIJKLMNOPQRST"), tb::ClickItem(1)});
  ASSERT_TRUE(WallSettingsDlg(&s, nullptr, 0, 0, &redraw, &mask));
  // Of the 20 typed characters A to O are kept, followed by a terminator, though the old text had
  // none.
  EXPECT_STREQ(s.idText, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(mask, 0x2u);
  EXPECT_FALSE(redraw);
}

TEST_F(WallColuDlgs, Wall2ConversionAddsTwentyCentimetres) {
  Wall2Settings w2;
  std::memset(&w2, 0, sizeof w2);
  w2.pen = 4;
  w2.layer = 2;
  w2.begThick = 0.3;
  w2.endThick = 0.9;
  w2.offset = 0.1;
  w2.fill = -2;
  std::strcpy(w2.idText, "T-1");
  WallSettings w;
  std::memset(&w, 0, sizeof w);
  // Only the first thickness, 0.3, has a place in the wall record; the 0.9 is not carried over.
  Wall2SetsToWallSets(&w, w2);
  EXPECT_EQ(w.pen, 4);
  EXPECT_EQ(w.layer, 2);
  EXPECT_DOUBLE_EQ(w.thick, 0.3);
  EXPECT_EQ(w.fill, -2);
  EXPECT_STREQ(w.idText, "T-1");
  w.thick = 0.4;
  WallSetsToWall2Sets(&w2, w);
  EXPECT_DOUBLE_EQ(w2.begThick, 0.4);
  // The second thickness is worked out anew from the first, so the earlier 0.9 is lost even though
  // w2 still held it.
  EXPECT_DOUBLE_EQ(w2.endThick, 0.4 + 0.2);
}

TEST_F(WallColuDlgs, ColumnKindsAndSizes) {
  ColuSettings c = ToolDefaults().colu;
  c.coluKind = 2;
  c.veneerKind = 0;
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1240, {tb::TypeIntoItem(35, "0.45"), tb::PickPopupEntry(46, 2), tb::TypeIntoItem(13, "3.1"),
                         tb::ClickItem(1)});
  ASSERT_TRUE(ColuSettingsDlg(&c, nullptr, 0, 0, &redraw, &mask));
  EXPECT_DOUBLE_EQ(c.coreSizeX, 0.45);
  // Pop-up entries count from 1 and veneer kinds from 0, so entry 2 stores kind 1.
  EXPECT_EQ(c.veneerKind, 1);
  EXPECT_DOUBLE_EQ(c.height, 3.1);
  EXPECT_EQ(c.coluKind, 2);
  // Three edits give three bits, 0x850 together; the column kind was not touched and adds none.
  EXPECT_EQ(mask, 0x10u | 0x800u | 0x40u);
  EXPECT_TRUE(redraw) << "the veneer kind shows on the plan";
  const ColuSettings before = c;
  tb::AnswerModal(1240, {tb::TypeIntoItem(37, "0.9"), tb::ClickItem(2)});
  EXPECT_FALSE(ColuSettingsDlg(&c, nullptr, 0, 0, &redraw, &mask));
  EXPECT_TRUE(SameBytes(c, before));
}

// The pen is typed as a number into item 27, and OK must store that number with the pen's bit as
// the only change.
TEST_F(WallColuDlgs, ColumnPenFieldDrivesItsPopup) {
  ColuSettings c = ToolDefaults().colu;
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1240, {tb::TypeIntoItem(27, "12"), tb::ClickItem(1)});
  ASSERT_TRUE(ColuSettingsDlg(&c, nullptr, 0, 0, &redraw, &mask));
  EXPECT_EQ(c.pen, 12);
  EXPECT_EQ(mask, 0x1u);
  EXPECT_TRUE(redraw);
}

}  // namespace

}  // namespace wall_colu_dlgs_test
