/*
 * Draws angular, level, elevation and window or door dimensions for screen, plot and export. A
 * drawer copies its record, drops out early when there is nothing to show, draws the figure, and
 * then draws the value notes. For the first three kinds a layout function first turns the record
 * into plain lines, arcs and circles in model coordinates, with paper sizes multiplied by the
 * drawing scale. While recording, the drawers also store the figure in the display list and
 * register snap points. While removing, they run the same path in white and take those entries out
 * again, so both passes must arrive at the same points and keys.
 */
#include "plandraw/dim_draw_other.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "dimensions/dim_markers.h"
#include "geom/angles_arcs.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/dim_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/basic_elems.h"
#include "plandraw/drawn_box.h"
#include "plandraw/line_markers.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"

namespace {

// The model length of one paper millimetre at the current scale; the layouts multiply marker and
// text sizes by it.
double MMLen() { return CurDrawScale().factor; }

// Brings an angle into 0 up to but not including a full turn, so -90 degrees becomes 270. A
// non-finite angle gives 0. The last test is needed because a tiny negative angle plus a full turn
// can round to exactly the full turn.
double Norm(double a) {
  if (!std::isfinite(a)) return 0.0;
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) a += kTwoPi;
  return a >= kTwoPi ? 0.0 : a;
}

double AngleOf(Coord from, Coord to) { return Norm(std::atan2(to.y - from.y, to.x - from.x)); }

Coord Polar(Coord c, double r, double a) { return Coord{c.x + r * std::cos(a), c.y + r * std::sin(a)}; }
Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Mul(Coord a, double k) { return Coord{a.x * k, a.y * k}; }

// The state field is a signed byte, so the pen is held to 0..127; a larger value would turn
// negative on the cast.
int8_t PenByte(int16_t pen) { return static_cast<int8_t>(std::clamp<int16_t>(pen, 0, 127)); }

// A model length as whole pixels, halves away from zero, within the 16-bit range.
int16_t PixLen(double len, double unitsPerPix) {
  // A scale of 0 or below gives length 0 instead of a division by zero.
  const double p = unitsPerPix > 0.0 ? len / unitsPerPix : 0.0;
  // Non-finite values become 0 and the clamp comes before the rounding, so the cast to 16 bits
  // cannot wrap: 40000 pixels give 32767, and 2.5 pixels give 3.
  return static_cast<int16_t>(std::lround(std::clamp(std::isfinite(p) ? p : 0.0, -32767.0, 32767.0)));
}

// Adds or removes one snap point depending on the pass. Removal passes the pixel point as well as
// the key, so a caller must compute the same position in both passes.
void RegisterPoint(Coord pt, uint8_t kind, int16_t sub, int32_t index) {
  const SnapKey key{kind, 0, sub};
  if (gRemoving() != 0) {
    RemoveSnapPoint(CoordToPt(pt), key, index);
  } else {
    AddSnapPoint(CoordToPt(pt), key, index);
  }
}

uint8_t PenOf(int16_t pen) { return static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255)); }

void DrawLine(int16_t pen, int16_t layer, Coord a, Coord b, int16_t pixWidth, int32_t key = 0) {
  const Line line = MakeLineRec(PenOf(pen), layer, a, b, 1);
  DrwLineRec(&line, key, false, pixWidth);
}

// Draws a full circle as an arc whose begin and end coincide on the right of the centre. Returns
// the pixel rectangle that the circle core reports, which DrwWinDim keeps in its display record.
tb::Rect DrawCircle(int16_t pen, int16_t layer, Coord centre, double radius, int16_t pixWidth) {
  Circ c{};
  c.head.state = PenByte(pen);
  c.head.layer = layer;
  c.lineType = 1;
  c.centre = centre;
  c.radius = radius;
  c.beg = Coord{centre.x + radius, centre.y};
  c.end = c.beg;
  c.endAng = kTwoPi;
  tb::Rect sq{};
  DrwCircCore(&c, 0, pixWidth, kDispCircle, &sq);
  return sq;
}

bool LayerShown(int16_t layer) { return (GetLayerFlags(layer) & kLayerHidden) == 0; }

// The prologue of the drawers that have no Pagemonde group or no layer test of their own: a copy of
// the record; unless exporting, live and on the current story (and on a shown layer when asked).
template <class T>
bool CopyLiveRecord(ElemTypeCode type, int32_t index, T* rec, bool layerTest) {
  // Record numbers start at 1, so 0 and numbers above the count are refused before the table is
  // read.
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(rec, GetElemRec(type, index), sizeof *rec);
  if (gDrawTarget() == kTargetExport) return true;
  // A state of 0 or below marks a record that is not drawn; in live records the same field is used
  // as a pen.
  return rec->head.state > 0 && rec->head.story == GetCurStory() && (!layerTest || LayerShown(rec->head.layer));
}

// Besides returning true, a break is noted in gDrawInterrupted, so it stays visible after the
// drawer has returned.
bool UserBreak() {
  if (!CheckUserBreak()) return false;
  gDrawInterrupted() = 1;
  return true;
}

// Returns null for a note number outside the table; the layouts then work with a text of size and
// width 0.
const Note* NoteRec(int32_t index) {
  if (index < 1 || index > GetElemCount(kNoteType, nullptr, false)) return nullptr;
  return reinterpret_cast<const Note*>(GetElemRec(kNoteType, index));
}

