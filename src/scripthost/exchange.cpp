/*
 * Converts a drawing file by running a hooked converter against a table of entry procedures, once
 * per pass. A conversion begins the exchange, makes a 2D pass, then at most one 3D pass that
 * yields either bodies or QZL text, and ends the exchange. For each pass the table is filled anew,
 * and during the pass the converter hands the drawing's entities to its entries, which flatten
 * them for the 2D receivers, build bodies or write text. The hooks must be set before a conversion
 * starts. The message procedures, the 2D collector and the text writer are opened around a pass
 * and closed after it.
 */
#include "scripthost/exchange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/body_builder.h"
#include "scripthost/collector_2d.h"
#include "scripthost/gen_items.h"
#include "scripthost/host_attrs.h"
#include "scripthost/part_receivers.h"
#include "scripthost/polygon_check.h"
#include "scripthost/prim_items.h"
#include "scripthost/prism_body.h"
#include "scripthost/qzl_text_writer.h"
#include "scripthost/symbol_2d.h"
#include "scripthost/wall_slots.h"

namespace {

// The message list, and the items shown during a pass: one for the 2D pass, one shared by the
// bodies and text passes.
constexpr int16_t kMessageList = 2000;
constexpr int16_t kMessage2D = 80;
constexpr int16_t kMessage3D = 81;
// The tolerance in drawing units for coinciding points, a closed spline and equal band widths.
constexpr double kSameEps = 0.00001;
// A point list longer than this is no drawing entity: refused before anything is allocated for it.
constexpr int32_t kMaxConvPoints = 1000000;

// A null pointer here is allowed and tested at each call. Only a missing ExchBegin makes a
// conversion fail; the other missing hooks count as success or are passed over.
ExchangeHooks gHooks{};

// Folds a non-zero result of a receiver or hook, positive or negative, into kFail, so the original
// error number is lost here.
int16_t Mapped(int16_t r) { return r != 0 ? kFail : 0; }

// A 3D point of the drawing transformed and projected by the collector's view.
Coord Flat(const Transf* tr, double x, double y, double z) {
  // The order matters: the projection takes coordinates already transformed. It also relies on the
  // view that RunPass pushed for the 2D pass.
  TransfCoord3D(tr, &x, &y, &z);
  Coord c{};
  ProjectPoint2D(x, y, z, &c.x, &c.y);
  return c;
}

// Compares the sum of both differences, not each one: offsets of 0.000004 and 0.000005 make
// 0.000009 and count as the same point, while 0.000006 in both makes 0.000012 and does not.
bool Same(Coord a, Coord b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < kSameEps; }

// Takes points already flattened. Without a receiver the line is dropped and the conversion goes
// on.
int16_t Line2D(int16_t pen, int16_t lineType, Coord a, Coord b) {
  const PartReceivers& r = GetPartReceivers();
  return r.AddLine2D != nullptr ? Mapped(r.AddLine2D(pen, lineType, 0, a, b)) : 0;
}

int16_t Fill2D(int16_t fillPen, int16_t fill, const std::vector<Coord>& pts) {
  const PartReceivers& r = GetPartReceivers();
  // No fill pen, fewer than three points or no receiver means there is nothing to fill, which is
  // success and not an error, so callers can go on to draw the edges.
  if (fillPen <= 0 || pts.size() < 3 || r.AddFill2D == nullptr) return 0;
  return Mapped(r.AddFill2D(fillPen, fill, static_cast<int32_t>(pts.size()), pts.data()));
}

// ---- The 2D pass: the drawing's entities flattened into 2D records ----

int16_t Vertex2D(const Transf* tr, double x, double y, double z, BodyBuildState*) {
  // Goes to the collector rather than to a receiver, and hands over the untransformed point
  // together with its transformation.
  return Collect2DVertex(0, tr, x, y, z, nullptr);
}

// Vertices are numbered from 1 within the body, as in the bodies pass.
int16_t Edge2D(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status, BodyBuildState*) {
  // The collector counts vertices from 0, so an edge from 1 to 2 is passed as 0 to 1. The polygon
  // numbers go through unchanged.
  return Collect2DEdge(pen, 0, from - 1, to - 1, pgon1, pgon2, status, 0);
}

int16_t Line2DEntry(int16_t, int16_t pen, int16_t lineType, double x1, double y1, double z1, double x2, double y2,
                    double z2, const Transf* tr, BodyBuildState*) {
  return Line2D(pen, lineType, Flat(tr, x1, y1, z1), Flat(tr, x2, y2, z2));
}

// Three- and four-point faces: the fill first, then every edge not marked hidden. A four-point face
// that projects to a line is that line.
int16_t Face2D(int16_t pen, int16_t, int16_t fillPen, int16_t fill, int32_t n, const Coord3D* points, uint16_t hidden,
               const Transf* tr, BodyBuildState*) {
  // The table uses this one procedure for both its three-point and four-point face entries, so n
  // alone tells them apart and any other count is refused.
  if (points == nullptr || (n != 3 && n != 4)) return kFail;
  std::vector<Coord> p;
  for (int32_t i = 0; i < n; ++i) p.push_back(Flat(tr, points[i].x, points[i].y, points[i].z));
  if (n == 4) {
    // Points that project to (0,0), (5,0), (5,0), (0,0), as those of an upright face do from
    // above, give the single line (0,0) to (5,0). The next test catches the same collapse started
    // one corner later. Neither fill nor hidden bits play a part on this path.
    if (Same(p[0], p[3]) && Same(p[1], p[2])) return Line2D(pen, 0, p[0], p[1]);
    if (Same(p[0], p[1]) && Same(p[2], p[3])) return Line2D(pen, 0, p[1], p[2]);
  }
  if (Fill2D(fillPen, fill, p) != 0) return kFail;
  for (int32_t i = 0; i < n; ++i) {
    // Bit i belongs to the edge from point i to the next one. With four points, bit 3 is the
    // closing edge from the last point back to the first.
    if ((hidden & (1u << i)) != 0) continue;
    if (Line2D(pen, 0, p[static_cast<size_t>(i)], p[static_cast<size_t>((i + 1) % n)]) != 0) return kFail;
  }
  return 0;
}

int16_t PolyFill2D(int16_t fillPen, int16_t fill, int32_t n, const Coord3D* points, const Transf* tr) {
  // A negative count must be stopped here, since the cast for reserve would turn it into a huge
  // size. Counts of 0 to 2 pass and end as an empty fill.
  if (points == nullptr || n < 0 || n > kMaxConvPoints) return kFail;
  std::vector<Coord> p;
  p.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) p.push_back(Flat(tr, points[i].x, points[i].y, points[i].z));
  return Fill2D(fillPen, fill, p);
}

