// Areas bounded by polygons: the fill drawing and its polygon services.
#include "plandraw/poly_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "attributes/material_colors.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/pen_colours.h"
#include "base/pix_mapper.h"
#include "base/screen_mapping.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "dialogs/alerts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "base/print_state.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_rec_ctx.h"
#include "plandraw/line_types.h"
#include "plandraw/pen_table.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/line_markers.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/poly_clip.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_batch.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/snap_grid.h"
#include "windows/view3d_state.h"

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
  return FillDesc{sub.poly, sub.pen, sub.pen2, sub.contourLineType, sub.fill, sub.pointCount, sub.contourCount, sub.arcCount};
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
    GetPlotSinks().getPlotterStep(&step);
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

// ---- Drawing ----------------------------------------------------------------------------------------

namespace {

FillDisplayOptions gFillOptions;

bool IsConstrKind(uint8_t k) { return k == kFillKindWall || k == kFillKindColumn || k == kFillKindWall2; }

tb::Pattern SolidPattern(int16_t index) {
  tb::Pattern p{};
  GetStdPattern(&p, index);
  return p;
}

// True when the fill is a solid pattern, with the plotter fill style for it (100: the pen's colour).
bool SolidPat(int16_t fillInd, int16_t* style) {
  bool solid = fillInd == kFillBlack;
  if (!solid) {
    const char* rec = GetAttrRec(kAttrFill, fillInd);
    if (rec != nullptr) {
      uint8_t pat[8];
      std::memcpy(pat, rec + offsetof(FillRec, bitPattern), 8);
      solid = std::all_of(pat, pat + 8, [](uint8_t b) { return b == 0xFF; });
    }
  }
  if (solid && style != nullptr) *style = 100;
  return solid;
}

// The X mark of a hotspot at a pixel.
void DrwHotMark(int16_t h, int16_t v) {
  if (gMiniature() != 0) {
    emu::MMoveTo(h, v);
    emu::MLineTo(h, v);
    return;
  }
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  emu::MMoveTo(static_cast<int16_t>(h - 3), static_cast<int16_t>(v - 3));
  tb::Line(7, 7);
  if (port != nullptr && port->pnSize.h > 1) {
    tb::Move(0, -7);
  } else {
    tb::Move(-1, -7);
  }
  tb::Line(-7, 7);
}

// The polygon in full-size millimetres from the drawing's lower-left corner, as the plotter's polygon
// fill takes it, with the pen and the fill percentage; false when the plotter failed (the drawing is
// aborted).
bool PlotPolyFill(const FillPolygon& poly, int16_t pen, int16_t style) {
  if (!GetPlotSinks().activePen(pen, 0.0)) return true;
  const int64_t n = poly.ends[poly.nContours];
  tb::Handle pts = tb::NewHandle(static_cast<tb::Size>((n + 1) * 16));
  tb::Handle ends = pts != nullptr ? tb::NewHandle(static_cast<tb::Size>((poly.nContours + 1) * 4)) : nullptr;
  bool ok = true;
  if (pts != nullptr && ends != nullptr) {
    for (int64_t i = 0; i <= n; ++i) {
      const Coord c = i == 0 ? Coord{0, 0} : ModelToPlotUnits(poly.coords[i]);
      std::memcpy(*pts + i * 16, &c, 16);
    }
    std::memcpy(*ends, poly.ends, static_cast<size_t>(poly.nContours + 1) * 4);
    if (GetPlotSinks().plotPolygon(poly.nContours, pts, ends, style) != 0) {
      gOpAborted() = 1;
      ok = false;
    }
  }
  if (pts != nullptr) tb::DisposeHandle(pts);
  if (ends != nullptr) tb::DisposeHandle(ends);
  return ok;
}

// The display-list group of one fill being drawn.
struct FillRecord {
  bool on = false;
  DispList* list = nullptr;
  int32_t offset = -1;
  DispRgnRec rec{};
  tb::Handle segs = nullptr;
  int32_t nSegs = 0;
  bool keptSegs = false;  // segs is the kept handle below, handed back instead of disposed
  // The contour's pixel segments (pairs of points read as 32-bit values), which follow the hatch's
  // segs in the record: kept by the contour drawing until the group is closed.
  const std::vector<int32_t>* contourPairs = nullptr;
};

// One handle for the pixel segments of the fill being recorded, kept from fill to fill of one redraw
// (while its pen table is loaded) so that each fill does not make, grow and dispose its own; the
// redraw's end drops it (DropKeptFillSegs). Outside a redraw, and for a fill recorded while another
// one holds it (none does today), each fill takes a fresh handle. One grown past kKeptSegsCap is not kept.
tb::Handle gKeptSegs = nullptr;
bool gKeptSegsBusy = false;
constexpr tb::Size kKeptSegsCap = 64 * 1024;

void TakeFillSegs(FillRecord* r) {
  if (gKeptSegsBusy || !PenTableLoaded()) return;  // AddPairsToHdl makes a handle of its own
  if (gKeptSegs != nullptr) {
    tb::SetHandleSize(gKeptSegs, 0);
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(gKeptSegs) != 0) {
      tb::DisposeHandle(gKeptSegs);
      gKeptSegs = nullptr;
    }
  }
  if (gKeptSegs == nullptr) gKeptSegs = tb::NewHandle(0);
  if (gKeptSegs == nullptr) return;
  gKeptSegsBusy = true;
  r->segs = gKeptSegs;
  r->keptSegs = true;
}

