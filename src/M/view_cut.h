// Cutting the model for a view: the cut of the bodies of the current generation step by a set of
// planes into the model's working copy (BuildSection), the processing of the model as the view's image
// pane or a light sees it, and the report lines a processing pass writes.
//
// A plane set is the cutting records the plane builders of the geometry library fill (a count, a
// second value handed on with them, the records); a body is tested with the store's box test and cut
// with the store's cutting dispatcher. The frame clip of newly generated bodies is the projection
// pass's CutBodiesToView (M/model_projection.h).
//
// The 3D views lie beside the model, not below it: what the passes need of them (the model box of the
// image pane, the fitting of the view to an image) comes through a table the application fills at
// start-up; until then the pane box is empty (no planes) and the view is not fitted.
#pragma once

#include <cstdint>

#include "M/store/cut_records.h"
#include "geom/geom_types.h"

struct ModelViewProcs {
  // The plane box of image pane 0.
  void (*getPaneModelBox)(Box* box);
  // Fits the view to a w x h image (reset, frame flag, widen); true when the mapping changed.
  bool (*setUpModelView)(int16_t w, int16_t h, bool reset, bool frameFlag, bool widen);
  // Sends the processed model's bodies to an output target of a kind in a mode; 0 or a negative code.
  int16_t (*emitModelBodies)(void* target, int16_t kind, int16_t mode);
  // Ends an access to the model's view data (its hidden-line polygon files closed).
  void (*closeModelAccess)(int16_t key);
};
// Nil entries (or nil) take the neutral ones: no pane box, no fitting, -1111 for the output, nothing
// for the access.
void SetModelViewProcs(const ModelViewProcs* procs);
const ModelViewProcs& ModelViews();

// Cuts the bodies of the current step (from the body start, at least 1, to the last body) into the
// working copy: countA planes for the bodies up to the body mark, countB after it (a count below 1
// keeps a body whole); bodies after the mark are removed unless cutNew. value goes to the cutter
// with the records (the records from which a shadow body gets no caps); the cut edges are soft unless
// hardEdges. A countA below 1 does nothing. When no body is cut and the model has no working copy,
// nothing changes. When every body lies outside, the user breaks off or a cut fails, every body of
// the step is removed from the working copy and the result is 0. 0, or -1111 when the working copy
// cannot be made.
int16_t BuildSection(int16_t countA, int16_t countB, int16_t value, const m3d::CutRec* planes, bool cutNew,
                     bool hardEdges);

// Keeps the counts of the current polygon, polygon-edge, edge, vertex and normal arrays (BuildSection
// does so at the first body past the body mark); GetSavedArrCounts gives them back in that order.
void SaveCurArrCounts();
void GetSavedArrCounts(int32_t counts[5]);

// The model processed as the view's image pane shows it: whole, the working copy dropped and the
// model clipped to the view frame of the view state's image; otherwise cut by the planes of pane 0's
// model box. Then the bodies are processed. 0, or the failing step's code.
int16_t ViewCutPass(bool whole);

// The model processed as light index sees it: cut by the planes of the light's view (a spot light's
// cone, a parallel light's beam), the bodies processed, and the view fitted to an image of about
// 200000 pixels with the proportions of the model limits (width and height receive its size; width
// 0 and the working copy dropped for a model thinner than 1e-5). 0, -1111 (a failed cut, reported,
// the pass reset) or the processing's code.
int16_t LightViewPass(int32_t light, int16_t* width, int16_t* height);
// The same cut and processing without fitting the view: for a pass that maps the image itself and
// leaves the 3D view's panes and transforms as they are.
int16_t LightViewProject(int32_t light, int16_t* width, int16_t* height);

// The report lines of a processing pass from start to end (GetTime seconds): the projection, the
// view's frame values by level and the time. The level is the environment's report option, one less
// while the user has the report window closed or a frame report is open; nothing below level 1 for a
// pass shorter than 60 seconds. The lines are written quietly: the passes run while the user works
// in a 3D window, which keeps the front.
void ReportViewPass(int32_t start, int32_t end);
