// The settings command: the settings dialog of one element kind for the selected elements of that
// kind, and what the user changed written into every one of them inside one undo step. With none of
// the kind selected the same command opens the tool's default settings.
//
// Every element kind has an apply function Ch<Type>_Elem(mode, editable, prime, override, list):
//   mode > 0   the number of selected elements of the kind: a dialog (or the override) gives the
//              changes, written into every marked element (the selection, or the index list);
//   mode == 0  inject: the tool's defaults written into the one prime element, no dialog;
//   mode < 0   pen and layer change of the one prime element (SelPenLayerChange), no dialog.
// editable is the number of those elements that may be edited, or the negated refusal code when none
// may (the dialog shows it). The result is true when elements were changed. Each changed element gets
// a new record under a new index (same unique id); the old one is removed undoably and the change is
// logged, so one Undo restores all.
#pragma once

#include <cstdint>

#include "database/change_notify.h"
#include "database/elem_head.h"
#include "platform/toolbox/types.h"
#include "settings/dialogs/settings_dlg_common.h"

// Values handed over instead of running the dialog (the Info box): each set flag changes its field
// group. Elevations are absolute (metres); what top and bottom mean depends on the kind.
struct SettingsOverride {
  bool setAttr;
  bool setLayer;
  bool setTop;
  bool setBottom;
  int16_t attr;   // a composite when negative, a fill otherwise
  int16_t layer;
  double top;
  double bottom;
};

// The pen and layer change of one element (mode < 0): 0 keeps the pen or the layer.
struct PenLayerChange {
  int8_t pen;
  int16_t layer;
  bool labelsToo;
  bool openings;
};
PenLayerChange& SelPenLayerChange();

using ApplySettingsProc = bool (*)(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr,
                                   tb::Handle list);

// The command: type 0 or less is the current tool's; libTool restricts to elements made with that
// library-part tool (0: any). inject writes the tool's defaults into the element under the cursor.
void DoSelSettings(bool inject, int16_t type, int16_t libTool);
// Runs the kind's apply function inside the undo step 500 + undoBase. primePos is the selection
// position of the prime element (0 or less: the element under the cursor). A kind whose apply
// function is not there beeps and makes no undo step. ovr (may be null) replaces the dialog.
void ApplySelSettings(ChangeCode type, int16_t undoBase, int32_t count, int32_t editable, int32_t primePos,
                      const SettingsOverride* ovr = nullptr);
// The apply function of a change code; null when the kind has none yet.
ApplySettingsProc GetApplySettingsProc(ChangeCode type);

// The apply functions of the library-part kinds, which lie with the library above this layer: filled
// at start-up; a null entry leaves its kind without one (the command beeps).
struct LibApplyHooks {
  ApplySettingsProc wind;   // change code 5
  ApplySettingsProc door;   // 6
  ApplySettingsProc symb;   // 7
  ApplySettingsProc light;  // 8
  ApplySettingsProc room;   // 19
};
void SetLibApplyHooks(const LibApplyHooks& hooks);

// The mask of the last apply (the virtual-symbol code reads it).
SettingsMask& LastSettingsMask();

// Gives a label that shows its element's ID text the new text.
void UpdLabelText(int32_t label, const char* text);

// ---- The protocol's steps, shared by the apply functions ----

// Marks the elements to change: the listed indices (a handle of int32 ended by -1), or the selection
// entries of the item kinds, within 1 .. count, that pass the edit-right check. The marks are the
// selected flags of the undo step.
void MarkElemsToChange(ElemTypeCode type, const uint8_t* kinds, int kindCount, int32_t count, tb::Handle list);
// The pen and layer change on an element's label (when its labels flag is set): the pen into the
// label's three pens, the layer.
void PenLayerToLabel(int32_t label);
// Draws (erase: takes off) every marked element of the type within 1 .. count; after the change
// each under its new index, skipping those whose layer is hidden.
void DrawMarkedElems(ElemTypeCode type, int32_t count, bool erase);
