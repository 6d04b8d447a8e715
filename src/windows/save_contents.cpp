#include "windows/save_contents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "platform/toolbox/memory.h"
#include "shell/editor_hooks.h"
#include "windows/crit_win.h"
#include "windows/doc_titles.h"
#include "windows/text_win_cmds.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace {

LibPartSaveTarget gLibPartTarget = nullptr;
LibPartSaveProc gLibPartSave = nullptr;

bool SavesNothing(int16_t kind) {
  return kind <= 2 || kind == 21 || kind == 23 || kind == 24 || kind == 28 || kind == 39 ||
         (kind >= 45 && kind <= 49) || kind == 51 || kind == 57;
}

// The text and listing windows, written as text files.
bool IsTextSaveKind(int16_t kind) { return (kind >= 35 && kind <= 38) || (kind >= 40 && kind <= 44); }

// The title of the Save dialog of a text window kind: an item of list 502, 0 for the default title.
int16_t TextSaveTitle(int16_t kind) {
  switch (kind) {
    case 35: return 11;
    case 36: case 37: case 38: return 3;
    case 40: return 25;
    case 42: return 12;
    case 44: return 5;
    default: return 0;
  }
}

void ToPName(const char* c, unsigned char* p) {
  const size_t n = std::min<size_t>(std::strlen(c), 31);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, c, n);
}

// Save and Save As of a text or listing window: the known file without a dialog (unless Save As),
// else the name chosen in the Save dialog of the window's document kind; then the document record
// follows the file.
bool SaveTextKindWin(tb::WindowPtr window, bool saveAs, int16_t winKind) {
  char fileName[32] = "", title[32] = "";
  GetWinFileName(window, fileName, title);
  const int16_t docKind = GetWinDocKind(window);
  int16_t vol = 0;
  int32_t dir = 0;
  unsigned char pname[64] = {};
  bool hasFile2 = false;
  if (!saveAs && GetWinDocFlags(window, &hasFile2) && SaveToKnownFile(window, winKind, nullptr)) {
    if (!GetWinDocSpec(window, &vol, &dir, pname)) return false;
  } else {
    ToPName(fileName[0] != '\0' ? fileName : title, pname);
    if (!PutFileDlg(docKind, pname, TextSaveTitle(winKind))) return false;
    GetDirRefLoc(docKind > 0 && docKind <= kLastFixedDirRef ? docKind : kDefaultDirRef, &vol, &dir);
  }
  if (!SaveTextWin(winKind, window, vol, dir, pname)) return false;
  ClearWinChanged(window);
  char saved[32];
  PStrToCName31(saved, pname);
  // The listings keep their titles; the others are named after the file, without its extension.
  std::string newTitle = saved;
  if (const size_t dot = newTitle.find_last_of('.'); dot != std::string::npos && dot > 0) newTitle.resize(dot);
  SetWinDocTitle(window, saved, winKind == 37 || winKind == 38 ? title : newTitle.c_str());
  UpdWinDocSpec(window, false);
  return true;
}

constexpr int16_t kCancelled = -2222;
constexpr int16_t kNoPicture = -1111;

bool IsImageWinKind(int16_t kind) { return kind == 27 || kind == 28 || kind == 30 || kind == 31; }

// The picture the window's file is written from: its stored image (made = false), else a picture of
// what it shows made for the purpose (made = true); nil when there is neither.
tb::Handle PictureOfWin(tb::WindowPtr window, bool* made) {
  *made = false;
  if (tb::Handle image = GetWinImage(window); image != nullptr) return image;
  tb::PicHandle picture = GetEditorHooks().winPicture(window);
  *made = picture != nullptr;
  return reinterpret_cast<tb::Handle>(picture);
}

