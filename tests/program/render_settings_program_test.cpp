// The rendering settings and the 3D drawing method through the real program: 3D > Rendering Settings
// > Size and Background, the proportions of the 3D window kept, a width typed and OK: the settings
// hold it and the height that keeps the proportions; Cancel after another width changes nothing;
// 3D > Hidden Lines and then 3D > Shaded choose the drawing method. The plan saved with them opens in a second start (in a
// fresh home, so that the preferences cannot carry them) with the same size and method. The Picture
// button of the background brings the Open dialog; the bitmap chosen there becomes the background
// picture, its name shown on the page and kept in the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "M/store/env_record.h"
#include "dialogs/dialog_items.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "windows/model_windows.h"
#include "windows/window_records.h"
#include "M/store/view3d_access.h"

namespace render_settings_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kRenderingItem = 13, kHiddenLinesItem = 10, kShadedItem = 11;
constexpr int16_t kRenderMenu = 141, kSizePage = 2;
constexpr int16_t kRenderDlg = 751;
constexpr int16_t kFileMenu = 129, kOpenItem = 2, kSaveAsItem = 7;
constexpr const char* kPlanName = "rendered.mvp";

void NoteSettings(const std::string& key) {
  EnvSettings s{};
  GetEnvSettings(&s);
  Finding(key + " width", s.picWidth);
  Finding(key + " height", s.picHeight);
  Finding(key + " keep", s.keepProportions);
  Finding(key + " method", GetView3DMethod());
}

