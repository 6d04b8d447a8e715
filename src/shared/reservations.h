// What a member of a shared project holds: the marks of the stories and layers outside his
// reservation, the test whether his reservation covers an element, taking the free elements it
// covers, freeing what he holds, and the spreading of an owner to the elements that belong to an
// element (a wall's doors and windows, a dimension's points and notes, a line's arrow, a label of an
// element, a camera path's cameras).
//
// A reservation record comes from the administration file or a member copy: it is used only when
// ReserveRecIsSound accepts it, and its lists are read within its size.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "geom/elem_edges.h"
#include "platform/toolbox/types.h"

// The layer flag of a layer outside the member's reservation.
constexpr uint16_t kLayerOutsideReserve = 0x0004;

// Stories and layers outside the record get their mark (layer 1 left alone with keepLayer1); nil
// changes nothing. The record's listed stories and layers are cleared; a listed layer that does not
// exist beeps.
void ApplyReserveMarks(tb::Handle rec, bool keepLayer1);
// Every story mark and layer mark cleared.
void ClearReserveMarks();
// Whether the record (with the marks applied) covers the live element; area is the record's area
// (nil when it has none).
bool ElemCovered(ElemTypeCode type, int32_t index, int16_t member, bool leader, tb::Handle rec, const AreaShape* area);
// The member takes every free element the record covers (nil: every free element he may take). The
// number of elements taken.
int32_t TakeReservedElems(int16_t member, tb::Handle rec);
// The section window numbers of the live section markers the member holds (-1: of every marker),
// read in the plan's database.
std::vector<int16_t> HeldSectionWindows(int16_t member);
// Every element the member holds (-1: every element) becomes free; with unlock its lock goes too.
void ReleaseMemberElems(int16_t member, bool unlock);
// The selected elements and what belongs to them lose their owner where it is the member.
void ReleaseSelectedOwner(int16_t member);
// The owner spread: the elements that belong to an element whose owner is parentOwner and whose own
// owner is from get the owner to.
void SpreadOwner(int16_t parentOwner, int16_t from, int16_t to);
// The two steps that bring the holdings in line with a record that has an area, at a send or a
// receive: the elements held outside the area are freed unless the member keeps them (alert 1500),
// the free ones inside it taken (alert 1501 when sending; receiving only tells). Each answers how
// many elements it changed (0 when none changed).
int32_t SyncReleaseOutside(tb::Handle rec);
int32_t SyncTakeInside(tb::Handle rec, bool receiving);
// The member's reservation in the list marked as his who is not signed in (its owner negated).
// False, with a beep, when the list holds none.
bool Kill_my_reserve(tb::Handle reserves, int16_t member);

// Extends the member's record by the layers with the client bit and the section markers and camera
// paths he holds that it does not list yet (each appended at the end of its list). The number
// added, or -1 when the record is not sound or cannot grow.
int32_t AddOwnedToReserve(int16_t member, tb::Handle rec);
// AddOwnedToReserve on rec, and when it added something the member's record in the reserve list
// replaced by it (appended, with a beep, when the list has none). False when it failed.
bool ReplaceMyReserve(int16_t member, tb::Handle rec, tb::Handle reserves);
// True when the reservation area of that holder (a reserve record's member id) is the signed-in
// member's own: the plan draws it on top and in the own colour.
bool IsAreaMine(int16_t holder);

// The member's record in the list extended by the layers with the client bit alone (after the
// layer settings changed): true when the list changed.
bool AddClientLayersToReserve(int16_t member, tb::Handle reserves);
