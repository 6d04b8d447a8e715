// Windows windows beside the emulated ones: a window-handle record per emulated window and per
// dialog item (and for children the layer makes, such as a list's window), with the Win32 calls the
// system makes on them: dialog items by id, enabling, placing, properties, texts; the message box;
// the dialog base units.
//
// An emulated window's record is made on first use and goes with the window. A dialog's item n is
// its child with id n: its rectangle is the item's, so placing it moves or sizes the item. Other
// children keep their own rectangle (in the parent's client coordinates). The frame window stands
// for the whole screen: it owns message boxes and common dialogs when no dialog is up.
//
// MessageBoxA shows a layer alert (a dialog made in memory, id 0 for the test rig) with the text as
// ^0; without a screen it writes the caption and text to standard error and answers the default
// button.
#pragma once

#include <string>

#include "platform/toolbox/windows.h"
#include "platform/win32/gdi_types.h"

namespace w32 {

struct HostWindow;
using HWND = HostWindow*;
using HANDLE = void*;

// SetWindowPos flags and message box types and answers.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
HWND GetParent(HWND window);
BOOL IsWindow(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);  // nonzero when it was disabled before
BOOL IsWindowEnabled(HWND window);
// The window shows: an emulated window that is visible, a child of a visible window that is not a
// hidden dialog item.
BOOL IsWindowVisible(HWND window);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height)
BOOL SetPropA(HWND window, const char* name, HANDLE data);
HANDLE GetPropA(HWND window, const char* name);
HANDLE RemovePropA(HWND window, const char* name);
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* text, int room);
BOOL DestroyWindow(HWND window);  // children the layer made (an emulated window's own goes with it)
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// Low word: the average width of the dialog font's characters; high word: its height.
LONG GetDialogBaseUnits();

// The layer's own calls.
HWND GetWindowHWND(tb::WindowPtr window);  // made on first use; nil for no window
tb::WindowPtr GetHWNDWindow(HWND window);  // the emulated window (a child's parent's for children)
HWND GetFrameWindow();
// The class name a window of the layer was given ("" for the emulated windows, whose class the
// system never asks for), and the name set for a window the layer makes of its own. GetClassNameA
// (dialog_boxes.h) answers with it for windows that are no dialog controls.
int HostWindowClassName(HWND window, char* name, int room);
void SetHostWindowClass(HWND window, const char* name);
// The top-level windows of the program's one thread (the frame window is none of them), each handed
// to the procedure until it answers 0. Windows made or removed by the procedure do not disturb it.
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);
DWORD GetCurrentThreadId();
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam);
// A procedure told of the size a dialog item's child is given (SetWindowPos) before the item takes
// it; it may change the height the item takes (a drop-down list keeps its box one line high and takes
// the height as that of the box with its list dropped). nullptr: none.
using ChildSizeHook = void (*)(HWND child, int* cy);
void SetChildSizeHook(ChildSizeHook hook);
// A child window of the layer's own (a list's window), at a rectangle of the parent's client area.
HWND CreateChildWindow(HWND parent, int id, const tb::Rect& rect);
bool GetChildRect(HWND child, tb::Rect* rect);  // in the parent's client coordinates
// The emulated window goes: its window record and its children go too (the Window Manager calls it).
void ForgetHostWindows(tb::WindowPtr window);
void ResetHostWindows();

}  // namespace w32