// Arcs and circles about (cx, cy) of the drawing: the arc and circle routines of the symbol
// callbacks under the transformation moved there.
Transf MovedTo(const Transf* tr, double cx, double cy) {
  // A null transformation stands for the identity. The empty Transf has a zero matrix, so its
  // diagonal has to be set before use.
  Transf t = tr != nullptr ? *tr : Transf{};
  if (tr == nullptr) {
    t.m11 = t.m22 = t.m33 = 1.0;
  }
  double x = cx, y = cy, z = 0.0;
  // The centre goes through the whole given transformation and then replaces the translation,
  // while the matrix part stays. With a pure shift of (10, 0), the centre (2, 3) gives a
  // translation of (12, 3).
  TransfCoord3D(tr, &x, &y, &z);
  t.tx = x;
  t.ty = y;
  t.tz = z;
  t.status = 0;
  return t;
}

int16_t Arc2D(int16_t mode, int16_t pen, int16_t, int16_t lineType, int32_t, double cx, double cy, double r,
              double start, double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  // DrawArc2 takes no centre, so the centre is moved into the transformation; radius and angles
  // stay as given.
  const Transf t = MovedTo(tr, cx, cy);
  return DrawArc2(mode, pen, lineType, 0, r, start, end, segments, &t, st);
}

int16_t Circle2D(int16_t mode, int16_t pen, int16_t, int16_t lineType, int32_t, double r, int16_t segments,
                 const Transf* tr, BodyBuildState* st) {
  // This entry brings no centre: the circle lies about the origin of the given transformation, so
  // nothing has to be moved.
  return DrawCircle2(mode, pen, lineType, 0, r, segments, tr, st);
}

