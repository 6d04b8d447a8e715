// The conversion of doors, windows, objects and lamps: library parts placed in the plan. Each
// instance is placed with transformations, gets its surroundings as global script variables (its
// wall or the wall tool's defaults, its story) and its parameters (A and B first), and is handed to
// the driver as one library-part call between a body's open and close. Doors and windows are
// converted wall by wall in the wall's vertical plane (x along the wall, y up, z across it).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "platform/toolbox/types.h"

// Owner kinds of the primitives: 3 door, 4 window (kinds of ConvOpenings), 5 object, 10 lamp.
constexpr int16_t kOwnerDoor = 3;
constexpr int16_t kOwnerWindow = 4;

// The door (3) or window (4) loop of a pass over the walls marked for it (marks: one byte per wall
// index, nil for every wall), with its progress phase. False when the pass must stop.
bool ConvOpenings(int16_t kind, const uint8_t* wallMarks, int32_t markCount);
// One opening of a wall (a list pass).
void ConvOpeningOfWall(int16_t kind, int32_t openingInd, int32_t wallInd);
// kind 3 object, 4 lamp; the caller reads no result.
void ConvObject(int32_t index, int16_t kind);
// The object and lamp loop of a pass: one progress phase over both, objects first; the marks (one byte
// per index, nil for every element) say which take part. False when the pass must stop.
bool ConvObjectsAndLamps(const uint8_t* objMarks, int32_t objMarkCount, const uint8_t* lampMarks,
                         int32_t lampMarkCount);
// The placed element's library part may be used for 3D: its index names a loaded part that loads
// and is neither missing nor unusable.
bool PartUsableFor3D(int32_t libInd);

// The variable groups of a door or window.
void SendWallVars(const Wall& wall, int16_t fill);
void SendFaceMatVars(int16_t material1, int16_t material2, int16_t edgeMaterial);
void SendInstanceVars(int16_t pen, int16_t material, double sill, double depthOffset, double sideReveal,
                      double bottomReveal, double topReveal, int16_t flag30, double depthValue, int16_t mirrored,
                      double angleDeg, double x, double y, double z);
// Every variable of a door or window up to 51, as sent while its wall's holes are collected.
void SendOpeningVars(const Wind& opening, int16_t kind, const Wall& wall, double radius);
// The opening's depth position across its wall (variable 51).
double OpeningDepthPos(const Wind& opening, double thickness, double depthValue);
// The instance's parameters: the A and B records (24 bytes each) followed by the records of the
// element's parameter memo (0: none). A new handle in *params, nil when memory is short.
void GetInstanceParams(int32_t memo, tb::Handle* params, double a, double b);
// The part's reference sizes: its default A and B when its 2D symbol is parametric, else the size of
// its stored symbol's box (0 for an index outside the loaded parts).
void PartRefSizes(int32_t libInd, double* a, double* b);

// The face materials of a wall: A the first face's, B the second's, by the wall's skin order.
void WallFaceMaterials(const Wall& wall, int16_t* matA, int16_t* matB);
// The wall an opening is chained into (0 when the chain is broken).
int32_t OpeningWallOf(int16_t kind, int32_t openingInd);
