/*
 * Runs the dialogs that edit a project's data and member list, working on copies that reach the
 * caller only on OK. ProjectSetupDlg is the centre: its event loop opens the smaller dialogs,
 * keeps a vector of member records in step with the list on screen, and builds the member handle
 * anew at the end. Each dialog opens, fills its items, is shown, loops over SdRunModal and closes,
 * also when opening failed. Item calls act on the current dialog, so an inner dialog must be
 * closed before the outer one's items are used again. Typed passwords stay in local buffers that
 * are wiped.
 */
#include "shared/project_setup_dlg.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_palette.h"
#include "shared/member_dialogs.h"
#include "shared/password_dlgs.h"
#include "shared/passwords.h"
#include "shared/share_tables.h"

namespace {

constexpr int16_t kSdSetupDlg = 1312, kSdCheckDlg = 1313, kSdNameDlg = 1314, kSdDataDlg = 1323, kSdBackupDlg = 1334;
constexpr int16_t kSdDeleteAlert = 1506, kSdClearAlert = 1507;
constexpr int16_t kSdNotes = 556, kSdNoteNoMembers = 1, kSdNoteIncomplete = 6, kSdNoteWrongPassword = 13;
constexpr int16_t kSdSignInTexts = 554, kSdMakeProjectText = 4;
// Goes into every new record, the project's own included.
constexpr uint32_t kSdMemberTag = 0x4D454D42;  // MEMB
// Both limits leave out the closing zero, so buffers are one byte larger: 32 for a name and 16 for
// a password.
constexpr size_t kSdNameMax = 31, kSdPasswordMax = 15;

// Setup items.
constexpr int16_t kSdOk = 1, kSdCancel = 2, kSdBackup = 5, kSdData = 6, kSdAdd = 7, kSdDelete = 8, kSdClearSignIn = 9,
                  kSdMemberPassword = 10, kSdMembers = 11, kSdNote = 12, kSdNote2 = 13, kSdInfoLabel = 15, kSdInfo = 16,
                  kSdInfoScroll = 17, kSdPlanPath = 18, kSdNewNote = 19, kSdJoinYes = 20, kSdJoinNo = 21;

// A typed name: not empty, no control characters, at most 31 characters.
bool SdNameIsSound(const char* name) {
  // Counting stops at 32, which is enough to tell that a name is too long without reading further.
  const size_t n = strnlen(name, kSdNameMax + 1);
  if (n == 0 || n > kSdNameMax) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool SdSameNameNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // The names match only if both ended together: for "Ann" and "Anna" the loop stops at the end of
  // the first, and zero against 'a' gives false.
  return *a == *b;
}

// Copies at most room - 1 characters and always ends the text: with room 32, a text of 40 gives 31
// and a zero. The room must be at least 1.
void SdCopy(char* to, size_t room, const char* from) {
  const size_t n = std::min(strnlen(from, room - 1), room - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

void SdRunModal(int16_t* hit) { tb::ModalDialog(GetDlgFilter(), hit); }

// The radio buttons come first and their number fields after them: 6 belongs with field 8, and 7
// with field 9. In the second group 13 belongs with 15, and 14 with 16.
constexpr int16_t kSdBkNone = 5, kSdBkSends = 6, kSdBkDays = 7, kSdBkSendCount = 8, kSdBkDayCount = 9,
                  kSdPrNone = 12, kSdPrKeep = 13, kSdPrDays = 14, kSdPrKeepCount = 15, kSdPrDayCount = 16;
constexpr long kSdBkMost = 9999;

// A number field of the backup dialog: 1 to 9999, else -1.
int16_t SdReadCount(int16_t item) {
  char text[256] = {};
  GetDItemText(item, text);
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number: "12" gives 12, while "12a", "0", "10000" and an empty field
  // give -1. The upper limit also keeps the value within 16 bits.
  if (end == text || *end != 0 || v < 1 || v > kSdBkMost) return -1;
  return static_cast<int16_t>(v);
}

// Switching every button of the group leaves exactly one on, provided that the given item belongs
// to it.
void SdRadios(std::initializer_list<int16_t> group, int16_t on) {
  for (int16_t item : group) SetDItemValue(item, false, item == on ? 1 : 0);
}

}  // namespace

// A trigger of 1 counts days and 2 counts sends; a prune of 1 drops by age in days and 2 keeps the
// newest. 0 means none for both. The four values change only on OK.
bool BackupOptionsDlg(uint8_t* trigger, uint8_t* prune, int16_t* interval, int16_t* keep) {
  if (trigger == nullptr || prune == nullptr || interval == nullptr || keep == nullptr) return false;
  if (OpenDlg(kSdBackupDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  // Values other than 1 and 2 are shown as none, and the counts are raised to at least 1 so that
  // the fields start with a number the dialog accepts.
  const uint8_t t = *trigger == 1 || *trigger == 2 ? *trigger : 0;
  const uint8_t p = *prune == 1 || *prune == 2 ? *prune : 0;
  const int16_t every = std::max<int16_t>(*interval, 1), kept = std::max<int16_t>(*keep, 1);
  SdRadios({kSdBkNone, kSdBkSends, kSdBkDays}, t == 1 ? kSdBkDays : t == 2 ? kSdBkSends : kSdBkNone);
  // Only the chosen option shows the stored count, the other field starts at 1. Trigger 2 with
  // interval 5 puts 5 into the sends field and 1 into the days field.
  SetDItemText(kSdBkDayCount, std::to_string(t == 1 ? every : 1).c_str());
  SetDItemText(kSdBkSendCount, std::to_string(t == 2 ? every : 1).c_str());
  SdRadios({kSdPrNone, kSdPrKeep, kSdPrDays}, p == 1 ? kSdPrDays : p == 2 ? kSdPrKeep : kSdPrNone);
  SetDItemText(kSdPrDayCount, std::to_string(p == 1 ? kept : 1).c_str());
  SetDItemText(kSdPrKeepCount, std::to_string(p == 2 ? kept : 1).c_str());
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    if (hit == kSdBkNone || hit == kSdBkSends || hit == kSdBkDays) SdRadios({kSdBkNone, kSdBkSends, kSdBkDays}, hit);
    if (hit == kSdPrNone || hit == kSdPrKeep || hit == kSdPrDays) SdRadios({kSdPrNone, kSdPrKeep, kSdPrDays}, hit);
    if (hit != kSdOk) continue;
    // Only the field of the chosen button is read. An option not chosen gives 0 and a bad number
    // gives -1, so a wrong entry in an unused field does not stop OK. With "sends" chosen and 3
    // typed, the result is trigger 2 and interval 3.
    const int16_t byDays = GetDItemValue(kSdBkDays) != 0 ? SdReadCount(kSdBkDayCount) : 0;
    const int16_t bySends = GetDItemValue(kSdBkSends) != 0 ? SdReadCount(kSdBkSendCount) : 0;
    const int16_t olderThan = GetDItemValue(kSdPrDays) != 0 ? SdReadCount(kSdPrDayCount) : 0;
    const int16_t newest = GetDItemValue(kSdPrKeep) != 0 ? SdReadCount(kSdPrKeepCount) : 0;
    if (byDays < 0 || bySends < 0 || olderThan < 0 || newest < 0) {
      // The chosen option's number is not a count: the dialog stays.
      tb::SysBeep(1);
      continue;
    }
    *trigger = byDays > 0 ? 1 : bySends > 0 ? 2 : 0;
    *interval = byDays > 0 ? byDays : bySends;
    *prune = olderThan > 0 ? 1 : newest > 0 ? 2 : 0;
    *keep = olderThan > 0 ? olderThan : newest;
    break;
  }
  CloseDlg();
  return hit == kSdOk;
}

// The given name is proposed with its text selected, so typing replaces it. It is overwritten only
// on OK.
bool MemberNameDlg(char* name) {
  if (name == nullptr) return false;
  if (OpenDlg(kSdNameDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[256] = {};
  SdCopy(text, kSdNameMax + 1, name);
  SetDItemText(4, text);
  tb::SelectDialogItemText(GetCurrDlgWin(), 4, 0, 255);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    GetDItemText(4, text);
    // OK is grey while the field was empty at the start of the round. The text is read again after
    // the hit, since it may have changed meanwhile.
    GrayDItem(kSdOk, text[0] == 0);
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    if (hit != kSdOk) continue;
    GetDItemText(4, text);
    if (text[0] == 0) continue;
    if (!SdNameIsSound(text)) {
      tb::SysBeep(1);
      continue;
    }
    break;
  }
  if (hit == kSdOk) SdCopy(name, kSdNameMax + 1, text);
  CloseDlg();
  return hit == kSdOk;
}

// A password left empty keeps what the caller's buffer holds, so a password can be left unchanged.
// An empty name is let through here, and the set-up dialog refuses it on its own OK.
bool ProjectDataDlg(char* projectName, char* projectPassword, char* leaderPassword) {
  if (projectName == nullptr || projectPassword == nullptr || leaderPassword == nullptr) return false;
  if (OpenDlg(kSdDataDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char text[256] = {};
  SdCopy(text, kSdNameMax + 1, projectName);
  SetDItemText(6, text);
  SetDItemHiddenEntry(7, true, '*');
  SetDItemHiddenEntry(9, true, '*');
  tb::SelectDialogItemText(GetCurrDlgWin(), 6, 0, 255);
  ShowDlg();
  int16_t hit = 0;
  char project[256] = {}, leader[256] = {};
  for (;;) {
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    if (hit != kSdOk) continue;
    GetDItemText(6, text);
    // Passwords over 15 characters are refused rather than cut, since a cut one would differ from
    // what was typed.
    if (!GetHiddenDItemText(7, tb::editText, project) || !GetHiddenDItemText(9, tb::editText, leader) ||
        (text[0] != 0 && !SdNameIsSound(text)) || std::strlen(project) > kSdPasswordMax ||
        std::strlen(leader) > kSdPasswordMax) {
      tb::SysBeep(1);
      continue;
    }
    break;
  }
  if (hit == kSdOk) {
    SdCopy(projectName, kSdNameMax + 1, text);
    if (project[0] != 0) SdCopy(projectPassword, kSdPasswordMax + 1, project);
    if (leader[0] != 0) SdCopy(leaderPassword, kSdPasswordMax + 1, leader);
  }
  // Both buffers are wiped after OK and after Cancel alike.
  sodium_memzero(project, sizeof project);
  sodium_memzero(leader, sizeof leader);
  CloseDlg();
  return hit == kSdOk;
}

// The typed password may fit either record, and second may be nil. A wrong one brings an alert and
// another try, so the dialog ends only with a right password or Cancel.
bool CheckPasswordDlg(const MemberRec& record, const MemberRec* second) {
  if (OpenDlg(kSdCheckDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  // One byte more than the field, so the name is terminated even if it fills the record.
  char name[sizeof record.name + 1] = {};
  std::memcpy(name, record.name, sizeof record.name);
  SetDItemText(4, name);
  SetDItemHiddenEntry(6, true, '*');
  ShowDlg();
  int16_t hit = 0;
  char typed[256] = {};
  for (;;) {
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    if (hit != kSdOk) continue;
    const bool got = GetHiddenDItemText(6, tb::editText, typed);
    const bool right =
        got && (VerifyPassword(record.password, record.pwSalt, record.pwFormat, typed) ||
                (second != nullptr && VerifyPassword(second->password, second->pwSalt, second->pwFormat, typed)));
    // The typed text is wiped after each try, whether it was right or not.
    sodium_memzero(typed, sizeof typed);
    if (right) break;
    StopAlertInd(kSdNotes, kSdNoteWrongPassword, nullptr, true);
    tb::SelectDialogItemText(GetCurrDlgWin(), 6, 0, 255);
  }
  CloseDlg();
  return hit == kSdOk;
}

// An empty members handle means a new project, otherwise record 0 must be the project and the rest
// its members. Members and header are changed only when the result is true.
bool ProjectSetupDlg(tb::Handle members, tb::Handle reserves, AdminFileHeader* header) {
  if (members == nullptr || header == nullptr) return false;
  const bool existing = GetHdlSize(members) != 0;
  const MemberRec* oldProject = existing ? RecAt<MemberRec>(members, 0) : nullptr;
  if (existing && oldProject == nullptr) return false;
  if (OpenDlg(kSdSetupDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemSmallFont(kSdNote);
  SetDItemSmallFont(kSdInfoLabel);
  SetDItemSmallFont(kSdInfo);
  if (existing) {
    HideDItem(kSdNewNote, true);
    SetDItemSmallFont(kSdPlanPath);
    SetDItemSmallFont(kSdNote2);
    ShowProjectPath(kSdPlanPath);
    // The stored setting is shown; a new project starts with joining allowed.
    SetDItemValue(kSdJoinYes, false, oldProject->newMembersJoin != 0 ? 1 : 0);
    SetDItemValue(kSdJoinNo, false, oldProject->newMembersJoin != 0 ? 0 : 1);
  } else {
    for (int16_t item : {kSdPlanPath, kSdClearSignIn, kSdNote2}) HideDItem(item, true);
    SetDItemSmallFont(kSdNewNote);
    SetDItemValue(kSdJoinYes, false, 1);
    SetDItemValue(kSdJoinNo, false, 0);
    unsigned char okText[256] = {};
    tb::GetIndString(okText, kSdSignInTexts, kSdMakeProjectText);
    // The text from the resources replaces the title of OK for a new project; if it is missing,
    // the title stays.
    if (okText[0] != 0) {
      char t[256] = {};
      std::memcpy(t, okText + 1, okText[0]);
      SetDlgCtlTitle(GetCurrDlgWin(), kSdOk, t);
    }
  }
  tb::ListHandle list = nullptr;
  if (FillMemberList(kSdMembers, &list, members, true, true) != 0) {
    CloseDlg();
    return false;
  }
  if (!existing) {
    // The information field is hidden: the buttons below it move up and the window gets shorter.
    HideDItem(kSdInfoLabel, true);
    HideDItem(kSdInfo, true);
    HideDItem(kSdInfoScroll, true);
    tb::Rect info{}, rows{};
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::GetDialogItem(GetCurrDlgWin(), kSdInfo, &type, &h, &info);
    tb::GetDialogItem(GetCurrDlgWin(), kSdMembers, &type, &h, &rows);
    // The buttons rise by the distance between the two lower edges: with the information field
    // ending at 300 and the list at 220, they move up 80 and the window gets 80 shorter.
    const auto up = static_cast<int16_t>(info.bottom - rows.bottom);
    if (up > 0) {
      for (int16_t item : {kSdBackup, kSdCancel, kSdOk}) MoveDItem(item, 0, static_cast<int16_t>(-up));
      tb::WindowPtr w = GetCurrDlgWin();
      tb::SizeWindow(w, static_cast<int16_t>(w->portRect.right - w->portRect.left),
                     static_cast<int16_t>(w->portRect.bottom - w->portRect.top - up), true);
    }
  }
  char label[256] = {};
  // The label's text is read before any member is shown, because each call of ShowMemberInfo is
  // given this first text again.
  GetDItemText(kSdInfoLabel, label);
  const std::string labelText = label;

  // The working copies: the rows, the project record (its name and password hash) and the leader
  // password in a copy of the header. Typed passwords become hashes as soon as they are given.
  std::vector<MemberRec> rows;
  // Record 0 is the project and is kept apart, so row 0 of the list is record 1 of the handle.
  for (int32_t i = 1, n = RecCount(members, sizeof(MemberRec)); i < n; ++i) {
    MemberRec m = *RecAt<MemberRec>(members, i);
    // The last byte is forced to zero, since the name is compared and copied as a terminated text
    // later.
    m.name[sizeof m.name - 1] = 0;
    rows.push_back(m);
  }
  MemberRec project{};
  if (existing) {
    project = *oldProject;
    project.name[sizeof project.name - 1] = 0;
  } else {
    project.unused0 = kSdMemberTag;
    // The project takes id 1 and the counter starts there, so the first member of a new project
    // gets 2.
    project.memberId = 1;
  }
  int16_t counter = existing ? MaxMemberId(members) : int16_t{1};
  // The backup options and the leader password change only this copy, so Cancel leaves the
  // caller's header untouched.
  AdminFileHeader changed = *header;
  char projectName[kSdNameMax + 1] = {};
  SdCopy(projectName, sizeof projectName, project.name);
  // The project data dialog on the working copies: a password typed there is hashed at once (one
  // of a single character is not taken, so that OK asks for it again).
  auto editData = [&] {
    char projectPassword[kSdPasswordMax + 1] = {};
    char leaderPassword[kSdPasswordMax + 1] = {};
    bool ok = ProjectDataDlg(projectName, projectPassword, leaderPassword);
    // An empty password skips the hashing and keeps the present hash. If the project password
    // cannot be set, the leader password is not tried.
    if (ok && std::strlen(projectPassword) >= 2) {
      ok = SetPassword(projectPassword, project.password, project.pwSalt, &project.pwFormat);
    }
    if (ok && std::strlen(leaderPassword) >= 2) {
      ok = SetPassword(leaderPassword, changed.paletteText, changed.pwSalt, &changed.pwFormat);
    }
    if (!ok) tb::SysBeep(1);
    sodium_memzero(projectPassword, sizeof projectPassword);
    sodium_memzero(leaderPassword, sizeof leaderPassword);
  };
  auto selected = [&]() -> int {
    tb::Cell c{0, 0};
    // The search starts at the first cell and gives the first selected row, or -1 when none is
    // selected or the row has no record.
    if (!tb::LGetSelect(tb::kTrue, &c, list) || c.v < 0 || static_cast<size_t>(c.v) >= rows.size()) return -1;
    return c.v;
  };
  // Needed before rows are added or deleted, so that no old selection stays and selected() cannot
  // answer with another member.
  auto deselect = [&] {
    for (int16_t r = 0; r < static_cast<int16_t>(rows.size()); ++r) tb::LSetSelect(tb::kFalse, tb::Cell{r, 0}, list);
  };
  // The list's cell of a row again after its record changed.
  auto setCell = [&](int row) {
    MemberRec m = rows[static_cast<size_t>(row)];
    tb::LSetCell(&m, static_cast<int16_t>(sizeof m), tb::Cell{static_cast<int16_t>(row), 0}, list);
  };
  auto showInfo = [&] {
    const int row = selected();
    if (row < 0) {
      ShowMemberInfo(nullptr, nullptr, reserves, changed.projectId, kSdInfo, kSdInfoLabel, labelText);
      return;
    }
    // The information names addressees from the list as it stands in the dialog.
    std::vector<MemberRec> all;
    all.push_back(project);
    all.insert(all.end(), rows.begin(), rows.end());
    tb::Handle now = NewHdl(static_cast<int32_t>(all.size() * sizeof(MemberRec)));
    // Without memory the information on screen stays as it is.
    if (now == nullptr) return;
    std::memcpy(*now, all.data(), all.size() * sizeof(MemberRec));
    ShowMemberInfo(now, &rows[static_cast<size_t>(row)], reserves, changed.projectId, kSdInfo, kSdInfoLabel, labelText);
    DisposeHdl(now);
  };
  if (existing) showInfo();
  ShowDlg();
  int16_t hit = 0;
  bool accepted = false;
  while (!accepted) {
    // The selection is read anew each round, so the buttons fit the list after a click, an added
    // row or a deletion. Clearing is offered only for a member who is signed in.
    const int row = selected();
    GrayDItem(kSdDelete, row < 0);
    GrayDItem(kSdMemberPassword, row < 0);
    GrayDItem(kSdClearSignIn, row < 0 || rows[static_cast<size_t>(row)].signedIn == 0);
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    switch (hit) {
      case kSdJoinYes:
      case kSdJoinNo:
        SetDItemValue(kSdJoinYes, false, hit == kSdJoinYes ? 1 : 0);
        SetDItemValue(kSdJoinNo, false, hit == kSdJoinNo ? 1 : 0);
        break;
      case kSdBackup:
        // The dialog writes into the header copy, which reaches the caller only if the whole
        // set-up is accepted.
        BackupOptionsDlg(&changed.backupTrigger, &changed.backupPrune, &changed.backupInterval, &changed.backupKeep);
        break;
      case kSdData: editData(); break;
      case kSdAdd: {
        char name[kSdNameMax + 1] = {};
        if (MemberNameDlg(name)) {
          const bool known = std::any_of(rows.begin(), rows.end(), [&](const MemberRec& m) {
            return SdSameNameNoCase(m.name, name);
          });
          // A name already in the list, in whatever case, is passed over without a message. The
          // limit keeps the next id from overflowing 16 bits.
          if (!known && counter < INT16_MAX) {
            MemberRec m{};
            m.unused0 = kSdMemberTag;
            // Ids only rise while the dialog is open: if 8 was given and that row deleted, the
            // next member gets 9, so no id is used twice.
            m.memberId = ++counter;
            SdCopy(m.name, sizeof m.name, name);
            deselect();
            const int16_t at = tb::LAddRow(1, static_cast<int16_t>(rows.size()), list);
            // The record joins the rows only if the list made its row, which keeps both of equal
            // length.
            if (at >= 0) {
              rows.push_back(m);
              setCell(at);
            }
          }
        }
        showInfo();
        break;
      }
      case kSdDelete: {
        // Deleting asks for confirmation only if the member is signed in. Row and record go
        // together, as the row number is the index into the vector.
        if (row >= 0 && (rows[static_cast<size_t>(row)].signedIn == 0 || CautionAlertId(kSdDeleteAlert) == 1)) {
          deselect();
          tb::LDelRow(1, static_cast<int16_t>(row), list);
          rows.erase(rows.begin() + row);
        }
        showInfo();
        break;
      }
      case kSdClearSignIn: {
        if (row >= 0 && CautionAlertId(kSdClearAlert) == 1) {
          MemberRec& m = rows[static_cast<size_t>(row)];
          // Only the record changes here. AdministerMembers later finds the slot still taken by a
          // member who is not signed in, and has the project plan repaired.
          m.signedIn = 0;
          m.leader = 0;
          m.fullAccess = 0;
          m.signOutTime = static_cast<uint32_t>(std::time(nullptr));
          setCell(row);
        }
        showInfo();
        break;
      }
      case kSdMemberPassword:
        if (row >= 0) {
          MemberRec& m = rows[static_cast<size_t>(row)];
          // This works on the row's copy, so a changed password is also dropped on Cancel.
          ChangePassword(m.password, m.pwSalt, &m.pwFormat, true, nullptr);
        }
        break;
      case kSdMembers: showInfo(); break;
      case kSdOk: {
        SdCopy(project.name, sizeof project.name, projectName);
        // A project needs a name, a project password and a leader password. If one is missing, the
        // data dialog opens at once and OK must be chosen again.
        if (projectName[0] == 0 || !PasswordIsSet(project.password, project.pwFormat) ||
            !PasswordIsSet(changed.paletteText, changed.pwFormat)) {
          StopAlertInd(kSdNotes, kSdNoteIncomplete, nullptr, true);
          editData();
          break;
        }
        // A project without members is accepted only if new members may join, as otherwise nobody
        // could sign in.
        if (rows.empty() && GetDItemValue(kSdJoinNo) != 0) {
          StopAlertInd(kSdNotes, kSdNoteNoMembers, nullptr, true);
          break;
        }
        // The check uses the working copy, so a project password just changed has to be typed once
        // more before it counts.
        if (!CheckPasswordDlg(project, nullptr)) break;
        // The project record carries the highest id given out, counting members deleted again in
        // this dialog.
        project.addressee = counter;
        project.newMembersJoin = GetDItemValue(kSdJoinYes) != 0 ? 1 : 0;
        const auto size = static_cast<int32_t>((rows.size() + 1) * sizeof(MemberRec));
        // The new list is built in a block of its own before the caller's handle is resized, so
        // running out of memory here costs nothing. Three members make four records, the project
        // first.
        tb::Handle built = NewHdl(size);
        if (built == nullptr) {
          // The caller's lists stay as they were.
          hit = kSdCancel;
          break;
        }
        std::memcpy(*built, &project, sizeof project);
        if (!rows.empty()) std::memcpy(*built + sizeof project, rows.data(), rows.size() * sizeof(MemberRec));
        tb::SetHandleSize(members, size);
        // The size is read back to see whether the resize worked; if not, the dialog ends like
        // Cancel and the header is not handed over.
        if (GetHdlSize(members) != size) {
          DisposeHdl(built);
          hit = kSdCancel;
          break;
        }
        std::memcpy(*members, *built, static_cast<size_t>(size));
        DisposeHdl(built);
        *header = changed;
        accepted = true;
        break;
      }
      default: break;
    }
    // The break inside the switch leaves only the switch, so the failures above set hit to Cancel
    // and the loop ends here.
    if (hit == kSdCancel) break;
  }
  // The project record holds the password hash and its salt, so it is wiped whether the set-up was
  // accepted or not.
  sodium_memzero(&project, sizeof project);
  CloseDlg();
  return accepted;
}
