// Pen colours from the pen attributes and the program colours, the foreground pen and its skips, and
// the special drawing targets.
#include "base/pen_colours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"
#include "base/glyph_outlines.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_services.h"
#include "platform/emulation/ui_settings.h"
#include "platform/quickdraw_test_fixture.h"

namespace pen_colours_test {

namespace {


// ResetAll runs on both sides of each test because the attribute store, the program colours and
// the black-output flags are shared state that outlives the fixture object.
class PenColours : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    ResetAll();
    AddPen({0x1000, 0x2000, 0x3000});  // pen 1
    AddPen({0xFFFF, 0, 0});            // pen 2
  }
  void TearDown() override {
    ResetAll();
    QuickDrawTest::TearDown();
  }
  static void ResetAll() {
    ResetAttrStore();
    ResetPenColours();
    ResetDrawTarget();
    SetBlackOutput(false);
    emu::allColorsToBlack = 0;
  }
  // Writes the width into bytes 0 to 3 and the three 16-bit colour parts into bytes 4 to 9; the
  // rest stays zero. The next free number goes into the name, so the first two calls after a reset
  // give "pen 1" and "pen 2". A failed ASSERT here leaves only this helper, not the test that
  // called it.
  static void AddPen(tb::RGBColor c) {
    char body[16] = {};  // a pen record is 64 bytes
    const float width = 0.25f;
    std::memcpy(body, &width, 4);
    std::memcpy(body + 4, &c, sizeof c);
    int16_t max = 0;
    GetAttrMaxInd(kAttrPen, &max);
    const std::string name = "pen " + std::to_string(max + 1);
    ASSERT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, body, sizeof body, nullptr), 0);
  }
  static tb::RGBColor Fore() {
    tb::RGBColor c;
    tb::GetForeColor(&c);
    return c;
  }
  static void Paint(tb::RGBColor c) { tb::RGBForeColor(&c); }
};

TEST_F(PenColours, PenColorOfRecordsAndOthers) {
  tb::RGBColor c;
  EXPECT_EQ(GetPenColor(1, &c), 0);
  EXPECT_TRUE(c == (tb::RGBColor{0x1000, 0x2000, 0x3000}));
  // Pens outside 1 .. 99 and pens without a record: white and a failure.
  for (int16_t pen : {0, -3, 3, 100, 101, 500}) {
    // The odd colour is put back before each call, so the white found afterwards must have been
    // written by the failing call itself.
    c = tb::RGBColor{1, 2, 3};
    EXPECT_EQ(GetPenColor(pen, &c), -1111) << "pen " << pen;
    EXPECT_TRUE(c == qdtest::kWhite) << "pen " << pen;
  }
  EXPECT_EQ(GetPenColor(1, nullptr), -1111);
}

TEST_F(PenColours, ForegroundFollowsThePen) {
  SetProgramPenColor(100, {0, 0xFFFF, 0});
  SetProgramPenColor(101, {0, 0, 0xFFFF});
  struct Case {
    int16_t pen;
    tb::RGBColor fore;
  };
  const Case cases[] = {
      {2, qdtest::kRed},
      {1, {0x1000, 0x2000, 0x3000}},
      {100, qdtest::kGreen},
      {101, qdtest::kBlue},
      {102, qdtest::kBlack},
      {50, qdtest::kBlack},  // a pen attribute that does not exist
  };
  for (const Case& c : cases) {
    // White is none of the expected colours, so a pen that fails to reach the port shows up.
    // Neighbouring cases also use different pens, as the same pen twice would be skipped.
    Paint(qdtest::kWhite);
    SetPenFore(c.pen);
    EXPECT_TRUE(Fore() == c.fore) << "pen " << c.pen;
    EXPECT_EQ(GetCurPenFore(), c.pen);
  }
}

TEST_F(PenColours, SkipsTheSamePenLowPensAndTheExtentPass) {
  SetPenFore(2);
  // Paint changes the port without telling the pen code, so pen 2 still counts as current. Had the
  // second SetPenFore(2) touched the port, the green would have turned red.
  Paint(qdtest::kGreen);
  SetPenFore(2);
  EXPECT_TRUE(Fore() == qdtest::kGreen) << "the current pen again does not touch the port";
  SetPenFore(0);
  SetPenFore(-1);
  EXPECT_TRUE(Fore() == qdtest::kGreen);
  EXPECT_EQ(GetCurPenFore(), 2);

  ExtentPassFlag() = 1;
  SetPenFore(1);
  EXPECT_TRUE(Fore() == qdtest::kGreen);
  EXPECT_EQ(GetCurPenFore(), 2) << "the extent pass does not change the current pen";
  ExtentPassFlag() = 0;

  ResetPenServices();  // the plan drawing's reset forgets the pen
  // Pen 2 was already current before the reset, so the red can appear only because the remembered
  // pen was dropped.
  SetPenFore(2);
  EXPECT_TRUE(Fore() == qdtest::kRed);
}

TEST_F(PenColours, AllBlackOutputDrawsEveryPenBlack) {
  SetBlackOutput(true);
  emu::allColorsToBlack = 1;
  SetPenFore(2);
  EXPECT_TRUE(Fore() == qdtest::kBlack);
  SetPenFore(100);
  EXPECT_TRUE(Fore() == qdtest::kBlack);
}

TEST_F(PenColours, SpecialTargetsAreExportAndCaptureAndTheExtentPass) {
  // Targets 3 and 8 lie just outside the special range and 4 and 7 just inside, so both edges are
  // covered.
  for (int t = 0; t <= 10; ++t) {
    gDrawTarget() = static_cast<uint8_t>(t);
    EXPECT_EQ(IsSpecialDrawTarget(), t >= 4 && t <= 7) << "target " << t;
  }
  // Target 0 was shown above not to be special, which leaves the extent pass flag as the only
  // reason for the true result.
  gDrawTarget() = 0;
  ExtentPassFlag() = 1;
  EXPECT_TRUE(IsSpecialDrawTarget());
}

}  // namespace

}  // namespace pen_colours_test
