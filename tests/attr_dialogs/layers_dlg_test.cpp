// The layers and layer combinations dialog answered as a user would: new, renamed, deleted, hidden
// and locked layers, combinations stored, applied and refused, the question before elements of
// deleted layers go, Cancel, and the windows where the dialog does not open.
#include "attributes/dialogs/layers_dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "attr_dialogs/attr_dlg_rig.h"
#include "base/layer_states.h"
#include "support/cur_win_rig.h"

namespace layers_dlg_test {

namespace {

// The tests put layers and combinations into the live store, queue the user's steps and call
// DoLayersDlg, then compare records, flags or the raw bytes of both kinds. Simple passes queue
// item clicks by dialog id; passes that click list rows or check halfway run a script inside the
// open dialog. A layer is identified by its index, and a combination is a list of entries holding
// such an index with its own flags, so many tests check that both kinds stay in step. The current
// combination and the search text outlive a dialog and are therefore reset around every test.
constexpr int16_t kLayersDlg = 1991;
constexpr int16_t kNameDlg = 1992;
constexpr int16_t kDeleteAlert = 1900;

// Helpers that read records return copies, with 0 or an empty list for something missing, so they
// can also be called from checks made while the dialog is open and editing.
class LayersDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    SetCurLayerComb(0);
    LayerSearchText().clear();
  }
  void TearDown() override {
    SetCurLayerComb(0);
    LayerSearchText().clear();
    AttrDlgTest::TearDown();
  }
  // A combination of the layers given, each with its flags.
  static int16_t AddComb(const char* name, const std::vector<LayerCombEntry>& entries) {
    std::vector<char> body(8 + entries.size() * sizeof(LayerCombEntry), 0);
    const int16_t n = static_cast<int16_t>(entries.size());
    std::memcpy(body.data(), &n, sizeof n);
    // An empty vector may give a null data pointer, which memcpy must not be handed even for a
    // size of 0.
    if (!entries.empty()) std::memcpy(body.data() + 8, entries.data(), entries.size() * sizeof(LayerCombEntry));
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayerComb, name, 0, body.data(), static_cast<int32_t>(body.size()), &ind), 0);
    return ind;
  }
  // The entries start right after the fixed part of the record, and the count stored there sets
  // how many are copied. A missing combination gives an empty list.
  static std::vector<LayerCombEntry> CombEntries(int16_t comb) {
    std::vector<LayerCombEntry> out;
    const char* rec = GetAttrRec(kAttrLayerComb, comb);
    if (rec == nullptr) return out;
    LayerCombRec head{};
    std::memcpy(&head, rec, sizeof head);
    out.resize(static_cast<size_t>(head.lNumb));
    std::memcpy(out.data(), rec + sizeof head, out.size() * sizeof(LayerCombEntry));
    return out;
  }
  // Gives 0 when no layer has the name, which the tests use as "no such layer".
  static int16_t LayerNamed(const char* name) {
    int16_t ind = 0;
    return FindAttrByName(kAttrLayer, name, &ind) == 0 ? ind : 0;
  }
  // A missing layer reads as having no flags set, the same as one that is visible and unlocked.
  static uint16_t Flags(int16_t layer) {
    AttrRecHeader h{};
    const char* rec = GetAttrRec(kAttrLayer, layer);
    if (rec != nullptr) std::memcpy(&h, rec, sizeof h);
    return h.flags;
  }
  // Counts the log entries for one dialog id since the log was last cleared, so a test with two
  // passes clears it in between.
  static int Shown(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& r : tb::GetModalLog()) n += r.id == id ? 1 : 0;
    return n;
  }
  // A click on a row (from 0) of a list item of the current dialog, h pixels from its left edge.
  static void ClickRow(int16_t item, int16_t row, int16_t h = 60) {
    const tb::Rect r = ItemGlobal(item);
    tb::ScriptClick(tb::Point{static_cast<int16_t>(r.top + 16 * row + 8), static_cast<int16_t>(r.left + h)});
    // Waiting longer than the double-click time keeps two clicks on the same row two single
    // clicks.
    tb::ScriptWait(tb::GetDblTime() + 2);
  }
  static void ClickItemNow(int16_t item) {
    tb::ScriptClick(Mid(ItemGlobal(item)));
    tb::ScriptWait(tb::GetDblTime() + 2);
  }
};

