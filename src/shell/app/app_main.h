// The program's main once the emulation runs: the environment check, the start of the toolbox
// managers and of the program's fixed work records, the application's set-up in its fixed order,
// the main event loop and the quit.
//
// Every step appends itself to the start-up trace (shell/app/start_trace.h). A fatal failure shows a
// stop alert and ends the program with exit status 3 (through base/fatal); missing optional parts of
// the installation are gathered as start flags and shown once in the start-up warning.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "shell/run_state.h"

void AppMain();
void CheckEnvironment();
void InitToolbox();
// Finds whether movies can be written (the movie writers' start-up): without the encoders the
// start flag of no movie support is set.
void StartMovieSupport();
// StopAlert (604) and exit status 3.
void FatalStartError();
void InitApplication();

// The start flags the warning covers (mask 0x67C7C) and whether the warning is shown for them:
// only when some remain and they differ from the flags saved at the last quit.
int32_t StartWarningFlags(int32_t flags);
bool NeedStartWarning(int32_t flags, int32_t savedFlags);

// The environment as CheckEnvironment found it.
struct EnvFlags {
  bool appleEvents;
  bool balloonHelp;
  bool osFlag;
  int16_t powerResponse;
};
const EnvFlags& GetEnvFlags();


// The record size of each element table as start-up fixed it, by handle slot.
const int16_t* ElemRecSizes();
// The library folder list and the 1-by-1 off-screen world of the run.
tb::Handle* LibraryFolderListVar();
void* StartupGWorld();
// The program file's name (a 256-byte handle holding a C string).
tb::Handle ProgramFileName();

// Gives back what start-up made (the quit's last part, and tests that start again).
void DisposeStartRecords();
