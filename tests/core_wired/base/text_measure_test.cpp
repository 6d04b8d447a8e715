/*
 * Measures and places text through an offscreen port and compares the results with the port's own
 * widths or with boxes worked out by hand. Text sizes and block sizes are paper measures; the
 * drawing scale times 0.001 turns them into plan units, so 40 at 1:100 becomes 4. The measuring
 * calls borrow the current port, which is why several tests check what is left in it afterwards.
 * Scale, shown area and window transform are shared state that a test must set before it asks for
 * boxes, regions or line positions.
 */
#include "base/text_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "output/font_registry.h"
#include "base/print_state.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "support/database_fixture.h"
#include "database/plan_db.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace text_measure_test {

namespace {

constexpr double kPi = 3.141592653589793;

// A drawing port (an offscreen world) over a fresh plan database.
class TextMeasureTest : public DatabaseFixture {
 protected:
  // The old port and device are saved before the new world becomes current, because TearDown needs
  // them to switch back. The default plan font is fixed to Helvetica so that font code -1 has a
  // known result.
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    ResetScreenView();
    ResetFractFonts();
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{0, 0, 200, 300};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    SetDefPlanFont(tb::kFontIDHelvetica);
  }
  void TearDown() override {
    // The saved port is made current first, so the world is no longer the drawing port when it is
    // disposed.
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    ResetScreenView();
    ResetFractFonts();
    ResetPrintState();
    DatabaseFixture::TearDown();
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(TextMeasureTest, FontAndFaceBySlant) {
  SetTextFontFace(nullptr, -1, tb::bold, 1.4);  // about 80 degrees: upright enough
  EXPECT_EQ(world_->txFont, tb::kFontIDHelvetica);
  EXPECT_EQ(world_->txFace, tb::normal);
  SetTextFontFace(nullptr, -1, 0, 1.3);
  EXPECT_EQ(world_->txFace, tb::italic);
  SetTextFontFace(nullptr, 0, 0, kPi / 2);
  EXPECT_EQ(world_->txFont, GetListFontNum(1));
  // Fonts of their own keep the face given, whatever the slant.
  SetTextFontFace(nullptr, tb::kFontIDTimes, tb::bold, 0.2);
  EXPECT_EQ(world_->txFont, tb::kFontIDTimes);
  EXPECT_EQ(world_->txFace, tb::bold);
  // While printing the plan font is not used.
  SetPrintState(true, 300, 100);
  SetTextFontFace(nullptr, -1, 0, kPi / 2);
  EXPECT_EQ(world_->txFont, GetListFontNum(1));
  // A port record given: the current port stays as it is.
  tb::CGrafPort other{};
  SetTextFontFace(&other, tb::kFontIDCourier, tb::italic, kPi / 2);
  EXPECT_EQ(other.txFont, tb::kFontIDCourier);
  EXPECT_EQ(other.txFace, tb::italic);
  EXPECT_EQ(world_->txFont, GetListFontNum(1));
}

TEST_F(TextMeasureTest, WidthsScaleWithSizeAndKeepThePort) {
  // These settings differ from what the measurement uses, so one that leaked into the width or was
  // not put back afterwards would show. The space extra is a 16.16 fixed-point number, here 3
  // pixels.
  tb::TextFont(tb::kFontIDCourier);
  tb::TextSize(10);
  tb::TextFace(tb::underline);
  tb::SpaceExtra(3 << 16);
  const double w1 = MeasureTextWidth(tb::kFontIDHelvetica, 0, kPi / 2, 1.0, "Wall A");
  const double w3 = MeasureTextWidth(tb::kFontIDHelvetica, 0, kPi / 2, 3.0, "Wall A");
  EXPECT_GT(w1, 1.0);  // several capital heights wide
  EXPECT_NEAR(w3, 3.0 * w1, 1e-9);
  EXPECT_EQ(world_->txFont, tb::kFontIDCourier);
  EXPECT_EQ(world_->txSize, 10);
  EXPECT_EQ(world_->txFace, tb::underline);
  EXPECT_EQ(world_->spExtra, 3 << 16);
  EXPECT_FALSE(tb::GetFractEnable());
  // The measure is the 48-point width over the capital height at 48 points.
  tb::TextFont(tb::kFontIDHelvetica);
  tb::TextFace(0);
  tb::TextSize(48);
  tb::SpaceExtra(0);
  tb::SetFractEnable(true);
  const double w48 = tb::TextWidth("Wall A", 0, 6);
  tb::SetFractEnable(false);
  EXPECT_NEAR(w1, w48 / static_cast<double>(GetCapHeight(tb::kFontIDHelvetica)), 1e-9);
  EXPECT_EQ(MeasureTextWidth(tb::kFontIDHelvetica, 0, kPi / 2, 2.0, ""), 0.0);
}

// A negative spacing is a factor on the single line height, so -1.5 gives 1.5 times the height of
// -1. A positive spacing is added to the text size: 2.5 + 1.0 = 3.5. The baseline offset grows
// with the factor but stays inside the line height.
TEST_F(TextMeasureTest, LineHeightsBySpacing) {
  double single = 0, b1 = 0, h15 = 0, b15 = 0, h2 = 0, b2 = 0, hAdd = 0, bAdd = 0;
  MeasureTextLine(tb::kFontIDHelvetica, 0, kPi / 2, 2.5, -1, &single, &b1);
  MeasureTextLine(tb::kFontIDHelvetica, 0, kPi / 2, 2.5, -1.5, &h15, &b15);
  MeasureTextLine(tb::kFontIDHelvetica, 0, kPi / 2, 2.5, -2, &h2, &b2);
  MeasureTextLine(tb::kFontIDHelvetica, 0, kPi / 2, 2.5, 1.0, &hAdd, &bAdd);
  EXPECT_GT(single, 2.5);  // taller than the capitals
  EXPECT_NEAR(h15, 1.5 * single, 1e-12);
  EXPECT_NEAR(h2, 2.0 * single, 1e-12);
  EXPECT_GT(b1, 2.5);      // the baseline lies below the capitals' top
  EXPECT_LT(b1, single);
  EXPECT_GT(b15, b1);
  EXPECT_LT(b15, h15);
  EXPECT_GT(b2, b15);
  EXPECT_DOUBLE_EQ(hAdd, 3.5);
  EXPECT_LT(bAdd, hAdd);
}

TEST_F(TextMeasureTest, TextLines) {
  std::string text = "first line  \rsecond\r" + std::string(300, 'x') + "\r";
  const int32_t n = static_cast<int32_t>(text.size());
  const int16_t starts[4] = {0, 13, 20, 321};
  char buf[256];
  EXPECT_EQ(GetTextLine(text.c_str(), n, starts, 1, false, buf), 12);
  EXPECT_STREQ(buf, "first line  ");
  EXPECT_EQ(GetTextLine(text.c_str(), n, starts, 1, true, buf), 10);
  EXPECT_STREQ(buf, "first line");
  EXPECT_EQ(GetTextLine(text.c_str(), n, starts, 2, true, buf), 6);
  // The line has 300 characters, but only 255 and the closing zero fit into the buffer of 256.
  EXPECT_EQ(GetTextLine(text.c_str(), n, starts, 3, false, buf), 255);
  EXPECT_EQ(std::strlen(buf), 255u);
  const char blanks[] = "    ";
  const int16_t s2[2] = {0, 4};
  EXPECT_EQ(GetTextLine(blanks, 4, s2, 1, true, buf), 1);  // one character always stays
  // Without a text, without line starts or with an end before its start the length is 0. For the
  // missing text the buffer is also emptied, so the former line does not linger in it.
  EXPECT_EQ(GetTextLine(nullptr, n, starts, 1, false, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetTextLine(text.c_str(), n, nullptr, 1, false, buf), 0);
  const int16_t backwards[2] = {10, 4};
  EXPECT_EQ(GetTextLine(text.c_str(), n, backwards, 1, false, buf), 0);
}

TEST_F(TextMeasureTest, TextLinesStopAtTheTextsEnd) {
  // Exactly four bytes on the heap: any read past them is caught.
  std::unique_ptr<char[]> text(new char[4]);
  std::memcpy(text.get(), "abcd", 4);
  // The line claims to end at 2000, so the length passed in has to cut it to four characters. The
  // later start of 6 lies past that length and gives an empty line.
  const int16_t far[2] = {0, 2000};
  char buf[256];
  EXPECT_EQ(GetTextLine(text.get(), 4, far, 1, false, buf), 4);
  EXPECT_STREQ(buf, "abcd");
  const int16_t beyond[2] = {6, 2000};
  EXPECT_EQ(GetTextLine(text.get(), 4, beyond, 1, false, buf), 0);
  EXPECT_STREQ(buf, "");
}

// The anchor code says which point of the block sits on p, counted in rows of three from the top
// left. Code 1 hangs the block right and down from p, and 9 puts it left and up. Code 6 is the
// middle of the right side, so x starts at 10 - 4 = 6 and y at 20 - 0.5 = 19.5.
TEST_F(TextMeasureTest, TextBoxesByAnchor) {
  const Coord p{10.0, 20.0};
  Coord c[4];
  Box b;
  CalcTextBox(c, &b, 100.0, 1, 40.0, 10.0, 0.0, &p);  // 4 m by 1 m at 1:100
  EXPECT_DOUBLE_EQ(b.xMin, 10.0);
  EXPECT_DOUBLE_EQ(b.xMax, 14.0);
  EXPECT_DOUBLE_EQ(b.yMin, 19.0);
  EXPECT_DOUBLE_EQ(b.yMax, 20.0);
  CalcTextBox(c, &b, 100.0, 9, 40.0, 10.0, 0.0, &p);
  EXPECT_DOUBLE_EQ(b.xMax, 10.0);
  EXPECT_DOUBLE_EQ(b.yMin, 20.0);
  CalcTextBox(c, &b, 100.0, 6, 40.0, 10.0, 0.0, &p);
  EXPECT_DOUBLE_EQ(b.xMin, 6.0);
  EXPECT_DOUBLE_EQ(b.yMin, 19.5);
  CalcTextBox(c, &b, 100.0, 42, 40.0, 10.0, 0.0, &p);  // an unknown code counts as top-left
  EXPECT_DOUBLE_EQ(b.xMin, 10.0);
  EXPECT_DOUBLE_EQ(b.yMax, 20.0);
  // The centre anchor is the centre of the turned block, at any angle.
  for (double ang : {0.0, 0.7, 2.0, -2.5}) {
    CalcTextBox(c, &b, 50.0, 5, 33.0, 7.0, ang, &p);
    // Corners 0 and 2 are opposite each other, so their midpoint is the block's centre however it
    // is turned.
    EXPECT_NEAR((c[0].x + c[2].x) * 0.5, p.x, 1e-12) << ang;
    EXPECT_NEAR((c[0].y + c[2].y) * 0.5, p.y, 1e-12) << ang;
  }
}

// At 1:100 the block of 30 by 10 covers 3 by 1 plan units. Anchor code 7 is the bottom left
// corner, so with the anchor at (1, 2) the box reaches to (4, 3).
Word MakeWord() {
  Word w{};
  w.anchor = Coord{1.0, 2.0};
  w.blockWidth = 30.0;
  w.blockHeight = 10.0;
  w.textSize = 2.5;
  w.spacing = -1.0;
  w.slant = kPi / 2;
  w.font = tb::kFontIDHelvetica;
  w.anchorCode = 7;
  w.lineCount = 1;
  return w;
}

TEST_F(TextMeasureTest, WordBoxAndRegion) {
  CurDrawScale() = DrawScaleRec{100, 100 * 0.001};
  ShownRect() = Box{0.0, 0.0, 20.0, 10.0};
  // A toolbox rectangle lists top, left, bottom, right, so this is 200 pixels wide and 100 high.
  // Over a shown area of 20 by 10 that makes 10 pixels per plan unit.
  const tb::Rect r{0, 0, 100, 200};
  ListPortAsWindow(world_, kWinKindPlan);
  SetWindowTransform(&r, &ShownRect(), world_);
  const Word w = MakeWord();
  TextBoxRec rec{};
  CalcWordBox(&rec, &w, false);
  EXPECT_EQ(rec.rgn, nullptr);
  EXPECT_DOUBLE_EQ(rec.box.xMin, 1.0);
  EXPECT_DOUBLE_EQ(rec.box.xMax, 4.0);
  EXPECT_DOUBLE_EQ(rec.box.yMax, 3.0);
  CalcWordBox(&rec, &w, true);
  ASSERT_NE(rec.rgn, nullptr);
  tb::Rect bounds;
  tb::GetRegionBounds(rec.rgn, &bounds);
  // Pixels count downwards while plan y counts upwards: the box's top at y = 3 lands on (10 - 3) *
  // 10 = 70 and its bottom at y = 2 on 80. The caller owns the region and has to dispose it.
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.right, 40);
  EXPECT_EQ(bounds.top, 70);
  EXPECT_EQ(bounds.bottom, 80);
  tb::DisposeRgn(rec.rgn);
  // Only what lies in the view is kept.
  Word off = w;
  // The block now spans x from 19 to 22, or pixels 190 to 220, and is cut at the view's right edge
  // of 200.
  off.anchor = Coord{19.0, 2.0};
  CalcWordBox(&rec, &off, true);
  ASSERT_NE(rec.rgn, nullptr);
  tb::GetRegionBounds(rec.rgn, &bounds);
  EXPECT_EQ(bounds.right, 200);
  tb::DisposeRgn(rec.rgn);
}

TEST_F(TextMeasureTest, WidestLineAndLinePositions) {
  CurDrawScale() = DrawScaleRec{100, 100 * 0.001};
  Word w = MakeWord();
  w.lineCount = 3;
  w.just = -1;
  const char text[] = "ab\rWWWW      \rcd";
  const int16_t starts[4] = {0, 3, 14, 16};
  // The widest line is written to blockWidth. With just at -1, right-justified, the six trailing
  // blanks of the middle line do not count; with 0 they do.
  GetWidestTextLine(&w, text, starts);
  EXPECT_NEAR(w.blockWidth, MeasureTextWidth(w.font, 0, w.slant, w.textSize, "WWWW"), 1e-12);
  w.just = 0;
  GetWidestTextLine(&w, text, starts);  // left-justified lines keep their blanks
  EXPECT_NEAR(w.blockWidth, MeasureTextWidth(w.font, 0, w.slant, w.textSize, "WWWW      "), 1e-12);

  const Box block{1.0, 2.0, 5.0, 4.0};
  double h = 0, b = 0;
  MeasureTextLine(w.font, 0, w.slant, w.textSize, w.spacing, &h, &b);
  Coord p{};
  CalcTextLinePos(&w, &block, &p, 0.0, 1.0, 2, "cd");
  EXPECT_DOUBLE_EQ(p.x, 1.0);
  EXPECT_NEAR(p.y, 4.0 - (h + b) * 0.1, 1e-12);
  w.just = -1;
  const double cdWidth = MeasureTextWidth(w.font, 0, w.slant, w.textSize, "cd") * 0.1;
  CalcTextLinePos(&w, &block, &p, 0.0, 1.0, 1, "cd");
  EXPECT_NEAR(p.x, 5.0 - cdWidth, 1e-12);
  w.just = 1;
  CalcTextLinePos(&w, &block, &p, 0.0, 1.0, 1, "cd");
  EXPECT_NEAR(p.x, (1.0 + 5.0 - cdWidth) / 2, 1e-12);
  // Turned a quarter about the anchor (1, 2).
  w.just = 0;
  // Unturned, the line would start at (1, y). Its offset from the anchor is (0, y - 2), which a
  // quarter turn makes (-(y - 2), 0).
  CalcTextLinePos(&w, &block, &p, 1.0, 0.0, 1, "cd");
  const double y = 4.0 - b * 0.1;
  EXPECT_NEAR(p.x, 1.0 - (y - 2.0), 1e-12);
  EXPECT_NEAR(p.y, 2.0, 1e-12);
}

TEST_F(TextMeasureTest, NoteBecomesAText) {
  CurDrawScale() = DrawScaleRec{100, 100 * 0.001};
  Note note{};
  note.head.state = 3;
  note.head.story = 2;
  note.pos = Coord{5.0, 6.0};
  note.angle = kPi / 2;
  note.size = 2.5f;
  note.slant = 1.0f;  // leaning: italic
  note.width = 12.0f;
  note.font = tb::kFontIDHelvetica;
  // The field is filled to its last byte, so the conversion must stop at the field's size and not
  // look for a zero. The 26 characters and the two of the suffix make the memo length of 28
  // checked below.
  std::memset(note.text, 'n', sizeof note.text);  // a full field without its zero
  std::memcpy(note.suffix, "m2", 2);
  Word w{};
  uint8_t abort = 0;
  NoteToWord(&note, &w, &abort);
  ASSERT_EQ(abort, 0);
  EXPECT_EQ(w.head.state, 3);
  EXPECT_EQ(w.head.story, 2);
  EXPECT_EQ(w.head.layer, 1);
  EXPECT_EQ(w.anchorCode, 7);
  EXPECT_EQ(w.lineCount, 1);
  EXPECT_EQ(w.face, tb::italic);
  // This equals the note's width of 12 plus its text size of 2.5.
  EXPECT_DOUBLE_EQ(w.blockWidth, 14.5);
  double h = 0, b = 0;
  MeasureTextLine(w.font, w.face, w.slant, w.textSize, -1, &h, &b);
  EXPECT_DOUBLE_EQ(w.blockHeight, h);
  // Moved against the text's up direction (here -x) by the descent.
  EXPECT_NEAR(w.anchor.x, 5.0 + (h - b) * 0.1, 1e-12);
  EXPECT_NEAR(w.anchor.y, 6.0, 1e-12);
  ASSERT_GT(w.text, 0);
  EXPECT_EQ(GetTextMemoLength(w.text), 28);
  EXPECT_EQ(std::string(GetTextMemoStr(w.text), 28), std::string(26, 'n') + "m2");

  Word untouched{};
  untouched.lineCount = 77;
  // An abort flag already set on entry makes the call return without touching the word, so the
  // marker of 77 survives.
  abort = 1;
  NoteToWord(&note, &untouched, &abort);
  EXPECT_EQ(untouched.lineCount, 77);
}

TEST_F(TextMeasureTest, ShortenedToAWidth) {
  // The width limit is checked with the current port's font and size, so both are set before
  // shortening. The texts are arrays because they are changed in place.
  tb::TextFont(tb::kFontIDHelvetica);
  tb::TextSize(12);
  char text[] = "A rather long text for a short field";
  TruncStrWidth(text, 60);
  EXPECT_LE(tb::TextWidth(text, 0, static_cast<int16_t>(std::strlen(text))), 60);
  // The cast is needed where char is signed: the byte 0x85 would then compare as -123.
  EXPECT_EQ(static_cast<unsigned char>(text[std::strlen(text) - 1]), 0x85);
  char shortText[] = "WWWWWW";
  TruncStrWidth(shortText, 1);
  EXPECT_EQ(std::strlen(shortText), 2u);  // never below two characters
  char fits[] = "ok";
  TruncStrWidth(fits, 200);
  EXPECT_STREQ(fits, "ok");
}

// Both setters return whether they changed the port's setting. Turning the plan setting on also
// turns the port on, so asking for the same again returns false.
TEST_F(TextMeasureTest, FractionalWidthSettings) {
  EXPECT_TRUE(SetPlanFractFonts(true));
  EXPECT_TRUE(tb::GetFractEnable());
  EXPECT_FALSE(SetPlanFractFonts(true));
  EXPECT_FALSE(SetFractFonts(true));  // the port follows the plan
  EXPECT_TRUE(SetFractFonts(false));
  EXPECT_FALSE(tb::GetFractEnable());
  // With the plan setting on, a measurement leaves the port's setting alone.
  SetFractFonts(false);
  MeasureTextWidth(tb::kFontIDHelvetica, 0, kPi / 2, 1.0, "x");
  EXPECT_FALSE(tb::GetFractEnable());
}

}  // namespace

}  // namespace text_measure_test
