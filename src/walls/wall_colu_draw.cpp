#include "walls/wall_colu_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "base/draw_modes.h"
#include "geom/elem_record_fields.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "plandraw/disp_list.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "walls/column_outline.h"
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

// A band of the loaded wall: depths d0..d1 from face A, between face parameters t0 and t1, as its
// outline from (t0, d0) along depth d0 to t1, then back along depth d1. A curved wall's band edges
// are arcs about its centre, given as chords.
std::vector<Coord> BandPoly(double t0, double t1, double d0, double d1) {
  const WallGeomWork& w = WallGeom();
  const Coord a0 = FacePoint(false, t0), a1 = FacePoint(false, t1);
  if (w.isStraight) {
    Coord n;
    UnitVect(&n, w.faceBBeg.x - w.faceABeg.x, w.faceBBeg.y - w.faceABeg.y);
    return {Coord{a0.x + n.x * d0, a0.y + n.y * d0}, Coord{a1.x + n.x * d0, a1.y + n.y * d0},
            Coord{a1.x + n.x * d1, a1.y + n.y * d1}, Coord{a0.x + n.x * d1, a0.y + n.y * d1}};
  }
  const Coord c = w.arcCentre;
  const double rA = DistCoord(&a0, &c);
  const double rB = DistCoord(&w.faceBBeg, &c);
  const double inward = rB >= rA ? 1.0 : -1.0;
  const double sweep = w.arcAng * (t1 - t0);
  const double a0Ang = std::atan2(a0.y - c.y, a0.x - c.x);
  // Chords of at most 2 degrees.
  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (kTwoPi / 180.0))), 1, 720);
  std::vector<Coord> poly;
  auto arcAt = [&](double d, bool back) {
    const double r = rA + inward * d;
    for (int i = 0; i <= n; ++i) {
      const double f = static_cast<double>(back ? n - i : i) / n;
      const double ang = a0Ang + sweep * f;
      poly.push_back(Coord{c.x + r * std::cos(ang), c.y + r * std::sin(ang)});
    }
  };
  arcAt(d0, false);
  arcAt(d1, true);
  return poly;
}

// Whether p lies inside the polygon (even-odd rule) or within kTol of its outline: a line along a
// region's edge counts as inside it.
bool InPoly(Coord p, const std::vector<Coord>& poly) {
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Coord& a = poly[j];
    const Coord& b = poly[i];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    const double u = len2 > 0.0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0.0;
    if (std::hypot(p.x - a.x - ex * u, p.y - a.y - ey * u) <= kTol) return true;
  }
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Coord& a = poly[i];
    const Coord& b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The parameter intervals of a + (b - a) t, t in [0, 1], inside the polygon, appended to out.
void SegInPoly(Coord a, Coord b, const std::vector<Coord>& poly, std::vector<std::pair<double, double>>* out) {
  if (poly.size() < 3) return;
  std::vector<double> ts{0.0, 1.0};
  const double dx = b.x - a.x, dy = b.y - a.y;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Coord& p = poly[j];
    const Coord& q = poly[i];
    const double ex = q.x - p.x, ey = q.y - p.y;
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) < 1e-18) continue;
    const double t = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
    const double u = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
    if (t > 0.0 && t < 1.0 && u >= -1e-12 && u <= 1.0 + 1e-12) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  for (size_t k = 1; k < ts.size(); ++k) {
    if (!(ts[k] > ts[k - 1])) continue;
    const double m = (ts[k] + ts[k - 1]) / 2.0;
    if (InPoly(Coord{a.x + dx * m, a.y + dy * m}, poly)) out->emplace_back(ts[k - 1], ts[k]);
  }
}

struct Hidden {
  std::vector<Coord> poly;
};

