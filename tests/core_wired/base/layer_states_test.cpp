// Saving and restoring layer states, showing all layers, the current layer combination and the
// layer-combination menu.
#include "base/layer_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addons/elem_change_log.h"
#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "base/win_layer_masks.h"
#include "settings/lib_default_recs.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_output.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "windows/section_windows.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace layer_states_test {

namespace {

// The front window was drawn again from its display lists (its frame drawn by the update drawing).
bool FrontReplayed() {
  // The log keeps growing until it is cleared, so a test must call ClearWindowFrameLog just before
  // the step it wants to judge.
  const std::vector<std::string>& log = GetWindowFrameLog();
  return std::find(log.begin(), log.end(), "winControls") != log.end();
}

int16_t gFront = 20;
int16_t FrontKind() { return gFront; }
// The hooks as they were before the test, for the replacements to pass their calls on to. It is a
// global because those lambdas capture nothing and cannot reach the fixture's saved_.
CoreHooks gProgram{};

// What the core told the program about a change of the layers: the document marked as changed, its
// modification date stamped (true for the plan) and the plan views' flags reset.
struct DocNotes {
  int docChanged = 0;
  std::vector<bool> modDates;
  int viewFlagResets = 0;
};
DocNotes gNotes;
void NoteDocChanged() { ++gNotes.docChanged; }
void NoteModDate(bool plan) { gNotes.modDates.push_back(plan); }
void NoteViewFlagReset() { ++gNotes.viewFlagResets; }

// Converts a Pascal string, whose first byte is its length and which needs no terminating zero.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Three core hooks are wrapped: each call is noted in gNotes and then handed to the program's own
// hook. Tests can thus check both that the core reported a change and that the report had its
// normal effect.
class LayerStatesTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetAll();
    gFront = 20;
    SetFrontWinKindProc(FrontKind);
    saved_ = GetCoreHooks();
    CoreHooks hooks = saved_;
    // The program's own answers run, and the test notes that the core asked for them.
    gNotes = DocNotes{};
    // Has to be filled before the new hooks are installed, since they call through it.
    gProgram = saved_;
    hooks.markDocChanged = [] {
      NoteDocChanged();
      gProgram.markDocChanged();
    };
    hooks.stampDocModDate = [](bool plan) {
      NoteModDate(plan);
      gProgram.stampDocModDate(plan);
    };
    hooks.resetPlanViewFlags = [] {
      NoteViewFlagReset();
      gProgram.resetPlanViewFlags();
    };
    SetCoreHooks(hooks);
  }
  void TearDown() override {
    SetCoreHooks(saved_);
    ResetWinList();
    ResetAll();
    // Comes after ResetAll, which makes a new set of library default records.
    DisposeLibDefaultRecs();
    if (menu_ != nullptr) tb::DisposeMenu(menu_);
    SetFrontWinKindProc(nullptr);
    // A ceiling of 0 means no limit. Lifting it here keeps a memory test that ended early from
    // starving the tests after it.
    tb::SetMemoryCeiling(0);
    UndoFixture::TearDown();
  }
  CoreHooks saved_{};
  static void ResetAll() {
    ResetAttrStore();
    ResetLayerStates();
    ResetWindowUpdates();
    ResetPlanDrawServices();
    InitLibDefaultRecs();
    ResetWinLayerMasks();
    // The log runs as it does once a 3D model was built: a layer change that changes the model stops it.
    ResetChangeLog(false);
    ResetPlanOutput();
  }
  static int16_t AddLayer(const char* name, int16_t flags) {
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayer, name, flags, nullptr, 0, &ind), 0);
    return ind;
  }
  static int16_t Flags(int16_t layer) {
    int16_t f;
    std::memcpy(&f, GetAttrRecQuick(kAttrLayer, layer) + offsetof(AttrRecHeader, flags), 2);
    return f;
  }
  // Builds a combination body of an 8-byte header, with the count in its first two bytes, and 8
  // bytes for each layer. A storedCount of 0 or more replaces the true count, which lets a test
  // make a record that claims more entries than it holds.
  static int16_t AddCombo(const char* name, std::vector<int16_t> layers, int16_t storedCount = -1) {
    std::vector<char> body(8 + 8 * layers.size(), 0);
    const int16_t count = storedCount >= 0 ? storedCount : static_cast<int16_t>(layers.size());
    std::memcpy(body.data(), &count, 2);
    for (size_t i = 0; i < layers.size(); ++i) {
      const LayerComboEntry e{layers[i], 0, 0};
      std::memcpy(body.data() + 8 + 8 * i, &e, sizeof e);
    }
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayerComb, name, 0, body.data(), static_cast<int32_t>(body.size()), &ind), 0);
    return ind;
  }
  // The combination menu with its three fixed commands and two stale combination items.
  void MakeMenu() {
    const unsigned char title[] = {6, 'L', 'a', 'y', 'e', 'r', 's'};
    menu_ = tb::NewMenu(150, title);
    // The leading 19 is the length of the item string, and the semicolons divide it into seven
    // items. One is deleted below, leaving three fixed items and three that a rebuild has to
    // remove.
    const unsigned char items[] = {19, 'A', ';', 'B', ';', 'C', ';', '-', ';', 'o', 'l', 'd', '1', ';',
                                   'o', 'l', 'd', '2', ';', 'x'};
    tb::AppendMenu(menu_, items);
    tb::DeleteMenuItem(menu_, 4);  // "-" gone: A B C old1 old2 x
    SetLayerComboMenu(menu_);
  }
  // Menu items count from 1. The buffer of 256 bytes fits the longest Pascal string, a length byte
  // and 255 characters.
  std::vector<std::string> MenuTexts() const {
    std::vector<std::string> out;
    for (int16_t i = 1; i <= tb::CountMItems(menu_); ++i) {
      unsigned char t[256];
      tb::GetMenuItemText(menu_, i, t);
      out.push_back(Str(t));
    }
    return out;
  }
  int16_t Mark(int16_t item) const {
    int16_t m;
    tb::GetItemMark(menu_, item, &m);
    return m;
  }
  tb::MenuHandle menu_ = nullptr;
};

