// The BINARY command's replay of a stored binary model section ("3DBN") after its section parser: the
// input's first byte chooses the model kind, how many bodies are replayed and whether the
// transformation mirrors; the rest is the section's data, read from a part file as the command reads
// it. A refused section appends nothing; whatever is appended keeps every body's ranges inside the
// model's arrays and every polygon's and edge's references inside its body's ranges.
#include <cstdlib>
#include <cstring>
#include <string>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "fuzz_target.h"
#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "scripthost/binary_replay.h"
#include "platform/toolbox/files.h"

namespace {

const unsigned char kName[] = "\x08" "bin.3dbn";

bool Within(int32_t first, int32_t last, int32_t count) {
  // An empty range is first - 1 == last (or both below 1).
  if (last < first) return last == first - 1 || (first <= 0 && last <= 0);
  return first >= 1 && last <= count;
}

void CheckModel() {
  ModelBody* bp = nullptr;
  ModelPgon* gp = nullptr;
  ModelEdge* ep = nullptr;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    if (!Within(b.pgonFirst, b.pgonLast, GetPgonNum()) || !Within(b.pedgFirst, b.pedgLast, GetPedgNum()) ||
        !Within(b.edgeFirst, b.edgeLast, GetEdgeNum()) || !Within(b.vertFirst, b.vertLast, GetVertNum()) ||
        !Within(b.vectFirst, b.vectLast, GetVectNum())) {
      std::abort();
    }
    const int32_t pedgs = b.pedgLast - b.pedgFirst + 1;
    for (int32_t g = b.pgonFirst; g >= 1 && g <= b.pgonLast; ++g) {
      const ModelPgon p = *GetPgon(&gp, g);
      if (p.pedgLast >= p.pedgFirst && (p.pedgFirst < 0 || p.pedgLast >= pedgs)) std::abort();
    }
    const int32_t verts = b.vertLast - b.vertFirst + 1;
    for (int32_t e = b.edgeFirst; e >= 1 && e <= b.edgeLast; ++e) {
      const ModelEdge d = *GetEdge(&ep, e);
      if (d.v1 < 0 || d.v1 >= verts || d.v2 < 0 || d.v2 >= verts) std::abort();
    }
  }
}

// A section of one unit square (version 4012, or 4008 with floats).
std::string Square(bool floats) {
  m3d::CountsRec h{};
  h.kind = floats ? 4008 : 4012;
  h.body = h.pgon = h.vect = h.umat = 1;
  h.pedg = h.edge = h.vert = 4;
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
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
  g.pedgLast = 3;
  put(&g, sizeof g);
  const int32_t refs[4] = {1, 2, 3, 4};
  put(refs, sizeof refs);
  for (int32_t e = 0; e < 4; ++e) {
    ModelEdge ed{};
    ed.v1 = e;
    ed.v2 = (e + 1) % 4;
    ed.pgon2 = -1;
    put(&ed, sizeof ed);
  }
  const double pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const auto& p : pts) {
    if (floats) {
      const float f[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      put(f, sizeof f);
    } else {
      put(p, sizeof p);
    }
  }
  const double up[3] = {0, 0, 1};
  if (floats) {
    const float f[3] = {0, 0, 1};
    put(f, sizeof f);
  } else {
    put(up, sizeof up);
  }
  out.append(floats ? 70 : 100, '\0');
  return out;
}

}  // namespace

MX_FUZZ_TARGET(binary_replay) {
  mxfuzz::Input in(data, size);
  const auto mode = in.Take<uint8_t>();
  const std::string section = in.Rest();
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/bin.3dbn", section)) return 0;
  tb::FSSpec part{};
  if (tb::FSMakeFSSpec(vol, dir, kName, &part) != tb::noErr) return 0;
  ResetModel3D();
  BodyBuildState st{};
  st.modelKind = static_cast<int16_t>(mode % 3);
  Transf tr{};
  InitTransf(&tr);
  if ((mode & 0x10) != 0) {
    tr.m11 = -1.0;
    tr.status = 0;
  }
  const int16_t count = static_cast<int16_t>((mode >> 2) & 3);
  const int32_t bodies = GetBodyNum();
  const int16_t r = CopyBinaryBody(1, 0, &part, 0, static_cast<int32_t>(section.size()), 1, count, 0, &tr, &st);
  if (r != 0 && GetBodyNum() != bodies) std::abort();
  CheckModel();
  ResetModel3D();
  tb::HDelete(vol, dir, kName);
  return 0;
}

MX_FUZZ_SEEDS(binary_replay) {
  out.Add("square_solid", std::string(1, '\x02') + Square(false));
  out.Add("square_wire_mirrored", std::string(1, '\x10') + Square(false));
  out.Add("square_floats_surfaces", std::string(1, '\x01') + Square(true));
  out.Add("two_squares_first_only", std::string(1, '\x06') + Square(false) + Square(false).substr(60));
  out.Add("counts_only", std::string(1, '\x02') + Square(false).substr(0, 60));
}
