// Archive plans carry, after the element tables, a copy of every library file the plan needs: the
// parts its doors, windows, objects, lamps and rooms place, the parts that their scripts call by name
// (followed until nothing new is called), and the library's special files. Each file goes into one
// embedded-file section (108):
//
//   int16 kind, uint32 created, uint32 modified, OSType creator, OSType type, int16 n,
//   n x (int32 L, L bytes: a length-prefixed name), int32 dataSize, int32 rsrcSize, data, rsrc
//
// the path components running from the outermost folder below the library folder down to the file.
// The section's length is 28 + 4n + the component lengths + dataSize + rsrcSize. Files that cannot be
// found are counted and reported, never a failure: the save asks afterwards (alert 696).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Embedded-file kinds.
constexpr int16_t kEmbedLibPart = 5;
constexpr int16_t kEmbedLibFile = 6;
constexpr int16_t kEmbedBackground = 7;
constexpr int16_t kEmbedConvertedFile = 9;
constexpr int16_t kEmbedConvertedBackground = 10;

// The fixed part of a section 108 besides its names and forks.
constexpr int32_t kEmbedFixedSize = 28;

// Volume of a slot that holds no file: nothing is written and nothing counted.
constexpr int16_t kNoFileVolume = 0x7FFF;

// The used-part tables of one archive save: one byte per loaded part (1 .. count) and per file of the
// library's second file list; both cleared. False (both freed) when memory is short.
bool AllocUsedPartFlags();
// Frees the tables when allocated; with alsoFree the given handle too (cleared).
void FreeUsedPartFlags(bool allocated, bool alsoFree, tb::Handle* handle);
// True while the tables are allocated.
bool PartTablesReady();

// Marks the parts the database in use places (and with withRoomCategories the room stamps of the
// room categories).
void MarkPlanParts(bool withRoomCategories);
// Marks the parts of the database in use (markFromPlan) and every part their scripts call, until the
// set is closed under calls. With the whole-library option every part that has a file is marked.
void CollectArchiveParts(bool markFromPlan);

// The missing-part counter of the save and the report of one missing file.
int32_t MissingPartCount();
void ClearMissingPartCount();
void ReportMissingPart(const unsigned char* name);

// Writes the embedded-file sections to PlanRefNum: the special library files, then (with the tables)
// every used part, the materials' texture pictures and the 3D environment's background picture. The first failing code, else 0.
int16_t WriteArchiveFiles(bool tablesAllocated);
// One embedded file: kind, the loaded part whose file it is (-1: name gives the file), its folder
// (volume kNoFileVolume: no file; 0: not available, counted missing), convert for a converted copy of
// a picture. 0 or the failing write's code.
int16_t EmbedFile(int16_t kind, int32_t nameRef, int16_t volume, int32_t folderId, const unsigned char* name,
                  bool convert);

// Archive save options: every part of the library rather than the plan's (off by default).
void SetArchiveWholeLibrary(bool on);
// The materials' texture pictures that the library folders hold go along (on by default).
void SetArchiveTextures(bool on);
