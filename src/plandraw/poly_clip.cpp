#include "plandraw/poly_clip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/pix_mapper.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

constexpr double kScanTol = 0.0001;
constexpr double kMinLineSpacing = 1e-9;
// A dash pattern with more periods than this along one inside piece is drawn as a solid line: its
// dashes are far below anything visible, and walking them would stall the drawing.
constexpr double kMaxDashPeriods = 1e6;

Coord At(tb::Handle h, int32_t i) {
  Coord c{};
  std::memcpy(&c, *h + static_cast<ptrdiff_t>(i) * 16, 16);
  return c;
}

bool OnScreenTarget() { return IsScreenTarget() && gPlotPass() == 0; }

// Clip edge tests: strictly inside, strictly outside.
bool StrictIn(const Coord& p, int16_t edge, double v) {
  switch (edge) {
    case 0: return p.x < v;
    case 1: return p.x > v;
    case 2: return p.y < v;
    default: return p.y > v;
  }
}
bool StrictOut(const Coord& p, int16_t edge, double v) {
  switch (edge) {
    case 0: return p.x > v;
    case 1: return p.x < v;
    case 2: return p.y > v;
    default: return p.y < v;
  }
}

// The crossing of segment a-b with the edge line, exact on the edge's coordinate.
Coord EdgeCross(const Coord& a, const Coord& b, int16_t edge, double v) {
  if (edge <= 1) return Coord{v, a.y + (b.y - a.y) / (b.x - a.x) * (v - a.x)};
  return Coord{a.x + (b.x - a.x) / (b.y - a.y) * (v - a.y), v};
}

// Draws one hatch piece as a line record of the hatch's pen and line type (or appends it in collect
// mode); false when a break stopped the drawing.
bool EmitHatchPiece(Coord a, Coord b, HatchOutput* out) {
  if (out == nullptr) return true;
  if (out->collect) {
    if (out->segList != nullptr && out->segCount != nullptr) AddSegToList(out->segList, out->segCount, a, b);
  } else {
    Line line{};
    const auto penByte = static_cast<uint8_t>(out->pen);
    std::memcpy(&line, &penByte, 1);  // the first byte of a record is its pen
    line.beg = a;
    line.end = b;
    line.lineType = out->lineType;
    DrwLineRec(&line, 0, false, out->pixWidth);
    if (out->pixSegs != nullptr && out->pixCount != nullptr) {
      tb::Point qa = CoordToPt(a), qb = CoordToPt(b);
      if (!ClipSegToWinRect(&a, &b, &qa, &qb)) {
        int32_t pair[2];
        std::memcpy(&pair[0], &qa, 4);
        std::memcpy(&pair[1], &qb, 4);
        AddPairToHdl(out->pixSegs, out->pixCount, pair[0], pair[1]);
      }
    }
  }
  if (out->poll && PollUserBreak()) {
    out->interrupted = true;
    return false;
  }
  return true;
}

// The inside piece x1..x2 of the scan line at frame height y, with the family's dash pattern.
bool DrawHatchPiece(double x1, double x2, double y, const HatchFamily& fam, double unit, Coord origin, double c,
                    double s, HatchOutput* out) {
  auto toPlan = [&](double x) { return Coord{origin.x + x * c - y * s, origin.y + x * s + y * c}; };
  const size_t nParts = fam.parts.size();
  double period = 0.0;
  for (double p : fam.parts) period += p;
  period *= unit;
  const bool solid = nParts <= 1 || !(period > kMinLineSpacing) || !std::isfinite(period) ||
                     (x2 - x1) / period > kMaxDashPeriods;
  if (solid) {
    if (x2 - x1 > kScanTol) return EmitHatchPiece(toPlan(x1), toPlan(x2), out);
    return true;
  }
  const double sd = std::sin(fam.dir), cd = std::cos(fam.dir);
  double phase = (fam.offY * sd + fam.offX * cd) * unit;
  phase -= std::floor(phase / period) * period;
  double pos = (std::floor(x1 / period) - 2.0) * period + phase;
  for (;;) {
    for (size_t k = 0; k < nParts; ++k) {
      if (pos >= x2) return true;
      const double len = fam.parts[k] * unit;
      if (k % 2 == 0 && pos + len > x1) {
        const double a = std::max(pos, x1), b = std::min(pos + len, x2);
        if (len < kScanTol) {
          if (!EmitHatchPiece(toPlan(a), toPlan(a), out)) return false;
        } else if (b - a > kScanTol) {
          if (!EmitHatchPiece(toPlan(a), toPlan(b), out)) return false;
        }
      }
      pos += len;
    }
  }
}

}  // namespace

