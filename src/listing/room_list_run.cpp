// The room listing's run: the window and export entry points, the run record and its totals tables,
// the layout and decimals lists, the room loop with its grouping and the area sums.
#include "listing/room_listing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "dimensions/room_quant.h"
#include "listing/element_listing.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

// Carries out one room listing at a time, into a list window or a text file. The window and export
// paths both bracket the work in the same way: BeginRoomListRun sets up the record, totals
// handles, output and cache, RunRoomListing marks the elements and lists the rooms, and
// EndRoomListRun releases it all. The room loop compares each sorted room with the story and
// category kept in the record to see where a group ends. It also adds areas into a
// category-by-story table that is freed once the closing tables are written.
constexpr int16_t kRlPlanWinKind = 20;
constexpr int16_t kRlNoListingNote = 706;
constexpr int16_t kRlStoryFirstFlag = 19;
constexpr int16_t kRlSummaryFlag = 10;
constexpr int16_t kRlAreaTablesFlag = 11;
constexpr int16_t kRlHeadingPen = 255;
constexpr int16_t kRlLayoutItem = 1;
constexpr int16_t kRlDecimalsItem = 3;
constexpr int16_t kRlImperialUnit = 5;
constexpr int16_t kRlDefaultLayout[kRlLayoutCount] = {0, 5, 20, 44, 54, 32, 16, 3, 2};
constexpr int16_t kRlDefaultDecimals = 2;

// These three globals are the state of the current run: created together in BeginRoomListRun,
// released together in RlFreeRun, and null between runs, which is what the null checks on the
// record test.
RoomListRun* gRoomListRun = nullptr;
tb::Handle gRoomGroupTotals = nullptr;
tb::Handle gRoomRunTotals = nullptr;

// Copes with a partly built run, since each pointer is tested on its own, and clears all three
// afterwards so that a second call does nothing.
void RlFreeRun() {
  if (gRoomListRun != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(gRoomListRun));
  if (gRoomGroupTotals != nullptr) tb::DisposeHandle(gRoomGroupTotals);
  if (gRoomRunTotals != nullptr) tb::DisposeHandle(gRoomRunTotals);
  gRoomListRun = nullptr;
  gRoomGroupTotals = nullptr;
  gRoomRunTotals = nullptr;
}

void RlShowNoListing() { NoteAlertStr(kRlNoListingNote, 0, true); }

// The plan window's document name, then one blank (the heading of the window).
void RlDocName(tb::WindowPtr window, char* out) {
  char title[64] = "";
  out[0] = '\0';
  if (window != nullptr) GetWinFileName(window, out, title);
}

}  // namespace

RoomListRun* CurRoomListRun() { return gRoomListRun; }
tb::Handle RoomGroupTotals() { return gRoomGroupTotals; }
tb::Handle RoomRunTotals() { return gRoomRunTotals; }
bool RoomRunFlag(int16_t n) { return GetRoomListFlag(RoomListSets(), n); }

// Multiplies in 64 bits, so large counts cannot wrap before the limit is tested. An empty side and
// a table over kRoomAreaCellsMax both give 0, which callers read as "no table".
int64_t RoomAreaCells(int32_t catSlots, int32_t storyCount) {
  if (catSlots <= 0 || storyCount <= 0) return 0;
  const int64_t cells = int64_t{catSlots} * int64_t{storyCount};
  return cells > kRoomAreaCellsMax ? 0 : cells;
}

// Reads count comma-separated numbers from a string list item, cutting fractions towards zero. On
// false, out may already hold the first few numbers, so the caller has to replace the whole array.
bool ReadIntList(int16_t listId, int16_t item, int16_t count, int16_t* out) {
  // Units from kRlImperialUnit upwards use the item directly after the metric one: item 1 becomes
  // 2 and item 3 becomes 4.
  if (GetWorkingUnits().lengthUnit >= kRlImperialUnit) ++item;
  char text[256];
  if (!GetIndStr(text, listId, item)) return false;
  const char* at = text;
  for (int16_t k = 0; k < count; ++k) {
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    // A number that no int16 holds fails the whole list.
    if (end == at || !std::isfinite(v) || std::trunc(v) < INT16_MIN || std::trunc(v) > INT16_MAX) return false;
    out[k] = static_cast<int16_t>(std::trunc(v));
    at = end;
    if (*at == ',') {
      ++at;
      continue;
    }
    while (*at != '\0' && *at != ',' && *at != '#') ++at;
    if (*at != ',') {
      if (k + 1 < count) return false;
    } else {
      ++at;
    }
  }
  return true;
}

