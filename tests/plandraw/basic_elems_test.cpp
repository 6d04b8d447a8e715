// The drafting-element drawers: what lines, arcs, circles, ellipses and splines draw into the port,
// the display-list records and snap points they leave while recording, and what removal takes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "elem_draw_fixture.h"
#include "geom/geom_tolerances.h"
#include "support/recording_plot_driver.h"
#include "base/print_state.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/poly_fill.h"
#include "windows/snap_grid.h"
#include "windows/view_contexts.h"
#include "support/dxf_sink_recorder.h"
#include "support/pq_sink_recorder.h"
#include "support/qzl_sink_recorder.h"

namespace basic_elems_test {

namespace {

using elemtest::ElemDrawTest;

class BasicElemsTest : public ElemDrawTest {};

TEST_F(BasicElemsTest, SolidThinLineDrawsOnceAndLeavesOneLineRecord) {
  const int32_t ind = AddLine(Coord{2.0, 5.0}, Coord{12.0, 5.0});
  gRecording() = 1;
  CountLines();
  DrwLine(ind);
  EXPECT_EQ(LineCalls(), 1);
  // y = 5 is pixel row 100; x from 20 to 120.
  EXPECT_TRUE(IsInk(20, 100));
  EXPECT_TRUE(IsInk(70, 100));
  EXPECT_TRUE(IsInk(119, 100));
  EXPECT_FALSE(IsInk(70, 99));
  const auto recs = Records(gMainDispList());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].head.opcode, kDispLine);
  EXPECT_EQ(recs[0].head.size, 24);
  EXPECT_EQ(recs[0].head.key, ind);
  EXPECT_EQ(recs[0].head.pen, 1);
  const DispLineRec line = ReadDispRec<DispLineRec>(*gMainDispList().data);
  EXPECT_EQ(line.from.h, 20);
  EXPECT_EQ(line.to.h, 120);
  EXPECT_EQ(line.from.v, 100);
  EXPECT_EQ(CountSnapPoints(25, ind), 3);

  // Removal draws it white and takes back its record and snap points.
  gRemoving() = 1;
  DrwLine(ind);
  gRemoving() = 0;
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(gMainDispList().used, 0);
  EXPECT_EQ(CountSnapPoints(25, ind), 0);
}

TEST_F(BasicElemsTest, LinesOutsideTheViewOrDeletedDrawNothing) {
  const int32_t outside = AddLine(Coord{30.0, 5.0}, Coord{40.0, 5.0});
  const int32_t deleted = AddLine(Coord{2.0, 5.0}, Coord{12.0, 5.0}, -1);
  gRecording() = 1;
  DrwLine(outside);
  DrwLine(deleted);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(gMainDispList().used, 0);
  EXPECT_EQ(CountSnapPoints(25, outside), 0);
}