int16_t CylinderBase2D(int16_t mode, int16_t pen, int16_t, double, double r, int16_t segments, const Transf* tr,
                       BodyBuildState* st) {
  // The height is ignored, and only the base circle is drawn.
  return DrawCircle2(mode, pen, 0, 0, r, segments, tr, st);
}

// A spline of the drawing through its projected points: closed when its last point is its first
// (dropped then); a point's handles run along the line from its neighbour before to the one after,
// a third of its chords long, and an open end's towards its tangent point.
int16_t Spline2D(int16_t pen, int32_t n, const Coord3D* points, Coord3D startTangent, Coord3D endTangent,
                 const Transf* tr) {
  if (points == nullptr || n < 2 || n > kMaxConvPoints) return kFail;
  // Tested on the given 3D points, before projection, so a curve whose ends merely lie above one
  // another stays open.
  const bool closed = std::fabs(points[0].x - points[n - 1].x) < kSameEps &&
                      std::fabs(points[0].y - points[n - 1].y) < kSameEps &&
                      std::fabs(points[0].z - points[n - 1].z) < kSameEps;
  std::vector<Coord> p;
  for (int32_t i = 0; i < (closed ? n - 1 : n); ++i) {
    const Coord c = Flat(tr, points[i].x, points[i].y, points[i].z);
    // Neighbours that fall together once projected are merged; a chord of no length would give a
    // handle neither length nor direction.
    if (p.empty() || !Same(p.back(), c)) p.push_back(c);
  }
  const size_t m = p.size();
  // A curve running straight along the viewing direction shrinks to one point and is refused here,
  // as is a closed one with only two points given.
  if (m < 2) return kFail;
  auto dist = [](Coord a, Coord b) { return std::hypot(b.x - a.x, b.y - a.y); };
  auto dir = [](Coord a, Coord b) { return std::atan2(b.y - a.y, b.x - a.x); };
  std::vector<Spline2DPoint> sp(m);
  for (size_t i = 0; i < m; ++i) {
    const bool first = i == 0, last = i + 1 == m;
    // A closed curve wraps round to its other end. At an open end the missing neighbour is the
    // point itself, which makes that chord 0 until the branches below replace it.
    const Coord prev = first ? (closed ? p[m - 1] : p[i]) : p[i - 1];
    const Coord next = last ? (closed ? p[0] : p[i]) : p[i + 1];
    Spline2DPoint& q = sp[i];
    q.pt = p[i];
    // For the points (0,0), (3,0), (3,6) the middle one gets lengths 1 and 2 and the direction
    // from (0,0) to (3,6), about 63.4 degrees.
    q.lenIn = dist(prev, p[i]) / 3.0;
    q.lenOut = dist(p[i], next) / 3.0;
    if (!closed && first) {
      // The tangent is a point, not a vector, so it is flattened like the others before the
      // direction is taken. The tangents of a closed curve are not used.
      q.angle = dir(p[0], Flat(tr, startTangent.x, startTangent.y, startTangent.z));
      q.lenIn = q.lenOut;
    } else if (!closed && last) {
      q.angle = dir(p[i], Flat(tr, endTangent.x, endTangent.y, endTangent.z));
      q.lenOut = q.lenIn;
    } else {
      q.angle = dir(prev, next);
    }
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.AddSpline2D == nullptr) return 0;
  // The repeated end point has been dropped by now, so the closed flag is what tells the receiver
  // to join the last point to the first.
  return Mapped(r.AddSpline2D(pen, 0, static_cast<int32_t>(m), sp.data(), closed));
}

// A thick arc of the drawing seen from above: its arc.
int16_t ThickArc2D(int16_t mode, int16_t pen, int16_t, double cx, double cy, double, double r, double start,
                   double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  // Storage for the shifted transformation; it has to outlive the drawing call that uses the
  // returned pointer. The height is ignored.
  Transf moved{};
  return DrawArc2(mode, pen, 0, 0, r, start, end, segments, gen_items::ShiftedTransf(tr, cx, cy, &moved), st);
}

