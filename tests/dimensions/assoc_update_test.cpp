// The update passes after an edit: dimensions follow the elements they measure, are replaced by
// copies inside the undo step (in place without undo logging), and are left alone when the edit did
// not touch them or associative dimensioning is off.

#include <utility>

#include "base/handle_utils.h"
#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "platform/toolbox/memory.h"

namespace assoc_update_test {

namespace {

class AssocUpdate : public DimChainFixture {
 protected:
  void TearDown() override {
    DisposeSelFlags();
    DimChainFixture::TearDown();
  }
  // Two walls measured at their ends along a line at y = -1: points at (0,0), (4,0) on the first
  // wall's ends, (8,0) at the begin of a second wall.
  void Build() {
    w1_ = AddWall({0, 0}, {4, 0});
    w2_ = AddWall({8, 0}, {8, 4});
    dim_ = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w1_}, {0, 0}}, {{1, 0, 2, w1_}, {4, 0}}, {{1, 0, 1, w2_}, {8, 0}}});
    ASSERT_EQ(NewSelFlags(), 0);
    ASSERT_TRUE(NewElemIndexMaps());
  }
  int32_t MapOfDim(int32_t i) {
    tb::Handle h = GetElemMarkHdl(kDimType);
    int32_t v = 0;
    std::memcpy(&v, *h + i * 4, 4);
    return v;
  }
  // The live dimension that replaced dim_ (dim_ itself when it was updated in place).
  int32_t Current() { return State(kDimType, dim_) > 0 ? dim_ : MapOfDim(dim_); }

  int32_t w1_ = 0, w2_ = 0, dim_ = 0;
};

TEST_F(AssocUpdate, DimensionFollowsAMovedWallEnd) {
  for (bool logging : {true, false}) {
    SCOPED_TRACE(logging ? "undo logging" : "no undo logging");
    Build();
    SetUndoLogging(logging);
    SetElemSelFlag(kWallType, w1_, true);
    UpdDimLinkFlags();
    MoveNode(w1_, true, {5, 0});
    UpdAssocDims(true, false);
    const int32_t now = Current();
    if (logging) {
      EXPECT_NE(now, dim_);
      EXPECT_LT(State(kDimType, dim_), 0);  // removed undoably
    } else {
      EXPECT_EQ(now, dim_);
    }
    ASSERT_GT(now, 0);
    const std::vector<int32_t> pts = Points(now);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_COORD(P(pts[1])->measuredPt, 5, 0);
    EXPECT_COORD(Foot(pts[1]), 5, -1);
    EXPECT_DOUBLE_EQ(P(pts[1])->lastValue, 5.0);
    EXPECT_STREQ(NoteRec(P(pts[1])->note1)->text, "5.00");
    EXPECT_DOUBLE_EQ(P(pts[2])->lastValue, 3.0);
    for (int32_t e : pts) EXPECT_EQ(P(e)->linkChanged, 0);
    DisposeSelFlags();
    DisposeElemIndexMaps();
  }
}

TEST_F(AssocUpdate, UntouchedOrSwitchedOffDimensionsStayAsTheyAre) {
  struct Case {
    const char* what;
    bool selectWall;
    uint8_t pref;
  };
  for (const Case& c : {Case{"edit of nothing it measures", false, 1}, Case{"associative dimensioning off", true, 0}}) {
    Build();
    ParamSettings().assocDims = c.pref;
    const int32_t dims = GetElemCount(kDimType, nullptr, false);
    if (c.selectWall) SetElemSelFlag(kWallType, w1_, true);
    UpdDimLinkFlags();
    MoveNode(w1_, true, {5, 0});
    UpdAssocDims(true, false);
    EXPECT_EQ(GetElemCount(kDimType, nullptr, false), dims) << c.what;
    EXPECT_GT(State(kDimType, dim_), 0) << c.what;
    EXPECT_COORD(P(Points(dim_)[1])->measuredPt, 4, 0);
    DisposeSelFlags();
    DisposeElemIndexMaps();
  }
}

