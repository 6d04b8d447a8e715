// Settings files: the working settings of the program without any plan content (file type 7, kind
// 5): the settings sections, the stored views of the plan window and the shown and locked state of
// the layers (section 521). "UserPref.tmp" in the temporary folder parks the current settings while
// another plan state is loaded; a named file lives in folder reference 2.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kSettingsFileKind = 5;
constexpr char kTempSettingsName[] = "UserPref.tmp";

// Saves the settings as name (nil: the shared project's default name) or, with temporary, as the
// temporary settings file, through a temporary file that replaces the target only when complete.
// 0 or the code; -1 when there is no name.
int16_t SaveSettingsFile(const char* name, bool temporary);
// Reads a settings file and applies it; *currentStory (may be nil) receives the header's current
// story. A file of the other byte order is swapped. The temporary file is deleted once it has been
// read successfully. 0 or the code.
int16_t LoadSettingsFile(const char* name, bool temporary, int16_t* currentStory);
// The header (256 bytes, swapped into this order), a new handle of its library folder list and its
// 264-byte library information block; both cleared on failure.
int16_t ReadSettingsHeader(const char* name, bool temporary, uint8_t* header, tb::Handle* folderList,
                           uint8_t* libInfo);
void DeleteSettingsFile(const char* name, bool temporary);

// The layer states of section 521 as a new handle (56 + 8 x highest layer index bytes), and the
// states of a block applied to the layers that exist (a block of the other byte order when swapped).
tb::Handle BuildLayerStates();
void ApplyLayerStates(const uint8_t* block, int32_t size, bool swapped);
