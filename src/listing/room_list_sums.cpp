// The room listing's group headings, group and final summaries and the tables of room areas by
// category and story.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/stories.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/room_listing.h"
#include "platform/toolbox/memory.h"
#include "windows/doc_titles.h"
#include "windows/window_list.h"

namespace {

// Writes the parts of the room listing that surround the room blocks: group headings, group and
// final sums, and the area tables. Most parts come as a pair, one laying out text columns for the
// window and one filling cells for the file. The headings leave their text in the run record, and
// the group sum prints it again later, so a group's sum has to be written before the next
// headings. The area tables only read the table filled by the room loop, and use the story range
// and category slots of the run to find their way in it.
constexpr int16_t kRsStoryFirstFlag = 19;
constexpr int16_t kRsCategoryMajorFlag = 20;
constexpr double kRsRowMin = 0.0001;

RoomListRun* RsRun() { return CurRoomListRun(); }
// Gives column 0 when no run is active, so column lookups need no check of their own.
int16_t RsCol(int16_t k) { return RsRun() != nullptr ? RsRun()->layout[k] : int16_t{0}; }

void RsItem(int16_t item, char* out) {
  if (!GetIndStr(out, kRoomListTexts, item)) out[0] = '\0';
}

// Limits the value to 0 to 9, so 12 becomes 9 and -1 becomes 0. This changes the shared working
// units and does not restore them; RunRoomListing does that when the listing ends.
void RsSetDecimals(int16_t d) {
  UnitPrefs units = GetWorkingUnits();
  units.lengthDecimals = static_cast<int16_t>(d < 0 ? 0 : d > 9 ? 9 : d);
  SetWorkingUnits(units);
}

void RsTextLine(const char* text) {
  PutListText(RsCol(kRlHeadCol), text, true);
  PutListLine();
}

bool RsStoryMajor() { return RoomRunFlag(kRsStoryFirstFlag); }
bool RsCategoryMajor() { return RoomRunFlag(kRsCategoryMajorFlag); }

// The room list window's document name (empty when there is none).
void RsListDocName(char* out) {
  char title[64] = "";
  out[0] = '\0';
  if (tb::WindowPtr list = FindWin(kRoomListWinKind)) GetWinFileName(list, out, title);
}

// Leaves the label empty when the index fails its check or has no record. The area tables rely on
// this to skip unused category slots.
void RsCategoryLabel(int16_t c, char* out) {
  out[0] = '\0';
  if (CheckAttrInd(kAttrRoomCat, c) != 0) return;
  const char* rec = GetAttrRec(kAttrRoomCat, c);
  if (rec == nullptr) return;
  // Works on a copy of the record, so both texts can be given a closing zero without touching the
  // stored attribute.
  RoomCatRec rc;
  std::memcpy(&rc, rec, sizeof rc);
  rc.catCode[sizeof rc.catCode - 1] = '\0';
  rc.head.name[sizeof rc.head.name - 1] = '\0';
  std::snprintf(out, kListTextSize, "%s %s", rc.catCode, rc.head.name);
}

// Does no range checks: the caller must have passed RsTableUsable, with c below catSlots and the
// story within the run's range. The index must match the one used in ListMarkedRooms.
double RsCell(const double* table, int16_t c, int16_t story) {
  const RoomListRun* run = RsRun();
  return table[static_cast<size_t>(c) * static_cast<size_t>(run->storyCount) + static_cast<size_t>(story - run->firstStory)];
}

// Adds up all stories of the run, not just those of the slice being printed.
double RsRowTotal(const double* table, int16_t c) {
  double sum = 0.0;
  for (int16_t s = RsRun()->firstStory; s <= RsRun()->lastStory; ++s) sum += RsCell(table, c, s);
  return sum;
}

double RsStoryTotal(const double* table, int16_t story) {
  double sum = 0.0;
  for (int16_t c = 0; c < RsRun()->catSlots; ++c) sum += RsCell(table, c, story);
  return sum;
}

// Uses the same size rule as the table's allocation, so a run whose size counts as 0 is never
// indexed.
bool RsTableUsable(const double* table) {
  const RoomListRun* run = RsRun();
  return table != nullptr && run != nullptr && RoomAreaCells(run->catSlots, run->storyCount) > 0;
}

}  // namespace