TEST_F(AssocUpdate, TransformWithoutFollowingMovesMarkedPointsOrTheWholeDimension) {
  // Every element moved: the whole dimension goes with them, its line too.
  Build();
  SetElemSelFlag(kWallType, w1_, true);
  SetElemSelFlag(kWallType, w2_, true);
  UpdDimLinkFlags();
  SetMoveXform({1, 2});
  UpdAssocDims(false, false);
  std::vector<int32_t> pts = Points(Current());
  EXPECT_COORD(Foot(pts[0]), 1, 1);
  EXPECT_COORD(Foot(pts[2]), 9, 1);
  DisposeSelFlags();
  DisposeElemIndexMaps();

  // Only the first wall moved: its points move, the line stays.
  Build();
  SetElemSelFlag(kWallType, w1_, true);
  UpdDimLinkFlags();
  SetMoveXform({1, 2});
  UpdAssocDims(false, false);
  pts = Points(Current());
  EXPECT_COORD(P(pts[0])->measuredPt, 1, 2);
  EXPECT_COORD(Foot(pts[0]), 1, -1);
  EXPECT_COORD(Foot(pts[1]), 5, -1);
  EXPECT_COORD(Foot(pts[2]), 8, -1);
}

TEST_F(AssocUpdate, NoTransformReplacesWithACopyWithoutChanges) {
  Build();
  SetElemSelFlag(kWallType, w1_, true);
  UpdDimLinkFlags();
  ClearEditXform();
  UpdAssocDims(false, false);
  const int32_t now = Current();
  EXPECT_NE(now, dim_);
  const std::vector<int32_t> pts = Points(now);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_COORD(P(pts[1])->measuredPt, 4, 0);
  for (int32_t e : pts) EXPECT_EQ(P(e)->linkChanged, 0);
}

TEST_F(AssocUpdate, CopiesMeasureTheCopiedElements) {
  Build();
  // The first wall was copied 5 up, to wall c.
  const int32_t c = AddWall({0, 5}, {4, 5});
  int32_t* map = reinterpret_cast<int32_t*>(*GetElemMarkHdl(kWallType));
  map[w1_] = c;
  // Only one point of the selected dimension measures a copied element: no copy.
  const int32_t dims = GetElemCount(kDimType, nullptr, false);
  SetElemSelFlag(kDimType, dim_, true);
  SetElemSelFlag(kWallType, w2_, true);
  SetDimCopyFlags();
  SetMoveXform({0, 5});
  CopyMarkedDims(dims, 0, 0, 0, 0);
  EXPECT_EQ(GetElemCount(kDimType, nullptr, false), dims);
  // With two such points a two-point copy with new ids measures the copies.
  SetElemSelFlag(kWallType, w2_, false);
  SetElemSelFlag(kWallType, w1_, true);
  SetDimCopyFlags();
  CopyMarkedDims(dims, 0, 0, 0, 0);
  ASSERT_EQ(GetElemCount(kDimType, nullptr, false), dims + 1);
  const int32_t copy = MapOfDim(dim_);
  ASSERT_GT(copy, dims);
  const std::vector<int32_t> pts = Points(copy);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(P(pts[0])->ref.index, c);
  EXPECT_EQ(P(pts[1])->ref.index, c);
  EXPECT_COORD(Foot(pts[0]), 0, 4);
  EXPECT_COORD(Foot(pts[1]), 4, 4);
  EXPECT_NE(R<Dim>(kDimType, copy)->head.unId, R<Dim>(kDimType, dim_)->head.unId);
  EXPECT_EQ(Points(dim_).size(), 3u);  // the source keeps its points
}