// What a redraw's run of lines leaves (the run drawer of the type), what the lines drawn one at a
// time leave and what the records that pass the prologue's head tests leave drawn through
// DrwLineWithMarkers (which culls a copy, not the record where it lies) are the same: pixels,
// display-list bytes, snap points and drawn box, while recording and while removing, for lines of
// every kind a run meets on the way.
TEST_F(BasicElemsTest, ARunOfLinesLeavesWhatTheLinesDrawnOneByOneLeave) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t arrow = AddArrow(3, 26, 15.0, 26, 20.0);
  uint32_t seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < 60; ++i) {
    // Inside, across the edges and beside the view (0..20 x 0..15), in six pens.
    const Coord a{next(34) - 7.0, next(27) - 6.0};
    const Coord b{a.x + next(15) - 7.0, a.y + next(11) - 5.0};
    AddLine(a, b, static_cast<int8_t>(1 + i % 6));
  }
  const int32_t onHidden = AddLine(Coord{1.0, 1.0}, Coord{9.0, 9.0});
  reinterpret_cast<Line*>(GetElemRec(kLineType, onHidden))->head.layer = hidden;
  const int32_t upstairs = AddLine(Coord{1.0, 2.0}, Coord{9.0, 2.0});
  reinterpret_cast<Line*>(GetElemRec(kLineType, upstairs))->head.story = 1;
  AddLine(Coord{1.0, 3.0}, Coord{9.0, 3.0}, -1);                  // deleted
  AddLine(Coord{2.0, 4.0}, Coord{15.0, 12.0}, 2, 1, arrow);        // with markers
  AddLine(Coord{3.0, 13.0}, Coord{16.0, 1.0}, 3, 2);                // a line type
  AddLine(Coord{-1.0e6, 7.0}, Coord{1.0e6, 7.5}, 4);                // past the pixel limit
  AddLine(Coord{5.0, 5.0}, Coord{5.0, 5.0}, 5);                     // one point
  const int32_t n = GetElemCount(kLineType, nullptr, false);
  InstallBasicElemDrawers();
  const ElemRunDrawer runDrawer = GetElemRunDrawer(kLineType);
  ASSERT_NE(runDrawer, nullptr);

  struct Left {
    std::vector<tb::RGBColor> pixels;
    std::vector<char> list;
    std::vector<int> snaps;
    Box drawn;
    uint8_t drawnValid;
  };
  auto left = [&]() {
    Left l{};
    for (int v = 0; v < 150; ++v) {
      for (int h = 0; h < 200; ++h) l.pixels.push_back(ColorAt(h, v));
    }
    const DispList& list = gMainDispList();
    if (list.used > 0) l.list.assign(*list.data, *list.data + list.used);
    for (int32_t i = 1; i <= n; ++i) l.snaps.push_back(CountSnapPoints(25, i));
    l.drawn = DrawnBox();
    l.drawnValid = DrawnBoxValid();
    return l;
  };
  auto expectSame = [](const Left& a, const Left& b, const char* what) {
    EXPECT_TRUE(a.pixels.size() == b.pixels.size() &&
                std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), [](const tb::RGBColor& x, const tb::RGBColor& y) {
                  return x.red == y.red && x.green == y.green && x.blue == y.blue;
                }))
        << what;
    EXPECT_EQ(a.list, b.list) << what;
    EXPECT_EQ(a.snaps, b.snaps) << what;
    EXPECT_EQ(a.drawnValid, b.drawnValid) << what;
    EXPECT_EQ(std::memcmp(&a.drawn, &b.drawn, sizeof(Box)), 0) << what;
  };
  const tb::Rect pix{0, 0, 150, 200};
  // Each way of drawing all the lines.
  auto drawAll = [&](int way) {
    if (way == 0) {
      runDrawer(1, n, 0);
      return;
    }
    for (int32_t i = 1; i <= n; ++i) {
      if (way == 1) {
        DrwLine(i);
        continue;
      }
      int32_t size = 0;
      const ElemHead* head = ElemDrawHead(kLineType, i, nullptr, nullptr, &size);
      if (head == nullptr) continue;
      Line rec;
      std::memcpy(&rec, head, sizeof rec);
      Arrow markers{};
      if (rec.arrow > 0) std::memcpy(&markers, GetArrowRec(rec.arrow), sizeof markers);
      DrwLineWithMarkers(&rec, rec.arrow > 0 ? &markers : nullptr, i);
    }
  };
  constexpr int kWays = 3;
  Left drawn[kWays], removed[kWays];
  for (int way = 0; way < kWays; ++way) {
    Erase();
    ClearDispLists();
    ResetSnapGrid(&pix);
    ResetDrawnBox();
    gRecording() = 1;
    drawAll(way);
    drawn[way] = left();
    gRemoving() = 1;
    drawAll(way);
    gRemoving() = 0;
    removed[way] = left();
  }
  EXPECT_GT(std::count_if(drawn[0].snaps.begin(), drawn[0].snaps.end(), [](int c) { return c > 0; }), 20)
      << "most lines are drawn";
  EXPECT_GT(drawn[0].list.size(), 0u);
  for (int way = 1; way < kWays; ++way) {
    expectSame(drawn[0], drawn[way], way == 1 ? "drawn one by one" : "drawn from copies");
    expectSame(removed[0], removed[way], way == 1 ? "removed one by one" : "removed from copies");
  }
}

