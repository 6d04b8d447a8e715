// Interruptible operations: a bracket around a long computation, the break poll inside its loops,
// the sticky interrupted flag, the animated busy cursor and the forwarders to the progress window.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

void InitInterruptible();
void QuitInterruptible();
bool IsInterrupted();
void SetInterrupted();
void ClearInterrupted();

// Only the outermost bracket acts: it pushes the animated busy cursor (animate) or the watch.
void BeginInterruptible(bool animate);
// Spins the busy cursor, and once per break interval polls for a user break (when animating) and lets
// the progress window update itself. Returns the interrupted flag.
bool CheckInterrupt(bool forward);
// Closes a bracket; the outermost one restores the cursor. The flag has no effect.
void EndInterruptible(bool flag);

// One frame of the animated busy cursor forward or backward; records cursor kind 0.
void SpinCursorFwd();
void SpinCursorBack();
void SetMousePos(tb::Point where);

// Progress reporting, passed on to the progress window.
void LongOpStart(int16_t titleIndex, int32_t totalSteps, int32_t delayTicks);
void LongOpBeginSub(int16_t textIndex, int32_t steps);
void LongOpEndSub();
void LongOpNextPhase(int16_t textIndex, int32_t steps);
void LongOpSetValue(int32_t value);
void LongOpAddValue(int32_t steps);
void LongOpSkip(int32_t n);
bool LongOpIsShown();
void LongOpStop();

int16_t GetInterruptibleNesting();
