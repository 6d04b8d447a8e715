/*
 * Decides which document is shown when the program starts and gets the plan window, the library
 * and the menus ready around it. The start-up choice lives in one handle, gChoice, and is used
 * only while its block has exactly the expected size. OpenStartDocument first checks that record,
 * then considers in turn the plan of an interrupted run, a plan handed over, the stored or dialog
 * choice, and other documents. The open calls get a name and a kind but no folder, so the folder
 * is set through SetDirRefLoc beforehand. UpdMenusAtStart comes last, because it ends the start-up
 * state.
 */
#include "shell/app/start_document.h"

#include <cmath>
#include <cstring>

#include "library/editor/lib_part_open.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/handle_utils.h"
#include "base/layer_states.h"
#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "base/startup_services.h"
#include "base/string_lists.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/plan_read_state.h"
#include "database/record_store.h"
#include "database/shell_services.h"
#include "dialogs/files/folder_dialogs.h"
#include "dialogs/start_doc_dlg.h"
#include "library/lib_load.h"
#include "library/loaded_lib.h"
#include "planfile/plan_open.h"
#include "planfile/plan_services.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "shell/app/app_main.h"
#include "shell/app/commands/file_menu.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/view3d_settings.h"
#include "settings/work_prefs.h"
#include "shell/menu_state.h"
#include "shell/run_state.h"
#include "shell/story_menu_items.h"
#include "shell/temp_folder.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/loop_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kLayerCombMenuId = 140;
constexpr int16_t kPlanWinKind = 20;
constexpr int16_t kPlanFolderRef = 7;
constexpr int16_t kArchiveFolderRef = 11;
constexpr int16_t kWorkFolderRef = 1;
constexpr int16_t kFolderNameList = 707;
constexpr int16_t kDefaultLibItem = 4;
constexpr double kMaxZoomBox = 1000.0;
constexpr double kMinZoomBox = 0.5;
constexpr double kDefaultZoomHalf = 30.0;

// Owned here. StartChoiceRecord hands out the handle itself, so code elsewhere can change or
// resize the block; the functions below therefore check it again before reading.
tb::Handle gChoice = nullptr;

// The plan kinds a document handed over at start opens as the plan.
bool IsPlanKind(int16_t kind) {
  switch (kind) {
    case 7: case 8: case 9: case 68: case 69: case 11: case 13: case 15: return true;
    default: return false;
  }
}

// Copies the bytes out instead of casting the pointer, so a field may lie at an unaligned offset.
// The caller must keep the whole field within the record.
template <typename T>
T FieldAt(const uint8_t* rec, size_t at) {
  T v{};
  std::memcpy(&v, rec + at, sizeof v);
  return v;
}

template <typename T>
void PutField(uint8_t* rec, size_t at, T v) {
  std::memcpy(rec + at, &v, sizeof v);
}

// Clears the field first, so no rest of a longer old text stays in the stored record. At most size
// - 1 bytes are copied, which leaves a terminating zero; size must be at least 1.
void PutText(uint8_t* rec, size_t at, size_t size, const std::string& text) {
  std::memset(rec + at, 0, size);
  std::memcpy(rec + at, text.data(), std::min(text.size(), size - 1));
}

bool ChoiceRecordWhole() { return gChoice != nullptr && tb::GetHandleSize(gChoice) == kStartChoiceSize; }

// Builds a Pascal string: the length byte, then at most 63 characters without a terminator. The
// out buffer therefore needs 64 bytes.
void PStrOf(const char* text, unsigned char* out) {
  const size_t n = std::min<size_t>(std::strlen(text), 63);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// Written as a negated range test so that NaN, which fails both comparisons, counts as bad too.
bool BadZoomSize(double d) { return !(d >= kMinZoomBox && d <= kMaxZoomBox); }

}  // namespace

// Frees an earlier record first, so a second call does not leak it, but a handle fetched before
// through StartChoiceRecord is then no longer valid.
bool NewStartChoiceRecord() {
  KillHandle(&gChoice);
  return NewHandleClearErr(&gChoice, kStartChoiceSize) == 0;
}

