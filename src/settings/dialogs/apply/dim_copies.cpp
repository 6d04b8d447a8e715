/*
 * Finds a dimension point's counterpart in a copied chain by walking the old chain and the copy
 * side by side, relying on the copy keeping the order of the points.
 */
#include "settings/dialogs/apply/dim_copies.h"

#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "edit/elem_dup.h"

namespace {

bool ReadPoint(int32_t ind, DimElem* out) {
  if (ind < 1 || ind > GetElemCount(kDimElemType, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(kDimElemType, ind), sizeof *out);
  return true;
}

int32_t FirstPoint(int32_t dim) {
  if (dim < 1 || dim > GetElemCount(kDimType, nullptr, false)) return 0;
  Dim d;
  std::memcpy(&d, GetElemRec(kDimType, dim), sizeof d);
  return d.firstDimElem;
}

}  // namespace

int32_t MapDimElemToCopy(int32_t point) {
  DimElem p;
  if (!ReadPoint(point, &p)) return 0;
  const int32_t copyDim = MappedElemIndex(kDimType, p.dim);
  if (copyDim <= 0) return 0;
  int32_t a = FirstPoint(p.dim), b = FirstPoint(copyDim);
  const int32_t limit = GetElemCount(kDimElemType, nullptr, false);
  // If the old chain is 5, 8, 9 and the copy is 20, 21, 22, point 9 is met on the third step and
  // gives 22.
  for (int32_t steps = 0; steps < limit; ++steps) {
    DimElem pa, pb;
    if (!ReadPoint(a, &pa) || !ReadPoint(b, &pb)) return 0;
    if (a == point) return b;
    a = pa.nextLink;
    b = pb.nextLink;
  }
  return 0;
}
