// The view-space data of bodies: facing marks and view vectors of polygons in standard, parallel and
// perspective views (the two computations of a perspective agree), the fallback for a polygon seen
// edge-on, the contour marks of soft edges, body boxes, the view lights and the light marks of edges.
#include "M/store/view_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "cut_test_bodies.h"
#include "geom/view_projections.h"

namespace view_data_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

class ViewData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  void TearDown() override {
    ResetEnv3D();
    ReleaseModelStore();
  }
  // A perspective camera at eye looking at target.
  static void Perspective(Coord3D eye, Coord3D target) {
    SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
    ASSERT_EQ(CurViewProj()->kind, kProjPersp);
  }
  // The body's view records as a processing pass makes them: its vertices projected, then its
  // polygons, soft-edge marks and box.
  static void Project(int32_t body) {
    if (GetUBodyNum() < GetBodyNum()) {
      ASSERT_EQ(PrepareViewArrays(true), 0);
    }
    ModelBody* bp;
    const ModelBody b = *GetBody(&bp, body);
    const auto span = [](int32_t f, int32_t l) { return f >= 1 && l >= f ? l - f + 1 : 0; };
    int32_t fp = 0, fe = 0, fv = 0;
    ASSERT_EQ(AddViewItems(span(b.pgonFirst, b.pgonLast), &fp, span(b.edgeFirst, b.edgeLast), &fe,
                           span(b.vertFirst, b.vertLast), &fv),
              0);
    const int32_t po = fp - b.pgonFirst, eo = fe - b.edgeFirst, vo = fv - b.vertFirst;
    UBodyRec* u;
    SetUBodyMode(kBigArrReadWrite);
    GetUBody(&u, body);
    *u = UBodyRec{};
    u->pgonOffset = po, u->edgeOffset = eo, u->vertOffset = vo;
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      ModelVert* mv;
      GetVert(&mv, v);
      double x = mv->x, y = mv->y, z = mv->z;
      ProjCoord3DVis(&x, &y, &z);
      UVertRec* uv;
      *GetUVert(&uv, v + vo) = UVertRec{x, y, z};
    }
    for (int32_t p = b.pgonFirst; p <= b.pgonLast && p >= 1; ++p) {
      CalcUPgon(p, b.vectFirst, b.vertFirst, b.edgeFirst, b.edgeLast, b.pedgFirst, vo, po);
    }
    MarkContourEdges(body, po, eo);
    CalcUBodyBox(body);
  }
  static UPgonRec UPgon(int32_t body, int32_t rel) {
    ModelBody* bp;
    UBodyRec* u;
    const int32_t at = GetBody(&bp, body)->pgonFirst + rel + GetUBody(&u, body)->pgonOffset;
    UPgonRec* r;
    return *GetUPgon(&r, at);
  }
  static int16_t UEdge(int32_t body, int32_t rel) {
    ModelBody* bp;
    UBodyRec* u;
    const int32_t at = GetBody(&bp, body)->edgeFirst + rel + GetUBody(&u, body)->edgeOffset;
    int16_t* w;
    return *GetUEdge(&w, at);
  }
  static uint16_t EdgeStatus(int32_t body, int32_t rel) {
    ModelBody* bp;
    ModelEdge* e;
    return GetEdge(&e, GetBody(&bp, body)->edgeFirst + rel)->status;
  }
  static void SetEdgeStatus(int32_t body, int32_t rel, uint16_t status) {
    ModelBody* bp;
    ModelEdge* e;
    GetEdge(&e, GetBody(&bp, body)->edgeFirst + rel)->status = status;
  }
};

// The box's faces in cut_test_bodies order: bottom, top, front (-y), back (+y), left (-x), right (+x).
const Coord3D kFaceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

TEST_F(ViewData, TheDefaultViewMarksTheThreeFarFacesOfABox) {
  ASSERT_EQ(CurViewProj()->kind, 7);
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 2, 3, 4));
  Project(body);
  int away = 0;
  for (int f = 0; f < 6; f += 2) {
    const bool a = (UPgon(body, f).status & kUPgonBackFace) != 0;
    const bool b = (UPgon(body, f + 1).status & kUPgonBackFace) != 0;
    EXPECT_NE(a, b) << "of two opposite faces exactly one faces away: " << f;
    away += a + b;
  }
  EXPECT_EQ(away, 3);
  EXPECT_EQ(UPgon(body, 1).status & kUPgonBackFace, 0) << "the top is seen";
  EXPECT_NE(UPgon(body, 0).status & kUPgonBackFace, 0) << "the bottom is not";
  for (int f = 0; f < 6; ++f) {
    const UPgonRec r = UPgon(body, f);
    EXPECT_NEAR(std::hypot(r.view[0], r.view[1], r.view[2]), 1.0, 1e-12);
    EXPECT_EQ((r.status & kUPgonBackFace) != 0, r.view[2] < 0.0) << f;
  }
}

