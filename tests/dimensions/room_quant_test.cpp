// Room quantities: the wall parts of a room's edges, the doors and windows in them, the objects in
// the room, the polygon's measures and the parameters written into the room.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dimensions/room_fixture.h"
#include "database/record_store.h"
#include "dimensions/room_quant.h"
#include "support/fake_lib_part_geom.h"
#include "database/shell_services.h"

namespace room_quant_test {

namespace {

class RoomQuant : public RoomFixture {
 protected:
  void TearDown() override {
    ClearLibPartGeoms();
    ResetParamSettings();
    RoomFixture::TearDown();
  }

  static std::vector<RoomWallPart> Parts(int32_t r, bool* ok = nullptr) {
    tb::Handle h = NewHdl(0);
    const Room room = RoomCopy(r);
    const bool done = GetRoomWallParts(&room, h);
    if (ok != nullptr) *ok = done;
    auto parts = Records<RoomWallPart>(h);
    KillHandle(&h);
    return parts;
  }

  // A room of 4 x 3 inside: walls 0.2 thick around (0,0)-(4,3), their second faces inside.
  std::vector<int32_t> RingAround() { return WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2); }
  int32_t InnerRoom() { return AddRoom(PolyOf({{{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}})); }
};

TEST_F(RoomQuant, RoomInsideFourWallsHasOnePartPerWallAlongItsInnerFace) {
  const auto walls = RingAround();
  const int32_t r = InnerRoom();
  bool ok = false;
  const auto parts = Parts(r, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(parts.size(), 4u);
  // Each wall's inner face stretch, measured from the wall's begin node along it.
  const double spans[4][2] = {{0.2, 3.8}, {0.2, 2.8}, {0.2, 3.8}, {0.2, 2.8}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parts[i].wall, walls[i]);
    EXPECT_EQ(parts[i].side, 1);
    EXPECT_NEAR(parts[i].t1, spans[i][0], 1e-9);
    EXPECT_NEAR(parts[i].t2, spans[i][1], 1e-9);
    EXPECT_DOUBLE_EQ(parts[i].factor, 1.0);
  }

  Room room = RoomCopy(r);
  ASSERT_TRUE(CalcRoomWallSurf(&room));
  EXPECT_NEAR(room.poly.area, 3.6 * 2.6, 1e-9);
  EXPECT_EQ(room.head.checkSum, CalcElemCheckSum(&room));
  EXPECT_NEAR(Par(r, "ROOM_WALLS_PRM"), 12.4, 1e-9) << "the walls bound the whole perimeter";
  EXPECT_NEAR(Par(r, "ROOM_PERIM"), 12.4, 1e-9);
  EXPECT_NEAR(Par(r, "ROOM_WALLS_SURF"), 12.4 * 3.0, 1e-9);
  EXPECT_NEAR(Par(r, "ROOM_AREA"), 3.6 * 2.6, 1e-9);
  EXPECT_EQ(Par(r, "ROOM_CORNERS"), 4.0);
  EXPECT_EQ(Par(r, "ROOM_CONCAVES"), 0.0);
  EXPECT_EQ(Par(r, "ROOM_HOLES_PRM"), 0.0);
  EXPECT_EQ(Par(r, "ROOM_DOORS_WID"), 0.0);
}

TEST_F(RoomQuant, OnlyOverlapsLongerThanOneCentimetreArePartsOfStraightWalls) {
  // A free wall whose second face lies on y = 0 from x0 to 3, under the room's bottom edge (0..2).
  struct Case {
    double x0;
    size_t parts;
    double t1, t2;
  } cases[] = {{1.995, 0, 0, 0}, {1.98, 1, 0.0, 0.02}, {-1.0, 1, 1.0, 3.0}, {2.5, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0);
    const int32_t w = WallAt({c.x0, -0.2}, {3, -0.2}, 0.0, 0.2);
    Outline(w);
    const int32_t r = AddRoom(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}));
    const auto parts = Parts(r);
    ASSERT_EQ(parts.size(), c.parts);
    if (c.parts == 1) {
      EXPECT_EQ(parts[0].side, 1);
      EXPECT_NEAR(parts[0].t1, c.t1, 1e-9);
      EXPECT_NEAR(parts[0].t2, c.t2, 1e-9);
    }
    Rec<Wall>(kWallType, w)->head.state = -1;  // out of the next case's way
  }
}

