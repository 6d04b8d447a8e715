// Option-click pick-up of a library part through the real program: with the test library named in
// the preferences, a table placed with the object tool, the wall tool chosen and the table
// option-clicked: the object tool becomes current, its default part is the table's.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "support/test_library.h"

namespace lib_pickup_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kObjectTool = 7;
// The same plan point places the table and later takes the option-click, so the second click lands
// where the first one put the part.
constexpr Coord kTablePos{2.0, 2.0};

using Step = std::function<void()>;

// Hands step i to Then and queues step i + 1 only once step i has run, so the steps keep their
// order. The captured shared pointer keeps the list alive after PickUpTable has returned; an index
// at the end of the list stops the chain.
void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    // Reached even when a step returns early, so the last step still quits the program.
    RunSteps(steps, i + 1);
  });
}

// Takes the part index from the object tool's defaults and looks its title up among the loaded
// parts; if either lookup fails the title is empty.
std::string ObjectDefaultTitle() {
  int32_t part = 0;
  LoadedLibPartInfo info{};
  if (!GetLibDefault(kLibDefaultObject, nullptr, &part, nullptr) || !GetLoadedLibPart(part, &info)) return "";
  return info.title;
}

void PickUpTable() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kObjectTool); },
      [] {
        tb::Point at{};
        if (e2e::PlanPoint(kTablePos, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
      },
      [] { ClickPlan(kTablePos); },
      [] { ClickTool(kWallTool); },
      [] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        // Placing the table needed the object tool, so the wall tool must be current here for the
        // later change to prove anything.
        Finding("tool before", ToolCode());
        tb::Point p{};
        if (!e2e::PlanPoint(kTablePos, &p)) return Finding("off the window", "");
        e2e::MoveTo(p);
        // Waits longer than the double-click time, so the option-click at the same point isn't
        // paired with an earlier click.
        e2e::Pause(tb::GetDblTime() + 1);
      },
      [] {
        tb::Point p{};
        if (e2e::PlanPoint(kTablePos, &p)) tb::ScriptModifiedClick(p, tb::optionKey);
        e2e::Pause(tb::GetDblTime() + 1);
      },
      [] {
        Finding("tool after", ToolCode());
        Finding("object default", ObjectDefaultTitle());
        Finding("objects after", e2e::CountLiveElems(kSymbType));
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

class LibPickUpProgram : public e2e::ProgramTest {};

TEST_F(LibPickUpProgram, OptionClickOnATableMakesTheObjectToolCurrentWithTheTablesPart) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(PickUpTable, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("tool before"), kWallTool) << r.Describe();
  EXPECT_EQ(r.Int("tool after"), kObjectTool) << r.Describe();
  EXPECT_EQ(r.Get("object default"), "Test Table") << r.Describe();
  // Still one object, as before the option-click.
  EXPECT_EQ(r.Int("objects after"), 1) << "a pick-up places nothing\n" << r.Describe();
}

}  // namespace

}  // namespace lib_pickup_program_test
