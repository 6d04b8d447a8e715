// The view-space data of the current model's bodies for the current projection: each polygon's view
// record (box, view vector, facing), the contour marks of soft edges, each body's box, the view-space
// light list, and the marks of soft edges that a light's direction does not split into a lit and an
// unlit side (read by the shadow and rendering passes).
//
// The per-body step of a processing pass fills the body's uVert records first; the routines here then
// read them. Indices are those of the current arrays (the secondary ones while a view cut made them, else
// the primary ones), 1-based; the light marks work on the primary arrays.
#pragma once

#include <cstdint>

namespace m3d {

// Edge status: a soft edge between two polygons that face the light alike.
constexpr uint16_t kEdgeLitAlike = 0x0080;
// Polygon status: the orientation of its corners has to be tested against its normal.
constexpr uint16_t kPgonTestCorners = 0x0010;

// The uPgon record (index pgon + pgonOffset) of polygon pgon of a body whose normals, vertices, edges
// and polygon-edge references start at firstVect, firstVert, firstEdge (to lastEdge) and firstPedg;
// vertex v's view record is uVert v + vertOffset. The view vector is the polygon's normal in
// projection space (z > 0: toward the eye); a polygon facing away gets kUPgonBackFace.
void CalcUPgon(int32_t pgon, int32_t firstVect, int32_t firstVert, int32_t firstEdge, int32_t lastEdge,
               int32_t firstPedg, int32_t vertOffset, int32_t pgonOffset);
// The uEdge words of the body's edges: kUEdgeSoftHidden for a soft edge whose two polygons both face
// the eye or both face away (neither edge-on), else 0.
void MarkContourEdges(int32_t body, int32_t pgonOffset, int32_t edgeOffset);
// The box of the body's uBody record from its uVert records; (0, 0, 0)-(1, 1, 1) without vertices.
void CalcUBodyBox(int32_t body);
// The ULGHT list from the light list: colours, position and unit direction in projection space
// (camera lights at the eye looking along z). A direction of no length becomes (0, 0, 1). 0, or
// -1111 when the list cannot be sized.
int16_t CalcULGHTs();
// Marks the soft edges of every body with light edges (status 0x0002, not deleted, not a shadow body)
// for light's direction: light 0 is the sun (the view state's light direction, reversed), others
// come from the light list (nothing happens for a light that is not there).
void MarkLightEdges(int16_t light);
// Sets kEdgeLitAlike on each soft edge of the body whose two polygons' normals meet dir alike (both
// products of one sign and beyond 1e-5), and clears it on every other edge.
void MarkBodyLightEdges(int32_t body, const double dir[3]);

}  // namespace m3d
