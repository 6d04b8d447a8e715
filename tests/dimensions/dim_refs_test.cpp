// Dimension point references: every kind of point recomputed from its element, points whose element
// is gone, split elements and renumbered polygon vertices.

#include "database/heap_blocks.h"
#include "database/split_log.h"
#include "database/record_heap.h"
#include "dim_chain_fixture.h"
#include "platform/toolbox/misc.h"
#include "tools/old_roof_edit.h"
#include "tools/poly_edit_state.h"

namespace dim_refs_test {

namespace {

// Most tests hand RecalcRefPoint a reference, an element id and a place, and check what it writes
// back. It returns true when the point is kept, possibly with a new index or part in the
// reference, and false when the point must be detached. The outcome also depends on shared state
// that a test sets up before the call: the split log, the strict-absence switch and the current
// polygon edit. The last test covers the renumbering of old roof points after a merge, which has
// its own shared state.
class DimRefs : public DimChainFixture {};

TEST_F(DimRefs, EachKindGivesItsElementPoint) {
  const int32_t wall = AddWall({1, 1}, {5, 1});
  const int32_t line = AddLine({0, 0}, {4, 2});
  const int32_t arc = AddRecord(kArcType, 1, NextId());
  R<Arc>(kArcType, arc)->centre = {10, 10};
  R<Arc>(kArcType, arc)->beg = {11, 10};
  R<Arc>(kArcType, arc)->end = {10, 11};
  const int32_t circ = AddRecord(kCircType, 1, NextId());
  R<Circ>(kCircType, circ)->centre = {-5, 5};
  R<Circ>(kCircType, circ)->radius = 2;
  const int32_t hot = AddRecord(kHotType, 1, NextId());
  R<Hot>(kHotType, hot)->pt = {7, -7};
  struct Case {
    DimRef ref;
    Coord expect;
  };
  // A place far from all the elements shows that the point was left alone where an unknown part or
  // kind gives no new place.
  const Coord old{99, 99};
  // Line part 3 is the midpoint, (2, 1) for the line from (0, 0) to (4, 2). Circle parts 1 to 4 go
  // anticlockwise from the right: with centre (-5, 5) and radius 2, part 1 is (-3, 5) and part 2
  // is (-5, 7).
  const Case cases[] = {
      {{1, 0, 1, wall}, {1, 1}},    {{1, 0, 2, wall}, {5, 1}},     {{2, 0, 10, wall}, {3, 1.1}},
      {{2, 0, 20, wall}, {3, 1.3}}, {{25, 0, 1, line}, {0, 0}},    {{25, 0, 2, line}, {4, 2}},
      {{25, 0, 3, line}, {2, 1}},   {{25, 0, 7, line}, old},       {{27, 0, 1, arc}, {10, 10}},
      {{28, 0, 2, arc}, {11, 10}},  {{27, 0, 3, arc}, {10, 11}},   {{29, 0, 0, circ}, {-5, 5}},
      {{29, 0, 1, circ}, {-3, 5}},  {{30, 0, 2, circ}, {-5, 7}},   {{29, 0, 3, circ}, {-7, 5}},
      {{29, 0, 4, circ}, {-5, 3}},  {{32, 0, 0, hot}, {7, -7}},    {{0, 0, 0, 0}, old},
      {{4, 0, 1, wall}, old},  // a kind no dimension point refers to
  };
  for (const Case& c : cases) {
    // The call may rewrite the reference, so it works on a copy and the messages still name the
    // case as written.
    DimRef r = c.ref;
    uint32_t unId = 0;
    Coord pt = old;
    EXPECT_TRUE(RecalcRefPoint(&r, &unId, &pt, nullptr)) << int(c.ref.kind) << "/" << c.ref.part;
    EXPECT_NEAR(pt.x, c.expect.x, 1e-12) << int(c.ref.kind) << "/" << c.ref.part;
    EXPECT_NEAR(pt.y, c.expect.y, 1e-12) << int(c.ref.kind) << "/" << c.ref.part;
    const ElemTypeCode t = DimRefTableType(c.ref.kind);
    if (t != 0) {
      // The id started at 0, so a match means the call filled it in from the element's record.
      EXPECT_EQ(unId, static_cast<uint32_t>(GetElemRec(t, c.ref.index)->unId)) << int(c.ref.kind);
    }
  }
}

TEST_F(DimRefs, MissingOrDeletedElementsDetachTheirPoints) {
  const int32_t line = AddLine({0, 0}, {4, 2});
  const int32_t gone = AddLine({0, 0}, {1, 1});
  SetRecState(kLineType, gone, 0);
  struct Case {
    const char* what;
    DimRef ref;
    uint32_t unId;
    bool strict;
    bool kept;
  };
  // Index 0 means that no element is named. Such a point is kept only while it has a known id and
  // strict absence is off; a named element that is deleted or out of range detaches its point in
  // any case shown here.
  const Case cases[] = {
      {"absent element with a known id keeps its place", {25, 0, 1, 0}, 77, false, true},
      {"absent element with no id", {25, 0, 1, 0}, 0, false, false},
      {"absent element after a merge", {25, 0, 1, 0}, 77, true, false},
      {"deleted element", {25, 0, 1, gone}, 5, false, false},
      {"index past the table", {25, 0, 1, line + 40}, 5, false, false},
  };
  for (const Case& c : cases) {
    StrictRefAbsence() = c.strict;
    DimRef r = c.ref;
    uint32_t unId = c.unId;
    Coord pt{3, 3};
    EXPECT_EQ(RecalcRefPoint(&r, &unId, &pt, nullptr), c.kept) << c.what;
    // The place stays as it was even when the point is detached, so a caller can go on using the
    // last known position.
    EXPECT_COORD(pt, 3, 3);
  }
}

TEST_F(DimRefs, SplitLineKeepsItsEndsOnThePiecesAndLosesItsMidpoint) {
  const int32_t a = AddLine({0, 0}, {2, 0}), b = AddLine({2, 0}, {5, 0});
  ASSERT_TRUE(NewSplitLog());
  AddSplitLogRec(kLineChange, 0, a, b);
  struct Case {
    int16_t part;
    bool kept;
    int32_t piece;
    Coord at;
  };
  // The index -1 leads to the log entry holding both pieces. The start is found on the first piece
  // and the end on the second, at (5, 0), and the reference is rewritten to that piece. The old
  // midpoint belongs to neither piece, so it is lost.
  const Case cases[] = {{1, true, a, {0, 0}}, {2, true, b, {5, 0}}, {3, false, 0, {9, 9}}};
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{0, 0, 0, 0}, {-1, 0}}, {{0, 0, 0, 0}, {1, 0}}});
  for (const Case& c : cases) {
    DimRef r{25, 0, c.part, -1};
    uint32_t unId = 0;
    Coord pt{9, 9};
    EXPECT_EQ(RecalcRefPoint(&r, &unId, &pt, P(Points(d)[1])), c.kept) << c.part;
    if (c.kept) {
      EXPECT_EQ(r.index, c.piece) << c.part;
    }
    EXPECT_COORD(pt, c.at.x, c.at.y);
  }
  // An entry of another table beeps and detaches.
  ASSERT_TRUE(NewSplitLog());
  // This entry records a wall change while the reference is to a line, so its pieces must not be
  // taken for lines.
  AddSplitLogRec(kWallChange, 0, a, b);
  tb::ResetSysBeepCount();
  DimRef r{25, 0, 1, -1};
  uint32_t unId = 0;
  Coord pt{9, 9};
  EXPECT_FALSE(RecalcRefPoint(&r, &unId, &pt, nullptr));
  EXPECT_GT(tb::GetSysBeepCount(), 0);
}