void DisposeStartChoiceRecord() { KillHandle(&gChoice); }
tb::Handle StartChoiceRecord() { return gChoice; }

// Gives 0, the same value as the choice of a new plan, when the record is missing or has the wrong
// size.
int16_t GetStartChoice() {
  return ChoiceRecordWhole() ? FieldAt<int16_t>(reinterpret_cast<uint8_t*>(*gChoice), kChoiceKind) : 0;
}
int16_t GetStartChoiceFileKind() {
  return ChoiceRecordWhole() ? FieldAt<int16_t>(reinterpret_cast<uint8_t*>(*gChoice), kChoiceFileKind) : 0;
}
std::string GetStartChoiceFileName() {
  return ChoiceRecordWhole() ? ChoiceFieldText(reinterpret_cast<uint8_t*>(*gChoice), kChoiceFileName, kChoiceNameBytes) : "";
}
std::string GetStartChoiceUserName() {
  return ChoiceRecordWhole() ? ChoiceFieldText(reinterpret_cast<uint8_t*>(*gChoice), kChoiceUserName, kChoiceNameBytes) : "";
}

void SetLastSignInName(const char* name) {
  if (!ChoiceRecordWhole() || name == nullptr) return;
  // The length is bounded before the string is built, so a name without a terminator in its first
  // kChoiceNameBytes - 1 bytes is not read further.
  PutText(reinterpret_cast<uint8_t*>(*gChoice), kChoiceUserName, kChoiceNameBytes,
          std::string(name, strnlen(name, kChoiceNameBytes - 1)));
}

// Works on a local copy and writes it back in one go at the end, after checking the handle again,
// so the calls in between never see a half-updated record.
void ValidateStartChoice() {
  if (!ChoiceRecordWhole()) return;
  // The record may come from a damaged preferences file: every text is read within its field.
  uint8_t rec[kStartChoiceSize];
  std::memcpy(rec, *gChoice, sizeof rec);
  if (ChoiceFieldText(rec, kChoiceUserName, kChoiceNameBytes).empty()) {
    char user[32] = {};
    GetUserName31(user);
    PutText(rec, kChoiceUserName, kChoiceNameBytes, user);
  }
  const std::string path = ChoiceFieldText(rec, kChoicePath, kChoicePathSize);
  int16_t volume = FieldAt<int16_t>(rec, kChoiceVolume);
  int32_t folderId = FieldAt<int32_t>(rec, kChoiceFolderId);
  std::string name = ChoiceFieldText(rec, kChoiceFileName, kChoiceNameBytes);
  // A stored path overrides the stored volume, folder and name. If it does not resolve, the name
  // stays empty, kind stays 0 and the last plan is forgotten below.
  if (!path.empty()) {
    name.clear();
    volume = 0;
    folderId = 0;
    tb::Str255 resolved{};
    if (emu::InsertFile(path.c_str(), &volume, &folderId, resolved)) {
      name.assign(reinterpret_cast<const char*>(resolved + 1), std::min<size_t>(resolved[0], kChoiceNameBytes - 1));
    }
  }
  int16_t kind = 0;
  if (!name.empty()) {
    unsigned char pname[64];
    PStrOf(name.c_str(), pname);
    tb::FInfo info{};
    if (tb::HGetFInfo(volume, folderId, pname, &info) == tb::noErr) {
      // Several file kinds are folded into two: 7, 9 and 68 become 7, while 11 and 15 become 11. A
      // file matching neither group keeps kind 0 and is dropped.
      if (FindFileKindOf(name.c_str(), static_cast<int32_t>(info.fdType), 7, 9, 68, 0, 0, 0) != 0) kind = 7;
      else if (FindFileKindOf(name.c_str(), static_cast<int32_t>(info.fdType), 11, 15, 0, 0, 0, 0) != 0) kind = 11;
    }
    if (kind != 0) {
      char full[1024] = {};
      char otherUser[64] = {};
      if (GetSaveFilePath(volume, folderId, pname, nullptr, full) || IsInUseByOther(volume, folderId, pname, otherUser)) {
        kind = 0;
      }
    }
  }
  // Kind 0 is the mark for "no last plan"; OpenStartDocument tests this field before it takes
  // choice 1. Name, path and location are cleared with it so that they never disagree with the
  // kind.
  PutField<int16_t>(rec, kChoiceFileKind, kind);
  if (kind == 0) {
    PutText(rec, kChoiceFileName, kChoiceNameBytes, "");
    PutText(rec, kChoicePath, kChoicePathSize, "");
    PutField<int16_t>(rec, kChoiceVolume, 0);
    PutField<int32_t>(rec, kChoiceFolderId, 0);
  } else {
    PutText(rec, kChoiceFileName, kChoiceNameBytes, name);
    PutField<int16_t>(rec, kChoiceVolume, volume);
    PutField<int32_t>(rec, kChoiceFolderId, folderId);
    SetDirRefLoc(kind, volume, folderId);
  }
  if (ChoiceRecordWhole()) std::memcpy(*gChoice, rec, sizeof rec);
}