// Each list falls back to its defaults as a whole, so a half-read layout is never mixed with
// default columns.
void LoadRoomListLayout() {
  RoomListRun* run = gRoomListRun;
  if (run == nullptr) return;
  if (!ReadIntList(kRoomListLayouts, kRlLayoutItem, kRlLayoutCount, run->layout)) {
    std::memcpy(run->layout, kRlDefaultLayout, sizeof run->layout);
  }
  if (!ReadIntList(kRoomListLayouts, kRlDecimalsItem, kRlDecCount, run->decimals)) {
    for (int16_t& d : run->decimals) d = kRlDefaultDecimals;
  }
  // The table geometry drives loops and columns: a slice holds at least one story.
  if (run->layout[kRlStoriesPerSlice] < 1) run->layout[kRlStoriesPerSlice] = 1;
}

// Starts a run for a window (fileRef 0) or an open file. When it returns true the caller must call
// EndRoomListRun; when it returns false everything has been released here and the user has been
// told.
bool BeginRoomListRun(tb::WindowPtr textWin, int16_t fileRef) {
  RlFreeRun();
  // The record comes back zeroed, so the room counters and totals counts start at 0 without
  // further setup.
  gRoomListRun = reinterpret_cast<RoomListRun*>(tb::NewPtrClear(static_cast<tb::Size>(sizeof(RoomListRun))));
  gRoomGroupTotals = tb::NewHandle(0);
  gRoomRunTotals = tb::NewHandle(0);
  // The output is opened last in this chain, so it is never open when an allocation has failed;
  // that is why only the cache failure below has to close it.
  if (gRoomListRun != nullptr && gRoomGroupTotals != nullptr && gRoomRunTotals != nullptr &&
      OpenListOutput(textWin, fileRef)) {
    if (fileRef != 0) {
      ListOut().toFile = 1;
      ListOut().fileOpen = 1;
    }
    if (NewLibPropCache()) {
      LoadRoomListLayout();
      return true;
    }
    CloseListOutput();
  }
  RlFreeRun();
  DisposeLibPropCache();
  RlShowNoListing();
  return false;
}

void EndRoomListRun() {
  RlFreeRun();
  DisposeLibPropCache();
  CloseListOutput();
}

// Text item 1 is written both before and after the title line, which is made of item 2 and the
// name. An item that cannot be read is written as empty text.
void WriteRoomListHeading(const char* name) {
  SetPenFore(kRlHeadingPen);
  SpinBusyCursor();
  char text[kListTextSize];
  auto put = [](const char* s) { AppendListWin(s, static_cast<int32_t>(std::strlen(s))); };
  auto item = [&](int16_t n) {
    if (!GetIndStr(text, kRoomListTexts, n)) text[0] = '\0';
    put(text);
  };
  item(1);
  item(2);
  if (name != nullptr) put(name);
  item(1);
  item(3);
}

void StartRoomListOutput(tb::WindowPtr textWin) {
  RoomListRun* run = gRoomListRun;
  if (run == nullptr) return;
  UnitPrefs units = GetWorkingUnits();
  // Zero length decimals are raised to 3 for the listing only; RunRoomListing puts the saved units
  // back at the end.
  if (units.lengthDecimals == 0) {
    units.lengthDecimals = 3;
    SetWorkingUnits(units);
  }
  GetListUnitText(run->unitLength, 11, 1);
  GetListUnitText(run->unitCount, 4, 4);
  GetListUnitText(run->unitVolume, 10, 7);
  GetListUnitText(run->unitArea, 9, 6);
  if (run->toFile == 0 && textWin != nullptr) {
    char name[kListTextSize];
    RlDocName(textWin, name);
    std::strcat(name, " ");
    WriteRoomListHeading(name);
    ShowListWinText();
    SpinBusyCursor();
  }
}

