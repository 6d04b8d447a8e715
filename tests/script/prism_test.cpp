// Polygon-based 3D commands run end to end into the model: PLANE, POLY, PRISM, SLAB, EXTRUDE and
// CROOF_ through their polygon check and the prism generator; bodies are measured (items, closure,
// volume, face orientation) and checked; bad lists give their warnings or errors and no body.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/body_build.h"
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

namespace prism_test {

namespace {

class PrismTest : public CompileTest {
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
    ResetModel3D();
    MakeRecordingEnv(&env_, kScript3D);
    FillBody3DSlots(&env_.callbacks);
    return RunText(text);
  }
  static std::string Text(int16_t id) { return MessageText(id); }
};

int32_t Count(int32_t first, int32_t last) { return first == 0 && last < first ? 0 : last - first + 1; }

ModelBody Body(int32_t i) {
  ModelBody* b;
  return *GetBody(&b, i);
}

ModelVert Vert(const ModelBody& b, int32_t rel) {
  ModelVert* v;
  return *GetVert(&v, b.vertFirst + rel);
}

// Start and end vertex of a signed edge reference of body b.
void EdgeEnds(const ModelBody& b, int32_t ref, ModelVert* from, ModelVert* to) {
  ModelEdge* e;
  GetEdge(&e, b.edgeFirst + std::abs(ref) - 1);
  *from = Vert(b, ref > 0 ? e->v1 : e->v2);
  *to = Vert(b, ref > 0 ? e->v2 : e->v1);
}

struct Measure {
  double volume = 0;  // signed: positive when every face runs counter-clockwise seen from outside
  bool chained = true;           // every contour of every polygon runs head to tail
  bool normalsAgree = true;      // each polygon's normal points the way its outline turns
  double minZ = 1e300, maxZ = -1e300, maxX = -1e300;
};

// Volume by the faces' fans around their first point, and the consistency of contours and normals.
Measure MeasureBody(const ModelBody& b) {
  Measure m;
  // Heights of the vertices that edges use (texture corners may lie elsewhere).
  for (int32_t e = b.edgeFirst; e <= b.edgeLast && b.edgeFirst != 0; e++) {
    ModelEdge* edge;
    GetEdge(&edge, e);
    for (int32_t v : {edge->v1, edge->v2}) {
      m.minZ = std::min(m.minZ, Vert(b, v).z);
      m.maxZ = std::max(m.maxZ, Vert(b, v).z);
      m.maxX = std::max(m.maxX, Vert(b, v).x);
    }
  }
  for (int32_t p = b.pgonFirst; p <= b.pgonLast && b.pgonFirst != 0; p++) {
    ModelPgon* pg;
    const ModelPgon g = *GetPgon(&pg, p);
    std::vector<int32_t> refs;
    for (int32_t j = g.pedgFirst; j <= g.pedgLast; j++) {
      int32_t* pe;
      refs.push_back(*GetPedg(&pe, b.pedgFirst + j));
    }
    ModelVert q{}, f{}, t{};
    EdgeEnds(b, refs[0], &q, &t);
    double area[3] = {0, 0, 0};
    ModelVert start{}, prevEnd{};
    bool first = true;
    for (int32_t r : refs) {
      if (r == 0) {
        if (!first && (prevEnd.x != start.x || prevEnd.y != start.y || prevEnd.z != start.z)) m.chained = false;
        first = true;
        continue;
      }
      EdgeEnds(b, r, &f, &t);
      if (first) {
        start = f;
        first = false;
      } else if (f.x != prevEnd.x || f.y != prevEnd.y || f.z != prevEnd.z) {
        m.chained = false;
      }
      prevEnd = t;
      // det(q, f, t) over the fan, and the area vector.
      const double a[3] = {f.x - q.x, f.y - q.y, f.z - q.z}, c[3] = {t.x - q.x, t.y - q.y, t.z - q.z};
      const double cr[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
      m.volume += (q.x * cr[0] + q.y * cr[1] + q.z * cr[2]) / 6;
      area[0] += cr[0], area[1] += cr[1], area[2] += cr[2];
    }
    if (!first && (prevEnd.x != start.x || prevEnd.y != start.y || prevEnd.z != start.z)) m.chained = false;
    ModelVect* n;
    GetVect(&n, b.vectFirst + std::abs(g.ivect) - 1);
    const double s = g.ivect < 0 ? -1 : 1;
    if (s * (n->x * area[0] + n->y * area[1] + n->z * area[2]) <= 0) m.normalsAgree = false;
  }
  return m;
}

struct Shape {
  const char* script;
  int32_t verts, edges, pgons;
  bool closed;
  double volume;  // of a closed body
  double minZ, maxZ;
};

TEST_F(PrismTest, ShapesBecomeBodiesWithTheirItems) {
  const Shape shapes[] = {
      {"PRISM 3, 2, 0,0, 1,0, 0,1", 6, 9, 5, true, 1, 0, 2},
      {"PRISM 3, -2, 0,0, 1,0, 0,1", 6, 9, 5, true, 1, -2, 0},
      {"PRISM 4, 1, 0,0, 0,2, 3,2, 3,0", 8, 12, 6, true, 6, 0, 1},
      {"PRISM 4, 1, 0,0, 3,0, 3,2, 0,0", 6, 9, 5, true, 3, 0, 1},
      {"PRISM_ 3, 1, 0,0,15, 1,0,15, 0,1,15", 6, 9, 5, true, 0.5, 0, 1},
      {"CPRISM_ 0, 0, 0, 3, 1, 0,0,15, 1,0,15, 0,1,15", 6, 9, 5, true, 0.5, 0, 1},
      {"SLAB 3, 1, 0,0,1, 1,0,1, 0,1,1", 6, 9, 5, true, 0.5, 1, 2},
      {"SLAB_ 3, 1, 0,0,0,15, 2,0,0,15, 0,2,2,15", 6, 9, 5, true, 2, 0, 3},
      {"EXTRUDE 3, 0, 0, 2, 7, 0,0,0, 1,0,0, 0,1,0", 6, 9, 5, true, 1, 0, 2},
      {"EXTRUDE 3, 1, 1, 2, 0, 0,0,0, 1,0,0, 0,1,0", 6, 7, 2, false, 0, 0, 2},
      {"EXTRUDE 3, 0, 0, 2, 3, 0,0,0, 1,0,0, 0,1,0", 6, 9, 4, false, 0, 0, 2},
      {"EXTRUDE 3, 1, 0, 2, 4, 0,0,0, 1,0,0, 0,1,0", 6, 9, 3, false, 0, 0, 2},
      {"POLY 3, 0,0, 1,0, 0,1", 3, 3, 1, false, 0, 0, 0},
      {"POLY_ 4, 0,0,1, 1,0,1, 1,1,1, 0,1,1", 4, 4, 1, false, 0, 0, 0},
      {"PLANE 3, 0,0,0, 1,0,1, 0,1,2", 3, 3, 1, false, 0, 0, 2},
      {"PRISM 3, 0, 0,0, 1,0, 0,1", 3, 3, 1, false, 0, 0, 0},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.script);
    ASSERT_EQ(Run(std::string(s.script) + "\n"), 0);
    EXPECT_TRUE(CallsOf("PutWarning").empty());
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    EXPECT_GE(Count(b.vertFirst, b.vertLast), s.verts);  // texture corners may add some
    EXPECT_LE(Count(b.vertFirst, b.vertLast), s.verts + 4);
    EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), s.edges);
    EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), s.pgons);
    EXPECT_EQ((b.status & 0x0001) != 0, s.closed);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    const Measure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    if (s.closed) {
      EXPECT_NEAR(m.volume, s.volume, 1e-9);
    }
    EXPECT_NEAR(m.minZ, s.minZ, 1e-9);
    EXPECT_NEAR(m.maxZ, s.maxZ, 1e-9);
    char text[kBodyCheckTextSize];
    EXPECT_NE(CheckBody(1, HostGetIndStr, text), -1111) << text;
  }
}

