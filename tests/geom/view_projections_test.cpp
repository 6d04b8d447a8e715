// View projections: cameras and standard views, round trips, clip planes that keep exactly the view
// frame, and the transformation utilities.
#include "geom/view_projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "M/store/env_record.h"
#include "geom/geom_tolerances.h"

namespace view_projections_test {

namespace {

// The environment and the current projection are global, so both are reset before and after each
// test; otherwise a camera set by one test would leak into the next.
class ViewProjections : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEnv3D();
    SetCurViewProjPtr(nullptr);
  }
  void TearDown() override {
    ResetEnv3D();
    SetCurViewProjPtr(nullptr);
  }
  // A perspective camera at eye looking at target, made current.
  static void Camera(Coord3D eye, Coord3D target, double coneDeg, float roll = 0.0f, float azimuth = 0.0f,
                     int16_t kind = kProjPersp) {
    // A camera is defined by eye and target, so the axis data is passed as zeros.
    const ViewAxis none[3] = {};
    // The azimuth goes before the target and the roll after it, the reverse of the order in this
    // helper's own parameters.
    SetViewProj(kind, &eye, azimuth, &target, roll, coneDeg, none);
  }
};

// Multiply by this to turn degrees into radians, divide to go back.
constexpr double kDeg = kPi / 180.0;

TEST_F(ViewProjections, PointAtTheProjectionDistanceIsNotInFront) {
  Camera({0, -10, 0}, {0, 0, 0}, 60);
  ViewProj* p = CurViewProj();
  ASSERT_EQ(p->kind, kProjPersp);
  EXPECT_DOUBLE_EQ(p->b2.lens.projDist, 10.0);
  // The eye lies at the distance from the reference point; a point there is not in front.
  double x = 0.5, y = -10, z = 0.25;
  EXPECT_FALSE(ProjCoord3DVis(&x, &y, &z));
  EXPECT_DOUBLE_EQ(x, 50.0) << "scaled by 100";
  EXPECT_DOUBLE_EQ(y, 25.0);
  // The depth equals the projection distance of 10, so the factor is 10 / 10 = 1.
  double fx = 0.5, fy = 0.0, fz = 0.25;
  EXPECT_TRUE(ProjCoord3DVis(&fx, &fy, &fz));
  EXPECT_NEAR(fx, 0.5, 1e-12) << "a point on the target plane keeps its size";
}

TEST_F(ViewProjections, CameraRoundTrips) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int16_t kind : {kProjPersp, kProjParallel, kProjPano}) {
    Camera({4, -12, 3}, {1, 2, 0.5}, 50, 10.0f, 30.0f, kind);
    for (int i = 0; i < 20; i++) {
      // Moving y to 1 to 7 keeps the points well in front of the eye at y = -12; behind it the
      // projection could not be undone.
      Coord3D p{u(rng), u(rng) + 4, u(rng)};
      double x = p.x, y = p.y, z = p.z;
      ProjCoord3DVis(&x, &y, &z);
      // Needs the z that the projection returned, because x and y alone do not say how deep the
      // point was.
      UnprojByView(&x, &y, &z);
      EXPECT_NEAR(x, p.x, 1e-9) << "kind " << kind;
      EXPECT_NEAR(y, p.y, 1e-9);
      EXPECT_NEAR(z, p.z, 1e-9);
    }
  }
}

TEST_F(ViewProjections, StandardViewsUseTheirMatrix) {
  SetStdViewMatrix(7, CurViewProj(), 25.0);
  double x = 1, y = 2, z = 3;
  // ProjCoord3D serves cameras only, whereas ProjCoord3DVis also applies the matrix of a standard
  // view. Code that needs view coordinates for either kind must use the latter.
  EXPECT_EQ(ProjCoord3D(&x, &y, &z), 7) << "no camera: the kind, the point unchanged";
  EXPECT_EQ(x, 1.0);
  EXPECT_TRUE(ProjCoord3DVis(&x, &y, &z));
  const double* m = CurViewProj()->b1.matrix;
  EXPECT_DOUBLE_EQ(x, m[0] + 2 * m[1] + 3 * m[2]);
  UnprojCoord3D(&x, &y, &z);
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_NEAR(y, 2.0, 1e-12);
  EXPECT_NEAR(z, 3.0, 1e-12);
}

