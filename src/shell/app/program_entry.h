// The program's entry: the check of the emulation's version, the message queue, the application
// interface, the choice of the national support library, the emulation's start with the command
// line, the program's main and the emulation's end on every way out.
//
// National support libraries are data, never code: resource files beside the program's own resource
// file whose names begin with the first three letters of its name and carry the national ending,
// whose version string ('vers' 1) fits the program's. Messages before the toolbox runs go to
// standard error.
#pragma once

#include <cstdint>

#include "platform/emulation/startup.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/modules.h"

constexpr int kMaxLangCandidates = 25;
constexpr int kLangFileNameSize = 260;
constexpr int kLangDisplayNameSize = 128;
constexpr uint32_t kEnvVersionMessageId = 33040;
constexpr uint32_t kLangDisplayNameId = 33041;

struct LangCandidate {
  char fileName[kLangFileNameSize];
  w32::WCHAR displayName[kLangDisplayNameSize];
};
struct LangCandidateTable {
  LangCandidate items[kMaxLangCandidates];
  int16_t count;
};

// Exit statuses: 0 after a normal end, 1 when the emulation is of another version, -2 (254 as the
// process status) without a national support library, else the emulation's refusal code.
int WinMain(w32::HINSTANCE instance, w32::HINSTANCE prevInstance, const char* commandLine, int showCommand);
// The entry that main calls with the program's arguments. "--language=NAME" (or "--language NAME")
// names the national library to take when several fit and no choice can be shown.
int ProgramMain(int argc, const char* const* argv);

// Hands the emulation the program's application interface and context-help ids, then selects the
// national support library (SelectResLibrary's result).
bool InitApplInterface(w32::HINSTANCE instance);
bool SelectResLibrary(w32::HINSTANCE instance);
// The fitting national libraries beside the program's resource file, in the order they are found
// (at most 25; files past the 25th fitting one are not looked at); their count.
int16_t FindResLibCandidates(LangCandidateTable* table);
// True when the national library of that file name fits the program; the display name out (string
// 33041 of the library, else the file name).
bool CheckResLibVersion(const char* fileName, w32::WCHAR* displayName);
// The version rule on two version strings (words separated by single blanks): the first words must
// be equal and the library's must have at least three words; unless the library's release word
// begins with "B", the first two words must be equal too.
bool VersionStringsFit(const char* library, const char* program);
// The index of the chosen candidate, or -1 when the choice was closed: the candidate that
// "--language" names, else the choice of the "LANGSELECT" dialog on the display, else (headless)
// the first candidate.
int DoLangSelectDlg(const LangCandidateTable* table);
// Runs the "LANGSELECT" dialog of the program's own resources on the screen that is up; its result.
int RunLangSelectDlg(const LangCandidateTable* table);
// The dialog procedure: fills the sorted list (id 2) with the display names, each row's data its
// candidate's index, selects the first row; OK (1) ends with the selected row's data (0 without a
// selected row), closing the window with -1.
w32::INT_PTR LangSelectDlgProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);
int32_t CountLangSelectDialogs();
// The choice of the list dialog: the item data of the selected row (a candidate index), 0 when no
// row is selected; -1 when the dialog was closed.
int LangSelectResult(bool closed, int selectedRow, const int* rowData, int rowCount);
// The library's name that "--language" asked for ("" when none).
const char* LanguageOption();
void SetLanguageOption(const char* name);

// Clears the program's resource file and runs AppMain.
void MXMain();
