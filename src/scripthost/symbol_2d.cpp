/*
 * Turns 2D drawing commands into calls on the receivers that GetPartReceivers supplies. Apply
 * carries points through the transformation, and the shapes are then reduced to lines, arcs,
 * circles, fills, splines, text or pictures. A receiver that is not set counts as success, while a
 * nonzero answer from one becomes kFail. A negative determinant marks a mirroring transformation,
 * for which arc ends, sweep signs and text anchors have to be changed. Fill2DSymbolSlots enters
 * the routines in the host's callback table.
 */
#include "scripthost/symbol_2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/fail_code.h"
#include "base/text_styles.h"
#include "scripthost/collector_2d.h"
#include "scripthost/part_receivers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegToRad = 0.017453292519943295;
// Largest difference between the sizes of the x and y scales at which a circle is still handed on
// as a circle; beyond it the curve is drawn as chords.
constexpr double kScaleEps = 0.00001;
constexpr double kFullSweepEps = 0.001;
constexpr double kArcAngleEps = 0.00001;
// A point list longer than this is no symbol: refused before anything is allocated for it.
constexpr int32_t kMaxPoints2D = 1000000;

// Folds every nonzero receiver answer into kFail, so callers need to test for one failure value
// only.
int16_t Mapped(int16_t r) { return r != 0 ? kFail : 0; }

Coord Apply(const Transf* tr, double x, double y) {
  double z = 0.0;
  TransfCoord3D(tr, &x, &y, &z);
  return Coord{x, y};
}

// Compares the sum of the coordinate differences, not the straight distance: offsets of 3 and 4
// count as 7.
bool Same(Coord a, Coord b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < kSame2DEps; }

// Determinant of the part of the transformation that acts in the plane. A null transformation
// counts as the identity and gives 1.
double Det(const Transf* tr) { return tr == nullptr ? 1.0 : tr->m11 * tr->m22 - tr->m12 * tr->m21; }

// The x and y scales of the transformation; false when it cannot be split.
bool Scales(const Transf* tr, double* sx, double* sy) {
  // The two angles are required by DecompTransf3D but not used. When false comes back, the callers
  // draw nothing and report success.
  double a1 = 0.0, a2 = 0.0;
  *sx = *sy = 1.0;
  if (tr == nullptr) return true;
  return DecompTransf3D(tr, sx, sy, &a1, &a2) == 0;
}

int16_t Segs(int16_t segments) { return std::clamp<int16_t>(segments, 3, kMaxChordSegments); }

int16_t AddLine(int16_t pen, int16_t lineType, Coord a, Coord b) {
  const PartReceivers& r = GetPartReceivers();
  return r.AddLine2D != nullptr ? Mapped(r.AddLine2D(pen, lineType, 0, a, b)) : 0;
}

// The chords of an arc about the transformation's origin, from start over sweep.
int16_t AddChords(int16_t pen, int16_t lineType, double radius, double start, double sweep, int16_t segments,
                  const Transf* tr) {
  // The segment count is meant for a full turn, so an arc takes its share, rounded up: 36 segments
  // over a sweep of 1 radian give 5.73, hence 6 chords. At least one chord is drawn however small
  // the sweep.
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(Segs(segments) * std::fabs(sweep) / kTwoPi)));
  Coord prev = Apply(tr, radius * std::cos(start), radius * std::sin(start));
  for (int32_t i = 1; i <= n; ++i) {
    // Each angle is computed from the start and not added up, so rounding does not build up along
    // the arc. The points are transformed afterwards, which is what turns the circle into the
    // right ellipse under unequal scales.
    const double t = start + sweep * i / n;
    const Coord next = Apply(tr, radius * std::cos(t), radius * std::sin(t));
    if (AddLine(pen, lineType, prev, next) != 0) return kFail;
    prev = next;
  }
  return 0;
}

