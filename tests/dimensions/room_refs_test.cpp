// Rooms that follow their walls: single-face vertices sliding along a lengthened wall, references
// re-pointed to the piece of a split wall, corners exchanged by a mirror along a curved wall, copies
// with new ids, references dropped with a deleted wall, the story pass, and damaged blocks.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/room_edge_ref.h"
#include "database/elem_index_maps.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/room_fixture.h"
#include "dimensions/room_refs.h"
#include "edit/edit_xform.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"

namespace room_refs_test {

namespace {

RoomEdgeRef Face(int32_t wall, int16_t part = kRoomFirstFace) {
  RoomEdgeRef h{};
  h.kind = kRoomRefFace;
  h.part = part;
  h.wall = wall;
  return h;
}
RoomEdgeRef Corner(int32_t wall, int16_t part) {
  RoomEdgeRef h{};
  h.kind = kRoomRefCorner;
  h.part = part;
  h.wall = wall;
  h.cornerFlag = part == 1 || part == 4 ? 1 : 0;
  return h;
}

class RoomRefs : public RoomFixture {
 protected:
  void TearDown() override {
    ClearEditXform();
    if (IsUndoLogging()) SetUndoLogging(false);
    DisposeSelFlags();
    DisposeElemIndexMaps();
    KillSplitLog();
    RoomFixture::TearDown();
  }

  // A room with the polygon (one contour) and its boundary entries for vertices 1..n (the closing
  // entry repeats the first).
  static int32_t RoomWithRefs(const std::vector<Coord>& pts, std::vector<RoomDataEntry> refs, int16_t story = 0) {
    shapes::Poly p;
    p.Add(pts);
    const int32_t r = AddRoom(p, {}, story);
    refs.insert(refs.begin(), RoomDataEntry{});
    refs.push_back(refs[1]);
    const int32_t data = NewRoomDataMemoInd();
    EXPECT_TRUE(PutRoomDataMemoFrom(data, refs.data(), p.nPoints()));
    Room* room = Rec<Room>(kRoomType, r);
    room->roomData = data;
    // The distances of the single-face vertices, as the room tool stores them.
    UpdRoomWallParams(data, &room->poly, nullptr);
    return r;
  }

  static std::vector<Coord> Vertices(int32_t r) {
    std::vector<Coord> pts;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    EXPECT_TRUE(ReadPolyMemo(Rec<Room>(kRoomType, r)->poly.poly, &pts, &ends, &arcs));
    return pts;
  }
  static std::vector<RoomDataEntry> Refs(int32_t r) {
    std::vector<RoomDataEntry> refs;
    EXPECT_TRUE(ReadRoomRefs(*Rec<Room>(kRoomType, r), &refs));
    return refs;
  }
  static void MoveNodeTo(int32_t node, Coord p) { Rec<::Node>(kNodeType, node)->pos = p; }
  static void StoreOutline(int32_t wall) {
    const std::vector<Coord> c = Outline(wall);
    for (int k = 0; k < 4; ++k) Rec<Wall>(kWallType, wall)->polyCorners[k] = c[static_cast<size_t>(k + 1)];
  }
  static Coord CornerAt(int32_t wall, int16_t part) {
    Coord c{-999, -999};
    const SelItem item{kRoomRefCorner, 0, part, wall};
    GetElemRefCoord(&c, &item);
    return c;
  }
  static int32_t LiveRooms() {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i) n += Rec<Room>(kRoomType, i)->head.state > 0;
    return n;
  }
};

// A 10 m wall lengthened to 20 m: a vertex within the first tenth keeps its distance from the begin,
// one within the last tenth its distance from the end, one in between moves in proportion.
TEST_F(RoomRefs, ALengthenedWallSlidesItsFaceVerticesByTheirPlaceAlongIt) {
  const int32_t b = Node({0, 0}), e = Node({10, 0});
  const int32_t w = WallOn(b, e, 0.0, 0.3);
  const RoomEdgeRef none{};
  const int32_t r = RoomWithRefs({{0.5, 0}, {4, 0}, {9.5, 0}, {9.5, -3}, {0.5, -3}},
                                 {{Face(w), none}, {none, Face(w)}, {Face(w), none}, {none, none}, {none, none}});
  MoveNodeTo(e, {20, 0});
  UpdStoryRooms(0);
  const struct {
    const char* what;
    size_t vertex;
    double x;
  } cases[] = {
      {"first tenth: from the begin", 1, 0.5},
      {"in between: in proportion", 2, 8.0},
      {"last tenth: from the end", 3, 19.5},
      {"no reference: stays", 4, 9.5},
  };
  const std::vector<Coord> pts = Vertices(r);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(pts[c.vertex].x, c.x, 1e-5);
  }
  EXPECT_NEAR(pts[2].y, 0.0, 1e-9) << "on the first face, at the wall's offset";
  EXPECT_NEAR(pts[6].x, pts[1].x, 1e-12) << "the closing point repeats the first";
}

