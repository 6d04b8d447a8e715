// The 3D environment's block in the preferences file.
//
// The 3D environment is not built yet: its block (the 116-byte environment settings, the 32-byte
// option block and the option word) is kept here as bytes, so that what the preferences stored comes
// back at the next start.
#pragma once

#include <cstdint>

constexpr int32_t k3DEnvPrefsSize = 152;

void Get3DEnvPrefs(uint8_t block[k3DEnvPrefsSize]);
void Set3DEnvPrefs(const uint8_t block[k3DEnvPrefsSize]);
void Reset3DEnvPrefs();
