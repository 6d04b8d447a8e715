#include "shared/project_session.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "addons/elem_change_log.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/save_questions.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/reservation_draw.h"
#include "planfile/plan_new.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "planfile/project_receive.h"
#include "planfile/settings_files.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "shared/cohortix_info.h"
#include "shared/id_ranges.h"
#include "shared/member_names.h"
#include "shared/member_settings.h"
#include "shared/membership.h"
#include "shared/project_backup.h"
#include "shared/project_log.h"
#include "shared/project_setup.h"
#include "shared/reservations.h"
#include "shared/send_dlg.h"
#include "shared/share_services.h"
#include "shared/share_tables.h"
#include "shell/command_state.h"
#include "shell/menu_state.h"
#include "windows/doc_titles.h"
#include "windows/cut_plane_windows.h"
#include "windows/section_windows.h"
#include "windows/window_close.h"
#include "windows/zoom_history.h"
#include "views3d/sections/sect_rebuild.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"

namespace {

constexpr int16_t kPlanWin = 20;
constexpr int16_t kProjectPlanKind = 10;
constexpr int16_t kMemberCopyKind = 11;
constexpr int16_t kPlainPlanKind = 7;

constexpr int16_t kSessionSignInTexts = 554;
constexpr int16_t kNoFreeSlotItem = 10;
constexpr int16_t kNotProjectPlanItem = 18;
constexpr int16_t kShareNotes = 556;
constexpr int16_t kFullAccessNote = 9;
constexpr int16_t kAdminTexts = 557;
constexpr int16_t kAdminUnreadable = 7;
constexpr int16_t kAdminUnwritable = 8;
constexpr int16_t kSessionQuestions = 558;
constexpr int16_t kMergeFailedItem = 3;
constexpr int16_t kIdsBeyondItem = 4;

// Hold reasons.
constexpr int16_t kReasonOpen = 1;
constexpr int16_t kReasonSignOut = 2;
constexpr int16_t kReasonSend = 3;
constexpr int16_t kReasonReceive = 4;

constexpr uint32_t kRangeRenewSize = 100000;

AdminFileHeader gHeader{};
SignInPaletteOpener gPaletteOpener = nullptr;
constexpr int16_t kOpenAsPlanAlert = 1503;

uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }


// Slots 1 to 100 of a table that is whole (kSlotCount records).
UserSlotRec* SlotRec(tb::Handle slots, int32_t slot) {
  if (slot < 1 || slot >= kSlotCount || RecCount(slots, sizeof(UserSlotRec)) < kSlotCount) return nullptr;
  return RecAt<UserSlotRec>(slots, slot);
}
UnIdRangeRec* RangeRec(tb::Handle ranges, int32_t slot) {
  if (slot < 1 || slot >= kSlotCount || RecCount(ranges, sizeof(UnIdRangeRec)) < kSlotCount) return nullptr;
  return RecAt<UnIdRangeRec>(ranges, slot);
}

std::string Folder() {
  std::string path;
  const CohortixInfo& info = Cohortix();
  if (tb::DirIDToHostPath(info.projectVolume, info.projectFolder, nullptr, &path) != tb::noErr) path.clear();
  return path;
}

void PlanName(unsigned char* out) {
  const CohortixInfo& info = Cohortix();
  const size_t n = strnlen(info.projectName, sizeof info.projectName);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, info.projectName, n);
}

void ShowAdminText(int16_t item) { StopAlertInd(kAdminTexts, item, nullptr, true); }

// The read of the administration file with the hold; a failure other than a live holder is shown.
int16_t ReadHeld(const AdminLists& lists, int16_t reason) {
  AdminHold holder;
  const int16_t err = ReadAdminFile(&gHeader, lists, kAdmHoldPermission, reason, &holder);
  if (err == kAdmHeld) NoteAlertIndPlain(0, 0, HeldFileMessage(holder).c_str());
  else if (err != kAdmOk) ShowAdminText(kAdminUnreadable);
  return err;
}

// Reads the project plan of the project folder into the plan window with a share mode the plan
// reader looks at; true when it was read.
bool ReadProjectPlan(uint8_t mode) {
  const CohortixInfo& info = Cohortix();
  unsigned char name[64];
  PlanName(name);
  int16_t ref = 0;
  if (NewDirRef(info.projectVolume, info.projectFolder, &ref) != 0) return false;
  Cohortix().shareMode = mode;
  const int16_t err = OpenPlanFile(false, name, ref);
  FreeDirRef(ref);
  return err == kPlanOpened;
}

// The plan window drawn anew and the menus brought in line with the project's state.
void RedrawPlan() {
  tb::WindowPtr plan = FindWin(kPlanWin);
  if (plan != nullptr) RedrawWindow(6, reinterpret_cast<tb::GrafPtr>(plan));
  UpdMenusForWindow(false);
}

