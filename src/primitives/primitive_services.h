// The element-primitive services that the database calls.
//
// Stand-in for the primitives subsystem: CheckStoredPoly notes each call with its heap index in the
// stand-in log (the polygon checks and their report messages belong to that subsystem) and reports
// no problem.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Checks the polygon of a record-heap block on copies of its arrays; the block is not changed and the
// outcome (*code, 0 = no problem) is for the report messages only.
void CheckStoredPoly(tb::Handle points, tb::Handle contours, tb::Handle arcs, int32_t heapIndex,
                     int32_t flags, int16_t* code);

// The plan dump's three options, shown as the check boxes of its Save dialog.
uint8_t* DumpOpts();
// Writes the plan dump of the plan into the open file ref (name: the file's name). The dump writer
// of the text export is not built: the call is noted and it fails (kDumpNotBuilt), so that the safe
// save deletes the file it began and no empty file takes the chosen name.
constexpr int16_t kDumpNotBuilt = -1;
int16_t WritePlanDump(const char* name, int16_t ref);
