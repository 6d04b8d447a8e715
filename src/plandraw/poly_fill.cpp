// Areas bounded by polygons: the fill drawing and its polygon services.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "output/plot_driver.h"
#include "output/print_state.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/poly_clip.h"
#include "plandraw/poly_fill.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr double kContourSeparator = 1.1e25;

bool EndsFit(const FillDesc& d, const int32_t* ends, int32_t nContours) {
  if (ends == nullptr || d.nPoints < 0 || nContours < 0 || nContours > d.nContours || ends[0] != 0) return false;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] < ends[k - 1] || ends[k] > d.nPoints) return false;
  }
  return true;
}

// Signed area of a ring (positive counter-clockwise).
double RingArea(const std::vector<Coord>& ring) {
  double s = 0.0;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const Coord& a = ring[i];
    const Coord& b = ring[(i + 1) % n];
    s += (a.y + b.y) * (b.x - a.x);
  }
  return -s / 2.0;
}

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

FillDesc FillDescOf(const PolySubRec& sub) {
  return FillDesc{sub.poly, sub.pen, sub.pen2, sub.rsv6, sub.fill, sub.pointCount, sub.contourCount, sub.arcCount};
}

tb::OSErr AppendCoords(tb::Handle* coords, int32_t* count, const Coord* pts, int32_t n) {
  if (coords == nullptr || count == nullptr || *count < 0 || n < 0 || (n > 0 && pts == nullptr)) return tb::paramErr;
  if (n == 0) return tb::noErr;
  const int64_t need = (static_cast<int64_t>(*count) + n) * 16;
  if (need > INT32_MAX) return tb::memFullErr;
  if (*coords == nullptr) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(need + static_cast<int64_t>(std::max(n, 10)) * 16));
    if (h == nullptr) return tb::memFullErr;
    *coords = h;
  } else if (tb::GetHandleSize(*coords) < need) {
    const int64_t grown = static_cast<int64_t>(tb::GetHandleSize(*coords)) + static_cast<int64_t>(std::max(n, 10)) * 16;
    tb::SetHandleSize(*coords, static_cast<tb::Size>(std::min<int64_t>(std::max(grown, need), INT32_MAX)));
    const tb::OSErr err = tb::MemError();
    if (err != tb::noErr) return err;
  }
  std::memcpy(**coords + static_cast<int64_t>(*count) * 16, pts, static_cast<size_t>(n) * 16);
  *count += n;
  return tb::noErr;
}

bool FlattenPolyArcs(const FillDesc& desc, int32_t nContours, bool startDummy, bool separators, const Coord* coords,
                     const int32_t* ends, const PolyArc* arcs, tb::Handle* outCoords, int32_t* outCount,
                     tb::Handle* outEnds) {
  if (outCoords == nullptr || outCount == nullptr || outEnds == nullptr || coords == nullptr) return false;
  *outCoords = nullptr;
  *outEnds = nullptr;
  *outCount = 0;
  const int32_t nc = nContours <= 0 ? desc.nContours : std::min(nContours, desc.nContours);
  if (!EndsFit(desc, ends, nc)) return false;
  const int32_t nArcs = arcs != nullptr ? std::max(desc.nArcs, 0) : 0;
  tb::Handle pts = nullptr, endH = nullptr;
  int32_t n = 0, nEnds = 0;
  auto fail = [&]() {
    if (pts != nullptr) tb::DisposeHandle(pts);
    if (endH != nullptr) tb::DisposeHandle(endH);
    *outCount = 0;
    return false;
  };
  auto put = [&](Coord c) { return AppendCoords(&pts, &n, &c, 1) == tb::noErr; };
  if (startDummy && !put(Coord{0.0, 0.0})) return fail();
  if (AddLongToHdl(&endH, &nEnds, 0) != tb::noErr) return fail();
  tb::Handle arcPts = nullptr;
  for (int32_t k = 1; k <= nc; ++k) {
    const int32_t first = ends[k - 1] + 1, last = ends[k];
    if (first > last) {
      if (AddLongToHdl(&endH, &nEnds, n - (startDummy ? 1 : 0)) != tb::noErr) return fail();
      continue;
    }
    if (!put(coords[first])) return fail();
    for (int32_t i = first + 1; i <= last; ++i) {
      const int32_t a = nArcs > 0 ? FindKeyInTable16(arcs, nArcs, i - 1) : -1;
      Coord centre{};
      if (a >= 0 && std::isfinite(arcs[a].arcAng) && CalcArcCenter(&coords[i - 1], &coords[i], arcs[a].arcAng, &centre)) {
        int32_t m = 0;
        const tb::OSErr err = ArcToCoords(centre, coords[i - 1], arcs[a].arcAng, &arcPts, &m, std::fabs(WinScaleX()));
        if (err != tb::noErr || m < 1) {
          if (arcPts != nullptr) tb::DisposeHandle(arcPts);
          return fail();
        }
        // The arc's last point is the edge's own end point.
        for (int32_t j = 1; j < m; ++j) {
          Coord c{};
          std::memcpy(&c, *arcPts + static_cast<int64_t>(j) * 16, 16);
          if (j == m - 1) c = coords[i];
          if (!put(c)) {
            tb::DisposeHandle(arcPts);
            return fail();
          }
        }
        tb::DisposeHandle(arcPts);
        arcPts = nullptr;
      } else if (!put(coords[i])) {
        return fail();
      }
    }
    if (AddLongToHdl(&endH, &nEnds, n - (startDummy ? 1 : 0)) != tb::noErr) return fail();
    if (separators && !put(Coord{kContourSeparator, 0.0})) return fail();
  }
  *outCoords = pts;
  *outEnds = endH;
  *outCount = n - (startDummy ? 1 : 0);
  return true;
}

