// The Special menu through the real program: it is in the menu bar when the program's registry value
// (32001) is set; Undo History opens the undo history dialog; the commands whose subsystems are not
// there yet are dimmed, the built ones enabled; item 34 writes the criteria tools' properties parts
// into a folder named in the folder browser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_part_file.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/folder_browser.h"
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
    for (int16_t item : {1, 12, 17, 26, 27, 28, 30, 31, 34}) Finding("enabled " + std::to_string(item), tb::IsMenuItemEnabled(m, item) ? 1 : 0);
    tb::AnswerModal(kUndoHistoryDlg, {tb::ClickItem(2)});
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kUndoHistoryItem)) Finding("no undo history item", "");
    e2e::AfterModal(kUndoHistoryDlg, 0, [] {
      Finding("undo history shown", 1);
      e2e::QuitByMenu();
    });
  });
}

int16_t SpecialMark(int16_t item) {
  int16_t mark = 0;
  if (tb::MenuHandle m = FindMenuById(kSpecialMenu); m != nullptr) tb::GetItemMark(m, item, &mark);
  return mark;
}

void NoteRenderSwitches(const std::string& key) {
  Finding(key + " mark 20", SpecialMark(20) != 0 ? 1 : 0);
  Finding(key + " mark 22", SpecialMark(22) != 0 ? 1 : 0);
  Finding(key + " aux", CurEnv3D()->render.auxFlag);
  Finding(key + " bkg", CurEnv3D()->render.bkgFlags);
}

// Items 20 and 22 switch the renderer's picture-in-memory flag and background bit 0x2 and mark
// themselves; item 20 chosen again switches its flag off. One choice a step.
void ChooseThenNote(int16_t item, const char* key, void (*next)()) {
  static void (*gNext)() = nullptr;
  static const char* gKey = nullptr;
  gNext = next;
  gKey = key;
  if (!e2e::ScriptMenuChoice(kSpecialMenu, item)) Finding("no item", "");
  e2e::Pause(2);
  Then([] {
    NoteRenderSwitches(gKey);
    gNext();
  });
}

void ToggleRenderSwitches() {
  Then([] {
    NoteRenderSwitches("start");
    ChooseThenNote(20, "aux on", [] {
      ChooseThenNote(22, "on", [] { ChooseThenNote(20, "again", [] { e2e::QuitByMenu(); }); });
    });
  });
}

void WithoutTheValue() {
  Then([] {
    Finding("in bar", FindMenuById(kSpecialMenu) != nullptr ? 1 : 0);
    e2e::QuitByMenu();
  });
}

constexpr int16_t kWriteKindPartsItem = 34;

// What the properties part of a kind holds in the kind's folder: "folder|title|first script line",
// or "folder|missing".
void NotePropPart(int16_t kind, const char* fileName) {
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(kind, &volume, &folder);
  char path[emu::kMaxPathText] = "";
  std::string where = emu::GetDirectory(volume, folder, path) ? path : "?";
  where = where.substr(where.find_last_of('\\') + 1);
  tb::Str255 pname;
  tb::CopyCStringToPascal(fileName, pname);
  char title[32] = "";
  if (ReadLibPartTitle(volume, folder, pname, title) != 0) {
    Finding("part " + std::to_string(kind), where + "|missing");
    return;
  }
  std::string line = "?";
  tb::FSSpec spec{};
  int16_t refNum = 0;
  if (tb::FSMakeFSSpec(volume, folder, pname, &spec) == tb::noErr && tb::FSpOpenDF(&spec, tb::fsRdPerm, &refNum) == tb::noErr) {
    tb::Handle script = nullptr;
    if (ReadLibSectData(refNum, kSectPRSC, &script, 0) == 0 && script != nullptr) {
      const std::string text(*script, static_cast<size_t>(tb::GetHandleSize(script)));
      line = text.substr(0, text.find_first_of("\r\n"));
      tb::DisposeHandle(script);
    }
    tb::FSClose(refNum);
  }
  Finding("part " + std::to_string(kind), where + "|" + title + "|" + line.substr(0, line.find(',')));
}

void NotePropParts() {
  NotePropPart(70, "Wall Properties.wps");
  NotePropPart(71, "Column Properties.cps");
  NotePropPart(72, "Slab Properties.sps");
  NotePropPart(73, "Roof Properties.rps");
  NotePropPart(74, "Fill Properties.fps");
}

