// The listing state of the area calculation (window kind 23): how its rooms are chosen, the state a
// result was made from, and the marking of the rooms to calculate. The quantity listings (kinds 37
// and 38) are not built yet: for them the calls below answer "out of date" and mark nothing.
#pragma once

#include <cstdint>
#include <vector>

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
