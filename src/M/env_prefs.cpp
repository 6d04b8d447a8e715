#include "M/env_prefs.h"

#include "M/store/env_record.h"

// The block is the record's rendering settings (116 bytes at 296), the shadows' option block (32 at
// 420) and the build report option with the spare word (4 at 452).
namespace {

constexpr int32_t kSettingsAt = 296, kSettingsSize = 116;
constexpr int32_t kOptionBlockAt = 420, kOptionBlockSize = 32;
constexpr int32_t kOptionWordAt = 452, kOptionWordSize = 4;
static_assert(kSettingsSize + kOptionBlockSize + kOptionWordSize == k3DEnvPrefsSize);

}  // namespace

void Get3DEnvPrefs(uint8_t block[k3DEnvPrefsSize]) {
  GetEnv3DRecRange(kSettingsAt, kSettingsSize, block);
  GetEnv3DRecRange(kOptionBlockAt, kOptionBlockSize, block + kSettingsSize);
  GetEnv3DRecRange(kOptionWordAt, kOptionWordSize, block + kSettingsSize + kOptionBlockSize);
}

void Set3DEnvPrefs(const uint8_t block[k3DEnvPrefsSize]) {
  SetEnv3DRecRange(kSettingsAt, kSettingsSize, block);
  SetEnv3DRecRange(kOptionBlockAt, kOptionBlockSize, block + kSettingsSize);
  SetEnv3DRecRange(kOptionWordAt, kOptionWordSize, block + kSettingsSize + kOptionBlockSize);
}

void Reset3DEnvPrefs() { ResetEnv3D(); }
