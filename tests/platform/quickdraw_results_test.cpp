// The pixels of lines, rectangles and text pinned on a table of drawing scripts: the same calls give
// the same pixels, byte for byte, whatever is done to make them faster. Each script runs at 32 and
// at 8 bits under several clips (wide open, a rectangle, a rectangle reaching past the world, two
// rectangles, nothing) and keeps a 64-bit digest of the world after every call; MX_PRINT_DIGESTS=1
// prints the digests of a run.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <vector>

#include "platform/toolbox/color.h"
#include "quickdraw_test_fixture.h"
#include "support/digest.h"

namespace quickdraw_results_test {

namespace {

using namespace qdtest;

enum Kind { kLines, kRects, kTexts, kMixed };
enum ClipKind { kOpen, kInside, kPastEdge, kTwoRects, kNothing, kClipKinds };

class QuickDrawResults : public QuickDrawTest {
 protected:
  void SetClipKind(ClipKind c) {
    const tb::Rect b = Map().bounds;
    switch (c) {
      case kOpen: {
        const tb::Rect wide = R(-32000, -32000, 32000, 32000);
        tb::ClipRect(&wide);
        break;
      }
      case kInside: {
        const tb::Rect r = R(20, 15, 150, 110);
        tb::ClipRect(&r);
        break;
      }
      case kPastEdge: {
        const tb::Rect r = R(-30, 40, 120, static_cast<int16_t>(b.bottom + 50));
        tb::ClipRect(&r);
        break;
      }
      case kTwoRects: {
        tb::RgnHandle a = tb::NewRgn(), two = tb::NewRgn();
        tb::SetRectRgn(a, 10, 10, 90, 70);
        tb::SetRectRgn(two, 60, 50, 190, 140);
        tb::UnionRgn(a, two, two);
        tb::SetClip(two);
        tb::DisposeRgn(a);
        tb::DisposeRgn(two);
        break;
      }
      default: {
        const tb::Rect none = R(0, 0, 0, 0);
        tb::ClipRect(&none);
        break;
      }
    }
  }