TEST_F(LayerStatesTest, SaveAndRestoreBringBackHiddenAndLocked) {
  const int16_t a = AddLayer("A", kLayerHidden);
  const int16_t b = AddLayer("B", kLayerLocked | kLayerShareRestricted);
  const int16_t gone = AddLayer("Gone", kLayerLocked);
  const int16_t c = AddLayer("C", 0);
  ASSERT_EQ(DeleteAttr(kAttrLayer, gone), 0);

  LayerStates* states = nullptr;
  ASSERT_EQ(SaveLayerStates(&states), 0);
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->count, 3) << "one entry per live layer";
  // A fixed part of 56 bytes is followed by 8 bytes for each layer, here 56 + 24 = 80. The deleted
  // layer takes no entry.
  EXPECT_EQ(states->head.length, 56 + 8 * 3);
  EXPECT_EQ(states->head.index, 0);
  EXPECT_EQ(states->head.flags, 0);

  // Everything changes meanwhile; the deleted layer comes back; B loses its restriction.
  const int16_t newFlags[] = {kLayerLocked, kLayerHidden, kLayerHidden | kLayerLocked};
  const int16_t layers[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    // The flags are written straight into the record without updating its checksum, so the
    // checksum test below passes only if the restore recomputes it. Bit 0x40 stands for a flag the
    // restore must leave alone; B goes without it.
    char* rec = GetAttrRec(kAttrLayer, layers[i]);
    const int16_t f = static_cast<int16_t>(newFlags[i] | (i == 1 ? 0 : 0x40));
    std::memcpy(rec + offsetof(AttrRecHeader, flags), &f, 2);
  }
  RestoreLayerStates(states);
  // A was saved as hidden and is now locked with 0x40. The restore replaces the hidden and locked
  // bits and keeps the rest, giving hidden with 0x40.
  EXPECT_EQ(Flags(a), kLayerHidden | 0x40) << "low bits from the entry, other bits kept";
  EXPECT_EQ(Flags(b), kLayerLocked) << "the restriction bit is not restored";
  EXPECT_EQ(Flags(c), 0x40);
  EXPECT_EQ(CheckAttrCheckSums(false), 0) << "every changed record's checksum recomputed";

  // An entry whose layer was deleted since is skipped.
  ASSERT_EQ(DeleteAttr(kAttrLayer, c), 0);
  tb::Handle layerBlock = GetAttrBlockHdl(kAttrLayer);
  // A byte copy of the whole layer block, so that a stray write to any record, deleted or not, is
  // noticed.
  const std::string before(*layerBlock, static_cast<size_t>(GetHdlSize(layerBlock)));
  states->count = 3;
  const int16_t hiddenC = kLayerHidden;
  // Entries start at byte 56 and take 8 bytes, so the third one, for C, lies at 72 with its flags
  // 2 bytes in. Asking for hidden there makes sure that restoring the deleted layer would visibly
  // change the block.
  std::memcpy(reinterpret_cast<char*>(states) + 56 + 16 + 2, &hiddenC, 2);
  RestoreLayerStates(states);
  EXPECT_EQ(CheckAttrInd(kAttrLayer, c), kAttrDeleted);
  EXPECT_EQ(std::string(*layerBlock, static_cast<size_t>(GetHdlSize(layerBlock))), before)
      << "no layer written for the deleted one";
  // The saved states belong to the caller, who has to dispose of the block; restoring does not
  // free it.
  DisposeBlock(reinterpret_cast<tb::Ptr>(states));
}

