/*
 * Computes the geometry of angular dimensions, places their value text and keeps both up to date
 * when the measured elements change. The legs or the arc give vertex and leg directions, from
 * which the arc ends and the angle follow; the text point is then derived from the arc, and the
 * Note's position from the text point. These steps depend on each other in that order, since the
 * text code reads the finished angle, radius and leg ends. The helpers work on local copies of the
 * records, which the two update loops store back at the end. With undo logging on, the associative
 * update works on a duplicate and removes the original, or keeps it when copies are asked for.
 */
#include "dimensions/ang_dims.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_texts.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "database/window_services.h"

namespace {

Coord Sub(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }
Coord Add(Coord a, Coord b) { return {a.x + b.x, a.y + b.y}; }
Coord Mul(Coord a, double k) { return {a.x * k, a.y * k}; }
// A zero vector stays zero, which avoids a division by zero.
Coord Unit(Coord a) {
  const double l = std::hypot(a.x, a.y);
  return l > 0.0 ? Coord{a.x / l, a.y / l} : Coord{0.0, 0.0};
}
Coord Dir(double a) { return {std::cos(a), std::sin(a)}; }
double DirAng(Coord v) {
  double a = std::atan2(v.y, v.x);
  if (a < 0.0) a += kTwoPi;
  return a >= kTwoPi ? 0.0 : a;  // a tiny negative angle rounds up to a whole turn
}
// fmod keeps the sign of its argument, so a negative rest gets one turn added: -0.5 gives about
// 5.78.
double Wrap2Pi(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}
// The result lies above -pi and up to pi: 6.0 gives about -0.28.
double WrapPi(double a) {
  a = Wrap2Pi(a);
  return a > kPi ? a - kTwoPi : a;
}

double PaperFactor() { return CurDrawScale().factor; }

// Text positions other than 0, 1 and 2 and directions other than 0, 1 and 4 count as 0.
uint8_t TextPosOf(const AngDim& d) { return d.textPos <= 2 ? d.textPos : 0; }
uint8_t TextDirOf(const AngDim& d) { return d.textDir == 1 || d.textDir == 4 ? d.textDir : 0; }

// The marker angle: the arc angle that a marker and a little room beside it take.
double MarkerAng(const AngDim& d) {
  return ChordAng((MarkerLenFactor(d.markerKind) + 0.2) * d.markerSize * PaperFactor(), d.radius);
}

// With radius 100 and text height 5, positions 0, 1 and 2 give 105, 100 and 95.
double TextDistance(const AngDim& d, double h) {
  const uint8_t pos = TextPosOf(d);
  if (pos == 1) return d.radius;
  if (pos == 2) return d.radius - h;
  return d.radius + h;
}

// The arc of refs[0] in arc mode: an Arc element (kind 27) or a curved wall; false when the element
// is not a live record of its table.
bool GetMeasuredArc(const DimRef& ref, WallArc* arc) {
  if (ref.kind == 27) {
    if (!IsInElemTable(kArcType, ref.index) || GetElemRec(kArcType, ref.index)->state <= 0) return false;
    const Arc* a = reinterpret_cast<const Arc*>(GetElemRec(kArcType, ref.index));
    *arc = WallArc{a->centre, a->beg, a->end};
    return true;
  }
  if (!IsInElemTable(kWallType, ref.index) || GetElemRec(kWallType, ref.index)->state <= 0) return false;
  const Wall* w = reinterpret_cast<const Wall*>(GetElemRec(kWallType, ref.index));
  // GetWallArc reads both node positions without a check of its own, so the indices are tested
  // here.
  if (!IsInElemTable(kNodeType, w->begNode) || !IsInElemTable(kNodeType, w->endNode)) return false;
  GetWallArc(w, arc);
  return true;
}

// Legs and vertex from the measured arc; the sweep decides belowPi.
bool ArcLegs(AngDim* d) {
  WallArc arc;
  if (!GetMeasuredArc(d->refs[0], &arc)) return false;
  // Both points of a leg become the same arc end, so A to B has no direction in arc mode; the
  // callers take the direction from the vertex to A instead.
  d->leg1A = d->leg1B = arc.beg;
  d->leg2A = d->leg2B = arc.end;
  d->vertex = arc.centre;
  // The difference is negative when the arc crosses the zero direction: from 350 to 20 degrees it
  // is -330, which becomes a sweep of 30. A sweep of exactly a half turn counts as not below pi.
  double sweep = DirAng(Sub(arc.end, arc.centre)) - DirAng(Sub(arc.beg, arc.centre));
  if (sweep < 0.0) sweep += kTwoPi;
  d->belowPi = sweep < kPi ? 1 : 0;
  return true;
}

bool LegsVertex(AngDim* d) {
  const LineSeg s1{d->leg1A, d->leg1B}, s2{d->leg2A, d->leg2B};
  return LineLineInters(&s1, &s2, &d->vertex);
}

// Arc ends and angle from the leg directions and the radius.
void FinishGeom(AngDim* d, Coord d1, Coord d2) {
  d1 = Unit(d1);
  d2 = Unit(d2);
  d->leg1End = Add(d->vertex, Mul(d1, d->radius));
  d->leg2End = Add(d->vertex, Mul(d2, d->radius));
  // The arcsine alone gives at most a right angle. For legs 120 degrees apart it yields 60, the
  // negative dot product turns that into 120, and belowPi 0 makes it 240. Vertex, radius and
  // belowPi must be set before this is called.
  double a = std::fabs(SafeArcSin(CrossVect(d1, d2)));
  if (DotVect(d1, d2) < 0.0) a = kPi - a;
  if (d->belowPi == 0) a = kTwoPi - a;
  d->angle = a;
}

Coord LegDir(Coord a, Coord b, uint8_t sense) {
  const Coord v = Sub(b, a);
  return sense != 0 ? v : Mul(v, -1.0);
}

// Takes the old arc end on an unchanged leg and projects it on that leg from the new vertex; the
// distance becomes the radius. The vertex must therefore already be recomputed. If both legs are
// unchanged the first one decides, and if both changed the radius stays.
void KeepRadius(const AngDim& old, AngDim* d) {
  const bool leg1 = EqualCoord(&d->leg1A, &old.leg1A) && EqualCoord(&d->leg1B, &old.leg1B);
  const bool leg2 = !leg1 && EqualCoord(&d->leg2A, &old.leg2A) && EqualCoord(&d->leg2B, &old.leg2B);
  if (!leg1 && !leg2) return;
  const Coord u = leg1 ? Unit(LegDir(d->leg1A, d->leg1B, d->leg1Sense)) : Unit(LegDir(d->leg2A, d->leg2B, d->leg2Sense));
  const Coord end = leg1 ? old.leg1End : old.leg2End;
  const double q = DotVect(Sub(end, d->vertex), u);
  // A crossing behind the vertex or closer than a quarter of the present radius is refused: with
  // radius 100, a distance of 60 is taken, while 20 leaves 100.
  if (q >= d->radius / 4.0) d->radius = q;
}

bool GeomFromPt(AngDim* d, Coord p) {
  Coord d1, d2;
  if (d->arcMode == 1) {
    if (!ArcLegs(d)) return false;
    d1 = Sub(d->leg1A, d->vertex);
    d2 = Sub(d->leg2A, d->vertex);
    d->leg1Sense = d->leg2Sense = 1;
  } else {
    Coord vertex;
    const LineSeg s1{d->leg1A, d->leg1B}, s2{d->leg2A, d->leg2B};
    if (!LineLineInters(&s1, &s2, &vertex)) return false;
    // On the vertex itself no sector can be told from the point.
    if (std::hypot(p.x - vertex.x, p.y - vertex.y) < 0.0001) return false;
    d->vertex = vertex;
    d1 = Sub(d->leg1B, d->leg1A);
    d2 = Sub(d->leg2B, d->leg2A);
    const double c = CrossVect(d1, d2);
    const Coord v = Sub(p, vertex);
    // The senses pick, of the four sectors between the two lines, the one that holds p. With legs
    // along (1,0) and (0,1), p at (1,1) from the vertex keeps both directions, and p at (-1,1)
    // reverses the first leg only.
    bool s1on = (CrossVect(d2, v) > 0.0) != (c > 0.0);
    bool s2on = (CrossVect(d1, v) > 0.0) != (c < 0.0);
    // For the angle above a half turn both legs are reversed: the point then lies in the large
    // angle around the opposite sector.
    if (d->belowPi == 0) s1on = !s1on, s2on = !s2on;
    d->leg1Sense = s1on ? 1 : 0;
    d->leg2Sense = s2on ? 1 : 0;
    if (!s1on) d1 = Mul(d1, -1.0);
    if (!s2on) d2 = Mul(d2, -1.0);
  }
  const double r = std::hypot(p.x - d->vertex.x, p.y - d->vertex.y);
  if (r < 0.0001) return false;
  d->radius = r;
  FinishGeom(d, d1, d2);
  return true;
}

bool GeomUpdate(const AngDim& old, AngDim* d, bool keepRadius) {
  Coord d1, d2;
  if (d->arcMode == 1) {
    // With no arc element referenced there is nothing to recompute from; the stored geometry
    // stands and this counts as success.
    if (d->refs[0].index == 0) return true;
    if (!ArcLegs(d)) return false;
    d1 = Sub(d->leg1A, d->vertex);
    d2 = Sub(d->leg2A, d->vertex);
  } else {
    if (!LegsVertex(d)) return false;
    d1 = LegDir(d->leg1A, d->leg1B, d->leg1Sense);
    d2 = LegDir(d->leg2A, d->leg2B, d->leg2Sense);
    // Needs the new vertex, so it must follow LegsVertex, and it must precede FinishGeom, which
    // uses the radius.
    if (keepRadius) KeepRadius(old, d);
  }
  FinishGeom(d, d1, d2);
  return true;
}

bool TextFits(const AngDim& d, const Note& note) {
  const double pf = PaperFactor();
  const double mu = MarkerAng(d);
  const uint8_t mk = d.markerKind;
  // For these marker kinds both markers have to fit within the angle wherever the text stands.
  if ((mk >= 3 && mk <= 5) || (mk >= 8 && mk <= 10)) {
    if (2.0 * mu > d.angle) return false;
  }
  if (TextPosOf(d) != 1) return true;
  if (2.0 * mu > d.angle) return false;
  double a1, a2;
  AngDimArcAngles(d, &a1, &a2);
  // lo to hi is the part of the arc left between the markers. Both ends are brought back into one
  // turn, as the angles they come from lie there.
  double lo = a1 + mu, hi = a2 - mu;
  if (lo > kTwoPi) lo -= kTwoPi;
  if (hi < 0.0) hi += kTwoPi;
  const double t = DirAng(Sub(d.textPt, d.vertex));
  // A text point outside that band does not compete with the markers for room, so it counts as
  // fitting.
  if (!IsAngBetween(lo, hi, t)) return true;
  // Half the text box with a margin: size 10, width 30 and factor 1 give 17 by 7.
  const double bx = (0.4 * note.size + note.width) * pf / 2.0, by = 1.4 * note.size * pf / 2.0;
  const uint8_t dir = TextDirOf(d);
  if (dir == 1) {
    // The range of arc angles (from lo counter-clockwise up to hi) whose arc point lies inside the
    // box: the arc meets the box edges at known angles; between two of them it is wholly in or out.
    const double span = Wrap2Pi(hi - lo);
    // Box edges in plan coordinates. The text is horizontal here, so they are parallel to the axes
    // and each can be solved for its arc angles with one arccosine or arcsine.
    const double bx0 = d.textPt.x - bx, bx1 = d.textPt.x + bx, by0 = d.textPt.y - by, by1 = d.textPt.y + by;
    std::vector<double> cuts{0.0, span};
    auto addCos = [&](double x) {
      const double c = (x - d.vertex.x) / d.radius;
      if (c < -1.0 || c > 1.0) return;
      for (double a : {std::acos(c), kTwoPi - std::acos(c)}) {
        // Angles are counted from lo, so the band is the plain interval 0 to span even across the
        // zero direction: with lo 350 and hi 20 degrees, an angle of 10 becomes 20 in a span of
        // 30.
        const double s = Wrap2Pi(a - lo);
        if (s < span) cuts.push_back(s);
      }
    };
    auto addSin = [&](double y) {
      const double c = (y - d.vertex.y) / d.radius;
      if (c < -1.0 || c > 1.0) return;
      for (double a : {std::asin(c), kPi - std::asin(c)}) {
        const double s = Wrap2Pi(a - lo);
        if (s < span) cuts.push_back(s);
      }
    };
    addCos(bx0), addCos(bx1), addSin(by0), addSin(by1);
    std::sort(cuts.begin(), cuts.end());
    double inside = 0.0;
    for (size_t i = 1; i < cuts.size(); ++i) {
      // One test at the middle of a stretch settles the whole stretch, because the box edges are
      // crossed only at the cuts.
      const Coord m = Add(d.vertex, Mul(Dir(lo + (cuts[i - 1] + cuts[i]) / 2.0), d.radius));
      if (m.x > bx0 && m.x < bx1 && m.y > by0 && m.y < by1) inside += cuts[i] - cuts[i - 1];
    }
    return inside > 0.0001;
  }
  // Half the text's extent along the arc over the radius is the sine of the half angle it takes.
  // Direction 4 runs along the radius, so there it is the text's height that counts, not its
  // width.
  const double z = (dir == 4 ? 1.4 * note.size * pf : (0.4 * note.size + note.width) * pf) / d.radius / 2.0;
  // The text is at least as long as the arc's diameter, and the arcsine would have no value.
  if (z >= 1.0) return false;
  const double s = std::asin(z);
  return IsAngBetween(lo, hi, Wrap2Pi(t - s)) && IsAngBetween(lo, hi, Wrap2Pi(t + s));
}

// Tries the middle of the arc first. If that does not fit, the point goes before the first leg by
// the marker angle and half the text's angle: a first leg at 90 degrees, a text of 10 and a marker
// of 4 give 81.
void TextPt(AngDim* d, const Note& note) {
  const double pf = PaperFactor();
  double a1, a2;
  AngDimArcAngles(*d, &a1, &a2);
  const double h = note.size * pf;
  const double dist = TextDistance(*d, h);
  d->textPt = Add(d->vertex, Mul(Dir(MidAng(a1, a2)), dist));
  if (TextFits(*d, note)) return;
  const double mu = MarkerAng(*d);
  const uint8_t dir = TextDirOf(*d);
  if (dir == 1) {
    d->textPt = Add(d->vertex, Mul(Dir(a1 - ChordAng(h, d->radius) - mu), d->radius));
    return;
  }
  const double chord = dir == 4 ? 1.4 * note.size * pf : (0.4 * note.size + note.width) * pf;
  d->textPt = Add(d->vertex, Mul(Dir(a1 - ChordAng(chord, d->radius) / 2.0 - mu), dist));
}

int8_t TextSide(const AngDim& d) {
  double a1, a2;
  AngDimArcAngles(d, &a1, &a2);
  const double t = DirAng(Sub(d.textPt, d.vertex));
  if (IsAngBetween(a1, a2, t)) return 0;
  return IsAngNearBeg(a1, a2, t) ? -1 : 1;
}

// Works from the centre of the text box: the text point is moved half a box away from the arc as
// the text position asks, then the writing direction is chosen and the Note's corner is derived
// from both.
void PlaceText(const AngDim& d, Note* note) {
  const double pf = PaperFactor();
  const double hh = note->size * pf / 2.0, hw = note->width * pf / 2.0;
  const double t = DirAng(Sub(d.textPt, d.vertex));
  const Coord r = Dir(t);
  Coord c = d.textPt;
  const uint8_t dir = TextDirOf(d), pos = TextPosOf(d);
  if (dir == 1) {
    const int8_t s = TextSide(d);
    // Beyond a leg, horizontal text moves sideways by half its width, so that the box begins or
    // ends at the text point instead of straddling it.
    if (s != 0) {
      bool right = t < kPi / 2.0 + 0.0001 || t > 3.0 * kPi / 2.0 - 0.0001;
      if (s == 1) right = !right;
      c.x += right ? hw : -hw;
    } else if (pos != 1) {
      OffsetByTextBox(&c, &r, hw, hh, pos == 0);
    }
  } else {
    // The half extent of the box along the radius: its width for text written along the radius,
    // else its height.
    const double off = dir == 4 ? hw : hh;
    if (pos == 0) c = Add(c, Mul(r, off));
    else if (pos == 2) c = Sub(c, Mul(r, off));
  }
  Coord u = dir == 1 ? Coord{1.0, 0.0} : dir == 4 ? r : Coord{-std::sin(t), std::cos(t)};
  // The small tolerance keeps upright text from flipping over through rounding.
  if (u.x < -0.0001) u = Mul(u, -1.0);
  const Coord perp{-u.y, u.x};
  // pos is the corner half a width back and half a height down from the centre: a centre of (50,
  // 20) with halves 15 and 5 gives (35, 15) for horizontal text.
  note->pos = Sub(c, Add(Mul(u, hw), Mul(perp, hh)));
  note->angle = DirAng(u);
}

void KeepTextPos(const AngDim& old, AngDim* d) {
  double a1, a2;
  AngDimArcAngles(old, &a1, &a2);
  const double m = MidAng(a1, a2);
  const double t = DirAng(Sub(old.textPt, old.vertex));
  const double r = std::hypot(old.textPt.x - old.vertex.x, old.textPt.y - old.vertex.y);
  int anchor = 1;
  double off = t - a1;
  if (std::fabs(d->angle - old.angle) > 0.0001) {
    // Text within a tenth of the old angle on either side of the bisector belongs to the bisector:
    // 9 degrees each way for a right angle. Outside that band the nearer leg is the anchor.
    const double bandLo = Wrap2Pi(m - 0.1 * old.angle), bandHi = Wrap2Pi(m + 0.1 * old.angle);
    if (IsAngBetween(bandLo, bandHi, t)) {
      anchor = 0, off = t - m;
    } else if (IsAngNearBeg(bandLo, bandHi, t)) {
      anchor = 1, off = t - a1;
    } else {
      anchor = 2, off = t - a2;
    }
  }
  // Text just before a leg must give a small negative offset: with the leg at 10 and the text at
  // 350 degrees, 340 becomes -20.
  off = WrapPi(off);
  // Scales the offset with the angle: 20 degrees from a leg becomes 10 when the angle shrinks from
  // 90 to 45.
  if (anchor != 0 && old.angle > 0.0) off = off / old.angle * d->angle;
  // A mirror reverses the turning direction, so the offset changes sign and the legs trade places
  // (anchor 1 becomes 2 and the reverse).
  if (CurEditXform().kind == kXformMirror) {
    off = -off;
    if (anchor != 0) anchor = 3 - anchor;
  }
  double b1, b2;
  AngDimArcAngles(*d, &b1, &b2);
  const double base = anchor == 0 ? MidAng(b1, b2) : anchor == 1 ? b1 : b2;
  // The distance from the arc is kept, not the one from the vertex: text at 105 on a radius of 100
  // goes to 145 when the radius becomes 140.
  d->textPt = Add(d->vertex, Mul(Dir(off + base), d->radius - old.radius + r));
}

// Text point and Note placed, then moved to the fallback place when it does not fit.
void LayoutText(AngDim* d, Note* note, bool keepFrom, const AngDim* old) {
  if (keepFrom) KeepTextPos(*old, d);
  PlaceText(*d, note);
  if (!TextFits(*d, *note)) {
    // PlaceText has to run again, since it derives the Note from the text point that has just
    // moved.
    TextPt(d, *note);
    PlaceText(*d, note);
  }
}

AngDim* AngRec(int32_t i) { return reinterpret_cast<AngDim*>(GetAngDimRec(i)); }
bool LiveAngDim(int32_t i) { return IsInElemTable(kAngDimType, i) && GetAngDimRec(i)->state > 0; }

void DrawAngDim(int32_t i, bool erase) { DrawDimElem(kAngDimType, i, erase); }

bool AnyRefSet(const AngDim& d) {
  for (const DimRef& r : d.refs) {
    if (r.kind != 0) return true;
  }
  return false;
}

// Each leg point refreshed from its reference (a free point carried along when selected).
bool RefreshLegPoints(AngDim* d, bool selected) {
  if (d->arcMode == 1) return true;  // the arc itself gives the legs
  Coord* pts[4] = {&d->leg1A, &d->leg1B, &d->leg2A, &d->leg2B};
  for (int k = 0; k < 4; ++k) {
    if (!UpdRefPoint(&d->refs[k], &d->refUnIds[k], pts[k], selected)) return false;
  }
  return true;
}

// State 0 makes a record not live. An index outside its table is skipped, so one half of a pair
// can be freed alone.
void FreePair(int32_t angDim, int32_t note) {
  if (IsInElemTable(kAngDimType, angDim)) GetAngDimRec(angDim)->state = 0;
  if (IsInElemTable(kNoteType, note)) GetNoteRec(note)->state = 0;
}

}  // namespace

