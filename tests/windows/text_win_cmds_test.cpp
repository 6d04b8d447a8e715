// Text window commands: typing, deleting and undo, the clipboard, appending, find and replace,
// going to a line, comments, the read-only kind, the report log and DOS text files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/font_menus.h"
#include "platform/toolbox/fonts.h"
#include "dialogs/error_alerts.h"
#include "base/file_layer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "support/test_output.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_te.h"
#include "windows/text_win_doc.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/report_win.h"
#include "windows/watch_palette.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_startup.h"
#include "windows_fixture.h"

namespace text_win_cmds_test {

namespace {

std::string Lines(int32_t count, const std::string& stem) {
  std::string s;
  for (int32_t i = 0; i < count; ++i) s += stem + std::to_string(i) + "\r";
  return s;
}

tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(s.size()));
  if (h != nullptr && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::string ScrapText() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("TEXT"), nullptr);
  std::string s = n >= 0 ? std::string(*h, static_cast<size_t>(n)) : "<none>";
  tb::DisposeHandle(h);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TextWinCmds : public WindowsFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(1024, 768));
    WindowsFixture::SetUp();
    tb::InitDialogs(nullptr);
    ResetTextWins();
    ClearReportLog();
    tb::ZeroScrap();
    savedReportMode_ = GetReportMode();
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    ReportLogOn() = false;
    // The report mode a test chose does not follow it into the tests after it.
    SetReportMode(savedReportMode_);
    ResetTextWins();
    WindowsFixture::TearDown();
  }
  int16_t savedReportMode_ = 0;
  // A text window of the kind holding the text, made current, with the caret at the given offset.
  tb::WindowPtr Open(const std::string& text, WinKind kind = 43) {
    SetPendingWinText(HandleOf(text));
    tb::WindowPtr w = OpenWinOfKind("t", "t", kind, nullptr);
    EXPECT_NE(w, nullptr);
    if (w != nullptr) ActivateWin(w, true);
    EXPECT_EQ(CurWin(), w);
    return w;
  }
  static TextDocHandle Doc(tb::WindowPtr w) { return GetTextDoc(w); }
  static std::string Whole(tb::WindowPtr w) {
    tb::Handle h = GetTextHandle(w);
    return h != nullptr ? std::string(*h, static_cast<size_t>(GetTextLength(w))) : "<none>";
  }
  static void Caret(tb::WindowPtr w, int32_t at) { SetTextDocSel(at, at, Doc(w), false, true, false); }
  static void Select(tb::WindowPtr w, int32_t from, int32_t to) { SetTextDocSel(from, to, Doc(w), false, true, false); }
  static std::pair<int32_t, int32_t> Sel(tb::WindowPtr w) {
    NoteTextEdits(Doc(w), true, false);
    return {(*Doc(w))->selStart, (*Doc(w))->selEnd};
  }
  static void Type(const std::string& keys) {
    for (char c : keys) TextWinKey(static_cast<uint8_t>(c));
  }
};

TEST_F(TextWinCmds, ATabFillsBlanksUpToTheNextStop) {
  struct Case {
    std::string line;
    int32_t tabWidth;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 4, "abcdef  "},  // column 6: two blanks
      {"", 4, "    "},
      {"abcd", 4, "abcd    "},   // at a stop: a whole tab
      {"abc", 8, "abc     "},
  };
  for (const Case& c : cases) {
    tb::WindowPtr w = Open("first\r" + c.line);
    (*Doc(w))->tabWidth = c.tabWidth;
    Caret(w, GetTextLength(w));
    TextWinKey('\t');
    EXPECT_EQ(Whole(w), "first\r" + c.expected) << c.line;
    CloseOneWin(w, false);
  }
}

TEST_F(TextWinCmds, DeletingAtTheEdgesDoesNothingAndElsewhereRemovesOneCharacter) {
  tb::WindowPtr w = Open("abc");
  Caret(w, 0);
  TextWinKey(8);
  Caret(w, 3);
  TextWinKey(127);
  EXPECT_EQ(Whole(w), "abc");
  Caret(w, 1);
  TextWinKey(127);
  EXPECT_EQ(Whole(w), "ac");
  TextWinKey(8);
  EXPECT_EQ(Whole(w), "c");
  EXPECT_EQ(Sel(w), std::make_pair(0, 0));
}

