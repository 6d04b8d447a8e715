// The STL add-on's geometry: polygons (convex, concave, with holes, closed by a repeated first point)
// cut into triangles that cover exactly their area and turn as the outline does; and the STL reader
// refusing every file whose counts, sizes or numbers do not hold before it allocates for them.
#include "stl_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace stl_mesh_test {

namespace {

using stl::Vec3;

// The signed area of the triangles seen along +z (their normals' z sum, as areas).
double TriangleArea(const std::vector<Vec3>& p, const std::vector<int32_t>& t) {
  // Each triangle adds half the cross product of its edges u-v and u-w, with its sign:
  // counter-clockwise ones add and clockwise ones subtract, so a triangle turned the wrong way
  // lowers the total. For (0,0), (2,0), (2,2) this gives (2*2 - 0*2) / 2 = 2.
  double a = 0;
  // The bound is written i + 2 < size because size - 2 would wrap round for an empty list, size_t
  // being unsigned.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec3& u = p[static_cast<size_t>(t[i])];
    const Vec3& v = p[static_cast<size_t>(t[i + 1])];
    const Vec3& w = p[static_cast<size_t>(t[i + 2])];
    a += ((v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x)) / 2;
  }
  return a;
}

TEST(StlMesh, PolygonsAreCutIntoTrianglesThatCoverThemExactly) {
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    // The end of each ring in points, outline first: {4, 8} makes points 0 to 3 the outline and 4
    // to 7 a hole.
    std::vector<int32_t> ends;
    size_t triangles;
    // Signed like TriangleArea, so the clockwise square expects -4. Holes are subtracted whichever
    // way they turn: 16 - 4 = 12 for both squares with a hole, 30 - 2 - 2 = 26 for the wall.
    double area;
  };
  // A polygon of V points and H holes gives V + 2 H - 2 triangles (each hole joined by a bridge).
  const std::vector<Case> cases = {
      {"a square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {4}, 2, 4},
      {"a square closed by its first point", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, {5}, 2, 4},
      {"a clockwise square", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, {4}, 2, -4},
      {"an L", {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, {6}, 4, 5},
      {"a square with a square hole",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
       {4, 8}, 8, 12},
      {"a hole given counter-clockwise",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
       {4, 8}, 8, 12},
      {"a wall face with two windows",
       {{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0}, {1, 1, 0}, {1, 2, 0}, {3, 2, 0}, {3, 1, 0},
        {6, 1, 0}, {6, 2, 0}, {8, 2, 0}, {8, 1, 0}},
       {4, 8, 12}, 14, 26},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> t;
    ASSERT_TRUE(stl::Triangulate(c.points, c.ends, &t)) << c.what;
    // A repeated closing point does not count as a corner, so five points still give 2 triangles.
    // The wall has 12 points and 2 holes: 12 + 4 - 2 = 14.
    EXPECT_EQ(t.size(), 3 * c.triangles) << c.what;
    EXPECT_NEAR(TriangleArea(c.points, t), c.area, 1e-9) << c.what;
  }
}

TEST(StlMesh, AFaceInAnyPlaneKeepsItsTurn) {
  // The outer face x = 1 of a box, turning counter-clockwise seen from +x.
  const std::vector<Vec3> p = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}};
  std::vector<int32_t> t;
  ASSERT_TRUE(stl::Triangulate(p, {4}, &t));
  ASSERT_EQ(t.size(), 6u);
  // Seen along z this face has no area, so TriangleArea would give 0 for either turn; the normal's
  // x is checked instead. Points 0, 1 and 2 have edges (0,1,0) and (0,1,1), whose cross product is
  // (1,0,0).
  for (size_t i = 0; i < t.size(); i += 3) {
    float n[3];
    stl::TriangleNormal(p[static_cast<size_t>(t[i])], p[static_cast<size_t>(t[i + 1])], p[static_cast<size_t>(t[i + 2])], n);
    EXPECT_NEAR(n[0], 1.0f, 1e-6f);
  }
}

