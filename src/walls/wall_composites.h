// The walls after composites changed: the wall tool's defaults of both wall kinds that name a
// changed composite take its new total thickness, or, when it was deleted, fall back to the first
// fill that is a cut fill (flag bit 0x0002). Placed walls that use a changed composite are the
// element store's to bring up to date (ApplyCompositeChanges); that pass is recorded until it is
// built.
#pragma once

#include <cstdint>

// changed: one byte per composite index (0 to count - 1), set for a composite whose total thickness
// changed or that was deleted. The number of marked composites.
int32_t UpdWallsForComposites(const uint8_t* changed, int16_t count);
