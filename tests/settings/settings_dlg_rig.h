// The rig of the settings dialog tests: the headless screen with the Window, Menu and Dialog
// Managers, the program's own dialog resources (opened from the build's resource folder), a fresh
// attribute store with its main layer, lengths in metres, and the tool defaults at their factory
// values around each test.
#pragma once

#include <cstring>

#include "attributes/attr_store.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/ui_fixture.h"
#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"

namespace setdlgtest {

class SettingsDlgTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tb::InitDialogs(nullptr);
    ResetDialogLayer();
    ResetAttrStore();
    mainLayer_ = AddLayer("Main", 0);
    ResetDlgUnits();
    SetDlgUnits(1, 3, 3);
    ResetToolDefaults();
    ResetSettingsDlgHooks();
    tb::ResetSysBeepCount();
    tb::ClearModalLog();
  }
  void TearDown() override {
    ResetDialogLayer();
    tb::ResetDialogManager();
    ResetSettingsDlgHooks();
    ResetToolDefaults();
    ResetDlgUnits();
    UiTest::TearDown();
  }

  int16_t mainLayer_ = 0;  // layer 1, the one the factory defaults name

  // A layer more; its index.
  static int16_t AddLayer(const char* name, uint16_t flags) {
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrLayer, name, flags, nullptr, 0, &ind), 0);
    return ind;
  }
  // A composite of a total thickness; its index.
  static int16_t AddComposite(const char* name, float thick) {
    struct {
      float totalThick;
      int16_t nVariation;
      int16_t reserved;
    } body{thick, 0, 0};
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrComposite, name, 0, &body, sizeof body, &ind), 0);
    return ind;
  }
  // Runs check inside the next dialog once its answers have been played (the answers must not end
  // it; with none left it then ends with Cancel). A check inside a dialog that a dialog's answer
  // opened runs in that inner dialog.
  static void CheckInsideDialog(void (*check)()) {
    tb::ScriptCall(
        [](void* fn) { tb::ScriptCall([](void* f) { reinterpret_cast<void (*)()>(f)(); }, fn); },
        reinterpret_cast<void*>(check));
  }
  // In the next dialog: a click on a row (from 0, 16 pixels each) of the list in listItem, then on
  // OK (the two apart by more than the double-click time).
  static void ClickListRowThenOK(int16_t listItem, int16_t row) {
    static int16_t gItem = 0, gRow = 0;
    gItem = listItem;
    gRow = row;
    tb::ScriptCall(
        [](void*) {
          tb::DialogPtr d = GetCurrDlgWin();
          tb::Rect list{}, ok{};
          if (d == nullptr || !tb::GetDialogItemGlobalRect(d, gItem, &list)) return;
          if (!tb::GetDialogItemGlobalRect(d, 1, &ok)) return;
          tb::ScriptClick(
              tb::Point{static_cast<int16_t>(list.top + 16 * gRow + 8), static_cast<int16_t>(list.left + 20)});
          tb::ScriptWait(tb::GetDblTime() + 1);
          tb::ScriptClick(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2),
                                    static_cast<int16_t>((ok.left + ok.right) / 2)});
        },
        nullptr);
  }
  // The next dialog is drawn before its answers are played: a scripted click taken before the first
  // update counts as part of the set-up, as nothing the dialog sets then counts as changed (a user
  // cannot click into a dialog not yet drawn).
  static void LetNextDialogDraw() { tb::ScriptWait(2); }
  // States of an item of the current dialog.
  static bool Hidden(int16_t item) { return !IsDItemVisible(GetCurrDlgWin(), item); }
  static bool Dimmed(int16_t item) {
    const DlgItemRec* rec = DItemRec(item);
    return rec != nullptr && rec->grayed != 0;
  }
  // The item that ended the last modal dialog of the id (-2 when none was shown).
  static int16_t EndedWith(int16_t id) {
    int16_t item = -2;
    for (const tb::ModalRecord& r : tb::GetModalLog()) {
      if (r.id == id) item = r.item;
    }
    return item;
  }
};

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace setdlgtest
