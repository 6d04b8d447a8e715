// Lines held back while a batch is open: a drawing that writes many lines with the pen in one
// colour (a plan's lines) opens a batch around them, and such lines are then kept as their ends and
// written together, in the order drawn, when the batch closes or the hold is full. Their scattered
// pixel writes then run back to back instead of stalling the work between lines. The map ends as
// drawing the lines one by one leaves it: whatever else reads or writes a map (any other drawing
// call, a view of a map, its base address, disposing a world) writes the held lines first.
// Rectangles painted, filled, erased or inverted into a 32-bit map while a batch is open are held
// with the lines (a plan's fills and their contours); what is held is then written band by band of
// the map's rows, each band getting its part of every line and rectangle in the order drawn.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace tb::qdraw {

// Open while it lives; batches nest, and the held lines are written when the outermost one closes.
class LineBatch {
 public:
  LineBatch();
  ~LineBatch();
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;
};

// Writes the lines (and rectangles) held back, if any; ...Over only when they go into memory that
// overlaps the given bytes (a map being looked at).
void WriteHeldLines();
void WriteHeldLinesOver(const void* base, int64_t bytes);
// The number of lines and rectangles held back now.
int32_t HeldLineCount();
// Whether a batch is open.
bool LineBatchOpen();

// MoveTo the first end and LineTo the second of each of n segments in turn (ends: 2 n points) in the
// current port, with the port's map, clip and pen looked at once for all of them when they can be
// held with a batch's lines (nothing records them, a one-pixel pen of one pixel value, a 32-bit map).
void LineSegments(const Point* ends, int32_t n);

}  // namespace tb::qdraw
