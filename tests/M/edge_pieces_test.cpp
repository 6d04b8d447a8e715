// Collinear edge pieces: joining same-pen stretches into one line, cutting by other pens and by other
// bodies' stretches in per-body layer output, the ten-stretch limit of joining, a line cut into more
// than ten stretches, the near bodies found through the grid against a plain scan, and the
// hidden-line path's pens and junction-body layers.
#include "views3d/edge_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"

namespace edge_pieces_test {

namespace {

using namespace cut_test_bodies;

struct Call {
  PieceLineAttrs attrs;
  double x1, y1, x2, y2;
  std::vector<double> tBeg, tEnd;
};

struct Recorder {
  std::vector<Call> calls;
};

int16_t RecordPieces(void* ctx, const PieceLineAttrs* attrs, int16_t count, double x1, double y1, double x2, double y2,
                     const double* tBeg, const double* tEnd) {
  Call c{*attrs, x1, y1, x2, y2, std::vector<double>(tBeg, tBeg + count), std::vector<double>(tEnd, tEnd + count)};
  static_cast<Recorder*>(ctx)->calls.push_back(c);
  return 0;
}

// Attribute records: body or record i has layer 10 + i and element id 100 + i.
bool LayerAttrs(void*, int32_t index, PieceBodyAttrs* out) {
  *out = PieceBodyAttrs{static_cast<int16_t>(10 + index), 1, 100 + index, index};
  return true;
}

class EdgePieces : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    SetView3DFlags(0);
    // The plan: projected points are the model's.
    proj_.kind = 0;
    const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(m, m + 9, proj_.b1.matrix);
    SetCurViewProjPtr(&proj_);
  }
  void TearDown() override {
    FreeEdgeMask();
    SetCurViewProjPtr(nullptr);
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  // A body of edges only: each segment (x1, y1, z1)-(x2, y2, z2) in its pen.
  struct Seg3 {
    double x1, y1, z1, x2, y2, z2;
    int16_t pen;
  };
  static int32_t LineBody(const std::vector<Seg3>& segs) {
    Mesh m;
    for (const Seg3& s : segs) {
      const int32_t a = static_cast<int32_t>(m.verts.size());
      m.verts.push_back(Coord3D{s.x1, s.y1, s.z1});
      m.verts.push_back(Coord3D{s.x2, s.y2, s.z2});
      m.edges.push_back({a, a + 1});
    }
    const int32_t b = AddMesh(m);
    ModelBody* bp = nullptr;
    const ModelBody body = *GetBody(&bp, b);
    for (size_t i = 0; i < segs.size(); ++i) {
      ModelEdge* e = nullptr;
      GetEdge(&e, body.edgeFirst + static_cast<int32_t>(i))->color = segs[i].pen;
    }
    return b;
  }
  // Projects the model and draws every body on the wireframe path in pieces mode.
  static Recorder DrawWire(bool perBodyLayer, int16_t penFilter = 0) {
    EXPECT_EQ(ProcessModel3D(false, false), 0);
    Recorder rec;
    EdgePiecesSink sink{&rec, RecordPieces, perBodyLayer ? LayerAttrs : nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(NewEdgeMask(m3d::GetUEdgeNum()), 0);
    const int32_t n = GetBodyNum();
    for (int32_t b = 1; b <= n; ++b) {
      WirePiecesToProc(b, n, 5, perBodyLayer, false, 0, 0, nullptr, penFilter, sink, false, false, false);
    }
    FreeEdgeMask();
    return rec;
  }

  ViewProj proj_{};
};

TEST_F(EdgePieces, PieceListJoinsAndCuts) {
  PieceList l;
  bool merged = false;
  StartPieceList(4, &l);
  EXPECT_FALSE(AddPiece(4, &l, true, 1.5, 0.8, &merged));
  EXPECT_TRUE(merged);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_DOUBLE_EQ(l.tEnd[0], 1.5);
  EXPECT_FALSE(AddPiece(4, &l, true, 3, 4, &merged));
  EXPECT_TRUE(merged);
  EXPECT_EQ(l.Count(), 2);
  // Touching within the tolerance joins all three into one.
  EXPECT_FALSE(AddPiece(4, &l, true, 1.500001, 3.000001, &merged));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_DOUBLE_EQ(l.tBeg[0], 0);
  EXPECT_DOUBLE_EQ(l.tEnd[0], 4);
  // Another pen cuts: a hole, a shortened end, and the whole line.
  EXPECT_FALSE(AddPiece(5, &l, true, 1, 2, &merged));
  EXPECT_FALSE(merged);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_DOUBLE_EQ(l.tEnd[0], 1);
  EXPECT_DOUBLE_EQ(l.tBeg[1], 2);
  EXPECT_FALSE(AddPiece(5, &l, true, 3.5, 9, &merged));
  EXPECT_DOUBLE_EQ(l.tEnd[1], 3.5);
  // The same pen without merging cuts as well.
  EXPECT_FALSE(AddPiece(4, &l, false, 0.5, 0.6, &merged));
  EXPECT_FALSE(merged);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_TRUE(AddPiece(5, &l, true, -1, 3.5, &merged));
}

TEST_F(EdgePieces, OverlappingSamePenEdgesGoOutAsOneLine) {
  LineBody({{0, 0, 0, 2, 0, 0, 1}, {1, 0, 0, 3, 0, 0, 1}});
  const Recorder r = DrawWire(false);
  ASSERT_EQ(r.calls.size(), 1u) << "the second edge is joined and not output again";
  const Call& c = r.calls[0];
  EXPECT_EQ(c.attrs.pen, 1);
  EXPECT_DOUBLE_EQ(c.x1, 0);
  EXPECT_DOUBLE_EQ(c.x2, 2);
  ASSERT_EQ(c.tBeg.size(), 1u);
  EXPECT_NEAR(c.tBeg[0], 0, 1e-12);
  EXPECT_NEAR(c.tEnd[0], 1.5, 1e-12);
}

TEST_F(EdgePieces, AnotherPenCutsTheFirstAndGoesOutWhole) {
  LineBody({{0, 0, 0, 2, 0, 0, 1}, {1, 0, 0, 3, 0, 0, 2}});
  const Recorder r = DrawWire(false);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].attrs.pen, 1);
  ASSERT_EQ(r.calls[0].tBeg.size(), 1u);
  EXPECT_NEAR(r.calls[0].tEnd[0], 0.5, 1e-12);
  EXPECT_EQ(r.calls[1].attrs.pen, 2);
  ASSERT_EQ(r.calls[1].tBeg.size(), 1u);
  EXPECT_NEAR(r.calls[1].tBeg[0], 0, 1e-12);
  EXPECT_NEAR(r.calls[1].tEnd[0], 1, 1e-12);
  // With a pen filter only the pen's line goes out, still cut.
  const Recorder f = DrawWire(false, 1);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_NEAR(f.calls[0].tEnd[0], 0.5, 1e-12);
}

