// The binary model: the current 3D model written as it lies in memory, the payload of a model file's
// "BREP" section and of a library part's "3DBN" section.
//
// Layout (little-endian, counts and range indices 1-based): a 60-byte counts record (version, 0, the
// counts of bodies, polygons, polygon edges, edges, vertices, vectors, body extents, lights, textures,
// fills, materials and the fill-data bytes, 0), then the records of each array and list in that order,
// the fill data, and for each texture an int32 n followed by n pixel bytes (n = width x height x 4, or
// 0 without pixels). Polygons keep their texture index at offset 4; the store's side-table index at
// offset 24 is always written and read as 0. Textures leave as a 60-byte file form (no handle, the
// picture by its name only).
//
// Three versions are read: 4012, 4008 (points as floats, 60-byte lights, 70-byte materials; its
// fills are not converted, so its materials name none) and the oldest layout below 4003 (52-byte
// counts record, bodies with their type at offset 6, 24-byte polygons, float points, no extents,
// 36-byte materials, no lights, textures or fills). Every count is checked against the bytes left,
// and every index inside the records against the new records, before anything reaches the model.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "base/big_arrays.h"

constexpr int32_t kBinModelVersion = 4012;
constexpr int32_t kBinModelVersionFloats = 4008;
constexpr int32_t kBinModelVersionOldest = 4003;  // versions below are of the oldest layout
// The largest payload a reader takes (bytes).
constexpr int32_t kMaxBinModelBytes = 256 * 1024 * 1024;
// The largest side of a texture's pixels.
constexpr int32_t kMaxTextureSide = 8192;

// A texture as the payload carries it.
struct BinModelTexture {
  int16_t status = 0;
  float width = 0.0f, height = 0.0f;
  unsigned char name[32] = {};  // length-prefixed picture name
  int16_t pixelWidth = 0, pixelHeight = 0;
  std::vector<unsigned char> pixels;  // width x height x 4 bytes, or none
};

struct BinModelData {
  m3d::CountsRec counts{};
  std::vector<ModelBody> bodies;
  std::vector<ModelPgon> pgons;
  std::vector<int32_t> pedgs;
  std::vector<ModelEdge> edges;
  std::vector<ModelVert> verts;
  std::vector<ModelVect> vects;
  std::vector<ModelBext> bexts;   // one per body (zeroed when the payload stores none)
  std::vector<m3d::LightRec> lights;
  std::vector<BinModelTexture> textures;
  std::vector<m3d::UfilRec> fills;
  std::vector<int16_t> materials;          // the stored materials' own ids (their genfrom), in order
  std::vector<m3d::UmatRec> materialRecs;  // the whole material records, in the same order
  std::vector<char> fides;                 // the fills' data
  // The texture index the first stored texture stands for: 2 when the model's first texture (its
  // default) was left out, else 1.
  int32_t firstTexture = 1;
};

// Reads payload bytes (ParseBinModel) or a payload of length bytes from an open file at its position
// (ReadBinModel). count < 1 keeps every body, else the first count bodies and the items they use.
// firstTexture as in BinModelData. 0; -1111 for a version that is not read, a count or an index that
// does not fit, a pixel block that is not width x height x 4, or no memory; a file error as it comes.
// Nothing of the current model changes.
int16_t ParseBinModel(const void* data, int32_t size, int32_t count, int32_t firstTexture, BinModelData* out);
int16_t ReadBinModel(int16_t refNum, int32_t length, int32_t count, int32_t firstTexture, BinModelData* out);
// Only body ind (from 1) of a version-4012 payload with the items it uses, its ranges rebased to start
// at 1; ind above the body count reads nothing and answers ind.
int16_t ReadBinModelBody(const void* data, int32_t size, int32_t ind, int32_t firstTexture, BinModelData* out);

// The lights of the payload are appended to the model's, its textures merged with the model's (an
// equal texture found, else added, with its pixels when it brings them); map receives for each stored
// texture the model's index. 0, or -1111 when a list cannot grow (the model's lists are then cut back).
int16_t MergeBinModelAttrs(const BinModelData& data, std::vector<int32_t>* textureMap);
// The model's texture index for a stored index k: through the map for the stored textures, 1 stays
// the default texture when it was left out (and the model has one), anything else 0. A payload that
// left out the default texture gets the model's default made when the model has no texture yet.
int32_t MapBinTexture(const BinModelData& data, const std::vector<int32_t>& textureMap, int32_t k);

// The current model as payload bytes of version 4012. allTextures false leaves out the first texture
// (the model's default): the texture count is one less and records and pixel blocks start with
// texture 2. 0, or -1111 without a current model or when memory is short.
int16_t WriteBinModel(std::vector<unsigned char>* out, bool allTextures);
// The same into an open file of the file layer at its position. purge empties the model afterwards
// (ResetModelAfterError); keepTextures false releases the loaded pixels of textures not marked 0x40.
// sizeHint is not used. written receives the bytes written. 0, the file's error or -1111.
int16_t WriteBinModel(int16_t fileRef, bool purge, bool allTextures, bool keepTextures, int32_t sizeHint,
                      int32_t* written);

// Moving runs of a big array in chunks: a buffer as large as the run (at most 4 MB) is taken, halved
// while it cannot be had down to 10 elements (below that -1111), and the run copied through it chunk
// by chunk, each chunk following the previous one.
//
// A receiver of bytes: 0 to go on, anything else ends the streaming with that result.
using BigArrSink = std::function<int16_t(int32_t len, const void* data)>;
// Elements first .. first + n - 1 of the array handed to the sink. 0, the array's or the sink's first
// error, -1111 for a run outside the array or without a buffer.
int16_t StreamBigArrRange(BigArray* array, int32_t first, int32_t n, const BigArrSink& sink);
// Elements first .. last of the array written to an open file of the file layer at its position. 0,
// the file's error or -1111.
int16_t WriteBigArrRange(int16_t fileRef, BigArray* array, int32_t first, int32_t last);
// n elements read from an open file at its position and appended to the array. The bytes must lie
// inside the file; on any failure the array is cut back to its old count. 0, the file's error or
// -1111.
int16_t ReadBigArrRange(int16_t fileRef, BigArray* array, int32_t n);

// Ranges of the current model handed to the sink in this order: vertices, vectors, edges and polygon
// edges (each first .. last, empty when last < first, in chunks), then pgonCount polygons from
// pgonFirst, one 28-byte record each, in which the material index is the material's own id (its
// genfrom; 0 for none or an index the list does not hold) and the texture and side-table indices
// are 0. The first nonzero sink result ends it and is returned; a range outside its array -1111.
int16_t StreamModelRanges(int32_t vertFirst, int32_t vertLast, int32_t vectFirst, int32_t vectLast, int32_t edgeFirst,
                          int32_t edgeLast, int32_t pedgFirst, int32_t pedgLast, int32_t pgonFirst, int32_t pgonCount,
                          const BigArrSink& sink);

// The 4008 layout's fill descriptions (oldBytes bytes at old) in the current layout: each fill's
// description, found by its 1-based place (0: none), becomes an 80-byte head and lines of 32 + 8 k
// bytes in fides, the fill's place and length set to it. False (fides emptied, fills partly changed)
// when a description does not lie inside the bytes or its lines do not fit its length.
bool ConvOldFills(const unsigned char* old, int32_t oldBytes, std::vector<m3d::UfilRec>* fills,
                  std::vector<char>* fides);

// The bytes of memory the records of a counts record take (64-bit sum).
int64_t BinModelMemSize(const m3d::CountsRec& counts);

// Empties the current model and puts the default texture back.
void ResetModelAfterError();
