// Angle, level, elevation and window dimensions: the arc pieces and witness lines of angle
// dimensions, the figures of level and elevation markers and their records, and which parts of a
// window dimension its show flags draw.
#include "plandraw/dim_draw_other.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/geom_tolerances.h"
#include "plandraw/dim_draw.h"
#include "plandraw/line_types.h"
#include "plandraw/text_draw.h"
#include "text_dim_fixture.h"
#include "support/dxf_sink_recorder.h"

namespace dim_draw_other_test {

namespace {

using textdim::kMM;
using textdim::kPixel;
using textdim::Rec;

constexpr double kSize = 2.0;
constexpr double kS = kSize * kMM;  // 0.25 m, 16 pixels

double Norm(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

class OtherDimTest : public textdim::PlanDrawFixture {
 protected:
  void SetUp() override {
    PlanDrawFixture::SetUp();
    gRecording() = 1;
  }
  // An angle between leg 1 along +x and leg 2 along +y from the vertex (2, 1), arc radius 1, the arc
  // point at the angle given.
  static AngDim MakeAngDim(double arcPtAngle, uint8_t kind, uint8_t gapSwitch = 0) {
    AngDim a{};
    a.head.state = 1;
    a.vertex = {2.0, 1.0};
    a.leg1A = {2.2, 1.0};
    a.leg1B = {2.6, 1.0};
    a.leg2A = {2.0, 1.2};
    a.leg2B = {2.0, 1.6};
    a.leg1End = {3.0, 1.0};
    a.leg2End = {2.0, 2.0};
    a.belowPi = 1;
    a.radius = 1.0;
    a.textPt = {2.0 + std::cos(arcPtAngle), 1.0 + std::sin(arcPtAngle)};
    a.markerKind = kind;
    a.textPos = gapSwitch;
    a.markerSize = kSize;
    a.witnessStyle = 1;
    a.pen = 1;
    a.box = Box{2.0, 1.0, 3.0, 2.0};
    return a;
  }
  static int32_t AddLevDim(uint8_t style, uint8_t frame = 0) {
    const int32_t l = AddRecord(kLevDimType, 1);
    auto* d = reinterpret_cast<LevDim*>(GetElemRec(kLevDimType, l));
    d->pt = {2.0, 2.0};
    d->style = style;
    d->frame = frame;
    d->markerSize = kSize;
    d->note1 = AddNote({2.5, 2.2}, 2.0f, "+0.00");
    reinterpret_cast<LevDim*>(GetElemRec(kLevDimType, l))->note1 = d->note1;
    return l;
  }
};

TEST_F(OtherDimTest, ArcPointBeyondTheFirstLegDrawsThreePieces) {
  const AngDim a = MakeAngDim(-kPi / 6, 3);
  std::vector<AngArcPiece> pieces;
  LayoutAngDimArcs(a, 2.0, 5.0, &pieces);
  ASSERT_EQ(pieces.size(), 3u);
  // The overshoot beyond leg 1 ends at the leg with its marker; the one beyond leg 2 starts at it
  // with its marker; the arc between the legs carries none.
  EXPECT_NEAR(Norm(pieces[0].to), 0.0, 1e-9);
  EXPECT_FALSE(pieces[0].begMarker);
  EXPECT_TRUE(pieces[0].endMarker);
  EXPECT_NEAR(pieces[1].from, kPi / 2, 1e-9);
  EXPECT_TRUE(pieces[1].begMarker);
  EXPECT_FALSE(pieces[1].endMarker);
  EXPECT_NEAR(pieces[2].from, 0.0, 1e-9);
  EXPECT_NEAR(pieces[2].to, kPi / 2, 1e-9);
  EXPECT_FALSE(pieces[2].begMarker || pieces[2].endMarker);
  // The overshoot beyond leg 1 reaches the text: its far edge, the text being under the arc.
  EXPECT_LT(Norm(pieces[0].from), Norm(-kPi / 6) + 1e-9);
  // Beyond leg 2 the first overshoot is the plain one.
  LayoutAngDimArcs(MakeAngDim(kPi / 2 + kPi / 6, 3), 2.0, 5.0, &pieces);
  ASSERT_EQ(pieces.size(), 3u);
  const double d = std::asin(((0.773 + 0.2) * kS) / 2.0) * 2.0;
  EXPECT_NEAR(Norm(pieces[0].from), Norm(-d), 1e-6);
  EXPECT_GT(pieces[1].to, kPi / 2 + kPi / 6);
}

TEST_F(OtherDimTest, ArcPointBetweenTheLegsDrawsOneArcWithBothMarkersAndTheOvershoots) {
  std::vector<AngArcPiece> pieces;
  LayoutAngDimArcs(MakeAngDim(kPi / 4, 3), 2.0, 5.0, &pieces);
  ASSERT_EQ(pieces.size(), 1u) << "arrows: no overshoot arcs";
  EXPECT_TRUE(pieces[0].begMarker && pieces[0].endMarker);
  LayoutAngDimArcs(MakeAngDim(kPi / 4, 1), 2.0, 5.0, &pieces);
  ASSERT_EQ(pieces.size(), 3u) << "ticks: the arc and two short overshoots";
  EXPECT_LT(pieces[1].to, 0.0);
  EXPECT_GT(pieces[2].from, kPi / 2);
  // The gap switch with the text across the arc: the arc is split about the arc point.
  LayoutAngDimArcs(MakeAngDim(kPi / 4, 3, 1), 2.0, 5.0, &pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_LT(pieces[0].to, kPi / 4);
  EXPECT_GT(pieces[1].from, kPi / 4);
  EXPECT_TRUE(pieces[0].begMarker && !pieces[0].endMarker);
  EXPECT_TRUE(!pieces[1].begMarker && pieces[1].endMarker);
}

TEST_F(OtherDimTest, WitnessLinesOfTheLegsByStyle) {
  AngDim a = MakeAngDim(kPi / 4, 3);
  std::vector<AngWitness> w;
  LayoutAngDimLegs(a, &w);
  ASSERT_EQ(w.size(), 2u);
  // Style 1: 1.5 s along the leg through its own point.
  EXPECT_NEAR(w[0].from.x, 3.0 - 0.75 * kS, 1e-12);
  EXPECT_NEAR(w[0].to.x, 3.0 + 0.75 * kS, 1e-12);
  EXPECT_NEAR(w[1].to.y, 2.0 + 0.75 * kS, 1e-12);
  // A leg whose two points lie on both sides of its own point draws none.
  a.leg1B = {3.5, 1.0};
  LayoutAngDimLegs(a, &w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NEAR(w[0].from.x, 2.0, 1e-12);
  // Style 3 runs to the witness length on the side away from the points; tick kinds leave a gap.
  a = MakeAngDim(kPi / 4, 1);
  a.witnessStyle = 3;
  a.witnessLen = 0.5;
  LayoutAngDimLegs(a, &w);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_NEAR(w[0].from.x, 3.0 - 0.75 * kS, 1e-12);
  EXPECT_NEAR(w[0].to.x, 3.0 - 0.2 * kS, 1e-12);
  EXPECT_NEAR(w[1].to.x, 3.5, 1e-12);
  a.witnessStyle = 0;
  LayoutAngDimLegs(a, &w);
  EXPECT_TRUE(w.empty());
}

TEST_F(OtherDimTest, AngleDimensionRecordsItsGroupAndPoints) {
  const int32_t ind = AddRecord(kAngDimType, 1);
  AngDim a = MakeAngDim(kPi / 4, 3);
  a.head = GetElemRec(kAngDimType, ind)[0];
  *reinterpret_cast<AngDim*>(GetElemRec(kAngDimType, ind)) = a;
  DrwAngDim(ind);
  const std::vector<Rec> groups = RecordsOf(kDispAngDimGroup);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].h.key, ind);
  EXPECT_EQ(SnapSubs(kSnapKindAngDim, ind), (std::vector<int16_t>{1, 2, 3}));
  // The arc at radius 1 about (2, 1) passes through its middle.
  const int h = H(2.0 + std::cos(kPi / 4)), v = V(1.0 + std::sin(kPi / 4));
  EXPECT_GT(InkIn(h - 2, v - 2, h + 3, v + 3), 0);
}

TEST_F(OtherDimTest, LevelStyleNineDrawsTwoCirclesStyleSixNoMarker) {
  LevDim d{};
  d.pt = {2.0, 2.0};
  d.markerSize = kSize;
  d.style = 9;
  LevDimFigure fig;
  LayoutLevDim(d, nullptr, &fig);
  EXPECT_TRUE(fig.lines.empty());
  ASSERT_EQ(fig.circles.size(), 2u);
  EXPECT_NEAR(fig.circles[0], kS, 1e-12);
  EXPECT_NEAR(fig.circles[1], 1.2 * kS, 1e-12);
  d.style = 6;
  LayoutLevDim(d, nullptr, &fig);
  EXPECT_TRUE(fig.lines.empty() && fig.circles.empty() && fig.quarters.empty() && !fig.halfCircle);

  const int32_t nine = AddLevDim(9);
  DrwLevDim(nine);
  // Ink 16 and 19 pixels right of the point, none at 18 (between the circles) or inside.
  const int h = H(2.0), v = V(2.0);
  EXPECT_GT(InkIn(h + 15, v - 1, h + 17, v + 2), 0);
  EXPECT_GT(InkIn(h + 19, v - 1, h + 21, v + 2), 0);
  EXPECT_EQ(InkIn(h + 17, v - 1, h + 19, v + 2), 0);
  EXPECT_EQ(InkIn(h - 10, v - 10, h + 11, v + 11), 0);
  const std::vector<Rec> marks = RecordsOf(kDispLevelMark);
  ASSERT_EQ(marks.size(), 1u);
  const auto rec = marks[0].As<DispLevelMarkRec>();
  EXPECT_EQ(rec.h.size, 56);
  EXPECT_EQ(rec.h.kind, 9);
  EXPECT_EQ(rec.r1, 16);
  EXPECT_EQ(GetLevelMarkR2(rec), 19);
  EXPECT_EQ(rec.a, 16);
  EXPECT_EQ(rec.b, 0);
  EXPECT_EQ(rec.angle, 90);
  EXPECT_EQ(SnapSubs(kSnapKindLevDim, nine), std::vector<int16_t>{1});

  Clear();
  const int32_t six = AddLevDim(6, 1);
  DrwLevDim(six);
  EXPECT_EQ(InkIn(h - 20, v - 20, h + 21, v + 21), 0) << "no marker at the point";
  // Only the frame round the note and the note itself.
  const Note* n = NoteAt(reinterpret_cast<LevDim*>(GetElemRec(kLevDimType, six))->note1);
  const int frameBottom = V(2.2 - 0.2 * n->size * kMM);
  EXPECT_GT(InkIn(H(2.5), frameBottom, H(2.5) + 20, frameBottom + 1), 15);
  EXPECT_EQ(RecordsOf(kDispLevelMark).back().h.lineTypeInd, 1);
}

TEST_F(OtherDimTest, FlippedElevationMarkerStandsBelowItsPoint) {
  ElDim d{};
  d.pt = {2.0, 2.0};
  d.markerSize = kSize;
  d.sizeSel = 1;
  ElDimFigure up, down, wide;
  LayoutElDim(d, 0.0, &up);
  d.markerDir = 1;
  LayoutElDim(d, 0.0, &down);
  EXPECT_NEAR(up.lines[1].from.y, 2.0 + kS, 1e-12);
  EXPECT_NEAR(down.lines[1].from.y, 2.0 - kS, 1e-12);
  d.sizeSel = 2;
  LayoutElDim(d, 0.0, &wide);
  EXPECT_NEAR(wide.h / down.h, 1.73, 1e-12);

  const int32_t ind = AddRecord(kElDimType, 1);
  auto* rec = reinterpret_cast<ElDim*>(GetElemRec(kElDimType, ind));
  rec->pt = {2.0, 2.0};
  rec->markerSize = kSize;
  rec->sizeSel = 1;
  rec->markerDir = 1;
  rec->fill = 1;
  rec->pen = 1;
  DrwElDim(ind);
  const int h = H(2.0), v = V(2.0);
  EXPECT_GT(InkIn(h - 8, v + 2, h + 9, v + 17), 60) << "a filled triangle below";
  EXPECT_EQ(InkIn(h - 17, v - 20, h + 18, v - 1), 0) << "nothing above";
  const std::vector<Rec> marks = RecordsOf(kDispElevMark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].As<DispElevMarkRec>().dy, -16);
  EXPECT_EQ(marks[0].As<DispElevMarkRec>().dx, 16);
  EXPECT_EQ(marks[0].h.lineTypeInd, 1);
  EXPECT_EQ(SnapSubs(kSnapKindElDim, ind), std::vector<int16_t>{1});
}

TEST_F(OtherDimTest, WindowDimensionWithOnlyItsThirdFlagDrawsItsFourthNote) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const int32_t ind = AddRecord(kWinDimType, 1);
  int32_t notes[4];
  for (int i = 0; i < 4; ++i) notes[i] = AddNote({1.0 + i, 1.0}, 2.0f, "90");
  auto* w = reinterpret_cast<WinDim*>(GetElemRec(kWinDimType, ind));
  w->note1 = notes[0];
  w->note2 = notes[1];
  w->note3 = notes[2];
  w->note4 = notes[3];
  w->display[2] = 1;
  w->openingKind = 1;
  DrwWinDim(ind);
  const std::vector<Rec> drawn = RecordsOf(kDispNote);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].h.key, notes[3]);
  EXPECT_TRUE(RecordsOf(kDispWinDimMark).empty());
  EXPECT_TRUE(SnapPoints().size() == 1u && SnapPoints()[0].ref.kind == kSnapKindNote);
  // The second flag: its two notes; exported whole with the exporter's dimension option.
  ClearDispLists();
  w = reinterpret_cast<WinDim*>(GetElemRec(kWinDimType, ind));
  w->display[1] = 1;
  w->display[2] = 0;
  DrwWinDim(ind);
  EXPECT_EQ(RecordsOf(kDispNote).size(), 2u);
  gDrawTarget() = kTargetExport;
  DxfExportOpts().dimensions = 1;
  DrwWinDim(ind);
  EXPECT_EQ(CountStandInCalls("DxfPutWinDim"), 1);
  EXPECT_TRUE(DxfSinkRecorder::Texts().empty());
}

}  // namespace

