// A placed library part whose 2D script reads a data file through a text channel, through the real
// program: "Test Plot" opens plot.txt beside its part file, reads a line's four numbers and draws them
// as a line across the middle of its symbol, where neither its stored outline nor anything else draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_channel_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::InkIn;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// The line of plot.txt runs from (0.2, 0.8) to (1.8, 0.8) of the part; its stored outline is the
// part's base and right side only.
void NotePlotInk(const std::string& key, Coord p) {
  Finding(key + " line", InkIn(Coord{p.x + 0.6, p.y + 0.77}, Coord{p.x + 1.4, p.y + 0.83}));
  Finding(key + " beside", InkIn(Coord{p.x + 0.6, p.y + 0.5}, Coord{p.x + 1.4, p.y + 0.6}));
}

void PlaceAPlot() {
  const Coord at{3.0, 2.0};
  NotePlotInk("before", at);
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t ind = e2e::FirstLiveElem(kSymbType);
      if (ind > 0) {
        Symb s;
        std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
        LoadedLibPartInfo info{};
        Finding("object part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
        NotePlotInk("after", s.pos);
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibChannelProgramTest : public e2e::ProgramTest {};

TEST_F(LibChannelProgramTest, APartsScriptDrawsWhatItReadsFromItsDataFile) {
  e2e::RunOptions options;
  options.libraryFolders = {TestChannelLibraryPath()};
  const e2e::RunResult r = Run(PlaceAPlot, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Plot");
  EXPECT_GT(r.Int("after line"), r.Int("before line")) << r.Describe();
  EXPECT_EQ(r.Int("after beside"), r.Int("before beside")) << r.Describe();
}

}  // namespace

}  // namespace lib_channel_program_test
