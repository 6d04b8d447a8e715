// The transform of one contour of a polygon element: the polygon arrays grown by copies of a contour
// (with their arcs) and the per-point data that follow. The Edit menu's commands on a picked hole are
// tested with the other transform commands (xform_commands_test.cpp).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "database/record_layouts.h"
#include "edit/contour_xform.h"
#include "edit/edit_xform.h"

namespace contour_xform_test {

namespace {

// A polygon of a 10 m square (contour 1) and a 1 m square hole at (2, 2) whose first edge is an arc.
struct Poly {
  std::vector<Coord> coords{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                            {2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}};
  std::vector<int32_t> ends{0, 5, 10};
  std::vector<PolyArc> arcs{{1, 2, 0.5}, {6, 7, 0.25}};
};

TEST(ContourArrays, CopiesOfAHoleFollowThePolygonWithTheirArcs) {
  Poly p;
  ASSERT_TRUE(AppendContourCopies(&p.coords, &p.ends, &p.arcs, 2, 3));
  EXPECT_EQ(p.ends, (std::vector<int32_t>{0, 5, 10, 15, 20, 25}));
  ASSERT_EQ(p.coords.size(), 26u);
  for (int32_t j = 1; j <= 3; ++j) {
    for (int32_t k = 1; k <= 5; ++k) {
      EXPECT_EQ(p.coords[5 + 5 * j + k].x, p.coords[5 + k].x) << j << " " << k;
      EXPECT_EQ(p.coords[5 + 5 * j + k].y, p.coords[5 + k].y) << j << " " << k;
    }
  }
  // The hole's arc once more in every copy, with its indexes in the copy; the outline's arc alone.
  ASSERT_EQ(p.arcs.size(), 5u);
  EXPECT_EQ(p.arcs[2].begInd, 11);
  EXPECT_EQ(p.arcs[2].endInd, 12);
  EXPECT_EQ(p.arcs[4].begInd, 21);
  EXPECT_EQ(p.arcs[4].arcAng, 0.25);
  EXPECT_EQ(CountArcsInRange(p.arcs.data(), 5, 6, 10), 1);
  EXPECT_EQ(CountArcsInRange(p.arcs.data(), 5, 1, 26), 5);
}

TEST(ContourArrays, RefusedCopiesLeaveThePolygonAlone) {
  struct Case {
    const char* what;
    int32_t contour;
    int32_t n;
    void (*spoil)(Poly*);
  };
  const Case cases[] = {
      {"no such contour", 3, 1, nullptr},
      {"no copies", 2, 0, nullptr},
      {"past the point limit", 2, kMaxContourPoints / 5, nullptr},
      {"ends that do not reach the last point", 2, 1, [](Poly* p) { p->ends[2] = 9; }},
      {"ends that fall back", 2, 1, [](Poly* p) { p->ends[1] = 0; }},
      {"an arc outside the points", 2, 1, [](Poly* p) { p->arcs[1].endInd = 40; }},
  };
  for (const Case& c : cases) {
    Poly p;
    if (c.spoil != nullptr) c.spoil(&p);
    const Poly before = p;
    EXPECT_FALSE(AppendContourCopies(&p.coords, &p.ends, &p.arcs, c.contour, c.n)) << c.what;
    EXPECT_EQ(p.coords.size(), before.coords.size()) << c.what;
    EXPECT_EQ(p.ends, before.ends) << c.what;
    EXPECT_EQ(p.arcs.size(), before.arcs.size()) << c.what;
  }
}

TEST(ContourArrays, AMirroredContourNegatesOnlyItsOwnArcs) {
  Poly p;
  SetMirrorXform(Coord{0, 0}, 0.0);
  XformContourCopies(&p.coords, p.ends, &p.arcs, 2, 0, 1, true);
  ClearEditXform();
  EXPECT_EQ(p.arcs[0].arcAng, 0.5);
  EXPECT_EQ(p.arcs[1].arcAng, -0.25);
  EXPECT_EQ(p.coords[6].y, -2.0);
  EXPECT_EQ(p.coords[2].y, 0.0) << "the outline stays";
}

TEST(ContourArrays, CopiesAreMovedStepByStep) {
  Poly p;
  ASSERT_TRUE(AppendContourCopies(&p.coords, &p.ends, &p.arcs, 2, 2));
  SetMoveXform(Coord{1, 0});
  XformContourCopies(&p.coords, p.ends, &p.arcs, 2, 3, 2, false);
  EXPECT_EQ(CurEditXform().vector.x, 1.0) << "the vector is given back";
  ClearEditXform();
  EXPECT_EQ(p.coords[6].x, 2.0) << "the source stays";
  EXPECT_EQ(p.coords[11].x, 3.0);
  EXPECT_EQ(p.coords[16].x, 4.0);
}

TEST(ContourArrays, PointDataGrowWithRepeatedOrZeroEntries) {
  // Entries of 4 bytes for 10 points: entry i holds i.
  std::vector<uint8_t> data(11 * 4);
  for (int32_t i = 0; i <= 10; ++i) std::memcpy(data.data() + i * 4, &i, 4);
  std::vector<uint8_t> zero = data;
  ASSERT_TRUE(GrowPointData(&data, 4, 10, 6, 5, 2, true));
  ASSERT_EQ(data.size(), 21u * 4);
  const int32_t expect[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 6, 7, 8, 9, 10, 6, 7, 8, 9, 10};
  for (int32_t i = 0; i <= 20; ++i) {
    int32_t v;
    std::memcpy(&v, data.data() + i * 4, 4);
    EXPECT_EQ(v, expect[i]) << i;
  }
  ASSERT_TRUE(GrowPointData(&zero, 4, 10, 6, 5, 1, false));
  int32_t last;
  std::memcpy(&last, zero.data() + 15 * 4, 4);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(GrowPointData(&zero, 4, 10, 8, 5, 1, true)) << "a contour past the points";
}

}  // namespace

}  // namespace contour_xform_test
