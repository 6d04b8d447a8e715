#include "plandraw/basic_elems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/stories.h"
#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "base/print_state.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/grid_draw.h"
#include "plandraw/line_markers.h"
#include "plandraw/line_rec_ctx.h"
#include "plandraw/line_types.h"
#include "plandraw/poly_fill.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/text_draw.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/regions.h"
#include "windows/snap_grid.h"
#include "geom/elem_edges.h"
#include "windows/view_contexts.h"

namespace {

constexpr double kEllipseStep = 0.08726646259971647;      // 5 degrees
constexpr double kEllipseStepsPerRad = 11.459155902616464;  // 1 / 5 degrees
constexpr uint8_t kCurvePrecision = 50;  // the program's curve precision parameter
constexpr double kQuarterParam = 0.25;

int32_t gLastFlattenChords = 0;

bool Recording() { return gRecording() != 0; }
bool Removing() { return gRemoving() != 0; }
bool Plotting() { return gPlotPass() != 0; }

bool BoxesMeet(const Box& a, const Box& b) {
  return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}
bool PtInBox(Coord p, const Box& b) { return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax; }
Box PtsBox(const Coord* p, int32_t n) {
  Box b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int32_t i = 1; i < n; ++i) {
    b.xMin = std::min(b.xMin, p[i].x);
    b.yMin = std::min(b.yMin, p[i].y);
    b.xMax = std::max(b.xMax, p[i].x);
    b.yMax = std::max(b.yMax, p[i].y);
  }
  return b;
}
void GrowBox(Box* b, double m) {
  b->xMin -= m;
  b->yMin -= m;
  b->xMax += m;
  b->yMax += m;
}

// The rectangle the drawers cull against: the model rectangle shown in the window.
Box ZoomRect() { return LiveZoomTop(); }

// Half the printed width of a pen and a line type's extents, in metres.
double LineMargin(int16_t lineType, int16_t pen) {
  const double s = CurDrawScale().denom;
  const double lt = lineType > 1 ? GetLineTypePeriodMM(lineType) + GetLineTypeHeightMM(lineType) : 0.0;
  const double m = 0.0005 * (GetPenWidthMM(pen) * s + lt);
  return std::isfinite(m) && m > 0.0 ? m : 0.0;
}

SnapKey Key(uint8_t kind, int16_t sub) { return SnapKey{kind, 0, sub}; }
SnapRef Ref(uint8_t kind, int32_t index) { return SnapRef{kind, 0, 0, index}; }

// The selection-item kind of splines, under which their chords are registered as edges.
constexpr uint8_t kSplineEdgeKind = 9;

// Registers (or, while removing, removes) a snap point of the element.
void SnapPoint(tb::Point pt, uint8_t kind, int16_t sub, int32_t index) {
  if (Removing()) {
    RemoveSnapPoint(pt, Key(kind, sub), index);
  } else {
    AddSnapPoint(pt, Key(kind, sub), index);
  }
}

// A group record of the main list opened for an element: while removing the group is taken out
// instead. Returns the offset to close, or -1.
int32_t OpenElemGroup(uint8_t opcode, int32_t key) {
  if (!Recording()) return -1;
  if (Removing()) {
    RemoveDispRecs(opcode, key);
    return -1;
  }
  DispGroupRec g{};
  g.opcode = opcode;
  g.key = key;
  g.size = 0;
  DispList& list = gMainDispList();
  const int32_t before = list.used;
  if (AddDispRec(&list, &g, sizeof g, true) != 0) return -1;
  return list.used - static_cast<int32_t>(sizeof g) >= before ? list.used - static_cast<int32_t>(sizeof g) : -1;
}
void CloseElemGroup(int32_t offset) {
  if (offset < 0) return;
  CloseDispGroup(&gMainDispList(), nullptr, 0, offset);
}

// Pixel ends of a model segment clipped to the pixel range; false when nothing is left.
bool PixSeg(Coord a, Coord b, tb::Point* pa, tb::Point* pb) {
  *pa = CoordToPt(a);
  *pb = CoordToPt(b);
  return !ClipSegToWinRect(&a, &b, pa, pb);
}

// ---- Bezier flattening ------------------------------------------------------------------------------

