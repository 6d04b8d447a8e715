/*
 * Plain functions go into the table where the signatures agree; lambdas adapt the rest, two of
 * them by passing false as the last argument.
 */
#include "edit/poly_edit_installs.h"

#include "edit/elem_dup.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/poly_fillet.h"
#include "tools/poly_edit_hooks.h"

void InstallPolyEditHooks() {
  PolyEditHooks& h = PolyEditRoutines();
  h.offsetPolyVertex = OffsetPolyVertex;
  h.maxFilletRadius = MaxFilletRadius;
  // The fillet reads its radius from shared state, so it is stored there first and stays set
  // afterwards.
  h.filletPolyVertex = [](PolySubRec* poly, int32_t vertex, double radius) -> int16_t {
    FilletRadius() = radius;
    return FilletPolyVertex(poly, vertex);
  };
  h.dupLabel = [](int32_t label, int32_t newOwner, int32_t ownerUnId) {
    return DupLabel(label, newOwner, ownerUnId, false);
  };
  h.moveLabelBy = OffsetLabelParts;
  h.calcRoomWallSurf = EditCalcRoomWallSurf;
  h.dupWall2Dependants = [](int32_t newWall2, int32_t oldWall2) { return DupWall2Dependants(newWall2, oldWall2, false); };
}
