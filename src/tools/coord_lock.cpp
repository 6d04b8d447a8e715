#include "tools/coord_lock.h"

namespace {

CoordLockState gLock;

}  // namespace

CoordLockState& CoordLockVars() { return gLock; }
int16_t CoordLock() { return gLock.coordLock; }
void ResetCoordLock() { gLock = CoordLockState{}; }