// In a perspective the view vector comes from a projected corner and the facing from the eye: both
// agree for every face, seen from several places, also with the corner orientation tested.
TEST_F(ViewData, PerspectiveViewVectorsAgreeWithTheFacingTest) {
  const Coord3D eyes[] = {{10, -12, 7}, {-9, 14, -3}, {1, 1.5, 20}, {30, 1, 2}};
  for (const Coord3D& eye : eyes) {
    for (uint16_t status : {uint16_t{0}, kPgonTestCorners}) {
      SCOPED_TRACE(testing::Message() << eye.x << " " << eye.y << " " << eye.z << " status " << status);
      ReleaseModelStore();
      ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
      Perspective(eye, {1, 1.5, 2});
      Mesh m = BoxMesh(0, 0, 0, 2, 3, 4);
      for (Face& f : m.faces) f.status = status;
      const int32_t body = AddMesh(m);
      Project(body);
      for (int f = 0; f < 6; ++f) {
        const UPgonRec r = UPgon(body, f);
        const Coord3D n = kFaceNormals[f];
        // The face's plane passes through a corner on its own side of the box.
        const Coord3D corner{n.x > 0 ? 2.0 : 0.0, n.y > 0 ? 3.0 : 0.0, n.z > 0 ? 4.0 : 0.0};
        const bool away = (corner.x - eye.x) * n.x + (corner.y - eye.y) * n.y + (corner.z - eye.z) * n.z > 0;
        EXPECT_EQ((r.status & kUPgonBackFace) != 0, away) << f;
        EXPECT_EQ(r.view[2] < 0.0, away) << f;
        EXPECT_EQ(r.status & status, status) << "the polygon's own status is kept";
      }
    }
  }
}

// An L-shaped prism: the concave corner of its top and bottom does not turn the view vector when the
// corners are tested, and the parallel view faces the polygons by the view direction alone.
TEST_F(ViewData, ConcaveCornersAndParallelViews) {
  const std::vector<std::array<double, 2>> ell = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
  const int32_t body = AddMesh(ExtrudedMesh(ell, 0, 1, kPgonTestCorners));
  // From above, close enough that the walk starts at the concave corner for some start.
  Perspective({0.5, 0.5, 6}, {0.6, 0.6, 0});
  Project(body);
  EXPECT_GT(UPgon(body, 0).view[2], 0.0) << "top seen";
  EXPECT_EQ(UPgon(body, 0).status & kUPgonBackFace, 0);
  EXPECT_LT(UPgon(body, 1).view[2], 0.0) << "bottom away";
  // A parallel view whose reference point lies in the model: the facing follows the view direction.
  const Coord3D eye{8, 0.5, 0.5}, target{0, 0.5, 0.5};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  ASSERT_EQ(CurViewProj()->kind, kProjParallel);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  Project(body);
  EXPECT_EQ(UPgon(body, 0).status & kUPgonBackFace, 0) << "top seen edge-on is not away";
  for (int f = 2; f < 8; ++f) {
    const UPgonRec r = UPgon(body, f);
    if (std::fabs(r.view[2]) < 1e-9) continue;
    EXPECT_EQ((r.status & kUPgonBackFace) != 0, r.view[2] < 0.0) << f;
  }
}

// A face whose plane holds the eye is a line in the image: the fallback vector from the body's first
// vertex and its normal.
TEST_F(ViewData, AFaceSeenEdgeOnInAPerspectiveTakesTheFallbackVector) {
  // The left face (x = 0) of a box, the eye in its plane.
  Perspective({0, -10, 0.5}, {0, 5, 0.5});
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project(body);
  const UPgonRec r = UPgon(body, 4);
  double x = 0, y = 0, z = 0, x1 = -1, y1 = 0, z1 = 0;
  ProjCoord3DVis(&x, &y, &z);
  ProjCoord3DVis(&x1, &y1, &z1);
  const double len = std::hypot(x1 - x, y1 - y, z1 - z);
  EXPECT_NEAR(r.view[0], (x1 - x) / len, 1e-12);
  EXPECT_NEAR(r.view[1], (y1 - y) / len, 1e-12);
  EXPECT_NEAR(r.view[2], (z1 - z) / len, 1e-12);
}