TEST_F(RoomQuant, WallsOfOtherStoriesDeletedWallsAndSkewWallsGiveNoParts) {
  const int32_t other = WallAt({0, -0.2}, {2, -0.2}, 0.0, 0.2);
  Rec<Wall>(kWallType, other)->head.story = 1;
  const int32_t gone = WallAt({0, -0.2}, {2, -0.2}, 0.0, 0.2);
  const int32_t skew = WallAt({0, -0.2}, {2, -0.19}, 0.0, 0.2);
  for (int32_t w : {other, gone, skew}) Outline(w);
  Rec<Wall>(kWallType, gone)->head.state = -1;
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}));
  EXPECT_TRUE(Parts(r).empty());
}

TEST_F(RoomQuant, CurvedWallFaceOnARoomArcGivesAPartInArcLengthOfTheReferenceArc) {
  // A room of a straight edge and a half circle of radius 1.2 about (1, 0); a curved wall of
  // reference radius 1 whose second face lies on that half circle, counter-clockwise and clockwise.
  struct Case {
    Coord beg, end;
    double arc, offset;
  } cases[] = {{{2, 0}, {0, 0}, kPi, -0.4}, {{0, 0}, {2, 0}, -kPi, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arc);
    const int32_t w = WallAt(c.beg, c.end, c.offset, 0.2, c.arc);
    Outline(w);
    const int32_t r = AddRoom(PolyOf({{{-0.2, 0}, {2.2, 0}}}), {{2, 3, kPi}});
    bool ok = false;
    const auto parts = Parts(r, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].side, 1);
    EXPECT_NEAR(parts[0].t1, 0.0, 1e-9);
    EXPECT_NEAR(parts[0].t2, kPi, 1e-9);
    EXPECT_NEAR(parts[0].factor, 1.2, 1e-9);
    Rec<Wall>(kWallType, w)->head.state = -1;
  }
}

TEST_F(RoomQuant, CurvedWallCoveringHalfTheRoomArcGivesThatHalf) {
  // The wall runs a quarter circle from (2.2, 0) to (1, 1.2) with its first face on it.
  Outline(WallAt({2.2, 0}, {1, 1.2}, 0.0, 0.2, kHalfPi));
  const int32_t r = AddRoom(PolyOf({{{-0.2, 0}, {2.2, 0}}}), {{2, 3, kPi}});
  const auto parts = Parts(r);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].side, 0);
  EXPECT_NEAR(parts[0].t1, 0.0, 1e-9);
  EXPECT_NEAR(parts[0].t2, 1.2 * kHalfPi, 1e-9);
  EXPECT_NEAR(parts[0].factor, 1.0, 1e-9);
}

TEST_F(RoomQuant, OpeningsOverlappingAPartAreListedAndSummed) {
  const auto walls = RingAround();
  // Door 0.9 wide, 2.1 high, in the middle of the bottom wall; a window half inside the part (it
  // runs from 3.7 to 4.1 and the part ends at 3.8); a window entirely in the wall's corner.
  const int32_t door = AddRecord(kDoorType, 1);
  MakeOpening(walls[0], door, 2.0, 0.9, 1);
  Rec<Door>(kDoorType, door)->height = 2.1;
  Rec<Door>(kDoorType, door)->libInd = 7;
  const int32_t half = AddRecord(kWindType, 1);
  MakeOpening(walls[0], half, 3.9, 0.4, 2);
  Rec<Wind>(kWindType, half)->height = 1.0;
  const int32_t corner = AddRecord(kWindType, 1);
  MakeOpening(walls[1], corner, 0.05, 0.1, 2);
  Rec<Wind>(kWindType, corner)->height = 1.0;
  LibPartGeom frame{};
  frame.sizes[0] = 0.05;
  frame.sizes[1] = 0.05;
  frame.sizes[2] = 0.1;
  SetLibPartGeom(7, frame);
  ParamSettings().minDeductArea = 0.5f;  // the half window's 0.4 m2 is not deducted
  const int32_t r = InnerRoom();

  tb::Handle h = NewHdl(0);
  Room room = RoomCopy(r);
  EXPECT_TRUE(ListRoomOpenings(&room, h));
  const auto ops = Records<RoomOpening>(h);
  KillHandle(&h);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].opening, door);
  EXPECT_EQ(ops[0].kind, 1);
  EXPECT_EQ(ops[1].opening, half);
  EXPECT_EQ(ops[1].kind, 2);
  for (const RoomOpening& o : ops) {
    EXPECT_EQ(o.side, 1);
    EXPECT_DOUBLE_EQ(o.thick, 0.2);
  }

  ASSERT_TRUE(CalcRoomWallSurf(&room));
  EXPECT_NEAR(Par(r, "ROOM_DOORS_WID"), 0.9, 1e-9);
  EXPECT_NEAR(Par(r, "ROOM_DOORS_SURF"), 0.9 * 2.1, 1e-9);
  EXPECT_NEAR(Par(r, "ROOM_WINDS_WID"), 0.4, 1e-9) << "the half window counts with its whole width";
  EXPECT_EQ(Par(r, "ROOM_WINDS_SURF"), 0.0) << "below the minimum area: widths only";
  // The door is deducted with its frame: (0.05 + 0.05 + 0.9) x (0.1 + 0 + 2.1).
  EXPECT_NEAR(Par(r, "ROOM_WALLS_SURF"), 12.4 * 3.0 - 1.0 * 2.2, 1e-9);
}

