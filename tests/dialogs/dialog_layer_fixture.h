// The rig of the dialog layer tests: the headless screen with the Window, Menu and Dialog Managers,
// the fixture dialogs compiled from tests/data/ui/dialog_layer.txt, the layer's state reset around
// each test, and small helpers to read items and post events to the filter.
#pragma once

#include <string>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/ui_fixture.h"
#include "support/alert_rig.h"

namespace dlgtest {

constexpr int16_t kNumbers = 500;
constexpr int16_t kRadios = 501;
constexpr int16_t kEntry = 502;
constexpr int16_t kNested = 503;

// Items of dialog 500.
constexpr int16_t kLengthField = 4;  // F:12d2.5m0M1000f
constexpr int16_t kIntField = 5;     // I:5m0M10d3
constexpr int16_t kTextField = 6;    // no declaration
constexpr int16_t kCountField = 7;   // P:4d7
constexpr int16_t kRealField = 8;    // F:20
constexpr int16_t kScrollBar = 9;
constexpr int16_t kCheckBox = 10;
constexpr int16_t kDisabledField = 11;
constexpr int16_t kUserItem = 12;

class DlgLayerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tb::InitDialogs(nullptr);
    ResetDialogLayer();
    Load(uitest::FixtureText("dialog_layer.txt"));
    tb::ResetSysBeepCount();
  }
  void TearDown() override {
    ResetDialogLayer();
    tb::ResetDialogManager();
    UiTest::TearDown();
  }

  // Opens a fixture dialog (placement as stored), shows it and gives it its first update, which ends
  // setting up.
  static tb::DialogPtr OpenShown(int16_t id) {
    tb::DialogPtr d = OpenDlg(id, kPlaceStored);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return nullptr;
    ShowDlg();
    UpdateDlgWin(d);
    return d;
  }
  // The Dialog Manager's own text of an item (what the field shows).
  static std::string Shown(tb::DialogPtr d, int16_t item) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::GetDialogItem(d, item, &type, &h, nullptr);
    char text[256];
    tb::getdialogitemtext(h, text);
    return text;
  }
  static std::string Text(int16_t item) {
    char text[256];
    GetDItemText(item, text);
    return text;
  }
  static tb::ControlHandle Control(tb::DialogPtr d, int16_t item) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::GetDialogItem(d, item, &type, &h, nullptr);
    return reinterpret_cast<tb::ControlHandle>(h);
  }
  // A key as the filter sees it; true when the filter took it, with the item hit.
  static bool Key(tb::DialogPtr d, uint8_t ch, int16_t* hit, uint16_t modifiers = 0) {
    tb::EventRecord e{};
    e.what = tb::keyDown;
    e.message = ch;
    e.when = tb::TickCount();
    e.modifiers = modifiers;
    *hit = -1;
    return DispatchDlgFilter(d, &e, hit) != 0;
  }
  // Makes an edit item the current edit field with the caret at the end of its text.
  static void Focus(tb::DialogPtr d, int16_t item) {
    tb::SelectDialogItemText(d, item, tb::kTEMaxLength, tb::kTEMaxLength);
  }
};

}  // namespace dlgtest
