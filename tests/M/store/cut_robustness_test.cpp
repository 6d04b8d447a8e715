// Robustness of the cutters: many random and degenerate planes, prisms and slabs through small
// bodies, each result either untouched, removed, or a closed body whose volume and the volume of the
// part the region takes add up to the body's; empty and damaged bodies end cleanly.
#include "M/store/cut_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "M/store/cut_build_area.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/plane_cutter.h"
#include "cut_test_bodies.h"

namespace cut_robustness_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

const CutSource kCurrent{GetCurBody, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect, GetCurBext};

// What a slab leaves of a body and what lies inside it (SplitBySlab).
struct SlabSplit {
  double outside = 0, inside = 0;
  bool closedOutside = false, closedInside = false;
};

CutRec Plane(double a, double b, double c, double d);

int gReports = 0;
int16_t CountReport(int16_t, int32_t) {
  gReports++;
  return -1111;
}

class Robust : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelStoreHooks hooks{};
    hooks.reportError = CountReport;
    SetModelStoreHooks(&hooks);
    gReports = 0;
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  }
  void TearDown() override {
    SetSecondaryArrays(false);
    ReleaseModelStore();
    SetModelStoreHooks(nullptr);
  }
  // The volume left of a fresh copy of the mesh after the records (model mode), -1 when removed.
  double VolumeAfter(const Mesh& mesh, const std::vector<CutRec>& recs, bool* closed) {
    SetSecondaryArrays(false);
    const int32_t body = AddMesh(mesh);
    SetSecondaryArrays(true);
    bool unchanged = true;
    EXPECT_EQ(CutModelBody(body, false, false, true, static_cast<int16_t>(recs.size()),
                           static_cast<int16_t>(recs.size()), recs.data(), &unchanged),
              0);
    const ReadMesh m = ReadBody(kCurrent, body);
    *closed = IsClosed(m);
    return (m.body.status & kBodyDeleted) != 0 ? 0.0 : Volume(m);
  }
  // The volumes a slab leaves of the body (outside) and keeps of it when the complement of each of its
  // faces is removed (inside: behind the main plane, before the second, beyond the depth), with
  // whether each part came out closed. The slab is a far-sided one when farSide.
  SlabSplit SplitBySlab(const Mesh& body, Coord3D p, Coord3D n1, Coord3D n2, double depth, bool farSide) {
    std::vector<CutRec> slab(1);
    if (farSide) {
      InitBoundedCutRec(&slab[0], n1.x, n1.y, n1.z, p.x, p.y, p.z, n2.x, n2.y, n2.z, depth);
    } else {
      InitOpenBoundedCutRec(&slab[0], n1.x, n1.y, n1.z, p.x, p.y, p.z, n2.x, n2.y, n2.z);
    }
    const CutRec& s = slab[0];
    std::vector<CutRec> faces;
    faces.push_back(Plane(-s.a, -s.b, -s.c, -s.d));
    faces.push_back(Plane(-s.normal2.x, -s.normal2.y, -s.normal2.z, -s.d2));
    if (farSide) faces.push_back(Plane(s.normal2.x, s.normal2.y, s.normal2.z, s.d2 + s.depth));
    SlabSplit r;
    r.outside = VolumeAfter(body, slab, &r.closedOutside);
    r.inside = VolumeAfter(body, faces, &r.closedInside);
    return r;
  }
};

CutRec Plane(double a, double b, double c, double d) {
  CutRec r;
  InitCutRec(&r, a, b, c, d);
  return r;
}

std::vector<CutRec> One(CutRec r) {
  std::vector<CutRec> v;
  v.push_back(std::move(r));
  return v;
}

