#include "walls/wall_colu_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "geom/points_boxes.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "walls/wall_body.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_colu_pieces.h"
#include "walls/wall_outline.h"

namespace {

constexpr double kTol = 0.0001;

std::vector<ColuConn> FetchConns(int32_t coluInd) {
  std::vector<ColuConn> out;
  tb::Handle h = nullptr;
  int16_t n = 0;
  ColuWallConns(coluInd, &h, &n);
  if (h == nullptr) return out;
  const int32_t have = GetHdlSize(h) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
  for (int32_t i = 1; i <= std::min<int32_t>(n, have); ++i) {
    ColuConn rec;
    std::memcpy(&rec, *h + static_cast<size_t>(i) * sizeof(ColuConn), sizeof rec);
    out.push_back(rec);
  }
  DisposeHdl(h);
  return out;
}

// A band of the loaded straight wall: depths d0..d1 from face A, between face parameters t0 and t1.
void BandQuad(double t0, double t1, double d0, double d1, Coord q[4]) {
  const WallGeomWork& w = WallGeom();
  Coord n;
  UnitVect(&n, w.faceBBeg.x - w.faceABeg.x, w.faceBBeg.y - w.faceABeg.y);
  const Coord a0 = FacePoint(false, t0), a1 = FacePoint(false, t1);
  q[0] = Coord{a0.x + n.x * d0, a0.y + n.y * d0};
  q[1] = Coord{a1.x + n.x * d0, a1.y + n.y * d0};
  q[2] = Coord{a1.x + n.x * d1, a1.y + n.y * d1};
  q[3] = Coord{a0.x + n.x * d1, a0.y + n.y * d1};
}

struct Hidden {
  Coord quad[4];
};

// The parts of a-b outside every region, appended to out.
void SegOutside(Coord a, Coord b, const std::vector<Hidden>& regions, std::vector<LineSeg>* out) {
  std::vector<std::pair<double, double>> cut;
  for (const Hidden& r : regions) {
    double lo = 0.0, hi = 1.0;
    if (SegInQuad(a, b, r.quad, &lo, &hi) && hi > lo) cut.emplace_back(lo, hi);
  }
  std::sort(cut.begin(), cut.end());
  const double len = DistCoord(&a, &b);
  const double minT = len > 0.0 ? kTol / len : 1.0;
  auto at = [&](double t) { return Coord{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
  double from = 0.0;
  for (const auto& c : cut) {
    if (c.first > from + minT) out->push_back(LineSeg{at(from), at(c.first)});
    from = std::max(from, c.second);
  }
  if (from < 1.0 - minT) out->push_back(LineSeg{at(from), at(1.0)});
}

// The fill the column meets inside the wall: its only skin, its first core skin, or the wall's fill.
int16_t CoreFill(const ColuConn& c, int16_t wallFill) {
  const SkinList& s = c.skins;
  if (s.count <= 0) return wallFill;
  if (s.count == 1) return s.skins[0].fillInd;
  for (int16_t k = 0; k < s.count; ++k) {
    if ((s.skins[k].skinFlags & kSkinCoreFlag) != 0) return s.skins[k].fillInd;
  }
  return s.skins[0].fillInd;
}

bool HasSkinOfFill(const ColuConn& c, int16_t wallFill, int16_t key) {
  const SkinList& s = c.skins;
  if (s.count <= 0) return wallFill == key;
  for (int16_t k = 0; k < s.count; ++k) {
    if (s.skins[k].fillInd == key) return true;
  }
  return false;
}

void PushLine(std::vector<LineSegRec>* lines, Coord a, Coord b, int16_t pen, int16_t layer) {
  if (pen <= 0 || pen > 255) return;
  LineSegRec rec{};
  rec.pen = static_cast<uint8_t>(pen);
  rec.layer = layer;
  rec.beg = a;
  rec.end = b;
  rec.one = 1;
  lines->push_back(rec);
}

// The column's outline, as the records give it (veneer corners when it has a veneer).
void ColumnQuad(const ColuConn& c, Coord q[4]) {
  for (int k = 0; k < 4; ++k) q[k] = c.coluEdges[k].beg;
}

// The face parameters of the loaded straight wall's cached corners.
void CachedParams(double* lo, double* hi) {
  const WallGeomWork& w = WallGeom();
  const Coord* pc = w.work.polyCorners;
  *lo = 0.0;
  *hi = 1.0;
  if (std::fabs(w.refDir.x) < 1e-12 && std::fabs(w.refDir.y) < 1e-12) return;
  *lo = std::min(ParamAlongDir(&pc[0], &w.faceABeg, &w.refDir), ParamAlongDir(&pc[3], &w.faceBBeg, &w.refDir));
  *hi = std::max(ParamAlongDir(&pc[1], &w.faceABeg, &w.refDir), ParamAlongDir(&pc[2], &w.faceBBeg, &w.refDir));
}

// With export grouping on, the column's lines are bracketed as one export element.
void OpenExportGroup(uint8_t* grouped) {
  if (gDrawTarget() != kTargetExport || GetDxfSinks().dxfElemBracket() == 0) return;
  GetDxfSinks().begExpElem(false, true);
  if (grouped != nullptr) *grouped = 1;
}

}  // namespace

bool PointOnLineTest(double x, double y, double x1, double y1, double x2, double y2) {
  return std::fabs((y1 - y2) * x - (x1 - x2) * y - y1 * x2 + y2 * x1) < 0.0001;
}

int32_t CollectColuCoreCut(int32_t coluInd, int16_t key, int16_t pen, std::vector<LineSegRec>* lines) {
  lines->clear();
  const std::vector<ColuConn> conns = FetchConns(coluInd);
  const bool anyCore = std::any_of(conns.begin(), conns.end(), [](const ColuConn& c) {
    return (c.flags & kConnCoreCut) != 0 && (c.flags & kConnCurved) == 0;
  });
  if (!anyCore) return -1;
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);
  const int16_t layer = colu.head.layer;
  WallGeomWork& w = WallGeom();
  std::vector<Hidden> regions;
  int32_t fills = 0;
  for (const ColuConn& c : conns) {
    if ((c.flags & kConnCurved) != 0 || !LoadWallWork(c.otherInd, true, false, true) || !w.isStraight) continue;
    double lo, hi;
    CachedParams(&lo, &hi);
    const double t0 = std::max(c.tMin, lo), t1 = std::min(c.tMax, hi);
    if (!(t1 > t0)) continue;
    const SkinList& s = c.skins;
    const double thick = w.work.thick;
    Hidden whole{};
    BandQuad(t0, t1, 0.0, thick, whole.quad);
    if ((c.flags & kConnCoreCut) == 0 || s.count < 2) {
      if (CoreFill(c, w.work.fillInd) == key) regions.push_back(whole);
      continue;
    }
    int first = -1, last = -1;
    for (int k = 0; k < s.count; ++k) {
      if ((s.skins[k].skinFlags & kSkinCoreFlag) == 0) continue;
      if (first < 0) first = k;
      last = k;
    }
    if (first < 0) {
      first = 0;
      last = s.count - 1;
    }
    const bool sideA = (c.flags & kConnCoreSideA) != 0, sideB = (c.flags & kConnCoreSideB) != 0;
    auto depthBeg = [&](int k) { return k == 0 ? 0.0 : s.skins[k - 1].endPos; };
    Coord colQuad[4];
    ColumnQuad(c, colQuad);
    // The outer skins run on over the column: filled, their separator lines and face lines across it.
    for (int k = 0; k < s.count; ++k) {
      const bool outer = (k < first && sideA) || (k > last && sideB);
      if (!outer) continue;
      Hidden band{};
      BandQuad(t0, t1, depthBeg(k), s.skins[k].endPos, band.quad);
      regions.push_back(band);
      const WallSkin& skin = s.skins[k];
      w.fill.fillInd = skin.fillInd;
      w.fill.fillPen = skin.fillPen;
      w.fill.fillPenWidth = GetPenPixWidth(skin.fillPen);
      w.fill.hatchAngle = CalcHatchAngle(false, w.refDir.x, w.refDir.y);
      w.pointBuf.assign(1, Coord{0.0, 0.0});
      w.pointBuf.insert(w.pointBuf.end(), band.quad, band.quad + 4);
      FillBodyPiece((skin.skinFlags & 1) == 0);
      ++fills;
      const int16_t contour = s.ownPens != 0 ? skin.contourPen : s.skins[0].contourPen;
      if (k == 0) PushLine(lines, band.quad[0], band.quad[1], contour > 0 ? contour : w.work.contourPen(), layer);
      if (k == s.count - 1) PushLine(lines, band.quad[3], band.quad[2], contour > 0 ? contour : w.work.contourPen(), layer);
      const bool sepAfter = (k < first && k + 1 < first) || (k > last && k + 1 < s.count);
      if (sepAfter && (skin.lineFlags & 2) != 0) PushLine(lines, band.quad[3], band.quad[2], skin.linePen, layer);
    }
    // Where the column meets an outer skin: its contour along the core's face, inside the column.
    const int16_t coreFill = s.skins[first].fillInd;
    auto coreFace = [&](double d, bool on) {
      if (!on) return;
      Coord q[4];
      BandQuad(t0, t1, d, d, q);
      double a = 0.0, b = 1.0;
      if (!SegInQuad(q[0], q[1], colQuad, &a, &b) || !(b > a)) return;
      const Coord p{q[0].x + (q[1].x - q[0].x) * a, q[0].y + (q[1].y - q[0].y) * a};
      const Coord r{q[0].x + (q[1].x - q[0].x) * b, q[0].y + (q[1].y - q[0].y) * b};
      PushLine(lines, p, r, pen, layer);
    };
    coreFace(depthBeg(first), sideA && first > 0);
    coreFace(s.skins[last].endPos, sideB && last + 1 < s.count);
    if (coreFill == key) {
      Hidden core{};
      BandQuad(t0, t1, depthBeg(first), s.skins[last].endPos, core.quad);
      regions.push_back(core);
    }
  }
  // The column's own contour outside the hidden regions.
  if (!conns.empty()) {
    std::vector<LineSeg> shown;
    for (int k = 0; k < 4; ++k) SegOutside(conns[0].coluEdges[k].beg, conns[0].coluEdges[k].end, regions, &shown);
    for (const LineSeg& seg : shown) PushLine(lines, seg.beg, seg.end, pen, layer);
  }
  return fills;
}

bool DrwColuCoreCut(int32_t coluInd, void* drawCtx, int16_t key, uint8_t* grouped) {
  if (grouped != nullptr) *grouped = 0;
  const Line* ctx = static_cast<const Line*>(drawCtx);
  if (ctx == nullptr) return false;
  std::vector<LineSegRec> lines;
  if (CollectColuCoreCut(coluInd, key, ctx->head.state, &lines) < 0) return false;
  OpenExportGroup(grouped);
  // Drawn as the column's lines (not recorded as a wall's), each in its own pen.
  const bool plotting = gPlotPass() != 0;
  Line line = *ctx;
  for (const LineSegRec& s : lines) {
    if (plotting && !GetPlotSinks().activePen(s.pen, 0.0)) continue;
    line.head.state = static_cast<int8_t>(std::min<int>(s.pen, 127));
    line.beg = s.beg;
    line.end = s.end;
    DrwLineRec(&line, 0, false, GetPenPixWidth(s.pen));
  }
  return true;
}

bool ColuVeneerSegs(int32_t coluInd, int16_t key, std::vector<LineSeg>* out) {
  out->clear();
  const std::vector<ColuConn> conns = FetchConns(coluInd);
  std::vector<Hidden> regions;
  WallGeomWork& w = WallGeom();
  for (const ColuConn& c : conns) {
    if (!LoadWallWork(c.otherInd, true, false, true) || !HasSkinOfFill(c, w.work.fillInd, key)) continue;
    Hidden h{};
    std::memcpy(h.quad, w.work.polyCorners, sizeof h.quad);
    regions.push_back(h);
  }
  if (regions.empty()) return false;
  for (int k = 0; k < 4; ++k) SegOutside(conns[0].coluEdges[k].beg, conns[0].coluEdges[k].end, regions, out);
  return true;
}

bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped) {
  if (grouped != nullptr) *grouped = 0;
  if (coluInd < 1 || coluInd > GetElemCount(kColuType, nullptr, false) || drawCtx == nullptr) return false;
  if (DrwColuCoreCut(coluInd, drawCtx, key, grouped)) return true;
  std::vector<LineSeg> segs;
  if (!ColuVeneerSegs(coluInd, key, &segs)) return false;
  OpenExportGroup(grouped);
  Line line = *static_cast<const Line*>(drawCtx);
  for (const LineSeg& s : segs) {
    line.beg = s.beg;
    line.end = s.end;
    DrwLineRec(&line, 0, false, pen);
  }
  return true;
}