// Leaves the record untouched unless both name and path fit their fields with a terminator. A cut
// path would lead to another file or to none at the next start.
void NoteLastPlan() {
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char pname[256] = {};
  if (plan == nullptr || !ChoiceRecordWhole() || !GetWinDocSpec(plan, &volume, &folderId, pname) || pname[0] == 0 ||
      pname[0] >= kChoiceNameBytes) {
    return;
  }
  char full[1024] = {};
  if (GetSaveFilePath(volume, folderId, pname, nullptr, full) || std::strlen(full) >= kChoicePathSize) return;
  uint8_t* rec = reinterpret_cast<uint8_t*>(*gChoice);
  PutText(rec, kChoiceFileName, kChoiceNameBytes, std::string(reinterpret_cast<const char*>(pname + 1), pname[0]));
  PutText(rec, kChoicePath, kChoicePathSize, full);
  // The kind is found again from the file at the next start.
  PutField<int16_t>(rec, kChoiceFileKind, kPlanFolderRef);
  PutField<int16_t>(rec, kChoiceVolume, volume);
  PutField<int32_t>(rec, kChoiceFolderId, folderId);
}

// ResetDocState works on the live state, so the window's context has to be loaded before it runs.
// If another window was current, its context is stored first and loaded again at the end, after
// the plan window's new state has been stored.
void ShowStartPlanWin(tb::WindowPtr window) {
  if (window == nullptr) return;
  tb::WindowPtr current = CurWin();
  if (current != nullptr && current != window) StoreWinContext(current);
  LoadWinContext(window, true);
  ResetDocState();
  ShowHideWin(window, true);
  if (current != nullptr && current != window) {
    StoreWinContext(window);
    LoadWinContext(current, true);
  }
}

// The window is shown with an empty plan first, so without a name the user still gets a usable
// plan.
void OpenStartPlan(tb::WindowPtr window, int16_t kind, int16_t volume, int32_t folderId, const char* name) {
  ShowStartPlanWin(window);
  if (name == nullptr || name[0] == '\0') return;
  SetDirRefLoc(kind, volume, folderId);
  unsigned char pname[64];
  PStrOf(name, pname);
  OpenPlanFile(true, pname, kind);
}

// Kinds 22 to 28 and 70 to 74 open as library parts and end here even when the name is empty. For
// other kinds elemKind picks an element data window, and a value not listed opens nothing.
void OpenStartOther(int16_t kind, int16_t elemKind, int16_t volume, int32_t folderId, const char* name) {
  if (elemKind == 0 && kind > 0 && !IsPlanKind(kind)) SetDirRefLoc(kind, volume, folderId);
  if ((kind >= 22 && kind <= 28) || (kind >= 70 && kind <= 74)) {
    if (name != nullptr && name[0] != '\0') OpenLibPartCmd(name, kind, true);
    return;
  }
  switch (elemKind) {
    case 3: case 4: case 9: case 10: case 11: case 20: OpenElemDataWin(elemKind, 0, 0, 0); break;
    default: break;
  }
}

