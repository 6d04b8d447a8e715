// Library parts edited in their partner program from the settings dialogs of doors, windows,
// objects and lamps. The partner edits a part file (or makes a new one) and tells the program over
// the link which files it changed (shell/dde_link.h); when the program comes to the front again
// while a library-part dialog is open, the dialog's filter reports the reload item and the dialog
// reads the changed files back and takes the part that came back.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "settings/lib_settings_records.h"

// The item the library-part dialogs' filter reports when the partner's changed files wait.
constexpr int16_t kReloadLinkedItem = 9999;

// The number of live doors, windows, objects or lamps (by the part's kind) placed with the part.
int32_t CountPartUses(int32_t partIndex);

// Decides whether the part *chosenPart is edited as it is or as a copy, before the partner program
// opens it. A part no placed element uses is edited as it is (true). Otherwise caution alert 1102
// asks: Cancel (3) stops (false); Edit (1) edits the part itself, every element using it following
// (true); Copy (2) asks the copy's file name (dialog 1103), copies the part's file under it in the
// part's folder, gives the copy the new name (without its extension) as its title, loads it into
// the library as *chosenPart and switches the selected elements that use the old part to the copy
// (true). A copy that cannot be made, titled or loaded is deleted and caution alert 1105 names it;
// nothing is switched (false).
bool CopyLibPartForEdit(int32_t* chosenPart);
// Pop-up values -4 (edit the part *chosenPart) and -5 (a new part in the menu's folder): the work is
// handed to the kind's partner program over the link (an edit asks CopyLibPartForEdit first), then the
// files the partner changed are read back and the first new part of the kind becomes *chosenPart.
// A link failure shows note alert STR# 1102 string 6 (memory) or 7 with the kind's name. True when
// *chosenPart may have changed.
bool EditLibPartWithPartner(bool newPart, int16_t kind, int16_t volume, int32_t folderId, int32_t* chosenPart);
// The title of a copy of a part named name: the file name without its extension (the whole name when
// that leaves nothing). title holds 32 bytes.
void PartCopyTitle(const char* name, char* title);

// Dialog 1103: the file name of a copy of a part, starting with the old name. OK takes the text cut
// to 31 characters (the field shows the cut text) when it is a name a copy may have: not empty, not
// "." or "..", without '/', other than the old name, and no file of the folder nor any loaded part
// has it, nor has a loaded part its title (PartCopyTitle); else stop alert 827 and the dialog stays. newName (32 bytes) gets the name; false for
// Cancel.
bool AskPartCopyName(int16_t volume, int32_t folderId, const char* oldName, char* newName);
// Whether a copy of the part oldName may take name in the folder (the rules of AskPartCopyName).
bool IsPartCopyNameFree(int16_t volume, int32_t folderId, const char* oldName, const char* name);

// The modal filter of the library-part dialogs: the program's return to the front while the
// partner has changed files waiting reports kReloadLinkedItem; every other event goes to the common
// dialog filter.
tb::Boolean LibDlgFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit);

// The dialog's answer to kReloadLinkedItem: the partner's changed files of the kind are loaded
// again; a new part of the kind among them becomes *chosenPart; *changed is set when the choice is
// still the dialog's current part (its files may have changed under it), and then the preview cache
// of state is freed so that the preview runs the part as it is now. The part pop-up (popupItem) is
// rebuilt for the choice.
void ReloadLinkedParts(tb::DialogPtr dialog, int16_t popupItem, int16_t kind, int32_t currentPart, int32_t* chosenPart,
                       bool* changed, LibSetDlgState* state);
