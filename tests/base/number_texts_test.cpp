/*
 * Checks the text and rounding functions for lengths, angles and plain numbers by comparing them
 * with worked values, in tables where many inputs share one call. The functions read shared
 * settings: working units, separators, unit marks, the north angle and the pixel limit. A test
 * therefore first sets what it needs, then formats into the fixture's buffers and compares the
 * returned or stored text. Lengths go in as metres and angles as degrees, whatever unit is shown.
 */
#include "base/number_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace number_texts_test {

namespace {

class NumberTextsTest : public ::testing::Test {
 protected:
  // The tests change global settings and rely on this call for a known start. A mark such as "GON"
  // left behind would spoil the angle texts that expect "G".
  void SetUp() override { InitNumberTexts(); }
  void TearDown() override { InitNumberTexts(); }

  // Changes three fields of the current record and writes it back, so the other preferences stay.
  // Leaving out fracDenom sets it to 16 again; it does not keep the earlier value.
  static void SetUnits(int16_t lengthUnit, int16_t decimals, int16_t fracDenom = 16) {
    UnitPrefs u = GetWorkingUnits();
    u.lengthUnit = lengthUnit;
    u.lengthDecimals = decimals;
    u.fracDenom = fracDenom;
    SetWorkingUnits(u);
  }

