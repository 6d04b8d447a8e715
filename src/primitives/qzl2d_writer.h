// The QZL 2D script writer: the plan's elements (or the marked ones) written as the 2D script of a
// library part. The writer walks no elements itself: it sets the plan drawing's target to 9 and lets
// the plan drawing draw, and every drawer hands its element to one of the entries below, which write
// the element's statements (LINE2, POLY2, POLY2_A, SPLINE2A, ARC2, CIRCLE2, TEXT2, PICTURE2, CALL of
// placed parts, HOTSPOT2) with the pen, line type, fill, style and transformation statements around
// them. Pictures met on the way are collected and written afterwards as picture sections of the part
// file.
//
// The lines go through the QZL text layer (primitives/qzl_text.h) into the file reference given; with
// reference 0 nothing is written and only the drawing's extent is measured.
#pragma once

#include <cstdint>
#include <string>

#include "base/text_measure.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

// Flags of WriteQZL2DFromSel: only the marked elements (else the plan window's).
constexpr int32_t kQZL2DMarkedOnly = 2;

// Draws the plan (or with kQZL2DMarkedOnly the marked elements) on the writer's target into the file
// reference; docName names the document in the header. 0 when written, 1 when memory ran out while
// drawing, else the error of BeginQZL2D. The collected pictures wait for EndQZL2D.
int16_t WriteQZL2DFromSel(int16_t fileRef, const char* docName, int32_t flags);
// The box of every point the last write wrote (centres widened by their radii, texts by their
// points); false when it wrote none.
bool QZL2DExtent(Box* box);

// Starts a write: the output, the style list, the picture list and the header. 0, -1111 when the
// style list cannot be made.
int16_t BeginQZL2D(int16_t fileRef, const char* docName);
// Ends the write: with a part file being written (partFileRef not 0) the collected pictures become
// its picture sections, numbered as the PICTURE2 statements name them (stopping at the first failure,
// whose error is returned); then the lists are freed.
int16_t EndQZL2D(int16_t partFileRef);
// The part's A and B that the script's first scaling divides by (set: the next writes use them; else
// the part frame's).
void SetQZL2DPartSizes(bool set, double a, double b);
// The number of pictures the write collected so far.
int32_t QZL2DPictureCount();

// The element entries, called by the plan drawing on target 9.
void PutQZL2DLineRec(const Line* line);
// Points from index 0; every step-th is written. Nothing but the pen and line type below 3 points.
void PutQZL2DPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points, int16_t step);
// A polygon outline: coords from index 1, contour c holding ends[c - 1] + 1 .. ends[c]; an arc is
// given by the index of the point it starts at and its angle.
void PutQZL2DPolygon(int16_t pen, int16_t lineType, int32_t nContours, const Coord* coords, const int32_t* ends,
                     int32_t nArcs, const PolyArc* arcs);
void PutQZL2DFill(int16_t contourPen, int16_t fillPen, int16_t lineType, int16_t fillInd, int32_t nContours,
                  const Coord* coords, const int32_t* ends, int32_t nArcs, const PolyArc* arcs);
// Points and their tangents from index 0.
void PutQZL2DSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);
// Angles in degrees; an axis ratio above 0 and not 1 writes an elliptic arc.
void PutQZL2DArc(int16_t pen, int16_t lineType, double axisRatio, Coord centre, double radius, double begDeg,
                 double endDeg);
void PutQZL2DCircle(const Arc* circle);
// A one-line text (a note's): its baseline point, size, slant and angle from the record.
void PutQZL2DText(const Note& note, const char* text);
// A multi-line text with its box and line starts (startCount entries).
void PutQZL2DTextBlock(const Word& word, const TextBoxRec& box, const char* chars, int32_t textLen,
                       const int16_t* lineStarts, int32_t startCount);
// A placed library part (kind 3 object, 4 lamp) as a call of its part with the element's parameters.
void PutQZL2DSymbol(int16_t kind, int32_t elemInd);
// A picture element: its record-heap picture, the angle in [0, 2 pi), its two corners and mirroring.
void PutQZL2DPicture(int32_t pictMemo, double angle, Coord anchor, Coord corner, bool mirrored);
