// Typing in the plan window with a tool chosen: a number goes into the value field of the palette
// that shows the tool's settings, and Return gives the tool that value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/tools_typesets.h"
#include "program/program_rig.h"
#include "base/number_parsing.h"
#include "base/story_lookups.h"
#include "settings/default_settings.h"
#include "windows/control_box.h"

namespace typing_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

// The same number picks the button to click and is compared with both ToolCode() and the kind the
// control box reports.
constexpr int16_t kWallTool = 3;

// The wall default's top above the story: its bottom plus its height.
void NoteWallTop(const char* key) {
  // The top isn't read from a field but added up from bottom and height: a bottom of 0.5 and a
  // height of 2.5 give 3. Wall2Switch picks which of the two wall records is read, and
  // NoteWallBottom has to pick by the same rule for the two findings to belong together.
  const ToolDefaultsRec& d = ToolDefaults();
  FindingReal(key, Wall2Switch() != 0 ? d.wall2.bottom + d.wall2.height : d.wall.bottom + d.wall.height);
}

// Each nested Then reads what the input of the step before it led to, so the readings between
// typing and Return have to stay in a step of their own.
void TypeWallHeight() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    NoteWallTop("top before");
    // What the text means in the working length unit.
    char text[] = "3";
    double typed = 0;
    // Parsing the same text that is typed below gives the test its expected value, so no working
    // unit is written into the test.
    Finding("typed reads", StrToValue(text, &typed, false, false));
    FindingReal("typed value", typed);
    e2e::TypeText("3");
    Then([] {
      Finding("shown kind", ShownCtlBoxInfo().kind);
      // Read before Return is sent, while the field should still be open; the later reading
      // expects 0.
      Finding("edited item", CtlBoxEditItem());
      e2e::PressKey(13);
      Then([] {
        Finding("edited item after return", CtlBoxEditItem());
        NoteWallTop("top after");
        FindingReal("shown value 1 after", ShownCtlBoxInfo().value1);
        e2e::QuitByMenu();
      });
    });
  });
}

// The wall default's bottom above the story.
void NoteWallBottom(const char* key) {
  const ToolDefaultsRec& d = ToolDefaults();
  FindingReal(key, Wall2Switch() != 0 ? d.wall2.bottom : d.wall.bottom);
}

// A number typed for the top, Tab to the bottom, a number typed for it and Return.
void TypeWallTopThenBottom() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    for (const char* t : {"5", "1"}) {
      // StrToValue is handed a writable buffer, so the literal is copied first. The digit also
      // ends the finding's key, giving "reads 5" and "value 1", which the test looks up by those
      // names.
      char text[8];
      std::snprintf(text, sizeof text, "%s", t);
      double v = 0;
      Finding(std::string("reads ") + t, StrToValue(text, &v, false, false));
      FindingReal(std::string("value ") + t, v);
    }
    FindingReal("story level", GetCurStoryLevel());
    NoteWallTop("top before");
    NoteWallBottom("bottom before");
    e2e::TypeText("5");
    e2e::PressKey(9);
    Then([] {
      Finding("edited item after tab", CtlBoxEditItem());
      // Noted before the second number is typed, so a changed top here can only come from the Tab.
      NoteWallTop("top after tab");
      e2e::TypeText("1");
      e2e::PressKey(13);
      Then([] {
        Finding("edited item after return", CtlBoxEditItem());
        NoteWallTop("top after");
        NoteWallBottom("bottom after");
        FindingReal("shown value 2 after", ShownCtlBoxInfo().value2);
        e2e::QuitByMenu();
      });
    });
  });
}

class TypingProgram : public e2e::ProgramTest {};

TEST_F(TypingProgram, DigitsTypedWithTheWallToolSetItsTop) {
  const e2e::RunResult r = Run(TypeWallHeight);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  EXPECT_EQ(r.Int("shown kind"), kWallTool) << "the control box shows the wall tool's settings\n" << r.Describe();
  ASSERT_EQ(r.Int("typed reads"), 1) << r.Describe();
  const double typed = r.Real("typed value");
  // If the default already had this top, the check after Return would pass without the typing
  // having done anything.
  EXPECT_NE(r.Real("top before"), typed) << r.Describe();
  EXPECT_EQ(r.Int("edited item"), 10) << "the first value opened with the typed number\n" << r.Describe();
  EXPECT_EQ(r.Int("edited item after return"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("top after"), typed, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("shown value 1 after"), typed, 1e-9) << r.Describe();
}

TEST_F(TypingProgram, TabTakesTheTypedTopAndOpensTheBottomWhichReturnSets) {
  const e2e::RunResult r = Run(TypeWallTopThenBottom);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  ASSERT_EQ(r.Int("reads 5"), 1) << r.Describe();
  ASSERT_EQ(r.Int("reads 1"), 1) << r.Describe();
  const double top = r.Real("value 5"), bottom = r.Real("value 1"), level = r.Real("story level");
  EXPECT_NE(r.Real("top before"), top) << r.Describe();
  // The stored bottom is expected relative to the story: a typed 1 on a story at level 3 would be
  // stored as -2, while the control box still shows 1.
  EXPECT_NE(r.Real("bottom before"), bottom - level) << r.Describe();
  EXPECT_EQ(r.Int("edited item after tab"), 11) << "Tab opens the second value\n" << r.Describe();
  EXPECT_NEAR(r.Real("top after tab"), top, 1e-9) << "Tab takes the typed top\n" << r.Describe();
  EXPECT_EQ(r.Int("edited item after return"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("bottom after"), bottom - level, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("shown value 2 after"), bottom, 1e-9) << r.Describe();
}

}  // namespace

}  // namespace typing_program_test
