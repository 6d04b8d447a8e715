// The dialog layer's context of a dialog and the stack of modal dialogs.
//
// Beside every dialog the Dialog Manager runs, the layer keeps a context (a handle that is the dialog
// window's reference value) with a DlgInfo block: a header and one DlgItemRec per item. The records
// carry what the Dialog Manager does not know: which items the user changed, which are dimmed, the
// number kind, limits, format and value of number fields, the item procedure called on each change,
// fonts, hidden entry, and the list or multi-line text that lives in a user item.
//
// One context is current at a time; the item operations and the common filter act on it. Modal
// dialogs nest: making one pushes the current context, disposing it pops the one before. At most
// eleven modal dialogs are open at once (the first saves nothing, the next ten fill the slots); a
// twelfth is refused with an error report and the program goes on. Modeless dialog windows (the
// palettes) have contexts of their own, made current while one of their events is handled.
//
// The context handle is pointer-wide in the window's reference value, and item and draw procedures
// are native function pointers.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/textedit.h"

// The procedure an item calls on each change, with the item and the old and the new value: 0 or 1
// for check boxes and radio buttons, the control value of a control, the number of a number field,
// 0 and 0 for a text field.
using DItemProc = void (*)(int16_t item, double oldValue, double newValue);
void EmptyDItemProc(int16_t item, double oldValue, double newValue);

// Kinds of a context (its winKind): made by NewDlgContext, and of a modeless dialog window (written
// by the window layer, which may append its own data behind the three fields).
constexpr int16_t kDlgContextKind = 3;
constexpr int16_t kDlgWindowContextKind = 10;

struct DlgContext {
  int16_t winKind;
  int16_t dlgId;  // the resource id of the dialog or alert
  tb::Handle info;  // the DlgInfo block
};
using DlgContextHandle = DlgContext**;

// Placement kinds (the second argument of NewDlgContext); see dialog_context.cpp for the placement
// each makes. 15 and 16 are modeless and never stacked.
constexpr int16_t kPlaceCentred = 1;
constexpr int16_t kPlaceStored = 2;
constexpr int16_t kPlaceAlertCentred = 4;
constexpr int16_t kPlaceAlert = 6;
constexpr int16_t kPlaceModeless = 15;
constexpr int16_t kPlaceModelessBare = 16;

// Number kinds of edit texts.
constexpr int16_t kNumText = 0;
constexpr int16_t kNumInt = 1;
constexpr int16_t kNumNonNegInt = 2;
constexpr int16_t kNumReal = 3;

// Sub-kinds of user items.
constexpr int16_t kUserPlain = 0;
constexpr int16_t kUserList = 4;
constexpr int16_t kUserText = 16;

// The value and the limits of a number field: 32-bit integers for number kinds 1 and 2, doubles for
// kind 3.
union DItemNum {
  int32_t l;
  double d;
};

// The hidden-entry text holds 69 characters and the terminator.
constexpr int kHiddenTextRoom = 70;

// One item's record. The fields a kind has (the rest stay 0):
//   user item: changed, subKind, drawProc, teHandle, listHandle, vScrollItem, hScrollItem, listSel,
//              enabled, keepSel, grayed, listGrow
//   button, icon, picture: grayed
//   check box, radio button: changed, radioGroup, itemProc, grayed
//   resource control: changed, pageStep, itemProc, linkedItem, grayed
//   static text: fontNum, fontSize, grayed
//   edit text: changed, numKind, maxLen, itemProc, format, minVal, maxVal, value, pending, fontNum,
//              fontSize, frameRect, grayed, hidden, hiddenEntry, fillChar, hiddenText
struct DlgItemRec {
  uint8_t changed;
  uint8_t enabled;
  uint8_t keepSel;
  uint8_t grayed;
  uint8_t listGrow;
  uint8_t pending;
  uint8_t hidden;
  uint8_t hiddenEntry;
  int16_t subKind;
  int16_t vScrollItem;
  int16_t hScrollItem;
  int16_t listSel;
  int16_t radioGroup;
  int16_t pageStep;
  int16_t linkedItem;
  int16_t fontNum;
  int16_t fontSize;
  int16_t numKind;
  int16_t maxLen;
  int16_t format;
  tb::UserItemProcPtr drawProc;
  tb::TEHandle teHandle;
  tb::ListHandle listHandle;
  DItemProc itemProc;
  DItemNum minVal;
  DItemNum maxVal;
  DItemNum value;
  tb::Rect frameRect;
  char fillChar;
  char hiddenText[kHiddenTextRoom];
};

