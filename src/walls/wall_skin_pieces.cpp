#include "walls/wall_skin_pieces.h"

#include <cmath>

#include "output/plot_driver.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "walls/wall_body.h"
#include "walls/wall_geom_work.h"

namespace {

constexpr double kEps = 0.0001;

bool Near(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }
bool NearIncl(const Coord& a, const Coord& b) { return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps; }

}  // namespace

void FillPieceWith(int16_t fill, int16_t fillPen, int16_t flags, int32_t n, double hatchAng, bool asTriangle) {
  WallGeomWork& w = WallGeom();
  std::vector<Coord>& pts = w.pointBuf;
  if (n < 4 || static_cast<int32_t>(pts.size()) < n) return;
  if (gPlotPass() != 0 && !ActivePen(fillPen, 0.0) && !ActivePen(124, 0.0)) return;
  int32_t m;
  if (asTriangle) {
    if (Near(pts[1], pts[2]) || Near(pts[2], pts[3]) || Near(pts[1], pts[3])) return;
    m = 3;
  } else {
    if (Near(pts[static_cast<size_t>(n) - 1], pts[1])) return;
    if (NearIncl(pts[1], pts[2]) && NearIncl(pts[static_cast<size_t>(n) - 1], pts[static_cast<size_t>(n) - 2])) return;
    m = n - 1;
  }
  WallFillState& f = w.fill;
  f.fillInd = fill;
  if (fillPen != f.fillPen) {
    f.fillPen = fillPen;
    f.fillPenWidth = GetPenPixWidth(fillPen);
  }
  FillWallPoly(pts.data(), m, (flags & 1) != 0, hatchAng);
}

int32_t FindSkinLine(int16_t k, int32_t after, double t0, double t1) {
  const std::vector<SkinLineRec>& lines = WallGeom().skinLines;
  for (int32_t i = after + 1; i < static_cast<int32_t>(lines.size()); ++i) {
    const SkinLineRec& r = lines[static_cast<size_t>(i)];
    if (r.skinInd == k && r.tLo > t0 && r.tLo < t1 && r.tHi > t0) return i;
  }
  return -1;
}

void AddPolySegs(int32_t from, int32_t n, int16_t pen) {
  const std::vector<Coord>& pts = WallGeom().pointBuf;
  for (int32_t i = from + 1; i <= n - 1 && i < static_cast<int32_t>(pts.size()); ++i) {
    AddLineSeg(&pts[static_cast<size_t>(i) - 1], &pts[static_cast<size_t>(i)], pen);
  }
}

void FillSkinPiece(int16_t k, int32_t count, int32_t n, double t0, double t1) {
  const WallGeomWork& w = WallGeom();
  const SkinList& list = w.skins;
  if (k < 0 || k >= list.count) return;
  const WallSkin skin = list.skins[k];
  const bool towardPrev = k > 0 && (skin.lineFlags & 1) != 0;
  const bool towardNext = k < list.count - 1 && (skin.lineFlags & 2) != 0;
  (void)t0;
  (void)t1;
  // The part's boundary lines are collected from the buffer before the fill closes it.
  if (!WallNoFillMode()) FillPieceWith(skin.fillInd, skin.fillPen, skin.skinFlags, n, 0.0, false);
  if (towardPrev) AddPolySegs(1, count, skin.linePen);
  if (towardNext) AddPolySegs(count, n, skin.linePen);
}
