// The Dialog Manager: dialogs and alerts made from 'DLOG', 'ALRT' and 'DITL' resources, their items,
// the modal loop with filter procedures, modeless dialogs, and the alert stages.
//
// A dialog is a window (windowKind dialogKind) whose port's background is the Windows dialog
// colour. Its items come from a 'DITL' item list (read from its handle as it is in memory, so
// entries appended to a loaded list make a dialog with all of them); the list's 4-byte handle slots
// are left alone and the dialog keeps its own item list of native handles: a control for buttons,
// check boxes, radio buttons and resource controls ('CNTL'), a text handle for static and edit
// texts, the resource for icons and pictures, the draw procedure for user items. Edit texts share
// the dialog's TextEdit record (textH), which works on the current edit field's own text handle;
// editField is that item's number - 1 (-1 when there is none).
//
// Hiding an item moves its rectangle 16384 pixels right (a hidden item's left edge is above 8192);
// showing moves it back. Static texts show ^0 .. ^3 replaced by the ParamText texts.
//
// ModalDialog runs one event at a time: the filter sees it first; when the filter leaves a Return
// or Enter key, the default item is hit (when it is enabled); clicks and keys go to the items. Alerts
// keep a stage count per alert: the same alert again goes a stage further (up to 4); each stage
// names the default item, whether the alert is drawn and how many beeps come first (-1 is returned
// when nothing is drawn).
#pragma once

#include "platform/toolbox/controls.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"