TEST_F(Robust, RandomAndDegeneratePlanesSplitABodyIntoTwoClosedHalves) {
  std::mt19937 rng(68);
  std::uniform_real_distribution<double> u(-1, 1);
  const Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  int cutsMade = 0;
  for (int i = 0; i < 60; i++) {
    double a = u(rng), b = u(rng), c = u(rng);
    double d = 0.5 * (a + b + c) + 0.4 * u(rng);
    if (i % 3 == 0) {
      // Through vertices and along edges: axis and diagonal normals, offsets at the box's corners.
      const int pick = i / 3 % 6;
      const double ns[6][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, -1}, {1, -1, 0}, {0, 0, 1}};
      a = ns[pick][0];
      b = ns[pick][1];
      c = ns[pick][2];
      d = (i / 18 % 2 == 0) ? 1.0 : 0.0;
    }
    bool closedA = false, closedB = false;
    const double va = VolumeAfter(box, One(Plane(a, b, c, d)), &closedA);
    const double vb = VolumeAfter(box, One(Plane(-a, -b, -c, -d)), &closedB);
    EXPECT_TRUE(closedA || va == 0) << i;
    EXPECT_TRUE(closedB || vb == 0) << i;
    EXPECT_NEAR(va + vb, 1.0, 1e-9) << "plane " << i << ": " << a << " " << b << " " << c << " " << d;
    cutsMade += (va > 1e-9 && vb > 1e-9) ? 1 : 0;
  }
  EXPECT_GT(cutsMade, 30);
}

TEST_F(Robust, RandomPlanesThroughAConcaveBodyLeaveClosedParts) {
  std::mt19937 rng(1116);
  std::uniform_real_distribution<double> u(-1, 1);
  const Mesh block = UBlock();
  for (int i = 0; i < 40; i++) {
    // Mostly upright planes, which cross the concave faces.
    const double a = u(rng), b = u(rng), c = 0.3 * u(rng);
    const double d = 1.5 * a + 1.5 * b + 0.5 * c + 1.2 * u(rng);
    bool closedA = false, closedB = false;
    const double va = VolumeAfter(block, One(Plane(a, b, c, d)), &closedA);
    const double vb = VolumeAfter(block, One(Plane(-a, -b, -c, -d)), &closedB);
    EXPECT_TRUE(closedA || va == 0) << i;
    EXPECT_TRUE(closedB || vb == 0) << i;
    EXPECT_NEAR(va + vb, 7.0, 1e-9) << "plane " << i << ": " << a << " " << b << " " << c << " " << d;
  }
}

TEST_F(Robust, APrismAndTheBodysPartInsideItAddUp) {
  std::mt19937 rng(1968);
  std::uniform_real_distribution<double> u(0, 1);
  const Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  for (int i = 0; i < 50; i++) {
    // A random convex outline: points on an ellipse, counter-clockwise about a tilted direction.
    const int n = 3 + i % 5;
    const double cx = u(rng), cy = u(rng), rx = 0.2 + 0.5 * u(rng), ry = 0.2 + 0.5 * u(rng);
    const Coord3D dir{0.3 * (u(rng) - 0.5), 0.3 * (u(rng) - 0.5), 1};
    std::vector<Coord3D> pts;
    const double phase = u(rng);
    for (int k = 0; k < n; k++) {
      const double t = (k + phase) * 2 * M_PI / n;
      pts.push_back(Coord3D{cx + rx * std::cos(t), cy + ry * std::sin(t), 0});
    }
    int16_t status = -1;
    ASSERT_EQ(CheckPrismCut(n, pts.data(), 0, 0, 1, 0, dir, &status), 0) << i;
    std::vector<CutRec> prism(1);
    ASSERT_EQ(InitPrismCutRec(&prism[0], n, 0, 0, 1, 0, pts.data(), dir), 0);
    std::vector<CutRec> sides;
    for (int j = 0; j < n; j++) {
      const Coord3D s = prism[0].sideNormals[j];
      const Coord3D p = pts[static_cast<size_t>(j)];
      // Removes what lies outside side j: (X - P) . S < 0.
      sides.push_back(Plane(-s.x, -s.y, -s.z, -(s.x * p.x + s.y * p.y + s.z * p.z)));
    }
    bool closedA = false, closedB = false;
    const double outside = VolumeAfter(box, prism, &closedA);
    const double inside = VolumeAfter(box, sides, &closedB);
    EXPECT_TRUE(closedA || outside == 0) << i;
    EXPECT_TRUE(closedB || inside == 0) << i;
    EXPECT_NEAR(outside + inside, 1.0, 1e-9) << "prism " << i;
  }
}

