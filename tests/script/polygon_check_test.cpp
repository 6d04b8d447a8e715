// The polygon check of the polygon-based commands: repeated points, contours split at their markers,
// outline and hole orientation, and the problem codes of malformed lists.
#include <vector>

#include <gtest/gtest.h>

#include "scripthost/polygon_check.h"

namespace polygon_check_test {

namespace {

// One list entry: a point with the status code that goes with it; a code of -1 marks the end of a
// contour.
struct Pt {
  double x, y;
  int16_t s;
};

// What one call leaves behind: its return value, its two outputs and the list as edited in place.
struct Outcome {
  int16_t result;
  int16_t problem;
  uint8_t reversed;
  std::vector<Pt> pts;  // the list afterwards
};

// The defaults describe a plain closed polygon of at least three points with merging on, so a test
// names only what it changes.
struct Options {
  int32_t minPoints = 3;
  bool revolve = false;
  bool closed = true;
  bool merge = true;
  bool statusFirst = false;  // the statuses as first status array, else as second
};

// Spreads the entries over parallel arrays, which CheckPolygon edits in place. The caller's list
// stays untouched and can be checked again with other options.
Outcome Check(const std::vector<Pt>& in, const Options& o = {}) {
  std::vector<double> x, y;
  std::vector<int16_t> s;
  for (const Pt& p : in) x.push_back(p.x), y.push_back(p.y), s.push_back(p.s);
  int32_t n = static_cast<int32_t>(in.size());
  Outcome out{};
  // Neither 7 nor 99 is a value the tests expect, so an output that the call never writes shows up
  // as a mismatch.
  out.reversed = 7;
  out.problem = 99;
  // Exactly one of the two status arrays is passed and the other is null; the z array is null too,
  // so the points are taken as flat.
  out.result = CheckPolygon(&n, x.data(), y.data(), nullptr, nullptr, nullptr, o.statusFirst ? s.data() : nullptr,
                            o.statusFirst ? nullptr : s.data(), nullptr, o.minPoints, o.revolve, o.closed, o.merge, 1,
                            &out.reversed, &out.problem);
  // Reads back n entries, not in.size(): the call lowers n when it drops points, and what lies
  // beyond n in the arrays is stale.
  for (int32_t i = 0; i < n; i++) out.pts.push_back({x[i], y[i], s[i]});
  return out;
}

// The size check comes first because the loop indexes got by want's length. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << i;
    EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].s, want[i].s) << i;
  }
}

