#include "dimensions/room_quant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/change_notify.h"
#include "database/heap_blocks.h"
#include "database/record_store.h"
#include "dimensions/area_calc.h"
#include "dimensions/poly_area.h"
#include "dimensions/room_poly_read.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/points_boxes.h"
#include "base/core_hooks.h"
#include "database/par_records.h"
#include "database/shell_services.h"
#include "tools/point_in_poly.h"

namespace {

constexpr double kDirEps = 0.0001;      // equal unit directions, per component
constexpr double kMinPartLen = 0.01;    // a shorter overlap with a face is no wall part
constexpr double kArcFaceSlack = 0.1;   // a straight face as a chord of a room arc
constexpr int32_t kPartGrowth = 10;
constexpr int32_t kObjectGrowth = 9;

// A handle of fixed-size records that grows by a number of records at a time.
template <typename T>
struct RecList {
  tb::Handle h;
  int32_t count = 0;
  int32_t cap = 0;
  int32_t growth;

  RecList(tb::Handle handle, int32_t grow) : h(handle), growth(grow) {
    cap = h != nullptr ? GetHdlSize(h) / static_cast<int32_t>(sizeof(T)) : 0;
  }
  bool Reserve(int32_t n) {
    if (h == nullptr) return false;
    if (n <= cap) return true;
    const int32_t want = n * static_cast<int32_t>(sizeof(T));
    if (SetHdlSize(h, want) != want) return false;
    cap = n;
    return true;
  }
  bool Append(const T& rec) {
    if (count == cap && !Reserve(cap + growth)) return false;
    std::memcpy(*h + static_cast<size_t>(count) * sizeof(T), &rec, sizeof(T));
    ++count;
    return true;
  }
  T At(int32_t i) const {
    T rec;
    std::memcpy(&rec, *h + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    return rec;
  }
  void Cut() {
    if (h != nullptr) SetHdlSize(h, count * static_cast<int32_t>(sizeof(T)));
  }
};

bool IsCurvedWall(const Wall& w) { return std::fabs(w.arcAngle) > kDirEps; }

// Copies of records: the tables may move while the result handles grow.
bool ReadWall(int32_t ind, Wall* out) {
  if (ind < 1 || ind > GetElemCount(kWallType, nullptr, false)) return false;
  std::memcpy(out, GetWallRec(ind), sizeof *out);
  return true;
}

// The first face runs from corner 1 to corner 2, the second from corner 4 to corner 3: both in the
// wall's direction.
void WallFace(const Wall& w, int32_t side, Coord* beg, Coord* end) {
  *beg = side == 0 ? w.polyCorners[0] : w.polyCorners[3];
  *end = side == 0 ? w.polyCorners[1] : w.polyCorners[2];
}

// The centre of a curved wall's arcs, from its nodes and arc angle.
bool WallArcCentre(const Wall& w, Coord* centre, Coord* begNode) {
  Coord endNode;
  if (!NodePos(w.begNode, begNode) || !NodePos(w.endNode, &endNode)) return false;
  return CalcArcCenter(begNode, &endNode, w.arcAngle, centre);
}

// One edge of the room polygon.
struct RoomEdge {
  Coord a, b;
  bool isArc;
  double arcAng;
  Coord centre;
  double radius;
};

RoomEdge MakeRoomEdge(const RoomPolyData& poly, int32_t j) {
  RoomEdge e{};
  e.a = poly.P(j);
  e.b = poly.P(j + 1);
  e.arcAng = poly.ArcAt(j);
  e.isArc = e.arcAng != 0.0 && CalcArcCenter(&e.a, &e.b, e.arcAng, &e.centre);
  if (e.isArc) e.radius = DistCoord(&e.centre, &e.a);
  return e;
}

// A part of a wall face from c to d: along the face from its start (straight walls) or as the two
// direction angles from the wall's centre (curved walls), turned into positions along the wall.
bool AddRoomWallPart(RecList<RoomWallPart>* parts, const Wall& w, int32_t wallInd, int32_t side, double c,
                     double d) {
  RoomWallPart part{wallInd, side, 0.0, 0.0, 1.0};
  Coord faceBeg, faceEnd;
  WallFace(w, side, &faceBeg, &faceEnd);
  if (!IsCurvedWall(w)) {
    Coord begNode;
    if (!NodePos(w.begNode, &begNode)) return true;  // no wall to measure along: nothing to add
    const double f = (begNode.x - faceBeg.x) * w.dirX + (begNode.y - faceBeg.y) * w.dirY;
    part.t1 = c - f;
    part.t2 = d - f;
  } else {
    Coord centre, begNode;
    if (!WallArcCentre(w, &centre, &begNode)) return true;
    const double r = DistCoord(&centre, &begNode);
    if (r < LenEps) return true;
    const bool cw = w.arcAngle < 0.0;
    const double a = CalcAng(&centre, &begNode);
    // The sweeps from the begin node, kept within a turn centred on the wall: a face corner a little
    // before the begin node (a mitred end) must not read as almost a full turn.
    auto along = [&](double ang) {
      double s = std::fabs(AngSweep(cw, a, ang));
      if (s > (std::fabs(w.arcAngle) + kTwoPi) / 2.0) s -= kTwoPi;
      return s * r;
    };
    // c and d run counter-clockwise; a clockwise wall meets d first.
    part.t1 = cw ? along(d) : along(c);
    part.t2 = cw ? along(c) : along(d);
    part.factor = DistCoord(&centre, &faceBeg) / r;
  }
  return parts->Append(part);
}

// The overlap of a straight face with a straight room edge as distances along the face from its
// start; false when the edge is off the face's line or the overlap is not longer than 0.01.
bool SegOverlap(Coord faceBeg, Coord faceEnd, Coord edgeA, Coord edgeB, double* t1, double* t2) {
  const double len = DistVect(faceBeg, faceEnd);
  if (len < LenEps) return false;
  const Coord u{(faceEnd.x - faceBeg.x) / len, (faceEnd.y - faceBeg.y) / len};
  if ((edgeB.x - edgeA.x) * u.x + (edgeB.y - edgeA.y) * u.y < 0.0) std::swap(edgeA, edgeB);
  const Coord v{edgeA.x - faceBeg.x, edgeA.y - faceBeg.y};
  if (std::fabs(v.x * u.y - v.y * u.x) > kDirEps) return false;
  *t1 = std::clamp(v.x * u.x + v.y * u.y, 0.0, len);
  *t2 = std::clamp((edgeB.x - faceBeg.x) * u.x + (edgeB.y - faceBeg.y) * u.y, 0.0, len);
  return *t2 - *t1 > kMinPartLen;
}

// An arc as its centre, radius and counter-clockwise angle range.
struct ArcRange {
  Coord centre;
  double radius;
  double s, e;
};

ArcRange MakeArcRange(Coord centre, Coord beg, Coord end, bool cw) {
  ArcRange r{centre, DistCoord(&centre, &beg), CalcAng(&centre, &beg), CalcAng(&centre, &end)};
  if (cw) std::swap(r.s, r.e);
  return r;
}

// The common angle range of a face arc and a room arc on the same circle.
bool ArcOverlap(const ArcRange& face, const ArcRange& edge, double* start, double* end) {
  if (std::fabs(face.radius - edge.radius) > kDirEps || !EqualCoord(&face.centre, &edge.centre)) return false;
  if (std::fabs(face.s - edge.s) < kDirEps || IsAngBetween(edge.s, edge.e, face.s)) {
    *start = face.s;
  } else if (IsAngBetween(face.s, face.e, edge.s)) {
    *start = edge.s;
  } else {
    return false;
  }
  if (std::fabs(face.e - edge.e) < kDirEps || IsAngBetween(edge.s, edge.e, face.e)) {
    *end = face.e;
  } else if (IsAngBetween(face.s, face.e, edge.e)) {
    *end = edge.e;
  } else {
    return false;
  }
  return true;
}

bool LiveWallOnStory(int32_t ind, int16_t story, Wall* w) {
  return ReadWall(ind, w) && w->head.state > 0 && w->head.story == story;
}

// The index of the walls by story and bounding box that a RoomQuantScope keeps. A wall's box holds
// its four corners (both faces), for a curved wall the whole circle of its farthest corner, widened by
// a slack larger than every tolerance of the face tests; a box that is not finite, or one over more
// than a few cells, puts the wall on its story's list of walls looked at for every edge.
constexpr double kRqBoxSlack = 0.1;
constexpr int64_t kRqMaxWallCells = 64;     // cells a wall may cover before it is on the wide list
constexpr int64_t kRqMaxQueryCells = 4096;  // cells an edge may cover before every wall is looked at
constexpr double kRqMinCell = 0.5;
constexpr double kRqMaxCell = 1.0e4;
constexpr double kRqMaxCellIndex = 1.0e9;

struct RqBox {
  double x1, y1, x2, y2;
  bool Finite() const { return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2); }
};

RqBox RqPointsBox(const Coord* pts, int32_t n, double slack) {
  RqBox b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int32_t i = 1; i < n; ++i) {
    b.x1 = std::min(b.x1, pts[i].x);
    b.y1 = std::min(b.y1, pts[i].y);
    b.x2 = std::max(b.x2, pts[i].x);
    b.y2 = std::max(b.y2, pts[i].y);
  }
  return RqBox{b.x1 - slack, b.y1 - slack, b.x2 + slack, b.y2 + slack};
}

