// A fresh floor-plan database with a record heap for the tests of compaction and of the plan check,
// with builders for records and heap blocks and the check's counters reset.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "support/undo_fixture.h"

class PlanCheckFixture : public UndoFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A live record (state 1, layer 1, unique id = index).
  static int32_t AddLive(ElemTypeCode type);
  // A wall between two new nodes at a and b (use count 1 each).
  static int32_t AddWallAt(Coord a, Coord b);
  // A closed square POLY block of side s (5 points, one contour).
  static int32_t AddSquare(double s = 1.0);
  // A TEXT block of the lines given (each ending with a carriage return but the last).
  static int32_t AddText(std::initializer_list<const char*> lines);
  // A block of any kind, written raw: a payload of payloadSize bytes (rounded up to 8), the given
  // bytes first (may be null), zeros after them. Returns its heap index.
  static int32_t AddRawBlock(int kind, int32_t payloadSize, const void* bytes = nullptr, int32_t n = 0);
  // The kind byte of a heap index's block, -1 when the index has no block.
  static int BlockKind(int32_t ind);
  // The whole check, as the plan reader runs it for a plan of the version.
  static int16_t RunCheck(int16_t version = 5100, int16_t revision = 28, uint8_t* breakFlag = nullptr);
};
