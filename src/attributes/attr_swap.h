// Conversion of attribute blocks written in the other byte order, record by record and in place,
// before they are installed. Every record length walked is read from the file, so the walk also
// checks the block's structure: a damaged block is refused with a code of the store (1901 bad kind,
// 1903 record length, 1918 tag, 1919 fixed length, 1920 malformed record or block end) and is left
// partly swapped for the caller to dispose or empty.
//
// Names and texts go through the current character table (that of the file being read);
// modification times are turned from the other platform's clock into seconds since 1970. Each
// swapped record gets a fresh checksum, line types also fresh sums after their stored sums were
// verified.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"

// Swaps the 48-byte head of one record in place (name through the current character table, time
// from the other platform's clock); the checksum is left as read.
void SwapAttrRecHead(char* rec);

int16_t SwapAttrRecs(AttrKind kind, uint32_t tag, int32_t length, char* records);
// The same for blocks under the old tags of a kind (the records stay in their old layouts; they
// carry no time or checksum). A tag that is not one of the kind's old tags gives 1918.
int16_t SwapOldAttrRecs(AttrKind kind, uint32_t oldTag, int32_t length, char* records);
