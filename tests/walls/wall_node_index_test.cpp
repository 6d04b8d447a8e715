// The index of walls by node, by the wall they rest on and by place: after random edits made the
// way the editing code makes them (whole records, in-place changes that renew the checksum, removals,
// restores, joins, whole-database image swaps) it agrees with a walk over the tables, and joining
// walls through it changes the records exactly as joining with walks over the tables does.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "database/elem_links.h"
#include "database/model_images.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "walls/wall_fixture.h"
#include "walls/wall_node_join.h"

namespace wall_node_index_test {

namespace {

std::vector<int32_t> WalkAtNode(int32_t node) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(i));
    if (w->begNode == node || w->endNode == node) out.push_back(i);
  }
  return out;
}

std::vector<int32_t> WalkRestingOn(int32_t wall) {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(i));
    if (i != wall && (w->conWall1 == wall || w->conWall2 == wall)) out.push_back(i);
  }
  return out;
}

bool Holds(const std::vector<int32_t>& v, int32_t x) { return std::binary_search(v.begin(), v.end(), x); }

class WallNodeIndex : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    SetWallIndexUse(true);
  }
  void TearDown() override {
    SetWallIndexUse(true);
    WallFixture::TearDown();
  }

  static ::Wall ReadWall(int32_t ind) {
    ::Wall w;
    std::memcpy(&w, GetWallRec(ind), sizeof w);
    return w;
  }

  // A node stored as the editing code stores one.
  static int32_t PutNode(Coord p) {
    ::Node n;
    std::memset(&n, 0, sizeof n);
    n.head.state = 1;
    n.useCount = 1;
    n.pos = p;
    const int32_t ind = NewNodeInd();
    PutNodeRec(ind, &n);
    return ind;
  }

  // A wall stored as the editing code stores one, on nodes of its own.
  static int32_t PutWall(Coord b, Coord e, double arc = 0.0, double bottom = 0.0) {
    ::Wall w;
    std::memset(&w, 0, sizeof w);
    w.head.state = 1;
    w.begNode = PutNode(b);
    w.endNode = PutNode(e);
    w.thick = 0.2;
    w.height = 3.0;
    w.bottom = bottom;
    w.arcAngle = arc;
    UpdWallDir(&w);
    const int32_t ind = NewWallInd();
    PutWallRec(ind, &w);
    return ind;
  }

  // The answers about every node and wall agree with walks, and the grid answers hold every node
  // and wall that a walk finds at the sampled places.
  static void ExpectAgrees(const std::string& when, std::mt19937* rng) {
    ASSERT_TRUE(CheckWallIndex()) << when;
    const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
    const int32_t walls = GetElemCount(kWallType, nullptr, false);
    std::vector<int32_t> got;
    for (int32_t n = 1; n <= nodes; ++n) {
      GetWallsAtNode(n, &got);
      ASSERT_EQ(got, WalkAtNode(n)) << when << ": node " << n;
    }
    for (int32_t w = 1; w <= walls; ++w) {
      GetWallsRestingOn(w, &got);
      ASSERT_EQ(got, WalkRestingOn(w)) << when << ": wall " << w;
    }
    std::uniform_real_distribution<double> at(-1.0, 11.0);
    for (int k = 0; k < 20; ++k) {
      const Box box{at(*rng), at(*rng), 0.0, 0.0};
      const Box b{box.xMin, box.yMin, box.xMin + 2.0, box.yMin + 2.0};
      GetNodesInBox(b, &got);
      for (int32_t n = 1; n <= nodes; ++n) {
        const Coord p = reinterpret_cast<const ::Node*>(GetNodeRec(n))->pos;
        if (p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax) {
          ASSERT_TRUE(Holds(got, n)) << when << ": node " << n << " in the box";
        }
      }
    }
    // Every wall end lies on its own wall: the grid must name the wall near each of them (a curve
    // without a centre never joins and has no place).
    for (int32_t w = 1; w <= walls; ++w) {
      const ::Wall rec = ReadWall(w);
      if (rec.begNode < 1 || rec.begNode > nodes || rec.endNode < 1 || rec.endNode > nodes) continue;
      const Coord b = reinterpret_cast<const ::Node*>(GetNodeRec(rec.begNode))->pos;
      const Coord e = reinterpret_cast<const ::Node*>(GetNodeRec(rec.endNode))->pos;
      Coord centre{};
      if (std::fabs(rec.arcAngle) >= kWallArcEps && !CalcArcCenter(&b, &e, rec.arcAngle, &centre)) continue;
      GetWallsNearPoint(b, 0.0001, &got);
      ASSERT_TRUE(Holds(got, w)) << when << ": wall " << w << " near its begin";
    }
  }
};

