/*
 * Edits the stories of the plan on a working copy and records each step in the caller's edits
 * handle; the plan itself is only read. Rows are loaded from the plan, changed by the insert,
 * delete, cut, paste and field actions, and shown in a list that runs from the top story down. A
 * story's height is not stored but is the distance to the level of the next row, so one extra row
 * carries the top level. Typed fields wait in a queue and are taken before a button's action runs.
 * The dialog and the direct insertion share one state, reset for each run.
 */
#include "dialogs/story_dialog.h"

#include <cstdio>
#include <cstring>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/locale_settings.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/reserve_block.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "settings/default_settings.h"

namespace {

// Items of dialog 1217.
enum : int16_t {
  kNumberItem = 9,
  kNameItem = 10,
  kLevelItem = 11,
  kHeightItem = 12,
  kStoryList = 13,
  kInsertAbove = 14,
  kInsertBelow = 15,
  kDeleteItem = 16,
  kCutItem = 17,
  kCopyItem = 18,
  kPasteItem = 19,
  kClearItem = 20,
  kFirstBox = 21,
  kLastBox = 32,
  kAllBoxes = 33,
  kBlankItem = 37,
  kLogList = 38,
};
constexpr int16_t kRowHeight = 14;
// The lower limit for the level of the first story, which has no story beneath it to limit it.
constexpr double kLowestLevel = -100.0;
constexpr size_t kNameRoom = 26;  // 25 characters and the terminator

// One row of the working copy: a story from first to last, then the top level.
struct StoryRow {
  double level;
  char name[kNameRoom];
  // Decides whether a later delete, cut or clear removes contents of the plan; a story that is
  // already empty does not count.
  uint8_t emptied;  // the story is new, or its contents were cut or cleared here
};

// The element kinds each check box's group pastes.
constexpr int16_t kBoxKinds[12][12] = {
    {1, 2, 3, 55, 21, 56, 52, 7, 8, 4, 5, 0},
    {10, 0},
    {11, 12, 0},
    {13, 14, 15, 16, 17, 0},
    {20, 35, 53, 46, 19, 50, 0},
    {22, 23, 47, 33, 18, 0},
    {54, 40, 0},
    {25, 26, 0},
    {27, 28, 29, 30, 44, 9, 0},
    {31, 0},
    {32, 0},
    {39, 0},
};

// The state of one run of the dialog (or of InsertStoryNow).
struct StoryDlgState {
  // Story indexes may be negative; first stands at row 0 of the working copy.
  int16_t first = 0;
  int16_t last = 0;
  int16_t current = 0;
  int16_t logCount = 0;
  int16_t editCount = 0;
  // Owned by the run and freed in EndRun, unlike edits, which belongs to the caller and is only
  // added to.
  tb::Handle rows = nullptr;
  tb::Handle edits = nullptr;
  tb::ListHandle storyList = nullptr;
  tb::ListHandle logList = nullptr;
  // The story that a paste would take: an index, kNoSource for none, or kHeldSource once the
  // copied story was cut, cleared or deleted. Inserting and deleting renumber an index kept here.
  int16_t source = kNoSource;
  // Set once a story that still had its contents is cut, cleared or deleted; after OK it leads to
  // the caution alert.
  bool removedContents = false;
  // False for InsertStoryNow, where there are no dialog items to read.
  bool inDialog = false;
};
StoryDlgState gS;
// Kept apart from gS, which EndRun resets, so that the result of a run can still be asked for
// afterwards.
int16_t gLastSource = kNoSource;
bool gLastRemoved = false;

// One more than the number of stories, because of the top level row.
int32_t RowCount() { return GetHdlSize(gS.rows) / static_cast<int32_t>(sizeof(StoryRow)); }

// An index outside the rows gives the nearest row, so last + 1 and beyond reach the top level. The
// pointer goes into the handle and must not be kept across a resize.
StoryRow* RowAt(int16_t story) {
  int32_t i = story - gS.first;
  if (i < 0) i = 0;
  if (i >= RowCount()) i = RowCount() - 1;
  return reinterpret_cast<StoryRow*>(*gS.rows) + i;
}

// level(i): the row of i limited to first .. last + 1.
double Level(int16_t story) { return RowAt(story)->level; }

void AddToLevels(int16_t from, int16_t to, double d) {
  // Counted in 32 bits, so an upper end of 32767 cannot wrap. The top level row, last + 1, is
  // included.
  for (int32_t s = from; s <= to; ++s) {
    if (s < gS.first || s > gS.last + 1) continue;
    RowAt(static_cast<int16_t>(s))->level += d;
  }
}

// The working copy from the floor plan's stories; false when the story list is unsound or memory
// can't be had. The loops are bounded by the size of the entries handle.
bool LoadRows() {
  const StoryInfo& info = PlanStoryInfo();
  if (!IsStoryListSound(info) || info.first > info.last) return false;
  // Stories -1 to 2 give 2 + 1 + 2 = 5 rows: four stories and the top level.
  const int32_t count = info.last - info.first + 2;
  gS.rows = NewHdlClear(count * static_cast<int32_t>(sizeof(StoryRow)));
  if (gS.rows == nullptr) return false;
  gS.first = info.first;
  gS.last = info.last;
  gS.current = info.current < info.first ? info.first : info.current > info.last ? info.last : info.current;
  for (int32_t k = 0; k < count; ++k) {
    StoryEntry e{};
    if (!GetStoryEntry(info, static_cast<int16_t>(info.first + k), &e)) {
      // The callers return without EndRun when loading fails, so the rows are freed here.
      KillHdl(&gS.rows);
      return false;
    }
    StoryRow* row = reinterpret_cast<StoryRow*>(*gS.rows) + k;
    row->level = e.level;
    std::memset(row->name, 0, sizeof row->name);
    // Copies at most 25 characters and stops at the end of the source field, which need not be
    // terminated.
    std::memcpy(row->name, e.name, strnlen(e.name, sizeof e.name < kNameRoom ? sizeof e.name : kNameRoom - 1));
    row->name[kNameRoom - 1] = 0;
    row->emptied = 0;
  }
  return true;
}

// A new row at position index (from first), keeping the level of the row it displaced; false when
// the rows can't grow.
bool InsertRow(int16_t atStory) {
  const int32_t count = RowCount();
  int32_t at = atStory - gS.first;
  if (at < 0) at = 0;
  // The new row goes at the top level row at the latest, so there is a displaced row to take the
  // level from.
  if (at > count - 1) at = count - 1;
  // The resize may move the block, so the row pointer is taken after it.
  if (SetHandleSizeErr(gS.rows, (count + 1) * static_cast<int32_t>(sizeof(StoryRow))) != 0) return false;
  StoryRow* rows = reinterpret_cast<StoryRow*>(*gS.rows);
  std::memmove(rows + at + 1, rows + at, static_cast<size_t>(count - at) * sizeof(StoryRow));
  StoryRow& row = rows[at];
  // Sharing the displaced row's level, the new story has height 0 until InsertStory moves the rows
  // above or below it.
  row.level = rows[at + 1].level;
  std::memset(row.name, 0, sizeof row.name);
  row.emptied = 1;
  return true;
}

void RemoveRow(int16_t story) {
  const int32_t count = RowCount();
  const int32_t at = story - gS.first;
  // The last row is the top level and is never removed.
  if (at < 0 || at >= count - 1) return;
  StoryRow* rows = reinterpret_cast<StoryRow*>(*gS.rows);
  std::memmove(rows + at, rows + at + 1, static_cast<size_t>(count - at - 1) * sizeof(StoryRow));
  ShrinkHdl(gS.rows, (count - 1) * static_cast<int32_t>(sizeof(StoryRow)));
}

double DefaultHeight() { return DefaultStoryHeight(); }

void DefaultName(int16_t kind, int16_t story, char* out) {
  int16_t n = 0;
  // The number 0 is never given: above story 2 the name is "story #3", below story 0 it is "story
  // #-1". The buffer must hold 32 characters.
  if (kind == kStoryEditInsertAbove) n = story >= 0 ? static_cast<int16_t>(story + 1) : story;
  else n = story > 0 ? story : static_cast<int16_t>(story - 1);
  std::snprintf(out, 32, "story #%d", n);
}

TypeSet BoxTypeSet() {
  TypeSet set{};
  EmptyTypeSet(&set);
  for (int16_t box = kFirstBox; box <= kLastBox; ++box) {
    // Without the dialog there are no boxes to ask, so the kinds of each group are taken.
    if (gS.inDialog && GetDItemValue(box) == 0) continue;
    for (int16_t kind : kBoxKinds[box - kFirstBox]) {
      // A group's kinds end at the first 0.
      if (kind == 0) break;
      AddToTypeSet(&set, kind);
    }
  }
  return set;
}

// ---- The lists ----

void SetStoryListRows(int16_t from, int16_t to) {
  if (gS.storyList == nullptr) return;
  const int16_t rows = (**gS.storyList).dataBounds.bottom;
  for (int32_t i = from; i <= to; ++i) {
    // The top story is row 0: with last at 3, story 1 is row 2. Callers may pass last + 1; the
    // test below skips it, as the top level has no row in the list.
    const int32_t row = gS.last - i;
    if (row < 0 || row >= rows || i < gS.first || i > gS.last) continue;
    const auto s = static_cast<int16_t>(i);
    char level[64] = "", height[64] = "", text[256];
    LengthToStr(false, level, Level(s));
    LengthToStr(false, height, Level(static_cast<int16_t>(s + 1)) - Level(s));
    const StoryRow* r = RowAt(s);
    // The mark stands before stories that still have their contents; an emptied one gets a space.
    // Tabs separate the columns.
    std::snprintf(text, sizeof text, "%c%c%d%c%s%c%s%c%s", r->emptied == 0 ? ListMarkChar() : ' ', '\t',
                  StoryDispNum(s), '\t', r->name, '\t', level, '\t', height);
    tb::LSetCell(text, static_cast<int16_t>(std::strlen(text)), tb::Cell{static_cast<int16_t>(row), 0}, gS.storyList);
  }
}

void SelectCurrentRow() {
  if (gS.storyList == nullptr) return;
  tb::Cell c{0, 0};
  // LGetSelect searches from the cell on, so the row is advanced after each one that is cleared.
  while (tb::LGetSelect(tb::kTrue, &c, gS.storyList)) {
    tb::LSetSelect(tb::kFalse, c, gS.storyList);
    c.v = static_cast<int16_t>(c.v + 1);
  }
  const tb::Cell row{static_cast<int16_t>(gS.last - gS.current), 0};
  tb::LSetSelect(tb::kTrue, row, gS.storyList);
  tb::LAutoScroll(gS.storyList);
  // The dialog layer keeps its own note of the selected row, which has to follow a selection made
  // by code.
  if (DlgItemRec* rec = DItemRec(kStoryList); rec != nullptr) rec->listSel = row.v;
}

void AddLogRow(int16_t kind) {
  if (gS.logList == nullptr) return;
  char word[256] = "", text[300];
  // The words lie in the string list in the order of the edit kinds, 13 places lower.
  GetIndStr(word, kStoryTextList, static_cast<int16_t>(kind - 13));
  std::snprintf(text, sizeof text, "%s%d", word, StoryDispNum(gS.current));
  const int16_t row = tb::LAddRow(1, (**gS.logList).dataBounds.bottom, gS.logList);
  tb::LSetCell(text, static_cast<int16_t>(std::strlen(text)), tb::Cell{row, 0}, gS.logList);
  // A count far beyond the list's length scrolls to its end, where the new row is.
  tb::LScroll(0, 32767, gS.logList);
  ++gS.logCount;
}

// ---- Recording ----

void AddStoryEdit(int16_t kind, double d, bool log) {
  // Appends one record for the current story. It has to be called while gS.current is still the
  // story the action started from, and for a rename after the new name is in the row.
  const int32_t size = GetHdlSize(gS.edits);
  if (SetHandleSizeErr(gS.edits, size + static_cast<int32_t>(sizeof(StoryEdit))) != 0) {
    Beep(1);
    return;
  }
  // Cleared first, so the data bytes a kind does not use are 0.
  StoryEdit e{};
  e.kind = kind;
  e.story = gS.current;
  switch (kind) {
    case kStoryEditRename: std::memcpy(e.data, RowAt(gS.current)->name, kNameRoom); break;
    case kStoryEditLevel:
    case kStoryEditHeight: std::memcpy(e.data, &d, sizeof d); break;
    case kStoryEditInsertAbove:
    // An insertion carries the default name of the new story; the height passed in d is not
    // recorded.
    case kStoryEditInsertBelow: {
      char name[32];
      DefaultName(kind, gS.current, name);
      std::memcpy(e.data, name, sizeof name);
      break;
    }
    case kStoryEditPaste: {
      // The boxes are read now, so a later change of them does not alter this paste.
      const TypeSet set = BoxTypeSet();
      std::memcpy(e.data, &set, sizeof set);
      break;
    }
    default: break;
  }
  std::memcpy(*gS.edits + size, &e, sizeof e);
  ++gS.editCount;
  if (log && kind >= kStoryEditInsertAbove) AddLogRow(kind);
}

// ---- Showing the current story ----

void SetLevelItems() {
  // A level stays between those of the neighbouring stories. The limits are set before the value,
  // because they differ from story to story.
  SetDItemMin(kLevelItem, gS.current > gS.first ? Level(static_cast<int16_t>(gS.current - 1)) : kLowestLevel);
  SetDItemMax(kLevelItem, Level(static_cast<int16_t>(gS.current + 1)));
  SetDItemValue(kLevelItem, false, Level(gS.current));
  SetDItemValue(kHeightItem, false, Level(static_cast<int16_t>(gS.current + 1)) - Level(gS.current));
}

void ShowCurrStory() {
  char text[32];
  std::snprintf(text, sizeof text, "%d", StoryDispNum(gS.current));
  SetDItemText(kNumberItem, text);
  SetDItemText(kNameItem, RowAt(gS.current)->name);
  SetLevelItems();
  tb::SelectDialogItemText(GetCurrDlgWin(), kLevelItem, 0, 100);
}

// ---- The structural actions, shared with InsertStoryNow ----

// The steps of an insertion above (1) or below (-1) the current story; the new story's index, or
// kNoSource when the rows can't grow.
int16_t InsertStory(int16_t direction, double h) {
  const int16_t cur = gS.current;
  if (direction == 1) {
    if (!InsertRow(static_cast<int16_t>(cur + 1))) return kNoSource;
    // From story -1 up, the stories above are pushed up and last grows. With stories -1 to 1,
    // current 0 and h = 3, the new story is 1 at the old level of story 1, which becomes story 2
    // and rises by 3 with the top level.
    if (cur >= -1) {
      ++gS.last;
      AddToLevels(static_cast<int16_t>(cur + 2), static_cast<int16_t>(gS.last + 1), h);
      // The copied story has moved up one index, and the source must follow it.
      if (gS.inDialog && gS.source > cur) ++gS.source;
      return static_cast<int16_t>(cur + 1);
    }
    // Lower down, what lies above stays put. With current -2, the old -2 becomes -3 and the new
    // story is -2; it and the stories below sink by h.
    --gS.first;
    AddToLevels(gS.first, cur, -h);
    if (gS.inDialog && gS.source > kNoSource && gS.source <= cur) --gS.source;
    return cur;
  }
  if (!InsertRow(cur)) return kNoSource;
  // Above story 0 the new story takes the current index, and the old current story and those above
  // it move up by one index and by h.
  if (cur > 0) {
    ++gS.last;
    AddToLevels(static_cast<int16_t>(cur + 1), static_cast<int16_t>(gS.last + 1), h);
    if (gS.inDialog && gS.source >= cur) ++gS.source;
    return cur;
  }
  // At story 0 or below the current story keeps its index and level. Below story 0 the new one is
  // -1, and it sinks by h together with the stories beneath.
  --gS.first;
  AddToLevels(gS.first, static_cast<int16_t>(cur - 1), -h);
  if (gS.inDialog && gS.source > kNoSource && gS.source < cur) --gS.source;
  return static_cast<int16_t>(cur - 1);
}

// The refreshed rows after an insertion (the list already holds the new row).
void RefreshAfterInsert(int16_t direction, int16_t oldCurrent) {
  if (direction == 1) {
    // Follows the same split as InsertStory: the rows rewritten are those whose index or level
    // changed, the new one among them.
    if (oldCurrent >= -1) SetStoryListRows(static_cast<int16_t>(oldCurrent + 1), static_cast<int16_t>(gS.last + 1));
    else SetStoryListRows(gS.first, oldCurrent);
  } else {
    if (oldCurrent > 0) SetStoryListRows(oldCurrent, static_cast<int16_t>(gS.last + 1));
    else SetStoryListRows(gS.first, static_cast<int16_t>(oldCurrent - 1));
  }
}

// Items 14 and 15; false when the dialog must end (the rows can't grow).
bool DoInsert(int16_t direction) {
  const double h = DefaultHeight();
  const int16_t old = gS.current;
  // The list row goes at the current story's row (above it) or below it.
  const int16_t listRow = static_cast<int16_t>(gS.last - old + (direction == 1 ? 0 : 1));
  const int16_t made = InsertStory(direction, h);
  if (made == kNoSource) return false;
  if (gS.storyList != nullptr) {
    tb::LDoDraw(tb::kFalse, gS.storyList);
    tb::LAddRow(1, listRow, gS.storyList);
  }
  RefreshAfterInsert(direction, old);
  // Recorded before gS.current moves to the new story, since the edit names the story it was
  // inserted next to.
  AddStoryEdit(direction == 1 ? kStoryEditInsertAbove : kStoryEditInsertBelow, h, true);
  gS.current = made;
  if (gS.storyList != nullptr) {
    tb::LDoDraw(tb::kTrue, gS.storyList);
    SelectCurrentRow();
    InvalDItem(kStoryList);
  }
  ShowCurrStory();
  return true;
}

void DoDelete() {
  // The last remaining story cannot be deleted.
  if (gS.last <= gS.first) return;
  const int16_t cur = gS.current;
  if (RowAt(cur)->emptied == 0) gS.removedContents = true;
  if (gS.storyList != nullptr) tb::LDelRow(1, static_cast<int16_t>(gS.last - cur), gS.storyList);
  // Taken before the row goes, because the height needs this row and the next one.
  const double h = Level(static_cast<int16_t>(cur + 1)) - Level(cur);
  RemoveRow(cur);
  // The stories above close the gap: with last at 2, deleting story 1 of height 3 turns story 2
  // into story 1, 3 lower. In the other case the stories below move up by one index and by h.
  if (cur >= 0 && gS.last > 0) {
    if (gS.source > cur) --gS.source;
    else if (gS.source == cur) gS.source = kHeldSource;
    --gS.last;
    AddToLevels(cur, static_cast<int16_t>(gS.last + 1), -h);
    SetStoryListRows(cur, gS.last);
  } else {
    // kNoSource sorts below the real indexes, so it has to be kept out of the renumbering.
    if (gS.source > kNoSource) {
      if (gS.source < cur) ++gS.source;
      else if (gS.source == cur) gS.source = kHeldSource;
    }
    ++gS.first;
    AddToLevels(gS.first, cur, h);
    SetStoryListRows(gS.first, cur);
  }
  // Recorded with the index the story had; only then is gS.current brought back into range.
  AddStoryEdit(kStoryEditDelete, h, true);
  if (gS.current < gS.first) gS.current = gS.first;
  if (gS.current > gS.last) gS.current = gS.last;
  SelectCurrentRow();
  InvalDItem(kStoryList);
  ShowCurrStory();
}

// ---- The pending field changes ----

void TakeName() {
  char text[256] = "";
  GetDItemText(kNameItem, text);
  text[kNameRoom - 1] = 0;  // the field holds 25 characters; a longer text is never stored
  StoryRow* row = RowAt(gS.current);
  // An unchanged name adds no edit, so taking the field twice records one rename at most.
  if (std::strncmp(row->name, text, kNameRoom) == 0) return;
  std::memset(row->name, 0, sizeof row->name);
  std::memcpy(row->name, text, std::strlen(text));
  SetStoryListRows(gS.current, gS.current);
  AddStoryEdit(kStoryEditRename, 0, false);
}

void TakeLevel() {
  // The edit records the difference, not the new level. Raising a story from 3.0 to 3.5 records
  // 0.5, makes it 0.5 lower in height and the story below 0.5 higher.
  const double d = GetDItemValue(kLevelItem) - Level(gS.current);
  if (d == 0) return;
  RowAt(gS.current)->level += d;
  // The story below is rewritten too, since its height ends at this level.
  SetStoryListRows(gS.current > gS.first ? static_cast<int16_t>(gS.current - 1) : gS.current, gS.current);
  AddStoryEdit(kStoryEditLevel, d, false);
  SetLevelItems();
}

void TakeHeight() {
  double d = GetDItemValue(kHeightItem) - (Level(static_cast<int16_t>(gS.current + 1)) - Level(gS.current));
  if (d == 0) return;
  // From story 0 up the floor stays and what lies above moves. Below 0 the upper edge stays and
  // the story sinks with those beneath it: story -1 going from height 3 to 4 lowers the levels by
  // 1, and -1 is what gets recorded.
  if (gS.current >= 0) {
    AddToLevels(static_cast<int16_t>(gS.current + 1), static_cast<int16_t>(gS.last + 1), d);
    SetStoryListRows(gS.current, gS.last);
  } else {
    d = -d;
    AddToLevels(gS.first, gS.current, d);
    SetStoryListRows(gS.first, gS.current);
  }
  SetLevelItems();
  AddStoryEdit(kStoryEditHeight, d, false);
}

// Works off the fields queued by PushPendingItem. It must run before gS.current changes, or a
// typed value would go to another story.
void TakePendingItems() {
  int16_t item = 0;
  while (PopPendingItem(&item)) {
    if (item == kNameItem) TakeName();
    else if (item == kLevelItem) TakeLevel();
    else if (item == kHeightItem) TakeHeight();
  }
  ClearPendingItems();
}

void MakeStoryLists() {
  NewDItemList(kStoryList, static_cast<int16_t>(gS.last - gS.first + 1), 0, kRowHeight, true, true, false,
               &gS.storyList);
  NewDItemList(kLogList, 0, 0, kRowHeight, true, false, false, &gS.logList);
  SetStoryListRows(gS.first, gS.last);
  SelectCurrentRow();
}

void DimItems() {
  // A story cannot be pasted onto itself, and without a source there is nothing to paste.
  GrayDItem(kPasteItem, gS.source == kNoSource || gS.source == gS.current);
  GrayDItem(kDeleteItem, gS.last <= gS.first);
  const uint8_t share = GetCoreHooks().shareMode();
  // A visitor of a shared project, and a member while the member restrictions hold, look only.
  GrayDItem(1, share == 'V' || (share == kShareModeMember && GetCoreHooks().memberOverride() == 0));
}

void AllBoxes() {
  // The first box decides for the whole group: if it is on, the boxes are turned off, else on.
  const bool on = GetDItemValue(kFirstBox) != 0;
  for (int16_t box = kFirstBox; box <= kLastBox; ++box) SetDItemValue(box, false, on ? 0 : 1);
  // Item 31 stays on, so that the rule of at least one box holds here too; KeepOneBox has already
  // run for this event.
  if (on) SetDItemValue(31, false, 1);
}

// The boxes as they were before the last event: the one the user turned off is found by comparing.
uint16_t BoxBits() {
  uint16_t bits = 0;
  for (int16_t b = kFirstBox; b <= kLastBox; ++b) {
    // Bit 0 stands for item 21 and bit 11 for item 32.
    if (GetDItemValue(b) != 0) bits = static_cast<uint16_t>(bits | (1u << (b - kFirstBox)));
  }
  return bits;
}

// The last box that is on may not be turned off: a beep, and it is on again.
void KeepOneBox(uint16_t before) {
  if (BoxBits() != 0) return;
  // One click turns off one box, so when none is left the first bit set in before is the box just
  // clicked.
  for (int16_t b = kFirstBox; b <= kLastBox; ++b) {
    if ((before & (1u << (b - kFirstBox))) == 0) continue;
    Beep(1);
    SetDItemValue(b, false, 1);
    return;
  }
}

void ClickedList() {
  tb::Cell c{0, 0};
  int16_t now = gS.first;
  if (tb::LGetSelect(tb::kTrue, &c, gS.storyList)) {
    // The reverse of the row order used when the list is filled: row 0 is the last story.
    now = static_cast<int16_t>(gS.last - c.v);
  } else {
    gS.current = gS.first;
    SelectCurrentRow();
  }
  if (now < gS.first) now = gS.first;
  if (now > gS.last) now = gS.last;
  if (now != gS.current) {
    gS.current = now;
    ShowCurrStory();
  }
}

void EndRun() {
  // Saved before the state is reset. The edits handle is not freed, as it is the caller's.
  gLastSource = gS.source;
  gLastRemoved = gS.removedContents;
  KillHdl(&gS.rows);
  gS = StoryDlgState{};
}

}  // namespace

