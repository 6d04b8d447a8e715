#include "shell/app/commands/lib_batch_run.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/error_alerts.h"
#include "library/editor/ed_save.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_files.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/app/commands/special_menu.h"
#include "windows/save_contents.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kLibBatchDlgId = 819;
enum : int16_t {
  kBatchOK = 1,
  kBatchCancel = 2,
  kBatchOpenings = 6,
  kBatchObjects = 7,
  kBatchKeepPicture = 8,
  kBatchDescList = 10,
  kBatchDescWrite = 11,
  kBatchDescRead = 12,
  kBatchScriptList = 14,
  kBatchPreview2D = 15,
};

constexpr int16_t kScriptTextKind = 28;  // loose QZL script files of the library
constexpr int16_t kResaveHeader = 6, kResaveSaved = 2, kResaveNotSaved = 4, kResaveOpened = 8;

// The subwindow kinds whose show options the editor remembers (off for the length of a run).
constexpr int16_t kSubWinKinds[] = {21, 24, 28, 31, 45, 46, 47, 48, 49, 51};
constexpr int kSubWinCount = static_cast<int>(sizeof kSubWinKinds / sizeof kSubWinKinds[0]);

bool BatchBoxOn(int16_t item) { return GetDItemValue(item) > 0.5; }
void SetBatchBox(int16_t item, bool on) { SetDItemValue(item, false, on ? 1 : 0); }

// The boxes' rules after a hit on item.
void LibBatchItemHit(int16_t item) {
  switch (item) {
    case kBatchOpenings:
    case kBatchObjects:
    case kBatchKeepPicture:
    case kBatchPreview2D:
    case kBatchDescWrite:
    case kBatchDescRead: SetBatchBox(kBatchScriptList, false); break;
    case kBatchDescList: {
      SetBatchBox(kBatchScriptList, false);
      const bool on = BatchBoxOn(kBatchDescList);
      GrayDItem(kBatchDescWrite, !on);
      GrayDItem(kBatchDescRead, !on);
      SetBatchBox(kBatchDescWrite, on);
      SetBatchBox(kBatchDescRead, false);
      break;
    }
    case kBatchScriptList:
      if (!BatchBoxOn(kBatchScriptList)) break;
      for (int16_t other : {kBatchOpenings, kBatchObjects, kBatchKeepPicture, kBatchPreview2D, kBatchDescList,
                            kBatchDescWrite, kBatchDescRead}) {
        SetBatchBox(other, false);
      }
      GrayDItem(kBatchDescWrite, true);
      GrayDItem(kBatchDescRead, true);
      break;
    default: break;
  }
}

// The part editor's batch settings and the remembered subwindows as they were before a run, put
// back by Restore (and by the destructor, on every way out that did not).
class BatchStateKeeper {
 public:
  BatchStateKeeper() : kept_(EdBatch()) {
    for (int i = 0; i < kSubWinCount; ++i) subWins_[i] = GetEdSubWinPref(kSubWinKinds[i]);
  }
  ~BatchStateKeeper() { Restore(); }
  BatchStateKeeper(const BatchStateKeeper&) = delete;
  BatchStateKeeper& operator=(const BatchStateKeeper&) = delete;

  void Restore() {
    if (restored_) return;
    restored_ = true;
    EdBatchSettings& batch = EdBatch();
    // A list file written so far keeps what the run wrote into it.
    EndBatchListFile(true);
    batch = kept_;
    batch.active = false;
    batch.listRef = 0;
    batch.listText = nullptr;
    for (int i = 0; i < kSubWinCount; ++i) SetEdSubWinPref(kSubWinKinds[i], subWins_[i]);
  }

 private:
  EdBatchSettings kept_;
  bool subWins_[kSubWinCount] = {};
  bool restored_ = false;
};

class RunCursor {
 public:
  RunCursor() { PushCursor(kWatchCursorKind); }
  ~RunCursor() { PopCursor(); }
  RunCursor(const RunCursor&) = delete;
  RunCursor& operator=(const RunCursor&) = delete;
};

// Closes a window as its close box does (the save question when it is changed); false when it
// stays open.
bool CloseEditorWin(tb::WindowPtr window) {
  ActivateWin(window, true);
  return CloseOneWin(window, true);
}

// Every open part editor closed, the front one first; false (with a beep) when one stays open.
bool CloseAllEditors() {
  while (tb::WindowPtr editor = FindWin(kEditorWinKind)) {
    if (!CloseEditorWin(editor) || FindWin(kEditorWinKind) == editor) {
      tb::SysBeep(1);
      return false;
    }
  }
  return true;
}

// Without a list or script option the mode's two low bits restrict the run to the objects and
// lamps (1) or the doors and windows (2); neither bit saves every kind.
bool KindInRun(int16_t fileKind, const LibBatchChoice& choice) {
  if (choice.listMode != 0 || choice.scriptList || (choice.options & 3) == 0) return true;
  const bool objects = fileKind == 22 || fileKind == 25;
  const bool openings = fileKind == 23 || fileKind == 24;
  return ((choice.options & 1) != 0 && objects) || ((choice.options & 2) != 0 && openings);
}

void PutRunLine(int16_t item, int32_t number, const char* name) {
  char n[16];
  std::snprintf(n, sizeof n, "%3d", static_cast<int>(number));
  PutReportWinLine(LibBatchLine(item, n, name).c_str());
}

}  // namespace

