// Regions: set operations against a pixel model, edges, recording, and the flat byte form.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/toolbox/memory.h"
#include "quickdraw_test_fixture.h"

namespace regions_test {

namespace {

using namespace qdtest;

// A brute-force pixel model over a small window of the plane.
constexpr int kW = 48, kH = 40, kOff = -4;  // covers h, v in [-4, 44) and [-4, 36)

// Cells lie row by row from the window's top left corner: (-4, -4) is index 0 and (0, 0) is 4 * 48
// + 4 = 196. Neither accessor checks its point, so callers clip to the window first. Cells hold
// exactly 0 or 1, which lets whole grids be compared as vectors.
struct Grid {
  std::vector<uint8_t> px = std::vector<uint8_t>(kW * kH, 0);
  uint8_t& At(int h, int v) { return px[(v - kOff) * kW + (h - kOff)]; }
  uint8_t Get(int h, int v) const { return px[(v - kOff) * kW + (h - kOff)]; }
};

// Reads the region's bytes as its documented layout: a rectangle when rgnSize is 10, else bands of
// (top, bottom, count, count pairs of left and right) up to the end mark 0x7FFF.
Grid GridOfRgn(tb::RgnHandle rgn) {
  Grid g;
  const char* p = reinterpret_cast<const char*>(*rgn);
  // Copies two bytes in the machine's own order, which avoids an unaligned read. Going through
  // int16_t keeps the sign of negative coordinates.
  auto at = [p](size_t off) {
    int16_t v;
    std::memcpy(&v, p + off, 2);
    return static_cast<int>(v);
  };
  // Right and bottom are exclusive. The parts of a rectangle outside the window are dropped, and
  // an empty or inverted rectangle sets nothing.
  auto fill = [&g](int top, int bottom, int left, int right) {
    for (int v = std::max(top, kOff); v < std::min(bottom, kOff + kH); ++v) {
      for (int h = std::max(left, kOff); h < std::min(right, kOff + kW); ++h) g.At(h, v) = 1;
    }
  };
  const tb::Rect bb = (*rgn)->rgnBBox;
  // Ten bytes are the 2-byte size and the 8-byte box with no bands after them, so the box is the
  // whole region.
  if ((*rgn)->rgnSize == 10) {
    fill(bb.top, bb.bottom, bb.left, bb.right);
    return g;
  }
  size_t off = 10;
  // The length comes from the handle because rgnSize stops at 32767 for large regions, as
  // LargeRegionsKeepEveryBand shows.
  const size_t size = static_cast<size_t>(tb::GetHandleSize(reinterpret_cast<tb::Handle>(rgn)));
  while (off + 2 <= size && at(off) != 0x7FFF) {
    const int top = at(off), bottom = at(off + 2), n = at(off + 4);
    off += 6;
    // A band takes 6 + 4n bytes, so one with two spans takes 14. The loop leaves off at the next
    // band or at the end mark.
    for (int k = 0; k < n; ++k, off += 4) fill(top, bottom, at(off), at(off + 2));
  }
  EXPECT_EQ(at(off), 0x7FFF) << "end mark";
  return g;
}

// The odd-even rule at pixel centres, computed independently of the rasteriser.
Grid GridOfPolygon(const std::vector<tb::Point>& pts) {
  Grid g;
  for (int v = kOff; v < kOff + kH; ++v) {
    for (int h = kOff; h < kOff + kW; ++h) {
      const double x = h + 0.5, y = v + 0.5;
      bool in = false;
      for (size_t i = 0; i < pts.size(); ++i) {
        const tb::Point a = pts[i], b = pts[(i + 1) % pts.size()];
        // True only for edges that cross the row's centre line. Vertices are whole numbers and y
        // ends in .5, so no vertex lies on the line. Horizontal edges fail the test, which keeps
        // the divisor below from being zero.
        if ((a.v > y) != (b.v > y)) {
          const double cx = a.h + (y - a.v) * (b.h - a.h) / static_cast<double>(b.v - a.v);
          // Counts the crossings at or to the left of the centre. A centre exactly on an edge
          // counts as past it: on the line from (0, 0) to (10, 10), row 2 crosses at 2.5, so pixel
          // 2 is already past the edge. Left edges therefore take such a pixel and right edges
          // leave it out.
          if (cx <= x) in = !in;
        }
      }
      g.At(h, v) = in;
    }
  }
  return g;
}

// Owns every region put into rgns_ and disposes of each once after the test. Tests must not
// dispose of these themselves, and a handle made in another way is handed over by adding it to the
// list.
class Regions : public ::testing::Test {
 protected:
  void TearDown() override {
    for (tb::RgnHandle r : rgns_) tb::DisposeRgn(r);
  }
  tb::RgnHandle New() {
    rgns_.push_back(tb::NewRgn());
    return rgns_.back();
  }
  std::vector<tb::RgnHandle> rgns_;
};

TEST_F(Regions, SetOperationsAgreeWithThePixelModel) {
  // Recording a polygon goes through MoveTo and LineTo, which need a current port. The world is
  // only 8 x 8 while the polygons reach h = 42, so the recorded outline must not be cut to the
  // port's bounds.
  ASSERT_TRUE(tb::StartScreen(64, 64));
  tb::InitGraf(nullptr);
  tb::GWorldPtr world = nullptr;
  const tb::Rect wr = R(0, 0, 8, 8);
  ASSERT_EQ(tb::NewGWorld(&world, 1, &wr, nullptr, nullptr, 0), tb::noErr);
  tb::SetGWorld(world, nullptr);
  // The fixed seed repeats the same operands on each run with a given standard library, so the
  // round number in a message is enough to find a failing case again.
  std::mt19937 rng(12345);
  auto coord = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  // Each operand is a rectangle or a random polygon (recorded as lines in OpenRgn).
  auto makeOperand = [&](tb::RgnHandle rgn, Grid* model) {
    if (coord(0, 1) == 0) {
      // The corner comes first and the size after it, from 0 to 19 each way, so empty rectangles
      // occur too. The far edges reach at most 24 + 19 = 43 and 16 + 19 = 35, inside the window's
      // limits of 44 and 36, so the model loses no pixel.
      tb::Rect r = R(coord(-3, 24), coord(-3, 16), 0, 0);
      r.right = static_cast<int16_t>(r.left + coord(0, 19));
      r.bottom = static_cast<int16_t>(r.top + coord(0, 19));
      tb::RectRgn(rgn, &r);
      *model = Grid{};
      for (int v = r.top; v < r.bottom && v < kOff + kH; ++v) {
        for (int h = r.left; h < r.right && h < kOff + kW; ++h) model->At(h, v) = 1;
      }
    } else {
      std::vector<tb::Point> pts;
      const int n = coord(3, 7);
      // v comes first in tb::Point. The ranges keep every vertex, and so the whole polygon, inside
      // the window. Lines may cross each other, which puts the odd-even rule to work.
      for (int i = 0; i < n; ++i) pts.push_back(tb::Point{coord(-2, 34), coord(-2, 42)});
      tb::OpenRgn();
      tb::MoveTo(pts[0].h, pts[0].v);
      for (int i = 1; i < n; ++i) tb::LineTo(pts[i].h, pts[i].v);
      // The outline is closed by hand here, while GridOfPolygon closes it by wrapping round to the
      // first point.
      tb::LineTo(pts[0].h, pts[0].v);
      tb::CloseRgn(rgn);
      *model = GridOfPolygon(pts);
    }
  };
  tb::RgnHandle a = New(), b = New(), out = New();
  for (int round = 0; round < 150; ++round) {
    Grid ga, gb;
    makeOperand(a, &ga);
    makeOperand(b, &gb);
    // A mismatch here lies in how the operand was made or read, not in the set operations below.
    // Operand b is tested only through their results.
    ASSERT_EQ(GridOfRgn(a).px, ga.px) << "round " << round;
    struct Op {
      void (*fn)(tb::RgnHandle, tb::RgnHandle, tb::RgnHandle);
      bool (*model)(bool, bool);
      const char* name;
    };
    // Each region operation is paired with the rule for a single pixel. The model applies that
    // rule cell by cell to the two operand grids, without any region code.
    const Op ops[] = {
        {tb::UnionRgn, [](bool x, bool y) { return x || y; }, "union"},
        {tb::SectRgn, [](bool x, bool y) { return x && y; }, "sect"},
        {tb::DiffRgn, [](bool x, bool y) { return x && !y; }, "diff"},
        {tb::XorRgn, [](bool x, bool y) { return x != y; }, "xor"},
    };
    for (const Op& op : ops) {
      op.fn(a, b, out);
      Grid want;
      bool any = false;
      for (size_t i = 0; i < want.px.size(); ++i) {
        want.px[i] = op.model(ga.px[i], gb.px[i]);
        any = any || want.px[i];
      }
      ASSERT_EQ(GridOfRgn(out).px, want.px) << op.name << " round " << round;
      EXPECT_EQ(tb::EmptyRgn(out) != 0, !any) << op.name << " round " << round;
      // The bounding box is the tightest one.
      if (any) {
        tb::Rect bb = (*out)->rgnBBox;
        // The starting values lie outside the window, so the first set pixel replaces them all.
        int minH = 1000, maxH = -1000, minV = 1000, maxV = -1000;
        for (int v = kOff; v < kOff + kH; ++v) {
          for (int h = kOff; h < kOff + kW; ++h) {
            if (want.Get(h, v)) {
              minH = std::min(minH, h), maxH = std::max(maxH, h);
              minV = std::min(minV, v), maxV = std::max(maxV, v);
            }
          }
        }
        EXPECT_EQ(bb.left, minH);
        // The model's largest h and v are the last pixels inside, while the box's right and bottom
        // are one past them.
        EXPECT_EQ(bb.right, maxH + 1);
        EXPECT_EQ(bb.top, minV);
        EXPECT_EQ(bb.bottom, maxV + 1);
      }
    }
    // Equal sets are equal regions, however they were made.
    tb::UnionRgn(a, b, out);
    // (a - b) joined with b is the same set as a joined with b, reached by another way. The second
    // call also writes its result into one of its own operands. A new region is made in each
    // round, and all of them live until TearDown.
    tb::RgnHandle other = New();
    tb::DiffRgn(a, b, other);
    tb::UnionRgn(other, b, other);
    EXPECT_TRUE(tb::EqualRgn(out, other));
  }
  // The world must not be current when it is disposed of.
  tb::SetGWorld(nullptr, nullptr);
  tb::DisposeGWorld(world);
  tb::StopScreen();
}

// Unions of many pieces give the very bytes of the pieces added one by one with UnionRgn, and the
// pixels of the pixel model; nil regions are left out and the result may go into one of them.
TEST_F(Regions, UnionsOfManyPiecesMatchTheUnionsOneByOne) {
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    // The first five rounds use exactly 0, 1, 2, 3 and 4 pieces, so the smallest cases are sure to
    // occur. Later rounds use 1 to 300.
    const int n = round < 5 ? round : 1 + static_cast<int>(rng() % 300);
    std::vector<tb::Rect> rects;
    Grid want;
    tb::RgnHandle oneByOne = New();
    tb::RgnHandle piece = New();
    for (int k = 0; k < n; ++k) {
      const auto h = static_cast<int16_t>(kOff + static_cast<int>(rng() % 44));
      const auto v = static_cast<int16_t>(kOff + static_cast<int>(rng() % 36));
      // Some empty and some inverted rectangles among them.
      const tb::Rect r{v, h, static_cast<int16_t>(v + static_cast<int>(rng() % 9) - 1),
                       static_cast<int16_t>(h + static_cast<int>(rng() % 11) - 1)};
      rects.push_back(r);
      tb::RectRgn(piece, &r);
      tb::UnionRgn(oneByOne, piece, oneByOne);
      // Rectangles here can pass the window's far edges: h goes up to 39 and the width up to 9,
      // which makes 48 against a limit of 44. Both sides of the comparison are clipped in the same
      // way.
      for (int y = std::max<int>(r.top, kOff); y < std::min<int>(r.bottom, kOff + kH); ++y) {
        for (int x = std::max<int>(r.left, kOff); x < std::min<int>(r.right, kOff + kW); ++x) want.At(x, y) = 1;
      }
    }
    // Comparing the whole handle is stricter than comparing pixels: the header, the way rows are
    // split into bands and the length must all agree as well.
    auto bytes = [](tb::RgnHandle r) {
      const char* p = reinterpret_cast<const char*>(*r);
      return std::vector<char>(p, p + tb::GetHandleSize(reinterpret_cast<tb::Handle>(r)));
    };
    tb::RgnHandle fromRects = New();
    tb::RectsRgn(fromRects, rects.data(), static_cast<int32_t>(rects.size()));
    EXPECT_EQ(bytes(fromRects), bytes(oneByOne)) << "round " << round;
    EXPECT_EQ(GridOfRgn(fromRects).px, want.px) << "round " << round;
    // The same through regions, with nil entries, into the first region.
    std::vector<tb::RgnHandle> pieces;
    for (const tb::Rect& r : rects) {
      pieces.push_back(New());
      tb::RectRgn(pieces.back(), &r);
      if (rng() % 4 == 0) pieces.push_back(nullptr);
    }
    // The first entry comes from New() ahead of any nil, so the list is empty only in round 0,
    // which has no rectangles.
    if (!pieces.empty() && pieces[0] != nullptr) {
      // The result replaces the first operand, so that operand has to be read before it is
      // overwritten.
      tb::UnionRgns(pieces.data(), static_cast<int32_t>(pieces.size()), pieces[0]);
      EXPECT_EQ(bytes(pieces[0]), bytes(oneByOne)) << "round " << round;
    }
  }
  tb::RgnHandle none = New();
  const tb::Rect square{0, 0, 5, 5};
  // Starts with a region that is not empty, so the check below shows that a union of no pieces
  // clears the result and does not leave it as it was.
  tb::RectRgn(none, &square);
  tb::UnionRgns(nullptr, 0, none);
  EXPECT_TRUE(tb::EmptyRgn(none));
}

TEST_F(Regions, RightAndBottomEdgesAreOutside) {
  tb::RgnHandle r = New();
  tb::SetRectRgn(r, 10, 10, 20, 20);
  struct Case {
    int16_t h, v;
    bool in;
  };
  // The cases are written h first, and the loop swaps them for tb::Point, which takes v first.
  // Column 19 is the last one inside and column 20 the first outside; the same holds for rows.
  const Case cases[] = {{10, 10, true}, {19, 19, true}, {20, 10, false}, {10, 20, false},
                        {9, 15, false}, {15, 9, false}, {19, 10, true}, {20, 20, false}};
  for (const Case& c : cases) EXPECT_EQ(tb::PtInRgn(tb::Point{c.v, c.h}, r) != 0, c.in) << c.h << "," << c.v;
  // Shares only the line h = 20 with the region, and so no pixel. Moving its left edge to 19 makes
  // the two overlap by one column.
  tb::Rect touching = R(20, 10, 30, 20);
  EXPECT_FALSE(tb::RectInRgn(&touching, r));
  touching.left = 19;
  EXPECT_TRUE(tb::RectInRgn(&touching, r));
}

TEST_F(Regions, RectanglesAndEmptinessHaveTheirClassicForm) {
  tb::RgnHandle r = New();
  EXPECT_EQ((*r)->rgnSize, 10);
  EXPECT_TRUE(tb::EmptyRgn(r));
  tb::SetRectRgn(r, 3, 4, 9, 7);
  EXPECT_EQ((*r)->rgnSize, 10);
  EXPECT_EQ((*r)->rgnBBox.left, 3);
  EXPECT_EQ((*r)->rgnBBox.bottom, 7);
  tb::SetRectRgn(r, 9, 4, 3, 7);  // inverted: empty
  EXPECT_TRUE(tb::EmptyRgn(r));
  // An empty region's box goes back to zero and does not keep the inverted coordinates. That is
  // how it can equal a region that was never set.
  EXPECT_EQ((*r)->rgnBBox.left, 0);
  EXPECT_EQ((*r)->rgnBBox.right, 0);
  tb::RgnHandle e = New();
  EXPECT_TRUE(tb::EqualRgn(r, e));
  // A region of bands set to a rectangle is the 10-byte form again, the handle no longer.
  tb::RgnHandle other = New();
  tb::SetRectRgn(r, 0, 0, 10, 10);
  tb::SetRectRgn(other, 5, 5, 20, 20);
  // Two squares that overlap at a corner do not form a rectangle, so the result needs bands and
  // grows past 10 bytes.
  tb::UnionRgn(r, other, r);
  ASSERT_GT((*r)->rgnSize, 10);
  // The width here is 65535, which does not fit in an int16_t. Code that subtracted the edges in
  // 16 bits would get -1 and take the region for empty.
  tb::SetRectRgn(r, -32768, -32768, 32767, 32767);
  EXPECT_EQ((*r)->rgnSize, 10);
  EXPECT_EQ(tb::GetHandleSize(reinterpret_cast<tb::Handle>(r)), 10);
  EXPECT_EQ((*r)->rgnBBox.top, -32768);
  EXPECT_EQ((*r)->rgnBBox.right, 32767);
  EXPECT_FALSE(tb::EmptyRgn(r));
}

TEST_F(Regions, OffsetAndInsetMatchTheirPixelDefinitions) {
  tb::RgnHandle a = New(), b = New();
  tb::SetRectRgn(a, 2, 2, 20, 12);
  tb::SetRectRgn(b, 8, 8, 30, 30);
  tb::UnionRgn(a, b, a);  // an L-ish shape
  const Grid before = GridOfRgn(a);
  tb::RgnHandle c = New();
  tb::CopyRgn(a, c);
  tb::OffsetRgn(c, 3, -2);
  // Pixel (h, v) of the moved region comes from (h - 3, v + 2) of the old one, so (2, 2) turns up
  // at (5, 0). The margins of 3 columns and 2 rows keep those reads inside the grid, which does
  // not check them.
  for (int v = kOff + 2; v < kOff + kH - 2; ++v) {
    for (int h = kOff + 3; h < kOff + kW - 3; ++h) {
      EXPECT_EQ(tb::PtInRgn(tb::Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}, c) != 0,
                before.Get(h - 3, v + 2) != 0);
    }
  }
  // Inset by (2, 1): a pixel stays when the 5 x 3 box around it is inside.
  tb::CopyRgn(a, c);
  tb::InsetRgn(c, 2, 1);
  const Grid shrunk = GridOfRgn(c);
  // The box reaches two columns and one row to each side, so the loops stay that far from the
  // window's edge.
  for (int v = kOff + 1; v < kOff + kH - 1; ++v) {
    for (int h = kOff + 2; h < kOff + kW - 2; ++h) {
      bool all = true, anyIn = false;
      for (int dv = -1; dv <= 1; ++dv) {
        for (int dh = -2; dh <= 2; ++dh) {
          all = all && before.Get(h + dh, v + dv);
          anyIn = anyIn || before.Get(h + dh, v + dv);
        }
      }
      // Near the top left corner at (2, 2), pixel (4, 3) stays because its box covers h 2 to 6 and
      // v 2 to 4. Pixel (3, 3) goes because its box reaches h = 1.
      EXPECT_EQ(shrunk.Get(h, v) != 0, all) << h << "," << v;
    }
  }
  // Inset by (-2, -1) grows by the same box.
  tb::CopyRgn(a, c);
  tb::InsetRgn(c, -2, -1);
  const Grid grown = GridOfRgn(c);
  for (int v = kOff + 1; v < kOff + kH - 1; ++v) {
    for (int h = kOff + 2; h < kOff + kW - 2; ++h) {
      bool anyIn = false;
      for (int dv = -1; dv <= 1; ++dv) {
        // One set pixel in the box is enough. (0, 1) becomes set because its box just reaches the
        // corner at (2, 2).
        for (int dh = -2; dh <= 2; ++dh) anyIn = anyIn || before.Get(h + dh, v + dv);
      }
      EXPECT_EQ(grown.Get(h, v) != 0, anyIn) << h << "," << v;
    }
  }
}