TEST_F(RoomQuant, AnOpeningCountsOnlyWhenItReachesIntoThePartFromEitherSide) {
  // A wall whose inner face lies on y = 0 and a room along it from x = 1 to x = 3: the wall's part
  // runs from 1 to 3 along the wall. Every opening is a door of its own in the one wall.
  const int32_t w = WallAt({0, -0.25}, {4, -0.25}, 0.0, 0.25);
  Outline(w);
  struct Case {
    const char* what;
    double from, to;  // the opening's extent along the wall
    bool listed;
  };
  const Case cases[] = {
      {"before the start", 0.25, 0.75, false},     {"touching the start", 0.5, 1.0, false},
      {"into the start", 0.5, 1.0625, true},       {"over the whole part", 0.5, 3.5, true},
      {"inside", 1.5, 2.0, true},                  {"out of the end", 2.9375, 3.5, true},
      {"touching the end", 3.0, 3.5, false},       {"after the end", 3.25, 3.75, false},
  };
  std::vector<int32_t> want;
  for (const Case& c : cases) {
    const int32_t door = AddRecord(kDoorType, 1);
    MakeOpening(w, door, (c.from + c.to) / 2.0, c.to - c.from, 1);
    if (c.listed) want.insert(want.begin(), door);  // each new door is chained first
  }
  const int32_t r = AddRoom(PolyOf({{{1, 0}, {3, 0}, {3, 2}, {1, 2}}}));
  const auto parts = Parts(r);
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_DOUBLE_EQ(parts[0].t1, 1.0);
  ASSERT_DOUBLE_EQ(parts[0].t2, 3.0);

  tb::Handle h = NewHdl(0);
  Room room = RoomCopy(r);
  EXPECT_TRUE(ListRoomOpenings(&room, h));
  std::vector<int32_t> got;
  for (const RoomOpening& o : Records<RoomOpening>(h)) got.push_back(o.opening);
  KillHandle(&h);
  EXPECT_EQ(got, want);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const bool listed = std::find(got.begin(), got.end(), static_cast<int32_t>(i + 1)) != got.end();
    EXPECT_EQ(listed, cases[i].listed) << cases[i].what;
  }
}

TEST_F(RoomQuant, DeductionsBeyondTheWallSurfaceLeaveNoSurface) {
  const int32_t w = WallAt({0, -0.2}, {2, -0.2}, 0.0, 0.2);
  Outline(w);
  Rec<Wall>(kWallType, w)->height = 1.0;
  const int32_t door = AddRecord(kDoorType, 1);
  MakeOpening(w, door, 1.0, 2.0, 1);
  Rec<Door>(kDoorType, door)->height = 1.5;
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}));
  Room room = RoomCopy(r);
  ASSERT_TRUE(CalcRoomWallSurf(&room));
  EXPECT_EQ(Par(r, "ROOM_WALLS_SURF"), 0.0);
  EXPECT_NEAR(Par(r, "ROOM_WALLS_PRM"), 2.0, 1e-9);
}

TEST_F(RoomQuant, PolygonMeasuresCountHolesArcsAndConcaveCorners) {
  struct Case {
    const char* what;
    shapes::Poly poly;
    std::vector<PolyArc> arcs;
    double area, perim, holePerim;
    int32_t corners, concaves;
  } cases[] = {
      {"square", PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}), {}, 4, 8, 0, 4, 0},
      {"straight-through vertex", PolyOf({{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}), {}, 4, 8, 0, 5, 1},
      {"L counter-clockwise", PolyOf({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}), {}, 3, 8, 0, 6, 1},
      {"L clockwise", PolyOf({{{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}}}), {}, 3, 8, 0, 6, 1},
      {"square with a hole", PolyOf({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}), {}, 15, 20,
       4, 8, 4},
      // The area is the area calculation's: its rounded sector.
      {"half circle", PolyOf({{{0, 0}, {2, 0}}}), {{2, 3, kPi}}, 1.57, 2 + kPi, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t r = AddRoom(c.poly, c.arcs);
    Room room = RoomCopy(r);
    RoomPolyQuant q;
    ASSERT_TRUE(CalcRoomPolyQuant(&room, &q));
    EXPECT_NEAR(q.area, c.area, 1e-9);
    EXPECT_NEAR(room.poly.area, c.area, 1e-9);
    EXPECT_NEAR(q.perim, c.perim, 1e-9);
    EXPECT_NEAR(q.holePerim, c.holePerim, 1e-9);
    EXPECT_EQ(q.corners, c.corners);
    EXPECT_EQ(q.concaves, c.concaves);
  }
}

