/*
 * Holds the one live copy of both listings' settings and of the chosen room categories, and turns
 * them into byte blocks and back. A static object applies the defaults while the program starts,
 * so the accessors have usable values before anything is loaded. Packing and unpacking mirror each
 * other: two raw records, a count, then the categories. Unpacking decodes into locals and commits
 * after the last check, so a refused block changes nothing.
 */
#include "listing/list_settings.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

ListSettings gList{};
RoomListOpts gRooms{};
std::vector<int16_t> gRoomCats;

// Flags on in a new run: properties (3) and the element kinds 12 .. 19; the rooms' base values (5).
constexpr int16_t kListDefaultFlags[] = {3, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr int16_t kRoomListDefaultFlags[] = {5};

// Guards the index arithmetic of the flag accessors: flag 3 is entry 0 and flag 63 entry 60, the
// last of the 61.
bool InList(int16_t n) { return n >= kListFirstFlag && n <= kListLastFlag; }
bool InRoomList(int16_t n) { return n >= kRoomListFirstFlag && n <= kRoomListLastFlag; }

// Must stay below the three globals: objects of one source file are initialised in the order of
// their definitions, and the reset writes to all three.
struct Defaults {
  Defaults() { ResetListSettings(); }
} gDefaults;

}  // namespace

ListSettings& ListSets() { return gList; }
RoomListOpts& RoomListSets() { return gRooms; }
std::vector<int16_t>& RoomListCats() { return gRoomCats; }

bool GetListFlag(const ListSettings& sets, int16_t n) { return InList(n) && sets.flags[n - kListFirstFlag] != 0; }

void SetListFlag(ListSettings* sets, int16_t n, bool on) {
  if (sets != nullptr && InList(n)) sets->flags[n - kListFirstFlag] = on ? 1 : 0;
}

bool GetRoomListFlag(const RoomListOpts& sets, int16_t n) { return InRoomList(n) && sets.flags[n] != 0; }

void SetRoomListFlag(RoomListOpts* sets, int16_t n, bool on) {
  if (sets != nullptr && InRoomList(n)) sets->flags[n] = on ? 1 : 0;
}

void ResetListSettings() {
  gList = ListSettings{};
  for (int16_t n : kListDefaultFlags) SetListFlag(&gList, n, true);
  gRooms = RoomListOpts{};
  for (int16_t n : kRoomListDefaultFlags) SetRoomListFlag(&gRooms, n, true);
  gRoomCats.clear();
}

// With three categories the block has 88 + 48 + 2 + 6 = 144 bytes. The count is stored in 16
// signed bits, so categories past 32767 are left off.
std::vector<uint8_t> PackListSettings() {
  const auto count = static_cast<int16_t>(std::min<size_t>(gRoomCats.size(), 32767));
  std::vector<uint8_t> block(static_cast<size_t>(kListSettingsBlockMin) + 2 * static_cast<size_t>(count));
  uint8_t* at = block.data();
  std::memcpy(at, &gList, sizeof gList);
  at += sizeof gList;
  std::memcpy(at, &gRooms, sizeof gRooms);
  at += sizeof gRooms;
  std::memcpy(at, &count, 2);
  at += 2;
  if (count > 0) std::memcpy(at, gRoomCats.data(), 2 * static_cast<size_t>(count));
  return block;
}

bool UnpackListSettings(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < kListSettingsBlockMin) return false;
  ListSettings list{};
  RoomListOpts rooms{};
  int16_t count = 0;
  std::memcpy(&list, data, sizeof list);
  std::memcpy(&rooms, data + sizeof list, sizeof rooms);
  std::memcpy(&count, data + sizeof list + sizeof rooms, 2);
  // Has to precede the allocation and the copy below: an exact size match proves that all the
  // counted categories lie inside the block.
  if (count < 0 || size != kListSettingsBlockMin + 2 * static_cast<int32_t>(count)) return false;
  // The finite test is needed besides the comparison, because a NaN is not less than 0 and would
  // pass it.
  if (!std::isfinite(list.areaLimit) || list.areaLimit < 0.0f) return false;
  std::vector<int16_t> cats(static_cast<size_t>(count));
  if (count > 0) std::memcpy(cats.data(), data + kListSettingsBlockMin, 2 * static_cast<size_t>(count));
  gList = list;
  gRooms = rooms;
  gRoomCats = std::move(cats);
  return true;
}

void PutListSettingsRec(uint8_t* img) { std::memcpy(img, &ListSets(), sizeof(ListSettings)); }

void PutRoomListOptsRec(uint8_t* img) { std::memcpy(img, &RoomListSets(), sizeof(RoomListOpts)); }

bool TakeRoomListOptsRec(const uint8_t* img) {
  std::memcpy(&RoomListSets(), img, sizeof(RoomListOpts));
  return true;
}

bool TakeListSettingsRec(const uint8_t* img) {
  ListSettings rec;
  std::memcpy(&rec, img, sizeof rec);
  if (!std::isfinite(rec.areaLimit) || rec.areaLimit < 0.0f) return false;
  ListSets() = rec;
  return true;
}
