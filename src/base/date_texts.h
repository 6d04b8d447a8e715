// The clock and the date and time texts. Clock values are seconds from 1970, the platform's clock.
#pragma once

#include <cstdint>

// The emulation's millisecond clock.
int32_t GetMsClock();
// Milliseconds of a monotonic clock, 1 at the first call: never 0, never wrapping, never going back
// (stamps that must keep their order however long the program runs).
int64_t GetMsClock64();
// The C library's time (seconds since 1970).
int32_t GetTime();
// ctime of the current time: the C library's fixed-format text ending in a line feed.
const char* GetCTimeStr();
// Today's date as a long date; buf holds at least 256 bytes. Returns buf.
char* GetTodayStr(char* buf);
// The date of this year with that month and day and the time minutes / 60 : minutes % 60 : 00, as the
// abbreviated date, a line feed and the time with seconds, kept within 256 bytes. Returns buf.
char* FormatDayTime(int16_t month, int16_t day, int16_t minutes, char* buf);
// Appends the abbreviated date, two blanks and the time with seconds to the C string in buf (256
// bytes); the whole stays within the buffer.
void AppendDateTime(uint32_t clock, char* buf);
// Date by form: 0 and below short, 1 and 2 long, 3 abbreviated; time with seconds unless the form
// is 1. Either buffer may be nil.
void GetDateTimeStr(uint32_t clock, int16_t form, char* dateBuf, char* timeBuf);
