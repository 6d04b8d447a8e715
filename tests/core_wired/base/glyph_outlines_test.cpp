#include "base/glyph_outlines.h"

#include <gtest/gtest.h>

#include <string>

#include "output/outline_text.h"
#include "platform/emulation/port_context.h"
#include "platform/emulation/ui_settings.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/gdi_fonts.h"
#include "base/app_key_codes.h"

namespace glyph_outlines_test {

namespace {

// One record of a glyph stream.
struct GlyphRec {
  int16_t cmd;
  int16_t x1 = 0, y1 = 0;  // the point (the control point of a curve)
  int16_t x2 = 0, y2 = 0;  // the end point of a curve
};

// The records of a stream; a record cut short or an unknown opcode fails the test.
std::vector<GlyphRec> Records(const std::vector<int16_t>& s) {
  std::vector<GlyphRec> out;
  size_t at = 0;
  while (at < s.size()) {
    GlyphRec r{s[at]};
    const size_t operands = r.cmd == kGlyphMove || r.cmd == kGlyphLine ? 2 : r.cmd == kGlyphQuad ? 4 : 0;
    if (r.cmd < kGlyphMove || r.cmd > kGlyphEnd || r.cmd == kGlyphCubic || at + 1 + operands > s.size()) {
      ADD_FAILURE() << "bad record at " << at;
      break;
    }
    if (operands >= 2) r.x1 = s[at + 1], r.y1 = s[at + 2];
    if (operands == 4) r.x2 = s[at + 3], r.y2 = s[at + 4];
    out.push_back(r);
    at += 1 + operands;
  }
  return out;
}

class GlyphOutlinesTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    emu::ResetUiSettings();
    ResetAppKeyCodes();
  }
  void TearDown() override {
    ResetGlyphOutlines();
    SetGlyphStreamTarget(nullptr);
    emu::ResetUiSettings();
    ResetAppKeyCodes();
    w32::ReleasePortContexts(world_);
    QuickDrawTest::TearDown();
  }
  // The records of one character's outline through the chosen face at its em size, as the
  // program's outline hooks write them.
  std::vector<GlyphRec> OutlineOf(uint8_t ch, int16_t* result) {
    std::vector<int16_t> stream;
    SetGlyphStreamTarget(&stream);
    *result = TTGlyphOutline(ch);
    SetGlyphStreamTarget(nullptr);
    return Records(stream);
  }
};

TEST_F(GlyphOutlinesTest, FaceChoiceByWeightAndSlant) {
  int16_t rest = -1;
  EXPECT_EQ(FindTTFace("DejaVu Sans", 0, kTTStyleBold, &rest), 7);
  EXPECT_EQ(rest, 0);  // a bold face: nothing left to simulate
  EXPECT_STREQ(GetTTFaceName(), "DejaVu Sans");

  EXPECT_EQ(FindTTFace("Liberation Mono", 0, kTTStyleBold | kTTStyleItalic, &rest), 7);
  EXPECT_EQ(rest, 0);
  EXPECT_STREQ(GetTTFaceName(), "Liberation Mono");
}

TEST_F(GlyphOutlinesTest, UnknownFaceFallsBackToArialThenAnyFace) {
  int16_t rest = -1;
  EXPECT_EQ(FindTTFace("No Such Face", 0, 0, &rest), 7);
  EXPECT_STREQ(GetTTFaceName(), "Arial");
  // No face of the symbol character set at all: nothing is found and the style stays.
  EXPECT_EQ(FindTTFace("No Such Face", 2, kTTStyleBold, &rest), 0);
  EXPECT_EQ(rest, kTTStyleBold);
  // The font list does not know the font: the search still finds a face of the default set.
  EXPECT_EQ(FindTTFont(3, 0, &rest), 3);
}

