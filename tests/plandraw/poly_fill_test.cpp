// Fills: the polygon services (arcs as points, holes bridged, nearest points, the density test and
// the hatch unit) and the drawing of fills on a port with their display-list records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "geom/geom_tolerances.h"
#include "output/plot_driver.h"
#include "output/print_state.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/poly_clip.h"
#include "plandraw/poly_fill.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace {

struct Poly {
  std::vector<Coord> pts{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  void Contour(const std::vector<Coord>& c) {
    pts.insert(pts.end(), c.begin(), c.end());
    pts.push_back(c.front());
    ends.push_back(static_cast<int32_t>(pts.size()) - 1);
  }
  FillDesc Desc(int16_t fillInd = 1, uint8_t contourPen = 1, uint8_t fillPen = 1) const {
    return FillDesc{0,
                    contourPen,
                    fillPen,
                    1,
                    fillInd,
                    static_cast<int32_t>(pts.size()) - 1,
                    static_cast<int32_t>(ends.size()) - 1,
                    static_cast<int32_t>(arcs.size())};
  }
};

template <typename T>
std::vector<T> Read(tb::Handle h, int32_t from, int32_t n) {
  std::vector<T> v(static_cast<size_t>(n));
  std::memcpy(v.data(), *h + static_cast<int64_t>(from) * sizeof(T), v.size() * sizeof(T));
  return v;
}

TEST(BridgePolyHoles, JoinsASquareHoleWithTwoBridgeEdges) {
  Poly p;
  p.Contour({{0, 0}, {0, 10}, {10, 10}, {10, 0}});  // clockwise: turned round
  p.Contour({{6, 4}, {8, 4}, {8, 6}, {6, 6}});      // counter-clockwise: turned round
  tb::Handle pts = nullptr, flags = nullptr;
  int32_t n = 0;
  ASSERT_TRUE(BridgePolyHoles(p.Desc(), p.pts.data(), p.ends.data(), &pts, &flags, 1, &n));
  // 4 outline points, the chosen point again, the hole's 4 points and the point reached twice, closed.
  ASSERT_EQ(n, 4 + 1 + 4 + 1 + 1);
  const auto c = Read<Coord>(pts, 1, n);
  const auto f = Read<int16_t>(flags, 1, n);
  int bridges = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (f[static_cast<size_t>(i)] != kBridgeEdgeFlag) continue;
    ++bridges;
    // A bridge joins (10, 0)-(10,10) side's nearest corner region to the hole: its ends lie on both.
    const Coord a = c[static_cast<size_t>(i)], b = c[static_cast<size_t>(i) + 1];
    const bool aHole = a.x >= 6 && a.x <= 8 && a.y >= 4 && a.y <= 6;
    const bool bHole = b.x >= 6 && b.x <= 8 && b.y >= 4 && b.y <= 6;
    EXPECT_NE(aHole, bHole) << i;
  }
  EXPECT_EQ(bridges, 2);
  EXPECT_EQ(f.back(), 0);  // the closing point
  EXPECT_DOUBLE_EQ(c.back().x, c.front().x);
  EXPECT_DOUBLE_EQ(c.back().y, c.front().y);
  // The outline runs counter-clockwise, the hole the other way: the signed area is the ring's.
  double area = 0.0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const Coord a = c[static_cast<size_t>(i)], b = c[static_cast<size_t>(i) + 1];
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(area / 2.0, 100.0 - 4.0, 1e-9);
  // The bridge runs to the nearest hole corner from the nearest outline corner: (10, 0) to (8, 4) is
  // not shorter than (10, 10) to (8, 6); both 4.47; the outline side (10, 0)-(10, 10) is not a point.
  tb::DisposeHandle(pts);
  tb::DisposeHandle(flags);
}

TEST(BridgePolyHoles, RefusesEndsThatDoNotFit) {
  Poly p;
  p.Contour({{0, 0}, {10, 0}, {10, 10}});
  FillDesc d = p.Desc();
  d.nContours = 2;  // one more than the ends hold
  std::vector<int32_t> ends = p.ends;
  ends.push_back(99);
  tb::Handle pts = nullptr, flags = nullptr;
  int32_t n = 0;
  EXPECT_FALSE(BridgePolyHoles(d, p.pts.data(), ends.data(), &pts, &flags, 1, &n));
  EXPECT_EQ(pts, nullptr);
  EXPECT_EQ(n, 0);
}

