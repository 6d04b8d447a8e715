// Linear and radial dimensions: the layout of a chain's line, overshoots, markers and witness lines
// by marker kind, chain mode and text placement; damaged chains; what the drawers record and
// register.
#include "plandraw/dim_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dimensions/dim_markers.h"
#include "text_dim_fixture.h"

namespace dim_draw_test {

namespace {

using textdim::kMM;
using textdim::Rec;

constexpr double kSize = 2.0;         // marker size, paper millimetres
constexpr double kS = kSize * kMM;    // s = 0.25

class DimDrawTest : public textdim::PlanDrawFixture {
 protected:
  // A Dim along x with the points (projected on y = 1) of xs; measured points on y = 1 too.
  static int32_t AddDim(const std::vector<double>& xs, uint8_t kind, uint8_t mode = 0, uint8_t placement = 0,
                        uint8_t witness = 1) {
    const int32_t dim = AddRecord(kDimType, 1);
    int32_t prev = 0, first = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      const int32_t e = AddRecord(kDimElemType, 1);
      auto* de = reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, e));
      de->dim = dim;
      de->pt = Coord{xs[i], 1.0};
      de->measuredPt = de->pt;
      de->witnessStyle = witness;
      de->prevLink = i == 0 ? -static_cast<int32_t>(xs.size()) : prev;
      if (i > 0) {
        de->note1 = AddNote({(xs[i - 1] + xs[i]) / 2, 1.05}, 2.0f, "1.00");
        NoteAt(de->note1)->owner = e;
        reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, prev))->nextLink = e;
      } else {
        first = e;
      }
      prev = e;
    }
    auto* d = reinterpret_cast<Dim*>(GetElemRec(kDimType, dim));
    d->dir = Coord{1.0, 0.0};
    d->markerSize = kSize;
    d->firstDimElem = first;
    d->chainMode = mode;
    d->markerByte = static_cast<uint8_t>(kind | placement << 4);
    d->pen = 1;
    d->box = Box{xs.front(), 1.0, xs.back(), 1.0};
    return dim;
  }
  static Dim DimAt(int32_t d) { return *reinterpret_cast<Dim*>(GetElemRec(kDimType, d)); }
  static DimElem* ElemAt(int32_t e) { return reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, e)); }
  static std::vector<DimPiece> Layout(int32_t d) {
    std::vector<DimChainPoint> pts;
    ReadDimChain(DimAt(d).firstDimElem, &pts);
    std::vector<DimPiece> pieces;
    LayoutDimChain(DimAt(d), pts, &pieces);
    return pieces;
  }
  static std::vector<DimPiece> Lines(const std::vector<DimPiece>& all) {
    std::vector<DimPiece> out;
    for (const DimPiece& p : all) {
      if (!p.witness) out.push_back(p);
    }
    return out;
  }
  static std::vector<DimPiece> Witnesses(const std::vector<DimPiece>& all) {
    std::vector<DimPiece> out;
    for (const DimPiece& p : all) {
      if (p.witness) out.push_back(p);
    }
    return out;
  }
};

TEST(DimMarkerKinds, TypesAndFactorsOfEveryKind) {
  const int16_t types[] = {0, 20, 35, 24, 25, 26, 31, 20, 32, 33, 34, 22, 40, 41};
  const double len[] = {0.0, 0.4, 1.0, 0.414, 0.414, 0.414, 0.8, 0.4, 0.8, 0.8, 0.8, 0.4, 0.4, 1.4};
  const double over[] = {0.2, 0.2, 0.289, 0.773, 0.773, 0.773, 0.4, 0.2, 0.4, 0.4, 0.4, 0.2, 0.2, 0.7};
  for (int16_t k = 0; k <= 13; ++k) {
    EXPECT_EQ(DimMarkerType(k), types[k]) << k;
    EXPECT_EQ(DimMarkerLenFactor(k), len[k]) << k;
    EXPECT_EQ(DimMarkerOvershoot(k), over[k]) << k;
  }
  EXPECT_EQ(DimMarkerType(14), 0);
  EXPECT_EQ(DimMarkerType(-1), 0);
  EXPECT_EQ(DimMarkerLenFactor(15), 1.4);
  EXPECT_EQ(DimMarkerOvershoot(15), 0.7);
}

