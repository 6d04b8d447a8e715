/*
 * Checks how a script is chosen for a text and how characters are translated between the Macintosh
 * and Windows sets. A font script file is read line by line into a default script and a packed
 * list of font names; lookups lead from a font or character set to a script, and a script with a
 * target platform selects a 256-byte character table. The list, the plan fonts and the current
 * table are shared state, so the fixture sets them up again after each test.
 */
#include "base/code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace code_pages_test {

namespace {

class CodePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tb::noErr, tb::OpenProgramResFiles());
    InitFontScripts();
  }
  void TearDown() override {
    DisposeFontScripts();
    // UseFontScripts installs a list that later tests would otherwise find, so it is dropped
    // before the scripts are set up again.
    DisposeFontScriptList();
    InitFontScripts();
  }

  // A handle holding the text, for the parser.
  static tb::Handle TextHandle(const std::string& text) {
    // The text is stored without a closing zero, so the parser has to stop at the size it is
    // given. The caller disposes of the handle.
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    return h;
  }

  // The entries of a font-script list as "name=script;" texts.
  static std::string ListEntries(tb::Handle list) {
    std::string out;
    int32_t used, count;
    std::memcpy(&used, *list, 4);
    std::memcpy(&count, *list + 4, 4);
    // Entries start behind the two 4-byte head fields and are packed: name, zero, 2-byte script.
    // "Arial CE" takes 8 + 3 = 11 bytes, so scripts can sit at odd offsets and are read with
    // memcpy.
    int32_t p = 8;
    for (int32_t i = 0; i < count; i++) {
      const char* name = *list + p;
      int16_t script;
      std::memcpy(&script, name + std::strlen(name) + 1, 2);
      out += std::string(name) + "=" + std::to_string(script) + ";";
      p += static_cast<int32_t>(std::strlen(name)) + 3;
    }
    // The stored used size counts the 8 head bytes too, so the walk must end exactly on it.
    EXPECT_EQ(used, p);
    return out;
  }
};

TEST_F(CodePagesTest, StoredDataRules) {
  EXPECT_FALSE(IsKnownFileVersion(4099));
  EXPECT_TRUE(IsKnownFileVersion(4100));
  EXPECT_TRUE(IsKnownFileVersion(5100));
  EXPECT_FALSE(IsKnownFileVersion(5101));
  EXPECT_TRUE(IsKnownLibHdrVersion(14));
  EXPECT_FALSE(IsKnownLibHdrVersion(15));

  // The stored value is big-endian; read on this host its bytes come reversed.
  const unsigned char epoch1970[4] = {0x7C, 0x25, 0xB0, 0x80};  // 2082844800
  uint32_t stored;
  std::memcpy(&stored, epoch1970, 4);
  EXPECT_EQ(0u, ConvMacTime(stored));
  EXPECT_EQ(0u, ConvMacTime(0));
  const unsigned char later[4] = {0x7C, 0x25, 0xB0, 0x80 + 61};
  std::memcpy(&stored, later, 4);
  EXPECT_EQ(61u, ConvMacTime(stored));
}

TEST_F(CodePagesTest, CharsetTableLookups) {
  EXPECT_EQ(0, FontIdToCharset(3));
  EXPECT_EQ(128, FontIdToCharset(16384));
  EXPECT_EQ(204, FontIdToCharset(19967));
  EXPECT_EQ(238, FontIdToCharset(31000));
  EXPECT_EQ(0, FontIdToCharset(32767));  // beyond the last row: the first row
  EXPECT_EQ(7, CharsetToScript(204));
  EXPECT_EQ(2, CharsetToScript(136));  // the first row with that character set
  // Values without a row give 0 instead of an error, in both directions.
  EXPECT_EQ(0, CharsetToScript(99));
  EXPECT_EQ(161, ScriptToCharset(6));
  EXPECT_EQ(0, ScriptToCharset(99));
}

TEST_F(CodePagesTest, FontToScriptOfVectorAndUnknownFonts) {
  // A vector font without a stored script takes the script of its id range.
  EXPECT_EQ(7, FontToScript(static_cast<int16_t>(-19500)));
  EXPECT_EQ(0, FontToScript(static_cast<int16_t>(-100)));
  // -32768 has no positive int16 counterpart, so this id cannot simply be negated; it must still
  // give script 0.
  EXPECT_EQ(0, FontToScript(INT16_MIN));
  // A font the font module does not know: the first row's script.
  EXPECT_EQ(0, FontToScript(20000));
}

TEST_F(CodePagesTest, ReadTextLineHandlesEveryLineEnd) {
  // CR, LF and CR LF each end one line, but LF CR are two ends with an empty line between. The
  // 601-character line is cut to the 511 that fit in the buffer with a zero, and its rest is
  // skipped. The last line needs no end.
  const std::string text = "a\rb\nc\r\nd\n\re" + std::string(600, 'x') + "\nlast";
  int32_t pos = 0;
  char line[512];
  std::string lines;
  while (ReadTextLine(text.data(), static_cast<int32_t>(text.size()), &pos, line)) lines += std::string(line) + "|";
  EXPECT_EQ("a|b|c|d||e" + std::string(510, 'x') + "|last|", lines);
  EXPECT_EQ(static_cast<int32_t>(text.size()), pos);
}

