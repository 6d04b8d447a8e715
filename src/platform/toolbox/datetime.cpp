/*
 * Converts clock seconds to local calendar fields and back, and writes them as date and time
 * texts. SecondsToDate and the text functions share LocalOf for the step into local time, and the
 * texts leave through SetPString as length-prefixed strings. The one piece of state is gFixedSecs,
 * which replaces the clock in GetDateTime while it is not 0; the conversions and the millisecond
 * clock do not look at it.
 */
#include "platform/toolbox/datetime.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tb {
namespace {

uint32_t gFixedSecs = 0;

const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

struct tm LocalOf(uint32_t secs) {
  time_t t = static_cast<time_t>(secs);
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

// Writes a length byte and then the text without a terminator, so "3/29/1995" takes 10 bytes of
// dst. The length has to fit one byte, hence the cut at 255.
void SetPString(StringPtr dst, const char* text) {
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  dst[0] = static_cast<unsigned char>(n);
  std::memcpy(dst + 1, text, n);
}

}  // namespace

void GetDateTime(uint32_t* secs) {
  if (secs == nullptr) return;
  // The fine clock, not time(): time() reads the kernel's coarse clock, which can still show the last
  // second while a file just written already carries the next one in its date. A date taken after a
  // write is then never older than the file's.
  if (gFixedSecs) {
    *secs = gFixedSecs;
    return;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  *secs = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

OSErr ReadDateTime(uint32_t* secs) {
  GetDateTime(secs);
  return noErr;
}

void SecondsToDate(uint32_t secs, DateTimeRec* d) {
  if (d == nullptr) return;
  struct tm t = LocalOf(secs);
  d->year = static_cast<int16_t>(t.tm_year + 1900);
  // struct tm counts months and weekdays from 0, the record from 1: March is 2 there and 3 here.
  d->month = static_cast<int16_t>(t.tm_mon + 1);
  d->day = static_cast<int16_t>(t.tm_mday);
  d->hour = static_cast<int16_t>(t.tm_hour);
  d->minute = static_cast<int16_t>(t.tm_min);
  d->second = static_cast<int16_t>(t.tm_sec);
  d->dayOfWeek = static_cast<int16_t>(t.tm_wday + 1);
}

void DateToSeconds(const DateTimeRec* d, uint32_t* secs) {
  if (d == nullptr || secs == nullptr) return;
  struct tm t {};
  t.tm_year = d->year - 1900;
  t.tm_mon = d->month - 1;
  t.tm_mday = d->day;
  t.tm_hour = d->hour;
  t.tm_min = d->minute;
  t.tm_sec = d->second;
  // Lets the C library decide whether daylight saving applies on that date; a fixed 0 would put
  // summer times an hour off where it is observed. dayOfWeek is not used.
  t.tm_isdst = -1;
  time_t v = mktime(&t);
  // Also catches the -1 mktime returns on failure, so a failed conversion gives 0 just as a date
  // before 1970 does.
  if (v < 0) v = 0;
  if (v > static_cast<time_t>(UINT32_MAX)) v = static_cast<time_t>(UINT32_MAX);
  *secs = static_cast<uint32_t>(v);
}

void IUDateString(uint32_t dateTime, DateForm longFlag, StringPtr result) {
  if (result == nullptr) return;
  struct tm t = LocalOf(dateTime);
  char buf[80];
  int year = t.tm_year + 1900;
  if (longFlag == longDate) {
    std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDayNames[t.tm_wday], kMonthNames[t.tm_mon], t.tm_mday, year);
  } else if (longFlag == abbrevDate) {
    // The precision keeps the first three letters of each name, so no second table is needed. A
    // form that is neither long nor abbreviated falls to the short one below.
    std::snprintf(buf, sizeof buf, "%.3s, %.3s %d, %d", kDayNames[t.tm_wday], kMonthNames[t.tm_mon], t.tm_mday,
                  year);
  } else {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", t.tm_mon + 1, t.tm_mday, year);
  }
  SetPString(result, buf);
}

void IUTimeString(uint32_t dateTime, Boolean wantSeconds, StringPtr result) {
  if (result == nullptr) return;
  struct tm t = LocalOf(dateTime);
  int h12 = t.tm_hour % 12;
  // Hours 0 and 12 both leave 0 and are shown as 12: 0 is 12 AM, 12 is 12 PM, 16 is 4 PM.
  if (h12 == 0) h12 = 12;
  const char* ampm = t.tm_hour < 12 ? "AM" : "PM";
  char buf[40];
  if (wantSeconds) {
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, t.tm_min, t.tm_sec, ampm);
  } else {
    std::snprintf(buf, sizeof buf, "%d:%02d %s", h12, t.tm_min, ampm);
  }
  SetPString(result, buf);
}

void IUDatePString(uint32_t dateTime, DateForm longFlag, StringPtr result, Handle) {
  IUDateString(dateTime, longFlag, result);
}

void IUTimePString(uint32_t dateTime, Boolean wantSeconds, StringPtr result, Handle) {
  IUTimeString(dateTime, wantSeconds, result);
}

int32_t MyWindowsClock() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // The low 32 bits are kept and read as signed, so the value turns negative once the count passes
  // 2^31 ms, about 24.9 days. Take differences in unsigned arithmetic to get across the wrap.
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

void SetFixedDateTime(uint32_t secs) { gFixedSecs = secs; }

}  // namespace tb