TEST_F(TextWinCmds, UndoRemovesTheTypedRunAndASecondUndoRedoesIt) {
  tb::WindowPtr w = Open("hello world\r");
  Caret(w, 5);
  Type("abc");
  TextWinKey(29);  // right arrow ends the run
  ASSERT_EQ(Whole(w), "helloabc world\r");
  EXPECT_TRUE(CanUndoText(w));
  ASSERT_TRUE(DoTextEditItem(1));
  EXPECT_EQ(Whole(w), "hello world\r");
  ASSERT_TRUE(DoTextEditItem(1));
  EXPECT_EQ(Whole(w), "helloabc world\r");
  EXPECT_EQ(Sel(w), std::make_pair(5, 8));
}

TEST_F(TextWinCmds, UndoPutsBackWhatTypingOverASelectionAndBackspacesRemoved) {
  tb::WindowPtr w = Open("one two three");
  Select(w, 4, 7);
  Type("2");
  EXPECT_EQ(Whole(w), "one 2 three");
  DoTextEditItem(1);
  EXPECT_EQ(Whole(w), "one two three");

  Caret(w, 7);
  TextWinKey(8);
  TextWinKey(8);
  TextWinKey(8);
  EXPECT_EQ(Whole(w), "one  three");
  DoTextEditItem(1);
  EXPECT_EQ(Whole(w), "one two three");
}

TEST_F(TextWinCmds, CutCopyAndPasteGoThroughTheClipboard) {
  tb::WindowPtr w = Open("alpha beta gamma");
  Select(w, 6, 10);
  DoTextEditItem(6);  // Copy
  EXPECT_EQ(ScrapText(), "beta");
  EXPECT_EQ(Whole(w), "alpha beta gamma");
  DoTextEditItem(5);  // Cut
  EXPECT_EQ(ScrapText(), "beta");
  EXPECT_EQ(Whole(w), "alpha  gamma");
  Caret(w, 0);
  DoTextEditItem(7);  // Paste
  EXPECT_EQ(Whole(w), "betaalpha  gamma");
  EXPECT_EQ(Sel(w), std::make_pair(4, 4));
  DoTextEditItem(1);  // Undo of the paste
  EXPECT_EQ(Whole(w), "alpha  gamma");
  Select(w, 0, 5);
  DoTextEditItem(8);  // Clear
  EXPECT_EQ(Whole(w), "  gamma");
  Caret(w, 3);
  DoTextEditItem(8);
  EXPECT_EQ(Whole(w), "  gamma") << "Clear without a selection removes nothing";
  DoTextEditItem(9);  // Select All
  EXPECT_EQ(Sel(w), std::make_pair(0, 7));
}

TEST_F(TextWinCmds, CopyAndCutReachOutsideTheSlice) {
  const std::string text = Lines(20000, "c");
  tb::WindowPtr w = Open(text);
  const int32_t from = static_cast<int32_t>(text.find("c10\r"));
  const int32_t to = static_cast<int32_t>(text.find("c19000\r"));
  Select(w, from, to);
  DoTextEditItem(6);
  EXPECT_EQ(ScrapText(), text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
  DoTextEditItem(5);
  std::string expected = text;
  expected.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  EXPECT_EQ(Whole(w), expected);
  EXPECT_EQ(ScrapText().size(), static_cast<size_t>(to - from));
  DoTextEditItem(1);
  EXPECT_EQ(Whole(w), text);
}

TEST_F(TextWinCmds, PastingFortyThousandCharactersLeavesTheCaretBehindThem) {
  const std::string text = Lines(8000, "p");
  tb::WindowPtr w = Open(text);
  ASSERT_FALSE(SliceIsWhole(*Doc(w)));
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "987654321\r";
  tb::ZeroScrap();
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(big.size()), tb::FourCC("TEXT"), big.data()), tb::noErr);
  const int32_t at = static_cast<int32_t>(text.find("p7000\r"));
  Caret(w, at);
  PasteTextWin();
  std::string expected = text;
  expected.insert(static_cast<size_t>(at), big);
  EXPECT_EQ(Whole(w), expected);
  EXPECT_EQ(Sel(w), std::make_pair(at + 40000, at + 40000));
  EXPECT_EQ((*Doc(w))->lineCount, 12000);
}