  char text[kNumTextSize];
  char frac[kNumTextSize];
};

TEST_F(NumberTextsTest, RoundingIsHalfAwayFromZeroAndClamped) {
  EXPECT_EQ(3, RoundL(2.5));
  EXPECT_EQ(-3, RoundL(-2.5));
  EXPECT_EQ(2, RoundL(2.4999));
  EXPECT_EQ(INT32_MAX, RoundL(1e20));
  EXPECT_EQ(INT32_MIN, RoundL(-1e20));
  EXPECT_EQ(0, RoundL(std::numeric_limits<double>::quiet_NaN()));

  EXPECT_EQ(2147483647, RoundLong(3e9));
  EXPECT_EQ(-2147483647, RoundLong(-3e9));
  // RoundLong has symmetric limits: -2147483648 would fit in an int32_t but still becomes
  // -2147483647, while RoundL may return INT32_MIN.
  EXPECT_EQ(-2147483647, RoundLong(-2147483648.0));

  EXPECT_EQ(32767, RoundShort(40000));
  EXPECT_EQ(-32767, RoundShort(-40000));
  EXPECT_EQ(-4, RoundShort(-3.5));

  EXPECT_EQ(-16000, RoundPix(-20000.4));
  EXPECT_EQ(16000, RoundPix(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(11, RoundPix(10.5));

  // Halves and the ends of the ranges, on the screen's pixel limit and on the printer's.
  struct PixCase {
    int16_t limit;
    double x;
    int16_t want;
  };
  const PixCase pixCases[] = {
      {16000, -0.5, -1},          {16000, -0.4999, 0},        {16000, 0.5, 1},
      {16000, 15999.4999, 15999}, {16000, 15999.5, 16000},    {16000, -15999.5, -16000},
      {16000, 16000.7, 16000},    {16000, -16000.2, -16000},  {32767, 32766.5, 32767},
      {32767, -32766.4, -32766},  {32767, -40000.0, -32767},
      {16000, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // The limit is a global that other code reads too, so it is put back after the loop. EXPECT_EQ
  // does not leave the test on a mismatch, so the restoring line is still reached.
  const int16_t savedLimit = gPixLimit;
  for (const PixCase& c : pixCases) {
    gPixLimit = c.limit;
    EXPECT_EQ(c.want, RoundPix(c.x)) << c.x << " at the limit " << c.limit;
  }
  gPixLimit = savedLimit;
  EXPECT_EQ(2147483647, RoundL(2147483646.5));
  EXPECT_EQ(2147483646, RoundL(2147483646.4));
  // The half goes away from zero and lands exactly on the lowest int32 value, without clamping.
  EXPECT_EQ(INT32_MIN, RoundL(-2147483647.5));
  EXPECT_EQ(-2147483647, RoundL(-2147483647.4));
  EXPECT_EQ(INT32_MIN, RoundL(-std::numeric_limits<double>::infinity()));

  EXPECT_EQ(-2, TruncL(-2.9));
  EXPECT_EQ(INT32_MAX, TruncL(1e12));
  // Truncation drops the fraction before the limit matters: 15999.9 gives 15999, where RoundPix
  // would give 16000.
  EXPECT_EQ(15999, TruncPix(15999.9));
  EXPECT_EQ(-16000, TruncPix(-1e9));
}

TEST_F(NumberTextsTest, RoundToLenDecimalsUsesWorkingDecimals) {
  SetUnits(1, 2);
  EXPECT_DOUBLE_EQ(1.23, RoundToLenDecimals(1.23456));
  EXPECT_DOUBLE_EQ(-1.24, RoundToLenDecimals(-1.235));
  SetUnits(1, 0);
  EXPECT_DOUBLE_EQ(2.0, RoundToLenDecimals(1.5));
  // A length whose scaled value passes the int32 range still rounds to itself.
  SetUnits(1, 4);
  // With four decimals the scaled value is 1e13. Clamping it to int32 as RoundL does would give
  // 214748.3647 instead.
  EXPECT_DOUBLE_EQ(1e9, RoundToLenDecimals(1e9));
}

TEST_F(NumberTextsTest, ClassifyRealNamesEveryClass) {
  // The signalling NaN must arrive with its bits intact, since arithmetic on it yields a quiet
  // NaN, which is class 1.
  EXPECT_EQ(0, ClassifyReal(std::numeric_limits<double>::signaling_NaN()));
  EXPECT_EQ(1, ClassifyReal(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(2, ClassifyReal(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(3, ClassifyReal(-0.0));
  EXPECT_EQ(4, ClassifyReal(1.5));
  EXPECT_EQ(5, ClassifyReal(std::numeric_limits<double>::denorm_min()));
}

TEST_F(NumberTextsTest, RealToStrUsesDecimalCharAndStaysInBuffer) {
  SetIntlSeparators(',', '.');
  EXPECT_STREQ("1234,50", RealToStr(2, text, 1234.5));
  // Works in place on the text the line above left in the buffer, so the order of these two lines
  // matters.
  EXPECT_STREQ("1.234,50", InsertThousandSep(text));
  EXPECT_STREQ("-3", RealToStr(0, text, -3.2));

  // 1e300 in fixed form needs more than the buffer: the general form is written instead.
  std::memset(text, 'x', sizeof text);
  RealToStr(2, text, 1e300);
  // The buffer was filled with 'x', so no old terminator can help: the match needs one written by
  // RealToStr.
  EXPECT_STREQ("1e+300", text);
  EXPECT_STREQ("42", LongToStr(42, text));
  EXPECT_STREQ("-2147483648", LongToStr(INT32_MIN, text));
}

TEST_F(NumberTextsTest, InsertThousandSepGroupsTheIntegerPart) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the leading run of digits is grouped. A sign is not counted, so "-123" gets no separator,
  // and a decimal point, inch mark or exponent ends the run.
  const Case cases[] = {
      {"1234567.5", "1,234,567.5"}, {"-123", "-123"},       {"-1234", "-1,234"}, {"123456", "123,456"},
      {"999", "999"},               {"1234\"", "1,234\""}, {"1e+15", "1e+15"},  {"0.12345", "0.12345"},
  };
  for (const Case& c : cases) {
    std::strcpy(text, c.in);
    EXPECT_STREQ(c.out, InsertThousandSep(text)) << c.in;
  }
  // A thousands separator of 0 switches grouping off.
  SetIntlSeparators('.', 0);
  std::strcpy(text, "1234567");
  EXPECT_STREQ("1234567", InsertThousandSep(text));
}

TEST_F(NumberTextsTest, LengthToStrFollowsWorkingUnit) {
  SetUnits(1, 3);
  EXPECT_STREQ("1.235", LengthToStr(false, text, 1.23456));
  SetUnits(2, 1);
  EXPECT_STREQ("123.5", LengthToStr(false, text, 1.23456));
  SetUnits(3, 0);
  EXPECT_STREQ("1235", LengthToStr(false, text, 1.23456));
  SetUnits(4, 2);
  EXPECT_STREQ("1.23", LengthToStr(false, text, 1.23456));
  SetUnits(5, 2);
  EXPECT_STREQ("12.00\"", LengthToStr(false, text, 0.3048));
  SetUnits(9, 2);
  EXPECT_STREQ("1.00'", LengthToStr(false, text, 0.3048));
  SetUnits(8, 2);
  // 1.6764 / 0.0254 is 66 inches, that is 5 * 12 + 6.
  EXPECT_STREQ("5'-6.00\"", LengthToStr(false, text, 1.6764));
  SetUnits(6, 2, 16);
  EXPECT_STREQ("5'-6 1/2\"", LengthToStr(false, text, 1.6891));
  SetUnits(7, 2, 16);
  EXPECT_STREQ("66 1/2\"", LengthToStr(false, text, 1.6891));
  // Plain numbers use the number decimals and no unit.
  UnitPrefs u = GetWorkingUnits();
  u.numDecimals = 1;
  SetWorkingUnits(u);
  // Unit 7 is still set from above, yet neither a conversion to inches nor an inch mark appears.
  EXPECT_STREQ("1.7", LengthToStr(true, text, 1.6891));
}

TEST_F(NumberTextsTest, ImperialLenToStrTakesAGivenRecord) {
  UnitPrefs u = {};
  u.lengthUnit = 6;
  u.fracDenom = 8;
  ImperialLenToStr(false, &u, 1.6891, text, frac);
  EXPECT_STREQ("5'-6", text);
  // 66.5 inches leave 4/8, reduced to 1/2. The inch mark goes with the fraction, not with the
  // whole inches.
  EXPECT_STREQ("1/2\"", frac);
  u.lengthUnit = 3;  // not an imperial unit
  EXPECT_STREQ("", ImperialLenToStr(false, &u, 1.0, text, frac));
}

TEST_F(NumberTextsTest, FeetDecInchToStrExamples) {
  EXPECT_STREQ("5'-6.00\"", FeetDecInchToStr(2, false, 1.6764, false, true, text));
  EXPECT_STREQ("1.00\"", FeetDecInchToStr(2, false, 0.0254, false, true, text));
  EXPECT_STREQ("0'-1.00\"", FeetDecInchToStr(2, true, 0.0254, false, true, text));
  // Zero gives an empty text even with both "always" flags set, unlike FracInchToStr, which writes
  // 0".
  EXPECT_STREQ("", FeetDecInchToStr(2, true, 0.0, true, true, text));
  EXPECT_STREQ("-2'", FeetDecInchToStr(1, false, -0.6096, false, true, text));
  EXPECT_STREQ("2'-0\"", FeetDecInchToStr(0, false, 0.6096, true, true, text));
  SetIntlSeparators(',', 0);
  EXPECT_STREQ("1,50\"", FeetDecInchToStr(2, false, 1.5 * 0.0254, false, true, text));
  // The last flag chooses the decimal character: false keeps the point although the comma is set.
  EXPECT_STREQ("1.50\"", FeetDecInchToStr(2, false, 1.5 * 0.0254, false, false, text));
}

TEST_F(NumberTextsTest, FracInchToStrExamples) {
  struct Case {
    int16_t den;
    bool alwaysFeet, alwaysInches, withFeet;
    double x;
    const char* out;
  };
  const Case cases[] = {
      {16, false, false, true, 1.6764, "5'-6\""},
      {16, false, false, true, 1.6891, "5'-6 1/2\""},
      {16, false, false, true, 0.0127, "1/2\""},
      {8, false, false, true, 0.0127, "1/2\""},  // 4/8 reduced
      {16, false, false, true, 0.0, "0\""},
      {16, false, false, true, -0.0001, "0\""},  // rounds to 0: no sign
      {16, true, false, true, 0.0254, "0'-1\""},
      {16, false, true, true, 0.3048, "1'-0\""},
      {16, false, false, true, 0.3048, "1'"},
      {16, false, false, false, 0.3048, "12\""},
      {4, false, false, true, -0.0254 * 13.25, "-1'-1 1/4\""},
      {0, false, false, true, 0.0254, "1\""},  // no denominator: whole inches
  };
  for (const Case& c : cases) {
    // With no separate fraction buffer, the fraction follows the whole inches in the same text
    // after a space.
    FracInchToStr(c.den, c.alwaysFeet, c.x, c.alwaysInches, c.withFeet, text, nullptr);
    EXPECT_STREQ(c.out, text) << c.x << " den " << c.den;
  }
  // A separate fraction text takes the fraction for stacking.
  FracInchToStr(16, false, 1.6891, false, true, text, frac);
  EXPECT_STREQ("5'-6", text);
  EXPECT_STREQ("1/2\"", frac);
}

TEST_F(NumberTextsTest, DMSToStrCarriesInsteadOfShowingSixty) {
  struct Case {
    int16_t p;
    double x;
    const char* out;
  };
  // The literals are split after \xB0 because a hex escape takes in every hex digit that follows.
  // In the first case 10.999999 degrees is 39599.9964 seconds, which rounds to 39600 and so to 11
  // degrees, not to 10 degrees 59'60". The sign of -0.5 survives although its degrees are 0.
  const Case cases[] = {
      {2, 10.999999, "11\xB0" "0'0\""},
      {0, 10.5, "11\xB0"},
      {1, 10.9999, "11\xB0" "0'"},
      {1, -0.5, "-0\xB0" "30'"},
      {2, 30.5125, "30\xB0" "30'45\""},
      {3, 30.5125, "30\xB0" "30'45.00\""},
      {3, 10.9999999, "11\xB0" "0'0.00\""},
      {2, 0.0, "0\xB0" "0'0\""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.out, DMSToStr(c.p, text, c.x)) << c.x << " p " << c.p;
}

TEST_F(NumberTextsTest, BearingToStrMeasuresFromNorth) {
  struct Case {
    double a;
    const char* out;
  };
  // Positive angles turn towards west, and beyond 90 degrees the bearing is taken from south: 150
  // gives 180 - 150 = 30. 270 is first brought to -90, hence east. "E" is a hex digit and needs
  // the split literal; "W" does not.
  const Case cases[] = {
      {30, "N30\xB0W"}, {-30, "N30\xB0" "E"}, {150, "S30\xB0W"}, {-150, "S30\xB0" "E"},
      {0, "N0\xB0W"},   {270, "N90\xB0" "E"}, {-270, "N90\xB0W"}, {720 + 30, "N30\xB0W"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.out, BearingToStr(0, text, c.a)) << c.a;
  // A huge angle does not spin the normalisation for ever.
  BearingToStr(0, text, 1e300);
  // Taking off 360 at a time would never end here, because doubles near 1e300 lie much further
  // apart than 360.
  EXPECT_NE(nullptr, std::strchr(text, '\xB0'));
}

TEST_F(NumberTextsTest, AngleToStrByKind) {
  AngleFormat f = {2, 0, 2, 2};
  EXPECT_STREQ("100.00G", AngleToStr(true, false, 90.0, &f, text));
  f.kind = 3;
  EXPECT_STREQ("1.57R", AngleToStr(true, false, 90.0, &f, text));
  f.kind = 1;
  EXPECT_STREQ("90\xB0" "0'0\"", AngleToStr(true, false, 90.0, &f, text));
  f.kind = 0;
  EXPECT_STREQ("12.50\xB0", AngleToStr(true, false, 12.5, &f, text));
  f.kind = 4;
  f.dmsPrecision = 0;
  SetNorthAngle(90.0);
  // The bearing is measured from the north angle: 120 - 90 = 30, to the west.
  EXPECT_STREQ("N30\xB0W", AngleToStr(true, false, 120.0, &f, text));
  // Not an angle: a length in the working unit.
  EXPECT_STREQ("1.50", AngleToStr(false, false, 1.5, &f, text));
  // The working units' angle form when asked.
  UnitPrefs u = GetWorkingUnits();
  u.angleKind = 2;
  u.angleDecimals = 1;
  SetWorkingUnits(u);
  // The second flag makes the working units win over f, which still asks for a bearing. The north
  // angle of 90 does not shift grads.
  EXPECT_STREQ("100.0G", AngleToStr(true, true, 90.0, &f, text));
}

TEST_F(NumberTextsTest, UnitMarksAreUpperCasedAndCut) {
  SetUnitMark(kMarkGrads, "gon");
  EXPECT_STREQ("GON", GetUnitMark(kMarkGrads));
  SetUnitMark(kMarkRadians, "radian");
  // Marks are cut to three characters.
  EXPECT_STREQ("RAD", GetUnitMark(kMarkRadians));
  EXPECT_STREQ("", GetUnitMark(0));
  EXPECT_STREQ("", GetUnitMark(11));
}

}  // namespace

}  // namespace number_texts_test
