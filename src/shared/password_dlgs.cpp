/*
 * Runs the hidden-entry dialogs that ask for, change and confirm passwords. PasswordDlg is the one
 * dialog loop; ChangePassword calls it twice per attempt, once for the old and new texts and once
 * for the repetition, with VerifyPassword between them and SetPassword at the end.
 * CheckNewPassword uses only the confirming form. Typed texts pass through short-lived stack
 * buffers, so every way out after typing has to go through the wiping calls.
 */
#include "shared/password_dlgs.h"

#include <sodium.h>

#include <cstring>

#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "shared/passwords.h"

namespace {

constexpr int16_t kPdChangeDlg = 1315, kPdConfirmDlg = 1328;
constexpr int16_t kPdOk = 1, kPdCancel = 2, kPdOldLabel = 3, kPdOld = 4, kPdNew = 6;
constexpr int16_t kPdNotes = 556, kPdWrongOld = 2, kPdTooShort = 3, kPdDiffer = 5;
// kPdMax leaves one byte for the ending zero in the 16-byte buffers callers pass; kPdRoom is the
// larger room the item text is first read into, so that an overlong entry can be measured and
// refused rather than cut.
constexpr size_t kPdMax = 15, kPdRoom = 256;

// A hidden field's text, refused (emptied, false) when it is longer than a password may be.
bool PdRead(int16_t item, char* out) {
  char text[kPdRoom] = {};
  const bool got = GetHiddenDItemText(item, tb::editText, text) && std::strlen(text) <= kPdMax;
  if (got) std::memcpy(out, text, std::strlen(text) + 1);
  else out[0] = 0;
  sodium_memzero(text, sizeof text);
  return got;
}

}  // namespace

// The format word decides first, because a hash is arbitrary bytes and may well begin with a zero.
bool PasswordIsSet(const char* field, int16_t format) {
  return field != nullptr && (format == kPasswordHashed || field[0] != 0);
}

bool PasswordDlg(PasswordAsk ask, char* oldTyped, char* newTyped) {
  const bool askOld = ask == PasswordAsk::change;
  if (newTyped == nullptr || (askOld && oldTyped == nullptr)) return false;
  // Both results are emptied before the dialog opens, so Cancel or a failed opening hands back
  // empty strings.
  newTyped[0] = 0;
  if (oldTyped != nullptr) oldTyped[0] = 0;
  const int16_t id = ask == PasswordAsk::confirm ? kPdConfirmDlg : kPdChangeDlg;
  if (OpenDlg(id, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemHiddenEntry(kPdNew, true, '*');
  if (askOld) SetDItemHiddenEntry(kPdOld, true, '*');
  if (ask == PasswordAsk::changeFromNone) {
    HideDItem(kPdOldLabel, true);
    HideDItem(kPdOld, true);
  }
  tb::SelectDialogItemText(GetCurrDlgWin(), askOld ? kPdOld : kPdNew, 0, 255);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kPdCancel) break;
    // Hits on other items, such as the entry fields, just keep the dialog running.
    if (hit != kPdOk) continue;
    char oldText[kPdMax + 1] = {}, newText[kPdMax + 1] = {};
    // Both fields must be readable before either is handed out; an entry of 16 characters gives a
    // beep and leaves the dialog open for another try.
    const bool sound = (!askOld || PdRead(kPdOld, oldText)) && PdRead(kPdNew, newText);
    if (sound) {
      if (askOld) std::memcpy(oldTyped, oldText, sizeof oldText);
      std::memcpy(newTyped, newText, sizeof newText);
    }
    sodium_memzero(oldText, sizeof oldText);
    sodium_memzero(newText, sizeof newText);
    if (sound) break;
    tb::SysBeep(1);
  }
  CloseDlg();
  return hit == kPdOk;
}

bool ChangePassword(char* field, uint8_t* salt, int16_t* format, bool allowEmpty, char* plainOut) {
  if (field == nullptr || salt == nullptr || format == nullptr) return false;
  char oldText[kPdMax + 1] = {}, newText[kPdMax + 1] = {}, again[kPdMax + 1] = {};
  auto wipe = [&] {
    sodium_memzero(oldText, sizeof oldText);
    sodium_memzero(newText, sizeof newText);
    sodium_memzero(again, sizeof again);
  };
  // Without a password so far there is nothing old to type.
  const bool askOld = PasswordIsSet(field, *format);
  bool done = false;
  // Each continue starts again at the first dialog, so after a mistyped repetition the old
  // password is asked for again as well. Leaving by break, not by return, is what brings every
  // outcome to wipe().
  for (;;) {
    if (!PasswordDlg(askOld ? PasswordAsk::change : PasswordAsk::changeFromNone, oldText, newText)) break;
    if (askOld && !VerifyPassword(field, salt, *format, oldText)) {
      StopAlertInd(kPdNotes, kPdWrongOld, nullptr, true);
      continue;
    }
    const size_t n = std::strlen(newText);
    // One character is refused in every case; an empty text passes only with allowEmpty, and must
    // then be confirmed as empty too.
    if (n < 2 && !(n == 0 && allowEmpty)) {
      StopAlertInd(kPdNotes, kPdTooShort, nullptr, true);
      continue;
    }
    if (!PasswordDlg(PasswordAsk::confirm, nullptr, again)) break;
    if (std::strcmp(again, newText) != 0) {
      StopAlertInd(kPdNotes, kPdDiffer, nullptr, true);
      continue;
    }
    // SetPassword leaves the field alone when it fails, so the former password stays in force and
    // the result is false.
    if (!SetPassword(newText, field, salt, format)) break;
    if (plainOut != nullptr) std::memcpy(plainOut, newText, sizeof newText);
    done = true;
    break;
  }
  wipe();
  return done;
}

bool CheckNewPassword(const char* password) {
  if (password == nullptr) return false;
  // An empty password is not stopped here: it goes on to the confirmation and needs an empty
  // answer. One of more than 15 characters can never be confirmed, as the dialog takes no more.
  if (std::strlen(password) == 1) {
    StopAlertInd(kPdNotes, kPdTooShort, nullptr, true);
    return false;
  }
  char again[kPdMax + 1] = {};
  const bool answered = PasswordDlg(PasswordAsk::confirm, nullptr, again);
  const bool ok = answered && std::strcmp(again, password) == 0;
  sodium_memzero(again, sizeof again);
  // Cancel is the user's own choice: only a confirmation that differs is told.
  if (answered && !ok) StopAlertInd(kPdNotes, kPdDiffer, nullptr, true);
  return ok;
}
