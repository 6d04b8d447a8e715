#include "dialogs/files/file_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "dialogs/alerts.h"
#include "dialogs/files/ctrl_help.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/files/file_preview.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/win32/file_find.h"

namespace {

constexpr size_t kPathRoom = emu::kMaxPathText;
constexpr int kOutOfSight = 5000;  // where controls the dialog does not show are put

// One dialog run (one file dialog at a time).
struct HookRun {
  w32::HWND dialog = nullptr;
  w32::OPENFILENAMEA* ofn = nullptr;
  int16_t kind = 0;
  bool starting = false;
  bool folderPending = false;
  std::string title;
  std::string base;  // Save: the suggested name after cleaning
  std::string ext;   // Save: the kind's extension
  bool okDisabled = false;
  int16_t depth = 0;  // Save: working copies of the picture options, committed when the dialog succeeds
  bool dither = false;
  std::string shown;  // Open: the path of the file whose preview is asked for ("" none)
  bool newChosen = false;  // Open with the New button: the button was pressed
  int previewFrame = kOpenPreviewFrame;  // Open: the preview frame and box of the template
  int previewButton = kOpenPreviewButton;
  bool optionCombo = false;  // Open with the New button (173): the option combo
  int16_t optionKind = 0;
};

// The Open dialog with a New button (GetFileOrNewDlg): the dialog's Help button serves as it.
bool gNewButtonRun = false;
bool gNewButtonChosen = false;

HookRun gRun;
// The window PutWinAsDlg saves when it is not the current one (its default names follow the kind).
tb::WindowPtr gDefaultNameWindow = nullptr;

std::string Text(int id) {
  char text[kPathRoom];
  w32::GetWindowTextA(w32::GetDlgItem(gRun.dialog, id), text, sizeof text);
  return text;
}

void SetText(int id, const std::string& text) { w32::SetWindowTextA(w32::GetDlgItem(gRun.dialog, id), text.c_str()); }

std::string Spec() {
  char text[kPathRoom] = "";
  w32::SendMessageA(gRun.dialog, w32::CDM_GETSPEC, sizeof text, reinterpret_cast<w32::LPARAM>(text));
  return text;
}

std::string Folder() {
  char text[kPathRoom] = "";
  if (w32::SendMessageA(gRun.dialog, w32::CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<w32::LPARAM>(text)) < 0) {
    text[0] = '\0';
  }
  return text;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

int16_t KindOfEntry() {
  const int index = static_cast<int>(gRun.ofn->nFilterIndex) - 1;
  return index >= 0 && index < DlgKindCount() ? DlgKindTable[index] : DlgKindTable[0];
}

// The entry's name as the type list shows it, up to the blank before " (".
std::string EntryName(int index) {
  const char* p = gRun.ofn->lpstrFilter;
  for (int i = 0; p != nullptr && *p != '\0'; ++i) {
    std::string name = p;
    if (i == index) {
      const size_t at = name.find(" (");
      return at == std::string::npos ? name : name.substr(0, at);
    }
    p += name.size() + 1;
    p += std::strlen(p) + 1;
  }
  return "";
}

void Refuse() { w32::SetWindowLongA(gRun.dialog, w32::DWLP_MSGRESULT, 1); }

void Start(w32::HWND dialog, w32::LPARAM lParam) {
  gRun = HookRun{};
  gRun.dialog = dialog;
  gRun.ofn = reinterpret_cast<w32::OPENFILENAMEA*>(lParam);
  gRun.starting = true;
  gRun.title = gRun.ofn->lpstrTitle != nullptr ? gRun.ofn->lpstrTitle : "";
  gRun.depth = PictSaveDepth();
  gRun.dither = PictSaveFlag();
  if (reinterpret_cast<uintptr_t>(gRun.ofn->lpTemplateName) == static_cast<uintptr_t>(kOpenNewTemplate)) {
    gRun.previewFrame = kOpenNewPreviewFrame;
    gRun.previewButton = kOpenNewPreviewButton;
    gRun.optionCombo = true;
    gRun.optionKind = static_cast<int16_t>(FileDlgHookParam() & 0xFFFF);
  }
  SetDlgCurFolder("");
}

void InitDone() {
  MarkAndPlaceFileDlg(gRun.dialog, static_cast<intptr_t>(reinterpret_cast<uintptr_t>(gRun.ofn->lpTemplateName)));
  w32::SetWindowPos(w32::GetDlgItem(gRun.dialog, w32::kCtlNameLabel), nullptr, 5000, 0, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
  gRun.kind = KindOfEntry();
}

// The kind's remembered folder is opened (through the name field and OK, as a user would).
void GoToKindFolder() {
  if (gRun.folderPending || gRun.kind >= kEsmPseudoKind) return;
  const char* path = GetKindFolderPath(gRun.kind);
  if (path == nullptr || IsShunnedFolder(path)) return;
  std::string p = path;
  if (p.size() > 1 && p.back() == '\\') p.pop_back();
  if (p == Folder()) return;
  const std::string kept = Text(w32::kCtlNameField);
  SetText(w32::kCtlNameField, p);
  w32::SendMessageA(gRun.dialog, w32::WM_COMMAND, w32::MAKEWPARAM(w32::IDOK, w32::BN_CLICKED), 0);
  SetText(w32::kCtlNameField, kept);
}

// The folder path line shows the folder shortened to the line's width, with the host's "/" (its
// case is kept: the host's names are case-sensitive).
void ShowFolder() {
  const std::string folder = Folder();
  SetDlgCurFolder(folder.c_str());
  char shown[kPathRoom];
  std::snprintf(shown, sizeof shown, "%s", folder.c_str());
  ShortenPathText(w32::GetDlgItem(gRun.dialog, kHookFolderPath), shown, sizeof shown);
  SetText(kHookFolderPath, emu::PathForDisplay(shown));
}

// The file list of an option kind or an add-on kind shows only the files whose contents fit the
// kind (their extension alone does not tell): rows that fail the content test are taken out.
void FilterFileList() {
  const int16_t kind = gRun.kind;
  if (!IsOptionKind(kind) && !(kind >= 76 && kind <= 9999)) return;
  w32::HWND list = w32::GetDlgItem(gRun.dialog, w32::kCtlFileList);
  if (list == nullptr) return;
  const std::string folder = Folder();
  SetDlgCurFolder(folder.c_str());
  w32::LRESULT count = w32::SendMessageA(list, w32::LB_GETCOUNT, 0, 0);
  for (w32::LRESULT i = 0; i < count;) {
    char name[kPathRoom] = "";
    const w32::LRESULT len = w32::SendMessageA(list, w32::LB_GETTEXTLEN, static_cast<w32::WPARAM>(i), 0);
    if (len < 0 || static_cast<size_t>(len) >= sizeof name) {
      ++i;
      continue;
    }
    w32::SendMessageA(list, w32::LB_GETTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(name));
    FixListName(gRun.dialog, name, sizeof name, false);
    // A name whose path would be too long is left for the checks at OK.
    if (folder.size() + 1 + std::strlen(name) > kPathRoom - 1 || FileMatchesKind(gRun.dialog, name, kind, false)) {
      ++i;
      continue;
    }
    w32::SendMessageA(list, w32::LB_DELETESTRING, static_cast<w32::WPARAM>(i), 0);
    --count;
  }
}

// ---- Open ----

// The preview of the selected file: read at once (the layer's lists choose by click, not by a
// pointer running over the rows), then its rows, so that they show what was read.
void OpenRows(const std::string& path) {
  ClearPreview();
  int16_t kind = gRun.kind;
  if (kind >= kEsmPseudoKind || KindClass(kind) != 0) RecogniseFileKind(path.c_str(), &kind, 0, nullptr);
  gRun.shown = path;
  w32::HWND button = w32::GetDlgItem(gRun.dialog, gRun.previewButton);
  // Without the preview box (templates that lack it) the preview is always shown.
  const bool on = button == nullptr || (w32::IsWindowEnabled(button) && w32::IsDlgButtonChecked(gRun.dialog, gRun.previewButton) == w32::BST_CHECKED);
  if (on && !path.empty() && HasPreview(kind)) LoadPreview(kind, path.c_str());
  DrawPreviewRows(w32::GetDlgItem(gRun.dialog, gRun.previewFrame), path.c_str(), kind, false);
  if (!on) return;
  tb::DialogPtr d = w32::GetHWNDWindow(gRun.dialog);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect frame{};
  if (d != nullptr && gRun.previewFrame <= tb::CountDITL(d)) {
    tb::GetDialogItem(d, gRun.previewFrame, &type, &h, &frame);
    DrawPreview(d, &frame, true);
  }
}

void OpenSelChange() {
  const std::string name = Spec();
  const std::string folder = Folder();
  if (name.empty()) return;
  const std::string path = JoinPath(folder, name);
  if (path.size() >= kPathRoom) return;
  SetText(kOpenFileName, name);
  const char* inner = GetFileInnerName(gRun.dialog, name.c_str(), gRun.kind >= kEsmPseudoKind ? 7 : gRun.kind);
  SetText(kOpenInnerName, inner != nullptr ? inner : "");
  OpenRows(path);
}

// The preview frame draws the preview whenever the dialog is drawn (while it is in sight).
void DrawPreviewFrame(tb::DialogPtr d, int16_t item) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect frame{};
  tb::GetDialogItem(d, item, &type, &h, &frame);
  if (frame.left < kOutOfSight) DrawPreview(d, &frame, true);
}

// The list area only marks where the lists go: the lists and the frame lying over it draw themselves
// (as an empty static text it would erase them).
void DrawListArea(tb::DialogPtr, int16_t) {}

void SetItemDrawer(tb::DialogPtr d, int16_t item, void (*draw)(tb::DialogPtr, int16_t)) {
  if (d == nullptr || item > tb::CountDITL(d)) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  tb::SetDialogItem(d, item, tb::userItem | tb::itemDisable, reinterpret_cast<tb::Handle>(draw), &r);
}

void InstallPreviewFrame() {
  tb::DialogPtr d = w32::GetHWNDWindow(gRun.dialog);
  SetItemDrawer(d, gRun.previewFrame, DrawPreviewFrame);
  if (w32::GetDlgItem(gRun.dialog, kOpenListArea) != nullptr) SetItemDrawer(d, kOpenListArea, DrawListArea);
}

// The preview box follows the kind: it is enabled for kinds with previews (and for the entries of
// several kinds, whose files may have them); the lists leave the preview its third while it is on.
void ApplyPreviewBox() {
  w32::HWND button = w32::GetDlgItem(gRun.dialog, gRun.previewButton);
  if (button == nullptr) return;
  const bool can = HasPreview(gRun.kind) || gRun.kind >= kEsmPseudoKind;
  w32::EnableWindow(button, can ? 1 : 0);
  const bool on = can && w32::IsDlgButtonChecked(gRun.dialog, gRun.previewButton) == w32::BST_CHECKED;
  SplitListArea(gRun.dialog, !on);
  if (!on) ClearPreview();
}

// The preview box clicked: on, the lists make room and the chosen file's preview shows; off, the
// lists take the whole area and the preview is dropped.
void PreviewBoxClicked() {
  ApplyPreviewBox();
  if (w32::IsDlgButtonChecked(gRun.dialog, gRun.previewButton) == w32::BST_CHECKED && !gRun.shown.empty()) {
    OpenRows(gRun.shown);
  }
}

// A row of the option combo chosen: its kind becomes the option kind; the New button is on only
// while the option kind is the kind shown.
void OptionChosen(w32::HWND combo) {
  const w32::LRESULT row = w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0);
  if (row == w32::CB_ERR) return;
  const w32::LRESULT kind = w32::SendMessageA(combo, w32::CB_GETITEMDATA, static_cast<w32::WPARAM>(row), 0);
  if (kind == w32::CB_ERR) return;
  gRun.optionKind = static_cast<int16_t>(kind);
  w32::EnableWindow(w32::GetDlgItem(gRun.dialog, w32::kCtlHelp),
                    IsOptionKind(gRun.kind) && gRun.kind == gRun.optionKind ? 1 : 0);
}

bool OpenFileOk() {
  const std::string name = Spec();
  const std::string folder = Folder();
  if (name.empty() || folder.size() + 1 + name.size() > kPathRoom - 1) {
    w32::MessageBeep(0);
    return false;
  }
  const std::string path = JoinPath(folder, name);
  int16_t kind = gRun.kind;
  if (kind >= kEsmPseudoKind || KindClass(kind) == 1 || KindClass(kind) == 2) {
    int16_t count = 0;
    int16_t found = 0;
    const int16_t fits = RecogniseFileKind(path.c_str(), &found, DlgKindCount(), &count);
    if (fits == 0 || count == 0) {
      DoAlertText(fits == 0 ? 840 : 841, kStopAlertKind, name.c_str(), nullptr, nullptr, true);
      return false;
    }
    if (count > 1) {
      RunMsgDialog(gRun.dialog, 199, 32513);
      return false;
    }
    kind = found;
  }
  DlgKindTable[kRecognisedKindSlot] = kind;
  char full[kPathRoom];
  std::snprintf(full, sizeof full, "%s", path.c_str());
  // A link is judged by the file it leads to (the entry point opens that file); a link to a folder is
  // no file to open: the dialog stays.
  bool toFolder = false;
  if (!ResolveDlgShortcut(gRun.dialog, full, kind, &toFolder) || toFolder) return false;
  if ((kind == 7 || kind == 11) && !CheckPlanBeforeOpen(full)) return false;
  if (LoadedPartOnly()) {
    int16_t vol = 0;
    int32_t dir = 0;
    tb::Str63 pname;
    char cname[64] = "";
    if (emu::InsertFile(full, &vol, &dir, pname)) PNameToC(cname, pname);
    if (cname[0] == '\0' || !GetFileDlgServices().loadedPartAt(cname, vol, dir)) {
      RunMsgDialog(gRun.dialog, 168, 32513);
      return false;
    }
  }
  return true;
}

}  // namespace

