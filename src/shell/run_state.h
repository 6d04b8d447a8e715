// What the program's start fixes for the whole run and the modules of every layer read: the start
// flags (missing optional parts of the installation, shown once in the start-up warning), the
// program's own resource file, whether the start is still running, and the run's print record.
// Start-up (shell/app) sets them; nothing here starts anything.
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

int32_t GetStartFlags();
void SetStartFlag(int32_t bits);
// Replaces every flag (the start keeps only those its warning covers).
void SetStartFlags(int32_t flags);
void ClearStartFlags();

// The program's own resource file (0 until start-up takes it).
int16_t ProgramResFile();
void SetProgramResFile(int16_t refNum);
// Set while the program starts, until the menus are updated for the first document.
bool StartupRunning();
void SetStartupRunning(bool on);

// The print record of the run (124 bytes; nil before start-up makes it).
tb::Handle PrintRecordHandle();
// Makes the run's print record anew (cleared); false when memory is short.
bool NewPrintRecord();
void DisposePrintRecord();
