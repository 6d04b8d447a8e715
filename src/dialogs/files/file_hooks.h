// The hook procedures of the common Open and Save dialogs (Explorer style). They turn the plain
// dialogs into the program's: the window title names the chosen kind; choosing a kind opens the kind's
// remembered folder; path lines show the folder and the file; the Open dialog shows the selected
// file's preview rows and picture; the Save dialog has its own name field of at most 27 characters
// with the kind's extension beside it, refuses the program's temporary folder and asks before a file
// is replaced; and every choice is checked before the dialog closes.
#pragma once

#include "platform/win32/file_dialogs.h"

// Controls of the program's templates.
constexpr int kHookFolderLabel = 2000;
constexpr int kHookFolderPath = 2001;
constexpr int kOpenFileLabel = 2002;
constexpr int kOpenFileName = 2003;
constexpr int kOpenInnerLabel = 2004;
constexpr int kOpenInnerName = 2005;
constexpr int kOpenPreviewFrame = 2009;
constexpr int kOpenRowLabel1 = 2011;
constexpr int kOpenRowValue1 = 2012;
constexpr int kOpenRowLabel2 = 2013;
constexpr int kOpenRowValue2 = 2014;
constexpr int kSaveNameField = 2003;
constexpr int kSaveExtension = 2004;
constexpr int kSaveOptionBox = 2005;

w32::UINT_PTR OpenHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);
w32::UINT_PTR SaveHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);