TEST_F(RoomQuant, UnsoundPolygonBlocksGiveNothing) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}));
  Room room = RoomCopy(r);
  // Contour ends that pass the points.
  shapes::Poly bad = PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
  bad.ends.back() = 40;
  room.poly.poly = PolyMemo(bad);
  RoomPolyQuant q;
  EXPECT_FALSE(CalcRoomPolyQuant(&room, &q));
  tb::Handle h = NewHdl(0);
  EXPECT_FALSE(GetRoomWallParts(&room, h));
  EXPECT_EQ(GetHdlSize(h), 0);
  // An arc that begins at a contour's closing point names no edge.
  room.poly.poly = PolyMemo(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}), {{5, 6, 1.0}});
  EXPECT_FALSE(CalcRoomPolyQuant(&room, &q));
  KillHandle(&h);
}

TEST_F(RoomQuant, RoomWithoutParameterListGetsNoQuantities) {
  RingAround();
  const int32_t r = AddRoom(PolyOf({{{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}}), {}, 0, false);
  Room room = RoomCopy(r);
  EXPECT_FALSE(CalcRoomWallSurf(&room));
  EXPECT_EQ(room.addPar, 0);
}

TEST_F(RoomQuant, ObjectsAndLampsInTheRoomAreListed) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}));
  auto place = [](ElemTypeCode type, Coord at, int16_t story = 0, int8_t state = 1) {
    const int32_t i = AddRecord(type, state, 0, story);
    Rec<Symb>(type, i)->pos = at;
    return i;
  };
  const int32_t inside = place(kSymbType, {1, 1});
  place(kSymbType, {5, 1});                  // outside
  place(kSymbType, {1, 1}, 2);               // another story
  place(kSymbType, {2, 2}, 0, -1);           // deleted
  const int32_t onEdge = place(kSymbType, {4, 2});
  const int32_t lamp = place(kLightType, {3, 2});
  const Room room = RoomCopy(r);
  struct Case {
    int16_t kind;
    std::vector<int32_t> expect;
  } cases[] = {{3, {inside, onEdge}}, {4, {lamp}}};
  for (const Case& c : cases) {
    tb::Handle h = NewHdl(0);
    EXPECT_TRUE(ListRoomObjects(&room, h, c.kind));
    EXPECT_EQ(Records<int32_t>(h), c.expect) << c.kind;
    KillHandle(&h);
  }
}

TEST_F(RoomQuant, NameAndNumberComeFromTheParameters) {
  const shapes::Poly square = PolyOf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  const int32_t named = AddRoom(square, {}, 0, true, "Hall", "1.04");
  const int32_t unnumbered = AddRoom(square, {}, 0, true, "Bath", nullptr);
  const int32_t bare = AddRoom(square, {}, 0, false);
  struct Case {
    int32_t room;
    bool nameOk;
    std::string name;
    bool numberOk;
    std::string number;
  } cases[] = {
      {named, true, "Hall", true, "1.04"},
      // A failed lookup leaves the text empty: it is shown and matched as the room's own text.
      {unnumbered, true, "Bath", false, ""},
      {bare, false, "", false, ""},
  };
  for (const Case& c : cases) {
    const Room room = RoomCopy(c.room);
    char text[256];
    std::memset(text, 'x', sizeof text);  // a stale buffer must not show through either
    EXPECT_EQ(GetRoomName(&room, text), c.nameOk);
    EXPECT_EQ(std::string(text), c.name);
    EXPECT_EQ(GetRoomNumber(&room, text), c.numberOk);
    EXPECT_EQ(std::string(text), c.number);
    // By index the same name.
    EXPECT_EQ(GetRoomName(c.room, text), c.nameOk);
    EXPECT_EQ(std::string(text), c.name);
  }
  char text[256];
  EXPECT_FALSE(GetRoomName(99, text));
  EXPECT_STREQ(text, "");
}

}  // namespace

}  // namespace room_quant_test
