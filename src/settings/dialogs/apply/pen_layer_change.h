// The pen and layer change of the selection: one dialog (2003) sets a new pen and/or a new layer,
// and every selected element takes them through its kind's apply function in the pen/layer mode
// (mode -1), all in one undo step. The doors and windows of selected walls may take the pen too, and
// the labels of changed elements the pen and layer.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The command (the drawing windows' Edit command that changes pens and layers).
void DoPenLayerChange();
// What the command does after its dialog: the new pen (0 keep) and layer (0 keep) with the two flags,
// as far as the dialog's changed bits (settings/dialogs/pict_pen_dlgs.h) keep them, given to every
// selected element in one undo step.
void ApplyPenLayerChange(int8_t pen, int16_t layer, bool openings, bool labels, int16_t mask);

// The per-type counts of the selection for the dialog: counts is a handle of kPenLayerTypes
// PenLayerCount entries (settings/dialogs/pict_pen_dlgs.h), indexed by element type code. Dimension
// points count as dimensions, dimension texts as texts, circles as arcs, walls of the second kind as
// walls.
void CountSelByType(tb::Handle counts);
// Takes out of the selection every door and window whose wall is selected too.
void DeselWallOpenings();
// The three phases: the doors and windows (with a new pen only), the other elements, the
// dimensions and rooms.
void PenLayerOpenings();
void PenLayerSelElems();
void PenLayerSelDims();