void NewStartPlan(tb::WindowPtr window) {
  if (window == nullptr) return;
  ResetDocState();
  ShowHideWin(window, true);
  ActivateWin(window, false);
}

bool UseDefaultLibFolder() {
  char name[256] = {};
  if (!GetIndStr(name, kFolderNameList, kDefaultLibItem) || name[0] == '\0') return false;
  // Limits the folder name to 31 characters.
  name[31] = '\0';
  int16_t dirRef = 0;
  if (OpenSubDirRef(kDefaultDirRef, name, &dirRef) != 0 || dirRef == 0) return false;
  int16_t volume = 0;
  int32_t folderId = 0;
  // The directory reference is needed only to learn the location, which is read before the
  // reference is given back.
  GetDirRefLoc(dirRef, &volume, &folderId);
  FreeDirRef(dirRef);
  tb::Handle list = NewDirList();
  if (list == nullptr) return false;
  bool loaded = false;
  if (AddDirListItem(list, 0, folderId, volume, name) >= 0) {
    ResolveDirList(list);
    int32_t total = 0;
    // The list holds just the one folder added above, so a count of 1 means that the folder
    // exists; otherwise nothing is loaded.
    if (CountDirListAliases(list, &total) == 1) {
      LoadLibraries(list);
      loaded = true;
    }
  }
  tb::DisposeHandle(list);
  return loaded;
}

// With three named folders, three found load directly and two found bring up the dialog. If none
// is found, the default folder is tried first and the dialog comes only when that fails.
void CheckLibFolders() {
  // The start loaded the library of the preferences' folders (or of the default folder) already.
  if (IsLibLoaded()) return;
  tb::Handle list = *LibraryFolderListVar();
  int32_t total = 0;
  const int32_t existing = list != nullptr ? CountDirListAliases(list, &total) : 0;
  if (total > 0 && existing == total) {
    LoadLibraries(list);
    return;
  }
  if (existing > 0 || (total > 0 && !UseDefaultLibFolder())) {
    // Named folders are gone: the user says where the library is now.
    if (ChooseLibFolders(1, list, nullptr) == 2) LoadLibraries(nullptr);
    return;
  }
  // No folder was ever named: the default folder when there is one; a program without a library
  // works on (a library can be chosen later from the File menu).
  if (total == 0) UseDefaultLibFolder();
}

void ResetDocState() {
  ResetCohortixInfo();
  Box zoom = LiveZoomTop();
  const double w = zoom.xMax - zoom.xMin;
  const double h = zoom.yMax - zoom.yMin;
  // A width or height outside 0.5 to 1000 is replaced by a box of 60 by 60 around the origin. It
  // is fitted to the plan window only when that has a drawing area of some size.
  if (BadZoomSize(w) || BadZoomSize(h)) {
    zoom = Box{-kDefaultZoomHalf, -kDefaultZoomHalf, kDefaultZoomHalf, kDefaultZoomHalf};
    tb::WindowPtr plan = FindWin(kPlanWinKind);
    tb::Rect draw{};
    if (plan != nullptr) GetWinDrawRectOf(plan, &draw);
    if (draw.right > draw.left && draw.bottom > draw.top) FitBoxToRect(&zoom, &draw);
    SetShownRect(zoom);
  }
  // An empty plan has one camera path, the current set, for the camera tool to place cameras in.
  if (GetElemCount(kCamSetType, nullptr, false) == 0) NewCamSet(0);
  // Its elements get unique ids from 1 on, as in a plan made by File > New (a counter of 0 hands out
  // none). A plan read afterwards brings its own counter.
  if (GetUnIdCounter() == 0) SetUnIdCounter(1);
}

// "A0090" shows the steps: the digits begin at index 1, the zeros are skipped up to the 9 at index
// 3, and "A00" plus "1" gives "A001". The width of the number is thus not kept.
std::string ResetTrailingNumber(const std::string& text) {
  if (text.empty()) return "1";
  size_t digits = text.size();
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  if (digits == text.size()) return text;
  // Leading zeros of the number stay as long as a digit follows them.
  size_t first = digits;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  if (text[first] == '0') return text;  // the number is all zeros
  return text.substr(0, first) + "1";
}

