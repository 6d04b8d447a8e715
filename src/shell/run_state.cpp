/*
 * Holds the start flags, resource file number, start-up state and print record in file-wide
 * variables; only the print record owns memory.
 */
#include "shell/run_state.h"

#include "base/handle_utils.h"

namespace {

constexpr int32_t kPrintRecordSize = 124;

int32_t gStartFlags = 0;
int16_t gProgResFile = 0;
bool gStartupRunning = false;
tb::Handle gPrintRecord = nullptr;

}  // namespace

int32_t GetStartFlags() { return gStartFlags; }
// Adds bits to those already set: 0x40 and then 0x100 give 0x140.
void SetStartFlag(int32_t bits) { gStartFlags |= bits; }
void SetStartFlags(int32_t flags) { gStartFlags = flags; }
void ClearStartFlags() { gStartFlags = 0; }

int16_t ProgramResFile() { return gProgResFile; }
void SetProgramResFile(int16_t refNum) { gProgResFile = refNum; }
bool StartupRunning() { return gStartupRunning; }
void SetStartupRunning(bool on) { gStartupRunning = on; }

tb::Handle PrintRecordHandle() { return gPrintRecord; }

bool NewPrintRecord() {
  // The old record is released first, so making a new one does not leak it.
  KillHandle(&gPrintRecord);
  return NewHandleClearErr(&gPrintRecord, kPrintRecordSize) == 0;
}

void DisposePrintRecord() { KillHandle(&gPrintRecord); }
