// The common Open and Save dialogs (Explorer style only), as modal dialogs of the layer.
//
// The layer makes one dialog of the system's controls (1137 the look-in list, 1121 the folder list,
// 1120 the file list, 1090 and 1152 the name label and field, 1089 and 1136 the type label and list,
// 1 OK, 2 Cancel, and 1038 Help with OFN_SHOWHELP) and of the controls of the caller's template
// (OFN_ENABLETEMPLATE: the 'WDLG' resource lpTemplateName of the resource chain, laid out in the same
// dialog units; its size is the dialog's when larger). The hook's dialog and the system's dialog are
// that one window: the hook gets WM_INITDIALOG (lParam: the record) and every message the layer does
// not take, and the notifications as WM_NOTIFY with an OFNOTIFYA: CDN_INITDONE, CDN_FOLDERCHANGE
// (also once at the start), CDN_SELCHANGE (a row of the file list chosen), CDN_TYPECHANGE (a row of
// the type list chosen), CDN_HELP and CDN_FILEOK, which the hook refuses by writing a non-zero
// value at DWLP_MSGRESULT (SetWindowLongA); its return value (1: the message was taken) refuses nothing. The layer answers CDM_GETSPEC,
// CDM_GETFILEPATH, CDM_GETFOLDERPATH and CDM_SETCONTROLTEXT sent to the dialog.
//
// The look-in list is a drop-down list of the current folder and the folders above it, the root
// first (shown as "/") and each name indented by its depth; choosing one of them opens it. The
// toolbar row to its right starts with the Up button (1141), which opens the folder above.
// Folders are Windows path texts of the emulation (platform/emulation/paths.h); a path typed into
// the name field may use "/" as well. OK with a name that is a folder of the current folder, "..",
// or a full path of a folder opens that folder (as does a double click in the folder list);
// otherwise the path goes to lpstrFile after the hook accepted it.
// A dialog's resource id (what the test rig answers) is the template's id.
#pragma once

#include <cstdint>

#include "platform/win32/dialog_boxes.h"

namespace w32 {

using UINT_PTR = uintptr_t;
using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of texts, each ended by a zero, and a zero after the last pair
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  char* lpstrFile;
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  char* pszFile;
};

constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_EXPLORER = 0x00080000;

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_USER = 0x0400;
constexpr UINT CDM_GETSPEC = WM_USER + 100;
constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;
constexpr UINT CDM_SETCONTROLTEXT = WM_USER + 104;
constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
constexpr UINT CDN_HELP = static_cast<UINT>(-605);
constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);
constexpr int DWLP_MSGRESULT = 0;
// The window-procedure slot of SetWindowLongA. A procedure address does not fit the 32-bit value
// here, and the hook's dialog and the system's dialog are one window (the hook already sees every
// message the layer does not take): SetWindowLongA refuses this slot, answering 0 and storing nothing.
constexpr int GWL_WNDPROC = -4;
// The style slot: a control's style as its dialog template gives it (SetWindowLongA does not change it).
constexpr int GWL_STYLE = -16;
// The message with which the old-style dialogs ask their hook to accept a file (the hook answers
// non-zero to keep the dialog open). The layer's dialogs are Explorer-style and ask with CDN_FILEOK
// instead, so they never send it; the id lies in the range of registered messages.
constexpr char FILEOKSTRING[] = "commdlg_FileNameOK";
constexpr UINT FILEOKMSG = 0xC000;
constexpr WORD EN_CHANGE = 0x0300;

// The system's controls.
constexpr int kCtlLookIn = 1137;
// The toolbar row beside the look-in list: the button that opens the folder above; a hook may put
// buttons of its own template after it (they are the hook's controls, told to the hook).
constexpr int kCtlUpFolder = 1141;
constexpr int kCtlFolderList = 1121;
constexpr int kCtlFileList = 1120;
constexpr int kCtlTypeList = 1136;
constexpr int kCtlTypeLabel = 1089;
constexpr int kCtlNameLabel = 1090;
constexpr int kCtlNameField = 1152;
constexpr int kCtlHelp = 1038;

// Extended errors.
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Non-zero when the user chose a file (lpstrFile holds its full path); 0 for Cancel or an error
// (CommDlgExtendedError tells which; 0 for Cancel).
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();
// The layer's own: the error CommDlgExtendedError answers next, set by the other common dialogs.
void SetCommDlgError(DWORD error);

LONG SetWindowLongA(HWND window, int index, LONG value);  // the previous value
LONG GetWindowLongA(HWND window, int index);
BOOL MessageBeep(UINT type);

}  // namespace w32
