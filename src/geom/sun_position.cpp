/*
 * Works out the sun's height and bearing from day, clock time and site, and holds the one shared
 * date and time record.
 */
#include "geom/sun_position.h"

#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/vectors3d.h"

namespace {
constexpr SunPosState kDefaultSunPos{0, 0, 0, 172, 720, 90.0};
SunPosState gSunPosState = kDefaultSunPos;
}  // namespace

// Hands out the shared record itself, so a reset shows through pointers already held.
SunPosState* CurSunPosState() { return &gSunPosState; }
void ResetSunPosState() { gSunPosState = kDefaultSunPos; }

// The bearing uses the north parameter; date->northAngle is not read.
void CalcSunPosition(const SunPosState* date, int16_t tzMinutes, double north, int16_t lonMinutes,
                     int16_t latMinutes, double* altitude, double* azimuth) {
  // The orbit angle is 0 at the winter solstice (day 356).
  double orbit = ((date->dayOfYear + 9) % 365) * 0.01721420632103996;
  double hours = date->minutes / 60.0;
  if (date->daylightSaving != 0) hours -= 1.0;
  double lat = latMinutes * 0.0002908882086657216;

  // The angle between the sun's direction in the orbit and the earth's axis, tilted by 66.5 degrees
  // from the orbit plane, gives the declination through k = tan(declination).
  Coord3D sunDir, axis;
  SetCoord3D(&sunDir, std::cos(orbit), std::sin(orbit), 0.0);
  SetCoord3D(&axis, std::cos(1.160643952576229), 0.0, std::sin(1.160643952576229));
  double p = std::acos(DotVect3D(sunDir, axis));
  double k = 1.0 / std::tan(p);

  Coord3D d, xAxis, yAxis;
  // k is positive around the winter solstice, about 0.435 on day 356, so the minus sign then
  // lowers the noon sun of northern latitudes.
  SetCoord3D(&d, 0.0, k * std::cos(lat), -k * std::sin(lat));
  SetCoord3D(&xAxis, 1.0, 0.0, 0.0);
  SetCoord3D(&yAxis, 0.0, std::sin(lat), std::cos(lat));
  // Longitude is in arc minutes, 900 to the hour. Solar noon gives 0; x points west and y south.
  double hourAng = (hours - tzMinutes / 60.0 + lonMinutes / 900.0) * 0.2617993877991494 - kPi;
  Coord3D s, a, b;
  MulVect3D(&a, xAxis, std::sin(hourAng));
  MulVect3D(&b, yAxis, std::cos(hourAng));
  AddVect3D(&s, a, b);
  AddVect3D(&s, s, d);

  *altitude = SafeArcSin(s.z / LenVect3D(s.x, s.y, s.z)) * 57.29577951308232;

  double ang;
  if (std::fabs(s.x) < CoordEps) {
    ang = s.y > 0.0 ? kHalfPi : -kHalfPi;
  } else {
    ang = std::atan(s.y / s.x);
    if (s.x <= 0.0) ang += kPi;
  }
  ang = ang >= kPi ? ang - kPi : ang + kPi;
  double az = north - 90.0 + ang * 57.29577951308232;
  // One wrap is enough while north lies in 0 to 360.
  if (az >= 360.0) az -= 360.0;
  if (az < 0.0) az += 360.0;
  *azimuth = az;
}
