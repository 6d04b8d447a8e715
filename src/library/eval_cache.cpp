#include "library/eval_cache.h"

#include <cstring>
#include <map>
#include <tuple>

#include "base/memory_blocks.h"
#include "library/sym2d_data.h"

namespace {

// Far more entries than a plan's distinct part states; when it is reached the cache starts anew.
constexpr size_t kMaxEntries = 20000;
// Symbols larger than this are drawn, not kept.
constexpr int32_t kMaxSymbolBytes = 1 << 20;

struct KeyLess {
  bool operator()(const BinKey& a, const BinKey& b) const {
    return std::tie(a.libInd, a.kind, a.hash, a.lengths) < std::tie(b.libInd, b.kind, b.hash, b.lengths);
  }
};

std::map<BinKey, tb::Handle, KeyLess>& Entries() {
  static std::map<BinKey, tb::Handle, KeyLess> entries;
  return entries;
}
int64_t gHits = 0;
int64_t gMisses = 0;

int64_t SizeOf(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

}  // namespace

uint64_t ParListChecksum(const void* bytes, size_t n, uint64_t seed) {
  // FNV-1a, 64 bits.
  uint64_t h = seed == 0 ? 14695981039346656037ull : seed;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

BinKey MakeBin2DKey(int32_t libInd, int16_t kind, tb::Handle script, tb::Handle records, const void* globals,
                    size_t globalsSize) {
  uint64_t h = 0;
  const int64_t scriptSize = SizeOf(script), recordsSize = SizeOf(records);
  if (scriptSize > 0) h = ParListChecksum(*script, static_cast<size_t>(scriptSize), h);
  if (recordsSize > 0) h = ParListChecksum(*records, static_cast<size_t>(recordsSize), h);
  if (globals != nullptr) h = ParListChecksum(globals, globalsSize, h);
  const int64_t lengths = (scriptSize << 40) ^ (recordsSize << 16) ^ static_cast<int64_t>(globalsSize);
  return BinKey{libInd, kind, h, lengths};
}

tb::Handle LookupBin2D(const BinKey& key) {
  const auto it = Entries().find(key);
  if (it == Entries().end()) {
    ++gMisses;
    return nullptr;
  }
  ++gHits;
  return CopySym2DData(it->second);
}

bool StoreBin2D(const BinKey& key, tb::Handle sym2D) {
  if (SizeOf(sym2D) < kSym2DHeaderSize || SizeOf(sym2D) > kMaxSymbolBytes) return false;
  tb::Handle copy = CopySym2DData(sym2D);
  if (copy == nullptr) return false;
  if (Entries().size() >= kMaxEntries) DropAllBinData();
  auto [it, added] = Entries().emplace(key, copy);
  if (!added) {
    DisposeHdl(it->second);
    it->second = copy;
  }
  return true;
}

void DropAllBinData() {
  for (auto& [key, h] : Entries()) DisposeHdl(h);
  Entries().clear();
  gHits = 0;
  gMisses = 0;
}

void DropPartBinData(int32_t libInd) {
  for (auto it = Entries().begin(); it != Entries().end();) {
    if (it->first.libInd == libInd) {
      DisposeHdl(it->second);
      it = Entries().erase(it);
    } else {
      ++it;
    }
  }
}

int32_t CountBinEntries() { return static_cast<int32_t>(Entries().size()); }
int64_t BinHits() { return gHits; }
int64_t BinMisses() { return gMisses; }
