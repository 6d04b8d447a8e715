// DrwLineRec for drawers of many lines: what it reads for every line, read once while none of it
// changes (the drawing modes and the screen mapping).
#pragma once

#include "base/pix_mapper.h"
#include "database/record_layouts.h"
#include "plandraw/draw_target.h"

struct LineRecCtx {
  DrawModes modes;
  PixMapper toPix;
};
LineRecCtx CurLineRecCtx();
// DrwLineRec with what it reads given.
bool DrwLineRecIn(const LineRecCtx& ctx, const Line* line, int32_t key, bool removeRecs, int16_t pixWidth,
                  tb::Point pixEnds[2] = nullptr);
