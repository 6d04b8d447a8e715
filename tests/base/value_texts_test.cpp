#include "base/value_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ValueTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitNumberTexts(); }
  void TearDown() override { InitNumberTexts(); }
  char text[kNumTextSize];
};

TEST_F(ValueTextsTest, FormatNumStrForms) {
  struct Case {
    const char* flags;
    int16_t width;
    double x;
    int16_t p;
    bool half, keep;
    const char* out;
  };
  const Case cases[] = {
      {"", 0, 1.25, 2, false, false, "1.25"},
      {"", 0, 1.255, 2, true, false, "1.25~"},
      {"", 0, 1.26, 2, true, false, "1.26"},
      {"", 0, 0.5, 1, false, false, "5"},
      {"", 0, 0.5, 1, false, true, "0.5"},
      {"", 0, 0.85, 2, false, false, "85"},
      {"", 0, 0.85, 2, true, false, "85"},
      {"", 0, -1.255, 2, true, false, "-1.25~"},
      {"", 0, 0.0, 3, false, false, "0.000"},
      {"", 0, 1.0 / 3.0, 12, false, true, "0.333333333"},  // at most 9 decimals
      {"-", 8, 1.255, 2, true, false, "1.25~"},            // '~' ends the text, the padding goes
      {"+", 0, 2.5, 1, false, false, "+2.5"},
      {"0", 7, 2.5, 2, false, false, "0002.50"},
      {"", 0, 1e15, 2, false, false, "1e+15"},
      {"", 0, 3e9, 0, false, false, "3e+09"},
      {"", 0, 2.5e8, 2, false, false, "250000000"},  // fewer decimals until it fits 32 bits
  };
  for (const Case& c : cases) {
    FormatNumStr(c.flags, c.width, c.x, c.p, c.half, c.keep, text);
    EXPECT_STREQ(c.out, text) << c.x << " p " << c.p << " flags '" << c.flags << "'";
  }
}

TEST_F(ValueTextsTest, HostileFlagsGiveBoundedHarmlessText) {
  const char* hostile[] = {"%n", "%s", "%n%n%n%s", "*", "'", "ll", "%99999999d", "-+ #0-+ #0"};
  for (const char* flags : hostile) {
    std::memset(text, 'x', sizeof text);
    FormatNumStr(flags, 3, 1.5, 2, false, false, text);
    size_t len = strnlen(text, sizeof text);
    ASSERT_LT(len, sizeof text) << flags;
    EXPECT_NE(nullptr, std::strstr(text, "1.50")) << flags;
    EXPECT_EQ(nullptr, std::strchr(text, '%')) << flags;
  }
  // A huge width is clamped so that the text fits its buffer.
  std::memset(text, 'x', sizeof text);
  FormatNumStr("", 10000, 1.5, 2, false, false, text);
  EXPECT_EQ(static_cast<size_t>(kMaxFieldWidth), strnlen(text, sizeof text));
  EXPECT_EQ(std::string("1.50"), std::string(text).substr(kMaxFieldWidth - 4));
  FormatLenStr(11, "%s%n", 1.5, 10000, 300, false, false, false, false, text);
  EXPECT_LT(strnlen(text, sizeof text), sizeof text);
  FormatLenStr(6, "", 1.0, 0, 30000, false, false, false, false, text);
  EXPECT_LT(strnlen(text, sizeof text), sizeof text);
}

