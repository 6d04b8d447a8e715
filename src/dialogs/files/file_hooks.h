// The hook procedures of the common Open and Save dialogs (Explorer style). They turn the plain
// dialogs into the program's: the window title names the chosen kind; choosing a kind opens the kind's
// remembered folder; path lines show the folder and the file; the Open dialog shows the selected
// file's preview rows and picture; the Save dialog has its own name field of at most 27 characters
// with the kind's extension beside it, refuses the program's temporary folder and asks before a file
// is replaced; and every choice is checked before the dialog closes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"

// Controls of the program's templates.
constexpr int kHookFolderLabel = 2000;
constexpr int kHookFolderPath = 2001;
constexpr int kOpenFileLabel = 2002;
constexpr int kOpenFileName = 2003;
constexpr int kOpenInnerLabel = 2004;
constexpr int kOpenInnerName = 2005;
constexpr int kOpenPreviewFrame = 2009;
constexpr int kOpenPreviewButton = 2010;
constexpr int kOpenListArea = 2099;
constexpr int kOpenRowLabel1 = 2011;
constexpr int kOpenRowValue1 = 2012;
constexpr int kOpenRowLabel2 = 2013;
constexpr int kOpenRowValue2 = 2014;
// The Open dialog with a New button (template 173): the option combo with its label, the title text
// and the New button's text (hidden), and its own preview frame and box (the rows follow the frame).
constexpr int kOpenNewOptionCombo = 2006;
constexpr int kOpenNewOptionLabel = 2007;
constexpr int kOpenNewTitleText = 2016;
constexpr int kOpenNewButtonText = 2017;
constexpr int kOpenNewPreviewFrame = 2019;
constexpr int kOpenNewPreviewButton = 2020;
constexpr int16_t kOpenNewTemplate = 173;
constexpr int kSaveNameField = 2003;
constexpr int kSaveExtension = 2004;
constexpr int kSaveOptionBox = 2005;
constexpr int kSaveDepthLabel = 2015;
constexpr int kSaveDepthList = 2016;
constexpr int kSaveDitherBox = 2017;
constexpr int kSavePQBox = 2018;  // the Pagemonde drawing: leave out the hidden layers
constexpr int kSaveDumpBox1 = 2030;  // 2030 to 2032: the plan dump's three options
constexpr int kSaveLibPartBox = 2033;

// The picture options of a Save dialog (templates that have them): for the picture kinds 50, 52, 53
// and 54 the list of the colour depths the kind offers (row data: the depth code) with the kept depth
// chosen, else 24 bits (8 for kind 54), and the dither box, enabled for depths of 8 bits or less;
// other kinds empty them and hide all three (they belong to pictures).
void SetDepthOptions(int16_t kind, w32::HWND dialog, int label, int list, int box);
void FillDepthList(int16_t kind, w32::HWND list);

// The full name of a file list row: when the dialog's name field holds the row's name followed by an
// extension, the field's text (with skipLinks, a field text ending in ".lnk" is left alone). name
// holds room bytes.
void FixListName(w32::HWND dialog, char* name, size_t room, bool skipLinks);

// The preview box of the hook's template put on the dialog's toolbar row: after the row's Up button,
// 4 pixels apart, kept 5 pixels short of the dialog's right edge, and checked. The box; nil when the
// dialog has no toolbar row or the template no such box.
w32::HWND AddPreviewButton(w32::HWND dialog, int id);
// Lays the folder and file lists out in the list area (2099): over its whole width when full, else
// over its left two thirds, with the preview frame in the right third (out of sight when full).
void SplitListArea(w32::HWND dialog, bool full);

// Gives the look-in list (1137) the height that takes its dropped list down to 5 pixels above the
// bottom of the dialog.
void FitLookInList(w32::HWND dialog);

// The Open dialog's Help button serves as a New button while the run is marked (GetFileOrNewDlg):
// pressed, the dialog ends with the folder it shows in the file buffer and NewButtonChosen true
// (until the next run with the button). With template 173 the option combo is filled for the kind
// shown from the dialog's option kinds (FillOptionCombo), starting from the option kind in the low
// 16 bits of FileDlgHookParam; at the end FileDlgHookParam holds the option kind chosen, plus 65536
// when a file was chosen (not the New button).
constexpr uint32_t kNewButtonText = 32282;
void SetNewButtonRun(bool on);
bool NewButtonChosen();

w32::UINT_PTR OpenHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);
w32::UINT_PTR SaveHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam);

// The window that PutWinAsDlg saves while it is not the current window (nil otherwise): the Save
// hook then proposes that window's default name whenever the kind changes group.
void SetSaveDefaultNameWindow(tb::WindowPtr window);