// The arc from `from` to `to` about the vertex at radius r with the kind's markers at the ends asked.
void DrwAngDimMarkers(const AngDim& dim, Coord vertex, double r, const AngArcPiece& piece) {
  const int16_t kind = dim.markerKind;
  const int16_t type = DimMarkerType(kind);
  Arc arc{};
  arc.head.state = PenByte(dim.pen);
  arc.head.layer = dim.head.layer;
  arc.lineType = 1;
  arc.centre = vertex;
  arc.radius = r;
  // The angles are normalised here, so the layout may hand over angles below 0 or above a full
  // turn. The end points need no such step because sine and cosine repeat.
  arc.begAng = Norm(piece.from);
  arc.endAng = Norm(piece.to);
  arc.beg = Polar(vertex, r, piece.from);
  arc.end = Polar(vertex, r, piece.to);
  // The markers take their pen from the record's state, while the arc uses dim.pen, so the two can
  // differ. Ends that were not asked for get type 0.
  const Arrow markers = DimMarkerRec(dim.head.state, piece.begMarker ? type : 0, piece.endMarker ? type : 0,
                                     DimMarkerLenFactor(kind) * dim.markerSize);
  const uint8_t target = gDrawTarget();
  // This target receives the whole arc together with its marker record, so the arc is not
  // shortened here.
  if (target == kTargetPagemonde) {
    GetPagemondeSinks().putPQArc(&arc, &markers);
    return;
  }
  if (target == kTargetNone) return;
  MarkerGeom gb{}, ge{};
  const bool withMarkers = markers.head.state != 0 && ArcMarkers(markers, arc, &gb, &ge);
  // The copy is cut back to the marker bases so that the line does not run through the markers.
  // The original arc keeps the true ends, which the marker calls below still use.
  Arc drawn = arc;
  if (withMarkers) {
    drawn.beg = gb.base;
    drawn.end = ge.base;
  }
  DrwArcCore(&drawn, -1, GetPenPixWidth(dim.pen));
  if (!withMarkers) return;
  if (HasEndMarker(markers, 1)) DrwMarker(ArrowEndDesc(markers, 1), gb, dim.head.layer, arc.beg, -1, 39, 43);
  if (HasEndMarker(markers, 2)) DrwMarker(ArrowEndDesc(markers, 2), ge, dim.head.layer, arc.end, -1, 40, 44);
}

// The gap of a text whose axis-parallel box (half width hw, half height hh) about q crosses the
// circle about v of radius r within the counter-clockwise range from b over span: the smallest and
// the largest crossing, relative to b.
bool BoxArcGap(Coord v, double r, Coord q, double hw, double hh, double b, double span, double* lo, double* hi) {
  // Intersects the circle with the lines of the four box sides and keeps the crossings that lie on
  // the side itself and inside the angular range.
  std::vector<double> rel;
  auto keep = [&](double x, double y) {
    // Measuring from b and normalising makes the range test work across angle 0: with b at 350
    // degrees, a crossing at 10 degrees counts as 20.
    const double rr = Norm(std::atan2(y - v.y, x - v.x) - b);
    if (rr <= span) rel.push_back(rr);
  };
  for (double x : {q.x - hw, q.x + hw}) {
    // For a vertical side, k is the squared height of the crossing above the centre. With radius 5
    // and a side 3 away, k is 16 and the crossings lie 4 above and 4 below. A negative k means
    // that the side's line misses the circle.
    const double dx = x - v.x, k = r * r - dx * dx;
    if (k < 0.0) continue;
    for (double y : {v.y + std::sqrt(k), v.y - std::sqrt(k)}) {
      if (y >= q.y - hh && y <= q.y + hh) keep(x, y);
    }
  }
  for (double y : {q.y - hh, q.y + hh}) {
    const double dy = y - v.y, k = r * r - dy * dy;
    if (k < 0.0) continue;
    for (double x : {v.x + std::sqrt(k), v.x - std::sqrt(k)}) {
      if (x >= q.x - hw && x <= q.x + hw) keep(x, y);
    }
  }
  // With fewer than two crossings the text does not cut the arc on both sides, so there is no gap
  // to report.
  if (rel.size() < 2) return false;
  *lo = *std::min_element(rel.begin(), rel.end());
  *hi = *std::max_element(rel.begin(), rel.end());
  // A circle through a corner yields the same crossing from two sides; the minimum width keeps
  // that from counting as a gap.
  return *hi - *lo > 0.0001;
}

}  // namespace

