// The library-part services that the database and the system services call.
//
// A small stand-in for the library parts subsystem: a table of loaded parts, each with its stored kind
// and tool, that tests fill, and the count of records in a parameter list.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Number of parameter records in a list of size bytes: records are 32-bit length-prefixed, and the
// count stops at a length below 1 or one that runs past the end. When list is given its block is
// read instead of data.
int32_t CountPars(const void* data, tb::Handle list, int32_t size);

// For a part index in 1 .. the part count, the part's stored kind and tool; otherwise the default
// tool of the part kind (1 door -> 6, 2 window -> 5, 3 object -> 7, 4 lamp -> 8, 6 -> 19, any other
// kind -> kind 3 and tool 7). kindOut may be null.
void GetLibPartKind(int32_t partIndex, int16_t partKind, int16_t* kindOut, int16_t* toolOut);

// The loaded library parts (the stand-in's own controls).
struct LibPartEntry {
  int16_t kind;
  int16_t tool;
};
void SetLibPartTable(const LibPartEntry* entries, int32_t count);  // entry i is part index i + 1
void ClearLibPartTable();
int32_t GetLibPartCount();
