// The factory settings texts: the converters of the value kinds, the end of a text, the six texts of
// the program's resources read and written back unchanged, and the fatal end of a damaged text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/number_texts.h"
#include "settings/lib_default_recs.h"
#include "settings/work_prefs.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "shell/factory_settings.h"
#include "database/shell_services.h"
#include "support/alert_rig.h"

namespace factory_settings_test {

namespace {

int gEndStatus = -1;
void RecordEnd(int status) { gEndStatus = status; }

// A parameter text made of the values, each with its zero.
tb::Handle TextOf(const std::vector<std::string>& values) {
  std::string bytes;
  for (const std::string& v : values) bytes += v + std::string(1, '\0');
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::string Bytes(tb::Handle h, int32_t length) { return std::string(*h, static_cast<size_t>(length)); }

class FactorySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    InitNumberTexts();
    ResetParamSettings();
    InitLibDefaultRecs();
    ResetFactorySettings();
  }
  void TearDown() override {
    SetParamHandle(nullptr, 0);
    ResetFactorySettings();
    InitNumberTexts();
    ResetParamSettings();
    DisposeLibDefaultRecs();
  }
};

TEST_F(FactorySettings, LengthsAndSizesReadTheirForms) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"10 Pt", 3.527777777777}, {"2.5", 2.5}, {"1'6\"", 0.4572}, {"-0.25", -0.25}, {"3'", 0.9144},
  };
  for (const Case& c : cases) {
    ClearParamError();
    EXPECT_NEAR(ParseParamLength(c.text), c.value, 1e-9) << c.text;
    EXPECT_FALSE(ParamError()) << c.text;
  }
  for (const char* bad : {"", "abc", "nan", "1'x\""}) {
    ClearParamError();
    ParseParamLength(bad);
    EXPECT_TRUE(ParamError()) << bad;
  }
}

TEST_F(FactorySettings, ConvertersDoNothingOnceTheFlagIsSet) {
  SetParamError();
  EXPECT_EQ(ParseParamLong("12"), 0);
  EXPECT_EQ(ParseParamLength("2.5"), 0.0);
  uint8_t row[4] = {1, 1, 1, 1};
  ParseSwitchRow(row, 4, "0000");
  EXPECT_EQ(row[0], 1);
  char text[8] = "keep";
  ParseParamText(text, "new", 8);
  EXPECT_STREQ(text, "keep");
}

TEST_F(FactorySettings, SwitchRowSetsAndClearsOnlyItsCharacters) {
  uint8_t row[8] = {1, 1, 0, 0, 1, 0, 1, 0};
  ClearParamError();
  ParseSwitchRow(row, 8, "0101");
  const uint8_t want[8] = {0, 1, 0, 1, 1, 0, 1, 0};
  EXPECT_EQ(std::memcmp(row, want, 8), 0);
  // A longer text stops at the row's length.
  uint8_t shortRow[3] = {};
  ParseSwitchRow(shortRow, 2, "111111");
  EXPECT_EQ(shortRow[0] + shortRow[1], 2);
  EXPECT_EQ(shortRow[2], 0);
}

TEST_F(FactorySettings, FontsAreNumbersOrNames) {
  ClearParamError();
  EXPECT_EQ(ParseParamFont("-3"), -3);
  EXPECT_EQ(ParseParamFont("21"), 21);
  EXPECT_FALSE(ParamError());
  tb::Str255 name;
  tb::GetFontName(1024, name);
  ASSERT_GT(name[0], 0);
  EXPECT_EQ(ParseParamFont("Arial"), 1024);
  // An unknown name: font 0 in the preferences, some installed font in the program's texts.
  SetParamPrefsMode(true);
  EXPECT_EQ(ParseParamFont("No Such Face"), 0);
  SetParamPrefsMode(false);
  const int16_t fallback = ParseParamFont("No Such Face");
  tb::GetFontName(fallback, name);
  EXPECT_GT(name[0], 0);
  ParseParamFont("99999");
  EXPECT_TRUE(ParamError());
}

TEST_F(FactorySettings, TextsAreCopiedOnlyWhenShorterThanTheirLimit) {
  char dest[8] = "old";
  ClearParamError();
  ParseParamText(dest, "1234567", 8);
  EXPECT_STREQ(dest, "1234567");
  ParseParamText(dest, "12345678", 8);
  EXPECT_TRUE(ParamError());
  EXPECT_STREQ(dest, "1234567");
}

