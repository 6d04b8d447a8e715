// Room quantities: the wall parts of a room's edges, the doors and windows in them, the objects in
// the room, the polygon's measures and the parameters written into the room.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dimensions/room_fixture.h"
#include "database/record_store.h"
#include "database/change_notify.h"
#include "dimensions/room_quant.h"
#include "support/fake_lib_part_geom.h"
#include "database/shell_services.h"

namespace room_quant_test {

namespace {

// Everything the quantities collect for one room, for comparing the scans with and without the
// scope's index.
struct RoomFinds {
  std::vector<RoomWallPart> parts;
  std::vector<RoomOpening> openings;
  std::vector<int32_t> objects, lamps;
  bool partsOk = false, openingsOk = false;
};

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

  static RoomFinds FindAll(int32_t r) {
    RoomFinds f;
    const Room room = RoomCopy(r);
    tb::Handle h = NewHdl(0);
    f.partsOk = GetRoomWallParts(&room, h);
    f.parts = Records<RoomWallPart>(h);
    f.openingsOk = ListRoomOpenings(&room, h);
    f.openings = Records<RoomOpening>(h);
    EXPECT_TRUE(ListRoomObjects(&room, h, 3));
    f.objects = Records<int32_t>(h);
    EXPECT_TRUE(ListRoomObjects(&room, h, 4));
    f.lamps = Records<int32_t>(h);
    KillHandle(&h);
    return f;
  }

  static void ExpectSameFinds(const RoomFinds& a, const RoomFinds& b) {
    EXPECT_EQ(a.partsOk, b.partsOk);
    EXPECT_EQ(a.openingsOk, b.openingsOk);
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < a.parts.size(); ++i) {
      EXPECT_EQ(a.parts[i].wall, b.parts[i].wall) << i;
      EXPECT_EQ(a.parts[i].side, b.parts[i].side) << i;
      EXPECT_EQ(a.parts[i].t1, b.parts[i].t1) << i;
      EXPECT_EQ(a.parts[i].t2, b.parts[i].t2) << i;
      EXPECT_EQ(a.parts[i].factor, b.parts[i].factor) << i;
    }
    ASSERT_EQ(a.openings.size(), b.openings.size());
    for (size_t i = 0; i < a.openings.size(); ++i) {
      EXPECT_EQ(a.openings[i].opening, b.openings[i].opening) << i;
      EXPECT_EQ(a.openings[i].kind, b.openings[i].kind) << i;
      EXPECT_EQ(a.openings[i].side, b.openings[i].side) << i;
    }
    EXPECT_EQ(a.objects, b.objects);
    EXPECT_EQ(a.lamps, b.lamps);
  }

