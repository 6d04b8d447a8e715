// Metafile pictures: the frame of a picture that holds an enhanced metafile, and the number
// conversions the metafile readers and writers use.
//
// A metafile picture is a 24-byte header (bytes 4-11 the frame top, left, bottom, right in screen
// pixels; 12-15 a cached metafile handle; 18-19 the kind 1; 20-23 the offset of the metafile, 24) and
// the bytes of an enhanced metafile.
#pragma once

#include <cstdint>

#include "platform/emulation/window_limits.h"
#include "platform/toolbox/types.h"

namespace emu {

// Fills the frame of a metafile picture from its metafile's frame (hundredths of a millimetre) at the
// screen's resolution. False (the frame left alone) for a handle too short or without a sound header.
bool GetMetaFilePicFrame(tb::Handle pict);

// A double rounded half away from zero to a 16-bit integer, held to the range (NaN gives 0); the
// 32-bit DoubleToLong is platform/emulation/window_limits.h's.
int16_t DoubleToShort(double v);

}  // namespace emu
