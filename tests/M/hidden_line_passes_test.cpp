// The hidden-line passes over small models built into the store and projected by the model
// projection pass: the vector pass (a box behind a box: covered edges gone, partly covered ones cut
// where they pass behind), the band passes against the same answers, the junction pass (walls end to
// end lose their joint lines), the view-pass driver's planning and failure handling, and the pieces
// of the interval cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <cmath>
#include <vector>

#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_extents.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"
#include "support/test_output.h"
#include "views3d/passes/hidden_edges.h"
#include "views3d/passes/hline_bands.h"
#include "views3d/passes/hline_pieces.h"
#include "views3d/passes/hline_planes.h"
#include "views3d/passes/hline_vector.h"
#include "views3d/passes/junction_edges.h"
#include "views3d/passes/view_passes.h"
#include "views3d/view_methods.h"
#include "M/view_method_hooks.h"

namespace hidden_line_passes_test {

namespace {

using namespace cut_test_bodies;

struct Stretch {
  double s, t;
};

class HiddenLine : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    m3d::ClearModel(true);
    // The model build stamps the model; the vector pass's done mark takes the stamp.
    m3d::SetModelStamp(1);
    InitViewMethodFlags();
    ClearInterrupted();
    FrontView();
  }
  void TearDown() override {
    ClearInterrupted();
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  // A parallel view from the front (from -y): model x to the right, z up.
  static void FrontView() {
    const Coord3D eye{0, -100, 0}, target{0, 0, 0};
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  }
  static void Project() { ASSERT_EQ(ProcessModel3D(false, false), 0); }
  static m3d::UBodyRec UBody(int32_t b) {
    m3d::UBodyRec* u;
    return *m3d::GetUBody(&u, b);
  }
  static ModelBody Body(int32_t b) {
    ModelBody* p;
    return *GetCurBody(&p, b);
  }
  // The model point in view space.
  static Coord3D View(double x, double y, double z) {
    ProjCoord3DVis(&x, &y, &z);
    return Coord3D{x, y, z};
  }
  // The edge of body b between model points p and q: its absolute index, 0 when none.
  static int32_t EdgeBetween(int32_t b, Coord3D p, Coord3D q) {
    const ModelBody body = Body(b);
    for (int32_t e = body.edgeFirst; e <= body.edgeLast; ++e) {
      ModelEdge* ep;
      const ModelEdge edge = *GetCurEdge(&ep, e);
      ModelVert* vp;
      const ModelVert a = *GetCurVert(&vp, body.vertFirst + edge.v1);
      const ModelVert c = *GetCurVert(&vp, body.vertFirst + edge.v2);
      auto same = [](const ModelVert& v, Coord3D w) {
        return std::fabs(v.x - w.x) < 1e-9 && std::fabs(v.y - w.y) < 1e-9 && std::fabs(v.z - w.z) < 1e-9;
      };
      if ((same(a, p) && same(c, q)) || (same(a, q) && same(c, p))) return e;
    }
    return 0;
  }
  // The visible stretches of an edge from p to q (model points), as parameters along p..q from the
  // body's pieces (view space x-y), merged and ascending.
  static std::vector<Stretch> Visible(int32_t b, Coord3D p, Coord3D q) {
    const int32_t e = EdgeBetween(b, p, q);
    EXPECT_GT(e, 0);
    const Coord3D vp = View(p.x, p.y, p.z), vq = View(q.x, q.y, q.z);
    const double dx = vq.x - vp.x, dy = vq.y - vp.y, l2 = dx * dx + dy * dy;
    std::vector<Stretch> out;
    const m3d::UBodyRec u = UBody(b);
    for (int32_t h = u.hEdgeFirst; h >= 1 && h <= u.hEdgeLast; ++h) {
      m3d::HEdge* hp;
      const m3d::HEdge he = *m3d::GetHEdge(&hp, h);
      if (he.tag != e || (he.status & m3d::kHEdgeHidden) != 0) continue;
      m3d::HVert* v;
      const m3d::HVert a = *m3d::GetHVert(&v, he.v1);
      const m3d::HVert c = *m3d::GetHVert(&v, he.v2);
      double s = ((a.x - vp.x) * dx + (a.y - vp.y) * dy) / l2;
      double t = ((c.x - vp.x) * dx + (c.y - vp.y) * dy) / l2;
      if (s > t) std::swap(s, t);
      out.push_back({s, t});
    }
    std::sort(out.begin(), out.end(), [](const Stretch& x, const Stretch& y) { return x.s < y.s; });
    std::vector<Stretch> merged;
    for (const Stretch& st : out) {
      if (!merged.empty() && st.s <= merged.back().t + 1e-6) merged.back().t = std::max(merged.back().t, st.t);
      else merged.push_back(st);
    }
    return merged;
  }
  static void ExpectStretches(const std::vector<Stretch>& got, const std::vector<Stretch>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].s, want[i].s, tol) << i;
      EXPECT_NEAR(got[i].t, want[i].t, tol) << i;
    }
  }
  // Near box 0..2 x 0..1 y 0..2 z in front of the far box 1..3 x 3..4 y 1..3 z.
  static void TwoBoxes() {
    AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
    AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  }
};

TEST_F(HiddenLine, ViewSpaceHasTheNearerPointsHigher) {
  const Coord3D nearPt = View(0, 0, 0), farPt = View(0, 5, 0), right = View(1, 0, 0), up = View(0, 0, 1);
  EXPECT_GT(nearPt.z, farPt.z);
  EXPECT_GT(right.x, nearPt.x);
  EXPECT_GT(up.y, nearPt.y);
}

// The far box's front-face edges: the bottom (z 1) is covered for x 1..2, the left side (x 1) for z
// 1..2; the top and the right side are wholly visible. The near box's front edges are whole.
void CheckTwoBoxCuts(double tol) {
  using T = HiddenLine;
  T::ExpectStretches(T::Visible(2, {1, 3, 1}, {3, 3, 1}), {{0.5, 1.0}}, tol);
  T::ExpectStretches(T::Visible(2, {1, 3, 1}, {1, 3, 3}), {{0.5, 1.0}}, tol);
  T::ExpectStretches(T::Visible(2, {1, 3, 3}, {3, 3, 3}), {{0.0, 1.0}}, tol);
  T::ExpectStretches(T::Visible(2, {3, 3, 1}, {3, 3, 3}), {{0.0, 1.0}}, tol);
  T::ExpectStretches(T::Visible(1, {0, 0, 0}, {2, 0, 0}), {{0.0, 1.0}}, tol);
  T::ExpectStretches(T::Visible(1, {2, 0, 2}, {2, 0, 0}), {{0.0, 1.0}}, tol);
}

// The back edges of both boxes lie wholly behind their own front faces.
void CheckTwoBoxBacks() {
  using T = HiddenLine;
  EXPECT_TRUE(T::Visible(2, {1, 4, 1}, {3, 4, 1}).empty());
  EXPECT_TRUE(T::Visible(2, {3, 4, 1}, {3, 4, 3}).empty());
  EXPECT_TRUE(T::Visible(1, {0, 1, 0}, {2, 1, 0}).empty());
}