// Contour marks of soft edges: two faces that both face the eye hide their edge, a silhouette edge or
// an edge with one face does not, nor one whose face is seen edge-on.
TEST_F(ViewData, SoftEdgesBetweenFacesSeenAlikeAreNoContours) {
  // A box and an open roof of two faces (a ridge) whose edges are all soft.
  Mesh m = BoxMesh(0, 0, 0, 2, 2, 2);
  const int32_t box = AddMesh(m);
  for (int32_t e = 0; e < 12; ++e) SetEdgeStatus(box, e, kEdgeSmooth);
  Mesh roof;
  roof.verts = {{0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {0, 1, 1}, {2, 2, 0}, {0, 2, 0}};
  AddFace(&roof, {{0, 1, 2, 3}}, Coord3D{0, -std::sqrt(0.5), std::sqrt(0.5)});
  AddFace(&roof, {{3, 2, 4, 5}}, Coord3D{0, std::sqrt(0.5), std::sqrt(0.5)});
  const int32_t ridge = AddMesh(roof);
  for (int32_t e = 0; e < 7; ++e) SetEdgeStatus(ridge, e, kEdgeSmooth);

  // A parallel view straight from above: the box's top edges lie between the top (seen) and a side
  // seen edge-on.
  const Coord3D above{1, 1, 20}, below{1, 1, 0};
  SetViewProj(kProjParallel, &above, 0.0f, &below, 0.0f, 60.0, nullptr);
  Project(box);
  Project(ridge);
  for (int32_t e = 0; e < 12; ++e) EXPECT_EQ(UEdge(box, e), 0) << e;
  // The ridge edge (vertices 2-3) lies between two faces both seen from above.
  EXPECT_EQ(UEdge(ridge, 2), kUEdgeSoftHidden);
  EXPECT_EQ(UEdge(ridge, 0), 0) << "one face only";
  // From the side, low: the ridge edge is a contour when one face is seen and the other is not.
  Perspective({1, -10, 0.2}, {1, 1, 0.2});
  ASSERT_EQ(PrepareViewArrays(true), 0);
  Project(box);
  Project(ridge);
  EXPECT_GT(UPgon(ridge, 0).view[2], 0.0);
  EXPECT_LT(UPgon(ridge, 1).view[2], 0.0);
  EXPECT_EQ(UEdge(ridge, 2), 0) << "a silhouette";
  // Edges of the box between the front and a side: the side is seen edge-on or away: contours.
  for (int32_t e = 0; e < 12; ++e) {
    ModelBody* bp;
    ModelEdge* ep;
    const ModelEdge edge = *GetEdge(&ep, GetBody(&bp, box)->edgeFirst + e);
    const double z1 = UPgon(box, edge.pgon1).view[2], z2 = UPgon(box, edge.pgon2).view[2];
    const bool hidden = z1 * z2 > 0 && std::fabs(z1) > 1e-5 && std::fabs(z2) > 1e-5;
    EXPECT_EQ(UEdge(box, e), hidden ? kUEdgeSoftHidden : 0) << e;
  }
}

TEST_F(ViewData, BodyBoxesAreTheBoxOfTheProjectedVertices) {
  Perspective({20, -30, 10}, {1, 1, 1});
  const int32_t body = AddMesh(BoxMesh(-1, 0, 0, 3, 2, 1));
  Project(body);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int i = 0; i < 8; ++i) {
    double p[3] = {(i & 1) ? 3.0 : -1.0, (i & 2) ? 2.0 : 0.0, (i & 4) ? 1.0 : 0.0};
    ProjCoord3DVis(&p[0], &p[1], &p[2]);
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  }
  UBodyRec* u;
  GetUBody(&u, body);
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(u->box[a], static_cast<float>(lo[a]));
    EXPECT_FLOAT_EQ(u->box[a + 3], static_cast<float>(hi[a]));
  }
  // A body without vertices keeps the starting box.
  ModelBody none{};
  none.pgonLast = none.edgeLast = none.vertLast = none.pedgLast = none.vectLast = -1;
  const int32_t empty = AddModelBody(false, &none);
  ASSERT_EQ(PrepareViewArrays(true), 0);
  GetUBody(&u, empty)->box[0] = 7.0f;
  CalcUBodyBox(empty);
  GetUBody(&u, empty);
  const float start[6] = {0, 0, 0, 1, 1, 1};
  for (int a = 0; a < 6; ++a) EXPECT_EQ(u->box[a], start[a]) << a;
}

