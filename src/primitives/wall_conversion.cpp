#include "primitives/wall_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "database/element_tables.h"
#include "geom/elem_extents.h"
#include "geom/poly_prim_points.h"
#include "geom/wall_geometry.h"
#include "library/lib_part_data.h"
#include "library/part_eval.h"
#include "platform/toolbox/memory.h"
#include "database/shell_services.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/opening_conversion.h"
#include "primitives/prim_driver.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_conv_corners.h"
#include "walls/wall_frames.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

constexpr int16_t kHiddenLayerFlag = 1;
constexpr int16_t kPlainCut = 255;
constexpr int16_t kEndFacesFirstMaterial = 1;  // bit 0 of the 3D model option word
constexpr int16_t kMemoryItem = 4;
constexpr int16_t kBuildAlertList = 708;
constexpr int16_t kCurvedLineBody = 3600, kStraightLineBody = 3500;

struct WallLine {
  double x1, y1, z1, x2, y2, z2;
};
std::vector<WallLine>* gLines = nullptr;
std::vector<WallLine> gLineStore;
// While the wall loop runs, each wall's neighbours come from an index of the walls by node instead of
// a look at every wall: the conversion does not move nodes.
std::unique_ptr<WallNeighbourPass> gNeighbours;

bool ReadWallRecord(int32_t index, Wall* wall) {
  if (index < 1 || index > GetElemCount(kWallType, nullptr, true)) return false;
  const ElemHead* rec = GetPlanWallRec(index, false);
  if (rec == nullptr) return false;
  std::memcpy(wall, rec, sizeof *wall);
  return true;
}

// The openings of one chain (windows or doors), with the number of records the walk may take.
template <typename Fn>
void WalkOpenings(ElemTypeCode type, int32_t first, Fn fn) {
  const int32_t count = GetElemCount(type, nullptr, true);
  int32_t steps = 0;
  for (int32_t i = first; i > 0;) {
    if (i > count) break;
    if (++steps > count) {
      PutReportLine("Opening chain of a wall loops: the openings after the loop are left out");
      break;
    }
    const ElemHead* rec = GetPlanElemRec(type, i, false);
    if (rec == nullptr) break;
    Wind op{};
    std::memcpy(&op, rec, sizeof op);
    fn(i, op);
    i = op.nextLink;
  }
}

// The opening's flag word after its part index; bit 0: its outline is drawn, its hole is a plain cut.
bool OutlineFlag(const Wind& op) { return OpeningOutlined(op); }

// The reveal mask of an opening: sides 0 bottom, 1 and 3 the jambs, 2 top; bit i + 4 when none of
// side i and its neighbours has its reveal on face A, bit i when none on face B.
int16_t RevealMask(const Wind& op) {
  const double side = op.jambStep, bottom = op.rsv144[1], top = op.rsv144[0];
  const double depth[4] = {bottom, side, top, side};
  int n = 0, p = 0;
  for (int i = 0; i < 4; ++i) {
    if (depth[i] < 0) n |= 1 << i;
    if (depth[i] > 0) p |= 1 << i;
  }
  const int faceA = op.depthFlag != 0 ? n : p, faceB = op.depthFlag != 0 ? p : n;
  int mask = 0;
  for (int i = 0; i < 4; ++i) {
    const int three = (1 << i) | (1 << ((i + 3) % 4)) | (1 << ((i + 1) % 4));
    if ((three & faceA) == 0) mask |= 1 << (i + 4);
    if ((three & faceB) == 0) mask |= 1 << i;
  }
  return static_cast<int16_t>(mask);
}

void FreeAll(tb::Handle holes, tb::Handle flags, tb::Handle cuts, WallHole* list) {
  DisposeHdl(holes);
  DisposeHdl(flags);
  DisposeHdl(cuts);
  FreeWallHoles(list);
}