TEST_F(CodePagesTest, ParseFontScriptLineAndNumbers) {
  char name[256];
  int16_t script = -1;
  ASSERT_TRUE(ParseFontScriptLine("\"Times New Roman\" 0", name, &script));
  EXPECT_STREQ("Times New Roman", name);
  EXPECT_EQ(0, script);
  EXPECT_FALSE(ParseFontScriptLine("Times 0", name, &script));
  EXPECT_FALSE(ParseFontScriptLine("\"Times\" none", name, &script));
  EXPECT_FALSE(ParseFontScriptLine("\"Times 7", name, &script));
  // 300 letters are cut to 255 plus the zero, and the script behind the closing quote is still
  // found.
  const std::string longName = "\"" + std::string(300, 'n') + "\" 6";
  ASSERT_TRUE(ParseFontScriptLine(longName.c_str(), name, &script));
  EXPECT_EQ(255u, std::strlen(name));
  EXPECT_EQ(6, script);

  int16_t n = 0;
  EXPECT_TRUE(ParseFirstNumber("script 29;", &n));
  EXPECT_EQ(29, n);
  EXPECT_FALSE(ParseFirstNumber("none", &n));
  // 99999 does not fit in an int16 and is refused, not cut down.
  EXPECT_FALSE(ParseFirstNumber("99999", &n));
}

TEST_F(CodePagesTest, ParseFontScriptsReadsDefaultAndEntries) {
  tb::Handle text = TextHandle(
      "! font scripts\r\n.DEFAULTSCRIPT\r\n! the default\r\n29\r\n"
      ".FONTSCRIPTS\n\"Arial CE\" 29\n! comment\n\"Arial Cyr\" 7\nend of list\n\"Ignored\" 6\n");
  tb::Handle list = nullptr;
  int16_t def = -1;
  // Comment lines are skipped in both sections. The first line that is no entry ends the list, so
  // "Ignored" is never read.
  ASSERT_TRUE(ParseFontScripts(text, tb::GetHandleSize(text), &list, &def));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(29, def);
  EXPECT_EQ("Arial CE=29;Arial Cyr=7;", ListEntries(list));
  tb::DisposeHandle(list);
  tb::DisposeHandle(text);

  // A default script line without digits fails and leaves no list.
  text = TextHandle(".DEFAULTSCRIPT\nnone\n.FONTSCRIPTS\n\"A\" 1\n");
  // A non-null start value shows that a failed parse really sets the list to null. It is never
  // followed.
  list = reinterpret_cast<tb::Handle>(1);
  EXPECT_FALSE(ParseFontScripts(text, tb::GetHandleSize(text), &list, &def));
  EXPECT_EQ(nullptr, list);
  tb::DisposeHandle(text);
}

TEST_F(CodePagesTest, AFontScriptFileSetsTheDefaultScriptAndList) {
  tb::Handle text = TextHandle(".DEFAULTSCRIPT\n29\n.FONTSCRIPTS\n\"Arial CE\" 29\n\"Arial Cyr\" 7\n");
  ASSERT_TRUE(UseFontScripts(text, tb::GetHandleSize(text)));
  EXPECT_EQ(29, GetDefaultFontScript());
  EXPECT_EQ(29, GetCurrentCharTable()->script);
  EXPECT_EQ(2, CountFontScriptEntries());
  int16_t script = -1;
  ASSERT_TRUE(LookupFontScriptEntry("Arial Cyr", &script));
  EXPECT_EQ(7, script);
  // The whole name must match; "Arial" is only the start of two entries.
  EXPECT_FALSE(LookupFontScriptEntry("Arial", &script));
  tb::DisposeHandle(text);

  // A file that does not parse changes nothing.
  text = TextHandle(".DEFAULTSCRIPT\n!\nnone\n");
  EXPECT_FALSE(UseFontScripts(text, tb::GetHandleSize(text)));
  EXPECT_EQ(29, GetDefaultFontScript());
  EXPECT_EQ(2, CountFontScriptEntries());
  tb::DisposeHandle(text);
}

TEST_F(CodePagesTest, FontScriptListGrowsByBlocks) {
  std::string file = ".DEFAULTSCRIPT\n0\n.FONTSCRIPTS\n";
  std::string expected;
  // 300 entries of 12 + 20 characters, 1 to 3 digits and 3 more bytes come to 11298 bytes with the
  // head. This is more than two blocks of 4096, so the list has to grow while it is filled.
  for (int i = 0; i < 300; i++) {
    std::string name = "Font number " + std::to_string(i) + std::string(20, 'z');
    file += "\"" + name + "\" " + std::to_string(i % 30) + "\r";
    expected += name + "=" + std::to_string(i % 30) + ";";
  }
  tb::Handle text = TextHandle(file);
  tb::Handle list = nullptr;
  int16_t def = -1;
  ASSERT_TRUE(ParseFontScripts(text, tb::GetHandleSize(text), &list, &def));
  EXPECT_EQ(expected, ListEntries(list));
  EXPECT_EQ(0, tb::GetHandleSize(list) % 4096);
  tb::DisposeHandle(list);
  tb::DisposeHandle(text);
}