bool IsFillPolygonSound(const FillPolygon& poly) {
  if (poly.coords == nullptr || poly.ends == nullptr || poly.nContours < 0 || poly.nPoints < 0) return false;
  if (poly.ends[0] != 0) return false;
  for (int32_t k = 1; k <= poly.nContours; ++k) {
    if (poly.ends[k] < poly.ends[k - 1] || poly.ends[k] > poly.nPoints) return false;
  }
  return true;
}

// ---- Clipping -------------------------------------------------------------------------------------

void ClipPolyEdge(std::vector<Coord>& pts, int16_t edge, double value) {
  const size_t n = pts.size();
  if (n < 2) return;
  // Nothing beyond the edge and the first point inside: the walk below would copy the points as
  // they are.
  if (StrictIn(pts[0], edge, value) &&
      std::none_of(pts.begin(), pts.end(), [&](const Coord& p) { return StrictOut(p, edge, value); })) {
    return;
  }
  size_t start = n;
  for (size_t i = 0; i < n; ++i) {
    if (StrictIn(pts[i], edge, value)) {
      start = i;
      break;
    }
  }
  if (start == n) {
    pts.clear();
    return;
  }
  std::vector<Coord> out;
  out.reserve(n + 4);
  out.push_back(pts[start]);
  size_t prev = start;
  size_t i = (start + 1) % n;
  while (i != start) {
    const Coord& p = pts[i];
    if (!StrictOut(p, edge, value)) {
      out.push_back(p);
      prev = i;
      i = (i + 1) % n;
      continue;
    }
    out.push_back(EdgeCross(pts[prev], p, edge, value));
    size_t j = i;
    while (!StrictIn(pts[(j + 1) % n], edge, value)) j = (j + 1) % n;
    const size_t next = (j + 1) % n;
    out.push_back(EdgeCross(pts[j], pts[next], edge, value));
    i = next;
  }
  pts.swap(out);
}

void ClipPolyToRect(int32_t* lastInd, tb::Handle coords, const Box* box) {
  if (lastInd == nullptr || coords == nullptr || *coords == nullptr || box == nullptr) return;
  const int32_t last = *lastInd;
  if (last < 1) return;
  if (static_cast<int64_t>(tb::GetHandleSize(coords)) < (static_cast<int64_t>(last) + 1) * 16) return;
  std::vector<Coord> pts(static_cast<size_t>(last) + 1);
  for (int32_t i = 0; i <= last; ++i) pts[static_cast<size_t>(i)] = At(coords, i);
  const double values[4] = {box->xMax, box->xMin, box->yMax, box->yMin};
  bool emptied = false;
  for (int16_t edge = 0; edge < 4 && !emptied; ++edge) {
    ClipPolyEdge(pts, edge, values[edge]);
    emptied = pts.empty();
  }
  if (emptied) {
    *lastInd = 0;
    return;
  }
  const auto bytes = static_cast<int64_t>(pts.size()) * 16;
  if (bytes > INT32_MAX) return;
  tb::SetHandleSize(coords, static_cast<tb::Size>(bytes));
  if (tb::MemError() != tb::noErr) return;
  std::memcpy(*coords, pts.data(), static_cast<size_t>(bytes));
  *lastInd = static_cast<int32_t>(pts.size()) - 1;
}

// ---- Fill records ---------------------------------------------------------------------------------

