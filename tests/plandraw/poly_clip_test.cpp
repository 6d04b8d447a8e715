// Polygon clipping to a rectangle, hatch scan lines and families, dash patterns, fill records read
// from their bytes, polygon regions and text frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "attributes/attr_layouts.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "geom/geom_tolerances.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/poly_clip.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace poly_clip_test {

namespace {

using qdtest::R;

// ---- ClipPolyToRect --------------------------------------------------------------------------------

std::vector<Coord> Clip(const std::vector<Coord>& pts, const Box& box, int32_t* lastOut = nullptr) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(pts.size() * 16));
  std::memcpy(*h, pts.data(), pts.size() * 16);
  int32_t last = static_cast<int32_t>(pts.size()) - 1;
  ClipPolyToRect(&last, h, &box);
  std::vector<Coord> out;
  if (last > 0) {
    out.resize(static_cast<size_t>(last) + 1);
    std::memcpy(out.data(), *h, out.size() * 16);
  }
  if (lastOut != nullptr) *lastOut = last;
  tb::DisposeHandle(h);
  return out;
}

// The same ring of points, from any start.
bool Same(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  for (size_t start = 0; start < n; ++start) {
    bool all = true;
    for (size_t i = 0; i < n && all; ++i) {
      const Coord& p = a[(start + i) % n];
      all = std::fabs(p.x - b[i].x) <= 1e-12 && std::fabs(p.y - b[i].y) <= 1e-12;
    }
    if (all) return true;
  }
  return n == 0;
}