TEST_F(CodePagesTest, PlanFontScriptsAreFoundById) {
  int16_t script = -1;
  EXPECT_FALSE(FindFontScript(5, &script));
  ASSERT_TRUE(AddPlanFontScript(5, 29));
  ASSERT_TRUE(AddPlanFontScript(9, 7));
  ASSERT_TRUE(FindFontScript(9, &script));
  EXPECT_EQ(7, script);
  ASSERT_TRUE(FindFontScript(5, &script));
  EXPECT_EQ(29, script);
  ClearPlanFontScripts();
  EXPECT_FALSE(FindFontScript(5, &script));
}

TEST_F(CodePagesTest, RomanTablesConvertBetweenTheCharacterSets) {
  CharTable toWin = {};
  // A zeroed table already carries script 0, yet it must be filled here and not be taken as built.
  BuildCharTable(0, kPlatformWin, &toWin);
  EXPECT_EQ(0xE9, toWin.table[0x8E]);
  for (int b = 0; b < 128; b++) ASSERT_EQ(b, toWin.table[b]);
  CharTable toMac = {};
  BuildCharTable(0, kPlatformMac, &toMac);
  EXPECT_EQ(0x8E, toMac.table[0xE9]);
  CharTable toMacU = {};
  BuildCharTable(0, kPlatformUnix, &toMacU);
  EXPECT_EQ(0, std::memcmp(toMac.table, toMacU.table, 256));
}

TEST_F(CodePagesTest, EveryTableRoundTripsThePrintableRange) {
  for (int16_t script : {0, 6, 7, 29}) {
    CharTable toWin = {}, toMac = {};
    BuildCharTable(script, kPlatformWin, &toWin);
    BuildCharTable(script, kPlatformMac, &toMac);
    int changed = 0;
    for (int b = 32; b < 256; b++) {
      ASSERT_EQ(b, toWin.table[toMac.table[b]]) << "script " << script << " byte " << b;
      ASSERT_EQ(b, toMac.table[toWin.table[b]]) << "script " << script << " byte " << b;
      // A table that changes nothing would pass the round trip as well, so the bytes that do
      // change are counted.
      changed += toWin.table[b] != b;
    }
    EXPECT_GT(changed, 20) << "script " << script;  // the table came from its resource
  }
  // Scripts with an empty table, or none, pass texts unchanged.
  for (int16_t script : {1, 25, 99}) {
    CharTable t = {};
    BuildCharTable(script, kPlatformWin, &t);
    for (int b = 0; b < 256; b++) ASSERT_EQ(b, t.table[b]) << "script " << script;
  }
}

TEST_F(CodePagesTest, BuildingTheSameTableAgainKeepsIt) {
  CharTable t = {};
  BuildCharTable(0, kPlatformWin, &t);
  t.table[0x8E] = 0x11;  // a reload would bring back 0xE9
  BuildCharTable(0, kPlatformWin, &t);
  EXPECT_EQ(0x11, t.table[0x8E]);
  BuildCharTable(0, kPlatformMac, &t);
  EXPECT_EQ(0xB6, t.table[0x8E]);  // rebuilt for the new platform: Windows 0x8E is Macintosh 0xB6
}

TEST_F(CodePagesTest, TranslationsUseTheRightTable) {
  char c[] = "Caf\x8E";
  TranslateCStr(c);
  EXPECT_STREQ("Caf\xE9", c);
  unsigned char p[] = {2, 0x8E, 0x8E, 0x8E};
  TranslatePStr(p);
  EXPECT_EQ(0xE9, p[1]);
  EXPECT_EQ(0xE9, p[2]);
  EXPECT_EQ(0x8E, p[3]);  // beyond the length

  char w[] = "Caf\xE9";
  // The platform names the target: with kPlatformMac the Windows E9 becomes the Macintosh 8E, and
  // kPlatformWin turns it back.
  TranslateCStrFrom(w, kPlatformMac);
  EXPECT_STREQ("Caf\x8E", w);
  TranslateCStrFrom(w, kPlatformWin);
  EXPECT_STREQ("Caf\xE9", w);

  char cyr[] = "\x80";
  TranslateScriptChars(cyr, 1, 7);
  EXPECT_EQ(static_cast<char>(0xC0), cyr[0]);

  // A plan font mapped to the Cyrillic script; an unmapped font takes the system script.
  ASSERT_TRUE(AddPlanFontScript(12, 7));
  char a[] = "\x80", b[] = "\x80";
  TranslateFontChars(a, 1, 12);
  TranslateFontChars(b, 1, 13);
  EXPECT_EQ(static_cast<char>(0xC0), a[0]);
  EXPECT_EQ(static_cast<char>(0xC4), b[0]);  // Roman: Macintosh 0x80 is Windows 0xC4
  // The current table is not disturbed by the scratch table.
  EXPECT_EQ(0xE9, GetCurrentCharTable()->table[0x8E]);
}

}  // namespace

}  // namespace code_pages_test
