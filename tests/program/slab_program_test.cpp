// The slab tool through the real program: its toolbox button clicked, the contour clicked in the
// plan window, one slab made; the Edit menu and the command keys take it away and bring it back, and
// the command key's Quit ends the program with its preferences written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "program/program_rig.h"
#include "shell/prefs_file.h"

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CommandKey;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::ScriptMenuChoice;
using e2e::Then;

constexpr int16_t kSlabTool = 9;
constexpr int16_t kEditMenu = 130;

// The slab tool from its button, then a 5 x 4 rectangle clicked corner by corner and closed on the
// first corner; then is called to go on.
void DrawSlab(void (*then)()) {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([then] {
    Finding("tool", ToolCode());
    for (Coord p : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
    Then([then] {
      Finding("slabs", CountLiveElems(kCeilType));
      then();
    });
  });
}

void SlabByClicks() { DrawSlab(e2e::QuitByMenu); }

void UndoRedoByMenu() {
  DrawSlab([] {
    if (!ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
    Then([] {
      Finding("slabs after undo", CountLiveElems(kCeilType));
      if (!ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
      Then([] {
        Finding("slabs after redo", CountLiveElems(kCeilType));
        e2e::QuitByMenu();
      });
    });
  });
}

void ChooseSlabTool() {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    e2e::QuitByMenu();
  });
}

void QuitByCommandKey() {
  Then([] {
    char name[kMaxPrefsPath] = {};
    GetPrefsFileName(name);
    Finding("prefs name", name);
    e2e::DumpScreen();
    CommandKey('q');
  });
}

void UndoAndQuitByCommandKeys() {
  DrawSlab([] {
    CommandKey('z');
    Then([] {
      Finding("slabs after undo", CountLiveElems(kCeilType));
      char name[kMaxPrefsPath] = {};
      GetPrefsFileName(name);
      Finding("prefs name", name);
      e2e::DumpScreen();
      CommandKey('q');
    });
  });
}

class SlabProgram : public e2e::ProgramTest {};

TEST_F(SlabProgram, TheToolboxButtonChoosesTheSlabTool) {
  const e2e::RunResult r = Run(ChooseSlabTool);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_TRUE(r.Has("start warning answered")) << r.Describe();
  EXPECT_EQ(r.Int("tool"), kSlabTool) << r.Describe();
}

TEST_F(SlabProgram, TheCommandKeyQuitsWithThePreferencesWritten) {
  const e2e::RunResult r = Run(QuitByCommandKey);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("prefs name")) << r.Describe();
  struct stat st {};
  const std::string prefs = r.home + "/config/murvidax/" + r.Get("prefs name");
  ASSERT_EQ(stat(prefs.c_str(), &st), 0) << prefs << "\n" << r.Describe();
  EXPECT_GT(st.st_size, 0);
}

TEST_F(SlabProgram, ClickedCornersMakeOneSlab) {
  const e2e::RunResult r = Run(SlabByClicks);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("tool"), kSlabTool) << r.Describe();
  EXPECT_EQ(r.Int("slabs"), 1) << r.Describe();
}

// The slab is made and its undo step logged, but the Edit menu's Undo and Redo items and their
// command keys reach no routine that steps through the undo log yet, so the slab stays. These run
// once the undo and redo commands are wired.
TEST_F(SlabProgram, EditUndoTakesTheSlabAwayAndRedoBringsItBack) {
  const e2e::RunResult r = Run(UndoRedoByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slabs after undo"), 0) << r.Describe();
  EXPECT_EQ(r.Int("slabs after redo"), 1) << r.Describe();
}

TEST_F(SlabProgram, TheCommandKeysUndoAndQuitWithThePreferencesWritten) {
  const e2e::RunResult r = Run(UndoAndQuitByCommandKeys);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slabs after undo"), 0) << r.Describe();
  ASSERT_TRUE(r.Has("prefs name")) << r.Describe();
  struct stat st {};
  const std::string prefs = r.home + "/config/murvidax/" + r.Get("prefs name");
  ASSERT_EQ(stat(prefs.c_str(), &st), 0) << prefs << "\n" << r.Describe();
  EXPECT_GT(st.st_size, 0);
}

}  // namespace
