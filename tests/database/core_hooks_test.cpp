// The core's hooks: the core alone runs on its defaults, and every check it makes through the hooks
// asks the installed table.
#include "base/core_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/edit_rights.h"
#include "database/shell_services.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "shell/main_loop.h"
#include "shell/service_installs.h"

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

}  // namespace