void ResetResol() {
  if (gArcResol != 36) {
    gArcResol = 36;
    CallPrim(&PrimDriver::PrimResol, static_cast<int32_t>(36));
  }
}

}  // namespace

namespace {

// The pieces of one face of a reveal: each layout's polygons (point numbers; 16 + i closes a contour
// at point i), the positions in them (1-based, over both polygons) whose edges are marked, and the
// pairs of points between which a frame line runs.
struct RevealLayout {
  int8_t points[10];
  int8_t firstCount, count;  // points of the first polygon, of both
  uint16_t marked;           // bit k: position k + 1
  int8_t lines[4];
  int8_t lineCount;          // pairs
};
constexpr uint16_t Pos(int a) { return static_cast<uint16_t>(1u << (a - 1)); }
// Index: the face's mask (1..15).
constexpr RevealLayout kRevealLayouts[16] = {
    {},
    {{0, 4, 5, 2}, 4, 4, Pos(1), {5, 8, 2, 12}, 2},
    {{4, 8, 9, 6}, 4, 4, Pos(2) | Pos(4), {9, 12, 6, 0}, 2},
    {{0, 4, 8, 9, 7, 2}, 6, 6, Pos(1) | Pos(3), {2, 12, 9, 12}, 2},
    {{8, 12, 13, 10}, 4, 4, Pos(1), {13, 0, 10, 4}, 2},
    {{0, 4, 5, 2, 8, 12, 13, 10}, 4, 8, Pos(1) | Pos(5), {5, 10, 2, 13}, 2},
    {{4, 8, 12, 13, 11, 6}, 6, 6, Pos(2) | Pos(6), {6, 0, 13, 0}, 2},
    {{0, 4, 8, 12, 13, 11, 7, 2}, 8, 8, Pos(1) | Pos(3), {13, 2}, 1},
    {{12, 0, 1, 14}, 4, 4, Pos(2) | Pos(4), {14, 8, 1, 4}, 2},
    {{12, 0, 4, 5, 3, 14}, 6, 6, Pos(2) | Pos(6), {5, 8, 14, 8}, 2},
    {{4, 8, 9, 6, 12, 0, 1, 14}, 4, 8, Pos(2) | Pos(4) | Pos(6) | Pos(8), {9, 14, 6, 1}, 2},
    {{12, 0, 4, 8, 9, 7, 3, 14}, 8, 8, Pos(2) | Pos(4) | Pos(8), {9, 14}, 1},
    {{8, 12, 0, 1, 15, 10}, 6, 6, Pos(1) | Pos(3), {10, 4, 1, 4}, 2},
    {{8, 12, 0, 4, 5, 3, 15, 10}, 8, 8, Pos(1) | Pos(3), {5, 10}, 1},
    {{4, 8, 12, 0, 1, 15, 11, 6}, 8, 8, Pos(2) | Pos(4) | Pos(8), {1, 6}, 1},
    {{0, 4, 8, 12, 16, 3, 15, 11, 7, 19}, 10, 10, Pos(1) | Pos(3), {}, 0},
};
constexpr int16_t kRevealPrism = 5414;

// A side's reveal from its hole edge inwards (towards hi): a reveal wholly beyond the wall's edge lo
// goes (the edge moves to lo); an edge beyond lo moves to it and the reveal loses the overhang; a
// reveal past the opposite edge hi is cut there.
void ClipRevealFromLow(double* edge, double* width, double lo, double hi) {
  if (*edge + *width < lo) {
    *width = 0.0;
    *edge = lo;
  } else if (*edge < lo) {
    *width -= lo - *edge;
    *edge = lo;
  }
  if (*edge + *width > hi) *width = std::max(0.0, hi - *edge);
}
// The same for a side whose reveal runs from its edge downwards (towards lo).
void ClipRevealFromHigh(double* edge, double* width, double hi, double lo) {
  if (*edge - *width > hi) {
    *width = 0.0;
    *edge = hi;
  } else if (*edge > hi) {
    *width -= *edge - hi;
    *edge = hi;
  }
  if (*edge - *width < lo) *width = std::max(0.0, *edge - lo);
}

double Signed(double width, double depth) { return depth < 0 ? -width : width; }

}  // namespace

