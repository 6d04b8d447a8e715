// The core's hooks: the core alone runs on its defaults, and every check it makes through the hooks
// asks the installed table.
#include "base/core_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/change_notify.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/shell_services.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "shared/share_services.h"
#include "shell/main_loop.h"
#include "shell/app/service_installs.h"
#include "database/window_services.h"

namespace core_hooks_test {

namespace {

struct Note {
  int16_t code, layer, owner, share;
  bool allowLocked;
};
std::vector<Note> gNotes;
int16_t gMember = 0;
bool gAreaMine = true;

class CoreHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNotes.clear();
    tb::ResetEventQueue();
    ClearUserBreak();
    ResetCoreHooks();
  }
  void TearDown() override {
    tb::ResetEventQueue();
    ClearUserBreak();
    InstallCoreHooks();  // the rest of the binary runs with the program's hooks
  }
  static CoreHooks Fakes() {
    CoreHooks h{};
    h.curMemberId = [] { return gMember; };
    h.isAreaMine = [](int16_t) { return gAreaMine; };
    h.noteEditRight = [](int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked) {
      gNotes.push_back(Note{code, layer, owner, share, allowLocked});
    };
    return h;
  }
};

// Without the event loop a posted break key is no break: the core alone never polls input.
TEST_F(CoreHooksTest, TheCoreAloneSeesNoUserBreakAndTheProgramsHookDoes) {
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', tb::TickCount(), {0, 0}, tb::cmdKey});
  EXPECT_FALSE(TestUserBreak());
  InstallCoreHooks();
  EXPECT_TRUE(TestUserBreak());
}

// The owner check asks the hook for the current member; a refusal is explained through the note
// hook only when asked to report.
TEST_F(CoreHooksTest, EditRightsAskTheMemberAndReportThroughTheHooks) {
  const int16_t kNoSuchLayer = 30000;
  // Defaults: the user is member 0, so an element of owner 3 is another member's, and nothing shows.
  EXPECT_EQ(CheckEditRight(kNoSuchLayer, 3, 0, 1, false, false, true), kEditRightOwner);
  EXPECT_EQ(CheckEditRight(kNoSuchLayer, 0, 0, 1, false, false, true), kEditRightNoLayer);

  SetCoreHooks(Fakes());
  gMember = 3;
  EXPECT_EQ(CheckEditRight(kNoSuchLayer, 3, 0, 1, false, false, false), kEditRightNoLayer);
  EXPECT_TRUE(gNotes.empty());
  EXPECT_EQ(CheckEditRight(kNoSuchLayer, 4, 7, 1, true, false, true), kEditRightOwner);
  ASSERT_EQ(gNotes.size(), 1u);
  EXPECT_EQ(gNotes[0].code, kEditRightOwner);
  EXPECT_EQ(gNotes[0].layer, kNoSuchLayer);
  EXPECT_EQ(gNotes[0].owner, 4);
  EXPECT_EQ(gNotes[0].share, 7);
  EXPECT_TRUE(gNotes[0].allowLocked);
}

// A table installed with empty entries keeps the defaults for them (entries are never null).
TEST_F(CoreHooksTest, EmptyEntriesTakeTheirDefaults) {
  SetCoreHooks(CoreHooks{});
  const CoreHooks& h = GetCoreHooks();
  ASSERT_NE(h.pollUserBreak, nullptr);
  ASSERT_NE(h.curMemberId, nullptr);
  ASSERT_NE(h.isAreaMine, nullptr);
  ASSERT_NE(h.shareMode, nullptr);
  ASSERT_NE(h.noteEditRight, nullptr);
  EXPECT_FALSE(h.pollUserBreak());
  EXPECT_EQ(h.curMemberId(), 0);
  EXPECT_TRUE(h.isAreaMine(5));
  EXPECT_EQ(h.shareMode(), 0);
  // The area sharing mode comes through the hook: a member's refusal names the holder (item 4).
  CoreHooks member{};
  member.shareMode = [] { return kShareModeMember; };
  SetCoreHooks(member);
  EXPECT_EQ(EditRightNoteItem(kEditRightArea, 0, 2, false), 4);
  ResetCoreHooks();
  EXPECT_NE(EditRightNoteItem(kEditRightArea, 0, 2, false), 4);
}

