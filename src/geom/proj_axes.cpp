#include "geom/proj_axes.h"

#include <cmath>

namespace {

struct ProjKindAxes {
  bool defined;
  ProjAxis axes[3];
};

// Kinds 0 to 15 at the standard view angle.
constexpr ProjKindAxes kProjKinds[16] = {
    {true, {{1.0, 0.0}, {1.0, -90.0}, {0.0, -90.0}}},      // 0 top view
    {true, {{1.0, 0.0}, {0.0, -90.0}, {1.0, -90.0}}},      // 1 front elevation
    {true, {{0.0, 0.0}, {1.0, 0.0}, {1.0, -90.0}}},        // 2 side elevation
    {true, {{1.0, 30.0}, {1.0, 150.0}, {1.0, -90.0}}},     // 3 isometric
    {true, {{1.0, -45.0}, {1.0, -135.0}, {1.0, -90.0}}},   // 4 plan oblique 45/45
    {true, {{1.0, -30.0}, {1.0, -120.0}, {1.0, -90.0}}},   // 5 plan oblique 30/60
    {true, {{1.0, 0.0}, {1.0, -45.0}, {1.0, -90.0}}},      // 6 cavalier
    {true, {{1.0, 7.13}, {0.5, -41.19}, {1.0, -90.0}}},    // 7 dimetric
    {false, {}},                                           // 8 camera
    {true, {{1.0, 0.0}, {0.5, -45.0}, {1.0, -90.0}}},      // 9 cabinet
    {true, {{1.0, 15.0}, {0.75, -45.0}, {1.0, -90.0}}},    // 10 trimetric
    {true, {{1.0, 0.0}, {1.0, -30.0}, {1.0, -90.0}}},      // 11 monometric
    {true, {{1.0, 180.0}, {0.0, -90.0}, {1.0, -90.0}}},    // 12 back elevation
    {true, {{0.0, 0.0}, {1.0, 180.0}, {1.0, -90.0}}},      // 13 other side elevation
    {true, {{1.0, 0.0}, {1.0, 90.0}, {0.0, -90.0}}},       // 14 bottom view
    {false, {}},                                           // 15 none
};

// An angle in degrees brought into -180 .. 180.
double NormDegrees(double a) {
  a = std::fmod(a, 360.0);
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return a;
}

}  // namespace

bool CalcProjAxes(int16_t kind, double viewAngle, ProjAxis axes[3]) {
  if (kind < 0 || kind > 15 || !kProjKinds[kind].defined || !std::isfinite(viewAngle)) return false;
  const ProjKindAxes& k = kProjKinds[kind];
  const double turn = viewAngle - kStdProjViewAngle;
  for (int i = 0; i < 3; ++i) {
    axes[i] = k.axes[i];
    // The plan axes turn with the view angle; the standard angle gives the table's values exactly.
    if (i < 2 && turn != 0.0) axes[i].angle = NormDegrees(k.axes[i].angle + turn);
  }
  return true;
}