namespace tb {

using DialogPtr = WindowPtr;
using DialogRef = WindowPtr;

struct DialogRecord {
  WindowRecord window;
  Handle items;  // the item list the dialog was made from, in the 'DITL' form
  TEHandle textH;
  int16_t editField;  // the current edit text item - 1; -1 none
  int16_t editOpen;
  int16_t aDefItem;  // the default item (1 unless an alert stage names 2)
  // This layer's own fields.
  int16_t resID;      // the 'DLOG' or 'ALRT' id (0 for dialogs made in memory)
  int16_t lastHit;    // the last item ModalDialog reported
  uint8_t alertKind;  // 0 a dialog; 'A' plain, 'S' stop, 'N' note, 'C' caution alert; 'M' a message box
  uint8_t modalShown;  // the modal hook has been told
  void* itemList;     // the native items (dialogs.cpp)
};
using DialogPeek = DialogRecord*;

// Item types; itemDisable is added to an item that reports no hits.
enum : int16_t {
  userItem = 0,
  ctrlItem = 4,
  btnCtrl = 0,
  chkCtrl = 1,
  radCtrl = 2,
  resCtrl = 3,
  statText = 8,
  editText = 16,
  iconItem = 32,
  picItem = 64,
  itemDisable = 128,
};

enum : int16_t { kStopIcon = 0, kNoteIcon = 1, kCautionIcon = 2 };

using ModalFilterProcPtr = Boolean (*)(DialogPtr theDialog, EventRecord* theEvent, int16_t* itemHit);
using ModalFilterUPP = ModalFilterProcPtr;
using UserItemProcPtr = void (*)(DialogPtr theDialog, int16_t itemNo);
using UserItemUPP = UserItemProcPtr;

void InitDialogs(void* resumeProc);
// From 'DLOG' id (its 'DITL' named inside); nil when either is missing or damaged (ResError).
DialogPtr GetNewDialog(int16_t dialogID, void* dStorage, WindowPtr behind);
// items: a handle in the 'DITL' form (copied; the caller keeps it).
DialogPtr NewDialog(void* dStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible, int16_t procID,
                    WindowPtr behind, Boolean goAwayFlag, intptr_t refCon, Handle items);
void CloseDialog(DialogPtr theDialog);
void DisposeDialog(DialogPtr theDialog);

void ModalDialog(ModalFilterUPP filterProc, int16_t* itemHit);
Boolean IsDialogEvent(const EventRecord* theEvent);
Boolean DialogSelect(const EventRecord* theEvent, DialogPtr* theDialog, int16_t* itemHit);
void DrawDialog(DialogPtr theDialog);
void UpdateDialog(DialogPtr theDialog, RgnHandle updateRgn);

void GetDialogItem(DialogPtr theDialog, int16_t itemNo, int16_t* itemType, Handle* item, Rect* box);
void SetDialogItem(DialogPtr theDialog, int16_t itemNo, int16_t itemType, Handle item, const Rect* box);
void GetDialogItemText(Handle item, StringPtr text);
void SetDialogItemText(Handle item, ConstStringPtr text);
void getdialogitemtext(Handle item, char* text);  // 256 bytes
void setdialogitemtext(Handle item, const char* text);
void SelectDialogItemText(DialogPtr theDialog, int16_t itemNo, int16_t strtSel, int16_t endSel);
// The item under a local point, counted from 0; -1 for none.
int16_t FindDialogItem(DialogPtr theDialog, Point thePt);
void HideDialogItem(DialogPtr theDialog, int16_t itemNo);
void ShowDialogItem(DialogPtr theDialog, int16_t itemNo);
int16_t CountDITL(DialogPtr theDialog);
void DialogCut(DialogPtr theDialog);
void DialogCopy(DialogPtr theDialog);
void DialogPaste(DialogPtr theDialog);
void DialogDelete(DialogPtr theDialog);

void ParamText(ConstStringPtr param0, ConstStringPtr param1, ConstStringPtr param2, ConstStringPtr param3);
void paramtext(const char* param0, const char* param1, const char* param2, const char* param3);
// A text with ^0 .. ^3 replaced (at most 255 bytes); other carets stay.
void ApplyParamText(ConstStringPtr text, StringPtr out);

int16_t Alert(int16_t alertID, ModalFilterUPP filterProc);
int16_t StopAlert(int16_t alertID, ModalFilterUPP filterProc);
int16_t NoteAlert(int16_t alertID, ModalFilterUPP filterProc);
int16_t CautionAlert(int16_t alertID, ModalFilterUPP filterProc);
int16_t GetAlertStage();
void ResetAlertStage();

// ---- The layer's own calls ----

bool IsDialog(WindowPtr window);
// The native font of a static or edit text item (0 and 12 by default).
void SetDialogItemFontNum(DialogPtr theDialog, int16_t itemNo, int16_t font, int16_t size);
void GetDialogItemFontNum(DialogPtr theDialog, int16_t itemNo, int16_t* font, int16_t* size);
// Draws one item with the port's present colours (the callers may have set the gray-text colour).
void DrawDialogItem(DialogPtr theDialog, int16_t itemNo);

// Draws user items that have no procedure of their own (the application interface's callback): the
// dialog, the item and the item's picture id (the 2-byte id a 'DITL' user item may carry; 0 none).
using UserItemCallbackProc = void (*)(DialogPtr theDialog, int16_t itemNo, int16_t pictureID);
void SetUserItemCallback(UserItemCallbackProc proc);
// Answers update events of windows other than the modal dialog while it runs; without one their
// update regions are simply validated.
using OtherUpdateProc = void (*)(WindowPtr window);
void SetModalUpdateCallback(OtherUpdateProc proc);

// What a test rig (the headless backend) learns of modal dialogs and alerts.
struct ModalHook {
  // A modal dialog or alert is up (its first turn of ModalDialog; an alert when it is drawn).
  void (*shown)(DialogPtr dialog);
  // Each turn of ModalDialog before an event is taken; true ends the turn with *itemHit at once.
  bool (*poll)(DialogPtr dialog, int16_t* itemHit);
  // A modal dialog or alert ended: the dialog is disposed (item: the last one ModalDialog
  // reported), an alert returned (-1 when it was not drawn; dialog nil then).
  void (*ended)(DialogPtr dialog, int16_t id, char kind, int16_t item);
};
void SetModalHook(const ModalHook* hook);
// The program is asked to end (a termination signal): while the request stands, every turn of
// ModalDialog ends at once with item 2 (the cancel item), or item 1 when item 2 is missing, hidden
// or disabled, so that modal dialogs and alerts close and the program reaches its quit. Events
// from outside the program (high-level events) are left queued by ModalDialog for the main loop.
void SetModalEndRequest(bool on);
bool ModalEndRequested();
// The ParamText texts as they are now (index 0 .. 3), as C text.
void GetParamText(int index, char* out);  // 256 bytes
// The global rectangle of an item (false when it does not exist).
bool GetDialogItemGlobalRect(DialogPtr theDialog, int16_t itemNo, Rect* r);
void ResetDialogManager();

}  // namespace tb
