// Library parts made of models. The plan's elements saved as a library part (Save Special > Save as
// Library Part): the selected construction elements (or every one of the plan) are built into a model
// of their own, whose edges seen from above are the part's 2D symbol (A and B the symbol's width and
// depth); an object part carries the elements as its 3D script in QZL text, another kind the model as
// binary 3D data placed by a script scaled to A and B.
#pragma once

#include <cstdint>

// The flags the callers hand: an object part whatever kind the Save dialog chose, and the model's
// 3D sections written (without it the part has its symbol and parameters only).
constexpr uint32_t kModelPartObject = 0x1;
constexpr uint32_t kModelPartSections = 0x2;

// Writes the part into the file reference the safe save made (opened and closed here): 0, -1111
// when there is no element to build, the model cannot be built or a step fails, or the file's
// error. The current model and the 3D window's stay as they were.
int16_t SaveModelAsLibPart(int16_t fileRef, int16_t fileKind, uint32_t flags, bool selectedOnly);
// The file kind the part is written as: 22 (object) with kModelPartObject, else fileKind.
int16_t ModelPartFileKind(int16_t fileKind, uint32_t flags);

// The 3D window's model saved as a library part of the file kind (an object, 22, for "Part from a
// window"; 23 door, 24 window from the exchange kinds) into the file reference the safe save made: the window's drawing, as its vector output gives it, is the part's 2D symbol (A and
// B its width and depth), the model it shows the part's 3D sections. 0, -1111 without a body or when
// a step fails, -2222 when the user stopped the drawing, or the file's error.
int16_t SaveWinModelAsLibPart(int16_t fileRef, int16_t fileKind = 22);
