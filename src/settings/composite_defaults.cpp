/*
 * Keeps the wall and slab default records, which callers edit by reference and a reset overwrites
 * in place.
 */
#include "settings/composite_defaults.h"

namespace {
WallCompDefaults gWall{1, 0.3, 0.0};
SlabCompDefaults gSlab{1, 0.2, 0.2, 0.0};
}  // namespace

WallCompDefaults& WallToolCompDefaults() { return gWall; }
SlabCompDefaults& SlabToolCompDefaults() { return gSlab; }

void ResetCompDefaults() {
  gWall = WallCompDefaults{1, 0.3, 0.0};
  gSlab = SlabCompDefaults{1, 0.2, 0.2, 0.0};
}
