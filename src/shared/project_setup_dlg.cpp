#include "shared/project_setup_dlg.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "shared/passwords.h"

namespace {

constexpr int16_t kSdSetupDlg = 1312, kSdCheckDlg = 1313, kSdNameDlg = 1314, kSdDataDlg = 1323;
constexpr int16_t kSdNotes = 556, kSdNoteNoMembers = 1, kSdNoteIncomplete = 6, kSdNoteWrongPassword = 13;
constexpr int16_t kSdSignInTexts = 554, kSdMakeProjectText = 4;
constexpr uint32_t kSdMemberTag = 0x4D454D42;  // MEMB
constexpr size_t kSdNameMax = 31, kSdPasswordMax = 15;

// Setup items.
constexpr int16_t kSdOk = 1, kSdCancel = 2, kSdBackup = 5, kSdData = 6, kSdAdd = 7, kSdDelete = 8, kSdClearSignIn = 9,
                  kSdMemberPassword = 10, kSdMembers = 11, kSdNote = 12, kSdNote2 = 13, kSdInfoLabel = 15, kSdInfo = 16,
                  kSdInfoScroll = 17, kSdPlanPath = 18, kSdNewNote = 19, kSdJoinYes = 20, kSdJoinNo = 21;

// A typed name: not empty, no control characters, at most 31 characters.
bool SdNameIsSound(const char* name) {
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
  return *a == *b;
}

void SdCopy(char* to, size_t room, const char* from) {
  const size_t n = std::min(strnlen(from, room - 1), room - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

void SdRunModal(int16_t* hit) { tb::ModalDialog(GetDlgFilter(), hit); }

// The member rows as the text of item 11, one name a line.
void SdShowMembers(const std::vector<MemberRec>& rows) {
  std::string text;
  for (const MemberRec& m : rows) {
    if (!text.empty()) text += '\r';
    text += m.name;
  }
  SetDItemText(kSdMembers, text.c_str());
}

}  // namespace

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
  sodium_memzero(project, sizeof project);
  sodium_memzero(leader, sizeof leader);
  CloseDlg();
  return hit == kSdOk;
}

bool CheckPasswordDlg(const MemberRec& record, const MemberRec* second) {
  if (OpenDlg(kSdCheckDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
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
    sodium_memzero(typed, sizeof typed);
    if (right) break;
    StopAlertInd(kSdNotes, kSdNoteWrongPassword, nullptr, true);
    tb::SelectDialogItemText(GetCurrDlgWin(), 6, 0, 255);
  }
  CloseDlg();
  return hit == kSdOk;
}

bool ProjectSetupDlg(tb::Handle members, tb::Handle reserves, AdminFileHeader* header) {
  (void)reserves;
  if (members == nullptr || header == nullptr) return false;
  if (GetHdlSize(members) != 0) {
    // The administration of an existing project's members is not offered by this dialog yet.
    tb::SysBeep(1);
    return false;
  }
  if (OpenDlg(kSdSetupDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  SetDItemSmallFont(kSdNote);
  SetDItemSmallFont(kSdNewNote);
  SetDItemSmallFont(kSdInfoLabel);
  for (int16_t item : {kSdPlanPath, kSdClearSignIn, kSdNote2, kSdInfoLabel, kSdInfo, kSdInfoScroll}) HideDItem(item, true);
  SetDItemValue(kSdJoinYes, false, 1);
  SetDItemValue(kSdJoinNo, false, 0);
  unsigned char okText[256] = {};
  tb::GetIndString(okText, kSdSignInTexts, kSdMakeProjectText);
  if (okText[0] != 0) {
    char t[256] = {};
    std::memcpy(t, okText + 1, okText[0]);
    SetDlgCtlTitle(GetCurrDlgWin(), kSdOk, t);
  }
  // The information field is hidden: the buttons below it move up and the window gets shorter.
  tb::Rect info{}, list{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(GetCurrDlgWin(), kSdInfo, &type, &h, &info);
  tb::GetDialogItem(GetCurrDlgWin(), kSdMembers, &type, &h, &list);
  const auto up = static_cast<int16_t>(info.bottom - list.bottom);
  if (up > 0) {
    for (int16_t item : {kSdBackup, kSdCancel, kSdOk}) MoveDItem(item, 0, static_cast<int16_t>(-up));
    tb::WindowPtr w = GetCurrDlgWin();
    tb::SizeWindow(w, static_cast<int16_t>(w->portRect.right - w->portRect.left),
                   static_cast<int16_t>(w->portRect.bottom - w->portRect.top - up), true);
  }
  // The backup options and a member's password belong to the administration of a running project.
  GrayDItem(kSdBackup, true);

  std::vector<MemberRec> rows;
  int16_t counter = 1;
  char projectName[kSdNameMax + 1] = {};
  char projectPassword[kSdPasswordMax + 1] = {};
  char leaderPassword[kSdPasswordMax + 1] = {};
  SdShowMembers(rows);
  ShowDlg();
  int16_t hit = 0;
  bool accepted = false;
  while (!accepted) {
    // No row is ever selected in this list: the commands on a selected member stay dimmed.
    for (int16_t item : {kSdDelete, kSdMemberPassword, kSdClearSignIn}) GrayDItem(item, true);
    SdRunModal(&hit);
    if (hit == kSdCancel) break;
    switch (hit) {
      case kSdJoinYes:
      case kSdJoinNo:
        SetDItemValue(kSdJoinYes, false, hit == kSdJoinYes ? 1 : 0);
        SetDItemValue(kSdJoinNo, false, hit == kSdJoinNo ? 1 : 0);
        break;
      case kSdData: ProjectDataDlg(projectName, projectPassword, leaderPassword); break;
      case kSdAdd: {
        char name[kSdNameMax + 1] = {};
        if (!MemberNameDlg(name)) break;
        const bool known = std::any_of(rows.begin(), rows.end(), [&](const MemberRec& m) {
          return SdSameNameNoCase(m.name, name);
        });
        if (known || counter >= INT16_MAX) break;
        MemberRec m{};
        m.unused0 = kSdMemberTag;
        m.memberId = ++counter;
        SdCopy(m.name, sizeof m.name, name);
        rows.push_back(m);
        SdShowMembers(rows);
        break;
      }
      case kSdOk: {
        if (projectName[0] == 0 || std::strlen(projectPassword) < 2 || std::strlen(leaderPassword) < 2) {
          StopAlertInd(kSdNotes, kSdNoteIncomplete, nullptr, true);
          ProjectDataDlg(projectName, projectPassword, leaderPassword);
          break;
        }
        if (rows.empty() && GetDItemValue(kSdJoinNo) != 0) {
          StopAlertInd(kSdNotes, kSdNoteNoMembers, nullptr, true);
          break;
        }
        MemberRec project{};
        project.unused0 = kSdMemberTag;
        project.memberId = 1;
        SdCopy(project.name, sizeof project.name, projectName);
        if (!SetPassword(projectPassword, project.password, project.pwSalt, &project.pwFormat)) {
          tb::SysBeep(1);
          break;
        }
        if (!CheckPasswordDlg(project, nullptr)) break;
        project.addressee = counter;
        project.newMembersJoin = GetDItemValue(kSdJoinYes) != 0 ? 1 : 0;
        AdminFileHeader changed = *header;
        if (!SetPassword(leaderPassword, changed.paletteText, changed.pwSalt, &changed.pwFormat)) {
          tb::SysBeep(1);
          break;
        }
        const auto size = static_cast<int32_t>((rows.size() + 1) * sizeof(MemberRec));
        tb::SetHandleSize(members, size);
        if (GetHdlSize(members) != size) {
          tb::SetHandleSize(members, 0);
          hit = kSdCancel;
          break;
        }
        std::memcpy(*members, &project, sizeof project);
        if (!rows.empty()) std::memcpy(*members + sizeof project, rows.data(), rows.size() * sizeof(MemberRec));
        *header = changed;
        accepted = true;
        break;
      }
      default: break;
    }
    if (hit == kSdCancel) break;
  }
  sodium_memzero(projectPassword, sizeof projectPassword);
  sodium_memzero(leaderPassword, sizeof leaderPassword);
  CloseDlg();
  return accepted;
}