TEST(ClipPolyToRect, EmptiesWhatLiesOutsideAndKeepsWhatLiesOnTheEdge) {
  const Box box{0, 0, 10, 10};
  int32_t last = -1;
  // Wholly outside, to the right.
  EXPECT_TRUE(Clip({{20, 1}, {30, 1}, {30, 5}, {20, 5}}, box, &last).empty());
  EXPECT_EQ(last, 0);
  // Lying on the right edge with no point strictly inside.
  EXPECT_TRUE(Clip({{10, 1}, {12, 1}, {12, 5}, {10, 5}}, box, &last).empty());
  EXPECT_EQ(last, 0);
  // Wholly inside: unchanged, vertices on the edge included.
  const std::vector<Coord> in{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(Same(Clip(in, box, &last), in));
  EXPECT_EQ(last, 3);
}

TEST(ClipPolyToRect, CutsAtExactEdgeCoordinates) {
  const Box box{0, 0, 10, 10};
  // A square reaching past the right edge: the cut points lie exactly on x = 10.
  const auto out = Clip({{5, 2}, {15, 2}, {15, 8}, {5, 8}}, box);
  EXPECT_TRUE(Same(out, {{5, 2}, {10, 2}, {10, 8}, {5, 8}}));
  // An outside run that ends exactly on the edge re-enters at that point.
  const auto run = Clip({{5, 2}, {14, 2}, {14, 6}, {10, 6}, {5, 8}}, box);
  EXPECT_TRUE(Same(run, {{5, 2}, {10, 2}, {10, 6}, {5, 8}}));
  // All four sides: a diamond round the box's corner cut to the box.
  const auto corner = Clip({{-5, 5}, {5, -5}, {15, 5}, {5, 15}}, box);
  ASSERT_FALSE(corner.empty());
  for (const Coord& c : corner) {
    EXPECT_GE(c.x, 0.0);
    EXPECT_LE(c.x, 10.0);
    EXPECT_GE(c.y, 0.0);
    EXPECT_LE(c.y, 10.0);
  }
}

TEST(ClipPolyToRect, LeavesAHandleTooShortAlone) {
  tb::Handle h = tb::NewHandle(32);
  const Coord two[2] = {{20, 20}, {30, 30}};
  std::memcpy(*h, two, 32);
  int32_t last = 5;  // says six points, holds two
  const Box box{0, 0, 10, 10};
  ClipPolyToRect(&last, h, &box);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(tb::GetHandleSize(h), 32);
  tb::DisposeHandle(h);
}

// ---- Scan lines ------------------------------------------------------------------------------------

struct Poly {
  std::vector<Coord> pts{{0, 0}};
  std::vector<int32_t> ends{0};
  void Contour(const std::vector<Coord>& c) {
    pts.insert(pts.end(), c.begin(), c.end());
    pts.push_back(c.front());
    ends.push_back(static_cast<int32_t>(pts.size()) - 1);
  }
  FillPolygon View() const {
    return FillPolygon{pts.data(), ends.data(), static_cast<int32_t>(pts.size()) - 1,
                       static_cast<int32_t>(ends.size()) - 1};
  }
};

TEST(DrwHatchScanLine, VerticesCountOnceWhereTheContourPassesAndNotWhereItTurns) {
  Poly tri;  // apex at (5, 10): a local top
  tri.Contour({{0, 0}, {10, 0}, {5, 10}});
  HatchOutput out;
  EXPECT_EQ(DrwHatchScanLine(tri.View(), 10.0, nullptr, 1.0, {}, 1, 0, &out), 0);
  EXPECT_EQ(DrwHatchScanLine(tri.View(), 5.0, nullptr, 1.0, {}, 1, 0, &out), 2);
  // A pass-through vertex at (0, 5) on the left side: one crossing there and one on the right.
  Poly kite;
  kite.Contour({{1, 0}, {10, 0}, {10, 10}, {1, 10}, {0, 5}});
  out.lengthSum = 0.0;
  EXPECT_EQ(DrwHatchScanLine(kite.View(), 5.0, nullptr, 1.0, {}, 1, 0, &out), 2);
  EXPECT_DOUBLE_EQ(out.lengthSum, 10.0);
  // A local bottom at (5, 0) on the line: nothing; the first vertex of a contour is treated alike.
  Poly vee;
  vee.Contour({{5, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(DrwHatchScanLine(vee.View(), 0.0, nullptr, 1.0, {}, 1, 0, &out), 0);
  // A horizontal run on the line passing through counts once, one turning back not at all.
  Poly step;
  step.Contour({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 5}, {4, 5}, {4, 10}, {0, 10}});
  EXPECT_EQ(DrwHatchScanLine(step.View(), 5.0, nullptr, 1.0, {}, 1, 0, &out), 2);
  Poly ledge;
  ledge.Contour({{0, 0}, {10, 0}, {10, 5}, {6, 5}, {6, 8}, {0, 8}});
  EXPECT_EQ(DrwHatchScanLine(ledge.View(), 5.0, nullptr, 1.0, {}, 1, 0, &out), 2);
}

TEST(DrwHatchScanLine, HolesMakeTwoPieces) {
  Poly ring;
  ring.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ring.Contour({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
  HatchOutput out;
  tb::Handle segs = nullptr;
  int32_t n = 0;
  out.collect = true;
  out.segList = &segs;
  out.segCount = &n;
  const HatchFamily solid{1.0, 0.0, 0.0, 0.0, {}};
  EXPECT_EQ(DrwHatchScanLine(ring.View(), 5.0, &solid, 1.0, {0, 0}, 1, 0, &out), 4);
  ASSERT_EQ(n, 2);
  LineSeg s[2];
  std::memcpy(s, *segs, sizeof s);
  EXPECT_DOUBLE_EQ(s[0].beg.x, 0.0);
  EXPECT_DOUBLE_EQ(s[0].end.x, 3.0);
  EXPECT_DOUBLE_EQ(s[1].beg.x, 7.0);
  EXPECT_DOUBLE_EQ(s[1].end.x, 10.0);
  EXPECT_DOUBLE_EQ(s[1].end.y, 5.0);
  tb::DisposeHandle(segs);
}

// The dashes drawn along one piece, collected.
std::vector<LineSeg> Dashes(const HatchFamily& fam, double unit, double x1, double x2) {
  Poly bar;
  bar.Contour({{x1, -1}, {x2, -1}, {x2, 1}, {x1, 1}});
  HatchOutput out;
  tb::Handle segs = nullptr;
  int32_t n = 0;
  out.collect = true;
  out.segList = &segs;
  out.segCount = &n;
  DrwHatchScanLine(bar.View(), 0.0, &fam, unit, {0, 0}, 1, 0, &out);
  std::vector<LineSeg> v(static_cast<size_t>(n));
  if (n > 0) std::memcpy(v.data(), *segs, v.size() * 32);
  if (segs != nullptr) tb::DisposeHandle(segs);
  return v;
}

TEST(DrwHatchScanLine, DashPatternsRunFromTheOriginAndZeroDashesAreDots) {
  // Dash 2, gap 1 (units of 0.5): period 1.5 from x = 0.
  const auto d = Dashes(HatchFamily{1.0, 0.0, 0.0, 0.0, {2.0, 1.0}}, 0.5, 0.2, 4.0);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_DOUBLE_EQ(d[0].beg.x, 0.2);
  EXPECT_DOUBLE_EQ(d[0].end.x, 1.0);
  EXPECT_DOUBLE_EQ(d[1].beg.x, 1.5);
  EXPECT_DOUBLE_EQ(d[1].end.x, 2.5);
  EXPECT_DOUBLE_EQ(d[2].beg.x, 3.0);
  EXPECT_DOUBLE_EQ(d[2].end.x, 4.0);
  // A dash of length 0 draws dots, one a period.
  const auto dots = Dashes(HatchFamily{1.0, 0.0, 0.0, 0.0, {0.0, 1.0}}, 1.0, 0.5, 4.5);
  ASSERT_EQ(dots.size(), 4u);
  for (size_t i = 0; i < dots.size(); ++i) {
    EXPECT_DOUBLE_EQ(dots[i].beg.x, 1.0 + static_cast<double>(i));
    EXPECT_DOUBLE_EQ(dots[i].beg.x, dots[i].end.x);
  }
  // The x offset shifts the dashes along the line.
  const auto shifted = Dashes(HatchFamily{1.0, 0.0, 0.5, 0.0, {1.0, 1.0}}, 1.0, 0.0, 3.0);
  ASSERT_GE(shifted.size(), 2u);
  EXPECT_DOUBLE_EQ(shifted[0].beg.x, 0.5);
  EXPECT_DOUBLE_EQ(shifted[0].end.x, 1.5);
  EXPECT_DOUBLE_EQ(shifted[1].beg.x, 2.5);
  // A pattern too fine to walk is drawn as a solid line.
  const auto fine = Dashes(HatchFamily{1.0, 0.0, 0.0, 0.0, {1e-12, 1e-12}}, 1.0, 0.0, 100.0);
  ASSERT_EQ(fine.size(), 1u);
  EXPECT_DOUBLE_EQ(fine[0].end.x, 100.0);
}

// ---- Fill records ----------------------------------------------------------------------------------

struct FillBytes {
  std::vector<char> b;
  FillBytes(double spac, int16_t families, uint16_t flags = 1) : b(sizeof(FillRec), 0) {
    FillRec r{};
    r.head.length = static_cast<int32_t>(sizeof(FillRec));
    r.head.flags = flags;
    r.hSpac = spac;
    r.hLineNumb = families;
    std::memcpy(b.data(), &r, sizeof r);
  }
  void Family(double freq, double dir, std::vector<double> parts, float ox = 0, float oy = 0) {
    HatchLine l{};
    l.lFreq = freq;
    l.lDir = dir;
    l.lOffsetX = ox;
    l.lOffsetY = oy;
    l.lPartNumb = static_cast<int16_t>(parts.size());
    const size_t at = b.size();
    b.resize(at + sizeof l + parts.size() * 8);
    std::memcpy(b.data() + at, &l, sizeof l);
    if (!parts.empty()) std::memcpy(b.data() + at + sizeof l, parts.data(), parts.size() * 8);
    SetLength(static_cast<int32_t>(b.size()));
  }
  void SetLength(int32_t n) { std::memcpy(b.data(), &n, 4); }
  template <typename T>
  void Put(size_t at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }
};

TEST(ReadHatchFill, ReadsFamiliesAndRefusesDamagedRecords) {
  FillBytes good(0.01, 2);
  good.Family(1.0, 0.0, {});
  good.Family(2.0, kPi / 2, {0.5, 0.25});
  HatchFill f;
  ASSERT_TRUE(ReadHatchFill(good.b.data(), static_cast<int32_t>(good.b.size()), &f));
  ASSERT_EQ(f.families.size(), 2u);
  EXPECT_EQ(f.families[1].parts.size(), 2u);
  EXPECT_DOUBLE_EQ(f.families[1].parts[1], 0.25);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const size_t fam2 = sizeof(FillRec) + sizeof(HatchLine);
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  std::vector<Case> cases;
  {
    FillBytes r(0.01, 3);  // a family past the record
    r.Family(1.0, 0.0, {});
    r.Family(1.0, 0.0, {});
    cases.push_back({"family past the record", r.b});
  }
  {
    FillBytes r = good;  // part count past the record
    r.Put<int16_t>(fam2 + offsetof(HatchLine, lPartNumb), 3);
    cases.push_back({"part count past the record", r.b});
  }
  {
    FillBytes r = good;
    r.Put<int16_t>(fam2 + offsetof(HatchLine, lPartNumb), -1);
    cases.push_back({"negative part count", r.b});
  }
  {
    FillBytes r = good;
    r.Put<int16_t>(offsetof(FillRec, hLineNumb), -2);
    cases.push_back({"negative family count", r.b});
  }
  {
    FillBytes r = good;
    r.Put<double>(fam2 + sizeof(HatchLine) + 8, nan);
    cases.push_back({"NaN dash part", r.b});
  }
  {
    FillBytes r = good;
    r.Put<double>(fam2 + sizeof(HatchLine), -1.0);
    cases.push_back({"negative dash part", r.b});
  }
  {
    FillBytes r = good;
    r.Put<double>(sizeof(FillRec) + offsetof(HatchLine, lFreq), nan);
    cases.push_back({"NaN frequency", r.b});
  }
  {
    FillBytes r = good;
    r.Put<float>(sizeof(FillRec) + offsetof(HatchLine, lOffsetY), std::numeric_limits<float>::infinity());
    cases.push_back({"infinite offset", r.b});
  }
  {
    FillBytes r = good;
    r.Put<double>(offsetof(FillRec, hSpac), nan);
    cases.push_back({"NaN spacing", r.b});
  }
  {
    FillBytes r = good;
    r.SetLength(static_cast<int32_t>(r.b.size()) - 8);  // the length field cuts the last part off
    cases.push_back({"length field shorter than the families", r.b});
  }
  cases.push_back({"shorter than a fill", std::vector<char>(good.b.begin(), good.b.begin() + 79)});
  for (const Case& c : cases) {
    HatchFill out;
    out.families.resize(3);
    EXPECT_FALSE(ReadHatchFill(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &out)) << c.what;
    EXPECT_TRUE(out.families.empty()) << c.what;
  }
  // Only the bytes given are read, whatever the length field says.
  FillBytes longer = good;
  longer.SetLength(100000);
  EXPECT_FALSE(ReadHatchFill(longer.b.data(), static_cast<int32_t>(longer.b.size()) - 1, &f));
  EXPECT_TRUE(ReadHatchFill(longer.b.data(), static_cast<int32_t>(longer.b.size()), &f));
}

// ---- Families on a port ----------------------------------------------------------------------------

class HatchDrawTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitDrawProcs();
    ResetDisplayOptions();
    ResetScreenView();
    ResetDrawTarget();
    Clear();
    // 0.1 model units a pixel; pixel (0, 0) at model (0, 4.8).
    SetScreenMapping(0.1, 0.1, 0.0, 4.8);
    SetShownRect(Box{0.0, 0.0, 6.4, 4.8});
    tb::ForeColor(tb::blackColor);
  }
  void TearDown() override {
    ResetScreenView();
    QuickDrawTest::TearDown();
  }
  // Ink pixels in row v between columns h1 and h2 (exclusive).
  int InkInRow(int v, int h1, int h2) const {
    int n = 0;
    for (int h = h1; h < h2; ++h) n += IsInk(h, v) ? 1 : 0;
    return n;
  }
  int InkInColumn(int h, int v1, int v2) const {
    int n = 0;
    for (int v = v1; v < v2; ++v) n += IsInk(h, v) ? 1 : 0;
    return n;
  }
};

TEST_F(HatchDrawTest, FamilyDrawsLinesAtItsSpacing) {
  Poly sq;
  sq.Contour({{1.0, 1.0}, {4.0, 1.0}, {4.0, 4.0}, {1.0, 4.0}});
  HatchFill fill{1, 0.5, 0.0, {}};
  const HatchFamily horiz{1.0, 0.0, 0.0, 0.0, {}};
  HatchOutput out;
  EXPECT_TRUE(DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out));
  // Lines at y = 1.5, 2.0 ... 3.5 (model) are rows 33, 28, 23, 18, 13; y = 1 and 4 lie on the contour
  // edges (turning vertices, horizontal runs) and draw nothing.
  for (int v : {33, 28, 23, 18, 13}) EXPECT_EQ(InkInRow(v, 12, 38), 26) << v;
  EXPECT_EQ(InkInColumn(25, 0, 48), 5);
  // A vertical family (direction pi/2) on the same polygon.
  Clear();
  const HatchFamily vert{1.0, kPi / 2, 0.0, 0.0, {}};
  EXPECT_TRUE(DrwHatchFamily(sq.View(), fill, vert, nullptr, 0.0, 1.0, &out));
  EXPECT_EQ(InkInRow(25, 12, 38), 5);
}

TEST_F(HatchDrawTest, SpacingBelowOnePointFivePixelsFillsSolid) {
  Poly sq;
  sq.Contour({{1.0, 1.0}, {4.0, 1.0}, {4.0, 4.0}, {1.0, 4.0}});
  HatchFill fill{1, 0.14, 0.0, {}};  // 1.4 pixels
  const HatchFamily horiz{1.0, 0.0, 0.0, 0.0, {}};
  HatchOutput out;
  DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out);
  EXPECT_EQ(InkInColumn(25, 8, 38), 30);  // rows 8 .. 37 of the square, all black
  EXPECT_EQ(InkInColumn(25, 0, 48), 30);
  Clear();
  fill.spacing = 0.16;  // 1.6 pixels: lines
  DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out);
  EXPECT_LT(InkInColumn(25, 10, 38), 25);
  EXPECT_GT(InkInColumn(25, 10, 38), 10);
}