  static int32_t PlaceSymb(ElemTypeCode type, Coord at, int16_t story = 0) {
    const int32_t i = AddRecord(type, 1, 0, story);
    Rec<Symb>(type, i)->pos = at;
    return i;
  }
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

TEST_F(RoomQuant, TheWallIndexOfAScopeFindsWhatTheFullScanFinds) {
  std::vector<int32_t> rooms;
  // A grid of rooms in their rings on story 0, each with a door, an object and a lamp.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double x = 6.0 * i, y = 5.0 * j;
      const auto walls = WallRing({{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}}, 0.0, 0.2);
      const int32_t door = AddRecord(kDoorType, 1);
      MakeOpening(walls[static_cast<size_t>(i + j) % 4], door, 1.5, 0.9, 1);
      PlaceSymb(kSymbType, {x + 1, y + 1});
      PlaceSymb(kLightType, {x + 3, y + 2});
      rooms.push_back(AddRoom(PolyOf({{{x + 0.2, y + 0.2}, {x + 3.8, y + 0.2}, {x + 3.8, y + 2.8}, {x + 0.2, y + 2.8}}})));
    }
  }
  PlaceSymb(kSymbType, {5, 1});     // between two rooms
  PlaceSymb(kSymbType, {1, 1}, 1);  // over the first room, a story up
  // Two rings made apart and moved to story 1; a room of story 1 over the first room of story 0.
  for (int i = 0; i < 2; ++i) {
    const double x = 100.0 + 6.0 * i;
    for (int32_t w : WallRing({{x, 0}, {x + 4, 0}, {x + 4, 3}, {x, 3}}, 0.0, 0.2)) Rec<Wall>(kWallType, w)->head.story = 1;
    rooms.push_back(AddRoom(PolyOf({{{x + 0.2, 0.2}, {x + 3.8, 0.2}, {x + 3.8, 2.8}, {x + 0.2, 2.8}}}), {}, 1));
  }
  rooms.push_back(AddRoom(PolyOf({{{0.2, 0.2}, {3.8, 0.2}, {3.8, 2.8}, {0.2, 2.8}}}), {}, 1));
  // A ring far longer than the others (its long walls lie over many cells) and its room.
  WallRing({{0, -10}, {2000, -10}, {2000, -6}, {0, -6}}, 0.0, 0.2);
  PlaceSymb(kSymbType, {1500, -8});
  rooms.push_back(AddRoom(PolyOf({{{0.2, -9.8}, {1999.8, -9.8}, {1999.8, -6.2}, {0.2, -6.2}}})));
  // A half round room whose arc lies on a curved wall's face.
  Outline(WallAt({52, 50}, {50, 50}, -0.4, 0.2, kPi));
  rooms.push_back(AddRoom(PolyOf({{{49.8, 50}, {52.2, 50}}}), {{2, 3, kPi}}));

  std::vector<RoomFinds> scanned;
  for (int32_t r : rooms) scanned.push_back(FindAll(r));
  // What the scan finds, so that an index finding nothing cannot pass.
  EXPECT_EQ(scanned[0].parts.size(), 4u);
  EXPECT_EQ(scanned[0].openings.size(), 1u);
  EXPECT_EQ(scanned[0].objects.size(), 1u);
  EXPECT_EQ(scanned[0].lamps.size(), 1u);
  EXPECT_EQ(scanned[9].parts.size(), 4u) << "a room of story 1 in its ring";
  EXPECT_TRUE(scanned[11].parts.empty()) << "story 0's walls do not bound a room of story 1";
  EXPECT_EQ(scanned[11].objects.size(), 1u) << "the object of story 1";
  EXPECT_EQ(scanned[12].parts.size(), 4u);
  EXPECT_EQ(scanned[12].objects.size(), 1u);
  EXPECT_EQ(scanned[13].parts.size(), 1u) << "the curved wall";

  const RoomQuantScope scope;
  for (size_t i = 0; i < rooms.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameFinds(FindAll(rooms[i]), scanned[i]);
  }
}

TEST_F(RoomQuant, TheIndexOfAScopeFollowsChangesOfThePlan) {
  const auto walls = RingAround();
  const int32_t obj = PlaceSymb(kSymbType, {1, 1});
  const int32_t far = PlaceSymb(kSymbType, {90, 90});
  // A free wall far away, which will take the place of the ring's right wall.
  const int32_t nodes[] = {Node({104, 101}), Node({104, 102})};
  const int32_t spare = WallOn(nodes[0], nodes[1], 0.0, 0.2);
  Outline(spare);
  const int32_t r = InnerRoom();
  const RoomQuantScope scope;
  ASSERT_EQ(FindAll(r).parts.size(), 4u);
  ASSERT_EQ(FindAll(r).objects, std::vector<int32_t>{obj});

  // The right wall deleted, the free wall moved onto the room's right edge, one object moved out and
  // the far one in: each edit tells the plan's caches of its element.
  Rec<Wall>(kWallType, walls[1])->head.state = -1;
  NotifyElemChange(kWallType, walls[1], false);
  Rec<::Node>(kNodeType, nodes[0])->pos = Coord{4, 1};
  Rec<::Node>(kNodeType, nodes[1])->pos = Coord{4, 2};
  UpdWallDir(Rec<Wall>(kWallType, spare));
  Outline(spare);
  NotifyElemChange(kWallType, spare, false);
  Rec<Symb>(kSymbType, obj)->pos = Coord{10, 10};
  NotifyElemChange(kSymbType, obj, false);
  Rec<Symb>(kSymbType, far)->pos = Coord{2, 1};
  NotifyElemChange(kSymbType, far, false);
  RoomFinds f = FindAll(r);
  ASSERT_EQ(f.parts.size(), 4u);
  for (const RoomWallPart& p : f.parts) EXPECT_NE(p.wall, walls[1]);
  EXPECT_EQ(std::count_if(f.parts.begin(), f.parts.end(), [&](const RoomWallPart& p) { return p.wall == spare; }), 1);
  EXPECT_EQ(f.objects, std::vector<int32_t>{far});

  // A new wall under the room's bottom edge beside the ring and a new object in the room.
  const int32_t added = WallAt({1, 0}, {3, 0}, 0.0, 0.2);
  Outline(added);
  const int32_t obj2 = PlaceSymb(kSymbType, {2, 2});
  f = FindAll(r);
  EXPECT_EQ(std::count_if(f.parts.begin(), f.parts.end(), [&](const RoomWallPart& p) { return p.wall == added; }), 1);
  EXPECT_EQ(f.objects, (std::vector<int32_t>{far, obj2}));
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
