// The start-up document: what the program opens once its windows are open (the plan of an
// interrupted run, a document handed over at start, or the start-up choice: a new plan or the last
// plan), the library folders checked on the way, and the menu update that ends the start.
//
// The start-up choice record (720 bytes) is the one the preferences file stores; its fields lie at
// the offsets below. The start-up document dialog that edits the choice is not part of this program
// yet: the stored choice is taken as it is, as when the dialog is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int32_t kStartChoiceSize = 720;
// Field offsets in the start-up choice record.
constexpr size_t kChoiceUserName = 0;      // 64 bytes, zero-terminated
constexpr size_t kChoiceKind = 64;         // int16: 0 new plan, 1 last plan, 2 shared project, 3 Open dialog
constexpr size_t kChoiceSkipDialog = 66;   // byte
constexpr size_t kChoiceFileKind = 68;     // int16: 7 plan, 11 archive plan, 0 none
constexpr size_t kChoiceVolume = 70;       // int16
constexpr size_t kChoiceFolderId = 72;     // int32
constexpr size_t kChoiceFileName = 76;     // 64 bytes, zero-terminated
constexpr size_t kChoicePath = 140;        // 512 bytes, zero-terminated
constexpr size_t kChoiceNameSize = 64;
constexpr size_t kChoicePathSize = 512;

// The record of the start-up choice, kept for the whole run.
bool NewStartChoiceRecord();
void DisposeStartChoiceRecord();
tb::Handle StartChoiceRecord();

// Opens the start-up document. kind -1 with elemKind 0: no document was handed over; spec names the
// document otherwise (nil for none).
void OpenStartDocument(int16_t kind, int16_t elemKind, const tb::FSSpec* spec);
// Ends the start: the menus that depend on the plan are brought up to date and the start-up running
// state ends.
void UpdMenusAtStart();

// The steps of OpenStartDocument.
// Fills the user's name when empty, resolves the last plan's path and forgets a last plan that is
// missing, cannot be written or is open by another user.
void ValidateStartChoice();
void ShowStartPlanWin(tb::WindowPtr window);
void OpenStartPlan(tb::WindowPtr window, int16_t kind, int16_t volume, int32_t folderId, const char* name);
void OpenStartOther(int16_t kind, int16_t elemKind, int16_t volume, int32_t folderId, const char* name);
void NewStartPlan(tb::WindowPtr window);
// Loads the library from the folder list when the start did not load one; asks for the folders when
// some named ones are gone.
void CheckLibFolders();
// The default library folder beside the program as the library folder list; true when it was found
// and loaded.
bool UseDefaultLibFolder();

// The document-level state of an empty plan, before a plan is shown.
void ResetDocState();
// A running number at the end of a text restarted at 1: "" gives "1", "x07" "x01", "x100" "x1";
// a text without a trailing number, or whose number is all zeros, stays.
std::string ResetTrailingNumber(const std::string& text);
// The 3D view switches checked against the menus that show them.
void Init3DViewSettings();

// The start-up choice record's fields (the record must exist; tests and the preferences read them).
int16_t GetStartChoice();
int16_t GetStartChoiceFileKind();
std::string GetStartChoiceFileName();
std::string GetStartChoiceUserName();