double NearestOnSegment(Coord pt, const LineSeg& seg, int16_t* kind, Coord* out) {
  const double dx = seg.end.x - seg.beg.x, dy = seg.end.y - seg.beg.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 > 0.0) {
    const double t = ((pt.x - seg.beg.x) * dx + (pt.y - seg.beg.y) * dy) / len2;
    const Coord foot{seg.beg.x + t * dx, seg.beg.y + t * dy};
    if (foot.x >= std::min(seg.beg.x, seg.end.x) && foot.x <= std::max(seg.beg.x, seg.end.x) &&
        foot.y >= std::min(seg.beg.y, seg.end.y) && foot.y <= std::max(seg.beg.y, seg.end.y)) {
      if (kind != nullptr) *kind = 0;
      if (out != nullptr) *out = foot;
      return Dist(pt, foot);
    }
  }
  const double dBeg = Dist(pt, seg.beg) + 0.001, dEnd = Dist(pt, seg.end);
  if (dBeg <= dEnd) {
    if (kind != nullptr) *kind = 1;
    if (out != nullptr) *out = seg.beg;
    return dBeg;
  }
  if (kind != nullptr) *kind = 2;
  if (out != nullptr) *out = seg.end;
  return dEnd;
}

bool BridgePolyHoles(const FillDesc& desc, const Coord* coords, const int32_t* ends, tb::Handle* outCoords,
                     tb::Handle* outFlags, int16_t edgeFlag, int32_t* outCount) {
  if (outCoords == nullptr || outFlags == nullptr || outCount == nullptr) return false;
  *outCoords = nullptr;
  *outFlags = nullptr;
  *outCount = 0;
  if (coords == nullptr || desc.nContours < 1 || !EndsFit(desc, ends, desc.nContours)) return false;
  // The contours as rings (without the repeated first point), the outline counter-clockwise and the
  // holes clockwise.
  std::vector<std::vector<Coord>> rings;
  for (int32_t k = 1; k <= desc.nContours; ++k) {
    const int32_t first = ends[k - 1] + 1, last = ends[k];
    std::vector<Coord> ring(coords + first, coords + last + 1);
    if (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) ring.pop_back();
    if (ring.size() < 2) continue;
    const double a = RingArea(ring);
    if ((rings.empty() && a < 0.0) || (!rings.empty() && a > 0.0)) std::reverse(ring.begin(), ring.end());
    rings.push_back(std::move(ring));
  }
  if (rings.empty()) return false;
  struct Pt {
    Coord c;
    int16_t flag;
  };
  std::vector<Pt> cur;
  for (const Coord& c : rings[0]) cur.push_back(Pt{c, edgeFlag});
  std::vector<bool> used(rings.size(), false);
  used[0] = true;
  for (size_t step = 1; step < rings.size(); ++step) {
    // The contour point (not one that appears twice) nearest to an edge of a remaining hole.
    double best = 0.0;
    size_t bestPt = 0, bestRing = 0, bestEdge = 0;
    int16_t bestKind = 0;
    Coord bestFoot{};
    bool found = false;
    for (size_t i = 0; i < cur.size(); ++i) {
      bool twice = false;
      for (size_t j = 0; j < cur.size() && !twice; ++j) {
        twice = j != i && std::fabs(cur[i].c.x - cur[j].c.x) + std::fabs(cur[i].c.y - cur[j].c.y) <= 0.0001;
      }
      if (twice) continue;
      for (size_t r = 1; r < rings.size(); ++r) {
        if (used[r]) continue;
        const auto& ring = rings[r];
        for (size_t e = 0; e < ring.size(); ++e) {
          int16_t kind = 0;
          Coord foot{};
          const double d = NearestOnSegment(cur[i].c, LineSeg{ring[e], ring[(e + 1) % ring.size()]}, &kind, &foot);
          if (!found || d < best) {
            found = true;
            best = d;
            bestPt = i;
            bestRing = r;
            bestEdge = e;
            bestKind = kind;
            bestFoot = foot;
          }
        }
      }
    }
    if (!found) break;
    used[bestRing] = true;
    const auto& ring = rings[bestRing];
    const size_t m = ring.size();
    // The hole from the point reached, round to it again.
    std::vector<Pt> ins;
    const Pt chosen = cur[bestPt];
    ins.push_back(Pt{chosen.c, kBridgeEdgeFlag});
    size_t startIdx = 0;
    if (bestKind == 0) {
      ins.push_back(Pt{bestFoot, edgeFlag});
      startIdx = (bestEdge + 1) % m;
      for (size_t i = 0; i < m; ++i) ins.push_back(Pt{ring[(startIdx + i) % m], edgeFlag});
      ins.push_back(Pt{bestFoot, kBridgeEdgeFlag});
    } else {
      startIdx = bestKind == 1 ? bestEdge : (bestEdge + 1) % m;
      for (size_t i = 0; i <= m; ++i) ins.push_back(Pt{ring[(startIdx + i) % m], i < m ? edgeFlag : kBridgeEdgeFlag});
    }
    // The chosen point again, carrying on with its own edge.
    ins.push_back(Pt{chosen.c, chosen.flag});
    cur.erase(cur.begin() + static_cast<ptrdiff_t>(bestPt));
    cur.insert(cur.begin() + static_cast<ptrdiff_t>(bestPt), ins.begin(), ins.end());
  }
  // 1-based and closed: entry 0 unused, the first point again at the end with flag 0.
  const int64_t n = static_cast<int64_t>(cur.size()) + 1;
  if ((n + 1) * 16 > INT32_MAX) return false;
  tb::Handle pts = tb::NewHandleClear(static_cast<tb::Size>((n + 1) * 16));
  tb::Handle flags = pts != nullptr ? tb::NewHandleClear(static_cast<tb::Size>((n + 1) * 2)) : nullptr;
  if (pts == nullptr || flags == nullptr) {
    if (pts != nullptr) tb::DisposeHandle(pts);
    StopAlertInd(708, 4, nullptr, 0, false);
    return false;
  }
  for (size_t i = 0; i < cur.size(); ++i) {
    std::memcpy(*pts + static_cast<int64_t>(i + 1) * 16, &cur[i].c, 16);
    std::memcpy(*flags + static_cast<int64_t>(i + 1) * 2, &cur[i].flag, 2);
  }
  std::memcpy(*pts + n * 16, &cur[0].c, 16);
  *outCoords = pts;
  *outFlags = flags;
  *outCount = static_cast<int32_t>(n);
  return true;
}

