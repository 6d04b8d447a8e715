// The application interface: thirteen procedures of the program that the emulation calls where it
// needs a decision only the program can make. SetApplicationInterface hands them over once, before
// the emulation starts; a missing procedure is simply not called.
//
// Where the layer calls them now:
//   1  the Finder type and creator of a file that no side file describes (the File Manager asks,
//      with the file's full path as a Windows path text; a result of 0 leaves type and creator 0);
//   2  when a Windows dialog template is laid out (the scale of its dialog units);
//   4  when a dialog's user item without a procedure of its own is drawn;
//   5  when the host window is closed (with no interface the close queues a 'quit' Apple event);
//   7  for an update of another window while a modal dialog runs;
//   12 when a menu item is highlighted (its help text is kept for the status line);
//   13 the "--register" and "--unregister" options of the command line.
// Slots 3 (a window's icon), 6 (document windows), 8 to 10 (a host resize of a window) and 11
// (notices) have no moment in the layer yet: the host window keeps one size and shows no icons.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"

namespace w32 {
struct TEXTMETRICA;
struct MINMAXINFO;
}  // namespace w32

namespace emu {

using GetFileTypeProc = int32_t (*)(const char* fullPath, tb::OSType* fileType, tb::OSType* creator);
using DlgFontScaleProc = int32_t (*)(const w32::TEXTMETRICA* metrics);
using WinIconIdProc = int16_t (*)(tb::WindowPtr window, tb::Handle kindHandle, uint8_t flag);
// itemWindow: the Windows window of the user item (nil when it has none).
using DrawUserItemProc = int32_t (*)(int16_t pictureId, w32::HWND itemWindow, uint8_t draw);
using QuitRequestProc = int32_t (*)();
using IsDocWindowProc = int32_t (*)(tb::WindowPtr window);
using UpdateWindowProc = void (*)(tb::WindowPtr window);
using WindowResizedProc = void (*)(tb::WindowPtr window);
using MinMaxSizeProc = void (*)(tb::WindowPtr window, w32::MINMAXINFO* info);
using FixedSizeProc = int32_t (*)(tb::WindowPtr window, int32_t* width, int32_t* height);
using NoticeProc = void (*)(int16_t code, int32_t value);
// text: a buffer of kMenuHelpTextSize bytes, empty on entry.
using MenuHelpStrProc = void (*)(int16_t helpType, int16_t id, int16_t index, char* text);
using RegisterProgProc = void (*)(uint8_t registerFlag);

constexpr int kMenuHelpTextSize = 256;

void SetApplicationInterface(GetFileTypeProc getFileType, DlgFontScaleProc dlgFontScale, WinIconIdProc winIconId,
                             DrawUserItemProc drawUserItem, QuitRequestProc quitRequest, IsDocWindowProc isDocWindow,
                             UpdateWindowProc updateWindow, WindowResizedProc windowResized,
                             MinMaxSizeProc minMaxSize, FixedSizeProc fixedSize, NoticeProc notice,
                             MenuHelpStrProc menuHelpStr, RegisterProgProc registerProg);
// True once an interface was handed over.
bool HasApplicationInterface();
// Forgets the interface (the File Manager's type procedure included).
void ClearApplicationInterface();

// The layer's callers, one per slot: each does nothing (and answers 0 or false) when its slot is
// empty, and checks what it passes and what comes back.
bool CallGetFileType(const char* fullPath, tb::OSType* fileType, tb::OSType* creator);
// The dialog font scale, brought into 1..8 (4 without a procedure).
int32_t CallDlgFontScale(const w32::TEXTMETRICA* metrics);
int16_t CallWinIconId(tb::WindowPtr window, tb::Handle kindHandle, bool flag);
bool CallDrawUserItem(int16_t pictureId, w32::HWND itemWindow, bool draw);
// True when a quit procedure was there to ask (its answer goes to *leave).
bool CallQuitRequest(int32_t* leave);
bool CallIsDocWindow(tb::WindowPtr window);
void CallUpdateWindow(tb::WindowPtr window);
void CallWindowResized(tb::WindowPtr window);
void CallMinMaxSize(tb::WindowPtr window, w32::MINMAXINFO* info);
bool CallFixedSize(tb::WindowPtr window, int32_t* width, int32_t* height);
void CallNotice(int16_t code, int32_t value);
// The help text of a menu or dialog item into text (at most room - 1 bytes and a zero).
void CallMenuHelpStr(int16_t helpType, int16_t id, int16_t index, char* text, int32_t room);
void CallRegisterProg(bool registerFlag);

// The Menu Manager tells which item is highlighted (menu 0: none); the help text of that item (slot
// 12, help type 1) is kept as the status line's text until the highlight moves.
void NoteMenuItemHighlighted(int16_t menuID, int16_t item);
const char* GetMenuHelpText();

}  // namespace emu