void GetWallArc(const Wall* wall, WallArc* out) {
  Coord beg = NodePos(wall->begNode);
  Coord end = NodePos(wall->endNode);
  Coord centre{};
  CalcArcCenter(&beg, &end, wall->arcAngle, &centre);
  // A negative angle runs clockwise from begin to end; swapping the ends makes the arc run
  // counter-clockwise.
  if (wall->arcAngle < 0.0) std::swap(beg, end);
  *out = WallArc{centre, beg, end};
}

void AngDimArcAngles(const AngDim& d, double* a1, double* a2) {
  // The same order as the drawer's, so that the text is placed on the arc that is drawn.
  Coord p1{}, p2{};
  GetAngDimLegs(&d, &p1, &p2);
  *a1 = DirAng(Sub(p1, d.vertex));
  *a2 = DirAng(Sub(p2, d.vertex));
}

bool CalcAngDimFromPt(AngDim* d, const Coord* p) {
  if (d == nullptr || p == nullptr) return false;
  // The work is done on a copy because the calculation may already have written legs or vertex
  // when it fails.
  AngDim v = *d;
  if (!GeomFromPt(&v, *p)) return false;
  *d = v;
  return true;
}

bool UpdAngDimGeom(const AngDim* old, AngDim* d, bool keepRadius) {
  if (old == nullptr || d == nullptr) return false;
  AngDim v = *d;
  if (!GeomUpdate(*old, &v, keepRadius)) return false;
  *d = v;
  return true;
}

