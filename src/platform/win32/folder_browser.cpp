/*
 * Runs a modal folder chooser from a dialog template built in memory, with a list box that shows
 * the subfolders of one folder at a time. SHBrowseForFolderA keeps the state of the run on its
 * stack and points gBrowse at it while the dialog is up; Proc and its helpers reach the state
 * through that pointer, so one browser can run at a time. Row clicks, typed addresses and
 * BFFM_SETSELECTIONA all end in Select, which records the path and tells the callback. The
 * recorded path then becomes a heap item for the caller.
 */
#include "platform/win32/folder_browser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_find.h"
#include "platform/win32/template_builder.h"

namespace w32 {

// The header leaves this type incomplete, so programs hold an opaque pointer and read the path
// through SHGetPathFromIDListA.
struct ITEMIDLIST {
  std::string path;
};

namespace {

// Counts heap items given to callers; the stack item Select shows the callback is not included.
int gLiveItems = 0;

// The folder and the selection can differ: a click on a row changes the selection while the list
// stays on the same folder.
struct Browse {
  BROWSEINFOA* bi = nullptr;
  HWND dialog = nullptr;
  std::string folder = "\\";  // the folder the tree shows
  std::string selection;      // the selected folder ("" none)
};

// Set just around DialogBoxTemplateA. Proc answers 0 while it is null, and a nested
// SHBrowseForFolderA fails while it is not.
Browse* gBrowse = nullptr;

// Accepts "\" or a drive root such as "C:\"; "C:" without its backslash is no root.
bool IsRoot(const std::string& p) { return p == "\\" || (p.size() == 3 && p[1] == ':' && p[2] == '\\'); }

// Stops at a root, which needs its backslash: "C:/Docs/" becomes "C:\Docs", but "C:\" stays as it
// is.
std::string Trimmed(std::string p) {
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  while (p.size() > 1 && p.back() == '\\' && !IsRoot(p)) p.pop_back();
  return p;
}

bool IsFolder(const std::string& path) {
  std::string host;
  if (path.empty() || path.size() >= static_cast<size_t>(emu::kMaxPathText) || !emu::WinPathToHost(path.c_str(), &host)) {
    return false;
  }
  // A root has no last component to search for, so a successful conversion to a host path is
  // enough.
  if (IsRoot(path)) return true;
  WIN32_FIND_DATAA fd{};
  HANDLE h = FindFirstFileA(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder must not be empty, since back() needs a character. "\" and "Docs" give "\Docs",
// "C:\Docs" and "Work" give "C:\Docs\Work".
std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// "C:\Docs\Work" gives "C:\Docs"; "C:\Docs" has its last backslash at 2 and keeps it, giving
// "C:\"; "\Docs" gives "\".
std::string Parent(const std::string& path) {
  const size_t at = path.find_last_of('\\');
  if (at == std::string::npos || at == 0) return "\\";
  if (at == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, at);
}

HWND Item(int id) { return GetDlgItem(gBrowse->dialog, id); }

// Without a panel procedure the answer is 0, which Proc reads as "not taken" and handles the
// message itself.
int CallPanel(UINT message, WPARAM wParam, LPARAM lParam) {
  if (gBrowse->bi->lpfnPanelProc == nullptr) return 0;
  return static_cast<int>(gBrowse->bi->lpfnPanelProc(gBrowse->dialog, message, wParam, lParam));
}

void Callback(UINT message, LPARAM lParam) {
  if (gBrowse->bi->lpfn != nullptr) gBrowse->bi->lpfn(gBrowse->dialog, message, lParam, gBrowse->bi->lParam);
}

// The folders of the folder shown, in name order, ".." first below the root.
void FillTree() {
  HWND tree = Item(kBrowseTree);
  SendMessageA(tree, LB_RESETCONTENT, 0, 0);
  if (!IsRoot(gBrowse->folder)) SendMessageA(tree, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  WIN32_FIND_DATAA fd{};
  HANDLE h = FindFirstFileA(Join(gBrowse->folder, "*.*").c_str(), &fd);
  // The ".." row is already in the list, so below the root the user can still leave a folder that
  // cannot be searched.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // The dot test drops "." and ".." from the search along with other names that begin with a
    // dot.
    if (fd.cFileName[0] != '.' && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      SendMessageA(tree, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

void Select(const std::string& path) {
  // Stored before the callback runs: a callback that sends BFFM_SETSELECTIONA comes back through
  // here, and its path is the one that stays.
  gBrowse->selection = path;
  ITEMIDLIST item{path};
  Callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item));
}

void Open(const std::string& folder) {
  gBrowse->folder = folder;
  FillTree();
  Select(folder);
}

// The folder of path is shown with path's row selected (the root: shown itself).
bool SetSelection(const std::string& given) {
  const std::string path = Trimmed(given);
  if (!IsFolder(path)) return false;
  if (IsRoot(path)) {
    Open(path);
    return true;
  }
  gBrowse->folder = Parent(path);
  FillTree();
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  HWND tree = Item(kBrowseTree);
  const LRESULT n = SendMessageA(tree, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[MAX_PATH];
    // LB_GETTEXT has no buffer size, so the length is checked first; a row of MAX_PATH characters
    // would leave no room for the zero.
    if (SendMessageA(tree, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= MAX_PATH) continue;
    SendMessageA(tree, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (lstrcmpiA(text, name.c_str()) == 0) {
      SendMessageA(tree, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
  // Runs even when no row matched, for instance for a folder whose name begins with a dot and is
  // not listed.
  Select(path);
  return true;
}

std::string TreeRow() {
  HWND tree = Item(kBrowseTree);
  const LRESULT row = SendMessageA(tree, LB_GETCURSEL, 0, 0);
  char text[MAX_PATH] = "";
  if (row == LB_ERR || SendMessageA(tree, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) >= MAX_PATH) return "";
  SendMessageA(tree, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

void TreeCommand(WORD code) {
  const std::string row = TreeRow();
  if (row.empty()) return;
  // Tested before the notification code, so a single click is enough to go up.
  if (row == "..") return Open(Parent(gBrowse->folder));
  const std::string path = Join(gBrowse->folder, row);
  if (path.size() >= static_cast<size_t>(emu::kMaxPathText)) return;
  if (code == LBN_DBLCLK) return Open(path);
  Select(path);
}

INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gBrowse == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      // Must come first: Item, CallPanel and Callback all use this handle.
      gBrowse->dialog = dialog;
      SetWindowTextA(dialog, "Browse for Folder");
      if (gBrowse->bi->lpszTitle != nullptr) SetWindowTextA(Item(kBrowseTitle), gBrowse->bi->lpszTitle);
      FillTree();
      CallPanel(WM_INITDIALOG, wParam, lParam);
      Callback(BFFM_INITIALIZED, 0);
      return 1;
    case BFFM_SETSELECTIONA:
      return lParam != 0 && SetSelection(reinterpret_cast<const char*>(lParam)) ? 1 : 0;
    case BFFM_ENABLEOK:
      EnableWindow(Item(IDOK), lParam != 0 ? 1 : 0);
      return 1;
    case BFFM_SETSTATUSTEXTA:
      SetWindowTextA(Item(kBrowseStatus), lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
      return 1;
    case WM_COMMAND: {
      if (CallPanel(message, wParam, lParam) != 0) return 1;
      const int id = LOWORD(wParam);
      if (id == kBrowseTree) {
        TreeCommand(HIWORD(wParam));
      } else if (id == kBrowseAddress && HIWORD(wParam) == EN_CHANGE) {
        char text[emu::kMaxPathText] = "";
        GetWindowTextA(Item(kBrowseAddress), text, sizeof text);
        // Tried on each change. Text that does not yet name a folder fails in SetSelection and
        // leaves list and selection alone.
        if (text[0] == '\\' || text[0] == '/' || (text[0] != '\0' && text[1] == ':')) SetSelection(text);
      } else if (id == IDOK) {
        if (IsWindowEnabled(Item(IDOK)) && !gBrowse->selection.empty()) EndDialog(dialog, 1);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      return 1;
    }
    default: return CallPanel(message, wParam, lParam);
  }
}

// The pointer value itself is the resource number, 1 to 0x7FFF, which fits a positive int16_t. The
// bytes are copied, so the caller does not depend on the handle.
bool PanelTemplate(LPCSTR name, std::string* bytes) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  if (id == 0 || id >= 0x8000) return false;
  tb::Handle h = tb::GetResource(tb::FourCC("WDLG"), static_cast<int16_t>(id));
  if (h == nullptr || *h == nullptr) return false;
  bytes->assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  // Enough for the two shorts the caller reads at offsets 14 and 16.
  return bytes->size() >= 18;
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* bi) {
  if (bi == nullptr || gBrowse != nullptr) return nullptr;
  int16_t cx = kBrowseWidth, cy = kBrowseHeight, resId = 0;
  std::string panel;
  if (bi->lpPanelTemplate != nullptr) {
    if (!PanelTemplate(bi->lpPanelTemplate, &panel)) return nullptr;
    resId = static_cast<int16_t>(reinterpret_cast<uintptr_t>(bi->lpPanelTemplate));
    // The dialog grows to fit the panel but keeps the browser's own size as a minimum: a 300 by
    // 120 panel gives 300 by 178.
    cx = std::max(cx, TemplateShort(panel, 14));
    cy = std::max(cy, TemplateShort(panel, 16));
  }
  const SysControl controls[] = {
      {kBrowseTitle, 0x82, kSysChild, 7, 6, 246, 18, ""},
      {kBrowseAddress, 0x81, kSysChild | WS_BORDER, 7, 26, 246, 12, ""},
      {kBrowseTree, 0x83, kSysList, 7, 42, 246, 104, ""},
      {kBrowseStatus, 0x82, kSysChild, 7, 148, 120, 10, ""},
      {IDOK, 0x80, kSysChild | BS_DEFPUSHBUTTON, 133, 160, 56, 14, "OK"},
      {IDCANCEL, 0x80, kSysChild, 197, 160, 56, 14, "Cancel"},
  };
  std::string bytes = BuildSysTemplate(controls, 6, cx, cy);
  if (!panel.empty() && !AppendTemplateControls(&bytes, panel.data(), panel.size(), 0)) return nullptr;
  Browse run;
  run.bi = bi;
  gBrowse = &run;
  const INT_PTR result = DialogBoxTemplateA(bytes.data(), bytes.size(), bi->hwndOwner, Proc, 0, resId);
  gBrowse = nullptr;
  if (result != 1 || run.selection.empty()) return nullptr;
  if (bi->pszDisplayName != nullptr) {
    // Nothing follows a root's last backslash, so a root is given whole.
    const std::string name = IsRoot(run.selection) ? run.selection : run.selection.substr(run.selection.find_last_of('\\') + 1);
    const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(bi->pszDisplayName, name.data(), n);
    bi->pszDisplayName[n] = '\0';
  }
  ++gLiveItems;
  return new ITEMIDLIST{run.selection};
}

// On failure a non-null path still receives an empty string. The longest path accepted has
// MAX_PATH - 1 characters, so the zero fits.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, char* path) {
  if (item == nullptr || path == nullptr || item->path.empty() || item->path.size() >= static_cast<size_t>(MAX_PATH)) {
    if (path != nullptr) path[0] = '\0';
    return 0;
  }
  std::memcpy(path, item->path.c_str(), item->path.size() + 1);
  return 1;
}

// The block must be an item from SHBrowseForFolderA, because it is deleted as an ITEMIDLIST.
void CoTaskMemFree(void* block) {
  if (block == nullptr) return;
  --gLiveItems;
  delete static_cast<ITEMIDLIST*>(block);
}

int CountLiveItemIDLists() { return gLiveItems; }

}  // namespace w32
