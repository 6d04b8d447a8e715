// The replay of the display lists: hand-built records replayed into one offscreen world give the
// pixels of the QuickDraw calls they stand for made into another; damaged lists end with the alert
// and leave the following lists to replay; the order of the lists and the pens of the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/error_alerts.h"
#include "base/pen_colours.h"
#include "base/text_measure.h"
#include "dialogs/alerts.h"
#include "geom/geom_tolerances.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "support/alert_rig.h"
#include "support/window_rig.h"

namespace disp_replay_test {

namespace {

using qdtest::R;

// In a pattern a set bit draws in the foreground colour, so all ones give solid ink and all zeros
// the background. Alternating 0xAA and 0x55 rows give a checkerboard.
constexpr tb::Pattern kBlack = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr tb::Pattern kWhite = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr tb::Pattern kGray = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// Lets the tests write h before v; the Point itself is initialised v first.
tb::Point P(int16_t h, int16_t v) { return tb::Point{v, h}; }

// The lineType argument fills lineTypeInd, which is not a line type for all records: a region
// keeps its fill index there, a level marker its frame switch and an elevation marker its fill
// switch.
DispRec Head(uint8_t opcode, int32_t size, uint8_t kind = 0, int16_t width = 1, int16_t lineType = 1) {
  DispRec h{};
  h.opcode = opcode;
  h.kind = kind;
  h.pen = 1;
  h.lineTypeInd = lineType;
  h.width = width;
  h.key = 1;
  h.size = size;
  return h;
}

// A record's bytes: the struct, then extra bytes; the header's size covers both.
template <class T>
std::vector<uint8_t> Bytes(T rec, const std::vector<uint8_t>& extra = {}) {
  // rec is a copy, so the caller's record keeps its own size and can be reused. With two segments
  // as extra, 16 bytes are added to the size of the struct.
  rec.h.size = static_cast<int32_t>(sizeof rec + extra.size());
  std::vector<uint8_t> out(sizeof rec);
  std::memcpy(out.data(), &rec, sizeof rec);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// Adds the raw bytes of a value without any alignment padding, as the data behind a record is laid
// out. It suits only plain types that may be copied byte by byte.
template <class T>
void Append(std::vector<uint8_t>* out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out->insert(out->end(), p, p + sizeof v);
}

// Lays out each segment as its two points, 8 bytes in all, in the order given. The count is not
// stored here; the record in front has to state it.
std::vector<uint8_t> Segs(std::initializer_list<std::pair<tb::Point, tb::Point>> segs) {
  std::vector<uint8_t> out;
  for (const auto& s : segs) {
    Append(&out, s.first);
    Append(&out, s.second);
  }
  return out;
}

// Records written to a list as the drawers write them (each its own group).
void Fill(DispList* list, const std::vector<std::vector<uint8_t>>& recs) {
  for (const auto& r : recs) {
    // Passing true makes each record a group of its own, so a record that does not end on a
    // multiple of 8 is padded when the next one is added. The size in the list can then differ
    // from the one built.
    ASSERT_EQ(AddDispRec(list, r.data(), static_cast<int32_t>(r.size()), true), 0);
  }
}

// Draws a list into one offscreen world and the plain calls into a second one, then compares all
// pixels. The alert recorder shows whether a walk ended with the bad-list alert.
class DispReplayTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    StartAlertRig();
    ClearShownAlerts();
    InitDrawProcs();
    ResetScreenView();
    ResetDrawTarget();
    ResetPenColours();
    // The module is reset before the lists are made anew, so hooks and settings of an earlier test
    // do not carry over into this one.
    ResetDispListModule();
    InitDispLists();
    MakeWorld(32, R(0, 0, 96, 80));
    Clear();
  }
  void TearDown() override {
    // The second world belongs to this class, not to the base fixture, so it is disposed here,
    // before the base tears down its own drawing environment.
    if (expected_ != nullptr) tb::DisposeGWorld(expected_);
    DisposeDispLists();
    ResetDispListModule();
    ResetDrawTarget();
    ResetScreenView();
    StopAlertRig();
    QuickDrawTest::TearDown();
  }

  // Replays one list holding the records into the world.
  void Replay(const std::vector<std::vector<uint8_t>>& recs) {
    // The records are appended to what the main list already holds. A test that replays more than
    // once disposes the lists in between, or the earlier records would be drawn again.
    DispList& list = gMainDispList();
    Fill(&list, recs);
    tb::SetGWorld(world_, nullptr);
    // The walk may hand back a handle through this argument, which then belongs to the caller and
    // is disposed here.
    tb::Handle rgn = nullptr;
    DrwDispList(nullptr, &rgn, &list);
    if (rgn != nullptr) tb::DisposeHandle(rgn);
  }

  // Makes the calls into a second world of the same size; true when its pixels equal the replay's
  // and the replay drew something.
  ::testing::AssertionResult SameAs(const std::function<void()>& calls) {
    // Taken before anything else is drawn, so the replay's pixels are fixed while the second world
    // is made and filled.
    const std::vector<uint8_t> got = Snapshot();
    // Two blank worlds would compare equal, so a replay that draws nothing counts as a failure.
    // Tests that expect no ink check Ink() themselves.
    if (Ink().empty()) return ::testing::AssertionFailure() << "the replay drew nothing";
    if (expected_ != nullptr) tb::DisposeGWorld(expected_);
    expected_ = nullptr;
    const tb::Rect bounds = Map().bounds;
    if (tb::NewGWorld(&expected_, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) {
      return ::testing::AssertionFailure() << "no second world";
    }
    tb::SetGWorld(expected_, nullptr);
    // The new world is set to a white background and black foreground and erased, so differences
    // can come only from the calls and not from leftover memory or colours.
    tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&bounds);
    tb::ForeColor(tb::blackColor);
    calls();
    const tb::PixMap& pm = **tb::GetGWorldPixMap(expected_);
    // The top bits of a PixMap's rowBytes are flags, so they are masked off to get the length of a
    // row. Both worlds share bounds and depth, which lets the buffers be compared as a whole.
    const size_t n = static_cast<size_t>(pm.rowBytes & 0x3FFF) * static_cast<size_t>(bounds.bottom - bounds.top);
    const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    const bool same = std::vector<uint8_t>(p, p + n) == got;
    // The replay's world becomes the current one again, so later calls in the test do not draw
    // into the comparison world.
    tb::SetGWorld(world_, nullptr);
    if (!same) return ::testing::AssertionFailure() << "the pixels differ";
    return ::testing::AssertionSuccess();
  }

  // Looks for the same opening text as the memory alert, but with the error text of -1002, which
  // stands for a damaged list here.
  static void ExpectBadListAlert() {
    ASSERT_FALSE(ShownAlerts().empty()) << "no alert";
    const std::string text = ShownAlerts().back().params[0];
    EXPECT_EQ(text.rfind(ListItemText(708, 4), 0), 0u) << text;
    char errText[256] = "";
    GetErrorText(errText, -1002);
    EXPECT_NE(text.find(errText), std::string::npos) << text;
  }

  // Null until SameAs has run. Each comparison disposes the world of the one before, and the last
  // is left for TearDown.
  tb::GWorldPtr expected_ = nullptr;
};

// ---- Pixels of single opcodes -----------------------------------------------------------------

DispLineRec LineRec(tb::Point a, tb::Point b, int16_t width, int16_t lineType) {
  DispLineRec r{};
  // The size is left at 0 because Bytes fills it in; a record added without Bytes would need it
  // set by hand.
  r.h = Head(kDispLine, 0, 0, width, lineType);
  r.from = a;
  r.to = b;
  return r;
}

// Width 1 is compared with a plain MoveTo and LineTo, while widths 3 and 6 are compared with
// DrwPenLine, because a wide line record is not drawn with a bare pen size.
TEST_F(DispReplayTest, LinesOfEveryWidth) {
  Replay({Bytes(LineRec(P(5, 5), P(60, 20), 1, 1)), Bytes(LineRec(P(5, 30), P(60, 40), 3, 1)),
          Bytes(LineRec(P(10, 50), P(80, 70), 6, 1))});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(5, 5);
    tb::LineTo(60, 20);
    DrwPenLine(3, P(5, 30), P(60, 40));
    DrwPenLine(6, P(10, 50), P(80, 70));
  }));
}

// Line type 0, like every index below 2, is the solid line: its record replays as the full redraw
// drew it, in the black pattern like line type 1.
TEST_F(DispReplayTest, LineTypeZeroReplaysSolidLikeLineTypeOne) {
  Replay({Bytes(LineRec(P(2, 10), P(90, 10), 4, 0)), Bytes(LineRec(P(2, 30), P(90, 30), 4, 1))});
  EXPECT_TRUE(SameAs([] {
    // The pattern is set by hand, so both lines are known to be solid black. The two records
    // differ only in their line type, 0 and 1, and lie 20 pixels apart so that each is seen by
    // itself.
    tb::PenPat(&kBlack);
    tb::PenSize(4, 4);
    tb::MoveTo(2, 10);
    tb::LineTo(90, 10);
    tb::MoveTo(2, 30);
    tb::LineTo(90, 30);
    tb::PenSize(1, 1);
  }));
}

