// Lookups in the member list and the reserve list of a shared project.
//
// The member list is a handle of consecutive MemberRec (record 0 the administrator, the working
// members from record 1); the reserve list a handle of ReserveRec walked by their sizes. Both come
// from the administration file, so every walk checks sizes against the handle.
#pragma once

#include <cstdint>

#include "geom/elem_edges.h"  // AreaShape
#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// The current project's member list (nil when none is loaded), and a replacement for it; the list
// is the project state's own (see cohortix_info.h), the replacement does not take over the handle.
tb::Handle MemberTable();
void SetMemberTable(tb::Handle table);

// The member's name (out holds 256 bytes), searched from record 0; for an id the list does not
// hold, the text of string list 553 item 13 with the id in place of its "%d", cut to 31
// characters. The member's index, or -1.
int32_t GetMemberName(tb::Handle members, int16_t memberId, char* out);
// The member id of the list's working member at a 1-based index (record 1 is index 1); -1 when
// there is no such member.
int16_t MemberIdAt(tb::Handle members, int32_t index);
// A working member (records 1 to n-1) with that id exists / exists and is signed in.
bool FindMember(tb::Handle members, int16_t memberId);
bool IsMemberSignedIn(tb::Handle members, int16_t memberId);

// The byte offset of the member's record in the reserve list, or -1 (a damaged record ends the
// walk). CopyReserve: a new handle holding a copy of it, or nil.
int32_t FindReserve(tb::Handle reserves, int16_t memberId);
tb::Handle CopyReserve(tb::Handle reserves, int16_t memberId);
// A record's lists lie within its size: count and offset of each fit, in the fixed order.
bool ReserveRecIsSound(const char* rec, int32_t available);
// The record's area as a shape (the points copied into a new handle for a polygon; the caller
// disposes shape->points) and its bounding box. False when the record has no area or is damaged.
bool ReserveToAreaShape(const char* rec, AreaShape* shape, Box* bounds);