TEST_F(LayersDlg, NewLayerIsStoredOnOKAndGoneOnCancel) {
  // The bytes of both kinds are kept because a new layer is also entered in the combinations, so
  // Cancel has to undo both.
  const std::string layers = KindBytes(kAttrLayer), combs = KindBytes(kAttrLayerComb);
  // The naming dialog's answers come after every step queued before it: the layers dialog is ended
  // by a key once the naming dialog is gone.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3), tb::PressModalKey(27)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "walls"), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_EQ(LayerNamed("walls"), 0);
  EXPECT_EQ(KindBytes(kAttrLayer), layers);
  EXPECT_EQ(KindBytes(kAttrLayerComb), combs);
  EXPECT_EQ(AttrKindChanged(kAttrLayer), 0);
  // No saved copy of a block may be left behind, whether the dialog ended by Cancel or, as below,
  // by OK.
  EXPECT_EQ(CountSavedAttrBlocks(), 0);

  // Key 3 (Enter) accepts where key 27 (Escape) cancelled. The same name can be used again only
  // because the first pass left nothing behind.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "walls"), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_NE(LayerNamed("walls"), 0);
  EXPECT_EQ(AttrKindChanged(kAttrLayer), 1);
  // The combinations count as changed along with the layers, even though the test added none of
  // its own.
  EXPECT_EQ(AttrKindChanged(kAttrLayerComb), 1);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
}

TEST_F(LayersDlg, TakenOrUnusableNamesBeep) {
  AddLayer("walls", 0);
  const std::string layers = KindBytes(kAttrLayer);
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "walls"), tb::ClickItem(1), tb::PressModalKey(3)});
  Settle();
  DoLayersDlg();
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  // Equal bytes show that the refused name added no second layer and left the existing one alone.
  EXPECT_EQ(KindBytes(kAttrLayer), layers);
}

TEST_F(LayersDlg, LayerOneAloneDimsItsEdits) {
  // Item 26 selects all rows. With only layer 1 there, nothing selected may be edited, while item
  // 3, which makes a new layer, stays available.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26)});
  CheckInsideDialog([] {
    for (int16_t item : {4, 5, 6, 7}) EXPECT_TRUE(Dimmed(item)) << item;
    EXPECT_FALSE(Dimmed(3));
  });
  Settle();
  DoLayersDlg();
  const int16_t other = AddLayer("other", 0);
  (void)other;
  // With a second layer in the selection, deleting, showing and hiding become available, because
  // layer 1 is merely skipped. Item 4 stays dimmed with both rows selected.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26)});
  CheckInsideDialog([] {
    for (int16_t item : {5, 6, 7}) EXPECT_FALSE(Dimmed(item)) << item;
    EXPECT_TRUE(Dimmed(4)) << "another name needs exactly one editable row";
  });
  Settle();
  DoLayersDlg();
}

TEST_F(LayersDlg, HideAndLockSkipLayerOne) {
  const int16_t a = AddLayer("a", 0);
  // Item 7 hides and item 24 locks the selected rows; items 6 and 25 undo this in the second pass.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26), tb::ClickItem(7), tb::ClickItem(24), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(1) & (kLayerHidden | kLayerLocked), 0);
  EXPECT_EQ(Flags(a) & (kLayerHidden | kLayerLocked), kLayerHidden | kLayerLocked);
  // The flags are part of a record with a checksum, so an edit of the flags has to renew it.
  EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrLayer, a)));
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26), tb::ClickItem(6), tb::ClickItem(25), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(a) & (kLayerHidden | kLayerLocked), 0);
}

