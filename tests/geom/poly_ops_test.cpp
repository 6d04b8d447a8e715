// The polygon set operations: relations, union, intersection, difference and normalisation on tables
// of cases, callbacks and limits, and a randomized check of results against inclusion-exclusion of
// areas and a raster of sample points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geom/poly_ops.h"
#include "geom/poly_tests.h"
#include "platform/toolbox/memory.h"
#include "poly_test_support.h"
#include "support/test_output.h"

namespace poly_ops_test {

using namespace poly_support;

// InitPolyOps also puts the default tolerances back, so a test that changes them does not affect
// the next one. The memory ceiling is lifted in TearDown because a failed ASSERT leaves a test
// before its own reset.
class PolyOps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitPolyOps(), 0); }
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    FreePolyOps();
  }
};

// -99 marks a value no operation has set: a code or relation left at -99 fails the comparisons
// instead of passing for a 0.
struct OpResult {
  int16_t code = -99;
  int16_t relation = -99;
  Results out;
};

// The relation call takes no sink, so its out stays empty. An op outside the four cases leaves
// both codes at -99.
OpResult RunOp(int16_t op, Poly& a, Poly& b) {
  OpResult r;
  switch (op) {
    case kPolyOpRelation: r.code = PolyRelation(Src(a), Src(b), &r.relation); break;
    case kPolyOpUnion: r.code = PolyUnion(Src(a), Src(b), Sink(r.out), &r.relation); break;
    case kPolyOpIntersect: r.code = PolyIntersect(Src(a), Src(b), Sink(r.out), &r.relation); break;
    case kPolyOpDifference: r.code = PolyDifference(Src(a), Src(b), Sink(r.out), &r.relation); break;
    default: break;
  }
  return r;
}

// Normalisation has a single operand and reports no relation, so that field keeps its -99.
OpResult Normalize(Poly& p) {
  OpResult r;
  r.code = PolyNormalize(Src(p), Sink(r.out));
  return r;
}

TEST_F(PolyOps, RelationsAndResultsOfSquares) {
  struct Case {
    const char* what;
    std::vector<std::vector<Coord>> a, b;
    int16_t relation;
    // In this table a union is written for shared and crossing pairs, an intersection for crossing
    // pairs only, and a difference for crossing pairs and for B inside A. Elsewhere the relation
    // alone tells the caller which input, if any, is the answer.
    double unionArea, interArea, diffArea;  // -1: nothing written
    int unionPolys;
    int unionVerts;  // of the first union polygon, -1 not checked
  };
  // For B covering A's hole, A is 16 - 4 = 12 and B is 9. They share 9 - 4 = 5, so the union is 12
  // + 9 - 5 = 16 and the difference 12 - 5 = 7. B fills the hole, which leaves a plain outline of
  // 4 vertices.
  const Case cases[] = {
      {"sharing an edge", {Rect(0, 0, 1, 1)}, {Rect(1, 0, 2, 1)}, kPolyRelShared, 2, -1, -1, 1, 4},
      {"sharing part of an edge", {Rect(0, 0, 1, 1)}, {Rect(1, 0.5, 2, 2)}, kPolyRelShared, 2.5, -1, -1, 1, 8},
      {"touching at a corner", {Rect(0, 0, 1, 1)}, {Rect(1, 1, 2, 2)}, kPolyRelTouch, -1, -1, -1, 0, -1},
      {"a corner on an edge", {Rect(0, 0, 1, 1)}, {{{1, 0.5}, {2, 0}, {2, 1}}}, kPolyRelTouch, -1, -1, -1, 0, -1},
      {"apart", {Rect(0, 0, 1, 1)}, {Rect(3, 0, 4, 1)}, kPolyRelApart, -1, -1, -1, 0, -1},
      {"apart within the boxes", {{{0, 0}, {4, 0}, {0, 4}}}, {Rect(3, 3, 4, 4)}, kPolyRelApart, -1, -1, -1, 0, -1},
      {"B inside A", {Rect(0, 0, 4, 4)}, {Rect(1, 1, 2, 2)}, kPolyRelBInA, -1, -1, 15, 0, -1},
      {"A inside B", {Rect(1, 1, 2, 2)}, {Rect(0, 0, 4, 4)}, kPolyRelAInB, -1, -1, -1, 0, -1},
      {"B inside A touching its edge", {Rect(0, 0, 4, 4)}, {Rect(0, 1, 2, 2)}, kPolyRelBInA, -1, -1, 14, 0, -1},
      {"identical", {Rect(0, 0, 1, 1)}, {Rect(0, 0, 1, 1)}, kPolyRelSame, -1, -1, -1, 0, -1},
      {"identical, other start and order", {Rect(0, 0, 1, 1)}, {Reversed(Rect(1, 1, 0, 0))}, kPolyRelSame, -1, -1, -1, 0, -1},
      {"overlapping", {Rect(0, 0, 2, 2)}, {Rect(1, 1, 3, 3)}, kPolyRelCross, 7, 1, 3, 1, 8},
      {"collinear edges", {Rect(0, 0, 2, 1)}, {Rect(1, 0, 3, 1)}, kPolyRelCross, 3, 1, 1, 1, 4},
      {"a cross", {Rect(0, 1, 3, 2)}, {Rect(1, 0, 2, 3)}, kPolyRelCross, 5, 1, 2, 1, 12},
      {"through the hole",
       {Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))}, {Rect(2, 1.5, 5, 2.5)}, kPolyRelCross, 14, 1, 11, 1, -1},
      {"filling the hole",
       {Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))}, {Rect(1, 1, 3, 3)}, kPolyRelShared, 16, -1, -1, 1, 4},
      {"A's hole inside B",
       {Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))}, {Rect(0, 0, 4, 4)}, kPolyRelAInB, -1, -1, -1, 0, -1},
      {"B covering A's hole and more",
       {Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))}, {Rect(0.5, 0.5, 3.5, 3.5)}, kPolyRelCross, 16, 5, 7, 1, 4},
  };
  for (const Case& c : cases) {
    Poly a = MakePoly(c.a), b = MakePoly(c.b);
    const OpResult rel = RunOp(kPolyOpRelation, a, b);
    EXPECT_EQ(rel.code, 0) << c.what;
    EXPECT_EQ(rel.relation, c.relation) << c.what;
    // The same a and b go through all the calls, so an operation that altered its inputs would
    // show up in the later results.
    const OpResult u = RunOp(kPolyOpUnion, a, b), i = RunOp(kPolyOpIntersect, a, b), d = RunOp(kPolyOpDifference, a, b);
    // Each operation reports the relation as well, and it has to match the relation-only call even
    // where nothing is written.
    for (const OpResult* r : {&u, &i, &d}) {
      EXPECT_EQ(r->code, 0) << c.what;
      EXPECT_EQ(r->relation, c.relation) << c.what;
    }
    auto checkArea = [&](Results out, double want, const char* op) {
      if (want < 0) {
        EXPECT_TRUE(out.polys.empty()) << c.what << ": " << op << " writes nothing";
      } else {
        EXPECT_NEAR(Area(out), want, 1e-9) << c.what << ": " << op;
      }
    };
    checkArea(u.out, c.unionArea, "union");
    checkArea(i.out, c.interArea, "intersection");
    checkArea(d.out, c.diffArea, "difference");
    EXPECT_EQ(static_cast<int>(u.out.polys.size()), c.unionPolys) << c.what;
    if (c.unionVerts >= 0 && !u.out.polys.empty()) {
      EXPECT_EQ(static_cast<int>(u.out.polys[0].v.size()), c.unionVerts) << c.what;
    }
    // The relation is the same with the arguments swapped, with A and B's roles exchanged.
    const OpResult swapped = RunOp(kPolyOpRelation, b, a);
    // Only the two containment relations name a side; the others are symmetric and must come back
    // unchanged.
    const int16_t want = c.relation == kPolyRelBInA ? kPolyRelAInB : (c.relation == kPolyRelAInB ? kPolyRelBInA : c.relation);
    EXPECT_EQ(swapped.relation, want) << c.what << " swapped";
  }
}