namespace {

// What the drawers record replays to the pixels they drew: each figure drawn while recording, then
// the lists replayed into the cleared world.
class ReplayTest : public OtherDimTest {
 protected:
  void SetUp() override {
    OtherDimTest::SetUp();
    InstallLineTypeReplays();  // as the application does: line-typed arcs replay through their engine
  }
  void ExpectReplaySame(const char* what) {
    const std::vector<uint8_t> drawn = Pixels();
    ASSERT_GT(Ink(), 0) << what;
    Clear();
    world_->pnLocHFrac = 0;
    DrwDispLists(reinterpret_cast<tb::GrafPtr>(world_));
    int differ = 0;
    const std::vector<uint8_t> replayed = Pixels();
    for (size_t i = 0; i < drawn.size(); i += 4) differ += std::memcmp(&drawn[i], &replayed[i], 4) != 0 ? 1 : 0;
    EXPECT_EQ(differ, 0) << what;
    Clear();
    ClearDispLists();
    world_->pnLocHFrac = 0;  // the next drawing starts its texts at whole pixels too
  }
};

TEST_F(ReplayTest, NotesTextsAndMarkersReplayAsDrawn) {
  const int32_t note = AddNote({0.5, 3.5}, 3.0f, "12.5", 0.0, "4");
  world_->pnLocHFrac = 0;
  DrwDimNote(note);
  ExpectReplaySame("note");
  NoteAt(note)->angle = kTwoPi - 0.004;  // just under a whole turn: upright both ways
  DrwDimNote(note);
  ExpectReplaySame("note at 359.8 degrees");
  NoteAt(note)->angle = 0.3;
  DrwDimNote(note);
  ExpectReplaySame("turned note");
  GetDisplayOptions().greekLimit = 30;
  DrwDimNote(note);
  ExpectReplaySame("greeked note");
  GetDisplayOptions().greekLimit = 0;
  for (uint8_t style = 0; style <= 9; ++style) {
    const int32_t lev = AddLevDim(style, 1);
    DrwLevDim(lev);
    ExpectReplaySame(("level style " + std::to_string(style)).c_str());
  }
  // The half circle of style 1 turned off the axes.
  for (const double angle : {0.4, 2.0, 4.5}) {
    const int32_t lev = AddLevDim(1, 0);
    reinterpret_cast<LevDim*>(GetElemRec(kLevDimType, lev))->angle = angle;
    DrwLevDim(lev);
    ExpectReplaySame(("level style 1 at " + std::to_string(angle)).c_str());
  }
  for (uint8_t style = 0; style <= 4; ++style) {
    const int32_t ind = AddRecord(kElDimType, 1);
    auto* rec = reinterpret_cast<ElDim*>(GetElemRec(kElDimType, ind));
    rec->pt = {2.0, 2.0};
    rec->markerSize = kSize;
    rec->markerKind = style;
    rec->fill = 1;
    rec->pen = 1;
    rec->extLeft = rec->extRight = 3.0;
    DrwElDim(ind);
    ExpectReplaySame(("elevation style " + std::to_string(style)).c_str());
  }
}

TEST_F(ReplayTest, TextBlocksLabelsAndDimensionsReplayAsDrawn) {
  const int32_t word = AddRecord(kWordType, 1);
  {
    const std::string text = "AB\rCDE";
    const int16_t starts[3] = {0, 3, 6};
    const int32_t memo = NewTextMemoInd();
    ASSERT_TRUE(PutTextMemoData(memo, text.data(), starts, 6, sizeof starts));
    auto* w = reinterpret_cast<Word*>(GetElemRec(kWordType, word));
    w->anchor = {1.0, 3.0};
    w->textSize = 3.0;
    w->slant = kHalfPi;
    w->spacing = -1.0;
    w->font = tb::kFontIDHelvetica;
    w->anchorCode = 7;
    w->lineCount = 2;
    w->blockWidth = 12.0;
    w->blockHeight = 9.0;
    w->text = memo;
  }
  DrwWord(word);
  ExpectReplaySame("text block");
  GetDisplayOptions().greekLimit = 40;
  DrwWord(word);
  ExpectReplaySame("greeked text block with its corner marks");
  GetDisplayOptions().greekLimit = 0;
  reinterpret_cast<Word*>(GetElemRec(kWordType, word))->angle = 0.4;
  DrwWord(word);
  ExpectReplaySame("turned text block");

  const int32_t label = AddRecord(kLabelType, 1);
  {
    auto* l = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
    l->ownerKind = 9;
    l->pointerPt1 = {1.0, 1.0};
    l->elbow = {1.5, 1.5};
    l->pointerPt2 = {2.5, 1.5};
    l->pos = {2.6, 1.45};
    l->size = 2.0f;
    l->width = 8.0f;
    l->slant = static_cast<float>(kHalfPi);
    l->pen2 = 1;
    l->frame = 1;
    l->markerPen = 1;
    l->markerType = 26;
    l->markerSize = 2.0;
    l->font = tb::kFontIDHelvetica;
    std::strcpy(l->text, "LBL");
  }
  DrwLabel(label);
  ExpectReplaySame("label");

  // A chain of three points with filled arrows, one segment too short for them; a radial dimension
  // with its centre mark; angle dimensions.
  const int32_t dim = AddRecord(kDimType, 1);
  int32_t prev = 0;
  const double xs[3] = {1.0, 1.2, 3.0};
  for (int i = 0; i < 3; ++i) {
    const int32_t e = AddRecord(kDimElemType, 1);
    auto* de = reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, e));
    de->dim = dim;
    de->pt = {xs[i], 1.0};
    de->measuredPt = {xs[i], 0.5};
    de->witnessStyle = 2;
    if (i == 0) reinterpret_cast<Dim*>(GetElemRec(kDimType, dim))->firstDimElem = e;
    if (prev != 0) reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, prev))->nextLink = e;
    prev = e;
  }
  auto* d = reinterpret_cast<Dim*>(GetElemRec(kDimType, dim));
  d->dir = {1.0, 0.0};
  d->markerSize = kSize;
  d->markerByte = 5;
  d->pen = 1;
  d->box = Box{1.0, 1.0, 3.0, 1.0};
  DrwDim(dim);
  ExpectReplaySame("linear dimension");

  const int32_t rad = AddRecord(kRadDimType, 1);
  auto* rd = reinterpret_cast<RadDim*>(GetElemRec(kRadDimType, rad));
  rd->pt1 = {2.0, 2.0};
  rd->pt2 = {3.0, 3.0};
  rd->pt3 = {4.0, 3.0};
  rd->pt4 = {1.0, 1.0};
  rd->hasPt4 = 1;
  rd->markerKind = 5;
  rd->markerSize = kSize;
  rd->pen = 1;
  rd->box = Box{1.0, 1.0, 4.0, 3.0};
  DrwRadDim(rad);
  ExpectReplaySame("radial dimension");

  // Angle dimensions: the arc point between the legs (whole arc, and gapped for its text) and beyond
  // the first leg, with ticks and with arrows.
  const struct {
    double arcPtAngle;
    uint8_t kind, gapSwitch;
  } angles[] = {{kPi / 4, 1, 0}, {kPi / 4, 5, 1}, {-kPi / 6, 3, 0}, {kPi * 0.8, 1, 1}};
  for (const auto& c : angles) {
    const int32_t ang = AddRecord(kAngDimType, 1);
    AngDim a = MakeAngDim(c.arcPtAngle, c.kind, c.gapSwitch);
    a.noteInd = AddNote(a.textPt, 2.0f, "90.00");
    auto* rec = reinterpret_cast<AngDim*>(GetElemRec(kAngDimType, ang));
    a.head = rec->head;
    *rec = a;
    DrwAngDim(ang);
    ExpectReplaySame(("angle dimension of kind " + std::to_string(c.kind) + " at " + std::to_string(c.arcPtAngle)).c_str());
  }
}

}  // namespace

}  // namespace dim_draw_other_test
