// The shared-project state that the database and the system services read.
//
// Stand-in for the shared-project subsystem: the project mode letter, the current member's id, and
// the member-settings override and view-owner bytes. The shared-project code (and tests) set them;
// the database reads them through the core's hooks. The member's unique-id range lives with the
// record store (GetMemberIdRange), which advances it.
#pragma once

#include <cstdint>

#include "base/core_hooks.h"  // kShareModeMember
#include "platform/toolbox/types.h"

struct ShareInfoRec;

uint8_t ShareMode();  // 'C', 'V', or 0 when the plan is not shared
void SetShareMode(uint8_t mode);
int16_t CurMemberId();
void SetCurMemberId(int16_t id);
uint8_t MemberOverride();
void SetMemberOverride(uint8_t on);
uint8_t ViewOwner();
void SetViewOwner(uint8_t on);
// A story key below 15000: the story's reserved-by-another-member byte; a section key: whether the
// section's marker belongs to another member. False for a key that names nothing.
bool IsStoryLockedForMe(int16_t key);
// The current member signed in as the project's leader; the project is marked done; the plan is
// read only.
bool IsCurMemberAdmin();
bool IsProjectDone();
void SetProjectDone(bool on);
bool IsShareReadOnly();
void SetShareReadOnly(bool on);
// The member's privilege flag: the project lets the member work on every story and element.
bool MemberPrivileged();
void SetMemberPrivileged(bool on);
// The time (seconds since 1970) of the member's last synchronisation with the project: member
// attributes changed after it are new to the project.
uint32_t LastSyncTime();
void SetLastSyncTime(uint32_t time);
// The update flag of the current member's entry in the member list: the member's newer attributes
// replace the project's older ones of the same index.
bool MemberUpdateFlag();
void SetMemberUpdateFlag(bool on);
// The project's plan file in the project folder: its volume, folder id and length-prefixed name (64
// bytes); false while no project plan file is known.
bool ProjectPlanFile(int16_t* volume, int32_t* folderId, unsigned char* name);
void SetProjectPlanFile(int16_t volume, int32_t folderId, const unsigned char* name);
// Save special > Export to the shared project: the export dialog needs the project's server, which is
// not built: recorded, nothing is exported.
// The sign-in that finishes the shared-project palette, for the member id the palette's finishing
// chose (0 none, -1 no member chosen: the project is viewed), with the sign-in kind (1-4) and the
// full-access and partial-copy options. No member or a kind outside 1-4 clears the project mode. 0
// when signed in, -1 otherwise.
int16_t SignInSharedProject(int16_t memberId, int16_t access, bool flagA, bool flagB);
// What the project plan or the member copy being saved carries in its shared-project section (the
// plan writer's hook): the record and copies of the reserve list and the member list.
bool ShareSection(ShareInfoRec* rec, tb::Handle* memberData, tb::Handle* memberList);
// Back to a plan that is not shared: mode 0, member 0, an empty range.
void ResetShareState();
// The password dialog of a member opening its copy of the project (the member's 108-byte record
// and the project's record 0): the member's own password or the project's lets him in; false on a
// cancel.
bool AskMemberPassword(const uint8_t* member, const uint8_t* project);
// Around a save of a member copy as an ordinary plan or archive (and the start of a new empty plan):
// before it the reservation marks and the client bits are cleared (the bits recorded) and the
// plan's unique-id counter is put past the member's last id; after it the bits are set again, the
// counter put back and, without full access, the marks applied again (layer 1 kept). Nothing
// outside a member copy.
void BeforeCopySave();
void AfterCopySave();
// The sign-in a member copy's shared-project record names, taken into the project state: serial,
// slot, member index, expected send count, the member's id range (which the plan database then
// hands new ids out from) and the partial-copy flag.
void TakeMemberRecord(const ShareInfoRec& rec);
