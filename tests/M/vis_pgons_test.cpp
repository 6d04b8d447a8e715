// The visible-polygon pass over small models built into the store and projected by the model
// projection pass, judged by what a painter gets from its list: painting the polygons in their order
// must leave at every sample point the polygon a depth buffer finds nearest (a box behind a box, four
// panels overlapping each other in a cycle, which only cuts can order); polygons seen edge-on are left
// out, a polygon of 450 vertices comes out in pieces of fewer than 200 covering the same area; and the
// shades of the shaded painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_projection.h"
#include "M/model_steps.h"
#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/view_arrays.h"
#include "support/test_output.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "M/store/attr_bridge.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/pgon_output.h"
#include "views3d/view3d_draw.h"
#include "M/store/vect_out_opts.h"
#include "views3d/shaded_pgons.h"
#include "views3d/view_methods.h"
#include "M/view_method_hooks.h"
#include "plandraw/draw_procs.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/view_xforms.h"
#include "windows/view3d_state.h"

namespace vis_pgons_test {

namespace {

using namespace cut_test_bodies;

// A written polygon with its vertices (x, y) by contour.
struct OutPgon {
  hline::VisPgonOut rec;
  std::vector<std::vector<hline::VisVertOut>> contours;
  double Depth(double x, double y) const {
    return (rec.plane[3] - rec.plane[0] * x - rec.plane[1] * y) / rec.plane[2];
  }
  // Even-odd over every contour.
  bool Holds(double x, double y) const {
    bool in = false;
    for (const auto& c : contours) {
      for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        if ((c[i].y > y) != (c[j].y > y) && x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x) in = !in;
      }
    }
    return in;
  }
  size_t Verts() const {
    size_t n = 0;
    for (const auto& c : contours) n += c.size();
    return n;
  }
  double Area() const {
    double a = 0;
    for (const auto& c : contours) {
      double s = 0;
      for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) s += c[j].x * c[i].y - c[i].x * c[j].y;
      a += s / 2;
    }
    return std::fabs(a);
  }
};

// The painter's-order list, or (merged) the clipped one.
std::vector<OutPgon> Written(bool merged = false) {
  std::vector<OutPgon> out;
  const int32_t n = merged ? m3d::GetCHPgonNum() : m3d::GetOHPgonNum();
  for (int32_t i = 1; i <= n; ++i) {
    m3d::HPgonRec* raw = nullptr;
    OutPgon p{};
    std::memcpy(&p.rec, merged ? m3d::GetCHPgon(&raw, i) : m3d::GetOHPgon(&raw, i), sizeof p.rec);
    p.contours.emplace_back();
    for (int32_t k = p.rec.first; k <= p.rec.last; ++k) {
      m3d::HPverRec* rv = nullptr;
      hline::VisVertOut v{};
      std::memcpy(&v, merged ? m3d::GetCHPver(&rv, k) : m3d::GetOHPver(&rv, k), sizeof v);
      p.contours.back().push_back(v);
      if ((v.flags & hline::kVisVertContourEnd) != 0 && k < p.rec.last) p.contours.emplace_back();
    }
    out.push_back(p);
  }
  return out;
}

// Samples a grid over the written polygons' box: at each point covered by some polygon, the last one
// painted there against the nearest one. Returns the share of agreeing points (1 when none sampled)
// and the number of points sampled.
double PainterAgreement(const std::vector<OutPgon>& pgons, int32_t* sampled) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const OutPgon& p : pgons) {
    x0 = std::min(x0, p.rec.box[0]), y0 = std::min(y0, p.rec.box[1]);
    x1 = std::max(x1, p.rec.box[2]), y1 = std::max(y1, p.rec.box[3]);
  }
  int32_t n = 0, agree = 0;
  const int steps = 97;
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const double x = x0 + (x1 - x0) * (i + 0.37) / steps, y = y0 + (y1 - y0) * (j + 0.61) / steps;
      int last = -1, nearest = -1;
      double best = -1e300;
      for (size_t k = 0; k < pgons.size(); ++k) {
        if (!pgons[k].Holds(x, y)) continue;
        last = static_cast<int>(k);
        const double z = pgons[k].Depth(x, y);
        if (z > best) best = z, nearest = static_cast<int>(k);
      }
      if (last < 0) continue;
      ++n;
      // Polygons meeting at the point at the same depth are both right.
      if (last == nearest || std::fabs(pgons[static_cast<size_t>(last)].Depth(x, y) - best) < 1e-7) ++agree;
    }
  }
  *sampled = n;
  return n > 0 ? static_cast<double>(agree) / n : 1.0;
}

// A flat four-cornered panel (one face, not closed) through the corners in counter-clockwise order
// seen from above.
Mesh Panel(const std::vector<Coord3D>& corners) {
  Mesh m;
  m.status = 0;
  m.verts = corners;
  const Coord3D& a = corners[0];
  const Coord3D& b = corners[1];
  const Coord3D& c = corners[2];
  const Coord3D u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  Coord3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  n = Coord3D{n.x / l, n.y / l, n.z / l};
  AddFace(&m, {{0, 1, 2, 3}}, n);
  return m;
}

class VisPgons : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
    m3d::ClearModel(true);
    m3d::SetModelStamp(1);
    InitViewMethodFlags();
    ClearInterrupted();
  }
  void TearDown() override {
    ClearInterrupted();
    ResetEnv3D();
    m3d::ReleaseModelStore();
  }
  static void ViewFrom(Coord3D eye, Coord3D target) {
    SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  }
  static void Project() { ASSERT_EQ(ProcessModel3D(false, false), 0); }
};

// The depth of the polygon painted last at each point of a grid over box (min x, min y, max x, max
// y), records out of use left out; NaN where nothing is painted.
std::vector<double> PaintedDepths(const std::vector<OutPgon>& pgons, const double box[4]) {
  std::vector<double> out;
  const int steps = 83;
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const double x = box[0] + (box[2] - box[0]) * (i + 0.43) / steps, y = box[1] + (box[3] - box[1]) * (j + 0.57) / steps;
      double z = std::nan("");
      for (const OutPgon& p : pgons) {
        if (p.rec.flags >= 0 && p.Holds(x, y)) z = p.Depth(x, y);
      }
      out.push_back(z);
    }
  }
  return out;
}

double DepthAgreement(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  int32_t agree = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((std::isnan(a[i]) && std::isnan(b[i])) || std::fabs(a[i] - b[i]) < 1e-6) ++agree;
  }
  return static_cast<double>(agree) / static_cast<double>(a.size());
}

// A row of boxes seen from the front, a little from the left and above; box moved (x0 + shift).
void AddBoxRow(int count, int moved, double shift) {
  for (int i = 0; i < count; ++i) {
    const double x = 3.0 * i + (i == moved ? shift : 0.0);
    AddMesh(BoxMesh(x, 0, 0, x + 2, 2 + (i % 3), 1 + (i % 2)));
  }
}

// What a build that keeps the model's bodies leaves: the changed element's old body dropped, its
// new one appended after the kept ones, the projection run again.
void RebuildMoved(int32_t oldBody, const Mesh& moved) {
  const int32_t kept = GetBodyNum();
  BeginModelGen("", 0, kept + 1);
  m3d::DeleteBody(oldBody, oldBody, false, 1);
  AddMesh(moved);
  ASSERT_EQ(ProcessModel3D(false, false), 0);
}

// From the front only the boxes' front faces are seen (the others edge-on or turned away): the far
// box's first, so that the near one is painted over it.
TEST_F(VisPgons, FromTheFrontOnlyTheFrontFacesComeTheFarOneFirst) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  EXPECT_EQ(m3d::GetModelSlot(kVisiblePgonSlot), m3d::kSlotComplete);
  EXPECT_EQ(m3d::GetSlotRun(kVisiblePgonSlot), 0);
  const std::vector<OutPgon> out = Written();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].rec.body, 2);
  EXPECT_EQ(out[1].rec.body, 1);
  for (const OutPgon& p : out) {
    EXPECT_EQ(p.Verts(), 4u);
    EXPECT_GT(p.rec.plane[2], 0.99) << "the plane faces the viewer";
    EXPECT_EQ(p.rec.flags & hline::kVisPgonOwn, hline::kVisPgonOwn);
  }
}

