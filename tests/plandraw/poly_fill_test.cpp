// Fills: the polygon services (arcs as points, holes bridged, nearest points, the density test and
// the hatch unit) and the drawing of fills on a port with their display-list records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <climits>
#include <optional>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "addons/exchange_sinks.h"
#include "database/plan_db.h"
#include "geom/geom_tolerances.h"
#include "support/recording_plot_driver.h"
#include "base/print_state.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/basic_elems.h"
#include "plandraw/line_types.h"
#include "plandraw/pen_table.h"
#include "plandraw/poly_clip.h"
#include "plandraw/poly_fill.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "support/attr_store_reset.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "support/dxf_sink_recorder.h"
#include "support/pq_sink_recorder.h"
#include "support/qzl_sink_recorder.h"

namespace poly_fill_test {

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

// ---- DrwPolyFill on a port -------------------------------------------------------------------------

class PolyFillDrawTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitDrawProcs();
    ResetAttrStore();
    ResetScreenView();
    ResetDrawTarget();
    ResetFillDisplayOptions();
    ResetDispListModule();
    InitDispLists();
    ResetPenColours();
    Clear();
    // 0.01 model units a pixel at 1:100 (so 0.1 paper mm a pixel); pixel (0, 0) at model (0, 0.48).
    SetScreenMapping(0.01, 0.01, 0.0, 0.48);
    SetShownRect(Box{0.0, 0.0, 0.64, 0.48});
    CurDrawScale().denom = 100;
    CurDrawScale().factor = 0.1;
    sq_.Contour({{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.4}, {0.1, 0.4}});
  }
  void TearDown() override {
    DisposeDispLists();
    ResetDispListModule();
    ResetFillDisplayOptions();
    ResetScreenView();
    ResetDrawTarget();
    ResetAttrStore();
    QuickDrawTest::TearDown();
  }
  void Draw(const FillDesc& d, const PolyFillArgs& a) { DrwPolyFill(d, sq_.pts.data(), sq_.ends.data(), nullptr, a); }
  // The first record of a list, with its bytes.
  static std::vector<uint8_t> Bytes(const DispList& list) {
    if (list.data == nullptr || list.used <= 0) return {};
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(*list.data),
                                reinterpret_cast<const uint8_t*>(*list.data) + list.used);
  }
  int InkInColumn(int h, int v1, int v2) const {
    int n = 0;
    for (int v = v1; v < v2; ++v) n += IsInk(h, v) ? 1 : 0;
    return n;
  }
  Poly sq_;  // pixels 10 .. 40 across, rows 8 .. 38
};

