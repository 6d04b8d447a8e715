/*
 * Answers questions about stories by reading one of two story records, the floor plan's or the
 * front window's, afresh at each call, so nothing about a story is cached here. The only state is
 * the numbering flag, which shifts the shown numbers and stays off until InitStoryNumbering or
 * SetStoryNumbering turns it on. The edit check goes from the current story to its lock and, on
 * refusal, to an alert sent through the core hooks. Plan stories and section windows share one
 * number range but take their locks from different places.
 */
#include "base/story_lookups.h"

#include <cstdio>
#include <cstring>

#include "base/core_hooks.h"
#include "base/string_lists.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "database/window_services.h"

namespace {

constexpr int kTextBytes = 256;

bool gNumbering = false;

const StoryInfo& FrontStoryInfo() {
  return FrontWinKind() == kFloorPlanWinKind ? PlanStoryInfo() : CurStoryInfo();
}

// The level of a story of a list whose size matches its story range; 0 otherwise.
double LevelIn(const StoryInfo& info, int16_t story) {
  if (!IsStoryListSound(info)) return 0.0;
  StoryEntry e;
  return GetStoryEntry(info, story, &e) ? e.level : 0.0;
}

int32_t CurSlabOf(const StoryInfo& info) {
  StoryEntry e;
  // The level queries accept the story above the last one, as it carries the top level. Here the
  // current story must not exceed the last, so that this extra entry never supplies a slab.
  return info.current <= info.last && GetStoryEntry(info, info.current, &e) ? e.slab : 0;
}

void NoteAlert(int16_t item, const char* text) {
  GetCoreHooks().noteAlertIndPlain(kShareTextList, item, text);
}

// out must hold kTextBytes bytes. It is emptied first, so a hook that writes nothing leads to the
// fallback text.
void MemberName(int16_t memberId, char* out) {
  // The shared project's member list names the member; without a name the unknown-member text does.
  out[0] = '\0';
  GetCoreHooks().getMemberName(memberId, out);
  if (out[0] != '\0') return;
  char format[kTextBytes];
  GetIndStr(format, kShareTextList, kMemberUnknownItem);
  // The text carries one %d for the member id; any other conversion is not trusted.
  const char* mark = std::strstr(format, "%d");
  // The first percent sign must be the %d itself and none may follow it. "User %d" with id 7 gives
  // "User 7", while "%s %d" is copied as it stands. The resource text is never used as a format
  // string.
  if (mark == nullptr || std::strchr(mark + 2, '%') != nullptr || std::strchr(format, '%') != mark) {
    std::snprintf(out, kTextBytes, "%s", format);
    return;
  }
  std::snprintf(out, kTextBytes, "%.*s%d%s", static_cast<int>(mark - format), format, static_cast<int>(memberId),
                mark + 2);
}

// The text with every ^0 replaced by the parameter.
void SubstFirstParam(const char* text, const char* param, char* out) {
  // The o + 1 tests keep one byte for the terminator in both loops. Inserted text is not scanned
  // again, so a ^0 inside the parameter stays as it is.
  size_t o = 0;
  for (size_t i = 0; text[i] != '\0' && o + 1 < kTextBytes; ++i) {
    if (text[i] == '^' && text[i + 1] == '0') {
      for (size_t j = 0; param[j] != '\0' && o + 1 < kTextBytes; ++j) out[o++] = param[j];
      ++i;
    } else {
      out[o++] = text[i];
    }
  }
  out[o] = '\0';
}

int16_t OwnerOfSection(int16_t story, bool* found) {
  const ElemHead* cut = FindCutPlaneOfWin(story, nullptr);
  *found = cut != nullptr;
  if (cut == nullptr) return 0;
  int16_t owner;
  // Copying the bytes makes the read independent of the record's alignment.
  std::memcpy(&owner, reinterpret_cast<const char*>(cut) + offsetof(ElemHead, ownerId), sizeof owner);
  return owner;
}

}  // namespace


void InitStoryNumbering() {
  char text[kTextBytes];
  // The result of GetIndStr must be tested too: a missing item leaves a fallback text that starts
  // with "S", which would otherwise count as on.
  gNumbering = GetIndStr(text, kNationalSettingsList, kStoryNumberingItem) && text[0] != '0';
}
bool StoryNumbering() { return gNumbering; }
void SetStoryNumbering(bool on) { gNumbering = on; }