void ReleaseFillSegs(FillRecord* r) {
  if (r->segs == nullptr) return;
  if (!r->keptSegs) {
    tb::DisposeHandle(r->segs);
  } else {
    gKeptSegsBusy = false;
    if (tb::GetHandleSize(r->segs) > kKeptSegsCap) {
      tb::DisposeHandle(r->segs);
      gKeptSegs = nullptr;
    }
  }
  r->segs = nullptr;
  r->keptSegs = false;
}

// The pixel segment of a - b cut to the pixel limit, as a pair of points read as 32-bit values,
// appended to pairs; nothing when none of it is left.
void AddPixSeg(std::vector<int32_t>* pairs, Coord a, Coord b) {
  tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  if (!InsidePixLimit(pa, pb) && ClipSegToWinRect(&a, &b, &pa, &pb)) return;
  int32_t va = 0, vb = 0;
  std::memcpy(&va, &pa, 4);
  std::memcpy(&vb, &pb, 4);
  pairs->push_back(va);
  pairs->push_back(vb);
}

// The polygon's region filled: gray, black, or the fill's pattern, in the colour of the pen; white
// for a fill that cannot be read (black when asked). When recording, the region's bytes follow the
// record.
// One region handle kept from fill to fill (as the pixel segments are), so that each fill does not
// make and dispose its own; a fill while another holds it, or a region grown past kKeptRgnCap, takes
// a handle of its own.
tb::RgnHandle gKeptRgn = nullptr;
bool gKeptRgnBusy = false;
constexpr tb::Size kKeptRgnCap = 16 * 1024;

void FillPolyRegion(const FillPolygon& poly, int16_t fillInd, int16_t pen, bool black, bool white, FillRecord* r,
                    const tb::Point* pix) {
  const bool kept = !gKeptRgnBusy && (gKeptRgn != nullptr || (gKeptRgn = tb::NewRgn()) != nullptr);
  tb::RgnHandle rgn = nullptr;
  if (kept) {
    gKeptRgnBusy = true;
    rgn = gKeptRgn;
    PolyToRgnIn(poly, rgn, pix);
  } else {
    rgn = PolyToRgn(poly);
  }
  if (rgn == nullptr) {
    if (r != nullptr) r->on = false;
    return;
  }
  if (gPrinting() == 0) {
    tb::Pattern pat{};
    if (white) {
      FillRgnWhite(rgn);
    } else {
      SetPenFore(pen);
      if (black || fillInd == kFillBlack) {
        pat = SolidPattern(0);
      } else if (fillInd == kFillGray) {
        pat = SolidPattern(2);
      } else if (const char* rec = GetAttrRec(kAttrFill, fillInd)) {
        std::memcpy(pat.pat, rec + offsetof(FillRec, bitPattern), 8);
      } else {
        pat = SolidPattern(4);
      }
      emu::MFillRgn(rgn, &pat);
    }
  }
  if (r != nullptr && r->on) {
    const int32_t size = tb::EmptyRgn(rgn) ? 0 : tb::GetHandleSize(reinterpret_cast<tb::Handle>(rgn));
    if (size > 0 && AddDispData(r->list, reinterpret_cast<tb::Handle>(rgn), 0, size) != 0) {
      r->on = false;
    } else {
      r->rec.rgnSize = size;
    }
  }
  if (!kept) {
    tb::DisposeRgn(rgn);
    return;
  }
  gKeptRgnBusy = false;
  if (tb::GetHandleSize(reinterpret_cast<tb::Handle>(rgn)) > kKeptRgnCap) {
    tb::DisposeRgn(rgn);
    gKeptRgn = nullptr;
  }
}

