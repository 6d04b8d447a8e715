// The link flags of dimension points, level, radial and angular dimensions before an edit, and the
// walk along a dimension's chain.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/selection.h"
#include "dimensions/assoc_dims.h"
#include "support/database_fixture.h"

namespace assoc_dims_test {

namespace {

// The expected results use only 0, 1 and this value, so a flag that still reads 9 shows that the
// pass skipped the record, while 0 shows that it wrote a cleared flag.
constexpr uint8_t kUntouched = 9;

// The cast is unchecked: T has to be the record type that belongs to the type code, or the fields
// are read at wrong offsets.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// Where each record's link flag sits.
uint8_t* LinkFlag(ElemTypeCode type, int32_t ind) {
  // Every type without its own case is read as an angular dimension, so a new dimension type in
  // the expectations needs a case here first.
  switch (type) {
    case kDimElemType: return &Rec<DimElem>(type, ind)->linkChanged;
    case kLevDimType: return &Rec<LevDim>(type, ind)->linkChanged;
    case kRadDimType: return &Rec<RadDim>(type, ind)->linkChanged;
    default: return &Rec<AngDim>(type, ind)->linkChanged;
  }
}

class DimLinks : public DatabaseFixture {
 protected:
  // The flags go before the base fixture tears down the database. This also runs after the chain
  // test, which never creates selection flags.
  void TearDown() override {
    DisposeSelFlags();
    DatabaseFixture::TearDown();
  }

  // One row per record. The three flag columns are picked by member pointer, so the same table
  // serves all passes.
  struct Expect {
    const char* what;
    ElemTypeCode type;
    int32_t ind;
    uint8_t moved, copied, dimsOnly;  // the flag after each pass; kUntouched: left as it was
  };

  void Check(void (*pass)(), uint8_t Expect::*field, const char* passName) {
    // All records are reset before the pass runs, since a 1 left by the previous pass would
    // otherwise look like a result of this one.
    for (const Expect& e : expects_) *LinkFlag(e.type, e.ind) = kUntouched;
    pass();
    for (const Expect& e : expects_) {
      EXPECT_EQ(*LinkFlag(e.type, e.ind), e.*field) << passName << ": " << e.what;
    }
  }

