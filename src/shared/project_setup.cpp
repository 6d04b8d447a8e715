/*
 * Makes a plan into a shared project and keeps its member list, its project plan and its
 * administration file in step. Creation runs from the set-up dialog through the Save dialog to
 * SaveAsSharedProjectIn, which writes the project plan first and the administration file second.
 * Administration reads the lists under a hold, lets the dialog edit them, repairs and saves the
 * project plan when a sign-in or a member went away, and writes the administration file last. The
 * state behind Cohortix() is shared by these steps. The dialogs are reached through gDialogs,
 * which SetMemberDialogs must fill first.
 */
#include "shared/project_setup.h"

#include <cstring>
#include <ctime>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "plandraw/plan_redraw.h"
#include "planfile/plan_save.h"
#include "planfile/project_receive.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/lock_elems.h"
#include "shared/member_names.h"
#include "shared/project_log.h"
#include "shared/project_session.h"
#include "shared/share_services.h"
#include "shared/share_tables.h"
#include "windows/doc_titles.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"

namespace {

// Both pointers are nil until SetMemberDialogs runs, so each caller tests its pointer and beeps
// when it is nil.
MemberDialogs gDialogs;

constexpr int16_t kSetupPlanWin = 20;
constexpr int16_t kSetupPlanKind = 10;
constexpr int16_t kSetupAdminTexts = 557;
constexpr int16_t kSetupAdminUnreadable = 7;
constexpr int16_t kSetupAdminUnwritable = 8;
constexpr int16_t kSetupFailed = 9;
constexpr int16_t kSaveTitleItem = 22;
constexpr int16_t kSetupQuestions = 558;
constexpr int16_t kDropQuestion = 1;
constexpr int16_t kPartialAlert = 1509;
constexpr int16_t kReasonAdminister = 5;
constexpr int16_t kReasonLook = 6;


// Every live element of the plan's tables: fn(type, head).
template <class Fn>
void EachElem(Fn fn) {
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (GetElemTableInfo(type) == nullptr) continue;
    // Element indexes start at 1, and the count is read once per type, so fn must not add or
    // remove elements.
    for (int32_t i = 1, n = GetElemCount(type, nullptr, false); i <= n; ++i) {
      ElemHead* h = GetElemRec(type, i);
      if (h != nullptr && h->state > 0) fn(type, h);
    }
  }
}

// A member who stays in the list keeps his locks: with unlockToo false, an element owned and
// locked by member 5 ends with owner 0 and lock 5. The checksum is renewed only for records that
// changed.
void FreeElemsOf(int16_t memberId, bool unlockToo) {
  EachElem([&](ElemTypeCode, ElemHead* h) {
    bool changed = false;
    if (h->ownerId == memberId) {
      h->ownerId = 0;
      changed = true;
    }
    if (unlockToo && h->lock == memberId) {
      h->lock = 0;
      changed = true;
    }
    if (changed) UpdElemCheckSum(h, false);
  });
}

// The sign of the owner tells whether the member is signed in: 7 becomes -7, and a record already
// negative is left alone, so a second call does no harm.
void NegateReserve(tb::Handle reserves, int16_t memberId) {
  const int32_t at = FindReserve(reserves, memberId);
  if (at < 0) return;
  ReserveRec* r = reinterpret_cast<ReserveRec*>(*reserves + at);
  if (r->owner > 0) r->owner = static_cast<int16_t>(-r->owner);
}

// The reserve list without the records whose owner (without its sign) is not in the member list;
// a record of a member who is not signed in gets its owner negated.
void RepairReserves(tb::Handle reserves, tb::Handle members) {
  if (reserves == nullptr || *reserves == nullptr) return;
  int32_t at = 0;
  int32_t size = GetHdlSize(reserves);
  // Records vary in length, so the walk goes by byte offset and stops when less than a record's
  // fixed part is left.
  while (at + kReserveRecFixed <= size) {
    ReserveRec r;
    std::memcpy(&r, *reserves + at, sizeof r);
    // The record's own size is used only after this check; a wrong one would send the walk or the
    // move below outside the block.
    if (!ReserveRecIsSound(*reserves + at, size - at)) {
      // A damaged record ends the list: what follows it cannot be found.
      tb::SetHandleSize(reserves, at);
      return;
    }
    const int16_t owner = static_cast<int16_t>(r.owner < 0 ? -r.owner : r.owner);
    const MemberRec* m = MemberRecOf(members, owner);
    if (m == nullptr) {
      // The tail closes the gap and the offset stays, because the next record now lies there. With
      // 100 bytes, a record of 30 at offset 20 is dropped by moving 50 bytes from 50 to 20, which
      // leaves 70.
      std::memmove(*reserves + at, *reserves + at + r.size, static_cast<size_t>(size - at - r.size));
      size -= r.size;
      tb::SetHandleSize(reserves, size);
      continue;
    }
    if (r.owner > 0 && m->signedIn == 0) {
      r.owner = static_cast<int16_t>(-r.owner);
      std::memcpy(*reserves + at, &r, sizeof r);
    }
    at += r.size;
  }
}

