// Drawing of walls (the band stand-in), columns, slabs and both kinds of roof: what each draws on the
// screen, in pictures, prints and plots, what it records and registers, and the walks over stored
// roof nets that must end on damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/tools_typesets.h"
#include "geom/elem_record_fields.h"
#include "plan_draw_rig.h"
#include "plandraw/constr_draw.h"

namespace constr_draw_test {

namespace {

using namespace planrig;
namespace ef = elemfields;

// Checks how walls, columns, slabs and roofs are drawn by building records with the Add helpers,
// passing their index to a drawing function and looking at the result. The result is read in three
// places: ink in the world bitmap, records in the main display list, and registered snap points.
// Global switches for target, printing, plotting, recording, removing and miniature steer each
// drawing, so tests that loop over cases set them again or clear the lists and the bitmap between
// drawings. In the default view a pixel is 0.01 units and rows run downwards, so y = 0.5 is row
// 100 and y = 0.75 is row 75.
class ConstrDrawTest : public PlanDrawRig {
 protected:
  // The column is left unrotated (cosine 1, sine 0), so its corners can be worked out from the
  // centre and half sizes. Cross-line value 1 adds no segments to the outline; a test that wants
  // the diagonals overwrites it with 3.
  static int32_t AddColu(Coord centre, double sx, double sy, double veneer, int8_t pen = 1) {
    const int32_t c = AddRecord(kColuType, pen);
    Colu* colu = Rec<Colu>(kColuType, c);
    colu->centre = centre;
    colu->coreSizeX = sx;
    colu->coreSizeY = sy;
    colu->veneerThick = veneer;
    colu->rotCos = 1.0;
    colu->rotSin = 0.0;
    colu->coreFill = 256;
    colu->coreFillPen = 1;
    colu->veneerFill = 255;
    colu->veneerFillPen = 1;
    ef::Write<int16_t>(colu, ef::kColuCrossLines, 1);
    return c;
  }
  // The stored point count is one more than the corners passed in, so a square gives 5. Contour
  // line type 1 is a default that tests overwrite when they need to tell line types apart.
  static int32_t AddSlab(const std::vector<Coord>& contour, int16_t story = 0, int8_t pen = 1) {
    const int32_t s = AddRecord(kCeilType, pen, 0, story);
    Ceil* ceil = Rec<Ceil>(kCeilType, s);
    ceil->poly.poly = AddPoly(contour);
    ceil->poly.pen = static_cast<uint8_t>(pen);
    ceil->poly.contourLineType = 1;
    ceil->poly.pointCount = static_cast<int32_t>(contour.size()) + 1;
    ceil->poly.contourCount = 1;
    SetBox3D(&ceil->box3D, contour);
    return s;
  }
  // Starts both limits from the first point and widens them over the rest, so the list must not be
  // empty. Only x and y are filled in.
  static void SetBox3D(Box3D* box, const std::vector<Coord>& pts) {
    box->xMin = box->xMax = pts[0].x;
    box->yMin = box->yMax = pts[0].y;
    for (const Coord& c : pts) {
      box->xMin = std::min(box->xMin, c.x);
      box->xMax = std::max(box->xMax, c.x);
      box->yMin = std::min(box->yMin, c.y);
      box->yMax = std::max(box->yMax, c.y);
    }
  }
  // The pivot line is independent of the contour, and side is passed as 1 or -1 to choose where
  // the slope tick points.
  static int32_t AddNewRoof(const std::vector<Coord>& contour, Coord pivotBeg, Coord pivotEnd, int16_t side) {
    const int32_t r = AddRecord(kNewRoofType, 1);
    NewRoof* roof = Rec<NewRoof>(kNewRoofType, r);
    roof->poly.poly = AddPoly(contour);
    roof->poly.pen = 1;
    roof->poly.contourLineType = 1;
    roof->pivotBeg = pivotBeg;
    roof->pivotEnd = pivotEnd;
    roof->side = side;
    SetBox3D(&roof->box3D, contour);
    return r;
  }
  // An old roof over the points (1-based), each vertex's neighbours, and the excluded pairs.
  static int32_t AddOldRoof(const std::vector<Coord>& pts, const std::vector<std::vector<int16_t>>& lists,
                            const std::vector<std::pair<int16_t, int16_t>>& pairs) {
    // A dummy point fills index 0, so vertex numbers, which start at 1, index the array directly.
    std::vector<Coord> coords{{0.0, 0.0}};
    coords.insert(coords.end(), pts.begin(), pts.end());
    // Both arrays also start with a dummy entry. The neighbours of vertex k lie at indices
    // ends[k-1] + 1 to ends[k]. Lists of 3, 2, 3 and 2 neighbours give ends 0, 3, 5, 8, 10 and 11
    // neighbour entries, the last index being 10.
    std::vector<int16_t> ends{0}, neighbours{0};
    for (const auto& l : lists) {
      neighbours.insert(neighbours.end(), l.begin(), l.end());
      ends.push_back(static_cast<int16_t>(neighbours.size() - 1));
    }
    // Pairs are laid end to end without a dummy entry: {2, 1} and {4, 3} become 2, 1, 4, 3.
    std::vector<int16_t> flat;
    for (const auto& p : pairs) {
      flat.push_back(p.first);
      flat.push_back(p.second);
    }
    const int32_t block = NewNetMemoInd();
    const tb::Handle none[4] = {nullptr, nullptr, nullptr, nullptr};
    const void* const data[4] = {coords.data(), ends.data(), neighbours.data(), flat.data()};
    // Sizes are in bytes and include the dummy entries; an empty pair list gives size 0.
    const int32_t bytes[4] = {static_cast<int32_t>(coords.size() * sizeof(Coord)),
                              static_cast<int32_t>(ends.size() * 2), static_cast<int32_t>(neighbours.size() * 2),
                              static_cast<int32_t>(flat.size() * 2)};
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns an index.
    EXPECT_TRUE(WriteNetMemo(block, none, data, bytes));
    const int32_t r = AddRecord(kOldRoofType, 1);
    OldRoof* roof = Rec<OldRoof>(kOldRoofType, r);
    // Counts the real vertices only, so the block holds one coordinate more than this number.
    roof->pointCount = static_cast<int16_t>(pts.size());
    roof->pointBlock = block;
    return r;
  }
  // The keys of the opcode-1 line records (an edge's key is the higher vertex x 256 + the lower).
  static std::vector<int32_t> LineKeys() {
    // Sorting makes the comparison independent of drawing order, while duplicates are kept, so an
    // edge drawn twice would show up as a repeated key. Edge 1-3 has key 3 * 256 + 1 = 769.
    std::vector<int32_t> keys;
    for (const Found& f : RecordsOf(gMainDispList(), kDispLine)) keys.push_back(f.head.key);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

// ---------------------------------------------------------------------------------------------
// Columns

TEST_F(ConstrDrawTest, ColumnSizeTestsApplyOnlyOnTheScreen) {
  struct Case {
    const char* what;
    double core, veneer;  // model units at 0.01 a pixel
    uint8_t target, printing, plotting;
    bool coreShown, veneerShown;
  };
  // On the screen the core is shown from 2.5 pixels and the veneer from 1.5, each judged by
  // itself: the third row shows a veneer without its core. The last three rows use parts of 0.1
  // pixel. Rows three to five share target 1, so it is the printing or plotting flag that lifts
  // the limits there.
  const Case cases[] = {
      {"core 2.4 px, veneer 1.4 px", 0.024, 0.014, 0, 0, 0, false, false},
      {"core 2.5 px, veneer 1.5 px", 0.025, 0.015, 0, 0, 0, true, true},
      {"screen mode 1 alike", 0.024, 0.015, 1, 0, 0, false, true},
      {"printing", 0.001, 0.001, 1, 1, 0, true, true},
      {"plotting", 0.001, 0.001, 1, 0, 1, true, true},
      {"export target", 0.001, 0.001, 4, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    Colu colu{};
    colu.coreSizeX = c.core;
    colu.coreSizeY = c.core;
    colu.veneerThick = c.veneer;
    // Every case sets all three switches, so no case depends on the one before it.
    gDrawTarget() = c.target;
    gPrinting() = c.printing;
    gPlotPass() = c.plotting;
    bool core = false, veneer = false;
    ColuVisibleParts(&colu, &core, &veneer);
    EXPECT_EQ(core, c.coreShown) << c.what;
    EXPECT_EQ(veneer, c.veneerShown) << c.what;
  }
}

TEST_F(ConstrDrawTest, SmallColumnDrawsItsOutlineButNoFillsUnlessPrintedOrPlotted) {
  struct Case {
    const char* what;
    double core;
    uint8_t target, printing, plotting;
    // The expected number of fill records. With a veneer of 0 only the core can be filled, so it
    // is 0 or 1.
    int fills;
  };
  const Case cases[] = {
      {"2.4 px core on screen", 0.024, 0, 0, 0, 0},
      {"large core on screen", 0.5, 0, 0, 0, 1},
      {"2.4 px core printed", 0.024, 1, 1, 0, 1},
      {"2.4 px core plotted", 0.024, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    ClearStandInCalls();
    ClearDispLists();
    const int32_t colu = AddColu({1.0, 0.75}, c.core, c.core, 0.0);
    gDrawTarget() = c.target;
    gPrinting() = c.printing;
    gPlotPass() = c.plotting;
    gRecording() = 1;
    DrwColu(colu);
    gRecording() = 0;
    EXPECT_EQ(static_cast<int>(RecordsOf(gMainDispList(), kDispColuCutRgn).size()), c.fills) << c.what;
    const auto outline = RecordsOf(gMainDispList(), kDispColuLines);
    ASSERT_EQ(outline.size(), 1u) << c.what;
    // Four segments are the core rectangle alone; the column has neither veneer nor diagonals.
    EXPECT_EQ(RecordAt<DispSegsRec>(gMainDispList(), outline[0].offset).segCount, 4) << c.what;
    EXPECT_EQ(outline[0].head.key, colu) << c.what;
    // Marks this case's column as deleted, since each case adds a new one at the same place.
    SetRecState(kColuType, colu, -1);
    gPrinting() = 0;
    gPlotPass() = 0;
  }
}

TEST_F(ConstrDrawTest, ColumnRegistersCentreAndOuterCornersAndItsSegments) {
  // With the veneer the half sizes are 0.2 + 0.05 = 0.25 and 0.1 + 0.05 = 0.15. Around pixel (100,
  // 75) that puts the corners at columns 75 and 125 and rows 60 and 90.
  const int32_t colu = AddColu({1.0, 0.75}, 0.4, 0.2, 0.05);
  ef::Write<int16_t>(Rec<Colu>(kColuType, colu), ef::kColuCrossLines, 3);
  gRecording() = 1;
  DrwColu(colu);
  gRecording() = 0;
  auto snaps = SnapPointsOf(52, colu);
  ASSERT_EQ(snaps.size(), 5u);
  // The centre has the lowest sub number, so after sorting it is entry 0 and the corners are
  // entries 1 to 4.
  std::sort(snaps.begin(), snaps.end(), [](const auto& a, const auto& b) { return a.ref.sub < b.ref.sub; });
  EXPECT_EQ(snaps[0].h, 100);
  EXPECT_EQ(snaps[0].v, 75);
  // The outer corners: core 0.4 x 0.2 grown by 0.05 on every side.
  std::vector<std::pair<int, int>> corners;
  for (int i = 1; i <= 4; ++i) corners.emplace_back(snaps[static_cast<size_t>(i)].h, snaps[static_cast<size_t>(i)].v);
  // Sorted by position, because which corner carries which number is not checked here.
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{75, 60}, {75, 90}, {125, 60}, {125, 90}}));
  // Core and veneer rectangles and both diagonals: 10 segments in the column's group.
  const auto groups = RecordsOf(gMainDispList(), kDispColuGroup);
  ASSERT_EQ(groups.size(), 1u);
  const auto lines = RecordsOf(gMainDispList(), kDispColuLines);
  ASSERT_EQ(lines.size(), 1u);
  // Four core sides, four veneer sides and two diagonals make 10.
  EXPECT_EQ(RecordAt<DispSegsRec>(gMainDispList(), lines[0].offset).segCount, 10);
  // A group record encloses its members: the line record must start after the group's start and
  // end no later than the group's end.
  EXPECT_GT(lines[0].offset, groups[0].offset);
  EXPECT_LE(lines[0].offset + lines[0].head.size, groups[0].offset + groups[0].head.size) << "inside the group";
  EXPECT_TRUE(Ink(100, 75)) << "the diagonals cross at the centre";
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispColuCutRgn).size(), 2u) << "core and veneer fills";
  EXPECT_EQ(DiffAfterReplay("column"), 0);