// Pieces run counter-clockwise from the first leg to the second, with flags for the ends that
// carry markers. If the radius is not positive and finite the list stays empty and no arc is
// drawn.
void LayoutAngDimArcs(const AngDim& dim, double textSize, double textWidth, std::vector<AngArcPiece>* out) {
  out->clear();
  // The text sits in a gap of the arc when its position is "on the arc"; its direction gives the
  // extent the gap takes along the arc (its length along the arc, its height otherwise).
  const int16_t kind = dim.markerKind;
  const int16_t gapSwitch = dim.textPos;
  const DimSizes sz = CalcDimSizes(dim.markerSize, kind);
  const double k = MMLen();
  // The text width gets 0.2 text sizes of margin at both ends. With size 3, width 10 and 100 model
  // units per millimetre, w is 1120 and h is 420.
  const double w = (0.4 * textSize + textWidth) * k, h = 1.4 * textSize * k;
  const double x = dim.textDir == 0 ? w : h;
  const Coord v = dim.vertex;
  Coord p1{}, p2{};
  GetAngDimLegs(&dim, &p1, &p2);
  const Coord q = dim.textPt;
  const double r = dim.radius;
  if (!(r > 0.0) || !std::isfinite(r)) return;
  const double a1 = AngleOf(v, p1), a2 = AngleOf(v, p2), a3 = AngleOf(v, q);
  // The overshoot length as an angle at this radius; it is also the least piece of arc kept beside
  // a text gap.
  const double d = ChordAng(sz.e, r);
  // The opening from leg 1 counter-clockwise to leg 2, right across angle 0 too: legs at 350 and
  // 20 degrees give 30.
  const double span = Norm(a2 - a1);
  const double qDist = std::hypot(q.x - v.x, q.y - v.y);
  // Half the angle the text takes up, measured at the text's own distance from the vertex rather
  // than at the arc radius.
  const double c = ChordAng(x, qDist) / 2.0;

  if (IsAngBetween(a1, a2, a3)) {
    bool gap = false;
    double g1 = 0.0, g2 = 0.0;  // relative to a1
    if (gapSwitch == 1 && dim.textDir == 1) {
      double lo = 0.0, hi = 0.0;
      // The search range leaves out d at both ends, so a gap never reaches a leg. The result
      // counts from a1 + d, hence d is added back below.
      if (span - 2.0 * d > 0.0 && BoxArcGap(v, r, q, w / 2.0, h / 2.0, a1 + d, span - 2.0 * d, &lo, &hi)) {
        gap = true;
        g1 = d + lo;
        g2 = d + hi;
      }
    } else if (gapSwitch == 1) {
      const double relQ = Norm(a3 - a1);
      // The gap is centred on the text and then limited to keep d free at both legs. With span 60,
      // d 5, text at 8 and c 10 degrees, it runs from 5 to 18. If the limits cross, the arc stays
      // whole.
      g1 = std::max(relQ - c, d);
      g2 = std::min(relQ + c, span - d);
      gap = g2 > g1;
    }
    if (gap) {
      // The markers belong at the legs, so the two ends that face the text stay bare.
      out->push_back(AngArcPiece{a1, a1 + g1, true, false});
      out->push_back(AngArcPiece{a1 + g2, a1 + span, false, true});
    } else {
      out->push_back(AngArcPiece{a1, a1 + span, true, true});
    }
    // Kinds outside these two ranges also get a short overshoot past both legs.
    if (!(kind >= 3 && kind <= 5) && !(kind >= 8 && kind <= 10)) {
      double m = 0.0;
      // A positive m starts the overshoot a little away from the leg, leaving a gap for the tick.
      // The negative m of kind 7 starts it inside the arc, so the line runs through the leg. With
      // m at 0 the overshoot meets the leg.
      if (kind == 1) m = ChordAng(2.0 * sz.t, r) / 2.0;
      if (kind == 7) m = -ChordAng(2.0 * sz.t, r) / 2.0;
      out->push_back(AngArcPiece{a1 - d, a1 - m, false, false});
      out->push_back(AngArcPiece{a1 + span + m, a1 + span + d, false, false});
    }
    return;
  }

  // The arc point lies outside the legs: beyond the first leg when its direction falls between the
  // direction opposite the bisector and a1.
  const double opposite = Norm(a1 + span / 2.0 + kPi);
  const bool beyondFirst = IsAngBetween(opposite, a1, a3) || a3 == opposite;
  // Without text to reach, both outer pieces are just one overshoot long.
  double e1 = a1 - d, e2 = a2 + d;
  if (beyondFirst && dim.textDir != 1) {
    if (gapSwitch == 1) {
      // Text on the arc: the line stops at the text's near side. With a1 90, d 5 and c 10 degrees,
      // text at 60 gives 70. Text at 80 would give 90, which is past a1 - d; the normalised
      // difference is then 355, above half a turn, and the line keeps its shortest length, ending
      // at 85.
      e1 = Norm((a1 - d) - (a3 + c)) > kPi ? a1 - d : a3 + c;
    } else {
      // Text beside the line: the line runs along the whole text to its far side.
      e1 = a3 - c;
    }
  }
  if (!beyondFirst && dim.textDir != 1) {
    if (gapSwitch == 1) {
      // The mirror of the first leg's case, with the text's near side now at a3 - c.
      e2 = Norm((a3 - c) - (a2 + d)) > kPi ? a2 + d : a3 - c;
    } else {
      e2 = a3 + c;
    }
  }
  // With the text outside, the markers sit on the outer pieces at the legs, and the arc between
  // the legs is drawn plain.
  out->push_back(AngArcPiece{e1, a1, false, true});
  out->push_back(AngArcPiece{a2, e2, true, false});
  out->push_back(AngArcPiece{a1, a1 + span, false, false});
}