// The caller owns the copy. The result is nil for a nil handle or when memory ran short, while an
// empty handle gives an empty copy. The source is dereferenced after the allocation, which may
// move blocks.
tb::Handle CopyOf(tb::Handle h) {
  if (h == nullptr) return nullptr;
  tb::Handle c = tb::NewHandle(GetHdlSize(h));
  if (c != nullptr && GetHdlSize(h) > 0) std::memcpy(*c, *h, static_cast<size_t>(GetHdlSize(h)));
  return c;
}

// The project's camera path stays valid: the current one, else the first live one, else a new one.
void KeepCameraPath() {
  StoryInfo& info = PlanStoryInfo();
  const int32_t cur = info.curCamSet;
  auto live = [](int32_t set) {
    // The index is checked against the table before the record is fetched, since the current
    // camera path may be 0 or out of range.
    const ElemHead* h = set >= 1 && set <= GetElemCount(kCamSetType, nullptr, false) ? GetElemRec(kCamSetType, set) : nullptr;
    return h != nullptr && h->state > 0;
  };
  if (live(cur)) return;
  for (int32_t s = 1, n = GetElemCount(kCamSetType, nullptr, false); s <= n; ++s) {
    if (live(s)) {
      SetCurCamSet(s);
      return;
    }
  }
  NewCamSet(0);
}

}  // namespace

void SetMemberDialogs(const MemberDialogs& dialogs) { gDialogs = dialogs; }

// The members handle stays the caller's, and the header comes back with the new project id. The
// early checks return false without an alert; once the project state has been set, a failure shows
// one and resets that state.
bool SaveAsSharedProjectIn(const std::string& folder, const char* planName, tb::Handle members,
                           AdminFileHeader* header) {
  CohortixInfo& info = Cohortix();
  tb::WindowPtr plan = FindWin(kSetupPlanWin);
  if (plan == nullptr || members == nullptr || header == nullptr || AdminFileName(planName).empty()) return false;
  int16_t volume = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &volume, &dir) != tb::noErr) return false;
  // The plan's elements are the ones made free, even when a section window is in front.
  if (EnterPlanWinContext() != 0) return false;
  // The project starts with every element free and unlocked.
  EachElem([](ElemTypeCode, ElemHead* h) {
    // Elements already free and unlocked are skipped, so their checksums are not computed again.
    if (h->ownerId == 0 && h->lock == 0) return;
    h->ownerId = 0;
    h->lock = 0;
    UpdElemCheckSum(h, false);
  });
  LeavePlanWinContext();
  unsigned char pname[64] = {};
  pname[0] = static_cast<unsigned char>(std::strlen(planName));
  std::memcpy(pname + 1, planName, pname[0]);
  // The project state must name the folder and the plan before SaveProjectPlan runs, because that
  // saves into the project folder.
  info.projectVolume = volume;
  info.projectFolder = dir;
  std::memset(info.projectName, 0, sizeof info.projectName);
  std::strncpy(info.projectName, planName, sizeof info.projectName - 1);
  SetProjectPlanFile(volume, dir, pname);
  // The id is the creation time in seconds. Header and project state get the same number before
  // either file is written.
  header->projectId = static_cast<uint32_t>(std::time(nullptr));
  info.projectId = header->projectId;
  // The project plan carries the member list in its shared-project section.
  tb::Handle kept = info.members;
  // The list is only lent to the project state for the save. The former handle goes back at once,
  // so the state never keeps a handle that the caller will dispose.
  info.members = members;
  const bool saved = SaveProjectPlan();
  info.members = kept;
  info.shareMode = kShareNone;
  bool ok = saved && CreateAdminFileIn(folder, planName, members, header);
  if (saved && !ok) {
    // No project plan without its administration file.
    std::remove((folder + "/" + planName).c_str());
  }
  // The folder, name and id set above belong to a project that does not exist now, so the whole
  // project state is reset.
  if (!ok) {
    StopAlertInd(kSetupAdminTexts, kSetupFailed, nullptr, true);
    ResetCohortixInfo(1);
    ResetShareState();
    return false;
  }
  SetWinDocTitle(plan, planName, planName);
  SetDocChanged(plan, false);
  return true;
}