TEST_F(HatchDrawTest, SpacingNotAboveTheMinimumDrawsNothingAndEnds) {
  Poly sq;
  sq.Contour({{1.0, 1.0}, {4.0, 1.0}, {4.0, 4.0}, {1.0, 4.0}});
  gDrawTarget() = 4;  // off the screen: no solid fill instead
  for (double spac : {1e-9, 0.0, -0.5, 1e-300}) {
    HatchFill fill{1, spac, 0.0, {}};
    const HatchFamily horiz{1.0, 0.0, 0.0, 0.0, {}};
    tb::Handle segs = nullptr;
    int32_t n = 0;
    HatchOutput out;
    out.collect = true;
    out.segList = &segs;
    out.segCount = &n;
    EXPECT_TRUE(DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out)) << spac;
    EXPECT_EQ(n, 0) << spac;
    if (segs != nullptr) tb::DisposeHandle(segs);
  }
  gDrawTarget() = 0;
  EXPECT_TRUE(Ink().empty());
}

TEST_F(HatchDrawTest, PaperSpacingsScaleWithThePlan) {
  Poly sq;
  sq.Contour({{1.0, 1.0}, {4.0, 1.0}, {4.0, 4.0}, {1.0, 4.0}});
  CurDrawScale().denom = 100;
  HatchFill fill{0, 0.005, 0.0, {}};  // 5 mm of paper at 1:100: 0.5 model units
  const HatchFamily horiz{1.0, 0.0, 0.0, 0.0, {}};
  HatchOutput out;
  DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out);
  EXPECT_EQ(InkInColumn(25, 0, 48), 5);
  Clear();
  CurDrawScale().denom = 50;  // 0.25 model units: 1.25 .. 3.75
  DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out);
  EXPECT_EQ(InkInColumn(25, 0, 48), 11);
  Clear();
  fill.flags = 1;  // a model spacing ignores the scale
  fill.spacing = 1.0;
  DrwHatchFamily(sq.View(), fill, horiz, nullptr, 0.0, 1.0, &out);
  EXPECT_EQ(InkInColumn(25, 0, 48), 2);
}