TEST_F(Regions, RawByteCopiesStayValid) {
  tb::RgnHandle a = New(), b = New();
  tb::SetRectRgn(a, 0, 0, 10, 10);
  tb::SetRectRgn(b, 5, 5, 25, 8);
  // The overlap, h 5 to 9 and v 5 to 7, drops out. Below, (20, 6) lies in b alone and is inside,
  // while (6, 6) lies in both and is outside.
  tb::XorRgn(a, b, a);
  const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(a));
  ASSERT_GT(size, 10);
  // Below the 32767 limit, rgnSize and the handle's size agree.
  EXPECT_EQ((*a)->rgnSize, size);
  // A plain copy of the bytes.
  tb::Handle copy = nullptr;
  ASSERT_EQ(tb::PtrToHand(*a, &copy, size), tb::noErr);
  auto rc = reinterpret_cast<tb::RgnHandle>(copy);
  // TearDown now disposes of the copied handle like any other region.
  rgns_.push_back(rc);
  EXPECT_TRUE(tb::EqualRgn(a, rc));
  EXPECT_TRUE(tb::PtInRgn(tb::Point{6, 20}, rc));
  EXPECT_FALSE(tb::PtInRgn(tb::Point{6, 6}, rc));
  // The bytes in a larger scratch block, followed by other bytes.
  tb::Handle scratch = tb::NewHandle(8192);
  // The filler makes the bytes after the region nonzero, so a reader that ran past the region's
  // end would not find harmless zeros there.
  std::memset(*scratch, 0x5A, 8192);
  std::memcpy(*scratch, *a, static_cast<size_t>(size));
  auto rs = reinterpret_cast<tb::RgnHandle>(scratch);
  rgns_.push_back(rs);
  // The handle is 8192 bytes long, which says nothing about the region, so its length must come
  // from the region's own bytes.
  EXPECT_TRUE(tb::EqualRgn(a, rs));
}