TEST_F(BasicElemsTest, FilledArrowheadCutsTheLineBackAndIsRecorded) {
  // A 30-degree filled head of 20 mm at 1:100 is 2 m long and cuts the line back by 3.73 m.
  const int32_t arrow = AddArrow(2, 0, 0.0, 26, 20.0);
  const int32_t ind = AddLine(Coord{2.0, 5.0}, Coord{18.0, 5.0}, 1, 1, arrow);
  gRecording() = 1;
  DrwLine(ind);
  const DispLineRec line = ReadDispRec<DispLineRec>(*gMainDispList().data);
  EXPECT_EQ(line.from.h, 20);
  EXPECT_EQ(line.to.h, 143) << "the base at 18 - 1.866025 x 2 m";
  // The head is filled between its sides: inside near the base, not beyond its half width.
  EXPECT_TRUE(IsInk(150, 100));
  EXPECT_TRUE(IsInk(150, 93));
  EXPECT_TRUE(IsInk(150, 107));
  EXPECT_FALSE(IsInk(150, 90));
  EXPECT_FALSE(IsInk(150, 110));
  EXPECT_TRUE(IsInk(179, 100)) << "the tip";
  EXPECT_FALSE(IsInk(183, 100));
  ASSERT_EQ(CountOpcode(gMainDispList(), kDispLineEndMark, ind), 1);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLineBegMark, ind), 0);
  for (const auto& r : Records(gMainDispList())) {
    if (r.head.opcode != kDispLineEndMark) continue;
    const DispMarkerRec m = ReadDispRec<DispMarkerRec>(*gMainDispList().data + r.offset);
    EXPECT_EQ(m.h.kind, 26);
    EXPECT_EQ(m.h.size, 48);
    EXPECT_EQ(m.lineCount, 3);
    EXPECT_EQ(m.p[0].h, 180);
    EXPECT_EQ(m.p[0].v, 100);
  }
  gRemoving() = 1;
  DrwLine(ind);
  gRemoving() = 0;
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLineEndMark, ind), 0);
}

TEST_F(BasicElemsTest, ArcMarkersNeedARadius) {
  const int32_t arrow = AddArrow(3, 26, 2.0, 26, 2.0);
  const int32_t tiny = AddArc(Coord{10.0, 7.0}, 0.00009, 0.0, kPi / 2, 1, arrow);
  const int32_t big = AddArc(Coord{10.0, 7.0}, 5.0, 0.0, kPi / 2, 1, arrow);
  gRecording() = 1;
  DrwArc(tiny);
  DrwArc(big);
  for (int16_t op : {kDispArcBegMark, kDispArcEndMark}) {
    EXPECT_EQ(CountOpcode(gMainDispList(), op, tiny), 0) << op;
    EXPECT_EQ(CountOpcode(gMainDispList(), op, big), 1) << op;
  }
  EXPECT_EQ(CountSnapPoints(27, big), 3);
}

TEST_F(BasicElemsTest, ArcCulledOnlyWhenItsCentreIsOutsideToo) {
  // Arcs of radius 30 about (10, 7): the quarter from angle 0 lies right of the view.
  const int32_t centreIn = AddArc(Coord{10.0, 7.0}, 30.0, 0.0, kPi / 2);
  const int32_t centreOut = AddArc(Coord{60.0, 7.0}, 30.0, 0.0, kPi / 2);
  gRecording() = 1;
  DrwArc(centreIn);
  DrwArc(centreOut);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLTArc, centreIn), 1);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLTArc, centreOut), 0);
}

TEST_F(BasicElemsTest, TinyCircleIsDrawnSolid) {
  const int32_t tiny = AddCirc(Coord{10.0, 7.0}, 0.00005, 1, 5);
  const int32_t big = AddCirc(Coord{10.0, 7.0}, 2.0, 1, 5);
  gRecording() = 1;
  DrwCirc(tiny);
  DrwCirc(big);
  for (const auto& r : Records(gMainDispList())) {
    ASSERT_EQ(r.head.opcode, kDispCircle);
    EXPECT_EQ(r.head.lineTypeInd, r.head.key == tiny ? 1 : 5) << r.head.key;
  }
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispCircle, tiny), 1);
  EXPECT_EQ(CountSnapPoints(29, big), 5);
}