TEST_F(Robust, ASlabAndTheBodysPartInsideItAddUp) {
  std::mt19937 rng(2005);
  std::uniform_real_distribution<double> u(-1, 1);
  const Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  for (int i = 0; i < 25; i++) {
    const Coord3D p{0.5 + 0.4 * u(rng), 0.5 + 0.4 * u(rng), 0.5 + 0.4 * u(rng)};
    const Coord3D n1{u(rng), u(rng), u(rng) + 2};
    const Coord3D n2{u(rng) + 2, u(rng), u(rng)};
    const double depth = 0.2 + 0.3 * (u(rng) + 1);
    const SlabSplit r = SplitBySlab(box, p, n1, n2, depth, i % 2 == 0);
    EXPECT_TRUE(r.closedOutside || r.outside == 0) << i;
    EXPECT_TRUE(r.closedInside || r.inside == 0) << i;
    EXPECT_NEAR(r.outside + r.inside, 1.0, 1e-9) << "slab " << i;
  }
}

TEST_F(Robust, SlabsThroughAConcaveBodyAndItsPartInsideAddUp) {
  // Upright slabs through the U block cross its concave faces once or several times, round the fold
  // lines or not: the concave repair must leave closed parts whose volumes add back.
  std::mt19937 rng(2114);
  std::uniform_real_distribution<double> u(-1, 1);
  const Mesh block = UBlock();
  int cut = 0;
  for (int i = 0; i < 60; i++) {
    const Coord3D p{1.5 + 1.4 * u(rng), 1.5 + 1.4 * u(rng), 0.5 + 0.4 * u(rng)};
    const double a = 3.1416 * u(rng), b = a + 1.5708 + 0.6 * u(rng);
    const Coord3D n1{std::cos(a), std::sin(a), 0.3 * u(rng)};
    const Coord3D n2{std::cos(b), std::sin(b), 0.3 * u(rng)};
    const double depth = 0.3 + 1.2 * (u(rng) + 1);
    const SlabSplit r = SplitBySlab(block, p, n1, n2, depth, i % 2 == 0);
    EXPECT_TRUE(r.closedOutside || r.outside == 0) << i;
    EXPECT_TRUE(r.closedInside || r.inside == 0) << i;
    EXPECT_NEAR(r.outside + r.inside, 7.0, 1e-9) << "slab " << i;
    cut += (r.outside > 1e-9 && r.inside > 1e-9) ? 1 : 0;
    EXPECT_EQ(gReports, 0) << "the walk and the repair report nothing: slab " << i;
    gReports = 0;
  }
  EXPECT_GT(cut, 30);
}

