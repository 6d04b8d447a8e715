// Number fields: the texts of values in every unit kind and format, feet-inch texts both ways, the
// parser's refusals (trailing blanks in metric, blanks only, 1/0 and 0/0), the declarations in item
// texts and the take-over of typed text with its limits and beeps.
#include "dialogs/number_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialog_layer_fixture.h"

namespace number_fields_test {

namespace {

using namespace dlgtest;

std::string Format(int16_t format, double value) {
  char out[256];
  return FormatDlgNumber(out, format, value);
}

class NumberTexts : public ::testing::Test {
 protected:
  void TearDown() override { ResetDlgUnits(); }
};

TEST_F(NumberTexts, MetricLengthsInTheLengthUnitAndPlainNumbers) {
  struct Case {
    int32_t unit, lengthDecimals, plainDecimals;
    int16_t format;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3, 2, 3, 2, 2.5, "2500.00"},        // metres shown in millimetres
      {2, 2, 3, 2, 2.5, "250.00"},         // in centimetres
      {1, 3, 3, 1, 2.5, "2.500"},          // format 1 is a length too
      {3, 3, 3, 2, 1234.567, "1.23e+06"},  // a million units or more: 3 significant digits
      {3, 2, 3, 3, 2.5, "2.500"},          // format 3 holds millimetres, shown plain
      {3, 2, 1, 0, 7.25, "7.2"},           // plain decimals (printf rounds to even here)
      {3, 2, 0, 0, -3.6, "-4"},
  };
  for (const Case& c : cases) {
    SetDlgUnits(c.unit, c.lengthDecimals, c.plainDecimals);
    EXPECT_EQ(Format(c.format, c.value), c.text) << "unit " << c.unit << " format " << c.format << " value " << c.value;
  }
}

TEST_F(NumberTexts, ImperialStylesOfTheUnitKinds) {
  struct Case {
    int32_t unit, lengthDecimals;
    int16_t format;
    double metres;
    const char* text;
  };
  const Case cases[] = {
      {6, 16, 2, 0.0254, "1\""},
      {6, 16, 2, 0.3175, "1'-1/2\""},
      {6, 16, 2, 0.0, "0\""},
      {6, 4, 2, (5 * 12 + 3.25) * 0.0254, "5'-3 1/4\""},
      {6, 0, 2, 1.0 / 64 * 0.0254, "1/64\""},  // denominator 64 when none is set
      {7, 16, 2, 7.0 / 16 * 0.0254, "7/16\""},
      {7, 16, 2, 25 * 0.0254, "25\""},         // inches only, no feet
      {8, 2, 2, -0.0001, "0'-0.00\""},         // comes to nothing: no sign
      {8, 2, 2, (5 * 12 + 3.25) * 0.0254, "5'-3.25\""},
      {8, 2, 2, -0.3048, "-1'-0.00\""},
      {5, 2, 2, 0.0254, "1.00\""},
      {9, 1, 2, 0.3048 * 2.5, "2.5'"},
      {6, 16, 3, 25.4, "1\""},                 // format 3: millimetres
      {6, 16, 1, 0.0254, "72.000"},            // format 1: points
  };
  for (const Case& c : cases) {
    SetDlgUnits(c.unit, c.lengthDecimals, 3);
    EXPECT_EQ(Format(c.format, c.metres), c.text) << "unit " << c.unit << " metres " << c.metres;
  }
}

TEST_F(NumberTexts, FeetAndInchesAreReadByTheUnitKind) {
  struct Case {
    int32_t unit;
    const char* text;
    double inches;
  };
  const Case cases[] = {
      {6, "5'-3 1/4\"", 5 * 12 + 3.25},
      {6, "5 3/4", 5.75},
      {6, "7", 7 * 12},  // a lone number is feet in kind 6
      {7, "7", 7},       // and inches in kind 7
      {6, "-2'", -24},
      {6, "1'6\"", 18},
      {7, "3/8\"", 0.375},
  };
  for (const Case& c : cases) {
    SetDlgUnits(c.unit, 16, 3);
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    double mm = -1;
    char* stop = ParseFeetInch(text, &mm);
    EXPECT_NE(stop, text) << c.text;
    EXPECT_NEAR(mm, c.inches * 25.4, 1e-9) << c.text << " in unit " << c.unit;
  }
}

TEST_F(NumberTexts, TextsThatAreNoNumber) {
  struct Case {
    int32_t unit;
    int16_t format;
    const char* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {3, 0, "2.5", true, 2.5},
      {3, 2, "2.5", true, 0.0025},   // millimetres typed into a length in metres
      {2, 2, " 2.5", true, 0.025},   // a leading blank is skipped
      {3, 0, "2.5 ", false, 0},      // a trailing blank is not
      {3, 0, "   ", false, 0},
      {3, 0, "", false, 0},
      {3, 0, "1e400", false, 0},     // beyond every double: no finite number
      {3, 0, "nan", false, 0},
      {3, 0, "inf", false, 0},
      {6, 2, "   ", false, 0},       // blanks only, imperial
      {6, 2, "1/0\"", false, 0},     // an inch fraction over 0 is infinite
      {6, 2, "0/0\"", false, 0},     // and 0 over 0 no length at all
      {6, 2, "3 1/0", false, 0},
      {6, 2, "1'", true, 0.3048},
      {6, 0, "2.5", true, 2.5},      // format 0 is plain in imperial too
      {6, 4, "72", true, 25.4},      // points to millimetres
  };
  for (const Case& c : cases) {
    SetDlgUnits(c.unit, 16, 3);
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    double v = -7;
    EXPECT_EQ(ParseDlgNumber(text, &v, c.format), c.number) << "'" << c.text << "' unit " << c.unit;
    if (c.number) EXPECT_NEAR(v, c.value, 1e-6) << c.text;
    else EXPECT_EQ(v, -7) << "a refused text leaves the value: " << c.text;
  }
}

// Texts without a number, or with more than a number, are refused in every unit kind: a sign, a mark or
// blanks before letters are not 0, and a number followed by other text is not that number.
TEST_F(NumberTexts, NoUnitKindTakesATextWithoutANumber) {
  const char* const texts[] = {"-", "'", "/", "\"", "+", "-'", " e", " abc", "5x", "-\"", "+ ", "'-/",
                               "5'6'", "5 3 4", "5\"x", ".", "-."};
  for (int32_t unit = 1; unit <= 9; ++unit) {
    SetDlgUnits(unit, 16, 3);
    for (int16_t format : {0, 1, 2, 3, 4}) {
      for (const char* t : texts) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", t);
        double v = -7;
        EXPECT_FALSE(ParseDlgNumber(text, &v, format)) << "'" << t << "' unit " << unit << " format " << format;
        EXPECT_EQ(v, -7) << "'" << t << "' unit " << unit << " format " << format;
      }
    }
  }
  // The feet-inch reader itself stops at the start when it read no digit, and at a number the notation
  // has no place for.
  SetDlgUnits(6, 16, 3);
  for (const char* t : {"-", "+", " -'", "'", "\"", "/"}) {
    char text[16];
    std::snprintf(text, sizeof text, "%s", t);
    double mm = -1;
    EXPECT_EQ(ParseFeetInch(text, &mm), text) << "'" << t << "'";
    EXPECT_EQ(mm, 0) << "'" << t << "'";
  }
  char dropped[] = "5 3\"";
  EXPECT_EQ(ParseFeetInch(dropped, nullptr), dropped + 2) << "the 3 after the inches is left unread";
  // Numbers in the same kinds still read, with a trailing mark or a lone sign before digits.
  struct Good {
    int32_t unit;
    const char* text;
    double metres;
  };
  for (const Good& g : {Good{6, "-5", -5 * 0.3048}, Good{6, "+2'", 2 * 0.3048}, Good{7, "3\"", 3 * 0.0254},
                        Good{8, "1'-.5\"", 12.5 * 0.0254}, Good{6, " 1'6\"", 18 * 0.0254}, Good{9, "2", 2 * 0.3048}}) {
    SetDlgUnits(g.unit, 16, 3);
    char text[32];
    std::snprintf(text, sizeof text, "%s", g.text);
    double v = 0;
    EXPECT_TRUE(ParseDlgNumber(text, &v, 2)) << g.text << " unit " << g.unit;
    EXPECT_NEAR(v, g.metres, 1e-9) << g.text << " unit " << g.unit;
  }
}

