// Stand-ins, under their owners' names, for the routines that the construction and symbol drawers
// call and whose modules are not built yet: labels, window dimensions, the texts and pictures of
// symbols, the DXF/DWG export blocks of library parts and polygons with arcs, and the writer of the
// QZL script and the plan dump for library parts. Each notes the call in the stand-in log
// (base/standin_calls.h) and goes when its owner's routine is in.
#pragma once

#include <cstdint>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/poly_fill.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"

namespace seam {

inline FillDisplayOptions& GetFillDisplayOptions() {
  static FillDisplayOptions options;
  return options;
}

// The polygon (1-based points, contour ends) painted with its fill pen's colour into the port; noted
// for every target.
inline void DrwPolyFill(const FillDesc& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                        const PolyFillArgs& args) {
  (void)arcs;
  RecordStandInCall("DrwPolyFill", args.kind);
  if (!(IsScreenTarget() || gDrawTarget() == kTargetLtSample)) return;
  if (desc.fillPen == 0 || desc.nPoints < 1 || desc.nContours < 1) return;
  ForgetPenFore();
  SetPenFore(desc.fillPen);
  if (gRemoving() != 0) PenPatWhite();
  tb::PolyHandle poly = tb::OpenPoly();
  for (int32_t c = 1; c <= desc.nContours; ++c) {
    for (int32_t i = ends[c - 1] + 1; i <= ends[c] && i <= desc.nPoints; ++i) {
      const tb::Point p = CoordToPt(coords[i]);
      if (i == ends[c - 1] + 1) tb::MoveTo(p.h, p.v);
      else tb::LineTo(p.h, p.v);
    }
  }
  tb::ClosePoly();
  tb::PaintPoly(poly);
  tb::KillPoly(poly);
  PenPatBlack();
}

inline void DrwLabel(int32_t labelInd) { RecordStandInCall("DrwLabel", labelInd); }
inline void DrwWinDim(int32_t winDimInd) { RecordStandInCall("DrwWinDim", winDimInd); }
// A text record of a symbol (its sub-index) drawn as a note.
inline void DrwSymbolText(int32_t subIndex) { RecordStandInCall("DrwSymbolText", subIndex); }
// A picture record of a symbol (its sub-index) drawn or kept as a window image.
inline void DrwSymbolPicture(int32_t subIndex) { RecordStandInCall("DrwSymbolPicture", subIndex); }
// The DXF/DWG export: a polygon with arcs, and the block of one library-part element.
inline void ExpPolyWithArcs(int32_t pointCount) { RecordStandInCall("ExpPolyWithArcs", pointCount); }
inline bool BegExpBlock(int16_t kind) {
  RecordStandInCall("BegExpBlock", kind);
  return true;
}
inline void EndExpBlock() { RecordStandInCall("EndExpBlock"); }
// The QZL writer's polygon of a slab or roof contour.
inline void QzlPolygon(int32_t pointCount) { RecordStandInCall("QzlPolygon", pointCount); }
// The element, its part, parameters and placement handed to the QZL writer or the plan dump.
inline void WriteLibElemCall(int16_t kind, int32_t index) { RecordStandInCall("WriteLibElemCall", kind * 100000 + index); }

}  // namespace seam