TEST_F(HiddenLine, VectorPassHidesAndCutsTheFarBoxEdges) {
  TwoBoxes();
  Project();
  EXPECT_EQ(hline::RunViewPasses(14, 5, false, false, false), 14);
  EXPECT_EQ(m3d::GetModelSlot(kVectHiddenSlot), m3d::kSlotComplete);
  EXPECT_EQ(m3d::GetSlotRun(kVectHiddenSlot), 0);
  EXPECT_TRUE(m3d::GetModelFlag());
  CheckTwoBoxCuts(1e-6);
  CheckTwoBoxBacks();
  // The cut pieces share the model vertices where they reach them.
  const m3d::UBodyRec far = UBody(2);
  int32_t onModel = 0, onEdge = 0;
  for (int32_t v = far.hVertFirst; v <= far.hVertLast; ++v) {
    m3d::HVert* hv;
    (m3d::GetHVert(&hv, v)->from > 0 ? onModel : onEdge)++;
  }
  EXPECT_GT(onModel, 0);
  EXPECT_EQ(onEdge, 2) << "the two cut points";
}

TEST_F(HiddenLine, BandPassAgreesWithinACell) {
  TwoBoxes();
  // A small box far off to the lower left, so that no edge of the two lies on the model's border
  // rows (the band grid counts samples outside its rows as visible).
  AddMesh(BoxMesh(-4, 10, -4, -3.5, 10.5, -3.5));
  // A box wholly behind the near box's front face, away from its border.
  AddMesh(BoxMesh(0.5, 5, 0.5, 1.5, 6, 1.5));
  Project();
  for (int16_t bands : {1, 3}) {
    SCOPED_TRACE(bands);
    m3d::SetModelSlot(kBandHiddenSlot, 0);
    EXPECT_EQ(hline::RunViewPasses(11, bands, false, false, false), 11);
    EXPECT_EQ(m3d::GetModelSlot(kBandHiddenSlot), m3d::kSlotComplete);
    double limits[6];
    m3d::GetModelLimits(limits);
    const hline::BandGrid g = hline::MakeBandGrid(limits, bands);
    // A cell in parameters of the 2-unit edges (the view scale is that of the model).
    const Coord3D a = View(0, 0, 0), b = View(1, 0, 0);
    const double unit = std::hypot(b.x - a.x, b.y - a.y);
    CheckTwoBoxCuts(2.5 * std::max(g.cw, g.ch) / (2 * unit));
    const m3d::UBodyRec covered = UBody(4);
    EXPECT_EQ(covered.hEdgeLast - covered.hEdgeFirst + 1, 0) << "the covered box has no piece";
  }
}

// An edge along the model's lower border behind a face: hidden in the band passes too (the border
// half cell is compared with the border row).
TEST_F(HiddenLine, BandPassHidesEdgesOnThePicturesBorder) {
  AddMesh(BoxMesh(0, 0, 0, 4, 1, 4));
  AddMesh(BoxMesh(1, 3, 0, 3, 4, 2));
  Project();
  for (const int16_t bands : {1, 4}) {
    SCOPED_TRACE(bands);
    m3d::SetModelSlot(kBandHiddenSlot, 0);
    ASSERT_EQ(hline::RunViewPasses(11, bands, false, false, false), 11);
    EXPECT_TRUE(Visible(2, {1, 3, 0}, {3, 3, 0}).empty());
    EXPECT_TRUE(Visible(2, {1, 3, 2}, {3, 3, 2}).empty());
    ExpectStretches(Visible(1, {0, 0, 0}, {4, 0, 0}), {{0, 1}}, 0.01);
  }
}

TEST_F(HiddenLine, DriverPlansNothingTheSecondTime) {
  TwoBoxes();
  Project();
  ASSERT_EQ(hline::RunViewPasses(11, 2, false, false, false), 11);
  const int32_t edges = m3d::GetHEdgeNum();
  ASSERT_GT(edges, 0);
  // Marked: a second run that ran would rebuild the arrays and lose the mark.
  m3d::SetHEdgeMode(kBigArrReadWrite);
  m3d::HEdge* h;
  m3d::GetHEdge(&h, 1)->pen = 77;
  EXPECT_EQ(hline::RunViewPasses(11, 2, false, false, false), 11);
  EXPECT_EQ(m3d::GetHEdge(&h, 1)->pen, 77);
  EXPECT_EQ(m3d::GetHEdgeNum(), edges);
  ASSERT_EQ(hline::RunViewPasses(14, 2, false, false, false), 14);
  const int32_t vect = m3d::GetHEdgeNum();
  m3d::GetHEdge(&h, 1)->pen = 78;
  EXPECT_EQ(hline::RunViewPasses(14, 2, false, false, false), 14);
  EXPECT_EQ(m3d::GetHEdge(&h, 1)->pen, 78);
  EXPECT_EQ(m3d::GetHEdgeNum(), vect);
}

TEST_F(HiddenLine, NoBodiesAnswerZero) { EXPECT_EQ(hline::RunViewPasses(11, 1, false, false, false), 0); }

TEST_F(HiddenLine, ABrokenBandPassPutsItsRequestsBack) {
  TwoBoxes();
  Project();
  SetInterrupted();
  EXPECT_EQ(hline::RunViewPasses(13, 1, false, false, false), -1111);
  EXPECT_EQ(m3d::GetSlotRun(kBandHiddenSlot), 2);
  EXPECT_EQ(m3d::GetSlotRun(kShadedImageSlot), 2);
  EXPECT_EQ(m3d::GetModelSlot(kBandHiddenSlot), 0);
  EXPECT_EQ(m3d::GetModelSlot(kShadedImageSlot), 0);
  ClearInterrupted();
  EXPECT_EQ(hline::RunViewPasses(13, 1, false, false, false), 13);
  EXPECT_EQ(m3d::GetModelSlot(kBandHiddenSlot), m3d::kSlotComplete);
  EXPECT_EQ(m3d::GetModelSlot(kShadedImageSlot), m3d::kSlotComplete);
}

// A polygon whose polygon-edge range runs past its body's (a damaged model) is left out of the
// planes and the fill; the rest of the body is still drawn.
TEST_F(HiddenLine, APolygonReachingPastItsBodyIsLeftOut) {
  const int32_t b = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(0.2, 3, 0.2, 0.8, 4, 0.8));
  Project();
  ModelPgon* pp;
  const ModelBody body = Body(b);
  for (int32_t p = body.pgonFirst; p <= body.pgonLast; ++p) GetCurPgon(&pp, p)->pedgLast = 1 << 28;
  for (const int16_t method : {14, 11}) {
    SCOPED_TRACE(method);
    m3d::SetModelSlot(kBandHiddenSlot, 0);
    m3d::SetModelSlot(kVectHiddenSlot, 0);
    ASSERT_EQ(hline::RunViewPasses(method, 1, false, false, false), method);
    // Without its faces the front box hides nothing: the box behind it keeps its front edges.
    EXPECT_FALSE(Visible(2, {0.2, 3, 0.2}, {0.8, 3, 0.2}).empty());
    EXPECT_FALSE(Visible(b, {0, 0, 0}, {1, 0, 0}).empty());
  }
}

TEST_F(HiddenLine, ABodyWithoutPolygonsKeepsItsEdgesWhole) {
  Mesh lines = BoxMesh(0, 0, 0, 1, 1, 1);
  lines.faces.clear();
  AddMesh(lines);
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  const m3d::UBodyRec u = UBody(1);
  EXPECT_EQ(u.hEdgeLast - u.hEdgeFirst + 1, 12);
  EXPECT_EQ(u.hVertLast - u.hVertFirst + 1, 8) << "pieces share the model vertices";
}