// Unlike single line records, segments of width 3 are compared with a plain 3 by 3 pen and LineTo.
// The third record has width 1 but kind 3, and is expected with a 2 by 2 pen.
TEST_F(DispReplayTest, SegmentRecordsWithThinThickAndDoublePens) {
  DispSegsRec thin{};
  thin.h = Head(kDispWallLines, 0, 0, 1);
  thin.segCount = 2;
  DispSegsRec thick = thin;
  thick.h = Head(kDispColuLines, 0, 0, 3);
  thick.segCount = 1;
  DispSegsRec doubled = thin;
  doubled.h = Head(kDispWall2Lines, 0, 3, 1);
  doubled.segCount = 1;
  Replay({Bytes(thin, Segs({{P(2, 2), P(50, 2)}, {P(50, 2), P(50, 30)}})),
          Bytes(thick, Segs({{P(5, 40), P(80, 45)}})), Bytes(doubled, Segs({{P(10, 60), P(70, 75)}}))});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(2, 2);
    tb::LineTo(50, 2);
    tb::MoveTo(50, 2);
    tb::LineTo(50, 30);
    tb::PenSize(3, 3);
    tb::MoveTo(5, 40);
    tb::LineTo(80, 45);
    tb::PenSize(2, 2);
    tb::MoveTo(10, 60);
    tb::LineTo(70, 75);
    tb::PenSize(1, 1);
  }));
}

// The bytes of a region: an oval with a notch.
std::vector<uint8_t> RegionBytes() {
  tb::RgnHandle a = tb::NewRgn();
  tb::RgnHandle b = tb::NewRgn();
  // Between OpenRgn and CloseRgn the framing calls are collected as an outline and draw nothing;
  // CloseRgn stores the result in a.
  tb::OpenRgn();
  const tb::Rect oval = R(10, 10, 70, 60);
  tb::FrameOval(&oval);
  tb::CloseRgn(a);
  // The notch keeps the region from being a rectangle or a plain oval, so its data includes scan
  // lines beyond the size and bounding box.
  tb::SetRectRgn(b, 30, 0, 40, 25);
  tb::DiffRgn(a, b, a);
  const auto* p = reinterpret_cast<const uint8_t*>(*a);
  // A region's data holds no pointers, so its bytes can be copied into a record and turned back
  // into a region later.
  std::vector<uint8_t> out(p, p + tb::GetHandleSize(reinterpret_cast<tb::Handle>(a)));
  tb::DisposeRgn(a);
  tb::DisposeRgn(b);
  return out;
}

tb::RgnHandle RegionOf(const std::vector<uint8_t>& bytes) {
  tb::RgnHandle rgn = tb::NewRgn();
  // The handle must be resized before the copy, as a new region has room only for an empty one.
  // The region's own size field arrives with the bytes.
  tb::SetHandleSize(reinterpret_cast<tb::Handle>(rgn), static_cast<int32_t>(bytes.size()));
  std::memcpy(*rgn, bytes.data(), bytes.size());
  return rgn;
}

// Builds a region record with no outline segments and the orientation line switched off, so a test
// has to switch on whatever else it wants to see. Region bytes follow the struct, and rgnSize must
// state their length.
DispRgnRec RgnRec(uint8_t opcode, int32_t rgnSize, int16_t fill, bool filled) {
  DispRgnRec r{};
  r.h = Head(opcode, 0, 0, 1, fill);
  r.h.pen2 = 1;
  r.rgnSize = rgnSize;
  r.filled = filled ? 1 : 0;
  r.noOrientLine = 1;
  return r;
}

// The fill index picks the pattern: 255 gives gray, while 256 and 77 give black in these cases. In
// the room record fillBlack overrides 255, so it comes out black as well.
TEST_F(DispReplayTest, PatternFilledRegions) {
  const std::vector<uint8_t> rgnBytes = RegionBytes();
  const auto size = static_cast<int32_t>(rgnBytes.size());
  struct Case {
    uint8_t opcode;
    int16_t fill;
    bool black;
    const tb::Pattern* pat;
  };
  const Case cases[] = {{kDispFillRgn, 255, false, &kGray},   {kDispWallCutRgn, 256, false, &kBlack},
                        {kDispRoomRgn, 255, true, &kBlack},   {kDispColuCutRgn, 77, false, &kBlack},
                        {kDispSymbFillRgn, 255, false, &kGray}, {kDispWall2CutRgn, 255, false, &kGray}};
  for (const Case& c : cases) {
    Clear();
    // Without this the records of the previous case would still be in the main list and be drawn
    // along with the new one.
    DisposeDispLists();
    DispRgnRec r = RgnRec(c.opcode, size, c.fill, true);
    r.fillBlack = c.black ? 1 : 0;
    Replay({Bytes(r, rgnBytes)});
    EXPECT_TRUE(SameAs([&] {
      tb::RgnHandle rgn = RegionOf(rgnBytes);
      tb::FillRgn(rgn, c.pat);
      tb::DisposeRgn(rgn);
    })) << int(c.opcode) << " fill " << c.fill;
  }
}

// Line records in a row are drawn together, and a record of another kind between them ends the
// run before it draws: crossing lines of two colours (the program pen's red and a plan pen's), one
// wide, beside, under and over a filled region, keep the order of their records.
TEST_F(DispReplayTest, LineRecordsOverAndUnderOtherRecordsKeepTheirOrder) {
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBColor saved{};
  // The program pen's colour is shared state that other tests see, so it is saved here and put
  // back at the end. The comparison is an EXPECT, which lets the test run on to that line after a
  // failure.
  GetProgramPenColor(kFirstProgramPen, &saved);
  SetProgramPenColor(kFirstProgramPen, red);
  const std::vector<uint8_t> rgnBytes = RegionBytes();
  auto line = [](tb::Point a, tb::Point b, int16_t pen, int16_t width) {
    DispLineRec r = LineRec(a, b, width, 1);
    r.h.pen = static_cast<uint8_t>(pen);
    return Bytes(r);
  };
  // The first two lines cross at (7, 60), and the third, 3 pixels wide, runs over that crossing.
  // Sorting the lines by colour or width would change the pixels there. The region comes next,
  // with two red lines over it.
  Replay({line(P(0, 50), P(14, 70), 2, 1), line(P(14, 50), P(0, 70), kFirstProgramPen, 1),
          line(P(0, 58), P(16, 62), 2, 3),
          Bytes(RgnRec(kDispFillRgn, static_cast<int32_t>(rgnBytes.size()), 255, true), rgnBytes),
          line(P(40, 1), P(44, 70), kFirstProgramPen, 1), line(P(1, 20), P(79, 50), kFirstProgramPen, 1)});
  EXPECT_TRUE(SameAs([&] {
    auto pen = [](int16_t p) {
      ForgetPenFore();
      SetPenFore(p);
    };
    pen(2);
    tb::MoveTo(0, 50);
    tb::LineTo(14, 70);
    pen(kFirstProgramPen);
    tb::MoveTo(14, 50);
    tb::LineTo(0, 70);
    pen(2);
    DrwPenLine(3, P(0, 58), P(16, 62));
    // The region record was built with pen 1, so the fill is made in that pen and not in the
    // colour of the lines before it.
    pen(1);
    tb::RgnHandle rgn = RegionOf(rgnBytes);
    tb::FillRgn(rgn, &kGray);
    tb::DisposeRgn(rgn);
    pen(kFirstProgramPen);
    tb::MoveTo(40, 1);
    tb::LineTo(44, 70);
    pen(kFirstProgramPen);
    tb::MoveTo(1, 20);
    tb::LineTo(79, 50);
  }));
  // Checks the colour outright, since the comparison alone would also pass if both sides drew in
  // the same wrong one. The point is the end of the fourth line, below the oval, which stops at v
  // = 60.
  EXPECT_TRUE(ColorAt(44, 70) == red);
  SetProgramPenColor(kFirstProgramPen, saved);
}

