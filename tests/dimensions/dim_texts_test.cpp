// Dimension value texts in the units of the dimension standard, and area texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/plan_db.h"
#include "dimensions/dim_texts.h"
#include "geom/geom_tolerances.h"

namespace dim_texts_test {

namespace {

// Values in metres, radians or square metres are formatted into a note, and its main text and
// small raised text are compared with the expected strings. Small builders make the unit format
// and a note with old contents, which the formatter must replace or, for some leading characters,
// read as a request for a sign or prefix. The separators, the drawing scale and the dimension
// standard are shared settings that affect the result, so the fixture sets or saves them before
// each test and restores them afterwards.
DimUnitFmt Fmt(int16_t norm, int16_t decimals, uint8_t small = 0, uint8_t show0Whole = 0, int16_t roundInch = 0,
               uint8_t show0Inch = 0) {
  DimUnitFmt f{};
  f.norm = norm;
  f.lenDecimals = decimals;
  f.showSmall5 = small;
  f.show0Whole = show0Whole;
  f.roundInch = roundInch;
  f.show0Inch = show0Inch;
  return f;
}

// The raised text starts as "old", so a case expecting an empty one proves that the formatter
// clears it. A longer main text is cut to leave room for the closing zero.
Note TextNote(const std::string& text) {
  Note n{};
  std::memcpy(n.text, text.data(), std::min(text.size(), sizeof n.text - 1));
  std::strcpy(n.suffix, "old");
  n.size = 3.0f;
  n.slant = static_cast<float>(kHalfPi);
  n.font = -1;
  return n;
}

// The read stops at the size of the field, so a text that fills it without a closing zero is still
// read within bounds.
std::string Text(const Note& n) { return std::string(n.text, strnlen(n.text, sizeof n.text)); }
std::string Raised(const Note& n) { return std::string(n.suffix, strnlen(n.suffix, sizeof n.suffix)); }

// The unit wording is taken from the string list, so the expected area texts follow the list
// instead of repeating it.
std::string UnitText(int16_t item) {
  char buf[256];
  GetIndStr(buf, 533, item);
  return buf;
}

class DimTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    InitNumberTexts();
    ResetLocaleSettings();
    savedScale_ = CurDrawScale();
    // The second number, 0.1, turns a text width into a model width; the width test relies on it.
    CurDrawScale() = {100, 0.1};
    GetCurDimStandard(&savedStd_);
  }
  void TearDown() override {
    SetCurDimStandard(savedStd_);
    CurDrawScale() = savedScale_;
    InitNumberTexts();
    ResetLocaleSettings();
  }
  DrawScaleRec savedScale_{};
  DimStandard savedStd_{};
};

struct ValueCase {
  const char* what;
  DimUnitFmt fmt;
  double value;
  const char* text;
  const char* raised;
};

