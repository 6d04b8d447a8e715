// The linear dimension tool: the collected points become one Dim with its chain of points and value
// Notes, stored, drawn and undone in one step; the direction of each method, the upright turn and the
// cumulative values; wall faces along the direction dropped; the sorting and merging of the points;
// and the refusals and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "edit/undo_redo.h"
#include "dimensions/dim_refs.h"
#include "dim_input_rig.h"
#include "platform/toolbox/memory.h"
#include "tools/dim_point_input.h"
#include "tools/lin_dim_tool.h"

namespace lin_dim_tool_test {

namespace {

using diminput::DimInputRig;
using pointscript::Give;
using pointscript::Pending;

// Each test sets the tool's method and defaults, feeds it clicks and reads the Dim, its DimElem
// chain and the value Notes back from the tables. The clicks have a fixed order: the first point
// goes to the tool itself, then come the further points, the last one again as the double click
// that ends the collection, and the placement point. Settings must be made before the run.
// SortDimPoints is also called directly, to check its order and merging without any input.
class LinDimToolTest : public DimInputRig {};

TEST_F(LinDimToolTest, TwoPointsMakeADimensionStoredDrawnAndUndoneInOneStep) {
  LinDimDefaults().markerKind = 3;
  LinDimDefaults().textPlace = 1;
  LinDimDefaults().markerSize = 2.5;
  LinDimDefaults().pen = 6;
  LinDimDefaults().markerPen = 7;
  // (60, -50) comes twice as the double click; (30, -100) places the line. For a horizontal
  // dimension only the placement's y matters, so the chain lies at y = -100 from x = 10 to 60.
  RunDim({10, -50}, {{60, -50}, {60, -50}, {30, -100}});
  ASSERT_EQ(Live(kDimType), (std::vector<int32_t>{1}));
  const Dim d = DimRec(1);
  EXPECT_EQ(d.dir.x, 1.0);
  EXPECT_EQ(d.dir.y, 0.0);
  // The marker kind sits in the low bits and the text place starts at bit 4: 3 | 16 = 19.
  EXPECT_EQ(d.markerByte, 3 | 1 << 4);
  EXPECT_EQ(d.markerSize, 2.5);
  EXPECT_EQ(d.pen, 6);
  EXPECT_EQ(d.head.state, 7);
  const std::vector<DimElem> chain = Chain(1);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].pt.x, 10.0);
  EXPECT_EQ(chain[0].pt.y, -100.0) << "on the line through the placement point";
  // measuredPt keeps the clicked point, while pt is its projection on the dimension line.
  EXPECT_EQ(chain[0].measuredPt.y, -50.0);
  EXPECT_EQ(chain[1].pt.x, 60.0);
  EXPECT_EQ(chain[0].lastValue, -1.234);
  // The count is stored negated: two points give -2.
  EXPECT_EQ(chain[0].prevLink, -2) << "the first point keeps the point count";
  EXPECT_EQ(chain[0].prevLink2, -32767);
  EXPECT_EQ(chain[0].note1, 0) << "the first point has no value";
  // A value belongs to the point that ends its stretch: 60 - 10 = 50.
  EXPECT_EQ(chain[1].lastValue, 50.0);
  EXPECT_EQ(NoteText(chain[1].note1), "50");
  // Only the Dim is logged, so undo and redo have to carry its points and Notes along with it.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kDimChange, 1}}));
  EXPECT_EQ(CountProbeDraws(kDimType, 1, false), 1) << "drawn once";
  EXPECT_TRUE(ProbeDraws().back().immediate) << "with its snap points";
  EXPECT_EQ(SnapPointsOfKind(34), 0) << "the input's points are withdrawn";

  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_TRUE(Live(kDimType).empty());
  EXPECT_TRUE(Live(kDimElemType).empty()) << "its points go with it";
  EXPECT_TRUE(Live(kNoteType).empty()) << "and its texts";
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_EQ(Live(kDimType), (std::vector<int32_t>{1}));
  EXPECT_EQ(Live(kDimElemType).size(), 2u);
}