void FixListName(w32::HWND dialog, char* name, size_t room, bool skipLinks) {
  if (name == nullptr || room == 0) return;
  char spec[kPathRoom] = "";
  if (w32::SendMessageA(dialog, w32::CDM_GETSPEC, sizeof spec, reinterpret_cast<w32::LPARAM>(spec)) <= 0) return;
  const size_t n = std::strlen(name);
  const size_t s = std::strlen(spec);
  if (s <= n + 1 || spec[n] != '.' || std::strchr(spec + n + 1, '.') != nullptr) return;
  if (w32::lstrcmpiA(std::string(spec, n).c_str(), name) != 0) return;
  if (skipLinks && w32::lstrcmpiA(spec + n, ".lnk") == 0) return;
  if (s + 1 > room) return;
  std::memcpy(name, spec, s + 1);
}

w32::HWND AddPreviewButton(w32::HWND dialog, int id) {
  w32::HWND button = w32::GetDlgItem(dialog, id);
  w32::HWND up = w32::GetDlgItem(dialog, w32::kCtlUpFolder);
  tb::Rect upRect{}, box{};
  w32::RECT client{};
  if (button == nullptr || up == nullptr || !w32::GetChildRect(up, &upRect) || !w32::GetChildRect(button, &box) ||
      !w32::GetClientRect(dialog, &client)) {
    return nullptr;
  }
  const int left = upRect.right + 4;
  const int width = std::min<int>(box.right - box.left, client.right - 5 - left);
  if (width <= 0) return nullptr;
  w32::SetWindowPos(button, nullptr, left, upRect.top, width, upRect.bottom - upRect.top, w32::SWP_NOZORDER);
  w32::CheckDlgButton(dialog, id, w32::BST_CHECKED);
  return button;
}