TEST_F(ViewData, ViewLightsFollowTheLightsInProjectionSpace) {
  Perspective({0, -10, 0}, {0, 0, 0});
  struct Case {
    uint8_t kindFlags;
    double pos[3], dir[3];
    double wantDir[3];
  } const cases[] = {
      {0, {0, 0, 0}, {0, 2, 0}, {0, 0, -1}},   // along the view axis: away from the eye
      {0, {1, 0, 0}, {3, 0, 0}, {1, 0, 0}},    // to the right
      {kLightCameraFlag, {5, 5, 5}, {1, 0, 0}, {0, 0, 1}},
      {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},    // no direction
  };
  for (const Case& c : cases) {
    const uint16_t colour[3] = {65535, 32768, 0};
    LightValues values{};
    values.radius = 1.0f;
    ASSERT_GT(AddLight(c.pos, c.dir, colour, c.kindFlags, values, 1), 0);
  }
  ASSERT_EQ(CalcULGHTs(), 0);
  ASSERT_EQ(GetULGHTNum(), 4);
  for (int32_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i - 1];
    ULghtRec* u;
    GetULGHT(&u, i);
    EXPECT_FLOAT_EQ(u->red, 1.0f);
    EXPECT_FLOAT_EQ(u->green, 32768.0f / 65535.0f);
    EXPECT_EQ(u->blue, 0.0f);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(u->dir[a], c.wantDir[a], 1e-6) << a;
    if (i == 2) {
      // The light at (1, 0, 0), the eye 10 in front along y: right 1, depth 0 from the reference point.
      double x = 1, y = 0, z = 0;
      ProjByView(CurViewProj(), &x, &y, &z);
      EXPECT_FLOAT_EQ(u->pos[0], static_cast<float>(x));
      EXPECT_FLOAT_EQ(u->pos[2], static_cast<float>(z));
    }
    if (i == 3) {
      EXPECT_EQ(u->pos[0], 0.0f) << "a camera light sits at the eye";
    }
    EXPECT_EQ(u->reserved, 0);
  }
}

// Light marks: a soft edge between two faces lit alike is marked, one between a lit and an unlit face,
// one with a face edge-on to the light or one with a single face is not; marks left from another
// light are cleared; bodies without light edges are not visited.
TEST_F(ViewData, SoftEdgesBetweenFacesLitAlikeAreMarked) {
  Mesh roof;
  roof.verts = {{0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {0, 1, 1}, {2, 2, 0}, {0, 2, 0}};
  AddFace(&roof, {{0, 1, 2, 3}}, Coord3D{0, -std::sqrt(0.5), std::sqrt(0.5)});
  AddFace(&roof, {{3, 2, 4, 5}}, Coord3D{0, std::sqrt(0.5), std::sqrt(0.5)});
  roof.status = 0x0002;
  const int32_t lit = AddMesh(roof);
  roof.status = 0x0000;
  const int32_t plain = AddMesh(roof);
  roof.status = 0x8002;
  const int32_t deleted = AddMesh(roof);
  for (int32_t b : {lit, plain, deleted}) {
    for (int32_t e = 0; e < 7; ++e) SetEdgeStatus(b, e, kEdgeSmooth);
  }
  struct Case {
    double dir[3];
    bool ridgeMarked;
  } const cases[] = {
      {{0, 0, -1}, true},           // from above: both faces lit
      {{0, -1, 0}, false},          // from the +y side: one face lit
      {{0, 1, -1}, false},          // along the second face: edge-on
      {{0.3, 0.1, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ridgeMarked);
    const int16_t light = static_cast<int16_t>(GetLGHTNum() + 1);
    const uint16_t colour[3] = {1, 1, 1};
    const double pos[3] = {0, 0, 10};
    ASSERT_EQ(AddLight(pos, c.dir, colour, 0, LightValues{1, 0, 0, 0, 0, 0, 0}, light), light);
    MarkLightEdges(light);
    EXPECT_EQ((EdgeStatus(lit, 2) & kEdgeLitAlike) != 0, c.ridgeMarked);
    EXPECT_EQ(EdgeStatus(lit, 2) & kEdgeSmooth, kEdgeSmooth);
    EXPECT_EQ(EdgeStatus(lit, 0) & kEdgeLitAlike, 0) << "one face only";
    EXPECT_EQ(EdgeStatus(plain, 2) & kEdgeLitAlike, 0);
    EXPECT_EQ(EdgeStatus(deleted, 2) & kEdgeLitAlike, 0);
  }
  // The sun (light 0) shines against the view state's light direction.
  const float down[3] = {0, 0, 1};
  for (int a = 0; a < 3; ++a) CurView3DState()->lightDir[a] = down[a];
  MarkLightEdges(0);
  EXPECT_NE(EdgeStatus(lit, 2) & kEdgeLitAlike, 0);
  CurView3DState()->lightDir[1] = 1.0f;
  CurView3DState()->lightDir[2] = 0.0f;
  MarkLightEdges(0);
  EXPECT_EQ(EdgeStatus(lit, 2) & kEdgeLitAlike, 0);
  // A light that is not there changes nothing.
  SetEdgeStatus(lit, 2, kEdgeSmooth | kEdgeLitAlike);
  MarkLightEdges(99);
  EXPECT_NE(EdgeStatus(lit, 2) & kEdgeLitAlike, 0);
}

}  // namespace

}  // namespace view_data_test
