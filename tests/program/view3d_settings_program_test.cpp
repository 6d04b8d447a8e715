// The 3D view's switches saved with a plan come back with it, and the menus show them: with the
// Special menu its switch items and the 3D menu's Cut the Model item carry the check marks of the
// plan just opened; without the Special menu the switches only it can turn off are cleared when the
// plan is opened, so the plan does not draw with switches the user can neither see nor change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "M/store/view3d_access.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"

namespace view3d_settings_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132, kCutModelItem = 6;
constexpr int16_t kSpecialMenu = 144, kSoftEdgesItem = 14, kPen1Item = 15;
constexpr uint32_t kSpecialMenuValue = 32001;
constexpr const char* kPlanName = "switches";
constexpr const char* kPlanFile = "switches.mvp";

int16_t MarkOf(int16_t menuId, int16_t item) {
  int16_t mark = 0;
  if (tb::MenuHandle m = GetSlotMenu(MenuSlotOf(menuId)); m != nullptr) tb::GetItemMark(m, item, &mark);
  return mark != 0 ? 1 : 0;
}

// The switches and the marks that show them.
void NoteSwitches(const std::string& key) {
  Finding(key + " special menu", GetSlotMenu(MenuSlotOf(kSpecialMenu)) != nullptr ? 1 : 0);
  Finding(key + " soft edges", GetViewOpt10() ? 1 : 0);
  Finding(key + " pen 1", GetViewOpt08() ? 1 : 0);
  Finding(key + " cut", (GetView3DFlags() & kViewCutModel) != 0 ? 1 : 0);
  Finding(key + " soft edges mark", MarkOf(kSpecialMenu, kSoftEdgesItem));
  Finding(key + " pen 1 mark", MarkOf(kSpecialMenu, kPen1Item));
  Finding(key + " cut mark", MarkOf(k3DMenu, kCutModelItem));
}

// Chooses the items one after the other, then next.
void ChooseItems(std::vector<std::pair<int16_t, int16_t>> items, std::function<void()> next) {
  if (items.empty()) return next();
  const auto [menu, item] = items.front();
  items.erase(items.begin());
  if (!e2e::ScriptMenuChoice(menu, item)) Finding("no item " + std::to_string(menu) + "/" + std::to_string(item), "");
  Then([items, next] { ChooseItems(items, next); });
}

const std::vector<std::pair<int16_t, int16_t>> kAllThree = {
    {kSpecialMenu, kSoftEdgesItem}, {kSpecialMenu, kPen1Item}, {k3DMenu, kCutModelItem}};

// The first start turns the Special menu on for the next ones.
void SpecialMenuOn() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

// Soft edges, pen 1 and Cut the Model turned on and saved with the plan; all three turned off
// again; the saved plan opened.
void SaveSwitchesThenOpen() {
  NoteSwitches("start");
  ChooseItems(kAllThree, [] {
    NoteSwitches("on");
    e2e::SavePlanAs(kPlanName, [] {
      ChooseItems(kAllThree, [] {
        NoteSwitches("off");
        e2e::OpenPlanFile(kPlanFile, [] {
          NoteSwitches("opened");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// A start without the Special menu: the plan opened by File > Open.
void OpenWithoutSpecialMenu() {
  e2e::OpenPlanFile(kPlanFile, [] {
    NoteSwitches("bare");
    e2e::QuitByMenu();
  });
}

class View3DSettingsProgram : public e2e::ProgramTest {};

TEST_F(View3DSettingsProgram, AnOpenedPlansSwitchesShowInTheMenusAndOnlyTheSpecialMenuKeepsItsOwn) {
  const e2e::RunResult first = Run(SpecialMenuOn);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(SaveSwitchesThenOpen, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("start special menu"), 1) << r.Describe();
  // Each step: the switches, then their marks, for the start, after turning them on, after turning
  // them off again, and after opening the plan saved with them on.
  const struct {
    const char* key;
    int on;
  } steps[] = {{"start", 0}, {"on", 1}, {"off", 0}, {"opened", 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.key);
    const std::string k = s.key;
    for (const char* what : {" soft edges", " pen 1", " cut"}) {
      EXPECT_EQ(r.Int(k + what), s.on) << r.Describe();
      EXPECT_EQ(r.Int(k + what + " mark"), s.on) << "the mark shows the switch\n" << r.Describe();
    }
  }
  // A start without the Special menu opening the same plan: its soft-edge and pen-1 switches are
  // cleared, the 3D menu's switch stays with its mark.
  e2e::RunOptions bare;
  bare.home = e2e::NewHome("mxview3dbare");
  std::error_code ec;
  std::filesystem::copy_file(r.home + "/" + kPlanFile, bare.home + "/" + kPlanFile, ec);
  ASSERT_FALSE(ec) << ec.message() << "\n" << r.Describe();
  const e2e::RunResult b = Run(OpenWithoutSpecialMenu, bare);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Int("bare special menu"), 0) << b.Describe();
  EXPECT_EQ(b.Int("bare soft edges"), 0) << b.Describe();
  EXPECT_EQ(b.Int("bare pen 1"), 0) << b.Describe();
  EXPECT_EQ(b.Int("bare cut"), 1) << b.Describe();
  EXPECT_EQ(b.Int("bare cut mark"), 1) << b.Describe();
}

}  // namespace

}  // namespace view3d_settings_program_test