bool SaveWinPicture(int16_t kind, tb::WindowPtr window, const unsigned char* name) {
  if (window == nullptr || name == nullptr || name[0] == 0) return false;
  const char letter = PictKindLetter(kind);
  bool made = false;
  // A 3D window is saved as the window pictures choose (its stored image or its vector drawing).
  const int16_t winKind = GetWinKind(window);
  tb::Handle picture = winKind == 27 || winKind == 28 ? GetEditorHooks().view3DPicture(window, &made) : nullptr;
  if (picture == nullptr) picture = PictureOfWin(window, &made);
  SetPictExportSettings(PictSaveDepth(), PictSaveFlag() ? 1 : 0);
  const int16_t err = SafeSaveKind(kind, name, [&](int16_t, int16_t ref) -> int16_t {
    if (letter == 0 || picture == nullptr) return kNoPicture;
    return WritePictFile(ref, letter, nullptr, picture);
  });
  if (made) tb::DisposeHandle(picture);
  else if (picture != nullptr) RestoreWinImageState(picture);
  return err == 0;
}

bool IsPictFileKind(int16_t kind) { return PictKindLetter(kind) != 0; }

// The writers of window kinds other than the plan, the texts and the pictures: the criteria windows
// write their files; any other kind is noted and fails.
bool SaveOtherKind(tb::WindowPtr window, int16_t winKind) {
  if (winKind >= 52 && winKind <= 56) return SaveCritWin(window);
  RecordStandInCall("SaveWinContents", winKind);
  (void)window;
  return false;
}

}  // namespace

int16_t SafeSaveKind(int16_t kind, const unsigned char* name, const SaveWriter& writer) {
  char cname[32];
  PStrToCName31(cname, name);
  int16_t ref = 0;
  const int16_t dirRef = kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef;
  int16_t err = CreateSaveFileRef(dirRef, cname, &ref);
  if (err == 0) {
    err = writer(kind, ref);
    if (err == 0) err = GetFileRefErr(ref, false);
  }
  if (err == 0) {
    // The library part kinds' writers set type and creator themselves; the file is put in place all
    // the same.
    int32_t creator = 0, type = 0;
    if (kind < 22 || kind > 24) GetFileKindInfo(kind, nullptr, nullptr, &creator, &type, nullptr);
    err = FinishSaveFileRef(ref, creator, type);
    if (err == 0) {
      FreeFileRef(&ref);
      return 0;
    }
  }
  if (ref != 0) DeleteFileRef(&ref);
  if (err != kCancelled) ErrorAlertFile(709, 7, err, cname);
  return err;
}

bool SavePictWin(int16_t kind, tb::WindowPtr window, const unsigned char* name) {
  return SaveWinPicture(kind, window, name);
}

bool Save3DWinImage(tb::WindowPtr window, const unsigned char* name, int16_t kind) {
  return SaveWinPicture(kind, window, name);
}

bool SaveImageWinAs(tb::WindowPtr window) { return SaveImageWinAs(window, nullptr, 0, SaveWriter()); }

bool SaveImageWinAs(tb::WindowPtr window, const int16_t* moreKinds, int16_t moreCount, const SaveWriter& moreWriter,
                    int16_t* savedKind, unsigned char* savedName) {
  const int16_t winKind = GetWinKind(window);
  if (window == nullptr || !IsImageWinKind(winKind)) return false;
  char fileName[32] = "", title[32] = "";
  GetWinFileName(window, fileName, title);
  unsigned char pname[64] = {};
  // A 3D window proposes its title's document part (before " : "), a picture window its file.
  std::string proposal = fileName[0] != '\0' && winKind >= 30 ? fileName : title;
  if (const size_t sep = proposal.find(" : "); sep != std::string::npos) proposal.resize(sep);
  ToPName(proposal.c_str(), pname);
  int16_t kind = 0;
  if (!PutPictFileDlg(&kind, pname, moreKinds, moreCount)) return false;
  if (moreKinds != nullptr && std::find(moreKinds, moreKinds + moreCount, kind) != moreKinds + moreCount) {
    if (!moreWriter || SafeSaveKind(kind, pname, moreWriter) != 0) return false;
    if (savedKind != nullptr) *savedKind = kind;
    if (savedName != nullptr) {
      const uint8_t n = std::min<uint8_t>(pname[0], 31);
      savedName[0] = n;
      std::memcpy(savedName + 1, pname + 1, n);
    }
    return true;
  }
  const bool saved = winKind >= 30 ? SavePictWin(kind, window, pname) : Save3DWinImage(window, pname, kind);
  if (!saved) return false;
  ClearWinChanged(window);
  if (winKind >= 30) {
    // The picture window's document is now the file: its kind, place, title and Window menu item.
    char cname[32];
    PStrToCName31(cname, pname);
    std::string newTitle = cname;
    if (const size_t dot = newTitle.find_last_of('.'); dot != std::string::npos && dot > 0) newTitle.resize(dot);
    SetWinDocKind(window, kind);
    UpdWinDocSpec(window, false);
    SetWinDocTitle(window, cname, newTitle.c_str());
    if (winKind == 30) SetWinMenuName(window, newTitle.c_str());
  }
  return true;
}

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
  // The plan, pictures and library parts are written by SaveWinContents; the text kinds are written
  // there too, through a temporary file beside the known one.
  return kind == 20 || kind == 27 || kind == 30 || kind == 31 || kind == 50 || kind == 35 || kind == 36 ||
         (kind >= 41 && kind <= 44);
}

