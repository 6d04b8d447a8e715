// The vector hidden-line pass: the visible parts of the model's edges found exactly in view space.
// Every polygon that faces the viewer is split into triangles; every edge is clipped, as an interval
// of its parameter t (0 at its first vertex, 1 at its second), against the triangles of the polygons
// of the bodies whose boxes may hide it. The visible intervals become edge pieces in hEdge and hVert.
//
// With a list of changed bodies (and the body start above 1) only those bodies are traced again; the
// pieces of the others stay. Request and state words of slot 8 follow the run.
#pragma once

#include <cstdint>
#include <vector>

#include "base/dyn_arrays.h"

namespace hline {

// 0 or -1111 (a failure or user break; a break empties hEdge and hVert).
int16_t RunVectHiddenPass(int16_t text, bool withShadows, const DynArr* changed);

// The bodies that may hide edges of body, in the order body, body+1, ..., n, 1, ..., body-1: those that
// take part, have polygons and are body itself or have a uBody box that meets body's box in x and y
// and reaches at least to its lowest z. Empty when body has no view data.
void FindOccluders(int32_t body, bool withShadows, std::vector<int32_t>* out);
// The same lists for bodies 1..n as the pass finds them (through a grid of the bodies' boxes).
void FindAllOccluders(bool withShadows, std::vector<std::vector<int32_t>>* out);

// The interval cut of one triangle, exposed for tests: the edge from (x1, y1) to (x2, y2), its ends'
// depths against the triangle's plane (ab, ae: raw and with values within the depth tolerance set to
// 0) and the plane-crossing parameters ts and te; intervals ascending and disjoint. True when the
// triangle took a part of the edge away (an edge wholly hidden empties the list and gives false).
struct EdgeAgainstPlane {
  double x1, y1, x2, y2;
  double ab, ae, rawAb, rawAe;
  double ts, te;
  double depthTol;
};
bool HideByTriangle(const EdgeAgainstPlane& edge, const double tri[7], std::vector<double>* intervals);

}  // namespace hline