TEST_F(Regions, DamagedBytesReadAsEmpty) {
  tb::RgnHandle a = New(), b = New();
  tb::SetRectRgn(a, 0, 0, 10, 10);
  tb::SetRectRgn(b, 5, 5, 25, 8);
  tb::UnionRgn(a, b, a);
  const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(a));
  std::vector<char> good(*reinterpret_cast<char**>(a), *reinterpret_cast<char**>(a) + size);
  // Overwrites one 16-bit field. In the first band, top is at offset 10, bottom at 12, the span
  // count at 14, and the first span's left and right at 16 and 18. The damages are plain function
  // pointers without captures, so this helper is passed to them.
  auto put16 = [](std::vector<char>* bytes, size_t at, int16_t v) { std::memcpy(bytes->data() + at, &v, 2); };
  struct Damage {
    const char* what;
    void (*apply)(std::vector<char>*, decltype(put16)&);
  };
  // Each entry breaks one rule. The first band holds top 0, bottom 5 and the span 0 to 10, so a
  // bottom of -5 lies above the top and a left of 50 lies past the right. The two cuts leave
  // rgnSize as it was, so the header claims more bytes than the handle has; a length of 15 ends in
  // the middle of the span count.
  const Damage damages[] = {
      {"cut before the end mark", [](std::vector<char>* d, decltype(put16)&) { d->resize(d->size() - 2); }},
      {"cut inside a band", [](std::vector<char>* d, decltype(put16)&) { d->resize(15); }},
      {"band upside down", [](std::vector<char>* d, decltype(put16)& p) { p(d, 12, -5); }},
      {"negative span count", [](std::vector<char>* d, decltype(put16)& p) { p(d, 14, -1); }},
      {"huge span count", [](std::vector<char>* d, decltype(put16)& p) { p(d, 14, 30000); }},
      {"span reversed", [](std::vector<char>* d, decltype(put16)& p) { p(d, 16, 50); }},
      {"size below the header", [](std::vector<char>* d, decltype(put16)& p) { p(d, 0, 4); }},
  };
  for (const Damage& dmg : damages) {
    // Works on a fresh copy, so that the damages do not add up.
    std::vector<char> bytes = good;
    dmg.apply(&bytes, put16);
    tb::Handle h = nullptr;
    ASSERT_EQ(tb::PtrToHand(bytes.data(), &h, static_cast<int32_t>(bytes.size())), tb::noErr);
    auto r = reinterpret_cast<tb::RgnHandle>(h);
    rgns_.push_back(r);
    EXPECT_TRUE(tb::EmptyRgn(r)) << dmg.what;
    tb::RgnHandle out = New();
    // As an operand, a damaged region must count as empty too, so joining it with b gives just b.
    tb::UnionRgn(r, b, out);
    EXPECT_TRUE(tb::EqualRgn(out, b)) << dmg.what;
  }
}

