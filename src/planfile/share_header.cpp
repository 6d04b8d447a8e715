/*
 * Turns the shared kind of a just-opened plan into the program's shared-project state.
 * CheckCohortixHeader sorts the plan into member copy, project file or neither and takes over both
 * handles in every case, either keeping them or releasing them. Kept handles stay in file-level
 * variables until the next Keep or DropMemberLists. The date in gStamp outlives the call and
 * decides whether a later 'P' plan belongs to the same project.
 */
#include "planfile/share_header.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "planfile/project_receive.h"
#include "platform/toolbox/memory.h"
#include "windows/activate_seams.h"

namespace {

tb::Handle gMemberData = nullptr;
tb::Handle gMemberList = nullptr;
// The stamp (the record's date) of the project whose file was opened last.
uint32_t gStamp = 0;
uint8_t gAccess[2] = {};

// The program's shared kind: '?' while it has none.
uint8_t ProgramKind() {
  // A missing hook and a mode of 0 both read as '?', so callers test one value for "no shared
  // kind".
  const uint8_t mode = GetCoreHooks().shareMode != nullptr ? GetCoreHooks().shareMode() : 0;
  return mode != 0 ? mode : '?';
}

void SetKind(uint8_t kind) {
  if (GetProjectShareHooks().setShareMode != nullptr) GetProjectShareHooks().setShareMode(kind);
}

void ResetState() {
  ResetCohortixInfo();
  if (GetProjectShareHooks().resetShareState != nullptr) GetProjectShareHooks().resetShareState();
  gAccess[0] = gAccess[1] = 0;
}

void Keep(tb::Handle data, tb::Handle list) {
  // The old handles are released before their variables are overwritten, or their blocks would
  // leak. The new handles must therefore not be the ones already kept.
  DropMemberLists();
  gMemberData = data;
  gMemberList = list;
}

}  // namespace

tb::Handle KeptMemberList() { return gMemberList; }
tb::Handle KeptMemberData() { return gMemberData; }

void DropMemberLists() {
  KillHandle(&gMemberData);
  KillHandle(&gMemberList);
}

void GetMemberAccess(uint8_t* first, uint8_t* second) {
  if (first != nullptr) *first = gAccess[0];
  if (second != nullptr) *second = gAccess[1];
}

int16_t CheckCohortixHeader(const PlanFileHeader& header, int16_t shareErr, const ShareInfoRec& share,
                            tb::Handle memberData, tb::Handle memberList, bool swapped) {
  // Read before SetKind runs, because the 'P' test below needs the kind from before this open.
  const uint8_t program = ProgramKind();
  if (program != '!' && program != '?' && program != 'M') DropMemberLists();
  uint8_t kind = static_cast<uint8_t>(header.shareKind);
  // 'E' matches neither branch below, so a section that could not be read ends in the reset and
  // its fields are not used.
  if (kind != 0 && shareErr != 0) kind = 'E';
  const ProjectShareHooks& hooks = GetProjectShareHooks();
  if (kind == 'C') {
    SetKind('C');
    if (hooks.setCurMemberId != nullptr) hooks.setCurMemberId(share.memberId);
    if (hooks.takeMemberRecord != nullptr) hooks.takeMemberRecord(share);
    if (hooks.setProjectPlanFile != nullptr) {
      unsigned char name[64] = {};
      const size_t n = strnlen(share.name, sizeof share.name);
      name[0] = static_cast<unsigned char>(n);
      std::memcpy(name + 1, share.name, n);
      hooks.setProjectPlanFile(share.volume, share.folderId, name);
    }
    gStamp = share.date;
  } else if (kind == 'P' && (program == '?' || ((program == '!' || program == 'M') && share.date == gStamp))) {
    SetKind('P');
    gStamp = share.date;
  } else {
    ResetState();
    DropMemberLists();
    KillHandle(&memberData);
    KillHandle(&memberList);
    return 0;
  }
  Keep(memberData, memberList);
  if (kind != 'C') return 0;

  int16_t result = 0;
  const int32_t size = gMemberList != nullptr ? tb::GetHandleSize(gMemberList) : 0;
  if (gMemberList == nullptr) result = tb::memFullErr;
  int32_t found = -1;
  // Only whole records are looked at: a list of 250 bytes holds two of 108, since a third would
  // need 324. An empty list leaves found at -1 and gives result 1.
  for (int32_t i = 0; result == 0 && (i + 1) * int64_t{kMemberRecSize} <= size; ++i) {
    int16_t id = GetShortAt(*gMemberList + i * kMemberRecSize + kMemberIdOffset);
    if (swapped) SwapShort(&id);
    if (id == share.memberId) {
      found = i;
      break;
    }
  }
  if (result == 0 && found < 0) result = 1;
  if (result == 0) {
    // The member confirms with a copy of its record and of the project's record 0 (its name and
    // password).
    uint8_t member[kMemberRecSize];
    // The hook gets stack copies, so its pointers stay valid even if the list's block moves while
    // it runs.
    std::memcpy(member, *gMemberList + found * kMemberRecSize, sizeof member);
    uint8_t project[kMemberRecSize];
    std::memcpy(project, *gMemberList, sizeof project);
    if (hooks.askMemberPassword == nullptr || !hooks.askMemberPassword(member, project)) result = 2;
    if (result == 0) {
      gAccess[0] = member[kMemberAccessOffset];
      gAccess[1] = member[kMemberAccessOffset + 1];
    }
  }
  if (result != 0) {
    // The 'C' kind was set before the member was checked, so a failure has to take it back here.
    DropMemberLists();
    ResetState();
  }
  return result;
}
