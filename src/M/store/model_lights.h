// The light sources of the current model (its LGHT list): the lights that scripts place with LIGHT,
// in the order they were made, for the shaded views and the renderer.
//
// A light's type word gives its kind in the hundreds (9200 parallel, 9300 spot, 9400 point, 9500
// ambient, 9600 camera light) and the shadow flag in bit 0. Without a current model the counts are 0,
// fetches give nil and every append answers -1111.
#pragma once

#include <cstdint>

#include "M/store/model_store.h"

namespace m3d {

struct LightRec {
  int16_t type;
  uint16_t red, green, blue;
  float pos[3];
  float dir[3];
  float radius;
  float cosInner, cosOuter;  // cosines of the inner and outer cone angles
  float angleFalloff;
  float distance, distance2, distFalloff;
  int32_t number;  // the light's number: the element key of the attribute record it was made under
};
static_assert(sizeof(LightRec) == kLightRecBytes, "light records are stored as 64 bytes");

constexpr int16_t kLightParallel = 9200;
constexpr int16_t kLightSpot = 9300;
constexpr int16_t kLightPoint = 9400;
constexpr int16_t kLightAmbient = 9500;
constexpr int16_t kLightCamera = 9600;

// Kind flags of AddLight: bit 0 casts shadows, 0x2 a camera light, 0x4 an ambient light.
constexpr uint8_t kLightShadowFlag = 0x1;
constexpr uint8_t kLightCameraFlag = 0x2;
constexpr uint8_t kLightAmbientFlag = 0x4;

int32_t GetLGHTNum();
// Appends a copy of the record: its index, or -1111 (the list keeps its entries).
int32_t AddLGHT(const LightRec* rec);
// Record i (nil outside 1..count); valid until the list next grows.
LightRec* GetLGHT(int32_t i);
// Lowers the count; -1111 for a negative count or one above the count.
int16_t SetLGHTNum(int32_t n);
// Removes light index, moving the later ones down; nothing for an index outside 1..count.
void DeleteLight(int32_t index);

// Builds a light record from the values of a light source and appends it. The kind: flag 0x4 an
// ambient light, else flag 0x2 a camera light, else a parallel light with a radius but no cone
// angles, a spot light with a radius or a cone angle, a point light otherwise. Angles in radians.
// The index, or -1111.
struct LightValues {
  float radius, inner, outer, falloff;
  float distance, distance2, distFalloff;
};
int32_t AddLight(const double pos[3], const double dir[3], const uint16_t colour[3], uint8_t kindFlags,
                 const LightValues& values, int32_t number);
// The model builder's form: the light's flag word (its low byte the kind flags) and its seven numbers
// (radius, inner and outer cone angle, angle falloff, distance, second distance, distance falloff).
int32_t AddModelLight(const double pos[3], const double dir[3], const uint16_t colour[3], uint16_t flags,
                      const float numbers[7], int32_t number);

// Position, direction, the kind (the type without its last two digits), the shadow flag and, for a
// spot light, the slope of its outer cone (sqrt(1 - c^2) / c of the outer cosine c; a very large one
// when c is not positive); -1111 for an index out of range.
int16_t GetLightGeom(int32_t index, double pos[3], double dir[3], double* coneSlope, int16_t* kind,
                     uint8_t* shadow);
// Distance, second distance and radius; 1, 100 and 0 and -1111 for an index out of range.
int16_t GetLightRange(int32_t index, float* distance, float* distance2, float* radius);
// The box of what light index can reach (min x, y, z, max x, y, z): a point light's far distance
// around it, a spot's cone from its apex to the far distance, the whole space for a parallel light or
// a light without a far distance. The stored numbers are made safe first (cone cosines kept in -1..1,
// distances and radius finite and not negative). -1111 for an index out of range (the box then holds
// the whole space).
int16_t LightInfluenceBox(int32_t index, double box[6]);

}  // namespace m3d