bool LibBatchDlg(LibBatchChoice* choice) {
  if (choice == nullptr) return false;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kLibBatchDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  tb::SetPort(dialog);
  GrayDItem(kBatchDescWrite, true);
  GrayDItem(kBatchDescRead, true);
  ShowDlg();
  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    LibBatchItemHit(item);
  } while (item != kBatchOK && item != kBatchCancel);
  if (item == kBatchOK) {
    const bool openings = BatchBoxOn(kBatchOpenings), objects = BatchBoxOn(kBatchObjects);
    const bool from2D = BatchBoxOn(kBatchPreview2D);
    const bool previews = openings || objects || from2D;
    choice->options = static_cast<uint8_t>((objects ? 1 : 0) | (openings ? 2 : 0) | (from2D ? 4 : 0) |
                                           (previews && BatchBoxOn(kBatchKeepPicture) ? 8 : 0));
    choice->listMode = BatchBoxOn(kBatchDescList) ? (BatchBoxOn(kBatchDescWrite) ? 1 : 2) : 0;
    choice->scriptList = BatchBoxOn(kBatchScriptList);
  }
  CloseDlg();
  tb::SetPort(saved);
  return item == kBatchOK;
}

int16_t BatchFileKindOf(int16_t partKind) {
  switch (partKind) {
    case 1: return 23;
    case 2: return 24;
    case 3: return 22;
    case 4: return 25;
    case 6: return 26;
    case 7: return 27;
    default: return partKind >= 8 && partKind <= 12 ? static_cast<int16_t>(70 + partKind - 8) : 0;
  }
}

void ResaveLibPartsCmd() {
  // 1. The options.
  tb::HiliteMenu(0);
  LibBatchChoice choice{};
  if (!LibBatchDlg(&choice)) return;
  // 2. No editor stays open.
  if (!CloseAllEditors()) return;
  // 3. The batch settings of the run; a list file named when a list option asks for one.
  BatchStateKeeper keeper;
  for (int16_t kind : kSubWinKinds) SetEdSubWinPref(kind, false);
  EdBatchSettings& batch = EdBatch();
  batch.options = choice.options;
  batch.listMode = choice.listMode;
  batch.scriptList = choice.scriptList;
  batch.listRef = 0;
  batch.listText = nullptr;
  if ((choice.listMode != 0 || choice.scriptList) && !ChooseBatchListFile()) return;
  // 4. The run.
  RunCursor cursor;
  PutReportWinLine(LibBatchLine(kResaveHeader, nullptr, nullptr).c_str());
  batch.active = true;
  // 5. Each part of the list.
  int32_t reported = 0;
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    LoadedLibPartInfo part{};
    if (!GetLoadedLibPart(i, &part)) continue;
    const int16_t fileKind = BatchFileKindOf(part.kind);
    if (fileKind == 0 || !KindInRun(fileKind, choice)) continue;
    if (CheckUserBreak()) {
      PutReportWinLine(LibBatchLine(kSpecialBreakLine, nullptr, nullptr).c_str());
      return;
    }
    if ((part.flags & kLibPartNoBatch) != 0 || part.title[0] == '\0' || part.fileName[0] == '\0') continue;
    if (LoadLibPartData(i) != 0) continue;
    const std::string name(part.fileName, strnlen(part.fileName, sizeof part.fileName));
    SetDirRefLoc(fileKind, part.vRefNum, part.dirID);
    OpenLibPartCmd(name.c_str(), fileKind, true);
    int16_t line = kResaveOpened;
    if (!choice.scriptList) {
      tb::WindowPtr editor = FindOpenPartWin(name.c_str(), true);
      bool saved = false;
      if (editor != nullptr) {
        ActivateWin(editor, true);
        saved = SaveWinContents(editor, false, 0, 0, 0);
        if (!CloseEditorWin(editor)) {
          tb::SysBeep(1);
          return;
        }
      }
      line = saved ? kResaveSaved : kResaveNotSaved;
    }
    PutRunLine(line, ++reported, name.c_str());
  }
  // 6. With the script list, the library's loose script files (file kind 28) follow the parts: each
  // one still in its folder is opened as a text, which writes it into the list.
  if (choice.scriptList) {
    int32_t type = 0;
    GetFileKindInfo(kScriptTextKind, nullptr, nullptr, nullptr, &type, nullptr);
    const int32_t files = CountLibFiles();
    for (int32_t i = 1; i <= files; ++i) {
      char fileName[32] = {};
      int16_t volume = 0;
      int32_t folder = 0;
      if (!GetLibFileAt(i, fileName, &volume, &folder, nullptr) || fileName[0] == '\0') continue;
      if (CheckUserBreak()) {
        PutReportWinLine(LibBatchLine(kSpecialBreakLine, nullptr, nullptr).c_str());
        return;
      }
      unsigned char name[32] = {};
      name[0] = static_cast<unsigned char>(std::strlen(fileName));
      std::memcpy(name + 1, fileName, name[0]);
      tb::FInfo info{};
      if (tb::HGetFInfo(volume, folder, name, &info) != tb::noErr || static_cast<int32_t>(info.fdType) != type) continue;
      SetDirRefLoc(kScriptTextKind, volume, folder);
      OpenLibPartCmd(fileName, kScriptTextKind, true);
      PutRunLine(kResaveOpened, ++reported, fileName);
    }
  }
  // 7, 8. The list file closed, the settings put back.
  keeper.Restore();
}