// The hatch families of the fill record (the solid record of a dense hatch or the fill attribute).
void DrwVectorHatch(const FillPolygon& poly, int16_t fillInd, int16_t pen, int16_t width, bool solidFilling,
                    int16_t contourPen, const Coord* origin, double angle, FillRecord* r) {
  if (gDrawTarget() == kTargetNone) return;
  tb::Ptr rec = nullptr;
  if (solidFilling) {
    rec = NewSolidFillingRec(contourPen);
  } else if (AskAttrib(kAttrFill, fillInd, &rec) != 0) {
    rec = nullptr;
  }
  if (rec == nullptr) return;
  HatchFill fill;
  const bool ok = ReadHatchFill(rec, tb::GetPtrSize(rec), &fill);
  tb::DisposePtr(rec);
  if (!ok || !(fill.spacing > 0.0)) return;
  if (gRemoving() != 0) PenPatWhite();
  HatchOutput out;
  out.pen = pen;
  out.pixWidth = width;
  if (r != nullptr && r->on) {
    out.pixSegs = &r->segs;
    out.pixCount = &r->nSegs;
  }
  SetPenFore(pen);
  for (const HatchFamily& fam : fill.families) {
    if (gUserBreak()) break;
    if (!DrwHatchFamily(poly, fill, fam, origin, angle, 1.0, &out)) break;
  }
  if (out.interrupted) gDrawInterrupted() = 1;
  PenPatBlack();
}

// The pixels of a polygon's points (entry i for coords[i], entry 0 unused) in the current screen
// mapping. One buffer is kept from fill to fill; a fill drawn while another holds it (none does
// today) gets one of its own.
class FillPixels {
 public:
  FillPixels(const FillPolygon& poly, bool wanted) {
    if (!wanted || poly.nPoints < 1 || poly.coords == nullptr) return;
    std::vector<tb::Point>* buf = &own_;
    if (!gBusy) {
      gBusy = true;
      kept_ = true;
      buf = &Kept();
    }
    try {
      buf->resize(static_cast<size_t>(poly.nPoints) + 1);
    } catch (const std::bad_alloc&) {
      return;  // every user turns the points itself
    }
    toPix_ = CurPixMapper();
    tb::Point* out = buf->data();
    for (int32_t i = 1; i <= poly.nPoints; ++i) out[i] = toPix_.Pt(poly.coords[i]);
    data_ = out;
  }
  ~FillPixels() {
    if (!kept_) return;
    gBusy = false;
    // A buffer grown for a polygon of very many points is not kept for the next fill.
    if (Kept().capacity() > kKeptMax) std::vector<tb::Point>().swap(Kept());
  }
  FillPixels(const FillPixels&) = delete;
  FillPixels& operator=(const FillPixels&) = delete;
  // The pixels, or null when there are none or the screen mapping changed since they were made.
  const tb::Point* data() const {
    if (data_ == nullptr) return nullptr;
    const PixMapper now = CurPixMapper();
    return std::memcmp(&now.m, &toPix_.m, sizeof now.m) == 0 ? data_ : nullptr;
  }

 private:
  static std::vector<tb::Point>& Kept() {
    static std::vector<tb::Point> kept;
    return kept;
  }
  static constexpr size_t kKeptMax = 16 * 1024;
  static inline bool gBusy = false;
  std::vector<tb::Point> own_;
  PixMapper toPix_{};
  const tb::Point* data_ = nullptr;
  bool kept_ = false;
};

