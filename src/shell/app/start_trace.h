// The start-up trace: every step of the program's start notes its routine and its number, in order,
// so that the order of the start can be checked (and a failing start be told by its last step).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StartStep {
  std::string routine;  // "InitToolbox", "InitApplication", "WinMain" ...
  int16_t number;
};

void TraceStartStep(const char* routine, int16_t number);
const std::vector<StartStep>& GetStartTrace();
// The numbers the routine noted, in order.
std::vector<int16_t> StartStepsOf(const char* routine);
void ClearStartTrace();

// Tests make a fatal step of the start fail as if its call had failed: the step of that routine
// (e.g. "InitApplication", 3) then takes its failure path. Cleared by ClearStartFailures.
void ForceStartFailure(const char* routine, int16_t number);
bool StartFailureForced(const char* routine, int16_t number);
void ClearStartFailures();