TEST_F(BasicElemsTest, WholeEllipseIsSeventyTwoChordsInOneGroup) {
  const int32_t ind = AddCirc(Coord{10.0, 7.0}, 4.0);
  auto* c = reinterpret_cast<Circ*>(GetElemRec(kCircType, ind));
  c->elliptic = 1;  // elliptic
  c->axisRatio = 2.0;  // second semi-axis 2 m
  gRecording() = 1;
  DrwCirc(ind);
  const auto recs = Records(gMainDispList());
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0].head.opcode, kDispArcGroup);
  EXPECT_EQ(recs[0].head.key, ind);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLine, -ind), kEllipseChords);
  // The top of the ellipse is at y = 9 (pixel row 60), its right end at x = 14 (column 140).
  EXPECT_TRUE(IsInk(100, 60));
  EXPECT_TRUE(IsInk(140, 80));
  EXPECT_FALSE(IsInk(100, 40)) << "not the circle of radius 4";
  // Removal takes the whole group back.
  gRemoving() = 1;
  DrwCirc(ind);
  gRemoving() = 0;
  EXPECT_EQ(gMainDispList().used, 0);
  EXPECT_EQ(InkCount(), 0);

  // An axis ratio of 0 is a circle.
  c->axisRatio = 0.0;
  DrwCirc(ind);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispCircle, ind), 1);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispArcGroup, ind), 0);
}

TEST_F(BasicElemsTest, PrintingRecordsArcsAndCirclesWithoutDrawingThem) {
  const int32_t arc = AddArc(Coord{10.0, 7.0}, 3.0, 0.0, kPi);
  const int32_t circ = AddCirc(Coord{10.0, 7.0}, 2.0);
  gRecording() = 1;
  gPrinting() = 1;
  DrwArc(arc);
  DrwCirc(circ);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispLTArc, arc), 1);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispCircle, circ), 1);
  gPrinting() = 0;
  DrwCirc(circ);
  EXPECT_TRUE(IsInk(120, 80)) << "drawn on the screen: the right end of the circle";
}

TEST_F(BasicElemsTest, PlottedArcsCirclesAndLinesGoToThePlotter) {
  const int32_t line = AddLine(Coord{2.0, 5.0}, Coord{12.0, 5.0}, 3);
  const int32_t arc = AddArc(Coord{10.0, 7.0}, 3.0, 0.0, kPi, 4);
  const int32_t circ = AddCirc(Coord{10.0, 7.0}, 2.0, 5);
  gPlotPass() = 1;
  DrwLine(line);
  DrwArc(arc);
  DrwCirc(circ);
  EXPECT_EQ(InkCount(), 0);
  std::string log;
  for (const std::string& s : GetPlotLog()) log += s + ";";
  EXPECT_NE(log.find("line"), std::string::npos) << log;
  EXPECT_NE(log.find("arc"), std::string::npos) << log;
  EXPECT_NE(log.find("circle"), std::string::npos) << log;
}

TEST_F(BasicElemsTest, SplineIsOnePolylineInItsGroupWithItsPoints) {
  const int32_t arrow = AddArrow(2, 0, 0.0, 26, 10.0);
  const int32_t ind = AddSpline({{2.0, 2.0}, {8.0, 12.0}, {14.0, 3.0}, {18.0, 8.0}}, 1, arrow);
  gRecording() = 1;
  DrwSpline(ind);
  const auto recs = Records(gMainDispList());
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0].head.opcode, kDispSplineGroup);
  EXPECT_EQ(recs[0].head.key, ind);
  EXPECT_EQ(recs[0].head.size, gMainDispList().used) << "the group covers the whole spline";
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispPolyline, ind), 1);
  EXPECT_EQ(CountOpcode(gMainDispList(), kDispArcEndMark, ind), 1);
  EXPECT_EQ(CountSnapPoints(44, ind), 4);
  // The chords are registered as the spline's edges, each with its segment number.
  auto segmentsOf = [&](int16_t sub) {
    int n = 0;
    for (int32_t cell = 0; cell < kSnapCells; ++cell) {
      const SnapRef* slots = SnapCellSegs(cell);
      for (int32_t k = 0; slots != nullptr && k < kSnapCellSlots; ++k) {
        n += slots[k].kind == 9 && slots[k].index == ind && slots[k].sub == sub ? 1 : 0;
      }
    }
    return n;
  };
  for (int16_t seg = 0; seg < 3; ++seg) EXPECT_GT(segmentsOf(seg), 0) << "segment " << seg;
  EXPECT_GT(LastFlattenChords(), 12);
  EXPECT_TRUE(IsInk(20, 130)) << "the first point";
  gRemoving() = 1;
  DrwSpline(ind);
  gRemoving() = 0;
  EXPECT_EQ(gMainDispList().used, 0);
  EXPECT_EQ(CountSnapPoints(44, ind), 0);
  for (int16_t seg = 0; seg < 3; ++seg) EXPECT_EQ(segmentsOf(seg), 0) << "segment " << seg;
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(BasicElemsTest, SplineWithoutItsBlockIsNotDrawn) {
  const int32_t ind = AddSpline({{2.0, 2.0}, {8.0, 12.0}});
  reinterpret_cast<Spline*>(GetElemRec(kSplineType, ind))->bezier = 999;
  gRecording() = 1;
  DrwSpline(ind);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(gMainDispList().used, 0);
}

