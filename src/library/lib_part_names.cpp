#include "library/lib_part_names.h"

#include <map>

#include "library/eval_cache.h"
#include "library/lib_symbols.h"

namespace {

std::map<int32_t, int32_t> gNames;

}  // namespace

int32_t GetLibPartNameOffset(int32_t libInd) {
  auto it = gNames.find(libInd);
  return it != gNames.end() ? it->second : -1;
}

void SetLibPartNameOffset(int32_t libInd, int32_t offset) { gNames[libInd] = offset; }

void ClearLibPartNames() {
  gNames.clear();
}

// What placed parts draw may have changed without their parameters (cut planes, display options):
// their evaluated data are made anew at the next redraw.
void RefreshPlacedLibPartData() {
  DropAllBinData();
  ForgetRunawayReports();
}