// A band between the radii r + w/2 and r - w/2 (not below 0) from start to end (radians, about the
// transformation's origin): filled first when the fill pen is positive; with one width its two arcs
// and two end lines, with a width that changes from end to end its edges as chords.
int16_t WideArc2D(int16_t mode, int16_t pen, int16_t, int16_t fillPen, double cx, double cy, double, double r,
                  double start, double end, double w1, double w2, int16_t segments, const Transf* given,
                  BodyBuildState* st) {
  // One sum tests all seven values, because a NaN or an infinity in any of them carries through
  // the additions. Such a band is skipped with 0, so the rest of the drawing still converts.
  if (!std::isfinite(cx + cy + r + start + end + w1 + w2)) return 0;
  Transf moved{};
  const Transf* tr = gen_items::ShiftedTransf(given, cx, cy, &moved);
  // Makes the sweep run forward: from 270 to 90 degrees becomes 270 to 450, half a turn. One turn
  // is added at most.
  if (start > end) end += 2.0 * 3.14159265358979323846;
  // At least three chords, so n is never 0 in the division below; the upper bound limits the point
  // lists, which hold n + 1 points each.
  const int32_t n = std::clamp<int32_t>(segments, 3, kMaxChordSegments);
  auto at = [&](double radius, double a) {
    double x = radius * std::cos(a), y = radius * std::sin(a), z = 0.0;
    TransfCoord3D(tr, &x, &y, &z);
    return Coord{x, y};
  };
  std::vector<Coord> outer, inner;
  for (int32_t i = 0; i <= n; ++i) {
    // Angle and width change evenly along the band. With r 10, widths 2 to 4 and n 4, step 2 has t
    // 0.5 and width 3, so the radii are 11.5 and 8.5.
    const double t = static_cast<double>(i) / n, a = start + (end - start) * t, w = w1 + (w2 - w1) * t;
    outer.push_back(at(r + w / 2.0, a));
    // A band wider than twice its radius would give a negative inner radius and put the point on
    // the far side of the centre; 0 keeps it at the centre.
    inner.push_back(at(std::max(0.0, r - w / 2.0), a));
  }
  if (fillPen > 0) {
    // Out along the outer edge and back along the inner one in reverse. Appended in its own order,
    // the inner edge would make the outline cross itself.
    std::vector<Coord> band(outer);
    band.insert(band.end(), inner.rbegin(), inner.rend());
    if (Fill2D(fillPen, 0, band) != 0) return kFail;
  }
  // Only a constant width has edges of constant radius, which DrawArc2 can draw. An inner radius
  // of 0 or less has no arc.
  if (std::fabs(w1 - w2) < kSameEps) {
    if (DrawArc2(mode, pen, 0, 0, r + w1 / 2.0, start, end, segments, tr, st) != 0) return kFail;
    if (r - w1 / 2.0 > 0.0 && DrawArc2(mode, pen, 0, 0, r - w1 / 2.0, start, end, segments, tr, st) != 0) {
      return kFail;
    }
  } else {
    // The radius changes along a tapering edge, so the points computed above are joined by
    // straight lines. Both lists have the same length, so one index serves both.
    for (size_t i = 0; i + 1 < outer.size(); ++i) {
      if (Line2D(pen, 0, outer[i], outer[i + 1]) != 0 || Line2D(pen, 0, inner[i], inner[i + 1]) != 0) return kFail;
    }
  }
  // The end lines close the band in both cases, at the first and last angle.
  if (Line2D(pen, 0, inner.front(), outer.front()) != 0 || Line2D(pen, 0, inner.back(), outer.back()) != 0) {
    return kFail;
  }
  return 0;
}