TEST_F(DimDrawTest, ShortSegmentWithArrowsDrawsThemOutsideOnOvershoots) {
  const double e = 0.773 * kS + 0.2 * kS;
  const int32_t d = AddDim({1.0, 1.3}, 3);  // 0.3 < 2e
  const std::vector<DimPiece> lines = Lines(Layout(d));
  ASSERT_EQ(lines.size(), 3u);
  // Begin overshoot: from -e to the first point, its arrow (type 24) at the point.
  EXPECT_NEAR(lines[0].a, -e, 1e-12);
  EXPECT_EQ(lines[0].b, 0.0);
  EXPECT_EQ(lines[0].begType, 0);
  EXPECT_EQ(lines[0].endType, 24);
  // The segment itself carries none.
  EXPECT_EQ(lines[1].a, 0.0);
  EXPECT_NEAR(lines[1].b, 0.3, 1e-12);
  EXPECT_EQ(lines[1].begType + lines[1].endType, 0);
  // End overshoot: its arrow at the last point.
  EXPECT_NEAR(lines[2].a, 0.3, 1e-12);
  EXPECT_NEAR(lines[2].b - lines[2].a, e, 1e-12);
  EXPECT_EQ(lines[2].begType, 24);
  EXPECT_EQ(lines[2].endType, 0);

  // A long segment carries both arrows itself and has no overshoots.
  const std::vector<DimPiece> longLines = Lines(Layout(AddDim({1.0, 3.0}, 3)));
  ASSERT_EQ(longLines.size(), 1u);
  EXPECT_EQ(longLines[0].begType, 24);
  EXPECT_EQ(longLines[0].endType, 24);
}

TEST_F(DimDrawTest, TickKindStopsShortOfInnerPointsAndGapsTheWitnessLines) {
  const double t = 0.2 * kS, e = 0.2 * kS + t;
  const std::vector<DimPiece> all = Layout(AddDim({1.0, 2.0, 3.5}, 1));
  const std::vector<DimPiece> lines = Lines(all);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[0].a, -e, 1e-12);  // begin overshoot
  EXPECT_NEAR(lines[0].b, -t, 1e-12);
  EXPECT_NEAR(lines[1].b, 1.0 - t, 1e-12) << "stops 0.2 s short of the inner point";
  EXPECT_EQ(lines[1].begType, 20);
  EXPECT_EQ(lines[1].endType, 0);
  EXPECT_NEAR(lines[2].b, 1.5, 1e-12) << "the last segment reaches its point";
  EXPECT_EQ(lines[2].endType, 20);
  EXPECT_NEAR(lines[3].a, 1.5 + t, 1e-12);  // end overshoot
  EXPECT_NEAR(lines[3].b, 1.5 + e, 1e-12);
  // Three witness lines, each in two parts around the dimension line.
  const std::vector<DimPiece> w = Witnesses(all);
  ASSERT_EQ(w.size(), 6u);
  for (size_t i = 0; i < w.size(); i += 2) {
    EXPECT_NEAR(w[i].a, -0.75 * kS, 1e-12);
    EXPECT_NEAR(w[i].b, -t, 1e-12);
    EXPECT_NEAR(w[i + 1].a, t, 1e-12);
    EXPECT_NEAR(w[i + 1].b, 0.75 * kS, 1e-12);
  }
}

TEST_F(DimDrawTest, WitnessLineShortOrReachingTheMeasuredPoint) {
  struct Case {
    uint8_t style;
    double offset;  // of the measured point across the line, in s
    double low, high;
    size_t count;
  };
  const Case cases[] = {
      {1, 5.0, -0.75, 0.75, 2},  // short: 1.5 s whatever the distance
      {2, 5.0, -0.75, 5.0, 2},   // reaches the point 5 s away
      {2, -3.0, -3.0, 0.75, 2},
      {2, 0.2, -0.75, 0.75, 2},  // a close point: the short line
      {0, 5.0, 0, 0, 0},         // none
  };
  for (const Case& c : cases) {
    const int32_t d = AddDim({1.0, 2.0}, 0, 0, 0, c.style);
    for (int32_t e = DimAt(d).firstDimElem; e != 0; e = ElemAt(e)->nextLink) {
      ElemAt(e)->measuredPt.y = 1.0 + c.offset * kS;
    }
    const std::vector<DimPiece> w = Witnesses(Layout(d));
    ASSERT_EQ(w.size(), c.count) << int(c.style);
    for (const DimPiece& p : w) {
      EXPECT_NEAR(p.a, c.low * kS, 1e-12) << int(c.style) << " " << c.offset;
      EXPECT_NEAR(p.b, c.high * kS, 1e-12) << int(c.style) << " " << c.offset;
    }
  }
}