  // Two blank pictures would also differ by nothing, so the replay only counts if there is ink.
  EXPECT_GT(CountInk(world_), 0);
}

TEST_F(ConstrDrawTest, ColumnOutsideTheViewDrawsOnlyItsLabel) {
  // The centre lies at pixel column 500, far outside the view, while the label and its leader lie
  // inside. Any ink must therefore come from the label.
  const int32_t colu = AddColu({5.0, 5.0}, 0.4, 0.4, 0.0);
  const int32_t label = AddRecord(kLabelType, 1);
  Label* rec = Rec<Label>(kLabelType, label);
  // Label and column refer to each other: the label names its owner by kind and index, and the
  // column gets the label's index further down.
  rec->ownerKind = static_cast<uint8_t>(kColuType);
  rec->owner = colu;
  rec->pos = Coord{1.0, 0.75};
  rec->size = 2.0f;
  rec->slant = 1.5707963f;
  // Three bytes copy the two characters and the terminating zero.
  std::memcpy(rec->text, "C1", 3);
  rec->pen2 = 1;
  // The leader runs over three points, which account for the three snap points expected below; its
  // last point is the label's own position.
  rec->pointerPt1 = Coord{0.5, 0.5};
  rec->elbow = Coord{0.8, 0.75};
  rec->pointerPt2 = Coord{1.0, 0.75};
  Rec<Colu>(kColuType, colu)->label = label;
  gRecording() = 1;
  DrwColu(colu);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispColuGroup).empty()) << "the column itself is not drawn";
  EXPECT_EQ(SnapPointsOf(52, colu).size(), 0u);
  EXPECT_EQ(SnapPointsOf(40, label).size(), 3u) << "the label's leader points";
  EXPECT_GT(CountInk(world_), 0) << "the label";
  ClearDispLists();
  // The bitmap is cleared so that ink counted afterwards can only come from the miniature drawing.
  Clear();
  gRecording() = 0;
  gMiniature() = 1;
  DrwColu(colu);
  EXPECT_EQ(CountInk(world_), 0) << "no labels in a miniature";
}

