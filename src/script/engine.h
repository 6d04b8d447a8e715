// Start and stop of the script engine: the run block, the random generator, the interpreter state,
// the engine's own host record (only the keyword text slot filled) and the compiler's keyword table.
#pragma once

#include <cstdint>

#include "script/host_env.h"

// 0, or -1 when something cannot be made (what was made is freed again).
int16_t StartQZLEngine(GetStrfTextProc stringFetch);
// Frees what the start made; with freeKeywords > 0 also the keyword table.
void StopQZLEngine(int16_t freeKeywords);
bool IsQZLEngineStarted();