TEST_F(DimDrawTest, ValueTextInAGapSplitsTheLineOnlyWhenItFits) {
  const int32_t d = AddDim({1.0, 3.0}, 6, 0, 1);
  std::vector<DimPiece> lines = Lines(Layout(d));
  // Overshoot, the two parts around the centred gap, overshoot.
  ASSERT_EQ(lines.size(), 4u);
  const double w = NoteAt(ElemAt(ElemAt(DimAt(d).firstDimElem)->nextLink)->note1)->width * kMM;
  EXPECT_NEAR(lines[1].b, (2.0 - w) / 2 - 0.2 * kS, 1e-9);
  EXPECT_NEAR(lines[2].a, (2.0 + w) / 2 + 0.2 * kS, 1e-9);
  EXPECT_EQ(lines[1].begType, 31);
  EXPECT_EQ(lines[1].endType, 0);
  EXPECT_EQ(lines[2].endType, 31);
  // Too wide a text: one piece.
  NoteAt(ElemAt(ElemAt(DimAt(d).firstDimElem)->nextLink)->note1)->width = 20.0f;
  lines = Lines(Layout(d));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[1].b, 2.0, 1e-12);
}

TEST_F(DimDrawTest, ChainModesMoveTheMarkersToTheEnds) {
  const double e = 0.4 * kS + 0.2 * kS;  // kind 6
  // Mode 1: every segment its marker at the end; the first also the second kind's at its begin.
  int32_t d = AddDim({1.0, 2.0, 3.0}, 6, 1);
  reinterpret_cast<Dim*>(GetElemRec(kDimType, d))->firstMarkerKind = 2;
  std::vector<DimPiece> lines = Lines(Layout(d));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].begType, 35);
  EXPECT_EQ(lines[1].endType, 31);
  EXPECT_EQ(lines[2].begType, 0);
  EXPECT_EQ(lines[2].endType, 31);
  // Mode 2: no begin overshoot; each segment starts e and its text's width before its end.
  d = AddDim({1.0, 2.0, 3.0}, 6, 2);
  lines = Lines(Layout(d));
  ASSERT_EQ(lines.size(), 3u);
  const double w = NoteAt(ElemAt(ElemAt(DimAt(d).firstDimElem)->nextLink)->note1)->width * kMM;
  EXPECT_NEAR(lines[0].a, 1.0 - e - w, 1e-9);
  EXPECT_EQ(lines[0].begType, 0);
  EXPECT_EQ(lines[0].endType, 31);
  EXPECT_EQ(Witnesses(Layout(d)).size(), 2u) << "no witness line at the first point";
}

TEST_F(DimDrawTest, DamagedChainsEndAndReadOnlyRecordsOfTheTable) {
  struct Case {
    const char* what;
    int32_t lastNext;  // the last element's next link
    int32_t note;      // the second element's value note
    size_t points;
  };
  const int32_t d = AddDim({1.0, 2.0, 3.0}, 3);
  const int32_t first = DimAt(d).firstDimElem;
  const int32_t second = ElemAt(first)->nextLink;
  const int32_t third = ElemAt(second)->nextLink;
  const int32_t goodNote = ElemAt(second)->note1;
  const Case cases[] = {
      {"cycle back to the first", first, goodNote, 3},
      {"cycle onto itself", third, goodNote, 3},
      {"link past the table", 999, goodNote, 3},
      {"negative link", -5, goodNote, 3},
      {"note past the table", 0, 999, 3},
  };
  for (const Case& c : cases) {
    ElemAt(third)->nextLink = c.lastNext;
    ElemAt(second)->note1 = c.note;
    std::vector<DimChainPoint> pts;
    ReadDimChain(first, &pts);
    EXPECT_LE(pts.size(), static_cast<size_t>(GetElemCount(kDimElemType, nullptr, false))) << c.what;
    EXPECT_GE(pts.size(), c.points) << c.what;
    ClearStandInCalls();
    gRecording() = 1;
    DrwDim(d);  // ends, and reads nothing outside the tables (the sanitizers watch)
    ClearDispLists();
  }
  // A deleted element ends the chain there.
  ElemAt(third)->nextLink = 0;
  ElemAt(second)->head.state = -1;
  std::vector<DimChainPoint> pts;
  ReadDimChain(first, &pts);
  EXPECT_EQ(pts.size(), 1u);
}

