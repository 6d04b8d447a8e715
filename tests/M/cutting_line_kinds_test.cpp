// The views a stored cutting line shows in and the kind the cutting planes dialog stores for them.
#include <gtest/gtest.h>

#include "views3d/cutting_planes_dlg.h"

namespace cutting_line_kinds_test {

namespace {

TEST(CuttingLineKinds, StoredKindFollowsBothViewsWhicheverWasDrawnIn) {
  const struct {
    int16_t viewA, viewB, kind;
  } cases[] = {{1, 3, 5}, {1, 2, 6}, {1, 0, 1}, {2, 3, 4}, {2, 1, 6}, {2, 0, 2},
               {3, 2, 4}, {3, 1, 5}, {3, 0, 3}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(CutLineKind(c.viewA, c.viewB), c.kind) << c.viewA << " " << c.viewB;
}

TEST(CuttingLineKinds, LoadedViewsComeFromTheLowThreeBits) {
  const struct {
    int16_t kind, viewA, viewB;
  } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 3, 2}, {5, 3, 1}, {6, 2, 1},
               // Own materials add 16; the views stay. Kinds 0 and 7 name no view: the line is dropped.
               {16 + 4, 3, 2}, {0, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    int16_t a = -1, b = -1;
    CutLineViews(c.kind, &a, &b);
    EXPECT_EQ(a, c.viewA) << c.kind;
    EXPECT_EQ(b, c.viewB) << c.kind;
    if (a != 0) { EXPECT_EQ(CutLineKind(a, b), c.kind & 7) << "stored again unchanged: " << c.kind; }
  }
}

}  // namespace

}  // namespace cutting_line_kinds_test
