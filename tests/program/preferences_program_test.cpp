// The working units through the real program: Options > Preferences > Working Units opens the
// preferences dialog, centimetres are chosen in its length unit pop-up and OK stores them; the
// program quits by the File menu and a second start in the same home works in centimetres again.
#include <gtest/gtest.h>

#include <string>

#include "base/number_texts.h"
#include "dialogs/number_fields.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "windows/coord_box_window.h"

namespace preferences_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPreferencesItem = 18;
constexpr int16_t kPreferencesMenu = 137;
constexpr int16_t kWorkingUnitsItem = 1;
constexpr int16_t kLengthUnitItem = 10;
constexpr int16_t kCentimetresEntry = 2;
constexpr int16_t kCentimetres = 2;

void NoteUnits(const std::string& when) {
  const UnitPrefs& u = GetWorkingUnits();
  Finding(when + " unit", u.lengthUnit);
  Finding(when + " decimals", u.lengthDecimals);
  Finding(when + " dialog unit", GetDlgUnitKind());
  // What the coordinate box's x field shows for 1.5 m.
  char text[64];
  CoordFieldText(1, 1.5, false, text);
  Finding(when + " x field", text);
}

// The number a field text shows (thousands separators and blanks dropped).
double FieldNumber(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') digits += c;
  }
  return digits.empty() ? -1 : std::stod(digits);
}

// The units page answered with centimetres and OK (a left arrow between the two, which would
// otherwise make a double click of them).
void ChooseCentimetres() {
  Then([] {
    NoteUnits("before");
    tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kCentimetresEntry), tb::PressModalKey(28),
                                      tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPreferencesItem, kPreferencesMenu, kWorkingUnitsItem)) {
      Finding("no preferences item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kPreferencesDlg, 0, [] {
      e2e::NoteModals();
      NoteUnits("after");
      e2e::QuitByMenu();
    });
  });
}

void LookAtTheUnits() {
  Then([] {
    NoteUnits("restart");
    e2e::QuitByMenu();
  });
}

class PreferencesProgram : public e2e::ProgramTest {};

TEST_F(PreferencesProgram, CentimetresChosenInTheDialogStayAfterARestart) {
  const e2e::RunResult first = Run(ChooseCentimetres);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_FALSE(first.Has("no preferences item")) << first.Describe();
  ASSERT_TRUE(first.Has("before unit")) << first.Describe();
  ASSERT_NE(first.Int("before unit"), kCentimetres) << "a fresh home starts in another unit\n" << first.Describe();
  EXPECT_EQ(first.Int("after unit"), kCentimetres) << first.Describe();
  EXPECT_LE(first.Int("after decimals"), 2) << "centimetres show at most two decimals\n" << first.Describe();
  EXPECT_EQ(first.Int("after dialog unit"), kCentimetres) << "dialogs show lengths in the new unit\n"
                                                          << first.Describe();
  EXPECT_DOUBLE_EQ(FieldNumber(first.Get("after x field")), 150.0) << "the coordinate box shows centimetres\n"
                                                                   << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(LookAtTheUnits, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("restart unit"), kCentimetres) << second.Describe();
  EXPECT_EQ(second.Int("restart decimals"), first.Int("after decimals")) << second.Describe();
  EXPECT_EQ(second.Int("restart dialog unit"), kCentimetres) << second.Describe();
  EXPECT_EQ(second.Get("restart x field"), first.Get("after x field")) << second.Describe();
}

}  // namespace

}  // namespace preferences_program_test