TEST_F(TextWinCmds, TheReadOnlyKindBeepsAtEditsButCopiesAndMoves) {
  tb::WindowPtr w = Open("read only\r", 40);
  tb::ResetSysBeepCount();
  Select(w, 0, 4);
  TextWinKey('x');
  TextWinKey(8);
  DoTextEditItem(5);
  DoTextEditItem(7);
  DoTextEditItem(8);
  EXPECT_EQ(tb::GetSysBeepCount(), 5);
  EXPECT_EQ(Whole(w), "read only\r");
  DoTextEditItem(6);
  EXPECT_EQ(ScrapText(), "read");
  TextWinKey(29);
  EXPECT_EQ(Sel(w), std::make_pair(4, 4));
}

TEST_F(TextWinCmds, TypingAtTheLastVisibleLineOfASliceKeepsTheShownText) {
  const std::string text = Lines(30000, "t");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = Doc(w);
  const TextDoc* d = *doc;
  ASSERT_FALSE(SliceReachesEnd(d));
  // The slice's last lines are shown (scrolled within TextEdit); the caret goes to the last visible
  // line without moving the view.
  const tb::TERec& t = **d->te;
  const int32_t firstTE = (t.viewRect.top - t.destRect.top) / t.lineHeight;
  tb::TEScroll(0, static_cast<int16_t>((firstTE - (t.nLines - d->visibleLines)) * t.lineHeight), d->te);
  const int32_t first = FirstVisibleTextLine(doc);
  ASSERT_EQ(first, d->linesBefore + t.nLines - d->visibleLines);
  const int32_t at = FindLineStart(doc, first + d->visibleLines - 1);
  SetTextDocSel(at, at, doc, false, false, false);
  Type("zz");
  EXPECT_EQ(FirstVisibleTextLine(doc), first) << "the view did not move";
  EXPECT_TRUE(IsPosSafeInSlice(doc, at, 2)) << "the slice moved on";
  std::string expected = text;
  expected.insert(static_cast<size_t>(at), "zz");
  EXPECT_EQ(Whole(w), expected);
}

TEST_F(TextWinCmds, AWholeWordSearchSkipsLettersInsideWords) {
  tb::WindowPtr w = Open("max taxi\rx marks\rMAX X\r");
  TextFind().wholeWord = true;
  SetFindText("x");
  Caret(w, 0);
  ASSERT_TRUE(FindTextWin(false));
  EXPECT_EQ(Sel(w), std::make_pair(9, 10));
  ASSERT_TRUE(FindTextWin(false));
  EXPECT_EQ(Sel(w), std::make_pair(21, 22)) << "X matches x without case sensitivity";
  tb::ResetSysBeepCount();
  EXPECT_FALSE(FindTextWin(false));
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  ASSERT_TRUE(FindTextWin(true));
  EXPECT_EQ(Sel(w), std::make_pair(9, 10)) << "backwards";
  TextFind().wholeWord = false;
  TextFind().caseSensitive = true;
  SetFindText("MA");
  Caret(w, 0);
  ASSERT_TRUE(FindTextWin(false));
  EXPECT_EQ(Sel(w), std::make_pair(17, 19));
}

TEST_F(TextWinCmds, FindReachesTextOutsideTheSlice) {
  std::string text = Lines(20000, "f");
  text += "needle\r";
  tb::WindowPtr w = Open(text);
  SetFindText("NEEDLE");
  Caret(w, 0);
  ASSERT_TRUE(FindTextWin(false));
  const int32_t at = static_cast<int32_t>(text.find("needle"));
  EXPECT_EQ(Sel(w), std::make_pair(at, at + 6));
  EXPECT_TRUE(IsPosSafeInSlice(Doc(w), at, 0));
}

TEST_F(TextWinCmds, ReplaceAllEndsAlsoWhenTheReplacementHoldsTheFindText) {
  for (bool backward : {false, true}) {
    tb::WindowPtr w = Open("a-a-a");
    SetFindText("a");
    SetReplaceText("aa");
    Caret(w, backward ? 5 : 0);
    EXPECT_TRUE(ReplaceTextWin(w, true, backward));
    EXPECT_EQ(Whole(w), "aa-aa-aa") << backward;
    CloseOneWin(w, false);
  }
  tb::WindowPtr w = Open("cat dog cat");
  SetFindText("cat");
  SetReplaceText("");
  Caret(w, 0);
  EXPECT_TRUE(ReplaceTextWin(w, false, false));
  EXPECT_EQ(Whole(w), " dog cat");
  DoTextEditItem(1);
  EXPECT_EQ(Whole(w), "cat dog cat");
}