TEST_F(Robust, DegenerateRecordsAndEmptyBodiesEndCleanly) {
  const Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  bool closed = false;
  EXPECT_NEAR(VolumeAfter(box, One(Plane(0, 0, 0, 1)), &closed), 1.0, 1e-12) << "no normal, nothing beyond";
  EXPECT_EQ(VolumeAfter(box, One(Plane(0, 0, 0, -1)), &closed), 0.0) << "no normal, everything beyond";
  EXPECT_NEAR(VolumeAfter(box, One(Plane(nan, 0, 1, 0.5)), &closed), 1.0, 1e-12) << "a NaN plane removes nothing";
  EXPECT_NEAR(VolumeAfter(box, One(Plane(1e-9, 0, 1e-9, 1e-9)), &closed), 1.0, 1e-12);
  // A prism with every point at one place and one with a zero direction are no usable prisms.
  std::vector<CutRec> flat(1);
  const Coord3D same[3] = {{0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 0}};
  ASSERT_EQ(InitPrismCutRec(&flat[0], 3, 0, 0, 1, 0, same, Coord3D{0, 0, 1}), 0);
  EXPECT_NEAR(VolumeAfter(box, flat, &closed), 1.0, 1e-12);
  // A body without edges, and a wire body (edges, no polygons).
  SetSecondaryArrays(false);
  Mesh points;
  points.verts = {{0, 0, 0}, {2, 2, 2}};
  Mesh wire;
  wire.status = 0;
  wire.verts = {{0, 0, 0}, {0, 0, 2}};
  wire.edges = {{0, 1}};
  const int32_t pb = AddMesh(points), wb = AddMesh(wire);
  SetSecondaryArrays(true);
  std::vector<CutRec> half;
  half.push_back(Plane(0, 0, 1, 1));
  bool unchanged = true;
  EXPECT_EQ(CutBodyByRecs(pb, false, false, false, true, 1, 1, half.data(), &unchanged), 0);
  EXPECT_NE(ReadBody(kCurrent, pb).body.status & kBodyDeleted, 0);
  ASSERT_EQ(CutBodyByRecs(wb, false, false, false, true, 1, 1, half.data(), &unchanged), 0);
  const ReadMesh w = ReadBody(kCurrent, wb);
  ASSERT_EQ(w.edges.size(), 1u);
  EXPECT_DOUBLE_EQ(w.verts[static_cast<size_t>(w.edges[0].v2)].z, 1.0) << "the wire is shortened";
  EXPECT_TRUE(w.pgons.empty());
}

TEST_F(Robust, ReferencesOutsideTheBodyStopTheCutWithoutReadingPastIt) {
  struct Damage {
    const char* name;
    void (*apply)(int32_t body);
  };
  const Damage damages[] = {
      {"edge vertex", [](int32_t b) {
         ModelBody* bp;
         ModelEdge* e;
         GetEdge(&e, GetBody(&bp, b)->edgeFirst)->v2 = 99;
       }},
      {"polygon edge", [](int32_t b) {
         ModelBody* bp;
         int32_t* v;
         *GetPedg(&v, GetBody(&bp, b)->pedgFirst) = 40;
       }},
      {"polygon range", [](int32_t b) {
         ModelBody* bp;
         ModelPgon* p;
         GetPgon(&p, GetBody(&bp, b)->pgonFirst)->pedgLast = 500;
       }},
  };
  const Coord3D sq[4] = {{0.25, 0.25, 0}, {0.75, 0.25, 0}, {0.75, 0.75, 0}, {0.25, 0.75, 0}};
  for (const Damage& d : damages) {
    for (int kind = 0; kind < 3; kind++) {
      SetSecondaryArrays(false);
      const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
      d.apply(body);
      SetSecondaryArrays(true);
      std::vector<CutRec> recs(1);
      if (kind == 0) InitCutRec(&recs[0], 0, 0, 1, 0.5);
      if (kind == 1) InitPrismCutRec(&recs[0], 4, 0, 0, 1, 0, sq, Coord3D{0, 0, 1});
      if (kind == 2) InitBoundedCutRec(&recs[0], 0, 0, 1, 0.5, 0, 0.5, 1, 0, 0, 2);
      const int32_t vertsBefore = GetCurVertNum();
      gReports = 0;
      bool unchanged = true;
      EXPECT_EQ(CutBodyByRecs(body, false, false, false, true, 1, 1, recs.data(), &unchanged), -1111)
          << d.name << " " << kind;
      EXPECT_GT(gReports, 0) << d.name << " " << kind;
      EXPECT_EQ(GetCurVertNum(), vertsBefore) << "what the cut added is dropped: " << d.name << " " << kind;
      EXPECT_NE(ReadBody(kCurrent, body).body.status & kBodyDeleted, 0) << "a failed cut deletes the body";
    }
  }
}

}  // namespace

}  // namespace cut_robustness_test
