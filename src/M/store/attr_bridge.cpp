#include "M/store/attr_bridge.h"

#include <cstring>

namespace m3d {

namespace {

constexpr int16_t kFail = -1111;
constexpr size_t kNameBytes = 32;

AttrAccessProcs gProcs{};

int16_t MaxInd(int16_t kind) {
  int16_t max = 0;
  if (gProcs.highestIndex == nullptr || gProcs.highestIndex(kind, &max) != 0 || max < 0) return 0;
  return max;
}

int16_t NameOf(int16_t kind, int16_t index, char* name) {
  if (name == nullptr) return kFail;
  char got[kNameBytes] = {};
  if (gProcs.name == nullptr || gProcs.name(kind, index, got) != 0) {
    name[0] = 0;
    return kFail;
  }
  got[kNameBytes - 1] = 0;
  std::memcpy(name, got, kNameBytes);
  return 0;
}

int16_t FindByName(int16_t kind, const char* name) {
  if (name == nullptr || name[0] == 0 || gProcs.findByName == nullptr) return kFail;
  char key[kNameBytes] = {};
  std::strncpy(key, name, kNameBytes - 1);
  int16_t index = 0;
  if (gProcs.findByName(kind, key, &index) != 0 || index < 1) return kFail;
  return index;
}

}  // namespace

void RegisterAttrAccess(const AttrAccessProcs* procs) { gProcs = procs != nullptr ? *procs : AttrAccessProcs{}; }
const AttrAccessProcs& GetAttrAccess() { return gProcs; }

int16_t GetFillMaxInd() { return MaxInd(kBridgeFill); }
int16_t GetLineTypeMaxInd() { return MaxInd(kBridgeLineType); }
int16_t GetMatMaxInd() { return MaxInd(kBridgeMaterial); }

int16_t GetFillName(int16_t index, char* name) { return NameOf(kBridgeFill, index, name); }
int16_t GetMatAttrName(int16_t index, char* name) { return NameOf(kBridgeMaterial, index, name); }

int16_t FindFillByName(const char* name) { return FindByName(kBridgeFill, name); }
int16_t FindLineTypeByName(const char* name) { return FindByName(kBridgeLineType, name); }
int16_t FindMatByName(const char* name) { return FindByName(kBridgeMaterial, name); }

}  // namespace m3d
