/*
 * Checks how numbers become texts for lengths, areas and angles, written into buffers of
 * kNumTextSize bytes. The lower formatters are tested first, then the forms chosen by a unit code,
 * and at the end extreme values and full buffers. Separators and the north angle are module state
 * that the formatters read, so a test sets them before formatting, and the fixture resets them
 * before and after each test. Most formatters return the buffer they filled, so a text has to be
 * copied before the buffer is used again.
 */
#include "base/value_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace value_texts_test {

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
    // half asks for a '~' where the cut digits are exactly a half: 1.255 with 2 decimals gives
    // "1.25~", but 1.26 gets no mark. keep retains the leading "0." of a fraction; without it 0.85
    // is written as "85", while 0 itself stays "0.000".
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
    // The number scaled by its decimals has to fit 32 bits. 2.5e8 does not fit with 2 decimals or
    // with 1, but does with none, so it prints whole. 3e9 does not fit even then and takes the
    // exponent form.
    FormatNumStr(c.flags, c.width, c.x, c.p, c.half, c.keep, text);
    EXPECT_STREQ(c.out, text) << c.x << " p " << c.p << " flags '" << c.flags << "'";
  }
}

TEST_F(ValueTextsTest, HostileFlagsGiveBoundedHarmlessText) {
  const char* hostile[] = {"%n", "%s", "%n%n%n%s", "*", "'", "ll", "%99999999d", "-+ #0-+ #0"};
  for (const char* flags : hostile) {
    // Filled with 'x' so that a missing terminating zero shows; strnlen keeps the search for it
    // inside the buffer.
    std::memset(text, 'x', sizeof text);
    FormatNumStr(flags, 3, 1.5, 2, false, false, text);
    size_t len = strnlen(text, sizeof text);
    ASSERT_LT(len, sizeof text) << flags;
    EXPECT_NE(nullptr, std::strstr(text, "1.50")) << flags;
    // No percent sign may remain, so the flags cannot bring a conversion of their own into the
    // text.
    EXPECT_EQ(nullptr, std::strchr(text, '%')) << flags;
  }
  // A huge width is clamped so that the text fits its buffer.
  std::memset(text, 'x', sizeof text);
  FormatNumStr("", 10000, 1.5, 2, false, false, text);
  EXPECT_EQ(static_cast<size_t>(kMaxFieldWidth), strnlen(text, sizeof text));
  // The number stands at the right end of the clamped field, so the clamp shortens the padding and
  // not the digits.
  EXPECT_EQ(std::string("1.50"), std::string(text).substr(kMaxFieldWidth - 4));
  FormatLenStr(11, "%s%n", 1.5, 10000, 300, false, false, false, false, text);
  EXPECT_LT(strnlen(text, sizeof text), sizeof text);
  // For code 6, p is the denominator of the inch fraction and not a count of decimals, so a huge
  // one is tried as well.
  FormatLenStr(6, "", 1.0, 0, 30000, false, false, false, false, text);
  EXPECT_LT(strnlen(text, sizeof text), sizeof text);
}

TEST_F(ValueTextsTest, FormatLenStrByCode) {
  struct Case {
    int16_t code;
    const char* flags;
    double x;
    // p of -1 picks the default decimals of the code: three for code 1, two for code 2, one for
    // code 3. With codes 6 and 7 it is the finest fraction of an inch, and the result is reduced,
    // so 2/4 is written as 1/2.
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
    // x is in metres: 1.6891 m is 66.5 inches, hence 5'-6 1/2" with code 6. o2 keeps the leading
    // zero of a decimal fraction, and o3 writes the 0 before a bare inch fraction. Codes 4 and 10
    // have no length form and give an empty text.
    FormatLenStr(c.code, c.flags, c.x, c.width, c.p, c.o1, c.o2, c.o3, false, text);
    EXPECT_STREQ(c.out, text) << "code " << c.code << " x " << c.x;
  }
}

