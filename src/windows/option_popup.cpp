/*
 * Tells a held press from a click or a drag, and for a hold runs a temporary pop-up menu whose
 * choice replaces the remembered option. Two file-level values, one for edges and one for
 * vertices, carry the choice between calls; TrackOptionPopup changes them through the reference
 * RememberedOption returns. Each way out of it puts the caller's port back.
 */
#include "windows/option_popup.h"

#include <cstdlib>

#include "base/tools_typesets.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kNewRoofTool = 11;
// The option texts (string lists) and menu ids of the three sets.
constexpr int16_t kEdgeOptions = 1166;
constexpr int16_t kRoofEdgeOptions = 1167;
constexpr int16_t kVertexOptions = 1168;
constexpr int16_t kVertexOffset = 4;
constexpr int16_t kStillSlop = 2;  // a press moved further both ways is a drag, not a hold

int16_t gEdgeOption = 1;
int16_t gVertexOption = 5;

}  // namespace

int16_t& RememberedOption(bool which) { return which ? gEdgeOption : gVertexOption; }

void ResetOptionPopup() {
  gEdgeOption = 1;
  gVertexOption = 5;
}

int16_t TrackOptionPopup(tb::WindowPtr window, bool which) {
  const bool roofTool = ToolCode() == kNewRoofTool;
  // Option 4 is offered only with the roof tool, so a remembered 4 falls back to 1 under another
  // tool.
  if (which && !roofTool && gEdgeOption > 3) gEdgeOption = 1;
  int16_t& remembered = RememberedOption(which);
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  // GetMouse answers in the current port's local coordinates, so the port is set first.
  if (window != nullptr) tb::SetPort(window);
  tb::Point down{};
  tb::GetMouse(&down);
  bool held = tb::StillDown();
  if (held) {
    tb::Point now{};
    tb::GetMouse(&now);
    // Both axes must pass the slop: 10 pixels across and 1 down still counts as held.
    held = !(std::abs(now.h - down.h) > kStillSlop && std::abs(now.v - down.v) > kStillSlop);
  }
  if (!held) {
    tb::SetPort(savedPort);
    return remembered;
  }
  const int16_t id = which ? (roofTool ? kRoofEdgeOptions : kEdgeOptions) : kVertexOptions;
  const int16_t count = which && roofTool ? 4 : 3;
  const int16_t offset = which ? 0 : kVertexOffset;
  tb::MenuHandle menu = tb::NewMenu(id, reinterpret_cast<const unsigned char*>("\0"));
  if (menu == nullptr) {
    tb::SetPort(savedPort);
    return remembered;
  }
  for (int16_t i = 1; i <= count; ++i) {
    unsigned char text[256];
    tb::GetIndString(text, which ? kEdgeOptions : kVertexOptions, i);
    if (text[0] == 0) {
      text[0] = 1;
      text[1] = static_cast<unsigned char>('0' + i);
    }
    // AppendMenu interprets marker characters in its text; SetMenuItemText takes the option text
    // literally.
    tb::AppendMenu(menu, reinterpret_cast<const unsigned char*>("\001 "));
    tb::SetMenuItemText(menu, i, text);
  }
  tb::InsertMenu(menu, tb::hierMenu);
  tb::Point g = down;
  tb::LocalToGlobal(&g);
  const int32_t chosen =
      tb::PopUpMenuSelect(menu, static_cast<int16_t>(g.v - 10), static_cast<int16_t>(g.h - 10), static_cast<int16_t>(remembered - offset));
  // Taken out of the menu list before its memory is released, so the list never holds a dead
  // handle.
  tb::DeleteMenu(id);
  tb::DisposeMenu(menu);
  const int16_t item = static_cast<int16_t>(chosen & 0xFFFF);
  // Item 0 means nothing was chosen and keeps the old option; vertex item 3 is stored as 3 + 4 =
  // 7.
  if (item >= 1 && item <= count) remembered = static_cast<int16_t>(item + offset);
  tb::SetPort(savedPort);
  return remembered;
}
