// The settings library's callbacks of the dialog layer: the preview slots handed out in turn, a pen's
// width as text, the material list (its order, the entry of no material, the placeholder of an empty
// list, a material that is gone) and the item value set only when it changed.
#include "attributes/dialogs/settings_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "dialogs/dialog_layer_fixture.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/attr_store_reset.h"

namespace settings_callbacks_test {

namespace {

using dlgtest::DlgLayerTest;

std::string PStr(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

class SettingsCallbacks : public DlgLayerTest {
 protected:
  void SetUp() override {
    DlgLayerTest::SetUp();
    ResetDialogUtils();
    ResetAttrStore();
    AddRaw("STR ", 642, PStr("No material"));
    AddRaw("STR ", 643, PStr("Deleted material"));
    AddRaw("STR ", 898, PStr("No materials"));
    AddRaw("STR#", 528, std::string("\0\4", 2) + PStr("m") + PStr("cm") + PStr("mm") + PStr("pt"));
  }
  void TearDown() override {
    ResetAttrStore();
    DlgLayerTest::TearDown();
  }

  int16_t AddPen(float width) {
    PenRec p{};
    p.width = width;
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(4, ("Pen " + std::to_string(width)).c_str(), 0,
                          reinterpret_cast<const char*>(&p) + sizeof(AttrRecHeader), sizeof p - sizeof(AttrRecHeader), &index),
              0);
    return index;
  }

  int16_t AddMaterial(const char* name, int16_t fill = 0, int16_t texStatus = 0) {
    MaterialRec m{};
    m.surfaceRGB[0] = 0x1111;
    m.surfaceRGB[1] = 0x2222;
    m.surfaceRGB[2] = 0x3333;
    m.ifill = fill;
    m.fillCol = 5;
    m.texStatus = texStatus;
    std::strcpy(m.texName, "Bricks");
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(6, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                          sizeof m - sizeof(AttrRecHeader), &index),
              0);
    return index;
  }

  std::vector<MatEntry> List(bool withNone, int32_t* result) {
    MatCtrlRec rec{};
    rec.action = 2;
    rec.withNone = withNone ? 1 : 0;
    rec.list = tb::NewHandle(0);
    *result = Mat1CallBack(&rec);
    std::vector<MatEntry> out(static_cast<size_t>(rec.count));
    if (rec.count > 0) std::memcpy(out.data(), *rec.list, out.size() * sizeof(MatEntry));
    tb::DisposeHandle(rec.list);
    return out;
  }
};

TEST_F(SettingsCallbacks, PreviewSlotsAreHandedOutInTurnUpToTheThird) {
  std::vector<int16_t*> slots;
  for (int i = 0; i < 4; ++i) {
    int16_t* slot = nullptr;
    NextPreviewSlot(&slot);
    slots.push_back(slot);
  }
  EXPECT_EQ(slots[1] - slots[0], 1);
  EXPECT_EQ(slots[2] - slots[0], 2);
  EXPECT_EQ(slots[3], slots[2]) << "the fourth ask keeps the third slot";
  // The addresses are the preview values themselves.
  *slots[1] = 77;
  EXPECT_EQ(GetPreviewValue(1), 77);
}

TEST_F(SettingsCallbacks, PenWidthsAreWrittenInMillimetresAndPoints) {
  char text[256];
  PenWidthText(text, AddPen(0.35f));
  EXPECT_STREQ(text, " 0.35 mm /  0.99 pt");
  PenWidthText(text, AddPen(2.5f));
  EXPECT_STREQ(text, " 2.50 mm /  7.09 pt");
  PenWidthText(text, AddPen(0.0f));
  EXPECT_STREQ(text, "0 mm / 0 pt");
  PenWidthText(text, 250);
  EXPECT_STREQ(text, "") << "no pen, no text";
}

TEST_F(SettingsCallbacks, AnEmptyMaterialListHoldsOnePlaceholder) {
  int32_t result = 0;
  const std::vector<MatEntry> list = List(false, &result);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].index, -1);
  EXPECT_STREQ(list[0].name, "No materials");
  // With the entry of no material that entry is the list.
  const std::vector<MatEntry> none = List(true, &result);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].index, 0);
  EXPECT_STREQ(none[0].name, "No material");
}

