// The step debugger of the library part editor and the engine's entries after a run: the last error,
// the flag words and masks, the REQUEST answers, the names of the parts and pictures a part uses.
//
// A debug run is a run whose debugRun byte is set: it compiles its scripts with their variable names
// and BREAKPOINT statements, runs every instruction the general way, and pauses in its statement loop
// (the loop returns with its position kept) until one of the step entries lets it go on. Its state
// lives from DebugRunBegin to DebugRunEnd, or to the next QZLRun, which ends it first.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/host_env.h"
#include "script/interp_state.h"

// ---- After a run ----

// The last error: a compile error first (mainWhere the run's when the run recorded one too, else the
// compile error's place), else the run's. text holds kErrTextSize bytes. False with depth 0, an empty
// text and loadCode 0 when no error is known. Every out argument may be nil.
bool GetLastQZLError(int32_t* depth, QZLWhere* mainWhere, QZLWhere* where, char* text, int16_t* loadCode);
// The id of the last error the last run recorded (kErrBudgetSpent when its instruction budget was
// spent, kErrRunTooLarge at a ceiling of its stacks or pools), 0 when it recorded none. The run
// itself answers only 0 or -1111.
int16_t GetLastQZLErrorId();
// The merged feature flag word of the run's code.
uint32_t GetRunFeatureFlags();
// The merged letter-use masks of the run's code (letters A to Z, then the rest).
void GetRunLetterMasks(uint32_t* mask1, uint32_t* mask2);
// The run's result flags, all 32 bits (0x10000: REQUEST was used).
uint32_t GetRunFlags();
// The letter variables the run read, and its result flags.
void GetRunUseMasks(uint32_t* use1, uint32_t* use2, uint32_t* flags);
// A new handle with the REQUEST answer records of the run (nil when there are none). 0; -1111 when
// out is nil or memory runs out.
int16_t GetRequestAnswers(tb::Handle* out);

// ---- Names a part uses ----

// One handle holding the macro-name table of the part's 3D script, the one of its 2D script and the
// picture-name table of its 3D script (length-prefixed names one after another, each table as the
// compiled code has it). -3 for a part whose information cannot be had or a picture part; -1111
// without memory.
int16_t CollectPartNames(const QZLSource* source, tb::Handle* out, bool store);
// The names of the macros the part's script of that kind calls, and the ones they call in turn,
// each once (compared without regard to case): a new handle of length-prefixed names (nil for none).
// A script that cannot be compiled sets flag 0x10000000 in the run's feature word. 0 or -1111.
int16_t CollectMacrosDeep(const QZLSource* source, tb::Handle paramList, int32_t paramLen, int16_t kind, bool store,
                          tb::Handle* out);
// Whether the part's 3D script, or else its 2D script, calls the macro (compared without case).
bool PartCallsMacro(const QZLSource* source, const char* name);
// Whether a script text holds a statement: true also when no text is given or it cannot be read.
bool ScriptHasContent(tb::Handle text, int16_t kind);
// Closes the current body with the body builder's record kept: its counters cleared meanwhile and
// the record put back afterwards.
int16_t FlushBodyKeepState();

// ---- The debugger ----

// Ends an active debug run, then prepares one as QZLRun does, without running it: the script stops
// at its first statement when stepped. 0, or -1111 (the debug run ended).
int16_t DebugRunBegin(const QZLSource* source, tb::Handle sourceText, tb::Handle code, int16_t partType,
                      double* letterVars, tb::Handle paramList, int32_t paramLen, const Transf* startTransf,
                      int16_t pen, int16_t material, bool storeCode);
// Ends the debug run (EndRun); -1111 when none is active.
int16_t DebugRunEnd();
// Whether a debug run is active (begun and not yet ended).
bool DebugRunActive();
// The step entries: 0, or -1111 when no debug run is active (ended set) or the statement loop failed
// (the debug run ended, the error reported). ended is set once the main script has ended. The
// parameter list given is not used: the debugger keeps its own copy (SetDebugParams).
int16_t DebugStepOver(tb::Handle paramList, int32_t paramLen, uint8_t* ended);
int16_t DebugStepInto(tb::Handle paramList, int32_t paramLen, uint8_t* ended);
int16_t DebugStepOut(tb::Handle paramList, int32_t paramLen, uint8_t* ended);
int16_t DebugContinue(tb::Handle paramList, int32_t paramLen, uint8_t* ended);
// In a debug run, BREAKPOINT statements stop only while on.
void SetBreakpointsEnabled(bool on);
// Copies a parameter list into the debugger's copy. 0 or -1111.
int16_t SetDebugParams(tb::Handle params, int32_t length);
// The running script's parameter values into the debugger's copy, by position.
void DebugSyncParams();
// The value of a variable reference (a name, with one or two bracketed indexes): a letter variable
// ("A_" .. "Z_", "A~" .. "Z~"), a parameter of the debugger's copy, or a user variable of the current
// code. type 4 a number, 12 a text (text: 256 bytes). False for an unknown name or an index outside
// the declared dimensions. lookup is not used.
bool DebugGetVariable(const char* ref, double* number, char* text, void* lookup, int16_t* type);
// The kind of variable a reference names: 1 a letter variable, 2 a parameter of the debugger's copy,
// 3 a user variable of the current code; 0 for a name that DebugGetVariable does not know.
int16_t DebugVariableKind(const char* ref);
// Sets the same kinds of variables: to the text when given, else to the number.
bool DebugSetVariable(const char* ref, const char* text, double number, void* lookup);
// The names of the parameters of the debugger's copy, then of the user variables of the current code,
// zero-terminated one after the other in a new handle. 0 or -1111.
int16_t DebugListVariables(tb::Handle* out, int32_t* count);
// A variable reference into its name (256 bytes) and up to two bracketed indexes (0 when missing).
// False for a reference that is no name with at most two indexes.
bool ParseVarRef(const char* ref, char* name, int32_t* i, int32_t* j);
