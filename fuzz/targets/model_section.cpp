// The stored binary model sections ("3DBN") of library parts: the input is the section's data. A
// refused section leaves nothing; an accepted one appends bodies whose ranges lie inside the arrays.
#include <cstring>
#include <string>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "fuzz_target.h"
#include "scripthost/model_section.h"

namespace {

// A section of one unit square (version 4012, or 4008 with floats).
std::string Square(int32_t version) {
  // Version 4008 stores each point as three floats and ends with 70 zero bytes; the other version
  // takes doubles and 100.
  const bool floats = version == 4008;
  m3d::CountsRec h{};
  h.kind = version;
  h.body = h.pgon = h.vect = h.umat = 1;
  h.pedg = h.edge = h.vert = 4;
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  ModelBody b{};
  b.iumat = 1;
  // Body ranges count from 1 and include both ends, so the four vertices are 1 to 4.
  b.pgonFirst = b.pgonLast = b.vectFirst = b.vectLast = 1;
  b.pedgFirst = b.edgeFirst = b.vertFirst = 1;
  b.pedgLast = b.edgeLast = b.vertLast = 4;
  put(&b, sizeof b);
  ModelPgon g{};
  g.iumat = 1;
  g.ivect = 1;
  // Unlike the body's, this range counts from 0: pedgFirst stays 0, giving the four references 0
  // to 3.
  g.pedgLast = 3;
  put(&g, sizeof g);
  const int32_t refs[4] = {1, 2, 3, -4};
  put(refs, sizeof refs);
  for (int32_t e = 0; e < 4; ++e) {
    ModelEdge ed{};
    ed.v1 = e;
    // The remainder closes the outline: edge 3 runs from vertex 3 back to vertex 0.
    ed.v2 = (e + 1) % 4;
    ed.pgon2 = -1;
    put(&ed, sizeof ed);
  }
  // The first four triples are the vertices counted in h.vert; the fifth is the single vector of
  // h.vect.
  const double pts[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const auto& p : pts) {
    if (floats) {
      const float f[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      put(f, sizeof f);
    } else {
      put(p, sizeof p);
    }
  }
  out.append(floats ? 70 : 100, '\0');
  return out;
}

}  // namespace

MX_FUZZ_TARGET(model_section) {
  ModelSectionData d;
  // The size is capped before it is narrowed to int32_t, so a longer input is cut instead of
  // wrapping to a wrong length.
  const int32_t n = size > static_cast<size_t>(kMaxModelSectionBytes) ? kMaxModelSectionBytes : static_cast<int32_t>(size);
  for (int32_t count : {0, 1}) {
    if (ParseModelSection(data, n, count, &d) != 0) continue;
    ShareRepeatedBodies(&d);
    // The arrays are emptied first, so that the checks below see the bodies of this section alone.
    ResetModel3D();
    const m3d::CountsRec& c = d.counts;
    if (m3d::AppendModelArrays(c.body, d.bodies.data(), c.pgon, d.pgons.data(), c.pedg, d.pedgs.data(), c.edge,
                               d.edges.data(), c.vert, d.verts.data(), c.vect, d.vects.data(), c.body, d.bexts.data(),
                               0, nullptr) != 0) {
      continue;
    }
    for (int32_t i = 1; i <= GetBodyNum(); ++i) {
      ModelBody* p = nullptr;
      const ModelBody b = *GetBody(&p, i);
      // A first index of 0 or less skips the check. For the square, vertLast 4 passes while
      // GetVertNum() is at least 4.
      if (b.vertFirst > 0 && b.vertLast > GetVertNum()) __builtin_trap();
      if (b.pgonFirst > 0 && b.pgonLast > GetPgonNum()) __builtin_trap();
      if (b.edgeFirst > 0 && b.edgeLast > GetEdgeNum()) __builtin_trap();
    }
  }
  ResetModel3D();
  return 0;
}

MX_FUZZ_SEEDS(model_section) {
  out.Add("square", Square(4012));
  out.Add("square_floats", Square(4008));
  // The first record's counts are kept, so they still announce one body although more data
  // follows.
  out.Add("two_squares", Square(4012) + Square(4012).substr(60));
  out.Add("empty", Square(4012).substr(0, 60));
}
