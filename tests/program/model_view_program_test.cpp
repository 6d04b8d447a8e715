// The 3D environment through the real program: 3D > Shadowed chooses the drawing method, marked in
// the menu; the plan saved with it opens in a second start (a fresh home, so that the preferences
// cannot carry it) with the method back and marked, and the light of the plan's light settings
// (edited on disk to a light other than the default) is the light the view state shows. In a fresh
// run the 3D window shows four walls and a slab in the factory view (kind 7 seen from 270 degrees),
// fitted to the model: ink at the slab's four top corners and the view's background in the corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/view3d_access.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace model_view_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kShadowedItem = 11;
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

// Shadowed is chosen: it changes the view state's method from the factory's 10 (the wireframe,
// marked as such).
void ChooseShadowedThenSave() {
  NoteView("start");
  if (!e2e::ScriptMenuChoice(k3DMenu, kShadowedItem)) Finding("no shadowed item", "");
  e2e::Pause(2);
  Then([] {
    NoteView("chosen");
    e2e::SavePlanAs(kPlanName, [] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void OpenSaved() {
  NoteView("fresh");
  e2e::OpenPlanFile(kPlanName, [] {
    e2e::Pause(2);
    Then([] {
      NoteView("opened");
      e2e::QuitByMenu();
    });
  });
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

// The slab's owner kind in the model's attribute records.
constexpr int16_t kSlabKind = 6;

// The highest z of the slab's bodies' vertices; false without a slab body.
bool SlabTop(double* top) {
  bool any = false;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelVoca* v = nullptr;
    GetVoca(&v, body);
    if (v == nullptr || v->elemType != kSlabKind) continue;
    ModelBody* pb = nullptr;
    GetBody(&pb, body);
    const ModelBody b = *pb;
    for (int32_t i = b.vertFirst; i <= b.vertLast; ++i) {
      ModelVert* pv = nullptr;
      GetVert(&pv, i);
      if (!any || pv->z > *top) *top = pv->z;
      any = true;
    }
  }
  return any;
}

// The screen pixel value (as the rig reads it) of an RGB colour.
uint32_t PixelOf(const uint16_t rgb[3]) {
  return (uint32_t{static_cast<uint8_t>(rgb[2] >> 8)} << 24) | (uint32_t{static_cast<uint8_t>(rgb[1] >> 8)} << 16) |
         (uint32_t{static_cast<uint8_t>(rgb[0] >> 8)} << 8);
}

void NoteSlabCorners() {
  tb::WindowPtr w = FindWin(27);
  if (w == nullptr) {
    Finding("no 3D window", "");
    return e2e::QuitByMenu();
  }
  const View3DState& v = *CurView3DState();
  Finding("kind", v.proj.kind);
  e2e::FindingReal("view angle", v.viewAngle);
  Finding("method", v.method);
  double top = 0;
  if (!SlabTop(&top)) {
    Finding("no slab body", "");
    return e2e::QuitByMenu();
  }
  e2e::FindingReal("slab top", top);
  const tb::Rect pic = GetWinDrawRect(w, 27);
  const double corners[4][2] = {{1, 1}, {5, 1}, {5, 3}, {1, 3}};
  tb::Point at[4]{};
  for (int i = 0; i < 4; ++i) {
    const std::string key = "corner " + std::to_string(i);
    tb::Point p{};
    if (!e2e::Model3DPixel(w, corners[i][0], corners[i][1], top, &p)) {
      Finding(key + " not placed", 1);
      continue;
    }
    at[i] = p;
    Finding(key + " inside", p.h > pic.left + 2 && p.h < pic.right - 2 && p.v > pic.top + 2 && p.v < pic.bottom - 2);
    // Within 2 pixels: the 5 x 5 pixels around the point.
    const tb::Rect around{static_cast<int16_t>(p.v - 2), static_cast<int16_t>(p.h - 2), static_cast<int16_t>(p.v + 3),
                          static_cast<int16_t>(p.h + 3)};
    Finding(key + " ink", e2e::InkInWindow(w, around));
  }
  // The slab's corners are apart on the screen (the view is fitted, not collapsed to a point).
  Finding("corner spread", std::abs(at[1].h - at[3].h) + std::abs(at[1].v - at[3].v));
  uint16_t back[3] = {};
  GetView3DBackColor(back);
  Finding("background", PixelOf(back));
  Finding("corner pixel", e2e::WindowPixel(w, tb::Point{static_cast<int16_t>(pic.top + 1), static_cast<int16_t>(pic.left + 1)}));
  e2e::QuitByMenu();
}

void DrawWallsAndASlabThenOpen3D() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then(NoteSlabCorners);
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

class ModelViewProgram : public e2e::ProgramTest {};

TEST_F(ModelViewProgram, DefaultViewShowsTheSlabCorners) {
  const e2e::RunResult r = Run(DrawWallsAndASlabThenOpen3D);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("no 3D window"), "") << r.Describe();
  EXPECT_EQ(r.Int("kind"), 7) << r.Describe();
  EXPECT_EQ(r.Real("view angle"), 270.0) << r.Describe();
  EXPECT_EQ(r.Int("method"), 10) << r.Describe();
  ASSERT_EQ(r.Get("no slab body"), "") << r.Describe();
  for (int i = 0; i < 4; ++i) {
    const std::string key = "corner " + std::to_string(i);
    EXPECT_EQ(r.Get(key + " not placed"), "") << r.Describe();
    EXPECT_EQ(r.Int(key + " inside"), 1) << key << "\n" << r.Describe();
    EXPECT_GT(r.Int(key + " ink"), 0) << key << "\n" << r.Describe();
  }
  EXPECT_GT(r.Int("corner spread"), 40) << r.Describe();
  EXPECT_EQ(r.Int("corner pixel"), r.Int("background")) << r.Describe();
}

TEST_F(ModelViewProgram, EnvironmentComesBackWithThePlan) {
  const e2e::RunResult first = Run(ChooseShadowedThenSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("start method"), 10) << "the factory view state's method\n" << first.Describe();
  EXPECT_EQ(first.Get("start marks"), "9 ") << "the wireframe\n" << first.Describe();
  EXPECT_EQ(first.Real("start light az"), 270.0) << first.Describe();
  EXPECT_EQ(first.Int("chosen method"), 16) << first.Describe();
  EXPECT_EQ(first.Get("chosen marks"), "11 ") << first.Describe();

  // A fresh home for the second start, so that the preferences cannot carry the method, with the
  // saved plan in it and its light section edited on disk.
  e2e::RunOptions again;
  again.home = e2e::NewHome("model-view");
  ASSERT_FALSE(again.home.empty());
  const std::string plan = again.home + "/" + kPlanName;
  std::error_code copied;
  std::filesystem::copy_file(first.home + "/" + kPlanName, plan, copied);
  ASSERT_FALSE(copied) << first.Describe();
  ASSERT_TRUE(EditLightSection(plan, kAzimuth, kAltitude)) << "the plan keeps its light";

  const e2e::RunResult second = Run(OpenSaved, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("fresh method"), 10) << second.Describe();
  EXPECT_EQ(second.Int("opened method"), 16) << second.Describe();
  EXPECT_EQ(second.Get("opened marks"), "11 ") << second.Describe();
  const double az = kAzimuth * kDegToRad, alt = kAltitude * kDegToRad;
  EXPECT_NEAR(second.Real("opened light az"), kAzimuth, 1e-4) << second.Describe();
  EXPECT_NEAR(second.Real("opened light alt"), kAltitude, 1e-4) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 0"), std::cos(az) * std::cos(alt), 1e-6) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 1"), std::sin(az) * std::cos(alt), 1e-6) << second.Describe();
  EXPECT_NEAR(second.Real("opened light 2"), std::sin(alt), 1e-6) << second.Describe();
}

}  // namespace

}  // namespace model_view_program_test
