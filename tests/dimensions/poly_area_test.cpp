// Polygon areas from POLY blocks (arc edges and holes), and the area text of a fill.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "dimensions/dim_texts.h"
#include "dimensions/poly_area.h"
#include "geom/geom_tolerances.h"
#include "support/database_fixture.h"

namespace poly_area_test {

namespace {

// Contours are listed without their closing point; Add closes them.
struct PolyData {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  void Add(const std::vector<Coord>& c) {
    for (const Coord& p : c) coords.push_back(p);
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
  // An arc on the edge that leaves point `beg` (1-based) of the whole list.
  void Arc(int32_t beg, double angle) { arcs.push_back({beg, beg + 1, angle}); }
};

class PolyArea : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    InitNumberTexts();
    ResetLocaleSettings();
    savedScale_ = CurDrawScale();
    CurDrawScale() = {50, 0.05};
    GetCurDimStandard(&savedStd_);
  }
  void TearDown() override {
    SetCurDimStandard(savedStd_);
    CurDrawScale() = savedScale_;
    DatabaseFixture::TearDown();
  }

  static ElemPolyRef Write(const PolyData& p) {
    ElemPolyRef ref{};
    ref.poly = NewPolyMemoInd();
    const auto n = static_cast<int32_t>(p.coords.size()) - 1, c = static_cast<int32_t>(p.ends.size()) - 1,
               a = static_cast<int32_t>(p.arcs.size());
    EXPECT_TRUE(WritePolyMemoFromPtrs(ref.poly, p.coords.data(), p.ends.data(), a ? p.arcs.data() : nullptr, n, c, a));
    ref.pointCount = n;
    ref.contourCount = c;
    ref.arcCount = a;
    return ref;
  }

