// The input feedback layer: the ants patterns, dashed edges, the marquee and the polygon under input
// drawn in XOR (a show and a hide leave the pixels as they were, however many animation steps came
// between), the crosshair, the feedback cursor slots and the break-key event test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/tools_typesets.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "tools/feedback_rig.h"

namespace input_feedback_test {

namespace {

class InputFeedback : public FeedbackRig {
 protected:
  void TearDown() override {
    EnableMarquee(false);
    EnableInputPolyFeedback(false);
    MarqueeStyle() = 1;
    tb::SetVirtualTicks(false);
    FeedbackRig::TearDown();
  }

  // A box marquee over the pixel rectangle (left, top) .. (right, bottom).
  static void SetBoxMarquee(int left, int top, int right, int bottom) {
    AreaShape& m = CurMarquee().area;
    m.empty = 0;
    m.kind = 1;
    m.box = Box{double(left), double(-bottom), double(right), double(-top)};
  }
};

TEST_F(InputFeedback, AntsPatternsStepFromOnePhaseToTheNext) {
  tb::Handle list = tb::GetResource(tb::FourCC("PAT#"), 300);
  ASSERT_NE(list, nullptr) << "the program's resources hold the ants";
  EXPECT_EQ(((*list)[0] << 8 | (*list)[1]), 8);
  const uint8_t rows0[8] = {0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF1};
  for (int k = 0; k < kAntsPhases; ++k) {
    const tb::Pattern& prev = ShowPats()[(k + 7) % 8];
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(ShowPats()[k].pat[i], rows0[(i + k) % 8]) << "phase " << k << " row " << i;
      EXPECT_EQ(StepPats()[k].pat[i], prev.pat[i] ^ ShowPats()[k].pat[i]) << "phase " << k << " row " << i;
      EXPECT_EQ(__builtin_popcount(ShowPats()[k].pat[i]), 5);
    }
  }
}

// A dashed edge: shown and hidden it leaves nothing; a step turns the ants of one phase into those of
// the next; eight steps come back to where they started.
TEST_F(InputFeedback, AntsEdgeStepsAndHidesExactly) {
  struct Case {
    tb::Point from, to;
    bool fromEnd;
  };
  const Case cases[] = {{{10, 10}, {10, 150}, false},  // level
                        {{5, 20}, {110, 20}, true},    // upright, laid from the far end
                        {{10, 10}, {100, 140}, false}, // steep diagonal
                        {{100, 5}, {30, 150}, true}};
  for (const Case& c : cases) {
    Clear();
    const std::vector<uint32_t> blank = Snap();
    PenXorBlack();
    auto draw = [&](int16_t phase, bool show) {
      tb::MoveTo(c.from.h, c.from.v);
      DrwAntsLine(c.to, 1, phase, show, c.fromEnd);
      tb::Point pen{};
      tb::GetPen(&pen);
      EXPECT_TRUE(pen.h == c.to.h && pen.v == c.to.v) << "the pen is left at the end";
    };
    std::vector<std::vector<uint32_t>> shown;
    for (int16_t p = 0; p < 8; ++p) {
      Clear();
      draw(p, true);
      shown.push_back(Snap());
      EXPECT_GT(Diff(shown.back(), blank), 20) << "phase " << p;
    }
    EXPECT_NE(Diff(shown[0], shown[1]), 0) << "the ants move";
    Clear();
    draw(3, true);
    for (int16_t p = 3; p < 3 + 8; ++p) {
      draw(static_cast<int16_t>(p % 8), false);
      EXPECT_EQ(Diff(Snap(), shown[(p + 1) % 8]), 0) << "step from phase " << p % 8 << " of " << c.to.h;
    }
    draw(3, true);
    EXPECT_EQ(Diff(Snap(), blank), 0) << "hidden after eight steps";
  }
}

TEST_F(InputFeedback, AntsEdgeOutsideOrTooShortDrawsNothing) {
  gDrawRect() = tb::Rect{20, 20, 100, 140};
  const std::vector<uint32_t> blank = Snap();
  struct Case {
    tb::Point from, to;
  };
  const Case cases[] = {{{5, 5}, {5, 150}},    // above the drawing rectangle
                        {{50, 150}, {110, 155}}, // right of it
                        {{50, 50}, {50, 50}}};   // no length
  for (const Case& c : cases) {
    tb::MoveTo(c.from.h, c.from.v);
    DrwAntsLine(c.to, 1, 0, false, false);
    tb::Point pen{};
    tb::GetPen(&pen);
    EXPECT_TRUE(pen.h == c.to.h && pen.v == c.to.v);
    EXPECT_EQ(Diff(Snap(), blank), 0) << c.to.h;
  }
  // Partly inside: only the part inside is drawn.
  tb::MoveTo(0, 60);
  DrwAntsLine(tb::Point{60, 159}, 1, 0, true, false);
  EXPECT_GT(InkCount(), 0);
  EXPECT_EQ(InkIn(0, 0, 19, 119) + InkIn(140, 0, 159, 119), 0);
}

TEST_F(InputFeedback, BoxMarqueeShowsAnimatesAndHides) {
  for (int16_t style : {1, 2, 3}) {
    Clear();
    MarqueeStyle() = style;
    const std::vector<uint32_t> blank = Snap();
    SetBoxMarquee(20, 15, 120, 95);
    ShowMarquee();
    EXPECT_FALSE(IsMarqueeShown()) << "display is off";
    EXPECT_EQ(Diff(Snap(), blank), 0);
    EnableMarquee(true);
    ShowMarquee();
    EXPECT_TRUE(IsMarqueeShown());
    const std::vector<uint32_t> shown = Snap();
    const int pen = style == 2 ? 3 : 1;
    // Ink on the frame only (and on the inner frame of style 3).
    EXPECT_GT(InkIn(20, 15, 20 + pen - 1, 94), 40) << style;
    EXPECT_EQ(InkIn(20 + pen, 15 + pen, 119 - pen, 94 - pen), style == 3 ? InkIn(26, 21, 113, 88) : 0) << style;
    if (style == 3) {
      EXPECT_GT(InkIn(26, 21, 113, 88), 40) << "the inner frame, 6 pixels in";
    }
    EXPECT_EQ(InkIn(0, 0, 159, 14) + InkIn(0, 95, 159, 119), 0) << style;
    ShowMarquee();
    EXPECT_EQ(Diff(Snap(), shown), 0) << "shown once only";
    const int16_t phase = MarqueePhase();
    for (int i = 0; i < 8; ++i) DrwMarquee(false);
    EXPECT_EQ(MarqueePhase(), phase);
    EXPECT_EQ(Diff(Snap(), shown), 0) << "eight steps are a full turn";
    DrwMarquee(false);
    EXPECT_NE(Diff(Snap(), shown), 0) << "one step moves the ants";
    HideMarquee();
    EXPECT_FALSE(IsMarqueeShown());
    EXPECT_EQ(Diff(Snap(), blank), 0) << "hidden at any phase " << style;
    EnableMarquee(false);
  }
}

TEST_F(InputFeedback, PolygonAndRotatedMarqueesAreDashed) {
  std::vector<Coord> poly{Px(20, 20), Px(140, 30), Px(90, 110), Px(30, 80)};
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(poly.size() * sizeof(Coord)));
  std::memcpy(*h, poly.data(), poly.size() * sizeof(Coord));
  AreaShape& m = CurMarquee().area;
  m.empty = 0;
  m.kind = 0;
  m.count = 40;  // more than the block holds: only what it holds is drawn
  m.points = h;
  const std::vector<uint32_t> blank = Snap();
  EnableMarquee(true);
  ShowMarquee();
  const int ink = InkCount();
  EXPECT_GT(ink, 100);
  EXPECT_GT(InkIn(29, 75, 31, 85), 0) << "the closing edge back to the first corner";
  for (int i = 0; i < 5; ++i) DrwMarquee(false);
  HideMarquee();
  EXPECT_EQ(Diff(Snap(), blank), 0);

