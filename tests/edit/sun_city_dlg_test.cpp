// The sun position dialog and the city dialog answered as a user would: the date and time fields
// from a stored state and back, the north dial dragged, the colours and their palette entries, and
// the cities stored, renamed, deleted and chosen in the city list.
#include "views3d/sun_position_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "platform/backend/headless.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/palettes.h"
#include "undo_redo_fixture.h"
#include "views3d/city_dlg.h"
#include "shared/share_services.h"
#include "windows/color_palettes.h"

namespace sun_city_dlg_test {

namespace {

constexpr int16_t kSunDlg = 1207, kCityDlg = 1208;
// The dial item's size in the dialog's definition; its middle is where a drag starts.
constexpr int16_t kDialSide = 80;

class SunCityDlgTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetLight3DSettings();
    tb::ClearModalLog();
    tb::ClearColorPickerAnswers();
  }
  void TearDown() override {
    tb::ClearColorPickerAnswers();
    DbOpsFixture::TearDown();
  }
  // A city attribute; its index.
  static int16_t City(const char* name, int16_t latitude, int16_t longitude, int16_t zone) {
    CityRec body{};
    body.latitude = latitude;
    body.longitude = longitude;
    body.zone = zone;
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrCity, name, 0, reinterpret_cast<const char*>(&body) + kAttrHeadSize,
                          static_cast<int32_t>(sizeof body) - kAttrHeadSize, &index),
              0);
    return index;
  }
  static CityRec CityAt(int16_t index) {
    CityRec rec{};
    if (const char* p = GetAttrRec(kAttrCity, index); p != nullptr) std::memcpy(&rec, p, sizeof rec);
    return rec;
  }
  static int16_t CityCount() {
    int16_t n = 0;
    GetAttrCount(kAttrCity, &n);
    return n;
  }
  static SunPosState State(int16_t city, int16_t day, int16_t minutes) {
    SunPosState s{};
    s.city = city;
    s.dayOfYear = day;
    s.minutes = minutes;
    s.northAngle = 90;
    return s;
  }
  // A click on row r (from 0) of the city list.
  static tb::ModalStep Row(int16_t r) {
    return tb::ClickItemAt(21, 20, static_cast<int16_t>(1 + r * emu::ListSize_16 + emu::ListSize_16 / 2));
  }
  // Entry base of the model palette (after the system's colours).
  static tb::RGBColor ModelPaletteEntry(int16_t base) {
    tb::RGBColor c{};
    tb::GetEntryColor(GetPaletteVar(kModelPalette), static_cast<int16_t>(GetSysColorCount() + base), &c);
    return c;
  }
};

// The date fields show a day of the year and read it back: out-of-range days show 1 January,
// minutes of a whole day show 0:00, and the last day of the year is 31 December.
TEST_F(SunCityDlgTest, DateFieldsShowTheStoredDay) {
  const int16_t city = City("Graz", 2820, 926, 60);
  struct Case {
    int16_t day, minutes, wantDay, wantMinutes;
  };
  for (const Case& c : std::vector<Case>{{0, 600, 1, 600}, {400, 600, 1, 600}, {60, 1440, 60, 0},
                                         {365, 1439, 365, 1439}, {172, 725, 172, 725}}) {
    SunPosState s = State(city, c.day, c.minutes);
    double azimuth = 0, altitude = 0;
    tb::AnswerModal(kSunDlg, {tb::ClickItem(1)});
    ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude)) << c.day;
    EXPECT_EQ(s.dayOfYear, c.wantDay) << c.day;
    EXPECT_EQ(s.minutes, c.wantMinutes) << c.day;
  }
  int16_t month = 0, day = 0;
  SunDayToDate(60, &month, &day);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 1);
  SunDayToDate(365, &month, &day);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(SunDateToDay(2, 28), 59);
}