void SplitListArea(w32::HWND dialog, bool full) {
  tb::Rect area{};
  w32::HWND areaItem = w32::GetDlgItem(dialog, kOpenListArea);
  if (areaItem == nullptr || !w32::GetChildRect(areaItem, &area)) return;
  constexpr int kGap = 5;
  const int width = area.right - area.left, height = area.bottom - area.top;
  const int lists = full ? width : width * 2 / 3;
  const int folders = (lists - kGap) * 3 / 8;
  w32::SetWindowPos(w32::GetDlgItem(dialog, w32::kCtlFolderList), nullptr, area.left, area.top, folders, height, w32::SWP_NOZORDER);
  w32::SetWindowPos(w32::GetDlgItem(dialog, w32::kCtlFileList), nullptr, area.left + folders + kGap, area.top,
                    lists - folders - kGap, height, w32::SWP_NOZORDER);
  // The frame takes the third the lists leave; with the lists over the whole area it goes out of sight.
  const int frame = w32::GetDlgItem(dialog, kOpenPreviewFrame) != nullptr ? kOpenPreviewFrame : kOpenNewPreviewFrame;
  w32::SetWindowPos(w32::GetDlgItem(dialog, frame), nullptr, full ? kOutOfSight : area.left + lists + kGap, area.top,
                    width - width * 2 / 3 - kGap, height, w32::SWP_NOZORDER);
}

