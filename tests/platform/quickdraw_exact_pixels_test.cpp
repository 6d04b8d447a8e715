// Lines, ovals, arcs and rounded rectangles keep their exact pixels whichever way they are drawn: a
// port whose clip is a rectangle takes the direct ways into the pixel map, a port clipped by a
// region the general way of span sets, and a fixed table of scenes keeps the checksums it had when
// the direct ways were introduced (every octant, every clipped edge, zero-length lines, pen sizes
// 1 to 4, patterns, transfer modes, depths 1 to 32).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quickdraw_test_fixture.h"

namespace quickdraw_exact_pixels_test {

namespace {

using namespace qdtest;

// The world's bounds do not start at 0, so local coordinates and map offsets differ.
const tb::Rect kBounds = R(-10, -7, 70, 57);
const tb::Rect kClip = R(-3, -2, 61, 50);       // inside the world: clipped at its four edges
const tb::Rect kFarPixel = R(-500, -500, -499, -499);  // outside the world: adds no pixel

constexpr tb::Pattern kBlackPat{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr tb::Pattern kGrayPat{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr tb::Pattern kDiagPat{{0x81, 0x42, 0x24, 0x18, 0x0F, 0xF0, 0x3C, 0x01}};
constexpr tb::Pattern kWhitePat{{0, 0, 0, 0, 0, 0, 0, 0}};

constexpr tb::RGBColor kFore{0x1234, 0xABCD, 0x5678};
constexpr tb::RGBColor kBack{0xFFFF, 0xE0E0, 0x2222};

struct PenCase {
  int16_t w, h;
  const tb::Pattern* pat;
  int16_t mode;
};

const PenCase kPenCases[] = {
    {1, 1, &kBlackPat, tb::patCopy},  {1, 1, &kGrayPat, tb::patXor},    {1, 1, &kDiagPat, tb::notPatXor},
    {1, 1, &kBlackPat, tb::patXor},   {2, 2, &kBlackPat, tb::patOr},    {2, 2, &kWhitePat, tb::patCopy},
    {3, 3, &kDiagPat, tb::patCopy},   {4, 4, &kGrayPat, tb::notPatCopy}, {4, 4, &kBlackPat, tb::patXor},
    {1, 3, &kBlackPat, tb::patXor},   {3, 1, &kDiagPat, tb::patBic},    {2, 4, &kGrayPat, tb::patCopy},
};

enum class ClipKind { kWide, kRect, kRegion };
const char* const kClipNames[] = {"wide open", "rectangle", "region"};
const int16_t kDepths[] = {32, 16, 8, 4, 1};

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

// Lines from spread-out starts by every combination of the steps (all octants, most of them
// leaving the clip at some edge), zero-length lines inside and outside, lines spanning the whole
// plane, and a framed polygon. `check` takes the picture every few lines.
void DrawLineScene(const std::function<void()>& check) {
  static const int16_t kSteps[] = {-45, -31, -17, -6, -1, 0, 1, 6, 17, 31, 45};
  uint32_t seed = 12345;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int16_t dx : kSteps) {
    for (int16_t dy : kSteps) {
      const auto h = static_cast<int16_t>(-16 + next(92)), v = static_cast<int16_t>(-12 + next(74));
      tb::MoveTo(h, v);
      tb::LineTo(static_cast<int16_t>(h + dx), static_cast<int16_t>(v + dy));
    }
    check();
  }
  const int16_t ends[][4] = {
      {20, 20, 20, 20},        {-9, -6, -9, -6},          {69, 56, 69, 56},      {-40, -40, -40, -40},
      {-32000, 10, 32000, 10}, {15, -32000, 15, 32000},   {-30000, -30000, 30000, 30000},
      {-32000, 32000, 32000, -31999}, {-10, 0, 70, 0},    {0, -7, 0, 57},        {-5, 55, 66, -4},
      {30, 60, 31, -20},       {-20, 30, 90, 31},         {-32767, -32767, 32767, 32767},
  };
  for (const auto& e : ends) {
    tb::MoveTo(e[0], e[1]);
    tb::LineTo(e[2], e[3]);
    check();
  }
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(5, 5);
  tb::LineTo(40, 12);
  tb::LineTo(22, 44);
  tb::LineTo(-15, 30);
  tb::LineTo(5, 5);
  tb::ClosePoly();
  tb::FramePoly(poly);
  tb::KillPoly(poly);
  check();
}

// Ovals, arcs and rounded rectangles of many sizes, some reaching past the clip on each side, in
// every verb. `check` takes the picture after each shape, before a later one can cover it.
void DrawShapeScene(const std::function<void()>& check) {
  const tb::Rect rects[] = {
      R(0, 0, 0, 0),     R(5, 5, 6, 6),      R(2, 3, 4, 5),      R(10, 10, 13, 15),  R(20, 8, 45, 33),
      R(8, 30, 38, 60),  R(-20, -15, 10, 12), R(50, 40, 90, 75), R(-40, 20, 120, 30), R(25, -30, 35, 90),
      R(-60, -50, 120, 110), R(40, 2, 41, 40),
  };
  static const int16_t kArcs[][2] = {{0, 45},   {30, 90},  {-45, 200}, {350, 20}, {0, 360},
                                     {90, -135}, {10, 0},  {180, -360}, {-30, 725}};
  for (const tb::Rect& r : rects) {
    tb::EraseOval(&r);
    check();
    tb::FillOval(&r, &kDiagPat);
    check();
    tb::InvertOval(&r);
    check();
    tb::FrameOval(&r);
    check();
    tb::PaintOval(&r);
    check();
    tb::FrameRoundRect(&r, 12, 9);
    check();
    tb::PaintRoundRect(&r, 7, 20);
    check();
    for (const auto& a : kArcs) {
      tb::FrameArc(&r, a[0], a[1]);
      check();
      tb::PaintArc(&r, static_cast<int16_t>(a[0] + 15), a[1]);
      check();
    }
  }
}

class ExactPixels : public QuickDrawTest {
 protected:
  // Sets the clip. `padded` adds a pixel outside the world, which keeps the same pixels but makes
  // the clip a region that is not a rectangle.
  void SetClipKind(ClipKind kind, bool padded) {
    tb::RgnHandle rgn = tb::NewRgn();
    switch (kind) {
      case ClipKind::kWide: tb::SetRectRgn(rgn, -32767, -32767, 32767, 32767); break;
      case ClipKind::kRect: tb::RectRgn(rgn, &kClip); break;
      case ClipKind::kRegion: {
        // An oval with a rectangular notch cut out, joined with a bar.
        tb::OpenRgn();
        const tb::Rect oval = R(-8, -5, 50, 45);
        tb::FrameOval(&oval);
        tb::CloseRgn(rgn);
        tb::RgnHandle part = tb::NewRgn();
        tb::SetRectRgn(part, 10, 10, 25, 30);
        tb::DiffRgn(rgn, part, rgn);
        tb::SetRectRgn(part, 30, 35, 68, 52);
        tb::UnionRgn(rgn, part, rgn);
        tb::DisposeRgn(part);
        break;
      }
    }
    if (padded) {
      tb::RgnHandle far = tb::NewRgn();
      tb::RectRgn(far, &kFarPixel);
      tb::UnionRgn(rgn, far, rgn);
      tb::DisposeRgn(far);
    }
    tb::SetClip(rgn);
    tb::DisposeRgn(rgn);
  }

  void Prepare(int16_t depth, const PenCase& pen, ClipKind kind, bool padded) {
    MakeWorld(depth, kBounds);
    tb::RGBForeColor(&kFore);
    tb::RGBBackColor(&kBack);
    const tb::Rect all = R(-32767, -32767, 32767, 32767);
    tb::ClipRect(&all);
    tb::EraseRect(&kBounds);
    SetClipKind(kind, padded);
    tb::PenSize(pen.w, pen.h);
    tb::PenPat(pen.pat);
    tb::PenMode(pen.mode);
  }

  uint64_t Hash(uint64_t h) const {
    const tb::PixMap& pm = Map();
    const int width = pm.bounds.right - pm.bounds.left, rows = pm.bounds.bottom - pm.bounds.top;
    const size_t rowLen = (static_cast<size_t>(width) * pm.pixelSize + 7) / 8;
    const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    for (int y = 0; y < rows; ++y) h = Fnv(h, base + static_cast<size_t>(y) * (pm.rowBytes & 0x3FFF), rowLen);
    return h;
  }

  using Scene = void (*)(const std::function<void()>&);

  // The checksums of the pictures a scene takes, drawn with one pen case.
  std::vector<uint64_t> Pictures(Scene scene, int16_t depth, const PenCase& pen, ClipKind kind, bool padded) {
    std::vector<uint64_t> sums;
    Prepare(depth, pen, kind, padded);
    scene([&] { sums.push_back(Hash(0xCBF29CE484222325ull)); });
    return sums;
  }

  // The pictures of the scene drawn with every pen case at one depth and clip, folded into one
  // checksum; where the clip is a rectangle (or wide open) each scene is also drawn through the
  // padded region and every picture must match.
  uint64_t Run(Scene scene, int16_t depth, ClipKind kind) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < std::size(kPenCases); ++i) {
      const std::vector<uint64_t> direct = Pictures(scene, depth, kPenCases[i], kind, false);
      h = Fnv(h, reinterpret_cast<const uint8_t*>(direct.data()), direct.size() * sizeof(uint64_t));
      if (kind == ClipKind::kRegion) continue;
      const std::vector<uint64_t> general = Pictures(scene, depth, kPenCases[i], kind, true);
      EXPECT_EQ(FirstDifference(direct, general), -1)
          << "depth " << depth << ", clip " << kClipNames[static_cast<int>(kind)] << ", pen case " << i
          << ": first picture where the rectangle clip differs from the same clip as a region";
    }
    return h;
  }

