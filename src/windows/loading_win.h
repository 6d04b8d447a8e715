// The loading window (kind 9) that plan opening and merging show with a bar of its own: dialog 212
// with the stop button, the file's texts, the library folders read and the duration, or dialog 912
// with only the bar and the loading phase text when a phase is set.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// The loading window's record, kept as the window's content record.
struct LoadingRec {
  int16_t dlgId = 0;
  int32_t stepCount = 0;
  int16_t barWidth = 0;   // the bar item's width less 2
  int16_t barPos = 0;     // filled pixels
  int32_t step = 0;
  tb::Rect barRect{};
};

constexpr int16_t kLoadingDialog = 212;
constexpr int16_t kLoadingPhaseDialog = 912;
constexpr int16_t kLoadingTextList = 518;

// Opens the loading window: the step count of its bar, the index of its text in string list 518
// (moved on by 3 for kind letter 'C' and by 6 for 'P'), the duration in milliseconds (shown when
// positive) and whether items 9, 13 and 14 show their texts. Nothing happens when the record cannot
// be made; an open loading window is closed first.
void OpenLoadingWin(int32_t stepCount, int16_t textIndex, char kindLetter, int32_t durationMillis, bool text9,
                    bool text13, bool text14);
// Closes the loading window (nothing when none is open).
void CloseLoadingWin();
// The open loading window, nil when none.
tb::WindowPtr GetLoadingWin();
LoadingRec* GetLoadingRec();
// Sets and draws the bar: step > 0 is clamped to the step count and fills its share of the bar
// (nothing is drawn when the filled width stays the same); step <= 0 draws the whole window.
void DrawLoadingBar(int32_t step);
// The loading phase text: items 1, 2, 3, 4 and 6 select texts 11 to 15 of string list 518, a
// negative value -n text n, anything else no phase. The phase text of an open window with dialog 912
// follows.
void SetLoadingPhase(int16_t item);
// The text index of the loading phase (0: none).
int16_t GetLoadingPhase();