// A text at a point of the drawing with its own angle: the point projected like every other, the
// angle turned with the transformation, whose mirroring mirrors the anchor too (scripthost/
// symbol_2d.h DrawText2).
int16_t Text2D(int16_t pen, const char* text, double x, double y, double z, double angle, const Transf* tr) {
  if (text == nullptr) return 0;
  const Coord at = Flat(tr, x, y, z);
  // MovedTo serves here to get a usable matrix even when the transformation is null; the
  // translation it sets is replaced below.
  Transf turned = MovedTo(tr, 0.0, 0.0);
  // The assignments overwrite m11 and m21 before m12 and m22 are computed from them, so the
  // unturned values are kept in a copy.
  const Transf t = turned;
  const double c = std::cos(angle), s = std::sin(angle);
  // The text's own angle is applied first, then the drawing's matrix. For the identity and 90
  // degrees, m11 becomes 0, m21 1, m12 -1 and m22 0, so the text runs upwards.
  turned.m11 = t.m11 * c + t.m12 * s;
  turned.m21 = t.m21 * c + t.m22 * s;
  turned.m12 = -t.m11 * s + t.m12 * c;
  turned.m22 = -t.m21 * s + t.m22 * c;
  // The point is already transformed and projected, so it becomes the translation itself and the
  // text is drawn at 0, 0, 0. Passing x, y and z on would transform them twice.
  turned.tx = at.x;
  turned.ty = at.y;
  turned.tz = 0.0;
  return DrawText2(0, pen, 0, text, 0.0, 0.0, 0.0, 0, &turned, nullptr);
}

// The prism of the drawing: its outline through the polygon core, framed.
int16_t Prism2D(int16_t, int16_t mode, int16_t pen, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                int32_t n, double* x, double* y, double*, int16_t*, int16_t* status, const int16_t*, int16_t, double,
                double, double, double, double, const Transf* tr, BodyBuildState* st) {
  // Only the outline and its statuses are used; the levels, the height and the materials have no
  // part in the plan.
  return DrawPoly2(mode, pen, 0, 0, 1 | 4, 0, n, x, y, nullptr, status, tr, st);
}

int16_t Begin2DDrawing() {
  const PartReceivers& r = GetPartReceivers();
  return r.BeginOutputDrawing != nullptr ? Mapped(r.BeginOutputDrawing()) : 0;
}

int16_t OutputExtentEntry(double x1, double y1, double x2, double y2) { return OutputExtent(x1, y1, x2, y2); }

// ---- The bodies and text passes of the conversion into parts ----

int16_t NoPartBegin() { return 0; }

int16_t SaveBodiesPart(const char* name) {
  // The null text marks the difference from SaveTextPart, which hands its text to the same hook.
  return gHooks.SaveOutputPart3D != nullptr ? Mapped(gHooks.SaveOutputPart3D(name, nullptr)) : 0;
}

int16_t ResetTextPart() {
  ResetQZLText();
  return 0;
}

int16_t SaveTextPart(const char* name) {
  // The text is taken before the failure test so that this procedure owns the handle on either
  // path and can dispose of it. A failed text is not saved.
  tb::Handle text = TakeQZLText();
  int16_t r = 0;
  if (QZLTextFailed()) r = kFail;
  else if (gHooks.SaveOutputPart3D != nullptr) r = Mapped(gHooks.SaveOutputPart3D(name, text));
  // Disposed of after the hook returns, so the hook must not keep the handle.
  if (text != nullptr) DisposeHdl(text);
  return r;
}

// ---- The text pass: writers of QZL 3D text under the table's entry types ----

int16_t TextReset(BodyBuildState* st) {
  ResetQZLBody(st);
  return 0;
}

// Writes out the body gathered since TextReset; the flush argument of the table entry is not
// needed for text.
int16_t TextFlush(BodyBuildState* st, int32_t) { return PutQZLBody(st); }

int16_t TextPgon(int16_t pen, int16_t material, int16_t, int32_t n, const int32_t* edges, int32_t vect, int16_t status,
                 int16_t, BodyBuildState* st) {
  return QZLTextPgon(pen, material, n, edges, vect, status, st);
}

int16_t TextLine(int16_t, int16_t pen, int16_t, double x1, double y1, double z1, double x2, double y2, double z2,
                 const Transf* tr, BodyBuildState*) {
  return QZLTextLine(pen, Coord3D{x1, y1, z1}, Coord3D{x2, y2, z2}, tr);
}

int16_t TextFace(int16_t pen, int16_t material, int16_t, int16_t, int32_t n, const Coord3D* points, uint16_t hidden,
                 const Transf* tr, BodyBuildState* st) {
  if (points == nullptr) return kFail;
  if (n == 3) return QZLTextFace3(pen, material, points, hidden, tr, st);
  if (n == 4) return QZLTextFace4(pen, material, points, false, hidden, tr, st);
  return kFail;
}

