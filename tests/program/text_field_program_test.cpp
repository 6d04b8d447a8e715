// The text typed on the plan through the real program: the field grows downwards with each new line
// typed, and the stored text keeps the lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "tools/loop_tools.h"

namespace text_field_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kTextTool = 17;

void NoteField(const std::string& when) {
  const tb::Rect f = LoopTools().textField;
  Finding(when + " top", f.top);
  Finding(when + " height", f.bottom - f.top);
  tb::TEHandle te = TextFieldTE();
  Finding(when + " line height", te != nullptr ? (*te)->lineHeight : 0);
  Finding(when + " lines", te != nullptr ? (*te)->nLines : 0);
}

// A point text (two clicks on one point), "a", Return, "b", Return, "c" typed; a click outside ends it.
void TypeThreeLines() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({1, 1}) || !e2e::ClickPlan({1, 1})) return e2e::QuitByMenu();
    Then([] {
      Finding("typing", LoopTools().textInput);
      NoteField("one line");
      e2e::TypeText("a");
      e2e::PressKey(13);
      e2e::TypeText("b");
      e2e::PressKey(13);
      e2e::TypeText("c");
      Then([] {
        NoteField("three lines");
        e2e::ClickPlan({6, 4});
        Then([] {
          Finding("typing after", LoopTools().textInput);
          const int32_t ind = e2e::FirstLiveElem(kWordType);
          if (ind != 0) {
            Word w;
            std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
            Finding("stored lines", w.lineCount);
          }
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class TextFieldProgram : public e2e::ProgramTest {};

TEST_F(TextFieldProgram, TheFieldGrowsWithTheTypedLinesAndTheTextKeepsThem) {
  const e2e::RunResult r = Run(TypeThreeLines);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("typing"), 3) << r.Describe();
  const int64_t lineHeight = r.Int("one line line height");
  ASSERT_GT(lineHeight, 0) << r.Describe();
  EXPECT_EQ(r.Int("three lines lines"), 3) << r.Describe();
  EXPECT_EQ(r.Int("three lines top"), r.Int("one line top")) << "the field grows downwards\n" << r.Describe();
  EXPECT_GE(r.Int("three lines height"), 3 * lineHeight) << "every line shows\n" << r.Describe();
  EXPECT_GT(r.Int("three lines height"), r.Int("one line height")) << r.Describe();
  EXPECT_EQ(r.Int("typing after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("stored lines"), 3) << r.Describe();
}

}  // namespace

}  // namespace text_field_program_test
