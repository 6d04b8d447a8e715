#include "base/code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/memory.h"

namespace {

class CodePagesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFontScripts(); }
  void TearDown() override {
    DisposeFontScripts();
    DisposeFontScriptList();
    InitFontScripts();
  }

  // A handle holding the text, for the parser.
  static tb::Handle TextHandle(const std::string& text) {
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
    int32_t p = 8;
    for (int32_t i = 0; i < count; i++) {
      const char* name = *list + p;
      int16_t script;
      std::memcpy(&script, name + std::strlen(name) + 1, 2);
      out += std::string(name) + "=" + std::to_string(script) + ";";
      p += static_cast<int32_t>(std::strlen(name)) + 3;
    }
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
  EXPECT_EQ(0, CharsetToScript(99));
  EXPECT_EQ(161, ScriptToCharset(6));
  EXPECT_EQ(0, ScriptToCharset(99));
}

TEST_F(CodePagesTest, FontToScriptOfVectorAndUnknownFonts) {
  // A vector font without a stored script takes the script of its id range.
  EXPECT_EQ(7, FontToScript(static_cast<int16_t>(-19500)));
  EXPECT_EQ(0, FontToScript(static_cast<int16_t>(-100)));
  EXPECT_EQ(0, FontToScript(INT16_MIN));
  // A font the font module does not know: the first row's script.
  EXPECT_EQ(0, FontToScript(20000));
}

TEST_F(CodePagesTest, ReadTextLineHandlesEveryLineEnd) {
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
  const std::string longName = "\"" + std::string(300, 'n') + "\" 6";
  ASSERT_TRUE(ParseFontScriptLine(longName.c_str(), name, &script));
  EXPECT_EQ(255u, std::strlen(name));
  EXPECT_EQ(6, script);

  int16_t n = 0;
  EXPECT_TRUE(ParseFirstNumber("script 29;", &n));
  EXPECT_EQ(29, n);
  EXPECT_FALSE(ParseFirstNumber("none", &n));
  EXPECT_FALSE(ParseFirstNumber("99999", &n));
}

TEST_F(CodePagesTest, ParseFontScriptsReadsDefaultAndEntries) {
  tb::Handle text = TextHandle(
      "! font scripts\r\n.DEFAULTSCRIPT\r\n! the default\r\n29\r\n"
      ".FONTSCRIPTS\n\"Arial CE\" 29\n! comment\n\"Arial Cyr\" 7\nend of list\n\"Ignored\" 6\n");
  tb::Handle list = nullptr;
  int16_t def = -1;
  ASSERT_TRUE(ParseFontScripts(text, tb::GetHandleSize(text), &list, &def));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(29, def);
  EXPECT_EQ("Arial CE=29;Arial Cyr=7;", ListEntries(list));
  tb::DisposeHandle(list);
  tb::DisposeHandle(text);

  // A default script line without digits fails and leaves no list.
  text = TextHandle(".DEFAULTSCRIPT\nnone\n.FONTSCRIPTS\n\"A\" 1\n");
  list = reinterpret_cast<tb::Handle>(1);
  EXPECT_FALSE(ParseFontScripts(text, tb::GetHandleSize(text), &list, &def));
  EXPECT_EQ(nullptr, list);
  tb::DisposeHandle(text);
}

TEST_F(CodePagesTest, FontScriptListGrowsByBlocks) {
  std::string file = ".DEFAULTSCRIPT\n0\n.FONTSCRIPTS\n";
  std::string expected;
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

}  // namespace
