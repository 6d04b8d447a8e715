// Section lines on the plan: the marker figures of the five styles on either side, the depth line
// and its short legs, the reference texts and their places when the side flips, the records and
// snap points left while recording and taken back while removing, and the replay of what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geom/elem_record_fields.h"
#include "plan_draw_rig.h"
#include "plandraw/basic_elems.h"
#include "plandraw/line_types.h"
#include "plandraw/section_marker_draw.h"
#include "plandraw/text_draw.h"

namespace section_marker_draw_test {

namespace {

using namespace planrig;
namespace ef = elemfields;

class SectionMarkerTest : public PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    InstallCutPlaneDrawer();
    InstallLineTypeReplays();
    InstallTextDrawers();
  }
  // A section line through the points with markers at both ends; marker size 2 mm (0.2 at 1:100).
  static CutPlane Make(std::vector<Coord> pts, uint8_t style, bool side = true, const char* text = "") {
    CutPlane r{};
    r.head.state = 1;
    r.head.layer = 1;
    r.lineType = 1;
    r.pointCount = static_cast<int16_t>(pts.size());
    for (size_t i = 0; i < pts.size() && i < 10; ++i) r.pts[i] = pts[i];
    r.markerSize = 2.0;
    r.depth = 0.6;
    r.font = -1;
    ef::Write<uint8_t>(&r, ef::kCutPlaneSide, side ? 1 : 0);
    ef::Write<uint8_t>(&r, ef::kCutPlaneBegMarker, 1);
    ef::Write<uint8_t>(&r, ef::kCutPlaneEndMarker, 1);
    ef::Write<uint8_t>(&r, ef::kCutPlaneMarkerStyle, style);
    ef::Write<double>(&r, ef::kCutPlaneTextSize, 2.5);
    std::strncpy(r.text2, text, sizeof r.text2 - 1);
    return r;
  }
  static int32_t Store(const CutPlane& r, int16_t story = 0) {
    const int32_t i = AddRecord(kCutPlaneType, r.head.state, 0, story);
    CutPlane* live = Rec<CutPlane>(kCutPlaneType, i);
    std::memcpy(reinterpret_cast<char*>(live) + 48, reinterpret_cast<const char*>(&r) + 48, sizeof r - 48);
    return i;
  }
  static void ExpectNear(Coord got, Coord want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  }
  static std::vector<int16_t> Subs(const std::vector<SnapPointEntry>& pts) {
    std::vector<int16_t> out;
    for (const SnapPointEntry& e : pts) out.push_back(e.ref.sub);
    std::sort(out.begin(), out.end());
    return out;
  }
};

constexpr double kK = 0.1;  // model metres of a paper millimetre at 1:100
constexpr double kM = 0.2;  // the marker size 2 mm

