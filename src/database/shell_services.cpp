#include "database/shell_services.h"

#include "base/core_hooks.h"

namespace {

constexpr ParamSettingsRec kDefaultSettings = {
    20,     // undo steps
    0,      // autosave by time
    1,      // associative dimensions
    50,     // detail scale 1:50
    100,    // calculation scale 1:100
    100,    // plan scale 1:100
    2.7,    // story height
    0.0,
    0,
    1,      // camera-set state
    0,
    0,
    0,
    0.0f,   // every opening is deducted from room wall surfaces
};
ParamSettingsRec gSettings = kDefaultSettings;
TempFolderRec gTempFolder = {0, 0};
int16_t gModelOptionBits = 0;  // no 3D model options

}  // namespace

bool TestUserBreak() { return GetCoreHooks().pollUserBreak(); }

ParamSettingsRec& ParamSettings() { return gSettings; }
void ResetParamSettings() {
  gSettings = kDefaultSettings;
  gModelOptionBits = 0;
}

int16_t ModelOptionBits() { return gModelOptionBits; }
void SetModelOptionBits(int16_t bits) { gModelOptionBits = bits; }

const TempFolderRec& TempFolder() { return gTempFolder; }
void SetTempFolder(const TempFolderRec& folder) { gTempFolder = folder; }