// Item 34 with the folder browser answered: the address of the run's home, the folder name, and OK or
// Cancel.
void WritePropParts(bool ok) {
  static bool gOk = true;
  gOk = ok;
  Then([] {
    const char* home = std::getenv("HOME");
    tb::AnswerModal(kFolderNamePanel, {tb::TypeIntoItem(w32::kBrowseAddress, emu::HostPathToWin(home != nullptr ? home : "/")),
                                       tb::TypeIntoItem(kFolderNameField, "Props"), tb::ClickItem(gOk ? 1 : 2)});
    if (!e2e::ScriptMenuChoice(kSpecialMenu, kWriteKindPartsItem)) Finding("no item 34", "");
    e2e::AfterModal(kFolderNamePanel, 0, [] {
      NotePropParts();
      e2e::QuitByMenu();
    });
  });
}

class SpecialMenuProgram : public e2e::ProgramTest {};

TEST_F(SpecialMenuProgram, Item34WritesThePropertiesPartsIntoTheNamedFolder) {
  const e2e::RunResult first = Run(SetTheValue);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult cancelled = Run([] { WritePropParts(false); }, again);
  EXPECT_TRUE(cancelled.exited && cancelled.exitStatus == 0) << cancelled.Describe();
  ASSERT_FALSE(cancelled.Has("no item 34")) << cancelled.Describe();
  EXPECT_EQ(cancelled.Get("part 70").find("Props|"), std::string::npos) << "Cancel changes no folder\n"
                                                                         << cancelled.Describe();
  EXPECT_NE(cancelled.Get("part 70").find("|missing"), std::string::npos) << cancelled.Describe();

  const e2e::RunResult r = Run([] { WritePropParts(true); }, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // Each part in the new folder, titled by its list name, its script written from the criteria.
  const char* const kTitles[] = {"Wall Properties", "Column Properties", "Slab Properties", "Roof Properties",
                                 "Fill Properties"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(r.Get("part " + std::to_string(70 + k)),
              std::string("Props|") + kTitles[k] + "|! Murvidax Properties Script")
        << r.Describe();
  }
}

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
  // The 3D engine's switches but the seam switch wait for their subsystems; the model reports, the
  // seam switch, the resave, the check and the search of the library's parts, the beep and the dump
  // are there.
  for (int item : {17}) EXPECT_EQ(r.Int("enabled " + std::to_string(item)), 0) << item << "\n" << r.Describe();
  for (int item : {1, 12, 26, 27, 28, 30, 31, 34}) EXPECT_EQ(r.Int("enabled " + std::to_string(item)), 1) << item << "\n" << r.Describe();
}

TEST_F(SpecialMenuProgram, Items20And22SwitchTheRenderersFlagsAndMarkThemselves) {
  const e2e::RunResult first = Run(SetTheValue);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(ToggleRenderSwitches, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no item")) << r.Describe();
  EXPECT_EQ(r.Int("start mark 20"), 0) << r.Describe();
  EXPECT_EQ(r.Int("start aux"), 0) << r.Describe();
  EXPECT_EQ(r.Int("start bkg"), 0) << r.Describe();
  EXPECT_EQ(r.Int("aux on mark 20"), 1) << r.Describe();
  EXPECT_EQ(r.Int("aux on mark 22"), 0) << r.Describe();
  EXPECT_EQ(r.Int("aux on aux"), 1) << r.Describe();
  EXPECT_EQ(r.Int("aux on bkg"), 0) << r.Describe();
  EXPECT_EQ(r.Int("on mark 20"), 1) << r.Describe();
  EXPECT_EQ(r.Int("on mark 22"), 1) << r.Describe();
  EXPECT_EQ(r.Int("on aux"), 1) << r.Describe();
  EXPECT_EQ(r.Int("on bkg"), 2) << r.Describe();
  EXPECT_EQ(r.Int("again mark 20"), 0) << r.Describe();
  EXPECT_EQ(r.Int("again aux"), 0) << r.Describe();
  EXPECT_EQ(r.Int("again mark 22"), 1) << r.Describe();
  EXPECT_EQ(r.Int("again bkg"), 2) << r.Describe();
}

}  // namespace

}  // namespace special_menu_program_test
