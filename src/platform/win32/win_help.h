// Context help of dialogs: WinHelpA with HELP_CONTEXTPOPUP shows the text of a context number in a
// popup near the point of the request, and HELP_QUIT ends the help. No help engine runs on this
// platform: the layer reads a help file of its own plain text format and draws the popup itself.
//
// The help file is UTF-8 text, one entry a line:
//     <context number><TAB><text>
// The context number is decimal (1 to 4294967295); "\n" in the text starts a new line of the popup
// (and "\\" stands for one backslash). Lines that begin with '#' and empty lines are comments. The file is
// untrusted: a line longer than kMaxHelpLine bytes, a number that is not decimal or out of range, a
// line without a tab or with an empty text is skipped; a file larger than kMaxHelpFile bytes is not
// read at all. The first entry of a number counts. Texts become Windows-1252 as every text of the
// system.
//
// The popup is drawn on the screen above every window, its top-left corner at the point of the
// request, moved to stay on the screen. It stays until the next click (either button) or key, which
// it takes: WinHelpA returns only then, and what the popup covered is drawn again by the windows'
// updates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/win32/host_windows.h"

namespace w32 {

using ULONG_PTR = uintptr_t;

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;

// The messages a dialog gets for help: F1 (WM_HELP, lParam: a HELPINFO) and a click of the secondary
// button (WM_CONTEXTMENU, wParam: the control under the mouse or the dialog, lParam: the screen point,
// x in the low word and y in the high word, each signed).
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr int HELPINFO_WINDOW = 0x0001;

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  uintptr_t dwContextId;
  POINT MousePos;
};

constexpr int16_t GET_X_LPARAM(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int16_t GET_Y_LPARAM(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
constexpr intptr_t MAKELPARAM(int16_t low, int16_t high) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low));
}

constexpr size_t kMaxHelpLine = 4096;
constexpr size_t kMaxHelpFile = 1 << 20;

// HELP_CONTEXTPOPUP: the text of context number data in the help file (a Windows path of the
// emulation) is shown as a popup until the next click or key; FALSE, nothing shown, when the file
// cannot be read, holds no such entry, or no screen is up. HELP_QUIT: TRUE. Other commands: FALSE.
BOOL WinHelpA(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

// The layer's own: where the next popup goes (global coordinates), as the dialog that delivers the
// help request knows it; without one the popup goes to the mouse.
void SetHelpPopupPlace(tb::Point where);
// The layer's own: the text of a context number in a help file on the host (the rules above); false
// when the file cannot be read or has no entry for it.
bool FindHelpText(const std::string& hostPath, uint32_t context, std::string* text);
// The layer's own: the text of the popup on the screen ("" when none) and its rectangle.
std::string GetShownHelpText();
tb::Rect GetShownHelpRect();

}  // namespace w32
