// Context help: the help file's entries (and the damaged lines and files that are skipped or
// refused), the popup of WinHelpA on the screen until the next key or click, which it takes, and the
// requests that show nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "platform/backend/headless.h"
#include "platform/backend/png_dump.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win_help.h"
#include "ui_fixture.h"

namespace win_help_test {

namespace {

using namespace uitest;

// Runs help lookups and popups against small help files written into the test's own scratch
// folder. The lookup tests read entries straight from a file, while the popup tests go through
// WinHelpA with a Windows-style path. WinHelpA does not return until a key or click ends the
// popup, so those tests queue their input first, together with a script step that looks at the
// screen during the wait. That step leaves what it saw in globals, and the test checks them once
// the call is back.
class WinHelp : public UiTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Find(const std::string& path, uint32_t context) {
    std::string text = "(none)";
    if (!w32::FindHelpText(path, context, &text)) return "(none)";
    return text;
  }
};

TEST_F(WinHelp, EntriesAreFoundAndDamagedLinesSkipped) {
  // The text alone is kMaxHelpLine characters, so with "40" and the tab the line is three
  // characters past that length. Entry 41 behind it shows that reading resumes at the next line.
  const std::string longLine = "40\t" + std::string(w32::kMaxHelpLine, 'x') + "\n";
  // Literals are split after an escape such as \xBC because a following "c" or digit would be read
  // as part of the hex number.
  const std::string file =
      "\xEF\xBB\xBF" "1\tFirst line after the byte-order mark\n"
      "# 2\tcommented out\n"
      "\n"
      "3 no tab here\n"
      "4a\tletters in the number\n"
      "-5\tnegative\n"
      "0\tzero is no context number\n"
      "4294967296\tone past the largest number\n"
      "4294967295\tthe largest number\n"
      "00000000007\tmore than ten digits\n"
      "8\t\n"
      "9\t   \n"
      "10\tWindows line end\r\n"
      "11\tTwo\\nlines and one \\\\ backslash\n"
      "12\tK\xC3\xBC" "che\n"
      "13\tA stray \xFC byte\n"
      "14\tfirst of two\n"
      "14\tsecond of two\n"
      "15\tcontrol\x01 characters\x7F dropped\n" +
      longLine +
      "41\tafter the long line\n"
      "\t16 no number\n"
      "11272192\tthe last line without a line end";
  const std::string path = Write("help.hlp", file);
  // Several rows guard against a near miss. 4294967296 is 2^32 and would become 0 if cut to 32
  // bits, so the row for 0 covers both that line and the plain zero. The number for 7 has eleven
  // digits. In row 11 a backslash and n become a carriage return; in row 12 the UTF-8 pair C3 BC
  // becomes the single byte FC, while the lone FC of row 13 stays as it is.
  const struct {
    uint32_t context;
    const char* text;
  } cases[] = {
      {1, "First line after the byte-order mark"},
      {2, "(none)"},
      {3, "(none)"},
      {4, "(none)"},
      {5, "(none)"},
      {0, "(none)"},
      {4294967295u, "the largest number"},
      {7, "(none)"},
      {8, "(none)"},
      {9, "(none)"},
      {10, "Windows line end"},
      {11, "Two\rlines and one \\ backslash"},
      {12, "K\xFC" "che"},
      {13, "A stray \xFC byte"},
      {14, "first of two"},
      {15, "control characters\x7F dropped"},
      {40, "(none)"},
      {41, "after the long line"},
      {16, "(none)"},
      {11272192, "the last line without a line end"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(path, c.context), c.text) << c.context;
}

TEST_F(WinHelp, MissingOversizedAndRandomFilesGiveNoText) {
  EXPECT_EQ(Find(root_ + "/none.hlp", 1), "(none)");
  std::string big = "1\tbig\n";
  // The valid entry comes first and the file is one byte too long, so "(none)" means the whole
  // file is refused, not cut at the limit.
  big.resize(w32::kMaxHelpFile + 1, '#');
  EXPECT_EQ(Find(Write("big.hlp", big), 1), "(none)") << "a file past the size limit is not read";
  std::string limit = "1\tat the limit\n";
  limit.resize(w32::kMaxHelpFile, '\n');
  EXPECT_EQ(Find(Write("limit.hlp", limit), 1), "at the limit");
  // Random bytes with tabs and line ends among them: whatever is read stays within its line.
  std::mt19937 random(43);
  std::string noise;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t r = random() % 20;
    // Of 20 values, one gives a line end, one a tab and six the digits 2 to 7; the other twelve
    // give an arbitrary byte. That makes number-tab-text lines likely. The fixed seed repeats the
    // same noise on each run.
    noise += r == 0 ? '\n' : (r == 1 ? '\t' : (r < 8 ? static_cast<char>('0' + r) : static_cast<char>(random() & 0xFF)));
  }
  const std::string path = Write("noise.hlp", noise);
  for (uint32_t context : {1u, 2u, 7u, 123u, 4294967295u}) {
    std::string text;
    // Finding nothing is fine too; only a text that is found has to be non-empty and within the
    // line limit.
    if (w32::FindHelpText(path, context, &text)) {
      EXPECT_FALSE(text.empty());
      EXPECT_LE(text.size(), w32::kMaxHelpLine);
    }
  }
}

// What the screen showed while the popup was up (a step of the script run inside WinHelpA's wait).
std::string gSeenText;
tb::Rect gSeenRect{};
bool gSeenInfoColour = false;

void LookAtPopup(void*) {
  // Must come before gSeenText is set: an empty text marks the first look, so a later look does
  // not overwrite the picture.
  if (gSeenText.empty()) tb::WriteScreenPNG("WinHelp_popup.png");
  gSeenText = w32::GetShownHelpText();
  gSeenRect = w32::GetShownHelpRect();
  // An empty rectangle gives false without sampling a pixel that belongs to no popup.
  gSeenInfoColour = gSeenRect.right > gSeenRect.left &&
                    Pixel(gSeenRect.left + 2, gSeenRect.top + 2) == Sys(w32::COLOR_INFOBK);
}

TEST_F(WinHelp, APopupShowsTheTextAtThePlaceUntilTheNextKeyWhichItTakes) {
  const std::string path = Write("help.hlp", "7\tThe name of the file to open. A longer text is broken into lines where it runs wider than the popup.\\nA new line.\n");
  const std::string win = emu::HostPathToWin(path);
  gSeenText.clear();
  // The same point the popup step samples, two pixels in from the corner at (100, 120), taken
  // before the popup covers it.
  const tb::RGBColor before = Pixel(102, 122);
  w32::SetHelpPopupPlace(tb::Point{120, 100});
  tb::ScriptCall(LookAtPopup, nullptr);
  tb::ScriptType('x', 7);
  // Stays queued behind the x that ends the popup, to show that only one key is taken.
  tb::ScriptType('y', 16);
  EXPECT_EQ(w32::WinHelpA(w32::GetFrameWindow(), win.c_str(), w32::HELP_CONTEXTPOPUP, 7), 1);
  EXPECT_EQ(gSeenText, "The name of the file to open. A longer text is broken into lines where it runs wider than the popup.\rA new line.");
  EXPECT_GE(gSeenRect.bottom - gSeenRect.top, 3 * 10) << "three lines at least";
  EXPECT_EQ(gSeenRect.top, 120);
  EXPECT_EQ(gSeenRect.left, 100);
  EXPECT_TRUE(gSeenInfoColour) << "the popup is drawn in the tip colours";
  EXPECT_EQ(w32::GetShownHelpText(), "") << "gone after the key";
  EXPECT_EQ(Pixel(102, 122), before) << "what it covered is drawn again";
  // The key that ended it was taken; the next one is still there.
  tb::EventRecord e{};
  bool key = false;
  // Had the x been left in the queue, it would arrive here before the y. The poll count keeps a
  // lost key from hanging the test.
  for (int poll = 0; poll < 10 && !key; ++poll) key = tb::GetNextEvent(tb::keyDownMask, &e);
  ASSERT_TRUE(key);
  EXPECT_EQ(e.message & tb::charCodeMask, static_cast<uint32_t>('y'));

  // Near the screen's corner it moves to stay on the screen; a click ends it as well.
  w32::SetHelpPopupPlace(tb::Point{kHeight - 2, kWidth - 2});
  tb::ScriptCall(LookAtPopup, nullptr);
  tb::ScriptClick(tb::Point{10, 10});
  EXPECT_EQ(w32::WinHelpA(nullptr, win.c_str(), w32::HELP_CONTEXTPOPUP, 7), 1);
  // The place asked for leaves only two pixels to the right and below, so the popup is pushed back
  // until it touches both edges.
  EXPECT_EQ(gSeenRect.bottom, kHeight);
  EXPECT_EQ(gSeenRect.right, kWidth);
  bool click = false;
  for (int poll = 0; poll < 10 && !click; ++poll) click = tb::GetNextEvent(tb::mDownMask, &e);
  EXPECT_FALSE(click) << "the click was taken";
}

TEST_F(WinHelp, RequestsWithoutATextShowNothingAndWaitForNothing) {
  const std::string win = emu::HostPathToWin(Write("help.hlp", "7\tSeven\n"));
  // Queued before the requests: one that waited would take this key, and the last check would miss
  // it.
  tb::ScriptType('x', 7);
  EXPECT_EQ(w32::WinHelpA(nullptr, win.c_str(), w32::HELP_CONTEXTPOPUP, 8), 0) << "no entry";
  EXPECT_EQ(w32::WinHelpA(nullptr, emu::HostPathToWin(root_ + "/none.hlp").c_str(), w32::HELP_CONTEXTPOPUP, 7), 0);
  EXPECT_EQ(w32::WinHelpA(nullptr, nullptr, w32::HELP_CONTEXTPOPUP, 7), 0);
  // The low 32 bits are 7, which has an entry, so a number cut to 32 bits would wrongly show
  // "Seven".
  EXPECT_EQ(w32::WinHelpA(nullptr, win.c_str(), w32::HELP_CONTEXTPOPUP, uint64_t{1} << 32 | 7), 0)
      << "a number wider than 32 bits names no entry";
  EXPECT_EQ(w32::WinHelpA(nullptr, win.c_str(), w32::HELP_CONTEXT, 7), 0) << "only popups are shown";
  // Quitting reports success although there is no popup to close.
  EXPECT_EQ(w32::WinHelpA(w32::GetFrameWindow(), "", w32::HELP_QUIT, 0), 1);
  tb::EventRecord e{};
  EXPECT_TRUE(tb::GetNextEvent(tb::keyDownMask, &e)) << "no request waited for a key";
}

}  // namespace

}  // namespace win_help_test
