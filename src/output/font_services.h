// What the system services ask of the font module: the Windows character set and face name of an
// installed font, and the script stored for a vector font.
//
// The installed-font list and the vector-font table are built by the font module; until they exist
// both lists are empty, so every font is unknown here.
#pragma once

#include <cstdint>

// Copies the character set and the face name (at most 255 bytes) of an installed font; false when the
// font is not in the installed-font list.
bool GetFontLogInfo(int16_t fontId, uint8_t* charset, char* faceName);
// The script stored for a vector font; -1 when the id is not in the vector-font table.
int16_t GetVectorFontScript(int16_t fontId);
