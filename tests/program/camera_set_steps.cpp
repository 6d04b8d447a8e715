/*
 * Scripts user input for the program under test and runs shell commands on its results. Dialog
 * answers are queued ahead of the menu choice that needs them, while a pop-up entry is picked by
 * working out screen points and clicking twice.
 */
#include "program/camera_set_steps.h"

#include <cstdio>

#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"

namespace camera_set_steps {

namespace {

constexpr int16_t k3DMenu = 132, kRenderingItem = 13, kRenderMenu = 141, kSizePage = 2, kRenderDlg = 751;

}  // namespace

void RenderSize(const char* width, const char* height, std::function<void()> next) {
  tb::AnswerModal(kRenderDlg, {tb::TypeIntoItem(44, width), tb::TypeIntoItem(45, height), tb::ClickItem(1)});
  // A failed menu choice is only recorded as a finding; the wait for the dialog is set up either
  // way.
  if (!e2e::ScriptSubmenuChoice(k3DMenu, kRenderingItem, kRenderMenu, kSizePage)) e2e::Finding("no size item", "");
  e2e::AfterModal(kRenderDlg, 0, next);
}

bool PickNavEntry(int16_t item, int16_t entry) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  tb::MenuHandle menu = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
  if (menu == nullptr) return false;
  const tb::Rect box = (**c).contrlRect;
  const tb::Point at = e2e::GlobalOf(w, tb::Point{box.top, box.left});
  const tb::Point click =
      e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>(box.left + 6)});
  // The entry's place depends on the control's current value, so it is worked out before the first
  // click; failure here leaves the pop-up unopened.
  tb::Rect pane{};
  if (!tb::GetPopUpItemRect(menu, static_cast<int16_t>(at.v + 2), static_cast<int16_t>(at.h + 2), tb::GetControlValue(c),
                            entry, &pane)) {
    return false;
  }
  e2e::ClickAt(click);
  e2e::Pause(2);
  e2e::ClickAt(tb::Point{static_cast<int16_t>((pane.top + pane.bottom) / 2), static_cast<int16_t>(pane.left + 10)});
  // Outlasts the double-click time, so a following click does not pair with this one.
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

// A command that cannot start and one that prints nothing both give an empty string; the exit
// status is dropped.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The shell's "command -v" prints nothing for an unknown name, so empty output means absent.
bool HaveTool(const std::string& tool) { return !RunTool("command -v " + tool + " 2>/dev/null").empty(); }

}  // namespace camera_set_steps