void KeepAngDimRadius(const AngDim* old, AngDim* d) {
  if (d->arcMode == 1) return;
  KeepRadius(*old, d);
}

void PlaceAngDimArc(AngDim* d, const Note* note) { TextPt(d, *note); }

bool AngDimTextFits(const AngDim* d, const Note* note) { return TextFits(*d, *note); }

void KeepAngDimTextPos(const AngDim* old, AngDim* d) { KeepTextPos(*old, d); }

void PlaceAngDimText(const AngDim* d, Note* note) { PlaceText(*d, note); }

int8_t AngDimTextSide(const AngDim* d) { return TextSide(*d); }

void OffsetByTextBox(Coord* p, const Coord* dir, double hw, double hh, bool outward) {
  // 0 +y, 1 -y, 2 -x, 3 +x
  int axis;
  // The larger component of dir decides the axis. The codes are paired, so flipping the lowest bit
  // gives the opposite direction: (0.9, 0.2) moves the point by +hw outward and by -hw inward.
  if (std::fabs(dir->y) >= std::fabs(dir->x)) axis = dir->y > 0.0 ? 0 : 1;
  else axis = dir->x <= 0.0 ? 2 : 3;
  if (!outward) axis ^= 1;
  switch (axis) {
    case 0: p->y += hh; break;
    case 1: p->y -= hh; break;
    case 2: p->x -= hw; break;
    default: p->x += hw; break;
  }
}