TEST_F(DimRefs, SlabVertexFollowsAPolygonEdit) {
  // A square slab of vertices 1..4 (5 closes it) at (0,0) (4,0) (4,4) (0,4).
  const Coord pts[] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  // Vertices are numbered from 1, so entry 0 of both arrays is a filler; the one contour ends at
  // vertex 5, which repeats the first.
  const int32_t ends[] = {0, 5};
  const int32_t poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0));
  const int32_t slab = AddRecord(kCeilType, 1, NextId());
  R<Ceil>(kCeilType, slab)->poly.poly = poly;
  struct Case {
    const char* what;
    int16_t countChange;
    int16_t part;
    bool kept;
    int16_t newPart;
  };
  const Case cases[] = {
      {"no edit", 0, 3, true, 3},
      {"its vertex removed", -1, 2, false, 2},
      {"an earlier vertex removed", -1, 3, true, 2},
      {"a later vertex removed", -1, 1, true, 1},
      {"a vertex inserted before it", 1, 3, true, 4},
  };
  for (const Case& c : cases) {
    ClearPolyEdit();
    if (c.countChange != 0) {
      CurPolyEdit().kind = 12;  // the edge kind names the same polygon
      CurPolyEdit().elemInd = slab;
      // The edit starts at vertex 2. Removing one there takes part 3 to 2 and loses part 2,
      // inserting one takes part 3 to 4, and part 1 comes before the edit and stays.
      CurPolyEdit().firstVertex = 2;
      CurPolyEdit().countChange = c.countChange;
    }
    DimRef r{11, 0, c.part, slab};
    uint32_t unId = 0;
    Coord pt{9, 9};
    EXPECT_EQ(RecalcRefPoint(&r, &unId, &pt, nullptr), c.kept) << c.what;
    if (c.kept) {
      EXPECT_EQ(r.part, c.newPart) << c.what;
      // The stored polygon is never changed here, only the description of the edit, so the
      // expected place is the original vertex with the new number.
      EXPECT_COORD(pt, pts[c.newPart].x, pts[c.newPart].y);
    }
  }
  // A renumbering table moves the reference to another element, or loses it.
  ClearPolyEdit();
  CurPolyEdit().kind = 11;
  CurPolyEdit().elemInd = slab;
  CurPolyEdit().hasTable = true;
  // Entry 0 of the table belongs to vertex 1, which becomes vertex 4. Vertex 2 maps to 0 and is
  // lost, and vertex 3 has no entry.
  CurPolyEdit().table = {{slab, 4}, {slab, 0}};
  DimRef r{11, 0, 1, slab};
  uint32_t unId = 0;
  Coord pt{9, 9};
  EXPECT_TRUE(RecalcRefPoint(&r, &unId, &pt, nullptr));
  EXPECT_EQ(r.part, 4);
  EXPECT_COORD(pt, 0, 4);
  r = DimRef{11, 0, 2, slab};
  EXPECT_FALSE(RecalcRefPoint(&r, &unId, &pt, nullptr));
  r = DimRef{11, 0, 3, slab};  // outside the table
  EXPECT_FALSE(RecalcRefPoint(&r, &unId, &pt, nullptr));
}