TEST_F(PolyFillDrawTest, BlackIndexInHatchModeFillsWithThePattern) {
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 7;
  Draw(sq_.Desc(kFillBlack, 0, 1), a);
  EXPECT_EQ(InkInColumn(25, 0, 48), 30);  // rows 8 .. 37, solid
  const auto bytes = Bytes(gFillDispList());
  ASSERT_GE(bytes.size(), sizeof(DispRgnRec));
  const auto rec = ReadDispRec<DispRgnRec>(bytes.data());
  EXPECT_EQ(rec.h.opcode, kDispFillRgn);
  EXPECT_EQ(rec.h.key, 7);
  EXPECT_EQ(rec.h.lineTypeInd, kFillBlack);
  EXPECT_EQ(rec.filled, 1);
  EXPECT_GT(rec.rgnSize, 0);
  EXPECT_EQ(rec.firstCount, 0);  // no hatch lines
  EXPECT_EQ(rec.h.size, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(rec.h.size % 8, 0);
}

TEST_F(PolyFillDrawTest, HatchDenserThanOnePointFivePixelsIsSolidBlack) {
  const int16_t dense = AddFill("dense", 0.00014, false);  // 0.14 paper mm: 1.4 pixels
  const int16_t open = AddFill("open", 0.0005, false);     // 5 pixels
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 3;
  Draw(sq_.Desc(dense, 0, 1), a);
  EXPECT_EQ(InkInColumn(25, 0, 48), 30);
  auto rec = ReadDispRec<DispRgnRec>(Bytes(gFillDispList()).data());
  EXPECT_EQ(rec.fillBlack, 1);
  EXPECT_EQ(rec.filled, 1);
  Clear();
  ClearDispLists();
  a.elemIndex = 4;
  Draw(sq_.Desc(open, 0, 1), a);
  EXPECT_EQ(InkInColumn(25, 0, 48), 5);  // lines every 5 pixels (none on the square's sides)
  rec = ReadDispRec<DispRgnRec>(Bytes(gFillDispList()).data());
  EXPECT_EQ(rec.filled, 0);
  EXPECT_EQ(rec.fillBlack, 0);
  EXPECT_EQ(rec.firstCount, 5);
}

TEST_F(PolyFillDrawTest, TransparentHatchStoresNoRegion) {
  const int16_t open = AddFill("open", 0.0005, false);
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 5;
  // Opaque: the white background region is stored before the hatch segments.
  Draw(sq_.Desc(open, 1, 1), a);
  auto bytes = Bytes(gFillDispList());
  auto rec = ReadDispRec<DispRgnRec>(bytes.data());
  EXPECT_GT(rec.rgnSize, 0);
  EXPECT_EQ(rec.filled, 0);
  EXPECT_EQ(rec.hasSecond, 1);
  EXPECT_EQ(rec.secondCount, 4);  // the contour's four edges
  EXPECT_EQ(static_cast<int64_t>(rec.h.size),
            (static_cast<int64_t>(sizeof(DispRgnRec)) + rec.rgnSize + 8 * (rec.firstCount + rec.secondCount) + 7) / 8 * 8);
  ClearDispLists();
  GetFillDisplayOptions().transparentHatch = 1;
  Draw(sq_.Desc(open, 1, 1), a);
  bytes = Bytes(gFillDispList());
  rec = ReadDispRec<DispRgnRec>(bytes.data());
  EXPECT_EQ(rec.rgnSize, 0);
  EXPECT_EQ(rec.firstCount, 5);
  // The first hatch segment follows the header directly: a horizontal pixel segment inside the square.
  const tb::Point from = ReadDispRec<tb::Point>(bytes.data() + sizeof(DispRgnRec));
  const tb::Point to = ReadDispRec<tb::Point>(bytes.data() + sizeof(DispRgnRec) + 4);
  EXPECT_EQ(from.v, to.v);
  EXPECT_EQ(from.h, 10);
  EXPECT_EQ(to.h, 40);
}

// Fills recorded one after another share the room their pixel segments are gathered in: each group
// must hold its own segments only, whatever was recorded before it (more segments or fewer).
TEST_F(PolyFillDrawTest, FillsRecordedInARowHoldOnlyTheirOwnSegments) {
  const int16_t open = AddFill("open", 0.0005, false);
  const int16_t dense = AddFill("dense", 0.00014, false);
  Poly small, tri;
  small.Contour({{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}, {0.2, 0.3}});
  tri.Contour({{0.45, 0.05}, {0.6, 0.05}, {0.5, 0.2}});
  struct Case {
    const Poly* poly;
    FillDesc desc;
  };
  // Big before small and small before big, with and without contours and hatch lines.
  const Case fills[] = {{&sq_, sq_.Desc(open, 1, 1)},     {&small, small.Desc(open, 1, 1)},
                        {&tri, tri.Desc(kFillBlack, 1, 1)}, {&sq_, sq_.Desc(dense, 0, 1)},
                        {&small, small.Desc(open, 0, 1)},   {&sq_, sq_.Desc(open, 1, 1)},
                        {&tri, tri.Desc(open, 1, 1)}};
  PenTableScope pens;  // within one redraw, where fills share their scratch
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 9;
  auto draw = [&a](const Case& c) { DrwPolyFill(c.desc, c.poly->pts.data(), c.poly->ends.data(), nullptr, a); };
  // The list's groups, each with its bytes.
  auto groups = [] {
    std::vector<std::vector<uint8_t>> out;
    const auto bytes = Bytes(gFillDispList());
    for (size_t at = 0; at + sizeof(DispRgnRec) <= bytes.size();) {
      const auto size = static_cast<size_t>(ReadDispRec<DispRgnRec>(bytes.data() + at).h.size);
      if (size == 0 || at + size > bytes.size()) break;
      out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
      at += size;
    }
    return out;
  };
  const size_t n = std::size(fills);
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent hatch" : "opaque hatch");
    GetFillDisplayOptions().transparentHatch = transparent ? 1 : 0;
    // Each fill follows another one in the first run than in the second.
    ClearDispLists();
    for (size_t i = 0; i < n; ++i) draw(fills[i]);
    const auto forward = groups();
    ClearDispLists();
    for (size_t i = n; i-- > 0;) draw(fills[i]);
    const auto backward = groups();
    ASSERT_EQ(forward.size(), n);
    ASSERT_EQ(backward.size(), n);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(forward[i], backward[n - 1 - i]);
      // Every segment of the group lies on its own polygon's pixels.
      const auto rec = ReadDispRec<DispRgnRec>(forward[i].data());
      int16_t left = INT16_MAX, top = INT16_MAX, right = INT16_MIN, bottom = INT16_MIN;
      for (const Coord& c : fills[i].poly->pts) {
        if (&c == &fills[i].poly->pts.front()) continue;  // the unused slot 0
        const tb::Point p = CoordToPt(c);
        left = std::min(left, p.h);
        right = std::max(right, p.h);
        top = std::min(top, p.v);
        bottom = std::max(bottom, p.v);
      }
      const size_t from = sizeof(DispRgnRec) + static_cast<size_t>(rec.rgnSize);
      const size_t count = static_cast<size_t>(rec.firstCount + rec.secondCount) * 2;
      ASSERT_LE(from + count * 4, forward[i].size());
      for (size_t k = 0; k < count; ++k) {
        const auto p = ReadDispRec<tb::Point>(forward[i].data() + from + k * 4);
        EXPECT_TRUE(p.h >= left && p.h <= right && p.v >= top && p.v <= bottom) << "point " << k;
      }
    }
  }
}

