#include "attributes/attr_store.h"

#include <cstring>
#include <vector>

#include "base/memory_blocks.h"

namespace {

struct AttrSlot {
  std::vector<char> bytes;
  bool deleted;
};

struct AttrKindBlock {
  bool present = false;
  std::vector<AttrSlot> recs;
};

AttrKindBlock gKinds[kAttrKindCount + 1];

bool GoodKind(int16_t kind) { return kind >= 1 && kind <= kAttrKindCount; }

AttrSlot* Slot(int16_t kind, int16_t index) {
  if (!GoodKind(kind) || !gKinds[kind].present) return nullptr;
  if (index < 1 || index > static_cast<int32_t>(gKinds[kind].recs.size())) return nullptr;
  return &gKinds[kind].recs[index - 1];
}

void StoreCheckSum(char* rec) {
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, 2);
}

}  // namespace

uint16_t CalcAttrChecksum(const void* record) {
  const char* p = static_cast<const char*>(record);
  int32_t length;
  std::memcpy(&length, p, 4);
  uint32_t sum = 0;
  for (int32_t w = 0; w < length / 4; ++w) {
    if (w == 10 || w == 11) continue;
    uint32_t v;
    std::memcpy(&v, p + 4 * w, 4);
    sum += v;
  }
  return static_cast<uint16_t>((sum & 0xFFFFu) + (sum >> 16));
}

int16_t CheckAttrCheckSums(bool zeroCount) {
  int16_t bad = 0;
  for (int16_t kind = 1; kind <= kAttrKindCount; ++kind) {
    for (AttrSlot& s : gKinds[kind].recs) {
      uint16_t stored;
      std::memcpy(&stored, s.bytes.data() + offsetof(AttrRecHeader, checkSum), 2);
      if (stored != CalcAttrChecksum(s.bytes.data())) {
        StoreCheckSum(s.bytes.data());
        ++bad;
      }
    }
  }
  return zeroCount ? 0 : bad;
}

int16_t GetAttrMaxInd(int16_t kind, int16_t* max) {
  if (max != nullptr) *max = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  if (!gKinds[kind].present) return kAttrNoBlock;
  if (max != nullptr) *max = static_cast<int16_t>(gKinds[kind].recs.size());
  return 0;
}

int16_t GetAttrCount(int16_t kind, int16_t* count) {
  if (count != nullptr) *count = 0;
  if (!GoodKind(kind)) return kAttrBadKind;
  if (!gKinds[kind].present) return kAttrNoBlock;
  int16_t n = 0;
  for (const AttrSlot& s : gKinds[kind].recs) n += s.deleted ? 0 : 1;
  if (count != nullptr) *count = n;
  return 0;
}

int16_t CheckAttrInd(int16_t kind, int16_t index) {
  if (!GoodKind(kind)) return kAttrBadKind;
  if (!gKinds[kind].present) return kAttrNoBlock;
  AttrSlot* s = Slot(kind, index);
  if (s == nullptr) return kAttrBadIndex;
  return s->deleted ? kAttrDeleted : 0;
}

char* GetAttrRec(int16_t kind, int16_t index) {
  AttrSlot* s = Slot(kind, index);
  return s == nullptr || s->deleted ? nullptr : s->bytes.data();
}

char* GetAttrRecQuick(int16_t kind, int16_t index) {
  AttrSlot* s = Slot(kind, index);
  return s == nullptr ? nullptr : s->bytes.data();
}

int16_t GetAttr(int16_t kind, int16_t index, tb::Ptr* block) {
  if (block != nullptr) *block = nullptr;
  const int16_t err = CheckAttrInd(kind, index);
  if (err != 0) return err;
  const AttrSlot* s = Slot(kind, index);
  tb::Ptr p = NewBlock(static_cast<int32_t>(s->bytes.size()));
  if (p == nullptr) return tb::memFullErr;
  std::memcpy(p, s->bytes.data(), s->bytes.size());
  if (block != nullptr) {
    *block = p;
  } else {
    DisposeBlock(p);
  }
  return 0;
}

int16_t AskAttrib(int16_t kind, int16_t index, tb::Ptr* block) { return GetAttr(kind, index, block); }

void GetAttrName(int16_t kind, int16_t index, char* out) {
  if (out == nullptr) return;
  out[0] = 0;
  const AttrSlot* s = Slot(kind, index);
  if (s == nullptr) return;
  std::memcpy(out, s->bytes.data() + offsetof(AttrRecHeader, name), 31);
  out[31] = 0;
}

int16_t AddAttr(int16_t kind, const void* record, int16_t* index) {
  if (!GoodKind(kind)) return kAttrBadKind;
  int32_t length;
  std::memcpy(&length, record, 4);
  if (length < static_cast<int32_t>(sizeof(AttrRecHeader))) return kAttrBadIndex;
  AttrKindBlock& b = gKinds[kind];
  if (b.recs.size() >= 32767) return kAttrBadIndex;
  b.present = true;
  AttrSlot s;
  s.bytes.assign(static_cast<const char*>(record), static_cast<const char*>(record) + length);
  s.deleted = false;
  const int16_t ind = static_cast<int16_t>(b.recs.size() + 1);
  std::memcpy(s.bytes.data() + offsetof(AttrRecHeader, index), &ind, 2);
  StoreCheckSum(s.bytes.data());
  b.recs.push_back(std::move(s));
  if (index != nullptr) *index = ind;
  return 0;
}

int16_t AddAttrWith(int16_t kind, const char* name, int16_t flags, const void* body,
                    int32_t bodySize, int16_t* index) {
  if (bodySize < 0) return kAttrBadIndex;
  std::vector<char> rec(sizeof(AttrRecHeader) + static_cast<size_t>(bodySize), 0);
  AttrRecHeader head{};
  head.length = static_cast<int32_t>(rec.size());
  if (name != nullptr) std::strncpy(head.name, name, 31);
  head.flags = flags;
  std::memcpy(rec.data(), &head, sizeof(head));
  if (bodySize > 0 && body != nullptr) std::memcpy(rec.data() + sizeof(head), body, bodySize);
  return AddAttr(kind, rec.data(), index);
}

int16_t DeleteAttr(int16_t kind, int16_t index) {
  const int16_t err = CheckAttrInd(kind, index);
  if (err != 0) return err;
  Slot(kind, index)->deleted = true;
  return 0;
}

void ClearAttrKinds(int16_t n) {
  for (int16_t kind = 1; kind <= n && kind <= kAttrKindCount; ++kind) gKinds[kind] = AttrKindBlock();
}
