/*
 * Orders rooms for lists by story, category code and room number. MakeRoomSortItem gathers the
 * story and category of a room once, while the number is read from the room table at each
 * comparison that gets that far, so the table must not change during a sort. SortMarkedRooms
 * builds the items for the marked live rooms and passes them to SortRoomItems, which picks the
 * comparator.
 */
#include "dimensions/room_sort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/string_compare.h"
#include "geom/elem_record_fields.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dimensions/room_quant.h"
#include "platform/toolbox/memory.h"

namespace {

// A room number that reads as a whole number followed by nothing else.
bool RoomSortWholeNumber(const char* text, long* value) {
  // One character and its terminator. "12" fills only the number and gives 1, "12a" gives 2, and a
  // text without a leading number gives 0 or less. Blanks after the number are skipped and do not
  // count as a rest.
  char rest[2];
  return std::sscanf(text, "%ld%1s", value, rest) == 1;
}

int RoomSortByNumber(const RoomSortItem* a, const RoomSortItem* b) {
  char na[256], nb[256];
  // A room index outside the table keeps an empty text, so the comparison still has a defined
  // operand.
  na[0] = nb[0] = '\0';
  const int32_t count = GetElemCount(kRoomType, nullptr, false);
  if (a->room >= 1 && a->room <= count) GetRoomNumber(reinterpret_cast<const Room*>(GetRoomRec(a->room)), na);
  if (b->room >= 1 && b->room <= count) GetRoomNumber(reinterpret_cast<const Room*>(GetRoomRec(b->room)), nb);
  return CompareRoomNumberTexts(na, nb);
}

int RoomSortByStoryOnly(const RoomSortItem* a, const RoomSortItem* b) {
  return a->story < b->story ? -1 : a->story > b->story ? 1 : 0;
}

}  // namespace

int CompareRoomNumberTexts(const char* a, const char* b) {
  long va = 0, vb = 0;
  // By value 9 comes before 10, and "007" equals "7". If either text has a rest, as in "12a", both
  // are compared as texts.
  if (RoomSortWholeNumber(a, &va) && RoomSortWholeNumber(b, &vb)) return va < vb ? -1 : va > vb ? 1 : 0;
  return CompareStrNoCase(a, b);
}

int CompareRoomsByStory(const RoomSortItem* a, const RoomSortItem* b) {
  if (const int s = RoomSortByStoryOnly(a, b)) return s;
  if (const int c = CompareStrNoCase(a->catCode, b->catCode)) return c;
  return RoomSortByNumber(a, b);
}

int CompareRoomsByCategory(const RoomSortItem* a, const RoomSortItem* b) {
  if (const int c = CompareStrNoCase(a->catCode, b->catCode)) return c;
  if (const int s = RoomSortByStoryOnly(a, b)) return s;
  return RoomSortByNumber(a, b);
}

RoomSortItem MakeRoomSortItem(int32_t room) {
  RoomSortItem e{};
  e.room = room;
  // An index out of range yields an item with only the room set and everything else zero or empty.
  if (room < 1 || room > GetElemCount(kRoomType, nullptr, false)) return e;
  const ElemHead* rec = GetRoomRec(room);
  e.catIndex = elemfields::Read<int16_t>(rec, elemfields::kRoomCategory);
  e.story = reinterpret_cast<const Room*>(rec)->head.story;
  if (CheckAttrInd(kAttrRoomCat, e.catIndex) == 0) {
    if (const char* cat = GetAttrRec(kAttrRoomCat, e.catIndex)) {
      RoomCatRec rc;
      std::memcpy(&rc, cat, sizeof rc);
      std::memcpy(e.catCode, rc.catCode, sizeof e.catCode);
      std::memcpy(e.catName, rc.head.name, sizeof e.catName);
      // The last byte is forced to zero, so a code or name that fills its field is cut by a
      // character instead of running on.
      e.catCode[sizeof e.catCode - 1] = 0;
      e.catName[sizeof e.catName - 1] = 0;
    }
  }
  return e;
}

void SortRoomItems(std::vector<RoomSortItem>* items, bool storyFirst) {
  int (*cmp)(const RoomSortItem*, const RoomSortItem*) = storyFirst ? CompareRoomsByStory : CompareRoomsByCategory;
  std::stable_sort(items->begin(), items->end(),
                   [cmp](const RoomSortItem& a, const RoomSortItem& b) { return cmp(&a, &b) < 0; });
}

bool SortMarkedRooms(std::vector<RoomSortItem>* items, bool storyFirst) {
  items->clear();
  tb::Handle marks = GetSelFlagsOfType(kRoomType, nullptr);
  if (marks == nullptr) return true;
  // Mark bytes are indexed by room number with byte 0 unused, so a handle of 11 bytes covers 10
  // rooms. The smaller count keeps the loop inside both the table and the marks.
  const int32_t n = std::min(GetElemCount(kRoomType, nullptr, false), tb::GetHandleSize(marks) - 1);
  try {
    for (int32_t i = 1; i <= n; ++i) {
      if ((*marks)[i] == 0) continue;
      // A mark may sit on a room that is no longer live; such rooms are left out.
      if (reinterpret_cast<const Room*>(GetRoomRec(i))->head.state <= 0) continue;
      items->push_back(MakeRoomSortItem(i));
    }
    SortRoomItems(items, storyFirst);
  } catch (const std::bad_alloc&) {
    items->clear();
    return false;
  }
  return true;
}
