/*
 * Draws section lines on the plan. DrwCutPlane copies the record, has GetCutPlaneLook read the
 * byte-addressed fields, lets LayoutCutMarkers and PlaceCutMarkText turn both into model geometry
 * and notes, and then sends these through the line, circle, triangle and note drawers. Both layout
 * steps build on Frame, the unit direction of the first segment and its normal, so lines and texts
 * agree on the markers' side. The same pass erases when gRemoving is set: it recomputes the
 * geometry and takes the display records and snap entries back under the keys they were added
 * with. The layout functions draw nothing themselves.
 */
#include "plandraw/section_marker_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "dimensions/dim_markers.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_markers.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"

namespace ef = elemfields;

namespace {

// Keeps section line keys in a negative range of their own: index 5 draws under -1000005.
constexpr int32_t kKeyBase = 1000000;
constexpr int16_t kSolidLineType = 1;
constexpr int16_t kDepthLineType = 4;
// The last vertex has this fixed number whatever the point count. With at most ten points the
// earlier vertices use 0 to 8 and the segment middles start at 11, so the numbers never meet.
constexpr int16_t kLastVertexSub = 10;
constexpr float kUprightSlant = static_cast<float>(kPi / 2.0);

Coord Add(Coord a, Coord b) { return Coord{a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
Coord Mul(Coord a, double k) { return Coord{a.x * k, a.y * k}; }
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }

// The count comes from the stored record and is used to index pts, so it is forced into 0 to 10
// before any loop or last-vertex access relies on it.
int32_t PointCount(const CutPlane& rec) { return std::clamp<int32_t>(rec.pointCount, 0, 10); }

// The unit direction of the first segment and its normal towards the markers; false when the first
// segment has no direction.
bool Frame(const CutPlane& rec, bool side, Coord* d, Coord* n) {
  // With fewer than two points there is no first segment to take a direction from. The outputs are
  // then left untouched, so callers must test the result.
  if (PointCount(rec) < 2) return false;
  const Coord v = Sub(rec.pts[1], rec.pts[0]);
  const double len = std::hypot(v.x, v.y);
  // Written as a negated comparison so that a NaN length is refused along with zero; the division
  // below would otherwise spread it into every marker point.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  *d = Mul(v, 1.0 / len);
  *n = Coord{-d->y, d->x};
  // The normal starts as the direction turned a quarter to the left. For d = (1, 0) it is (0, 1),
  // and with side false it becomes (0, -1).
  if (!side) *n = Mul(*n, -1.0);
  return true;
}

// One marker at vertex P with the construction direction d (reversed for the end marker).
void LayoutMarker(Coord p, Coord d, Coord n, double m, uint8_t style, int which, CutMarkerFigure* out) {
  // In the numbers below p is the origin, d = (1, 0), n = (0, 1) and m = 10. For the end marker
  // the caller passes d reversed, which mirrors the figure along the line while n keeps it on the
  // same side.
  auto line = [&](Coord a, Coord b) { out->lines.push_back(CutSeg{a, b}); };
  switch (style) {
    case kCutMarkTick:
      // The tick stands clear of the section line: it runs from (0, 2) to (0, 12).
      line(Add(p, Mul(n, 0.2 * m)), Add(p, Mul(n, 1.2 * m)));
      return;
    case kCutMarkOpenArrow:
    case kCutMarkFilledArrow: {
      // The base is centred on the vertex, a = (-5, 2) and b = (5, 2), with the apex c = (0, 12).
      // The open and the filled arrow share these points and differ only in the filled flag.
      const Coord a = Add(Sub(p, Mul(d, 0.5 * m)), Mul(n, 0.2 * m));
      const Coord b = Add(a, Mul(d, m));
      const Coord c = Add(Add(a, Mul(d, 0.5 * m)), Mul(n, m));
      line(a, b);
      line(b, c);
      line(c, a);
      out->triangles[which][0] = a;
      out->triangles[which][1] = b;
      out->triangles[which][2] = c;
      out->hasTriangle[which] = true;
      out->filled[which] = style == kCutMarkFilledArrow;
      return;
    }
    case kCutMarkSplitCircle:
    case kCutMarkCircle: {
      // The figure lies beyond the end of the line rather than over it: a = (-10, 0), b = (0, 0),
      // apex c = (-5, 5). PlaceCutMarkText finds its centres by the same half-m step, so the two
      // must change together.
      const Coord a = Sub(p, Mul(d, m));
      const Coord b = p;
      const Coord c = Add(Add(a, Mul(d, 0.5 * m)), Mul(n, 0.5 * m));
      // The base only outside the circle.
      line(a, Add(a, Mul(d, 0.146 * m)));
      line(Sub(b, Mul(d, 0.146 * m)), b);
      line(b, c);
      line(c, a);
      const Coord centre = Add(a, Mul(d, 0.5 * m));
      out->circleCentres.push_back(centre);
      // 0.354 m is half of m divided by the square root of 2, the distance from the centre to both
      // slanted sides, so the circle just touches them. It also fixes the base stubs: 0.5 - 0.354
      // = 0.146.
      out->circleRadius = 0.354 * m;
      if (style == kCutMarkSplitCircle) {
        // The dividing line is horizontal in the model whatever the direction of the section line,
        // because the two texts above and below it are not turned either.
        line(Coord{centre.x - 0.354 * m, centre.y}, Coord{centre.x + 0.354 * m, centre.y});
      }
      out->triangles[which][0] = a;
      out->triangles[which][1] = b;
      out->triangles[which][2] = c;
      out->hasTriangle[which] = true;
      return;
    }
    default:
      return;
  }
}

// The model length of one paper millimetre; marker and text sizes are stored on paper and
// multiplied by this.
double ModelMM() { return CurDrawScale().factor; }

void DrawSeg(const CutPlane& rec, Coord a, Coord b, int16_t lineType, int32_t key, int16_t pixWidth) {
  const Line l = MakeLineRec(static_cast<uint8_t>(rec.head.state), rec.head.layer, a, b, lineType);
  DrwLineRec(&l, key, gRemoving() != 0, pixWidth);
}

// A full circle given as an arc record: begin and end are the same point at angle 0 and the end
// angle is a whole turn.
void DrawCircle(const CutPlane& rec, Coord centre, double radius, int32_t key, int16_t pixWidth) {
  Circ c{};
  c.head.state = rec.head.state;
  c.head.layer = rec.head.layer;
  c.lineType = kSolidLineType;
  c.centre = centre;
  c.radius = radius;
  c.beg = Coord{centre.x + radius, centre.y};
  c.end = c.beg;
  c.endAng = kTwoPi;
  DrwCircCore(&c, key, pixWidth, kDispCircle, nullptr);
}

// Adding and removing go through one routine so that both use the same pixel, key and index; a
// caller has to pass the same numbers when it erases.
void RegisterPoint(Coord c, int16_t sub, int32_t index) {
  const SnapKey key{kSnapKindCutPlane, 0, sub};
  const tb::Point pt = CoordToPt(c);
  if (gRemoving() != 0) {
    RemoveSnapPoint(pt, key, index);
  } else {
    AddSnapPoint(pt, key, index);
  }
}

// Removal needs only the reference, so the coordinates matter just when the segment is added.
void RegisterSeg(Coord a, Coord b, int16_t sub, int32_t index) {
  const SnapRef ref{kSnapKindCutPlaneSeg, 0, sub, index};
  if (gRemoving() != 0) {
    ForgetSnapElem(ref);
  } else {
    AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, ref);
  }
}

// The depth line is a screen aid: it needs the element's own flag and the display option, and is
// left out of printing, plotting and targets other than the screen.
bool DepthShown(const CutPlaneLook& look) {
  return look.depthLine && GetDisplayOptions().showCutDepth != 0 && gPrinting() == 0 && gPlotPass() == 0 &&
         IsScreenTarget();
}

// The triangles' pixel corners for the display-list record.
tb::Point PixPt(Coord c) { return CoordToPt(c); }

}  // namespace