// Containment normally leaves the answer to the caller, but A less a nested B is neither input, so
// this one is written out, with B's outline as the hole.
TEST_F(PolyOps, DifferenceOfANestedSquareIsOnePolygonWithAHole) {
  Poly big = MakePoly({Rect(0, 0, 4, 4)}), small = MakePoly({Rect(1, 1, 2, 2)});
  const OpResult d = RunOp(kPolyOpDifference, big, small);
  ASSERT_EQ(d.code, 0);
  EXPECT_EQ(d.relation, kPolyRelBInA);
  Results out = d.out;
  ASSERT_EQ(out.polys.size(), 1u);
  Poly& p = out.polys[0];
  EXPECT_EQ(ContourCount(p), 2);
  EXPECT_NE(p.v[4].flags & kPolyVertHoleStart, 0) << "the hole's first vertex";
  EXPECT_EQ(p.d.first, 0);
  // first and last are inclusive vertex indices: 4 outline vertices and then 4 of the hole make 0
  // to 7.
  EXPECT_EQ(p.d.last, 7);
  EXPECT_EQ(p.d.flags & kPolyDescReversed, 0);
  double holes = 0.0;
  // PolyArea returns twice the area: 2 x (16 - 1) = 30 net of the hole, and 2 x 1 = 2 for the hole
  // itself.
  EXPECT_DOUBLE_EQ(PolyArea(Src(p), &holes), 30.0);
  EXPECT_DOUBLE_EQ(holes, 2.0);
  // 0 means inside and 1 outside; a point in the hole counts as outside.
  EXPECT_EQ(PointInPolygon(Src(p), {1.5, 1.5}, false), 1);
  EXPECT_EQ(PointInPolygon(Src(p), {3, 3}, false), 0);
}

TEST_F(PolyOps, ResultsCarryTheSourceDescriptionAndVertexValues) {
  Poly a = MakePoly({Rect(0, 0, 2, 2)}), b = MakePoly({Rect(1, 1, 3, 3)});
  // Of these bits only 0x40 is to survive into the result: the reversed mark describes the
  // source's orientation, and results are written with their own.
  a.d.flags = 0x41 | kPolyDescReversed;
  a.d.spare = 12;
  a.d.value = 345;
  const OpResult u = RunOp(kPolyOpUnion, a, b);
  ASSERT_EQ(u.out.polys.size(), 1u);
  const Poly& p = u.out.polys[0];
  EXPECT_EQ(p.d.flags, 0x40);
  EXPECT_EQ(p.d.spare, 12);
  EXPECT_EQ(p.d.value, 345);
  // The box is that of the result and not a copy of A's, which ends at 2.
  EXPECT_DOUBLE_EQ(p.d.xMax, 3.0);
  EXPECT_DOUBLE_EQ(p.d.yMin, 0.0);
  // The corner (0, 0) of A keeps its value; B's corner (3, 3) its own.
  for (const PolyVertex& v : p.v) {
    // The corners where the outlines cross belong to neither input, so only original corners are
    // compared.
    if (v.x == 0 && v.y == 0) {
      EXPECT_EQ(v.value, 0.0f);
    }
    if (v.x == 3 && v.y == 3) {
      EXPECT_EQ(v.value, 2.0f);
    }
  }
  EXPECT_NE(p.v.back().flags & kPolyVertContourEnd, 0);
}

