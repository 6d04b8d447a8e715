// Script-aware text: the script of a font number, the script flags, the cutting of a text into runs
// of roman bytes and of a double-byte script's characters, and drawing and measuring run by run
// through a script's text procedure, replaced and put back.
#include <string>
#include <vector>

#include "platform/toolbox/script_text.h"
#include "quickdraw_test_fixture.h"

namespace script_text_test {

namespace {

using namespace qdtest;

// From 16384 on, each script has 512 font numbers, starting with script 1. 17408 is 1024 further,
// two ranges on, which gives script 3.
constexpr int16_t kJapaneseFont = 16384, kKoreanFont = 17408;

// A run as text: its bytes, its script.
struct Cut {
  std::string bytes;
  tb::ScriptCode script;
  // EXPECT_EQ on whole vectors of cuts needs this.
  bool operator==(const Cut& o) const { return bytes == o.bytes && script == o.script; }
};
// Cuts the text and checks what must hold for any text: the runs are not empty, follow each other
// without gap or overlap, and end where the text ends. The expected runs in the tests therefore
// need only bytes and scripts, no offsets.
std::vector<Cut> Cuts(const std::string& text, tb::ScriptCode script) {
  std::vector<Cut> out;
  int16_t next = 0;
  for (const tb::ScriptRun& r : tb::SplitScriptRuns(text.data(), static_cast<int16_t>(text.size()), script)) {
    EXPECT_EQ(r.offset, next) << "runs follow each other";
    EXPECT_GT(r.length, 0);
    next = static_cast<int16_t>(r.offset + r.length);
    out.push_back({text.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.length)), r.script});
  }
  EXPECT_EQ(next, static_cast<int16_t>(text.size())) << "the runs cover the text";
  return out;
}
std::string Show(const std::vector<Cut>& cuts) {
  std::string s;
  for (const Cut& c : cuts) {
    s += "[" + std::to_string(c.script) + ":";
    // Taken as unsigned char so that 0x88 shows as 136 and not as a negative number; "Ab" in
    // script 0 shows as "[0: 65 98]".
    for (unsigned char ch : c.bytes) s += " " + std::to_string(ch);
    s += "]";
  }
  return s;
}

TEST(ScriptRuns, TextsAreCutIntoRomanRunsAndRunsOfTheFontsDoubleByteScript) {
  // Characters of the same kind join into one run, but a lead byte without its trail always gets a
  // run of its own. 88 9F 88 is thus cut into 88 9F and 88, both of script 1, so code using the
  // runs must not assume that neighbours differ in script.
  const struct Case {
    const char* what;
    std::string text;
    tb::ScriptCode script;
    std::vector<Cut> runs;
  } cases[] = {
      {"pure roman", "Plan 2", 1, {{"Plan 2", 0}}},
      {"pure double-byte Japanese", "\x88\x9F\x82\xA0", 1, {{"\x88\x9F\x82\xA0", 1}}},
      {"mixed Japanese", "Ab\x88\x9F" "c", 1, {{"Ab", 0}, {"\x88\x9F", 1}, {"c", 0}}},
      {"a trail byte below 0x80 is a trail only after its lead", "\x88\x40@", 1, {{"\x88\x40", 1}, {"@", 0}}},
      {"a lone lead byte at the end is a one-byte run", "\x88\x9F" "A\x88", 1,
       {{"\x88\x9F", 1}, {"A", 0}, {"\x88", 1}}},
      {"a lone lead after double-byte characters stays apart", "\x88\x9F\x88", 1, {{"\x88\x9F", 1}, {"\x88", 1}}},
      {"a lead before a byte that cannot trail it", "\x88\x7F" "A", 1, {{"\x88", 1}, {"\x7F" "A", 0}}},
      {"a trail byte without its lead is roman", "A\x80\xFD" "B", 1, {{"A\x80\xFD" "B", 0}}},
      {"half-width katakana are the script's own", "A\xB1\xB2", 1, {{"A", 0}, {"\xB1\xB2", 1}}},
      {"mixed Korean", "A\xB0\xA1\xB0\xA2" "B", 3, {{"A", 0}, {"\xB0\xA1\xB0\xA2", 3}, {"B", 0}}},
      {"a lone Korean lead at the end", "\xB0\xA1\xB0", 3, {{"\xB0\xA1", 3}, {"\xB0", 3}}},
      {"a Korean lead before roman", "\xB0" "A", 3, {{"\xB0", 3}, {"A", 0}}},
      {"a roman font's text is one run, high bytes and all", "A\x88\x9F", 0, {{"A\x88\x9F", 0}}},
      {"a single-byte script's text is one run of its script", "A\xC7", 4, {{"A\xC7", 4}}},
  };
  for (const Case& c : cases) {
    const std::vector<Cut> got = Cuts(c.text, c.script);
    EXPECT_EQ(got, c.runs) << c.what << ": " << Show(got);
  }
  // No bytes, or no text at all, gives no runs rather than one empty run.
  EXPECT_TRUE(tb::SplitScriptRuns("A", 0, 1).empty());
  EXPECT_TRUE(tb::SplitScriptRuns(nullptr, 4, 1).empty());
  // The length is the end: a lead byte at it is never joined to the byte beyond.
  const char text[] = "A\x88\x9F";
  EXPECT_EQ(Cuts(std::string(text, 2), 1), (std::vector<Cut>{{"A", 0}, {"\x88", 1}}));
}