TEST_F(ViewProjections, StandardMatricesAndTheirInverses) {
  for (int16_t kind = 0; kind <= 15; kind++) {
    if (kind == 10) continue;
    double m[9], inv[9];
    StdViewMatrix(kind, m, 37.0, inv);
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) {
        double s = 0;
        // Element (i, j) of the product of two matrices stored by rows; the product must be the
        // unit matrix.
        for (int k = 0; k < 3; k++) s += m[3 * i + k] * inv[3 * k + j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-9) << "kind " << kind;
      }
    }
  }
  // The plan at angle -90 is the unit matrix; kinds 12 to 15 are 6 to 9 seen from below.
  double m[9], inv[9];
  StdViewMatrix(3, m, -90.0, inv);
  // Indices 0, 4 and 8 are the diagonal.
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-15);
  double a[9], b[9];
  StdViewMatrix(6, a, 0.0, inv);
  StdViewMatrix(12, b, 0.0, inv);
  EXPECT_DOUBLE_EQ(b[0], a[0]);
  EXPECT_DOUBLE_EQ(b[3], -a[3]);
  EXPECT_DOUBLE_EQ(b[8], -a[8]);
  // A standard view number is found back from its axes.
  ViewAxis axes[3];
  ASSERT_TRUE(GetStdViewAngles(5, 30.0, axes));
  // The number found may differ from 5, since another view can have the same axes; therefore the
  // axis lengths are compared rather than the numbers.
  int16_t found = FindStdView(30.0, axes);
  ASSERT_GT(found, 0);
  ViewAxis again[3];
  GetStdViewAngles(found, 30.0, again);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(again[i].length, axes[i].length, 0.005);
  EXPECT_FALSE(StdViewAngles(kProjPersp, 0.0, axes));
  EXPECT_FALSE(StdViewAngles(kProjNoMatrix, 0.0, axes));
  EXPECT_EQ(GetProjKind(14), kProjParallel);
  EXPECT_EQ(GetProjKind(15), kProjNoMatrix);
  EXPECT_EQ(GetProjKind(2), 1);
}

TEST_F(ViewProjections, ViewVectorsAndAngles) {
  Coord3D ref, view, up;
  const Coord3D target{0, 0, 0};
  const Coord3D above{0, 0, 10};
  // Looking straight down leaves no natural up direction, so roll and azimuth combine to 20 + 30 =
  // 50 degrees. The view vector is (0, 0, -10), and the eye less that vector lies at z = 20,
  // behind the eye. The angles are floats, hence the tolerance of 1e-7.
  CalcViewVectors(kProjPersp, &ref, &above, &target, 20.0f, 30.0f, &view, &up);
  EXPECT_NEAR(up.x, -std::cos(50 * kDeg), 1e-7);
  EXPECT_NEAR(up.y, -std::sin(50 * kDeg), 1e-7);
  EXPECT_EQ(up.z, 0.0);
  EXPECT_DOUBLE_EQ(ref.z, 20.0) << "eye less the view vector";
  const Coord3D side{10, 0, 0};
  // For a level view without roll, up is simply the z axis.
  CalcViewVectors(kProjPersp, &ref, &side, &target, 0.0f, 0.0f, &view, &up);
  EXPECT_EQ(up.x, 0.0);
  EXPECT_EQ(up.z, 1.0);
  // Azimuth, elevation and roll come back from the camera.
  const double a = 40, b = 15;
  Coord3D eye{10 * std::cos(a * kDeg), 10 * std::sin(a * kDeg), 0};
  Camera(eye, target, 60, static_cast<float>(b), static_cast<float>(a));
  double az, el, roll;
  ViewAnglesOfProj(&az, &el, &roll);
  EXPECT_NEAR(az, a, 1e-5);
  EXPECT_NEAR(el, 0.0, 1e-9);
  EXPECT_NEAR(roll, b, 1e-5);
  // The azimuth of 200 has no effect because the eye is not directly above the target: the angle
  // comes from the eye's position, atan2(4, 3) or about 53.1 degrees. The elevation is negative,
  // about -63.4, because the camera looks down.
  Camera({3, 4, 10}, {0, 0, 0}, 60, -10.0f, 200.0f);
  ViewAnglesOfProj(&az, &el, &roll);
  EXPECT_NEAR(az, std::atan2(4.0, 3.0) / kDeg, 1e-9);
  EXPECT_NEAR(el, -std::asin(10 / std::sqrt(125.0)) / kDeg, 1e-9);
  Camera(above, target, 60, 20.0f, 30.0f);
  ViewAnglesOfProj(&az, &el, &roll);
  EXPECT_NEAR(el, -90.0, 1e-9);
  // The roll may come back negative or a full turn off, so it is brought into 0 to 360 before
  // comparing.
  EXPECT_NEAR(std::fmod(roll + 360.0, 360.0), 50.0, 1e-5) << "straight down: roll and azimuth together";
  EXPECT_EQ(ViewFacing(), -1);
  EXPECT_FALSE(ViewFromAbove());
}

