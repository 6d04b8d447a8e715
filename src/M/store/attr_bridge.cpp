/*
 * Reads and adds attribute records for the 3D engine through one table of function pointers, held
 * in this unit and empty until it is registered. Thin public wrappers pass a kind number to shared
 * helpers, which check the table entry, call it and turn a missing entry, an error or an unusable
 * result into one failure value. Reads work on a private copy of the record, which is either
 * handed to the caller to dispose or disposed here once its fields are taken. Registration has to
 * come first, since until then lookups fail and adds return 0.
 */
#include "M/store/attr_bridge.h"

#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"

namespace m3d {

namespace {

constexpr size_t kNameBytes = 32;

AttrAccessProcs gProcs{};

int16_t MaxInd(int16_t kind) {
  int16_t max = 0;
  if (gProcs.highestIndex == nullptr || gProcs.highestIndex(kind, &max) != 0 || max < 0) return 0;
  return max;
}

int16_t NameOf(int16_t kind, int16_t index, char* name) {
  if (name == nullptr) return kFail;
  // The store writes into a local buffer, so a failed call leaves an empty name rather than
  // partial text. On success all 32 bytes are copied, however short the name, so the caller's
  // buffer must hold that many.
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
  // At most 31 characters are copied into the zeroed key, so its last byte stays 0 and ends the
  // string.
  std::strncpy(key, name, kNameBytes - 1);
  int16_t index = 0;
  if (gProcs.findByName(kind, key, &index) != 0 || index < 1) return kFail;
  return index;
}

// A copy of record index of kind, at least minBytes long by its length field; nil when it cannot be
// had. The caller disposes it.
tb::Ptr CopyOf(int16_t kind, int16_t index, int32_t minBytes) {
  if (gProcs.recordCopy == nullptr || index < 1) return nullptr;
  tb::Ptr copy = nullptr;
  if (gProcs.recordCopy(kind, index, &copy) != 0 || copy == nullptr) return nullptr;
  int32_t length = 0;
  std::memcpy(&length, copy, sizeof length);
  // Callers cast the block to a record type or copy a whole record from it, so one whose length
  // field is too small is disposed here and reported as nil.
  if (length < minBytes) {
    DisposeBlock(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// The table is copied, so later changes to the caller's struct have no effect.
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

namespace {

constexpr int16_t kLastScriptFill = 253;

int16_t AddAs(int16_t kind, tb::Ptr rec) {
  if (rec == nullptr || gProcs.add == nullptr) return 0;
  if (gProcs.add(kind, rec) != 0) return 0;
  int16_t index = 0;
  // The add entry returns only an error code; the new index is read back from the record's header,
  // where the store wrote it.
  std::memcpy(&index, rec + offsetof(AttrRecHeader, index), sizeof index);
  return index > 0 ? index : 0;
}

}  // namespace

int16_t AddFillAttr(tb::Ptr fill) {
  // With the highest index at 253 the add still goes ahead; at 254 it is refused.
  if (GetFillMaxInd() > kLastScriptFill) return 0;
  return AddAs(kBridgeFill, fill);
}

int16_t AddMatAttr(const void* def) {
  if (def == nullptr) return 0;
  // The add writes the index into the record it is given, so the caller's const definition is
  // copied first.
  tb::Ptr copy = NewBlock(sizeof(MaterialRec));
  if (copy == nullptr) return 0;
  std::memcpy(copy, def, sizeof(MaterialRec));
  const int32_t length = sizeof(MaterialRec);
  std::memcpy(copy, &length, sizeof length);
  const int16_t index = AddAs(kBridgeMaterial, copy);
  DisposeBlock(copy);
  return index;
}

int16_t AddLineTypeAttr(tb::Ptr lineType) { return AddAs(kBridgeLineType, lineType); }

void GetFillAttr(int16_t index, tb::Ptr* block, int32_t* length) {
  *block = CopyOf(kBridgeFill, index, sizeof(FillRec));
  *length = 0;
  if (*block == nullptr) return;
  FillRec* f = reinterpret_cast<FillRec*>(*block);
  // Only the copy is scaled, so repeated reads don't compound: a stored 2 comes back as 200 each
  // time.
  f->hSpac *= 100;
  f->head.flags |= 1;
  *length = f->head.length;
}

void GetLineTypeAttr(int16_t index, tb::Ptr* block, int32_t* length) {
  *block = CopyOf(kBridgeLineType, index, sizeof(LineTypeRec));
  *length = 0;
  if (*block == nullptr) return;
  LineTypeRec* l = reinterpret_cast<LineTypeRec*>(*block);
  if (l->lineFlags == 1) {
    l->lineFlags = 2;
    l->defineScale = 1000.0;
  }
  *length = l->head.length;
}

int16_t GetMatAttr(int16_t index, void* def) {
  if (def == nullptr) return kFail;
  tb::Ptr copy = CopyOf(kBridgeMaterial, index, sizeof(MaterialRec));
  if (copy == nullptr) return kFail;
  std::memcpy(def, copy, sizeof(MaterialRec));
  DisposeBlock(copy);
  return 0;
}

void GetMatAttrColor(int16_t index, uint16_t colour[3]) {
  MaterialRec m{};
  if (GetMatAttr(index, &m) != 0) std::memset(m.surfaceRGB, 0, sizeof m.surfaceRGB);
  std::memcpy(colour, m.surfaceRGB, sizeof m.surfaceRGB);
}

void FillKindFlags(const void* fill, bool* hatched, bool* plain) {
  *hatched = false;
  *plain = false;
  if (fill == nullptr) return;
  FillRec f{};
  std::memcpy(&f, fill, sizeof f);
  if (f.hLineNumb <= 0) {
    *plain = true;
  } else if (f.hSpac > 0) {
    *hatched = true;
  }
}

void DropEmptyFill(int16_t* index) {
  if (index == nullptr) return;
  tb::Ptr copy = CopyOf(kBridgeFill, *index, sizeof(FillRec));
  if (copy == nullptr) {
    *index = 0;
    return;
  }
  FillRec f{};
  std::memcpy(&f, copy, sizeof f);
  DisposeBlock(copy);
  static const uint8_t kNoPattern[8] = {};
  // A fill without hatch lines keeps its index if even one pattern byte is nonzero.
  if (f.hLineNumb <= 0 && std::memcmp(f.bitPattern, kNoPattern, sizeof kNoPattern) == 0) *index = 0;
}

}  // namespace m3d
