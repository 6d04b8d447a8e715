// The order of rooms that the room listing and the area calculation share: by story, room category
// code and room number, or by category code, story and room number. Category codes compare without
// case; room numbers compare as numbers when both are whole numbers and nothing else, else as texts
// without case.
#pragma once

#include <cstdint>
#include <vector>

// One room to be ordered, with what its order is decided by.
struct RoomSortItem {
  char catCode[16];  // the room category's code; empty for an invalid category
  char catName[32];  // the room category's name; likewise
  int16_t catIndex;
  int16_t story;
  int32_t room;
};
static_assert(sizeof(RoomSortItem) == 56);

// The comparators (negative, 0 or positive like a sort comparator). The room numbers are read from
// the rooms' parameters by their room index.
int CompareRoomsByStory(const RoomSortItem* a, const RoomSortItem* b);
int CompareRoomsByCategory(const RoomSortItem* a, const RoomSortItem* b);
// Two room number texts in the order above.
int CompareRoomNumberTexts(const char* a, const char* b);

// The item of room index room of the Room table in use (its category's code and name when the
// category is a valid room category).
RoomSortItem MakeRoomSortItem(int32_t room);
// Orders items with CompareRoomsByStory (storyFirst) or CompareRoomsByCategory; equal items keep
// their order.
void SortRoomItems(std::vector<RoomSortItem>* items, bool storyFirst);
// One item per live room marked in the Room table's mark flags (database/selection.h NewListMarks
// 1), ordered as above. False when no memory could be had for the list (it is then empty).
bool SortMarkedRooms(std::vector<RoomSortItem>* items, bool storyFirst);
