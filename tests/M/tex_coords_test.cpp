// Texture coordinates of model polygons: the box mapping of a face by its normal, the one-body cache,
// bodies without coordinates, points on a cylinder's axis, the cylinder's angular coordinate, and
// the inverse mappings back onto a polygon's plane.
#include "views3d/tex_coords.h"

#include <gtest/gtest.h>

#include <cmath>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "render/render_addon.h"
#include "store/cut_test_bodies.h"

namespace tex_coords_test {

namespace {

using namespace cut_test_bodies;

class TexCoords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    GetPolyTexCoords(0, Coord3D{0, 0, 1}, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  }
  void TearDown() override {
    GetPolyTexCoords(0, Coord3D{0, 0, 1}, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    m3d::ReleaseModelStore();
  }
  // Sets body's mapping: kind and flags, and the four reference vertices (1-based within the body,
  // 0 not set).
  static void SetMapping(int32_t body, int16_t wrap, int32_t o, int32_t x, int32_t y, int32_t z) {
    ModelBext* bx = nullptr;
    GetBext(&bx, body);
    bx->wrap = wrap;
    bx->coorRef[0] = o;
    bx->coorRef[1] = x;
    bx->coorRef[2] = y;
    bx->coorRef[3] = z;
  }
  // A box from (1, 1, 0) to (3, 4, 1): vertex 1 its min corner, 2 the x end, 3 the y end, 5 the z end.
  static int32_t OffsetBox(int16_t wrap) {
    const int32_t b = AddMesh(BoxMesh(1, 1, 0, 3, 4, 1));
    SetMapping(b, wrap, 1, 2, 3, 5);
    return b;
  }
  // A unit box with a cylinder mapping about the z axis through the origin (vertex 1), radius 1.
  static int32_t CylinderBody() {
    const int32_t b = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    SetMapping(b, kTexKindCylinder, 1, 2, 3, 5);
    return b;
  }
};

// A rendering add-on reaches the same mapping through slot 80 of its model table; what it passes
// is checked first.
TEST_F(TexCoords, TheRenderingAddOnsSlotMapsAsTheModelDoesAndRefusesBadArguments) {
  const int32_t b = OffsetBox(2 | 0x100);
  RenderModelTable table;
  FillRenderModelTable(&table);
  const auto slot = reinterpret_cast<MXPolyTexCoordsProc>(table.slots[MX_RENDER_SLOT_TEX_COORDS]);
  ASSERT_NE(slot, nullptr);
  const ApiVect normal{0, -1, 0};
  const ApiVert points[2] = {{2.5, 1, 0.75}, {3, 1, 1}};
  double u[2] = {-1, -1}, v[2] = {-1, -1};
  int32_t flags = -1;
  ASSERT_EQ(slot(b, &normal, points, u, v, nullptr, &flags, 2), 1);
  EXPECT_DOUBLE_EQ(u[0], 1.5);
  EXPECT_DOUBLE_EQ(v[0], 0.75);
  EXPECT_DOUBLE_EQ(u[1], 2.0);
  EXPECT_DOUBLE_EQ(v[1], 1.0);
  EXPECT_EQ(flags, 5);
  struct Bad {
    const char* what;
    int32_t body, count;
    bool nullPoints;
  };
  const Bad bad[] = {{"no body", 0, 2, false}, {"no points", b, 2, true}, {"count 0", b, 0, false},
                     {"count past the limit", b, 4097, false}};
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(slot(c.body, &normal, c.nullPoints ? nullptr : points, u, v, nullptr, nullptr, c.count), 0);
  }
}

TEST_F(TexCoords, BoxMappingTakesTheFaceAxesByItsNormal) {
  struct Case {
    const char* what;
    int16_t wrap;
    Coord3D normal;
    Coord3D point;
    int32_t flags;
    double u, v;
  };
  // Without flag 0x100 the box mapping's origin is the model's origin; with it the reference vertex.
  const Case cases[] = {
      {"top face, model origin", 2, {0, 0, 1}, {2.5, 3.5, 1}, 3, 2.5, 3.5},
      {"top face, own origin", 2 | 0x100, {0, 0, 1}, {2.5, 3.5, 1}, 3, 1.5, 2.5},
      {"front face", 2 | 0x100, {0, -1, 0}, {2.5, 1, 0.75}, 5, 1.5, 0.75},
      {"side face", 2 | 0x100, {1, 0, 0}, {3, 2, 0.25}, 6, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m3d::ReleaseModelStore();
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    GetPolyTexCoords(0, c.normal, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    const int32_t b = OffsetBox(c.wrap);
    double u = -1, v = -1;
    int16_t cls = -1;
    int32_t flags = -1;
    ASSERT_TRUE(GetPolyTexCoords(b, c.normal, &c.point, &u, &v, &cls, &flags, 1));
    EXPECT_EQ(cls, kTexClassBox);
    EXPECT_EQ(flags, c.flags);
    EXPECT_NEAR(u, c.u, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
    // Back from (u, v) onto the face's plane: the same point.
    Coord3D back{};
    ASSERT_FALSE(PlaneTexToModel(c.point, c.normal, u, v, &back));
    EXPECT_NEAR(back.x, c.point.x, 1e-12);
    EXPECT_NEAR(back.y, c.point.y, 1e-12);
    EXPECT_NEAR(back.z, c.point.z, 1e-12);
  }
}

TEST_F(TexCoords, OneBodyIsKeptUntilBodyZeroClearsIt) {
  const int32_t b = OffsetBox(2 | 0x100);
  const Coord3D p{2.5, 2, 1};
  double u = 0, v = 0;
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
  EXPECT_NEAR(u, 1.5, 1e-12);
  // The mapping changes (origin now the box's x end (3, 1, 0), X pointing back to the min corner);
  // the kept frame still answers.
  SetMapping(b, 2 | 0x100, 2, 1, 4, 6);
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
  EXPECT_NEAR(u, 1.5, 1e-12);
  EXPECT_FALSE(GetPolyTexCoords(0, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
  EXPECT_NEAR(u, 0.5, 1e-12) << "the frame read again from the changed mapping";
}

TEST_F(TexCoords, PlaceholderAndHiddenBodiesHaveNoCoordinates) {
  struct Case {
    const char* what;
    uint16_t status;
    int16_t type;
  };
  const Case cases[] = {{"placeholder", 0x0001, 30100},
                        {"kept out of the views", 0x0801, 5},
                        {"temporary", 0x4001, 5},
                        {"deleted", 0x8001, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
    m.status = c.status;
    m.type = c.type;
    const int32_t b = AddMesh(m);
    SetMapping(b, 2, 1, 2, 3, 5);
    const Coord3D p{0.5, 0.5, 1};
    double u = 0, v = 0;
    EXPECT_FALSE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
  }
  // A plain body beside them has them.
  const int32_t ok = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  const Coord3D p{0.5, 0.5, 1};
  double u = 0, v = 0;
  EXPECT_TRUE(GetPolyTexCoords(ok, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, nullptr, 1));
}

TEST_F(TexCoords, CylinderSideTakesTheAngleTimesTheRadius) {
  const int32_t b = CylinderBody();
  const Coord3D pts[3] = {{1, 0, 0.5}, {0, 1, 0.25}, {-1, 0, 0.75}};
  double u[3], v[3];
  int16_t cls = -1;
  int32_t flags = -1;
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{1, 0, 0}, pts, u, v, &cls, &flags, 3));
  EXPECT_EQ(cls, kTexClassCylinder);
  EXPECT_EQ(flags, 2);
  EXPECT_NEAR(u[0], 0.0, 1e-12);
  EXPECT_NEAR(u[1], M_PI / 2, 1e-12);
  EXPECT_NEAR(u[2], M_PI, 1e-12);
  EXPECT_NEAR(v[0], 0.5, 1e-12);
  EXPECT_NEAR(v[1], 0.25, 1e-12);
  EXPECT_NEAR(v[2], 0.75, 1e-12);
  // A cap: angle and distance from the axis; its up direction is the frame's Y axis.
  const Coord3D cap{0, 0.5, 1};
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &cap, u, v, &cls, &flags, 1));
  EXPECT_EQ(flags, 1);
  EXPECT_NEAR(u[0], M_PI / 2, 1e-12);
  EXPECT_NEAR(v[0], 0.5, 1e-12);
  Coord3D up{};
  GetTexAxis(cls, flags, &up);
  EXPECT_NEAR(up.y, 1.0, 1e-12);
  GetTexAxis(cls, 2, &up);
  EXPECT_NEAR(up.z, 1.0, 1e-12);
  // The side's inverse: from (u, v) back onto a plane tangent at (0, 1).
  SetTexFaceFlags(2);
  Coord3D back{};
  ASSERT_FALSE(CylTexToModel(Coord3D{0, 1, 0}, Coord3D{0, 1, 0}, M_PI / 2, 0.25, &back));
  EXPECT_NEAR(back.x, 0.0, 1e-12);
  EXPECT_NEAR(back.y, 1.0, 1e-12);
  EXPECT_NEAR(back.z, 0.25, 1e-12);
  // A plane along the radial direction cannot be reached.
  EXPECT_TRUE(CylTexToModel(Coord3D{0, 1, 0}, Coord3D{1, 0, 0}, M_PI / 2, 0.25, &back));
}

TEST_F(TexCoords, APointOnTheCylinderAxisHasNoCoordinates) {
  const int32_t b = CylinderBody();
  const Coord3D pts[2] = {{1, 0, 0.5}, {0.000001, -0.000002, 0.5}};
  double u[2], v[2];
  EXPECT_FALSE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, pts, u, v, nullptr, nullptr, 2));
  EXPECT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, pts, u, v, nullptr, nullptr, 1));
}

