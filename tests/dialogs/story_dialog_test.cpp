// The story settings dialog on a working copy of the plan's stories, answered as a user would, and
// the insertion of one story without it: the records written, the paste source, the dimmed items.
#include "dialogs/story_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "support/alert_rig.h"
#include "support/stories_fixture.h"

namespace story_dialog_test {

namespace {

// Drives the story dialog and the direct insertion of a story through scripted modal answers, and
// checks what they append to a handle of StoryEdit records. A test builds stories with
// MakeStories, sets the current one where it matters, queues answers per dialog id, and then runs
// DoStorySettingsDlg or InsertStoryNow. The answers must be queued before the call, because the
// dialog runs to its end inside it. The results come back in three ways: the return value, the
// story number written through the pointer, and the records in edits_, which the fixture creates
// empty and disposes after the test.
class StoryDialog : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    StartAlertRig();
    SetDlgUnits(1, 3, 3);
    edits_ = NewHdl(0);
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    DisposeHdl(edits_);
    StopAlertRig();
    StoriesFixture::TearDown();
  }
  // Copies the records out of the handle, so the tests hold plain values rather than pointers into
  // the handle's block. The count comes from the byte size, so an empty handle gives an empty
  // vector and the copy is skipped.
  std::vector<StoryEdit> Edits() const {
    std::vector<StoryEdit> out(static_cast<size_t>(GetHdlSize(edits_)) / sizeof(StoryEdit));
    if (!out.empty()) std::memcpy(out.data(), *edits_, out.size() * sizeof(StoryEdit));
    return out;
  }
  // Puts the records into one string that also serves as a failure message: a copy and then a
  // paste on story 0 read "18@0 19@0 ", with a blank after the last one too.
  static std::string Kinds(const std::vector<StoryEdit>& edits) {
    std::string s;
    for (const StoryEdit& e : edits) s += std::to_string(e.kind) + "@" + std::to_string(e.story) + " ";
    return s;
  }
  // Adds the comparison itself, which is 1 for a record of that id and 0 for another.
  static int Shown(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& r : ShownAlerts()) n += r.id == id;
    return n;
  }
  tb::Handle edits_ = nullptr;
};

TEST_F(StoryDialog, InsertStoryNowNumbersTheNewStoryAndNamesIt) {
  struct Case {
    int16_t first, last, current, direction;
    int16_t made;
    int16_t kind;
    const char* name;
  } cases[] = {
      {-1, 1, -1, 1, 0, kStoryEditInsertAbove, "story #-1"},  // above -1: the new story is 0
      {-1, 1, 1, 1, 2, kStoryEditInsertAbove, "story #2"},
      {-2, 1, -2, 1, -2, kStoryEditInsertAbove, "story #-2"},  // the stories below move down
      {-1, 1, 0, -1, -1, kStoryEditInsertBelow, "story #-1"},  // below 0: the new story is -1
      {0, 2, 2, -1, 2, kStoryEditInsertBelow, "story #2"},
  };
  // The new number is not simply current plus direction. Above story 1 it is 2, but above story -2
  // it is -2, and below story 2 it is 2, taking the number of the story it was inserted next to.
  for (const Case& c : cases) {
    MakeStories(c.first, c.last);
    CurStoryInfo().current = c.current;
    // Empties the handle for the next case; otherwise the records would pile up and the check for
    // exactly one would fail from the second case on.
    SetHdlSize(edits_, 0);
    // -99 lies outside the story numbers used here, so a call that returns true without storing a
    // number is noticed.
    int16_t made = -99;
    ASSERT_TRUE(InsertStoryNow(c.direction, edits_, &made)) << c.current;
    EXPECT_EQ(made, c.made) << c.current << " " << c.direction;
    const std::vector<StoryEdit> e = Edits();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, c.kind);
    EXPECT_EQ(e[0].story, c.current) << "the story next to which the new one goes";
    EXPECT_STREQ(reinterpret_cast<const char*>(e[0].data), c.name);
  }
  // Directions other than 1 and -1 are refused, here 2 and 0.
  EXPECT_FALSE(InsertStoryNow(2, edits_, nullptr));
  int16_t out = 0;
  EXPECT_FALSE(InsertStoryNow(0, edits_, &out));
}

TEST_F(StoryDialog, InsertAndRenameAreRecordedInOrder) {
  MakeStories(0, 1);
  CurStoryInfo().current = 1;
  // The insertion above story 1 makes story 2 current, so the typed name belongs to story 2 and
  // not to the story the dialog opened on.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(14), tb::TypeIntoItem(10, "roof"), tb::ClickItem(1)});
  int16_t current = -99;
  ASSERT_TRUE(DoStorySettingsDlg(edits_, &current));
  EXPECT_EQ(current, 2);
  const std::vector<StoryEdit> e = Edits();
  // At least two, not exactly two: the first and the last record are checked, and what may stand
  // between them is left open.
  ASSERT_GE(e.size(), 2u) << Kinds(e);
  EXPECT_EQ(e[0].kind, kStoryEditInsertAbove);
  EXPECT_EQ(e[0].story, 1);
  EXPECT_EQ(e.back().kind, kStoryEditRename);
  EXPECT_EQ(e.back().story, 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.back().data), "roof");
  EXPECT_EQ(Shown(kStoryRemoveAlert), 0) << "a new story has no contents to lose";
}