// The parts of a-b outside every region, appended to out.
void SegOutside(Coord a, Coord b, const std::vector<Hidden>& regions, std::vector<LineSeg>* out) {
  std::vector<std::pair<double, double>> cut;
  for (const Hidden& r : regions) SegInPoly(a, b, r.poly, &cut);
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

// The face parameters of the loaded wall's ends: from the cached corners of a straight wall, the ends' sweep
// parameters of a curved one.
void CachedParams(double* lo, double* hi) {
  const WallGeomWork& w = WallGeom();
  const Coord* pc = w.work.polyCorners;
  *lo = 0.0;
  *hi = 1.0;
  if (!w.isStraight) {
    *lo = std::min(w.begParamA, w.begParamB);
    *hi = std::max(w.endParamA, w.endParamB);
    return;
  }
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
  const bool anyCore =
      std::any_of(conns.begin(), conns.end(), [](const ColuConn& c) { return (c.flags & kConnCoreCut) != 0; });
  if (!anyCore) return -1;
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);
  const int16_t layer = colu.head.layer;
  WallGeomWork& w = WallGeom();
  std::vector<Hidden> regions;
  int32_t fills = 0;
  for (const ColuConn& c : conns) {
    if (!LoadWallWork(c.otherInd, true, false, true)) continue;
    double lo, hi;
    CachedParams(&lo, &hi);
    const double t0 = std::max(c.tMin, lo), t1 = std::min(c.tMax, hi);
    if (!(t1 > t0)) continue;
    const SkinList& s = c.skins;
    const double thick = w.work.thick;
    if ((c.flags & kConnCoreCut) == 0 || s.count < 2) {
      if (CoreFill(c, w.work.fillInd) == key) regions.push_back(Hidden{BandPoly(t0, t1, 0.0, thick)});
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
    // The wall's line at depth d from face A across the column's extent (chords on a curved wall).
    auto depthLine = [&](double d) {
      std::vector<Coord> line = BandPoly(t0, t1, d, d);
      line.resize(line.size() / 2);
      return line;
    };
    auto pushRun = [&](const std::vector<Coord>& run, int16_t linePen) {
      for (size_t i = 1; i < run.size(); ++i) PushLine(lines, run[i - 1], run[i], linePen, layer);
    };
    Coord colQuad[4];
    ColumnQuad(c, colQuad);
    // The along-wall direction at the column, for the hatching of the skins' pieces.
    const Coord m0 = FacePoint(false, t0), m1 = FacePoint(false, t1);
    // The outer skins run on over the column: filled, their separator lines and face lines across it.
    for (int k = 0; k < s.count; ++k) {
      const bool outer = (k < first && sideA) || (k > last && sideB);
      if (!outer) continue;
      Hidden band{BandPoly(t0, t1, depthBeg(k), s.skins[k].endPos)};
      regions.push_back(band);
      const WallSkin& skin = s.skins[k];
      w.fill.fillInd = skin.fillInd;
      w.fill.fillPen = skin.fillPen;
      w.fill.fillPenWidth = GetPenPixWidth(skin.fillPen);
      w.fill.hatchAngle = w.isStraight ? CalcHatchAngle(false, w.refDir.x, w.refDir.y)
                                       : CalcHatchAngle(false, m1.x - m0.x, m1.y - m0.y);
      w.pointBuf.assign(1, Coord{0.0, 0.0});
      w.pointBuf.insert(w.pointBuf.end(), band.poly.begin(), band.poly.end());
      FillBodyPiece((skin.skinFlags & 1) == 0);
      ++fills;
      const int16_t contour = s.ownPens != 0 ? skin.contourPen : s.skins[0].contourPen;
      const int16_t facePen = contour > 0 ? contour : w.work.contourPen();
      if (k == 0) pushRun(depthLine(0.0), facePen);
      if (k == s.count - 1) pushRun(depthLine(s.skins[k].endPos), facePen);
      const bool sepAfter = (k < first && k + 1 < first) || (k > last && k + 1 < s.count);
      if (sepAfter && (skin.lineFlags & 2) != 0) pushRun(depthLine(s.skins[k].endPos), skin.linePen);
    }
    // Where the column meets an outer skin: its contour along the core's face, inside the column.
    const int16_t coreFill = s.skins[first].fillInd;
    auto coreFace = [&](double d, bool on) {
      if (!on) return;
      const std::vector<Coord> run = depthLine(d);
      for (size_t i = 1; i < run.size(); ++i) {
        const Coord q0 = run[i - 1], q1 = run[i];
        double a = 0.0, b = 1.0;
        if (!SegInQuad(q0, q1, colQuad, &a, &b) || !(b > a)) continue;
        const Coord p{q0.x + (q1.x - q0.x) * a, q0.y + (q1.y - q0.y) * a};
        const Coord r{q0.x + (q1.x - q0.x) * b, q0.y + (q1.y - q0.y) * b};
        PushLine(lines, p, r, pen, layer);
      }
    };
    coreFace(depthBeg(first), sideA && first > 0);
    coreFace(s.skins[last].endPos, sideB && last + 1 < s.count);
    if (coreFill == key) regions.push_back(Hidden{BandPoly(t0, t1, depthBeg(first), s.skins[last].endPos)});
  }
  // The column's own contour outside the hidden regions, as two-point polylines of its pen through
  // the work state's line-segment list (kept aside and put back around this). The contour is the
  // column's outline against its walls, its sides split where the walls' lines cross them.
  if (!conns.empty()) {
    std::vector<LineSeg> shown;
    std::vector<Coord> outline = ColumnPlanOutline(colu, conns.data(), static_cast<int32_t>(conns.size()));
    if (outline.size() < 2) {
      outline.clear();
      for (int k = 0; k < 4; ++k) outline.push_back(conns[0].coluEdges[k].beg);
      outline.push_back(conns[0].coluEdges[0].beg);
    }
    for (size_t k = 1; k < outline.size(); ++k) SegOutside(outline[k - 1], outline[k], regions, &shown);
    std::vector<LineSegRec> saved;
    saved.swap(w.segList);
    for (const LineSeg& seg : shown) {
      const Coord two[2] = {seg.beg, seg.end};
      DrwPolyline(two, 2, pen);
    }
    for (LineSegRec rec : w.segList) {
      rec.layer = layer;
      if (rec.pen != 0) lines->push_back(rec);
    }
    w.segList.swap(saved);
  }
  return fills;
}

void DrwPolyline(const Coord* pts, int32_t n, int16_t pen) {
  if (pts == nullptr) return;
  for (int32_t i = 1; i < n; ++i) AddLineSeg(&pts[i - 1], &pts[i], pen);
}

namespace {

// The lines of one column drawn by this module: drawn through the line-record drawing, and on the
// screen kept as pixel pairs per pen so that the column's display-list entry redraws them.
class ColuLines {
 public:
  ColuLines(int32_t coluInd, const Line* ctx) : coluInd_(coluInd), line_(*ctx) {}
  ~ColuLines() { Record(); }

  void Draw(Coord a, Coord b, int16_t pen, int16_t width) {
    line_.head.state = static_cast<int8_t>(std::clamp<int>(pen, 1, 127));
    line_.beg = a;
    line_.end = b;
    tb::Point ends[2]{};
    if (!DrwLineRec(&line_, 0, false, width, ends)) return;
    tb::Point pa = ends[0], pb = ends[1];
    if (ClipSegToWinRect(&a, &b, &pa, &pb)) return;
    Run& run = RunOf(pen, width);
    run.pix.push_back(pa);
    run.pix.push_back(pb);
  }

 private:
  struct Run {
    int16_t pen, width;
    std::vector<tb::Point> pix;
  };
  Run& RunOf(int16_t pen, int16_t width) {
    for (Run& r : runs_) {
      if (r.pen == pen && r.width == width) return r;
    }
    runs_.push_back(Run{pen, width, {}});
    return runs_.back();
  }
  void Record() {
    if (gRecording() == 0 || gRemoving() != 0 || !IsScreenTarget()) return;
    for (const Run& r : runs_) {
      AddDispSegs(kDispColuLines, 0, static_cast<int16_t>(std::clamp<int16_t>(r.pen, 1, 255)), r.width, coluInd_,
                  r.pix.data(), static_cast<int32_t>(r.pix.size()));
    }
  }

  int32_t coluInd_;
  Line line_;
  std::vector<Run> runs_;
};

// The parameter interval of a + (b - a) t, t in [0, 1], that lies between the lines through p1 and
// p2 and through q1 and q2 (a band of a straight wall); false when none does.
bool SegInBand(Coord a, Coord b, const LineSeg& faceA, const LineSeg& faceB, double* lo, double* hi) {
  *lo = 0.0;
  *hi = 1.0;
  const Coord d{b.x - a.x, b.y - a.y};
  auto side = [](const LineSeg& f, Coord p) {
    return (f.end.x - f.beg.x) * (p.y - f.beg.y) - (f.end.y - f.beg.y) * (p.x - f.beg.x);
  };
  // The inner side of each face is the side the other face lies on.
  const LineSeg faces[2] = {faceA, faceB};
  for (int k = 0; k < 2; ++k) {
    const LineSeg& f = faces[k];
    const LineSeg& other = faces[1 - k];
    const double len = DistCoord(&f.beg, &f.end);
    if (!(len > 0.0)) return false;
    const double inward = side(f, other.beg) + side(f, other.end) >= 0.0 ? 1.0 : -1.0;
    const double f0 = inward * side(f, a) / len;
    const double fd = inward * ((f.end.x - f.beg.x) * d.y - (f.end.y - f.beg.y) * d.x) / len;
    if (std::fabs(fd) < 1e-15) {
      if (f0 < -kTol) return false;
      continue;
    }
    const double t = -f0 / fd;
    if (fd > 0.0) *lo = std::max(*lo, t);
    else *hi = std::min(*hi, t);
  }
  return *hi > *lo;
}

// The parameter intervals of a + (b - a) t, t in [0, 1], whose points lie between the radii rIn and
// rOut about c (a band of a curved wall): the outer circle's chord less the inner circle's chord.
void SegInRing(Coord a, Coord b, Coord c, double rIn, double rOut, std::vector<std::pair<double, double>>* out) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double fx = a.x - c.x, fy = a.y - c.y;
  const double qa = dx * dx + dy * dy;
  if (!(qa > 0.0)) return;
  auto chord = [&](double r, double* t0, double* t1) {
    const double qb = 2.0 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc <= 0.0) return false;
    const double s = std::sqrt(disc);
    *t0 = (-qb - s) / (2.0 * qa);
    *t1 = (-qb + s) / (2.0 * qa);
    return true;
  };
  double o0, o1;
  if (!chord(rOut, &o0, &o1)) return;
  o0 = std::max(o0, 0.0);
  o1 = std::min(o1, 1.0);
  if (!(o1 > o0)) return;
  double i0, i1;
  if (!(rIn > 0.0) || !chord(rIn, &i0, &i1) || i1 <= o0 || i0 >= o1) {
    out->emplace_back(o0, o1);
    return;
  }
  if (i0 > o0) out->emplace_back(o0, i0);
  if (i1 < o1) out->emplace_back(i1, o1);
}

}  // namespace

