#include "windows/save_contents.h"

#include <cstring>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "base/standin_calls.h"
#include "dialogs/files/file_dialogs.h"
#include "shell/editor_hooks.h"
#include "windows/crit_win.h"
#include "windows/doc_titles.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

bool SavesNothing(int16_t kind) {
  return kind <= 2 || kind == 21 || kind == 23 || kind == 24 || kind == 28 || kind == 39 ||
         (kind >= 45 && kind <= 49) || kind == 51 || kind == 57;
}

// The writers of window kinds other than the plan: the criteria windows write their files; the
// picture, text, listing and library part windows have no saving of their own yet: each notes its
// call and fails.
bool SaveOtherKind(tb::WindowPtr window, int16_t winKind) {
  if (winKind >= 52 && winKind <= 56) return SaveCritWin(window);
  RecordStandInCall("SaveWinContents", winKind);
  (void)window;
  return false;
}

}  // namespace

bool SaveToKnownFile(tb::WindowPtr window, int16_t kind, const char* name) {
  int16_t docKind = 0;
  if (!GetWinDocInfo(window, &docKind) || docKind < 0) return false;
  switch (kind) {
    case 50: case 20: case 27: case 35: case 42: case 36: case 44: case 30: case 31: case 43: case 41: break;
    default: return false;
  }
  int16_t vol = 0;
  int32_t dir = 0;
  unsigned char pname[64];
  if (!GetWinDocSpec(window, &vol, &dir, pname)) return false;
  if (name != nullptr && name[0] != '\0') {
    const size_t n = std::min<size_t>(std::strlen(name), 31);
    pname[0] = static_cast<unsigned char>(n);
    std::memcpy(pname + 1, name, n);
  }
  if (GetSaveFilePath(vol, dir, pname, nullptr, nullptr)) return false;
  return kind == 20 || kind == 27 || kind == 30 || kind == 31 || kind == 50;
}

bool SaveWinContents(tb::WindowPtr window, bool saveAs, int16_t kind, int16_t mode, int32_t) {
  const int16_t winKind = GetWinKind(window);
  if (window == nullptr || SavesNothing(winKind)) return false;
  (void)mode;
  if (winKind != 20) return SaveOtherKind(window, winKind);
  char fileName[32] = "", title[32] = "";
  GetWinFileName(window, fileName, title);
  const int16_t docKind = kind > 0 ? kind : GetWinDocKind(window);
  bool hasFile2 = false;
  int16_t vol = 0;
  int32_t dir = 0;
  unsigned char pname[64] = {};
  if (!saveAs && GetWinDocFlags(window, &hasFile2) && SaveToKnownFile(window, winKind, nullptr)) {
    if (!GetWinDocSpec(window, &vol, &dir, pname)) return false;
  } else {
    const size_t n = std::min<size_t>(std::strlen(fileName), 31);
    pname[0] = static_cast<unsigned char>(n);
    std::memcpy(pname + 1, fileName, n);
    if (!PutFileDlg(docKind, pname, docKind == 11 ? 23 : 2)) return false;
    GetDirRefLoc(docKind > 0 && docKind <= kLastFixedDirRef ? docKind : kDefaultDirRef, &vol, &dir);
  }
  if (!GetEditorHooks().savePlanFile(window, vol, dir, pname, docKind)) return false;
  AddRecentFile(docKind, pname);
  ClearWinChanged(window);
  return true;
}
