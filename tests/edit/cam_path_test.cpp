// The camera path's frames: counts of open and closed paths, angles interpolated the shorter way,
// the height curve of a curved path, frames per segment out of range, and the helpers' formulas.
#include "views3d/cam_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/elem_ref_points.h"
#include "undo_redo_fixture.h"
#include "geom/elem_record_fields.h"

namespace cam_path_test {

namespace {

class CamPathTest : public DbOpsFixture {
 protected:
  void TearDown() override {
    FreeCamPathFrames();
    DbOpsFixture::TearDown();
  }
  // A path set with its settings: frames per segment, curved, closed, straight target.
  static int32_t PathSet(int16_t frames, int16_t curved, uint8_t closed, uint8_t straightTarget) {
    const int32_t s = AddElem(kCamSetType);
    char* rec = reinterpret_cast<char*>(R<CamSet>(kCamSetType, s));
    std::memcpy(rec + 80, &frames, 2);
    rec[96] = static_cast<char>(closed);
    rec[97] = static_cast<char>(straightTarget);
    std::memcpy(rec + 98, &curved, 2);
    SetCurCamSet(s);
    return s;
  }
  struct Key {
    Coord3D pos, target;
    double azimuth, altitude, cone, roll;
  };
  // The cameras of set s in order; with handles, straight ones along x of length 1 each way. The
  // view values lie at their own fields, apart from the handle line.
  static void Cameras(int32_t s, const std::vector<Key>& keys, bool handles = true) {
    int32_t prev = 0;
    for (const Key& k : keys) {
      const int32_t c = AddElem(kCameraType);
      Camera* cam = R<Camera>(kCameraType, c);
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = k.pos;
      cam->target = k.target;
      elemfields::Write<double>(cam, elemfields::kCameraSymbolAngle, k.azimuth);
      elemfields::Write<double>(cam, elemfields::kCameraSunAltitude, k.altitude);
      elemfields::Write<double>(cam, elemfields::kCameraViewAngle, k.cone);
      elemfields::Write<double>(cam, elemfields::kCameraRollAngle, k.roll);
      const double angle = 0, one = 1;
      if (handles) std::memcpy(reinterpret_cast<char*>(cam) + 152, &angle, 8);
      if (handles) std::memcpy(reinterpret_cast<char*>(cam) + 160, &one, 8);
      if (handles) std::memcpy(reinterpret_cast<char*>(cam) + 168, &one, 8);
      cam->prevCam = prev;
      if (prev != 0) {
        R<Camera>(kCameraType, prev)->nextCam = c;
      } else {
        R<CamSet>(kCamSetType, s)->firstCam = c;
      }
      prev = c;
    }
  }
  static std::vector<CamPathFrame> Frames() {
    std::vector<CamPathFrame> out;
    tb::Handle h = CamAnim().pathFrames;
    if (h == nullptr || *h == nullptr) return out;
    out.resize(static_cast<size_t>(tb::GetHandleSize(h)) / sizeof(CamPathFrame));
    if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(CamPathFrame));
    return out;
  }
  static std::vector<Key> Three() {
    return {{{0, 0, 1}, {0, 10, 1}, 10, 20, 60, 0},
            {{10, 0, 2}, {10, 10, 2}, 20, 30, 50, 5},
            {{20, 5, 3}, {20, 15, 3}, 30, 40, 40, 10}};
  }
};

TEST(CamPathHelpers, AnglesGoTheShorterWay) {
  const struct {
    double a, b, t, out;
  } cases[] = {{350, 10, 0.25, 355}, {350, 10, 0.75, 5}, {10, 350, 0.25, 5}, {0, 180.5, 0.5, 90.25},
               {0, 181.5, 0.5, 270.75}, {20, 40, 0.5, 30}};
  for (const auto& c : cases) EXPECT_NEAR(LerpAngleDeg(c.a, c.b, c.t), c.out, 1e-9) << c.a << " " << c.b;
  EXPECT_NEAR(LerpAngleRad(350 * M_PI / 180, 10 * M_PI / 180, 0.75), 5 * M_PI / 180, 1e-12);
}

// The power form meets the control polygon's ends; the Hermite curve runs from zA to zB with the
// slopes of the neighbours, and is flat between cameras at one height.
TEST(CamPathHelpers, CurvesMeetTheirEnds) {
  const Coord p0{0, 0}, p1{1, 2}, p2{3, 2}, p3{4, 0};
  double ax, bx, cx, ay, by, cy;
  BezierCoefs(&p0, &p1, &p2, &p3, &ax, &bx, &cx, &ay, &by, &cy);
  Coord end{}, mid{};
  EvalCubic2D(&end, ax, bx, cx, p0.x, ay, by, cy, p0.y, 1);
  EvalCubic2D(&mid, ax, bx, cx, p0.x, ay, by, cy, p0.y, 0.5);
  EXPECT_NEAR(end.x, 4, 1e-12);
  EXPECT_NEAR(end.y, 0, 1e-12);
  EXPECT_NEAR(mid.x, 2, 1e-12);
  EXPECT_NEAR(mid.y, 1.5, 1e-12);

  double a, b, c;
  HermiteSlopes(&a, &b, 0, 1, 3, 7, &c);
  const double z1 = 1 + (c + (b / 2 + a / 3));
  EXPECT_NEAR(z1, 3, 1e-12);
  EXPECT_NEAR(c, 1.5, 1e-12);
  EXPECT_NEAR(c + b + a, 3, 1e-12) << "slope at B";
  HermiteSlopes(&a, &b, -5, 2, 2, 9, &c);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(PathHeading(0, 0, 0, 0, 0, 0, 0.5), 0);
}

TEST_F(CamPathTest, OpenAndClosedPathsCountTheirFrames) {
  const struct {
    uint8_t closed;
    int16_t curved;
    size_t frames;
  } cases[] = {{0, 0, 21}, {1, 0, 30}, {0, 1, 21}, {1, 1, 30}};
  for (const auto& c : cases) {
    const int32_t s = PathSet(10, c.curved, c.closed, 0);
    Cameras(s, Three(), c.curved != 0);
    CalcCamPath();
    const std::vector<CamPathFrame> f = Frames();
    ASSERT_EQ(f.size(), c.frames) << int{c.closed} << c.curved;
    if (c.curved == 0) {
      EXPECT_NEAR(f[5].altitude, 25, 1e-9);
      EXPECT_NEAR(f[15].rollAngle, 7.5, 1e-9);
      EXPECT_NEAR(f[15].viewCone, 45, 1e-9);
    }
    EXPECT_EQ(f[0].x, 0);
    EXPECT_EQ(f[0].z, 1);
    if (c.closed == 0) {
      EXPECT_NEAR(f.back().x, 20, 1e-9) << "the last frame is the third camera";
      EXPECT_NEAR(f.back().y, 5, 1e-9);
      EXPECT_NEAR(f.back().z, 3, 1e-9);
      EXPECT_NEAR(f.back().tx, 20, 1e-9);
      EXPECT_NEAR(f.back().ty, 15, 1e-9);
      EXPECT_NEAR(f.back().azimuth, 30, 1e-9);
    } else {
      EXPECT_GT(std::hypot(f.back().x, f.back().y), 0.1) << "the first camera is not repeated";
      EXPECT_NEAR(f.back().azimuth, 12, 1e-9) << "one step short of the first camera (30 to 10)";
      EXPECT_NEAR(f[20].x, 20, 1e-9) << "frame 20 is the third camera";
    }
  }
}

// Frames between two cameras on a straight path lie on the line; a curved path leaves it, and two
// cameras at one height keep every frame at that height whatever their neighbours' heights.
TEST_F(CamPathTest, CurvedPathsBendButKeepAFlatSegmentFlat) {
  std::vector<Key> keys = {{{0, 0, 5}, {0, 10, 5}, 0, 0, 60, 0},
                           {{10, 0, 2}, {10, 10, 2}, 0, 0, 60, 0},
                           {{20, 10, 2}, {20, 20, 2}, 0, 0, 60, 0},
                           {{30, 0, 9}, {30, 10, 9}, 0, 0, 60, 0}};
  const int32_t straight = PathSet(8, 0, 0, 0);
  Cameras(straight, keys);
  CalcCamPath();
  std::vector<CamPathFrame> f = Frames();
  ASSERT_EQ(f.size(), 25u);
  for (int i = 8; i <= 16; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)].y, f[static_cast<size_t>(i)].x - 10, 1e-9) << i;

  const int32_t curved = PathSet(8, 1, 0, 0);
  Cameras(curved, keys);
  CalcCamPath();
  f = Frames();
  ASSERT_EQ(f.size(), 25u);
  double off = 0;
  for (int i = 8; i <= 16; ++i) {
    off = std::max(off, std::fabs(f[static_cast<size_t>(i)].y - (f[static_cast<size_t>(i)].x - 10)));
    EXPECT_NEAR(f[static_cast<size_t>(i)].z, 2, 1e-9) << i;
  }
  EXPECT_GT(off, 0.1) << "the curve leaves the straight line";
  EXPECT_GT(f[4].z, 2) << "the first segment falls along a curve";
  EXPECT_LT(f[4].z, 5);
  // The target keeps the camera's plan distance and ends on the camera's own target.
  EXPECT_NEAR(std::hypot(f[12].tx - f[12].x, f[12].ty - f[12].y), 10, 1e-6);
  EXPECT_NEAR(f[16].tx, 20, 1e-6);
  EXPECT_NEAR(f[16].ty, 20, 1e-6);
}

// Frames per segment from the plan: 0 and negative behave as 1; a table beyond the limit stays empty,
// and so does a set of one camera.
TEST_F(CamPathTest, FramesPerSegmentOutOfRange) {
  const struct {
    int16_t frames;
    size_t count;
  } cases[] = {{0, 3}, {-7, 3}, {1, 3}, {32767, 20001}};
  for (const auto& c : cases) {
    const int32_t s = PathSet(c.frames, 0, 0, 0);
    Cameras(s, Three());
    CalcCamPath();
    EXPECT_EQ(Frames().size(), c.count) << c.frames;
  }
  std::vector<Key> many;
  for (int i = 0; i < 150; ++i) many.push_back({{double(i), 0, 1}, {double(i), 5, 1}, 0, 0, 60, 0});
  const int32_t big = PathSet(10000, 0, 1, 0);
  Cameras(big, many);
  CalcCamPath();
  EXPECT_TRUE(Frames().empty()) << "1,500,000 frames are refused";
  const int32_t one = PathSet(10, 1, 1, 0);
  Cameras(one, {Three()[0]});
  CalcCamPath();
  EXPECT_TRUE(Frames().empty());
}

}  // namespace

}  // namespace cam_path_test