void ColuEdgeInWalls(const LineSeg& edge, const std::vector<ColuConn>& conns, std::vector<LineSeg>* out) {
  std::vector<std::pair<double, double>> cut;
  for (const ColuConn& c : conns) {
    if ((c.flags & kConnCurved) != 0) {
      const double r1 = c.arcA.radius, r2 = c.arcB.radius;
      SegInRing(edge.beg, edge.end, c.arcA.centre, std::min(r1, r2), std::max(r1, r2), &cut);
    } else {
      double lo, hi;
      if (SegInBand(edge.beg, edge.end, c.wallEdges[1], c.wallEdges[3], &lo, &hi)) cut.emplace_back(lo, hi);
    }
  }
  std::sort(cut.begin(), cut.end());
  const double len = DistCoord(&edge.beg, &edge.end);
  const double minT = len > 0.0 ? kTol / len : 1.0;
  auto at = [&](double t) { return Coord{edge.beg.x + (edge.end.x - edge.beg.x) * t, edge.beg.y + (edge.end.y - edge.beg.y) * t}; };
  double from = 0.0;
  for (const auto& iv : cut) {
    if (iv.first > from + minT) out->push_back(LineSeg{at(from), at(iv.first)});
    from = std::max(from, iv.second);
  }
  if (from < 1.0 - minT) out->push_back(LineSeg{at(from), at(1.0)});
}

