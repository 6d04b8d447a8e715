/*
 * Checks how typed texts become numbers, lengths, angles and bearings, and that texts written by
 * the formatters can be read back. The parsers depend on shared working units, separators and a
 * north angle, so the fixture calls InitNumberTexts before and after each test, and tests choose
 * their units before parsing. Most checks are tables of text, expected verdict and expected value.
 * StrToValue sits on top and picks a reading by angle kind or length unit; it edits the text it is
 * given, which is why its callers pass writable buffers.
 */
#include "base/number_parsing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/memory.h"

namespace number_parsing_test {

namespace {

class NumberParsingTest : public ::testing::Test {
 protected:
  void SetUp() override { InitNumberTexts(); }
  void TearDown() override { InitNumberTexts(); }

  // Starts from the current units and changes three fields, so the angle settings survive.
  // Decimals and the fraction denominator go back to 2 and 16 unless they are passed.
  static void SetUnits(int16_t lengthUnit, int16_t decimals = 2, int16_t fracDenom = 16) {
    UnitPrefs u = GetWorkingUnits();
    u.lengthUnit = lengthUnit;
    u.lengthDecimals = decimals;
    u.fracDenom = fracDenom;
    SetWorkingUnits(u);
  }

  static void SetAngleForm(uint8_t kind, int16_t decimals = 2, int16_t precision = 2) {
    UnitPrefs u = GetWorkingUnits();
    u.angleKind = kind;
    u.angleDecimals = decimals;
    u.dmsPrecision = precision;
    SetWorkingUnits(u);
  }
};

TEST_F(NumberParsingTest, StrToNumAcceptsSignedDecimalsOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // An empty text is accepted as 0 and thousands commas are skipped, but blanks, letters and a
  // second sign or point are refused.
  const Case cases[] = {
      {"-1.5", true, -1.5}, {"+3", true, 3},     {"", true, 0},       {"1,234.5", true, 1234.5},
      {".25", true, 0.25},  {"1-2", false, 0},   {"1.2.3", false, 0}, {"12a", false, 0},
      {" 1", false, 0},     {"--1", false, 0},
  };
  for (const Case& c : cases) {
    // The starting 99 shows that a refused text sets the value to 0 instead of leaving it
    // untouched.
    double v = 99;
    EXPECT_EQ(c.ok, StrToNum(c.text, &v, false, false)) << c.text;
    EXPECT_DOUBLE_EQ(c.value, v) << c.text;
  }
}

TEST_F(NumberParsingTest, StrToNumScalesMetricWorkingUnits) {
  double v = 0;
  // With unit 2 a typed number is divided by 100, so 150 becomes 1.5; unit 3 further down divides
  // by 1000.
  SetUnits(2);
  ASSERT_TRUE(StrToNum("150", &v, false, false));
  EXPECT_DOUBLE_EQ(1.5, v);
  // Either of the two flags alone turns the scaling off.
  ASSERT_TRUE(StrToNum("150", &v, true, false));
  EXPECT_DOUBLE_EQ(150, v);
  ASSERT_TRUE(StrToNum("150", &v, false, true));
  EXPECT_DOUBLE_EQ(150, v);
  SetUnits(3);
  ASSERT_TRUE(StrToNum("1500", &v, false, false));
  EXPECT_DOUBLE_EQ(1.5, v);
  // The decimal mark comes first and the thousands mark second, so "1.234,5" now reads as 1234.5.
  SetIntlSeparators(',', '.');
  ASSERT_TRUE(StrToNum("1.234,5", &v, true, true));
  EXPECT_DOUBLE_EQ(1234.5, v);
}

TEST_F(NumberParsingTest, StrToLengthImperialForms) {
  struct Case {
    int16_t unit;
    const char* text;
    bool ok;
    double value;
  };
  // Results are in metres: 5'-6 1/2" is 66.5 inches, times 0.0254 is 1.6891. The unit decides what
  // a number without marks means: "5" is feet in unit 6 and inches in unit 7. In unit 8 a whole
  // "3" is feet, but "6.5" with decimals is inches. A leading minus covers the whole length, so
  // -1'-1 1/4" is minus 13.25 inches.
  const Case cases[] = {
      {6, "5'-6 1/2\"", true, 1.6891},
      {6, "6\"", true, 0.1524},
      {6, "5", true, 1.524},
      {7, "5", true, 0.127},
      {6, " -1'-1 1/4\"\t", true, -(13.25 * 0.0254)},
      {6, "1/2\"", true, 0.0127},
      {6, "5'6'", false, 0},
      {6, "1/2/3", false, 0},
      {6, "5'x", false, 0},
      {6, "6\"1", false, 0},
      {6, "", false, 0},
      {6, "   ", false, 0},
      // Decimals in the feet and the inches, never in a fraction.
      {6, "8.5", true, 8.5 * 0.3048},
      {6, "8'-6.5\"", true, 8 * 0.3048 + 6.5 * 0.0254},
      {6, ".5'", true, 0.5 * 0.3048},
      {7, "6.5", true, 6.5 * 0.0254},
      {6, "8.5.1", false, 0},
      {6, "1.5/2\"", false, 0},
      {6, "1/2.5\"", false, 0},
      {6, ".", false, 0},
      {9, "2.5'", true, 0.762},
      {5, "10\"", true, 0.254},
      {5, "1x\"", false, 0},
      {8, "5'-6.5\"", true, 5 * 0.3048 + 6.5 * 0.0254},
      {8, "5 6", true, 5 * 0.3048 + 6 * 0.0254},
      {8, "6.5\"", true, 6.5 * 0.0254},
      {8, "6.5", true, 6.5 * 0.0254},
      {8, "3", true, 3 * 0.3048},
      {8, "1/2", false, 0},
      {8, "5'-", false, 0},
      {8, "5x'", false, 0},
  };
  for (const Case& c : cases) {
    SetUnits(c.unit);
    double v = 99;
    EXPECT_EQ(c.ok, StrToLength(c.text, &v)) << c.unit << " " << c.text;
    EXPECT_NEAR(c.value, v, 1e-12) << c.unit << " " << c.text;
  }
  // Over-long texts and digit runs are refused or read without overflow.
  SetUnits(6);
  double v;
  EXPECT_FALSE(StrToLength(std::string(300, '1').c_str(), &v));
  // A run of 200 nines is far beyond any integer type but within the range of a double, so it is
  // accepted; only acceptance is checked, not the value.
  EXPECT_TRUE(StrToLength(std::string(200, '9').c_str(), &v));
}

TEST_F(NumberParsingTest, StrToDMSFields) {
  struct Case {
    const char* text;
    bool signRefused;
    bool ok;
    double value;
  };
  // Fields are degrees, minutes and seconds: "10 30 36" is 10 + 30/60 + 36/3600 = 10.51. A mark
  // names the field, so 36" alone is 0.01. The degree sign is split off into its own literal
  // because a hex escape would swallow the digits after it. The last row shows that a tiny angle
  // is taken as exactly 0, as 0.00001 would fail the tolerance.
  const Case cases[] = {
      {"10\xB0" "30'", false, true, 10.5},
      {"10 30 36", false, true, 10.51},
      {"30'", false, true, 0.5},
      {"36\"", false, true, 0.01},
      {"10d30'", false, true, 10.5},  // the second degree mark, lower case
      {"-10\xB0" "30'", false, true, -10.5},
      {"-10", true, false, 0},
      {"-", false, true, 0},
      {"10.5", false, true, 10.5},
      {"10\xB0" "30.5'", false, true, 10 + 30.5 / 60},
      {"10.5\xB0" "30'", false, false, 0},  // decimals only in the last field
      {"10 61'", false, false, 0},
      {"1 2 3 4", false, false, 0},
      {"10x", false, false, 0},
      {"1+", false, false, 0},
      {"", false, false, 0},
      {"0.00001", false, true, 0},
  };
  for (const Case& c : cases) {
    double v = 99;
    EXPECT_EQ(c.ok, StrToDMS(c.text, &v, c.signRefused)) << c.text;
    EXPECT_NEAR(c.value, v, 1e-12) << c.text;
  }
}

TEST_F(NumberParsingTest, StrToBearingLetters) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The angle passed as 10 is where north lies. West adds to it and east subtracts: N30W is 10 +
  // 30 = 40 and N30E is -20. South starts half a turn further on, so S30W is 190 - 30 = 160 and
  // S30E is 220. A text without letters or digits gives north itself.
  const Case cases[] = {
      {"N30W", true, 40},  {"n 30 e", true, -20}, {"S30W", true, 160}, {"S30E", true, 220},
      {"E", true, -80},    {"W", true, 100},      {"", true, 10},      {"N", true, 10},
      {"E30N", false, 0},  {"X30", false, 0},     {"N-30W", false, 0},
  };
  for (const Case& c : cases) {
    double v = 99;
    EXPECT_EQ(c.ok, StrToBearing(c.text, &v, 10.0)) << c.text;
    EXPECT_NEAR(c.value, v, 1e-12) << c.text;
  }
}

TEST_F(NumberParsingTest, SeparatorHelpers) {
  // A text of nothing but separators is left as it is, so it does not become empty.
  char t1[] = "   ";
  TrimSeparators(t1);
  EXPECT_STREQ("   ", t1);
  char t2[] = " 12 \t";
  TrimSeparators(t2);
  EXPECT_STREQ("12", t2);
  char t3[] = "\r\nx";
  TrimSeparators(t3);
  EXPECT_STREQ("x", t3);

  char m1[] = "12G  ";
  // The blanks after the mark go with it. A mark in front of the number, tried next, does not
  // count.
  EXPECT_TRUE(StripUnitMark(m1, 'G', 0));
  EXPECT_STREQ("12", m1);
  char m2[] = "G12";
  EXPECT_FALSE(StripUnitMark(m2, 'G', 0));
  char m3[] = "";
  EXPECT_FALSE(StripUnitMark(m3, 'G', 0));

  int32_t pos = -1;
  // The answer is the place of the found character in the separator list, where the blank is
  // number 3, and pos gets its place in the text. When nothing is found the answer is -1 and pos
  // is the text length.
  EXPECT_EQ(3, FindFirstSep("5 1/2\"", "'-/ ", &pos));
  EXPECT_EQ(1, pos);
  EXPECT_EQ(-1, FindFirstSep("512", "'-/ ", &pos));
  EXPECT_EQ(3, pos);

  // An empty text passes, so a caller that needs at least one digit has to test for that itself.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123"));
  EXPECT_FALSE(IsAllDigits("12 "));
}

TEST_F(NumberParsingTest, StrToValueByAngleKindAndUnit) {
  char text[kNumTextSize];
  double v = 0;
  SetAngleForm(2);
  std::strcpy(text, "100g");
  // A full circle is 400 in this form, so 100 becomes 90 degrees.
  ASSERT_TRUE(StrToValue(text, &v, true, false));
  EXPECT_DOUBLE_EQ(90, v);
  EXPECT_STREQ("100", text);  // upper-cased, mark cut

  SetAngleForm(3);
  std::strcpy(text, "1r");
  ASSERT_TRUE(StrToValue(text, &v, true, false));
  EXPECT_DOUBLE_EQ(kRadToDeg, v);

  SetAngleForm(0);
  std::strcpy(text, "12.5\xB0");
  ASSERT_TRUE(StrToValue(text, &v, true, false));
  EXPECT_DOUBLE_EQ(12.5, v);
  std::strcpy(text, "12.5d");
  ASSERT_TRUE(StrToValue(text, &v, true, false));
  EXPECT_DOUBLE_EQ(12.5, v);

  SetAngleForm(4);
  SetNorthAngle(90);
  std::strcpy(text, "n30w");
  ASSERT_TRUE(StrToValue(text, &v, true, false));
  // North lies at 90 and the bearing goes 30 to the west, which gives 120.
  EXPECT_DOUBLE_EQ(120, v);

  SetUnits(6);
  std::strcpy(text, "1'");
  ASSERT_TRUE(StrToValue(text, &v, false, false));
  EXPECT_DOUBLE_EQ(0.3048, v);
  std::strcpy(text, "2");
  ASSERT_TRUE(StrToValue(text, &v, false, true));  // no unit scaling: a plain number
  EXPECT_DOUBLE_EQ(2, v);
}

// Every working unit and angle form writes texts that parse back to the value they show.
TEST_F(NumberParsingTest, EveryUnitFormatParsesBackItsOwnText) {
  const double lengths[] = {1.6891, 0.0127, -2.3456, 12.3, 0.3048};
  for (int16_t unit = 1; unit <= 9; unit++) {
    for (int16_t decimals = 0; decimals <= 4; decimals++) {
      // The two low bits run through the four combinations of alwaysFeet and alwaysInches.
      for (uint8_t flags = 0; flags < 4; flags++) {
        SetUnits(unit, decimals, 16);
        UnitPrefs u = GetWorkingUnits();
        u.alwaysFeet = flags & 1;
        u.alwaysInches = (flags & 2) != 0;
        SetWorkingUnits(u);
        for (double x : lengths) {
          char text[kNumTextSize];
          LengthToStr(false, text, x);
          // The text is copied because StrToValue may change the buffer while parsing it.
          std::string shown = text;
          if (shown.empty()) {
            // Feet and decimal inches write a length that rounds to 0 as an empty text.
            EXPECT_EQ(8, unit);
            continue;
          }
          double v = 0;
          ASSERT_TRUE(StrToValue(text, &v, false, false)) << "unit " << unit << " text " << shown;
          char again[kNumTextSize];
          // The texts are compared, not the values, because rounding to the shown decimals loses
          // digits. Parsing and writing again must give the same text.
          EXPECT_STREQ(shown.c_str(), LengthToStr(false, again, v)) << "unit " << unit;
        }
      }
    }
  }
  const double angles[] = {12.5, 100.25, -30.75, 200.125};
  for (uint8_t kind = 0; kind <= 4; kind++) {
    for (int16_t p = 0; p <= 3; p++) {
      SetAngleForm(kind, p, p);
      // Kind 4 writes bearings, so only there does a north angle other than 0 put both directions
      // of the conversion to the test.
      SetNorthAngle(kind == 4 ? 15.0 : 0.0);
      for (double a : angles) {
        char text[kNumTextSize];
        AngleToStr(true, true, a, nullptr, text);
        std::string shown = text;
        double v = 0;
        ASSERT_TRUE(StrToValue(text, &v, true, false)) << "kind " << int(kind) << " text " << shown;
        char again[kNumTextSize];
        EXPECT_STREQ(shown.c_str(), AngleToStr(true, true, v, nullptr, again)) << "kind " << int(kind);
      }
    }
  }
}

TEST_F(NumberParsingTest, TEToValueReadsTheRecordText) {
  tb::Handle h = tb::NewHandle(8);
  ASSERT_NE(nullptr, h);
  std::memcpy(*h, "150xxxxx", 8);
  SetUnits(2);
  // The record says 3 characters although the handle holds 8. Only "150" may be read; taking in an
  // x would make the text invalid.
  TETextFields te = {3, h};
  double v = 0;
  ASSERT_TRUE(TEToValue(&te, &v, false, false));
  EXPECT_DOUBLE_EQ(1.5, v);
  // A length beyond the handle is cut to it.
  te.teLength = 200;
  char buf[kNumTextSize];
  // The stated 200 is cut to the 8 bytes the handle has, so the copy cannot run past its block. A
  // null record, tried next, gives length 0.
  EXPECT_EQ(8, GetTEText(&te, buf));
  EXPECT_EQ(0, GetTEText(nullptr, buf));
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace number_parsing_test