// Gives the story's name, or its display number followed by text item 8 when the story has no
// entry or an empty name, so a column has a title either way.
void RoomAreaStoryTitle(int16_t story, char* out) {
  StoryEntry e{};
  out[0] = '\0';
  if (GetStoryEntry(CurStoryInfo(), story, &e)) {
    e.name[sizeof e.name - 1] = '\0';
    std::snprintf(out, kListTextSize, "%s", e.name);
  }
  if (out[0] == '\0') {
    char sep[kListTextSize];
    RsItem(8, sep);
    std::snprintf(out, kListTextSize, "%d%s", static_cast<int>(StoryDispNum(story)), sep);
  }
}

// Builds number, separator and name, and keeps the result in the record for the group sum. In a
// file it fills one cell and leaves the line open, so the other heading can share the line.
void PutStoryHeading(int16_t story) {
  RoomListRun* run = RsRun();
  if (run == nullptr) return;
  char sep[kListTextSize];
  RsItem(8, sep);
  StoryEntry e{};
  if (GetStoryEntry(CurStoryInfo(), story, &e)) e.name[sizeof e.name - 1] = '\0';
  else e.name[0] = '\0';
  std::snprintf(run->storyHeading, sizeof run->storyHeading, "%d%s%s", static_cast<int>(StoryDispNum(story)), sep,
                e.name);
  const bool major = RsStoryMajor();
  if (run->toFile != 0) {
    PutListCell(run->storyHeading, major ? 0 : 1);
    return;
  }
  RsTextLine(run->storyHeading);
  PutRoomHeadLine(major ? 5 : 4);
}

void PutCategoryHeading(const RoomSortItem* item) {
  RoomListRun* run = RsRun();
  if (run == nullptr || item == nullptr) return;
  char code[16], name[32];
  // The sort item's texts are copied at full size and then closed with a zero, so a text that
  // fills its field cannot run on.
  std::memcpy(code, item->catCode, sizeof code);
  std::memcpy(name, item->catName, sizeof name);
  code[sizeof code - 1] = '\0';
  name[sizeof name - 1] = '\0';
  std::snprintf(run->catHeading, sizeof run->catHeading, "%s %s", code, name);
  // With both majors on, the story heading keeps cell 0 and the category heading takes cell 1.
  const bool major = RsCategoryMajor() && !RsStoryMajor();
  if (run->toFile != 0) {
    PutListCell(run->catHeading, major ? 0 : 1);
    return;
  }
  RsTextLine(run->catHeading);
  // The rule under the heading depends on the category flag alone, while the cell chosen above
  // also depends on the story flag.
  PutRoomHeadLine(RsCategoryMajor() ? 5 : 4);
}

// Writes one line for each component total: name, quantity and unit in their layout columns.
void PutCompTotals(tb::Handle table, int32_t count) {
  const RoomListRun* run = RsRun();
  if (table == nullptr || run == nullptr) return;
  // The count is held to what the handle can really contain: a count of 5 with room for 3 entries
  // prints 3.
  const int32_t n = std::min(count, tb::GetHandleSize(table) / static_cast<int32_t>(sizeof(CompTotal)));
  for (int32_t i = 0; i < n; ++i) {
    // The entry is copied and the handle dereferenced afresh on each pass, because a handle's
    // block may move when the calls below allocate memory.
    const CompTotal e = reinterpret_cast<const CompTotal*>(*table)[i];
    RsSetDecimals(run->decimals[kRlDecComps]);
    char qty[kListTextSize];
    RealToStrCur(qty, e.quantity);
    AppendColMarks(nullptr, 1);
    PutListText(RsCol(kRlSubLabelCol), e.name, true);
    PutListText(RsCol(kRlValueCol), qty, true);
    PutListText(RsCol(kRlUnitCol), e.unit, true);
    PutListLine();
  }
}

// The file form of PutCompTotals, with the same limit on the count; the texts go to cells 4 to 6
// and each entry ends its own line.
void PutCompTotalCells(tb::Handle table, int32_t count) {
  const RoomListRun* run = RsRun();
  if (table == nullptr || run == nullptr) return;
  const int32_t n = std::min(count, tb::GetHandleSize(table) / static_cast<int32_t>(sizeof(CompTotal)));
  for (int32_t i = 0; i < n; ++i) {
    const CompTotal e = reinterpret_cast<const CompTotal*>(*table)[i];
    RsSetDecimals(run->decimals[kRlDecComps]);
    char qty[kListTextSize];
    RealToStrCur(qty, e.quantity);
    PutListCell(e.name, 4);
    PutListCell(qty, 5);
    PutListCell(e.unit, 6);
    EndListLine();
  }
}