// Every edge of every contour drawn with the contour pen and line type (line records without records
// of their own); their pixel segments go to the fill's record.
// pix, when given, holds ctx.toPix.Pt(poly.coords[i]) for every point i.
void DrwFillContour(const FillPolygon& poly, int16_t pen, int16_t lineType, int16_t width, FillRecord* r,
                    const tb::Point* pix) {
  if (gDrawTarget() == kTargetNone) return;
  Line line{};
  const auto penByte = static_cast<uint8_t>(pen);
  std::memcpy(&line, &penByte, 1);  // the first byte of a record is its pen
  line.lineType = lineType;
  const LineRecCtx ctx = CurLineRecCtx();
  // The segments go to the record together after the contour (the vector keeps its room).
  static std::vector<int32_t> pairs;
  pairs.clear();
  const bool record = r != nullptr && r->on;
  // A solid contour drawn into a port (not plotted, not written to a file): what DrwLineRecIn does
  // for each edge of no record of its own, with the pen set once and each point in pixels once.
  // An edge whose ends leave the pixel limit goes through DrwLineRecIn.
  const DrawModes& modes = ctx.modes;
  const bool intoPort = modes.target != kTargetExport && modes.target != kTargetPagemonde &&
                        modes.target != kTargetNone && modes.target != kTargetLibPart && modes.target != kTargetQzl;
  if (intoPort && modes.plotting == 0 && (lineType <= 1 || modes.miniature != 0)) {
    if (modes.removing != 0) PenPatWhite();
    SetPenFore(penByte);  // the pen of the line records: their first byte
    // One-pixel edges go to the port together, in their order among the others.
    static std::vector<tb::Point> segs;
    segs.clear();
    auto flush = [] {
      if (!segs.empty()) tb::qdraw::LineSegments(segs.data(), static_cast<int32_t>(segs.size() / 2));
      segs.clear();
    };
    for (int32_t k = 1; k <= poly.nContours; ++k) {
      const int32_t first = poly.ends[k - 1] + 1;
      if (first + 1 > poly.ends[k]) continue;
      tb::Point a = pix != nullptr ? pix[first] : ctx.toPix.Pt(poly.coords[first]);
      for (int32_t i = first + 1; i <= poly.ends[k]; ++i) {
        const tb::Point b = pix != nullptr ? pix[i] : ctx.toPix.Pt(poly.coords[i]);
        if (InsidePixLimit(a, b)) {
          if (width <= 1) {
            segs.push_back(a);
            segs.push_back(b);
          } else {
            flush();
            DrwPenLine(width, a, b);
          }
          if (record) {
            int32_t va = 0, vb = 0;
            std::memcpy(&va, &a, 4);
            std::memcpy(&vb, &b, 4);
            pairs.push_back(va);
            pairs.push_back(vb);
          }
        } else {
          flush();
          line.beg = poly.coords[i - 1];
          line.end = poly.coords[i];
          DrwLineRecIn(ctx, &line, 0, false, width, nullptr);
          if (record) AddPixSeg(&pairs, poly.coords[i - 1], poly.coords[i]);
        }
        a = b;
      }
    }
    flush();
  } else {
  for (int32_t k = 1; k <= poly.nContours; ++k) {
    for (int32_t i = poly.ends[k - 1] + 2; i <= poly.ends[k]; ++i) {
      line.beg = poly.coords[i - 1];
      line.end = poly.coords[i];
      // The pixel ends the line was drawn from are those of the record when they lie within the
      // pixel limit (the same conversion); others are cut as the record's segments are.
      tb::Point ends[2]{};
      const bool haveEnds = DrwLineRecIn(ctx, &line, 0, false, width, record ? ends : nullptr);
      if (!record) continue;
      if (haveEnds && InsidePixLimit(ends[0], ends[1])) {
        int32_t va = 0, vb = 0;
        std::memcpy(&va, &ends[0], 4);
        std::memcpy(&vb, &ends[1], 4);
        pairs.push_back(va);
        pairs.push_back(vb);
      } else {
        AddPixSeg(&pairs, poly.coords[i - 1], poly.coords[i]);
      }
    }
  }
  }
  // The segments go to the record when its group is closed, from this vector (nothing draws another
  // fill's contour before then).
  if (record && !pairs.empty()) r->contourPairs = &pairs;
  PenPatBlack();
}

tb::RgnHandle GrownPolyRgn(const FillPolygon& poly, int16_t width) {
  tb::RgnHandle rgn = PolyToRgn(poly);
  if (rgn == nullptr) return nullptr;
  const auto d = static_cast<int16_t>(-2 - width / 2);
  tb::InsetRgn(rgn, d, d);
  return rgn;
}

}  // namespace

uint8_t FillRegionOpcode(uint8_t kind) {
  switch (kind) {
    case kFillKindWall: return kDispWallCutRgn;
    case kFillKindWall2: return kDispWall2CutRgn;
    case kFillKindColumn: return kDispColuCutRgn;
    case kFillKindSymbol: return kDispSymbFillRgn;
    case kFillKindRoom: return kDispRoomRgn;
    default: return kDispFillRgn;
  }
}

DispList& FillRegionList(uint8_t kind) {
  if (kind == kFillKindRoom) return gRoomDispList();
  return DispListOf(FillRegionOpcode(kind));
}

FillDisplayOptions& GetFillDisplayOptions() { return gFillOptions; }
void ResetFillDisplayOptions() { gFillOptions = FillDisplayOptions{}; }

