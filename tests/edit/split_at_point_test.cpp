// Splitting one element at a point: the pieces, the split log and the index maps, the openings of a
// split wall, the Bezier halves of a split spline, the slab piece lookup and the wall split's own
// undo step; and the split log's bounds on records read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "database/elem_index_maps.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "geom/geom_tolerances.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "support/undo_fixture.h"

namespace split_at_point_test {

namespace {

// Calls the split functions directly on elements built by hand, then checks the pieces they leave
// in the record store. Most tests open an undo step with Begin, split, read the split log and the
// index maps, and close with End; only the log tells them which records are the pieces. The reads
// come before End because End throws the log away. The wall split command opens and closes its own
// step, so its test uses neither helper.
class SplitAtPoint : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // Both are reset here so that a memory-full flag or beeps left by earlier work cannot reach a
    // test that depends on them.
    ClearMemFullFlag();
    tb::ResetSysBeepCount();
  }
  // Opens a step with its maps and a fresh split log, as the commands do.
  static void Begin() {
    // The log must exist before the split, because a split adds its record to it and adding
    // without a log returns 0.
    ASSERT_TRUE(NewSplitLog());
    BegUndoStep(1037);
  }
  // Closes the step with the same number that Begin opened it with. Whatever a test needs from the
  // split log has to be copied out before this call.
  static void End() {
    EndUndoStep(1037);
    KillSplitLog();
  }
  // A wall holds no coordinates of its own, only the indices of its two nodes, so the helper moves
  // the nodes. It sets dirX to 1, so it fits only walls that run towards positive x.
  static int32_t StraightWall(Coord b, Coord e) {
    const int32_t w = AddWall();
    R<Node>(kNodeType, R<Wall>(kWallType, w)->begNode)->pos = b;
    R<Node>(kNodeType, R<Wall>(kWallType, w)->endNode)->pos = e;
    R<Wall>(kWallType, w)->dirX = 1.0;
    return w;
  }
  static Coord NodeOf(int32_t wall, bool end) {
    const Wall* w = R<Wall>(kWallType, wall);
    return R<Node>(kNodeType, end ? w->endNode : w->begNode)->pos;
  }
  // Collects the opening indices in link order, which the opening test relies on. Doors are read
  // through the Wind layout too, for their nextLink. The limit of 10 ends the walk even if the
  // links form a ring.
  static std::vector<int32_t> Chain(int32_t wall, int16_t kind) {
    const ElemTypeCode type = kind == kWindKind ? kWindType : kDoorType;
    std::vector<int32_t> out;
    for (int32_t o = kind == kWindKind ? R<Wall>(kWallType, wall)->firstWind : R<Wall>(kWallType, wall)->firstDoor;
         o > 0 && out.size() < 10; o = R<Wind>(type, o)->nextLink) {
      out.push_back(o);
    }
    return out;
  }
};

TEST_F(SplitAtPoint, LinePiecesAreLoggedAndTheKeptOneStaysSelected) {
  // Each pass builds a new line and splits it at x = 1, first keeping the first piece selected,
  // then the second.
  for (uint8_t keepFirst : {1, 0}) {
    const int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->beg = {0, 0};
    R<Line>(kLineType, line)->end = {4, 0};
    // Without this the second pass would still hold the piece kept by the first pass, and the
    // count of 1 below would fail.
    ClearSelList();
    AppendSelEntry(26, line, 1);
    Begin();
    ASSERT_TRUE(SplitLineAt(line, {1, 0}, keepFirst));
    // The record is copied out while the log exists; the checks after End use only this copy.
    const SplitLogRec rec = [] {
      SplitLogRec r{};
      EXPECT_TRUE(ReadSplitLogRec(1, &r));
      return r;
    }();
    // While the step is open, the map of a split element leads to its log record instead of a new
    // index. The record is number 1, so the value is -1.
    EXPECT_EQ(MappedElemIndex(kLineType, line), -1) << "minus the record number";
    End();
    EXPECT_EQ(rec.changeCode, kLineChange);
    EXPECT_EQ(rec.isMulti, 0);
    EXPECT_LT(State(kLineType, line), 0) << "the old line is removed undoably";
    EXPECT_EQ(R<Line>(kLineType, rec.first)->end.x, 1.0);
    EXPECT_EQ(R<Line>(kLineType, rec.first)->beg.x, 0.0);
    EXPECT_EQ(R<Line>(kLineType, rec.second)->beg.x, 1.0);
    EXPECT_EQ(R<Line>(kLineType, rec.second)->end.x, 4.0);
    // A piece is a new element with its own unique id, not the old line under a new index.
    EXPECT_NE(R<Line>(kLineType, rec.first)->head.unId, R<Line>(kLineType, line)->head.unId);
    ASSERT_EQ(SelListCount(), 1);
    // The single selection entry now names the kept piece instead of the old line, so the
    // selection neither grows nor empties.
    EXPECT_EQ(GetSelItemPtr(1)->index, keepFirst ? rec.first : rec.second);
  }
}