// The count in the block is not to be relied on. With 2000 entries the loop would run to byte 56 +
// 16000, but the block ends at 64, so the restore must stop at the block's real size and still
// apply the one entry that is there.
TEST_F(LayerStatesTest, RestoreReadsNoEntryBeyondTheBlock) {
  const int16_t a = AddLayer("A", 0);
  LayerStates* states = nullptr;
  ASSERT_EQ(SaveLayerStates(&states), 0);
  states->count = 2000;  // the block holds one entry
  LayerComboEntry e{a, kLayerHidden, 0};
  std::memcpy(reinterpret_cast<char*>(states) + 56, &e, sizeof e);
  RestoreLayerStates(states);
  EXPECT_EQ(Flags(a), kLayerHidden);
  DisposeBlock(reinterpret_cast<tb::Ptr>(states));
}

TEST_F(LayerStatesTest, SaveFailsWithoutLayersOrMemory) {
  // A pointer that is neither null nor valid, to prove that a failed save sets the result to null
  // instead of leaving it as it was.
  LayerStates* states = reinterpret_cast<LayerStates*>(1);
  ASSERT_EQ(DisposeAttrBlock(kAttrLayer), 0);
  EXPECT_EQ(SaveLayerStates(&states), kAttrNoBlock);
  EXPECT_EQ(states, nullptr);

  tb::Handle empty = NewHdl(0);
  ASSERT_EQ(InstallAttrBlock(kAttrLayer, 0, &empty), 0);
  // 300 layers need 56 + 2400 bytes for their states, far above the 64 bytes the ceiling leaves
  // free, so the allocation is bound to fail.
  for (int i = 0; i < 300; ++i) AddLayer(("L" + std::to_string(i)).c_str(), 0);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64);
  EXPECT_EQ(SaveLayerStates(&states), tb::memFullErr);
  EXPECT_EQ(states, nullptr);
  tb::SetMemoryCeiling(0);
}

// A layer is a member only if a combination is current, its record still exists and one of the
// entries it really holds names the layer.
TEST_F(LayerStatesTest, CurrentCombinationMembership) {
  const int16_t a = AddLayer("A", 0);
  const int16_t b = AddLayer("B", 0);
  const int16_t combo = AddCombo("Ground", {a});
  EXPECT_FALSE(IsLayerInCurCombo(a)) << "no combination is current";
  SetCurLayerComb(combo);
  EXPECT_TRUE(IsLayerInCurCombo(a));
  EXPECT_FALSE(IsLayerInCurCombo(b));
  // A stored count beyond the record's length reads only the entries the record holds.
  const int16_t damaged = AddCombo("Damaged", {a}, 30000);
  SetCurLayerComb(damaged);
  EXPECT_TRUE(IsLayerInCurCombo(a));
  EXPECT_FALSE(IsLayerInCurCombo(b));
  ASSERT_EQ(DeleteAttr(kAttrLayerComb, damaged), 0);
  EXPECT_FALSE(IsLayerInCurCombo(a)) << "the current combination's record is gone";
}

TEST_F(LayerStatesTest, MenuListsCombinationsAfterTheFixedItems) {
  MakeMenu();
  const int16_t first = AddCombo("First", {});
  const int16_t gone = AddCombo("Gone", {});
  // The semicolon and the parenthesis have a special meaning when items are appended to a menu.
  // The name must appear unchanged and as a single item, so the rebuild cannot pass it through
  // that parsing.
  const int16_t third = AddCombo("Third;(x", {});
  ASSERT_EQ(DeleteAttr(kAttrLayerComb, gone), 0);
  SetCurLayerComb(third);
  RebuildLayerComboMenu();
  EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"A", "B", "C", "First", "Third;(x"}));
  EXPECT_EQ(LayerComboMenuItem(), 5);
  EXPECT_EQ(Mark(5), tb::checkMark);
  EXPECT_EQ(Mark(4), tb::noMark);
  EXPECT_EQ(LayerComboOfItem(4), first);
  // The deleted combination has no item, so items and combination numbers drift apart: item 5
  // stands for combination 3, not 2. Items outside the list, such as 3 and 6, give 0.
  EXPECT_EQ(LayerComboOfItem(5), third);
  EXPECT_EQ(LayerComboOfItem(6), 0);
  EXPECT_EQ(LayerComboOfItem(3), 0);

  SetCurLayerComb(0);
  RebuildLayerComboMenu();
  // A second rebuild replaces the combination items and does not add to them, so the count stays
  // at 5.
  EXPECT_EQ(tb::CountMItems(menu_), 5);
  EXPECT_EQ(LayerComboMenuItem(), 0);
  EXPECT_EQ(Mark(5), tb::noMark);
}