void FitLookInList(w32::HWND dialog) {
  w32::HWND combo = w32::GetDlgItem(dialog, w32::kCtlLookIn);
  tb::Rect r{};
  w32::RECT client{};
  if (combo == nullptr || !w32::GetChildRect(combo, &r) || !w32::GetClientRect(dialog, &client)) return;
  const int height = client.bottom - 5 - r.top;
  if (height > 0) w32::SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, height, w32::SWP_NOMOVE | w32::SWP_NOZORDER);
}

w32::UINT_PTR OpenHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_INITDIALOG) {
    Start(dialog, lParam);
    return 1;
  }
  // The type list's rows drop as far as the screen has room for them.
  if (message == w32::WM_COMMAND && gRun.dialog == dialog && w32::LOWORD(wParam) == w32::kCtlTypeList &&
      w32::HIWORD(wParam) == w32::CBN_DROPDOWN) {
    FitComboDropList(w32::GetDlgItem(dialog, w32::kCtlTypeList));
    return 1;
  }
  if (message == w32::WM_COMMAND && gRun.dialog == dialog && w32::LOWORD(wParam) == gRun.previewButton &&
      w32::HIWORD(wParam) == w32::BN_CLICKED) {
    PreviewBoxClicked();
    return 1;
  }
  // The option combo: its drop-down list as long as the screen allows, a row chosen becomes the
  // option kind (and the New button follows it).
  if (message == w32::WM_COMMAND && gRun.dialog == dialog && gRun.optionCombo &&
      w32::LOWORD(wParam) == kOpenNewOptionCombo) {
    w32::HWND combo = w32::GetDlgItem(dialog, kOpenNewOptionCombo);
    if (w32::HIWORD(wParam) == w32::CBN_DROPDOWN) FitComboDropList(combo);
    if (w32::HIWORD(wParam) == w32::CBN_SELCHANGE) OptionChosen(combo);
    return 1;
  }
  if (gRun.dialog == dialog && HandleHelpMessage(dialog, nullptr, message, lParam)) return 1;
  if (message != w32::WM_NOTIFY || gRun.dialog != dialog) return 0;
  const auto* n = reinterpret_cast<const w32::OFNOTIFYA*>(lParam);
  switch (n->hdr.code) {
    case w32::CDN_INITDONE:
      InitDone();
      if (gRun.optionCombo) {
        // The title and the New button's text come from the template's hidden texts.
        const std::string title = Text(kOpenNewTitleText);
        if (!title.empty()) gRun.title = title;
        for (int id : {kOpenNewTitleText, kOpenNewButtonText}) {
          w32::SetWindowPos(w32::GetDlgItem(dialog, id), nullptr, kOutOfSight, 0, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
        }
        w32::SetWindowTextA(dialog, gRun.title.c_str());
      }
      if (!gRun.title.empty()) w32::SetWindowTextA(w32::GetDlgItem(dialog, w32::IDOK), gRun.title.c_str());
      if (gNewButtonRun) {
        std::string text = gRun.optionCombo ? Text(kOpenNewButtonText) : "";
        char loaded[64] = "";
        if (text.empty()) text = w32::LoadStringA(nullptr, kNewButtonText, loaded, sizeof loaded) > 0 ? loaded : "New";
        w32::SetWindowTextA(w32::GetDlgItem(dialog, w32::kCtlHelp), text.c_str());
      }
      FitLookInList(dialog);
      AddPreviewButton(dialog, gRun.previewButton);
      InstallPreviewFrame();
      [[fallthrough]];
    case w32::CDN_TYPECHANGE: {
      gRun.kind = KindOfEntry();
      std::string title = gRun.title;
      // The title names the entry chosen: "Open: Plans" (the dialog with options keeps its own).
      const std::string entry = EntryName(static_cast<int>(gRun.ofn->nFilterIndex) - 1);
      if (gRun.kind < kEsmPseudoKind && !entry.empty()) title += (title.empty() ? "" : ": ") + entry;
      if (!gRun.optionCombo) w32::SetWindowTextA(dialog, title.c_str());
      if (gRun.optionCombo) {
        // Another kind chosen in the type list opens as itself until an option is chosen.
        if (!gRun.starting && IsOptionKind(gRun.kind)) gRun.optionKind = gRun.kind;
        FillOptionCombo(w32::GetDlgItem(dialog, kOpenNewOptionCombo), w32::GetDlgItem(dialog, w32::kCtlHelp), gRun.kind,
                        &gRun.optionKind);
      }
      ApplyPreviewBox();
      if (!gRun.starting) GoToKindFolder();
      gRun.folderPending = false;
      gRun.starting = false;
      // The list was made anew for the kind (in this folder or the kind's own).
      FilterFileList();
      return 1;
    }
    case w32::CDN_FOLDERCHANGE:
      if (!gRun.starting) gRun.folderPending = true;
      ClearPreview();
      gRun.shown.clear();
      ShowFolder();
      SetText(kOpenFileName, "");
      SetText(kOpenInnerName, "");
      FilterFileList();
      return 1;
    case w32::CDN_SELCHANGE: OpenSelChange(); return 1;
    case w32::CDN_HELP:
      // The New button: the dialog ends through its OK with the current folder as its answer.
      if (!gNewButtonRun) return 0;
      gRun.newChosen = true;
      SetText(w32::kCtlNameField, "NewButton");
      w32::SendMessageA(dialog, w32::WM_COMMAND, w32::MAKEWPARAM(w32::IDOK, w32::BN_CLICKED), 0);
      return 1;
    case w32::CDN_FILEOK:
      if (gRun.newChosen) {
        const std::string folder = Folder();
        if (folder.empty() || folder.size() + 1 > gRun.ofn->nMaxFile) {
          gRun.newChosen = false;
          Refuse();
          return 1;
        }
        std::memcpy(gRun.ofn->lpstrFile, folder.c_str(), folder.size() + 1);
        gNewButtonChosen = true;
        if (gRun.optionCombo) FileDlgHookParam() = static_cast<uint16_t>(gRun.optionKind);
        return 1;
      }
      if (!OpenFileOk()) {
        Refuse();
        return 1;
      }
      if (gRun.optionCombo) FileDlgHookParam() = static_cast<int32_t>(static_cast<uint16_t>(gRun.optionKind)) | 0x10000;
      return 1;
    default: return 0;
  }
}

