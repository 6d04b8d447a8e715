// Lines drawn while a line batch is open leave the map exactly as the same calls drawn one by one:
// the held lines go in before anything else draws, reads or frees the map, in the order drawn.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/toolbox/copybits.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/regions.h"
#include "quickdraw_test_fixture.h"

namespace quickdraw_line_batch_test {

namespace {

using namespace qdtest;

const tb::Rect kWorldBounds = R(-12, -9, 88, 71);

constexpr tb::Pattern kBlackPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr tb::Pattern kGrayPat{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

tb::RGBColor Colour(uint32_t i) {
  return tb::RGBColor{static_cast<uint16_t>(i * 0x3B1F), static_cast<uint16_t>(i * 0x91A7 + 0x1111),
                      static_cast<uint16_t>(0xFFFF - i * 0x2345)};
}

// Many overlapping lines in changing colours, some reaching past the clip or lying beside it, some
// with wider pens, some in a pattern or mode that cannot be held, with other drawing calls between
// them. `between` runs after every few lines.
void DrawScene(const std::function<void(int)>& between) {
  uint32_t seed = 777;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < 400; ++i) {
    const tb::RGBColor c = Colour(static_cast<uint32_t>(i % 7));
    tb::RGBForeColor(&c);
    const int kind = i % 23;
    if (kind == 5) {
      tb::PenSize(2, 3);
    } else if (kind == 9) {
      tb::PenSize(4, 1);
    } else {
      tb::PenSize(1, 1);
    }
    if (kind == 13) {
      tb::PenPat(&kGrayPat);
    } else if (kind == 17) {
      tb::PenMode(tb::patXor);
    } else {
      tb::PenPat(&kBlackPat);
      tb::PenMode(tb::patCopy);
    }
    const auto h = static_cast<int16_t>(-30 + next(140)), v = static_cast<int16_t>(-25 + next(110));
    tb::MoveTo(h, v);
    tb::LineTo(static_cast<int16_t>(h - 35 + next(71)), static_cast<int16_t>(v - 35 + next(71)));
    if (i % 10 == 9) between(i / 10);
  }
  tb::PenNormal();
}

// The calls that draw other ways, read the map or change the pen between lines.
void OtherDrawing(int step) {
  const tb::Rect r = R(static_cast<int16_t>(step * 2 - 10), static_cast<int16_t>(step - 5),
                       static_cast<int16_t>(step * 2 + 8), static_cast<int16_t>(step + 12));
  switch (step % 5) {
    case 0: tb::PaintRect(&r); break;
    case 1: tb::FrameOval(&r); break;
    case 2: tb::InvertRect(&r); break;
    case 3: {
      // A part of the map copied over another: the held lines must be in what is read.
      tb::CGrafPtr port = nullptr;
      tb::GDHandle device = nullptr;
      tb::GetGWorld(&port, &device);
      const tb::BitMap* bits = reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(port));
      const tb::Rect to = R(static_cast<int16_t>(r.left + 7), static_cast<int16_t>(r.top + 3),
                            static_cast<int16_t>(r.right + 7), static_cast<int16_t>(r.bottom + 3));
      tb::CopyBits(bits, bits, &r, &to, tb::srcCopy, nullptr);
      break;
    }
    default: break;  // lines only
  }
}

class LineBatchTest : public QuickDrawTest {
 protected:
  // The scene drawn into a new world, in a batch or not; the bytes of its pixels.
  std::vector<uint8_t> Drawn(bool batched, bool regionClip, const std::function<void(int)>& between) {
    MakeWorld(32, kWorldBounds);
    Clear();
    tb::RgnHandle clip = tb::NewRgn();
    if (regionClip) {
      // A clip that is not a rectangle takes the general way: nothing is held.
      tb::RgnHandle second = tb::NewRgn();
      const tb::Rect a = R(-5, -3, 40, 30), b = R(30, 20, 80, 65);
      tb::RectRgn(clip, &a);
      tb::RectRgn(second, &b);
      tb::UnionRgn(clip, second, clip);
      tb::DisposeRgn(second);
    } else {
      const tb::Rect c = R(-4, -2, 75, 60);
      tb::RectRgn(clip, &c);
    }
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
    maxHeld_ = 0;
    if (batched) {
      tb::qdraw::LineBatch batch;
      DrawScene([&](int step) {
        maxHeld_ = std::max(maxHeld_, tb::qdraw::HeldLineCount());
        between(step);
      });
    } else {
      DrawScene(between);
    }
    EXPECT_EQ(tb::qdraw::HeldLineCount(), 0) << "the closed batch wrote its lines";
    return Snapshot();
  }
  int32_t maxHeld_ = 0;  // the most lines held at once while the scene was drawn
};

TEST_F(LineBatchTest, BatchedLinesGiveTheSamePixelsAsLinesDrawnOneByOne) {
  struct Case {
    const char* name;
    bool regionClip;
    std::function<void(int)> between;
    bool holds;  // lines are held at some time
  };
  const Case cases[] = {
      {"lines only", false, [](int) {}, true},
      {"other drawing between the lines", false, OtherDrawing, true},
      {"a region clip", true, OtherDrawing, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> direct = Drawn(false, c.regionClip, c.between);
    const std::vector<uint8_t> batched = Drawn(true, c.regionClip, c.between);
    ASSERT_EQ(direct.size(), batched.size()) << c.name;
    EXPECT_TRUE(direct == batched) << c.name << ": the batched lines changed pixels";
    if (c.holds) {
      EXPECT_GT(maxHeld_, 5) << c.name << ": lines were not held";
    } else {
      EXPECT_EQ(maxHeld_, 0) << c.name;
    }
  }
}

// Rectangles painted, filled, erased and inverted among thin and wide lines in changing colours, in
// a map wide enough that what is held is written in many bands of rows: rectangles and lines that
// cross the bands' edges, reach past the clip or lie beside it, overlap each other in every order.
void DrawRectScene(const std::function<void(int)>& between) {
  uint32_t seed = 4242;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < 1500; ++i) {
    const tb::RGBColor fore = Colour(static_cast<uint32_t>(i % 11));
    const tb::RGBColor back = Colour(static_cast<uint32_t>(i % 5 + 20));
    tb::RGBForeColor(&fore);
    tb::RGBBackColor(&back);
    const auto h = static_cast<int16_t>(-80 + next(2200)), v = static_cast<int16_t>(-60 + next(380));
    const int kind = i % 9;
    if (kind < 5) {
      // A rectangle from tiny to taller than a band.
      const int16_t w = static_cast<int16_t>(1 + next(kind == 0 ? 3 : 90)), ht = static_cast<int16_t>(1 + next(kind == 1 ? 3 : 120));
      const tb::Rect r = R(h, v, static_cast<int16_t>(h + w), static_cast<int16_t>(v + ht));
      switch (i % 4) {
        case 0: tb::FillRect(&r, &kGrayPat); break;
        case 1: tb::PaintRect(&r); break;
        case 2: tb::EraseRect(&r); break;
        default: tb::InvertRect(&r); break;
      }
    } else {
      tb::PenSize(kind == 5 ? 3 : 1, kind == 5 ? 2 : 1);
      tb::MoveTo(h, v);
      tb::LineTo(static_cast<int16_t>(h - 60 + next(121)), static_cast<int16_t>(v - 90 + next(181)));
      if (kind == 7) {
        // Level and upright lines, which are cut to a band by their ends: across the bands' edges,
        // past the clip, both ways round, thin and wide.
        const auto up = static_cast<int16_t>(v - 40 + i % 170), along = static_cast<int16_t>(h - 30 + i % 130);
        tb::MoveTo(h, v);
        tb::LineTo(h, up);
        tb::MoveTo(h, v);
        tb::LineTo(along, v);
        tb::PenSize(2, 3);
        tb::MoveTo(along, up);
        tb::LineTo(along, v);
      }
      tb::PenSize(1, 1);
    }
    if (i % 50 == 49) between(i / 50);
  }
  tb::PenNormal();
  tb::RGBBackColor(&kWhite);
}

TEST_F(LineBatchTest, HeldRectanglesAndLinesGiveTheSamePixelsBandByBand) {
  // 2,100 pixels of 4 bytes a row: the held items are written in about ten bands.
  const tb::Rect bounds = R(-40, -30, 2060, 290);
  auto drawn = [&](bool batched, const std::function<void(int)>& between) {
    MakeWorld(32, bounds);
    Clear();
    const tb::Rect c = R(-31, -17, 2040, 275);
    tb::ClipRect(&c);
    maxHeld_ = 0;
    if (batched) {
      tb::qdraw::LineBatch batch;
      DrawRectScene([&](int step) {
        maxHeld_ = std::max(maxHeld_, tb::qdraw::HeldLineCount());
        between(step);
      });
    } else {
      DrawRectScene(between);
    }
    EXPECT_EQ(tb::qdraw::HeldLineCount(), 0) << "the closed batch wrote what it held";
    return Snapshot();
  };
  struct Case {
    const char* name;
    std::function<void(int)> between;
  };
  const Case cases[] = {
      {"rectangles and lines only", [](int) {}},
      {"other drawing between them", OtherDrawing},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> direct = drawn(false, c.between);
    const std::vector<uint8_t> batched = drawn(true, c.between);
    ASSERT_EQ(direct.size(), batched.size()) << c.name;
    EXPECT_TRUE(direct == batched) << c.name << ": the held rectangles changed pixels";
    EXPECT_GT(maxHeld_, 40) << c.name << ": rectangles and lines were not held";
  }
}

TEST_F(LineBatchTest, WhatLooksAtTheMapSeesTheHeldLines) {
  MakeWorld(32, kWorldBounds);
  Clear();
  tb::qdraw::LineBatch outer;
  {
    tb::qdraw::LineBatch inner;  // batches nest: the inner one's end writes nothing
    tb::RGBForeColor(&kRed);
    tb::MoveTo(0, 0);
    tb::LineTo(20, 10);
  }
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 1);
  // A read through the pixel call writes the held line first.
  EXPECT_TRUE(tb::GetPixel(20, 10));
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 0);
  EXPECT_TRUE(ColorAt(20, 10) == kRed);

  tb::MoveTo(0, 5);
  tb::LineTo(30, 5);
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 1);
  // The base address of the map: its pixels hold the line.
  ASSERT_NE(tb::GetPixBaseAddr(tb::GetGWorldPixMap(world_)), nullptr);
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 0);
  EXPECT_TRUE(ColorAt(15, 5) == kRed);

  // A line into another world writes the first world's held line before it is held.
  tb::MoveTo(0, 20);
  tb::LineTo(10, 40);
  tb::GWorldPtr other = nullptr;
  const tb::Rect otherBounds = R(0, 0, 16, 16);
  ASSERT_EQ(tb::NewGWorld(&other, 32, &otherBounds, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(other, nullptr);
  tb::RGBForeColor(&kBlue);
  tb::MoveTo(0, 0);
  tb::LineTo(15, 15);
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 1) << "the first world's line was written, the new one held";
  tb::SetGWorld(world_, nullptr);
  EXPECT_TRUE(ColorAt(0, 20) == kRed);
  EXPECT_TRUE(ColorAt(10, 40) == kRed);
  // Disposing the world whose line is held writes it first (and nothing is written into freed memory).
  tb::DisposeGWorld(other);
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 0);

  // A rectangle is held as a line is, and a read of its pixels writes it first.
  tb::RGBForeColor(&kGreen);
  const tb::Rect r = R(40, 30, 50, 36);
  tb::PaintRect(&r);
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 1);
  EXPECT_TRUE(tb::GetPixel(45, 33));
  EXPECT_EQ(tb::qdraw::HeldLineCount(), 0);
  EXPECT_TRUE(ColorAt(40, 30) == kGreen);
  EXPECT_TRUE(ColorAt(49, 35) == kGreen);
  EXPECT_TRUE(ColorAt(50, 36) == kWhite);
}


