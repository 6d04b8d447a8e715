/*
 * Lets the user pick folders through the shell's folder browser, with one of the program's panels
 * set into it. RunBrowser blocks until the browser closes; meanwhile the callback and the panel
 * procedure work on shared state, gBrowse for a named folder and gList for the library's folder
 * list. The entry points fill that state before the run and read the answer from it afterwards, so
 * two runs of one kind must not overlap. BrowseFolderDlg also takes its modes from globals, which
 * have to be set before the call and are used up by it. Confirmed paths are turned into volume and
 * folder ids with emu::InsertDirectory, and a library choice ends in SetLibFolderList.
 */
#include "dialogs/files/folder_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "dialogs/files/ctrl_help.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/color.h"
#include "platform/win32/file_find.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/system_info.h"
#include "platform/win32/gdi_dc.h"

namespace {

// Message ids for RunMsgDialog. This one serves twice in BrowseOk: as a question in library mode,
// and with the stop icon as a plain refusal otherwise.
constexpr int16_t kFileThereMsg = 160;
constexpr int16_t kFolderThereMsg = 161;
constexpr int16_t kAddOnFolderThereMsg = 162;
constexpr int16_t kNameTooLongMsg = 167;
constexpr int16_t kCannotCreateMsg = 195;
constexpr int16_t kCannotEmptyMsg = 196;
constexpr int16_t kEmptyFolderMsg = 197;
constexpr int16_t kCopyNotMadeMsg = 198;
constexpr int16_t kLibAlertList = 708;
constexpr int16_t kCopyInsideLibItem = 27;
constexpr int16_t kLibTextList = 540;
constexpr int16_t kQuestionIcon = 32514;
constexpr int16_t kStopIcon = 32513;
constexpr size_t kShownPathMax = 60;
// "Choose a folder for", followed by what the folder is for.
constexpr int16_t kKindFolderTitle = 32209;

std::string Leaf(const std::string& path) {
  const size_t at = path.find_last_of('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A drive root already ends in a backslash, so "C:\" and "Parts" give "C:\Parts", not a doubled
  // separator.
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// 0 nothing there, 1 a file, 2 a folder.
int16_t GetPathKind(const std::string& path) {
  std::string host;
  // An empty path, one too long for the path buffers and one with no host equivalent all count as
  // nothing there.
  if (path.empty() || path.size() >= static_cast<size_t>(emu::kMaxPathText) || !emu::WinPathToHost(path.c_str(), &host)) return 0;
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA(path.c_str(), &fd);
  if (h == w32::INVALID_HANDLE_VALUE) return 0;
  // The search handle was opened just to read the attributes and has to be closed before
  // returning.
  w32::FindClose(h);
  return (fd.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) != 0 ? 2 : 1;
}

// A path as the path lines show it: with the host's "/" and its case kept (the host's names are
// case-sensitive: a path shown in lower case would name another folder), its head replaced by "..."
// when it is long.
std::string ShownPath(const std::string& path) {
  std::string s = emu::PathForDisplay(path);
  // The end of the path is kept because it names the folder itself. A path of 80 characters loses
  // its first 23: "..." and the last 57 make 60.
  if (s.size() > kShownPathMax) s = "..." + s.substr(s.size() - (kShownPathMax - 3));
  return s;
}

std::string ItemText(w32::HWND dialog, int id) {
  char text[emu::kMaxPathText] = "";
  w32::GetWindowTextA(w32::GetDlgItem(dialog, id), text, sizeof text);
  return text;
}

void SetItemText(w32::HWND dialog, int id, const std::string& text) {
  w32::SetWindowTextA(w32::GetDlgItem(dialog, id), text.c_str());
}

void EnableItem(w32::HWND dialog, int id, bool on) { w32::EnableWindow(w32::GetDlgItem(dialog, id), on ? 1 : 0); }

void HideItem(w32::HWND dialog, int id) {
  tb::WindowPtr w = w32::GetHWNDWindow(dialog);
  // Works when the browser's window is one of the emulation's dialogs; for another window the item
  // stays as it is.
  if (w != nullptr && tb::IsDialog(w)) tb::HideDialogItem(reinterpret_cast<tb::DialogPtr>(w), static_cast<int16_t>(id));
}

std::string SelectedPath(w32::LPARAM item) {
  char path[w32::MAX_PATH] = "";
  // Tree items without a file system path give "", which the callbacks take as no usable selection
  // and answer by disabling their buttons.
  if (!w32::SHGetPathFromIDListA(reinterpret_cast<w32::LPCITEMIDLIST>(item), path)) return "";
  return path;
}

// The path of folder reference 3 (the program's folder), "" when it cannot be had.
std::string ProgramFolderPath() {
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(kDefaultDirRef, &volume, &folder);
  char path[emu::kMaxPathText] = "";
  // Folder id 0 means that the reference has no folder, so it is tested before the lookup.
  if (folder == 0 || !emu::GetDirectory(volume, folder, path)) return "";
  return path;
}

// The full path of a folder list entry: by its folder id when it has one, else its name is the path.
std::string EntryPath(tb::Handle list, int32_t index, int16_t* flags = nullptr) {
  char name[kDirListNameBytes] = "";
  int32_t dirID = 0;
  int16_t volume = 0;
  if (!GetDirListItem(list, index, flags, &dirID, &volume, name, nullptr)) return "";
  char path[emu::kMaxPathText] = "";
  // The id comes first, as it leads to the folder's full path; the stored name stands in when
  // there is no id or the lookup fails.
  if (dirID != 0 && emu::GetDirectory(volume, dirID, path)) return path;
  // A folder that went away (its id leads nowhere now) stays listed by the name the entry keeps, so
  // that the user sees what went; its row is drawn dimmed.
  return name;
}

// Shows the browser with the given panel and returns the chosen item list, or null. The caller
// owns that list and must free it with CoTaskMemFree. The dialogs with a panel procedure close
// themselves through EndDialog, so their callers judge the outcome by the confirmed flag, not by
// this result.
w32::LPITEMIDLIST RunBrowser(const char* title, int16_t panel, w32::BFFCALLBACK callback, w32::DLGPROC panelProc) {
  w32::BROWSEINFOA bi{};
  // The shell writes the display name here during the call, so the buffer has to live as long as
  // the run, though its text is not read.
  char display[w32::MAX_PATH] = "";
  bi.hwndOwner = emu::GetDialogParentWindow();
  bi.pszDisplayName = display;
  bi.lpszTitle = title;
  // Limits the choice to folders of the file system, since the results are needed as paths.
  bi.ulFlags = w32::BIF_RETURNONLYFSDIRS;
  bi.lpfn = callback;
  bi.lpPanelTemplate = w32::MAKEINTRESOURCEA(static_cast<uint16_t>(panel));
  bi.lpfnPanelProc = panelProc;
  return w32::SHBrowseForFolderA(&bi);
}

// ---- Any folder ----

int AnyFolderCallback(w32::HWND browser, w32::UINT message, w32::LPARAM, w32::LPARAM) {
  if (message == w32::BFFM_INITIALIZED) MarkAndPlaceFileDlg(browser, kAnyFolderPanel);
  return 0;
}

// ---- BrowseFolderDlg ----

struct BrowseRun {
  bool library = false;
  bool output = false;
  bool examine = true;
  bool confirmed = false;
  int32_t action = 0;
  std::string start;       // the start folder
  std::string name;        // the suggested name
  std::string extension;   // library mode: from the last "."
  std::string selected;    // the selected folder's path
  std::string result;
};

BrowseRun gBrowse;
// The modes for the next run, kept apart from gBrowse because SetBrowseFolderModes is called
// before BrowseFolderDlg resets that record.
bool gLibraryMode = false, gOutputMode = false, gExamine = true;
// The action of the last run, kept for BrowseFolderAction.
int32_t gAction = 0;

// The longest name without its extension: library mode appends the extension after this cut, the
// other modes add nothing.
size_t NameLimit() { return gBrowse.library ? 27 : gBrowse.output ? 22 : 31; }

std::string TypedPath(w32::HWND dialog) {
  std::string name = ItemText(dialog, kFolderNameField);
  // The edit field may hold more than the limit; the surplus is cut here, so the path line shows
  // the name that OK will use. In library mode "C:\Work", "Parts" and ".LIB" give
  // "C:\Work\Parts.LIB".
  if (name.size() > NameLimit()) name.resize(NameLimit());
  return JoinPath(gBrowse.selected, name + (gBrowse.library ? gBrowse.extension : ""));
}

void ShowTypedPath(w32::HWND dialog) {
  // Before the first selection there is no folder to join the name to, so the line is left alone.
  if (!gBrowse.selected.empty()) SetItemText(dialog, kFolderPathLine, ShownPath(TypedPath(dialog)));
}

int BrowseCallback(w32::HWND browser, w32::UINT message, w32::LPARAM lParam, w32::LPARAM) {
  if (message == w32::BFFM_INITIALIZED) {
    // OK stays off until a selection with a real path arrives in BFFM_SELCHANGED.
    EnableItem(browser, w32::IDOK, false);
    const int16_t last = GetLastOpenKind();
    // The action button leads to the list of folders. It makes sense in library mode alone, and is
    // also taken away when the last open kind was 60 or 61.
    if (!gBrowse.library || last == 60 || last == 61) HideItem(browser, kFolderActionButton);
    std::string name = gBrowse.name;
    if (gBrowse.library) {
      // The extension is split off at the last dot and put in upper case: "parts.lib" becomes
      // "parts" in the name field and ".LIB" beside it. TypedPath joins them again, so the user
      // edits the name alone.
      const size_t dot = name.find_last_of('.');
      if (dot != std::string::npos) {
        gBrowse.extension = name.substr(dot);
        for (char& c : gBrowse.extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        name.resize(dot);
      }
    }
    if (name.size() > NameLimit()) name.resize(NameLimit());
    SetItemText(browser, kFolderNameField, name);
    SetItemText(browser, kFolderExtension, gBrowse.extension);
    MarkAndPlaceFileDlg(browser, gBrowse.library ? kLibFolderPanel : kFolderNamePanel);
    std::string start = gBrowse.start;
    // "C:\Work\" loses its last backslash, while "C:\" with its 3 characters keeps it, because
    // "C:" would mean the drive's current folder.
    if (start.size() > 3 && start.back() == '\\') start.pop_back();
    // The 1 says that the last argument is a path text and not an item list. This comes last, when
    // the name and extension are in place for the path line.
    if (!start.empty()) w32::SendMessageA(browser, w32::BFFM_SETSELECTIONA, 1, reinterpret_cast<w32::LPARAM>(start.c_str()));
  } else if (message == w32::BFFM_SELCHANGED) {
    gBrowse.selected = SelectedPath(lParam);
    ShowTypedPath(browser);
    // Set on every change, so moving from a real folder to an item without a path turns OK off
    // again.
    EnableItem(browser, w32::IDOK, !gBrowse.selected.empty());
  }
  return 0;
}

// Stores the answer and closes the browser. The fields must be set by then, because
// BrowseFolderDlg reads them as soon as RunBrowser returns.
void Accept(w32::HWND dialog, const std::string& path, int32_t action) {
  gBrowse.result = path;
  gBrowse.action = action;
  gBrowse.confirmed = true;
  w32::EndDialog(dialog, 1);
}

// OK of the panel: the typed name in the selected folder, checked by what is there.
void BrowseOk(w32::HWND dialog) {
  // Each plain return in this method leaves the browser open, so the user can change the name or
  // the folder; Accept alone closes it.
  if (gBrowse.selected.empty()) return;
  if (ItemText(dialog, kFolderNameField).empty()) {
    tb::SysBeep(1);
    return;
  }
  const std::string path = TypedPath(dialog);
  // A deep folder and a long name may together exceed the path buffers, so the joined length is
  // checked before the path is used.
  if (path.size() >= static_cast<size_t>(emu::kMaxPathText)) {
    tb::SysBeep(1);
    return;
  }
  const int16_t kind = GetPathKind(path);
  if (gBrowse.library) {
    // Library mode creates nothing here. Action 4 tells the caller to make the folder, which
    // ChooseLibFolder does with DirCreate.
    if (kind == 0) return Accept(dialog, path, 4);
    const int16_t last = GetLastOpenKind();
    // A file in the way has its own message; for a folder the text depends on the last open kind,
    // with 60 and 61 getting the add-on wording.
    const int16_t msg = kind == 1 ? kFileThereMsg : last == 60 || last == 61 ? kAddOnFolderThereMsg : kFolderThereMsg;
    const int answer = RunMsgDialog(dialog, msg, kQuestionIcon);
    // Yes and No both accept the existing path and differ in the action, 2 or 3. Any other answer
    // returns to the browser.
    if (answer == w32::IDYES) Accept(dialog, path, 2);
    else if (answer == w32::IDNO) Accept(dialog, path, 3);
    return;
  }
  if (kind == 0) {
    // Outside library mode the folder is made at once, so a failure can be reported while the user
    // can still choose another place.
    if (!w32::CreateDirectoryA(path.c_str(), nullptr)) {
      RunMsgDialog(dialog, kCannotCreateMsg, kStopIcon);
      return;
    }
    return Accept(dialog, path, 0);
  }
  if (kind == 1) {
    RunMsgDialog(dialog, kFileThereMsg, kStopIcon);
    return;
  }
  // Without the examine mode an existing folder is accepted with its contents untouched;
  // ChooseKindFolder relies on this.
  if (gBrowse.examine) {
    const int16_t empty = IsFolderEmpty(path.c_str());
    // A negative answer means the contents could not be determined, so nothing is deleted and the
    // browser stays open.
    if (empty < 0) return;
    if (empty == 0) {
      // The contents are deleted after an explicit Yes. If the deletion fails, the folder is not
      // accepted, even though part of it may be gone by then.
      if (RunMsgDialog(dialog, kEmptyFolderMsg, kQuestionIcon) != w32::IDYES) return;
      if (!EmptyFolderTree(path.c_str(), false)) {
        RunMsgDialog(dialog, kCannotEmptyMsg, kStopIcon);
        return;
      }
    }
  }
  Accept(dialog, path, 0);
}

w32::INT_PTR BrowsePanelProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (HandleHelpMessage(dialog, nullptr, message, lParam)) return 1;
  if (message != w32::WM_COMMAND) return 0;
  const int id = w32::LOWORD(wParam);
  if (id == w32::IDOK) {
    BrowseOk(dialog);
    return 1;
  }
  if (id == kFolderActionButton && gBrowse.library) {
    // The tree's folder is passed on as it is, without the typed name and possibly empty. The
    // caller goes by action 1, not by this path.
    Accept(dialog, gBrowse.selected, 1);
    return 1;
  }
  // The field sends other notifications too, such as focus changes; the path line needs refreshing
  // when the text changed.
  if (id == kFolderNameField && w32::HIWORD(wParam) == w32::EN_CHANGE) {
    ShowTypedPath(dialog);
    return 1;
  }
  return 0;
}

// ---- The library folder list ----

struct LibEntry {
  std::string path;
  int32_t flags = 0;  // 1: added or replaced in this dialog
  int16_t listFlags = 0;  // as the given list had them
};

// The state of one ChooseLibFolders run. The dialog edits this copy, so Cancel leaves the library
// folder list as it was.
struct ListRun {
  int16_t mode = 0;
  std::string start;
  std::string selected;  // the tree's folder
  std::vector<LibEntry> entries;
  bool confirmed = false;
  bool copyUse = false;   // the library copy as the dialog shows it, taken over on OK
  std::string copyPath;
};

ListRun gList;
LibExtraFolderRec gExtraFolder;
void (*gRefreshExtraFolder)() = nullptr;

bool IsNetworkPath(const std::string& path) { return path.compare(0, 2, "\\\\") == 0; }

void ShowCopyPath(w32::HWND dialog) {
  SetItemText(dialog, kLibCopyPath, gList.copyUse ? ShownPath(gList.copyPath) : "");
}

// The copy as confirmed: its folder made when missing, registered, and outside the library folders;
// then brought up to date. A folder that cannot be used leaves the copy off.
void TakeLibCopyChoice() {
  // Called after the browser has closed, when StoreLibFolderList has already put the new list in
  // place. It must run before gList is reset, since it reads the choice from there.
  LibExtraFolderRec& extra = gExtraFolder;
  extra.use = gList.copyUse;
  if (!extra.use) return;
  const std::string& path = gList.copyPath;
  // The length test keeps room for the terminator in the record's 256 bytes, so 255 characters is
  // the most. The folder is created when the path is not a folder yet; a file of that name makes
  // the creation fail and ends in the message.
  if (path.empty() || path.size() >= sizeof extra.path ||
      (GetPathKind(path) != 2 && !w32::CreateDirectoryA(path.c_str(), nullptr))) {
    RunMsgDialog(nullptr, kCopyNotMadeMsg, kStopIcon);
    // Just the switch goes off here and the record's other fields stay; the later failures clear
    // the whole record.
    extra.use = false;
    return;
  }
  int16_t volume = 0;
  int32_t dirID = 0;
  if (!emu::InsertDirectory(path.c_str(), &volume, nullptr, &dirID)) {
    tb::SysBeep(1);
    extra = LibExtraFolderRec{};
    return;
  }
  // CheckExtraFolder shows its own alert, so no second message follows here.
  if (!CheckExtraFolder(volume, dirID, ActiveLibList(), true)) {
    extra = LibExtraFolderRec{};
    return;
  }
  extra.volume = volume;
  extra.folderId = dirID;
  std::memcpy(extra.path, path.c_str(), path.size() + 1);
  // The refresh comes last because it works from the completed record; without a registered
  // procedure the choice is merely stored.
  if (gRefreshExtraFolder != nullptr) gRefreshExtraFolder();
}

w32::HWND ListBox(w32::HWND dialog) { return w32::GetDlgItem(dialog, kLibFolderList); }

int SelectedEntry(w32::HWND dialog) {
  const w32::LRESULT row = w32::SendMessageA(ListBox(dialog), w32::LB_GETCURSEL, 0, 0);
  // The row number is used directly as the index into gList.entries, so rows and entries must keep
  // the same order. -1 stands for no selection.
  return row == w32::LB_ERR || row >= static_cast<w32::LRESULT>(gList.entries.size()) ? -1 : static_cast<int>(row);
}

// Each entry's row shows the folder's name; its value is the entry's flags (1 for one added here),
// 0 for a folder that is not there, which is drawn dimmed.
void ShowEntries(w32::HWND dialog) {
  w32::HWND box = ListBox(dialog);
  // Emptying the box also drops its selection; a caller that needs a selected row has to set it
  // again.
  w32::SendMessageA(box, w32::LB_RESETCONTENT, 0, 0);
  for (const LibEntry& e : gList.entries) {
    const std::string leaf = Leaf(e.path);
    const w32::LRESULT row = w32::SendMessageA(box, w32::LB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(leaf.c_str()));
    if (row == w32::LB_ERR) continue;
    // 0 is reserved for a missing folder and makes DrawLibFolderItem dim the row. A folder that
    // exists but came with flags 0 therefore gets kDirValid instead.
    const w32::LPARAM value = GetPathKind(e.path) != 2 ? 0 : e.flags == 1 ? 1 : (e.listFlags != 0 ? e.listFlags : kDirValid);
    w32::SendMessageA(box, w32::LB_SETITEMDATA, static_cast<w32::WPARAM>(row), value);
  }
}

// The list's entries from a folder list.
void FillLibFolderList(w32::HWND dialog, tb::Handle list) {
  gList.entries.clear();
  const int32_t n = CountDirList(list);
  for (int32_t i = 0; i < n; ++i) {
    LibEntry e;
    e.path = EntryPath(list, i, &e.listFlags);
    // Entries that yield neither a path nor a name are dropped, as there would be nothing to show
    // or store.
    if (!e.path.empty()) gList.entries.push_back(e);
  }
  // ChooseLibFolders passes null, since the browser does not exist yet; ListCallback shows the
  // rows later.
  if (dialog != nullptr) ShowEntries(dialog);
}

void ClearEntrySelection(w32::HWND dialog) {
  EnableItem(dialog, kLibRemoveButton, false);
  SetItemText(dialog, kLibEntryPath, "");
}

// A folder may be added: at least 4 characters; a network path needs at least 4 backslashes (no bare
// shares, no drive roots).
bool MayAdd(const std::string& path) {
  // "C:\" has 3 characters and is refused, "C:\A" has 4 and passes.
  if (path.size() < 4) return false;
  // "\\srv\share" holds three backslashes and is refused; "\\srv\share\parts" holds four and
  // passes.
  if (path.compare(0, 2, "\\\\") == 0) return std::count(path.begin(), path.end(), '\\') >= 4;
  return true;
}

void PutLibFolderItem(w32::HWND dialog, const std::string& path) {
  const std::string leaf = Leaf(path);
  if (leaf.size() > 31) {
    RunMsgDialog(dialog, kNameTooLongMsg, kStopIcon);
    return;
  }
  for (LibEntry& e : gList.entries) {
    // Folder names are unique in the list, whatever their case or parent: adding "D:\New\PARTS"
    // replaces "C:\Old\Parts" in its place and marks the row as added here.
    if (w32::lstrcmpiA(Leaf(e.path).c_str(), leaf.c_str()) == 0) {
      e = LibEntry{path, 1};
      ShowEntries(dialog);
      return;
    }
  }
  gList.entries.push_back(LibEntry{path, 1});
  ShowEntries(dialog);
}

void RemoveLibFolderItem(w32::HWND dialog) {
  const int row = SelectedEntry(dialog);
  if (row < 0) return;
  gList.entries.erase(gList.entries.begin() + row);
  ShowEntries(dialog);
  if (gList.entries.empty()) {
    ClearEntrySelection(dialog);
    return;
  }
  // The selection stays on the same row, or moves to the new last one: removing row 2 of rows 0 to
  // 2 leaves two entries, and min(2, 1) selects row 1.
  const int next = std::min(row, static_cast<int>(gList.entries.size()) - 1);
  w32::SendMessageA(ListBox(dialog), w32::LB_SETCURSEL, static_cast<w32::WPARAM>(next), 0);
  // LB_SETCURSEL sends no selection notification to the panel, so the path line has to be updated
  // by hand.
  SetItemText(dialog, kLibEntryPath, ShownPath(gList.entries[static_cast<size_t>(next)].path));
}

// The dialog's list becomes the library folder list: each folder that can be registered with its
// folder id (entries added here marked valid, the others with their flags), any other by its path.
// (A folder known only by its path would be passed over by the library scan.)
bool StoreLibFolderList() {
  tb::Handle list = NewDirList();
  // On false, ListPanelProc keeps the dialog open and the previous library list stays in force.
  if (list == nullptr) return false;
  for (const LibEntry& e : gList.entries) {
    int16_t volume = 0;
    int32_t dirID = 0;
    if (emu::InsertDirectory(e.path.c_str(), &volume, nullptr, &dirID)) {
      AddDirListItem(list, e.flags == 1 ? kDirValid : e.listFlags, dirID, volume, Leaf(e.path).c_str());
    } else {
      // A folder that cannot be registered keeps its full path as its name, with id 0. EntryPath
      // then returns that path, so the entry can still be shown the next time.
      AddDirListItem(list, 0, 0, 0, e.path.c_str());
    }
  }
  SetLibFolderList(&list);
  return true;
}

int ListCallback(w32::HWND browser, w32::UINT message, w32::LPARAM lParam, w32::LPARAM) {
  if (message == w32::BFFM_INITIALIZED) {
    // The button takes its caption from a control of the panel, so the wording belongs to the
    // panel's resource.
    SetItemText(browser, w32::IDOK, ItemText(browser, kLibOkText));
    // OK confirms the list and not the tree's selection, so it is available from the start.
    EnableItem(browser, w32::IDOK, true);
    const bool named = gList.mode == 2 || gList.mode == 3 || gList.mode == 5;
    char label[256] = "";
    GetIndStr(label, kLibTextList, named ? 4 : 3);
    SetItemText(browser, kLibListLabel, label);
    EnableItem(browser, kLibResetButton, !(gList.mode == 1 || gList.mode == 2 || gList.mode == 4));
    ShowEntries(browser);
    // These three wait for a selection: the tree's for Add and the copy folder, the list's for
    // Remove.
    EnableItem(browser, kLibAddButton, false);
    EnableItem(browser, kLibRemoveButton, false);
    EnableItem(browser, kLibCopyFolderButton, false);
    w32::CheckDlgButton(browser, kLibCopyBox, gList.copyUse ? 1 : 0);
    ShowCopyPath(browser);
    MarkAndPlaceFileDlg(browser, kLibListPanel);
    std::string start = gList.start;
    if (start.size() > 3 && start.back() == '\\') start.pop_back();
    // Sent last, so that the panel is complete when the selection change fills the tree path and
    // sets the buttons.
    if (!start.empty()) w32::SendMessageA(browser, w32::BFFM_SETSELECTIONA, 1, reinterpret_cast<w32::LPARAM>(start.c_str()));
  } else if (message == w32::BFFM_SELCHANGED) {
    gList.selected = SelectedPath(lParam);
    SetItemText(browser, kLibTreePath, ShownPath(gList.selected));
    EnableItem(browser, kLibAddButton, MayAdd(gList.selected));
    // The copy is a local folder: none on a network share.
    EnableItem(browser, kLibCopyFolderButton, !gList.selected.empty() && !IsNetworkPath(gList.selected));
  }
  return 0;
}

w32::INT_PTR ListPanelProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (HandleHelpMessage(dialog, nullptr, message, lParam)) return 1;
  // The list box is owner-drawn; for this message wParam holds the id of the control to draw.
  if (message == w32::WM_DRAWITEM && wParam == static_cast<w32::WPARAM>(kLibFolderList)) {
    DrawLibFolderItem(reinterpret_cast<const w32::DRAWITEMSTRUCT*>(lParam));
    return 1;
  }
  if (message != w32::WM_COMMAND) return 0;
  switch (w32::LOWORD(wParam)) {
    case kLibAddButton:
      // Tests again what the button's state already reflects, so an unsuitable path cannot get
      // into the list.
      if (MayAdd(gList.selected)) PutLibFolderItem(dialog, gList.selected);
      return 1;
    case kLibRemoveButton: RemoveLibFolderItem(dialog); return 1;
    case kLibFolderList: {
      const int row = SelectedEntry(dialog);
      if (row >= 0) {
        SetItemText(dialog, kLibEntryPath, ShownPath(gList.entries[static_cast<size_t>(row)].path));
        EnableItem(dialog, kLibRemoveButton, true);
      }
      return 1;
    }
    case kLibResetButton:
      // Reset discards the additions and removals made in the dialog, but leaves the choice of the
      // library copy alone.
      FillLibFolderList(dialog, ActiveLibList());
      ClearEntrySelection(dialog);
      return 1;
    case kLibCopyFolderButton:
      if (gList.selected.empty() || IsNetworkPath(gList.selected)) return 1;
      // For "C:\Data" the copy goes to "C:\Data\Library Copy". Nothing is created on disk until
      // the dialog has been confirmed.
      gList.copyPath = JoinPath(gList.selected, kLibCopyFolderName);
      gList.copyUse = true;
      w32::CheckDlgButton(dialog, kLibCopyBox, 1);
      ShowCopyPath(dialog);
      return 1;
    case kLibCopyBox:
      // Switching the box off hides the path but keeps copyPath, so switching it on again brings
      // back the same folder.
      gList.copyUse = w32::IsDlgButtonChecked(dialog, kLibCopyBox) != 0;
      ShowCopyPath(dialog);
      return 1;
    case w32::IDOK:
      // Just the list is stored here; ChooseLibFolders handles the copy once the browser has
      // closed.
      if (StoreLibFolderList()) {
        gList.confirmed = true;
        w32::EndDialog(dialog, 1);
      }
      return 1;
    default: return 0;
  }
}

}  // namespace

void ChooseFolderDlg(const char* title, int16_t* vRefNum, int32_t* dirID, uint8_t* cancelled) {
  if (cancelled == nullptr) return;
  *cancelled = 1;
  if (vRefNum == nullptr || dirID == nullptr) return;
  w32::LPITEMIDLIST item = RunBrowser(title, kAnyFolderPanel, AnyFolderCallback, nullptr);
  if (item == nullptr) return;
  char path[w32::MAX_PATH] = "";
  const bool hasPath = w32::SHGetPathFromIDListA(item, path) != 0;
  // The item list belongs to this method and is freed as soon as the path has been read from it,
  // whether or not that worked.
  w32::CoTaskMemFree(item);
  // A folder that cannot be registered counts as cancelled, since the caller would have no valid
  // id to work with.
  if (hasPath && emu::InsertDirectory(path, vRefNum, nullptr, dirID)) *cancelled = 0;
}

void SetBrowseFolderModes(bool library, bool output, bool examine) {
  gLibraryMode = library;
  gOutputMode = output;
  gExamine = examine;
}

int32_t BrowseFolderAction() { return gAction; }

bool BrowseFolderDlg(int16_t titleId, const char* suffix, char* path, char* name) {
  gBrowse = BrowseRun{};
  gBrowse.library = gLibraryMode;
  gBrowse.output = gOutputMode;
  gBrowse.examine = gExamine;
  // The modes are reset before the first possible return, so even a refused call cannot pass them
  // on to the next one.
  SetBrowseFolderModes(false, false, true);
  gAction = 0;
  if (path == nullptr || name == nullptr) return false;
  char title[96] = "";
  if (titleId > 0) w32::LoadStringA(nullptr, static_cast<uint32_t>(titleId), title, 65);
  std::string text = title;
  if (suffix != nullptr) text += suffix;
  // The texts are copied with a length limit, so a buffer without a terminator is not read past
  // its end.
  gBrowse.start.assign(path, strnlen(path, emu::kMaxPathText - 1));
  gBrowse.name.assign(name, strnlen(name, 31));
  // Switched on for the length of the run in output mode, and off again right after it, before any
  // of the returns below.
  SetKindOutputRunning(gBrowse.output);
  w32::LPITEMIDLIST item = RunBrowser(text.c_str(), gBrowse.library ? kLibFolderPanel : kFolderNamePanel,
                                      BrowseCallback, BrowsePanelProc);
  SetKindOutputRunning(false);
  if (item != nullptr) w32::CoTaskMemFree(item);
  // Copied before the confirmed test, so BrowseFolderAction is right even when this method returns
  // false.
  gAction = gBrowse.action;
  if (!gBrowse.confirmed) return false;
  const std::string& chosen = gBrowse.result;
  // path and name are written after all checks have passed; on false the caller's buffers are
  // unchanged.
  if (chosen.size() > static_cast<size_t>(kBrowsePathMax) || chosen.find('\\') == std::string::npos) return false;
  const std::string leaf = Leaf(chosen);
  if (leaf.size() > static_cast<size_t>(kBrowseNameMax)) return false;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  std::memcpy(name, leaf.c_str(), leaf.size() + 1);
  return true;
}

int16_t ChooseLibFolder(int16_t mode, char* name, tb::Handle list) {
  // The mode is also the index into kTitles, which has five entries, so the range check must come
  // first.
  if (name == nullptr || mode < 0 || mode > 4) return 0;
  // The start: the parent of the library's first folder, else where the file dialogs start (never
  // the program's folder).
  std::string start = CountDirList(ActiveLibList()) > 0 ? EntryPath(ActiveLibList(), 0) : "";
  if (!start.empty()) {
    const size_t at = start.find_last_of('\\');
    // "C:\Work\Parts" becomes "C:\Work". For "C:\Parts" the last backslash is at 2 behind a drive
    // letter, and the path stays whole, because "C:" alone is not the root.
    if (at != std::string::npos && at > 0 && !(at == 2 && start[1] == ':')) start.resize(at);
  } else {
    start = FirstDialogFolder();
  }
  std::string suggested(name, strnlen(name, 31));
  // The suggested extension is replaced: "house.old" becomes "house.LIB", and a name without a dot
  // gets ".LIB" added.
  const size_t dot = suggested.find_last_of('.');
  if (dot != std::string::npos) suggested.resize(dot);
  suggested += ".LIB";
  char path[emu::kMaxPathText] = "";
  char chosen[32] = "";
  // At least one byte of the zeroed buffer stays free, which keeps the text terminated.
  std::memcpy(path, start.c_str(), std::min<size_t>(start.size(), sizeof path - 1));
  std::memcpy(chosen, suggested.c_str(), std::min<size_t>(suggested.size(), sizeof chosen - 1));
  static constexpr int16_t kTitles[] = {32205, 32206, 32206, 32207, 32208};
  SetBrowseFolderModes(true, false, true);
  const bool ok = BrowseFolderDlg(kTitles[mode], nullptr, path, chosen);
  const int32_t action = BrowseFolderAction();
  // Action 1 goes on even without a usable path: the button may have been pressed with nothing
  // selected, and the list dialog needs no path.
  if (!ok && action != 1) return 0;
  int16_t volume = 0;
  int32_t dirID = 0;
  // Both answers register the existing path. The difference between 2 and 3 reaches the caller
  // through the return value.
  if (action == 2 || action == 3) {
    if (!emu::InsertDirectory(path, &volume, nullptr, &dirID)) return 0;
  } else if (action == 4) {
    const std::string full = path;
    const std::string parent = full.substr(0, full.find_last_of('\\'));
    int32_t parentID = 0;
    if (!emu::InsertDirectory(parent.empty() ? "\\" : parent.c_str(), &volume, nullptr, &parentID)) return 0;
    tb::Str255 pname;
    tb::CopyCStringToPascal(chosen, pname);
    // DirCreate takes the parent's id and a Pascal string, and fills dirID with the new folder's
    // id for the list entry below.
    if (tb::DirCreate(volume, parentID, pname, &dirID) != tb::noErr) return 0;
  } else if (action == 1) {
    // The answer of the list dialog is returned as it is: here 2 means a confirmed list, not an
    // existing folder accepted with Yes.
    if (mode == 1) return ChooseLibFolders(2, list, name);
    if (mode == 2) return ChooseLibFolders(3, list, name);
    return 0;
  } else {
    return 0;
  }
  std::memcpy(name, chosen, std::strlen(chosen) + 1);
  tb::Handle one = NewDirList();
  // The list is disposed of here if the entry cannot be added; after SetLibFolderList it is no
  // longer touched.
  if (one == nullptr || AddDirListItem(one, kDirValid, dirID, volume, chosen) < 0) {
    if (one != nullptr) tb::DisposeHandle(one);
    return 0;
  }
  SetLibFolderList(&one);
  return static_cast<int16_t>(action);
}

LibExtraFolderRec& LibExtraFolder() { return gExtraFolder; }

void SetRefreshExtraFolderProc(void (*proc)()) { gRefreshExtraFolder = proc; }

bool CheckExtraFolder(int16_t volume, int32_t folderId, tb::Handle list, bool warn) {
  // From the folder up to the volume's root: none of them may be a folder of the list.
  int32_t dir = folderId;
  // With "C:\Lib" in the list and "C:\Lib\Copy" as the folder, the first round tests Copy, the
  // second finds Lib and answers false. Id 1 is the parent of a volume's root, so the root itself
  // is still tested; the depth limit ends the walk if the parents should form a loop.
  for (int depth = 0; depth < 64 && dir > 1; ++depth) {
    if (IsInDirList(list, volume, dir)) {
      if (warn) NoteAlertInd(kLibAlertList, kCopyInsideLibItem, nullptr, true);
      return false;
    }
    tb::CInfoPBRec pb{};
    unsigned char name[256] = {};
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioVRefNum = volume;
    pb.dirInfo.ioDrDirID = dir;
    // Index -1 asks for the folder given by ioDrDirID itself; the name buffer then receives its
    // name instead of supplying one.
    pb.dirInfo.ioFDirIndex = -1;
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr || pb.dirInfo.ioDrParID == dir) break;
    dir = pb.dirInfo.ioDrParID;
  }
  return true;
}

