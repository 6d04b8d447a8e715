// A script host for tests: fills a QZLHostEnv whose slots record every call they receive, answer the
// program's resource texts, and can be told to fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/host_env.h"

struct HostCall {
  std::string slot;   // slot name
  std::string text;   // message or line text
  std::string source; // name of the descriptor handed in (C text)
  int32_t first = 0;
  int32_t last = 0;
  int32_t extra = 0;
};

struct RecordingHost {
  std::vector<HostCall> calls;
  // Slots whose next calls answer -1 (by slot name).
  std::vector<std::string> failing;
  // Answer of PutWarning.
  int16_t warningAnswer = 0;
};

RecordingHost& Recorder();
// Empties the record and the failing slots.
void ResetRecorder();
// A zeroed record of the given script kind with the text slots, the message slots and every begin,
// end, flush and body-base slot filled with recording functions.
void MakeRecordingEnv(QZLHostEnv* env, int16_t scriptKind);
// The calls of one slot, in order.
std::vector<HostCall> CallsOf(const std::string& slot);
// The slot names in call order, joined by blanks.
std::string CallSequence();
