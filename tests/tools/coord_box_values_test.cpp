// The coordinate box: which fields are redrawn with which values and styles, the relative modes, and
// the corners of grid-aligned rectangles.
#include "tools/coord_box_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/text_measure.h"
#include "platform/emulation/ui_settings.h"
#include "platform/quickdraw_test_fixture.h"
#include "tools/coord_input.h"
#include "tools/input_globals.h"
#include "tools/marquee_services.h"
#include "windows/coord_box_window.h"

namespace coord_box_values_test {

namespace {

// Degrees per radian; the box shows angles in degrees, while the expected values come from atan2
// in radians.
constexpr double kDeg = 57.29577951308232;

// One expected draw. Slots 1 to 3 hold x, y and z, slot 4 the distance and slot 5 the angle. In
// these tests a live field's style equals its slot number and a greyed field has style 0.
struct Field {
  int16_t slot;
  int16_t style;
  double value;
};

class CoordBox : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    ResetAll();
    const tb::Rect r{0, 0, 40, 200};
    ASSERT_EQ(tb::NewGWorld(&box_, 32, &r, nullptr, nullptr, 0), tb::noErr);
    // The main world is made current, so the box's own port is not the one in use and drawing into
    // it requires a port switch.
    tb::SetGWorld(world_, nullptr);
    OpenCoordBox(reinterpret_cast<tb::GrafPtr>(box_), false);
  }
  void TearDown() override {
    // The reset comes before the world is disposed of, so the box state does not keep a port that
    // no longer exists.
    ResetAll();
    tb::DisposeGWorld(box_);
    QuickDrawTest::TearDown();
  }
  static void ResetAll() {
    ResetCoordBoxValues();
    ResetCoordBoxWindow();
    ResetCoordInput();
    ResetInputGlobals();
    ResetMarquee();
    ResetFractFonts();
  }
  // The fields drawn since the last call.
  static std::vector<Field> Drawn() {
    // The list is copied and then cleared, so each check sees only the draws made since the one
    // before. A test that does not care about some draws has to discard them first.
    std::vector<Field> out;
    for (const CoordFieldDraw& d : GetCoordFieldDraws()) out.push_back({d.slot, d.style, d.value});
    ClearCoordFieldDraws();
    return out;
  }
  static void ExpectFields(const std::vector<Field>& want, const char* what) {
    const std::vector<Field> got = Drawn();
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].slot, want[i].slot) << what << " #" << i;
      EXPECT_EQ(got[i].style, want[i].style) << what << " #" << i;
      EXPECT_NEAR(got[i].value, want[i].value, 1e-9) << what << " #" << i;
    }
  }
  static void Input(bool running, bool tracking) {
    CoordInput().inputRunning = running;
    CoordInput().tracking = tracking;
  }
  tb::GWorldPtr box_ = nullptr;
};

