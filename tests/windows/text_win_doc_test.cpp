// Text windows: the whole text kept beside a TextEdit slice, the slice rules, inserting and deleting
// through the whole text, the line starts, scrolling, the cursor and who owns the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "planfile/plan_services.h"
#include "windows/plan_text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/zoom_display.h"
#include "windows_fixture.h"

namespace text_win_doc_test {

namespace {

// Each line is the stem, its own number and a CR, so Lines(2, "s") is "s0\rs1\r". The number in
// the text lets a test prove which line an offset or a scroll position really points at.
std::string Lines(int32_t count, const std::string& stem) {
  std::string s;
  for (int32_t i = 0; i < count; ++i) s += stem + std::to_string(i) + "\r";
  return s;
}

// The block holds just the characters, with no terminating zero, so its handle size is the text
// length. An empty string gives a block of size zero, and a failed allocation gives nullptr.
tb::Handle HandleOf(const std::string& s) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(s.size()));
  if (h != nullptr && !s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

// Counting CRs in front of an offset gives the number of the line that starts there, which is how
// the slice check recomputes linesBefore independently.
int32_t CountOf(const std::string& s, char c) {
  int32_t n = 0;
  for (char x : s) n += x == c ? 1 : 0;
  return n;
}

// Text window state outlives a single window, so it is reset on both sides of each test. Most
// tests open a window from a string, act on it, and compare the document's counters with a
// std::string edited the same way.
class TextWinDoc : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    ResetTextWins();
  }
  void TearDown() override {
    // The hook goes first: a failed ASSERT can leave a test before it removes its own hook, and
    // the cleanup below must not run with allocations still being refused.
    tb::SetMemFaultHook(nullptr);
    ResetTextWins();
    WindowsFixture::TearDown();
  }
  // A message window (kind 43) holding the text, made the current window.
  tb::WindowPtr Open(const std::string& text, WinKind kind = 43) {
    // The text has to be pending before the window opens, because the opening picks it up from
    // there and takes no text argument.
    SetPendingWinText(HandleOf(text));
    tb::WindowPtr w = OpenWinOfKind("t", "t", kind, nullptr);
    EXPECT_NE(w, nullptr);
    if (w != nullptr) ActivateWin(w, true);
    return w;
  }
  // Dereferences the handle anew on each call and needs a window that has a document. Where an
  // opening may have failed, test GetTextDoc for null first.
  static TextDoc* Doc(tb::WindowPtr w) { return *GetTextDoc(w); }
  static std::string Whole(tb::WindowPtr w) {
    tb::Handle h = GetTextHandle(w);
    if (h == nullptr) return "<none>";
    return std::string(*h, static_cast<size_t>(GetTextLength(w)));
  }
  // Reads what TextEdit itself holds. Offsets in this string count from sliceStart, not from the
  // start of the document.
  static std::string SliceText(tb::WindowPtr w) {
    const tb::TERec& t = **Doc(w)->te;
    return std::string(*t.hText, static_cast<size_t>(t.teLength));
  }
  // The slice holds exactly its part of the whole text, starts and ends at line bounds, and its
  // counters agree with the text.
  static void ExpectSoundSlice(tb::WindowPtr w, const std::string& whole) {
    const TextDoc* d = Doc(w);
    const tb::TERec& t = **d->te;
    // These two are assertions because the substr calls below throw when the start lies past the
    // end. A failure leaves only this helper, and the calling test goes on.
    ASSERT_LE(d->sliceStart, d->sliceEnd);
    ASSERT_LE(d->sliceEnd, static_cast<int32_t>(whole.size()));
    EXPECT_EQ(SliceText(w), whole.substr(static_cast<size_t>(d->sliceStart), static_cast<size_t>(d->sliceEnd - d->sliceStart)));
    // A start is a line bound when it is 0 or the character just before it is a CR. The end is
    // tested in the same way, with the end of the text as its other valid place.
    EXPECT_TRUE(d->sliceStart == 0 || whole[static_cast<size_t>(d->sliceStart) - 1] == '\r') << d->sliceStart;
    EXPECT_TRUE(d->sliceEnd == static_cast<int32_t>(whole.size()) || whole[static_cast<size_t>(d->sliceEnd) - 1] == '\r')
        << d->sliceEnd;
    EXPECT_LE(t.teLength, kTextSliceMaxChars);
    EXPECT_LE(int32_t{t.lineHeight} * t.nLines, kTextSliceMaxHeight);
    // linesBefore turns slice line numbers into document line numbers, so one wrong count here
    // would shift the scrolling and the line lookups that build on it.
    EXPECT_EQ(d->linesBefore, CountOf(whole.substr(0, static_cast<size_t>(d->sliceStart)), '\r'));
    EXPECT_EQ(d->length, static_cast<int32_t>(whole.size()));
  }
};

