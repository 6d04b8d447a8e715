// Read-only questions about stories: levels, the current story, the numbers shown to the user, the
// story with a key, story names, and whether a story may be edited in a shared project.
//
// Two StoryInfo records are asked: the floor plan's, and the front one, which is the floor plan's
// while the front window is the floor plan and otherwise that of the database in use (the front
// section or elevation view's). Story numbers from 15000 on are section and elevation windows.
#pragma once

#include <cstdint>

constexpr int16_t kStoryNameList = 504;
constexpr int16_t kStoryNameDefaultItem = 3;
constexpr int16_t kNationalSettingsList = 529;
constexpr int16_t kStoryNumberingItem = 2;
constexpr int16_t kShareTextList = 553;
constexpr int16_t kMemberUnknownItem = 13;
constexpr int16_t kSectionReservedItem = 14;
constexpr int16_t kSectionOwnerItem = 15;
constexpr int16_t kStoryReservedItem = 18;

// The notes shown to the user and the member names come through the core's hooks (noteAlertIndPlain,
// getMemberName); a member without a name is shown by the unknown-member text.

// The story numbering flag: set, the stories from 0 up are shown one higher (the ground floor is 1).
// InitStoryNumbering reads it from the national settings.
void InitStoryNumbering();
bool StoryNumbering();
void SetStoryNumbering(bool on);

double GetStoryLevel(int16_t story);      // the floor plan's; story last + 1 is the top level
double GetViewStoryLevel(int16_t story);  // the front StoryInfo's
double GetCurStoryLevel();
int16_t GetViewLastStory();  // the front StoryInfo's highest story
int16_t GetCurStory();
int32_t GetPlanStoryData();  // slab linked to the floor plan's current story, 0 none
int32_t GetCurStoryData();

int16_t StoryDispNum(int16_t story);
int16_t CurStoryDispNum();
int16_t StoryFromDispNum(int16_t shown);

// The first story of the front StoryInfo with the key; -31000 when none.
int16_t FindStoryByKey(int16_t key);

// The story's name (name and numText hold 256 bytes; numText may be null) and its shown number as
// text. An empty name is replaced by the shown number followed by the default story word.
void GetStoryName(int16_t story, char* name, char* numText);
void GetCurStoryName(int16_t* story, char* name, char* numText);

bool IsStoryLocked(int16_t story);
bool CheckCurStoryEditable();
void ReportSectionOwner(int16_t story);