TEST_F(TextWinCmds, CommentsMarkTheLinesStartingInTheSelection) {
  const std::string text = "l1\rl2\rl3\rl4\rl5\rl6\rl7\r";
  tb::WindowPtr w = Open(text);
  Select(w, 6, 15);  // from the start of line 3 to the start of line 6
  ASSERT_TRUE(CommentTextLines(w, true));
  EXPECT_EQ(Whole(w), "l1\rl2\r!l3\r!l4\r!l5\rl6\rl7\r");
  EXPECT_TRUE(IsDocChanged(w) || IsWinChanged(w));
  EXPECT_FALSE(CanUndoText(w));
  ASSERT_TRUE(CommentTextLines(w, false));
  EXPECT_EQ(Whole(w), text);
  // A selection starting inside a line leaves that line alone; CR LF ends count as line ends.
  tb::WindowPtr crlf = Open("ab\r\ncd\r\nef");
  Select(crlf, 1, 10);
  ASSERT_TRUE(CommentTextLines(crlf, true));
  EXPECT_EQ(Whole(crlf), "ab\r\n!cd\r\n!ef");
  tb::ResetSysBeepCount();
  Caret(crlf, 2);
  EXPECT_FALSE(CommentTextLines(crlf, true));
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

TEST_F(TextWinCmds, SelectingLinesFollowsTheirNumbers) {
  tb::WindowPtr w = Open("one\rtwo\rthree\rfour");
  struct Case {
    int32_t first, last;
    bool ok;
    int32_t start, end;
  };
  const Case cases[] = {
      {2, 2, true, 4, 7},    {2, 3, true, 4, 13}, {3, 0, true, 8, 8},  {1, -6, true, 0, 6},
      {4, 4, true, 14, 18},  {5, 5, false, 0, 0}, {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    Caret(w, 0);
    EXPECT_EQ(SelectTextLines(w, c.first, c.last), c.ok) << c.first << " " << c.last;
    if (c.ok) {
      EXPECT_EQ(Sel(w), std::make_pair(c.start, c.end)) << c.first << " " << c.last;
    }
  }
  Caret(w, 9);
  EXPECT_EQ(LineOfSelStart(Doc(w)), 3);
}

TEST_F(TextWinCmds, AppendingToTheLogWindowDropsItsOldestCharacters) {
  const std::string text(10300, 'o');
  tb::WindowPtr w = OpenWinOfKind("log", "log", 35, nullptr);
  ASSERT_NE(w, nullptr);
  ActivateWin(w, true);
  ASSERT_TRUE(InsertTextWin(text.data(), static_cast<int32_t>(text.size()), w));
  ASSERT_TRUE(AppendTextWin(w, "new line", true));
  EXPECT_EQ(GetTextLength(w), 10300 - 2048 + 9);
  const std::string whole = Whole(w);
  EXPECT_EQ(whole.substr(whole.size() - 9), "new line\r");
  EXPECT_EQ(Sel(w), std::make_pair(GetTextLength(w), GetTextLength(w)));
  // A long text with LF ends goes through a block of its own.
  std::string longText(700, 'y');
  longText[350] = '\n';
  ASSERT_TRUE(AppendTextWin(w, longText.c_str(), false));
  EXPECT_EQ(Whole(w).substr(Whole(w).size() - 700, 2), "yy");
  EXPECT_EQ(Whole(w)[Whole(w).size() - 350], '\r');
}

TEST_F(TextWinCmds, TheDialogsFindAndGoToALine) {
  tb::WindowPtr w = Open("first\rsecond\rthird\r");
  tb::AnswerModal(816, {tb::TypeIntoItem(6, "third"), tb::ClickItem(1)});
  DoTextMenu(13);
  EXPECT_EQ(Sel(w), std::make_pair(13, 18));
  tb::AnswerModal(818, {tb::TypeIntoItem(4, "2"), tb::ClickItem(1)});
  DoTextMenu(19);
  EXPECT_EQ(Sel(w), std::make_pair(6, 12));
  tb::ResetSysBeepCount();
  tb::AnswerModal(818, {tb::TypeIntoItem(4, "9"), tb::ClickItem(1)});
  DoTextMenu(19);
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "a line beyond the text beeps";
  EXPECT_EQ(Sel(w), std::make_pair(6, 12));
  // Replace all through the dialog.
  Caret(w, 0);
  tb::AnswerModal(816, {tb::TypeIntoItem(6, "i"), tb::TypeIntoItem(11, "I"), tb::ClickItem(8), tb::ClickItem(4)});
  DoTextMenu(13);
  EXPECT_EQ(Whole(w), "fIrst\rsecond\rthIrd\r");
  EXPECT_TRUE(TextFind().caseSensitive);
}

// The font dialog: OK takes the tab width and the size chosen in the size pop-up (9 to 36), keeps the
// font while its pop-up is untouched, and takes another font chosen with the size kept; Cancel changes
// nothing.
TEST_F(TextWinCmds, TheFontDialogSetsTabWidthFontAndSize) {
  tb::WindowPtr w = Open("a\tb\r");
  const int16_t font = textwin::TE(*Doc(w)).txFont;
  // Sizes 9 to 36: entry 6 is 14.
  tb::AnswerModal(815, {tb::TypeIntoItem(4, "3"), tb::PickPopupEntry(8, 6), tb::ClickItem(2)});
  DoTextMenu(11);
  const int32_t tabBefore = (*Doc(w))->tabWidth;
  const int16_t sizeBefore = textwin::TE(*Doc(w)).txSize;
  EXPECT_NE(tabBefore, 3);
  EXPECT_NE(sizeBefore, 14);
  tb::AnswerModal(815, {tb::TypeIntoItem(4, "3"), tb::PickPopupEntry(8, 6), tb::ClickItem(1)});
  DoTextMenu(11);
  EXPECT_EQ((*Doc(w))->tabWidth, 3);
  EXPECT_EQ(textwin::TE(*Doc(w)).txSize, 14);
  EXPECT_EQ(textwin::TE(*Doc(w)).txFont, font);
  // Another font of the list: taken, the size kept.
  const int16_t other = font == tb::kFontIDMonaco ? tb::kFontIDGeneva : tb::kFontIDMonaco;
  const int16_t fonts[] = {font, other};
  SetFontMenuFonts(fonts, 2);
  // (The pause keeps the pick from making a double click with the last dialog's OK.)
  tb::AnswerModal(815, {tb::PauseModal(60), tb::PickPopupEntry(6, 2), tb::ClickItem(1)});
  DoTextMenu(11);
  SetFontMenuFonts(nullptr, 0);
  EXPECT_EQ(textwin::TE(*Doc(w)).txFont, other);
  EXPECT_EQ(textwin::TE(*Doc(w)).txSize, 14);
}

TEST_F(TextWinCmds, TheReportLogTakesTheReportWindowsLinesAsDosText) {
  ASSERT_EQ(InitFileRefs(), 0);
  const std::string folder = TestOutputPath("text_win_report_log");
  ::mkdir(folder.c_str(), 0700);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &vol, &dir), tb::noErr);
  SetDirRefLoc(2, vol, dir);
  char name[256] = {};
  tb::getindstring(name, 707, 8);
  ASSERT_NE(name[0], '\0');
  const std::string log = folder + "/" + name;
  std::remove(log.c_str());

  ReportLogOn() = true;
  SetReportMode(kReportBoth);
  tb::WindowPtr report = OpenWinOfKind("r", "r", 42, nullptr);
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(AppendTextWin(report, "line one\nline two", true));
  const std::string written = ReadFile(log);
  EXPECT_NE(written.find("line one\r\nline two\r\n"), std::string::npos) << written;

  // Today's log stays at start-up, one of another day goes.
  ClearReportLog();
  EXPECT_FALSE(ReadFile(log).empty());
  struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(log.c_str(), old), 0);
  ClearReportLog();
  EXPECT_NE(::access(log.c_str(), F_OK), 0);
  DisposeFileRefs();
}

