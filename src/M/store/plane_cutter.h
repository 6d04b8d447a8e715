// The half-space cutter: removes from one body everything on the positive side of a plane, shortens
// the polygons and edges that cross it and closes the opening with a cap polygon in the plane.
//
// The body is read through the env's source and written through its target (cutter interface in
// cut_records.h). The rule for the texture-axis record of a cut body (`SetCutBextType`) and the
// mapping of its texture-axis vertices are shared with the other cutters.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/cap_repair.h"
#include "M/store/cut_records.h"

namespace m3d {

// Removes the positive side of the record's plane from env's body; the caps close a closed body.
CutResult CutBodyByPlane(const CutterEnv& env);

// The relink callback of the concave repair for this cutter: both segments are single cap edges; the
// two edges exchange their end vertices, with the cap links at those vertices.
int16_t SwapCapLinks(CapSeg* first, CapSeg* second, int16_t code, const std::vector<int32_t>& list, CapRelink* out,
                     void* user);

// Keeps the source body's wrap word when the ctx's four texture-axis references are all set, when
// keepAxes, or when only the fourth is unset and the wrap is 1; else 0. Clears the ctx's Bext offsets.
void SetCutBextType(BodyCtx* ctx, int32_t srcBody, bool keepAxes, GetBextProc getBext);

// The texture-axis references of a cut body (shared by the cutters): maps the source Bext's four
// references through newVert (new offset of each source vertex, -1 removed), adding removed axis
// vertices when keepAxes. Answers the number of removed vertices that are axis vertices, or -1111 when
// a writer failed.
int32_t MapCutAxes(const CutterEnv& env, BodyCtx* ctx, const ModelBody& body, const std::vector<int32_t>& newVert);

// A polygon's soft status for new edges on its cut line (0x0001 or 0x1000).
uint16_t CutSoftStatus(const CutterEnv& env, uint16_t pgonStatus);

}  // namespace m3d
