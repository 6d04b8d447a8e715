// Label settings applied to the labels of the selection: a selected wall's label changes and the wall
// does not, the texts that labels take from their elements, and a selection without a label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/misc.h"
#include "settings/dialogs/apply/label_apply.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "undo_redo_fixture.h"

namespace label_settings_test {

namespace {

// The tests pair a wall with a label and apply settings or texts to it. For the settings calls the
// order is fixed: fill the selection, prepare it, count the entries, then change the label inside
// an undo step.
class LabelSettings : public DbOpsFixture {
 protected:
  // A wall on layer 1 with an ID text and a label of the kind that shows it.
  static int32_t LabelledWall(const char* id, int32_t* label) {
    // The link is made both ways, label to wall by owner and ownerKind, wall to label by its label
    // field. The settings code starts from the wall, the text code from the label.
    const int32_t w = AddWallAt({0, 0}, {5, 0});
    Wall* r = R<Wall>(kWallType, w);
    r->head.layer = 1;
    // strncpy fills the rest of the field with zeros, but leaves no terminator when the text is as
    // long as the field.
    std::strncpy(r->idText, id, sizeof r->idText);
    *label = AddElem(kLabelType);
    Label* l = R<Label>(kLabelType, *label);
    l->head.layer = 1;
    l->owner = w;
    l->ownerKind = static_cast<uint8_t>(kWallType);
    l->textMode = 1;
    r->label = *label;
    return w;
  }
  // Reads at most the size of the field, so a text without a terminator is still handled.
  static std::string Text(const Label& l) { return std::string(l.text, strnlen(l.text, sizeof l.text)); }
};

TEST_F(LabelSettings, ASelectedWallsLabelChangesNotTheWall) {
  const int16_t other = AddLayer(0);
  int32_t label = 0;
  const int32_t wall = LabelledWall("W1", &label);
  // The 1 is the entry kind of a wall in the selection, a different numbering from the element
  // type kWallType.
  ASSERT_EQ(AppendSelEntry(1, wall, 1), 0);
  PrepSelForSettings(false);
  int16_t code = 18, undo = 0;
  int32_t count = 0, editable = 0;
  // With code 18 the selected wall is counted through its label, hence a count of 1 although no
  // label is selected itself.
  CountSelOfType(&code, &undo, 18, &count, &editable);
  ASSERT_EQ(count, 1);
  // A copy, not a reference, as the record in the table may change during the edit.
  const Wall before = *R<Wall>(kWallType, wall);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  // For a label the bottom value of the override ends up as its size, checked below as 3.5.
  ovr.setBottom = true;
  ovr.bottom = 3.5;
  BegUndoStep(518);
  EXPECT_TRUE(ChLabel_Elem(count, editable, wall, &ovr, nullptr));
  EndUndoStep(518);
  const Wall& after = *R<Wall>(kWallType, wall);
  EXPECT_EQ(State(kWallType, wall), before.head.state);
  EXPECT_EQ(after.head.layer, before.head.layer);
  // The changed label gets a record of its own and the old one is kept, no longer live, for the
  // undo. The wall's label field must therefore be read again to find it.
  ASSERT_NE(after.label, label);  // the label moved to a new record
  const Label& l = *R<Label>(kLabelType, after.label);
  EXPECT_EQ(l.head.layer, other);
  EXPECT_FLOAT_EQ(l.size, 3.5f);
  EXPECT_LE(State(kLabelType, label), 0);
}

TEST_F(LabelSettings, APrimeEntryWithoutALabelBeeps) {
  const int32_t wall = AddWallAt({0, 0}, {5, 0});
  R<Wall>(kWallType, wall)->head.layer = 1;
  ASSERT_EQ(AppendSelEntry(1, wall, 1), 0);
  int16_t code = 3, undo = 0;
  int32_t count = 0, editable = 0;
  CountSelOfType(&code, &undo, 3, &count, &editable);
  // The beep counter runs on, so the test compares with its value just before the call.
  const int32_t beeps = tb::GetSysBeepCount();
  SettingsOverride ovr{};
  ovr.setBottom = true;
  ovr.bottom = 2.0;
  BegUndoStep(518);
  // The counts are given as 1 and 1 directly, so the call gets as far as looking for the wall's
  // label and fails there.
  EXPECT_FALSE(ChLabel_Elem(1, 1, wall, &ovr, nullptr));
  EndUndoStep(518);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
}

TEST_F(LabelSettings, TextsTakenFromTheElement) {
  int32_t label = 0;
  const int32_t wall = LabelledWall("", &label);
  // An ID text that fills its field without a terminator: 15 characters are taken.
  std::memcpy(R<Wall>(kWallType, wall)->idText, "ABCDEFGHIJKLMNOP", 16);
  // As a signed number this is -16; the label has to show 4294967280, the same bits read as
  // unsigned.
  R<Wall>(kWallType, wall)->head.unId = static_cast<int32_t>(0xFFFFFFF0u);
  struct Case {
    const char* what;
    uint8_t kind;
    uint8_t ownerKind;
    const char* want;
  };
  const Case cases[] = {
      {"the ID text, bounded", 1, static_cast<uint8_t>(kWallType), "ABCDEFGHIJKLMNO"},
      {"the unique id, unsigned", 2, static_cast<uint8_t>(kWallType), "4294967280"},
      {"a typed text stays", 0, static_cast<uint8_t>(kWallType), "typed"},
      {"an owner of another type leaves the text", 1, static_cast<uint8_t>(kLineType), "typed"},
  };
  for (const Case& c : cases) {
    // Works on a copy, so one case cannot change the label that the next one starts from.
    Label l = *R<Label>(kLabelType, label);
    std::memset(l.text, 0, sizeof l.text);
    std::strcpy(l.text, "typed");
    l.textMode = c.kind;
    // In the last case the owner index still points to the wall while the type says line, so the
    // text must not be taken from the wall.
    l.ownerKind = c.ownerKind;
    SetLabelTextFromElem(&l);
    EXPECT_EQ(Text(l), c.want) << c.what;
  }
}

TEST_F(LabelSettings, UpdLabelTextChangesOnlyLabelsThatShowTheIdText) {
  int32_t label = 0;
  LabelledWall("OLD", &label);
  for (uint8_t kind : {uint8_t{1}, uint8_t{0}}) {
    R<Label>(kLabelType, label)->textMode = kind;
    // The text is put back in each round; otherwise the second would start with the new ID from
    // the first.
    std::strcpy(R<Label>(kLabelType, label)->text, "OLD");
    // The new ID has 23 characters and is cut to 15, which leaves room for the terminator.
    UpdLabelText(label, "NEW-ID-THAT-IS-TOO-LONG");
    EXPECT_EQ(Text(*R<Label>(kLabelType, label)), kind == 1 ? "NEW-ID-THAT-IS-" : "OLD") << int{kind};
  }
}

TEST_F(LabelSettings, GetElemLabelByEntryKind) {
  int32_t label = 0;
  const int32_t wall = LabelledWall("W", &label);
  EXPECT_EQ(GetElemLabel(SelItem{1, 0, 1, wall}), label);
  // An entry of kind 40 is the label itself, so its own index comes back.
  EXPECT_EQ(GetElemLabel(SelItem{40, 0, 1, label}), label);
  EXPECT_EQ(GetElemLabel(SelItem{25, 0, 1, 1}), 0);           // a line carries none
  EXPECT_EQ(GetElemLabel(SelItem{1, 0, 1, 9999}), 0);         // outside the table
}

}  // namespace

}  // namespace label_settings_test
