// Owner layers of notes and labels, the edit modes of layers, and the tool layer check with its
// dialog answers, in and out of a shared project.
#include "base/layer_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"
#include "base/layer_states.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/stories.h"
#include "dialogs/dialog_items.h"
#include "base/win_layer_masks.h"
#include "settings/lib_default_recs.h"
#include "plandraw/plan_draw_services.h"
#include "base/core_hooks.h"
#include "settings/default_settings.h"
#include "shared/member_names.h"
#include "shared/share_services.h"
#include "support/alert_rig.h"
#include "support/window_rig.h"
#include "support/undo_fixture.h"
#include "windows/window_frames.h"
#include "windows/window_updates.h"

namespace layer_checks_test {

namespace {

// The kind FrontKind reports to the code under test, whatever windows really exist: 20 for the
// floor plan, 21 for a symbol window, 22 for another window.
int16_t gFront = 20;
int16_t FrontKind() { return gFront; }

// The tools whose settings dialog the layer dialog's first answer opened.
std::vector<int16_t> gSettingsLog;
// The hook only notes the tool and changes no settings, so what happens after the first answer
// depends on the default layers a test has set up beforehand.
void LogToolSettings(int16_t tool) { gSettingsLog.push_back(tool); }
// How often the core asked for the control box's layer item to be drawn again.
int gCtlBoxItemDraws = 0;
void CountCtlBoxItemDraw() { ++gCtlBoxItemDraws; }

// Item 4 of the dialog up when the script reaches this step: the text naming the layer.
std::string gItem4;
void ReadItem4(void*) {
  char text[256];
  GetDItemText(4, text);
  gItem4 = text;
}

// Runs the layer checks against an empty attribute store, a chosen front window kind and two
// replaced core hooks. Tests add layers, script the dialog answers, call the check and then look
// at the shown alerts and the layer flags.
class LayerChecks : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetAll();
    gFront = 20;
    SetFrontWinKindProc(FrontKind);
    saved_ = GetCoreHooks();
    // Starting from a copy keeps the program's other hooks working; just the two that the tests
    // count are replaced.
    CoreHooks hooks = saved_;
    hooks.toolSettings = LogToolSettings;
    hooks.drawCtlBoxItem = CountCtlBoxItemDraw;
    SetCoreHooks(hooks);
  }
  void TearDown() override {
    SetCoreHooks(saved_);
    ResetAll();
    // This must follow ResetAll, which creates the library default records anew; disposing first
    // would leave the new ones behind.
    DisposeLibDefaultRecs();
    SetFrontWinKindProc(nullptr);
    UndoFixture::TearDown();
  }
  // Runs at both ends of a test, so a test neither inherits global state nor leaves any. The
  // member table, the user tools and the current camera set are detached here because single tests
  // install their own.
  static void ResetAll() {
    ResetAttrStore();
    ResetLayerStates();
    ClearShownAlerts();
    tb::ClearScript();
    ResetToolDefaults();
    gSettingsLog.clear();
    gCtlBoxItemDraws = 0;
    InitLibDefaultRecs();
    ResetWinLayerMasks();
    ResetWindowUpdates();
    ResetPlanDrawServices();
    ResetShareState();
    SetMemberTable(nullptr);
    SetUserTools(nullptr, 0);
    SetCurCamSet(0);
  }
  CoreHooks saved_{};
  // Adds a layer without a body and returns its index. Numbering starts at 1 in the emptied store,
  // which matters because layer 1 has rules of its own.
  static int16_t AddLayer(const char* name, int16_t flags) {
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayer, name, flags, nullptr, 0, &ind), 0);
    return ind;
  }
  // Looks the record up again on each call, so it sees the flags as they are now. The bytes are
  // copied out because the record is reached through a plain char pointer.
  static int16_t Flags(int16_t layer) {
    int16_t f;
    std::memcpy(&f, GetAttrRecQuick(kAttrLayer, layer) + offsetof(AttrRecHeader, flags), 2);
    return f;
  }
  // Returns the index rather than the record pointer, because owners refer to elements by index.
  static int32_t WithLayer(ElemTypeCode type, int16_t layer) {
    const int32_t ind = AddElem(type);
    GetElemRec(type, ind)->layer = layer;
    return ind;
  }
  // The member override is cleared in both directions, since a leftover override would switch the
  // shared rules off even in member mode.
  static void Share(bool on) {
    SetShareMode(on ? kShareModeMember : 0);
    SetMemberOverride(0);
  }
};