TEST_F(HiddenLine, SolidBodiesSkipEdgesBetweenTwoFacesSeenFromBehind) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  // From the front the four edges of the back face lie between faces facing away or edge-on: the
  // back face's edges with the bottom and top (seen edge-on: not away) are traced and hidden by the
  // front face; an edge between the back and a side face seen edge-on likewise. None is visible.
  EXPECT_TRUE(Visible(1, {0, 1, 0}, {1, 1, 0}).empty());
  EXPECT_TRUE(Visible(1, {0, 1, 1}, {1, 1, 1}).empty());
  ExpectStretches(Visible(1, {0, 0, 1}, {1, 0, 1}), {{0, 1}}, 1e-9);
}

TEST_F(HiddenLine, AnEdgeInAFaceOfAnotherBodyStaysVisible) {
  // A thin plate lying on the front face of a box: its edges lie in the box's face plane.
  AddMesh(BoxMesh(0, 0, 0, 4, 1, 4));
  Mesh plate;
  plate.verts = {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}};
  AddFace(&plate, {{0, 1, 2, 3}}, Coord3D{0, -1, 0});
  plate.status = 0;
  AddMesh(plate);
  // Straight from the front, and from the left and above (the face's depth then changes from cell
  // to cell, and the band passes' tolerance keeps the edges).
  for (const bool oblique : {false, true}) {
    const Coord3D eye = oblique ? Coord3D{-20, -60, 35} : Coord3D{0, -100, 0};
    const Coord3D target{0, 0, 0};
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
    Project();
    for (const int16_t method : {14, 11}) {
      SCOPED_TRACE(testing::Message() << oblique << " " << method);
      m3d::SetModelSlot(kBandHiddenSlot, 0);
      ASSERT_EQ(hline::RunViewPasses(method, 1, false, false, false), method);
      const double tol = method == 14 ? 1e-9 : 0.02;
      ExpectStretches(Visible(2, {1, 0, 1}, {2, 0, 1}), {{0, 1}}, tol);
      ExpectStretches(Visible(2, {2, 0, 1}, {2, 0, 2}), {{0, 1}}, tol);
    }
  }
}

std::vector<std::string> gReport;

TEST_F(HiddenLine, TheTimeReportOfAQuickRunNeedsAReportLevel) {
  TwoBoxes();
  Project();
  ReportProcs old = GetReportProcs();
  SetReportProcs(nullptr, nullptr, [](const char* text) { gReport.emplace_back(text); }, nullptr);
  gReport.clear();
  SetEnvOption(0);
  ASSERT_EQ(hline::RunViewPasses(11, 2, false, false, true), 11);
  EXPECT_TRUE(gReport.empty());
  SetEnvOption(1);
  m3d::SetModelSlot(kBandHiddenSlot, 0);
  ASSERT_EQ(hline::RunViewPasses(11, 2, false, false, true), 11);
  SetReportProcs(old.errorMsg, old.statusLine, old.reportLine, old.continueTest);
  ASSERT_GE(gReport.size(), 2u);
  // The first line names the environment's band count (when the program's texts are there).
  const std::string bands = std::to_string(GetHiddenLineParam()) + " bands";
  if (!gReport[0].empty()) {
    EXPECT_NE(gReport[0].find(bands), std::string::npos) << gReport[0];
  }
}

TEST_F(HiddenLine, AnLShapedFaceWithAHoleHidesOnlyWhereItIsSolid) {
  // A flat L plate with a square hole in its long leg, in front of a long bar.
  Mesh plate;
  plate.verts = {{0, 0, 0}, {6, 0, 0}, {6, 0, 2}, {2, 0, 2}, {2, 0, 6}, {0, 0, 6},
                 {3, 0, 0.5}, {3, 0, 1.5}, {4, 0, 1.5}, {4, 0, 0.5}};
  AddFace(&plate, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}}, Coord3D{0, -1, 0}, 0x0030);
  plate.status = 0;
  AddMesh(plate);
  Mesh bar = BoxMesh(-1, 2, 1, 7, 3, 3);
  AddMesh(bar);
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  // The bar's front bottom edge (z 1, x -1..7): covered by the plate for x 0..3 and 4..6; seen
  // through the hole for x 3..4 and outside the plate.
  ExpectStretches(Visible(2, {-1, 2, 1}, {7, 2, 1}), {{0, 1.0 / 8}, {4.0 / 8, 5.0 / 8}, {7.0 / 8, 1}}, 1e-6);
  // Its front top edge (z 3): covered by the short leg only for x 0..2.
  ExpectStretches(Visible(2, {-1, 2, 3}, {7, 2, 3}), {{0, 1.0 / 8}, {3.0 / 8, 1}}, 1e-6);
}

TEST_F(HiddenLine, IncrementalRunGivesTheFullRunsPieces) {
  TwoBoxes();
  AddMesh(BoxMesh(10, 0, 0, 11, 1, 1));  // far away: not affected
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  // A new body behind the others: only it and the bodies whose boxes meet are traced again.
  m3d::SetBodyStart(GetBodyNum() + 1);
  const int32_t added = AddMesh(BoxMesh(0.5, 6, 0.5, 2.5, 7, 4));
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  ASSERT_EQ(m3d::GetBodyStart(), added);
  const m3d::UBodyRec lone = UBody(3);
  const m3d::UBodyRec farBox = UBody(2);
  DynArr list{};
  ASSERT_TRUE(hline::CollectChangedBodies(&list));
  std::vector<int32_t> got;
  for (int32_t i = 1; i <= list.count; ++i) got.push_back(*reinterpret_cast<int32_t*>(DynArrItemPtr(&list, i)));
  FreeDynArr(&list);
  // Box A (the last processing's box, empty here at the origin) meets the near box at its corner; box
  // B (the new body's) meets no old box from behind: the old bodies lie in front of it.
  EXPECT_EQ(got, (std::vector<int32_t>{1, added}));
  ASSERT_EQ(m3d::GetBodyStart(), added);
  m3d::SetModelSlot(kVectHiddenSlot, 0);
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  EXPECT_EQ(UBody(3).hEdgeFirst, lone.hEdgeFirst) << "the lone box keeps its pieces";
  EXPECT_EQ(UBody(2).hEdgeFirst, farBox.hEdgeFirst) << "so does the far box";
  EXPECT_NE(UBody(1).hEdgeFirst, -1);
  const std::vector<Stretch> incBottom = Visible(added, {0.5, 6, 0.5}, {2.5, 6, 0.5});
  const std::vector<Stretch> incTop = Visible(added, {0.5, 6, 4}, {2.5, 6, 4});
  // A full run gives the same pieces.
  m3d::SetBodyStart(1);
  m3d::SetModelSlot(kVectHiddenSlot, 0);
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  ExpectStretches(Visible(added, {0.5, 6, 0.5}, {2.5, 6, 0.5}), incBottom, 1e-9);
  ExpectStretches(Visible(added, {0.5, 6, 4}, {2.5, 6, 4}), incTop, 1e-9);
  ExpectStretches(incTop, {{0, 1}}, 1e-9);
  ExpectStretches(incBottom, {{0.75, 1}}, 1e-9);
  CheckTwoBoxCuts(1e-6);
  CheckTwoBoxBacks();
}

TEST_F(HiddenLine, ABodyBelowTheBoxesButOverlappingInXYIsAffected) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  m3d::SetBodyStart(2);
  // The new body lies nearer the eye (larger view z) than the old one: the old body's box lies
  // wholly below the new one's in z but overlaps it in x and y.
  AddMesh(BoxMesh(0.5, -3, 0.5, 1.5, -2, 1.5));
  ASSERT_EQ(ProcessModel3D(false, false), 0);
  DynArr list{};
  ASSERT_TRUE(hline::CollectChangedBodies(&list));
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(DynArrItemPtr(&list, 1)), 1);
  FreeDynArr(&list);
}