TEST_F(WallNodeIndex, AgreesWithAWalkAfterRandomEdits) {
  for (unsigned seed : {1u, 2u, 3u}) {
    NewElemTables();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grid(0, 10), pick(0, 9);
    auto point = [&] { return Coord{double(grid(rng)), double(grid(rng))}; };
    for (int i = 0; i < 30; ++i) PutWall(point(), point(), pick(rng) == 0 ? kPi / 2 : 0.0);
    ExpectAgrees("seed " + std::to_string(seed) + " built", &rng);
    for (int step = 0; step < 200; ++step) {
      const int32_t walls = GetElemCount(kWallType, nullptr, false);
      const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
      std::uniform_int_distribution<int32_t> anyWall(1, walls), anyNode(1, nodes);
      const int32_t w = anyWall(rng);
      switch (pick(rng)) {
        case 0: PutWall(point(), point(), pick(rng) < 2 ? -kPi / 3 : 0.0); break;
        case 1: {  // a node moved in place, as the transforms move them
          ::Node* n = reinterpret_cast<::Node*>(GetNodeRec(anyNode(rng)));
          n->pos = point();
          UpdElemCheckSum(n, false);
          break;
        }
        case 2: {  // a wall put on other nodes, stored whole
          ::Wall rec = ReadWall(w);
          rec.begNode = anyNode(rng);
          if (pick(rng) < 3) rec.endNode = anyNode(rng);
          PutWallRec(w, &rec);
          break;
        }
        case 3: {  // a link set in place
          ::Wall* rec = reinterpret_cast<::Wall*>(GetWallRec(w));
          (pick(rng) < 5 ? rec->conWall1 : rec->conWall2) = anyWall(rng);
          UpdElemCheckSum(rec, false);
          break;
        }
        case 4: RmveWall(w); break;
        case 5: NegateWall(w); break;
        case 6: JoinWallNodes(w, 1, pick(rng) == 0); break;
        case 7: {  // a wall removed and brought back in one step, then its layer set through the field store
          RmveWall(w);
          NegateWall(w);
          const int16_t layer = 2;
          SetWallField(w, kFieldSet * 1000 + 135, &layer);
          break;
        }
        case 8: {  // a wall naming nodes beyond the table's end, which then grows to hold them
          ::Wall rec = ReadWall(w);
          rec.begNode = nodes + 1;
          rec.endNode = nodes + 2;
          PutWallRec(w, &rec);
          PutNode(point());
          PutNode(point());
          break;
        }
        default: JoinWallNodes(w, anyWall(rng), false); break;
      }
      if (step % 10 == 9) ExpectAgrees("seed " + std::to_string(seed) + " step " + std::to_string(step), &rng);
    }
  }
}

TEST_F(WallNodeIndex, FollowsTheTablesThroughAnImageSwap) {
  std::mt19937 rng(7);
  for (int i = 0; i < 10; ++i) PutWall({double(i), 0}, {double(i), 2});
  ExpectAgrees("before the image", &rng);
  const int32_t image = TakeModelImage();
  ASSERT_NE(image, 0);
  // The database in use changes after the image was taken; swapping the image in and out again must
  // leave the index answering for whichever tables are in use.
  const int32_t cross = PutWall({-1, 2}, {11, 2});
  JoinWallNodes(cross, 1, false);
  std::vector<int32_t> got;
  GetWallsRestingOn(cross, &got);
  EXPECT_EQ(got.size(), 10u);
  ASSERT_TRUE(SwapModelImage(image));
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 10);
  ExpectAgrees("image swapped in", &rng);
  GetWallsRestingOn(cross, &got);
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(SwapModelImage(image));
  ExpectAgrees("image swapped out", &rng);
  GetWallsRestingOn(cross, &got);
  EXPECT_EQ(got.size(), 10u);
  FreeModelImage(image);
}

TEST_F(WallNodeIndex, DamagedRecordsAreAnsweredLikeAWalk) {
  std::mt19937 rng(11);
  PutWall({0, 0}, {4, 0});
  // Node numbers that are negative, beyond the table or huge; places that are not finite or far off.
  const int32_t bad = PutWall({1, 1}, {2, 2});
  ::Wall rec = ReadWall(bad);
  rec.begNode = -5;
  rec.endNode = 1 << 30;
  rec.conWall1 = -3;
  rec.conWall2 = 1 << 30;
  PutWallRec(bad, &rec);
  const int32_t far = PutWall({1e300, 0}, {0, 1e12});
  ::Node* n = reinterpret_cast<::Node*>(GetNodeRec(ReadWall(far).begNode));
  n->pos.x = std::nan("");
  UpdElemCheckSum(n, false);
  const int32_t curved = PutWall({3, 3}, {3, 3}, kPi);  // a curve with no centre
  ExpectAgrees("damaged", &rng);
  std::vector<int32_t> got;
  GetNodesInBox(Box{-1e308, -1e308, 1e308, 1e308}, &got);
  EXPECT_EQ(got.size(), size_t(GetElemCount(kNodeType, nullptr, false))) << "a box off the grid names every node";
  GetWallsNearPoint(Coord{std::nan(""), 0}, 0.0001, &got);
  EXPECT_EQ(got.size(), size_t(GetElemCount(kWallType, nullptr, false)));
  JoinWallNodes(curved, 1, false);
  JoinWallNodes(far, 1, false);
  ExpectAgrees("after joining the damaged walls", &rng);
}

