// The sun study: the camera stays where the current 3D view puts it and the sun moves. Each frame
// shows the model at one time of one day at the place of a city: from a start time every frame is
// a fixed number of minutes later, the sun's azimuth and altitude computed from the date, the time,
// the city's latitude, longitude and time zone and the plan's north direction. Dialog 1239 chooses
// the day, the span (or sunrise to sunset), the step, the frame range and the output.
#pragma once

#include <cstdint>

#include "geom/sun_position.h"

// The city of a sun study: latitude, longitude and zone in minutes.
struct SunStudyCity {
  int16_t index = 0;
  int16_t latitude = 0;
  int16_t longitude = 0;
  int16_t zone = 0;
  bool readable = false;
};
// The city of the index (below 1 counts as 1); an unreadable one beeps once and falls back to the
// highest readable index, else a zeroed city.
SunStudyCity FindSunStudyCity(int16_t index);

// A day of the year (outside 1..365 counts as 1) as month, day and the days of that month.
void DayToMonthDay(int16_t dayOfYear, int16_t* month, int16_t* day, int16_t* monthDays);
int16_t MonthDayToDay(int16_t month, int16_t day);
int16_t DaysOfMonth(int16_t month);

// The sun's altitude and azimuth (degrees) for a date record and a city.
void SunPosition(const SunPosState* date, int16_t zone, double north, int16_t longitude, int16_t latitude,
                 double* altitude, double* azimuth);
// Sunrise and sunset (minutes of the day) by halving the morning and the afternoon: a day without
// sunrise ends its searches at 11:59 and 12:00.
void FindSunSpan(const SunPosState& date, const SunStudyCity& city, int16_t* sunrise, int16_t* sunset);

// The time items of dialog 1239 as numbers.
struct SunTimes {
  int32_t startHour = 0, startMinute = 0, endHour = 23, endMinute = 59;
  int32_t step = 30;
  int32_t first = 1, last = 1, rangeMax = 1;
  bool allFrames = true;
};
// Frames of a span: ((end hour - start hour) x 60 + end minute - start minute) / step + 1 (a step
// below 1 counts as 1).
int32_t SunStudyFrameCount(const SunTimes& t);
// The rules of the time items after item `changed` (28 start hour, 31 end hour, 22 start minute, 25
// end minute, 19 step, 14 first, 16 last) took its new value: the end never before the start, the
// range maximum from the span, the range within it.
void AdjustSunTimes(SunTimes* t, int16_t changed);

// The item procedures of dialog 1239.
void SunDlgTimeChanged(int16_t item, double oldValue, double newValue);
void SunDlgDayChanged(int16_t item, double oldValue, double newValue);

// 1 save, 0 show only, -1 cancel.
int16_t SunDlg(int16_t* kind, int16_t* first, int16_t* last, int16_t* startMinutes, int16_t* endMinutes, int16_t* step,
               int16_t* dirRef, char* name);

void MakeSunStudy();
