// The names of the members of a shared project.
//
// The member table of the shared-project subsystem is a handle of MemberNameRec entries; the
// shared-project code fills it when a member signs in, tests fill it directly.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct MemberNameRec {
  int16_t memberId;
  char name[32];  // zero-terminated
};

// The current project's member table (nil when none is loaded), and a replacement for it; the table
// does not take over the handle.
tb::Handle MemberTable();
void SetMemberTable(tb::Handle table);

// The member's name (out holds 256 bytes); for an id the table does not hold, the text of string
// list 553 item 13 with the id in place of its "%d".
void GetMemberName(tb::Handle table, int16_t memberId, char* out);
// The member id of the table's entry at a 1-based index; -1 when there is no such entry.
int16_t MemberIdAt(tb::Handle table, int32_t index);
