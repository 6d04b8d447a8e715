// The settings of a selected text through the real program: a text placed with the text tool and
// selected by a rectangle of the arrow tool; Options > the settings of the selection opens the text
// dialog for it. Cancel changes nothing; a size typed there and OK changes the text in one undo step
// that Edit > Undo takes back. A click on a text with the arrow tool selects it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "base/text_measure.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "tools/text_tool.h"

namespace text_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kTextTool = 17;
constexpr int16_t kWordDlg = 1960;
constexpr int16_t kSizeItem = 46;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;

// The live texts: "size font anchor-code;" each.
std::string Words() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    char t[96];
    std::snprintf(t, sizeof t, "%.4f %d %d;", w.textSize, w.font, w.anchorCode);
    text += t;
  }
  return text;
}
// The command ids of the steps in the undo log.
std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

bool OpenByMenu() { return e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem); }

void SizeAnswered() {
  Finding("before", Words());
  Finding("before steps", Steps());
  tb::AnswerModal(kWordDlg, {tb::TypeIntoItem(kSizeItem, "9"), tb::ClickItem(2)});
  if (!OpenByMenu()) return e2e::QuitByMenu();
  e2e::AfterModal(kWordDlg, 0, [] {
    Finding("cancel", Words());
    Finding("cancel steps", Steps());
    tb::AnswerModal(kWordDlg, {tb::TypeIntoItem(kSizeItem, "5"), tb::ClickItem(1)});
    if (!OpenByMenu()) return e2e::QuitByMenu();
    e2e::AfterModal(kWordDlg, 1, [] {
      e2e::NoteModals();
      Finding("after", Words());
      Finding("after steps", Steps());
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        Finding("undone", Words());
        e2e::QuitByMenu();
      });
    });
  });
}

// A point text "Hi" at (1 1), ended by a click away from it; the arrow tool drags a rectangle around
// it.
void PlaceSelectAndChangeText() {
  if (!ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      e2e::TypeText("Hi");
      Then([] {
        if (!ClickPlan({6, 4})) return e2e::QuitByMenu();
        Then([] {
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            tb::Point a{}, b{};
            if (!e2e::PlanPoint({0, 2}, &a) || !e2e::PlanPoint({3, -1}, &b)) return e2e::QuitByMenu();
            tb::ScriptDrag(a, b, 8);
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("texts", e2e::CountLiveElems(kWordType));
              Finding("selected", SelListCount());
              SizeAnswered();
            });
          });
        });
      });
    });
  });
}


// The middle of the first text's box.
Coord FirstWordMiddle() {
  Word w;
  std::memcpy(&w, GetElemRec(kWordType, 1), sizeof w);
  TextBoxRec box{};
  CalcWordBox(&box, &w, false);
  return Coord{(box.box.xMin + box.box.xMax) * 0.5, (box.box.yMin + box.box.yMax) * 0.5};
}