int16_t ChooseLibFolders(int16_t mode, tb::Handle list, const char* name) {
  const bool cancelAnswersOne = mode == 1 || mode == 4;
  gList = ListRun{};
  gList.mode = mode;
  // Filled before the browser opens, because ListCallback shows these entries and the tree's start
  // is taken from the first one.
  FillLibFolderList(nullptr, list);
  // The copy's place: the one kept while it is an existing folder, else the copy folder's name in the
  // program's folder.
  gList.copyUse = gExtraFolder.use;
  if (gExtraFolder.folderId == 0 || GetPathKind(gExtraFolder.path) != 2) {
    // Without a program folder there is no place to offer: the path stays empty (OK then refuses it).
    const std::string program = ProgramFolderPath();
    const std::string fallback = program.empty() ? std::string() : JoinPath(program, kLibCopyFolderName);
    // The fallback goes into the record itself, so it remains there after a Cancel. An empty one
    // copies just its terminator, which clears the old path.
    if (fallback.size() < sizeof gExtraFolder.path) std::memcpy(gExtraFolder.path, fallback.c_str(), fallback.size() + 1);
  }
  gList.copyPath = gExtraFolder.path;
  // The title names the plan in modes 2, 3 and 5.
  char text[256] = "", title[512] = "";
  const bool named = (mode == 2 || mode == 3 || mode == 5) && name != nullptr && name[0] != '\0';
  GetIndStr(text, kLibTextList, named ? 2 : 1);
  if (named) {
    char shortName[32] = "";
    // At most 31 characters are copied into a zeroed buffer of 32, so the name ends in a zero
    // however long it was.
    std::memcpy(shortName, name, strnlen(name, 31));
    SubstParamText(text, nullptr, shortName, nullptr, nullptr, title);
  } else {
    std::memcpy(title, text, std::strlen(text) + 1);
  }
  // The tree starts at the list's first folder, else where the file dialogs start.
  gList.start = !gList.entries.empty() ? gList.entries.front().path : FirstDialogFolder();
  w32::LPITEMIDLIST item = RunBrowser(title, kLibListPanel, ListCallback, ListPanelProc);
  if (item != nullptr) w32::CoTaskMemFree(item);
  const bool confirmed = gList.confirmed;
  // This needs gList.copyUse and gList.copyPath, so it has to come before the reset on the next
  // line.
  if (confirmed) TakeLibCopyChoice();
  gList = ListRun{};
  if (!confirmed) return cancelAnswersOne ? 1 : 0;
  return 2;
}

