// TextEdit: layout, keys, selections, clicks, scrap, styled text, drawing; the emulation's line-end
// conversions.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/emulation/te_text.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "quickdraw_test_fixture.h"

namespace textedit_test {

namespace {

using namespace qdtest;

std::string TextOf(tb::TEHandle te) {
  tb::Handle h = tb::TEGetText(te);
  return std::string(*h, static_cast<size_t>((*te)->teLength));
}

std::vector<int> Starts(tb::TEHandle te) {
  std::vector<int> out;
  for (int i = 0; i <= (*te)->nLines; ++i) out.push_back((*te)->lineStarts[i]);
  return out;
}

void SetText(tb::TEHandle te, const std::string& s) { tb::TESetText(s.data(), static_cast<int32_t>(s.size()), te); }

void Type(tb::TEHandle te, const std::string& keys) {
  for (char c : keys) tb::TEKey(static_cast<unsigned char>(c), te);
}

class TextEdit : public QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    MakeWorld(32, R(0, 0, 320, 200));
    Clear();
    tb::TextFont(tb::applFont);
    tb::TextSize(12);
    tb::TextFace(tb::normal);
    tb::ResetSysBeepCount();
    tb::TEInit();
  }
  void TearDown() override {
    for (tb::TEHandle te : records_) tb::TEDispose(te);
    records_.clear();
    QuickDrawTest::TearDown();
  }
  tb::TEHandle New(const tb::Rect& dest, const tb::Rect& view) {
    tb::TEHandle te = tb::TENew(&dest, &view);
    EXPECT_NE(te, nullptr);
    records_.push_back(te);
    return te;
  }
  tb::TEHandle NewStyled(const tb::Rect& r) {
    tb::TEHandle te = tb::TEStyleNew(&r, &r);
    EXPECT_NE(te, nullptr);
    records_.push_back(te);
    return te;
  }
  int16_t Width(const char* s) { return tb::TextWidth(s, 0, static_cast<int16_t>(std::strlen(s))); }
  int InkIn(int left, int top, int right, int bottom) {
    int n = 0;
    for (int v = top; v < bottom; ++v) {
      for (int h = left; h < right; ++h) n += IsInk(h, v) ? 1 : 0;
    }
    return n;
  }

  std::vector<tb::TEHandle> records_;
};

TEST_F(TextEdit, LinesBreakAtWordsOrAtReturnsOnly) {
  const int16_t w = Width("one two ");
  tb::TEHandle te = New(R(10, 10, 10 + w, 100), R(10, 10, 10 + w, 100));
  SetText(te, "one two three");
  EXPECT_EQ(Starts(te), (std::vector<int>{0, 8, 13}));
  (*te)->crOnly = -1;  // written by the program: takes effect at the next layout
  tb::TECalText(te);
  EXPECT_EQ(Starts(te), (std::vector<int>{0, 13}));

  (*te)->crOnly = 0;
  struct Case {
    const char* text;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"a\rb", {0, 2, 3}},
      {"a\r", {0, 2}},  // the empty line behind a final return is not counted
      {"", {0}},
      {"\r\r", {0, 1, 2}},
      {"one two   three", {0, 10, 15}},  // blanks hang past the edge
  };
  for (const Case& c : cases) {
    SetText(te, c.text);
    EXPECT_EQ(Starts(te), c.starts) << c.text;
    EXPECT_EQ((*te)->selStart, (*te)->teLength) << "TESetText puts the caret at the end";
  }
  // A word wider than the line is broken where it leaves it, never lost.
  SetText(te, "abcdefghijklmnopqrstuvwxyzabcdefghij");
  ASSERT_GE((*te)->nLines, 2);
  for (int i = 0; i < (*te)->nLines; ++i) {
    const int from = (*te)->lineStarts[i], to = (*te)->lineStarts[i + 1];
    EXPECT_LT(from, to);
    EXPECT_LE(tb::TextWidth(*tb::TEGetText(te), static_cast<int16_t>(from), static_cast<int16_t>(to - from)), w);
  }
  EXPECT_EQ((*te)->lineStarts[(*te)->nLines], 36);
}

