// The evaluated-data cache of placed parts: the 2D symbol a part's 2D script drew for one parameter
// state, kept so that a redraw of an unchanged instance does not run the script again.
//
// An entry is found by the part, the element kind and a check of everything the run read: the
// script text, the instance's parameter records and the script globals filled for it (a 64-bit hash
// together with the byte lengths). A changed parameter, a changed global or a changed script thus
// misses by itself; loading the library anew or anything that changes what parts draw without
// changing those bytes (cut planes, display options) drops every entry (DropAllBinData). Runs that
// fail or stop (a runaway script) store nothing. The cache is held in memory and bounded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"

struct BinKey {
  int32_t libInd;
  int16_t kind;
  uint64_t hash;
  int64_t lengths;  // the byte lengths the hash was taken over, packed
};

// A hash of bytes, chained: the seed is the previous result (0 to start).
uint64_t ParListChecksum(const void* bytes, size_t n, uint64_t seed);
// The key of a run of part libInd for an element of kind over its script, parameter records and
// globals.
BinKey MakeBin2DKey(int32_t libInd, int16_t kind, tb::Handle script, tb::Handle records, const void* globals,
                    size_t globalsSize);
// A new handle with a copy of the stored symbol of the key, or nil (not stored or memory short).
tb::Handle LookupBin2D(const BinKey& key);
// Keeps a copy of the symbol for the key (replacing an entry of the same key). False when memory is
// short; the cache then stays as it was.
bool StoreBin2D(const BinKey& key, tb::Handle sym2D);
// Drops every entry.
void DropAllBinData();
// Drops the entries of one part (its data were loaded anew).
void DropPartBinData(int32_t libInd);
// Entries held, and the lookups that hit and missed since the last drop of all (tests, benchmarks).
int32_t CountBinEntries();
int64_t BinHits();
int64_t BinMisses();