// The source is the upper half of the unit circle, from angle 0 to pi. The point (0, 1) lies at pi
// / 2, so the pieces run from 0 to pi / 2 and from pi / 2 to pi.
TEST_F(SplitAtPoint, ArcPiecesTakeTheAnglesOfThePoint) {
  const int32_t arc = AddElem(kArcType);
  Arc* a = R<Arc>(kArcType, arc);
  a->centre = {0, 0};
  a->radius = 1;
  a->beg = {1, 0};
  a->end = {-1, 0};
  a->begAng = 0;
  a->endAng = kPi;
  Begin();
  ASSERT_TRUE(SplitArcAt(arc, {0, 1}, 1));
  SplitLogRec rec{};
  ASSERT_TRUE(ReadSplitLogRec(1, &rec));
  End();
  EXPECT_NEAR(R<Arc>(kArcType, rec.first)->endAng, kHalfPi, 1e-12);
  EXPECT_NEAR(R<Arc>(kArcType, rec.second)->begAng, kHalfPi, 1e-12);
  EXPECT_NEAR(R<Arc>(kArcType, rec.second)->endAng, kPi, 1e-12);
  // The first quarter reaches its highest point at its new end (0, 1), so its box has to stop at y
  // = 1.
  EXPECT_NEAR(R<Arc>(kArcType, rec.first)->box.yMax, 1.0, 1e-9);
}