bool SaveAsSharedProject(tb::Handle members, AdminFileHeader* header, tb::WindowPtr plan, unsigned char* name) {
  if (plan == nullptr || name == nullptr) return false;
  unsigned char chosen[256] = {};
  char title[256] = {}, file[256] = {};
  GetWinFileName(plan, file, title);
  // The window title is proposed as the name, cut to the 31 characters a project plan name may
  // have: a title of 40 gives 31.
  const size_t n = std::min<size_t>(std::strlen(title), 31);
  chosen[0] = static_cast<unsigned char>(n);
  std::memcpy(chosen + 1, title, n);
  // A name that is empty or longer than 31 ends the command quietly, just like Cancel.
  if (!PutFileDlg(kSetupPlanKind, chosen, kSaveTitleItem) || chosen[0] == 0 || chosen[0] > 31) return false;
  int16_t volume = 0;
  int32_t dir = 0;
  std::string folder;
  if (!GetCurFileRef(kSetupPlanKind, &volume, &dir) || tb::DirIDToHostPath(volume, dir, nullptr, &folder) != tb::noErr) {
    StopAlertInd(kSetupAdminTexts, kSetupFailed, nullptr, true);
    return false;
  }
  // The buffer is zeroed and takes at most 31 characters, so the name is always terminated.
  char planName[32] = {};
  std::memcpy(planName, chosen + 1, chosen[0]);
  if (!SaveAsSharedProjectIn(folder, planName, members, header)) return false;
  // The caller's name is written only after both files exist; the length byte and the name take at
  // most 32 bytes.
  std::memcpy(name, chosen, static_cast<size_t>(chosen[0]) + 1);
  return true;
}

bool NewSharedProject() {
  tb::WindowPtr plan = FindWin(kSetupPlanWin);
  if (plan == nullptr || ShareMode() != kShareNone) {
    tb::SysBeep(1);
    return false;
  }
  if (gDialogs.projectSetup == nullptr) {
    // The set-up dialog comes with the shared-project palette.
    tb::SysBeep(1);
    return false;
  }
  // The empty list tells the dialog that this is a new project.
  tb::Handle members = tb::NewHandle(0);
  AdminFileHeader header{};
  if (members == nullptr) return false;
  if (!gDialogs.projectSetup(members, nullptr, &header)) {
    tb::DisposeHandle(members);
    return false;
  }
  unsigned char name[64] = {};
  const bool ok = SaveAsSharedProject(members, &header, plan, name);
  tb::DisposeHandle(members);
  // False can also mean that the project was written but did not open; its files then stay in the
  // folder.
  return ok && OpenSharedProject(name) == kOpenProjectOk;
}

void ShowMemberList() {
  // Only slots, members and reservations are asked for; the nil places are lists this look does
  // not need.
  AdminLists lists{tb::NewHandle(0), nullptr, tb::NewHandle(0), tb::NewHandle(0), nullptr};
  AdminFileHeader header{};
  AdminHold holder;
  const int16_t err = lists.slots && lists.members && lists.reserves
                          ? ReadAdminFile(&header, lists, kAdmHoldPermission, kReasonLook, &holder)
                          : tb::memFullErr;
  if (err == kAdmOk) {
    // The hold ends before the dialog opens, so a member reading the list does not keep the
    // administration file from others.
    ReleaseAdminFile();
    if (gDialogs.memberList != nullptr) gDialogs.memberList(lists.slots, lists.members, lists.reserves);
    else tb::SysBeep(1);
  } else if (err != kAdmHeld) {
    StopAlertInd(kSetupAdminTexts, kSetupAdminUnreadable, nullptr, true);
  }
  // This is reached on every path, also when only some of the handles could be made.
  DropAdminLists(&lists);
}

