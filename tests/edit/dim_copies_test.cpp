// A dimension point found again in the copy of its dimension: by its place in the chain, and nothing
// when the chains end first, loop, or the dimension has no copy.
#include <gtest/gtest.h>

#include <vector>

#include "database/elem_index_maps.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "edit/elem_dup.h"
#include "settings/dialogs/apply/dim_copies.h"
#include "undo_redo_fixture.h"

namespace dim_copies_test {

namespace {

class DimCopies : public DbOpsFixture {
 protected:
  void TearDown() override {
    DisposeElemIndexMaps();
    DbOpsFixture::TearDown();
  }
  // The index maps made for the tables as they are now, with the dimension's copy recorded.
  static void MapCopy(int32_t dim, int32_t copy) {
    DisposeElemIndexMaps();
    ASSERT_TRUE(NewElemIndexMaps());
    MapElemIndex(kDimType, dim, copy);
  }
  // A dimension with a chain of n points; the points in chain order.
  static int32_t AddDim(int n, std::vector<int32_t>* points) {
    const int32_t dim = AddElem(kDimType);
    int32_t prev = 0;
    for (int k = 0; k < n; ++k) {
      const int32_t p = AddElem(kDimElemType);
      R<DimElem>(kDimElemType, p)->dim = dim;
      if (prev == 0) R<Dim>(kDimType, dim)->firstDimElem = p;
      else R<DimElem>(kDimElemType, prev)->nextLink = p, R<DimElem>(kDimElemType, p)->prevLink = prev;
      points->push_back(p);
      prev = p;
    }
    return dim;
  }
};

TEST_F(DimCopies, ThePointAtTheSamePlace) {
  std::vector<int32_t> a, b;
  const int32_t dim = AddDim(3, &a);
  const int32_t copy = AddDim(3, &b);
  MapCopy(dim, copy);
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(MapDimElemToCopy(a[k]), b[k]) << k;
}

TEST_F(DimCopies, NothingWhenAChainEndsFirstOrThereIsNoCopy) {
  std::vector<int32_t> a, b;
  const int32_t dim = AddDim(3, &a);
  MapCopy(dim, 0);
  EXPECT_EQ(MapDimElemToCopy(a[0]), 0);  // no copy in the map
  const int32_t copy = AddDim(1, &b);
  MapCopy(dim, copy);
  EXPECT_EQ(MapDimElemToCopy(a[0]), b[0]);
  EXPECT_EQ(MapDimElemToCopy(a[2]), 0);   // the copy's chain is shorter
  EXPECT_EQ(MapDimElemToCopy(9999), 0);   // outside the table
}

TEST_F(DimCopies, AChainThatLoopsStopsAfterTheTablesCount) {
  std::vector<int32_t> a, b;
  const int32_t dim = AddDim(2, &a);
  const int32_t copy = AddDim(2, &b);
  // Both chains loop back on their first point; a point outside them is never reached.
  R<DimElem>(kDimElemType, a[1])->nextLink = a[0];
  R<DimElem>(kDimElemType, b[1])->nextLink = b[0];
  const int32_t stray = AddElem(kDimElemType);
  R<DimElem>(kDimElemType, stray)->dim = dim;
  MapCopy(dim, copy);
  EXPECT_EQ(MapDimElemToCopy(stray), 0);
}

}  // namespace

}  // namespace dim_copies_test
