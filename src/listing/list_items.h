// The properties of an element as the listing carries them: pairs of list items (windows/crit_text.h
// `ListItem`: the text item of a key file block or a properties text first, the script item of a
// property library part second), parked during a run in the run's item scratch file and read back
// by their file position when the element is printed.
//
// The scratch file begins with an empty 20-byte item header, so that no pair starts at position 0
// (0 means "no stored properties"); pairs follow one after the other. A stored item is its 20-byte
// header (descriptor count, component count, descriptor bytes, component bytes, 8 bytes ignored),
// then the descriptor block and the component block. The file is the program's own, but what is
// read back is still checked against the part of the file the run wrote before it is allocated.
#pragma once

#include <cstdint>

#include "windows/crit_text.h"

constexpr int32_t kStoredItemHeader = 20;
constexpr int32_t kPropDescrSize = static_cast<int32_t>(sizeof(ListDescriptor));  // 258
constexpr int32_t kPropCompSize = static_cast<int32_t>(sizeof(ListComponent));    // 112

// The item's descriptor and component byte counts from its handles (0 for a nil handle).
void SetListItemSizes(ListItem* item);
// Disposes the handles of both items (either may be nil) and zeroes them; 0.
int16_t DisposeListItem(ListItem* first, ListItem* second);

// Writes a pair at the scratch file's end (a nil item as an empty one); the items stay the caller's.
// The pair's file position, or 0 when nothing was written (no run, no scratch file, both nil, or a
// file error: the end then stays where it was).
int32_t StoreItemPair(ListItem* first, ListItem* second);
// Reads the pair written at position into the outs (a nil out: read and disposed). 0 on success and
// when the listing keeps no properties (settings item 3 off: the outs are empty); -1 for a position
// outside the written part or a stored item that does not fit it; else the file or memory error.
int16_t LoadItemPair(int32_t position, ListItem* first, ListItem* second);

// Writes one item at the scratch file's current position (its sizes brought up to date first): the
// first file error, else 0.
int16_t WriteListItem(ListItem* item);
// Reads one item from the scratch file's current position. On any error (a read, an allocation, or
// counts and sizes that are negative, disagree with each other or pass the written end: -1) the
// item is disposed and the error returned.
int16_t ReadListItem(ListItem* item);