TEST_F(PolyFillDrawTest, OpaqueHatchPaintsItsBackgroundWhite) {
  const int16_t open = AddFill("open", 0.0005, false);
  tb::ForeColor(tb::blackColor);
  const tb::Rect all = qdtest::R(0, 0, 64, 48);
  tb::PaintRect(&all);
  PolyFillArgs a;
  Draw(sq_.Desc(open, 0, 1), a);
  EXPECT_FALSE(IsInk(25, 20));  // between two hatch lines: white
  EXPECT_TRUE(IsInk(5, 20));    // outside: as it was
  tb::PaintRect(&all);
  GetFillDisplayOptions().transparentHatch = 1;
  Draw(sq_.Desc(open, 0, 1), a);
  EXPECT_TRUE(IsInk(25, 20));
}

TEST_F(PolyFillDrawTest, RemovalErasesTheGrownAreaAndTheRecord) {
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 9;
  a.contourWidth = 4;
  tb::ForeColor(tb::blackColor);
  const tb::Rect all = qdtest::R(0, 0, 64, 48);
  tb::PaintRect(&all);
  Draw(sq_.Desc(kFillBlack, 1, 1), a);
  ASSERT_GT(gFillDispList().used, 0);
  gRemoving() = 1;
  Draw(sq_.Desc(kFillBlack, 1, 1), a);
  EXPECT_EQ(gFillDispList().used, 0);
  // The region (columns 10 .. 39) grown by 2 + 4 / 2 = 4 pixels: columns 6 .. 43 are white.
  EXPECT_FALSE(IsInk(6, 20));
  EXPECT_FALSE(IsInk(43, 20));
  EXPECT_TRUE(IsInk(5, 20));
  EXPECT_TRUE(IsInk(44, 20));
  EXPECT_FALSE(IsInk(25, 4));
  EXPECT_TRUE(IsInk(25, 3));
}

