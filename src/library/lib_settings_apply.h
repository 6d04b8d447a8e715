// The settings command's apply functions of the library-part elements: objects and lamps
// (ChSymb_Elem) and doors and windows (ChWindDoor_Elem), in the protocol of the settings command
// (settings/dialogs/apply/sel_settings.h). The dialog edits the prime element's values; each marked
// element takes the fields the user touched, and of its additional parameters only those the user
// edited, matched by position, type and name (MergeChangedPars). Each changed element is a copy in a
// new record (same unique id) and the old one is removed undoably, so one Undo restores all.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/lib_settings_records.h"

// kind 3 object, 4 lamp; any other kind returns false.
bool ChSymb_Elem(int16_t kind, int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr,
                 tb::Handle list);
// kind 1 door, 2 window; any other kind returns false.
bool ChWindDoor_Elem(int16_t kind, int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr,
                     tb::Handle list);

// The tool's defaults into an opening record (inject): width, sill, height, inset depth (0 when the
// tool places no inset), the part, the pen, the pen use and the item-7 value. The parameter block is
// the caller's.
void SetWindDoorFromDefaults(Wind* rec, int32_t part, const OpeningSettings& def);

// Takes the edited records of the dialog's parameters into an element's parameter records (both
// without A and B, as elements keep them): element record i takes the dialog's record i when flag
// i + 2 is set (the flags count A and B) and the two have the same type and names equal ignoring case. The walk stops at the end of either list
// or a bad length. True when the element's records changed (elem is resized when a record's length
// differs); false and unchanged when memory is short.
bool MergeParRecords(tb::Handle elem, const ParChangeFlags& flags, tb::Handle pars);
// The same on an element's parameter block (record-heap index, possibly renewed).
void MergeChangedPars(int32_t* memoInd, const ParChangeFlags& flags, tb::Handle pars);

// The elements of a kind (1 door, 2 window, 3 object, 4 lamp) among those being edited that use a
// library part. The candidates are the indices of the edit list while a library-part dialog of the
// settings command runs (the elements that command changes), else the selection's entries of the
// kind. A candidate in 1..tableCount counts when it uses the part and is live (or includeDeleted).
// *flags gets a cleared handle of tableCount + 1 bytes with the counted indices set to 1; nil when
// none counts, with countOnly, or when memory is short (then the result is 0).
int32_t CountLibPartUsers(int16_t kind, int32_t partIndex, bool includeDeleted, bool countOnly, int32_t tableCount,
                          tb::Handle* flags);

// Fills the settings command's table with the apply functions of this module, and the tools' settings
// with the library-part tools' dialogs.
void InstallLibSettingsApply();
