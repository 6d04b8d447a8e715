// The 3D environment of old plans: the 512-byte record of the oldest files (section 60, versions
// 4100 to 4178) and the 380-byte record of the older environment section (301), each converted
// into the current 3D environment record (its creator block, the view state of the first entry,
// the rendering settings and the tail) and the 3D colour and light block.
//
// Values read from the file are checked as the current environment section's are: the rendering
// settings go through SanitizeEnvSettings, a projection kind the program does not draw becomes the
// standard axonometric view, and a view transform of the file is never used (the identity is).
#pragma once

#include <cstdint>

constexpr int32_t kEnv46RecSize = 512;
constexpr int32_t kOldEnvRecSize = 380;
// The older section: a 4-byte tag, the record, and a 256-byte path when the payload is 636 bytes.
constexpr int32_t kOldEnvPathSize = 256;

// The version text of a 512-byte record below 4.01, 4.02 and 4.03 lacks fields: they get their
// defaults; the old method code keeps its low three bits and a hidden-line parameter outside 1 to
// 1000 becomes 5.
void FixEnv46Rec(uint8_t rec[kEnv46RecSize]);
// Takes a 512-byte record (this machine's order) over as the 3D environment and the light block.
void ConvEnv46Rec(const uint8_t rec[kEnv46RecSize]);

// The 380-byte record of the older section in the other byte order turned into this machine's.
void SwapOldEnvRec(uint8_t rec[kOldEnvRecSize]);
// Takes a 380-byte record over as the 3D environment (its 18 projection reals widened).
void ConvOldEnvRec(const uint8_t rec[kOldEnvRecSize]);

// The older record's payload (without its tag): 380 bytes, or 636 with the picture's path, which
// names a place on the machine that wrote the file and is not taken (the picture is not used). Taken
// over as the 3D environment (swap: of the other byte order); another length gives -1111 and changes
// nothing.
int16_t TakeOldEnvPayload(const uint8_t* payload, int32_t length, bool swap);
// Section 301 of an old plan (its head read, length bytes follow): the tag, then a payload of 380
// or 636 bytes. Another payload resets the environment and is stepped over. A failed read resets
// the environment and is returned.
int16_t ReadOldEnvSection(int32_t length, bool swap);
// Section 60: the 512-byte record. -1 for a section shorter than the record; a failed read resets
// the environment and is returned.
int16_t ReadEnv46Section(int32_t length);
