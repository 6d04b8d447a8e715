// The standard bottleneck procedures for lines and shapes, and the procedure tables.
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/quickdraw_rgncodec.h"

namespace tb {

using qdraw::DrawTarget;
using qdraw::SpanSet;

namespace {

// Only framing and painting depend on the pen being visible. With pnVis at -1 those two verbs
// return false, while erase, invert and fill still return true.
bool PenShows(GrafPtr port, GrafVerb verb) {
  return !((verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint) && port->pnVis < 0);
}

// Whether a shape drawn with the verb goes into the port's open picture: a framed shape that
// outlines a region being recorded is the region's, not the picture's.
bool RecordsInPict(GrafPtr port, GrafVerb verb) {
  if (port->picSave == nullptr || !qdraw::IsRecordingPict(port)) return false;
  return verb != kQDGrafVerbFrame || port->rgnSave == nullptr || !qdraw::IsRecordingRgn(port);
}

}  // namespace

void StdLine(Point newPt) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  // Taken before anything else because recording and drawing below both need the old pen position,
  // and pnLoc is overwritten at the end.
  const Point from = port->pnLoc;
  // Most lines are drawn while nothing is recorded: the saved handles tell that without a call.
  // The lines that define a polygon or a region are not the picture's: the polygon is, when it is
  // drawn, and the region, when it is.
  const bool inPoly = port->polySave != nullptr && qdraw::IsRecordingPoly(port);
  // An open polygon and an open region are tested separately, so one line can go into both. The
  // picture gets it only when neither is open.
  if (inPoly) qdraw::RecordPolyLine(port, from, newPt);
  const bool inRgn = port->rgnSave != nullptr && qdraw::IsRecordingRgn(port);
  if (inRgn) qdraw::RecordRgnLine(port, from, newPt);
  if (!inPoly && !inRgn && port->picSave != nullptr && qdraw::IsRecordingPict(port)) qdraw::RecordPictLine(port, from, newPt);
  // Visibility is tested only after the recording, so a hidden pen still builds polygons, regions
  // and pictures. A true result from FastLine skips the span path.
  if (port->pnVis >= 0 && !qdraw::FastLine(port, from, newPt)) {
    DrawTarget t;
    if (qdraw::BeginDraw(port, &t)) {
      SpanSet s = qdraw::LineSpans(from.h, from.v, newPt.h, newPt.v, port->pnSize.h, port->pnSize.v, &t.limit);
      qdraw::PaintMode(t, s, port->pnMode, port->pnPat);
    }
  }
  // The pen moves even when it is hidden or BeginDraw fails, so that the next line starts where
  // this one ended.
  port->pnLoc = newPt;
}

void StdRect(GrafVerb verb, const Rect* r) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || r == nullptr) return;
  if (verb == kQDGrafVerbFrame && qdraw::IsRecordingRgn(port)) {
    // The region receives the bare rectangle, without the pen size that ShapeOfRect is given for
    // drawing.
    qdraw::RecordRgnShape(port, qdraw::RectSpans(qdraw::ToIRect(*r)));
  }
  // The flag tells the two shapes sharing this recorder apart: false for a rectangle, true for an
  // oval.
  if (RecordsInPict(port, verb)) qdraw::RecordPictShape(port, verb, false, *r);
  if (!PenShows(port, verb)) return;
  // Framing never takes this shortcut, since the call passes no pen size and an outline depends on
  // it.
  if (verb != kQDGrafVerbFrame && qdraw::FastRectVerb(port, verb, *r)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  qdraw::PaintVerb(t, qdraw::ShapeOfRect(verb, *r, port->pnSize), verb);
}

void StdOval(GrafVerb verb, const Rect* r) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || r == nullptr) return;
  if (verb == kQDGrafVerbFrame && qdraw::IsRecordingRgn(port)) {
    // No limit is passed, unlike in the drawing below: the region is recorded before BeginDraw has
    // filled in a target.
    qdraw::RecordRgnShape(port, qdraw::OvalSpans(qdraw::ToIRect(*r), nullptr));
  }
  if (RecordsInPict(port, verb)) qdraw::RecordPictShape(port, verb, true, *r);
  // A plain oval is the full turn from 0 to 360 of the fast path it shares with StdArc. PenShows
  // comes first, so a hidden pen never reaches that path.
  if (!PenShows(port, verb) || qdraw::FastOvalVerb(port, verb, *r, 0, 360)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  qdraw::PaintVerb(t, qdraw::ShapeOfOval(verb, *r, port->pnSize, &t.limit), verb);
}

void StdRRect(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || r == nullptr) return;
  if (verb == kQDGrafVerbFrame && qdraw::IsRecordingRgn(port)) {
    qdraw::RecordRgnShape(port, qdraw::RoundRectSpans(qdraw::ToIRect(*r), ovalWidth, ovalHeight, nullptr));
  }
  if (RecordsInPict(port, verb)) qdraw::RecordPictRRect(port, verb, *r, ovalWidth, ovalHeight);
  if (!PenShows(port, verb)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  qdraw::PaintVerb(t, qdraw::ShapeOfRRect(verb, *r, ovalWidth, ovalHeight, port->pnSize, &t.limit), verb);
}

