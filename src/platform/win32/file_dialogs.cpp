/*
 * Runs one modal file dialog from start to end. RunFileDialog builds the template and points gRun
 * at a Run on its own stack, and Proc works through that pointer. The controls hold part of the
 * state: Accept reads the name field and FillLists the chosen type row, so these must be set
 * before the calls. After the start, a change of folder goes through OpenFolder, which rebuilds
 * the lists and then tells the hook. Accept writes the chosen path into the caller's record, asks
 * the hook and ends the dialog; the hook's refusal comes back through gLongs.
 */
#include "platform/win32/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/file_find.h"
#include "platform/win32/template_builder.h"

namespace w32 {
namespace {

// Cleared when a run starts and set where it fails, in RunFileDialog or in Accept. Reading it does
// not clear it.
DWORD gExtError = 0;
// Slot values by window, then by index; a slot that was not set reads as 0. RunFileDialog drops
// its dialog's entry when the run ends.
std::map<HWND, std::map<int, LONG>> gLongs;

// ---- The template of the system's controls, made in memory ----

constexpr DWORD kChild = kSysChild;
constexpr DWORD kList = kSysList;
// The smallest dialog, in dialog units. The file list ends at 112 + 161 = 273 and the Help button
// at 158 + 14 = 172, so 280 by 176 holds both.
constexpr int16_t kSysWidth = 280, kSysHeight = 176;

// The size given here changes just the window: the system's controls keep their places, and extra
// room lies to the right or below for the caller's controls.
std::string SysTemplate(int16_t cx, int16_t cy, bool help) {
  const SysControl controls[] = {
      {kCtlLookIn, 0x85, kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 7, 3, 186, 100, ""},
      {kCtlUpFolder, 0x80, kChild, 197, 3, 24, 13, "Up"},
      {kCtlFolderList, 0x83, kList, 7, 18, 100, 100, ""},
      {kCtlFileList, 0x83, kList | LBS_SORT, 112, 18, 161, 100, ""},
      {kCtlNameLabel, 0x82, kChild, 7, 124, 42, 10, "File name:"},
      {kCtlNameField, 0x81, kChild | WS_BORDER, 50, 122, 150, 12, ""},
      {kCtlTypeLabel, 0x82, kChild, 7, 140, 42, 10, "Type:"},
      {kCtlTypeList, 0x85, kChild | CBS_DROPDOWNLIST | WS_VSCROLL, 50, 138, 150, 100, ""},
      {1, 0x80, kChild | BS_DEFPUSHBUTTON, 210, 122, 60, 14, "OK"},
      {2, 0x80, kChild, 210, 140, 60, 14, "Cancel"},
      {kCtlHelp, 0x80, kChild, 210, 158, 60, 14, "Help"},
  };
  // Help is the last row of the table, so a count of 10 leaves it out. A new control must go
  // before it, and both counts must then grow.
  return BuildSysTemplate(controls, help ? 11 : 10, cx, cy);
}

// ---- One run (one file dialog at a time) ----

struct Run {
  // Borrowed from the caller and written to during the run: the filter index, and on OK the path,
  // the title and the two offsets.
  OPENFILENAMEA* ofn = nullptr;
  // Decides nothing but the default window title.
  bool save = false;
  // Null until WM_INITDIALOG stores it; the helpers find their controls through it.
  HWND dialog = nullptr;
  std::string folder;  // the current folder, without a trailing "\" (the root: "\")
  // Entry i belongs to row i of the type list, as CurrentType's row number is used as the index
  // here.
  std::vector<std::vector<std::string>> patterns;  // of each filter entry
  std::vector<std::string> lookIn;  // the folders of the look-in list, the root first
};

// Non-null just while the modal call runs. It also marks the dialog as busy, so a second call from
// inside a hook is refused.
Run* gRun = nullptr;

// A root is accepted by its form, "\" or a drive such as "C:\", because a search needs a name
// after the last separator. For the same reason a longer path must come without its trailing "\":
// "C:\docs" is looked up, "C:\docs\" answers false.
bool IsFolderPath(const std::string& path) {
  std::string host;
  if (!emu::WinPathToHost(path.c_str(), &host)) return false;
  WIN32_FIND_DATAA fd{};
  std::string probe = path;
  if (probe.empty() || probe.back() == '\\') return probe == "\\" || (probe.size() == 3 && probe[1] == ':');
  HANDLE h = FindFirstFileA(probe.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A root already ends in "\", so "\" and "a" give "\a", while "\docs" and "a" give "\docs\a".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// "\a\b" gives "\a", "\a" gives "\", and "C:\a" gives "C:\" with its separator kept. A root is its
// own parent, which FillLookIn and the Up button use to see that they are at the top.
std::string ParentOf(const std::string& folder) {
  const size_t at = folder.find_last_of('\\');
  if (at == std::string::npos || at == 0) return "\\";
  if (at == 2 && folder[1] == ':') return folder.substr(0, 3);
  return folder.substr(0, at);
}

std::string ItemText(int id) {
  char text[emu::kMaxPathText];
  GetWindowTextA(GetDlgItem(gRun->dialog, id), text, sizeof text);
  return text;
}

// The hook runs only when both the function and its flag are given; otherwise the answer is 0, the
// same as a message the hook did not take.
UINT_PTR CallHook(UINT message, WPARAM wParam, LPARAM lParam) {
  if (gRun->ofn->lpfnHook == nullptr || !(gRun->ofn->Flags & OFN_ENABLEHOOK)) return 0;
  return gRun->ofn->lpfnHook(gRun->dialog, message, wParam, lParam);
}

// Sends a notification; true when the hook refused it (CDN_FILEOK).
bool Notify(UINT code, char* file = nullptr) {
  OFNOTIFYA n{NMHDR{gRun->dialog, 0, code}, gRun->ofn, file};
  // Cleared before each call, or a non-zero value left from an earlier notification would make the
  // next CDN_FILEOK look refused.
  gLongs[gRun->dialog][DWLP_MSGRESULT] = 0;
  CallHook(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  return gLongs[gRun->dialog][DWLP_MSGRESULT] != 0;
}

// Splits the filter pairs into type rows and pattern lists. "Text\0*.txt;*.csv\0\0" gives one row
// "Text" with the patterns "*.txt" and "*.csv"; empty pieces between semicolons are dropped.
void ParseFilter() {
  gRun->patterns.clear();
  const char* p = gRun->ofn->lpstrFilter;
  if (p == nullptr) return;
  HWND types = GetDlgItem(gRun->dialog, kCtlTypeList);
  // At most 256 entries; each text is read up to its zero.
  for (int n = 0; n < 256 && *p != '\0'; ++n) {
    const std::string name = p;
    p += name.size() + 1;
    const std::string pats = p;
    p += pats.size() + 1;
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= pats.size()) {
      const size_t end = pats.find(';', start);
      const std::string one = pats.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!one.empty()) list.push_back(one);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    gRun->patterns.push_back(list);
    SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // A pair with an empty pattern text ends the list, since its zero may be the closing zero of
    // the whole filter and reading further could pass the end.
    if (pats.empty()) break;
  }
}

// With no row chosen, or no rows at all, this answers 0, so callers still compare it with the size
// of patterns.
int CurrentType() {
  const LRESULT r = SendMessageA(GetDlgItem(gRun->dialog, kCtlTypeList), CB_GETCURSEL, 0, 0);
  return r == CB_ERR ? 0 : static_cast<int>(r);
}

// The look-in list: the current folder and every folder above it up to the root (or the drive),
// the root first, each name indented by its depth; the current folder is the row shown. A row's data
// is its index in the run's list of their paths.
void FillLookIn() {
  HWND combo = GetDlgItem(gRun->dialog, kCtlLookIn);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  gRun->lookIn.clear();
  for (std::string f = gRun->folder;; f = ParentOf(f)) {
    gRun->lookIn.insert(gRun->lookIn.begin(), f);
    // Stops at a root, whose parent is itself; without this test the loop would go on inserting
    // the root. The cap of 128 bounds very deep paths.
    if (ParentOf(f) == f || gRun->lookIn.size() >= 128) break;
  }
  constexpr size_t kIndentLevels = 12, kMaxRowText = 255;
  for (size_t i = 0; i < gRun->lookIn.size(); ++i) {
    const std::string& f = gRun->lookIn[i];
    const size_t at = f.find_last_of('\\');
    std::string name = i == 0 || at == std::string::npos ? emu::PathForDisplay(f) : f.substr(at + 1);
    // For "\a\b" the rows are the root, "a" after two spaces and "b" after four. From level 12 on
    // the indent stays at 24 spaces, leaving room for the name.
    std::string row = std::string(2 * std::min(i, kIndentLevels), ' ') + name;
    if (row.size() > kMaxRowText) row.resize(kMaxRowText);
    const LRESULT r = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    if (r == CB_ERR) continue;
    // The index is stored with the row because a row that could not be added is skipped, after
    // which row numbers and indexes no longer agree.
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(r), static_cast<LPARAM>(i));
    if (i + 1 == gRun->lookIn.size()) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(r), 0);
  }
}

// The folder's sub-folders (with ".." below the root) and its files matching the current type.
void FillLists() {
  HWND folders = GetDlgItem(gRun->dialog, kCtlFolderList);
  HWND files = GetDlgItem(gRun->dialog, kCtlFileList);
  SendMessageA(folders, LB_RESETCONTENT, 0, 0);
  SendMessageA(files, LB_RESETCONTENT, 0, 0);
  FillLookIn();
  // "\", "C:" and "C:\" have no folder above, so they get no ".." row.
  if (gRun->folder != "\\" && !(gRun->folder.size() <= 3 && gRun->folder.size() >= 2 && gRun->folder[1] == ':')) {
    SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  }
  WIN32_FIND_DATAA fd{};
  const std::string all = Join(gRun->folder, "*.*");
  HANDLE h = FindFirstFileA(all.c_str(), &fd);
  std::vector<std::string> fileNames;
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // Also drops the "." and ".." that the search reports, as the ".." row was added above. In a
      // do-while loop, continue still runs the FindNextFileA condition, so the search moves on.
      if (fd.cFileName[0] == '.') continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
      } else {
        fileNames.emplace_back(fd.cFileName);
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  const int type = CurrentType();
  // Without filter entries there are no patterns to search for, and the file list stays empty.
  if (type < 0 || type >= static_cast<int>(gRun->patterns.size())) return;
  for (const std::string& pattern : gRun->patterns[static_cast<size_t>(type)]) {
    // One search for each pattern, so files are listed by pattern in turn; folders are skipped
    // here as the first pass listed them.
    h = FindFirstFileA(Join(gRun->folder, pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // A name matching two patterns is listed once.
      if (SendMessageA(files, LB_GETCOUNT, 0, 0) > 0) {
        bool listed = false;
        const LRESULT n = SendMessageA(files, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n && !listed; ++i) {
          char text[256];
          if (SendMessageA(files, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text)) {
            SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            // Compared without regard to case, like the pattern match itself.
            listed = lstrcmpiA(text, fd.cFileName) == 0;
          }
        }
        if (listed) continue;
      }
      SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.cFileName));
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
}

// The lists are rebuilt before the notification, so the hook already finds the new folder's rows
// and path when it is called.
void OpenFolder(const std::string& folder) {
  gRun->folder = folder;
  FillLists();
  Notify(CDN_FOLDERCHANGE);
}

// OK: a folder opens; a file is offered to the hook and taken.
void Accept() {
  std::string spec = ItemText(kCtlNameField);
  if (spec.empty()) return;
  // Paths are shown and may be typed with the host's "/".
  for (char& c : spec) {
    if (c == '/') c = '\\';
  }
  if (spec == "..") {
    SetWindowTextA(GetDlgItem(gRun->dialog, kCtlNameField), "");
    return OpenFolder(ParentOf(gRun->folder));
  }
  // A backslash anywhere or a colon in second place makes the text a full path; any other name is
  // taken from the current folder. With "\docs" open, "a.txt" becomes "\docs\a.txt".
  const bool full = std::find(spec.begin(), spec.end(), '\\') != spec.end() || (spec.size() >= 2 && spec[1] == ':');
  std::string path = full ? spec : Join(gRun->folder, spec);
  // Too long a path, like one that cannot be turned into a host path below, gives a beep and
  // leaves the dialog open with the text still in the field.
  if (path.size() >= static_cast<size_t>(emu::kMaxPathText)) {
    MessageBeep(0);
    return;
  }
  while (path.size() > 1 && path.back() == '\\' && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  // Tested before the file steps, so OK on a folder navigates and never reaches the caller's
  // buffer.
  if (IsFolderPath(path)) {
    SetWindowTextA(GetDlgItem(gRun->dialog, kCtlNameField), "");
    return OpenFolder(path);
  }
  std::string host;
  if (!emu::WinPathToHost(path.c_str(), &host)) {
    MessageBeep(0);
    return;
  }
  OPENFILENAMEA* ofn = gRun->ofn;
  // The path is offered in the file buffer, as the hook may read or replace it there.
  if (ofn->lpstrFile == nullptr || path.size() + 1 > ofn->nMaxFile) {
    gExtError = FNERR_BUFFERTOOSMALL;
    EndDialog(gRun->dialog, 0);
    return;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFileOffset = static_cast<WORD>(path.find_last_of('\\') + 1);
  const size_t dot = path.find_last_of('.');
  // For "C:\docs\a.txt" the name starts at 8, the dot is at 9 and the extension at 10. A dot in a
  // folder name, or one that starts the file name, does not count; without an extension this is
  // the index of the closing zero.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > ofn->nFileOffset ? dot + 1 : path.size());
  // The title too is filled before the hook sees the choice, so that the hook may replace both.
  std::string savedTitle;
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    // Kept so that a refusal can put the old title back. The caller's title buffer must therefore
    // hold a zero-ended text on entry.
    savedTitle = ofn->lpstrFileTitle;
    const std::string title = ofn->lpstrFile + ofn->nFileOffset;
    // A longer title is cut to leave room for the zero: with nMaxFileTitle 8, seven characters are
    // kept.
    const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  // After a refusal the function returns without EndDialog, so the user can choose again.
  if (Notify(CDN_FILEOK, ofn->lpstrFile)) {
    if (ofn->lpstrFileTitle != nullptr && savedTitle.size() < ofn->nMaxFileTitle) {
      std::memcpy(ofn->lpstrFileTitle, savedTitle.c_str(), savedTitle.size() + 1);
    }
    return;
  }
  EndDialog(gRun->dialog, 1);
}

// Answers the length with the zero: "\docs" gives 6. Without a buffer or room it just reports that
// size; with room for 5 it answers -1 and writes nothing.
LRESULT CopyOut(const std::string& text, WPARAM room, LPARAM buffer) {
  if (buffer == 0 || room == 0) return static_cast<LRESULT>(text.size() + 1);
  if (text.size() + 1 > room) return -1;
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size() + 1);
}

INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gRun == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      // Must come first, as the helpers called below reach the controls through gRun->dialog.
      gRun->dialog = dialog;
      OPENFILENAMEA* ofn = gRun->ofn;
      ParseFilter();
      const int types = static_cast<int>(gRun->patterns.size());
      // An index outside the entries falls back to the first: 3 with two entries selects row 0,
      // and 1 is written back to the record.
      const int index = ofn->nFilterIndex >= 1 && static_cast<int>(ofn->nFilterIndex) <= types
                            ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
      // Chosen before FillLists, which asks the list for the current type.
      SendMessageA(GetDlgItem(dialog, kCtlTypeList), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      ofn->nFilterIndex = static_cast<DWORD>(index + 1);
      std::string start = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : "";
      while (start.size() > 1 && start.back() == '\\' && !(start.size() == 3 && start[1] == ':')) start.pop_back();
      // A missing, empty or unusable start folder falls back to the root.
      gRun->folder = !start.empty() && IsFolderPath(start) ? start : "\\";
      if (ofn->lpstrTitle != nullptr) SetWindowTextA(dialog, ofn->lpstrTitle);
      else SetWindowTextA(dialog, gRun->save ? "Save As" : "Open");
      if (ofn->lpstrFile != nullptr && ofn->lpstrFile[0] != '\0' && std::strlen(ofn->lpstrFile) < emu::kMaxPathText) {
        SetWindowTextA(GetDlgItem(dialog, kCtlNameField), ofn->lpstrFile);
      }
      FillLists();
      // The hook is called once the lists and the name field are filled, so what it changes there
      // is not overwritten by the setup.
      CallHook(WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(ofn));
      Notify(CDN_INITDONE);
      Notify(CDN_FOLDERCHANGE);
      return 1;
    }
    case CDM_GETSPEC: return CopyOut(ItemText(kCtlNameField), wParam, lParam);
    case CDM_GETFOLDERPATH: return CopyOut(gRun->folder, wParam, lParam);
    case CDM_GETFILEPATH: return CopyOut(Join(gRun->folder, ItemText(kCtlNameField)), wParam, lParam);
    case CDM_SETCONTROLTEXT:
      SetWindowTextA(GetDlgItem(dialog, static_cast<int>(wParam)), reinterpret_cast<const char*>(lParam));
      return 1;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      // The hook sees each command first, also those of the system's controls; a non-zero answer
      // keeps the layer from acting on it.
      if (CallHook(message, wParam, lParam) != 0) return 1;
      if (id == kCtlFileList) {
        const LRESULT row = SendMessageA(GetDlgItem(dialog, id), LB_GETCURSEL, 0, 0);
        char text[256];
        if (row != LB_ERR && SendMessageA(GetDlgItem(dialog, id), LB_GETTEXT, static_cast<WPARAM>(row),
                                          reinterpret_cast<LPARAM>(text)) != LB_ERR) {
          // Set before the notification, so a hook that asks with CDM_GETSPEC gets the new name,
          // and before Accept, which reads this field.
          SetWindowTextA(GetDlgItem(dialog, kCtlNameField), text);
        }
        Notify(CDN_SELCHANGE);
        if (code == LBN_DBLCLK) Accept();
      } else if (id == kCtlFolderList) {
        if (code == LBN_DBLCLK) {
          const LRESULT row = SendMessageA(GetDlgItem(dialog, id), LB_GETCURSEL, 0, 0);
          char text[256];
          if (row != LB_ERR && SendMessageA(GetDlgItem(dialog, id), LB_GETTEXT, static_cast<WPARAM>(row),
                                            reinterpret_cast<LPARAM>(text)) != LB_ERR) {
            const std::string name = text;
            OpenFolder(name == ".." ? ParentOf(gRun->folder) : Join(gRun->folder, name));
          }
        }
      } else if (id == kCtlUpFolder) {
        if (ParentOf(gRun->folder) != gRun->folder) OpenFolder(ParentOf(gRun->folder));
      } else if ((id == kCtlLookIn || id == kCtlTypeList) && code != CBN_SELCHANGE) {
        // The lists' other news (dropped, closed) change nothing.
      } else if (id == kCtlLookIn) {
        // A folder chosen in the look-in list opens.
        HWND combo = GetDlgItem(dialog, id);
        const LRESULT row = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        const LRESULT index = row == CB_ERR ? -1 : SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
        if (index >= 0 && static_cast<size_t>(index) < gRun->lookIn.size() &&
            gRun->lookIn[static_cast<size_t>(index)] != gRun->folder) {
          // A copy, because OpenFolder clears and refills lookIn, and a reference into it would be
          // left dangling.
          const std::string folder = gRun->lookIn[static_cast<size_t>(index)];
          OpenFolder(folder);
        }
      } else if (id == kCtlTypeList) {
        // The record is brought up to date before CDN_TYPECHANGE, so the hook reads the new
        // 1-based index.
        gRun->ofn->nFilterIndex = static_cast<DWORD>(CurrentType() + 1);
        FillLists();
        Notify(CDN_TYPECHANGE);
      } else if (id == IDOK) {
        Accept();
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (id == kCtlHelp) {
        Notify(CDN_HELP);
      }
      return 1;
    }
    default: return static_cast<INT_PTR>(CallHook(message, wParam, lParam));
  }
}

// The caller's template: its bytes from the resource chain; false when it is missing.
bool CallerTemplate(LPCSTR name, std::string* bytes) {
  const auto id = reinterpret_cast<uintptr_t>(name);
  // The name must be a number from 1 to 0x7FFF, the positive range of the 16-bit resource id; a
  // pointer to a text lies above it and is refused.
  if (id == 0 || id >= 0x8000) return false;
  tb::Handle h = tb::GetResource(tb::FourCC("WDLG"), static_cast<int16_t>(id));
  if (h == nullptr || *h == nullptr) return false;
  bytes->assign(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  return true;
}

BOOL RunFileDialog(OPENFILENAMEA* ofn, bool save) {
  gExtError = 0;
  if (ofn == nullptr || gRun != nullptr || !(ofn->Flags & OFN_EXPLORER)) {
    gExtError = CDERR_INITIALIZATION;
    return 0;
  }
  int16_t cx = kSysWidth, cy = kSysHeight, resId = 0;
  std::string caller;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    // 18 bytes are the least needed, as the two sizes are read as 16-bit values at 14 and 16.
    if (!CallerTemplate(ofn->lpTemplateName, &caller) || caller.size() < 18) {
      gExtError = CDERR_NOTEMPLATE;
      return 0;
    }
    resId = static_cast<int16_t>(reinterpret_cast<uintptr_t>(ofn->lpTemplateName));
    // The larger value wins on each axis: a template of 300 by 100 gives a dialog of 300 by 176.
    cx = std::max(cx, TemplateShort(caller, 14));
    cy = std::max(cy, TemplateShort(caller, 16));
  }
  std::string bytes = SysTemplate(cx, cy, (ofn->Flags & OFN_SHOWHELP) != 0);
  if (!caller.empty() && !AppendTemplateControls(&bytes, caller.data(), caller.size(), 0)) {
    gExtError = CDERR_NOTEMPLATE;
    return 0;
  }
  Run run;
  run.ofn = ofn;
  run.save = save;
  gRun = &run;
  const INT_PTR result = DialogBoxTemplateA(bytes.data(), bytes.size(), ofn->hwndOwner, Proc, 0, resId);
  gLongs.erase(run.dialog);
  // Must be cleared before run goes out of scope; left set, it would dangle and block later
  // dialogs.
  gRun = nullptr;
  // A negative result means the dialog did not run, unlike the 0 of Cancel or of a buffer that was
  // too small.
  if (result < 0) {
    gExtError = CDERR_INITIALIZATION;
    return 0;
  }
  return result > 0 ? 1 : 0;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return gExtError; }
void SetCommDlgError(DWORD error) { gExtError = error; }

LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (index == GWL_WNDPROC) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(GetDlgControlStyle(window));
  // A slot used for the first time is created as 0, so the first call answers 0.
  LONG& slot = gLongs[window][index];
  const LONG old = slot;
  slot = value;
  return old;
}

LONG GetWindowLongA(HWND window, int index) {
  if (index == GWL_STYLE) return static_cast<LONG>(GetDlgControlStyle(window));
  // Looked up with find, so reading an unset slot adds no entry to the map.
  auto w = gLongs.find(window);
  if (w == gLongs.end()) return 0;
  auto v = w->second.find(index);
  return v == w->second.end() ? 0 : v->second;
}

BOOL MessageBeep(UINT) {
  tb::SysBeep(1);
  return 1;
}

}  // namespace w32
