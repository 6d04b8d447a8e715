// Conversion of 2D drawing data (a library part's 2D records, and the symbol image kept in a SYIM
// block of the record heap) from the other byte order to the own one.
//
// The image is the 88-byte header followed by the record stream (hotspots, lines, arcs, texts, fills,
// splines, fonts, pictures, each with its variable blocks) in the current format, version 14. Every
// numeric field is swapped as the record layouts lay it out; bytes, characters, font names and
// picture data stay as they are. Records of unknown kinds are skipped by their length. The walk ends
// at the end record, at a record length of 0 or less, or at the end of the data.
#pragma once

#include <cstdint>

// Converts the image in data[0, size) to the own byte order and marks its header with the given
// platform code (the system's own). 0 on success; -1 when the data are shorter than 88 bytes, are not
// a version-14 image, or a record or one of its blocks does not lie within what holds it. Every check
// is made before anything is swapped: on -1 the data are as they were.
int16_t Swap2DRecords(char* data, int32_t size, int16_t platform);
