// Setting a shared project up and administering its members: a plan made into a project (its
// project plan and administration file), the member list shown and edited by the administrator with
// the repairs that follow (slots freed, elements freed and unlocked, reservations dropped or marked),
// a member's sign-in cleared from the palette, and the partial copy that keeps only a member's
// elements.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "shared/cohortix_records.h"

// The dialogs of the members (they belong to the palette and are installed with it): the project
// set-up dialog edits a member list and the header (true on OK; an empty list asks for a new
// project); the member list dialog shows the slots, members and reservations.
struct MemberDialogs {
  bool (*projectSetup)(tb::Handle members, tb::Handle reserves, AdminFileHeader* header) = nullptr;
  void (*memberList)(tb::Handle slots, tb::Handle members, tb::Handle reserves) = nullptr;
};
void SetMemberDialogs(const MemberDialogs& dialogs);

// The Sharing menu's set-up command: the member list made in the set-up dialog, the plan saved as a
// project plan with its administration file, and the project opened. False (with a beep) without a
// plan window or while a project is open, and on Cancel.
bool NewSharedProject();
// The plan saved as the project plan chosen in the Save dialog, with a new administration file of
// the members and the header; the chosen name out (length-prefixed, 64 bytes). True on success.
bool SaveAsSharedProject(tb::Handle members, AdminFileHeader* header, tb::WindowPtr plan, unsigned char* name);
// The same in a folder (a host path) under a plan name, without the dialog.
bool SaveAsSharedProjectIn(const std::string& folder, const char* planName, tb::Handle members,
                           AdminFileHeader* header);
// A signed-in member's look at the member list (no changes).
void ShowMemberList();
// The administrator's editing of the member list, with the project plan rewritten when members
// were removed or signed out. True on success.
bool AdministerMembers();
// The project plan repaired for the new member list against the old one (the plan in memory is
// replaced by the project plan, which is saved again); the slots and reservations of lists are
// brought in line; each broken sign-in is logged (log may be nil) at the time given. True when the
// project plan was saved.
bool RewriteProjectPlan(tb::Handle oldMembers, tb::Handle newMembers, tb::Handle slots, tb::Handle reserves,
                        tb::Handle log, uint32_t when);
// On the in-memory lists of the open project: the member's slots freed, his reservation marked as
// not signed in, his elements freed.
void ClearMemberSignIn(int16_t memberId);
// Every element the member does not hold is removed from the plan in memory; the camera path stays
// valid; the undo log is cleared and the database compacted.
void DropForeignElems(int16_t memberId);
// The Sharing menu's partial-copy command: offered in a member copy that is neither partial nor
// with full access; asks twice, then DropForeignElems for the current member.
void PartialCopyCmd();