TEST_F(EdgePieces, ALineCoveredByAnotherPenIsNotOutput) {
  LineBody({{1, 0, 0, 2, 0, 0, 1}, {0, 0, 0, 3, 0, 0, 2}});
  const Recorder r = DrawWire(false);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].attrs.pen, 2);
}

TEST_F(EdgePieces, PerBodyLayersOnlyCut) {
  LineBody({{0, 0, 0, 2, 0, 0, 1}});
  LineBody({{1, 0, 0, 3, 0, 0, 1}});
  const Recorder r = DrawWire(true);
  ASSERT_EQ(r.calls.size(), 2u) << "the other body's stretch is never joined";
  EXPECT_EQ(r.calls[0].attrs.layer, 11);
  EXPECT_EQ(r.calls[0].attrs.elemId, 101);
  ASSERT_EQ(r.calls[0].tBeg.size(), 1u);
  EXPECT_NEAR(r.calls[0].tEnd[0], 0.5, 1e-12);
  EXPECT_EQ(r.calls[1].attrs.layer, 12);
  EXPECT_NEAR(r.calls[1].tEnd[0], 1, 1e-12);
  // Without per-body layers the two join into one line.
  const Recorder j = DrawWire(false);
  ASSERT_EQ(j.calls.size(), 1u);
  EXPECT_NEAR(j.calls[0].tEnd[0], 1.5, 1e-12);
  EXPECT_EQ(j.calls[0].attrs.layer, 0) << "the pass's layer stays";
}