void SetNewButtonRun(bool on) {
  gNewButtonRun = on;
  // The answer of a run stays readable after it until the next run with the button.
  if (on) gNewButtonChosen = false;
}

bool NewButtonChosen() { return gNewButtonChosen; }

// ---- Save ----

namespace {

// The colour depths of the picture kinds: the text, the depth code and the kinds that offer it.
struct DepthEntry {
  uint32_t text;
  int16_t code;
  int16_t kinds[4];
};
constexpr DepthEntry kDepths[] = {
    {32261, 1, {50, 52}},      {32262, 4, {50, 52}},          {32263, 36, {50, 52}},     {32264, 8, {50, 52, 54}},
    {32265, 40, {50, 52, 53, 54}}, {32266, 16, {50}},         {32267, 24, {50, 52, 53}}, {32268, 32, {50, 52}},
};

bool IsPictureKind(int16_t kind) { return kind == 50 || kind == 52 || kind == 53 || kind == 54; }

bool Offers(const DepthEntry& e, int16_t kind) {
  for (int16_t k : e.kinds) {
    if (k == kind) return true;
  }
  return false;
}

// The dither box is for depths of 8 bits or less (codes 36 and 40 count 4 and 8).
void ApplyDitherRule(w32::HWND dialog, int box) {
  const int bits = (gRun.depth - 1) % 32 + 1;
  const bool small = gRun.depth >= 1 && bits <= 8;
  w32::CheckDlgButton(dialog, box, small && gRun.dither ? w32::BST_CHECKED : w32::BST_UNCHECKED);
  w32::EnableWindow(w32::GetDlgItem(dialog, box), small ? 1 : 0);
}

// The depth of the list's chosen row.
void TakeChosenDepth(w32::HWND list) {
  const w32::LRESULT row = w32::SendMessageA(list, w32::LB_GETCURSEL, 0, 0);
  if (row == w32::LB_ERR) return;
  const w32::LRESULT code = w32::SendMessageA(list, w32::LB_GETITEMDATA, static_cast<w32::WPARAM>(row), 0);
  if (code > 0 && code < 64) gRun.depth = static_cast<int16_t>(code);
}

}  // namespace

void FillDepthList(int16_t kind, w32::HWND list) {
  if (list == nullptr) return;
  w32::SendMessageA(list, w32::LB_RESETCONTENT, 0, 0);
  for (const DepthEntry& e : kDepths) {
    if (!Offers(e, kind)) continue;
    char text[64] = "";
    if (w32::LoadStringA(nullptr, e.text, text, sizeof text) <= 0) std::snprintf(text, sizeof text, "%d", e.code);
    const w32::LRESULT row = w32::SendMessageA(list, w32::LB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(text));
    if (row != w32::LB_ERR) w32::SendMessageA(list, w32::LB_SETITEMDATA, static_cast<w32::WPARAM>(row), e.code);
  }
}