  DrawScaleRec savedScale_{};
  DimStandard savedStd_{};
};

const std::vector<Coord> kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
std::vector<Coord> Reversed(std::vector<Coord> c) { return {c.rbegin(), c.rend()}; }
std::vector<Coord> Square(double x, double y, double s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

TEST_F(PolyArea, ContoursArcsAndHoles) {
  struct Case {
    const char* what;
    PolyData poly;
    double contour1;  // CalcContourArea of the first contour
    double area;      // CalcPolyArea
  };
  std::vector<Case> cases;
  {
    PolyData p;
    p.Add(kUnitSquare);
    cases.push_back({"a unit square", p, 1.0, 1.0});
  }
  {
    PolyData p;
    p.Add(Reversed(kUnitSquare));
    cases.push_back({"listed clockwise", p, -1.0, 1.0});
  }
  {
    PolyData p;  // a chord from (-1, 0) to (1, 0), then a half circle back over the top
    p.Add({{-1, 0}, {1, 0}});
    p.Arc(2, kPi);
    cases.push_back({"a half disc", p, kPi / 2, kPi / 2});
  }
  {
    PolyData p;
    p.Add({{-1, 0}, {1, 0}});
    p.Arc(2, -kPi);
    cases.push_back({"a half disc whose segment is subtracted", p, -kPi / 2, kPi / 2});
  }
  {
    PolyData p;  // a 2 x 2 square whose top edge bulges out as a half circle of radius 1
    p.Add({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    p.Arc(3, kPi);
    cases.push_back({"a square with a round top", p, 4.0 + kPi / 2, 4.0 + kPi / 2});
  }
  {
    PolyData p;  // the same top bent inwards
    p.Add({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    p.Arc(3, -kHalfPi);
    const double r2 = 2.0;  // radius squared of a quarter-circle arc over a chord of 2
    cases.push_back({"a square with a dent", p, 4.0 - r2 * (kHalfPi - 1.0) / 2, 4.0 - r2 * (kHalfPi - 1.0) / 2});
  }
  for (bool holeReversed : {false, true}) {
    PolyData p;
    p.Add(Square(0, 0, 2));
    p.Add(holeReversed ? Reversed(Square(0.5, 0.5, 1)) : Square(0.5, 0.5, 1));
    cases.push_back({holeReversed ? "a hole listed clockwise" : "a hole listed counter-clockwise", p, 4.0, 3.0});
  }
  {
    PolyData p;  // the arc belongs to the hole: a round hole of radius 0.5 in a 2 x 2 square
    p.Add(Square(0, 0, 2));
    p.Add({{0.5, 1}, {1.5, 1}});
    p.Arc(6, kPi);
    p.Arc(7, kPi);
    cases.push_back({"a round hole", p, 4.0, 4.0 - kPi * 0.25});
  }
  for (const Case& c : cases) {
    const ElemPolyRef ref = Write(c.poly);
    EXPECT_NEAR(CalcContourArea(&ref, 1), c.contour1, 1e-12) << c.what;
    EXPECT_NEAR(CalcPolyArea(&ref), c.area, 1e-12) << c.what;
  }
}

TEST_F(PolyArea, BadReferencesAndContourEndsGiveNoArea) {
  PolyData p;
  p.Add(kUnitSquare);
  p.Add(Square(5, 5, 2));
  ElemPolyRef ref = Write(p);
  EXPECT_NEAR(CalcContourArea(&ref, 2), 4.0, 1e-12);
  EXPECT_EQ(CalcContourArea(&ref, 0), 0.0);
  EXPECT_EQ(CalcContourArea(&ref, 3), 0.0) << "past the block's contours";
  EXPECT_EQ(CalcContourArea(nullptr, 1), 0.0);

  // Contour ends out of order or past the points, as a damaged file may hold them.
  struct Case {
    std::vector<int32_t> ends;
    double area;
  };
  const Case cases[] = {{{0, 5, 99}, 1.0}, {{0, 5, 3}, 1.0}, {{0, 12, 10}, 0.0}, {{0, -3, 10}, 0.0}, {{0, 5, 5}, 1.0}};
  for (const Case& c : cases) {
    PolyData bad = p;
    bad.ends = c.ends;
    const ElemPolyRef r = Write(bad);
    EXPECT_NEAR(CalcPolyArea(&r), c.area, 1e-12) << c.ends[1] << " " << c.ends[2];
  }

  ElemPolyRef none{};
  none.poly = 12345;
  EXPECT_EQ(CalcPolyArea(&none), 0.0) << "no such block";
}

TEST_F(PolyArea, FillAreaTextFollowsItsPolygon) {
  DimStandard standard{};
  standard.entries[kDimUseArea].norm = 1;
  standard.entries[kDimUseArea].lenDecimals = 2;
  SetCurDimStandard(standard);

  PolyData p;
  p.Add(Square(0, 0, 3));
  p.Add(Square(1, 1, 0.5));
  const int32_t note = AddRecord(kNoteType, 1);
  const int32_t hatch = AddRecord(kHatchType, 1);
  const int32_t other = AddRecord(kHatchType, 1);
  {
    auto* n = reinterpret_cast<Note*>(GetNoteRec(note));
    n->size = 2.0f;
    n->font = -1;
    auto* h = reinterpret_cast<Hatch*>(GetHatchRec(hatch));
    h->poly = Write(p);
    h->areaNote = note;
    auto* o = reinterpret_cast<Hatch*>(GetHatchRec(other));
    o->poly = Write(p);
    o->areaNote = 0;
  }
  UpdHatchAreaText(hatch);
  const auto* h = reinterpret_cast<const Hatch*>(GetHatchRec(hatch));
  const auto* n = reinterpret_cast<const Note*>(GetNoteRec(note));
  EXPECT_NEAR(h->poly.area, 8.75, 1e-12);
  char unit[256], raised[256];
  GetIndStr(unit, 533, 2);
  GetIndStr(raised, 533, 1);
  const std::string text = ("8.75 " + std::string(unit)).substr(0, 25);
  EXPECT_EQ(std::string(n->text), text);
  EXPECT_EQ(std::string(n->suffix), std::string(raised).substr(0, 7));
  EXPECT_FLOAT_EQ(n->width, static_cast<float>(text.size() * 2.0 + std::strlen(n->suffix) * 2.0 * 2.0 / 3.0));
  EXPECT_TRUE(IsElemCheckSumOK(n));
  EXPECT_TRUE(IsElemCheckSumOK(h));

  // A fill that shows no area, an area Note past the table and an index past the fills change nothing.
  UpdHatchAreaText(other);
  EXPECT_EQ(reinterpret_cast<const Hatch*>(GetHatchRec(other))->poly.area, 0.0);
  reinterpret_cast<Hatch*>(GetHatchRec(other))->areaNote = note + 7;
  UpdHatchAreaText(other);
  EXPECT_EQ(reinterpret_cast<const Hatch*>(GetHatchRec(other))->poly.area, 0.0);
  UpdHatchAreaText(other + 1);
  UpdHatchAreaText(0);
  EXPECT_EQ(std::string(n->text), text);
}

}  // namespace

}  // namespace poly_area_test
