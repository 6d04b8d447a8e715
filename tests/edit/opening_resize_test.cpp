// Resizing a door or window within its wall by one of its sides: the grabbed side follows the
// movement along the wall, the other side stays where it was; on a curved wall the width is a chord.
#include <gtest/gtest.h>

#include <cmath>

#include "database/record_layouts.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "edit/edit_xform.h"
#include "edit/xform_sel_tests.h"
#include "edit/xform_selection.h"
#include "support/undo_fixture.h"

namespace opening_resize_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

class OpeningResize : public UndoFixture {
 protected:
  void TearDown() override {
    CurEditXform() = EditXform{};
    XformOpeningSide() = false;
    UndoFixture::TearDown();
  }
  // A door of width at pos in a wall from (0, 0) to (len, 0), bent by arc (0 straight).
  static int32_t DoorInWall(double len, double arc, double pos, double width, int32_t* wallOut) {
    const int32_t w = AddWall();
    Wall* r = R<Wall>(kWallType, w);
    R<Node>(kNodeType, r->begNode)->pos = Coord{0, 0};
    R<Node>(kNodeType, r->endNode)->pos = Coord{len, 0};
    r->dirX = 1;
    r->height = 3;
    r->arcAngle = arc;
    const int32_t d = AddOpening(w, 1);
    Wind* o = R<Wind>(kDoorType, d);
    o->pos = pos;
    o->width = width;
    *wallOut = w;
    return d;
  }
  // The door as it is now: an edit in place with undo logging on puts the changed door in a record
  // of its own and keeps the old one for the undo.
  static const Wind* LiveDoor() {
    const Wind* live = nullptr;
    for (int32_t i = 1; i <= GetElemCount(kDoorType, nullptr, false); ++i) {
      if (R<Wind>(kDoorType, i)->head.state > 0) live = R<Wind>(kDoorType, i);
    }
    return live;
  }
  static void Resize(Coord vector, double rotAngle, bool beginSide) {
    EditXform& xf = CurEditXform();
    xf = EditXform{};
    xf.kind = kXformResize;
    xf.vector = vector;
    xf.rotAngle = rotAngle;
    XformOpeningSide() = beginSide;
  }
};

TEST_F(OpeningResize, TheGrabbedSideFollowsAndTheOtherStays) {
  struct Case {
    const char* what;
    double along;
    bool beginSide;
    double pos, width;  // after
  };
  // A 0.9 m door in the middle of a 5 m wall: sides at 2.05 and 2.95.
  const Case cases[] = {
      {"end side a metre on", 1.0, false, 3.0, 1.9},
      {"end side back 0.4", -0.4, false, 2.3, 0.5},
      {"begin side a metre back", -1.0, true, 2.0, 1.9},
      {"begin side on 0.4", 0.4, true, 2.7, 0.5},
  };
  for (const Case& c : cases) {
    int32_t wall = 0;
    const int32_t door = DoorInWall(5, 0, 2.5, 0.9, &wall);
    Resize(Coord{c.along, 0.3}, 0, c.beginSide);  // the part across the wall does not count
    bool notDone = true;
    ASSERT_TRUE(XformOpeningInWall(door, wall, 1, false, true, kXformResize, &notDone)) << c.what;
    EXPECT_FALSE(notDone) << c.what;
    const Wind* o = LiveDoor();
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_NEAR(o->pos, c.pos, 1e-9) << c.what;
    EXPECT_NEAR(o->width, c.width, 1e-9) << c.what;
  }
}

TEST_F(OpeningResize, ASideDraggedOntoOrPastTheOtherIsRefusedAndChangesNothing) {
  int32_t wall = 0;
  const int32_t door = DoorInWall(5, 0, 2.5, 0.9, &wall);
  Resize(Coord{-2.0, 0}, 0, false);  // the end side from 2.95 to 0.95, past the begin side
  bool notDone = false;
  EXPECT_FALSE(XformOpeningInWall(door, wall, 1, false, true, kXformResize, &notDone));
  EXPECT_TRUE(notDone);
  ASSERT_EQ(LiveDoor(), R<Wind>(kDoorType, door));
  EXPECT_NEAR(LiveDoor()->pos, 2.5, 1e-12);
  EXPECT_NEAR(LiveDoor()->width, 0.9, 1e-12);
}

TEST_F(OpeningResize, OnACurvedWallTheChordsAngleGrowsByTheMovement) {
  // A half circle from (0, 0) to (4, 0): radius 2. A chord of 2 spans 60 degrees; the end side
  // turned a further 30 degrees (along = R x angle) gives a chord spanning 90 degrees.
  int32_t wall = 0;
  const int32_t door = DoorInWall(4, kPi, 3.0, 2.0, &wall);
  Resize(Coord{}, kPi / 6, false);
  ASSERT_TRUE(XformOpeningInWall(door, wall, 1, false, true, kXformResize, nullptr));
  const Wind* o = LiveDoor();
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(o->width, 2.0 * 2.0 * std::sin(kPi / 4), 1e-9);
  EXPECT_NEAR(o->pos, 3.0 + 2.0 * (kPi / 6) / 2.0, 1e-9);
}

}  // namespace

}  // namespace opening_resize_test
