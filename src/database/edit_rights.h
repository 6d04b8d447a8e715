// Edit rights: whether the current user may change an element.
//
// The answer comes from three fields of the element's header: its layer (missing, locked, or a
// display mode that hides the element's type), its owner (in a shared project only the member who
// owns an element changes it) and its lock (the member who locked it; a locked element changes only
// while the lock commands let that member's locks through). 0 means editable. Asked to report, a check has the refusal explained through the core's hooks (the shell
// shows a short note beside the cursor while the mouse button is still down: shell/edit_right_notes.h).
// The shared project's member and areas come through the same hooks.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"

// Result codes.
enum : int16_t {
  kEditRightOk = 0,
  kEditRightOwner = 1,      // the element belongs to another member
  kEditRightLayerMode = 2,  // the layer's display mode does not allow editing this type
  kEditRightArea = 3,       // the element is locked (by a member whose locks are not let through)
  kEditRightLocked = 7,     // the layer is locked
  kEditRightNoLayer = 8,    // the layer does not exist
  kEditRightStrict = 9,     // a strict check that everything else passed
  kEditRightNoElem = -1,    // (element checks) no such element
};

// The string list of the notes.
constexpr int16_t kEditNoteList = 553;

// The checks in their order: owner, layer, lock (unless allowLocked), layer mode, area, strict.
int16_t CheckEditRight(int16_t layer, int16_t owner, int16_t share, int16_t typeCode, bool allowLocked,
                       bool strict, bool report);
// The check of one element by type code and index, with the layer that counts for its type; groups
// (groupMode 1 or 2) are checked through their members. -1 when there is no such element.
int16_t CheckElemEditRight(ElemTypeCode typeCode, int32_t index, int16_t groupMode, bool report);
// A selection entry: the special kind '+' always passes.
int16_t CheckSelEditRight(const SelItem& entry, int16_t groupMode, bool report);

// The string-list item of a code's note (0: none); with allowLocked the items 7 to 12.
int16_t EditRightNoteItem(int16_t code, int16_t owner, int16_t share, bool allowLocked);
