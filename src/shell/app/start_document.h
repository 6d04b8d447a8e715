// The start-up document: what the program opens once its windows are open (the plan of an
// interrupted run, a document handed over at start, or the start-up choice: a new plan or the last
// plan), the library folders checked on the way, and the menu update that ends the start.
//
// The start-up choice record (720 bytes, settings/start_choice_rec.h) is the one the preferences file
// stores; the start-up document dialog lets the user change the choice before it is taken, unless
// the user asked to skip it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "settings/start_choice_rec.h"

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

// Notes the plan of the plan window, when it has a file, as the last plan in the start-up choice
// record (a new plan that was never saved leaves the last plan as it was).
void NoteLastPlan();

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

// The start-up choice record's fields (the record must exist; tests and the preferences read them).
int16_t GetStartChoice();
int16_t GetStartChoiceFileKind();
std::string GetStartChoiceFileName();
std::string GetStartChoiceUserName();
// Keeps up to 63 characters of a shared project's sign-in name as the record's user name (nothing
// when the record is missing or not whole); the sign-in palette shows it when it opens next.
void SetLastSignInName(const char* name);