// A caller that never splits by a plane keeps 32-byte records: nothing reads past a record's head
// (the last record ends the caller's block, where a read of z would overflow it).
struct HeadRecords {
  std::vector<char> bytes;
  PolyDesc d{};
};

// The negative test comes first, since the cast to size_t would turn -1 into a huge index. With 4
// records of 32 bytes, index 3 ends exactly at byte 128 and is served, while index 4 would need
// 160 and gets null.
const PolyVertex* HeadAt(void* ctx, int32_t i) {
  auto* h = static_cast<HeadRecords*>(ctx);
  if (i < 0 || static_cast<size_t>(i + 1) * kPolyVertexHeadSize > h->bytes.size()) return nullptr;
  return reinterpret_cast<const PolyVertex*>(h->bytes.data() + static_cast<size_t>(i) * kPolyVertexHeadSize);
}

// Copies just the leading bytes of each vertex and packs them without gaps, so a record's
// successor, or the end of the block, follows its head directly.
HeadRecords HeadsOf(const Poly& p) {
  HeadRecords h;
  h.bytes.resize(p.v.size() * kPolyVertexHeadSize);
  for (size_t k = 0; k < p.v.size(); ++k) std::memcpy(&h.bytes[k * kPolyVertexHeadSize], &p.v[k], kPolyVertexHeadSize);
  h.d = p.d;
  return h;
}

TEST_F(PolyOps, ThirtyTwoByteVertexRecordsAreEnough) {
  Poly pa = MakePoly({Rect(0, 0, 2, 2)}), pb = MakePoly({Rect(1, 1, 3, 3)});
  HeadRecords a = HeadsOf(pa), b = HeadsOf(pb);
  // The sources hold pointers to a and b, which therefore have to outlive every call below.
  const PolySource sa{&a.d, HeadAt, &a}, sb{&b.d, HeadAt, &b};
  Results out;
  int16_t rel = -1;
  ASSERT_EQ(PolyUnion(sa, sb, Sink(out), &rel), 0);
  EXPECT_EQ(rel, kPolyRelCross);
  EXPECT_NEAR(Area(out), 7.0, 1e-12);
  Results norm;
  ASSERT_EQ(PolyNormalize(sa, Sink(norm)), 0);
  EXPECT_NEAR(Area(norm), 4.0, 1e-12);
  EXPECT_EQ(PointInPolygon(sa, {1.9, 1.9}, false), 0);
  EXPECT_DOUBLE_EQ(PolyArea(sa, nullptr), 8.0);
}

// The code names the operand at fault: 2 for the first, 3 for the second. Normalisation, with one
// operand, answers 2.
TEST_F(PolyOps, LoadingRefusesUnusableOutlines) {
  Poly square = MakePoly({Rect(0, 0, 1, 1)});
  Poly two = MakePoly({{{0, 0}, {1, 0}}});
  Poly repeated = MakePoly({{{0, 0}, {1, 0}, {1, 0}, {0, 0}}});
  Poly flat = MakePoly({{{0, 0}, {1, 0}, {2, 0}}});
  Poly nan = MakePoly({{{0, 0}, {1, 0}, {NAN, 1}}});
  Poly inf = MakePoly({Rect(0, 0, 1, 1)});
  inf.v[2].y = INFINITY;
  // The boxes are set by hand to the square's own, so the pair cannot be dismissed as apart by its
  // boxes and the vertices have to be judged.
  for (Poly* bad : {&two, &repeated, &flat, &nan, &inf}) {
    bad->d.xMin = bad->d.yMin = 0;
    bad->d.xMax = bad->d.yMax = 1;
    Results out;
    int16_t rel = -1;
    EXPECT_EQ(PolyUnion(Src(*bad), Src(square), Sink(out), &rel), 2);
    EXPECT_EQ(PolyUnion(Src(square), Src(*bad), Sink(out), &rel), 3);
    EXPECT_EQ(PolyNormalize(Src(*bad), Sink(out)), 2);
    EXPECT_TRUE(out.polys.empty());
  }
  // A nil vertex, and an index range the caller's storage does not hold.
  Poly shortDesc = MakePoly({Rect(0, 0, 1, 1)});
  // Only indices 0 to 3 exist, so reading on towards 10 runs into the missing vertices.
  shortDesc.d.last = 10;
  int16_t rel = -1;
  EXPECT_EQ(PolyRelation(Src(square), Src(shortDesc), &rel), 3);
  // A hole of two vertices is left out; the outline stays.
  Poly holeOfTwo = MakePoly({Rect(0, 0, 4, 4), {{1, 1}, {2, 2}}});
  // Had the two-point hole counted as a defect of the whole polygon, the code would not be 0; the
  // full 16 shows it left no trace.
  const OpResult n = Normalize(holeOfTwo);
  EXPECT_EQ(n.code, 0);
  Results out = n.out;
  EXPECT_NEAR(Area(out), 16.0, 1e-12);
}

