// The settings the program's start fixes for the run and a new plan resets: the default font name,
// the length rounding factor, whether the national texts work in imperial units, and the
// document-level defaults. Start-up (shell/app/start_settings) works them out; the plan file's
// modules read and reset them.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The default font name (the national texts' first 'FOND'; empty when none).
const char* DefaultFontName();
void SetDefaultFontName(const char* name);

// The factor lengths are rounded with (the working units' decimals, or the fraction's denominator).
double LengthRoundFactor();
// The factor as start-up or a document's settings give it.
void SetLengthRoundFactor(double factor);

// The national texts' region is the United States: imperial work units.
bool ImperialWorkUnits();
void SetImperialWorkUnits(bool imperial);

// The document-level defaults, in the three groups start-up resets (group 1 also for a new plan).
void ResetDocDefaults(int16_t group);