void SetDepthOptions(int16_t kind, w32::HWND dialog, int label, int list, int box) {
  w32::HWND l = w32::GetDlgItem(dialog, list);
  if (l == nullptr) return;
  const bool on = IsPictureKind(kind);
  if (!on) {
    w32::SendMessageA(l, w32::LB_RESETCONTENT, 0, 0);
    w32::CheckDlgButton(dialog, box, w32::BST_UNCHECKED);
  } else {
    FillDepthList(kind, l);
    // The depth kept when the kind offers it, else 24 bits (8 for GIF).
    int row = -1;
    const int16_t wanted[] = {gRun.depth, static_cast<int16_t>(kind == 54 ? 8 : 24)};
    for (int16_t code : wanted) {
      const w32::LRESULT n = w32::SendMessageA(l, w32::LB_GETCOUNT, 0, 0);
      for (int i = 0; i < n && row < 0; ++i) {
        if (w32::SendMessageA(l, w32::LB_GETITEMDATA, static_cast<w32::WPARAM>(i), 0) == code) row = i;
      }
      if (row >= 0) {
        gRun.depth = code;
        break;
      }
    }
    if (row >= 0) w32::SendMessageA(l, w32::LB_SETCURSEL, static_cast<w32::WPARAM>(row), 0);
  }
  w32::EnableWindow(w32::GetDlgItem(dialog, label), on ? 1 : 0);
  w32::EnableWindow(l, on ? 1 : 0);
  if (on) ApplyDitherRule(dialog, box);
  else w32::EnableWindow(w32::GetDlgItem(dialog, box), 0);
  // The picture options show only while a picture kind is chosen.
  if (tb::DialogPtr d = w32::GetHWNDWindow(dialog); d != nullptr) {
    for (int id : {label, list, box}) {
      if (id < 1 || id > tb::CountDITL(d)) continue;
      if (on) tb::ShowDialogItem(d, static_cast<int16_t>(id));
      else tb::HideDialogItem(d, static_cast<int16_t>(id));
    }
  }
}