void LayoutAngDimLegs(const AngDim& dim, std::vector<AngWitness>* out) {
  out->clear();
  const uint8_t style = dim.witnessStyle;
  if (style < 1 || style > 3) return;
  const int16_t kind = dim.markerKind;
  const DimSizes sz = CalcDimSizes(dim.markerSize, kind);
  const double s = sz.s, t = sz.t, g = dim.witnessLen;
  // Each leg's two defining points and its own point (the arc's end on it).
  const Coord legs[2][3] = {{dim.leg1A, dim.leg1B, dim.leg1End}, {dim.leg2A, dim.leg2B, dim.leg2End}};
  for (int i = 0; i < 2; ++i) {
    const Coord a = legs[i][0], b = legs[i][1], cPt = legs[i][2];
    Coord dir = Sub(b, a);
    // When the two leg points coincide they give no direction, so the one from the vertex to that
    // point is used. If that is zero as well, the leg is skipped below.
    if (std::fabs(dir.x) <= 0.0001 && std::fabs(dir.y) <= 0.0001) dir = Sub(a, dim.vertex);
    const double len = std::hypot(dir.x, dir.y);
    if (!(len > 0.0) || !std::isfinite(len)) continue;
    dir = Mul(dir, 1.0 / len);
    // Signed distances from the own point to the leg's points. With points at 0 and 4 and the own
    // point at 10 they are -10 and -6; the equal signs show that the own point is off the leg and
    // needs a witness line.
    const double dA = (a.x - cPt.x) * dir.x + (a.y - cPt.y) * dir.y;
    const double dB = (b.x - cPt.x) * dir.x + (b.y - cPt.y) * dir.y;
    if (dA * dB <= 0.0) continue;  // the own point lies between the leg's points or on one
    // The basic witness line reaches 0.75 marker sizes to both sides of the arc's end.
    double u1 = -0.75 * s, u2 = 0.75 * s;
    if (style == 2) {
      if (dA <= 0.0) {
        u2 = std::max(0.75 * s, dA - g);
      } else {
        u1 = std::min(-0.75 * s, g + dB);
      }
    } else if (style == 3) {
      if (dA <= 0.0) {
        u2 = g;
      } else {
        u1 = -g;
      }
    }
    // Empty and reversed stretches are dropped, so a split below may leave one side with nothing.
    auto piece = [&](double from, double to) {
      if (to - from > 0.0) out->push_back(AngWitness{Add(cPt, Mul(dir, from)), Add(cPt, Mul(dir, to))});
    };
    // Ticks need a clear space of t on both sides of the arc. As t is 0.2 s, the basic line
    // becomes -0.75 s to -0.2 s and 0.2 s to 0.75 s.
    if (IsDimTickKind(kind)) {
      piece(u1, -t);
      piece(t, u2);
    } else {
      piece(u1, u2);
    }
  }
}

void DrwAngDim(int32_t index) {
  AngDim dim;
  if (!BeginElemDraw(kAngDimType, index, &dim, sizeof dim, nullptr)) return;
  if (gMiniature() != 0) return;
  if (IsScreenTarget() && gPlotPass() == 0) {
    const Box view = GetVisibleModelBox();
    // A figure outside the view is skipped, but its note has its own position and is still drawn.
    if (IsBoxOutside(&dim.box, &view)) {
      DrwDimNote(dim.noteInd);
      return;
    }
  }
  const uint8_t target = gDrawTarget();
  if (gRemoving() != 0) PenPatWhite();
  // Stays -1 unless a group was really opened, which tells the end of the drawer whether there is
  // one to close. The group has to be open before the first piece is drawn.
  int32_t group = -1;
  if (gRecording() != 0) {
    if (gRemoving() != 0) {
      RemoveDispRecs(kDispAngDimGroup, index);
    } else {
      DispGroupRec g{};
      g.opcode = kDispAngDimGroup;
      g.key = index;
      g.size = sizeof g;
      DispList& list = DispListOf(kDispAngDimGroup);
      if (AddDispRec(&list, &g, sizeof g, true) == 0) group = list.openGroup;
    }
  }
  // Opened only after the last early return, so the closing call at the end is reached in every
  // case.
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();

  const Note* note = NoteRec(dim.noteInd);
  std::vector<AngArcPiece> pieces;
  // Without a note both text sizes are 0 and the arc is not divided.
  LayoutAngDimArcs(dim, note != nullptr ? note->size : 0.0, note != nullptr ? note->width : 0.0, &pieces);
  for (const AngArcPiece& p : pieces) DrwAngDimMarkers(dim, dim.vertex, dim.radius, p);
  std::vector<AngWitness> legs;
  LayoutAngDimLegs(dim, &legs);
  const int16_t w = GetPenPixWidth(dim.pen);
  for (const AngWitness& l : legs) DrawLine(dim.pen, dim.head.layer, l.from, l.to, w, -1);
  tb::PenNormal();

  if (gRecording() != 0) {
    if (group >= 0) CloseDispGroup(&DispListOf(kDispAngDimGroup), nullptr, 0, group);
    Coord p1{}, p2{};
    GetAngDimLegs(&dim, &p1, &p2);
    // The arc is registered for snapping from leg to leg, without the text gap and the overshoots.
    const SnapRef ref{kSnapKindAngDimArc, 0, 0, index};
    if (gRemoving() != 0) {
      ForgetSnapElem(ref);
    } else if (dim.radius > 0.0) {
      ElemEdge edge{};
      edge.centre = dim.vertex;
      edge.radius = dim.radius;
      edge.begAng = AngleOf(dim.vertex, p1);
      edge.endAng = AngleOf(dim.vertex, p2);
      edge.begPt = Polar(dim.vertex, dim.radius, edge.begAng);
      edge.endPt = Polar(dim.vertex, dim.radius, edge.endAng);
      AddSnapArc(edge, ref);
    }
    RegisterPoint(dim.leg1End, kSnapKindAngDim, 1, index);
    RegisterPoint(dim.leg2End, kSnapKindAngDim, 2, index);
    RegisterPoint(dim.textPt, kSnapKindAngDim, 3, index);
  }
  DrwDimNote(dim.noteInd);
  if (gRemoving() != 0) PenPatBlack();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
}