// The main loop's report signal: a line reported into the report window makes the next pass beep
// once and bring the report window to the front; without a new report nothing happens.
TEST_F(TextWinCmds, AReportWrittenIntoTheReportWindowBeepsOnceAndShowsIt) {
  InitTextWins();
  SetReportMode(kReportBoth);
  ASSERT_TRUE(ReportWinInUse());
  tb::WindowPtr report = OpenWinOfKind("r", "r", 42, nullptr);
  ASSERT_NE(report, nullptr);
  tb::WindowPtr other = Open("other");
  ASSERT_EQ(CurWin(), other);
  ClearReportWrittenFlag();
  BeepOnReport();
  // The message goes to the report window and to a caution alert (which makes a sound of its own).
  ReportMessage("the plan was read with warnings");
  ASSERT_EQ(ReportWrittenFlag(), 1);
  const int32_t beeps = tb::GetSysBeepCount();
  BeepOnReport();
  EXPECT_EQ(tb::GetSysBeepCount() - beeps, 1);
  EXPECT_EQ(CurWin(), report);
  EXPECT_EQ(ReportWrittenFlag(), 0);
  BeepOnReport();
  EXPECT_EQ(tb::GetSysBeepCount() - beeps, 1) << "one beep per report";
}

// Report lines written while there is no report window (no 3D window brought one) are kept: the next
// report signal opens the report window with them after its memory figures and brings it forward.
// Only the report window modes keep them; without a window to open they would be lost to the user.
TEST_F(TextWinCmds, AReportWithoutAReportWindowOpensItWithTheLinesAtTheNextSignal) {
  InitTextWins();
  struct Case {
    int16_t mode;
    bool opens;
  };
  for (const Case c : {Case{kReportWindow, true}, Case{kReportBoth, true}, Case{kReportAlerts, false}, Case{kNoReports, false}}) {
    SCOPED_TRACE(c.mode);
    SetReportMode(c.mode);
    tb::WindowPtr other = Open("other");
    ClearReportWrittenFlag();
    PutReportWinLine("first line");
    PutReportWinLine("second line");
    EXPECT_EQ(FindWin(42), nullptr) << "nothing opens in the middle of a run";
    EXPECT_EQ(ReportWrittenFlag(), c.opens ? 1 : 0);
    const int32_t beeps = tb::GetSysBeepCount();
    BeepOnReport();
    tb::WindowPtr report = FindWin(42);
    if (!c.opens) {
      EXPECT_EQ(report, nullptr);
      EXPECT_EQ(CurWin(), other);
      CloseOneWin(other, false);
      continue;
    }
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(CurWin(), report);
    EXPECT_EQ(tb::GetSysBeepCount() - beeps, 1);
    const std::string text = Whole(report);
    const size_t memory = text.find("Free memory");
    const size_t lines = text.find("first line\rsecond line\r");
    ASSERT_NE(lines, std::string::npos) << text;
    EXPECT_LT(memory, lines) << text;
    // The window now takes the lines itself; nothing is kept twice.
    PutReportWinLine("third line");
    BeepOnReport();
    EXPECT_EQ(Whole(report).find("first line"), Whole(report).rfind("first line"));
    EXPECT_NE(Whole(report).find("second line\rthird line\r"), std::string::npos) << Whole(report);
    CloseOneWin(report, false);
    CloseOneWin(other, false);
  }
}