namespace {

// The Pagemonde drawing's box (templates that have it) shows while kind 32 is chosen, outside the
// variant of the 3D windows; it is checked when the hidden layers are left out (the option is 0).
void ShowPQOption() {
  tb::DialogPtr d = w32::GetHWNDWindow(gRun.dialog);
  if (d == nullptr || kSavePQBox > tb::CountDITL(d) || w32::GetDlgItem(gRun.dialog, kSavePQBox) == nullptr) return;
  const uint8_t* option = SaveDlgPQOption();
  const bool on = option != nullptr && gRun.kind == 32 && SaveHookVariant() != 2;
  if (option != nullptr) {
    w32::CheckDlgButton(gRun.dialog, kSavePQBox, *option == 0 ? w32::BST_CHECKED : w32::BST_UNCHECKED);
  }
  w32::EnableWindow(w32::GetDlgItem(gRun.dialog, kSavePQBox), on ? 1 : 0);
  if (on) tb::ShowDialogItem(d, static_cast<int16_t>(kSavePQBox));
  else tb::HideDialogItem(d, static_cast<int16_t>(kSavePQBox));
}

// The 3D window's Save As from a view that allows no object: choosing the object kind tells the
// user so and the type list goes back to the kind before (whose own type change follows).
constexpr int16_t kObjectPartKind = 22;

bool RefusedPartKind(int16_t previous) {
  const int16_t next = KindOfEntry();
  if (SaveHookVariant() != 2 || FileDlgHookParam() != 0 || next != kObjectPartKind) return false;
  RunMsgDialog(gRun.dialog, 163, 32515);
  int back = 0;
  for (int i = 0; i < DlgKindCount(); ++i) {
    if (DlgKindTable[i] == previous && previous != kObjectPartKind) {
      back = i;
      break;
    }
  }
  // The first entry is not the object kind in the 3D list (the pictures come first); should it be, the
  // type stays and the check at OK refuses it.
  if (DlgKindTable[back] == kObjectPartKind) return false;
  w32::HWND combo = w32::GetDlgItem(gRun.dialog, w32::kCtlTypeList);
  w32::SendMessageA(combo, w32::CB_SETCURSEL, static_cast<w32::WPARAM>(back), 0);
  w32::SendMessageA(gRun.dialog, w32::WM_COMMAND, w32::MAKEWPARAM(static_cast<w32::WORD>(w32::kCtlTypeList), w32::CBN_SELCHANGE),
                    reinterpret_cast<w32::LPARAM>(combo));
  return true;
}

void SaveTypeChange() {
  const int16_t previous = gRun.kind;
  if (!gRun.starting && RefusedPartKind(previous)) return;
  gRun.kind = KindOfEntry();
  char ext[16] = "";
  GetFileKindExt(gRun.kind, ext);
  gRun.ext = ext;
  std::string upper = ext;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  SetText(kSaveExtension, upper);
  // The name follows the kind: saving another window than the current one, the default name of the
  // kind's group; otherwise the suggested name, while the name still begins with it (with the story's
  // name for the kinds that carry it).
  char defaultName[kPathRoom] = "";
  if (gDefaultNameWindow != nullptr && !gRun.starting &&
      GetDefaultSaveName(previous, gRun.kind, nullptr, defaultName, false, gDefaultNameWindow)) {
    CleanDlgFileName(gRun.kind, defaultName, nullptr);
    gRun.base = defaultName;
    SetText(kSaveNameField, gRun.base);
  } else {
    const std::string name = Text(kSaveNameField);
    if (!gRun.base.empty() && name.compare(0, gRun.base.size(), gRun.base) == 0) {
      char text[kPathRoom] = "";
      std::snprintf(text, sizeof text, "%s", gRun.base.c_str());
      AddStorySuffix(gRun.kind, text);
      SetText(kSaveNameField, text);
    }
  }
  // The title names the kind chosen: "Save: Plan" (a title of the caller's that ends in a blank
  // takes the kind's name after it).
  std::string title = gRun.title.empty() ? std::string("Save") : gRun.title;
  if (gRun.kind != 8 && gRun.kind != 13 && gRun.kind != 67) {
    char kindName[32] = "";
    if (GetFileKindInfo(gRun.kind, kindName, nullptr, nullptr, nullptr, nullptr) && kindName[0] != '\0') {
      title += (title.back() == ' ' ? "" : ": ") + std::string(kindName);
    }
  }
  w32::SetWindowTextA(gRun.dialog, title.c_str());
  SetDepthOptions(gRun.kind, gRun.dialog, kSaveDepthLabel, kSaveDepthList, kSaveDitherBox);
  ShowPQOption();
  if (!gRun.starting) GoToKindFolder();
  gRun.folderPending = false;
}

// The option boxes of the plan dump and of the library part (templates that have them): the dump's
// options are shown as they stand; the library part's box is dimmed when its option is 0 (the
// selection is empty: the whole plan is saved).
void ShowSaveOptions() {
  if (uint8_t* opts = SaveDlgDumpOpts(); opts != nullptr) {
    for (int i = 0; i < 3; ++i) {
      w32::CheckDlgButton(gRun.dialog, kSaveDumpBox1 + i, opts[i] != 0 ? w32::BST_CHECKED : w32::BST_UNCHECKED);
    }
  }
  if (uint8_t* option = SaveDlgLibPartOption(); option != nullptr) {
    w32::CheckDlgButton(gRun.dialog, kSaveLibPartBox, *option != 0 ? w32::BST_CHECKED : w32::BST_UNCHECKED);
    w32::EnableWindow(w32::GetDlgItem(gRun.dialog, kSaveLibPartBox), *option != 0 ? 1 : 0);
  }
}

// A click on an option box: the dump's options take it at once (they keep it even when the dialog
// is cancelled); the library part's option is a copy the entry point keeps only on success.
bool SaveOptionClicked(int id) {
  const bool on = w32::IsDlgButtonChecked(gRun.dialog, id) == w32::BST_CHECKED;
  if (uint8_t* opts = SaveDlgDumpOpts(); opts != nullptr && id >= kSaveDumpBox1 && id < kSaveDumpBox1 + 3) {
    opts[id - kSaveDumpBox1] = on ? 1 : 0;
    return true;
  }
  if (uint8_t* option = SaveDlgLibPartOption(); option != nullptr && id == kSaveLibPartBox) {
    *option = on ? 1 : 0;
    return true;
  }
  if (uint8_t* option = SaveDlgPQOption(); option != nullptr && id == kSavePQBox) {
    *option = on ? 0 : 1;
    return true;
  }
  return false;
}

void SaveFolderChange() {
  if (!gRun.starting) gRun.folderPending = true;
  ShowFolder();
  gRun.okDisabled = IsInTempFolder(Folder().c_str());
  w32::EnableWindow(w32::GetDlgItem(gRun.dialog, w32::IDOK), gRun.okDisabled ? 0 : 1);
  SetText(w32::kCtlNameField, Text(kSaveNameField));
}

void SaveSelChange() {
  char name[kPathRoom];
  std::snprintf(name, sizeof name, "%s", Spec().c_str());
  if (name[0] == '\0') return;
  CleanDlgFileName(gRun.kind, name, nullptr);
  SetText(kSaveNameField, name);
  SetText(w32::kCtlNameField, name);
}

void SaveNameChanged() {
  int32_t caret = 0;
  FilterNameField(gRun.dialog, kSaveNameField, &caret);
  std::string name = Text(kSaveNameField);
  if (name.size() > 27) {
    name.resize(27);
    SetText(kSaveNameField, name);
    w32::MessageBeep(0);
  }
  SetText(w32::kCtlNameField, name);
}

bool SaveFileOk() {
  if (gRun.okDisabled) return false;
  if (SaveHookVariant() == 2 && FileDlgHookParam() == 0 && gRun.kind == kObjectPartKind) {
    RunMsgDialog(gRun.dialog, 163, 32515);
    return false;
  }
  char name[kPathRoom];
  std::snprintf(name, sizeof name, "%s", Text(kSaveNameField).c_str());
  if (name[0] == '\0') {
    w32::MessageBeep(0);
    return false;
  }
  char folder[kPathRoom];
  std::snprintf(folder, sizeof folder, "%s", Folder().c_str());
  char base[kPathRoom];
  if (!BuildSavePath(folder, name, gRun.ext.c_str(), base) || std::strlen(name) > 31) {
    w32::MessageBeep(0);
    return false;
  }
  w32::WIN32_FIND_DATAA fd{};
  w32::HANDLE h = w32::FindFirstFileA(folder, &fd);
  if (h != w32::INVALID_HANDLE_VALUE) {
    w32::FindClose(h);
    if (gRun.kind == 10) {
      NoteAlertIndPlain(557, 1, nullptr);
      return false;
    }
    if (RunMsgDialog(gRun.dialog, 158, 32514) != w32::IDYES) return false;
    int16_t vol = 0;
    int32_t dir = 0;
    tb::Str63 pname;
    if (!emu::InsertFile(folder, &vol, &dir, pname) || GetSaveFilePath(vol, dir, pname, nullptr, nullptr)) {
      RunMsgDialog(gRun.dialog, 159, 32513);
      return false;
    }
  }
  w32::OPENFILENAMEA* ofn = gRun.ofn;
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > std::strlen(base)) std::strcpy(ofn->lpstrFileTitle, base);
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile <= std::strlen(folder)) return false;
  std::strcpy(ofn->lpstrFile, folder);
  FileDlgHookParam() = w32::IsDlgButtonChecked(gRun.dialog, kSaveOptionBox) == w32::BST_CHECKED ? 1 : 0;
  if (IsPictureKind(gRun.kind) && w32::GetDlgItem(gRun.dialog, kSaveDepthList) != nullptr) {
    PictSaveDepth() = gRun.depth;
    PictSaveFlag() = gRun.dither;
  }
  return true;
}

}  // namespace