// A note's layer is found through its owner, sometimes over several steps. The notes lie on layer
// 30, which no case expects, so an answer taken from the note itself would show up.
TEST_F(LayerChecks, NoteTakesTheLayerOfItsOwner) {
  const int32_t dim = WithLayer(kDimType, 5);
  const int32_t dimElem = AddElem(kDimElemType);
  // Owner kind 0 goes from the note to the dimension element, from there to its dimension, and
  // takes layer 5 from that one.
  R<DimElem>(kDimElemType, dimElem)->dim = dim;
  const int32_t wallW = AddWall();
  GetWallRec(wallW)->layer = 11;
  const int32_t window = AddOpening(wallW, 2);
  const int32_t wallD = AddWall();
  GetWallRec(wallD)->layer = 12;
  const int32_t door = AddOpening(wallD, 1);
  const int32_t winDimW = AddElem(kWinDimType);
  R<WinDim>(kWinDimType, winDimW)->opening = window;
  // openingKind 1 means a window and 0 a door, a different numbering from the 2 and 1 passed to
  // AddOpening. The two walls have layers 11 and 12, so a mix-up of the two kinds would give the
  // wrong layer.
  R<WinDim>(kWinDimType, winDimW)->openingKind = 1;
  const int32_t winDimD = AddElem(kWinDimType);
  R<WinDim>(kWinDimType, winDimD)->opening = door;
  R<WinDim>(kWinDimType, winDimD)->openingKind = 0;

  struct Case {
    uint8_t kind;
    int32_t owner;
    int16_t layer;
  };
  // The last case has a valid owner on layer 13 but an unknown owner kind, and must give 0 instead
  // of 13.
  const Case cases[] = {
      {0, dimElem, 5},
      {1, WithLayer(kLevDimType, 6), 6},
      {2, WithLayer(kElDimType, 7), 7},
      {3, WithLayer(kHatchType, 8), 8},
      {4, winDimW, 11},
      {4, winDimD, 12},
      {5, WithLayer(kAngDimType, 9), 9},
      {6, WithLayer(kRadDimType, 10), 10},
      {7, WithLayer(kHatchType, 13), 0},
  };
  for (const Case& c : cases) {
    const int32_t note = WithLayer(kNoteType, 30);
    R<Note>(kNoteType, note)->ownerKind = c.kind;
    R<Note>(kNoteType, note)->owner = c.owner;
    EXPECT_EQ(GetNoteOwnerLayer(note), c.layer) << "owner kind " << int{c.kind};
  }
}

