// Meshes and Coons patches: grids with their items and statuses, flat cells as one face, closed
// meshes with the volume under their triangulated surface, patches through their boundary curves,
// mirrors, wire models and the refused values.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/mesh_body.h"
#include "scripthost/model_builder.h"

namespace mesh_test {

namespace {

class MeshTest : public BodyFixture {
 protected:
  int16_t Mesh(double sx, double sy, int32_t m, int32_t n, std::vector<double> z, int16_t mask,
               const Transf* tr = nullptr, int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    return MakeMesh(0, 1, -5, sx, sy, m, n, z.data(), mask, tr, &st_);
  }
  int16_t Coons(int32_t n, int32_t m, std::vector<double> v, int16_t mask) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    return MakeCoons(0, 1, -5, n, m, v.data(), mask, nullptr, &st_);
  }
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
};

// Volume under the surface of a grid split along the diagonals from (i, j) to (i + 1, j + 1).
double UnderGrid(double sx, double sy, int32_t m, int32_t n, const std::vector<double>& z) {
  const double a = sx / (m - 1) * sy / (n - 1) / 2;
  double v = 0;
  for (int32_t j = 0; j + 1 < n; j++) {
    for (int32_t i = 0; i + 1 < m; i++) {
      auto h = [&](int32_t di, int32_t dj) { return z[static_cast<size_t>((j + dj) * m + i + di)]; };
      v += a * (h(0, 0) + h(1, 0) + h(1, 1)) / 3 + a * (h(0, 0) + h(1, 1) + h(0, 1)) / 3;
    }
  }
  return v;
}

TEST_F(MeshTest, MeshesCloseWithBaseAndSides) {
  struct Case {
    const char* name;
    int32_t m, n;
    std::vector<double> z;
    int16_t mask;
    bool solid;
    int32_t verts, edges, pgons;
  };
  const std::vector<double> flat(12, 1.0);
  const std::vector<double> bumpy{1, 2, 1, 1.5, 3, 1, 1, 2.5, 2, 1, 1, 1.2};
  const Case cases[] = {
      {"flat, open", 3, 4, flat, 0x00, false, 12, 17, 6},
      {"flat, closed", 3, 4, flat, 0x05, true, 16, 25, 11},
      {"flat, base only", 3, 4, flat, 0x01, false, 16, 21, 7},
      {"bumpy, closed", 3, 4, bumpy, 0x05, true, 16, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Mesh(2, 3, c.m, c.n, c.z, c.mask), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(st_.bodyType, kMeshBodyType);
    EXPECT_EQ(b.Verts(), c.verts);
    if (c.edges >= 0) {
      EXPECT_EQ(b.Edges(), c.edges);
      EXPECT_EQ(b.Pgons(), c.pgons);
    }
    EXPECT_EQ(st_.hasSolid, c.solid ? 1 : 0);
    const BodyMeasure m = Measure();
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_EQ(m.closed, c.solid);
    if (c.solid) {
      EXPECT_NEAR(m.volume, UnderGrid(2, 3, c.m, c.n, c.z), 1e-9);
    }
  }
}

TEST_F(MeshTest, MeshEdgeStatuses) {
  // 4 x 3 grid with a bump in the middle: border edges plain, inner rows and columns smooth runs,
  // diagonals smooth; with 0x20 every grid edge is plain.
  const std::vector<double> z{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0};
  ASSERT_EQ(Mesh(3, 2, 4, 3, z, 0x00), 0);
  BodyItems b = ItemsOf(st_);
  auto edgeOf = [&](int32_t from, int32_t to) {
    for (int32_t e = 0; e < b.Edges(); e++) {
      const ModelEdge ed = b.Edge(e);
      if ((ed.v1 == from && ed.v2 == to) || (ed.v1 == to && ed.v2 == from)) return static_cast<int32_t>(ed.status);
    }
    return -1;
  };
  EXPECT_EQ(edgeOf(0, 1), 0);   // first row
  EXPECT_EQ(edgeOf(4, 5), 6);   // middle row: first, inside, last of the run
  EXPECT_EQ(edgeOf(5, 6), 2);
  EXPECT_EQ(edgeOf(6, 7), 10);
  EXPECT_EQ(edgeOf(1, 5), 6);   // inner column 1: a run of two
  EXPECT_EQ(edgeOf(5, 9), 10);
  EXPECT_EQ(edgeOf(0, 4), 0);   // first column
  EXPECT_EQ(edgeOf(0, 5), 2);   // a diagonal of a bent cell
  EXPECT_NE(st_.status & kBodyHasFlag2, 0);
  ASSERT_EQ(Mesh(3, 2, 4, 3, z, 0x20), 0);
  b = ItemsOf(st_);
  for (int32_t e = 0; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).status, 0);
  EXPECT_EQ(st_.status & kBodyHasFlag2, 0);
}

TEST_F(MeshTest, MirroredMeshAndWireModel) {
  Transf mirror;
  InitTransf(&mirror);
  mirror.m11 = -1;
  CalcTransfStatus3D(&mirror);
  const std::vector<double> z{1, 2, 1, 1.5, 3, 1};
  ASSERT_EQ(Mesh(2, 1, 3, 2, z, 0x05, &mirror), 0);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, UnderGrid(2, 1, 3, 2, z), 1e-9);
  ASSERT_EQ(Mesh(2, 1, 3, 2, z, 0x05, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  EXPECT_EQ(b.Edges(), 2 * 2 + 3 * 1 + 8);  // no diagonals without faces
}

TEST_F(MeshTest, CoonsPatchPassesThroughItsCurves) {
  const int32_t n = 5, m = 4;
  std::vector<double> v;
  auto put = [&](double x, double y, double z) { v.push_back(x), v.push_back(y), v.push_back(z); };
  for (int32_t j = 0; j < n; j++) put(0, j / double(n - 1), std::sin(M_PI * j / (n - 1)));  // curve 1: u = 0
  for (int32_t j = 0; j < n; j++) put(1, j / double(n - 1), 0);                            // curve 2: u = 1
  for (int32_t i = 0; i < m; i++) put(i / double(m - 1), 0, 0);                            // curve 3: w = 0
  for (int32_t i = 0; i < m; i++) {                                                        // curve 4: w = 1
    const double u = i / double(m - 1);
    put(u, 1, u * (1 - u));
  }
  ASSERT_EQ(Coons(n, m, v, 0x00), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(st_.bodyType, kCoonsBodyType);
  EXPECT_EQ(st_.hasOpen, 1);
  EXPECT_EQ(b.Verts(), n * m);
  EXPECT_EQ(b.Edges(), m * (n - 1) + n * (m - 1) + (m - 1) * (n - 1));
  EXPECT_EQ(b.Pgons(), 2 * (m - 1) * (n - 1));
  auto expectAt = [&](int32_t i, int32_t j, const double* p) {
    const ModelVert q = b.Vert(i * n + j);
    EXPECT_NEAR(q.x, p[0], 1e-12);
    EXPECT_NEAR(q.y, p[1], 1e-12);
    EXPECT_NEAR(q.z, p[2], 1e-12);
  };
  for (int32_t j = 0; j < n; j++) expectAt(0, j, &v[3 * j]), expectAt(m - 1, j, &v[3 * (n + j)]);
  for (int32_t i = 0; i < m; i++) expectAt(i, 0, &v[3 * (2 * n + i)]), expectAt(i, n - 1, &v[3 * (2 * n + m + i)]);
  const BodyMeasure ms = Measure();
  EXPECT_TRUE(ms.chained);
  EXPECT_TRUE(ms.normalsAgree);
  EXPECT_TRUE(ms.linksAgree);
  // Border rows and columns are invisible unless asked for.
  for (int32_t e = 0; e < b.Edges(); e++) {
    const ModelEdge ed = b.Edge(e);
    const int32_t i1 = ed.v1 / n, j1 = ed.v1 % n, i2 = ed.v2 / n, j2 = ed.v2 % n;
    const bool border = (i1 == i2 && (i1 == 0 || i1 == m - 1)) || (j1 == j2 && (j1 == 0 || j1 == n - 1));
    if (border) {
      EXPECT_EQ(ed.status, 1);
    }
  }
}

TEST_F(MeshTest, FlatCoonsSquareIsTheBilinearGrid) {
  std::vector<double> v;
  auto put = [&](double x, double y) { v.push_back(x), v.push_back(y), v.push_back(0); };
  for (int j = 0; j < 3; j++) put(0, j / 2.0);
  for (int j = 0; j < 3; j++) put(1, j / 2.0);
  for (int i = 0; i < 3; i++) put(i / 2.0, 0);
  for (int i = 0; i < 3; i++) put(i / 2.0, 1);
  ASSERT_EQ(Coons(3, 3, v, 0x3C), 0);
  const BodyItems b = ItemsOf(st_);
  for (int32_t i = 0; i < 3; i++) {
    for (int32_t j = 0; j < 3; j++) {
      EXPECT_NEAR(b.Vert(i * 3 + j).x, i / 2.0, 1e-15);
      EXPECT_NEAR(b.Vert(i * 3 + j).y, j / 2.0, 1e-15);
      EXPECT_EQ(b.Vert(i * 3 + j).z, 0);
    }
  }
  for (int32_t e = 0; e < b.Edges(); e++) EXPECT_NE(b.Edge(e).status, 1);  // all borders asked visible
  EXPECT_NEAR(Measure().area, 1, 1e-12);
}

TEST_F(MeshTest, RefusedValuesAddNothing) {
  EXPECT_EQ(Mesh(2, 3, 2, 2, {0, 0, NAN, 0}, 0x05), -1111);
  EXPECT_EQ(Mesh(0, 3, 2, 2, {0, 0, 0, 0}, 0x05), -1111);
  EXPECT_EQ(Mesh(2, INFINITY, 2, 2, {0, 0, 0, 0}, 0x05), -1111);
  EXPECT_EQ(Mesh(2, 3, 1, 4, {0, 0, 0, 0}, 0x05), -1111);
  EXPECT_EQ(Mesh(2, 3, 1 << 30, 1 << 30, {0, 0, 0, 0}, 0x05), -1111);
  std::vector<double> v(6 * 4, 0.0);
  v[5] = NAN;
  EXPECT_EQ(Coons(2, 2, v, 0), -1111);
  EXPECT_EQ(Coons(1, 2, std::vector<double>(18, 0.0), 0), -1111);
  EXPECT_EQ(GetVertNum(), 0);
}

}  // namespace

}  // namespace mesh_test