  static long FirstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return static_cast<long>(i);
    }
    return -1;
  }
};

// The bytes of the world's rows.
std::vector<uint8_t> MapBytes(const tb::PixMap& pm) {
  const size_t n = static_cast<size_t>(pm.rowBytes & 0x3FFF) * static_cast<size_t>(pm.bounds.bottom - pm.bounds.top);
  const auto* p = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  return std::vector<uint8_t>(p, p + n);
}

// Framed and painted arcs from every 15 degrees through sweeps on both sides of the quarter turns,
// in boxes wide, tall and small, some reaching past the clip: the direct way, which visits only the
// rows and columns a wedge can reach, gives the pixels of the general way, which cuts the whole
// oval. Each arc is drawn alone, so no pixel of one can hide a wrong pixel of another.
TEST_F(ExactPixels, ArcWedgesMatchTheGeneralWayAtEveryAngle) {
  const tb::Rect boxes[] = {R(3, 4, 40, 41), R(10, -9, 19, 50), R(-5, 8, 56, 29), R(20, 20, 27, 26)};
  static const int16_t kSweeps[] = {1, 44, 45, 46, 89, 90, 91, 135, 179, 180, 181, 270, 359, -1, -90, -200};
  const PenCase pens[] = {kPenCases[0], kPenCases[4], kPenCases[10]};
  const tb::Rect all = R(-32767, -32767, 32767, 32767);
  for (const int16_t depth : {32, 8}) {
    for (const PenCase& pen : pens) {
      Prepare(depth, pen, ClipKind::kRect, false);
      for (const tb::Rect& box : boxes) {
        for (int16_t start = -180; start < 180; start = static_cast<int16_t>(start + 15)) {
          for (const int16_t sweep : kSweeps) {
            for (const bool frame : {true, false}) {
              std::vector<uint8_t> pictures[2];
              for (const bool padded : {false, true}) {
                tb::ClipRect(&all);
                tb::EraseRect(&kBounds);
                SetClipKind(ClipKind::kRect, padded);
                if (frame) {
                  tb::FrameArc(&box, start, sweep);
                } else {
                  tb::PaintArc(&box, start, sweep);
                }
                pictures[padded ? 1 : 0] = MapBytes(Map());
              }
              if (pictures[0] != pictures[1]) {
                ADD_FAILURE() << "depth " << depth << ", pen " << pen.w << "x" << pen.h << ", box (" << box.left << ", "
                              << box.top << ", " << box.right << ", " << box.bottom << "), start " << start
                              << ", sweep " << sweep << (frame ? ", framed" : ", painted")
                              << ": the direct way differs from the general way";
                return;
              }
            }
          }
        }
      }
    }
  }
}