TEST_F(TextEdit, FieldsWrittenByTheProgramTakeEffectAtUpdate) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "alpha beta alpha beta");
  EXPECT_EQ((*te)->nLines, 1);
  (*te)->destRect.right = static_cast<int16_t>(Width("alpha beta "));
  const tb::Rect all = R(0, 0, 300, 100);
  tb::TEUpdate(&all, te);
  EXPECT_EQ((*te)->nLines, 2);
  // A selection and length beyond the text are held inside it, never read past it.
  (*te)->selStart = 500;
  (*te)->selEnd = 600;
  (*te)->teLength = 30000;
  tb::TEKey('x', te);
  EXPECT_EQ(TextOf(te), "alpha beta alpha betax");
  (*te)->selStart = 3;
  (*te)->selEnd = -4;
  tb::TEKey('y', te);
  EXPECT_EQ(TextOf(te), "yha beta alpha betax") << "a selection written backwards is taken in order";
}

TEST_F(TextEdit, KeysEditMoveAndRefusePastTheLimit) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  for (int k : {int{'a'}, int{'b'}, 8, 28, int{'c'}}) tb::TEKey(static_cast<int16_t>(k), te);
  EXPECT_EQ(TextOf(te), "ca");
  EXPECT_EQ((*te)->selStart, 1);
  tb::TEKey(127, te);  // forward delete takes the character behind the caret
  EXPECT_EQ(TextOf(te), "c");
  tb::TEKey(127, te);  // nothing behind it
  tb::TEKey(28, te);
  tb::TEKey(8, te);  // nothing before it
  EXPECT_EQ(TextOf(te), "c");
  EXPECT_EQ(tb::GetSysBeepCount(), 0);

  // Keys without a character (function keys give 0 or 0x10, Escape 27, Enter 3) type nothing; tab
  // and return stay text.
  SetText(te, "c");
  tb::TESetSelect(1, 1, te);
  for (int k : {0, 1, 3, 0x10, 27}) tb::TEKey(static_cast<int16_t>(k), te);
  EXPECT_EQ(TextOf(te), "c");
  tb::TEKey(9, te);
  tb::TEKey(13, te);
  EXPECT_EQ(TextOf(te), "c\t\r");

  // Up and down keep the horizontal place.
  SetText(te, "abcdef\rabcdef\rab");
  tb::TESetSelect(10, 10, te);
  tb::TEKey(30, te);
  EXPECT_EQ((*te)->selStart, 3);
  tb::TEKey(31, te);
  tb::TEKey(31, te);
  EXPECT_EQ((*te)->selStart, 16) << "the short last line ends the move";
  tb::TEKey(30, te);
  tb::TEKey(30, te);
  tb::TEKey(30, te);
  EXPECT_EQ((*te)->selStart, 0);

  // A typed key replaces the selection; at 32767 bytes a key is refused with a beep.
  std::string big(tb::kTEMaxLength, 'x');
  SetText(te, big);
  tb::TEKey('y', te);
  EXPECT_EQ((*te)->teLength, tb::kTEMaxLength);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  tb::TESetSelect(5, 7, te);
  tb::TEKey('y', te);
  EXPECT_EQ((*te)->teLength, tb::kTEMaxLength - 1);
  EXPECT_EQ((*tb::TEGetText(te))[5], 'y');
  // An insert that would pass the limit is refused whole, not cut.
  const std::string three = "abc";
  tb::TEInsert(three.data(), 3, te);
  EXPECT_EQ((*te)->teLength, tb::kTEMaxLength - 1);
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  SetText(te, std::string(tb::kTEMaxLength + 1, 'z'));
  EXPECT_EQ(tb::GetSysBeepCount(), 3) << "TESetText refuses a text over the limit";
}

TEST_F(TextEdit, InsertKeepsTheSelectionAndDeleteRemovesIt) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "hello world");
  tb::TESetSelect(6, 11, te);
  tb::TEInsert("big ", 4, te);
  EXPECT_EQ(TextOf(te), "hello big world");
  EXPECT_EQ((*te)->selStart, 10);
  EXPECT_EQ((*te)->selEnd, 15);
  tb::TEDelete(te);
  EXPECT_EQ(TextOf(te), "hello big ");
  tb::TESetSelect(40, -3, te);
  EXPECT_EQ((*te)->selStart, 0);
  EXPECT_EQ((*te)->selEnd, 10);
}