Coord EvalBezier(const Coord c[4], double t) {
  const double u = 1.0 - t;
  const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
  return Coord{b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
               b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
}

double DistToSeg(Coord p, Coord a, Coord b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance of the curve over [t0, t1] from its chord, sampled finely enough for the
// smooth cubic pieces the flattening leaves (at most a quarter of the parameter).
double BezierDeviation(const Coord c[4], double t0, double t1) {
  const Coord a = EvalBezier(c, t0), b = EvalBezier(c, t1);
  double dev = 0.0;
  for (int i = 1; i < 8; ++i) dev = std::max(dev, DistToSeg(EvalBezier(c, t0 + (t1 - t0) * i / 8.0), a, b));
  return dev;
}

// Cuts [t0, t1] of the segment into chords within the tolerance; each chord goes to emit.
template <typename F>
void FlattenBezier(const Coord c[4], double t0, double t1, double tol, int depth, F&& emit) {
  const bool small = t1 - t0 < kQuarterParam;
  // Depth 30 halves the parameter below 1e-9: a NaN or an absurd tolerance cannot recurse forever.
  if ((small && !(BezierDeviation(c, t0, t1) > tol)) || depth >= 30) {
    emit(EvalBezier(c, t0), EvalBezier(c, t1));
    return;
  }
  const double tm = (t0 + t1) * 0.5;
  FlattenBezier(c, t0, tm, tol, depth + 1, emit);
  FlattenBezier(c, tm, t1, tol, depth + 1, emit);
}

// The chord tolerance of the current output in model units.
double FlattenTolerance(bool precise) {
  const double p = kCurvePrecision;
  if (Plotting() || gDrawTarget() == kTargetExport || gDrawTarget() == kTargetNone) {
    return p * CurDrawScale().denom * 1e-6;
  }
  const double pix = std::fabs(ScreenMapping().scaleH);
  return precise ? p * 0.01 * pix : 2.0 * pix;
}

// ---- Hatch -----------------------------------------------------------------------------------------

bool HatchBox(const void* rec, Box* box) {
  const Hatch* h = static_cast<const Hatch*>(rec);
  *box = h->box;
  return h->box.xMin <= h->box.xMax && h->box.yMin <= h->box.yMax;
}

// The polygon of a fill element to the polygon fill. The block is read into buffers kept for the
// next fill, and the counts of the record are only used when the block holds that much.
void DrwHatchFill(const Hatch& rec, int32_t index, int16_t flag) {
  static std::vector<Coord> keptCoords;
  static std::vector<int32_t> keptEnds;
  static std::vector<PolyArc> keptArcs;
  static bool keptInUse = false;
  // A fill drawn while another is being drawn reads into buffers of its own.
  std::vector<Coord> ownCoords;
  std::vector<int32_t> ownEnds;
  std::vector<PolyArc> ownArcs;
  const bool useKept = !keptInUse;
  std::vector<Coord>& coords = useKept ? keptCoords : ownCoords;
  std::vector<int32_t>& ends = useKept ? keptEnds : ownEnds;
  std::vector<PolyArc>& arcs = useKept ? keptArcs : ownArcs;
  if (!ReadPolyMemo(rec.poly.poly, &coords, &ends, &arcs) || coords.empty() || ends.empty()) return;
  if (useKept) keptInUse = true;
  FillDesc desc = FillDescOf(rec.poly);
  const int64_t havePoints = static_cast<int64_t>(coords.size()) - 1;
  const int64_t haveEnds = static_cast<int64_t>(ends.size()) - 1;
  const int64_t haveArcs = static_cast<int64_t>(arcs.size());
  const bool fits = desc.nPoints >= 0 && desc.nPoints <= havePoints && desc.nContours >= 0 &&
                    desc.nContours <= haveEnds && desc.nArcs >= 0 && desc.nArcs <= haveArcs;
  if (fits) {
    PolyFillArgs args;
    args.elemIndex = index;
    args.kind = kFillKindFill;
    args.invalidate = flag != 0;
    args.contourWidth = GetPenPixWidth(desc.contourPen);
    args.fillWidth = desc.fillPen == desc.contourPen ? args.contourWidth : GetPenPixWidth(desc.fillPen);
    DrwPolyFill(desc, coords.data(), ends.data(), !arcs.empty() && desc.nArcs > 0 ? arcs.data() : nullptr, args);
  }
  if (useKept) keptInUse = false;
}

bool CircBox(const void* rec, Box* box) {
  const Circ* c = static_cast<const Circ*>(rec);
  double r = std::fabs(c->radius);
  if (c->elliptic != 0 && std::fabs(c->axisRatio) >= 0.0001) r = std::max(r, std::fabs(c->radius / c->axisRatio));
  *box = Box{c->centre.x - r, c->centre.y - r, c->centre.x + r, c->centre.y + r};
  return std::isfinite(r);
}

}  // namespace

Line MakeLineRec(uint8_t pen, int16_t layer, Coord beg, Coord end, int16_t lineType) {
  Line l{};
  l.head.state = static_cast<int8_t>(pen);
  l.head.layer = layer;
  l.beg = beg;
  l.end = end;
  l.lineType = lineType;
  return l;
}

int32_t LastFlattenChords() { return gLastFlattenChords; }

void GetCullBox(Box* box, int16_t lineType, int16_t pen) {
  Box b = GetVisibleModelBox();
  if (!Recording() && !gPrinting() && !gDrawToPicture()) {
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    if (port != nullptr && port->visRgn != nullptr) {
      const tb::Rect vis = (*port->visRgn)->rgnBBox;
      Box pb{};
      PixRectToBox(&vis, &pb);
      b.xMin = std::max(b.xMin, std::min(pb.xMin, pb.xMax));
      b.xMax = std::min(b.xMax, std::max(pb.xMin, pb.xMax));
      b.yMin = std::max(b.yMin, std::min(pb.yMin, pb.yMax));
      b.yMax = std::min(b.yMax, std::max(pb.yMin, pb.yMax));
    }
  }
  GrowBox(&b, LineMargin(lineType, pen));
  *box = b;
}

// ---- Lines ------------------------------------------------------------------------------------------

namespace {

// What every line of a run reads, read once for the run: the drawing modes and the mapping, the view
// lines are culled against, the scale, the count of marker records, and each pen's widths when its
// first line asks for them. None of it changes while lines are drawn.
class LineRun {
 public:
  LineRun() : rec_(CurLineRecCtx()) {
    screen_ = rec_.modes.Screen() && rec_.modes.plotting == 0;
    if (screen_) zoom_ = ZoomRect();
  }
  // AddToDrawnBox.
  void Widen(const Box& box) {
    if (!drawn_) drawn_.emplace();
    drawn_->Add(box);
  }

  const LineRecCtx& Rec() const { return rec_; }
  const DrawModes& Modes() const { return rec_.modes; }
  bool Screen() const { return screen_; }  // a screen target while not plotting: culled, drawn box widened
  const Box& Zoom() const { return zoom_; }
  ElemRunState& Elems() { return elems_; }
  SnapLineBatch& SnapLines() { return snapLines_; }

  int32_t Arrows() {
    if (arrows_ < 0) arrows_ = GetElemCount(kArrowType, nullptr, false);
    return arrows_;
  }
  // LineMargin of the line's type and pen: a solid line's from the pen's widths once they are read.
  double Margin(int16_t lineType, int16_t pen) {
    if (lineType <= 1 && pen >= 0 && pen < kPens && (known_[pen >> 6] & uint64_t{1} << (pen & 63)) != 0) {
      return pens_[pen].margin;
    }
    return MarginRead(lineType, pen);
  }
  // GetPenPixWidth of the pen.
  int16_t PixWidth(int16_t pen) { return Cached(pen) ? pens_[pen].pixWidth : GetPenPixWidth(pen); }

 private:
  struct PenWidths {
    double margin;
    int16_t pixWidth;
  };
  static constexpr int16_t kPens = 128;  // the pens a record's pen byte can name

  [[gnu::noinline]] double MarginRead(int16_t lineType, int16_t pen) {
    if (lineType > 1 || !Cached(pen)) return LineMargin(lineType, pen);
    return pens_[pen].margin;
  }
  bool Cached(int16_t pen) {
    if (pen < 0 || pen >= kPens) return false;
    uint64_t& word = known_[pen >> 6];
    const uint64_t bit = uint64_t{1} << (pen & 63);
    if ((word & bit) == 0) {
      pens_[pen] = PenWidths{LineMargin(1, pen), GetPenPixWidth(pen)};
      word |= bit;
    }
    return true;
  }

  LineRecCtx rec_;
  bool screen_ = false;
  Box zoom_{};
  ElemRunState elems_;
  std::optional<DrawnBoxWidener> drawn_;
  int32_t arrows_ = -1;
  uint64_t known_[2] = {0, 0};
  PenWidths pens_[kPens];
  SnapLineBatch snapLines_;  // nothing but the run's lines registers while it is drawn
};

// The box of a line with the room of its pen and line type, before any marker widens it.
inline Box LineBoxOf(const Line* line, LineRun& run) {
  Box box = PtsBox(&line->beg, 2);
  GrowBox(&box, run.Margin(line->lineType, line->head.state));
  return box;
}

// DrwLineIn once the line is known to be drawn (on a screen target: its box meets the view): the
// line itself (draw, which markers may have cut back), its markers and its snap points.
void DrwLineShown(const Line* line, const Line* draw, const Arrow* markers, const MarkerGeom* geom,
                  bool withMarkers, int32_t key, LineRun& run) {
  const DrawModes& modes = run.Modes();
  const int16_t pen = line->head.state;
  if (modes.removing != 0) PenPatWhite();
  const bool drawLine = modes.plotting == 0 || GetPlotSinks().activePen(pen, 0.0);
  tb::Point ends[2]{};
  bool haveEnds = false;
  if (drawLine) {
    const int16_t width = run.PixWidth(pen);
    if (withMarkers && HasEndMarker(*markers, 1) && ArrowEndDesc(*markers, 1).type == 41) {
      // A begin marker of type 41 draws the line as two parallel lines half the marker size apart.
      const double dx = line->end.x - line->beg.x, dy = line->end.y - line->beg.y;
      const double len = std::hypot(dx, dy);
      const double off = ArrowEndDesc(*markers, 1).size * CurDrawScale().factor * 0.5;
      const Coord n{-dy / len * off, dx / len * off};
      for (double side : {1.0, -1.0}) {
        Line half = *draw;
        half.beg = Coord{draw->beg.x + side * n.x, draw->beg.y + side * n.y};
        half.end = Coord{draw->end.x + side * n.x, draw->end.y + side * n.y};
        DrwLineRecIn(run.Rec(), &half, key, true, width);
      }
    } else {
      // The line's own ends in pixels come back for the snap grid when the line is drawn uncut.
      haveEnds = DrwLineRecIn(run.Rec(), draw, key, true, width, draw == line ? ends : nullptr);
    }
  }
  if (withMarkers) {
    for (int16_t end = 1; end <= 2; ++end) {
      if (!HasEndMarker(*markers, end)) continue;
      const MarkerDesc d = ArrowEndDesc(*markers, end);
      if (modes.plotting != 0 && !GetPlotSinks().activePen(d.pen, 0.0)) continue;
      DrwMarker(d, geom[end - 1], line->head.layer, end == 1 ? line->beg : line->end, key,
                end == 1 ? kDispLineBegCirc : kDispLineEndCirc, end == 1 ? kDispLineBegMark : kDispLineEndMark);
    }
  }
  tb::PenNormal();
  if (modes.recording != 0 && key > 0) {
    const PixMapper& toPix = run.Rec().toPix;
    const tb::Point pb = haveEnds ? ends[0] : toPix.Pt(line->beg), pe = haveEnds ? ends[1] : toPix.Pt(line->end);
    // The pixel midpoint, halves truncated towards zero.
    const tb::Point pm{static_cast<int16_t>((pb.v + pe.v) / 2), static_cast<int16_t>((pb.h + pe.h) / 2)};
    if (modes.removing != 0) {
      SnapPoint(pb, 25, 1, key);
      SnapPoint(pe, 25, 2, key);
      SnapPoint(pm, 25, 3, key);
      ForgetSnapElem(Ref(kSnapKindLine, key));
    } else {
      const tb::Point pts[3] = {pb, pe, pm};
      const SnapKey keys[3] = {Key(25, 1), Key(25, 2), Key(25, 3)};
      run.SnapLines().Add(pts, keys, key, line->beg, line->end, Ref(kSnapKindLine, key));
    }
  }
}

// DrwLineWithMarkers after its user-break test, with what it reads given.
void DrwLineIn(const Line* line, const Arrow* markers, int32_t key, LineRun& run) {
  const DrawModes& modes = run.Modes();
  if (modes.target == kTargetPagemonde) {
    GetPagemondeSinks().putPQMarkerLine(line, markers);
    return;
  }
  // The line drawn: the record's own, or a copy cut back by the markers.
  const Line* draw = line;
  Line cut;
  // The box with the room the markers take at each end.
  const double margin = run.Margin(line->lineType, line->head.state);
  Box box = LineBoxOf(line, run);
  MarkerGeom geom[2];
  bool withMarkers = false;
  if (markers != nullptr) {
    geom[0] = geom[1] = MarkerGeom{};
    for (int16_t end = 1; end <= 2; ++end) {
      if (!HasEndMarker(*markers, end)) continue;
      const MarkerDesc d = ArrowEndDesc(*markers, end);
      const double m = std::max(margin, d.size * CurDrawScale().factor * 1.866 +
                                            0.0005 * GetPenWidthMM(d.pen) * CurDrawScale().denom);
      const Coord tip = end == 1 ? line->beg : line->end;
      Box eb{tip.x - m, tip.y - m, tip.x + m, tip.y + m};
      if (std::isfinite(m)) {
        box.xMin = std::min(box.xMin, eb.xMin);
        box.yMin = std::min(box.yMin, eb.yMin);
        box.xMax = std::max(box.xMax, eb.xMax);
        box.yMax = std::max(box.yMax, eb.yMax);
      }
    }
    withMarkers = modes.miniature == 0 && LineMarkers(*markers, &geom[0], line->beg, line->end, &geom[1]);
    if (withMarkers) {
      cut = *line;
      cut.beg = geom[0].base;
      cut.end = geom[1].base;
      draw = &cut;
    }
  }
  if (run.Screen()) {
    if (modes.recording != 0 && modes.removing == 0) run.Widen(box);
    if (!BoxesMeet(box, run.Zoom())) return;
  }
  DrwLineShown(line, draw, markers, geom, withMarkers, key, run);
}

// How many records ahead of the line drawn its run asks for the record: most lines are culled after
// a glance at their record, so a run goes through the table faster than memory answers one record
// at a time.
constexpr int32_t kLinePrefetch = 12;

// Asks the memory for the record index of the run's table (both cache lines of a line record), once
// the run knows where the table lies; a hint only, which reads nothing.
inline void PrefetchElemRec(const ElemRunState& elems, int32_t index) {
  if (!elems.known || elems.table == nullptr || *elems.table == nullptr || index > elems.count) return;
  const char* rec = *elems.table + static_cast<size_t>(index - 1) * static_cast<size_t>(elems.recSize);
  __builtin_prefetch(rec);
  __builtin_prefetch(rec + elems.recSize - 1);
}

// Line element index through the prologue, then drawn with its marker record when it has one.
void DrwLineElem(int32_t index, LineRun& run) {
  if (run.Screen()) {
    // On the screen most lines of a plan lie outside the view: a line without markers is culled
    // from its record where it lies, and only a line that is drawn is copied. The prologue's steps
    // run in their order: the head tests, the user-break test, then the cull (the line's box, which
    // widens the drawn box while recording).
    int32_t size = 0;
    const ElemHead* live = ElemDrawHead(kLineType, index, nullptr, &run.Elems(), &size);
    if (live == nullptr) return;
    const auto* at = reinterpret_cast<const Line*>(live);
    if (size >= static_cast<int32_t>(sizeof(Line)) && !(at->arrow > 0 && at->arrow <= run.Arrows())) {
      if (ElemUserBreak()) {
        gDrawInterrupted() = 1;
        return;
      }
      const Box box = LineBoxOf(at, run);
      if (run.Modes().recording != 0 && run.Modes().removing == 0) run.Widen(box);
      if (!BoxesMeet(box, run.Zoom())) return;
      Line rec;
      std::memcpy(&rec, at, sizeof rec);
      DrwLineShown(&rec, &rec, nullptr, nullptr, false, index, run);
      return;
    }
  }
  Line rec;  // filled by the prologue whenever it lets the line be drawn
  if (!BeginElemDraw(kLineType, index, &rec, sizeof rec, nullptr, nullptr, &run.Elems())) return;
  if (rec.arrow > 0 && rec.arrow <= run.Arrows()) {
    Arrow arrow;
    std::memcpy(&arrow, GetArrowRec(rec.arrow), sizeof arrow);
    DrwLineIn(&rec, &arrow, index, run);
  } else {
    DrwLineIn(&rec, nullptr, index, run);
  }
}

void DrwLineRun(int32_t first, int32_t last, int16_t) {
  LineRun run;
  // The run's one-pixel lines are written band by band when it ends (or when anything else draws).
  tb::qdraw::LineBatch batch;
  for (int32_t i = first; i <= last; ++i) {
    if (DrawingStopped()) return;
    PrefetchElemRec(run.Elems(), i + kLinePrefetch);
    DrwLineElem(i, run);
  }
}

}  // namespace

void DrwLineWithMarkers(const Line* line, const Arrow* markers, int32_t key) {
  if (line == nullptr) return;
  if (ElemUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  LineRun run;
  DrwLineIn(line, markers, key, run);
}

void DrwLine(int32_t index) {
  LineRun run;
  DrwLineElem(index, run);
}

// ---- Arcs and circles -------------------------------------------------------------------------------

void DrwArcCore(const Arc* arc, int32_t index, int16_t pixWidth) {
  if (arc == nullptr) return;
  const int16_t pen = arc->head.state;
  switch (gDrawTarget()) {
    case kTargetExport:
      GetDxfSinks().dxfArc(arc->centre, arc->radius, arc->begAng, arc->endAng, false, pen, arc->lineType);
      return;
    case kTargetPagemonde:
      GetPagemondeSinks().putPQArc(arc, nullptr);
      return;
    case kTargetQzl:
      GetQzlSinks().qzlPutArc(pen, arc->lineType, arc->axisRatio, arc->centre, arc->radius, arc->begAng * 180.0 / kPi,
                              arc->endAng * 180.0 / kPi);
      return;
    case kTargetNone:
      return;
    default:
      break;
  }
  const double r = DistCoord(&arc->centre, &arc->beg);
  const int16_t lineType = gMiniature() || !(r >= 1e-12) ? 1 : arc->lineType;
  if (Plotting() && !GetPlotSinks().activePen(pen, 0.0)) return;
  if (Removing()) PenPatWhite();
  SetPenFore(pen);
  const bool elliptic = arc->elliptic != 0 && std::fabs(arc->axisRatio) >= 0.0001 && arc->axisRatio != 1.0;
  if (elliptic) {
    const int32_t g = OpenElemGroup(kDispArcGroup, index);
    Arc copy = *arc;
    copy.lineType = lineType;
    DrwEllipse(&copy, -index, pixWidth, arc->wholeFigure != 0);
    CloseElemGroup(g);
    return;
  }
  double sweep = NormAngle(CalcAng(&arc->centre, &arc->end) - CalcAng(&arc->centre, &arc->beg));
  // An arc whose two ends meet is the whole turn its angles give (0 to 2 pi).
  if (sweep == 0.0) sweep = NormAngle(arc->endAng - arc->begAng);
  const bool solid = IsSolidLineType(lineType);
  if (solid && Plotting()) {
    if (GetPlotSinks().plotArc(ModelToPlotUnits(arc->centre), ModelToPlotUnits(arc->beg), sweep) != 0) gOpAborted() = 1;
  } else if (!gPrinting() || Plotting()) {
    Box cull{};
    GetCullBox(&cull, lineType, pen);
    const LTPenCtx penCtx = MakeLTPen(pixWidth);
    DrwLineTypeArc(arc->centre, arc->beg, sweep, lineType, &penCtx, &cull);
  }
  if (Recording() && index != 0) {
    if (Removing()) {
      RemoveDispRecs(kDispLTArc, index);
    } else {
      DispLTArcRec rec{};
      rec.h.opcode = kDispLTArc;
      rec.h.pen = static_cast<uint8_t>(pen);
      rec.h.lineTypeInd = lineType;
      rec.h.width = pixWidth;
      rec.h.key = index;
      rec.h.size = sizeof rec;
      rec.centre = arc->centre;
      rec.begin = arc->beg;
      rec.sweep = sweep;
      AddDispRec(&gMainDispList(), &rec, sizeof rec, true);
    }
  }
}

void DrwArc(int32_t index) {
  Arc rec{};
  if (!BeginElemDraw(kArcType, index, &rec, sizeof rec, nullptr)) return;
  Arrow arrow{};
  const bool hasArrow = rec.arrow > 0 && rec.arrow <= GetElemCount(kArrowType, nullptr, false);
  if (hasArrow) std::memcpy(&arrow, GetArrowRec(rec.arrow), sizeof arrow);
  if (gDrawTarget() == kTargetPagemonde) {
    GetPagemondeSinks().putPQArc(&rec, hasArrow ? &arrow : nullptr);
    return;
  }
  if (IsScreenTarget() && !Plotting()) {
    Box box{};
    CalcArcBox(&box, &rec.beg, &rec.end, &rec.centre);
    const Box c{rec.centre.x, rec.centre.y, rec.centre.x, rec.centre.y};
    if (Recording() && !Removing()) {
      AddToDrawnBox(&box);
      AddToDrawnBox(&c);
    }
    const Box zoom = ZoomRect();
    if (!BoxesMeet(box, zoom) && !PtInBox(rec.centre, zoom)) return;
  }
  const int16_t pen = rec.head.state;
  const double r = DistCoord(&rec.centre, &rec.beg);
  MarkerGeom geom[2]{};
  bool withMarkers = hasArrow && !gMiniature() && r >= 0.0001;
  if (withMarkers) withMarkers = ArcMarkers(arrow, rec, &geom[0], &geom[1]);
  Arc draw = rec;
  if (withMarkers) {
    draw.beg = geom[0].base;
    draw.end = geom[1].base;
  }
  DrwArcCore(&draw, index, GetPenPixWidth(pen));
  if (withMarkers) {
    for (int16_t end = 1; end <= 2; ++end) {
      if (!HasEndMarker(arrow, end)) continue;
      const MarkerDesc d = ArrowEndDesc(arrow, end);
      if (Plotting() && !GetPlotSinks().activePen(d.pen, 0.0)) continue;
      DrwMarker(d, geom[end - 1], rec.head.layer, end == 1 ? rec.beg : rec.end, index,
                end == 1 ? kDispArcBegCirc : kDispArcEndCirc, end == 1 ? kDispArcBegMark : kDispArcEndMark);
    }
  }
  tb::PenNormal();
  if (Recording()) {
    const tb::Point pts[3] = {CoordToPt(rec.centre), CoordToPt(rec.beg), CoordToPt(rec.end)};
    const SnapKey keys[3] = {Key(27, 1), Key(27, 2), Key(27, 3)};
    if (Removing()) {
      for (int i = 0; i < 3; ++i) RemoveSnapPoint(pts[i], keys[i], index);
      ForgetSnapElem(Ref(kSnapKindArc, index));
    } else {
      ElemEdge edge{};
      edge.centre = rec.centre;
      edge.radius = r;
      edge.begAng = CalcAng(&rec.centre, &rec.beg);
      edge.begPt = rec.beg;
      edge.endPt = rec.end;
      edge.endAng = CalcAng(&rec.centre, &rec.end);
      AddSnapArcElem(pts, keys, 3, index, edge, Ref(kSnapKindArc, index));
    }
  }
}

void DrwCircCore(const Circ* circ, int32_t index, int16_t pixWidth, uint8_t opcode, tb::Rect* square) {
  if (circ == nullptr) return;
  const int16_t pen = circ->head.state;
  const Coord c = circ->centre;
  const double r = circ->radius;
  if (square != nullptr) SetPixRect(square, XToPixL(c.x - r), YToPixL(c.y + r), XToPixL(c.x + r) + 1, YToPixL(c.y - r) + 1);
  switch (gDrawTarget()) {
    case kTargetExport:
      GetDxfSinks().dxfArc(c, r, 0.0, kTwoPi, false, pen, circ->lineType);
      return;
    case kTargetPagemonde:
      GetPagemondeSinks().putPQCircle(circ);
      return;
    case kTargetQzl:
      if (circ->wholeFigure == 0 && (circ->begAng != 0.0 || circ->endAng != 0.0)) {
        GetQzlSinks().qzlPutArc(pen, circ->lineType, circ->axisRatio, c, r, circ->begAng * 180.0 / kPi,
                                circ->endAng * 180.0 / kPi);
      } else {
        GetQzlSinks().qzlPutCircle(circ);
      }
      return;
    case kTargetNone:
      return;
    default:
      break;
  }
  const int16_t lineType = gMiniature() || !(std::fabs(r) >= 0.0001) ? 1 : circ->lineType;
  if (Plotting() && !GetPlotSinks().activePen(pen, 0.0)) return;
  if (Removing()) PenPatWhite();
  SetPenFore(pen);
  const bool elliptic = circ->elliptic != 0 && std::fabs(circ->axisRatio) >= 0.0001 && circ->axisRatio != 1.0;
  if (elliptic) {
    const int32_t g = OpenElemGroup(kDispArcGroup, index);
    Circ copy = *circ;
    copy.lineType = lineType;
    DrwEllipse(&copy, -index, pixWidth, true);
    CloseElemGroup(g);
    if (Removing()) PenPatBlack();
    return;
  }
  const bool solid = IsSolidLineType(lineType);
  if (solid && Plotting()) {
    if (GetPlotSinks().plotCircle(ModelToPlotUnits(c), r * 1000.0) != 0) gOpAborted() = 1;
  } else if (!gPrinting() || Plotting()) {
    const int32_t lim = gPixLimit;
    const int32_t l = XToPixL(c.x - r), t = YToPixL(c.y + r), rt = XToPixL(c.x + r) + 1, b = YToPixL(c.y - r) + 1;
    if (solid && l > -lim && t > -lim && rt < lim && b < lim) {
      tb::Rect sq{};
      SetPixRect(&sq, l, t, rt, b);
      FrameOvalPen(pixWidth, &sq);
    } else {
      Box cull{};
      GetCullBox(&cull, lineType, pen);
      const LTPenCtx penCtx = MakeLTPen(pixWidth);
      DrwLineTypeArc(c, Coord{c.x + r, c.y}, kTwoPi, lineType, &penCtx, &cull);
    }
  }
  if (Recording() && index != 0) {
    if (Removing()) {
      RemoveDispRecs(opcode, index);
    } else {
      DispCircleRec rec{};
      rec.h.opcode = opcode;
      rec.h.pen = static_cast<uint8_t>(pen);
      rec.h.lineTypeInd = lineType;
      rec.h.width = pixWidth;
      rec.h.key = index;
      rec.h.size = sizeof rec;
      rec.centre = c;
      rec.radius = r;
      AddDispRec(&gMainDispList(), &rec, sizeof rec, true);
    }
  }
  if (Removing()) PenPatBlack();
}

void DrwCirc(int32_t index) {
  Circ rec{};
  if (!BeginElemDraw(kCircType, index, &rec, sizeof rec, CircBox)) return;
  tb::Rect sq{};
  DrwCircCore(&rec, index, GetPenPixWidth(rec.head.state), kDispCircle, &sq);
  tb::PenNormal();
  const bool elliptic = rec.elliptic != 0 && std::fabs(rec.axisRatio) >= 0.0001 && rec.axisRatio != 1.0;
  if (Recording() && !elliptic) {
    const int16_t mv = static_cast<int16_t>((sq.top + sq.bottom) / 2), mh = static_cast<int16_t>((sq.left + sq.right) / 2);
    const tb::Point pts[5] = {CoordToPt(rec.centre), {mv, sq.right}, {sq.top, mh}, {mv, sq.left}, {sq.bottom, mh}};
    const SnapKey keys[5] = {Key(29, 0), Key(29, 1), Key(29, 2), Key(29, 3), Key(29, 4)};
    if (Removing()) {
      for (int i = 0; i < 5; ++i) RemoveSnapPoint(pts[i], keys[i], index);
      ForgetSnapElem(Ref(kSnapKindCirc, index));
    } else {
      AddSnapCircleElem(pts, keys, 5, index, Circle{rec.centre, rec.radius}, Ref(kSnapKindCirc, index));
    }
  }
}

void DrwEllipse(const Arc* rec, int32_t negIndex, int16_t pixWidth, bool whole) {
  if (rec == nullptr) return;
  const int32_t index = -negIndex;
  double a = rec->axisRatio;
  if (rec->elliptic == 0 || !(std::fabs(a) >= 0.0001)) a = 1.0;
  const double r = rec->radius, r2 = rec->radius / a;
  const double rot = rec->axisAngle;
  const bool turned = std::fabs(rot) > 0.0001;
  const Coord c = rec->centre;
  // The point at parameter t of the unscaled circle, mapped through the ratio and the rotation.
  auto at = [&](double t) {
    Coord p{c.x + r * std::cos(t), c.y + r2 * std::sin(t)};
    if (turned) {
      const double s = std::sin(rot), co = std::cos(rot);
      const double dx = p.x - c.x, dy = p.y - c.y;
      p = Coord{c.x + dx * co - dy * s, c.y + dx * s + dy * co};
    }
    return p;
  };
  const uint8_t segKind = whole ? kSnapKindCirc : kSnapKindArc;
  auto chord = [&](Coord p, Coord q) {
    Line l = MakeLineRec(static_cast<uint8_t>(rec->head.state), rec->head.layer, p, q, rec->lineType);
    DrwLineRec(&l, negIndex, false, pixWidth);
    if (Recording() && index > 0 && !Removing()) {
      tb::Point pa{}, pb{};
      if (PixSeg(p, q, &pa, &pb)) AddSnapSegment(pa, pb, p, q, Ref(segKind, index));
    }
  };
  if (whole) {
    Coord prev = at(kPi / 2.0);
    const Coord first = prev;
    for (int32_t i = 1; i < kEllipseChords; ++i) {
      const Coord next = at(kPi / 2.0 + i * kEllipseStep);
      chord(prev, next);
      prev = next;
    }
    chord(prev, first);
  } else {
    double sweep = rec->endAng - rec->begAng;
    if (sweep < 0.0) sweep += kTwoPi;
    const double steps = std::trunc(std::clamp(sweep, 0.0, kTwoPi) * kEllipseStepsPerRad);
    Coord prev = rec->beg;
    for (int32_t i = 1; i <= static_cast<int32_t>(steps); ++i) {
      const Coord next = at(rec->begAng + i * kEllipseStep);
      chord(prev, next);
      prev = next;
    }
    chord(prev, rec->end);
  }
  if (Recording() && index > 0) {
    if (Removing()) ForgetSnapElem(Ref(segKind, index));
    const uint8_t kind = whole ? 29 : 27;
    const int16_t first = whole ? 1 : 4;
    SnapPoint(CoordToPt(c), kind, whole ? 0 : 1, index);
    for (int16_t k = 0; k < 4; ++k) SnapPoint(CoordToPt(at(k * kPi / 2.0)), kind, static_cast<int16_t>(first + k), index);
  }
}

// ---- Splines ----------------------------------------------------------------------------------------

void DrwPolylineOut(const Coord* points, int32_t count, const Line* line) {
  if (points == nullptr || count < 2 || line == nullptr) return;
  switch (gDrawTarget()) {
    case kTargetExport:
      GetDxfSinks().dxfPutPolyline(line->head.state, line->lineType, count, points);
      break;
    case kTargetPagemonde:
      for (int32_t i = 0; i + 1 < count; ++i) {
        Line seg = *line;
        seg.beg = points[i];
        seg.end = points[i + 1];
        GetPagemondeSinks().putPQLineRec(&seg);
      }
      break;
    case kTargetLibPart:
      for (int32_t i = 0; i + 1 < count; ++i) {
        Line seg = *line;
        seg.beg = points[i];
        seg.end = points[i + 1];
        GetLibMakerSinks().writeLineToPlanFile(&seg);
      }
      break;
    case kTargetQzl:
      GetQzlSinks().qzlPutPolyline(line->head.state, line->lineType, count, points, 1);
      break;
    default:
      break;
  }
}

void DrwLineTypePolyline(const Coord* points, int32_t count, const Line* line, int32_t key) {
  if (points == nullptr || count < 2 || line == nullptr) return;
  const uint8_t t = gDrawTarget();
  if (t == kTargetExport || t == kTargetPagemonde || t == kTargetLibPart || t == kTargetQzl) {
    DrwPolylineOut(points, count, line);
    return;
  }
  const int16_t pen = line->head.state;
  if (Removing()) PenPatWhite();
  SetPenFore(pen);
  Box cull{};
  GetCullBox(&cull, line->lineType, pen);
  const int16_t width = GetPenPixWidth(pen);
  const bool record = Recording() && !Removing() && key != 0;
  // A run: its header, then per piece a header, a direction and the points; clipping can cut a
  // polyline into at most count pieces with at most two points added each.
  const int64_t capacity = record ? 1 + 5 * static_cast<int64_t>(count) : 0;
  std::vector<Coord> run(static_cast<size_t>(capacity * 2));
  const LTPenCtx penCtx = MakeLTPen(width);
  const int32_t entries = DrwLineTypeRun(count, points, &cull, line->lineType, &penCtx, false, true,
                                         static_cast<int32_t>(capacity), record ? run.data() : nullptr);
  if (Recording() && key != 0) {
    if (Removing()) {
      RemoveDispRecs(kDispPolyline, key);
    } else if (entries > 0 && entries <= capacity) {
      DispPolylineRec rec{};
      rec.h.opcode = kDispPolyline;
      rec.h.pen = static_cast<uint8_t>(pen);
      rec.h.lineTypeInd = line->lineType;
      rec.h.width = width;
      rec.h.key = key;
      rec.entryCount = entries;
      const int32_t dataSize = entries * static_cast<int32_t>(sizeof(DispRunEntry));
      rec.h.size = static_cast<int32_t>(sizeof rec) + dataSize;
      tb::Handle data = tb::NewHandle(dataSize);
      if (data != nullptr) {
        std::memcpy(*data, run.data(), static_cast<size_t>(dataSize));
        if (AddDispRec(&gMainDispList(), &rec, sizeof rec, false) == 0) AddDispData(&gMainDispList(), data, 0, dataSize);
        tb::DisposeHandle(data);
      }
    }
  }
}

void DrwSplineCore(int32_t index, bool collect, bool precise, const Spline* rec, Coord** points, SplineDir** items,
                   int32_t count, double t0, double t1) {
  gLastFlattenChords = 0;
  if (rec == nullptr || points == nullptr || items == nullptr || count < 2) return;
  if (gDrawTarget() == kTargetPagemonde) {
    GetPagemondeSinks().putPQSpline(rec, *points, *items, count);
    return;
  }
  if (gDrawTarget() == kTargetQzl) {
    GetQzlSinks().qzlPutSpline(rec, *points, *items, count);
    return;
  }
  const int16_t pen = rec->head.state;
  if (Plotting() && !GetPlotSinks().activePen(pen, 0.0)) return;
  const bool closed = rec->bytes104[0] != 0;
  const int32_t segCount = count + (closed ? 1 : 0) - 1;
  t0 = std::clamp(t0, 0.0, static_cast<double>(segCount));
  t1 = std::clamp(t1, t0, static_cast<double>(segCount));
  const bool recordChords = Recording() && index > 0;
  const bool gather = recordChords || collect;
  const uint8_t target = gDrawTarget();
  const bool lineTyped = rec->lineType > 1;
  const double tol = FlattenTolerance(precise || recordChords);
  const Box zoom = ZoomRect();
  const bool underEdit = index > 0 && CurStoryInfo().markSpline == index && IsScreenTarget() && !Plotting();
  std::vector<std::vector<Coord>> pieces(1);
  auto append = [&](Coord p, Coord q) {
    std::vector<Coord>& cur = pieces.back();
    if (cur.empty() || cur.back().x != p.x || cur.back().y != p.y) cur.push_back(p);
    cur.push_back(q);
  };
  auto breakPiece = [&]() {
    if (!pieces.back().empty()) pieces.emplace_back();
  };
  for (int32_t seg = static_cast<int32_t>(std::floor(t0)); seg < segCount && seg < t1; ++seg) {
    const double u0 = std::max(t0, static_cast<double>(seg)) - seg;
    const double u1 = std::min(t1, static_cast<double>(seg + 1)) - seg;
    if (!(u1 > u0)) continue;
    Coord ctrl[4];
    GetSplineSegCtrlArr(*points, *items, seg, (seg + 1) % count, ctrl);
    if (underEdit) {
      // The tangent handles of the spline under edit: from the point to the point plus and minus
      // twice each handle vector, in the standard pen pattern.
      SetPenPatStd();
      for (const Coord& hv : {Coord{ctrl[1].x - ctrl[0].x, ctrl[1].y - ctrl[0].y}}) {
        tb::Point a{}, b{};
        const Coord p = ctrl[0];
        if (PixSeg(Coord{p.x - 2 * hv.x, p.y - 2 * hv.y}, Coord{p.x + 2 * hv.x, p.y + 2 * hv.y}, &a, &b)) {
          emu::MMoveTo(a.h, a.v);
          emu::MLineTo(b.h, b.v);
        }
      }
      PenPatBlack();
    }
    if (target != kTargetExport && !lineTyped && !BoxesMeet(PtsBox(ctrl, 4), zoom)) {
      breakPiece();
      continue;
    }
    FlattenBezier(ctrl, u0, u1, tol, 0, [&](Coord p, Coord q) {
      ++gLastFlattenChords;
      const Coord pq[2] = {p, q};
      if (target == kTargetExport || BoxesMeet(PtsBox(pq, 2), zoom)) {
        if (!gather && target != kTargetExport && target != kTargetNone && !Plotting()) {
          tb::Point a{}, b{};
          if (PixSeg(p, q, &a, &b)) {
            emu::MMoveTo(a.h, a.v);
            emu::MLineTo(b.h, b.v);
            emu::MLineTo(b.h, b.v);
          }
          return;
        }
        if (recordChords) {
          // The chords are the spline's edges for the edge snap: the spline's item kind with the
          // segment number, which the snap reads back from the spline's own curve.
          if (Removing()) {
            ForgetSnapElem16(Ref(kSplineEdgeKind, index));
          } else {
            tb::Point a{}, b{};
            SnapRef edge = Ref(kSplineEdgeKind, index);
            edge.sub = static_cast<int16_t>(seg);
            if (PixSeg(p, q, &a, &b)) AddSnapSegment(a, b, p, q, edge);
          }
        }
        append(p, q);
      } else if (gather && lineTyped) {
        append(p, q);  // the pattern runs on through the hidden part
      } else {
        breakPiece();
      }
    });
  }
  const Line line = MakeLineRec(static_cast<uint8_t>(pen), rec->head.layer, Coord{}, Coord{}, rec->lineType);
  for (const std::vector<Coord>& piece : pieces) {
    if (piece.size() >= 2) DrwLineTypePolyline(piece.data(), static_cast<int32_t>(piece.size()), &line, index);
  }
}

void DrwSpline(int32_t index) {
  Spline rec{};
  if (!BeginElemDraw(kSplineType, index, &rec, sizeof rec, nullptr)) return;
  tb::Handle ph = nullptr, ih = nullptr;
  if (!GetBezierMemo(rec.bezier, &ph, &ih) || ph == nullptr || ih == nullptr) {
    DisposeHdl(ph);
    DisposeHdl(ih);
    return;
  }
  Coord** points = reinterpret_cast<Coord**>(ph);
  SplineDir** items = reinterpret_cast<SplineDir**>(ih);
  const int32_t count = GetSplinePointCount(points, items);
  if (count < 2) {
    DisposeHdl(ph);
    DisposeHdl(ih);
    return;
  }
  const bool closed = rec.bytes104[0] != 0;
  const int16_t pen = rec.head.state;
  if (IsScreenTarget() && !Plotting() && Recording() && !Removing()) {
    const Box b = PtsBox(*points, count);
    AddToDrawnBox(&b);
  }
  const int32_t group = OpenElemGroup(kDispSplineGroup, index);
  double t0 = 0.0, t1 = count + (closed ? 1 : 0) - 1;
  Arrow arrow{};
  const bool hasArrow = !closed && rec.arrow > 0 && rec.arrow <= GetElemCount(kArrowType, nullptr, false);
  if (hasArrow) std::memcpy(&arrow, GetArrowRec(rec.arrow), sizeof arrow);
  MarkerGeom geom[2]{};
  const bool withMarkers = hasArrow && !gMiniature();
  if (withMarkers) SplineMarkers(arrow, &geom[0], &geom[1], points, items, &t0, &t1);
  if (gMiniature()) SetPenFore(pen);
  if (Removing()) PenPatWhite();
  SetPenFore(pen);
  DrwSplineCore(index, false, false, &rec, points, items, count, t0, t1);
  if (withMarkers && gDrawTarget() != kTargetPagemonde) {
    Coord tips[2]{};
    EvalSplineCoord(points, items, &tips[0], 0.0);
    EvalSplineCoord(points, items, &tips[1], static_cast<double>(count - 1));
    for (int16_t end = 1; end <= 2; ++end) {
      if (!HasEndMarker(arrow, end)) continue;
      const MarkerDesc d = ArrowEndDesc(arrow, end);
      if (Plotting() && !GetPlotSinks().activePen(d.pen, 0.0)) continue;
      DrwMarker(d, geom[end - 1], rec.head.layer, tips[end - 1], index, end == 1 ? kDispArcBegCirc : kDispArcEndCirc,
                end == 1 ? kDispArcBegMark : kDispArcEndMark);
    }
  }
  tb::PenNormal();
  if (Recording()) {
    if (CurStoryInfo().markSpline == index) {
      const bool smoothToo = rec.bytes104[1] != 0;
      for (int32_t i = 0; i < count; ++i) {
        const Coord p = (*points)[i];
        Coord prev{}, next{};
        GetSplineHandles(&p, &(*items)[i], &prev, &next);
        const bool end = !closed && (i == 0 || i == count - 1);
        if (!smoothToo && !end) continue;
        if (closed || i > 0) SnapPoint(CoordToPt(prev), 44, static_cast<int16_t>(10000 + (i == 0 ? count - 1 : i - 1) % 10000), index);
        if (closed || i < count - 1) SnapPoint(CoordToPt(next), 44, static_cast<int16_t>(20000 + i % count), index);
      }
    }
    for (int32_t i = 0; i < count && i <= 32767; ++i) SnapPoint(CoordToPt((*points)[i]), 44, static_cast<int16_t>(i), index);
  }
  CloseElemGroup(group);
  DisposeHdl(ph);
  DisposeHdl(ih);
}

void DrwLineType3D(Coord beg, Coord end, int16_t lineType, int16_t pixWidth) {
  const Coord pts[2] = {beg, end};
  const LTPenCtx penCtx = MakeLTPen(pixWidth);
  DrwLineTypePoly(2, pts, lineType, &penCtx, 0.0, 0.0, nullptr);
}

// ---- Fills ------------------------------------------------------------------------------------------

namespace {

// A fill through the prologue (with the run's knowledge of the table, layer and story when in a run),
// then its polygon, area text and label.
void DrwHatchElem(int32_t index, int16_t flag, bool drawAreaText, ElemRunState* run) {
  // Not cleared first: BeginElemDraw writes every byte of the record before it answers true (what the
  // table's record does not hold it zeroes), and the record is not read otherwise.
  Hatch rec;
  if (!BeginElemDraw(kHatchType, index, &rec, sizeof rec, HatchBox, nullptr, run)) return;
  if (ElemUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  DrwHatchFill(rec, index, flag);
  if (drawAreaText && rec.areaNote > 0) DrwDimNote(rec.areaNote);
  if (rec.label > 0) DrwLabel(rec.label);
  if (gDrawTarget() == kTargetExport && GetDxfSinks().dxfElemBracket()) GetDxfSinks().endExpElem();
}

// How many records ahead of the fill drawn its run asks for the record (about half of a plan's fills
// are culled after a glance at their box).
constexpr int32_t kHatchPrefetch = 8;

// Every fill of a run, the table, layer and story read once for the run.
void DrwHatchRun(int32_t first, int32_t last, int16_t arg) {
  ElemRunState run;
  const int16_t flag = (arg & kHatchFillFlag) != 0 ? 1 : 0;
  const bool areaText = (arg & kHatchAreaText) != 0;
  // The fills' rectangles and contours are held and written band by band of the map's rows when the
  // run ends (or when anything else draws into or looks at the map): a plan's fills cover the
  // window several times over, and each band then stays in the cache while it is written.
  tb::qdraw::LineBatch batch;
  for (int32_t i = first; i <= last; ++i) {
    if (DrawingStopped()) return;
    const int32_t ahead = i + kHatchPrefetch;
    if (run.known && run.table != nullptr && *run.table != nullptr && ahead <= run.count) {
      const char* rec = *run.table + static_cast<size_t>(ahead - 1) * static_cast<size_t>(run.recSize);
      for (int32_t off = 0; off < run.recSize; off += 64) __builtin_prefetch(rec + off);
    }
    DrwHatchElem(i, flag, areaText, &run);
  }
}

}  // namespace

void DrwHatch(int32_t index, int16_t flag, bool drawAreaText) { DrwHatchElem(index, flag, drawAreaText, nullptr); }

void DrwHatchAreaText(int32_t index) {
  if (index < 1 || index > GetElemCount(kHatchType, nullptr, false)) return;
  const Hatch* rec = reinterpret_cast<const Hatch*>(GetElemRec(kHatchType, index));
  if (rec != nullptr && rec->head.state > 0 && rec->areaNote > 0) DrwDimNote(rec->areaNote);
}

void InstallBasicElemDrawers() {
  SetElemDrawer(kLineType, [](int32_t i, int16_t) { DrwLine(i); });
  SetElemRunDrawer(kLineType, DrwLineRun);
  SetElemDrawer(kArcType, [](int32_t i, int16_t) { DrwArc(i); });
  SetElemDrawer(kCircType, [](int32_t i, int16_t) { DrwCirc(i); });
  SetElemDrawer(kSplineType, [](int32_t i, int16_t) { DrwSpline(i); });
  SetElemDrawer(kHatchType, [](int32_t i, int16_t arg) {
    DrwHatch(i, (arg & kHatchFillFlag) != 0 ? 1 : 0, (arg & kHatchAreaText) != 0);
  });
  SetElemRunDrawer(kHatchType, DrwHatchRun);
  SetPassDrawer(kGridDrawer, DrwGridPass);
}
