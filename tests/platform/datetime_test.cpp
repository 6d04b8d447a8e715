/*
 * Checks the toolbox's clock and date texts, its string comparison and conversions, and its silent
 * sound calls. The date test runs in a fixture that pins the time zone to UTC, so the expected
 * texts hold on any machine, and puts the old zone back afterwards. The comparison cases go
 * through the Pascal and the C string calls alike, which must agree. The sound test resets the
 * shared play count and result before and after itself.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/toolbox/datetime.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/sound.h"

namespace datetime_test {

namespace {

using namespace tb;

// A Pascal string has its length in byte 0 and no terminator, so the text is the p[0] bytes from p
// + 1.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv; hadTz_ keeps an unset TZ
    // apart from an empty one.
    if (tz) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    SetFixedDateTime(0);
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(DateTimeTest, ClockCountsFrom1970AndTextsFollowTheForms) {
  uint32_t now = 0;
  GetDateTime(&now);
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(std::time(nullptr)), 2.0);
  const uint32_t t = 796487109;  // Wednesday 29 March 1995, 14:25:09 UTC
  Str255 s;
  IUDateString(t, shortDate, s);
  EXPECT_EQ(Text(s), "3/29/1995");
  IUDateString(t, longDate, s);
  EXPECT_EQ(Text(s), "Wednesday, March 29, 1995");
  IUDateString(t, abbrevDate, s);
  EXPECT_EQ(Text(s), "Wed, Mar 29, 1995");
  IUTimeString(t, true, s);
  EXPECT_EQ(Text(s), "2:25:09 PM");
  // Fourteen hours earlier is 00:25:09: the midnight hour is written as 12, and false leaves out
  // the seconds.
  IUTimeString(t - 14 * 3600, false, s);
  EXPECT_EQ(Text(s), "12:25 AM");
  DateTimeRec d{};
  SecondsToDate(t, &d);
  EXPECT_EQ(d.year, 1995);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.dayOfWeek, 4);
  uint32_t back = 0;
  DateToSeconds(&d, &back);
  EXPECT_EQ(back, t);
  SetFixedDateTime(t);
  EXPECT_EQ(ReadDateTime(&now), noErr);
  EXPECT_EQ(now, t);
}

TEST(Intl, CaseAndDiacriticsFollowTheFixedTable) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSens;
    bool diacSens;
    bool equal;
  } cases[] = {
      {"Plan", "PLAN", false, true, true},
      {"Plan", "PLAN", true, true, false},
      {"\xE9t\xE9", "\xC9T\xC9", false, true, true},   // été / ÉTÉ
      {"\xE9t\xE9", "ETE", false, true, false},
      {"\xE9t\xE9", "ETE", false, false, true},
      {"\x9A\xFF", "\x8A\x9F", false, true, true},     // šÿ / ŠŸ
      {"\xDF", "SS", false, false, false},             // ß has no upper case here
      {"ab", "abc", false, false, false},
  };
  for (const auto& c : cases) {
    Str255 a;
    Str255 b;
    CopyCStringToPascal(c.a, a);
    CopyCStringToPascal(c.b, b);
    EXPECT_EQ(EqualString(a, b, c.caseSens, c.diacSens) != 0, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalstring(c.a, c.b, c.caseSens, c.diacSens) != 0, c.equal) << c.a << " / " << c.b;
    // The international compare ignores both case and diacritics, over bytes of given lengths.
    if (!c.caseSens && !c.diacSens) {
      // These calls return 0 for equal, the reverse of EqualString, and take no flags, so they fit
      // only the rows with both flags off.
      EXPECT_EQ(IUMagIDPString(c.a, c.b, static_cast<int16_t>(std::strlen(c.a)), static_cast<int16_t>(std::strlen(c.b)),
                               nullptr) == 0,
                c.equal)
          << c.a << " / " << c.b;
      EXPECT_EQ(IUEqualString(a, b) == 0, c.equal) << c.a << " / " << c.b;
    }
  }
  char text[] = "abc \xE0\xF7\xFF\x9C z";
  // The length leaves out the terminator. 0xE0 drops by 0x20 to 0xC0, but the division sign 0xF7
  // stays although it lies among the small letters, and 0xFF goes to 0x9F.
  UppercaseText(text, static_cast<int16_t>(sizeof text - 1), smSystemScript);
  EXPECT_STREQ(text, "ABC \xC0\xF7\x9F\x8C Z");
}

TEST(Intl, Windows1252AndUtf8RoundTrip) {
  std::string all;
  // Every byte but 0 must survive the trip; lossy starts as true, so the conversion itself has to
  // clear it.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  bool lossy = true;
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all), '_', &lossy), all);
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Win1252ToUtf8(std::string("\x80")), "\xE2\x82\xAC");
  // A code point outside the code page is replaced; a stray byte is kept as a character.
  EXPECT_EQ(Utf8ToWin1252("a\xE4\xB8\xAD" "b", '_', &lossy), "a_b");
  EXPECT_TRUE(lossy);
  // 0xE9 would open a three-byte sequence, but the text ends there, so the byte stays as it is.
  EXPECT_EQ(Utf8ToWin1252("caf\xE9"), "caf\xE9");
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "\xC0\xAF");  // an overlong '/' is not decoded
}

TEST(Intl, PascalAndCStringConversions) {
  char buf[16] = "hello";
  // The conversion works in place: the text moves up one byte to make room for the length, and
  // p2cstr moves it back.
  StringPtr p = c2pstr(buf);
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(std::string(buf + 1, 5), "hello");
  EXPECT_STREQ(p2cstr(p), "hello");
  std::string longText(300, 'x');
  Str255 s;
  // A length byte holds at most 255, so the 300 characters are cut.
  CopyCStringToPascal(longText.c_str(), s);
  EXPECT_EQ(s[0], 255);
}

TEST(Sound, SndPlayIsSilentAndCounted) {
  ResetSoundState();
  char data[4] = {1, 2, 3, 4};
  char* master = data;
  EXPECT_EQ(SndPlay(nullptr, &master, 0), noErr);
  EXPECT_EQ(GetSndPlayCount(), 1);
  SetSndPlayResult(-205);
  EXPECT_EQ(SndPlay(nullptr, &master, 0), -205);
  EXPECT_NE(SndPlay(nullptr, nullptr, 0), noErr);
  int32_t level = 0;
  EXPECT_EQ(GetDefaultOutputVolume(&level), noErr);
  EXPECT_EQ(level, 0x01000100);
  ResetSoundState();
  EXPECT_EQ(GetSndPlayCount(), 0);
}

}  // namespace

}  // namespace datetime_test
