// Edges that ask for their polygons (references below -1) get them from one table of the polygons'
// edge lists: the same polygons as a search of every polygon's list per edge, on bodies whose edges
// lie in no, one, two or more polygons, are named twice by one polygon, in either direction, or
// carry a polygon already (which the search for the other side then passes over).
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "scripthost/model_builder.h"
#include "scripthost/revolve_body.h"

namespace edge_pgons_test {

namespace {

struct Links {
  std::vector<int32_t> pgon1, pgon2;
  bool all = false;
  bool operator==(const Links&) const = default;
};

Links ReadLinks(const BodyBuildState& st, bool all) {
  Links l;
  l.all = all;
  const BodyItems b = ItemsOf(st);
  for (int32_t e = 0; e < b.Edges(); e++) {
    l.pgon1.push_back(b.Edge(e).pgon1);
    l.pgon2.push_back(b.Edge(e).pgon2);
  }
  return l;
}

// What a search of every polygon for each asking edge gives.
Links SearchEachEdge(const BodyBuildState& st) {
  const BodyItems b = ItemsOf(st);
  Links l = ReadLinks(st, true);
  for (int32_t e = 1; e <= b.Edges(); e++) {
    int32_t& p1 = l.pgon1[static_cast<size_t>(e - 1)];
    int32_t& p2 = l.pgon2[static_cast<size_t>(e - 1)];
    if (p1 < -1) p1 = FindPgonOfEdge(e, st.pgonFirst, b.Pgons(), p2 >= 0 ? p2 : -1, GetPgon, GetPedg, st.pedgFirst);
    if (p2 < -1) p2 = FindPgonOfEdge(e, st.pgonFirst, b.Pgons(), p1, GetPgon, GetPedg, st.pedgFirst);
    if (p1 < 0 || p2 < 0) l.all = false;
  }
  return l;
}

class EdgePgonsTest : public BodyFixture {
 protected:
  // A body of random edges and polygons: each edge side asks (-2 or -7), has none (-1) or names a
  // polygon; each polygon lists up to maxRefs signed edge numbers, with repeats and contour breaks.
  void BuildRandom(uint32_t seed, int32_t edges, int32_t pgons, int32_t maxRefs) {
    std::mt19937 rng(seed);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    for (int32_t v = 0; v < 4; v++) ASSERT_GE(AddStateVert(&st_, v, v * v, 1.0), 0);
    auto side = [&]() {
      const int32_t k = pick(6);
      return k == 0 ? -2 : k == 1 ? -7 : k == 2 ? -1 : k == 3 ? -2 : pick(pgons);
    };
    for (int32_t e = 0; e < edges; e++) ASSERT_GE(AddStateEdge(1, pick(4), pick(4), side(), side(), 0, &st_), 0);
    for (int32_t p = 0; p < pgons; p++) {
      std::vector<int32_t> refs;
      const int32_t n = 1 + pick(maxRefs);
      for (int32_t i = 0; i < n; i++) {
        const int32_t k = pick(10);
        if (k == 0 && !refs.empty()) {
          refs.push_back(0);  // a contour break
        } else if (k == 1 && !refs.empty()) {
          refs.push_back(-refs.back());  // the same edge again, the other way
        } else {
          const int32_t e = 1 + pick(edges);
          refs.push_back(pick(2) == 0 ? e : -e);
        }
      }
      ASSERT_EQ(AddStatePgon(&st_, 1, 0, 0, static_cast<int32_t>(refs.size()), refs.data(), 0, nullptr), 0);
    }
  }
};

TEST_F(EdgePgonsTest, TableGivesThePolygonsTheSearchOfEveryPolygonGives) {
  const struct {
    uint32_t seed;
    int32_t edges, pgons, maxRefs;
  } cases[] = {
      {1, 12, 4, 6},     // few polygons: many edges in none or one
      {2, 40, 40, 8},    // about two polygons an edge
      {3, 30, 120, 10},  // many polygons an edge
      {4, 200, 90, 12},
      {5, 1, 3, 3},      // one edge named by every polygon
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    BuildRandom(c.seed, c.edges, c.pgons, c.maxRefs);
    const Links expected = SearchEachEdge(st_);
    const bool all = ResolveEdgePgons(&st_);
    EXPECT_EQ(ReadLinks(st_, all), expected);
  }
}

// A revolved body links every edge to its two faces: the table makes it closed.
TEST_F(EdgePgonsTest, EdgesOfAClosedBodyGetBothFaces) {
  std::vector<double> x{1, 0.5, 0, -0.5, -1}, r{0.2, 0.8, 1, 0.8, 0.2};
  std::vector<int16_t> s(x.size(), 0);
  st_.modelKind = 2;
  ASSERT_EQ(MakeRevolve(0, 1, 0, static_cast<int32_t>(x.size()), x.data(), r.data(), s.data(), 2 * M_PI, 0x03, 24,
                        nullptr, &st_),
            0);
  const Links expected = SearchEachEdge(st_);
  const bool all = ResolveEdgePgons(&st_);
  EXPECT_TRUE(all);
  EXPECT_EQ(ReadLinks(st_, all), expected);
  ExpectClosedOutward(MeasureBody(ItemsOf(st_)));
}

}  // namespace

}  // namespace edge_pgons_test