// February chosen while day 31 is shown: the day becomes 28 and cannot be typed beyond it.
TEST_F(SunCityDlgTest, FebruaryLimitsTheDay) {
  const int16_t city = City("Graz", 2820, 926, 60);
  SunPosState s = State(city, 31, 720);
  double azimuth = 0, altitude = 0;
  tb::AnswerModal(kSunDlg, {tb::PickPopupEntry(7, 2), tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(s.dayOfYear, 31 + 28);
  s = State(city, 31, 720);
  tb::AnswerModal(kSunDlg, {tb::PickPopupEntry(7, 2), tb::TypeIntoItem(8, "30"), tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_LE(s.dayOfYear, 31 + 28);
}

// Dragging the needle from the dial's middle: up is north 90, right 0, left 180, down 270. Without a
// city OK gives the caller's angles back with the new north angle.
TEST_F(SunCityDlgTest, DialDragsSetTheNorthAngle) {
  const int16_t mid = kDialSide / 2 + 2;  // the item grew by 2 on every side
  struct Case {
    int16_t dh, dv;
    double north;
  };
  for (const Case& c : std::vector<Case>{{0, -30, 90}, {30, 0, 0}, {-30, 0, 180}, {0, 30, 270}}) {
    SunPosState s = State(0, 100, 600);
    s.northAngle = 45;
    double azimuth = 123.5, altitude = 33.25;
    tb::AnswerModal(kSunDlg, {tb::DragInItem(27, mid, mid, static_cast<int16_t>(mid + c.dh),
                                             static_cast<int16_t>(mid + c.dv)),
                              tb::ClickItem(1)});
    ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
    EXPECT_DOUBLE_EQ(s.northAngle, c.north) << c.dh << "," << c.dv;
    EXPECT_DOUBLE_EQ(azimuth, 123.5);
    EXPECT_DOUBLE_EQ(altitude, 33.25);
    EXPECT_EQ(s.dayOfYear, 100);
  }
  EXPECT_EQ(NorthFromDialAngle(0), 90);
  EXPECT_EQ(NorthFromDialAngle(90), 0);
  EXPECT_EQ(NorthFromDialAngle(180), 270);
  EXPECT_EQ(NorthFromDialAngle(270), 180);
}

// With a city the angles are the sun's at that place and time, north as typed.
TEST_F(SunCityDlgTest, CityGivesTheComputedAngles) {
  const int16_t city = City("Testville", 48 * 60 + 12, 16 * 60 + 22, 60);
  SunPosState s = State(city, 100, 600);
  double azimuth = -1, altitude = -1;
  tb::AnswerModal(kSunDlg, {tb::PickPopupEntry(7, 6), tb::TypeIntoItem(8, "21"), tb::TypeIntoItem(11, "12"),
                            tb::TypeIntoItem(15, "0"), tb::ClickItem(19), tb::TypeIntoItem(29, "80"),
                            tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(s.dayOfYear, 31 + 28 + 31 + 30 + 31 + 21);
  EXPECT_EQ(s.minutes, 720);
  EXPECT_EQ(s.daylightSaving, 1);
  EXPECT_DOUBLE_EQ(s.northAngle, 80);
  double wantAlt = 0, wantAz = 0;
  CalcSunPosition(&s, 60, 80, 16 * 60 + 22, 48 * 60 + 12, &wantAlt, &wantAz);
  EXPECT_DOUBLE_EQ(azimuth, wantAz);
  EXPECT_DOUBLE_EQ(altitude, wantAlt);
  EXPECT_GT(altitude, 50);  // about noon in June at 48 degrees north
}

// A city index that names no city falls back to the highest existing city; Cancel leaves the state.
TEST_F(SunCityDlgTest, MissingCityFallsBackAndCancelKeepsTheState) {
  City("Alpha", 600, 600, 0);
  const int16_t beta = City("Beta", -1200, 300, 0);
  SunPosState s = State(40, 150, 600);
  double azimuth = 10, altitude = 20;
  tb::AnswerModal(kSunDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(s.city, beta);
  EXPECT_NE(azimuth, 10);
  SunPosState kept = State(beta, 150, 600);
  SunPosState t = kept;
  tb::AnswerModal(kSunDlg, {tb::TypeIntoItem(29, "10"), tb::ClickItem(2)});
  EXPECT_FALSE(SunPositionDlg(&t, &azimuth, &altitude));
  EXPECT_EQ(std::memcmp(&t, &kept, sizeof t), 0);
}

// A single click on a swatch does nothing; a double click opens the picker. Cancel puts palette
// entries 7, 8 and 6 back and leaves the light settings as they were; OK takes the colours.
TEST_F(SunCityDlgTest, SwatchesPickColoursAndCancelPutsThemBack) {
  InitColorLists();
  UpdAllPalettes();
  const Light3DSettings before = *CurLight3D();
  SunPosState s = State(0, 100, 600);
  double azimuth = 0, altitude = 0;
  tb::SetColorPickerAnswer(true, tb::RGBColor{65535, 0, 0});
  tb::AnswerModal(kSunDlg, {tb::ClickItemAt(33, 5, 5), tb::PauseModal(60), tb::ClickItem(2)});
  EXPECT_FALSE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(DlgColorSlots()->slot[0].red, before.lightColor[0]);
  EXPECT_EQ(DlgColorSlots()->slot[0].green, before.lightColor[1]);
  tb::ClearColorPickerAnswers();  // the answer no picker took

  for (int16_t swatch : {33, 34, 53}) {
    tb::SetColorPickerAnswer(true, tb::RGBColor{65535, 0, 0});
    tb::AnswerModal(kSunDlg, {tb::DoubleClickItemAt(swatch, 5, 5), tb::ClickItem(2)});
    EXPECT_FALSE(SunPositionDlg(&s, &azimuth, &altitude));
    EXPECT_EQ(DlgColorSlots()->slot[swatch == 33 ? 0 : swatch == 34 ? 1 : 2].green, 0) << swatch;
  }
  EXPECT_EQ(std::memcmp(CurLight3D(), &before, sizeof before), 0);
  ASSERT_NE(GetPaletteVar(kModelPalette), nullptr);
  for (int16_t entry : {6, 7, 8}) {
    const uint16_t* want = entry == 7 ? before.lightColor : entry == 8 ? before.surfaceColor : before.thirdColor;
    EXPECT_EQ(ModelPaletteEntry(entry).green, want[1]) << entry;
  }

  tb::SetColorPickerAnswer(true, tb::RGBColor{0, 65535, 0});
  tb::AnswerModal(kSunDlg, {tb::DoubleClickItemAt(34, 5, 5), tb::TypeIntoItem(38, "40"), tb::ClickItem(51),
                            tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(CurLight3D()->surfaceColor[0], 0);
  EXPECT_EQ(CurLight3D()->surfaceColor[1], 65535);
  EXPECT_EQ(CurLight3D()->intensity, 40);
  EXPECT_EQ(CurLight3D()->qualityClass, 1);
  DisposeColorLists();
}

// Storing a name that exists in another case renames and moves that city; a long name adds its
// first 31 characters.
TEST_F(SunCityDlgTest, StoreUpdatesOrAddsCities) {
  const int16_t graz = City("Graz", 2820, 926, 60);
  SunPosState s = State(graz, 100, 600);
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, "GRAZ"), tb::TypeIntoItem(13, "10"), tb::TypeIntoItem(14, "30"),
                             tb::PickPopupEntry(23, 2), tb::ClickItem(19), tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(CityCount(), 1);
  EXPECT_EQ(s.city, graz);
  EXPECT_STREQ(CityAt(graz).head.name, "GRAZ");
  EXPECT_EQ(CityAt(graz).latitude, -630);
  EXPECT_EQ(CityAt(graz).longitude, 926);

  const std::string longName(40, 'x');
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, longName), tb::ClickItem(19), tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(CityCount(), 2);
  EXPECT_NE(s.city, graz);
  EXPECT_EQ(std::string(CityAt(s.city).head.name), longName.substr(0, 31));
}

// The coordinates go through the fields unchanged: a southern and western city, a time zone of
// -330 minutes (-5 h -30 min), a latitude of 0.
TEST_F(SunCityDlgTest, CoordinatesReadBackAsShown) {
  struct Case {
    int16_t lat, lon, zone;
  };
  for (const Case& c : std::vector<Case>{{-2892, -4439, -330}, {0, 10800, 720}, {5400, -10799, -719}}) {
    const int16_t city = City("Place", c.lat, c.lon, c.zone);
    SunPosState s = State(city, 100, 600);
    tb::AnswerModal(kCityDlg, {tb::ClickItem(1)});
    ASSERT_TRUE(CityDlg(&s));
    EXPECT_EQ(CityAt(city).latitude, c.lat);
    EXPECT_EQ(CityAt(city).longitude, c.lon);
    EXPECT_EQ(CityAt(city).zone, c.zone);
    ASSERT_EQ(DeleteAttr(kAttrCity, city), 0);
  }
  // Out of range coordinates show as 0 and are stored so.
  const int16_t bad = City("Nowhere", 9000, 20000, 900);
  SunPosState s = State(bad, 100, 600);
  tb::AnswerModal(kCityDlg, {tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(CityAt(bad).latitude, 0);
  EXPECT_EQ(CityAt(bad).longitude, 0);
  EXPECT_EQ(CityAt(bad).zone, 0);
}

// Deleting the last row selects the new last row; deleting the only city leaves none selected and
// Delete dimmed (a second click on it does nothing).
TEST_F(SunCityDlgTest, DeleteSelectsTheNewLastRow) {
  City("Alpha", 60, 60, 0);
  const int16_t beta = City("Beta", 120, 120, 0);
  const int16_t gamma = City("Gamma", 180, 180, 0);
  SunPosState s = State(gamma, 100, 600);
  tb::AnswerModal(kCityDlg, {tb::ClickItem(20), tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(s.city, beta);
  EXPECT_EQ(CityCount(), 2);

  ASSERT_EQ(DeleteAttr(kAttrCity, beta), 0);
  s = State(1, 100, 600);
  tb::AnswerModal(kCityDlg, {tb::ClickItem(20), tb::ClickItem(20), tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(s.city, 0);
  EXPECT_EQ(CityCount(), 0);
}

// Choosing another row first stores the coordinate fields into the city shown (not its name); Cancel
// puts every city back.
TEST_F(SunCityDlgTest, ChoosingARowStoresTheFieldsFirst) {
  const int16_t alpha = City("Alpha", 60, 60, 0);
  const int16_t beta = City("Beta", 120, 120, 0);
  SunPosState s = State(alpha, 100, 600);
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, "Renamed"), tb::TypeIntoItem(13, "10"), tb::TypeIntoItem(14, "0"),
                             tb::PickPopupEntry(23, 1), Row(1), tb::ClickItem(1)});
  ASSERT_TRUE(CityDlg(&s));
  EXPECT_EQ(s.city, beta);
  EXPECT_STREQ(CityAt(alpha).head.name, "Alpha");
  EXPECT_EQ(CityAt(alpha).latitude, 600);
  EXPECT_EQ(CityAt(beta).latitude, 120);

  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(13, "20"), Row(0), tb::ClickItem(20), tb::ClickItem(2)});
  SunPosState t = s;
  EXPECT_FALSE(CityDlg(&t));
  EXPECT_EQ(t.city, beta);
  EXPECT_EQ(CityCount(), 2);
  EXPECT_EQ(CityAt(beta).latitude, 120);
}

// City edits made inside the sun dialog are undone by its Cancel and kept by its OK.
TEST_F(SunCityDlgTest, SunCancelUndoesCityEdits) {
  SunPosState s = State(0, 100, 600);
  double azimuth = 0, altitude = 0;
  tb::AnswerModal(kSunDlg, {tb::ClickItem(5), tb::PauseModal(30), tb::ClickItem(2)});
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, "Testville"), tb::ClickItem(19), tb::ClickItem(1)});
  EXPECT_FALSE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(CityCount(), 0);
  EXPECT_EQ(s.city, 0);

  tb::AnswerModal(kSunDlg, {tb::ClickItem(5), tb::PauseModal(30), tb::ClickItem(1)});
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, "Testville"), tb::TypeIntoItem(13, "48"), tb::PickPopupEntry(23, 1),
                             tb::ClickItem(19),
                             tb::ClickItem(1)});
  ASSERT_TRUE(SunPositionDlg(&s, &azimuth, &altitude));
  EXPECT_EQ(CityCount(), 1);
  EXPECT_GE(s.city, 1);
  EXPECT_EQ(CityAt(s.city).latitude, 48 * 60);
}

// In a shared project a member without full access may not delete a city another member made; one
// who is not the leader may not change it either. Outside a shared project every city is free.
TEST_F(SunCityDlgTest, MemberRightsOnCities) {
  static bool full = false, leader = false;
  SetCityRightsHooks(CityRightsHooks{[] { return full; }, [] { return leader; }});
  struct Case {
    uint8_t mode;
    bool full, leader;
    uint16_t flags;
    int16_t want;
  };
  for (const Case& c : std::vector<Case>{{0, false, false, 0, 0},
                                         {'C', false, false, 0, 2},
                                         {'C', false, true, 0, 1},
                                         {'C', false, false, 0x80, 0},
                                         {'C', true, false, 0, 0},
                                         {'V', false, false, 0, 0}}) {
    SetShareMode(c.mode);
    full = c.full;
    leader = c.leader;
    EXPECT_EQ(CityEditState(c.flags), c.want) << int(c.mode) << c.full << c.leader << c.flags;
  }
  SetShareMode(0);
  SetCityRightsHooks(CityRightsHooks{});
}

}  // namespace

}  // namespace sun_city_dlg_test