TEST_F(HiddenLine, WallsEndToEndLoseTheirJointLines) {
  // Two walls on one line, x 0..2 and 2..5, each with edge class 0x100, element kind wall.
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 2, 0.3, 3));
  const int32_t b = AddMesh(BoxMesh(2, 0, 0, 5, 0.3, 3));
  for (int32_t body : {a, b}) {
    ASSERT_EQ(m3d::SetBodyElemType(body, 1), 0);
    const ModelBody rec = Body(body);
    for (int32_t e = rec.edgeFirst; e <= rec.edgeLast; ++e) {
      ModelEdge* ep;
      GetCurEdge(&ep, e)->status |= 0x0100;
    }
  }
  // A view from the front, a little from the left and above, so that both walls' top faces show.
  const Coord3D eye{-30, -100, 40}, target{2, 0, 1};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  Project();
  const int32_t bodies = GetBodyNum();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  // The front joint line (x 2, y 0) of both walls is gone; the far corner lines stay.
  EXPECT_TRUE(Visible(a, {2, 0, 0}, {2, 0, 3}).empty());
  EXPECT_TRUE(Visible(b, {2, 0, 0}, {2, 0, 3}).empty());
  EXPECT_TRUE(Visible(a, {2, 0, 3}, {2, 0.3, 3}).empty());
  EXPECT_FALSE(Visible(a, {0, 0, 0}, {0, 0, 3}).empty());
  EXPECT_FALSE(Visible(b, {5, 0, 0}, {5, 0, 3}).empty());
  // A junction body was appended (no edge was only partly covered: it holds no pieces).
  ASSERT_EQ(GetBodyNum(), bodies + 1);
  EXPECT_EQ(Body(bodies + 1).type, m3d::kTypeNoBox);
}

TEST_F(HiddenLine, APartlyCoveredWallEdgeKeepsItsStretchesInTheJunctionBody) {
  // A short wall standing against the face of a long one: the long wall's front bottom edge loses
  // only the stretch where the short wall's edge lies on it.
  const int32_t a = AddMesh(BoxMesh(0, 0, 0, 6, 0.3, 3));
  const int32_t b = AddMesh(BoxMesh(2, 0, 0, 4, 0.3, 1));
  for (int32_t body : {a, b}) {
    ASSERT_EQ(m3d::SetBodyElemType(body, 1), 0);
    const ModelBody rec = Body(body);
    for (int32_t e = rec.edgeFirst; e <= rec.edgeLast; ++e) {
      ModelEdge* ep;
      GetCurEdge(&ep, e)->status |= 0x0100;
    }
  }
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  const int32_t junction = GetBodyNum();
  ASSERT_EQ(Body(junction).type, m3d::kTypeNoBox);
  const m3d::UBodyRec u = UBody(junction);
  ASSERT_GE(u.hEdgeFirst, 1);
  // The long wall's bottom front edge (x 0..6) is hidden and comes back as x 0..2 and 4..6 pieces.
  const Coord3D p = View(0, 0, 0), q = View(6, 0, 0);
  std::vector<Stretch> got;
  for (int32_t h = u.hEdgeFirst; h <= u.hEdgeLast; ++h) {
    m3d::HEdge* hp;
    const m3d::HEdge he = *m3d::GetHEdge(&hp, h);
    EXPECT_EQ(he.tag, -a);
    m3d::HVert* v;
    const m3d::HVert s = *m3d::GetHVert(&v, he.v1), t = *m3d::GetHVert(&v, he.v2);
    const bool onLine = std::fabs(s.y - p.y) < 1e-9 && std::fabs(t.y - p.y) < 1e-9 && std::fabs(s.z - p.z) < 1e-3;
    const double ts = (s.x - p.x) / (q.x - p.x), tt = (t.x - p.x) / (q.x - p.x);
    if (onLine) got.push_back({std::min(ts, tt), std::max(ts, tt)});
  }
  std::sort(got.begin(), got.end(), [](const Stretch& x, const Stretch& y) { return x.s < y.s; });
  ExpectStretches(got, {{0, 2.0 / 6}, {4.0 / 6, 1}}, 1e-9);
  EXPECT_TRUE(Visible(a, {0, 0, 0}, {6, 0, 0}).empty()) << "the whole edge is replaced";
}

std::vector<hline::HiddenLine2D> gHiddenLines;
int16_t KeepHiddenLine(const hline::HiddenLine2D& line, void*) {
  gHiddenLines.push_back(line);
  return 0;
}

TEST_F(HiddenLine, HiddenEdgesAreWhatThePiecesLeaveOut) {
  TwoBoxes();
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  std::vector<double> st;
  // The far box's bottom front edge: hidden for its first half; its top edge: nothing hidden; a
  // back edge with no piece: hidden whole.
  ASSERT_TRUE(hline::HiddenStretches(2, EdgeBetween(2, {1, 3, 1}, {3, 3, 1}), &st));
  ASSERT_EQ(st.size(), 2u);
  const ModelBody far = Body(2);
  ModelEdge* ep;
  const ModelEdge bottom = *GetCurEdge(&ep, EdgeBetween(2, {1, 3, 1}, {3, 3, 1}));
  ModelVert* vp;
  const bool forward = GetCurVert(&vp, far.vertFirst + bottom.v1)->x < 2;
  EXPECT_NEAR(forward ? st[0] : 1 - st[1], 0.0, 1e-9);
  EXPECT_NEAR(forward ? st[1] : 1 - st[0], 0.5, 1e-9);
  ASSERT_TRUE(hline::HiddenStretches(2, EdgeBetween(2, {1, 3, 3}, {3, 3, 3}), &st));
  EXPECT_TRUE(st.empty());
  ASSERT_TRUE(hline::HiddenStretches(2, EdgeBetween(2, {1, 4, 3}, {3, 4, 3}), &st));
  EXPECT_EQ(st, (std::vector<double>{0, 1}));

  // Drawn: every line lies on a hidden stretch; stub length 0 draws them whole.
  SetEnvCounts(3, 0);
  gHiddenLines.clear();
  ASSERT_EQ(hline::DrawHiddenEdges(nullptr, 0, 0, 0, KeepHiddenLine, nullptr), 0);
  ASSERT_FALSE(gHiddenLines.empty());
  for (const hline::HiddenLine2D& l : gHiddenLines) EXPECT_EQ(l.lineType, 3);
  const Coord3D a = View(1, 3, 1), mid = View(2, 3, 1);
  const bool found = std::any_of(gHiddenLines.begin(), gHiddenLines.end(), [&](const hline::HiddenLine2D& l) {
    return l.body == 2 && std::fabs(std::min(l.x1, l.x2) - a.x) < 1e-9 && std::fabs(std::max(l.x1, l.x2) - mid.x) < 1e-9 &&
           std::fabs(l.y1 - a.y) < 1e-9 && std::fabs(l.y2 - a.y) < 1e-9;
  });
  EXPECT_TRUE(found) << "the covered half of the far box's bottom edge";
  // A pen filter passes only that pen; a clip box cuts the lines.
  gHiddenLines.clear();
  ASSERT_EQ(hline::DrawHiddenEdges(nullptr, 0, 0, 9, KeepHiddenLine, nullptr), 0);
  EXPECT_TRUE(gHiddenLines.empty());
  gHiddenLines.clear();
  const double clip[4] = {a.x, a.y - 100, mid.x - 0.5, a.y + 100};
  ASSERT_EQ(hline::DrawHiddenEdges(clip, 10, 0, 0, KeepHiddenLine, nullptr), 0);
  for (const hline::HiddenLine2D& l : gHiddenLines) {
    EXPECT_LE(std::max(l.x1, l.x2), mid.x - 0.5 + 10 + 1e-9);
    EXPECT_GE(std::min(l.x1, l.x2), a.x + 10 - 1e-9);
  }
  // A receiver's negative answer ends the run.
  EXPECT_EQ(hline::DrawHiddenEdges(nullptr, 0, 0, 0, [](const hline::HiddenLine2D&, void*) -> int16_t { return -5; },
                                   nullptr),
            -5);
}