TEST_F(AssocUpdate, RemappedReferencesChangeKindWhereTheCopyChangedType) {
  ASSERT_TRUE(NewElemIndexMaps());
  const int32_t line = AddLine({0, 0}, {1, 0});
  const int32_t arc = AddRecord(kArcType, 1, NextId());
  const int32_t circ = AddRecord(kCircType, 1, NextId());
  DisposeElemIndexMaps();
  ASSERT_TRUE(NewElemIndexMaps());
  auto setMap = [](ElemTypeCode t, int32_t i, int32_t v) {
    reinterpret_cast<int32_t*>(*GetElemMarkHdl(t))[i] = v;
  };
  setMap(kLineType, line, 7);
  setMap(kArcType, arc, -9);   // the arc became circle 9
  setMap(kCircType, circ, 5);
  struct Case {
    const char* what;
    bool conv;
    DimRef in, out;
  };
  const Case cases[] = {
      {"line end", false, {25, 0, 2, line}, {25, 0, 2, 7}},
      {"line end as wall end", true, {25, 0, 2, line}, {1, 0, 2, 7}},
      {"line midpoint as wall", true, {25, 0, 3, line}, {1, 0, 3, 0}},
      {"arc centre on a circle", false, {27, 0, 1, arc}, {29, 0, 0, 9}},
      {"arc end on a circle", false, {27, 0, 2, arc}, {29, 0, 0, 0}},
      {"arc edge on a circle", false, {28, 0, 4, arc}, {30, 0, 4, 9}},
      {"circle centre as hotspot", true, {29, 0, 0, circ}, {32, 0, 0, 5}},
      {"circle quadrant as hotspot", true, {29, 0, 2, circ}, {32, 0, 2, 0}},
      {"unmapped element", false, {25, 0, 1, line + 1}, {25, 0, 1, line + 1}},
  };
  for (const Case& c : cases) {
    CopyConvFlag() = c.conv;
    DimRef r = c.in;
    RemapDimRef(&r);
    EXPECT_EQ(r.kind, c.out.kind) << c.what;
    EXPECT_EQ(r.part, c.out.part) << c.what;
    EXPECT_EQ(r.index, c.out.index) << c.what;
  }
}

TEST_F(AssocUpdate, DimensionThatCannotBeCopiedStaysAsItWas) {
  Build();
  SetElemSelFlag(kWallType, w1_, true);
  UpdDimLinkFlags();
  MoveNode(w1_, true, {5, 0});
  // The Dim table has room for the copy; the points' table is full and cannot grow.
  auto capacity = [](ElemTypeCode t) {
    tb::Handle h = nullptr;
    int32_t count = 0, size = 0;
    EXPECT_TRUE(GetElemTableView(t, &h, &count, &size));
    return std::pair<int32_t, int32_t>{count, static_cast<int32_t>(tb::GetHandleSize(h) / size)};
  };
  while (capacity(kDimElemType).first < capacity(kDimElemType).second) AddRecord(kDimElemType, 1);
  ASSERT_LT(capacity(kDimType).first, capacity(kDimType).second);
  tb::SetMemFaultHook([](tb::MemCall, tb::Size) { return tb::MemFault::kFail; });
  UpdAssocDims(true, false);
  tb::SetMemFaultHook(nullptr);
  EXPECT_NE(MemFullFlag(), 0);
  EXPECT_GT(State(kDimType, dim_), 0);  // not removed for a copy that could not be made
  ASSERT_EQ(Points(dim_).size(), 3u);
  EXPECT_COORD(P(Points(dim_)[1])->measuredPt, 4, 0);
  ClearMemFullFlag();
}

TEST_F(AssocUpdate, AnEditStepEndsWithItsDimensionsUpToDate) {
  const int32_t w = AddWall({0, 0}, {4, 0});
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w}, {0, 0}}, {{1, 0, 2, w}, {4, 0}}});
  BegUndoStep(1);
  SetElemSelFlag(kWallType, w, true);
  MoveNode(w, true, {6, 0});
  EndUndoStep(1);
  int32_t now = 0;
  for (int32_t i = 1; i <= GetElemCount(kDimType, nullptr, false); ++i) {
    if (State(kDimType, i) > 0) now = i;
  }
  ASSERT_GT(now, d);
  EXPECT_DOUBLE_EQ(P(Points(now)[1])->lastValue, 6.0);
  for (int32_t i = 1; i <= GetElemCount(kDimElemType, nullptr, false); ++i) {
    EXPECT_EQ(P(i)->linkChanged, 0) << i;  // the step leaves no link flag behind, also on the removed points
  }
}

}  // namespace

}  // namespace assoc_update_test