// Closes the current group in the window. It returns at once when no room has been counted, which
// lets the room loop call it at every change of group, the first included.
void PutRoomGroupSum() {
  RoomListRun* run = RsRun();
  if (run == nullptr || run->groupRooms == 0) return;
  PutRoomHeadLine(6);
  PutRoomHeadLine(51);
  // The major heading comes first, in line with the grouping chosen for the listing.
  if (RsCategoryMajor()) {
    RsTextLine(run->catHeading);
    RsTextLine(run->storyHeading);
  } else {
    RsTextLine(run->storyHeading);
    RsTextLine(run->catHeading);
  }
  PutRoomCountLine(53, run->groupRooms);
  PutCompTotals(RoomGroupTotals(), run->groupTotalsCount);
  PutRoomHeadLine(6);
  // Only the counts are reset. The totals handle stays allocated, and a count of 0 makes the next
  // group start empty.
  run->groupRooms = 0;
  run->groupTotalsCount = 0;
}

void PutRoomGroupSumCells() {
  RoomListRun* run = RsRun();
  if (run == nullptr || run->groupRooms == 0) return;
  // Only one of the two stored headings is repeated here: the story's when the category is major,
  // otherwise the category's.
  PutListCell(RsCategoryMajor() ? run->storyHeading : run->catHeading, 1);
  EndListLine();
  PutRoomCountCells(53, run->groupRooms);
  PutCompTotalCells(RoomGroupTotals(), run->groupTotalsCount);
  run->groupRooms = 0;
  run->groupTotalsCount = 0;
}

// Writes the final sum from the run-wide counters, which the group sums leave untouched.
void PutRoomListSum() {
  RoomListRun* run = RsRun();
  if (run == nullptr) return;
  PutRoomHeadLine(6);
  PutRoomHeadLine(52);
  char name[kListTextSize];
  RsListDocName(name);
  RsTextLine(name);
  PutRoomCountLine(53, run->runRooms);
  PutCompTotals(RoomRunTotals(), run->runTotalsCount);
  PutRoomHeadLine(6);
}

void PutRoomListSumCells() {
  RoomListRun* run = RsRun();
  if (run == nullptr) return;
  char text[kListTextSize];
  RsItem(52, text);
  PutListCell(text, 0);
  EndListLine();
  // With no list window open, as can happen during an export, the name is empty and its line is
  // still written.
  RsListDocName(text);
  PutListCell(text, 0);
  EndListLine();
  PutRoomCountCells(53, run->runRooms);
  PutCompTotalCells(RoomRunTotals(), run->runTotalsCount);
}

// Prints n stories starting at firstStory, one category to a row. With withTotal a further column
// follows at position n, so n may be 0 and give a table of totals alone.
void PutRoomAreaSlice(const double* table, int16_t firstStory, int16_t n, bool withTotal) {
  if (!RsTableUsable(table)) return;
  const RoomListRun* run = RsRun();
  auto column = [](int32_t k) {
    // Calculated in 32 bits and then held within the line. With head column 0, offset 30 and width
    // 15, column 2 starts at 0 + 30 + 2 * 15 = 60.
    const int32_t c = int32_t{RsCol(kRlHeadCol)} + RsCol(kRlTableOffset) + k * int32_t{RsCol(kRlTableWidth)};
    return static_cast<int16_t>(std::clamp<int32_t>(c, 0, kListLineMax));
  };
  char text[kListTextSize];
  RsItem(55, text);
  PutListText(RsCol(kRlHeadCol), text, true);
  for (int16_t k = 0; k < n; ++k) {
    RoomAreaStoryTitle(static_cast<int16_t>(firstStory + k), text);
    PutListText(column(k), text, true);
  }
  if (withTotal) {
    RsItem(56, text);
    PutListText(column(n), text, true);
  }
  PutListLine();
  PutRoomHeadLine(5);
  for (int16_t c = 0; c < run->catSlots; ++c) {
    char label[kListTextSize];
    RsCategoryLabel(c, label);
    const double rowTotal = RsRowTotal(table, c);
    // The row total covers the whole run, so every slice shows the same categories, even one with
    // no area in this slice. Written as a negated test, it also skips a total that is not a
    // number.
    if (!(rowTotal > kRsRowMin) || label[0] == '\0') continue;
    PutListText(RsCol(kRlHeadCol), label, true);
    for (int16_t k = 0; k < n; ++k) {
      PutListText(column(k), ListAreaStr(text, RsCell(table, c, static_cast<int16_t>(firstStory + k))), true);
    }
    if (withTotal) PutListText(column(n), ListAreaStr(text, rowTotal), true);
    PutListLine();
  }
  PutRoomHeadLine(5);
  RsItem(56, text);
  PutListText(RsCol(kRlHeadCol), text, true);
  double all = 0.0;
  // The grand total also runs over all stories, so it does not depend on which ones this slice
  // shows.
  for (int16_t s = run->firstStory; s <= run->lastStory; ++s) all += RsStoryTotal(table, s);
  for (int16_t k = 0; k < n; ++k) {
    PutListText(column(k), ListAreaStr(text, RsStoryTotal(table, static_cast<int16_t>(firstStory + k))), true);
  }
  if (withTotal) PutListText(column(n), ListAreaStr(text, all), true);
  PutListLine();
  PutListLine();
}