double GetStoryLevel(int16_t story) { return LevelIn(PlanStoryInfo(), story); }
double GetViewStoryLevel(int16_t story) { return LevelIn(FrontStoryInfo(), story); }
double GetCurStoryLevel() {
  const StoryInfo& info = FrontStoryInfo();
  return LevelIn(info, info.current);
}
int16_t GetCurStory() { return FrontStoryInfo().current; }
int16_t GetViewLastStory() { return FrontStoryInfo().last; }
int32_t GetPlanStoryData() { return CurSlabOf(PlanStoryInfo()); }
int32_t GetCurStoryData() { return CurSlabOf(FrontStoryInfo()); }

int16_t StoryDispNum(int16_t story) {
  // With numbering on, 0 shows as 1 and 1 as 2, while -1 stays -1, so no story shows as 0.
  // INT16_MAX is left alone because one more would not fit.
  return gNumbering && story >= 0 && story < INT16_MAX ? static_cast<int16_t>(story + 1) : story;
}
int16_t CurStoryDispNum() { return StoryDispNum(GetCurStory()); }
int16_t StoryFromDispNum(int16_t shown) { return gNumbering && shown > 0 ? static_cast<int16_t>(shown - 1) : shown; }

int16_t FindStoryByKey(int16_t key) {
  const StoryInfo& info = FrontStoryInfo();
  if (info.entries == nullptr) return kNoStory;
  // The counter is wider than a story number, so the loop still ends when last is 32767.
  for (int32_t s = info.first; s <= info.last; ++s) {
    StoryEntry e;
    if (GetStoryEntry(info, static_cast<int16_t>(s), &e) && e.key == key) return static_cast<int16_t>(s);
  }
  return kNoStory;
}

void GetStoryName(int16_t story, char* name, char* numText) {
  char num[16];
  std::snprintf(num, sizeof num, "%d", static_cast<int>(StoryDispNum(story)));
  if (numText != nullptr) std::snprintf(numText, kTextBytes, "%s", num);
  if (name == nullptr) return;
  StoryEntry e;
  name[0] = '\0';
  if (story <= FrontStoryInfo().last && GetStoryEntry(FrontStoryInfo(), story, &e)) {
    // The precision stops the copy at the end of the field, even if the stored name fills it
    // without a terminator.
    std::snprintf(name, kTextBytes, "%.*s", static_cast<int>(sizeof e.name), e.name);
  }
  if (name[0] != '\0') return;
  char word[kTextBytes];
  GetIndStr(word, kStoryNameList, kStoryNameDefaultItem);
  size_t n = std::strlen(num);
  // With numbering on, an unnamed story 2 becomes "3" followed directly by the default word; any
  // blank between them has to come from the resource text.
  std::memcpy(name, num, n);
  std::snprintf(name + n, kTextBytes - n, "%s", word);
}

void GetCurStoryName(int16_t* story, char* name, char* numText) {
  int16_t cur = GetCurStory();
  if (story != nullptr) *story = cur;
  GetStoryName(cur, name, numText);
}

// A plan story is locked by its own flag, whoever asks. A section is locked when its cut plane
// belongs to another member; without a cut plane it counts as unlocked.
bool IsStoryLocked(int16_t story) {
  if (story < kFirstSectionKey) {
    const StoryInfo& plan = PlanStoryInfo();
    StoryEntry e;
    return story <= plan.last && GetStoryEntry(plan, story, &e) && e.locked != 0;
  }
  bool found = false;
  int16_t owner = OwnerOfSection(story, &found);
  return found && owner != GetCoreHooks().curMemberId();
}

// Not a pure query: a refusal also shows the user an alert, so call it once for each attempted
// edit. Outside member mode locks are not looked at.
bool CheckCurStoryEditable() {
  if (GetCoreHooks().shareMode() != kShareModeMember) return true;
  int16_t story = GetCurStory();
  if (!IsStoryLocked(story)) return true;
  if (story < kFirstSectionKey) {
    NoteAlert(kStoryReservedItem, nullptr);
  } else {
    ReportSectionOwner(story);
  }
  return false;
}

void ReportSectionOwner(int16_t story) {
  if (GetCoreHooks().shareMode() != kShareModeMember || story < kFirstSectionKey) return;
  bool found = false;
  int16_t owner = OwnerOfSection(story, &found);
  // A section without a cut plane comes back as owner 0 and so gets the general text as well, with
  // no name looked up.
  if (owner <= 0) {
    NoteAlert(kSectionReservedItem, nullptr);
    return;
  }
  char member[kTextBytes];
  char format[kTextBytes];
  char text[kTextBytes];
  MemberName(owner, member);
  GetIndStr(format, kShareTextList, kSectionOwnerItem);
  SubstFirstParam(format, member, text);
  NoteAlert(kSectionOwnerItem, text);
}
