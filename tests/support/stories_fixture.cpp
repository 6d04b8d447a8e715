/*
 * Gives each test an empty story list and default settings, and undoes what the test left in the
 * program's global state. MakeStories replaces the current list, which Entry then reads and
 * AddOn's elements refer to by story number. The base fixture is set up first and torn down last,
 * so it is there for the whole clean-up.
 */
#include "stories_fixture.h"

#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/memory_blocks.h"
#include "database/record_store.h"
#include "edit/story_settings.h"
#include "database/settings_values.h"
#include "settings/default_settings.h"
#include "settings/plan_settings.h"
#include "shared/share_services.h"
#include "database/shell_services.h"
#include "shell/main_loop.h"

void StoriesFixture::SetUp() {
  UndoFixture::SetUp();
  ResetToolDefaults();
  InstallDbSettingsHooks();
  ResetStoryOps();
  CurStoryInfo() = StoryInfo{};
  SavedPlanStoryInfo() = StoryInfo{};
}

void StoriesFixture::TearDown() {
  // Both infos may hold the same handle, which must be freed only once.
  if (SavedPlanStoryInfo().entries != CurStoryInfo().entries) KillHandle(&SavedPlanStoryInfo().entries);
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
  SavedPlanStoryInfo() = StoryInfo{};
  ResetStoryOps();
  SetStorySettingsProcs(StorySettingsProcs{});
  SetStoryHooks(StoryHooks{nullptr, nullptr});
  SetStoryNumbering(false);
  DisposeStoryFieldTables();
  ResetToolDefaults();
  ResetDbSettingsHooks();
  ResetShareState();
  ClearUserBreak();
  UndoFixture::TearDown();
}

void StoriesFixture::MakeStories(int16_t first, int16_t last) {
  StoryInfo& info = CurStoryInfo();
  KillHandle(&info.entries);
  info = StoryInfo{};
  info.first = first;
  info.last = last;
  // One entry more than there are stories, for the top: -1 to 2 gives 5 entries at levels -3, 0,
  // 3, 6 and 9, with keys 1 to 4 and kNoStory, and lastKey 4.
  int32_t n = last - first + 2;
  ASSERT_EQ(NewHandleClearErr(&info.entries, n * kStoryEntrySize), 0);
  for (int32_t k = 0; k < n; ++k) {
    StoryEntry e{};
    e.level = 3.0 * (first + k);
    e.key = k + 1 < n ? static_cast<int16_t>(k + 1) : kNoStory;
    ASSERT_TRUE(PutStoryEntry(info, static_cast<int16_t>(first + k), e));
  }
  info.lastKey = static_cast<int16_t>(n - 1);
}

StoryEntry StoriesFixture::Entry(int16_t story) {
  StoryEntry e{};
  EXPECT_TRUE(GetStoryEntry(CurStoryInfo(), story, &e)) << "story " << story;
  return e;
}

// An index of 0 means no element was made, so there is no record to set.
int32_t StoriesFixture::AddOn(ElemTypeCode type, int16_t story) {
  int32_t ind = AddElem(type);
  if (ind != 0) GetElemRec(type, ind)->story = story;
  return ind;
}
