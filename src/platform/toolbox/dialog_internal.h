// What the Dialog Manager's modules share: the native items of a dialog, the current edit field,
// drawing one item, and the hooks. Used by the Dialog Manager modules only.
#pragma once

#include <vector>

#include "platform/toolbox/dialogs.h"

namespace tb::dlg {

struct Item {
  int16_t type = 0;  // as stored, itemDisable included
  Rect rect{};
  Handle handle = nullptr;  // a control, a text, a resource
  Handle ownedText = nullptr;  // the text the item list made (disposed with the dialog)
  UserItemProcPtr proc = nullptr;
  int16_t resID = 0;
  int16_t font = 0;
  int16_t size = 12;
};
using ItemList = std::vector<Item>;

inline DialogPeek Peek(DialogPtr d) { return reinterpret_cast<DialogPeek>(d); }
// The items of a dialog made by this manager; nil for any other window.
ItemList* ItemsOf(DialogPtr d);
Item* ItemOf(DialogPtr d, int16_t itemNo);
int16_t BaseType(const Item& it);  // without itemDisable
bool Enabled(const Item& it);
ControlHandle ControlOf(const Item& it);  // nil unless a control item
bool IsHidden(const Item& it);

// Makes item itemNo (an edit text) the current edit field: its text handle goes into textH.
void SetEditField(DialogPtr d, int16_t itemNo);
// Lays the dialog's TextEdit record over the current edit field's rectangle.
void FitTextRecord(DialogPtr d);

// TextEdit erases with its port's background: while the dialog's record works, the background is
// the window colour of edit fields, and the dialog's own colour again afterwards.
class WhiteBack {
 public:
  explicit WhiteBack(DialogPtr d);
  ~WhiteBack();
  WhiteBack(const WhiteBack&) = delete;
  WhiteBack& operator=(const WhiteBack&) = delete;

 private:
  DialogPtr dialog_;
  RGBColor saved_{};
};

// Drawing (dialog_draw.cpp): the whole dialog, one item, the alert's icon.
void DrawAll(DialogPtr d, RgnHandle area);
void DrawItem(DialogPtr d, int16_t itemNo);
void DrawAlertIcon(DialogPtr d);

// The standard handling of an event in a dialog (dialog_events.cpp): true with *itemHit when an
// enabled item was hit.
bool HandleEvent(DialogPtr d, const EventRecord& e, int16_t* itemHit);

const ModalHook* Hook();
UserItemCallbackProc UserItemCallback();
OtherUpdateProc ModalUpdateCallback();
// Tells the hook that a modal dialog or alert is up (once per dialog).
void NoteShown(DialogPtr d);

}  // namespace tb::dlg
