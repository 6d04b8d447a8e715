// The extra line output of the 3D drawing: a 3D segment cut at the eye's near limit, the vector
// hatch of a material laid over a polygon through its texture mapping (box and cylinder), the origin
// marks' ticks and the mapping frames' edges.
#include "views3d/surface_hatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "attributes/attr_layouts.h"
#include "geom/transformations.h"
#include "geom/view_projections.h"
#include "store/cut_test_bodies.h"
#include "views3d/tex_coords.h"
#include "views3d/view_xforms.h"

namespace surface_hatch_test {

namespace {

using namespace cut_test_bodies;

struct Seg {
  int16_t pen;
  double x1, y1, x2, y2;
};

int16_t RecordSeg(void* ctx, int16_t pen, double x1, double y1, double x2, double y2) {
  static_cast<std::vector<Seg>*>(ctx)->push_back(Seg{pen, x1, y1, x2, y2});
  return 0;
}

class SurfaceHatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    GetPolyTexCoords(0, Coord3D{0, 0, 1}, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    SetMatrixView(0, 0);
  }
  void TearDown() override {
    SetCurViewProjPtr(nullptr);
    GetPolyTexCoords(0, Coord3D{0, 0, 1}, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    m3d::ReleaseModelStore();
  }
  // A standard view by its matrix: x' = x + kx z, y' = y + ky z (the plan for 0, 0).
  void SetMatrixView(double kx, double ky) {
    proj_ = ViewProj{};
    proj_.kind = 0;
    const double m[9] = {1, 0, kx, 0, 1, ky, 0, 0, 1};
    std::memcpy(proj_.b1.matrix, m, sizeof m);
    SetCurViewProjPtr(&proj_);
  }
  // A perspective looking along +y from 10 units before the origin (the near limit at y = 0.2).
  void SetPerspective() {
    proj_ = ViewProj{};
    proj_.kind = kProjPersp;
    proj_.b1.cam.refPt = Coord3D{0, 0, 0};
    proj_.b1.cam.right = Coord3D{1, 0, 0};
    proj_.b1.cam.up = Coord3D{0, 0, 1};
    proj_.b2.lens.viewDir = Coord3D{0, 1, 0};
    proj_.b2.lens.projDist = 10;
    SetCurViewProjPtr(&proj_);
  }
  // A model material whose fill has one family of lines spaced 0.25 in direction dir (radians); with
  // withFill false a material without a fill.
  static int16_t HatchMaterial(bool withFill, double dir) {
    m3d::UmatRec mat{};
    std::strcpy(mat.name, "hatched");
    mat.fillPen = 5;
    if (withFill) {
      std::vector<char> rec(sizeof(FillRec) + sizeof(HatchLine), 0);
      FillRec f{};
      f.head.length = static_cast<int32_t>(rec.size());
      f.hSpac = 0.25;
      f.hLineNumb = 1;
      HatchLine line{};
      line.lFreq = 1.0;
      line.lDir = dir;
      std::memcpy(rec.data(), &f, sizeof f);
      std::memcpy(rec.data() + sizeof f, &line, sizeof line);
      const int16_t fill = m3d::AddUFILFromFill(1, rec.data(), static_cast<int32_t>(rec.size()));
      EXPECT_GT(fill, 0);
      mat.fill = static_cast<int16_t>(-fill);
    }
    return m3d::AddUMAT(&mat);
  }
  static void SetMapping(int32_t body, int16_t wrap, int32_t o, int32_t x, int32_t y, int32_t z) {
    ModelBext* bx = nullptr;
    GetBext(&bx, body);
    bx->wrap = wrap;
    bx->coorRef[0] = o;
    bx->coorRef[1] = x;
    bx->coorRef[2] = y;
    bx->coorRef[3] = z;
  }
  // The unit box with the material on every face and a box mapping at the model origin.
  static int32_t HatchedBox(int16_t material) {
    Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
    for (Face& f : m.faces) f.material = material;
    const int32_t b = AddMesh(m);
    SetMapping(b, 2, 1, 2, 3, 5);
    return b;
  }

  ViewProj proj_{};
};

TEST_F(SurfaceHatch, SegmentsBehindTheEyeAreCutAtTheNearLimit) {
  SetPerspective();
  std::vector<Seg> segs;
  const Line3DOut out{RecordSeg, &segs};
  // Both ends behind the eye: nothing.
  EXPECT_EQ(DrawSeg3D(nullptr, out, 3, Coord3D{1, 5, 0}, Coord3D{2, 0, 0}, 0, 0), 0);
  EXPECT_TRUE(segs.empty());
  // One end behind: cut where the segment crosses the near limit (eye depth 10.2), then projected.
  EXPECT_EQ(DrawSeg3D(nullptr, out, 3, Coord3D{1, 20, 0}, Coord3D{0, 0, 0}, 0, 0), 0);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].pen, 3);
  EXPECT_NEAR(segs[0].x1, 1.0, 1e-9);
  EXPECT_NEAR(segs[0].x2, 25.5, 1e-9);
  EXPECT_NEAR(segs[0].y2, 0.0, 1e-9);
  // With a clip box and offsets.
  segs.clear();
  const Box clip{0, -1, 10, 1};
  DrawSeg3D(&clip, out, 3, Coord3D{1, 20, 0}, Coord3D{0, 0, 0}, 100, 200);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_NEAR(segs[0].x1, 101.0, 1e-9);
  EXPECT_NEAR(segs[0].x2, 110.0, 1e-9);
  EXPECT_NEAR(segs[0].y1, 200.0, 1e-9);
  // A segment wholly outside the clip box: nothing.
  segs.clear();
  DrawSeg3D(&clip, out, 3, Coord3D{20, 20, 5}, Coord3D{30, 20, 5}, 0, 0);
  EXPECT_TRUE(segs.empty());
}

