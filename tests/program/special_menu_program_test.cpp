// The Special menu through the real program: it is in the menu bar when the program's registry value
// (32001) is set; Undo History opens the undo history dialog; the commands whose subsystems are not
// there yet are dimmed, the built ones enabled.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"

namespace special_menu_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kUndoHistoryItem = 32;
constexpr int16_t kUndoHistoryDlg = 520;
constexpr uint32_t kSpecialMenuValue = 32001;

// The first run sets the registry value as a developer would, and quits.
void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}

void UseTheMenu() {
  Then([] {
    tb::MenuHandle m = FindMenuById(kSpecialMenu);
    Finding("in bar", m != nullptr ? 1 : 0);
    if (m == nullptr) return e2e::QuitByMenu();
    for (int16_t item : {1, 12, 17, 26, 28, 30, 31}) Finding("enabled " + std::to_string(item), tb::IsMenuItemEnabled(m, item) ? 1 : 0);
    tb::AnswerModal(kUndoHistoryDlg, {tb::ClickItem(2)});
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kUndoHistoryItem)) Finding("no undo history item", "");
    e2e::AfterModal(kUndoHistoryDlg, 0, [] {
      Finding("undo history shown", 1);
      e2e::QuitByMenu();
    });
  });
}

void WithoutTheValue() {
  Then([] {
    Finding("in bar", FindMenuById(kSpecialMenu) != nullptr ? 1 : 0);
    e2e::QuitByMenu();
  });
}

class SpecialMenuProgram : public e2e::ProgramTest {};

TEST_F(SpecialMenuProgram, TheRegistryValueBringsTheMenuAndItsUndoHistoryItemOpensTheDialog) {
  const e2e::RunResult plain = Run(WithoutTheValue);
  EXPECT_TRUE(plain.exited && plain.exitStatus == 0) << plain.Describe();
  EXPECT_EQ(plain.Int("in bar"), 0) << "no Special menu by default\n" << plain.Describe();

  const e2e::RunResult first = Run(SetTheValue);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(UseTheMenu, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("in bar"), 1) << r.Describe();
  EXPECT_FALSE(r.Has("no undo history item")) << r.Describe();
  EXPECT_EQ(r.Int("undo history shown"), 1) << r.Describe();
  // The 3D engine's reports and switches and the library part editor's runs wait for their
  // subsystems; the search of the library's scripts, the beep and the dump are there.
  for (int item : {1, 12, 17, 26}) EXPECT_EQ(r.Int("enabled " + std::to_string(item)), 0) << item << "\n" << r.Describe();
  for (int item : {28, 30, 31}) EXPECT_EQ(r.Int("enabled " + std::to_string(item)), 1) << item << "\n" << r.Describe();
}

}  // namespace

}  // namespace special_menu_program_test
