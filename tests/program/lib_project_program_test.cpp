// A placed library part whose 2D script is PROJECT2, through the real program: the part's own 3D
// model is built and its top view drawn as the part's plan symbol. One part's model is a box with a
// smaller slab on top; another's is a box with a square hole of the slab's size that its 3D script
// cuts through it (CUTPOLY), so the hole's edges show only when the cut was made; a third's is a thin
// box with a picture lying where the slab would be; a fourth's a box with a slot across its top
// (CUTSHAPE), whose sides show only when that cut was made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// The slab on top, or the hole, spans (0.5, 0.25) to (1.5, 0.75): its left edge is drawn only by the
// projection, as is the box's left edge at x = 0 (the stored outline has the bottom and the right
// edges). The middle of the slab or the hole stays empty.
void NoteInk(const std::string& key, Coord p) {
  Finding(key + " inner edge", e2e::InkIn(Coord{p.x + 0.46, p.y + 0.42}, Coord{p.x + 0.54, p.y + 0.58}));
  Finding(key + " box edge", e2e::InkIn(Coord{p.x - 0.04, p.y + 0.42}, Coord{p.x + 0.04, p.y + 0.58}));
  Finding(key + " empty", e2e::InkIn(Coord{p.x + 0.8, p.y + 0.4}, Coord{p.x + 1.2, p.y + 0.6}));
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

class LibProjectProgramTest : public e2e::ProgramTest {
 protected:
  void PlaceFrom(const std::string& library, const std::string& title) {
    e2e::RunOptions options;
    options.libraryFolders = {library};
    const e2e::RunResult r = Run(PlaceThePart, options);
    ASSERT_TRUE(r.exited) << r.Describe();
    ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
    EXPECT_EQ(r.Get("object part"), title);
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

}  // namespace

}  // namespace lib_project_program_test