TEST_F(DispReplayTest, HatchedRegionWithContourAndOrientationLine) {
  static std::vector<tb::Point> marks;
  marks.clear();
  // The hook is a lambda without captures, hence the static vector. The replay reports the start
  // of the orientation line to the hook of kDispHotspot, although no hotspot record is in the
  // list.
  SetDispReplayHook(kDispHotspot, [](const DispReplayArgs& a) { marks.push_back(a.point); });
  const std::vector<uint8_t> rgnBytes = RegionBytes();
  DispRgnRec r = RgnRec(kDispFillRgn, static_cast<int32_t>(rgnBytes.size()), 12, false);
  // The first set is two segments of width 1, the second one segment of width 3. Their points
  // follow the region bytes in that same order, and only the counts tell the replay where one set
  // ends and the next begins.
  r.firstCount = 2;
  r.firstWidth = 1;
  r.hasSecond = 1;
  r.secondCount = 1;
  r.secondWidth = 3;
  // Switches the orientation line back on, which RgnRec had turned off. It is drawn in addition to
  // the fill and the segments.
  r.noOrientLine = 0;
  r.orientFrom = P(3, 75);
  r.orientTo = P(90, 75);
  std::vector<uint8_t> extra = rgnBytes;
  for (uint8_t b : Segs({{P(20, 20), P(60, 20)}, {P(20, 30), P(60, 30)}, {P(5, 5), P(90, 5)}})) extra.push_back(b);
  // A black background shows the region's white fill.
  const tb::Rect all = Map().bounds;
  tb::FillRect(&all, &kBlack);
  Replay({Bytes(r, extra)});
  EXPECT_TRUE(SameAs([&] {
    // The second world has to start from the same black ground, or the area outside the region
    // would differ.
    tb::FillRect(&all, &kBlack);
    tb::RgnHandle rgn = RegionOf(rgnBytes);
    tb::FillRgn(rgn, &kWhite);
    tb::DisposeRgn(rgn);
    tb::MoveTo(20, 20);
    tb::LineTo(60, 20);
    tb::MoveTo(20, 30);
    tb::LineTo(60, 30);
    tb::PenSize(3, 3);
    tb::MoveTo(5, 5);
    tb::LineTo(90, 5);
    tb::PenSize(1, 1);
    tb::MoveTo(3, 75);
    tb::LineTo(90, 75);
  }));
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].h, 3);
  EXPECT_EQ(marks[0].v, 75);
}

// Records of pen 100 on the grid are expected in the gray pattern with a pen one pixel wide. The
// pattern is put back to black afterwards, so it does not leak into later drawing.
TEST_F(DispReplayTest, GridLinesInGray) {
  DispGridRec g{};
  g.h = Head(kDispGrid, 0);
  g.h.pen = 100;
  g.lineCount = 3;
  Replay({Bytes(g, Segs({{P(0, 10), P(95, 10)}, {P(0, 41), P(95, 41)}, {P(33, 0), P(33, 79)}}))});
  EXPECT_TRUE(SameAs([] {
    tb::PenPat(&kGray);
    tb::MoveTo(0, 10);
    tb::LineTo(95, 10);
    tb::MoveTo(0, 41);
    tb::LineTo(95, 41);
    tb::MoveTo(33, 0);
    tb::LineTo(33, 79);
    tb::PenPat(&kBlack);
  }));
}

// The centre (40, -30) falls on pixel (40, 30) because y points up in the model. Radius 20 gives
// the box 20, 10 to 61, 51, one more at the right and bottom since those edges are exclusive. A
// pen of 3 pushes the box out by 1 on each side, so the stroke stays centred.
TEST_F(DispReplayTest, CirclesInModelCoordinates) {
  DispCircleRec c{};
  c.h = Head(kDispCircle, 0, 0, 1);
  c.centre = Coord{40.0, -30.0};  // one model unit a pixel, y up
  c.radius = 20.0;
  DispCircleRec m = c;
  m.h = Head(kDispArcEndCirc, 0, 0, 3);
  m.centre = Coord{70.0, -60.0};
  m.radius = 6.0;
  Replay({Bytes(c), Bytes(m)});
  EXPECT_TRUE(SameAs([] {
    const tb::Rect a = R(20, 10, 61, 51);
    tb::FrameOval(&a);
    const tb::Rect b = R(64 - 1, 54 - 1, 77 + 1, 67 + 1);
    tb::PenSize(3, 3);
    tb::FrameOval(&b);
    tb::PenSize(1, 1);
  }));
}

// Two separate reasons lead to the arc drawer: a radius of 16000 pixels with a plain line, and
// line type 4 with a radius of only 10. The hook sits on kDispLTArc, yet the head it receives is
// still that of the circle record.
TEST_F(DispReplayTest, ACircleReachingThePixelLimitOrWithALineTypeGoesToTheLineTypedArc) {
  static std::vector<DispReplayArgs> arcs;
  arcs.clear();
  SetDispReplayHook(kDispLTArc, [](const DispReplayArgs& a) { arcs.push_back(a); });
  DispCircleRec big{};
  big.h = Head(kDispCircle, 0, 0, 1);
  big.centre = Coord{0.0, 0.0};
  big.radius = 16000.0;
  DispCircleRec dashed = big;
  dashed.h.lineTypeInd = 4;
  dashed.radius = 10.0;
  Replay({Bytes(big), Bytes(dashed)});
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[0].head.opcode, kDispCircle);
  // The arc starts at the centre plus the radius along x and sweeps a full turn, so the circle is
  // handed over as an arc that closes on itself.
  EXPECT_EQ(arcs[0].begin.x, 16000.0);
  EXPECT_EQ(arcs[0].begin.y, 0.0);
  EXPECT_NEAR(arcs[0].sweep, 2 * kPi, 1e-12);
  EXPECT_EQ(arcs[1].head.lineTypeInd, 4);
  EXPECT_EQ(arcs[1].begin.x, 10.0);
}

DispLevelMarkRec LevelMark(uint8_t kind, int16_t width) {
  DispLevelMarkRec m{};
  // Line type 0 means no frame around quad. Tests that want the frame set lineTypeInd to 1
  // afterwards.
  m.h = Head(kDispLevelMark, 0, kind, width, 0);
  m.centre = P(40, 40);
  m.a = 14;
  m.b = 5;
  m.r1 = 9;
  m.angle = 30;
  m.quad[0] = P(60, 10);
  m.quad[1] = P(90, 10);
  m.quad[2] = P(90, 25);
  m.quad[3] = P(60, 25);
  // Used as an end point by kinds 3 and 4 only. Kind 9 keeps its second radius in the h of this
  // point, so a record cannot carry both.
  m.p48 = P(70, 70);
  m.p52 = P(90, 70);
  return m;
}

// The marker's calls written out as the record's layout describes them.
void LevelMarkCalls(const DispLevelMarkRec& m) {
  const int kind = m.h.kind;
  const int16_t w = m.h.width;
  // Lines wider than 1 go through DrwPenLine and thin ones through plain calls, the same split as
  // for line records.
  auto line = [&](tb::Point a, tb::Point b) {
    if (w > 1) {
      DrwPenLine(w, a, b);
    } else {
      tb::MoveTo(a.h, a.v);
      tb::LineTo(b.h, b.v);
    }
  };
  const int16_t v = m.centre.v, h = m.centre.h;
  // Kinds 0 to 5 have two crossing strokes at right angles. With a = 14 and b = 5 about (40, 40)
  // they run from (26, 45) to (54, 35) and from (45, 54) to (35, 26). Kind 4 ends the first at
  // p48, and kind 1 starts the second at the centre.
  if (kind < 6) {
    line(P(h - m.a, v + m.b), kind == 4 ? m.p48 : P(h + m.a, v - m.b));
    line(kind == 1 ? m.centre : P(h + m.b, v + m.a), P(h - m.b, v - m.a));
  }
  // Radius 9 about (40, 40) gives 31 to 50; the added 1 makes up for the exclusive right and
  // bottom edges, so the circle is 19 pixels across and centred.
  const tb::Rect c1 = R(h - m.r1, v - m.r1, h + m.r1 + 1, v + m.r1 + 1);
  if (kind == 0 || kind == 4 || kind == 5 || kind == 7 || kind == 8 || kind == 9) FrameOvalPen(w, &c1);
  if (kind == 9) {
    const int16_t r2 = GetLevelMarkR2(m);
    const tb::Rect c2 = R(h - r2, v - r2, h + r2 + 1, v + r2 + 1);
    FrameOvalPen(w, &c2);
  }
  if (kind == 1) tb::FrameArc(&c1, m.angle - 180, 180);
  if (kind == 3) {
    line(m.centre, m.p48);
    line(m.p48, m.p52);
  }
  // Kind 0 fills two opposite quarters and kind 1 only the first. With the angle at 30 they start
  // at -60 and 120 degrees, half a turn apart.
  if (kind == 0 || kind == 1) tb::PaintArc(&c1, m.angle - 90, 90);
  if (kind == 0) tb::PaintArc(&c1, m.angle + 90, 90);
  if (m.h.lineTypeInd > 0) {
    // The remainder brings the last side back to the first corner, so four points give four sides.
    for (int i = 0; i < 4; ++i) line(m.quad[i], m.quad[(i + 1) % 4]);
  }
}

