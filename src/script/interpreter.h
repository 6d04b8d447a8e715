// Running a script: the run entry with its code cache, the statement loop over compiled code, and the
// calls of other scripts with their frames.
//
// Scripts come with library parts and are untrusted: every code block is checked before it runs
// (refused code is compiled again), a run has an instruction budget (-120 when spent), calls nest at
// most kMaxCallDepth deep (-121), and the stacks and pools of a run have ceilings (-122). A failing run
// still ends through the host's end callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/host_env.h"

constexpr int32_t kMaxCallDepth = 200;
constexpr int64_t kDefaultInstructionBudget = 200000000;
constexpr int16_t kErrBudgetSpent = -120;
constexpr int16_t kErrCallsTooDeep = -121;
constexpr int16_t kErrRunTooLarge = -122;

// 0, or -1111 whatever the failure (reported by then). code: precompiled code of the script, owned by
// the caller and never disposed by the engine.
int16_t QZLRun(const QZLSource* source, tb::Handle sourceText, tb::Handle code, int16_t partType, double* letterVars,
               tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
               bool storeCode);
// Calls call(context) for a host service that runs another script inside the running one (SURFACE3D,
// VOLUME3D, PROJECT2): the interpreter state (moved aside, arrays and all), the current code, the
// REQUEST answers and the run block are kept aside meanwhile and put back afterwards; the flag words
// and letter masks set meanwhile are kept. The nested run counts one call level deeper. The call's
// result; kErrCallsTooDeep beyond the call depth limit, -1 without memory.
int16_t QZLRunNested(int16_t (*call)(void* context), void* context);
// The feature word of the run's code: a flag set in it, and the three words started anew (0, 0 and
// the plain-script flag 0x20000000), for the name collections that compile outside a run.
void SetRunFeatureFlag(uint32_t flag);
void ResetRunWords();
// Compiles without running; 0 or -1111.
int16_t CompileQZLOnly(const QZLSource* source, tb::Handle sourceText, int16_t partType, tb::Handle paramList,
                       int32_t paramLen, bool keepCode, bool warnings, bool progress, bool store);
// The instruction budget of the following runs (a run driver sets it; kDefaultInstructionBudget until).
void SetQZLInstructionBudget(int64_t budget);
// With false, every instruction runs the general way, one call per instruction: the reference that the
// statement loop's in-place instructions must agree with (on by default).
void SetQZLInPlaceSteps(bool on);
// The parameter list handed to the running (or last) run, and its length.
void GetQZLRunParams(tb::Handle* list, int32_t* length);
// The run's result flags and the feature words after the last run.
uint32_t GetQZLRunFlags();
// The REQUEST answer records of the last run, one per request id: size, variables asked, argument text
// (256 bytes), id, reserved, number bytes, text bytes, then the numbers and the texts.
const std::vector<char>& GetQZLRequestAnswers();