// An opening's pos is the distance from the wall's begin to its centre. The one at 3.8 with width
// 1 covers 3.3 to 4.3, so it crosses the split at 4 and both pieces get a copy. Only the copy in
// the piece that holds the centre keeps the label, the window dimension and the library index; a
// centre exactly at 4 belongs to the second piece.
TEST_F(SplitAtPoint, WallOpeningsGoToThePieceThatHoldsTheirCentre) {
  const int32_t wall = StraightWall({0, 0}, {10, 0});
  struct Op {
    const char* what;
    double pos, width;
    bool inFirst, inSecond;
    bool secondKeepsParts;  // the second piece's copy keeps label and window dimension
  };
  // The split is at 4.
  const Op ops[] = {{"inside the first", 2.0, 1.0, true, false, false},
                    {"straddling, centre in the first", 3.8, 1.0, true, true, false},
                    {"centred at the point", 4.0, 1.0, true, true, true},
                    {"inside the second", 7.0, 1.0, false, true, true}};
  std::vector<int32_t> olds;
  for (const Op& o : ops) {
    const int32_t w = AddOpening(wall, kWindKind);
    R<Wind>(kWindType, w)->pos = o.pos;
    R<Wind>(kWindType, w)->width = o.width;
    // A non-zero marker, so that a copy which loses its library index can be told from one which
    // keeps it.
    R<Wind>(kWindType, w)->libInd = 5;
    olds.push_back(w);
  }
  const int32_t gable = AddGable(wall);
  // With a first coefficient of 1 and a constant of 6, the gable's plane depends on the distance
  // along the wall, so it has to change when the begin moves.
  R<Gable>(kGableType, gable)->plane[0] = 1.0;
  R<Gable>(kGableType, gable)->plane[3] = 6.0;
  Begin();
  ASSERT_TRUE(SplitWallAt(wall, {4, 0}, 1));
  SplitLogRec rec{};
  ASSERT_TRUE(ReadSplitLogRec(1, &rec));
  std::vector<int32_t> mapped;
  // The maps are read before End, together with the log record.
  for (int32_t o : olds) mapped.push_back(MappedElemIndex(kWindType, o));
  End();
  const int32_t a = rec.first, b = rec.second;
  EXPECT_EQ(NodeOf(a, true).x, 4.0);
  EXPECT_EQ(NodeOf(b, false).x, 4.0);
  EXPECT_EQ(NodeOf(b, true).x, 10.0);
  const std::vector<int32_t> ca = Chain(a, kWindKind), cb = Chain(b, kWindKind);
  // These two cursors walk the pieces' chains in step with the table, so the test also requires
  // the chains to keep the order in which the openings were added.
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k < std::size(ops); ++k) {
    const Op& o = ops[k];
    SCOPED_TRACE(o.what);
    if (o.inFirst) {
      ASSERT_LT(ia, ca.size());
      EXPECT_NEAR(R<Wind>(kWindType, ca[ia])->pos, o.pos, 1e-12);
      // The copy in the first piece keeps its window dimension only if the centre lies before 4.
      // The opening centred at 4 is present here but without one.
      EXPECT_EQ(R<Wind>(kWindType, ca[ia])->winDim != 0, o.pos < 4.0);
      ++ia;
    }
    if (o.inSecond) {
      ASSERT_LT(ib, cb.size());
      const Wind* w = R<Wind>(kWindType, cb[ib]);
      // Positions are measured again from the second piece's begin: 7.0 becomes 3.0, and 3.8
      // becomes -0.2, because that opening's centre lies before the new begin.
      EXPECT_NEAR(w->pos, o.pos - 4.0, 1e-12);
      EXPECT_EQ(w->winDim != 0, o.secondKeepsParts);
      EXPECT_EQ(w->label != 0, o.secondKeepsParts);
      EXPECT_EQ(w->libInd, o.secondKeepsParts ? 5 : 0);
      // Openings centred at or past the split must map to their copy in the second piece. For the
      // others this line makes no demand on the map.
      EXPECT_EQ(mapped[k], o.pos >= 4.0 ? cb[ib] : mapped[k]);
      ++ib;
    }
  }
  // Both chains must be used up, three openings in each, so an extra copy would show here.
  EXPECT_EQ(ia, ca.size());
  EXPECT_EQ(ib, cb.size());
  // The second piece's gable is measured from its own begin.
  const int32_t g = R<Wall>(kWallType, b)->firstGable;
  ASSERT_GT(g, 0);
  // The constant drops by the length of the first piece: 6 - 4 = 2.
  EXPECT_NEAR(R<Gable>(kGableType, g)->plane[3], 2.0, 1e-12);
}

TEST_F(SplitAtPoint, WallSplitCommandStepAtAnEndOrOnAGroupedWall) {
  const int32_t wall = StraightWall({0, 0}, {10, 0});
  const int32_t walls = GetElemCount(kWallType, nullptr, false);
  // The point is 0.00005 from the wall's begin, close enough to count as the end, so no pieces are
  // made and no log is left behind.
  SplitWallUndoable(wall, {0.00005, 0});
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls) << "an end does nothing";
  EXPECT_EQ(State(kWallType, wall), 1);
  EXPECT_EQ(SplitLogHdl(), nullptr);
  SplitWallUndoable(wall, {5, 0});
  EXPECT_LT(State(kWallType, wall), 0);
  EXPECT_EQ(SplitLogHdl(), nullptr) << "the command's log is gone after its step";
  std::vector<std::pair<int16_t, int32_t>> changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 3u);
  // The step lists the old wall first, with its index negated to mark the removal, and two more
  // changes after it.
  EXPECT_EQ(changes[0], (std::pair<int16_t, int32_t>{kWallChange, -wall}));
  const int32_t grouped = StraightWall({0, 5}, {10, 5});
  // A non-zero topGroup makes the wall part of a group. The command refuses it with one beep and
  // leaves it live.
  R<Wall>(kWallType, grouped)->head.topGroup = 3;
  tb::ResetSysBeepCount();
  SplitWallUndoable(grouped, {5, 5});
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(State(kWallType, grouped), 1);
}