TEST_F(ViewProjections, PanoramaSetTwiceStaysPanorama) {
  Camera({0, -10, 0}, {0, 0, 0}, 90);
  ViewProj* p = CurViewProj();
  // Read before the switch, because SetPanoProj replaces the projection distance with a value
  // derived from it.
  double t = p->b2.lens.tangent;
  EXPECT_EQ(SetPanoProj(), 0);
  EXPECT_EQ(p->kind, kProjPano);
  EXPECT_NEAR(p->b1.cam.refPt.y, -10.0, 1e-12) << "moved by the distance along the view: the eye";
  EXPECT_NEAR(p->b2.lens.projDist, 0.035 / t, 1e-12);
  // A second call must not move the reference point along the view again, so the whole record is
  // compared byte by byte.
  ViewProj before = *p;
  EXPECT_EQ(SetPanoProj(), 0);
  EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
  SetStdViewMatrix(3, p, 0.0);
  // A standard view has no eye to build a panorama around, so the call is refused with an error
  // code.
  EXPECT_EQ(SetPanoProj(), -1111);
}

TEST_F(ViewProjections, CameraRecordsForAddOns) {
  CameraViewRec rec{};
  const Coord3D eye{0, -8, 2}, target{0, 0, 2};
  // View number 14 stands for the parallel camera, as GetProjKind reports. The sun at angle 90 and
  // height 0 shines along the y axis, which gives sunDir[1] = 1.
  MakeCameraProjRec(14, 7, &eye, &target, 0.0f, 0.0f, 40.0f, 90.0, 0.0, true, &rec);
  EXPECT_EQ(rec.proj.kind, kProjParallel);
  EXPECT_DOUBLE_EQ(rec.proj.b2.lens.projDist, rec.proj.b2.lens.viewLen);
  EXPECT_EQ(rec.value, 7);
  EXPECT_EQ(rec.flag, 1);
  EXPECT_NEAR(rec.sunDir[1], 1.0f, 1e-6);
  EXPECT_EQ(rec.boxMin[0], -1e10);
  EXPECT_EQ(rec.width, 300);
  EXPECT_EQ(rec.height, 200);
  EXPECT_EQ(CurViewProj()->kind, 7) << "nothing made current: the view state's own kind 7";
  CameraViewRec untouched{};
  MakeCameraProjRec(3, 7, &eye, &target, 0.0f, 0.0f, 40.0f, 0.0, 0.0, true, &untouched);
  EXPECT_EQ(untouched.value, 0) << "view 3 is no camera";
  // Each entry is a length and an angle in degrees. The y axis has length 1 at 90 degrees, so the
  // second matrix column is (cos 90, -sin 90) = (0, -1).
  const ViewAxis axes[3] = {{1, 0}, {1, 90}, {0.5, 45}};
  MakeAxonProjRec(5, &rec, axes, 0.0, 0.0);
  EXPECT_EQ(rec.proj.kind, 8);
  EXPECT_NEAR(rec.proj.b1.matrix[1], 0.0, 1e-12);
  EXPECT_NEAR(rec.proj.b1.matrix[4], -1.0, 1e-12);
}

// A cut record takes away the side its normal points to. The small slack keeps points on the plane
// itself despite rounding.
bool Removed(const CutRec& r, Coord3D p) { return r.a * p.x + r.b * p.y + r.c * p.z - r.d > 0.00001; }