TEST_F(FactorySettings, NextValueStopsAtTheTextsEnd) {
  tb::Handle h = TextOf({"1", "22"});
  // The length given cuts the second value before its zero: it is not taken.
  SetParamHandle(h, 4);
  ClearParamError();
  int32_t pos = 0;
  EXPECT_STREQ(NextParamValue(&pos), "1");
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(NextParamValue(&pos), nullptr);
  EXPECT_TRUE(ParamError());
  EXPECT_EQ(ParamValueCount(), 1);
  // A length beyond the handle is held to the handle.
  SetParamHandle(h, 1000);
  ClearParamError();
  pos = 0;
  EXPECT_STREQ(NextParamValue(&pos), "1");
  EXPECT_STREQ(NextParamValue(&pos), "22");
  EXPECT_EQ(NextParamValue(&pos), nullptr);
  EXPECT_TRUE(ParamError());
  tb::DisposeHandle(h);
}

TEST_F(FactorySettings, ATextEndingEarlyStopsAtTheFirstMissingValue) {
  // Text 1 with its first four values only.
  tb::Handle h = TextOf({"21", "22", "-3", "2"});
  SetParamHandle(h, tb::GetHandleSize(h));
  ClearParamError();
  ParseParamRes1();
  EXPECT_TRUE(ParamError());
  EXPECT_EQ(ParamValueCount(), 4);
  // Nothing of a failed text is taken.
  EXPECT_EQ(GetTextFontSetting(0), tb::applFont);
  tb::DisposeHandle(h);
}

TEST_F(FactorySettings, OutOfRangeIntegersAreBadValues) {
  int32_t count = 0;
  ParamRoster(0, &count);
  std::vector<std::string> values(static_cast<size_t>(count), "1");
  values[9] = "70000";  // undo steps are 16-bit
  tb::Handle h = TextOf(values);
  SetParamHandle(h, tb::GetHandleSize(h));
  ClearParamError();
  ParseParamRes0();
  EXPECT_TRUE(ParamError());
  EXPECT_EQ(ParamValueCount(), 10);
  tb::DisposeHandle(h);
}

// Every factory text of the program's resources reads and is written back as it stands.
TEST_F(FactorySettings, TheProgramsSixTextsRenderBackEqual) {
  static const char* const kNames[3] = {"MXP0", "MXP1", "MXP2"};
  const tb::ResType kTypes[3] = {tb::FourCC("MXP0"), tb::FourCC("MXP1"), tb::FourCC("MXP2")};
  for (int16_t id : {128, 129}) {
    InitNumberTexts();
    SetParamResId(id);
    for (int16_t which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::string(kNames[which]) + " " + std::to_string(id));
      tb::Handle res = tb::GetResource(kTypes[which], id);
      ASSERT_NE(res, nullptr);
      const std::string stored = Bytes(res, tb::GetHandleSize(res));
      SetParamHandle(res, tb::GetHandleSize(res));
      ClearParamError();
      ParseParamRes(which);
      ASSERT_FALSE(ParamError());
      int32_t count = 0;
      ParamRoster(which, &count);
      EXPECT_EQ(ParamValueCount(), count);
      tb::Handle out = tb::NewHandle(1024);
      SetParamHandle(out, 0);
      RenderParamRes(which);
      ASSERT_FALSE(ParamError());
      EXPECT_EQ(ParamValueCount(), count);
      EXPECT_EQ(Bytes(out, GetParamLength()), stored);
      SetParamHandle(nullptr, 0);
      tb::DisposeHandle(out);
    }
  }
  SetParamResId(128);
}

// The first text as rendered from the settings now, one string per value.
std::vector<std::string> RenderedText0() {
  tb::Handle out = tb::NewHandle(1024);
  SetParamHandle(out, 0);
  RenderParamRes(0);
  EXPECT_FALSE(ParamError());
  const std::string bytes = Bytes(out, GetParamLength());
  SetParamHandle(nullptr, 0);
  tb::DisposeHandle(out);
  std::vector<std::string> values;
  size_t at = 0;
  for (size_t end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1) values.push_back(bytes.substr(at, end - at));
  return values;
}

void ParseText0(const std::vector<std::string>& values) {
  tb::Handle h = TextOf(values);
  SetParamHandle(h, tb::GetHandleSize(h));
  ClearParamError();
  ParseParamRes0();
  EXPECT_FALSE(ParamError());
  SetParamHandle(nullptr, 0);
  tb::DisposeHandle(h);
}

