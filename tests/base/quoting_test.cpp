#include "base/quoting.h"

#include <gtest/gtest.h>

#include <string>

namespace quoting_test {

TEST(QuotingTest, PicksFirstQuoteCharacterAbsentFromText) {
  struct Case {
    const char* text;
    char quote;
  };
  const Case cases[] = {
      {"plain", '"'},
      {"say \"hi\"", '\''},
      {"\"it's\"", '`'},
      {"\"'`", static_cast<char>(0xA5)},
      {"\"'`\xA5", ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(c.quote, PickQuoteChar(c.text)) << c.text;
}

TEST(QuotingTest, QuoteStrFramesTextOrReportsFailure) {
  char buf[64];
  ASSERT_TRUE(QuoteStr("a \"b\" c", buf, sizeof buf));
  EXPECT_STREQ("'a \"b\" c'", buf);

  ASSERT_TRUE(QuoteStr("", buf, sizeof buf));
  EXPECT_STREQ("\"\"", buf);

  // No quote character fits: the caller is told instead of getting an empty literal.
  EXPECT_FALSE(QuoteStr("\"'`\xA5", buf, sizeof buf));
  EXPECT_STREQ("", buf);

  // The framed text must fit the buffer with its terminator.
  char small[6];
  EXPECT_TRUE(QuoteStr("abc", small, sizeof small));
  EXPECT_STREQ("\"abc\"", small);
  EXPECT_FALSE(QuoteStr("abcd", small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST(QuotingTest, FoldAccentsUsesTableAndBlanksUnknownBytes) {
  char text[] = "a\tb\xBF\xFE\x80z\x7F";
  FoldAccents(text);
  // Tab and 0x80 have no base letter; 0xBF is the first entry (A), 0xFE the last (y).
  EXPECT_STREQ("a bAy z\x7F", text);
}

TEST(QuotingTest, UpperNoAccentsMakesIdentifiers) {
  struct Case {
    std::string in;
    std::string out;
    bool changed;
  };
  const Case cases[] = {
      {"wall-2", "WALL-2", true},
      {"ABC", "ABC", false},
      {"A_$-9", "A_$-9", false},
      {" ", "_", true},
      {"x.y", "X_Y", true},
      {"\xC9t\xB7", "ATN", true},  // table bytes fold to their letters
      {std::string(40, 'q'), std::string(31, 'Q'), true},
      {std::string(32, 'Q'), std::string(31, 'Q'), true},
      {std::string(31, 'Q'), std::string(31, 'Q'), false},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    bool changed = UpperNoAccents(s.data());
    EXPECT_EQ(c.out, std::string(s.c_str())) << c.in;
    EXPECT_EQ(c.changed, changed) << c.in;
  }
}

}  // namespace quoting_test