// A copy of the member's reservation record, disposed with its holder.
struct ReserveCopy {
  tb::Handle rec = nullptr;
  ReserveCopy(tb::Handle reserves, int16_t member) : rec(CopyReserve(reserves, member)) {}
  ~ReserveCopy() {
    if (rec != nullptr) tb::DisposeHandle(rec);
  }
  ReserveCopy(const ReserveCopy&) = delete;
  ReserveCopy& operator=(const ReserveCopy&) = delete;
};

// The replace of the administration file by the written ".TMP": tried twice; when it still fails the
// user is told, the ".TMP" stays for a look and the hold ends, so the others can go on.
bool ReplaceAdminFile() {
  if (CloseAdmFile() == tb::noErr || CloseAdmFile() == tb::noErr) return true;
  ShowAdminText(kAdminUnwritable);
  ReleaseAdminFile();
  return false;
}

void DeleteAdminTemp() {
  const std::string folder = Folder();
  const std::string tmp = AdminTempName(Cohortix().projectName);
  if (!folder.empty() && !tmp.empty()) std::remove((folder + "/" + tmp).c_str());
}

// The member's name for the log and the report ("???" when the list does not name him).
std::string NameOf(tb::Handle members, int16_t memberId) {
  char name[256] = {};
  if (GetMemberName(members, memberId, name) < 0) return "???";
  return name;
}

void SetPlanDocKind(int16_t kind) {
  tb::WindowPtr plan = FindWin(kPlanWin);
  if (plan != nullptr) SetWinDocKind(plan, kind);
}

// The current member's settings file name ("" when the names cannot make one).
std::string MemberSettings() {
  const CohortixInfo& info = Cohortix();
  char name[256] = {};
  if (info.curMemberId <= 0 || GetMemberName(info.members, info.curMemberId, name) < 0) return {};
  return MemberSettingsName(info.projectName, name);
}

void WriteMemberSettings() {
  const std::string name = MemberSettings();
  if (!name.empty()) SaveSettingsFile(name.c_str(), false);
}

// The story (one a member's settings name, or the one he was on before a send or receive) becomes
// the plan's current one when it is another story of the plan (a story the plan no longer has is
// left alone).
void MakeStoryCurrent(int16_t story) {
  const StoryInfo& info = PlanStoryInfo();
  if (story == info.current || story < info.first || story > info.last) return;
  SelectStory(story, false);
}

// The member's own view back from his settings file; false when there is none.
bool ReadMemberSettings() {
  const std::string name = MemberSettings();
  return !name.empty() && LoadSettingsFile(name.c_str(), false, nullptr) == 0;
}

}  // namespace

AdminFileHeader& HeldAdminHeader() { return gHeader; }

bool NewAdminLists(AdminLists* lists) {
  *lists = AdminLists{tb::NewHandle(0), tb::NewHandle(0), tb::NewHandle(0), tb::NewHandle(0), tb::NewHandle(0)};
  if (lists->slots && lists->ranges && lists->members && lists->reserves && lists->log) return true;
  DropAdminLists(lists);
  return false;
}

