/*
 * Keeps the state of a shared project and moves it between the running program and the record
 * saved with a plan. Part of the state lives in the Cohortix() structure and the rest in
 * file-level variables, behind small accessors. TakeMemberRecord reads a saved record into that
 * state and ShareSection writes the same fields out again, so the two must change together.
 * BeforeCopySave and AfterCopySave form a pair around a save and share the values they put aside.
 */
#include "shared/share_services.h"

#include <algorithm>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/memory.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/project_session.h"
#include "shared/project_setup_dlg.h"
#include "shared/member_names.h"
#include "shared/reservations.h"

namespace {
uint8_t gMemberOverride = 0;
uint8_t gViewOwner = 0;
bool gReadOnly = false;
bool gPrivileged = false;
uint32_t gLastSync = 0;
bool gUpdateFlag = false;
bool gHasProjectFile = false;
int16_t gProjectVolume = 0;
int32_t gProjectFolder = 0;
// Length byte first, then up to 63 characters.
unsigned char gProjectName[64] = {};
}  // namespace

// The mode and the current member are the project state's own.
uint8_t ShareMode() { return Cohortix().shareMode; }
void SetShareMode(uint8_t mode) { Cohortix().shareMode = mode; }
int16_t CurMemberId() { return Cohortix().curMemberId; }
void SetCurMemberId(int16_t id) { Cohortix().curMemberId = id; }
uint8_t MemberOverride() { return gMemberOverride; }
void SetMemberOverride(uint8_t on) { gMemberOverride = on; }
uint8_t ViewOwner() { return gViewOwner; }
void SetViewOwner(uint8_t on) { gViewOwner = on; }

void ResetShareState() {
  Cohortix().shareMode = 0;
  Cohortix().curMemberId = 0;
  *GetMemberIdRange() = {0, 0, 0, 0};
  gMemberOverride = 0;
  gViewOwner = 0;
  Cohortix().partialCopy = 0;
  gReadOnly = false;
  gPrivileged = false;
  gLastSync = 0;
  gUpdateFlag = false;
  // The volume, folder and name keep their old values, but ProjectPlanFile tests this flag first
  // and no longer hands them out.
  gHasProjectFile = false;
}

// Both pointers must reach a whole MemberRec. The bytes are copied into local records, so ending
// the names with a zero does not touch the caller's data.
bool AskMemberPassword(const uint8_t* member, const uint8_t* project) {
  if (member == nullptr || project == nullptr) return false;
  MemberRec m;
  MemberRec p;
  std::memcpy(&m, member, sizeof m);
  std::memcpy(&p, project, sizeof p);
  // Names are read within their 32 bytes.
  m.name[sizeof m.name - 1] = 0;
  p.name[sizeof p.name - 1] = 0;
  return CheckPasswordDlg(m, &p);
}

void TakeMemberRecord(const ShareInfoRec& rec) {
  CohortixInfo& info = Cohortix();
  info.signInSerial = rec.valueA;
  info.curSlot = rec.value80;
  info.curMemberIndex = rec.value82;
  info.expectedSends = rec.valueB;
  info.partialCopy = rec.flag96;
  // The saved block is copied byte for byte into the range, so a change in the size of either type
  // has to stop the build.
  static_assert(sizeof rec.idBlock == sizeof info.range);
  std::memcpy(&info.range, rec.idBlock, sizeof info.range);
  // The plan database hands the copy's new ids out from this range, after the last id the copy
  // handed out: without it a copy opened again would start over from ids already in use. A copy of
  // the same sign-in read back during the session never sets the counter back.
  MemberIdRange* ids = GetMemberIdRange();
  // Compared before UseMemberRange replaces the blocks. Equal block limits mean the record belongs
  // to the sign-in already in use.
  const bool sameBlocks = ids->end1 == static_cast<int32_t>(info.range.curLast) &&
                          ids->start2 == static_cast<int32_t>(info.range.nextFirst) &&
                          ids->end2 == static_cast<int32_t>(info.range.nextLast);
  const int32_t handedOut = ids->current;
  UseMemberRange(info.range);
  // If the counter stood at 1200 and the record puts it at 1150, it goes back to 1200, since ids
  // 1151 to 1200 may already be in use. With other blocks the record's own counter stands.
  if (sameBlocks && handedOut > ids->current) ids->current = handedOut;
}