TEST_F(DimTexts, LengthsInEachUnitWithTheirSmallDigits) {
  // The fourth argument of Fmt picks the raised digit: 1 for halves, 2 for quarters, 3 for tenths,
  // 4 for hundredths of the last place. So 1.2345 m is 123.45 cm, written 123.4 with a raised 5.
  // Without the leading zero a value below one unit is written as a count of last places: 0.05 m
  // with two decimals reads 5. The largest cases have more steps than a 32-bit integer holds:
  // 5.0e6 m is 5e11 hundredths of a millimetre.
  const ValueCase cases[] = {
      {"millimetres, no decimals", Fmt(3, 0), 2.3456, "2,346", ""},
      {"centimetres with half units", Fmt(2, 1, 1), 1.2345, "123.4", "5"},
      {"the same below zero", Fmt(2, 1, 1), -1.2345, "-123.4", "5"},
      {"half units without a half", Fmt(2, 1, 1), 1.2300, "123.0", ""},
      {"below one unit: a count of the last place", Fmt(1, 2), 0.05, "5", ""},
      {"below one unit with the leading zero", Fmt(1, 2, 0, 1), 0.05, "0.05", ""},
      {"a negative count", Fmt(1, 2), -0.05, "-5", ""},
      {"zero is never a count", Fmt(1, 2), 0.0, "0.00", ""},
      {"zero without decimals", Fmt(3, 0), 0.0, "0", ""},
      {"a value that rounds to zero", Fmt(1, 2), 0.004, "0.00", ""},
      {"two quarters read 5", Fmt(1, 2, 2), 1.235, "1.23", "5"},
      {"one quarter", Fmt(1, 2, 2), 1.2325, "1.23", "25"},
      {"three quarters", Fmt(1, 2, 2), 1.2375, "1.23", "75"},
      {"tenths, with thousands", Fmt(3, 0, 3), 12.3456, "12,345", "6"},
      {"hundredths keep their leading zero", Fmt(2, 0, 4), 1.2305, "123", "05"},
      {"fifty hundredths read 5", Fmt(2, 0, 4), 1.2350, "123", "5"},
      {"a count with a small digit", Fmt(1, 2, 1), 0.055, "5", "5"},
      {"metres with thousands", Fmt(1, 2), 1234.5, "1,234.50", ""},
      {"an undefined metric code is metres", Fmt(4, 1), 2.25, "2.3", ""},
      {"negative decimals count as none", Fmt(3, -3), 0.0126, "13", ""},
      {"beyond 1e9 steps", Fmt(3, 2), 5.0e6, "5,000,000,000.00", ""},
      {"beyond 1e9 steps with a small digit", Fmt(3, 0, 3), 123456789.0123, "123,456,789,012", "3"},
  };
  for (const ValueCase& c : cases) {
    Note n = TextNote("old text");
    FormatDimValue(&c.fmt, nullptr, c.value, &n, nullptr);
    EXPECT_EQ(Text(n), c.text) << c.what;
    EXPECT_EQ(Raised(n), c.raised) << c.what;
  }
}

TEST_F(DimTexts, ImperialFormatsAndTheStackedFraction) {
  const double inch = 0.0254;
  // The fifth argument after the unit code and decimals' group sets the fraction's denominator:
  // 18.375 inches in eighths is 1'-6 3/8". The value 10 for the raised digit moves the fraction
  // together with the inch mark into the raised text, and does nothing where the inches are
  // decimal.
  const ValueCase cases[] = {
      {"decimal inches", Fmt(5, 2), inch, "1.00\"", ""},
      {"decimal inches with thousands", Fmt(5, 0), 1234 * inch, "1,234\"", ""},
      {"decimal feet with thousands", Fmt(9, 2), 1234 * 12 * inch, "1,234.00'", ""},
      {"feet and fractional inches", Fmt(6, 0, 0, 0, 8), 18.375 * inch, "1'-6 3/8\"", ""},
      {"the fraction raised", Fmt(6, 0, 10, 0, 8), 18.375 * inch, "1'-6", "3/8\""},
      {"fractional inches raised", Fmt(7, 0, 10, 0, 16), 2.0625 * inch, "2", "1/16\""},
      {"a raised marker on feet and decimal inches is ignored", Fmt(8, 1, 10), 18.5 * inch, "1'-6.5\"", ""},
      {"feet and fractions get no thousands", Fmt(7, 0, 0, 0, 2), 1234 * inch, "1234\"", ""},
  };
  for (const ValueCase& c : cases) {
    Note n = TextNote("");
    FormatDimValue(&c.fmt, nullptr, c.value, &n, nullptr);
    EXPECT_EQ(Text(n), c.text) << c.what;
    EXPECT_EQ(Raised(n), c.raised) << c.what;
  }
}

TEST_F(DimTexts, NationalDecimalCharacterAndSeparator) {
  // The first character is the decimal sign and the second separates thousands; a 0 for the
  // second, used further down, turns the grouping off.
  SetIntlSeparators(',', '.');
  Note n = TextNote("");
  const DimUnitFmt metres = Fmt(1, 2);
  FormatDimValue(&metres, nullptr, 1234.5, &n, nullptr);
  EXPECT_EQ(Text(n), "1.234,50");
  const DimUnitFmt halves = Fmt(2, 1, 1);
  FormatDimValue(&halves, nullptr, 1.2345, &n, nullptr);
  EXPECT_EQ(Text(n), "123,4");
  EXPECT_EQ(Raised(n), "5");
  SetIntlSeparators('.', 0);
  FormatDimValue(&metres, nullptr, 1234.5, &n, nullptr);
  EXPECT_EQ(Text(n), "1234.50") << "no separator";
  const DimUnitFmt mm = Fmt(3, 0);
  FormatDimValue(&mm, nullptr, 2.3456, &n, nullptr);
  EXPECT_EQ(Text(n), "2346");
}