// The proportion the dialog takes: the plan's 3D window's drawing rectangle, else its stored place.
void NoteAspect() {
  tb::Rect r{};
  tb::WindowPtr front = tb::FrontWindow();
  tb::WindowPtr win3d = front != nullptr ? Get3DWinFor(front, 27) : nullptr;
  if (win3d != nullptr) r = GetWinDrawRect(win3d, 0);
  else GetDefaultWinRect(27, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  e2e::FindingReal("aspect", w > 0 && h > 0 ? static_cast<double>(h) / w : 1.0);
}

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

void SetSizeThenCancelThenSave() {
  NoteSettings("start");
  NoteAspect();
  // Keep the proportions (item 55), type the width, OK.
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(55), tb::TypeIntoItem(44, "3000"), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(kRenderDlg, 0, [] {
    e2e::NoteModals();
    NoteSettings("ok");
    tb::AnswerModal(kRenderDlg, {tb::TypeIntoItem(44, "500"), tb::ClickItem(2)});
    e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage);
    e2e::AfterModal(kRenderDlg, 0, [] {
      NoteSettings("cancel");
      if (!e2e::ScriptMenuChoice(k3DMenu, kHiddenLinesItem)) Finding("no hidden lines item", "");
      e2e::Pause(2);
      Then([] {
        NoteSettings("hidden");
        Finding("marks", MethodMarks());
        if (!e2e::ScriptMenuChoice(k3DMenu, kShadedItem)) Finding("no shaded item", "");
        e2e::Pause(2);
        Then([] {
          NoteSettings("shaded");
          Finding("shaded marks", MethodMarks());
          tb::AnswerModal(175, {tb::TypeIntoItem(2003, "rendered"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
          e2e::AfterModal(175, 0, [] {
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

void OpenSaved() {
  NoteSettings("fresh");
  tb::AnswerModal(172, {tb::ClickListRow(1120, kPlanName), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterDialogs([] {
    e2e::Pause(2);
    Then([] {
      NoteSettings("opened");
      Finding("opened marks", MethodMarks());
      e2e::QuitByMenu();
    });
  });
}

// The plan goes into the run's home, where the file dialogs start.
class RenderSettingsProgram : public e2e::ProgramTest {};

TEST_F(RenderSettingsProgram, SizeAndDrawingMethodAreKeptWithThePlan) {
  const e2e::RunResult first = Run(SetSizeThenCancelThenSave);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  EXPECT_EQ(first.Int("start width"), 300) << first.Describe();
  EXPECT_EQ(first.Int("start height"), 200) << first.Describe();
  const double aspect = first.Real("aspect");
  ASSERT_GT(aspect, 0) << first.Describe();
  EXPECT_EQ(first.Int("ok width"), 3000) << first.Describe();
  EXPECT_EQ(first.Int("ok height"), std::lround(3000 * aspect)) << first.Describe();
  EXPECT_EQ(first.Int("ok keep"), 1) << first.Describe();
  EXPECT_EQ(first.Int("cancel width"), 3000) << "Cancel changes nothing\n" << first.Describe();
  EXPECT_EQ(first.Int("cancel height"), first.Int("ok height")) << first.Describe();
  // Hidden Lines chooses the vector hidden-line method (the factory's variant), marked; then Shaded.
  EXPECT_EQ(first.Int("start method"), 10) << first.Describe();
  EXPECT_EQ(first.Int("hidden method"), 14) << first.Describe();
  EXPECT_EQ(first.Get("marks"), "10 ") << first.Describe();
  EXPECT_EQ(first.Int("shaded method"), 16) << first.Describe();
  EXPECT_EQ(first.Get("shaded marks"), "11 ") << first.Describe();

  // A fresh start with the saved plan in the user's home, where the Open dialog starts.
  e2e::RunOptions again;
  again.home = e2e::NewHome("render-settings");
  ASSERT_FALSE(again.home.empty());
  std::error_code copied;
  std::filesystem::copy_file(first.home + "/" + kPlanName, again.home + "/" + kPlanName, copied);
  ASSERT_FALSE(copied) << first.Describe();
  const e2e::RunResult second = Run(OpenSaved, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("fresh width"), 300) << second.Describe();
  EXPECT_EQ(second.Int("fresh method"), 10) << second.Describe();
  EXPECT_EQ(second.Int("opened width"), 3000) << second.Describe();
  EXPECT_EQ(second.Int("opened height"), first.Int("ok height")) << second.Describe();
  EXPECT_EQ(second.Int("opened keep"), 1) << second.Describe();
  EXPECT_EQ(second.Int("opened method"), 16) << second.Describe();
  EXPECT_EQ(second.Get("opened marks"), "11 ") << second.Describe();
}

// ---- The background picture ----

constexpr const char* kBitmapName = "bgpicture.bmp";
constexpr int16_t kPictureButton = 54, kFileNameItem = 58;

void ChooseBackgroundPicture() {
  NoteSettings("before picture");
  tb::AnswerModal(kRenderDlg, {tb::ClickItem(kPictureButton)});
  tb::AnswerModal(172, {tb::ClickListRow(1120, kBitmapName), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) Finding("no size item", "");
  e2e::AfterModal(172, 0, [] {
    char name[256] = {};
    GetDItemText(kFileNameItem, name);
    Finding("shown name", name);
    Finding("picture radio", GetDItemLong(kPictureButton));
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kRenderDlg, 0, [] {
      e2e::NoteModals();
      EnvSettings s{};
      GetEnvSettings(&s);
      Finding("use picture", s.bkgPict);
      const uint8_t n = s.bkgPictRef.name[0] <= 31 ? s.bkgPictRef.name[0] : 0;
      Finding("picture name", std::string(reinterpret_cast<const char*>(s.bkgPictRef.name + 1), n));
      e2e::QuitByMenu();
    });
  });
}

class RenderPictureProgram : public e2e::ProgramTest {};

TEST_F(RenderPictureProgram, ThePictureButtonChoosesABitmapThroughTheOpenDialog) {
  // The bitmap lies in the user's home, where the Open dialog starts.
  e2e::RunOptions options;
  options.home = e2e::NewHome("render-picture");
  ASSERT_FALSE(options.home.empty());
  ASSERT_TRUE(e2e::WriteBitmapFile(options.home + "/" + kBitmapName, 4, 3));
  const e2e::RunResult r = Run(ChooseBackgroundPicture, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  bool openShown = false;
  for (const std::string& m : r.All("modal")) openShown = openShown || m.rfind("D 172", 0) == 0;
  EXPECT_TRUE(openShown) << "the Open dialog came\n" << r.Describe();
  EXPECT_EQ(r.Get("shown name"), kBitmapName) << r.Describe();
  EXPECT_EQ(r.Int("picture radio"), 1) << r.Describe();
  EXPECT_EQ(r.Int("use picture"), 1) << r.Describe();
  EXPECT_EQ(r.Get("picture name"), kBitmapName) << r.Describe();
}

}  // namespace

}  // namespace render_settings_program_test