// Seen from above at an angle, two boxes one partly behind the other and a third beside them: the
// painter's result equals the depth buffer's everywhere.
TEST_F(VisPgons, BoxesPaintAsTheDepthBufferSees) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  AddMesh(BoxMesh(5, 0, 0, 6, 1, 1));
  ViewFrom({-20, -100, 30}, {1.5, 2, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  EXPECT_EQ(out.size(), 9u) << "three faces of each box";
  int32_t sampled = 0;
  EXPECT_GE(PainterAgreement(out, &sampled), 0.999);
  EXPECT_GT(sampled, 1000);
}

// A large tilted panel over a small flat one that starts deeper in the view than the large one's far
// end: ordering by the nearest depth alone would paint the small one over it; the small one comes
// first.
TEST_F(VisPgons, ASmallPanelUnderALargeTiltedOneIsPaintedFirst) {
  AddMesh(Panel({{0, 0, 0}, {4, 0, 2}, {4, 4, 2}, {0, 4, 0}}));
  AddMesh(Panel({{3, 1, 1.5}, {3.8, 1, 1.5}, {3.8, 2, 1.5}, {3, 2, 1.5}}));
  ViewFrom({2, 2, 100}, {2, 2, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].rec.body, 2);
  EXPECT_EQ(out[1].rec.body, 1);
  int32_t sampled = 0;
  EXPECT_GE(PainterAgreement(out, &sampled), 0.999);
}

// Four tilted panels, each lying over the next and the last over the first: no order of the whole
// panels is right; the pass cuts them and the painter gets the depth buffer's picture; it ends.
TEST_F(VisPgons, PanelsOverlappingInACycleAreCut) {
  AddMesh(Panel({{0, 0, 1}, {4, 0, 0}, {4, 1, 0.25}, {0, 1, 1.25}}));       // A: falls along x
  AddMesh(Panel({{3, 0, 1}, {4, 0, 1}, {4, 4, 0}, {3, 4, 0}}));             // B: falls along y, over A
  AddMesh(Panel({{0, 3, 0.2}, {4, 3, 1.2}, {4, 4, 1.0}, {0, 4, 0}}));       // C: rises along x, over B
  AddMesh(Panel({{0, 0, 0}, {1, 0, 0}, {1, 4, 1}, {0, 4, 1}}));             // D: rises along y, over C
  ViewFrom({2, 2, 100}, {2, 2, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  EXPECT_GT(out.size(), 4u) << "pieces of cut panels";
  int32_t sampled = 0;
  EXPECT_GE(PainterAgreement(out, &sampled), 0.99);
  EXPECT_GT(sampled, 1000);
}

// A panel crossed by seventy strips that each cross its plane and it theirs: every strip cuts it, so
// the ordering stops cutting its pieces after the cut limit (and leaves what is left of it out); the
// pass ends with the strips written.
TEST_F(VisPgons, CutsOfOnePolygonStopAtTheLimit) {
  AddMesh(Panel({{0, 0, 0.4}, {8, 0, 0.6}, {8, 1, 0.6}, {0, 1, 0.4}}));
  for (int i = 0; i < 70; ++i) {
    const double x = 0.5 + i * 0.1;
    // A strip 0.04 wide leaning across the panel's plane, from just below the panel (but above its
    // lowest point, so that the panel comes first in depth) to 1 above it.
    const double z0 = 0.4 + 0.025 * x - 0.008;
    AddMesh(Panel({{x, 0, z0}, {x + 0.04, 0, z0 + 1}, {x + 0.04, 1, z0 + 1}, {x, 1, z0}}));
  }
  ViewFrom({4, 0.5, 100}, {4, 0.5, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  int32_t strips = 0, panelPieces = 0;
  for (const OutPgon& p : out) (p.rec.body == 1 ? panelPieces : strips) += 1;
  EXPECT_EQ(strips, 70);
  EXPECT_GE(panelPieces, 20) << "the panel was cut";
  EXPECT_LE(panelPieces, hline::kMaxVisCuts + 1);
}

// A prism over a 450-cornered outline seen from above: its top comes out in pieces of fewer than 200
// vertices that together cover the top.
TEST_F(VisPgons, ALargePolygonComesOutInPiecesCoveringIt) {
  std::vector<std::array<double, 2>> outline;
  for (int i = 0; i < 450; ++i) {
    const double a = 2 * M_PI * i / 450;
    outline.push_back({3 * std::cos(a), 2 * std::sin(a)});
  }
  AddMesh(ExtrudedMesh(outline, 0, 1, 0));
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  ASSERT_GE(out.size(), 3u);
  double area = 0;
  for (const OutPgon& p : out) {
    EXPECT_LT(p.Verts(), 200u);
    area += p.Area();
  }
  // The polygon's own area in the view's units: the same outline through the projection.
  double own = 0;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    double ax = outline[j][0], ay = outline[j][1], az = 1, bx = outline[i][0], by = outline[i][1], bz = 1;
    ProjCoord3DVis(&ax, &ay, &az);
    ProjCoord3DVis(&bx, &by, &bz);
    own += ax * by - bx * ay;
  }
  EXPECT_NEAR(area, std::fabs(own) / 2, 1e-6 * std::fabs(own));
}

// A wall body (type 3100) seen from the front with its front face marked as a face (0x100), a box
// wholly behind it and others beside it. With 12 bodies the wall's face is a screen polygon and the
// box behind is left out before collection; with fewer than 10 bodies there are no screens and the
// box's front face is collected (painted before the wall). The picture is the depth buffer's in both.
TEST_F(VisPgons, ABodyBehindALargeWallFaceIsScreenedOut) {
  for (int others : {10, 7}) {
    m3d::ClearModel(true);
    Mesh wall = BoxMesh(0, 0, 0, 10, 0.3, 3);
    wall.type = 3100;
    wall.faces[2].status = 0x0100;  // the face towards -y, the viewer's
    AddMesh(wall);
    const int32_t hidden = AddMesh(BoxMesh(4, 2, 1, 5, 3, 2));
    for (int i = 0; i < others; ++i) AddMesh(BoxMesh(12 + 2 * i, 0.5, 0, 13 + 2 * i, 1.5, 1));
    ViewFrom({0, -100, 0}, {0, 0, 0});
    Project();
    hline::SetVisPgonTolerances();
    hline::CollectScreenPgons(nullptr);
    const int32_t screens = hline::CountScreenPgons();
    const bool boxScreened = hline::IsBodyScreened(hidden);
    const bool besideScreened = hline::IsBodyScreened(hidden + 1);
    hline::FreeScreenPgons();
    ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
    const std::vector<OutPgon> out = Written();
    int32_t ofHidden = 0;
    for (const OutPgon& p : out) ofHidden += p.rec.body == hidden ? 1 : 0;
    int32_t sampled = 0;
    EXPECT_GE(PainterAgreement(out, &sampled), 0.999) << others;
    if (others == 10) {
      EXPECT_EQ(screens, 1);
      EXPECT_TRUE(boxScreened);
      EXPECT_FALSE(besideScreened) << "a box beside the wall is not behind it";
      EXPECT_EQ(ofHidden, 0) << "screened out before collection";
      EXPECT_EQ(out.size(), 11u) << "the wall's and each box beside it's front face";
    } else {
      EXPECT_EQ(screens, 0) << "fewer than 10 bodies";
      EXPECT_FALSE(boxScreened);
      EXPECT_EQ(ofHidden, 1) << "its front face, behind the wall";
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back().rec.body, 1) << "the wall painted over it";
    }
  }
}

// The large tilted panel over the small one again, both polygons with one group key: they are never
// ordered against each other, so they keep the order of their nearest depths.
TEST_F(VisPgons, PolygonsOfOneGroupKeepTheirDepthOrder) {
  AddMesh(Panel({{0, 0, 0}, {4, 0, 2}, {4, 4, 2}, {0, 4, 0}}));
  AddMesh(Panel({{3, 1, 1.5}, {3.8, 1, 1.5}, {3.8, 2, 1.5}, {3, 2, 1.5}}));
  for (int32_t p = 1; p <= 2; ++p) {
    ModelPgon* pp = nullptr;
    GetPgon(&pp, p)->gpgonId = 7;
  }
  ViewFrom({2, 2, 100}, {2, 2, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].rec.body, 1) << "the large panel's nearest depth is the smaller";
  EXPECT_EQ(out[1].rec.body, 2);
}

// A panel facing up seen from below is reversed in the view: its outline is normalised on output
// although the view method's option does not ask for it, and it faces the viewer.
TEST_F(VisPgons, AReversedPolygonIsNormalisedWithoutTheOption) {
  AddMesh(Panel({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}));
  ViewFrom({1, 0.5, -100}, {1, 0.5, 0});
  Project();
  ASSERT_EQ(GetViewMethodFlags() & kViewOption1, 0);
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> out = Written();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rec.flags & hline::kVisPgonNormalised, hline::kVisPgonNormalised);
  EXPECT_GT(out[0].rec.plane[2], 0.99);
}

// A user break before the merge: the pass fails, the state slot says "partly done" (4) and the
// clipped list holds no more than the painter's-order list.
TEST_F(VisPgons, AUserBreakLeavesTheMergeInState4) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  ViewFrom({-20, -100, 30}, {1.5, 2, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const int32_t painted = m3d::GetOHPgonNum();
  SetInterrupted();
  EXPECT_EQ(hline::RunMergePgonPass(12, false), -1111);
  ClearInterrupted();
  EXPECT_EQ(m3d::GetModelSlot(kMergePgonSlot), 4);
  EXPECT_EQ(m3d::GetSlotRun(kMergePgonSlot), 0);
  EXPECT_LE(m3d::GetCHPgonNum(), painted);
}

// A flat face of 6,000 corners seen from above: its pieces reach the merge pass (none is left out for
// its size) and the merged pieces cover it.
TEST_F(VisPgons, ASixThousandVertexPolygonIsMerged) {
  constexpr int32_t kCorners = 6000;
  Mesh m;
  m.status = 0;
  Face f;
  f.normal = Coord3D{0, 0, 1};
  for (int32_t i = 0; i < kCorners; ++i) {
    const double a = 2 * M_PI * i / kCorners;
    m.verts.push_back(Coord3D{3 * std::cos(a), 2 * std::sin(a), 0});
    m.edges.push_back({i, (i + 1) % kCorners});
    f.list.push_back(i + 1);
  }
  m.faces.push_back(f);
  AddMesh(m);
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  double painted = 0;
  for (const OutPgon& p : Written()) painted += p.Area();
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  const std::vector<OutPgon> merged = Written(true);
  ASSERT_FALSE(merged.empty());
  double area = 0;
  for (const OutPgon& p : merged) area += p.Area();
  EXPECT_GT(painted, 0);
  EXPECT_NEAR(area, painted, 1e-6 * painted);
}

// An empty model writes nothing and leaves the state clear.
TEST_F(VisPgons, NoPolygonsNoList) {
  Mesh lines = BoxMesh(0, 0, 0, 1, 1, 1);
  lines.faces.clear();
  AddMesh(lines);
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  EXPECT_EQ(m3d::GetOHPgonNum(), 0);
  EXPECT_EQ(m3d::GetModelSlot(kVisiblePgonSlot), 0);
}

// The sun's shadows in the list, over a floor panel (its polygon's group key 7) with a smaller panel
// 0.5 above it covering part of it, and a shadow body whose polygon lies on the floor where the upper
// panel shades it (key 7, or a key no polygon has). Cast onto the model, the shadow is written right
// after the floor as a shadow piece (drawn over it, under the upper panel); with a key of no polygon,
// or over a floor wholly in shadow (0x2000), it is left out; cast onto a plane it is a polygon of its
// own, marked shadowed; without shadows it is not collected.
TEST_F(VisPgons, ShadowPiecesFollowThePolygonTheyLieOn) {
  constexpr uint16_t kWhollyShadowed = 0x2000;
  struct Case {
    const char* name;
    uint8_t kind;          // the option block's kind byte
    bool withShadows;
    int32_t shadowKey;
    uint16_t floorStatus;
    int32_t shadows;       // shadow pieces written
    bool rightAfterFloor;  // the shadow follows the floor at once
  } cases[] = {
      {"on the model", 0, true, 7, 0, 1, true},
      {"on the model, no receiver", 0, true, 99, 0, 0, false},
      {"on the model, floor wholly in shadow", 0, true, 7, kWhollyShadowed, 0, false},
      {"on a plane", 1, true, 7, 0, 1, false},
      {"shadows off", 0, false, 7, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m3d::ClearModel(true);
    m3d::SetModelStamp(1);
    const int32_t floor = AddMesh(Panel({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}));
    const int32_t upper = AddMesh(Panel({{1, 1, 0.5}, {3, 1, 0.5}, {3, 3, 0.5}, {1, 3, 0.5}}));
    Mesh shade = Panel({{1.2, 0.8, 0}, {3.2, 0.8, 0}, {3.2, 2.8, 0}, {1.2, 2.8, 0}});
    shade.type = m3d::kTypeShadowLines;
    const int32_t shadow = AddMesh(shade);
    ModelBody* b = nullptr;
    ModelPgon* pg = nullptr;
    GetPgon(&pg, GetBody(&b, floor)->pgonFirst)->gpgonId = 7;
    GetPgon(&pg, GetBody(&b, floor)->pgonFirst)->status |= c.floorStatus;
    GetPgon(&pg, GetBody(&b, upper)->pgonFirst)->gpgonId = 8;
    GetPgon(&pg, GetBody(&b, shadow)->pgonFirst)->gpgonId = c.shadowKey;
    uint8_t block[32] = {};
    block[1] = c.kind;
    SetEnvBlock32(block);
    ViewFrom({2, 2, 100}, {2, 2, 0});
    Project();
    // The sun's shadow pass is done (its state slot complete): the shadows may take part.
    m3d::SetModelSlot(14, m3d::kSlotComplete);
    ASSERT_EQ(hline::RunVisiblePgonPass(12, c.withShadows), 0);
    const std::vector<OutPgon> out = Written();
    int32_t shadows = 0, floorAt = -1, shadowAt = -1, upperAt = -1;
    for (size_t i = 0; i < out.size(); ++i) {
      const OutPgon& p = out[i];
      if (p.rec.body == shadow) {
        ++shadows;
        shadowAt = static_cast<int32_t>(i);
        EXPECT_EQ(p.rec.flags & (hline::kVisPgonOwn | hline::kVisPgonShadowed), hline::kVisPgonShadowed);
      } else if (p.rec.body == floor) {
        floorAt = static_cast<int32_t>(i);
        EXPECT_EQ(p.rec.flags & hline::kVisPgonOwn, hline::kVisPgonOwn);
        EXPECT_EQ((p.rec.flags & hline::kVisPgonShadowed) != 0, c.floorStatus != 0);
      } else if (p.rec.body == upper) {
        upperAt = static_cast<int32_t>(i);
      }
    }
    EXPECT_EQ(shadows, c.shadows);
    ASSERT_GE(floorAt, 0);
    ASSERT_GE(upperAt, 0);
    EXPECT_LT(floorAt, upperAt) << "the floor lies under the upper panel";
    if (c.rightAfterFloor) {
      EXPECT_EQ(shadowAt, floorAt + 1);
      EXPECT_LT(shadowAt, upperAt) << "the upper panel is painted over the shadow";
    }
  }
}

// A floor of 450 corners (split into pieces of fewer than 200) with a sun's shadow across its
// middle: the shadow is cut with the floor, each shadow piece written right after the floor piece it
// lies on, and the pieces together cover the shadow's own area.
TEST_F(VisPgons, AShadowIsCutWithThePolygonItLiesOn) {
  Mesh floor;
  floor.status = 0;
  std::vector<int32_t> loop;
  for (int i = 0; i < 450; ++i) {
    const double a = 2 * M_PI * i / 450;
    floor.verts.push_back({3 * std::cos(a), 2 * std::sin(a), 0});
    loop.push_back(i);
  }
  AddFace(&floor, {loop}, Coord3D{0, 0, 1});
  const int32_t f = AddMesh(floor);
  Mesh shade = Panel({{-1.5, -0.5, 0}, {1.5, -0.5, 0}, {1.5, 0.5, 0}, {-1.5, 0.5, 0}});
  shade.type = m3d::kTypeShadowLines;
  const int32_t s = AddMesh(shade);
  ModelBody* b = nullptr;
  ModelPgon* pg = nullptr;
  GetPgon(&pg, GetBody(&b, f)->pgonFirst)->gpgonId = 3;
  GetPgon(&pg, GetBody(&b, s)->pgonFirst)->gpgonId = 3;
  uint8_t block[32] = {};
  SetEnvBlock32(block);
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  m3d::SetModelSlot(14, m3d::kSlotComplete);
  ASSERT_EQ(hline::RunVisiblePgonPass(12, true), 0);
  const std::vector<OutPgon> out = Written();
  int32_t floorPieces = 0, shadowPieces = 0;
  double shadowArea = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].rec.body == f) {
      ++floorPieces;
      EXPECT_LT(out[i].Verts(), 200u);
      continue;
    }
    ASSERT_EQ(out[i].rec.body, s);
    ++shadowPieces;
    shadowArea += out[i].Area();
    // Over a floor piece: the one just before it, or another shadow piece over the same floor piece.
    size_t k = i;
    while (k > 0 && out[k - 1].rec.body == s) --k;
    ASSERT_GT(k, 0u);
    EXPECT_EQ(out[k - 1].rec.body, f);
  }
  EXPECT_GE(floorPieces, 3);
  EXPECT_GE(shadowPieces, 2) << "the floor's cuts go across the shadow";
  // The shadow's own area in the view's units.
  double own = 0;
  const double xs[4] = {-1.5, 1.5, 1.5, -1.5}, ys[4] = {-0.5, -0.5, 0.5, 0.5};
  for (int i = 0, j = 3; i < 4; j = i++) {
    double ax = xs[j], ay = ys[j], az = 0, bx = xs[i], by = ys[i], bz = 0;
    ProjCoord3DVis(&ax, &ay, &az);
    ProjCoord3DVis(&bx, &by, &bz);
    own += ax * by - bx * ay;
  }
  EXPECT_NEAR(shadowArea, std::fabs(own) / 2, 1e-6 * std::fabs(own));
}

// ---- The merge pass ----

// Samples a grid over the painter's-order polygons: every point a polygon covers lies in exactly one
// merged piece, and that piece comes from the polygon the depth buffer finds nearest there; a point
// no polygon covers lies in no piece. Returns the share of points that hold (1 when none).
double MergeAgreement(const std::vector<OutPgon>& painted, const std::vector<OutPgon>& merged, int32_t* sampled) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const OutPgon& p : painted) {
    x0 = std::min(x0, p.rec.box[0]), y0 = std::min(y0, p.rec.box[1]);
    x1 = std::max(x1, p.rec.box[2]), y1 = std::max(y1, p.rec.box[3]);
  }
  int32_t n = 0, good = 0;
  const int steps = 89;
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const double x = x0 + (x1 - x0) * (i + 0.41) / steps, y = y0 + (y1 - y0) * (j + 0.53) / steps;
      int nearest = -1;
      double best = -1e300;
      for (size_t k = 0; k < painted.size(); ++k) {
        if (!painted[k].Holds(x, y)) continue;
        const double z = painted[k].Depth(x, y);
        if (z > best) best = z, nearest = static_cast<int>(k);
      }
      int pieces = 0, piece = -1;
      for (size_t k = 0; k < merged.size(); ++k) {
        if (merged[k].Holds(x, y)) ++pieces, piece = static_cast<int>(k);
      }
      ++n;
      if (nearest < 0) {
        good += pieces == 0 ? 1 : 0;
        continue;
      }
      const OutPgon& want = painted[static_cast<size_t>(nearest)];
      if (pieces == 1 && merged[static_cast<size_t>(piece)].rec.body == want.rec.body &&
          merged[static_cast<size_t>(piece)].rec.pgon == want.rec.pgon) {
        ++good;
      }
    }
  }
  *sampled = n;
  return n > 0 ? static_cast<double>(good) / n : 1.0;
}

