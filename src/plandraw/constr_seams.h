// Stand-ins, under their owners' names, for the drawing steps that the construction and symbol
// drawers call and whose modules are not built yet: each does the least its callers rely on (solid
// lines and polylines into the port with their display-list records, a solid polygon fill) or notes
// the call in the stand-in log (the writers of the exchange targets, labels, texts, pictures).
// Each goes when its owner's routine is in.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"

namespace seam {

// The cut-fill display option of construction elements (1 leaves column fills out).
inline uint8_t& gCutFillMode() {
  static uint8_t mode = 2;
  return mode;
}

inline bool DrawsIntoPort() {
  const uint8_t t = gDrawTarget();
  return t == 0 || t == 1 || t == 8;
}

// One pixel segment in the way the display list replays its line records.
inline void PixSeg(int16_t width, tb::Point a, tb::Point b) {
  if (width <= 1) {
    emu::MMoveTo(a.h, a.v);
    emu::MLineTo(b.h, b.v);
  } else {
    DrwPenLine(width, a, b);
  }
}

// One straight segment of a line record to the current target; while recording with a key, its
// opcode-1 record (removed instead while removing with removeRecs).
inline void DrwLineRec(const Line* line, int32_t key, bool removeRecs, int16_t width) {
  if (!DrawsIntoPort()) {
    if (gDrawTarget() != 2 && gDrawTarget() != 6) RecordStandInCall("DrwLineRec", gDrawTarget());
    return;
  }
  if (gRemoving() != 0) PenPatWhite();
  SetPenFore(line->head.state);
  tb::Point a = CoordToPt(line->beg), b = CoordToPt(line->end);
  if (ClipSegToWinRect(&line->beg, &line->end, &a, &b)) return;
  PixSeg(width, a, b);
  if (gRecording() == 0 || key == 0) return;
  if (gRemoving() != 0) {
    if (removeRecs) RemoveDispRecs(kDispLine, key);
    return;
  }
  DispLineRec rec{};
  rec.h.opcode = kDispLine;
  rec.h.pen = static_cast<uint8_t>(line->head.state);
  rec.h.lineTypeInd = 1;
  rec.h.width = width;
  rec.h.key = key;
  rec.h.size = sizeof rec;
  rec.from = a;
  rec.to = b;
  AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
}

// The polyline output of the writing targets: true when the target took the points (5 and 7).
inline bool DrwPolylineOut(const Coord* points, int32_t count, const Line* line) {
  (void)points;
  (void)line;
  const uint8_t t = gDrawTarget();
  if (t == 5 || t == 7) {
    RecordStandInCall("DrwPolylineOut", count);
    return true;
  }
  return false;
}

// Draws the model points as one solid polyline into the port and appends its run (one piece, the
// pixel points) to runs: the entries written.
inline int32_t DrwLineTypeRun(int32_t count, const Coord* points, int16_t lineType, int16_t pen, int16_t width,
                              std::vector<DispRunEntry>* runs) {
  (void)lineType;
  if (count < 2) return 0;
  SetPenFore(pen);
  std::vector<Coord> pix(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const tb::Point p = CoordToPt(points[i]);
    pix[static_cast<size_t>(i)] = Coord{static_cast<double>(p.h), static_cast<double>(p.v)};
    if (i > 0) {
      const tb::Point q = CoordToPt(points[i - 1]);
      PixSeg(width, q, p);
    }
  }
  if (runs == nullptr) return 0;
  const size_t before = runs->size();
  runs->push_back(DispRunEntry{1.0, 0.0});
  runs->push_back(DispRunEntry{static_cast<double>(count), 0.0});
  double dx = pix[1].x - pix[0].x, dy = pix[1].y - pix[0].y;
  const double len = std::hypot(dx, dy);
  if (len > 0.0) {
    dx /= len;
    dy /= len;
  }
  runs->push_back(DispRunEntry{dx, dy});
  for (const Coord& c : pix) runs->push_back(DispRunEntry{c.x, c.y});
  return static_cast<int32_t>(runs->size() - before);
}

// A polygon with holes (1-based coords, contour ends, arcs) filled with its fill pen's colour into
// the port; the other targets note the call.
inline void DrwPolyFill(const PolySubRec& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                        int32_t elemInd, uint8_t callerKind) {
  (void)arcs;
  (void)elemInd;
  if (!DrawsIntoPort()) {
    if (gDrawTarget() != 6) RecordStandInCall("DrwPolyFill", callerKind);
    return;
  }
  RecordStandInCall("DrwPolyFill", callerKind);
  if (desc.pen2 == 0 || desc.pointCount < 1 || desc.contourCount < 1) return;
  SetPenFore(desc.pen2);
  if (gRemoving() != 0) PenPatWhite();
  tb::PolyHandle poly = tb::OpenPoly();
  for (int32_t c = 1; c <= desc.contourCount; ++c) {
    for (int32_t i = ends[c - 1] + 1; i <= ends[c]; ++i) {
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

// The arc of a symbol as chords of the arc point list.
inline void DrwArcCore(const Arc* arc, int32_t index, int16_t width) {
  (void)index;
  if (!DrawsIntoPort()) return;
  SetPenFore(arc->head.state);
  tb::Handle pts = nullptr;
  int32_t n = 0;
  double sweep = arc->endAng - arc->begAng;
  while (sweep <= 0.0) sweep += 2.0 * 3.141592653589793;
  if (ArcToCoords(arc->centre, arc->beg, sweep, &pts, &n, WinScaleX()) == 0 && pts != nullptr) {
    for (int32_t i = 1; i < n; ++i) {
      Coord a, b;
      std::memcpy(&a, *pts + static_cast<int64_t>(i - 1) * 16, 16);
      std::memcpy(&b, *pts + static_cast<int64_t>(i) * 16, 16);
      PixSeg(width, CoordToPt(a), CoordToPt(b));
    }
  }
  if (pts != nullptr) DisposeHdl(pts);
}

// Writers and drawers that only note the call.
inline void DrwLabel(int32_t labelInd) { RecordStandInCall("DrwLabel", labelInd); }
inline void DrwWinDim(int32_t winDimInd) { RecordStandInCall("DrwWinDim", winDimInd); }
inline void DrwSymbolText(int32_t index) { RecordStandInCall("DrwSymbolText", index); }
inline void DrwSymbolPicture(int32_t index) { RecordStandInCall("DrwSymbolPicture", index); }
inline void ExpPolygon(int32_t count) { RecordStandInCall("ExpPolygon", count); }
inline void ExpPolyWithArcs(int32_t count) { RecordStandInCall("ExpPolyWithArcs", count); }
inline bool BegExpBlock(int16_t kind) {
  RecordStandInCall("BegExpBlock", kind);
  return true;
}
inline void EndExpBlock() { RecordStandInCall("EndExpBlock"); }
inline void QzlPolygon(int32_t count) { RecordStandInCall("QzlPolygon", count); }
inline void WriteLibElemCall(int16_t kind, int32_t index) { RecordStandInCall("WriteLibElemCall", kind * 100000 + index); }

}  // namespace seam
