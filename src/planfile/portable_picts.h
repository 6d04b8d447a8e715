// Pictures in portable form (section 472): a plan saved with the plan setting to store pictures in
// portable form carries, after its record heap, a copy of each placed picture as baseline TIFF, so
// that the other platform, which cannot draw this platform's pictures, puts the TIFF in their place.
// A file of the other byte order gets its pictures from those copies when it is read; in a file of
// this platform's order they are stepped over (the record heap holds the pictures as they are).
//
// The conversion belongs to the picture subsystem, which is built above the plan files: it fills the
// table below at start-up. Without it no copy is written and none is read.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

struct PortablePictProcs {
  // The picture (this platform's form) as baseline TIFF data in a new handle in *out; 0 or the code
  // (*out nil then).
  int16_t (*pictToTIFF)(tb::Handle* out, tb::Handle picture) = nullptr;
  // TIFF data as a new picture of this platform's form in *out; 0 or the code (*out nil then).
  int16_t (*tiffToPict)(const void* data, int32_t length, tb::Handle* out) = nullptr;
};

void SetPortablePictProcs(const PortablePictProcs& procs);
const PortablePictProcs& GetPortablePictProcs();

// The picture kind of a section 472 ('TIFF').
constexpr uint32_t kPortablePictKind = 0x54494646;
// The least a section 472 holds: the record-heap index and the kind.
constexpr int32_t kPortablePictHead = 8;

// Whether the plan setting to store pictures in portable form is on (the plan settings section 459).
bool StorePortablePicts();

// Writes a section 472 for each live placed picture of the current database whose picture is in the
// record heap, when the setting is on and the conversion is installed: the heap index, 'TIFF' and
// the TIFF data. A picture the conversion cannot take is left out; 0 or the first write error.
int16_t WritePortablePicts();

// Reads the body of a section 472 (its head read; length as stated). Only a file of the other byte
// order is taken: its 'TIFF' data, converted to this platform's form, replaces the picture block of
// that heap index. A kind other than 'TIFF', an index that names no picture block of the heap read,
// or data the conversion refuses leave the picture as it was and the section is stepped over. -1
// for a length below 8 or beyond the file, else 0 or the read or memory error.
int16_t ReadPreviewPict(int32_t length);