TEST_F(SectionMarkerTest, MarkerFiguresOfEachStyleAndSide) {
  // P = (0.5, 0.5), Q = (1.5, 0.5), d = (1, 0); the side byte 1 puts n = (0, 1), 0 puts n = (0, -1).
  const Coord P{0.5, 0.5}, Q{1.5, 0.5};
  struct Case {
    uint8_t style;
    bool side;
    Coord begTri[3];  // A, B, C of the begin marker (style 0: the tick in A-B)
    Coord endTri[3];
    bool filled;
    int circles;
  };
  const double m = kM;
  const Case cases[] = {
      {kCutMarkTick, true, {{0.5, 0.5 + 0.2 * m}, {0.5, 0.5 + 1.2 * m}, {}}, {{1.5, 0.5 + 0.2 * m}, {1.5, 0.5 + 1.2 * m}, {}}, false, 0},
      {kCutMarkOpenArrow, true,
       {{0.5 - 0.5 * m, 0.5 + 0.2 * m}, {0.5 + 0.5 * m, 0.5 + 0.2 * m}, {0.5, 0.5 + 1.2 * m}},
       {{1.5 + 0.5 * m, 0.5 + 0.2 * m}, {1.5 - 0.5 * m, 0.5 + 0.2 * m}, {1.5, 0.5 + 1.2 * m}}, false, 0},
      {kCutMarkFilledArrow, false,
       {{0.5 - 0.5 * m, 0.5 - 0.2 * m}, {0.5 + 0.5 * m, 0.5 - 0.2 * m}, {0.5, 0.5 - 1.2 * m}},
       {{1.5 + 0.5 * m, 0.5 - 0.2 * m}, {1.5 - 0.5 * m, 0.5 - 0.2 * m}, {1.5, 0.5 - 1.2 * m}}, true, 0},
      {kCutMarkSplitCircle, true, {{0.5 - m, 0.5}, {0.5, 0.5}, {0.5 - 0.5 * m, 0.5 + 0.5 * m}},
       {{1.5 + m, 0.5}, {1.5, 0.5}, {1.5 + 0.5 * m, 0.5 + 0.5 * m}}, false, 2},
      {kCutMarkCircle, false, {{0.5 - m, 0.5}, {0.5, 0.5}, {0.5 - 0.5 * m, 0.5 - 0.5 * m}},
       {{1.5 + m, 0.5}, {1.5, 0.5}, {1.5 + 0.5 * m, 0.5 - 0.5 * m}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " side " << c.side);
    const CutPlane rec = Make({P, Q}, c.style, c.side);
    CutMarkerFigure fig;
    LayoutCutMarkers(rec, GetCutPlaneLook(rec), kK, false, &fig);
    if (c.style == kCutMarkTick) {
      ASSERT_EQ(fig.lines.size(), 2u);
      ExpectNear(fig.lines[0].from, c.begTri[0], "tick from");
      ExpectNear(fig.lines[0].to, c.begTri[1], "tick to");
      ExpectNear(fig.lines[1].from, c.endTri[0], "end tick from");
      ExpectNear(fig.lines[1].to, c.endTri[1], "end tick to");
      EXPECT_FALSE(fig.hasTriangle[0]);
      continue;
    }
    ASSERT_TRUE(fig.hasTriangle[0] && fig.hasTriangle[1]);
    for (int j = 0; j < 3; ++j) {
      ExpectNear(fig.triangles[0][j], c.begTri[j], "begin");
      ExpectNear(fig.triangles[1][j], c.endTri[j], "end");
    }
    EXPECT_EQ(fig.filled[0], c.filled);
    EXPECT_EQ(fig.filled[1], c.filled);
    ASSERT_EQ(static_cast<int>(fig.circleCentres.size()), c.circles);
    if (c.circles > 0) {
      EXPECT_NEAR(fig.circleRadius, 0.354 * m, 1e-12);
      ExpectNear(fig.circleCentres[0], {0.5 - 0.5 * m, 0.5}, "begin circle");
      ExpectNear(fig.circleCentres[1], {1.5 + 0.5 * m, 0.5}, "end circle");
      // The base is drawn only outside the circle: its two pieces end 0.146 M inside A and B.
      ExpectNear(fig.lines[0].to, {0.5 - m + 0.146 * m, 0.5}, "base piece at A");
      ExpectNear(fig.lines[1].from, {0.5 - 0.146 * m, 0.5}, "base piece at B");
      // The split circle adds its horizontal diameter.
      const size_t perMarker = c.style == kCutMarkSplitCircle ? 5u : 4u;
      EXPECT_EQ(fig.lines.size(), 2 * perMarker);
    }
  }
}

TEST_F(SectionMarkerTest, DepthLineLegsStopShortOfTheLineAndCollapseWhenShort) {
  // A stepped line: (0.5, 0.5) -> (1.0, 0.5) -> (1.0, 0.6) -> (1.5, 0.6); n = (0, 1).
  CutPlane rec = Make({{0.5, 0.5}, {1.0, 0.5}, {1.0, 0.6}, {1.5, 0.6}}, kCutMarkOpenArrow);
  CutMarkerFigure fig;
  LayoutCutMarkers(rec, GetCutPlaneLook(rec), kK, true, &fig);
  ASSERT_EQ(fig.depthLine.size(), 4u);
  // Depth 0.6 from P; Q lies 0.1 towards the depth, its leg is 0.5 long: both legs start 2M = 0.4 off.
  ExpectNear(fig.depthLine[0], {0.5, 0.9}, "start");
  ExpectNear(fig.depthLine[1], {0.5, 1.1}, "corner at P");
  ExpectNear(fig.depthLine[2], {1.5, 1.1}, "corner at Q");
  ExpectNear(fig.depthLine[3], {1.5, 1.0}, "end");
  // Depth 0.45: the leg at P is 0.45 (kept), the one at Q 0.35, below 2M: it collapses to its corner.
  rec.depth = 0.45;
  LayoutCutMarkers(rec, GetCutPlaneLook(rec), kK, true, &fig);
  ASSERT_EQ(fig.depthLine.size(), 4u);
  ExpectNear(fig.depthLine[0], {0.5, 0.9}, "start");
  ExpectNear(fig.depthLine[3], {1.5, 0.95}, "collapsed end");
  ExpectNear(fig.depthLine[2], {1.5, 0.95}, "corner at Q");
  // Without the depth line asked for, none.
  LayoutCutMarkers(rec, GetCutPlaneLook(rec), kK, false, &fig);
  EXPECT_TRUE(fig.depthLine.empty());
}

TEST_F(SectionMarkerTest, ReferenceTextsSitBesideTheMarkersAndSwapWithTheSide) {
  const Coord P{0.5, 0.5}, Q{1.5, 0.5};
  const double m = kM, h = 2.5 * kK;
  std::vector<Note> notes;
  // Side 1, open arrows: the begin text starts 0.8 M after P, the end text ends 0.8 M before Q, both
  // 0.2 M up, reading along the line.
  CutPlane rec = Make({P, Q}, kCutMarkOpenArrow, true, "A");
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 2u);
  const double w = notes[0].width * kK;
  ASSERT_GT(w, 0.0);
  EXPECT_EQ(std::string(notes[0].text), "A");
  EXPECT_FLOAT_EQ(notes[0].size, 2.5f);
  ExpectNear(notes[0].pos, {0.5 + 0.8 * m, 0.5 + 0.2 * m}, "begin text");
  ExpectNear(notes[1].pos, {1.5 - 0.8 * m - w, 0.5 + 0.2 * m}, "end text");
  EXPECT_NEAR(notes[0].angle, 0.0, 1e-12);
  // Side 0: the texts hang below the line, still reading left to right (turned upright), and the text
  // at P now takes the end text's offset: its far end lies 0.8 M after P.
  rec = Make({P, Q}, kCutMarkOpenArrow, false, "A");
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 2u);
  ExpectNear(notes[0].pos, {0.5 + 0.8 * m, 0.5 - 0.2 * m - h}, "text at P, side 0");
  ExpectNear(notes[1].pos, {1.5 - 0.8 * m - w, 0.5 - 0.2 * m - h}, "text at Q, side 0");
  EXPECT_NEAR(notes[0].angle, 0.0, 1e-12);
  // A tick has no arrow half-width: 0.3 M.
  rec = Make({P, Q}, kCutMarkTick, true, "A");
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 2u);
  ExpectNear(notes[0].pos, {0.5 + 0.3 * m, 0.5 + 0.2 * m}, "tick text");
  // No text: nothing; one marker byte off: one text.
  rec = Make({P, Q}, kCutMarkOpenArrow, true, "");
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  EXPECT_TRUE(notes.empty());
  rec = Make({P, Q}, kCutMarkOpenArrow, true, "A");
  ef::Write<uint8_t>(&rec, ef::kCutPlaneEndMarker, 0);
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(SectionMarkerTest, SplitCircleWritesTheTextAroundTheSlashAboveAndBelow) {
  const Coord P{0.5, 0.5}, Q{1.5, 0.5};
  const double m = kM, h = 2.5 * kK;
  CutPlane rec = Make({P, Q}, kCutMarkSplitCircle, true, "3/12");
  ef::Write<uint8_t>(&rec, ef::kCutPlaneEndMarker, 0);
  std::vector<Note> notes;
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(std::string(notes[0].text), "3");
  EXPECT_EQ(std::string(notes[1].text), "12");
  const Coord c{0.5 - 0.5 * m, 0.5};
  ExpectNear(notes[0].pos, {c.x - notes[0].width * kK / 2.0, c.y + 0.05 * m}, "upper");
  ExpectNear(notes[1].pos, {c.x - notes[1].width * kK / 2.0, c.y - (0.1 * m + h)}, "lower");
  EXPECT_EQ(notes[0].angle, 0.0);
  // Without a slash only the upper text; the plain circle centres the whole text.
  rec = Make({P, Q}, kCutMarkSplitCircle, true, "B");
  ef::Write<uint8_t>(&rec, ef::kCutPlaneEndMarker, 0);
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 1u);
  ExpectNear(notes[0].pos, {c.x - notes[0].width * kK / 2.0, c.y + 0.05 * m}, "upper alone");
  rec = Make({P, Q}, kCutMarkCircle, true, "3/12");
  ef::Write<uint8_t>(&rec, ef::kCutPlaneEndMarker, 0);
  PlaceCutMarkText(rec, GetCutPlaneLook(rec), &notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(std::string(notes[0].text), "3/12");
  ExpectNear(notes[0].pos, {c.x - notes[0].width * kK / 2.0, c.y - h / 2.0}, "centred");
}