TEST_F(Regions, LargeRegionsKeepEveryBand) {
  // A one-pixel checkerboard over 300 x 100 (even columns xor even rows): far more than 32767 bytes.
  tb::RgnHandle cols = New(), rows = New(), line = New(), board = New();
  // Columns and rows are built as two sets of stripes. The rectangle is reused, since UnionRgn has
  // already put its pixels into the result.
  for (int16_t h = 0; h < 300; h += 2) {
    tb::SetRectRgn(line, h, 0, static_cast<int16_t>(h + 1), 100);
    tb::UnionRgn(cols, line, cols);
  }
  for (int16_t v = 0; v < 100; v += 2) {
    tb::SetRectRgn(line, 0, v, 300, static_cast<int16_t>(v + 1));
    tb::UnionRgn(rows, line, rows);
  }
  // Sets the pixels where exactly one of h and v is even. Each of the 100 rows becomes a band of
  // 150 spans, 6 + 4 * 150 = 606 bytes, or about 60600 in all.
  tb::XorRgn(cols, rows, board);
  const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(board));
  EXPECT_GT(size, 32767);
  // rgnSize is 16 bits wide and stays at its largest value, so only the handle knows the true
  // length.
  EXPECT_EQ((*board)->rgnSize, 32767);
  // Near the far corner, h = 298 with v = 99 has one even coordinate and is set. 297 with 99 has
  // none and is clear, and 297 with 98 is set again. Bands lost at the end would show here.
  EXPECT_TRUE(tb::PtInRgn(tb::Point{99, 298}, board));
  EXPECT_FALSE(tb::PtInRgn(tb::Point{99, 297}, board));
  EXPECT_TRUE(tb::PtInRgn(tb::Point{98, 297}, board));
  // The copy takes the handle's full size; copying rgnSize bytes would cut the region off at
  // 32767.
  tb::Handle copy = nullptr;
  ASSERT_EQ(tb::PtrToHand(*board, &copy, size), tb::noErr);
  rgns_.push_back(reinterpret_cast<tb::RgnHandle>(copy));
  EXPECT_TRUE(tb::EqualRgn(board, reinterpret_cast<tb::RgnHandle>(copy)));
}

