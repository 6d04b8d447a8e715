// Settings of dimension texts: a typed text split back into its main and raised parts by the
// dimension standard, and the texts of a selected linear dimension renewed in one undo step that
// Undo takes back, the dimension's points naming the old texts again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "edit/undo_redo.h"
#include "settings/dialogs/apply/note_apply.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"

namespace note_settings_test {

namespace {

// Checks two text operations against the fixture's dimension database: splitting a typed text in
// place by the current dimension standard, and resizing the texts of a selected dimension. The
// split runs from a table, with a fresh standard made current for each row. The resize follows a
// fixed order: records are built and linked, the dimension is selected, the selection is prepared
// and counted, and the change runs between the begin and end of one undo step. A single undo must
// then bring back the old links.
class NoteSettings : public DimChainFixture {};

TEST_F(NoteSettings, ATypedTextIsSplitIntoItsMainAndRaisedParts) {
  struct Case {
    const char* what;
    int16_t norm;
    int16_t decimals;
    // Goes into showSmall5. With two decimals, mode 3 raises exactly one further digit: "2.357"
    // gives "2.35" and "7", while "2.3577" stays whole.
    uint8_t raisedMode;
    uint8_t ownerKind;
    const char* typed;
    const char* main;
    const char* tail;
  } cases[] = {
      {"metric, two decimals, raised 25/75/5", 1, 2, 1, 0, "2.3575", "2.35", "75"},
      {"the same with a raised 5", 1, 2, 1, 0, "2.355", "2.35", "5"},
      {"the same with a raised 25", 1, 2, 2, 0, "2.3525", "2.35", "25"},
      {"no digit after the decimals", 1, 2, 1, 0, "2.35", "2.35", ""},
      {"one raised digit", 1, 2, 3, 0, "2.357", "2.35", "7"},
      {"one raised digit wanted, two typed", 1, 2, 3, 0, "2.3577", "2.3577", ""},
      {"two raised digits", 1, 2, 4, 0, "2.3512", "2.35", "12"},
      {"no decimal character", 1, 2, 1, 0, "235", "235", ""},
      {"feet and inches: blank before the fraction dropped", 6, 0, 10, 0, "5' 3 3/4\"", "5' 3", "3/4\""},
      {"feet and inches: a foot mark before the fraction stays", 6, 0, 10, 0, "5'3/4\"", "5'", "3/4\""},
      {"feet and inches: a hyphen is dropped", 6, 0, 10, 0, "5'-3/8\"", "5'", "3/8\""},
      {"a two-digit denominator", 6, 0, 10, 0, "5' 3 15/16\"", "5' 3", "15/16\""},
      {"3/3 is not a fraction to raise", 6, 0, 10, 0, "5' 3 3/3\"", "5' 3 3/3\"", ""},
      {"3 is no allowed denominator", 6, 0, 10, 0, "5' 3 1/3\"", "5' 3 1/3\"", ""},
      {"no inch mark at the end", 6, 0, 10, 0, "5' 3 3/4", "5' 3 3/4", ""},
      {"fractions not raised by the standard", 6, 0, 0, 0, "5' 3 3/4\"", "5' 3 3/4\"", ""},
      {"an angle dimension's text is left alone", 1, 2, 1, 5, "2.3575", "2.3575", ""},
  };
  for (const Case& c : cases) {
    DimStandard std{};
    // All four uses get the same values, so a row's result doesn't depend on which of them the
    // split consults. In the angle row the standard would allow raising, so only the owner kind
    // can keep the text whole.
    for (int use : {kDimUseLinear, kDimUseLevel, kDimUseElevation, kDimUseOpeningSize}) {
      std.entries[use].norm = c.norm;
      std.entries[use].lenDecimals = c.decimals;
      std.entries[use].showSmall5 = c.raisedMode;
    }
    SetCurDimStandard(std);
    char text[40];
    std::strncpy(text, c.typed, sizeof text);
    char tail[8];
    // Filled with non-zero bytes so that an expected empty tail passes only if the split writes
    // the terminator itself.
    std::memset(tail, 'x', sizeof tail);
    SplitNoteTail(c.ownerKind, text, tail, sizeof tail);
    EXPECT_STREQ(text, c.main) << c.what;
    EXPECT_STREQ(tail, c.tail) << c.what;
  }
}

// A whole dimension selected: the first and second texts of all its points take the size, each in
// a new record that its point names; Undo gives the points their old texts back.
TEST_F(NoteSettings, AWholeSelectedDimensionChangesAllItsTexts) {
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{DimRef{}, {0, 0}}, {DimRef{}, {2, 0}}, {DimRef{}, {5, 0}}});
  const std::vector<int32_t> pts = Points(d);
  ASSERT_EQ(pts.size(), 3u);
  for (int32_t p : {pts[1], pts[2]}) {
    R<Note>(kNoteType, P(p)->note1)->ownerSubKind = 1;
    // The record was changed directly, so its checksum has to be brought up to date.
    UpdElemCheckSum(GetElemRec(kNoteType, P(p)->note1), false);
  }
  // A second text on the middle point.
  const int32_t second = AddRecord(kNoteType, 1, NextId());
  {
    Note* n = R<Note>(kNoteType, second);
    // Must equal the size of the fixture's own texts, because the last check expects 2.5 for all
    // three old records.
    n->size = 2.5f;
    n->owner = pts[1];
    n->ownerSubKind = 2;
    std::strcpy(n->text, "?");
    UpdElemCheckSum(n, false);
  }
  // The link runs both ways: the text names its point as owner, and the point names the text in
  // its second slot.
  P(pts[1])->note2 = second;
  UpdElemCheckSum(P(pts[1]), false);
  // Taken before the change, which overwrites these fields in the points.
  const std::vector<int32_t> oldTexts = {P(pts[1])->note1, second, P(pts[2])->note1};
  ASSERT_EQ(AppendSelEntry(20, d, 1), 0);
  int16_t code = kNoteChangeCode, undoCode = kNoteChangeCode;
  int32_t count = 0, editable = 0;
  PrepSelForSettings(false);
  CountSelOfType(&code, &undoCode, 0, &count, &editable);
  ASSERT_GT(SelPrimePos(), 0);
  SettingsOverride ovr{};
  // The flag goes with the value below it, which arrives in the texts as their size. The other
  // settings stay zeroed.
  ovr.setBottom = true;
  ovr.bottom = 4.0;
  BegUndoStep(902);
  EXPECT_TRUE(ChNote_Elem(count > 0 ? count : 1, editable, d, &ovr, nullptr));
  EndUndoStep(902);
  const std::vector<int32_t> newTexts = {P(pts[1])->note1, P(pts[1])->note2, P(pts[2])->note1};
  for (size_t k = 0; k < newTexts.size(); ++k) {
    // A different index shows that the text was replaced by a new record, not resized in place.
    EXPECT_NE(newTexts[k], oldTexts[k]) << k;
    ASSERT_GT(newTexts[k], 0) << k;
    EXPECT_GT(State(kNoteType, newTexts[k]), 0) << k;
    EXPECT_FLOAT_EQ(NoteRec(newTexts[k])->size, 4.0f) << k;
    // The replaced record is no longer live, but its index must stay usable for the undo.
    EXPECT_LE(State(kNoteType, oldTexts[k]), 0) << k;
  }
  int32_t pos = CurUndoLog().position;
  // One step back has to restore all three links, since the whole change was made inside one undo
  // step.
  DoUndoRedo(-1, &pos);
  EXPECT_EQ(P(pts[1])->note1, oldTexts[0]);
  EXPECT_EQ(P(pts[1])->note2, oldTexts[1]);
  EXPECT_EQ(P(pts[2])->note1, oldTexts[2]);
  for (int32_t t : oldTexts) EXPECT_FLOAT_EQ(NoteRec(t)->size, 2.5f);
}

}  // namespace

}  // namespace note_settings_test