TEST_F(TextWinDoc, AHundredThousandLinesOpenAtTheTopAndTheThumbsMaximumShowsTheEnd) {
  // That makes 1,088,890 characters, far beyond the 16-bit length of a TextEdit record, so only a
  // slice can be loaded at a time.
  const std::string text = Lines(100000, "line ");
  tb::WindowPtr w = Open(text);
  ASSERT_NE(GetTextDoc(w), nullptr);
  TextDocHandle doc = GetTextDoc(w);
  // The count covers the lines that end in a CR. The empty line behind the last CR is not counted,
  // although it can be scrolled into view.
  EXPECT_EQ(Doc(w)->lineCount, 100000);
  EXPECT_EQ(GetTextLength(w), static_cast<int32_t>(text.size()));
  EXPECT_EQ(FirstVisibleTextLine(doc), 0);
  EXPECT_EQ(Doc(w)->sliceStart, 0);
  ExpectSoundSlice(w, text);
  tb::ControlHandle vbar = GetWinControl(w, kVertBarSlot);
  ASSERT_NE(vbar, nullptr);
  EXPECT_EQ(tb::GetControlMaximum(vbar), kTextScrollMax);
  EXPECT_EQ(tb::GetControlValue(vbar), 0);

  ScrollTextToThumb(doc, kTextScrollMax);
  const int32_t shown = 100001;  // the empty line behind the final CR
  // At the thumb's maximum the last visible row is that empty line, so the top line is 100001 less
  // the rows in view.
  EXPECT_EQ(FirstVisibleTextLine(doc), shown - Doc(w)->visibleLines);
  EXPECT_EQ(Doc(w)->sliceEnd, static_cast<int32_t>(text.size()));
  EXPECT_NE(SliceText(w).find("line 99999\r"), std::string::npos);
  EXPECT_EQ(tb::GetControlValue(vbar), kTextScrollMax);
  ExpectSoundSlice(w, text);

  // A value in between shows its share of the lines and keeps the thumb off both ends.
  ScrollTextToThumb(doc, kTextScrollMax / 2);
  const int32_t first = FirstVisibleTextLine(doc);
  // The tolerance of 2 absorbs the integer division and the extra empty line at the end.
  EXPECT_NEAR(first, (100000 - Doc(w)->visibleLines) / 2, 2);
  EXPECT_GT(tb::GetControlValue(vbar), 0);
  EXPECT_LT(tb::GetControlValue(vbar), kTextScrollMax);
  ExpectSoundSlice(w, text);
  const std::string firstLine = "line " + std::to_string(first) + "\r";
  // The line's text names its number, so this checks that FindLineStart returns an absolute offset
  // that agrees with the scroll position.
  EXPECT_EQ(text.substr(static_cast<size_t>(FindLineStart(doc, first)), firstLine.size()), firstLine);
}

TEST_F(TextWinDoc, SlicesKeepWholeLinesWhereverTheyAreLoaded) {
  std::string text;
  // Line lengths run from 0 to 36 and repeat, so a slice bound picked by character count seldom
  // falls on a line start by itself, and empty lines are covered too.
  for (int i = 0; i < 6000; ++i) text += std::string(static_cast<size_t>(i % 37), 'x') + "\r";
  text += "tail without return";
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  const int32_t total = static_cast<int32_t>(text.size());
  // The text has 113926 characters and its unterminated tail has 19, so total - 5 lies inside the
  // tail, and total is the position behind the last character.
  for (int32_t target : {0, 1, 12345, total / 2, total - 30000, total - 5, total}) {
    SCOPED_TRACE(target);
    // The -1 values mean no anchor and no explicit range, which leaves the choice of the bounds to
    // the target alone.
    ASSERT_TRUE(LoadTextSlice(doc, -1, target, -1, -1, true));
    ExpectSoundSlice(w, text);
    EXPECT_GE(target, Doc(w)->sliceStart);
    EXPECT_LE(target, Doc(w)->sliceEnd);
  }
  // An explicit range is loaded as asked, even in the middle of a line.
  ASSERT_TRUE(LoadTextSlice(doc, -1, 0, 1001, 2003, true));
  EXPECT_EQ(Doc(w)->sliceStart, 1001);
  // The end is exclusive: 1001 to 2003 loads 1002 characters. ExpectSoundSlice is not used here
  // because it demands line bounds.
  EXPECT_EQ(Doc(w)->sliceEnd, 2003);
  EXPECT_EQ(SliceText(w), text.substr(1001, 1002));
  // The 6000 CRs and the unterminated tail make 6001. Loading a slice in mid-line must not change
  // this count for the whole document.
  EXPECT_EQ(Doc(w)->lineCount, 6001);
}

