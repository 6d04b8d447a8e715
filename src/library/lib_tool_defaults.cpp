#include "library/lib_tool_defaults.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "settings/lib_defaults.h"

namespace {

// The tool ids of the object and lamp tools' defaults.
constexpr int16_t kObjectToolId = 3;
constexpr int16_t kLampToolId = 4;
constexpr int32_t kABLength = 2 * kParRecordMin;

bool IsPresentOfKind(int32_t index, int16_t kind) {
  LoadedLibPartInfo info{};
  return index > 0 && GetLoadedLibPart(index, &info) && info.searchKind == kind &&
         (info.flags & kLibPartMissing) == 0;
}

// The part's checked parameter list: its header and its records.
bool PartParams(int32_t index, ParListHeader* header, std::vector<char>* records) {
  tb::Handle pard = LibPartParameters(index);
  if (pard == nullptr) return false;
  const int32_t size = GetHdlSize(pard);
  if (CheckParList(*pard, size) != 0) return false;
  std::memcpy(header, *pard, sizeof *header);
  if (header->recordLength < kABLength) return false;
  records->assign(*pard + kParListHeaderSize, *pard + kParListHeaderSize + header->recordLength);
  return true;
}

double ValueAt(const std::vector<char>& records, int32_t offset) {
  double v = 0.0;
  std::memcpy(&v, records.data() + offset + 8, sizeof v);
  return v;
}

void ChooseOpening(int16_t kind) {
  LibOpeningDefault def;
  GetLibOpeningDefault(kind, &def);
  if (!IsLibDefaultPartBad(def.libInd, kind)) return;
  const int32_t part = FindFirstUsableLibPart(kind);
  ParListHeader header{};
  std::vector<char> records;
  if (part == 0 || !PartParams(part, &header, &records)) return;
  LoadedLibPartInfo info{};
  GetLoadedLibPart(part, &info);
  def.libInd = part;
  def.width = ValueAt(records, 0);
  def.height = ValueAt(records, kParRecordMin);
  std::snprintf(def.partName, sizeof def.partName, "%s", info.title);
  def.paramSize = header.recordLength - kABLength;
  SetLibOpeningDefault(kind, def);
}

void ChooseSymb(int16_t toolId, int16_t kind) {
  LibSymbDefault def;
  GetLibSymbDefault(toolId, &def);
  if (!IsLibDefaultPartBad(def.libInd, kind) && !def.params.empty()) return;
  const int32_t part = FindFirstUsableLibPart(kind);
  ParListHeader header{};
  std::vector<char> records;
  if (part == 0 || !PartParams(part, &header, &records)) return;
  def.libInd = part;
  // Elements keep only the part's own parameters: A and B are left out.
  def.params.assign(records.begin() + kABLength, records.end());
  SetLibSymbDefault(toolId, def);
}

}  // namespace

bool IsLibDefaultPartBad(int32_t partIndex, int16_t id) {
  if (!IsPresentOfKind(partIndex, id)) return true;
  return LoadLibPartData(partIndex) != 0 || !IsPresentOfKind(partIndex, id) || LibPartParameters(partIndex) == nullptr;
}

int32_t FindFirstUsableLibPart(int16_t id) {
  const int32_t count = CountLoadedLibParts();
  for (int32_t i = 1; i <= count; ++i) {
    if (IsPresentOfKind(i, id) && !IsLibDefaultPartBad(i, id)) return i;
  }
  return 0;
}

void ChooseLibToolDefaults() {
  ChooseOpening(kLibKindDoor);
  ChooseOpening(kLibKindWindow);
  ChooseSymb(kObjectToolId, kLibKindObject);
  ChooseSymb(kLampToolId, kLibKindLamp);
}
