// A placed library part whose scripts define their own fill and material, through the real program:
// drawing the part's symbol (its 2D script, and its 3D script through PROJECT2) makes the 2D script's
// fill join the project's fills, once however often the part is drawn, while the 3D script's material
// stays the 3D model's own (no project material is added); the 2D script's solid fill inks the part's
// outline on the plan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_define_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

int16_t Index(AttrKind kind, const char* name) {
  int16_t index = 0;
  return FindAttrByName(kind, name, &index) == 0 ? index : 0;
}

void NoteLists(const std::string& key) {
  Finding(key + " fill", Index(kAttrFill, "Script hatch"));
  Finding(key + " material", Index(kAttrMaterial, "Script clay"));
  int16_t max = 0;
  GetAttrMaxInd(kAttrFill, &max);
  Finding(key + " fills", max);
  GetAttrMaxInd(kAttrMaterial, &max);
  Finding(key + " materials", max);
}

void PlaceATile() {
  const Coord at{3.0, 2.0};
  NoteLists("before");
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Finding("ink before", e2e::InkIn(Coord{at.x + 0.1, at.y + 0.06}, Coord{at.x + 0.4, at.y + 0.19}));
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([at] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t ind = e2e::FirstLiveElem(kSymbType);
      if (ind > 0) {
        Symb s;
        std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
        LoadedLibPartInfo info{};
        Finding("object part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
      }
      NoteLists("after");
      // Inside the part's outline, between its edge and the top view's lines (the slab a quarter
      // in): the script's solid fill.
      Finding("fill ink", e2e::InkIn(Coord{at.x + 0.1, at.y + 0.06}, Coord{at.x + 0.4, at.y + 0.19}));
      tb::Point a{}, b{};
      if (e2e::PlanPoint(Coord{at.x + 0.1, at.y + 0.06}, &a) && e2e::PlanPoint(Coord{at.x + 0.4, at.y + 0.19}, &b)) {
        Finding("fill pixels", int64_t{std::abs(a.h - b.h) + 1} * (std::abs(a.v - b.v) + 1));
      }
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

class LibDefineProgramTest : public e2e::ProgramTest {};

TEST_F(LibDefineProgramTest, APartsOwn2DFillJoinsTheProjectOnceAnd3DMaterialStaysTheModels) {
  e2e::RunOptions options;
  options.libraryFolders = {TestDefineLibraryPath()};
  const e2e::RunResult r = Run(PlaceATile, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Tile");
  EXPECT_EQ(r.Int("before fill"), 0) << r.Describe();
  EXPECT_EQ(r.Int("before material"), 0) << r.Describe();
  EXPECT_GT(r.Int("after fill"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after material"), 0) << "a 3D script's material is the model's, not the project's\n"
                                        << r.Describe();
  // The part is drawn several times (the feedback, the placed symbol): one fill.
  EXPECT_EQ(r.Int("after fills"), r.Int("before fills") + 1) << r.Describe();
  EXPECT_EQ(r.Int("after materials"), r.Int("before materials")) << r.Describe();
  // The script's solid fill inks its outline.
  EXPECT_EQ(r.Int("ink before"), 0) << r.Describe();
  EXPECT_GT(r.Int("fill pixels"), 20) << r.Describe();
  EXPECT_EQ(r.Int("fill ink"), r.Int("fill pixels")) << "the script's fill left no ink\n" << r.Describe();
}

}  // namespace

}  // namespace lib_define_program_test