void CalcRevealMask(bool secondSide, double bottom, double right, double top, double left, int16_t masks[2]) {
  masks[0] = masks[1] = 0;
  const double widths[4] = {bottom, right, top, left};
  for (int i = 0; i < 4; ++i) {
    if (widths[i] == 0.0) continue;
    const int face = (widths[i] > 0) == !secondSide ? 0 : 1;
    masks[face] = static_cast<int16_t>(masks[face] | (1 << i));
  }
}

void ConvReveal(const RevealInput& in) {
  constexpr double kEps = 0.0001;
  if (in.start - kEps > in.xEnd || in.end + kEps < in.xBeg || -kEps > in.yHigh || in.height + kEps < in.yLow) return;
  const double d0 = in.secondSide ? in.thick - in.depthOffset : in.depthOffset;
  const double d1 = in.secondSide ? in.depthOffset : in.thick - in.depthOffset;
  // Corners 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left: which wall edges they lie on.
  int16_t corner[4] = {};
  if (in.xBeg < in.start + kEps) corner[0] |= 8, corner[3] |= 8;
  if (in.xEnd > in.end - kEps) corner[1] |= 2, corner[2] |= 2;
  if (in.yLow < kEps) corner[0] |= 1, corner[1] |= 1;
  if (in.yHigh > in.height - kEps) corner[2] |= 4, corner[3] |= 4;
  double xb = in.xBeg, xe = in.xEnd, yl = in.yLow, yh = in.yHigh;
  double wL = std::fabs(in.side), wR = wL, wB = std::fabs(in.bottom), wT = std::fabs(in.top);
  ClipRevealFromLow(&xb, &wL, in.start, in.end);
  ClipRevealFromHigh(&xe, &wR, in.end, in.start);
  ClipRevealFromLow(&yl, &wB, 0.0, in.height);
  ClipRevealFromHigh(&yh, &wT, in.height, 0.0);
  int16_t masks[2] = {};
  CalcRevealMask(in.secondSide, Signed(wB, in.bottom), Signed(wR, in.side), Signed(wT, in.top), Signed(wL, in.side),
                 masks);
  const double px[16] = {xb, xb + wL, xb,      xb + wL, xe, xe,      xe - wR, xe - wR,
                         xe, xe - wR, xe,      xe - wR, xb, xb,      xb + wL, xb + wL};
  const double py[16] = {yl, yl,      yl + wB, yl + wB, yl, yl + wB, yl,      yl + wB,
                         yh, yh,      yh - wT, yh - wT, yh, yh - wT, yh,      yh - wT};
  const bool curved = in.radius > kEps;
  for (int face = 0; face < 2; ++face) {
    const int16_t mask = masks[face];
    const double depth = face == 0 ? d0 : d1;
    // A face without room (the frame on that face) has no pieces.
    if (mask == 0 || depth < kEps) continue;
    const double place = face == 0 ? d0 : d0 + d1;
    const int16_t before = gXformCount;
    SendPrimXform(3, -place);
    const int16_t mat = face == 0 ? in.matA : in.matB;
    int16_t topMat = 0, botMat = 0;
    if (face == 0) {
      topMat = curved ? in.matEdge : mat;
      botMat = curved ? mat : in.matEdge;
    } else {
      topMat = curved ? mat : in.matEdge;
      botMat = curved ? in.matEdge : mat;
    }
    const double bend = curved ? in.radius - place : 0.0;
    const double scale = curved ? bend / in.radius : 1.0;
    const int f = face == 0 ? 1 : 4, other = face == 0 ? 4 : 1;
    const RevealLayout& lay = kRevealLayouts[mask];
    double x[10] = {}, y[10] = {};
    int16_t status[10] = {};
    for (int k = 0; k < lay.count; ++k) {
      const int code = lay.points[k];
      const int pt = code >= 16 ? code - 16 : code;
      x[k] = px[pt] * scale;
      y[k] = py[pt];
      if (code >= 16) {
        status[k] = -1;
        continue;
      }
      const int c = pt / 4, position = pt % 4;
      int16_t st = 15;
      if (position == 0 || position == 2) {
        st = static_cast<int16_t>(position == 0 ? f + 8 : f + 10);
        if (corner[c] != 0) {
          st = static_cast<int16_t>(st + 2);
          const bool neighbour = position == 0 ? corner[(c + 1) % 4] != 0 : corner[(c + 3) % 4] != 0;
          if (neighbour) st = static_cast<int16_t>(st + other + 0x10);
        }
      }
      if ((lay.marked & (1u << k)) != 0) st = static_cast<int16_t>(st | 0x10);
      status[k] = st;
    }
    const int parts[2][2] = {{0, lay.firstCount}, {lay.firstCount, lay.count}};
    for (const auto& part : parts) {
      const int n = part[1] - part[0];
      if (n < 3) continue;
      CallPrim(&PrimDriver::PrimPrism, topMat, botMat, mat, depth, bend, static_cast<int32_t>(n), x + part[0],
               y + part[0], static_cast<const int16_t*>(status + part[0]), static_cast<const int16_t*>(nullptr),
               static_cast<int32_t>(kRevealPrism), static_cast<const char*>(nullptr));
    }
    CallPrim(&PrimDriver::PrimDel, static_cast<int16_t>(gXformCount - before));
    if (in.outline) {
      const double z = face == 0 ? 0.0 : -(d0 + d1);
      for (int l = 0; l < lay.lineCount; ++l) {
        const int a = lay.lines[2 * l], b = lay.lines[2 * l + 1];
        if (corner[a / 4] != 0 && corner[b / 4] != 0) continue;
        AddWallLine(px[a], py[a], z, px[b], py[b], z, in.radius);
      }
    }
  }
  // Along the hole's open corners, where the reveal steps from one face to the other.
  for (int i = 0; i < 4; ++i) {
    if (corner[i] != 0) continue;
    const int16_t sides = static_cast<int16_t>((1 << ((i + 3) % 4)) | (1 << i));
    const bool on0 = (masks[0] & sides) != 0, on1 = (masks[1] & sides) != 0;
    const double x = px[4 * i], y = py[4 * i];
    if (on1 && !on0) AddWallLine(x, y, -d0, x, y, 0.0, in.radius);
    if (on0 && !on1) AddWallLine(x, y, -(d0 + d1), x, y, -d0, in.radius);
  }
}