TEST(ScriptRuns, FontsTakeTheScriptOfTheirNumberRangeAndOnlyDoubleByteScriptsDrawByRuns) {
  tb::InitFonts();
  EXPECT_EQ(tb::FontToScript(tb::applFont), tb::smRoman);
  EXPECT_EQ(tb::FontToScript(600), tb::smRoman);
  EXPECT_EQ(tb::FontToScript(16383), tb::smRoman);
  EXPECT_EQ(tb::FontToScript(kJapaneseFont), tb::smJapanese);
  EXPECT_EQ(tb::FontToScript(16895), tb::smJapanese);
  // One past the last Japanese number, 16895, the next script's range begins.
  EXPECT_EQ(tb::FontToScript(16896), 2);
  EXPECT_EQ(tb::FontToScript(kKoreanFont), tb::smKorean);
  EXPECT_EQ(tb::FontToScript(-512), tb::smRoman);
  // 32, 33 and -1 are asked as well: a script number without flags must answer 0, not fail.
  for (tb::ScriptCode s : {0, 1, 2, 3, 4, 32, 33, -1}) {
    const bool runs = (tb::GetScriptVariable(s, tb::smScriptFlags) & tb::smsfTextRuns) != 0;
    EXPECT_EQ(runs, s == tb::smJapanese || s == tb::smKorean) << s;
    EXPECT_EQ(tb::GetScriptVariable(s, tb::smScriptFlags + 1), 0) << s;
  }
}

// What the text procedure was handed.
struct Handed {
  std::string run;
  int16_t font;
  tb::ScriptCode script;
  // The font the port was set to during the call, kept apart from the font passed as an argument
  // so that the two can be compared.
  int16_t portFont;
};
std::vector<Handed> gHanded;
// The procedure is a plain function pointer and cannot carry a test's state, hence the global
// list. The run comes with a length and no terminator, so it is copied by length.
void RecordRun(const char* run, int16_t length, int16_t font, tb::ScriptCode script) {
  gHanded.push_back({std::string(run, static_cast<size_t>(length)), font, script, tb::qd.thePort->txFont});
}

class ScriptText : public QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    MakeWorld(32, R(0, 0, 200, 40));
    // The list is global and would otherwise still hold the runs of an earlier test.
    gHanded.clear();
  }
  void TearDown() override {
    // Done here and not only in the test, so that a test stopped by an ASSERT does not leave
    // RecordRun in place for the next one.
    tb::SetScriptTextProc(tb::smJapanese, nullptr);
    tb::SetScriptTextProc(tb::smRoman, nullptr);
    QuickDrawTest::TearDown();
  }
};

