// CONE, ARMC and ARME run end to end into the model through the frustum and cone generators: item
// counts, closure, volume from the faces against the solid's formula, points on the shapes' surfaces,
// outward faces under mirrors, edge statuses, and bad values giving their warnings and no body.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_check.h"
#include "support/recording_host.h"

namespace cone_test {

namespace {

// The model store is global, so it is emptied both before and after a test; otherwise bodies of
// one test would be counted in the next.
class ConeTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    ResetModel3D();
  }
  void TearDown() override {
    ResetModel3D();
    CompileTest::TearDown();
  }
  int16_t Run(const std::string& text) {
    // Tests call Run() in loops, and emptying the model first makes the script's body number 1
    // again. The recording environment is made before the 3D slots go into its callback table, so
    // one run both records warnings and builds real bodies.
    ResetModel3D();
    MakeRecordingEnv(&env_, kScript3D);
    FillBody3DSlots(&env_.callbacks);
    return RunText(text);
  }
  static std::string Text(int16_t id) { return MessageText(id); }
};

// Ranges include both ends and count from 1. A first of 0 marks an empty range, which the plain
// formula would count as last + 1.
int32_t Count(int32_t first, int32_t last) { return first == 0 ? 0 : last - first + 1; }

// Returns a copy, so the caller's values do not depend on later calls into the store.
ModelBody Body(int32_t i) {
  ModelBody* b;
  return *GetBody(&b, i);
}

// The index rel counts from 0 within the body, as v1 and v2 of an edge do, so those can be passed
// in directly.
ModelVert Vert(const ModelBody& b, int32_t rel) {
  ModelVert* v;
  return *GetVert(&v, b.vertFirst + rel);
}

// The index rel counts from 0 here too, while the references in a polygon's outline count from 1;
// MeasureBody takes off the 1.
ModelEdge Edge(const ModelBody& b, int32_t rel) {
  ModelEdge* e;
  return *GetEdge(&e, b.edgeFirst + rel);
}

// Signed volume by the divergence theorem over the faces' fans (positive when every face runs
// counter-clockwise seen from outside), whether each outline chains head to tail and whether each
// polygon's normal points the way its outline turns.
struct Measure {
  double volume = 0;
  bool chained = true, normalsAgree = true;
};