// Boxes partly behind each other seen at an angle: the merged pieces do not overlap, cover what the
// polygons cover, and each is the nearest polygon's there; the far box's hidden face is gone.
TEST_F(VisPgons, MergedPiecesAreTheVisiblePartsWithoutOverlap) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  AddMesh(BoxMesh(5, 0, 0, 6, 1, 1));
  ViewFrom({-20, -100, 30}, {1.5, 2, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> painted = Written();
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  EXPECT_EQ(m3d::GetModelSlot(kMergePgonSlot), m3d::kSlotComplete);
  const std::vector<OutPgon> merged = Written(true);
  ASSERT_FALSE(merged.empty());
  int32_t sampled = 0;
  EXPECT_GE(MergeAgreement(painted, merged, &sampled), 0.995);
  EXPECT_GT(sampled, 1000);
}

// From the front, the near box's face hides the far one's wholly: nothing of the far one is left;
// a box beside them is written as it was.
TEST_F(VisPgons, AWhollyCoveredFaceLeavesNothing) {
  AddMesh(BoxMesh(0, 0, 0, 4, 1, 4));
  AddMesh(BoxMesh(1, 3, 1, 2, 4, 2));
  AddMesh(BoxMesh(6, 0, 0, 7, 1, 1));
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> painted = Written();
  ASSERT_EQ(painted.size(), 3u);
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  const std::vector<OutPgon> merged = Written(true);
  ASSERT_EQ(merged.size(), 2u);
  for (const OutPgon& p : merged) EXPECT_NE(p.rec.body, 2);
  double paintedArea = 0;
  for (const OutPgon& p : painted) paintedArea += p.rec.body == 3 ? p.Area() : 0;
  for (const OutPgon& p : merged) {
    if (p.rec.body != 3) continue;
    EXPECT_EQ(p.Verts(), 4u);
    EXPECT_NEAR(p.Area(), paintedArea, 1e-9);
  }
}

// A building-like model: two rows of wall boxes, a slab, boxes cutting into each other and tilted
// panels over them; its projected polygons, the painter's-order list and the merged pieces are written
// for the outside oracle (tests/oracles/painter.py).
TEST_F(VisPgons, WritesABuildingForThePainterOracle) {
  for (int i = 0; i < 14; ++i) {
    const double x = i * 2.2;
    AddMesh(BoxMesh(x, 0, 0, x + 2, 0.3, 3));
    AddMesh(BoxMesh(x + 0.5, 5, 0, x + 2.5, 5.3, 3));
  }
  AddMesh(BoxMesh(-1, -1, -0.3, 32, 7, 0));
  for (int i = 0; i < 21; ++i) {
    const double x = 1 + i * 1.5, y = 1.5 + (i % 3) * 0.6, h = 0.8 + (i % 4) * 0.5;
    AddMesh(BoxMesh(x, y, 0, x + 2.1, y + 1.2, h));
  }
  AddMesh(Panel({{-1, -1, 3.2}, {32, -1, 3.2}, {32, 3, 5}, {-1, 3, 5}}));
  AddMesh(Panel({{-1, 3, 5}, {32, 3, 5}, {32, 7, 2.8}, {-1, 7, 2.8}}));
  ViewFrom({-20, -60, 35}, {15, 3, 1.5});
  Project();
  const std::string path = TestOutputPath("painter_oracle.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  int32_t pgons = 0;
  for (int32_t b = 1; b <= GetBodyNum(); ++b) {
    ModelBody* bp;
    const ModelBody body = *GetCurBody(&bp, b);
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, b);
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
  auto write = [f](const char* kind, const std::vector<OutPgon>& list) {
    for (const OutPgon& p : list) {
      std::fprintf(f, "%s %d %zu\n", kind, p.rec.pgon, p.contours.size());
      for (const auto& c : p.contours) {
        std::fprintf(f, "C %zu", c.size());
        for (const hline::VisVertOut& v : c) std::fprintf(f, " %.10g %.10g", v.x, v.y);
        std::fprintf(f, "\n");
      }
    }
  };
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const std::vector<OutPgon> painted = Written();
  write("PAINT", painted);
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  write("PIECE", Written(true));
  std::fclose(f);
  int32_t sampled = 0;
  EXPECT_GE(PainterAgreement(painted, &sampled), 0.99);
}

// ---- The polygon output ----

// What the output's callbacks received.
struct Received {
  struct Area {
    int32_t contours, points;
    std::vector<int32_t> ends;
    std::vector<Coord> coords;  // 1-based, element 0 kept
    int16_t fillInd;
  };
  struct Seg {
    double x1, y1, x2, y2;
    int16_t pen;
  };
  std::vector<Area> areas;
  std::vector<Seg> lines;
};

int16_t RecordLine(void* ctx, Line* rec, double x1, double y1, double x2, double y2) {
  int16_t pen = 0;
  std::memcpy(&pen, rec, 1);
  static_cast<Received*>(ctx)->lines.push_back({x1, y1, x2, y2, static_cast<int16_t>(pen & 0xff)});
  return 0;
}

int16_t RecordArea(void* ctx, int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t,
                   int16_t, int16_t fillInd, int16_t, double, double, const tb::RGBColor*, int16_t) {
  Received::Area a{nContours, nPoints, std::vector<int32_t>(ends, ends + nContours + 1),
                   std::vector<Coord>(coords, coords + nPoints + 1), fillInd};
  static_cast<Received*>(ctx)->areas.push_back(a);
  return 0;
}

class PgonOutput : public VisPgons {
 public:
  void SetUp() override {
    VisPgons::SetUp();
    ResetVectOut3D();  // fill and contour mode 4: edges and shade-colour areas
  }
  void TearDown() override {
    m3d::RegisterAttrAccess(nullptr);  // a case that stopped before it emptied the table
    VisPgons::TearDown();
  }
  static Received Output(const Box* clip, bool edges, bool fills, double xOff, double yOff, int32_t firstBody,
                         bool withLine = true, bool withPoly = true) {
    Received r;
    const View3DSink sink{withLine ? RecordLine : nullptr, nullptr, withPoly ? RecordArea : nullptr, &r};
    m3d::UseOHPgons();
    EXPECT_EQ(HPgonsToProcs(clip, edges, xOff, yOff, fills, false, false, 0, sink, false, false, firstBody), 0);
    return r;
  }
};

// Front view of two boxes: each front face gives one area of a closed contour (4 corners and the
// first again) and four edges; bodies below firstBody give nothing; with both callbacks missing
// nothing at all; offsets of minus and plus zero leave the points as they are.
TEST_F(PgonOutput, FacesGoOutAsClosedAreasAndEdges) {
  AddMesh(BoxMesh(0, 0, 0, 2, 1, 2));
  AddMesh(BoxMesh(1, 3, 1, 3, 4, 3));
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const Received all = Output(nullptr, true, true, 0, 0, 1);
  ASSERT_EQ(all.areas.size(), 2u);
  for (const Received::Area& a : all.areas) {
    EXPECT_EQ(a.contours, 1);
    EXPECT_EQ(a.points, 5);
    ASSERT_EQ(a.ends.size(), 2u);
    EXPECT_EQ(a.ends[1], 5);
    EXPECT_EQ(a.coords[1].x, a.coords[5].x);
    EXPECT_EQ(a.coords[1].y, a.coords[5].y);
    EXPECT_EQ(a.fillInd, 0);
  }
  EXPECT_EQ(all.lines.size(), 8u);
  const Received second = Output(nullptr, true, true, 0, 0, 2);
  EXPECT_EQ(second.areas.size(), 1u);
  EXPECT_EQ(second.lines.size(), 4u);
  const Received none = Output(nullptr, true, true, 0, 0, 1, false, false);
  EXPECT_TRUE(none.areas.empty());
  EXPECT_TRUE(none.lines.empty());
  const Received zeros = Output(nullptr, true, true, -0.0, 0.0, 1);
  ASSERT_EQ(zeros.areas.size(), all.areas.size());
  for (size_t i = 0; i < all.areas.size(); ++i) {
    for (size_t k = 1; k < all.areas[i].coords.size(); ++k) {
      EXPECT_EQ(zeros.areas[i].coords[k].x, all.areas[i].coords[k].x);
      EXPECT_EQ(zeros.areas[i].coords[k].y, all.areas[i].coords[k].y);
    }
  }
  const Received moved = Output(nullptr, true, true, 10, -5, 1);
  ASSERT_EQ(moved.lines.size(), all.lines.size());
  EXPECT_DOUBLE_EQ(moved.lines[0].x1, all.lines[0].x1 + 10);
  EXPECT_DOUBLE_EQ(moved.lines[0].y1, all.lines[0].y1 - 5);
}

// A U-shaped top seen from above, cut by a box across its two legs: two areas, each with its own
// contour ends from 0; a triangle's contour gives four points and three edges.
TEST_F(PgonOutput, AClipBoxAcrossTheLegsGivesTwoAreas) {
  AddMesh(UBlock());
  ViewFrom({1.5, 1.5, 100}, {1.5, 1.5, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  // The legs' ends in view space: model y from 2 to 3 across all of x.
  double ax = -1, ay = 2, az = 1, bx = 4, by = 3, bz = 1;
  ProjCoord3DVis(&ax, &ay, &az);
  ProjCoord3DVis(&bx, &by, &bz);
  const Box clip{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  const Received r = Output(&clip, false, true, 0, 0, 1);
  ASSERT_EQ(r.areas.size(), 2u);
  for (const Received::Area& a : r.areas) {
    EXPECT_EQ(a.contours, 1);
    EXPECT_EQ(a.ends[0], 0);
    EXPECT_EQ(a.ends[1], a.points);
  }
}

TEST_F(PgonOutput, ATriangleClosesWithItsLastVertexPen) {
  Mesh m;
  m.status = 0;
  m.verts = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  AddFace(&m, {{0, 1, 2}}, Coord3D{0, 0, 1});
  m.colour = 3;
  AddMesh(m);
  ViewFrom({0.5, 0.5, 100}, {0.5, 0.5, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const Received r = Output(nullptr, true, true, 0, 0, 1);
  ASSERT_EQ(r.areas.size(), 1u);
  EXPECT_EQ(r.areas[0].points, 4);
  ASSERT_EQ(r.lines.size(), 3u);
  for (const Received::Seg& s : r.lines) EXPECT_EQ(s.pen, 3);
  // The closing edge ends where the first began.
  EXPECT_DOUBLE_EQ(r.lines[2].x2, r.lines[0].x1);
  EXPECT_DOUBLE_EQ(r.lines[2].y2, r.lines[0].y1);
}

// A model material whose fill has one family of horizontal lines spaced 0.25, in pen 5.
int16_t HatchMaterial() {
  m3d::UmatRec mat{};
  std::strcpy(mat.name, "hatched");
  mat.fillPen = 5;
  std::vector<char> rec(sizeof(FillRec) + sizeof(HatchLine), 0);
  FillRec f{};
  f.head.length = static_cast<int32_t>(rec.size());
  f.hSpac = 0.25;
  f.hLineNumb = 1;
  HatchLine line{};
  line.lFreq = 1.0;
  std::memcpy(rec.data(), &f, sizeof f);
  std::memcpy(rec.data() + sizeof f, &line, sizeof line);
  const int16_t fill = m3d::AddUFILFromFill(1, rec.data(), static_cast<int32_t>(rec.size()));
  EXPECT_GT(fill, 0);
  mat.fill = static_cast<int16_t>(-fill);
  return m3d::AddUMAT(&mat);
}

// A box 0..2 x 0..1 y 0..2 z of the hatched material with a box mapping at its corner.
int32_t HatchedBox() {
  const int16_t material = HatchMaterial();
  Mesh m = BoxMesh(0, 0, 0, 2, 1, 2);
  for (Face& face : m.faces) face.material = material;
  const int32_t b = AddMesh(m);
  ModelBext* bx = nullptr;
  GetBext(&bx, b);
  bx->wrap = 2;
  bx->coorRef[0] = 1, bx->coorRef[1] = 2, bx->coorRef[2] = 3, bx->coorRef[3] = 5;
  return b;
}

// The hatch alone, as the hidden-line window lays it over its lines: the material's lines in its pen
// inside the front face, and nothing else.
TEST_F(PgonOutput, TheHatchAloneDrawsTheMaterialsLinesInsideTheFace) {
  HatchedBox();
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  SetVectOut3D(1, 1, 2, 2, 2, 3);
  Received r;
  const View3DSink sink{RecordLine, nullptr, nullptr, &r};
  m3d::UseOHPgons();
  ASSERT_EQ(HPgonsToProcs(nullptr, false, 0, 0, false, true, false, 0, sink, false, false, 1), 0);
  EXPECT_TRUE(r.areas.empty());
  ASSERT_GE(r.lines.size(), 3u);
  // The front face in view space.
  double ax = 0, ay = 0, az = 0, bx = 2, by = 0, bz = 2;
  ProjCoord3DVis(&ax, &ay, &az);
  ProjCoord3DVis(&bx, &by, &bz);
  std::vector<double> rows;
  for (const Received::Seg& s : r.lines) {
    EXPECT_EQ(s.pen, 5);
    for (double x : {s.x1, s.x2}) EXPECT_TRUE(x >= std::min(ax, bx) - 1e-6 && x <= std::max(ax, bx) + 1e-6) << x;
    for (double y : {s.y1, s.y2}) EXPECT_TRUE(y >= std::min(ay, by) - 1e-6 && y <= std::max(ay, by) + 1e-6) << y;
    const double y = (s.y1 + s.y2) / 2;
    if (y > std::min(ay, by) + 1e-3 && y < std::max(ay, by) - 1e-3) rows.push_back(std::round(y * 1e6));
  }
  // The lines lie across the face at heights of their own (0.25 apart on a face 2 high).
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  EXPECT_GE(rows.size(), 5u);
}

// By facing: a face seen square on is not hatched (it goes out as its material's fill area, which
// needs the fill attribute this model has not got), faces seen at an angle are hatched.
TEST_F(PgonOutput, ByFacingHatchesOnlyTheFacesSeenAtAnAngle) {
  HatchedBox();
  SetVectOut3D(1, 1, 2, 2, 2, 3);
  auto run = [](Received* r) {
    const View3DSink sink{RecordLine, nullptr, RecordArea, r};
    m3d::UseOHPgons();
    EXPECT_EQ(HPgonsToProcs(nullptr, false, 0, 0, true, true, false, 0, sink, true, false, 1), 0);
  };
  ViewFrom({0, -100, 0}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  Received square;
  run(&square);
  EXPECT_TRUE(square.lines.empty());
  EXPECT_TRUE(square.areas.empty());
  ViewFrom({-30, -100, 40}, {1, 0.5, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  Received angled;
  run(&angled);
  EXPECT_TRUE(angled.areas.empty());
  EXPECT_GE(angled.lines.size(), 3u);
}

// An attribute fill of one family of hatch lines, "lines", in the attribute store, and the engine's
// attribute table filled as the engine start fills it; its index. The caller empties the table.
int16_t AttributeLinesFill() {
  if (InitAttrManager() != 0) return 0;
  tb::Handle empty = NewHdl(0);
  if (InstallAttrBlock(kAttrFill, 0, &empty) != 0) return 0;
  std::vector<char> rec(sizeof(FillRec) + sizeof(HatchLine), 0);
  FillRec f{};
  f.head.length = static_cast<int32_t>(rec.size());
  std::strcpy(f.head.name, "lines");
  f.head.version = 2;
  f.hSpac = 0.25;
  f.hLineNumb = 1;
  HatchLine line{};
  line.lFreq = 1.0;
  std::memcpy(rec.data(), &f, sizeof f);
  std::memcpy(rec.data() + sizeof f, &line, sizeof line);
  // The store takes records in memory blocks of their own.
  tb::Ptr block = tb::NewPtr(static_cast<tb::Size>(rec.size()));
  if (block == nullptr) return 0;
  std::memcpy(block, rec.data(), rec.size());
  const int16_t added = AddOrReplaceAttr(kAttrFill, block);
  tb::DisposePtr(block);
  int16_t index = 0;
  if (added != 0 || FindAttrByName(kAttrFill, "lines", &index) != 0) return 0;
  const m3d::AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                   FindAttrByName,  GetAttrName, LineItemSize};
  m3d::RegisterAttrAccess(&procs);
  return index;
}

void DropAttributeFills() {
  m3d::RegisterAttrAccess(nullptr);
  InitAttrManager();
}

// Shade mode 3 (material fills as areas) with fill mode 3 (shade-colour areas): the front face of a
// box whose material has a fill (an attribute fill of hatch lines) goes out only as that fill's
// area, the front face of a box whose material has none as its shade-colour area; no edges are asked
// for and none come.
TEST_F(PgonOutput, ShadeMode3GivesTheMaterialsFillAreaOrElseTheShadeArea) {
  const int16_t fillIndex = AttributeLinesFill();
  ASSERT_GT(fillIndex, 0);
  m3d::UmatRec filled{};
  std::strcpy(filled.name, "filled");
  filled.fill = fillIndex;
  filled.fillPen = 5;
  m3d::UmatRec plain{};
  std::strcpy(plain.name, "plain");
  plain.red = 0x8000, plain.green = 0x8000, plain.blue = 0x8000;
  const int16_t filledMat = m3d::AddUMAT(&filled), plainMat = m3d::AddUMAT(&plain);
  ASSERT_GT(filledMat, 0);
  ASSERT_GT(plainMat, 0);
  Mesh a = BoxMesh(0, 0, 0, 2, 1, 2), b = BoxMesh(4, 0, 0, 6, 1, 2);
  for (Face& face : a.faces) face.material = filledMat;
  for (Face& face : b.faces) face.material = plainMat;
  AddMesh(a);
  AddMesh(b);
  SetVectOut3D(3, 1, 3, 2, 2, 3);
  ViewFrom({3, -100, 1}, {3, 0, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  const Received r = Output(nullptr, false, true, 0, 0, 1);
  DropAttributeFills();
  ASSERT_EQ(r.areas.size(), 2u) << "one area for each front face";
  std::vector<int16_t> fills;
  for (const Received::Area& area : r.areas) fills.push_back(area.fillInd);
  std::sort(fills.begin(), fills.end());
  EXPECT_EQ(fills[0], 0) << "the plain box's face in its shade colour";
  EXPECT_EQ(fills[1], fillIndex) << "the filled box's face as its material's fill, without a shade area";
  EXPECT_TRUE(r.lines.empty());
}

// By facing, with a material of an attribute fill: the front face seen square on (its view vector
// along the view) goes out as the fill's area through the polygon callback, and no line; seen a
// thousandth off square it is hatched with the fill's lines instead, and no area.
TEST_F(PgonOutput, ByFacingFillsTheFaceSeenSquareOnAndHatchesItSeenOffSquare) {
  const int16_t fillIndex = AttributeLinesFill();
  ASSERT_GT(fillIndex, 0);
  m3d::UmatRec filled{};
  std::strcpy(filled.name, "filled");
  filled.fill = fillIndex;
  filled.fillPen = 5;
  const int16_t material = m3d::AddUMAT(&filled);
  ASSERT_GT(material, 0);
  Mesh m;
  m.status = 0;
  m.verts = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  AddFace(&m, {{0, 1, 2, 3}}, Coord3D{0, -1, 0});
  for (Face& face : m.faces) face.material = material;
  AddMesh(m);
  // Fill mode 1: no shade areas of their own, only what facing decides (the hatch asked for, as the
  // hidden-line window asks, so that the first polygon is looked at).
  SetVectOut3D(1, 1, 2, 2, 2, 3);
  auto run = [](Received* r) {
    const View3DSink sink{RecordLine, nullptr, RecordArea, r};
    m3d::UseOHPgons();
    EXPECT_EQ(HPgonsToProcs(nullptr, false, 0, 0, true, true, false, 0, sink, true, false, 1), 0);
  };
  ViewFrom({1, -100, 1}, {1, 0, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  Received square;
  run(&square);
  ViewFrom({1.1, -100, 1}, {1, 0, 1});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  Received off;
  run(&off);
  DropAttributeFills();
  ASSERT_EQ(square.areas.size(), 1u);
  EXPECT_EQ(square.areas[0].fillInd, fillIndex);
  EXPECT_TRUE(square.lines.empty());
  EXPECT_TRUE(off.areas.empty());
  EXPECT_GE(off.lines.size(), 5u) << "the fill's lines 0.25 apart across a face 2 high";
}

// ---- Shades ----

// The standard patterns from black (0) through the greys to white (4), each darker than the next;
// an index outside 0..4 copies black.
TEST(ShadedPgons, StandardPatternsOutsideTheFiveAreBlack) {
  auto bits = [](int16_t index) {
    tb::Pattern pat{};
    std::memset(&pat, 0x5A, sizeof pat);
    GetStdPattern(&pat, index);
    int n = 0;
    for (size_t i = 0; i < sizeof pat; ++i) n += __builtin_popcount(reinterpret_cast<const uint8_t*>(&pat)[i]);
    return n;
  };
  EXPECT_EQ(bits(0), 64);
  EXPECT_EQ(bits(4), 0);
  for (int16_t k = 0; k < 4; ++k) EXPECT_GT(bits(k), bits(static_cast<int16_t>(k + 1))) << "pattern " << k;
  for (int16_t outside : {-1, 5, 7, 32767}) {
    tb::Pattern got{}, black{};
    GetStdPattern(&got, outside);
    GetStdPattern(&black, 0);
    EXPECT_EQ(std::memcmp(&got, &black, sizeof got), 0) << "pattern " << outside;
  }
}

TEST(ShadedPgons, PackedNormalsUnpackAndDim) {
  double x = 0, y = 0, z = 0;
  UnpackNormalCode(0x7fff, &x, &y, &z);
  EXPECT_DOUBLE_EQ(x, -1.0);
  EXPECT_DOUBLE_EQ(y, -1.0);
  EXPECT_DOUBLE_EQ(z, -1.0);
  UnpackNormalCode(static_cast<uint16_t>((15 << 10) | (0 << 5) | 21), &x, &y, &z);
  EXPECT_DOUBLE_EQ(x, 1.0);
  EXPECT_DOUBLE_EQ(y, 0.0);
  EXPECT_DOUBLE_EQ(z, -5.0 / 15);
  // Magnitudes divided by 3 (truncated), signs and the back-face bit kept.
  EXPECT_EQ(DimNormal(static_cast<uint16_t>(0x8000 | (15 << 10) | (31 << 5) | 7)),
            static_cast<uint16_t>(0x8000 | (5 << 10) | (21 << 5) | 2));
}

TEST(ShadedPgons, ShadeFollowsTheLightAndTurnsBackFaces) {
  ASSERT_EQ(Init3DEnv(), 0);
  ResetEnv3D();
  View3DState* v = CurView3DState();
  ASSERT_NE(v, nullptr);
  v->lightDir[0] = 0, v->lightDir[1] = 0, v->lightDir[2] = 1;
  const uint16_t up = 15, down = 16 + 15, half = 7;  // z = 1, z = -1, z = 7/15
  EXPECT_EQ(ShadeOfNormal(14, up), 14);
  EXPECT_EQ(ShadeOfNormal(14, half), 7);  // 14 x 7 / 15 = 6.53
  EXPECT_EQ(ShadeOfNormal(14, down), 14) << "a face turned away shades by its magnitude";
  EXPECT_EQ(ShadeOfNormal(14, static_cast<uint16_t>(0x8000 | down)), 6) << "back faces at 40 percent: 5.6";
  // A back face lit from behind: v = 11 x -0.2 = -2.2, at 40 percent 0.88, rounded to 1.
  v->lightDir[0] = 1, v->lightDir[1] = 0, v->lightDir[2] = 0;
  const uint16_t minusFifth = static_cast<uint16_t>(0x8000 | ((16 + 3) << 10));  // x = -3/15
  EXPECT_EQ(ShadeOfNormal(11, minusFifth), 1);
  ResetEnv3D();
}

TEST(ShadedPgons, EdgePensLeaveOutSeamsAndShadowPieces) {
  EXPECT_EQ(PgonEdgePen(0, 5, true, false), 5);
  EXPECT_EQ(PgonEdgePen(hline::kVisVertHiddenEdge, 5, true, false), 0);
  EXPECT_EQ(PgonEdgePen(hline::kVisVertOnCut, 5, true, false), 0);
}


// ---- The shaded painter into an image ----

// The painter draws into the current port when the window has no image world of its own: here an
// offscreen image of kW x kH as the view's image.
class ShadedWindow : public VisPgons {
 public:
  static constexpr int16_t kW = 300, kH = 200;
  void SetUp() override {
    VisPgons::SetUp();
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{0, 0, kH, kW};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    tb::EraseRect(&bounds);
    InitDrawProcs();
    SetView3DImageRect(0, 0, kH, kW);
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
    tb::StopScreen();
    VisPgons::TearDown();
  }
  // The pixel's red, green and blue bytes as one number; -1 outside the image.
  int32_t Colour(int h, int v) const {
    if (h < 0 || v < 0 || h >= kW || v >= kH) return -1;
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    return (row[4 * h + 1] << 16) | (row[4 * h + 2] << 8) | row[4 * h + 3];
  }
  static constexpr int32_t kWhite = 0xFFFFFF;
  // A view-plane point in pixels by the top transform, unrounded and unclamped.
  static void PlaneToPix(double x, double y, double* h, double* v) {
    const ViewXform t = TopViewXform();
    *h = x * t.hScale + t.hOffset;
    *v = -(y * t.vScale + t.vOffset);
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// A triangle seen from above, zoomed so far that its corners lie some 100000 pixels outside the
// image while its long side crosses the image's middle: clipped to the image before it is painted,
// it fills exactly the image's side of that line (corners clamped to the pixel range would move the
// line and fill the whole image).
TEST_F(ShadedWindow, AFaceReachingFarOutsideTheImageIsClippedBeforeItIsPainted) {
  Mesh m;
  m.status = 0;
  m.verts = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}};
  AddFace(&m, {{0, 1, 2}}, Coord3D{0, 0, 1});
  AddMesh(m);
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  ASSERT_EQ(m3d::GetOHPgonNum(), 1);
  m3d::UseOHPgons();
  // 1000 pixels a unit, the view plane's origin at the image's middle.
  SetTopViewXform(ViewXform{1000.0f, 1000.0f, kW / 2.0f, -kH / 2.0f});
  ASSERT_EQ(FillHPgonsWindow(false, true, nullptr), 0);

  // The long side from the first corner to the third, in pixels; the triangle on the second
  // corner's side of it.
  double p[3][2];
  for (int k = 0; k < 3; ++k) {
    double x = m.verts[static_cast<size_t>(k)].x, y = m.verts[static_cast<size_t>(k)].y, z = 0;
    ASSERT_TRUE(ProjCoord3DVis(&x, &y, &z));
    PlaneToPix(x, y, &p[k][0], &p[k][1]);
    EXPECT_GT(std::fabs(p[k][0]) + std::fabs(p[k][1]), 50000) << "corner " << k << " lies far outside";
  }
  auto side = [&](double h, double v) {
    return (p[2][0] - p[0][0]) * (v - p[0][1]) - (p[2][1] - p[0][1]) * (h - p[0][0]);
  };
  const double inside = side(p[1][0], p[1][1]) > 0 ? 1 : -1;
  const double length = std::hypot(p[2][0] - p[0][0], p[2][1] - p[0][1]);
  int32_t filled = 0, white = 0, wrong = 0;
  for (int v = 2; v < kH; v += 6) {
    for (int h = 2; h < kW; h += 6) {
      const double d = inside * side(h, v) / length;
      if (std::fabs(d) < 3) continue;  // the line's own pixels
      const bool ink = Colour(h, v) != kWhite;
      (d > 0 ? filled : white) += 1;
      wrong += ink != (d > 0) ? 1 : 0;
    }
  }
  EXPECT_GT(filled, 100);
  EXPECT_GT(white, 100);
  EXPECT_EQ(wrong, 0) << "pixels on the wrong side of the long edge";
}

// The 450-cornered top of a prism in an orange material, seen from above, comes out in pieces;
// painted with their edges, the pieces' inner edges (hidden edges of the split) are not drawn, so the
// face shows as one in its fill colour, while its outline is drawn in its pen. Moved wholly outside
// the image, the face is dropped and leaves the image as it was.
TEST_F(ShadedWindow, ThePiecesOfALargeFaceShowAsOneFaceInsideItsDrawnOutline) {
  std::vector<std::array<double, 2>> outline;
  for (int i = 0; i < 450; ++i) {
    const double a = 2 * M_PI * i / 450;
    outline.push_back({3 * std::cos(a), 2 * std::sin(a)});
  }
  m3d::UmatRec mat{};
  std::strcpy(mat.name, "orange");
  mat.red = 0xF000, mat.green = 0x9000, mat.blue = 0x2000;
  mat.ka = 50, mat.kd = 50;
  const int16_t material = m3d::AddUMAT(&mat);
  ASSERT_GT(material, 0);
  Mesh prism = ExtrudedMesh(outline, 0, 1, 0);
  for (Face& face : prism.faces) face.material = material;
  AddMesh(prism);
  // Lit from straight above: the top takes the brightest shade of its material.
  View3DState* view = CurView3DState();
  ASSERT_NE(view, nullptr);
  view->lightDir[0] = 0, view->lightDir[1] = 0, view->lightDir[2] = 1;
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  m3d::UseOHPgons();
  SetUpModelView(kW, kH, true, false, false);
  const std::vector<OutPgon> out = Written();
  ASSERT_GE(out.size(), 3u);

  // Away from the image: nothing is painted.
  const ViewXform fitted = TopViewXform();
  SetTopViewXform(ViewXform{fitted.hScale, fitted.vScale, fitted.hOffset + 5000.0f, fitted.vOffset});
  ASSERT_EQ(FillHPgonsWindow(true, true, nullptr), 0);
  int32_t painted = 0;
  for (int v = 0; v < kH; v += 2) {
    for (int h = 0; h < kW; h += 2) painted += Colour(h, v) != kWhite ? 1 : 0;
  }
  EXPECT_EQ(painted, 0) << "a face wholly outside the image is dropped";

  SetTopViewXform(fitted);
  ASSERT_EQ(FillHPgonsWindow(true, true, nullptr), 0);
  // The fill colour: the colour inside the top, away from where its pieces meet.
  double cx = 1.3, cy = 0.6, cz = 1;
  ASSERT_TRUE(ProjCoord3DVis(&cx, &cy, &cz));
  double ch = 0, cv = 0;
  PlaneToPix(cx, cy, &ch, &cv);
  const int32_t fill = Colour(static_cast<int>(std::lround(ch)), static_cast<int>(std::lround(cv)));
  ASSERT_NE(fill, kWhite);
  ASSERT_NE(fill, -1);
  EXPECT_GT((fill >> 16) & 0xFF, fill & 0xFF) << "the material's orange shade, not black: " << std::hex << fill;

  // The pieces' inner edges (flagged hidden or on a cut) at least 3 pixels inside the outline.
  std::vector<std::array<double, 2>> ring;
  for (const auto& o : outline) {
    double x = o[0], y = o[1], z = 1;
    ProjCoord3DVis(&x, &y, &z);
    double h = 0, v = 0;
    PlaneToPix(x, y, &h, &v);
    ring.push_back({h, v});
  }
  auto toOutline = [&](double h, double v) {
    double best = 1e300;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double dx = ring[i][0] - ring[j][0], dy = ring[i][1] - ring[j][1], l2 = dx * dx + dy * dy;
      const double t = l2 > 0 ? std::clamp(((h - ring[j][0]) * dx + (v - ring[j][1]) * dy) / l2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(h - (ring[j][0] + t * dx), v - (ring[j][1] + t * dy)));
    }
    return best;
  };
  int32_t seamSamples = 0, seamsInFill = 0;
  for (const OutPgon& pg : out) {
    for (const auto& c : pg.contours) {
      for (size_t k = 0; k < c.size(); ++k) {
        if ((c[k].flags & (hline::kVisVertHiddenEdge | hline::kVisVertOnCut)) == 0) continue;
        const auto& b = c[(k + 1) % c.size()];
        for (double t : {0.3, 0.5, 0.7}) {
          double h = 0, v = 0;
          PlaneToPix(c[k].x + t * (b.x - c[k].x), c[k].y + t * (b.y - c[k].y), &h, &v);
          if (toOutline(h, v) < 3) continue;
          ++seamSamples;
          seamsInFill += Colour(static_cast<int>(std::lround(h)), static_cast<int>(std::lround(v))) == fill ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(seamSamples, 0) << "the pieces meet inside the outline";
  EXPECT_EQ(seamsInFill, seamSamples) << "no inner edge drawn over the face";
  // The outline itself is drawn in its pen, not in the fill colour.
  int32_t outlineSamples = 0, outlineInPen = 0;
  for (size_t i = 0; i < ring.size(); i += 15) {
    ++outlineSamples;
    bool pen = false;
    for (int dv = -1; dv <= 1 && !pen; ++dv) {
      for (int dh = -1; dh <= 1 && !pen; ++dh) {
        const int32_t c = Colour(static_cast<int>(std::lround(ring[i][0])) + dh, static_cast<int>(std::lround(ring[i][1])) + dv);
        pen = c != fill && c != kWhite && c != -1;
      }
    }
    outlineInPen += pen ? 1 : 0;
  }
  EXPECT_EQ(outlineInPen, outlineSamples);
}

// A panel seen from below is reversed in the view and normalised on output (flag 0x8). Its edges
// drawn in their pen when they are outline edges; when they are hidden edges of the model, they are
// seams of the normalised outline and are drawn in the fill colour, so that the face reaches its
// edges on every side (the fill alone leaves its right and bottom edges unpainted).
TEST_F(ShadedWindow, SeamsOfANormalisedFaceAreDrawnInItsFillColour) {
  m3d::UmatRec mat{};
  std::strcpy(mat.name, "orange");
  mat.red = 0xF000, mat.green = 0x9000, mat.blue = 0x2000;
  mat.ka = 50, mat.kd = 50;
  const int16_t material = m3d::AddUMAT(&mat);
  ASSERT_GT(material, 0);
  const std::vector<Coord3D> corners{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  Mesh panel = Panel(corners);
  for (Face& face : panel.faces) face.material = material;
  const int32_t body = AddMesh(panel);
  View3DState* view = CurView3DState();
  ASSERT_NE(view, nullptr);
  view->lightDir[0] = 0, view->lightDir[1] = 0, view->lightDir[2] = -1;

  struct Seen {
    int32_t fill = -1, samples = 0, inFill = 0, inPen = 0;
  };
  auto paint = [&](bool hidden) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, body);
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
      ModelEdge* ep = nullptr;
      ModelEdge* edge = GetEdge(&ep, e);
      edge->status = static_cast<uint16_t>(hidden ? (edge->status | 1) : (edge->status & ~1));
    }
    ViewFrom({1, 0.5, -100}, {1, 0.5, 0});
    Project();
    Seen seen;
    if (hline::RunVisiblePgonPass(12, false) != 0) return seen;
    const std::vector<OutPgon> out = Written();
    if (out.size() != 1 || (out[0].rec.flags & hline::kVisPgonNormalised) == 0) return seen;
    m3d::UseOHPgons();
    SetUpModelView(kW, kH, true, false, false);
    const tb::Rect bounds{0, 0, kH, kW};
    tb::EraseRect(&bounds);
    if (FillHPgonsWindow(true, true, nullptr) != 0) return seen;
    double mx = 1, my = 0.5, mz = 0, mh = 0, mv = 0;
    ProjCoord3DVis(&mx, &my, &mz);
    PlaneToPix(mx, my, &mh, &mv);
    seen.fill = Colour(static_cast<int>(std::lround(mh)), static_cast<int>(std::lround(mv)));
    for (size_t k = 0; k < corners.size(); ++k) {
      const Coord3D& a = corners[k];
      const Coord3D& c = corners[(k + 1) % corners.size()];
      for (double t : {0.25, 0.5, 0.75}) {
        double x = a.x + t * (c.x - a.x), y = a.y + t * (c.y - a.y), z = 0, h = 0, v = 0;
        ProjCoord3DVis(&x, &y, &z);
        PlaneToPix(x, y, &h, &v);
        const int32_t colour = Colour(static_cast<int>(std::lround(h)), static_cast<int>(std::lround(v)));
        ++seen.samples;
        seen.inFill += colour == seen.fill ? 1 : 0;
        seen.inPen += colour != seen.fill && colour != kWhite && colour != -1 ? 1 : 0;
      }
    }
    return seen;
  };
  const Seen outline = paint(false);
  ASSERT_EQ(outline.samples, 12) << "one normalised face";
  ASSERT_NE(outline.fill, kWhite);
  ASSERT_NE(outline.fill, 0) << "the fill is the material's shade, not the pen's black";
  EXPECT_EQ(outline.inPen, outline.samples) << "outline edges in their pen";
  const Seen seams = paint(true);
  ASSERT_EQ(seams.samples, 12);
  EXPECT_EQ(seams.fill, outline.fill);
  EXPECT_EQ(seams.inFill, seams.samples) << "every seam in the fill colour, on every side";
}

// The changed-area update after a build that kept the bodies: a table of models and changes. The
// update is full for fewer than 10 bodies or when the changed area covers more than half of the
// model; otherwise only the polygons in the area are collected again (fewer than a full run
// collects), the kept records the area meets are cut at its sides, and the list (and the merged
// pieces) paints at every point what a full run over the changed model paints.
TEST_F(VisPgons, AChangedAreaIsCollectedAgainAndPaintsAsAFullRun) {
  struct Case {
    const char* what;
    int count;     // boxes in the row
    int moved;     // the box moved (0-based)
    double shift;  // how far along x
    int16_t kind;  // the update the pass finds
  } const cases[] = {
      {"a box of twelve moved a little", 12, 4, 0.6, hline::kVisAreaUpdate},
      {"the end box of twelve moved", 12, 11, -0.5, hline::kVisAreaUpdate},
      {"a box of eight: with the new one fewer than 10 bodies", 8, 4, 0.6, hline::kVisFullUpdate},
      {"a box moved across most of the row", 12, 0, 26.0, hline::kVisFullUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m3d::ClearModel(true);
    m3d::SetModelStamp(1);
    AddBoxRow(c.count, -1, 0);
    ViewFrom({-20, -100, 30}, {15, 0, 0});
    Project();
    ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
    const int32_t fullCollected = hline::GetLastVisPgonUpdate().collected;
    ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
    const int32_t fullLoaded = hline::GetLastMergeRun().loaded;
    EXPECT_FALSE(hline::GetLastMergeRun().inBox);
    const double x = 3.0 * c.moved + c.shift;
    RebuildMoved(c.moved + 1, BoxMesh(x, 0, 0, x + 2, 2 + (c.moved % 3), 1 + (c.moved % 2)));
    ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
    const hline::VisPgonUpdate update = hline::GetLastVisPgonUpdate();
    EXPECT_EQ(update.kind, c.kind);
    EXPECT_EQ(m3d::GetModelSlot(kVisiblePgonSlot), m3d::kSlotComplete);
    const std::vector<OutPgon> updated = Written();
    EXPECT_EQ(hline::CanMergeInArea(), c.kind == hline::kVisAreaUpdate);
    ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
    EXPECT_EQ(m3d::GetModelSlot(kMergePgonSlot), m3d::kSlotComplete);
    // An area update merges only the polygons meeting the area (and its frame) again.
    EXPECT_EQ(hline::GetLastMergeRun().inBox, c.kind == hline::kVisAreaUpdate);
    if (c.kind == hline::kVisAreaUpdate) {
      EXPECT_LT(hline::GetLastMergeRun().loaded, fullLoaded);
    }
    const std::vector<OutPgon> updatedMerge = Written(true);
    if (c.kind == hline::kVisAreaUpdate) {
      EXPECT_LT(update.collected, fullCollected) << "only the area's polygons";
      // Every record lies inside the area or outside it: the kept ones were cut at its sides.
      const double* a = update.area;
      for (const OutPgon& p : updated) {
        if (p.rec.flags < 0) continue;  // a place not in use
        const bool inside = p.rec.box[0] >= a[0] - 1e-6 && p.rec.box[2] <= a[2] + 1e-6 && p.rec.box[1] >= a[1] - 1e-6 &&
                            p.rec.box[3] <= a[3] + 1e-6;
        const bool outside = p.rec.box[2] <= a[0] + 1e-6 || p.rec.box[0] >= a[2] - 1e-6 ||
                             p.rec.box[3] <= a[1] + 1e-6 || p.rec.box[1] >= a[3] - 1e-6;
        EXPECT_TRUE(inside || outside) << "a record across the area's side";
      }
      for (const OutPgon& p : updated) {
        if (p.rec.flags < 0 || p.rec.body != c.moved + 1) continue;
        ADD_FAILURE() << "a record of the dropped body is still in use";
      }
    }
    // The same model built from scratch.
    m3d::ClearModel(true);
    m3d::SetModelStamp(1);
    AddBoxRow(c.count, c.moved, c.shift);
    Project();
    ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
    EXPECT_EQ(hline::GetLastVisPgonUpdate().kind, hline::kVisFullUpdate);
    const std::vector<OutPgon> full = Written();
    ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
    const std::vector<OutPgon> fullMerge = Written(true);
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (const OutPgon& p : full) {
      box[0] = std::min(box[0], p.rec.box[0]), box[1] = std::min(box[1], p.rec.box[1]);
      box[2] = std::max(box[2], p.rec.box[2]), box[3] = std::max(box[3], p.rec.box[3]);
    }
    EXPECT_GE(DepthAgreement(PaintedDepths(updated, box), PaintedDepths(full, box)), 0.995);
    EXPECT_GE(DepthAgreement(PaintedDepths(updatedMerge, box), PaintedDepths(fullMerge, box)), 0.995)
        << "the merged pieces too";
  }
}

// A square record of body appended to the painter's-order list, its last vertex closing its contour.
void PutSquareRecord(int32_t body, double x0, double y0, double x1, double y1) {
  const int32_t first = m3d::AddOHPvers(4);
  ASSERT_GT(first, 0);
  const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int k = 0; k < 4; ++k) {
    hline::VisVertOut v{};
    v.flags = k == 3 ? hline::kVisVertContourEnd : 0;
    v.pen = 1;
    v.x = xs[k];
    v.y = ys[k];
    m3d::HPverRec* rv = nullptr;
    std::memcpy(m3d::GetOHPver(&rv, first + k), &v, sizeof v);
  }
  hline::VisPgonOut rec{};
  rec.flags = hline::kVisPgonOwn;
  rec.first = first;
  rec.last = first + 3;
  rec.body = body;
  rec.pgon = 1;
  rec.box[0] = x0, rec.box[1] = y0, rec.box[2] = x1, rec.box[3] = y1;
  rec.plane[2] = 1.0, rec.plane[3] = 1.0;
  const int32_t at = m3d::NewOHPgon();
  ASSERT_GT(at, 0);
  m3d::HPgonRec* raw = nullptr;
  std::memcpy(m3d::GetOHPgon(&raw, at), &rec, sizeof rec);
}

// The list kept around a changed area is not written again up to its first record with several
// parts outside the area: a record the area misses keeps its place and vertices, one with one part
// outside takes it in its place, a dropped body's record leaves its place not in use; from the
// record with two parts on the list is written again in its order. A list whose unused places would
// outnumber the used ones is written again whole, without them.
TEST_F(VisPgons, AnAreaUpdateKeepsTheRecordsItDoesNotMeetInTheirPlaces) {
  AddBoxRow(12, -1, 0);
  ViewFrom({-20, -100, 30}, {15, 0, 0});
  Project();
  hline::SetVisPgonTolerances();
  ModelBody* bp = nullptr;
  GetCurBody(&bp, 3)->status |= 0x0800;  // body 3 dropped by the build
  const double area[4] = {10, 10, 20, 20};
  m3d::EmptyOHPgons();
  m3d::SetOHPgonMode(3);
  m3d::SetOHPverMode(3);
  PutSquareRecord(1, 0, 0, 5, 5);      // outside
  PutSquareRecord(2, 5, 12, 15, 18);   // one part outside, left of the area
  PutSquareRecord(3, 12, 12, 18, 18);  // the dropped body's, inside
  PutSquareRecord(4, 30, 0, 35, 5);    // outside
  PutSquareRecord(5, 5, 14, 25, 16);   // across the area: a part on each side
  PutSquareRecord(6, 40, 40, 45, 45);  // outside
  const std::vector<OutPgon> before = Written();
  const int32_t vertsBefore = m3d::GetOHPverNum();
  ASSERT_EQ(hline::KeepOutsideArea(false, area), 0);
  const std::vector<OutPgon> after = Written();
  ASSERT_EQ(after.size(), 7u);
  struct Want {
    int32_t body;
    double box[4];
    bool samePlace;  // the record and its vertices as they were
  } const wants[] = {{1, {0, 0, 5, 5}, true},     {2, {5, 12, 10, 18}, false},  {3, {12, 12, 18, 18}, false},
                     {4, {30, 0, 35, 5}, true},    {5, {5, 14, 10, 16}, false}, {5, {20, 14, 25, 16}, false},
                     {6, {40, 40, 45, 45}, false}};
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const hline::VisPgonOut& r = after[i].rec;
    EXPECT_EQ(r.body, wants[i].body);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.box[k], wants[i].box[k], 1e-9);
    if (wants[i].samePlace) {
      EXPECT_EQ(r.first, before[i].rec.first);
      EXPECT_EQ(r.last, before[i].rec.last);
    }
    if (wants[i].body == 3) {
      EXPECT_EQ(static_cast<uint16_t>(r.flags), 0xffffu) << "its place not in use";
    } else {
      EXPECT_EQ(r.flags, hline::kVisPgonOwn);
      EXPECT_GE(after[i].Verts(), 4u);
    }
  }
  EXPECT_GT(after[1].rec.first, vertsBefore) << "the cut record's outline appended";
  // The painter's picture outside the area is what it was.
  int32_t sampled = 0;
  std::vector<OutPgon> outside = before;
  for (OutPgon& p : outside) {
    if (p.rec.body == 3) p.rec.flags = -1;
  }
  const double all[4] = {0, 0, 45, 45};
  const std::vector<double> was = PaintedDepths(outside, all), now = PaintedDepths(after, all);
  ASSERT_EQ(was.size(), now.size());
  for (size_t k = 0; k < was.size(); ++k) {
    const int steps = 83;
    const double x = all[0] + (all[2] - all[0]) * (static_cast<double>(k / steps) + 0.43) / steps;
    const double y = all[1] + (all[3] - all[1]) * (static_cast<double>(k % steps) + 0.57) / steps;
    if (x >= area[0] && x <= area[2] && y >= area[1] && y <= area[3]) continue;
    ++sampled;
    EXPECT_TRUE((std::isnan(was[k]) && std::isnan(now[k])) || std::fabs(was[k] - now[k]) < 1e-9) << x << " " << y;
  }
  EXPECT_GT(sampled, 1000);

  // Mostly a dropped body's records: written again whole, only the record in use left.
  m3d::EmptyOHPgons();
  m3d::SetOHPgonMode(3);
  m3d::SetOHPverMode(3);
  PutSquareRecord(1, 0, 0, 5, 5);
  for (int k = 0; k < 150; ++k) PutSquareRecord(3, 12, 12, 18, 18);
  ASSERT_EQ(hline::KeepOutsideArea(false, area), 0);
  const std::vector<OutPgon> whole = Written();
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].rec.body, 1);
  EXPECT_EQ(m3d::GetOHPverNum(), 4) << "the unused vertices freed";
}

// A collected polygon cut to an area: a square across the area's corner keeps the quarter inside,
// one wholly inside stays as it is, one wholly outside leaves nothing.
TEST_F(VisPgons, APolygonIsCutToTheArea) {
  AddMesh(Panel({{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}}));
  ViewFrom({0, 0, 100}, {0, 0, 0});
  Project();
  hline::SetVisPgonTolerances();
  // Areas in shares of the square's view box.
  struct Case {
    double share[4];
    bool inside, empty;
    double left;  // the share of the square's area left
  } const cases[] = {
      {{0.5, 0.5, 2.5, 2.5}, false, false, 0.25},
      {{-0.25, -0.25, 2.5, 2.5}, true, false, 1.0},
      {{1.25, 1.25, 2.5, 2.5}, false, true, 0.0},
      {{0.25, -0.25, 0.75, 2.5}, false, false, 0.5},
  };
  for (const Case& c : cases) {
    std::vector<hline::VisPgonRec> recs(1);
    std::vector<PolyVertex> verts(1);
    ModelBody* b = nullptr;
    ASSERT_TRUE(hline::BuildPgonDesc(1, GetBody(&b, 1)->pgonFirst, false, &recs, &verts));
    const double w = recs[1].xMax - recs[1].xMin, h = recs[1].yMax - recs[1].yMin;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const double whole = w * h;
    const double area[4] = {recs[1].xMin + c.share[0] * w, recs[1].yMin + c.share[1] * h, recs[1].xMin + c.share[2] * w,
                            recs[1].yMin + c.share[3] * h};
    const int32_t left = hline::ClipPgonToBox(1, area, &recs, &verts);
    if (c.empty) {
      EXPECT_EQ(left, 0);
      EXPECT_TRUE(recs[1].written);
      continue;
    }
    ASSERT_GE(left, 1);
    EXPECT_EQ(left == 1, c.inside);
    EXPECT_EQ(recs[1].written, !c.inside);
    const hline::VisPgonRec& r = recs[static_cast<size_t>(left)];
    EXPECT_GE(r.xMin, std::max(area[0], recs[1].xMin) - 1e-9);
    EXPECT_LE(r.xMax, std::min(area[2], recs[1].xMax) + 1e-9);
    EXPECT_GE(r.yMin, std::max(area[1], recs[1].yMin) - 1e-9);
    EXPECT_LE(r.yMax, std::min(area[3], recs[1].yMax) + 1e-9);
    double a = 0;
    for (int32_t i = r.first, j = r.last; i <= r.last; j = i++) {
      a += verts[static_cast<size_t>(j)].x * verts[static_cast<size_t>(i)].y -
           verts[static_cast<size_t>(i)].x * verts[static_cast<size_t>(j)].y;
    }
    EXPECT_NEAR(std::fabs(a) / 2, c.left * whole, 1e-6 * whole);
  }
}

// The merge with an update box: what the box meets is merged behind a frame that hides the rest
// (nothing written lies outside the box), and the pieces painted inside the box are the full merge's.
TEST_F(VisPgons, AMergeInAnUpdateBoxLeavesNothingOutsideIt) {
  AddBoxRow(12, -1, 0);
  ViewFrom({-20, -100, 30}, {15, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  const std::vector<OutPgon> full = Written(true);
  double all[4] = {1e300, 1e300, -1e300, -1e300};
  for (const OutPgon& p : full) {
    all[0] = std::min(all[0], p.rec.box[0]), all[1] = std::min(all[1], p.rec.box[1]);
    all[2] = std::max(all[2], p.rec.box[2]), all[3] = std::max(all[3], p.rec.box[3]);
  }
  // A box across the middle of the row, cutting faces.
  const double box[4] = {all[0] + 0.3 * (all[2] - all[0]), all[1] + 0.2 * (all[3] - all[1]),
                         all[0] + 0.55 * (all[2] - all[0]), all[1] + 0.7 * (all[3] - all[1])};
  m3d::EmptyCHPgons(false);
  ASSERT_EQ(hline::RunMergePgonPass(12, false, box), 0);
  EXPECT_EQ(m3d::GetModelSlot(kMergePgonSlot), 4) << "the list holds the box's pieces only";
  const std::vector<OutPgon> inBox = Written(true);
  ASSERT_FALSE(inBox.empty());
  for (const OutPgon& p : inBox) {
    EXPECT_GE(p.rec.box[0], box[0] - 1e-6);
    EXPECT_LE(p.rec.box[2], box[2] + 1e-6);
    EXPECT_GE(p.rec.box[1], box[1] - 1e-6);
    EXPECT_LE(p.rec.box[3], box[3] + 1e-6);
  }
  const double inner[4] = {box[0] + 1e-4, box[1] + 1e-4, box[2] - 1e-4, box[3] - 1e-4};
  EXPECT_GE(DepthAgreement(PaintedDepths(inBox, inner), PaintedDepths(full, inner)), 0.995);
}

// The merged pieces are kept while the painter's list they were made from stands: a run of the
// visible pass that finds nothing changed keeps both; another view makes the list anew and the
// pieces no longer stand for it.
TEST_F(VisPgons, TheMergedPiecesStandWhileThePaintersListIsUnchanged) {
  AddBoxRow(12, -1, 0);
  ViewFrom({-20, -100, 30}, {15, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  EXPECT_FALSE(hline::MergedListStands()) << "nothing merged from this list yet";
  ASSERT_EQ(hline::RunMergePgonPass(12, false), 0);
  ASSERT_GT(m3d::GetCHPgonNum(), 0);
  EXPECT_TRUE(hline::MergedListStands());
  const int32_t serial = hline::GetLastVisPgonUpdate().serial;
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  EXPECT_EQ(hline::GetLastVisPgonUpdate().serial, serial) << "the list kept as it was";
  EXPECT_TRUE(hline::MergedListStands()) << "drawn again over the same model";
  ViewFrom({20, -100, 30}, {15, 0, 0});
  Project();
  ASSERT_EQ(hline::RunVisiblePgonPass(12, false), 0);
  EXPECT_EQ(hline::GetLastVisPgonUpdate().kind, hline::kVisFullUpdate);
  EXPECT_FALSE(hline::MergedListStands()) << "the pieces are of the other view";
}

}  // namespace

}  // namespace vis_pgons_test
