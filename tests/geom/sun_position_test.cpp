/*
 * Compares the altitude and azimuth from CalcSunPosition with a separately written model, and with
 * relations that must hold between pairs of calls. Results are in degrees, clock time and time
 * zone in minutes, and longitude and latitude in sixtieths of a degree, so 2850 means 47.5
 * degrees.
 */
#include "geom/sun_position.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sun_position_test {

namespace {

struct SunResult {
  double alt, az;
};

SunResult Sun(int16_t day, int16_t minutes, bool dst, int16_t tz, double north, int16_t lon,
              int16_t lat) {
  // The same north goes into the record and into the argument below, so the two agree in each
  // test.
  SunPosState s = {1, static_cast<uint8_t>(dst ? 1 : 0), 0, day, minutes, north};
  SunResult r;
  CalcSunPosition(&s, tz, north, lon, lat, &r.alt, &r.az);
  return r;
}

// The textbook model: Cooper's declination and the hour angle of local solar time (no equation of
// time), with the azimuth turned into the plan's convention.
SunResult Reference(int day, double clockHours, double tzHours, double lonDeg, double latDeg,
                    double north) {
  const double rad = M_PI / 180.0;
  double decl = 23.45 * std::sin(2 * M_PI * (284 + day) / 365.0) * rad;
  // Each 15 degrees of longitude shift solar time by one hour. At 15:00 in zone 1 and 19.05
  // degrees east it is 15 - 1 + 1.27 = 15.27, so omega is 3.27 * 15 = 49.05 degrees.
  double solar = clockHours - tzHours + lonDeg / 15.0;
  double omega = 15.0 * (solar - 12.0) * rad;
  double lat = latDeg * rad;
  double alt = std::asin(std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(omega));
  // The arctangent measures from south; adding pi makes it a clockwise angle from north.
  double azFromNorth =
      std::atan2(std::sin(omega), std::cos(omega) * std::sin(lat) - std::tan(decl) * std::cos(lat)) + M_PI;
  // Plan angles grow counterclockwise, so the compass azimuth is subtracted from north. Due south
  // with north at 90 gives 90 - 180 + 720 = 630, which wraps to 270; the 720 keeps the operand of
  // fmod positive.
  double az = std::fmod(north - azFromNorth / rad + 720.0, 360.0);
  return {alt / rad, az};
}

double AngleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  // Takes the shorter way round: 359 and 1 differ by 358, which becomes 2.
  return d > 180.0 ? 360.0 - d : d;
}

TEST(SunPosition, KnownPlacesAgreeWithTheTextbookModel) {
  struct Case {
    int16_t day, minutes;
    double latDeg, lonDeg, tzHours;
  } cases[] = {
      {135, 15 * 60, 47.5, 19.05, 1},      // mid-May afternoon, central Europe
      {355, 10 * 60, 47.5, 19.05, 1},      // winter morning
      {80, 8 * 60 + 30, 40.7, -74.0, -5},  // equinox morning, east coast of America
      {172, 12 * 60, -33.9, 151.2, 10},    // southern winter noon
  };
  for (const Case& c : cases) {
    SunResult got = Sun(c.day, c.minutes, false, static_cast<int16_t>(c.tzHours * 60), 90.0,
                        static_cast<int16_t>(std::lround(c.lonDeg * 60)),
                        static_cast<int16_t>(std::lround(c.latDeg * 60)));
    SunResult ref = Reference(c.day, c.minutes / 60.0, c.tzHours, c.lonDeg, c.latDeg, 90.0);
    EXPECT_NEAR(got.alt, ref.alt, 1.0) << c.day << " " << c.minutes;
    EXPECT_LT(AngleGap(got.az, ref.az), 1.0) << c.day << " " << c.minutes << " " << got.az << " " << ref.az;
  }
  // Solar noon at the summer solstice: due south, at 90 - latitude + 23.5 degrees.
  SunResult noon = Sun(172, 12 * 60, false, 60, 90.0, 900, 48 * 60);
  EXPECT_NEAR(noon.alt, 65.5, 0.2);
  EXPECT_NEAR(noon.az, 270.0, 0.1);  // north up: south points down the plan
}

TEST(SunPosition, ClockShiftsAndNorth) {
  // 13:00 in daylight saving time is 12:00 standard time.
  SunResult dst = Sun(200, 13 * 60, true, 60, 90.0, 1143, 2850);
  SunResult plain = Sun(200, 12 * 60, false, 60, 90.0, 1143, 2850);
  EXPECT_DOUBLE_EQ(dst.alt, plain.alt);
  EXPECT_DOUBLE_EQ(dst.az, plain.az);

  // Moving 900 units, or 15 degrees, east has the same effect as waiting one hour.
  SunResult east = Sun(200, 10 * 60, false, 60, 90.0, 1143 + 900, 2850);
  SunResult later = Sun(200, 11 * 60, false, 60, 90.0, 1143, 2850);
  EXPECT_NEAR(east.alt, later.alt, 1e-12);
  EXPECT_NEAR(east.az, later.az, 1e-9);

  // Adding 10 to 355 passes a full turn, which tests that the azimuth still stays within 0 to 360.
  for (double north : {0.0, 90.0, 355.0}) {
    SunResult a = Sun(100, 9 * 60, false, 60, north, 1143, 2850);
    SunResult b = Sun(100, 9 * 60, false, 60, north + 10.0, 1143, 2850);
    EXPECT_DOUBLE_EQ(a.alt, b.alt);
    EXPECT_NEAR(AngleGap(b.az, a.az + 10.0), 0.0, 1e-9);
    EXPECT_GE(b.az, 0.0);
    EXPECT_LT(b.az, 360.0);
  }

  SunResult d0 = Sun(0, 600, false, 0, 90.0, 0, 3000);
  SunResult d365 = Sun(365, 600, false, 0, 90.0, 0, 3000);
  EXPECT_DOUBLE_EQ(d0.alt, d365.alt);
  EXPECT_DOUBLE_EQ(d0.az, d365.az);

  // Midnight at the place of the noon case: the sun is about 48 + 23.5 - 90 = -18.5 degrees high,
  // and the altitude must stay negative and not stop at 0.
  SunResult night = Sun(172, 0, false, 60, 90.0, 900, 48 * 60);
  EXPECT_LT(night.alt, 0.0);
}

}  // namespace

}  // namespace sun_position_test
