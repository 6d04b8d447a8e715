#include "walls/wall_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "geom/wall_geometry.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/symbol_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "tools/snap_grid.h"
#include "walls/wall_geom_work.h"

namespace {

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= GetElemCount(type, nullptr, false); }

bool DrawsIntoPort() { return IsScreenTarget() || gDrawTarget() == kTargetLtSample; }

// One pixel segment, drawn as the display list replays the segments of its line records.
void PixSeg(int16_t width, tb::Point a, tb::Point b) {
  if (width <= 1) {
    tb::MoveTo(a.h, a.v);
    tb::LineTo(b.h, b.v);
  } else {
    DrwPenLine(width, a, b);
  }
}

using SegList = std::vector<std::pair<Coord, Coord>>;

// The arc from `from` about centre by sweep as segments.
void ArcSegs(SegList* segs, Coord centre, Coord from, double sweep) {
  tb::Handle pts = nullptr;
  int32_t n = 0;
  if (ArcToCoords(centre, from, sweep, &pts, &n, WinScaleX()) == 0 && pts != nullptr) {
    for (int32_t i = 1; i < n; ++i) {
      Coord a, b;
      std::memcpy(&a, *pts + static_cast<int64_t>(i - 1) * 16, 16);
      std::memcpy(&b, *pts + static_cast<int64_t>(i) * 16, 16);
      segs->emplace_back(a, b);
    }
  }
  if (pts != nullptr) DisposeHdl(pts);
}

// The model points of the band's outline as closed rings of segments: straight walls the four
// edges, curved ones the two face arcs (as point lists) and the two end lines.
SegList BandSegments(const Wall& wall, const Coord c[5]) {
  SegList segs;
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    for (int i = 1; i <= 4; ++i) segs.emplace_back(c[i], c[i % 4 + 1]);
    return segs;
  }
  // Both faces share the centre of the reference arc: the centre is where the perpendicular
  // bisector of the first face's chord meets that of the second face's.
  const Coord m1{(c[1].x + c[2].x) / 2.0, (c[1].y + c[2].y) / 2.0};
  const double dx = c[2].x - c[1].x, dy = c[2].y - c[1].y;
  const double chord = std::hypot(dx, dy);
  const double half = wall.arcAngle / 2.0;
  Coord centre = m1;
  if (chord > 0.0) {
    // Distance from the chord's middle to the centre, towards the left of the chord for a
    // counter-clockwise arc.
    const double h = chord / 2.0 / std::tan(half);
    centre = Coord{m1.x - dy / chord * h, m1.y + dx / chord * h};
  }
  ArcSegs(&segs, centre, c[1], wall.arcAngle);
  segs.emplace_back(c[2], c[3]);
  ArcSegs(&segs, centre, c[3], -wall.arcAngle);
  segs.emplace_back(c[4], c[1]);
  return segs;
}

// The lines of the loaded wall from its end resolution: each face between its fitted corners with
// the gaps that joining walls opened in it left out (a curved face about the wall's arc centre), and
// the end lines that the resolution collected (free ends, the parts of an end a partner leaves open,
// the ends of T-links).
SegList BodySegments() {
  const WallGeomWork& w = WallGeom();
  SegList segs;
  auto piece = [&](bool faceB, double t0, double t1) {
    const Coord a = FacePoint(faceB, t0);
    if (w.isStraight) segs.emplace_back(a, FacePoint(faceB, t1));
    else ArcSegs(&segs, w.arcCentre, a, (t1 - t0) * w.arcAng);
  };
  auto face = [&](bool faceB, double t0, double t1, const std::vector<double>& gapList) {
    if (t0 > t1) std::swap(t0, t1);
    std::vector<std::pair<double, double>> gaps;
    for (size_t i = 0; i + 1 < gapList.size(); i += 2) gaps.emplace_back(gapList[i], gapList[i + 1]);
    std::sort(gaps.begin(), gaps.end());
    double from = t0;
    for (const auto& g : gaps) {
      if (g.second <= from) continue;
      if (g.first >= t1) break;
      if (g.first > from) piece(faceB, from, g.first);
      from = std::max(from, g.second);
    }
    if (from < t1) piece(faceB, from, t1);
  };
  face(false, w.begParamA, w.endParamA, w.gapAList);
  face(true, w.begParamB, w.endParamB, w.gapBList);
  for (const LineSegRec& l : w.segList) {
    if (l.pen != 0) segs.emplace_back(l.beg, l.end);
  }
  return segs;
}

