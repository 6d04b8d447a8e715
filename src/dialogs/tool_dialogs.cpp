/*
 * Asks for a short text in a modal dialog opened at a given point and hands it back in the
 * caller's buffer, which stays untouched unless OK is hit.
 */
#include "dialogs/tool_dialogs.h"

#include <algorithm>
#include <cstring>

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/start_warning.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kLabelTextDlg = 1254;
constexpr int16_t kLabelTextItem = 3;

}  // namespace

bool LabelTextDlg(char* buf, int32_t room, tb::Point where) {
  if (buf == nullptr || room < 1) return false;
  PlaceDlgAtPoint(kLabelTextDlg, where);
  if (OpenDlg(kLabelTextDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemText(kLabelTextItem, "");
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  if (hit == 1) {
    char text[256] = {};
    GetDItemText(kLabelTextItem, text);
    // One byte is kept for the terminator: with room 10, a text of 14 bytes is cut to 9, and room
    // 1 gives an empty string.
    const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(room - 1));
    std::memcpy(buf, text, n);
    buf[n] = '\0';
  }
  CloseDlg();
  return hit == 1;
}
