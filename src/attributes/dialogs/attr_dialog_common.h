// What the attribute settings dialogs share: the edit lock of a shared project, the colour swatch
// items and the four colour slots behind them, the bytes that tell which attribute kinds a dialog
// committed, the empty fill, the attributes the library-part tools use by default, and the way a
// dialog commits or gives up the live store it edits.
//
// Every attribute dialog edits the live attribute store in place, so that previews, lists and
// other dialogs show the edited state at once. Before the user can change anything it pushes a copy
// of each kind it edits on the store's saved-block stack; Cancel restores the copies (records added
// and deleted in between included), OK drops them and sets the kinds' changed bytes.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw_types.h"

// One byte for each attribute kind 1 to 8, set to 1 by a dialog whose OK commits that kind. Readers
// clear the bytes they have taken notice of. Kinds outside 1 to 8 give a scratch byte.
uint8_t& AttrKindChanged(AttrKind kind);
void ClearAttrKindChanged();

// The lock level of an attribute record in a shared project: 0 free, 1 its name may not change and
// it may not be deleted, 2 nothing of it may change. Free unless the plan is a member's copy ('C')
// whose restrictions are not lifted and the record lacks the client bit 0x80.
int16_t GetAttrEditRight(const void* rec);
// The member's right to change attribute settings (kept by the shared-project code; off at start).
void SetMemberAttrRight(bool on);
bool MemberAttrRight();
// A member's copy whose restrictions are not lifted, by a member without the right to change
// attribute settings: the values of attributes without the client bit may not change.
bool AttrSettingsLocked();
// A copy that may only be viewed ('V'): nothing of an attribute dialog may be committed.
bool AttrViewOnlyCopy();

// Paints a dialog item's rectangle in a colour inside a sunken frame.
void DrawColorSwatch(tb::DialogPtr dialog, int16_t item, const tb::RGBColor& colour);
// The four colour slots the dialogs with swatches share; allocated at start-up and kept for the
// run. Slot n (0 to 3) also sets entry n of the dialog colour palette when its colour is picked.
struct DlgColorSlotsRec {
  tb::RGBColor slot[4];
};
bool AllocDlgColorSlots();
void DisposeDlgColorSlots();
DlgColorSlotsRec* DlgColorSlots();  // null before AllocDlgColorSlots
void SetDlgColorSlot(int16_t slot, const tb::RGBColor& colour);
// The entry of the dialog colour palette slot n last set (tests; black when never set).
tb::RGBColor DlgPaletteEntry(int16_t slot);
// User-item draw procedures: the item painted in slot 0, 1, 2 or 3, only while the dialog is the
// front window.
void DrawColorSlot1(tb::DialogPtr dialog, int16_t item);
void DrawColorSlot2(tb::DialogPtr dialog, int16_t item);
void DrawColorSlot3(tb::DialogPtr dialog, int16_t item);
void DrawColorSlot4(tb::DialogPtr dialog, int16_t item);

// The index of the empty fill (no hatch lines, an all-zero pattern), made when there is none and
// named by item 2 of string list 1000 ("Empty Fill" when it is missing); 1 when it cannot be added.
int16_t GetEmptyFillInd();

// The pen, material and layer the library-part tool of a kind uses by default (1 door, 2 window,
// 3 object, 4 lamp). Each out may be null; every given out is 1 unless the tool's settings give it:
// the pen for all four kinds, material and layer for objects and lamps.
void GetLibToolAttrs(int16_t toolKind, int16_t* pen, int16_t* material, int16_t* layer);

// The end of an attribute dialog over `copies` saved blocks: OK drops them, Cancel restores them.
// When the store refuses (the stack is not as the dialog left it), the live blocks are kept as they
// are and the user is told by an alert; the dialog goes on to its end. True when every pop worked.
bool EndAttrDlgBlocks(bool ok, int16_t copies);