bool DrwColuVeneer(tb::Handle conns, void* drawCtx, int16_t count, int16_t key, int16_t pen) {
  std::vector<ColuConn> kept;
  if (conns != nullptr) {
    const int32_t have = GetHdlSize(conns) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
    WallGeomWork& w = WallGeom();
    for (int32_t i = 1; i <= std::min<int32_t>(count, have); ++i) {
      ColuConn rec;
      std::memcpy(&rec, *conns + static_cast<size_t>(i) * sizeof(ColuConn), sizeof rec);
      // Only walls having a skin of the column's fill take the veneer on into their body.
      const int16_t wallFill = LoadWallWork(rec.otherInd, true, false, true) ? w.work.fillInd : 0;
      if (HasSkinOfFill(rec, wallFill, key)) kept.push_back(rec);
    }
    DisposeHdl(conns);
  }
  if (kept.empty() || drawCtx == nullptr) return false;
  ColuLines lines(kept[0].otherInd, static_cast<const Line*>(drawCtx));
  std::vector<LineSeg> shown;
  for (int k = 0; k < 4; ++k) ColuEdgeInWalls(kept[0].coluEdges[k], kept, &shown);
  for (const LineSeg& s : shown) lines.Draw(s.beg, s.end, static_cast<const Line*>(drawCtx)->head.state, pen);
  return true;
}

