// The set-up dialog of a shared project and its sub-dialogs: the project's name and passwords, a
// member's name, and the password check asked before the set-up is taken over. Typed passwords live
// only in the dialogs' own buffers (cleared after use) and reach the member list and the header as
// hashes.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// The set-up dialog on a member list and the header: true on OK, the member list then holding the
// project record followed by the members, the header the leader's password and backup options. An
// empty member list asks for a new project (reserves may be nil); otherwise the administrator edits
// the project's members (added, deleted, their sign-ins cleared, their passwords changed), with the
// chosen member's information beside the list.
bool ProjectSetupDlg(tb::Handle members, tb::Handle reserves, AdminFileHeader* header);
// Dialog 1334 on the header's backup options: the trigger (0 none, 1 after a number of days, 2 after
// a number of sends) with its interval, the pruning (0 none, 1 older than a number of days, 2 keep
// the newest) with its count. True on OK with the choices written.
bool BackupOptionsDlg(uint8_t* trigger, uint8_t* prune, int16_t* interval, int16_t* keep);
// A member's name (32 bytes in and out); true on OK with a name typed.
bool MemberNameDlg(char* name);
// The project's name (32 bytes) and its two passwords in plain text (16 bytes each), in and out; a
// password field left empty keeps the password given.
bool ProjectDataDlg(char* projectName, char* projectPassword, char* leaderPassword);
// Asks for the password of the record (its name shown): true once the typed text matches the
// record's password or, when given, the second record's; a wrong one is refused and asked again.
bool CheckPasswordDlg(const MemberRec& record, const MemberRec* second);