int16_t CircleRoutine(int16_t pen, int16_t lineType, int16_t fill, double radius, int16_t segments, const Transf* tr) {
  if (!std::isfinite(radius)) return 0;
  double sx = 1.0, sy = 1.0;
  if (!Scales(tr, &sx, &sy)) return 0;
  // Signs are ignored, so a plain mirroring still gives a true circle. The chord branch draws the
  // outline alone: fill is not passed on there, and segments matters nowhere else.
  if (std::fabs(std::fabs(sx) - std::fabs(sy)) > kScaleEps) {
    return AddChords(pen, lineType, radius, 0.0, kTwoPi, segments, tr);
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.AddCircle2D == nullptr) return 0;
  return Mapped(r.AddCircle2D(pen, lineType, fill, Apply(tr, 0.0, 0.0), radius * std::fabs(sx)));
}

int16_t ArcRoutine(int16_t pen, int16_t lineType, int16_t fill, double radius, double start, double end,
                   int16_t segments, const Transf* tr) {
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(radius)) return 0;
  // Angles are in radians, and one full turn is added when the end lies before the start: from 5
  // to 1 becomes 5 to 7.283, a sweep of 2.283.
  if (start > end) end += kTwoPi;
  // The two ends of a full turn coincide and could not tell it from an empty arc, so it is drawn
  // as a circle.
  if (std::fabs(end - start - kTwoPi) < kFullSweepEps) return CircleRoutine(pen, lineType, fill, radius, segments, tr);
  double sx = 1.0, sy = 1.0;
  if (!Scales(tr, &sx, &sy)) return 0;
  if (std::fabs(std::fabs(sx) - std::fabs(sy)) > kScaleEps) {
    return AddChords(pen, lineType, radius, start, end - start, segments, tr);
  }
  // The ends transformed as points of the circle: a rotation moves both angles, a mirroring one
  // reverses the arc's turn, so that its ends change places.
  Coord a = Apply(tr, radius * std::cos(start), radius * std::sin(start));
  Coord b = Apply(tr, radius * std::cos(end), radius * std::sin(end));
  if (Det(tr) < 0.0) std::swap(a, b);
  const PartReceivers& r = GetPartReceivers();
  if (r.AddArc2D == nullptr) return 0;
  return Mapped(r.AddArc2D(pen, lineType, fill, Apply(tr, 0.0, 0.0), a, b));
}

// A frame segment from a to b: an arc of the given sweep through both points, or a line.
int16_t AddSegment(int16_t pen, int16_t lineType, Coord a, Coord b, double sweep) {
  if (Same(a, b)) return 0;
  // The negated comparison also sends a NaN sweep to the straight line.
  if (!(std::fabs(sweep) >= kArcAngleEps) || !std::isfinite(sweep)) return AddLine(pen, lineType, a, b);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  const double half = len / 2.0;
  const double t = std::tan(sweep / 2.0);
  if (!(std::fabs(t) > 1e-12) || !std::isfinite(t)) return AddLine(pen, lineType, a, b);
  // Signed distance from the chord's middle to the centre, positive to the left of the direction
  // from a to b. For a = (0, 0), b = (2, 0) and a sweep of pi/2, half and t are both 1 and the
  // centre is (1, 1). Beyond a half turn the tangent is negative and the centre moves to the other
  // side.
  const double d = half / t;
  const Coord centre{(a.x + b.x) / 2.0 - dy / len * d, (a.y + b.y) / 2.0 + dx / len * d};
  const PartReceivers& r = GetPartReceivers();
  if (r.AddArc2D == nullptr) return 0;
  // The receiver gets the ends in counterclockwise order, so a negative sweep passes them
  // exchanged.
  return Mapped(sweep > 0.0 ? r.AddArc2D(pen, lineType, 0, centre, a, b) : r.AddArc2D(pen, lineType, 0, centre, b, a));
}

// An empty list may come with null arrays; any other count needs both.
bool ValidCount(int32_t n, const double* x, const double* y) {
  return n >= 0 && n <= kMaxPoints2D && (n == 0 || (x != nullptr && y != nullptr));
}

}  // namespace