// Builds the mark around the dimension point and the frame around the text. The order of the lines
// matters for styles 3 and 4, because DrwLevDim picks some of them by position.
void LayoutLevDim(const LevDim& dim, const Note* note, LevDimFigure* out) {
  *out = LevDimFigure{};
  const double k = MMLen();
  const double s = dim.markerSize * k, a = dim.angle;
  const double e = s * std::cos(a), f = s * std::sin(a);
  const Coord p = dim.pt;
  // Without a note the frame falls back to the dimension point and, with text sizes of 0, shrinks
  // to that point.
  const Coord noteAt = note != nullptr ? note->pos : p;
  const double b = note != nullptr ? note->angle : 0.0;
  const double t = note != nullptr ? note->size * k : 0.0, u = note != nullptr ? note->width * k : 0.0;
  // Turns text coordinates, x along the text and y upwards from its position, into model
  // coordinates.
  auto frame = [&](double x, double y) {
    return Coord{noteAt.x + x * std::cos(b) - y * std::sin(b), noteAt.y + x * std::sin(b) + y * std::cos(b)};
  };
  // Two crossing lines with arms of length s, the second at a right angle to the first. With angle
  // 0 and s 10 they run from -10 to 10 along x and along y.
  const Coord cross1a = Sub(p, Coord{e, f}), cross1b = Add(p, Coord{e, f});
  const Coord cross2a = Add(p, Coord{f, -e}), cross2b = Add(p, Coord{-f, e});
  auto twoLines = [&] {
    out->lines.push_back({cross1a, cross1b});
    out->lines.push_back({cross2a, cross2b});
  };
  switch (dim.style) {
    case 0:
      twoLines();
      out->circles.push_back(s / 2.0);
      out->quarters.push_back(a);
      out->quarters.push_back(a + kPi);
      break;
    case 1:
      out->lines.push_back({cross1a, cross1b});
      out->lines.push_back({p, cross2b});
      out->halfCircle = true;
      out->quarters.push_back(a);
      break;
    case 2: twoLines(); break;
    case 3:
      twoLines();
      // A leader from the point to the lower start of the text, then a line under the text half a
      // text size longer at both ends. The second of these must stay at index 3.
      out->lines.push_back({p, frame(-0.5 * t, -0.2 * t)});
      out->lines.push_back({frame(-0.5 * t, -0.2 * t), frame(u + 0.5 * t, -0.2 * t)});
      break;
    case 4:
      // One arm is lengthened to make room for the text; this line must stay first, since its end
      // goes into the display record.
      out->lines.push_back({cross1a, Add(p, Coord{(u + s + t) * std::cos(a), (u + s + t) * std::sin(a)})});
      out->lines.push_back({cross2a, cross2b});
      out->circles.push_back(s / 2.0);
      break;
    case 5:
      twoLines();
      out->circles.push_back(s / 2.0);
      break;
    case 7:
    case 8: out->circles.push_back(s); break;
    case 9:
      out->circles.push_back(s);
      out->circles.push_back(1.2 * s);
      break;
    default: break;  // 6: no marker
  }
  // The corners run round the text with 0.2 text sizes of margin. For text height 3 and width 10
  // they span -0.6 to 10.6 along the text and -0.6 to 3.6 across it.
  out->frame[0] = frame(-0.2 * t, -0.2 * t);
  out->frame[1] = frame(u + 0.2 * t, -0.2 * t);
  out->frame[2] = frame(u + 0.2 * t, 1.2 * t);
  out->frame[3] = frame(-0.2 * t, 1.2 * t);
}

