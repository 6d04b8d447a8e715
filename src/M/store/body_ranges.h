// Removing bodies, cutting the arrays back behind a body, measuring element ranges and byte sizes,
// and appending stored bodies in bulk.
//
// A range set is six int32 values in the order Body, Pgon, Pedg, Edge, Vert, Vect: the counts the
// arrays would have up to a body, or the first indexes of a run of bodies.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "geom/transformations.h"

namespace m3d {

struct RangeSet {
  int32_t body, pgon, pedg, edge, vert, vect;
};

// The counts record of a stored model (60 bytes).
struct CountsRec {
  int32_t kind;  // 4012
  int32_t zero;
  int32_t body, pgon, pedg, edge, vert, vect, bext;
  int32_t lght, rtxt, ufil, umat;
  int32_t fidesBytes;
  int32_t tail;
};
static_assert(sizeof(CountsRec) == 60);

// Marks body index deleted (mode 2: undeleted); mode 0 also clears its element key. While secondary
// arrays are in use the current body follows.
void DeleteBody(int32_t index, int32_t end, bool flag, int16_t mode);
// Body index becomes an empty placeholder: status 0x8000, empty ranges, type 30100.
void ClearBody(int32_t index);
// Index just past the last body that is not deleted (1 when all are deleted).
int32_t FirstFreeBody();
void CountsUpTo(int32_t index, RangeSet* set);
void CurCountsUpTo(int32_t index, RangeSet* set);
// Every array gets exactly the set's counts (Bext and Voca the Body count); -1111 and no change when
// a value exceeds its count.
int16_t TruncatePrimary(const RangeSet& set);
int16_t TruncateCurrent(const RangeSet& set);
// Cuts all arrays back to just before body index; nothing for an index outside 1..count.
int16_t TruncateFromBody(int32_t index);
void DropLastBody(bool withAttrs);
void GetModelCounts(RangeSet* set);
void ShiftBodyRanges(int32_t from, int32_t to, int32_t dPgon, int32_t dPedg, int32_t dEdge, int32_t dVert,
                     int32_t dVect);
void CountBodyElements(bool all, int32_t* nPgon, int32_t* nEdge, int32_t* nVert);
int32_t ModelDataBytes();
int32_t CountsRecordBytes(const CountsRec& rec);
void FillModelCounts(CountsRec* rec);

// Appends stored bodies with their elements. The records are checked first: nBext must equal nBody,
// every body's ranges must lie inside the appended records, and every reference inside a body (polygon
// edges of its polygons, edges named by polygon edges, vertices and polygons of its edges, normals,
// texture-axis vertices) inside that body; otherwise -1111 and nothing is appended. The appended
// records keep their indexes relative to what was appended until RemapAppendedBodies; extra-data
// indexes of polygons become 0. Light records are not kept by the store and are passed over.
int16_t AppendModelArrays(int32_t nBody, const ModelBody* bodies, int32_t nPgon, const ModelPgon* pgons,
                          int32_t nPedg, const int32_t* pedgs, int32_t nEdge, const ModelEdge* edges, int32_t nVert,
                          const ModelVert* verts, int32_t nVect, const ModelVect* vects, int32_t nBext,
                          const ModelBext* bexts, int32_t nLght, const void* lights);
// The counts before an append (RTXT is 0: the store keeps no texture list).
struct AppendOffsets {
  RangeSet before;
  int32_t rtxt;
};
void RemapAppendedBodies(const AppendOffsets& offsets, const CountsRec& counts, int16_t color, const int16_t* matMap,
                         int32_t nMat, const int32_t* texMap, int32_t nTex);

// Vertices vertFrom..vertTo as points and, unless the transformation leaves directions alone,
// vectors vectFrom..vectTo as directions (not renormalised).
void TransformBodyElems(int32_t vertFrom, int32_t vertTo, int32_t vectFrom, int32_t vectTo, const Transf* tr);

}  // namespace m3d