// Segments handed to LineSegments together give the pixels, the pen's place and the recorded shapes
// of MoveTo and LineTo of each: held with a batch when they can be (one-pixel pen, one pixel value,
// a 32-bit map with a rectangular clip), drawn one by one otherwise.
TEST_F(LineBatchTest, LineSegmentsDrawWhatMoveToAndLineToOfEachDraw) {
  uint32_t seed = 99;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  // Level, upright and slanted segments, points, some reaching past the clip or lying beside it.
  std::vector<tb::Point> ends;
  for (int i = 0; i < 300; ++i) {
    const auto h = static_cast<int16_t>(-30 + next(140)), v = static_cast<int16_t>(-25 + next(110));
    const int kind = i % 4;
    const auto h2 = static_cast<int16_t>(kind == 1 ? h : kind == 3 ? h : h - 35 + next(71));
    const auto v2 = static_cast<int16_t>(kind == 0 ? v : kind == 3 ? v : v - 35 + next(71));
    ends.push_back(tb::Point{v, h});
    ends.push_back(tb::Point{v2, h2});
  }
  // A closed square last, which a region being recorded takes in.
  const tb::Point corners[5] = {{10, 10}, {10, 50}, {40, 50}, {40, 10}, {10, 10}};
  for (int i = 0; i < 4; ++i) {
    ends.push_back(corners[i]);
    ends.push_back(corners[i + 1]);
  }
  struct Case {
    const char* name;
    int16_t depth;
    bool batch, regionClip, wide, patterned, recordRgn;
    bool holds;  // the segments are held while the batch is open
  };
  const Case cases[] = {
      {"held in a batch", 32, true, false, false, false, false, true},
      {"no batch", 32, false, false, false, false, false, false},
      {"a region clip", 32, true, true, false, false, false, false},
      {"a wide pen", 32, true, false, true, false, false, true},
      {"a pattern pen", 32, true, false, false, true, false, false},
      {"an 8-bit map", 8, true, false, false, false, false, false},
      {"recording a region", 32, true, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool together, tb::Point* pen, tb::RgnHandle rgn) {
      MakeWorld(c.depth, kWorldBounds);
      Clear();
      tb::RgnHandle clip = tb::NewRgn();
      const tb::Rect a = R(-5, -3, 40, 30), b = R(30, 20, 80, 65), one = R(-4, -2, 75, 60);
      tb::RectRgn(clip, c.regionClip ? &a : &one);
      if (c.regionClip) {
        tb::RgnHandle second = tb::NewRgn();
        tb::RectRgn(second, &b);
        tb::UnionRgn(clip, second, clip);
        tb::DisposeRgn(second);
      }
      tb::SetClip(clip);
      tb::DisposeRgn(clip);
      const tb::RGBColor colour = Colour(3);
      tb::RGBForeColor(&colour);
      if (c.wide) tb::PenSize(2, 3);
      if (c.patterned) tb::PenPat(&kGrayPat);
      if (c.recordRgn) tb::OpenRgn();
      int32_t held = 0;
      {
        std::optional<tb::qdraw::LineBatch> batch;
        if (c.batch) batch.emplace();
        if (together) {
          tb::qdraw::LineSegments(ends.data(), static_cast<int32_t>(ends.size() / 2));
        } else {
          for (size_t i = 0; i < ends.size(); i += 2) {
            tb::MoveTo(ends[i].h, ends[i].v);
            tb::LineTo(ends[i + 1].h, ends[i + 1].v);
          }
        }
        held = tb::qdraw::HeldLineCount();
      }
      if (c.recordRgn) tb::CloseRgn(rgn);
      if (together) {
        if (c.holds) {
          EXPECT_GT(held, 100) << "the segments were not held";
        } else {
          EXPECT_EQ(held, 0);
        }
      }
      tb::GetPen(pen);
      tb::PenNormal();
      return Snapshot();
    };
    tb::RgnHandle oneByOne = tb::NewRgn(), together = tb::NewRgn();
    tb::Point penA{}, penB{};
    const std::vector<uint8_t> direct = draw(false, &penA, oneByOne);
    const std::vector<uint8_t> joined = draw(true, &penB, together);
    EXPECT_TRUE(direct == joined) << "the segments drawn together changed pixels";
    EXPECT_EQ(penA.h, penB.h);
    EXPECT_EQ(penA.v, penB.v);
    EXPECT_EQ(penB.h, ends.back().h);
    EXPECT_EQ(penB.v, ends.back().v);
    if (c.recordRgn) {
      EXPECT_FALSE(tb::EmptyRgn(together));
      EXPECT_TRUE(tb::EqualRgn(oneByOne, together)) << "the recorded region differs";
    }
    tb::DisposeRgn(oneByOne);
    tb::DisposeRgn(together);
  }
}

