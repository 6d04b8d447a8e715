// The sun position dialog: a city, a date, a time of day with daylight saving and the direction of
// north in the plan give the sun's azimuth and altitude; the same dialog edits the light and surface
// colours of the shaded views. The sun command of the navigation palettes runs it on the sun angles
// of the 3D view record.
#pragma once

#include <cstdint>

#include "geom/sun_position.h"

// Dialog 1207 on a place-and-time state and two sun angles (degrees); true for OK, which writes the
// state and the angles back. Without a city the angles come back as they were given.
bool SunPositionDlg(SunPosState* state, double* azimuth, double* altitude);

// The sun command: the dialog on the global state and the sun angles of the 3D view record (the
// library part's own record while a library-part drawing window is in front). True on OK.
bool DoSunCommand();
// The sun command on a caller's two angles (a camera's, from a navigation palette): they stand in the
// 3D view record while the dialog runs and come back from it on OK; the record keeps its own angles.
bool SunDialogOnAngles(double* azimuth, double* altitude);

// The date fields of a day of the year (1 .. 365, no 29 February): month 1 .. 12 and its day.
void SunDayToDate(int16_t dayOfYear, int16_t* month, int16_t* day);
// The day of the year of a month (1 .. 12) and its day.
int16_t SunDateToDay(int16_t month, int16_t day);
// The number of days of month m (1 .. 12; others 31).
int16_t SunMonthLength(int16_t month);
// The north angle a point of the dial gives: its angle about the centre clockwise from straight up
// (whole degrees, a), as 90 - a, plus 360 when negative.
int16_t NorthFromDialAngle(int16_t a);
