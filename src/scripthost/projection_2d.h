// The scratch model of the script host and what runs in it: PROJECT2 of a symbol run (the part's own
// 3D script built into the scratch model and its edges drawn into the symbol as lines), and the
// surface and volume of a part's 3D model (SURFACE3D, VOLUME3D and the listings).
//
// The scratch model is model 2 of the model store. Selecting it remembers the model that was current,
// and releasing it drops the scratch model and selects that one again (or, with the environment's
// hook, the model of the current 3D environment entry).
//
// The model side of the 3D engine (ending and finishing a model build, the hidden-line projection
// pass of the 3D views) lies above the script host and is reached through ModelEnvHooks, filled at
// start-up. Without a projection hook PROJECT2 draws the scratch model's edges in plan (top views)
// and nothing for the other views.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/host_env.h"

constexpr int16_t kScratchModel = 2;

using ProjectedLineSink = int16_t (*)(void* context, int16_t pen, double x1, double y1, double x2, double y2);

struct ModelEnvHooks {
  // Re-selects the model of the current 3D environment entry.
  void (*ReselectEnvModel)();
  // Ends the model build of a generation step.
  void (*EndModelBuild)(int16_t flush, int16_t merge);
  // The model processing pass over the built model; 0 or -1111.
  int16_t (*FinishModelBuild3D)(bool tempFiles);
  // The projection pass of the 3D views over the current model with the projection of
  // SetProjection2D: every visible line in projected coordinates to sink. 0 or -1111.
  int16_t (*ProjectModelLines)(int16_t code, int16_t method, double value, ProjectedLineSink sink, void* context);
};
void SetModelEnvHooks(const ModelEnvHooks* hooks);

// Selects the scratch model, emptied, with the projection settings kept for the projection pass;
// 0 or -1111 (the current model then stays).
int16_t SetProjection2D(int16_t code, int16_t method, double value);
// Releases the scratch model (nothing when it is not selected) and selects the model current before.
void CloseScratchModel();
// Re-selects the environment's model (the hook, else the model current before the scratch model).
void ReselectEnvModel3D();

// The PROJECT2 slots of symbol runs. Begin keeps the transformation and selects the scratch model
// with the mapped projection code (outside -9..9: 3; below -5: 6 - code; -3: 11; other negatives: 3);
// Run builds the part's 3D script into it (the preview driver, sharing the symbol run's channels);
// End draws the projected lines into the symbol, transformed by the kept transformation, with their
// own pen or, for pen 1, the command's, and releases the scratch model.
int16_t Project2Begin(int16_t code, int16_t method, double value, const Transf* tr);
int16_t Project2Run(const QZLSource* source, void* savedA, void* savedB, int16_t pen, int32_t elemUnId,
                    const char* mainId);
int16_t Project2End(int16_t mode, int16_t pen, int16_t lineType);
// The projection code that SetProjection2D receives for a PROJECT2 code.
int16_t MapProject2Code(int16_t code);
