// The layout rules of the library catalogue commands: the grid of objects and lamps (rows by part
// number, blocks of a hundred), the rows of openings, the scale of a part to its nominal sizes and
// the wall thickness an opening needs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/app/commands/lib_catalogue.h"

namespace lib_catalogue_test {

struct Placed {
  int32_t part;
  Coord at;
};

// Every part 1 x 1 (width w, depth d); skipped part numbers place nothing and advance nothing.
std::vector<Placed> Layout(int32_t parts, const std::set<int32_t>& skipped, double w = 1.0, double d = 1.0) {
  std::vector<Placed> out;
  ObjCatalogueGrid g;
  for (int32_t i = 1; i <= parts; ++i) {
    if (skipped.count(i) != 0) continue;
    out.push_back({i, g.p});
    AdvanceObjGrid(&g, i, w, d);
  }
  return out;
}

std::vector<int> RowSizes(const std::vector<Placed>& placed) {
  std::vector<int> rows;
  double y = -1.0;
  for (const Placed& p : placed) {
    if (rows.empty() || p.at.y != y) {
      rows.push_back(0);
      y = p.at.y;
    }
    ++rows.back();
  }
  return rows;
}

TEST(LibCatalogue, ObjectRowsBreakByPartNumberNotByCount) {
  struct Case {
    const char* what;
    int32_t parts;
    std::set<int32_t> skipped;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"25 parts", 25, {}, {10, 10, 5}},
      {"a window at part 5", 25, {5}, {9, 10, 5}},
      {"a window at part 10", 25, {10}, {19, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(RowSizes(Layout(c.parts, c.skipped)), c.rows) << c.what;
  // Rows go down by the tallest part + 2, the parts of a row 1 apart.
  const std::vector<Placed> placed = Layout(12, {}, 2.0, 3.0);
  EXPECT_DOUBLE_EQ(placed[1].at.x, 3.0);
  EXPECT_DOUBLE_EQ(placed[10].at.x, 0.0);
  EXPECT_DOUBLE_EQ(placed[10].at.y, 5.0);
}

TEST(LibCatalogue, AfterPart100TheNextBlockStartsRightOfTheWidestPart) {
  ObjCatalogueGrid g;
  double widest = 0.0;
  for (int32_t i = 1; i <= 100; ++i) {
    const double w = i == 57 ? 8.0 : 1.0;  // one wide part in the sixth row
    widest = std::max(widest, g.p.x + w);
    AdvanceObjGrid(&g, i, w, 1.0);
  }
  // Row 6: parts 51..56 at x 0, 2 .. 10, the wide one at 12 to 20, then 58..60 ending at 26.
  EXPECT_DOUBLE_EQ(widest, 26.0);
  EXPECT_DOUBLE_EQ(g.p.x, widest + 3.0);
  EXPECT_DOUBLE_EQ(g.p.y, 0.0);
  // The block's rows start at its own left edge.
  for (int32_t i = 101; i <= 110; ++i) AdvanceObjGrid(&g, i, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(g.p.x, widest + 3.0);
  EXPECT_DOUBLE_EQ(g.p.y, 3.0);
}

TEST(LibCatalogue, OpeningsComeInRowsOfEightFourApart) {
  Coord p{0.0, 0.0};
  for (int32_t count = 1; count <= 7; ++count) {
    AdvanceOpeningGrid(&p, count, p.x + 2.0);
    EXPECT_DOUBLE_EQ(p.x, 3.0 * count) << count;
    EXPECT_DOUBLE_EQ(p.y, 0.0);
  }
  AdvanceOpeningGrid(&p, 8, p.x + 2.0);
  EXPECT_DOUBLE_EQ(p.x, 0.0);
  EXPECT_DOUBLE_EQ(p.y, 4.0);
}

TEST(LibCatalogue, ScaleAndWallThickness) {
  double sx = 0.0, sy = 0.0;
  CatalogueScale(2.0, 4.0, 1.0, 1.0, false, &sx, &sy);
  EXPECT_DOUBLE_EQ(sx, 0.5);
  EXPECT_DOUBLE_EQ(sy, 0.25);
  CatalogueScale(2.0, 4.0, 1.0, 1.0, true, &sx, &sy);
  EXPECT_DOUBLE_EQ(sx, 1.0);
  EXPECT_DOUBLE_EQ(sy, 1.0);
  // A box without width or depth is scaled by 1.0, never divided by.
  CatalogueScale(0.0, 0.00005, 1.0, 1.0, false, &sx, &sy);
  EXPECT_DOUBLE_EQ(sx, 1.0);
  EXPECT_DOUBLE_EQ(sy, 1.0);
  EXPECT_DOUBLE_EQ(CatalogueWallThick(0.1, 0.05, 0.3, true), 0.3);
  EXPECT_DOUBLE_EQ(CatalogueWallThick(0.3, 0.1, 0.3, true), 0.5);
  EXPECT_DOUBLE_EQ(CatalogueWallThick(0.3, 0.1, 0.3, false), 0.5);
}

}  // namespace lib_catalogue_test
