// The section polygon collection: edge pens by face, the seam merge of horizontal edges between
// pieces of one element, the corner bands of a two-skin wall corner, the element filter and an
// append that cannot grow the arrays.
#include "views3d/output/sect_polys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolbox/memory.h"
#include "support/test_output.h"

namespace sect_polys_test {

namespace {

// One fill as the flush handed it over, copied by value so a test can look at it after the flush.
// The vector counts from 0, so pts[0] is the callback's coords[1].
struct FillCall {
  int16_t pen;
  int32_t elemId;
  uint8_t dirCode;
  std::vector<Coord> pts;  // 1..nPoints
};
// The element id is no argument of the line callback; RecordLine takes it from CurBodyElemId()
// while the callback runs.
struct LineCall {
  int16_t pen;
  int32_t elemId;
  double x1, y1, x2, y2;
};
struct Recorder {
  std::vector<FillCall> fills;
  std::vector<LineCall> lines;
};

// Gets the Recorder back through the untyped context pointer. coords counts from 1, so slot 0 is
// skipped. Answering 0 lets the flush go on.
int16_t RecordFill(void* ctx, const SectFillOut* f) {
  FillCall c{f->pen, f->elemId, f->dirCode, {}};
  for (int32_t k = 1; k <= f->nPoints; ++k) c.pts.push_back(f->coords[k]);
  static_cast<Recorder*>(ctx)->fills.push_back(c);
  return 0;
}

int16_t RecordLine(void* ctx, Line* rec, double x1, double y1, double x2, double y2) {
  uint8_t pen = 0;
  // The pen is read as the first byte of the Line record, so a recorded line pen lies in 0..255.
  std::memcpy(&pen, rec, 1);
  static_cast<Recorder*>(ctx)->lines.push_back(LineCall{pen, CurBodyElemId(), x1, y1, x2, y2});
  return 0;
}

// A closed rectangle in the shared polygon form.
struct Poly {
  // Counts from 1: slot 0 is a filler that belongs to no contour.
  std::vector<Coord> pts;
  // Starts with 0, then holds the index of each contour's last point. Contour c runs from ends[c -
  // 1] + 1 to ends[c].
  std::vector<int32_t> ends;
};
// Runs counterclockwise from the lower left corner and repeats the first point at the end. For x0
// < x1 and y0 < y1, edge 1 is the bottom, 2 the right side, 3 the top and 4 the left side; the
// expected pens below rely on this order.
Poly Rect(double x0, double y0, double x1, double y1) {
  return Poly{{{0, 0}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {0, 5}};
}

// The result points into the vectors of p and does not own them, so p must live until AddSectPoly
// has returned. A temporary Rect will do when both calls stand in one expression.
SectPolyInput Input(const Poly& p, int32_t elemId) {
  SectPolyInput in;
  in.pen = 4;
  in.defaultEdgePen = 3;
  in.layer = 2;
  in.kind = 1;
  in.elemId = elemId;
  // The leading 0 is not a contour: {0, 5} gives one contour, {0, 5, 9} gives two.
  in.nContours = static_cast<int32_t>(p.ends.size()) - 1;
  in.ends = p.ends.data();
  in.nPoints = p.ends.back();
  in.coords = p.pts.data();
  return in;
}

// The shoelace sum over a ring that repeats its first point, so no wrap-around term is needed. The
// absolute value makes the direction of the ring irrelevant. A 2 by 1 rectangle sums to 4 and
// gives 2.
double Area(const std::vector<Coord>& pts) {
  double a = 0;
  for (size_t k = 0; k + 1 < pts.size(); ++k) a += pts[k].x * pts[k + 1].y - pts[k + 1].x * pts[k].y;
  return std::fabs(a) / 2;
}

// The stretches of lines on y = level, as (lo, hi) pairs sorted.
std::vector<std::pair<double, double>> OnLevel(const Recorder& r, double level) {
  std::vector<std::pair<double, double>> out;
  for (const LineCall& l : r.lines) {
    if (std::fabs(l.y1 - level) < 1e-9 && std::fabs(l.y2 - level) < 1e-9) {
      // A top edge runs right to left and a bottom edge left to right, so the ends are put in
      // order before stretches are compared.
      out.emplace_back(std::min(l.x1, l.x2), std::max(l.x1, l.x2));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The collection, the element filter and the memory hook are reached through free functions and
// shared by all the tests here, so each test starts from an empty collection with the filter at 0
// and leaves them that way.
class SectPolys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitSectPolys(), 0);
    SectElemFilter() = 0;
  }
  void TearDown() override {
    // Taken off first, so that a test which stopped early with the failing hook set does not hand
    // it on to the next one.
    tb::SetMemFaultHook(nullptr);
    SectElemFilter() = 0;
    FreeSectPolys();
  }
  // Runs the whole output step into a fresh Recorder. The collection can still be read afterwards:
  // the corner tests look up the resulting bands with GetSectPoly.
  Recorder Flush() {
    Recorder r;
    EXPECT_EQ(FlushSectPolys(1, RecordFill, RecordLine, &r), 0);
    return r;
  }
};

TEST_F(SectPolys, EdgePensFollowTheFacesTheEdgesLieOn) {
  struct Case {
    const char* what;
    int16_t t, u, e;
    Poly poly;
    std::vector<int16_t> pens;  // edges 1..n-1
    uint8_t dirCode;
  };
  // Direction (0, 1), t = 1, u = 0: the t face is y = 1, the -u face y = 0.
  const std::vector<Case> cases = {
      {"all three pens", 7, 8, 9, Rect(0, 0, 2, 1), {8, 9, 7, 9}, 2},
      {"only the t pen", 7, 0, 0, Rect(0, 0, 2, 1), {3, 3, 7, 3}, 2},
      {"no pen above 0", 0, -1, 0, Rect(0, 0, 2, 1), {3, 3, 3, 3}, 2},
      {"only one face found", 7, 8, 9, Rect(0, 0.5, 2, 1), {9, 9, 7, 9}, 0},
      {"short edge on the t face",
       7,
       8,
       9,
       Poly{{{0, 0}, {0, 0}, {2, 0}, {2, 1}, {0.000005, 1}, {0, 1}, {0, 0}}, {0, 6}},
       {8, 9, 7, 3, 9},
       2},
  };
  // With the first case, edge 1 lies on y = 0 and takes 8, edge 3 lies on y = 1 and takes 7, and
  // the two sides take the end pen 9. Starting at y = 0.5 instead, the bottom edge lies on neither
  // face and takes 9 too. An edge 0.000005 long keeps the default pen 3 even on the t face.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the polygon just added has index 1.
    ASSERT_EQ(InitSectPolys(), 0);
    SectPolyInput in = Input(c.poly, 1);
    in.facePenT = c.t;
    in.facePenU = c.u;
    in.endPen = c.e;
    in.dirY = 1;
    in.t = 1;
    ASSERT_EQ(AddSectPoly(in), 0);
    for (size_t j = 0; j < c.pens.size(); ++j) EXPECT_EQ(SectEdgePen(1, static_cast<int32_t>(j) + 1), c.pens[j]) << j;
    SectPolyView v{};
    ASSERT_TRUE(GetSectPoly(1, &v));
    // The code follows the faces found, not the pens: it is 2 even where no face pen is above 0,
    // and 0 where one face has no edge on it.
    EXPECT_EQ(v.dirCode, c.dirCode);
    // Comes from the face distances, not from the outline: the case that is 0.5 high still answers
    // 1.
    EXPECT_DOUBLE_EQ(v.thickness, 1.0);
  }
}

// Edge k runs from point k to point k + 1 across the whole point list, so the step from point 5 to
// point 6 would join the outer ring to the hole. It gets pen 0 and draws nothing, leaving 4 + 3 =
// 7 lines.
TEST_F(SectPolys, NoEdgeJoinsTwoContours) {
  Poly p{{{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 1}}, {0, 5, 9}};
  ASSERT_EQ(AddSectPoly(Input(p, 1)), 0);
  EXPECT_EQ(SectEdgePen(1, 4), 3);
  EXPECT_EQ(SectEdgePen(1, 5), 0);  // from the outer contour's last point to the hole's first
  EXPECT_EQ(SectEdgePen(1, 6), 3);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_EQ(r.lines.size(), 7u);
}

TEST_F(SectPolys, ContoursThatDoNotFitThePointsAreRefused) {
  Poly p = Rect(0, 0, 1, 1);
  p.ends = {0, 9};  // past the points
  SectPolyInput in = Input(p, 1);
  // Set by hand, because Input would take the bad last end, 9, as the number of points and the two
  // would agree.
  in.nPoints = 5;
  EXPECT_EQ(AddSectPoly(in), -1111);
  Poly q = Rect(0, 0, 1, 1);
  // The first entry has to be 0; here it is 1, while the last still fits the points.
  q.ends = {1, 5};
  EXPECT_EQ(AddSectPoly(Input(q, 1)), -1111);
  EXPECT_EQ(SectPolyCount(), 0);
  EXPECT_EQ(SectPointCount(), 0);
}

// The top of a covers x 0 to 2 on y = 1 and the bottom of b covers 1 to 3. The common stretch 1 to
// 2 goes from both, leaving 0 to 1 and 2 to 3. Both edges survive shortened, so the count stays 4
// + 4 = 8.
TEST_F(SectPolys, SeamBetweenTwoPiecesOfOneElementLosesTheCommonStretch) {
  const Poly a = Rect(0, 0, 2, 1), b = Rect(1, 1, 3, 2);
  SectPolyInput ia = Input(a, 7), ib = Input(b, 7);
  ia.composite = ib.composite = 1;
  ASSERT_EQ(AddSectPoly(ia), 0);
  ASSERT_EQ(AddSectPoly(ib), 0);
  const Recorder r = Flush();
  EXPECT_EQ(r.fills.size(), 2u);
  const auto seam = OnLevel(r, 1);
  ASSERT_EQ(seam.size(), 2u);
  EXPECT_NEAR(seam[0].first, 0, 1e-12);
  EXPECT_NEAR(seam[0].second, 1, 1e-12);
  EXPECT_NEAR(seam[1].first, 2, 1e-12);
  EXPECT_NEAR(seam[1].second, 3, 1e-12);
  for (const LineCall& l : r.lines) EXPECT_EQ(l.elemId, 7);
  EXPECT_EQ(r.lines.size(), 8u);
}

TEST_F(SectPolys, SeamOfEqualExtentVanishes) {
  const Poly a = Rect(0, 0, 2, 1), b = Rect(0, 1, 2, 2);
  SectPolyInput ia = Input(a, 7), ib = Input(b, 7);
  ia.composite = ib.composite = 1;
  ASSERT_EQ(AddSectPoly(ia), 0);
  ASSERT_EQ(AddSectPoly(ib), 0);
  const Recorder r = Flush();
  EXPECT_TRUE(OnLevel(r, 1).empty());
  EXPECT_EQ(OnLevel(r, 0).size(), 1u);
  EXPECT_EQ(OnLevel(r, 2).size(), 1u);
  // Both seam edges go completely: 4 + 4 - 2 = 6.
  EXPECT_EQ(r.lines.size(), 6u);
}

// Each case breaks one condition of the merge: the shared edge is upright, the element ids differ,
// or the edge pens are 3 and 5. All eight edges are then drawn.
TEST_F(SectPolys, SeamsAreKeptAcrossElementsPensAndVerticals) {
  struct Case {
    const char* what;
    Poly b;
    int32_t elemB;
    int16_t penB;
    size_t lines;
  };
  const std::vector<Case> cases = {
      {"vertical seam", Rect(2, 0, 4, 1), 7, 3, 8},
      {"other element", Rect(0, 1, 2, 2), 8, 3, 8},
      {"other pen", Rect(0, 1, 2, 2), 7, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(InitSectPolys(), 0);
    const Poly a = Rect(0, 0, 2, 1);
    SectPolyInput ia = Input(a, 7), ib = Input(c.b, c.elemB);
    ia.composite = ib.composite = 1;
    ib.defaultEdgePen = c.penB;
    ASSERT_EQ(AddSectPoly(ia), 0);
    ASSERT_EQ(AddSectPoly(ib), 0);
    const Recorder r = Flush();
    EXPECT_EQ(r.lines.size(), c.lines);
  }
}

// A two-skin wall piece standing on the left (skins side by side in x, 0.25 and 0.5 wide) under a
// piece that runs across the top: the lower row turns into the corner bands of its mode 2.
struct Corner {
  Poly skinA = Rect(0, 0, 0.25, 1), skinB = Rect(0.25, 0, 0.75, 1), top = Rect(0, 1, 1, 1.2);
};

// All three pieces belong to element 9 and are added in the order skin A, skin B, top, so skin A
// is the first of the lower row. The thickness given is separate from the drawn width, which lets
// a test make them disagree. A failing ASSERT leaves this helper, not the test that called it.
void AddCorner(const Corner& c, double thicknessA, double thicknessB = 0.5) {
  SectPolyInput a = Input(c.skinA, 9), b = Input(c.skinB, 9), t = Input(c.top, 9);
  for (SectPolyInput* in : {&a, &b, &t}) {
    in->composite = 1;
    in->skinCount = 2;
    in->facePenT = 11;
    in->facePenU = 12;
    in->endPen = 13;
  }
  a.skinIndex = 1;
  a.t = thicknessA;
  b.skinIndex = 2;
  b.t = thicknessB;
  t.skinIndex = 1;
  t.t = 0.2;
  ASSERT_EQ(AddSectPoly(a), 0);
  ASSERT_EQ(AddSectPoly(b), 0);
  ASSERT_EQ(AddSectPoly(t), 0);
}

// Compares point by point, so the same ring begun at another corner or run the other way does not
// match.
bool SamePoints(const std::vector<Coord>& got, const std::vector<Coord>& want) {
  if (got.size() != want.size()) return false;
  for (size_t k = 0; k < got.size(); ++k) {
    if (std::fabs(got[k].x - want[k].x) > 1e-9 || std::fabs(got[k].y - want[k].y) > 1e-9) return false;
  }
  return true;
}

TEST_F(SectPolys, CornerOfATwoSkinWallBecomesMitredBands) {
  AddCorner(Corner{}, 0.25);
  ASSERT_TRUE(SectHasComposite());
  ASSERT_TRUE(SectHasSkins());
  const Recorder r = Flush();
  // The top row is left as it was; skin A gives two legs, skin B a leg and a triangle.
  ASSERT_EQ(r.fills.size(), 5u);
  // Skin A turns the corner along the mitre from (0, 0) to (0.25, 0.25). Its legs cover 0.21875
  // and 0.15625, the triangle of skin B 0.125 and the remaining leg 0.25, together the 0.75 of the
  // lower row.
  const std::vector<Coord> legA1 = {{0.25, 0.25}, {0.25, 1}, {0, 1}, {0, 0}, {0.25, 0.25}};
  const std::vector<Coord> legA2 = {{0, 0}, {0.75, 0}, {0.75, 0.25}, {0.25, 0.25}, {0, 0}};
  const std::vector<Coord> triB = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.25}};
  int found = 0;
  double rowArea = 0;
  for (const FillCall& f : r.fills) {
    if (SamePoints(f.pts, legA1)) {
      EXPECT_EQ(f.dirCode, 0);
      ++found;
    }
    if (SamePoints(f.pts, legA2)) {
      EXPECT_EQ(f.dirCode, 1);
      ++found;
    }
    if (SamePoints(f.pts, triB)) {
      EXPECT_EQ(f.dirCode, 1);
      ++found;
    }
    EXPECT_EQ(f.pen, 4);
    // The top piece starts with two points on y = 1 and is left out. Looking at two points keeps a
    // band that merely begins on that level.
    if (f.pts[0].y < 1 - 1e-9 || f.pts[1].y < 1 - 1e-9) rowArea += Area(f.pts);
  }
  EXPECT_EQ(found, 3);
  // The bands cover the lower row exactly.
  EXPECT_NEAR(rowArea, 0.75, 1e-9);
  // The legs' edges: U, E, F then the hidden mitre.
  int32_t legIndex = 0;
  for (int32_t i = 1; i <= SectPolyCount(); ++i) {
    SectPolyView v{};
    ASSERT_TRUE(GetSectPoly(i, &v));
    // Bands carry skinCount -1, while the polygons from AddCorner carry 2. The first band with
    // five points and dirCode 0 is taken.
    if (v.pen != 0 && v.skinCount == -1 && v.nPoints == 5 && v.dirCode == 0 && legIndex == 0) legIndex = i;
  }
  ASSERT_NE(legIndex, 0);
  // Read against legA1: the inner side x = 0.25, the top, the outer side x = 0, then the mitre,
  // which has pen 0 so that no line shows between the two legs.
  EXPECT_EQ(SectEdgePen(legIndex, 1), 12);
  EXPECT_EQ(SectEdgePen(legIndex, 2), 13);
  EXPECT_EQ(SectEdgePen(legIndex, 3), 11);
  EXPECT_EQ(SectEdgePen(legIndex, 4), 0);
}

// The corner bands by an outside reader (python3-shapely): the fills cover what the polygons added
// covered, and no two of them overlap. Answers "area-in area-out largest-overlap" or nothing.
std::string ShapelyCornerCheck(const std::vector<std::vector<Coord>>& in, const std::vector<std::vector<Coord>>& out) {
  const std::string data = TestOutputPath("sect_polys_corner.txt");
  {
    // The stream lives in its own block so that the file is flushed and closed before the script
    // opens it.
    std::ofstream f(data);
    // 17 significant digits bring a double back unchanged, so the comparison is not blurred by the
    // text file.
    f.precision(17);
    for (const auto* set : {&in, &out}) {
      for (const auto& ring : *set) {
        f << (set == &in ? "in" : "out");
        for (const Coord& c : ring) f << ' ' << c.x << ' ' << c.y;
        f << '\n';
      }
    }
  }
  const std::string cmd =
      "/usr/bin/python3 -c 'import sys\nfrom shapely.geometry import Polygon\nfrom shapely.ops import unary_union\n"
      "ins, outs = [], []\nfor l in open(sys.argv[1]):\n    w = l.split()\n    v = [float(x) for x in w[1:]]\n"
      "    p = Polygon(list(zip(v[0::2], v[1::2])))\n    (ins if w[0] == \"in\" else outs).append(p)\n"
      "ov = max([a.intersection(b).area for i, a in enumerate(outs) for b in outs[i + 1:]] + [0.0])\n"
      "print(\"%.12f %.12f %.12f\" % (unary_union(ins).area, unary_union(outs).area, ov))' '" +
      data + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return "";
  char buf[256] = "";
  // Stays empty when the script prints nothing; the caller's sscanf then reads fewer than three
  // numbers and the test fails.
  std::string answer = fgets(buf, sizeof buf, pipe) != nullptr ? buf : "";
  pclose(pipe);
  return answer;
}

TEST_F(SectPolys, CornerBandsKeepTheCornersAreaAndDoNotOverlapByAnOutsideReader) {
  if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-shapely missing";
  // 0.5 equals the drawn width of skin B and gives the mitred bands; 0.625 exceeds it and gives
  // the clamped band.
  for (double thicknessB : {0.5, 0.625}) {
    SCOPED_TRACE(thicknessB);
    FreeSectPolys();
    ASSERT_EQ(InitSectPolys(), 0);
    const Corner c;
    AddCorner(c, 0.25, thicknessB);
    const Recorder r = Flush();
    std::vector<std::vector<Coord>> in, out;
    // Drops the filler in slot 0, which would otherwise become a corner of the ring.
    for (const Poly* p : {&c.skinA, &c.skinB, &c.top}) in.emplace_back(p->pts.begin() + 1, p->pts.end());
    for (const FillCall& f : r.fills) out.push_back(f.pts);
    ASSERT_FALSE(out.empty());
    double areaIn = -1, areaOut = -2, overlap = 1;
    ASSERT_EQ(std::sscanf(ShapelyCornerCheck(in, out).c_str(), "%lf %lf %lf", &areaIn, &areaOut, &overlap), 3);
    EXPECT_NEAR(areaOut, areaIn, 1e-9);
    EXPECT_LT(overlap, 1e-9);
  }
}

// The mirrored corner: skin A stands at x 0.75 to 1, so the mitre runs from (1, 0) to (0.75, 0.25)
// and the second leg goes left.
TEST_F(SectPolys, CornerOnTheRightIsWalkedFromTheRight) {
  Corner c;
  c.skinA = Rect(0.75, 0, 1, 1);
  c.skinB = Rect(0.25, 0, 0.75, 1);
  AddCorner(c, 0.25);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 5u);
  const std::vector<Coord> legA1 = {{1, 0}, {1, 1}, {0.75, 1}, {0.75, 0.25}, {1, 0}};
  const std::vector<Coord> legA2 = {{0.75, 0.25}, {0.25, 0.25}, {0.25, 0}, {1, 0}, {0.75, 0.25}};
  int found = 0;
  double rowArea = 0;
  for (const FillCall& f : r.fills) {
    if (SamePoints(f.pts, legA1)) {
      EXPECT_EQ(f.dirCode, 0);
      ++found;
    }
    if (SamePoints(f.pts, legA2)) {
      // The corner on the left has 1 here. In an unsigned byte, 255 has the same bits as -1.
      EXPECT_EQ(f.dirCode, 255);
      ++found;
    }
    if (f.pts[0].y < 1 - 1e-9 || f.pts[1].y < 1 - 1e-9) rowArea += Area(f.pts);
  }
  EXPECT_EQ(found, 2);
  EXPECT_NEAR(rowArea, 0.75, 1e-9);
}