// The display-list key of the drawn parts. The section mark record added by DrwCutPlane is stored
// under the plain index instead, so removal has to use the matching form for each.
int32_t CutPlaneDrawKey(int32_t index) { return -(index + kKeyBase); }

CutPlaneLook GetCutPlaneLook(const CutPlane& rec) {
  CutPlaneLook look;
  look.side = ef::Read<uint8_t>(&rec, ef::kCutPlaneSide) != 0;
  look.begMarker = ef::Read<uint8_t>(&rec, ef::kCutPlaneBegMarker) != 0;
  look.endMarker = ef::Read<uint8_t>(&rec, ef::kCutPlaneEndMarker) != 0;
  look.depthLine = ef::Read<uint8_t>(&rec, ef::kCutPlaneDepthLine) != 0;
  look.style = ef::Read<uint8_t>(&rec, ef::kCutPlaneMarkerStyle);
  look.textSize = ef::Read<double>(&rec, ef::kCutPlaneTextSize);
  // A damaged size becomes 0 here, so the text placement below starts from a finite number.
  if (!std::isfinite(look.textSize)) look.textSize = 0.0;
  // The reference text is the zero-terminated ID; an unterminated field is cut at its last byte.
  const size_t n = strnlen(rec.text2, sizeof rec.text2 - 1);
  look.text.assign(rec.text2, n);
  return look;
}

