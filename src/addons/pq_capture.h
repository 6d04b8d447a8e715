// Capturing a Pagemonde drawing: WritePQDrawing runs the ordinary drawing of the front window with
// the draw target set to the Pagemonde writer (target 5). The element drawers hand their primitives to
// the capture operations below (through the drawing's PagemondeSinks table); each turns its primitive
// into a fixed-size record appended to one of 23 temporary files, and variable data (texts, polygons,
// pictures, spline points, group data) into heap files. When the pass is over the file is assembled
// from them (addons/pq_drawing.h describes the layout).
//
// The temporary files live in a folder of their own, made exclusively (mode 0700) inside the run's
// private temporary folder, and are removed at the end of the run. Element drawers open and close
// groups, so that the records of one element, and of one user group, stay together; the wall drawer
// moves its openings' primitives onto derived layers.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

// Writes the front window's drawing into the file (created by the caller through the safe save):
// 0 on success; the error of opening the file; the close error; or 1 when any write failed. Nothing
// and 0 when the front window is neither a plan-type nor a 3D window.
int16_t WritePQDrawing(int16_t fileRef);
// The same for the database in use drawn through the current window as a view of viewKind: a linked
// section whose window is closed is read into a database of its own and written through the floor
// plan's window (its drawing information names the section).
int16_t WritePQDrawingOfView(int16_t fileRef, int16_t viewKind);
// True while a run captures (the capture operations are no-ops otherwise).
bool PQCapturing();

// The 12-byte head of a primitive record: pen, the layer (or the override), the top group entry's ids;
// counts the primitive in that entry.
void InitPQPrimHeader(uint8_t* rec, int8_t pen, int16_t layer);

// Capture operations (coordinates are converted x 1000).
void PutPQHotspot(const Hot* hot);
void PutPQLine(const Line* line);
void PutPQLineArrow(const Line* line, const Arrow* arrow);
int32_t PutPQArrow(const Arrow* arrow);
void PutPQCircle(const Arc* circle);
void PutPQArc(const Arc* arc, const Arrow* arrow);
void PutPQNote(const char* text, const Note& note);
void PutPQWord(const Word& word, const Coord corners[4], const char* chars, int32_t textLen);
// A fill polygon: pens and counts in desc, points from index 1 (index 0 unused), contour ends from
// 0; arcs are resolved into points first. origin and rgb may be nil.
void PutPQFill(const PolySubRec* desc, int16_t layer, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
               const Coord* origin, double angle, uint8_t mode, const uint16_t* rgb);
void PutPQPicture(const PictObj* pict);
void PutPQSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);

// Groups.
void PutPQBegGroup(ElemTypeCode type, const void* rec);
void PutPQBegAutoGroup();
void PutPQEndAutoGroup();
// Layer override of the wall drawer: the primitives that follow go onto the layer derived from layer
// (a door-or-window flag picks the name format) until PQResetLayer.
void PQSetDerivedLayer(int16_t layer, bool flag);
void PQResetLayer();
// Every layer shown for the run; each layer's flags back from the saved block.
void PQShowAllLayers();
void PQRestoreLayerStates();

// The drawers' names in the drawing's sink table, forwarding to the operations above.
void PutPQLineRec(const Line* line);
void PutPQMarkerLine(const Line* line, const Arrow* markers);
void PQPutPolyFill(const PolySubRec* desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs, int32_t flags);
void PutPQNoteText(const char* text, const Note& note);
void PutPQText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen);

// The steps of a run around its drawing pass: OpenPQCapture clears the write-error flag and sets up
// the temporary files, heaps, counters and group stack (false while a run is open: runs do not nest);
// WritePQSections writes the primitive sections into an open system file number; ClosePQCapture
// closes and removes the temporary files and their folder.
bool OpenPQCapture();
void WritePQSections(int16_t refNum);
void ClosePQCapture();
// The depth of open automatic groups.
int32_t PQGroupDepth();