TEST_F(BasicElemsTest, ExchangeTargetsReceiveTheElements) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const int32_t line = AddLine(Coord{2.0, 5.0}, Coord{12.0, 5.0});
  const int32_t arc = AddArc(Coord{10.0, 7.0}, 3.0, 0.0, kPi);
  const int32_t circ = AddCirc(Coord{10.0, 7.0}, 2.0);
  gDrawTarget() = kTargetPagemonde;
  DrwLine(line);
  DrwArc(arc);
  DrwCirc(circ);
  gDrawTarget() = kTargetExport;
  DrwArc(arc);
  DrwCirc(circ);
  {
    const QzlSinkRecorder qzlSinks;
    gDrawTarget() = kTargetQzl;
    DrwArc(arc);
    DrwCirc(circ);
  }
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(CountStandInCalls("PutPQMarkerLine"), 1);
  EXPECT_EQ(CountStandInCalls("PutPQArc"), 1);
  EXPECT_EQ(CountStandInCalls("PutPQCircle"), 1);
  EXPECT_EQ(CountStandInCalls("DxfArc"), 2);
  EXPECT_EQ(CountStandInCalls("QZLPutArc"), 1);
  EXPECT_EQ(CountStandInCalls("QZLPutCircle"), 1);
}

// What a redraw's run of fills leaves (the run drawer of the type) and what the fills drawn one at a
// time leave are the same: pixels, the bytes of both display lists, snap points and the drawn box,
// while recording and while removing, for fills in view, across its edges and beside it, with holes,
// three corners and smaller than a pixel, in patterns gray, black and of an attribute, on a hidden
// layer, on another story and deleted, with both bits of the argument.
TEST_F(BasicElemsTest, ARunOfFillsLeavesWhatTheFillsDrawnOneByOneLeave) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  uint32_t seed = 11;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) % static_cast<uint32_t>(n));
  };
  auto add = [&](Coord at, double w, double h, int8_t pen, int16_t fill) {
    const Coord pts[6] = {{0, 0}, at, {at.x + w, at.y}, {at.x + w, at.y + h}, {at.x, at.y + h}, at};
    const int32_t ends[2] = {0, 5};
    const int32_t poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
    const int32_t ind = AddRecord(kHatchType, pen);
    auto* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind));
    f->poly.poly = poly;
    f->poly.pen = static_cast<uint8_t>(pen > 0 ? pen : -pen);
    f->poly.pen2 = f->poly.pen;
    f->poly.fill = fill;
    f->poly.pointCount = 5;
    f->poly.contourCount = 1;
    f->box = Box{at.x, at.y, at.x + w, at.y + h};
    return ind;
  };
  const int16_t kFills[3] = {kFillGray, kFillBlack, 1};
  for (int i = 0; i < 40; ++i) {
    // Inside, across the edges and beside the view (0..20 x 0..15), in five pens.
    add(Coord{next(32) - 6.0, next(25) - 5.0}, 1.0 + next(6), 1.0 + next(5), static_cast<int8_t>(1 + i % 5),
        kFills[i % 3]);
  }
  // Polygons that are no rectangles: with holes, triangles, and fills smaller than a pixel, some at
  // the view's edges.
  auto addPoly = [&](const std::vector<std::vector<Coord>>& contours, int8_t pen, int16_t fill) {
    std::vector<Coord> pts{{0, 0}};
    std::vector<int32_t> ends{0};
    Box box{1e9, 1e9, -1e9, -1e9};
    for (const std::vector<Coord>& c : contours) {
      for (const Coord& p : c) {
        pts.push_back(p);
        box = Box{std::min(box.xMin, p.x), std::min(box.yMin, p.y), std::max(box.xMax, p.x), std::max(box.yMax, p.y)};
      }
      pts.push_back(c.front());
      ends.push_back(static_cast<int32_t>(pts.size()) - 1);
    }
    const auto nPts = static_cast<int32_t>(pts.size()) - 1, nContours = static_cast<int32_t>(contours.size());
    const int32_t poly = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(poly, pts.data(), ends.data(), nullptr, nPts, nContours, 0));
    const int32_t ind = AddRecord(kHatchType, pen);
    auto* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind));
    f->poly.poly = poly;
    f->poly.pen = static_cast<uint8_t>(pen);
    f->poly.pen2 = f->poly.pen;
    f->poly.fill = fill;
    f->poly.pointCount = nPts;
    f->poly.contourCount = nContours;
    f->box = box;
    return ind;
  };
  for (int i = 0; i < 12; ++i) {
    const double x = next(28) - 4.0, y = next(21) - 3.0, w = 2.0 + next(6), h = 2.0 + next(5);
    const auto pen = static_cast<int8_t>(1 + i % 5);
    switch (i % 4) {
      case 0:  // a square with a square hole
        addPoly({{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}},
                 {{x + w * 0.3, y + h * 0.3}, {x + w * 0.3, y + h * 0.7}, {x + w * 0.7, y + h * 0.7}, {x + w * 0.7, y + h * 0.3}}},
                pen, kFills[i % 3]);
        break;
      case 1:  // a triangle
        addPoly({{{x, y}, {x + w, y + h * 0.4}, {x + w * 0.2, y + h}}}, pen, kFills[i % 3]);
        break;
      case 2:  // a rectangle smaller than a pixel (0.1 a pixel)
        add(Coord{x + 0.01, y + 0.01}, 0.04, 0.06, pen, kFills[i % 3]);
        break;
      default:  // a rectangle one pixel thin
        add(Coord{x, y}, w, 0.1, pen, kFills[i % 3]);
        break;
    }
  }
  const int32_t onHidden = add(Coord{1, 1}, 3, 3, 2, kFillGray);
  GetElemRec(kHatchType, onHidden)->layer = hidden;
  const int32_t upstairs = add(Coord{5, 5}, 3, 3, 2, kFillGray);
  GetElemRec(kHatchType, upstairs)->story = 1;
  add(Coord{9, 9}, 3, 3, -2, kFillBlack);  // deleted
  const int32_t n = GetElemCount(kHatchType, nullptr, false);
  InstallBasicElemDrawers();
  const ElemRunDrawer runDrawer = GetElemRunDrawer(kHatchType);
  ASSERT_NE(runDrawer, nullptr);
  const ElemDrawer drawer = GetElemDrawer(kHatchType);
  ASSERT_NE(drawer, nullptr);

  struct Left {
    std::vector<uint32_t> pixels;
    std::vector<char> lists[2];
    std::vector<int> snaps;
    Box drawn;
    uint8_t drawnValid;
  };
  auto left = [&]() {
    Left l{};
    for (int v = 0; v < 150; ++v) {
      for (int h = 0; h < 200; ++h) {
        const tb::RGBColor c = ColorAt(h, v);
        l.pixels.push_back(static_cast<uint32_t>(c.red >> 8) << 16 | static_cast<uint32_t>(c.green >> 8) << 8 |
                           static_cast<uint32_t>(c.blue >> 8));
      }
    }
    const DispList* lists[2] = {&gMainDispList(), &gFillDispList()};
    for (int k = 0; k < 2; ++k) {
      if (lists[k]->used > 0) l.lists[k].assign(*lists[k]->data, *lists[k]->data + lists[k]->used);
    }
    for (int32_t i = 1; i <= n; ++i) l.snaps.push_back(CountSnapPoints(22, i));
    l.drawn = DrawnBox();
    l.drawnValid = DrawnBoxValid();
    return l;
  };
  const tb::Rect pix{0, 0, 150, 200};
  for (int16_t arg : {int16_t{0}, int16_t{kHatchAreaText}, int16_t{kHatchFillFlag | kHatchAreaText}}) {
    Left drawn[2], removed[2];
    for (int way = 0; way < 2; ++way) {
      auto drawAll = [&] {
        if (way == 0) {
          runDrawer(1, n, arg);
        } else {
          for (int32_t i = 1; i <= n; ++i) drawer(i, arg);
        }
      };
      Erase();
      ClearDispLists();
      ResetSnapGrid(&pix);
      ResetDrawnBox();
      gRecording() = 1;
      drawAll();
      drawn[way] = left();
      gRemoving() = 1;
      drawAll();
      gRemoving() = 0;
      removed[way] = left();
    }
    if (arg == 0) {
      EXPECT_GT(std::count_if(drawn[0].snaps.begin(), drawn[0].snaps.end(), [](int c) { return c > 0; }), 15)
          << "most fills are drawn";
      EXPECT_GT(drawn[0].lists[1].size(), 0u);
      EXPECT_EQ(drawn[0].snaps[static_cast<size_t>(onHidden - 1)], 0);
      EXPECT_EQ(drawn[0].snaps[static_cast<size_t>(upstairs - 1)], 0);
    }
    for (const auto& [a, b, what] : {std::tuple{&drawn[0], &drawn[1], "drawn"}, std::tuple{&removed[0], &removed[1], "removed"}}) {
      EXPECT_TRUE(a->pixels == b->pixels) << what << " arg " << arg;
      EXPECT_EQ(a->lists[0], b->lists[0]) << what << " arg " << arg;
      EXPECT_EQ(a->lists[1], b->lists[1]) << what << " arg " << arg;
      EXPECT_EQ(a->snaps, b->snaps) << what << " arg " << arg;
      EXPECT_EQ(a->drawnValid, b->drawnValid) << what << " arg " << arg;
      EXPECT_EQ(std::memcmp(&a->drawn, &b->drawn, sizeof(Box)), 0) << what << " arg " << arg;
    }
  }
}