// A band 0.625 thick starting at 0.25 would reach 0.875, past the row's right side at 0.75. Skin B
// then comes out as one polygon instead of a leg and a triangle, so there are four fills, not
// five.
TEST_F(SectPolys, BandPastTheRowIsClampedIntoOnePolygon) {
  AddCorner(Corner{}, 0.25, 0.625);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 4u);
  const std::vector<Coord> bandB = {{0.75, 0.875}, {0.75, 1}, {0.25, 1}, {0.25, 0.25}, {0.75, 0.25}, {0.75, 0.875}};
  double rowArea = 0;
  bool foundB = false;
  for (const FillCall& f : r.fills) {
    if (SamePoints(f.pts, bandB)) foundB = true;
    if (f.pts[0].y < 1 - 1e-9 || f.pts[1].y < 1 - 1e-9) rowArea += Area(f.pts);
  }
  EXPECT_TRUE(foundB);
  EXPECT_NEAR(rowArea, 0.75, 1e-9);
  // On the clamped band the U face's pen is the end pen, the dropped point's pen goes to the one kept.
  int32_t bandIndex = 0;
  for (int32_t i = 1; i <= SectPolyCount(); ++i) {
    SectPolyView v{};
    ASSERT_TRUE(GetSectPoly(i, &v));
    if (v.pen != 0 && v.skinCount == -1 && v.nPoints == 6) bandIndex = i;
  }
  ASSERT_NE(bandIndex, 0);
  // In the order of bandB's points: the short piece of the right side and the top take 13, the two
  // sides towards skin A take 11, and the rest of the right side takes 13.
  const int16_t want[5] = {13, 13, 11, 11, 13};
  for (int32_t j = 1; j <= 5; ++j) EXPECT_EQ(SectEdgePen(bandIndex, j), want[j - 1]) << j;
}

