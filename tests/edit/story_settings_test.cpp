/*
 * Runs StorySettingsCmd on a plan of stories while fakes stand in for the dialogs, the plan copy,
 * the drawing calls and the title. A test puts operations into the script of the global gSeen; the
 * fake dialog appends them to the command's handle and names the story to make current, and the
 * other fakes record what they were called with. The checks then compare the story table, the line
 * records and that record of calls. SetUp clears gSeen before each test, and MakePlan sets the
 * chosen story back to 0, so a test must choose another story after calling MakePlan.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "database/change_notify.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "edit/story_settings.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "plandraw/selection_marks.h"
#include "settings/default_settings.h"
#include "database/shell_services.h"
#include "support/stories_fixture.h"
#include "database/window_services.h"
#include "shell/main_loop.h"

namespace story_settings_test {

namespace {

// What the fake services saw, in order.
struct Seen {
  std::vector<StoryOp> script;  // the operations the fake dialog records
  int16_t chosen = 0;           // the story the fake dialog makes current
  // Makes both fake dialogs return false before they touch the handle or the current story.
  bool cancel = false;
  int16_t dialogStory = -99;    // the story the short dialog was opened for
  // With 0 the fake copy fails before it adds a line.
  int16_t copyResult = 1;
  std::vector<std::string> calls;
  std::vector<int16_t> dimStories;
  int32_t dimScale = 0;
  // FakeRange hands out this array itself, so the clamping done by the command is written here,
  // where the tests read it.
  int16_t range[2] = {0, 0};
  // Starts at -1, a value no test expects, so a service that was not called cannot pass for one
  // that was given 0.
  double slabTop = -1;
  double slabThick = -1;
  // The count compared with it is at least 1, so -1 means no break.
  int breakAfterDims = -1;  // post a user break after this many dimension updates
};
Seen gSeen;

void Note(const std::string& s) { gSeen.calls.push_back(s); }

// Appends the script to the handle as raw StoryOp records, growing it by one record at a time. On
// cancel both the handle and the current story stay as they were.
bool Fill(tb::Handle ops, int16_t* current) {
  if (gSeen.cancel) return false;
  for (const StoryOp& op : gSeen.script) {
    int32_t size = tb::GetHandleSize(ops);
    tb::SetHandleSize(ops, size + static_cast<int32_t>(sizeof op));
    // The old size is the offset of the new record. The handle is dereferenced after the resize,
    // because growing it may move its block.
    std::memcpy(*ops + size, &op, sizeof op);
  }
  *current = gSeen.chosen;
  return true;
}
bool FakeDialog(tb::Handle ops, int16_t* current) {
  Note("dialog");
  return Fill(ops, current);
}
bool FakeShortDialog(int16_t story, tb::Handle ops, int16_t* current) {
  gSeen.dialogStory = story;
  Note("short dialog");
  return Fill(ops, current);
}
// Copies the live lines of one story into another, as the plan copy would.
int16_t FakeCopy(int16_t to, int16_t from, const void* settings) {
  // The first settings byte stands for the whole settings block: a test that sets data[0] to 9 can
  // see that its block reached the copy. The note comes before the failure check, so a failing
  // copy is recorded too.
  Note("copy " + std::to_string(to) + " from " + std::to_string(from) + " settings " +
       std::to_string(static_cast<const uint8_t*>(settings)[0]));
  if (gSeen.copyResult == 0) return 0;
  // Counted once before the loop, because AddOn adds lines while it runs. Reading the count anew
  // each time could visit the copies as well, and copying a story onto itself might not end.
  int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    if (GetLineRec(i)->state > 0 && GetLineRec(i)->story == from) StoriesFixture::AddOn(kLineType, to);
  }
  return gSeen.copyResult;
}
void FakeDims(int32_t scale, int16_t story) {
  gSeen.dimScale = scale;
  gSeen.dimStories.push_back(story);
  // The Escape key is posted during the call. With breakAfterDims at 2 it is waiting in the event
  // queue before a third story could be updated.
  if (static_cast<int>(gSeen.dimStories.size()) == gSeen.breakAfterDims) {
    tb::PostEvent(tb::keyDown, 0x1B);
  }
}
// Turns the two flags into one comparable string: true and false give "modes I-".
void FakeModes(bool immediate, bool erase) { Note(std::string("modes ") + (immediate ? "I" : "-") + (erase ? "E" : "-")); }
void FakeLevDims() { Note("levdims"); }
void FakeRedraw(int16_t mode) { Note("redraw " + std::to_string(mode)); }
void FakeExtents() { Note("extents"); }
int16_t* FakeRange() { return gSeen.range; }
void FakeSlab(double top, double thick) {
  gSeen.slabTop = top;
  gSeen.slabThick = thick;
}
void FakeChangeLog() { Note("change log"); }
void FakeViews() { Note("views"); }
void FakeTitle() { Note("title"); }
void FakeNote(int16_t id) { Note("note " + std::to_string(id)); }

StoryOp Op(int16_t code, int16_t story) {
  StoryOp op{};
  op.code = code;
  op.story = story;
  return op;
}
StoryOp LevelOp(int16_t code, int16_t story, double delta) {
  StoryOp op = Op(code, story);
  // Copied as bytes, since data is a byte buffer and need not be aligned for a double.
  std::memcpy(op.data, &delta, sizeof delta);
  return op;
}

// Compares whole strings, so "dialog" does not match a recorded "short dialog".
bool Called(const std::string& s) {
  for (const std::string& c : gSeen.calls) {
    if (c == s) return true;
  }
  return false;
}

class StorySettings : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    gSeen = Seen{};
    StorySettingsProcs procs{};
    procs.runStoryDialog = FakeDialog;
    procs.runStoryDialogFor = FakeShortDialog;
    procs.copyPlan = FakeCopy;
    procs.updStoryDimsOnly = FakeDims;
    procs.setDrawModes = FakeModes;
    procs.drawAllLevDims = FakeLevDims;
    procs.redrawWindow = FakeRedraw;
    procs.updAllExtents = FakeExtents;
    procs.model3DStoryRange = FakeRange;
    procs.setLibKindPairs = FakeSlab;
    procs.stopChangeLog = FakeChangeLog;
    procs.dropOutOfRangeViews = FakeViews;
    procs.resetDocTitle = FakeTitle;
    procs.noteAlertStr = FakeNote;
    SetStorySettingsProcs(procs);
    // 200 is the scale that the dimension test expects to be passed on to the update.
    CurDrawScale() = DrawScaleRec{200, 0.2};
    // Wall height and slab thickness add up to 3.0, the amount by which the insertion test expects
    // the story above to rise.
    ToolDefaults().wall.height = 2.7;
    ToolDefaults().ceil.thick = 0.3;
    tb::FlushEvents(tb::everyEvent, 0);
  }
  void TearDown() override {
    // The break test posts a key; one left in the queue could stop the dimension update of the
    // next test.
    tb::FlushEvents(tb::everyEvent, 0);
    StoriesFixture::TearDown();
  }
  // A plan of stories -1 .. 6 with the current story 0 and the dialog keeping it.
  static void MakePlan() {
    MakeStories(-1, 6);
    CurStoryInfo().current = 0;
    gSeen.chosen = 0;
  }
  // Counts records with any state but 0, including negative ones. A result of 0 therefore proves
  // that the lines were freed, not just marked as deleted.
  static int32_t LinesOn(int16_t story) {
    int32_t n = 0;
    int32_t count = GetElemCount(kLineType, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      if (GetLineRec(i)->state != 0 && GetLineRec(i)->story == story) ++n;
    }
    return n;
  }
};

// The source operation names the story to read and the copy operation the story to fill, so the
// pair must come in this order. Story 3 keeps its two lines and story 5 gains two.
TEST_F(StorySettings, ChoosingASourceAndCopyingCopiesItsElements) {
  MakePlan();
  AddOn(kLineType, 3);
  AddOn(kLineType, 3);
  StoryOp copy = Op(kStoryOpCopy, 5);
  copy.data[0] = 9;
  gSeen.script = {Op(kStoryOpSource, 3), copy};
  StorySettingsCmd(0);
  EXPECT_TRUE(Called("copy 5 from 3 settings 9"));
  EXPECT_EQ(LinesOn(3), 2);
  EXPECT_EQ(LinesOn(5), 2);
  EXPECT_EQ(GetCursorStackDepth(), 0);
  EXPECT_EQ(StoryFieldOffsets(), nullptr);  // the field tables lived only for the run
}

// Clearing the source before the copy must not lose its elements: they move to kHeldStory and the
// copy reads them from there, as the recorded call shows.
TEST_F(StorySettings, ChoosingClearingAndCopyingMovesTheElements) {
  MakePlan();
  AddOn(kLineType, 3);
  AddOn(kLineType, 3);
  gSeen.script = {Op(kStoryOpSource, 3), Op(kStoryOpClear, 3), Op(kStoryOpCopy, 5)};
  StorySettingsCmd(0);
  EXPECT_TRUE(Called("copy 5 from " + std::to_string(kHeldStory) + " settings 0"));
  EXPECT_EQ(LinesOn(3), 0);
  EXPECT_EQ(LinesOn(5), 2);
  EXPECT_EQ(LinesOn(kHeldStory), 0);  // the held originals are freed at the end
}

// The new source replaces the held elements as the origin of the copy, so the line from story 2 is
// freed, with state 0, and story 6 receives one line from story 4.
TEST_F(StorySettings, HoldThenANewSourceFreesTheHeldElementsAtOnce) {
  MakePlan();
  int32_t held = AddOn(kLineType, 2);
  int32_t kept = AddOn(kLineType, 4);
  gSeen.script = {Op(kStoryOpHold, 2), Op(kStoryOpSource, 4), Op(kStoryOpCopy, 6)};
  StorySettingsCmd(0);
  EXPECT_EQ(GetLineRec(held)->state, 0);
  EXPECT_EQ(GetLineRec(kept)->state, 1);
  EXPECT_TRUE(Called("copy 6 from 4 settings 0"));
  EXPECT_EQ(LinesOn(6), 1);
}

TEST_F(StorySettings, RenameAndLevelChangesUpdateTheDimensionsOfTheChangedStories) {
  MakePlan();
  StoryOp rename = Op(kStoryOpRename, 2);
  // 25 characters is the longest name an entry takes.
  std::strcpy(reinterpret_cast<char*>(rename.data), "Twenty-five characters ok");
  gSeen.script = {rename, LevelOp(kStoryOpLevel, 1, 0.5), LevelOp(kStoryOpLevelPart, 3, 1.0),
                  LevelOp(kStoryOpLevelPart, -1, -2.0)};
  StorySettingsCmd(0);
  EXPECT_STREQ(Entry(2).name, "Twenty-five characters ok");
  // The values fit stories that start 3.0 apart. The level operation moves story 1 alone, 3.0 +
  // 0.5. The part operation on 3 leaves story 3 at 9.0 and lifts story 4 from 12.0 to 13.0. The
  // one on -1 lowers that story itself, -3.0 - 2.0.
  EXPECT_DOUBLE_EQ(Level(1), 3.5);
  EXPECT_DOUBLE_EQ(Level(3), 9.0);
  EXPECT_DOUBLE_EQ(Level(4), 13.0);
  EXPECT_DOUBLE_EQ(Level(7), 22.0);  // the top entry moves with the stories above 3
  EXPECT_DOUBLE_EQ(Level(-1), -5.0);
  // Stories -1 .. 6 changed; the current story 0 is among them, so its level dimensions are erased
  // and drawn again around the update.
  EXPECT_EQ(gSeen.dimStories, (std::vector<int16_t>{-1, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(gSeen.dimScale, 200);
  const std::vector<std::string> drawing = {"modes IE", "levdims", "modes I-", "levdims", "modes --", "extents"};
  std::vector<std::string> seen;
  for (const std::string& c : gSeen.calls) {
    if (c.rfind("modes", 0) == 0 || c == "levdims" || c == "extents") seen.push_back(c);
  }
  EXPECT_EQ(seen, drawing);
  // New names and levels do without the full redraw that the deletion test expects.
  EXPECT_FALSE(Called("redraw 6"));
  EXPECT_TRUE(Called("change log"));
  EXPECT_TRUE(Called("views"));
  EXPECT_TRUE(Called("title"));
  EXPECT_EQ(CurDbChange().winChanged, 1);
  EXPECT_EQ(UpdateFlags().model3D, 1);
}

TEST_F(StorySettings, NamesTooLongForTheEntryAreRefusedAndTheOldNameKept) {
  MakePlan();
  StoryEntry e = Entry(3);
  std::strcpy(e.name, "Attic");
  ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), 3, e));
  // A 40-character name fills the operation's 32 bytes without a terminator; a 26-character one
  // is one too long for the entry.
  StoryOp forty = Op(kStoryOpRename, 3);
  // With no terminator inside the operation, reading the name as an ordinary C string would run
  // past its end.
  std::memset(forty.data, 'x', sizeof forty.data);
  StoryOp twentySix = Op(kStoryOpRename, 3);
  std::strcpy(reinterpret_cast<char*>(twentySix.data), "Twenty-six characters, yes");
  gSeen.script = {forty, twentySix};
  StorySettingsCmd(0);
  EXPECT_STREQ(Entry(3).name, "Attic");
}

TEST_F(StorySettings, ChangesAwayFromTheCurrentStoryLeaveItsLevelDimensionsAlone) {
  MakePlan();
  gSeen.script = {LevelOp(kStoryOpLevel, 4, 0.25)};
  StorySettingsCmd(0);
  EXPECT_EQ(gSeen.dimStories, (std::vector<int16_t>{4}));
  EXPECT_FALSE(Called("levdims"));
  EXPECT_TRUE(Called("extents"));
}

TEST_F(StorySettings, DeletingTheCurrentStoryRedrawsClearsTheUndoLogAndTheSelection) {
  MakePlan();
  CurStoryInfo().current = 2;
  gSeen.chosen = 2;
  int32_t line = AddOn(kLineType, 2);
  // The log must hold a step before the command runs, or finding it empty afterwards would prove
  // nothing.
  BegUndoStep(1);
  LogElemChange(kLineChange, line);
  EndUndoStep(1);
  ASSERT_GT(CurUndoLog().count, 0);
  ASSERT_EQ(AppendSelElem(kLineType, line, 0), 0);
  ResumeSelMarks();
  gSeen.script = {Op(kStoryOpDelete, 2)};
  StorySettingsCmd(0);
  EXPECT_EQ(CurUndoLog().count, 0);
  // State 0, not a negative one: the record is freed outright, so undo steps that refer to it must
  // go as well.
  EXPECT_EQ(GetLineRec(line)->state, 0);
  EXPECT_EQ(SelListCount(), 0);
  EXPECT_TRUE(Called("redraw 6"));
  EXPECT_EQ(CurStoryInfo().last, 5);
  EXPECT_EQ(CurStoryInfo().current, 2);
}

TEST_F(StorySettings, TheChosenStoryBecomesCurrentClampedToTheNewRange) {
  MakePlan();
  CurStoryInfo().current = 5;
  gSeen.chosen = 9;
  gSeen.script = {Op(kStoryOpDelete, 6)};
  StorySettingsCmd(0);
  // The dialog asked for 9, but with story 6 deleted the range ends at 5.
  EXPECT_EQ(CurStoryInfo().current, 5);
  EXPECT_TRUE(Called("redraw 6"));

  gSeen = Seen{};
  SetStorySettingsProcs(GetStorySettingsProcs());
  gSeen.chosen = 1;
  // An operation that changes nothing still lets the chosen story become current.
  gSeen.script = {Op(kStoryOpNone, 0)};
  StorySettingsCmd(3);
  EXPECT_EQ(gSeen.dialogStory, 3);
  EXPECT_EQ(CurStoryInfo().current, 1);
}

TEST_F(StorySettings, InsertingBelowTheCurrentStoryMovesItUp) {
  MakePlan();
  CurStoryInfo().current = 2;
  gSeen.chosen = 3;  // the dialog's own numbering after the insertion below
  int32_t line = AddOn(kLineType, 2);
  gSeen.script = {Op(kStoryOpInsertBelow, 2)};
  StorySettingsCmd(0);
  EXPECT_EQ(CurStoryInfo().last, 7);
  EXPECT_EQ(StoryOf(kLineType, line), 3);
  EXPECT_EQ(CurStoryInfo().current, 3);
  // Story 2 stood at 6.0; the story inserted below it pushes it up by 3.0.
  EXPECT_DOUBLE_EQ(Level(3), 6.0 + 3.0);
}

TEST_F(StorySettings, CancelDoesNothingAndOtherWindowsBeep) {
  MakePlan();
  gSeen.cancel = true;
  gSeen.script = {Op(kStoryOpDelete, 3)};
  StorySettingsCmd(0);
  EXPECT_EQ(CurStoryInfo().last, 6);
  EXPECT_FALSE(Called("title"));

  // The deletion is still in the script and the calls are cleared, so an unchanged range and no
  // "dialog" show that the command stopped at the window check.
  gSeen.cancel = false;
  gSeen.calls.clear();
  tb::ResetSysBeepCount();
  SetDbWinKind(kSectionWinKind);
  StorySettingsCmd(0);
  SetDbWinKind(kFloorPlanWinKind);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_FALSE(Called("dialog"));
  EXPECT_EQ(CurStoryInfo().last, 6);
}

TEST_F(StorySettings, AFailedCopyStopsTheRemainingOperationsAndFreesHeldElements) {
  MakePlan();
  AddOn(kLineType, 3);
  gSeen.copyResult = 0;
  gSeen.script = {Op(kStoryOpSource, 3), Op(kStoryOpClear, 3), Op(kStoryOpCopy, 5), Op(kStoryOpDelete, 1)};
  StorySettingsCmd(0);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(LinesOn(kHeldStory), 0);
  // The cleared lines do not come back to story 3 when the copy fails.
  EXPECT_EQ(LinesOn(3), 0);
  EXPECT_EQ(CurStoryInfo().last, 6);  // the deletion after the failed copy was skipped
  EXPECT_TRUE(gSeen.dimStories.empty());
}

TEST_F(StorySettings, AUserBreakStopsTheDimensionUpdateWithANote) {
  MakePlan();
  gSeen.breakAfterDims = 2;
  gSeen.script = {LevelOp(kStoryOpLevelPart, 0, 1.0)};
  StorySettingsCmd(0);
  // Stories 1 to 6 move, but the key posted during the second update ends the run there.
  EXPECT_EQ(gSeen.dimStories, (std::vector<int16_t>{1, 2}));
  EXPECT_TRUE(Called("note 776"));
  // The break has been used up and cannot stop a later command.
  EXPECT_FALSE(IsUserBreak());
}

TEST_F(StorySettings, The3DRangeIsClampedAndTheLibraryPartsGetTheCurrentSlab) {
  MakePlan();
  int32_t slab = AddOn(kCeilType, 0);
  R<Ceil>(kCeilType, slab)->elev = 0.25;
  R<Ceil>(kCeilType, slab)->thick = 0.3;
  StoryEntry e = Entry(0);
  e.slab = slab;
  PutStoryEntry(CurStoryInfo(), 0, e);
  gSeen.range[0] = -1;
  gSeen.range[1] = 6;
  gSeen.script = {Op(kStoryOpDelete, 6), Op(kStoryOpDelete, -1)};
  StorySettingsCmd(0);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 5);
  // Deleting 6 and -1 leaves stories 0 to 5, so both ends of the old range -1 .. 6 have to move
  // inwards.
  EXPECT_EQ(gSeen.range[0], 0);
  EXPECT_EQ(gSeen.range[1], 5);
  EXPECT_DOUBLE_EQ(gSeen.slabTop, 0.25);
  EXPECT_DOUBLE_EQ(gSeen.slabThick, 0.3);

  gSeen.script = {Op(kStoryOpClear, 0)};
  StorySettingsCmd(0);
  // Clearing the story removes its slab. The entry must drop the index, or it would name a freed
  // record, and the library parts then get 0 for both values.
  EXPECT_EQ(Entry(0).slab, 0);
  EXPECT_DOUBLE_EQ(gSeen.slabTop, 0.0);
  EXPECT_DOUBLE_EQ(gSeen.slabThick, 0.0);
}

}  // namespace

}  // namespace story_settings_test