TEST_F(NumberTexts, ParsingTakesTheDecimalSeparatorAndFormattingWritesIt) {
  SetDlgUnits(2, 2, 3);
  // Without the international resource of a dialog the separator is the point.
  char text[16] = "2,5";
  double v = 0;
  EXPECT_FALSE(ParseDlgNumber(text, &v, 0));
  EXPECT_EQ(GetDlgDecimalSep(), '.');
}

// ---- Declarations and take-over, in a dialog ----

class NumberFields : public DlgLayerTest {
 protected:
  tb::DialogPtr Open() {
    tb::DialogPtr d = OpenDlg(kNumbers, kPlaceStored);
    EXPECT_NE(d, nullptr);
    return d;
  }
  void Type(int16_t item, const char* text) {
    SetDItemText(item, text);
    DItemRec(item)->pending = 1;
  }
};

std::vector<std::pair<double, double>> gCalls;
void Record(int16_t, double oldValue, double newValue) { gCalls.emplace_back(oldValue, newValue); }

TEST_F(NumberFields, DeclarationsGiveKindLimitsValueAndLength) {
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  const DlgItemRec* length = DItemRec(kLengthField);
  EXPECT_EQ(length->numKind, kNumReal);
  EXPECT_EQ(length->format, 2);
  EXPECT_EQ(length->maxLen, 12);
  EXPECT_EQ(length->minVal.d, 0);
  EXPECT_EQ(length->maxVal.d, 1000);
  EXPECT_EQ(length->value.d, 2.5);
  EXPECT_EQ(Shown(d, kLengthField), "2500.000") << "shown at once in millimetres, before ShowDlg";

  const DlgItemRec* count = DItemRec(kIntField);
  EXPECT_EQ(count->numKind, kNumInt);
  EXPECT_EQ(count->maxLen, 5);
  EXPECT_EQ(count->minVal.l, 0);
  EXPECT_EQ(count->maxVal.l, 10);
  EXPECT_EQ(Shown(d, kIntField), "3");

  const DlgItemRec* text = DItemRec(kTextField);
  EXPECT_EQ(text->numKind, kNumText);
  EXPECT_EQ(text->maxLen, 10000);
  EXPECT_EQ(Shown(d, kTextField), "plain text");

  const DlgItemRec* nonNeg = DItemRec(kCountField);
  EXPECT_EQ(nonNeg->numKind, kNumNonNegInt);
  EXPECT_EQ(nonNeg->minVal.l, 0);
  EXPECT_EQ(nonNeg->maxVal.l, 1000000);
  EXPECT_EQ(nonNeg->value.l, 7);

  const DlgItemRec* plain = DItemRec(kRealField);
  EXPECT_EQ(plain->format, 0);
  EXPECT_EQ(plain->maxLen, 20);
  EXPECT_EQ(plain->minVal.d, -1e35);
  EXPECT_EQ(plain->maxVal.d, 1e35);
  CloseDlg();
}

