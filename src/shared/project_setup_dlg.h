// The set-up dialog of a shared project and its sub-dialogs: the project's name and passwords, a
// member's name, and the password check asked before the set-up is taken over. Typed passwords live
// only in the dialogs' own buffers (cleared after use) and reach the member list and the header as
// hashes.
#pragma once

#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// The set-up dialog on a member list and the header: true on OK, the member list then holding the
// project record followed by the members, the header the leader's password. An empty member list
// asks for a new project (reserves may be nil); the administration of an existing project is not
// offered here yet (false with a beep).
bool ProjectSetupDlg(tb::Handle members, tb::Handle reserves, AdminFileHeader* header);
// A member's name (32 bytes in and out); true on OK with a name typed.
bool MemberNameDlg(char* name);
// The project's name (32 bytes) and its two passwords in plain text (16 bytes each), in and out; a
// password field left empty keeps the password given.
bool ProjectDataDlg(char* projectName, char* projectPassword, char* leaderPassword);
// Asks for the password of the record (its name shown): true once the typed text matches the
// record's password or, when given, the second record's; a wrong one is refused and asked again.
bool CheckPasswordDlg(const MemberRec& record, const MemberRec* second);
