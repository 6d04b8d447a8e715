/*
 * Keeps two separate lists in memory, the start steps in the order noted and the steps that are to
 * fail; clearing one leaves the other.
 */
#include "shell/app/start_trace.h"

namespace {
std::vector<StartStep> gTrace;
}  // namespace

void TraceStartStep(const char* routine, int16_t number) {
  gTrace.push_back(StartStep{routine != nullptr ? routine : "", number});
}

const std::vector<StartStep>& GetStartTrace() { return gTrace; }

std::vector<int16_t> StartStepsOf(const char* routine) {
  std::vector<int16_t> out;
  for (const StartStep& s : gTrace) {
    // A null routine finds nothing, although TraceStartStep stores one as an empty name.
    if (routine != nullptr && s.routine == routine) out.push_back(s.number);
  }
  return out;
}

void ClearStartTrace() { gTrace.clear(); }

namespace {
std::vector<StartStep> gForced;
}  // namespace

void ForceStartFailure(const char* routine, int16_t number) {
  gForced.push_back(StartStep{routine != nullptr ? routine : "", number});
}

bool StartFailureForced(const char* routine, int16_t number) {
  for (const StartStep& s : gForced) {
    if (routine != nullptr && s.routine == routine && s.number == number) return true;
  }
  return false;
}

void ClearStartFailures() { gForced.clear(); }
