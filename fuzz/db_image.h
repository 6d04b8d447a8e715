// A floor-plan database for the fuzz targets of the database readers, and its image: the bytes of
// the element tables and the record heap as a plan file brings them.
//
// Image layout (this machine's byte order):
//   int16 version, int16 revision        the file's, as the plan check is told them
//   int32 memo count                     the number of record-heap indexes (count word 36)
//   chunks: uint8 slot, int32 byte count, the bytes
//     slot 0..35   a table's records (whole records only; the count follows from them)
//     slot 36      the record heap
//     slot 37      the heap index
//   a slot of 255, or the end of the input, ends the chunks
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_target.h"

namespace mxfuzz {

struct DbImageHead {
  int16_t version;
  int16_t revision;
  int32_t memoCount;
};

// A fresh, empty floor-plan database with an empty record heap, undo log and selection, every kind
// of the attribute store holding an empty block, and the plan check's state reset.
void BeginPlanDb();
// Disposes everything BeginPlanDb made and what was loaded or grown since.
void EndPlanDb();
// Replaces the current database's tables and heap by those of the image read from in.
DbImageHead LoadDbImage(Input& in);
// The current database as an image.
std::string SaveDbImage(const DbImageHead& head);
// Puts a small plan into the current database through the program's record and heap writers: two
// walls on three nodes, a hatch with a square outline and a word with two text lines.
void BuildSmallPlan();

}  // namespace mxfuzz