TEST_F(ViewProjections, PerspectiveClipPlanesKeepTheFrame) {
  Camera({2, -15, 4}, {0, 0, 1}, 60, 5.0f, 10.0f);
  double hw, hh;
  CalcViewFrameSize(CurViewProj(), 400, 300, &hw, &hh);
  EXPECT_NEAR(hh / hw, 0.75, 1e-12);
  const double frame[4] = {-hw, -hh, hw, hh};
  CutRec recs[5];
  int16_t count = 0, flag = 0;
  ViewClipPlanes(frame, &count, &flag, recs);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(flag, 1);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-20, 20);
  int inside = 0;
  for (int i = 0; i < 2000; i++) {
    Coord3D p{u(rng), u(rng), u(rng)};
    double x = p.x, y = p.y, z = p.z;
    // For a camera this gives view coordinates before the perspective division, so the test can do
    // the division itself and stay independent of the clip planes.
    ProjCoord3D(&x, &y, &z);
    double d = CurViewProj()->b2.lens.projDist;
    // The origin lies one projection distance behind the eye, so the eye is at z = -d and the
    // target at z = -2d, where e equals d.
    double e = -z - d;  // depth beyond the eye
    // Points within 0.1 % of the frame edge, or less than 0.02 beyond the eye, are neither seen
    // nor outside. There rounding and the slack in Removed could decide either way, so nothing is
    // demanded of them.
    bool seen = e > 0.02 && std::fabs(x * d / e) < hw * 0.999 && std::fabs(y * d / e) < hh * 0.999;
    bool outside = e < 0.0 || std::fabs(x * d / e) > hw * 1.001 || std::fabs(y * d / e) > hh * 1.001;
    bool clipped = false;
    for (const CutRec& r : recs) clipped = clipped || Removed(r, p);
    if (seen) {
      inside++;
      EXPECT_FALSE(clipped) << p.x << " " << p.y << " " << p.z;
    }
    if (outside) {
      EXPECT_TRUE(clipped) << p.x << " " << p.y << " " << p.z;
    }
  }
  // Without enough visible points the check that none of them is clipped would pass without
  // proving anything.
  EXPECT_GT(inside, 50);
  for (const CutRec& r : recs) {
    // Only with a unit normal is the value compared in Removed a true distance.
    EXPECT_NEAR(r.a * r.a + r.b * r.b + r.c * r.c, 1.0, 1e-12);
    EXPECT_EQ(r.kind, m3d::kCutBodyAttrs);
    EXPECT_EQ(r.colour, 1);
  }
}

TEST_F(ViewProjections, PanoramaClipPlanesCountThree) {
  Camera({0, -10, 0}, {0, 0, 0}, 90);
  SetPanoProj();
  // Zeroed first, so a record the routine skips would fail the unit length check below.
  CutRec recs[5] = {};
  int16_t count = 0, flag = 0;
  PanoClipPlanes(&count, &flag, recs);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(flag, 1);
  for (const CutRec& r : recs) {
    EXPECT_NEAR(r.a * r.a + r.b * r.b + r.c * r.c, 1.0, 1e-12) << "all five records are filled";
    EXPECT_EQ(r.effMaterial, 1);
  }
  // Without a frame there are no sides to cut along, and a single plane remains.
  ViewClipPlanes(nullptr, &count, &flag, recs);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(recs[0].kind, m3d::kCutBounded | m3d::kCutBodyAttrs);
}