// A point text "Hi" at (1 1); the arrow tool clicks in the middle of its box, then away from it.
void PlaceAndClickText() {
  if (!ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      e2e::TypeText("Hi");
      Then([] {
        if (!ClickPlan({6, 4})) return e2e::QuitByMenu();
        Then([] {
          // The text on the screen: what lies around its anchor, right of it.
          Finding("ink", e2e::InkIn({1.05, 0.3}, {2.5, 1.2}));
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            const Coord mid = FirstWordMiddle();
            FindingReal("middle x", mid.x);
            if (!ClickPlan(mid)) return e2e::QuitByMenu();
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("on text", SelListCount());
              if (!ClickPlan({5, 5})) return e2e::QuitByMenu();
              e2e::Pause(tb::GetDblTime() + 1);
              Then([] {
                Finding("away", SelListCount());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// The size of the text being typed, -1 when none is typed.
void NoteTypedSize(const char* key) {
  const Word* typed = TypedWordRec();
  FindingReal(key, typed != nullptr ? typed->textSize : -1.0);
}

// How the settings command is given while typing: not at all, by the menu, by its command key.
enum class SettingsBy { kNone, kMenu, kKey };

// A point text at (1 1): "Hi" typed; unless by is kNone, Options > the settings of the selection
// given while typing and dialog 1960 answered with size 7 and OK; "!" typed, then a click away ends
// it.
void TypeChangeSettingsAndEnd(SettingsBy by) {
  Finding("steps at start", Steps());
  if (!ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([by] {
    if (!ClickPlan({1, 1}) || !ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([by] {
      e2e::TypeText("Hi");
      Then([by] {
        Finding("typing", LoopTools().textInput);
        NoteTypedSize("size while typing");
        auto goOn = [] {
          Finding("typing after dialog", LoopTools().textInput);
          NoteTypedSize("size after dialog");
          Finding("steps after dialog", Steps());
          e2e::TypeText("!");
          Then([] {
            if (!ClickPlan({6, 4})) return e2e::QuitByMenu();
            Then([] {
              e2e::NoteModals();
              Finding("texts", e2e::CountLiveElems(kWordType));
              Finding("stored", Words());
              Finding("steps at end", Steps());
              e2e::QuitByMenu();
            });
          });
        };
        if (by == SettingsBy::kNone) return goOn();
        tb::AnswerModal(kWordDlg, {tb::TypeIntoItem(kSizeItem, "7"), tb::ClickItem(1)});
        if (by == SettingsBy::kKey) e2e::CommandKey('t');
        else if (!OpenByMenu()) return e2e::QuitByMenu();
        e2e::AfterModal(kWordDlg, 0, goOn);
      });
    });
  });
}

void TypeAndEnd() { TypeChangeSettingsAndEnd(SettingsBy::kNone); }
void TypeChangeSizeByMenuAndEnd() { TypeChangeSettingsAndEnd(SettingsBy::kMenu); }
void TypeChangeSizeByKeyAndEnd() { TypeChangeSettingsAndEnd(SettingsBy::kKey); }

class TextSettingsProgram : public e2e::ProgramTest {};

TEST_F(TextSettingsProgram, ASizeTypedForTheSelectedTextIsOneUndoStep) {
  const e2e::RunResult r = Run(PlaceSelectAndChangeText);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  const std::string before = r.Get("before");
  EXPECT_EQ(r.Get("cancel"), before) << r.Describe();
  EXPECT_EQ(r.Get("cancel steps"), r.Get("before steps")) << r.Describe();
  double size = 0;
  int font = 0, code = 0, bfont = 0, bcode = 0;
  double bsize = 0;
  ASSERT_EQ(std::sscanf(r.Get("after").c_str(), "%lf %d %d;", &size, &font, &code), 3) << r.Describe();
  ASSERT_EQ(std::sscanf(before.c_str(), "%lf %d %d;", &bsize, &bfont, &bcode), 3) << r.Describe();
  EXPECT_DOUBLE_EQ(size, 5.0);
  EXPECT_NE(bsize, 5.0);
  EXPECT_EQ(font, bfont);
  EXPECT_EQ(code, bcode);
  // One step more, named by the text settings (500 + 17).
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "517 ") << r.Describe();
  EXPECT_FALSE(r.Has("no undo item")) << r.Describe();
  EXPECT_EQ(r.Get("undone"), before) << r.Describe();
}

// The text typed gives the point text its width: it shows on the plan, a click on the middle of its
// box selects it, one away from it selects nothing.
TEST_F(TextSettingsProgram, AClickOnATextSelectsIt) {
  const e2e::RunResult r = Run(PlaceAndClickText);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_GT(r.Int("ink"), 10) << r.Describe();
  EXPECT_EQ(r.Int("on text"), 1) << r.Describe();
  EXPECT_EQ(r.Int("away"), 0) << r.Describe();
}

// The settings command given while a text is typed (menu or command key) changes the text being typed: the typing goes on
// in the new size, the stored text has it, and the only undo step is the new text's own (17), as
// without the change.
TEST_F(TextSettingsProgram, SettingsChangedWhileTypingGoIntoTheTypedText) {
  struct Case {
    const char* name;
    bool changeSize;
    e2e::Scenario scenario;
  };
  for (const Case c : {Case{"typed without a change", false, TypeAndEnd},
                       Case{"size changed through the menu", true, TypeChangeSizeByMenuAndEnd},
                       Case{"size changed through the command key", true, TypeChangeSizeByKeyAndEnd}}) {
    SCOPED_TRACE(c.name);
    const e2e::RunResult r = Run(c.scenario);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("typing"), 3) << r.Describe();
    const double before = r.Real("size while typing");
    ASSERT_GT(before, 0) << r.Describe();
    EXPECT_NE(before, 7.0) << r.Describe();
    const double expected = c.changeSize ? 7.0 : before;
    EXPECT_EQ(r.Int("typing after dialog"), 3) << "the typing goes on\n" << r.Describe();
    EXPECT_DOUBLE_EQ(r.Real("size after dialog"), expected) << r.Describe();
    EXPECT_EQ(r.Get("steps after dialog"), r.Get("steps at start")) << "no step while typing\n" << r.Describe();
    ASSERT_EQ(r.Int("texts"), 1) << r.Describe();
    double size = 0;
    int font = 0, code = 0;
    ASSERT_EQ(std::sscanf(r.Get("stored").c_str(), "%lf %d %d;", &size, &font, &code), 3) << r.Describe();
    EXPECT_DOUBLE_EQ(size, expected) << r.Describe();
    EXPECT_EQ(r.Get("steps at end"), r.Get("steps at start") + "17 ") << "only the new text's step\n" << r.Describe();
  }
}

}  // namespace

}  // namespace text_settings_program_test
