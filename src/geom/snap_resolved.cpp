/*
 * Holds one byte, initially 0, and hands it out by reference.
 */
#include "geom/snap_resolved.h"

namespace {
uint8_t gSnapRefResolved = 0;
}

uint8_t& SnapRefResolved() { return gSnapRefResolved; }