// Points and directions of a Bezier memo as plain vectors. Both count from 0, unlike the slab
// polygons below, whose slot 0 is unused. A direction holds the handle length towards the previous
// point, the one towards the next point and the angle.
struct Bez {
  std::vector<Coord> pts;
  std::vector<SplineDir> dirs;
};
int32_t PutBez(const Bez& b) {
  // The two sizes are passed in bytes, 16 for a point and 24 for a direction, and independently of
  // each other, so a test can store arrays that do not match.
  const int32_t ind = NewBezierMemoInd();
  EXPECT_TRUE(PutBezierMemoPtrs(ind, b.pts.data(), b.dirs.data(), static_cast<int32_t>(b.pts.size() * 16),
                                static_cast<int32_t>(b.dirs.size() * 24)));
  return ind;
}
Bez GetBez(int32_t ind) {
  tb::Handle p = nullptr, d = nullptr;
  Bez b;
  // A memo that cannot be read gives an empty Bez, so the size checks in the tests fail instead of
  // reading through null handles.
  if (!GetBezierMemo(ind, &p, &d)) return b;
  b.pts.resize(tb::GetHandleSize(p) / 16);
  b.dirs.resize(tb::GetHandleSize(d) / 24);
  std::memcpy(b.pts.data(), *p, b.pts.size() * 16);
  std::memcpy(b.dirs.data(), *d, b.dirs.size() * 24);
  // The handles from GetBezierMemo are released here once their contents are copied.
  KillHandle(&p);
  KillHandle(&d);
  return b;
}

TEST_F(SplitAtPoint, BezierHalvesCarryTheHandlesOfTheSplitPoint) {
  const Bez src{{{0, 0}, {3, 0}, {6, 2}}, {{0, 1, 0}, {1, 1.5, 0.3}, {2, 0, 0.6}}};
  const int32_t bez = PutBez(src);
  const int32_t h1 = NewBezierMemoInd(), h2 = NewBezierMemoInd();
  const double f = 0.25;
  // The whole part of the parameter picks the segment, counted from 0, and the rest is the
  // fraction within it. At 1.25 the cut falls between points 1 and 2, so the halves get points 0,
  // 1, new and new, 2.
  ASSERT_TRUE(SplitBezierMemo(bez, h1, h2, 1 + f));
  const Bez a = GetBez(h1), b = GetBez(h2);
  ASSERT_EQ(a.pts.size(), 3u);
  ASSERT_EQ(b.pts.size(), 2u);
  // The expected point and tangent from the geometry library on the same data.
  tb::Handle ph = tb::NewHandle(48), dh = tb::NewHandle(72);
  std::memcpy(*ph, src.pts.data(), 48);
  std::memcpy(*dh, src.dirs.data(), 72);
  Coord p, t;
  EvalSplineCoord(reinterpret_cast<Coord**>(ph), reinterpret_cast<SplineDir**>(dh), &p, 1 + f);
  EvalSplineTangent(reinterpret_cast<Coord**>(ph), reinterpret_cast<SplineDir**>(dh), &t, 1 + f, false, false);
  tb::DisposeHandle(ph);
  tb::DisposeHandle(dh);
  const double len = std::hypot(t.x, t.y), ang = std::atan2(t.y, t.x);
  EXPECT_NEAR(a.pts[2].x, p.x, 1e-12);
  EXPECT_NEAR(b.pts[0].y, p.y, 1e-12);
  // A cubic's derivative at its end is three times the handle there, and cutting at f shortens the
  // parameter range by f. The handle is therefore the tangent's length times f / 3.
  EXPECT_NEAR(a.dirs[2].lenPrev, len * f / 3, 1e-12);
  // A half has no curve beyond the split point, so the outer handle there is zero in both halves.
  EXPECT_EQ(a.dirs[2].lenNext, 0.0);
  EXPECT_NEAR(a.dirs[2].dirAng, ang, 1e-12);
  EXPECT_EQ(b.dirs[0].lenPrev, 0.0);
  EXPECT_NEAR(b.dirs[0].lenNext, len * (1 - f) / 3, 1e-12);
  // 1.5 * 0.25 gives 0.375. The untouched side of the same point keeps its length, as the last
  // check shows.
  EXPECT_NEAR(a.dirs[1].lenNext, 1.5 * f, 1e-12) << "the previous point's handle scales by f";
  EXPECT_NEAR(b.dirs[1].lenPrev, 2.0 * (1 - f), 1e-12) << "the next point's handle scales by 1 - f";
  EXPECT_EQ(a.dirs[1].lenPrev, 1.0);
}