// Without cumulative values the direction is turned to run right or up, whatever the order of the
// clicks. With them the first click stays the origin, so the direction may run left or down:
// clicks at 110, 60 and 10 give (-1, 0) and the values 50 and 100, where chained values would be
// 50 and 50.
TEST_F(LinDimToolTest, DirectionAndValuesByMethod) {
  struct Case {
    const char* name;
    int16_t method;
    uint8_t dimMode;  // not 0: cumulative
    std::vector<Coord> clicks;
    Coord dir;
    std::vector<Coord> order;  // measured points along the chain
    std::vector<double> values;
  } const cases[] = {
      {"free, left to right", 0, 0, {{10, -50}, {60, -50}}, {1, 0}, {{10, -50}, {60, -50}}, {50}},
      {"free, right to left turns upright", 0, 0, {{60, -50}, {10, -50}}, {1, 0}, {{10, -50}, {60, -50}}, {50}},
      {"free, right to left cumulative keeps it", 0, 1, {{60, -50}, {10, -50}}, {-1, 0}, {{60, -50}, {10, -50}}, {50}},
      {"cumulative values from the first", 0, 1, {{110, -50}, {60, -50}, {10, -50}}, {-1, 0},
       {{110, -50}, {60, -50}, {10, -50}}, {50, 100}},
      {"chained values between neighbours", 0, 0, {{10, -50}, {60, -50}, {110, -50}}, {1, 0},
       {{10, -50}, {60, -50}, {110, -50}}, {50, 50}},
      {"horizontal", 1, 0, {{10, -50}, {60, -90}}, {1, 0}, {{10, -50}, {60, -90}}, {50}},
      {"horizontal cumulative, first to the right", 1, 1, {{60, -90}, {10, -50}}, {-1, 0}, {{60, -90}, {10, -50}}, {50}},
      {"vertical", 2, 0, {{10, -50}, {60, -90}}, {0, 1}, {{60, -90}, {10, -50}}, {40}},
      {"vertical cumulative, first above", 2, 1, {{10, -50}, {60, -90}}, {0, -1}, {{10, -50}, {60, -90}}, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetToolMethods().chainMode = c.method;
    ToolDefaults().dimMode = c.dimMode;
    // Starts at 1 because the first click is handed to InputDim below.
    for (size_t i = 1; i < c.clicks.size(); ++i) Give(c.clicks[i]);
    Give(c.clicks.back());  // the double click
    Give({0, -200});        // the placement
    // The dimensions of earlier cases stay in the table, so each case checks for one more and
    // reads the last.
    const size_t before = Live(kDimType).size();
    InputDim(c.clicks[0]);
    Pending().clear();
    const std::vector<int32_t> dims = Live(kDimType);
    ASSERT_EQ(dims.size(), before + 1);
    const Dim d = DimRec(dims.back());
    EXPECT_NEAR(d.dir.x, c.dir.x, 1e-12);
    EXPECT_NEAR(d.dir.y, c.dir.y, 1e-12);
    EXPECT_EQ(d.chainMode, c.dimMode);
    const std::vector<DimElem> chain = Chain(dims.back());
    ASSERT_EQ(chain.size(), c.order.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(chain[i].measuredPt.x, c.order[i].x) << i;
      EXPECT_EQ(chain[i].measuredPt.y, c.order[i].y) << i;
      if (i > 0) {
        // The first point has no value, so values is one shorter than the chain and is read at i -
        // 1.
        EXPECT_NEAR(chain[i].lastValue, c.values[i - 1], 1e-9) << i;
      }
    }
  }
}

TEST_F(LinDimToolTest, WallFacesCountOnlyAcrossTheDirection) {
  const int32_t wall = AddWallAt({100, -20}, {100, -200}, 10.0);
  // Horizontal: the wall runs across, both faces are measured.
  GetToolMethods().chainMode = 1;
  // The click at x = 101 picks up the wall, not a plain point. The values place its faces at x =
  // 100 and 110: 10 between them, then 90 on to the free point at 200.
  RunDim({101, -110}, {{200, -110}, {200, -110}, {150, -250}});
  ASSERT_EQ(Live(kDimType).size(), 1u);
  const std::vector<DimElem> chain = Chain(Live(kDimType)[0]);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].ref.kind, 2);
  EXPECT_EQ(chain[0].ref.part, 10);
  EXPECT_EQ(chain[0].ref.index, wall);
  EXPECT_EQ(chain[0].refValid, static_cast<uint32_t>(reinterpret_cast<const ElemHead*>(GetWallRec(wall))->unId))
      << "the wall's unique id";
  EXPECT_EQ(chain[1].ref.part, 20);
  EXPECT_NEAR(chain[1].lastValue, 10.0, 1e-9) << "the wall's thickness";
  EXPECT_NEAR(chain[2].lastValue, 90.0, 1e-9);
  EXPECT_EQ(chain[2].ref.kind, 0);
  // The references name the points the dimension subsystem computes for them.
  for (size_t i = 0; i < 2; ++i) {
    DimElem p = chain[i];
    DimRef ref = p.ref;
    uint32_t unId = p.refValid;
    // Starts at the origin, far from both faces, so a match with measuredPt shows that the call
    // computed the point.
    Coord pt = Coord{0, 0};
    ASSERT_TRUE(RecalcRefPoint(&ref, &unId, &pt, &p)) << i;
    EXPECT_NEAR(pt.x, p.measuredPt.x, 1e-9) << i;
    EXPECT_NEAR(pt.y, p.measuredPt.y, 1e-9) << i;
  }

  // Vertical: the wall runs along; its faces are dropped and one point is left, no dimension.
  GetToolMethods().chainMode = 2;
  RunDim({101, -110}, {{200, -150}, {200, -150}, {150, -250}});
  // Still the one dimension and the one logged change of the horizontal run.
  EXPECT_EQ(Live(kDimType).size(), 1u);
  EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(LinDimToolTest, SortDimPointsOrdersAndMergesAlongTheDirection) {
  struct Case {
    const char* name;
    std::vector<double> xs;  // points (x, 0)
    Coord dir;
    std::vector<double> keptXs;
    std::vector<double> keptPos;
  } const cases[] = {
      {"sorted ascending", {5, 1, 3}, {1, 0}, {1, 3, 5}, {-2, 0, 2}},
      {"backwards", {5, 1, 3}, {-1, 0}, {5, 3, 1}, {-2, 0, 2}},
      {"closer than 0.0004 count once", {1, 1.0003, 2}, {1, 0}, {1, 2}, {0, 1}},
      {"0.0005 apart stay two", {1, 1.0005, 2}, {1, 0}, {1, 1.0005, 2}, {0, 0.0005, 1}},
      {"across the direction all coincide", {1, 2, 3}, {0, 1}, {1}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DimPtEntry> pts;
    for (double x : c.xs) pts.push_back(DimPtEntry{0, 0, 0, 0, Coord{x, 0}});
    // One entry for each point before merging, as the count is only known to shrink afterwards.
    std::vector<DimPosEntry> pos(pts.size(), DimPosEntry{});
    int32_t count = static_cast<int32_t>(pts.size());
    // The position is the distance from the given origin along the direction. Lists starting with
    // 5 use the origin (3, 0): going backwards, 5 lies at -2, 3 at 0 and 1 at 2. The others use
    // their first point, so 1.0003 lies 0.0003 from 1 and is merged into it. The count goes in as
    // the number of points and comes back as the number kept.
    SortDimPoints(pts.data(), pos.data(), &count, pts[0].pt.x == 5 ? Coord{3, 0} : pts[0].pt, c.dir);
    ASSERT_EQ(count, static_cast<int32_t>(c.keptXs.size()));
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_NEAR(pts[static_cast<size_t>(i)].pt.x, c.keptXs[static_cast<size_t>(i)], 1e-12) << i;
      EXPECT_NEAR(pos[static_cast<size_t>(i)].pos, c.keptPos[static_cast<size_t>(i)], 1e-12) << i;
    }
  }
}