TEST_F(DimTexts, SignedAndPrefixedTexts) {
  const DimUnitFmt level = Fmt(1, 2, 0, 1);
  // With five decimals the digits of -0.00006 are still visible, yet it counts as zero and loses
  // its minus, while -0.0002 keeps it.
  const DimUnitFmt fine = Fmt(1, 5, 0, 1);
  const DimUnitFmt mm = Fmt(3, 0);
  const std::string zero(1, GetLocaleChars().zeroSign);
  struct Case {
    const char* what;
    std::string text;
    const DimUnitFmt* fmt;
    double value;
    std::string expected;
  };
  // A leading B1 byte asks for a sign and a leading FF byte keeps the rest as a prefix. Some
  // literals are split after the escape because a hex escape would otherwise swallow a following
  // letter such as E or a. The long prefix has 23 letters, so with "500" it would reach 26
  // characters and is cut to 25, losing the last 0.
  const Case cases[] = {
      {"a positive level", "\xB1", &level, 1.2, "+1.20"},
      {"a negative level", "\xB1", &level, -0.35, "-0.35"},
      {"zero", "\xB1", &level, 0.0, zero + "0.00"},
      {"a tiny positive value", "\xB1", &level, 0.00004, zero + "0.00"},
      {"a minus that rounds to zero", "\xB1", &fine, -0.00006, zero + "0.00006"},
      {"a minus that does not", "\xB1", &fine, -0.0002, "-0.00020"},
      {"a signed prefix goes after the plus", "\xB1" "EL ", &level, 1.2, "+EL 1.20"},
      {"a fixed prefix", "\xFFR=", &mm, 0.5, "R=500"},
      {"a fixed prefix is cut with the number", "\xFF" "abcdefghijklmnopqrstuvw", &mm, 0.5, "abcdefghijklmnopqrstuvw50"},
      {"any other text is replaced", "R=", &mm, 0.5, "500"},
  };
  for (const Case& c : cases) {
    Note n = TextNote(c.text);
    FormatDimValue(c.fmt, nullptr, c.value, &n, nullptr);
    EXPECT_EQ(Text(n), c.expected) << c.what;
    EXPECT_EQ(Raised(n), "") << c.what;
  }
  // Without a zero sign in the national texts a zero value shows none.
  LocaleChars chars = GetLocaleChars();
  chars.zeroSign = 0;
  SetLocaleChars(chars);
  Note n = TextNote("\xB1");
  FormatDimValue(&level, nullptr, 0.0, &n, nullptr);
  EXPECT_EQ(Text(n), "0.00");
  // The note is made anew because the first call has overwritten the leading byte that asks for a
  // sign.
  n = TextNote("\xB1");
  FormatDimValue(&fine, nullptr, -0.00006, &n, nullptr);
  EXPECT_EQ(Text(n), "0.00006");
}

TEST_F(DimTexts, WidthFromTheTextsAndTheDrawingScale) {
  Note n = TextNote("");
  const DimUnitFmt halves = Fmt(2, 1, 1);
  double modelWidth = -1.0;
  FormatDimValue(&halves, nullptr, 1.2345, &n, &modelWidth);  // "123.4" and "5"
  // Each main character counts as wide as the text size and a raised one two thirds of that: 5 * 3
  // + 2 = 17, or 1.7 in the model at the factor 0.1.
  EXPECT_FLOAT_EQ(n.width, 5 * 3.0f + 1 * 3.0f * 2.0f / 3.0f);
  EXPECT_NEAR(modelWidth, n.width * 0.1, 1e-9);
}

