// Which body and polygon of the projected model lie under a point of the projection plane: from the
// result polygons of the last hidden-line pass when there are any (the topmost hit wins), else from
// the bodies' view records (the nearest polygon at the point wins). The point-in-polygon test is the
// store's hitTestPolygon hook (the 3D views' test), else the store's own.
#pragma once

#include <cstdint>

namespace m3d {

// One outline vertex handed to the hit test: contour code (1 the first vertex of a contour, 2 the last
// one of a contour or of the polygon, 0 any other), x, y and -1.
struct PickVertex {
  int16_t code;
  double x, y;
  double w;
};

// True when a polygon lies under (x, y); body and pgon receive its body and polygon index (for a
// hidden-line result polygon, those it came from).
bool PickModelPolygon(int32_t* body, int32_t* pgon, double x, double y);
// Vertex k of the current hidden-line result polygons' vertex list.
PickVertex HiddenPolygonVertex(int32_t k);
// The start vertex of polygon edge k (of the current Pedg array) of the polygon being tested, in
// projection space; a separator gives the next edge's start as the first vertex of a contour.
PickVertex BodyPolygonVertex(int32_t k);

}  // namespace m3d
