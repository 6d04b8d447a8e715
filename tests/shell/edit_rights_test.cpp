// Edit rights: the order of the checks, the layer that counts for each element type, selection
// entries, and the notes that explain a refusal only while the mouse button is down.
#include "database/edit_rights.h"
#include "shell/edit_right_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "attributes/attr_store.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/events.h"
#include "shared/lock_elems.h"
#include "shared/reservations.h"
#include "shared/share_services.h"
#include "support/attr_store_reset.h"
#include "support/database_fixture.h"
#include "windows/loop_windows.h"
#include "windows/tip_balloon.h"
#include "platform/backend/headless.h"

namespace edit_rights_test {

namespace {

class EditRightsTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetShareState();
    ResetLoopWin();
    ClearStandInCalls();
    tb::ResetEventQueue();
    // The fixture's layer 1 is the plain one.
    ASSERT_EQ(AddAttrWith(kAttrLayer, "Locked", kLayerLocked, nullptr, 0, &locked_), 0);
  }
  void TearDown() override {
    DisposeSelListHdl();
    tb::ResetEventQueue();
    ResetShareState();
    ResetAttrStore();
    DatabaseFixture::TearDown();
  }
  // A live record on a layer, with an owner and an area holder.
  static int32_t Add(ElemTypeCode type, int16_t layer, int16_t owner = 0, int16_t share = 0) {
    const int32_t ind = AddRecord(type, 1);
    ElemHead* h = GetElemRec(type, ind);
    h->layer = layer;
    h->ownerId = owner;
    h->lock = share;
    return ind;
  }
  int16_t plain_ = 1;
  int16_t locked_ = 0;
};

TEST_F(EditRightsTest, ChecksRunInTheirOrder) {
  constexpr int16_t kMissing = 77;
  struct Case {
    const char* what;
    int16_t layer, owner, share;
    bool allowLocked, strict;
    int16_t code;
  };
  const Case cases[] = {
      {"editable", 1, 0, 0, false, false, kEditRightOk},
      {"another owner, before the missing layer", kMissing, 5, 0, false, false, kEditRightOwner},
      {"missing layer", kMissing, 0, 0, false, false, kEditRightNoLayer},
      {"locked layer", 2, 0, 0, false, false, kEditRightLocked},
      {"locked layer allowed", 2, 0, 0, true, false, kEditRightOk},
      {"locked layer allowed, the area is still tested", 2, 0, 4, true, false, kEditRightArea},
      {"another member's area", 1, 0, 4, false, false, kEditRightArea},
      {"strict after everything passed", 1, 0, 0, false, true, kEditRightStrict},
      {"strict does not hide a refusal", 2, 0, 0, false, true, kEditRightLocked},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckEditRight(c.layer, c.owner, c.share, kLineType, c.allowLocked, c.strict, false), c.code) << c.what;
  }
  SetCurMemberId(4);
  EXPECT_EQ(CheckEditRight(1, 0, 0, kLineType, false, false, false), kEditRightOwner);
  // A lock refuses even the member who locked it, unless the lock member set of the running command
  // lets that member's locks through.
  struct LockCase {
    int16_t set;
    std::vector<int16_t> list;
    int16_t lock;
    int16_t code;
  };
  const LockCase locks[] = {
      {kLockSetNone, {}, 4, kEditRightArea},  {4, {}, 4, kEditRightOk},
      {5, {}, 4, kEditRightArea},             {kLockSetAll, {}, 4, kEditRightOk},
      {kLockSetList, {3, 4}, 4, kEditRightOk}, {kLockSetList, {3, 5}, 4, kEditRightArea},
      {kLockSetAll, {}, 0, kEditRightOk},
  };
  for (const LockCase& c : locks) {
    SetLockMemberSet(c.set, c.list);
    EXPECT_EQ(CheckEditRight(1, 4, c.lock, kLineType, false, false, false), c.code) << c.set << " " << c.lock;
  }
  SetLockMemberSet(kLockSetNone);
  EXPECT_FALSE(InLockSet(0)) << "an unlocked element is in no set";
}