RqBox RqCircleBox(Coord centre, double radius) {
  const double r = radius + kRqBoxSlack;
  return RqBox{centre.x - r, centre.y - r, centre.x + r, centre.y + r};
}

// False for a curved wall without a centre: no face of it can lie on a room edge.
bool RqWallBox(const Wall& w, RqBox* box) {
  if (!IsCurvedWall(w)) {
    *box = RqPointsBox(w.polyCorners, 4, kRqBoxSlack);
    return true;
  }
  Coord centre, begNode;
  if (!WallArcCentre(w, &centre, &begNode)) return false;
  double r = 0.0;
  for (const Coord& c : w.polyCorners) r = std::max(r, DistCoord(&centre, &c));
  *box = RqCircleBox(centre, r);
  return true;
}

// The elements of one story in an index: all of them, those looked at for every query (ascending
// both) and the others by the cells that their boxes cover.
struct RqStoryCells {
  std::vector<int32_t> all;
  std::vector<int32_t> wide;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells;
};

// An index of the live walls (by their boxes) or of the live objects or lamps (by their positions),
// with what it was made from: when the plan's change serial, the element count or the table moved on
// since, it is made again.
struct RqIndex {
  bool built = false;
  uint32_t serial = 0;
  int32_t count = 0;
  const void* table = nullptr;
  double cell = 1.0;
  std::unordered_map<int16_t, RqStoryCells> stories;
};