// Windows and doors have no say of their own: they report the layer of the wall they sit in, here
// 21. The other owner types answer with their own layer.
TEST_F(LayerChecks, LabelTakesTheLayerOfItsOwnerType) {
  const int32_t wall = AddWall();
  GetWallRec(wall)->layer = 21;
  const int32_t window = AddOpening(wall, 2);
  const int32_t door = AddOpening(wall, 1);
  struct Case {
    uint8_t type;
    int32_t owner;
    int16_t layer;
  };
  // The last two cases are the fallbacks. Type 9 keeps the label's own layer 40, while a line,
  // which cannot own a label, gives layer 1 although the line lies on 12. For notes the
  // corresponding fallback is 0.
  const Case cases[] = {
      {kWallType, wall, 21},
      {kWindType, window, 21},
      {kDoorType, door, 21},
      {kSymbType, WithLayer(kSymbType, 3), 3},
      {kLightType, WithLayer(kLightType, 4), 4},
      {kCeilType, WithLayer(kCeilType, 5), 5},
      {kOldRoofType, WithLayer(kOldRoofType, 6), 6},
      {kNewRoofType, WithLayer(kNewRoofType, 7), 7},
      {kHatchType, WithLayer(kHatchType, 8), 8},
      {kVirtSyType, WithLayer(kVirtSyType, 9), 9},
      {kColuType, WithLayer(kColuType, 10), 10},
      {kWall2Type, WithLayer(kWall2Type, 11), 11},
      {9, 0, 40},                               // a free label: its own layer
      {kLineType, WithLayer(kLineType, 12), 1},  // not an owner type
  };
  for (const Case& c : cases) {
    const int32_t label = WithLayer(kLabelType, 40);
    R<Label>(kLabelType, label)->ownerKind = c.type;
    R<Label>(kLabelType, label)->owner = c.owner;
    EXPECT_EQ(GetLabelOwnerLayer(label), c.layer) << "owner type " << int{c.type};
  }
}

// Without sharing, the mode is 2 for a locked layer and 0 otherwise, whatever the element type.
// The restriction and hidden bits play no part, as the last check in the loop shows.
TEST_F(LayerChecks, ElemModeOutsideASharedProjectIsTheLock) {
  for (int16_t type : {10, 25, 31, 44, 5}) {
    EXPECT_EQ(GetLayerElemMode(0, type), 0);
    EXPECT_EQ(GetLayerElemMode(kLayerLocked, type), 2);
    EXPECT_EQ(GetLayerElemMode(kLayerShareRestricted | kLayerHidden, type), 0);
  }
}

TEST_F(LayerChecks, ElemModeInASharedProject) {
  Share(true);
  struct Case {
    int16_t front;
    uint8_t viewOwner;
    int16_t flags;
    int16_t type;
    int16_t mode;
  };
  constexpr int16_t R4 = kLayerShareRestricted;
  constexpr int16_t L = kLayerLocked;
  // The mode adds up: 4 for a restriction and 2 for the lock, so a wall-like type with both bits
  // gets 6. For lines outside the floor plan the 4 comes from a nonzero view owner and not from
  // the flag, so type 41 with owner 1 and a lock gives 4 + 2 = 6. Cameras give 0 even when locked.
  // The last two rows start at 2 without any flag and rise to 4 with the lock.
  const Case cases[] = {
      {20, 0, 0, 10, 0},       {20, 0, R4, 10, 4},    {22, 1, 0, 10, 0},  // walls: the bit alone
      {20, 0, R4 | L, 45, 6},  {22, 1, R4, 24, 4},
      {20, 0, R4, 31, 4},      {20, 1, 0, 31, 0},                         // lines in the floor plan
      {22, 1, 0, 31, 4},       {22, 0, R4, 31, 0},                        // lines elsewhere: the view owner
      {22, 1, L, 41, 6},
      {20, 0, L, 25, 0},       {20, 0, R4 | L, 26, 0},                    // cameras: never here
      {20, 0, 0, 29, 2},       {20, 0, L, 44, 4},     {22, 0, 0, 37, 2},
      {20, 0, 0, 9, 2},        {20, 0, L, 46, 4},                         // not an element type
  };
  for (const Case& c : cases) {
    // The mode depends on the front window and the view owner as well as on the arguments, so both
    // are set before each call.
    gFront = c.front;
    SetViewOwner(c.viewOwner);
    EXPECT_EQ(GetLayerElemMode(c.flags, c.type), c.mode)
        << "front " << c.front << " owner " << int{c.viewOwner} << " flags " << c.flags << " type " << c.type;
  }
  // The rules stop in a symbol window and under the member override.
  gFront = 21;
  // Once the shared rules are off, just the lock counts again, so a restriction alone yields 0.
  EXPECT_EQ(GetLayerElemMode(R4, 10), 0);
  gFront = 20;
  SetMemberOverride(1);
  EXPECT_EQ(GetLayerElemMode(R4, 10), 0);
  EXPECT_EQ(GetLayerElemMode(L, 25), 2) << "without the shared rules a locked camera layer is locked";
}

