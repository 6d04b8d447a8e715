/*
 * Checks the lookups that answer questions about stories: shown numbers, levels, keys, names,
 * locks and the owners of sections. Two story infos can exist at once, that of the database in use
 * and the floor plan's saved copy, and the kind of the front window decides which one some lookups
 * read. The tests switch that kind through FrontKind and open a section with EnterSection, which
 * needs the plan's stories built first. Alerts are caught by a core hook and collected in gNotes.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "shared/share_services.h"
#include "support/stories_fixture.h"
#include "database/window_services.h"

namespace story_lookups_test {

namespace {

struct NoteCall {
  int16_t list;
  int16_t item;
  std::string text;
};
std::vector<NoteCall> gNotes;
// A null text is stored as an empty one, since a std::string must not be built from a null
// pointer.
void RecordNote(int16_t list, int16_t item, const char* text) { gNotes.push_back({list, item, text ? text : ""}); }
void NameMember(int16_t id, char* out) { std::snprintf(out, 256, "Member-%d", id); }

int16_t gFrontKind = kFloorPlanWinKind;
int16_t FrontKind() { return gFrontKind; }

// The front window kind and the core hooks are process-wide, so SetUp replaces them and TearDown
// puts them back. A section still open is left first, so that the base class tears down with the
// floor plan's stories in place.
class StoryLookups : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    gNotes.clear();
    gFrontKind = kFloorPlanWinKind;
    SetFrontWinKindProc(FrontKind);
    saved_ = GetCoreHooks();
    CoreHooks hooks = saved_;
    hooks.noteAlertIndPlain = RecordNote;
    hooks.getMemberName = nullptr;  // the core's default: no name
    SetCoreHooks(hooks);
  }
  void TearDown() override {
    if (DbWinKind() == kSectionWinKind) LeaveSection();
    SetFrontWinKindProc(nullptr);
    SetCoreHooks(saved_);
    StoriesFixture::TearDown();
  }
  CoreHooks saved_{};
  // A section database in use, with the floor plan's stories saved as the window code does.
  static void EnterSection(int16_t id) {
    // The copy must be taken before CurStoryInfo is emptied, as it then holds the plan's entries.
    // Emptying comes before MakeStories so that the section builds a list of its own. That list
    // has one story, numbered with the section's id.
    SavedPlanStoryInfo() = CurStoryInfo();
    BeginOtherDatabase(kSectionWinKind);
    CurStoryInfo() = StoryInfo{};
    MakeStories(id, id);
    CurStoryInfo().current = id;
    gFrontKind = kSectionWinKind;
  }
  static void LeaveSection() {
    // The section's entries are released while CurStoryInfo still refers to them; once the plan's
    // info is copied back, the handle would be lost. The saved copy is emptied last, leaving a
    // single holder of the plan's entries.
    KillHandle(&CurStoryInfo().entries);
    EndOtherDatabase();
    CurStoryInfo() = SavedPlanStoryInfo();
    SavedPlanStoryInfo() = StoryInfo{};
    gFrontKind = kFloorPlanWinKind;
  }
  static void Rename(int16_t story, const char* name) {
    StoryEntry e = Entry(story);
    // Cleared first and copied one byte short, so the name ends in a zero even when it is cut off.
    std::memset(e.name, 0, sizeof e.name);
    std::strncpy(e.name, name, sizeof e.name - 1);
    PutStoryEntry(CurStoryInfo(), story, e);
  }
  static int32_t AddSectionMarker(int16_t winId, int16_t owner) {
    int32_t cut = AddElem(kCutPlaneType);
    std::memcpy(reinterpret_cast<char*>(GetCutPlaneRec(cut)) + kCutPlaneWinIdOffset, &winId, 2);
    GetCutPlaneRec(cut)->ownerId = owner;
    return cut;
  }
};

// The flag shifts story 0 and those above by one and leaves basements alone: 0 is shown as 1 and 3
// as 4, but -1 stays -1. Shown number 0 then belongs to no story, and turning it back gives 0.
TEST_F(StoryLookups, ShownNumbersFollowTheNumberingFlag) {
  struct Case {
    bool flag;
    int16_t story;
    int16_t shown;
  };
  const Case cases[] = {{false, -1, -1}, {false, 0, 0}, {false, 3, 3}, {true, -1, -1}, {true, 0, 1}, {true, 3, 4}};
  for (const Case& c : cases) {
    SetStoryNumbering(c.flag);
    EXPECT_EQ(StoryDispNum(c.story), c.shown) << c.flag << " " << c.story;
    EXPECT_EQ(StoryFromDispNum(c.shown), c.story) << c.flag << " " << c.shown;
  }
  SetStoryNumbering(true);
  EXPECT_EQ(StoryFromDispNum(0), 0);
  InitStoryNumbering();  // the national settings number the ground floor 0
  EXPECT_FALSE(StoryNumbering());
}

TEST_F(StoryLookups, LevelsOfTheStoriesAndTheTop) {
  MakeStories(-1, 2);
  EXPECT_DOUBLE_EQ(GetStoryLevel(-1), -3.0);
  EXPECT_DOUBLE_EQ(GetStoryLevel(2), 6.0);
  EXPECT_DOUBLE_EQ(GetStoryLevel(3), 9.0);  // the top of the building
  EXPECT_DOUBLE_EQ(GetStoryLevel(4), 0.0);
  EXPECT_DOUBLE_EQ(GetStoryLevel(-2), 0.0);
  CurStoryInfo().current = 1;
  EXPECT_DOUBLE_EQ(GetCurStoryLevel(), 3.0);
  // A list whose size does not match its story range gives 0 for every story.
  ASSERT_EQ(SetHandleSizeErr(CurStoryInfo().entries, 4 * kStoryEntrySize), 0);
  EXPECT_DOUBLE_EQ(GetStoryLevel(1), 0.0);
  EXPECT_DOUBLE_EQ(GetStoryLevel(-1), 0.0);
  KillHandle(&CurStoryInfo().entries);
  EXPECT_DOUBLE_EQ(GetStoryLevel(0), 0.0);
  EXPECT_EQ(FindStoryByKey(1), kNoStory);
}

TEST_F(StoryLookups, KeysFindStoriesButNeverTheTopEntry) {
  MakeStories(-1, 1);
  StoryEntry top = Entry(2);
  // The top entry gets a key that could be matched, to show that the search ends at the last story
  // and does not rely on the top having no key.
  top.key = 77;
  PutStoryEntry(CurStoryInfo(), 2, top);
  EXPECT_EQ(FindStoryByKey(1), -1);
  EXPECT_EQ(FindStoryByKey(3), 1);
  EXPECT_EQ(FindStoryByKey(77), kNoStory);
  EXPECT_EQ(FindStoryByKey(99), kNoStory);
}

TEST_F(StoryLookups, OpeningsFoundByIdNameTheirStory) {
  MakeStories(0, 2);
  Rename(2, "Roof space");
  const int32_t ind = AddOn(kDoorType, 2);
  GetElemRec(kDoorType, ind)->unId = 41;
  // Preset to values the lookup must overwrite, so a result left unwritten would fail the checks.
  int16_t story = -1;
  char name[32] = "x";
  ASSERT_EQ(FindOpeningByUnId(41, 2, &story, name), GetDoorRec(ind));
  EXPECT_EQ(story, 2);
  EXPECT_STREQ(name, "Roof space");
}

TEST_F(StoryLookups, NamesAndTheirNumberFallback) {
  MakeStories(-1, 2);
  Rename(1, "Attic");
  char name[256];
  char num[256];
  SetStoryNumbering(true);
  GetStoryName(1, name, num);
  EXPECT_STREQ(name, "Attic");
  EXPECT_STREQ(num, "2");
  // A story without a name is called by its shown number, not its internal one, so with the flag
  // on story 0 becomes "1. Story". The number buffer may be null, as the next calls show.
  GetStoryName(0, name, num);
  EXPECT_STREQ(name, "1. Story");
  EXPECT_STREQ(num, "1");
  GetStoryName(-1, name, nullptr);
  EXPECT_STREQ(name, "-1. Story");
  GetStoryName(3, name, nullptr);  // the top entry is no story
  EXPECT_STREQ(name, "4. Story");
  CurStoryInfo().current = 1;
  int16_t story = 0;
  GetCurStoryName(&story, name, num);
  EXPECT_EQ(story, 1);
  EXPECT_STREQ(name, "Attic");
}

TEST_F(StoryLookups, TheFrontStoryInfoIsTheSectionsWhileASectionIsInFront) {
  MakeStories(0, 2);
  CurStoryInfo().current = 2;
  StoryEntry e = Entry(2);
  e.slab = 12;
  PutStoryEntry(CurStoryInfo(), 2, e);
  EnterSection(15003);
  EXPECT_EQ(GetCurStory(), 15003);
  // Keys in the section's own list start at 1 again, so the same key that meant story 0 in the
  // plan now finds the section.
  EXPECT_EQ(FindStoryByKey(1), 15003);
  EXPECT_DOUBLE_EQ(GetStoryLevel(2), 6.0);  // the floor plan's, from its saved copy
  // This lookup follows the front window, and the section's list has no story 2, so the level is
  // 0.
  EXPECT_DOUBLE_EQ(GetViewStoryLevel(2), 0.0);
  EXPECT_EQ(GetPlanStoryData(), 12);
  EXPECT_EQ(GetCurStoryData(), 0);
  // The floor plan in front while the section's database is still in use.
  gFrontKind = kFloorPlanWinKind;
  EXPECT_EQ(GetCurStory(), 2);
  EXPECT_EQ(GetCurStoryData(), 12);
  EXPECT_DOUBLE_EQ(GetViewStoryLevel(2), 6.0);
}

TEST_F(StoryLookups, LockedStoriesAndSectionsInASharedProject) {
  MakeStories(0, 2);
  StoryEntry e = Entry(1);
  e.locked = 1;
  PutStoryEntry(CurStoryInfo(), 1, e);
  AddSectionMarker(15001, 4);
  AddSectionMarker(15002, 2);
  AddSectionMarker(15004, 0);
  // A section is locked for members other than its marker's owner: 15001 belongs to member 4 and
  // is locked for member 2, while 15002 is member 2's own. Stories use the locked field of their
  // entry instead.
  SetCurMemberId(2);
  EXPECT_TRUE(IsStoryLocked(1));
  EXPECT_FALSE(IsStoryLocked(2));
  EXPECT_FALSE(IsStoryLocked(3));  // the top entry is no story
  EXPECT_TRUE(IsStoryLocked(15001));
  EXPECT_FALSE(IsStoryLocked(15002));
  EXPECT_FALSE(IsStoryLocked(15003));  // no section marker

  CurStoryInfo().current = 1;
  EXPECT_TRUE(CheckCurStoryEditable());  // not a shared project
  EXPECT_TRUE(gNotes.empty());
  SetShareMode(kShareModeMember);
  EXPECT_FALSE(CheckCurStoryEditable());
  ASSERT_EQ(gNotes.size(), 1u);
  EXPECT_EQ(gNotes[0].list, kShareTextList);
  EXPECT_EQ(gNotes[0].item, kStoryReservedItem);
  CurStoryInfo().current = 2;
  EXPECT_TRUE(CheckCurStoryEditable());

  gNotes.clear();
  // Three calls give two notes. Owner 4 is named in the text, owner 0 gets the note without a
  // member, and story 2 gives none.
  ReportSectionOwner(15001);
  ReportSectionOwner(15004);
  ReportSectionOwner(2);  // stories are not sections
  ASSERT_EQ(gNotes.size(), 2u);
  EXPECT_EQ(gNotes[0].item, kSectionOwnerItem);
  EXPECT_EQ(gNotes[0].text, "This section is reserved by Member 4.");
  EXPECT_EQ(gNotes[1].item, kSectionReservedItem);
  CoreHooks named = GetCoreHooks();
  named.getMemberName = NameMember;
  SetCoreHooks(named);
  ReportSectionOwner(15001);
  EXPECT_EQ(gNotes.back().text, "This section is reserved by Member-4.");
}

TEST_F(StoryLookups, ASectionInFrontIsCheckedByItsMarkersOwner) {
  MakeStories(0, 1);
  // The marker is added before the section is entered, because it belongs to the floor plan's
  // database. The check has to find it there while the section's database is in use, and owner 5
  // differs from member 3.
  AddSectionMarker(15006, 5);
  SetShareMode(kShareModeMember);
  SetCurMemberId(3);
  EnterSection(15006);
  EXPECT_FALSE(CheckCurStoryEditable());
  ASSERT_EQ(gNotes.size(), 1u);
  EXPECT_EQ(gNotes[0].item, kSectionOwnerItem);
}

}  // namespace

}  // namespace story_lookups_test