bool DrwColuCoreCut(int32_t coluInd, void* drawCtx, int16_t key, uint8_t* grouped) {
  if (grouped != nullptr) *grouped = 0;
  const Line* ctx = static_cast<const Line*>(drawCtx);
  if (ctx == nullptr) return false;
  std::vector<LineSegRec> segs;
  if (CollectColuCoreCut(coluInd, key, ctx->head.state, &segs) < 0) return false;
  OpenExportGroup(grouped);
  // Drawn as the column's lines (not recorded as a wall's), each in its own pen.
  const bool plotting = gPlotPass() != 0;
  ColuLines lines(coluInd, ctx);
  for (const LineSegRec& s : segs) {
    if (plotting && !GetPlotSinks().activePen(s.pen, 0.0)) continue;
    lines.Draw(s.beg, s.end, s.pen, GetPenPixWidth(s.pen));
  }
  return true;
}

bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped) {
  if (grouped != nullptr) *grouped = 0;
  if (coluInd < 1 || coluInd > GetElemCount(kColuType, nullptr, false) || drawCtx == nullptr) return false;
  tb::Handle conns = nullptr;
  int16_t n = 0;
  ColuWallConns(coluInd, &conns, &n);
  if (conns == nullptr || n <= 0) {
    if (conns != nullptr) DisposeHdl(conns);
    return false;
  }
  bool coreCut = false;
  for (int32_t i = 1; i <= n && !coreCut; ++i) {
    ColuConn rec;
    std::memcpy(&rec, *conns + static_cast<size_t>(i) * sizeof(ColuConn), sizeof rec);
    coreCut = (rec.flags & kConnCoreCut) != 0;
  }
  if (coreCut) {
    DisposeHdl(conns);
    return DrwColuCoreCut(coluInd, drawCtx, key, grouped);
  }
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);
  if (!(colu.veneerThick >= 0.0001) && elemfields::Read<int16_t>(&colu, elemfields::kColuCrossLines) >= 2) {
    DisposeHdl(conns);
    return false;
  }
  OpenExportGroup(grouped);
  const bool drawn = DrwColuVeneer(conns, drawCtx, n, key, pen);
  // A group opened for lines that were then left to the ordinary drawing stays open for them.
  return drawn;
}