TEST_F(ValueTextsTest, SystemDecimalOnlyWhereAsked) {
  // The decimal character comes first, the thousands separator second.
  SetIntlSeparators(',', '.');
  EXPECT_STREQ("1234.500", FormatLenStr(1, "", 1234.5, 0, -1, false, false, false, false, text));
  EXPECT_STREQ("1.234,500", FormatLenStr(1, "", 1234.5, 0, -1, false, false, false, true, text));
  // Decimal inches keep the full stop inside the feet-and-inches forms.
  EXPECT_STREQ("5'-6.00\"", FormatLenStr(8, "", 1.6764, 0, -1, false, false, false, true, text));
  // Areas always take the system characters.
  EXPECT_EQ(0, FormatAreaStr(1, "", 1234.5, 0, -1, false, false, text));
  EXPECT_STREQ("1.234,500", text);
  // Area factors are squared: half a square metre is 5000 square centimetres, which is enough for
  // a thousands separator.
  FormatAreaStr(2, "", 0.5, 0, -1, false, false, text);
  EXPECT_STREQ("5.000,00", text);
  FormatAreaStr(9, "", 1.0, 0, -1, false, false, text);
  EXPECT_STREQ("10,76", text);
  // Angles take only the decimal character, and only on request.
  EXPECT_STREQ("1234.50\xB0", FormatAngleStr(0, "", 1234.5, 0, -1, false, false, false, text));
  EXPECT_STREQ("1234,50\xB0", FormatAngleStr(0, "", 1234.5, 0, -1, false, false, true, text));
}

TEST_F(ValueTextsTest, FormatAngleStrByCode) {
  // Bearings are measured from this angle: 50 less 20 leaves 30 degrees, on the west side of
  // north.
  SetNorthAngle(20.0);
  // The literal is split after B0, or the digit 0 would be read as part of the hex escape. With p
  // of 0, as in the next check, minutes and seconds are left out.
  EXPECT_STREQ("N30\xB0" "0'0.00\"W", FormatAngleStr(4, "", 50.0, 0, -1, false, false, false, text));
  EXPECT_STREQ("N30\xB0W", FormatAngleStr(4, "", 50.0, 0, 0, false, false, false, text));
  EXPECT_STREQ("10\xB0" "30'0.00\"", FormatAngleStr(1, "", 10.5, 0, -1, false, false, false, text));
  EXPECT_STREQ("100.00G", FormatAngleStr(2, "", 90.0, 0, -1, false, false, false, text));
  EXPECT_STREQ("1.57R", FormatAngleStr(3, "", 90.0, 0, -1, false, false, false, text));
  // Code 7 is not an angle form of its own and comes out in decimal degrees.
  EXPECT_STREQ("45.00\xB0", FormatAngleStr(7, "", 45.0, 0, -1, false, false, false, text));
  // The seconds of FormatDMS keep a full stop whatever the system decimal character.
  SetIntlSeparators(',', 0);
  EXPECT_STREQ("10\xB0" "30'0.00\"", FormatDMS(3, text, 10.5));
}

TEST_F(ValueTextsTest, SmallHelpers) {
  EXPECT_EQ(1, PowerOf10(0));
  // Exponents are clamped to 0 to 9, since 10 to the 9th is the largest power of ten that fits 32
  // bits.
  EXPECT_EQ(1, PowerOf10(-3));
  EXPECT_EQ(1000, PowerOf10(3));
  EXPECT_EQ(1000000000, PowerOf10(9));
  EXPECT_EQ(1000000000, PowerOf10(12));
  // Halves go away from zero on both sides; rounding to even would give 2 and -2.
  EXPECT_EQ(3, RoundHalfAway(2.5));
  EXPECT_EQ(-3, RoundHalfAway(-2.5));
  EXPECT_STREQ("2.50", FormatFixed(2, text, 2.5));
  EXPECT_STREQ("1e+300", FormatFixed(2, text, 1e300));
  std::strcpy(text, "   1234567.5");
  // The separators go in behind the leading blanks, and the text grows by two characters because
  // the padding is not shortened.
  EXPECT_STREQ("   1,234,567.5", PutSysThousandSeps(text));
}

}  // namespace

