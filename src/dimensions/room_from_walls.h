// The room polygon found from a clicked point: the outline of the wall faces around the point on the
// current story, traced by walking along the faces and turning, at every crossing with another wall's
// edge, onto that edge towards the room, until the walk comes back to a step it has already made.
// Where the walls do not close around the point, a straight side joins the two loose ends.
//
// Every wall outline is taken as four edges (the two faces and the two ends, the faces of a curved
// wall as arcs); a walk is a list of stretches of such edges. The room's boundary data records for
// every vertex the wall corner or face it came from (base/room_edge_ref.h).
//
// The wall edges and the walk of one run are module state, made and disposed within the run.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "dimensions/poly_area.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

struct WallEdge {
  int32_t wall;
  int16_t side;     // 0 first face, 1 end side, 2 second face, 3 begin side
  uint8_t arcFlip;  // (side = 2) XOR (wall arc angle < 0): the arc runs clockwise
  uint8_t isArc;    // the faces of a curved wall
  double arcAng;    // signed sweep from beg to end (0 straight)
  Coord beg;
  Coord end;
  Coord centre;
  Box box;          // extent of the edge
};

// The reference of a stretch end: an element reference to a wall corner (kind 3, part 1..4) or face
// (kind 2, part 10 or 20); kind 0 on an end side.
using RoomWalkRef = SelItem;

struct RoomWalk {
  int32_t wall;
  int32_t edge;       // 1-based index of the WallEdge; 0 none
  int16_t side;
  uint8_t dir;        // 1 the walk runs from the edge's start towards its end
  uint8_t roomSide;   // 1 the room lies on the right of the edge's own direction
  Coord beg, end, centre;
  double arcAng;
  double radius;
  double length;
  Coord tangent;      // unit direction from start to end (of an arc: at the last crossing)
  Coord normal;       // the tangent turned by +90 degrees
  double t1, t2;      // the stretch used, along the edge from its start
  Coord p1, p2;       // the stretch's ends in the order of the walk
  RoomWalkRef begRef, endRef;
};

// Traces the walls around the click on the current story. On success *polyOut names a new POLY block
// (one contour, its arcs) and *rmdtOut holds the RoomDataEntry records (points + 1) for the room's
// RMDT block; the caller owns both. False when no wall is near the click, the outline has fewer than
// three points or arcs (with a beep), or memory runs out; nothing is made then.
bool MakeRoomPolyFromWalls(const Coord* clickPt, ElemPolyRef* polyOut, tb::Handle* rmdtOut);
// The room tool's entry.
bool MakeRoomPoly(const Coord* clickPt, ElemPolyRef* polyOut, tb::Handle* rmdtOut);

// The steps, for the room boundary code and tests. They work on the module's wall edges and walk.
bool BuildWallEdges();
bool FindStartEdge(RoomWalk* out, const Coord* clickPt);
bool FollowRoomEdges(RoomWalk* cur, RoomWalk* next, bool backward);
bool EdgeCrossing(int32_t edgeA, int32_t edgeB, double* tA, double* tB, Coord* pt, bool dir, double fromT);
bool TraceRoomEdges(const Coord* clickPt);
bool IsRoomClosed(int32_t edge, int32_t nextEdge, bool dropLast);
// The module's state: the wall edges (1-based), the walk, whether it closed; FreeRoomTrace disposes it.
int32_t RoomWallEdgeCount();
WallEdge GetRoomWallEdge(int32_t i);
int32_t RoomWalkCount();
RoomWalk GetRoomWalk(int32_t i);  // 0-based, in the order of the walk
bool RoomWalkClosed();
void FreeRoomTrace();
