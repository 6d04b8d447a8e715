// The shared-project state that a plan's header brings when the plan opens: a member's copy of a
// shared project ('C') makes the program a member of that project, once the member it was saved for
// is found in its member list and confirms with its password; the project's own plan file ('P')
// makes it the project; any other plan leaves no shared-project state behind.
//
// The state lives with the shared project, reached through the hooks of planfile/project_receive.h;
// the member data and the member list read with the header are kept here until the next open.
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/types.h"

// The size of one record of the member list, the offset of its member id (int16), of the project's
// name in the first record and of the member's two access bytes.
constexpr int32_t kMemberRecSize = 108;
constexpr int32_t kMemberIdOffset = 4;
constexpr int32_t kMemberNameOffset = 40;
constexpr int32_t kMemberAccessOffset = 58;

// Takes the header's shared kind (byte 90) and the shared-project section read with it (shareErr:
// the result of ReadShareInfoSect; the kind counts as 'E' when it failed) into the shared-project
// state. Takes over the two handles (either may be nil). 0 lets the open go on; for a member's copy
// -108 without a member list, 1 when the list has no record of the plan's member, 2 when the member
// does not confirm: the state is reset and the lists dropped then. swapped: the file is of the other
// byte order (the member ids of the list are swapped to be compared).
int16_t CheckCohortixHeader(const PlanFileHeader& header, int16_t shareErr, const ShareInfoRec& share,
                            tb::Handle memberData, tb::Handle memberList, bool swapped);

// The member lists kept from the last open of a shared plan (nil when none), and their release.
tb::Handle KeptMemberList();
tb::Handle KeptMemberData();
void DropMemberLists();
// The two access bytes of the member found by the last check (0 when none).
void GetMemberAccess(uint8_t* first, uint8_t* second);
