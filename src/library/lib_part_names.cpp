#include "library/lib_part_names.h"

#include <cstring>

#include "library/eval_cache.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"

bool GetLibPartTitle(int32_t libInd, char* out) {
  if (out == nullptr) return false;
  out[0] = '\0';
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info)) return false;
  static_assert(sizeof info.title <= 256);
  const size_t n = strnlen(info.title, sizeof info.title - 1);
  std::memcpy(out, info.title, n);
  out[n] = '\0';
  return true;
}

// What placed parts draw may have changed without their parameters (cut planes, display options):
// their evaluated data are made anew at the next redraw.
void RefreshPlacedLibPartData() {
  DropAllBinData();
  ForgetRunawayReports();
}
