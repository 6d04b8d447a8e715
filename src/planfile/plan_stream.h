// The byte stream under the plan-file sections: reads and writes go to an open file, or, while the
// clipboard writer (reader) is active, to (from) a memory block. Only the stream is here; the plan
// reader and writer that walk the sections sit on top of it.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Writes *count bytes to the file refnum, or appends them to the memory block while the memory
// writer is active. 0 or the error (the memory block keeps its size on a memory failure).
int16_t PlanWrite(int16_t refnum, int32_t* count, const void* buffer);
// Reads *count bytes from the file refnum, or from the memory block while the memory reader is
// active. Short data gives -39 with *count reduced to what was read.
int16_t PlanRead(int16_t refnum, int32_t* count, void* buffer);
// Bytes left to read from the file refnum, or from the memory block while the memory reader is
// active; 0 or the error.
int16_t PlanBytesLeft(int16_t refnum, int32_t* left);

// The memory writer: PlanWrite appends to block (not owned) until EndPlanMemWrite.
void BeginPlanMemWrite(tb::Handle block);
void EndPlanMemWrite();
// The memory reader: PlanRead takes bytes from block (not owned) from its start until
// EndPlanMemRead.
void BeginPlanMemRead(tb::Handle block);
void EndPlanMemRead();