bool SaveTextWin(int16_t kind, tb::WindowPtr window, int16_t vol, int32_t dir, const unsigned char* name) {
  if (window == nullptr || name == nullptr || name[0] == 0 || name[0] > 31) return false;
  int32_t creator = 0, type = 0;
  if (!GetFileKindInfo(GetWinDocKind(window), nullptr, nullptr, &creator, &type, nullptr) || type == 0) {
    type = static_cast<int32_t>(tb::FourCC("TEXT"));
    creator = static_cast<int32_t>(tb::FourCC("MVDX"));
  }
  // A text document starts with the script header and the file's name as a comment line.
  std::string header;
  if (kind == 44) {
    char lead[256] = "";
    GetStrfText(lead, 10007, 1);
    char cname[32];
    PStrToCName31(cname, name);
    header = std::string(lead) + cname + "\r\n!\r\n";
  }
  tb::FSSpec spec{};
  spec.vRefNum = vol;
  spec.parID = dir;
  std::memcpy(spec.name, name, static_cast<size_t>(name[0]) + 1);
  const int16_t err = SaveTextWinFile(window, &spec, type, creator, header.empty() ? nullptr : header.c_str());
  // Write errors were reported as they happened; others are reported here.
  if (err != tb::noErr && err != tb::ioErr) {
    char cname[64] = "";
    std::snprintf(cname, sizeof cname, "%.*s", static_cast<int>(name[0]), reinterpret_cast<const char*>(name + 1));
    ErrorAlertFile(709, 7, err, cname);
  }
  return err == tb::noErr;
}

void SetLibPartSaveProcs(LibPartSaveTarget target, LibPartSaveProc save) {
  gLibPartTarget = target;
  gLibPartSave = save;
}

bool SaveWinContents(tb::WindowPtr window, bool saveAs, int16_t kind, int16_t mode, int32_t) {
  const int16_t winKind = GetWinKind(window);
  // An editor window, and the script and view windows it owns, save the editor's part.
  if (gLibPartTarget != nullptr && gLibPartSave != nullptr) {
    if (tb::WindowPtr editor = gLibPartTarget(window)) return gLibPartSave(editor, saveAs);
  }
  if (window == nullptr || SavesNothing(winKind)) return false;
  (void)mode;
  if (IsTextSaveKind(winKind)) return SaveTextKindWin(window, saveAs, winKind);
  if (winKind == 27 || winKind == 30 || winKind == 31) {
    // Save on a picture window with a picture file writes it again; otherwise the Save dialog asks.
    int16_t vol = 0;
    int32_t dir = 0;
    unsigned char pname[64] = {};
    const int16_t docKind = GetWinDocKind(window);
    bool hasFile2 = false;
    if (!saveAs && winKind >= 30 && IsPictFileKind(docKind) && GetWinDocFlags(window, &hasFile2) &&
        SaveToKnownFile(window, winKind, nullptr) && GetWinDocSpec(window, &vol, &dir, pname)) {
      SetDirRefLoc(docKind, vol, dir);
      if (!SavePictWin(docKind, window, pname)) return false;
      ClearWinChanged(window);
      return true;
    }
    return SaveImageWinAs(window);
  }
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