TEST_F(ConstrDrawTest, RemovingAColumnErasesItAndTakesItsRecordsAndSnapsBack) {
  const int32_t colu = AddColu({1.0, 0.75}, 0.4, 0.4, 0.0);
  gRecording() = 1;
  DrwColu(colu);
  // These checks come before the removal because empty lists and a blank world would otherwise
  // prove nothing.
  ASSERT_FALSE(RecordsOf(gMainDispList(), kDispColuGroup).empty());
  ASSERT_EQ(SnapPointsOf(52, colu).size(), 5u);
  ASSERT_GT(CountInk(world_), 0);
  // Removal uses the same drawing call with this switch set. Recording stays on, and the call has
  // to take out the ink, the records and the snap points together.
  gRemoving() = 1;
  DrwColu(colu);
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispColuGroup).empty());
  EXPECT_TRUE(SnapPointsOf(52, colu).empty());
  EXPECT_EQ(CountInk(world_), 0);
}

// ---------------------------------------------------------------------------------------------
// Slabs and new roofs

TEST_F(ConstrDrawTest, TheStorysSlabIsDrawnTwoByTwoOnScreenButNotIntoAPicture) {
  const int32_t slab = AddSlab({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.0}, {0.5, 1.0}});
  // The bottom edge lies on row 100.
  DrwCeil(slab);
  // A 1 x 1 pen inks row 100 alone, while a 2 x 2 pen also covers row 101 below it, so row 101
  // tells the pens apart.
  EXPECT_TRUE(Ink(100, 100));
  EXPECT_FALSE(Ink(100, 101)) << "an ordinary slab is drawn 1 x 1";
  Clear();
  // From here on this is the story's slab, including in the picture drawing at the end, where the
  // wide pen must still not be used.
  LinkStorySlab(slab);
  gRecording() = 1;
  DrwCeil(slab);
  gRecording() = 0;
  EXPECT_TRUE(Ink(100, 100));
  EXPECT_TRUE(Ink(100, 101)) << "the story's slab is drawn 2 x 2";
  EXPECT_EQ(DiffAfterReplay("slab"), 0) << "the list replays the 2 x 2 pen";
  Clear();
  gDrawToPicture() = 1;
  DrwCeil(slab);
  EXPECT_TRUE(Ink(100, 100));
  EXPECT_FALSE(Ink(100, 101)) << "into a picture with its normal pen";
}

