// The 3D environment's block in the preferences file.
//
// The block is a part of the 3D environment record (M/store/env_record.h): its 116-byte rendering
// settings, the 32-byte option block and the option word, kept as stored; what the preferences held
// comes back at the next start. Reset3DEnvPrefs gives the whole record its factory values.
#pragma once

#include <cstdint>

constexpr int32_t k3DEnvPrefsSize = 152;

void Get3DEnvPrefs(uint8_t block[k3DEnvPrefsSize]);
void Set3DEnvPrefs(const uint8_t block[k3DEnvPrefsSize]);
void Reset3DEnvPrefs();