TEST(PolygonCheck, OutlinesTurnCounterClockwise) {
  const Outcome ccw = Check({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_EQ(ccw.result, 0);
  EXPECT_EQ(ccw.problem, 0);
  EXPECT_EQ(ccw.reversed, 0);
  ExpectPoints(ccw.pts, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

  // The same square with signed area -1. Without a closing entry the whole list is reversed, so
  // the former last point (1,0) comes first.
  const Outcome cw = Check({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  EXPECT_EQ(cw.result, 0);
  EXPECT_EQ(cw.reversed, 1);
  ExpectPoints(cw.pts, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
}

TEST(PolygonCheck, StatusBitsFollowTheirEdgesAndPointsWhenTurned) {
  // Clockwise, closed by its repeated first point with a marker. Edge bits (1, 4, 8) belong to the
  // edge that starts at a point, point bits (2, 64) to the point.
  // Points a (0,0), b (0,1), c (1,1), d (1,0); edges a-b 1, b-c 4, c-d 8, d-a 1|4.
  const Outcome r = Check({{0, 0, 1 | 64}, {0, 1, 4 | 2}, {1, 1, 8}, {1, 0, 5 | 2}, {0, 0, -1}});
  // Worked through: a keeps its 64 and takes edge bits 5 from d, giving 69; d keeps its 2 and
  // takes 8 from c, giving 10. The -1 is no bit set and stays on the closing entry.
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.reversed, 1);
  // Now a, d, c, b, a: edges a-d (was d-a) 5, d-c 8, c-b 4, b-a 1; points keep their own bits.
  ExpectPoints(r.pts, {{0, 0, 5 | 64}, {1, 0, 8 | 2}, {1, 1, 4}, {0, 1, 1 | 2}, {0, 0, -1}});
}

TEST(PolygonCheck, RepeatedPointsGoOnlyWhenMerging) {
  const std::vector<Pt> in = {{0, 0, 0}, {1, 0, 0}, {1, 0.000001, 0}, {1, 1, 0}, {0, 1, 0}};
  const Outcome merged = Check(in);
  EXPECT_EQ(merged.result, 0);
  ExpectPoints(merged.pts, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  Options keep;
  // Without merging, the point 0.000001 away is no error in itself: the list is accepted with all
  // five entries.
  keep.merge = false;
  const Outcome kept = Check(in, keep);
  EXPECT_EQ(kept.result, 0);
  EXPECT_EQ(kept.pts.size(), 5u);
  // A repeated end point takes the end marker of the point it loses.
  const Outcome end = Check({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, -1}, {0.5, 0.2, 0}, {0.7, 0.4, 0},
                             {0.7, 0.2, 0}, {0.5, 0.2, -1}});
  EXPECT_EQ(end.result, 0);
  // Nine entries go in; the fourth and fifth coincide and become one. Had the survivor kept its
  // status 0, the outline would run on into the hole.
  ASSERT_EQ(end.pts.size(), 8u);
  EXPECT_EQ(end.pts[3].s, -1);
}

TEST(PolygonCheck, HolesTurnClockwise) {
  const Outcome r = Check({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, -1},
                           {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, -1}});
  ASSERT_EQ(r.result, 0);
  // The flag stays 0 although the hole's points are reordered, because the outline already ran
  // counter-clockwise. The hole keeps its first point and its end marker in place.
  EXPECT_EQ(r.reversed, 0);
  ExpectPoints(r.pts, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, -1},
                       {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, -1}});
}

TEST(PolygonCheck, MalformedListsAreRefusedWithTheirCode) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
    Options o;
    int16_t problem;
  };
  Options revolve;
  revolve.revolve = true;
  revolve.closed = false;
  revolve.minPoints = 2;
  revolve.statusFirst = true;
  Options first;
  first.statusFirst = true;
  // Three good points that pass the default minimum fail against this one.
  Options four;
  four.minPoints = 4;
  // Lets a one-point list past the count, so that the marker on its first point is what gets
  // reported; with the default minimum, the count is reported first.
  Options one;
  one.minPoints = 1;
  // Each list should fail for the one reason its code names. The bow tie's edges (0,0)-(2,2) and
  // (2,0)-(0,2) cross at (1,1), and a hole lying outside its outline shares that code. The
  // two-point polygon has three entries, but its last repeats its first.
  const Case cases[] = {
      {"end 0.0002 off", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.0002, 0, -1}}, {}, kPolyNotClosed},
      {"hole end off", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, -1}, {0.1, 0.1, 0}, {0.2, 0.1, 0}, {0.2, 0.2, -1}},
       {}, kPolyBadHole},
      {"too few points", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, four, kPolyTooFewPoints},
      {"two-point polygon", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {}, kPolyTwoPoints},
      {"holes without a last marker", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, -1}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}},
       {}, kPolyLastUnmarked},
      {"second status out of range", {{0, 0, 0}, {1, 0, 100}, {1, 1, 0}}, {}, kPolyBadStatus2},
      {"second status -3", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, -3}}, {}, kPolyBadStatus2},
      {"first point ends", {{0, 0, -1}, {1, 0, 0}, {1, 1, 0}}, {}, kPolyTooFewPoints},
      {"first point ends a one-point list", {{0, 0, -1}}, one, kPolyFirstEnds},
      {"first status out of range", {{0, 0, 0}, {1, 0, 3}, {1, 1, 0}}, first, kPolyBadStatus1},
      {"hole of two points", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, -1}, {1, 1, 0}, {2, 1, 0}, {1, 1, -1}}, {},
       kPolyBadHole},
      {"bow tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, {}, kPolySelfCrossing},
      {"hole outside", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -1}, {5, 5, 0}, {6, 5, 0}, {6, 6, 0},
                        {5, 5, -1}}, {}, kPolySelfCrossing},
      {"revolve below the axis", {{0, 1, 0}, {1, -0.5, 0}, {2, 1, 0}}, revolve, kPolyNegativeY},
      {"revolve starts below", {{0, -1, 0}, {1, 1, 0}}, revolve, kPolyNegativeY},
      {"revolve along the axis", {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, revolve, kPolyOnAxis},
      {"revolve with holes", {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, -1}, {0.2, 1.2, 0}, {0.4, 1.2, 0},
                              {0.4, 1.4, 0}, {0.2, 1.2, -1}}, revolve, kPolyRevolveHoles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Check(c.in, c.o);
    // Refusal is always -1111, so only the problem code tells the cases apart.
    EXPECT_EQ(r.result, -1111);
    EXPECT_EQ(r.problem, c.problem);
  }
}