TEST_F(NumberFields, TakeOverClampsRefusesAndKeepsTheTypedText) {
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  SetDItemProc(kIntField, Record);
  gCalls.clear();

  Type(kIntField, "15");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemLong(kIntField), 10);
  EXPECT_EQ(Shown(d, kIntField), "10");
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "one beep for the clamp";
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0], std::make_pair(3.0, 10.0));
  EXPECT_TRUE(IsDItemChanged(kIntField));

  Type(kIntField, "12x");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemLong(kIntField), 10);
  EXPECT_EQ(Shown(d, kIntField), "10") << "refused: the stored value shown again";
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  EXPECT_EQ(gCalls.size(), 1u) << "no change, no call";

  Type(kCountField, " 12 ");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemLong(kCountField), 12);
  EXPECT_EQ(Shown(d, kCountField), " 12 ") << "an accepted text stays as typed";
  EXPECT_EQ(tb::GetSysBeepCount(), 2);

  Type(kCountField, "99999999999");  // beyond 32 bits: above the maximum
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemLong(kCountField), 1000000);
  EXPECT_EQ(tb::GetSysBeepCount(), 3);

  Type(kCountField, "-5");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemLong(kCountField), 0) << "below the minimum";

  Type(kRealField, "1e400");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemValue(kRealField), 0) << "no finite number: the value stays";
  EXPECT_EQ(Shown(d, kRealField), "0.000");

  Type(kLengthField, "2e6");  // millimetres: 2000 m is above 1000
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemValue(kLengthField), 1000);
  EXPECT_EQ(Shown(d, kLengthField), "1e+06") << "a million millimetres in general notation";
  CloseDlg();
}