// The second face lies offset + thickness to the left of the wall.
TEST_F(RoomRefs, ASecondFaceVertexSitsOnTheOtherFace) {
  const int32_t b = Node({0, 0}), e = Node({10, 0});
  const int32_t w = WallOn(b, e, 0.1, 0.3);
  const RoomEdgeRef none{};
  const int32_t r = RoomWithRefs({{5, 0.4}, {5, 3}, {2, 3}}, {{Face(w, kRoomSecondFace), none}, {none, none}, {none, none}});
  MoveNodeTo(b, {0, 1});
  MoveNodeTo(e, {10, 1});
  UpdStoryRooms(0);
  EXPECT_NEAR(Vertices(r)[1].y, 1.4, 1e-6);
  EXPECT_NEAR(Vertices(r)[1].x, 5.0, 1e-5);
}

// Moving a wall (selected) moves the vertices on its corners; the references of the untouched walls
// keep their vertices. The room is replaced by a copy in an undoable step.
TEST_F(RoomRefs, AMovedWallTakesTheVerticesOnItsCornersAlong) {
  SetUndoLogging(true);
  const std::vector<int32_t> walls = WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
  for (int32_t w : walls) StoreOutline(w);
  // Each vertex on the inner begin corner (4) of the wall that leaves it and the inner end corner
  // (3) of the one that arrives.
  std::vector<Coord> inner;
  for (int32_t w : walls) inner.push_back(CornerAt(w, 4));
  std::vector<RoomDataEntry> refs;
  for (size_t i = 0; i < 4; ++i) refs.push_back({Corner(walls[(i + 3) % 4], 3), Corner(walls[i], 4)});
  const int32_t r = RoomWithRefs(inner, refs);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kWallType, walls[0], true);
  UpdRoomLinkFlags();
  EXPECT_TRUE(RoomEdgesChanged(r));
  // The bottom wall moves down by one (its nodes with it, the neighbours unlinked there).
  SetMoveXform({0, -1});
  const Wall w0 = *Rec<Wall>(kWallType, walls[0]);
  MoveNodeTo(w0.begNode, {0, -1});
  MoveNodeTo(w0.endNode, {4, -1});
  StoreOutline(walls[0]);
  UpdRooms(false, false, false, GetElemCount(kRoomType, nullptr, false));
  ASSERT_EQ(LiveRooms(), 1);
  EXPECT_LT(Rec<Room>(kRoomType, r)->head.state, 1) << "the old room is removed";
  const int32_t copy = GetElemCount(kRoomType, nullptr, false);
  ASSERT_NE(copy, r);
  const std::vector<Coord> pts = Vertices(copy);
  EXPECT_NEAR(pts[1].y, inner[0].y - 1, 1e-9);
  EXPECT_NEAR(pts[2].y, inner[1].y - 1, 1e-9);
  EXPECT_NEAR(pts[3].y, inner[2].y, 1e-9);
  EXPECT_NEAR(pts[4].y, inner[3].y, 1e-9);
  EXPECT_FALSE(RoomEdgesChanged(copy)) << "the flags are cleared";
  EXPECT_EQ(Refs(r)[1].leave.changed, 0) << "the old room keeps its bytes for undo";
}