// A run that reports far more than a window should take keeps a bounded amount; the rest goes to the
// debug sink, and what was kept still opens the window.
TEST_F(TextWinCmds, TheLinesKeptForTheReportWindowAreBounded) {
  InitTextWins();
  SetReportMode(kReportWindow);
  // A report line is at most 511 bytes: 800 of them are well over the bound.
  const std::string filler(490, 'x');
  for (int i = 0; i < 800; ++i) PutReportWinLine(("line " + std::to_string(i) + " " + filler).c_str());
  ASSERT_EQ(FindWin(42), nullptr);
  BeepOnReport();
  tb::WindowPtr report = FindWin(42);
  ASSERT_NE(report, nullptr);
  const std::string text = Whole(report);
  EXPECT_NE(text.find("line 0 "), std::string::npos);
  EXPECT_NE(text.find("line 400 "), std::string::npos);
  EXPECT_EQ(text.find("line 799 "), std::string::npos);
  EXPECT_LT(text.size(), 300u * 1024u);
}

TEST_F(TextWinCmds, SavingAsDosTextReplacesTheFileOnlyWhenComplete) {
  const std::string folder = TestOutputPath("text_win_dos");
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/saved.txt";
  { std::ofstream(path, std::ios::binary) << "old contents"; }
  tb::FSSpec spec{};
  ASSERT_EQ(tb::HostPathToFSSpec(path, &spec), tb::noErr);
  tb::WindowPtr w = Open("a\rb\r\nc");
  ASSERT_EQ(SaveTextWinFile(w, &spec), tb::noErr);
  EXPECT_EQ(ReadFile(path), "a\r\nb\r\nc");

  // A conversion that finds no memory leaves the old file as it was and no temporary file behind.
  ASSERT_TRUE(InsertTextWin("more", 4, w));
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size size) {
    return call == tb::MemCall::kNewHandle && size >= 10 ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  EXPECT_NE(SaveTextWinFile(w, &spec), tb::noErr);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(ReadFile(path), "a\r\nb\r\nc");
  EXPECT_NE(::access((folder + "/~mxtext1.tmp").c_str(), F_OK), 0);
}

