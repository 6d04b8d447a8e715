#include "M/env_prefs.h"

#include <cstring>

namespace {

uint8_t gBlock[k3DEnvPrefsSize];

}  // namespace

void Get3DEnvPrefs(uint8_t block[k3DEnvPrefsSize]) { std::memcpy(block, gBlock, k3DEnvPrefsSize); }
void Set3DEnvPrefs(const uint8_t block[k3DEnvPrefsSize]) { std::memcpy(gBlock, block, k3DEnvPrefsSize); }
void Reset3DEnvPrefs() { std::memset(gBlock, 0, sizeof gBlock); }
