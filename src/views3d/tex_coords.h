// Texture coordinates of model polygons: the texture mapping a body carries (a kind code and a
// frame given by up to four of its vertices, M/store/body_build.h GetBodyCoor) turned into (u, v)
// coordinates of the points of one of its polygons, and the inverse mappings from (u, v) back onto
// a polygon's plane that the vector surface hatch uses.
//
// Mapping classes: 0 box (the face's two axes nearest its plane), 1 and 4 cylinder (4: the caps
// mapped flat), 2 sphere, 8 cylinder given by its Z axis. Angular coordinates are scaled by the
// cylinder's or sphere's radius, so that u and v are model lengths on the surface.
//
// The frame of the last body asked for is kept (one body cache): callers that start a pass over a
// model that may have changed reset it by asking for body 0. The renderer and the add-on model
// interface reach GetPolyTexCoords through their table's texture-coordinate slot.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "geom/geom_types.h"

// Mapping classes.
constexpr int16_t kTexClassBox = 0;
constexpr int16_t kTexClassCylinder = 1;
constexpr int16_t kTexClassSphere = 2;
constexpr int16_t kTexClassCylinderFlatCaps = 4;
constexpr int16_t kTexClassCylinderZ = 8;

// The mapping kind codes that name a class of their own (all others map as a box).
constexpr int16_t kTexKindCylinder = 3;
constexpr int16_t kTexKindSphere = 4;
constexpr int16_t kTexKindCylinderFlatCaps = 5;

// The frame of body's texture mapping (primary arrays; bodyRec is the body's record) in the model's
// own coordinates: origin and the X, Y and Z axes (vectors). A reference vertex that is not set or
// lies outside the body takes the corner of the body's box that the automatic axes use (the min
// corner, and the ends of its x, y and z sides). Returns the mapping class.
int16_t GetBodyTexFrame(int32_t body, const ModelBody* bodyRec, Coord3D* origin, Coord3D* x, Coord3D* y, Coord3D* z);

// Texture coordinates of count points of one polygon of body whose normal (unit, same space as the
// points) is given. Body 0 empties the cache and answers false. False for a body that is deleted or
// kept out of the views, a placeholder body (type 30100), a frame whose axes cannot be inverted, and a
// point on the axis of a cylinder or at the centre of a sphere. class and faceFlags (may be nil)
// receive the mapping class and the polygon's face flags (box: 3 u = x, v = y; 5 u = x, v = z; 6
// u = y, v = z; cylinders: 1 cap, 2 side, 4 flat cap; sphere 0).
bool GetPolyTexCoords(int32_t body, const Coord3D& normal, const Coord3D* points, double* u, double* v, int16_t* cls,
                      int32_t* faceFlags, int32_t count);

// The texture's up direction on a face of the cached frame: the unit Y axis for a box face mapped on
// x and y, and for a cylinder cap; otherwise the unit Z axis.
void GetTexAxis(int16_t cls, int32_t faceFlags, Coord3D* out);

// The inverse mappings for the cached frame and the face flags of the last polygon mapped: out
// becomes the point of the plane (planePoint, unit planeNormal) whose texture coordinates are (u, v).
// They answer true (out untouched) when the plane is nearly parallel to the mapping direction
// (|normal . direction| below 0.001) or the frame has no radius; false when out was set.
bool PlaneTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out);
bool CylTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out);
bool SphereTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out);

// The cached frame (what the inverse mappings use), for the surface hatch: class, origin, unit axes
// (for box kind 30 the axes as given), radius and the face flags of the last polygon. False when no
// body is cached.
struct TexFrameInfo {
  int16_t cls;
  int32_t faceFlags;
  Coord3D origin;
  Coord3D axis[3];
  double radius;
};
bool GetTexFrameInfo(TexFrameInfo* out);
// Sets the face flags the inverse mappings use (the hatch chooses them once per polygon).
void SetTexFaceFlags(int32_t faceFlags);
// The face flags of the cached frame's class for a polygon normal (the rule GetPolyTexCoords uses).
int32_t TexFaceFlagsOf(const Coord3D& normal);
// Local coordinates (TexInverse (p - origin)) of a point in the cached frame.
Coord3D TexLocalOf(const Coord3D& p);