TEST_F(TextWinDoc, ChoosingASliceFollowsTheTargetTheAnchorAndTheEnds) {
  struct Case {
    int32_t anchor, target, fromPos, toPos, total, size;
    bool firstTry;
    int32_t start, end;
  };
  // Worked numbers: a centred slice starts half a size before the target, 50000 - 12500 = 37500.
  // An anchor at 30000 lies before that, so the start moves to 28334 and the end follows 25000
  // later at 53334, still behind the target. An anchor at 45000 is already inside. An explicit
  // start of 99990 would end at 124990 and is cut to 100000.
  const Case cases[] = {
      {-1, 0, -1, -1, 1000, 25000, true, 0, 1000},              // the whole text fits
      {-1, 100, -1, -1, 100000, 25000, true, 0, 30000},         // near the start: from 0 with a fifth more
      {-1, 99000, -1, -1, 100000, 25000, true, 75000, 100000},  // near the end
      {-1, 50000, -1, -1, 100000, 25000, true, 37500, 62500},   // centred
      {-1, 100, -1, -1, 100000, 25000, false, 0, 25000},        // a second try is never longer than size
      {48000, 40000, -1, -1, 100000, 25000, true, 27500, 52500},  // an anchor behind the target is dropped
      {30000, 50000, -1, -1, 100000, 25000, true, 28334, 53334},  // an anchor before it pulls the start
      {45000, 50000, -1, -1, 100000, 25000, true, 37500, 62500},  // an anchor inside changes nothing
      {1000, 1500, -1, -1, 100000, 25000, false, 0, 25000},       // an anchor near the start: from 0
      {-1, 0, 500, 700, 100000, 25000, true, 500, 700},           // explicit range
      {-1, 0, 99990, -1, 100000, 25000, true, 99990, 100000},     // explicit start, clamped to the end
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output that was never written fails the comparison.
    int32_t s = -1, e = -1;
    ChooseTextSlice(c.anchor, c.target, c.fromPos, c.toPos, c.total, c.size, c.firstTry, &s, &e);
    EXPECT_EQ(s, c.start) << c.anchor << " " << c.target;
    EXPECT_EQ(e, c.end) << c.anchor << " " << c.target;
  }
}

TEST_F(TextWinDoc, TallLinesGiveASecondSliceOfTwentyThousandPixels) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "a\r";
  tb::WindowPtr w = Open(lines);
  TextDocHandle doc = GetTextDoc(w);
  (**Doc(w)->te).lineHeight = 30;
  // The line height was changed directly in the record, so the slice must be loaded again before
  // the height limit is applied with it.
  ASSERT_TRUE(LoadTextSlice(doc, -1, 0, -1, -1, true));
  EXPECT_EQ(Doc(w)->sliceStart, 0);
  // 20000 / 30 is 666, less one gives 665 lines or 19950 pixels. That is only 1330 characters, so
  // the height and not the length decides here.
  EXPECT_EQ((**Doc(w)->te).nLines, 20000 / 30 - 1);
  EXPECT_LE(30 * (**Doc(w)->te).nLines, kTextSliceMaxHeight);
}