// Each turn of the loop dims the items, waits for a hit, takes the typed fields and then performs
// the action. The edits handle keeps its records after Cancel as well, so they count only when the
// result is true.
bool DoStorySettingsDlg(tb::Handle edits, int16_t* outCurrent) {
  if (edits == nullptr || outCurrent == nullptr) return false;
  gS = StoryDlgState{};
  gS.edits = edits;
  if (!LoadRows()) return false;
  if (OpenDlg(kStoryDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    EndRun();
    return false;
  }
  gS.inDialog = true;
  for (int16_t box = kFirstBox; box <= kLastBox; ++box) SetDItemValue(box, false, 1);
  ClearPendingItems();
  MakeStoryLists();
  ShowCurrStory();
  SetDItemProc(kNameItem, PushPendingItem);
  SetDItemProc(kLevelItem, PushPendingItem);
  SetDItemProc(kHeightItem, PushPendingItem);
  ShowDlg();
  int16_t hit = 0;
  bool failed = false;
  do {
    DimItems();
    // Noted before the event, so KeepOneBox can tell which box was just turned off.
    const uint16_t boxes = BoxBits();
    tb::ModalDialog(GetDlgFilter(), &hit);
    KeepOneBox(boxes);
    // Runs for OK too, so a value typed last is recorded before the dialog closes.
    TakePendingItems();
    switch (hit) {
      case kNameItem: TakeName(); break;
      case kStoryList: ClickedList(); break;
      case kInsertAbove:
      case kInsertBelow:
        if (!DoInsert(hit == kInsertAbove ? 1 : -1)) failed = true;
        break;
      case kDeleteItem: DoDelete(); break;
      case kCutItem:
        // The flag is tested before the story is marked empty in the next line; in the other order
        // no removal would ever be noticed.
        if (RowAt(gS.current)->emptied == 0) gS.removedContents = true;
        RowAt(gS.current)->emptied = 1;
        gS.source = kHeldSource;
        SetStoryListRows(gS.current, gS.current);
        AddStoryEdit(kStoryEditCut, 0, true);
        break;
      case kCopyItem:
        gS.source = gS.current;
        AddStoryEdit(kStoryEditCopy, 0, true);
        break;
      case kPasteItem:
        // The same condition that dims the item is tested again, so a paste without a usable
        // source records nothing.
        if (gS.source == kNoSource || gS.source == gS.current) break;
        RowAt(gS.current)->emptied = 0;
        SetStoryListRows(gS.current, gS.current);
        AddStoryEdit(kStoryEditPaste, 0, true);
        break;
      case kClearItem:
        if (RowAt(gS.current)->emptied == 0) gS.removedContents = true;
        RowAt(gS.current)->emptied = 1;
        // The copy referred to this story, whose contents are now cleared; the source becomes the
        // held one.
        if (gS.source == gS.current) gS.source = kHeldSource;
        SetStoryListRows(gS.current, gS.current);
        AddStoryEdit(kStoryEditClear, 0, true);
        break;
      case kAllBoxes: AllBoxes(); break;
      default: break;
    }
  } while (hit != 1 && hit != 2 && !failed);
  if (hit == 1 && !failed) {
    *outCurrent = gS.current < gS.first ? gS.first : gS.current > gS.last ? gS.last : gS.current;
  }
  CloseDlg();
  // Read before EndRun, which resets the state.
  const bool removed = gS.removedContents;
  EndRun();
  if (failed || hit != 1) return false;
  if (removed) {
    SetSysDlgOpen();
    // Asked after the dialog has closed. An answer other than item 1 gives false, just as Cancel
    // does.
    const int16_t answer = CautionAlertId(kStoryRemoveAlert);
    ClearSysDlgOpen();
    return answer == 1;
  }
  return true;
}

// Makes the same insertion as the dialog's buttons, next to the plan's current story, and adds a
// single edit. No lists exist here, so nothing is drawn or logged.
bool InsertStoryNow(int16_t direction, tb::Handle edits, int16_t* outCurrent) {
  if (direction != 1 && direction != -1) return false;
  if (edits == nullptr || outCurrent == nullptr) return false;
  gS = StoryDlgState{};
  gS.edits = edits;
  if (!LoadRows()) return false;
  const double h = DefaultHeight();
  const int16_t made = InsertStory(direction, h);
  if (made == kNoSource) {
    EndRun();
    return false;
  }
  // gS.current is still the starting story here, which is the one the edit must name; the new one
  // goes out through outCurrent.
  AddStoryEdit(direction == 1 ? kStoryEditInsertAbove : kStoryEditInsertBelow, h, false);
  *outCurrent = made < gS.first ? gS.first : made > gS.last ? gS.last : made;
  EndRun();
  return true;
}

// These two give the result of the last run that reached EndRun; a run that could not load its
// rows leaves them unchanged.
int16_t LastStoryDlgSource() { return gLastSource; }
bool LastStoryDlgRemoved() { return gLastRemoved; }