TEST_F(ValueTextsTest, FormatLenStrByCode) {
  struct Case {
    int16_t code;
    const char* flags;
    double x;
    int16_t width, p;
    bool o1, o2, o3;
    const char* out;
  };
  const Case cases[] = {
      {2, "", 0.0123, 0, -1, false, false, false, "1.23"},
      {1, "", 1.5, 0, -1, false, false, false, "1.500"},
      {3, "", 1.5, 0, -1, false, false, false, "1500.0"},
      {1, "", 0.85, 0, 2, false, false, false, "85"},
      {1, "", 0.85, 0, 2, false, true, false, "0.85"},
      {5, "", 0.0254, 0, -1, false, false, false, "1.00\""},
      {5, "-", 0.0254, 8, -1, false, false, false, "1.00\""},  // trailing blanks cut
      {9, "", 0.3048, 0, -1, false, false, false, "1.00'"},
      {6, "", 0.0127, 0, 4, false, false, false, "1/2\""},
      {6, "", 0.0127, 0, 4, false, false, true, "0 1/2\""},
      {6, "", 1.6891, 0, 16, false, false, false, "5'-6 1/2\""},
      {7, "", 0.3048, 0, 16, false, false, false, "12\""},
      {8, "", 1.6764, 0, -1, false, false, false, "5'-6.00\""},
      {8, "", 0.3048, 0, -1, true, false, true, "1'-0.00\""},
      {11, "", 1234.5, 0, -1, false, false, false, "1.234500e+03"},
      {11, "", 1234.5, 10, 2, false, false, false, "  1.23e+03"},
      {4, "", 1.0, 0, -1, false, false, false, ""},
      {10, "", 1.0, 0, -1, false, false, false, ""},
  };
  for (const Case& c : cases) {
    FormatLenStr(c.code, c.flags, c.x, c.width, c.p, c.o1, c.o2, c.o3, false, text);
    EXPECT_STREQ(c.out, text) << "code " << c.code << " x " << c.x;
  }
}

TEST_F(ValueTextsTest, SystemDecimalOnlyWhereAsked) {
  SetIntlSeparators(',', '.');
  EXPECT_STREQ("1234.500", FormatLenStr(1, "", 1234.5, 0, -1, false, false, false, false, text));
  EXPECT_STREQ("1.234,500", FormatLenStr(1, "", 1234.5, 0, -1, false, false, false, true, text));
  // Decimal inches keep the full stop inside the feet-and-inches forms.
  EXPECT_STREQ("5'-6.00\"", FormatLenStr(8, "", 1.6764, 0, -1, false, false, false, true, text));
  // Areas always take the system characters.
  EXPECT_EQ(0, FormatAreaStr(1, "", 1234.5, 0, -1, false, false, text));
  EXPECT_STREQ("1.234,500", text);
  FormatAreaStr(2, "", 0.5, 0, -1, false, false, text);
  EXPECT_STREQ("5.000,00", text);
  FormatAreaStr(9, "", 1.0, 0, -1, false, false, text);
  EXPECT_STREQ("10,76", text);
  // Angles take only the decimal character, and only on request.
  EXPECT_STREQ("1234.50\xB0", FormatAngleStr(0, "", 1234.5, 0, -1, false, false, text));
  EXPECT_STREQ("1234,50\xB0", FormatAngleStr(0, "", 1234.5, 0, -1, false, true, text));
}

TEST_F(ValueTextsTest, FormatAngleStrByCode) {
  SetNorthAngle(20.0);
  EXPECT_STREQ("N30\xB0" "0'0.00\"W", FormatAngleStr(4, "", 50.0, 0, -1, false, false, text));
  EXPECT_STREQ("N30\xB0W", FormatAngleStr(4, "", 50.0, 0, 0, false, false, text));
  EXPECT_STREQ("10\xB0" "30'0.00\"", FormatAngleStr(1, "", 10.5, 0, -1, false, false, text));
  EXPECT_STREQ("100.00G", FormatAngleStr(2, "", 90.0, 0, -1, false, false, text));
  EXPECT_STREQ("1.57R", FormatAngleStr(3, "", 90.0, 0, -1, false, false, text));
  EXPECT_STREQ("45.00\xB0", FormatAngleStr(7, "", 45.0, 0, -1, false, false, text));
  // The seconds of FormatDMS keep a full stop whatever the system decimal character.
  SetIntlSeparators(',', 0);
  EXPECT_STREQ("10\xB0" "30'0.00\"", FormatDMS(3, text, 10.5));
}

TEST_F(ValueTextsTest, SmallHelpers) {
  EXPECT_EQ(1, PowerOf10(0));
  EXPECT_EQ(1, PowerOf10(-3));
  EXPECT_EQ(1000, PowerOf10(3));
  EXPECT_EQ(1000000000, PowerOf10(9));
  EXPECT_EQ(1000000000, PowerOf10(12));
  EXPECT_EQ(3, RoundHalfAway(2.5));
  EXPECT_EQ(-3, RoundHalfAway(-2.5));
  EXPECT_STREQ("2.50", FormatFixed(2, text, 2.5));
  EXPECT_STREQ("1e+300", FormatFixed(2, text, 1e300));
  std::strcpy(text, "   1234567.5");
  EXPECT_STREQ("   1,234,567.5", PutSysThousandSeps(text));
}

}  // namespace