TEST_F(SurfaceHatch, BoxMappedFaceGetsTheMaterialsLines) {
  const int16_t mat = HatchMaterial(true, 0.0);
  const int32_t b = HatchedBox(mat);
  // The top face (polygon 1 of the box), closed.
  const Coord3D pts[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
  const int32_t ends[2] = {0, 5};
  std::vector<Seg> segs;
  const Line3DOut out{RecordSeg, &segs};
  EXPECT_EQ(HatchPolygon3D(b, 1, 1, ends, 5, pts, nullptr, 10, 0, out), 0);
  // Lines of constant y every 0.25 across the whole face, in the material's pen.
  std::set<long> rows;
  for (const Seg& s : segs) {
    EXPECT_EQ(s.pen, 5);
    EXPECT_NEAR(s.y1, s.y2, 1e-9);
    const double k = s.y1 / 0.25;
    EXPECT_NEAR(k, std::round(k), 1e-9);
    EXPECT_NEAR(std::min(s.x1, s.x2), 10.0, 1e-9);
    EXPECT_NEAR(std::max(s.x1, s.x2), 11.0, 1e-9);
    rows.insert(std::lround(k));
  }
  EXPECT_TRUE(rows.count(1) == 1 && rows.count(2) == 1 && rows.count(3) == 1) << segs.size();
  // A side face of the same box: lines of constant z (the face's v), across its x.
  segs.clear();
  const Coord3D front[6] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
  SetMatrixView(0, 1);  // y' = y + z, so that the front face shows its height
  HatchPolygon3D(b, 2, 1, ends, 5, front, nullptr, 0, 0, out);
  ASSERT_GE(segs.size(), 3u);
  for (const Seg& s : segs) EXPECT_NEAR(s.y1, s.y2, 1e-9);
}

TEST_F(SurfaceHatch, AMaterialWithoutPatternDrawsNoHatch) {
  const int16_t mat = HatchMaterial(false, 0.0);
  const int32_t b = HatchedBox(mat);
  const Coord3D pts[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
  const int32_t ends[2] = {0, 5};
  std::vector<Seg> segs;
  const Line3DOut out{RecordSeg, &segs};
  EXPECT_EQ(HatchPolygon3D(b, 1, 1, ends, 5, pts, nullptr, 0, 0, out), 0);
  EXPECT_TRUE(segs.empty());
  // Contour ends that do not fit the points draw nothing either.
  const int32_t bad[2] = {0, 9};
  HatchPolygon3D(HatchedBox(HatchMaterial(true, 0.0)), 1, 1, bad, 5, pts, nullptr, 0, 0, out);
  EXPECT_TRUE(segs.empty());
}

TEST_F(SurfaceHatch, CylinderFacetAcrossTheSeamStaysConnected) {
  const int16_t mat = HatchMaterial(true, M_PI / 2);  // lines of constant u: along the axis
  // A facet of the unit cylinder about z from 170 to 190 degrees, and the frame's four vertices.
  const double a0 = 170 * M_PI / 180, a1 = 190 * M_PI / 180;
  Mesh m;
  m.verts = {{0, 0, 0},
             {1, 0, 0},
             {0, 1, 0},
             {0, 0, 1},
             {std::cos(a0), std::sin(a0), 0},
             {std::cos(a1), std::sin(a1), 0},
             {std::cos(a1), std::sin(a1), 1},
             {std::cos(a0), std::sin(a0), 1}};
  AddFace(&m, {{4, 5, 6, 7}}, Coord3D{-1, 0, 0});
  m.faces[0].material = mat;
  const int32_t b = AddMesh(m);
  SetMapping(b, kTexKindCylinder, 1, 2, 3, 4);
  Coord3D pts[6] = {{0, 0, 0}, m.verts[4], m.verts[5], m.verts[6], m.verts[7], m.verts[4]};
  const int32_t ends[2] = {0, 5};
  std::vector<Seg> segs;
  const Line3DOut out{RecordSeg, &segs};
  SetMatrixView(0, 0);
  HatchPolygon3D(b, 0, 1, ends, 5, pts, nullptr, 0, 0, out);
  // u runs from 2.967 to 3.316: the lines at u = 3.0 and 3.25, on the facet. Had u jumped at pi, the
  // polygon would span almost the whole circle in texture space and its lines would land beside it.
  ASSERT_EQ(segs.size(), 2u);
  const double facetX = std::cos(a0);
  for (const Seg& s : segs) {
    EXPECT_NEAR(s.x1, facetX, 1e-9);
    EXPECT_NEAR(s.x2, facetX, 1e-9);
    EXPECT_NEAR(s.y1, s.y2, 1e-9) << "a line along the axis shows as a point from above";
    EXPECT_LE(std::fabs(s.y1), std::sin(10 * M_PI / 180) + 1e-9);
  }
  const double ya = facetX * std::tan(3.0), yb = facetX * std::tan(3.25);
  const double lo = std::min(segs[0].y1, segs[1].y1), hi = std::max(segs[0].y1, segs[1].y1);
  EXPECT_NEAR(lo, std::min(ya, yb), 1e-9);
  EXPECT_NEAR(hi, std::max(ya, yb), 1e-9);
}

TEST_F(SurfaceHatch, OriginTicksFollowTheModelsPlanDiagonal) {
  EXPECT_EQ(OriginTickStep(1.49), 0.1);
  EXPECT_EQ(OriginTickStep(1.5), 1.0);
  EXPECT_EQ(OriginTickStep(14.9), 1.0);
  EXPECT_EQ(OriginTickStep(15), 10.0);
  struct Case {
    double limits[6];
    double step;
  };
  // The limits: minimum x, y, z, then maximum x, y, z.
  const Case cases[] = {{{0, 0, 0, 16, 12, 3}, 10.0}, {{0, 0, 0, 0.6, 0.8, 1}, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    m3d::SetModelLimits(c.limits);
    std::vector<Seg> segs;
    std::vector<std::string> labels;
    const Line3DOut out{RecordSeg, &segs};
    EXPECT_EQ(DrawOriginMarksTo(
                  out,
                  [](void* ctx, double, double, const char* text) {
                    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
                  },
                  &labels),
              0);
    // The x axis's ticks: short segments across it at each step.
    std::vector<double> ticks;
    for (const Seg& s : segs) {
      if (std::fabs(s.x1 - s.x2) < 1e-12 && std::fabs(s.y1 + s.y2) < 1e-12 && std::fabs(s.y1) > 0)
        ticks.push_back(s.x1);
    }
    std::sort(ticks.begin(), ticks.end());
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_NEAR(ticks[0], c.step, 1e-12);
    EXPECT_NEAR(ticks[1], 2 * c.step, 1e-12);
    EXPECT_EQ(labels, std::vector<std::string>{"G,L"}) << "the identity: one mark for both origins";
    // The fitted box grows by the projected axis ends plus a step.
    Box box{c.limits[0], c.limits[1], c.limits[3], c.limits[4]};
    AddOriginMarksExtent(&box);
    EXPECT_NEAR(box.xMax, std::max(c.limits[3], 3 * c.step), 1e-12);
    EXPECT_NEAR(box.xMin, -c.step, 1e-12);
  }
}

TEST_F(SurfaceHatch, HatchKeepsToTheClipBoxAndTakesTheBodysPenWithoutAFillPen) {
  const int16_t mat = HatchMaterial(true, 0.0);
  m3d::UmatRec* mp = nullptr;
  m3d::GetUMAT(&mp, mat)->fillPen = 0;
  Mesh m = BoxMesh(0, 0, 0, 1, 1, 1);
  for (Face& f : m.faces) f.material = mat;
  m.colour = 7;
  const int32_t b = AddMesh(m);
  const Coord3D pts[6] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
  const int32_t ends[2] = {0, 5};
  std::vector<Seg> segs;
  const Line3DOut out{RecordSeg, &segs};
  const Box half{0.5, -1, 2, 2};
  HatchPolygon3D(b, 1, 1, ends, 5, pts, &half, 0, 0, out);
  ASSERT_FALSE(segs.empty());
  for (const Seg& s : segs) {
    EXPECT_EQ(s.pen, 7);
    EXPECT_NEAR(std::min(s.x1, s.x2), 0.5, 1e-9);
    EXPECT_NEAR(std::max(s.x1, s.x2), 1.0, 1e-9);
  }
}

TEST_F(SurfaceHatch, AMovedUserOriginGetsAMarkAndLabelOfItsOwn) {
  m3d::SetModelLimits(std::array<double, 6>{0, 0, 0, 16, 12, 3}.data());
  struct Case {
    const char* what;
    Transf tr;
    std::vector<std::string> labels;
  };
  Transf moved, turned;
  MakeTranslTransf(&moved, 5, 0, 0);
  MakeRotZTransf(&turned, M_PI / 2);
  Case cases[] = {{"moved", moved, {"G", "L"}}, {"turned in place", turned, {"G,L"}}};
  Transf keep;
  GetGlobTransf(&keep);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGlobTransf(&c.tr);
    std::vector<Seg> segs;
    std::vector<std::string> labels;
    DrawOriginMarksTo(
        Line3DOut{RecordSeg, &segs},
        [](void* ctx, double, double, const char* text) {
          static_cast<std::vector<std::string>*>(ctx)->push_back(text);
        },
        &labels);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(segs.size(), 18u) << "two marks of three axes with two ticks each";
  }
  SetGlobTransf(&keep);
}

TEST_F(SurfaceHatch, AWidenedFitTakesInTheOriginMarks) {
  ASSERT_EQ(Init3DEnv(), 0);
  ResetEnv3D();
  SetCurViewProjPtr(&proj_);
  // The projected model's limits: minimum x, y, z, then maximum x, y, z.
  const double limits[6] = {100, 100, 0, 104, 104, 1};
  m3d::SetModelLimits(limits);
  m3d::SetModelSlot(3, m3d::kSlotComplete);
  double scale = 0;
  Box box{};
  CalcFitBox(300, 200, &scale, &box, 0, false);
  EXPECT_DOUBLE_EQ(box.xMin, 100);
  // The marks' step for a diagonal of 5.66 is 1: the axis ends at 2, widened by one step.
  CalcFitBox(300, 200, &scale, &box, 0, true);
  EXPECT_DOUBLE_EQ(box.xMin, -1);
  EXPECT_DOUBLE_EQ(box.yMin, -1);
  EXPECT_DOUBLE_EQ(box.xMax, 104);
  ResetEnv3D();
}

TEST_F(SurfaceHatch, MappingFramesDrawTwelveEdgesOnce) {
  SetMatrixView(0.3, 0.2);  // every corner of a box at a pixel of its own
  // A box mapping with its own origin: the unit cube of its axes at (1, 1, 0); a body without a
  // mapping: the box of its vertices.
  const int32_t mapped = AddMesh(BoxMesh(1, 1, 0, 3, 4, 1));
  SetMapping(mapped, 2 | 0x100, 1, 2, 3, 5);
  const int32_t plain = AddMesh(BoxMesh(5, 5, 0, 6, 8, 2));
  struct Case {
    int32_t body;
    Coord3D lo, hi;
  };
  const Case cases[] = {{mapped, {1, 1, 0}, {2, 2, 1}}, {plain, {5, 5, 0}, {6, 8, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ModelBody* bp = nullptr;
    const ModelBody body = *GetBody(&bp, c.body);
    std::vector<Seg> segs;
    const Line3DOut out{RecordSeg, &segs};
    EXPECT_EQ(DrawTexFrame(c.body, body.vertFirst, body.vertLast, nullptr, 0, 0, out), 0);
    // The expected edges: corner pairs differing in one coordinate, as projected points.
    auto pix = [](Coord3D p) {
      return std::make_pair(std::lround((p.x + 0.3 * p.z) * 1000), std::lround((p.y + 0.2 * p.z) * 1000));
    };
    std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> want, got;
    for (int i = 0; i < 8; ++i) {
      for (int bit = 1; bit < 8; bit <<= 1) {
        if ((i & bit) != 0) continue;
        auto corner = [&](int k) {
          return Coord3D{(k & 1) ? c.hi.x : c.lo.x, (k & 2) ? c.hi.y : c.lo.y, (k & 4) ? c.hi.z : c.lo.z};
        };
        auto a = pix(corner(i)), b = pix(corner(i | bit));
        want.insert(std::minmax(a, b));
      }
    }
    for (const Seg& s : segs) {
      auto a = std::make_pair(std::lround(s.x1 * 1000), std::lround(s.y1 * 1000));
      auto b = std::make_pair(std::lround(s.x2 * 1000), std::lround(s.y2 * 1000));
      EXPECT_TRUE(got.insert(std::minmax(a, b)).second) << "an edge drawn twice";
    }
    EXPECT_EQ(segs.size(), 12u);
    EXPECT_EQ(got, want);
  }
  // A placeholder body draws no frame.
  Mesh gone = BoxMesh(0, 0, 0, 1, 1, 1);
  gone.type = 30100;
  const int32_t g = AddMesh(gone);
  std::vector<Seg> segs;
  DrawTexFrame(g, 1, 8, nullptr, 0, 0, Line3DOut{RecordSeg, &segs});
  EXPECT_TRUE(segs.empty());
}

}  // namespace

}  // namespace surface_hatch_test
