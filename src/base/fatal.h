// The one way the program ends on a fatal error.
//
// Fatal ends (a damaged memory block, a failed start-up) call EndProgram instead of exit, so that the
// end can be replaced: tests install a procedure that records the status instead of ending the
// process, or keep the default and check the exit status in a death test.
#pragma once

using FatalEndProc = void (*)(int status);

// Ends the program with the given exit status through the installed procedure. With the default
// procedure it does not return; a replacement installed by a test may return, and callers then go on
// as if the failing call had done nothing.
void EndProgram(int status);

// Installs the procedure that EndProgram calls; nil restores the default (std::exit). Returns the
// procedure that was installed before.
FatalEndProc SetFatalEndProc(FatalEndProc proc);