const void* RqTable(ElemTypeCode type, int32_t count) {
  return count > 0 ? static_cast<const void*>(GetElemRec(type, 1)) : nullptr;
}

bool RqStale(const RqIndex& idx, ElemTypeCode type) {
  const int32_t count = GetElemCount(type, nullptr, false);
  return !idx.built || idx.serial != PlanChangeSerial() || idx.count != count || idx.table != RqTable(type, count);
}

void RqStartIndex(RqIndex* idx, ElemTypeCode type) {
  idx->stories.clear();
  idx->built = true;
  idx->serial = PlanChangeSerial();
  idx->count = GetElemCount(type, nullptr, false);
  idx->table = RqTable(type, idx->count);
}

int32_t gRqScopes = 0;
std::unique_ptr<RqIndex> gRqIndex;
std::unique_ptr<RqIndex> gRqPoints[2];  // objects, lamps

struct RqCellRange {
  int64_t cx1, cy1, cx2, cy2;
  int64_t Cells() const { return (cx2 - cx1 + 1) * (cy2 - cy1 + 1); }
};

// Cell numbers stay far inside int32 so that the key packs them; false for a box beyond that.
bool RqCells(const RqBox& b, double cell, RqCellRange* out) {
  const double v[] = {std::floor(b.x1 / cell), std::floor(b.y1 / cell), std::floor(b.x2 / cell), std::floor(b.y2 / cell)};
  for (double c : v) {
    if (!(std::fabs(c) < kRqMaxCellIndex)) return false;
  }
  *out = RqCellRange{static_cast<int64_t>(v[0]), static_cast<int64_t>(v[1]), static_cast<int64_t>(v[2]),
                     static_cast<int64_t>(v[3])};
  return true;
}

uint64_t RqCellKey(int64_t cx, int64_t cy) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