// Compares three questions that treat special layers differently: a locked test that exempts layer
// 1, a hidden test that is true for any nonzero mode, and GetLayerMode, which is true for a layer
// that can be used freely.
TEST_F(LayerChecks, LockedHiddenAndModeQuestions) {
  const int16_t first = AddLayer("Base", kLayerLocked | kLayerHidden);
  const int16_t open = AddLayer("Open", 0);
  const int16_t locked = AddLayer("Locked", kLayerLocked);
  const int16_t hidden = AddLayer("Hidden", kLayerHidden);
  const int16_t gone = AddLayer("Gone", 0);
  // The exemption hangs on index 1 and not on the name, so the test is pointless unless this layer
  // got that index.
  ASSERT_EQ(first, 1);
  ASSERT_EQ(DeleteAttr(kAttrLayer, gone), 0);

  EXPECT_FALSE(IsLayerLockedFor(first, kWallType)) << "layer 1 is never locked";
  EXPECT_FALSE(IsLayerLockedFor(open, kWallType));
  EXPECT_TRUE(IsLayerLockedFor(locked, kWallType));
  EXPECT_FALSE(IsLayerLockedFor(hidden, kWallType));
  // Deleted and missing layers answer as locked, so a caller that asks nothing but this question
  // will not place an element on a layer that does not exist.
  EXPECT_TRUE(IsLayerLockedFor(gone, kWallType)) << "a deleted layer counts as locked";
  EXPECT_TRUE(IsLayerLockedFor(40, kWallType)) << "a missing layer counts as locked";

  EXPECT_TRUE(IsLayerHiddenFor(hidden, kWallType));
  EXPECT_TRUE(IsLayerHiddenFor(locked, kWallType)) << "a locked layer's mode is not 0";
  EXPECT_FALSE(IsLayerHiddenFor(open, kWallType));
  EXPECT_TRUE(IsLayerHiddenFor(gone, kWallType));
  EXPECT_TRUE(IsLayerHiddenFor(0, kWallType));

  EXPECT_TRUE(GetLayerMode(open));
  EXPECT_FALSE(GetLayerMode(locked));
  EXPECT_FALSE(GetLayerMode(hidden));
  EXPECT_FALSE(GetLayerMode(gone));
  // Layer 1 has no exemption here. Its locked and hidden flags make the answer false, although
  // IsLayerLockedFor lets the same layer through.
  EXPECT_FALSE(GetLayerMode(first));
}