bool ReadHatchFill(const void* rec, int32_t size, HatchFill* out) {
  if (out == nullptr) return false;
  out->families.clear();
  out->flags = 0;
  out->spacing = 0.0;
  out->angle = 0.0;
  if (rec == nullptr || size < static_cast<int32_t>(sizeof(FillRec))) return false;
  const auto* bytes = static_cast<const char*>(rec);
  FillRec head{};
  std::memcpy(&head, bytes, sizeof head);
  const int64_t avail = std::min<int64_t>(size, head.head.length);
  if (avail < static_cast<int64_t>(sizeof(FillRec)) || head.hLineNumb < 0) return false;
  if (!std::isfinite(head.hSpac) || !std::isfinite(head.hAngle)) return false;
  std::vector<HatchFamily> families;
  families.reserve(static_cast<size_t>(head.hLineNumb));
  int64_t off = sizeof(FillRec);
  for (int16_t f = 0; f < head.hLineNumb; ++f) {
    if (off + static_cast<int64_t>(sizeof(HatchLine)) > avail) return false;
    HatchLine line{};
    std::memcpy(&line, bytes + off, sizeof line);
    off += sizeof(HatchLine);
    if (line.lPartNumb < 0 || off + static_cast<int64_t>(line.lPartNumb) * 8 > avail) return false;
    if (!std::isfinite(line.lFreq) || !std::isfinite(line.lDir) || !std::isfinite(line.lOffsetX) ||
        !std::isfinite(line.lOffsetY)) {
      return false;
    }
    HatchFamily fam{line.lFreq, line.lDir, line.lOffsetX, line.lOffsetY, {}};
    fam.parts.resize(static_cast<size_t>(line.lPartNumb));
    for (int16_t p = 0; p < line.lPartNumb; ++p) {
      double len = 0.0;
      std::memcpy(&len, bytes + off, 8);
      off += 8;
      if (!std::isfinite(len) || len < 0.0) return false;
      fam.parts[static_cast<size_t>(p)] = len;
    }
    families.push_back(std::move(fam));
  }
  out->flags = head.head.flags;
  out->spacing = head.hSpac;
  out->angle = head.hAngle;
  out->families.swap(families);
  return true;
}

tb::OSErr AddSegToList(tb::Handle* list, int32_t* count, Coord a, Coord b) {
  if (list == nullptr || count == nullptr || *count < 0) return tb::paramErr;
  const int64_t need = (static_cast<int64_t>(*count) + 1) * 32;
  if (*list == nullptr) {
    *list = tb::NewHandle(100 * 32);
    if (*list == nullptr) return tb::MemError() != tb::noErr ? tb::MemError() : tb::memFullErr;
  }
  const int64_t have = tb::GetHandleSize(*list);
  if (have - need < 9 * 32) {
    const int64_t grown = have + 100 * 32;
    if (grown > INT32_MAX) return tb::memFullErr;
    tb::SetHandleSize(*list, static_cast<tb::Size>(grown));
    const tb::OSErr err = tb::MemError();
    if (err != tb::noErr) return err;
  }
  const LineSeg seg{a, b};
  std::memcpy(**list + static_cast<ptrdiff_t>(*count) * 32, &seg, 32);
  ++*count;
  return tb::noErr;
}

// ---- Hatch lines ----------------------------------------------------------------------------------