void SetArcResol(bool noSend, double radius) {
  const int32_t n = ArcResolForRadius(radius);
  gArcResol = n;
  if (!noSend) CallPrim(&PrimDriver::PrimResol, n);
}

void FreeWallHoles(WallHole* holes) { delete[] holes; }

namespace {

// The columns standing in the wall (the wall outline's column records): each is a plain cut over
// the height it shares with the wall, from its extent along the reference line (straight: the
// fraction of the line's length; curved: the fraction of the sweep, as an arc length on the first
// face like the openings' holes). False when memory is short.
bool AddColumnHoles(int32_t wallIndex, const Wall& wall, double radius, std::vector<WallHole>* list) {
  if (wallIndex < 1 || GetElemCount(kColuType, nullptr, false) < 1) return true;
  Coord corners[5] = {};
  tb::Handle conns = nullptr;
  int32_t count = 0;
  CalcWallPoly(wallIndex, corners, &conns, &count, 1);
  if (conns == nullptr) return true;
  // Records 1..count; record 0 is unused.
  const int32_t held = GetHdlSize(conns) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
  const int32_t n = std::min(count, held);
  const bool curved = radius > 0.0001;
  const Coord beg = NodePos(wall.begNode), end = NodePos(wall.endNode);
  const double length = std::hypot(end.x - beg.x, end.y - beg.y);
  const double wallBottom = GetWallBotTop(&wall, false);
  const int32_t columns = GetElemCount(kColuType, nullptr, false);
  bool ok = true;
  for (int32_t i = 1; i <= n && ok; ++i) {
    ColuConn c{};
    std::memcpy(&c, *conns + static_cast<size_t>(i) * sizeof c, sizeof c);
    if (c.otherInd < 1 || c.otherInd > columns) continue;
    const Colu* colu = reinterpret_cast<const Colu*>(GetElemRec(kColuType, c.otherInd));
    // A column the model leaves out (hidden layer) leaves no gap either.
    if (colu == nullptr || colu->head.state <= 0 || (GetLayerFlags(colu->head.layer) & kHiddenLayerFlag) != 0) continue;
    const double bottom = GetColuBotElev(colu) - wallBottom;
    if (bottom >= wall.height) continue;
    WallHole h{};
    if (!curved) {
      h.xBeg = c.tMin * length;
      h.xEnd = c.tMax * length;
    } else {
      h.xBeg = ArcFramePos(&wall, c.tMin, radius);
      h.xEnd = ArcFramePos(&wall, c.tMax, radius);
      if (h.xEnd < h.xBeg) std::swap(h.xBeg, h.xEnd);
    }
    h.yLow = std::max(0.0, bottom);
    h.yHigh = std::min(wall.height, bottom + colu->height);
    if (h.yHigh <= h.yLow) continue;  // the column ends below the wall
    h.flag = kPlainCut;
    try {
      list->push_back(h);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  DisposeHdl(conns);
  return ok;
}

}  // namespace

bool CollectWallHoles(const Wall& wall, double radius, double lineRadius, WallHole** holes, int32_t* count,
                      bool* anyReveal, int32_t wallIndex) {
  *holes = nullptr;
  *count = 0;
  *anyReveal = false;
  std::vector<WallHole> list;
  const bool curved = radius > 0.0001;
  bool ok = true;
  int32_t order = 0;
  auto collect = [&](int16_t kind, int32_t index, const Wind& op) {
    if (!ok) return;
    SendOpeningVars(op, kind, wall, radius);
    double left = 0, right = 0, top = 0, bottom = 0;
    const bool missing = op.libInd < 1 || LoadLibPartData(op.libInd) != 0 || !PartUsableFor3D(op.libInd);
    if (!missing) GetLibPartSizes(op.libInd, &op, &left, &right, &top, &bottom);
    WallHole h{};
    if (!curved) {
      const double half = op.width * 0.5;
      if ((op.depthFlag != 0) == (op.sideFlag != 0)) {
        h.xBeg = op.pos - half - right;
        h.xEnd = op.pos + half + left;
      } else {
        h.xBeg = op.pos - half - left;
        h.xEnd = op.pos + half + right;
      }
    } else {
      double p1 = 0, p2 = 0;
      CalcOpeningPos(&op, &wall, &p1, &p2, nullptr, false);
      h.xBeg = ArcFramePos(&wall, p1, radius);
      h.xEnd = ArcFramePos(&wall, p2, radius);
      if (h.xEnd < h.xBeg) std::swap(h.xBeg, h.xEnd);
    }
    h.yLow = op.sillHeight - bottom;
    h.yHigh = op.sillHeight + op.height + top;
    // Flag 0 shows none of the hole's edges on the wall body (the face edges around it and the edges
    // across the thickness are hidden): an ordinary opening's part draws the frame that outlines its
    // hole, in every view and in sections alike. A plain cut shows them all, a reveal those of the
    // faces its mask names.
    h.flag = missing || OutlineFlag(op) ? kPlainCut : 0;
    if (op.byte98 != 0) {
      *anyReveal = true;
      h.revealKind = kind;
      h.revealIndex = index;
      h.order = order++;
      const double side = op.jambStep, bot = op.rsv144[1], topR = op.rsv144[0];
      if (side < 0) {
        const double widen = curved && lineRadius > 0.0001 ? radius * -side / lineRadius : -side;
        h.xBeg -= widen;
        h.xEnd += widen;
      }
      if (topR < 0) h.yHigh += -topR;
      if (bot < 0) h.yLow -= -bot;
      h.flag = RevealMask(op);
      // The mask's high half is for the frame's first face: a clockwise wall's frame has its faces
      // the other way round.
      if (curved && ArcFrameFromWallEnd(&wall))
        h.flag = static_cast<int16_t>(((h.flag & 0x0F) << 4) | ((h.flag >> 4) & 0x0F));
    }
    try {
      list.push_back(h);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  };
  WalkOpenings(kWindType, wall.firstWind, [&](int32_t i, const Wind& op) { collect(kOwnerWindow, i, op); });
  WalkOpenings(kDoorType, wall.firstDoor, [&](int32_t i, const Wind& op) { collect(kOwnerDoor, i, op); });
  if (!ok || !AddColumnHoles(wallIndex, wall, radius, &list)) return false;
  std::stable_sort(list.begin(), list.end(), [](const WallHole& a, const WallHole& b) { return a.xBeg < b.xBeg; });
  if (list.empty()) return true;
  WallHole* out = new (std::nothrow) WallHole[list.size()];
  if (out == nullptr) return false;
  std::copy(list.begin(), list.end(), out);
  *holes = out;
  *count = static_cast<int32_t>(list.size());
  return true;
}

namespace {

struct RevealWall {
  int16_t matA, matB, matEdge;
  double start, end;  // the wall's extent along x
  double radius;      // 0 straight
  double ratio;       // radius over line radius (1 straight)
  bool clockwise;     // a curved wall whose frame starts at its end: its faces the other way round
};

// The reveals of the wall's openings, windows first, then doors, each in chain order, in the wall's
// frame turned upright.
void ConvWallReveals(const Wall& wall, const WallHole* holes, int32_t n, const RevealWall& rw) {
  std::vector<const WallHole*> reveals;
  for (int32_t i = 0; i < n; ++i)
    if (holes[i].revealKind != 0) reveals.push_back(&holes[i]);
  std::sort(reveals.begin(), reveals.end(), [](const WallHole* a, const WallHole* b) { return a->order < b->order; });
  constexpr double kEps = 0.0001;
  for (const WallHole* h : reveals) {
    if (gPrimAbort != 0) return;
    if (h->xBeg > rw.end - kEps || h->xEnd < rw.start + kEps || h->yLow > wall.height - kEps || h->yHigh < kEps)
      continue;
    const ElemHead* rec = GetPlanElemRec(h->revealKind == kOwnerDoor ? kDoorType : kWindType, h->revealIndex, false);
    if (rec == nullptr) continue;
    Wind op{};
    std::memcpy(&op, rec, sizeof op);
    const bool missing = op.libInd < 1 || !PartUsableFor3D(op.libInd);
    RevealInput in{};
    in.matA = rw.matA;
    in.matB = rw.matB;
    in.matEdge = rw.matEdge;
    in.xBeg = h->xBeg;
    in.xEnd = h->xEnd;
    in.yLow = h->yLow;
    in.yHigh = h->yHigh;
    in.thick = wall.thick;
    in.start = rw.start;
    in.end = rw.end;
    in.height = wall.height;
    in.depthOffset = op.revealDepth;
    in.secondSide = (op.sideFlag != 0) != rw.clockwise;
    in.outline = OutlineFlag(op) || missing;
    in.bottom = op.rsv144[1];
    in.side = op.jambStep * rw.ratio;
    in.top = op.rsv144[0];
    in.radius = rw.radius;
    const int16_t before = gXformCount;
    SendPrimXform(4, M_PI / 2);
    ConvReveal(in);
    CallPrim(&PrimDriver::PrimDel, static_cast<int16_t>(gXformCount - before));
  }
}

}  // namespace

bool ConvWall(int32_t index) {
  Wall wall{};
  if (!ReadWallRecord(index, &wall)) return true;
  if (wall.head.state <= 0 || (GetLayerFlags(wall.head.layer) & kHiddenLayerFlag) != 0) return true;
  int16_t matA = 0, matB = 0;
  WallFaceMaterials(wall, &matA, &matB);
  const int16_t matEdge = wall.material3;
  // The end faces take the edge material, or the wall's first material when the settings' 3D model
  // option word asks for it.
  const int16_t mat3D = (ModelOptionBits() & kEndFacesFirstMaterial) != 0 ? wall.material1 : matEdge;
  Coord outline[5] = {};
  if (!CalcWallCorners4(index, outline)) return true;
  const bool curved = std::fabs(wall.arcAngle) >= kWallArcEps;
  double angle = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, bottom = 0;
  Coord origin{};
  CalcWallFrame(&wall, outline, &angle, &origin, &x1, &x2, &x3, &x4, &bottom);
  const double straightAngle = angle;
  const Coord straightOrigin = origin;
  double radius = 0, lineRadius = 0;
  if (curved) {
    CalcArcWallFrame(&wall, outline, &radius, &angle, &origin, &x1, &x2, &x3, &x4, &bottom, &lineRadius);
    SetArcResol(false, lineRadius);
  }
  SendPrimDelAll();
  SendStoryVars(wall.head.story);
  WallHole* list = nullptr;
  int32_t n = 0;
  bool anyReveal = false;
  if (!CollectWallHoles(wall, radius, lineRadius, &list, &n, &anyReveal, index)) {
    ReportPrimMsg(kMemoryItem, kBuildAlertList, nullptr, false);
    gPrimAbort = 1;
    return false;
  }
  tb::Handle holes = nullptr, flags = nullptr, cuts = nullptr;
  if (n > 0) {
    holes = tb::NewHandle(static_cast<int32_t>(n * 4 * sizeof(double)));
    flags = tb::NewHandle(static_cast<int32_t>(n * sizeof(int16_t)));
    if (holes == nullptr || flags == nullptr) {
      FreeAll(holes, flags, nullptr, list);
      ReportPrimMsg(kMemoryItem, kBuildAlertList, nullptr, false);
      gPrimAbort = 1;
      return false;
    }
    for (int32_t i = 0; i < n; ++i) {
      const double rec[4] = {list[i].xBeg, list[i].yLow, list[i].xEnd, list[i].yHigh};
      std::memcpy(*holes + i * sizeof rec, rec, sizeof rec);
      std::memcpy(*flags + i * sizeof(int16_t), &list[i].flag, sizeof(int16_t));
    }
  }
  int32_t cutCount = 0;
  if (GetWallCutPlanes(wall.firstGable, &cutCount, wall.offset, &cuts, curved, angle, angle - straightAngle,
                       origin.x - straightOrigin.x, origin.y - straightOrigin.y) != 0) {
    FreeAll(holes, flags, cuts, list);
    gPrimAbort = 1;
    return false;
  }
  CallPrim(&PrimDriver::PrimComment, static_cast<const char*>(wall.idText));
  SendPrimAdd(origin.x, origin.y, bottom);
  SendPrimXform(6, angle);
  CallPrim(&PrimDriver::PrimPen, wall.fillPen);
  CallPrim(&PrimDriver::PrimElemInfo, static_cast<int16_t>(1), index, static_cast<int32_t>(0), wall.head.unId);
  CallPrim(&PrimDriver::PrimLayer, wall.head.layer);
  if (gPrimAbort != 0) {
    FreeAll(holes, flags, cuts, list);
    return false;
  }
  CallPrim(&PrimDriver::PrimBodyOpen);
  if (!curved) {
    CallPrim(&PrimDriver::PrimWall, matA, matB, mat3D, matEdge, wall.height, x1, x2, x3, x4, wall.thick, n, holes,
             flags, cutCount, cuts);
  } else {
    // A clockwise wall's frame has the wall's second face first.
    if (ArcFrameFromWallEnd(&wall)) std::swap(matA, matB);
    CallPrim(&PrimDriver::PrimWallArc, matA, matB, mat3D, matEdge, wall.height, x1, x2, x3, x4, wall.thick, radius,
             n, holes, flags, cutCount, cuts);
  }
  if (anyReveal) {
    const bool clockwise = curved && ArcFrameFromWallEnd(&wall);
    ConvWallReveals(wall, list, n, RevealWall{matA, matB, matEdge, std::min(x1, x3), std::max(x2, x4),
                                              curved ? radius : 0.0, curved && lineRadius > 0.0001 ? radius / lineRadius : 1.0,
                                              clockwise});
  }
  CallPrim(&PrimDriver::PrimBodyClose);
  EmitWallLines(curved);
  ResetResol();
  FreeAll(holes, flags, cuts, list);
  return true;
}

bool BeginWallLines() {
  gLineStore.clear();
  gLines = &gLineStore;
  if (gNeighbours == nullptr) gNeighbours = std::make_unique<WallNeighbourPass>();
  return true;
}

void EndWallLines() {
  gLineStore.clear();
  gLineStore.shrink_to_fit();
  gLines = nullptr;
  gNeighbours.reset();
}

void AddWallLine(double x1, double y1, double z1, double x2, double y2, double z2, double radius) {
  if (gLines == nullptr) return;
  try {
    if (radius <= 0.0001) {
      gLines->push_back({x1, y1, z1, x2, y2, z2});
      return;
    }
    // Along the arc: the x positions are arc lengths on the circle of radius R.
    const double step = 2.0 * M_PI / (gArcResol > 0 ? gArcResol : 36);
    const double sweep = std::fabs(x2 - x1) / radius;
    const int32_t segs = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(sweep / step - 1e-9)));
    auto at = [&](double x, double y, double z) {
      const double phi = x / radius, g = std::tan(step / 2) * (1 - z / radius);
      (void)g;
      return WallLine{radius * std::sin(phi) - std::sin(phi) * z, y, radius * (1 - std::cos(phi)) + std::cos(phi) * z,
                      0, 0, 0};
    };
    WallLine prev = at(x1, y1, z1);
    for (int32_t i = 1; i <= segs; ++i) {
      const double t = static_cast<double>(i) / segs;
      const WallLine p = i == segs ? at(x2, y2, z2) : at(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, z1 + (z2 - z1) * t);
      gLines->push_back({prev.x1, prev.y1, prev.z1, p.x1, p.y1, p.z1});
      prev = p;
    }
  } catch (const std::bad_alloc&) {
    gPrimAbort = 1;
  }
}

void EmitWallLines(bool curved) {
  if (gLines == nullptr || gLines->empty()) return;
  const int16_t before = gXformCount;
  SendPrimXform(4, M_PI / 2);
  CallPrim(&PrimDriver::PrimBodyOpen);
  for (const WallLine& l : *gLines) CallPrim(&PrimDriver::PrimLine, l.x1, l.y1, l.z1, l.x2, l.y2, l.z2);
  gLines->clear();
  SetLineBodyKind(curved ? kCurvedLineBody : kStraightLineBody);
  CallPrim(&PrimDriver::PrimBodyClose);
  CallPrim(&PrimDriver::PrimDel, static_cast<int16_t>(gXformCount - before));
}