TEST_F(TextWinCmds, AHeaderGoesInFrontOfTheTextAndTheFileTakesTheTypeGiven) {
  const std::string folder = TestOutputPath("text_win_dos");
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/script.qzl";
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "old"; }
  tb::FSSpec spec{};
  ASSERT_EQ(tb::HostPathToFSSpec(path, &spec), tb::noErr);
  tb::WindowPtr w = Open("a\rb");
  ASSERT_EQ(SaveTextWinFile(w, &spec, static_cast<int32_t>(tb::FourCC("TEXT")), static_cast<int32_t>(tb::FourCC("CVMX")),
                            "HEAD script.qzl\r\n!\r\n"),
            tb::noErr);
  EXPECT_EQ(ReadFile(path), "HEAD script.qzl\r\n!\r\na\r\nb");
  tb::FInfo info{};
  ASSERT_EQ(tb::FSpGetFInfo(&spec, &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("TEXT"));
  EXPECT_EQ(info.fdCreator, tb::FourCC("CVMX"));
}

TEST_F(TextWinCmds, AWriteErrorIsReportedAndClosesTheFile) {
  const std::string folder = TestOutputPath("text_win_dos");
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/read_only.txt";
  { std::ofstream(path, std::ios::binary) << "x"; }
  tb::FSSpec spec{};
  ASSERT_EQ(tb::HostPathToFSSpec(path, &spec), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::FSpOpenDF(&spec, tb::fsRdPerm, &ref), tb::noErr);
  tb::WindowPtr w = Open("abc\r");
  tb::ClearModalLog();
  EXPECT_TRUE(SaveTextWinAsDos(w, &ref));
  EXPECT_EQ(ref, 0) << "the file was closed";
  ASSERT_EQ(tb::GetModalLog().size(), 1u);
  EXPECT_NE(tb::GetModalLog()[0].kind, 'D') << "an alert";
  EXPECT_EQ(ReadFile(path), "x");
  // Nothing is written to no file or for an empty text.
  tb::WindowPtr empty = Open("");
  int16_t none = 0;
  EXPECT_TRUE(SaveTextWinAsDos(empty, &none));
  EXPECT_EQ(tb::GetModalLog().size(), 1u);
}

TEST_F(TextWinCmds, WatchVariablesNamesTheScriptsKind) {
  // A part's 3D and 2D script windows open the watch palette titled with the script's kind (the
  // part's name, from its document, stands in front; these windows have none).
  const struct {
    WinKind kind;
    const char* title;
  } cases[] = {{46, "  : 3D"}, {45, "  : Part"}};
  for (const auto& c : cases) {
    tb::WindowPtr w = Open("A_ = 1\n", c.kind);
    ASSERT_NE(w, nullptr);
    DoTextMenu(25);
    tb::WindowPtr palette = FindPaletteWin(kWatchPaletteId);
    ASSERT_NE(palette, nullptr) << c.kind;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(palette, 13, &type, &h, &r);
    tb::Str255 text{};
    tb::GetDialogItemText(h, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.title) << c.kind;
    CloseWin(w);
  }
}

}  // namespace

}  // namespace text_win_cmds_test