void DrwLevDim(int32_t index) {
  LevDim dim;
  if (!BeginElemDraw(kLevDimType, index, &dim, sizeof dim, nullptr)) return;
  if (IsScreenTarget() && gPlotPass() == 0) {
    // The point joins the drawn extent before the view test, so marks outside the window count
    // too.
    if (gRecording() != 0 && gRemoving() == 0) AddPtToDrawnBox(&dim.pt);
    // The drawer gives up only when the mark and both notes are out of view.
    if (IsLevDimOutOfView(index) && !IsNoteInView(dim.note1) && !IsNoteInView(dim.note2)) return;
  }
  const double k = MMLen();
  const double s = dim.markerSize * k;
  const int16_t pen = dim.head.state;
  if (gMiniature() != 0) {
    SetPenFore(pen);
    tb::Rect disc{};
    // Pixel rows grow downwards, so the upper edge comes from the larger y. The extra 1 is there
    // because a rectangle's right and bottom edges are not part of it.
    SetPixRect(&disc, XToPixL(dim.pt.x - s / 2), YToPixL(dim.pt.y + s / 2), XToPixL(dim.pt.x + s / 2) + 1,
               YToPixL(dim.pt.y - s / 2) + 1);
    tb::FillOval(&disc, &tb::qd.black);
    DrwDimNote(dim.note1);
    return;
  }
  const uint8_t target = gDrawTarget();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  if (gRemoving() != 0) PenPatWhite();
  const Note* note = NoteRec(dim.note1);
  LevDimFigure fig;
  LayoutLevDim(dim, note, &fig);
  const int16_t w = GetPenPixWidth(pen);
  // The record of the mark in pixels; the half circle of style 1 is drawn from it as its replay does.
  const ScreenMappingRec& m = ScreenMapping();
  // Filled before anything is drawn, because the half circle of style 1 is drawn from this record.
  DispLevelMarkRec rec{};
  rec.h.opcode = kDispLevelMark;
  rec.h.kind = dim.style;
  rec.h.pen = static_cast<uint8_t>(pen);
  rec.h.lineTypeInd = dim.frame != 0 ? 1 : 0;
  rec.h.width = w;
  rec.h.key = index;
  rec.h.size = sizeof rec;
  rec.centre = CoordToPt(dim.pt);
  rec.a = PixLen(s * std::cos(dim.angle), m.scaleH);
  rec.b = PixLen(s * std::sin(dim.angle), m.scaleV);
  rec.r1 = PixLen(dim.style >= 7 && dim.style <= 9 ? s : s / 2.0, m.scaleH);
  // QuickDraw counts degrees clockwise from the top, the model counter-clockwise from the right: 0
  // becomes 90, and a quarter turn becomes 0.
  rec.angle = static_cast<int16_t>(std::lround(std::clamp(90.0 - dim.angle * 180.0 / kPi, -32767.0, 32767.0)));
  for (int i = 0; i < 4; ++i) rec.quad[i] = CoordToPt(fig.frame[i]);
  if (dim.style == 3 && fig.lines.size() >= 4) {
    rec.p48 = CoordToPt(fig.lines[3].from);
    rec.p52 = CoordToPt(fig.lines[3].to);
  } else if (dim.style == 4 && !fig.lines.empty()) {
    rec.p48 = CoordToPt(fig.lines[0].to);
  } else if (dim.style == 9) {
    SetLevelMarkR2(&rec, PixLen(1.2 * s, m.scaleH));
  }
  for (const AngWitness& l : fig.lines) DrawLine(pen, dim.head.layer, l.from, l.to, w);
  for (double r : fig.circles) DrawCircle(pen, dim.head.layer, dim.pt, r, w);
  if (fig.halfCircle) {
    const bool pixels = target != kTargetExport && target != kTargetPagemonde && target != kTargetQzl &&
                        target != kTargetNone && gPlotPass() == 0;
    if (pixels) {
      // In pixels as the replay draws it from the record, so that both give the same pixels.
      if (gPrinting() == 0) {
        SetPenFore(pen);
        FrameLevelMarkHalf(rec);
      }
    } else {
      Arc arc{};
      arc.head.state = PenByte(pen);
      arc.head.layer = dim.head.layer;
      arc.lineType = 1;
      arc.centre = dim.pt;
      arc.radius = s / 2.0;
      arc.beg = Add(dim.pt, Coord{s / 2.0 * std::cos(dim.angle), s / 2.0 * std::sin(dim.angle)});
      arc.end = Sub(dim.pt, Coord{s / 2.0 * std::cos(dim.angle), s / 2.0 * std::sin(dim.angle)});
      DrwArcCore(&arc, 0, w);
    }
  }
  // A quarter runs counter-clockwise from its start angle; the marker's quarter ends at the angle given.
  const MarkerDesc quarterDesc{PenOf(pen), 0, dim.markerSize / 2.0};
  for (double q : fig.quarters) FillMarkerQuarter(PenOf(pen), quarterDesc, dim.pt, s / 2.0, q + kHalfPi);
  if (dim.frame != 0) {
    // The remainder leads the last side back to the first corner.
    for (int i = 0; i < 4; ++i) DrawLine(pen, dim.head.layer, fig.frame[i], fig.frame[(i + 1) % 4], w);
  }
  tb::PenNormal();

  if (gRecording() != 0) {
    if (gRemoving() != 0) {
      RemoveDispRecs(kDispLevelMark, index);
    } else {
      // The head, then the tail when the head went in.
      constexpr int32_t kHead = 32;
      DispList& list = DispListOf(kDispLevelMark);
      if (AddDispRec(&list, &rec, kHead, true) == 0) {
        AddDispRec(&list, reinterpret_cast<const uint8_t*>(&rec) + kHead, static_cast<int32_t>(sizeof rec) - kHead, false);
      }
    }
    RegisterPoint(dim.pt, kSnapKindLevDim, 1, index);
  }
  DrwDimNote(dim.note1);
  if (dim.note2 > 0) DrwDimNote(dim.note2);
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
}

