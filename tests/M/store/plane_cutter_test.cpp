// The half-space cutter on small bodies: a cube cut through its middle (side faces, the cap, edge
// links, closedness for our own check and for admesh, volume), open bodies, bodies the plane only
// touches or removes, a U-shaped face whose two cap segments the concave repair re-pairs, and texture
// axes.
#include "M/store/plane_cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "M/store/cap_repair.h"
#include "M/store/cut_build_area.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "cut_test_bodies.h"
#include "support/test_output.h"

namespace plane_cutter_test {

namespace {

using namespace m3d;
using namespace cut_test_bodies;

int gReports = 0;
int16_t CountReport(int16_t, int32_t) {
  gReports++;
  return -1111;
}

class PlaneCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(InitBuildArea(), 0);
    ModelStoreHooks hooks{};
    hooks.reportError = CountReport;
    SetModelStoreHooks(&hooks);
    gReports = 0;
  }
  void TearDown() override {
    FreeBuildArea();
    SetModelStoreHooks(nullptr);
    ReleaseModelStore();
  }
  int16_t Cut(int32_t body, const CutRec& rec) {
    uint8_t cap = 1;
    CutterEnv env = StaticEnv(body, &rec, &cap);
    const int16_t r = CutBodyByPlane(env);
    capRequest_ = cap;
    return r;
  }
  ReadMesh Result() { return ReadBody(StaticCutSource(), GetStaticBodyNum()); }
  uint8_t capRequest_ = 1;
};

bool IsCap(const ModelPgon& p) { return (p.status & 0x0030) == 0x0030; }

TEST_F(PlaneCut, ACubeCutThroughItsMiddleIsClosedByOneQuadrilateralCap) {
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 0.5);
  ASSERT_EQ(Cut(body, rec), kCutStored);
  ASSERT_EQ(GetStaticBodyNum(), 1);
  const ReadMesh m = Result();
  ASSERT_EQ(m.pgons.size(), 6u) << "the top is gone, the cap is new";
  EXPECT_EQ(m.verts.size(), 8u);
  EXPECT_NE(m.body.status & 0x0001, 0) << "still closed";
  int caps = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if (IsCap(m.pgons[p])) {
      caps++;
      EXPECT_EQ(m.lists[p].size(), 4u);
      EXPECT_DOUBLE_EQ(m.normals[p].z, 1.0);
      EXPECT_NE(m.pgons[p].status & 0x1000, 0) << "cap mark";
      EXPECT_EQ(m.pgons[p].iumat, 9) << "the env's material";
      for (int32_t v : m.lists[p]) {
        EXPECT_LT(v, 0) << "the cap walks its edges backwards";
        const ModelEdge& e = m.edges[static_cast<size_t>(-v - 1)];
        EXPECT_EQ(e.pgon2, static_cast<int32_t>(p));
        EXPECT_FALSE(IsCap(m.pgons[static_cast<size_t>(e.pgon1)])) << "and its side walks it forwards";
        EXPECT_EQ(e.color, 7);
        EXPECT_EQ(e.status, 0x1000) << "soft status of a plain face";
      }
    } else if (std::fabs(m.normals[p].z) < 0.5) {
      // A side: bottom edge, two shortened uprights and one cap edge.
      ASSERT_EQ(m.lists[p].size(), 4u);
      int capEdges = 0;
      for (int32_t v : m.lists[p]) {
        const ModelEdge& e = m.edges[static_cast<size_t>(std::abs(v) - 1)];
        capEdges += (m.verts[static_cast<size_t>(e.v1)].z == 0.5 && m.verts[static_cast<size_t>(e.v2)].z == 0.5) ? 1 : 0;
      }
      EXPECT_EQ(capEdges, 1);
    }
  }
  EXPECT_EQ(caps, 1);
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 0.5, 1e-12);
  EXPECT_EQ(gReports, 0);
}