void RegisterFillSnaps(const FillDesc& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                       int32_t elemIndex, uint8_t kind, const tb::Point* pix) {
  if (coords == nullptr || elemIndex <= 0 || !EndsFit(desc, ends, desc.nContours)) return;
  const uint8_t edgeKind = kind == kFillKindRoom ? 18 : 23;
  const bool removing = gRemoving() != 0;
  if (removing) ForgetSnapElemKind(SnapRef{edgeKind, 0, 0, elemIndex});
  const int32_t nArcs = arcs != nullptr ? std::max(desc.nArcs, 0) : 0;
  // Each point in pixels once: a point is the end of one edge and the start of the next. Points and
  // straight edges go to the grid in batches (an arc's edge after the straight ones before it).
  const PixMapper toPix = CurPixMapper();
  auto pixOf = [&](int32_t i) { return pix != nullptr ? pix[i] : toPix.Pt(coords[i]); };
  constexpr int32_t kBatch = 32;
  tb::Point pts[kBatch];
  SnapKey keys[kBatch];
  SnapSegIn segs[kBatch];
  int32_t nPts = 0, nSegs = 0;
  auto flushPts = [&] { AddSnapPoints(pts, keys, std::exchange(nPts, 0), elemIndex); };
  auto flushSegs = [&] { AddSnapSegments(segs, std::exchange(nSegs, 0)); };
  for (int32_t k = 1; k <= desc.nContours; ++k) {
    const int32_t first = ends[k - 1] + 1, last = ends[k];
    tb::Point here = first <= last ? pixOf(first) : tb::Point{};
    for (int32_t i = first; i <= last; ++i) {
      if (i > 32767) {
        flushPts();
        flushSegs();
        return;
      }
      const auto sub = static_cast<int16_t>(i);
      const tb::Point next = i < last ? pixOf(i + 1) : tb::Point{};
      const bool closing = i == last && i > first && coords[i].x == coords[first].x && coords[i].y == coords[first].y;
      if (!closing) {
        const SnapKey key{kind, 0, sub};
        if (removing) {
          RemoveSnapPoint(here, key, elemIndex);
        } else {
          pts[nPts] = here;
          keys[nPts] = key;
          if (++nPts == kBatch) flushPts();
        }
      }
      const tb::Point at = here;
      here = next;
      if (i == last || removing) continue;
      const SnapRef ref{edgeKind, 0, sub, elemIndex};
      const int32_t a = nArcs > 0 ? FindKeyInTable16(arcs, nArcs, i) : -1;
      Coord centre{};
      if (a >= 0 && CalcArcCenter(&coords[i], &coords[i + 1], arcs[a].arcAng, &centre)) {
        ElemEdge edge{};
        edge.centre = centre;
        edge.radius = std::hypot(coords[i].x - centre.x, coords[i].y - centre.y);
        const bool ccw = arcs[a].arcAng > 0.0;
        edge.begPt = ccw ? coords[i] : coords[i + 1];
        edge.endPt = ccw ? coords[i + 1] : coords[i];
        flushSegs();
        AddSnapArc(edge, ref);
      } else {
        segs[nSegs] = SnapSegIn{at, next, coords[i], coords[i + 1], ref};
        if (++nSegs == kBatch) flushSegs();
      }
    }
  }
  // What is left of both batches in one call (a small fill's points and edges all come here).
  AddSnapPointsAndSegments(pts, keys, std::exchange(nPts, 0), elemIndex, segs, std::exchange(nSegs, 0));
}

void DropKeptFillSegs() {
  if (!gKeptRgnBusy && gKeptRgn != nullptr) {
    tb::DisposeRgn(gKeptRgn);
    gKeptRgn = nullptr;
  }
  if (gKeptSegsBusy) return;
  tb::DisposeHandle(gKeptSegs);
  gKeptSegs = nullptr;
}

