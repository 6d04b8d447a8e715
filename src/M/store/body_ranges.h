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

// ---- Removing bodies by group ----
//
// The model proper is bodies 1..GetLastBody(); the bodies derived from it (shadow bodies of type
// 30500, shadow lines 30600, intersection lines 30300) follow it.

// For bodies from..to: status bit 0x0002 cleared, material 0, no polygons, polygon edges or vectors
// (edges and vertices stay); edges edgeFrom..edgeTo lose their polygon references.
void ClearBodyPolygons(int32_t from, int32_t to, int32_t edgeFrom, int32_t edgeTo);
// Clears Bext flag 0x0001 of bodies 1..GetLastBody().
void ClearBextFlag1();
// The same, the mark bit of every body of the model proper: 0, or -1111 without a current model.
int16_t ClearBodyMarks();
// Calls proc(body, value) for every body of the model proper that is neither deleted nor temporary,
// in order; the first non-zero answer stops the walk and is the result. 0 when every call gave 0;
// -1111 without a current model or procedure.
int16_t WalkModelItems(int16_t (*proc)(int32_t body, int32_t value), int32_t value);
// Deletes the bodies 1..count made by element key, except windows (element type 11), counting each
// (CountDeletedBody); flag goes to the first one only. The number deleted. The store keeps no lights.
int32_t DeleteElemBodies(int32_t key, int32_t count, bool flag);
// Deletes, in one walk over bodies 1..count, every living body whose element key (the unique id of
// the element that made it) is one of the n keys (ascending, none 0), counting each, and removes the
// lights made under those keys. For an incremental build, which makes the bodies of the changed
// elements again. The number of bodies deleted; -1111 without readable attribute sets.
int32_t DeleteKeyedBodies(const int32_t* keys, int32_t n, int32_t count);
// Deletes every body whose attribute set has flag 0x04, 0x08 or 0x10 and cuts the arrays back behind
// the last living body. The number deleted, or -1111 without readable attribute sets for every body.
int32_t DeleteMarkedBodies();
// A model read from a file: shadow lines (30600) are retired (type 30900); shadow bodies (30500) and
// bodies to drop on reading (30700) are retired and deleted.
void RetireShadowBodies(int32_t from, int32_t to);
// Clears bit 0x2000 of the polygons and edges of body index.
void ClearShadowLineMarks(int32_t index);
// After n bodies of start..end were deleted, cuts the arrays back behind the last living body when
// end is the last body; sets slot 18 to 8 when deleted bodies stay behind.
void DropDeletedTail(int32_t start, int32_t end, int32_t n);
// Raises the count of each element array that lies below the last body's last element, within the
// array's room.
void CoverLastBody();
// The body mark and the counts of the primary and current arrays and of the view arrays, before
// derived bodies are appended; RestoreModelState cuts the arrays back to them, the view records of
// the bodies cut away with them (nothing when the model or its counts went below).
void MarkModelState();
int16_t RestoreModelState();
void RemoveSunShadows();
void RemoveLampShadows();
void RemoveShadowLines();
void RemoveAllShadows();
// The intersection-line bodies stay in the arrays, deleted.
void RemoveIntersectionLines();
// The junction bodies (type 30800) the hidden-line edge pass made stay in the arrays, deleted: the
// pass appends its body anew after the model's last body.
void RemoveJunctionBodies();

// ---- Runs of bodies and what is stored ----

// For each element kind the last element of the highest living body in from..to whose range is in
// use; kinds without one, and the Body value, keep theirs.
void FindLastUsed(RangeSet* set, int32_t from, int32_t to);
void FindCurLastUsed(RangeSet* set, int32_t from, int32_t to);
// Body := from; each kind the first element of the lowest body in from..to (neither deleted nor
// temporary) whose range is in use; kinds without one keep theirs.
void FindFirstUsed(RangeSet* set, int32_t from, int32_t to);
// The first indexes of the tail: the living bodies (not temporary, not of type 30800) that follow the
// model proper at the end of the arrays; every count + 1 when there are none.
void FirstOfTail(RangeSet* set);
// Narrows the bodies first->body..last->body to the first and last intersection-line body among them
// (living, not temporary); their distance, or -1 (nothing changes) when there is none.
int32_t NarrowToLineBodies(RangeSet* first, RangeSet* last);
// The first run of living bodies (not temporary, not of type 30800) after lastOfProper and below
// limit: runs[0] its first indexes (kinds without elements: prev's + 1), runs[1] its last ones. 2, or 0
// when there is none.
int32_t FindBodyRuns(int32_t lastOfProper, int32_t limit, const RangeSet& prev, RangeSet runs[2]);
// The runs of bodies a stored model holds, as pairs of first and last indexes: the model proper, then
// the tail and a middle run when they hold intersection lines. The number of sets (2, 4 or 6).
int32_t PlanStoredRanges(RangeSet plan[6]);
// The counts record of the n sets (pairs of first and last indexes).
void CountRanges(int32_t n, const RangeSet* runs, CountsRec* rec);
// Shifts the bodies of each later run of the n sets down by the gaps before it (up with back), so that
// the runs follow each other without gaps.
void ShiftRuns(int32_t n, const RangeSet* runs, bool back);
int32_t CurModelDataBytes();
// The bytes a stored model will take: per array, the model proper and the tail (one extra record
// each), plus the lists; largest (may be nil) receives the largest single array part.
int32_t EstimateStoredBytes(int32_t* largest);
// The memory the current model's arrays hold (primary and working copy), with the lists and palette.
int32_t ModelMemoryBytes();
// One page of each current array plus one grow step of each list.
int32_t ModelPageBytes();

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
// The counts before an append, and the texture count before it (GetRTXTNum).
struct AppendOffsets {
  RangeSet before;
  int32_t rtxt;
};
void RemapAppendedBodies(const AppendOffsets& offsets, const CountsRec& counts, int16_t color, const int16_t* matMap,
                         int32_t nMat, const int32_t* texMap, int32_t nTex);
// Its three steps. ShiftBodyRecord: the appended body's ranges grow by the counts before the append,
// its colour becomes color (when above 0) and its material goes through matMap (1..nMat -> entry k - 1,
// anything else -> entry 0). RemapPgons: the n appended polygons' materials likewise, and their
// textures: 1 (any, without texMap) grows by the texture count before, k > 1 becomes texMap[k - 2]
// within the map. SetEdgeColors: the n appended edges take color when it is above 0.
void ShiftBodyRecord(const AppendOffsets& offsets, int32_t body, int16_t color, const int16_t* matMap, int32_t nMat);
void RemapPgons(const AppendOffsets& offsets, int32_t n, const int16_t* matMap, int32_t nMat, const int32_t* texMap,
                int32_t nTex);
void SetEdgeColors(const AppendOffsets& offsets, int32_t n, int16_t color);

// Vertices vertFrom..vertTo as points and, unless the transformation leaves directions alone,
// vectors vectFrom..vectTo as directions (not renormalised).
void TransformBodyElems(int32_t vertFrom, int32_t vertTo, int32_t vectFrom, int32_t vectTo, const Transf* tr);

}  // namespace m3d
