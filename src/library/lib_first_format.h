// Library part files of the first format (versions 1 to 12): a header of their own instead of the
// 64-byte header and section directory, read here into a current header and directory so that the
// sections of an old file are found by tag like those of a new one.
//
// The header starts with an int16 version word stored most significant byte first: 1-12 mean the
// Macintosh byte order for the rest of the file, 101-112 the Windows order (version = word - 100).
// A table of (int32 offset, int32 length) pairs follows, at offset 2 for versions 1-9 and at 4 for
// versions 10-12, one pair per section: 1 "2DDR", 2 "3DSC", 3 "PROP", 4 unused, 5 "PARD", 6 "3DBN",
// 7 "2DSC", 8 a section without a tag. Versions 1-4 have pairs 1-4 (34-byte header), versions 5-9
// pairs 1-6 (50 bytes, followed in Windows-order files by a 32-byte length-prefixed name), versions
// 10-12 all eight (128 bytes, the name at 96).
//
// Old files come from other people: every pair is checked against the header and the file's length
// before a section is read through it.
#pragma once

#include <cstdint>

#include "library/lib_part_file.h"
#include "platform/toolbox/types.h"

constexpr int16_t kFirstFormatMaxVersion = 12;
constexpr int32_t kFirstFormatMaxHeader = 128;
constexpr int32_t kFirstFormatMinDir = 128;

// The header length of a first-format file of the version and byte order (34, 50 or 82, 128); 0 for
// a version outside 1-12.
int32_t FirstFormatHeaderSize(int16_t version, bool windowsOrder);

// Swaps a first-format header of the version between the two byte orders: the pairs the version has,
// for versions 10-12 the int16 at 92 and the name at 96 (its length limited to 31), for versions 5-9
// the name at 50 when withName. toOwn: the header is in the Macintosh order now and its name in the
// Macintosh character set; else the other way. size: the bytes the header buffer holds.
void SwapFirstFormatHeader(char* header, int32_t size, int16_t version, bool withName, bool toOwn);
// The byte-order conversion of old part files: swaps a version-12 header (128 bytes); other versions
// are left alone.
void SwapFirstFormatHeaderV12(char* header, int16_t version, bool toOwn);

// Reads the first-format header of an open file of fileSize bytes into a current header (byte order
// MM or WW, version 1-12, the name, "HEAD", one directory entry per present section) and, with
// wantDirectory, into *directoryOut: a handle of at least 128 bytes (made or grown as needed), zeroed,
// then the entries "2DDR", "3DSC", "PROP", "PARD", "3DBN" (sub-index 1), "2DSC" of the present
// sections, in that order. -39 for a file too short for its header, -2 for a version outside 1-12 or
// a damaged pair of the 2D data, the 3D script or the parameters (damaged pairs of the other sections
// are dropped), the memory error for the directory.
int16_t ReadFirstFormatHeader(int16_t refNum, int32_t fileSize, LibPartFileHeader* headerOut, tb::Handle* directoryOut,
                              bool wantDirectory);

// The header length of the file a current header describes: 34 below version 5; 82 for versions 5-9
// in the Windows order, else 50; 128 for versions 10-12; above 12 the current header and directory
// (64 + directory size). For version 12 the old header is read again from the open file refNum and the
// offset and length of pair 8 are given when that length is positive (else both 0).
int32_t GetFirstFormatHeaderLength(const LibPartFileHeader& header, int16_t refNum, int32_t* offsetOut,
                                   int32_t* lengthOut);

// Builds the first-format header of a current header (version 1-12) and its directory: each tag's
// offset and length into its pair, for version 12 the given pair 8, the version word (100 + version
// for the Windows order), the name length-prefixed; the numbers in the header's byte order. Copies at
// most length bytes of it to destination; the header's length, 0 for a version outside 1-12.
int32_t WriteFirstFormatHeader(const LibPartFileHeader& header, tb::Handle directory, int32_t length, void* destination,
                               int32_t offset8, int32_t length8);
