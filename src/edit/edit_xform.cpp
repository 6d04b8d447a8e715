#include "edit/edit_xform.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"

namespace {

EditXform gXform;
bool gCopyConv = false;
std::vector<SplitEntry> gSplits;
PolyEditRec gPolyEdit;

constexpr double kPi = 3.14159265358979323846;

}  // namespace

EditXform& CurEditXform() { return gXform; }

void SetMoveXform(Coord offset) {
  gXform = EditXform{};
  gXform.kind = kXformMove;
  gXform.offset = offset;
}

void SetRotateXform(Coord centre, double angle) {
  gXform = EditXform{};
  gXform.kind = kXformRotate;
  gXform.centre = centre;
  gXform.angle = angle;
  gXform.cosA = std::cos(angle);
  gXform.sinA = std::sin(angle);
}

void SetMirrorXform(Coord centre, double axisAngle) {
  gXform = EditXform{};
  gXform.kind = kXformMirror;
  gXform.centre = centre;
  gXform.axisAngle = axisAngle;
  gXform.axisDir = Coord{std::cos(axisAngle), std::sin(axisAngle)};
}

void ClearEditXform() { gXform = EditXform{}; }

void XformVector(Coord* v) {
  if (v == nullptr) return;
  const Coord d = *v;
  switch (gXform.kind) {
    case kXformRotate:
      v->x = d.x * gXform.cosA - d.y * gXform.sinA;
      v->y = d.x * gXform.sinA + d.y * gXform.cosA;
      break;
    case kXformMirror: {
      const Coord u = gXform.axisDir;
      const double t = d.x * u.x + d.y * u.y;
      v->x = 2.0 * t * u.x - d.x;
      v->y = 2.0 * t * u.y - d.y;
      break;
    }
    default: break;
  }
}

void XformCoord(Coord* pt) {
  if (pt == nullptr) return;
  if (gXform.kind == kXformMove) {
    pt->x += gXform.offset.x;
    pt->y += gXform.offset.y;
    return;
  }
  if (gXform.kind != kXformRotate && gXform.kind != kXformMirror) return;
  Coord d{pt->x - gXform.centre.x, pt->y - gXform.centre.y};
  XformVector(&d);
  pt->x = gXform.centre.x + d.x;
  pt->y = gXform.centre.y + d.y;
}

double XformAngle(double angle) {
  switch (gXform.kind) {
    case kXformRotate: return WrapAng2Pi(angle + gXform.angle);
    case kXformMirror: return WrapAng2Pi(2.0 * gXform.axisAngle - angle);
    default: return angle;
  }
}

void XformNoteAngle(Note* note) {
  if (note == nullptr) return;
  double a = XformAngle(note->angle);
  constexpr double kEps = 0.0001;
  if (a > kPi / 2.0 + kEps && a < 3.0 * kPi / 2.0 + kEps) a += kPi;
  note->angle = WrapAng2Pi(a);
}

void XformNote(int32_t noteInd) {
  if (!IsInElemTable(kNoteType, noteInd)) return;
  Note n;
  std::memcpy(&n, GetNoteRec(noteInd), sizeof n);
  if (n.head.state <= 0) return;
  Coord p = n.pos;
  XformCoord(&p);
  SetNoteUpright(&n, p, XformAngle(n.angle));
  PutNoteRec(noteInd, &n);
}

bool& CopyConvFlag() { return gCopyConv; }

std::vector<SplitEntry>& CurSplitList() { return gSplits; }

PolyEditRec& CurPolyEdit() { return gPolyEdit; }
void ClearPolyEdit() { gPolyEdit = PolyEditRec{}; }

void CutTextAtDigit(char* text) {
  if (text == nullptr) return;
  size_t i = 0;
  while (text[i] != 0 && i < 8 && !(text[i] >= '0' && text[i] <= '9')) ++i;
  if (text[i] == 0) return;  // shorter than the cut, no digit: nothing to cut
  if (i > 0 && text[i - 1] == '-') --i;
  text[i] = 0;
}
