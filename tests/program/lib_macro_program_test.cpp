// A placed library part whose 2D script calls a macro part of the library, through the real program:
// "Test Shelf" calls "Test Bracket", which draws a line across the shelf's middle where the shelf's
// stored outline draws nothing. The library also holds a master script, run when the library loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_macro_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::InkIn;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// The bracket's line runs from (0.5, 0.5) to (1.5, 0.5) of the shelf.
void NoteBracketInk(const std::string& key, Coord p) {
  Finding(key + " line", InkIn(Coord{p.x + 0.7, p.y + 0.47}, Coord{p.x + 1.3, p.y + 0.53}));
  Finding(key + " beside", InkIn(Coord{p.x + 0.7, p.y + 0.2}, Coord{p.x + 1.3, p.y + 0.3}));
}

void PlaceAShelf() {
  const Coord at{3.0, 2.0};
  NoteBracketInk("before", at);
  LoadedLibPartInfo macro{};
  Finding("macro", GetLoadedLibPart(FindLibPartByName("Test Bracket", kLibKindMacro, false), &macro) ? macro.title : "");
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
        NoteBracketInk("after", s.pos);
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibMacroProgramTest : public e2e::ProgramTest {};

TEST_F(LibMacroProgramTest, APartDrawsWhatTheMacroItCallsDraws) {
  e2e::RunOptions options;
  options.libraryFolders = {TestMacroLibraryPath()};
  const e2e::RunResult r = Run(PlaceAShelf, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("macro"), "Test Bracket");
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Shelf");
  EXPECT_GT(r.Int("after line"), r.Int("before line")) << r.Describe();
  EXPECT_EQ(r.Int("after beside"), r.Int("before beside")) << r.Describe();
}

}  // namespace

}  // namespace lib_macro_program_test