TEST_F(BasicElemsTest, FillsGoToThePolygonFillWithTheirTexts) {
  const Coord pts[6] = {{0, 0}, {2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
  const int32_t ends[2] = {0, 5};
  const int32_t poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
  // The fills' label: a bare leader away from the fill, which registers its three points.
  const int32_t label = AddRecord(kLabelType, 1);
  {
    auto* l = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
    l->ownerKind = kHatchType;
    l->pointerPt1 = {12, 12};
    l->elbow = {13, 13};
    l->pointerPt2 = {15, 13};
    l->pen2 = 1;
  }
  gRecording() = 1;
  auto add = [&](int32_t pointCount) {
    const int32_t ind = AddRecord(kHatchType, 1);
    auto* h = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, ind));
    h->poly.poly = poly;
    h->poly.pen = 1;
    h->poly.pen2 = 1;
    h->poly.pointCount = pointCount;
    h->poly.contourCount = 1;
    h->box = Box{2, 2, 8, 8};
    h->areaNote = 3;
    h->label = label;
    return ind;
  };
  const int32_t good = add(5);
  const int32_t tooMany = add(6);  // a count past the block: not handed on
  DrwHatch(good, 0, true);
  EXPECT_EQ(CountSnapPoints(40, label), 3) << "the label is drawn with the area text";
  const int32_t drawn = InkCount();
  EXPECT_GT(drawn, 0) << "the fill's contour";
  DrwHatch(tooMany, 0, false);
  EXPECT_EQ(InkCount(), drawn);
  EXPECT_EQ(CountSnapPoints(40, label), 6) << "and without it";

  // Through the drawer table the argument's bits choose the area text and the fill's flag, which only
  // invalidates the area. The area text (an empty one: it inks nothing) registers its anchor.
  const int32_t note = AddRecord(kNoteType, 1);
  {
    auto* n = reinterpret_cast<Note*>(GetElemRec(kNoteType, note));
    n->pos = {5, 5};
    n->size = 2.0f;
    n->slant = 1.5707964f;
  }
  reinterpret_cast<Hatch*>(GetElemRec(kHatchType, good))->areaNote = note;
  reinterpret_cast<Hatch*>(GetElemRec(kHatchType, good))->label = 0;  // its leader would ink
  InstallBasicElemDrawers();
  struct Case {
    int16_t arg;
    bool ink;
    int notes;
  };
  const Case cases[] = {{kHatchNoAreaText, true, 0},
                        {kHatchAreaText, true, 1},
                        {kHatchFillFlag, false, 0},
                        {kHatchAreaText | kHatchFillFlag, false, 1}};
  for (const Case& c : cases) {
    Erase();
    const int before = CountSnapPoints(36, note);
    DrawElem(kHatchType, good, c.arg);
    EXPECT_EQ(InkCount() > 0, c.ink) << c.arg;
    EXPECT_EQ(CountSnapPoints(36, note) - before, c.notes) << c.arg;
  }
}

}  // namespace

}  // namespace basic_elems_test