// A pasted or typed text without a number never reaches an imperial length field: beep, the stored
// value shown again.
TEST_F(NumberFields, ImperialFieldsRefuseTextsWithoutANumber) {
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  SetDlgUnits(6, 16, 3);
  ReformatRealDItems();
  const std::string shown = Shown(d, kLengthField);
  int beeps = tb::GetSysBeepCount();
  for (const char* t : {"-", " abc", "5x", "\""}) {
    Type(kLengthField, t);
    CommitDItemNumbers(false);
    EXPECT_EQ(GetDItemValue(kLengthField), 2.5) << t;
    EXPECT_EQ(Shown(d, kLengthField), shown) << t;
    EXPECT_EQ(tb::GetSysBeepCount(), ++beeps) << t;
  }
  Type(kLengthField, "5'");
  CommitDItemNumbers(false);
  EXPECT_NEAR(GetDItemValue(kLengthField), 5 * 0.3048, 1e-12);
  CloseDlg();
}

TEST_F(NumberFields, AnEmptiedFieldStaysPendingWhileEmptyTextsAreAllowed) {
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  Type(kIntField, "");
  CommitDItemNumbers(true);
  EXPECT_EQ(DItemRec(kIntField)->pending, 1);
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  CommitDItemNumbers(false);
  EXPECT_EQ(DItemRec(kIntField)->pending, 0);
  EXPECT_EQ(Shown(d, kIntField), "3") << "leaving it beeps and restores the stored value";
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  CloseDlg();
}

TEST_F(NumberFields, TheSeparatorComesFromTheInternationalResource) {
  AddRaw("itl0", 0, std::string(",\0", 2));
  SetDlgUnits(2, 2, 3);
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetDlgDecimalSep(), ',');
  EXPECT_EQ(Shown(d, kLengthField), "250,00");
  Type(kRealField, "2,5");
  CommitDItemNumbers(false);
  EXPECT_EQ(GetDItemValue(kRealField), 2.5);
  CloseDlg();
}

TEST_F(NumberFields, ChangingUnitsRewritesRealFields) {
  tb::DialogPtr d = Open();
  ASSERT_NE(d, nullptr);
  SetDlgUnits(6, 16, 3);
  ReformatRealDItems();
  EXPECT_EQ(Shown(d, kLengthField), "8'-2 7/16\"") << "2.5 m";
  EXPECT_EQ(Shown(d, kIntField), "3") << "integer fields keep their text";
  CloseDlg();
}

TEST_F(NumberFields, AUnitChangeTakesAPalettesEntryInTheOldUnitsFirst) {
  tb::DialogPtr palette = NewDlgContext(kNumbers, kPlaceModeless);
  ASSERT_NE(palette, nullptr);
  (**CurrDlgContext()).winKind = kDlgWindowContextKind;  // as the window layer marks its palettes
  Type(kLengthField, "1000");  // millimetres
  SetCurrDlgContext(nullptr);
  SetDlgUnits(2, 2, 3);
  EXPECT_EQ(CurrDlgContext(), nullptr) << "the context before is current again";
  ASSERT_TRUE(SelectDlgOfWin(palette));
  EXPECT_EQ(DItemRec(kLengthField)->pending, 0);
  EXPECT_EQ(GetDItemValue(kLengthField), 1.0) << "read as 1000 mm";
  EXPECT_EQ(Shown(palette, kLengthField), "100.00") << "shown in centimetres";
  bool last = false;
  DisposeDlgContext(&last);
}

}  // namespace

}  // namespace number_fields_test
