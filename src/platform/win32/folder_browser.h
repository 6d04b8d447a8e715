// The shell's folder browser (SHBrowseForFolderA) as a modal dialog of the layer.
//
// The browser shows its title line, an address line, the folder tree and OK and Cancel. The tree is
// a list box of the folders of one folder: ".." (below the root) goes up, a click on a folder selects
// it, a double click opens it; with no folder row selected the selection is the folder shown. A full
// path typed into the address line selects that folder as soon as it names one. The dialog layer
// numbers items up to 4095, so the browser's own controls take the items kBrowseTree and the others
// below (the shell's ids 14145 to 14147 lie beyond).
//
// The callback gets BFFM_INITIALIZED and BFFM_SELCHANGED (lParam: the selected item, valid during the
// call) and may send the browser BFFM_SETSELECTIONA (wParam non-zero, lParam a path),
// BFFM_ENABLEOK and BFFM_SETSTATUSTEXTA. What subclassing the browser gives a program is the layer's
// own pair of fields: a panel template (a 'WDLG' by number whose controls join the browser's, in the
// same dialog units, the panel below the browser's own controls; its id is the dialog's resource id,
// the one the test rig answers) and a panel procedure that gets WM_INITDIALOG and, before the
// browser, every WM_COMMAND (non-zero: taken) and every other message. The panel procedure may end
// the browser with EndDialog: 1 chooses the selection, 0 cancels.
//
// Items are full Windows path texts of the emulation; SHBrowseForFolderA gives a new one (release
// it with CoTaskMemFree), nil when the user cancels or the dialog cannot be made.
#pragma once

#include <cstdint>

#include "platform/win32/dialog_boxes.h"

namespace w32 {

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND browser, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // not used: the tree starts at the root
  char* pszDisplayName;    // MAX_PATH bytes: the chosen folder's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
  // The layer's own.
  LPCSTR lpPanelTemplate;
  DLGPROC lpfnPanelProc;
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSTATUSTEXTA = 0x0400 + 100;
constexpr UINT BFFM_ENABLEOK = 0x0400 + 101;
constexpr UINT BFFM_SETSELECTIONA = 0x0400 + 102;

// The browser's own controls.
constexpr int kBrowseTree = 1145;
constexpr int kBrowseTitle = 1146;
constexpr int kBrowseStatus = 1147;
constexpr int kBrowseAddress = 1148;
constexpr int16_t kBrowseWidth = 260, kBrowseHeight = 178;

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi);
// The item's full path into path (MAX_PATH bytes); false for nil or an item without a path.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path);
void CoTaskMemFree(void* block);
// The layer's own: the number of items given out and not yet released.
int CountLiveItemIDLists();

}  // namespace w32