  uint64_t Run(int depth, Kind kind, ClipKind clip, uint32_t seed, int calls) {
    MakeWorld(static_cast<int16_t>(depth), R(0, 0, 200, 150));
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    Clear();
    SetClipKind(clip);
    std::mt19937 rng(seed);
    auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<uint32_t>(below)); };
    auto coord = [&](int lo, int hi) { return static_cast<int16_t>(lo + pick(hi - lo)); };
    const tb::Pattern* pats[] = {&tb::qd.black, &tb::qd.gray, &tb::qd.ltGray, &tb::qd.white, &tb::qd.dkGray};
    Digest d;
    for (int call = 0; call < calls; ++call) {
      // Colours and pen for this call.
      const tb::RGBColor fore{static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng())};
      const tb::RGBColor back = pick(3) == 0 ? kWhite : tb::RGBColor{static_cast<uint16_t>(rng()), 0xFFFF, 0x8000};
      tb::RGBForeColor(pick(4) == 0 ? &kBlack : &fore);
      tb::RGBBackColor(&back);
      tb::PenNormal();
      tb::PenPat(pick(3) == 0 ? pats[pick(5)] : &tb::qd.black);
      const int16_t penModes[] = {tb::patCopy, tb::patOr, tb::patXor, tb::patBic, tb::notPatCopy, tb::notPatOr,
                                  tb::notPatXor, tb::notPatBic};
      tb::PenMode(pick(2) == 0 ? tb::patCopy : penModes[pick(8)]);
      if (pick(5) == 0) tb::PenSize(static_cast<int16_t>(pick(4)), static_cast<int16_t>(pick(4)));
      int what = kind == kMixed ? pick(3) : kind;
      if (what == kLines) {
        tb::MoveTo(coord(-40, 240), coord(-40, 190));
        // Short lines mostly, some long, some horizontal or vertical, some single points.
        const int k = pick(6);
        int16_t h = coord(-40, 240), v = coord(-40, 190);
        if (k == 0) h = port->pnLoc.h;
        if (k == 1) v = port->pnLoc.v;
        if (k == 2) h = port->pnLoc.h, v = port->pnLoc.v;
        if (k == 3) h = static_cast<int16_t>(port->pnLoc.h + pick(9) - 4), v = static_cast<int16_t>(port->pnLoc.v + pick(9) - 4);
        tb::LineTo(h, v);
        d.Add(port->pnLoc.h);
        d.Add(port->pnLoc.v);
      } else if (what == kRects) {
        const int16_t l = coord(-20, 210), t = coord(-20, 160);
        const tb::Rect r = R(l, t, static_cast<int16_t>(l + pick(40) - 3), static_cast<int16_t>(t + pick(30) - 3));
        switch (pick(5)) {
          case 0: tb::PaintRect(&r); break;
          case 1: tb::EraseRect(&r); break;
          case 2: tb::InvertRect(&r); break;
          case 3: tb::FrameRect(&r); break;
          default: tb::FillRect(&r, pats[pick(5)]); break;
        }
      } else {
        const int16_t modes[] = {tb::srcOr, tb::srcOr, tb::srcCopy, tb::srcXor, tb::srcBic, tb::transparent,
                                 tb::notSrcOr, tb::srcOr + tb::ditherCopy};
        tb::TextMode(modes[pick(8)]);
        const tb::StyleParameter faces[] = {0, 0, 0, tb::bold, tb::italic, tb::underline, tb::outline, tb::shadow,
                                            tb::bold | tb::underline};
        tb::TextFace(faces[pick(9)]);
        const int16_t sizes[] = {9, 10, 12, 12, 14, 18};
        tb::TextSize(sizes[pick(6)]);
        tb::TextFont(pick(4) == 0 ? tb::systemFont : tb::applFont);
        unsigned char text[40];
        const int n = 1 + pick(30);
        text[0] = static_cast<unsigned char>(n);
        for (int i = 1; i <= n; ++i) text[i] = static_cast<unsigned char>(pick(5) == 0 ? ' ' : 0x21 + pick(0xDE));
        tb::MoveTo(coord(-30, 220), coord(-10, 170));
        tb::DrawString(text);
        d.Add(port->pnLoc.h);
      }
      const std::vector<uint8_t> px = Snapshot();
      d.Add(px.data(), px.size());
    }
    tb::PenNormal();
    tb::TextMode(tb::srcOr);
    tb::TextFace(0);
    return d.h;
  }
};

struct Pinned {
  int depth;
  Kind kind;
  uint32_t seed;
  uint64_t digests[kClipKinds];
};

const Pinned kPinned[] = {
    {32, kLines, 1, {0x9791238b77e7fdba, 0x2d0e3e397e19d78c, 0xe380f30d8c367ad5, 0x2e59b44ee254343b, 0xb48cd9a4277458f6}},
    {8, kLines, 2, {0xd7eeb49c58e8faf8, 0xb22bff1adb278ef9, 0x0c4901afa4f23aae, 0xf53662c35c614599, 0xe82b164338091904}},
    {32, kRects, 3, {0xb037a14845e34da0, 0x08c82394b588bdcd, 0x2b0407a8b762d525, 0xb62d9d3597ff7a0b, 0xddf7dd84778e6135}},
    {8, kRects, 4, {0x7643499f57483fe0, 0x5a1b8afe0f2a8302, 0xf99f9b9dcad22a21, 0xaab174658c2dba33, 0xec9710fc5abb0025}},
    {32, kTexts, 5, {0xbf2a19adba577597, 0x585d699d9b09f4fe, 0x8cea9acee99b0936, 0x5462553ac022c66d, 0x5705f2c335d08baa}},
    {8, kTexts, 6, {0x8febaf2bebff2504, 0x22310556ca1ba5be, 0xe1886cdf838570bd, 0x464b80d92dfdbd39, 0x805af0e183ce19b7}},
    {32, kMixed, 7, {0x3c5bb0360766d4be, 0x9983e97ba478360c, 0x50a934ed1b5ec16b, 0xe8c516a4f2cebe6e, 0xdb092a6272a232a3}},
    {8, kMixed, 8, {0x2b8e90bc9d9e3ab2, 0x1f3510a617be5baf, 0x755083da16c40cb5, 0x2894620563aae466, 0x5fe26e79c2a7be9e}},
};