bool ChooseKindFolder(int16_t kind, char* name) {
  if (name == nullptr) return false;
  int16_t volume = 0;
  int32_t folder = 0;
  GetDirRefLoc(kind, &volume, &folder);
  char path[emu::kMaxPathText] = "";
  std::string start;
  if (folder != 0 && emu::GetDirectory(volume, folder, path)) start = path;
  else start = ProgramFolderPath();
  const size_t at = start.find_last_of('\\');
  // The same rule as in ChooseLibFolder: go up one level, but keep a folder directly under a drive
  // root.
  if (at != std::string::npos && at > 0 && !(at == 2 && start[1] == ':')) start.resize(at);
  if (start.size() >= sizeof path) return false;
  std::memcpy(path, start.c_str(), start.size() + 1);
  char chosen[32] = "";
  std::memcpy(chosen, name, strnlen(name, sizeof chosen - 1));
  char kindName[64] = "";
  GetFileKindInfo(kind, kindName, nullptr, nullptr, nullptr, nullptr);
  const std::string suffix = std::string(" ") + kindName;
  // Examine is off, so a folder that already holds documents is taken without a question and is
  // not emptied.
  SetBrowseFolderModes(false, false, false);
  if (!BrowseFolderDlg(kKindFolderTitle, suffix.c_str(), path, chosen)) return false;
  // The chosen path ends in the chosen name: its parent becomes the kind's folder.
  const std::string full = path;
  const std::string parent = full.substr(0, full.find_last_of('\\'));
  int32_t parentID = 0;
  // By now BrowseOk has created the chosen folder if it was missing. When its parent cannot be
  // registered, the kind's reference and name stay as they were.
  if (!emu::InsertDirectory(parent.empty() ? "\\" : parent.c_str(), &volume, nullptr, &parentID)) return false;
  SetDirRefLoc(kind, volume, parentID);
  std::memcpy(name, chosen, std::strlen(chosen) + 1);
  return true;
}