int32_t DrwHatchScanLine(const FillPolygon& framePoly, double y, const HatchFamily* family, double unit,
                         Coord origin, double cosT, double sinT, HatchOutput* out) {
  if (!IsFillPolygonSound(framePoly) || !std::isfinite(y)) return 0;
  std::vector<double> xs;
  const Coord* p = framePoly.coords;
  auto dirOf = [](const Coord& a, const Coord& b) { return b.y > a.y ? 1 : (b.y < a.y ? -1 : 0); };
  for (int32_t k = 1; k <= framePoly.nContours; ++k) {
    const int32_t first = framePoly.ends[k - 1] + 1, last = framePoly.ends[k];
    if (last - first < 1) continue;
    // The ring of edges: first..last, closed back to first when the contour does not repeat it.
    const bool closed = p[last].x == p[first].x && p[last].y == p[first].y;
    const int32_t nEdges = closed ? last - first : last - first + 1;
    auto edgeBeg = [&](int32_t e) { return p[first + e]; };
    auto edgeEnd = [&](int32_t e) { return e + 1 <= last - first ? p[first + e + 1] : p[first]; };
    // The direction before the first edge: that of the ring's last edge that is not horizontal.
    int prevDir = 0;
    for (int32_t e = nEdges - 1; e >= 0 && prevDir == 0; --e) prevDir = dirOf(edgeBeg(e), edgeEnd(e));
    if (prevDir == 0) continue;  // a flat contour encloses nothing
    for (int32_t e = 0; e < nEdges; ++e) {
      const Coord a = edgeBeg(e), b = edgeEnd(e);
      const int dir = dirOf(a, b);
      if (dir == 0) continue;  // horizontal: it keeps the direction before it
      const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (lo <= y + kScanTol && hi >= y - kScanTol) {
        if (a.y == y) {
          // A vertex on the line counts once where the contour passes through it, never where it turns.
          if (dir == prevDir) xs.push_back(a.x);
        } else if (lo < y && y < hi) {
          xs.push_back(hi - lo < kScanTol ? a.x : a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
        }
      }
      prevDir = dir;
    }
  }
  std::sort(xs.begin(), xs.end());
  const auto nCross = static_cast<int32_t>(xs.size());
  if (out != nullptr) {
    for (size_t i = 0; i + 1 < xs.size(); i += 2) out->lengthSum += xs[i + 1] - xs[i];
  }
  if (family == nullptr || out == nullptr) return nCross;
  for (size_t i = 0; i + 1 < xs.size(); i += 2) {
    if (!DrawHatchPiece(xs[i], xs[i + 1], y, *family, unit, origin, cosT, sinT, out)) {
      out->interrupted = true;
      return nCross;
    }
  }
  return nCross;
}

bool DrwHatchFamily(const FillPolygon& poly, const HatchFill& fill, const HatchFamily& family, const Coord* origin,
                    double extraAngle, double scale, HatchOutput* out) {
  if (!IsFillPolygonSound(poly) || out == nullptr) return true;
  double theta = fill.angle + family.dir + extraAngle;
  if (!std::isfinite(theta)) return true;
  if (std::fabs(theta) < 0.0001) theta = 0.0;
  const Coord org = origin != nullptr ? *origin : Coord{0.0, 0.0};
  const double unitFactor = (fill.flags & 1) != 0 ? 1.0 : static_cast<double>(CurDrawScale().denom);
  const double h = fill.spacing * unitFactor * scale;
  const double m = h * family.freq;
  // A spacing not above 1e-9 (or no number) would walk the lines without end: nothing is drawn.
  if (!std::isfinite(m) || !(m > kMinLineSpacing) || !std::isfinite(h)) return true;
  const double sd = std::sin(family.dir), cd = std::cos(family.dir);
  const double u = (family.offY * cd - family.offX * sd) * h;
  const double phase = u - std::floor(u / m) * m;
  if (OnScreenTarget() && !out->collect) {
    const double pix = WinScaleX();
    if (pix > 0.0 && m / pix < 1.5) {
      FillPolySolid(poly, out->pen);
      return true;
    }
  }
  const double c = std::cos(theta), s = std::sin(theta);
  std::vector<Coord> frame(static_cast<size_t>(poly.nPoints) + 1, Coord{0.0, 0.0});
  double yMin = 0.0, yMax = 0.0;
  bool any = false;
  for (int32_t i = 1; i <= poly.nPoints; ++i) {
    const double dx = poly.coords[i].x - org.x, dy = poly.coords[i].y - org.y;
    const Coord f{dx * c + dy * s, -dx * s + dy * c};
    frame[static_cast<size_t>(i)] = f;
    if (!any) {
      yMin = yMax = f.y;
      any = true;
    } else {
      yMin = std::min(yMin, f.y);
      yMax = std::max(yMax, f.y);
    }
  }
  if (!any || !std::isfinite(yMin) || !std::isfinite(yMax)) return true;
  const FillPolygon framePoly{frame.data(), poly.ends, poly.nPoints, poly.nContours};
  const int64_t from = static_cast<int64_t>(RoundL(yMin / m)) - 1;
  const int64_t to = static_cast<int64_t>(RoundL(yMax / m)) + 1;
  for (int64_t i = from; i <= to; ++i) {
    if (gUserBreak()) return false;
    DrwHatchScanLine(framePoly, static_cast<double>(i) * m + phase, &family, h, org, c, s, out);
    if (out->interrupted) return false;
  }
  return true;
}

// ---- Regions --------------------------------------------------------------------------------------

namespace {

// The port records the region's lines with the standard line procedure and nothing else records
// them: the region of a rectangular path can then be set without recording it.
bool PlainRegionPort(tb::GrafPtr port) {
  return port != nullptr && port->rgnSave == nullptr && port->polySave == nullptr &&
         (port->grafProcs == nullptr || port->grafProcs->lineProc == tb::StdLine);
}

// The pixel rectangle of a closed path when the path is one: after repeated points are dropped
// (their edges are empty), four corners joined by horizontal and vertical edges in turn. The
// even-odd fill of such a path covers exactly the rectangle's pixels.
bool PathRect(const tb::Point* path, size_t count, tb::Rect* rect) {
  tb::Point c[5];
  int n = 0;
  for (size_t i = 0; i < count; ++i) {
    const tb::Point& p = path[i];
    if (n > 0 && p.h == c[n - 1].h && p.v == c[n - 1].v) continue;
    if (n == 5) return false;
    c[n++] = p;
  }
  // The path is closed: its last point is its first.
  if (n > 1 && c[n - 1].h == c[0].h && c[n - 1].v == c[0].v) --n;
  if (n != 4) return false;
  const bool firstFlat = c[0].v == c[1].v;
  for (int i = 0; i < 4; ++i) {
    const tb::Point& a = c[i];
    const tb::Point& b = c[(i + 1) % 4];
    const bool flat = (i % 2 == 0) == firstFlat;
    if (flat ? a.v != b.v : a.h != b.h) return false;
  }
  *rect = tb::Rect{std::min(c[0].v, c[2].v), std::min(c[0].h, c[2].h), std::max(c[0].v, c[2].v),
                   std::max(c[0].h, c[2].h)};
  return true;
}

// PathRect of a closed path of four points (the first again after them), in a few tests: four
// corners with no point repeated next to itself joined by level and upright edges in turn. A path
// with a point repeated goes to PathRect, which drops such points first.
bool FourCornerRect(const tb::Point* c, tb::Rect* rect) {
  auto same = [](tb::Point a, tb::Point b) { return a.h == b.h && a.v == b.v; };
  if (same(c[0], c[1]) || same(c[1], c[2]) || same(c[2], c[3]) || same(c[3], c[0])) return PathRect(c, 5, rect);
  const bool levelFirst = c[0].v == c[1].v && c[1].h == c[2].h && c[2].v == c[3].v && c[3].h == c[0].h;
  const bool uprightFirst = c[0].h == c[1].h && c[1].v == c[2].v && c[2].h == c[3].h && c[3].v == c[0].v;
  if (!levelFirst && !uprightFirst) return false;
  *rect = tb::Rect{std::min(c[0].v, c[2].v), std::min(c[0].h, c[2].h), std::max(c[0].v, c[2].v),
                   std::max(c[0].h, c[2].h)};
  return true;
}

}  // namespace

tb::RgnHandle PolyToRgn(const FillPolygon& poly) {
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) return nullptr;
  PolyToRgnIn(poly, rgn);
  return rgn;
}