TEST_F(DispReplayTest, LevelMarkersOfEveryKind) {
  for (uint8_t kind = 0; kind <= 9; ++kind) {
    for (int16_t width : {1, 3}) {
      Clear();
      DisposeDispLists();
      DispLevelMarkRec m = LevelMark(kind, width);
      // Alternating the frame with the kind covers records with and without it, while the inner
      // loop runs each kind thin and wide.
      m.h.lineTypeInd = kind % 2;  // the frame on odd kinds
      if (kind == 9) SetLevelMarkR2(&m, 16);
      // Kind 6 has no strokes, circle or filled part, so without a frame it would leave the world
      // blank and SameAs would report that nothing was drawn.
      if (kind == 6 && m.h.lineTypeInd == 0) m.h.lineTypeInd = 1;  // something to draw
      Replay({Bytes(m)});
      EXPECT_TRUE(SameAs([&] { LevelMarkCalls(m); })) << "kind " << int(kind) << " width " << width;
    }
  }
}

// Looks at single pixels, so it does not depend on LevelMarkCalls, where a mistake shared with the
// replay would go unnoticed.
TEST_F(DispReplayTest, LevelMarkersTwoThreeAndSixDrawNoCircle) {
  for (uint8_t kind : {2, 3, 6}) {
    Clear();
    DisposeDispLists();
    DispLevelMarkRec m = LevelMark(kind, 1);
    m.h.lineTypeInd = 1;
    Replay({Bytes(m)});
    // Left, right and top of the circle of radius 9 about (40, 40): no line passes there.
    EXPECT_FALSE(IsInk(31, 40)) << int(kind);
    EXPECT_FALSE(IsInk(49, 40)) << int(kind);
    EXPECT_FALSE(IsInk(40, 31)) << int(kind);
    // Guards the checks above: a marker that drew nothing at all would also show no circle.
    EXPECT_TRUE(IsInk(60, 10)) << "the frame is drawn, kind " << int(kind);
  }
  // Kind 5 does draw it.
  Clear();
  DisposeDispLists();
  Replay({Bytes(LevelMark(5, 1))});
  // Either of two neighbouring pixels will do, as the exact column where a small oval touches its
  // left edge depends on how it is rasterised.
  EXPECT_TRUE(IsInk(31, 40) || IsInk(32, 40));
}

DispElevMarkRec ElevMark(uint8_t kind, bool filled) {
  DispElevMarkRec m{};
  // The fill switch travels in lineTypeInd. With the apex at (40, 50), dx 8 and dy 14, the upper
  // corners are (32, 36) and (48, 36).
  m.h = Head(kDispElevMark, 0, kind, 1, filled ? 1 : 0);
  m.apex = P(40, 50);
  m.dx = 8;
  m.dy = 14;
  m.e = 16;
  m.f = 28;
  m.g = 20;
  m.outlineWidth = 1;
  return m;
}

void ElevMarkCalls(const DispElevMarkRec& m) {
  auto line = [&](int16_t w, tb::Point a, tb::Point b) {
    if (w > 1) {
      DrwPenLine(w, a, b);
    } else {
      tb::MoveTo(a.h, a.v);
      tb::LineTo(b.h, b.v);
    }
  };
  const int16_t h = m.apex.h, v = m.apex.v;
  // The reference line is drawn only if it has some length. With 30 to the left and 12 to the
  // right it runs from (10, 50) to (52, 50), in its own width and not that of the outline.
  if (m.refLeft + m.refRight > 0) line(m.refWidth, P(h - m.refLeft, v), P(h + m.refRight, v));
  const int16_t w = m.outlineWidth;
  const tb::Point l = P(h - m.dx, v - m.dy), r = P(h + m.dx, v - m.dy);
  switch (m.h.kind) {
    case 0: case 1: case 2:
      line(w, m.apex, l);
      line(w, l, r);
      line(w, r, m.apex);
      break;
    // Kind 3 leaves the right side of the triangle open and draws a longer stroke instead: from
    // the apex up to (56, 22), then across to (76, 22).
    case 3:
      line(w, m.apex, l);
      line(w, l, r);
      line(w, m.apex, P(h + m.e, v - m.f));
      line(w, P(h + m.e, v - m.f), P(h + m.e + m.g, v - m.f));
      break;
    // Kind 4 has one slanted side, a line along the top to (60, 36) and an upright from the apex
    // to (40, 22).
    case 4:
      line(w, m.apex, l);
      line(w, l, P(h + m.g, v - m.dy));
      line(w, m.apex, P(h, v - m.f));
      break;
  }
  if (m.h.lineTypeInd > 0) {
    tb::PolyHandle poly = tb::OpenPoly();
    tb::MoveTo(h, v);
    tb::LineTo(l.h, l.v);
    // For kind 4 the fill covers just the left half, with (40, 36) straight above the apex as its
    // third corner. The other kinds fill the whole triangle, kind 3 included, although its outline
    // is open there.
    const tb::Point third = m.h.kind == 4 ? P(h, v - m.dy) : r;
    tb::LineTo(third.h, third.v);
    tb::LineTo(h, v);
    tb::ClosePoly();
    tb::PaintPoly(poly);
    tb::KillPoly(poly);
  }
}

TEST_F(DispReplayTest, ElevationMarkersOfEveryKind) {
  for (uint8_t kind = 0; kind <= 4; ++kind) {
    for (bool filled : {false, true}) {
      Clear();
      DisposeDispLists();
      DispElevMarkRec m = ElevMark(kind, filled);
      // The filled round also switches on the reference line and a wider outline, so a mix-up
      // between refWidth (3) and outlineWidth (2) would show.
      if (filled) {
        m.refLeft = 30;
        m.refRight = 12;
        m.refWidth = 3;
        m.refPen = 1;
        m.outlineWidth = 2;
      }
      Replay({Bytes(m)});
      EXPECT_TRUE(SameAs([&] { ElevMarkCalls(m); })) << "kind " << int(kind) << " filled " << filled;
    }
  }
}

TEST_F(DispReplayTest, WindowDimensionMarkers) {
  DispWinDimMarkRec both{};
  both.h = Head(kDispWinDimMark, 0, 0, 1);
  both.circle = 1;
  both.line = 1;
  both.circleRect = R(10, 10, 30, 30);
  both.from = P(5, 50);
  both.to = P(90, 50);
  // Copied from the first record, so it still holds the line's end points; with line at 0 they
  // must not be drawn. Width 4 pushes the circle's box out by 2 on each side, from 50, 10, 80, 40
  // to 48, 8, 82, 42.
  DispWinDimMarkRec wide = both;
  wide.h.width = 4;
  wide.line = 0;
  wide.circleRect = R(50, 10, 80, 40);
  Replay({Bytes(both), Bytes(wide)});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(5, 50);
    tb::LineTo(90, 50);
    const tb::Rect a = R(10, 10, 30, 30);
    tb::FrameOval(&a);
    const tb::Rect b = R(48, 8, 82, 42);
    tb::PenSize(4, 4);
    tb::FrameOval(&b);
    tb::PenSize(1, 1);
  }));
}

DispMarkerRec Marker(uint8_t opcode, uint8_t kind, int16_t lines, int16_t width) {
  DispMarkerRec m{};
  m.h = Head(opcode, 0, kind, width);
  m.angle = 20;
  m.lineCount = lines;
  // The points are read in pairs as lines, so p[1] and p[2] coincide and the first two lines join
  // at a corner. The last pair serves as a third line or as the box of the oval and the arcs,
  // depending on the kind and lineCount.
  m.p[0] = P(10, 10);
  m.p[1] = P(40, 20);
  m.p[2] = P(40, 20);
  m.p[3] = P(15, 35);
  m.p[4] = P(50, 40);  // with p[5] the rectangle at byte 36
  m.p[5] = P(80, 70);
  return m;
}

