// Pyramids and ruled surfaces: closed solids and open surfaces with their items, volumes against the
// solids' formulas, smooth points, texture reference vertices, wire models, null edges left out,
// non-planar faces split or dropped, mirrors, and the refused values.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"
#include "scripthost/pyramid_body.h"
#include "scripthost/ruled_body.h"

namespace pyramid_ruled_test {

namespace {

// Builds pyramids and ruled surfaces from short point lists and checks the stored vertices, edges
// and polygons, the body state and the measured volume. The Make helper of both fixtures empties
// the model and the body state before it builds, so the counts a test reads belong to its latest
// build. It then hands the lists to MakePyramid or MakeRuled, and the tests read the result
// through ItemsOf and MeasureBody. The mirror used by both groups is the initial transformation
// with one term negated and its status calculated again afterwards.
Transf Mirror() {
  Transf tr;
  InitTransf(&tr);
  tr.m22 = -1;
  CalcTransfStatus3D(&tr);
  return tr;
}

class PyramidTest : public BodyFixture {
 protected:
  // The point count comes from x, so y must be as long, and s too unless it is empty; an empty s
  // is passed as a null pointer. The model kind is set after the body state's reset.
  int16_t Make(std::vector<double> x, std::vector<double> y, std::vector<int16_t> s, double h, int16_t mask,
               const Transf* tr = nullptr, int16_t modelKind = 2, double ax = 0, double ay = 0) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    return MakePyramid(0, 1, -5, static_cast<int32_t>(x.size()), x.data(), y.data(), s.empty() ? nullptr : s.data(),
                       ax, ay, h, mask, tr, &st_);
  }
};

TEST_F(PyramidTest, BasesBecomeSolidsOrOpenSurfaces) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    int16_t mask;
    bool solid;
    int32_t verts, edges, pgons;
    double volume;  // NAN: not a closed solid
  };
  // Mask bit 0x01 asks for the base face and 0x04 for the side that closes an open base. Four open
  // points give 3 base edges, 4 lateral edges and 3 sides; the base face alone brings the fourth
  // base edge, hence 8 edges and 4 polygons. A closed base repeats its first point, which makes no
  // vertex of its own: 4 base points and the apex are 5. The volume is the 2 by 2 base times
  // height 3, divided by 3, so 4.
  const Case cases[] = {
      {"closed square with base", {-1, 1, 1, -1, -1}, {-1, -1, 1, 1, -1}, 0x01, true, 5, 8, 5, 4.0 * 3 / 3},
      {"open square with base and closing side", {-1, 1, 1, -1}, {-1, -1, 1, 1}, 0x05, true, 5, 8, 5, 4.0 * 3 / 3},
      {"open square with base only", {-1, 1, 1, -1}, {-1, -1, 1, 1}, 0x01, false, 5, 8, 4, NAN},
      {"open square without faces", {-1, 1, 1, -1}, {-1, -1, 1, 1}, 0x00, false, 5, 7, 3, NAN},
      {"closed square without base", {-1, 1, 1, -1, -1}, {-1, -1, 1, 1, -1}, 0x00, false, 5, 8, 4, NAN},
      {"closed base ignores the closing side", {-1, 1, 1, -1, -1}, {-1, -1, 1, 1, -1}, 0x05, true, 5, 8, 5, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.x, c.y, {}, 3, c.mask), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(b.Verts(), c.verts);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    EXPECT_EQ(st_.bodyType, kPyramidBodyType);
    EXPECT_EQ(st_.hasSolid, c.solid ? 1 : 0);
    EXPECT_EQ(st_.hasOpen, c.solid ? 0 : 1);
    EXPECT_EQ(st_.nextSolid, c.solid ? 1 : 0);
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_EQ(m.closed, c.solid);
    // NAN marks a row with no volume to compare; it has to be skipped because a comparison with
    // NAN fails for whatever was measured.
    if (!std::isnan(c.volume)) {
      EXPECT_NEAR(m.volume, c.volume, 1e-9);
    }
    // Base edges are visible, lateral edges plain.
    for (int32_t e = 0; e < b.Edges(); e++) {
      // Lateral edges run from the base to the apex, so their second vertex lies above zero, while
      // both ends of a base edge are at level 0.
      const ModelEdge ed = b.Edge(e);
      EXPECT_EQ(ed.status, b.Vert(ed.v2).z > 0 ? 0 : 1);
    }
  }
}

