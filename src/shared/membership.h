// Whether the member copy in memory still belongs to a sign-in of the project: the member, his
// signed-in byte, the sign-in slot that holds him and the slot's serial, as the administration file
// has them. The tables come from a folder every member writes: every index is checked before use.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// CheckMembership results.
constexpr int16_t kMemberSignedIn = 0;
constexpr int16_t kMemberUnknown = 1;
constexpr int16_t kMemberNotSignedIn = 2;
constexpr int16_t kMemberOtherSerial = 3;
constexpr int16_t kMemberNoSlot = 100;

// The member's record index in the member list (record 0 the administrator) and the slot (1 to 100)
// that holds his member id; -1 / 0 when there is none.
struct MemberPlace {
  int32_t memberIndex = -1;
  int16_t slot = 0;
};

// The code alone, with where the member was found (place may be null); nothing is shown.
int16_t MembershipCode(tb::Handle members, tb::Handle slots, int16_t memberId, int32_t serial, MemberPlace* place);
// The code, with its text shown for codes 1, 2, 3 and 100 (string list 554), and on 0 the current
// member index and slot of the project state corrected when they moved.
int16_t CheckMembership(tb::Handle members, tb::Handle slots, int16_t memberId, int32_t serial);
// After the plan reader opened a member copy: the slot table and the member list read from the
// administration file (and the file released at once), then CheckMembership with the copy's member
// and serial; when the slot has sent more often than the copy expects, the member is told that his
// copy is older. -1 when the file could not be read.
int16_t CheckMemberCopy();
