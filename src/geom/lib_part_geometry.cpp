/*
 * Answers queries about library parts from one map keyed by part index, which SetLibPartGeom fills
 * or overwrites. The queries look the entry up through Find and fall back to no box, zeros or
 * false; the record arguments have no effect on the answer.
 */
#include "geom/lib_part_geometry.h"

#include <map>

namespace {
std::map<int32_t, LibPartGeom> gGeoms;

// The pointer survives later insertions, because map nodes do not move, but not ClearLibPartGeoms.
const LibPartGeom* Find(int32_t libInd) {
  auto it = gGeoms.find(libInd);
  return it == gGeoms.end() ? nullptr : &it->second;
}
}  // namespace

bool GetLibPart2DBox(int32_t libInd, int32_t ind, const void* rec, int16_t kindWord, Box* boxOut) {
  (void)ind;
  (void)rec;
  (void)kindWord;
  const LibPartGeom* g = Find(libInd);
  if (g == nullptr || !g->hasBox) return false;
  if (boxOut != nullptr) *boxOut = g->box;
  return true;
}

void GetLibPartHdrValue(int32_t libInd, const void* rec, double* out) {
  (void)rec;
  const LibPartGeom* g = Find(libInd);
  if (out != nullptr) *out = g == nullptr ? 0.0 : g->hdrValue;
}

void GetLibPartSizes(int32_t libInd, const void* rec, double* a, double* b, double* c, double* d) {
  (void)rec;
  const LibPartGeom* g = Find(libInd);
  double* outs[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    if (outs[i] != nullptr) *outs[i] = g == nullptr ? 0.0 : g->sizes[i];
  }
}

bool IsLibPartBoxRealSize(int32_t libInd) {
  const LibPartGeom* g = Find(libInd);
  return g != nullptr && g->realSizeBox;
}

void SetLibPartGeom(int32_t libInd, const LibPartGeom& geom) { gGeoms[libInd] = geom; }

void ClearLibPartGeoms() { gGeoms.clear(); }
