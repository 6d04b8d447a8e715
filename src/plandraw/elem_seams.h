// Seams of the drafting-element drawers towards modules that are being built beside them: the line
// record drawer and the line-type engine, the polygon fill and the label drawer. Each is named after
// the routine it stands for and does the least the drawers rely on: lines and arcs are drawn solid,
// polylines are recorded as single runs, fills and labels draw nothing.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// One segment of a line record to the current target, with its opcode-1 record while recording with a
// key (removed instead while removing with removeRecs).
void DrwLineRecSeam(const Line* line, int32_t key, bool removeRecs, int16_t pixWidth);
// An arc of model coordinates as chords, clipped to nothing.
void DrwLineTypeArcSeam(Coord centre, Coord begin, double sweep, int16_t lineType, int16_t pixWidth, const Box* clip);
// Model points as one polyline; recorded into runBuf (capacity entries of two doubles) as one run of
// one piece in pixels. Returns the entries written.
int32_t DrwLineTypeRunSeam(int32_t count, const Coord* pts, const Box* clip, int16_t lineType, int16_t pixWidth,
                           int32_t capacity, Coord* runBuf);
// Pixel points as one polyline.
void DrwLineTypePolySeam(int32_t count, const Coord* pts, int16_t pixWidth);
bool IsSolidLineTypeSeam(int16_t lineType);
double GetLineTypeExtentMMSeam(int16_t lineType);
// The polygon fill of a fill element.
void DrwHatchFillSeam(const Hatch& rec, int32_t index, int16_t flag);
void DrwLabelSeam(int32_t label);