TEST_F(LayerChecks, ToolLayerDialogsByTheLayerState) {
  AddLayer("Base", kLayerLocked);
  const int16_t locked = AddLayer("Locked", kLayerLocked | kLayerHidden);
  const int16_t hidden = AddLayer("Hidden", kLayerHidden);
  const int16_t restricted = AddLayer("Restricted", kLayerShareRestricted | kLayerLocked);
  struct Case {
    int16_t layer;
    int16_t front;
    int16_t tool;
    int16_t dialog;
    const char* name;
  };
  // The rows show which state wins. A missing layer comes first with 1234. A restriction, where it
  // counts, goes before the lock and gives 1246. The lock goes before hidden, so the layer with
  // both flags gives 1235. A layer that is merely hidden gives 1236, or 1237 in a symbol window.
  // In the last row the restriction does not count, so the lock decides.
  const Case cases[] = {
      {77, 20, 3, 1234, ""},
      {locked, 20, 3, 1235, "Locked"},
      {hidden, 20, 3, 1236, "Hidden"},
      {hidden, 21, 3, 1237, "Hidden"},
      {restricted, 20, 31, 1246, ""},   // the floor plan counts the restriction for every tool
      {restricted, 22, 10, 1246, ""},   // the wall tool counts it in every window
      {restricted, 22, 31, 1235, "Restricted"},
  };
  for (const Case& c : cases) {
    ClearShownAlerts();
    gFront = c.front;
    gItem4.clear();
    // The step is queued before the call because the dialog opens and closes inside
    // CheckToolLayer; afterwards its item text could no longer be read.
    tb::ScriptCall(ReadItem4, nullptr);
    EXPECT_FALSE(CheckToolLayer(c.layer, c.tool)) << "a dialog without an answer is cancelled";
    ASSERT_EQ(ShownAlerts().size(), 1u);
    EXPECT_EQ(ShownAlerts()[0].id, c.dialog) << "layer " << c.layer << " front " << c.front;
    EXPECT_EQ(ShownAlerts()[0].item, 2);
    // Dialogs that name the layer must show it in quotes in place of the ^0 placeholder. Rows with
    // an empty name skip this check.
    if (c.name[0] != 0) {
      EXPECT_NE(gItem4.find(std::string("\"") + c.name + "\""), std::string::npos) << gItem4;
      EXPECT_EQ(gItem4.find("^0"), std::string::npos) << gItem4;
    }
  }
  ClearShownAlerts();
  gFront = 20;
  EXPECT_TRUE(CheckToolLayer(1, 3)) << "layer 1 is never locked, not even for a tool";
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(LayerChecks, FixingTheLayerShowsAndUnlocksIt) {
  // This takes index 1, so that the layer to be fixed is not the one that is exempt from locking.
  const int16_t other = AddLayer("Other", 0);
  constexpr int16_t kOwnBit = 8;  // a flag of the attribute code, kept
  const int16_t layer = AddLayer("Doors", kLayerLocked | kLayerHidden | kOwnBit);
  // A combination that lists the layer is current: it stops being current.
  struct {
    int16_t count;
    int16_t rsv[3];
    LayerComboEntry e[2];
  } body{2, {0, 0, 0}, {{other, 0, 0}, {layer, 0, 0}}};
  int16_t comb = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayerComb, "Plan", 0, &body, sizeof body, &comb), 0);
  SetCurLayerComb(comb);
  tb::CGrafPort win{};
  // The port has to be listed as a window and made current for its redraw to reach the frame log.
  // It lives on the stack, so it is taken off the list again before the test ends.
  ListPortAsWindow(&win, 22);
  SetCurWin(&win);
  ClearWindowFrameLog();

  // Item 3 is the answer that repairs the layer. Flags of locked, hidden and 8 must come out as
  // just 8, and the tool may then go on.
  tb::AnswerModal(1235, {tb::ClickItem(3)});
  EXPECT_TRUE(CheckToolLayer(layer, 31));
  EXPECT_EQ(Flags(layer), kOwnBit) << "hidden and locked cleared, the rest kept";
  EXPECT_EQ(CheckAttrCheckSums(false), 0) << "the checksum follows the flags";
  // The stored combination no longer describes the layers once one of its members was shown and
  // unlocked, so none is current any more.
  EXPECT_EQ(CurLayerComb(), 0);
  const std::vector<std::string>& frames = GetWindowFrameLog();
  EXPECT_NE(std::find(frames.begin(), frames.end(), "winControls"), frames.end()) << "the front window is redrawn";
  UnlistPort(&win);
  EXPECT_EQ(gCtlBoxItemDraws, 1);

  // The third answer is not offered for a missing layer.
  tb::AnswerModal(1234, {tb::ClickItem(3)});
  // Item 3 is scripted here too, but there is no record to repair, so the dialog ends with item 2
  // and the tool is refused.
  EXPECT_FALSE(CheckToolLayer(55, 31));
  EXPECT_EQ(ShownAlerts().back().id, 1234);
  EXPECT_EQ(ShownAlerts().back().item, 2);
}

