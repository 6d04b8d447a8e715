// The scope of the result windows: which elements a listing or a calculation covers (the selection,
// the marquee area or a range of stories), what each window's contents were made from, whether they
// are out of date, and the marking of the covered elements in the listing's mark arrays (the
// selected-flag arrays of database/selection.h, NewListMarks).
//
// The element listing (window kind 37) and the room listing (38) keep their source in `ListSource`:
// a mode (1 stories, 2 selection, 3 marquee), a plan-changed and a selection-changed flag (set by
// the change log, the undo and the selection through database/change_notify.h), a copy of the
// settings and the marquee box. The area calculation (kind 23) keeps its own state below.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "listing/list_settings.h"
#include "platform/toolbox/types.h"

constexpr int16_t kSourceStories = 1;
constexpr int16_t kSourceSelection = 2;
constexpr int16_t kSourceMarquee = 3;

struct ListSourceElems {
  int16_t mode;
  uint8_t planChanged;
  uint8_t selChanged;
  ListSettings sets;
  Box marquee;
};
struct ListSourceRooms {
  int16_t mode;
  uint8_t planChanged;
  uint8_t selChanged;
  tb::Handle filter;  // int16 room categories, or none
  RoomListOpts sets;
  Box marquee;
};
struct ListSource {
  ListSourceElems elems;  // kind 37
  ListSourceRooms rooms;  // kind 38
  ListSourceRooms calc;   // kind 23
};
// The record lives from start-up to quit (nil before and after, or when it could not be had).
bool NewListSource();
void DisposeListSource();
ListSource* GetListSource();

// True when the plan window's selection list holds an element the window kind lists (kind 37:
// walls, openings, objects, lamps, slabs, roofs, Wall2s, fills, columns; other kinds: rooms).
bool SelHasListElems(int16_t winKind);
// The scope mode (selection, else marquee, else stories); unless queryOnly it is stored with the
// settings and the marquee box in the kind's section (kinds 37, 38 and 23; others store nothing and
// answer 0).
int16_t StoreListSource(int16_t winKind, bool queryOnly);
// True when the kind's window is missing or its contents were made from another scope, other
// settings, another selection or another marquee than the current ones, or the plan changed since.
bool IsListOutdated(int16_t winKind);
// Marks the elements the kind covers (mode below 0: the stored mode) and gives the story range used.
void MarkListElems(int16_t winKind, int16_t mode, int16_t* fromStory, int16_t* toStory);
void MarkSelListElems(int16_t winKind);
void MarkStoryListElems(int16_t winKind, int16_t fromStory, int16_t toStory);
// Closing a result window: its section goes back to the stories (mode 1), the selection flag clear.
void ForgetListSource(int16_t winKind);
// The change log, the undo and the selection reach the record through these (installed at start-up).
void InstallListSourceHooks();

// How the area calculation chooses its rooms: the rooms of the selection, the rooms inside the
// marquee, or the rooms of a range of stories.
constexpr int16_t kListBySelection = 1;
constexpr int16_t kListByMarquee = 2;
constexpr int16_t kListByStories = 3;

struct AreaCalcListSettings {
  int16_t mode = kListBySelection;
  int16_t firstStory = 0;   // the story range of kListByStories (clamped to the stories there are)
  int16_t lastStory = 0;
  bool marqueeCurStoryOnly = true;
  // The room categories (attribute indices) whose rooms are calculated; with allCategories every
  // category, also one made later.
  bool allCategories = true;
  std::vector<int16_t> categories;
};
AreaCalcListSettings& AreaCalcListSets();

// True when the window of the kind is missing or the state its result was made from (mode,
// selection, marquee, story) differs from the current one.
bool IsListWinOutdated(int16_t kind);
// Remembers the current state for the kind (unused: 0).
void RememberListState(int16_t kind, int16_t unused);
// Marks the rooms the kind lists: marks[i] = 1 for room i (1 .. count - 1). mode -1: the stored
// mode. False when nothing could be marked (another kind, or no marks).
bool MarkListedElems(int16_t kind, int16_t mode, uint8_t* marks, int32_t count);

// Fills the area calculation's listing hooks (at start-up).
void InstallAreaCalcListHooks();