TEST_F(TextWinDoc, EditsInTheSliceAreWrittenBackAtTheirAbsolutePlace) {
  const std::string text = Lines(20000, "row ");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  const int32_t at = static_cast<int32_t>(text.find("row 15000\r"));
  SetTextDocSel(at, at, doc, false, true, false);
  ASSERT_GT(Doc(w)->sliceStart, 0);
  // With text on both sides of the slice, slice offsets differ from document offsets and the
  // write-back cannot simply replace everything. At either end of the text such a mistake could go
  // unnoticed.
  ASSERT_FALSE(SliceReachesEnd(Doc(w)));
  // Typed straight into TextEdit, as the key handling does.
  for (char c : std::string("new\r")) tb::TEKey(c, Doc(w)->te);
  // The characters went past the document's own code, so the flag tells NoteTextEdits that the
  // slice has changes to copy back. It is 0 again afterwards.
  Doc(w)->dirty = 1;
  NoteTextEdits(doc, true, false);
  EXPECT_EQ(Doc(w)->length, static_cast<int32_t>(text.size()) + 4);
  EXPECT_EQ(Doc(w)->lineCount, 20001);
  // The document selection is absolute, so it is the insertion point plus the four typed
  // characters, wherever the slice starts.
  EXPECT_EQ(Doc(w)->selStart, at + 4);
  std::string expected = text;
  expected.insert(static_cast<size_t>(at), "new\r");
  EXPECT_EQ(Whole(w), expected);
  EXPECT_EQ(Doc(w)->dirty, 0);
  ExpectSoundSlice(w, expected);
}

TEST_F(TextWinDoc, FortyThousandCharactersGoThroughTheWholeTextAndLeaveTheCaretBehindThem) {
  const std::string text = Lines(3000, "abc ");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  // Offset 4 lies inside the first line, between "abc " and its number, so the insertion splits a
  // line and does not start on a bound.
  SetTextDocSel(4, 4, doc, false, true, false);
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "123456789\n";  // LF ends become CR
  ASSERT_EQ(big.size(), 40000u);
  // 40000 characters do not fit a TextEdit record, whose length is 16 bits, so they have to go
  // into the whole text before a slice is loaded again.
  ASSERT_TRUE(InsertTextWin(big.data(), static_cast<int32_t>(big.size()), w));
  std::string expected = text;
  std::string converted = big;
  for (char& c : converted) c = c == '\n' ? '\r' : c;
  expected.insert(4, converted);
  EXPECT_EQ(Whole(w), expected);
  EXPECT_EQ(Doc(w)->selStart, 40004);
  EXPECT_EQ(Doc(w)->selEnd, 40004);
  // The 3000 old CRs plus 4000 converted ones. Left as LF, the inserted ends would not count as
  // lines.
  EXPECT_EQ(Doc(w)->lineCount, 7000);
  ExpectSoundSlice(w, expected);
  // The caret is in the slice and on screen.
  const tb::TERec& t = **Doc(w)->te;
  // TextEdit's selection counts from the slice start, so adding sliceStart must give the
  // document's own caret position.
  EXPECT_EQ(Doc(w)->sliceStart + t.selStart, 40004);
}

TEST_F(TextWinDoc, ASmallInsertGoesThroughTextEditAndKeepsTheCountsRight) {
  tb::WindowPtr w = Open("one\rtwo\r");
  TextDocHandle doc = GetTextDoc(w);
  SetTextDocSel(4, 7, doc, false, true, false);  // "two" selected
  // The insertion goes in front of the selection and does not replace it: "two" stays selected and
  // moves from 4..7 to 8..11.
  ASSERT_TRUE(InsertTextWin("new\r", 4, w));
  EXPECT_EQ(Whole(w), "one\rnew\rtwo\r");
  EXPECT_EQ(Doc(w)->selStart, 8);
  EXPECT_EQ(Doc(w)->selEnd, 11);
  EXPECT_EQ(Doc(w)->lineCount, 3);
  // The length argument rules, not the string, so the "x" is ignored and the call still reports
  // success.
  EXPECT_TRUE(InsertTextWin("x", 0, w)) << "an empty insert changes nothing";
  EXPECT_EQ(GetTextLength(w), 12);
}