// Adds a current world to draw in. Regions made in these tests belong to the test itself and are
// disposed of there, since this fixture keeps no list of them.
class RegionRecording : public QuickDrawTest {};

TEST_F(RegionRecording, FramedShapesAndClosedLinesMakeTheRegion) {
  tb::RgnHandle rgn = tb::NewRgn(), want = tb::NewRgn();
  const tb::Rect r = R(4, 4, 20, 16);
  tb::OpenRgn();
  // Recording takes the frame's outline, not the pixels of its border, so the result is the full
  // rectangle.
  tb::FrameRect(&r);
  tb::CloseRgn(rgn);
  tb::RectRgn(want, &r);
  EXPECT_TRUE(tb::EqualRgn(rgn, want));

  // A triangle of lines, and an oval beside it.
  const tb::Rect o = R(30, 4, 50, 20);
  tb::OpenRgn();
  tb::MoveTo(2, 30);
  tb::LineTo(22, 30);
  tb::LineTo(12, 44);
  tb::LineTo(2, 30);
  tb::FrameOval(&o);
  tb::CloseRgn(rgn);
  EXPECT_TRUE(Ink().empty()) << "nothing is drawn while a region is recorded";
  // The triangle and the oval share no pixel, so painting the region whole must give the same ink
  // as painting the two shapes one after the other.
  tb::PaintRgn(rgn);
  const PixelList fromRgn = Ink();
  // Removes the ink of the region, so that the second list holds only the directly painted shapes.
  Clear();
  tb::PolyHandle tri = tb::OpenPoly();
  tb::MoveTo(2, 30);
  tb::LineTo(22, 30);
  tb::LineTo(12, 44);
  tb::LineTo(2, 30);
  tb::ClosePoly();
  tb::PaintPoly(tri);
  tb::PaintOval(&o);
  tb::KillPoly(tri);
  EXPECT_EQ(fromRgn, Ink());
  tb::DisposeRgn(rgn);
  tb::DisposeRgn(want);
}