// Follows all effects of showing hidden layers: the flags and checksums, the dropped combination,
// the menu, the plan windows, the document notes, the redraw and the 3D model's change log.
TEST_F(LayerStatesTest, ShowAllLayersClearsHiddenAndTellsTheWindows) {
  MakeMenu();
  const int16_t a = AddLayer("A", kLayerHidden | kLayerLocked);
  const int16_t b = AddLayer("B", kLayerHidden);
  const int16_t gone = AddLayer("Gone", kLayerHidden);
  ASSERT_EQ(DeleteAttr(kAttrLayer, gone), 0);
  SetCurLayerComb(AddCombo("Combo", {a}));
  const WinRef plan = NewPlanWin();
  tb::CGrafPort win{};
  ListPortAsWindow(&win, kSectionWinKind);
  SetCurWin(&win);
  ClearWindowFrameLog();

  ShowAllLayers();
  EXPECT_EQ(Flags(a), kLayerLocked) << "the lock stays";
  EXPECT_EQ(Flags(b), 0);
  EXPECT_EQ(CheckAttrCheckSums(false), 0);
  EXPECT_EQ(CurLayerComb(), 0);
  // Three fixed items and one combination. The menu had six items before, so a count of 4 shows
  // that the stale ones went.
  EXPECT_EQ(tb::CountMItems(menu_), 4) << "the menu was rebuilt";
  EXPECT_EQ(GetWinRebuild(plan), 1) << "the plan windows are to be rebuilt";
  EXPECT_EQ(gNotes.viewFlagResets, 1);
  EXPECT_EQ(gNotes.docChanged, 1);
  // The date is stamped once and for the plan, because FrontKind still reports 20; the kind under
  // which the port was listed does not decide this.
  EXPECT_EQ(gNotes.modDates, std::vector<bool>{true});
  EXPECT_TRUE(FrontReplayed()) << "the front window is redrawn";
  EXPECT_FALSE(IsChangeLogRunning()) << "the kept 3D model is built anew";
  UnlistPort(&win);
}

TEST_F(LayerStatesTest, ShowingHiddenLayersMarksThePlanChanged) {
  AddLayer("A", kLayerHidden);
  const WinRef plan = NewPlanWin();
  // A new window's change flag is cleared first, so that a set flag afterwards can come only from
  // ShowAllLayers. It arrives there through the wrapped hook, which passes the call on.
  ClearWinChanged(plan);
  ASSERT_FALSE(IsDocChanged(plan));
  PlanDisplayMode() = 3;  // no redraw of the window: this test is about the change flag
  ShowAllLayers();
  EXPECT_TRUE(IsDocChanged(plan)) << "closing or quitting now asks to save the plan";
}

TEST_F(LayerStatesTest, ShowAllLayersWithNothingHiddenOnlyDropsTheCombination) {
  MakeMenu();
  AddLayer("A", kLayerLocked);
  // The layer just added is the first in an empty store and therefore has index 1.
  SetCurLayerComb(AddCombo("Combo", {1}));
  const WinRef plan = NewPlanWin();
  ClearWindowFrameLog();
  ShowAllLayers();
  EXPECT_EQ(CurLayerComb(), 0);
  // Dropping the combination alone is no change to the document: no save is asked for, no plan
  // window is rebuilt, and the kept model stays valid with its log running.
  EXPECT_EQ(gNotes.docChanged, 0);
  EXPECT_EQ(GetWinRebuild(plan), 0);
  EXPECT_FALSE(FrontReplayed());
  EXPECT_TRUE(IsChangeLogRunning());
}

TEST_F(LayerStatesTest, ShowAllLayersRedrawsOnlyAStandardPlanDisplay) {
  AddLayer("A", kLayerHidden);
  gFront = 22;
  // The flags still change and the date is still stamped in this display mode; only the redraw of
  // the front window is left out.
  PlanDisplayMode() = 3;
  ClearWindowFrameLog();
  ShowAllLayers();
  EXPECT_FALSE(FrontReplayed());
  EXPECT_EQ(gNotes.modDates, std::vector<bool>{false}) << "a section stamps its view";
}

TEST_F(LayerStatesTest, ShowAllLayersInASymbolWindowOnlySwitchesItsMask) {
  const int16_t a = AddLayer("A", kLayerHidden);
  tb::CGrafPort win{};
  SetCurWin(&win);
  SetWinLayerMask(&win, 0, true, false);
  gFront = 21;
  ShowAllLayers();
  // All sixteen bits of the mask are set, up from the 0 given above. The layer record keeps its
  // hidden flag, so the plan looks as before and the document does not count as changed.
  EXPECT_EQ(GetWinLayerMask(&win), 0xFFFF);
  EXPECT_EQ(Flags(a), kLayerHidden);
  EXPECT_EQ(gNotes.docChanged, 0);
}

}  // namespace

}  // namespace layer_states_test