// Lists the marked rooms in sorted order and closes with the sums. It needs the story range and
// category slots that RunRoomListing has stored in the record, since they size the area table.
void ListMarkedRooms(tb::WindowPtr textWin) {
  RoomListRun* run = gRoomListRun;
  if (run == nullptr || ListOut().noWrite != 0) return;
  if (!AnySelFlag(GetSelFlagsOfType(kRoomType, nullptr), GetElemCount(kRoomType, nullptr, false) + 1)) return;
  std::vector<RoomSortItem> items;
  const int64_t cells = RoomAreaCells(run->catSlots, run->storyCount);
  // One zeroed double per category and story. An empty story range makes cells 0, so it ends in
  // the same note as a failed allocation.
  tb::Handle table = cells > 0 ? tb::NewHandleClear(static_cast<tb::Size>(cells * int64_t{sizeof(double)})) : nullptr;
  if (table == nullptr || !SortMarkedRooms(&items, RoomRunFlag(kRlStoryFirstFlag))) {
    // Nothing can be listed: said as for the run's other memory failures, not an empty window.
    if (table != nullptr) tb::DisposeHandle(table);
    RlShowNoListing();
    return;
  }
  StartRoomListOutput(textWin);
  // No room in the run's range has the story before the first one, and -1 is no category slot, so
  // the first room opens its headings.
  run->curStory = static_cast<int16_t>(run->firstStory - 1);
  run->curCategory = -1;
  const bool toFile = run->toFile != 0;
  const bool summaries = RoomRunFlag(kRlSummaryFlag);
  const bool storyFirst = RoomRunFlag(kRlStoryFirstFlag);
  const int32_t roomCount = GetElemCount(kRoomType, nullptr, false);
  for (const RoomSortItem& item : items) {
    if (item.room < 1 || item.room > roomCount) continue;
    if (item.story != run->curStory || item.catIndex != run->curCategory) {
      // The sum must come before the new headings, because it prints the heading texts still
      // stored for the group just finished. At the first room it writes nothing, as no rooms are
      // counted yet.
      if (summaries) toFile ? PutRoomGroupSumCells() : PutRoomGroupSum();
      if (storyFirst) {
        PutStoryHeading(item.story);
        PutCategoryHeading(&item);
      } else {
        PutCategoryHeading(&item);
        PutStoryHeading(item.story);
      }
    }
    run->curStory = item.story;
    run->curCategory = item.catIndex;
    toFile ? PutRoomBlockCells(item.room) : ListRoomBlock(item.room);
    Room room;
    std::memcpy(&room, GetRoomRec(item.room), sizeof room);
    tb::Handle pars = nullptr;
    int32_t parCount = 0;
    if (room.addPar > 0 && GetAddParMemo(room.addPar, &pars, &parCount, false) && pars != nullptr) {
      double area = 0.0;
      // A non-finite area is left out, since a single one would spoil its cell and every total
      // built on it.
      if (GetParValue(pars, -1, "ROOM_AREA", nullptr, &area) && std::isfinite(area)) {
        // Categories are rows and stories are columns, the order RsCell reads back. With stories
        // -1 to 1 (storyCount 3), category 2 on story 1 goes to cell 2 * 3 + 2 = 8.
        const int64_t cell = int64_t{item.catIndex} * run->storyCount + (item.story - run->firstStory);
        // The story is tested as well as the cell: in that example story 2 would give cell 9,
        // which is within a larger table but belongs to category 3, story -1.
        if (item.story >= run->firstStory && item.story <= run->lastStory && cell >= 0 && cell < cells) {
          reinterpret_cast<double*>(*table)[cell] += area;
        }
      }
    }
    // Disposed outside the block above, so the handle is released even when the call fills it but
    // reports failure.
    if (pars != nullptr) tb::DisposeHandle(pars);
    ++run->groupRooms;
    ++run->runRooms;
    SpinBusyCursor();
    // The break is tested after the room has been counted, so the sums below still cover every
    // room written so far.
    if (TestUserBreak()) {
      ListOut().breakFlag = 1;
      break;
    }
  }
  // The last group has no following room to trigger its sum, so it is written here.
  if (summaries) toFile ? PutRoomGroupSumCells() : PutRoomGroupSum();
  const auto* sums = reinterpret_cast<const double*>(*table);
  if (toFile) {
    PutRoomListSumCells();
    if (RoomRunFlag(kRlAreaTablesFlag)) PutRoomAreaTableCells(sums);
  } else {
    PutRoomListSum();
    if (RoomRunFlag(kRlAreaTablesFlag)) PutRoomAreaTables(sums);
  }
  tb::DisposeHandle(table);
}

