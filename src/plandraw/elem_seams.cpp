/*
 * Draws lines, arcs and point runs as plain straight pixel segments, whatever their line type. A
 * model line goes either to the plotter or, clipped, to the window, where it can also add or
 * remove its display-list record. Arcs and polylines are cut into segments for DrwPenLine and
 * leave no records. Hatch fills and labels are only recorded as calls.
 */
#include "plandraw/elem_seams.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "output/plot_driver.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_markers.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"

void DrwLineRecSeam(const Line* line, int32_t key, bool removeRecs, int16_t pixWidth) {
  if (line == nullptr) return;
  const uint8_t t = gDrawTarget();
  if (t != kTargetScreen && t != kTargetScreenAlt && t != kTargetLtSample) return;
  const int16_t pen = line->head.state;
  // Removal draws the same line again with the white pattern.
  if (gRemoving()) PenPatWhite();
  SetPenFore(pen);
  if (gPlotPass()) {
    if (!ActivePen(pen, 0.0)) return;
    const Coord a = ModelToPlotUnits(line->beg), b = ModelToPlotUnits(line->end);
    // A plotter error raises the abort flag, which DrawingStopped reports to the drawing loops.
    if (PlotLine(a.x, a.y, b.x, b.y) != 0) gOpAborted() = 1;
    return;
  }
  // Copies, because clipping receives the ends by address and the caller's line must stay
  // unchanged.
  Coord a = line->beg, b = line->end;
  tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  // A true result ends the call here, so such a line neither draws nor touches the display list.
  if (ClipSegToWinRect(&a, &b, &pa, &pb)) return;
  if (pixWidth <= 1) {
    emu::MMoveTo(pa.h, pa.v);
    emu::MLineTo(pb.h, pb.v);
  } else {
    DrwPenLine(pixWidth, pa, pb);
  }
  // Key 0 means draw without a record.
  if (gRecording() && key != 0) {
    if (gRemoving()) {
      if (removeRecs) RemoveDispRecs(kDispLine, key);
    } else {
      DispLineRec rec{};
      rec.h.opcode = kDispLine;
      rec.h.pen = static_cast<uint8_t>(pen);
      rec.h.lineTypeInd = line->lineType;
      rec.h.width = pixWidth;
      rec.h.key = key;
      rec.h.size = sizeof rec;
      rec.from = pa;
      rec.to = pb;
      AddDispRec(&gMainDispList(), &rec, sizeof rec, false);
    }
  }
}

void DrwLineTypeArcSeam(Coord centre, Coord begin, double sweep, int16_t, int16_t pixWidth, const Box*) {
  const double r = std::hypot(begin.x - centre.x, begin.y - centre.y);
  const double a0 = std::atan2(begin.y - centre.y, begin.x - centre.x);
  // Steps of at most 0.05 radians: a sweep of 1.57 gives 31 + 1 = 32 segments. A zero sweep still
  // gives one, and 2000 is the ceiling.
  const int32_t n = std::clamp(static_cast<int32_t>(std::fabs(sweep) / 0.05) + 1, 1, 2000);
  tb::Point prev = CoordToPt(begin);
  for (int32_t i = 1; i <= n; ++i) {
    // Computed from the start angle each time, so rounding does not add up and the last step lands
    // on the full sweep.
    const double a = a0 + sweep * i / n;
    const tb::Point p = CoordToPt(Coord{centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    DrwPenLine(pixWidth, prev, p);
    prev = p;
  }
}

int32_t DrwLineTypeRunSeam(int32_t count, const Coord* pts, const Box*, int16_t, int16_t pixWidth, int32_t capacity,
                           Coord* runBuf) {
  if (pts == nullptr || count < 2) return 0;
  std::vector<Coord> pix;
  for (int32_t i = 0; i < count; ++i) pix.push_back(Coord{XToPixReal(pts[i].x), YToPixReal(pts[i].y)});
  DrwLineTypePolySeam(count, pix.data(), pixWidth);
  // The run is already drawn here; 0 only says that no points were handed back.
  if (runBuf == nullptr || capacity < count + 3) return 0;
  runBuf[0] = Coord{1.0, 0.0};
  runBuf[1] = Coord{static_cast<double>(count), 0.0};
  const double dx = pix[1].x - pix[0].x, dy = pix[1].y - pix[0].y, l = std::hypot(dx, dy);
  // Unit direction of the first segment: from (0,0) to (3,4) it is (0.6, 0.8). Coinciding points
  // would divide by zero, so they get (1, 0).
  runBuf[2] = l > 0.0 ? Coord{dx / l, dy / l} : Coord{1.0, 0.0};
  for (int32_t i = 0; i < count; ++i) runBuf[3 + i] = pix[static_cast<size_t>(i)];
  return count + 3;
}

void DrwLineTypePolySeam(int32_t count, const Coord* pts, int16_t pixWidth) {
  for (int32_t i = 0; i + 1 < count; ++i) {
    // A Point takes v before h, hence y first.
    const tb::Point a{RoundPix(pts[i].y), RoundPix(pts[i].x)}, b{RoundPix(pts[i + 1].y), RoundPix(pts[i + 1].x)};
    DrwPenLine(pixWidth, a, b);
  }
}

bool IsSolidLineTypeSeam(int16_t) { return true; }
double GetLineTypeExtentMMSeam(int16_t) { return 0.0; }
void DrwHatchFillSeam(const Hatch&, int32_t index, int16_t) { RecordStandInCall("DrwPolyFill", index); }
void DrwLabelSeam(int32_t label) { RecordStandInCall("DrwLabel", label); }