TEST_F(CoordBox, ClosedBoxDrawsNothing) {
  OpenCoordBox(nullptr, false);
  const Coord3D p{1, 2, 3};
  const Coord q{1, 2};
  // The first argument forces a redraw, yet without a port even forced calls must draw nothing.
  ShowCoordXYZ(true, &p);
  ShowDistAngle3D(true, &p);
  ShowDeltaXY(true, &q);
  ShowPolar(true, true, &q);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(CoordBox, CoordinatesRedrawOnlyWhatChanged) {
  Input(true, false);
  const Coord3D p{1, 2, 3};
  ShowCoordXYZ(false, &p);
  ExpectFields({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "first values");
  ShowCoordXYZ(false, &p);
  EXPECT_TRUE(Drawn().empty()) << "nothing changed";
  const Coord3D q{1, 2.5, 3};
  ShowCoordXYZ(false, &q);
  ExpectFields({{2, 2, 2.5}}, "only y moved");
  ShowCoordXYZ(true, &q);
  ExpectFields({{1, 1, 1}, {2, 2, 2.5}, {3, 3, 3}}, "forced");
  const Coord3D tiny{1 + 1e-15, 2.5, 3};
  ShowCoordXYZ(false, &tiny);
  // The 1e-9 tolerance in ExpectFields cannot tell this value from 1. The evidence is that field 1
  // was drawn at all.
  ExpectFields({{1, 1, 1 + 1e-15}}, "coordinates compare exactly");

  Input(false, false);
  ShowCoordXYZ(false, &tiny);
  ExpectFields({{1, 0, 1 + 1e-15}, {2, 0, 2.5}, {3, 0, 3}}, "the live state changed: all greyed");
}

TEST_F(CoordBox, RelativeXYAppliesWhileAnInputRuns) {
  const Coord3D ref{10, 20, 1};
  // The reference is taken while no input is tracked, because a tracked input would keep the old
  // one. From (10, 20, 1), the point (11, 22, 4) then reads 1, 2, 3.
  ToggleRelXY(&ref, true);
  ClearCoordFieldDraws();
  const Coord3D p{11, 22, 4};
  Input(false, true);
  ShowCoordXYZ(false, &p);
  ExpectFields({{1, 1, 11}, {2, 2, 22}, {3, 3, 4}}, "tracking without input: absolute");
  Input(true, true);
  ShowCoordXYZ(false, &p);
  ExpectFields({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "input running: relative");
}

TEST_F(CoordBox, DistanceAndAngleIn3D) {
  const Coord3D p{3, 4, 0};
  ShowDistAngle3D(false, &p);
  ExpectFields({{4, 0, kNoDistance}, {5, 0, kNoAngle}}, "no input: no values, greyed");

  Input(true, true);
  CoordInput().planeFlags = kPlaneXY;
  ShowDistAngle3D(false, &p);
  ExpectFields({{4, 4, 5}, {5, 5, std::atan2(4.0, 3.0) * kDeg}}, "x-y plane");

  const Coord3D up{0, 4, 3};
  CoordInput().planeFlags = kPlaneYZ;
  // The point (0, 4, 3) is again 5 away, so the distance field is not redrawn and only the angle,
  // about 36.87 degrees, appears.
  ShowDistAngle3D(false, &up);
  ExpectFields({{5, 5, std::atan2(3.0, 4.0) * kDeg}}, "y-z plane: same distance, angle of z over y");
  CoordInput().planeFlags = kPlaneXZ;
  ShowDistAngle3D(false, &up);
  ExpectFields({{5, 5, 90}}, "x-z plane: z over x");
  // The undefined flag overrides the plane given with it. The constant is in radians and is
  // converted like any other angle.
  CoordInput().planeFlags = kPlaneXZ | kPlaneXZUndefined;
  ShowDistAngle3D(false, &up);
  ExpectFields({{5, 5, kUndefinedAngle * kDeg}}, "undefined angle");
  CoordInput().planeFlags = 0;
  ShowDistAngle3D(false, &up);
  ExpectFields({{5, 5, 0}}, "no plane");

  // Moving z by 1e-13 changes the distance by about 0.6e-13, which is below the redraw threshold.
  // The coordinate fields, by contrast, compare exactly.
  const Coord3D nearly{0, 4, 3 + 1e-13};
  ShowDistAngle3D(false, &nearly);
  EXPECT_TRUE(Drawn().empty()) << "a distance change of 1e-13 does not redraw";
  const Coord3D moved{0, 4, 3 + 1e-9};
  ShowDistAngle3D(false, &moved);
  ExpectFields({{4, 4, 5 + 1e-9}}, "a larger change does");

  const Coord3D ref{0, 0, 1};
  // Input is stopped so that the toggle accepts the new reference, and the toggle's own draws are
  // dropped. Relative to (0, 0, 1) the point is (0, 4, 2), so the distance is the root of 20; with
  // no plane set the angle stays 0.
  Input(false, false);
  ToggleRelPolar(&ref, true);
  ClearCoordFieldDraws();
  Input(true, true);
  ShowDistAngle3D(false, &up);
  ExpectFields({{4, 4, std::sqrt(20.0)}}, "relative to the polar reference");
}

TEST_F(CoordBox, PolarKeepsTheLastAngleOnTheReference) {
  const Coord p{1, 1};
  ShowPolar(false, false, &p);
  ExpectFields({{4, 4, std::sqrt(2.0)}, {5, 5, 45}}, "from the origin");
  const Coord origin{0, 0};
  // At zero distance there is no direction to compute, so the last angle of 45 remains. The second
  // argument asks for a reset to 0 instead, except in input kinds 4 and 5.
  ShowPolar(false, false, &origin);
  ExpectFields({{4, 4, 0}}, "on the reference the angle stays");
  ShowPolar(false, true, &origin);
  ExpectFields({{5, 5, 0}}, "unless it is reset");
  ShowPolar(false, false, &p);
  Drawn();
  SetInputKind(4);
  ShowPolar(false, true, &origin);
  ExpectFields({{4, 4, 0}}, "inputs of kind 4 and 5 keep it even then");
}

TEST_F(CoordBox, DeltaXYIsAlwaysLive) {
  const Coord p{2, -3};
  ShowDeltaXY(false, &p);
  ExpectFields({{1, 1, 2}, {2, 2, -3}}, "from the user origin");
  const Coord3D ref{1, 1, 0};
  ToggleRelXY(&ref, true);
  // The last point (2, -3) is shown again without a new call. Its offset from (1, 1) is (1, -4),
  // but distance and angle still count from the origin because the polar mode is off. Negative
  // angles are raised by 360, here to about 303.69.
  ExpectFields({{1, 1, 1}, {2, 2, -4}, {4, 4, std::sqrt(13.0)}, {5, 5, 360 + std::atan2(-3.0, 2.0) * kDeg}},
               "toggling redraws the plan fields");
}

TEST_F(CoordBox, TogglesSetIconsReferencesAndTheMark) {
  CoordInput().userOrigin = Coord3D{5, 5, 0};
  const Coord3D pt{1, 2, 3};
  ToggleRelXY(&pt, true);
  EXPECT_TRUE(IsRelXY());
  EXPECT_TRUE(GetCoordBoxIcon(4));
  EXPECT_DOUBLE_EQ(GetRelXYRef().y, 2);
  EXPECT_EQ(CurMarquee().setCount, 1);

  ToggleRelPolar(&pt, true);
  EXPECT_TRUE(GetCoordBoxIcon(5));
  EXPECT_EQ(CurMarquee().setCount, 2);
  ToggleRelXY(&pt, true);
  EXPECT_FALSE(IsRelXY());
  EXPECT_DOUBLE_EQ(GetRelXYRef().x, 5) << "off: the user origin";
  EXPECT_EQ(CurMarquee().setCount, 2) << "the polar reference's mark stays";

  // While an input is tracked the mode still switches on, but the reference stays at the user
  // origin's 5 instead of moving to 9.
  Input(true, true);
  const Coord3D other{9, 9, 9};
  ToggleRelXY(&other, true);
  EXPECT_TRUE(IsRelXY());
  EXPECT_DOUBLE_EQ(GetRelXYRef().x, 5) << "a tracked input keeps the reference";
  Input(false, false);
  ToggleRelXY(&other, false);
  EXPECT_FALSE(IsRelXY());
  EXPECT_FALSE(GetCoordBoxIcon(4));
  EXPECT_DOUBLE_EQ(GetRelXYRef().x, 5) << "apply false keeps the reference";
}

TEST_F(CoordBox, DrawsInTheBoxPortWithItsFontAndRestoresThePort) {
  // Fractional widths are switched on first, otherwise turning them off for the draw and restoring
  // them could not be observed.
  SetPlanFractFonts(true);
  tb::GrafPtr before = nullptr;
  tb::GetPort(&before);
  const Coord p{7, 8};
  ShowDeltaXY(true, &p);
  tb::GrafPtr after = nullptr;
  tb::GetPort(&after);
  EXPECT_EQ(after, before);
  ASSERT_FALSE(GetCoordFieldDraws().empty());
  const CoordFieldDraw d = GetCoordFieldDraws()[0];
  EXPECT_EQ(d.port, reinterpret_cast<tb::GrafPtr>(box_));
  EXPECT_EQ(d.textSize, emu::FontSize_12);
  EXPECT_FALSE(d.fract) << "fractional widths are off while the fields are drawn";
  EXPECT_TRUE(tb::GetFractEnable()) << "and on again afterwards";

  OpenCoordBox(reinterpret_cast<tb::GrafPtr>(box_), true);
  ClearCoordFieldDraws();
  ShowDeltaXY(true, &p);
  EXPECT_EQ(GetCoordFieldDraws()[0].textSize, emu::FontSize_9) << "the small form";
}

// The shoelace sum, positive for corners running counter-clockwise with y upwards: the unit square
// (0,0), (1,0), (1,1), (0,1) gives 1. The modulo joins the last corner to the first.
double SignedArea(const Coord (&q)[4]) {
  double s = 0;
  for (int i = 0; i < 4; ++i) s += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
  return s / 2;
}

TEST(GridRect, CornersAlongTheGrid) {
  ResetCoordInput();
  const Coord a{0, 0}, b{2, 1};
  Coord c, d;
  GridRectCorners(&a, &b, &c, &d);
  EXPECT_DOUBLE_EQ(c.x, 2);
  EXPECT_DOUBLE_EQ(c.y, 0);
  EXPECT_DOUBLE_EQ(d.x, 0);
  EXPECT_DOUBLE_EQ(d.y, 1);

  // With the grid turned by 90 degrees, along the grid means along y, so C moves from (2, 0) to
  // (0, 1) and D takes the other corner.
  CoordInput().gridCos = 0;
  CoordInput().gridSin = 1;
  GridRectCorners(&a, &b, &c, &d);
  EXPECT_DOUBLE_EQ(c.x, 0);
  EXPECT_DOUBLE_EQ(c.y, 1);
  EXPECT_DOUBLE_EQ(d.x, 2);
  EXPECT_DOUBLE_EQ(d.y, 0);

  // A grid turned by 30 degrees: the sides run along and across it and meet at right angles.
  const double g = std::numbers::pi / 6;
  CoordInput().gridCos = std::cos(g);
  CoordInput().gridSin = std::sin(g);
  const Coord a2{1, 1}, b2{4, 3};
  GridRectCorners(&a2, &b2, &c, &d);
  // The cross product of A-C with the grid direction is zero when they are parallel; the dot
  // product of A-D with it is zero when they are perpendicular.
  const double along = (c.y - a2.y) * std::cos(g) - (c.x - a2.x) * std::sin(g);
  const double across = (d.y - a2.y) * std::sin(g) + (d.x - a2.x) * std::cos(g);
  EXPECT_NEAR(along, 0, 1e-12) << "A-C runs along the grid";
  EXPECT_NEAR(across, 0, 1e-12) << "A-D runs across it";
  EXPECT_NEAR((b2.x - c.x) * (c.x - a2.x) + (b2.y - c.y) * (c.y - a2.y), 0, 1e-12);
  EXPECT_NEAR(c.x + d.x, a2.x + b2.x, 1e-12) << "the diagonals share their middle";
  EXPECT_NEAR(c.y + d.y, a2.y + b2.y, 1e-12);
  ResetCoordInput();
}

TEST(GridRect, OrderedCornersKeepOneTurningSense) {
  for (double g : {0.0, 0.3, 1.2, 2.5, -0.7}) {
    ResetCoordInput();
    CoordInput().gridCos = std::cos(g);
    CoordInput().gridSin = std::sin(g);
    const Coord a{1, -2};
    // The sweep takes B round A through all four quadrants. Starting at 0.1 avoids a flat
    // rectangle: at 0 with an unturned grid, B would be (4, -2), level with A, and the area would
    // be 0 instead of negative.
    for (double t = 0.1; t < 6.3; t += 0.5) {
      const Coord b{a.x + 3 * std::cos(t), a.y + 2 * std::sin(t)};
      Coord c, d;
      GridRectCorners(&a, &b, &c, &d);
      OrderGridCorners(&a, &b, &c, &d);
      // A and B are opposite corners, so C and D must stand between them; listing A, B, C, D would
      // make the outline cross itself.
      const Coord quad[4] = {a, c, b, d};
      EXPECT_LT(SignedArea(quad), 0) << "grid " << g << " direction " << t;
    }
  }
  ResetCoordInput();
}

}  // namespace

}  // namespace coord_box_values_test
