// The temporary body store of the model builder: a body is built here, away from the model's arrays,
// when it is to be cut before it enters the model. It holds one body's polygons, polygon-edge
// entries, edges, vertices and vectors, numbered like the model's (1-based absolute indexes; items
// of a body relative to the ranges of its builder state).
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "script/body_build_state.h"

// Creates the store; 0 or -1111.
int16_t BeginTempBody();
// Releases it.
void EndTempBody();

// The four appending operations of the model builder, into the store: the new item's 0-based number
// within the state's range, or -1111 with status bit 0x8000.
int32_t AddTempVert(BodyBuildState* st, double x, double y, double z);
int32_t AddTempVect(BodyBuildState* st, double x, double y, double z);
int32_t AddTempEdge(int16_t pen, int32_t vertA, int32_t vertB, int32_t pgonA, int32_t pgonB, uint16_t status,
                    BodyBuildState* st);
int32_t AddTempPgonRefs(int16_t material, int32_t word1, int32_t word2, int32_t vect, int32_t n, const int32_t* refs,
                        uint16_t status, BodyBuildState* st);

// Records of the store; an index outside 1..count gives a zeroed scratch record.
ModelPgon* GetTempPgon(ModelPgon** out, int32_t ind);
int32_t* GetTempPedg(int32_t** out, int32_t ind);
ModelEdge* GetTempEdge(ModelEdge** out, int32_t ind);
ModelVert* GetTempVert(ModelVert** out, int32_t ind);
ModelVect* GetTempVect(ModelVect** out, int32_t ind);

// The body record of the state in the store: its status without bits 0x3000, type, pen, material,
// ranges (empty ones as first 1, last 0) and texture coordinates.
struct TempBodyRec {
  uint16_t status;
  int16_t type, pen, material;
  int32_t pgonFirst, pgonLast, pedgFirst, pedgLast, edgeFirst, edgeLast, vertFirst, vertLast, vectFirst, vectLast;
  int16_t coorKind;
  int32_t coorRef[4];
};
void StoreTempBody(const BodyBuildState* st);
TempBodyRec GetTempBodyRec();
