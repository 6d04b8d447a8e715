// The 3D environment through the real program: 3D > Hidden Line chooses the drawing method, marked in
// the menu; the plan saved with it opens in a second start (a fresh home, so that the preferences
// cannot carry it) with the method back and marked, and the light of the plan's light settings
// (edited on disk to a light other than the default) is the light the view state shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "M/store/env_record.h"
#include "M/store/view3d_access.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"

namespace model_view_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kHiddenLineItem = 10;
constexpr int16_t kFileMenu = 129, kOpenItem = 2, kSaveAsItem = 7;
constexpr const char* kPlanName = "environment.mvp";
constexpr double kAzimuth = 45.0, kAltitude = 20.0;
constexpr double kDegToRad = 0.017453292519943295;

std::string MethodMarks() {
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
  if (m == nullptr) return "no menu";
  std::string s;
  for (int16_t item = 8; item <= 11; ++item) {
    int16_t mark = 0;
    tb::GetItemMark(m, item, &mark);
    if (mark != 0) s += std::to_string(item) + " ";
  }
  return s;
}

void NoteView(const std::string& key) {
  const View3DState& v = *CurView3DState();
  Finding(key + " method", v.method);
  Finding(key + " marks", MethodMarks());
  e2e::FindingReal(key + " light az", v.lightAz);
  e2e::FindingReal(key + " light alt", v.lightAlt);
  for (int i = 0; i < 3; ++i) e2e::FindingReal(key + " light " + std::to_string(i), v.lightDir[i]);
}

void ChooseHiddenLineThenSave() {
  NoteView("start");
  if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLineItem)) Finding("no hidden line item", "");
  e2e::Pause(2);
  Then([] {
    NoteView("chosen");
    tb::AnswerModal(175, {tb::TypeIntoItem(2003, "environment"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
    e2e::AfterModal(175, 0, [] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void OpenSaved() {
  NoteView("fresh");
  tb::AnswerModal(172, {tb::ClickListRow(1120, kPlanName), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterDialogs([] {
    e2e::Pause(2);
    Then([] {
      NoteView("opened");
      e2e::QuitByMenu();
    });
  });
}

// The plan kind's folder starts as the program's folder, which is the test binary's.
std::string ProgramFolderFile(const std::string& name) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  const std::string path = exe;
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

// Gives the light settings section of the saved plan (id 312, 56 bytes) another light direction;
// false when the file has no such section.
bool EditLightSection(const std::string& path, double azimuth, double altitude) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const int16_t id = 312;
  const int32_t length = kLight3DSettingsSize;
  std::string header(6, '\0');
  std::memcpy(header.data(), &id, 2);
  std::memcpy(header.data() + 2, &length, 4);
  const size_t at = bytes.find(header);
  if (at == std::string::npos || bytes.find(header, at + 1) != std::string::npos) return false;
  std::memcpy(bytes.data() + at + 6, &azimuth, 8);
  std::memcpy(bytes.data() + at + 14, &altitude, 8);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return out.good();
}

class ModelViewProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    Clean();
  }
  void TearDown() override {
    Clean();
    e2e::ProgramTest::TearDown();
  }
  static void Clean() {
    std::remove(ProgramFolderFile(kPlanName).c_str());
    std::remove(ProgramFolderFile(std::string("._") + kPlanName).c_str());
  }
};

TEST_F(ModelViewProgram, EnvironmentComesBackWithThePlan) {
  const e2e::RunResult first = Run(ChooseHiddenLineThenSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("start method"), 10) << "the factory view state draws wireframes\n" << first.Describe();
  EXPECT_EQ(first.Get("start marks"), "9 ") << first.Describe();
  EXPECT_EQ(first.Real("start light az"), 270.0) << first.Describe();
  EXPECT_EQ(first.Int("chosen method"), 14) << first.Describe();
  EXPECT_EQ(first.Get("chosen marks"), "10 ") << first.Describe();

  ASSERT_TRUE(EditLightSection(ProgramFolderFile(kPlanName), kAzimuth, kAltitude)) << "the plan keeps its light";

  const e2e::RunResult second = Run(OpenSaved);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("fresh method"), 10) << second.Describe();
  EXPECT_EQ(second.Int("opened method"), 14) << second.Describe();
  EXPECT_EQ(second.Get("opened marks"), "10 ") << second.Describe();
  const double az = kAzimuth * kDegToRad, alt = kAltitude * kDegToRad;
  EXPECT_NEAR(second.Real("opened light az"), kAzimuth, 1e-4) << second.Describe();
  EXPECT_NEAR(second.Real("opened light alt"), kAltitude, 1e-4) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 0"), std::cos(az) * std::cos(alt), 1e-6) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 1"), std::sin(az) * std::cos(alt), 1e-6) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 2"), std::sin(alt), 1e-6) << second.Describe();
}

}  // namespace

}  // namespace model_view_program_test