void PolyToRgnIn(const FillPolygon& poly, tb::RgnHandle rgn) { PolyToRgnIn(poly, rgn, nullptr); }

void PolyToRgnIn(const FillPolygon& poly, tb::RgnHandle rgn, const tb::Point* pix) {
  if (rgn == nullptr) return;
  if (!IsFillPolygonSound(poly)) {
    tb::SetEmptyRgn(rgn);
    return;
  }
  // Each contour is clipped to the visible box grown by a few pixels, so that the region keeps its
  // edges along the box and every pixel position fits the 16-bit plane.
  Box view = GetVisibleModelBox();
  const double grow = 4.0 * std::fabs(WinScaleX());
  view.xMin -= grow;
  view.yMin -= grow;
  view.xMax += grow;
  view.yMax += grow;
  // One contour of a few points wholly inside the box, its pixels given: when they make a rectangle,
  // the region below is that rectangle, set without building the paths.
  if (pix != nullptr && poly.nContours == 1) {
    const int32_t first = poly.ends[0] + 1, last = poly.ends[1];
    int32_t end = last;
    if (end > first && poly.coords[end].x == poly.coords[first].x && poly.coords[end].y == poly.coords[first].y) --end;
    constexpr int32_t kFew = 8;
    bool inside = end > first && end - first + 1 < kFew;
    for (int32_t i = first; i <= end && inside; ++i) {
      const Coord& c = poly.coords[i];
      inside = c.x < view.xMax && c.x > view.xMin && c.y < view.yMax && c.y > view.yMin;
    }
    if (inside) {
      tb::Point ring[kFew];
      const auto n = static_cast<size_t>(end - first + 1);
      std::copy(pix + first, pix + end + 1, ring);
      ring[n] = ring[0];
      tb::GrafPtr port = nullptr;
      tb::GetPort(&port);
      tb::Rect rect{};
      if (PlainRegionPort(port) && (n == 4 ? FourCornerRect(ring, &rect) : PathRect(ring, n + 1, &rect))) {
        tb::SetRectRgn(rgn, rect.left, rect.top, rect.right, rect.bottom);
        emu::MMoveTo(ring[0].h, ring[0].v);
        return;
      }
    }
  }
  // The pixel paths of the contours, each closed back to its first point; the vectors keep their
  // room from one fill to the next.
  static std::vector<tb::Point> path;
  static std::vector<size_t> starts;
  static std::vector<Coord> pts;
  path.clear();
  starts.clear();
  for (int32_t k = 1; k <= poly.nContours; ++k) {
    const int32_t first = poly.ends[k - 1] + 1, last = poly.ends[k];
    if (last < first) {
      Beep(1);
      break;
    }
    // A contour wholly inside the box (every point strictly, as most fills of a view are) is what
    // the clipping would leave as it is.
    int32_t end = last;
    if (end > first && poly.coords[end].x == poly.coords[first].x && poly.coords[end].y == poly.coords[first].y) --end;
    bool inside = end > first;
    for (int32_t i = first; i <= end && inside; ++i) {
      const Coord& c = poly.coords[i];
      inside = c.x < view.xMax && c.x > view.xMin && c.y < view.yMax && c.y > view.yMin;
    }
    if (inside) {
      starts.push_back(path.size());
      if (pix != nullptr) {
        path.insert(path.end(), pix + first, pix + end + 1);
      } else {
        const PixMapper toPix = CurPixMapper();
        for (int32_t i = first; i <= end; ++i) path.push_back(toPix.Pt(poly.coords[i]));
      }
      path.push_back(path[starts.back()]);
      continue;
    }
    pts.assign(poly.coords + first, poly.coords + last + 1);
    if (pts.size() > 1 && pts.back().x == pts.front().x && pts.back().y == pts.front().y) pts.pop_back();
    const double values[4] = {view.xMax, view.xMin, view.yMax, view.yMin};
    for (int16_t edge = 0; edge < 4 && pts.size() > 1; ++edge) ClipPolyEdge(pts, edge, values[edge]);
    if (pts.size() < 2) continue;
    starts.push_back(path.size());
    for (const Coord& c : pts) path.push_back(CoordToPt(c));
    path.push_back(path[starts.back()]);
  }
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  tb::Rect rect{};
  if (starts.size() == 1 && PlainRegionPort(port) && PathRect(path.data(), path.size(), &rect)) {
    // A rectangle: the region the recorded path would give, and the pen where the path leaves it.
    tb::SetRectRgn(rgn, rect.left, rect.top, rect.right, rect.bottom);
    emu::MMoveTo(path.front().h, path.front().v);
    return;
  }
  // Empty first: a region that could not be stored is left empty, not as rgn held it before.
  tb::SetEmptyRgn(rgn);
  tb::OpenRgn();
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : path.size();
    emu::MMoveTo(path[starts[k]].h, path[starts[k]].v);
    for (size_t i = starts[k] + 1; i < end; ++i) emu::MLineTo(path[i].h, path[i].v);
  }
  tb::CloseRgn(rgn);
}

