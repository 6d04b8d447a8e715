// The library parts' answers to a running script's requests about its surroundings: the dimension
// unit formats of the plan's dimension standard, the current story, and the room category of the
// room being evaluated (library/part_eval.h). They reach the script engine
// as host service slots, which the run drivers ask for every run (FillLibHostServices, installed by
// the program at start-up).
#pragma once

#include <cstdint>

#include "script/host_env.h"

// The unit record of dimension kind 0..7 of the plan's standard (linear, angular length, radial,
// level, elevation, opening size, sill height, area): its unit, second digit count, decimals and the
// two flag bytes; kind 8 the angle record (unit and decimals; second digits 0, flag1 1, flag2 0).
// Other kinds answer zeros. 0.
int16_t GetDimUnitFormat(int16_t dimKind, int16_t* unit, int16_t* secondDigits, int16_t* decimals, uint8_t* flag1,
                         uint8_t* flag2);

// The current story's index and name (256 bytes). 0.
int16_t GetScriptStoryName(int16_t* index, char* name);

// Fills the host slots served here into a run's slots; the others are left as they are.
void FillLibHostServices(HostCallbacks* slots, int16_t scriptKind);
// Installs FillLibHostServices as the run drivers' host-services hook (scripthost/run_drivers.h).
void InstallLibRequestAnswers();
