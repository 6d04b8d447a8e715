#include "listing/list_settings.h"

namespace {

ListSettings gList{};
RoomListOpts gRooms{};
std::vector<int16_t> gRoomCats;

// Flags on in a new run: properties (3) and the element kinds 12 .. 19; the rooms' base values (5).
constexpr int16_t kListDefaultFlags[] = {3, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr int16_t kRoomListDefaultFlags[] = {5};

bool InList(int16_t n) { return n >= kListFirstFlag && n <= kListLastFlag; }
bool InRoomList(int16_t n) { return n >= kRoomListFirstFlag && n <= kRoomListLastFlag; }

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