TEST_F(DispReplayTest, LineEndMarkers) {
  struct Case {
    uint8_t opcode, kind;
    int16_t lines, width;
  };
  // Each row picks a kind by its extra shape: 22 a filled oval, 40 two filled quarters, 26 to 38 a
  // filled triangle, 1 and 12 lines alone. Kind 30 has no lines, so its triangle stands by itself,
  // and kind 12 draws all three pairs.
  const Case cases[] = {{kDispLineBegMark, 1, 2, 1},  {kDispLineEndMark, 22, 1, 3}, {kDispArcBegMark, 26, 2, 1},
                        {kDispArcEndMark, 30, 0, 1},  {kDispLineBegMark, 34, 1, 6}, {kDispLineEndMark, 38, 2, 1},
                        {kDispArcBegMark, 40, 1, 2},  {kDispArcEndMark, 12, 3, 1}};
  for (const Case& c : cases) {
    Clear();
    DisposeDispLists();
    const DispMarkerRec m = Marker(c.opcode, c.kind, c.lines, c.width);
    Replay({Bytes(m)});
    EXPECT_TRUE(SameAs([&] {
      for (int i = 0; i < c.lines; ++i) DrwPenLine(c.width, m.p[2 * i], m.p[2 * i + 1]);
      // A Rect is initialised top, left, bottom, right, so each point gives its v first.
      const tb::Rect box{m.p[4].v, m.p[4].h, m.p[5].v, m.p[5].h};
      if (c.kind == 22) tb::PaintOval(&box);
      if (c.kind == 26 || c.kind == 30 || c.kind == 34 || c.kind == 38) {
        tb::PolyHandle poly = tb::OpenPoly();
        // The triangle uses p[0], p[1] and p[3]; p[2] repeats p[1] and adds no corner.
        tb::MoveTo(10, 10);
        tb::LineTo(40, 20);
        tb::LineTo(15, 35);
        tb::LineTo(10, 10);
        tb::ClosePoly();
        tb::PaintPoly(poly);
        tb::KillPoly(poly);
      }
      if (c.kind == 40) {
        tb::PaintArc(&box, 20 - 90, 90);
        tb::PaintArc(&box, 20 + 90, 90);
      }
    })) << "opcode " << int(c.opcode) << " kind " << int(c.kind);
  }
}

TEST_F(DispReplayTest, SectionMarkersAndMissingPartMarks) {
  DispSectMarkRec s{};
  s.h = Head(kDispSectMark, 0);
  // The two switches are independent: begFilled belongs to the triangle t1 and endFilled to t2.
  // One whose switch is off leaves no outline either, so s2 has a t2 of its own in a free place to
  // show which is painted.
  s.begFilled = 1;
  s.endFilled = 0;
  s.t1[0] = P(5, 5);
  s.t1[1] = P(30, 5);
  s.t1[2] = P(15, 25);
  s.t2[0] = P(60, 5);
  s.t2[1] = P(90, 5);
  s.t2[2] = P(75, 25);
  DispSectMarkRec s2 = s;
  s2.begFilled = 0;
  s2.endFilled = 1;
  s2.t2[0] = P(60, 40);
  s2.t2[1] = P(90, 40);
  s2.t2[2] = P(75, 60);
  DispMissingPartRec miss{};
  miss.h = Head(kDispMissingPart, 0);
  miss.rect = R(20, 50, 30, 60);
  Replay({Bytes(s), Bytes(s2), Bytes(miss)});
  EXPECT_TRUE(SameAs([] {
    auto tri = [](tb::Point a, tb::Point b, tb::Point c) {
      tb::PolyHandle poly = tb::OpenPoly();
      tb::MoveTo(a.h, a.v);
      tb::LineTo(b.h, b.v);
      tb::LineTo(c.h, c.v);
      tb::LineTo(a.h, a.v);
      tb::ClosePoly();
      tb::PaintPoly(poly);
      tb::KillPoly(poly);
    };
    tri(P(5, 5), P(30, 5), P(15, 25));
    tri(P(60, 40), P(90, 40), P(75, 60));
    const tb::Rect r = R(20, 50, 30, 60);
    tb::PaintOval(&r);
  }));
}

TEST_F(DispReplayTest, NoteDiamondOfATextTooSmallToRead) {
  DispNoteRec n{};
  n.h = Head(kDispNote, 0, 9);
  // The text size shrinks by 10 on its way to pixels at this scale, so 2 becomes 0.2, and the note
  // is replaced by a filled shape.
  n.textSize = 2.0f;  // 0.2 pixels at 1:100 and a pixel a metre: counts as 1, black
  n.origin = P(10, 40);
  // Both are offsets and not positions. From the origin (10, 40) they lead to (40, 20) and (70,
  // 40), and the same steps taken backwards close the shape through (40, 60).
  n.diamondA = P(30, -20);
  n.diamondB = P(30, 20);
  std::vector<uint8_t> text = {'a', 'b', 0, 0};
  Replay({Bytes(n, text)});
  EXPECT_TRUE(SameAs([] {
    tb::PolyHandle poly = tb::OpenPoly();
    tb::MoveTo(10, 40);
    tb::Line(30, -20);
    tb::Line(30, 20);
    tb::Line(-30, 20);
    tb::Line(-30, -20);
    tb::ClosePoly();
    tb::PaintPoly(poly);
    tb::KillPoly(poly);
  }));
}

DispNoteRec NoteRec(double rotation, float slant) {
  DispNoteRec n{};
  n.h = Head(kDispNote, 0);
  n.slant = slant;
  n.textSize = 120.0f;  // 12 pixels at 1:100 and a pixel a metre
  n.rotation = rotation;
  n.origin = P(10, 40);
  n.font = 3;
  // Copies the terminating zero along with the digit, so the raised text ends after one character.
  std::memcpy(n.raised, "2", 2);
  return n;
}

// In the upright case the raised text follows the pen, which the first text left at its end: up by
// 4, a third of 12, and at size 8, two thirds of it. A slant of 1.0 is about 57 degrees, 33 away
// from upright, so the second note gets the italic face.
TEST_F(DispReplayTest, NotesWithTheirRaisedText) {
  const std::vector<uint8_t> text = {'H', 'i', 0, 0};
  const float upright = static_cast<float>(kPi / 2);
  Replay({Bytes(NoteRec(0.0, upright), text)});
  EXPECT_TRUE(SameAs([&] {
    tb::MoveTo(10, 40);
    SetTextFontFace(nullptr, 3, 0, upright);
    SetRealTextSize(12);
    emu::MDrawText("Hi", 0, 2);
    tb::Move(0, -4);
    SetRealTextSize(8);
    emu::MDrawText("2", 0, 1);
  }));
  // Slanted more than 10 degrees: italic; turned more than a degree: drawn turned.
  Clear();
  DisposeDispLists();
  Replay({Bytes(NoteRec(0.5, 1.0f), text)});
  EXPECT_TRUE(SameAs([&] {
    tb::MoveTo(10, 40);
    SetTextFontFace(nullptr, 3, 2, 1.0f);
    SetRealTextSize(12);
    DrawRotText("Hi", 0, 2, "2", 0.5, 0);
  }));
}

// A text block of two lines "HI   " and "IL" with its frame ticks.
DispWordRec WordRec(uint8_t kind, int16_t lines, int16_t textLen) {
  DispWordRec w{};
  w.h = Head(kDispWord, 0, kind);
  w.font = 3;
  w.slant = kPi / 2;
  // The corners are model coordinates with y up, so (2, -2) is pixel (2, 2). The size, by
  // contrast, is taken as pixels, without the factor of 10 that notes have.
  w.corners[0] = Coord{2, -2};
  w.corners[1] = Coord{90, -2};
  w.corners[2] = Coord{90, -70};
  w.corners[3] = Coord{2, -70};
  w.textSize = 12.0;
  w.trim = -1;
  w.lineCount = lines;
  w.textLen = textLen;
  return w;
}