TEST_F(HiddenLine, DisplayBit0400LeavesOutSectionRuleEdges) {
  Mesh box = BoxMesh(0, 3, 0, 1, 4, 1);
  const int32_t b = AddMesh(box);
  AddMesh(BoxMesh(-1, 0, -1, 2, 1, 2));  // covers it whole
  const ModelBody rec = Body(b);
  for (int32_t e = rec.edgeFirst; e <= rec.edgeLast; ++e) {
    ModelEdge* ep;
    GetCurEdge(&ep, e)->status |= m3d::kHEdgeSectionRule;
  }
  Project();
  ASSERT_EQ(hline::RunViewPasses(14, 1, false, false, false), 14);
  std::vector<double> st;
  SetEnvDispFlags(0);
  EXPECT_TRUE(hline::HiddenStretches(b, rec.edgeFirst, &st));
  EXPECT_EQ(st, (std::vector<double>{0, 1}));
  SetEnvDispFlags(hline::kDispNoSectionRuleEdges);
  EXPECT_FALSE(hline::HiddenStretches(b, rec.edgeFirst, &st));
  gHiddenLines.clear();
  ASSERT_EQ(hline::DrawHiddenEdges(nullptr, 0, 0, 0, KeepHiddenLine, nullptr), 0);
  for (const hline::HiddenLine2D& l : gHiddenLines) EXPECT_NE(l.body, b);
}

TEST(HiddenLineStubs, StretchesAreWholeOrTwoStubs) {
  std::vector<double> lines;
  hline::StretchLines(0, 0, 3, 0, 0, &lines);
  EXPECT_EQ(lines, (std::vector<double>{0, 0, 3, 0}));
  hline::StretchLines(0, 0, 0.9, 0, 0.5, &lines);
  EXPECT_EQ(lines, (std::vector<double>{0, 0, 0.9, 0}));
  hline::StretchLines(0, 0, 1.0, 0, 0.5, &lines);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_DOUBLE_EQ(lines[2], 0.5);
  EXPECT_DOUBLE_EQ(lines[4], 0.5);
  EXPECT_DOUBLE_EQ(lines[6], 1.0);
  hline::StretchLines(0, 0, 0, 4, 0.5, &lines);
  EXPECT_EQ(lines, (std::vector<double>{0, 0, 0, 0.5, 0, 3.5, 0, 4}));
}

TEST(HiddenLineHooks, RunningThePassesWithoutTheViewsFails) {
  SetViewMethodProcs(nullptr);
  EXPECT_EQ(ViewMethods().runHiddenDriver(11, 1, 0, 0, 0, false), -1111);
}

// A building-like model of about 300 polygons: two rows of walls, a slab, a gable roof over them and
// boxes cutting into each other; each pass's pieces and hidden stretches are written with the
// projected polygons for the outside depth-buffer oracle (tests/oracles/zbuffer.py).
void BuildingFixture() {
  for (int i = 0; i < 14; ++i) {
    const double x = i * 2.2;
    AddMesh(BoxMesh(x, 0, 0, x + 2, 0.3, 3));  // front row
    AddMesh(BoxMesh(x + 0.5, 5, 0, x + 2.5, 5.3, 3));  // back row, shifted
  }
  AddMesh(BoxMesh(-1, -1, -0.3, 32, 7, 0));  // slab
  Mesh roof;
  roof.verts = {{-1, -1, 3}, {32, -1, 3}, {32, 3, 5}, {-1, 3, 5}, {32, 7, 3}, {-1, 7, 3}};
  const double r = std::sqrt(4.0 * 4.0 + 2.0 * 2.0);
  AddFace(&roof, {{0, 1, 2, 3}}, Coord3D{0, -2 / r, 4 / r});
  AddFace(&roof, {{3, 2, 4, 5}}, Coord3D{0, 2 / r, 4 / r});
  AddFace(&roof, {{0, 3, 5}}, Coord3D{-1, 0, 0});
  AddFace(&roof, {{1, 4, 2}}, Coord3D{1, 0, 0});
  AddFace(&roof, {{0, 5, 4, 1}}, Coord3D{0, 0, -1});
  AddMesh(roof);
  for (int i = 0; i < 21; ++i) {
    const double x = 1 + i * 1.5, y = 1.5 + (i % 3) * 0.6, h = 0.8 + (i % 4) * 0.5;
    AddMesh(BoxMesh(x, y, 0, x + 2.1, y + 1.2, h));  // overlapping neighbours
  }
}

// The pass finds the occluders through a grid of the body boxes: the same bodies in the same order
// as the plain scan over every body.
TEST_F(HiddenLine, OccludersFromTheGridAreThoseOfTheScan) {
  BuildingFixture();
  Mesh shadow = BoxMesh(3, -2, 0, 4, -1, 1);
  shadow.type = m3d::kTypeShadowLines;
  AddMesh(shadow);
  const Coord3D eye{-20, -60, 35}, target{15, 3, 1.5};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  Project();
  for (const bool withShadows : {false, true}) {
    std::vector<std::vector<int32_t>> all;
    hline::FindAllOccluders(withShadows, &all);
    size_t listed = 0;
    for (int32_t b = 1; b <= GetBodyNum(); ++b) {
      std::vector<int32_t> scan;
      hline::FindOccluders(b, withShadows, &scan);
      EXPECT_EQ(all[static_cast<size_t>(b)], scan) << b << " " << withShadows;
      listed += scan.size();
    }
    EXPECT_GT(listed, static_cast<size_t>(2 * GetBodyNum())) << "bodies overlap";
  }
}