// An edit lays out again only from the changed line; the result must equal a layout from scratch.
TEST_F(TextEdit, EditsLayOutAsAFreshLayoutDoes) {
  const int16_t w = Width("the quick brown fox ");
  std::mt19937 rng(7);
  const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps\r", "over ", "a ", "lazy ", "dog ", "x"};
  std::string start;
  for (int i = 0; i < 120; ++i) start += words[rng() % 10];
  for (int16_t crOnly : {0, -1}) {
    Clear();
    tb::TEHandle te = New(R(0, 0, w, 100), R(0, 0, w, 100));
    (*te)->crOnly = crOnly;
    SetText(te, start);
    tb::TEActivate(te);
    const tb::Rect all = (*te)->viewRect;
    tb::TEUpdate(&all, te);
    const tb::Rect away = R(0, 300, w, 400);  // laid out only, never drawn in view
    tb::TEHandle fresh = New(away, away);
    (*fresh)->crOnly = crOnly;
    for (int step = 0; step < 250; ++step) {
      const int len = (*te)->teLength;
      const int at = len > 0 ? static_cast<int>(rng() % static_cast<unsigned>(len + 1)) : 0;
      tb::TESetSelect(at, at + static_cast<int>(rng() % 3 == 0 ? rng() % 6 : 0), te);
      const char keys[] = {'a', ' ', '\r', 8, 127, 'w', ' '};
      tb::TEKey(keys[rng() % 7], te);
      SetText(fresh, TextOf(te));
      ASSERT_EQ(Starts(te), Starts(fresh)) << "crOnly " << crOnly << ", step " << step;
      // What the edits drew equals a full drawing of the result.
      const std::vector<uint8_t> drawn = Snapshot();
      const tb::Rect view = (*te)->viewRect;
      tb::EraseRect(&view);
      tb::TEUpdate(&view, te);
      ASSERT_TRUE(drawn == Snapshot()) << "crOnly " << crOnly << ", step " << step;
    }
  }
}

TEST_F(TextEdit, ClicksPlaceTheCaretTakeWordsAndExtend) {
  tb::SetVirtualTicks(true, 1000);
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "alpha beta gamma");
  const int16_t base = static_cast<int16_t>((*te)->fontAscent);
  const tb::Point inBeta{base, static_cast<int16_t>(Width("alpha be"))};
  tb::TEClick(inBeta, false, te);
  EXPECT_EQ((*te)->selStart, 8);
  EXPECT_EQ((*te)->selEnd, 8);
  tb::AdvanceTicks(5);
  tb::TEClick(inBeta, false, te);  // a double click takes the word
  EXPECT_EQ((*te)->selStart, 6);
  EXPECT_EQ((*te)->selEnd, 10);
  tb::AdvanceTicks(100);
  const tb::Point inGamma{base, static_cast<int16_t>(Width("alpha beta ga"))};
  tb::TEClick(inGamma, true, te);  // shift extends from the far end
  EXPECT_EQ((*te)->selStart, 6);
  EXPECT_EQ((*te)->selEnd, 13);
  tb::AdvanceTicks(100);
  tb::TEClick(tb::Point{base, 0}, true, te);  // the selection grows to take the click in
  EXPECT_EQ((*te)->selStart, 0);
  EXPECT_EQ((*te)->selEnd, 13);
  // A second click after the double-click time is a single click again.
  tb::TEClick(inBeta, false, te);
  tb::AdvanceTicks(40);
  tb::TEClick(inBeta, false, te);
  EXPECT_EQ((*te)->selStart, 8);
  EXPECT_EQ((*te)->selEnd, 8);
  tb::SetVirtualTicks(false);
}

// The word rule of a double click on plain bytes: the word at or just behind an offset; else the
// single character there (none at a return or the end); offsets outside the text are clamped.
TEST_F(TextEdit, TheWordRuleFindsTheWordAtOrBehindAnOffset) {
  const std::string text = "ab_1 \xC4pfel, x\r";  // a Windows-1252 letter starts the second word
  const struct {
    int32_t offset;
    int32_t start, end;
  } cases[] = {
      {0, 0, 4},  {2, 0, 4},  {4, 0, 4},    // at, inside and just behind the first word
      {5, 5, 10}, {10, 5, 10},              // the accented word, and the comma behind it
      {11, 11, 12},                          // a blank between signs: itself
      {13, 12, 13},                          // behind the "x"
      {14, 14, 14},                          // past the return: the end, nothing
      {99, 14, 14}, {-3, 0, 4},              // clamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    int32_t start = -1, end = -1;
    tb::TEWordRange(text.data(), static_cast<int32_t>(text.size()), c.offset, &start, &end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  int32_t start = -1, end = -1;
  tb::TEWordRange("a\rb", 3, 2, &start, &end);  // at "b"
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 3);
  tb::TEWordRange("a\r\rb", 4, 2, &start, &end);  // at the second return: none
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 2);
  EXPECT_TRUE(tb::TEIsWordChar(0xDF));
  EXPECT_FALSE(tb::TEIsWordChar('-'));
}