TEST_F(SectionMarkerTest, RecordingLeavesRecordsAndSnapPointsOnAnyStoryAndRemovingTakesThemBack) {
  SetStories(0, 2);
  GetDisplayOptions().showCutDepth = 1;
  CutPlane r = Make({{0.5, 0.5}, {1.0, 0.5}, {1.0, 0.6}, {1.5, 0.6}}, kCutMarkFilledArrow, true, "A");
  ef::Write<uint8_t>(&r, ef::kCutPlaneDepthLine, 1);
  const int32_t cut = Store(r, 2);  // another story: section lines show on every story
  gRecording() = 1;
  DrawElem(kCutPlaneType, cut);
  ASSERT_GT(CountInk(world_), 0);
  const auto marks = RecordsOf(gMainDispList(), kDispSectMark);
  ASSERT_EQ(marks.size(), 1u);
  const auto rec = RecordAt<DispSectMarkRec>(gMainDispList(), marks[0].offset);
  EXPECT_EQ(rec.h.key, cut);
  EXPECT_EQ(rec.begFilled, 1);
  EXPECT_EQ(rec.endFilled, 1);
  // The apex of the begin arrow: (0.5, 0.74) is pixel (50, 76).
  EXPECT_EQ(rec.t1[2].h, 50);
  EXPECT_EQ(rec.t1[2].v, 76);
  // Everything else drawn is keyed by the element's drawing key.
  int keyed = 0;
  for (const auto& f : Records(gMainDispList())) keyed += f.head.key == CutPlaneDrawKey(cut) ? 1 : 0;
  EXPECT_GT(keyed, 3);
  EXPECT_EQ(Subs(SnapPointsOf(kSnapKindCutPlane, cut)), (std::vector<int16_t>{-3, -2, -1, 0, 1, 2, 10, 11, 12, 13}));
  // The replay gives the same pixels.
  EXPECT_EQ(DiffAfterReplay("section"), 0);
  gRemoving() = 1;
  DrawElem(kCutPlaneType, cut);
  EXPECT_EQ(CountInk(world_), 0);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispSectMark).empty());
  keyed = 0;
  for (const auto& f : Records(gMainDispList())) keyed += f.head.key == CutPlaneDrawKey(cut) ? 1 : 0;
  EXPECT_EQ(keyed, 0);
  EXPECT_TRUE(SnapPointsOf(kSnapKindCutPlane, cut).empty());
}