TEST_F(HiddenLine, WritesABuildingForTheOracle) {
  BuildingFixture();
  const Coord3D eye{-20, -60, 35}, target{15, 3, 1.5};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  Project();
  const std::string path = TestOutputPath("hidden_line_oracle.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  int32_t pgons = 0;
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    const ModelBody body = Body(b);
    const m3d::UBodyRec u = UBody(b);
    for (int32_t p = body.pgonFirst; p >= 1 && p <= body.pgonLast; ++p) {
      ModelPgon* pp;
      const ModelPgon pg = *GetCurPgon(&pp, p);
      std::vector<std::vector<int32_t>> loops(1);
      for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
        const int32_t off = m3d::GetCurPedgVert(body.edgeFirst, body.edgeLast, body.pedgFirst + k);
        if (off == -1) loops.emplace_back();
        else loops.back().push_back(off);
      }
      std::fprintf(f, "POLY %d %zu\n", p, loops.size());
      for (const auto& loop : loops) {
        std::fprintf(f, "C %zu", loop.size());
        for (int32_t off : loop) {
          m3d::UVertRec* v;
          const m3d::UVertRec q = *m3d::GetUVert(&v, body.vertFirst + off + u.vertOffset);
          std::fprintf(f, " %.10g %.10g %.10g", q.x, q.y, q.z);
        }
        std::fprintf(f, "\n");
      }
      ++pgons;
    }
  }
  EXPECT_GE(pgons, 300);
  for (const int16_t method : {14, 11}) {
    m3d::SetModelSlot(kBandHiddenSlot, 0);
    m3d::SetModelSlot(kVectHiddenSlot, 0);
    ASSERT_EQ(hline::RunViewPasses(method, 20, false, false, false), method);
    for (int32_t b = 1; b <= GetBodyNum(); ++b) {
      const ModelBody body = Body(b);
      const m3d::UBodyRec u = UBody(b);
      auto own = [&](int32_t edge, int32_t* a, int32_t* c) {
        ModelEdge* ep;
        const ModelEdge e = *GetCurEdge(&ep, edge);
        *a = e.pgon1 >= 0 ? body.pgonFirst + e.pgon1 : -1;
        *c = e.pgon2 >= 0 ? body.pgonFirst + e.pgon2 : -1;
      };
      for (int32_t h = u.hEdgeFirst; h >= 1 && h <= u.hEdgeLast; ++h) {
        m3d::HEdge* hp;
        const m3d::HEdge he = *m3d::GetHEdge(&hp, h);
        if ((he.status & m3d::kHEdgeHidden) != 0 || he.tag < body.edgeFirst || he.tag > body.edgeLast) continue;
        int32_t a, c;
        own(he.tag, &a, &c);
        m3d::HVert* v;
        const m3d::HVert s = *m3d::GetHVert(&v, he.v1), t = *m3d::GetHVert(&v, he.v2);
        std::fprintf(f, "VIS %d %d %d %.10g %.10g %.10g %.10g %.10g %.10g\n", method, a, c, s.x, s.y, s.z, t.x, t.y, t.z);
      }
      for (int32_t e = body.edgeFirst; e >= 1 && e <= body.edgeLast; ++e) {
        std::vector<double> st;
        if (!hline::HiddenStretches(b, e, &st)) continue;
        int32_t a, c;
        own(e, &a, &c);
        ModelEdge* ep;
        const ModelEdge edge = *GetCurEdge(&ep, e);
        m3d::UVertRec* v;
        const m3d::UVertRec p1 = *m3d::GetUVert(&v, body.vertFirst + edge.v1 + u.vertOffset);
        const m3d::UVertRec p2 = *m3d::GetUVert(&v, body.vertFirst + edge.v2 + u.vertOffset);
        for (size_t i = 0; i + 1 < st.size(); i += 2) {
          auto at = [&](double t, double* x, double* y, double* z) {
            *x = p1.x + t * (p2.x - p1.x);
            *y = p1.y + t * (p2.y - p1.y);
            *z = p1.z + t * (p2.z - p1.z);
          };
          double x1, y1, z1, x2, y2, z2;
          at(st[i], &x1, &y1, &z1);
          at(st[i + 1], &x2, &y2, &z2);
          std::fprintf(f, "HID %d %d %d %.10g %.10g %.10g %.10g %.10g %.10g\n", method, a, c, x1, y1, z1, x2, y2, z2);
        }
      }
    }
  }
  ASSERT_EQ(std::fclose(f), 0);
}

// The band passes' pieces: what the plane preparation admits and what the fill and edge test do.
class BandPasses : public HiddenLine {
 public:
  // Plane records after a preparation; the range list made as the driver makes it.
  static void Prepare(bool withShadows) {
    ASSERT_EQ(m3d::InitBodyRanges(), 0);
    m3d::SizeHePgos(true);
    ASSERT_EQ(hline::PrepPgonPlanes(false, withShadows), 0);
  }
  static int32_t Records(int32_t body) {
    m3d::HBodyRange* r;
    const m3d::HBodyRange range = *m3d::GetBodyRange(&r, body);
    return range.first >= 1 ? range.last - range.first + 1 : 0;
  }
  static int32_t Pieces(int32_t body) {
    const m3d::UBodyRec u = UBody(body);
    return u.hEdgeFirst >= 1 ? u.hEdgeLast - u.hEdgeFirst + 1 : 0;
  }
};

TEST_F(BandPasses, PlanesOfFacingPolygonsOnlyAndShadowBodiesWithTheOption) {
  const int32_t box = AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Mesh shadow = BoxMesh(3, 0, 0, 4, 1, 1);
  shadow.type = m3d::kTypeShadowLines;
  const int32_t sh = AddMesh(shadow);
  Project();
  Prepare(false);
  // From the front: the front face only (the back faces away, the other four are seen edge-on).
  EXPECT_EQ(Records(box), 1);
  EXPECT_EQ(Records(sh), 0);
  Prepare(true);
  EXPECT_EQ(Records(sh), 1);
  m3d::FreeBodyRanges();
}

std::vector<std::array<double, 5>> gRects;  // material, x1, y1, x2, y2
int16_t gShadeMat = 0;

TEST_F(BandPasses, TheFirstOfTwoCoplanarPolygonsKeepsTheCellsAndHolesStayEmpty) {
  Mesh a;
  a.verts = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  AddFace(&a, {{0, 1, 2, 3}}, Coord3D{0, -1, 0});
  a.status = 0;
  a.faces[0].material = 1;
  AddMesh(a);
  Mesh b;
  b.verts = {{1, 0, 0}, {4, 0, 0}, {4, 0, 2}, {1, 0, 2}, {2.5, 0, 0.5}, {2.5, 0, 1.5}, {3.5, 0, 1.5}, {3.5, 0, 0.5}};
  AddFace(&b, {{0, 1, 2, 3}, {4, 5, 6, 7}}, Coord3D{0, -1, 0}, 0x0020);
  b.status = 0;
  b.faces[0].material = 2;
  AddMesh(b);
  Project();
  Prepare(false);
  double limits[6];
  m3d::GetModelLimits(limits);
  const hline::BandGrid g = hline::MakeBandGrid(limits, 1);
  std::vector<double> cells(hline::kBandCells + 1, hline::kEmptyCell);
  static const hline::BandShadeSink sink{
      [](uint16_t, int16_t mat) {
        gShadeMat = mat;
        return true;
      },
      [](double x1, double y1, double x2, double y2) { gRects.push_back({double(gShadeMat), x1, y1, x2, y2}); },
      nullptr, nullptr};
  hline::SetBandShadeSink(&sink);
  gRects.clear();
  double tol = -1;
  const double x0 = g.xmin - g.width * 0.00001;
  ASSERT_EQ(hline::FillBand(g, 1, 1, &cells, x0, x0 + g.bw, &tol, true, 12, false), 0);
  hline::SetBandShadeSink(nullptr);
  EXPECT_EQ(tol, 0.0) << "faces square to the view have no depth step";
  auto painter = [&](double x, double y) {
    int16_t last = 0;
    for (const auto& r : gRects) {
      if (x >= r[1] && x <= r[3] && y >= r[2] && y <= r[4]) last = static_cast<int16_t>(r[0]);
    }
    return last;
  };
  auto cell = [&](double x, double y) {
    const int32_t c = static_cast<int32_t>(std::floor((x - x0) / g.cw + 1.5));
    const int32_t r = static_cast<int32_t>(std::floor((y - g.ymin) / g.ch + 0.5)) + 0;
    return cells[static_cast<size_t>((c - 1) * g.ny + std::max(r, 1))];
  };
  const Coord3D overlap = View(1.5, 0, 1), onlyB = View(3.8, 0, 1), hole = View(3, 0, 1), onlyA = View(0.5, 0, 1);
  EXPECT_EQ(painter(overlap.x, overlap.y), 1) << "the first drawn keeps the overlap";
  EXPECT_EQ(painter(onlyA.x, onlyA.y), 1);
  EXPECT_EQ(painter(onlyB.x, onlyB.y), 2);
  EXPECT_EQ(painter(hole.x, hole.y), 0) << "nothing painted in the hole";
  EXPECT_EQ(cell(hole.x, hole.y), hline::kEmptyCell);
  EXPECT_NE(cell(onlyB.x, onlyB.y), hline::kEmptyCell);
  // An image that cannot be drawn into ends the band with a failure, and each body is shown once.
  static int gBodiesShown = 0;
  static const hline::BandShadeSink refusing{[](uint16_t, int16_t) { return false; }, [](double, double, double, double) {},
                                             nullptr, [] { ++gBodiesShown; }};
  static const hline::BandShadeSink counting{[](uint16_t, int16_t) { return true; }, [](double, double, double, double) {},
                                             nullptr, [] { ++gBodiesShown; }};
  hline::SetBandShadeSink(&refusing);
  EXPECT_EQ(hline::FillBand(g, 1, 1, &cells, x0, x0 + g.bw, &tol, true, 12, false), -1111);
  EXPECT_EQ(gBodiesShown, 0);
  hline::SetBandShadeSink(&counting);
  EXPECT_EQ(hline::FillBand(g, 1, 1, &cells, x0, x0 + g.bw, &tol, true, 12, false), 0);
  EXPECT_EQ(gBodiesShown, 2);
  hline::SetBandShadeSink(nullptr);
  m3d::FreeBodyRanges();
}