TEST_F(LinDimToolTest, RefusalsAndFailuresLeaveNothing) {
  // The layer alert is left unanswered; no point is asked.
  LinDimDefaults().layer = 55;
  RunDim({10, -50}, {{60, -50}});
  EXPECT_TRUE(Live(kDimType).empty());
  // Put back so that the next run gets past the layer check and reaches the failing allocation.
  LinDimDefaults().layer = 1;

  // The first growth of the (empty) Note table fails: the dimension made so far is freed.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    return requested == 50 * kNoteRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  RunDim({10, -50}, {{60, -50}, {60, -50}, {30, -100}});
  // Removed before the checks so that no later allocation meets the fault.
  tb::SetMemFaultHook(nullptr);
  EXPECT_TRUE(Live(kDimType).empty());
  EXPECT_TRUE(Live(kDimElemType).empty());
  EXPECT_TRUE(Changes().empty());
  EXPECT_EQ(SnapPointsOfKind(34), 0);
}

// The free method takes its direction from the first two points, which must therefore lie apart.
// The horizontal method has a fixed direction and can merge them.
TEST_F(LinDimToolTest, TheFreeMethodNeedsTwoDistinctFirstPoints) {
  // Two columns 0.0003 apart, their points registered at pixels of their own.
  const int32_t a = AddElem(kColuType);
  const int32_t b = AddElem(kColuType);
  R<Colu>(kColuType, a)->centre = Coord{10, -50};
  R<Colu>(kColuType, b)->centre = Coord{10.0003, -50};
  AddSnapPoint(tb::Point{50, 10}, SnapKey{52, 0, 1}, a);
  // The pixel is given as vertical, then horizontal. This one is 20 pixels from the first although
  // the columns almost coincide, so the click at (30, -50) finds column b and yields x = 10.0003.
  AddSnapPoint(tb::Point{50, 30}, SnapKey{52, 0, 1}, b);
  struct Case {
    const char* name;
    int16_t method;
    size_t dims;
  } const cases[] = {{"free: no direction", 0, 0}, {"horizontal: the two count once", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetToolMethods().chainMode = c.method;
    RunDim({10, -50}, {{30, -50}, {60, -80}, {60, -80}, {0, -150}});
    ASSERT_EQ(Live(kDimType).size(), c.dims);
  }
  // The free case made nothing, so the first live dimension is the horizontal one: the merged pair
  // at x = 10 and the point at x = 60.
  EXPECT_EQ(Chain(Live(kDimType)[0]).size(), 2u) << "the points 0.0003 apart are merged";
  EXPECT_EQ(SnapPointsOfKind(34), 0);
}

}  // namespace

}  // namespace lin_dim_tool_test