int16_t TextArc(int16_t, int16_t pen, int16_t material, int16_t, int32_t, double cx, double cy, double r, double start,
                double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  return QZLTextArc(pen, material, cx, cy, r, start, end, segments, tr, st);
}

int16_t TextCircle(int16_t, int16_t pen, int16_t material, int16_t, int32_t, double r, int16_t segments,
                   const Transf* tr, BodyBuildState* st) {
  return QZLTextCircle(pen, material, r, segments, tr, st);
}

int16_t TextCylinder(int16_t, int16_t pen, int16_t material, double h, double r, int16_t segments, const Transf* tr,
                     BodyBuildState* st) {
  return QZLTextCylinder(pen, material, h, r, segments, tr, st);
}

// The bodies pass's faces and arcs: the body generators, with the four-point face split when it is
// not plane (the table's face entry carries no keep-whole flag).
int16_t BodyFace(int16_t pen, int16_t material, int16_t, int16_t, int32_t n, const Coord3D* points, uint16_t hidden,
                 const Transf* tr, BodyBuildState* st) {
  if (points == nullptr) return kFail;
  if (n == 3) return MakeTriFace(0, pen, material, points, hidden, tr, st);
  if (n == 4) return MakeQuadFace(0, pen, material, points, false, hidden, tr, st);
  return kFail;
}

int16_t BodyWideArc(int16_t, int16_t pen, int16_t material, int16_t, double cx, double cy, double h, double r,
                    double start, double end, double w1, double w2, int16_t segments, const Transf* tr,
                    BodyBuildState* st) {
  // The mode and the fill pen of the table entry are dropped, as the generator takes neither.
  return MakeWideArc(pen, material, cx, cy, h, r, start, end, w1, w2, segments, tr, st);
}

int16_t TextThickArc(int16_t, int16_t pen, int16_t material, double cx, double cy, double h, double r, double start,
                     double end, int16_t segments, const Transf* tr, BodyBuildState* st) {
  return QZLTextThickArc(pen, material, cx, cy, h, r, start, end, segments, tr, st);
}

int16_t TextWideArc(int16_t, int16_t pen, int16_t material, int16_t, double cx, double cy, double h, double r,
                    double start, double end, double w1, double w2, int16_t segments, const Transf* tr,
                    BodyBuildState* st) {
  return QZLTextWideArc(pen, material, cx, cy, h, r, start, end, w1, w2, segments, tr, st);
}

// The prism of the drawing: its points, their levels and statuses, and its height (the first value, as
// PRISM hands it to the prism generator).
int16_t TextPrism(int16_t, int16_t, int16_t pen, int16_t m1, int16_t m2, int16_t m3, int16_t, int16_t, int16_t,
                  int16_t, int32_t n, double* x, double* y, double* z, int16_t*, int16_t* status, const int16_t*,
                  int16_t, double h, double, double, double, double, const Transf* tr, BodyBuildState* st) {
  // The writer takes the three materials as one array, in the order in which the entry receives
  // them.
  const int16_t materials[3] = {m1, m2, m3};
  return QZLTextPrism(pen, materials, n, x, y, z, status, h, tr, st);
}

// ---- The passes ----

bool Settings(bool toParts, ConvSettings* s) {
  *s = ConvSettings{};
  // Without the hook the settings keep their initial values and the result is false.
  return gHooks.GetConvSettings != nullptr && gHooks.GetConvSettings(toParts, s);
}

void Message(int16_t item, char (&text)[256]) {
  text[0] = 0;
  // Emptied again on failure, in case the call left something behind. The last byte is then set to
  // 0, so the text ends within the array whatever was copied.
  if (!HostGetIndStr(text, kMessageList, item)) text[0] = 0;
  text[sizeof text - 1] = 0;
}