TEST_F(TextWinDoc, DeletingARangeMovesTheSelectionAndTheCounts) {
  const std::string text = Lines(10000, "d");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  const int32_t from = static_cast<int32_t>(text.find("d100\r"));
  const int32_t to = static_cast<int32_t>(text.find("d9000\r"));
  const int32_t caret = static_cast<int32_t>(text.find("d9500\r"));
  SetTextDocSel(caret, caret, doc, false, false, false);
  // The caret lies behind the deleted range, so it has to move back by the range's length to stay
  // on the same text.
  ASSERT_TRUE(DeleteTextRange(doc, from, to, false, true, false));
  std::string expected = text;
  expected.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  EXPECT_EQ(Whole(w), expected);
  EXPECT_EQ(Doc(w)->lineCount, 10000 - 8900);
  EXPECT_EQ(Doc(w)->selStart, caret - (to - from));
  ExpectSoundSlice(w, expected);
  // Ranges that are not there do nothing.
  for (auto r : {std::pair{-1, 5}, std::pair{5, 5}, std::pair{9, 3}, std::pair{900000, 900010}}) {
    // A negative start, an empty range, a reversed one and one past the end each report success,
    // so a true result does not prove that something was deleted.
    EXPECT_TRUE(DeleteTextRange(doc, r.first, r.second, true, false, false));
    EXPECT_EQ(GetTextLength(w), static_cast<int32_t>(expected.size()));
  }
  // Everything deleted leaves an empty document.
  ASSERT_TRUE(DeleteTextRange(doc, 0, GetTextLength(w), true, false, true));
  EXPECT_EQ(GetTextLength(w), 0);
  EXPECT_EQ(Doc(w)->lineCount, 0);
  EXPECT_EQ((**Doc(w)->te).teLength, 0);
}

TEST_F(TextWinDoc, LineStartsListEveryLineAndTheEnd) {
  struct Case {
    const char* text;
    std::vector<int32_t> starts;
  };
  // The last entry is the text length, not a line, so the count is one less than the entries.
  // "ab\rc" gives starts 0 and 3 and the end 4, hence two lines, while an empty text has the
  // single entry 0 and no lines.
  const Case cases[] = {
      {"", {0}},
      {"ab", {0, 2}},
      {"ab\r", {0, 3}},
      {"ab\rc", {0, 3, 4}},
      {"\r\rx\r", {0, 1, 2, 4}},
  };
  for (const Case& c : cases) {
    tb::WindowPtr w = Open(c.text);
    // The handle starts empty because the callee sizes it, four bytes to an entry. It stays the
    // caller's and is disposed of below.
    tb::Handle starts = tb::NewHandle(0);
    int32_t count = -1;
    EXPECT_EQ(GetTextLineStarts(w, &count, starts), static_cast<int32_t>(c.starts.size()) - 1) << c.text;
    EXPECT_EQ(count, static_cast<int32_t>(c.starts.size()) - 1);
    // The size is asserted before the block is read as 32-bit numbers, since a shorter block would
    // be read past its end.
    ASSERT_EQ(tb::GetHandleSize(starts), static_cast<int32_t>(c.starts.size() * 4));
    const auto* got = reinterpret_cast<const int32_t*>(*starts);
    EXPECT_EQ(std::vector<int32_t>(got, got + c.starts.size()), c.starts) << c.text;
    tb::DisposeHandle(starts);
    CloseOneWin(w, false);
  }
}

TEST_F(TextWinDoc, AFailedGrowLeavesTheTextAsItWas) {
  const std::string text = Lines(5000, "m");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  SetTextDocSel(10, 10, doc, false, false, false);
  // The text has 28890 characters, and 33000 more make 61890, so growing the whole text crosses
  // the limit and fails, while resizes up to 50000 still work.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size size) {
    return call == tb::MemCall::kSetHandleSize && size > 50000 ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  const std::string big(33000, 'q');
  EXPECT_FALSE(InsertTextWin(big.data(), static_cast<int32_t>(big.size()), w));
  tb::SetMemFaultHook(nullptr);
  // Text, selection and line count must agree after the failure, so none of them may be changed
  // before the growth has succeeded.
  EXPECT_EQ(Whole(w), text);
  EXPECT_EQ(Doc(w)->selStart, 10);
  EXPECT_EQ(Doc(w)->lineCount, 5000);
}

TEST_F(TextWinDoc, ScrollingNearASliceEdgeReloadsWithoutMovingTheShownText) {
  const std::string text = Lines(30000, "s");
  tb::WindowPtr w = Open(text);
  TextDocHandle doc = GetTextDoc(w);
  // Scroll line by line towards the slice's bottom edge, then past it.
  const int32_t edgeLine = Doc(w)->linesBefore + (**Doc(w)->te).nLines;
  ShowTextLineAtTop(doc, edgeLine - Doc(w)->visibleLines - 1);
  const int32_t first = FirstVisibleTextLine(doc);
  ShiftSliceIfNeeded(doc);
  EXPECT_EQ(FirstVisibleTextLine(doc), first) << "the shown line stays on top";
  ExpectSoundSlice(w, text);
  tb::ControlHandle vbar = GetWinControl(w, kVertBarSlot);
  // Each arrow step moves one line, so three views' worth of steps carries the view well past the
  // old slice end and needs further slices on the way.
  for (int i = 0; i < 3 * Doc(w)->visibleLines; ++i) TextVScrollAction(vbar, tb::inDownButton);
  EXPECT_EQ(FirstVisibleTextLine(doc), first + 3 * Doc(w)->visibleLines);
  ExpectSoundSlice(w, text);
  const std::string top = "s" + std::to_string(FirstVisibleTextLine(doc)) + "\r";
  EXPECT_EQ(text.substr(static_cast<size_t>(FindLineStart(doc, FirstVisibleTextLine(doc))), top.size()), top);
  // Arrows stop at the first line.
  ShowTextLineAtTop(doc, 1);
  TextVScrollAction(vbar, tb::inUpButton);
  TextVScrollAction(vbar, tb::inUpButton);
  EXPECT_EQ(FirstVisibleTextLine(doc), 0);
  EXPECT_EQ(tb::GetControlValue(vbar), 0);
}

