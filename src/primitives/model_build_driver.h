// The 3D-model build driver: the primitive driver whose slots turn the conversion's primitives into
// the current 3D model, and its entry for the plan's 3D window. The entry resets the driver state,
// installs the table, runs a filtered conversion of the plan with the 3D filter kept as it was, and
// gives the 3D window the model was built for.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

struct PrimDriver;

// Builds the model of the plan's 3D window; varValue goes to the scripts as N_ (-1: not a frame),
// extraLevels are progress levels the caller adds after the build. Nil when there is no plan window,
// nothing to convert, or no 3D window could be opened.
tb::WindowPtr Build3DModelPrims(int16_t varValue, int32_t extraLevels);

// Current pen 1, layer 1, material 0, no transformation steps.
void ResetPrimState();
// The 3D build's table (slots 0-22, 24-31 where they are built).
PrimDriver Make3DBuildDriver();

// What the driver holds during a build, for tests.
struct Prim3DState {
  int16_t pen, layer, material;
  int32_t stepCount;         // transformation steps in effect
  int32_t resolution;        // arc resolution
  int16_t ownerKind;
  int32_t ownerIndex, ownerSub, ownerUnId;
  bool buildUnderway;        // between a pass's begin and end
};
const Prim3DState& Get3DBuildState();
// One transformation step (code 1..9, value) of the list, 0-based; false outside it.
bool Get3DBuildStep(int32_t i, int16_t* code, double* value);
