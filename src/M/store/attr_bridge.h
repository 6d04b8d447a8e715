// The 3D engine's way to the attributes: a table of seven attribute operations that the system
// registers at start-up, and the wrappers the engine's material, fill and line-type code reads
// attributes through. The engine never calls the attribute store directly.
//
// Every wrapper fails as if the attribute store reported an error when its entry is empty.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace m3d {

// Attribute kinds as the attribute store numbers them.
constexpr int16_t kBridgeLineType = 2;
constexpr int16_t kBridgeFill = 3;
constexpr int16_t kBridgePen = 4;
constexpr int16_t kBridgeMaterial = 6;

struct AttrAccessProcs {
  // The record in place (kind and index name a live record).
  char* (*recordAddress)(int16_t kind, int16_t index);
  // A new copy of the record into *copy; 0 or the store's error.
  int16_t (*recordCopy)(int16_t kind, int16_t index, tb::Ptr* copy);
  // Adds a record a script defined; the record's index field receives its index. 0 or an error.
  int16_t (*add)(int16_t kind, tb::Ptr record);
  // The highest index of the kind; 0 or an error.
  int16_t (*highestIndex)(int16_t kind, int16_t* index);
  // The index of the record of that name; 0 or an error.
  int16_t (*findByName)(int16_t kind, const char* name, int16_t* index);
  // The record's name into 32 bytes; 0 or an error.
  int16_t (*name)(int16_t kind, int16_t index, char* name);
  // The size in bytes of a line-type item of that type.
  int16_t (*lineItemSize)(int16_t type);
};

// Fills the table (nil entries stay empty); nil empties it.
void RegisterAttrAccess(const AttrAccessProcs* procs);
const AttrAccessProcs& GetAttrAccess();

// The highest index of fills, line types and materials; 0 on failure.
int16_t GetFillMaxInd();
int16_t GetLineTypeMaxInd();
int16_t GetMatMaxInd();
// The name of fill or material index into 32 bytes; 0, or -1111 with an empty name.
int16_t GetFillName(int16_t index, char* name);
int16_t GetMatAttrName(int16_t index, char* name);
// The index of the fill, line type or material of that name (its first 31 characters); -1111 when
// none is found. An empty or missing name finds nothing without asking the store.
int16_t FindFillByName(const char* name);
int16_t FindLineTypeByName(const char* name);
int16_t FindMatByName(const char* name);

// Adds a fill record (its index field receives the index) while the highest fill index is below
// 254: its index; 0 when fills are full or the add fails.
int16_t AddFillAttr(tb::Ptr fill);
// Adds a copy of a 152-byte material definition (its length set to 152): the index, or 0.
int16_t AddMatAttr(const void* def);
// Adds a line-type record: its index, or 0.
int16_t AddLineTypeAttr(tb::Ptr lineType);
// A new copy of fill index, its hatch spacing times 100 and bit 0 of its flags set (converted); the
// caller disposes it. On failure *block nil and *length 0.
void GetFillAttr(int16_t index, tb::Ptr* block, int32_t* length);
// A new copy of line type index; a scale mode of 1 becomes 2 with a defining scale of 1000. The
// caller disposes it. On failure *block nil and *length 0.
void GetLineTypeAttr(int16_t index, tb::Ptr* block, int32_t* length);
// Copies material index into def (a 152-byte material record); 0, or -1111 when it cannot be read
// (def is then untouched).
int16_t GetMatAttr(int16_t index, void* def);
// The surface colour of material index; (0, 0, 0) on failure.
void GetMatAttrColor(int16_t index, uint16_t colour[3]);
// From a fill record (at least 80 bytes): plain when it has no hatch lines; hatched when it has
// hatch lines and a positive hatch spacing. Both cleared first.
void FillKindFlags(const void* fill, bool* hatched, bool* plain);
// Sets *index to 0 when the fill cannot be read, or has no hatch lines and an all-zero bit pattern.
void DropEmptyFill(int16_t* index);

}  // namespace m3d
