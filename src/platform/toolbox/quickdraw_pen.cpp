// The pen: its state, moves and lines.
#include <cstddef>
#include <cstring>

#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_spans.h"

namespace tb {
namespace {

// Stores a point with one 32-bit write (host order is little-endian: v is the low half). The line
// procedure reads the pen's location and size whole right after a move sets them, and a value
// stored as two halves cannot be forwarded to such a read, which then waits for both to land.
void StorePoint(Point* dst, int16_t v, int16_t h) {
  const uint32_t bits = uint32_t{static_cast<uint16_t>(v)} | uint32_t{static_cast<uint16_t>(h)} << 16;
  std::memcpy(dst, &bits, sizeof bits);
}
static_assert(sizeof(Point) == 4 && offsetof(Point, v) == 0);

}  // namespace

void HidePen() {
  if (qd.thePort != nullptr) --qd.thePort->pnVis;
}

void ShowPen() {
  if (qd.thePort != nullptr) ++qd.thePort->pnVis;
}

void GetPen(Point* pt) {
  if (pt != nullptr && qd.thePort != nullptr) *pt = qd.thePort->pnLoc;
}

void GetPenState(PenState* pnState) {
  GrafPtr port = qd.thePort;
  if (pnState == nullptr || port == nullptr) return;
  pnState->pnLoc = port->pnLoc;
  pnState->pnSize = port->pnSize;
  pnState->pnMode = port->pnMode;
  pnState->pnPat = port->pnPat;
}

void SetPenState(const PenState* pnState) {
  GrafPtr port = qd.thePort;
  if (pnState == nullptr || port == nullptr) return;
  port->pnLoc = pnState->pnLoc;
  port->pnSize = pnState->pnSize;
  port->pnMode = pnState->pnMode;
  port->pnPat = pnState->pnPat;
}

void PenSize(int16_t width, int16_t height) {
  if (qd.thePort != nullptr) StorePoint(&qd.thePort->pnSize, height, width);
}

void PenMode(int16_t mode) {
  if (qd.thePort != nullptr) qd.thePort->pnMode = mode;
}

void PenPat(const Pattern* pat) {
  if (qd.thePort != nullptr && pat != nullptr) qd.thePort->pnPat = *pat;
}

void BackPat(const Pattern* pat) {
  if (qd.thePort != nullptr && pat != nullptr) qd.thePort->bkPat = *pat;
}

void PenNormal() {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnPat = BlackPattern();
}

// The pen stands on the pixel given: the fraction of a pixel that text drawn with fractional widths
// left beyond its last whole pixel goes, so that a text drawn at a place starts there whatever was
// drawn before it (a relative Move keeps the fraction: text drawn after it goes on from where the
// text before ended).
void MoveTo(int16_t h, int16_t v) {
  if (qd.thePort == nullptr) return;
  StorePoint(&qd.thePort->pnLoc, v, h);
  qd.thePort->pnLocHFrac = 0;
}

void Move(int16_t dh, int16_t dv) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  StorePoint(&port->pnLoc, qdraw::Clamp16(int32_t{port->pnLoc.v} + dv), qdraw::Clamp16(int32_t{port->pnLoc.h} + dh));
}

void LineTo(int16_t h, int16_t v) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  const Point to{v, h};
  if (port->grafProcs != nullptr && port->grafProcs->lineProc != nullptr) {
    port->grafProcs->lineProc(to);
  } else {
    StdLine(to);
  }
  // A replacement line procedure need not move the pen; the pen ends at the point all the same.
  if (qd.thePort == port) port->pnLoc = to;
}

void Line(int16_t dh, int16_t dv) {
  GrafPtr port = qd.thePort;
  if (port == nullptr) return;
  LineTo(qdraw::Clamp16(int32_t{port->pnLoc.h} + dh), qdraw::Clamp16(int32_t{port->pnLoc.v} + dv));
}

}  // namespace tb