// A command whose room update does not run (associative updates off) or does not reach the room
// (the pass counts fewer rooms) leaves no changed flag behind, and the room where it was.
TEST_F(RoomRefs, NoChangedFlagOutlivesTheCommand) {
  struct Case {
    const char* what;
    bool assocDims;
    void (*update)();
  } const cases[] = {
      {"associative updates off", false, [] { UpdAssocDims(true, false); }},
      {"a pass over fewer rooms", true, [] { UpdRooms(false, false, false, 0); }},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> walls = WallRing({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 0.0, 0.2);
    for (int32_t w : walls) StoreOutline(w);
    std::vector<Coord> inner;
    for (int32_t w : walls) inner.push_back(CornerAt(w, 4));
    std::vector<RoomDataEntry> refs;
    for (size_t i = 0; i < 4; ++i) refs.push_back({Corner(walls[(i + 3) % 4], 3), Corner(walls[i], 4)});
    const int32_t r = RoomWithRefs(inner, refs);
    const std::vector<Coord> before = Vertices(r);
    ASSERT_EQ(NewSelFlags(), 0) << c.what;
    SetElemSelFlag(kWallType, walls[0], true);
    UpdRoomLinkFlags();
    ASSERT_TRUE(RoomEdgesChanged(r)) << c.what;
    const uint8_t saved = ParamSettings().assocDims;
    ParamSettings().assocDims = c.assocDims ? 1 : 0;
    c.update();
    ParamSettings().assocDims = saved;
    EXPECT_FALSE(RoomEdgesChanged(r)) << c.what;
    for (const RoomDataEntry& e : Refs(r)) EXPECT_TRUE(e.arrive.changed == 0 && e.leave.changed == 0) << c.what;
    const std::vector<Coord> after = Vertices(r);
    ASSERT_EQ(after.size(), before.size()) << c.what;
    for (size_t i = 1; i < after.size(); ++i) EXPECT_NEAR(after[i].y, before[i].y, 1e-12) << c.what << " " << i;
    DisposeSelFlags();
  }
}

// Splitting a wall: the wall index map names the split-log entry; a face vertex goes to the piece
// that holds it, a corner to the piece of its end.
TEST_F(RoomRefs, ASplitWallRePointsFaceVerticesToThePieceThatHoldsThem) {
  SetUndoLogging(true);
  const int32_t b = Node({0, 0}), m = Node({6, 0}), e = Node({10, 0});
  const int32_t whole = WallOn(b, e, 0.0, 0.3);
  const int32_t first = WallOn(b, m, 0.0, 0.3), second = WallOn(m, e, 0.0, 0.3);
  ASSERT_TRUE(NewElemIndexMaps());
  ASSERT_TRUE(NewSplitLog());
  ASSERT_EQ(AddSplitLogRec(kWallChange, 1, first, second), 1);
  SetIndexMapEntry(kWallType, whole, -1);
  const struct {
    const char* what;
    RoomEdgeRef half;
    Coord vertex;
    int32_t piece;
  } cases[] = {
      {"face on the first piece", Face(whole), {2, 0}, first},
      {"face on the second piece", Face(whole), {8, 0}, second},
      {"corner at the begin", Corner(whole, 1), {0, 0}, first},
      {"corner at the end", Corner(whole, 2), {10, 0}, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoomEdgeRef h = c.half;
    UpdRoomEdgeRef(&h, &c.vertex, false);
    EXPECT_EQ(h.wall, c.piece);
    EXPECT_EQ(h.kind, c.half.kind);
    EXPECT_EQ(h.unId, Rec<Wall>(kWallType, c.piece)->head.unId);
  }
  EXPECT_EQ(PickSplitWall(0, &cases[0].vertex), first);
  EXPECT_EQ(PickSplitWall(5, &cases[0].vertex), 0) << "an entry outside the log";
}

// A mirror along a curved wall exchanges corners 1-2 and 3-4 and turns the corner flag over;
// RecalcRoomPoly reverses the arc that starts at a recomputed vertex.
TEST_F(RoomRefs, AMirrorAlongACurvedWallExchangesCornersAndReversesTheArc) {
  SetUndoLogging(true);
  const int32_t curved = WallAt({0, 0}, {4, 0}, 0.0, 0.2, 0.5);
  ASSERT_TRUE(NewElemIndexMaps());
  SetMirrorXform({0, 0}, 0.0);
  const struct {
    int16_t part, mirrored;
  } cases[] = {{1, 2}, {2, 1}, {3, 4}, {4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    RoomEdgeRef h = Corner(curved, c.part);
    const uint8_t flag = h.cornerFlag;
    const Coord v{0, 0};
    UpdRoomEdgeRef(&h, &v, false);
    EXPECT_EQ(h.part, c.mirrored);
    EXPECT_EQ(h.cornerFlag, flag != 0 ? 0 : 1);
  }
  // A straight wall's corners are left as they are by the mirror.
  const int32_t straight = WallAt({0, 5}, {4, 5}, 0.0, 0.2);
  RoomEdgeRef h = Corner(straight, 1);
  const Coord v{0, 5};
  UpdRoomEdgeRef(&h, &v, false);
  EXPECT_EQ(h.part, 1);

  shapes::Poly p;
  p.Add({{0, 0}, {4, 0}, {2, 3}});
  const int32_t r = AddRoom(p, {PolyArc{1, 2, 0.7}});
  const RoomEdgeRef none{};
  std::vector<RoomDataEntry> refs = {RoomDataEntry{}, {none, none}, {none, none}, {none, none}, {none, none}};
  refs[1].arrive.changed = 1;
  const int32_t data = NewRoomDataMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(data, refs.data(), 4));
  Rec<Room>(kRoomType, r)->roomData = data;
  RecalcRoomPoly(r, false, false);
  std::vector<Coord> pts;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ASSERT_TRUE(ReadPolyMemo(Rec<Room>(kRoomType, r)->poly.poly, &pts, &ends, &arcs));
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_DOUBLE_EQ(arcs[0].arcAng, -0.7);
  EXPECT_NEAR(pts[3].y, 3.0, 1e-12) << "an unflagged vertex is not mirrored";
  EXPECT_NEAR(pts[1].y, 0.0, 1e-12);
}

// Copying with makeCopies: the source stays live and unchanged, the copy gets a new unique id and
// is moved with the copy command's transformation.
TEST_F(RoomRefs, CopiesLeaveTheSourcesAndGetNewIds) {
  SetUndoLogging(true);
  const RoomEdgeRef none{};
  const int32_t r = RoomWithRefs({{0, 0}, {2, 0}, {2, 2}}, {{none, none}, {none, none}, {none, none}});
  Rec<Room>(kRoomType, r)->head.unId = 77;
  const std::vector<Coord> before = Vertices(r);
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kRoomType, r, true);
  SetRoomEdgeFlags();
  SetMoveXform({10, 0});
  UpdRooms(true, false, true, 1);
  ASSERT_EQ(LiveRooms(), 2);
  const int32_t copy = GetElemCount(kRoomType, nullptr, false);
  ASSERT_NE(copy, r);
  EXPECT_EQ(Rec<Room>(kRoomType, r)->head.unId, 77);
  EXPECT_NE(Rec<Room>(kRoomType, copy)->head.unId, 77);
  EXPECT_NE(Rec<Room>(kRoomType, copy)->poly.poly, Rec<Room>(kRoomType, r)->poly.poly) << "blocks of its own";
  EXPECT_NE(Rec<Room>(kRoomType, copy)->roomData, Rec<Room>(kRoomType, r)->roomData);
  EXPECT_NEAR(Vertices(copy)[2].x, 12.0, 1e-12);
  EXPECT_NEAR(Vertices(r)[2].x, before[2].x, 1e-12);
  EXPECT_EQ(IndexMapEntry(kRoomType, r), copy);
}

// Deleting a wall: the references to it are dropped (clearRefs), the vertices keep their places.
TEST_F(RoomRefs, ADeletedWallEmptiesItsReferencesAndTheVerticesStay) {
  SetUndoLogging(true);
  const int32_t w = WallAt({0, 0}, {10, 0}, 0.0, 0.3);
  const RoomEdgeRef none{};
  const int32_t r = RoomWithRefs({{3, 0}, {7, 0}, {5, -3}}, {{Face(w), none}, {none, Face(w)}, {none, none}});
  ASSERT_EQ(NewSelFlags(), 0);
  ASSERT_TRUE(NewElemIndexMaps());
  SetElemSelFlag(kWallType, w, true);
  UpdRoomLinkFlags();
  Rec<Wall>(kWallType, w)->head.state = -1;
  UpdRooms(false, true, false, 1);
  const int32_t copy = GetElemCount(kRoomType, nullptr, false);
  ASSERT_NE(copy, r);
  const std::vector<RoomDataEntry> refs = Refs(copy);
  EXPECT_EQ(refs[1].arrive.kind, kRoomRefNone);
  EXPECT_EQ(refs[2].leave.kind, kRoomRefNone);
  const std::vector<Coord> pts = Vertices(copy);
  EXPECT_NEAR(pts[1].x, 3.0, 1e-12);
  EXPECT_NEAR(pts[2].x, 7.0, 1e-12);
}

// A story level change recomputes the rooms of that story only.
TEST_F(RoomRefs, TheStoryPassMovesThatStorysRoomsOnly) {
  const int32_t b = Node({0, 0}), e = Node({10, 0});
  const int32_t w = WallOn(b, e, 0.0, 0.3);
  const RoomEdgeRef none{};
  const int32_t r0 = RoomWithRefs({{5, 0}, {5, -3}, {2, -3}}, {{Face(w), none}, {none, none}, {none, none}}, 0);
  const int32_t r1 = RoomWithRefs({{5, 0}, {5, -3}, {2, -3}}, {{Face(w), none}, {none, none}, {none, none}}, 1);
  MoveNodeTo(b, {0, 2});
  MoveNodeTo(e, {10, 2});
  UpdStoryRooms(0);
  EXPECT_NEAR(Vertices(r0)[1].y, 2.0, 1e-6);
  EXPECT_NEAR(Vertices(r1)[1].y, 0.0, 1e-12);
}

// A boundary block shorter than (points + 1) entries is not read: the room keeps its polygon, and a
// wall index outside the table empties its half.
TEST_F(RoomRefs, DamagedReferencesLeaveTheRoomAlone) {
  const int32_t w = WallAt({0, 0}, {10, 0}, 0.0, 0.3);
  const RoomEdgeRef none{};
  const int32_t shortBlock = RoomWithRefs({{5, 0}, {5, -3}, {2, -3}}, {{Face(w), none}, {none, none}, {none, none}});
  RoomDataEntry two[2] = {};
  ASSERT_TRUE(ReplaceRoomDataMemo(Rec<Room>(kRoomType, shortBlock)->roomData, two, 1));
  std::vector<RoomDataEntry> refs;
  EXPECT_FALSE(ReadRoomRefs(*Rec<Room>(kRoomType, shortBlock), &refs));
  EXPECT_FALSE(RoomEdgesChanged(shortBlock));

  const int32_t badWall = RoomWithRefs({{5, 0}, {5, -3}, {2, -3}}, {{Corner(999, 1), none}, {none, none}, {none, none}});
  UpdStoryRooms(0);
  EXPECT_NEAR(Vertices(badWall)[1].x, 5.0, 1e-12);
  EXPECT_EQ(Refs(badWall)[1].arrive.kind, kRoomRefNone);
  EXPECT_NEAR(Vertices(shortBlock)[1].x, 5.0, 1e-12);
}

}  // namespace

}  // namespace room_refs_test