TEST_F(PlaneCut, TheCutCubeIsClosedForAnIndependentChecker) {
  if (!HaveAdmesh()) GTEST_SKIP() << "admesh is not installed";
  const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 0.5);
  ASSERT_EQ(Cut(body, rec), kCutStored);
  const std::string path = TestOutputPath("cut_cube.stl");
  ASSERT_TRUE(WriteStl(path, Result()));
  const std::string report = AdmeshReport(path);
  EXPECT_EQ(AdmeshField(report, "Edges fixed"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Backwards edges"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Facets reversed"), 0) << report;
  EXPECT_EQ(AdmeshField(report, "Number of parts"), 1) << report;
  EXPECT_NEAR(AdmeshField(report, "Volume"), 0.5, 1e-5) << report;
}

TEST_F(PlaneCut, AnOpenBodyGetsNoCapAndIsNoLongerClosed) {
  Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  box.status = 0x0001 | 0x0004;
  const int32_t body = AddMesh(box);
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 0.5);
  ASSERT_EQ(Cut(body, rec), kCutStored);
  EXPECT_EQ(capRequest_, 0);
  const ReadMesh m = Result();
  EXPECT_EQ(m.pgons.size(), 5u);
  EXPECT_EQ(m.body.status & 0x0001, 0);
  int open = 0;
  for (const ModelEdge& e : m.edges) open += e.pgon2 == -1 ? 1 : 0;
  EXPECT_EQ(open, 4) << "the four cap edges have no second polygon";
}

TEST_F(PlaneCut, BodiesThePlaneOnlyTouchesOrRemovesWholeWriteNothing) {
  // Top face exactly 0.00001 beyond the plane: within the tolerance, so it stays.
  const int32_t touching = AddMesh(BoxMesh(0, 0, -1, 1, 1, 0.00001));
  const int32_t beyond = AddMesh(BoxMesh(0, 0, 2, 1, 1, 3));
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 0);
  EXPECT_EQ(Cut(touching, rec), kCutUnchanged);
  EXPECT_EQ(Cut(beyond, rec), kCutRemoved);
  EXPECT_EQ(GetStaticBodyNum(), 0);
  ModelVert* v;
  GetStaticVert(&v, 1);
  EXPECT_EQ(v->x, 0) << "nothing stays added";
  Mesh empty;
  empty.verts = {{0, 0, 5}};
  EXPECT_EQ(Cut(AddMesh(empty), rec), kCutRemoved) << "a body without edges";
  CutRec off;
  InitCutRec(&off, 0, 0, 1, 0.5);
  off.kind |= kCutOff;
  EXPECT_EQ(Cut(touching, off), kCutUnchanged);
  CutRec bounded;
  InitBoundedCutRec(&bounded, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(Cut(touching, bounded), -1111) << "not this cutter's kind";
}

TEST_F(PlaneCut, ABodyLeftOnlyAlongThePlaneIsRemovedWhole) {
  // The unit cube cut by z > 0 keeps only its bottom face, which lies in the plane: nothing of the
  // body is left inside the kept half-space, so no flat body of volume 0 stays behind.
  struct Case {
    const char* name;
    double a, b, c, d;
  };
  for (const Case& k : {Case{"bottom face", 0, 0, 1, 0}, Case{"side face", -1, 0, 0, -1}, Case{"top face", 0, 0, -1, -1}}) {
    SCOPED_TRACE(k.name);
    const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    CutRec rec;
    InitCutRec(&rec, k.a, k.b, k.c, k.d);
    EXPECT_EQ(Cut(body, rec), kCutRemoved);
    EXPECT_EQ(GetStaticBodyNum(), 0);
  }
  // A body reaching into the kept side by more than the tolerance is cut as before.
  const int32_t thin = AddMesh(BoxMesh(0, 0, -0.001, 1, 1, 1));
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 0);
  ASSERT_EQ(Cut(thin, rec), kCutStored);
  EXPECT_NEAR(Volume(Result()), 0.001, 1e-12);
}

