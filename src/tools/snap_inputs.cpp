/*
 * Holds the one shared snapping input state; a reset restores its defaults.
 */
#include "tools/snap_inputs.h"

namespace {

SnapInputState gInputs;

}  // namespace

SnapInputState& SnapInputs() { return gInputs; }
void ResetSnapInputs() { gInputs = SnapInputState{}; }