// A thickness of 0 for skin A takes the whole lower row away, skin B included although it has 0.5.
// The top piece is the one fill left.
TEST_F(SectPolys, RowWhoseFirstItemHasNoThicknessIsRemoved) {
  AddCorner(Corner{}, 0);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_NEAR(r.fills[0].pts[0].y, 1, 1e-12);
}

// The polygon is marked as composite with two skins but has no partner to form a corner with. It
// comes out unchanged and no band is added to the collection.
TEST_F(SectPolys, SinglePieceOfACompositeIsNotCornerMerged) {
  const Poly p = Rect(0, 0, 0.3, 1);
  SectPolyInput in = Input(p, 9);
  in.composite = 1;
  in.skinCount = 2;
  in.t = 0.3;
  ASSERT_EQ(AddSectPoly(in), 0);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_TRUE(SamePoints(r.fills[0].pts, {{0, 0}, {0.3, 0}, {0.3, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(SectPolyCount(), 1);
}

TEST_F(SectPolys, ElementFilterKeepsOtherElementsOut) {
  ASSERT_EQ(AddSectPoly(Input(Rect(0, 0, 1, 1), 5)), 0);
  ASSERT_EQ(AddSectPoly(Input(Rect(2, 0, 3, 1), 6)), 0);
  // Set after both polygons were added, so the filter works when flushing and does not keep
  // anything from being collected.
  SectElemFilter() = 6;
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_EQ(r.fills[0].elemId, 6);
  ASSERT_EQ(r.lines.size(), 4u);
  for (const LineCall& l : r.lines) {
    EXPECT_EQ(l.elemId, 6);
    EXPECT_GE(std::min(l.x1, l.x2), 2.0);
  }
}

// Refuses whatever the kind of call or the size asked for, so an append gets through with the hook
// set if it fits the room already there.
tb::MemFault FailEveryAllocation(tb::MemCall, tb::Size) { return tb::MemFault::kFail; }

TEST_F(SectPolys, AppendThatCannotGrowLeavesTheCollectionAsItWas) {
  ASSERT_EQ(AddSectPoly(Input(Rect(0, 0, 1, 1), 5)), 0);
  const int32_t polys = SectPolyCount(), points = SectPointCount(), ends = SectEndCount();
  // More points than the points array has room for: the polygon record and its ends fit, the points
  // do not.
  Poly big;
  // The filler, 150 points on an arc and the repeated first point make 152 entries, so the contour
  // ends at 151.
  big.pts.push_back({0, 0});
  for (int k = 0; k < 150; ++k) big.pts.push_back({std::cos(k * 0.04), std::sin(k * 0.04)});
  big.pts.push_back(big.pts[1]);
  big.ends = {0, 151};
  tb::SetMemFaultHook(FailEveryAllocation);
  EXPECT_EQ(AddSectPoly(Input(big, 6)), -1111);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(SectPolyCount(), polys);
  EXPECT_EQ(SectPointCount(), points);
  EXPECT_EQ(SectEndCount(), ends);
  // The collection goes on as if the call had not been made.
  ASSERT_EQ(AddSectPoly(Input(Rect(2, 0, 3, 1), 7)), 0);
  const Recorder r = Flush();
  ASSERT_EQ(r.fills.size(), 2u);
  EXPECT_EQ(r.fills[0].elemId, 5);
  EXPECT_EQ(r.fills[1].elemId, 7);
  // The right coordinates show that the new polygon's points and ends were not shifted by
  // leftovers of the refused one.
  EXPECT_TRUE(SamePoints(r.fills[1].pts, {{2, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0}}));
  EXPECT_EQ(r.lines.size(), 8u);
}

TEST_F(SectPolys, CallbackFailureIsReported) {
  ASSERT_EQ(AddSectPoly(Input(Rect(0, 0, 1, 1), 5)), 0);
  // Refuses with -5, but the flush answers its own -1111 and does not pass the callback's code on.
  // No fill callback is given, so the refusal comes from the lines.
  auto refuse = [](void*, Line*, double, double, double, double) -> int16_t { return -5; };
  EXPECT_EQ(FlushSectPolys(1, nullptr, refuse, nullptr), -1111);
}

}  // namespace

}  // namespace sect_polys_test
