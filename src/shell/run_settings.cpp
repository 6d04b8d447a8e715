/*
 * Keeps the run's settings in file-wide variables behind getters and setters; a reset of the
 * document defaults is only recorded.
 */
#include "shell/run_settings.h"

#include <cstdio>

#include "base/standin_calls.h"

namespace {

char gDefaultFont[64] = {};
double gLengthRoundFactor = 100.0;
bool gImperial = false;

}  // namespace

const char* DefaultFontName() { return gDefaultFont; }

void SetDefaultFontName(const char* name) {
  // A longer name is cut to 63 bytes plus the terminator, and null stores an empty name.
  std::snprintf(gDefaultFont, sizeof gDefaultFont, "%s", name != nullptr ? name : "");
}

double LengthRoundFactor() { return gLengthRoundFactor; }
void SetLengthRoundFactor(double factor) { gLengthRoundFactor = factor; }

bool ImperialWorkUnits() { return gImperial; }
void SetImperialWorkUnits(bool imperial) { gImperial = imperial; }

void ResetDocDefaults(int16_t group) { RecordStandInCall("ResetDocDefaults", group); }