  // A rotated box is dashed too.
  m.kind = 2;
  m.box = Box{10, -40, 80, -10};
  m.angle = 0.3;
  ShowMarquee();
  EXPECT_GT(InkCount(), 50);
  HideMarquee();
  EXPECT_EQ(Diff(Snap(), blank), 0);
  m.points = nullptr;
  tb::DisposeHandle(h);
}

TEST_F(InputFeedback, SwitchingTheMarqueeOffLeavesItsPixels) {
  SetBoxMarquee(10, 10, 60, 60);
  EnableMarquee(true);
  ShowMarquee();
  const std::vector<uint32_t> shown = Snap();
  EnableMarquee(false);
  EXPECT_FALSE(IsMarqueeShown());
  EXPECT_EQ(Diff(Snap(), shown), 0) << "the next redraw removes them";
  Clear();
  EnableMarquee(true);
  ShowMarquee();
  EXPECT_EQ(Diff(Snap(), shown), 0) << "shown anew after the redraw";
  // Killing it empties the record without erasing.
  tb::Handle h = tb::NewHandle(64);
  CurMarquee().area.points = h;
  KillMarquee();
  EXPECT_EQ(CurMarquee().area.empty, 1);
  EXPECT_EQ(CurMarquee().area.count, 0);
  EXPECT_EQ(tb::GetHandleSize(h), 0);
  EXPECT_EQ(Diff(Snap(), shown), 0);
  CurMarquee().area.points = nullptr;
  tb::DisposeHandle(h);
}

