#include "walls/column_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "walls/wall_colu_conns.h"

namespace {

constexpr double kTol = 0.0001;
constexpr double kDupTol = 0.00001;

// The column's byte that makes its veneer a skin of its own (it cuts only the walls' cores).
bool VeneerFlag(const Colu& colu) { return colu.bytes126[0] != 0; }

double Cross(Coord o, Coord a, Coord b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Where a point lies against a wall of the connection record: 1 inside, 0 on its boundary (within
// the tolerance), -1 outside. A straight wall is the quadrilateral of its edges; a curved one the
// ring between its face radii, between its two end lines.
int WallSide(const ColuConn& c, Coord p) {
  const LineSeg* e = c.wallEdges;
  if ((c.flags & kConnCurved) == 0) {
    bool onEdge = false, out = false;
    // The inner side of each edge is the side of the quad's centre.
    Coord mid{0.0, 0.0};
    for (int k = 0; k < 4; ++k) mid = Coord{mid.x + e[k].beg.x / 4.0, mid.y + e[k].beg.y / 4.0};
    for (int k = 0; k < 4; ++k) {
      const double len = std::hypot(e[k].end.x - e[k].beg.x, e[k].end.y - e[k].beg.y);
      if (!(len > 0.0)) continue;
      const double inward = Cross(e[k].beg, e[k].end, mid) >= 0.0 ? 1.0 : -1.0;
      const double s = inward * Cross(e[k].beg, e[k].end, p) / len;
      if (s < -kTol) out = true;
      else if (s <= kTol) onEdge = true;
    }
    if (out) return -1;
    return onEdge ? 0 : 1;
  }
  const double r = std::hypot(p.x - c.arcA.centre.x, p.y - c.arcA.centre.y);
  const double lo = std::min(c.arcA.radius, c.arcB.radius), hi = std::max(c.arcA.radius, c.arcB.radius);
  if (r < lo - kTol || r > hi + kTol) return -1;
  bool onEdge = r < lo + kTol || r > hi - kTol;
  for (int k : {0, 2}) {
    const LineSeg& endLine = e[k];
    const LineSeg& other = e[2 - k];
    const Coord otherMid{(other.beg.x + other.end.x) / 2.0, (other.beg.y + other.end.y) / 2.0};
    const double inward = Cross(endLine.beg, endLine.end, otherMid) >= 0.0 ? 1.0 : -1.0;
    const double len = std::hypot(endLine.end.x - endLine.beg.x, endLine.end.y - endLine.beg.y);
    if (!(len > 0.0)) continue;
    const double s = inward * Cross(endLine.beg, endLine.end, p) / len;
    if (s < -kTol) return -1;
    if (s <= kTol) onEdge = true;
  }
  return onEdge ? 0 : 1;
}

// The column's corners in plan coordinates, numbered as in the column frame.
void PlanCorners(const Colu& colu, Coord out[4]) {
  Coord core[4], veneer[4];
  CalcColuCorners(&colu, core, veneer);
  std::memcpy(out, veneer, sizeof veneer);
}

void ClearFace(ColumnJunction::Face* f) {
  f->kind = 0;
  f->t = 0.0;
}

double JuncDot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }

// The skin offsets of a column with its own veneer skin standing in the core of a composite wall
// (the model's use): the wall's outer skins run on over the column, so where the column stops short
// of a face of the wall its veneer takes up the gap to that face. The offset of a face is that gap
// (0 where the column reaches the face or does not cross the core's face on that side), and the
// face points of that kind move to the end of their side towards the face: after the outline walk
// the column's side there is laid on the wall's face, with the face's material (LayVeneerOnFaces). Only walls the column
// stands square to (a curved wall: to its direction at the column); the core's faces are the
// record's face edges, or face circles on a curved wall (moved in by the outer skins and the 0.0002
// margin of the core cut). On a curved wall the depth is radial and the junction keeps the wall's
// face circles, so that the finished outline can be laid on the arcs (LayVeneerOnFaces).
void SetCoreCutSkinOffsets(const Colu& colu, const ColuConn& c, const Coord corners[4], ColumnJunction* j) {
  if ((c.flags & kConnCoreCut) == 0 || colu.bytes126[0] == 0) return;
  const bool curved = (c.flags & kConnCurved) != 0;
  const double cross = colu.rotCos * c.dirY - colu.rotSin * c.dirX;
  const double along = colu.rotCos * c.dirX + colu.rotSin * c.dirY;
  if (std::fabs(cross) > 1e-6 && std::fabs(along) > 1e-6) return;
  constexpr double kCoreMargin = 0.0002;
  const double skinA = c.coreStart + kCoreMargin, skinB = c.coreFromB + kCoreMargin;
  const LineSeg& coreA = c.wallEdges[1];
  const LineSeg& coreB = c.wallEdges[3];
  // n: unit normal from face A towards face B (straight walls).
  Coord n{0.0, 0.0};
  // inward: +1 when face B lies further from the centre than face A (curved walls).
  double inward = 1.0;
  if (!curved) {
    const double len = std::hypot(coreA.end.x - coreA.beg.x, coreA.end.y - coreA.beg.y);
    if (!(len > kTol)) return;
    n = Coord{-(coreA.end.y - coreA.beg.y) / len, (coreA.end.x - coreA.beg.x) / len};
    const Coord midB{(coreB.beg.x + coreB.end.x) / 2.0 - coreA.beg.x, (coreB.beg.y + coreB.end.y) / 2.0 - coreA.beg.y};
    if (JuncDot(n, midB) < 0.0) n = Coord{-n.x, -n.y};
  } else {
    if (!(c.arcA.radius > kTol) || !(c.arcB.radius > kTol)) return;
    inward = c.arcB.radius >= c.arcA.radius ? 1.0 : -1.0;
  }
  const Coord centre = c.arcA.centre;
  auto radius = [&](Coord p) { return std::hypot(p.x - centre.x, p.y - centre.y); };
  // Depth of a point inside the wall from face A and from face B.
  auto fromA = [&](Coord p) {
    if (curved) return inward * (radius(p) - c.arcA.radius) + skinA;
    return JuncDot(n, Coord{p.x - coreA.beg.x, p.y - coreA.beg.y}) + skinA;
  };
  auto fromB = [&](Coord p) {
    if (curved) return inward * (c.arcB.radius - radius(p)) + skinB;
    return -JuncDot(n, Coord{p.x - coreB.beg.x, p.y - coreB.beg.y}) + skinB;
  };
  double gapA = fromA(corners[0]), gapB = fromB(corners[0]);
  for (int k = 1; k < 4; ++k) {
    gapA = std::min(gapA, fromA(corners[k]));
    gapB = std::min(gapB, fromB(corners[k]));
  }
  const bool useA = (c.flags & kConnCoreSideA) != 0 && gapA > kTol && gapA < skinA;
  const bool useB = (c.flags & kConnCoreSideB) != 0 && gapB > kTol && gapB < skinB;
  j->skinThick[0] = useA ? gapA : 0.0;
  j->skinThick[1] = useB ? gapB : 0.0;
  if (!useA && !useB) return;
  j->flags |= kJuncSkinOffsets;
  if (curved) {
    j->arcCentre = centre;
    // The wall's faces: the core's circles moved out again by the outer skins and the margin.
    j->faceRadius[0] = useA ? c.arcA.radius - inward * skinA : 0.0;
    j->faceRadius[1] = useB ? c.arcB.radius + inward * skinB : 0.0;
    j->faceInward[0] = inward;
    j->faceInward[1] = -inward;
  }
  for (int k = 0; k < 4; ++k) {
    const Coord from = corners[k], to = corners[(k + 1) % 4];
    for (ColumnJunction::Face& f : j->faces[k]) {
      if (!((f.kind == kFaceA && useA) || (f.kind == kFaceB && useB))) continue;
      const double d0 = f.kind == kFaceA ? fromA(from) : fromB(from);
      const double d1 = f.kind == kFaceA ? fromA(to) : fromB(to);
      if (std::fabs(d1 - d0) > kTol) f.t = d0 < d1 ? 0.0 : 1.0;
    }
  }
}

}  // namespace

void JunctionsFromConns(const Colu& colu, const ColuConn* conns, int32_t count, std::vector<ColumnJunction>* out,
                        bool skinOffsets) {
  out->clear();
  Coord corners[4];
  PlanCorners(colu, corners);
  for (int32_t i = 0; i < count; ++i) {
    const ColuConn& c = conns[i];
    ColumnJunction j{};
    j.wallIndex = c.otherInd;
    if ((c.flags & kConnCurved) != 0) j.flags |= kJuncCurved;
    for (int k = 0; k < 4; ++k) {
      const int side = WallSide(c, corners[k]);
      if (side < 0) j.flags |= kJuncCornerOut0 << k;
      else if (side == 0) j.flags |= (kJuncCornerOut0 | kJuncUnsettled0) << k;
      for (int f = 0; f < 2; ++f) {
        const uint8_t kind = c.edgeParamWall[2 * k + f];
        if (kind < kFaceBegLine || kind > kFaceB) continue;
        j.faces[k][f] = ColumnJunction::Face{kind, std::clamp(c.edgeParams[2 * k + f], 0.0, 1.0)};
      }
      // The face points of a side run along it.
      if (j.faces[k][0].kind != 0 && j.faces[k][1].kind != 0 && j.faces[k][1].t < j.faces[k][0].t)
        std::swap(j.faces[k][0], j.faces[k][1]);
    }
    j.dir = Coord{c.dirX, c.dirY};
    if (skinOffsets) SetCoreCutSkinOffsets(colu, c, corners, &j);
    const int32_t walls = GetElemCount(kWallType, nullptr, false);
    if (c.otherInd >= 1 && c.otherInd <= walls) {
      Wall wall;
      std::memcpy(&wall, GetWallRec(c.otherInd), sizeof wall);
      j.materials[0] = wall.material1;
      j.materials[1] = wall.material2;
      j.materials[2] = wall.material3;
    }
    out->push_back(j);
  }
}

int32_t GetColumnJunctions(int32_t coluInd, std::vector<ColumnJunction>* out, bool skinOffsets) {
  out->clear();
  if (coluInd < 1 || coluInd > GetElemCount(kColuType, nullptr, false)) return 0;
  Colu colu;
  std::memcpy(&colu, GetColuRec(coluInd), sizeof colu);
  tb::Handle list = nullptr;
  int16_t n = 0;
  ColuWallConns(coluInd, &list, &n);
  if (list == nullptr) return 0;
  const int32_t held = GetHdlSize(list) / static_cast<int32_t>(sizeof(ColuConn)) - 1;
  const int32_t count = std::max<int32_t>(0, std::min<int32_t>(n, held));
  try {
    std::vector<ColuConn> conns(static_cast<size_t>(count));
    if (count > 0) std::memcpy(conns.data(), *list + sizeof(ColuConn), conns.size() * sizeof(ColuConn));
    JunctionsFromConns(colu, conns.data(), count, out, skinOffsets);
  } catch (const std::bad_alloc&) {
    out->clear();
  }
  DisposeHdl(list);
  return static_cast<int32_t>(out->size());
}

bool ResolveJunctionFlags(ColumnJunction* j) {
  if ((j->flags & kJuncCurved) != 0) return true;
  for (int i = 0; i < 4; ++i) {
    if ((j->flags & (kJuncUnsettled0 << i)) != 0) j->flags &= ~(kJuncCornerOut0 << i);
  }
  for (int i = 0; i < 4; ++i) {
    const int k = (i + 1) % 4;
    ColumnJunction::Face* f = j->faces[i];
    const int n = (f[0].kind > 0 ? 1 : 0) + (f[1].kind > 0 ? 1 : 0);
    const bool oi = (j->flags & (kJuncCornerOut0 << i)) != 0, oj = (j->flags & (kJuncCornerOut0 << k)) != 0;
    const bool ui = (j->flags & (kJuncUnsettled0 << i)) != 0, uj = (j->flags & (kJuncUnsettled0 << k)) != 0;
    if (oi != oj && n == 0) return false;
    if (oi != oj && n == 2) {
      auto settle = [&](auto atCorner) {
        if (atCorner(f[0].t)) {
          f[0] = f[1];
          ClearFace(&f[1]);
        } else if (atCorner(f[1].t)) {
          ClearFace(&f[1]);
        }
      };
      if (ui) settle([](double t) { return t < kTol; });
      else if (uj) settle([](double t) { return t > 1.0 - kTol; });
    } else if (oi == oj && n == 1) {
      ColumnJunction::Face& one = f[0].kind > 0 ? f[0] : f[1];
      if ((ui && one.t < kTol) || (!ui && uj && one.t > 1.0 - kTol)) ClearFace(&one);
    } else if (!oi && !oj && n == 2) {
      ClearFace(&f[0]);
      ClearFace(&f[1]);
    }
  }
  j->flags &= ~(0xF * kJuncUnsettled0);
  return true;
}

bool ColumnJunctionPoints(int32_t coluInd, const Colu& colu, std::vector<JunctionPoint>* points,
                          std::vector<uint8_t>* openWalls, std::vector<ColumnJunction>* junctions,
                          int32_t* junctionCount) {
  std::vector<ColumnJunction> js;
  try {
    // The model's use (no junctions handed back) takes the skin offsets of core-cut walls.
    GetColumnJunctions(coluInd, &js, junctions == nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return JunctionPointsOf(colu, std::move(js), points, openWalls, junctions, junctionCount);
}

bool JunctionPointsOf(const Colu& colu, std::vector<ColumnJunction> js, std::vector<JunctionPoint>* points,
                      std::vector<uint8_t>* openWalls, std::vector<ColumnJunction>* junctions, int32_t* junctionCount) {
  points->clear();
  openWalls->clear();
  *junctionCount = 0;
  if (js.empty()) {
    if (junctions != nullptr) junctions->clear();
    return true;
  }
  const bool veneer = VeneerFlag(colu);
  const double angle = std::atan2(colu.rotSin, colu.rotCos);
  const double ca = std::cos(-angle), sa = std::sin(-angle);
  int32_t unionFlags = 0;
  try {
    std::vector<ColumnJunction> kept;
    for (ColumnJunction j : js) {
      if ((j.flags & (0xF * kJuncUnsettled0)) != 0 && !ResolveJunctionFlags(&j)) continue;
      unionFlags |= j.flags;
      kept.push_back(j);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
      const ColumnJunction& j = kept[k];
      const bool veneerMode = veneer && (j.flags & kJuncSkinOffsets) != 0;
      const double dx = j.dir.x * ca - j.dir.y * sa, dy = j.dir.x * sa + j.dir.y * ca;
      for (uint8_t c = 0; c < 4; ++c) {
        for (const ColumnJunction::Face& f : j.faces[c]) {
          if (f.kind == 0) continue;
          JunctionPoint p{};
          p.side = c;
          p.kind = f.kind;
          p.junction = static_cast<int32_t>(k);
          p.t = f.t;
          const int m = f.kind == kFaceA ? 0 : (f.kind == kFaceB ? 1 : 2);
          p.material = veneer ? j.materials[m] : colu.material;
          p.d = veneerMode && m < 2 ? j.skinThick[m] : 0.0;
          p.dx = dx;
          p.dy = dy;
          if (p.d > 0.0 && m < 2 && j.faceRadius[m] > kTol) {
            const double ox = j.arcCentre.x - colu.centre.x, oy = j.arcCentre.y - colu.centre.y;
            p.arcX = ox * ca - oy * sa;
            p.arcY = ox * sa + oy * ca;
            p.arcRadius = j.faceRadius[m];
            p.arcInward = j.faceInward[m];
          }
          points->push_back(p);
        }
      }
    }
    std::stable_sort(points->begin(), points->end(), [](const JunctionPoint& a, const JunctionPoint& b) {
      return a.side != b.side ? a.side < b.side : a.t < b.t;
    });
    // The walk starts at the first corner whose state is settled in every junction.
    int b = 0;
    const int unsettled = (unionFlags / kJuncUnsettled0) & 0xF;
    if (unsettled != 0 && unsettled != 0xF) {
      while (b < 4 && (unsettled & (1 << b)) != 0) ++b;
    }
    openWalls->assign(kept.size(), 0);
    for (size_t k = 0; k < kept.size(); ++k) {
      if ((kept[k].flags & (kJuncCornerOut0 << b)) == 0) (*openWalls)[k] = 1;
    }
    for (auto it = points->rbegin(); it != points->rend(); ++it) {
      if (it->side < b) (*openWalls)[static_cast<size_t>(it->junction)] ^= 1;
    }
    *junctionCount = static_cast<int32_t>(kept.size());
    if (junctions != nullptr) *junctions = std::move(kept);
  } catch (const std::bad_alloc&) {
    points->clear();
    openWalls->clear();
    *junctionCount = 0;
    return false;
  }
  return true;
}

namespace {

class OutlineWalk {
 public:
  OutlineWalk(const Colu& colu, int32_t capacity, bool wantMaterials, bool wantPlan, ColumnOutline* out)
      : out_(out), capacity_(capacity), wantMats_(wantMaterials), wantPlan_(wantPlan) {
    veneer_ = VeneerFlag(colu);
    const double v = colu.veneerThick >= kTol ? colu.veneerThick : 0.0;
    a_ = colu.coreSizeX / 2.0 + v;
    b_ = colu.coreSizeY / 2.0 + v;
    core_ = colu.material;
    corner_[0] = Coord{-a_, -b_};
    corner_[1] = Coord{a_, -b_};
    corner_[2] = Coord{a_, b_};
    corner_[3] = Coord{-a_, b_};
    len_[0] = 2 * a_;
    len_[1] = 2 * b_;
    len_[2] = -2 * a_;
    len_[3] = -2 * b_;
  }

  void Rectangle() {
    for (int k = 0; k <= 4; ++k) {
      const Coord& c = corner_[k % 4];
      Emit(c.x, c.y, kColuFree, core_, ColumnPlanPoint{0, -1, -1, 1, c});
    }
  }

  void Walk(const std::vector<JunctionPoint>& pts, std::vector<uint8_t> open) {
    open_ = std::move(open);
    int cur = -1;
    double effOff = 0.0;
    int16_t effMat = core_;
    const size_t n = pts.size();
    size_t i = 0;
    while (i < n && !cut_) {
      const JunctionPoint& p = pts[i];
      if (p.junction < 0 || static_cast<size_t>(p.junction) >= open_.size() || p.side > 3) {
        ++i;
        continue;
      }
      if (p.side != cur) {
        ++cur;
        double q = effOff;
        if (veneer_ && open_[static_cast<size_t>(p.junction)] == 0 && p.d > kTol) {
          q = p.d;
          effMat = p.material;
        }
        const double pp = effOff < kTol ? q : effOff;
        effOff = q;
        EmitCorner(cur, pp, q, effMat);
        continue;
      }
      const size_t j = static_cast<size_t>(p.junction);
      const bool entering = open_[j] == 0;
      if (veneer_ && p.d > kTol) {
        if (!entering || !(std::fabs(p.d - effOff) > kTol) || effOff < kTol) {
          effOff = p.d;
          effMat = p.material;
        }
      }
      int16_t status;
      int16_t into;
      if (!entering) {
        open_[j] = 0;
        const int other = FirstOpen();
        status = other >= 0 ? kColuInside : kColuFree;
        into = static_cast<int16_t>(other + 1);
        if (veneer_) {
          if (other < 0) {
            const JunctionPoint& next = pts[(i + 1) % n];
            if ((effOff < kTol && next.d > 0.0) || (next.side == p.side && next.d > effOff)) {
              effOff = next.d;
              effMat = next.material;
            }
          } else {
            effOff = 0.0;
            effMat = p.material;
          }
        }
      } else {
        status = FirstOpen() >= 0 ? kColuInside : kColuEnters;
        open_[j] = 1;
        into = static_cast<int16_t>(j + 1);
      }
      const double across = veneer_ ? Outward(cur) * effOff : 0.0;
      double along = p.t * len_[cur];
      const bool xSide = cur == 0 || cur == 2;
      const double dirAcross = xSide ? p.dy : p.dx, dirAlong = xSide ? p.dx : p.dy;
      if (std::fabs(dirAcross) > 0.001) {
        double shift = dirAlong / dirAcross * across;
        if (std::fabs(shift) > 2.0 * std::fabs(across)) shift = across;
        along += shift;
      }
      if (p.d > kTol) {
        const double phi = std::atan2(p.dy, p.dx);
        double g = xSide ? std::fabs(std::sin(phi)) : std::fabs(std::cos(phi));
        if (len_[cur] < 0.0) g = -g;
        if (std::fabs(g) > kTol) along += entering ? -p.d / g : p.d / g;
      }
      const Coord& c = corner_[cur];
      const Coord pt = xSide ? Coord{c.x + along, c.y + across} : Coord{c.x + across, c.y + along};
      const Coord bare = xSide ? Coord{c.x + p.t * len_[cur], c.y} : Coord{c.x, c.y + p.t * len_[cur]};
      source_.push_back(static_cast<int32_t>(i));
      Emit(pt.x, pt.y, status, effMat,
           ColumnPlanPoint{into, static_cast<int16_t>(p.junction), static_cast<int16_t>(p.kind), 0, bare});
      if (entering) {
        effOff = 0.0;
        effMat = core_;
      }
      ++i;
    }
    while (cur < 3 && !cut_) {
      ++cur;
      EmitCorner(cur, effOff, effOff, effMat);
    }
  }

  // The closing point, a copy of the first; the outline is cut at the capacity.
  void Close() {
    if (out_->x.empty()) return;
    if (capacity_ >= 1 && out_->Count() > capacity_ - 1) {
      WriteDebugMsg("Error:\tConv_Columns problem!!!!!");
      Truncate(capacity_ - 1);
    }
    source_.resize(static_cast<size_t>(out_->Count()));
    source_.push_back(-1);
    out_->x.push_back(out_->x[0]);
    out_->y.push_back(out_->y[0]);
    out_->status.push_back(out_->status[0]);
    if (wantMats_) out_->materials.push_back(out_->materials[0]);
    if (wantPlan_) out_->plan.push_back(out_->plan[0]);
  }

 private:
  static double Outward(int side) { return side == 0 || side == 3 ? -1.0 : 1.0; }

  int FirstOpen() const {
    for (size_t k = 0; k < open_.size(); ++k)
      if (open_[k] != 0) return static_cast<int>(k);
    return -1;
  }

  // Corner k moved outward by p (the side before it) and q (the side after it).
  void EmitCorner(int k, double p, double q, int16_t material) {
    Coord c = corner_[k];
    if (veneer_) {
      const double mv[4][2] = {{-p, -q}, {q, -p}, {p, q}, {-q, p}};
      c = Coord{c.x + mv[k][0], c.y + mv[k][1]};
    }
    const int open = FirstOpen();
    cornerAt_[k] = out_->Count();
    source_.push_back(-1);
    Emit(c.x, c.y, open >= 0 ? kColuInside : kColuFree, material,
         ColumnPlanPoint{static_cast<int16_t>(open + 1), -1, -1, 1, corner_[k]});
  }

  void Emit(double x, double y, int16_t status, int16_t material, const ColumnPlanPoint& plan) {
    out_->x.push_back(x);
    out_->y.push_back(y);
    out_->status.push_back(status);
    if (wantMats_) out_->materials.push_back(material);
    if (wantPlan_) out_->plan.push_back(plan);
    if (capacity_ >= 1 && out_->Count() > capacity_ - 1) cut_ = true;
  }

  void Truncate(int32_t n) {
    const size_t m = static_cast<size_t>(std::max(n, 1));
    out_->x.resize(m);
    out_->y.resize(m);
    out_->status.resize(m);
    if (wantMats_) out_->materials.resize(m);
    if (wantPlan_) out_->plan.resize(m);
  }

 public:
  // The corners' indexes in the outline (-1 for one not reached) and the junction point of each point.
  int32_t cornerAt_[4] = {-1, -1, -1, -1};
  std::vector<int32_t> source_;

 private:
  ColumnOutline* out_;
  int32_t capacity_;
  bool wantMats_, wantPlan_;
  bool veneer_ = false;
  bool cut_ = false;
  double a_ = 0, b_ = 0;
  int16_t core_ = 0;
  Coord corner_[4]{};
  double len_[4]{};
  std::vector<uint8_t> open_;
};

}  // namespace

namespace {

// The column's veneer laid on the faces of a wall whose core the column cuts (the skin offsets of
// SetCoreCutSkinOffsets): the side of the column that runs along a face of the wall moves across the
// wall, square to it, until it reaches that face (by the gap on a straight wall, onto the face's
// circle on a curved one), and the edge along it takes the face's material. The column's length
// along the wall stays its own: only the points of that side move, and only across the wall.
void LayVeneerOnFaces(const Colu& colu, const std::vector<JunctionPoint>& points, ColumnOutline* o) {
  const double v = colu.veneerThick >= kTol ? colu.veneerThick : 0.0;
  const double a = colu.coreSizeX / 2.0 + v, b = colu.coreSizeY / 2.0 + v;
  const Coord corner[4] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
  const Coord step[4] = {{2 * a, 0.0}, {0.0, 2 * b}, {-2 * a, 0.0}, {0.0, -2 * b}};
  const size_t n = o->x.size();
  std::vector<int32_t> face(n);
  for (size_t f = 0; f < points.size(); ++f) {
    const JunctionPoint& p = points[f];
    if (!(p.d > kTol) || p.side > 3 || (p.kind != kFaceA && p.kind != kFaceB)) continue;
    // One move per face of a junction (its two points name the same face).
    bool seen = false;
    for (size_t g = 0; g < f; ++g)
      seen = seen || (points[g].d > kTol && points[g].junction == p.junction && points[g].kind == p.kind);
    if (seen) continue;
    const double len = std::hypot(p.dx, p.dy);
    if (!(len > kTol)) continue;
    // The face point on the bare rectangle and the unit direction across the wall towards the face.
    const Coord at{corner[p.side].x + p.t * step[p.side].x, corner[p.side].y + p.t * step[p.side].y};
    Coord across{-p.dy / len, p.dx / len};
    double level = across.x * at.x + across.y * at.y;
    if (level < 0.0) {
      across = Coord{-across.x, -across.y};
      level = -level;
    }
    std::fill(face.begin(), face.end(), 0);
    for (size_t i = 0; i < n; ++i) {
      const double qx = o->x[i], qy = o->y[i];
      if (std::fabs(across.x * qx + across.y * qy - level) > 1e-7) continue;
      double u = p.d;
      if (p.arcRadius > kTol) {
        // |q + u across - centre| = radius: the root nearest the straight move.
        const double wx = qx - p.arcX, wy = qy - p.arcY;
        const double bh = wx * across.x + wy * across.y;
        const double disc = bh * bh - (wx * wx + wy * wy - p.arcRadius * p.arcRadius);
        if (disc >= 0.0) {
          const double r1 = -bh + std::sqrt(disc), r2 = -bh - std::sqrt(disc);
          u = std::fabs(r1 - p.d) <= std::fabs(r2 - p.d) ? r1 : r2;
        }
      }
      o->x[i] = qx + u * across.x;
      o->y[i] = qy + u * across.y;
      face[i] = 1;
    }
    if (o->materials.size() != n) continue;
    for (size_t i = 0; i + 1 < n; ++i)
      if (face[i] != 0 && face[i + 1] != 0) o->materials[i] = p.material;
  }
}

}  // namespace

void Conv_Columns(const Colu& colu, const std::vector<JunctionPoint>& points, int32_t capacity,
                  const std::vector<uint8_t>& openWalls, bool wantMaterials, bool wantPlan, ColumnOutline* out) {
  *out = ColumnOutline{};
  OutlineWalk walk(colu, capacity, wantMaterials, wantPlan, out);
  if (points.empty()) {
    walk.Rectangle();
    return;
  }
  // Skin offsets of a core the column cuts are laid on the wall's faces after the walk (which then
  // sees none): the walk's own offsets would also move the column's sides that cross the wall and
  // make it longer along the wall by the gaps.
  bool faceOffsets = false;
  for (const JunctionPoint& p : points) faceOffsets = faceOffsets || (VeneerFlag(colu) && p.d > kTol);
  std::vector<JunctionPoint> bare;
  if (faceOffsets) {
    bare = points;
    for (JunctionPoint& p : bare) p.d = 0.0;
  }
  const std::vector<JunctionPoint>& walked = faceOffsets ? bare : points;
  walk.Walk(walked, openWalls);
  walk.Close();
  if (wantPlan) return;
  bool cornersAll = true;
  for (int32_t c : walk.cornerAt_) cornersAll = cornersAll && c >= 0;
  if (VeneerFlag(colu) && cornersAll && walk.source_.size() == static_cast<size_t>(out->Count()))
    AdjustVeneerPoints(out, walk.cornerAt_, &walk.source_, walked);
  if (faceOffsets) LayVeneerOnFaces(colu, points, out);
  DropDuplicatePoints(out);
}

namespace {

void MoveOutlinePoint(ColumnOutline* o, std::vector<int32_t>* source, size_t from, size_t to) {
  auto move = [from, to](auto& v) {
    if (v.empty()) return;
    auto value = v[from];
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), value);
  };
  move(o->x);
  move(o->y);
  move(o->status);
  move(o->materials);
  move(o->plan);
  move(*source);
}

void SwapOutlinePoints(ColumnOutline* o, std::vector<int32_t>* source, size_t a, size_t b) {
  std::swap(o->x[a], o->x[b]);
  std::swap(o->y[a], o->y[b]);
  std::swap(o->status[a], o->status[b]);
  if (!o->materials.empty()) std::swap(o->materials[a], o->materials[b]);
  if (!o->plan.empty()) std::swap(o->plan[a], o->plan[b]);
  std::swap((*source)[a], (*source)[b]);
}

int16_t NoEntry(int16_t status) { return status == kColuEnters ? kColuInside : status; }

// One pass over the sides; true when a point moved (the caller starts again).
bool AdjustVeneerPass(ColumnOutline* o, int32_t corners[4], std::vector<int32_t>* source,
                      const std::vector<JunctionPoint>& points) {
  const size_t last = static_cast<size_t>(o->Count() - 1);
  for (int k = 0; k < 4; ++k) {
    const bool xSide = k == 0 || k == 2;
    const size_t from = static_cast<size_t>(corners[k]);
    const size_t to = k == 3 ? last : static_cast<size_t>(corners[k + 1]);
    const int endCorner = (k + 1) % 4;
    auto along = [&](size_t i) { return xSide ? o->x[i] : o->y[i]; };
    const double a = along(from), b = along(to);
    const double lo = std::min(a, b), hi = std::max(a, b);
    for (size_t i = from + 1; i < to; ++i) {
      const int32_t src = (*source)[i];
      if (src < 0 || static_cast<size_t>(src) >= points.size()) continue;
      const JunctionPoint& p = points[static_cast<size_t>(src)];
      const double v = along(i);
      double target = 0.0;
      if (v < lo - kTol) target = lo;
      else if (v > hi + kTol) target = hi;
      else continue;
      const double dirAlong = xSide ? p.dx : p.dy;
      if (std::fabs(dirAlong) <= kTol) continue;
      const double factor = (target - v) / dirAlong;
      if (std::fabs(factor) <= kTol) continue;
      o->x[i] += p.dx * factor;
      o->y[i] += p.dy * factor;
      // The corner whose line the point reached: the side's start or its end.
      const int corner = target == a ? k : endCorner;
      const size_t at = corner == 0 ? (i <= 1 ? 0 : last) : static_cast<size_t>(corners[corner]);
      const bool neighbour = i + 1 == at || at + 1 == i;
      if (neighbour && corner != 0) {
        SwapOutlinePoints(o, source, i, at);
        corners[corner] = static_cast<int32_t>(i);
        const size_t c = i;
        if (c > 0) o->status[c] = NoEntry(o->status[c - 1]);
      } else if (neighbour) {
        // Round the first corner: the point goes to the other end of the outline.
        if (i == 1) {
          MoveOutlinePoint(o, source, 1, last - 1);
          for (int q = 1; q < 4; ++q) --corners[q];
        } else {
          MoveOutlinePoint(o, source, last - 1, 1);
          for (int q = 1; q < 4; ++q) ++corners[q];
        }
        o->status[0] = o->status[last] = NoEntry(o->status[last - 1]);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

void AdjustVeneerPoints(ColumnOutline* outline, int32_t corners[4], std::vector<int32_t>* source,
                        const std::vector<JunctionPoint>& points) {
  const int32_t n = outline->Count();
  if (n < 5 || source->size() != static_cast<size_t>(n)) return;
  for (int k = 0; k < 4; ++k)
    if (corners[k] < 0 || corners[k] >= n - 1 || (k > 0 && corners[k] <= corners[k - 1])) return;
  // Each move settles a point on a corner's line; a walk that keeps moving is stopped.
  const int32_t bound = 4 * n + 8;
  for (int32_t round = 0; round < bound; ++round)
    if (!AdjustVeneerPass(outline, corners, source, points)) return;
}

int32_t DropDuplicatePoints(ColumnOutline* o) {
  size_t i = 0;
  while (i + 1 < o->x.size()) {
    if (std::fabs(o->x[i + 1] - o->x[i]) < kDupTol && std::fabs(o->y[i + 1] - o->y[i]) < kDupTol) {
      o->status[i + 1] = static_cast<int16_t>(o->status[i + 1] | (o->status[i] & 2));
      o->x.erase(o->x.begin() + static_cast<std::ptrdiff_t>(i));
      o->y.erase(o->y.begin() + static_cast<std::ptrdiff_t>(i));
      o->status.erase(o->status.begin() + static_cast<std::ptrdiff_t>(i));
      if (!o->materials.empty()) o->materials.erase(o->materials.begin() + static_cast<std::ptrdiff_t>(i));
      if (!o->plan.empty()) o->plan.erase(o->plan.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  return o->Count() - 1;
}

std::vector<Coord> ColumnPlanOutline(const Colu& colu, const ColuConn* conns, int32_t count) {
  std::vector<ColumnJunction> js;
  std::vector<JunctionPoint> pts;
  std::vector<uint8_t> open;
  int32_t n = 0;
  ColumnOutline o;
  std::vector<Coord> out;
  try {
    JunctionsFromConns(colu, conns, count, &js);
    if (!JunctionPointsOf(colu, std::move(js), &pts, &open, nullptr, &n)) return out;
    Conv_Columns(colu, pts, static_cast<int32_t>(pts.size()) + 5, open, false, true, &o);
    // Turned and moved as the column's corners are (geom/wall_geometry.h CalcColuCorners).
    const double c = colu.rotCos, s = colu.rotSin;
    for (int32_t i = 0; i < o.Count(); ++i) {
      const double x = o.x[static_cast<size_t>(i)], y = o.y[static_cast<size_t>(i)];
      out.push_back(Coord{colu.centre.x + x * c - y * s, colu.centre.y + x * s + y * c});
    }
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return out;
}
