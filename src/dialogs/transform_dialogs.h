// The dialogs of the transform commands: multiply (dialog 1212 with its warning alert 1229) and the
// distance of an elevation (dialog 1213).
#pragma once

#include <cstdint>

// kind 1 move, 2 rotate, 5 elevate; count the copies; elevStep the total elevation; distribute: the
// value given is shared among the copies. elevAllowed offers the elevate choice (else kind 5 falls
// back to move); rotateAllowed the rotate choice (else kind 2 falls back to move). OK changes the
// values; an elevate whose step is below 0.01 m asks alert 1229 first, whose item 1 goes on. True
// when the command should go on.
bool MultiplyDlg(int16_t* kind, int16_t* count, double* elevStep, uint8_t* distribute, bool elevAllowed,
                 bool rotateAllowed);
// Item 4: the distance in the length unit. True for OK, *distance changed then.
bool TransformDistanceDlg(double* distance);
