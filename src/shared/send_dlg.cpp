/*
 * Runs the send dialog and decides whom a member's changes may be addressed to. SendDlg owns the
 * dialog loop and passes each typed name and password to CheckAddressee, which answers with a
 * record index or a refusal number. A refusal shows its alert and keeps the dialog open;
 * acceptance or Cancel ends the loop. The outputs are filled after the dialog has closed.
 */
#include "shared/send_dlg.h"

#include <cstring>
#include <strings.h>

#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "shared/cohortix_palette.h"
#include "shared/cohortix_records.h"
#include "shared/passwords.h"
#include "shared/share_tables.h"

namespace {

constexpr int16_t kSendDlgId = 1316;
constexpr int16_t kSendOk = 1, kSendCancel = 2, kSendName = 4, kSendPassword = 6, kSendComment = 10;
constexpr int16_t kSendPlacement = 2;
constexpr int16_t kSendSignInTexts = 554, kSendSelfItem = 7, kSendUnknownItem = 11;
constexpr int16_t kSendNotes = 556, kSendWrongPassword = 13;

// A nil record fits no password, so a project list without a record 0 leaves the addressee's own
// password as the one way in.
bool PasswordFits(const MemberRec* rec, const char* password) {
  return rec != nullptr && VerifyPassword(rec->password, rec->pwSalt, rec->pwFormat, password);
}

}  // namespace

AddresseeCheck CheckAddressee(tb::Handle members, int16_t ownIndex, const char* name, const char* password) {
  AddresseeCheck check;
  if (name == nullptr || name[0] == 0) return check;
  int16_t index = FindMemberByName(name, members);
  const MemberRec* project = RecAt<MemberRec>(members, 0);
  if (index < 0 && project != nullptr) {
    // The buffer is one byte longer than the name field and starts zeroed, so a name that fills
    // the whole field still ends in a zero for strcasecmp.
    char own[sizeof project->name + 1] = {};
    std::memcpy(own, project->name, sizeof project->name);
    if (strcasecmp(own, name) == 0) index = 0;
  }
  // Tested before the password, so a member naming himself gets refusal 1 whatever he typed there.
  if (index >= 0 && index == ownIndex) {
    check.refusal = 1;
  } else if (index < 0) {
    check.refusal = 2;
  } else if (!PasswordFits(RecAt<MemberRec>(members, index), password) && !PasswordFits(project, password)) {
    check.refusal = 3;
  } else {
    check.index = index;
  }
  return check;
}

bool SendDlg(tb::Handle members, int16_t ownIndex, int16_t* addressee, std::string* comment) {
  if (addressee == nullptr || comment == nullptr) return false;
  *addressee = 0;
  tb::DialogPtr dialog = OpenDlg(kSendDlgId, kSendPlacement);
  if (dialog == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemSmallFont(kSendComment);
  SetDItemHiddenEntry(kSendPassword, true, '*');
  ShowDlg();
  char name[256] = {}, password[256] = {}, text[256] = {};
  AddresseeCheck check;
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kSendCancel) break;
    if (hit != kSendOk) continue;
    GetDItemText(kSendName, name);
    GetDItemText(kSendPassword, password);
    check = CheckAddressee(members, ownIndex, name, password);
    // The typed password is wiped after each check, before an alert or another round of the loop.
    std::memset(password, 0, sizeof password);
    if (check.refusal == 0) break;
    if (check.refusal == 1) StopAlertInd(kSendSignInTexts, kSendSelfItem, nullptr, true);
    if (check.refusal == 2) StopAlertInd(kSendSignInTexts, kSendUnknownItem, nullptr, true);
    if (check.refusal == 3) {
      StopAlertInd(kSendNotes, kSendWrongPassword, nullptr, true);
      // 0 to 32767 selects the whole entry, so the next typing replaces the wrong password.
      tb::SelectDialogItemText(dialog, kSendPassword, 0, 32767);
    }
  }
  if (hit == kSendOk) GetDItemText(kSendComment, text);
  CloseDlg();
  if (hit != kSendOk) return false;
  // An empty name is accepted with index -1, which must not reach RecAt as a record; *addressee
  // then keeps its 0.
  const MemberRec* chosen = check.index >= 0 ? RecAt<MemberRec>(members, check.index) : nullptr;
  if (chosen != nullptr) *addressee = chosen->memberId;
  if (text[0] != 0) {
    *comment = text;
    // "Done" becomes "Done\r", while a comment already ending in a return or line feed stays as
    // typed.
    if (comment->back() != '\r' && comment->back() != '\n') *comment += '\r';
  }
  return true;
}