// The openings of one list of the wall (windows or doors), each drawn through the symbol drawer. The
// chain is followed at most the table's count of steps.
void DrwWallOpenings(int32_t wallInd, ElemTypeCode type, int32_t first) {
  const int16_t kind = type == kWindType ? 2 : 1;
  const int32_t count = GetElemCount(type, nullptr, false);
  int32_t op = first;
  for (int32_t steps = 0; steps < count && op >= 1 && op <= count; ++steps) {
    Wind rec;
    std::memcpy(&rec, GetElemRec(type, op), sizeof rec);
    if (rec.head.state > 0) DrwLibPartSymbol(kind, op, wallInd, 0, 0, nullptr, nullptr, nullptr);
    op = rec.nextLink;
  }
}

// cornerSnaps: the corners are registered as snap points here (the outline computation registers
// its own).
void DrawBand(int32_t wallInd, const Wall& wall, const Coord* c, const SegList& segs, bool cornerSnaps) {
  const uint8_t target = gDrawTarget();
  if (target == 2 || target == 6) return;
  const int16_t pen = wall.head.state > 0 ? wall.head.state : 1;
  const int16_t width = GetPenPixWidth(pen);
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  const int16_t kind = TypeCodeToKind(kWallType);

  if (!DrawsIntoPort() || gPlotPass() != 0) {
    Line line{};
    line.head.state = static_cast<int8_t>(pen);
    line.head.layer = wall.head.layer;
    line.lineType = 1;
    for (const auto& s : segs) {
      line.beg = s.first;
      line.end = s.second;
      DrwLineRec(&line, 0, false, width);
    }
    return;
  }

  int32_t group = -1;
  if (recording) {
    if (removing) {
      RemoveDispRecs(kDispWallGroup, wallInd);
    } else {
      DispGroupRec g{};
      g.opcode = kDispWallGroup;
      g.pen = static_cast<uint8_t>(pen);
      g.key = wallInd;
      g.size = sizeof g;
      group = gMainDispList().used;
      if (AddDispRec(&gMainDispList(), &g, sizeof g, true) != 0) group = -1;
      else group = gMainDispList().openGroup;
    }
  }

  if (removing) PenPatWhite();
  ForgetPenFore();
  SetPenFore(pen);
  std::vector<tb::Point> pix;
  pix.reserve(segs.size() * 2);
  for (const auto& s : segs) {
    tb::Point a = CoordToPt(s.first), b = CoordToPt(s.second);
    if (ClipSegToWinRect(&s.first, &s.second, &a, &b)) continue;
    PixSeg(width, a, b);
    pix.push_back(a);
    pix.push_back(b);
  }
  PenPatBlack();

  if (recording && !removing && group >= 0 && !pix.empty()) {
    DispSegsRec rec{};
    rec.h.opcode = kDispWallLines;
    rec.h.pen = static_cast<uint8_t>(pen);
    rec.h.lineTypeInd = 1;
    rec.h.width = width;
    rec.h.key = wallInd;
    rec.segCount = static_cast<int32_t>(pix.size() / 2);
    rec.h.size = static_cast<int32_t>(sizeof rec + pix.size() * sizeof(tb::Point));
    std::vector<uint8_t> bytes(static_cast<size_t>(rec.h.size));
    std::memcpy(bytes.data(), &rec, sizeof rec);
    std::memcpy(bytes.data() + sizeof rec, pix.data(), pix.size() * sizeof(tb::Point));
    AddDispRec(&gMainDispList(), bytes.data(), rec.h.size, false);
  }
  if (recording && cornerSnaps) {
    for (int16_t i = 1; i <= 4; ++i) {
      const tb::Point p = CoordToPt(c[i]);
      if (removing) RemoveSnapPoint(p, SnapKey{static_cast<uint8_t>(kind), 0, i}, wallInd);
      else AddSnapPoint(p, SnapKey{static_cast<uint8_t>(kind), 0, i}, wallInd);
    }
  }
  if (recording) {
    if (removing) {
      ForgetSnapElem(SnapRef{static_cast<uint8_t>(kind), 0, 0, wallInd});
    } else {
      for (int16_t i = 1; i <= 4; ++i) {
        const Coord a = c[i], b = c[i % 4 + 1];
        AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{static_cast<uint8_t>(kind), 0, i, wallInd});
      }
    }
  }

  DrwWallOpenings(wallInd, kWindType, wall.firstWind);
  DrwWallOpenings(wallInd, kDoorType, wall.firstDoor);

  if (group >= 0) CloseDispGroup(&gMainDispList(), nullptr, 0, group);
}

