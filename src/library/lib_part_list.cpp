#include "library/lib_part_list.h"

#include <cstddef>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/memory.h"

namespace {

// The tables of placed library parts, the part kind their elements take, and where the part index
// and the evaluated-data key lie in their records.
struct PlacedTable {
  ElemTypeCode type;
  int16_t kind;
  size_t libOff;
  size_t cacheOff;
};
const PlacedTable kPlacedTables[] = {
    {kWindType, kLibKindWindow, offsetof(Wind, libInd), offsetof(Wind, cacheKey)},
    {kDoorType, kLibKindDoor, offsetof(Door, libInd), offsetof(Door, cacheKey)},
    {kSymbType, kLibKindObject, offsetof(Symb, libInd), offsetof(Symb, cacheKey)},
    {kLightType, kLibKindLamp, offsetof(Light, libInd), offsetof(Light, cacheKey)},
    {kRoomType, kLibKindRoomStamp, offsetof(Room, libInd), offsetof(Room, cacheKey)},
};

int32_t GetI32(const void* rec, size_t off) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(rec) + off, 4);
  return v;
}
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

PartTitles LibPartListTitles(tb::Handle names, tb::Handle index) {
  PartTitles titles;
  if (names == nullptr || index == nullptr || *names == nullptr || *index == nullptr) return titles;
  const int32_t a = tb::GetHandleSize(names);
  const int32_t b = tb::GetHandleSize(index);
  if (a < 0 || b < 4) return titles;
  titles.resize(static_cast<size_t>(b / 4));
  for (int32_t i = 0; i < b / 4; ++i) {
    const int32_t off = GetI32(*index, static_cast<size_t>(i) * 4);
    // An entry: the int32 kind and a length byte inside the pool, then the name inside it as well.
    if (off < 0 || off > a - 5) continue;
    const uint8_t len = static_cast<uint8_t>((*names)[off + 4]);
    if (len == 0 || len > kLibTitleMax || off + 5 + len > a) continue;
    titles[static_cast<size_t>(i)].assign(*names + off + 5, len);
  }
  return titles;
}

PartTitles LoadedPartTitles() {
  PartTitles titles(static_cast<size_t>(CountLoadedLibParts()));
  for (size_t i = 0; i < titles.size(); ++i) {
    LoadedLibPartInfo part{};
    if (GetLoadedLibPart(static_cast<int32_t>(i + 1), &part)) titles[i] = part.title;
  }
  return titles;
}

int32_t RebindPlacedParts(const PartTitles& titles, bool clearSlot) {
  if (titles.empty()) return 0;
  int32_t changed = 0;
  for (const PlacedTable& t : kPlacedTables) {
    const int32_t count = GetElemCount(t.type, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      ElemHead* rec = GetElemRec(t.type, i);
      if (rec == nullptr || rec->state == 0) continue;
      const int32_t old = GetI32(rec, t.libOff);
      int32_t now = 0;
      if (old >= 1 && static_cast<size_t>(old) <= titles.size()) {
        // Only live elements report their part missing; those kept for undo are bound quietly.
        now = FindOrAddLibPart(titles[static_cast<size_t>(old) - 1].c_str(), t.kind, rec->state > 0);
      } else if (old == 0) {
        now = 0;
      }
      bool differs = now != old;
      if (differs) PutI32(rec, t.libOff, now);
      if (clearSlot && GetI32(rec, t.cacheOff) != 0) {
        PutI32(rec, t.cacheOff, 0);
        differs = true;
      }
      if (differs) {
        UpdElemCheckSum(rec, false);
        ++changed;
      }
    }
  }
  return changed;
}

int32_t BindLibPartList(tb::Handle names, tb::Handle index, int16_t bindFlag) {
  return RebindPlacedParts(LibPartListTitles(names, index), bindFlag != 0);
}
