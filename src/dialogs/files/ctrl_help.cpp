/*
 * Turns a help request in a dialog into a popup for the control under the mouse. HandleHelpMessage
 * takes the screen point out of the message, ShowCtrlHelp needs a help file and a control before
 * it builds the context number, and FindHelpCtrl searches the dialog's direct children, then those
 * of the hook dialog. No state is kept between calls.
 */
#include "dialogs/files/ctrl_help.h"

#include <cstring>

#include "dialogs/files/file_dlg_helpers.h"
#include "platform/emulation/paths.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/win_help.h"

namespace {

constexpr int kFirstUnhelpedId = 3000;  // controls from this id on have no help of their own
constexpr int kGroupBoxStyle = 7;       // BS_GROUPBOX
constexpr int kSysLabel1088 = 1088, kSysNameLabel = 1090, kTemplatePlaceholder = 1119;

bool IsButton(w32::HWND control) {
  char name[16] = "";
  w32::GetClassNameA(control, name, sizeof name);
  return std::strcmp(name, "Button") == 0;
}

// The first control of parent at the point that may have help (the rules of ShowCtrlHelp).
w32::HWND HelpControlAt(w32::HWND parent, w32::HWND hookDialog, int x, int y, int skipId) {
  const bool anyLabel = hookDialog == AnyLabelHelp();
  for (w32::HWND c = w32::GetWindow(parent, w32::GW_CHILD); c != nullptr; c = w32::GetWindow(c, w32::GW_HWNDNEXT)) {
    w32::RECT r{};
    // Right and bottom edges are exclusive: a control from 10 to 20 takes x 10 to 19, so touching
    // neighbours never both match.
    if (!w32::GetWindowRect(c, &r) || x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    if (!w32::IsWindowVisible(c)) continue;
    const int id = w32::GetDlgCtrlID(c);
    const bool button = IsButton(c);
    // The button type sits in the low four style bits; a group box would otherwise take the point
    // from the controls it surrounds.
    if (button && (w32::GetWindowLongA(c, w32::GWL_STYLE) & 0xF) == kGroupBoxStyle) continue;
    if (id >= kFirstUnhelpedId || id == skipId) continue;
    if (id == w32::IDOK && !button) continue;
    // Passing over the hook dialog itself lets FindHelpCtrl go on to search inside it.
    if (!anyLabel && (id == kSysLabel1088 || id == kSysNameLabel || c == hookDialog)) continue;
    return c;
  }
  return nullptr;
}

}  // namespace

w32::HWND FindHelpCtrl(w32::HWND dialog, w32::HWND hookDialog, int x, int y) {
  if (dialog == nullptr) return nullptr;
  w32::HWND control = HelpControlAt(dialog, hookDialog, x, y, 0);
  // AnyLabelHelp() is the marker -1, not a window, so it must not be searched as a parent.
  if (control == nullptr && hookDialog != nullptr && hookDialog != AnyLabelHelp() && hookDialog != dialog) {
    control = HelpControlAt(hookDialog, hookDialog, x, y, kTemplatePlaceholder);
  }
  return control;
}

void ShowCtrlHelp(w32::HWND dialog, w32::HWND hookDialog, int x, int y) {
  char help[emu::kMaxPathText] = "";
  if (dialog == nullptr || !GetHelpFilePath(help, sizeof help)) return;
  w32::HWND control = FindHelpCtrl(dialog, hookDialog, x, y);
  if (control == nullptr) return;
  // The template id is a 16-bit resource id kept in the property's value.
  const auto templateId = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(w32::GetPropA(dialog, "DLGID")));
  // Template 175 and control 1088 give 175 * 65536 + 1088 = 11469888.
  const uint32_t context = (uint32_t{templateId} << 16) + static_cast<uint32_t>(w32::GetDlgCtrlID(control));
  w32::WinHelpA(control, help, w32::HELP_CONTEXTPOPUP, context);
}

bool HandleHelpMessage(w32::HWND dialog, w32::HWND hookDialog, w32::UINT message, w32::LPARAM lParam) {
  if (message == w32::WM_HELP) {
    const auto* info = reinterpret_cast<const w32::HELPINFO*>(lParam);
    if (info != nullptr) ShowCtrlHelp(dialog, hookDialog, info->MousePos.x, info->MousePos.y);
    // True even when no help was shown: the message counts as handled.
    return true;
  }
  if (message == w32::WM_CONTEXTMENU) {
    // These macros keep the sign, which points left of or above the primary monitor need.
    ShowCtrlHelp(dialog, hookDialog, w32::GET_X_LPARAM(lParam), w32::GET_Y_LPARAM(lParam));
    return true;
  }
  return false;
}
