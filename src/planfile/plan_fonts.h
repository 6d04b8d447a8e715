// What the system services ask of the plan-file layer about the plan being read: the script of a plan
// font and the conversion of symbol images of the other byte order.
//
// The plan's font tables are loaded by the plan reader; until it exists no plan has font tables, so a
// plan font takes the system script.
#pragma once

#include <cstdint>

// The script of a font of the plan's own font table, stored in *script and returned; the system script
// when the plan's font tables are not loaded.
int16_t GetPlanFontScript(int16_t fontId, int16_t* script);

// Converts the symbol-image records of a SYIM block to the own byte order; 0 on success, -1 when the
// data are shorter than 88 bytes or cannot be converted.
int16_t SwapSymbImage(char* data, int32_t size, int16_t platform);