// Lays out a triangle with its tip on the dimension point, plus the lines that carry the text in
// kinds 3 and 4. The sizes in the figure are offsets from the tip, which DrwElDim converts to
// pixels for its record.
void LayoutElDim(const ElDim& dim, double noteWidth, ElDimFigure* out) {
  *out = ElDimFigure{};
  const double k = MMLen();
  const double s = dim.markerSize * k, u = noteWidth * k;
  // Half the triangle's width relative to its height; with factor 1 the tip has a right angle.
  const double factor = dim.sizeSel == 0 ? 0.58 : dim.sizeSel == 2 ? 1.73 : 1.0;
  // S carries the direction: a nonzero markerDir makes it negative and puts the triangle below the
  // point.
  const double h = factor * s, S = dim.markerDir != 0 ? -s : s;
  const double x = dim.pt.x, y = dim.pt.y;
  const Coord p = dim.pt, left{x - h, y + S}, right{x + h, y + S};
  out->h = h;
  out->S = S;
  out->fill[0] = p;
  out->fill[1] = left;
  out->fill[2] = right;
  switch (dim.markerKind) {
    case 0:
    case 1:
    case 2:
      out->lines = {{p, left}, {left, right}, {right, p}};
      break;
    case 3:
      // The right side runs on to double height and ends in a shelf for the text. With s 10,
      // factor 1 and text width 30, the side goes from the tip to (20, 20) and the shelf on to
      // (52, 20).
      out->lines = {{p, left}, {left, right}, {p, {x + 2 * h, y + 2 * S}}, {{x + 2 * h, y + 2 * S}, {x + 2 * h + 0.2 * s + u, y + 2 * S}}};
      out->shelf = 2 * h;
      out->reach = 2 * S;
      out->text = 0.2 * s + u;
      break;
    case 4:
      out->lines = {{p, left}, {left, {x + 0.5 * s + u, y + S}}, {p, {x, y + 4 * S}}};
      out->reach = 4 * S;
      out->text = 0.5 * s + u;
      // This kind has a stem through the middle, and only the left half of the triangle is filled.
      out->fill[2] = Coord{x, y + S};
      break;
    default: break;
  }
}

void DrwElDim(int32_t index) {
  ElDim dim;
  if (!CopyLiveRecord(kElDimType, index, &dim, true)) return;
  if (IsScreenTarget() && gPlotPass() == 0) {
    if (gRecording() != 0 && gRemoving() == 0) AddPtToDrawnBox(&dim.pt);
    if (IsElDimOutOfView(index) && !IsNoteInView(dim.note)) return;
  }
  // Tested before a group is opened or the pen is changed, so returning here leaves nothing to
  // undo.
  if (UserBreak()) return;
  const double k = MMLen();
  const double s = dim.markerSize * k;
  const int16_t markerPen = dim.head.state;
  // The mark and its reference line may use different pens, so the pass is skipped only when
  // neither pen is being plotted.
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(markerPen, 0.0) && !GetPlotSinks().activePen(dim.pen, 0.0)) return;
  if (gMiniature() != 0) {
    SetPenFore(markerPen);
    tb::Rect sq{};
    SetPixRect(&sq, XToPixL(dim.pt.x - s / 2), YToPixL(dim.pt.y + s), XToPixL(dim.pt.x + s / 2) + 1, YToPixL(dim.pt.y) + 1);
    tb::FillRect(&sq, &tb::qd.black);
    DrwDimNote(dim.note);
    return;
  }
  const uint8_t target = gDrawTarget();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  if (gRemoving() != 0) PenPatWhite();
  const Note* note = NoteRec(dim.note);
  ElDimFigure fig;
  LayoutElDim(dim, note != nullptr ? note->width : 0.0, &fig);
  const double left = dim.extLeft * k, right = dim.extRight * k;
  const int16_t lineW = GetPenPixWidth(dim.pen), markW = GetPenPixWidth(markerPen);
  if (left + right > 0.0) {
    DrawLine(dim.pen, dim.head.layer, Coord{dim.pt.x - left, dim.pt.y}, Coord{dim.pt.x + right, dim.pt.y}, lineW);
  }
  for (const AngWitness& l : fig.lines) DrawLine(markerPen, dim.head.layer, l.from, l.to, markW);
  // Marker kinds without outlines get no filling either, although the layout always sets the three
  // fill points.
  if (dim.fill != 0 && !fig.lines.empty()) {
    FillMarkerTriangle(fig.fill[0], fig.fill[1], fig.fill[2], PenOf(markerPen), markW);
  }
  tb::PenNormal();

  if (gRecording() != 0) {
    if (gRemoving() != 0) {
      RemoveDispRecs(kDispElevMark, index);
    } else {
      const ScreenMappingRec& m = ScreenMapping();
      DispElevMarkRec rec{};
      rec.h.opcode = kDispElevMark;
      rec.h.kind = dim.markerKind;
      rec.h.pen = static_cast<uint8_t>(markerPen);
      rec.h.lineTypeInd = dim.fill != 0 ? 1 : 0;
      rec.h.key = index;
      rec.h.size = sizeof rec;
      rec.refWidth = lineW;
      rec.outlineWidth = markW;
      rec.apex = CoordToPt(dim.pt);
      // Horizontal and vertical lengths go through their own scales; the sign of S survives, so
      // the record keeps the direction.
      rec.dx = PixLen(fig.h, m.scaleH);
      rec.dy = PixLen(fig.S, m.scaleV);
      rec.e = PixLen(fig.shelf, m.scaleH);
      rec.f = PixLen(fig.reach, m.scaleV);
      rec.g = PixLen(fig.text, m.scaleH);
      rec.refPen = dim.pen;
      rec.refLeft = PixLen(left, m.scaleH);
      rec.refRight = PixLen(right, m.scaleH);
      AddDispRec(&DispListOf(kDispElevMark), &rec, sizeof rec, true);
    }
    RegisterPoint(dim.pt, kSnapKindElDim, 1, index);
  }
  DrwDimNote(dim.note);
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
}