TEST_F(DimDrawTest, DrawingRecordsOneGroupRegistersThePointsAndDrawsTheTexts) {
  gRecording() = 1;
  const int32_t d = AddDim({1.0, 2.0, 3.5}, 3);
  DrwDim(d);
  const std::vector<Rec> groups = RecordsOf(kDispDimGroup);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].h.key, d);
  // The line between the first two points is drawn on y = 1.
  EXPECT_GT(InkIn(H(1.3), V(1.0), H(1.7), V(1.0) + 1), 20);
  // Every point and every segment's middle.
  const int32_t first = DimAt(d).firstDimElem;
  const int32_t second = ElemAt(first)->nextLink;
  const int32_t third = ElemAt(second)->nextLink;
  for (int32_t e : {first, second, third}) EXPECT_EQ(SnapSubs(kSnapKindDimPoint, e), std::vector<int16_t>{1}) << e;
  EXPECT_EQ(SnapSubs(kSnapKindDimMid, first).size(), 0u);
  EXPECT_EQ(SnapSubs(kSnapKindDimMid, second).size(), 1u);
  EXPECT_EQ(SnapSubs(kSnapKindDimMid, third).size(), 1u);
  // The value notes of the points after the first.
  const std::vector<Rec> notes = RecordsOf(kDispNote);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].h.key, ElemAt(second)->note1);
  EXPECT_EQ(notes[1].h.key, ElemAt(third)->note1);

  // Removing takes the group and the points back.
  gRemoving() = 1;
  DrwDim(d);
  EXPECT_TRUE(RecordsOf(kDispDimGroup).empty());
  EXPECT_TRUE(SnapSubs(kSnapKindDimPoint, second).empty());
  EXPECT_TRUE(RecordsOf(kDispNote).empty());
}

TEST_F(DimDrawTest, DimensionOutsideTheViewDrawsOnlyItsTexts) {
  gRecording() = 1;
  const int32_t d = AddDim({1.0, 2.0}, 3);
  const int32_t first = DimAt(d).firstDimElem;
  ElemAt(first)->pt = Coord{40.0, 40.0};
  ElemAt(ElemAt(first)->nextLink)->pt = Coord{41.0, 40.0};
  DrwDim(d);
  EXPECT_TRUE(RecordsOf(kDispDimGroup).empty());
  EXPECT_EQ(RecordsOf(kDispNote).size(), 1u);
}

class RadDimTest : public textdim::PlanDrawFixture {
 protected:
  static int32_t AddRadDim(bool centreMark) {
    const int32_t r = AddRecord(kRadDimType, 1);
    auto* rd = reinterpret_cast<RadDim*>(GetElemRec(kRadDimType, r));
    rd->pt1 = {2.0, 2.0};
    rd->pt2 = {3.0, 3.0};
    rd->pt3 = {4.0, 3.0};
    rd->pt4 = {1.0, 1.0};
    rd->hasPt4 = centreMark ? 1 : 0;
    rd->markerKind = 3;
    rd->markerSize = kSize;
    rd->pen = 1;
    rd->box = Box{1.0, 1.0, 4.0, 3.0};
    return r;
  }
};

TEST_F(RadDimTest, CentreMarkDecidesTheSnapPointsAndTheCross) {
  gRecording() = 1;
  const int32_t without = AddRadDim(false);
  DrwRadDim(without);
  EXPECT_EQ(SnapSubs(kSnapKindRadDim, without), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(InkIn(H(1.0) - 3, V(1.0) - 3, H(1.0) + 4, V(1.0) + 4), 0);
  const int32_t with = AddRadDim(true);
  DrwRadDim(with);
  EXPECT_EQ(SnapSubs(kSnapKindRadDim, with), (std::vector<int16_t>{0, 1, 2}));
  // The cross: half-length 0.5 x 0.414 x 2 mm at 8 pixels a millimetre, about 3 pixels.
  EXPECT_GE(InkIn(H(1.0) - 4, V(1.0), H(1.0) + 5, V(1.0) + 1), 7);
  EXPECT_GE(InkIn(H(1.0), V(1.0) - 4, H(1.0) + 1, V(1.0) + 5), 7);
  const std::vector<Rec> groups = RecordsOf(kDispRadDimGroup);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].h.key, with);
}

}  // namespace

}  // namespace dim_draw_test