// Outlines of rectangles handed to LineSegments four segments at a time (as a rectangular fill's
// contour is), starting at each corner and going either way round, among lone segments and four
// segments that do not close: flat and one-pixel outlines, outlines across the bands' edges, past
// the clip and beside it, in changing colours over rectangles already drawn. They give the pixels of
// MoveTo and LineTo of each segment.
TEST_F(LineBatchTest, RectangleOutlinesGiveThePixelsOfTheirFourLines) {
  const tb::Rect bounds = R(-40, -30, 2060, 290);
  uint32_t seed = 31337;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  struct Call {
    std::vector<tb::Point> ends;
    uint32_t colour;
    bool paintUnder;  // a rectangle painted before the segments
  };
  std::vector<Call> calls;
  for (int i = 0; i < 900; ++i) {
    const auto h = static_cast<int16_t>(-70 + next(2180)), v = static_cast<int16_t>(-50 + next(360));
    const int kind = i % 10;
    const auto w = static_cast<int16_t>(kind == 0 ? 0 : next(kind == 1 ? 3 : 140));
    const auto ht = static_cast<int16_t>(kind == 2 ? 0 : next(kind == 3 ? 3 : 150));
    const tb::Point corner[4] = {{v, h},
                                 {v, static_cast<int16_t>(h + w)},
                                 {static_cast<int16_t>(v + ht), static_cast<int16_t>(h + w)},
                                 {static_cast<int16_t>(v + ht), h}};
    const int start = next(4);
    const int step = next(2) == 0 ? 1 : 3;
    Call call{{}, static_cast<uint32_t>(i % 13), i % 7 == 0};
    if (kind == 4) {
      // A lone segment first: the outline's four segments then start at an odd place in the call.
      call.ends.push_back(tb::Point{v, static_cast<int16_t>(h - 20)});
      call.ends.push_back(tb::Point{static_cast<int16_t>(v + 15), h});
    }
    for (int k = 0; k < 4; ++k) {
      call.ends.push_back(corner[(start + k * step) % 4]);
      call.ends.push_back(corner[(start + (k + 1) * step) % 4]);
    }
    if (kind == 5) {
      // Four segments that miss their start by a pixel: lines, not an outline.
      call.ends.back().h = static_cast<int16_t>(call.ends.back().h + 1);
    }
    if (kind == 6) {
      // Two outlines in one call, the second slanted (four lines that go round no rectangle).
      const tb::Point d[4] = {{v, h}, {static_cast<int16_t>(v + 9), static_cast<int16_t>(h + 30)},
                              {static_cast<int16_t>(v + 40), static_cast<int16_t>(h + 20)},
                              {static_cast<int16_t>(v + 30), static_cast<int16_t>(h - 10)}};
      for (int k = 0; k < 4; ++k) {
        call.ends.push_back(d[k]);
        call.ends.push_back(d[(k + 1) % 4]);
      }
    }
    calls.push_back(std::move(call));
  }
  auto drawn = [&](bool together) {
    MakeWorld(32, bounds);
    Clear();
    const tb::Rect c = R(-31, -17, 2040, 275);
    tb::ClipRect(&c);
    {
      std::optional<tb::qdraw::LineBatch> batch;
      if (together) batch.emplace();
      for (const Call& call : calls) {
        const tb::RGBColor colour = Colour(call.colour);
        tb::RGBForeColor(&colour);
        if (call.paintUnder) {
          const tb::Rect under = R(call.ends[0].h, call.ends[0].v, static_cast<int16_t>(call.ends[0].h + 25),
                                   static_cast<int16_t>(call.ends[0].v + 25));
          tb::FillRect(&under, &kGrayPat);
        }
        if (together) {
          tb::qdraw::LineSegments(call.ends.data(), static_cast<int32_t>(call.ends.size() / 2));
        } else {
          for (size_t i = 0; i < call.ends.size(); i += 2) {
            tb::MoveTo(call.ends[i].h, call.ends[i].v);
            tb::LineTo(call.ends[i + 1].h, call.ends[i + 1].v);
          }
        }
      }
    }
    tb::PenNormal();
    return Snapshot();
  };
  const std::vector<uint8_t> direct = drawn(false);
  const std::vector<uint8_t> joined = drawn(true);
  ASSERT_EQ(direct.size(), joined.size());
  EXPECT_TRUE(direct == joined) << "the outlines drawn together changed pixels";

  // An outline inside the clip is held whole, as one item.
  MakeWorld(32, kWorldBounds);
  Clear();
  tb::RGBForeColor(&kRed);
  const tb::Point square[8] = {{10, 10}, {10, 50}, {10, 50}, {40, 50}, {40, 50}, {40, 10}, {40, 10}, {10, 10}};
  {
    tb::qdraw::LineBatch batch;
    tb::qdraw::LineSegments(square, 4);
    EXPECT_EQ(tb::qdraw::HeldLineCount(), 1);
  }
  EXPECT_TRUE(ColorAt(10, 10) == kRed);
  EXPECT_TRUE(ColorAt(50, 40) == kRed);
  EXPECT_TRUE(ColorAt(30, 40) == kRed);
  EXPECT_TRUE(ColorAt(10, 25) == kRed);
  EXPECT_TRUE(ColorAt(30, 25) == kWhite);
  EXPECT_TRUE(ColorAt(51, 40) == kWhite);
}

}  // namespace

}  // namespace quickdraw_line_batch_test
