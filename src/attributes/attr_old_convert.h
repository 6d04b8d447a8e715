// Attribute blocks of older versions: records under the old tags (a 40-byte head with a
// length-prefixed name, no time, checksum or version) rebuilt into blocks of the current layouts
// before they are installed, and the layer combinations of older plans, which carry the current tag
// with entries that may name layers that are gone.
//
// Every length and count read from an old record is checked against the record and the block; a
// record that cannot be converted ends the conversion with 1903 and the old block stays the
// caller's.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/types.h"

// The old block header in front of the records of an old plan section.
constexpr int32_t kOldAttrBlockHeaderSize = 70;
constexpr int32_t kOldAttrHeadSize = 40;

// Converts *block (*size bytes under oldTag, in this machine's byte order) into a current block of
// the kind. On success the old handle is disposed, *block is the new block and *size its bytes; a
// non-zero result leaves the old block in *block.
int16_t ConvOldAttrBlock(AttrKind kind, uint32_t oldTag, tb::Handle* block, int32_t* size);

// Rebuilds the layer-combination records of an older plan: the entries keep only layers that are
// live in the store, a record left without any gets one entry for layer 1. swap: the records are
// still in the other byte order. On success *block and *length hold the rebuilt block.
int16_t ConvOldLayerCombs(int32_t* length, tb::Handle* block, bool swap);
