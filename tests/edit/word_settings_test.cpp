// Text settings applied to selected texts, on a plan database: the masked write-back of a text
// record, the anchor point that follows a new anchor code, two selected texts changed in one undo
// step that Undo takes back, and values that must not reach a record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/undo_redo.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/apply/word_apply.h"
#include "undo_redo_fixture.h"

namespace word_settings_test {

namespace {

constexpr double kEps = 1e-9;

// Builds text records directly in the plan database and reads them back as copies, so the tests
// can compare whole records from before and after a change.
class WordSettingsApply : public DbOpsFixture {
 protected:
  // A live text at the point on layer 1 with the text "abc", anchor code 1, 2.5 mm, upright.
  static int32_t AddWord(Coord at) {
    const int32_t w = AddElem(kWordType);
    Word* r = R<Word>(kWordType, w);
    // The state must be above 0 for the text to count as live. The same field holds the pen, so
    // this is also pen 1.
    r->head.state = 1;
    r->head.layer = 1;
    r->anchor = at;
    r->anchorCode = 1;
    r->textSize = 2.5;
    r->spacing = -1.0;
    r->slant = 1.5707963267948966;
    r->font = -1;
    r->blockWidth = 10.0;
    r->blockHeight = 4.0;
    // The characters live in a memo block apart from the record, which keeps only the memo's
    // index. The length 3 matches "abc".
    const int32_t memo = NewTextMemoInd();
    EXPECT_GT(memo, 0);
    EXPECT_TRUE(PutTextMemoData(memo, "abc", nullptr, 3, 0));
    r->text = memo;
    // The checksum is refreshed last, because the fields above were written straight into the
    // record.
    UpdElemCheckSum(GetElemRec(kWordType, w), false);
    return w;
  }
  // Walks the slots from 1 up to and including the element count and skips those with a state of 0
  // or below. The records are copied by value, so a list taken earlier still shows the old
  // contents after an edit or an undo.
  static std::vector<Word> LiveWords() {
    std::vector<Word> out;
    for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
      if (State(kWordType, i) > 0) out.push_back(*R<Word>(kWordType, i));
    }
    return out;
  }
};

// Applies one mask bit at a time and then checks all ten fields, so a bit that writes nothing, or
// one that also writes a neighbouring field, fails.
TEST_F(WordSettingsApply, EachMaskBitWritesItsOwnField) {
  WordDlgValues v{};
  v.pen = 7;
  v.layer = 3;
  v.anchor = 9;
  v.textSize = 4.0;
  v.lineSpacing = -2.0;
  v.angle = 0.5;
  v.slant = 1.2;
  v.style = 5;
  v.font = 12;
  v.justification = -1;
  struct Case {
    SettingsMask bit;
    bool (*changed)(const Word&);
  };
  const Case cases[] = {
      {0x2, [](const Word& w) { return w.head.state == 7; }},
      {0x4, [](const Word& w) { return w.head.layer == 3; }},
      {0x8, [](const Word& w) { return w.anchorCode == 9; }},
      {0x10, [](const Word& w) { return w.textSize == 4.0; }},
      {0x20, [](const Word& w) { return w.spacing == -2.0; }},
      {0x40, [](const Word& w) { return w.angle == 0.5; }},
      {0x80, [](const Word& w) { return w.slant == 1.2; }},
      {0x100, [](const Word& w) { return w.face == 5; }},
      {0x200, [](const Word& w) { return w.font == 12; }},
      {0x400, [](const Word& w) { return w.just == -1; }},
  };
  // Each starting value must differ from its counterpart in v, or a field would look changed
  // without being written. The angle, face and justification stay 0 here, against 0.5, 5 and -1 in
  // v.
  Word base{};
  base.head.state = 1;
  base.head.layer = 1;
  base.anchorCode = 1;
  base.textSize = 2.5;
  base.spacing = -1.0;
  base.slant = 1.5707963267948966;
  base.font = -1;
  for (const Case& c : cases) {
    Word w = base;
    WriteWordSettings(&w, v, c.bit);
    for (const Case& other : cases) {
      EXPECT_EQ(other.changed(w), other.bit == c.bit) << "mask " << c.bit << " field of " << other.bit;
    }
  }
}

TEST_F(WordSettingsApply, ValuesThatWouldBreakARecordAreNotWritten) {
  Word w{};
  w.head.state = 1;
  w.anchorCode = 1;
  w.textSize = 2.5;
  w.just = 0;
  // Starts from the record's own values, so only the four replaced below are bad. Their mask bits
  // are all set, so it is the value and not the mask that keeps each one out.
  WordDlgValues v = WordValuesOf(w);
  v.pen = 0;  // a pen of 0 would make the record a free slot
  v.anchor = 10;
  v.textSize = std::numeric_limits<double>::quiet_NaN();
  v.justification = 7;
  WriteWordSettings(&w, v, 0x2 | 0x8 | 0x10 | 0x400);
  EXPECT_EQ(w.head.state, 1);
  EXPECT_EQ(w.anchorCode, 1);
  EXPECT_EQ(w.textSize, 2.5);
  EXPECT_EQ(w.just, 0);
}

TEST_F(WordSettingsApply, ANewAnchorCodeNamesAPointOfTheTextsBoxWhichStaysPut) {
  const double scale = CurDrawScale().denom;
  struct Case {
    double angle;
    int16_t code;
    Coord want;  // relative to the old anchor (the box's top left), in box widths and heights
  };
  // The block size is in millimetres on paper, and scale times 0.001 turns it into plan metres. At
  // a scale of 100 the 10 x 4 block is 1.0 x 0.4, so code 9 moves the anchor from (100, 50) to
  // (101, 49.6).
  const double w = 10.0 * scale * 0.001, h = 4.0 * scale * 0.001;
  const Case cases[] = {
      {0.0, 9, {w, -h}},
      {0.0, 5, {w / 2, -h / 2}},
      {0.0, 1, {0, 0}},
      {M_PI / 2, 3, {0, w}},  // turned a quarter: the top right corner lies above
  };
  for (const Case& c : cases) {
    Word rec{};
    rec.anchor = {100, 50};
    rec.anchorCode = static_cast<uint8_t>(c.code);
    rec.blockWidth = 10.0;
    rec.blockHeight = 4.0;
    rec.angle = c.angle;
    rec.textSize = 2.5;
    // The record already carries the new code, so the old one, 1, is passed separately. The anchor
    // has to move by the offset between the two points, turned by the text's angle: (w, 0) at a
    // quarter turn becomes (0, w).
    RelayoutWordAt(&rec, 1);
    EXPECT_NEAR(rec.anchor.x, 100 + c.want.x, 1e-9) << c.code << " at " << c.angle;
    EXPECT_NEAR(rec.anchor.y, 50 + c.want.y, 1e-9) << c.code << " at " << c.angle;
  }
}

TEST_F(WordSettingsApply, TwoSelectedTextsChangeInOneStepThatUndoTakesBack) {
  const int16_t other = AddLayer(0);
  const int32_t a = AddWord({0, 0});
  const int32_t b = AddWord({0, 5});
  const int32_t untouched = AddWord({0, 10});
  ASSERT_EQ(AppendSelEntry(54, a, 1), 0);
  ASSERT_EQ(AppendSelEntry(54, b, 1), 0);
  // Taken before the step opens, as the reference for the byte comparison after the undo.
  const std::vector<Word> before = LiveWords();
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = other;
  ovr.setBottom = true;
  ovr.bottom = 4.0;  // the size
  BegUndoStep(517);
  // Only b is named in the call, yet a has to change too, because both are in the selection.
  EXPECT_TRUE(ChWord_Elem(2, 2, b, &ovr, nullptr));
  EndUndoStep(517);
  // 0x4 is the layer and 0x10 the text size, the two values set in the override.
  EXPECT_EQ(LastSettingsMask(), 0x4u | 0x10u);
  // The edited texts do not keep their slots: the old records stop being live and the changed ones
  // appear under other indexes. That is why the loop below recognises the untouched text by its
  // index and counts the rest.
  EXPECT_LE(State(kWordType, a), 0);
  EXPECT_LE(State(kWordType, b), 0);
  EXPECT_GT(State(kWordType, untouched), 0);
  int changed = 0;
  for (const Word& w : LiveWords()) {
    if (w.head.index == untouched) {
      EXPECT_EQ(w.head.layer, 1);
      EXPECT_EQ(w.textSize, 2.5);
      continue;
    }
    ++changed;
    EXPECT_EQ(w.head.layer, other);
    EXPECT_NEAR(w.textSize, 4.0, kEps);
    EXPECT_EQ(w.font, -1) << "fields outside the mask stay";
    EXPECT_NE(w.text, 0);
  }
  EXPECT_EQ(changed, 2);
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  const std::vector<Word> undone = LiveWords();
  ASSERT_EQ(undone.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    // Compares whole records, so undo must bring back every byte in the same slot order, including
    // index, checksum and memo reference.
    EXPECT_EQ(std::memcmp(&undone[k], &before[k], sizeof(Word)), 0) << k;
  }
}

TEST_F(WordSettingsApply, ThePenAndLayerChangeOfOneText) {
  const int16_t other = AddLayer(0);
  const int32_t a = AddWord({0, 0});
  // With no override passed, the new pen 9 and the layer come from this shared setting. It
  // outlives the call, so it is reset afterwards to keep it from reaching later edits.
  SelPenLayerChange() = PenLayerChange{9, other, false, false};
  BegUndoStep(517);
  EXPECT_TRUE(ChWord_Elem(-1, 1, a, nullptr, nullptr));
  EndUndoStep(517);
  SelPenLayerChange() = PenLayerChange{};
  const std::vector<Word> words = LiveWords();
  // One live text means the old record gave way to the changed one and did not stay beside it.
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].head.state, 9);
  EXPECT_EQ(words[0].head.layer, other);
  // The anchor code did not change, so the anchor point must not move.
  EXPECT_NEAR(words[0].anchor.x, 0, kEps);
  EXPECT_NEAR(words[0].anchor.y, 0, kEps);
}

}  // namespace

}  // namespace word_settings_test