// The elements of the story whose cells meet the box, ascending and each once; all of the story's
// when the box is not finite or covers too many cells.
void RqGather(const std::unordered_map<int16_t, RqStoryCells>& stories, int16_t story, const RqBox& box, double cell,
              std::vector<int32_t>* out) {
  out->clear();
  const auto found = stories.find(story);
  if (found == stories.end()) return;
  const RqStoryCells& lists = found->second;
  RqCellRange r{};
  if (!box.Finite() || !RqCells(box, cell, &r) || r.Cells() > kRqMaxQueryCells) {
    *out = lists.all;
    return;
  }
  *out = lists.wide;
  for (int64_t cx = r.cx1; cx <= r.cx2; ++cx) {
    for (int64_t cy = r.cy1; cy <= r.cy2; ++cy) {
      const auto at = lists.cells.find(RqCellKey(cx, cy));
      if (at != lists.cells.end()) out->insert(out->end(), at->second.begin(), at->second.end());
    }
  }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

void RqBuildIndex(RqIndex* idx) {
  RqStartIndex(idx, kWallType);
  struct Entry {
    int32_t wall;
    int16_t story;
    bool boxed;
    RqBox box;
  };
  std::vector<Entry> entries;
  double extent = 0.0;
  int32_t boxed = 0;
  for (int32_t i = 1; i <= idx->count; ++i) {
    Wall w;
    if (!ReadWall(i, &w) || w.head.state <= 0) continue;
    Entry e{i, w.head.story, false, {}};
    if (RqWallBox(w, &e.box)) {
      e.boxed = e.box.Finite();
      if (e.boxed) {
        extent += std::max(e.box.x2 - e.box.x1, e.box.y2 - e.box.y1);
        ++boxed;
      }
    } else if (IsCurvedWall(w)) {
      continue;  // no face of it lies on a room edge
    }
    entries.push_back(e);
  }
  idx->cell = boxed > 0 ? std::clamp(extent / boxed, kRqMinCell, kRqMaxCell) : 1.0;
  for (const Entry& e : entries) {
    RqStoryCells& story = idx->stories[e.story];
    story.all.push_back(e.wall);
    RqCellRange r{};
    if (!e.boxed || !RqCells(e.box, idx->cell, &r) || r.Cells() > kRqMaxWallCells) {
      story.wide.push_back(e.wall);
      continue;
    }
    for (int64_t cx = r.cx1; cx <= r.cx2; ++cx) {
      for (int64_t cy = r.cy1; cy <= r.cy2; ++cy) story.cells[RqCellKey(cx, cy)].push_back(e.wall);
    }
  }
}

// The walls of the story whose boxes meet the box, ascending, from the scope's index (made again
// when the plan changed). False without a scope: the caller looks at every wall.
bool RqNearWalls(int16_t story, const RqBox& box, std::vector<int32_t>* out) {
  if (gRqScopes <= 0) return false;
  if (gRqIndex == nullptr) gRqIndex = std::make_unique<RqIndex>();
  RqIndex& idx = *gRqIndex;
  if (RqStale(idx, kWallType)) RqBuildIndex(&idx);
  RqGather(idx.stories, story, box, idx.cell, out);
  return true;
}

void RqBuildPoints(ElemTypeCode type, RqIndex* idx) {
  RqStartIndex(idx, type);
  struct Entry {
    int32_t ind;
    int16_t story;
    Coord pos;
  };
  std::vector<Entry> entries;
  RqBox all{0.0, 0.0, 0.0, 0.0};
  int32_t finite = 0;
  for (int32_t i = 1; i <= idx->count; ++i) {
    Symb sym;
    std::memcpy(&sym, GetElemRec(type, i), sizeof sym);
    if (sym.head.state <= 0) continue;
    entries.push_back(Entry{i, sym.head.story, sym.pos});
    if (!std::isfinite(sym.pos.x) || !std::isfinite(sym.pos.y)) continue;
    all = finite == 0 ? RqBox{sym.pos.x, sym.pos.y, sym.pos.x, sym.pos.y}
                      : RqBox{std::min(all.x1, sym.pos.x), std::min(all.y1, sym.pos.y), std::max(all.x2, sym.pos.x),
                              std::max(all.y2, sym.pos.y)};
    ++finite;
  }
  // About one position per cell where they spread evenly.
  const double spread = finite > 0 ? std::sqrt((all.x2 - all.x1) * (all.y2 - all.y1) / finite) : 1.0;
  idx->cell = std::isfinite(spread) ? std::clamp(spread, kRqMinCell, kRqMaxCell) : kRqMaxCell;
  for (const Entry& e : entries) {
    RqStoryCells& story = idx->stories[e.story];
    story.all.push_back(e.ind);
    RqCellRange r{};
    if (!RqBox{e.pos.x, e.pos.y, e.pos.x, e.pos.y}.Finite() ||
        !RqCells(RqBox{e.pos.x, e.pos.y, e.pos.x, e.pos.y}, idx->cell, &r)) {
      story.wide.push_back(e.ind);
      continue;
    }
    story.cells[RqCellKey(r.cx1, r.cy1)].push_back(e.ind);
  }
}

// The objects (kind 3, else lamps) of the story whose positions may lie in the box, ascending, from
// the scope's index. False without a scope.
bool RqNearPoints(ElemTypeCode type, int16_t story, const RqBox& box, std::vector<int32_t>* out) {
  if (gRqScopes <= 0) return false;
  std::unique_ptr<RqIndex>& slot = gRqPoints[type == kSymbType ? 0 : 1];
  if (slot == nullptr) slot = std::make_unique<RqIndex>();
  RqIndex& idx = *slot;
  if (RqStale(idx, type)) RqBuildPoints(type, &idx);
  RqGather(idx.stories, story, box, idx.cell, out);
  return true;
}

// The box of a sound room polygon: its points and the whole circles of its arcs, with the slack.
bool RqRoomBox(const Room* room, RqBox* box) {
  RoomPolyData poly;
  if (!ReadRoomPoly(room->poly.poly, &poly) || poly.nPoints() < 1) return false;
  *box = RqPointsBox(poly.coords.data() + 1, poly.nPoints(), kRqBoxSlack);
  for (int32_t k = 1; k <= poly.nContours(); ++k) {
    for (int32_t j = poly.First(k); j < poly.Last(k); ++j) {
      const RoomEdge e = MakeRoomEdge(poly, j);
      if (!e.isArc) continue;
      const RqBox c = RqCircleBox(e.centre, e.radius);
      *box = RqBox{std::min(box->x1, c.x1), std::min(box->y1, c.y1), std::max(box->x2, c.x2), std::max(box->y2, c.y2)};
    }
  }
  return box->Finite();
}

// Calls fn with the walls that may lie along the box on the story, ascending: the index's near walls
// in a scope, every wall otherwise. Ends with false as soon as fn does.
template <typename Fn>
bool ForEachWallNear(int16_t story, const RqBox& box, Fn fn) {
  std::vector<int32_t> near;
  if (RqNearWalls(story, box, &near)) {
    for (int32_t i : near) {
      if (!fn(i)) return false;
    }
    return true;
  }
  const int32_t n = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    if (!fn(i)) return false;
  }
  return true;
}