TEST_F(DimTexts, AnglesInTheFormatOfTheStandard) {
  struct Case {
    int16_t kind, decimals, accuracy;
    double radians;
    std::string expected;
  };
  // A quarter turn is 100 grads or 1.571 radians. The 1234 degrees are neither reduced to one turn
  // nor given a thousands separator.
  const Case cases[] = {
      {0, 2, 0, kPi / 4, "45.00\xB0"},
      {2, 1, 0, kHalfPi, std::string("100.0") + GetUnitMark(kMarkGrads)},
      {3, 3, 0, kHalfPi, std::string("1.571") + GetUnitMark(kMarkRadians)},
      {0, 0, 0, 1234.0 * kDegToRad, "1234\xB0"},
  };
  for (const Case& c : cases) {
    DimStandard standard{};
    standard.angle = {c.kind, c.decimals, c.accuracy};
    // The tenths format would add a raised digit if it were used, so the empty raised text below
    // shows that it is not.
    standard.entries[kDimUseAngular] = Fmt(3, 0, 3);  // never read for angles
    SetCurDimStandard(standard);
    Note n = TextNote("whatever");
    FormatAngValue(&n, c.radians);
    EXPECT_EQ(Text(n), c.expected) << c.kind;
    EXPECT_EQ(Raised(n), "") << "angles have no raised text";
    EXPECT_FLOAT_EQ(n.width, static_cast<float>(c.expected.size()) * 3.0f);
  }
}

TEST_F(DimTexts, TheStandardLivesInThePlanSettings) {
  DimStandard standard{};
  // Each entry gets its own unit code and decimals, so entries stored in the wrong place would
  // make the comparison fail.
  for (int16_t e = 0; e < kDimStdEntries; ++e) standard.entries[e] = Fmt(static_cast<int16_t>(e + 1), e);
  standard.angle = {2, 3, 1};
  SetCurDimStandard(standard);
  DimStandard back{};
  GetCurDimStandard(&back);
  EXPECT_EQ(std::memcmp(&standard, &back, sizeof standard), 0);
}

TEST_F(DimTexts, AreaTextsPerUnit) {
  struct Case {
    const char* what;
    DimUnitFmt unit;
    double area;
    std::string number;
    int16_t unitItem;
    bool raised;
  };
  // Areas are given in square metres: 1.5 is 15,000 square centimetres or 16.15 square feet.
  // Metric units take a raised text from the list, imperial ones none.
  const Case cases[] = {
      {"square metres", Fmt(1, 2), 12.3456, "12.35", 2, true},
      {"square centimetres with thousands", Fmt(2, 0), 1.5, "15,000", 3, true},
      {"square millimetres", Fmt(3, 1), 0.000123, "123.0", 4, true},
      {"square inches", Fmt(5, 1), 1.0, "1,550.0", 5, false},
      {"square feet", Fmt(6, 2), 1.5, "16.15", 6, false},
      {"square feet for decimal feet too, with thousands", Fmt(9, 0), 100.0, "1,076", 6, false},
      {"square feet for feet and inches, without thousands", Fmt(8, 0), 100.0, "1076", 6, false},
  };
  for (const Case& c : cases) {
    Note n = TextNote("old");
    FormatAreaValue(&c.unit, &n, c.area);
    // The expected strings are cut to 25 characters, and the raised one to 7, because the unit
    // wording may be longer than the note can hold.
    EXPECT_EQ(Text(n), (c.number + " " + UnitText(c.unitItem)).substr(0, 25)) << c.what;
    EXPECT_EQ(Raised(n), c.raised ? UnitText(1).substr(0, 7) : "") << c.what;
  }
  SetIntlSeparators(',', '.');
  Note n = TextNote("");
  const DimUnitFmt metres = Fmt(1, 2);
  FormatAreaValue(&metres, &n, 1234.5);
  EXPECT_EQ(Text(n), ("1.234,50 " + UnitText(2)).substr(0, 25));
  // A text longer than 25 characters is cut.
  FormatAreaValue(&metres, &n, 1e18);
  // With its separators the whole part of 1e18 already takes 25 characters, so the decimals and
  // the unit are cut off.
  EXPECT_EQ(strnlen(n.text, sizeof n.text), 25u);
  EXPECT_EQ(Text(n).substr(0, 10), "1.000.000.");
}

}  // namespace

}  // namespace dim_texts_test
