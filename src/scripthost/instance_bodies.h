// The bodies of a placed library part around its evaluated-data cache: after the part's 3D script
// has run, its bodies sit in the model in the part's own coordinates. They are written into the
// instance cache stream untransformed and then placed with the instance's transformation; when the
// cache already holds them they are appended to the model again from the cached data.
//
// The cache stream of one group: the Body records (ranges 0-based within the group, -1 for an empty
// range; material the used material's global number), the Bext records (first word 0), the vertices,
// vectors, edges and polygon-edge references unchanged, and the polygons (material the global number,
// last word 0). The cache files, their index and the byte stream belong to the library-part code,
// reached through InstanceCacheHooks. The model store keeps no light records, so no light is written.
#pragma once

#include <cstdint>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "geom/transformations.h"

struct InstanceCacheHooks {
  // Appends bytes to the cache stream being written (CacheWrite); 0 or an error.
  int16_t (*cacheWrite)(const void* bytes, int32_t size);
  // The cached data of the group being loaded from byte offset on (CacheDataAt); nil when the data
  // holds fewer than size bytes there.
  const void* (*cacheDataAt)(int32_t offset, int32_t size);
};
void SetInstanceCacheHooks(const InstanceCacheHooks* hooks);

// The item ranges of a group of bodies (absolute first indexes; counts 0 for none).
struct InstanceRanges {
  int32_t vertFirst, vertCount;
  int32_t vectFirst, vectCount;
  int32_t edgeFirst, edgeCount;
  int32_t pedgFirst, pedgCount;
  int32_t pgonFirst, pgonCount;
};

// The counts a cache index keeps for a group.
struct InstanceCounts {
  int32_t bodies, verts, vects, edges, pedgs, pgons;
};

// Cuts every array longer than its count back to it (bodies also the Bext and attribute arrays);
// a count beyond its array changes nothing.
void TruncateModel(int32_t bodies, int32_t verts, int32_t vects, int32_t edges, int32_t pedgs, int32_t pgons);
// Cuts the model back to the counts before a failed read or append (TruncateModel).
void DropReadModelData(const m3d::RangeSet& before);
// The union of the live bodies' ranges of firstBody..lastBody; all zero when lastBody < firstBody.
void GetBodyRangeCounts(int32_t firstBody, int32_t lastBody, InstanceRanges* out);
// The bytes of the cache stream of a group with these counts.
int64_t InstanceStreamBytes(const InstanceCounts& counts);

// Writes bodies firstBody..lastBody with their items into the cache stream (nothing with noBodies),
// then places every body with tr. 0 or the writer's first error; counts (may be nil) gets what was
// written.
int16_t StoreInstanceBodies(int32_t firstBody, int32_t lastBody, const Transf* tr, bool noBodies,
                            InstanceCounts* counts);
// Moves a body by tr: vertices as points, vectors as normals (unless tr only translates), its box from
// the moved vertices without the auxiliary ones, and its polygons reversed when tr mirrors. Nothing
// for a deleted body, a nil or identity tr.
void PlaceBody(int32_t body, const Transf* tr);
// The box of a stored body from its vertices, the auxiliary vertices of its texture axes left out; a
// body without other vertices keeps its box.
void CalcStoredBodyBox(int32_t body);
// Appends the cached group of these counts to the model, placed with tr. 0; -1 when a material cannot
// be mapped; -1111 when the cached data is shorter than the counts say or the records do not hold
// together; nothing is appended on a failure.
int16_t LoadInstanceBodies(const InstanceCounts& counts, const Transf* tr);
// Appends the same bodies again sharing the topology of the model's bodies firstBody..lastBody (one
// cached body for each, in order): only the vertices and vectors come from the cached group, placed
// with tr; each new body takes its model body's polygons, polygon edges and edges (status 0x2000, the
// model body 0x3000 unless it shares itself) and its Bext, and counts into the builder's totals. 0;
// -1111 when the cached data is short, the bodies do not match the model's, or a range lies outside
// the cached vertices; nothing is appended on a failure. modelTr is the placement the model's bodies
// were loaded with (nil: none): polygons are shared only when tr mirrors as it does, since a mirrored
// copy needs its polygons reversed; otherwise the group is loaded whole (LoadInstanceBodies).
int16_t LoadSharedInstanceBodies(int32_t firstBody, int32_t lastBody, const InstanceCounts& counts, const Transf* tr,
                                 const Transf* modelTr);
// Appends bodies with their items (ranges 1-based within the records) and moves their ranges behind
// what the model held (the body store's AppendModelArrays and RemapAppendedBodies); pen above 0
// colours the bodies and edges. before (may be nil) receives the counts before the append. 0, or
// -1111 with nothing appended when the records do not hold together or memory is short.
int16_t AppendCachedBodies(int32_t nBody, const ModelBody* bodies, const ModelBext* bexts, int32_t nPgon,
                           const ModelPgon* pgons, int32_t nPedg, const int32_t* pedgs, int32_t nEdge,
                           const ModelEdge* edges, int32_t nVert, const ModelVert* verts, int32_t nVect,
                           const ModelVect* vects, int16_t pen, m3d::RangeSet* before);
// The model's body count into record[0]; the attribute sets are kept resident over all their entries.
void NoteBodyCount(int32_t* record);
// The two values of attribute set ind; 0, or -1111 while the attribute sets cannot be written.
int16_t SetBodyAttrLongs(int32_t ind, int32_t a, int32_t b);
// Closes the attribute array's scratch file and clears its resident range.
void CloseBodyAttrArray();
// Clears the model builder's running totals (the numbers of polygons, polygon edges and edges that
// stored bodies take up).
void ResetBuildTotals();

// The model material for a global material number (the genfrom of the material it was cached with):
// the model material of material attribute g (made with pen 1 when missing), or the pen-coloured
// material of pen -g (pens up to 255). Not positive on failure (-1111 for 0).
int32_t MapCachedMaterial(int32_t globalMaterial);
