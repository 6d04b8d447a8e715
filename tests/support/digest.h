// A 64-bit digest of bytes and numbers, for tests that pin what a computation gives on a table of
// inputs: the digests of a run are recorded once and compared from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      h = (h ^ w) * 1099511628211ull;
      h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Add(int64_t v) { Add(&v, sizeof v); }
};