namespace {

// A text buffer of exactly kNumTextSize bytes on the heap, so that a write past it is caught.
struct ExactBuf {
  std::unique_ptr<char[]> p{new char[kNumTextSize]};
  char* get() { return p.get(); }
};

bool Has(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

TEST_F(ValueTextsTest, ExtremeValuesGiveBoundedTextsWithTheOverflowMark) {
  struct Case {
    double x;
    bool finite;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double den = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {{1e300, true}, {-1e300, true}, {std::nan(""), false}, {inf, false},
                        {-inf, false}, {den, true},     {-den, true},         {-3 * den, true}};
  // Separators are switched on so that their insertion is also tested on the longest texts.
  SetIntlSeparators(',', '.');
  ExactBuf t;
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    // Codes 4 and 10 are left out: their empty text could not contain the mark that is required
    // below for values that are not finite.
    for (int16_t code : {1, 2, 3, 5, 6, 7, 8, 9, 11}) {
      texts.push_back(FormatLenStr(code, "+#", c.x, 200, -1, true, true, true, true, t.get()));
      texts.push_back(FormatLenStr(code, "-", c.x, 200, 40, false, false, false, true, t.get()));
    }
    for (int16_t code : {1, 2, 3, 5, 9, 4}) {
      FormatAreaStr(code, "0", c.x, 200, -1, true, true, t.get());
      // FormatAreaStr does not return the text, so it is copied from the buffer, which the next
      // call overwrites.
      texts.push_back(t.get());
    }
    for (int16_t code : {0, 1, 2, 3, 4}) texts.push_back(FormatAngleStr(code, " ", c.x, 200, -1, true, true, true, t.get()));
    for (const std::string& s : texts) {
      ASSERT_LT(s.size(), kNumTextSize);
      EXPECT_FALSE(Has(s.c_str(), "nan") || Has(s.c_str(), "inf")) << s;
      // Denormals that round to zero are written without a sign.
      bool negativeZero = Has(s.c_str(), "-") && s.find_first_of("123456789") == std::string::npos;
      EXPECT_FALSE(negativeZero) << s;
      if (!c.finite) {
        EXPECT_TRUE(Has(s.c_str(), kNumOverflowMark)) << s;
      }
    }
  }
  // A huge value that a fixed or general form can show keeps its value; forms of whole degrees,
  // feet and inches cannot and show the mark, never a clamped number.
  EXPECT_STREQ("1e+300", FormatLenStr(1, "", 1e300, 0, -1, false, false, false, false, t.get()));
  EXPECT_STREQ(kNumOverflowMark, FormatDMS(3, t.get(), 1e300));
  EXPECT_STREQ(kNumOverflowMark, FormatDMS(1, t.get(), -3e9));
  EXPECT_STREQ(kNumOverflowMark, FormatFeetDecInch(2, false, -1e300, false, t.get()));
  EXPECT_STREQ(kNumOverflowMark, FormatFracInch(16, false, 1e9, false, true, t.get()));
  // One below the largest 32-bit integer still prints as whole degrees, so the mark must not
  // appear too early.
  EXPECT_STREQ("2147483646\xB0" "0'0.00\"", FormatDMS(3, t.get(), 2147483646.0));
}

TEST_F(ValueTextsTest, ThousandsOfAPaddedNumberStayInTheBuffer) {
  // Blanks of a right-aligned field count toward the room: the separator would end the text at the
  // 257th byte, so the number stays without it.
  ExactBuf t;
  // The blanks and five digits make kNumTextSize - 1 characters, so with the zero the buffer is
  // exactly full and one comma would not fit.
  std::string padded(kNumTextSize - 6, ' ');
  padded += "12345";
  std::memcpy(t.get(), padded.c_str(), padded.size() + 1);
  EXPECT_EQ(padded, PutSysThousandSeps(t.get()));
  // Two blanks fewer make room for the comma and the zero.
  padded.erase(0, 2);
  std::memcpy(t.get(), padded.c_str(), padded.size() + 1);
  EXPECT_EQ(padded.substr(0, padded.size() - 5) + "12,345", PutSysThousandSeps(t.get()));
  // The widest padded area still gets its separators.
  FormatAreaStr(1, "", 1234567.0, 200, 2, false, false, t.get());
  // The number is padded to 200 first, with 190 blanks before its 10 characters. The two commas
  // come afterwards, so the text ends up 202 long.
  EXPECT_EQ(std::string(190, ' ') + "1,234,567.00", t.get());
}

}  // namespace

}  // namespace value_texts_test