TEST_F(PolyOps, NormalizeTable) {
  struct Case {
    const char* what;
    std::vector<std::vector<Coord>> contours;
    // When false, the contours are passed without hole marks, so each counts as an outline: the
    // two touching squares merge into one of area 2, and those meeting at a corner stay two.
    bool holeFlags;
    int16_t code;
    int polys;
    double area;
    int firstVerts;
  };
  // The spike out to (3, 1) and back encloses no area, and the points left at (2, 1) lie on a
  // straight edge, so 4 vertices remain. The figure eight crosses itself and is refused with 4.
  const Case cases[] = {
      {"figure eight", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, true, 4, 0, 0, 0},
      {"clockwise square", {Reversed(Rect(0, 0, 1, 1))}, true, 0, 1, 1, 4},
      {"two touching contours", {Rect(0, 0, 1, 1), Rect(1, 0, 2, 1)}, false, 0, 1, 2, 4},
      {"two contours meeting at a corner", {Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)}, false, 0, 2, 2, 4},
      {"outline with a hole", {Rect(0, 0, 4, 4), Rect(1, 1, 2, 2)}, true, 0, 1, 15, 4},
      {"a hole touching the outline", {Rect(0, 0, 4, 4), Reversed(Rect(0, 1, 2, 2))}, true, 0, 1, 14, -1},
      {"a vertex 0.00002 off a straight edge", {{{0, 0}, {1, 0.00002}, {2, 0}, {2, 2}, {0, 2}}}, true, 0, 1, 4.00002, 4},
      {"repeated and collinear points", {{{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}}, true, 0, 1, 4, 4},
      {"a spike", {{{0, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1}, {2, 2}, {0, 2}}}, true, 0, 1, 4, 4},
  };
  for (const Case& c : cases) {
    Poly p = MakePoly(c.contours, c.holeFlags);
    OpResult r = Normalize(p);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(static_cast<int>(r.out.polys.size()), c.polys) << c.what;
    if (c.polys == 0) continue;
    EXPECT_NEAR(Area(r.out), c.area, 1e-4) << c.what;
    if (c.firstVerts >= 0 && !r.out.polys.empty()) {
      // The holes are taken off at 4 vertices each to leave the outline's count: the outline with
      // a hole has 8 in all, 8 - 4 x 1 = 4.
      EXPECT_EQ(static_cast<int>(r.out.polys[0].v.size()) - 4 * (ContourCount(r.out.polys[0]) - 1), c.firstVerts)
          << c.what;
    }
    for (Poly& q : r.out.polys) {
      EXPECT_GT(PolyArea(Src(q), nullptr), 0.0) << c.what << ": outlines counter-clockwise";
      // The point 0.00002 off the edge lies within the tolerance and has to be gone, not merely
      // moved into a count that happens to fit.
      for (const PolyVertex& v : q.v) EXPECT_FALSE(v.x == 1 && v.y == 0.00002) << c.what;
    }
  }
}

// The gap is 0.00005: less than the default PolyEps of 0.0001, so the squares share an edge, but
// more than the 0.000001 set next, so they are apart.
TEST_F(PolyOps, TolerancesDecideContactAndAreCheckedWhenSet) {
  Poly a = MakePoly({Rect(0, 0, 1, 1)}), b = MakePoly({Rect(1.00005, 0, 2, 1)});
  EXPECT_EQ(RunOp(kPolyOpRelation, a, b).relation, kPolyRelShared) << "within PolyEps";
  ASSERT_EQ(SetPolyTolerances(0.000001, 0.0000001, 0.0000001, 500), 0);
  EXPECT_EQ(RunOp(kPolyOpRelation, a, b).relation, kPolyRelApart);
  // A NaN, negative or infinite argument is refused as a whole. The two reads after these calls
  // show that the values set before still hold.
  EXPECT_EQ(SetPolyTolerances(NAN, 0.00001, 0.00001, 50), -1111);
  EXPECT_EQ(SetPolyTolerances(0.0001, -1, 0.00001, 50), -1111);
  EXPECT_EQ(SetPolyTolerances(0.0001, 0.00001, 0.00001, INFINITY), -1111);
  EXPECT_DOUBLE_EQ(PolyEps(), 0.000001);
  EXPECT_DOUBLE_EQ(PolyShortInv(), 500);
  ASSERT_EQ(InitPolyOps(), 0);
  EXPECT_DOUBLE_EQ(PolyEps(), 0.0001);
  EXPECT_DOUBLE_EQ(PolyMinLen(), 0.00001);
  EXPECT_DOUBLE_EQ(PolyFineEps(), 0.00001);
  // A short edge switches to the fine tolerance for the operation, and back afterwards.
  Poly tiny = MakePoly({{{0, 0}, {0.01, 0}, {0.01, 1}, {0, 1}}});
  Poly beside = MakePoly({Rect(0.01005, 0, 1, 1)});
  EXPECT_EQ(RunOp(kPolyOpRelation, tiny, beside).relation, kPolyRelApart);
  EXPECT_TRUE(PolyShortEdgeSeen());
  EXPECT_DOUBLE_EQ(PolyEps(), 0.0001);
}