bool FindLineWallParts(const RoomEdge& edge, int16_t story, RecList<RoomWallPart>* parts) {
  Coord u;
  UnitVect(&u, edge.b.x - edge.a.x, edge.b.y - edge.a.y);
  const Coord ends[] = {edge.a, edge.b};
  return ForEachWallNear(story, RqPointsBox(ends, 2, 0.0), [&](int32_t i) {
    Wall w;
    if (!LiveWallOnStory(i, story, &w) || IsCurvedWall(w)) return true;
    const bool same = std::fabs(w.dirX - u.x) <= kDirEps && std::fabs(w.dirY - u.y) <= kDirEps;
    const bool reverse = std::fabs(w.dirX + u.x) <= kDirEps && std::fabs(w.dirY + u.y) <= kDirEps;
    if (!same && !reverse) return true;
    for (int32_t side = 0; side < 2; ++side) {
      Coord fb, fe;
      WallFace(w, side, &fb, &fe);
      double t1, t2;
      if (SegOverlap(fb, fe, edge.a, edge.b, &t1, &t2) && !AddRoomWallPart(parts, w, i, side, t1, t2)) return false;
    }
    return true;
  });
}

bool FindArcWallParts(const RoomEdge& edge, int16_t story, RecList<RoomWallPart>* parts) {
  const ArcRange edgeRange = MakeArcRange(edge.centre, edge.a, edge.b, edge.arcAng < 0.0);
  ElemEdge arc{};
  arc.centre = edge.centre;
  arc.radius = edge.radius;
  arc.begPt = edge.a;
  arc.endPt = edge.b;
  arc.clockwise = edge.arcAng < 0.0 ? 1 : 0;
  return ForEachWallNear(story, RqCircleBox(edge.centre, edge.radius), [&](int32_t i) {
    Wall w;
    if (!LiveWallOnStory(i, story, &w)) return true;
    for (int32_t side = 0; side < 2; ++side) {
      Coord fb, fe;
      WallFace(w, side, &fb, &fe);
      if (IsCurvedWall(w)) {
        Coord centre, begNode;
        if (!WallArcCentre(w, &centre, &begNode)) continue;
        double s, e;
        if (ArcOverlap(MakeArcRange(centre, fb, fe, w.arcAngle < 0.0), edgeRange, &s, &e) &&
            !AddRoomWallPart(parts, w, i, side, s, e)) {
          return false;
        }
      } else if (IsCoordOnArc(&arc, &fb) && IsCoordOnArc(&arc, &fe)) {
        Coord mid;
        MidCoord(&fb, &fe, &mid);
        if (std::fabs(DistCoord(&mid, &edge.centre) - edge.radius) < kArcFaceSlack &&
            !AddRoomWallPart(parts, w, i, side, 0.0, DistCoord(&fb, &fe))) {
          return false;
        }
      }
    }
    return true;
  });
}