struct Expected {
  int16_t depth;
  uint64_t sums[3];  // wide open, rectangle, region
};

TEST_F(ExactPixels, LinesKeepTheirPixels) {
  const Expected expected[] = {
      {32, {0xa2227c6d44e3ebe5ull, 0xda538af20f04e7aaull, 0x8d859e707ae9c8f3ull}},
      {16, {0xabedfa8357596bf4ull, 0xaca48b35276befb8ull, 0x6fd2daed4738fb08ull}},
      {8, {0xe5a424df2c21d418ull, 0x56508eb3936cd0d6ull, 0xbfa34230b438f72eull}},
      {4, {0x2bb1a12632a4a0c8ull, 0xde60bb289676d6f4ull, 0x3a1f0eba172d8cc9ull}},
      {1, {0xb80a2b0b57b9821aull, 0xd858aeb585ea93baull, 0xfc218c7ab21b2a20ull}},
  };
  for (const Expected& e : expected) {
    for (int k = 0; k < 3; ++k) {
      const uint64_t sum = Run(DrawLineScene, e.depth, static_cast<ClipKind>(k));
      EXPECT_EQ(sum, e.sums[k]) << "depth " << e.depth << ", clip " << kClipNames[k] << ": 0x" << std::hex << sum;
    }
  }
}

TEST_F(ExactPixels, OvalsArcsAndRoundRectsKeepTheirPixels) {
  const Expected expected[] = {
      {32, {0xbdd2bdd09841ba65ull, 0x3b5a61ca6cf66223ull, 0x628393945390c8c9ull}},
      {16, {0x178cf77f6a8e1e03ull, 0xb3fd5e40c6fa5deeull, 0x86f11de44a0babf3ull}},
      {8, {0xfa97223f7bf9fc20ull, 0xa214c93a0105ba6eull, 0xcbdb611ca41f2580ull}},
      {4, {0x427bf3b76153ba1ull, 0x930868f767e877d7ull, 0x46743d804c16e0bbull}},
      {1, {0x3e9fc717c4f4d0e5ull, 0x64f9d0c4df387956ull, 0xefff7990908ae0caull}},
  };
  for (const Expected& e : expected) {
    for (int k = 0; k < 3; ++k) {
      const uint64_t sum = Run(DrawShapeScene, e.depth, static_cast<ClipKind>(k));
      EXPECT_EQ(sum, e.sums[k]) << "depth " << e.depth << ", clip " << kClipNames[k] << ": 0x" << std::hex << sum;
    }
  }
}

}  // namespace

}  // namespace quickdraw_exact_pixels_test
