// Triangles and quadrangles whose edge references count from the body's first edge of the generator.
#include <gtest/gtest.h>

#include <vector>

#include "M/store/model_arrays.h"
#include "scripthost/model_builder.h"

namespace pgon_rel_test {

namespace {

// Checks that polygon edge references given relative to an edge base come out shifted by that base
// with their signs kept. Pedgs() reads the whole stored list, so the test has to start from an
// empty model.
std::vector<int32_t> Pedgs() {
  std::vector<int32_t> out;
  for (int32_t i = 1; i <= GetPedgNum(); ++i) {
    int32_t* p = nullptr;
    out.push_back(*GetPedg(&p, i));
  }
  return out;
}

TEST(PgonRel, ReferencesAreShiftedByTheEdgeBaseWithTheirSigns) {
  ResetModel3D();
  int32_t pedgFirst = 0, pedgLast = 0, pgonFirst = 0, pgonLast = 0;
  const int32_t tri = AddTriPgonRel(2, 10, 1, -2, 3, 1, 0, &pedgFirst, &pedgLast, &pgonFirst, &pgonLast);
  ASSERT_GT(tri, 0);
  const int32_t quad = AddQuadPgonRel(2, 4, -1, 2, -3, 4, 2, 0, &pedgFirst, &pedgLast, &pgonFirst, &pgonLast);
  ASSERT_GT(quad, tri);
  // Base 10 turns 1, -2, 3 into 11, -12, 13; base 4 turns -1, 2, -3, 4 into -5, 6, -7, 8.
  EXPECT_EQ(Pedgs(), (std::vector<int32_t>{11, -12, 13, -5, 6, -7, 8}));
  ModelPgon* p = nullptr;
  EXPECT_EQ(GetPgon(&p, tri)->pedgLast - GetPgon(&p, tri)->pedgFirst, 2);
  EXPECT_EQ(GetPgon(&p, quad)->pedgLast - GetPgon(&p, quad)->pedgFirst, 3);
  ResetModel3D();
}

}  // namespace

}  // namespace pgon_rel_test