// Sets the scope of the run and lists it. The working units are saved first because the listing
// changes their decimals several times, and they are restored even when the marks could not be
// made.
void RunRoomListing(bool toFile, tb::WindowPtr textWin) {
  RoomListRun* run = gRoomListRun;
  if (run == nullptr) return;
  const UnitPrefs units = GetWorkingUnits();
  run->toFile = toFile ? 1 : 0;
  PushCursor(kWatchCursorKind);
  if (NewListMarks(1) != 0) {
    tb::SysBeep(1);
  } else {
    int16_t first = 0, last = 0;
    MarkListElems(kRoomListWinKind, -1, &first, &last);
    run->firstStory = first;
    run->lastStory = last;
    // Stories -1 to 2 give 2 + 1 + 1 = 4; a last story below the first gives 0, which stops the
    // listing later.
    run->storyCount = static_cast<int16_t>(last >= first ? last - first + 1 : 0);
    int16_t maxInd = 0;
    GetAttrMaxInd(kAttrRoomCat, &maxInd);
    // Category index 0 has a slot of its own, so a highest index of 5 needs 6 slots.
    run->catSlots = static_cast<int16_t>(maxInd > 0 ? maxInd + 1 : 1);
    // Every block asks for its room's walls: one index of the walls serves the run.
    const RoomQuantScope quantScope;
    ListMarkedRooms(textWin);
    DisposeListMarks(1);
  }
  SetWorkingUnits(units);
  if (!toFile && textWin != nullptr && ListOut().toFile == 0) UpdTextWinScrollBars(textWin, false);
  PopCursor();
}

// Rebuilds the list from the plan window, emptying an open list window rather than opening a
// second one. The run itself happens inside the plan's list context, with the list window passed
// through as the context pointer.
void RunRoomListWindow() {
  tb::WindowPtr plan = FindWin(kRlPlanWinKind);
  if (plan == nullptr) return;
  tb::WindowPtr list = FindWin(kRoomListWinKind);
  if (list != nullptr) {
    if (TextDocHandle doc = GetTextDoc(list)) ClearTextDoc(doc);
  } else {
    char fileName[64] = "", title[64] = "";
    GetWinFileName(plan, fileName, title);
    list = OpenWinOfKind(fileName, fileName, kRoomListWinKind, plan);
    if (list == nullptr) return;
  }
  tb::HiliteMenu(0);
  ActivateWin(list, true);
  RunInListContext(plan, [](void* ctx) {
    auto window = static_cast<tb::WindowPtr>(ctx);
    if (!BeginRoomListRun(window, 0)) return;
    StoreListSource(kRoomListWinKind, false);
    RunRoomListing(false, window);
    SetWinChanged(window, true);
    EndRoomListRun();
  }, list);
}

void ShowRoomListWindow() {
  tb::WindowPtr plan = FindWin(kRlPlanWinKind);
  if (plan == nullptr) return;
  tb::WindowPtr list = FindWin(kRoomListWinKind);
  // Starts as true so that the list is rebuilt unless the check in the plan's context says it is
  // current.
  bool outdated = true;
  RunInListContext(plan, [](void* ctx) { *static_cast<bool*>(ctx) = IsListOutdated(kRoomListWinKind); }, &outdated);
  if (list == nullptr || outdated) {
    RunRoomListWindow();
    return;
  }
  ActivateWin(list, true);
}

// Writes the listing to a new export file. The file is dropped if the run cannot begin; otherwise
// FinishListExportFile decides the result from the write error and the break state.
bool ExportRoomListText(const unsigned char* fileName, int16_t vRefNum, int32_t dirID) {
  tb::WindowPtr plan = FindWin(kRlPlanWinKind);
  ListExportFile file;
  if (plan == nullptr || !OpenListExportFile(fileName, vRefNum, dirID, &file)) return false;
  if (!BeginRoomListRun(nullptr, file.refNum)) {
    DropListExportFile(&file);
    return false;
  }
  RunInListContext(plan, [](void*) {
    StoreListSource(kRoomListWinKind, false);
    RunRoomListing(true, nullptr);
  }, nullptr);
  // Both results are read from the output state before EndRoomListRun closes it.
  const int16_t writeErr = ListOut().writeErr;
  const bool broken = ListOut().breakFlag != 0 || ListOut().stopped != 0;
  EndRoomListRun();
  return FinishListExportFile(&file, writeErr, broken);
}
