// The slab tool through the real program: its toolbox button clicked, the contour clicked in the
// plan window, one slab made.
#include <gtest/gtest.h>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "program/program_rig.h"

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Note;
using e2e::Then;

constexpr int16_t kSlabTool = 9;

void SlabByClicks() {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    Note("tool", ToolCode());
    for (Coord p : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
    Then([] {
      Note("slabs", e2e::CountLiveElems(kCeilType));
      e2e::QuitByMenu();
    });
  });
}

class SlabProgram : public e2e::ProgramTest {};

TEST_F(SlabProgram, TheToolboxButtonChoosesTheSlabToolAndClickedCornersMakeOneSlab) {
  const e2e::RunResult r = Run(SlabByClicks);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("tool"), kSlabTool) << r.Describe();
  EXPECT_EQ(r.Int("slabs"), 1) << r.Describe();
}

}  // namespace