void DupAngDim(int32_t ind, int32_t* newInd, bool remapRefs, bool newIds) {
  if (newInd == nullptr) return;
  if (!IsUndoLogging()) {
    *newInd = ind;
    return;
  }
  *newInd = 0;
  if (!LiveAngDim(ind)) return;
  AngDim copy;
  std::memcpy(&copy, AngRec(ind), sizeof copy);
  if (!IsInElemTable(kNoteType, copy.noteInd)) return;
  const int32_t a = NewAngDimInd();
  if (a == 0) return;
  const int32_t n = NewNoteInd();
  if (n == 0) {
    // Gives the dimension's slot back when there is none for its Note.
    FreePair(a, 0);
    return;
  }
  Note note;
  // Must come before noteInd is overwritten, as it still names the original's Note.
  std::memcpy(&note, GetNoteRec(copy.noteInd), sizeof note);
  copy.noteInd = n;
  note.owner = a;
  // Without new ids the copy carries the original's identity and stands for the same element.
  if (newIds) {
    copy.head.index = 0, copy.head.unId = GetNewUnId();
    note.head.index = 0, note.head.unId = GetNewUnId();
  }
  copy.linkChanged = 0;
  if (remapRefs) {
    for (DimRef& r : copy.refs) RemapDimRef(&r);
  }
  PutNoteRec(n, &note);
  PutAngDimRec(a, &copy);
  SetIndexMapEntry(kAngDimType, ind, a);
  *newInd = a;
}

