// The record of the body under construction that every 3D host callback receives last.
//
// The script engine keeps one inside its run block and passes it on unchanged; the body builder of the
// host fills and reads it. Only the engine's settings (MODEL, SHADOW, BODY and the flush rules) touch
// fields here directly.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"

// Status word bits of the body under construction.
enum : uint16_t {
  kBodyClosed = 0x0001,
  kBodyHasFlag2 = 0x0002,
  kBodySurface = 0x0004,
  kBodyCheckTopology = 0x0008,
  kBodyShadingMask = 0x00E0,
  kBodyManyPens = 0x0200,
  kBodyManyMaterials = 0x0400,
  kBodyRepeats = 0x2000,
  kBodyAddFailed = 0x8000,
};

constexpr int16_t kBodyTypeUnset = 32766;
constexpr int16_t kBodyTypeMixed = 32767;

struct BodyBuildState {
  uint16_t status;
  int16_t modelKind;  // 0 wire, 1 surfaces, 2 solids
  int16_t bodyType;   // kBodyTypeUnset until a generator sets it
  DynArr cutPlanes;   // cutting records of the active CUTPLANE commands, 1-based
  int32_t bodyExtra;
  int16_t bodyPen;
  int16_t bodyMat;
  int32_t pgonFirst, pgonLast;
  int32_t pedgFirst, pedgLast;
  int32_t edgeFirst, edgeLast;
  int32_t vertFirst, vertLast;
  int32_t vectFirst, vectLast;
  int32_t sumPgons, sumPedgs, sumEdges;
  int32_t coorRef[4];
  int16_t coorKind;
  uint8_t forceFlush;
  uint8_t newBodyReq;
  uint8_t nextSolid;
  uint8_t autoStatus;
  uint8_t hasOpen;
  uint8_t hasSolid;
  uint8_t primAdded;
  uint8_t orientReq;
  uint8_t openPgon;
  uint8_t coplanarReq;
};