TEST(StlMesh, DegeneratePolygonsGiveNoTriangles) {
  // One list serves all four refusals, so the last check shows that none of them left triangles
  // behind.
  std::vector<int32_t> t;
  EXPECT_FALSE(stl::Triangulate({{0, 0, 0}, {1, 0, 0}}, {2}, &t));
  EXPECT_FALSE(stl::Triangulate({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {3}, &t)) << "collinear";
  EXPECT_FALSE(stl::Triangulate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {4}, &t)) << "an end past the points";
  EXPECT_FALSE(stl::Triangulate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, &t));
  EXPECT_TRUE(t.empty());
}

// A binary STL file: 80 header bytes, the count, then 50 bytes a triangle, so two triangles take
// 184 bytes. The declared count is separate from the list so that a case can make them disagree.
std::string Binary(uint32_t declared, const std::vector<stl::Triangle>& tris) {
  std::string s(80, '\0');
  // The count goes in low byte first whatever the machine's own byte order: 3 becomes 3, 0, 0, 0.
  for (int i = 0; i < 4; ++i) s += static_cast<char>(declared >> (8 * i));
  for (const stl::Triangle& t : tris) {
    uint8_t rec[50];
    stl::PutBinaryTriangle(t, rec);
    s.append(reinterpret_cast<const char*>(rec), 50);
  }
  return s;
}

stl::Triangle Tri(float z) { return stl::Triangle{{0, 0, 1}, {{0, 0, z}, {1, 0, z}, {0, 1, z}}}; }

TEST(StlMesh, TheReaderTakesSoundFilesOnly) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    size_t count;
  };
  const std::string text =
      "solid cube\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
      "  endloop\n endfacet\nendsolid cube\n";
  // The cut-off case keeps 159 bytes, one record and a half. 0xFFFFFFFF records of 50 bytes do not
  // fit in 32 bits, so a size worked out there would wrap. 1e99 is a valid number but beyond the
  // range of a float.
  const std::vector<Case> cases = {
      {"two triangles", Binary(2, {Tri(0), Tri(1)}), true, 2},
      {"no triangle", Binary(0, {}), true, 0},
      {"a count beyond the file", Binary(3, {Tri(0), Tri(1)}), false, 0},
      {"a count short of the file", Binary(1, {Tri(0), Tri(1)}), false, 0},
      {"a count of four thousand million", Binary(0xFFFFFFFFu, {Tri(0)}), false, 0},
      {"a cut-off record", Binary(2, {Tri(0), Tri(1)}).substr(0, 84 + 75), false, 0},
      {"an infinite coordinate", Binary(1, {stl::Triangle{{0, 0, 1}, {{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}}}), false, 0},
      {"a header alone", std::string(84, '\0').substr(0, 60), false, 0},
      {"nothing", "", false, 0},
      {"a text triangle", text, true, 1},
      {"a text vertex that is no number", std::string(text).replace(text.find("1 0 0"), 1, "x"), false, 0},
      {"a text coordinate out of range", std::string(text).replace(text.find("1 0 0"), 1, "1e99"), false, 0},
      {"text without its end", text.substr(0, text.find("endsolid")), false, 0},
      {"text with three vertices missing", "solid a\n facet normal 0 0 1\n  outer loop\n  endloop\n", false, 0},
      {"a text word without end", "solid a\n facet " + std::string(5000, 'n'), false, 0},
  };
  for (const Case& c : cases) {
    // The list starts with three triangles, so a refused file passes only if the reader empties
    // it.
    std::vector<stl::Triangle> tris(3);
    std::string error;
    EXPECT_EQ(stl::ReadStl(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &tris, &error), c.ok) << c.what;
    EXPECT_EQ(tris.size(), c.count) << c.what;
    // A refusal has to come with a message, and a success must leave the message empty.
    EXPECT_EQ(error.empty(), c.ok) << c.what << ": " << error;
  }
  std::vector<stl::Triangle> tris;
  std::string error;
  const std::string two = Binary(2, {Tri(0), Tri(1)});
  ASSERT_TRUE(stl::ReadStl(reinterpret_cast<const uint8_t*>(two.data()), two.size(), &tris, &error));
  // Only the second triangle lies at z = 1, so reading the first record twice would show here; y =
  // 1 as well fixes which vertex this is.
  EXPECT_EQ(tris[1].v[2][2], 1.0f);
  EXPECT_EQ(tris[1].v[2][1], 1.0f);
}

}  // namespace

}  // namespace stl_mesh_test
