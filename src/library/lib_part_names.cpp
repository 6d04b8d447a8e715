#include "library/lib_part_names.h"

#include <map>

namespace {

std::map<int32_t, int32_t> gNames;
int32_t gRefreshes = 0;

}  // namespace

int32_t GetLibPartNameOffset(int32_t libInd) {
  auto it = gNames.find(libInd);
  return it != gNames.end() ? it->second : -1;
}

void SetLibPartNameOffset(int32_t libInd, int32_t offset) { gNames[libInd] = offset; }

void ClearLibPartNames() {
  gNames.clear();
  gRefreshes = 0;
}

void RefreshPlacedLibPartData() { ++gRefreshes; }
int32_t RefreshPlacedLibPartDataCalls() { return gRefreshes; }