TEST_F(PolyFillDrawTest, RoomWithTheRGBPenCarriesItsColour) {
  SetProgramPenColor(kRGBFillPen, tb::RGBColor{0x1234, 0x5678, 0x9ABC});
  GetFillDisplayOptions().orientLine = 1;
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 2;
  a.kind = kFillKindRoom;
  const Coord origin{0.2, 0.2};
  a.hatchOrigin = &origin;
  Draw(sq_.Desc(kFillBlack, 0, kRGBFillPen), a);
  EXPECT_EQ(gFillDispList().used, 0);
  const auto bytes = Bytes(gRoomDispList());
  ASSERT_GE(bytes.size(), sizeof(DispRgnRec));
  const auto rec = ReadDispRec<DispRgnRec>(bytes.data());
  EXPECT_EQ(rec.h.opcode, kDispRoomRgn);
  EXPECT_EQ(rec.h.pen, kRGBFillPen);
  EXPECT_EQ(rec.noOrientLine, 1);
  uint16_t rgb[3];
  std::memcpy(rgb, bytes.data() + kDispRGBOffset, sizeof rgb);
  EXPECT_EQ(rgb[0], 0x1234);
  EXPECT_EQ(rgb[1], 0x5678);
  EXPECT_EQ(rgb[2], 0x9ABC);
  // Removing the room takes its record out of the room list.
  gRemoving() = 1;
  Draw(sq_.Desc(kFillBlack, 0, kRGBFillPen), a);
  gRemoving() = 0;
  EXPECT_EQ(gRoomDispList().used, 0);
  // A fill with a pen of its own shows the orientation line.
  ClearDispLists();
  a.kind = kFillKindFill;
  const int16_t open = AddFill("open", 0.0005, false);
  Draw(sq_.Desc(open, 0, 1), a);
  const auto fill = ReadDispRec<DispRgnRec>(Bytes(gFillDispList()).data());
  EXPECT_EQ(fill.noOrientLine, 0);
  EXPECT_EQ(fill.orientFrom.h, 20);
  EXPECT_EQ(fill.orientTo.h, 120);
}

TEST_F(PolyFillDrawTest, WritersAndExportGetThePolygon) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const QzlSinkRecorder qzlSinks;  // what they hand the QZL 2D writer
  ClearStandInCalls();
  gDrawTarget() = kTargetQzl;
  SetProgramPenColor(kRGBFillPen, tb::RGBColor{0, 0, 0});
  Draw(sq_.Desc(12, 1, kRGBFillPen), PolyFillArgs{});
  EXPECT_EQ(CountStandInCalls("QZLPutPolyFill"), 1);
  EXPECT_EQ(GetStandInCalls().back().value, 1) << "the solid fill, made as the first fill";
  EXPECT_EQ(GetSolidFillInd(), 1);
  gDrawTarget() = kTargetPagemonde;
  Draw(sq_.Desc(12, 1, 3), PolyFillArgs{});
  EXPECT_EQ(CountStandInCalls("PQPutPolyFill"), 1);
  EXPECT_TRUE(Ink().empty());
  // The DXF/DWG export: a hatch in its own block, then the contour, and the block closed again (no
  // element bracket would close it); a black fill as a solid area.
  const int16_t open = AddFill("open", 0.0005, false);
  gDrawTarget() = kTargetExport;
  ClearStandInCalls();
  Draw(sq_.Desc(open, 1, 1), PolyFillArgs{});
  EXPECT_EQ(StandInCallSequence(), "DxfNewFillBlock DxfLine DxfLine DxfLine DxfLine DxfLine DxfPoly EndExpElem");
  // Element by element: the element ends after the contour, or after the hatch and again after the
  // contour with the caller's export flag.
  DxfElemBracket() = 1;
  ClearStandInCalls();
  Draw(sq_.Desc(kFillBlack, 0, 1), PolyFillArgs{});
  EXPECT_EQ(StandInCallSequence(), "DxfSolidPoly EndExpElem");
  ClearStandInCalls();
  PolyFillArgs split;
  split.exportFlag = true;
  Draw(sq_.Desc(kFillBlack, 1, 1), split);
  EXPECT_EQ(StandInCallSequence(), "DxfSolidPoly EndExpElem BegExpElem DxfPoly");
  ResetExchangeSinks();
}

TEST_F(PolyFillDrawTest, PlottingUsesAreaFillsWhenThePlotterHasThem) {
  ResetPlotDriver();
  gPlotPass() = 1;
  const int16_t open = AddFill("open", 0.0005, false);
  PlotDriverSettings().options = 1u << 4;  // option 5: area fills
  Draw(sq_.Desc(kFillBlack, 0, 1), PolyFillArgs{});
  // Index 256 keeps its pattern (drawn as on the screen); a hatch plotter-filled only when dense.
  EXPECT_EQ(InkInColumn(25, 0, 48), 30);
  Clear();
  Draw(sq_.Desc(open, 0, 1), PolyFillArgs{});
  const auto& log = GetPlotLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("polygon 1 0")), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("line")), 5);  // the hatch goes to the plotter
  EXPECT_TRUE(Ink().empty());
  // With the style-0 fill under hatches and the opaque option, a background polygon comes first.
  PlotDriverSettings().options = (1u << 4) | (1u << 13);
  Clear();
  Draw(sq_.Desc(open, 0, 1), PolyFillArgs{});
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("polygon 1 0")), 1);
  // A failing plotter aborts the drawing.
  const int16_t dense = AddFill("dense", 0.00005, false);
  PlotDriverSettings().outputResult = -1;
  Draw(sq_.Desc(dense, 0, 1), PolyFillArgs{});
  EXPECT_EQ(gOpAborted(), 1);
  ResetPlotDriver();
}

