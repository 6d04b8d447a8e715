// The quantities of a room: which wall faces bound it (wall parts), which doors and windows lie in
// those parts, which objects and lamps stand in it, its area, perimeters, corner counts and wall
// surfaces, and the room parameters ("ROOM_AREA" and the others) that listings and room stamps show.
// Also the room's name and number from its parameters.
//
// A wall part is a stretch of one wall face that lies on a room edge. Its range t1..t2 is measured
// like the positions of the wall's openings: along the wall from its begin node (the arc length on
// the reference arc for a curved wall), so (t2 - t1) x factor is the length of the stretch on the
// face itself.
//
// Handles hold packed records and are resized here (grown ten records at a time, then cut to the
// records found); the caller makes them (an empty handle will do) and disposes them.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

struct RoomWallPart {
  int32_t wall;
  int32_t side;   // 0 the first face, 1 the second face
  double t1;      // start along the wall
  double t2;      // end along the wall
  double factor;  // face length per unit of t: 1 straight, face radius / reference radius curved
};
static_assert(sizeof(RoomWallPart) == 32);

struct RoomOpening {
  int32_t opening;  // door or window index
  int32_t kind;     // 1 door, 2 window
  int16_t side;     // face side of the wall part it lies in
  double thick;     // wall thickness
};
static_assert(sizeof(RoomOpening) == 24);

// The polygon's quantities of a room, written by CalcRoomPolyQuant.
struct RoomPolyQuant {
  double area;       // covered area (outline less holes)
  double perim;      // every contour, holes included
  double holePerim;  // the contours after the first
  int32_t corners;
  int32_t concaves;
};

// While a RoomQuantScope lives, the room quantities find the walls along a room's edges through an
// index of the live walls by story and bounding box, made when first asked and made again when the
// plan changed since (its change serial, the wall count or the wall table moved), so that a run over
// every room of a plan does not look at every wall for each edge. The results are those without the
// index: the same walls in the same order. Scopes nest; the index goes with the outermost.
class RoomQuantScope {
 public:
  RoomQuantScope();
  ~RoomQuantScope();
  RoomQuantScope(const RoomQuantScope&) = delete;
  RoomQuantScope& operator=(const RoomQuantScope&) = delete;
};

// The wall parts of the room's edges against the live walls of its story. True when every edge was
// handled; a failure to grow the handle ends the scan of that contour (what was found stays).
bool GetRoomWallParts(const Room* room, tb::Handle h);
// The doors and windows that overlap a wall part of the room.
bool ListRoomOpenings(const Room* room, tb::Handle h);
// Indices (int32) of the live objects (kind 3) or lamps (any other kind) of the room's story whose
// position lies in the room polygon; false when the handle cannot grow.
bool ListRoomObjects(const Room* room, tb::Handle h, int16_t kind);
// Area, perimeters and corner counts of the room polygon; the area is also stored in the room record
// (whose checksum is renewed). False when the room has no sound polygon block.
bool CalcRoomPolyQuant(Room* room, RoomPolyQuant* out);
// Computes every quantity of the room (a working copy) and writes them into its parameter list.
// False when a collection ran out of memory or the room has no parameter list.
bool CalcRoomWallSurf(Room* room);

// The texts of the room's "ROOM_NAME" / "ROOM_NUMBER" parameters (out holds 256 bytes). Without a
// parameter list, or without the string parameter, the result is false and out is empty.
bool GetRoomName(const Room* room, char* out);
bool GetRoomNumber(const Room* room, char* out);
// The same by room index; an index outside the Room table gives false and an empty text.
bool GetRoomName(int32_t room, char* out);
