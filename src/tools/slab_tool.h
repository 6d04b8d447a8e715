// The slab tool (tool 9): in the floor plan the user draws a slab's contour through the shared polygon
// input (free vertices, a rectangle or a rotated rectangle, as the slab input method says, or the
// outline of the element under the click with the tracing key). The new Ceil is made from the slab
// settings on the current story, becomes the story's marked slab (drawn with the thicker contour),
// is labelled when slabs are labelled automatically, drawn with its snap points unless its layer is
// hidden, and logged as an undo step of its own; the settings' ID text is counted up.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The slab tool's routine: click is the polygon's first point.
void InputCeil(Coord click);

// Makes ind the marked slab of the floor plan's current story. The slab marked before loses its
// thicker contour: it is taken off the screen and drawn again after the mark has moved.
void MarkStorySlab(int32_t ind);

// Pushes the prompts (list 520) of a slab input method: the rectangle's (19) for methods 2 and 3,
// then the rotated rectangle's first edge (18) for method 3; the free vertices' (6, kept) otherwise.
// The number pushed, which the caller pops after the input.
int PushSlabPrompts(int16_t method);

// Hands the slab tool's routine to the tool dispatcher.
void InstallSlabTool();
