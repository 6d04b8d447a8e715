// The program's main once the emulation runs: the environment check, the start of the toolbox
// managers and of the program's fixed work records, the application's set-up in its fixed order,
// the main event loop and the quit.
//
// Every step appends itself to the start-up trace (shell/start_trace.h). A fatal failure shows a
// stop alert and ends the program with exit status 3 (through base/fatal); missing optional parts of
// the installation are gathered as start flags and shown once in the start-up warning.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Start flags.
constexpr int32_t kStartFlagLowScratchSpace = 0x40;
constexpr int32_t kStartFlagVirtualMemory = 0x80;
constexpr int32_t kStartFlagNoQuickTime = 0x100;
constexpr int32_t kStartFlagNoDataFile = 0x400;
constexpr int32_t kStartFlagDriverFailed = 0x800;
constexpr int32_t kStartFlagNoOutlineFonts = 0x1000;
constexpr int32_t kStartFlagNoAddOns = 0x2000;
constexpr int32_t kStartFlagNoJPEG = 0x20000;
// The flags the start-up warning covers.
constexpr int32_t kStartWarningMask = 0x67C7C;

void AppMain();
void CheckEnvironment();
void InitToolbox();
void InitMovieWriters();
// StopAlert (604) and exit status 3.
void FatalStartError();
void InitApplication();

int32_t GetStartFlags();
void SetStartFlag(int32_t bits);
void ClearStartFlags();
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

// The program's own resource file (0 until start-up takes it).
int16_t ProgramResFile();
void SetProgramResFile(int16_t refNum);
// Set while the program starts, until the menus are updated for the first document.
bool StartupRunning();
void SetStartupRunning(bool on);

// The record size of each element table as start-up fixed it, by handle slot.
const int16_t* ElemRecSizes();
// The print record (124 bytes), the library folder list and the 1-by-1 off-screen world of the run.
tb::Handle PrintRecordHandle();
// Makes the run's print record anew (cleared); false when memory is short.
bool NewPrintRecord();
tb::Handle* LibraryFolderListVar();
void* StartupGWorld();
// The program file's name (a 256-byte handle holding a C string).
tb::Handle ProgramFileName();

// Gives back what start-up made (the quit's last part, and tests that start again).
void DisposeStartRecords();