// In a symbol window visibility comes from that window's own mask. The fix must therefore set a
// bit there and leave the shared layer record hidden for the other windows.
TEST_F(LayerChecks, FixingInASymbolWindowSwitchesItsOwnMask) {
  AddLayer("Base", 0);
  const int16_t layer = AddLayer("Symbol", kLayerHidden);
  tb::CGrafPort win{};
  SetCurWin(&win);
  SetWinLayerMask(&win, 0, true, false);
  gFront = 21;
  tb::AnswerModal(1237, {tb::ClickItem(3)});
  EXPECT_TRUE(CheckToolLayer(layer, 7));
  // Layer n has bit n - 1, so layer 2 turns the empty mask into 2.
  EXPECT_EQ(GetWinLayerMask(&win), 1u << (layer - 1));
  EXPECT_EQ(Flags(layer), kLayerHidden) << "the layer record is left alone";
}

// After the first answer the check takes the tool's default layer again and starts over with it.
// The loop ends when that layer can be used or when a dialog is cancelled.
TEST_F(LayerChecks, SettingsAnswerChecksTheNewDefaultLayer) {
  AddLayer("Base", 0);
  const int16_t locked = AddLayer("Locked", kLayerLocked);
  const int16_t fine = AddLayer("Fine", 0);
  const int16_t hidden = AddLayer("Hidden", kLayerHidden);
  ToolDefaults().wall.layer = fine;
  SetLibDefaultLayer(3, fine);
  SetLibDefaultLayer(4, hidden);
  // User tool 27 places parts of an add-on kind (an object kind of its own), whose record keeps its
  // own layer.
  constexpr int16_t kAddOnKind = 101;
  ASSERT_TRUE(AddLibDefault(tb::FourCC("XTRA"), tb::FourCC("GSYM"), kAddOnKind, 27, 90));
  SetLibDefaultLayer(kAddOnKind, fine);
  tb::Handle users = NewHdlClear(16 * 28);
  const int16_t partKind = kAddOnKind;
  // A user tool's record takes 16 bytes and holds its part kind at offset 14. Tool 27 is thus
  // written at 27 * 16 + 14 = 446, the last two bytes of the 28 records; the table needs 28
  // because the tool number indexes it from 0.
  std::memcpy(*users + 27 * 16 + 14, &partKind, 2);
  SetUserTools(users, 27);

  struct Case {
    int16_t tool;
    bool result;
    size_t dialogs;
  };
  // Only one answer is scripted, so a second dialog is cancelled. Tool 8 moves to the hidden layer
  // and is asked about that. Tool 5 stays on the locked layer and is asked the same question
  // again. Tool 26 passes because layer 1 is never locked.
  const Case cases[] = {
      {3, true, 1},    // its default settings record
      {7, true, 1},    // the object default (part kind 3)
      {8, false, 2},   // the lamp default (part kind 4) is hidden: asked again, then cancelled
      {27, true, 1},   // a user tool: the default of its part kind
      {5, false, 2},   // a window keeps its layer
      {26, true, 1},   // a camera goes to layer 1
  };
  for (const Case& c : cases) {
    ClearShownAlerts();
    tb::AnswerModal(1235, {tb::ClickItem(1)});
    EXPECT_EQ(CheckToolLayer(locked, c.tool), c.result) << "tool " << c.tool;
    EXPECT_EQ(ShownAlerts().size(), c.dialogs) << "tool " << c.tool;
    ASSERT_FALSE(gSettingsLog.empty());
    // The settings opened must be those of the tool that was checked, also for a user tool.
    EXPECT_EQ(gSettingsLog.back(), c.tool);
  }
  DisposeHdl(users);
}

