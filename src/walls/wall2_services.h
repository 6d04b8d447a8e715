// Services around Wall2 records: moving the ends of a new segment onto existing Wall2 reference
// lines, the reference line taken back from an edited outline, the outline handed to the shared
// coordinate buffer, the change hook, and the start-up and quit of the Wall2 work buffers.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Adjusts a segment about to become a new element: an end that lies inside the base outline of a
// live Wall2 shown on the current story (other than skipInd) moves to the nearest crossing of the
// segment's line (or circle, when |*arcAng| >= 0.0001) with that Wall2's reference line or arc; a
// curved segment keeps its turning direction with the sweep between its new ends. Each end moves at
// most once. Nothing is written back when no end moved or the result has no length.
void CutSegAtWall2s(Coord* p1, Coord* p2, double* arcAng, int32_t skipInd);

// Sets the reference line of a record from its base outline: begC = outline point refFaceVertex,
// endC = the next point, arcAngle = the sweep of that edge (0 when straight). A record whose
// refFaceVertex names no edge of the outline (the line on neither face) keeps its line.
void SetWall2RefFromOutline(Wall2* rec);

// Fills the shared coordinate buffer with the base outline's points in order without the closing
// point; arcs (curved bands and polygon outlines) are tessellated at the view scale. The buffer is
// left as it was when the outline cannot be read or gives fewer than 3 points.
void Wall2OutlineToCoordBuf(int32_t wall2Ind);

// Called by the change notification for Wall2 changes; nothing to do, answers 0.
int16_t Wall2ChangeHook();

// The work buffers of the Wall2 outline trimming (walls/wall2_spans.h): made at start-up, after the
// element tables exist and before any plan window is drawn; disposed at quit. False when memory
// ran out.
bool InitWall2Work();
void FreeWall2Work();