TEST_F(PolyOps, RetainedBGivesTheResultsOfFreshCalls) {
  Poly b = MakePoly({Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 2, 2))});
  // Against B these give one case each: crossing its corner, lying in its solid part, lying in its
  // hole (which counts as apart), and sharing its right edge.
  std::vector<Poly> as = {MakePoly({Rect(3, 3, 5, 5)}), MakePoly({Rect(2.5, 2.5, 3, 3)}),
                          MakePoly({Rect(1.2, 1.2, 1.8, 1.8)}), MakePoly({Rect(4, 0, 5, 4)})};
  // Reference values are taken with retention off, before the flag is set, so the retained runs
  // are compared with independent loads.
  std::vector<int16_t> fresh;
  std::vector<double> freshArea;
  for (Poly& a : as) {
    fresh.push_back(RunOp(kPolyOpRelation, a, b).relation);
    OpResult u = RunOp(kPolyOpUnion, a, b);
    freshArea.push_back(Area(u.out));
  }
  EXPECT_EQ(fresh, (std::vector<int16_t>{kPolyRelCross, kPolyRelAInB, kPolyRelApart, kPolyRelShared}));
  SetPolyRetainFirst(true);
  // The second round meets a B that has already been through relations and unions with every A,
  // which would expose retained data changed by an earlier operation.
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < as.size(); ++k) {
      EXPECT_EQ(RunOp(kPolyOpRelation, as[k], b).relation, fresh[k]) << k;
      OpResult u = RunOp(kPolyOpUnion, as[k], b);
      EXPECT_NEAR(Area(u.out), freshArea[k], 1e-12) << k;
    }
  }
  // Another B with the flag set is loaded afresh.
  Poly other = MakePoly({Rect(10, 10, 11, 11)});
  EXPECT_EQ(RunOp(kPolyOpRelation, as[0], other).relation, kPolyRelApart);
  // This square crosses the new B but is far from the old one, so a stale retained B would answer
  // apart. The check before it could not tell the two.
  Poly near = MakePoly({Rect(10.5, 10.5, 12, 12)});
  EXPECT_EQ(RunOp(kPolyOpRelation, near, other).relation, kPolyRelCross);
  // The flag outlives the calls, so it is cleared for the tests that follow.
  SetPolyRetainFirst(false);
}

TEST_F(PolyOps, ANonZeroCallbackResultStopsTheOutput) {
  Poly a = MakePoly({Rect(0, 0, 2, 2)}), b = MakePoly({Rect(1, 1, 3, 3)});
  Results out;
  // The sink gives up after two vertices. Its 7 comes back as the operation's code, the two
  // vertices stay in cur, and no polygon is completed.
  out.stopAfter = 2;
  int16_t rel = -1;
  EXPECT_EQ(PolyUnion(Src(a), Src(b), Sink(out), &rel), 7);
  EXPECT_EQ(out.cur.v.size(), 2u);
  EXPECT_TRUE(out.polys.empty());
  // polyOut's answer too.
  Results none;
  // This polygon callback leaves cur alone, so the vertices pile up: 4 means one square was
  // delivered, and going on to the second would have made 8.
  const PolySink stopPoly{CollectVertex, &none, [](void*, PolyDesc*, const PolyDesc*) -> int16_t { return -3; }, nullptr};
  // Without hole marks the squares stay two separate outlines, giving the callback's answer a
  // second polygon to prevent.
  Poly two = MakePoly({Rect(0, 0, 1, 1), Rect(5, 0, 6, 1)}, false);
  EXPECT_EQ(PolyNormalize(Src(two), stopPoly), -3);
  EXPECT_EQ(none.cur.v.size(), 4u) << "stopped after the first polygon";
}

TEST_F(PolyOps, MemoryFailureWritesNothing) {
  // Two combs of 2,000 vertices each need more than the room left.
  std::vector<Coord> combA, combB;
  // Each tooth of combA is 2 wide, 9 high and 4 from the next, standing on a base from y = 0 to 1.
  for (int k = 0; k < 500; ++k) {
    combA.push_back({4.0 * k, 1});
    combA.push_back({4.0 * k, 10});
    combA.push_back({4.0 * k + 2, 10});
    combA.push_back({4.0 * k + 2, 1});
  }
  combA.push_back({2000, 1});
  combA.push_back({2000, 0});
  combA.push_back({0, 0});
  // combB is combA mirrored top to bottom and moved by 1. Its teeth hang down over x = 4k + 1 to
  // 4k + 3, so each overlaps one of combA's by 1 x 9, and the tips of either comb meet the other's
  // base edge to edge.
  for (const Coord& c : combA) combB.push_back({c.x + 1, 11 - c.y});
  Poly a = MakePoly({combA}), b = MakePoly({combB});
  // Arrays already grown by an earlier operation could be enough for this one, so they are
  // released first; the ceiling then leaves 4096 bytes above what is in use.
  FreePolyOps();
  ASSERT_EQ(InitPolyOps(), 0);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 4096);
  Results out;
  int16_t rel = -1;
  EXPECT_EQ(PolyUnion(Src(a), Src(b), Sink(out), &rel), -108);
  // cur is checked too: the failure has to come before the first vertex is sent, not midway
  // through a polygon.
  EXPECT_TRUE(out.polys.empty() && out.cur.v.empty());
  // With the ceiling lifted the same call succeeds, so the failure left no half-built state
  // behind.
  tb::SetMemoryCeiling(0);
  const OpResult u = RunOp(kPolyOpUnion, a, b);
  EXPECT_EQ(u.code, 0);
  EXPECT_EQ(u.relation, kPolyRelCross);
  // The combs' areas: inclusion-exclusion.
  Results ua = u.out;
  const OpResult i = RunOp(kPolyOpIntersect, a, b);
  Results ia = i.out;
  // Each comb covers 2000 + 500 x 18 = 11000 and they share 500 x 9 = 4500, so the union should be
  // 17500. The mirroring makes the combs turn opposite ways, hence the absolute values.
  EXPECT_NEAR(Area(ua) + Area(ia), std::fabs(Area(a)) + std::fabs(Area(b)), 1e-6);
  // An operation after FreePolyOps makes its arrays again.
  FreePolyOps();
  // InitPolyOps is deliberately not called in between.
  EXPECT_EQ(RunOp(kPolyOpRelation, a, b).relation, kPolyRelCross);
}