TEST_F(LayerChecks, SharedProjectRefusesOtherModesAndLockedStories) {
  const int16_t layer = AddLayer("Open", 0);
  // In this mode the tool is refused although the layer is open. No dialog explains it: the check
  // for an empty alert list a few lines below covers this refusal as well.
  SetShareMode('V');
  EXPECT_FALSE(CheckToolLayer(layer, 3));
  Share(true);
  EXPECT_TRUE(CheckToolLayer(layer, 3));
  EXPECT_TRUE(ShownAlerts().empty());

  // The current story is reserved by another member: only the camera-path tool (25) may place.
  StoryInfo& plan = PlanStoryInfo();
  plan.first = plan.last = plan.current = 0;
  plan.entries = NewHdlClear(2 * sizeof(StoryEntry));
  StoryEntry e{};
  e.locked = 1;
  std::memcpy(*plan.entries, &e, sizeof e);
  EXPECT_FALSE(CheckToolLayer(layer, 3));
  ASSERT_EQ(ShownAlerts().size(), 1u) << "the refusal says why";
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  EXPECT_NE(ShownAlerts()[0].params[0].find("reserved"), std::string::npos) << ShownAlerts()[0].params[0];
  ClearShownAlerts();
  EXPECT_TRUE(CheckToolLayer(layer, 25));
  EXPECT_TRUE(ShownAlerts().empty());
  KillHdl(&plan.entries);
  // The story information is global and ResetAll does not cover it, so the test frees the entries
  // and clears the rest itself.
  plan = StoryInfo{};
}

// In member mode the camera tool is judged by the owner of the current camera set. Layer 99 does
// not exist, and the first call still succeeds, so the layer was not looked at.
TEST_F(LayerChecks, CameraToolNeedsTheMembersOwnCameraSet) {
  Share(true);
  SetCurMemberId(3);
  const int32_t own = AddElem(kCamSetType);
  GetCamSetRec(own)->ownerId = 3;
  const int32_t foreign = AddElem(kCamSetType);
  GetCamSetRec(foreign)->ownerId = 5;
  const int32_t nobody = AddElem(kCamSetType);
  GetCamSetRec(nobody)->ownerId = 0;
  // The table holds a single member, number 5, so the owner of the foreign set can be found by
  // name while the set without an owner needs a text of its own.
  MemberRec names[1] = {};
  names[0].memberId = 5;
  std::strcpy(names[0].name, "Ada");
  tb::Handle table = NewHdl(sizeof names);
  std::memcpy(*table, names, sizeof names);
  SetMemberTable(table);

  SetCurCamSet(own);
  EXPECT_TRUE(CheckToolLayer(99, 26)) << "the layer is not asked for a camera";
  EXPECT_TRUE(ShownAlerts().empty());

  SetCurCamSet(foreign);
  EXPECT_FALSE(CheckToolLayer(99, 26));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  const std::string owned = ShownAlerts()[0].params[0];
  EXPECT_NE(owned.find("Ada"), std::string::npos) << owned;
  // The owner's name must have replaced the placeholder in the message.
  EXPECT_EQ(owned.find("^0"), std::string::npos) << owned;

  SetCurCamSet(nobody);
  EXPECT_FALSE(CheckToolLayer(99, 26));
  ASSERT_EQ(ShownAlerts().size(), 2u);
  EXPECT_EQ(ShownAlerts()[1].params[0], ListItemText(553, 16));

  SetCurCamSet(4);
  EXPECT_FALSE(CheckToolLayer(99, 26)) << "a camera set outside the table";
  // The count is still 2 from the two refusals before, so this one was silent.
  EXPECT_EQ(ShownAlerts().size(), 2u);
  // The table is detached before its handle is disposed, so that no later name lookup reads freed
  // memory.
  SetMemberTable(nullptr);
  DisposeHdl(table);
}

}  // namespace

}  // namespace layer_checks_test