TEST_F(PyramidTest, OffCentreApexAndMirrorKeepTheVolume) {
  const std::vector<double> x{0, 4, 4, 0}, y{0, 0, 3, 3};
  // The apex stands over (5, -1), outside the 4 by 3 base. The volume depends on the height alone:
  // 12 * 2 / 3 = 8.
  ASSERT_EQ(Make(x, y, {}, 2, 0x05, nullptr, 2, 5, -1), 0);
  BodyMeasure m = MeasureBody(ItemsOf(st_));
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 12.0 * 2 / 3, 1e-9);
  const Transf mirror = Mirror();
  // A mirror reverses the turning direction of the faces, so this build passes only if they still
  // point outward afterwards. The apex is back over (0, 0) here.
  ASSERT_EQ(Make(x, y, {}, 2, 0x05, &mirror), 0);
  m = MeasureBody(ItemsOf(st_));
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 12.0 * 2 / 3, 1e-9);
}

TEST_F(PyramidTest, SmoothPointsMarkEdgesAndFaces) {
  // Six points of a hexagon, point 2 smooth: its lateral edge and the two faces that meet there.
  std::vector<double> x, y;
  // Seven points are made, the last one meant to repeat the first. The sine of a full turn is not
  // exactly 0 in floating point, so the base counts as closed only if its ends are compared with a
  // tolerance.
  for (int i = 0; i <= 6; i++) x.push_back(std::cos(i * M_PI / 3)), y.push_back(std::sin(i * M_PI / 3));
  std::vector<int16_t> s(7, 0);
  s[2] = 1;
  ASSERT_EQ(Make(x, y, s, 1, 0x01), 0);
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
  const BodyItems b = ItemsOf(st_);
  for (int32_t e = 0; e < b.Edges(); e++) {
    const ModelEdge ed = b.Edge(e);
    // Vertices count from 0 here, so the lateral edge that starts at vertex 2 belongs to s[2].
    const bool smoothLateral = b.Vert(ed.v2).z > 0 && ed.v1 == 2;
    EXPECT_EQ(ed.status, smoothLateral ? 2 : (b.Vert(ed.v2).z > 0 ? 0 : 1));
  }
  // Side p spans points p and p + 1, so sides 1 and 2 are the ones that meet at point 2. The loop
  // covers the six sides and leaves the base face out.
  for (int32_t p = 0; p < 6; p++) EXPECT_EQ(b.Pgon(p).status, p == 1 || p == 2 ? 2 : 0) << p;
  ExpectClosedOutward(MeasureBody(b));
}