// Walks a wall's chain of doors (kind 1) or windows (kind 2) from its first opening; a damaged chain
// is followed at most as many steps as the table has records.
template <typename Fn>
void ForEachOpening(const Wall& w, int32_t kind, Fn fn) {
  const ElemTypeCode type = kind == 1 ? kDoorType : kWindType;
  const int32_t n = GetElemCount(type, nullptr, false);
  int32_t ind = kind == 1 ? w.firstDoor : w.firstWind;
  for (int32_t steps = 0; ind >= 1 && ind <= n && steps < n; ++steps) {
    Wind op;
    std::memcpy(&op, GetElemRec(type, ind), sizeof op);
    if (op.head.state > 0 && !fn(ind, op)) return;
    ind = op.nextLink;
  }
}

bool OverlapsPart(const Wind& op, const RoomWallPart& part) {
  return op.pos + op.width / 2.0 > part.t1 && op.pos - op.width / 2.0 < part.t2;
}

struct OpeningSums {
  double doorWidth = 0.0, doorSurf = 0.0;
  double windWidth = 0.0, windSurf = 0.0;
  double deduction = 0.0;  // doors and windows with their frames
};

void SumRoomOpenings(const RoomWallPart& part, const Wall& w, OpeningSums* sums) {
  const double minArea = ParamSettings().minDeductArea;
  for (int32_t kind = 1; kind <= 2; ++kind) {
    ForEachOpening(w, kind, [&](int32_t, const Wind& op) {
      if (!OverlapsPart(op, part)) return true;
      const double height = op.height;
      double& width = kind == 1 ? sums->doorWidth : sums->windWidth;
      double& surf = kind == 1 ? sums->doorSurf : sums->windSurf;
      width += part.factor * op.width;
      const double area = part.factor * height * op.width;
      if (area >= minArea) {
        surf += area;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        GetCoreHooks().libPartSizes(op.libInd, &op, &a, &b, &c, &d);
        sums->deduction += (a + b + op.width) * (c + d + height) * part.factor;
      }
      return true;
    });
  }
}

// The direction of the edge that leaves point j of contour k (outgoing) or arrives at it; at an arc
// edge the tangent at the arc's start or end.
Coord EdgeDirAtVertex(const RoomPolyData& poly, int32_t k, int32_t j, bool outgoing) {
  int32_t from = j;
  if (!outgoing) from = j == poly.First(k) ? poly.Last(k) - 1 : j - 1;
  const Coord a = poly.P(from), b = poly.P(from + 1);
  Coord chord{b.x - a.x, b.y - a.y};
  const double t = poly.ArcAt(from);
  if (t != 0.0) {
    const double turn = outgoing ? -t / 2.0 : t / 2.0;
    RotVect(&chord, &chord, std::sin(turn), std::cos(turn));
  }
  return chord;
}

bool ReadParList(const Room* room, tb::Handle* list) {
  int32_t count = 0;
  return room->addPar > 0 && GetAddParMemo(room->addPar, list, &count, false) && *list != nullptr;
}

// On failure out stays empty: callers show the text as the room's name or number, match criteria
// against it and sort by it, so a lookup message must never stand in for the user's text.
bool GetRoomText(const Room* room, const char* name, char* out) {
  out[0] = 0;
  tb::Handle list = nullptr;
  if (!ReadParList(room, &list)) return false;
  const int32_t len = GetHdlSize(list);
  const int32_t off = FindParOffset(*list, len, name);
  int16_t type = 0;
  char text[256] = {0};
  const bool found = off >= 0 && ReadParRecord(*list, len, off, &type, nullptr, nullptr, text) && type == kParString;
  KillHandle(&list);
  if (!found) return false;
  std::memcpy(out, text, sizeof text);
  out[255] = 0;
  return true;
}

}  // namespace