TEST_F(EdgePieces, AnEleventhSeparateStretchGoesOutOnItsOwn) {
  std::vector<Seg3> segs;
  for (int i = 0; i < 11; ++i) segs.push_back(Seg3{2.0 * i, 0, 0, 2.0 * i + 1, 0, 0, 3});
  LineBody(segs);
  const Recorder r = DrawWire(false);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].tBeg.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(r.calls[0].tBeg[i], 2.0 * static_cast<double>(i), 1e-9);
    EXPECT_NEAR(r.calls[0].tEnd[i], 2.0 * static_cast<double>(i) + 1, 1e-9);
  }
  EXPECT_DOUBLE_EQ(r.calls[1].x1, 20);
  EXPECT_EQ(r.calls[1].tBeg.size(), 1u);
}

TEST_F(EdgePieces, TwelveCutsKeepEveryHiddenStretchOut) {
  std::vector<Seg3> segs{{0, 0, 0, 100, 0, 0, 1}};
  // Each cut in a pen of its own, so that the cuts do not join among themselves.
  for (int i = 0; i < 12; ++i) segs.push_back(Seg3{5.0 + 8 * i, 0, 0, 6.0 + 8 * i, 0, 0, static_cast<int16_t>(2 + i)});
  LineBody(segs);
  const Recorder r = DrawWire(false);
  ASSERT_EQ(r.calls.size(), 13u);
  const Call& c = r.calls[0];
  EXPECT_EQ(c.attrs.pen, 1);
  ASSERT_EQ(c.tBeg.size(), 13u);
  // No visible stretch reaches into a cut, and together they cover the rest of the line.
  double visible = 0;
  for (size_t i = 0; i < c.tBeg.size(); ++i) {
    visible += c.tEnd[i] - c.tBeg[i];
    for (int k = 0; k < 12; ++k) {
      const double lo = (5.0 + 8 * k) / 100, hi = (6.0 + 8 * k) / 100;
      EXPECT_FALSE(c.tBeg[i] < hi - 1e-12 && c.tEnd[i] > lo + 1e-12) << i << " " << k;
    }
  }
  EXPECT_NEAR(visible, 0.88, 1e-9);
}

TEST_F(EdgePieces, NearBodiesThroughTheGridAreTheScansSet) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0, 50), len(0, 3), zs(0, 10);
  for (int i = 0; i < 300; ++i) {
    const double x = at(rng), y = at(rng), z = zs(rng);
    LineBody({{x, y, z, x + len(rng), y + len(rng), z + len(rng), 1}});
  }
  // Two long bodies across the whole model, a deleted one and one without edges.
  LineBody({{-5, 25, 0, 60, 26, 1, 1}});
  LineBody({{25, -5, 0, 26, 60, 1, 1}});
  Mesh gone;
  gone.verts = {{10, 10, 0}, {11, 11, 0}};
  gone.edges = {{0, 1}};
  gone.status = kBodyDeleted;
  AddMesh(gone);
  Mesh bare;
  bare.verts = {{10, 10, 0}, {11, 11, 0}};
  AddMesh(bare);
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  ASSERT_EQ(NewEdgeMask(m3d::GetUEdgeNum()), 0);
  const int32_t n = GetBodyNum();
  auto drawn = [](int32_t j) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, j);
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
    return (b.status & 0xC800) == 0 && b.edgeFirst > 0 && b.edgeLast >= b.edgeFirst && (u.status & 0x2000) == 0;
  };
  auto box = [](int32_t j) {
    m3d::UBodyRec* up = nullptr;
    return *m3d::GetUBody(&up, j);
  };
  size_t pairs = 0, bodies = 0;
  for (int32_t b = 1; b <= n; ++b) {
    if (!drawn(b)) continue;
    ++bodies;
    for (bool withZ : {false, true}) {
      SCOPED_TRACE(testing::Message() << b << " " << withZ);
      ASSERT_TRUE(withZ ? MarkNearBodiesXYZ(false, b, n) : MarkNearBodiesXY(false, b, n));
      std::vector<int32_t> scan;
      const m3d::UBodyRec a = box(b);
      for (int32_t j = withZ ? 1 : b; j <= n; ++j) {
        if (!drawn(j)) continue;
        const m3d::UBodyRec q = box(j);
        if (q.box[0] - 0.00001 > a.box[3] || q.box[3] + 0.00001 < a.box[0]) continue;
        if (q.box[1] - 0.00001 > a.box[4] || q.box[4] + 0.00001 < a.box[1]) continue;
        if (withZ && q.box[5] + 0.00001 < a.box[2]) continue;
        scan.push_back(j);
      }
      EXPECT_EQ(GetNearBodies(), scan);
      for (int32_t j : scan) EXPECT_TRUE(IsNearBody(j));
      pairs += scan.size();
    }
  }
  EXPECT_EQ(bodies, 302u);
  // Each body finds itself in both marks; many find others too, so the comparison is not an empty one.
  EXPECT_GT(pairs, 3 * bodies);
}

