// The user's settings of the two quantity listings: the element listing's `ListSettings` (dialog
// 230) and the room list's `RoomListOpts` with its chosen room categories (dialog 1304). The
// listings read them when they run; the setup dialogs of the Calculate menu edit them
// (listing/list_setup_dlgs.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The element listing's settings, 88 bytes. Flag n belongs to check box n of dialog 230 (3 .. 63)
// and is on when not 0.
struct ListSettings {
  float areaLimit;     // square metres: smaller openings are not deducted from wall surfaces
  int16_t firstStory;  // the listed story range (with flag 11)
  int16_t lastStory;
  uint8_t unused[3];
  uint8_t flags[61];   // flags[n - 3] is flag n
  uint8_t reserved[16];
};
static_assert(sizeof(ListSettings) == 88 && offsetof(ListSettings, firstStory) == 4 &&
              offsetof(ListSettings, flags) == 11 && offsetof(ListSettings, reserved) == 72);

constexpr int16_t kListFirstFlag = 3;
constexpr int16_t kListLastFlag = 63;

// The room list's settings, 48 bytes. Flag n belongs to check box n of dialog 1304 (5 .. 24).
struct RoomListOpts {
  int16_t firstStory;  // the listed story range (with flag 24)
  int16_t lastStory;
  uint8_t unused[12];
  uint8_t flags[32];   // flags[n] is flag n
};
static_assert(sizeof(RoomListOpts) == 48 && offsetof(RoomListOpts, flags) == 16);

constexpr int16_t kRoomListFirstFlag = 5;
constexpr int16_t kRoomListLastFlag = 24;

ListSettings& ListSets();
RoomListOpts& RoomListSets();
// The room categories (attribute indices) the room list takes with flag 22.
std::vector<int16_t>& RoomListCats();

// Flag n of a record; false (and nothing set) for an n outside the record's flags.
bool GetListFlag(const ListSettings& sets, int16_t n);
void SetListFlag(ListSettings* sets, int16_t n, bool on);
bool GetRoomListFlag(const RoomListOpts& sets, int16_t n);
void SetRoomListFlag(RoomListOpts* sets, int16_t n, bool on);

// The settings of a new run: every element kind listed with its properties; the rooms with their
// base values; all stories.
void ResetListSettings();

// The settings as the preferences keep them, in this machine's byte order: the two records, then the
// number of the room list's categories (int16) and the categories (int16 each).
constexpr int32_t kListSettingsBlockMin = static_cast<int32_t>(sizeof(ListSettings) + sizeof(RoomListOpts) + 2);
std::vector<uint8_t> PackListSettings();
// The element listing's record as a plan keeps it (88 bytes, this machine's order): written into img,
// or taken from it unless its area limit is no finite number of 0 or more (false, nothing taken).
void PutListSettingsRec(uint8_t* img);
bool TakeListSettingsRec(const uint8_t* img);
// The room listing's record as a plan keeps it (48 bytes, this machine's order).
void PutRoomListOptsRec(uint8_t* img);
bool TakeRoomListOptsRec(const uint8_t* img);
// Takes stored settings. A block whose size does not match its category count, a negative count or
// an area limit that is no finite number of 0 or more is refused (false): the settings stay.
bool UnpackListSettings(const uint8_t* data, int32_t size);