// ---- Regions ---------------------------------------------------------------------------------------

TEST_F(HatchDrawTest, PolyToRgnCutsHolesAndKeepsContoursBeyondTheView) {
  Poly ring;
  ring.Contour({{-50.0, -50.0}, {50.0, -50.0}, {50.0, 50.0}, {-50.0, 50.0}});  // far beyond the view
  ring.Contour({{2.0, 2.0}, {2.0, 3.0}, {3.0, 3.0}, {3.0, 2.0}});
  tb::RgnHandle rgn = PolyToRgn(ring.View());
  ASSERT_NE(rgn, nullptr);
  EXPECT_TRUE(tb::PtInRgn(tb::Point{5, 5}, rgn));
  EXPECT_TRUE(tb::PtInRgn(tb::Point{40, 60}, rgn));
  EXPECT_FALSE(tb::PtInRgn(tb::Point{23, 25}, rgn));  // model (2.5, 2.5) is in the hole
  tb::DisposeRgn(rgn);
  FillPolySolid(ring.View(), 1);
  EXPECT_TRUE(IsInk(1, 1));
  EXPECT_FALSE(IsInk(25, 23));
}

// The region of a contour is what recording its pixel path gives, rectangles included (those are set
// without recording), and the pen ends where the path leaves it; the same when the caller gives the
// pixels of the points.
TEST_F(HatchDrawTest, PolyToRgnIsTheRegionOfItsRecordedPath) {
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    std::vector<Coord> clipped;  // the contour cut to the grown view, when it reaches past it
  };
  // 0.1 model units a pixel; the view box, grown by 4 pixels, runs from (-0.4, -0.4) to (6.8, 5.2).
  const Case cases[] = {
      {"square", {{1.0, 1.0}, {4.0, 1.0}, {4.0, 3.0}, {1.0, 3.0}}, {}},
      {"square clockwise from its top right", {{4.0, 3.0}, {4.0, 1.0}, {1.0, 1.0}, {1.0, 3.0}}, {}},
      {"square with repeated points", {{1.0, 1.0}, {1.0, 1.0}, {4.0, 1.0}, {4.0, 3.0}, {4.0, 3.0}, {1.0, 3.0}}, {}},
      {"one pixel", {{2.0, 2.0}, {2.1, 2.0}, {2.1, 2.1}, {2.0, 2.1}}, {}},
      {"corners on half pixels", {{1.05, 1.05}, {3.95, 1.05}, {3.95, 2.95}, {1.05, 2.95}}, {}},
      {"no width", {{2.0, 1.0}, {2.0, 1.0}, {2.0, 3.0}, {2.0, 3.0}}, {}},
      {"reaching past the view",
       {{-3.0, 2.0}, {9.0, 2.0}, {9.0, 8.0}, {-3.0, 8.0}},
       {{-0.4, 2.0}, {6.8, 2.0}, {6.8, 5.2}, {-0.4, 5.2}}},
      {"point on an edge", {{1.0, 1.0}, {2.5, 1.0}, {4.0, 1.0}, {4.0, 3.0}, {1.0, 3.0}}, {}},
      {"skewed", {{1.0, 1.0}, {4.0, 1.2}, {4.0, 3.0}, {1.0, 3.0}}, {}},
      {"bow tie of axis edges", {{1.0, 1.0}, {4.0, 1.0}, {1.0, 3.0}, {4.0, 3.0}}, {}},
      {"ell", {{1.0, 1.0}, {4.0, 1.0}, {4.0, 2.0}, {2.0, 2.0}, {2.0, 3.0}, {1.0, 3.0}}, {}},
  };
  for (const Case& c : cases) for (const bool givenPix : {false, true}) {
    Poly poly;
    poly.Contour(c.pts);
    const FillPolygon view = poly.View();
    std::vector<tb::Point> pix(static_cast<size_t>(view.nPoints) + 1);
    for (int32_t i = 1; i <= view.nPoints; ++i) pix[static_cast<size_t>(i)] = CoordToPt(view.coords[i]);
    tb::MoveTo(60, 40);
    tb::RgnHandle rgn = tb::NewRgn();
    PolyToRgnIn(view, rgn, givenPix ? pix.data() : nullptr);
    SCOPED_TRACE(givenPix ? "pixels given" : "pixels made");
    ASSERT_NE(rgn, nullptr) << c.name;
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    const tb::Point penAfter = port->pnLoc;
    // The reference: the contour, cut to the grown view, recorded as lines.
    const std::vector<Coord>& clipped = c.clipped.empty() ? c.pts : c.clipped;
    tb::RgnHandle want = tb::NewRgn();
    tb::OpenRgn();
    const tb::Point start = CoordToPt(clipped.front());
    tb::MoveTo(start.h, start.v);
    for (size_t i = 1; i < clipped.size(); ++i) {
      const tb::Point q = CoordToPt(clipped[i]);
      tb::LineTo(q.h, q.v);
    }
    tb::LineTo(start.h, start.v);
    tb::CloseRgn(want);
    EXPECT_TRUE(tb::EqualRgn(rgn, want)) << c.name;
    const tb::Size size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(rgn));
    ASSERT_EQ(size, tb::GetHandleSize(reinterpret_cast<tb::Handle>(want))) << c.name;
    EXPECT_EQ(std::memcmp(*rgn, *want, static_cast<size_t>(size)), 0) << c.name << ": the same bytes";
    if (c.clipped.empty()) {
      EXPECT_EQ(penAfter.h, start.h) << c.name;
      EXPECT_EQ(penAfter.v, start.v) << c.name;
    }
    tb::DisposeRgn(rgn);
    tb::DisposeRgn(want);
  }
}

TEST_F(HatchDrawTest, TextFrameIsTheTurnedAdvanceAndHeight) {
  tb::TextSize(12);
  tb::PolyHandle poly = TextFramePoly("abc", 3, tb::Point{20, 10}, 0.0, 1.0);  // turned by 90 degrees
  ASSERT_NE(poly, nullptr);
  const tb::Rect b = (*poly)->polyBBox;
  const int16_t w = tb::TextWidth("abc", 0, 3);
  EXPECT_EQ(b.left, 10 - 12);
  EXPECT_EQ(b.right, 10);
  EXPECT_EQ(b.bottom, 20 - 0);
  EXPECT_EQ(b.top, 20 - w);
  tb::KillPoly(poly);
}

}  // namespace

}  // namespace poly_clip_test
