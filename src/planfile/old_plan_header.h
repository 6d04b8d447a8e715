// Plans written by the versions before the current header: the version real at the start of the
// file, the 512-byte header block after it, and the steps of the open that only such plans take
// (the attributes and plan text a Macintosh writer kept in the file's resource fork, the standard
// fill patterns, the settings those versions did not carry).
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"

// The 512-byte header block of versions 4100 and later, as stored (strings length-prefixed).
constexpr int32_t kOldHeaderBlockSize = 512;
// What the oldest files (below 4100) hold before their sections: the version real and a name.
constexpr int32_t kOldHeaderShortSize = 36;
// The part of the block a Macintosh writer up to 4180 stored.
constexpr int32_t kOldHeaderMacSize = 86;

// True when a file starting with this 16-bit word (as stored) is of an old version.
bool IsOldPlanStart(uint16_t firstWord);

// Reads the old header of the open file refNum from byte 0 into *header (cleared first) and
// *lengthRead (may be nil): 36 below version 4100, else 512. folderList (may be nil) receives the
// library folder of the block (a new list when *folderList is nil). 0, the read error (-39 for a
// file shorter than its header), or -1 for a file of the other platform below version 4500.
int16_t ReadOldPlanHeader(int16_t refNum, int32_t* lengthRead, PlanFileHeader* header, tb::Handle* folderList);

// Turns a block of the other byte order into this machine's (versions 4500 and later only).
void SwapOldPlanHeader(uint8_t block[kOldHeaderBlockSize], bool fromWindowsWriter);

// Macintosh plans 4100 to 4199: attribute kinds 1 to 9 from the resources 128 of the plan file's
// resource fork; *layerMax and *lineTypeMax receive their highest indexes. A file without a fork
// loads nothing (false); true when clearing or loading failed.
bool LoadOldResAttrs(int16_t volume, int32_t folderId, const unsigned char* name, int16_t* layerMax,
                     int16_t* lineTypeMax);
// Versions 4100 to 4199: the three standard gray fill patterns those versions stored become the
// toolbox's own.
void FixOldFillPatterns();
// Macintosh plans below 4200: the plan text is the first 'TEXT' resource of the fork (empty when the
// file has no fork).
void ReadOldPlanTextRes(int16_t volume, int32_t folderId, const unsigned char* name);
// Macintosh plans 4100 to 4219: the font map from the 'CVFN' resources of the plan file's fork
// (each resource's id the file's font number, its data the font's name with a length byte), kept
// for the sections read next. The map is cleared first; a file without a fork leaves it empty (0).
// A resource error, or -1 when the map is full; the pairs appended before a failure stay.
int16_t ReadOldFontRes(int16_t volume, int32_t folderId, const unsigned char* name);
// Versions below 4180: the settings that appeared with 4180 get their defaults.
void SetOldPlanDefaults();

// The old versions read: 0 to 1000, 4100, and 4180 to 4500.
constexpr int32_t kOldestVersionEnd = 1000;
constexpr int32_t kOldBlockVersionsFrom = 4180;
// The version thresholds of the old steps.
constexpr int32_t kOldFillVersionEnd = 4199;
constexpr int32_t kOldDefaultsBelow = 4180;
constexpr int32_t kOldTextResBelow = 4200;
constexpr int32_t kOldFontResUpTo = 4219;
constexpr int32_t kOldStoryBlocksUpTo = 4500;