int32_t RosterIndex(const char* label) {
  int32_t count = 0;
  const ParamRosterEntry* roster = ParamRoster(0, &count);
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(roster[i].label, label) == 0) return i;
  }
  ADD_FAILURE() << "no value labelled " << label;
  return 0;
}

// The polygon editing options and the plan display settings go into the preferences text and come
// back from it.
TEST_F(FactorySettings, PolygonEditingAndDisplayOptionsComeBackFromTheText) {
  ResetWorkPrefs();
  PolyEditOptionsRec& o = PolyEditOptions();
  o.flags[0] = 0;
  o.flags[5] = 1;
  o.polyEditMode = 2;
  o.polyAngleMode = 3;
  o.polyAngle = 0.5235987755982988;  // 30 degrees
  PlanDisplayExtras& x = PlanDisplaySettings();
  x.roofOutlines = 0;
  x.roomDisplay = 3;
  x.lineDisplayMode = 3;
  x.lineDisplayLevel = 48;
  const std::vector<std::string> text = RenderedText0();
  ResetWorkPrefs();
  ParseText0(text);
  EXPECT_EQ(PolyEditOptions().flags[0], 0);
  EXPECT_EQ(PolyEditOptions().flags[1], 1);
  EXPECT_EQ(PolyEditOptions().flags[5], 1);
  EXPECT_EQ(PolyEditOptions().polyEditMode, 2);
  EXPECT_EQ(PolyEditOptions().polyAngleMode, 3);
  EXPECT_NEAR(PolyEditOptions().polyAngle, 0.5235987755982988, 1e-9);
  EXPECT_EQ(PlanDisplaySettings().roofOutlines, 0);
  EXPECT_EQ(PlanDisplaySettings().pictFrames, 1);
  EXPECT_EQ(PlanDisplaySettings().roomDisplay, 3);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayMode, 3);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayLevel, 48);
  ResetWorkPrefs();
}

// The 3D model option word is a value of the first text: written as a number and read back.
TEST_F(FactorySettings, TheModelOptionWordComesBackFromTheText) {
  ResetParamSettings();
  SetModelOptionBits(3);
  const std::vector<std::string> text = RenderedText0();
  EXPECT_EQ(text[static_cast<size_t>(RosterIndex("3D model options"))], "3");
  ResetParamSettings();
  ASSERT_EQ(ModelOptionBits(), 0);
  ParseText0(text);
  EXPECT_EQ(ModelOptionBits(), 3);
  ResetParamSettings();
}

// A preferences file of an earlier version ends before the values added since: what it holds is
// read, and the newer values keep what they were. A factory text that ends early is still refused.
TEST_F(FactorySettings, AnOlderPreferencesTextKeepsItsValuesAndLeavesTheNewerOnes) {
  ResetWorkPrefs();
  PolyEditOptions().polyEditMode = 2;
  std::vector<std::string> text = RenderedText0();
  const size_t cut = static_cast<size_t>(RosterIndex("Polygon edit mode"));
  ASSERT_GT(cut, 10u);
  text[9] = "17";  // undo steps, a value the older text has
  text.resize(cut);
  ResetWorkPrefs();
  SetParamPrefsMode(true);
  ParseText0(text);
  SetParamPrefsMode(false);
  EXPECT_EQ(PolyEditOptions().polyEditMode, PolyEditOptionsRec{}.polyEditMode) << "not in the older text";
  std::vector<std::string> back = RenderedText0();
  EXPECT_EQ(back[9], "17") << "the older text's values are taken";

  tb::Handle h = TextOf(text);
  SetParamHandle(h, tb::GetHandleSize(h));
  ClearParamError();
  ParseParamRes0();
  EXPECT_TRUE(ParamError()) << "a factory text must hold every value";
  SetParamHandle(nullptr, 0);
  tb::DisposeHandle(h);
  ResetWorkPrefs();
}