w32::UINT_PTR SaveHookProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  if (message == w32::WM_INITDIALOG) {
    Start(dialog, lParam);
    return 1;
  }
  if (gRun.dialog != dialog) return 0;
  if (HandleHelpMessage(dialog, nullptr, message, lParam)) return 1;
  if (message == w32::WM_COMMAND) {
    if (w32::LOWORD(wParam) == kSaveNameField && w32::HIWORD(wParam) == w32::EN_CHANGE) {
      SaveNameChanged();
      return 1;
    }
    if (w32::LOWORD(wParam) == kSaveDepthList && w32::HIWORD(wParam) == w32::LBN_SELCHANGE) {
      TakeChosenDepth(w32::GetDlgItem(dialog, kSaveDepthList));
      ApplyDitherRule(dialog, kSaveDitherBox);
      return 1;
    }
    if (w32::LOWORD(wParam) == kSaveDitherBox && w32::HIWORD(wParam) == w32::BN_CLICKED) {
      gRun.dither = w32::IsDlgButtonChecked(dialog, kSaveDitherBox) == w32::BST_CHECKED;
      return 1;
    }
    if (w32::HIWORD(wParam) == w32::BN_CLICKED && SaveOptionClicked(w32::LOWORD(wParam))) return 1;
    return 0;
  }
  if (message != w32::WM_NOTIFY) return 0;
  const auto* n = reinterpret_cast<const w32::OFNOTIFYA*>(lParam);
  switch (n->hdr.code) {
    case w32::CDN_INITDONE: {
      InitDone();
      if (SaveHookVariant() == 0) {
        w32::SetWindowPos(w32::GetDlgItem(dialog, w32::kCtlTypeLabel), nullptr, 5000, 0, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
        w32::SetWindowPos(w32::GetDlgItem(dialog, w32::kCtlTypeList), nullptr, 5000, 40, 0, 0, w32::SWP_NOSIZE | w32::SWP_NOZORDER);
      }
      w32::SetWindowPos(w32::GetDlgItem(dialog, w32::kCtlNameField), nullptr, 5000, 0, 300, 20, w32::SWP_NOZORDER);
      char name[kPathRoom] = "";
      if (gRun.ofn->lpstrFileTitle != nullptr) std::snprintf(name, sizeof name, "%s", gRun.ofn->lpstrFileTitle);
      gRun.kind = KindOfEntry();
      CleanDlgFileName(gRun.kind, name, nullptr);
      gRun.base = name;
      SetText(kSaveNameField, name);
      SetText(w32::kCtlNameField, name);
      // The 3D window's variant uses the parameter for the view's library part rule, not for the box.
      w32::EnableWindow(w32::GetDlgItem(dialog, kSaveOptionBox), FileDlgHookParam() != 0 && SaveHookVariant() != 2 ? 1 : 0);
      ShowSaveOptions();
      SaveTypeChange();
      gRun.starting = false;
      return 1;
    }
    case w32::CDN_TYPECHANGE: SaveTypeChange(); return 1;
    case w32::CDN_FOLDERCHANGE: SaveFolderChange(); return 1;
    case w32::CDN_SELCHANGE: SaveSelChange(); return 1;
    case w32::CDN_FILEOK:
      if (!SaveFileOk()) Refuse();
      return 1;
    default: return 0;
  }
}

void SetSaveDefaultNameWindow(tb::WindowPtr window) { gDefaultNameWindow = window; }