int gLoopCalls = 0;
tb::Boolean CountingLoop(tb::TEPtr) {
  ++gLoopCalls;
  return tb::kTrue;
}

// The mouse moves right along the first line for a few polls, then the button comes up.
int gDragPolls = 0;
int16_t gDragV = 0;
void DragPump() {
  ++gDragPolls;
  if (gDragPolls <= 6) {
    tb::SetMousePlace(tb::Point{gDragV, static_cast<int16_t>(gDragPolls * 8)});
  } else {
    tb::SetMouseButton(false);
  }
}

TEST_F(TextEdit, DraggingTracksTheMouseAndCallsTheClickLoop) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "alpha beta gamma");
  (*te)->clikLoop = CountingLoop;
  gLoopCalls = 0;
  gDragPolls = 0;
  gDragV = (*te)->fontAscent;
  tb::SetMousePlace(tb::Point{gDragV, 0});
  tb::SetMouseButton(true);
  tb::SetInputPump(DragPump);
  tb::TEClick(tb::Point{gDragV, 0}, false, te);
  tb::SetInputPump(nullptr);
  tb::SetMouseButton(false);
  EXPECT_EQ((*te)->selStart, 0);
  EXPECT_EQ((*te)->selEnd, tb::TEGetOffset(tb::Point{gDragV, 48}, te)) << "the selection follows the mouse";
  EXPECT_GT((*te)->selEnd, 4);
  EXPECT_GE(gLoopCalls, 3);
}

TEST_F(TextEdit, CutCopyPasteGoThroughTheTextEditScrap) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "one two three");
  tb::TESetSelect(4, 8, te);
  tb::TECut(te);
  EXPECT_EQ(TextOf(te), "one three");
  EXPECT_EQ(tb::TEGetScrapLength(), 4);
  tb::TESetSelect(9, 9, te);
  tb::TEPaste(te);
  EXPECT_EQ(TextOf(te), "one threetwo ");
  EXPECT_EQ((*te)->selStart, 13);

  // Through the Scrap Manager and back.
  tb::ZeroScrap();
  tb::TESetSelect(0, 3, te);
  tb::TECopy(te);
  ASSERT_EQ(tb::TEToScrap(), tb::noErr);
  tb::Handle h = tb::NewHandle(0);
  ASSERT_EQ(tb::GetScrap(h, tb::FourCC("TEXT"), nullptr), 3);
  EXPECT_EQ(std::string(*h, 3), "one");
  tb::DisposeHandle(h);
  tb::TESetScrapLength(0);
  ASSERT_EQ(tb::TEFromScrap(), tb::noErr);
  EXPECT_EQ(std::string(*tb::TEScrapHandle(), 3), "one");
  tb::ZeroScrap();
  EXPECT_EQ(tb::TEFromScrap(), tb::noTypeErr);
  EXPECT_EQ(tb::TEGetScrapLength(), 0);

  // A paste that would pass the limit is refused whole.
  SetText(te, std::string(tb::kTEMaxLength - 2, 'q'));
  const std::string five = "12345";
  tb::PutScrap(5, tb::FourCC("TEXT"), five.data());
  tb::TEFromScrap();
  tb::TEPaste(te);
  EXPECT_EQ((*te)->teLength, tb::kTEMaxLength - 2);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
}

