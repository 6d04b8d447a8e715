// The bracket every modal dialog of the system is opened and closed with, balloon help, per-item
// operations on an explicit dialog, the queue of pending item numbers, and 'STR ' texts.
//
// OpenDlg and CloseDlg always come in pairs, also when OpenDlg answers nil (an alert's context, a
// dialog whose resource is missing, a refused twelfth dialog). Around the dialog context they keep
// the cursor, fractional font widths, the balloon help of the dialog and the window list of the
// window layer in step. Item procedures hand work to the dialog loops through the pending-item
// queue: a loop clears it before it runs and, after each turn of the modal loop, handles every item
// it can pop (last pushed, first popped).
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"

tb::DialogPtr OpenDlg(int16_t dlgId, int16_t placeKind);
void CloseDlg();
// The dialog most recently opened or restored (nil when none is open).
tb::DialogPtr GetCurrDlgWin();

// Balloon help: works when the help facility is present and the help resource file is open.
tb::Handle PushDlgHelpId(int16_t dlgId);
void PopDlgHelpId();
void SetDlgHelpFacility(bool present, int16_t helpResFile);
int16_t GetDlgHelpDepth();

// Items of an explicit dialog.
void GetDItemRect(tb::DialogPtr dialog, int16_t item, tb::Rect* r);
void SetDItemRect(tb::DialogPtr dialog, int16_t item, const tb::Rect* r);
tb::Handle GetDItemHandle(tb::DialogPtr dialog, int16_t item);
void ValidDItem(tb::DialogPtr dialog, int16_t item);
tb::MenuHandle GetPopupMenuHdl(tb::DialogPtr dialog, int16_t item, tb::ControlHandle* control);
void ShowHideDItem(tb::DialogPtr dialog, int16_t item, bool show);
void HiliteDItem(tb::DialogPtr dialog, int16_t item, bool enable);
void DrawDItemLabel(tb::DialogPtr dialog, int16_t item, const char* text, int16_t style);
// Shortens text (changed in place) to the item's width and sets it in the current dialog.
void SetDItemTextFit(tb::DialogPtr dialog, int16_t item, char* text);
// A counter right-aligned in a static item: the label and current/total (texts of list 559).
void SetDItemNumText(tb::DialogPtr dialog, int16_t item, int32_t total, int32_t current);

// The pending-item queue. PushPendingItem and CopyValueAndQueue are item procedures; PushVisibleItem
// a draw procedure. A push that finds no memory is skipped.
void PushPendingItem(int16_t item, double oldValue, double newValue);
void CopyValueAndQueue(int16_t item, double oldValue, double newValue);
void PushVisibleItem(tb::DialogPtr dialog, int16_t item);
void ClearPendingItems();
bool PopPendingItem(int16_t* item);

// The text of a 'STR ' resource (empty when it is missing): length-prefixed, and zero-terminated
// (out holds 256 bytes).
void GetStrRes(tb::StringPtr out, int16_t strId);
void GetCStr(char* out, int16_t strId);

// What the bracket asks of the window layer, which installs these procedures; without them the
// dialog windows are not entered in its list and nothing of its windows is re-highlighted.
struct DlgWindowHooks {
  void (*addToWinList)(tb::WindowPtr dialog);       // at the front, a dialog window
  void (*removeFromWinList)(tb::WindowPtr dialog);
  bool (*docWindowExists)();
  void (*restoreWinOrder)();                        // when the layer order of the windows is broken
  void (*hiliteFrontWindows)();                     // the front document window and the palette
  int16_t (*frontWinKind)();
};
void SetDlgWindowHooks(const DlgWindowHooks* hooks);

// Back to the start (tests): the help stack, the queue, the current dialog window, the hooks.
void ResetDlgBracket();
