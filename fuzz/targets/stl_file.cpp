// STL files as the STL add-on reads them: a refused file leaves no triangle and gives a reason; an
// accepted one holds only finite coordinates, and a binary one exactly the triangles its size holds.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../addons/stl/stl_mesh.h"
#include "fuzz_target.h"

MX_FUZZ_TARGET(stl_file) {
  std::vector<stl::Triangle> tris;
  std::string error;
  const bool ok = stl::ReadStl(data, size, &tris, &error);
  if (ok != error.empty()) std::abort();
  if (!ok && !tris.empty()) std::abort();
  for (const stl::Triangle& t : tris) {
    for (const auto& v : t.v) {
      for (float c : v) {
        if (!std::isfinite(c)) std::abort();
      }
    }
  }
  const bool text = size >= 5 && std::string(reinterpret_cast<const char*>(data), 5) == "solid";
  if (ok && !text && 84 + 50 * tris.size() != size) std::abort();
  // The triangles' corners as one polygon each: the cut never indexes outside its points.
  for (size_t i = 0; i < tris.size() && i < 64; ++i) {
    std::vector<stl::Vec3> p;
    for (const auto& v : tris[i].v) p.push_back(stl::Vec3{v[0], v[1], v[2]});
    std::vector<int32_t> out;
    stl::Triangulate(p, {3}, &out);
    for (int32_t k : out) {
      if (k < 0 || k >= 3) std::abort();
    }
  }
  return 0;
}

MX_FUZZ_SEEDS(stl_file) {
  std::string bin(80, '\0');
  bin += std::string("\x02\0\0\0", 4);
  const float tri[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}};
  for (const auto& t : tri) {
    bin.append(reinterpret_cast<const char*>(t), sizeof t);
    bin += std::string(2, '\0');
  }
  out.Add("binary", bin);
  out.Add("text",
          "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
          "  endloop\n endfacet\nendsolid s\n");
}

// The source of the reader, compiled into this target (the add-on is built apart from the program).
#include "../../addons/stl/stl_mesh.cc"
