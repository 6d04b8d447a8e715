#include "dialogs/files/file_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/fs_queries.h"
#include "base/platform_helpers.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/files/file_hooks.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/modules.h"
#include "platform/win32/registry.h"

namespace {

constexpr size_t kFilterRoom = 4096;
constexpr size_t kPathRoom = emu::kMaxPathText;

char gLastSavedTitle[32] = "";
int16_t gHookVariant = 0;
int16_t gKindCount = 0;
int32_t gHookParam = 0;
int16_t gLastOpenKind = 7;
int16_t gOpenClass1 = 7, gOpenClass2 = 11;
int16_t gWinAsKind = 7;
uint8_t* gDumpOpts = nullptr;
uint8_t* gLibPartOption = nullptr;
uint8_t* gPQOption = nullptr;
bool gLoadedPartOnly = false;

void LoadText(uint32_t id, char* out, int room, const char* fallback) {
  if (w32::LoadStringA(nullptr, id, out, room) <= 0) {
    std::snprintf(out, static_cast<size_t>(room), "%s", fallback);
  }
}

bool Append(char* filter, size_t room, const std::string& text) {
  const size_t n = std::strlen(filter);
  if (n + text.size() + 2 > room) return false;
  std::memcpy(filter + n, text.c_str(), text.size() + 1);
  return true;
}

// '|' becomes NUL: the common dialogs read pairs of zero-ended texts up to an empty one.
void EndFilter(char* filter, size_t room) {
  const size_t n = std::strlen(filter);
  if (n + 2 > room) return;
  filter[n + 1] = '\0';
  for (size_t i = 0; i < n; ++i) {
    if (filter[i] == '|') filter[i] = '\0';
  }
}

std::string PathOfPName(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void ToPName(const char* c, unsigned char* p) {
  const size_t n = std::min<size_t>(std::strlen(c), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, c, n);
}

// The formats menu: the one in the menu list, else the resource (released after use).
tb::MenuHandle FormatsMenu(bool* release) {
  *release = false;
  if (tb::MenuHandle m = tb::GetMenuHandle(kFormatsMenuId); m != nullptr) return m;
  tb::MenuHandle m = tb::GetMenu(kFormatsMenuId);
  *release = m != nullptr;
  return m;
}

void ReleaseFormatsMenu(tb::MenuHandle menu, bool release) {
  if (menu != nullptr && release) tb::ReleaseResource(reinterpret_cast<tb::Handle>(menu));
}

void StripExt(char* name) {
  char* dot = std::strrchr(name, '.');
  if (dot != nullptr) *dot = '\0';
}

// Splits a chosen path at its last "\" and registers the folder; the name (at most 31 characters).
bool SplitChosen(const char* path, int16_t* vol, int32_t* dir, char* name) {
  const char* slash = std::strrchr(path, '\\');
  if (slash == nullptr || std::strlen(slash + 1) > 31 || std::strlen(slash + 1) == 0) return false;
  std::strcpy(name, slash + 1);
  std::string folder(path, static_cast<size_t>(slash - path));
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
  return emu::InsertDirectory(folder.c_str(), vol, nullptr, dir) != 0;
}

// ---- The folder a dialog starts in ----

// The last folder a dialog was ended in, kept with the user's settings.
constexpr char kDialogsKey[] = "Software\\Murvidax\\File Dialogs";
constexpr char kLastFolderValue[] = "Last Folder";

std::string FolderPath(int16_t vol, int32_t dir) {
  char path[kPathRoom] = "";
  if (dir == 0 || !emu::GetDirectory(vol, dir, path)) return "";
  return path;
}

std::string LastFolder() {
  w32::HKEY key = nullptr;
  if (w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, kDialogsKey, 0, w32::KEY_READ, &key) != w32::ERROR_SUCCESS) return "";
  char path[kPathRoom] = "";
  w32::DWORD type = 0, len = sizeof path - 1;
  const bool ok = w32::RegQueryValueExA(key, kLastFolderValue, nullptr, &type, reinterpret_cast<w32::BYTE*>(path), &len) ==
                      w32::ERROR_SUCCESS && type == w32::REG_SZ;
  w32::RegCloseKey(key);
  path[sizeof path - 1] = '\0';
  return ok ? std::string(path) : std::string();
}

void RememberFolder(int16_t vol, int32_t dir) {
  const std::string path = FolderPath(vol, dir);
  if (path.empty() || IsShunnedFolder(path.c_str())) return;
  w32::HKEY key = nullptr;
  if (w32::RegCreateKeyExA(w32::HKEY_CURRENT_USER, kDialogsKey, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != w32::ERROR_SUCCESS) {
    return;
  }
  w32::RegSetValueExA(key, kLastFolderValue, 0, w32::REG_SZ, reinterpret_cast<const w32::BYTE*>(path.c_str()),
                      static_cast<w32::DWORD>(path.size() + 1));
  w32::RegCloseKey(key);
}

void StoreKindFolder(int16_t kind, int16_t vol, int32_t dir) {
  if (kind == 8 || kind == 13 || kind == 67) {
    for (int16_t k : {8, 13, 67}) SetDirRefLoc(k, vol, dir);
  } else if (kind > 0 && kind <= kLastFixedDirRef) {
    SetDirRefLoc(kind, vol, dir);
  } else {
    // Kinds without a folder of their own (the add-ons' kinds) are written in the default folder
    // reference: it takes the folder chosen, or the file would land wherever that reference was.
    SetDirRefLoc(kDefaultDirRef, vol, dir);
  }
  RememberFolder(vol, dir);
}

// The common part of the Save entry points: the dialog over the kinds of DlgKindTable[0..count),
// with `selected` preselected; name in-out (length-prefixed), the kind chosen out.
bool RunSave(int16_t count, int16_t selected, unsigned char* name, const char* suggested, const char* title,
             int16_t templateId, int16_t variant, int16_t* kindOut, int16_t* indexOut = nullptr,
             bool addEsm = false) {
  static char filter[kFilterRoom];
  filter[0] = '\0';
  int16_t position = 0;
  gKindCount = count;
  if (!BuildKindFilter(selected, count, &position, filter, sizeof filter, addEsm)) return false;
  EndFilter(filter, sizeof filter);
  char file[kPathRoom] = "";
  char fileTitle[32] = "";
  std::snprintf(fileTitle, sizeof fileTitle, "%s", suggested);
  StripExt(fileTitle);
  char initial[kPathRoom] = "";
  std::snprintf(initial, sizeof initial, "%s", FirstDialogFolder().c_str());
  w32::OPENFILENAMEA ofn{};
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = static_cast<w32::DWORD>(position + 1);
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = initial[0] != '\0' ? initial : nullptr;
  ofn.lpstrTitle = title != nullptr && title[0] != '\0' ? title : nullptr;
  ofn.lpTemplateName = w32::MAKEINTRESOURCEA(static_cast<uint16_t>(templateId));
  gHookVariant = variant;
  const w32::BOOL ok = RunSaveFileDlg(&ofn, SaveHookProc);
  gHookVariant = 0;
  if (!ok) return false;
  int16_t vol = 0;
  int32_t dir = 0;
  char chosen[32];
  if (!SplitChosen(file, &vol, &dir, chosen)) return false;
  const int16_t index = static_cast<int16_t>(ofn.nFilterIndex) - 1;
  const int16_t kind = index >= 0 && index < count ? DlgKindTable[index] : DlgKindTable[0];
  StoreKindFolder(kind, vol, dir);
  std::snprintf(gLastSavedTitle, sizeof gLastSavedTitle, "%s", fileTitle);
  ToPName(chosen, name);
  if (kindOut != nullptr) *kindOut = kind;
  if (indexOut != nullptr) *indexOut = index >= 0 && index < count ? index : 0;
  return true;
}

// The common part of the Open entry points: the chosen path, the filter entry chosen.
bool RunOpen(const char* filter, int16_t position, const char* title, int16_t templateId, char* file,
             int16_t* index, bool newButton = false) {
  w32::OPENFILENAMEA ofn{};
  if (newButton) ofn.Flags |= w32::OFN_SHOWHELP;
  char initial[kPathRoom] = "";
  std::snprintf(initial, sizeof initial, "%s", FirstDialogFolder().c_str());
  file[0] = '\0';
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = static_cast<w32::DWORD>(position + 1);
  ofn.lpstrFile = file;
  ofn.nMaxFile = kPathRoom;
  ofn.lpstrInitialDir = initial[0] != '\0' ? initial : nullptr;
  ofn.lpstrTitle = title;
  ofn.lpTemplateName = w32::MAKEINTRESOURCEA(static_cast<uint16_t>(templateId));
  DlgKindTable[kRecognisedKindSlot] = 0;
  SetNewButtonRun(newButton);
  const bool ran = RunOpenFileDlg(&ofn, OpenHookProc);
  SetNewButtonRun(false);
  if (!ran) return false;
  // The New button's answer is the folder shown: no link to follow.
  if (newButton && NewButtonChosen()) {
    *index = static_cast<int16_t>(ofn.nFilterIndex) - 1;
    return true;
  }
  // A link chosen stands for the file it leads to: that file is opened, and saved again, under its
  // own name and folder (a save through the link would replace the link by a copy).
  char target[kPathRoom];
  const int resolved = ResolveShortCut(file, target, sizeof target);
  if (resolved < 0) return false;
  if (resolved > 0) std::memcpy(file, target, std::strlen(target) + 1);
  *index = static_cast<int16_t>(ofn.nFilterIndex) - 1;
  return true;
}

}  // namespace

bool IsShunnedFolder(const char* path) {
  if (path == nullptr || path[0] == '\0' || IsInTempFolder(path)) return true;
  std::string p = path;
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  int16_t vol = 0, appVol = 0;
  int32_t dir = 0, appDir = 0;
  if (!emu::InsertDirectory(p.c_str(), &vol, nullptr, &dir)) return false;
  GetAppFolder(&appVol, &appDir);
  return vol == appVol && dir == appDir;
}

std::string FirstDialogFolder() {
  int16_t vol = 0;
  int32_t dir = 0;
  // The open plan's folder; a plan recovered from the temporary folder has none there.
  if (GetFileDlgServices().planFolder(&vol, &dir)) {
    const std::string plan = FolderPath(vol, dir);
    if (!plan.empty() && !IsInTempFolder(plan.c_str())) return plan;
  }
  const std::string last = LastFolder();
  int16_t lastVol = 0;
  int32_t lastDir = 0;
  if (!last.empty() && emu::InsertDirectory(last.c_str(), &lastVol, nullptr, &lastDir) && !IsShunnedFolder(last.c_str())) {
    return last;
  }
  if (tb::FindFolder(tb::kOnSystemDisk, tb::kDocumentsFolderType, tb::kDontCreateFolder, &vol, &dir) == tb::noErr) {
    const std::string home = FolderPath(vol, dir);
    if (!home.empty()) return home;
  }
  return "\\";
}

const char* LastSavedTitle() { return gLastSavedTitle; }
int16_t SaveHookVariant() { return gHookVariant; }
int16_t DlgKindCount() { return gKindCount; }
int32_t& FileDlgHookParam() { return gHookParam; }
int16_t& PictSaveDepth() {
  static int16_t depth = 24;
  return depth;
}
bool& PictSaveFlag() {
  static bool dither = false;
  return dither;
}
int16_t GetLastOpenKind() { return gLastOpenKind; }
uint8_t* SaveDlgDumpOpts() { return gDumpOpts; }
uint8_t* SaveDlgLibPartOption() { return gLibPartOption; }
uint8_t* SaveDlgPQOption() { return gPQOption; }
void SetFileDlgOption(int16_t kind) { gWinAsKind = kind; }

w32::BOOL RunOpenFileDlg(w32::OPENFILENAMEA* ofn, w32::LPOFNHOOKPROC hook) {
  if (ofn == nullptr || hook == nullptr) return 0;
  ofn->lStructSize = 76;
  ofn->hwndOwner = emu::GetDialogParentWindow();
  ofn->hInstance = emu::GetResInstance();
  ofn->lpfnHook = hook;
  // The Help button (the New button of GetFileOrNewDlg) only when the caller asks for it.
  ofn->Flags = (ofn->Flags & w32::OFN_SHOWHELP) | w32::OFN_EXPLORER | w32::OFN_ENABLETEMPLATE | w32::OFN_ENABLEHOOK |
               w32::OFN_NOCHANGEDIR | w32::OFN_HIDEREADONLY;
  return w32::GetOpenFileNameA(ofn);
}

w32::BOOL RunSaveFileDlg(w32::OPENFILENAMEA* ofn, w32::LPOFNHOOKPROC hook) {
  if (ofn == nullptr || hook == nullptr) return 0;
  ofn->lStructSize = 76;
  ofn->hwndOwner = emu::GetDialogParentWindow();
  ofn->hInstance = emu::GetResInstance();
  ofn->lpfnHook = hook;
  ofn->Flags = w32::OFN_EXPLORER | w32::OFN_ENABLETEMPLATE | w32::OFN_ENABLEHOOK | w32::OFN_NOCHANGEDIR |
               w32::OFN_HIDEREADONLY;
  return w32::GetSaveFileNameA(ofn);
}

void KindPattern(int16_t kind, char* out, size_t room) {
  out[0] = '\0';
  if (kind == kAllFilesKind) {
    std::snprintf(out, room, "*.*");
    return;
  }
  if (kind == kEsmPseudoKind) {
    std::snprintf(out, room, "*.esm");
    return;
  }
  char ext[16] = "";
  if (!GetFileKindExt(kind, ext) || ext[0] == '\0') return;
  for (char* p = ext; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  std::snprintf(out, room, "*%s", ext);
}

bool AddFilterEntry(const int16_t* kinds, int16_t n, const char* name, char* filter, size_t room) {
  if (kinds == nullptr || name == nullptr || filter == nullptr || n < 1) return false;
  std::string pattern;
  for (int16_t i = 0; i < n; ++i) {
    char one[24];
    KindPattern(kinds[i], one, sizeof one);
    if (one[0] == '\0') continue;
    if (!pattern.empty()) pattern += ';';
    pattern += one;
  }
  if (pattern.empty()) pattern = "*.*";
  return Append(filter, room, std::string(name) + " (" + pattern + ")|" + pattern + "|");
}

int16_t AddPlanGroupFilters(char* filter, size_t room) {
  filter[0] = '\0';
  char name[33];
  if (w32::LoadStringA(nullptr, 32211, name, sizeof name) <= 0) return 0;
  // The plans, those saved for the previous version with them.
  const int16_t groupA[] = {7, 8, 9, 66};
  if (!AddFilterEntry(groupA, 4, name, filter, room)) return 0;
  if (w32::LoadStringA(nullptr, 32212, name, sizeof name) <= 0) return 1;
  const int16_t groupB[] = {11, 13, 15};
  return AddFilterEntry(groupB, 3, name, filter, room) ? 2 : 1;
}

bool BuildKindFilter(int16_t selected, int16_t count, int16_t* position, char* filter, size_t room, bool addEsm) {
  const int16_t start = *position;
  *position = 0;
  if (start == 0) filter[0] = '\0';
  count = std::min<int16_t>(count, static_cast<int16_t>(kDlgKindMax));
  // The entries of kind 29 are named after the items of the formats menu, entry i after item i + 1.
  tb::MenuHandle formats = nullptr;
  bool releaseFormats = false;
  for (int16_t i = start; i < count; ++i) {
    const int16_t k = DlgKindTable[i];
    char name[64] = "";
    if (k == kMenuFormatKind) {
      if (formats == nullptr) formats = FormatsMenu(&releaseFormats);
      tb::Str255 item{};
      if (formats != nullptr && i + 1 <= tb::CountMItems(formats)) tb::GetMenuItemText(formats, static_cast<int16_t>(i + 1), item);
      const size_t n = std::min<size_t>(item[0], sizeof name - 1);
      std::memcpy(name, item + 1, n);
      name[n] = '\0';
      const int16_t pats[1] = {k};
      if (!AddFilterEntry(pats, 1, name, filter, room)) {
        ReleaseFormatsMenu(formats, releaseFormats);
        return false;
      }
      if (k == selected && *position == 0) *position = i;
      continue;
    }
    if (k == kAllPicturesKind) {
      LoadText(32213, name, sizeof name, "All image files");
      int16_t pictures[6] = {50, 54, 52};  // with JPEG, six kinds
      int16_t n = 3;
      if (GetFileDlgServices().hasJpegLib()) pictures[n++] = 53;
      pictures[n++] = 55;
      pictures[n++] = 63;
      if (!AddFilterEntry(pictures, n, name, filter, room)) return false;
      continue;
    }
    if (k == kAllFilesKind) {
      LoadText(32214, name, sizeof name, "All files");
    } else if (!GetFileKindInfo(k, name, nullptr, nullptr, nullptr, nullptr)) {
      std::snprintf(name, sizeof name, "%d", k);
    }
    int16_t pats[2] = {k, 0};
    int16_t n = 1;
    if (addEsm && k >= 22 && k <= 25) pats[n++] = kEsmPseudoKind;
    if (!AddFilterEntry(pats, n, name, filter, room)) {
      ReleaseFormatsMenu(formats, releaseFormats);
      return false;
    }
    if (k == selected) *position = i;
  }
  ReleaseFormatsMenu(formats, releaseFormats);
  return true;
}

bool GetFileDlg(int16_t count, const int16_t* kinds, int16_t mode, int16_t* kind, int16_t* fileRef) {
  if (fileRef != nullptr) *fileRef = 0;
  if (kinds == nullptr || count < 1 || fileRef == nullptr) return false;
  count = std::min<int16_t>(count, static_cast<int16_t>(kDlgKindMax));
  std::copy(kinds, kinds + count, DlgKindTable);
  gKindCount = count;
  static char filter[kFilterRoom];
  filter[0] = '\0';
  int16_t position = 0;
  if (!BuildKindFilter(kind != nullptr ? *kind : 0, count, &position, filter, sizeof filter, false)) return false;
  EndFilter(filter, sizeof filter);
  char title[65];
  LoadText(count == 1 && kinds[0] == 10 && mode == 4 ? 32204 : 32201, title, sizeof title, "");
  char file[kPathRoom];
  int16_t index = 0;
  if (!RunOpen(filter, position, title, 172, file, &index)) return false;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 pname;
  if (!emu::InsertFile(file, &vol, &dir, pname) || pname[0] > 31) return false;
  const int16_t chosen = index >= 0 && index < count ? DlgKindTable[index] : DlgKindTable[0];
  StoreKindFolder(chosen, vol, dir);
  char cname[32];
  PNameToC(cname, pname);
  // A kind without a folder reference of its own (an add-on's) has its folder in the default one.
  const int16_t dirRef = chosen > 0 && chosen <= kLastFixedDirRef ? chosen : kDefaultDirRef;
  if (MakeFileRef(dirRef, cname, fileRef) != 0) return false;
  if (kind != nullptr) *kind = chosen;
  return true;
}

bool GetFileOrNewDlg(int16_t count, const int16_t* kinds, int16_t* kind, int16_t* fileRef, int16_t* optionKind) {
  if (fileRef != nullptr) *fileRef = 0;
  if (kinds == nullptr || count < 1 || fileRef == nullptr || kind == nullptr || optionKind == nullptr) return false;
  count = std::min<int16_t>(count, static_cast<int16_t>(kDlgKindMax));
  std::copy(kinds, kinds + count, DlgKindTable);
  gKindCount = count;
  // The kinds a file can be opened as: the option kinds among those offered.
  ClearDlgOptionKinds();
  for (int16_t i = 0; i < count; ++i) {
    if (IsOptionKind(kinds[i])) AddDlgOptionKind(kinds[i]);
  }
  static char filter[kFilterRoom];
  filter[0] = '\0';
  int16_t position = 0;
  if (!BuildKindFilter(*kind, count, &position, filter, sizeof filter, false)) return false;
  EndFilter(filter, sizeof filter);
  gHookParam = static_cast<uint16_t>(*optionKind);
  char file[kPathRoom];
  int16_t index = 0;
  // The title is the template's own (its hidden title text).
  const bool ran = RunOpen(filter, position, "", kOpenNewTemplate, file, &index, true);
  const int32_t answer = gHookParam;
  gHookParam = 0;
  if (!ran) return false;
  const auto chosenOption = static_cast<int16_t>(answer & 0xFFFF);
  const int16_t chosen = index >= 0 && index < count ? DlgKindTable[index] : DlgKindTable[0];
  if (NewButtonChosen()) {
    // A new file of the option kind: the folder shown becomes that kind's folder.
    int16_t vol = 0;
    int32_t dir = 0;
    if (chosenOption <= 0 || !emu::InsertDirectory(file, &vol, nullptr, &dir)) return false;
    StoreKindFolder(chosenOption, vol, dir);
    *kind = -1;
    *optionKind = chosenOption;
    return true;
  }
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 pname;
  if (!emu::InsertFile(file, &vol, &dir, pname) || pname[0] > 31) return false;
  StoreKindFolder(chosen, vol, dir);
  char cname[32];
  PNameToC(cname, pname);
  const int16_t dirRef = chosen > 0 && chosen <= kLastFixedDirRef ? chosen : kDefaultDirRef;
  if (MakeFileRef(dirRef, cname, fileRef) != 0) return false;
  *kind = chosen;
  if ((answer & 0x10000) != 0 && chosenOption != 0) *optionKind = chosenOption;
  return true;
}

bool GetLoadedPartDlg(int16_t count, const int16_t* kinds, int16_t* kind, int16_t* fileRef, bool loadedOnly) {
  gLoadedPartOnly = loadedOnly;
  const bool ok = GetFileDlg(count, kinds, 1, kind, fileRef);
  gLoadedPartOnly = false;
  return ok;
}

bool LoadedPartOnly() { return gLoadedPartOnly; }

bool GetKindFileDlg(int16_t kind, int16_t* fileRef) {
  if (fileRef == nullptr) return false;
  DlgKindTable[0] = kind;
  gKindCount = 1;
  static char filter[kFilterRoom];
  filter[0] = '\0';
  int16_t position = 0;
  if (!BuildKindFilter(kind, 1, &position, filter, sizeof filter, false)) return false;
  EndFilter(filter, sizeof filter);
  char title[65];
  LoadText(32203, title, sizeof title, "");
  char file[kPathRoom];
  int16_t index = 0;
  if (!RunOpen(filter, 0, title, 172, file, &index)) return false;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 pname;
  if (!emu::InsertFile(file, &vol, &dir, pname) || pname[0] > 31) return false;
  StoreKindFolder(kind, vol, dir);
  char cname[32];
  PNameToC(cname, pname);
  int16_t made = 0;
  const int16_t dirRef = kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef;
  if (dirRef == kDefaultDirRef) SetDirRefLoc(kDefaultDirRef, vol, dir);
  if (MakeFileRef(dirRef, cname, &made) != 0) return false;
  // The reference the caller held is given up only now that the new one exists.
  if (*fileRef != 0) FreeFileRef(fileRef);
  *fileRef = made;
  return true;
}

namespace {
bool RunOpenDocDlg(int16_t* fileRef, int16_t* kind, bool merge);

// The kinds of the add-on manager's list (as many as the table has room for, two slots kept for the
// entries that follow).
void AppendAddOnKinds(int16_t list, int16_t* n) {
  int16_t count = 0;
  const int16_t* kinds = GetFileDlgServices().addOnKinds(list, &count);
  for (int16_t i = 0; kinds != nullptr && i < count && *n < kDlgKindMax - 2; ++i) DlgKindTable[(*n)++] = kinds[i];
}
}  // namespace

bool GetOpenDocDlg(int16_t* fileRef, int16_t* kind) { return RunOpenDocDlg(fileRef, kind, false); }

// The Open dialog of the Merge command: as the Open dialog's, with its title 32202.
bool GetMergeDocDlg(int16_t* fileRef, int16_t* kind) { return RunOpenDocDlg(fileRef, kind, true); }

namespace {
bool RunOpenDocDlg(int16_t* fileRef, int16_t* kind, bool merge) {
  if (fileRef != nullptr) *fileRef = 0;
  if (fileRef == nullptr || kind == nullptr) return false;
  if (KindClass(gLastOpenKind) == 1) gOpenClass1 = gLastOpenKind;
  else if (KindClass(gOpenClass1) != 1) gOpenClass1 = 7;
  if (KindClass(gLastOpenKind) == 2) gOpenClass2 = gLastOpenKind;
  else if (KindClass(gOpenClass2) != 2) gOpenClass2 = 11;
  int16_t n = 0;
  const FileDlgServices& services = GetFileDlgServices();
  tb::WindowPtr front = services.curWin != nullptr ? services.curWin() : nullptr;
  // A section window merges only what comes in through the clipboard (add-on list 5).
  const bool sectionMerge = merge && front != nullptr && services.winKind != nullptr && services.winKind(front) == 22;
  if (!sectionMerge) {
    DlgKindTable[n++] = gOpenClass1;
    DlgKindTable[n++] = gOpenClass2;
    // The plan module: merged into the plan, or opened as a plan of its own (the 3D window's drawing
    // saved as a plan of lines).
    DlgKindTable[n++] = 20;
    AppendAddOnKinds(4, &n);
  }
  // Merge also takes the clipboard file and the pictures of add-on list 5 (each kind listed once).
  if (merge) {
    int16_t count = 0;
    const int16_t* kinds = services.addOnKinds != nullptr ? services.addOnKinds(5, &count) : nullptr;
    for (int16_t i = 0; kinds != nullptr && i < count && n < kDlgKindMax - 2; ++i) {
      if (std::find(DlgKindTable, DlgKindTable + n, kinds[i]) == DlgKindTable + n) DlgKindTable[n++] = kinds[i];
    }
  }
  DlgKindTable[n++] = kAllPicturesKind;
  DlgKindTable[n++] = kAllFilesKind;
  gKindCount = n;
  static char filter[kFilterRoom];
  int16_t position = AddPlanGroupFilters(filter, sizeof filter);
  const int16_t groups = position;
  if (!BuildKindFilter(gLastOpenKind, n, &position, filter, sizeof filter, true)) return false;
  if (position == 0 && groups >= 2 && KindClass(gLastOpenKind) == 2) position = 1;
  EndFilter(filter, sizeof filter);
  char title[65];
  LoadText(merge ? 32202 : 32201, title, sizeof title, "");
  char file[kPathRoom];
  int16_t index = 0;
  if (!RunOpen(filter, position, title, 172, file, &index)) return false;
  int16_t vol = 0;
  int32_t dir = 0;
  tb::Str63 pname;
  if (!emu::InsertFile(file, &vol, &dir, pname) || pname[0] > 31) return false;
  int16_t chosen = DlgKindTable[kRecognisedKindSlot];
  if (chosen == 0) chosen = index >= 0 && index < n ? DlgKindTable[index] : DlgKindTable[0];
  if (chosen == 7 || chosen == 8) SetDirRefLoc(9, vol, dir);
  if (chosen == 11 || chosen == 13) SetDirRefLoc(15, vol, dir);
  StoreKindFolder(chosen, vol, dir);
  if (KindClass(chosen) == 1) gOpenClass1 = chosen;
  if (KindClass(chosen) == 2) gOpenClass2 = chosen;
  char cname[32];
  PNameToC(cname, pname);
  const int16_t dirRef = chosen > 0 && chosen <= kLastFixedDirRef ? chosen : kDefaultDirRef;
  if (dirRef == kDefaultDirRef) SetDirRefLoc(kDefaultDirRef, vol, dir);
  if (MakeFileRef(dirRef, cname, fileRef) != 0) return false;
  gLastOpenKind = chosen;
  *kind = chosen;
  return true;
}
}  // namespace

bool PutFileDlg(int16_t kind, unsigned char* name, int16_t titleIndex) {
  int16_t chosen = kind;
  return PutFileDlgTmpl(&chosen, name, titleIndex, 174);
}

namespace {

// The Save dialog of one kind (and 67 after 8 or 13, which share its folder) with the name given (the
// current window's name when empty) and title 502/titleIndex.
bool RunOneKindSave(int16_t kind, unsigned char* name, int16_t titleIndex, int16_t templateId, int16_t* kindOut) {
  DlgKindTable[0] = kind;
  int16_t count = 1;
  if (kind == 8 || kind == 13) DlgKindTable[count++] = 67;
  char suggested[32] = "";
  char docTitle[32] = "";
  if (name[0] > 0) {
    std::snprintf(suggested, sizeof suggested, "%s", PathOfPName(name).c_str());
  } else if (tb::WindowPtr cur = GetFileDlgServices().curWin(); cur != nullptr) {
    GetFileDlgServices().winFileName(cur, suggested, docTitle);
  }
  char title[256] = "";
  if (titleIndex > 0 && GetIndStr(title, 502, titleIndex) && title[0] != '\0') title[std::strlen(title) - 1] = ' ';
  return RunSave(count, kind, name, suggested, title, templateId, 0, kindOut);
}

}  // namespace

bool PutFileDlgTmpl(int16_t* kind, unsigned char* name, int16_t titleIndex, int16_t templateId) {
  if (name == nullptr || kind == nullptr) return false;
  return RunOneKindSave(*kind, name, titleIndex, templateId, kind);
}

bool PutPlanDumpDlg(unsigned char* name, int16_t* kind, uint8_t dumpOpts[3]) {
  if (name == nullptr) return false;
  gDumpOpts = dumpOpts;
  const bool ok = RunOneKindSave(37, name, 2, 184, kind);
  gDumpOpts = nullptr;
  return ok;
}

bool PutLibPartDlg(unsigned char* name, int16_t* kind, uint8_t* option) {
  if (name == nullptr) return false;
  // The hook works on a copy, which is kept only when the dialog succeeds.
  uint8_t copy = option != nullptr ? *option : 0;
  gLibPartOption = &copy;
  const bool ok = RunOneKindSave(22, name, 2, 189, kind);
  gLibPartOption = nullptr;
  if (ok && option != nullptr) *option = copy;
  return ok;
}

bool PutPartEditorDlg(tb::WindowPtr window, int16_t docKind, bool offerBinary, unsigned char* name, bool* binary) {
  if (binary != nullptr) *binary = false;
  if (window == nullptr || name == nullptr || docKind <= 0) return false;
  DlgKindTable[0] = docKind;
  char suggested[32] = "", docTitle[32] = "";
  GetFileDlgServices().winFileName(window, suggested, docTitle);
  if (suggested[0] == '\0') std::snprintf(suggested, sizeof suggested, "%s", docTitle);
  // A part whose file carries the older ".esm" extension is offered that filter beside its kind's.
  const char* dot = std::strrchr(suggested, '.');
  const bool esm = dot != nullptr && EqualStrNoCase(dot, ".esm");
  FileDlgHookParam() = offerBinary ? 1 : 0;
  int16_t kind = docKind;
  const bool ok = RunSave(1, docKind, name, suggested, nullptr, 176, 0, &kind, nullptr, esm);
  if (ok && binary != nullptr) *binary = offerBinary && FileDlgHookParam() != 0;
  FileDlgHookParam() = 0;
  return ok;
}

uint8_t PlanShareKind() { return GetFileDlgServices().planShareKind(); }

bool PutPlanFileDlg(unsigned char* name, int16_t* kind) {
  if (name == nullptr) return false;
  const bool member = PlanShareKind() == 'C';
  return RunOneKindSave(member ? 13 : 8, name, member ? 24 : 4, 178, kind);
}

bool PutPictFileDlg(int16_t* kind, unsigned char* name, const int16_t* moreKinds, int16_t moreCount) {
  if (name == nullptr) return false;
  int16_t n = 0;
  for (int16_t k : {50, 54, 52}) DlgKindTable[n++] = k;
  if (GetFileDlgServices().hasJpegLib()) DlgKindTable[n++] = 53;
  for (int16_t i = 0; moreKinds != nullptr && i < moreCount && n < kDlgKindMax; ++i) DlgKindTable[n++] = moreKinds[i];
  char suggested[32] = "";
  char docTitle[32] = "";
  if (tb::WindowPtr cur = GetFileDlgServices().curWin(); cur != nullptr) {
    GetFileDlgServices().winFileName(cur, suggested, docTitle);
  }
  if (name[0] > 0) std::snprintf(suggested, sizeof suggested, "%s", PathOfPName(name).c_str());
  else if (docTitle[0] != '\0') std::snprintf(suggested, sizeof suggested, "%s", docTitle);
  return RunSave(n, gWinAsKind, name, suggested, nullptr, 175, 1, kind);
}

namespace {

// The 3D window's Save As: the kind chosen last, and the library part kind (object, door or window)
// chosen last there.
int16_t g3DSaveKind = 50;
int16_t g3DPartKind = 22;

constexpr int16_t kObjectKind = 22;

bool IsLibPartKind(int16_t kind) { return kind >= 22 && kind <= 24; }

}  // namespace

int16_t Last3DPartKind() { return g3DPartKind; }

int16_t Fill3DSaveKinds(bool noPartKinds) {
  // Kinds that come from the drawing (vector kinds) cannot be written from a shaded image.
  const int32_t mask = GetFileDlgServices().shadedMethod() ? 5 : 7;
  int16_t count = 0;
  const int16_t* kinds = GetFileDlgServices().addOnKinds(1, &count);
  int16_t n = 0;
  auto add = [&n](int16_t k) {
    if (n >= kDlgKindMax || std::find(DlgKindTable, DlgKindTable + n, k) != DlgKindTable + n) return;
    DlgKindTable[n++] = k;
  };
  for (int16_t i = 0; kinds != nullptr && i < count; ++i) {
    const int16_t k = kinds[i];
    if (k <= 0 || (noPartKinds && IsLibPartKind(k))) continue;
    if (GetFileDlgServices().addOnKindAccepts(k, mask)) add(k);
  }
  // The model formats this program writes itself: the model file, the QZL script text of the model
  // and the part made of the window.
  for (int16_t k : {58, 28, 41}) add(k);
  return n;
}

bool Put3DFileDlg(int16_t* kind, unsigned char* name, bool noPartKinds) {
  tb::WindowPtr cur = GetFileDlgServices().curWin();
  const int16_t winKind = cur != nullptr ? GetFileDlgServices().winKind(cur) : 0;
  if ((winKind != 27 && winKind != 28) || name == nullptr) {
    w32::MessageBeep(0);
    return false;
  }
  const bool partsAllowed = GetFileDlgServices().view3DTakesParts(cur);
  const int16_t n = Fill3DSaveKinds(noPartKinds);
  if (n == 0) {
    w32::MessageBeep(0);
    return false;
  }
  // A view that allows no objects does not preselect one.
  int16_t selected = g3DSaveKind;
  if (!partsAllowed && selected == kObjectKind) selected = DlgKindTable[0];
  char suggested[32] = "";
  char docTitle[32] = "";
  GetFileDlgServices().winFileName(cur, suggested, docTitle);
  if (name[0] > 0) std::snprintf(suggested, sizeof suggested, "%s", PathOfPName(name).c_str());
  else if (docTitle[0] != '\0') std::snprintf(suggested, sizeof suggested, "%s", docTitle);
  // The hook refuses the object kind while the parameter is 0.
  FileDlgHookParam() = partsAllowed ? 1 : 0;
  int16_t chosen = 0;
  const bool ok = RunSave(n, selected, name, suggested, nullptr, 175, 2, &chosen);
  FileDlgHookParam() = 0;
  if (!ok) return false;
  g3DSaveKind = chosen;
  if (IsLibPartKind(chosen)) g3DPartKind = chosen;
  if (kind != nullptr) *kind = chosen;
  return true;
}

namespace {

// The kind each calculation window kind chose last (the first of its list at start).
int16_t gCalcKind23 = 36, gCalcKind37 = 34, gCalcKind38 = 34;

}  // namespace

bool PutCalcListDlg(tb::WindowPtr window, int16_t* kind, unsigned char* name) {
  const int16_t winKind = window != nullptr ? GetFileDlgServices().winKind(window) : 0;
  int16_t* remembered = winKind == 23 ? &gCalcKind23 : winKind == 37 ? &gCalcKind37 : winKind == 38 ? &gCalcKind38 : nullptr;
  if (remembered == nullptr || name == nullptr) {
    w32::MessageBeep(0);
    return false;
  }
  // The area calculation's RTF document comes first: it is the format the window's own writer makes.
  int16_t n = 0;
  if (winKind == 23) {
    for (int16_t k : {36, 19, 32}) DlgKindTable[n++] = k;
  } else {
    for (int16_t k : {34, 37, 35}) DlgKindTable[n++] = k;
  }
  char suggested[32] = "";
  char docTitle[32] = "";
  GetFileDlgServices().winFileName(window, suggested, docTitle);
  if (docTitle[0] != '\0') std::snprintf(suggested, sizeof suggested, "%s", docTitle);
  int16_t chosen = 0;
  if (!RunSave(n, *remembered, name, suggested, nullptr, 175, 1, &chosen)) return false;
  *remembered = chosen;
  if (kind != nullptr) *kind = chosen;
  return true;
}

bool PutWinAsDlg(tb::WindowPtr window, int16_t* kind, unsigned char* name, uint8_t* pqOption) {
  if (window == nullptr || name == nullptr) {
    w32::MessageBeep(0);
    return false;
  }
  // The plan's formats (11 the archive plan with its library files), the Pagemonde drawing of the
  // window (32) and the formats the add-ons write.
  int16_t n = 0;
  for (int16_t k : {7, 11, 66, 28, 32, 50, 54, 52}) DlgKindTable[n++] = k;
  AppendAddOnKinds(6, &n);
  char suggested[32] = "";
  char docTitle[32] = "";
  const bool current = window == GetFileDlgServices().curWin();
  if (current) {
    GetFileDlgServices().winFileName(window, suggested, docTitle);
    if (docTitle[0] != '\0') std::snprintf(suggested, sizeof suggested, "%s", docTitle);
  } else {
    // Another window (the plan behind a section window): its default name, which then follows the kind.
    GetDefaultSaveName(0, gWinAsKind, nullptr, suggested, true, window);
    SetSaveDefaultNameWindow(window);
  }
  // The hook works on a copy of the drawing option, which is kept only when the dialog succeeds.
  uint8_t copy = pqOption != nullptr ? *pqOption : 1;
  gPQOption = pqOption != nullptr ? &copy : nullptr;
  const bool ok = RunSave(n, gWinAsKind, name, suggested, nullptr, 175, 1, kind);
  gPQOption = nullptr;
  SetSaveDefaultNameWindow(nullptr);
  if (ok && pqOption != nullptr) *pqOption = copy;
  return ok;
}

bool PutKindOutput(int16_t kind, unsigned char* name, bool folderOnly) {
  if (name == nullptr) return false;
  if (!folderOnly && !IsFolderOutputKind(kind)) {
    name[0] = 0;
    return PutFileDlg(kind, name, 14);
  }
  char kindName[64] = "";
  char ext[16] = "";
  GetFileKindInfo(kind, kindName, nullptr, nullptr, nullptr, nullptr);
  GetFileKindExt(kind, ext);
  // The browser starts in the kind's folder; a new output folder is made beside the last one, so
  // without folderOnly it starts in the parent of that folder.
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef, &vol, &dir);
  int32_t parent = 0;
  if (!folderOnly && dir != 0 && GetParentDirID(vol, dir, &parent) == 0 && parent != 0) dir = parent;
  char path[kPathRoom] = "";
  if (dir == 0 || !emu::GetDirectory(vol, dir, path) || IsShunnedFolder(path)) {
    std::snprintf(path, sizeof path, "%s", FirstDialogFolder().c_str());
  }
  // The document whose output it is: the 3D window's, else the plan's.
  char docName[32] = "";
  char docTitle[32] = "";
  tb::WindowPtr doc = GetFileDlgServices().findWin(27);
  if (doc == nullptr) doc = GetFileDlgServices().findWin(20);
  if (doc != nullptr) GetFileDlgServices().winFileName(doc, docName, docTitle);
  StripExt(docName);
  char chosen[32] = "";
  SetBrowseFolderModes(false, true, true);
  const std::string suffix = std::string(" ") + kindName;
  if (!BrowseFolderDlg(folderOnly ? 32209 : 32210, suffix.c_str(), path, chosen)) return false;
  std::string result = path;
  if (!folderOnly) {
    char series[32] = "";
    GetIndStr(series, 529, 5);
    if (result.empty() || result.back() != '\\') result += '\\';
    result += std::string(docName) + series + ext;
  }
  if (result.size() >= kPathRoom) return false;
  char out[32];
  if (!SplitChosen(result.c_str(), &vol, &dir, out)) return false;
  StoreKindFolder(kind, vol, dir);
  std::snprintf(gLastSavedTitle, sizeof gLastSavedTitle, "%s", docName);
  ToPName(out, name);
  return true;
}

bool PutMenuKindDlg(int16_t* kind, char* name, int16_t* item) {
  if (name == nullptr) return false;
  bool release = false;
  tb::MenuHandle formats = FormatsMenu(&release);
  const int16_t n = formats != nullptr ? tb::CountMItems(formats) : 0;
  ReleaseFormatsMenu(formats, release);
  if (n < 1 || n > kDlgKindMax) return false;
  for (int16_t i = 0; i < n; ++i) DlgKindTable[i] = kMenuFormatKind;
  char suggested[32] = "";
  char docTitle[32] = "";
  if (tb::WindowPtr cur = GetFileDlgServices().curWin(); cur != nullptr) {
    GetFileDlgServices().winFileName(cur, suggested, docTitle);
  }
  char title[256] = "";
  if (GetIndStr(title, 502, 7) && title[0] != '\0') title[std::strlen(title) - 1] = ' ';
  unsigned char pname[64] = {};
  int16_t index = 0;
  if (!RunSave(n, kMenuFormatKind, pname, suggested, title, 175, 1, kind, &index)) return false;
  PNameToC(name, pname);
  if (item != nullptr) *item = index;
  return true;
}