bool MemberPrivileged() { return gPrivileged; }
void SetMemberPrivileged(bool on) { gPrivileged = on; }
uint32_t LastSyncTime() { return gLastSync; }
void SetLastSyncTime(uint32_t time) { gLastSync = time; }
bool MemberUpdateFlag() { return gUpdateFlag; }
void SetMemberUpdateFlag(bool on) { gUpdateFlag = on; }

bool ProjectPlanFile(int16_t* volume, int32_t* folderId, unsigned char* name) {
  if (!gHasProjectFile) return false;
  if (volume != nullptr) *volume = gProjectVolume;
  if (folderId != nullptr) *folderId = gProjectFolder;
  if (name != nullptr) std::memcpy(name, gProjectName, sizeof gProjectName);
  return true;
}

// Takes a length-prefixed name and stores it twice: as plain zero-ended characters in the project
// state, and with its length byte for ProjectPlanFile. A nil name clears both and marks the file
// as unknown.
void SetProjectPlanFile(int16_t volume, int32_t folderId, const unsigned char* name) {
  // The project's folder and plan name are also where its administration file is found.
  CohortixInfo& info = Cohortix();
  info.projectVolume = volume;
  info.projectFolder = folderId;
  std::memset(info.projectName, 0, sizeof info.projectName);
  if (name != nullptr) std::memcpy(info.projectName, name + 1, std::min<size_t>(name[0], sizeof info.projectName - 1));
  gHasProjectFile = name != nullptr;
  gProjectVolume = volume;
  gProjectFolder = folderId;
  std::memset(gProjectName, 0, sizeof gProjectName);
  if (name != nullptr) std::memcpy(gProjectName, name, std::min<size_t>(name[0], sizeof gProjectName - 1) + 1);
  // A length of 70 copies 64 bytes, the length byte and 63 characters; the length byte is then cut
  // to 63 to match what was stored.
  if (name != nullptr && name[0] > sizeof gProjectName - 1) gProjectName[0] = sizeof gProjectName - 1;
}

// A section is judged by comparing its marker's owner with the current member, a story by the
// locked byte of its entry. Stories are searched by key from first to last, because the key is not
// the story's number.
bool IsStoryLockedForMe(int16_t key) {
  if (key >= kFirstSectionKey) {
    char name[256] = {0};
    const ElemHead* marker = FindCutPlaneOfWin(key, name);
    return marker != nullptr && marker->ownerId != Cohortix().curMemberId;
  }
  const StoryInfo& info = PlanStoryInfo();
  StoryEntry entry{};
  for (int32_t story = info.first; story <= info.last; ++story) {
    if (GetStoryEntry(info, static_cast<int16_t>(story), &entry) && entry.key == key) return entry.locked != 0;
  }
  return false;
}

// The leader flag of the sign-in: the leader may unlock the elements of other members.
bool IsCurMemberAdmin() { return Cohortix().leader != 0; }
// The project's done mark of the Sharing menu is the member copy's partial-copy flag.
bool IsProjectDone() { return Cohortix().partialCopy != 0; }
// Shares its field with the partial-copy flag, so the mark is saved by ShareSection and replaced
// by TakeMemberRecord.
void SetProjectDone(bool on) { Cohortix().partialCopy = on ? 1 : 0; }
bool IsShareReadOnly() { return gReadOnly; }
void SetShareReadOnly(bool on) { gReadOnly = on; }
int16_t SignInSharedProject(int16_t memberId, int16_t access, bool flagA, bool flagB) {
  // This test comes first, so a viewer's -1 with a kind outside 1 to 4 also ends here and clears
  // the mode.
  if (memberId == 0 || access < 1 || access > 4) {
    ReleaseAdminFile();
    Cohortix().shareMode = kShareNone;
    return -1;
  }
  // No member chosen: the project is viewed.
  if (memberId == -1) {
    // Viewing goes through SignIn but still returns -1, because no member is signed in.
    SignIn(kSignInView, false, false);
    return -1;
  }
  Cohortix().curMemberId = memberId;
  return SignIn(access, flagA, flagB) == 0 ? 0 : -1;
}

