// The plan-file blocks that the preferences file stores beside the light settings of section 312
// (M/store/view3d_access.h's Light3DSettings): section 519 (the loaded library's information block,
// library/loaded_lib.h) and the font table.
//
// The font table is the preferences' own form: int32 n, then n entries of an int16 font number and its
// name (32 bytes, zero-terminated and zero-padded).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

constexpr int32_t kSect519Size = 264;  // kLibInfoBlockSize
constexpr int16_t kSect519Id = 519;
constexpr int16_t kLibFolderSectId = 372;
constexpr int32_t kFontEntrySize = 34;
constexpr int32_t kMaxFontEntries = 1024;

void GetSect519(uint8_t block[kSect519Size]);
void SetSect519(const uint8_t block[kSect519Size]);
// The light settings' defaults and no loaded library information.
void ResetPlanFilePrefs();

// The font table of the fonts given (duplicates once each) as one block; nil when memory is short.
tb::Handle WriteFontTable(const int16_t* fonts, int32_t count);
// Reads a font table block of length bytes: for each stored font its stored number and the number of
// the font of that name here (0 when this system lacks it). False for a damaged table (a count
// outside 0 to kMaxFontEntries, or not matching the length, or a name without its zero).
bool ReadFontTable(const uint8_t* data, int32_t length, std::vector<int16_t>* oldNums, std::vector<int16_t>* newNums);
