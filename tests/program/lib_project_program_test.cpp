// A placed library part whose 2D script is PROJECT2, through the real program: the part's own 3D
// model is built and its top view drawn as the part's plan symbol. One part's model is a box with a
// smaller slab on top; another's is a box with a square hole of the slab's size that its 3D script
// cuts through it (CUTPOLY), so the hole's edges show only when the cut was made; a third's is a thin
// box with a picture lying where the slab would be; a fourth's a box with a slot across its top
// (CUTSHAPE), whose sides show only when that cut was made; a fifth's a curved wall whose slanted
// start is cut by a slab; a sixth's 2D script places a picture of four colours over its size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace lib_project_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;

// A rectangle of the plan, relative to the placed part's origin, whose ink is counted before and
// after the part is placed.
struct Probe {
  const char* name;
  double x0, y0, x1, y1;
};

// The slab on top, or the hole, spans (0.5, 0.25) to (1.5, 0.75): its left edge is drawn only by the
// projection, as is the box's left edge at x = 0 (the stored outline has the bottom and the right
// edges). The middle of the slab or the hole stays empty.
const std::vector<Probe> kBoxProbes = {
    {"inner edge", 0.46, 0.42, 0.54, 0.58}, {"box edge", -0.04, 0.42, 0.04, 0.58}, {"empty", 0.8, 0.4, 1.2, 0.6}};
// The arc wall's slanted start runs from (0, 0) to its second face at about (0.866, 0.609); uncut, the
// wall would start square to its arcs, along x = 0 from y 0 to 0.5.
const std::vector<Probe> kArcWallProbes = {{"slanted end", 0.40, 0.27, 0.47, 0.34},
                                           {"square end", -0.04, 0.15, 0.04, 0.35}};
// The painting's picture: red and green over blue and white, each colour a quarter of its 2 by 1.
const std::vector<Probe> kPaintingProbes = {{"red quarter", 0.2, 0.6, 0.8, 0.9},
                                            {"blue quarter", 0.2, 0.1, 0.8, 0.4},
                                            {"white quarter", 1.2, 0.1, 1.8, 0.4}};
const std::vector<Probe>* gProbes = &kBoxProbes;

void NoteInk(const std::string& key, Coord p) {
  for (const Probe& pr : *gProbes) {
    Finding(key + " " + pr.name, e2e::InkIn(Coord{p.x + pr.x0, p.y + pr.y0}, Coord{p.x + pr.x1, p.y + pr.y1}));
  }
}

void PlaceThePart() {
  const Coord at{3.0, 2.0};
  NoteInk("before", at);
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    // Looked at once the plan is drawn: a picture of the symbol, like a picture element, is drawn by
    // the update that follows the placement.
    e2e::AfterUpdates([] {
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

class LibProjectProgramTest : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    gProbes = &kBoxProbes;
    e2e::ProgramTest::TearDown();
  }
  e2e::RunResult Place(const std::string& library, const std::string& title) {
    e2e::RunOptions options;
    options.libraryFolders = {library};
    const e2e::RunResult r = Run(PlaceThePart, options);
    EXPECT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.Int("objects"), 1) << r.Describe();
    EXPECT_EQ(r.Get("object part"), title);
    return r;
  }
  void PlaceFrom(const std::string& library, const std::string& title) {
    const e2e::RunResult r = Place(library, title);
    if (HasFailure()) return;
    EXPECT_GT(r.Int("after inner edge"), r.Int("before inner edge")) << r.Describe();
    EXPECT_GT(r.Int("after box edge"), r.Int("before box edge")) << r.Describe();
    EXPECT_EQ(r.Int("after empty"), r.Int("before empty")) << r.Describe();
  }
};

TEST_F(LibProjectProgramTest, APartsProjectionDrawsTheTopViewOfItsModel) {
  PlaceFrom(TestProjectLibraryPath(), "Test Plinth");
}

TEST_F(LibProjectProgramTest, APartsScriptCutsAHoleThroughItsBody) { PlaceFrom(TestCutLibraryPath(), "Test Frame"); }

// "Test Notch" cuts a slot across its top with a bounded cut (CUTSHAPE): the slot's sides show where
// the hole's left edge would, and its floor is as empty as the hole's middle.
TEST_F(LibProjectProgramTest, APartsScriptCutsASlotAcrossItsTop) { PlaceFrom(TestNotchLibraryPath(), "Test Notch"); }

// "Test Arc Wall" is a curved wall whose start is slanted: its end slab cuts the wall's body (the
// bounded cut), so the top view shows the slanted start and nothing where an uncut start would be.
TEST_F(LibProjectProgramTest, APartsCurvedWallShowsItsSlantedStart) {
  gProbes = &kArcWallProbes;
  const e2e::RunResult r = Place(TestArcWallLibraryPath(), "Test Arc Wall");
  if (HasFailure()) return;
  EXPECT_GT(r.Int("after slanted end"), r.Int("before slanted end")) << r.Describe();
  EXPECT_EQ(r.Int("after square end"), r.Int("before square end")) << r.Describe();
}

// "Test Pedestal" stores the plinth's model as binary 3D data; its 3D script is only BINARY, so the
// slab's edges show only when the stored model was replayed.
TEST_F(LibProjectProgramTest, AProjectionDrawsTheModelThatBinaryReplays) {
  PlaceFrom(TestBinaryLibraryPath(), "Test Pedestal");
}

// "Test Easel" lays a picture where the plinth's slab lies: the picture's edges show only when the
// part's 3D script made the picture as a rectangle of the model.
TEST_F(LibProjectProgramTest, APictureOfThePartsModelShowsInItsProjection) {
  PlaceFrom(TestPictureLibraryPath(), "Test Easel");
}

// "Test Painting"'s 2D script places the picture "Test Canvas.bmp" over the part: its coloured
// quarters show on the plan where the script put them, its white quarter stays white.
TEST_F(LibProjectProgramTest, APartsPictureFromIts2DScriptShowsOnThePlan) {
  gProbes = &kPaintingProbes;
  const e2e::RunResult r = Place(TestPainting2DLibraryPath(), "Test Painting");
  if (HasFailure()) return;
  EXPECT_GT(r.Int("after red quarter"), r.Int("before red quarter")) << r.Describe();
  EXPECT_GT(r.Int("after blue quarter"), r.Int("before blue quarter")) << r.Describe();
  EXPECT_EQ(r.Int("after white quarter"), r.Int("before white quarter")) << r.Describe();
}

}  // namespace

}  // namespace lib_project_program_test