TEST_F(DimRefs, FacePointFollowsTheWallAndNeedsAPerpendicularDimension) {
  const int32_t w = AddWall({0, 0}, {4, 0});
  // This dimension runs along y, at a right angle to the wall, so the distance to a face has a
  // meaning. The next one runs along x, parallel to the wall, and loses its face point.
  const int32_t across = MakeDim({0, 1}, {-1, 0}, {{{0, 0, 0, 0}, {2, -2}}, {{2, 0, 10, w}, {2, 0.1}}});
  const int32_t along = MakeDim({1, 0}, {0, -1}, {{{0, 0, 0, 0}, {-2, 0}}, {{2, 0, 10, w}, {2, 0.1}}});
  // The face of part 10 lies at the wall's offset from its reference line, so the measured y goes
  // from 0.1 to 0.3.
  R<Wall>(kWallType, w)->offset = 0.3;  // the face moved
  DimElem* p = P(Points(across)[1]);
  EXPECT_TRUE(RecalcRefPoint(&p->ref, &p->refValid, &p->measuredPt, p));
  EXPECT_COORD(p->measuredPt, 2, 0.3);
  p = P(Points(along)[1]);
  EXPECT_FALSE(RecalcRefPoint(&p->ref, &p->refValid, &p->measuredPt, p));
}

// After two points of an old roof's net were merged (point 6 dropped onto point 3 of roof 5), the
// references to the roof's points follow: the removed number to the kept one, those above it down by
// one; other roofs, and a step that merged nothing, leave the numbers alone.
TEST(NetPointMerge, ReferencesFollowTheRemovedPoint) {
  // The edited item outlives the test and no fixture restores it, so it is saved here and put back
  // at the end.
  const SelItem saved = EditedItem();
  EditedItem() = SelItem{13, 0, 3, 5};
  RemovedNetPoint() = 6;
  const struct {
    int32_t roof;
    int16_t part, expect;
  } cases[] = {{5, 1, 1}, {5, 3, 3}, {5, 5, 5}, {5, 6, 3}, {5, 7, 6}, {5, 12, 11}, {4, 6, 6}, {4, 7, 7}};
  for (const auto& c : cases) EXPECT_EQ(NetPointAfterMerge(c.roof, c.part), c.expect) << c.roof << " " << c.part;
  RemovedNetPoint() = 0;
  EXPECT_EQ(NetPointAfterMerge(5, 7), 7);
  EXPECT_EQ(NetPointAfterMerge(5, 6), 6);
  EditedItem() = saved;
}

}  // namespace

}  // namespace dim_refs_test