// The figure is reset before any test, so each early return leaves an empty figure instead of
// parts of an earlier one.
void LayoutCutMarkers(const CutPlane& rec, const CutPlaneLook& look, double k, bool withDepth, CutMarkerFigure* out) {
  *out = CutMarkerFigure{};
  Coord d{}, n{};
  if (!Frame(rec, look.side, &d, &n)) return;
  const double m = rec.markerSize * k;
  if (!std::isfinite(m)) return;
  const Coord p = rec.pts[0];
  const Coord q = rec.pts[PointCount(rec) - 1];
  if (look.begMarker) LayoutMarker(p, d, n, m, look.style, 0, out);
  if (look.endMarker) LayoutMarker(q, Mul(d, -1.0), n, m, look.style, 1, out);
  if (!withDepth || !std::isfinite(rec.depth)) return;
  const double depth = rec.depth;
  // How far the last vertex lies from the first along the normal; a stepped line can end at
  // another height. With p = (0, 0), q = (100, 20), n = (0, 1) and depth 50, t is 20, so the
  // second leg is 30 long and both legs end at height 50.
  const double t = Dot(Sub(q, p), n);
  // Each leg runs from 2M off the vertex to the depth line; a leg shorter than that is only its end.
  const Coord depthP = Add(p, Mul(n, depth));
  const Coord depthQ = Add(q, Mul(n, depth - t));
  // With m = 5 the legs start 10 off their vertices, leaving room for the markers. Four points are
  // always pushed, so a short leg gives a segment of zero length rather than a missing one.
  out->depthLine.push_back(depth >= 2.0 * m ? Add(p, Mul(n, 2.0 * m)) : depthP);
  out->depthLine.push_back(depthP);
  out->depthLine.push_back(depthQ);
  out->depthLine.push_back(depth - t >= 2.0 * m ? Add(q, Mul(n, 2.0 * m)) : depthQ);
}

