// The input tools' part of the program's start: the input feedback with the keys of coordinate
// input, the snap directions and the tool controls.
//
// The tool controls are not built yet: that call is recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int kInputKeyLetters = 10;
constexpr int kInputKeyPositions = 7;


// Starts the input feedback (tools/input_feedback.h: the ants patterns, every mark hidden, the tool's
// feedback cursors), clears the distance-lock bytes of coordinate input and has the key positions
// of coordinate input loaded by loadKeys.
using InputKeysLoader = void (*)(int16_t positions[kInputKeyPositions]);
void InitInputFeedback(InputKeysLoader loadKeys);
// The ten letters of the coordinate-input keys (pairs 1-5, 2-6, 3-7, 4-8 and 9-10 are one key).
void SetInputKeyLetters(const int16_t letters[kInputKeyLetters]);
const int16_t* InputKeyLetters();
// Replaces the seven key positions by the key codes of letters 5, 6, 10, 7 and 8 and of the first
// and second decimal-point key of the key table, as bit positions in the key map.
void MapInputKeys(int16_t positions[kInputKeyPositions]);
// The key positions in use (as the last InitInputFeedback left them).
const int16_t* InputKeyPositions();

// Allocates the snap-direction lists when needed and lays the directions of the settings.
void SetUpSnapDirections();
void InitToolControls();
