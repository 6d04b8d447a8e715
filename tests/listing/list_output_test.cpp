// The listing output channel and its cells: texts placed at columns (padding led by a column mark,
// cut texts ending in the truncation mark, numbers aligned on the decimal character), the line's
// bound on every appending path, the text file conversions, value texts and unit texts, the cell
// writer with its break, no-write and write-error handling, and the spill of a full window to a file.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "library/loaded_lib.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "list_texts_fixture.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "base/core_hooks.h"

namespace list_output_test {

namespace {

using list_texts_fixture::ListFiles;

constexpr char kMark = '\x85';

class ListChannel : public ListFiles {
 protected:
  void SetUp() override {
    ListFiles::SetUp();
    InitNumberTexts();
    LocaleChars chars = GetLocaleChars();
    chars.truncMark = kMark;
    SetLocaleChars(chars);
    savedInterval_ = GetBreakInterval();
    SetBreakInterval(-1);  // every break test polls
    ASSERT_TRUE(OpenListOutput(nullptr, 0));
  }
  void TearDown() override {
    SetBreakInterval(savedInterval_);
    CloseListOutput();
    ResetLocaleSettings();
    InitNumberTexts();
    ListFiles::TearDown();
  }
  static std::string Line() { return ListLine(); }
  int32_t savedInterval_ = 0;
};

void SetDecimals(int16_t d, int16_t unit = 1) {
  UnitPrefs u = GetWorkingUnits();
  u.lengthDecimals = d;
  u.lengthUnit = unit;
  SetWorkingUnits(u);
}

TEST_F(ListChannel, TextsArePlacedAtTheirColumns) {
  // Three letters at column 10 of an empty line: nine characters of padding led by the column mark.
  PutListText(10, "abc", false);
  EXPECT_EQ(Line(), "\t        abc");

  // A text at column 6 over 8 characters placed without keep: cut to 4 ending in the mark.
  ClearListLine();
  PutListText(1, "abcdefgh", false);
  PutListText(6, "XY", false);
  EXPECT_EQ(Line(), std::string("abc") + kMark + "\tXY");
  EXPECT_EQ(Line().find("XY"), 5u) << "the text starts in column 6";

  // The same over a text placed with keep: it moves right behind one column mark, to column 10.
  ClearListLine();
  PutListText(1, "abcdefgh", true);
  PutListText(6, "XY", false);
  EXPECT_EQ(Line(), "abcdefgh\tXY");

  // A text touching the previous one: the previous is one character shorter, ending in the mark.
  ClearListLine();
  PutListText(1, "abcde", false);
  PutListText(6, "XY", false);
  EXPECT_EQ(Line(), std::string("abc") + kMark + "\tXY");

  // Columns 2 and 3 over a text: the text starts one column further.
  ClearListLine();
  PutListText(1, "abcdef", false);
  PutListText(3, "XY", false);
  EXPECT_EQ(Line(), std::string("a") + kMark + "\tXY");

  // Right and centred placing.
  ClearListLine();
  PutListTextRight(10, "abc", false);
  EXPECT_EQ(Line().find("abc"), 6u) << "ends in column 9";
  ClearListLine();
  PutListTextCentre(10, "abcd", false);
  EXPECT_EQ(Line().find("abcd"), 7u) << "starts in column 8";
}

TEST_F(ListChannel, NumbersAreAlignedOnTheirDecimalPoint) {
  PutListNumber(20, "12.50", true);
  EXPECT_EQ(Line().find('.'), 18u) << "the point in column 19";
  ClearListLine();
  PutListNumber(20, "125", true);
  EXPECT_EQ(Line().size(), 18u) << "the integer ends in column 18";
  EXPECT_EQ(Line().substr(15), "125");
  EXPECT_EQ(ListOut().keep, 1);
}

TEST_F(ListChannel, AnEmptyOrTooLongTextChangesOnlyTheKeepFlag) {
  PutListText(1, "ab", false);
  PutListText(5, "", true);
  EXPECT_EQ(Line(), "ab");
  EXPECT_EQ(ListOut().keep, 1);
  PutListText(1020, "abcd", false);
  EXPECT_EQ(Line(), "ab");
  EXPECT_EQ(ListOut().keep, 0);
}

// From a line of 1020 characters no path grows the line past 1022 characters.
TEST_F(ListChannel, NoAppendingPathPassesTheLinesEnd) {
  const std::string full(1020, 'x');
  const std::string longText(300, 'y');
  struct Case {
    const char* what;
    void (*append)(const std::string& t);
  } const cases[] = {
      {"text at the end", [](const std::string& t) { PutListText(1, t.c_str(), false); }},
      {"short text at the end", [](const std::string&) { PutListText(0, "abc", false); }},
      {"text over a kept one", [](const std::string&) { PutListText(1019, "abc", false); }},
      {"append", [](const std::string& t) { AppendListLine(t.c_str()); }},
      {"short append", [](const std::string&) { AppendListLine("abc"); }},
      {"set", [](const std::string&) { SetListLine(std::string(1023, 'z').c_str()); }},
      {"fill", [](const std::string&) { FillListLine('=', 2000); }},
      {"column marks", [](const std::string&) { AppendColMarks(nullptr, 5); }},
      {"unit", [](const std::string&) { AppendListUnit(nullptr, "  abc"); }},
      {"times sign", [](const std::string&) { AppendTimesSep(nullptr); AppendTimesSep(nullptr); }},
      {"cell separators", [](const std::string&) { for (int i = 0; i < 5; ++i) AppendCellSep(); }},
      {"string list item", [](const std::string&) { PutListIndStr(true, 709, 1); }},
      {"cell", [](const std::string& t) { PutListCell(t.c_str(), 40); }},
  };
  for (const Case& c : cases) {
    PutListText(1, full.c_str(), true);  // kept: the next text is never cut back into it
    ASSERT_EQ(Line().size(), 1020u) << c.what;
    c.append(longText);
    EXPECT_LE(Line().size(), 1022u) << c.what;
    ClearListLine();
  }
  // A cell that passes the end is cut, ending in the mark; later cells stay empty.
  PutListCell(full.c_str(), 0);
  PutListCell("abcdef", 1);
  EXPECT_EQ(Line().size(), 1022u);
  EXPECT_EQ(Line().back(), kMark);
  PutListCell("more", 2);
  EXPECT_EQ(Line().size(), 1022u);
  // Texts given to the value-text forms stay within their buffers.
  char dst[kListTextSize];
  std::memset(dst, 'u', 254);
  dst[254] = '\0';
  AppendColMarks(dst, 3);
  AppendListUnit(dst, "m2");
  AppendTimesSep(dst);
  EXPECT_LE(std::strlen(dst), static_cast<size_t>(kListTextSize - 1));
}

TEST_F(ListChannel, UnitAndSeparatorTexts) {
  char dst[kListTextSize] = "12.00";
  AppendListUnit(dst, "   ");
  EXPECT_STREQ(dst, "12.00") << "a blank unit adds nothing";
  AppendListUnit(dst, "  m2");
  EXPECT_STREQ(dst, "12.00\tm2");
  char size[kListTextSize] = "90";
  AppendTimesSep(size);  // " x ": its blanks become column marks
  EXPECT_STREQ(size, "90\tx\t");
  AddStrList(511, std::vector<std::string>(35, ""));
  char none[kListTextSize] = "90";
  AppendTimesSep(none);
  EXPECT_STREQ(none, "90") << "an empty sign adds nothing";
}

TEST_F(ListChannel, RulesFillAndEndTheLine) {
  // Without a window or a file the ended line is kept.
  PutListRule(1, 5);
  EXPECT_EQ(Line(), "=====");
  PutListRule(2, 3);
  EXPECT_EQ(Line(), "---");
}

TEST_F(ListChannel, UnitTextsAndPartNames) {
  char unit[12] = "";
  GetListUnitText(unit, 9, 2);
  EXPECT_STREQ(unit, "m\xB2");
  SetDecimals(2, 6);
  GetListUnitText(unit, 9, 2);
  EXPECT_STREQ(unit, "sq ft");
  SetDecimals(2, 1);
  char v[12], a[12], l[12], g[12];
  GetListUnitTexts(v, a, l, g, nullptr, nullptr);
  EXPECT_STREQ(v, "m\xB3");
  EXPECT_STREQ(l, "m");
  EXPECT_STREQ(g, "\xB0");

  char name[kListTextSize];
  GetLibPartListName(0, 1, name);
  EXPECT_STREQ(name, "Door");
  GetLibPartListName(CountLoadedLibParts() + 1, 2, name);
  EXPECT_STREQ(name, "Window");
  GetLibPartListName(0, 3, name);
  EXPECT_STREQ(name, "Noimage");

  // A unit of 15 characters gives its first 11; an empty part name item gives "Noimage".
  AddStrList(513, {"a-unit-of-15-ch", "", "", "", "", "", "", "", "", "", ""});
  GetListUnitText(unit, 11, 1);
  EXPECT_STREQ(unit, "a-unit-of-1");
  AddStrList(510, {"", "", "", "", ""});
  GetLibPartListName(0, 1, name);
  EXPECT_STREQ(name, "Noimage");
}

TEST_F(ListChannel, WindowTextIsWrittenAsPlainOrTabSeparatedText) {
  const std::string text = "word\t    7\r\t   ab  c\rend";
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(text.size()));
  std::memcpy(*h, text.data(), text.size());
  struct Case {
    int16_t kind;
    const char* want;
  } const cases[] = {
      {34, "word     7\r\n    ab  c\r\nend"},
      {37, "word\t7\r\n\tab  c\r\nend"},
  };
  for (const Case& c : cases) {
    const std::string name = "kind" + std::to_string(c.kind) + ".txt";
    const int16_t ref = OpenFile(name, tb::fsWrPerm);
    ASSERT_NE(ref, 0);
    EXPECT_EQ(WriteListTextFile(h, ref, c.kind), 0);
    tb::FSClose(ref);
    EXPECT_EQ(Read(name), c.want) << c.kind;
  }
  // Nothing to write.
  EXPECT_EQ(WriteListTextFile(nullptr, 0, 34), 0);
  // A file that cannot be written gives the error.
  const int16_t ro = OpenFile("ro.txt", tb::fsRdPerm);
  ASSERT_NE(ro, 0);
  EXPECT_NE(WriteListTextFile(h, ro, 37), 0);
  tb::FSClose(ro);
  // No memory for the work buffer.
  tb::SetMemoryCeiling(1);
  const int16_t err = WriteListTextFile(h, ro, 34);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(err, -108);
  tb::DisposeHandle(h);
}

TEST_F(ListChannel, ValueTexts) {
  char buf[256];
  SetDecimals(2);
  EXPECT_STREQ(ListAreaStr(buf, 2.0), "2.00");
  EXPECT_STREQ(ListVolumeStr(buf, 1.0), "1.00");
  EXPECT_STREQ(ListLengthStr("m", buf, 1.5), "1.50\tm");
  EXPECT_STREQ(ListLengthStr("", buf, 1.5), "1.50");
  SetDecimals(2, 2);  // centimetres: listings still show metres
  EXPECT_STREQ(ListLengthStr(nullptr, buf, 1.5), "1.50");
  SetDecimals(2, 5);
  EXPECT_STREQ(ListAreaStr(buf, 2.0), "21.53");
  SetDecimals(3, 5);
  EXPECT_STREQ(ListVolumeStr(buf, 1.0), "35.315");
  EXPECT_EQ(std::string(ListLengthStr("m", buf, 1.0)).find('\t'), std::string::npos) << "imperial: no unit text";

  struct Trim {
    const char* in;
    const char* out;
  } const trims[] = {{"  ab c  ", "ab c"}, {"   ", ""}, {"", ""}, {"\tx\t", "\tx\t"}};
  for (const Trim& t : trims) EXPECT_STREQ(TrimBlanks(t.in, buf), t.out) << t.in;
  EXPECT_STREQ(CopyListStr("copy", buf), "copy");

  struct Step {
    int16_t entry, pos, centre, next;
  } const steps[] = {{125, 10, 16, 22}, {-25, 10, 9, 8}, {0, 3, 3, 3}};
  for (const Step& s : steps) {
    int16_t pos = s.pos;
    EXPECT_EQ(NextColumnPos(s.entry, &pos), s.centre) << s.entry;
    EXPECT_EQ(pos, s.next) << s.entry;
  }
}

TEST_F(ListChannel, CellsMakeOneSpreadsheetRowPerLine) {
  StartAlertRig();
  ClearShownAlerts();
  const int16_t ref = OpenFile("cells.txt", tb::fsWrPerm);
  ASSERT_NE(ref, 0);
  // The channel opened on the file, as a listing run opens it.
  CloseListOutput();
  ASSERT_TRUE(OpenListOutput(nullptr, ref));
  PutListCell("a", 0);
  PutListCell("b", 2);
  PutListCell("c", 2);
  EndListLine();
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(ListOut().curCell, 0);
  // Tabs and line ends of a text would split the row.
  PutListCell("x\ty\rz\n", 0);
  PutListCell("w", 1);
  EndListLine();
  // No-write: the row goes, nothing is written.
  ListOut().noWrite = 1;
  PutListCell("hidden", 0);
  PutListCell("q", 3);
  EndListLine();
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(ListOut().curCell, 0);
  ListOut().noWrite = 0;
  // After a break every row is dropped.
  CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.pollUserBreak = [] { return true; };
  SetCoreHooks(hooks);
  PutListCell("broken", 0);
  EndListLine();
  SetCoreHooks(saved);
  EXPECT_EQ(ListOut().breakFlag, 1);
  PutListCell("later", 0);
  EndListLine();
  tb::FSClose(ref);
  EXPECT_EQ(Read("cells.txt"), "a\t\tbc\r\nx y z \tw\r\n");
  EXPECT_TRUE(ShownAlerts().empty());
  StopAlertRig();
}

// A write error on the first line: one alert (708/12), later lines are not written, the file stays
// open for its owner.
TEST_F(ListChannel, AWriteErrorAlertsOnce) {
  StartAlertRig();
  ClearShownAlerts();
  const int16_t ref = OpenFile("ro.txt", tb::fsRdPerm);
  ASSERT_NE(ref, 0);
  // The channel opened on the file, as a listing run opens it.
  CloseListOutput();
  ASSERT_TRUE(OpenListOutput(nullptr, ref));
  for (int i = 0; i < 3; ++i) {
    PutListCell("row", 0);
    EndListLine();
  }
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ListOut().fileRef, 0);
  EXPECT_NE(ListOut().writeErr, 0);
  EXPECT_EQ(tb::FSClose(ref), tb::noErr) << "the channel did not close the owner's file";
  StopAlertRig();
}

TEST_F(ListChannel, WriteLineCRLFWritesAFullLine) {
  const int16_t ref = OpenFile("full.txt", tb::fsWrPerm);
  ASSERT_NE(ref, 0);
  const std::string full(kListLineMax, 'f');
  int16_t fileRef = ref;
  WriteLineCRLF(&fileRef, full.c_str());
  tb::FSClose(ref);
  EXPECT_EQ(Read("full.txt"), full + "\r\n");
}

}  // namespace

}  // namespace list_output_test