bool RewriteProjectPlan(tb::Handle oldMembers, tb::Handle newMembers, tb::Handle slots, tb::Handle reserves,
                        tb::Handle log, uint32_t when) {
  CohortixInfo& info = Cohortix();
  const uint8_t mode = info.shareMode;
  unsigned char name[64] = {};
  name[0] = static_cast<unsigned char>(strnlen(info.projectName, sizeof info.projectName));
  std::memcpy(name + 1, info.projectName, name[0]);
  int16_t ref = 0;
  if (NewDirRef(info.projectVolume, info.projectFolder, &ref) != 0) return false;
  // Reading starts in the reading mode, and the file is accepted only if opening it changed the
  // mode to that of a project plan. Otherwise the former mode is put back and the lists stay as
  // they were.
  info.shareMode = kShareReading;
  const bool read = OpenPlanFile(false, name, ref) == 0 && info.shareMode == kShareProjectPlan;
  FreeDirRef(ref);
  if (!read) {
    info.shareMode = mode;
    return false;
  }
  // Sign-ins of members who are no longer signed-in members of the list are broken.
  for (int16_t s = 1; s < kSlotCount && RecCount(slots, sizeof(UserSlotRec)) >= kSlotCount; ++s) {
    UserSlotRec* slot = RecAt<UserSlotRec>(slots, s);
    if (slot->slot == 0) continue;
    const MemberRec* now = MemberRecOf(newMembers, slot->memberId);
    if (now != nullptr && now->signedIn != 0) continue;
    // A member signed out by the administrator loses his elements but keeps his locks; a member
    // gone from the new list loses both.
    FreeElemsOf(slot->memberId, now == nullptr);
    // The name comes from the old list, because a removed member is no longer in the new one.
    if (const MemberRec* was = MemberRecOf(oldMembers, slot->memberId); was != nullptr && log != nullptr) {
      const std::string name(was->name, strnlen(was->name, sizeof was->name));
      LogBroken(log, name.c_str(), when);
    }
    slot->slot = 0;
  }
  // Removed members who were not signed in lose their locks.
  for (int32_t i = 1, n = RecCount(oldMembers, sizeof(MemberRec)); i < n; ++i) {
    const MemberRec* was = RecAt<MemberRec>(oldMembers, i);
    if (MemberRecOf(newMembers, was->memberId) != nullptr || was->signedIn != 0) continue;
    // The member set chooses whose locks are released; it goes back to none so that later
    // unlocking is not tied to this member.
    SetLockMemberSet(was->memberId);
    UnlockInCurrentDb();
    SetLockMemberSet(kLockSetNone);
  }
  RepairReserves(reserves, newMembers);
  // AdoptAdminLists takes over the handles it is given, so it gets copies; the caller still writes
  // the originals to the administration file and disposes them.
  tb::Handle members = CopyOf(newMembers);
  tb::Handle kept = CopyOf(reserves);
  AdoptAdminLists(AdminLists{nullptr, nullptr, members, kept, nullptr});
  const bool saved = SaveProjectPlan();
  info.shareMode = mode;
  return saved;
}

