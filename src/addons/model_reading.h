// The body builders of a file add-on that reads a document into the library part editor as model
// bodies: the add-on opens a body, sends its vertices, vectors, edges and polygons (numbered from 1
// within the body), or lines, circles, arcs, prisms and planes, blocks, cylinders, spheres, ellipsoids, cones and revolved
// bodies placed by a matrix of its own, and
// finishes it; the script host's body builder stores each finished body in the current model (the
// editor's scratch model). The host keeps the builder's state itself: the state
// pointer the add-on passes is not read. Every item is checked before it reaches the builder
// (finite coordinates, references inside the body, polygon sizes), so a damaged document read by an
// add-on cannot make a body that points outside itself.
#pragma once

#include <cstdint>

#include "murvidax_addon.h"
#include "platform/toolbox/types.h"

// Fills the reading table's BeginApiBody, EndApiBody and the served body-command slots.
void FillReadingBuilders(AddOnModelTable* t);
// Once the form of the read is known: the slots again, with those that have no QZL 3D text form (the
// ellipsoid, the bent prism, the arms and the elbow) null when text is written.
void SetReadingForm(AddOnModelTable* t, bool text);
// Opens the body building of a read (0, or -1111 when one is open already or it cannot be opened).
int16_t OpenReadBuild();
// Closes it: a body the add-on left open is finished. 0, or -1111 when that body was refused.
int16_t CloseReadBuild();
// The text form of a read: the same items are written as QZL 3D text (BASE, VERT, VECT, EDGE, PGON
// and BODY lines) instead of being built. A refused item drops the whole text. Open: 0, or -1111
// when a read is open already or the writer cannot start. Close: 0 when at least one body was
// written and nothing was refused (the text is then kept for TakeReadText), else -1111.
int16_t OpenReadText();
int16_t CloseReadText();
// The text of the last read in the text form (the caller disposes it), nil when there is none.
tb::Handle TakeReadText();
// Bodies finished since the building (or the text) was opened.
int32_t ReadBodiesMade();
// The 2D symbol of a read: four lines around the box of the result in plan (the current model's
// limits with model bodies, else the unit square) through the current 2D output. 0 or an error.
int16_t DrawReadSymbolBox(bool modelBox);
