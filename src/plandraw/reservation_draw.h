// The reservation areas of a shared project on the plan: each member's reserved area on the current
// story as a thick closed outline in the member's colour (one's own green, the others' red) with the
// member's name on a label at its lowest point, and the outline's snap points and segments.
//
// The reservation list comes from the shared project's files: every record is checked (its size
// covers the 96-byte head and lies within the list, its arrays lie within the record) before it is
// read, and the walk ends at the first record that fails.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

constexpr uint8_t kSnapKindReserveEdge = 24;
constexpr uint8_t kSnapKindReservePoint = 57;

// Record fields of a reservation (the record starts with the tag 'LOCK').
constexpr int32_t kReserveOwnerAt = 4;       // int16, negated while the owner is signed out
constexpr int32_t kReserveSizeAt = 8;        // int32, the whole record
constexpr int32_t kReserveActiveAt = 12;     // byte: the reservation has an area
constexpr int32_t kReserveShapeAt = 13;      // byte: 0 polygon, 1 box, 2 turned box
constexpr int32_t kReserveBoxAt = 16;        // Box
constexpr int32_t kReserveAngleAt = 48;      // double, radians
constexpr int32_t kReservePointCountAt = 56; // int32; the points' offset follows
constexpr int32_t kReserveStoryCountAt = 64; // int32; the story list's offset follows
constexpr int32_t kReserveHeadSize = 96;
constexpr int32_t kReserveAllEntries = -32500;  // a list whose first entry is this means all

// The reservation list of the shared project (nil when none is loaded); the list is not owned here.
tb::Handle ReservationList();
void SetReservationList(tb::Handle list);

// The size of the sound record at offset of the list, 0 when there is none or it is damaged.
int32_t ReservationRecSize(tb::Handle list, int32_t offset);
// The outline of the record at offset: a polygon's points, a box's corners (xMin, yMin), (xMax,
// yMin), (xMax, yMax), (xMin, yMax), turned by the record's angle about the model origin for shape 2.
// False, with no points, for a damaged record or another shape.
bool GetReservationShape(tb::Handle list, int32_t offset, std::vector<Coord>* points, int32_t* count);
// Whether the record's story list holds the story (or all stories).
bool IsReservationOnStory(tb::Handle list, int32_t offset, int16_t story);

// Stores a reservation record of size bytes under ownerId in the reservation list, which is kept in
// ascending order of the owners' ids (their absolute values): a record of the same owner is replaced
// (with a beep when that owner was signed in), else the record goes in before the first of a higher
// owner. A missing list is made. False, with the list as it was, when the list is damaged before the
// record's place or memory runs short.
bool StoreReservation(const char* record, int32_t size, int16_t ownerId);
// The size a pending reservation record takes: its story list's offset and entries (4 bytes each),
// rounded up to a multiple of 8; 0 when the record's fields do not fit in the handle.
int32_t PendingReserveSize(tb::Handle pending);

// Stores the shared-project palette's pending reservation record under the member (its size taken
// from PendingReserveSize); false when the record's lists do not fit it or StoreReservation fails.
bool StorePendingReservation(tb::Handle pending, int16_t memberId);

// The areas of the other members, then the current member's on top.
void DrwReservations();

// Installs the reservation pass.
void InstallReservationDrawer();