RoomQuantScope::RoomQuantScope() { ++gRqScopes; }

RoomQuantScope::~RoomQuantScope() {
  if (--gRqScopes <= 0) {
    gRqScopes = 0;
    gRqIndex.reset();
    for (auto& points : gRqPoints) points.reset();
  }
}

bool GetRoomWallParts(const Room* room, tb::Handle h) {
  RecList<RoomWallPart> parts(h, kPartGrowth);
  parts.cap = 0;  // the handle's old contents do not count
  RoomPolyData poly;
  bool lastDone = false;
  if (room != nullptr && h != nullptr && ReadRoomPoly(room->poly.poly, &poly)) {
    for (int32_t k = 1; k <= poly.nContours(); ++k) {
      lastDone = true;
      for (int32_t j = poly.First(k); j < poly.Last(k); ++j) {
        const RoomEdge edge = MakeRoomEdge(poly, j);
        const bool ok = edge.isArc ? FindArcWallParts(edge, room->head.story, &parts)
                                   : FindLineWallParts(edge, room->head.story, &parts);
        if (!ok) {
          lastDone = false;
          break;
        }
      }
    }
  }
  parts.Cut();
  return lastDone;
}

bool ListRoomOpenings(const Room* room, tb::Handle h) {
  if (room == nullptr || h == nullptr) return false;
  tb::Handle scratch = NewHdl(0);
  if (scratch == nullptr) return false;
  bool ok = GetRoomWallParts(room, scratch);
  RecList<RoomWallPart> parts(scratch, kPartGrowth);
  parts.count = parts.cap;
  RecList<RoomOpening> found(h, kPartGrowth);
  found.cap = 0;
  ok = found.Reserve(kPartGrowth) && ok;
  for (int32_t i = 0; i < parts.count && found.cap > 0; ++i) {
    const RoomWallPart part = parts.At(i);
    Wall w;
    if (!ReadWall(part.wall, &w)) continue;
    for (int32_t kind = 1; kind <= 2; ++kind) {
      ForEachOpening(w, kind, [&](int32_t ind, const Wind& op) {
        if (!OverlapsPart(op, part)) return true;
        const RoomOpening rec{ind, kind, static_cast<int16_t>(part.side), w.thick};
        if (found.Append(rec)) return true;
        ok = false;
        return false;
      });
    }
  }
  found.Cut();
  KillHandle(&scratch);
  return ok;
}

bool ListRoomObjects(const Room* room, tb::Handle h, int16_t kind) {
  if (room == nullptr || h == nullptr) return false;
  RecList<int32_t> found(h, kObjectGrowth);
  found.cap = 0;
  const ElemTypeCode type = kind == 3 ? kSymbType : kLightType;
  const int32_t n = GetElemCount(type, nullptr, false);
  // A position outside the box of a sound polygon is outside the polygon: only those inside it are
  // tested, and in a scope only those the index has near the box.
  RqBox box{};
  const bool boxed = RqRoomBox(room, &box);
  std::vector<int32_t> near;
  const bool indexed = boxed && RqNearPoints(type, room->head.story, box, &near);
  bool ok = true;
  auto test = [&](int32_t i) {
    Symb s;
    std::memcpy(&s, GetElemRec(type, i), sizeof s);
    if (s.head.state <= 0 || s.head.story != room->head.story) return;
    const bool inBox = s.pos.x >= box.x1 && s.pos.x <= box.x2 && s.pos.y >= box.y1 && s.pos.y <= box.y2;
    if (boxed && !inBox && std::isfinite(s.pos.x) && std::isfinite(s.pos.y)) return;
    if (PtInPolyRef(&room->poly, s.pos, nullptr) != kPtOutside) ok = found.Append(i);
  };
  if (indexed) {
    for (size_t k = 0; k < near.size() && ok; ++k) test(near[k]);
  } else {
    for (int32_t i = 1; i <= n && ok; ++i) test(i);
  }
  found.Cut();
  return ok;
}

