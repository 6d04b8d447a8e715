// Drawings as plan data: the lines and fills of a drawing (the 3D window's vector output) written as
// plan data of file type 2 (header, layers and attribute kinds 2 to 6, Line sections, the record
// heap and the fill table), into memory for the clipboard or into the open plan file. The fills and
// their polygons are made in an element database of their own while the window's waits, so the
// database in use is as before afterwards.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// One polygon of the drawing.
struct VectPolyOut {
  int32_t count;              // points, 1..count in points[0..count-1]
  const Coord* points;
  int32_t contours;           // contour k ends at point contourEnds[k] (1-based, ascending)
  const int32_t* contourEnds;
  int16_t fillKind;           // how a picture shows it: 0 filled, 1..3 painted, 4 unfilled
  int16_t fill;               // the fill index (0: the solid fill)
  uint8_t pen, pen2;          // the polygon's pen and, with hatch set, its fill pen
  bool hatch;
  Coord areaPt;               // where the fill's area text goes
  tb::RGBColor colour;        // the fill's colour in a picture
};

// What a fill of the drawing takes from its output: the fill's two pens, the fill (0: the solid fill,
// with its area text hidden) and the sizes of its polygon.
struct PictFillAttrs {
  uint8_t pen;
  uint8_t outlinePen;
  int16_t fill;
  int32_t pointCount;
  int32_t contourCount;
};

// Starts the data (toMemory: into a new memory block, else into the plan file open for the plan
// stream): the header (source kind 1 in memory, else 0) and the attribute sections. False when
// that failed or data are being written already.
bool BeginPictData(bool toMemory);
// One fill of the polygon (its coordinates, contour ends and arcs, which the fill takes; they are
// disposed when it cannot be made) with its area text at areaPt. False when it could not be made.
bool AddPictFill(tb::Handle coords, tb::Handle ends, tb::Handle arcs, const PictFillAttrs& attrs, Coord areaPt);
// The first size bytes of records (120-byte Line records) as one Line section.
bool WritePictLine(tb::Handle records, int32_t size);
// Ends the data: with commit the record heap and the fills, and in memory the data on the clipboard
// as 'PLAN' (the result PutScrap's); without commit nothing is put and the result is 1.
int16_t EndPictData(bool commit);

// Collecting the drawing's lines: 120-byte Line records gathered and written as Line sections of at
// most a few thousand records (the buffer grows by 100 records while it holds fewer than 5000).
// BeginLineCollect also begins the data; EndLineCollect writes what is left and ends it.
bool BeginLineCollect(bool toMemory);
// One line record of the output; false once the collection has failed (the data are then dropped).
bool CopyLineSink(const void* lineRecord);
int16_t EndLineCollect(bool commit);
// One polygon of the output, collected as a fill while the collection has not failed: its contour
// ends and points in new handles, its pens, fill and sizes in the fill's attributes. A polygon of
// the solid fill (fill 0) is taken only when the vector output's fill or contour mode is 3 or 4; a
// polygon whose contours do not describe its points is skipped. False once the collection failed.
bool CopyPolySink(const VectPolyOut& poly);