TEST_F(SettingsCallbacks, MaterialsAreListedByNameUpperCaseFirst) {
  // Names differ in more than case (the store refuses names equal but for case).
  const int16_t a = AddMaterial("apple");
  const int16_t b = AddMaterial("Cherry");
  const int16_t c = AddMaterial("Beta");
  const int16_t d = AddMaterial("banana");
  const int16_t gone = AddMaterial("Gone");
  ASSERT_EQ(DeleteAttr(6, gone), 0);
  int32_t result = 0;
  const std::vector<MatEntry> list = List(true, &result);
  EXPECT_EQ(result, 1);
  std::vector<int16_t> order;
  for (const MatEntry& e : list) order.push_back(e.index);
  EXPECT_EQ(order, (std::vector<int16_t>{0, c, b, a, d}));
  EXPECT_STREQ(list[1].name, "Beta");
  // The count action counts the live ones.
  MatCtrlRec rec{};
  rec.action = 1;
  rec.flag = 1;
  EXPECT_EQ(Mat1CallBack(&rec), 1);
  EXPECT_EQ(rec.count, 4);
  EXPECT_EQ(rec.flag, 0);
}

TEST_F(SettingsCallbacks, AMaterialEntryCarriesColourFillAndTexture) {
  FillRec fill{};
  std::memcpy(fill.bitPattern, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  int16_t fillIndex = 0;
  ASSERT_EQ(AddAttrWith(3, "Hatch", 0, reinterpret_cast<const char*>(&fill) + sizeof(AttrRecHeader),
                        sizeof fill - sizeof(AttrRecHeader), &fillIndex),
            0);
  const int16_t textured = AddMaterial("Brick", fillIndex, 0x1000);
  MatEntry e{};
  ASSERT_EQ(GetMatEntry(textured, 0, &e), 0);
  EXPECT_EQ(e.index, textured);
  EXPECT_EQ(e.fill, fillIndex);
  EXPECT_EQ(e.fillPen, 5);
  EXPECT_EQ(e.surfaceRGB[2], 0x3333);
  EXPECT_EQ(std::memcmp(e.bitPattern, "\x11\x22\x33\x44\x55\x66\x77\x88", 8), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.texture), "Bricks") << "the record from the texture name on";
  EXPECT_STREQ(reinterpret_cast<const char*>(e.fillHead), "Hatch") << "the fill's record after its length";
  // Its fill is the empty fill: no fill and no pen.
  ASSERT_EQ(GetMatEntry(textured, fillIndex, &e), 0);
  EXPECT_EQ(e.fill, 0);
  EXPECT_EQ(e.fillPen, 0);
  // Without the texture bit the texture block stays empty.
  const int16_t plain = AddMaterial("Plain", fillIndex, 0);
  ASSERT_EQ(GetMatEntry(plain, 0, &e), 0);
  EXPECT_EQ(e.texture[0], 0);
}

TEST_F(SettingsCallbacks, BadCallsAreRefused) {
  MatEntry e{};
  e.index = 9;
  EXPECT_EQ(GetMatEntry(40, 0, &e), kMatMissing);
  EXPECT_EQ(e.index, 0);
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_EQ(Mat1CallBack(nullptr), 0);
  MatCtrlRec rec{};
  rec.action = 5;
  EXPECT_EQ(Mat1CallBack(&rec), 0);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 2);
  // Action 3 of a material that is not there; action 4 the text for a deleted material.
  rec.action = 3;
  rec.material = 40;
  rec.entry = &e;
  EXPECT_EQ(Mat1CallBack(&rec), 0);
  char text[256] = "x";
  rec.action = 4;
  rec.entry = text;
  EXPECT_EQ(Mat1CallBack(&rec), 1);
  EXPECT_STREQ(text, "Deleted material");
}

}  // namespace

}  // namespace settings_callbacks_test