// The line hook of DrawDispTextRecord (the printer's text rules) is offered each line with its angle:
// a turned note's text with the note's turn, a text block's lines with 0 when upright. Declined, the
// line draws as the replay draws it; drawn by the hook, which leaves the pen at the line's end, a
// turned note's raised text follows from that pen, moved up across the baseline by a third of the
// size and at two thirds of it.
std::vector<std::pair<std::string, double>> gOffered;
TEST_F(DispReplayTest, TheTextLineHookIsOfferedEachLineWithItsAngle) {
  const std::vector<uint8_t> text = {'H', 'i', 0, 0};
  const std::vector<uint8_t> note = Bytes(NoteRec(0.5, 1.0f), text);
  // Returns false, which leaves the drawing to the replay. It has no captures, so what it was
  // offered goes into the vector at namespace scope; the text is copied by its length, as the line
  // need not end in a zero.
  auto declining = [](int16_t, const char* line, int16_t len, double, double angle) {
    gOffered.emplace_back(std::string(line, static_cast<size_t>(len)), angle);
    return false;
  };
  gOffered.clear();
  // DrawDispTextRecord is called directly and not through Replay, so the test has to choose the
  // world itself.
  tb::SetGWorld(world_, nullptr);
  ASSERT_TRUE(DrawDispTextRecord(note.data(), static_cast<int32_t>(note.size()), declining));
  ASSERT_EQ(gOffered.size(), 1u);
  EXPECT_EQ(gOffered[0].first, "Hi");
  EXPECT_DOUBLE_EQ(gOffered[0].second, 0.5);
  EXPECT_TRUE(SameAs([&] {
    tb::MoveTo(10, 40);
    SetTextFontFace(nullptr, 3, 2, 1.0f);
    SetRealTextSize(12);
    DrawRotText("Hi", 0, 2, "2", 0.5, 0);
  }));

  Clear();
  // Stands in for a drawer whose text ends 20 to the right and 10 up. It draws no text of its own,
  // so only the raised text appears in the world.
  auto drawing = [](int16_t, const char*, int16_t, double, double) {
    tb::Move(20, -10);
    return true;
  };
  tb::SetGWorld(world_, nullptr);
  ASSERT_TRUE(DrawDispTextRecord(note.data(), static_cast<int32_t>(note.size()), drawing));
  EXPECT_TRUE(SameAs([&] {
    // The pen starts at the note's origin (10, 40), and the hook moves it by (20, -10).
    tb::MoveTo(30, 30);
    SetTextFontFace(nullptr, 3, 2, 1.0f);
    // Up by 4 (a third of 12) across the baseline turned by 0.5.
    tb::Move(static_cast<int16_t>(std::lround(-4 * std::sin(0.5))), static_cast<int16_t>(std::lround(-4 * std::cos(0.5))));
    SetRealTextSize(8);
    DrawRotText("2", 0, 1, nullptr, 0.5, 0);
  }));

  // A text block's lines: each offered with the block's turn, or 0 upright.
  for (const double turn : {0.0, 0.75}) {
    std::vector<uint8_t> data;
    // The starts are offsets into the text, one per line and one more for its end. Line one covers
    // bytes 0 to 2, the return included, and line two bytes 3 and 4, yet the hook is offered "HI"
    // without the return.
    for (int16_t start : {0, 3, 5}) Append(&data, start);
    for (char c : std::string("HI\rIL")) data.push_back(static_cast<uint8_t>(c));
    // After the text comes one pen position for each line. It follows the 5 bytes of text
    // directly, so the points lie at an odd offset and have to be read by copying.
    Append(&data, P(5, 20));
    Append(&data, P(5, 45));
    DispWordRec w = WordRec(0, 2, 5);
    w.rotation = turn;
    const std::vector<uint8_t> block = Bytes(w, data);
    gOffered.clear();
    ASSERT_TRUE(DrawDispTextRecord(block.data(), static_cast<int32_t>(block.size()), declining)) << turn;
    ASSERT_EQ(gOffered.size(), 2u) << turn;
    EXPECT_EQ(gOffered[0].first, "HI") << turn;
    EXPECT_EQ(gOffered[1].first, "IL") << turn;
    for (const auto& o : gOffered) EXPECT_DOUBLE_EQ(o.second, turn) << turn;
  }
}

TEST_F(DispReplayTest, TextBlocksLineByLine) {
  std::vector<uint8_t> data;
  // The first line is 6 bytes long: two letters, three spaces and the return. It is expected as
  // "HI", so both the spaces and the return are dropped before drawing.
  for (int16_t start : {0, 6, 8}) Append(&data, start);
  for (char c : std::string("HI   \rIL")) data.push_back(static_cast<uint8_t>(c));
  Append(&data, P(5, 20));
  Append(&data, P(5, 45));
  const DispWordRec w = WordRec(3, 2, 8);
  Replay({Bytes(w, data)});
  EXPECT_TRUE(SameAs([&] {
    SetTextFontFace(nullptr, 3, 0, kPi / 2);
    SetRealTextSize(12);
    tb::MoveTo(5, 20);
    emu::MDrawText("HI", 0, 2);
    tb::MoveTo(5, 45);
    emu::MDrawText("IL", 0, 2);
    // Kind 3 adds the ticks at the corners of the frame, which the last argument places without
    // any turn.
    DrwCornerTicks(w.corners, 0.0);
  }));
}

TEST_F(DispReplayTest, TextBlocksTooSmallToReadFillTheirLinePolygons) {
  std::vector<tb::PolyHandle> polys;
  std::vector<uint8_t> data;
  for (int16_t top : {10, 40}) {
    tb::PolyHandle poly = tb::OpenPoly();
    tb::MoveTo(8, top);
    tb::LineTo(80, top);
    tb::LineTo(80, static_cast<int16_t>(top + 12));
    tb::LineTo(8, static_cast<int16_t>(top + 12));
    tb::LineTo(8, top);
    tb::ClosePoly();
    const auto* p = reinterpret_cast<const uint8_t*>(*poly);
    // The polygons are stored one behind the other with no table in front. Each begins with its
    // own size in bytes, which is how the replay gets from one to the next.
    data.insert(data.end(), p, p + (*poly)->polySize);
    polys.push_back(poly);
  }
  // Kind 11 marks the data as polygons and not text, so the text length is 0 while the line count
  // still gives their number.
  const DispWordRec w = WordRec(11, 2, 0);
  Replay({Bytes(w, data)});
  EXPECT_TRUE(SameAs([&] {
    for (tb::PolyHandle poly : polys) tb::FillPoly(poly, &kGray);
    DrwCornerTicks(w.corners, 0.0);
  }));
  // Freed only now, as the comparison above still draws from the same handles.
  for (tb::PolyHandle poly : polys) tb::KillPoly(poly);
}

// ---- The walk ----------------------------------------------------------------------------------

TEST_F(DispReplayTest, RecordsThatDrawNothingAndUnknownOpcodesAreSteppedOver) {
  // Sizes 20 and 18 are no multiples of 8 and are padded to 24 as the next record is added. The
  // good line therefore starts at 24 + 16 + 24 + 24 = 88, and it is drawn only if the walk steps
  // correctly over all four.
  std::vector<uint8_t> r24(20, 0), r27(16, 0), r60(24, 0), r0(18, 0);
  const DispRec h24 = Head(kDispNothing24, 20), h27 = Head(kDispNothing27, 16), h60 = Head(60, 24), h0 = Head(0, 18);
  std::memcpy(r24.data(), &h24, 16);
  std::memcpy(r27.data(), &h27, 16);
  std::memcpy(r60.data(), &h60, 16);
  std::memcpy(r0.data(), &h0, 16);
  Replay({r24, r27, r60, r0, Bytes(LineRec(P(5, 5), P(60, 5), 1, 1))});
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(5, 5);
    tb::LineTo(60, 5);
  }));
}

// A group's size covers everything inside it, so stepping by it would skip the contents. The
// replay goes on right behind the group's header instead, and behind a wall by the wall's own
// size, which is how both inner lines come to be drawn.
TEST_F(DispReplayTest, GroupsAreEnteredAndWallsStepByTheirOwnSize) {
  DispList& list = gMainDispList();
  const DispRec group = Head(kDispWallGroup, 16);
  ASSERT_EQ(AddDispRec(&list, &group, sizeof group, true), 0);
  const auto line = Bytes(LineRec(P(5, 5), P(60, 5), 1, 1));
  ASSERT_EQ(AddDispRec(&list, line.data(), static_cast<int32_t>(line.size()), false), 0);
  CloseDispGroup(&list, nullptr, 0, 0);
  DispWallRec wall{};
  wall.h = Head(kDispWall, 0, 1, 1);
  // After the close h.size takes in the inner line as well, while ownSize remains the size of the
  // wall record alone and leads the walk to that line.
  wall.ownSize = sizeof wall;
  // The two faces run at y = -20 and y = -30, which are pixel rows 20 and 30.
  wall.a1 = Coord{5, -20};
  wall.a2 = Coord{80, -20};
  wall.b1 = Coord{5, -30};
  wall.b2 = Coord{80, -30};
  ASSERT_EQ(AddDispRec(&list, &wall, sizeof wall, true), 0);
  const int32_t at = list.openGroup;
  const auto inner = Bytes(LineRec(P(5, 60), P(60, 60), 1, 1));
  ASSERT_EQ(AddDispRec(&list, inner.data(), static_cast<int32_t>(inner.size()), false), 0);
  CloseDispGroup(&list, nullptr, 0, at);
  tb::SetGWorld(world_, nullptr);
  DrwDispList(nullptr, nullptr, &list);
  EXPECT_TRUE(ShownAlerts().empty());
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(5, 5);
    tb::LineTo(60, 5);
    tb::MoveTo(5, 20);
    tb::LineTo(80, 20);
    tb::MoveTo(5, 30);
    tb::LineTo(80, 30);
    tb::MoveTo(5, 60);
    tb::LineTo(60, 60);
  }));
}