TEST_F(InputFeedback, PolygonUnderInputFollowsItsKindAndPoints) {
  const std::vector<uint32_t> blank = Snap();
  struct Case {
    std::vector<Coord> pts;
    int16_t kind;
    bool drawn;
  };
  const Case cases[] = {
      {{Px(20, 20)}, 4, false},                                              // one point
      {{Px(20, 90), Px(120, 90), Px(120, 20), Px(20, 20), Px(20, 90)}, 2, false},  // no polygon input
      {{Px(20, 90), Px(120, 90), Px(120, 20), Px(20, 20), Px(20, 90)}, 4, true},
      {{Px(20, 90), Px(20, 20), Px(120, 20), Px(120, 90), Px(20, 90)}, 10, true},  // first edge upright
      {{Px(20, 90), Px(120, 90)}, 4, true},  // two points with a level edge: a dashed edge
      {{Px(10, 10), Px(150, 40), Px(60, 110)}, 10, true},
  };
  for (const Case& c : cases) {
    Clear();
    SetPolyBuf(c.pts);
    PointInputKind() = c.kind;
    EnableInputPolyFeedback(true);
    ShowInputPoly();
    EXPECT_EQ(InkCount() > 0, c.drawn) << c.pts.size() << " points, kind " << c.kind;
    const int16_t phase = PolyAntsPhase();
    for (int i = 0; i < 11; ++i) DrwInputPolyFeedback(nullptr, false);
    EXPECT_EQ(PolyAntsPhase(), c.drawn ? (phase + 11) % 8 : phase) << "the phase wraps from 7 to 0";
    HideInputPoly();
    EXPECT_FALSE(IsInputPolyShown());
    EXPECT_EQ(Diff(Snap(), blank), 0) << c.pts.size() << " points, kind " << c.kind;
    EnableInputPolyFeedback(false);
  }
}

TEST_F(InputFeedback, BoxUnderInputIsFramedWhenItsFirstEdgeIsLevel) {
  // A level first edge: the whole frame carries the pattern (every frame pixel of the ants pattern).
  SetPolyBuf({Px(20, 90), Px(120, 90), Px(120, 20), Px(20, 20), Px(20, 90)});
  PointInputKind() = 4;
  EnableInputPolyFeedback(true);
  ShowInputPoly();
  const int framed = InkCount();
  HideInputPoly();
  // The same box entered from its upright edge is dashed along the edges: fewer pixels.
  SetPolyBuf({Px(20, 90), Px(20, 20), Px(120, 20), Px(120, 90), Px(20, 90)});
  ShowInputPoly();
  const int dashed = InkCount();
  HideInputPoly();
  EXPECT_GT(framed, 150);
  EXPECT_GT(dashed, 100);
  EXPECT_NE(framed, dashed);
}