// The header of the DlgInfo block; itemCount records follow it, item n (from 1) in place n.
struct DlgInfo {
  int16_t placeKind;
  int16_t itemCount;
  tb::DialogPtr dialog;  // nil for placement kinds that make none
  int16_t hitItem;       // the item under the last mouse-down (0 none), set by the filter
  int16_t teItem;        // the multi-line text item holding the keyboard (0: the edit field has it)
  uint32_t clickTime;    // ticks of the last mouse-down
  uint8_t dblClick;
  uint8_t settingUp;     // 1 until the first complete update: values set then mark nothing
  uint8_t modeless;
  uint8_t keysReleased;  // modeless: 1 while the edit field does not hold the keyboard
  tb::Handle dlgRes;     // the 'DLOG' or 'ALRT', unpurgeable while the context lives
  tb::GrafPtr savedPort;
  tb::Point clickWhere;  // where the last mouse-down was, in the dialog's coordinates
};

// Makes and selects the context of a dialog; returns the dialog, nil for placement kinds that make
// none, when the resource is missing, when memory runs out, when a twelfth modal dialog is asked
// for (reported as error 2005, 4) or a modeless one while a modal one is current.
tb::DialogPtr NewDlgContext(int16_t dlgId, int16_t placeKind);
// Builds the item records of the current context's dialog (called by NewDlgContext).
void PrepareDlgItems();
// The stack operations (called by NewDlgContext and DisposeDlgContext). A push beyond the eleventh
// level is refused (false, error 2005, 4 reported); a pop of the empty stack is reported (2005, 3)
// and ignored.
bool PushDlgContext();
void PopDlgContext();
// Disposes the current context and its dialog; returns the dialog current afterwards or nil.
// *lastClosed is true when the stack became empty, and always for a modeless context. The close
// that answers a refused NewDlgContext disposes nothing.
tb::DialogPtr DisposeDlgContext(bool* lastClosed);
void ShowDlg();
tb::DialogPtr GetCurrDlg();
void CenterDlgRect(const tb::Rect* screen, const tb::Rect* dlgRect, int16_t* dh, int16_t* dv);
void SetDlgPosition(int16_t h, int16_t v);
tb::Point GetDlgPosition();
void SetDlgScreenOffset(int16_t h, int16_t v);
tb::Point GetDlgScreenPosition();
bool FindDeepestScreen(tb::Rect* screen);
void RegisterDlgWindow();
void UnregisterDlgWindow();
tb::DialogPtr DisposeDItemExtras();
bool SelectDlgOfWin(tb::WindowPtr window);
void UpdateDlgWin(tb::WindowPtr window);
void ActivateDlg(tb::WindowPtr window, bool release);
bool IsDlgWinActive(tb::WindowPtr window);
bool IsDlgDblClick();

// ---- Inside the layer ----

DlgContextHandle CurrDlgContext();
// Makes a context current without the stack (modeless windows, units changes); nil clears.
void SetCurrDlgContext(DlgContextHandle ctx);
// The header and the item records of the current context; nil when none (or out of range).
DlgInfo* CurrDlgInfo();
DlgItemRec* DItemRec(int16_t item);
// The header and records of the context a dialog's reference value names (nil when none).
DlgInfo* DlgInfoOf(tb::DialogPtr dialog);
DlgItemRec* DItemRecOf(tb::DialogPtr dialog, int16_t item);
// The context a window's reference value names when it is one of the layer's live contexts.
DlgContextHandle DlgContextOfWindow(tb::WindowPtr window);
bool IsInDlgWindowTable(tb::WindowPtr window);
// The Dialog Manager's item type as stored (itemDisable included) and without the disable bit.
int16_t DItemTypeOf(tb::DialogPtr dialog, int16_t item);
int16_t DItemKindOf(tb::DialogPtr dialog, int16_t item);
// The arrow-shown flag shared with the idle work of the filter.
uint8_t& ArrowShownFlag();
// The number of levels in use on the stack (0 when no modal dialog is open).
int16_t GetDlgStackDepth();
// Back to the start: every context disposed, the stack and the window table emptied, the stored
// positions cleared (tests).
void ResetDlgContexts();