// The hold lasts from the reading to the closing, so the lists cannot change under the dialog. The
// project plan is saved before the administration file is written, and if that save fails the file
// is not written.
bool AdministerMembers() {
  AdminLists lists;
  if (!NewAdminLists(&lists)) return false;
  AdminFileHeader& header = HeldAdminHeader();
  AdminHold holder;
  const int16_t err = ReadAdminFile(&header, lists, kAdmHoldPermission, kReasonAdminister, &holder);
  if (err != kAdmOk) {
    if (err != kAdmHeld) StopAlertInd(kSetupAdminTexts, kSetupAdminUnreadable, nullptr, true);
    DropAdminLists(&lists);
    return false;
  }
  // The dialog edits the list in place, so the old state must be copied first to find out who was
  // removed.
  tb::Handle old = CopyOf(lists.members);
  const auto when = static_cast<uint32_t>(std::time(nullptr));
  if (old == nullptr || gDialogs.projectSetup == nullptr || !gDialogs.projectSetup(lists.members, lists.reserves, &header)) {
    ReleaseAdminFile();
    if (old != nullptr) tb::DisposeHandle(old);
    DropAdminLists(&lists);
    if (gDialogs.projectSetup == nullptr) tb::SysBeep(1);
    return false;
  }
  // The project plan is rewritten only if a taken slot's member is gone or signed out, or an old
  // member was removed. Adding a member or changing a password touches the administration file
  // alone.
  bool rewrite = false;
  for (int16_t s = 1; s < kSlotCount && RecCount(lists.slots, sizeof(UserSlotRec)) >= kSlotCount; ++s) {
    const UserSlotRec* slot = RecAt<UserSlotRec>(lists.slots, s);
    const MemberRec* now = MemberRecOf(lists.members, slot->memberId);
    if (slot->slot != 0 && (now == nullptr || now->signedIn == 0)) rewrite = true;
  }
  for (int32_t i = 1, n = RecCount(old, sizeof(MemberRec)); i < n; ++i) {
    if (MemberRecOf(lists.members, RecAt<MemberRec>(old, i)->memberId) == nullptr) rewrite = true;
  }
  bool ok = !rewrite || RewriteProjectPlan(old, lists.members, lists.slots, lists.reserves, lists.log, when);
  if (ok) {
    // Removals are logged only once the project plan no longer depends on the removed members.
    for (int32_t i = 1, n = RecCount(old, sizeof(MemberRec)); i < n; ++i) {
      const MemberRec* was = RecAt<MemberRec>(old, i);
      if (MemberRecOf(lists.members, was->memberId) != nullptr) continue;
      const std::string name(was->name, strnlen(was->name, sizeof was->name));
      LogRemoved(lists.log, name.c_str(), when);
    }
  }
  if (ok && !WriteAdminFile(header, lists)) {
    StopAlertInd(kSetupAdminTexts, kSetupAdminUnwritable, nullptr, true);
    ok = false;
  }
  if (ok && CloseAdmFile() != tb::noErr) {
    StopAlertInd(kSetupAdminTexts, kSetupAdminUnwritable, nullptr, true);
    ok = false;
  }
  // On success CloseAdmFile has already ended the hold; every failure ends it here.
  if (!ok) ReleaseAdminFile();
  tb::DisposeHandle(old);
  DropAdminLists(&lists);
  return ok;
}

void ClearMemberSignIn(int16_t memberId) {
  CohortixInfo& info = Cohortix();
  for (int16_t s = 1; s < kSlotCount && RecCount(info.slots, sizeof(UserSlotRec)) >= kSlotCount; ++s) {
    UserSlotRec* slot = RecAt<UserSlotRec>(info.slots, s);
    if (slot->slot != 0 && slot->memberId == memberId) slot->slot = 0;
  }
  NegateReserve(info.reserves, memberId);
  // The member stays in the project, so his locks are kept.
  FreeElemsOf(memberId, false);
  // The clearing is an event of the project: its report entry and log line, written with the
  // administration file the sign-in holds.
  if (const MemberRec* m = MemberRecOf(info.members, memberId); m != nullptr && info.log != nullptr) {
    const std::string name(m->name, strnlen(m->name, sizeof m->name));
    LogClear(info.log, name.c_str(), static_cast<uint32_t>(std::time(nullptr)));
  }
}

void DropForeignElems(int16_t memberId) {
  // The order matters: the deletion can take the current camera path, so that is checked next, and
  // the undo log is emptied before the compaction moves records it could refer to.
  DeleteByOwner(memberId, false);
  KeepCameraPath();
  ClearUndoLog();
  CompactPlanDb(false);
}

void PartialCopyCmd() {
  const CohortixInfo& info = Cohortix();
  if (info.shareMode != kShareMemberCopy || info.partialCopy != 0 || info.fullAccess != 0) {
    tb::SysBeep(1);
    return;
  }
  if (CautionAlertId(kPartialAlert) != 1 || !AskCautionInd(kSetupQuestions, kDropQuestion, nullptr)) return;
  DropForeignElems(info.curMemberId);
  // The mark makes a second call of the command beep instead of asking again.
  Cohortix().partialCopy = 1;
  tb::WindowPtr plan = FindWin(kSetupPlanWin);
  if (plan != nullptr) RedrawWindow(6, reinterpret_cast<tb::GrafPtr>(plan));
}