TEST_F(EdgePieces, ElevationJoinsEdgesThatMeetInTheFrontView) {
  // Two vertical edges at different depths (y) that overlap in the front elevation (x, -z).
  LineBody({{0, 0, 0, 0, 0, 2, 1}, {0, 5, 1, 0, 5, 3, 1}});
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  Recorder rec;
  const EdgePiecesSink sink{&rec, RecordPieces, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(NewEdgeMask(GetEdgeNum()), 0);
  WirePiecesToProc(1, 1, 5, false, false, 0, 0, nullptr, 0, sink, false, false, true);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_DOUBLE_EQ(rec.calls[0].y1, 0);
  EXPECT_DOUBLE_EQ(rec.calls[0].y2, -2);
  ASSERT_EQ(rec.calls[0].tBeg.size(), 1u);
  EXPECT_NEAR(rec.calls[0].tEnd[0], 1.5, 1e-12);
}

TEST_F(EdgePieces, HiddenLinePathTakesShadowPensAndJunctionLayers) {
  // A junction body whose two overlapping hidden-line edges name attribute record 7 and a body of
  // its own with a shadow contour.
  Mesh m;
  m.verts = {{0, 0, 0}, {5, 0, 0}};
  m.edges = {{0, 1}};
  m.type = 30800;
  const int32_t junction = AddMesh(m);
  const int32_t other = AddMesh(m);
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  ASSERT_EQ(m3d::SizeHEdges(10, 10), 0);
  auto addEdges = [](int32_t body, const std::vector<std::array<double, 3>>& xs, int16_t pen, int32_t tag) {
    int32_t firstVert = 0, firstEdge = 0, lastVert = 0, lastEdge = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      int32_t v = 0, e = 0;
      ASSERT_EQ(m3d::AddHEdge(pen, body, xs[i][0], 0, 0, xs[i][1], 0, 0, tag, &v, &e), 0);
      if (i == 0) firstVert = v, firstEdge = e;
      lastVert = v + 1;
      lastEdge = e;
    }
    m3d::UBodyRec* u = nullptr;
    m3d::GetUBody(&u, body);
    u->hEdgeFirst = firstEdge;
    u->hEdgeLast = lastEdge;
    u->hVertFirst = firstVert;
    u->hVertLast = lastVert;
  };
  addEdges(junction, {{0, 2, 0}, {1, 3, 0}}, 4, -7);
  addEdges(other, {{10, 12, 0}}, static_cast<int16_t>(6 | m3d::kHEdgeShadowPen), 1);
  Recorder rec;
  const EdgePiecesSink sink{&rec, RecordPieces, LayerAttrs, nullptr, nullptr, nullptr};
  ASSERT_EQ(NewEdgeMask(m3d::GetHEdgeNum()), 0);
  HLinePiecesToProc(junction, 2, 30800, true, true, 0, 0, nullptr, 0, sink, false, false);
  HLinePiecesToProc(other, 2, 5, true, true, 0, 0, nullptr, 0, sink, false, false);
  ASSERT_EQ(rec.calls.size(), 3u) << "per-body layers: the junction body's two edges only cut each other";
  EXPECT_EQ(rec.calls[0].attrs.layer, 17) << "attribute record 7's layer";
  EXPECT_EQ(rec.calls[0].attrs.pen, 4);
  EXPECT_EQ(rec.calls[2].attrs.pen, 1) << "a shadow contour under the shadow flag";
  EXPECT_EQ(rec.calls[2].attrs.layer, 12);
  // Without the shadow flag the contour keeps its own pen; with view flag 0x8 and pen filter 2
  // nothing goes out.
  rec.calls.clear();
  HLinePiecesToProc(other, 2, 5, true, false, 0, 0, nullptr, 0, sink, false, false);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].attrs.pen, 6);
  rec.calls.clear();
  SetView3DFlags(0x8);
  HLinePiecesToProc(other, 2, 5, true, false, 0, 0, nullptr, 2, sink, false, false);
  EXPECT_TRUE(rec.calls.empty());
  FreeEdgeMask();
}

}  // namespace

}  // namespace edge_pieces_test
