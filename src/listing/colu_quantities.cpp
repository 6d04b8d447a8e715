#include "listing/colu_quantities.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/memory_blocks.h"
#include "geom/geom_types.h"
#include "scripthost/wall3d_surfaces.h"
#include "walls/wall_frames.h"

namespace {

constexpr double kColuEps = 0.0001;

// The value of the plane function at a vertex's top and bottom.
struct ColuPlane {
  double a, b, c, d;
  double At(double x, double y, double z) const { return a * x + b * y + c * z - d; }
  // A height above the plane comes down to it (a plane of no slope across z leaves it).
  void Limit(ColuPrismVertex* v) const {
    if (std::fabs(c) <= kColuEps) return;
    const double h = (d - a * v->x - b * v->y) / c;
    if (At(v->x, v->y, v->top) > 0.0) v->top = h;
    if (At(v->x, v->y, v->bottom) > 0.0) v->bottom = h;
  }
};

ColuPrismVertex ColuLerp(const ColuPrismVertex& p, const ColuPrismVertex& q, double t) {
  return ColuPrismVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.top + (q.top - p.top) * t,
                         p.bottom + (q.bottom - p.bottom) * t};
}

// The column's planes in its own frame (none when it has none or they cannot be had).
std::vector<double> ColuCutPlanes(const Colu& colu) {
  std::vector<double> planes;
  int32_t count = 0;
  tb::Handle h = nullptr;
  if (GetWallCutPlanes(colu.firstGable, &count, 0.0, &h, true, 0.0, 0.0, 0.0, 0.0) != 0 || h == nullptr) return planes;
  const int32_t held = GetHdlSize(h) / static_cast<int32_t>(4 * sizeof(double));
  const int32_t n = count < held ? count : held;
  try {
    planes.resize(static_cast<size_t>(n) * 4);
    std::memcpy(planes.data(), *h, planes.size() * sizeof(double));
  } catch (const std::bad_alloc&) {
    planes.clear();
  }
  DisposeHdl(h);
  return planes;
}

// The volume of an r x s box centred at the origin and cut by the planes, from the two face surfaces
// of the wall piece it makes when measured from its corner.
void ColuFaces(double r, double s, double h, std::vector<double> planes, double* volume) {
  for (size_t i = 0; i + 3 < planes.size(); i += 4) planes[i + 3] += s * planes[i + 1] / 2 + r * planes[i] / 2;
  double f1 = 0.0, f2 = 0.0;
  CalcWallSurfaces(0, nullptr, h, 0.0, r, r, 0.0, s, 0.0, static_cast<int32_t>(planes.size() / 4), planes.data(), &f1,
                   &f2);
  *volume = (f1 + f2) * s / 2;
}

double ColuBoxSurface(double volume, double r, double s) {
  return r * s > 0.0 ? volume * (r + s) / (r * s) * 2 : 0.0;
}

// A height over the plan: z = p + q x + r y.
struct ColuHeight {
  double p, q, r;
  double At(double x, double y) const { return p + q * x + r * y; }
};

