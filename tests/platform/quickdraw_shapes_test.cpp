// QuickDraw's pixel rules for frames, lines, ovals, rounded rectangles, arcs and polygons.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/toolbox/quickdraw_batch.h"
#include "quickdraw_test_fixture.h"

namespace quickdraw_shapes_test {

namespace {

using namespace qdtest;

class Shapes : public QuickDrawTest {};

// Mirror images of a pixel set about the vertical and horizontal centre lines of r.
PixelList MirrorH(const PixelList& p, const tb::Rect& r) {
  PixelList out;
  for (auto [h, v] : p) out.emplace_back(r.left + r.right - 1 - h, v);
  return Sorted(out);
}

PixelList MirrorV(const PixelList& p, const tb::Rect& r) {
  PixelList out;
  for (auto [h, v] : p) out.emplace_back(h, r.top + r.bottom - 1 - v);
  return Sorted(out);
}

TEST_F(Shapes, OnePixelFrameSetsExactlyTheBorderOfItsRectangle) {
  const tb::Rect r = R(10, 10, 20, 20);
  tb::FrameRect(&r);
  PixelList expected;
  for (int v = 10; v < 20; ++v) {
    for (int h = 10; h < 20; ++h) {
      if (v == 10 || v == 19 || h == 10 || h == 19) expected.emplace_back(h, v);
    }
  }
  EXPECT_EQ(expected.size(), 36u);
  EXPECT_EQ(Ink(), expected);
}

TEST_F(Shapes, WidePenFrameStaysInsideAndFillsWhenTooThin) {
  tb::PenSize(3, 2);
  const tb::Rect r = R(5, 5, 25, 15);
  tb::FrameRect(&r);
  for (auto [h, v] : Ink()) {
    EXPECT_TRUE(h >= 5 && h < 25 && v >= 5 && v < 15) << h << "," << v;
    const bool inBorder = h < 8 || h >= 22 || v < 7 || v >= 13;
    EXPECT_TRUE(inBorder) << h << "," << v;
  }
  EXPECT_EQ(Ink().size(), 20u * 10u - 14u * 6u);
  Clear();
  const tb::Rect thin = R(30, 5, 35, 30);  // 5 wide: a 3-wide pen on both sides covers all of it
  tb::FrameRect(&thin);
  EXPECT_EQ(Ink().size(), 5u * 25u);
}

// The pixels of a line are the pen rectangles placed at the line's points, one point per step
// along its longer axis, rounded to the nearer pixel.
TEST_F(Shapes, LinesCoverThePenAtEveryPointOfTheLine) {
  struct Case {
    int16_t h1, v1, h2, v2, pw, ph;
    PixelList points;  // the pen's top-left corners
  };
  const Case cases[] = {
      {0, 0, 5, 2, 2, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 5, 2, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {3, 1, 3, 4, 1, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {1, 6, 4, 6, 1, 3, {{1, 6}, {2, 6}, {3, 6}, {4, 6}}},
      {2, 0, 0, 5, 1, 1, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}, {0, 5}}},
      {7, 7, 7, 7, 2, 3, {{7, 7}}},
  };
  for (const Case& c : cases) {
    Clear();
    tb::PenSize(c.pw, c.ph);
    tb::MoveTo(static_cast<int16_t>(c.h1 + 10), static_cast<int16_t>(c.v1 + 10));
    tb::LineTo(static_cast<int16_t>(c.h2 + 10), static_cast<int16_t>(c.v2 + 10));
    std::set<std::pair<int, int>> want;
    for (auto [h, v] : c.points) {
      for (int dv = 0; dv < c.ph; ++dv) {
        for (int dh = 0; dh < c.pw; ++dh) want.emplace(h + dh + 10, v + dv + 10);
      }
    }
    EXPECT_EQ(Ink(), Sorted(PixelList(want.begin(), want.end())))
        << "line " << c.h1 << "," << c.v1 << " to " << c.h2 << "," << c.v2;
    tb::Point pen;
    tb::GetPen(&pen);
    EXPECT_EQ(pen.h, c.h2 + 10);
    EXPECT_EQ(pen.v, c.v2 + 10);
  }
  // The two-by-two pen line from (0,0) to (5,2) covers 16 pixels in four rows.
  Clear();
  tb::PenSize(2, 2);
  tb::MoveTo(0, 0);
  tb::LineTo(5, 2);
  const PixelList expected = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1},
                              {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {4, 3}, {5, 3}, {6, 3}};
  EXPECT_EQ(Ink(), expected);
}

TEST_F(Shapes, ALineAndItsReverseCoverTheSamePixels) {
  const int16_t pts[][4] = {{0, 0, 7, 3}, {3, 9, 20, 1}, {5, 5, 6, 30}, {1, 40, 50, 2}, {0, 0, 2, 1}};
  for (const auto& p : pts) {
    Clear();
    tb::MoveTo(p[0], p[1]);
    tb::LineTo(p[2], p[3]);
    const PixelList forward = Ink();
    Clear();
    tb::MoveTo(p[2], p[3]);
    tb::LineTo(p[0], p[1]);
    EXPECT_EQ(Ink(), forward);
  }
}

TEST_F(Shapes, HiddenPenDrawsNothingButStillMoves) {
  tb::HidePen();
  tb::MoveTo(1, 1);
  tb::LineTo(30, 20);
  const tb::Rect r = R(2, 2, 9, 9);
  tb::FrameRect(&r);
  tb::PaintOval(&r);
  EXPECT_TRUE(Ink().empty());
  tb::Point pen;
  tb::GetPen(&pen);
  EXPECT_EQ(pen.h, 30);
  tb::ShowPen();
  tb::LineTo(30, 25);
  EXPECT_EQ(Ink().size(), 6u);
}

TEST_F(Shapes, OvalsAreSymmetricSingleRunsTouchingEverySide) {
  const tb::Rect rects[] = {R(3, 4, 13, 14), R(2, 2, 11, 9), R(0, 0, 1, 7), R(5, 5, 45, 20), R(1, 1, 4, 4),
                            R(10, 3, 13, 40)};
  for (const tb::Rect& r : rects) {
    Clear();
    tb::PaintOval(&r);
    const PixelList ink = Ink();
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(MirrorH(ink, r), ink) << "left-right symmetry of " << r.left << "," << r.top;
    EXPECT_EQ(MirrorV(ink, r), ink) << "top-bottom symmetry of " << r.left << "," << r.top;
    int minH = 1000, maxH = -1, minV = 1000, maxV = -1;
    for (auto [h, v] : ink) {
      minH = std::min(minH, h);
      maxH = std::max(maxH, h);
      minV = std::min(minV, v);
      maxV = std::max(maxV, v);
    }
    EXPECT_EQ(minH, r.left);
    EXPECT_EQ(maxH, r.right - 1);
    EXPECT_EQ(minV, r.top);
    EXPECT_EQ(maxV, r.bottom - 1);
    // Each row is one run, and rows widen towards the middle.
    for (int v = r.top; v < r.bottom; ++v) {
      int first = -1, last = -1, count = 0;
      for (int h = r.left; h < r.right; ++h) {
        if (IsInk(h, v)) {
          if (first < 0) first = h;
          last = h;
          ++count;
        }
      }
      EXPECT_EQ(count, last - first + 1) << "row " << v;
    }
  }
  // A circle is also symmetric about its diagonal.
  Clear();
  const tb::Rect sq = R(4, 4, 24, 24);
  tb::PaintOval(&sq);
  PixelList turned;
  for (auto [h, v] : Ink()) turned.emplace_back(v, h);
  EXPECT_EQ(Sorted(turned), Ink());
}

TEST_F(Shapes, FramedOvalIsTheOvalLessItsInset) {
  tb::PenSize(2, 3);
  const tb::Rect r = R(4, 4, 40, 30);
  tb::FrameOval(&r);
  const PixelList frame = Ink();
  Clear();
  tb::PaintOval(&r);
  const PixelList outer = Ink();
  Clear();
  const tb::Rect in = R(6, 7, 38, 27);
  tb::PaintOval(&in);
  const PixelList inner = Ink();
  PixelList diff;
  std::set_difference(outer.begin(), outer.end(), inner.begin(), inner.end(), std::back_inserter(diff),
                      [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  EXPECT_EQ(frame, diff);
}

TEST_F(Shapes, NinetyDegreeArcIsAQuadrantSymmetricAboutItsMiddle) {
  const tb::Rect r = R(4, 4, 34, 34);  // 30 x 30, centre at (19, 19)
  tb::PaintArc(&r, 0, 90);
  const PixelList arc = Ink();
  ASSERT_FALSE(arc.empty());
  PixelList reflected;
  for (auto [h, v] : arc) {
    EXPECT_GE(h, 19);
    EXPECT_LT(v, 19);
    reflected.emplace_back(38 - v - 1, 38 - h - 1);  // across the 45-degree line through the centre
  }
  EXPECT_EQ(Sorted(reflected), arc);
  // The four quadrants make the whole oval, and a framed arc lies on the framed oval.
  tb::PaintArc(&r, 90, 90);
  tb::PaintArc(&r, 180, 90);
  tb::PaintArc(&r, 270, 90);
  const PixelList four = Ink();
  Clear();
  tb::PaintOval(&r);
  EXPECT_EQ(four, Ink());
  Clear();
  tb::FrameOval(&r);
  const PixelList ring = Ink();
  Clear();
  tb::FrameArc(&r, 45, -135);  // counter-clockwise from 45 to -90
  for (const auto& p : Ink()) EXPECT_TRUE(std::binary_search(ring.begin(), ring.end(), p, [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  }));
  EXPECT_FALSE(IsInk(33, 19)) << "3 o'clock is outside the arc from 45 back to 270";
  EXPECT_TRUE(IsInk(4, 18)) << "just above 9 o'clock is on it";
}

// The pixels of a rectangle as rows of '#' (ink) and '.' (white), for exact pictures in messages.
std::vector<std::string> Picture(const std::function<bool(int, int)>& ink, const tb::Rect& r) {
  std::vector<std::string> rows;
  for (int v = r.top; v < r.bottom; ++v) {
    std::string row;
    for (int h = r.left; h < r.right; ++h) row += ink(h, v) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A pixel is painted when its centre lies inside the ideal shape. The expected pictures were worked
// out from that rule with exact fractions; none of their pixel centres lies on an edge of its shape,
// so they hold whichever way a centre on the edge is taken. An oval of 8 x 10; the quadrant from 3 to
// 6 o'clock of a 12 x 10 oval; and the wedge from 45 to 135 degrees of the same oval, whose edges
// run through the corners of the rectangle, since angles are measured against its diagonals.
TEST_F(Shapes, OvalsAndArcsPaintThePixelsWhoseCentresAreInside) {
  struct Case {
    const char* what;
    tb::Rect r;
    int16_t start, arc;  // arc 360: the whole oval
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"oval 8 x 10", R(20, 6, 28, 16), 0, 360,
       {"..####..",
        ".######.",
        ".######.",
        "########",
        "########",
        "########",
        "########",
        ".######.",
        ".######.",
        "..####.."}},
      {"quadrant 90..180", R(20, 6, 32, 16), 90, 90,
       {"............",
        "............",
        "............",
        "............",
        "............",
        "......######",
        "......######",
        "......#####.",
        "......####..",
        "......###..."}},
      {"wedge 45..135", R(20, 6, 32, 16), 45, 90,
       {"............",
        "............",
        ".........##.",
        "........####",
        ".......#####",
        ".......#####",
        "........####",
        ".........##.",
        "............",
        "............"}},
  };
  for (const Case& c : cases) {
    Clear();
    if (c.arc == 360) {
      tb::PaintOval(&c.r);
    } else {
      tb::PaintArc(&c.r, c.start, c.arc);
    }
    EXPECT_EQ(Picture([&](int h, int v) { return IsInk(h, v); }, c.r), c.expected) << c.what;
    // Nothing outside the rectangle.
    for (auto [h, v] : Ink()) {
      EXPECT_TRUE(h >= c.r.left && h < c.r.right && v >= c.r.top && v < c.r.bottom) << c.what << " " << h << "," << v;
    }
  }
}

TEST_F(Shapes, RoundRectanglesCutTheirCornersSymmetrically) {
  const tb::Rect r = R(5, 5, 45, 35);
  tb::PaintRoundRect(&r, 16, 12);
  const PixelList ink = Ink();
  EXPECT_EQ(MirrorH(ink, r), ink);
  EXPECT_EQ(MirrorV(ink, r), ink);
  EXPECT_FALSE(IsInk(5, 5));
  EXPECT_TRUE(IsInk(25, 5));
  EXPECT_TRUE(IsInk(5, 20));
  Clear();
  tb::PaintRoundRect(&r, 0, 0);
  EXPECT_EQ(Ink().size(), 40u * 30u);
}

TEST_F(Shapes, PolygonsFillOddEvenAndFramesReachOnePenFurther) {
  // A pentagram: the inner pentagon is crossed twice, so it stays empty.
  tb::PolyHandle star = tb::OpenPoly();
  tb::MoveTo(32, 2);
  tb::LineTo(44, 40);
  tb::LineTo(12, 16);
  tb::LineTo(52, 16);
  tb::LineTo(20, 40);
  tb::LineTo(32, 2);
  tb::ClosePoly();
  ASSERT_NE(star, nullptr);
  EXPECT_TRUE(Ink().empty()) << "recording a polygon draws nothing";
  EXPECT_EQ((*star)->polySize, 10 + 4 * 6);
  EXPECT_EQ((*star)->polyBBox.left, 12);
  EXPECT_EQ((*star)->polyBBox.bottom, 40);
  tb::PaintPoly(star);
  EXPECT_FALSE(IsInk(32, 22)) << "the centre is inside two crossings";
  EXPECT_TRUE(IsInk(32, 8)) << "the top point";
  EXPECT_TRUE(IsInk(16, 17)) << "the left point";
  tb::KillPoly(star);

  // A square polygon paints exactly its rectangle; its frame covers one more row and column.
  Clear();
  tb::PolyHandle sq = tb::OpenPoly();
  tb::MoveTo(10, 10);
  tb::LineTo(20, 10);
  tb::LineTo(20, 20);
  tb::LineTo(10, 20);
  tb::LineTo(10, 10);
  tb::ClosePoly();
  tb::PaintPoly(sq);
  const PixelList painted = Ink();
  Clear();
  const tb::Rect r = R(10, 10, 20, 20);
  tb::PaintRect(&r);
  EXPECT_EQ(painted, Ink());
  Clear();
  tb::FramePoly(sq);
  const PixelList framed = Ink();
  EXPECT_EQ(framed.size(), 40u);
  EXPECT_TRUE(IsInk(20, 20));
  tb::KillPoly(sq);
}

TEST_F(Shapes, TransferModesFollowTheTruthTableInColour) {
  // Destination green; foreground red, background blue; the gray pattern's bit at (0,0) is set and
  // at (1,0) clear.
  struct Case {
    int16_t mode;
    tb::RGBColor set, clear;
  };
  const tb::RGBColor magenta{0xFFFF, 0, 0xFFFF};  // green with every colour bit inverted
  const Case cases[] = {
      {tb::patCopy, kRed, kBlue},        {tb::patOr, kRed, kGreen},         {tb::patXor, magenta, kGreen},
      {tb::patBic, kBlue, kGreen},       {tb::notPatCopy, kBlue, kRed},     {tb::notPatOr, kGreen, kRed},
      {tb::notPatXor, kGreen, magenta},  {tb::notPatBic, kGreen, kBlue},
  };
  const tb::Rect r = R(0, 0, 8, 8);
  for (const Case& c : cases) {
    tb::PenNormal();
    tb::RGBForeColor(&kGreen);
    tb::PaintRect(&r);
    tb::RGBForeColor(&kRed);
    tb::RGBBackColor(&kBlue);
    tb::PenMode(c.mode);
    tb::PenPat(&tb::qd.gray);
    tb::PaintRect(&r);
    EXPECT_TRUE(ColorAt(0, 0) == c.set) << "mode " << c.mode;
    EXPECT_TRUE(ColorAt(1, 0) == c.clear) << "mode " << c.mode;
  }
}

TEST_F(Shapes, EraseUsesTheBackgroundAndFillTheGivenPattern) {
  const tb::Rect r = R(0, 0, 16, 16);
  tb::PaintRect(&r);
  tb::RGBBackColor(&kBlue);
  const tb::Rect e = R(2, 2, 6, 6);
  tb::EraseRect(&e);
  EXPECT_TRUE(ColorAt(3, 3) == kBlue);
  EXPECT_TRUE(ColorAt(7, 7) == kBlack);
  tb::RGBBackColor(&kWhite);
  const tb::Rect f = R(8, 8, 16, 16);
  tb::FillRect(&f, &tb::qd.ltGray);
  int set = 0;
  for (int v = 8; v < 16; ++v) {
    for (int h = 8; h < 16; ++h) set += IsInk(h, v);
  }
  EXPECT_EQ(set, 16) << "light gray sets two bits of every eight";
  tb::InvertRect(&r);
  EXPECT_TRUE(ColorAt(3, 3) == (tb::RGBColor{0xFFFF, 0xFFFF, 0}));
  EXPECT_TRUE(ColorAt(7, 7) == kWhite);
}

TEST_F(Shapes, PatternedRectanglesTakeEachPixelsBitOfTheMapsPatternGrid) {
  // A world whose map starts at an odd local point, so that the pattern grid (row y & 7, bit 7 - (x & 7)
  // of the map's pixel x, y) is not the local one; a pattern whose rows all differ and are not
  // symmetric. Each rectangle is drawn alone, straight into the map and held in a line batch, and
  // every pixel of the world is checked: inside the pattern's fore or back colour, outside white.
  const tb::Rect bounds = R(-13, -5, 51, 35);
  MakeWorld(32, bounds);
  const tb::Pattern pat{{0x80, 0x01, 0xC3, 0x5A, 0x0F, 0xE0, 0x17, 0x6D}};
  struct Shape {
    int16_t width, height;
  };
  const Shape shapes[] = {{1, 1}, {3, 9}, {7, 2}, {8, 8}, {9, 11}, {17, 3}, {40, 30}, {47, 13}};
  const int16_t modes[] = {tb::patCopy, tb::notPatCopy};
  for (const bool held : {false, true}) {
    for (const int16_t mode : modes) {
      for (const Shape& shape : shapes) {
        for (int16_t start = 0; start < 8; ++start) {
          const tb::Rect r = R(static_cast<int16_t>(-11 + start), static_cast<int16_t>(-4 + start),
                               static_cast<int16_t>(-11 + start + shape.width),
                               static_cast<int16_t>(-4 + start + shape.height));
          tb::PenNormal();
          Clear();
          tb::RGBForeColor(&kRed);
          tb::RGBBackColor(&kBlue);
          tb::PenMode(mode);
          tb::PenPat(&pat);
          if (held) {
            tb::qdraw::LineBatch batch;
            tb::PaintRect(&r);
          } else {
            tb::PaintRect(&r);
          }
          int wrong = 0;
          for (int v = bounds.top; v < bounds.bottom; ++v) {
            for (int h = bounds.left; h < bounds.right; ++h) {
              tb::RGBColor want = kWhite;
              if (h >= r.left && h < r.right && v >= r.top && v < r.bottom) {
                const int x = h - bounds.left, y = v - bounds.top;
                const bool bit = ((pat.pat[y & 7] >> (7 - (x & 7))) & 1) != (mode == tb::notPatCopy);
                want = bit ? kRed : kBlue;
              }
              if (!(ColorAt(h, v) == want)) ++wrong;
            }
          }
          EXPECT_EQ(wrong, 0) << (held ? "held" : "direct") << ", mode " << mode << ", " << shape.width << " x "
                              << shape.height << " from " << r.left << ", " << r.top;
        }
      }
    }
  }
}

}  // namespace

}  // namespace quickdraw_shapes_test
