// The model check of the Special menu: a walk over the whole 3D model that tests every body, its
// polygons, polygon edges, edges, vertices and vectors, its indices into the material, texture and
// light lists and the numbering that ties the bodies together. It repairs nothing: every problem
// becomes one report line (string list 2510), under a heading of the body written before its first
// problem line.
//
// Everything read from the model is checked before it drives a loop, an allocation or an index: a
// range outside its array ends the checks of that body with its line, an index outside its body is
// reported and not followed. Only a shortage of memory stops the check (item 2).
#pragma once

#include <cstdint>

constexpr int16_t kModelCheckTexts = 2510;

// Fills buffer (256 bytes) with item of the string list; false when it is missing.
using ModelCheckTextProc = bool (*)(char* buffer, int16_t listId, int16_t item);
using ModelCheckLineProc = void (*)(const char* text);
// The user-break test: polled with true once per body, with false inside the inner loops.
using ModelCheckBreakProc = bool (*)(bool poll);

// Checks the current model (the working copy while one is in use and model flag 0x2000 is clear, else
// the primary arrays). verbose also reports empty parts, unused items and deleted bodies. Nothing is
// done when a callback is missing.
void CheckModel3D(ModelCheckTextProc getText, ModelCheckLineProc putLine, ModelCheckBreakProc isInterrupted,
                  bool verbose);

// Special menu item 2: the check inside an interruptible operation, its lines into the report window,
// verbose when the 3D environment's report level is above 3.
void CheckModel3DCmd();