TEST_F(QuickDrawResults, ScriptsGiveThePinnedPixels) {
  const bool print = std::getenv("MX_PRINT_DIGESTS") != nullptr;
  for (const Pinned& c : kPinned) {
    const char* names[] = {"kLines", "kRects", "kTexts", "kMixed"};
    if (print) std::printf("    {%d, %s, %" PRIu32 ", {", c.depth, names[c.kind], c.seed);
    for (int clip = 0; clip < kClipKinds; ++clip) {
      const uint64_t got = Run(c.depth, c.kind, static_cast<ClipKind>(clip), c.seed, 150);
      if (print) {
        std::printf("0x%016" PRIx64 "%s", got, clip + 1 < kClipKinds ? ", " : "}},\n");
      } else {
        EXPECT_EQ(got, c.digests[clip]) << c.depth << " bits, script " << c.kind << ", clip " << clip;
      }
    }
  }
}

// At 8 bits the pen's colour is looked up in the map's colour table: a table changed in place and
// marked changed (CTabChanged, which gives it a new seed) gives the new index on the next call, for
// lines, rectangles and text.
TEST_F(QuickDrawResults, PenColoursFollowAColourTableChangedInPlace) {
  MakeWorld(8, R(0, 0, 64, 48));
  Clear();
  tb::CTabHandle table = Map().pmTable;
  ASSERT_NE(table, nullptr);
  const tb::RGBColor odd{0x1234, 0x5678, 0x9ABC};
  auto drawAll = [&](int16_t v) {
    tb::RGBForeColor(&odd);
    tb::MoveTo(2, v);
    tb::LineTo(20, v);
    const tb::Rect r = R(30, v, 40, static_cast<int16_t>(v + 3));
    tb::PaintRect(&r);
    tb::TextMode(tb::srcOr);
    tb::MoveTo(45, static_cast<int16_t>(v + 9));
    tb::DrawString(reinterpret_cast<const unsigned char*>("\x01I"));
  };
  drawAll(5);
  const uint32_t before = IndexAt(10, 5);
  EXPECT_EQ(IndexAt(35, 6), before);
  // Entry 77 becomes the exact colour: it must win from now on.
  (*table)->ctTable[77].rgb = odd;
  tb::CTabChanged(table);
  drawAll(20);
  EXPECT_NE(before, 77u);
  EXPECT_EQ(IndexAt(10, 20), 77u);
  EXPECT_EQ(IndexAt(35, 21), 77u);
  bool textInk = false;
  for (int v = 20; v < 32; ++v) {
    for (int h = 44; h < 56; ++h) textInk = textInk || IndexAt(h, v) == 77u;
  }
  EXPECT_TRUE(textInk);
}

// A table disposed and another made in its handle's place, with the same seed and size but another
// entry exact for the pen's colour: the new table's index is used.
TEST_F(QuickDrawResults, PenColoursFollowANewTableInTheOldOnesPlace) {
  MakeWorld(8, R(0, 0, 64, 48));
  Clear();
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
  tb::CTabHandle table = (*pm)->pmTable;
  ASSERT_NE(table, nullptr);
  const tb::RGBColor odd{0x1234, 0x5678, 0x9ABC};
  tb::RGBForeColor(&odd);
  tb::MoveTo(2, 5);
  tb::LineTo(20, 5);
  const uint32_t before = IndexAt(10, 5);
  ASSERT_NE(before, 77u);
  const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(table));
  std::vector<char> bytes(*reinterpret_cast<char**>(table), *reinterpret_cast<char**>(table) + size);
  tb::DisposeCTable(table);
  tb::Handle again = tb::NewHandle(size);
  ASSERT_NE(again, nullptr);
  std::memcpy(*again, bytes.data(), bytes.size());
  auto* fresh = reinterpret_cast<tb::CTabHandle>(again);
  (*fresh)->ctTable[77].rgb = odd;
  (*pm)->pmTable = fresh;
  tb::MoveTo(2, 9);
  tb::LineTo(20, 9);
  EXPECT_EQ(IndexAt(10, 9), 77u);
}

}  // namespace

}  // namespace quickdraw_results_test
