// The references of a room's vertices to the wall corners and faces they lie on, kept in the room's
// RMDT block: (points + 1) entries of 32 bytes, entry 0 empty, entry i two halves for vertex i (the
// reference at the end of the edge that arrives at the vertex, then the one at the start of the edge
// that leaves it); the closing point's entry repeats entry 1.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kRoomRefNone = 0;
constexpr uint8_t kRoomRefFace = 2;
constexpr uint8_t kRoomRefCorner = 3;
constexpr int16_t kRoomFirstFace = 10;
constexpr int16_t kRoomSecondFace = 20;

struct RoomEdgeRef {
  uint8_t kind;        // 0 none, 2 a wall face, 3 a wall corner
  uint8_t pad1;
  int16_t part;        // face: 10 or 20; corner: 1..4
  int32_t wall;        // wall index
  uint8_t cornerFlag;  // 1 for corners 1 and 4 at creation
  uint8_t changed;     // the vertex must be recomputed
  uint8_t pad10[2];
  int32_t unId;        // unique id of the wall
};
static_assert(sizeof(RoomEdgeRef) == 16);
static_assert(offsetof(RoomEdgeRef, part) == 2 && offsetof(RoomEdgeRef, wall) == 4 &&
              offsetof(RoomEdgeRef, cornerFlag) == 8 && offsetof(RoomEdgeRef, changed) == 9 &&
              offsetof(RoomEdgeRef, unId) == 12);

struct RoomDataEntry {
  RoomEdgeRef arrive;  // A: at the end of the edge that arrives at the vertex
  RoomEdgeRef leave;   // B: at the start of the edge that leaves it
};
static_assert(sizeof(RoomDataEntry) == 32);