TEST_F(PlaneCut, APlaneThroughCornersLeavesNoDuplicateVertexOrEdgeOfNoLength) {
  // Cut vertices that fall on a corner of the cube are that corner: no second vertex there, no edge
  // of no length, no face folded flat.
  struct Case {
    const char* name;
    double a, b, c, d;
    size_t verts, edges, faces;
    double volume;
  };
  const Case cases[] = {
      {"tetrahedron: through three corners", 1, 1, 1, 1, 4, 6, 4, 1.0 / 6.0},
      {"prism: through two edges", 1, 1, 0, 1, 6, 9, 5, 0.5},
      {"wedge: through two corners and across two edges", 1, 1, 2, 2, 7, 11, 6, 0.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gReports = 0;
    const int32_t body = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
    CutRec rec;
    InitCutRec(&rec, k.a, k.b, k.c, k.d);
    ASSERT_EQ(Cut(body, rec), kCutStored);
    const ReadMesh m = Result();
    EXPECT_EQ(m.verts.size(), k.verts);
    EXPECT_EQ(m.edges.size(), k.edges);
    EXPECT_EQ(m.pgons.size(), k.faces);
    for (size_t i = 0; i < m.verts.size(); i++) {
      for (size_t j = i + 1; j < m.verts.size(); j++) {
        const double dx = m.verts[i].x - m.verts[j].x, dy = m.verts[i].y - m.verts[j].y, dz = m.verts[i].z - m.verts[j].z;
        EXPECT_GT(dx * dx + dy * dy + dz * dz, 1e-12) << "vertices " << i << " and " << j << " at one place";
      }
    }
    for (const ModelEdge& e : m.edges) EXPECT_NE(e.v1, e.v2);
    int caps = 0;
    for (const ModelPgon& p : m.pgons) caps += IsCap(p) ? 1 : 0;
    EXPECT_EQ(caps, 1);
    EXPECT_NE(m.body.status & 0x0001, 0) << "still closed";
    EXPECT_TRUE(IsClosed(m));
    EXPECT_NEAR(Volume(m), k.volume, 1e-12);
    EXPECT_EQ(gReports, 0);
    FreeBuildArea();
    ASSERT_EQ(InitBuildArea(), 0);
  }
}

TEST_F(PlaneCut, AUFaceCutAcrossBothLegsBecomesTwoPolygons) {
  const int32_t body = AddMesh(UBlock());
  CutRec rec;
  InitCutRec(&rec, 0, -1, 0, -2);  // removes y < 2: the base of the U
  ASSERT_EQ(Cut(body, rec), kCutStored);
  const ReadMesh m = Result();
  int tops = 0, bottoms = 0, caps = 0;
  for (size_t p = 0; p < m.pgons.size(); p++) {
    if (IsCap(m.pgons[p])) {
      caps++;
      continue;
    }
    if (m.normals[p].z > 0.5) {
      tops++;
      EXPECT_EQ(m.lists[p].size(), 4u) << "one leg's top: without the repair the top stays one polygon of 8";
    }
    bottoms += m.normals[p].z < -0.5 ? 1 : 0;
  }
  EXPECT_EQ(tops, 2);
  EXPECT_EQ(bottoms, 2);
  EXPECT_EQ(caps, 2) << "the cap falls into two separate squares";
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 2.0, 1e-12);
}

TEST_F(PlaneCut, KeepingTheTextureAxesAlone) {
  Mesh box = BoxMesh(0, 0, 0, 1, 1, 1);
  box.verts.push_back(Coord3D{0.5, 0.5, 2});  // an extra vertex for the texture axes
  const int32_t body = AddMesh(box);
  ModelBext* x;
  GetBext(&x, body)->coorRef[0] = -9;
  CutRec rec;
  InitCutRec(&rec, 0, 0, 1, 1.5);
  uint8_t cap = 1;
  CutterEnv env = StaticEnv(body, &rec, &cap);
  env.keepAxes = true;
  EXPECT_EQ(CutBodyByPlane(env), kCutUnchanged) << "only the axis vertex lies beyond the plane";
  env.keepAxes = false;
  ASSERT_EQ(CutBodyByPlane(env), kCutStored);
  const ReadMesh m = Result();
  EXPECT_EQ(m.verts.size(), 8u);
  EXPECT_EQ(m.bext.coorRef[0], 0) << "the axis vertex went with the cut";
  EXPECT_EQ(m.bext.wrap, 0);
}