TEST(NearestOnSegment, FootInsideElseTheNearerEnd) {
  const LineSeg s{{0, 0}, {10, 0}};
  int16_t kind = -1;
  Coord at{};
  EXPECT_DOUBLE_EQ(NearestOnSegment({4, 3}, s, &kind, &at), 3.0);
  EXPECT_EQ(kind, 0);
  EXPECT_DOUBLE_EQ(at.x, 4.0);
  EXPECT_DOUBLE_EQ(NearestOnSegment({-3, 4}, s, &kind, &at), 5.001);
  EXPECT_EQ(kind, 1);
  EXPECT_DOUBLE_EQ(NearestOnSegment({13, 4}, s, &kind, &at), 5.0);
  EXPECT_EQ(kind, 2);
  // Equally far from both ends: the begin's extra 0.001 makes the end win.
  const LineSeg dot{{1, 1}, {1, 1}};
  NearestOnSegment({4, 5}, dot, &kind, &at);
  EXPECT_EQ(kind, 2);
}

TEST(AppendCoords, GrowsAndKeepsTheCountOnFailure) {
  tb::Handle h = nullptr;
  int32_t n = 0;
  const Coord pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AppendCoords(&h, &n, pts, 3), tb::noErr);
  EXPECT_EQ(n, 60);
  EXPECT_GE(tb::GetHandleSize(h), 60 * 16);
  EXPECT_DOUBLE_EQ(Read<Coord>(h, 59, 1)[0].y, 6.0);
  EXPECT_EQ(AppendCoords(&h, &n, nullptr, 2), tb::paramErr);
  EXPECT_EQ(n, 60);
  tb::DisposeHandle(h);
}

TEST(FlattenPolyArcs, ArcEdgesBecomePointsOnTheArc) {
  ResetScreenView();
  SetScreenMapping(0.01, 0.01, 0.0, 0.0);
  Poly p;
  p.Contour({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  p.arcs.push_back(PolyArc{2, 3, kPi});  // the right side bulges out into a half circle
  tb::Handle pts = nullptr, ends = nullptr;
  int32_t n = 0;
  ASSERT_TRUE(FlattenPolyArcs(p.Desc(), 0, true, true, p.pts.data(), p.ends.data(), p.arcs.data(), &pts, &n, &ends));
  ASSERT_GT(n, 6);
  const auto c = Read<Coord>(pts, 0, n + 1);  // the dummy, then the points with the separator last
  EXPECT_DOUBLE_EQ(c[0].x, 0.0);
  EXPECT_DOUBLE_EQ(c[1].x, 0.0);
  EXPECT_DOUBLE_EQ(c[static_cast<size_t>(n)].x, 1.1e25);
  const auto e = Read<int32_t>(ends, 0, 2);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], n - 1);  // the separator follows the contour's last point
  double maxX = 0.0;
  for (int32_t i = 1; i < n; ++i) {
    const Coord q = c[static_cast<size_t>(i)];
    maxX = std::max(maxX, q.x);
    if (q.x > 2.0 + 1e-9) {
      EXPECT_NEAR(std::hypot(q.x - 2.0, q.y - 1.0), 1.0, 1e-9);
    }
  }
  EXPECT_NEAR(maxX, 3.0, 0.01);
  // The contour closes on its first point.
  EXPECT_DOUBLE_EQ(c[static_cast<size_t>(n) - 1].x, 0.0);
  EXPECT_DOUBLE_EQ(c[static_cast<size_t>(n) - 1].y, 0.0);
  tb::DisposeHandle(pts);
  tb::DisposeHandle(ends);
  // Ends past the points are refused.
  FillDesc bad = p.Desc();
  bad.nPoints = 3;
  EXPECT_FALSE(FlattenPolyArcs(bad, 0, true, false, p.pts.data(), p.ends.data(), p.arcs.data(), &pts, &n, &ends));
  EXPECT_EQ(pts, nullptr);
  ResetScreenView();
}