TEST_F(SplitAtPoint, BezierSplitAtAPointOrOnBadData) {
  const Bez src{{{0, 0}, {3, 0}, {6, 2}}, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
  const int32_t bez = PutBez(src);
  const int32_t h1 = NewBezierMemoInd(), h2 = NewBezierMemoInd();
  // The fraction 0.0005 is too small for a new point, so the cut falls on point 1 itself.
  ASSERT_TRUE(SplitBezierMemo(bez, h1, h2, 1.0005));
  EXPECT_EQ(GetBez(h1).pts.size(), 2u) << "no point inserted below a fraction of 0.001";
  EXPECT_EQ(GetBez(h2).pts.size(), 2u);
  EXPECT_EQ(GetBez(h2).pts[0].x, 3.0) << "both halves share point 1";
  // A parameter beyond the last segment is bounded to that segment's end.
  ASSERT_TRUE(SplitBezierMemo(bez, h1, h2, 7.5));
  // The bounded parameter is 2, the last point, so the first half is the whole curve and the
  // second starts at (6, 2).
  EXPECT_EQ(GetBez(h1).pts.size(), 3u);
  EXPECT_NEAR(GetBez(h1).pts.back().x, 6.0, 1e-12);
  EXPECT_NEAR(GetBez(h2).pts.front().y, 2.0, 1e-12);
  // One point, or directions that do not match the points, are refused.
  const int32_t one = PutBez(Bez{{{0, 0}}, {{0, 0, 0}}});
  EXPECT_FALSE(SplitBezierMemo(one, h1, h2, 0.5));
  const int32_t uneven = PutBez(Bez{{{0, 0}, {1, 0}, {2, 0}}, {{0, 0, 0}}});
  EXPECT_FALSE(SplitBezierMemo(uneven, h1, h2, 0.5));
  // NaN is neither below nor above any limit, so bounding by comparison alone would not catch it.
  EXPECT_FALSE(SplitBezierMemo(bez, h1, h2, std::nan("")));
}

TEST_F(SplitAtPoint, SplineSplitMakesTwoOpenSplinesAndRefusesClosedOnes) {
  const int32_t spline = AddElem(kSplineType);
  R<Spline>(kSplineType, spline)->bezier = PutBez(Bez{{{0, 0}, {3, 0}, {6, 2}}, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}}});
  // Set on the source so that the pieces can be seen to clear it.
  R<Spline>(kSplineType, spline)->bytes104[1] = 1;
  Begin();
  // The segment counts from 1 here, unlike the parameter of SplitBezierMemo. Segment 1 lies
  // between the first two points, so the pieces have 2 and 3 points.
  ASSERT_TRUE(SplitSplineAt(spline, 1, 0.5));
  SplitLogRec rec{};
  ASSERT_TRUE(ReadSplitLogRec(1, &rec));
  End();
  EXPECT_EQ(rec.changeCode, kSplineChange);
  for (int32_t piece : {rec.first, rec.second}) {
    const Spline* s = R<Spline>(kSplineType, piece);
    // The pieces have memos of their own; the removed spline keeps its memo for undo.
    EXPECT_NE(s->bezier, R<Spline>(kSplineType, spline)->bezier);
    EXPECT_EQ(s->bytes104[1], 0);
  }
  EXPECT_EQ(GetBez(R<Spline>(kSplineType, rec.first)->bezier).pts.size(), 2u);
  EXPECT_EQ(GetBez(R<Spline>(kSplineType, rec.second)->bezier).pts.size(), 3u);
  const int32_t closed = AddElem(kSplineType);
  R<Spline>(kSplineType, closed)->bezier = R<Spline>(kSplineType, rec.first)->bezier;
  // This byte marks the spline as closed. One cut would not give such a curve two pieces, so the
  // split is refused and the element stays live.
  R<Spline>(kSplineType, closed)->bytes104[0] = 1;
  Begin();
  EXPECT_FALSE(SplitSplineAt(closed, 1, 0.5));
  End();
  EXPECT_EQ(State(kSplineType, closed), 1);
}

