// Copies between a handle and the parameter (ADDP) block of a record-heap index.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Copies the ADDP data of memo index ind into *var, making the handle when *var is null. A copy that
// cannot be made (no block, no memory) leaves the handle at size 0 rather than with stale data. An
// existing handle keeps its lock state.
void CopyMemoToHandle(int32_t ind, tb::Handle* var);
// Stores the bytes of h as the ADDP block named by *var (a new index when *var names none); h is not
// disposed. Without data the old block is released and *var becomes 0; a refused write leaves 0.
void StoreHandleMemo(int32_t* var, tb::Handle h);
