// The sun's altitude and azimuth for a date, a time of day and a site, for the sun of the 3D views,
// the renderer and the exchange services.
#pragma once

#include <cstddef>
#include <cstdint>

// The place-and-time state of a plan, stored with the plan and the preferences.
struct SunPosState {
  int16_t city;            // index of the city attribute; 0 or below: none
  uint8_t daylightSaving;  // non-zero: the time of day is daylight-saving time
  uint8_t reserved;
  int16_t dayOfYear;       // 1..365, no 29 February
  int16_t minutes;         // time of day, 0..1439
  double northAngle;       // direction of north in the plan, degrees counter-clockwise from x
};

static_assert(sizeof(SunPosState) == 16);
static_assert(offsetof(SunPosState, daylightSaving) == 2);
static_assert(offsetof(SunPosState, dayOfYear) == 4);
static_assert(offsetof(SunPosState, minutes) == 6);
static_assert(offsetof(SunPosState, northAngle) == 8);

// The plan's place-and-time state (one for the run; the sun dialogs edit it). Starts as 21 June, 12:00,
// no city, north up.
SunPosState* CurSunPosState();
void ResetSunPosState();

// Altitude in degrees (negative below the horizon) and azimuth in degrees in [0, 360),
// counter-clockwise from the plan's x axis with north at the north angle. Longitude east and a time
// zone ahead of universal time are positive.
void CalcSunPosition(const SunPosState* date, int16_t tzMinutes, double north, int16_t lonMinutes,
                     int16_t latMinutes, double* altitude, double* azimuth);