void BandCorners(const Wall& wall, Coord* c) {
  Coord four[4];
  LineSeg ref{};
  CalcWallCorners(&wall, four, &ref);
  c[0] = Coord{0.0, 0.0};
  for (int i = 0; i < 4; ++i) c[i + 1] = four[i];
}

}  // namespace

namespace {

// The plain drawing's own loading: the record checked as the outline's loading does, without
// neighbours.
bool LoadPlainWall(int32_t wallInd, Wall* wall) {
  if (!InTable(kWallType, wallInd)) return false;
  std::memcpy(wall, GetWallRec(wallInd), sizeof *wall);
  if (wall->head.state <= 0) return false;
  const uint8_t target = gDrawTarget();
  if (target != 2 && target != 4 && (GetLayerFlags(wall->head.layer) & 1) != 0) return false;
  if (gMiniature() != 0) {
    DrwWallMini(wallInd);
    return false;
  }
  return true;
}

}  // namespace

void DrwWallPlain(int32_t wallInd, Coord pts[5]) {
  Wall wall;
  if (!LoadPlainWall(wallInd, &wall)) return;
  BandCorners(wall, pts);
  DrawBand(wallInd, wall, pts, BandSegments(wall, pts), true);
}

void DrwWallBody(int32_t wallInd, const Coord* corners) {
  const WallGeomWork& w = WallGeom();
  if (w.wallInd != wallInd) return;
  DrawBand(wallInd, w.work, corners, BodySegments(), false);
}

bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped) {
  (void)coluInd;
  (void)drawCtx;
  (void)key;
  (void)pen;
  if (grouped != nullptr) *grouped = 0;
  return false;
}

void InvalWallArea(const Coord* points, int32_t n, int16_t pen) {
  if (points == nullptr || n < 1) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  const int16_t grow = static_cast<int16_t>(std::max<int16_t>(GetPenPixWidth(pen), 1) + 2);
  tb::Rect r{};
  const tb::Point p0 = CoordToPt(points[0]);
  SetPixRect(&r, p0.h, p0.v, p0.h, p0.v);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(p0.h, p0.v);
  for (int32_t i = 1; i < n; ++i) {
    const tb::Point p = CoordToPt(points[i]);
    tb::LineTo(p.h, p.v);
    r.left = std::min(r.left, p.h);
    r.right = std::max(r.right, p.h);
    r.top = std::min(r.top, p.v);
    r.bottom = std::max(r.bottom, p.v);
  }
  tb::LineTo(p0.h, p0.v);
  tb::ClosePoly();
  FillPolyWhite(poly);
  // The polygon's edges widened by the pen: framed in white with the grown pen.
  tb::PenState saved;
  tb::GetPenState(&saved);
  PenPatWhite();
  tb::PenSize(grow, grow);
  tb::Rect frame = r;
  tb::InsetRect(&frame, static_cast<int16_t>(-grow), static_cast<int16_t>(-grow));
  tb::OffsetPoly(poly, static_cast<int16_t>(-grow / 2), static_cast<int16_t>(-grow / 2));
  tb::FramePoly(poly);
  tb::SetPenState(&saved);
  tb::KillPoly(poly);
  tb::InvalRect(&frame);
}