// Values out of their ranges, as a damaged preferences file may hold, are taken as the defaults.
TEST_F(FactorySettings, OutOfRangePolygonAndDisplayValuesBecomeTheDefaults) {
  ResetWorkPrefs();
  std::vector<std::string> text = RenderedText0();
  const struct {
    const char* label;
    const char* value;
  } kBad[] = {
      {"Polygon edit mode", "7"},       {"Polygon edit angle mode", "-1"}, {"Polygon edit angle", "1e300"},
      {"Display: rooms", "9"},          {"Display: line mode", "2"},       {"Display: line level", "-4"},
      {"Fitting: arc division", "4"},   {"Fitting: segment count", "0"},   {"Fitting: chord tolerance", "-1"},
      {"Fitting: segment length", "0"},
  };
  for (const auto& b : kBad) text[static_cast<size_t>(RosterIndex(b.label))] = b.value;
  ParseText0(text);
  const PolyEditOptionsRec dp;
  const PlanDisplayExtras dx;
  EXPECT_EQ(PolyEditOptions().polyEditMode, dp.polyEditMode);
  EXPECT_EQ(PolyEditOptions().polyAngleMode, dp.polyAngleMode);
  EXPECT_EQ(PolyEditOptions().polyAngle, dp.polyAngle);
  EXPECT_EQ(PlanDisplaySettings().roomDisplay, dx.roomDisplay);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayMode, dx.lineDisplayMode);
  EXPECT_EQ(PlanDisplaySettings().lineDisplayLevel, dx.lineDisplayLevel);
  // A damaged contour setting would divide arcs by nothing or by a negative tolerance.
  const ContourSettings dc;
  EXPECT_EQ(ContourSets().arcSegMode, dc.arcSegMode);
  EXPECT_EQ(ContourSets().segCount, dc.segCount);
  EXPECT_EQ(ContourSets().chordTol, dc.chordTol);
  EXPECT_EQ(ContourSets().segLength, dc.segLength);
  ResetWorkPrefs();
}

TEST_F(FactorySettings, TheImperialSetSelectsItsUnits) {
  LoadDefaultParamRes(129);
  EXPECT_EQ(GetWorkingUnits().lengthUnit, 6);
  EXPECT_NEAR(ParamSettings().storyLength1, 3.048, 1e-9);
  EXPECT_NEAR(GetTextSizeSetting(1), 7 * 0.3527777777777, 1e-9);
  LoadDefaultParamRes(128);
  EXPECT_EQ(GetWorkingUnits().lengthUnit, 1);
  EXPECT_NEAR(ParamSettings().storyLength1, 3.0, 1e-12);
  EXPECT_TRUE(GetProgramSwitch(0, 0));
  EXPECT_FALSE(GetProgramSwitch(0, 79));
}

TEST_F(FactorySettings, TemplatesLabelEveryValue) {
  for (int16_t which = 0; which < 3; ++which) {
    int32_t count = 0;
    const ParamRosterEntry* roster = ParamRoster(which, &count);
    tb::Handle t = BuildParamTemplate(which);
    ASSERT_NE(t, nullptr);
    int32_t pos = 0, labels = 0;
    const int32_t size = tb::GetHandleSize(t);
    while (pos < size) {
      const int n = static_cast<unsigned char>((*t)[pos]);
      EXPECT_EQ(std::string(*t + pos + 1, static_cast<size_t>(n)), roster[labels].label);
      EXPECT_EQ(std::string(*t + pos + 1 + n, 4), "CSTR");
      pos += 1 + n + 4;
      ++labels;
    }
    EXPECT_EQ(labels, count);
    tb::DisposeHandle(t);
  }
}

class FactoryTextErrors : public FactorySettings {
 protected:
  void SetUp() override {
    FactorySettings::SetUp();
    StartAlertRig();
    ClearShownAlerts();
    gEndStatus = -1;
    previous_ = SetFatalEndProc(RecordEnd);
  }
  void TearDown() override {
    SetFatalEndProc(previous_);
    StopAlertRig();
    FactorySettings::TearDown();
  }
  FatalEndProc previous_ = nullptr;
};

TEST_F(FactoryTextErrors, ABadFactoryTextIsFatalWithTypeAndCount) {
  ParamResError(tb::FourCC("MXP1"), 4);
  EXPECT_EQ(gEndStatus, 3);
  ASSERT_FALSE(ShownAlerts().empty());
  const tb::ModalRecord& shown = ShownAlerts().back();
  EXPECT_EQ(shown.id, 820);
  EXPECT_EQ(shown.params[0], "MXP1");
  EXPECT_EQ(shown.params[1], "4");
}

}  // namespace

}  // namespace factory_settings_test
