#include "edit/poly_edit_installs.h"

#include "edit/poly_fillet.h"
#include "tools/poly_edit_hooks.h"

void InstallPolyEditHooks() {
  PolyEditHooks& h = PolyEditRoutines();
  h.offsetPolyVertex = OffsetPolyVertex;
}