TEST_F(PolyFillDrawTest, DamagedFillsDrawNoHatch) {
  // A fill whose family count reaches past the record: no hatch lines, but the contour.
  std::vector<char> body(sizeof(FillRec) + sizeof(HatchLine) - sizeof(AttrRecHeader), 0);
  FillRec r{};
  r.hSpac = 0.0005;
  r.hLineNumb = 2;  // holds one
  HatchLine l{};
  l.lFreq = 1.0;
  std::memcpy(body.data(), reinterpret_cast<const char*>(&r) + sizeof(AttrRecHeader), sizeof r - sizeof(AttrRecHeader));
  std::memcpy(body.data() + sizeof r - sizeof(AttrRecHeader), &l, sizeof l);
  int16_t bad = 0;
  ASSERT_EQ(AddAttrWith(kAttrFill, "past", 0, body.data(), static_cast<int32_t>(body.size()), &bad), 0);
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 1;
  GetFillDisplayOptions().transparentHatch = 1;
  Draw(sq_.Desc(bad, 1, 1), a);
  const auto rec = ReadDispRec<DispRgnRec>(Bytes(gFillDispList()).data());
  EXPECT_EQ(rec.firstCount, 0);
  EXPECT_EQ(rec.secondCount, 4);
  EXPECT_EQ(InkInColumn(25, 10, 37), 0);
}

TEST_F(PolyFillDrawTest, ReplayPaintsTheStoredBackgroundOnlyForOpaqueHatches) {
  const int16_t open = AddFill("open", 0.0005, false);
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 5;
  const tb::Rect all = qdtest::R(0, 0, 64, 48);
  auto replay = [&]() {
    tb::ForeColor(tb::blackColor);
    tb::PaintRect(&all);
    tb::Handle rgn = nullptr;
    DrwDispList(reinterpret_cast<tb::GrafPtr>(world_), &rgn, &gFillDispList());
    if (rgn != nullptr) tb::DisposeHandle(rgn);
  };
  Draw(sq_.Desc(open, 1, 1), a);
  replay();
  EXPECT_FALSE(IsInk(25, 20));  // between two hatch lines: the stored background, white
  EXPECT_TRUE(IsInk(25, 23));   // a hatch line (model y 0.25)
  EXPECT_TRUE(IsInk(5, 20));    // outside: untouched
  ClearDispLists();
  GetFillDisplayOptions().transparentHatch = 1;
  Draw(sq_.Desc(open, 1, 1), a);
  replay();
  EXPECT_TRUE(IsInk(25, 20));  // no background stored: what was there stays
}

TEST_F(PolyFillDrawTest, ReplayGivesTheDrawnPixels) {
  const int16_t open = AddFill("open", 0.0005, false);
  gRecording() = 1;
  PolyFillArgs a;
  a.elemIndex = 6;
  for (int16_t fill : {open, kFillBlack, kFillGray}) {
    ClearDispLists();
    Clear();
    Draw(sq_.Desc(fill, 1, 1), a);
    const auto drawn = Snapshot();
    Clear();
    tb::Handle rgn = nullptr;
    DrwDispList(reinterpret_cast<tb::GrafPtr>(world_), &rgn, &gFillDispList());
    if (rgn != nullptr) tb::DisposeHandle(rgn);
    EXPECT_EQ(Snapshot(), drawn) << fill;
  }
}

