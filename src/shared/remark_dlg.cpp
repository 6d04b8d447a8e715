/*
 * Runs a modal dialog with one text field and hands back what was typed, closed by a line end, as
 * long as OK was chosen and the field was not empty.
 */
#include "shared/remark_dlg.h"

#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int16_t kRemarkDlgId = 1318;
constexpr int16_t kRemarkOk = 1, kRemarkCancel = 2, kRemarkText = 5;
constexpr int16_t kRemarkPlacement = 2;

}  // namespace

bool RemarkDlg(std::string* text) {
  if (text == nullptr) return false;
  text->clear();
  if (OpenDlg(kRemarkDlgId, kRemarkPlacement) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemSmallFont(kRemarkText);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != kRemarkOk && hit != kRemarkCancel);
  // Read before CloseDlg takes the dialog away. After Cancel the buffer stays empty, so the empty
  // test below returns false.
  char typed[256] = {};
  if (hit == kRemarkOk) GetDItemText(kRemarkText, typed);
  CloseDlg();
  *text = typed;
  if (text->empty()) return false;
  if (text->back() != '\r' && text->back() != '\n') *text += '\r';
  return true;
}
