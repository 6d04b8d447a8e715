// The shadow volume of one body for one light, kept in the model as a body of type 30500: the body's
// polygons turned away from the light (mode 1) or towards it (mode 0) copied as the near cap, pushed a
// little away from the light, a second copy pushed far away as the far cap, side faces along the
// silhouette edges between the two, and the volume cut by the light's bounding planes. The new body's
// light field (iumat) holds the light's index (0 the sun) and its texture field (irtxt) the source
// body, as the cutter and the shadow removals of the model store read them.
//
// The volume is written with one orientation throughout (each edge used once in each direction), the
// normals pointing out of it, so that the half-space cutter can close it where a plane cuts it.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

constexpr int16_t kParallelLight = 9200;
constexpr int16_t kSpotLight = 9300;
constexpr uint16_t kShadowBodyStatus = 0x4001;
// Edges and polygons of the side faces.
constexpr uint16_t kShadowSideFlags = 8192;

// The working copy of a body's shadow volume before it is appended: relative indices as the model's
// arrays hold them (vertices and edges 0-based, signed 1-based edges in the polygon lists and normal
// indices).
struct ShadowEdge {
  int32_t v1 = 0, v2 = 0, pgon1 = -1, pgon2 = -1;
  uint16_t status = 0;
  int16_t colour = 1;
};
struct ShadowPgon {
  int32_t ivect = 0;
  int32_t firstPedg = 0, pedgCount = 0;
  uint16_t status = 0;
  int16_t iumat = 0;
};

// The shadow volume of body for light; extent is the length it reaches beyond the body (the model
// box's diagonal), type the light's kind (9200 parallel: the light vector gives the direction, 9300
// spot: the light point is the cone's apex, any other: the light vector is taken as it is), shift how
// far the near cap is pushed along the rays, planes the light's bounding planes (each moved out by
// 0.001 x the body's index, so that the cut faces of two bodies never coincide). The new body's index;
// 0 when the body casts nothing (a shadow body itself, no polygon on the chosen side, or the planes
// leave nothing); -1111 for a deleted body or when the model cannot take the volume (what was
// appended is discarded, the model's counts back as they were).
int32_t MakeShadowBody(int32_t body, int32_t light, double extent, uint8_t mode, int16_t type,
                       const double lightPoint[3], const double lightVector[3], double shift, int16_t planeCount,
                       const Plane3D* planes);

// The copy steps, on the working copy of the body being cast (valid during MakeShadowBody only; -1
// outside one). Each answers the new index, reusing an earlier copy through its map: a vertex (0-based
// within the body) moved along its ray by the shift, a normal (1-based, signed as asked), an edge
// (0-based; isNew tells whether it was made now), a polygon (0-based).
int32_t CopyShadowVert(int32_t vert);
int32_t CopyShadowVect(int32_t ivect);
int32_t CopyShadowEdge(int32_t edge, bool* isNew);
int32_t CopyShadowPgon(int32_t pgon);

