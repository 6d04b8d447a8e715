// A symbol line type's drawing through the clipboard: Copy makes its shapes plan elements (lines,
// hotspots, circles and arcs) of a database of their own and puts that on the clipboard as plan data;
// Paste takes the hotspots, lines, arcs and circles of the clipboard's plan data back into the
// pattern's lists. Copied coordinates are a tenth of the pattern's with y turned over; pasted ones
// come back with y turned over again.
#pragma once

#include <cstdint>

#include "attributes/line_type_pattern.h"
#include "platform/toolbox/types.h"

// 0 when the pattern reached the clipboard, -1 when an element could not be made or the clipboard
// refused it (the clipboard is then as it was, or emptied). The database in use is as before.
int16_t PutLineTypeScrap(const LineTypePattern& pattern);
// Fills list 3 (hotspots), 6 (lines), 7 (circles) and 8 (arcs) from the clipboard's plan data and
// sets the reference point: the user origin for data copied in a floor plan, none otherwise. 0, or
// -1 (no plan data, a damaged section: that list's count is 0) after the stop alert.
int16_t GetLineTypeScrap(LineTypePattern* pattern);

// One element table section of the plan stream into one list: section 482 hotspots, 505 lines, 506
// arcs, 507 circles. -1 for a length that is no whole number of records or runs past the stream, or
// when the list cannot grow; its count is 0 then.
int16_t ReadScrapGeomSect(int16_t id, int32_t length, tb::Handle list, int32_t* count);

// One element of the database in use (layer 1, the tool's pen and line type); 0, or -1 when its
// table cannot grow.
int16_t NewScrapLine(double x1, double y1, double x2, double y2);
int16_t NewScrapHot(double x, double y);
int16_t NewScrapCirc(double x, double y, double r);
int16_t NewScrapArc(double x, double y, double r, double begAng, double endAng);