// The repair on its own: two nested cap segments of one contour with different orientation are
// relinked and the contour falls in two; with equal orientation they only change places.
struct RepairFixture {
  std::vector<ModelEdge> edges;
  std::vector<ModelVert> verts;
};
RepairFixture* gFix = nullptr;
ModelEdge* FixEdge(ModelEdge** out, int32_t i) { return *out = &gFix->edges[static_cast<size_t>(i - 1)]; }
ModelVert* FixVert(ModelVert** out, int32_t i) { return *out = &gFix->verts[static_cast<size_t>(i - 1)]; }
int gRelinks = 0;
int16_t FakeRelink(CapSeg*, CapSeg*, int16_t code, const std::vector<int32_t>& list, CapRelink* out, void*) {
  gRelinks++;
  EXPECT_NE(code, 2);
  *out = CapRelink{};
  for (int s = 0; s < 2; s++) {
    const int32_t want = s == 0 ? 5 : 6;  // the outer segment sorts first
    for (size_t i = 0; i < list.size(); i++) {
      if (list[i] == want) out->pos[s] = static_cast<int32_t>(i);
    }
    out->occupies[s] = 1;
    out->nRepl[s] = 1;
    out->repl[s][0] = want;
  }
  return 0;
}

TEST(CapRepair, NestedSegmentsOfOneContourSplitItInTwo) {
  RepairFixture fix;
  // Vertices along x; edges 1..4 kept, 5 and 6 the caps (L = 4).
  for (double x : {0.0, 1.0, 2.0, 3.0}) fix.verts.push_back(ModelVert{x, 0, 0});
  fix.edges = {{0, 1, 3, 3, 0, 0}, {0, 1, 2, 1, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, 1, 0, 2, 0, 0},
               {0, 1, 0, 3, 0, 0},  // outer: 0 -> 3, forward along x
               {0, 1, 2, 1, 0, 0}};  // inner: 2 -> 1, backward
  gFix = &fix;
  std::vector<int32_t> list = {1, 6, 3, 5};
  uint16_t status = 0x0010;
  int32_t caps = 0, seps = 0;
  // Too short a list is never repaired.
  std::vector<int32_t> shortList = {1, 5, 6};
  uint16_t shortStatus = 0x0070;
  EXPECT_FALSE(NeedsCapRepair(shortList, &shortStatus, 4, &caps, &seps));
  EXPECT_EQ(shortStatus, 0);
  list = {1, 2, 6, 3, 4, 5, 1};
  list.pop_back();
  ASSERT_TRUE(NeedsCapRepair(list, &status, 4, &caps, &seps));
  EXPECT_EQ(caps, 2);
  CapRepairArgs args{};
  args.L = 4;
  args.edgeBase = 1;
  args.vertBase = 1;
  args.capCount = caps;
  args.separators = seps;
  args.relink = FakeRelink;
  args.cmp = ComparePtX;
  args.segLess = CompareCapSegX;
  args.getEdge = FixEdge;
  args.getVert = FixVert;
  bool repaired = false;
  gRelinks = 0;
  ASSERT_EQ(RepairConcaveCut(&list, &status, &repaired, args), 0);
  EXPECT_TRUE(repaired);
  EXPECT_EQ(gRelinks, 1);
  EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 6, 0, 3, 4, 5})) << "one more separator: two contours";
  EXPECT_NE(status & 0x0010, 0);
  // Equal orientation: the two only change places and nothing is relinked.
  fix.edges[5] = ModelEdge{0, 1, 1, 2, 0, 0};
  list = {1, 2, 6, 3, 4, 5};
  gRelinks = 0;
  ASSERT_EQ(RepairConcaveCut(&list, &status, &repaired, args), 0);
  EXPECT_TRUE(repaired);
  EXPECT_EQ(gRelinks, 0);
  EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 6, 3, 4, 5}));
  gFix = nullptr;
}

}  // namespace

}  // namespace plane_cutter_test
