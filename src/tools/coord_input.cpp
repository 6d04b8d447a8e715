/*
 * Keeps one shared input record, read and written through the reference CoordInput returns, and a
 * mouse reset counter cleared along with it.
 */
#include "tools/coord_input.h"

namespace {

CoordInputRec gInput{0, 0, 0, 1.0, 0.0, Coord3D{0.0, 0.0, 0.0}};
int32_t gMouseResets = 0;

}  // namespace

CoordInputRec& CoordInput() { return gInput; }

void ResetCoordInput() {
  gInput = CoordInputRec{0, 0, 0, 1.0, 0.0, Coord3D{0.0, 0.0, 0.0}};
  gMouseResets = 0;
}

void ResetLastMousePoint() { ++gMouseResets; }
int32_t GetLastMousePointResets() { return gMouseResets; }