// ------------------------------------------------------------------------------------------------
// Random pairs: areas by inclusion-exclusion, and every sample point of a raster where the inputs'
// membership says it should be.

struct Pair {
  // Both forms of each polygon are kept: the vertex records go to the operations, the plain rings
  // to DistToEdges and the oracle file.
  Poly a, b;
  std::vector<std::vector<Coord>> ca, cb;
};

// A is drawn before B from the shared generator. Changing the order or number of draws changes
// every later pair of a seeded run.
Pair RandomPair(std::mt19937& rng, double size) {
  Pair p;
  p.ca = RandomPolygon(rng, size);
  p.cb = RandomPolygon(rng, size);
  p.a = MakePoly(p.ca);
  p.b = MakePoly(p.cb);
  return p;
}

// Distance from pt to the nearest edge of any ring, holes included. The rings do not repeat their
// first point, so the index wraps to form the closing edge.
double DistToEdges(const std::vector<std::vector<Coord>>& poly, Coord pt) {
  double best = 1e300;
  for (const auto& ring : poly) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const Coord a = ring[i], b = ring[(i + 1) % ring.size()];
      const double dx = b.x - a.x, dy = b.y - a.y;
      double t = ((pt.x - a.x) * dx + (pt.y - a.y) * dy) / (dx * dx + dy * dy);
      // Keeps the foot of the perpendicular on the edge. For (0, 0) to (4, 0) and the point (7,
      // 4), t = 28 / 16 = 1.75 becomes 1, and the distance is taken to the end point: 5. An edge
      // of length zero gives NaN, which fmin drops in favour of 1.
      t = std::fmax(0.0, std::fmin(1.0, t));
      best = std::fmin(best, std::hypot(a.x + t * dx - pt.x, a.y + t * dy - pt.y));
    }
  }
  return best;
}

TEST_F(PolyOps, RandomPairsAgreeWithAreasAndARaster) {
  std::mt19937 rng(20261217);
  int crossed = 0, shared = 0;
  for (int n = 0; n < 300; ++n) {
    // Small grids make shared and collinear edges common.
    Pair p = RandomPair(rng, n % 3 == 0 ? 10.0 : 20.0);
    const std::string what = "pair " + std::to_string(n);
    OpResult u = RunOp(kPolyOpUnion, p.a, p.b), i = RunOp(kPolyOpIntersect, p.a, p.b), d = RunOp(kPolyOpDifference, p.a, p.b);
    ASSERT_EQ(u.code, 0) << what;
    ASSERT_EQ(i.code, 0) << what;
    ASSERT_EQ(d.code, 0) << what;
    const int16_t rel = u.relation;
    crossed += rel == kPolyRelCross;
    shared += rel == kPolyRelShared;
    const double areaA = Area(p.a), areaB = Area(p.b);
    // What the engine leaves to the caller, by the relation.
    const double areaU = !u.out.polys.empty() ? Area(u.out)
                         : rel == kPolyRelBInA || rel == kPolyRelSame ? areaA
                         : rel == kPolyRelAInB ? areaB : areaA + areaB;
    // With nothing written, the intersection is the inner polygon when one lies in the other, A
    // when they are the same, and empty for pairs that are apart, touching or sharing an edge.
    const double areaI = !i.out.polys.empty() ? Area(i.out)
                         : rel == kPolyRelBInA ? areaB
                         : rel == kPolyRelAInB || rel == kPolyRelSame ? areaA : 0.0;
    // Nothing remains when A is covered by B; a B that takes nothing away leaves the whole of A.
    const double areaD = !d.out.polys.empty() ? Area(d.out)
                         : rel == kPolyRelAInB || rel == kPolyRelSame ? 0.0 : areaA;
    // Every written contour has at least 3 vertices; outlines turn counter-clockwise, holes
    // clockwise, each hole inside its outline.
    for (OpResult* r : {&u, &i, &d}) {
      for (Poly& poly : r->out.polys) {
        size_t start = 0;
        int contour = 0;
        for (size_t k = 0; k < poly.v.size(); ++k) {
          // Contours lie one after another in v. Only the flagged last vertex triggers the checks,
          // which then cover start to k.
          if ((poly.v[k].flags & kPolyVertContourEnd) == 0) continue;
          EXPECT_GE(k - start + 1, 3u) << what;
          // Twice the signed area, positive for a counter-clockwise turn. The last vertex is
          // paired with the one at start, since results do not repeat it.
          double a2 = 0.0;
          for (size_t j = start; j <= k; ++j) {
            const PolyVertex& p0 = poly.v[j];
            const PolyVertex& p1 = poly.v[j == k ? start : j + 1];
            a2 += p0.x * p1.y - p1.x * p0.y;
          }
          EXPECT_TRUE(contour == 0 ? a2 > 0.0 : a2 < 0.0) << what << " contour " << contour;
          if (contour > 0) {
            // 2 stands for undecided, as for a hole vertex lying on the outline, so the search
            // moves on to the next vertex. If all of them lie on it, where stays 2 and the check
            // passes.
            int16_t where = 2;
            for (size_t j = start; j <= k && where == 2; ++j) {
              where = PointInPolygon(Src(poly), {poly.v[j].x, poly.v[j].y}, true);
            }
            EXPECT_NE(where, 1) << what << ": hole " << contour << " outside its outline";
          }
          start = k + 1;
          ++contour;
        }
      }
    }
    // Inclusion-exclusion: the overlap is counted once in the union and once in the intersection,
    // which equals A plus B. Likewise A splits into its difference and the intersection.
    EXPECT_NEAR(areaU + areaI, areaA + areaB, 1e-9) << what;
    EXPECT_NEAR(areaD + areaI, areaA, 1e-9) << what;
    // Sample points away from every edge.
    int bad = 0;
    // The odd offsets keep the samples off whole and half coordinates, where grid polygons have
    // their corners and straight edges.
    for (double y = 0.137; y < 20.5; y += 0.5) {
      for (double x = 0.219; x < 20.5; x += 0.5) {
        const Coord pt{x, y};
        // Close to an edge, snapping within the tolerance may put a point on either side, so such
        // samples prove nothing.
        if (DistToEdges(p.ca, pt) < 1e-3 || DistToEdges(p.cb, pt) < 1e-3) continue;
        const bool inA = PointInPolygon(Src(p.a), pt, false) == 0, inB = PointInPolygon(Src(p.b), pt, false) == 0;
        // Where nothing was written there is no polygon to sample; the relation is tested against
        // the membership instead, in the conditions that follow.
        if (!u.out.polys.empty() && (Where(u.out, pt) == 0) != (inA || inB)) ++bad;
        if (!i.out.polys.empty() && (Where(i.out, pt) == 0) != (inA && inB)) ++bad;
        if (!d.out.polys.empty() && (Where(d.out, pt) == 0) != (inA && !inB)) ++bad;
        if (rel == kPolyRelApart || rel == kPolyRelTouch || rel == kPolyRelShared) {
          if (inA && inB) ++bad;
        }
        if (rel == kPolyRelAInB && inA && !inB) ++bad;
        if (rel == kPolyRelBInA && inB && !inA) ++bad;
      }
    }
    EXPECT_EQ(bad, 0) << what;
  }
  // Guards against a run that passes because the random pairs hardly ever met.
  EXPECT_GT(crossed, 50);
  EXPECT_GT(shared, 0);
}

