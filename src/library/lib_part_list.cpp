/*
 * Packs the title and kind of each loaded part into one byte pool with an index of int32 offsets,
 * and turns such a pair back into bindings for placed elements. Building takes the parts in order
 * from 1, so a part's offset sits at its number minus one. Binding moves the offsets up by one
 * slot, so that a part number is also its position, and leaves the matching to RemapElemParts.
 */
#include "library/lib_part_list.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "library/lib_reload.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/memory.h"

namespace {

void PutI32(void* rec, size_t off, int32_t v) { std::memcpy(static_cast<char*>(rec) + off, &v, 4); }

}  // namespace

bool BuildLibPartList(tb::Handle* names, tb::Handle* index) {
  *names = nullptr;
  *index = nullptr;
  const int32_t count = CountLoadedLibParts();
  if (count <= 0) return true;
  std::vector<char> pool;
  std::vector<int32_t> offsets;
  offsets.reserve(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    LoadedLibPartInfo part{};
    GetLoadedLibPart(i, &part);
    // Taken before the entry is added: a title of four characters makes 4 + 1 + 4 bytes, so the
    // next part's offset is 9.
    offsets.push_back(static_cast<int32_t>(pool.size()));
    const int32_t kind = part.kind;
    const char* k = reinterpret_cast<const char*>(&kind);
    pool.insert(pool.end(), k, k + 4);
    const size_t len = std::strlen(part.title);
    pool.push_back(static_cast<char>(len));
    pool.insert(pool.end(), part.title, part.title + len);
  }
  tb::Handle n = tb::NewHandle(static_cast<tb::Size>(pool.size()));
  tb::Handle x = tb::NewHandle(static_cast<tb::Size>(offsets.size() * 4));
  if (n == nullptr || x == nullptr) {
    if (n != nullptr) tb::DisposeHandle(n);
    if (x != nullptr) tb::DisposeHandle(x);
    return false;
  }
  std::memcpy(*n, pool.data(), pool.size());
  std::memcpy(*x, offsets.data(), offsets.size() * 4);
  *names = n;
  *index = x;
  return true;
}

int32_t BindLibPartList(tb::Handle names, tb::Handle index, int16_t bindFlag) {
  if (names == nullptr || index == nullptr || *names == nullptr || *index == nullptr) return 0;
  const int32_t entries = tb::GetHandleSize(index) / 4;
  if (entries <= 0) return 0;
  // The list's offsets behind an entry for index 0, the snapshot's form.
  tb::Handle offsets = NewHdl(4 * (entries + 1));
  if (offsets == nullptr) return 0;
  // -1 is no position in the pool. Three offsets 0, 9, 20 become -1, 0, 9, 20.
  PutI32(*offsets, 0, -1);
  std::memcpy(*offsets + 4, *index, static_cast<size_t>(entries) * 4);
  const int32_t bound = RemapElemParts(offsets, names, nullptr, false, bindFlag != 0);
  DisposeHdl(offsets);
  return bound;
}