TEST_F(PyramidTest, TextureReferencesUseBasePointsAndAddMissingCorners) {
  ASSERT_EQ(Make({0, 2, 1}, {0, 0, 2}, {}, 1, 0x01), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(st_.coorKind, 27);
  EXPECT_EQ(st_.coorRef[0], 1);  // (0, 0): the first base point
  EXPECT_EQ(st_.coorRef[1], 2);  // (2, 0)
  EXPECT_EQ(st_.coorRef[3], 4);  // the apex
  // A positive reference is a vertex number counted from 1; a negative one names a vertex added
  // for the texture. Here the base has vertices 1 to 3 and the apex is 4, so the added one is -5,
  // and -(-5) - 1 = 4 is its index from 0. The check must stop the test, as a positive value would
  // give a negative index below.
  ASSERT_LT(st_.coorRef[2], 0);  // (0, 2) is no base point: an extra vertex
  const ModelVert extra = b.Vert(-st_.coorRef[2] - 1);
  EXPECT_EQ(extra.x, 0);
  EXPECT_EQ(extra.y, 2);
  EXPECT_EQ(extra.z, 0);
  EXPECT_EQ(b.Verts(), 5);
  // A second primitive of the same body computes no references of its own.
  ASSERT_EQ(MakePyramid(0, 1, 0, 3, std::vector<double>{0, 2, 1}.data(), std::vector<double>{0, 0, 2}.data(),
                        nullptr, 0, 0, 1, 0, nullptr, &st_),
            0);
  EXPECT_EQ(st_.coorKind, 99);
}

TEST_F(PyramidTest, WireModelAndRefusedValues) {
  // Model kind 0 builds wires: the mask still asks for the base, which brings the closing edge (4
  // + 4 = 8), but no polygon or vector is stored.
  ASSERT_EQ(Make({0, 1, 1, 0}, {0, 0, 1, 1}, {}, 1, 0x01, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  EXPECT_EQ(b.Vects(), 0);
  EXPECT_EQ(b.Edges(), 8);
  for (int32_t e = 0; e < b.Edges(); e++) {
    // -1 means that no polygon lies on that side of the edge.
    EXPECT_EQ(b.Edge(e).pgon1, -1);
    EXPECT_EQ(b.Edge(e).pgon2, -1);
  }
  // The least height itself is accepted; the first bad row lies just under it.
  EXPECT_EQ(Make({0, 1, 1, 0}, {0, 0, 1, 1}, {}, 0.00001, 0x01), 0);
  struct Bad {
    const char* name;
    std::vector<double> x, y;
    double h;
  };
  const Bad bad[] = {
      {"height just below the least", {0, 1, 1, 0}, {0, 0, 1, 1}, 0.0000099},
      {"height not a number", {0, 1, 1, 0}, {0, 0, 1, 1}, NAN},
      {"point not a number", {0, 1, NAN, 0}, {0, 0, 1, 1}, 1},
      {"two points and a repeat", {0, 1, 0}, {0, 0, 0}, 1},
      {"repeated neighbours", {0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}, 1},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Make(c.x, c.y, {}, c.h, 0x01), -1111);
    // Make emptied the model first, so a vertex found here would have been left behind by the
    // refused call.
    EXPECT_EQ(GetVertNum(), 0);
  }
}

// Point i of the planar curve (u, v) at level 0 is paired with point i of the space curve (x, y,
// z). The lists must be equally long, since the count is taken from u; s holds the smooth flags
// and may be empty.
struct Curves {
  std::vector<double> u, v, x, y, z;
  std::vector<int16_t> s;
};

class RuledTest : public BodyFixture {
 protected:
  int16_t Make(Curves c, int16_t mask, uint8_t reverse = 0, const Transf* tr = nullptr, int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    return MakeRuled(0, 1, -5, static_cast<int32_t>(c.u.size()), c.u.data(), c.v.data(),
                     c.s.empty() ? nullptr : c.s.data(), c.x.data(), c.y.data(), c.z.data(), reverse, mask, tr, &st_);
  }
  // ResolveEdgePgons has to run on a ruled body before it is measured here; the pyramid tests
  // measure without that step.
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
};

// The unit square, closed, and the same square lifted to height h (or turned by 45 degrees about its
// centre, or given clockwise).
Curves Prism(double h) {
  // The fifth pair repeats the first, which closes both curves. The enclosed volume equals h.
  return {{0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, {0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, {h, h, h, h, h}, {}};
}

TEST_F(RuledTest, ClosedCurvesMakeSidesAndFaces) {
  struct Case {
    const char* name;
    Curves c;
    int16_t mask;
    uint8_t reverse;
    bool solid;
    int32_t edges, pgons;
    double volume;  // NAN: not checked
  };
  Curves turned = Prism(1);
  const double r = std::sqrt(0.5);
  // Point i lies at -90 + 90 * i degrees on the circle through the square's corners, 45 degrees on
  // from its partner below. The four corners of a side are then not in one plane, so each of the 4
  // sides is split by a diagonal: 12 + 4 edges and 6 + 4 polygons.
  for (int i = 0; i < 5; i++) {
    turned.x[i] = 0.5 + r * std::cos(-M_PI / 2 + i * M_PI / 2);
    turned.y[i] = 0.5 + r * std::sin(-M_PI / 2 + i * M_PI / 2);
  }
  Curves clockwise = Prism(2);
  // Only x and y are reversed, as z is the same at every point. The reverse argument pairs the
  // points back in order, so the prism of height 2 has its full volume.
  std::reverse(clockwise.x.begin(), clockwise.x.end());
  std::reverse(clockwise.y.begin(), clockwise.y.end());
  Curves bent = Prism(1);
  // Raising one corner leaves the sides in their vertical planes, so they stay whole. The upper
  // outline is no longer flat and gets no face: 4 sides and the lower face make 5, and the body is
  // not closed.
  bent.z = {1, 1, 2, 1, 1};
  const Case cases[] = {
      {"two squares, both faces", Prism(1), 0x03, 0, true, 12, 6, 1},
      {"two squares, sides only", Prism(1), 0x00, 0, false, 12, 4, NAN},
      {"space curve paired in reverse", clockwise, 0x03, 1, true, 12, 6, 2},
      {"turned square: split sides", turned, 0x03, 0, true, 16, 10, NAN},
      {"non-planar space curve: no face there", bent, 0x03, 0, false, 12, 5, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.c, c.mask, c.reverse), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(b.Verts(), 8);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    EXPECT_EQ(st_.bodyType, kRuledBodyType);
    EXPECT_EQ(st_.hasSolid, c.solid ? 1 : 0);
    const BodyMeasure m = Measure();
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_EQ(m.closed, c.solid);
    if (c.solid) {
      EXPECT_GT(m.volume, 0);
    }
    if (!std::isnan(c.volume)) {
      EXPECT_NEAR(m.volume, c.volume, 1e-9);
    }
  }
}

TEST_F(RuledTest, CoincidentPointsGiveTrianglesAndNoNullEdges) {
  // An open fan: the planar curve stays at one point for the first two pairs.
  Curves c{{0, 0, 1, 2}, {0, 0, 0, 0}, {0, 1, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, {}};
  ASSERT_EQ(Make(c, 0x00), 0);
  const BodyItems b = ItemsOf(st_);
  // The planar curve has four points but the first two coincide, so it gives three vertices.
  EXPECT_EQ(b.Verts(), 3 + 4);
  for (int32_t e = 0; e < b.Edges(); e++) EXPECT_NE(b.Edge(e).v1, b.Edge(e).v2);
  ASSERT_EQ(b.Pgons(), 3);
  EXPECT_EQ(b.Refs(0).size(), 3u);  // the first pair has no planar edge
  EXPECT_EQ(b.Refs(1).size(), 4u);
  EXPECT_EQ(b.Refs(2).size(), 4u);
  EXPECT_TRUE(Measure().chained);
}

TEST_F(RuledTest, SmoothPointsAndSharpMask) {
  Curves c = Prism(1);
  // The flag is set on the first point only, although the fifth repeats it; that is enough for the
  // one ruling they share.
  c.s = {1, 0, 0, 0, 0};
  ASSERT_EQ(Make(c, 0x00), 0);
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
  BodyItems b = ItemsOf(st_);
  int32_t smoothEdges = 0;
  for (int32_t e = 0; e < b.Edges(); e++) smoothEdges += b.Edge(e).status == 2;
  EXPECT_EQ(smoothEdges, 1);
  // The smooth ruling at point 0 of the closed square lies between the last side and the first.
  EXPECT_EQ(b.Pgon(0).status, 2);
  EXPECT_EQ(b.Pgon(1).status, 0);
  EXPECT_EQ(b.Pgon(2).status, 0);
  EXPECT_EQ(b.Pgon(3).status, 2);
  // Mask bits 0x70 override the smooth flags: the same curves now give plain edges and faces.
  ASSERT_EQ(Make(c, 0x70), 0);
  b = ItemsOf(st_);
  for (int32_t e = 0; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).status, 0);
  for (int32_t p = 0; p < b.Pgons(); p++) EXPECT_EQ(b.Pgon(p).status, 0);
}

TEST_F(RuledTest, MirrorWireAndRefusedValues) {
  const Transf mirror = Mirror();
  ASSERT_EQ(Make(Prism(1), 0x03, 0, &mirror), 0);
  const BodyMeasure m = Measure();
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.normalsAgree);
  // The volume stays positive under the mirror, so the faces were turned to keep pointing outward.
  EXPECT_NEAR(m.volume, 1, 1e-9);
  ASSERT_EQ(Make(Prism(1), 0x03, 0, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  for (int32_t e = 0; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).pgon1, -1);
  Curves bad = Prism(1);
  bad.z[1] = INFINITY;
  EXPECT_EQ(Make(bad, 0x03), -1111);
  EXPECT_EQ(GetVertNum(), 0);
  // One pair of points makes no side, so it is refused.
  Curves one{{0}, {0}, {0}, {0}, {1}, {}};
  EXPECT_EQ(Make(one, 0x00), -1111);
  EXPECT_EQ(GetVertNum(), 0);
}

}  // namespace

}  // namespace pyramid_ruled_test
