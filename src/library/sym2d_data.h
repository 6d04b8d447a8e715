// Operations on 2D symbol data (the layout: database/sym2d_layout.h).
#pragma once

#include <cstdint>

#include "database/sym2d_layout.h"
#include "platform/toolbox/types.h"

// Makes the handle empty symbol data: the header alone, or with an origin a hotspot at (0, 0) (pen 1,
// layer 1) and the end record (120 bytes). -1003 for a nil or purged handle, -108 when the size
// cannot be had.
int16_t NewSym2DData(tb::Handle data, bool withOrigin);
// Appends a hotspot (kind 2) or a line (kind 3) in front of the end record, growing the box. 0, or
// -1003 / -108 as above, -1 for data without an end record.
int16_t AddSym2DHotspot(tb::Handle data, double x, double y, uint8_t pen, int16_t layer);
int16_t AddSym2DLine(tb::Handle data, double x1, double y1, double x2, double y2, uint8_t pen, int16_t layer);