TEST_F(BandPasses, CrossingsBeyondTheGridFillFromItsFirstRow) {
  // A face reaching below and above the rows of a grid made for a narrower picture.
  Mesh a;
  a.verts = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
  AddFace(&a, {{0, 1, 2, 3}}, Coord3D{0, -1, 0});
  a.status = 0;
  AddMesh(a);
  Project();
  Prepare(false);
  double limits[6];
  m3d::GetModelLimits(limits);
  const double h = limits[4] - limits[1];
  limits[1] += h / 4;
  limits[4] -= h / 4;
  const hline::BandGrid g = hline::MakeBandGrid(limits, 1);
  std::vector<double> cells(hline::kBandCells + 1, hline::kEmptyCell);
  double tol = 0;
  const double x0 = g.xmin - g.width * 0.00001;
  ASSERT_EQ(hline::FillBand(g, 1, 1, &cells, x0, x0 + g.bw, &tol, false, 11, false), 0);
  const int32_t col = g.nx / 2;
  EXPECT_NE(cells[static_cast<size_t>((col - 1) * g.ny + 1)], hline::kEmptyCell);
  EXPECT_NE(cells[static_cast<size_t>((col - 1) * g.ny + g.ny)], hline::kEmptyCell);
  // The margin columns outside the band stay empty.
  EXPECT_EQ(cells[static_cast<size_t>(1)], hline::kEmptyCell);
  m3d::FreeBodyRanges();
}

TEST(HiddenLinePieces, ShortPiecesAreLeftOutAndEndsAreShared) {
  hline::SetPieceTolerance(0.1);
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  hline::SetPieceEdge(a, b, 7, 8);
  hline::BodyPieces p;
  ASSERT_EQ(hline::InitBodyPieces(&p, 4, 4), 0);
  const double s1[3] = {5, 0, 0}, e1[3] = {5.05, 0.05, 0};
  EXPECT_EQ(hline::AddEdgePiece(1, 3, 0, s1, e1, &p), 0);
  EXPECT_EQ(p.edges.count, 0) << "shorter than the tolerance in x and y";
  const double e2[3] = {5.2, 0, 0};
  EXPECT_EQ(hline::AddEdgePiece(1, 3, 0, a, e2, &p), 0);
  EXPECT_EQ(hline::AddEdgePiece(1, 3, 0, s1, b, &p), 0);
  ASSERT_EQ(p.edges.count, 2);
  ASSERT_EQ(p.verts.count, 4);
  m3d::HVert v;
  std::memcpy(&v, DynArrItemPtr(&p.verts, 1), sizeof v);
  EXPECT_EQ(v.from, 7) << "on the model vertex";
  std::memcpy(&v, DynArrItemPtr(&p.verts, 2), sizeof v);
  EXPECT_EQ(v.from, -3) << "inside the edge";
  // A third piece from the first vertex shares it.
  const double e3[3] = {1, 0, 0};
  EXPECT_EQ(hline::AddEdgePiece(1, 3, 0, a, e3, &p), 0);
  EXPECT_EQ(p.verts.count, 5);
  hline::FreeBodyPieces(&p);
  hline::SetPieceTolerance(0);
}

TEST_F(BandPasses, AnEmptyBandHasNoTolerance) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  Mesh line;
  line.verts = {{9, 0, 0}, {10, 0, 1}};
  line.edges = {{0, 1}};
  line.status = 0;
  AddMesh(line);  // widens the model to the right without polygons
  // Seen from the left and above, the box's faces have depth steps from cell to cell.
  const Coord3D eye{-20, -60, 35}, target{5, 0, 0.5};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  Project();
  Prepare(false);
  double limits[6];
  m3d::GetModelLimits(limits);
  const hline::BandGrid g = hline::MakeBandGrid(limits, 3);
  std::vector<double> cells(hline::kBandCells + 1, hline::kEmptyCell);
  double x0 = g.xmin - g.width * 0.00001, tol = -1;
  for (int32_t band = 1; band <= 3; ++band) {
    ASSERT_EQ(hline::FillBand(g, band, 3, &cells, x0, x0 + g.bw, &tol, false, 11, false), 0);
    if (band == 1) {
      EXPECT_GT(tol, 0);
    } else {
      EXPECT_EQ(tol, 0.0) << band;
    }
    x0 += g.bw;
  }
  m3d::FreeBodyRanges();
}

TEST_F(BandPasses, AnEdgeAcrossThreeBandsIsOnePieceAndAFullBorderTableStartsNewOnes) {
  // A long box over the whole width: its front edges cross every band.
  const int32_t box = AddMesh(BoxMesh(0, 0, 0, 30, 1, 1));
  ASSERT_EQ(box, 1);
  // 210 lines from end to end, stacked above the box, all visible.
  for (int i = 0; i < 210; ++i) {
    Mesh line;
    line.verts = {{0, -1, 2 + i * 0.05}, {30, -1, 2 + i * 0.05}};
    line.edges = {{0, 1}};
    line.status = 0;
    AddMesh(line);
  }
  Project();
  ASSERT_EQ(hline::RunViewPasses(11, 3, false, false, false), 11);
  ExpectStretches(Visible(1, {0, 0, 0}, {30, 0, 0}), {{0, 1}}, 0.01);
  int32_t onePiece = 0, split = 0;
  for (int32_t b = 2; b <= 211; ++b) {
    const int32_t n = Pieces(b);
    if (n == 1) ++onePiece;
    else if (n > 1) ++split;
  }
  // The table carries at most 200 open edges over a border: the box's front edges and the first
  // lines take its places; the lines beyond them end their piece there and start a new one.
  EXPECT_EQ(onePiece + split, 210);
  EXPECT_GT(split, 0) << "more than 200 open edges at a border";
  EXPECT_LT(split, 20);
}