// Arcs add nothing to an open region. The picture test therefore ignores regions, and a framed arc
// is recorded in the picture even while a region is open.
void StdArc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || r == nullptr) return;
  if (port->picSave != nullptr && qdraw::IsRecordingPict(port)) qdraw::RecordPictArc(port, verb, *r, startAngle, arcAngle);
  if (!PenShows(port, verb) || qdraw::FastOvalVerb(port, verb, *r, startAngle, arcAngle)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  SpanSet shape = qdraw::ShapeOfOval(verb, *r, port->pnSize, &t.limit);
  // The oval's shape is built whole for the verb and then cut to the angles, which are applied to
  // the caller's rectangle rather than to the shape's own bounds.
  qdraw::PaintVerb(t, qdraw::ArcWedge(shape, qdraw::ToIRect(*r), startAngle, arcAngle), verb);
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  std::vector<Point> pts;
  // Leaving here on an empty list guarantees at least one point below, so pts[0] can be read.
  if (!qdraw::PolyPoints(poly, &pts) || pts.empty()) return;
  if (RecordsInPict(port, verb)) {
    qdraw::RecordPictPoly(port, verb, pts);
  }
  if (verb == kQDGrafVerbFrame) {
    if (qdraw::IsRecordingRgn(port)) {
      for (size_t i = 0; i + 1 < pts.size(); ++i) qdraw::RecordRgnLine(port, pts[i], pts[i + 1]);
    }
    if (port->pnVis < 0) return;
    DrawTarget t;
    if (!qdraw::BeginDraw(port, &t)) return;
    // The outline is the pen swept along each recorded segment, drawn as one set so that corners
    // shared by two segments are drawn once.
    SpanSet outline;
    // A lone point has no segment, so the loop below would add nothing. A line from the point to
    // itself stands in for it.
    if (pts.size() == 1) {
      outline = qdraw::LineSpans(pts[0].h, pts[0].v, pts[0].h, pts[0].v, port->pnSize.h, port->pnSize.v, &t.limit);
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      SpanSet seg = qdraw::LineSpans(pts[i].h, pts[i].v, pts[i + 1].h, pts[i + 1].v, port->pnSize.h,
                                     port->pnSize.v, &t.limit);
      // Painting each segment separately would, in a mode such as patXor, flip the shared pixels
      // back.
      outline = qdraw::Combined(outline, seg, qdraw::SetOp::kUnion);
    }
    qdraw::PaintVerb(t, outline, verb);
    return;
  }
  if (!PenShows(port, verb)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  qdraw::PaintVerb(t, qdraw::PolyFillSpans(qdraw::PolyEdges(pts), &t.limit), verb);
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || rgn == nullptr) return;
  if (RecordsInPict(port, verb)) qdraw::RecordPictRgn(port, verb, qdraw::RgnSpans(rgn));
  // A region that is one rectangle is painted, erased, inverted or filled as the rectangle is.
  if (verb != kQDGrafVerbFrame && *rgn != nullptr && GetHandleSize(reinterpret_cast<Handle>(rgn)) >= 10 &&
      (*rgn)->rgnSize == 10) {
    if (!PenShows(port, verb)) return;
    // A size of 10 is the bare header, 2 bytes of rgnSize and 8 of rgnBBox, so the box is the
    // whole region. If the fast path declines, the general path below takes over.
    if (qdraw::FastRectVerb(port, verb, (*rgn)->rgnBBox)) return;
  }
  SpanSet s = qdraw::RgnSpans(rgn);
  // This must come before s is replaced by its frame below, because the open region takes the full
  // shape and not the pen's outline.
  if (verb == kQDGrafVerbFrame && qdraw::IsRecordingRgn(port)) qdraw::RecordRgnShape(port, s);
  if (!PenShows(port, verb)) return;
  DrawTarget t;
  if (!qdraw::BeginDraw(port, &t)) return;
  if (verb == kQDGrafVerbFrame) s = qdraw::FrameOfRgn(s, port->pnSize);
  qdraw::PaintVerb(t, s, verb);
}

void StdComment(int16_t kind, int16_t dataSize, Handle dataHandle) { RecordPictComment(kind, dataSize, dataHandle); }
void StdGetPic(void*, int16_t) {}
void StdPutPic(const void*, int16_t) {}

namespace {

// Both tables start with the same thirteen procedures.
template <typename Procs>
void FillStdProcs(Procs* procs) {
  // The two table types are unrelated structs, so the template fills them by member name, and both
  // must keep these names.
  procs->textProc = StdText;
  procs->lineProc = StdLine;
  procs->rectProc = StdRect;
  procs->rRectProc = StdRRect;
  procs->ovalProc = StdOval;
  procs->arcProc = StdArc;
  procs->polyProc = StdPoly;
  procs->rgnProc = StdRgn;
  procs->bitsProc = StdBits;
  procs->commentProc = StdComment;
  procs->txMeasProc = StdTxMeas;
  procs->getPicProc = StdGetPic;
  procs->putPicProc = StdPutPic;
}

}  // namespace

void SetStdProcs(QDProcs* procs) {
  if (procs != nullptr) FillStdProcs(procs);
}

void SetStdCProcs(CQDProcs* procs) {
  if (procs == nullptr) return;
  FillStdProcs(procs);
  // These seven slots exist only in the colour table. They are cleared here because FillStdProcs
  // does not touch them, and a caller's uninitialised table would otherwise keep stray pointers.
  procs->opcodeProc = nullptr;
  procs->newProc1 = nullptr;
  procs->glyphsProc = nullptr;
  procs->printerStatusProc = nullptr;
  procs->newProc4 = nullptr;
  procs->newProc5 = nullptr;
  procs->newProc6 = nullptr;
}

}  // namespace tb