// Exchanges the outer numbers in each row of three, 1-3, 4-6 and 7-9, and leaves other values
// alone. Applying it twice gives the anchor back.
int16_t MirrorAnchor(int16_t anchor) {
  switch (anchor) {
    case 1: return 3;
    case 3: return 1;
    case 4: return 6;
    case 6: return 4;
    case 7: return 9;
    case 9: return 7;
    default: return anchor;
  }
}

int16_t DrawHotspot2(int16_t, int16_t pen, double x, double y, const Transf* tr, BodyBuildState*) {
  const PartReceivers& r = GetPartReceivers();
  return r.AddHotspot2D != nullptr ? Mapped(r.AddHotspot2D(pen, 0, Apply(tr, x, y))) : 0;
}

int16_t DrawLine2(int16_t, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2,
                  const Transf* tr, BodyBuildState*) {
  return AddLine(pen, lineType, Apply(tr, x1, y1), Apply(tr, x2, y2));
}

int16_t DrawRect2(int16_t, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2,
                  const Transf* tr, BodyBuildState*) {
  // All four corners are transformed, not just two, so that a turned or skewed rectangle keeps its
  // shape.
  const Coord c[4] = {Apply(tr, x1, y1), Apply(tr, x2, y1), Apply(tr, x2, y2), Apply(tr, x1, y2)};
  // A rectangle without height or without width is drawn as a single line, where the loop below
  // would draw the same line twice.
  if (Same(c[0], c[3]) && Same(c[1], c[2])) return AddLine(pen, lineType, c[0], c[1]);
  if (Same(c[0], c[1]) && Same(c[3], c[2])) return AddLine(pen, lineType, c[0], c[2]);
  for (int i = 0; i < 4; ++i) {
    if (AddLine(pen, lineType, c[i], c[(i + 1) % 4]) != 0) return kFail;
  }
  return 0;
}

int16_t DrawArc2(int16_t, int16_t pen, int16_t lineType, int16_t fill, double r, double start, double end,
                 int16_t segments, const Transf* tr, BodyBuildState*) {
  return ArcRoutine(pen, lineType, fill, r, start, end, segments, tr);
}

int16_t DrawCircle2(int16_t, int16_t pen, int16_t lineType, int16_t fill, double r, int16_t segments,
                    const Transf* tr, BodyBuildState*) {
  return CircleRoutine(pen, lineType, fill, r, segments, tr);
}