// A fill attribute with one family at the spacing (model or paper), added to the store.
int16_t AddFill(const char* name, double spac, bool model, double freq = 1.0) {
  std::vector<char> body(sizeof(FillRec) + sizeof(HatchLine) - sizeof(AttrRecHeader), 0);
  FillRec r{};
  std::memset(r.bitPattern, 0xAA, 8);
  r.hSpac = spac;
  r.hLineNumb = 1;
  HatchLine l{};
  l.lFreq = freq;
  std::memcpy(body.data(), reinterpret_cast<const char*>(&r) + sizeof(AttrRecHeader), sizeof r - sizeof(AttrRecHeader));
  std::memcpy(body.data() + sizeof r - sizeof(AttrRecHeader), &l, sizeof l);
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrFill, name, model ? 1 : 0, body.data(), static_cast<int32_t>(body.size()), &index), 0);
  return index;
}

TEST(TestHatchDensity, ComparesPaperSpacingsWithTheMinimum) {
  ResetAttrStore();
  ResetScreenView();
  ResetDrawTarget();
  CurDrawScale().denom = 100;
  const int16_t paper = AddFill("paper 2mm", 0.002, false);
  const int16_t model = AddFill("model 0.1", 0.1, true);  // 1 mm of paper at 1:100
  const int16_t fine = AddFill("paper 2mm fine", 0.002, false, 0.05);
  const int16_t none = AddFill("zero", 0.0, false);
  EXPECT_EQ(TestHatchDensity(paper, 1.5), 1);
  EXPECT_EQ(TestHatchDensity(paper, 2.5), 255);
  EXPECT_EQ(TestHatchDensity(model, 0.9), 1);
  EXPECT_EQ(TestHatchDensity(model, 1.1), 255);
  EXPECT_EQ(TestHatchDensity(fine, 0.1001), 255);
  EXPECT_EQ(TestHatchDensity(none, 0.1001), 0);
  ResetAttrStore();
}

TEST(HatchUnitFactor, FollowsTheOutput) {
  ResetDrawTarget();
  CurDrawScale().denom = 50;
  EXPECT_DOUBLE_EQ(HatchUnitFactor(true), 50.0);
  EXPECT_DOUBLE_EQ(HatchUnitFactor(false), 1.0);
  SetPrintState(true, 300, 200);
  EXPECT_DOUBLE_EQ(HatchUnitFactor(true), 200.0);
  EXPECT_DOUBLE_EQ(HatchUnitFactor(false), 4.0);
  ResetPrintState();
  ResetPlotDriver();
  gPlotPass() = 1;
  // The stand-in plotter's step is below one unit: the plan's own scale.
  EXPECT_DOUBLE_EQ(HatchUnitFactor(true), 50.0);
  EXPECT_DOUBLE_EQ(HatchUnitFactor(false), 1.0);
  ResetDrawTarget();
  CurDrawScale().denom = 100;
}

TEST(NewSolidFillingRec, OneSolidFamilySpacedByThePenWidth) {
  ResetAttrStore();
  ResetDrawTarget();
  CurDrawScale().denom = 100;
  tb::Ptr rec = NewSolidFillingRec(0);  // no pen: 0.1 mm
  ASSERT_NE(rec, nullptr);
  HatchFill f;
  ASSERT_TRUE(ReadHatchFill(rec, tb::GetPtrSize(rec), &f));
  EXPECT_EQ(tb::GetPtrSize(rec), 112);
  EXPECT_EQ(f.flags, 7);
  ASSERT_EQ(f.families.size(), 1u);
  EXPECT_TRUE(f.families[0].parts.empty());
  EXPECT_NEAR(f.spacing, 100 * 0.1 * 0.001, 1e-12);
  FillRec head{};
  std::memcpy(&head, rec, sizeof head);
  EXPECT_STREQ(head.head.name, "SolidFilling");
  EXPECT_EQ(head.head.index, kSolidFillingInd);
  tb::DisposePtr(rec);
}

}  // namespace