TEST_F(PrismTest, PrismWithAHoleIsAClosedBodyWithItsHoleCap) {
  // The hole is given counter-clockwise; the check turns it.
  ASSERT_EQ(Run("PRISM_ 10, 1, 0,0,15, 4,0,15, 4,4,15, 0,4,15, 0,0,-1, "
                "1,1,15, 3,1,15, 3,3,15, 1,3,15, 1,1,-1\n"),
            0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.type, 5415);
  EXPECT_EQ(b.status & 0x0001, 0x0001);
  EXPECT_EQ(Count(b.vertFirst, b.vertLast), 16);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 24);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 10);
  // Side faces 4 + 4, each four edges; both caps list 8 edges and one separator.
  EXPECT_EQ(Count(b.pedgFirst, b.pedgLast), 8 * 4 + 2 * 9);
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
    ModelEdge* edge;
    GetEdge(&edge, e);
    EXPECT_GE(edge->pgon1, 0);
    EXPECT_GE(edge->pgon2, 0);
    EXPECT_NE(edge->pgon1, edge->pgon2);
  }
  const Measure m = MeasureBody(b);
  EXPECT_TRUE(m.chained);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_NEAR(m.volume, 12, 1e-9);
  // The texture reference lies on the outline's corners: no extra vertices.
  char text[kBodyCheckTextSize];
  EXPECT_EQ(CheckBody(1, HostGetIndStr, text), 0) << text;
  const float box[6] = {0, 0, 0, 4, 4, 1};
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(b.box[k], box[k]);
}