void FillPolySolid(const FillPolygon& poly, int16_t pen) {
  tb::RgnHandle rgn = PolyToRgn(poly);
  if (rgn == nullptr) return;
  SetPenFore(pen);
  tb::Pattern black{};
  std::memset(black.pat, 0xFF, sizeof black.pat);
  emu::MFillRgn(rgn, &black);
  tb::DisposeRgn(rgn);
}

// ---- Plotter ---------------------------------------------------------------------------------------

bool PlotFilledPoly(int32_t nContours, const Coord* coords, const int32_t* ends) {
  if (nContours < 1 || coords == nullptr || ends == nullptr || ends[0] != 0) return true;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] < ends[k - 1]) return true;
  }
  const int64_t n = ends[nContours];
  if ((n + 1) * 16 > INT32_MAX || (static_cast<int64_t>(nContours) + 1) * 4 > INT32_MAX) return true;
  tb::Handle pts = tb::NewHandle(static_cast<tb::Size>((n + 1) * 16));
  tb::Handle endH = pts != nullptr ? tb::NewHandle(static_cast<tb::Size>((nContours + 1) * 4)) : nullptr;
  bool ok = true;
  if (pts != nullptr && endH != nullptr) {
    std::memcpy(*pts, coords, static_cast<size_t>(n + 1) * 16);
    std::memcpy(*endH, ends, static_cast<size_t>(nContours + 1) * 4);
    if (GetPlotSinks().activePen(124, 0.0) && GetPlotSinks().plotPolygon(nContours, pts, endH, 100) != 0) {
      gOpAborted() = 1;
      ok = false;
    }
  }
  if (pts != nullptr) tb::DisposeHandle(pts);
  if (endH != nullptr) tb::DisposeHandle(endH);
  return ok;
}