bool CalcRoomPolyQuant(Room* room, RoomPolyQuant* out) {
  *out = RoomPolyQuant{};
  RoomPolyData poly;
  if (room == nullptr || !ReadRoomPoly(room->poly.poly, &poly)) return false;
  for (int32_t k = 1; k <= poly.nContours(); ++k) {
    double len = 0.0;
    for (int32_t j = poly.First(k); j < poly.Last(k); ++j) {
      const Coord a = poly.P(j), b = poly.P(j + 1);
      const double chord = DistCoord(&a, &b);
      const double t = poly.ArcAt(j);
      len += t == 0.0 ? chord : std::fabs(chord / 2.0 / std::sin(t / 2.0)) * std::fabs(t);
    }
    out->perim += len;
    if (k > 1) out->holePerim += len;

    const double c = CalcContourArea(&room->poly, k);
    // A corner is concave where the contour turns against its own orientation (or runs straight on);
    // holes count from the room's side, against their own orientation.
    const double s = k == 1 ? c : -c;
    for (int32_t j = poly.First(k); j < poly.Last(k); ++j) {
      const Coord din = EdgeDirAtVertex(poly, k, j, false);
      const Coord dout = EdgeDirAtVertex(poly, k, j, true);
      if ((s <= 0.0) == (CrossVect(din, dout) > 0.0)) ++out->concaves;
    }
  }
  out->corners = poly.nPoints() - poly.nContours();
  // The room's area is what its area calculation shows: the sum of the rounded pieces (the exact
  // area when the pieces do not add up).
  out->area = CalcAreaSteps(room, true);
  room->poly.area = out->area;
  room->head.checkSum = CalcElemCheckSum(room);
  return true;
}

bool CalcRoomWallSurf(Room* room) {
  if (room == nullptr) return false;
  RoomPolyQuant quant;
  CalcRoomPolyQuant(room, &quant);

  tb::Handle partsHdl = NewHdl(0);
  if (partsHdl == nullptr) return false;
  const bool partsOk = GetRoomWallParts(room, partsHdl);
  RecList<RoomWallPart> parts(partsHdl, kPartGrowth);
  parts.count = parts.cap;
  double wallsPerim = 0.0, wallsSurf = 0.0;
  OpeningSums sums;
  for (int32_t i = 0; i < parts.count; ++i) {
    const RoomWallPart part = parts.At(i);
    Wall w;
    if (!ReadWall(part.wall, &w)) continue;
    const double len = (part.t2 - part.t1) * part.factor;
    wallsPerim += len;
    wallsSurf += len * w.height;
    SumRoomOpenings(part, w, &sums);
  }
  KillHandle(&partsHdl);
  if (!partsOk) return false;
  wallsSurf = sums.deduction >= wallsSurf ? 0.0 : wallsSurf - sums.deduction;

  tb::Handle list = nullptr;
  if (!ReadParList(room, &list)) return false;
  int32_t len = GetHdlSize(list);
  const struct {
    const char* name;
    double value;
  } values[] = {
      {"ROOM_AREA", quant.area},
      {"ROOM_PERIM", quant.perim},
      {"ROOM_HOLES_PRM", quant.holePerim},
      {"ROOM_CORNERS", static_cast<double>(quant.corners)},
      {"ROOM_CONCAVES", static_cast<double>(quant.concaves)},
      {"ROOM_WALLS_PRM", wallsPerim},
      {"ROOM_WALLS_SURF", wallsSurf},
      {"ROOM_DOORS_WID", sums.doorWidth},
      {"ROOM_DOORS_SURF", sums.doorSurf},
      {"ROOM_WINDS_WID", sums.windWidth},
      {"ROOM_WINDS_SURF", sums.windSurf},
  };
  for (const auto& v : values) SetParValue(list, &len, -1, v.name, v.value, nullptr, true, nullptr);
  if (!PutAddParMemo(room->addPar, &list, true)) {
    KillHandle(&list);
    Beep(1);
  }
  return true;
}

bool GetRoomName(const Room* room, char* out) { return GetRoomText(room, "ROOM_NAME", out); }

bool GetRoomNumber(const Room* room, char* out) { return GetRoomText(room, "ROOM_NUMBER", out); }

bool GetRoomName(int32_t room, char* out) {
  if (out == nullptr) return false;
  out[0] = 0;
  if (room < 1 || room > GetElemCount(kRoomType, nullptr, false)) return false;
  Room rec;
  std::memcpy(&rec, GetRoomRec(room), sizeof rec);
  return GetRoomName(&rec, out);
}
