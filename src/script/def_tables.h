// Tables of a run's inline attribute definitions, one per attribute kind: the definitions' values, a
// pool of their names and texts, and an index entry per definition numbered from 1 in order of
// creation.
//
// Results are 0 or a position on success and -1111 on failure; a table that cannot grow keeps what it
// held.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "platform/toolbox/types.h"

// Attribute kinds of definitions, attribute names and references.
enum : int16_t {
  kAttrMaterial = 1,
  kAttrFill = 2,
  kAttrLineType = 3,
  kAttrStyle = 4,
  kAttrTexture = 5,
};

struct DefTable {
  DynArr values;  // doubles
  DynArr names;   // bytes: terminated names and texts
  DynArr index;   // DefIndexEntry
};

struct DefIndexEntry {
  int32_t key;         // attribute kind
  int32_t namePos;     // position of the name's first byte in the pool
  int32_t firstValue;  // 1-based position of the first value
  int32_t lastValue;
};

int16_t NewDefTable(DefTable* table);
void FreeDefTable(DefTable* table);
// -1111 for an empty name; the n doubles are copied from the handle (which holds at least n).
int32_t AddDefinition(DefTable* table, int32_t key, const char* name, int32_t n, tb::Handle values);
int32_t CountDefinitions(const DefTable* table);
// n < 1 empties the table; otherwise definitions 1..n stay with their names and values.
int16_t TruncDefTable(DefTable* table, int32_t n);
// name may be nil; it receives at most 255 characters.
int16_t GetDefinition(const DefTable* table, int32_t number, int32_t* key, char* name, int32_t* count);
// The handle must hold at least the definition's count of doubles.
int16_t GetDefValues(const DefTable* table, int32_t number, tb::Handle values);
// Newest first; key equal and name equal without regard to case. Its number or -1111.
int32_t FindDefinition(const DefTable* table, int32_t key, const char* name);
// At most 255 characters and a terminator; the position, or -1111 for an empty text or no memory.
int32_t AddDefString(DefTable* table, const char* text);
// Copies the text at the position into destination (256 bytes).
int16_t GetDefString(const DefTable* table, char* destination, int32_t position);