TEST_F(TextEdit, AutoViewScrollsToTheCaret) {
  tb::TEHandle te = New(R(0, 0, 200, 40), R(0, 0, 200, 40));
  const int16_t lh = (*te)->lineHeight;
  tb::TEAutoView(true, te);
  EXPECT_EQ(tb::TEFeatureFlag(tb::teFAutoScroll, tb::teBitTest, te), tb::teBitSet);
  Type(te, "1\r2\r3\r4\r5\r6\r7\r8");
  EXPECT_EQ((*te)->destRect.top, 40 - 8 * lh) << "the last line's bottom meets the view's bottom";
  const tb::Point caret = tb::TEGetPoint((*te)->selStart, te);
  EXPECT_LE(caret.v, 40);
  EXPECT_GE(caret.v, 0);
  tb::TESetSelect(0, 0, te);
  tb::TESelView(te);
  EXPECT_EQ((*te)->destRect.top, 0);
  tb::TEScroll(0, -lh, te);
  EXPECT_EQ((*te)->destRect.top, -lh);
  EXPECT_EQ((*te)->destRect.bottom, 40 - lh);
}

TEST_F(TextEdit, AlignmentMovesLinesInsideTheDestination) {
  tb::TEHandle te = New(R(0, 0, 200, 40), R(0, 0, 200, 40));
  SetText(te, "abc");
  const int16_t w = Width("abc");
  EXPECT_EQ(tb::TEGetPoint(0, te).h, 0);
  tb::TESetAlignment(tb::teJustCenter, te);
  EXPECT_EQ(tb::TEGetPoint(0, te).h, (200 - w) / 2);
  tb::TESetAlignment(tb::teJustRight, te);
  EXPECT_EQ(tb::TEGetPoint(0, te).h, 200 - w);
  EXPECT_EQ(tb::TEGetPoint(3, te).h, 200);
}

// Pixel checks: inverted while active, outlined while inactive with outline highlighting.
TEST_F(TextEdit, SelectionIsInvertedThenOutlined) {
  tb::TEHandle te = New(R(10, 10, 200, 60), R(10, 10, 200, 60));
  SetText(te, "WWWW mmmm");
  tb::TEActivate(te);
  tb::TESetSelect(0, 4, te);
  const int16_t lh = (*te)->lineHeight;
  const int16_t right = static_cast<int16_t>(10 + Width("WWWW"));
  // Inside the selection, the background is black and the glyphs white; beside it nothing changed.
  int blackInside = 0, whiteInside = 0;
  for (int v = 10; v < 10 + lh; ++v) {
    for (int h = 10; h < right; ++h) (IsInk(h, v) ? blackInside : whiteInside)++;
  }
  EXPECT_GT(blackInside, whiteInside * 2);
  EXPECT_GT(whiteInside, 0) << "the letters show white";
  EXPECT_FALSE(IsInk(right + 2, 10)) << "the blank after the selection is not inverted";

  EXPECT_EQ(tb::TEFeatureFlag(tb::teFOutlineHilite, tb::teBitSet, te), tb::teBitClear);
  tb::TEDeactivate(te);
  WritePixMapPNG(Bits(), "textedit_outlined_selection.png");
  // The outline: the corners and edges of the selection's rectangle are ink, its inside around the
  // letters is white again.
  EXPECT_TRUE(IsInk(10, 10));
  EXPECT_TRUE(IsInk(right - 1, 10));
  EXPECT_TRUE(IsInk(10, 10 + lh - 1));
  EXPECT_TRUE(IsInk(right - 1, 10 + lh - 1));
  EXPECT_TRUE(IsInk((10 + right) / 2, 10));
  int inkInside = 0, paperInside = 0;
  for (int v = 11; v < 10 + lh - 1; ++v) {
    for (int h = 11; h < right - 1; ++h) (IsInk(h, v) ? inkInside : paperInside)++;
  }
  EXPECT_GT(paperInside, inkInside) << "no longer inverted";

  // Without outline highlighting an inactive selection shows nothing.
  tb::TEFeatureFlag(tb::teFOutlineHilite, tb::teBitClear, te);
  EXPECT_FALSE(IsInk(10, 10));
  EXPECT_FALSE(IsInk(right - 1, 10 + lh - 1));
}