TEST_F(GlyphOutlinesTest, OutlinesReachTheGlyphStreamInFontUnits) {
  int16_t rest = 0;
  ASSERT_EQ(FindTTFace("DejaVu Sans", 0, 0, &rest), 7);
  int32_t em = 0;
  SelectTTFont(&em);
  EXPECT_EQ(em, 2048);

  int16_t result = -9;
  std::vector<GlyphRec> h = OutlineOf('H', &result);
  EXPECT_EQ(result, 0);
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h.front().cmd, kGlyphMove);
  EXPECT_EQ(h.back().cmd, kGlyphEnd);
  int moves = 0, lines = 0, closes = 0, splines = 0;
  for (const GlyphRec& c : h) {
    moves += c.cmd == kGlyphMove;
    lines += c.cmd == kGlyphLine;
    closes += c.cmd == kGlyphClose;
    splines += c.cmd == kGlyphQuad;
    if (c.cmd == kGlyphMove || c.cmd == kGlyphLine) {
      EXPECT_GE(c.x1, 0);
      EXPECT_LE(c.x1, 2048);
      EXPECT_GE(c.y1, 0);  // 'H' sits on the baseline
      EXPECT_LE(c.y1, 1600);
    }
  }
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(lines, 11);
  EXPECT_EQ(splines, 0);
  // The capital's top lies at the face's capital height (1493 units in DejaVu Sans).
  int16_t top = 0;
  for (const GlyphRec& c : h) {
    if (c.cmd == kGlyphLine || c.cmd == kGlyphMove) top = std::max(top, c.y1);
  }
  EXPECT_EQ(top, 1493);

  std::vector<GlyphRec> o = OutlineOf('o', &result);
  EXPECT_EQ(result, 0);
  moves = closes = splines = 0;
  for (const GlyphRec& c : o) {
    moves += c.cmd == kGlyphMove;
    closes += c.cmd == kGlyphClose;
    splines += c.cmd == kGlyphQuad;
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(closes, 2);
  EXPECT_GT(splines, 4);

  // A space has no outline: the glyph ends at once.
  std::vector<GlyphRec> space = OutlineOf(' ', &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(space.size(), 1u);
  EXPECT_EQ(space[0].cmd, kGlyphEnd);

  EXPECT_GT(TTCharWidth('H'), 1000);
  EXPECT_EQ(TTCharWidth('i'), TTCharWidth('i'));
  EXPECT_GT(TTCharWidth('W'), TTCharWidth('i'));
  ReleaseTTFont();
  const w32::HGDIOBJ sel = w32::GetSelectedObject(emu::GetPortHDC(world_), 1);
  EXPECT_EQ(sel, w32::GetStockObject(w32::SYSTEM_FONT));
}

TEST_F(GlyphOutlinesTest, OutlineWithoutMemoryFailsCleanly) {
  int16_t rest = 0;
  ASSERT_EQ(FindTTFace("DejaVu Sans", 0, 0, &rest), 7);
  SelectTTFont(nullptr);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  int16_t result = 0;
  std::vector<GlyphRec> cmds = OutlineOf('O', &result);
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(cmds.empty());
}

TEST_F(GlyphOutlinesTest, KeyMapBits) {
  const int16_t codes[kAppKeyCodeCount] = {0, 7, 8, 15, 127};
  SetAppKeyCodes(codes);
  int16_t bits[7];
  FindKeyMapBits(bits);
  EXPECT_EQ(bits[0], 7);    // position 0: the top bit of byte 0
  EXPECT_EQ(bits[1], 0);    // position 7
  EXPECT_EQ(bits[2], 15);   // position 8
  EXPECT_EQ(bits[3], 8);    // position 15
  EXPECT_EQ(bits[4], 120);  // position 127
  EXPECT_EQ(bits[5], 8 * 5 + 7 - 6);  // code 46 at position 46
  EXPECT_EQ(bits[6], 7);              // no second one: position 0
  emu::vKeyTable[100] = 46;
  FindKeyMapBits(bits);
  EXPECT_EQ(bits[6], 8 * 12 + 7 - 4);
}

TEST_F(GlyphOutlinesTest, WrappersOverTheEmulation) {
  EXPECT_FALSE(NeedAllBlack());
  SetBlackOutput(true);
  EXPECT_FALSE(NeedAllBlack());
  emu::allColorsToBlack = 1;
  EXPECT_TRUE(NeedAllBlack());
  SetBlackOutput(false);
  EXPECT_FALSE(NeedAllBlack());

  emu::FontSize_12 = 14;
  SetLargeFont(4);
  EXPECT_EQ(world_->txFont, 4);
  EXPECT_EQ(world_->txSize, 14);
  SetListFont(3);
  EXPECT_EQ(world_->txSize, GetListFontSize());

  InhibitCursorOn();
  EXPECT_TRUE(emu::IsCursorInhibited());
  InhibitCursorOff();
  EXPECT_FALSE(emu::IsCursorInhibited());
}

TEST_F(GlyphOutlinesTest, LineContextDrawsInThePort) {
  Clear();
  EXPECT_EQ(SetLineDC(nullptr), nullptr);
  w32::HDC pen = nullptr;
  GetBlackPenDC(&pen);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(SetLineDC(pen), GetPortDC());
  DCMoveTo(3, 4);
  DCLineTo(3, 20);
  EXPECT_TRUE(IsInk(3, 10));
  EXPECT_FALSE(IsInk(4, 10));
}

}  // namespace

}  // namespace glyph_outlines_test
