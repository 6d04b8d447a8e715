// The stored binary model of a library part ("3DBN" section data): a 60-byte counts record (version,
// then the counts of bodies, polygons, polygon edges, edges, vertices, vectors, body extents, lights,
// textures, fills, materials and the fill-description bytes), then the records of each array in that
// order, then the texture pixel blocks. Indices inside the records are 1-based within the stored
// arrays. Versions 4012 (vertices and vectors as doubles) and 4008 (as floats, 60-byte lights, 70-byte
// materials) are read; others are refused.
//
// Every count is checked against the bytes the section holds before anything is allocated; the
// references inside the bodies are checked again when they are appended (AppendModelArrays).
// Lights, textures and fills are passed over: the model keeps none of them for a placed part.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"

// The largest section the reader takes (bytes).
constexpr int32_t kMaxModelSectionBytes = 256 * 1024 * 1024;

struct ModelSectionData {
  m3d::CountsRec counts;
  std::vector<ModelBody> bodies;
  std::vector<ModelPgon> pgons;
  std::vector<int32_t> pedgs;
  std::vector<ModelEdge> edges;
  std::vector<ModelVert> verts;
  std::vector<ModelVect> vects;
  std::vector<ModelBext> bexts;   // one per body (zeroed when the section stores none)
  std::vector<int16_t> materials;  // the stored materials' own ids (their genfrom), 1-based order
  std::vector<m3d::UmatRec> materialRecs;  // the whole material records, in the same order
  std::vector<m3d::UfilRec> fills;         // the fills their materials name (version 4012 only)
  std::vector<char> fides;                 // the fills' data
};

// Reads the section bytes; count < 1 keeps every body, else the first count bodies and the items they
// use. 0, or -1111 for a version that is not read, counts that do not fit the bytes, or no memory.
int16_t ParseModelSection(const void* data, int32_t size, int32_t count, ModelSectionData* out);

// The same from an open file positioned at the section data of length bytes (ReadModelSection keeps
// every body). A file error as it comes, -1111 as above.
int16_t ReadModelSection(int16_t refNum, int32_t length, ModelSectionData* out);
int16_t ReadModelSectionN(int16_t refNum, int32_t length, int32_t count, ModelSectionData* out);

// The current model as section bytes of version 4012: its bodies and their items as they lie in the
// arrays, its fills with their data and its whole material records (without textures), no lights
// or textures.
// 0, or -1111 without a current model or when memory is short.
int16_t WriteModelSection(std::vector<unsigned char>* out);

// A repeat of the last body that shares nothing (equal polygons, polygon edges and edges, neither
// deleted) takes that body's ranges of those three arrays and status bit 0x2000, the body it repeats
// bit 0x1000; the repeat's own items are then removed (RemoveCountedItems) and the ranges of the
// later bodies moved down. The number of bodies that became repeats.
int32_t ShareRepeatedBodies(ModelSectionData* data);
// Removes the items of the three arrays whose entry in the masks is true and moves every body's ranges
// of those arrays down by the removed items before them. Masks of another length than their array
// change nothing.
void RemoveCountedItems(ModelSectionData* data, const std::vector<bool>& pgons, const std::vector<bool>& pedgs,
                        const std::vector<bool>& edges);