TEST_F(TextEdit, CaretBlinksWithIdle) {
  tb::SetVirtualTicks(true, 500);
  tb::TEHandle te = New(R(10, 10, 200, 60), R(10, 10, 200, 60));
  SetText(te, "ab");
  tb::TESetSelect(1, 1, te);
  tb::TEActivate(te);
  const int16_t x = static_cast<int16_t>(10 + Width("a") - 1);
  const int16_t mid = static_cast<int16_t>(10 + (*te)->lineHeight / 2);
  EXPECT_EQ((*te)->caretState, 1);
  EXPECT_TRUE(IsInk(x, 10)) << "the caret's top";
  tb::AdvanceTicks(tb::GetCaretTime());
  tb::TEIdle(te);
  EXPECT_EQ((*te)->caretState, 0);
  EXPECT_FALSE(IsInk(x, 10));
  tb::TEIdle(te);  // too early for the next blink
  EXPECT_EQ((*te)->caretState, 0);
  tb::AdvanceTicks(tb::GetCaretTime());
  tb::TEIdle(te);
  EXPECT_TRUE(IsInk(x, mid));
  // Typing hides the caret before drawing and shows it after: exactly one caret remains.
  tb::TEKey('x', te);
  const int16_t x2 = static_cast<int16_t>(10 + Width("ax") - 1);
  EXPECT_TRUE(IsInk(x2, 10));
  tb::TEDeactivate(te);
  EXPECT_FALSE(IsInk(x2, 10));
  tb::SetVirtualTicks(false);
}

TEST_F(TextEdit, TextBoxDrawsWrappedTextInsideTheBox) {
  tb::PaintRect(&Map().bounds);  // the box is erased first
  const tb::Rect box = R(20, 20, 20 + Width("wall slab "), 80);
  tb::TETextBox("wall slab roof", 14, &box, tb::teJustCenter);
  EXPECT_FALSE(IsInk(21, 78)) << "erased";
  EXPECT_TRUE(IsInk(10, 10)) << "outside the box nothing changed";
  int firstLine = 0, secondLine = 0;
  for (int h = 20; h < box.right; ++h) {
    for (int v = 20; v < 35; ++v) firstLine += IsInk(h, v) ? 1 : 0;
    for (int v = 35; v < 50; ++v) secondLine += IsInk(h, v) ? 1 : 0;
  }
  EXPECT_GT(firstLine, 20);
  EXPECT_GT(secondLine, 10) << "roof wraps to a second line";
  // Centred: the second line's ink starts right of the box's left edge.
  int leftmost = box.right;
  for (int h = 20; h < box.right; ++h) {
    for (int v = 35; v < 50; ++v) {
      if (IsInk(h, v)) leftmost = std::min(leftmost, h);
    }
  }
  EXPECT_GT(leftmost, 20 + (Width("wall slab ") - Width("roof")) / 2 - 3);
}

TEST_F(TextEdit, PlacesOfLongTextsAreClampedNeverWrapped) {
  tb::TEHandle te = New(R(0, 0, 200, 150), R(0, 0, 200, 150));
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "ab\r";
  SetText(te, text);
  const int lh = (*te)->lineHeight;
  ASSERT_GT(4000 * lh, 32767);
  EXPECT_EQ(tb::TEGetPoint(static_cast<int16_t>(3 * 3999), te).v, 32767) << "held at the edge, not negative";
  // Scrolled far down, the lines shown are found and drawn where they are.
  tb::TEScroll(0, -32000, te);
  const int line = (32000 + 75) / lh;
  EXPECT_EQ(tb::TEGetOffset(tb::Point{75, 0}, te), 3 * line);
  const tb::Point p = tb::TEGetPoint(static_cast<int16_t>(3 * line), te);
  EXPECT_GE(p.v, 60);
  EXPECT_LE(p.v, 90 + lh);
  EXPECT_GT(InkIn(0, 0, 200, 150), 100);
}

