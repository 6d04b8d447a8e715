// A unit cube built in the store with one face turned the wrong way, oriented by OrientBodyPgons and
// written as binary STL, must read in admesh (an independent mesh checker) as one closed part with no
// edge to fix and no backwards edge. Skipped when admesh is not installed.
#include "M/store/body_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "support/test_output.h"

namespace stl_check_test {

namespace {

using namespace m3d;

bool HaveAdmesh() { return std::system("command -v admesh >/dev/null 2>&1") == 0; }

// The triangles of every polygon of the body (a fan over its one contour), with their normals.
std::vector<float> Triangles(const BodyCtx& ctx) {
  std::vector<float> out;
  for (int32_t p = 0; p < RangeCount(ctx.pgon); p++) {
    ModelPgon* pg;
    const ModelPgon poly = *GetPgon(&pg, ctx.pgon.first + p);
    std::vector<ModelVert> pts;
    for (int32_t j = poly.pedgFirst; j <= poly.pedgLast; j++) {
      int32_t* v;
      const int32_t e = *GetPedg(&v, ctx.pedg.first + j);
      ModelEdge* ed;
      const ModelEdge edge = *GetEdge(&ed, ctx.edge.first + std::abs(e) - 1);
      ModelVert* vx;
      pts.push_back(*GetVert(&vx, ctx.vert.first + (e > 0 ? edge.v1 : edge.v2)));
    }
    ModelVect* n;
    const ModelVect nv = *GetVect(&n, ctx.vect.first + std::abs(poly.ivect) - 1);
    const float s = poly.ivect < 0 ? -1.0f : 1.0f;
    for (size_t k = 1; k + 1 < pts.size(); k++) {
      const ModelVert tri[3] = {pts[0], pts[k], pts[k + 1]};
      out.insert(out.end(), {s * static_cast<float>(nv.x), s * static_cast<float>(nv.y), s * static_cast<float>(nv.z)});
      for (const ModelVert& t : tri) {
        out.insert(out.end(), {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)});
      }
    }
  }
  return out;
}

bool WriteBinaryStl(const std::string& path, const std::vector<float>& tris) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  char header[80] = "cube";
  const uint32_t count = static_cast<uint32_t>(tris.size() / 12);
  bool ok = std::fwrite(header, 1, 80, f) == 80 && std::fwrite(&count, 4, 1, f) == 1;
  for (uint32_t i = 0; i < count && ok; i++) {
    const uint16_t attr = 0;
    ok = std::fwrite(&tris[i * 12], 4, 12, f) == 12 && std::fwrite(&attr, 2, 1, f) == 1;
  }
  return std::fclose(f) == 0 && ok;
}

// The number after "label ... :" in admesh's report, -1 when missing.
std::string AdmeshReport(const std::string& path) {
  std::string report;
  FILE* p = popen(("admesh '" + path + "' 2>&1").c_str(), "r");
  if (p == nullptr) return report;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) report += buf;
  pclose(p);
  return report;
}

int Field(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  at = report.find(':', at);
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 1);
}

TEST(StlCheck, AnOrientedCubeIsClosedForAnIndependentChecker) {
  if (!HaveAdmesh()) GTEST_SKIP() << "admesh is not installed";
  ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0);
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.buildMode = 2;
  for (int i = 0; i < 8; i++) AddPrimVert(&ctx, i & 1, (i >> 1) & 1, (i >> 2) & 1);
  const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                             {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -2, -2, 0, &ctx);
  const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (auto& v : n) AddPrimVect(&ctx, v[0], v[1], v[2]);
  int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9},
                         {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
  ReverseContours(4, faces[4]);  // the left face walks the wrong way
  for (int f = 0; f < 6; f++) AddPrimPgon(1, 0, 0, f == 4 ? -(f + 1) : f + 1, 4, faces[f], 0, &ctx);
  ASSERT_TRUE(LinkEdgePgons(&ctx));
  // Unoriented, the checker sees the turned face's two triangles.
  const std::string turned = TestOutputPath("store_cube_turned.stl");
  ASSERT_TRUE(WriteBinaryStl(turned, Triangles(ctx)));
  EXPECT_EQ(Field(AdmeshReport(turned), "Facets reversed"), 2);

  ASSERT_EQ(OrientBodyPgons(&ctx), 0);
  const std::string path = TestOutputPath("store_cube.stl");
  ASSERT_TRUE(WriteBinaryStl(path, Triangles(ctx)));
  const std::string report = AdmeshReport(path);
  EXPECT_EQ(Field(report, "Number of facets"), 12) << report;
  EXPECT_EQ(Field(report, "Facets reversed"), 0) << report;
  EXPECT_EQ(Field(report, "Edges fixed"), 0) << report;
  EXPECT_EQ(Field(report, "Backwards edges"), 0) << report;
  EXPECT_EQ(Field(report, "Number of parts"), 1) << report;
  ReleaseModelStore();
}

}  // namespace

}  // namespace stl_check_test