void DropAdminLists(AdminLists* lists) {
  for (tb::Handle* h : {&lists->slots, &lists->ranges, &lists->members, &lists->reserves, &lists->log}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
}

void AdoptAdminLists(const AdminLists& lists) {
  CohortixInfo& info = Cohortix();
  tb::Handle* mine[] = {&info.slots, &info.ranges, &info.members, &info.reserves, &info.log};
  const tb::Handle theirs[] = {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log};
  for (int i = 0; i < 5; ++i) {
    if (*mine[i] != nullptr && *mine[i] != theirs[i]) tb::DisposeHandle(*mine[i]);
    *mine[i] = theirs[i];
  }
  SetMemberTable(info.members);
  // The plan draws the reservations' areas from the project's list.
  SetReservationList(info.reserves);
}

void UseMemberRange(const UnIdRangeRec& range) {
  MemberIdRange* r = GetMemberIdRange();
  r->current = static_cast<int32_t>(range.lastId);
  r->end1 = static_cast<int32_t>(range.curLast);
  r->start2 = static_cast<int32_t>(range.nextFirst);
  r->end2 = static_cast<int32_t>(range.nextLast);
}

bool SaveProjectPlan() {
  CohortixInfo& info = Cohortix();
  unsigned char name[64];
  PlanName(name);
  const uint8_t mode = info.shareMode;
  info.shareMode = kShareProjectPlan;
  const bool saved = SavePlanFileIn(FindWin(kPlanWin), info.projectVolume, info.projectFolder, name, kProjectPlanKind, true);
  info.shareMode = mode;
  return saved;
}

namespace {
// Whether the last open failed because another member's copy holds the administration file (he
// has been told who): such a file is not offered for opening as an ordinary plan.
bool gOpenFoundHeld = false;
}  // namespace

int16_t OpenSharedProjectIn(const std::string& folder, const char* planName) {
  CohortixInfo& info = Cohortix();
  gOpenFoundHeld = false;
  ResetMemberSettings();
  if (planName == nullptr || AdminFileName(planName).empty()) return kOpenProjectNotProject;
  int16_t volume = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &volume, &dir) != tb::noErr) return kOpenProjectNoAdmin;
  AdoptAdminLists(AdminLists{});
  info.projectVolume = volume;
  info.projectFolder = dir;
  std::memset(info.projectName, 0, sizeof info.projectName);
  std::strncpy(info.projectName, planName, sizeof info.projectName - 1);
  info.shareMode = kShareOpening;
  info.projectId = 0;
  AdminLists lists;
  if (!NewAdminLists(&lists)) return kOpenProjectNoAdmin;
  info.curMemberIndex = -1;
  if (const int16_t err = ReadHeld(lists, kReasonOpen); err != kAdmOk) {
    gOpenFoundHeld = err == kAdmHeld;
    DropAdminLists(&lists);
    ResetCohortixInfo(1);
    return kOpenProjectNoAdmin;
  }
  AdoptAdminLists(lists);
  // The settings of the member the preferences name go with the plan's: the reader merges their
  // library folders with the plan's own.
  const bool memberSettings = ReadCachedMemberSettings(planName);
  // The plan reader makes the mode 'P' only for a file that carries the project's record.
  const bool read = ReadProjectPlan(kShareOpening);
  if (!read || info.shareMode != kShareProjectPlan) {
    // The reader may have forgotten the project's folder and name with the state: the hold is ended
    // where it was taken.
    ReleaseAdminFileIn(folder, planName);
    AdoptAdminLists(AdminLists{});
    ResetCohortixInfo(1);
    ResetMemberSettings();
    return kOpenProjectNotProject;
  }
  // The reader forgets the folder of a plan that is no member copy: the project's stays.
  info.projectVolume = volume;
  info.projectFolder = dir;
  std::strncpy(info.projectName, planName, sizeof info.projectName - 1);
  info.projectId = gHeader.projectId;
  info.curMemberId = -1;
  // The plan's own settings are parked while the project is open; the member's own view, when the
  // preferences name one, takes their place. Without settings of his own he sees the whole plan, not
  // the view the project plan was last saved with by whoever saved it.
  SaveSettingsFile(nullptr, true);
  bool ownView = false;
  if (memberSettings) {
    const std::string own = MemberSettingsName(planName, CachedSettingsName().c_str());
    int16_t story = 0;
    if (!own.empty() && LoadSettingsFile(own.c_str(), false, &story) == 0) {
      ownView = true;
      MakeStoryCurrent(story);
    }
  }
  if (!ownView) ShowWholeDrawingOnly();
  unsigned char pname[64];
  PlanName(pname);
  SetProjectPlanFile(volume, dir, pname);
  // A member with full access keeps the others from taking elements: they are told at once.
  for (int32_t i = 1, n = RecCount(info.members, sizeof(MemberRec)); i < n; ++i) {
    MemberRec* m = RecAt<MemberRec>(info.members, i);
    if (m->signedIn != 0 && m->fullAccess != 0) {
      char who[33] = {};
      std::memcpy(who, m->name, 31);
      NoteAlertSubst(kShareNotes, kFullAccessNote, who, true);
      break;
    }
  }
  RedrawPlan();
  return kOpenProjectOk;
}

void SetSignInPaletteOpener(SignInPaletteOpener opener) { gPaletteOpener = opener; }