tb::MemFault FailGrowth(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(TextEdit, MemoryFailureLeavesTheTextAsItWas) {
  tb::TEHandle te = New(R(0, 0, 300, 100), R(0, 0, 300, 100));
  SetText(te, "abc");
  tb::SetMemFaultHook(FailGrowth);
  tb::TEKey('d', te);
  tb::TEInsert("xyz", 3, te);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(TextOf(te), "abc");
  EXPECT_EQ((*te)->teLength, 3);
  EXPECT_EQ(Starts(te), (std::vector<int>{0, 3}));
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  tb::TEKey('d', te);
  EXPECT_EQ(TextOf(te), "abcd");
}

// A 'styl' scrap of n runs: (start, size) pairs in font applFont, plain, black.
std::string Styl(const std::vector<std::pair<int32_t, int16_t>>& runs) {
  std::string s;
  auto be = [&s](uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  be(static_cast<uint32_t>(runs.size()), 2);
  for (const auto& [start, size] : runs) {
    be(static_cast<uint32_t>(start), 4);
    be(0, 2);
    be(0, 2);
    be(tb::applFont, 2);
    s.push_back(0);
    s.push_back(0);
    be(static_cast<uint16_t>(size), 2);
    be(0, 2);
    be(0, 2);
    be(0, 2);
  }
  return s;
}

TEST_F(TextEdit, StyledRunsGiveLinesTheirOwnHeights) {
  tb::TEHandle te = NewStyled(R(0, 0, 300, 200));
  const std::string text = "small\rBIG";
  std::string styl = Styl({{0, 12}, {6, 24}});
  tb::Handle hs = nullptr;
  ASSERT_EQ(tb::PtrToHand(styl.data(), &hs, static_cast<int32_t>(styl.size())), tb::noErr);
  tb::TEStyleInsert(text.data(), static_cast<int32_t>(text.size()), hs, te);
  const int32_t first = tb::TEGetHeight(1, 1, te);
  const int32_t second = tb::TEGetHeight(2, 2, te);
  EXPECT_GT(second, first + 6);
  EXPECT_EQ(tb::TEGetHeight(2, 1, te), first + second);
  tb::TextStyle st{};
  tb::TEGetStyle(8, &st, nullptr, nullptr, te);
  EXPECT_EQ(st.tsSize, 24);
  // Typing at the end continues the last run's style.
  tb::TEKey('!', te);
  tb::TEGetStyle(10, &st, nullptr, nullptr, te);
  EXPECT_EQ(st.tsSize, 24);

  // Damaged scraps put the text in unstyled: starts falling, outside the text, a count past the data.
  const std::vector<std::string> damaged = {
      Styl({{0, 12}, {6, 24}, {3, 10}}), Styl({{0, 12}, {40, 24}}), Styl({{2, 24}}),
      Styl({{0, 12}, {6, 24}}).substr(0, 30), std::string("\x7F\xFF", 2)};
  for (const std::string& bad : damaged) {
    tb::TEHandle plain = NewStyled(R(0, 0, 300, 200));
    tb::Handle hb = nullptr;
    ASSERT_EQ(tb::PtrToHand(bad.data(), &hb, static_cast<int32_t>(bad.size())), tb::noErr);
    EXPECT_FALSE(tb::IsStyleScrapSound(*hb, tb::GetHandleSize(hb), static_cast<int32_t>(text.size())));
    tb::TEStyleInsert(text.data(), static_cast<int32_t>(text.size()), hb, plain);
    EXPECT_EQ(TextOf(plain), text);
    EXPECT_EQ(tb::TEGetHeight(1, 1, plain), tb::TEGetHeight(2, 2, plain));
    tb::DisposeHandle(hb);
  }
  tb::DisposeHandle(hs);
}

// 'TEXT' and 'styl' written as resource text, compiled by the build's resource compiler, read back
// and inserted, as the start-up warning dialog shows its texts.
class StyledResources : public TextEdit {
 protected:
  void SetUp() override {
    TextEdit::SetUp();
    char templ[] = "/tmp/mxtextXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
  }
  void TearDown() override {
    if (ref_ > 0) tb::CloseResFile(ref_);
    std::system(("rm -rf " + root_).c_str());
    TextEdit::TearDown();
  }
  int Compile(const std::string& text) {
    std::ofstream(root_ + "/in.txt", std::ios::binary) << text;
    const std::string cmd = tb::GetProgramFolderPath() + "/rescomp " + root_ + "/out.rsrc " + root_ + "/in.txt 2>/dev/null";
    return std::system(cmd.c_str());
  }
  void Open() {
    tb::Str255 name;
    tb::CopyCStringToPascal("out.rsrc", name);
    ref_ = tb::HOpenDataResFile(vol_, dir_, name, tb::fsRdPerm);
    ASSERT_GT(ref_, 0);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t ref_ = 0;
};

TEST_F(StyledResources, CompiledRunsGiveTwoLineHeights) {
  ASSERT_EQ(Compile("TEXT 600\n"
                    "    \"K\xC3\xBC" "che\\n\"\n"
                    "    \"BIG\"\n"
                    "styl 600\n"
                    "    run 0 font 1 size 12\n"
                    "    run 6 font 1 size 24 face bold+italic color 65535 0 0\n"),
            0);
  Open();
  tb::Handle text = tb::Get1Resource(tb::FourCC("TEXT"), 600);
  tb::Handle styl = tb::Get1Resource(tb::FourCC("styl"), 600);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(styl, nullptr);
  EXPECT_EQ(std::string(*text, static_cast<size_t>(tb::GetHandleSize(text))), "K\xFC" "che\rBIG");
  ASSERT_EQ(tb::GetHandleSize(styl), 2 + 2 * tb::kStylRunBytes);
  tb::TEHandle te = NewStyled(R(0, 0, 300, 200));
  tb::TEStyleInsert(*text, tb::GetHandleSize(text), styl, te);
  EXPECT_GT(tb::TEGetHeight(2, 2, te), tb::TEGetHeight(1, 1, te) + 6);
  tb::TextStyle st{};
  tb::TEGetStyle(7, &st, nullptr, nullptr, te);
  EXPECT_EQ(st.tsSize, 24);
  EXPECT_EQ(st.tsFace, tb::bold | tb::italic);
  EXPECT_EQ(st.tsColor.red, 65535);
  EXPECT_EQ(st.tsColor.green, 0);
}

TEST_F(StyledResources, BadRunsAreRefusedByTheCompiler) {
  const char* bad[] = {
      "styl 1\n    run 4 font 1 size 12\n",                               // not from 0
      "styl 1\n    run 0 font 1 size 12\n    run 0 font 1 size 24\n",  // starts not rising
      "styl 1\n    run 0 font 1\n",                                       // no size
      "styl 1\n    run 0 font 1 size 12 face heavy\n",
      "styl 1\n    run 0 font 1 size 12 color 1 2\n",
      "styl 1\n",
      "TEXT 1\n    words without quotes\n",
  };
  for (const char* text : bad) EXPECT_NE(Compile(text), 0) << text;
}

TEST(TextEditConversions, LineEndsBetweenTextEditAndFiles) {
  int32_t n = -1;
  tb::Handle dos = emu::CreateDOSText("a\rb", 3, &n);
  ASSERT_NE(dos, nullptr);
  EXPECT_EQ(std::string(*dos, static_cast<size_t>(n)), "a\r\nb");
  tb::DisposeHandle(dos);
  tb::Handle tew = emu::CreateTEWText("a\r\nb\nc", -1, &n);
  ASSERT_NE(tew, nullptr);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(tb::GetHandleSize(tew), 5);
  EXPECT_EQ(std::string(*tew, 5), "a\rb\rc");
  tb::DisposeHandle(tew);

  struct Case {
    std::string in, tew, dos;
  };
  const Case cases[] = {
      {std::string("x\0y\r\n", 5), std::string("x\0y\r", 4), std::string("x\0y\r\n", 5)},  // zero bytes stay
      {"\n\n\r\r\n", "\r\r\r\r", "\n\n\r\n\r\n"},
      {"", "", ""},
      {"end\r", "end\r", "end\r\n"},
  };
  for (const Case& c : cases) {
    tb::Handle a = emu::CreateTEWText(c.in.data(), static_cast<int32_t>(c.in.size()), &n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(*a, static_cast<size_t>(n)), c.tew);
    tb::DisposeHandle(a);
    tb::Handle h = nullptr;
    ASSERT_EQ(tb::PtrToHand(c.in.data(), &h, static_cast<int32_t>(c.in.size())), tb::noErr);
    EXPECT_EQ(emu::MakeTEWHandle(h), tb::noErr);
    EXPECT_EQ(std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))), c.tew);
    tb::DisposeHandle(h);
    tb::Handle d = emu::CreateDOSText(c.in.data(), static_cast<int32_t>(c.in.size()), &n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(*d, static_cast<size_t>(n)), c.dos);
    tb::DisposeHandle(d);
  }
  EXPECT_EQ(emu::CreateDOSText(nullptr, 3, &n), nullptr);
  EXPECT_EQ(emu::MakeTEWHandle(nullptr), tb::paramErr);
}

}  // namespace

}  // namespace textedit_test