// On success the caller owns both new handles. Without a member list it returns false before
// touching any output.
bool ShareSection(ShareInfoRec* rec, tb::Handle* memberData, tb::Handle* memberList) {
  const CohortixInfo& info = Cohortix();
  if (info.members == nullptr || *info.members == nullptr) return false;
  *rec = ShareInfoRec{};
  // The record was just zeroed and its last byte is left out of the copy, so the name stays
  // zero-ended.
  std::memcpy(rec->name, info.projectName, sizeof rec->name - 1);
  rec->date = info.projectId;
  const bool copy = info.shareMode == kShareMemberCopy;
  // A project plan is written with member id 0, and the sign-in fields below stay zero.
  rec->memberId = copy ? info.curMemberId : 0;
  if (copy) {
    rec->valueA = info.signInSerial;
    UnIdRangeRec range = info.range;
    // The live counter replaces the stored last id, so a copy opened again continues after the ids
    // handed out in this session.
    range.lastId = static_cast<uint32_t>(GetMemberIdRange()->current);
    static_assert(sizeof rec->idBlock == sizeof range);
    std::memcpy(rec->idBlock, &range, sizeof range);
    rec->value80 = info.curSlot;
    rec->value82 = info.curMemberIndex;
    rec->valueB = info.expectedSends;
    rec->flag96 = info.partialCopy;
  }
  rec->value88 = static_cast<int32_t>(LastSyncTime());
  // A nil or empty list is requested as a handle of 0 bytes, so a project without reservations is
  // not taken for a failed copy.
  auto copyOf = [](tb::Handle h) {
    const int32_t n = h != nullptr && *h != nullptr ? tb::GetHandleSize(h) : 0;
    tb::Handle c = tb::NewHandle(n);
    if (c != nullptr && n > 0) std::memcpy(*c, *h, static_cast<size_t>(n));
    return c;
  };
  *memberData = copyOf(info.reserves);
  *memberList = copyOf(info.members);
  if (*memberData != nullptr && *memberList != nullptr) return true;
  // Both copies or neither: the one that succeeded is released, and the caller is left with two
  // nil handles.
  for (tb::Handle* h : {memberData, memberList}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
  return false;
}

namespace {

// Put aside by BeforeCopySave for AfterCopySave. There is one set, so saves must not nest.
ClientBitLists gCopySaveBits;
int32_t gCopySaveCounter = 0;
bool gCopySaving = false;

}  // namespace

void BeforeCopySave() {
  if (ShareMode() != kShareMemberCopy) return;
  ClearReserveMarks();
  ClearClientBits(&gCopySaveBits);
  gCopySaveCounter = GetUnIdCounter();
  // The counter is only ever raised here: at 500 with a member's last id of 1200 it becomes 1200,
  // at 1500 it stays.
  if (const MemberIdRange* range = GetMemberIdRange(); range != nullptr && range->current > gCopySaveCounter) {
    SetUnIdCounter(range->current);
  }
  gCopySaving = true;
}

void AfterCopySave() {
  // Tests the flag and not the share mode, so the bits and counter are put back even if the mode
  // changed during the save, and a call without a matching BeforeCopySave does nothing.
  if (!gCopySaving) return;
  gCopySaving = false;
  RestoreClientAttrBit(&gCopySaveBits);
  SetUnIdCounter(gCopySaveCounter);
  const CohortixInfo& info = Cohortix();
  if (info.fullAccess != 0) return;
  tb::Handle mine = CopyReserve(info.reserves, info.curMemberId);
  if (mine == nullptr) return;
  // The marks come from a copy of the current member's reservations, which is released here once
  // applied.
  ApplyReserveMarks(mine, true);
  tb::DisposeHandle(mine);
}