Measure MeasureBody(const ModelBody& b) {
  Measure m;
  // A body without faces has pgonFirst 0. Without the second condition the loop would then ask the
  // store for polygon 0.
  for (int32_t p = b.pgonFirst; p <= b.pgonLast && b.pgonFirst != 0; p++) {
    ModelPgon* pg;
    const ModelPgon g = *GetPgon(&pg, p);
    std::vector<ModelVert> from, to;
    for (int32_t j = g.pedgFirst; j <= g.pedgLast; j++) {
      int32_t* pe;
      // The sign gives the direction in which the outline runs along the edge: positive from v1 to
      // v2, negative from v2 to v1. A reference of -3, for example, is edge 2 taken backwards.
      const int32_t r = *GetPedg(&pe, b.pedgFirst + j);
      const ModelEdge e = Edge(b, std::abs(r) - 1);
      from.push_back(Vert(b, r > 0 ? e.v1 : e.v2));
      to.push_back(Vert(b, r > 0 ? e.v2 : e.v1));
    }
    double area[3] = {0, 0, 0};
    // The first corner is the common point of the fan. The edges that touch it form triangles
    // without area and add nothing, so they need no special case.
    const ModelVert q = from[0];
    for (size_t k = 0; k < from.size(); k++) {
      const ModelVert& nxt = from[(k + 1) % from.size()];
      // Coordinates are compared exactly because neighbouring edges should name the same vertex,
      // not merely close ones. The index wraps around, so the last edge has to end where the first
      // began.
      if (to[k].x != nxt.x || to[k].y != nxt.y || to[k].z != nxt.z) m.chained = false;
      const double a[3] = {from[k].x - q.x, from[k].y - q.y, from[k].z - q.z};
      const double c[3] = {to[k].x - q.x, to[k].y - q.y, to[k].z - q.z};
      const double cr[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
      // This is the signed volume of the tetrahedron between the origin and the triangle. Over a
      // closed surface the parts outside the solid cancel, wherever the origin lies; over an open
      // one the sum is no volume.
      m.volume += (q.x * cr[0] + q.y * cr[1] + q.z * cr[2]) / 6;
      for (int i = 0; i < 3; i++) area[i] += cr[i];
    }
    ModelVect* n;
    // The reference to the normal is signed and counts from 1 as well. A negative one means the
    // stored vector reversed, so two opposite faces can share a vector.
    GetVect(&n, b.vectFirst + std::abs(g.ivect) - 1);
    const double s = g.ivect < 0 ? -1 : 1;
    // The summed cross products point to the side from which the outline runs counter-clockwise,
    // so their product with the normal must be positive. A face without area gives 0 and fails
    // too.
    if (s * (n->x * area[0] + n->y * area[1] + n->z * area[2]) <= 0) m.normalsAgree = false;
  }
  return m;
}

// Area of the regular n-gon of circumradius r (the ring of a circle of n segments).
double Ngon(int n, double r) { return n / 2.0 * r * r * std::sin(2 * M_PI / n); }
// Exact for parallel sections of the same shape. The RESOL 4 cone below has areas 2 and 0.5, so
// its volume is 1/3 * (2 + 0.5 + 1) = 1.1667. With one area 0 the formula gives a pyramid.
double Frustum(double h, double a1, double a2) { return h / 3 * (a1 + a2 + std::sqrt(a1 * a2)); }

TEST_F(ConeTest, ShapesBecomeBodiesWithTheirItems) {
  struct Shape {
    const char* script;
    int16_t type;
    int32_t verts, edges, pgons;  // vertices include the texture frame's auxiliary points
    bool closed;
    double volume;  // NAN: not checked here
  };
  const int n = 12;
  // With n = 12 a truncated cone has two rings and 4 auxiliary points, 28 vertices; two rings and
  // the sides make 36 edges, and the sides and two ends make 14 faces. A radius of 0 turns a ring
  // into one apex, which leaves 24 edges and 13 faces. The arms have no face where they meet the
  // main body, so they stay open. The last two digits of the type are the segment count.
  const Shape shapes[] = {
      {"RESOL 12\nCONE 2, 1, 0.5, 90, 90", 1312, 2 * n + 4, 3 * n, n + 2, true, Frustum(2, Ngon(n, 1), Ngon(n, 0.5))},
      {"RESOL 12\nCONE 2, 0.5, 1, 90, 90", 1312, 2 * n + 4, 3 * n, n + 2, true, Frustum(2, Ngon(n, 1), Ngon(n, 0.5))},
      {"RESOL 12\nCONE 2, 1, 0, 90, 90", 612, n + 1 + 3, 2 * n, n + 1, true, Ngon(n, 1) * 2 / 3},
      {"RESOL 12\nCONE 2, 0, 1, 90, 90", 1212, n + 1 + 4, 2 * n, n + 1, true, Ngon(n, 1) * 2 / 3},
      {"RESOL 12\nCONE 2, 1, 1, 60, 120", 212, 2 * n + 4, 3 * n, n + 2, true, Ngon(n, 1) * 2},
      {"RESOL 12\nCONE 2, 1, 0, 60, 90", 1312, n + 1 + 4, 2 * n, n + 1, true, NAN},
      {"RESOL 12\nCONE 3, 1.5, 0.5, 70, 100", 1312, 2 * n + 4, 3 * n, n + 2, true, NAN},
      {"RESOL 4\nCONE 1, 1, 0.5, 90, 90", 1304, 12, 12, 6, true, Frustum(1, Ngon(4, 1), Ngon(4, 0.5))},
      {"RESOL 12\nCONE 0, 2, 1, 90, 90", 1112, 2 * n + 4, 2 * n, 1, false, NAN},
      {"RESOL 12\nCONE 0, 2, 0, 90, 90", 1112, n + 1 + 4, n, 1, false, NAN},
      {"RESOL 12\nARMC 2, 0.5, 3, 1, 0.5, 90", 1412, 2 * n + 4, 3 * n, n + 1, false, NAN},
      {"RESOL 12\nARMC 2, 0.5, 3, 1, 0, 60", 1412, 2 * n + 4, 3 * n, n + 1, false, NAN},
      {"RESOL 12\nARME 3, 2, 0.5, 1, 0.5", 1512, 2 * n + 4, 3 * n, n + 1, false, NAN},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.script);
    ASSERT_EQ(Run(std::string(s.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, s.type);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    EXPECT_EQ((b.status & 0x0001) != 0, s.closed);
    EXPECT_EQ(Count(b.vertFirst, b.vertLast), s.verts);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), s.edges);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), s.pgons);
    const Measure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    // The sign is tested for closed bodies alone, because the faces of an open one do not bound a
    // volume.
    if (s.closed) {
      EXPECT_GT(m.volume, 0);
    }
    if (!std::isnan(s.volume)) {
      EXPECT_NEAR(m.volume, s.volume, 1e-6 * s.volume);
    }
    char text[kBodyCheckTextSize];
    EXPECT_NE(CheckBody(1, HostGetIndStr, text), -1111) << text;
  }
}