TEST_F(SectionMarkerTest, DepthLineNeedsItsByteAndTheDisplayOption) {
  CutPlane r = Make({{0.5, 0.5}, {1.5, 0.5}}, kCutMarkTick);
  ef::Write<uint8_t>(&r, ef::kCutPlaneDepthLine, 1);
  const int32_t with = Store(r);
  ef::Write<uint8_t>(&r, ef::kCutPlaneDepthLine, 0);
  const int32_t without = Store(r);
  struct Case {
    int32_t cut;
    uint8_t option;
    bool depth;
  };
  const Case cases[] = {{with, 1, true}, {with, 0, false}, {without, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cut << " option " << int(c.option));
    Clear();
    InitDispLists();
    GetDisplayOptions().showCutDepth = c.option;
    gRecording() = 1;
    DrawElem(kCutPlaneType, c.cut);
    gRecording() = 0;
    // The depth line runs at y = 0.5 + 0.6 = 1.1: pixel row 40.
    EXPECT_EQ(Ink(100, 40), c.depth);
    const auto subs = Subs(SnapPointsOf(kSnapKindCutPlane, c.cut));
    EXPECT_EQ(std::count(subs.begin(), subs.end(), int16_t{-3}), c.depth ? 1 : 0);
    DisposeSnapGrid();
    const tb::Rect grid{0, 0, kWorldH, kWorldW};
    ASSERT_TRUE(InitSnapGrid(&grid));
  }
}

}  // namespace

}  // namespace section_marker_draw_test