double HatchUnitFactor(bool modelFlag) {
  const double planDenom = std::max<int32_t>(CurDrawScale().denom, 1);
  const bool printing = gPrinting() != 0 || IsPrinting();
  const bool plotting = gPlotPass() != 0;
  if (!printing && !plotting) return modelFlag ? planDenom : 1.0;
  double u = 0.0;
  if (plotting) {
    double step = 0.0;
    GetPlotterStep(&step);
    u = std::isfinite(step) ? std::round(step) : 0.0;
  } else {
    u = GetPrintScaleWord();
  }
  // An output without a scale of its own draws at the plan's.
  if (!(u >= 1.0)) u = planDenom;
  if (modelFlag) return u;
  return u / planDenom;
}

int16_t TestHatchDensity(int16_t fillInd, double minSpacing) {
  tb::Ptr rec = nullptr;
  if (AskAttrib(kAttrFill, fillInd, &rec) != 0 || rec == nullptr) return 0;
  HatchFill fill;
  const bool ok = ReadHatchFill(rec, tb::GetPtrSize(rec), &fill);
  tb::DisposePtr(rec);
  if (!ok) return 0;
  const double factor = HatchUnitFactor((fill.flags & 1) != 0);
  const double b = factor > 0.0 ? fill.spacing / factor * 1000.0 : 0.0;
  if (!(b >= 0.0001)) return 0;
  for (const HatchFamily& f : fill.families) {
    if (b * f.freq < minSpacing) return 255;
  }
  return 1;
}

tb::Ptr NewSolidFillingRec(int16_t contourPen) {
  constexpr int32_t kSize = static_cast<int32_t>(sizeof(FillRec) + sizeof(HatchLine));
  tb::Ptr p = tb::NewPtrClear(kSize);
  if (p == nullptr) return nullptr;
  FillRec r{};
  r.head.length = kSize;
  std::strcpy(r.head.name, "SolidFilling");
  r.head.index = kSolidFillingInd;
  r.head.flags = 7;
  r.head.version = kAttrRecVersion;
  std::memset(r.bitPattern, 0xFF, sizeof r.bitPattern);
  r.hSpac = HatchUnitFactor(true) * std::max(GetPenWidthMM(contourPen), 0.1) * 0.001;
  r.hAngle = 0.0;
  r.hLineNumb = 1;
  HatchLine line{};
  line.lFreq = 1.0;
  std::memcpy(p, &r, sizeof r);
  std::memcpy(p + sizeof r, &line, sizeof line);
  return p;
}