// ---- Text frames ----------------------------------------------------------------------------------

tb::PolyHandle TextFramePoly(const char* text, int16_t length, tb::Point origin, double cosA, double sinA) {
  const double w = text != nullptr && length > 0 ? tb::TextWidth(text, 0, length) : 0.0;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  const double h = port != nullptr ? port->txSize : 0.0;
  auto off = [](double v) { return static_cast<int32_t>(RoundL(v)); };
  const int32_t x0 = origin.h, y0 = origin.v;
  const int32_t x1 = x0 + off(w * cosA), y1 = y0 + off(-w * sinA);
  const int32_t x2 = x1 + off(-h * sinA), y2 = y1 + off(-h * cosA);
  const int32_t x3 = x2 - off(w * cosA), y3 = y2 - off(-w * sinA);
  tb::PolyHandle poly = tb::OpenPoly();
  if (poly == nullptr) return nullptr;
  auto clampPix = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
  tb::MoveTo(clampPix(x0), clampPix(y0));
  tb::LineTo(clampPix(x1), clampPix(y1));
  tb::LineTo(clampPix(x2), clampPix(y2));
  tb::LineTo(clampPix(x3), clampPix(y3));
  tb::LineTo(clampPix(x0), clampPix(y0));
  tb::ClosePoly();
  return poly;
}
