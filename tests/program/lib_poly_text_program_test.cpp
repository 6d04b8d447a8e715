// A placed library part whose 2D script draws a polygon with POLY2 and a number with TEXT2, through
// the real program: the triangle's diagonal and the text appear where the script puts them, beside
// the part's stored outline.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_poly_text_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// The diagonal runs from the origin to (2, 1): its middle (1, 0.5) lies on no other line of the part.
// The text 7 stands at (0.25, 0.75); the middle of the part's top edge (1, 1) stays empty.
void NoteInk(const std::string& key, Coord p) {
  Finding(key + " diagonal", e2e::InkIn(Coord{p.x + 0.96, p.y + 0.46}, Coord{p.x + 1.04, p.y + 0.54}));
  Finding(key + " text", e2e::InkIn(Coord{p.x + 0.1, p.y + 0.6}, Coord{p.x + 0.6, p.y + 0.9}));
  Finding(key + " empty", e2e::InkIn(Coord{p.x + 1.3, p.y + 0.2}, Coord{p.x + 1.7, p.y + 0.4}));
}

void PlaceASign() {
  const Coord at{3.0, 2.0};
  NoteInk("before", at);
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
        NoteInk("after", s.pos);
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibPolyTextProgramTest : public e2e::ProgramTest {};

TEST_F(LibPolyTextProgramTest, APartsScriptDrawsItsPolygonAndText) {
  e2e::RunOptions options;
  options.libraryFolders = {TestPolyLibraryPath()};
  const e2e::RunResult r = Run(PlaceASign, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Sign");
  EXPECT_GT(r.Int("after diagonal"), r.Int("before diagonal")) << r.Describe();
  EXPECT_GT(r.Int("after text"), r.Int("before text")) << r.Describe();
  EXPECT_EQ(r.Int("after empty"), r.Int("before empty")) << r.Describe();
}

}  // namespace

}  // namespace lib_poly_text_program_test
