// The preferences file.
//
// Not built yet: no preferences file is read (the header counts as not read), so start-up takes the
// factory settings.
#pragma once

#include <cstdint>

// Opens the preferences file and reads its header; true when it was read, with the file's reference.
bool ReadPrefsHeader(int16_t* ref);
// Reads the preferences; 0 on success, with the start flags saved at the last quit.
int16_t ReadPrefsFile(int32_t* savedStartFlags);
