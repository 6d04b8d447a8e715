/*
 * Exercises the base layer's text and sound helpers: numbered strings from resources, error texts,
 * script unescaping, comparison without case, date forms and the sound player. The helpers write
 * into buffers of the caller, so the tests read the buffer as well as the return value, also after
 * a failed call. Tests that need a resource of their own create a resource file in a temporary
 * host folder, add the resource to it, and close the file before the folder is removed. Time zone,
 * fixed clock and sound settings are shared by the whole process, so the fixtures set them before
 * each test and put them back afterwards.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "base/date_texts.h"
#include "base/sounds.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/sound.h"

namespace string_lists_test {

namespace {

TEST(StringLists, ItemsAndTheirFallbacks) {
  char buf[256];
  EXPECT_TRUE(GetIndStr(buf, 801, 2));
  EXPECT_STREQ(buf, "The disk is full.");
  // A failed lookup still fills the buffer: the fallback names resource type, list and item, so
  // list 801, item 99 reads "STR#-801/99" plus a line feed.
  EXPECT_FALSE(GetIndStr(buf, 801, 99));
  EXPECT_STREQ(buf, "STR#-801/99\n");
  EXPECT_FALSE(GetIndStr(buf, 31999, 1));
  EXPECT_STREQ(buf, "STR#-31999/1\n");
  EXPECT_FALSE(GetIndStr(buf, 708, 1));  // an empty item counts as missing
  EXPECT_STREQ(buf, "STR#-708/1\n");
}

TEST(StringLists, ResourceListsOfCStrings) {
  // A list added to the current resource file for the test: "one", "two", and a last item without
  // its terminating zero.
  const char bytes[] = {'o', 'n', 'e', 0, 't', 'w', 'o', 0, 'e', 'n', 'd'};
  // The size is the exact 11 bytes of the array. No zero follows "end", so the reader has to stop
  // at the handle's size.
  tb::Handle h = tb::NewHandle(sizeof bytes);
  std::memcpy(*h, bytes, sizeof bytes);
  char name[] = "/tmp/mxstrfXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  int16_t v = 0;
  int32_t d = 0;
  ASSERT_EQ(tb::HostPathToDirID(name, &v, &d), tb::noErr);
  tb::Str255 file = {4, 'l', 'i', 's', 't'};
  tb::HCreateResFile(v, d, file);
  int16_t ref = tb::HOpenResFile(v, d, file, tb::fsRdWrPerm);
  ASSERT_GT(ref, 0);
  // From here the resource file owns the handle, so the test does not dispose of it.
  tb::AddResource(h, tb::FourCC("STRf"), 7, nullptr);
  char buf[256];
  // Items count from 1, and item 0 is taken as the first one too.
  for (int16_t item : {0, 1}) {
    EXPECT_TRUE(GetStrfText(buf, 7, item));
    EXPECT_STREQ(buf, "one");
  }
  EXPECT_TRUE(GetStrfText(buf, 7, 3));
  EXPECT_STREQ(buf, "end");
  EXPECT_FALSE(GetStrfText(buf, 7, 4));
  EXPECT_STREQ(buf, "STRf-7/4\n");
  // The same number under another resource type is not found; the list was added as 'STRf' only.
  EXPECT_FALSE(GetMstrText(buf, 7, 1));
  EXPECT_STREQ(buf, "MSTR-7/1\n");
  tb::CloseResFile(ref);
  EXPECT_TRUE(emu::RemoveHostTree(name));
}

TEST(StringLists, OSErrorTexts) {
  struct {
    int16_t err;
    int16_t item;
  } table[] = {{-33, 1}, {-34, 2}, {-54, 22}, {-60, 23}, {-61, 24}, {-120, 25}, {-124, 29}, {-903, 30},
               {-915, 33}, {-601, 34}, {-97, 35}, {-98, 36}, {-2802, 37}, {-2817, 41}, {-108, 42},
               {-55, 0}, {0, 0}, {-119, 0}, {5, 0}};
  // Item 0 stands for an error without a text of its own, as for -55 or 5; the error is printed
  // when a row fails.
  for (const auto& row : table) EXPECT_EQ(OSErrTextItem(row.err), row.item) << row.err;
  char buf[256];
  EXPECT_TRUE(GetOSErrText(-34, buf));
  EXPECT_STREQ(buf, "The disk is full.");
  // Dirties the buffer, so the empty text below must come from the call and is not left over.
  buf[0] = 'x';
  EXPECT_FALSE(GetOSErrText(-55, buf));
  EXPECT_STREQ(buf, "");
}

TEST(StringCompare, UnescapeScriptStrings) {
  struct {
    const char* src;
    const char* out;
    int16_t result;
  } table[] = {
      {"a\\qb", "aqb", -1111},      {"a\\\\b", "a\\b", 0},      {"x\\ny\\Nz", "x\ry\rz", 0},
      {"\\t\\T", "\t\t", 0},         {"end\\", "end", -1111},    {"plain", "plain", 0},
      {"\\\\\\q", "\\q", -1111},
  };
  for (const auto& row : table) {
    char out[64];
    // -1111 reports an unknown escape or a lone backslash at the end, but the text is still
    // written without that backslash. Three backslashes and a q give a backslash, then q, and
    // -1111.
    EXPECT_EQ(UnescapeQZLStr(row.src, out, 0, 0), row.result) << row.src;
    EXPECT_STREQ(out, row.out) << row.src;
  }
  char out[4];
  EXPECT_EQ(UnescapeQZLStr(nullptr, out, 0, 0), 0);
}

TEST(StringCompare, BlankControlCharactersAndCompareWithoutCase) {
  // The literals are split because a hex escape takes in all hex digits that follow: "\x01e" would
  // be one character. Tab and line feed survive the call, while the carriage return, 01 and CA
  // turn into blanks.
  char text[] = "a\tb\nc\rd\x01" "e\xCA" "f";
  BlankCtrlChars(text, 0, 0, 0);
  EXPECT_STREQ(text, "a\tb\nc d e f");
  // E9 and C9 are the small and capital e with acute accent in Windows Latin 1, so case folding
  // has to reach beyond ASCII.
  EXPECT_TRUE(EqualStrNoCase("Wall \xE9", "WALL \xC9"));
  EXPECT_FALSE(EqualStr("Wall", "WALL"));
  EXPECT_TRUE(EqualStr("Wall", "Wall"));
  // This one answers yes or no, with 0 for different; CompareStrNoCase gives an order, with 0 for
  // equal.
  EXPECT_EQ(SameStrNoCase("abc", "ABD"), 0);
  EXPECT_LT(CompareStrNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareStrNoCase("abcd", "ABC"), 0);
  EXPECT_EQ(CompareStrNoCase("ABC", "abc"), 0);
  char up[] = "m\xE4rz";
  UpperStr(up);
  EXPECT_STREQ(up, "M\xC4RZ");
}

class DateTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied at once, since setenv may invalidate the pointer that getenv returned.
    if (tz) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    // The C library rereads TZ here; without the call it could go on using UTC.
    tzset();
    tb::SetFixedDateTime(0);
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(DateTexts, FormsOfDatesAndTimes) {
  // The value counts seconds from 1970 in UTC: 9218 whole days and 51909 seconds, which is
  // 14:25:09.
  const uint32_t t = 796487109;  // Wednesday 29 March 1995, 14:25:09
  char date[256];
  char time[256];
  GetDateTimeStr(t, 1, date, time);
  EXPECT_STREQ(date, "Wednesday, March 29, 1995");
  EXPECT_STREQ(time, "2:25 PM");
  GetDateTimeStr(t, 0, date, time);
  EXPECT_STREQ(date, "3/29/1995");
  EXPECT_STREQ(time, "2:25:09 PM");
  GetDateTimeStr(t, 3, date, nullptr);
  EXPECT_STREQ(date, "Wed, Mar 29, 1995");
  char line[256] = "Started: ";
  AppendDateTime(t, line);
  EXPECT_STREQ(line, "Started: Wed, Mar 29, 1995  2:25:09 PM");
  // The whole stays inside 256 bytes.
  std::string full(250, 'x');
  std::strcpy(line, full.c_str());
  // The date and time need 29 characters but only 5 fit behind the 250, so the text is cut at 255
  // plus the terminating zero.
  AppendDateTime(t, line);
  EXPECT_EQ(std::strlen(line), 255u);
  tb::SetFixedDateTime(t);
  char buf[256];
  // Month, day and minutes since midnight go in without a year. The year comes from the fixed
  // clock: 1085 minutes on 24 December give 6:05 PM on a Sunday in 1995.
  EXPECT_STREQ(FormatDayTime(12, 24, 18 * 60 + 5, buf), "Sun, Dec 24, 1995\n6:05:00 PM");
  EXPECT_STREQ(GetTodayStr(buf), "Wednesday, March 29, 1995");
  std::string c = GetCTimeStr();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), '\n');
}

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::ResetSoundState();
    tb::ResetSysBeepCount();
    EnableSounds(true);
    // A sound 'snd ' 1001 in a resource file of the test.
    ASSERT_NE(mkdtemp(dir_), nullptr);
    int16_t v = 0;
    int32_t d = 0;
    ASSERT_EQ(tb::HostPathToDirID(dir_, &v, &d), tb::noErr);
    tb::Str255 file = {3, 's', 'n', 'd'};
    tb::HCreateResFile(v, d, file);
    ref_ = tb::HOpenResFile(v, d, file, tb::fsRdWrPerm);
    ASSERT_GT(ref_, 0);
    tb::Handle h = tb::NewHandle(8);
    std::memset(*h, 1, 8);
    tb::AddResource(h, tb::FourCC("snd "), 1001, nullptr);
  }
  void TearDown() override {
    // The file is closed before its folder is deleted.
    tb::CloseResFile(ref_);
    EnableSounds(true);
    tb::ResetSoundState();
    EXPECT_TRUE(emu::RemoveHostTree(dir_));
  }
  // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
  // holds the folder's path.
  char dir_[32] = "/tmp/mxsndXXXXXX";
  int16_t ref_ = 0;
};

TEST_F(Sounds, PlayBeepOrStaySilent) {
  // Sound 1 is the resource 1001, so the number passed is the resource ID less 1000.
  PlaySnd(1);
  EXPECT_EQ(tb::GetSndPlayCount(), 1);
  EXPECT_EQ(tb::GetSysBeepCount(), 0);
  PlaySnd(2);  // no such sound
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  tb::SetSndPlayResult(-205);
  PlaySnd(1);  // cannot be played
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  tb::SetSndPlayResult(0);
  tb::SetDefaultOutputVolume(0);
  PlaySnd(1);  // volume 0: silent, no beep
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  EXPECT_EQ(tb::GetSndPlayCount(), 2);
  // The volume is up again before sounds are switched off, so the missing beep for the absent
  // sound 2 can only come from the switch.
  tb::SetDefaultOutputVolume(0x01000100);
  EnableSounds(false);
  PlaySnd(2);
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  EXPECT_FALSE(SoundsEnabled());
}

}  // namespace

}  // namespace string_lists_test
