#include "base/standin_calls.h"

#include <cstdint>
#include <cstring>

namespace {
std::vector<StandInCall> gCalls;
}  // namespace

void RecordStandInCall(const char* name, int32_t value) {
  // Dropping the older half at twice the kept count keeps the cost of a call constant on average.
  if (gCalls.size() >= 2 * kStandInCallsKept) {
    gCalls.erase(gCalls.begin(), gCalls.begin() + static_cast<std::ptrdiff_t>(gCalls.size() - kStandInCallsKept));
  }
  gCalls.push_back(StandInCall{name != nullptr ? name : "", value});
}

const std::vector<StandInCall>& GetStandInCalls() { return gCalls; }

int CountStandInCalls(const char* name) {
  int n = 0;
  for (const StandInCall& c : gCalls) n += (name != nullptr && c.name == name) ? 1 : 0;
  return n;
}

std::string StandInCallSequence() {
  std::string out;
  for (const StandInCall& c : gCalls) {
    if (!out.empty()) out += ' ';
    out += c.name;
  }
  return out;
}

void ClearStandInCalls() { gCalls.clear(); }
