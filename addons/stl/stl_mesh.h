// The geometry of the STL file add-on, apart from the program: a polygon with holes cut into
// triangles, and STL files (binary, or text) read into triangles with every count and number checked.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace stl {

struct Vec3 {
  double x, y, z;
};

struct Triangle {
  float normal[3];
  float v[3][3];
};

// Cuts a planar polygon into triangles. points holds every contour's points one after the other;
// ends[i] is one past the last point of contour i (the first contour is the outline, the others its
// holes). A contour may repeat its first point at its end. Triangles are point indices, three each,
// turning as the outline does. False (nothing added) for fewer than 3 points, a degenerate outline
// or bad ends.
bool Triangulate(const std::vector<Vec3>& points, const std::vector<int32_t>& ends, std::vector<int32_t>* triangles);

// The unit normal of a triangle turning counter-clockwise seen from outside (0 for a degenerate one).
void TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c, float out[3]);

// The most triangles a file may hold: larger counts are refused before anything is allocated.
constexpr uint32_t kMaxTriangles = 20000000;

// Reads an STL file's bytes: binary (80-byte header, a triangle count that the file's size must
// hold exactly, 50 bytes a triangle) or text ("solid" ... "facet normal" / "outer loop" / three
// "vertex" lines / "endloop" / "endfacet" ... "endsolid"). Every coordinate must be finite. False
// with a reason in error; triangles hold nothing then.
bool ReadStl(const uint8_t* data, size_t size, std::vector<Triangle>* triangles, std::string* error);

// The 50 bytes of one binary triangle record.
void PutBinaryTriangle(const Triangle& t, uint8_t out[50]);

}  // namespace stl