TEST_F(EditRightsTest, UnlockingOneMembersLocksLeavesTheOthers) {
  const int32_t a = Add(kLineType, plain_, 0, 4);
  const int32_t b = Add(kLineType, plain_, 0, 5);
  const int32_t c = Add(kLineType, plain_, 0, 1);
  // On a locked layer: the administration's unlock asks no edit rights, so it loses its lock too.
  const int32_t onLocked = Add(kLineType, locked_, 0, 4);
  auto locks = [&] {
    std::string t;
    for (int32_t i : {a, b, c, onLocked}) t += std::to_string(GetElemRec(kLineType, i)->lock) + " ";
    return t;
  };
  SetLockMemberSet(4);
  EXPECT_EQ(UnlockInCurrentDb(), 2);
  EXPECT_EQ(locks(), "0 5 1 0 ");
  SetLockMemberSet(kLockSetList, {5, 7});
  EXPECT_EQ(UnlockInCurrentDb(), 1);
  EXPECT_EQ(locks(), "0 0 1 0 ");
  SetLockMemberSet(kLockSetAll);
  EXPECT_EQ(UnlockInCurrentDb(), 1);
  EXPECT_EQ(locks(), "0 0 0 0 ");
  SetLockMemberSet(kLockSetNone);
  EXPECT_EQ(UnlockInCurrentDb(), 0) << "without a set nothing is unlocked";
}

TEST_F(EditRightsTest, ElementsCountOnTheLayerOfTheirType) {
  const int32_t cam = Add(kCameraType, 55);          // its own layer field names no layer
  EXPECT_EQ(CheckElemEditRight(kCameraType, cam, 0, false), kEditRightOk);
  const int32_t line = Add(kLineType, 55);
  EXPECT_EQ(CheckElemEditRight(kLineType, line, 0, false), kEditRightNoLayer);

  // A window counts on its wall's layer.
  const int32_t wall = Add(kWallType, locked_);
  const int32_t win = Add(kWindType, plain_);
  reinterpret_cast<Wind*>(GetElemRec(kWindType, win))->ownerLink = -wall;
  reinterpret_cast<Wall*>(GetElemRec(kWallType, wall))->firstWind = win;
  EXPECT_EQ(CheckElemEditRight(kWindType, win, 0, false), kEditRightLocked);

  // A dimension point counts on its dimension's layer.
  const int32_t dim = Add(kDimType, locked_);
  const int32_t point = Add(kDimElemType, plain_);
  reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, point))->dim = dim;
  EXPECT_EQ(CheckElemEditRight(kDimElemType, point, 0, false), kEditRightLocked);

  // No such element.
  EXPECT_EQ(CheckElemEditRight(0, 1, 0, false), kEditRightNoElem);
  EXPECT_EQ(CheckElemEditRight(kLineType, 99, 0, false), kEditRightNoElem);
  SetRecState(kLineType, line, -1);
  EXPECT_EQ(CheckElemEditRight(kLineType, line, 0, false), kEditRightNoElem) << "a deleted record";
}

