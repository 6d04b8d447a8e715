// The story table, the view and tool settings, the 3D environment block and the cameras of the
// oldest plan files (sections 28, 59, 60, 102, 103, 110 and 148). Each reader puts the values where
// the current plan keeps them: the story entries, the settings images of sections 311, 327 and 459,
// the camera and camera set tables and the 3D view list of section 332.
//
// Like every section of the oldest layout the bodies are taken as stored (this machine's order, no
// character translation); a 4-byte real becomes a double. A body is read whole only when the section
// holds it, and a name's length byte is cut to the 25 characters its field holds.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Section ids of the old story, settings and camera sections.
constexpr int16_t kOldSectCameras = 28;
constexpr int16_t kOldSectStories = 59;
constexpr int16_t kOldSectEnv = 60;
constexpr int16_t kOldSectToolSettings = 102;
constexpr int16_t kOldSectViewSettings = 103;
constexpr int16_t kOldSectCamSet = 110;
constexpr int16_t kOldSectImageSettings = 148;

constexpr int32_t kOldStoryEntrySize = 32;
constexpr int32_t kOldCamRecSize = 68;
constexpr int32_t kOldCamSetNameSize = 26;
constexpr int32_t kOld102Size = 68;
constexpr int32_t kOld103Size = 56;
constexpr int32_t kOld103SecondSize = 36;
constexpr int32_t kOld148Size = 94;
constexpr int32_t kOldEnvSize = 512;

// True for the ids above.
bool IsOldStoryCamSect(int16_t id);
// Reads the body of one of them (its head read, length bytes follow); version is the file's.
int16_t ReadOldStoryCamSect(int16_t id, int32_t length, int32_t version);

// Section 59: length / 32 entries of 32 bytes become the story entries (the last entry, the top of
// the building, without a name). -1 for a length that is not a multiple of 32 or more entries than
// a plan can have, the list unchanged.
int16_t ReadOldStoryTable(int32_t length);
// Section 60 (versions 4100 to 4178): the 512-byte 3D environment block, converted into the 3D
// environment (ReadEnv46Section). -1 for a section shorter than the block.
int16_t ReadOldEnvSect(int32_t length);
// Sections 102, 103, 148 into the settings images of 327, 311 and 459. -1 for a section shorter
// than its body; nothing is changed on a failed read.
int16_t ReadOld102(int32_t length);
int16_t ReadOld103(int32_t length);
int16_t ReadOld148(int32_t length);
// Sections 28 (records only) and 110 (records, then the camera set's 26-byte name): the cameras
// become a camera set's chain, the other records 3D views at the end of the list of section 332.
// -1 for a section 110 shorter than its name; -1008 without memory for the records.
int16_t ReadOldCamSect(int32_t length, int16_t id);
// Converts count old 68-byte camera records (in records). 0; 1 when no camera set could be made
// (nothing converted); 2 when no camera record could be had (those made before stay).
int16_t ConvOldCameras(tb::Handle records, int32_t count);
// The same, giving the index of the set the cameras went into (0 when none) in *camSet (may be nil).
int16_t ConvOldCamerasInto(tb::Handle records, int32_t count, int32_t* camSet);