// A plan of walls between points of a coarse grid, each on nodes of its own: ends meet ends, rest
// on bodies and run along each other; some are curved, some stand higher than the rest.
void BuildJoinPlan(unsigned seed, int32_t walls) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> grid(0, 8), pick(0, 9);
  for (int32_t i = 0; i < walls; ++i) {
    Coord b{double(grid(rng)), double(grid(rng))}, e{double(grid(rng)), double(grid(rng))};
    if (pick(rng) < 4) e.y = b.y;  // many along x, meeting at ends and on bodies
    const double arc = pick(rng) == 0 ? (pick(rng) < 5 ? kPi / 2 : -kPi) : 0.0;
    ::Wall w;
    std::memset(&w, 0, sizeof w);
    w.head.state = 1;
    ::Node n;
    std::memset(&n, 0, sizeof n);
    n.head.state = 1;
    n.useCount = 1;
    n.pos = b;
    w.begNode = NewNodeInd();
    PutNodeRec(w.begNode, &n);
    n.pos = e;
    w.endNode = NewNodeInd();
    PutNodeRec(w.endNode, &n);
    w.thick = 0.2;
    w.height = 3.0;
    w.bottom = pick(rng) == 0 ? 5.0 : 0.0;
    w.arcAngle = arc;
    UpdWallDir(&w);
    const int32_t ind = NewWallInd();
    PutWallRec(ind, &w);
  }
}

std::string TableBytes(ElemTypeCode type) {
  const int32_t n = GetElemCount(type, nullptr, false);
  std::string bytes;
  for (int32_t i = 1; i <= n; ++i) {
    const char* r = reinterpret_cast<const char*>(GetElemRec(type, i));
    bytes.append(r, static_cast<size_t>(GetElemRecSize(type)));
  }
  return bytes;
}

void PutTableBytes(ElemTypeCode type, const std::string& bytes) {
  const int32_t n = GetElemCount(type, nullptr, false);
  const size_t size = static_cast<size_t>(GetElemRecSize(type));
  ASSERT_EQ(bytes.size(), size * static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) std::memcpy(GetElemRec(type, i), bytes.data() + (i - 1) * size, size);
}

TEST_F(WallNodeIndex, JoiningThroughTheIndexChangesWhatJoiningByWalksChanges) {
  for (unsigned seed : {21u, 22u, 23u, 24u}) {
    NewElemTables();
    BuildJoinPlan(seed, 80);
    const std::string walls0 = TableBytes(kWallType), nodes0 = TableBytes(kNodeType);
    const int32_t n = GetElemCount(kWallType, nullptr, false);
    auto joinAll = [n] {
      for (int32_t i = 1; i <= n; ++i) JoinWallNodes(i, 1, false);
      // The merge joins the appended walls among themselves only.
      for (int32_t i = n / 2; i <= n; ++i) JoinWallNodes(i, n / 2, false);
    };
    SetWallIndexUse(false);
    joinAll();
    const std::string wallsWalked = TableBytes(kWallType), nodesWalked = TableBytes(kNodeType);

    PutTableBytes(kWallType, walls0);
    PutTableBytes(kNodeType, nodes0);
    SetWallIndexUse(true);
    InvalidateWallIndex();  // the tables were rewritten whole
    joinAll();
    EXPECT_TRUE(IsWallIndexUsable());
    EXPECT_TRUE(wallsWalked == TableBytes(kWallType)) << "seed " << seed;
    EXPECT_TRUE(nodesWalked == TableBytes(kNodeType)) << "seed " << seed;
    EXPECT_TRUE(CheckWallIndex());
    // The joins did something worth comparing: shared nodes and links were made.
    int32_t links = 0;
    for (int32_t i = 1; i <= n; ++i) links += (ReadWall(i).conWall1 != 0) + (ReadWall(i).conWall2 != 0);
    EXPECT_GT(links, 5) << "seed " << seed;
  }
}

}  // namespace

}  // namespace wall_node_index_test