// Each curved wall gives two arcs about one centre, the a face with radius 10 and the b face with
// radius 12, both in the wall's line type. Two of the three walls draw, so four arcs arrive at the
// hook.
TEST_F(DispReplayTest, CurvedWallsDrawTwoLineTypedArcsInTheWallsTurn) {
  static std::vector<DispReplayArgs> arcs;
  arcs.clear();
  SetDispReplayHook(kDispLTArc, [](const DispReplayArgs& a) { arcs.push_back(a); });
  DispWallRec w{};
  w.h = Head(kDispWallB, 0, 2, 1, 3);
  w.ownSize = sizeof w;
  w.centre = Coord{0, 0};
  w.a1 = Coord{10, 0};
  w.a2 = Coord{0, 10};
  w.b1 = Coord{12, 0};
  w.b2 = Coord{0, 12};
  w.arcAngle = kPi / 2;
  DispWallRec cw = w;
  cw.h.opcode = kDispWall;
  // Runs from (10, 0) to (0, 10) the long way round, 270 degrees clockwise. The end points are the
  // same as for the first wall, so only the sign and size of the angle tell the two apart.
  cw.arcAngle = -3 * kPi / 2;
  DispWallRec other = w;
  other.h.kind = 5;  // draws nothing
  Replay({Bytes(w), Bytes(cw), Bytes(other)});
  ASSERT_EQ(arcs.size(), 4u);
  EXPECT_NEAR(arcs[0].sweep, kPi / 2, 1e-12);
  EXPECT_EQ(arcs[0].begin.x, 10.0);
  EXPECT_EQ(arcs[1].begin.x, 12.0);
  EXPECT_NEAR(arcs[2].sweep, -3 * kPi / 2, 1e-12) << "clockwise when the wall's arc angle is negative";
  EXPECT_EQ(arcs[2].head.lineTypeInd, 3);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(DispReplayTest, NewRoofsShowTheirPivotLineWithTheOption) {
  // Puts the drawing options back however the test is left, so the pivot setting does not reach
  // other tests.
  struct Restore {
    ~Restore() { ResetConstrDrawOptions(); }
  } restore;
  DispNewRoofRec roof{};
  roof.h = Head(kDispNewRoof, 0);
  roof.entryCount = 6;
  roof.pivotFrom = P(10, 60);
  roof.pivotTo = P(70, 60);
  // The tick starts at the middle of the pivot line, (40, 60), and goes 12 pixels up.
  roof.tickV = -12;
  roof.tickH = 0;
  std::vector<uint8_t> runs;
  // Three entries come before the points: the number of pieces, the number of points in the piece,
  // and one more. The points are in pixels with y downwards, unlike the wall's corners, so {10,
  // 10} is drawn at (10, 10).
  for (const DispRunEntry& e : std::vector<DispRunEntry>{{1, 0}, {3, 0}, {1, 0}, {10, 10}, {70, 10}, {70, 40}}) {
    Append(&runs, e);
  }
  gShowRoofPivot() = 1;
  Replay({Bytes(roof, runs)});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(10, 10);
    tb::LineTo(70, 10);
    tb::LineTo(70, 40);
    tb::MoveTo(10, 60);
    tb::LineTo(70, 60);
    tb::MoveTo(40, 60);
    tb::Line(0, -12);
  }));
  Clear();
  DisposeDispLists();
  gShowRoofPivot() = 0;
  Replay({Bytes(roof, runs)});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(10, 10);
    tb::LineTo(70, 10);
    tb::LineTo(70, 40);
  }));
}

// A damaged record between two good lines: the first line is drawn, the walk ends at the damaged one.
struct Damage {
  const char* what;
  std::function<std::vector<uint8_t>()> make;
};

// Overwrites the size after Bytes has set the right one, so the record's own bytes stay as they
// were and only the header gives a false length.
std::vector<uint8_t> WithSize(std::vector<uint8_t> rec, int32_t size) {
  std::memcpy(rec.data() + offsetof(DispRec, size), &size, 4);
  return rec;
}

// Every case puts its record between two good lines of the main list and one more line into the
// top list. Rows 5 and 60 must show ink; row 30 lies behind the damage and must stay blank.
TEST_F(DispReplayTest, DamagedListsEndWithTheAlertAndTheNextListsStillReplay) {
  const std::vector<uint8_t> rgn = RegionBytes();
  const Damage damages[] = {
      {"size 0", [] { return WithSize(Bytes(LineRec(P(1, 1), P(2, 2), 1, 1)), 0); }},
      {"negative size", [] { return WithSize(Bytes(LineRec(P(1, 1), P(2, 2), 1, 1)), -24); }},
      {"size past used", [] { return WithSize(Bytes(LineRec(P(1, 1), P(2, 2), 1, 1)), 4000); }},
      {"record shorter than its opcode", [] { return WithSize(Bytes(LineRec(P(1, 1), P(2, 2), 1, 1)), 16); }},
      {"region size past the record",
       [&] {
         // Claims 8 bytes more than the record carries, so reading the region would run on into
         // the next record.
         DispRgnRec r = RgnRec(kDispFillRgn, static_cast<int32_t>(rgn.size()) + 8, 255, true);
         return Bytes(r, rgn);
       }},
      {"negative region size", [&] { return Bytes(RgnRec(kDispFillRgn, -4, 255, true), rgn); }},
      {"outline count past the record",
       [&] {
         DispRgnRec r = RgnRec(kDispFillRgn, static_cast<int32_t>(rgn.size()), 255, false);
         r.firstCount = 3;
         return Bytes(r, rgn);
       }},
      {"segment count past the record",
       [] {
         DispSegsRec s{};
         s.h = Head(kDispWallLines, 0);
         s.segCount = 2;
         return Bytes(s, Segs({{P(1, 1), P(2, 2)}}));
       }},
      {"huge segment count",
       [] {
         DispSegsRec s{};
         s.h = Head(kDispWallLines, 0);
         // At 8 bytes a segment this count comes to 17179869176 bytes, which wraps to -8 in 32
         // bits. A check that multiplies in 32 bits would take it for something that fits.
         s.segCount = 0x7FFFFFFF;
         return Bytes(s, Segs({{P(1, 1), P(2, 2)}}));
       }},
      {"grid line count past the record",
       [] {
         DispGridRec g{};
         g.h = Head(kDispGrid, 0);
         g.lineCount = 5;
         return Bytes(g);
       }},
      {"run entries past the record",
       [] {
         DispPolylineRec p{};
         p.h = Head(kDispPolyline, 0);
         // Four entries of 16 bytes need 64, but only 48 follow.
         p.entryCount = 4;
         return Bytes(p, std::vector<uint8_t>(48, 0));
       }},
      {"slab entries past the record",
       [] {
         DispSlabRec s{};
         s.h = Head(kDispSlab, 0);
         s.entryCount = 2;
         return Bytes(s);
       }},
      {"note text without its end",
       [] {
         DispNoteRec n{};
         n.h = Head(kDispNote, 0);
         return Bytes(n, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});  // no padding after it either
       }},
      {"text block polygon past the record",
       [] {
         DispWordRec w{};
         w.h = Head(kDispWord, 0, 9);
         w.lineCount = 1;
         std::vector<uint8_t> poly(14, 0);
         // The polygon states 40 bytes where 14 are present, so its own size has to be checked
         // against the end of the record before it is used.
         const int16_t polySize = 40;
         std::memcpy(poly.data(), &polySize, 2);
         return Bytes(w, poly);
       }},
      {"text block text length past the record",
       [] {
         DispWordRec w{};
         w.h = Head(kDispWord, 0, 0);
         w.lineCount = 1;
         w.textLen = 100;
         return Bytes(w, std::vector<uint8_t>(12, 0));
       }},
      {"marker line count out of range",
       [] {
         // Nine lines would read points up to p[17], far beyond the three pairs a marker uses.
         DispMarkerRec m = Marker(kDispLineBegMark, 1, 9, 1);
         return Bytes(m);
       }},
      {"wall own size 0",
       [] {
         DispWallRec w{};
         w.h = Head(kDispWall, 0, 1);
         // The walk steps over a wall by this size, so 0 would keep it on the same record without
         // end.
         w.ownSize = 0;
         return Bytes(w);
       }},
  };
  for (const Damage& d : damages) {
    Clear();
    DisposeDispLists();
    // Alerts of the previous round would satisfy the check below, so each damage starts with none
    // recorded.
    ClearShownAlerts();
    ClearAlertShown();
    Fill(&gMainDispList(), {Bytes(LineRec(P(5, 5), P(60, 5), 1, 1)), d.make(),
                            Bytes(LineRec(P(5, 30), P(60, 30), 1, 1))});
    Fill(&gTopDispList(), {Bytes(LineRec(P(5, 60), P(60, 60), 1, 1))});
    tb::SetGWorld(world_, nullptr);
    DrwDispLists(nullptr);
    ExpectBadListAlert();
    EXPECT_TRUE(SameAs([] {
      tb::MoveTo(5, 5);
      tb::LineTo(60, 5);
      tb::MoveTo(5, 60);
      tb::LineTo(60, 60);
    })) << d.what;
  }
}