// Every vertex that an edge uses lies on the shape's surfaces: the lower one (bottom plane, main
// cylinder or ellipsoid) or the upper one (top plane or cap), and on the side surface.
TEST_F(ConeTest, PointsLieOnTheirSurfaces) {
  struct Case {
    const char* script;
    std::function<bool(const ModelVert&)> lower, upper, side;
  };
  auto near = [](double a, double b) { return std::fabs(a - b) < 1e-7; };
  // The end planes' angles are measured from the axis. The lower plane x cos a = z sin a passes
  // through the origin; at 90 degrees it is z = 0, and at 70 degrees it reaches z = 0.364 at x =
  // 1. The upper plane leans the other way for angles below 90 and passes through the axis at the
  // cone's height.
  const double a1 = 70 * M_PI / 180, a2 = 100 * M_PI / 180;
  const double al = 60 * M_PI / 180;
  // The side radius follows from the script's numbers: from 1.5 at z = 0 to 0.5 at z = 3 it loses
  // 1/3 per unit of height. The lambdas refer to the locals above, so cases must not outlive them.
  const Case cases[] = {
      {"RESOL 16\nCONE 3, 1.5, 0.5, 70, 100",
       [&](const ModelVert& v) { return near(v.x * std::cos(a1) - v.z * std::sin(a1), 0); },
       [&](const ModelVert& v) { return near(-v.x * std::cos(a2) + (v.z - 3) * std::sin(a2), 0); },
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y), 1.5 - v.z / 3); }},
      {"RESOL 16\nCONE 2, 1, 0, 60, 90",
       [&](const ModelVert& v) { return near(v.x * std::cos(M_PI / 3) - v.z * std::sin(M_PI / 3), 0); },
       [&](const ModelVert& v) { return near(v.x, 0) && near(v.y, 0) && near(v.z, 2); },
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y), 1 - v.z / 2); }},
      {"RESOL 16\nCONE 2, 0, 1, 90, 120",
       [&](const ModelVert& v) { return near(v.x, 0) && near(v.y, 0) && near(v.z, 0); },
       [&](const ModelVert& v) { return near(-v.x * std::cos(2 * M_PI / 3) + (v.z - 2) * std::sin(2 * M_PI / 3), 0); },
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y), v.z / 2); }},
      {"RESOL 16\nCONE 2, 1, 1, 60, 120",
       [&](const ModelVert& v) { return near(v.x * std::cos(M_PI / 3) - v.z * std::sin(M_PI / 3), 0); },
       [&](const ModelVert& v) { return near(-v.x * std::cos(2 * M_PI / 3) + (v.z - 2) * std::sin(2 * M_PI / 3), 0); },
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y), 1); }},
      // Arm of radius 0.5 from (0, 0.5, 1) along (sin 60, 0, cos 60), length 3, off a cylinder of radius 2.
      {"RESOL 16\nARMC 2, 0.5, 3, 1, 0.5, 60",
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y), 2); },
       [&](const ModelVert& v) { return near(v.x * std::sin(al) + (v.z - 1) * std::cos(al), 3); },
       [&](const ModelVert& v) {
         // First comes the distance along the arm's axis from its start. Taking that part away
         // leaves the offset across the axis, whose squared length must be 0.5 * 0.5 = 0.25.
         const double along = v.x * std::sin(al) + (v.z - 1) * std::cos(al);
         const double dx = v.x - along * std::sin(al), dz = v.z - 1 - along * std::cos(al), dy = v.y - 0.5;
         return near(dx * dx + dy * dy + dz * dz, 0.25);
       }},
      // Vertical arm of radius 0.5 around (0, 0.5) from the half ellipsoid (R 2, H 1) up to z = 3.
      {"RESOL 16\nARME 3, 2, 0.5, 1, 0.5",
       [&](const ModelVert& v) { return near((v.x * v.x + v.y * v.y) / 4 + v.z * v.z, 1) && v.z >= 0; },
       [&](const ModelVert& v) { return near(v.z, 3); },
       [&](const ModelVert& v) { return near(std::hypot(v.x, v.y - 0.5), 0.5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(std::string(c.script) + "\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    int lower = 0, upper = 0;
    for (int32_t e = 0; e < Count(b.edgeFirst, b.edgeLast); e++) {
      // Vertices are reached through the edges because the body's vertex list also holds the
      // texture frame's points, which need not lie on the shape. A shared vertex is counted more
      // than once, which does no harm since the sums are only compared with 0.
      for (int32_t rel : {Edge(b, e).v1, Edge(b, e).v2}) {
        const ModelVert v = Vert(b, rel);
        EXPECT_TRUE(c.side(v)) << v.x << " " << v.y << " " << v.z;
        const bool lo = c.lower(v), up = c.upper(v);
        EXPECT_TRUE(lo || up) << v.x << " " << v.y << " " << v.z;
        lower += lo ? 1 : 0;
        upper += up ? 1 : 0;
      }
    }
    // Without these two checks, a body with all its points on one end surface would pass.
    EXPECT_GT(lower, 0);
    EXPECT_GT(upper, 0);
  }
}

TEST_F(ConeTest, FlatConeIsOneDownwardDiscAndAFreeCircle) {
  ASSERT_EQ(Run("RESOL 12\nCONE 0, 2, 1, 90, 90\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  ModelPgon* pg;
  const ModelPgon g = *GetPgon(&pg, b.pgonFirst);
  ModelVect* nv;
  GetVect(&nv, b.vectFirst + std::abs(g.ivect) - 1);
  // The sign of the reference is applied before the comparison, so it does not matter in which
  // direction the shared vector is stored.
  EXPECT_NEAR((g.ivect < 0 ? -1 : 1) * nv->z, -1, 1e-9);
  int free = 0;
  for (int32_t e = 0; e < Count(b.edgeFirst, b.edgeLast); e++) {
    const ModelEdge edge = Edge(b, e);
    const double r = std::hypot(Vert(b, edge.v1).x, Vert(b, edge.v1).y);
    // Two negative polygon numbers mean that no face uses the edge. The circle of radius 1 has no
    // face of its own and stays free, while the circle of radius 2 bounds the disc.
    if (edge.pgon1 < 0 && edge.pgon2 < 0) {
      free++;
      EXPECT_NEAR(r, 1, 1e-9);
    } else {
      EXPECT_NEAR(r, 2, 1e-9);
    }
  }
  EXPECT_EQ(free, 12);
}

TEST_F(ConeTest, MovedConesStayOutwardUnderMirrors) {
  const int n = 12;
  const double v = Frustum(2, Ngon(n, 1), Ngon(n, 0.5));
  struct Case {
    const char* transf;
    double scale;
  };
  // The scale is the factor by which the volume grows: MUL 1, -2, 1 doubles it, and the rotation
  // after it changes nothing. A mirror reverses the turn of an outline, so faces built without
  // allowing for it would face inwards and make the volume negative.
  const Case cases[] = {{"ADD 5, 0, 0\n", 1}, {"MULX -1\n", 1}, {"MUL 1, -2, 1\nROTX 30\n", 2}, {"MULZ -1\n", 1}};
  for (const char* shape : {"CONE 2, 1, 0.5, 90, 90\n", "CONE 2, 1, 0.5, 80, 110\n", "CONE 2, 1, 0, 90, 90\n"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.transf) + shape);
      ASSERT_EQ(Run(std::string("RESOL 12\n") + c.transf + shape), 0);
      ASSERT_EQ(GetBodyNum(), 1);
      const Measure m = MeasureBody(Body(1));
      EXPECT_TRUE(m.normalsAgree);
      EXPECT_TRUE(m.chained);
      EXPECT_GT(m.volume, 0);
      // The expected volume is that of the upright truncated cone. The slanted shape and the
      // pointed one are checked by their sign alone.
      if (std::strstr(shape, "90, 90") != nullptr && std::strstr(shape, "0.5") != nullptr) {
        EXPECT_NEAR(m.volume, c.scale * v, 1e-6 * v);
      }
    }
  }
}

// Ring edges mark the first and last segment of their curve, side edges the first and last surface
// line; with fewer than six segments there are no such marks.
TEST_F(ConeTest, SmoothMarksNeedSixSegments) {
  for (const char* script : {"RESOL 8\nCONE 2, 1, 0.5, 90, 90\n", "RESOL 5\nCONE 2, 1, 0.5, 90, 90\n",
                             "RESOL 8\nCONE 2, 1, 0, 90, 90\n", "RESOL 5\nCONE 2, 1, 0, 90, 90\n"}) {
    SCOPED_TRACE(script);
    ASSERT_EQ(Run(script), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    const int32_t edges = Count(b.edgeFirst, b.edgeLast);
    const int32_t n = std::strstr(script, "RESOL 8") != nullptr ? 8 : 5;
    // The loop below relies on groups of n edges, the rings first and the sides last, so that e %
    // n is the place within a group.
    ASSERT_EQ(edges % n, 0);
    for (int32_t e = 0; e < edges; e++) {
      const int32_t i = e % n;
      const bool side = e >= edges - n;
      uint16_t want = 0;
      // Side edges carry 2, with 4 added on the first and 8 on the last, which gives 6 and 10.
      // Ring edges carry 16, with 32 added on the first and 64 on the last, which gives 48 and 80.
      // The mask 0x7E covers just these bits, so other status bits do not matter.
      if (n >= 6 && side) want = i == 0 ? 6 : i == n - 1 ? 10 : 2;
      if (n >= 6 && !side) want = i == 0 ? 48 : i == n - 1 ? 80 : 16;
      EXPECT_EQ(Edge(b, e).status & 0x7E, want & 0x7E) << e;
    }
  }
}

TEST_F(ConeTest, WireModelsGetEdgesOnly) {
  ASSERT_EQ(Run("MODEL WIRE\nRESOL 12\nCONE 2, 1, 0.5, 70, 90\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 36);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 0);
  // The edges are those of the solid cone, 3 * 12, and -1 stands for a missing face.
  for (int32_t e = 0; e < 36; e++) EXPECT_EQ(Edge(b, e).pgon1, -1);
}

// Volume of the faceted solid of revolution whose rings (polar angles phi[k]) are regular m-gons of
// radius rx sin phi at height rz cos phi: a sum of polygon frusta.
double BandedVolume(int m, const std::vector<double>& phi, double rx, double rz) {
  double v = 0;
  // At a pole the sine is 0 and the band becomes a pyramid. The angles must increase, or a band's
  // height would be negative and its volume taken away.
  for (size_t k = 0; k + 1 < phi.size(); k++) {
    const double a1 = Ngon(m, rx * std::sin(phi[k])), a2 = Ngon(m, rx * std::sin(phi[k + 1]));
    v += Frustum(rz * (std::cos(phi[k]) - std::cos(phi[k + 1])), a1, a2);
  }
  return v;
}

std::vector<double> Steps(int bands, double end) {
  std::vector<double> phi;
  // Both ends are included, so there is one angle more than bands: Steps(3, M_PI) gives 0, 60, 120
  // and 180 degrees, two rings between two poles.
  for (int k = 0; k <= bands; k++) phi.push_back(k * end / bands);
  return phi;
}

TEST_F(ConeTest, SpheresAndHalfEllipsoidsAreClosedFacetedSolids) {
  struct Shape {
    const char* script;
    int16_t type;
    int32_t verts, edges, pgons, vects;
    double volume;
    int32_t bands;
    uint16_t firstMeridian;  // status of meridian 0's first segment (the other meridians' lack the 4)
  };
  // At RESOL 12 the sphere has 6 bands, hence 5 rings and two poles: 60 + 2 + 4 vertices. RESOL 4
  // is raised to 6 segments, as the type 506 shows. With an even count opposite faces share a
  // normal, 36 for 72 faces; with 7 segments there are as many normals as faces. A half ellipsoid
  // has one pole, and its base is one more face.
  const Shape shapes[] = {
      {"RESOL 12\nSPHERE 1.5", 512, 12 * 5 + 2 + 4, 12 * 6 + 12 * 5, 72, 36, BandedVolume(12, Steps(6, M_PI), 1.5, 1.5),
       6, 54},
      {"RESOL 4\nSPHERE 1", 506, 6 * 2 + 2 + 4, 30, 18, 9, BandedVolume(6, Steps(3, M_PI), 1, 1), 3, 54},
      {"RESOL 7\nSPHERE 1", 507, 7 * 2 + 2 + 4, 35, 21, 21, BandedVolume(7, Steps(3, M_PI), 1, 1), 3, 54},
      {"RESOL 12\nELLIPS 1, 2", 1612, 12 * 3 + 1 + 4, 72, 37, 37, BandedVolume(12, Steps(3, M_PI / 2), 2, 1), 3, 54},
      {"RESOL 6\nELLIPS 3, 1", 1606, 6 + 1 + 4, 12, 7, 7, BandedVolume(6, Steps(1, M_PI / 2), 1, 3), 1, 118},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.script);
    ASSERT_EQ(Run(std::string(s.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, s.type);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    EXPECT_NE(b.status & 0x0001, 0);
    EXPECT_EQ(Count(b.vertFirst, b.vertLast), s.verts);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), s.edges);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), s.pgons);
    EXPECT_EQ(Count(b.vectFirst, b.vectLast), s.vects);
    const Measure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_NEAR(m.volume, s.volume, 1e-6 * s.volume);
    // Edges are stored meridian by meridian, so edge 0 begins the first and edge s.bands the
    // second. The status 54 is 2 + 4 + 16 + 32, and the 4 belongs to the first meridian. With a
    // single band the segment is both first and last of its curve, which adds 64 and makes 118.
    EXPECT_EQ(Edge(b, 0).status, s.firstMeridian);
    EXPECT_EQ(Edge(b, s.bands).status, s.firstMeridian & ~4);
    char text[kBodyCheckTextSize];
    EXPECT_NE(CheckBody(1, HostGetIndStr, text), -1111) << text;
  }
  // Mirrored and scaled, the faces stay outward.
  ASSERT_EQ(Run("RESOL 8\nMUL -1, 1, 2\nSPHERE 1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const Measure m = MeasureBody(Body(1));
  EXPECT_TRUE(m.normalsAgree);
  // The factor 2 comes from the stretch in z; the mirror in x leaves the size as it is.
  EXPECT_NEAR(m.volume, 2 * BandedVolume(8, Steps(4, M_PI), 1, 1), 1e-6);
}

// The volume of a faceted bend: a regular c-gon of circumradius r2 whose centre lies r1 from the bend
// axis, turned in steps of u with flat faces between the steps, adds sin(u) * area * r1 per step.
TEST_F(ConeTest, ElbowsAreClosedTubes) {
  struct Shape {
    const char* script;
    int32_t stations, steps;
    double step;  // bend angle of one step
    bool ring;
  };
  const double a = 100 * M_PI / 180;
  // RESOL 12 means 30 degrees per segment. The bend of 100 degrees gets three steps of 33.3
  // degrees between four stations, and 10 degrees still gets one step. In a full circle the last
  // step returns to the first station, so stations and steps are equal and there are no end faces.
  const Shape shapes[] = {
      {"RESOL 12\nELBOW 2, 100, 0.5", 4, 3, a / 3, false},
      {"RESOL 12\nELBOW 2, 10, 0.5", 2, 1, 10 * M_PI / 180, false},
      {"RESOL 12\nELBOW 2, 360, 0.5", 12, 12, 2 * M_PI / 12, true},
      {"RESOL 12\nMULX -1\nROTY 20\nELBOW 2, 100, 0.5", 4, 3, a / 3, false},
  };
  const int c = 12;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.script);
    ASSERT_EQ(Run(std::string(s.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_EQ(b.type, 700 + s.stations);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    EXPECT_NE(b.status & 0x0001, 0);
    EXPECT_EQ(Count(b.vertFirst, b.vertLast), s.stations * c + 4);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), s.steps * c + s.stations * c);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), s.steps * c + (s.ring ? 0 : 2));
    const Measure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    // The final 2 is the radius of the bend. For the full circle this gives 12 * 0.5 * 0.75 * 2 =
    // 9.
    const double v = s.steps * std::sin(s.step) * Ngon(c, 0.5) * 2;
    EXPECT_NEAR(m.volume, v, 1e-6 * v);
    char text[kBodyCheckTextSize];
    EXPECT_NE(CheckBody(1, HostGetIndStr, text), -1111) << text;
  }
}

TEST_F(ConeTest, ElbowsWithoutAngleOrTubeMakeNothingAndTheRunGoesOn) {
  for (const char* elbow : {"ELBOW 1, 0, 0.5", "ELBOW 1, -30, 0.5", "ELBOW 1, 90, 0", "ELBOW 1, 90, -0.5"}) {
    SCOPED_TRACE(elbow);
    // The BLOCK behind the elbow shows that the run went on: the one body found must be the box
    // with its 6 faces.
    ASSERT_EQ(Run(std::string("RESOL 12\n") + elbow + "\nBLOCK 1, 1, 1\n"), 0);
    EXPECT_TRUE(CallsOf("PutError").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    EXPECT_EQ(Count(Body(1).pgonFirst, Body(1).pgonLast), 6);
  }
}

TEST_F(ConeTest, BadValuesGiveWarningsAndNoBody) {
  struct Case {
    const char* script;
    int16_t warning;
  };
  const Case cases[] = {
      {"CONE -1, 1, 0.5, 90, 90", 1006},
      {"CONE 1, -1, 0.5, 90, 90", 1006},
      {"CONE 1, 1, 0.5, 0, 90", 1025},
      {"CONE 1, 1, 0.5, 90, 180", 1025},
      {"ARMC 2, 0.5, 1, 1, 0.5, 90", 1025},   // the arm ends inside the main cylinder
      {"ARMC 1, 0.5, 3, 1, 0.8, 90", 1025},   // the arm leaves the main cylinder's side
      {"ARME 3, 1, 0.5, 1, 0.8", 1025},       // the arm leaves the ellipsoid
      {"ARME 0.2, 2, 0.5, 1, 0.5", 1025},     // the cap lies below the ellipsoid
      {"ELBOW 1, 90, 2", 1025},               // the tube is wider than its bend
      {"SPHERE 0", 1007},
      {"ELLIPS -1, 1", 1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A bad value does not stop the script, so the run still returns 0 and the problem shows in
    // the recorded warnings alone.
    EXPECT_EQ(Run(std::string(c.script) + "\n"), 0);
    std::vector<HostCall> w = CallsOf("PutWarning");
    ASSERT_EQ(w.size(), 1u);
    // The host receives a warning as text and not as a number, so the expected number is turned
    // into its message first.
    EXPECT_EQ(w[0].text, Text(c.warning));
    // A refused shape must not leave a half-built body in the model.
    EXPECT_EQ(GetBodyNum(), 0);
  }
}

}  // namespace

}  // namespace cone_test
