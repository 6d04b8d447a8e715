// The program's sounds: 'snd ' resources 1000 + n, and the switch that silences them.
#pragma once

#include <cstdint>

// Sounds are on unless switched off.
void EnableSounds(bool on);
bool SoundsEnabled();
// Plays sound n. Nothing while sounds are off, nor when the output volume is 0; a missing sound or
// one that cannot be played gives the system beep.
void PlaySnd(int16_t n);
