/*
 * Holds the one current transform and applies it to points, directions, angles, notes and labels.
 * A Set function must run first: it resets the whole record, so nothing of an earlier transform
 * remains, and then fills in its kind's fields. The Xform functions read that shared record, while
 * RotateAngle and MirrorAngle don't test the kind, so their caller must choose.
 */
#include "edit/edit_xform.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "geom/geom_tolerances.h"

namespace {

EditXform gXform;
bool gCopyConv = false;
XformOpState gXformOp;

}  // namespace

EditXform& CurEditXform() { return gXform; }
XformOpState& XformOp() { return gXformOp; }

void SetMoveXform(Coord vector) {
  gXform = EditXform{};
  gXform.kind = kXformMove;
  gXform.vector = vector;
}

// Keeps the angle with its sine and cosine, so that XformDir needn't compute them for each point.
// Kind and centre stay as they are, which is why SetRotateXform sets them itself.
void SetRotAngle(double angle) {
  gXform.rotAngle = angle;
  gXform.rotSin = std::sin(angle);
  gXform.rotCos = std::cos(angle);
}

void SetRotateXform(Coord centre, double angle) {
  gXform = EditXform{};
  gXform.kind = kXformRotate;
  gXform.centre = centre;
  SetRotAngle(angle);
}

void SetMirrorXform(Coord centre, double axisAngle) {
  gXform = EditXform{};
  gXform.kind = kXformMirror;
  gXform.centre = centre;
  gXform.axisAngle = axisAngle;
  // A unit vector, as the projection in XformDir requires.
  gXform.axisDir = Coord{std::cos(axisAngle), std::sin(axisAngle)};
}

void ClearEditXform() { gXform = EditXform{}; }

// A mirror doubles the projection on the axis and subtracts the direction: with axis (1, 0), (3,
// 4) has l = 3 and becomes (3, -4). A move leaves directions alone.
void XformDir(double* x, double* y) {
  if (x == nullptr || y == nullptr) return;
  // Both are read first, because *x is overwritten before *y is computed.
  const double dx = *x, dy = *y;
  switch (gXform.kind) {
    case kXformRotate:
      *x = dx * gXform.rotCos - dy * gXform.rotSin;
      *y = dy * gXform.rotCos + dx * gXform.rotSin;
      break;
    case kXformMirror: {
      const Coord u = gXform.axisDir;
      const double l = dx * u.x + dy * u.y;
      *x = 2.0 * l * u.x - dx;
      *y = 2.0 * l * u.y - dy;
      break;
    }
    default: break;
  }
}

void XformCoord(Coord* pt) {
  if (pt == nullptr) return;
  if (gXform.kind == kXformMove || gXform.kind == kXformStretch) {
    pt->x += gXform.vector.x;
    pt->y += gXform.vector.y;
    return;
  }
  if (gXform.kind != kXformRotate && gXform.kind != kXformMirror) return;
  Coord d{pt->x - gXform.centre.x, pt->y - gXform.centre.y};
  XformDir(&d.x, &d.y);
  pt->x = gXform.centre.x + d.x;
  pt->y = gXform.centre.y + d.y;
}

void RotateAngle(double* a) {
  if (a == nullptr) return;
  *a += gXform.rotAngle;
  if (*a > kTwoPi) *a -= kTwoPi;
}

// With the axis at 0, an angle of pi/2 gives -pi/2 and is wrapped to 3pi/2.
void MirrorAngle(double* a) {
  if (a == nullptr) return;
  *a = 2.0 * gXform.axisAngle - *a;
  if (*a < 0.0) *a += kTwoPi;
  for (int k = 0; k < 2; ++k) {
    if (*a > kTwoPi) *a -= kTwoPi;
  }
}

void XformNote(Note* note) {
  if (note == nullptr) return;
  if (gXform.kind == kXformMirror) {
    // The start moves to the far end of the text, along the old angle, before that angle changes.
    // With the added pi the text then runs back over its mirrored place: for a vertical axis,
    // angle 0 becomes 2pi and still reads left to right.
    const double w = note->width * CurDrawScale().factor;
    note->pos.x += w * std::cos(note->angle);
    note->pos.y += w * std::sin(note->angle);
    note->angle = 2.0 * gXform.axisAngle - note->angle + kPi;
    if (note->angle < 0.0) note->angle += kTwoPi;
  } else if (gXform.kind == kXformRotate) {
    note->angle += gXform.rotAngle;
  }
  for (int k = 0; k < 2; ++k) {
    if (note->angle > kTwoPi) note->angle -= kTwoPi;
  }
  XformCoord(&note->pos);
}

void XformUprightAngle(Note* note) {
  if (note == nullptr) return;
  double a = note->angle;
  switch (gXform.kind) {
    case kXformMove: return;
    case kXformRotate: a += gXform.rotAngle; break;
    case kXformMirror:
      a = 2.0 * gXform.axisAngle - a;
      if (a < 0.0) a += kTwoPi;
      break;
    default: break;
  }
  if (a > kTwoPi) a -= kTwoPi;
  constexpr double kEps = 0.0001;
  // Turns text that would read upside down by half a turn. The tolerance sits on the upper side of
  // both limits, so 90 degrees stays and 270 becomes 450, then 90.
  if (a > kPi / 2.0 + kEps && a < 3.0 * kPi / 2.0 + kEps) {
    a += kPi;
    if (a > kTwoPi) a -= kTwoPi;
  }
  note->angle = a;
}

void XformNoteAt(int32_t noteInd) {
  if (!IsInElemTable(kNoteType, noteInd)) return;
  Note n;
  std::memcpy(&n, GetNoteRec(noteInd), sizeof n);
  if (n.head.state <= 0) return;
  // The new position goes into p, and n.pos keeps the old one until SetNoteUpright gets both n and
  // p.
  Coord p = n.pos;
  XformCoord(&p);
  double a = n.angle;
  if (gXform.kind == kXformRotate) RotateAngle(&a);
  else if (gXform.kind == kXformMirror) MirrorAngle(&a);
  SetNoteUpright(&n, p, WrapAng2Pi(a));
  PutNoteRec(noteInd, &n);
}

void OffsetLabelParts(int32_t labelInd, Coord offset, bool moveAnchor, bool moveText) {
  if (!IsInElemTable(kLabelType, labelInd)) return;
  Label l;
  std::memcpy(&l, GetLabelRec(labelInd), sizeof l);
  auto add = [&](Coord* p) {
    p->x += offset.x;
    p->y += offset.y;
  };
  if (moveAnchor) add(&l.pointerPt1);
  // Elbow, second pointer point and text position shift together, so their arrangement holds while
  // the anchor may stay.
  if (moveText) {
    add(&l.elbow);
    add(&l.pointerPt2);
    add(&l.pos);
  }
  PutLabelRec(labelInd, &l);
}

bool& CopyConvFlag() { return gCopyConv; }



// Cuts at the first digit, or after 8 characters if none comes earlier, and drops a hyphen just
// before the digit: "Wall-12" becomes "Wall", and "12" becomes empty.
void TextBeforeDigit(char* text) {
  if (text == nullptr) return;
  size_t i = 0;
  while (text[i] != 0 && i < 8 && !(text[i] >= '0' && text[i] <= '9')) ++i;
  if (text[i] == 0) return;  // shorter than the cut, no digit: nothing to cut
  if (i > 0 && text[i] >= '0' && text[i] <= '9' && text[i - 1] == '-') --i;
  text[i] = 0;
}