int16_t DrawSpline2(int16_t, int16_t pen, int16_t lineType, int32_t n, double* x, double* y, double* angles,
                    int16_t, double* lengths1, double* lengths2, const Transf* tr, BodyBuildState*) {
  if (!ValidCount(n, x, y) || angles == nullptr || n < 2) return kFail;
  const bool given = lengths1 != nullptr && lengths2 != nullptr;
  struct Raw {
    Coord p;
    double angle, len1, len2;
  };
  std::vector<Raw> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const Raw p{Coord{x[i], y[i]}, angles[i], given ? lengths1[i] : 0.0, given ? lengths2[i] : 0.0};
    // Of neighbouring points that coincide the first is kept with its angle and lengths. The count
    // can therefore fall below two, which is checked again further down.
    if (!pts.empty() && Same(pts.back().p, p.p)) continue;
    pts.push_back(p);
  }
  bool closed = false;
  // A closed curve repeats its first point at the end; the repeat is removed and passed on as the
  // closed flag. Four points with the last on the first become three and closed.
  if (pts.size() >= 3 && Same(pts.front().p, pts.back().p)) {
    closed = true;
    pts.pop_back();
  }
  const int32_t m = static_cast<int32_t>(pts.size());
  if (m < 2) return kFail;
  std::vector<Spline2DPoint> out(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i) {
    const Raw& p = pts[static_cast<size_t>(i)];
    const double a = p.angle * kDegToRad;
    if (given) {
      out[static_cast<size_t>(i)] = Spline2DPoint{p.p, a, p.len1, p.len2};
      continue;
    }
    // The neighbours; an open end mirrors the one it has.
    auto at = [&](int32_t k) { return pts[static_cast<size_t>((k + m) % m)].p; };
    // The index wraps, which is right for a closed curve. At an open end the wrapped neighbour is
    // replaced by the reflection of the real one through the point, so both sides get the same
    // length.
    Coord prev = at(i - 1), next = at(i + 1);
    if (!closed && i == 0) prev = Coord{2 * p.p.x - next.x, 2 * p.p.y - next.y};
    if (!closed && i == m - 1) next = Coord{2 * p.p.x - prev.x, 2 * p.p.y - prev.y};
    // The helper points lie half the neighbour distance away along the tangent, and the lengths
    // passed on are half of that again: under the identity, a next point 8 away gives hOut = 4 and
    // a length of 2.
    const double hIn = std::hypot(p.p.x - prev.x, p.p.y - prev.y) / 2.0;
    const double hOut = std::hypot(next.x - p.p.x, next.y - p.p.y) / 2.0;
    const double cx = std::cos(a), cy = std::sin(a);
    const Coord c = Apply(tr, p.p.x, p.p.y);
    const Coord in = Apply(tr, p.p.x - cx * hIn, p.p.y - cy * hIn);
    const Coord outP = Apply(tr, p.p.x + cx * hOut, p.p.y + cy * hOut);
    // The tangent is measured between the transformed helper points, so rotation, mirroring and
    // unequal scales are all taken into account.
    out[static_cast<size_t>(i)] = Spline2DPoint{c, std::atan2(outP.y - in.y, outP.x - in.x),
                                                std::hypot(c.x - in.x, c.y - in.y) / 2.0,
                                                std::hypot(outP.x - c.x, outP.y - c.y) / 2.0};
  }
  const PartReceivers& r = GetPartReceivers();
  if (r.AddSpline2D == nullptr) return 0;
  return Mapped(r.AddSpline2D(pen, lineType, m, out.data(), closed));
}