void DrwWinDim(int32_t index) {
  const uint8_t target = gDrawTarget();
  if (target == kTargetDump) return;
  WinDim dim;
  if (!CopyLiveRecord(kWinDimType, index, &dim, false)) return;
  // With this export option on, the sink writes the dimension itself; otherwise it is exported as
  // the separate lines, circle and notes drawn below.
  if (target == kTargetExport && GetDxfSinks().dxfExportOpts().dimensions != 0) {
    GetDxfSinks().dxfPutWinDim(index);
    return;
  }
  if (gRemoving() != 0) PenPatWhite();
  // The first switch shows the circle and note 1, the second notes 2 and 3, and the third note 4.
  // The line appears with the first or the second.
  const bool first = dim.display[0] != 0, second = dim.display[1] != 0, third = dim.display[2] != 0;
  Coord pts[3];
  // Point 0 is the centre of the circle, points 1 and 2 are the ends of the line.
  for (int16_t i = 0; i < 3; ++i) CalcWinDimCoord(index, i, &pts[i]);
  bool shown = true;
  if (IsScreenTarget() && gPlotPass() == 0) {
    Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Coord& p : pts) {
      b.xMin = std::min(b.xMin, p.x);
      b.yMin = std::min(b.yMin, p.y);
      b.xMax = std::max(b.xMax, p.x);
      b.yMax = std::max(b.yMax, p.y);
    }
    const Box view = GetVisibleModelBox();
    // Only the line, circle and their records depend on this test; the notes are drawn even when
    // the figure is outside the view.
    shown = !IsBoxOutside(&b, &view);
  }
  if (shown) {
    const int16_t pen = dim.head.state;
    const int16_t w = GetPenPixWidth(pen);
    if (first || second) DrawLine(pen, dim.head.layer, pts[1], pts[2], w);
    tb::Rect circle{};
    if (first) circle = DrawCircle(pen, dim.head.layer, pts[0], 0.5 * dim.circleSize * MMLen(), w);
    tb::PenNormal();
    // PenNormal sets the pattern back to black, so white has to be chosen again for the notes that
    // are still to be removed.
    if (gRemoving() != 0) PenPatWhite();
    if (gRecording() != 0 && (first || second)) {
      tb::Point a = CoordToPt(pts[1]), b = CoordToPt(pts[2]);
      // Done ahead of the branch, so that adding and removing use the same pixel ends.
      ClipSegToWinRect(&pts[1], &pts[2], &a, &b);
      const uint8_t kind = dim.openingKind != 0 ? kSnapKindWindow : kSnapKindDoor;
      // These points are keyed by the window or door, not by this dimension; the numbers 7 and 8
      // tell its two ends apart.
      const SnapKey k7{kind, 0, 7}, k8{kind, 0, 8};
      if (gRemoving() != 0) {
        RemoveSnapPoint(a, k7, dim.opening);
        RemoveSnapPoint(b, k8, dim.opening);
        RemoveDispRecs(kDispWinDimMark, index);
      } else {
        AddSnapPoint(a, k7, dim.opening);
        AddSnapPoint(b, k8, dim.opening);
        DispWinDimMarkRec rec{};
        rec.h.opcode = kDispWinDimMark;
        rec.h.pen = static_cast<uint8_t>(pen);
        rec.h.width = w;
        rec.h.key = index;
        rec.h.size = sizeof rec;
        rec.circle = first ? 1 : 0;
        rec.line = 1;
        // Stays an empty rectangle when the circle is switched off; rec.circle says whether it
        // counts.
        rec.circleRect = circle;
        rec.from = a;
        rec.to = b;
        AddDispRec(&DispListOf(kDispWinDimMark), &rec, sizeof rec, true);
      }
    }
  }
  if (first) DrwDimNote(dim.note1);
  if (second) {
    DrwDimNote(dim.note2);
    DrwDimNote(dim.note3);
  }
  if (third) DrwDimNote(dim.note4);
  if (gRemoving() != 0) PenPatBlack();
}

// Puts the four drawers into the drawer table. The table passes a second argument that these
// drawers do not use, so small wrappers drop it.
void InstallOtherDimDrawers() {
  SetElemDrawer(kAngDimType, [](int32_t index, int16_t) { DrwAngDim(index); });
  SetElemDrawer(kLevDimType, [](int32_t index, int16_t) { DrwLevDim(index); });
  SetElemDrawer(kElDimType, [](int32_t index, int16_t) { DrwElDim(index); });
  SetElemDrawer(kWinDimType, [](int32_t index, int16_t) { DrwWinDim(index); });
}
