/*
 * Checks that TranslateWordTexts changes the TEXT blocks of live Word records from Macintosh to
 * Windows characters, each by the script of its Word's font. AddWord builds a Word record and its
 * text block on the heap and links the two; Text reads a block back after the translation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/byte_order_heap.h"
#include "base/code_pages.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "platform/toolbox/resources.h"
#include "support/core_database_fixture.h"

namespace byte_order_words_test {

namespace {

class WordTextsTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    InitFontScripts();
    InitMemoHeap();
  }
  void TearDown() override {
    DisposeFontScripts();
    CoreDatabaseFixture::TearDown();
  }

  // A Word of the given state and font whose TEXT block holds text; returns the heap index.
  static int32_t AddWord(int8_t state, int16_t font, const std::string& text) {
    int32_t ind = AddRecord(kWordType, state);
    int32_t memo = NewTextMemoInd();
    // The two starts are the bounds of the text, 0 and its length, so the text must not exceed
    // 32767 bytes.
    int16_t starts[2] = {0, static_cast<int16_t>(text.size())};
    EXPECT_TRUE(PutTextMemoData(memo, text.data(), starts, static_cast<int32_t>(text.size()), sizeof starts));
    SetWordText(ind, memo, font);
    // This is the index of the text block, which Text expects, not that of the Word record.
    return memo;
  }
  static void SetWordText(int32_t ind, int32_t memo, int16_t font) {
    Word* w = reinterpret_cast<Word*>(GetWordRec(ind));
    w->text = memo;
    w->font = font;
  }
  static std::string Text(int32_t memo) { return std::string(GetTextMemoStr(memo), GetTextMemoLength(memo)); }
};

TEST_F(WordTextsTest, LiveWordsAreTranslatedByTheirFont) {
  ASSERT_TRUE(AddPlanFontScript(3, 7));  // a Cyrillic plan font
  int32_t roman = AddWord(1, 2, "Caf\x8E");
  int32_t cyrillic = AddWord(1, 3, "\x80\x8E");
  int32_t deleted = AddWord(-1, 2, "Caf\x8E");
  // It must be skipped, not reported as an error.
  AddRecord(kWordType, 1);  // a Word without a text block
  ASSERT_EQ(0, TranslateWordTexts());
  EXPECT_EQ("Caf\xE9", Text(roman));
  EXPECT_EQ("\xC0\xCE", Text(cyrillic));
  EXPECT_EQ("Caf\x8E", Text(deleted));
}

TEST_F(WordTextsTest, AWordOnAnotherBlockKindIsRefused) {
  // A polygon block is a valid heap block, so the refusal depends on the check of the block's
  // kind.
  int32_t poly = NewPolyMemoInd();
  const Coord pts[2] = {{0, 0}, {0, 0}};
  const int32_t ends[1] = {0};
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 1, 0, 0));
  int32_t ind = AddRecord(kWordType, 1);
  SetWordText(ind, poly, 0);
  EXPECT_EQ(-1, TranslateWordTexts());
}

}  // namespace

}  // namespace byte_order_words_test