// The database's entries: each has a default, and the title of a file is its name without the
// documents layer.
TEST_F(CoreHooksTest, TheDatabasesEntriesHaveDefaults) {
  SetCoreHooks(CoreHooks{});
  const CoreHooks& h = GetCoreHooks();
  const void* entries[] = {
      reinterpret_cast<const void*>(h.stopAlert),       reinterpret_cast<const void*>(h.docTitle),
      reinterpret_cast<const void*>(h.wallChanged),     reinterpret_cast<const void*>(h.elemChanged),
      reinterpret_cast<const void*>(h.wall2Changed),    reinterpret_cast<const void*>(h.forgetSnapElem),
      reinterpret_cast<const void*>(h.suspendSelMarks), reinterpret_cast<const void*>(h.resumeSelMarks),
      reinterpret_cast<const void*>(h.clearSelMarks),   reinterpret_cast<const void*>(h.updSelMarks),
      reinterpret_cast<const void*>(h.hideSelMarks),    reinterpret_cast<const void*>(h.flushSelMarks),
      reinterpret_cast<const void*>(h.showItemMarks),   reinterpret_cast<const void*>(h.showItemRangeMarks),
      reinterpret_cast<const void*>(h.unmarkItem),      reinterpret_cast<const void*>(h.hideItemsMarks),
      reinterpret_cast<const void*>(h.dropHiddenSelItems), reinterpret_cast<const void*>(h.newElemIndexMaps),
      reinterpret_cast<const void*>(h.disposeElemIndexMaps), reinterpret_cast<const void*>(h.updAssocDims),
      reinterpret_cast<const void*>(h.bindPlanLibParts), reinterpret_cast<const void*>(h.checkStoredPoly)};
  for (const void* e : entries) EXPECT_NE(e, nullptr);

  const unsigned char name[] = "\x05Plan1";
  unsigned char title[256];
  std::memset(title, 0xAA, sizeof title);
  h.docTitle(28, -1, 2, name, title);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), "Plan1");
  int16_t code = 7;
  h.checkStoredPoly(nullptr, nullptr, nullptr, 1, 0, &code);
  EXPECT_EQ(code, 0) << "no problem found without the primitives";
}

// Element changes reach the listeners by type: a wall its joined walls, a Wall2 its own listener and
// not the add-ons, every other type the add-ons; a section marker changes no model.
TEST_F(CoreHooksTest, ElementChangesReachTheListenersByType) {
  static std::vector<std::string> calls;
  calls.clear();
  CoreHooks h{};
  h.wallChanged = [](int32_t ind) { calls.push_back("wall " + std::to_string(ind)); };
  h.elemChanged = [](int32_t ind, int16_t type) {
    calls.push_back("elem " + std::to_string(type) + " " + std::to_string(ind));
  };
  h.wall2Changed = [] { calls.push_back("wall2"); };
  SetCoreHooks(h);
  ResetChangeNotify();
  NotifyElemChange(kWallType, 4, false);
  NotifyElemChange(kWall2Type, 5, false);
  NotifyElemChange(kLineType, 6, true);
  EXPECT_EQ(calls, (std::vector<std::string>{"wall 4", "elem " + std::to_string(kWallType) + " 4", "wall2",
                                             "elem " + std::to_string(kLineType) + " 6"}));
  EXPECT_EQ(ModelChanged(), 1);
  EXPECT_EQ(UpdateFlags().model3D, 1);
  ResetChangeNotify();
}

// A member whose unique ids are used up is told through the alert entry; the core alone hands out
// no id and shows nothing.
TEST_F(CoreHooksTest, UsedUpMemberIdsAlertThroughTheHook) {
  static std::vector<int16_t> alerts;
  alerts.clear();
  const int16_t oldKind = DbWinKind();
  SetDbWinKind(kFloorPlanWinKind);
  const int32_t oldCounter = GetUnIdCounter();
  const MemberIdRange oldRange = *GetMemberIdRange();
  SetUnIdCounter(1);
  *GetMemberIdRange() = {10, 10, 20, 20};
  CoreHooks h{};
  h.shareMode = [] { return kShareModeMember; };
  SetCoreHooks(h);
  EXPECT_EQ(GetNewUnId(), 20);
  EXPECT_EQ(GetNewUnId(), 0);  // the default alert shows nothing
  h.stopAlert = [](int16_t listId, int16_t index, const char*, int16_t, bool) {
    alerts.push_back(listId);
    alerts.push_back(index);
  };
  SetCoreHooks(h);
  EXPECT_EQ(GetNewUnId(), 0);
  EXPECT_EQ(alerts, (std::vector<int16_t>{553, 20}));
  *GetMemberIdRange() = oldRange;
  SetUnIdCounter(oldCounter);
  SetDbWinKind(oldKind);
}

}  // namespace

}  // namespace core_hooks_test
