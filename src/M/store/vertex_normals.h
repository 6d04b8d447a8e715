// Averaged vertex normals of a smooth body, for smooth shading: one record per vertex of the body in
// the model's rVect array (made by InitRBody or NewRenderArrays), in vertex order.
#pragma once

#include <cstdint>

namespace m3d {

// Body status bits the normals look at beside kBodyDeleted.
constexpr uint16_t kBodySmooth = 0x0002;     // the body has curved surfaces
constexpr uint16_t kBodyNoNormals = 0x0800;  // the body is left without vertex normals
// Polygon status bit: the polygon takes part in smoothing.
constexpr uint16_t kPgonSmooth = 0x0002;

// Passes a normal through the caller's transform (a rotation into the caller's space).
using NormalTransform = void (*)(double* x, double* y, double* z);

// The vertex normals of body (1-based) of the current arrays (current) or the primary ones. Nothing
// is made (first 0, last -1, result 0) for a body outside the array, a deleted body, a body without
// kBodySmooth or with kBodyNoNormals. Otherwise rVect is emptied first unless keep, and one record
// per vertex appended; first and last receive their indices. Every smoothing polygon adds its normal
// to the records of its vertices: through its polygon edges both ends of each edge (a corner gets it
// twice, from its two edges), and a polygon without polygon edges through every edge of the body that
// names it on either side. Each sum goes through transform (when given) and is then made unit length;
// a vertex of no smoothing polygon keeps a zero record. References outside the body (edge numbers,
// vertex numbers, normals) are passed over. 0, or -1111 when rVect cannot grow (or is not made).
int16_t CalcVertexNormals(int32_t body, bool current, bool keep, NormalTransform transform, int32_t* first,
                          int32_t* last);

}  // namespace m3d