TEST_F(StoryDialog, OneStoryCannotBeDeleted) {
  MakeStories(0, 0);
  // Item 16 is the delete button, which has no effect while the plan has a single story; the OK
  // after it still succeeds and story 0 stays current.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(16), tb::ClickItem(1)});
  int16_t current = -99;
  ASSERT_TRUE(DoStorySettingsDlg(edits_, &current));
  EXPECT_EQ(current, 0);
  EXPECT_EQ(Kinds(Edits()), "");
}

TEST_F(StoryDialog, ClearingTheCopiedStoryKeepsPasteOnTheHeldContents) {
  MakeStories(0, 1);
  CurStoryInfo().current = 0;
  // Copy story 0 and clear it: the held contents become the source, so paste into story 0 works.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(18), tb::ClickItem(20), tb::ClickItem(19), tb::ClickItem(1)});
  tb::AnswerModal(kStoryRemoveAlert, {tb::ClickItem(1)});
  int16_t current = -99;
  ASSERT_TRUE(DoStorySettingsDlg(edits_, &current));
  // Paste is accepted although story 0 is both the copied and the current story, since clearing it
  // moved the source from the story to the held contents.
  EXPECT_EQ(Kinds(Edits()), "18@0 20@0 19@0 ");
  EXPECT_EQ(LastStoryDlgSource(), kHeldSource);
  EXPECT_TRUE(LastStoryDlgRemoved());
  EXPECT_EQ(Shown(kStoryRemoveAlert), 1);
  // The paste's kinds: every box was on.
  TypeSet set{};
  // The set of kinds lies at the start of the data of the third record, the paste. The temporary
  // vector lives until the end of this statement, so copying straight out of it is valid.
  std::memcpy(&set, Edits()[2].data, sizeof set);
  for (int16_t kind : {1, 10, 13, 25, 39, 54}) EXPECT_TRUE(InTypeSet(&set, kind)) << kind;
}

TEST_F(StoryDialog, PasteNeedsASourceOtherThanTheCurrentStory) {
  MakeStories(0, 1);
  CurStoryInfo().current = 0;
  // Paste is dimmed before a copy, and while the copied story is current.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(19), tb::ClickItem(18), tb::ClickItem(19), tb::ClickItem(1)});
  int16_t current = -99;
  ASSERT_TRUE(DoStorySettingsDlg(edits_, &current));
  // Neither click on item 19 left a record: before the copy there is no source, and after it the
  // source is story 0, the current one.
  EXPECT_EQ(Kinds(Edits()), "18@0 ");
  EXPECT_EQ(LastStoryDlgSource(), 0);
}

TEST_F(StoryDialog, CancelAppliesNothing) {
  MakeStories(0, 1);
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(14), tb::ClickItem(2)});
  int16_t current = -99;
  EXPECT_FALSE(DoStorySettingsDlg(edits_, &current));
  // The caller's number is written on OK; after Cancel it still holds what it had before the call.
  EXPECT_EQ(current, -99);
}

TEST_F(StoryDialog, ARefusedWarningAppliesNothing) {
  MakeStories(0, 1);
  int16_t current = -99;
  // Deleting a story with contents asks on OK; Cancel there makes the whole run apply nothing.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(16), tb::ClickItem(1)});
  // Answers are queued per dialog id, so this one waits until the OK of the settings dialog brings
  // up the warning.
  tb::AnswerModal(kStoryRemoveAlert, {tb::ClickItem(2)});
  EXPECT_FALSE(DoStorySettingsDlg(edits_, &current)) << Kinds(Edits());
  EXPECT_EQ(Shown(kStoryRemoveAlert), 1);
}

TEST_F(StoryDialog, TheAllButtonLeavesHotspotsAlone) {
  MakeStories(0, 1);
  CurStoryInfo().current = 1;
  // Item 33 with box 21 on leaves box 31 (hotspots) alone.
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(18), tb::ClickItem(33), tb::ClickItem(15), tb::ClickItem(19),
                              tb::ClickItem(1)});
  int16_t current = -99;
  ASSERT_TRUE(DoStorySettingsDlg(edits_, &current));
  const std::vector<StoryEdit> e = Edits();
  ASSERT_FALSE(e.empty());
  ASSERT_EQ(e.back().kind, kStoryEditPaste) << Kinds(e);
  TypeSet set{};
  std::memcpy(&set, e.back().data, sizeof set);
  // With the boxes on, kinds 1 and 10 are part of a paste, as the clearing test shows. Here they
  // are gone and kind 32 has stayed, so item 33 switched off the other boxes but not the hotspots.
  EXPECT_TRUE(InTypeSet(&set, 32));
  EXPECT_FALSE(InTypeSet(&set, 1));
  EXPECT_FALSE(InTypeSet(&set, 10));
}

TEST_F(StoryDialog, AnUnsoundStoryTableOpensNothing) {
  MakeStories(0, 1);
  // First is 0, so a last of 5 claims six stories, more than the entries can hold. Both ways in
  // must check this before they read an entry.
  CurStoryInfo().last = 5;  // the entries hold three stories' worth
  int16_t current = -99;
  EXPECT_FALSE(DoStorySettingsDlg(edits_, &current));
  EXPECT_FALSE(InsertStoryNow(1, edits_, &current));
  EXPECT_EQ(Shown(kStoryDlg), 0);
}

}  // namespace

}  // namespace story_dialog_test
