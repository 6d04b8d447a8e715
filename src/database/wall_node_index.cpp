#include "database/wall_node_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "database/elem_head.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/types.h"

namespace {

using Ids = std::vector<int32_t>;

constexpr int32_t kMaxWallCells = 64;        // a wall over more cells goes to the list of long walls
constexpr double kCellLimit = 1073741824.0;  // cell numbers stay within int32 with room to spare
constexpr double kMinCell = 0.01;
constexpr double kMaxCell = 1.0e6;

// Where a wall's extent is filed. A wall whose nodes are not both in the Node table has no place
// on the grid (no joining looks at it); one naming nodes beyond the table's end waits for the table
// to grow that far.
enum class Place : uint8_t { kNone, kCells, kBig, kPending };

struct WallSnap {
  int32_t beg = 0, end = 0, con1 = 0, con2 = 0;
  bool filed = false;
  Place place = Place::kNone;  // kCells: in the cells cx0..cx1 x cy0..cy1; kBig: in the list of long walls
  int32_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
};

struct NodeSnap {
  bool filed = false;
  bool odd = false;  // its place lies off the grid (not finite, or too far out)
  int32_t cx = 0, cy = 0;
  Coord pos{};
};

// The tables the index was made for, and how far it has taken in their records.
struct TablesSeen {
  tb::Handle wallH = nullptr, nodeH = nullptr;
  int32_t wallN = 0, nodeN = 0;
};

struct Index {
  bool valid = false;
  TablesSeen seen;
  int32_t builtWallN = 0;  // walls at the last build, which chose the cell size
  int64_t builtBig = 0;    // long walls at the last build
  double cell = 1.0;
  std::vector<WallSnap> walls;  // by wall index; [0] unused
  std::vector<NodeSnap> nodes;  // by node index; [0] unused
  std::unordered_map<int32_t, Ids> byNode, byLink;
  std::unordered_map<uint64_t, Ids> wallCells, nodeCells;
  Ids bigWalls, pendingWalls, oddNodes;
};

Index gIx;
bool gUse = true;
bool gFailed = false;  // the last build ran out of memory: walks until the tables change
TablesSeen gFailedFor;

int32_t WallCount() { return ElemCounts()[kWallSlot]; }
int32_t NodeCount() { return ElemCounts()[kNodeSlot]; }

TablesSeen CurTables() {
  return TablesSeen{ElemHdls()[kWallSlot], ElemHdls()[kNodeSlot], WallCount(), NodeCount()};
}

bool SameTables(const TablesSeen& a, const TablesSeen& b) {
  return a.wallH == b.wallH && a.nodeH == b.nodeH && a.wallN == b.wallN && a.nodeN == b.nodeN;
}

Wall ReadWall(int32_t ind) {
  Wall w;
  std::memcpy(&w, GetWallRec(ind), sizeof w);
  return w;
}

bool Finite(const Box& b) {
  return std::isfinite(b.xMin) && std::isfinite(b.yMin) && std::isfinite(b.xMax) && std::isfinite(b.yMax);
}

// The extent of a wall's reference line or arc from its end points, widened by the slack; false
// without one (a curve whose centre cannot be found, a place that is not finite).
bool ExtentOf(const Wall& w, Coord pb, Coord pe, Box* out) {
  Box b{};
  if (std::fabs(w.arcAngle) >= kWallArcEps) {
    Coord c{};
    if (!CalcArcCenter(&pb, &pe, w.arcAngle, &c)) return false;
    if (w.arcAngle > 0.0) CalcArcBox(&pb, &pe, &c, &b);
    else CalcArcBox(&pe, &pb, &c, &b);
  } else {
    b = Box{std::fmin(pb.x, pe.x), std::fmin(pb.y, pe.y), std::fmax(pb.x, pe.x), std::fmax(pb.y, pe.y)};
  }
  *out = Box{b.xMin - kWallIndexSlack, b.yMin - kWallIndexSlack, b.xMax + kWallIndexSlack, b.yMax + kWallIndexSlack};
  return Finite(*out) && out->xMin <= out->xMax && out->yMin <= out->yMax;
}

bool WallExtent(const Wall& w, Box* out) {
  Coord pb, pe;
  return NodePos(w.begNode, &pb) && NodePos(w.endNode, &pe) && ExtentOf(w, pb, pe, out);
}

bool CellOf(double v, int32_t* c) {
  if (!std::isfinite(v)) return false;
  const double q = std::floor(v / gIx.cell);
  if (q < -kCellLimit || q > kCellLimit) return false;
  *c = static_cast<int32_t>(q);
  return true;
}

// The cells of a box; false when it lies off the grid.
bool CellsOf(const Box& b, int32_t* cx0, int32_t* cy0, int32_t* cx1, int32_t* cy1) {
  return CellOf(b.xMin, cx0) && CellOf(b.yMin, cy0) && CellOf(b.xMax, cx1) && CellOf(b.yMax, cy1) && *cx0 <= *cx1 &&
         *cy0 <= *cy1;
}

int64_t CellSpan(int32_t c0, int32_t c1) { return int64_t{c1} - int64_t{c0} + 1; }

uint64_t Key(int32_t cx, int32_t cy) {
  return (uint64_t{static_cast<uint32_t>(cx)} << 32) | uint64_t{static_cast<uint32_t>(cy)};
}

void Drop(Ids* ids, int32_t v) {
  auto it = std::find(ids->begin(), ids->end(), v);
  if (it == ids->end()) return;
  *it = ids->back();
  ids->pop_back();
}

template <typename K>
void DropFrom(std::unordered_map<K, Ids>* map, K key, int32_t v) {
  auto it = map->find(key);
  if (it == map->end()) return;
  Drop(&it->second, v);
  if (it->second.empty()) map->erase(it);
}

void UnfileWall(int32_t ind) {
  WallSnap& s = gIx.walls[static_cast<size_t>(ind)];
  if (!s.filed) return;
  if (s.beg > 0) DropFrom(&gIx.byNode, s.beg, ind);
  if (s.end > 0 && s.end != s.beg) DropFrom(&gIx.byNode, s.end, ind);
  if (s.con1 > 0) DropFrom(&gIx.byLink, s.con1, ind);
  if (s.con2 > 0 && s.con2 != s.con1) DropFrom(&gIx.byLink, s.con2, ind);
  switch (s.place) {
    case Place::kBig: Drop(&gIx.bigWalls, ind); break;
    case Place::kPending: Drop(&gIx.pendingWalls, ind); break;
    case Place::kCells:
      for (int32_t cx = s.cx0; cx <= s.cx1; ++cx) {
        for (int32_t cy = s.cy0; cy <= s.cy1; ++cy) DropFrom(&gIx.wallCells, Key(cx, cy), ind);
      }
      break;
    case Place::kNone: break;
  }
  s = WallSnap{};
}

// Where the wall's extent belongs, and its cells.
Place PlaceOf(const Wall& w, WallSnap* s) {
  if (w.begNode < 1 || w.endNode < 1) return Place::kNone;
  if (w.begNode > NodeCount() || w.endNode > NodeCount()) return Place::kPending;
  Coord pb, pe;
  NodePos(w.begNode, &pb);
  NodePos(w.endNode, &pe);
  Box ext{};
  if (!ExtentOf(w, pb, pe, &ext)) {
    // A curved wall without a centre takes no part in joining; one with a place that is not finite
    // is looked at by every search.
    Coord c{};
    const bool curved = std::fabs(w.arcAngle) >= kWallArcEps;
    return curved && !CalcArcCenter(&pb, &pe, w.arcAngle, &c) ? Place::kNone : Place::kBig;
  }
  if (CellsOf(ext, &s->cx0, &s->cy0, &s->cx1, &s->cy1) &&
      CellSpan(s->cx0, s->cx1) * CellSpan(s->cy0, s->cy1) <= kMaxWallCells) {
    return Place::kCells;
  }
  return Place::kBig;
}

void FileWall(int32_t ind) {
  const Wall w = ReadWall(ind);
  WallSnap s;
  s.filed = true;
  s.beg = w.begNode;
  s.end = w.endNode;
  s.con1 = w.conWall1;
  s.con2 = w.conWall2;
  s.place = PlaceOf(w, &s);
  if (s.beg > 0) gIx.byNode[s.beg].push_back(ind);
  if (s.end > 0 && s.end != s.beg) gIx.byNode[s.end].push_back(ind);
  if (s.con1 > 0) gIx.byLink[s.con1].push_back(ind);
  if (s.con2 > 0 && s.con2 != s.con1) gIx.byLink[s.con2].push_back(ind);
  switch (s.place) {
    case Place::kBig: gIx.bigWalls.push_back(ind); break;
    case Place::kPending: gIx.pendingWalls.push_back(ind); break;
    case Place::kCells:
      for (int32_t cx = s.cx0; cx <= s.cx1; ++cx) {
        for (int32_t cy = s.cy0; cy <= s.cy1; ++cy) gIx.wallCells[Key(cx, cy)].push_back(ind);
      }
      break;
    case Place::kNone: break;
  }
  gIx.walls[static_cast<size_t>(ind)] = s;
}

void RefileWall(int32_t ind) {
  UnfileWall(ind);
  FileWall(ind);
}

void UnfileNode(int32_t ind) {
  NodeSnap& s = gIx.nodes[static_cast<size_t>(ind)];
  if (!s.filed) return;
  if (s.odd) Drop(&gIx.oddNodes, ind);
  else DropFrom(&gIx.nodeCells, Key(s.cx, s.cy), ind);
  s = NodeSnap{};
}

void FileNode(int32_t ind) {
  Node n;
  if (!ReadNodeRec(ind, &n)) return;
  NodeSnap s;
  s.filed = true;
  s.pos = n.pos;
  s.odd = !CellOf(n.pos.x, &s.cx) || !CellOf(n.pos.y, &s.cy);
  if (s.odd) gIx.oddNodes.push_back(ind);
  else gIx.nodeCells[Key(s.cx, s.cy)].push_back(ind);
  gIx.nodes[static_cast<size_t>(ind)] = s;
}

bool SamePos(Coord a, Coord b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A node that moved takes the walls ending at it along: their extents follow it.
void RefileNode(int32_t ind) {
  const NodeSnap old = gIx.nodes[static_cast<size_t>(ind)];
  Node n;
  if (!ReadNodeRec(ind, &n)) return;
  if (old.filed && SamePos(old.pos, n.pos)) return;
  UnfileNode(ind);
  FileNode(ind);
  auto it = gIx.byNode.find(ind);
  if (it == gIx.byNode.end()) return;
  const Ids walls = it->second;
  for (int32_t w : walls) {
    if (w >= 1 && w <= gIx.seen.wallN) RefileWall(w);
  }
}

void Clear() {
  Index fresh;
  std::swap(gIx, fresh);
}

// The cell size: about twice the mean wall extent, so that most walls lie in a few cells.
double ChooseCell(int32_t walls) {
  double sum = 0.0;
  int32_t n = 0;
  for (int32_t i = 1; i <= walls; ++i) {
    Box b{};
    if (!WallExtent(ReadWall(i), &b)) continue;
    const double size = std::fmax(b.xMax - b.xMin, b.yMax - b.yMin);
    if (!std::isfinite(size)) continue;
    sum += size;
    ++n;
  }
  const double cell = n > 0 ? 2.0 * sum / n : 1.0;
  return std::isfinite(cell) ? std::clamp(cell, kMinCell, kMaxCell) : 1.0;
}

// Takes in the records added at the end of the tables since the last look.
void CatchUp(const TablesSeen& cur) {
  if (cur.nodeN > gIx.seen.nodeN) {
    gIx.nodes.resize(static_cast<size_t>(cur.nodeN) + 1);
    const int32_t from = gIx.seen.nodeN + 1;
    gIx.seen.nodeN = cur.nodeN;
    for (int32_t i = from; i <= cur.nodeN; ++i) FileNode(i);
    const Ids pending = gIx.pendingWalls;
    for (int32_t w : pending) RefileWall(w);
  }
  if (cur.wallN > gIx.seen.wallN) {
    gIx.walls.resize(static_cast<size_t>(cur.wallN) + 1);
    const int32_t from = gIx.seen.wallN + 1;
    gIx.seen.wallN = cur.wallN;
    for (int32_t i = from; i <= cur.wallN; ++i) FileWall(i);
  }
}

bool Build(const TablesSeen& cur) {
  Clear();
  try {
    gIx.cell = ChooseCell(cur.wallN);
    gIx.seen = TablesSeen{cur.wallH, cur.nodeH, 0, 0};
    gIx.byNode.reserve(static_cast<size_t>(cur.nodeN));
    gIx.nodeCells.reserve(static_cast<size_t>(cur.nodeN));
    CatchUp(cur);
    gIx.builtWallN = cur.wallN;
    gIx.builtBig = static_cast<int64_t>(gIx.bigWalls.size());
    gIx.valid = true;
    gFailed = false;
    return true;
  } catch (const std::bad_alloc&) {
    Clear();
    gFailed = true;
    gFailedFor = cur;
    return false;
  }
}

// Whether the index may be used for the tables in use, made or caught up first.
bool Ready() {
  if (!gUse) return false;
  const TablesSeen cur = CurTables();
  if (gIx.valid && (cur.wallH != gIx.seen.wallH || cur.nodeH != gIx.seen.nodeH || cur.wallN < gIx.seen.wallN ||
                    cur.nodeN < gIx.seen.nodeN)) {
    gIx.valid = false;
  }
  // A table that grew to well beyond the size its cells were chosen for is indexed afresh; long
  // walls piling up in their list (the cells too small for them) likewise.
  if (gIx.valid && (cur.wallN > 2 * gIx.builtWallN + 64 ||
                    static_cast<int64_t>(gIx.bigWalls.size()) > 2 * gIx.builtBig + 64 + int64_t{gIx.seen.wallN} / 8)) {
    gIx.valid = false;
  }
  if (!gIx.valid) {
    if (gFailed && SameTables(cur, gFailedFor)) return false;
    return Build(cur);
  }
  try {
    CatchUp(cur);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

// A change notice applies only to the tables the index was made for; for any other it drops the index.
bool Applies() {
  if (!gIx.valid) return false;
  const TablesSeen cur = CurTables();
  if (cur.wallH != gIx.seen.wallH || cur.nodeH != gIx.seen.nodeH || cur.wallN < gIx.seen.wallN ||
      cur.nodeN < gIx.seen.nodeN) {
    gIx.valid = false;
    return false;
  }
  return true;
}

template <typename Fn>
void Guarded(Fn fn) {
  try {
    fn();
  } catch (const std::bad_alloc&) {
    Clear();
  }
}

void SortUnique(Ids* ids) {
  std::sort(ids->begin(), ids->end());
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
}

void AllOf(int32_t n, Ids* out) {
  out->resize(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) (*out)[static_cast<size_t>(i)] = i + 1;
}

bool EndsAt(const Wall& w, int32_t node) { return w.begNode == node || w.endNode == node; }
bool RestsOn(const Wall& w, int32_t wall) { return w.conWall1 == wall || w.conWall2 == wall; }

// The entries of a bucket that the records confirm, ascending.
template <typename Test>
void Confirmed(const std::unordered_map<int32_t, Ids>& map, int32_t key, int32_t skip, Test test, Ids* out) {
  out->clear();
  auto it = map.find(key);
  if (it == map.end()) return;
  const int32_t n = WallCount();
  for (int32_t w : it->second) {
    if (w != skip && w >= 1 && w <= n && test(ReadWall(w))) out->push_back(w);
  }
  SortUnique(out);
}

template <typename Test>
void WalkWalls(int32_t skip, Test test, Ids* out) {
  out->clear();
  const int32_t n = WallCount();
  for (int32_t i = 1; i <= n; ++i) {
    if (i != skip && test(ReadWall(i))) out->push_back(i);
  }
}

}  // namespace

void InvalidateWallIndex() {
  Clear();
  gFailed = false;
}

void NoteWallRecChanged(int32_t ind) {
  if (!Applies()) return;
  Guarded([&] {
    CatchUp(CurTables());
    if (ind >= 1 && ind <= gIx.seen.wallN) RefileWall(ind);
  });
}

void NoteNodeRecChanged(int32_t ind) {
  if (!Applies()) return;
  Guarded([&] {
    CatchUp(CurTables());
    if (ind >= 1 && ind <= gIx.seen.nodeN) RefileNode(ind);
  });
}

void NoteRecChangedInPlace(const void* rec) {
  if (!gIx.valid || rec == nullptr) return;
  tb::OSType tag;
  std::memcpy(&tag, static_cast<const char*>(rec) + offsetof(ElemHead, tag), sizeof tag);
  const bool wall = tag == GetElemTag(kWallType);
  if (!wall && tag != GetElemTag(kNodeType)) return;
  const int slot = wall ? kWallSlot : kNodeSlot;
  const int32_t recSize = wall ? kWallRecSize : kNodeRecSize;
  const tb::Handle h = ElemHdls()[slot];
  if (h == nullptr || *h == nullptr) return;
  const char* at = static_cast<const char*>(rec);
  const int32_t count = ElemCounts()[slot];
  if (at < *h || at >= *h + static_cast<int64_t>(count) * recSize) return;
  const int64_t offset = at - *h;
  if (offset % recSize != 0) return;
  const auto ind = static_cast<int32_t>(offset / recSize + 1);
  if (wall) NoteWallRecChanged(ind);
  else NoteNodeRecChanged(ind);
}

void GetWallsAtNode(int32_t node, std::vector<int32_t>* out) {
  auto test = [node](const Wall& w) { return EndsAt(w, node); };
  if (node < 1) {
    out->clear();
    return;
  }
  if (Ready()) Confirmed(gIx.byNode, node, 0, test, out);
  else WalkWalls(0, test, out);
}

void GetWallsRestingOn(int32_t wall, std::vector<int32_t>* out) {
  auto test = [wall](const Wall& w) { return RestsOn(w, wall); };
  if (wall < 1) {
    out->clear();
    return;
  }
  if (Ready()) Confirmed(gIx.byLink, wall, wall, test, out);
  else WalkWalls(wall, test, out);
}

void GetNodesInBox(const Box& box, std::vector<int32_t>* out) {
  out->clear();
  int32_t cx0, cy0, cx1, cy1;
  if (!Ready() || !CellsOf(box, &cx0, &cy0, &cx1, &cy1) ||
      CellSpan(cx0, cx1) * CellSpan(cy0, cy1) > 4 * int64_t{gIx.seen.nodeN} + 64) {
    AllOf(NodeCount(), out);
    return;
  }
  for (int32_t cx = cx0; cx <= cx1; ++cx) {
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      auto it = gIx.nodeCells.find(Key(cx, cy));
      if (it != gIx.nodeCells.end()) out->insert(out->end(), it->second.begin(), it->second.end());
    }
  }
  out->insert(out->end(), gIx.oddNodes.begin(), gIx.oddNodes.end());
  SortUnique(out);
}

void GetWallsNearPoint(Coord pt, double slack, std::vector<int32_t>* out) {
  out->clear();
  slack = std::clamp(std::isfinite(slack) ? slack : 0.0, 0.0, kWallIndexSlack);
  int32_t cx0, cy0, cx1, cy1;
  if (!Ready() || !CellsOf(Box{pt.x - slack, pt.y - slack, pt.x + slack, pt.y + slack}, &cx0, &cy0, &cx1, &cy1)) {
    AllOf(WallCount(), out);
    return;
  }
  for (int32_t cx = cx0; cx <= cx1; ++cx) {
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      auto it = gIx.wallCells.find(Key(cx, cy));
      if (it != gIx.wallCells.end()) out->insert(out->end(), it->second.begin(), it->second.end());
    }
  }
  out->insert(out->end(), gIx.bigWalls.begin(), gIx.bigWalls.end());
  SortUnique(out);
}

void SetWallIndexUse(bool on) {
  gUse = on;
  if (!on) InvalidateWallIndex();
}

bool IsWallIndexUsable() { return Ready(); }

namespace {

bool Holds(const std::unordered_map<int32_t, Ids>& map, int32_t key, int32_t v) {
  auto it = map.find(key);
  return it != map.end() && std::count(it->second.begin(), it->second.end(), v) == 1;
}

bool CellHolds(const std::unordered_map<uint64_t, Ids>& map, uint64_t key, int32_t v) {
  auto it = map.find(key);
  return it != map.end() && std::count(it->second.begin(), it->second.end(), v) == 1;
}

bool WallAgrees(int32_t i) {
  const Wall w = ReadWall(i);
  const WallSnap& s = gIx.walls[static_cast<size_t>(i)];
  if (!s.filed || s.beg != w.begNode || s.end != w.endNode || s.con1 != w.conWall1 || s.con2 != w.conWall2) {
    return false;
  }
  if ((w.begNode > 0 && !Holds(gIx.byNode, w.begNode, i)) || (w.endNode > 0 && !Holds(gIx.byNode, w.endNode, i)) ||
      (w.conWall1 > 0 && !Holds(gIx.byLink, w.conWall1, i)) || (w.conWall2 > 0 && !Holds(gIx.byLink, w.conWall2, i))) {
    return false;
  }
  WallSnap want;
  const Place place = PlaceOf(w, &want);
  if (place != s.place) return false;
  if (place == Place::kBig) return std::count(gIx.bigWalls.begin(), gIx.bigWalls.end(), i) == 1;
  if (place == Place::kPending) return std::count(gIx.pendingWalls.begin(), gIx.pendingWalls.end(), i) == 1;
  if (place == Place::kNone) return true;
  if (want.cx0 != s.cx0 || want.cy0 != s.cy0 || want.cx1 != s.cx1 || want.cy1 != s.cy1) return false;
  for (int32_t cx = s.cx0; cx <= s.cx1; ++cx) {
    for (int32_t cy = s.cy0; cy <= s.cy1; ++cy) {
      if (!CellHolds(gIx.wallCells, Key(cx, cy), i)) return false;
    }
  }
  return true;
}

bool NodeAgrees(int32_t i) {
  Node n;
  if (!ReadNodeRec(i, &n)) return false;
  const NodeSnap& s = gIx.nodes[static_cast<size_t>(i)];
  if (!s.filed || !SamePos(s.pos, n.pos)) return false;
  int32_t cx, cy;
  const bool odd = !CellOf(n.pos.x, &cx) || !CellOf(n.pos.y, &cy);
  if (odd != s.odd) return false;
  if (odd) return std::count(gIx.oddNodes.begin(), gIx.oddNodes.end(), i) == 1;
  return cx == s.cx && cy == s.cy && CellHolds(gIx.nodeCells, Key(cx, cy), i);
}

}  // namespace

bool CheckWallIndex() {
  if (!Ready()) return false;
  const int32_t walls = WallCount(), nodes = NodeCount();
  if (gIx.seen.wallN != walls || gIx.seen.nodeN != nodes) return false;
  for (int32_t i = 1; i <= nodes; ++i) {
    if (!NodeAgrees(i)) return false;
  }
  size_t nodeEntries = 0, linkEntries = 0;
  for (int32_t i = 1; i <= walls; ++i) {
    if (!WallAgrees(i)) return false;
    const Wall w = ReadWall(i);
    nodeEntries += (w.begNode > 0 ? 1 : 0) + (w.endNode > 0 && w.endNode != w.begNode ? 1 : 0);
    linkEntries += (w.conWall1 > 0 ? 1 : 0) + (w.conWall2 > 0 && w.conWall2 != w.conWall1 ? 1 : 0);
  }
  // No entry beyond those of the records.
  size_t held = 0;
  for (const auto& [key, ids] : gIx.byNode) held += ids.size();
  if (held != nodeEntries) return false;
  held = 0;
  for (const auto& [key, ids] : gIx.byLink) held += ids.size();
  return held == linkEntries;
}