// The record is checked before anything else, since the choice made below relies on its file kind
// being up to date.
void OpenStartDocument(int16_t kind, int16_t elemKind, const tb::FSSpec* spec) {
  ValidateStartChoice();
  tb::WindowPtr window = FindWin(kPlanWinKind);
  if (RecoveryPending()) {
    // The plan of the interrupted run, from its safety copy in the temporary folder (which this run
    // took over); the documents handed over are not opened.
    ShowStartPlanWin(window);
    const TempFolderRec folder = TempFolder();
    SetDirRefLoc(kPlanFolderRef, folder.vRefNum, folder.dirID);
    tb::Str255 name;
    GetGlobalTempName(name);
    // The recovery flag is set only around this one open, so that later opens count as ordinary
    // ones. ClearRecovery follows once the attempt is over.
    SetPlanRecoveryOpen(true);
    OpenPlanFile(false, name, kPlanFolderRef);
    SetPlanRecoveryOpen(false);
    ClearRecovery();
    return;
  }
  char name[64] = {};
  int16_t volume = 0;
  int32_t folderId = 0;
  if (spec != nullptr) {
    // At most 63 characters are taken; the zero-filled buffer supplies the terminator.
    const size_t n = std::min<size_t>(spec->name[0], sizeof name - 1);
    std::memcpy(name, spec->name + 1, n);
    volume = spec->vRefNum;
    folderId = spec->parID;
  }
  if (IsPlanKind(kind)) {
    OpenStartPlan(window, kind, volume, folderId, name);
    return;
  }
  if (kind == -1 && elemKind == 0) {
    // The user confirms or changes the choice in the start-up document dialog; Cancel starts with a
    // new plan. A user who asked not to be asked gets the choice made last time.
    int16_t choice = 0;
    // With skipStartDialog set, the dialog call is not reached. When the dialog returns false,
    // choice stays 0, which means a new plan.
    if (WorkPrefs().skipStartDialog != 0 || DoStartDocDlg(gChoice)) choice = GetStartChoice();
    if (choice < 0 || choice > 3) choice = 0;
    // Fetched after the dialog, which was given the handle and may have changed the record.
    const uint8_t* rec = ChoiceRecordWhole() ? reinterpret_cast<const uint8_t*>(*gChoice) : nullptr;
    // Choice 1 with file kind 0, for instance when the last plan has been deleted, becomes 0 and
    // starts a new plan.
    if (choice == 1 && (rec == nullptr || FieldAt<int16_t>(rec, kChoiceFileKind) == 0)) choice = 0;
    switch (choice) {
      case 1: {
        const std::string last = ChoiceFieldText(rec, kChoiceFileName, kChoiceNameBytes);
        OpenStartPlan(window, FieldAt<int16_t>(rec, kChoiceFileKind), FieldAt<int16_t>(rec, kChoiceVolume),
                      FieldAt<int32_t>(rec, kChoiceFolderId), last.c_str());
        break;
      }
      case 2:
        ShowStartPlanWin(window);
        OpenSharedProjectCmd(0);
        break;
      case 3:
        ShowStartPlanWin(window);
        OpenDocumentCmd(true);
        break;
      default:
        NewStartPlan(window);
        break;
    }
    CheckLibFolders();
    return;
  }
  // The plan window and the library come first, so a library part or element window opens on top
  // of a finished start state.
  ShowStartPlanWin(window);
  CheckLibFolders();
  OpenStartOther(kind, elemKind, volume, folderId, name);
}

void UpdMenusAtStart() {
  // Lets every event type through, including key-up events, which the classic Toolbox masks out by
  // default.
  tb::SetEventMask(0xFFFF);
  // The menus that list the plan's layer combinations and stories.
  SetLayerComboMenu(tb::GetMenuHandle(kLayerCombMenuId));
  RebuildLayerComboMenu();
  Init3DViewSettings();
  BuildStoryMenu();
  UpdMenusForWindow(false);
  // Kept last, so that the menu work above still runs in the start-up state.
  SetStartupRunning(false);
}