TEST_F(ConstrDrawTest, SlabFromAnotherStoryTakesThatStorysContourLineType) {
  SetStories(-1, 1, 0);
  // The two values differ from each other and from the slabs' own types 1 and 3, so the recorded
  // type shows which source was used.
  gLineTypeBelow() = 5;
  gLineTypeAbove() = 6;
  const std::vector<Coord> square{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.0}, {0.5, 1.0}};
  const int32_t below = AddSlab(square, -1);
  Rec<Ceil>(kCeilType, below)->bytes178[1] = 1;  // shown one story up
  const int32_t own = AddSlab(square, 0);
  Rec<Ceil>(kCeilType, own)->poly.contourLineType = 3;
  gRecording() = 1;
  DrwCeil(below);
  DrwCeil(own);
  const auto recs = RecordsOf(gMainDispList(), kDispSlab);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].head.key, below);
  // The slab's own record holds type 1, so 5 can only have come from the setting for the story
  // below.
  EXPECT_EQ(recs[0].head.lineTypeInd, 5);
  EXPECT_EQ(recs[1].head.lineTypeInd, 3) << "its own story: its own line type";
  // Vertices 1..4 and edges 1..4 registered under the slab kinds.
  std::vector<int16_t> subs;
  for (const auto& e : SnapPointsOf(11, own)) subs.push_back(e.ref.sub);
  std::sort(subs.begin(), subs.end());
  EXPECT_EQ(subs, (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_GT(RecordAt<DispSlabRec>(gMainDispList(), recs[1].offset).entryCount, 0);
}

TEST_F(ConstrDrawTest, RoofSlopeTickIsTenPixelsOnTheSideOfTheSideWord) {
  struct Case {
    Coord a, b;
    int16_t side;
    int16_t h, v;
  };
  // The offset is the pivot direction turned left, scaled to 10 pixels and multiplied by side,
  // with v negated because rows run downwards. For (1, 1) the left normal is (-7.07, 7.07), giving
  // h = -7 and v = -7. The last row reverses both direction and side, which cancel out to the same
  // tick.
  const Case cases[] = {
      {{0, 0}, {1, 0}, 1, 0, -10},       // turned left: up on the screen
      {{0, 0}, {1, 0}, -1, 0, 10},       // the other side
      {{0, 0}, {0, 0.001}, 1, -10, 0},   // length does not matter
      {{0, 0}, {1, 1}, 1, -7, -7},       // rounded half away from zero
      {{1, 1}, {0, 0}, -1, -7, -7},
  };
  for (const Case& c : cases) {
    const tb::Point t = RoofTickOffset(c.a, c.b, c.side);
    EXPECT_EQ(t.h, c.h) << c.b.x << "," << c.b.y << " side " << c.side;
    EXPECT_EQ(t.v, c.v) << c.b.x << "," << c.b.y << " side " << c.side;
  }
  // A pivot line of no length has no direction, so the result is a zero offset.
  const tb::Point none = RoofTickOffset({1, 1}, {1, 1}, 1);
  EXPECT_EQ(none.h, 0);
  EXPECT_EQ(none.v, 0);

  // Drawn at two zooms: the recorded tick and the pixels stay 10 long.
  for (double upp : {0.01, 0.002}) {
    ClearDispLists();
    Clear();
    SetView(upp);
    // Coordinates are scaled with the zoom so the pivot line always runs from column 50 to 150 on
    // row 75. Its model length shrinks from 1.0 to 0.2, which must not change the tick.
    const double x0 = 50 * upp, x1 = 150 * upp, y = 75 * upp;
    const std::vector<Coord> contour{{20 * upp, 10 * upp}, {180 * upp, 10 * upp}, {180 * upp, 140 * upp},
                                     {20 * upp, 140 * upp}};
    for (int16_t side : {1, -1}) {
      const int32_t roof = AddNewRoof(contour, {x0, y}, {x1, y}, side);
      gRecording() = 1;
      DrwNewRoof(roof);
      gRecording() = 0;
      const auto recs = RecordsOf(gMainDispList(), kDispNewRoof);
      ASSERT_FALSE(recs.empty());
      // The list is cleared once per zoom, not per side, so the second roof's record follows the
      // first and the latest one has to be read.
      const auto rec = RecordAt<DispNewRoofRec>(gMainDispList(), recs.back().offset);
      EXPECT_EQ(rec.tickH, 0) << upp;
      EXPECT_EQ(rec.tickV, -10 * side) << upp;
      EXPECT_EQ(rec.pivotFrom.h, 50);
      EXPECT_EQ(rec.pivotTo.h, 150);
      // The tick leaves the middle of the pivot line at column 100. Nine pixels along it is row 66
      // for side 1 and row 84 for side -1.
      EXPECT_TRUE(Ink(100, 75 - 9 * side)) << upp << " side " << side;
      EXPECT_EQ(SnapPointsOf(17, roof).size(), 3u) << "both ends and the middle";
      SetRecState(kNewRoofType, roof, -1);
    }
    // Rows 87 and 63 are 12 pixels from the pivot line, just beyond the tick on either side, and
    // are checked after both roofs are drawn.
    EXPECT_FALSE(Ink(100, 87)) << "the tick ends at 10 pixels";
    EXPECT_FALSE(Ink(100, 63));
  }
}

TEST_F(ConstrDrawTest, PivotLineIsLeftOutWhenSwitchedOffOrPrinted) {
  const std::vector<Coord> contour{{0.2, 0.1}, {1.8, 0.1}, {1.8, 1.4}, {0.2, 1.4}};
  const int32_t roof = AddNewRoof(contour, {0.5, 0.75}, {1.5, 0.75}, 1);
  // The bitmap is not cleared between the three drawings, so the two that must leave the pivot
  // line out come first. The third confirms that pixel (100, 75) is inked once nothing suppresses
  // the line.
  gShowRoofPivot() = 0;
  DrwNewRoof(roof);
  EXPECT_FALSE(Ink(100, 75));
  gShowRoofPivot() = 1;
  gPrinting() = 1;
  DrwNewRoof(roof);
  EXPECT_FALSE(Ink(100, 75));
  gPrinting() = 0;
  DrwNewRoof(roof);
  EXPECT_TRUE(Ink(100, 75));
}

// ---------------------------------------------------------------------------------------------
// Old roofs

TEST_F(ConstrDrawTest, OldRoofLeavesOutExcludedEdgesInEitherOrderAndDrawsEveryOtherOnce) {
  const std::vector<Coord> pts{{0.2, 0.2}, {1.2, 0.2}, {1.2, 1.2}, {0.2, 1.2}};
  // Edges 1-2, 1-4, 1-3 (the diagonal), 2-3, 3-4, each listed from both ends.
  const std::vector<std::vector<int16_t>> lists{{2, 4, 3}, {1, 3}, {2, 4, 1}, {3, 1}};
  auto key = [](int k, int i) { return k * 256 + i; };
  struct Case {
    std::vector<std::pair<int16_t, int16_t>> pairs;
    std::vector<int32_t> drawn;
  };
  // The second and third rows exclude the diagonal as {1, 3} and as {3, 1} and must give the same
  // result: key 769 is missing and the other four remain.
  const Case cases[] = {
      {{}, {key(2, 1), key(3, 1), key(4, 1), key(3, 2), key(4, 3)}},
      {{{1, 3}}, {key(2, 1), key(4, 1), key(3, 2), key(4, 3)}},
      {{{3, 1}}, {key(2, 1), key(4, 1), key(3, 2), key(4, 3)}},
      {{{2, 1}, {4, 3}}, {key(3, 1), key(4, 1), key(3, 2)}},
  };
  for (const Case& c : cases) {
    ClearDispLists();
    const int32_t roof = AddOldRoof(pts, lists, c.pairs);
    gRecording() = 1;
    DrwOldRoof(roof);
    gRecording() = 0;
    std::vector<int32_t> want = c.drawn;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(LineKeys(), want) << c.pairs.size() << " pairs";
    EXPECT_EQ(RecordsOf(gMainDispList(), kDispOldRoofGroup).size(), 1u);
    // One snap point per vertex, whichever edges are excluded.
    EXPECT_EQ(SnapPointsOf(14, roof).size(), 4u);
    SetRecState(kOldRoofType, roof, -1);
  }
  // With pairs 1-3 and 4-2, only a = 1 matches an excluded pair. Vertices 2 and 3 both occur in
  // the list but not together, so 2-3 counts as new, and 3-3 is accepted because only the pair
  // list is consulted.
  for (int16_t a : {1, 2, 3}) {
    const int16_t pairs[] = {1, 3, 4, 2};
    EXPECT_EQ(IsNewEdge(a, 3, pairs, 2), a != 1);
    EXPECT_EQ(IsNewEdge(3, a, pairs, 2), a != 1);
  }
  const int16_t pairs[] = {4, 2};
  EXPECT_FALSE(IsNewEdge(2, 4, pairs, 1));
  EXPECT_TRUE(IsNewEdge(2, 4, pairs, 0)) << "only the counted pairs";
  // Without a pair array nothing is excluded, even if the count says 3.
  EXPECT_TRUE(IsNewEdge(2, 4, nullptr, 3));
}

TEST_F(ConstrDrawTest, DamagedRoofNetsEndTheWalkWithoutReadingOutside) {
  // Vectors of exactly the stated sizes: a read past them is caught by the address checker.
  const std::vector<Coord> coords{{0, 0}, {0.2, 0.2}, {1.2, 0.2}, {1.2, 1.2}, {0.2, 1.2}};
  struct Case {
    const char* what;
    std::vector<int16_t> ends;
    std::vector<int16_t> neighbours;
    int drawn;
  };
  // In the sound net vertex 1 lists 2 and 4, vertex 2 lists 3 and vertex 3 lists 4, which gives 4
  // edges. A bad neighbour costs only its own edge, but a bad list end stops the walk. In the
  // fourth row vertex 2's list would end at 1, before its start, so only vertex 1's two edges are
  // drawn; in the fifth, vertex 3's end of 40 leaves the 3 edges found before it.
  const Case cases[] = {
      {"sound", {0, 2, 3, 4, 4}, {0, 2, 4, 3, 4}, 4},
      {"neighbour past the vertex count", {0, 2, 3, 4, 4}, {0, 2, 9, 3, 4}, 3},
      {"neighbour 0 and negative", {0, 2, 3, 4, 4}, {0, 0, -3, 3, 4}, 2},
      {"a falling list end stops the walk", {0, 2, 1, 4, 4}, {0, 2, 4, 3, 4}, 2},
      {"a list end past the neighbours", {0, 2, 3, 40, 40}, {0, 2, 4, 3, 4}, 3},
      {"a negative first end", {-5, 2, 3, 4, 4}, {0, 2, 4, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    ClearDispLists();
    Line line{};
    line.head.state = 1;
    line.lineType = 1;
    gRecording() = 1;
    // The dummy entry is not counted, so this is also the highest valid index: 4 for five entries.
    const int32_t neighbourCount = static_cast<int32_t>(c.neighbours.size()) - 1;
    DrwRoofNet(4, 0, &line, SnapRef{14, 0, 0, 1}, coords.data(), c.ends.data(), c.neighbours.data(),
               neighbourCount, nullptr);
    gRecording() = 0;
    EXPECT_EQ(static_cast<int>(LineKeys().size()), c.drawn) << c.what;
  }

  // A stored net whose point count claims more vertices than the block holds draws what is there.
  const int32_t roof = AddOldRoof({{0.2, 0.2}, {1.2, 0.2}}, {{2}, {1}}, {});
  // The block holds two real vertices, so the walk has to be limited by what is stored and not by
  // this count. Only edge 1-2 is left, with key 513.
  Rec<OldRoof>(kOldRoofType, roof)->pointCount = 500;
  ClearDispLists();
  gRecording() = 1;
  DrwOldRoof(roof);
  EXPECT_EQ(LineKeys(), (std::vector<int32_t>{2 * 256 + 1}));
}

// ---------------------------------------------------------------------------------------------
// Walls

TEST_F(ConstrDrawTest, WallBandIsRecordedAsOneGroupWithItsSegmentsAndCorners) {
  // The band reaches from y = 0.5 to y = 0.7, so its faces lie on rows 100 and 80 and row 90 is in
  // the middle.
  const int32_t straight = AddWall({0.5, 0.5}, {1.5, 0.5}, 0.2, 1);
  const int32_t curved = AddWall({0.5, 1.0}, {1.5, 1.0}, 0.1, 1, 1.0);
  gRecording() = 1;
  DrwWall(straight);
  DrwWall(curved);
  gRecording() = 0;
  const auto groups = RecordsOf(gMainDispList(), kDispWallGroup);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].head.key, straight);
  const auto segs = RecordsOf(gMainDispList(), kDispWallLines);
  ASSERT_EQ(segs.size(), 2u);
  // Two faces and two ends. The curved wall has more because its faces are recorded as chains of
  // short segments.
  EXPECT_EQ(RecordAt<DispSegsRec>(gMainDispList(), segs[0].offset).segCount, 4);
  EXPECT_GT(RecordAt<DispSegsRec>(gMainDispList(), segs[1].offset).segCount, 6) << "two face arcs and two ends";
  // The wall's corners are registered under the kind derived from its type code, while the ends of
  // the reference line go under kind 1, so the two are counted separately.
  const uint8_t kind = static_cast<uint8_t>(TypeCodeToKind(kWallType));
  // Its first face lies on the reference line: corners 1 and 2 are the nodes and go in only as the
  // reference line's ends.
  EXPECT_EQ(SnapPointsOf(kind, straight).size(), 2u);
  EXPECT_EQ(SnapPointsOf(1, straight).size(), 2u);
  EXPECT_TRUE(Ink(100, 100)) << "first face of the straight wall";
  EXPECT_TRUE(Ink(100, 80)) << "its second face, 0.2 to the left";
  EXPECT_FALSE(Ink(100, 90)) << "no fill in the band";
  EXPECT_EQ(DiffAfterReplay("walls"), 0);

  // Recording was switched off before the replay and is turned on again for the removal.
  gRecording() = 1;
  gRemoving() = 1;
  DrwWall(straight);
  // The group that remains is the curved wall's; removing one wall must not touch another's
  // records.
  EXPECT_EQ(RecordsOf(gMainDispList(), kDispWallGroup).size(), 1u);
  EXPECT_TRUE(SnapPointsOf(kind, straight).empty());
  EXPECT_FALSE(Ink(100, 100)) << "erased in white";
}

TEST_F(ConstrDrawTest, WallOnAnotherStoryOrHiddenOrDeletedDrawsNothing) {
  SetStories(0, 1, 0);
  // Both walls lie inside the view, so the blank world must come from the story or the deleted
  // state and not from their position.
  const int32_t other = AddWall({0.5, 0.5}, {1.5, 0.5}, 0.2);
  Rec<Wall>(kWallType, other)->head.story = 1;
  const int32_t deleted = AddWall({0.5, 0.7}, {1.5, 0.7}, 0.2);
  SetRecState(kWallType, deleted, -1);
  DrwWall(other);
  DrwWall(deleted);
  EXPECT_EQ(CountInk(world_), 0);
}

TEST_F(ConstrDrawTest, MiniatureOpeningNarrowerThanThreePixelsLeavesTheFacesWhole) {
  const int32_t wall = AddWall({0.5, 0.5}, {1.5, 0.5}, 0.2);
  // The position is the middle of the opening, measured along the wall from its start at x = 0.5,
  // and the owner link holds the wall's index negated.
  auto addWindow = [&](double pos, double width) {
    const int32_t w = AddRecord(kWindType, 1);
    Wind* win = Rec<Wind>(kWindType, w);
    win->kind = 2;
    win->pos = pos;
    win->width = width;
    win->ownerLink = -wall;
    return w;
  };
  // A width of 0.02 is 2 pixels, below the limit of three, and 0.3 is 30 pixels. The openings are
  // centred on x = 0.7 and x = 1.2.
  const int32_t narrow = addWindow(0.2, 0.02);
  const int32_t wide = addWindow(0.7, 0.3);
  // The wide window is reached only through the narrow one, so skipping the narrow opening must
  // not end the walk along the chain.
  Rec<Wind>(kWindType, narrow)->nextLink = wide;
  Rec<Wall>(kWallType, wall)->firstWind = narrow;
  gMiniature() = 1;
  DrwWall(wall);
  // Faces on rows 100 and 80: whole at the narrow window (x 0.7), erased across the wide one (x 1.2).
  EXPECT_TRUE(Ink(70, 100));
  EXPECT_TRUE(Ink(70, 80));
  EXPECT_FALSE(Ink(120, 100));
  EXPECT_FALSE(Ink(120, 80));
  // The wide opening starts at 1.2 - 0.15 = 1.05, which is column 105. Row 90 lies between the
  // faces, so ink there comes from the line across the wall.
  EXPECT_TRUE(Ink(105, 90)) << "the wide window's jamb";
  EXPECT_TRUE(RecordsOf(gMainDispList(), kDispWallGroup).empty()) << "miniatures record nothing";
}

}  // namespace

}  // namespace constr_draw_test
