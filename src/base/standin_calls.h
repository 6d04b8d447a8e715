// The log of calls that stand-ins of later subsystems receive.
//
// Where start-up (and later the event loop) calls a service whose subsystem is not built yet, that
// subsystem's folder holds a small stand-in that does what the caller relies on and notes its name
// here, in call order, so that tests can check which services were reached and in what order.
// The log is bounded: a running program calls stand-ins for as long as it runs, so only the most
// recent calls are kept (at least kStandInCallsKept of them; older ones are dropped in bulk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kStandInCallsKept = 4096;

// Notes a call by its service name (and an optional number, e.g. a flag or a window kind).
void RecordStandInCall(const char* name, int32_t value = 0);

struct StandInCall {
  std::string name;
  int32_t value;
};
const std::vector<StandInCall>& GetStandInCalls();
// How often the named service was called (among the calls kept).
int CountStandInCalls(const char* name);
// The names in call order, joined by blanks.
std::string StandInCallSequence();
void ClearStandInCalls();