TEST_F(RegionRecording, FrameRgnDrawsTheRegionLessItsInset) {
  tb::RgnHandle rgn = tb::NewRgn();
  tb::SetRectRgn(rgn, 5, 5, 25, 25);
  // With a 2 x 2 pen, the 20 x 20 square loses its 16 x 16 middle and leaves a ring of 400 - 256 =
  // 144 pixels. FrameRect below draws with the same pen.
  tb::PenSize(2, 2);
  tb::FrameRgn(rgn);
  const PixelList framed = Ink();
  Clear();
  const tb::Rect r = R(5, 5, 25, 25);
  tb::FrameRect(&r);
  EXPECT_EQ(framed, Ink());
  tb::DisposeRgn(rgn);
}

// A region that is one rectangle draws the pixels of the same region drawn the general way: the
// rectangle joined with a pixel far outside the world has the same pixels but is not a rectangle.
TEST_F(RegionRecording, RectangularRegionsDrawTheirPixelsInEveryVerb) {
  const tb::Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  const tb::Pattern diag{{0x81, 0x42, 0x24, 0x18, 0x0F, 0xF0, 0x3C, 0x01}};
  const tb::RGBColor fore{0x1234, 0xABCD, 0x5678};
  const tb::RGBColor back{0xFFFF, 0xE0E0, 0x2222};
  // In order: a shape inside the world, one past its left, top and bottom edges, a single pixel,
  // one of zero width, and one wholly to the right, as the world ends at h = 59.
  const tb::Rect shapes[] = {R(3, 4, 43, 34), R(-20, -9, 9, 70), R(0, 0, 1, 1), R(30, 10, 30, 20), R(60, 44, 90, 60)};
  // The first clip leaves the whole world open; the second lies inside it and cuts into some of
  // the shapes.
  const tb::Rect clips[] = {R(-32767, -32767, 32767, 32767), R(5, 2, 50, 40)};
  for (int16_t depth : {int16_t{32}, int16_t{8}, int16_t{1}}) {
    for (const tb::Rect& clip : clips) {
      for (const tb::Rect& shape : shapes) {
        // Verbs 0, 4 and 5 paint, with patCopy, patXor and notPatOr; 1 erases, 2 inverts and 3
        // fills.
        for (int verb = 0; verb < 6; ++verb) {
          std::vector<uint8_t> pictures[2];
          for (int general = 0; general < 2; ++general) {
            // Both pictures get a new world and set every colour, pattern and mode again, so
            // nothing carries over from one to the other. The bounds start at (-5, -3), so local
            // coordinates differ from offsets in pixel memory, and a mix-up of the two would show.
            MakeWorld(depth, R(-5, -3, 59, 45));
            tb::RGBForeColor(&fore);
            tb::RGBBackColor(&back);
            tb::BackPat(&diag);
            tb::PenPat(&gray);
            tb::PenMode(verb == 4 ? tb::patXor : verb == 5 ? tb::notPatOr : tb::patCopy);
            tb::ClipRect(&clip);
            tb::RgnHandle rgn = tb::NewRgn();
            tb::RectRgn(rgn, &shape);
            if (general == 1) {
              tb::RgnHandle far = tb::NewRgn();
              // This one pixel lies far outside the world's bounds. It changes no visible pixel
              // but widens the region's box and gives it bands.
              tb::SetRectRgn(far, -500, -500, -499, -499);
              tb::UnionRgn(rgn, far, rgn);
              tb::DisposeRgn(far);
            }
            // Confirms that the second picture does not use the 10-byte form. The zero-width shape
            // is left out because its region is empty, and joining it with the far pixel gives a
            // plain rectangle again.
            if (general == 1 && shape.left < shape.right) {
              ASSERT_NE((*rgn)->rgnSize, 10);
            }
            switch (verb) {
              case 0: case 4: case 5: tb::PaintRgn(rgn); break;
              case 1: tb::EraseRgn(rgn); break;
              case 2: tb::InvertRgn(rgn); break;
              default: tb::FillRgn(rgn, &diag); break;
            }
            tb::DisposeRgn(rgn);
            pictures[general] = Snapshot();
          }
          EXPECT_EQ(pictures[0], pictures[1]) << "depth " << depth << ", verb " << verb << ", shape ("
                                              << shape.left << ", " << shape.top << ", " << shape.right << ", "
                                              << shape.bottom << "), clip left " << clip.left;
        }
      }
    }
  }
}

}  // namespace

}  // namespace regions_test