TEST_F(EditRightsTest, SelectionEntriesAndTheirCount) {
  const SelItem special{kSelKindSpecial, 0, 1, 9999};
  EXPECT_EQ(CheckSelEditRight(special, 1, false), kEditRightOk) << "'+' passes without an element";
  const int32_t onLocked = Add(kLineType, locked_);
  const int32_t onPlain = Add(kLineType, plain_);
  const int16_t lineKind = TypeCodeToKind(kLineType);
  ASSERT_NE(lineKind, 0);
  EXPECT_EQ(CheckSelEditRight(SelItem{static_cast<uint8_t>(lineKind), 0, 1, onLocked}, 1, false), kEditRightLocked);
  ASSERT_EQ(ClearSelList(), 0);
  ASSERT_EQ(AppendSelEntry(lineKind, onLocked, 1), 0);
  ASSERT_EQ(AppendSelEntry(lineKind, onPlain, 1), 0);
  int32_t editable = -1;
  EXPECT_EQ(CountSelEntries(&editable), 2);
  EXPECT_EQ(editable, 1);
  uint8_t anySel = 0, anyEditable = 0;
  EXPECT_EQ(GetSelSummary(&anySel, &anyEditable, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(anySel, 1);
  EXPECT_EQ(anyEditable, 1);
  int32_t index = 0;
  EXPECT_EQ(GetSelElem(SelItem{kSelKindSpecial, 0, 1, 5}, 0, &index), 0);
  EXPECT_NE(GetSelElem(SelItem{static_cast<uint8_t>(lineKind), 0, 1, onPlain}, 0, &index), 0);
  EXPECT_EQ(index, onPlain);
}

// The mouse pressed where it is (the press taken, as the event loop takes it), held a moment and
// released: a tip balloon shown meanwhile goes with the release.
void PressAndRelease() {
  tb::ScriptMouseDown();
  (void)tb::Button();
  tb::FlushEvents(tb::everyEvent, 0);
  for (int i = 0; i < 3; ++i) tb::ScriptWait(1);
  tb::ScriptMouseUp();
}

TEST_F(EditRightsTest, NotesOnlyWhileTheButtonIsDown) {
  ASSERT_TRUE(tb::StartHeadless(640, 480));
  struct Stop {
    ~Stop() { tb::StopHeadless(); }
  } stop;
  const int32_t shown = TipsShown();
  // Button up: the code, and nothing shown.
  EXPECT_EQ(CheckEditRight(locked_, 0, 0, kLineType, false, false, true), kEditRightLocked);
  ShowNoEditNote();
  EXPECT_EQ(TipsShown(), shown);
  // Button down: one note per refusal, shown until the button comes up.
  PressAndRelease();
  EXPECT_EQ(CheckEditRight(locked_, 0, 0, kLineType, false, false, true), kEditRightLocked);
  EXPECT_EQ(TipsShown(), shown + 1);
  EXPECT_FALSE(tb::Button()) << "the note stayed until the release";
  tb::SetMouseButton(true);
  EXPECT_EQ(CheckEditRight(plain_, 0, 0, kLineType, false, true, true), kEditRightStrict);
  EXPECT_EQ(TipsShown(), shown + 1) << "a strict check shows no note";
  EXPECT_EQ(CheckEditRight(locked_, 0, 0, kLineType, false, false, false), kEditRightLocked);
  EXPECT_EQ(TipsShown(), shown + 1) << "no note unless asked to report";
  tb::SetMouseButton(false);
  PressAndRelease();
  ShowNoEditNote();
  EXPECT_EQ(TipsShown(), shown + 2);
}

TEST_F(EditRightsTest, NoteItemsByCodeStateAndAllowLocked) {
  struct Case {
    int16_t code, owner, share;
    bool allowLocked;
    uint8_t shareMode;
    int16_t item;
  };
  const Case cases[] = {
      {kEditRightOwner, 3, 0, false, 'C', 2},   // the owner's name
      {kEditRightOwner, 0, 4, false, 'C', 4},   // else the area holder's
      {kEditRightOwner, 0, 0, false, 'C', 1},
      {kEditRightOwner, 3, 0, true, 'C', 8},
      {kEditRightLayerMode, 0, 0, false, 0, 3},
      {kEditRightArea, 0, 4, false, 'C', 4},
      {kEditRightArea, 0, 4, false, 0, 20},     // outside the connected state: no name
      {kEditRightArea, 0, 4, true, 0, 20},
      {kEditRightLocked, 0, 0, false, 0, 5},
      {kEditRightNoLayer, 0, 0, false, 0, 6},
      {kEditRightNoLayer, 0, 0, true, 0, 12},
      {kEditRightStrict, 0, 0, false, 0, 0},
      {kEditRightNoElem, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SetShareMode(c.shareMode);
    EXPECT_EQ(EditRightNoteItem(c.code, c.owner, c.share, c.allowLocked), c.item) << c.code << " " << c.owner;
  }
}

TEST_F(EditRightsTest, ReservationsOfAreasStoriesAndSections) {
  SetCurMemberId(3);
  EXPECT_TRUE(IsAreaMine(3));
  EXPECT_FALSE(IsAreaMine(4));
  // Stories 0 and 1 (keys 10 and 11), the second reserved by another member.
  StoryInfo& info = PlanStoryInfo();
  const StoryInfo kept = info;
  info.first = 0;
  info.last = 1;
  info.entries = tb::NewHandleClear(3 * kStoryEntrySize);
  ASSERT_NE(info.entries, nullptr);
  StoryEntry entry{};
  entry.key = 10;
  ASSERT_TRUE(PutStoryEntry(info, 0, entry));
  entry.key = 11;
  entry.locked = 1;
  ASSERT_TRUE(PutStoryEntry(info, 1, entry));
  EXPECT_FALSE(IsStoryLockedForMe(10));
  EXPECT_TRUE(IsStoryLockedForMe(11));
  EXPECT_FALSE(IsStoryLockedForMe(12)) << "a key that names no story";
  tb::DisposeHandle(info.entries);
  info = kept;
  // A section window's marker in the floor plan, owned by another member, then by this one.
  const int32_t marker = Add(kCutPlaneType, plain_, 4);
  reinterpret_cast<CutPlane*>(GetElemRec(kCutPlaneType, marker))->winId = 15002;
  EXPECT_TRUE(IsStoryLockedForMe(15002));
  GetElemRec(kCutPlaneType, marker)->ownerId = 3;
  EXPECT_FALSE(IsStoryLockedForMe(15002));
  EXPECT_FALSE(IsStoryLockedForMe(15003)) << "no marker for that section";
}

}  // namespace

}  // namespace edit_rights_test
