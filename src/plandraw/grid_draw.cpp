#include "plandraw/grid_draw.h"

#include <cmath>
#include <cstring>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/menu_state.h"
#include "windows/view_contexts.h"

namespace {

constexpr double kGridEps = 0.0001;

uint8_t gGridLineMode = 0;

// Walks the lines of a direction over [min, max] and hands each position to line. The position is
// kept as two counters of spacings (position = c1 s1 + c2 s2) with the step counters k1, k2 inside
// the period, so that long walks do not add up rounding errors. The counters are doubles holding
// whole numbers, exact far beyond any reachable count.
template <typename F>
void WalkGridAxis(const GridAxis& a, double min, double max, F&& line) {
  if (!GridAxisHasLines(a)) return;
  const double period = a.n1 * a.s1 + a.n2 * a.s2;
  // Refuse a range that would take more than kMaxGridLines lines (and so any overflow of q below).
  const double periods = (max - min) / period;
  if (!(periods * (a.n1 + a.n2) <= kMaxGridLines)) return;
  const double q = min / period;
  if (!std::isfinite(q)) return;
  const double k0 = q >= 0.0 ? std::trunc(q) : std::trunc(q - 1.0);
  double c1 = k0 * a.n1, c2 = k0 * a.n2;
  int32_t k1 = 0, k2 = 0;
  for (;;) {
    if (k1 < a.n1) {
      c1 += 1.0;
      ++k1;
    } else if (k2 < a.n2) {
      c2 += 1.0;
      ++k2;
    } else if (a.n1 > 0) {
      k2 = 0;
      k1 = 1;
      c1 += 1.0;
    } else {
      k1 = 0;
      k2 = 1;
      c2 += 1.0;
    }
    const double pos = c1 * a.s1 + c2 * a.s2;
    if (pos - max > kGridEps) break;
    if (pos - min > kGridEps) line(pos);
  }
}

}  // namespace

uint8_t& GridLineMode() { return gGridLineMode; }

GridAxis GridAxisX(const ConstrGridRec& grid) { return GridAxis{grid.xN1, grid.xN2, grid.xS1, grid.xS2}; }
GridAxis GridAxisY(const ConstrGridRec& grid) { return GridAxis{grid.yN1, grid.yN2, grid.yS1, grid.yS2}; }

bool GridAxisHasLines(const GridAxis& axis) {
  const bool used = (axis.n1 != 0 && axis.s1 > kGridEps) || (axis.n2 != 0 && axis.s2 > kGridEps);
  if (!used || axis.n1 < 0 || axis.n2 < 0) return false;
  if (!std::isfinite(axis.s1) || !std::isfinite(axis.s2)) return false;
  const double period = axis.n1 * axis.s1 + axis.n2 * axis.s2;
  return period > 0.0;
}

std::vector<double> GridLinePositions(const GridAxis& axis, double min, double max) {
  std::vector<double> out;
  WalkGridAxis(axis, min, max, [&](double pos) { out.push_back(pos); });
  return out;
}

ConstrGridRec GetLiveGridRec() {
  ConstrGridRec rec{};
  std::memcpy(&rec, GetLiveView().grid, sizeof rec);
  return rec;
}

namespace {

// A used spacing (count above 0) shorter than 4 pixels hides the whole grid on the screen.
bool TooDense(int16_t n, double s, double scale) { return n > 0 && std::fabs(s / scale) < 4.0; }

}  // namespace

void DrwGrid(const ConstrGridRec* grid) {
  if (grid == nullptr) return;
  const bool plot = gPlotPass() != 0;
  const GridAxis ax = GridAxisX(*grid), ay = GridAxisY(*grid);
  const Box view = ShownRect();
  uint8_t pen = kFirstProgramPen;
  if (plot) {
    pen = grid->plotPen;
  } else {
    ForgetPenFore();
    SetPenFore(kFirstProgramPen);
    const ScreenMappingRec& m = ScreenMapping();
    if (TooDense(ax.n1, ax.s1, m.scaleH) || TooDense(ax.n2, ax.s2, m.scaleH) || TooDense(ay.n1, ay.s1, m.scaleV) ||
        TooDense(ay.n2, ay.s2, m.scaleV)) {
      return;
    }
    if (DisplayOption5() == 0) return;
    if (std::fabs(ax.s2) > kGridEps && !(std::fabs(view.xMax / ax.s2) <= 2147483647.0)) return;
  }
  const bool record = !plot && gRecording() != 0 && gRemoving() == 0;
  tb::Handle pairs = nullptr;
  int32_t pairCount = 0;
  if (!plot && gRecording() != 0) {
    if (gRemoving() != 0) {
      RemoveDispRecs(kDispGrid, 1);
    } else {
      pairs = tb::NewHandle(0);
    }
    PenPatGray();
  }
  gGridLineMode = 1;
  auto draw = [&](Coord a, Coord b) {
    Line l = MakeLineRec(pen, 0, a, b, 1);
    DrwLineRec(&l, 0, false, 1);
    if (record && pairs != nullptr) {
      tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
      if (!ClipSegToWinRect(&a, &b, &pa, &pb)) {
        int32_t va = 0, vb = 0;
        std::memcpy(&va, &pa, sizeof va);
        std::memcpy(&vb, &pb, sizeof vb);
        AddPairToHdl(&pairs, &pairCount, va, vb);
      }
    }
  };
  // The top end of the vertical lines: a point on pixel row 0 is moved to row -1 so that the line
  // reaches the port's top edge.
  double top = view.yMax;
  if (YToPixL(top) == 0) PixToModelV(-1, &top);
  WalkGridAxis(ax, view.xMin, view.xMax, [&](double x) { draw(Coord{x, view.yMin}, Coord{x, top}); });
  WalkGridAxis(ay, view.yMin, view.yMax, [&](double y) { draw(Coord{view.xMin, y}, Coord{view.xMax, y}); });
  if (record) {
    DispGridRec rec{};
    rec.h.opcode = kDispGrid;
    rec.h.pen = kFirstProgramPen;
    rec.h.lineTypeInd = 1;
    rec.h.key = 1;
    rec.lineCount = pairCount;
    rec.h.size = static_cast<int32_t>(sizeof rec) + pairCount * 8;
    DispList& list = gRoomFillOrder() == 3 ? gRoomDispList() : gFillDispList();
    if (AddDispRec(&list, &rec, sizeof rec, true) == 0 && pairCount > 0 && pairs != nullptr) {
      AddDispData(&list, pairs, 0, pairCount * 8);
    }
  }
  if (pairs != nullptr) tb::DisposeHandle(pairs);
  gGridLineMode = 0;
  tb::PenNormal();
}

void DrwGridPass(int16_t pen) {
  ConstrGridRec grid = GetLiveGridRec();
  if (pen > 0) grid.plotPen = static_cast<uint8_t>(pen);
  DrwGrid(&grid);
}