TEST_F(InputFeedback, AnimationStepsEveryThirdTick) {
  tb::SetVirtualTicks(true, 1000);
  StartInputFeedback();
  SetBoxMarquee(10, 10, 100, 80);
  EnableMarquee(true);
  ShowMarquee();
  const int16_t phase = MarqueePhase();
  tb::AdvanceTicks(2);
  AnimateFeedback(1);
  EXPECT_EQ(MarqueePhase(), phase) << "two ticks are not enough";
  tb::AdvanceTicks(1);
  AnimateFeedback(1);
  EXPECT_EQ(MarqueePhase(), (phase + 1) % 8);
  tb::AdvanceTicks(5);
  AnimateFeedback(3);
  EXPECT_EQ(MarqueePhase(), (phase + 1) % 8) << "not in a window of class 3";
  // A polygon input takes the animation from the marquee in drawing windows.
  SetPolyBuf({Px(20, 90), Px(20, 20), Px(120, 20)});
  PointInputKind() = 10;
  EnableInputPolyFeedback(true);
  ShowInputPoly();
  AnimateFeedback(1);
  EXPECT_EQ(PolyAntsPhase(), 2);
  EXPECT_EQ(MarqueePhase(), (phase + 1) % 8);
  AnimateFeedback(1);
  EXPECT_EQ(PolyAntsPhase(), 2) << "within the same tick";
}

TEST_F(InputFeedback, CrosshairMovesAndErases) {
  const std::vector<uint32_t> blank = Snap();
  MoveCrosshair(tb::Point{40, 50});
  EXPECT_TRUE(Ink(50, 0) && Ink(50, 119) && Ink(0, 40) && Ink(159, 40));
  EXPECT_FALSE(Ink(51, 41));
  MoveCrosshair(tb::Point{70, 100});
  EXPECT_FALSE(Ink(50, 0));
  EXPECT_TRUE(Ink(100, 10) && Ink(10, 70));
  EXPECT_EQ(CrosshairPt().h, 100);
  MoveCrosshair(tb::Point{32767, 32767});
  EXPECT_EQ(Diff(Snap(), blank), 0);
  // After a redraw the crosshair is gone with the pixels: nothing is erased at the old place.
  MoveCrosshair(tb::Point{40, 50});
  Clear();
  ResetLastMousePt();
  MoveCrosshair(tb::Point{40, 50});
  MoveCrosshair(tb::Point{32767, 32767});
  EXPECT_EQ(Diff(Snap(), blank), 0);
}

TEST_F(InputFeedback, FeedbackCursorSlots) {
  struct Case {
    int16_t tool;
    int16_t first;
  };
  for (const Case& c : {Case{1, 4}, Case{3, 5}, Case{17, 5}}) {
    SetToolCode(c.tool);
    SetToolCursorKinds(true);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FeedbackCursors()[i], c.first + 3 * i) << c.tool;
    EXPECT_TRUE(FeedbackCursorsExplicit());
    SetUniformFeedbackCursor(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FeedbackCursors()[i], c.first) << c.tool;
    SetToolCursorKinds(false);
    EXPECT_FALSE(FeedbackCursorsExplicit());
  }
  SetFeedbackCursors(30, 7, 10, 13, 16, 19);
  EXPECT_EQ(FeedbackCursors()[0], 30);
  EXPECT_TRUE(FeedbackCursorsExplicit());
  SetUniformFeedbackCursor(28);
  EXPECT_EQ(FeedbackCursors()[5], 28);
}

TEST_F(InputFeedback, BreakKeyEventNeedsTheCommandModifier) {
  tb::FlushEvents(tb::everyEvent, 0);
  auto post = [](char ch, uint16_t modifiers) {
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = static_cast<uint8_t>(ch);
    e.modifiers = modifiers;
    ASSERT_EQ(tb::PostEventRecord(e), 0);
  };
  post('.', 0);
  post('a', tb::cmdKey);
  EXPECT_FALSE(HasBreakKeyEvent());
  tb::EventRecord e{};
  EXPECT_FALSE(tb::EventAvail(tb::keyDownMask, &e)) << "the keys were taken on the way";
  post('x', 0);
  post('.', tb::cmdKey);
  post('y', 0);
  EXPECT_TRUE(HasBreakKeyEvent());
  EXPECT_TRUE(tb::EventAvail(tb::keyDownMask, &e)) << "the keys after the break stay";
  tb::FlushEvents(tb::everyEvent, 0);
}

}  // namespace

}  // namespace input_feedback_test
