/*
 * Answers the library-part geometry hooks from a map keyed by part index. Setting or clearing
 * entries also installs the four hook functions again; they look the part up at each call, so a
 * changed entry shows at once.
 */
#include "support/fake_lib_part_geom.h"

#include <map>

#include "base/core_hooks.h"

namespace {

std::map<int32_t, LibPartGeom> gGeoms;

const LibPartGeom* Find(int32_t libInd) {
  auto it = gGeoms.find(libInd);
  return it == gGeoms.end() ? nullptr : &it->second;
}

bool Box2D(int32_t libInd, int32_t, const void*, int16_t, Box* boxOut) {
  const LibPartGeom* g = Find(libInd);
  // On false the caller's box is left untouched.
  if (g == nullptr || !g->hasBox) return false;
  if (boxOut != nullptr) *boxOut = g->box;
  return true;
}

bool RealSize(int32_t libInd) {
  const LibPartGeom* g = Find(libInd);
  return g != nullptr && g->realSizeBox;
}

void HdrValue(int32_t libInd, const void*, double* out) {
  const LibPartGeom* g = Find(libInd);
  if (out != nullptr) *out = g == nullptr ? 0.0 : g->hdrValue;
}

void Sizes(int32_t libInd, const void*, double* a, double* b, double* c, double* d) {
  const LibPartGeom* g = Find(libInd);
  // Gathering the outputs lets each be null on its own; sizes[0] goes to a and sizes[3] to d.
  double* outs[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    if (outs[i] != nullptr) *outs[i] = g == nullptr ? 0.0 : g->sizes[i];
  }
}

void Install() {
  CoreHooks hooks = GetCoreHooks();
  hooks.libPart2DBox = Box2D;
  hooks.isLibPartBoxRealSize = RealSize;
  hooks.libPartHdrValue = HdrValue;
  hooks.libPartSizes = Sizes;
  SetCoreHooks(hooks);
}

}  // namespace

void SetLibPartGeom(int32_t libInd, const LibPartGeom& geom) {
  gGeoms[libInd] = geom;
  Install();
}

void ClearLibPartGeoms() {
  gGeoms.clear();
  Install();
}