TEST_F(ViewProjections, BoxSectionLightAndDepthPlanes) {
  CutRec recs[8];
  int16_t count = 0, count2 = 0;
  // The margin is 1 % of each side, so the limits are 10.1, 20.2 and 30.3. The point at x = 10.05
  // stays, while 10.2 is cut off.
  BoxClipPlanes(0, 0, 0, 10, 20, 30, &count, recs);
  ASSERT_EQ(count, 6);
  for (const CutRec& r : recs) {
    // Only the first six of the eight records are written; the others hold no defined values and
    // must not be read.
    if (&r - recs >= 6) break;
    EXPECT_FALSE(Removed(r, {5, 10, 15}));
    EXPECT_FALSE(Removed(r, {10.05, 20.1, 30.2})) << "within the 1 % margin";
  }
  bool out = false;
  for (int i = 0; i < 6; i++) out = out || Removed(recs[i], {10.2, 10, 15});
  EXPECT_TRUE(out);

  const Coord3D dir{0, 1, 0}, pt{0, 0, 0};
  // The view runs along +y, so the kept block spans y from 1 to 5 and reaches 2 to either side in
  // x and z.
  SectionClipPlanes(&dir, &pt, 1.0f, 5.0f, 2.0f, &count, &count2, recs);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(count2, 6);
  auto keptByAll = [&](Coord3D p) {
    for (int i = 0; i < 6; i++) {
      if (Removed(recs[i], p)) return false;
    }
    return true;
  };
  EXPECT_TRUE(keptByAll({0.5, 3, 0.5}));
  EXPECT_FALSE(keptByAll({0.5, 0.5, 0.5})) << "before the near depth";
  EXPECT_FALSE(keptByAll({0.5, 3, 2.5})) << "beyond the half size";

  const Coord3D down{0, 0, -1}, lamp{0, 0, 10};
  count = 0;
  LightClipPlanes(&down, &lamp, 0.5, 9300, 8.0f, 0.5f, 0.0f, &count, recs);
  EXPECT_EQ(count, 6);
  count = 2;
  // Starting from 2 shows that an unsupported light kind leaves the count alone instead of
  // clearing it.
  LightClipPlanes(&down, &lamp, 0.5, 9999, 8.0f, 0.5f, 0.0f, &count, recs);
  EXPECT_EQ(count, 2) << "other light kinds add nothing";

  SetStdViewMatrix(3, CurViewProj(), 0.0);
  // Here the count is set to 0 for a view that is not a camera, so the 9 must not survive.
  count = 9;
  DepthClipPlanes(&count, &count2, 1.0f, 0.0f, 5.0f, 0.0f, recs);
  EXPECT_EQ(count, 0);
}

TEST_F(ViewProjections, HorizonSplitsTheFrame) {
  Camera({0, -10, 0}, {0, 0, 0}, 60);
  // A reference into the live environment, so changing a colour below takes effect in the next
  // call.
  EnvSettings& colours = CurEnv3D()->render;
  std::memcpy(colours.groundColour, colours.skyColour, sizeof colours.groundColour);
  const double frame[4] = {-1, -1, 1, 1};
  Coord above[6], below[6];
  // -1 is no valid count, so the zeros below must have been written by the call.
  int16_t na = -1, nb = -1;
  double rz, uz, hz;
  SplitFrameAtHorizon(frame, &na, &nb, above, below, &rz, &uz, &hz);
  EXPECT_EQ(na, 0) << "equal background colours";
  EXPECT_EQ(nb, 0);
  EXPECT_EQ(uz, 1.0);
  colours.skyColour[0] = 100;
  // The camera looks level, so the horizon crosses the middle of the frame and both parts get
  // points, those above with y >= 0 and those below with y <= 0.
  SplitFrameAtHorizon(frame, &na, &nb, above, below, &rz, &uz, &hz);
  ASSERT_EQ(na, 5);
  ASSERT_EQ(nb, 5);
  for (int i = 0; i < na; i++) EXPECT_GE(above[i].y, 0.0);
  for (int i = 0; i < nb; i++) EXPECT_LE(below[i].y, 0.0);
  // The view rises 3 over 10, so a level line of sight falls at about -0.3 * 10.44 = -3.1, under
  // the frame's lower edge at -1.
  Camera({0, -10, 5}, {0, 0, 8}, 60);  // looking up: the horizon is below the frame
  SplitFrameAtHorizon(frame, &na, &nb, above, below, &rz, &uz, &hz);
  EXPECT_EQ(na, 5);
  EXPECT_EQ(nb, 0);
}

TEST_F(ViewProjections, FrameAndPanoramaSizes) {
  int16_t size = 0, full = 0;
  // The full circle is a whole number of steps of 36: 576 is 16 steps, and the small request still
  // gets 4 steps, 144.
  PanoImageSize(200, 36, 1.0, &size, &full);
  EXPECT_EQ(full, 576);
  EXPECT_EQ(size, 184);
  PanoImageSize(20, 36, 1.0, &size, &full);
  EXPECT_EQ(full, 144) << "at least four steps of the circle";
  EXPECT_EQ(size % 4, 0);
}