// Off the grid: random stars and rotated copies, so that crossings fall anywhere and edges nearly
// meet; areas agree within what snapping points within PolyEps can move.
TEST_F(PolyOps, RandomPairsOffTheGrid) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int n = 0; n < 300; ++n) {
    const std::string what = "pair " + std::to_string(n);
    std::vector<std::vector<Coord>> ca, cb;
    for (auto* c : {&ca, &cb}) {
      // Centres from 8 to 12 and radii from 3 to 7 keep every vertex between 1 and 19, inside the
      // raster sampled below.
      const Coord centre{8 + 4 * u(rng), 8 + 4 * u(rng)};
      const int points = 5 + static_cast<int>(u(rng) * 30);
      std::vector<Coord> ring;
      for (int k = 0; k < points; ++k) {
        const double ang = 6.283185307179586 * (k + 0.5 * u(rng)) / points;
        const double rad = 3 + 4 * u(rng);
        ring.push_back({centre.x + rad * std::cos(ang), centre.y + rad * std::sin(ang)});
      }
      c->push_back(ring);
      // The hole's corners are about 1.41 from the centre. Even with 5 points and the widest
      // angle, under 108 degrees, the outline stays at least 3 cos 54 = 1.76 away, so the hole
      // lies inside it.
      if (u(rng) < 0.5) c->push_back(Reversed(Rect(centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1)));
    }
    if (n % 5 == 0) {
      // B turned a hair about A's centre: nearly coinciding edges everywhere.
      cb = ca;
      // The turn is about (10, 10), and no vertex is farther from there than about 9.83, so none
      // moves by as much as 0.0001, the default PolyEps.
      const double t = 1e-5 * u(rng);
      for (auto& ring : cb) {
        // Both new coordinates are computed from the old point before the assignment, so y does
        // not use an x already turned.
        for (Coord& c : ring) c = {10 + (c.x - 10) * std::cos(t) - (c.y - 10) * std::sin(t), 10 + (c.x - 10) * std::sin(t) + (c.y - 10) * std::cos(t)};
      }
    }
    Poly a = MakePoly(ca), b = MakePoly(cb);
    OpResult un = RunOp(kPolyOpUnion, a, b), in = RunOp(kPolyOpIntersect, a, b), di = RunOp(kPolyOpDifference, a, b);
    // Combining the codes with OR gives 0 only if all three are 0.
    ASSERT_EQ(un.code | in.code | di.code, 0) << what;
    const int16_t rel = un.relation;
    const double areaA = Area(a), areaB = Area(b);
    const double areaU = !un.out.polys.empty() ? Area(un.out)
                         : rel == kPolyRelBInA || rel == kPolyRelSame ? areaA
                         : rel == kPolyRelAInB ? areaB : areaA + areaB;
    const double areaI = !in.out.polys.empty() ? Area(in.out)
                         : rel == kPolyRelBInA ? areaB
                         : rel == kPolyRelAInB || rel == kPolyRelSame ? areaA : 0.0;
    const double areaD = !di.out.polys.empty() ? Area(di.out)
                         : rel == kPolyRelAInB || rel == kPolyRelSame ? 0.0 : areaA;
    // Snapping moves points by less than PolyEps and drops nearly collinear ones: a band of that
    // width along the outlines.
    const double tol = 1e-3;
    EXPECT_NEAR(areaU + areaI, areaA + areaB, tol) << what;
    EXPECT_NEAR(areaD + areaI, areaA, tol) << what;
    int bad = 0;
    for (double y = 0.137; y < 20.5; y += 0.37) {
      for (double x = 0.219; x < 20.5; x += 0.37) {
        const Coord pt{x, y};
        if (DistToEdges(ca, pt) < 1e-3 || DistToEdges(cb, pt) < 1e-3) continue;
        const bool inA = PointInPolygon(Src(a), pt, false) == 0, inB = PointInPolygon(Src(b), pt, false) == 0;
        if (!un.out.polys.empty() && (Where(un.out, pt) == 0) != (inA || inB)) ++bad;
        if (!in.out.polys.empty() && (Where(in.out, pt) == 0) != (inA && inB)) ++bad;
        if (!di.out.polys.empty() && (Where(di.out, pt) == 0) != (inA && !inB)) ++bad;
      }
    }
    EXPECT_EQ(bad, 0) << what;
  }
}