TEST_F(TextWinDoc, AShortTextHasAnInactiveBarAndTheViewStaysAtTheTop) {
  tb::WindowPtr w = Open("a\rb\r");
  UpdTextWinScrollBars(w, true);
  tb::ControlHandle vbar = GetWinControl(w, kVertBarSlot);
  EXPECT_EQ(tb::GetControlMaximum(vbar), 0);
  EXPECT_EQ(tb::GetControlValue(vbar), 0);
  ShowTextLineAtTop(GetTextDoc(w), 5);
  EXPECT_EQ(FirstVisibleTextLine(GetTextDoc(w)), 0);
}

TEST_F(TextWinDoc, HorizontalScrollingStaysWithinTheDestination) {
  tb::WindowPtr w = Open(std::string(300, 'w') + "\r");
  TextDocHandle doc = GetTextDoc(w);
  tb::ControlHandle hbar = GetWinControl(w, kHorzBarSlot);
  const tb::TERec& t = **Doc(w)->te;
  // The destination is 255 character widths wide although the line has 300 characters, so the
  // horizontal range does not follow the longest line.
  EXPECT_EQ(t.destRect.right - t.destRect.left, 255 * Doc(w)->charWidth);
  // The horizontal bar uses the same part codes as the vertical one: up means left and down means
  // right.
  TextHScrollAction(hbar, tb::inUpButton);
  EXPECT_EQ(t.destRect.left, t.viewRect.left) << "nothing to the left";
  TextHScrollAction(hbar, tb::inDownButton);
  // Scrolling moves destRect while viewRect stays put, so the distance between their left edges is
  // the amount scrolled, here one character.
  EXPECT_EQ(t.viewRect.left - t.destRect.left, Doc(w)->charWidth);
  TextHThumb(doc, kTextScrollMax);
  EXPECT_EQ(t.destRect.right >= t.viewRect.right, true);
  EXPECT_EQ(tb::GetControlValue(hbar), kTextScrollMax);
  // A hundred pages go far beyond the width, so the last steps must stop with the destination's
  // right edge no further left than the view's.
  for (int i = 0; i < 100; ++i) TextHScrollAction(hbar, tb::inPageDown);
  EXPECT_GE(t.destRect.right, t.viewRect.right);
  TextHThumb(doc, 0);
  EXPECT_EQ(t.destRect.left, t.viewRect.left);
  EXPECT_EQ(tb::GetControlValue(hbar), 0);
}

TEST_F(TextWinDoc, TheCursorIsAnIBeamOverTheTextButKindFortyShowsTheArrow) {
  tb::WindowPtr edit = Open("text\r", 43);
  // Copied by value, as the same points are used again for the second window. A Point takes the
  // vertical coordinate first.
  const tb::Rect view = (**Doc(edit)->te).viewRect;
  const tb::Point inside{static_cast<int16_t>(view.top + 3), static_cast<int16_t>(view.left + 3)};
  const tb::Point outside{static_cast<int16_t>(view.bottom + 3), static_cast<int16_t>(view.right + 3)};
  EXPECT_EQ(TextCursorKind(edit, inside), 3);
  EXPECT_EQ(TextCursorKind(edit, outside), 1);
  tb::WindowPtr readOnly = Open("text\r", 40);
  EXPECT_EQ(TextCursorKind(readOnly, inside), 1);
  EXPECT_EQ(TextCursorKind(readOnly, outside), 1);
  EXPECT_EQ(TextCursorKind(plan_, inside), 1);
}