TEST(TransfUtilities, BuildAppliesTheLastStepFirst) {
  Transf tr;
  const int32_t kinds[] = {1, 6};
  const double values[] = {1.0, kHalfPi};
  // The quarter turn, listed second, acts first: (1, 0, 0) goes to (0, 1, 0) and then shifts to
  // (1, 1, 0). In the listed order the result would be (0, 2, 0).
  BuildTransf(&tr, 2, kinds, values);
  double x = 1, y = 0, z = 0;
  TransfCoord3D(&tr, &x, &y, &z);
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_NEAR(y, 1.0, 1e-12);
  const int32_t scaleKinds[] = {9, 4, 2};
  const double scaleValues[] = {2.0, kHalfPi, 3.0};
  BuildTransf(&tr, 3, scaleKinds, scaleValues);
  x = 0, y = 1, z = 0;
  TransfCoord3D(&tr, &x, &y, &z);  // +3 in y, then (0, 4, 0) turned about x to (0, 0, 4), z doubled
  EXPECT_NEAR(y, 0.0, 1e-12);
  EXPECT_NEAR(z, 8.0, 1e-12);
  Transf inv;
  ASSERT_EQ(InvertTransf(&tr, &inv), 0);
  TransfCoord3D(&inv, &x, &y, &z);
  EXPECT_NEAR(x, 0.0, 1e-12);
  EXPECT_NEAR(y, 1.0, 1e-12);
  EXPECT_NEAR(z, 0.0, 1e-12);
  Transf flat = tr;
  // A zero third row makes the matrix singular. The status copied from tr no longer describes it
  // and is cleared.
  flat.m31 = flat.m32 = flat.m33 = 0;
  flat.status = 0;
  Transf keep = inv;
  EXPECT_EQ(InvertTransf(&flat, &inv), 1);
  EXPECT_EQ(std::memcmp(&keep, &inv, sizeof inv), 0) << "out unchanged";
  double rx = 2, ry = 3;
  RotVect90(&rx, &ry);
  EXPECT_EQ(rx, -3.0);
  EXPECT_EQ(ry, 2.0);
}

TEST(TransfUtilities, ArcToPoints) {
  Transf id;
  InitTransf(&id);
  Coord pts[64];
  // On input n is the number of steps for a full circle, on return the number of segments used. A
  // quarter of 36 is 9, and n + 1 points are written, so the buffer must have room for one more
  // than n.
  int32_t n = 36;
  ArcToTransfPoints(&n, &id, 1, 2, 3, 3, 0, kHalfPi, pts);
  EXPECT_EQ(n, 9);
  EXPECT_NEAR(pts[0].x, 4.0, 1e-12);
  EXPECT_NEAR(pts[9].x, 1.0, 1e-12);
  EXPECT_NEAR(pts[9].y, 5.0, 1e-12);
  double step = kHalfPi / 9;
  for (int i = 1; i < 9; i++) {
    // Inner points lie slightly outside the arc, by half the sagitta: at 10 degree steps the
    // factor is 1.5 - 0.5 * cos(5), about 1.0019. The chords then stray about equally to both
    // sides, while the two end points stay exactly on the arc.
    EXPECT_NEAR(std::hypot(pts[i].x - 1, pts[i].y - 2), 3 * (1.5 - 0.5 * std::cos(step / 2)), 1e-12);
  }
  n = 36;
  // Even a tiny sweep yields one segment. The radii differ here, and the last point takes the
  // second one, 2.
  ArcToTransfPoints(&n, &id, 0, 0, 1, 2, 0.3, 0.3 + 1e-6, pts);
  EXPECT_EQ(n, 1);
  EXPECT_NEAR(std::hypot(pts[1].x, pts[1].y), 2.0, 1e-12);
  // The sweep runs counter-clockwise: from 350 to 10 degrees is 20 degrees.
  n = 36;
  ArcToTransfPoints(&n, &id, 0, 0, 1, 1, 350 * kDeg, 10 * kDeg, pts);
  EXPECT_EQ(n, 2);
}

}  // namespace

}  // namespace view_projections_test
