/*
 * Keeps the list of library part kinds that tool add-ons register and numbers them. Registration
 * checks the input, adds the library default and only then extends the list, and the two find
 * functions search that list by id or by tool number.
 */
#include "shell/addon_part_kinds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/types.h"
#include "settings/lib_default_recs.h"

namespace {

constexpr int16_t kMaxToolNo = 200;

std::vector<AddOnPartKind> gKinds;
int16_t gHighest = kBuiltInObjTypes;

// The 0 for an unknown file type is what makes RegisterAddOnPartKind refuse it.
int16_t BaseToolOf(uint32_t fileType) {
  if (fileType == tb::FourCC("WSYM")) return 5;
  if (fileType == tb::FourCC("DSYM")) return 6;
  if (fileType == tb::FourCC("GSYM")) return 7;
  if (fileType == tb::FourCC("LSYM")) return 8;
  return 0;
}

}  // namespace

bool RegisterAddOnPartKind(int16_t toolNo, uint32_t creator, uint32_t fileType, int16_t kind, const char* name) {
  const int16_t baseTool = BaseToolOf(fileType);
  if (toolNo < 1 || toolNo > kMaxToolNo || baseTool == 0) return false;
  AddOnPartKind k{};
  k.id = static_cast<int16_t>(kAddOnPartKindBase + toolNo);
  // With add-on tool 3 registered first, the id is 12 + 3 = 15 and the tool number 26 + 1 = 27.
  k.tool = static_cast<int16_t>(gHighest + 1);
  k.baseTool = baseTool;
  k.kind = kind;
  k.creator = creator;
  k.fileType = fileType;
  if (name != nullptr) {
    // At most 31 bytes are copied into the zeroed record, so the name keeps its closing zero.
    const size_t n = strnlen(name, sizeof k.name - 1);
    std::memcpy(k.name, name, n);
  }
  // Comes before the list and the highest number change, so a refused default uses up no tool
  // number.
  if (!AddLibDefault(creator, fileType, k.id, k.tool, kind)) return false;
  gKinds.push_back(k);
  gHighest = k.tool;
  return true;
}

int16_t HighestObjType() { return gHighest; }

bool FindAddOnPartKind(int16_t id, AddOnPartKind* out) {
  const auto it = std::find_if(gKinds.begin(), gKinds.end(), [id](const AddOnPartKind& k) { return k.id == id; });
  if (it == gKinds.end()) return false;
  if (out != nullptr) *out = *it;
  return true;
}

bool FindAddOnPartKindByTool(int16_t tool, AddOnPartKind* out) {
  const auto it = std::find_if(gKinds.begin(), gKinds.end(), [tool](const AddOnPartKind& k) { return k.tool == tool; });
  if (it == gKinds.end()) return false;
  if (out != nullptr) *out = *it;
  return true;
}

void ResetAddOnPartKinds() {
  gKinds.clear();
  gHighest = kBuiltInObjTypes;
}
