/*
 * Measures a placed object's or lamp's 2D box, asks for the corner opposite the click, and scales
 * and moves the element to span the two points. The measuring is done in the element's own frame,
 * where the box lies along the axes, and the resulting shift is turned back to the plan.
 * ResizeLibElemToBox stores a record only after the fit has succeeded.
 */
#include "tools/object_tool_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/input_steps.h"

namespace {

constexpr double kEps = 0.0001;
// The point input kind of the rubber rectangle in the direction of RectDirection().
constexpr int16_t kKindRect = 8;

ElemTypeCode TypeOf(int16_t kind) { return kind == 3 ? kSymbType : kind == 4 ? kLightType : 0; }

// Indices start at 1. A kind other than 3 or 4 has type 0 and is refused before the table is
// asked.
bool ReadRec(int32_t ind, int16_t kind, Symb* out) {
  const ElemTypeCode type = TypeOf(kind);
  if (type == 0 || ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return true;
}

// p in the frame turned by the element's angle.
Coord ToLocal(const Coord& p, double angle) {
  // Turning by the negated angle lays the element's direction along the x axis.
  Coord out{};
  RotVect(&p, &out, std::sin(-angle), std::cos(-angle));
  return out;
}

}  // namespace

bool GetLibElemBox2D(int32_t ind, const Symb* rec, int16_t kind, Coord corners[4]) {
  Symb copy{};
  if (rec != nullptr) copy = *rec;
  else if (!ReadRec(ind, kind, &copy)) return false;
  return CalcVisObjCorners(ind, &copy, kind, corners);
}

bool InputLibElemBoxCorner(int32_t ind, int16_t kind, Coord from, Coord* corner) {
  Symb rec{};
  if (corner == nullptr || !ReadRec(ind, kind, &rec)) return false;
  RectDirection() = Coord{std::cos(rec.angle), std::sin(rec.angle)};
  PointInputKind() = kKindRect;
  Coord pt = from;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(from, &pt, SnapInfo{}, &snap, nullptr);
  // Both globals are put back before the result is looked at, so a cancel resets them too.
  PointInputKind() = 0;
  RectDirection() = Coord{1.0, 0.0};
  if (done == 0) return false;
  *corner = pt;
  return true;
}

bool FitSymbToBox(Symb* rec, int32_t ind, int16_t kind, Coord from, Coord corner) {
  if (rec == nullptr) return false;
  Coord c[4];
  if (!CalcVisObjCorners(ind, rec, kind, c)) return false;
  const double angle = rec->angle;
  const Coord a = ToLocal(from, angle), b = ToLocal(corner, angle);
  // Absolute values let the corner lie on any side of the start point.
  const double wantW = std::fabs(b.x - a.x), wantH = std::fabs(b.y - a.y);
  Coord lo = ToLocal(c[0], angle), hi = lo;
  for (const Coord& p : c) {
    const Coord q = ToLocal(p, angle);
    lo = Coord{std::min(lo.x, q.x), std::min(lo.y, q.y)};
    hi = Coord{std::max(hi.x, q.x), std::max(hi.y, q.y)};
  }
  const double haveW = hi.x - lo.x, haveH = hi.y - lo.y;
  // Keeps the divisions below away from zero, and refuses NaN sizes too.
  if (!(wantW > kEps && wantH > kEps && haveW > kEps && haveH > kEps)) return false;
  Symb fitted = *rec;
  // A box 2 wide that must span 3 turns a sizeX of 1 into 1.5.
  fitted.sizeX = rec->sizeX * wantW / haveW;
  fitted.sizeY = rec->sizeY * wantH / haveH;
  // The scaled box keeps its place relative to the position; the position moves it onto the points.
  if (!CalcVisObjCorners(ind, &fitted, kind, c)) return false;
  lo = ToLocal(c[0], angle);
  for (const Coord& p : c) {
    const Coord q = ToLocal(p, angle);
    lo = Coord{std::min(lo.x, q.x), std::min(lo.y, q.y)};
  }
  // The lower corner of the scaled box goes to the lower corner of the two points: with x values 5
  // and 1 and the box starting at 2, the shift is -1.
  const Coord shiftLocal{std::min(a.x, b.x) - lo.x, std::min(a.y, b.y) - lo.y};
  Coord shift{};
  RotVect(&shiftLocal, &shift, std::sin(angle), std::cos(angle));
  fitted.pos = Coord{fitted.pos.x + shift.x, fitted.pos.y + shift.y};
  *rec = fitted;
  return true;
}

bool ResizeLibElemToBox(int32_t ind, int16_t kind, Coord from, Coord corner) {
  Symb rec{};
  if (!ReadRec(ind, kind, &rec) || !FitSymbToBox(&rec, ind, kind, from, corner)) return false;
  UpdObjExtent(0, &rec, kind);
  PutSymbKindRec(ind, &rec, kind);
  return true;
}