// ------------------------------------------------------------------------------------------------
// The outside oracle's input: 2,000 seeded pairs with our relation and results as WKT, and random
// rings with the normalisation's result code (tests/oracles/poly_oracle.py checks them).

std::string Ring(const std::vector<Coord>& pts) {
  // Runs one step past the last point and wraps to the first, because WKT rings must be closed. 17
  // digits let the reader recover the exact doubles.
  std::string s = "(";
  char buf[64];
  for (size_t k = 0; k <= pts.size(); ++k) {
    const Coord& c = pts[k % pts.size()];
    std::snprintf(buf, sizeof buf, "%s%.17g %.17g", k == 0 ? "" : ", ", c.x, c.y);
    s += buf;
  }
  return s + ")";
}

// Splits the vertex list after each contour's flagged end. A new ring is opened as soon as one
// closes, so the empty one left at the end is removed.
std::vector<std::vector<Coord>> Contours(const Poly& p) {
  std::vector<std::vector<Coord>> out(1);
  for (const PolyVertex& v : p.v) {
    out.back().push_back({v.x, v.y});
    if ((v.flags & kPolyVertContourEnd) != 0) out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// Writes the outline first and then the holes, as WKT expects. The keyword is left off so that the
// text fits after POLYGON as well as inside a MULTIPOLYGON.
std::string PolygonWkt(const std::vector<std::vector<Coord>>& contours) {
  std::string s = "(";
  for (size_t c = 0; c < contours.size(); ++c) s += (c ? ", " : "") + Ring(contours[c]);
  return s + ")";
}

// EMPTY means that the operation wrote nothing, not that the set is empty; a reader needs the
// pair's rel line to tell which input stands for the result.
std::string MultiWkt(const Results& r) {
  if (r.polys.empty()) return "MULTIPOLYGON EMPTY";
  std::string s = "MULTIPOLYGON (";
  for (size_t k = 0; k < r.polys.size(); ++k) s += (k ? ", " : "") + PolygonWkt(Contours(r.polys[k]));
  return s + ")";
}

// Only the result codes are checked here; whether the geometry is right is left to the reader of
// the file. The fixed seed keeps the pairs the same from run to run.
TEST_F(PolyOps, WritesRandomPairsForTheOracle) {
  const std::string path = TestOutputPath("poly_oracle.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::mt19937 rng(107);
  for (int n = 0; n < 2000; ++n) {
    Pair p = RandomPair(rng, n % 4 == 0 ? 10.0 : 20.0);
    const OpResult r = RunOp(kPolyOpRelation, p.a, p.b);
    const OpResult u = RunOp(kPolyOpUnion, p.a, p.b), i = RunOp(kPolyOpIntersect, p.a, p.b), d = RunOp(kPolyOpDifference, p.a, p.b);
    ASSERT_EQ(r.code | u.code | i.code | d.code, 0) << n;
    // Seven lines per pair, with the inputs written from the original rings and not from the
    // vertex records the operations read.
    std::fprintf(f, "pair %d\nA POLYGON %s\nB POLYGON %s\nrel %d\nunion %s\ninter %s\ndiff %s\n", n,
                 PolygonWkt(p.ca).c_str(), PolygonWkt(p.cb).c_str(), r.relation, MultiWkt(u.out).c_str(),
                 MultiWkt(i.out).c_str(), MultiWkt(d.out).c_str());
  }
  // Rings of 4 to 7 random grid points: simple, touching themselves or crossing.
  std::uniform_int_distribution<int> coord(0, 8), count(4, 7);
  for (int n = 0; n < 500; ++n) {
    std::vector<Coord> ring;
    const int k = count(rng);
    for (int j = 0; j < k; ++j) ring.push_back({static_cast<double>(coord(rng)), static_cast<double>(coord(rng))});
    Poly p = MakePoly({ring});
    // Such a ring may well be refused, so the code is recorded and not asserted.
    const OpResult r = Normalize(p);
    std::fprintf(f, "ring %d\nR POLYGON %s\nnorm %d\n", n, PolygonWkt({ring}).c_str(), r.code);
  }
  std::fclose(f);
}

}  // namespace poly_ops_test