TEST_F(SplitAtPoint, SlabPieceHoldingAPoint) {
  // Turns a plain outline into the memo's form: an unused slot 0, then the corners, then the first
  // corner again. Four corners make six entries, and the contour ends at index 5.
  auto slab = [](std::vector<Coord> pts) {
    const int32_t s = AddElem(kCeilType);
    pts.insert(pts.begin(), Coord{0, 0});
    pts.push_back(pts[1]);
    const int32_t ends[2] = {0, static_cast<int32_t>(pts.size()) - 1};
    const int32_t block = NewPolyMemoInd();
    EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts.data(), ends, nullptr, ends[1], 1, 0));
    R<Ceil>(kCeilType, s)->poly.poly = block;
    R<Ceil>(kCeilType, s)->poly.pointCount = ends[1];
    R<Ceil>(kCeilType, s)->poly.contourCount = 1;
    return s;
  };
  const int32_t left = slab({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  const int32_t right = slab({{2, 0}, {4, 0}, {4, 2}, {2, 2}});
  const int32_t far = slab({{10, 0}, {12, 0}, {12, 2}, {10, 2}});
  EXPECT_EQ(FindSlabPieceAt({1, 1}, 0), 0) << "no log";
  ASSERT_TRUE(NewSplitLog());
  AddSplitLogRec(kLineChange, 1, 1, 2);
  // Both left and right are first pieces and far is the second. This is the log's second record,
  // which the lookups below address as 1 because they count from 0.
  AddSplitLogMulti(kCeilChange, 1, {left, right}, {far});
  struct Case {
    Coord pt;
    int32_t want;
  };
  // (3, 1) lies inside right. (2, 1) is on the shared edge and goes to left, the earlier one in
  // the list. The other two are inside no piece and go to the nearest: (9, 1) is 1 from far, (5,
  // 1) is 1 from right and 5 from far.
  for (const Case& c : {Case{{3, 1}, right}, Case{{2, 1}, left}, Case{{9, 1}, far}, Case{{5, 1}, right}}) {
    EXPECT_EQ(FindSlabPieceAt(c.pt, 1), c.want) << c.pt.x;
  }
  tb::ResetSysBeepCount();
  EXPECT_EQ(FindSlabPieceAt({1, 1}, 0), 0) << "a line's record";
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(FindSlabPieceAt({1, 1}, 7), 0) << "past the log";
  KillSplitLog();
}

TEST_F(SplitAtPoint, SplitLogRecordsNeverReachPastTheLog) {
  ASSERT_TRUE(NewSplitLog());
  // A multi record takes one slot for itself and one more for every three pieces begun. The flag 0
  // keeps the second side, so the kept list is {9}.
  EXPECT_EQ(AddSplitLogMulti(kCeilChange, 0, {5, 6, 7, 8}, {9}), 1);
  EXPECT_EQ(SplitLogCount(), 3) << "1 + ceil(5 / 3) slots";
  EXPECT_EQ(SplitLogKeptPieces(1), (std::vector<int32_t>{9}));
  // Record numbers count slots, not calls: the first record filled slots 1 to 3, so this one is
  // number 4.
  EXPECT_EQ(AddSplitLogRec(kWallChange, 1, 2, 3), 4);
  EXPECT_EQ(SplitLogKeptPieces(4), (std::vector<int32_t>{2}));
  // A multi record whose counts claim more pieces than the log holds names none.
  SplitLogRec bad{kCeilChange, 1, 1, 100, 1};
  // Three 12-byte slots come before record 4, hence the offset of 36. In a multi record, first and
  // second hold piece counts, here 100 and 1, far more than the log has room for.
  std::memcpy(*SplitLogHdl() + 36, &bad, sizeof bad);
  EXPECT_TRUE(SplitLogPieces(4, nullptr).empty());
  // A negative count must be refused as well; added to the other it gives -1, which a check of the
  // upper limit alone would let through.
  bad.first = -2;
  std::memcpy(*SplitLogHdl() + 36, &bad, sizeof bad);
  EXPECT_TRUE(SplitLogPieces(4, nullptr).empty());
  SplitLogRec r{};
  // Numbers run from 1 to the slot count, so with four slots both 5 and 0 are out of range.
  EXPECT_FALSE(ReadSplitLogRec(5, &r));
  EXPECT_FALSE(ReadSplitLogRec(0, &r));
  // Emptying drops the records but keeps the handle ready for use, while killing the log removes
  // the handle too.
  EmptySplitLog();
  EXPECT_EQ(SplitLogCount(), 0);
  EXPECT_NE(SplitLogHdl(), nullptr);
  KillSplitLog();
  EXPECT_EQ(AddSplitLogRec(kWallChange, 1, 2, 3), 0) << "no log, no record";
}

}  // namespace

}  // namespace split_at_point_test