int16_t OpenSharedProject(const unsigned char* name) {
  int16_t volume = 0;
  int32_t dir = 0;
  char plan[64] = {};
  if (name != nullptr) {
    if (name[0] == 0 || name[0] > 31 || !GetCurFileRef(kProjectPlanKind, &volume, &dir)) return kOpenProjectNoAdmin;
    std::memcpy(plan, name + 1, name[0]);
  } else {
    int16_t ref = 0;
    const int16_t kinds[] = {kProjectPlanKind};
    int16_t kind = kProjectPlanKind;
    const bool chosen = GetFileDlg(1, kinds, 4, &kind, &ref);
    if (!chosen || ref == 0) return kOpenProjectCancelled;
    unsigned char pname[256] = {};
    // The reference's place (the call answers the volume, not an error code).
    GetFileRefLoc(ref, &volume, &dir, pname);
    FreeFileRef(&ref);
    if (pname[0] == 0 || pname[0] > 31) return kOpenProjectNotProject;
    std::memcpy(plan, pname + 1, pname[0]);
  }
  std::string folder;
  if (tb::DirIDToHostPath(volume, dir, nullptr, &folder) != tb::noErr) return kOpenProjectNoAdmin;
  const int16_t result = OpenSharedProjectIn(folder, plan);
  // A held project is only refused; any other unreadable administration file may be opened as a
  // plan instead.
  if (result == kOpenProjectNoAdmin && name == nullptr && !gOpenFoundHeld && CautionAlertId(kOpenAsPlanAlert) == 1) {
    // The chosen file opened as an ordinary plan: no element keeps an owner or a lock.
    unsigned char pname[64] = {};
    pname[0] = static_cast<unsigned char>(std::strlen(plan));
    std::memcpy(pname + 1, plan, pname[0]);
    int16_t ref = 0;
    if (NewDirRef(volume, dir, &ref) != 0) return kOpenProjectNoAdmin;
    ResetCohortixInfo(1);
    ResetShareState();
    const int16_t err = OpenPlanFile(false, pname, ref);
    FreeDirRef(ref);
    if (err != kPlanOpened) return kOpenProjectNoAdmin;
    for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
      if (GetElemTableInfo(type) == nullptr) continue;
      for (int32_t i = 1, n = GetElemCount(type, nullptr, false); i <= n; ++i) {
        ElemHead* h = GetElemRec(type, i);
        if (h == nullptr || h->state <= 0 || (h->ownerId == 0 && h->lock == 0)) continue;
        h->ownerId = 0;
        h->lock = 0;
        UpdElemCheckSum(h, false);
      }
    }
    RedrawPlan();
    return kOpenProjectAsPlan;
  }
  // A plan the user chose that is no project plan: he is told so (the open command then starts a new
  // empty plan in its place).
  if (result == kOpenProjectNotProject && name == nullptr) {
    NoteAlertSubst(kSessionSignInTexts, kNotProjectPlanItem, plan, true);
  }
  if (result != kOpenProjectOk) return result;
  const CohortixInfo& info = Cohortix();
  bool any = false;
  int32_t leader = -1, full = -1;
  for (int32_t i = 1, n = RecCount(info.members, sizeof(MemberRec)); i < n; ++i) {
    const MemberRec* m = RecAt<MemberRec>(info.members, i);
    if (m->signedIn == 0) continue;
    any = true;
    if (m->leader != 0 && leader < 0) leader = i;
    if (m->fullAccess != 0 && full < 0) full = i;
  }
  if (gPaletteOpener != nullptr) {
    char text[17] = {};
    std::memcpy(text, gHeader.paletteText, sizeof gHeader.paletteText);
    gPaletteOpener(text, any, leader, full);
  } else {
    // Nobody can sign in without the palette: the project is viewed and its file not kept held.
    SignIn(kSignInView, false, false);
  }
  return kOpenProjectOk;
}

