/*
 * Draws segments, polylines and arcs solid or with a repeating pattern, in plotter units during a
 * plot pass and in pixels otherwise. The element entry points take model points, clip them, work
 * out the phase (the fraction of a period already used up) and convert to output units.
 * DrwLineTypeSeg then cuts a segment into windows of one period, collects the pieces of each
 * window in gPieces and draws them with DrwSolidSeg. A result below 1 tells the caller to draw
 * that segment solid. gPieces is shared by all segments, so one segment must be finished before
 * the next one starts.
 */
#include "geom/view_clipping.h"
#include "plandraw/export_sinks.h"
#include "geom/geom_tolerances.h"
#include "plandraw/line_rec_ctx.h"
#include "plandraw/line_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/line_markers.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "plandraw/plot_sinks.h"
#include "windows/view_contexts.h"

namespace {

// Typographic points per millimetre, 72 / 25.4.
constexpr double kPointsPerMM = 2.8346456692913;
constexpr int32_t kItemsStart = static_cast<int32_t>(sizeof(LineTypeRec));
// Any negative phase makes DrwLineTypeSeg draw a short solid piece at the begin and then start the
// pattern at 0. This value is so small that the piece is a dot, which shows where the line begins
// even if the pattern opens with a gap.
constexpr double kTrueStart = -1e-6;  // phase that marks the begin point as the line's true start
// Just large enough to pass the 1e-12 test in DrwLineTypeSeg, so the end gets a dot in the same
// way.
constexpr double kTrueEnd = 1e-6;     // end extension that marks the end point as the line's true end

// ---- the output the engine draws to -------------------------------------------------------------

bool Plotting() { return gPlotPass() != 0; }
bool OpAborted() { return gOpAborted() != 0; }

// Plotter output of one line in plotter units; a failure stops the drawing.
void PlotLineOut(const Coord& a, const Coord& b) {
  if (GetPlotSinks().plotLine(a.x, a.y, b.x, b.y) != 0) gOpAborted() = 1;
}
double PlotterStep() {
  double step = 0.0;
  GetPlotSinks().getPlotterStep(&step);
  return step;
}

// A model point in output units: plotter units while plotting, pixel doubles otherwise.
Coord ModelToOutput(const Coord& p) {
  // Pixels stay fractional here, so pattern offsets gather no rounding error; DrwSolidSeg rounds
  // last.
  if (Plotting()) return ModelToPlotUnits(p);
  return Coord{XToPixReal(p.x), YToPixReal(p.y)};
}

// The move and line operations of the sample port (target 8): the current port, in pixels.
void SampleMoveTo(int16_t h, int16_t v) { tb::MoveTo(h, v); }
void SampleLineTo(int16_t h, int16_t v) { tb::LineTo(h, v); }

// ---- small geometry ----------------------------------------------------------------------------

double Dist(const Coord& a, const Coord& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Coinciding or non-finite points have no direction, so the caller says what to use in their
// place.
Coord UnitOr(const Coord& a, const Coord& b, Coord zero) {
  const double len = Dist(a, b);
  if (!(len > 0.0) || !std::isfinite(len)) return zero;
  return Coord{(b.x - a.x) / len, (b.y - a.y) / len};
}

// No box means no clipping. A NaN coordinate counts as outside whenever there is a box.
bool InBox(const Coord& p, const Box* box) {
  return box == nullptr || (p.x >= box->xMin && p.x <= box->xMax && p.y >= box->yMin && p.y <= box->yMax);
}

// The floating-point remainder of a length over a period, as a fraction of the period.
double PeriodFraction(double length, double period) {
  // A length of 7 over a period of 3 gives 1/3. A period near zero gives 0, so types without a
  // period cause no division by zero.
  if (!(period > 1e-12) || !std::isfinite(length)) return 0.0;
  const double r = std::fmod(length, period) / period;
  return r < 0.0 ? r + 1.0 : r;
}

// Whole periods are dropped: 1.25 becomes 0.25 and -0.25 becomes 0.75.
double WrapPhase(double phase) {
  if (!std::isfinite(phase)) return 0.0;
  const double r = std::fmod(phase, 1.0);
  return r < 0.0 ? r + 1.0 : r;
}

// Copied byte by byte, so the offset need not be aligned for T.
template <typename T>
T ReadTypeAt(const char* rec, int32_t off) {
  T v;
  std::memcpy(&v, rec + off, sizeof v);
  return v;
}

// ---- reading line types --------------------------------------------------------------------------

// A checked copy of a line type attribute, disposed with the holder.
class LTHolder {
 public:
  // Indexes below 2 are solid and need no lookup. For the others def_ points into copy_, so a
  // definition taken from the holder must not be used after the holder is gone.
  explicit LTHolder(int16_t index) {
    def_.valid = false;
    def_.lineType = 1;
    if (index < 2) return;
    if (GetAttr(kAttrLineType, index, &copy_) != 0 || copy_ == nullptr) return;
    // This is true even when an item fails its check; def_.valid is then false, the engine refuses
    // the type and the line comes out solid.
    found_ = CheckLineTypeRec(copy_, tb::GetPtrSize(copy_), &def_);
    def_.index = index;
  }
  // Copying is barred because two holders would dispose of the same block.
  LTHolder(const LTHolder&) = delete;
  LTHolder& operator=(const LTHolder&) = delete;
  ~LTHolder() {
    if (copy_ != nullptr) tb::DisposePtr(copy_);
  }
  // A readable line type that is not solid.
  bool Patterned() const { return found_ && def_.lineType != 1; }
  bool Found() const { return found_; }
  const LineTypeDef& Def() const { return def_; }

 private:
  tb::Ptr copy_ = nullptr;
  bool found_ = false;
  LineTypeDef def_{};
};

// The fields of a live line type record in place, for the queries that read no items; false for a
// missing record or one too short for them.
bool PeekLineType(int16_t index, LineTypeDef* def) {
  // Fills in the header values only. The valid flag and the items are left alone, so the result
  // must not be handed to the dash engine.
  if (index < 2) return false;
  const char* rec = GetAttrRec(kAttrLineType, index);
  if (rec == nullptr) return false;
  const int32_t length = ReadTypeAt<int32_t>(rec, 0);
  if (length < kItemsStart) return false;
  LineTypeRec head;
  std::memcpy(&head, rec, sizeof head);
  def->lineType = head.lineType;
  def->lineFlags = head.lineFlags;
  def->defineScale = head.defineScale;
  def->linePeriod = head.linePeriod;
  def->lineHeight = head.lineHeight;
  return true;
}

// ---- the dash engine ------------------------------------------------------------------------------

// Values shared by the windows of one segment.
struct SegWork {
  const LineTypeState* st;
  double period;  // P, output units
  double height;  // H, output units
  double chordK;  // chord resolution
  Coord d;        // current direction
};

// The piece list of the current segment: pairs of offsets from the window start. Kept between
// segments so that its storage is reused.
std::vector<Coord> gPieces;

// Receives the strokes of one window in pattern coordinates, with x along the line from the
// period's start and y across it. It clips them to the window from f to e and stores them as
// output offsets from the window's start, bending the cross direction at corners so that the
// pattern joins up with the neighbouring segments.
class PieceSink {
 public:
  PieceSink(const SegWork& w, double f, double e, const Coord& prev, const Coord& next)
      : w_(w), f_(f) {
    const double P = w.period;
    box_ = Box{f * P, -w.height / 2.0, e * P, w.height / 2.0};
    winLen_ = (e - f) * P;
    const Coord& d = w.d;
    // Together with the segment's own normal, a_ gives the mean of the normals of the previous and
    // this segment at the window's start, and a_ + b_ the mean with the next one at its end. With
    // d = (1, 0) and prev = (0, 1) the cross direction starts as (-0.5, 0.5). On a straight run
    // both vectors are zero.
    a_ = Coord{(d.y - prev.y) / 2.0, (prev.x - d.x) / 2.0};
    b_ = Coord{(prev.y - next.y) / 2.0, (next.x - prev.x) / 2.0};
  }
  const Box& WindowBox() const { return box_; }

  // A stroke in output units relative to the period start; clipped to the window and added.
  void Stroke(Coord p, Coord q) {
    // Noted before the clip: a dot item is a stroke of zero length and must be kept, while a
    // longer stroke that the clip shrinks to a point would leave a stray dot.
    const bool point = p.x == q.x && p.y == q.y;
    if (!ClipSegToBox(&p, &q, &box_, false, true)) return;
    if (!point && p.x == q.x && p.y == q.y) return;  // only touches the window's edge
    gPieces.push_back(Offset(p));
    gPieces.push_back(Offset(q));
  }

 private:
  Coord Offset(const Coord& c) const {
    const double x = c.x - f_ * w_.period;
    double y = c.y;
    // The plotter's y axis points up and the screen's down; the change of sign keeps the pattern
    // on the same side of the line.
    if (w_.st->plotting) y = -y;
    // Runs from 0 to 1 across the window and blends the start corner into the end corner. An empty
    // window must not be divided by.
    const double t = winLen_ < 1e-12 ? 0.0 : x / winLen_;
    const double yb = w_.height < 1e-12 ? 0.0 : y;
    const Coord& d = w_.d;
    return Coord{d.x * x - d.y * y + (a_.x + b_.x * t) * yb, d.y * x + d.x * y + (a_.y + b_.y * t) * yb};
  }

  const SegWork& w_;
  double f_;
  Box box_;
  double winLen_;
  Coord a_, b_;
};

// Chords of an item circle (sweep 2 pi from 0) or arc, in output units, each handed to the sink.
void AddItemArc(PieceSink* sink, const SegWork& w, double cx, double cy, double r, double a0, double sweep,
                bool full) {
  const double s = w.st->factor;
  r = std::fabs(r);
  const Box& wb = sink->WindowBox();
  const double scx = cx * s, scy = cy * s, sr = r * s;
  // Leaves early when the circle's bounding square misses the window, before any chord is worked
  // out.
  if (scx + sr < wb.xMin || scx - sr > wb.xMax || scy + sr < wb.yMin || scy - sr > wb.yMax) return;
  // Chords per quarter circle, grown with the square root of the radius so that a chord strays
  // from the arc by no more than the tolerance behind chordK. A radius of 8 pixels with a
  // tolerance of 0.5 gives floor(2.22 + 1) = 3. The limits of 1 and 128 also catch NaN and huge
  // radii.
  double q = std::floor(std::sqrt(w.chordK * r) * kPi / 2.0 + 1.0);
  if (!(q >= 1.0)) q = 1.0;
  if (q > 128.0) q = 128.0;
  const int32_t quarter = static_cast<int32_t>(q);
  const double step = 2.0 * kPi / (4.0 * quarter);
  auto at = [&](double a) { return Coord{scx + sr * std::cos(a), scy + sr * std::sin(a)}; };
  if (full) {
    // Starting half a step off the axis puts the four extreme points of the circle in the middle
    // of a chord.
    Coord prev = at(0.5 * step);
    for (int32_t j = 1; j <= 4 * quarter; ++j) {
      const Coord next = at((j + 0.5) * step);
      sink->Stroke(prev, next);
      prev = next;
    }
    return;
  }
  // Chord ends on the step grid shifted by half a step, from the arc's start to its end.
  const double a1 = a0 + sweep;
  Coord prev = at(a0);
  // The first grid angle past a0: with a step of 1 and a0 = 0.7 it is floor(0.2) + 1.5 = 1.5. The
  // next line catches rounding that lands on a0 itself.
  double g = (std::floor(a0 / step - 0.5) + 1.5) * step;
  if (g <= a0) g += step;
  // The guard ends the loop after about one turn's worth of chords, even if g stops advancing.
  for (int32_t guard = 0; g < a1 && guard <= 4 * quarter + 1; ++guard, g += step) {
    const Coord next = at(g);
    sink->Stroke(prev, next);
    prev = next;
  }
  sink->Stroke(prev, at(a1));
}

// Builds the pieces of the window [f, e] of a period into gPieces: 1 pieces added, 2 none.
int16_t BuildPeriodPieces(const SegWork& w, double f, double e, const Coord& prev, const Coord& next) {
  gPieces.clear();
  const LineTypeState& st = *w.st;
  const LineTypeDef& lt = *st.lt;
  if (!lt.valid) return kLTInvalid;
  PieceSink sink(w, f, e, prev, next);
  const double s = st.factor;
  const double half = lt.lineHeight / 2.0;
  for (int32_t i = 0; i < lt.itemCount; ++i) {
    const LTItemRef& item = lt.items[i];
    // Parameters are doubles, so the size over 8 is their count per instance. One item may hold
    // several instances: with two parameters each, six of them make three dashes.
    const int32_t per = LineItemSize(item.type) / 8;
    if (per < 1) return kLTInvalid;
    const int32_t instances = item.params / per;
    for (int32_t n = 0; n < instances; ++n) {
      auto P = [&](int32_t j) { return LTItemParam(lt, item, n * per + j); };
      switch (item.type) {
        // Types 1 to 3 need no y of their own: a tick over the full line height, a dot and a dash
        // on the axis. Types 4, 6, 7 and 9 carry one: a free dot, an upright stroke, a level
        // stroke and a stroke between two points. Types 11 and 12 are circle and arc. A type
        // without a case makes the whole line type invalid.
        case 1:
          sink.Stroke(Coord{P(0) * s, half * s}, Coord{P(0) * s, -half * s});
          break;
        case 2:
          sink.Stroke(Coord{P(0) * s, 0.0}, Coord{P(0) * s, 0.0});
          break;
        case 3:
          sink.Stroke(Coord{P(0) * s, 0.0}, Coord{(P(0) + P(1)) * s, 0.0});
          break;
        case 4:
          sink.Stroke(Coord{P(0) * s, P(1) * s}, Coord{P(0) * s, P(1) * s});
          break;
        case 6:
          sink.Stroke(Coord{P(0) * s, P(1) * s}, Coord{P(0) * s, (P(1) + P(2)) * s});
          break;
        case 7:
          sink.Stroke(Coord{P(0) * s, P(1) * s}, Coord{(P(0) + P(2)) * s, P(1) * s});
          break;
        case 9:
          sink.Stroke(Coord{P(0) * s, P(1) * s}, Coord{P(2) * s, P(3) * s});
          break;
        case 11:
          AddItemArc(&sink, w, P(0), P(1), P(2), 0.0, 2.0 * kPi, true);
          break;
        case 12: {
          // An arc whose end angle is not above its start runs on through zero: from 5 to 1
          // radians the sweep is -4 + 6.283 = 2.283. Equal angles give a full turn.
          double sweep = P(4) - P(3);
          if (!(sweep > 0.0)) sweep += 2.0 * kPi;
          if (sweep > 2.0 * kPi) sweep = 2.0 * kPi;
          AddItemArc(&sink, w, P(0), P(1), P(2), P(3), sweep, false);
          break;
        }
        default:
          return kLTInvalid;
      }
    }
  }
  // An empty window is not an error, since a gap of the pattern can fill it; the leading and
  // trailing steps then advance without drawing.
  return gPieces.empty() ? kLTNoPieces : kLTDrawn;
}

// Draws the pieces of gPieces with the window start at S.
int16_t DrwPeriodPieces(const LineTypeState& st, const Coord& S) {
  if (gPieces.empty()) return kLTInvalid;
  // The pieces are offsets, so the same list can be stamped at one window start after another.
  for (size_t i = 0; i + 1 < gPieces.size(); i += 2) {
    const Coord a{S.x + gPieces[i].x, S.y + gPieces[i].y};
    const Coord b{S.x + gPieces[i + 1].x, S.y + gPieces[i + 1].y};
    DrwSolidSeg(&a, &b, &st.pen);
    // The caller answers this result with a solid segment, but DrwSolidSeg tests the same flag and
    // sends nothing more to the plotter.
    if (OpAborted()) return kLTInvalid;
  }
  return kLTDrawn;
}

Coord Along(const Coord& S, const Coord& d, double len) { return Coord{S.x + d.x * len, S.y + d.y * len}; }

// Draws a line of output points segment by segment: solid, or with the pattern carried on.
void DrwOutputPoly(int32_t count, const Coord* pts, const LineTypeDef* lt, const LTPenCtx* pen, double phase,
                   double factor, const Coord* startDir) {
  if (count < 2) return;
  if (lt == nullptr) {
    for (int32_t i = 0; i + 1 < count; ++i) DrwSolidSeg(&pts[i], &pts[i + 1], pen);
    return;
  }
  LineTypeState st;
  InitLineTypeState(&st, lt, pen);
  if (factor > 0.0) st.factor = factor;
  // The engine reads the previous direction through this variable and writes the segment's own
  // back into it, so it carries the corner from one segment to the next.
  Coord prevStore = startDir != nullptr ? *startDir : UnitOr(pts[0], pts[1], Coord{0.0, 1.0});
  st.prevDir = &prevStore;
  st.phase = phase;
  for (int32_t i = 0; i + 1 < count; ++i) {
    Coord next = UnitOr(pts[i], pts[i + 1], Coord{0.0, 1.0});
    // On the last segment, or before one of almost no length, next stays this segment's own
    // direction and the end is not bent.
    if (i + 2 < count && Dist(pts[i + 1], pts[i + 2]) > 1e-6) next = UnitOr(pts[i + 1], pts[i + 2], next);
    st.beg = &pts[i];
    st.end = &pts[i + 1];
    st.nextDir = &next;
    st.endExt = 0.0;
    if (DrwLineTypeSeg(&st) < 1) DrwSolidSeg(&pts[i], &pts[i + 1], pen);
    if (OpAborted()) return;
  }
}

}  // namespace

// ---- queries ------------------------------------------------------------------------------------

LTPenCtx MakeLTPen(int16_t width) {
  LTPenCtx pen{};
  pen.width = width;
  return pen;
}

double GetOutputScale() { return CurDrawScale().factor; }

// Output units per unit of the line type. While plotting at 1:50 a paper dash of 3 mm becomes 150,
// the same as a model length of 0.15 times 1000. On the screen, 0.05 model units per paper
// millimetre and 0.01 per pixel make 5 pixels per millimetre. A screen scale that is not positive
// gives 0, which the engine refuses.
double LineTypeFactor(bool paper, bool plotting) {
  if (plotting) return paper ? static_cast<double>(CurDrawScale().denom) : 1000.0;
  const double mpp = ScreenMapping().scaleH;
  if (!(mpp > 0.0)) return 0.0;
  return (paper ? GetOutputScale() : 1.0) / mpp;
}

// On the screen a pattern that repeats in less than 2 pixels is refused by DrwLineTypeSeg as too
// dense, and the line is drawn solid.
double GetMinDashPeriod(bool plotting) { return plotting ? 0.25 * GetOutputScale() : 2.0; }

bool IsSolidLineType(int16_t index) {
  LineTypeDef def{};
  // A missing or unreadable type counts as solid, in line with how the drawing treats it.
  if (!PeekLineType(index, &def)) return true;
  return def.lineType == 1;
}

bool IsPlainLineType(int16_t index) {
  LineTypeDef def{};
  if (!PeekLineType(index, &def)) return true;
  return def.lineType != 3;
}

double GetLineTypePeriodMM(int16_t index) {
  LineTypeDef def{};
  // A solid line has no period and reports the size of one pixel in millimetres, or 0 when the
  // resolution is unusable.
  if (!PeekLineType(index, &def) || def.lineType == 1) {
    const double ppmm = GetPixPerMM();
    return ppmm > 0.0 && std::isfinite(ppmm) ? 1.0 / ppmm : 0.0;
  }
  // Uses the plotting factor whatever the current mode, because it turns both kinds of length into
  // full-size millimetres: a paper period of 3 mm at 1:50 gives 150.
  const double v = def.linePeriod * LineTypeFactor(def.lineFlags == 1, true);
  return std::isfinite(v) ? std::fabs(v) : 0.0;
}

double GetLineTypeHeightMM(int16_t index) {
  LineTypeDef def{};
  // Only kind 3 has a height that counts; the other kinds report 0.
  if (!PeekLineType(index, &def) || def.lineType != 3) return 0.0;
  const double v = def.lineHeight * LineTypeFactor(def.lineFlags == 1, true);
  return std::isfinite(v) ? std::fabs(v) : 0.0;
}

// The result says whether the header could be read, and def->valid whether the header values and
// the items passed. Callers that read items need both. def keeps a pointer into rec, so the buffer
// has to outlive it.
bool CheckLineTypeRec(const char* rec, int32_t size, LineTypeDef* def) {
  if (def == nullptr) return false;
  *def = LineTypeDef{};
  def->lineType = 1;
  if (rec == nullptr || size < kItemsStart) return false;
  // The smaller of the stated and the real size bounds the reads that follow, so a wrong length in
  // the record cannot lead past the buffer.
  const int32_t length = std::min(ReadTypeAt<int32_t>(rec, 0), size);
  if (length < kItemsStart) return false;
  LineTypeRec head;
  std::memcpy(&head, rec, sizeof head);
  def->rec = rec;
  def->recSize = length;
  def->lineType = head.lineType;
  def->lineFlags = head.lineFlags;
  def->defineScale = head.defineScale;
  def->linePeriod = head.linePeriod;
  def->lineHeight = head.lineHeight;
  def->valid = std::isfinite(head.defineScale) && std::isfinite(head.linePeriod) &&
               std::isfinite(head.lineHeight) && head.lineType >= 1 && head.lineType <= 3 &&
               head.numberOfLItems >= 0;
  int32_t off = kItemsStart;
  for (int32_t k = 0; def->valid && k < head.numberOfLItems; ++k) {
    // Also stops at the fixed capacity of def->items.
    if (length - off < static_cast<int32_t>(sizeof(LineItem)) || def->itemCount >= kMaxLTItems) {
      def->valid = false;
      break;
    }
    LineItem item;
    std::memcpy(&item, rec + off, sizeof item);
    const int32_t per = item.type >= 1 && item.type < kLineItemTypes ? LineItemSize(item.type) / 8 : 0;
    // The header's offset slot for this type must point at this very item. A type can therefore
    // occur only once in a valid record, because a second item would sit at another offset.
    if (per < 1 || head.longOffs[item.type] != static_cast<uint32_t>(off) || item.numOfParams < per) {
      def->valid = false;
      break;
    }
    // Eight bytes of item head and eight per parameter: four parameters take 40 bytes.
    const int32_t itemLen = 8 + 8 * static_cast<int32_t>(item.numOfParams);
    if (itemLen > length - off) {
      def->valid = false;
      break;
    }
    for (int32_t j = 0; j < item.numOfParams; ++j) {
      if (!std::isfinite(ReadTypeAt<double>(rec, off + 8 + 8 * j))) def->valid = false;
    }
    def->items[def->itemCount++] = LTItemRef{item.type, item.numOfParams, off};
    off += itemLen;
  }
  return true;
}

double LTItemParam(const LineTypeDef& def, const LTItemRef& item, int32_t j) {
  if (def.rec == nullptr || j < 0 || j >= item.params) return 0.0;
  // Worked out in 64 bits, so it cannot overflow before it is compared with the record size.
  const int64_t off = static_cast<int64_t>(item.offset) + 8 + 8 * static_cast<int64_t>(j);
  if (off + 8 > def.recSize) return 0.0;
  return ReadTypeAt<double>(def.rec, static_cast<int32_t>(off));
}

// Looks at the first dash item only, and at its first instance, which has to begin at the period's
// start: a dash of 5 at 0 gives 5, the same dash at 1 gives 0. A positive length makes the line
// and arc drawers treat the element's end specially.
double LeadingDashLength(const LineTypeDef& def) {
  if (!def.valid || def.lineType != 2) return 0.0;
  for (int32_t i = 0; i < def.itemCount; ++i) {
    if (def.items[i].type != 3) continue;
    const double x = LTItemParam(def, def.items[i], 0), len = LTItemParam(def, def.items[i], 1);
    return std::fabs(x) < 0.0001 && len > 0.0001 ? len : 0.0;
  }
  return 0.0;
}

// Flattens a kind 2 type into alternating dash and gap lengths. A period of 10 with a dash of 4 at
// 0 and a dot at 7 gives 4, 3, 0, 3.
int32_t GetLineTypeDashes(const char* rec, int32_t size, double* dashes, int32_t max) {
  if (rec == nullptr || dashes == nullptr || max <= 0) return 0;
  LineTypeDef def{};
  if (!CheckLineTypeRec(rec, size, &def) || !def.valid || def.lineType != 2) return 0;
  std::vector<std::pair<double, double>> items;  // start and length of each dash; a dot has length 0
  for (int32_t i = 0; i < def.itemCount; ++i) {
    const LTItemRef& it = def.items[i];
    if (it.type == 2 && it.params >= 1) {
      const double x = LTItemParam(def, it, 0);
      if (!std::isfinite(x)) return 0;
      items.emplace_back(x, 0.0);
      continue;
    }
    if (it.type != 3 || it.params < 2) continue;
    const double x = LTItemParam(def, it, 0), len = LTItemParam(def, it, 1);
    if (!std::isfinite(x) || !std::isfinite(len) || len < 0.0) return 0;
    items.emplace_back(x, len);
  }
  std::sort(items.begin(), items.end());
  const double period = def.linePeriod;
  if (items.empty() || !std::isfinite(period) || period <= 0.0) return 0;
  int32_t n = 0;
  for (size_t k = 0; k < items.size() && n < max; ++k) {
    const double end = items[k].first + items[k].second;
    // The last gap reaches into the next period up to its first dash, so the list starts at the
    // first item and not at the period's start. A first item at 2 adds 2 to the last gap.
    const double next = k + 1 < items.size() ? items[k + 1].first : period + items[0].first;
    if (end > next + 0.0001) return 0;  // dashes out of order or past the period
    dashes[n++] = items[k].second;
    if (n < max) dashes[n++] = std::max(0.0, next - end);
  }
  return n;
}

void InitLineTypeState(LineTypeState* st, const LineTypeDef* lt, const LTPenCtx* pen) {
  *st = LineTypeState{};
  // Clears the whole state first, so ends, phase and directions must be set after this call. Only
  // the address of the definition is kept, and it has to stay alive while the state is in use.
  st->lt = lt;
  if (pen != nullptr) st->pen = *pen;
  st->plotting = Plotting();
  st->factor = lt != nullptr ? LineTypeFactor(lt->lineFlags == 1, st->plotting) : 0.0;
  st->minPeriod = GetMinDashPeriod(st->plotting);
}

// ---- solid segments and the engine -----------------------------------------------------------------

void DrwSolidSeg(const Coord* beg, const Coord* end, const LTPenCtx* pen) {
  if (beg == nullptr || end == nullptr) return;
  if (Plotting()) {
    if (!OpAborted()) PlotLineOut(*beg, *end);  // after a failure nothing more goes to the plotter
    return;
  }
  const uint8_t target = gDrawTarget();
  // Other targets get nothing here; DrwLineRecIn hands them the whole line record before the dash
  // engine is reached.
  if (target != 0 && target != 1 && target != 8) return;
  Coord a = *beg, b = *end;
  // Clipping happens in doubles before the 16-bit conversion, so a far end is cut along the line
  // and the slope survives.
  const double lim = gPixLimit;
  const Box limits{-lim, -lim, lim, lim};
  // Ends inside the limits (a NaN is not) are what the clip would give back.
  if (!(InBox(a, &limits) && InBox(b, &limits)) && !ClipSegToBox(&a, &b, &limits, false, true)) return;
  const int16_t h1 = RoundPix(a.x), v1 = RoundPix(a.y), h2 = RoundPix(b.x), v2 = RoundPix(b.y);
  if (target == 8) {
    SampleMoveTo(h1, v1);
    if (h1 == h2 && v1 == v2) {
      // Ends that fall on one pixel are stretched by a pixel both ways, so that a dot of the
      // pattern has something to show.
      SampleLineTo(static_cast<int16_t>(h1 + 1), static_cast<int16_t>(v1 + 1));
    } else {
      SampleLineTo(h2, v2);
    }
    return;
  }
  const int16_t width = pen != nullptr ? pen->width : 1;
  if (width <= 1) {
    tb::MoveTo(h1, v1);
    tb::LineTo(h2, v2);
  } else if (width <= 4) {
    tb::PenState saved{};
    // The pen size belongs to the port and is shared with other drawers, so it is put back after
    // the stroke.
    tb::GetPenState(&saved);
    tb::PenSize(width, width);
    tb::MoveTo(h1, v1);
    tb::LineTo(h2, v2);
    tb::PenSize(saved.pnSize.h, saved.pnSize.v);
  } else {
    DrwThickSeg(Coord{static_cast<double>(h1), static_cast<double>(v1)},
                Coord{static_cast<double>(h2), static_cast<double>(v2)}, width);
  }
}

// Lays the pattern in up to three stages: the rest of a period already begun, whole periods, and
// the start of a last one, followed by a solid end extension. On success st->phase holds what the
// next segment should start with. With a period of 10, a length of 27 and a phase of 0.4, the
// first stage takes 6, two whole periods take 20 and the last stage takes 1, which leaves a phase
// of 0.1.
int16_t DrwLineTypeSeg(LineTypeState* st) {
  if (st == nullptr || st->lt == nullptr || st->beg == nullptr || st->end == nullptr) return kLTInvalid;
  if (st->poll && CheckUserBreak()) return kLTBreak;
  if (!(st->factor >= 1e-12) || !std::isfinite(st->factor)) return kLTBadFactor;
  if (!st->lt->valid) return kLTInvalid;
  const double P = st->lt->linePeriod * st->factor;
  if (!(P >= st->minPeriod) || !std::isfinite(P)) return kLTTooDense;
  const Coord B = *st->beg, E = *st->end;
  double L = Dist(B, E);
  if (!std::isfinite(L)) return kLTInvalid;
  const double endExt = std::isfinite(st->endExt) ? st->endExt : 0.0;
  // An extension longer than the segment is refused, and the caller draws solid. DrwLineTypeLine
  // makes use of this by storing an extension longer than the line.
  if (endExt + 1e-12 > L) return kLTTooShort;
  L -= endExt;
  const Coord d = UnitOr(B, E, Coord{1.0, 0.0});
  Coord prev = d;
  // The old direction is read before it is overwritten; the write passes this segment's direction
  // on to the next corner.
  if (st->prevDir != nullptr) {
    prev = *st->prevDir;
    *st->prevDir = d;
  }
  const Coord next = st->nextDir != nullptr ? *st->nextDir : d;

  SegWork w{st, P, st->lt->lineHeight * st->factor, 0.0, d};
  // The distance a chord may stray from an item's arc: half a pixel, or a twentieth of a plotter
  // step. A step of 0 leaves chordK at 0, which gives one chord per quarter.
  const double u = st->plotting ? 0.05 * PlotterStep() : 0.5;
  w.chordK = u > 0.0 ? st->factor / (8.0 * u) : 0.0;

  Coord S = B;
  double f = std::isfinite(st->phase) ? st->phase : 0.0;
  if (f < 0.0) {
    const Coord dot = Along(S, d, -f * P);
    DrwSolidSeg(&S, &dot, &st->pen);
    if (OpAborted()) return kLTInvalid;
    f = 0.0;
  } else if (f >= 1.0) {
    f = WrapPhase(f);
  }
  double e = f;
  double R = (1.0 - f) * P;
  int16_t res = kLTDrawn;

  // Leading part: the rest of the period begun on an earlier segment, or the corner after one.
  if (L > 0.0001 && (f > 0.0 || prev.x != d.x || prev.y != d.y)) {
    // Almost nothing is left of the begun period, so a fresh one starts here and the corner is
    // still bent over a window wide enough to show it.
    if (R < 0.0001) {
      f = 0.0;
      R = P;
    }
    // When the segment ends inside this period, the single window has to bend at both corners.
    // With a period of 10, a phase of 0.4 and a length of 3 it runs from 0.4 to 0.7, and the two
    // later stages have nothing to do.
    const bool endsInside = R + 0.0001 > L;
    if (endsInside) {
      e = std::min(f + L / P, 1.0);
      R = L;
    } else {
      e = 1.0;
    }
    const int16_t built = BuildPeriodPieces(w, f, e, prev, endsInside ? next : d);
    if (built < 1) return built;
    if (built == kLTDrawn) {
      res = DrwPeriodPieces(*st, S);
      if (res < 1) return res;
    }
    S = Along(S, d, R);
    L -= R;
    f = e > 0.999999999999 ? 0.0 : e;
  }

  // Whole periods: one window built once and stamped along the segment.
  if (L > P + 0.0001) {
    const int16_t built = BuildPeriodPieces(w, 0.0, 1.0, d, d);
    if (built != kLTDrawn) return built;
    // The last full period is left to the trailing stage, because only that one bends towards the
    // next segment.
    while (L > P + 0.0001) {
      res = DrwPeriodPieces(*st, S);
      if (res < 1) return res;
      S = Along(S, d, P);
      L -= P;
    }
    e = 1.0;
    f = 0.0;
  }

  // Trailing part.
  if (L > 0.0001) {
    e = f + L / P;
    const int16_t built = BuildPeriodPieces(w, f, e, d, next);
    if (built < 1) return built;
    if (built == kLTDrawn) {
      res = DrwPeriodPieces(*st, S);
      if (res < 1) return res;
    }
    S = Along(S, d, L);
  }
  // A period used up to its end is the same as a fresh one; without this the next segment would
  // start with a phase of 1.
  if (e > 0.999999999999) e = 0.0;

  if (endExt > 1e-12) {
    const Coord last = Along(S, d, endExt);
    DrwSolidSeg(&S, &last, &st->pen);
    if (OpAborted()) return kLTInvalid;
    // The solid end closes the pattern, so whatever follows starts a new period.
    e = 0.0;
  }
  st->phase = e;
  return kLTDrawn;
}

// ---- element entry points ----------------------------------------------------------------------------

bool DrwLineTypeLine(Coord beg, Coord end, const Box* clip, int16_t lineType, const LTPenCtx* pen, bool noDraw,
                     Coord* outBeg, Coord* outEnd, double* outPhase, double* outEndExt) {
  const LTHolder holder(lineType);
  const LineTypeDef& lt = holder.Def();
  const bool solid = !holder.Patterned();
  // The length of a period in model units; paper types grow with the drawing scale.
  const double modelPeriod = lt.linePeriod * (lt.lineFlags == 1 ? GetOutputScale() : 1.0);
  const bool inB = InBox(beg, clip), inE = InBox(end, clip);
  Coord cb = beg, ce = end;
  double phase = 0.0;
  if (!(inB && inE)) {
    if (beg.x == end.x && beg.y == end.y) return false;
    if (!ClipSegToBox(&cb, &ce, clip, false, true)) return false;
    // Counts the hidden part of the line, so the visible dashes stay where the unclipped line has
    // them and do not crawl as the view moves. With a period of 3 and 7 units hidden the phase is
    // 1/3.
    if (!inB && !solid) phase = PeriodFraction(Dist(beg, cb), modelPeriod);
  }
  const Coord ob = ModelToOutput(cb), oe = ModelToOutput(ce);
  // Only a begin inside the box is the line's real start; a clipped begin must not get the start
  // dot.
  if (phase <= 0.0) phase = inB ? kTrueStart : 0.0;
  double endExt = inE ? kTrueEnd : 0.0;
  bool drawSolid = solid;
  const double factor = LineTypeFactor(lt.lineFlags == 1, Plotting());
  const double dash = solid ? 0.0 : LeadingDashLength(lt);
  if (dash > 0.0) {
    // The line is shorter than two leading dashes. With a paper dash of 5 mm and 0.05 model units
    // per millimetre, that is a line below 0.5.
    if (Dist(beg, end) < 2.0 * dash * (lt.lineFlags == 1 ? GetOutputScale() : 1.0)) {
      drawSolid = true;
      // Kept with the line so that its replay is solid as well.
      endExt = Dist(ob, oe) + 1.0;
    } else {
      endExt = dash * factor;
    }
  }
  // Handed out before drawing, and with noDraw as well. These four values are what DrwCachedLTSeg
  // needs to repeat the line without clipping it again.
  if (outBeg != nullptr) *outBeg = ob;
  if (outEnd != nullptr) *outEnd = oe;
  if (outPhase != nullptr) *outPhase = phase;
  if (outEndExt != nullptr) *outEndExt = endExt;
  if (noDraw) return true;
  if (drawSolid) {
    DrwSolidSeg(&ob, &oe, pen);
    return true;
  }
  LineTypeState st;
  InitLineTypeState(&st, &lt, pen);
  st.beg = &ob;
  st.end = &oe;
  st.phase = phase;
  st.endExt = endExt;
  st.poll = true;
  if (DrwLineTypeSeg(&st) < 1) DrwSolidSeg(&ob, &oe, pen);
  return true;
}

// The points are already clipped and in output units. The pattern's size is taken from the current
// scale, so the stored points have to belong to that same scale.
void DrwCachedLTSeg(Coord beg, Coord end, int16_t lineType, const LTPenCtx* pen, double phase, double endExt) {
  const LTHolder holder(lineType);
  if (!holder.Patterned()) {
    DrwSolidSeg(&beg, &end, pen);
    return;
  }
  LineTypeState st;
  InitLineTypeState(&st, &holder.Def(), pen);
  st.beg = &beg;
  st.end = &end;
  st.phase = phase;
  st.endExt = endExt;
  st.poll = true;
  if (DrwLineTypeSeg(&st) < 1) DrwSolidSeg(&beg, &end, pen);
}

void DrwLineTypePoly(int32_t count, const Coord* pts, int16_t lineType, const LTPenCtx* pen, double phase,
                     double factor, const Coord* startDir) {
  // A factor of 0 keeps the current scale and a positive one replaces it; negative values are
  // refused.
  if (pts == nullptr || count < 2 || factor < -1e-12) return;
  const LTHolder holder(lineType);
  DrwOutputPoly(count, pts, holder.Patterned() ? &holder.Def() : nullptr, pen, phase, factor, startDir);
}

int32_t DrwLineTypeRun(int32_t count, const Coord* pts, const Box* clip, int16_t lineType, const LTPenCtx* pen,
                       bool noDraw, bool polyline, int32_t capacity, Coord* runBuf) {
  // Draws the segments, records their visible parts in runBuf, or does both. Entry 0 of the buffer
  // holds the number of pieces and the factor. Each piece follows as a header with its point count
  // and phase, then its start direction, then its output points. The result is the number of
  // entries written, which is 0 when nothing is recorded.
  if (pts == nullptr || count < 2) return 0;
  if (runBuf == nullptr) capacity = 0;
  const LTHolder holder(lineType);
  const LineTypeDef& lt = holder.Def();
  const bool solid = !holder.Patterned();
  const double modelPeriod = lt.linePeriod * (lt.lineFlags == 1 ? GetOutputScale() : 1.0);
  const int32_t step = polyline ? 1 : 2;
  if (solid && capacity == 0) {
    // Solid and not recorded: no phase, direction or run to work out, only the visible parts drawn.
    if (noDraw) return 0;
    for (int32_t i = 0; i + 1 < count; i += step) {
      const Coord a = pts[i], b = pts[i + 1];
      Coord ca = a, cb = b;
      if (!(InBox(a, clip) && InBox(b, clip)) &&
          !(!(a.x == b.x && a.y == b.y) && ClipSegToBox(&ca, &cb, clip, false, true))) {
        continue;
      }
      const Coord oa = ModelToOutput(ca), ob = ModelToOutput(cb);
      DrwSolidSeg(&oa, &ob, pen);
      if (OpAborted()) break;
    }
    return 0;
  }
  LineTypeState st;
  InitLineTypeState(&st, &lt, pen);

  double running = 0.0;   // period fraction at the begin of the next segment
  double carried = -1.0;  // the phase a replay of the open piece carries into the next segment
  Coord lastEnd{};        // output end of the last recorded segment
  int32_t used = 0;       // entries written
  int32_t pieceHdr = -1;  // entry of the open piece's header, -1 for none
  int32_t pieces = 0;
  auto closePiece = [&]() {
    // The header and the direction are not points: a piece that fills 5 entries has 3 points.
    if (pieceHdr >= 0) runBuf[pieceHdr].x = used - pieceHdr - 2;
    pieceHdr = -1;
  };
  Coord prevStore{};
  bool havePrev = false;

  for (int32_t i = 0; i + 1 < count; i += step) {
    const Coord a = pts[i], b = pts[i + 1];
    const double segLen = Dist(a, b);
    // Measured on the whole model segment, so hidden stretches use up the pattern as well.
    const double advanced = WrapPhase(running + PeriodFraction(segLen, modelPeriod));
    const bool inA = InBox(a, clip), inB = InBox(b, clip);
    Coord ca = a, cb = b;
    bool visible = true, begCut = false, endCut = false;
    double phase = running;
    if (!(inA && inB)) {
      visible = !(a.x == b.x && a.y == b.y) && ClipSegToBox(&ca, &cb, clip, false, true);
      if (visible && !inA) {
        begCut = true;
        phase = WrapPhase(PeriodFraction(Dist(a, ca), modelPeriod) + running);
      }
      endCut = visible && !inB;
    }
    // A hidden segment ends the open piece and forgets the previous direction, so the next visible
    // one starts straight and with its own phase.
    if (!visible) {
      running = advanced;
      closePiece();
      havePrev = false;
      continue;
    }
    const Coord oa = ModelToOutput(ca), ob = ModelToOutput(cb);
    const Coord dir = UnitOr(oa, ob, Coord{0.0, 1.0});
    // A corner outside the clip box is not drawn: a clipped end runs straight, as its replay does.
    Coord next = dir;
    if (polyline && i + 2 < count && !endCut) {
      const Coord na = ModelToOutput(pts[i + 1]), nb = ModelToOutput(pts[i + 2]);
      if (Dist(na, nb) > 1e-6) next = UnitOr(na, nb, dir);
    }

    // Recording.
    if (capacity > 0) {
      // A segment joins the open piece only if a replay would reach it with exactly this phase,
      // hence the exact comparison. Otherwise a new piece is opened that stores its own phase.
      const bool continues = pieceHdr >= 0 && !begCut && phase == carried &&
                             (polyline || (oa.x == lastEnd.x && oa.y == lastEnd.y));
      if (continues) {
        if (used < capacity) runBuf[used++] = ob;
      } else {
        if (used == 0 && capacity >= 5) {
          runBuf[used++] = Coord{0.0, st.factor};
        }
        closePiece();
        if (used > 0 && capacity - used > 4) {
          pieceHdr = used;
          runBuf[used++] = Coord{2.0, phase};
          runBuf[used++] = dir;
          runBuf[used++] = oa;
          runBuf[used++] = ob;
          ++pieces;
        }
      }
      lastEnd = ob;
    }

    // Drawing. carried is the phase that a replay of the recorded piece takes into the next segment.
    running = advanced;
    carried = advanced;
    if (!noDraw && solid) {
      DrwSolidSeg(&oa, &ob, pen);
    } else if (!noDraw) {
      // The corner before this segment is not visible, so the start is not bent.
      if (!polyline || !havePrev || begCut) prevStore = dir;
      st.beg = &oa;
      st.end = &ob;
      st.prevDir = polyline ? &prevStore : nullptr;
      st.nextDir = polyline ? &next : nullptr;
      st.phase = phase;
      st.endExt = 0.0;
      const int16_t res = DrwLineTypeSeg(&st);
      if (res < 1) DrwSolidSeg(&oa, &ob, pen);
      carried = st.phase;
      // After a clipped end the engine has counted the visible part only, so running keeps the
      // value from the whole segment.
      if (res >= 1 && !endCut) running = WrapPhase(st.phase);
    }
    havePrev = true;
    if (OpAborted()) break;
  }
  if (capacity > 0 && used > 0) {
    closePiece();
    // The number of pieces is known only now, so the space kept for it in entry 0 is filled in
    // last.
    runBuf[0].x = pieces;
  }
  return used;
}

void DrwLineTypeArc(Coord centre, Coord begin, double sweep, int16_t lineType, const LTPenCtx* pen, const Box* clip) {
  if (!std::isfinite(sweep)) return;
  const double r = Dist(centre, begin);
  if (!std::isfinite(r)) return;
  double mainSweep = sweep, endSweep = 0.0;
  int16_t mainType = lineType;
  {
    // The inner scope releases this copy of the line type before DrwLineTypeRun fetches its own.
    const LTHolder holder(lineType);
    const LineTypeDef& lt = holder.Def();
    const double dash = holder.Patterned() ? LeadingDashLength(lt) : 0.0;
    if (dash > 0.0) {
      const double D = dash * (lt.lineFlags == 1 ? GetOutputScale() : 1.0);
      const double arcLen = std::fabs(sweep) * r;
      // An arc with room for two leading dashes gives up its last one, which is drawn solid at the
      // end; a shorter arc is solid throughout. With a radius of 2, a sweep of 1 radian and a dash
      // of 0.2 the arc is 2 long, so the last 0.1 radian is split off.
      if (2.0 * D < arcLen) {
        endSweep = sweep * D / arcLen;
        mainSweep = sweep - endSweep;
      } else {
        mainType = 1;
      }
    }
  }
  const double pixelSize = ScreenMapping().scaleH;
  tb::Handle list = nullptr;
  int32_t n = 0;
  if (ArcToCoords(centre, begin, mainSweep, &list, &n, pixelSize) != 0 || list == nullptr) {
    if (list != nullptr) tb::DisposeHandle(list);
    return;
  }
  Coord last = begin;
  // The solid end starts from the last point actually computed, so the two parts meet without a
  // gap.
  if (n >= 1) std::memcpy(&last, *list + static_cast<size_t>(n - 1) * sizeof(Coord), sizeof(Coord));
  // The run reads through a bare pointer into a relocatable block, which must not move meanwhile.
  tb::HLock(list);
  DrwLineTypeRun(n, reinterpret_cast<const Coord*>(*list), clip, mainType, pen, false, true, 0, nullptr);
  tb::HUnlock(list);
  tb::DisposeHandle(list);
  if (endSweep == 0.0 || OpAborted()) return;
  list = nullptr;
  n = 0;
  if (ArcToCoords(centre, last, endSweep, &list, &n, pixelSize) == 0 && list != nullptr) {
    tb::HLock(list);
    DrwLineTypeRun(n, reinterpret_cast<const Coord*>(*list), clip, 1, pen, false, true, 0, nullptr);
    tb::HUnlock(list);
  }
  if (list != nullptr) tb::DisposeHandle(list);
}

// ---- samples ------------------------------------------------------------------------------------------

namespace {

// The line type's pattern from beg to end at factor pixels per line-type unit, drawn into the current
// port with a thin pen. False when it cannot be drawn patterned (the caller draws it solid).
bool DrawPatternAt(const LineTypeDef& lt, const Coord& beg, const Coord& end, double factor) {
  if (!(factor > 0.0) || !std::isfinite(factor) || lt.linePeriod * factor < 2.0) return false;
  const LTPenCtx pen = MakeLTPen(1);
  LineTypeState st;
  InitLineTypeState(&st, &lt, &pen);
  // These replace what InitLineTypeState took from the current zoom and plot pass, neither of
  // which applies to a sample in pixels.
  st.factor = factor;
  st.minPeriod = 2.0;
  st.plotting = false;
  st.beg = &beg;
  st.end = &end;
  if (DrwLineTypeSeg(&st) >= 1) return true;
  // Sounds only when the engine itself gives up; a pattern that is too dense was turned away
  // quietly above.
  Beep(1);
  return false;
}

// Pixels per line-type unit of a sample drawn at scale (1 / (mm per pixel x points per mm)): paper
// lengths are millimetres, model lengths metres at the line type's defining scale.
double SampleFactor(const LineTypeDef& lt, double scale) {
  // A model type defined at 1:100 gives 1000 / 100 = 10, so a period of 0.3 shows as 3 mm. Paper
  // types divide 1000 by 1000 and keep their millimetres.
  const double define = lt.lineFlags == 1 || lt.defineScale < 1e-12 ? 1000.0 : lt.defineScale;
  return 1000.0 / define * scale * kPointsPerMM;
}

}  // namespace

bool DrwLineTypeSample(const LTSampleRec* sample) {
  if (sample == nullptr) return false;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  if (sample->port != nullptr) tb::SetPort(sample->port);
  const uint8_t savedTarget = gDrawTarget();
  // Target 8 sends DrwSolidSeg to the current port in plain pixels. Port and target are shared
  // state, so both are put back before returning.
  gDrawTarget() = 8;

  const tb::Rect& r = sample->rect;
  const double mid = (static_cast<double>(r.top) + r.bottom) / 2.0;
  const Coord beg{static_cast<double>(r.left) + 1.0, std::floor(mid)};
  Coord end{static_cast<double>(r.right) - 1.0, std::floor(mid)};
  const LTPenCtx pen = MakeLTPen(1);

  tb::Ptr copy = nullptr;
  LineTypeDef lt{};
  bool readable = false;
  if (sample->ltRec != nullptr) {
    readable = CheckLineTypeRec(sample->ltRec, sample->ltRecSize, &lt);
  } else if (sample->lineType >= 2 && GetAttr(kAttrLineType, sample->lineType, &copy) == 0 && copy != nullptr) {
    readable = CheckLineTypeRec(copy, tb::GetPtrSize(copy), &lt);
  }

  bool patterned = false;
  if (readable && lt.lineType != 1 && (sample->kind == 2 || sample->kind == 3)) {
    double factor = SampleFactor(lt, sample->scale);
    const double height = static_cast<double>(r.bottom) - r.top;
    const double width = static_cast<double>(r.right) - r.left;
    // Shrinks the pattern until its height fits with a pixel to spare above and below: a box 20
    // pixels high leaves 18.
    if (lt.lineHeight > 1e-12) factor = std::min(factor, (height - 2.0) / lt.lineHeight);
    if (sample->kind == 3) {
      // Kind 3 shows a single period fitted to the width, and the line is cut off where that
      // period ends. Kind 2 repeats the pattern over the whole width.
      const double periodFactor = lt.linePeriod != 0.0 ? (width - 2.0) / lt.linePeriod : factor;
      factor = std::min(factor, periodFactor);
      end.x = std::min(end.x, beg.x + lt.linePeriod * factor);
    }
    patterned = DrawPatternAt(lt, beg, end, factor);
  }
  if (!patterned) DrwSolidSeg(&beg, &end, &pen);
  // Released only now, since lt points into the copy while the pattern is drawn.
  if (copy != nullptr) tb::DisposePtr(copy);
  gDrawTarget() = savedTarget;
  tb::SetPort(savedPort);
  return patterned;
}

bool DrawLineTypePreview(const char* rec, int32_t size, int16_t left, int16_t right, int16_t base, double scale) {
  LineTypeDef lt{};
  if (rec == nullptr || !CheckLineTypeRec(rec, size, &lt) || !lt.valid || lt.lineType == 1) return false;
  const uint8_t savedTarget = gDrawTarget();
  gDrawTarget() = 8;
  const Coord beg{static_cast<double>(left), static_cast<double>(base)};
  const Coord end{static_cast<double>(right), static_cast<double>(base)};
  // Unlike the sample, no solid line is drawn when the pattern cannot be; the false result leaves
  // that to the caller.
  const bool drawn = DrawPatternAt(lt, beg, end, SampleFactor(lt, scale));
  gDrawTarget() = savedTarget;
  return drawn;
}

// ---- line records ------------------------------------------------------------------------------------

namespace {

uint8_t LinePen(const Line* line) {
  uint8_t pen = 0;
  // The pen is the first byte of the line record.
  std::memcpy(&pen, line, 1);
  return pen;
}

}  // namespace

LineRecCtx CurLineRecCtx() { return LineRecCtx{CurDrawModes(), CurPixMapper()}; }

bool DrwLineRec(const Line* line, int32_t key, bool removeRecs, int16_t pixWidth, tb::Point pixEnds[2]) {
  return DrwLineRecIn(CurLineRecCtx(), line, key, removeRecs, pixWidth, pixEnds);
}

bool DrwLineRecIn(const LineRecCtx& ctx, const Line* line, int32_t key, bool removeRecs, int16_t pixWidth,
                  tb::Point pixEnds[2]) {
  if (line == nullptr) return false;
  const DrawModes& modes = ctx.modes;
  // Targets with writers of their own take the model record as it stands, before any pen or pixel
  // work. The result of this function says only whether pixEnds was filled, not whether something
  // was drawn.
  switch (modes.target) {
    case kTargetExport:
      GetDxfSinks().dxfLine(LinePen(line), line->beg, line->end, line->lineType);
      return false;
    case kTargetPagemonde:
      GetPagemondeSinks().putPQLineRec(line);
      return false;
    case kTargetNone:
      return false;
    case kTargetLibPart:
      GetLibMakerSinks().writeLineToPlanFile(line);
      return false;
    case kTargetQzl:
      GetQzlSinks().qzlPutLine(line);
      return false;
    default:
      break;
  }
  const uint8_t pen = LinePen(line);
  const bool removing = modes.removing != 0;
  if (removing) PenPatWhite();
  SetPenFore(pen);
  if (modes.plotting != 0 && !GetPlotSinks().activePen(pen, 0.0)) return false;
  const bool recordIt = modes.recording != 0 && key != 0;

  // A miniature skips the pattern and falls through to the solid line below.
  if (line->lineType > 1 && modes.miniature == 0) {
    const LTPenCtx penCtx = MakeLTPen(pixWidth);
    Box cull{};
    GetCullBox(&cull, line->lineType, pen);
    DispLTLineRec rec{};
    // Drawing also fills in the ends, phase and end mark of the record, so recording needs no
    // second calculation.
    if (!DrwLineTypeLine(line->beg, line->end, &cull, line->lineType, &penCtx, false, &rec.begin, &rec.end,
                         &rec.phase, &rec.endMark) ||
        !recordIt) {
      return false;
    }
    if (removing) {
      if (removeRecs) RemoveDispRecs(kDispLTLine, key);
      return false;
    }
    rec.h = DispRec{kDispLTLine, 0, pen, 0, line->lineType, pixWidth, key, static_cast<int32_t>(sizeof rec)};
    AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
    return false;
  }

  if (modes.plotting != 0) {
    if (!OpAborted()) PlotLineOut(ModelToPlotUnits(line->beg), ModelToPlotUnits(line->end));
    return false;
  }
  tb::Point a = ctx.toPix.Pt(line->beg), b = ctx.toPix.Pt(line->end);
  if (pixEnds != nullptr) {
    pixEnds[0] = a;
    pixEnds[1] = b;
  }
  // A true result from the clip skips both the drawing and the record. pixEnds already holds the
  // ends as mapped before the clip.
  if (!InsidePixLimit(a, b) && ClipSegToWinRect(&line->beg, &line->end, &a, &b)) return pixEnds != nullptr;
  if (pixWidth <= 1) {
    emu::MMoveTo(a.h, a.v);
    emu::MLineTo(b.h, b.v);
  } else {
    DrwPenLine(pixWidth, a, b);
  }
  if (!recordIt) return pixEnds != nullptr;
  if (removing) {
    if (removeRecs) RemoveDispRecs(kDispLine, key);
    return pixEnds != nullptr;
  }
  DispLineRec rec{};
  rec.h = DispRec{kDispLine, 0, pen, 0, line->lineType, pixWidth, key, static_cast<int32_t>(sizeof rec)};
  rec.from = a;
  rec.to = b;
  AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
  return pixEnds != nullptr;
}

// ---- display-list replay -----------------------------------------------------------------------------

namespace {

// An arc is kept as centre, begin and sweep rather than as cut pieces, so its replay is clipped
// afresh against the present cull box.
void ReplayLTArc(const DispReplayArgs& args) {
  const LTPenCtx pen = MakeLTPen(args.head.width);
  Box cull{};
  GetCullBox(&cull, args.head.lineTypeInd, args.head.pen);
  DrwLineTypeArc(args.centre, args.begin, args.sweep, args.head.lineTypeInd, &pen, &cull);
}

void ReplayLTRun(const DispReplayArgs& args) {
  if (args.points == nullptr || args.pointCount < 2) return;
  const LTPenCtx pen = MakeLTPen(args.head.width);
  // The stored phase, factor and start direction go back in, so dashes and corners fall where they
  // were first drawn.
  DrwLineTypePoly(args.pointCount, args.points, args.head.lineTypeInd, &pen, args.phase, args.factor,
                  &args.startDir);
}

void ReplayLTLine(const DispReplayArgs& args) {
  // A record too short for its type is ignored rather than read past its end.
  if (args.rec == nullptr || args.size < static_cast<int32_t>(sizeof(DispLTLineRec))) return;
  const DispLTLineRec rec = ReadDispRec<DispLTLineRec>(args.rec);
  const LTPenCtx pen = MakeLTPen(rec.h.width);
  DrwCachedLTSeg(rec.begin, rec.end, rec.h.lineTypeInd, &pen, rec.phase, rec.endMark);
}

}  // namespace

void InstallLineTypeReplays() {
  SetDispReplayHook(kDispLTArc, ReplayLTArc);
  // Three opcodes share one replay, because each supplies a list of points with phase, factor and
  // start direction.
  SetDispReplayHook(kDispSlab, ReplayLTRun);
  SetDispReplayHook(kDispNewRoof, ReplayLTRun);
  SetDispReplayHook(kDispPolyline, ReplayLTRun);
  SetDispReplayHook(kDispLTLine, ReplayLTLine);
}