TEST_F(PrismTest, TextureCornersOffTheBodyStayOutOfItsBox) {
  // The texture frame runs along the longest edge, (0,0)-(4,3): its y end, (-1.44, 1.92), lies off the
  // triangle and is kept as an extra vertex, which the body's box does not take in.
  ASSERT_EQ(Run("PRISM 3, 1, 0,0, 4,3, 0,3\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const float box[6] = {0, 0, 0, 4, 3, 1};
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(Body(1).box[k], box[k]) << k;
  int16_t wrap = 0, mapping = 0;
  int32_t refs[4] = {};
  ASSERT_EQ(m3d::GetBodyCoor(1, &wrap, &mapping, refs), 0);
  const ModelBody b = Body(1);
  ASSERT_GE(refs[2], 0);
  ASSERT_LE(b.vertFirst + refs[2], b.vertLast);
  ModelVert* y = nullptr;
  GetVert(&y, b.vertFirst + refs[2]);
  EXPECT_NEAR(y->x, -1.44, 1e-9);
  EXPECT_NEAR(y->y, 1.92, 1e-9);
  // Measured again (as after a move), the box still leaves the texture corner out.
  m3d::RecalcBodyBox(1);
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(Body(1).box[k], box[k]) << k;
}

TEST_F(PrismTest, StatusBitsHideEdgesAndOpenFaces) {
  // Point 2 lacks bit 8 (no side face towards point 3) and bit 1; point 3 lacks bit 2.
  ASSERT_EQ(Run("PRISM_ 4, 1, 0,0,15, 1,0,6, 1,1,13, 0,1,15\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.status & 0x0001, 0);  // open
  std::vector<uint16_t> edges, pgons;
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
    ModelEdge* edge;
    edges.push_back(GetEdge(&edge, e)->status);
  }
  for (int32_t p = b.pgonFirst; p <= b.pgonLast; p++) {
    ModelPgon* pg;
    pgons.push_back(GetPgon(&pg, p)->status);
  }
  ASSERT_EQ(edges.size(), 12u);
  // Lower edges (bit 1), upper edges (bit 4), verticals (bit 2).
  EXPECT_EQ(edges[1] & 1, 1);
  EXPECT_EQ(edges[0] & 1, 0);
  EXPECT_EQ(edges[4 + 1] & 1, 0);
  EXPECT_EQ(edges[8 + 2], 1);
  EXPECT_EQ(edges[8 + 0], 256);
  ASSERT_EQ(pgons.size(), 6u);
  EXPECT_EQ(pgons[1], 1);
  EXPECT_EQ(pgons[0], 0);
}

TEST_F(PrismTest, ArcsInTheStatusCodesBecomeChordPoints) {
  // (0,0) to (2,0), a half circle of radius 1 around (2,1) to (2,2), back to the start.
  ASSERT_EQ(Run("RESOL 36\nPRISM_ 4, 1, 0,0,15, 2,0,15, 1,180,2015, 0,0,700\n"), 0);
  EXPECT_TRUE(CallsOf("PutWarning").empty());
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.status & 0x0001, 0x0001);
  // 2 + 18 points, each a side face.
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 20 + 2);
  EXPECT_EQ(Count(b.edgeFirst, b.edgeLast), 60);
  const Measure m = MeasureBody(b);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_NEAR(m.volume, 2 + 9 * std::sin(M_PI / 18), 1e-9);
  EXPECT_NEAR(m.maxX, 3, 1e-9);
}

TEST_F(PrismTest, RoofSlabLiesUnderItsPlane) {
  // Pivot line along x at height 1, 30 degrees: the roof plane falls towards +y, on the left of the
  // pivot line's direction.
  ASSERT_EQ(Run("CROOF_ 0,0,0, 4, 0,0, 2,0, 1, 30, 0.2, 0,0,0,15, 2,0,0,15, 2,2,0,15, 0,2,0,15\n"), 0);
  EXPECT_TRUE(CallsOf("PutWarning").empty());
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.type, 5456);
  EXPECT_EQ(b.status & 0x0001, 0x0001);
  EXPECT_EQ(Count(b.pgonFirst, b.pgonLast), 6);
  // The upper vertices lie on the plane z = 1 - y tan 30.
  const double slope = std::tan(M_PI / 6);
  for (int32_t v = 1; v < 8; v += 2) {
    const ModelVert p = Vert(b, v);
    EXPECT_NEAR(p.z, 1 - p.y * slope, 1e-9) << v;
  }
  const Measure m = MeasureBody(b);
  EXPECT_TRUE(m.normalsAgree);
  // Square sides perpendicular to the roof: a sheared box of base area 4 / cos 30 and thickness 0.2.
  EXPECT_NEAR(m.volume, 4 / std::cos(M_PI / 6) * 0.2, 1e-9);
  char text[kBodyCheckTextSize];
  EXPECT_EQ(CheckBody(1, HostGetIndStr, text), 0) << text;
}