TEST(PolygonCheck, AcceptedShapes) {
  struct Case {
    const char* name;
    std::vector<Pt> in;
    Options o;
    size_t kept;
  };
  Options revolve;
  revolve.revolve = true;
  revolve.closed = false;
  revolve.minPoints = 2;
  revolve.statusFirst = true;
  Options open;
  open.closed = false;
  // Near twins of refused lists: an end 0.000001 off still closes where 0.0002 does not, and its
  // closing entry is kept, hence 4. One point on the axis passes where an edge along it fails, and
  // the bow tie passes once the line is open.
  const Case cases[] = {
      {"closed by its first point", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.000001, 0, -1}}, {}, 4},
      {"revolve touching the axis once", {{0, 1, 0}, {1, 0, 0}, {2, 1, 0}}, revolve, 3},
      {"open crossing line", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, open, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Check(c.in, c.o);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.problem, 0);
    EXPECT_EQ(r.pts.size(), c.kept);
  }
}

TEST(PolygonCheck, DecompositionCanBeSwitchedOff) {
  const std::vector<Pt> bowTie = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}};
  // The switch outlives the call, so it is set back before anything is checked; the last
  // expectation shows that crossings are refused again.
  SetPolyDecompSkip(true);
  const Outcome r = Check(bowTie);
  SetPolyDecompSkip(false);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Check(bowTie).problem, kPolySelfCrossing);
}

TEST(PolygonCheck, ProjectionOfTheLargestArea) {
  // A square standing in the y-z plane: its x-y projection has no area, so the y-z one is checked,
  // and the check accepts it.
  std::vector<double> x = {0, 0, 0, 0}, y = {0, 1, 1, 0}, z = {0, 0, 1, 1};
  // Both calls share n and x. Four distinct points lose none, and x is zero throughout, so turning
  // the order cannot change it.
  int32_t n = 4;
  uint8_t reversed = 0;
  int16_t problem = 0;
  EXPECT_EQ(CheckPolygon(&n, x.data(), y.data(), z.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 3, 0, 1, 1, 1,
                         &reversed, &problem),
            0);
  // Its bow-tie twin is refused.
  std::vector<double> y2 = {0, 2, 2, 0}, z2 = {0, 2, 0, 1};
  // The last z is 1, not 2 as in a symmetric bow tie, whose two halves would cancel to zero area
  // in every projection. Here the y-z area is -1, so that plane is still chosen, and the edges
  // cross at y = z = 2/3.
  EXPECT_EQ(CheckPolygon(&n, x.data(), y2.data(), z2.data(), nullptr, nullptr, nullptr, nullptr, nullptr, 3, 0, 1, 1,
                         1, &reversed, &problem),
            -1111);
  EXPECT_EQ(problem, kPolySelfCrossing);
}

}  // namespace

}  // namespace polygon_check_test
