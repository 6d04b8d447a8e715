#include "scripthost/entry_facades.h"

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "script/part_files.h"

int16_t NullProc3D() { return 0; }

void NullHook3D() {}

int32_t GetModelBodyCount() { return GetBodyNum(); }

bool HasModelBodies() { return GetBodyNum() > 0; }

void GetModelLimits3D(double* xmin, double* ymin, double* xmax, double* ymax) {
  double box[6] = {};  // xmin, xmax, ymin, ymax, zmin, zmax
  m3d::GetModelLimits(box);
  if (xmin != nullptr) *xmin = box[0];
  if (ymin != nullptr) *ymin = box[2];
  if (xmax != nullptr) *xmax = box[1];
  if (ymax != nullptr) *ymax = box[3];
}

int16_t DropStoredCode(const tb::FSSpec* part) {
  if (part == nullptr) return -1111;
  return RemoveStoredCode(part) == 0 ? 0 : -1111;
}