int16_t DrawPoly2(int16_t, int16_t pen, int16_t lineType, int16_t fill, int16_t fillFlags, int16_t fillPen, int32_t n,
                  double* x, double* y, double* arcs, int16_t* status, const Transf* tr, BodyBuildState*) {
  if (!ValidCount(n, x, y)) return kFail;
  if (n == 0) return 0;
  // Bit 1 asks for the outline, bit 2 for the fill and bit 4 for closing a contour left open.
  const bool frame = (fillFlags & 1) != 0, filled = (fillFlags & 2) != 0, closeFlag = (fillFlags & 4) != 0;
  const bool mirror = Det(tr) < 0.0;
  // Contours end at a point with a negative status (that point included).
  std::vector<int32_t> ends;
  for (int32_t i = 0; i < n; ++i) {
    if (status != nullptr && status[i] < 0) ends.push_back(i + 1);
  }
  if (ends.empty() || ends.back() != n) ends.push_back(n);
  const int32_t firstLast = ends.front() - 1;
  // Looks at the first contour alone, in the coordinates as given. A contour of one point does not
  // count as closed.
  const bool closed = std::fabs(x[0] - x[firstLast]) + std::fabs(y[0] - y[firstLast]) < kSame2DEps && firstLast > 0;
  std::vector<Coord> pts(static_cast<size_t>(n));
  std::vector<double> sweeps(static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    pts[static_cast<size_t>(i)] = Apply(tr, x[i], y[i]);
    // Mirroring reverses the sense of turning, so the sweeps change sign to keep the arcs bulging
    // to the same side of the shape.
    if (arcs != nullptr) sweeps[static_cast<size_t>(i)] = mirror ? -arcs[i] : arcs[i];
  }
  bool frameByFill = false;
  // Two points can enclose an area only when arcs join them; straight sides need three.
  if (filled && fillPen > 0 && (closed || closeFlag) && n >= (arcs != nullptr ? 2 : 3)) {
    // The fill's contours, those under 2 points dropped.
    std::vector<Coord> fp;
    std::vector<double> fa;
    std::vector<int32_t> fe;
    int32_t begin = 0;
    for (int32_t end : ends) {
      if (end - begin >= 2) {
        for (int32_t i = begin; i < end; ++i) {
          fp.push_back(pts[static_cast<size_t>(i)]);
          fa.push_back(sweeps[static_cast<size_t>(i)]);
        }
        // The ends are counted afresh in the shortened list: contours ending at 4, 5 and 8 lose
        // the single point in the middle and give 4 and 7.
        fe.push_back(static_cast<int32_t>(fp.size()));
      }
      begin = end;
    }
    bool allOdd = true;
    for (int32_t i = 0; status != nullptr && i < n; ++i) allOdd = allOdd && (status[i] < 0 || (status[i] & 1) != 0);
    // When no segment is left out, the fill is given the pen and draws the outline itself, and the
    // segment pass below is skipped. A point with an even, non-negative status prevents this,
    // because its segment has to stay undrawn.
    frameByFill = frame && allOdd;
    const PartReceivers& r = GetPartReceivers();
    if (!fe.empty() && r.AddPolyFill2D != nullptr &&
        r.AddPolyFill2D(fillPen, fill, frameByFill ? static_cast<int16_t>(pen) : int16_t{0},
                        static_cast<int32_t>(fp.size()), fp.data(), arcs != nullptr ? fa.data() : nullptr,
                        static_cast<int32_t>(fe.size()), fe.data()) != 0) {
      return kFail;
    }
  }
  if (!frame || frameByFill) return 0;
  // A point's lowest status bit governs the segment that starts there, so the last point's bit
  // governs the closing segment.
  auto drawsFrom = [&](int32_t i) { return status == nullptr || (status[i] & 1) != 0; };
  int32_t begin = 0;
  for (size_t c = 0; c < ends.size(); ++c) {
    const int32_t end = ends[c];
    for (int32_t i = begin; i + 1 < end; ++i) {
      if (drawsFrom(i) && AddSegment(pen, lineType, pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i + 1)],
                                     sweeps[static_cast<size_t>(i)]) != 0) {
        return kFail;
      }
    }
    const int32_t last = end - 1;
    const bool endedByStatus = status != nullptr && status[last] < 0;
    // A contour ended by a negative status goes back to its start by itself. The last contour
    // without one does so only when bit 4 asks for it and the first contour was not closed
    // already. If the two points coincide, AddSegment draws nothing.
    const bool closeLast = c + 1 == ends.size() && !endedByStatus && closeFlag && !closed;
    if ((endedByStatus || closeLast) && drawsFrom(last) &&
        AddSegment(pen, lineType, pts[static_cast<size_t>(last)], pts[static_cast<size_t>(begin)],
                   sweeps[static_cast<size_t>(last)]) != 0) {
      return kFail;
    }
    begin = end;
  }
  return 0;
}