namespace {

tb::RGBColor SysRGB(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  // Widens 8 bits to 16 by repeating the byte: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF, so
  // full intensity stays full. The shifts follow the order of a COLORREF, with red in the lowest
  // byte.
  auto wide = [](uint32_t v) { return static_cast<uint16_t>((v & 0xFF) * 0x101); };
  return tb::RGBColor{wide(c), wide(c >> 8), wide(c >> 16)};
}

}  // namespace

void DrawLibFolderItem(const w32::DRAWITEMSTRUCT* item) {
  if (item == nullptr || item->CtlType != w32::ODT_LISTBOX) return;
  tb::GrafPtr port = w32::GetContextPort(item->hDC);
  const w32::LRESULT len = w32::SendMessageA(item->hwndItem, w32::LB_GETTEXTLEN, item->itemID, 0);
  // A negative length means the row does not exist; more than 255 characters would not fit in text
  // with the terminator.
  if (port == nullptr || len < 0 || len > 255) return;
  char text[256] = "";
  w32::SendMessageA(item->hwndItem, w32::LB_GETTEXT, item->itemID, reinterpret_cast<w32::LPARAM>(text));
  // The port, its colour and its pen are shared with other drawing code, so they are saved here
  // and put back at the end.
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(port);
  tb::RGBColor savedFore{};
  tb::GetForeColor(&savedFore);
  tb::PenState pen{};
  tb::GetPenState(&pen);
  tb::PenNormal();
  const tb::Rect r{static_cast<int16_t>(item->rcItem.top), static_cast<int16_t>(item->rcItem.left),
                   static_cast<int16_t>(item->rcItem.bottom), static_cast<int16_t>(item->rcItem.right)};
  const bool selected = (item->itemState & w32::ODS_SELECTED) != 0;
  const tb::RGBColor back = SysRGB(selected ? w32::COLOR_HIGHLIGHT : w32::COLOR_WINDOW);
  tb::RGBForeColor(&back);
  tb::PaintRect(&r);
  tb::RGBColor ink = SysRGB(selected ? w32::COLOR_HIGHLIGHTTEXT : w32::COLOR_WINDOWTEXT);
  if (item->itemData == 0) {
    // A folder that is not there: the gray-text colour, or halfway between the text and the window
    // colour where the gray text would not show.
    const tb::RGBColor gray = SysRGB(w32::COLOR_GRAYTEXT);
    const tb::RGBColor window = SysRGB(w32::COLOR_WINDOW);
    // Compared with the window colour even for a selected row, as a test of whether the colour
    // scheme has a visible gray at all.
    if (gray.red != window.red || gray.green != window.green || gray.blue != window.blue) {
      ink = gray;
    } else {
      // The sums are computed as int, so they cannot overflow 16 bits: black text on white gives
      // (0 + 65535) / 2 = 32767 for each part.
      ink = tb::RGBColor{static_cast<uint16_t>((ink.red + back.red) / 2), static_cast<uint16_t>((ink.green + back.green) / 2),
                         static_cast<uint16_t>((ink.blue + back.blue) / 2)};
    }
  }
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  tb::RGBForeColor(&ink);
  // MoveTo sets the baseline. In a row from 0 to 16 with ascent 11 and descent 3 it is (16 + 11 -
  // 3) / 2 = 12, so the text spans 1 to 15, with equal space above and below.
  tb::MoveTo(static_cast<int16_t>(r.left + 2), static_cast<int16_t>((r.top + r.bottom + fi.ascent - fi.descent) / 2));
  tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
  if ((item->itemState & w32::ODS_FOCUS) != 0) {
    // The gray pattern makes the frame dotted. It comes after the background and the text so that
    // neither covers it.
    tb::PenPat(&tb::qd.gray);
    tb::FrameRect(&r);
  }
  // Pen and colour belong to the current port, so they are restored before the previous port is
  // set again.
  tb::SetPenState(&pen);
  tb::RGBForeColor(&savedFore);
  tb::SetPort(saved);
}