  std::vector<Expect> expects_;
};

// The two middle fields stay zero, so the cases differ only in kind and index; Ref(0, 0) stands
// for a free point.
DimRef Ref(uint8_t kind, int32_t index) { return DimRef{kind, 0, 0, index}; }

// The table shows three rules. The first pass goes by the measured element, and by the dimension's
// own selection when it has no reference. The second needs the dimension selected and its element,
// if it has one, selected too. The third asks only for the dimension's own selection.
TEST_F(DimLinks, ThreePassesFlagWhatTheEditTouches) {
  const int32_t wallSel = AddRecord(kWallType, 1), wallFree = AddRecord(kWallType, 1);
  const int32_t slabSel = AddRecord(kCeilType, 1), slabFree = AddRecord(kCeilType, 1);
  const int32_t dim1 = AddRecord(kDimType, 1), dim2 = AddRecord(kDimType, 1);
  auto point = [](int32_t dim, DimRef ref) {
    const int32_t p = AddRecord(kDimElemType, 1);
    Rec<DimElem>(kDimElemType, p)->dim = dim;
    Rec<DimElem>(kDimElemType, p)->ref = ref;
    return p;
  };
  const int32_t pSelOnSel = point(dim1, Ref(1, wallSel));
  const int32_t pSelOnFree = point(dim1, Ref(2, wallFree));
  const int32_t pFreeSel = point(dim1, Ref(0, 0));
  const int32_t pFree = point(dim1, Ref(0, 0));
  const int32_t pOnSel = point(dim1, Ref(3, wallSel));
  // Only two walls were added, so index 99 has no wall behind it and must count as not selected.
  const int32_t pPastTable = point(dim1, Ref(1, 99));
  const int32_t pOtherKind = point(dim1, Ref(4, wallSel));  // kind 4 is no dimension reference
  // This point is never selected itself; its flag can only come from dim2, which is.
  const int32_t qInSelDim = point(dim2, Ref(0, 0));
  const int32_t qBeforeSeg = point(dim1, Ref(0, 0));
  const int32_t qSeg = point(dim1, Ref(0, 0));
  // The link makes a segment between the two points. Neither is selected, yet selecting that
  // segment has to flag both of its ends.
  Rec<DimElem>(kDimElemType, qBeforeSeg)->nextLink = qSeg;
  const int32_t pDead = point(dim1, Ref(1, wallSel));
  // The point is on a selected wall and is selected below, so its negative state is all that keeps
  // the passes from flagging it.
  SetRecState(kDimElemType, pDead, -1);

  auto level = [](int32_t slab, int8_t state = 1) {
    const int32_t l = AddRecord(kLevDimType, state);
    Rec<LevDim>(kLevDimType, l)->ceil = slab;
    return l;
  };
  // lDead is selected and has no slab, like lNoSlabSel, so the two rows differ only through the
  // state. The third pass flags it all the same, unlike the deleted point.
  const int32_t lSlabSel = level(slabSel), lSlabFree = level(slabFree), lNoSlabSel = level(0),
                lNoSlab = level(0), lDead = level(0, -2);
  auto radial = [](DimRef ref) {
    const int32_t r = AddRecord(kRadDimType, 1);
    Rec<RadDim>(kRadDimType, r)->ref = ref;
    return r;
  };
  const int32_t rOnSel = radial(Ref(1, wallSel)), rSelOnFree = radial(Ref(1, wallFree)),
                rSelOnSel = radial(Ref(1, wallSel));
  auto angular = [](DimRef first) {
    const int32_t a = AddRecord(kAngDimType, 1);
    Rec<AngDim>(kAngDimType, a)->refs[0] = first;
    return a;
  };
  const int32_t aOnSel = angular(Ref(1, wallSel)), aFreeSel = angular(Ref(0, 0)), aFree = angular(Ref(0, 0)),
                aSelOnFree = angular(Ref(1, wallFree));

  ASSERT_EQ(NewSelFlags(), 0);
  for (auto [type, ind] : std::vector<std::pair<ElemTypeCode, int32_t>>{
           {kWallType, wallSel}, {kCeilType, slabSel}, {kDimType, dim2}, {kDimElemType, pSelOnSel},
           {kDimElemType, pSelOnFree}, {kDimElemType, pFreeSel}, {kDimElemType, pDead},
           {kLevDimType, lSlabSel}, {kLevDimType, lSlabFree}, {kLevDimType, lNoSlabSel}, {kLevDimType, lDead},
           {kRadDimType, rSelOnFree}, {kRadDimType, rSelOnSel}, {kAngDimType, aFreeSel},
           {kAngDimType, aSelOnFree}}) {
    SetElemSelFlag(type, ind, true);
  }
  // Segments have a flag table apart from that of the points, indexed by the point where the
  // segment ends, so it is set directly here.
  SetFlag(CurSelFlags().flags[kSfDimElem2], qSeg, true);  // the segment that ends at qSeg

  // Read a row as moved, copied, dimensions only: a selected point on a staying wall gives 0, 0,
  // 1, because the wall holds it back in the first two passes.
  expects_ = {
      {"selected point on a selected wall", kDimElemType, pSelOnSel, 1, 1, 1},
      {"selected point on a wall staying", kDimElemType, pSelOnFree, 0, 0, 1},
      {"selected free point", kDimElemType, pFreeSel, 1, 1, 1},
      {"free point", kDimElemType, pFree, 0, 0, 0},
      {"point on a selected wall", kDimElemType, pOnSel, 1, 0, 0},
      {"reference past its table", kDimElemType, pPastTable, 0, 0, 0},
      {"reference of another kind", kDimElemType, pOtherKind, 0, 0, 0},
      {"free point of a selected dimension", kDimElemType, qInSelDim, 1, 1, 1},
      {"free point before a selected segment", kDimElemType, qBeforeSeg, 1, 1, 1},
      {"free point ending a selected segment", kDimElemType, qSeg, 1, 1, 1},
      {"deleted point", kDimElemType, pDead, kUntouched, kUntouched, kUntouched},
      {"level on a selected slab", kLevDimType, lSlabSel, 1, 1, 1},
      {"selected level on a slab staying", kLevDimType, lSlabFree, 0, 0, 1},
      {"selected level without slab", kLevDimType, lNoSlabSel, 1, 1, 1},
      {"level without slab", kLevDimType, lNoSlab, 0, kUntouched, 0},
      {"deleted selected level", kLevDimType, lDead, kUntouched, kUntouched, 1},
      {"radial on a selected wall", kRadDimType, rOnSel, 1, 0, 0},
      {"selected radial on a wall staying", kRadDimType, rSelOnFree, 0, 0, 1},
      {"selected radial on a selected wall", kRadDimType, rSelOnSel, 1, 1, 1},
      {"angle on a selected wall", kAngDimType, aOnSel, 1, kUntouched, 0},
      {"selected free angle", kAngDimType, aFreeSel, 1, 1, 1},
      {"free angle", kAngDimType, aFree, 0, kUntouched, 0},
      {"selected angle on a wall staying", kAngDimType, aSelOnFree, 0, 0, 1},
  };
  // The selection stays the same for all three passes; only the link flags are reset in between.
  Check(UpdDimLinkFlags, &Expect::moved, "moved");
  Check(SetDimCopyFlags, &Expect::copied, "copied");
  Check(SetDimSelFlags, &Expect::dimsOnly, "dimensions only");
}

TEST_F(DimLinks, SelectionTestsOfReferencesAndPoints) {
  const int32_t wall = AddRecord(kWallType, 1);
  const int32_t arc = AddRecord(kArcType, 1);
  const int32_t p = AddRecord(kDimElemType, 1);
  ASSERT_EQ(NewSelFlags(), 0);
  SetElemSelFlag(kWallType, wall, true);
  SetElemSelFlag(kArcType, arc, true);
  struct Case {
    DimRef ref;
    bool selected;
  };
  // Kinds 1 to 3 look up a wall, 27 and 28 an arc. Kind 29 with the arc's index must not find the
  // arc's flag. Index 2 is just past the single wall, and 0 and -4 are no valid indices.
  const Case cases[] = {{Ref(1, wall), true},  {Ref(2, wall), true},  {Ref(3, wall), true},
                        {Ref(27, arc), true},  {Ref(28, arc), true},  {Ref(29, arc), false},  // a circle
                        {Ref(1, 0), false},    {Ref(1, -4), false},   {Ref(1, 2), false},
                        {Ref(0, wall), false}, {Ref(57, wall), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsRefElemSelected(&c.ref), c.selected) << int(c.ref.kind) << " " << c.ref.index;
  }
  EXPECT_FALSE(IsRefElemSelected(nullptr));
  EXPECT_FALSE(IsDimPointSelected(p));
  Rec<DimElem>(kDimElemType, p)->nextLink = 77;  // past the table: no segment there
  EXPECT_FALSE(IsDimPointSelected(p));
  // p is the only point, so p + 1 is the first index past the table.
  EXPECT_FALSE(IsDimPointSelected(p + 1));
  EXPECT_FALSE(IsDimPointSelected(0));
}

TEST_F(DimLinks, ChainWalkStopsAtItsEndAndAtBadLinks) {
  std::vector<int32_t> pts;
  for (int i = 0; i < 4; ++i) pts.push_back(AddRecord(kDimElemType, 1));
  // The links run 0, 2, 1 through the list, so a walk that simply went up the table would give
  // another order and fail.
  Rec<DimElem>(kDimElemType, pts[0])->nextLink = pts[2];
  Rec<DimElem>(kDimElemType, pts[2])->nextLink = pts[1];
  Rec<DimElem>(kDimElemType, pts[1])->nextLink = 0;
  // Only four points exist, so link 40 leads past the table.
  Rec<DimElem>(kDimElemType, pts[3])->nextLink = 40;
  const DimElem* it = Rec<DimElem>(kDimElemType, pts[0]);
  // The start point is entered by hand because NextDimElem moves on before the loop body reads the
  // index.
  std::vector<int32_t> seen{it->head.index};
  while (NextDimElem(&it)) seen.push_back(it->head.index);
  EXPECT_EQ(seen, (std::vector<int32_t>{pts[0], pts[2], pts[1]}));
  it = Rec<DimElem>(kDimElemType, pts[3]);
  EXPECT_FALSE(NextDimElem(&it));
  // A failed step leaves the caller's pointer on the last good point instead of clearing it.
  EXPECT_EQ(it, Rec<DimElem>(kDimElemType, pts[3]));
  Rec<DimElem>(kDimElemType, pts[3])->nextLink = -3;
  EXPECT_FALSE(NextDimElem(&it));
  EXPECT_FALSE(NextDimElem(nullptr));
}

}  // namespace

}  // namespace assoc_dims_test
