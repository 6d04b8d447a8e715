// The binary model (the payload of a library part's "3DBN" and a model file's "BREP" section): the
// input is the payload. A refused payload leaves nothing; an accepted one appends bodies whose ranges
// lie inside the arrays, and merges lights and textures.
#include <cstring>
#include <string>
#include <vector>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "fuzz_target.h"
#include "M/store/bin_model.h"
#include "scripthost/body_sharing.h"

namespace {

// A payload of one unit square (version 4012, 4008 with floats, or 4002, the oldest layout), with a
// textured polygon and a light in the newer versions.
std::string Square(int32_t version) {
  const bool oldest = version < 4003;
  const bool floats = version == 4008 || oldest;
  m3d::CountsRec h{};
  h.kind = version;
  h.body = h.pgon = h.vect = h.umat = 1;
  h.pedg = h.edge = h.vert = 4;
  if (!oldest) h.lght = h.rtxt = 1;
  // The oldest layout takes just the first 52 bytes of the counts record, and below just 24 bytes
  // of the polygon record; its light and texture counts stay 0.
  std::string out(reinterpret_cast<const char*>(&h), oldest ? 52 : sizeof h);
  auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  ModelBody b{};
  b.iumat = 1;
  b.pgonFirst = b.pgonLast = b.vectFirst = b.vectLast = 1;
  b.pedgFirst = b.edgeFirst = b.vertFirst = 1;
  b.pedgLast = b.edgeLast = b.vertLast = 4;
  put(&b, sizeof b);
  ModelPgon g{};
  g.iumat = 1;
  g.ivect = 1;
  // A polygon's edge references count from 0 within its body, so 0 to 3 covers all four, whereas
  // the body's own ranges above run from 1 to 4.
  g.pedgLast = 3;
  if (!oldest) g.irtxt = 1;
  put(&g, oldest ? 24 : sizeof g);
  const int32_t refs[4] = {1, 2, 3, -4};
  put(refs, sizeof refs);
  for (int32_t e = 0; e < 4; ++e) {
    ModelEdge ed{};
    ed.v1 = e;
    // Vertex numbers also count from 0 within the body; for e = 3 the remainder gives 0, which
    // closes the square.
    ed.v2 = (e + 1) % 4;
    ed.pgon2 = -1;
    put(&ed, sizeof ed);
  }
  // Four corners, then the polygon's normal as a fifth row, because the vector follows the
  // vertices in the same number format.
  const double pts[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const auto& p : pts) {
    if (floats) {
      const float f[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      put(f, sizeof f);
    } else {
      put(p, sizeof p);
    }
  }
  if (oldest) {
    out.append(36, '\0');
    return out;
  }
  out.append(floats ? 60 : 64, '\0');  // the light
  unsigned char texture[60] = {};
  const int16_t side = 2;
  std::memcpy(texture + 52, &side, 2);
  std::memcpy(texture + 54, &side, 2);
  texture[20] = 3;
  std::memcpy(texture + 21, "Tex", 3);
  put(texture, sizeof texture);
  out.append(floats ? 70 : 100, '\0');
  // This agrees with the texture's sides set above: 2 by 2 pixels at 4 bytes each make 16 bytes.
  const int32_t pixels = 16;
  put(&pixels, 4);
  out.append(16, '\x7f');
  return out;
}

}  // namespace

MX_FUZZ_TARGET(bin_model) {
  BinModelData d;
  // The size is capped before the cast, so a huge input cannot become a negative length.
  const int32_t n = size > static_cast<size_t>(kMaxBinModelBytes) ? kMaxBinModelBytes : static_cast<int32_t>(size);
  for (int32_t count : {0, 1}) {
    if (ParseBinModel(data, n, count, 1 + count, &d) != 0) continue;
    ShareRepeatedBodies(&d);
    // The model is shared by both passes and is emptied here, so the counts compared below belong
    // to this pass alone.
    ResetModel3D();
    std::vector<int32_t> textures;
    if (MergeBinModelAttrs(d, &textures) != 0) continue;
    for (size_t i = 0; i < d.pgons.size(); ++i) {
      const int32_t t = MapBinTexture(d, textures, d.pgons[i].irtxt);
      // A result of 0 is accepted too, besides 1 up to the number of textures in the model.
      if (t < 0 || t > m3d::GetRTXTNum()) __builtin_trap();
    }
    const m3d::CountsRec& c = d.counts;
    if (m3d::AppendModelArrays(c.body, d.bodies.data(), c.pgon, d.pgons.data(), c.pedg, d.pedgs.data(), c.edge,
                               d.edges.data(), c.vert, d.verts.data(), c.vect, d.vects.data(), c.body, d.bexts.data(),
                               0, nullptr) != 0) {
      continue;
    }
    for (int32_t i = 1; i <= GetBodyNum(); ++i) {
      ModelBody* p = nullptr;
      const ModelBody b = *GetBody(&p, i);
      // Ranges count from 1, so a last index may equal the array's count: with four vertices, 4
      // passes and 5 traps. A range whose first index is below 1 is not tested.
      if (b.vertFirst > 0 && b.vertLast > GetVertNum()) __builtin_trap();
      if (b.pgonFirst > 0 && b.pgonLast > GetPgonNum()) __builtin_trap();
      if (b.edgeFirst > 0 && b.edgeLast > GetEdgeNum()) __builtin_trap();
    }
  }
  BinModelData one;
  if (ReadBinModelBody(data, n, 1, 2, &one) == 0 && one.bodies.size() == 1) {
    const ModelBody& b = one.bodies[0];
    // A body read by itself comes with its own arrays, so its ranges are held against their sizes
    // and not against the model's counts.
    if (b.vertLast > static_cast<int32_t>(one.verts.size()) || b.edgeLast > static_cast<int32_t>(one.edges.size())) {
      __builtin_trap();
    }
  }
  ResetModel3D();
  return 0;
}

MX_FUZZ_SEEDS(bin_model) {
  out.Add("square", Square(4012));
  out.Add("square_floats", Square(4008));
  out.Add("two_squares", Square(4012) + Square(4012).substr(60));
  // The counts still announce one body with four vertices, but none of their data follows.
  out.Add("empty", Square(4012).substr(0, 60));
  out.Add("square_oldest", Square(4002));
}
