// The sun position and city dialogs tried as a new user would: a camera placed with the camera tool
// and selected, the navigation palette opened on it (Ctrl+T with the camera tool), its Sun button opens the sun
// position dialog; the City button there opens the cities, where "Testville" at 48 deg 12 min N,
// 16 deg 22 min E, one hour ahead, is stored and chosen; 21 June, 12:00, daylight saving, north 90
// and OK put the sun's angles at that place and time into the palette's sun fields; Apply gives them
// to the camera; File > Save As, Close and Open keep the city and the camera's angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_items.h"
#include "geom/sun_position.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "windows/nav_palette.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"

namespace sun_dialogs_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1, kCameraTool = 26;
constexpr int16_t kSunDlg = 1207, kCityDlg = 1208;
constexpr int16_t kSunItem = 40, kApplyItem = 2, kAltitudeItem = 17, kAzimuthItem = 18;
constexpr int16_t kFileMenu = 129, kCloseItem = 4;

bool NavItemPoint(int16_t item, tb::Point* global) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return false;
  const tb::Rect r = DItemRectOf(w, item);
  if (r.right <= r.left) return false;
  *global = e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
  return true;
}

std::string NavItemText(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return "no palette";
  tb::Handle h = nullptr;
  int16_t type = 0;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (h == nullptr) return "";
  tb::Str255 text{};
  tb::GetDialogItemText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string CameraBytes() {
  const int32_t cam = e2e::FirstLiveElem(kCameraType);
  if (cam <= 0) return "";
  const char* p = reinterpret_cast<const char*>(GetElemRec(kCameraType, cam));
  // The record past its head (the head holds the element's links and stamps, renewed on reading).
  return std::string(p + sizeof(ElemHead), sizeof(Camera) - sizeof(ElemHead));
}

// The camera's bytes once the palette's values were applied (kept for the comparison after reopening).
std::string& AppliedBytes() {
  static std::string bytes;
  return bytes;
}

void NoteCity(const std::string& key) {
  int16_t index = 0;
  Finding(key + " city found", FindAttrByName(kAttrCity, "Testville", &index) == 0 && index > 0 ? 1 : 0);
  if (const char* rec = GetAttrRec(kAttrCity, index); rec != nullptr && index > 0) {
    int16_t lat = 0, lon = 0, zone = 0;
    std::memcpy(&lat, rec + 48, 2);
    std::memcpy(&lon, rec + 50, 2);
    std::memcpy(&zone, rec + 52, 2);
    Finding(key + " city", std::to_string(lat) + " " + std::to_string(lon) + " " + std::to_string(zone));
  }
}

void Reopened() {
  NoteCity("reopened");
  Finding("camera reopened", !AppliedBytes().empty() && CameraBytes() == AppliedBytes() ? 1 : 0);
  e2e::QuitByMenu();
}

void SaveAndReopen() {
  e2e::SavePlanAs("sunny", [] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) return e2e::QuitByMenu();
    e2e::AfterUpdates([] { e2e::OpenPlanFile("sunny.mvp", [] { e2e::AfterUpdates(Reopened); }); });
  });
}

void AfterSun() {
  Finding("altitude shown", NavItemText(kAltitudeItem));
  Finding("azimuth shown", NavItemText(kAzimuthItem));
  const SunPosState* s = CurSunPosState();
  Finding("state", std::to_string(s->dayOfYear) + " " + std::to_string(s->minutes) + " " +
                       std::to_string(s->daylightSaving) + " " + std::to_string(static_cast<int>(s->northAngle)));
  Finding("state city", s->city);
  NoteCity("made");
  Finding("camera before", CameraBytes());
  tb::Point apply{};
  if (!NavItemPoint(kApplyItem, &apply)) return e2e::QuitByMenu();
  e2e::ClickAt(apply);
  Then([] {
    AppliedBytes() = CameraBytes();
    Finding("camera applied", AppliedBytes());
    SaveAndReopen();
  });
}