// Gives one note per shown marker, or two for a split circle whose text holds a slash. The list is
// emptied first, so it stays empty when there is no text or no direction.
void PlaceCutMarkText(const CutPlane& rec, const CutPlaneLook& look, std::vector<Note>* out) {
  out->clear();
  if (look.text.empty()) return;
  Coord d{}, n{};
  if (!Frame(rec, look.side, &d, &n)) return;
  const double k = ModelMM();
  const double m = rec.markerSize * k;
  const double h = look.textSize * k;
  if (!std::isfinite(m) || !std::isfinite(h)) return;
  auto makeNote = [&](const std::string& text) {
    Note note{};
    note.head.state = rec.head.state;
    note.head.layer = rec.head.layer;
    note.head.story = GetCurStory();
    note.font = rec.font;
    // The note's size is paper millimetres, as the note drawing reads it.
    note.size = static_cast<float>(look.textSize);
    note.slant = kUprightSlant;
    // The copy stops one byte short of the field, and the zeroed note supplies the terminator.
    const size_t len = std::min(text.size(), sizeof note.text - 1);
    std::memcpy(note.text, text.data(), len);
    // The width depends on text, font and size, so it is computed once these are set; the callers
    // then use it to centre or right-align the note.
    CalcNoteWidth(&note);
    return note;
  };
  const Coord p = rec.pts[0];
  const Coord q = rec.pts[PointCount(rec) - 1];
  const bool markers[2] = {look.begMarker, look.endMarker};
  const Coord vertex[2] = {p, q};

  if (look.style == kCutMarkSplitCircle || look.style == kCutMarkCircle) {
    // Only the first slash divides: "A/12" puts A above the line and 12 below it, and "1/2/3"
    // gives 1 and 2/3. Without a slash the whole text goes above.
    const size_t slash = look.text.find('/');
    const bool split = look.style == kCutMarkSplitCircle && slash != std::string::npos;
    const std::string upper = split ? look.text.substr(0, slash) : look.text;
    const std::string lower = split ? look.text.substr(slash + 1) : std::string();
    for (int i = 0; i < 2; ++i) {
      if (!markers[i]) continue;
      // The centre of the circle laid out by LayoutMarker: half of m before the first vertex or
      // beyond the last.
      const Coord c = i == 0 ? Sub(vertex[i], Mul(d, 0.5 * m)) : Add(vertex[i], Mul(d, 0.5 * m));
      Note a = makeNote(upper);
      const double w1 = a.width * k;
      if (look.style == kCutMarkSplitCircle) {
        a.pos = Coord{c.x - w1 / 2.0, c.y + 0.05 * m};
        out->push_back(a);
        if (split) {
          Note b = makeNote(lower);
          // The lower text is dropped by its own height h as well as the gap, because a note is
          // placed by its bottom edge; the single text of the plain circle is centred with h / 2
          // for the same reason.
          b.pos = Coord{c.x - b.width * k / 2.0, c.y - (0.1 * m + h)};
          out->push_back(b);
        }
      } else {
        a.pos = Coord{c.x - w1 / 2.0, c.y - h / 2.0};
        out->push_back(a);
      }
    }
    return;
  }

  // Styles 0 to 2 read along the first segment, upright on the markers' side: with the side byte 0
  // they read the other way, and the begin and the end text exchange their places.
  double angle = std::atan2(d.y, d.x);
  Coord dt = d;
  if (!look.side) {
    angle += kPi;
    dt = Mul(d, -1.0);
  }
  // Brings the angle into 0 up to but not including a full turn. A tiny negative angle can round
  // to exactly a full turn after the addition, so the last test folds that to 0.
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  if (angle >= kTwoPi) angle = 0.0;
  const double e = look.style == kCutMarkOpenArrow || look.style == kCutMarkFilledArrow ? 0.5 * m : 0.0;
  for (int i = 0; i < 2; ++i) {
    if (!markers[i]) continue;
    // The text with the begin role starts after its marker in reading direction, and the other
    // ends before its marker, hence the width w in its offset. With side false the last vertex
    // takes the begin role.
    const bool beginRole = (i == 0) == look.side;
    Note note = makeNote(look.text);
    const double w = note.width * k;
    const Coord base = Add(vertex[i], Mul(n, 0.2 * m));
    // For an arrow with m = 10 the gap is 5 for half the base plus 3, so the begin text starts 8
    // from the vertex; for a tick it is only 3.
    note.pos = beginRole ? Add(base, Mul(dt, e + 0.3 * m)) : Sub(base, Mul(dt, e + 0.3 * m + w));
    note.angle = angle;
    // Between 90 and 270 degrees the text would stand on its head. Position, width and angle are
    // set before the correction, and the small margins leave exactly vertical texts as they are.
    if (angle > kPi / 2.0 + 0.0001 && angle < 3.0 * kPi / 2.0 - 0.0001) OffsetNoteByAng(&note);
    out->push_back(note);
  }
}