TEST_F(PrismTest, RoofDropsRepeatedAndStraightPoints) {
  ASSERT_EQ(Run("CROOF_ 0,0,0, 6, 0,0, 2,0, 1, 30, 0.2, 0,0,0,15, 1,0,0,15, 2,0,0,15, 2,0,0,15, 2,2,0,15, "
                "0,2,0,15\n"),
            0);
  ASSERT_EQ(GetBodyNum(), 1);
  EXPECT_EQ(Count(Body(1).pgonFirst, Body(1).pgonLast), 6);
}

TEST_F(PrismTest, BadListsGiveWarningsOrErrorsAndNoBody) {
  struct Case {
    const char* script;
    int16_t warning;  // 0: an error
    int16_t error;
  };
  const Case cases[] = {
      {"PRISM_ 4, 1, 0,0,15, 1,0,15, 1,1,15", 0, -26},
      {"PRISM_ 2, 1, 0,0,15, 1,0,15, 1,1,15", 0, -27},
      // A direction point writes nothing: two points are left.
      {"PRISM_ 3, 1, 0,0,15, 1,0,15, 5,5,800", 1025, 0},
      {"POLY 4, 0,0, 2,2, 2,0, 0,2", 1075, 0},
      {"PRISM_ 3, 1, 0,0,15, 1,0,15, 0,0.0002,-1", 1067, 0},
      {"PRISM_ 3, 1, 0,0,100, 1,0,15, 1,1,15", 0, -59},
      {"PRISM_ 7, 1, 0,0,15, 4,0,15, 4,4,15, 0,0,-1, 1,1,15, 2,1,15, 2,2,15", 1070, 0},
      {"CROOF_ 0,0,0, 3, 0,0, 0,0, 1, 30, 0.2, 0,0,0,15, 1,0,0,15, 0,1,0,15", 0, -1},
      {"CROOF_ 0,0,0, 3, 0,0, 1,0, 1, 90, 0.2, 0,0,0,15, 1,0,0,15, 0,1,0,15", 1122, 0},
      {"CROOF_ 0,0,0, 3, 0,0, 1,0, 1, 30, 0.2, 0,0,90,15, 1,0,0,15, 0,1,0,15", 1025, 0},
      {"EXTRUDE 2, 0, 0, 1, 7, 0,0,0, 1,0,0", 1025, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const int16_t r = Run(std::string(c.script) + "\n");
    if (c.warning != 0) {
      EXPECT_EQ(r, 0);
      std::vector<HostCall> w = CallsOf("PutWarning");
      ASSERT_EQ(w.size(), 1u);
      EXPECT_EQ(w[0].text, Text(c.warning));
    } else if (c.error == -1) {
      // Stopped without a message of its own.
      EXPECT_NE(r, 0);
      EXPECT_TRUE(CallsOf("PutError").empty());
    } else {
      EXPECT_NE(r, 0);
      EXPECT_EQ(GetQZLErrRec()->code, c.error);
    }
    EXPECT_EQ(GetBodyNum(), 0);
  }
}

TEST_F(PrismTest, MovedPrismsStayOutwardUnderMirrors) {
  for (const char* transf : {"ADD 5, 0, 0\n", "MULX -1\n", "MUL 1, -2, 1\nROTX 30\n"}) {
    SCOPED_TRACE(transf);
    ASSERT_EQ(Run(std::string(transf) + "PRISM 4, 1, 0,0, 1,0, 1,1, 0,1\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const Measure m = MeasureBody(Body(1));
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_GT(m.volume, 0);
  }
}

TEST_F(PrismTest, FlatPolygonsFaceDown) {
  // POLY and PLANE make only the lower cap: its outline runs clockwise seen from above and its normal
  // points down. Two prisms in one body still make a closed solid of both.
  for (const char* script : {"POLY 3, 0,0, 1,0, 0,1", "PLANE 3, 0,0,0, 1,0,0, 0,1,0", "PRISM 3, 0, 0,0, 1,0, 0,1"}) {
    SCOPED_TRACE(script);
    ASSERT_EQ(Run(std::string(script) + "\n"), 0);
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    ASSERT_EQ(Count(b.pgonFirst, b.pgonLast), 1);
    ModelPgon* pg;
    GetPgon(&pg, b.pgonFirst);
    ModelVect* n;
    GetVect(&n, b.vectFirst + std::abs(pg->ivect) - 1);
    EXPECT_NEAR((pg->ivect < 0 ? -1 : 1) * n->z, -1, 1e-12);
    EXPECT_TRUE(MeasureBody(b).normalsAgree);
  }
  ASSERT_EQ(Run("PRISM 3, 1, 0,0, 1,0, 0,1\nADDX 3\nPRISM 4, 2, 0,0, 1,0, 1,1, 0,1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  EXPECT_EQ(b.type, kBodyTypeMixed);
  EXPECT_EQ(b.status & 0x0001, 0x0001);
  EXPECT_NEAR(MeasureBody(b).volume, 0.5 + 2, 1e-9);
}

}  // namespace

}  // namespace prism_test
