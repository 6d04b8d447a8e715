// The shape calls: each goes to the port's bottleneck for its shape, or to the standard procedure.
#include "platform/toolbox/quickdraw.h"

namespace tb {
namespace {

// Sends each shape call to the current port's own procedure for that shape, or to the standard
// one. The public calls differ only in the verb they pass and the shape's arguments; one
// dispatcher per shape makes the choice. The port's table is looked up again on every call, so a
// changed port or table takes effect at the next shape. Fill calls first store their pattern in
// the port.
CQDProcs* Procs() { return qd.thePort != nullptr ? qd.thePort->grafProcs : nullptr; }

// With no port, no table or a null entry, the call ends in StdRect. The rectangle pointer is
// passed on unchecked either way.
void DoRect(GrafVerb verb, const Rect* r) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rectProc != nullptr) {
    p->rectProc(verb, r);
  } else {
    StdRect(verb, r);
  }
}

// Each entry is tested by itself, so a table may replace ovals alone and leave the other shapes
// standard.
void DoOval(GrafVerb verb, const Rect* r) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->ovalProc != nullptr) {
    p->ovalProc(verb, r);
  } else {
    StdOval(verb, r);
  }
}

void DoRRect(GrafVerb verb, const Rect* r, int16_t ow, int16_t oh) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rRectProc != nullptr) {
    p->rRectProc(verb, r, ow, oh);
  } else {
    StdRRect(verb, r, ow, oh);
  }
}

// The angles go on exactly as given; nothing is reduced or reordered here.
void DoArc(GrafVerb verb, const Rect* r, int16_t start, int16_t arc) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->arcProc != nullptr) {
    p->arcProc(verb, r, start, arc);
  } else {
    StdArc(verb, r, start, arc);
  }
}

void DoPoly(GrafVerb verb, PolyHandle poly) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->polyProc != nullptr) {
    p->polyProc(verb, poly);
  } else {
    StdPoly(verb, poly);
  }
}

// A nil region handle is not stopped here, so the receiving procedure gets it.
void DoRgn(GrafVerb verb, RgnHandle rgn) {
  CQDProcs* p = Procs();
  if (p != nullptr && p->rgnProc != nullptr) {
    p->rgnProc(verb, rgn);
  } else {
    StdRgn(verb, rgn);
  }
}

// The fill calls hand their pattern to the bottleneck through the port's fill pattern.
bool SetFill(const Pattern* pat) {
  // A false result makes the fill call return without dispatching, whereas the other verbs reach
  // the standard procedure even with no port.
  if (qd.thePort == nullptr || pat == nullptr) return false;
  // The pattern is copied, so the caller's may go away afterwards. It stays in the port after the
  // call, until something overwrites it.
  qd.thePort->fillPat = *pat;
  return true;
}

}  // namespace

void FrameRect(const Rect* r) { DoRect(kQDGrafVerbFrame, r); }
void PaintRect(const Rect* r) { DoRect(kQDGrafVerbPaint, r); }
void EraseRect(const Rect* r) { DoRect(kQDGrafVerbErase, r); }
void InvertRect(const Rect* r) { DoRect(kQDGrafVerbInvert, r); }
// The order matters: the procedures take a verb but no pattern, so it must be in the port before
// they run.
void FillRect(const Rect* r, const Pattern* pat) {
  if (SetFill(pat)) DoRect(kQDGrafVerbFill, r);
}

void FrameOval(const Rect* r) { DoOval(kQDGrafVerbFrame, r); }
void PaintOval(const Rect* r) { DoOval(kQDGrafVerbPaint, r); }
void EraseOval(const Rect* r) { DoOval(kQDGrafVerbErase, r); }
void InvertOval(const Rect* r) { DoOval(kQDGrafVerbInvert, r); }
void FillOval(const Rect* r, const Pattern* pat) {
  if (SetFill(pat)) DoOval(kQDGrafVerbFill, r);
}

void FrameRoundRect(const Rect* r, int16_t ow, int16_t oh) { DoRRect(kQDGrafVerbFrame, r, ow, oh); }
void PaintRoundRect(const Rect* r, int16_t ow, int16_t oh) { DoRRect(kQDGrafVerbPaint, r, ow, oh); }
void EraseRoundRect(const Rect* r, int16_t ow, int16_t oh) { DoRRect(kQDGrafVerbErase, r, ow, oh); }
void InvertRoundRect(const Rect* r, int16_t ow, int16_t oh) { DoRRect(kQDGrafVerbInvert, r, ow, oh); }
// A null pattern draws nothing and leaves the port's earlier fill pattern in place.
void FillRoundRect(const Rect* r, int16_t ow, int16_t oh, const Pattern* pat) {
  if (SetFill(pat)) DoRRect(kQDGrafVerbFill, r, ow, oh);
}

void FrameArc(const Rect* r, int16_t start, int16_t arc) { DoArc(kQDGrafVerbFrame, r, start, arc); }
void PaintArc(const Rect* r, int16_t start, int16_t arc) { DoArc(kQDGrafVerbPaint, r, start, arc); }
void EraseArc(const Rect* r, int16_t start, int16_t arc) { DoArc(kQDGrafVerbErase, r, start, arc); }
void InvertArc(const Rect* r, int16_t start, int16_t arc) { DoArc(kQDGrafVerbInvert, r, start, arc); }
void FillArc(const Rect* r, int16_t start, int16_t arc, const Pattern* pat) {
  if (SetFill(pat)) DoArc(kQDGrafVerbFill, r, start, arc);
}

void FramePoly(PolyHandle poly) { DoPoly(kQDGrafVerbFrame, poly); }
void PaintPoly(PolyHandle poly) { DoPoly(kQDGrafVerbPaint, poly); }
void ErasePoly(PolyHandle poly) { DoPoly(kQDGrafVerbErase, poly); }
void InvertPoly(PolyHandle poly) { DoPoly(kQDGrafVerbInvert, poly); }
void FillPoly(PolyHandle poly, const Pattern* pat) {
  if (SetFill(pat)) DoPoly(kQDGrafVerbFill, poly);
}

void FrameRgn(RgnHandle rgn) { DoRgn(kQDGrafVerbFrame, rgn); }
void PaintRgn(RgnHandle rgn) { DoRgn(kQDGrafVerbPaint, rgn); }
void EraseRgn(RgnHandle rgn) { DoRgn(kQDGrafVerbErase, rgn); }
void InvertRgn(RgnHandle rgn) { DoRgn(kQDGrafVerbInvert, rgn); }
// The region is not looked at before the pattern is stored, so even a nil region changes the
// port's fill pattern.
void FillRgn(RgnHandle rgn, const Pattern* pat) {
  if (SetFill(pat)) DoRgn(kQDGrafVerbFill, rgn);
}

}  // namespace tb