TEST(HiddenLineCuts, EdgeRangeCutsFollowTheirCases) {
  struct Case {
    std::vector<double> in;
    double a, b;
    int16_t result;
    std::vector<double> out;
    bool changed;
  };
  const Case cases[] = {
      {{0, 10}, 0, 10, 2, {0, 0}, true},         // a = s, b = t: emptied
      {{0, 10}, 0, 4, 2, {4, 10}, true},         // a = s, b before t
      {{0, 10}, 3, 10, 2, {0, 3}, true},         // a after s, b = t
      {{0, 10}, 3, 4, 2, {0, 3, 4, 10}, true},   // split
      {{0, 10}, -2, 4, 0, {4, 10}, true},        // a before s: reaches past the start
      {{0, 10}, 10, 12, 0, {0, 10}, false},      // beyond the end: passed over
      {{0, 0.0001}, 0, 1, 1, {0, 0.0001}, false},  // nothing of 0.0005 or more is left
      {{2, 10}, -3, 1, 0, {2, 10}, false},       // wholly before
      {{0, 3, 5, 10}, 2, 12, 0, {0, 2, 5, 5}, true},  // across two ranges
      {{0, 10}, 0.0002, 9.9996, 2, {0, 0}, true},     // ends within the tolerance
  };
  for (const Case& c : cases) {
    std::vector<double> r = c.in;
    bool changed = false;
    EXPECT_EQ(hline::CutEdgeRange(&r, &changed, c.a, c.b), c.result) << c.a << " " << c.b;
    EXPECT_EQ(r, c.out) << c.a << " " << c.b;
    EXPECT_EQ(changed, c.changed) << c.a << " " << c.b;
  }
}

TEST(HiddenLineCuts, TrianglesHideWhatLiesBehindThem) {
  // The triangle (0, 0) (4, 0) (0, 4) at depth 0; edges at depth -1 (behind) or +1 (in front).
  const double x0 = 0, y0 = 0, xb = 4, yb = 0, xc = 0, yc = 4;
  const double tri[7] = {(x0 - xc) * (yb - yc) - (y0 - yc) * (xb - xc), yb - yc, xc - xb, y0 * xc - x0 * yc,
                         yc - y0, x0 - xc, x0 * yb - y0 * xb};
  auto run = [&](double x1, double y1, double z1, double x2, double y2, double z2) {
    hline::EdgeAgainstPlane e{x1, y1, x2, y2, z1, z2, z1, z2, 0, 1, 1e-9};
    double d = z1 - z2;
    if (std::fabs(d) < 1e-20) d = 1e-20;
    e.ts = std::clamp(z1 / d, 0.0, 1.0);
    e.te = std::clamp(z2 / d + 1, 0.0, 1.0);
    std::vector<double> iv{0, 1};
    const bool took = hline::HideByTriangle(e, tri, &iv);
    return std::make_pair(took, iv);
  };
  // Both ends inside and behind: gone at once.
  auto r = run(1, 1, -1, 2, 1, -1);
  EXPECT_FALSE(r.first);
  EXPECT_TRUE(r.second.empty());
  // Both inside, in front: untouched (both depths positive: not asked).
  // Through the triangle from outside to outside, behind: the middle cut out.
  r = run(-1, 1, -1, 5, 1, -1);
  EXPECT_TRUE(r.first);
  ASSERT_EQ(r.second.size(), 4u);
  EXPECT_NEAR(r.second[1], 1.0 / 6, 1e-9);
  EXPECT_NEAR(r.second[2], 4.0 / 6, 1e-9);
  // One end inside (behind), the other outside: cut to the side.
  r = run(1, 1, -1, 1, 6, -1);
  EXPECT_TRUE(r.first);
  ASSERT_EQ(r.second.size(), 2u);
  EXPECT_NEAR(r.second[0], 2.0 / 5, 1e-9);
  // Piercing the plane inside the triangle: only the part behind is hidden.
  r = run(1, 1, -1, 2, 1, 1);
  EXPECT_TRUE(r.first);
  ASSERT_EQ(r.second.size(), 2u);
  EXPECT_NEAR(r.second[0], 0.5, 1e-9);
  EXPECT_NEAR(r.second[1], 1.0, 1e-9);
  // Outside with a common outside side: untouched.
  r = run(-1, 1, -1, -2, 3, -1);
  EXPECT_FALSE(r.first);
  EXPECT_EQ(r.second, (std::vector<double>{0, 1}));
}

TEST(HiddenLineBands, GridOfOneBandOverASquareModel) {
  const double limits[6] = {0, 0, 0, 1, 1, 1};
  const hline::BandGrid g = hline::MakeBandGrid(limits, 1);
  EXPECT_EQ(g.nx, 129);
  EXPECT_EQ(g.ny, 126);
  EXPECT_NEAR(g.cw, 1.00002 / 127, 1e-12);
  EXPECT_NEAR(g.ch, 1.0 / 126, 1e-12);
  // A model without x extent is widened; a band count below 1 is one band.
  const double flat[6] = {2, 0, 0, 2, 1, 1};
  const hline::BandGrid f = hline::MakeBandGrid(flat, 0);
  EXPECT_GT(f.cw, 0);
  EXPECT_NEAR(f.width, 0.001, 1e-12);
  EXPECT_LE(f.nx * f.ny, hline::kBandCells);
}

TEST(HiddenLineBands, ScanCrossingsCountVerticesOnceOrNotAtAll) {
  // A diamond: the line x = 0 crosses the outline at its bottom and top vertices (each counted
  // once, the first of them the contour's first point); x = 1 only touches its right vertex.
  const std::vector<std::vector<hline::ScanPt>> diamond = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
  std::vector<double> out;
  hline::ListScanCrossings(diamond, 0, &out);
  EXPECT_EQ(out, (std::vector<double>{-1, 1}));
  hline::ListScanCrossings(diamond, 1, &out);
  EXPECT_TRUE(out.empty()) << "touching at the right vertex";
  hline::ListScanCrossings(diamond, 0.5, &out);
  EXPECT_EQ(out, (std::vector<double>{-0.5, 0.5}));
  // A notch whose inner vertex (1, 0) only touches x = 1 from the left: the line meets the bottom
  // and top edges only.
  const std::vector<std::vector<hline::ScanPt>> notch = {{{0, -1}, {2, -1}, {2, 1}, {0, 1}, {1, 0}, {0, -1}}};
  hline::ListScanCrossings(notch, 1, &out);
  EXPECT_EQ(out, (std::vector<double>{-1, 1}));
  hline::ListScanCrossings(notch, 0.5, &out);
  EXPECT_EQ(out, (std::vector<double>{-1, -0.5, 0.5, 1}));
  // An edge lying on the line that the outline crosses along: counted once.
  const std::vector<std::vector<hline::ScanPt>> step = {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 0}}};
  hline::ListScanCrossings(step, 1, &out);
  EXPECT_EQ(out, (std::vector<double>{1, 2}));
  // A hole: the line meets the outer contour and the hole twice each.
  const std::vector<std::vector<hline::ScanPt>> holed = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}},
                                                          {{1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}};
  hline::ListScanCrossings(holed, 2, &out);
  EXPECT_EQ(out, (std::vector<double>{0, 1, 3, 4}));
}

TEST(HiddenLineBands, PackedNormals) {
  EXPECT_EQ(hline::PackNormalCode(false, 0, 0, 1), 15);
  EXPECT_EQ(hline::PackNormalCode(true, 0, 0, -1), 0x8000 | 31);
  EXPECT_EQ(hline::PackNormalCode(false, 1, -1, 0), (15 << 10) | (31 << 5));
  EXPECT_EQ(hline::PackNormalCode(false, 0.5, 0, 0), 7 << 10);
}

}  // namespace

}  // namespace hidden_line_passes_test