TEST_F(TextWinDoc, KindsTakeTheirTextAndCloseByTheirOwnershipRule) {
  // The pending text is taken by the opening.
  tb::WindowPtr w = Open("pending\r", 41);
  EXPECT_EQ(GetPendingWinText(), nullptr);
  EXPECT_EQ(Whole(w), "pending\r");
  CloseOneWin(w, false);

  // Kind 40 opens scrolled to its end with the caret there, and its text stays with the caller.
  tb::Handle kept = HandleOf(Lines(500, "k"));
  SetPendingWinText(kept);
  tb::WindowPtr ro = OpenWinOfKind("r", "r", 40, nullptr);
  ASSERT_NE(ro, nullptr);
  // The document selection and the scroll position are checked separately, since a caret at the
  // end does not by itself bring the end into view.
  EXPECT_EQ(Doc(ro)->selStart, Doc(ro)->length);
  EXPECT_GT(FirstVisibleTextLine(GetTextDoc(ro)), 0);
  CloseOneWin(ro, false);
  // Closing kind 40 must not dispose of the text, so the handle is still valid here and the test
  // has to release it.
  ASSERT_TRUE(tb::IsValidHandle(kept));
  EXPECT_EQ(tb::GetHandleSize(kept), static_cast<int32_t>(Lines(500, "k").size()));
  tb::DisposeHandle(kept);

  // The plan's text: its window appends a date line and writes its edits back when closing.
  SetPlanText(HandleOf("plan note"));
  tb::WindowPtr note = OpenWinOfKind("p", "p", 39, nullptr);
  ASSERT_NE(note, nullptr);
  const std::string shown = Whole(note);
  // The note has no CR at its end, so the opening adds one before the date line, and the date
  // line's own CR makes two. Searching backwards from position 0 is a prefix test.
  EXPECT_EQ(shown.rfind("plan note\r", 0), 0u) << "the date goes on a line of its own";
  EXPECT_EQ(shown.back(), '\r');
  EXPECT_EQ(CountOf(shown, '\r'), 2);
  // No selection is set first, so the insertion also shows that this kind opens with its caret at
  // the end.
  ASSERT_TRUE(InsertTextWin("more", 4, note));
  CloseOneWin(note, false);
  // Fetched again after closing, because the write-back may have left a different handle from the
  // one passed to SetPlanText.
  tb::Handle planText = GetPlanText();
  ASSERT_NE(planText, nullptr);
  EXPECT_EQ(std::string(*planText, static_cast<size_t>(tb::GetHandleSize(planText))), shown + "more");
  // The plan lets go of the text before it is disposed of, so it does not keep a dead handle.
  SetPlanText(nullptr);
  tb::DisposeHandle(planText);

  // The report window starts with a date line behind an empty first line.
  tb::WindowPtr report = OpenWinOfKind("r", "r", 42, nullptr);
  ASSERT_NE(report, nullptr);
  const std::string r = Whole(report);
  EXPECT_EQ(r.front(), '\r');
  EXPECT_EQ(r.back(), '\r');
  EXPECT_EQ(CountOf(r, '\r'), 2);
}

TEST_F(TextWinDoc, AFailedOpeningBeepsAndLeavesNoDocument) {
  // Only a cleared allocation of exactly the document's size is refused, so the window itself can
  // still be made and the failure hits the document alone.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size size) {
    return call == tb::MemCall::kNewHandleClear && size == static_cast<tb::Size>(sizeof(TextDoc)) ? tb::MemFault::kFail
                                                                                                   : tb::MemFault::kNone;
  });
  tb::ResetSysBeepCount();
  tb::Handle kept = HandleOf("kept by its owner");
  SetPendingWinText(kept);
  tb::WindowPtr w = OpenWinOfKind("f", "f", 41, nullptr);
  tb::SetMemFaultHook(nullptr);
  // The window exists even though its document does not, so callers must check GetTextDoc and not
  // rely on the window pointer.
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetTextDoc(w), nullptr);
  EXPECT_FALSE(IsTextWin(w));
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_TRUE(tb::IsValidHandle(kept)) << "kind 41 keeps its text when the opening fails";
  tb::DisposeHandle(kept);
}

