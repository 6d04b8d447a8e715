// The refused-input beep, the break timer, cursor kinds with the cursor stack, the animated busy
// cursor and the bracket of a long operation that shows the busy cursor only after a delay.
//
// Ticks are sixtieths of a second; every tick difference is taken on unsigned 32-bit values so that a
// wrap of the counter does no harm.
#pragma once

#include <cstdint>

// Cursor kinds: 0 the animated busy cursor (the shown cursor is left as it is), 1 the arrow, 2 the
// watch, 3 to 32 the program's cursors 303 to 332. -1 means nothing has been shown yet.
constexpr int16_t kBusyCursorKind = 0;
constexpr int16_t kArrowCursorKind = 1;
constexpr int16_t kWatchCursorKind = 2;
constexpr int16_t kNoCursorKind = -1;
constexpr int kCursorStackDepth = 10;

void Beep(int16_t duration);

void StartBreakTimer();
void SetBreakInterval(int32_t ticks);
int32_t GetBreakInterval();
// Asks the user-break test at once; does not touch the break timer.
bool PollUserBreak();
// Polls only when more ticks than the break interval have passed since the last poll; the timer is
// restarted unless a break was seen.
bool CheckUserBreak();

void InitCursorStack();
void SetCursorKind(int16_t kind);
void SetArrowCursor();
void SetIBeamCursor();
void PushCursor(int16_t kind);
void PopCursor();
void ResetCursor(int16_t kind);
void RestoreCursor();
void SpinBusyCursor();

void StartLongOper(int32_t delayTicks, bool pollBreaks);
bool CheckLongOper();
void EndLongOper();

// State queries and the start-up state.
int16_t GetCursorKind();
int GetCursorStackDepth();
void ForgetCursorKind();     // records kind -1: nothing shown yet
void ResetCursorModule();    // timers 0, interval 0, kind -1, empty stack, no long operation