int16_t RunPass(ConvPass pass, bool toParts, const ConvSettings& settings) {
  // The table lives in this frame, which lasts until the converter has returned.
  QZLConvTable table;
  FillConvTable(&table, pass, toParts, settings);
  int16_t r = gHooks.ExchSetTable != nullptr ? gHooks.ExchSetTable(&table) : 0;
  // Nothing has been opened yet, so this return has nothing to undo; the later ones must clear the
  // message procedures.
  if (r != 0) return r;
  char text[256];
  Message(pass == ConvPass::k2D ? kMessage2D : kMessage3D, text);
  SetBuildMsgProcs(nullptr, nullptr);
  if (pass == ConvPass::k2D) {
    // The vertex and edge entries collect into a plan-view collection of their own.
    if (PushCollector2D(kViewPlan) != 0) {
      ClearBuildMsgProcs();
      return kFail;
    }
    r = gHooks.ExchConvert != nullptr ? gHooks.ExchConvert(text) : 0;
    // Reached whatever the converter returned, so the pushed collection does not stay on top for
    // later 2D work.
    PopCollector2D();
  } else if (pass == ConvPass::kText) {
    if (BeginQZLText() == 0) r = gHooks.ExchConvert != nullptr ? gHooks.ExchConvert(text) : 0;
    else r = kFail;
    // Called even when BeginQZLText failed, so it has to cope with a text that was never begun.
    EndQZLText();
  } else {
    r = gHooks.ExchConvert != nullptr ? gHooks.ExchConvert(text) : 0;
  }
  ClearBuildMsgProcs();
  return r;
}

int16_t Convert(const tb::FSSpec* fileRef, bool commandFlag, bool toParts) {
  ConvSettings settings;
  // The result is ignored: a conversion without settings from the hook runs on the initial values.
  Settings(toParts, &settings);
  // Done once per conversion and not per pass, so both passes share one count.
  ResetGenMatCounter();
  int16_t r = gHooks.ExchBegin != nullptr ? gHooks.ExchBegin(fileRef, commandFlag, settings.setting1, settings.setting2)
                                          : kFail;
  // The 2D pass comes first in either kind of conversion, and a failure in it leaves out the 3D
  // pass.
  if (r == 0) r = RunPass(ConvPass::k2D, toParts, settings);
  if (r == 0) {
    // Both stay false when only the 2D pass is wanted. For parts, passBits 6 gives bodies because
    // bit 2 is tested before bit 4, 5 gives the 2D pass alone, and so does 0.
    bool bodies = false, text = false;
    if (toParts) {
      // The first set bit decides.
      if ((settings.passBits & 1) != 0) {
      } else if ((settings.passBits & 2) != 0) {
        bodies = true;
      } else if ((settings.passBits & 4) != 0) {
        text = true;
      }
    } else {
      // Outside parts exactly one 3D pass follows, since the two flags are opposites.
      bodies = settings.bodiesPass;
      text = !settings.bodiesPass;
    }
    if (bodies) r = RunPass(ConvPass::kBodies, toParts, settings);
    else if (text) r = RunPass(ConvPass::kText, toParts, settings);
  }
  // Runs after a failure too, even one of ExchBegin, so the hook must accept an exchange that did
  // not start. The result of the passes is kept.
  if (gHooks.ExchEnd != nullptr) gHooks.ExchEnd();
  return r;
}

}  // namespace

// The hooks are copied, so the caller's structure need not live on; null empties them all.
void SetExchangeHooks(const ExchangeHooks* hooks) { gHooks = hooks != nullptr ? *hooks : ExchangeHooks{}; }

const ExchangeHooks& GetExchangeHooks() { return gHooks; }