void DrwCutPlane(int32_t index) {
  CutPlane rec;
  // Section lines show on every story.
  if (!BeginElemDraw(kCutPlaneType, index, &rec, sizeof rec, nullptr, [](int32_t, int16_t) { return true; })) return;
  const int32_t count = PointCount(rec);
  if (count < 2) return;
  const uint8_t target = gDrawTarget();
  if (IsScreenTarget() && gPlotPass() == 0) {
    // The drawn box takes in the vertices before the view test, so a section line outside the view
    // still counts towards the extent.
    if (gRecording() != 0 && gRemoving() == 0) AddPtsToDrawnBox(count, rec.pts);
    if (!IsCoordsInView(count, rec.pts)) return;
  }
  // The group opens after the last early return above and closes before the next one below, which
  // keeps the two calls paired.
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  const CutPlaneLook look = GetCutPlaneLook(rec);
  const int32_t key = CutPlaneDrawKey(index);
  const int16_t pixWidth = GetPenPixWidth(rec.head.state);
  // Decided once, so the drawn depth line and its snap points further down cannot disagree.
  const bool depth = DepthShown(look);
  CutMarkerFigure fig;
  LayoutCutMarkers(rec, look, ModelMM(), depth, &fig);

  // The section line in its line type, then the markers solid.
  if (gRemoving() != 0) PenPatWhite();
  SetPenFore(rec.head.state);
  for (int32_t i = 0; i + 1 < count; ++i) DrawSeg(rec, rec.pts[i], rec.pts[i + 1], rec.lineType, key, pixWidth);
  for (const CutSeg& s : fig.lines) DrawSeg(rec, s.from, s.to, kSolidLineType, key, pixWidth);
  for (const Coord& c : fig.circleCentres) DrawCircle(rec, c, fig.circleRadius, key, pixWidth);
  for (int i = 0; i < 2; ++i) {
    if (!fig.filled[i]) continue;
    const Coord* t = fig.triangles[i];
    if (gRemoving() != 0) PenPatWhite();
    FillMarkerTriangle(t[2], t[0], t[1], static_cast<uint8_t>(rec.head.state), pixWidth);
  }
  for (size_t i = 0; i + 1 < fig.depthLine.size(); ++i) {
    if (gRemoving() != 0) PenPatWhite();
    DrawSeg(rec, fig.depthLine[i], fig.depthLine[i + 1], kDepthLineType, key, pixWidth);
  }
  tb::PenNormal();

  std::vector<Note> texts;
  PlaceCutMarkText(rec, look, &texts);
  for (const Note& note : texts) {
    if (note.width > 0.0f) DrwNoteCore(note, key);
  }
  if (gRemoving() != 0) PenPatBlack();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();

  // Snap entries and the mark record belong to a recording pass of the full plan; a miniature or a
  // plain repaint leaves them alone.
  if (gMiniature() != 0 || gRecording() == 0) return;
  if (gRemoving() != 0) {
    RemoveDispRecs(kDispSectMark, index);
  } else {
    DispSectMarkRec r{};
    r.h.opcode = kDispSectMark;
    r.h.pen = static_cast<uint8_t>(rec.head.state);
    r.h.lineTypeInd = rec.lineType;
    r.h.width = pixWidth;
    r.h.key = index;
    r.h.size = sizeof r;
    for (int j = 0; j < 3; ++j) {
      // A marker that was not laid out leaves its corners at the model origin, so the two filled
      // flags, not the points, tell whether there is a triangle to fill.
      r.t1[j] = PixPt(fig.triangles[0][j]);
      r.t2[j] = PixPt(fig.triangles[1][j]);
    }
    r.begFilled = fig.filled[0] ? 1 : 0;
    r.endFilled = fig.filled[1] ? 1 : 0;
    AddDispRec(&DispListOf(kDispSectMark), &r, sizeof r, false);
  }
  // Four vertices get the numbers 0, 1, 2 and 10; the loop below then numbers the three middles 11
  // to 13 and the three segments 0 to 2.
  for (int32_t i = 0; i < count; ++i) {
    RegisterPoint(rec.pts[i], i == count - 1 ? kLastVertexSub : static_cast<int16_t>(i), index);
  }
  for (int32_t i = 0; i + 1 < count; ++i) {
    const Coord mid{(rec.pts[i].x + rec.pts[i + 1].x) / 2.0, (rec.pts[i].y + rec.pts[i + 1].y) / 2.0};
    RegisterPoint(mid, static_cast<int16_t>(kLastVertexSub + i + 1), index);
    RegisterSeg(rec.pts[i], rec.pts[i + 1], static_cast<int16_t>(i), index);
  }
  if (depth) {
    Coord beg{}, end{};
    // The snap points use the single line between the two ends, not the polyline with legs from
    // the figure.
    CalcCutPlaneDepthLine(&rec, &beg, &end);
    RegisterSeg(beg, end, -1, index);
    RegisterPoint(beg, -1, index);
    RegisterPoint(end, -2, index);
    RegisterPoint(Coord{(beg.x + end.x) / 2.0, (beg.y + end.y) / 2.0}, -3, index);
  }
}

void InstallCutPlaneDrawer() {
  SetElemDrawer(kCutPlaneType, [](int32_t index, int16_t) { DrwCutPlane(index); });
}