void DrwPolyFill(const FillDesc& desc, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                 const PolyFillArgs& args) {
  if (coords == nullptr || desc.nContours < 1 || !EndsFit(desc, ends, desc.nContours)) return;
  const int32_t nArcs = arcs != nullptr ? std::max(desc.nArcs, 0) : 0;
  const uint8_t target = gDrawTarget();
  int16_t fillInd = desc.fillInd;
  int16_t fillPen = desc.fillPen;

  // 1. The Pagemonde and QZL writers take the polygon as it is.
  if (target == kTargetPagemonde || target == kTargetQzl) {
    if (fillPen == kRGBFillPen) {
      tb::RGBColor rgb{};
      GetProgramPenColor(kRGBFillPen, &rgb);
      fillInd = GetSolidFillInd();
      if (fillInd == 0) fillInd = kFillBlack;
      fillPen = FindNearestMat(rgb);
    }
    if (target == kTargetPagemonde) {
      PolySubRec sub{};
      sub.poly = desc.poly;
      sub.pen = desc.contourPen;
      sub.pen2 = static_cast<uint8_t>(fillPen);
      sub.contourLineType = desc.contourLType;
      sub.fill = fillInd;
      sub.fillOrComp = fillInd;
      sub.pointCount = desc.nPoints;
      sub.contourCount = desc.nContours;
      sub.arcCount = nArcs;
      GetPagemondeSinks().pqPutPolyFill(&sub, coords, ends, arcs, args.exportFlag ? 1 : 0);
    } else {
      GetQzlSinks().qzlPutPolyFill(desc.contourPen, fillPen, desc.contourLType, fillInd, desc.nContours, coords, ends,
                                   nArcs, arcs);
    }
    return;
  }
  const FillDisplayOptions& opt = gFillOptions;
  const bool constrKind = IsConstrKind(args.kind);
  const bool plotting = gPlotPass() != 0;
  const bool screen = IsScreenTarget();
  const bool removing = gRemoving() != 0;

  // 2, 3. Orientation line and contour.
  bool orient = !args.noOrientLine && opt.orientLine != 0 && !constrKind && args.hatchOrigin != nullptr;
  if (fillPen == kRGBFillPen) orient = false;
  const bool contour = desc.contourPen != 0 && (!plotting || GetPlotSinks().activePen(desc.contourPen, 0.0));

  // 10. A miniature shows every fill in gray.
  if (gMiniature() != 0) fillInd = kFillGray;

  // 4. Pattern fill or vector hatch.
  enum class Mode { kNone, kPattern, kHatch };
  Mode mode = Mode::kNone;
  const int16_t choice = constrKind || args.constrFill ? opt.cutFillMode : opt.fillDisplay;
  if (choice == 2 && (fillPen != 0 || constrKind || args.constrFill)) mode = Mode::kPattern;
  if (choice == 3 && fillPen != 0) mode = Mode::kHatch;
  if (mode == Mode::kHatch && (fillInd == kFillGray || fillInd == kFillBlack)) mode = Mode::kPattern;
  if (target == kTargetNone && mode == Mode::kPattern) mode = Mode::kHatch;

  // 5. Arcs turned into points.
  tb::Handle flatPts = nullptr, flatEnds = nullptr;
  FillPolygon poly{coords, ends, desc.nPoints, desc.nContours};
  if (nArcs > 0) {
    int32_t n = 0;
    if (FlattenPolyArcs(desc, 0, true, false, coords, ends, arcs, &flatPts, &n, &flatEnds)) {
      tb::HLock(flatPts);
      tb::HLock(flatEnds);
      poly = FillPolygon{reinterpret_cast<const Coord*>(*flatPts), reinterpret_cast<const int32_t*>(*flatEnds), n,
                         desc.nContours};
    }
  }
  auto disposeFlat = [&]() {
    if (flatPts != nullptr) tb::DisposeHandle(flatPts);
    if (flatEnds != nullptr) tb::DisposeHandle(flatEnds);
  };

  bool black = false;
  bool solidFilling = false;
  bool exportSolid = false;
  if (plotting) {
    // 6. Plotting: bitmap patterns become plotter area fills or hatches.
    if (mode != Mode::kNone) {
      int16_t style = 0;
      if (fillPen == kRGBFillPen && mode == Mode::kPattern && GetPlotSinks().pltOptions(5)) {
        PlotPolyFill(poly, fillPen, 100);
        mode = Mode::kNone;
      } else if ((fillInd == kFillGray || fillInd == kFillBlack) && fillPen != kRGBFillPen) {
        mode = Mode::kPattern;
      } else if (SolidPat(fillInd, &style) && GetPlotSinks().pltOptions(5)) {
        PlotPolyFill(poly, fillPen, style);
        mode = Mode::kNone;
      } else {
        const int16_t density = TestHatchDensity(fillInd, 0.1001);
        if (density == 255 && GetPlotSinks().pltOptions(5)) {
          PlotPolyFill(poly, fillPen, 100);
          mode = Mode::kNone;
        } else {
          if (opt.transparentHatch == 0 && GetPlotSinks().pltOptions(14)) PlotPolyFill(poly, fillPen, 0);
          solidFilling = density == 255;
          mode = density != 0 && GetPlotSinks().activePen(fillPen, 0.0) ? Mode::kHatch : Mode::kNone;
        }
      }
    }
  } else {
    // 7. Screen and other targets.
    if ((target == kTargetExport || target == kTargetNone) && mode == Mode::kPattern) {
      if (target == kTargetExport && (fillInd == kFillGray || fillInd == kFillBlack)) exportSolid = true;
      mode = Mode::kHatch;
    }
    if (mode == Mode::kHatch && !exportSolid) {
      const double mmLen = CurDrawScale().factor;
      const double minSpacing = screen && mmLen > 0.0 ? std::fabs(WinScaleX()) / mmLen * 1.5 : 0.1001;
      const int16_t density = TestHatchDensity(fillInd, minSpacing);
      if (density == 255) {
        if (screen) {
          mode = Mode::kPattern;
          black = true;
        } else if (target == kTargetExport) {
          exportSolid = true;
        } else {
          solidFilling = true;
        }
      }
    }
  }
  if (gOpAborted() != 0) {
    disposeFlat();
    return;
  }

  // The pixels of the polygon's points, turned once for the region, the contour and the snap points
  // (each of which would otherwise turn them itself) while the screen mapping stays as it is.
  const FillPixels pixels(poly, !removing && !plotting && target != kTargetExport && target != kTargetNone);

  // 8. The region record.
  const uint8_t opcode = FillRegionOpcode(args.kind);
  FillRecord record;
  if (args.elemIndex != 0 && removing) {
    // 9. Removal: the records and the area go; nothing else is drawn.
    // Room regions live in the room list, which the removal reaches in the main list's place.
    DispList& own = FillRegionList(args.kind);
    const bool swapList = &own != &DispListOf(opcode);
    if (swapList) std::swap(own, DispListOf(opcode));
    RemoveDispRecs(opcode, args.elemIndex);
    if (swapList) std::swap(own, DispListOf(opcode));
    if (args.kind == kFillKindFill || args.kind == kFillKindRoom) {
      RegisterFillSnaps(desc, coords, ends, arcs, args.elemIndex, args.kind);
    }
    if (tb::RgnHandle rgn = GrownPolyRgn(poly, args.contourWidth)) {
      tb::InvalRgn(rgn);
      FillRgnWhite(rgn);
      tb::DisposeRgn(rgn);
    }
    if (orient && !args.noOrientLine2) {
      PenPatWhite();
      const Coord o = *args.hatchOrigin;
      const tb::Point a = CoordToPt(o);
      const tb::Point b = CoordToPt(Coord{o.x + std::cos(args.hatchAngle), o.y + std::sin(args.hatchAngle)});
      emu::MMoveTo(a.h, a.v);
      emu::MLineTo(b.h, b.v);
      DrwHotMark(a.h, a.v);
      PenPatBlack();
    }
    disposeFlat();
    return;
  }
  if (gRecording() != 0 && args.elemIndex != 0) {
    record.list = &FillRegionList(args.kind);
    DispRgnRec& rec = record.rec;
    rec.h.opcode = opcode;
    rec.h.pen = static_cast<uint8_t>(fillPen);
    rec.h.pen2 = desc.contourPen;
    rec.h.lineTypeInd = fillInd;
    rec.h.width = args.fillWidth;
    rec.h.key = args.elemIndex;
    rec.firstWidth = args.fillWidth;
    rec.secondWidth = args.contourWidth;
    rec.hasSecond = contour ? 1 : 0;
    rec.filled = mode == Mode::kPattern ? 1 : 0;
    rec.fillBlack = black ? 1 : 0;
    rec.noOrientLine = orient && !args.noOrientLine2 ? 0 : 1;
    if (fillPen == kRGBFillPen) {
      tb::RGBColor rgb{};
      GetProgramPenColor(kRGBFillPen, &rgb);
      const uint16_t c[3] = {rgb.red, rgb.green, rgb.blue};
      std::memcpy(&rec.orientFrom, c, sizeof c);
      rec.noOrientLine = 1;
    } else if (rec.noOrientLine == 0) {
      const Coord o = *args.hatchOrigin;
      rec.orientFrom = CoordToPt(o);
      rec.orientTo = CoordToPt(Coord{o.x + std::cos(args.hatchAngle), o.y + std::sin(args.hatchAngle)});
    }
    record.on = AddDispRec(record.list, &rec, sizeof rec, true) == 0;
    if (record.on) {
      record.offset = record.list->openGroup;
      // Only a hatch writes its segments into a handle.
      if (mode == Mode::kHatch) TakeFillSegs(&record);
    }
  }

  // 11. Only the area's invalidation: nothing reaches the port.
  tb::RgnHandle savedClip = nullptr;
  if (args.invalidate) SaveClipEmpty(&savedClip);

  // 12. The region fill, or the white background of a hatch on the screen.
  if (mode == Mode::kPattern) {
    FillPolyRegion(poly, fillInd, fillPen, black, false, &record, pixels.data());
  } else if (mode == Mode::kHatch && screen && !plotting && opt.transparentHatch == 0 && !exportSolid) {
    FillPolyRegion(poly, fillInd, fillPen, false, true, &record, pixels.data());
  }

  // 13. Hatch and contour records of the fill and room lists stay with their region.
  DispList* swapped = nullptr;
  if (record.list == &gFillDispList() || record.list == &gRoomDispList()) {
    swapped = record.list;
    std::swap(*swapped, gMainDispList());
  }
  const bool dxf = target == kTargetExport;
  // Set while the hatch's anonymous block is open and this drawer has to close it: without the
  // element bracket nobody else does, and every later primitive would stay inside it.
  bool anonOpen = false;
  // 14. The hatch.
  if (mode == Mode::kHatch) {
    if (dxf && exportSolid) {
      GetDxfSinks().dxfSolidPoly(fillPen, poly.nContours, poly.coords, poly.ends);
    } else {
      if (dxf) {
        GetDxfSinks().dxfNewFillBlock();
        anonOpen = GetDxfSinks().dxfElemBracket() == 0;
      }
      DrwVectorHatch(poly, fillInd, fillPen, args.fillWidth, solidFilling, desc.contourPen, args.hatchOrigin,
                     args.hatchAngle, &record);
    }
    if (dxf && GetDxfSinks().dxfElemBracket() != 0 && args.exportFlag) {
      GetDxfSinks().endExpElem();
      GetDxfSinks().begExpElem(false, false);
    }
  }
  const int32_t hatchSegs = record.nSegs;
  record.contourPairs = nullptr;
  // 15. The contour.
  if (contour) {
    if (dxf) {
      if (nArcs > 0 && flatPts == nullptr) {
        GetDxfSinks().dxfPolyArcs(desc.contourPen, desc.contourLType, desc.nContours, coords, ends, nArcs, arcs);
      } else {
        GetDxfSinks().dxfPoly(desc.contourPen, desc.contourLType, poly.nContours, poly.coords, poly.ends);
      }
    } else {
      DrwFillContour(poly, desc.contourPen, desc.contourLType, args.contourWidth, &record, pixels.data());
    }
  }
  if (dxf && GetDxfSinks().dxfElemBracket() != 0 && !args.exportFlag) GetDxfSinks().endExpElem();
  if (anonOpen) GetDxfSinks().endExpElem();
  SetPenFore(fillPen);
  if (swapped != nullptr) std::swap(*swapped, gMainDispList());

  // 16. The area invalidated.
  if (args.invalidate) {
    tb::RgnHandle rgn = contour ? GrownPolyRgn(poly, args.contourWidth) : PolyToRgn(poly);
    if (rgn != nullptr) {
      tb::InvalRgn(rgn);
      tb::DisposeRgn(rgn);
    }
    RestoreClip(&savedClip, nullptr);
  }

  // 17. The orientation line with its hotspot mark.
  if (orient && !args.noOrientLine2 && gPrinting() == 0 && !plotting && target != kTargetExport &&
      target != kTargetNone && !args.invalidate) {
    const Coord o = *args.hatchOrigin;
    const tb::Point a = CoordToPt(o);
    const tb::Point b = CoordToPt(Coord{o.x + std::cos(args.hatchAngle), o.y + std::sin(args.hatchAngle)});
    SetPenFore(fillPen);
    emu::MMoveTo(a.h, a.v);
    emu::MLineTo(b.h, b.v);
    DrwHotMark(a.h, a.v);
  }

  // 18. Snap points.
  if (gRecording() != 0 && (args.kind == kFillKindFill || args.kind == kFillKindRoom)) {
    RegisterFillSnaps(desc, coords, ends, arcs, args.elemIndex, args.kind,
                      poly.coords == coords ? pixels.data() : nullptr);
  }

  // 19. The segments follow the region; the group is closed.
  if (record.on && record.offset >= 0) {
    if (record.segs != nullptr && record.nSegs > 0) {
      if (AddDispData(record.list, record.segs, 0, record.nSegs * 8) != 0) record.nSegs = 0;
    }
    int32_t contourSegs = 0;
    if (record.contourPairs != nullptr && record.nSegs == hatchSegs) {
      const std::vector<int32_t>& pairs = *record.contourPairs;
      // More pairs than a record can hold are left out, as a full memory leaves them.
      const int64_t bytes = static_cast<int64_t>(pairs.size()) * 4;
      if (bytes <= 0x7FFFFFFF - record.list->used &&
          AddDispRec(record.list, pairs.data(), static_cast<int32_t>(bytes), false) == 0) {
        contourSegs = static_cast<int32_t>(pairs.size() / 2);
      }
    }
    record.rec.firstCount = record.nSegs;
    record.rec.secondCount = contourSegs;
    CloseDispGroup(record.list, &record.rec, sizeof record.rec, record.offset);
  }
  ReleaseFillSegs(&record);
  disposeFlat();
}