TEST_F(TexCoords, SphereCoordinatesComeBackOnTheirPlane) {
  const int32_t b = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  SetMapping(b, kTexKindSphere, 1, 2, 3, 5);
  // A point on the sphere of radius 1 at 45 degrees up, seen on the plane tangent there.
  const double s = std::sqrt(0.5);
  const Coord3D p{0, s, s};
  double u = 0, v = 0;
  int16_t cls = -1;
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, s, s}, &p, &u, &v, &cls, nullptr, 1));
  EXPECT_EQ(cls, kTexClassSphere);
  EXPECT_NEAR(v, 0.75 * M_PI, 1e-12);
  Coord3D back{};
  ASSERT_FALSE(SphereTexToModel(p, Coord3D{0, s, s}, u, v, &back));
  EXPECT_NEAR(back.x, p.x, 1e-9);
  EXPECT_NEAR(back.y, p.y, 1e-9);
  EXPECT_NEAR(back.z, p.z, 1e-9);
  // The centre itself has none.
  const Coord3D centre{0, 0, 0};
  EXPECT_FALSE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &centre, &u, &v, nullptr, nullptr, 1));
}

TEST_F(TexCoords, AFlatBodysMissingAxisIsTheNormalOfTheOthers) {
  // A plate without thickness: its z end is its min corner, so the frame has no Z axis.
  const int32_t b = AddMesh(BoxMesh(0, 0, 1, 2, 2, 1));
  SetMapping(b, 2 | 0x100, 1, 2, 3, 5);
  const Coord3D p{1.5, 0.5, 1};
  double u = 0, v = 0;
  int32_t flags = 0;
  ASSERT_TRUE(GetPolyTexCoords(b, Coord3D{0, 0, 1}, &p, &u, &v, nullptr, &flags, 1));
  EXPECT_EQ(flags, 3);
  EXPECT_NEAR(u, 1.5, 1e-12);
  EXPECT_NEAR(v, 0.5, 1e-12);
}

TEST_F(TexCoords, ReferencesOutsideTheBodyTakeItsBoxCorners) {
  // No references at all: the box's min corner and its three side ends, as the automatic axes are.
  const int32_t b = AddMesh(BoxMesh(1, 1, 0, 3, 4, 1));
  SetMapping(b, 2 | 0x100, 0, 99, -40, 0);
  ModelBody* bp = nullptr;
  const ModelBody body = *GetBody(&bp, b);
  Coord3D o, x, y, z;
  EXPECT_EQ(GetBodyTexFrame(b, &body, &o, &x, &y, &z), kTexClassBox);
  EXPECT_DOUBLE_EQ(o.x, 1);
  EXPECT_DOUBLE_EQ(o.y, 1);
  EXPECT_DOUBLE_EQ(o.z, 0);
  EXPECT_DOUBLE_EQ(x.x, 1);
  EXPECT_DOUBLE_EQ(y.y, 1);
  EXPECT_DOUBLE_EQ(z.z, 1);
}

}  // namespace

}  // namespace tex_coords_test