// The plan polygon cut to where alpha + beta x + gamma y <= 0.
std::vector<Coord> ColuClipPlan(const std::vector<Coord>& poly, double alpha, double beta, double gamma) {
  std::vector<Coord> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Coord& p = poly[i];
    const Coord& q = poly[(i + 1) % n];
    const double fp = alpha + beta * p.x + gamma * p.y, fq = alpha + beta * q.x + gamma * q.y;
    if (fp <= 0.0) out.push_back(p);
    if ((fp < 0.0 && fq > 0.0) || (fp > 0.0 && fq < 0.0)) {
      const double t = fp / (fp - fq);
      out.push_back(Coord{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
  }
  return out;
}

void AddColuHeight(std::vector<ColuHeight>* list, ColuHeight f) {
  for (const ColuHeight& g : *list) {
    if (std::fabs(g.p - f.p) < 1e-12 && std::fabs(g.q - f.q) < 1e-12 && std::fabs(g.r - f.r) < 1e-12) return;
  }
  list->push_back(f);
}

// The volume of a prism of the set taken exactly: the top is the lowest of the column's top and the
// planes rising over it, the bottom the highest of 0 and the planes below it. The plan polygon is
// split into the parts where one top and one bottom hold; over each the height is linear, so its
// volume is its area times the height at its centroid. (The top's vertex heights alone give the
// volume only where the top is one plane.)
double ColuExactVolume(const std::vector<ColuPrismVertex>& prism, const std::vector<double>& planes, double h) {
  std::vector<Coord> plan;
  for (const ColuPrismVertex& v : prism) plan.push_back(Coord{v.x, v.y});
  std::vector<ColuHeight> tops, bottoms;
  AddColuHeight(&tops, ColuHeight{h, 0.0, 0.0});
  AddColuHeight(&bottoms, ColuHeight{0.0, 0.0, 0.0});
  for (size_t i = 0; i + 3 < planes.size(); i += 4) {
    const double a = planes[i], b = planes[i + 1], c = planes[i + 2], d = planes[i + 3];
    if (std::fabs(c) <= kColuEps) continue;  // an upright plane has cut the plan polygon itself
    AddColuHeight(c > 0.0 ? &tops : &bottoms, ColuHeight{d / c, -a / c, -b / c});
  }
  double volume = 0.0;
  for (size_t i = 0; i < tops.size(); ++i) {
    for (size_t j = 0; j < bottoms.size(); ++j) {
      std::vector<Coord> part = plan;
      const ColuHeight& f = tops[i];
      const ColuHeight& g = bottoms[j];
      for (size_t k = 0; k < tops.size() && part.size() >= 3; ++k) {
        if (k != i) part = ColuClipPlan(part, f.p - tops[k].p, f.q - tops[k].q, f.r - tops[k].r);
      }
      for (size_t k = 0; k < bottoms.size() && part.size() >= 3; ++k) {
        if (k != j) part = ColuClipPlan(part, bottoms[k].p - g.p, bottoms[k].q - g.q, bottoms[k].r - g.r);
      }
      if (part.size() >= 3) part = ColuClipPlan(part, g.p - f.p, g.q - f.q, g.r - f.r);
      if (part.size() < 3) continue;
      double area2 = 0.0, cx = 0.0, cy = 0.0;
      for (size_t k = 0; k < part.size(); ++k) {
        const Coord& p = part[k];
        const Coord& q = part[(k + 1) % part.size()];
        const double cross = p.x * q.y - q.x * p.y;
        area2 += cross;
        cx += (p.x + q.x) * cross;
        cy += (p.y + q.y) * cross;
      }
      if (std::fabs(area2) < 1e-15) continue;
      cx /= 3 * area2;
      cy /= 3 * area2;
      volume += std::fabs(area2) / 2 * (f.At(cx, cy) - g.At(cx, cy));
    }
  }
  return volume;
}

}  // namespace

bool CutColuPrism(ColuPrismSet* set, double a, double b, double c, double d) {
  const ColuPlane plane{a, b, c, d};
  ColuPrismSet out;
  for (const std::vector<ColuPrismVertex>& poly : *set) {
    std::vector<ColuPrismVertex> kept;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const ColuPrismVertex& p = poly[i];
      const ColuPrismVertex& q = poly[(i + 1) % n];
      const double pt = plane.At(p.x, p.y, p.top), pb = plane.At(p.x, p.y, p.bottom);
      const double qt = plane.At(q.x, q.y, q.top), qb = plane.At(q.x, q.y, q.bottom);
      if (pt * pb >= kColuEps) {
        if (pt < 0.0 && pb < 0.0) kept.push_back(p);  // wholly below; wholly above: dropped
      } else {
        ColuPrismVertex v = p;
        plane.Limit(&v);
        kept.push_back(v);
      }
      // Crossings of the edge's top and bottom lines with the plane.
      const bool topCross = pt * qt < -kColuEps, botCross = pb * qb < -kColuEps;
      const double ft = topCross ? std::fabs(pt) / (std::fabs(pt) + std::fabs(qt)) : 0.0;
      const double fb = botCross ? std::fabs(pb) / (std::fabs(pb) + std::fabs(qb)) : 0.0;
      double at[2];
      int k = 0;
      if (topCross && botCross && std::fabs(ft - fb) > kColuEps) {
        at[k++] = ft < fb ? ft : fb;
        at[k++] = ft < fb ? fb : ft;
      } else if (topCross) {
        at[k++] = ft;
      } else if (botCross) {
        at[k++] = fb;
      }
      for (int j = 0; j < k; ++j) {
        ColuPrismVertex v = ColuLerp(p, q, at[j]);
        plane.Limit(&v);
        kept.push_back(v);
      }
    }
    if (kept.size() < 3) {
      set->clear();
      return false;
    }
    out.push_back(std::move(kept));
  }
  *set = std::move(out);
  return true;
}

