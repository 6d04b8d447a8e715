// The slab tool through the real program: its toolbox button clicked, the contour clicked in the
// plan window, one slab made; the Edit menu and the command keys take it away and bring it back (the
// Undo and Redo items named after the step, dimmed when there is none), and the command key's Quit
// ends the program with its preferences written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "platform/toolbox/menus.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "shell/app/prefs_file.h"

namespace slab_program_test {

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

// The Edit menu's Undo and Redo items as the menu shows them: "on" or "off", then the item's text.
void NoteUndoItems(const std::string& when) {
  tb::MenuHandle edit = GetSlotMenu(MenuSlotOf(kEditMenu));
  for (int16_t item : {1, 2}) {
    const std::string key = when + (item == 1 ? " undo" : " redo");
    if (edit == nullptr) {
      Finding(key, "no menu");
      continue;
    }
    char text[256] = {};
    tb::getmenuitemtext(edit, item, text);
    Finding(key, std::string(tb::IsMenuItemEnabled(edit, item) ? "on " : "off ") + text);
  }
}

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

// The items on a fresh start (both dimmed; choosing the dimmed Undo does nothing), after the slab,
// after Edit > Undo, after Edit > Redo.
void UndoItemsFollowTheLog() {
  Then([] {
    NoteUndoItems("fresh");
    if (!ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
    DrawSlab([] {
      NoteUndoItems("placed");
      ScriptMenuChoice(kEditMenu, 1);
      Then([] {
        Finding("slabs after undo", CountLiveElems(kCeilType));
        NoteUndoItems("undone");
        ScriptMenuChoice(kEditMenu, 2);
        Then([] {
          Finding("slabs after redo", CountLiveElems(kCeilType));
          NoteUndoItems("redone");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// Ctrl+Z, a second Ctrl+Z with nothing left to undo, Ctrl+Y, a second Ctrl+Y with nothing left to
// redo.
void UndoRedoByCommandKeys() {
  DrawSlab([] {
    CommandKey('z');
    Then([] {
      Finding("slabs after undo", CountLiveElems(kCeilType));
      CommandKey('z');
      Then([] {
        Finding("slabs after second undo", CountLiveElems(kCeilType));
        CommandKey('y');
        Then([] {
          Finding("slabs after redo", CountLiveElems(kCeilType));
          CommandKey('y');
          Then([] {
            Finding("slabs after second redo", CountLiveElems(kCeilType));
            NoteUndoItems("end");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// A slab, undone; a second slab drawn over it drops the first from the redo side: Redo is dimmed,
// and Undo takes only the second away.
void NewStepAfterUndo() {
  DrawSlab([] {
    CommandKey('z');
    DrawSlab([] {
      NoteUndoItems("second");
      CommandKey('y');
      Then([] {
        Finding("slabs after redo", CountLiveElems(kCeilType));
        CommandKey('z');
        Then([] {
          Finding("slabs after undo", CountLiveElems(kCeilType));
          NoteUndoItems("undone");
          e2e::QuitByMenu();
        });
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
      // The changed plan's save question: not saved.
      tb::AnswerModal(698, {tb::ClickItem(3)});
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

TEST_F(SlabProgram, TheUndoAndRedoItemsFollowTheLog) {
  const e2e::RunResult r = Run(UndoItemsFollowTheLog);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("fresh undo"), "off Undo ") << r.Describe();
  EXPECT_EQ(r.Get("fresh redo"), "off Redo ") << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << "the dimmed Undo did nothing\n" << r.Describe();
  EXPECT_EQ(r.Get("placed undo"), "on Undo Slab") << "a plan of one unnamed story names no place\n" << r.Describe();
  EXPECT_EQ(r.Get("placed redo"), "off Redo ") << r.Describe();
  EXPECT_EQ(r.Int("slabs after undo"), 0) << r.Describe();
  EXPECT_EQ(r.Get("undone undo"), "off Undo ") << r.Describe();
  EXPECT_EQ(r.Get("undone redo"), "on Redo Slab") << r.Describe();
  EXPECT_EQ(r.Int("slabs after redo"), 1) << r.Describe();
  EXPECT_EQ(r.Get("redone undo"), r.Get("placed undo")) << r.Describe();
  EXPECT_EQ(r.Get("redone redo"), "off Redo ") << r.Describe();
}

TEST_F(SlabProgram, TheCommandKeysUndoAndRedoOneStepEach) {
  const e2e::RunResult r = Run(UndoRedoByCommandKeys);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slabs after undo"), 0) << r.Describe();
  EXPECT_EQ(r.Int("slabs after second undo"), 0) << r.Describe();
  EXPECT_EQ(r.Int("slabs after redo"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slabs after second redo"), 1) << r.Describe();
  EXPECT_EQ(r.Get("end redo").substr(0, 4), "off ") << r.Describe();
}

TEST_F(SlabProgram, ANewStepAfterAnUndoDropsTheRedo) {
  const e2e::RunResult r = Run(NewStepAfterUndo);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.All("slabs"), (std::vector<std::string>{"1", "1"})) << r.Describe();
  EXPECT_EQ(r.Get("second redo"), "off Redo ") << r.Describe();
  EXPECT_EQ(r.Int("slabs after redo"), 1) << "nothing to redo\n" << r.Describe();
  EXPECT_EQ(r.Int("slabs after undo"), 0) << r.Describe();
  EXPECT_EQ(r.Get("undone undo"), "off Undo ") << "the first slab's step is gone\n" << r.Describe();
}

}  // namespace

}  // namespace slab_program_test
