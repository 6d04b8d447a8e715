// Column, slab and roof settings applied to the selected elements (change codes 4, 9, 10, 11), with
// the protocol of settings/dialogs/apply/sel_settings.h. Each marked element is erased, copied,
// changed and drawn again before the next one is taken.
//
// The slab and roof dialogs show absolute elevations: the prime element's story level is added before
// the dialog and each element takes off the level of its own story. Column elevations stay relative.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_settings.h"

bool ChColu_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChCeil_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChOldRoof_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
bool ChNewRoof_Elem(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);

// The masked fields written into one record; level is the level of the element's story. With an
// override the elevations of the settings are the override's absolute values (columns and slabs: top
// in height / topOffset, bottom in bottom / thick; old roofs: top in value64, bottom in pivotElev).
// Exposed for the write-back's tests.
void WriteColuSettings(Colu* colu, const ColuSettings& set, SettingsMask mask, const SettingsOverride* ovr,
                       double level);
void WriteCeilSettings(Ceil* ceil, const CeilSettings& set, SettingsMask mask, const SettingsOverride* ovr,
                       double level);
void WriteOldRoofSettings(OldRoof* roof, const OldRoofSettings& set, SettingsMask mask,
                          const SettingsOverride* ovr, double level);
// Frees the roof-side memo when the mode asks it.
void WriteNewRoofSettings(NewRoof* roof, const NewRoofSettings& set, SettingsMask mask, double level);