void CalcColuPrismQty(const ColuPrismSet& set, double* surface, double* volume, double width, double depth) {
  double s = 0.0, v = 0.0;
  for (const std::vector<ColuPrismVertex>& poly : set) {
    const size_t n = poly.size();
    if (n == 0) continue;
    double q = 0.0, sxt = 0.0, syt = 0.0, sxb = 0.0, syb = 0.0, nxt = 0.0, nyt = 0.0, nxb = 0.0, nyb = 0.0;
    double sumT = 0.0, sumB = 0.0;
    for (size_t j = 0; j < n; ++j) {
      const ColuPrismVertex& p = poly[j];
      const ColuPrismVertex& r = poly[(j + 1) % n];
      const double mean = (p.top - p.bottom + r.top - r.bottom) / 2;
      if (std::fabs(std::fabs(p.x + r.x) - width) < kColuEps) {
        s += std::fabs(r.y - p.y) * mean;
      } else if (std::fabs(std::fabs(p.y + r.y) - depth) < kColuEps) {
        s += std::fabs(r.x - p.x) * mean;
      }
      q += (p.y + r.y) * (p.x - r.x);
      const double xt = p.x * r.top - p.top * r.x, yt = p.y * r.top - p.top * r.y;
      const double xb = p.x * r.bottom - p.bottom * r.x, yb = p.y * r.bottom - p.bottom * r.y;
      sxt += xt;
      syt += yt;
      sxb += xb;
      syb += yb;
      nxt += xt * (p.top + r.top);
      nyt += yt * (p.top + r.top);
      nxb += xb * (p.bottom + r.bottom);
      nyb += yb * (p.bottom + r.bottom);
      sumT += p.top;
      sumB += p.bottom;
    }
    // The heights of the top's and the bottom's centroids, from their projections across.
    auto centroid = [n](double sx, double sy, double nx, double ny, double sum) {
      if (std::fabs(sx) > std::fabs(sy) && std::fabs(sx) > kColuEps) return nx / (3 * sx);
      if (std::fabs(sx) <= std::fabs(sy) && std::fabs(sy) > kColuEps) return ny / (3 * sy);
      return sum / static_cast<double>(n);
    };
    const double t = centroid(sxt, syt, nxt, nyt, sumT);
    const double b = centroid(sxb, syb, nxb, nyb, sumB);
    v += std::fabs((b - t) * q) / 2;
  }
  if (surface != nullptr) *surface = s;
  if (volume != nullptr) *volume = v;
}

void CalcColuQty(const Colu* colu, double* coreSurface, double* coreVolume, double* veneerSurface,
                 double* veneerVolume) {
  if (colu == nullptr || coreSurface == nullptr || coreVolume == nullptr || veneerSurface == nullptr ||
      veneerVolume == nullptr) {
    return;
  }
  const double r = colu->coreSizeX, s = colu->coreSizeY, v = colu->veneerThick, h = colu->height;
  const std::vector<double> planes = ColuCutPlanes(*colu);
  if (planes.empty()) {
    *coreSurface = (r + s) * h * 2;
    *coreVolume = h * r * s;
    if (std::fabs(v) >= kColuEps) {
      *veneerSurface = (4 * v + r + s) * h * 2;
      *veneerVolume = (2 * v + s) * (2 * v + r) * h - *coreVolume;
    } else {
      *veneerSurface = 0.0;
      *veneerVolume = 0.0;
    }
    return;
  }
  const double hx = r / 2 + v, hy = s / 2 + v;
  ColuPrismSet set{{{-hx, -hy, h, 0.0}, {hx, -hy, h, 0.0}, {hx, hy, h, 0.0}, {-hx, hy, h, 0.0}}};
  bool cut = true;
  for (size_t i = 0; cut && i + 3 < planes.size(); i += 4) {
    cut = CutColuPrism(&set, planes[i], planes[i + 1], planes[i + 2], planes[i + 3]);
  }
  if (cut) {
    double outerS = 0.0, outerV = 0.0;
    CalcColuPrismQty(set, &outerS, &outerV, r + 2 * v, s + 2 * v);
    outerV = 0.0;
    for (const std::vector<ColuPrismVertex>& prism : set) outerV += ColuExactVolume(prism, planes, h);
    if (std::fabs(v) > kColuEps) {
      cut = CutColuPrism(&set, 0, -1, 0, s / 2) && CutColuPrism(&set, 0, 1, 0, s / 2) &&
            CutColuPrism(&set, -1, 0, 0, r / 2) && CutColuPrism(&set, 1, 0, 0, r / 2);
      if (cut) {
        CalcColuPrismQty(set, coreSurface, coreVolume, r, s);
        *coreVolume = 0.0;
        for (const std::vector<ColuPrismVertex>& prism : set) *coreVolume += ColuExactVolume(prism, planes, h);
        *veneerSurface = outerS;
        *veneerVolume = outerV - *coreVolume;
        return;
      }
    } else {
      *coreSurface = outerS;
      *coreVolume = outerV;
      *veneerSurface = 0.0;
      *veneerVolume = 0.0;
      return;
    }
  }
  // A prism the cuts leave with fewer than 3 vertices: the planes cut the column as a wall piece.
  ColuFaces(r, s, h, planes, coreVolume);
  *coreSurface = ColuBoxSurface(*coreVolume, r, s);
  if (std::fabs(v) >= kColuEps) {
    // The outer box from its own corner: the planes moved by v (a + b) further than the core's.
    const double r2 = r + 2 * v, s2 = s + 2 * v;
    double outerV = 0.0;
    ColuFaces(r2, s2, h, planes, &outerV);
    *veneerSurface = ColuBoxSurface(outerV, r2, s2);
    *veneerVolume = outerV - *coreVolume;
  } else {
    *veneerSurface = 0.0;
    *veneerVolume = 0.0;
  }
}
