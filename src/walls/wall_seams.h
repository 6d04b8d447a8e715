// Stand-ins, under their owners' names, for the plan dump's writers that the wall drawing calls and
// whose module (the element primitives and text export) is not built yet. Each notes the call in the
// stand-in log (base/standin_calls.h) and goes when its owner's routine is in.
#pragma once

#include <cstdint>

#include "base/standin_calls.h"

namespace seam {

// The wall's block of the plan dump with its outline corners.
inline void DumpWallBlock(int32_t wallInd) { RecordStandInCall("DumpWallBlock", wallInd); }
// The placement record of a window (kind 2) or door (kind 1) whose symbol was not written.
inline void DumpOpeningPlacement(int16_t kind, int32_t index) {
  RecordStandInCall("DumpOpeningPlacement", kind * 100000 + index);
}

}  // namespace seam
