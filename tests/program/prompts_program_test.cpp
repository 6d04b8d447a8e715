// The prompt line's texts in the running program: every string list the inputs push has a text for
// each item they push, up to the last one any of them names.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/resources.h"
#include "program/program_rig.h"

namespace prompts_program_test {

namespace {

// The lists and the highest item an input pushes from each.
constexpr struct {
  int16_t list, last;
} kLists[] = {{520, 32}, {521, 24}, {522, 37}, {527, 20}, {545, 42}, {546, 56}};

void ReadPromptLists() {
  e2e::Then([] {
    for (const auto& l : kLists) {
      int16_t missing = 0;
      for (int16_t i = 1; i <= l.last; ++i) {
        char text[256] = {};
        tb::getindstring(text, l.list, i);
        if (text[0] == '\0' && missing == 0) missing = i;
      }
      e2e::Finding("first missing of " + std::to_string(l.list), missing);
    }
    e2e::QuitByMenu();
  });
}

class PromptProgram : public e2e::ProgramTest {};

TEST_F(PromptProgram, EveryPromptAnInputPushesHasItsText) {
  const e2e::RunResult r = Run(ReadPromptLists);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (const auto& l : kLists) {
    EXPECT_EQ(r.Int("first missing of " + std::to_string(l.list)), 0) << "list " << l.list << "\n" << r.Describe();
  }
}

}  // namespace

}  // namespace prompts_program_test
