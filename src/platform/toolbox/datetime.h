// Date and time: the clock in seconds and its texts.
//
// On this platform the clock counts seconds from 1 January 1970 (UTC), as the emulation does; dates
// and times are shown in the local time zone. Texts are plain English in the US forms:
// short date "3/29/1995", long date "Wednesday, March 29, 1995", abbreviated date "Wed, Mar 29, 1995",
// time "4:05 PM" or with seconds "4:05:09 PM".
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

struct DateTimeRec {
  int16_t year;
  int16_t month;      // 1..12
  int16_t day;        // 1..31
  int16_t hour;       // 0..23
  int16_t minute;
  int16_t second;
  int16_t dayOfWeek;  // 1 Sunday .. 7 Saturday
};
static_assert(sizeof(DateTimeRec) == 14);

using DateForm = int8_t;
constexpr DateForm shortDate = 0;
constexpr DateForm longDate = 1;
constexpr DateForm abbrevDate = 2;

void GetDateTime(uint32_t* secs);
OSErr ReadDateTime(uint32_t* secs);
void SecondsToDate(uint32_t secs, DateTimeRec* d);
// Local date and time to clock seconds; out-of-range fields are normalised as the C library does.
void DateToSeconds(const DateTimeRec* d, uint32_t* secs);

void IUDateString(uint32_t dateTime, DateForm longFlag, StringPtr result);
void IUTimeString(uint32_t dateTime, Boolean wantSeconds, StringPtr result);
// The same with an international resource handle, which this platform ignores.
void IUDatePString(uint32_t dateTime, DateForm longFlag, StringPtr result, Handle intlHandle);
void IUTimePString(uint32_t dateTime, Boolean wantSeconds, StringPtr result, Handle intlHandle);

// The emulation's millisecond clock (monotonic, wraps at 32 bits).
int32_t MyWindowsClock();

// The layer's own control: a fixed clock for tests (0 returns to the real clock).
void SetFixedDateTime(uint32_t secs);

}  // namespace tb
