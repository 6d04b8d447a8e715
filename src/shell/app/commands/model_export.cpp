#include "shell/app/commands/model_export.h"

#include <cstring>

#include "M/model_qzl.h"
#include "base/cursors.h"
#include "dialogs/files/file_dialogs.h"
#include "shell/app/commands/menu_3d.h"
#include "windows/model_windows.h"
#include "windows/save_contents.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// The rendering result window: its export writes the model it was rendered from.
constexpr WinKind kRenderResultKind = 30;
// The four model forms of the QZL writer, then the materials and the fills.
constexpr int16_t kExportForms = 6;

}  // namespace

bool SaveModelExport(tb::WindowPtr window) {
  int16_t kind = 0, form = -1;
  char name[32] = "";
  if (!PutMenuKindDlg(&kind, name, &form)) return false;
  // The dialog's entry is the menu item less one; a menu with more items than forms offers no
  // writer for the rest.
  if (form < 0 || form >= kExportForms) {
    Beep(1);
    return true;
  }
  Set3DModeForKind(reinterpret_cast<tb::GrafPtr>(window), GetWinKind(window));
  unsigned char pname[32] = {};
  const size_t n = std::strlen(name);
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, name, n);
  PushCursor(kWatchCursorKind);
  // The safe save creates the file under a temporary name, puts it in place with kind 29's type
  // and creator only when the writer answered 0, deletes it otherwise and shows the error alert.
  SafeSaveKind(kind, pname, [form](int16_t, int16_t ref) { return SaveModelQZL(ref, form); });
  PopCursor();
  return true;
}

void ExportModelCmd() {
  tb::WindowPtr front = reinterpret_cast<tb::WindowPtr>(CurWin());
  tb::WindowPtr window = front != nullptr && GetWinKind(front) == kRenderResultKind ? front : Get3DWinFor(front);
  if (window == nullptr) {
    Beep(1);
    return;
  }
  SaveModelExport(window);
}