TEST_F(DispReplayTest, AListWhoseUsedBytesExceedItsHandleIsNotWalked) {
  Fill(&gMainDispList(), {Bytes(LineRec(P(5, 5), P(60, 5), 1, 1))});
  // One line gives a capacity of 10240, so used becomes 10304, more than the handle holds. The
  // whole list is refused, and even its first record, which is intact, is not drawn.
  gMainDispList().used = gMainDispList().capacity + 64;
  tb::SetGWorld(world_, nullptr);
  DrwDispList(nullptr, nullptr, &gMainDispList());
  // Put back to the 24 bytes of the one line, because disposing the lists goes through their
  // records to release pictures.
  gMainDispList().used = 24;
  ExpectBadListAlert();
  EXPECT_TRUE(Ink().empty());
}

// An empty list is a normal state and not a damaged one, so replaying it has to return without the
// alert that a list with a wrong size raises.
TEST_F(DispReplayTest, EmptyListsDrawNothingAndRaiseNoAlert) {
  tb::SetGWorld(world_, nullptr);
  DrwDispLists(nullptr);  // lists without handles
  ClearDispLists();       // empty handles
  DrwDispLists(nullptr);
  EXPECT_TRUE(Ink().empty());
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(DispReplayTest, ListsReplayInTheirOrderWithRoomsFirstForOrderThree) {
  static std::vector<int> order;
  // Each list gets one record with an opcode of its own, so the sequence in which the hooks run
  // shows the sequence of the lists.
  for (uint8_t op : {kDispPictElem, kDispCamera, kDispHotspot, kDispCamLink}) {
    SetDispReplayHook(op, [](const DispReplayArgs& a) { order.push_back(a.head.opcode); });
  }
  DispPictElemRec pict{};
  pict.h = Head(kDispPictElem, 0);
  DispHotspotRec hot{};
  hot.h = Head(kDispHotspot, 0);
  Fill(&gFillDispList(), {Bytes(pict)});
  const DispRec cam = Head(kDispCamera, 16);
  // DispListOf would send a camera to the top list. It is put into the room list on purpose: the
  // replay goes by the list a record is in, not by its opcode.
  ASSERT_EQ(AddDispRec(&gRoomDispList(), &cam, sizeof cam, true), 0);
  Fill(&gMainDispList(), {Bytes(hot)});
  const DispRec link = Head(kDispCamLink, 16);
  ASSERT_EQ(AddDispRec(&gTopDispList(), &link, sizeof link, true), 0);
  for (uint8_t roomOrder : {1, 2, 3}) {
    order.clear();
    gRoomFillOrder() = roomOrder;
    DrwDispLists(nullptr);
    const std::vector<int> fillsFirst = {kDispPictElem, kDispCamera, kDispHotspot, kDispCamLink};
    const std::vector<int> roomsFirst = {kDispCamera, kDispPictElem, kDispHotspot, kDispCamLink};
    // Orders 1 and 2 replay fills, rooms, main and top; order 3 swaps the first two. The main and
    // top lists keep their places in all three.
    EXPECT_EQ(order, roomOrder == 3 ? roomsFirst : fillsFirst) << int(roomOrder);
  }
}

// The bytes of a rectangular region.
std::vector<uint8_t> RectRegionBytes(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  tb::RgnHandle rgn = tb::NewRgn();
  tb::SetRectRgn(rgn, left, top, right, bottom);
  const auto* p = reinterpret_cast<const uint8_t*>(*rgn);
  std::vector<uint8_t> out(p, p + tb::GetHandleSize(reinterpret_cast<tb::Handle>(rgn)));
  tb::DisposeRgn(rgn);
  return out;
}

TEST_F(DispReplayTest, ARecordOfPen101CarriesItsColour) {
  const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  // Room fills: filled black in the pen, the colour in place of the orientation line.
  auto room = [](int16_t top, const tb::RGBColor& c) {
    const std::vector<uint8_t> rgn = RectRegionBytes(5, top, 60, static_cast<int16_t>(top + 10));
    DispRgnRec r = RgnRec(kDispRoomRgn, static_cast<int32_t>(rgn.size()), 256, true);
    r.h.pen = kDispRGBPen;
    // The colour's six bytes start at orientFrom and run on past it, as a Point has only four.
    // That is why noOrientLine must stay 1 here: otherwise the colour would also be read as the
    // ends of a line.
    std::memcpy(&r.orientFrom, &c, sizeof c);
    return Bytes(r, rgn);
  };
  static tb::RGBColor seen;
  SetDispReplayHook(kDispHotspot, [](const DispReplayArgs&) { GetProgramPenColor(kDispRGBPen, &seen); });
  std::vector<uint8_t> marked = room(10, red);
  // Changes the finished bytes and not the record, since room() returns them already packed. The
  // replay then calls the hotspot hook in the middle of drawing this record.
  marked[offsetof(DispRgnRec, noOrientLine)] = 0;  // draws the hotspot mark: the colour is in place by then
  Replay({marked});
  EXPECT_TRUE(seen == red);
  SetDispReplayHook(kDispHotspot, nullptr);
  // Two pen-101 records in a row, each in its own colour, also while a redraw's pen table is loaded.
  Clear();
  DisposeDispLists();
  PenTableScope pens;
  // Red comes back after blue, so a colour set once and then remembered for pen 101 would show up
  // in the second or third band.
  Replay({room(10, red), room(30, blue), room(50, red)});
  EXPECT_TRUE(ColorAt(20, 15) == red);
  EXPECT_TRUE(ColorAt(20, 35) == blue);
  EXPECT_TRUE(ColorAt(20, 55) == red);
  // The last record's pen is still the current one after the replay, so code that draws next has
  // to set its own.
  EXPECT_EQ(GetCurPenFore(), kDispRGBPen);
}

TEST_F(DispReplayTest, LineTypedRecordsDrawSolidUntilTheirDrawerIsSet) {
  DispLTLineRec lt{};
  lt.h = Head(kDispLTLine, 0, 0, 1, 5);
  // The ends are already pixels here: y = 10 is drawn at row 10, with no change of sign as there
  // is for circles and walls.
  lt.begin = Coord{5.0, 10.0};
  lt.end = Coord{70.0, 10.0};
  // A polyline run: one piece of three points.
  DispPolylineRec poly{};
  poly.h = Head(kDispPolyline, 0, 0, 1, 5);
  poly.entryCount = 6;
  std::vector<uint8_t> runs;
  for (const DispRunEntry& e : std::vector<DispRunEntry>{{1, 0}, {3, 0.25}, {1, 0}, {5, 40}, {40, 40}, {40, 70}}) {
    Append(&runs, e);
  }
  // No hook is set yet for these opcodes, so the replay falls back to plain lines although both
  // records carry line type 5.
  Replay({Bytes(lt), Bytes(poly, runs)});
  EXPECT_TRUE(SameAs([] {
    tb::MoveTo(5, 10);
    tb::LineTo(70, 10);
    tb::MoveTo(5, 40);
    tb::LineTo(40, 40);
    tb::LineTo(40, 70);
  }));
  // With a drawer set, it gets the piece.
  static std::vector<Coord> pts;
  static double phase = 0;
  SetDispReplayHook(kDispPolyline, [](const DispReplayArgs& a) {
    // The points are copied during the call, since the pointer belongs to the replay and need not
    // be valid later.
    pts.assign(a.points, a.points + a.pointCount);
    phase = a.phase;
  });
  Clear();
  DisposeDispLists();
  Replay({Bytes(poly, runs)});
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[2].y, 70.0);
  // The phase comes from the second entry, next to the point count 3.
  EXPECT_EQ(phase, 0.25);
  // A hook takes over the drawing completely; the solid fallback is not drawn as well.
  EXPECT_TRUE(Ink().empty());
}

TEST_F(DispReplayTest, SlabRunsStopAtAPieceThatRunsPastTheEntries) {
  static int pieces = 0;
  // The hook counts into a static variable, so it is set back here for the case that the test runs
  // more than once.
  pieces = 0;
  SetDispReplayHook(kDispSlab, [](const DispReplayArgs&) { ++pieces; });
  DispSlabRec s{};
  s.h = Head(kDispSlab, 0);
  // Nine is the true number of entries, so the record passes the size check. The first run takes
  // five of them; the second has four, of which only one is left for the 50 points it claims. That
  // ends the record's runs, but it does not count as a damaged list.
  s.entryCount = 9;
  std::vector<uint8_t> runs;
  // A run of one 2-point piece, then a run whose piece claims 50 points.
  for (const DispRunEntry& e : std::vector<DispRunEntry>{{1, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 2}, {1, 0},
                                                         {50, 0}, {1, 0}, {0, 0}}) {
    Append(&runs, e);
  }
  Replay({Bytes(s, runs)});
  EXPECT_EQ(pieces, 1) << "only the first run is whole; the walk goes on without an alert";
  EXPECT_TRUE(ShownAlerts().empty());
}

}  // namespace

}  // namespace disp_replay_test