TEST_F(LayersDlg, SecondClickOnASelectedRowTogglesVisibility) {
  // The name sorts before the main layer's, which puts this layer in row 0 and the main layer in
  // row 1.
  const int16_t a = AddLayer("b-layer", 0);
  LetNextDialogDraw();
  InNextDialog([] {
    ClickRow(8, 1);  // rows by name: "b-layer", "Main"? no: sorted by name, "b-layer" < "Main" case-insensitively
    ClickRow(8, 1);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(a) & kLayerHidden, 0) << "row 1 is the main layer, which is never hidden";
  // Every opening of the dialog starts the selection afresh, so each pass needs its own first
  // click to select before the second one toggles.
  InNextDialog([] {
    ClickRow(8, 0);
    ClickRow(8, 0);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(a) & kLayerHidden, kLayerHidden) << "first click selects, second toggles";
  InNextDialog([] {
    // Only the distance from the left edge differs from the pass before: 8 pixels falls in the
    // lock area, 60 on the part that toggles visibility.
    ClickRow(8, 0, 8);
    ClickRow(8, 0, 8);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(a) & kLayerLocked, kLayerLocked) << "the left 17 pixels toggle the lock";
}

TEST_F(LayersDlg, NewLayerIsVisibleOnlyInTheSelectedCombination) {
  const int16_t first = AddComb("first", {{1, 0, 0}});
  const int16_t second = AddComb("second", {{1, 0, 0}});
  // The second combination is made current before the dialog opens, so the new layer is made while
  // it is the selected one.
  SetCurLayerComb(second);
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "new"), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  const int16_t layer = LayerNamed("new");
  ASSERT_NE(layer, 0);
  const std::vector<LayerCombEntry> a = CombEntries(first), b = CombEntries(second);
  // Each combination held only layer 1, so the new layer's entry is the second in both: hidden in
  // "first", with no flags in "second".
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[1].lInd, layer);
  EXPECT_EQ(a[1].lFlags, kLayerHidden);
  EXPECT_EQ(b[1].lInd, layer);
  EXPECT_EQ(b[1].lFlags, 0);
  EXPECT_EQ(CurLayerComb(), 0) << "the layers changed after the combination was applied";
}

TEST_F(LayersDlg, StoringCombinationsAndTheLimit) {
  AddLayer("x", kLayerHidden);
  // Item 18 takes the combination's name and item 20 stores the present state of the layers under
  // it.
  tb::AnswerModal(kLayersDlg, {tb::TypeIntoItem(18, "plan view"), tb::ClickItem(20), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  int16_t comb = 0;
  ASSERT_EQ(FindAttrByName(kAttrLayerComb, "plan view", &comb), 0);
  // One entry for layer 1 and one for "x": hidden layers are stored too.
  EXPECT_EQ(CombEntries(comb).size(), 2u);
  EXPECT_EQ(CurLayerComb(), comb) << "stored and left selected: it is current";
  // Up to 255 combinations; the 256th beeps and adds nothing.
  char name[16];
  // These 254 and "plan view" make 255, the full number.
  for (int i = 2; i <= 255; ++i) {
    std::snprintf(name, sizeof name, "c%d", i);
    AddComb(name, {{1, 0, 0}});
  }
  const std::string before = KindBytes(kAttrLayerComb);
  // The count starts again here so that the beep checked below belongs to the refused combination.
  tb::ResetSysBeepCount();
  tb::AnswerModal(kLayersDlg, {tb::TypeIntoItem(18, "one more"), tb::ClickItem(20), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_GE(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(FindAttrByName(kAttrLayerComb, "one more", &comb), kAttrNoName);
}

TEST_F(LayersDlg, ApplyThenOKMakesTheCombinationCurrentAndHidingClearsIt) {
  const int16_t a = AddLayer("a", 0);
  const int16_t comb = AddComb("a hidden", {{1, 0, 0}, {a, kLayerHidden | kLayerLocked, 0}});
  LetNextDialogDraw();
  InNextDialog([] {
    // A click in list 17 applies the combination to the layers at once; OK then keeps both the
    // flags and the choice.
    ClickRow(17, 0);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(CurLayerComb(), comb);
  EXPECT_EQ(Flags(a) & (kLayerHidden | kLayerLocked), kLayerHidden | kLayerLocked);
  InNextDialog([] {
    ClickRow(17, 0);
    // The combination is applied again and then the layers are edited with items 26 and 6. An edit
    // after applying means the layers no longer stand for the combination, so none is current at
    // the end.
    ClickItemNow(26);
    ClickItemNow(6);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(CurLayerComb(), 0);
}

TEST_F(LayersDlg, DeletingLayersThatExistedAsksOnce) {
  AddLayer("a", 0);
  AddLayer("b", 0);
  // The new layers have the indices 2 and 3, after layer 1, and the combination refers to them by
  // these numbers.
  const int16_t comb = AddComb("all", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  const std::string layers = KindBytes(kAttrLayer), combs = KindBytes(kAttrLayerComb);
  // Alert item 1 gives up every change.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26), tb::ClickItem(5), tb::ClickItem(1)});
  tb::AnswerModal(kDeleteAlert, {tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  // Two layers were deleted, but the question comes once for the whole dialog, when OK is clicked.
  EXPECT_EQ(Shown(kDeleteAlert), 1);
  EXPECT_EQ(KindBytes(kAttrLayer), layers);
  EXPECT_EQ(KindBytes(kAttrLayerComb), combs);
  // Item 2 deletes.
  tb::ClearModalLog();
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(26), tb::ClickItem(5), tb::ClickItem(1)});
  tb::AnswerModal(kDeleteAlert, {tb::ClickItem(2)});
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Shown(kDeleteAlert), 1);
  EXPECT_EQ(LayerNamed("a"), 0);
  EXPECT_EQ(LayerNamed("b"), 0);
  EXPECT_NE(GetAttrRec(kAttrLayer, 1), nullptr) << "layer 1 is never deleted";
  // Entries of deleted layers have to go as well, or the combination would refer to indices
  // without a layer. Of the three entries only that of layer 1 remains.
  ASSERT_EQ(CombEntries(comb).size(), 1u) << "the deleted layers left the combination";
  EXPECT_EQ(CombEntries(comb)[0].lInd, 1);
}

TEST_F(LayersDlg, DeletingALayerMadeInTheDialogAsksNothing) {
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "brief"), tb::ClickItem(1)});
  // These steps run when the layers dialog is in front again after the naming dialog. The new
  // layer is then the selected one, so item 5 deletes it without a row being clicked.
  ThenInDialog(kLayersDlg, [] {
    ClickItemNow(5);
    ClickItemNow(1);
  });
  Settle();
  DoLayersDlg();
  // The layer did not exist when the dialog opened, so no element can be lost with it and there is
  // nothing to ask.
  EXPECT_EQ(Shown(kDeleteAlert), 0);
  EXPECT_EQ(LayerNamed("brief"), 0);
}

TEST_F(LayersDlg, CancelAfterManyEditsRestoresBothBlocks) {
  AddLayer("a", 0);
  AddLayer("b", kLayerLocked);
  AddComb("c1", {{1, 0, 0}, {2, 0, 0}});
  const std::string layers = KindBytes(kAttrLayer), combs = KindBytes(kAttrLayerComb);
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "added"), tb::ClickItem(1)});
  ThenInDialog(kLayersDlg, [] {
    ClickItemNow(26);
    ClickItemNow(7);
    ClickItemNow(25);
    // Edits go straight into the live store while the dialog is open, as these checks halfway
    // show. Cancel therefore has to put the old blocks back; it cannot simply drop a working copy.
    tb::ScriptCall([](void*) {
      EXPECT_NE(LayerNamed("added"), 0);
      EXPECT_EQ(Flags(LayerNamed("a")) & kLayerHidden, kLayerHidden);
    }, nullptr);
    // The click puts the typing into the name field before the keys are sent.
    tb::ScriptClick(Mid(ItemGlobal(18)));
    TypeKeys("c2");
    ClickItemNow(20);
    tb::ScriptCall([](void*) {
      int16_t c = 0;
      EXPECT_EQ(FindAttrByName(kAttrLayerComb, "c2", &c), 0);
    }, nullptr);
    // Everything that can be deleted is deleted just before Cancel. No question may come up,
    // because it belongs to OK.
    ClickItemNow(5);
    ClickItemNow(2);
  });
  Settle();
  DoLayersDlg();
  EXPECT_EQ(KindBytes(kAttrLayer), layers);
  EXPECT_EQ(KindBytes(kAttrLayerComb), combs);
  EXPECT_EQ(Shown(kDeleteAlert), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
}

TEST_F(LayersDlg, ViewOnlyCopyCannotMakeLayersOrCombinations) {
  // Only the two buttons that would make something new, item 3 for layers and item 20 for
  // combinations, are checked here.
  SetShareMode('V');
  CheckInsideDialog([] {
    EXPECT_TRUE(Dimmed(3));
    EXPECT_TRUE(Dimmed(20));
  });
  Settle();
  DoLayersDlg();
}

TEST_F(LayersDlg, ExtensionTextListsOnlyThatExtensionAndDimsCombinationButtons) {
  AddLayer("walls.new", 0);
  AddLayer("walls.old", 0);
  // A click on the blank area after typing: the dialog takes the typed text before the check.
  tb::AnswerModal(kLayersDlg, {tb::TypeIntoItem(13, "new"), tb::ClickItem(15)});
  CheckInsideDialog([] {
    // Typing an extension also switches the order to item 12. Combinations cannot be stored from
    // such a partial list, so item 20 is dimmed.
    EXPECT_EQ(GetDItemValue(12), 1);
    EXPECT_TRUE(Dimmed(20));
  });
  Settle();
  DoLayersDlg();
  // Item 26 selects only the rows listed, so hiding reaches "walls.new" and leaves "walls.old" as
  // it was.
  tb::AnswerModal(kLayersDlg, {tb::TypeIntoItem(13, "new"), tb::ClickItem(26), tb::ClickItem(7), tb::ClickItem(1)});
  Settle();
  DoLayersDlg();
  EXPECT_EQ(Flags(LayerNamed("walls.new")) & kLayerHidden, kLayerHidden);
  EXPECT_EQ(Flags(LayerNamed("walls.old")) & kLayerHidden, 0) << "not listed, not selected";
  // The text is kept after the dialog closes.
  EXPECT_EQ(LayerSearchText(), "new");
  // Back to the order by name: the combination buttons come back.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(10)});
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(10), 1);
    EXPECT_FALSE(Dimmed(20));
  });
  Settle();
  DoLayersDlg();
}

TEST_F(LayersDlg, NotInSymbolThreeDOrLibraryWindows) {
  // The window is set up anew for each kind and the log cleared, so an entry found would belong to
  // that kind alone.
  for (int16_t kind : {21, 23, 24}) {
    CurWinRig win;
    win.Use(kind);
    tb::ClearModalLog();
    Settle();
    DoLayersDlg();
    EXPECT_EQ(Shown(kLayersDlg), 0) << kind;
  }
}

TEST_F(LayersDlg, CombinationTableListsShownLayersAndLocks) {
  const int16_t a = AddLayer("Walls \"A\"", 0);
  const int16_t b = AddLayer("Roof", 0);
  // The flags in the entries differ from those of the layers, which have none set, so the table
  // must be built from the combination and not from the present state of the layers.
  AddComb("first", {{1, 0, 0}, {a, kLayerLocked, 0}, {b, kLayerHidden, 0}});
  const std::string text = LayerCombTableText();
  // Searching backwards from position 0 can only match at the start, so this checks what the text
  // begins with.
  EXPECT_EQ(text.rfind("Layer combinations\r", 0), 0u) << text;
  EXPECT_NE(text.find("1,\t  first\r"), std::string::npos) << text;
  // The number is the combination followed by the entry's place in it: 1.2 is the second entry of
  // the first combination. Lines end in a bare carriage return.
  EXPECT_NE(text.find("1.2,\t\t         Walls \"A\",\t       locked\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("Roof"), std::string::npos) << "hidden in the entry: not listed";
  // The Print button hands the table to the printing the program installs.
  static std::string printed;
  printed.clear();
  const LayerCombPrintProc installed = GetLayerCombPrintProc();
  EXPECT_NE(installed, nullptr) << "the program installs the printing at start-up";
  SetLayerCombPrintProc([](const std::string& t) { printed = t; });
  // Item 27 prints at once, so the text arrives even though item 2 then cancels the dialog.
  tb::AnswerModal(kLayersDlg, {tb::ClickItem(27), tb::ClickItem(2)});
  Settle();
  DoLayersDlg();
  // The printing procedure is shared by the whole program, so the installed one goes back before
  // the comparison.
  SetLayerCombPrintProc(installed);
  EXPECT_EQ(printed, text);
}

}  // namespace

}  // namespace layers_dlg_test