// A fill's contour draws what each of its edges drawn as a line record of no record of its own
// draws: one-pixel and wide pens, with and without a line batch, for a square, slanted edges, a hole,
// a sliver one pixel high, edges at and past the window's sides and an edge whose far end lies past
// the pixel limit (which is cut as a line record's is). The recorded segments are the edges' pixel
// ends.
TEST_F(PolyFillDrawTest, ContourDrawsWhatItsEdgesDrawAsLineRecords) {
  Poly square = sq_, slanted, holed, sliver, edges, far;
  slanted.Contour({{0.05, 0.03}, {0.55, 0.12}, {0.31, 0.44}, {0.12, 0.29}});
  holed.Contour({{0.05, 0.05}, {0.5, 0.05}, {0.5, 0.4}, {0.05, 0.4}});
  holed.Contour({{0.2, 0.15}, {0.2, 0.3}, {0.35, 0.3}, {0.35, 0.15}});
  sliver.Contour({{0.02, 0.2}, {0.6, 0.2}, {0.6, 0.21}, {0.02, 0.21}});
  edges.Contour({{-0.2, -0.1}, {0.64, -0.1}, {0.64, 0.48}, {0.0, 0.48}, {0.0, 0.3}});
  far.Contour({{0.1, 0.1}, {900.0, 0.2}, {0.3, 0.4}});
  struct Case {
    const char* name;
    const Poly* poly;
    bool inLimit;  // every point within the pixel limit
  };
  const Case cases[] = {{"square", &square, true}, {"slanted", &slanted, true}, {"hole", &holed, true},
                        {"sliver", &sliver, true}, {"window sides", &edges, true}, {"past the limit", &far, false}};
  for (const Case& c : cases) {
    for (const int16_t width : {int16_t{1}, int16_t{3}}) {
      for (const bool batch : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (width > 1 ? ", wide" : ", thin") + (batch ? ", batch" : ""));
        // The contour alone: no fill pen, so no region.
        const FillDesc desc = c.poly->Desc(1, 5, 0);
        // Each edge as a line record of the contour's pen and line type.
        Clear();
        {
          std::optional<tb::qdraw::LineBatch> lines;
          if (batch) lines.emplace();
          const FillPolygon poly{c.poly->pts.data(), c.poly->ends.data(), desc.nPoints, desc.nContours};
          for (int32_t k = 1; k <= poly.nContours; ++k) {
            for (int32_t i = poly.ends[k - 1] + 2; i <= poly.ends[k]; ++i) {
              Line line = MakeLineRec(5, 1, poly.coords[i - 1], poly.coords[i], 1);
              DrwLineRec(&line, 0, false, width);
            }
          }
        }
        tb::PenNormal();
        const std::vector<uint8_t> byEdge = Snapshot();
        ASSERT_FALSE(Ink().empty()) << "the edges drew nothing";
        Clear();
        ClearDispLists();
        gRecording() = 1;
        PolyFillArgs a;
        a.elemIndex = 4;
        a.contourWidth = width;
        {
          std::optional<tb::qdraw::LineBatch> lines;
          if (batch) lines.emplace();
          DrwPolyFill(desc, c.poly->pts.data(), c.poly->ends.data(), nullptr, a);
        }
        gRecording() = 0;
        tb::PenNormal();
        EXPECT_TRUE(Snapshot() == byEdge) << "the contour changed pixels";
        // The group's segments: the pixel ends of each edge (where they lie within the limit).
        const auto bytes = Bytes(gFillDispList());
        ASSERT_GE(bytes.size(), sizeof(DispRgnRec));
        const auto rec = ReadDispRec<DispRgnRec>(bytes.data());
        const int32_t edgesCount = desc.nPoints - desc.nContours;
        EXPECT_EQ(rec.secondCount, edgesCount);
        if (!c.inLimit) continue;
        const size_t from = sizeof(DispRgnRec) + static_cast<size_t>(rec.rgnSize);
        ASSERT_LE(from + static_cast<size_t>(rec.secondCount) * 8, bytes.size());
        int32_t s = 0;
        for (int32_t k = 1; k <= desc.nContours; ++k) {
          for (int32_t i = c.poly->ends[k - 1] + 2; i <= c.poly->ends[k]; ++i, ++s) {
            const auto p = ReadDispRec<tb::Point>(bytes.data() + from + static_cast<size_t>(s) * 8);
            const auto q = ReadDispRec<tb::Point>(bytes.data() + from + static_cast<size_t>(s) * 8 + 4);
            const tb::Point pa = CoordToPt(c.poly->pts[static_cast<size_t>(i - 1)]);
            const tb::Point pb = CoordToPt(c.poly->pts[static_cast<size_t>(i)]);
            EXPECT_TRUE(p.h == pa.h && p.v == pa.v && q.h == pb.h && q.v == pb.v) << "segment " << s;
          }
        }
      }
    }
  }
}


}  // namespace

}  // namespace poly_fill_test
