// Polygon lists cut by a line, clipped to a box and to a strip: what is kept, the pieces a cut leaves,
// the line's pieces inside the polygons, the refusals, and the areas against an independent
// geometry library (python3-shapely) for random polygons with holes.
#include "geom/poly_line_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_output.h"

namespace poly_line_clip_test {

namespace {

// Shoelace sum over contour m, counted from 1. contourEnds[m] is the index of the contour's last
// point and contourEnds[m - 1] that of the contour before it, so entry 0 stands ahead of the first
// contour.
double ContourArea(const PolyList& p, int32_t m) {
  double s = 0.0;
  // Stops one short of the end because each step also reads point i + 1; the repeated first point
  // supplies the closing edge. A unit square at the origin gives 0 + 1 + 1 + 0 = 2, halved to 1.
  for (int32_t i = p.contourEnds[static_cast<size_t>(m - 1)] + 1; i < p.contourEnds[static_cast<size_t>(m)]; i++) {
    const Coord& a = p.points[static_cast<size_t>(i)];
    const Coord& b = p.points[static_cast<size_t>(i + 1)];
    s += a.x * b.y - b.x * a.y;
  }
  return std::fabs(s) / 2.0;
}

// Outlines less holes, whatever the contours' orientation.
double Area(const PolyList& p) {
  double a = 0.0;
  for (int32_t k = 1; k <= p.PolyCount(); k++) {
    // polyEnds indexes contours the way contourEnds indexes points: polygon k owns contours c0 to
    // c1, its outline first and its holes after it.
    const int32_t c0 = p.polyEnds[static_cast<size_t>(k - 1)] + 1, c1 = p.polyEnds[static_cast<size_t>(k)];
    a += ContourArea(p, c0);
    for (int32_t m = c0 + 1; m <= c1; m++) a -= ContourArea(p, m);
  }
  return a;
}

// The flag is true for index 0 only, so all the contours passed in form one polygon, the later
// ones being its holes.
PolyList Polygon(const std::vector<std::vector<Coord>>& contours) {
  PolyList p;
  for (size_t i = 0; i < contours.size(); i++) p.AddContour(contours[i], i == 0);
  return p;
}

PolyList Rect(double x0, double y0, double x1, double y1) { return Polygon({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}); }

// A U: outer 3 x 3, legs 1 wide rising from a base 1 deep.
std::vector<Coord> UShape() { return {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}; }

// A comb of n teeth (1 wide, 1 apart, 2 high) on a base 1 deep.
std::vector<Coord> Comb(int n) {
  std::vector<Coord> c{{0, 0}, {2.0 * n - 1, 0}};
  // Teeth are traced from right to left to keep the ring counter-clockwise. For n = 5 the base
  // ends at x = 9 and the first tooth adds (9, 3), (8, 3), (8, 1), (7, 1).
  for (int t = n - 1; t >= 0; t--) {
    c.push_back({2.0 * t + 1, 3});
    c.push_back({2.0 * t, 3});
    // The tooth at x = 0 has no gap to its left; the closing edge from (0, 3) down to (0, 0)
    // finishes the ring.
    if (t > 0) {
      c.push_back({2.0 * t, 1});
      c.push_back({2.0 * t - 1, 1});
    }
  }
  return c;
}

struct Segments {
  std::vector<std::pair<Coord, Coord>> got;
  int32_t lastV4 = 0;
  double Length() const {
    double s = 0.0;
    for (const auto& g : got) s += std::hypot(g.second.x - g.first.x, g.second.y - g.first.y);
    return s;
  }
};

// v1 is the Segments object given to the sink. The end points are copied, so nothing here depends
// on how long beg and end stay valid.
void Collect(void* v1, void*, int32_t, int32_t v4, const Coord* beg, const Coord* end) {
  auto* s = static_cast<Segments*>(v1);
  s->got.emplace_back(*beg, *end);
  s->lastV4 = v4;
}

TEST(CutPolyByLineKeep, KeepsTheKeptSideOfEveryPolygon) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::vector<Coord>>> polys;  // polygons, each its contours
    // Coefficients a, b, c; the side with a x + b y <= c is kept, so {0, -1, -2} keeps y >= 2.
    double line[3];
    int16_t result;
    int32_t pieces;
    double area;
  };
  // For y <= 2 the U keeps its 3 x 1 base and a 1 x 1 stub of each leg, 3 + 2 = 5 in one piece.
  // The holed square keeps 4 x 2 less 2 x 1 = 6, the hole having become a notch in the outline.
  const std::vector<Case> cases = {
      {"a square touching the line from the kept side", {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, {1, 0, 1.000001}, kKeepAll, 1, 1.0},
      {"a square wholly on the removed side", {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}, {1, 0, -1}, kKeepNothing, 0, 0.0},
      {"a U cut across both legs, tops kept", {{UShape()}}, {0, -1, -2}, kKeepCut, 2, 2.0},
      {"a U cut across both legs, base kept", {{UShape()}}, {0, 1, 2}, kKeepCut, 1, 5.0},
      {"a comb of five teeth cut across", {{Comb(5)}}, {0, -1, -2}, kKeepCut, 5, 5.0},
      {"a square with a hole cut through the hole", {{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}},
       {0, 1, 2}, kKeepCut, 1, 6.0},
      {"a clockwise square cut in half", {{{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}}, {1, 0, 1}, kKeepCut, 1, 2.0},
      {"two squares, one kept whole and one cut", {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {{{2, 0}, {4, 0}, {4, 1}, {2, 1}}}},
       {1, 0, 3}, kKeepCut, 2, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyList in;
    for (const auto& poly : c.polys) {
      for (size_t i = 0; i < poly.size(); i++) in.AddContour(poly[i], i == 0);
    }
    // Taken before the move: afterwards the address tells whether the buffer itself was passed
    // through or its points were copied.
    const Coord* inPoints = in.points.data();
    PolyList out;
    EXPECT_EQ(CutPolyByLineKeep(c.line, std::move(in), &out), c.result);
    EXPECT_EQ(out.PolyCount(), c.pieces);
    EXPECT_NEAR(Area(out), c.area, 1e-9);
    if (c.result == kKeepAll) {
      EXPECT_EQ(out.points.data(), inPoints) << "the very same lists come back";
    }
    if (c.result == kKeepNothing) {
      EXPECT_EQ(out.PointCount(), 0);
    }
  }
}

TEST(CutPolyByLineKeep, ListsBeyondTheLimitsOrBrokenAreRefusedAndHandedBack) {
  PolyList big;
  std::vector<Coord> ring;
  // The line x = 0 would cut this circle in half, so the refusal comes from the number of points
  // and not from their position.
  for (int i = 0; i < 16382; i++) {
    const double t = 2 * M_PI * i / 16382;
    ring.push_back({std::cos(t), std::sin(t)});
  }
  big.AddContour(ring, true);  // 16383 points with the repeated first
  const Coord* held = big.points.data();
  PolyList out;
  const double line[3] = {1, 0, 0};
  EXPECT_EQ(CutPolyByLineKeep(line, std::move(big), &out), kCutRefusedLimits);
  EXPECT_EQ(out.points.data(), held);
  EXPECT_EQ(out.PointCount(), 16383);

  // A closed square stores 5 points, so 4 is the last valid index. The refused list has to come
  // back with its bad entry as it was.
  PolyList broken = Rect(0, 0, 2, 2);
  broken.contourEnds.back() = 99;  // past the points
  EXPECT_EQ(CutPolyByLineKeep(line, std::move(broken), &out), kCutRefusedLimits);
  EXPECT_EQ(out.contourEnds.back(), 99);
}

// The sink receives the pieces of the line inside the polygon, holes left out: their lengths sum to
// the chord.
TEST(CutPolyByLineKeep, TheSinkReceivesThePiecesOfTheLineInsideThePolygon) {
  struct Case {
    const char* name;
    std::vector<std::vector<Coord>> contours;
    double line[3];
    size_t segments;
    double chord;
  };
  // At y = 2 the U is crossed over x = 0 to 1 and 2 to 3, the holed square over 0 to 1 and 3 to 4.
  // Negating the line swaps the kept side but leaves the pieces alike. The slanted line runs from
  // (2, 0) to (0, 2).
  const std::vector<Case> cases = {
      {"a U across both legs", {UShape()}, {0, 1, 2}, 2, 2.0},
      {"a U across both legs, the other side kept", {UShape()}, {0, -1, -2}, 2, 2.0},
      {"a square with a hole, through the hole", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
       {0, 1, 2}, 2, 2.0},
      {"a comb across its five teeth", {Comb(5)}, {0, 1, 2}, 5, 5.0},
      {"a slanted cut of a square", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, {1, 1, 2}, 1, std::sqrt(8.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Segments seg;
    const CutSegSink sink{Collect, &seg, nullptr, 7, 9};
    PolyList out;
    EXPECT_EQ(CutPolyByLineKeep(c.line, Polygon(c.contours), &out, &sink), kKeepCut);
    EXPECT_EQ(seg.got.size(), c.segments);
    EXPECT_NEAR(seg.Length(), c.chord, 1e-9);
    // The total length would also accept pieces shifted off the line, so both ends are put into
    // its equation.
    for (const auto& g : seg.got) {
      EXPECT_NEAR(c.line[0] * g.first.x + c.line[1] * g.first.y, c.line[2], 1e-9);
      EXPECT_NEAR(c.line[0] * g.second.x + c.line[1] * g.second.y, c.line[2], 1e-9);
    }
  }
}

// The result is true when nothing of the polygon is left and false otherwise, whether or not it
// was cut.
TEST(ClipPolyToBox, InsideOutsideAndAcross) {
  PolyList out;
  PolyList inside = Rect(1, 1, 2, 2);
  const Coord* held = inside.points.data();
  EXPECT_FALSE(ClipPolyToBox(Box{0, 0, 5, 5}, std::move(inside), &out));
  EXPECT_EQ(out.points.data(), held);
  EXPECT_TRUE(ClipPolyToBox(Box{10, 10, 15, 15}, Rect(1, 1, 2, 2), &out));
  EXPECT_EQ(out.ContourCount(), 0);
  EXPECT_EQ(out.PointCount(), 0);
  // The overlap is x from 0 to 2 and y from 0 to 3, hence 6.
  EXPECT_FALSE(ClipPolyToBox(Box{0, 0, 5, 5}, Rect(-1, -1, 2, 3), &out));
  EXPECT_NEAR(Area(out), 6.0, 1e-9);
  // A U whose legs reach out of the box's top: two legs' stubs and the base.
  EXPECT_FALSE(ClipPolyToBox(Box{-1, -1, 4, 2}, Polygon({UShape()}), &out));
  EXPECT_NEAR(Area(out), 5.0, 1e-9);
}

// One normal (a, b) serves both lines: the third number bounds a x + b y from above, the fourth
// bounds its negative, so a lower limit is passed with its sign turned.
TEST(ClipPolyToStrip, KeepsWhatLiesBetweenTheLines) {
  PolyList out;
  Segments seg;
  const CutSegSink sink{Collect, &seg, nullptr, 0, 0};
  // 1 <= x <= 3 of a 10 x 2 rectangle: x <= 3 and -x <= -1.
  EXPECT_FALSE(ClipPolyToStrip(Rect(0, 0, 10, 2), 1, 0, 3, -1, &out, &sink));
  EXPECT_EQ(out.PolyCount(), 1);
  EXPECT_NEAR(Area(out), 4.0, 1e-9);
  ASSERT_EQ(seg.got.size(), 2u);
  // Each line crosses the rectangle's height of 2 once, 2 + 2 = 4.
  EXPECT_NEAR(seg.Length(), 4.0, 1e-9);
  EXPECT_EQ(seg.lastV4, 2) << "the second line's piece is told apart";
  EXPECT_TRUE(ClipPolyToStrip(Rect(0, 0, 10, 2), 1, 0, 30, -20, &out));
  EXPECT_EQ(out.ContourCount(), 0);
}

// Random polygons with a hole (fixed seed) clipped to boxes and strips: the kept area agrees with an
// independent geometry library's intersection (installed for the system's Python by the setup).
TEST(PolyLineClipOracle, AreasAgreeWithAnIndependentGeometryLibrary) {
  if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-shapely missing";
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Trial {
    std::vector<Coord> outline, hole;
    Box box;
    double strip[4];
    double boxArea = 0.0, stripArea = 0.0;
  };
  std::vector<Trial> trials(40);
  for (Trial& t : trials) {
    const int n = 5 + static_cast<int>(unit(rng) * 20);
    const double cx = unit(rng) * 10, cy = unit(rng) * 10;
    // The angles increase with i, since i + 0.8 u stays below i + 1, and neighbours are less than
    // 130 degrees apart even for n = 5, so the outline goes once round its centre without crossing
    // itself.
    for (int i = 0; i < n; i++) {
      const double ang = 2 * M_PI * (i + 0.8 * unit(rng)) / n, r = 2.0 + 3.0 * unit(rng);
      t.outline.push_back({cx + r * std::cos(ang), cy + r * std::sin(ang)});
    }
    const double h = 0.3 + 0.6 * unit(rng);
    t.hole = {{cx - h, cy - h}, {cx + h * 0.5, cy - h}, {cx + h, cy + h}, {cx - h, cy + h * 0.7}};
    // The corners lie at least 1 from the centre on either side, so the box is never inverted and
    // always reaches into the middle of the polygon.
    t.box = Box{cx - 4 + 3 * unit(rng), cy - 4 + 3 * unit(rng), cx + 1 + 3 * unit(rng), cy + 1 + 3 * unit(rng)};
    const double ang = M_PI * unit(rng), w = 0.5 + 2 * unit(rng);
    const double a = std::cos(ang), b = std::sin(ang), mid = a * cx + b * cy + 2 * (unit(rng) - 0.5);
    // The strip is mid - w <= a x + b y <= mid + w. (a, b) has length 1, which the script relies
    // on when it takes (a c1, b c1) as a point of the first line.
    t.strip[0] = a, t.strip[1] = b, t.strip[2] = mid + w, t.strip[3] = -(mid - w);
    PolyList out;
    ClipPolyToBox(t.box, Polygon({t.outline, t.hole}), &out);
    t.boxArea = Area(out);
    ClipPolyToStrip(Polygon({t.outline, t.hole}), a, b, t.strip[2], t.strip[3], &out);
    t.stripArea = Area(out);
  }
  const std::string data = TestOutputPath("poly_line_clip_oracle.txt");
  const std::string script = TestOutputPath("poly_line_clip_oracle.py");
  {
    // The enclosing block matters: leaving it closes both streams, so the files are complete
    // before Python opens them.
    std::ofstream f(data);
    // 17 significant digits bring a double back unchanged, so both sides compute on the same
    // coordinates.
    f.precision(17);
    // Four rows per trial, P, H, B and S in this order; the script steps through the rows by four
    // and finds them by position.
    for (const Trial& t : trials) {
      f << "P";
      for (const Coord& c : t.outline) f << ' ' << c.x << ' ' << c.y;
      f << "\nH";
      for (const Coord& c : t.hole) f << ' ' << c.x << ' ' << c.y;
      f << "\nB " << t.box.xMin << ' ' << t.box.yMin << ' ' << t.box.xMax << ' ' << t.box.yMax;
      f << "\nS " << t.strip[0] << ' ' << t.strip[1] << ' ' << t.strip[2] << ' ' << t.strip[3] << '\n';
    }
    std::ofstream s(script);
    // The strip becomes a quadrilateral reaching 1e4 both ways along its lines, far past the
    // polygons, whose coordinates stay within 15 of their axes. Twelve printed decimals are finer
    // than the 1e-9 compared below.
    s << "import sys\n"
         "from shapely.geometry import Polygon, box\n"
         "rows = [l.split() for l in open(sys.argv[1]) if l.strip()]\n"
         "for i in range(0, len(rows), 4):\n"
         "    pts = lambda r: [(float(r[j]), float(r[j + 1])) for j in range(1, len(r), 2)]\n"
         "    poly = Polygon(pts(rows[i]), [pts(rows[i + 1])])\n"
         "    b = [float(v) for v in rows[i + 2][1:]]\n"
         "    a, bb, c1, c2 = [float(v) for v in rows[i + 3][1:]]\n"
         "    # The strip as a large polygon between the two lines.\n"
         "    ux, uy = -bb, a\n"
         "    L = 1e4\n"
         "    p1 = (a * c1 + ux * L, bb * c1 + uy * L); p2 = (a * c1 - ux * L, bb * c1 - uy * L)\n"
         "    p3 = (-a * c2 - ux * L, -bb * c2 - uy * L); p4 = (-a * c2 + ux * L, -bb * c2 + uy * L)\n"
         "    strip = Polygon([p1, p2, p3, p4])\n"
         "    print('%.12f %.12f' % (poly.intersection(box(*b)).area, poly.intersection(strip).area))\n";
  }
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + data + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe) != nullptr) text += buf;
  // A Python error shows as a non-zero exit status here, before any area is parsed.
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::istringstream lines(text);
  for (size_t i = 0; i < trials.size(); i++) {
    SCOPED_TRACE("trial " + std::to_string(i));
    double boxArea = -1, stripArea = -1;
    ASSERT_TRUE(static_cast<bool>(lines >> boxArea >> stripArea));
    EXPECT_NEAR(trials[i].boxArea, boxArea, 1e-9);
    EXPECT_NEAR(trials[i].stripArea, stripArea, 1e-9);
  }
}

}  // namespace

}  // namespace poly_line_clip_test
