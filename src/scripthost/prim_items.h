// The primitive item callbacks of 3D runs: VERT, VECT, EDGE, PGON, COOR and LINE build a body item by
// item. Script item numbers arrive 0-based (edges: signed 1-based) relative to the index bases that
// MarkBodyBase set; each callback adds the base, appends through the model builder and keeps the
// body's ranges. 0 on success, -1111 on failure (a failed add also marks the body to be discarded).
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/body_build_state.h"

// Closes any surface-line chain left open (a new run starts without one).
void ResetLineChain();

int16_t PutVert(const Transf* tr, double x, double y, double z, BodyBuildState* st);
int16_t PutVect(const Transf* tr, BodyBuildState* st, double x, double y, double z);
int16_t PutEdge(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status,
                BodyBuildState* st);
int16_t PutPgon(int16_t pen, int16_t material, int16_t texture, int32_t n, const int32_t* edges, int32_t vect,
                int16_t status, int16_t flip, BodyBuildState* st);
int16_t PutCoor(int16_t wrap, int32_t r1, int32_t r2, int32_t r3, int32_t r4, BodyBuildState* st);
int16_t PutTri(int16_t pen, int16_t material, int32_t a, int32_t b, int32_t c, int32_t* edgesAdded,
               int32_t* vectsAdded, BodyBuildState* st);
int16_t PutLine(int16_t pen, int32_t from, int32_t to, int32_t chain, BodyBuildState* st);

// The polygon core of PutPgon: with reuse an equal body vector serves as the normal.
int16_t AddBodyPgon(int16_t pen, int16_t material, int16_t texture, bool reuse, int32_t n, const int32_t* edges,
                    int32_t vect, int16_t status, int16_t flip, BodyBuildState* st);