// Splits the stories into slices that fit the line width and puts the total column on the last
// slice only.
void PutRoomAreaTables(const double* table) {
  if (!RsTableUsable(table)) return;
  const RoomListRun* run = RsRun();
  RsSetDecimals(run->layout[kRlTableDecimals]);
  PutRoomHeadLine(7);
  PutRoomHeadLine(54);
  PutListLine();
  const int32_t perSlice = std::max<int16_t>(run->layout[kRlStoriesPerSlice], 1);
  int32_t s = run->firstStory;
  // The limit runs one past the last story to leave a turn for the total column. With 3 per slice,
  // stories 0 to 3 give a slice of 3, then story 3 with the total. Stories 0 to 5 give two full
  // slices, then a slice with n = 0 holding just the total.
  while (s <= run->lastStory + 1) {
    const int32_t r = run->lastStory - s + 1;
    const bool total = r < perSlice;
    const int32_t n = total ? r : perSlice;
    PutRoomAreaSlice(table, static_cast<int16_t>(s), static_cast<int16_t>(n), total);
    // The extra step after the total slice takes s beyond the limit and ends the loop.
    s += n + (total ? 1 : 0);
  }
  PutRoomHeadLine(7);
}

// Writes the whole table at once, without slices, since cells are not bound to a line width.
void PutRoomAreaTableCells(const double* table) {
  if (!RsTableUsable(table)) return;
  const RoomListRun* run = RsRun();
  RsSetDecimals(run->layout[kRlTableDecimals]);
  EndListLine();
  char text[kListTextSize];
  RsItem(54, text);
  PutListCell(text, 0);
  EndListLine();
  const int16_t stories = run->storyCount;
  // Cells past int16 do not exist: the columns stop there.
  const int32_t lastCell = std::min<int32_t>(int32_t{stories} + 1, INT16_MAX);
  RsItem(55, text);
  PutListCell(text, 0);
  for (int32_t k = 1; k < lastCell; ++k) {
    RoomAreaStoryTitle(static_cast<int16_t>(run->firstStory + k - 1), text);
    PutListCell(text, static_cast<int16_t>(k));
  }
  RsItem(56, text);
  PutListCell(text, static_cast<int16_t>(lastCell));
  EndListLine();
  for (int16_t c = 0; c < run->catSlots; ++c) {
    char label[kListTextSize];
    RsCategoryLabel(c, label);
    const double rowTotal = RsRowTotal(table, c);
    // The same rule as in the window tables, so both forms list the same categories.
    if (!(rowTotal > kRsRowMin) || label[0] == '\0') continue;
    PutListCell(label, 0);
    for (int32_t k = 1; k < lastCell; ++k) {
      PutListCell(ListAreaStr(text, RsCell(table, c, static_cast<int16_t>(run->firstStory + k - 1))), static_cast<int16_t>(k));
    }
    PutListCell(ListAreaStr(text, rowTotal), static_cast<int16_t>(lastCell));
    EndListLine();
  }
  RsItem(56, text);
  PutListCell(text, 0);
  double all = 0.0;
  // The closing row sums every category slot, including those whose own row was skipped above, and
  // gathers the grand total as it goes.
  for (int32_t k = 1; k < lastCell; ++k) {
    const double t = RsStoryTotal(table, static_cast<int16_t>(run->firstStory + k - 1));
    all += t;
    PutListCell(ListAreaStr(text, t), static_cast<int16_t>(k));
  }
  PutListCell(ListAreaStr(text, all), static_cast<int16_t>(lastCell));
  EndListLine();
}
