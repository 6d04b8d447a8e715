/*
 * Reads the clocks and turns clock values into date and time texts. DateText and TimeText have the
 * toolbox write a Pascal string and convert it to a C string; the public functions choose the form
 * and join the pieces. AppendBounded does the joining and cuts the result to fit 256 bytes.
 */
#include "base/date_texts.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/toolbox/datetime.h"
#include "platform/toolbox/intl.h"

namespace {

constexpr size_t kBufSize = 256;

// The buffer must already hold a terminated string. With 250 characters in it, room is 5, so
// longer text is cut and the terminator lands on byte 255.
void AppendBounded(char* buf, const char* text) {
  size_t have = std::strlen(buf);
  if (have >= kBufSize - 1) return;
  const size_t room = kBufSize - 1 - have;
  const size_t len = strnlen(text, room);
  std::memcpy(buf + have, text, len);
  buf[have + len] = '\0';
}

void DateText(uint32_t clock, tb::DateForm form, char* out) {
  tb::Str255 s;
  tb::IUDateString(clock, form, s);
  tb::CopyPascalStringToC(s, out);
}

void TimeText(uint32_t clock, bool seconds, char* out) {
  tb::Str255 s;
  tb::IUTimeString(clock, seconds ? 1 : 0, s);
  tb::CopyPascalStringToC(s, out);
}

}  // namespace

int32_t GetMsClock() { return tb::MyWindowsClock(); }

int64_t GetMsClock64() {
  using Clock = std::chrono::steady_clock;
  // Set on the first call, so stamps can be compared only within one run of the program.
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() + 1;
}

int32_t GetTime() { return static_cast<int32_t>(std::time(nullptr)); }

const char* GetCTimeStr() {
  // One buffer serves every call: the next call overwrites the text returned earlier.
  static char text[64];
  time_t now = std::time(nullptr);
  if (ctime_r(&now, text) == nullptr) text[0] = 0;
  return text;
}

char* GetTodayStr(char* buf) {
  uint32_t now = 0;
  tb::ReadDateTime(&now);
  DateText(now, tb::longDate, buf);
  return buf;
}

char* FormatDayTime(int16_t month, int16_t day, int16_t minutes, char* buf) {
  uint32_t now = 0;
  tb::GetDateTime(&now);
  tb::DateTimeRec d{};
  tb::SecondsToDate(now, &d);
  d.month = month;
  d.day = day;
  // 815 minutes become hour 13 and minute 35.
  d.hour = static_cast<int16_t>(minutes / 60);
  d.minute = static_cast<int16_t>(minutes % 60);
  d.second = 0;
  uint32_t secs = 0;
  tb::DateToSeconds(&d, &secs);
  char part[256];
  DateText(secs, tb::abbrevDate, part);
  buf[0] = 0;
  AppendBounded(buf, part);
  AppendBounded(buf, "\n");
  TimeText(secs, true, part);
  AppendBounded(buf, part);
  return buf;
}

void AppendDateTime(uint32_t clock, char* buf) {
  char part[256];
  DateText(clock, tb::abbrevDate, part);
  AppendBounded(buf, part);
  AppendBounded(buf, "  ");
  TimeText(clock, true, part);
  AppendBounded(buf, part);
}

void GetDateTimeStr(uint32_t clock, int16_t form, char* dateBuf, char* timeBuf) {
  if (dateBuf != nullptr) {
    tb::DateForm f = form <= 0 ? tb::shortDate : (form <= 2 ? tb::longDate : tb::abbrevDate);
    DateText(clock, f, dateBuf);
  }
  if (timeBuf != nullptr) TimeText(clock, form != 1, timeBuf);
}