int16_t DrawText2(int16_t, int16_t pen, int16_t, const char* text, double x, double y, double, int16_t,
                  const Transf* tr, BodyBuildState*) {
  if (text == nullptr) return 0;
  double sx = 1.0, sy = 1.0;
  // Called for its verdict only: the scales are not used, and the text size stays that of the
  // style.
  if (!Scales(tr, &sx, &sy)) return 0;
  Text2DSpec spec{};
  int16_t extra = 0;
  if (GetCurTextStyle(&spec.fontId, spec.fontName, &spec.face, &spec.anchor, &extra, &spec.slant, &spec.size) != 0) {
    // No style record: the default style.
    spec = Text2DSpec{};
    spec.anchor = 1;
    spec.slant = kPi / 2.0;
    spec.size = 5.0;
  }
  spec.fontName[sizeof spec.fontName - 1] = 0;
  spec.pos = Apply(tr, x, y);
  // The direction of the transformed x axis: under a mirroring transformation this is twice the
  // mirror axis angle plus the rotation.
  spec.angle = tr == nullptr ? 0.0 : std::atan2(tr->m21, tr->m11);
  if (Det(tr) < 0.0) spec.anchor = static_cast<uint8_t>(MirrorAnchor(spec.anchor));
  // The extra zeroed byte keeps the copy terminated when strncpy stops at kMaxText2D characters.
  char copy[kMaxText2D + 1] = {};
  std::strncpy(copy, text, kMaxText2D);
  const PartReceivers& r = GetPartReceivers();
  return r.AddText2D != nullptr ? Mapped(r.AddText2D(pen, &spec, copy)) : 0;
}

// Passes the fragment on by number; the transformation plays no part here.
int16_t DrawFragment2(int16_t flag, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill, const Transf*) {
  const PartReceivers& r = GetPartReceivers();
  return r.AddFragment2D != nullptr ? Mapped(r.AddFragment2D(flag, fragment, pen, lineType, fill)) : 0;
}

int16_t MakePicture2D(int16_t, int16_t, int16_t, const QZLSource* source, int16_t index, double width, double height,
                      int16_t mask, const Transf* tr, BodyBuildState*) {
  double sx = 1.0, sy = 1.0;
  if (!Scales(tr, &sx, &sy) || !std::isfinite(width) || !std::isfinite(height)) return 0;
  // The picture's sides run along the transformed axes from the transformed origin: their lengths
  // are the axes' scales; its turn is that of the transformed y axis, which a mirroring in x leaves
  // as it is.
  const double ax = tr != nullptr ? tr->m11 : 1.0, ay = tr != nullptr ? tr->m21 : 0.0;
  const double bx = tr != nullptr ? tr->m12 : 0.0, by = tr != nullptr ? tr->m22 : 1.0;
  const double w = width * std::hypot(ax, ay), h = height * std::hypot(bx, by);
  // A rotation by t takes the y axis to (-sin t, cos t), so this gives t back: for a quarter turn,
  // bx = -1 and by = 0 yield pi/2. A y axis reduced to nothing has no direction and counts as
  // unturned.
  const double angle = bx == 0.0 && by == 0.0 ? 0.0 : std::atan2(-bx, by);
  const Coord o = Apply(tr, 0.0, 0.0);
  // The box is left unturned, with its lower corner at the transformed origin; turn and mirroring
  // go to the receiver separately. The check that follows also catches sides that overflowed in
  // scaling.
  const Box frame{o.x, o.y, o.x + w, o.y + h};
  if (!std::isfinite(frame.xMax) || !std::isfinite(frame.yMax) || !std::isfinite(angle)) return 0;
  const PartReceivers& r = GetPartReceivers();
  if (r.AddPicture2D == nullptr) return 0;
  return Mapped(r.AddPicture2D(source, index, &frame, Det(tr) < 0.0, angle, mask));
}

// Sets only the slots named here and leaves the others as they are. The 3D reset and flush slots
// receive the 2D routines, so the host's calls at those points reach the 2D side.
void Fill2DSymbolSlots(HostCallbacks* slots) {
  slots->DrawHotspot2 = DrawHotspot2;
  slots->DrawLine2 = DrawLine2;
  slots->DrawRect2 = DrawRect2;
  slots->DrawArc2 = DrawArc2;
  slots->DrawCircle2 = DrawCircle2;
  slots->DrawSpline2 = DrawSpline2;
  slots->DrawPoly2 = DrawPoly2;
  slots->DrawText2 = DrawText2;
  slots->DrawFragment2 = DrawFragment2;
  slots->MakePicture = MakePicture2D;
  slots->ResetBody3D = ResetBody2D;
  slots->FlushBody3D = FlushBody2D;
}