TEST_F(ScriptText, EachRunGoesToTheProcedureOfThePortFontsScriptInTheFontOfItsScript) {
  EXPECT_EQ(tb::GetScriptTextProc(tb::smJapanese), tb::StdScriptText);
  const tb::ScriptTextProcPtr old = tb::SetScriptTextProc(tb::smJapanese, RecordRun);
  EXPECT_EQ(old, tb::StdScriptText);
  EXPECT_EQ(tb::GetScriptTextProc(tb::smJapanese), RecordRun);
  EXPECT_EQ(tb::GetScriptTextProc(tb::smKorean), tb::StdScriptText) << "each script has its own";
  tb::TextFont(kJapaneseFont);
  // Six bytes make four runs: "Ab", 88 9F, "c" and the lone lead 88. The literal is split before
  // the c, which would otherwise be read as one more hex digit.
  tb::DrawScriptText("Ab\x88\x9F" "c\x88", 6);
  // An ASSERT, since the loop below indexes four entries.
  ASSERT_EQ(gHanded.size(), 4u);
  const Handed want[] = {{"Ab", tb::applFont, tb::smRoman, tb::applFont},
                         {"\x88\x9F", kJapaneseFont, tb::smJapanese, kJapaneseFont},
                         {"c", tb::applFont, tb::smRoman, tb::applFont},
                         {"\x88", kJapaneseFont, tb::smJapanese, kJapaneseFont}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(gHanded[i].run, want[i].run) << i;
    EXPECT_EQ(gHanded[i].font, want[i].font) << i;
    EXPECT_EQ(gHanded[i].script, want[i].script) << i;
    EXPECT_EQ(gHanded[i].portFont, want[i].portFont) << "the port is in the run's font while it is handed over";
  }
  EXPECT_EQ(tb::qd.thePort->txFont, kJapaneseFont) << "the port's font is put back";
  EXPECT_TRUE(Ink().empty()) << "the replacing procedure drew nothing";

  // Put back, the default procedure draws again; a roman font's text never reached the Japanese one.
  EXPECT_EQ(tb::SetScriptTextProc(tb::smJapanese, old), RecordRun);
  gHanded.clear();
  tb::TextFont(tb::applFont);
  tb::DrawScriptText("\x88\x9F", 2);
  EXPECT_TRUE(gHanded.empty());
  // Script 40 is refused with null and nothing is stored, so asking for it still answers the
  // default.
  EXPECT_EQ(tb::SetScriptTextProc(40, RecordRun), nullptr) << "no procedure outside the scripts";
  EXPECT_EQ(tb::GetScriptTextProc(40), tb::StdScriptText);
}

// The default procedure draws each run as DrawText does in the run's font, one after the other from
// the pen; the width is the sum of the runs' widths.
TEST_F(ScriptText, TheDefaultProcedureDrawsTheRunsAsDrawTextDoesInTheirFonts) {
  // Set once for both passes, as only the font changes from run to run.
  tb::TextSize(12);
  tb::TextFont(tb::applFont);
  tb::MoveTo(4, 20);
  tb::DrawText("Ab", 0, 2);
  tb::TextFont(kJapaneseFont);
  tb::DrawText("\x88\x9F", 0, 2);
  tb::TextFont(tb::applFont);
  tb::DrawText("c", 0, 1);
  const tb::Point end = tb::qd.thePort->pnLoc;
  const PixelList expected = Ink();
  // Two empty pictures would compare equal, so the reference drawing must have left some ink.
  ASSERT_FALSE(expected.empty());
  tb::TextFont(kJapaneseFont);
  // Measured while the Japanese font is set, because TextWidth uses the port's current font; the
  // roman parts are measured after switching back.
  const int kanjiWidth = tb::TextWidth("\x88\x9F", 0, 2);
  tb::TextFont(tb::applFont);
  const int width = tb::TextWidth("Ab", 0, 2) + kanjiWidth + tb::TextWidth("c", 0, 1);
  // The reference pixels are already copied, and the second drawing must be seen alone.
  Clear();

  tb::TextFont(kJapaneseFont);
  // The same start as the first pass, or neither the pixels nor the pen's end could agree.
  tb::MoveTo(4, 20);
  tb::DrawScriptText("Ab\x88\x9F" "c", 5);
  EXPECT_EQ(Ink(), expected);
  EXPECT_EQ(tb::qd.thePort->pnLoc.h, end.h);
  EXPECT_EQ(tb::ScriptTextWidth("Ab\x88\x9F" "c", 5), width);
  // Drawing and measuring both switch fonts for the roman runs, and both must leave the port in
  // the font it had.
  EXPECT_EQ(tb::qd.thePort->txFont, kJapaneseFont);
  EXPECT_EQ(tb::ScriptTextWidth("Ab", 0), 0);
}

}  // namespace

}  // namespace script_text_test