void ClickTheSunButton() {
  Finding("palette open", FindPaletteWin(kNavPathPalette) != nullptr ? 1 : 0);
  tb::Point sun{};
  if (!NavItemPoint(kSunItem, &sun)) return e2e::QuitByMenu();
  tb::AnswerModal(kSunDlg, {tb::ClickItem(5), tb::PauseModal(30), tb::PickPopupEntry(7, 6), tb::TypeIntoItem(8, "21"),
                            tb::TypeIntoItem(11, "12"), tb::TypeIntoItem(15, "0"), tb::ClickItem(19),
                            tb::TypeIntoItem(29, "90"), tb::ClickItem(1)});
  tb::AnswerModal(kCityDlg, {tb::TypeIntoItem(12, "Testville"), tb::TypeIntoItem(13, "48"), tb::TypeIntoItem(14, "12"),
                             tb::PickPopupEntry(23, 1), tb::TypeIntoItem(15, "16"), tb::TypeIntoItem(16, "22"),
                             tb::PickPopupEntry(24, 1), tb::TypeIntoItem(17, "1"), tb::TypeIntoItem(18, "0"),
                             tb::ClickItem(19), tb::ClickItem(1)});
  e2e::ClickAt(sun);
  e2e::AfterModal(kSunDlg, 0, [] { Then(AfterSun); });
}

// The camera selected with the arrow tool; with the camera tool, Ctrl+T opens the path palette on it.
void OpenTheSunDialog() {
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
      Then([] {
        e2e::CommandKey('t');
        Then(ClickTheSunButton);
      });
    });
  });
}

void PlaceCamera() {
  if (!ClickTool(kCameraTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({4, 1})) return e2e::QuitByMenu();
    Then([] {
      Finding("cameras", e2e::CountLiveElems(kCameraType));
      OpenTheSunDialog();
    });
  });
}

class SunDialogsProgram : public e2e::ProgramTest {};

TEST_F(SunDialogsProgram, TheSunDialogGivesTheCameraTheSunOfTheCityChosen) {
  const e2e::RunResult r = Run(PlaceCamera);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("cameras"), 1) << r.Describe();
  ASSERT_EQ(r.Int("palette open"), 1) << r.Describe();
  EXPECT_EQ(r.Get("state"), "172 720 1 90") << r.Describe();
  EXPECT_GE(r.Int("state city"), 1) << r.Describe();
  EXPECT_EQ(r.Int("made city found"), 1) << r.Describe();
  EXPECT_EQ(r.Get("made city"), std::to_string(48 * 60 + 12) + " " + std::to_string(16 * 60 + 22) + " 60")
      << r.Describe();
  // The palette's sun fields show the sun's place at noon in June there.
  SunPosState s{};
  s.city = 1;
  s.dayOfYear = 172;
  s.minutes = 720;
  s.daylightSaving = 1;
  s.northAngle = 90;
  double altitude = 0, azimuth = 0;
  CalcSunPosition(&s, 60, 90, 16 * 60 + 22, 48 * 60 + 12, &altitude, &azimuth);
  ASSERT_FALSE(r.Get("altitude shown").empty()) << r.Describe();
  EXPECT_NEAR(std::atof(r.Get("altitude shown").c_str()), altitude, 0.01) << r.Describe();
  EXPECT_NEAR(std::atof(r.Get("azimuth shown").c_str()), azimuth, 0.01) << r.Describe();
  // Applied to the camera, and kept with the city through saving and reopening.
  EXPECT_NE(r.Get("camera applied"), r.Get("camera before")) << r.Describe();
  EXPECT_EQ(r.Int("reopened city found"), 1) << r.Describe();
  EXPECT_EQ(r.Get("reopened city"), r.Get("made city")) << r.Describe();
  EXPECT_EQ(r.Int("camera reopened"), 1) << r.Describe();
}

}  // namespace

}  // namespace sun_dialogs_program_test
