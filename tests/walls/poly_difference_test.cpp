// The difference of two polygons, as the wall drawing cuts wall pieces around columns: what is
// emitted covers exactly the area of A outside B, and the result codes tell apart polygons that do
// not meet, B inside A (nothing emitted: the caller fills A and the column covers B) and A swallowed
// whole.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/poly_boolean.h"

namespace poly_difference_test {

namespace {

struct Shapes {
  std::vector<Coord> a, b;
  std::vector<std::vector<Coord>> pieces;
  std::vector<Coord> open;
};

bool PointA(void* ctx, int32_t i, Coord* out) {
  auto* s = static_cast<Shapes*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(s->a.size())) return false;
  *out = s->a[static_cast<size_t>(i)];
  return true;
}
bool PointB(void* ctx, int32_t i, Coord* out) {
  auto* s = static_cast<Shapes*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(s->b.size())) return false;
  *out = s->b[static_cast<size_t>(i)];
  return true;
}
void Emit(void* ctx, const Coord& v, bool end) {
  auto* s = static_cast<Shapes*>(ctx);
  s->open.push_back(v);
  if (end) {
    s->pieces.push_back(s->open);
    s->open.clear();
  }
}
void EndPoly(void*, int16_t) {}

double Area(const std::vector<Coord>& p) {
  double a = 0.0;
  for (size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return std::fabs(a) / 2.0;
}

Box BoxOf(const std::vector<Coord>& p) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (const Coord& c : p) {
    b.xMin = std::min(b.xMin, c.x);
    b.yMin = std::min(b.yMin, c.y);
    b.xMax = std::max(b.xMax, c.x);
    b.yMax = std::max(b.yMax, c.y);
  }
  return b;
}

// Strictly inside the convex polygon (either orientation), by more than 1e-9.
bool StrictlyInside(const std::vector<Coord>& poly, Coord p) {
  int pos = 0, neg = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Coord& a = poly[i];
    const Coord& b = poly[(i + 1) % poly.size()];
    const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (c > 1e-9) ++pos;
    else if (c < -1e-9) ++neg;
    else return false;
  }
  return pos == 0 || neg == 0;
}

std::vector<Coord> Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(PolyDifference, EmitsTheAreaOfAOutsideB) {
  struct Case {
    const char* what;
    std::vector<Coord> b;
    int16_t code;
    double area;  // of the emitted pieces
  };
  const std::vector<Coord> square = Rect(0, 0, 1, 1);
  const Case cases[] = {
      {"B inside A", Rect(0.25, 0.25, 0.75, 0.75), kBoolBInsideA, 0.0},
      {"B inside A touching its edge", Rect(0.25, 0.0, 0.75, 0.75), kBoolBInsideA, 0.0},
      {"B on A's edge from outside", Rect(0.25, -1.0, 0.75, 0.0), kBoolApart, 0.0},
      {"a concave B over the bottom edge", {{0.2, -1}, {0.8, -1}, {0.8, 0.5}, {0.6, 0.5}, {0.6, -0.5}, {0.4, -0.5}, {0.4, 0.5}, {0.2, 0.5}},
       kBoolCut, 0.8},
      {"B over A's right edge", Rect(0.5, 0.25, 1.5, 0.75), kBoolCut, 0.75},
      {"B clockwise over the top edge", {{0.25, 0.5}, {0.25, 1.5}, {0.75, 1.5}, {0.75, 0.5}}, kBoolCut, 0.75},
      {"a diamond on A's right edge", {{1.0, 0.25}, {1.25, 0.5}, {1.0, 0.75}, {0.75, 0.5}}, kBoolCut, 0.9375},
      {"B beside A", Rect(2, 0, 3, 1), kBoolApart, 0.0},
      {"B touching A's box but not A", {{1.2, 0.0}, {1.5, 0.0}, {1.5, 1.0}}, kBoolApart, 0.0},
      {"B swallowing A", Rect(-1, -1, 2, 2), kBoolAInsideB, 0.0},
      {"B equal to A", Rect(0, 0, 1, 1), kBoolAInsideB, 0.0},
  };
  for (const Case& c : cases) {
    Shapes s{square, c.b, {}, {}};
    ResetPolyBoolean(0.0001, 0.00001, 0.00001, 50);
    const BoolCallbacks cb{&s, PointA, PointB, Emit, EndPoly};
    const int16_t code = RunPolyDifference(BoolPolyHdr{1, 4, BoxOf(s.a)},
                                           BoolPolyHdr{1, static_cast<int32_t>(c.b.size()), BoxOf(c.b)}, cb, 0);
    ReleasePolyBoolean();
    EXPECT_EQ(code, c.code) << c.what;
    double area = 0.0;
    for (const auto& piece : s.pieces) {
      EXPECT_GE(piece.size(), 3u) << c.what;
      area += Area(piece);
      for (const Coord& p : piece) EXPECT_FALSE(StrictlyInside(c.b, p)) << c.what << " (" << p.x << ", " << p.y << ")";
    }
    EXPECT_NEAR(area, c.area, 1e-9) << c.what;
    EXPECT_TRUE(s.open.empty()) << c.what << ": every contour ended";
  }
}

TEST(PolyDifference, ConcaveAAndBadInput) {
  // An L of area 3 minus the unit square at its inner corner region (1..2, 1..2) of which it holds none.
  Shapes s{{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, Rect(0.5, 0.5, 1.5, 1.5), {}, {}};
  const BoolCallbacks cb{&s, PointA, PointB, Emit, EndPoly};
  ResetPolyBoolean(0.0001, 0.00001, 0.00001, 50);
  EXPECT_EQ(RunPolyDifference(BoolPolyHdr{1, 6, BoxOf(s.a)}, BoolPolyHdr{1, 4, BoxOf(s.b)}, cb, 0), kBoolCut);
  double area = 0.0;
  for (const auto& piece : s.pieces) area += Area(piece);
  EXPECT_NEAR(area, 3.0 - 0.75, 1e-9);

  // Two points, or a point that is not a number: refused without emitting.
  Shapes bad{{{0, 0}, {1, 0}}, Rect(0, 0, 1, 1), {}, {}};
  const BoolCallbacks cb2{&bad, PointA, PointB, Emit, EndPoly};
  EXPECT_EQ(RunPolyDifference(BoolPolyHdr{1, 2, Box{0, 0, 1, 0}}, BoolPolyHdr{1, 4, Box{0, 0, 1, 1}}, cb2, 0),
            kBoolBadInput);
  bad.a = {{0, 0}, {1, 0}, {NAN, 1}};
  EXPECT_EQ(RunPolyDifference(BoolPolyHdr{1, 3, Box{0, 0, 1, 1}}, BoolPolyHdr{1, 4, Box{0, 0, 1, 1}}, cb2, 0),
            kBoolBadInput);
  EXPECT_TRUE(bad.pieces.empty());
  ReleasePolyBoolean();
}

}  // namespace

}  // namespace poly_difference_test
