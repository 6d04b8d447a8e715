#include "library/lib_part_names.h"

#include <map>

#include "base/standin_calls.h"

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

void RefreshPlacedLibPartData() { RecordStandInCall("RefreshPlacedLibPartData"); }