TEST_F(TextWinDoc, AFontOfTheKindComesFromTheTableAndAppliesToTheWindow) {
  int16_t font = 0, size = 0;
  // Without an entry for the kind, the lookup falls back to font 1 at 12 points, as kind 44 shows
  // again below.
  GetTextWinFont(43, &font, &size);
  EXPECT_EQ(font, 1);
  EXPECT_EQ(size, 12);
  TextFontEntry* table = GetTextFontTable();
  // The write goes straight into the live table, and the next lookup sees it. StoreTextWinFont
  // changes a matching entry in place and adds none.
  table[0] = TextFontEntry{43, 1, 24, "x"};
  GetTextWinFont(43, &font, &size);
  EXPECT_EQ(size, 24);
  StoreTextWinFont(43, 1, 18);
  EXPECT_EQ(table[0].size, 18);
  StoreTextWinFont(44, 1, 9);  // no entry: nothing stored
  GetTextWinFont(44, &font, &size);
  EXPECT_EQ(size, 12);

  const std::string text = Lines(3000, "f");
  tb::WindowPtr w = Open(text);
  const int32_t before = (**Doc(w)->te).lineHeight;
  TextDocHandle doc = GetTextDoc(w);
  const int32_t caret = static_cast<int32_t>(text.find("f2000\r"));
  SetTextDocSel(caret, caret, doc, false, true, false);
  // Taller lines mean fewer rows in the view and in the slice, so both have to be worked out again
  // around the caret.
  ApplyTextFont(w, 1, 36);
  EXPECT_GT((**Doc(w)->te).lineHeight, before);
  EXPECT_EQ((**Doc(w)->te).txSize, 36);
  const int32_t line = LineOfTextPos(doc, caret);
  EXPECT_GE(line, FirstVisibleTextLine(doc));
  EXPECT_LT(line, FirstVisibleTextLine(doc) + Doc(w)->visibleLines) << "the caret stays in view";
  ExpectSoundSlice(w, text);
}

TEST_F(TextWinDoc, AClickPutsTheCaretAndAShiftClickExtendsTheSelection) {
  tb::WindowPtr w = Open(Lines(20, "k"));
  const tb::TERec& t = **Doc(w)->te;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // LocalToGlobal converts through the current port, so the window must be current while the
  // points are made. ClickTextWin takes global points.
  tb::SetPort(w);
  auto at = [&](int32_t line) {
    tb::Point p{static_cast<int16_t>(t.viewRect.top + t.lineHeight * line + 2), static_cast<int16_t>(t.viewRect.left + 1)};
    tb::LocalToGlobal(&p);
    return p;
  };
  const tb::Point line2 = at(2), line4 = at(4);
  tb::SetPort(saved);
  // Cleared by hand so that the 1 expected below can only come from the click.
  Doc(w)->undoFresh = 0;
  ClickTextWin(line2, false);
  EXPECT_EQ(Doc(w)->selStart, 6);
  EXPECT_EQ(Doc(w)->selEnd, 6);
  EXPECT_EQ(Doc(w)->undoFresh, 1) << "a click ends the typed run";
  ClickTextWin(line4, true);
  EXPECT_EQ(Doc(w)->selStart, 6);
  EXPECT_EQ(Doc(w)->selEnd, 12);
}

TEST_F(TextWinDoc, ResizingKeepsTheFirstVisibleLineAndFitsTheView) {
  tb::WindowPtr w = Open(Lines(5000, "r"));
  TextDocHandle doc = GetTextDoc(w);
  ShowTextLineAtTop(doc, 1000);
  const int32_t before = Doc(w)->visibleLines;
  const tb::Rect port = w->portRect;
  tb::SizeWindow(w, static_cast<int16_t>(port.right - port.left + 40), static_cast<int16_t>(port.bottom - port.top + 150),
                 tb::kTrue);
  // Sizing the window does not fit the text by itself. This call follows it and reads the new port
  // rectangle.
  ResizeTextWin(w);
  EXPECT_EQ(FirstVisibleTextLine(doc), 1000);
  EXPECT_GT(Doc(w)->visibleLines, before);
  const tb::TERec& t = **Doc(w)->te;
  // The view's height is a whole number of lines, so no row is cut in half. Rounding down can
  // leave a larger gap at the bottom, which is why the bottom is only bounded while the right edge
  // is exact.
  EXPECT_EQ(t.viewRect.bottom - t.viewRect.top, Doc(w)->visibleLines * t.lineHeight);
  EXPECT_EQ(t.viewRect.right, w->portRect.right - 15);
  EXPECT_LE(t.viewRect.bottom, w->portRect.bottom - 17);
}

}  // namespace

}  // namespace text_win_doc_test
