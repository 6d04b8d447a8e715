/*
 * Keeps one table of the program's procedures and puts a guarded call in front of every slot, so
 * the rest of the emulation need not test for missing ones. SetApplicationInterface fills the
 * table and hangs three small adapters into the toolbox, which lead back through the Call
 * functions; ClearApplicationInterface undoes both. The Call functions turn bool into 0 or 1 on
 * the way in and nonzero into true on the way out. The menu help text is cached beside the table,
 * together with the menu and item it belongs to.
 */
#include "platform/emulation/app_interface.h"

#include <algorithm>
#include <cstring>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"

namespace emu {
namespace {

// Filled by position in SetApplicationInterface, so the fields must keep the order of its
// parameters. Swapping updateWindow and windowResized, which have the same signature, would still
// compile and send calls to the wrong procedure.
struct Interface {
  GetFileTypeProc getFileType;
  DlgFontScaleProc dlgFontScale;
  WinIconIdProc winIconId;
  DrawUserItemProc drawUserItem;
  QuitRequestProc quitRequest;
  IsDocWindowProc isDocWindow;
  UpdateWindowProc updateWindow;
  WindowResizedProc windowResized;
  MinMaxSizeProc minMaxSize;
  FixedSizeProc fixedSize;
  NoticeProc notice;
  MenuHelpStrProc menuHelpStr;
  RegisterProgProc registerProg;
};

Interface gInterface{};
// Kept apart from the table because an interface whose slots are all null still counts as handed
// over.
bool gSet = false;
char gMenuHelp[kMenuHelpTextSize] = "";
int16_t gHelpMenu = 0, gHelpItem = 0;

// The File Manager's question about a file without side file, passed on to slot 1 with the full
// path in the system's own form.
void DeriveFileType(const char* fullPath, tb::OSType* fileType, tb::OSType* creator) {
  // The bool result is dropped: a type and creator of 0 are what tells the File Manager that the
  // program did not know the file.
  CallGetFileType(fullPath, fileType, creator);
}

// A dialog's user item without a procedure: the program draws it (slot 4) in the item's window.
void DrawUserItem(tb::DialogPtr dialog, int16_t itemNo, int16_t pictureID) {
  CallDrawUserItem(pictureID, w32::GetDlgItem(w32::GetWindowHWND(dialog), itemNo), true);
}

// Another window's update while a modal dialog runs (slot 7).
void UpdateOtherWindow(tb::WindowPtr window) { CallUpdateWindow(window); }

}  // namespace

void SetApplicationInterface(GetFileTypeProc getFileType, DlgFontScaleProc dlgFontScale, WinIconIdProc winIconId,
                             DrawUserItemProc drawUserItem, QuitRequestProc quitRequest, IsDocWindowProc isDocWindow,
                             UpdateWindowProc updateWindow, WindowResizedProc windowResized,
                             MinMaxSizeProc minMaxSize, FixedSizeProc fixedSize, NoticeProc notice,
                             MenuHelpStrProc menuHelpStr, RegisterProgProc registerProg) {
  gInterface = Interface{getFileType, dlgFontScale, winIconId,  drawUserItem, quitRequest, isDocWindow, updateWindow,
                         windowResized, minMaxSize,  fixedSize, notice,       menuHelpStr, registerProg};
  gSet = true;
  // Passing null for an empty slot also takes out an adapter that an earlier call installed.
  tb::SetFileTypeDeriveProc(getFileType != nullptr ? DeriveFileType : nullptr);
  tb::SetUserItemCallback(drawUserItem != nullptr ? DrawUserItem : nullptr);
  tb::SetModalUpdateCallback(updateWindow != nullptr ? UpdateOtherWindow : nullptr);
}

bool HasApplicationInterface() { return gSet; }

void ClearApplicationInterface() {
  gInterface = Interface{};
  gSet = false;
  gMenuHelp[0] = '\0';
  // Reset with the text: if the old pair stayed, highlighting that item again under a new
  // interface would return early and leave the help empty.
  gHelpMenu = gHelpItem = 0;
  tb::SetFileTypeDeriveProc(nullptr);
  tb::SetUserItemCallback(nullptr);
  tb::SetModalUpdateCallback(nullptr);
}

bool CallGetFileType(const char* fullPath, tb::OSType* fileType, tb::OSType* creator) {
  // The procedure writes into locals, so values it stores before answering 0 do not reach the
  // caller.
  tb::OSType type = 0, maker = 0;
  const bool known = gInterface.getFileType != nullptr && fullPath != nullptr &&
                     gInterface.getFileType(fullPath, &type, &maker) != 0;
  if (fileType != nullptr) *fileType = known ? type : 0;
  if (creator != nullptr) *creator = known ? maker : 0;
  return known;
}

int32_t CallDlgFontScale(const w32::TEXTMETRICA* metrics) {
  if (gInterface.dlgFontScale == nullptr || metrics == nullptr) return 4;
  // The program answers 4 to 8, and below 4 for windows it wants narrow; never 0 or less.
  const int32_t scale = gInterface.dlgFontScale(metrics);
  // An answer of 0 becomes 1, 3 stays 3 and 12 becomes 8.
  return scale < 1 ? 1 : (scale > 8 ? 8 : scale);
}

int16_t CallWinIconId(tb::WindowPtr window, tb::Handle kindHandle, bool flag) {
  return gInterface.winIconId != nullptr ? gInterface.winIconId(window, kindHandle, flag ? 1 : 0) : 0;
}

bool CallDrawUserItem(int16_t pictureId, w32::HWND itemWindow, bool draw) {
  return gInterface.drawUserItem != nullptr && gInterface.drawUserItem(pictureId, itemWindow, draw ? 1 : 0) != 0;
}

// The return value says whether anyone was asked, not what was answered; without a procedure
// *leave keeps its old value.
bool CallQuitRequest(int32_t* leave) {
  if (gInterface.quitRequest == nullptr) return false;
  const int32_t result = gInterface.quitRequest();
  if (leave != nullptr) *leave = result;
  return true;
}

bool CallIsDocWindow(tb::WindowPtr window) {
  return gInterface.isDocWindow != nullptr && gInterface.isDocWindow(window) != 0;
}

void CallUpdateWindow(tb::WindowPtr window) {
  if (gInterface.updateWindow != nullptr) gInterface.updateWindow(window);
}

void CallWindowResized(tb::WindowPtr window) {
  if (gInterface.windowResized != nullptr && window != nullptr) gInterface.windowResized(window);
}

void CallMinMaxSize(tb::WindowPtr window, w32::MINMAXINFO* info) {
  if (gInterface.minMaxSize != nullptr && window != nullptr && info != nullptr) gInterface.minMaxSize(window, info);
}

bool CallFixedSize(tb::WindowPtr window, int32_t* width, int32_t* height) {
  // As with the file type, the sizes reach the caller only with a nonzero answer; otherwise both
  // outputs are 0.
  int32_t w = 0, h = 0;
  const bool fixed = gInterface.fixedSize != nullptr && window != nullptr && gInterface.fixedSize(window, &w, &h) != 0;
  if (width != nullptr) *width = fixed ? w : 0;
  if (height != nullptr) *height = fixed ? h : 0;
  return fixed;
}

void CallNotice(int16_t code, int32_t value) {
  if (gInterface.notice != nullptr) gInterface.notice(code, value);
}

void CallMenuHelpStr(int16_t helpType, int16_t id, int16_t index, char* text, int32_t room) {
  if (text == nullptr || room <= 0) return;
  // Emptied before the slot is tested, so the caller has a valid string even without a procedure.
  text[0] = '\0';
  if (gInterface.menuHelpStr == nullptr) return;
  // The procedure writes into a buffer of the size it was promised; the caller gets what fits.
  char buffer[kMenuHelpTextSize + 1] = {};
  gInterface.menuHelpStr(helpType, id, index, buffer);
  buffer[kMenuHelpTextSize - 1] = '\0';
  // With room 10 and a text of 40 characters, n is 9 and the zero goes to text[9].
  const size_t n = std::min(std::strlen(buffer), static_cast<size_t>(room - 1));
  std::memcpy(text, buffer, n);
  text[n] = '\0';
}

void CallRegisterProg(bool registerFlag) {
  if (gInterface.registerProg != nullptr) gInterface.registerProg(registerFlag ? 1 : 0);
}

void NoteMenuItemHighlighted(int16_t menuID, int16_t item) {
  // A repeated report of the same item does not ask the program again.
  if (menuID == gHelpMenu && item == gHelpItem) return;
  gHelpMenu = menuID;
  gHelpItem = item;
  gMenuHelp[0] = '\0';
  if (menuID != 0 && item > 0) CallMenuHelpStr(1, menuID, item, gMenuHelp, sizeof gMenuHelp);
}

// Points into the shared buffer, whose content changes when the highlight moves or the interface
// is cleared.
const char* GetMenuHelpText() { return gMenuHelp; }

}  // namespace emu