int16_t SignIn(int16_t kind, bool fullAccess, bool partialCopy) {
  CohortixInfo& info = Cohortix();
  ResetMemberSettings();
  bool took = false;
  auto fail = [&] {
    // What the sign-in took in the plan in memory goes back.
    if (took) ReleaseMemberElems(info.curMemberId, false);
    ReleaseAdminFile();
    AdoptAdminLists(AdminLists{});
    ResetCohortixInfo(1);
    ResetShareState();
    UpdMenusForWindow(false);
    return int16_t{-1};
  };
  if (kind < kSignInMember || kind > kSignInViewToo) return fail();
  if (kind >= kSignInView) {
    // Viewing: the project stays open without a sign-in; only the member and reserve lists stay.
    info.curMemberId = -1;
    ReleaseAdminFile();
    for (tb::Handle* h : {&info.slots, &info.ranges, &info.log}) {
      if (*h != nullptr) tb::DisposeHandle(*h);
      *h = nullptr;
    }
    info.shareMode = kShareViewing;
    UpdMenusForWindow(false);
    return 1;
  }
  int32_t index = -1;
  MemberRec* member = info.curMemberId > 0 ? MemberRecOf(info.members, info.curMemberId, &index) : nullptr;
  if (member == nullptr || info.shareMode != kShareProjectPlan) return fail();
  // A free slot, under a serial above every serial the table holds.
  int16_t slot = 0;
  for (int16_t s = 1; s < kSlotCount; ++s) {
    UserSlotRec* r = SlotRec(info.slots, s);
    if (r == nullptr) return fail();
    if (r->signInSerial > gHeader.lastSerial) gHeader.lastSerial = r->signInSerial;
    if (slot == 0 && r->slot == 0) slot = s;
  }
  if (slot == 0) {
    StopAlertInd(kSessionSignInTexts, kNoFreeSlotItem, nullptr, true);
    return fail();
  }
  if (!fullAccess && FindReserve(info.reserves, info.curMemberId) < 0) return fail();
  UserSlotRec* s = SlotRec(info.slots, slot);
  const int32_t serial = ++gHeader.lastSerial;
  s->slot = slot;
  s->signInSerial = serial;
  const UnIdRangeRec* range = RangeRec(info.ranges, slot);
  if (range == nullptr) return fail();
  // A slot used for the first time gets its ranges; an exhausted one is renewed.
  const bool fresh = range->slot == 0;
  const uint32_t next = fresh ? SetUpRange(info.ranges, slot) : RenewRange(info.ranges, slot, kRangeRenewSize);
  if (fresh && next == 0) return fail();
  member = MemberRecOf(info.members, info.curMemberId, &index);
  member->leader = kind == kSignInLeader ? 1 : 0;
  member->fullAccess = fullAccess ? 1 : 0;
  member->signedIn = 1;
  // The member takes the free elements his reservation covers (every free one with full access),
  // with the stories and layers outside it marked while they are sorted.
  info.leader = member->leader;
  const ReserveCopy mine(info.reserves, info.curMemberId);
  if (!fullAccess) ApplyReserveMarks(mine.rec, true);
  TakeReservedElems(info.curMemberId, fullAccess ? nullptr : mine.rec);
  took = true;
  member = MemberRecOf(info.members, info.curMemberId, &index);
  const uint32_t now = Now();
  s = SlotRec(info.slots, slot);
  s->memberId = info.curMemberId;
  s->signInTime = now;
  s->sendCount = 0;
  member->signInTime = now;
  member->signInSerial = serial;
  member->sendCount = 0;
  gHeader.lastSendTime = now;
  LogSignIn(info.log, NameOf(info.members, info.curMemberId).c_str(), kind == kSignInLeader, fullAccess, serial, now);
  const AdminLists lists{info.slots, info.ranges, info.members, info.reserves, info.log};
  bool ok = WriteAdminFile(gHeader, lists);
  if (ok) {
    info.expectedSends = 1;
    info.signInSerial = serial;
    info.curSlot = slot;
    info.curMemberIndex = static_cast<int16_t>(index);
    info.range = *RangeRec(info.ranges, slot);
    UseMemberRange(info.range);
    // The project plan records the member's sign-in before the administration file takes it; the
    // marks and the client bits are the member copy's own, not the project's. It keeps its own
    // settings: those parked at the opening come back before it is saved, the member's after.
    ClearReserveMarks();
    if (!fullAccess) ClearClientBits(nullptr);
    LoadSettingsFile(nullptr, true, nullptr);
    ok = SaveProjectPlan();
    if (!fullAccess) ApplyReserveMarks(mine.rec, true);
    info.leader = member->leader;
    info.fullAccess = member->fullAccess;
    info.partialCopy = partialCopy && !fullAccess ? 1 : 0;
  }
  if (!ok) {
    DeleteAdminTemp();
    return fail();
  }
  ReplaceAdminFile();
  for (tb::Handle* h : {&info.slots, &info.ranges, &info.log}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
  if (info.partialCopy != 0) DropForeignElems(info.curMemberId);
  // The member's own view; without settings of his own he keeps the plan's settings (back since the
  // save) and sees the whole plan.
  if (!ReadMemberSettings()) ShowWholeDrawingOnly();
  DeleteSettingsFile(nullptr, true);
  info.shareMode = kShareMemberCopy;
  SetPlanDocKind(kMemberCopyKind);
  RedrawPlan();
  return 0;
}

int16_t SignOut() {
  CohortixInfo& info = Cohortix();
  if (info.shareMode == kShareViewing) {
    AdoptAdminLists(AdminLists{});
    ResetCohortixInfo(1);
    ResetShareState();
    return 0;
  }
  AdminLists lists;
  if (!NewAdminLists(&lists)) return 3;
  if (ReadHeld(lists, kReasonSignOut) != kAdmOk) {
    DropAdminLists(&lists);
    return 3;
  }
  auto release = [&](int16_t code) {
    ReleaseAdminFile();
    DropAdminLists(&lists);
    return code;
  };
  if (CheckMembership(lists.members, lists.slots, info.curMemberId, info.signInSerial) != kMemberSignedIn) return release(4);
  if (FindWin(kPlanWin) == nullptr) return release(1);
  WriteMemberSettings();
  const int16_t memberId = info.curMemberId;
  const int16_t slot = info.curSlot;
  UnIdRangeRec range = info.range;
  range.lastId = static_cast<uint32_t>(GetMemberIdRange()->current);
  // The project plan, read while signing out: the reader takes it only when it is this project's.
  if (!ReadProjectPlan(kShareSignOut)) return release(-1);
  if (info.shareMode != kShareProjectPlan) return release(-2);
  info.curMemberId = memberId;
  UserSlotRec* s = SlotRec(lists.slots, slot);
  MemberRec* member = MemberRecOf(lists.members, memberId, nullptr);
  UnIdRangeRec* r = RangeRec(lists.ranges, slot);
  if (s == nullptr || member == nullptr || r == nullptr) return release(4);
  s->slot = 0;
  member->signedIn = 0;
  member->leader = 0;
  member->fullAccess = 0;
  member->signOutTime = Now();
  LogSignOut(lists.log, NameOf(lists.members, memberId).c_str(), member->signInSerial, member->sendCount, member->signOutTime);
  ReleaseMemberElems(memberId, false);
  range.slot = slot;
  *r = range;
  Kill_my_reserve(lists.reserves, memberId);
  if (!WriteAdminFile(gHeader, lists) || !SaveProjectPlan()) {
    ShowAdminText(kAdminUnwritable);
    DeleteAdminTemp();
    return release(10);
  }
  ReplaceAdminFile();
  AdoptAdminLists(AdminLists{nullptr, nullptr, lists.members, lists.reserves, nullptr});
  for (tb::Handle h : {lists.slots, lists.ranges, lists.log}) tb::DisposeHandle(h);
  UpdMenusForWindow(false);
  return 0;
}

namespace {
// The markers whose section windows a receive closed, to be opened again once the send or receive is
// over (the window in front first among them when it was one of them).
std::vector<int32_t> gReopenMarkers;
int32_t gReopenFront = 0;
bool gFrontClosed = false;

// After the merge: the open section windows whose drawing is not the member's to keep are closed
// without writing back, before anything saves them over the received plan's drawings (a send saves
// the project plan next). Their live markers are noted for the reopening; the floor plan's database
// stays the one in use.
void CloseStaleSectWins(int16_t member, tb::WindowPtr plan) {
  const tb::WindowPtr front = CurWin();
  for (const StaleSectWin& s : FindStaleSectWins(member)) {
    if (s.window == front) gFrontClosed = true;
    if (s.marker != 0) {
      gReopenMarkers.push_back(s.marker);
      if (s.window == front) gReopenFront = s.marker;
    }
    DiscardSectionWin(s.window);
  }
  if (DbWinRef() != plan) {
    if (GetWinListIndex(DbWinRef()) >= 0) StoreWinContext(DbWinRef());
    LoadWinContext(plan, true);
  }
}

// The closed section windows opened again for their markers: each reads the received plan's drawing
// of its section, or is rebuilt from the received model when there is none. The window that was in
// front comes to the front again (the one reopened last), else the front window as it was.
void ReopenSectWins(tb::WindowPtr front) {
  std::vector<int32_t> markers;
  markers.swap(gReopenMarkers);
  const int32_t frontMarker = gReopenFront;
  gReopenFront = 0;
  const bool frontClosed = gFrontClosed;
  gFrontClosed = false;
  tb::WindowPtr plan = FindWin(kPlanWin);
  if (plan == nullptr || markers.empty()) return;
  for (int32_t m : markers) {
    if (m != frontMarker) OpenSectWin(nullptr, m, plan);
  }
  if (frontMarker != 0) {
    OpenSectWin(nullptr, frontMarker, plan);
    // A rebuild's report may have come forward over it.
    tb::WindowPtr again = FindWinByRef(kSectionWinKind, frontMarker, plan);
    if (again != nullptr && CurWin() != again) ActivateWin(again, true);
  } else if (!frontClosed && front != nullptr && GetWinListIndex(front) >= 0 && CurWin() != front) {
    ActivateWin(front, true);
  }
}

// The send or receive with the floor plan's database in use.
int16_t DoNewReserveInPlan(bool sending, bool signOut, bool zoomOut) {
  CohortixInfo& info = Cohortix();
  tb::WindowPtr plan = FindWin(kPlanWin);
  if (plan == nullptr) return 0;
  const bool full = info.fullAccess != 0;
  if (full && !sending) return 0;
  if (info.shareMode == kShareViewing) {
    // Viewing: the project plan read anew, and the member and reserve lists with it.
    const bool read = ReadProjectPlan(kShareReading);
    info.shareMode = kShareViewing;
    if (!read) {
      tb::SysBeep(1);
      return 0;
    }
    AdminLists lists{nullptr, nullptr, tb::NewHandle(0), tb::NewHandle(0), nullptr};
    AdminHold holder;
    AdminFileHeader header{};
    const int16_t err = lists.members && lists.reserves
                            ? ReadAdminFile(&header, lists, kAdmHoldPermission, kReasonReceive, &holder)
                            : tb::memFullErr;
    if (err == kAdmOk) {
      ReleaseAdminFile();
      AdoptAdminLists(AdminLists{nullptr, nullptr, lists.members, lists.reserves, nullptr});
    } else {
      DropAdminLists(&lists);
      tb::SysBeep(1);
      tb::SysBeep(1);
    }
    RedrawPlan();
    return 1;
  }
  if (info.shareMode != kShareMemberCopy) return 0;
  AdminLists lists;
  if (!NewAdminLists(&lists)) return 1;
  if (ReadHeld(lists, sending ? kReasonSend : kReasonReceive) != kAdmOk) {
    DropAdminLists(&lists);
    return 2;
  }
  auto release = [&](int16_t code) {
    ReleaseAdminFile();
    DropAdminLists(&lists);
    return code;
  };
  if (CheckMembership(lists.members, lists.slots, info.curMemberId, info.signInSerial) != kMemberSignedIn) return release(3);
  UserSlotRec* slot = SlotRec(lists.slots, info.curSlot);
  if (slot == nullptr) return release(3);
  if (sending && slot->sendCount >= info.expectedSends) {
    char sent[16], expected[16];
    std::snprintf(sent, sizeof sent, "%d", slot->sendCount);
    std::snprintf(expected, sizeof expected, "%d", info.expectedSends - 1);
    if (DoAlertText(1505, 3, sent, expected, nullptr, true) != 1) return release(4);
  }
  // A send names its addressee and a comment for the report; the sign-out's send, which also runs
  // while the windows close, goes to nobody without a comment.
  int16_t addressee = 0;
  std::string comment;
  if (sending && !signOut) {
    int32_t own = -1;
    MemberRecOf(lists.members, info.curMemberId, &own);
    if (!SendDlg(lists.members, static_cast<int16_t>(own), &addressee, &comment)) return release(5);
  }
  const ReserveCopy mine(lists.reserves, info.curMemberId);
  if (!full && mine.rec == nullptr) return release(6);
  // A send may be due for a backup of the project as it stands before it.
  if (sending) BackupProject(&gHeader);
  // Ids handed out beyond the next range: receiving waits for the send that moves them.
  UnIdRangeRec range = info.range;
  range.lastId = static_cast<uint32_t>(GetMemberIdRange()->current);
  bool idsMoved = false;
  if (range.lastId > range.nextLast && !sending) {
    StopAlertInd(kSessionQuestions, kIdsBeyondItem, nullptr, true);
    return release(7);
  }
  if (range.lastId > range.nextLast) {
    // The ids handed out beyond the next range move, with every reference to them, into a fresh
    // range above every id known, before they meet the project's.
    const uint32_t boundary = range.nextLast;
    const uint32_t excess = range.lastId - boundary;
    UnIdRangeRec* table = RangeRec(lists.ranges, info.curSlot);
    if (table == nullptr) return release(3);
    range.slot = info.curSlot;
    *table = range;
    if (RenewRange(lists.ranges, info.curSlot, excess) == 0) return release(7);
    range = *RangeRec(lists.ranges, info.curSlot);
    MoveUnIds(boundary, range.curFirst - 1 - boundary);
    range.lastId = range.curFirst - 1 + excess;
    info.range = range;
    UseMemberRange(range);
    idsMoved = true;
  }
  StopChangeLog();
  // The project plan brings its own current story: the member's comes back afterwards.
  const int16_t story = PlanStoryInfo().current;
  WriteMemberSettings();
  ClearReserveMarks();
  bool holdingsChanged = idsMoved;
  if (!full) {
    uint8_t cancel = 0;
    if (!ReceiveProject(sending && SelListCount() > 0, nullptr, &cancel)) {
      DeleteTempFiles("@Ss");
      StopAlertInd(kSessionQuestions, kMergeFailedItem, nullptr, true);
      return release(-1);
    }
    if (!signOut) CloseStaleSectWins(info.curMemberId, plan);
    holdingsChanged = holdingsChanged || cancel != 0;
    // The layers he made and the section markers and camera paths he holds join his reservation.
    if (!ReplaceMyReserve(info.curMemberId, mine.rec, lists.reserves)) tb::SysBeep(1);
  }
  const uint32_t now = Now();
  MemberRec* member = MemberRecOf(lists.members, info.curMemberId, nullptr);
  if (member == nullptr) return release(3);
  gHeader.lastSendTime = now;
  if (!sending) {
    member->receiveTime = now;
    info.partialCopy = 0;
    ReleaseAdminFile();
    AdoptAdminLists(AdminLists{nullptr, nullptr, lists.members, lists.reserves, nullptr});
    for (tb::Handle h : {lists.slots, lists.ranges, lists.log}) tb::DisposeHandle(h);
    DeleteTempFiles("@Ss");
    if (!full) {
      SyncTakeInside(mine.rec, true);
      ApplyReserveMarks(mine.rec, true);
    }
    // His own view back, or with the zoom-out option the whole plan.
    if (zoomOut) ShowWholeDrawingOnly();
    else ReadMemberSettings();
    MakeStoryCurrent(story);
    RedrawPlan();
    return 0;
  }
  slot->sendTime = now;
  member->sendTime = now;
  member->addressee = addressee;
  info.partialCopy = 0;
  if (signOut) {
    ReleaseMemberElems(info.curMemberId, false);
  } else if (!full) {
    // The holdings brought in line with the reservation's area.
    if (SyncReleaseOutside(mine.rec) != 0) holdingsChanged = true;
    if (SyncTakeInside(mine.rec, false) != 0) holdingsChanged = true;
  }
  UnIdRangeRec* r = RangeRec(lists.ranges, info.curSlot);
  if (r == nullptr) return release(3);
  range.slot = info.curSlot;
  *r = range;
  int32_t newSerial = 0;
  if (!holdingsChanged || signOut) {
    ++slot->sendCount;
    member->sendCount = slot->sendCount;
  } else {
    newSerial = ++gHeader.lastSerial;
    member->signInSerial = newSerial;
    slot->signInSerial = newSerial;
    slot->sendCount = 0;
    member->sendCount = 0;
  }
  const std::string to = addressee > 0 ? NameOf(lists.members, addressee) : std::string();
  LogSend(lists.log, NameOf(lists.members, info.curMemberId).c_str(), addressee > 0 ? to.c_str() : nullptr,
          member->signInSerial, member->sendCount, member->sendCount - info.expectedSends,
          comment.empty() ? nullptr : comment.c_str(), now);
  if (signOut) {
    LogSignOut(lists.log, NameOf(lists.members, info.curMemberId).c_str(), member->signInSerial, member->sendCount, now);
    slot->slot = 0;
    member->signedIn = 0;
    member->leader = 0;
    member->fullAccess = 0;
    member->signOutTime = now;
    Kill_my_reserve(lists.reserves, info.curMemberId);
  } else {
    RenewRange(lists.ranges, info.curSlot, kRangeRenewSize);
    info.range = *RangeRec(lists.ranges, info.curSlot);
    UseMemberRange(info.range);
  }
  bool ok = WriteAdminFile(gHeader, lists);
  if (!ok) ShowAdminText(kAdminUnwritable);
  // What the member made or changed is the project's now: the project plan carries no client bits.
  ClearClientBits(nullptr);
  if (ok) ok = SaveProjectPlan();
  if (ok && !signOut) {
    if (zoomOut) ShowWholeDrawingOnly();
    else ReadMemberSettings();
  }
  if (!signOut && !full) ApplyReserveMarks(mine.rec, true);
  if (!signOut) {
    info.shareMode = kShareMemberCopy;
    if (ok) MakeStoryCurrent(story);
  }
  if (!ok) {
    DeleteAdminTemp();
    release(0);
    info.curMemberId = 0;
    info.shareMode = kShareNone;
    SetDocChanged(plan, false);
    SetPlanDocKind(kPlainPlanKind);
    return -2;
  }
  const int32_t sends = member->sendCount;
  if (!ReplaceAdminFile()) {
    // The project kept its old administration file: the copy keeps its old serial and counts, and
    // opening it again reports that it no longer matches.
    DropAdminLists(&lists);
    return 0;
  }
  info.expectedSends = sends + 1;
  if (newSerial != 0 && !signOut) info.signInSerial = newSerial;
  AdoptAdminLists(AdminLists{nullptr, nullptr, lists.members, lists.reserves, nullptr});
  for (tb::Handle h : {lists.slots, lists.ranges, lists.log}) tb::DisposeHandle(h);
  if (signOut) {
    AdoptAdminLists(AdminLists{});
    SetDocChanged(plan, false);
    SetPlanDocKind(kPlainPlanKind);
    ResetCohortixInfo(1);
    ResetShareState();
    NewPlanDoc(false);
    return 0;
  }
  RedrawPlan();
  SetDocChanged(plan, true);
  return 0;
}

}  // namespace

int16_t DoNewReserve(bool sending, bool signOut, bool zoomOut) {
  if (FindWin(kPlanWin) == nullptr) return 0;
  // Chosen with a section window in front, the send and the receive still work on the floor plan's
  // database (the merge refused any other). The open section windows' drawings go to their files
  // first: the merge keeps the member's sections from those files.
  WriteOpenSectWindows();
  tb::WindowPtr front = CurWin();
  if (EnterPlanWinContext() != 0) return 0;
  gReopenMarkers.clear();
  gReopenFront = 0;
  gFrontClosed = false;
  const int16_t result = DoNewReserveInPlan(sending, signOut, zoomOut);
  LeavePlanWinContext();
  // Sections of the received plan whose windows the merge closed come back with what it holds.
  ReopenSectWins(front);
  return result;
}

int16_t SignOutCommand(bool closingAll) {
  const int16_t answer = AskSaveMarkedPlanDlg(true);
  if (answer == 1) {
    if (DoNewReserve(true, true, false) < 0) {
      AdoptAdminLists(AdminLists{});
      ResetCohortixInfo(1);
      ResetShareState();
      if (!closingAll) NewPlanDoc(false);
    }
  } else if (answer == 3) {
    const int16_t result = SignOut();
    if (result == 0 || result == 4) {
      // The window no longer holds a member copy: closing it later asks no sign-out again.
      if (tb::WindowPtr plan = FindWin(kPlanWin); plan != nullptr) {
        SetDocChanged(plan, false);
        SetPlanDocKind(kPlainPlanKind);
      }
      AdoptAdminLists(AdminLists{});
      ResetCohortixInfo(1);
      ResetShareState();
      if (!closingAll) NewPlanDoc(false);
    }
  }
  return answer;
}