void FillConvTable(QZLConvTable* table, ConvPass pass, bool toParts, const ConvSettings& settings) {
  // Entries a pass does not set stay null, which is how the converter can tell that the pass takes
  // no such entity; nothing is left over from the pass before.
  std::memset(table, 0, sizeof *table);
  table->ConvIs3D = pass == ConvPass::k2D ? 0 : 1;
  table->ConvTextFrames = toParts ? settings.framedText : 0;
  table->ConvSetting1 = settings.setting1;
  table->ConvSetting2 = settings.setting2;
  // Left null when the settings do not ask for matching.
  if (settings.matchMaterials) table->ConvNearestMaterial = ConvNearestMaterial;
  table->ConvMesh = GenConvMesh;
  switch (pass) {
    case ConvPass::k2D:
      // The layer, placement, group and part entries exist only when parts are written. A plain
      // conversion leaves them null.
      if (toParts) {
        table->ConvDrawingInfo = OutputDrawingInfo;
        table->ConvExtent = OutputExtentEntry;
        table->ConvClearLayers = ConvClearLayers;
        table->ConvLayerByName = ConvLayerByName;
        table->ConvOutputBegin = OutputBegin;
        table->ConvOutputEnd = OutputEnd;
        table->ConvPartBegin = OutputPartBegin;
        table->ConvPartEnd = OutputPartEnd;
        table->ConvPlacePart = OutputPlacePart;
        table->ConvGroupBegin = OutputGroupBegin;
        table->ConvGroupEnd = OutputGroupEnd;
        if (settings.framedText != 0) table->ConvFramedText = Text2D;
      }
      table->ConvLineTypeByName = ConvLineTypeByName;
      table->ConvSolidFill = ConvSolidFill;
      table->ConvBodyReset = ResetBody2D;
      table->ConvBodyFlush = FlushBody2D;
      // Vertices, edges and hotspots go to the collector, while lines, fills and splines go
      // straight to the receivers.
      table->ConvVertex = Vertex2D;
      table->ConvEdge = Edge2D;
      table->ConvHotspot = Collect2DHotspot;
      table->ConvLine = Line2DEntry;
      table->ConvTriFace = Face2D;
      table->ConvQuadFace = Face2D;
      table->ConvPolyFill = PolyFill2D;
      table->ConvArc = Arc2D;
      table->ConvCircle = Circle2D;
      table->ConvText = Text2D;
      table->ConvCylinder = CylinderBase2D;
      table->ConvThickArc = ThickArc2D;
      table->ConvSpline = Spline2D;
      table->ConvWideArc = WideArc2D;
      table->ConvPrism = Prism2D;
      table->ConvDrawingBegin = Begin2DDrawing;
      break;
    case ConvPass::kBodies:
      if (toParts) {
        // Bodies need no preparation per part; the work is done at the part's end, where they are
        // saved.
        table->ConvPartBegin = NoPartBegin;
        table->ConvPartEnd = SaveBodiesPart;
      }
      table->ConvBodyBegin = BeginBody3D;
      table->ConvBodyEnd = EndBody3D;
      table->ConvBodyReset = ResetBody3D;
      table->ConvBodyFlush = FlushBody3D;
      table->ConvPolyCheck = CheckPolygon;
      table->ConvVertex = PutVert;
      table->ConvVector = PutVect;
      table->ConvEdge = PutEdge;
      table->ConvPolygon = PutPgon;
      table->ConvLine = MakeLin;
      table->ConvArc = MakeArc;
      table->ConvCircle = MakeCircle3D;
      table->ConvCylinder = MakeCylind;
      table->ConvTriFace = BodyFace;
      table->ConvQuadFace = BodyFace;
      table->ConvThickArc = MakeThickArc;
      table->ConvWideArc = BodyWideArc;
      table->ConvPrism = MakePrism;
      break;
    case ConvPass::kText:
      if (toParts) {
        table->ConvPartBegin = ResetTextPart;
        table->ConvPartEnd = SaveTextPart;
      }
      // Beginning and ending a body are shared with the bodies pass; only resetting and flushing
      // differ, as they write text instead.
      table->ConvBodyBegin = BeginBody3D;
      table->ConvBodyEnd = EndBody3D;
      table->ConvBodyReset = TextReset;
      table->ConvBodyFlush = TextFlush;
      table->ConvPolyCheck = CheckPolygon;
      table->ConvVertex = QZLTextVert;
      table->ConvEdge = QZLTextEdge;
      table->ConvPolygon = TextPgon;
      table->ConvLine = TextLine;
      table->ConvTriFace = TextFace;
      table->ConvQuadFace = TextFace;
      table->ConvArc = TextArc;
      table->ConvCircle = TextCircle;
      table->ConvCylinder = TextCylinder;
      table->ConvThickArc = TextThickArc;
      table->ConvWideArc = TextWideArc;
      table->ConvPrism = TextPrism;
      break;
  }
}

// Writes no parts, so the choice of 3D pass comes from bodiesPass and not from passBits.
int16_t ConvertDrawing(const tb::FSSpec* fileRef, bool commandFlag) { return Convert(fileRef, commandFlag, false); }

int16_t ConvertDrawingToParts(const tb::FSSpec* fileRef, bool commandFlag) {
  return Convert(fileRef, commandFlag, true);
}