void UpdAngDims(bool followRefs, bool makeCopies, int32_t count) {
  count = std::min(count, GetElemCount(kAngDimType, nullptr, false));
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!LiveAngDim(i) || AngRec(i)->linkChanged == 0) continue;
    const bool selected = IsFlagSet(CurSelFlags().flags[kSfAngDim], i);
    // Erased while the record still holds the geometry that is on the screen.
    if (!makeCopies) DrawAngDim(i, true);
    int32_t n = 0;
    DupAngDim(i, &n, followRefs, makeCopies);
    if (n == 0) {
      SetMemFullFlag();
      break;
    }
    // n equals i when the record is updated in place; removing it then would delete the dimension
    // itself.
    if (!makeCopies && n != i) RmveAngDim(i);
    AngDim d;
    std::memcpy(&d, AngRec(n), sizeof d);
    const AngDim old = d;
    if (!IsInElemTable(kNoteType, d.noteInd)) continue;
    Note note;
    std::memcpy(&note, GetNoteRec(d.noteInd), sizeof note);
    bool ok;
    // With references that are not followed, the legs stay as they are: the middle of the arc is
    // moved by the current edit transform and the geometry is rebuilt from that point. Otherwise
    // the leg points are refreshed and the geometry recomputed.
    if (followRefs || !AnyRefSet(d)) {
      ok = RefreshLegPoints(&d, selected) && GeomUpdate(old, &d, followRefs);
    } else {
      double a1, a2;
      AngDimArcAngles(d, &a1, &a2);
      Coord p = Add(d.vertex, Mul(Dir(MidAng(a1, a2)), d.radius));
      XformCoord(&p);
      ok = GeomFromPt(&d, p);
    }
    if (!ok) {
      // The dimension can no longer be built from its elements: it leaves the plan.
      FreePair(n, d.noteInd);
      continue;
    }
    KeepTextPos(old, &d);
    // With an unchanged angle the Note keeps its text. Formatting comes before the layout, which
    // reads the Note's width.
    if (std::fabs(d.angle - old.angle) > 0.0001) FormatAngValue(&note, d.angle);
    d.linkChanged = 0;
    // The text point was already carried over above, so the layout must not do it a second time.
    LayoutText(&d, &note, false, nullptr);
    UpdAngDimBox(&d);
    PutNoteRec(d.noteInd, &note);
    PutAngDimRec(n, &d);
    LogElemChange(kAngDimChange, n);
    DrawAngDim(n, false);
  }
}

// Works in place on the records, without duplicates or redrawing. Records with no valid Note are
// passed over.
void UpdStoryAngDims(bool followRefs, bool newTexts, int16_t story) {
  const int32_t count = GetElemCount(kAngDimType, nullptr, false);
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!LiveAngDim(i)) continue;
    if (story != kNoStory && GetAngDimRec(i)->story != story) continue;
    AngDim d;
    std::memcpy(&d, AngRec(i), sizeof d);
    const AngDim old = d;
    if (!IsInElemTable(kNoteType, d.noteInd)) continue;
    Note note;
    std::memcpy(&note, GetNoteRec(d.noteInd), sizeof note);
    // A dimension whose elements no longer give its legs keeps its last geometry.
    if (followRefs && !(RefreshLegPoints(&d, false) && GeomUpdate(old, &d, true))) continue;
    if (newTexts || std::fabs(d.angle - old.angle) > 0.0001) FormatAngValue(&note, d.angle);
    LayoutText(&d, &note, followRefs, &old);
    UpdAngDimBox(&d);
    PutNoteRec(d.noteInd, &note);
    PutAngDimRec(i, &d);
  }
}
