#include "geom/polygon_decomp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"
#include "geom/model_polygons.h"
#include "geom/polygon_orient.h"

// The sweep runs left to right over the points in the order x ascending, then y descending (a point
// above another at the same x comes first, as if the sweep line leaned a hair). Every point then has
// a definite side for each neighbour, so vertical edges and equal x need no special events: a region
// is open between an upper and a lower boundary, and the ring itself holds the chain of points seen
// but not yet cut off, from the region's upper frontier (the next unseen point of its upper boundary)
// through its apex to its lower frontier.

namespace {

struct SweepPt {
  int32_t dir;     // +1 next point to the right, -1 to the left, 0 vertical within eps
  int32_t prev;    // slots of the ring neighbours
  int32_t next;
  int32_t vertex;  // the caller's point or vertex number
  double x;
  double y;
};

struct Region {
  int32_t state;  // 0 live, -99 free
  int32_t upper;  // next unseen point of the upper boundary
  int32_t apex;   // the last point handled in the region
  int32_t lower;  // next unseen point of the lower boundary
};

static_assert(sizeof(SweepPt) == 32);
static_assert(sizeof(Region) == 16);

// A pool of fixed-size slots in one handle that always hands out the lowest free slot, growing by
// whole steps when no free slot would be left above the one handed out (the rules of the slot pools
// of the base layer). A free slot holds kFreeSlotMark in its first int32; a two-level bitmap of the
// free slots finds the lowest one without a scan of the pool. Slots at and above `touched` have never
// been handed out and count as free without their mark being written, so that making or growing a
// pool writes none of its slots: a pool sized for every point but mostly unused (the regions) never
// brings its pages into memory.
struct Pool {
  tb::Handle hdl = nullptr;
  int32_t capacity = 0;
  int32_t step = 0;
  int32_t lastUsed = 0;
  int32_t elemSize = 0;
  int32_t touched = 0;  // slots below this have been handed out at least once
  int32_t lowFree = 0;  // no slot below this is free
  tb::Handle spare = nullptr;  // the block of the last sweep, kept for the next
  static constexpr int64_t kSpareBytes = 8 << 20;
  std::vector<uint64_t> freeBits;   // bit set: slot free
  std::vector<uint64_t> freeWords;  // bit set: that word of freeBits has a free slot

  char* Ptr(int32_t i) const { return *hdl + static_cast<size_t>(i) * static_cast<size_t>(elemSize); }
  int32_t Word(int32_t i) const {
    int32_t w;
    std::memcpy(&w, Ptr(i), 4);
    return w;
  }
  void SetWord(int32_t i, int32_t w) { std::memcpy(Ptr(i), &w, 4); }
  bool IsFree(int32_t i) const {
    return hdl != nullptr && i >= 0 && i < capacity && (i >= touched || Word(i) == kFreeSlotMark);
  }

  void MarkFree(int32_t i, bool free) {
    uint64_t bit = uint64_t{1} << (i & 63);
    uint64_t& w = freeBits[static_cast<size_t>(i) >> 6];
    w = free ? (w | bit) : (w & ~bit);
    size_t wi = static_cast<size_t>(i) >> 6;
    uint64_t sbit = uint64_t{1} << (wi & 63);
    uint64_t& s = freeWords[wi >> 6];
    s = w != 0 ? (s | sbit) : (s & ~sbit);
  }

  // The lowest free slot at or above from, or capacity when there is none.
  int32_t LowestFree(int32_t from) const {
    if (from >= capacity) return capacity;
    size_t wi = static_cast<size_t>(from) >> 6;
    uint64_t w = freeBits[wi] & (~uint64_t{0} << (from & 63));
    if (w != 0) return std::min(capacity, static_cast<int32_t>((wi << 6) + static_cast<size_t>(__builtin_ctzll(w))));
    size_t next = wi + 1, si = next >> 6;
    if (si >= freeWords.size()) return capacity;
    uint64_t sw = freeWords[si] & (~uint64_t{0} << (next & 63));
    for (;;) {
      if (sw != 0) {
        size_t word = (si << 6) + static_cast<size_t>(__builtin_ctzll(sw));
        size_t slot = (word << 6) + static_cast<size_t>(__builtin_ctzll(freeBits[word]));
        return std::min(capacity, static_cast<int32_t>(slot));
      }
      if (++si >= freeWords.size()) return capacity;
      sw = freeWords[si];
    }
  }

  bool Resize(int32_t newCapacity) {
    int64_t bytes = int64_t{newCapacity} * elemSize;
    if (bytes > INT32_MAX) return false;
    if (hdl == nullptr && spare != nullptr) {
      // The block the last sweep left: its pages are mapped already, which a new block of this size
      // (served by fresh pages of the system) would fault in one by one.
      hdl = spare;
      spare = nullptr;
    }
    if (hdl == nullptr) {
      hdl = NewHdl(static_cast<int32_t>(bytes));
      if (hdl == nullptr) return false;
    } else if (SetHdlSize(hdl, static_cast<int32_t>(bytes)) != bytes) {
      return false;
    }
    size_t words = (static_cast<size_t>(newCapacity) + 63) >> 6;
    freeBits.resize(words, 0);
    freeWords.resize((words + 63) >> 6, 0);
    int32_t old = capacity;
    capacity = newCapacity;
    // The new slots are free: their bits are set a word at a time.
    for (int32_t i = old; i < capacity;) {
      if ((i & 63) == 0 && capacity - i >= 64) {
        freeBits[static_cast<size_t>(i) >> 6] = ~uint64_t{0};
        MarkFree(i, true);
        i += 64;
      } else {
        MarkFree(i++, true);
      }
    }
    return true;
  }

  bool Init(int32_t count, int32_t size) {
    Release(true);
    step = count;
    elemSize = size;
    return Resize(count);
  }

  // Frees the slots. The block is kept for the next Init when it is no larger than kSpareBytes
  // (keep), else given back.
  void Release(bool keep = false) {
    if (spare != nullptr) DisposeHdl(spare);
    spare = nullptr;
    if (hdl != nullptr && keep && int64_t{capacity} * elemSize <= kSpareBytes) {
      spare = hdl;
    } else if (hdl != nullptr) {
      DisposeHdl(hdl);
    }
    hdl = nullptr;
    capacity = step = lastUsed = elemSize = touched = lowFree = 0;
    freeBits.clear();
    freeWords.clear();
  }

  int32_t New() {
    if (hdl == nullptr) return -1;
    // Every slot below lowFree is taken: the search starts there, not at the first slot.
    int32_t result = LowestFree(lowFree);
    int64_t newCapacity = capacity;
    if (result >= capacity || LowestFree(result + 1) >= capacity) {
      newCapacity += step;
      while (newCapacity < int64_t{result} + 2) newCapacity += step;
    }
    if (newCapacity != capacity && (newCapacity > INT32_MAX || !Resize(static_cast<int32_t>(newCapacity)))) {
      return -1;
    }
    if (result > lastUsed) lastUsed = result;
    if (result >= touched) touched = result + 1;
    SetWord(result, 0);
    MarkFree(result, false);
    lowFree = result + 1;
    return result;
  }

  // Hands out slots 0 .. n - 1 of a pool that never handed out one, as n calls of New would (the
  // lowest free slot each, with a free slot left above the last, so no growth); false, and nothing
  // taken, when the pool is not such or too small. The caller writes every slot taken before the
  // pool is asked whether it is free (its first int32 is not cleared here, which would be one more
  // walk over the memory of a large pool).
  bool TakeFirst(int32_t n) {
    if (hdl == nullptr || touched != 0 || lowFree != 0 || lastUsed != 0 || n < 1 || int64_t{n} + 1 >= capacity) {
      return false;
    }
    const size_t whole = static_cast<size_t>(n) >> 6;
    for (size_t w = 0; w < whole; w++) freeBits[w] = 0;
    for (int32_t i = static_cast<int32_t>(whole << 6); i < n; i++) MarkFree(i, false);
    for (size_t w = 0; w < whole; w++) {
      uint64_t& sw = freeWords[w >> 6];
      sw &= ~(uint64_t{1} << (w & 63));
    }
    lastUsed = n - 1;
    touched = n;
    lowFree = n;
    return true;
  }

  void Free(int32_t i) {
    if (hdl == nullptr || i < 0 || i >= capacity) return;
    if (i < touched) SetWord(i, kFreeSlotMark);
    MarkFree(i, true);
    lowFree = std::min(lowFree, i);
  }
};

Pool gPts;
Pool gRegions;
int32_t* gOrder = nullptr;
int32_t* gSpareOrder = nullptr;  // the order block of the last sweep, of gSpareOrderCount slots
int32_t gSpareOrderCount = 0;
// What the sweep keeps per point slot, side by side so that an event reads one cache line for it:
// the slot's sweep position, the number of region intervals taken from it, and per kind of frontier
// (upper, lower) the number of regions whose frontier it is, with up to two of them known (or -1).
struct PointSide {
  int32_t rank;
  int32_t boxRefs;
  int32_t count[2];
  int32_t owner[2][2];
};
static_assert(sizeof(PointSide) == 32);
std::vector<PointSide> gSide;
constexpr int kUpperRefs = 0, kLowerRefs = 1;
inline int32_t& Rank(int32_t s) { return gSide[static_cast<size_t>(s)].rank; }

int32_t gWalkLimit = 0;
uint8_t gInvalid = 0;
DynArr gOut{};
bool gEmit = false;
bool gOutFailed = false;
double gEps = 0.0;
double gRange = 0.0;
int32_t gPieces = 0;

// Relative size of a turn below which three points count as collinear in the walks.
constexpr double kTurnSlack = 1e-12;

inline SweepPt& P(int32_t i) { return *reinterpret_cast<SweepPt*>(gPts.Ptr(i)); }
inline Region& R(int32_t i) { return *reinterpret_cast<Region*>(gRegions.Ptr(i)); }

inline bool Live(int32_t i) { return !gPts.IsFree(i); }
inline bool RegionLive(int32_t r) { return !gRegions.IsFree(r); }

inline double Cross(int32_t a, int32_t b, int32_t c) {
  const SweepPt &pa = P(a), &pb = P(b), &pc = P(c);
  return (pb.x - pa.x) * (pc.y - pb.y) - (pb.y - pa.y) * (pc.x - pb.x);
}

// -1, 0 or 1 for the turn a -> b -> c, with turns within rounding of collinear counted as 0. The
// slack is the product of the two edge lengths; a square root of the product of the squares decides
// all but the turns right at the slack, which are decided with the lengths themselves.
int TurnSign(int32_t a, int32_t b, int32_t c) {
  const SweepPt &pa = P(a), &pb = P(b), &pc = P(c);
  double ax = pb.x - pa.x, ay = pb.y - pa.y, bx = pc.x - pb.x, by = pc.y - pb.y;
  double t = ax * by - ay * bx;
  double sq = (ax * ax + ay * ay) * (bx * bx + by * by);
  if (std::isnormal(sq)) {
    double slack = kTurnSlack * std::sqrt(sq);
    if (t > slack * (1.0 + 1e-9)) return 1;
    if (t < -slack * (1.0 + 1e-9)) return -1;
    if (std::fabs(t) < slack * (1.0 - 1e-9)) return 0;
  }
  double slack = kTurnSlack * std::hypot(ax, ay) * std::hypot(bx, by);
  if (t > slack) return 1;
  if (t < -slack) return -1;
  return 0;
}

// Whether f lies below the line of the edge a -> b (running left), above for an edge running right:
// in both cases on the edge's left, the polygon's side; slack widens (positive) or narrows
// (negative) that side. Decided like the turns: the exact length only near the boundary.
bool LeftOfEdge(int32_t a, int32_t b, int32_t f, double slack) {
  const SweepPt &pa = P(a), &pb = P(b), &pf = P(f);
  double dx = pb.x - pa.x, dy = pb.y - pa.y;
  double c = dx * (pf.y - pa.y) - dy * (pf.x - pa.x);
  double sq = dx * dx + dy * dy;
  if (std::isnormal(sq)) {
    double bound = -slack * std::sqrt(sq);
    double margin = std::fabs(bound) * 1e-9;
    if (c > bound + margin) return true;
    if (c < bound - margin) return false;
  }
  return c >= -slack * std::hypot(dx, dy);
}

// Between the region's upper boundary edge (upper frontier to its next) and its lower boundary edge
// (the lower frontier's prev to it), widened by slack.
bool RegionContains(int32_t r, int32_t f, double slack) {
  const Region& g = R(r);
  return LeftOfEdge(g.upper, P(g.upper).next, f, slack) && LeftOfEdge(P(g.lower).prev, g.lower, f, slack);
}

// ---- Finding regions -------------------------------------------------------------------------------
// Regions are found by their frontier points through counts per point slot (with the one region
// when a single one refers to the point), and by containment through a y-interval per region kept in
// an interval tree: the range of y that the region's two boundary lines (widened by eps) can hold
// while the sweep moves from where the interval was taken to the nearer frontier. An interval is
// taken again whenever the region's frontiers, the links at its frontiers or the points of its
// boundary edges change, or the sweep passes the end of its x range. Candidates from the tree are
// then tested exactly as before, and the lowest region slot that passes is the answer, so the
// results are those of a scan over all regions.

struct RegionBox {
  double yLo, yHi;  // the y range the region can hold
  double x0, x1;    // the sweep x range over which that holds
  double maxHi;     // the largest yHi in the tree below this node
  int32_t refs[4];  // point slots the interval was taken from
  int32_t left, right;
  uint32_t prio;
  uint32_t stamp;
  uint8_t inTree, loose, dirty, hasRefs;
};
std::vector<RegionBox> gBoxes;
int32_t gRoot = -1;
std::vector<int32_t> gDirty, gLoose, gCandidates;
struct Expiry {
  double x1;
  int32_t region;
  uint32_t stamp;
  bool operator<(const Expiry& o) const { return x1 > o.x1; }
};
std::priority_queue<Expiry> gExpiries;
uint32_t gPrioSeed = 0x9E3779B9u;
double gSweepX = 0.0;

bool EnsurePointRoom() {
  size_t n = static_cast<size_t>(gPts.capacity);
  if (gSide.size() >= n) return true;
  gSide.resize(n, PointSide{0, 0, {0, 0}, {{-1, -1}, {-1, -1}}});
  return true;
}

// ---- The regions in their order along the sweep line ------------------------------------------------
// In a simple polygon the open regions cut the sweep line into intervals one above the other, in an
// order that holds while they live. The regions are kept in that order (a treap with parent links,
// and links to the neighbours below and above), and every two neighbours carry a check that holds
// while the sweep moves right: the lower bounds of their y intervals (the line of the lower boundary
// edge less a rounding margin) rise from the lower region to the upper one, and so do the upper
// bounds (the upper edge's line plus a margin). While every check holds, the regions that can
// contain a point (without widening) are a run of neighbours, found by descending the treap, and
// each is tested exactly as before; so the answer is that of the scan over all regions. A check
// that fails, a boundary edge that does not run the way a region's edges run, or an edge that gives
// no bound, turns the order off for the rest of the sweep, and the interval tree answers alone. The
// tree is not kept while the order answers: when the order goes off (also for a split point that no
// region holds but one holds within eps, which the order cannot answer), every region takes its
// interval at once.
struct Line {
  double y, slope, margin;  // at the x the lines were taken
  double At(double x, double x0) const { return y + slope * (x - x0); }
};
struct OrderNode {
  int32_t left, right, parent;  // treap links
  int32_t below, above;         // neighbours along the sweep line
  uint32_t prio;
  uint32_t stamp;               // of the check between this region and the one above
  uint8_t inOrder, checkDirty;
  double x0;                    // where the region's boundary lines were last taken
  Line lower, upper;
};
std::vector<OrderNode> gOrderNodes;
int32_t gOrderRoot = -1;
bool gOrderOk = false;
bool gUseOrder = true;
std::vector<int32_t> gCheckDirty;
std::priority_queue<Expiry> gCheckExpiries;

// Room in the per-region arrays for region slot r. Slots are handed out lowest first, so the arrays
// grow with the most regions open at once, not with the size of the pool.
void EnsureRegionRoom(int32_t r) {
  const size_t need = static_cast<size_t>(r) + 1;
  if (gBoxes.size() < need) gBoxes.resize(std::max(need, 2 * gBoxes.size()));
  if (gOrderNodes.size() < need) {
    gOrderNodes.resize(std::max(need, 2 * gOrderNodes.size()), OrderNode{-1, -1, -1, -1, -1, 0, 0, 0, 0, 0.0, {}, {}});
  }
}

void AddRef(int kind, int32_t pt, int32_t r) {
  size_t i = static_cast<size_t>(pt);
  gSide[i].count[kind]++;
  if (gSide[i].owner[kind][0] < 0) {
    gSide[i].owner[kind][0] = r;
  } else if (gSide[i].owner[kind][1] < 0) {
    gSide[i].owner[kind][1] = r;
  }
}

void DropRef(int kind, int32_t pt, int32_t r) {
  size_t i = static_cast<size_t>(pt);
  gSide[i].count[kind]--;
  if (gSide[i].owner[kind][0] == r) {
    gSide[i].owner[kind][0] = -1;
  } else if (gSide[i].owner[kind][1] == r) {
    gSide[i].owner[kind][1] = -1;
  }
}

// The known regions of a frontier point when they are all of them (at most two), else false.
bool KnownOwners(int kind, int32_t pt, int32_t* a, int32_t* b) {
  size_t i = static_cast<size_t>(pt);
  *a = gSide[i].owner[kind][0];
  *b = gSide[i].owner[kind][1];
  return (*a >= 0) + (*b >= 0) == gSide[i].count[kind];
}

void MarkDirty(int32_t r) {
  RegionBox& b = gBoxes[static_cast<size_t>(r)];
  if (b.dirty) return;
  b.dirty = 1;
  gDirty.push_back(r);
}

// The lowest live region whose upper (or lower) frontier is pt, or -1.
int32_t RegionByFrontier(int kind, int32_t pt, bool upper) {
  if (pt < 0 || static_cast<size_t>(pt) >= gSide.size() || gSide[static_cast<size_t>(pt)].count[kind] == 0) return -1;
  int32_t a, b;
  if (KnownOwners(kind, pt, &a, &b)) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
  }
  int32_t found = -1, n = 0;
  size_t i = static_cast<size_t>(pt);
  gSide[i].owner[kind][0] = gSide[i].owner[kind][1] = -1;
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    if (RegionLive(r) && (upper ? R(r).upper : R(r).lower) == pt) {
      if (found < 0) found = r;
      if (n < 2) gSide[i].owner[kind][n] = r;
      n++;
    }
  }
  return found;
}

// Every region whose frontier is pt needs its interval taken again.
void DirtyByFrontier(int kind, int32_t pt, bool upper) {
  if (gSide[static_cast<size_t>(pt)].count[kind] == 0) return;
  int32_t a, b;
  if (KnownOwners(kind, pt, &a, &b)) {
    if (a >= 0) MarkDirty(a);
    if (b >= 0) MarkDirty(b);
    return;
  }
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    if (RegionLive(r) && (upper ? R(r).upper : R(r).lower) == pt) MarkDirty(r);
  }
}

void SetNext(int32_t a, int32_t c) {
  P(a).next = c;
  DirtyByFrontier(kUpperRefs, a, true);
}

void SetPrev(int32_t c, int32_t a) {
  P(c).prev = a;
  DirtyByFrontier(kLowerRefs, c, false);
}

// A point slot is written anew: every region whose interval was taken from it is taken again.
void PointRewritten(int32_t s) {
  if (gSide[static_cast<size_t>(s)].boxRefs == 0) return;
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    const RegionBox& b = gBoxes[static_cast<size_t>(r)];
    if (RegionLive(r) && b.hasRefs && (b.refs[0] == s || b.refs[1] == s || b.refs[2] == s || b.refs[3] == s)) {
      MarkDirty(r);
    }
  }
}

// Interval tree: a treap keyed by (yLo, slot) with the largest yHi of each subtree.
void Pull(int32_t n) {
  RegionBox& b = gBoxes[static_cast<size_t>(n)];
  b.maxHi = b.yHi;
  if (b.left >= 0) b.maxHi = std::max(b.maxHi, gBoxes[static_cast<size_t>(b.left)].maxHi);
  if (b.right >= 0) b.maxHi = std::max(b.maxHi, gBoxes[static_cast<size_t>(b.right)].maxHi);
}

bool KeyLess(int32_t a, int32_t b) {
  const RegionBox &ba = gBoxes[static_cast<size_t>(a)], &bb = gBoxes[static_cast<size_t>(b)];
  if (ba.yLo != bb.yLo) return ba.yLo < bb.yLo;
  return a < b;
}

void Split(int32_t t, int32_t key, int32_t* l, int32_t* r) {  // l: keys below key, r: the rest
  if (t < 0) {
    *l = *r = -1;
    return;
  }
  RegionBox& b = gBoxes[static_cast<size_t>(t)];
  if (KeyLess(t, key)) {
    Split(b.right, key, &b.right, r);
    *l = t;
  } else {
    Split(b.left, key, l, &b.left);
    *r = t;
  }
  Pull(t);
}

int32_t Join(int32_t l, int32_t r) {
  if (l < 0) return r;
  if (r < 0) return l;
  RegionBox &bl = gBoxes[static_cast<size_t>(l)], &br = gBoxes[static_cast<size_t>(r)];
  if (bl.prio > br.prio) {
    bl.right = Join(bl.right, r);
    Pull(l);
    return l;
  }
  br.left = Join(l, br.left);
  Pull(r);
  return r;
}

void TreeInsert(int32_t n) {
  RegionBox& b = gBoxes[static_cast<size_t>(n)];
  gPrioSeed = gPrioSeed * 1664525u + 1013904223u;
  b.prio = gPrioSeed;
  b.left = b.right = -1;
  b.maxHi = b.yHi;
  int32_t l, r;
  Split(gRoot, n, &l, &r);
  gRoot = Join(Join(l, n), r);
  b.inTree = 1;
}

int32_t TreeErase(int32_t t, int32_t n) {
  if (t < 0) return -1;
  RegionBox& b = gBoxes[static_cast<size_t>(t)];
  if (t == n) return Join(b.left, b.right);
  if (KeyLess(n, t)) {
    b.left = TreeErase(b.left, n);
  } else {
    b.right = TreeErase(b.right, n);
  }
  Pull(t);
  return t;
}

void Stab(int32_t t, double y) {
  while (t >= 0) {
    const RegionBox& b = gBoxes[static_cast<size_t>(t)];
    if (!(b.maxHi >= y)) return;
    Stab(b.left, y);
    if (!(b.yLo <= y)) return;
    if (b.yHi >= y) gCandidates.push_back(t);
    t = b.right;
  }
}

void Unindex(int32_t r) {
  RegionBox& b = gBoxes[static_cast<size_t>(r)];
  if (b.inTree) gRoot = TreeErase(gRoot, r);
  b.inTree = 0;
  if (b.loose) gLoose.erase(std::find(gLoose.begin(), gLoose.end(), r));
  b.loose = 0;
  if (b.hasRefs) {
    for (int32_t s : b.refs) gSide[static_cast<size_t>(s)].boxRefs--;
  }
  b.hasRefs = 0;
}

// Narrows [lo, hi] by the half-plane on the left of the edge a -> b widened by eps, over the sweep
// x range [x0, x1]; false when the bound is not a number.
bool EdgeBound(int32_t a, int32_t b, double x0, double x1, double* lo, double* hi) {
  const SweepPt &pa = P(a), &pb = P(b);
  double dx = pb.x - pa.x, dy = pb.y - pa.y;
  if (dx == 0.0) return std::isfinite(dy);  // a vertical edge bounds x only
  double slope = dy / dx;
  double y0 = pa.y + slope * (x0 - pa.x), y1 = pa.y + slope * (x1 - pa.x);
  double widen = gEps * std::hypot(dx, dy) / std::fabs(dx);
  double margin = 1e-9 * (std::fabs(pa.y) + std::fabs(y0) + std::fabs(y1) +
                          std::fabs(slope) * (std::fabs(x0 - pa.x) + std::fabs(x1 - pa.x)) + widen + gRange);
  if (!std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(widen + margin)) return false;
  if (dx < 0.0) {
    *hi = std::min(*hi, std::max(y0, y1) + widen + margin);
  } else {
    *lo = std::max(*lo, std::min(y0, y1) - widen - margin);
  }
  return true;
}

// Notes the point slots of the region's two boundary edges, so that a slot written anew marks the
// region for another look.
void TakeRefs(int32_t r) {
  RegionBox& b = gBoxes[static_cast<size_t>(r)];
  const Region& g = R(r);
  if (b.hasRefs) {
    for (int32_t s : b.refs) gSide[static_cast<size_t>(s)].boxRefs--;
  }
  b.refs[0] = g.upper;
  b.refs[1] = P(g.upper).next;
  b.refs[2] = P(g.lower).prev;
  b.refs[3] = g.lower;
  for (int32_t s : b.refs) gSide[static_cast<size_t>(s)].boxRefs++;
  b.hasRefs = 1;
}

void TakeInterval(int32_t r) {
  RegionBox& b = gBoxes[static_cast<size_t>(r)];
  const Region& g = R(r);
  const int32_t u = g.upper, nu = P(u).next, pl = P(g.lower).prev, l = g.lower;
  const double x1 = std::max(gSweepX, std::min(std::max(P(u).x, P(nu).x), std::max(P(pl).x, P(l).x)));
  double lo = -HUGE_VAL, hi = HUGE_VAL;
  const bool bounded = EdgeBound(u, nu, gSweepX, x1, &lo, &hi) && EdgeBound(pl, l, gSweepX, x1, &lo, &hi);
  TakeRefs(r);
  b.stamp++;
  b.x0 = gSweepX;
  b.x1 = x1;
  if (bounded && b.inTree && b.yLo <= lo && hi <= b.yHi && b.yHi - b.yLo <= 2.0 * (hi - lo) + 4.0 * gEps) {
    // The interval in the tree still holds the region: only its x range is new.
    if (std::isfinite(x1)) gExpiries.push(Expiry{x1, r, b.stamp});
    return;
  }
  if (b.inTree) gRoot = TreeErase(gRoot, r);
  b.inTree = 0;
  if (b.loose) gLoose.erase(std::find(gLoose.begin(), gLoose.end(), r));
  b.loose = 0;
  if (!bounded) {
    b.loose = 1;
    gLoose.push_back(r);
    return;
  }
  // Kept a little wider than needed, so that the small moves of a region's frontiers from one
  // event to the next seldom need the tree.
  double spare = std::isfinite(hi - lo) ? 0.25 * (hi - lo) + gEps : 0.0;
  b.yLo = lo - spare;
  b.yHi = hi + spare;
  TreeInsert(r);
  if (std::isfinite(x1)) gExpiries.push(Expiry{x1, r, b.stamp});
}

inline OrderNode& N(int32_t r) { return gOrderNodes[static_cast<size_t>(r)]; }

// While the order answers, the interval tree is not kept; once the order is off, every region
// takes its interval at the next look.
void OrderOff() {
  if (!gOrderOk) return;
  gOrderOk = false;
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    if (RegionLive(r)) MarkDirty(r);
  }
}

// The line of the edge a -> b at x with its slope and a margin that covers the rounding of both this
// value and the exact side test (LeftOfEdge) anywhere in the polygon's extent; false when the edge
// does not run the way wanted (left for an upper boundary, right for a lower one) or gives no bound.
bool LineAt(int32_t a, int32_t b, bool runsLeft, double x, double* y, double* slope, double* margin) {
  const SweepPt &pa = P(a), &pb = P(b);
  double dx = pb.x - pa.x, dy = pb.y - pa.y;
  if (runsLeft ? !(dx < 0.0) : !(dx > 0.0)) return false;
  *slope = dy / dx;
  *y = pa.y + *slope * (x - pa.x);
  *margin = 1e-9 * (std::fabs(pa.y) + std::fabs(pb.y) + (gRange + std::fabs(pa.x)) * (1.0 + std::fabs(*slope)));
  return std::isfinite(*y) && std::isfinite(*margin) && std::isfinite(*slope * gRange);
}

bool UpperAt(int32_t r, double x, double* y, double* slope, double* margin) {
  const int32_t u = R(r).upper;
  return LineAt(u, P(u).next, true, x, y, slope, margin);
}

bool LowerAt(int32_t r, double x, double* y, double* slope, double* margin) {
  const int32_t l = R(r).lower;
  return LineAt(P(l).prev, l, false, x, y, slope, margin);
}

void CheckDirty(int32_t r) {
  if (r < 0 || N(r).checkDirty) return;
  N(r).checkDirty = 1;
  gCheckDirty.push_back(r);
}

// Takes the region's boundary lines at the sweep's x; false (and the order off) when they give no
// bound.
bool TakeLines(int32_t r) {
  OrderNode& n = N(r);
  n.x0 = gSweepX;
  if (LowerAt(r, gSweepX, &n.lower.y, &n.lower.slope, &n.lower.margin) &&
      UpperAt(r, gSweepX, &n.upper.y, &n.upper.slope, &n.upper.margin)) {
    return true;
  }
  OrderOff();
  return false;
}

// The check between region a and the region above it, from their lines as last taken.
void CheckPair(int32_t a) {
  OrderNode& na = N(a);
  na.stamp++;
  const int32_t b = na.above;
  if (b < 0) return;
  const OrderNode& nb = N(b);
  const double x = gSweepX;
  const double gLow = (nb.lower.At(x, nb.x0) - nb.lower.margin) - (na.lower.At(x, na.x0) - na.lower.margin);
  const double gHigh = (nb.upper.At(x, nb.x0) + nb.upper.margin) - (na.upper.At(x, na.x0) + na.upper.margin);
  const double sLow = nb.lower.slope - na.lower.slope, sHigh = nb.upper.slope - na.upper.slope;
  if (!(gLow >= 0.0) || !(gHigh >= 0.0)) {
    OrderOff();
    return;
  }
  double until = HUGE_VAL;
  if (sLow < 0.0) until = std::min(until, x + gLow / -sLow);
  if (sHigh < 0.0) until = std::min(until, x + gHigh / -sHigh);
  if (until < HUGE_VAL) gCheckExpiries.push(Expiry{until, a, na.stamp});
}

void RotateUp(int32_t x) {
  const int32_t p = N(x).parent, g = N(p).parent;
  if (N(p).left == x) {
    N(p).left = N(x).right;
    if (N(x).right >= 0) N(N(x).right).parent = p;
    N(x).right = p;
  } else {
    N(p).right = N(x).left;
    if (N(x).left >= 0) N(N(x).left).parent = p;
    N(x).left = p;
  }
  N(p).parent = x;
  N(x).parent = g;
  if (g < 0) {
    gOrderRoot = x;
  } else if (N(g).left == p) {
    N(g).left = x;
  } else {
    N(g).right = x;
  }
}

// Puts region r into the order just below region q (at the top when q is -1).
void OrderInsertBelow(int32_t r, int32_t q) {
  OrderNode& n = N(r);
  gPrioSeed = gPrioSeed * 1664525u + 1013904223u;
  n = OrderNode{-1, -1, -1, -1, -1, gPrioSeed, n.stamp + 1, 1, 0, 0.0, {}, {}};
  int32_t below;
  if (q >= 0) {
    below = N(q).below;
    if (N(q).left < 0) {
      N(q).left = r;
      n.parent = q;
    } else {
      int32_t t = N(q).left;
      while (N(t).right >= 0) t = N(t).right;
      N(t).right = r;
      n.parent = t;
    }
    N(q).below = r;
  } else {
    below = -1;
    if (gOrderRoot < 0) {
      gOrderRoot = r;
    } else {
      int32_t t = gOrderRoot;
      while (N(t).right >= 0) t = N(t).right;
      N(t).right = r;
      n.parent = t;
      below = t;
    }
  }
  n.below = below;
  n.above = q;
  if (below >= 0) N(below).above = r;
  while (n.parent >= 0 && N(n.parent).prio < n.prio) RotateUp(r);
  CheckDirty(r);
  CheckDirty(below);
}

void OrderErase(int32_t r) {
  OrderNode& n = N(r);
  if (!n.inOrder) return;
  for (;;) {
    const int32_t l = n.left, rt = n.right;
    if (l < 0 && rt < 0) break;
    RotateUp(rt < 0 || (l >= 0 && N(l).prio > N(rt).prio) ? l : rt);
  }
  if (n.parent < 0) {
    gOrderRoot = -1;
  } else if (N(n.parent).left == r) {
    N(n.parent).left = -1;
  } else {
    N(n.parent).right = -1;
  }
  if (n.below >= 0) N(n.below).above = n.above;
  if (n.above >= 0) N(n.above).below = n.below;
  CheckDirty(n.below);
  n.inOrder = 0;
  n.stamp++;
  n.left = n.right = n.parent = n.below = n.above = -1;
}

// The first region in the order whose upper bound at x is at or above y, or -1.
int32_t FirstReaching(double x, double y) {
  int32_t t = gOrderRoot, first = -1;
  while (t >= 0) {
    const OrderNode& n = N(t);
    if (n.upper.At(x, n.x0) + n.upper.margin >= y) {
      first = t;
      t = N(t).left;
    } else {
      t = N(t).right;
    }
  }
  return first;
}

// The lowest region other than skip1 and skip2 that contains f narrowed by -slack >= 0, found
// through the order; meaningful only while the order stays on.
int32_t OrderedContaining(int32_t f, double slack, int32_t skip1, int32_t skip2) {
  const double x = P(f).x, y = P(f).y;
  int32_t best = -1;
  for (int32_t r = FirstReaching(x, y); r >= 0; r = N(r).above) {
    const OrderNode& n = N(r);
    if (n.lower.At(x, n.x0) - n.lower.margin > y) break;
    if (r != skip1 && r != skip2 && (best < 0 || r < best) && RegionContains(r, f, slack)) best = r;
  }
  return best;
}

// Brings every interval up to date for a query at x.
void RefreshIntervals(double x) {
  gSweepX = x;
  while (!gExpiries.empty() && gExpiries.top().x1 < x) {
    Expiry e = gExpiries.top();
    gExpiries.pop();
    const RegionBox& b = gBoxes[static_cast<size_t>(e.region)];
    if (RegionLive(e.region) && b.stamp == e.stamp && (b.inTree || b.loose)) MarkDirty(e.region);
  }
  for (size_t i = 0; i < gDirty.size(); i++) {
    int32_t r = gDirty[i];
    gBoxes[static_cast<size_t>(r)].dirty = 0;
    if (!RegionLive(r)) continue;
    if (gOrderOk) {
      TakeRefs(r);
      CheckDirty(r);
    } else {
      TakeInterval(r);
    }
  }
  gDirty.clear();
  if (!gOrderOk) return;
  // Every changed region takes its lines first, so that no check reads lines out of date.
  for (size_t i = 0; i < gCheckDirty.size() && gOrderOk; i++) {
    int32_t r = gCheckDirty[i];
    if (RegionLive(r) && N(r).inOrder) TakeLines(r);
  }
  for (size_t i = 0; i < gCheckDirty.size() && gOrderOk; i++) {
    int32_t r = gCheckDirty[i];
    N(r).checkDirty = 0;
    if (!RegionLive(r) || !N(r).inOrder) continue;
    if (N(r).below >= 0) CheckPair(N(r).below);
    if (gOrderOk) CheckPair(r);
  }
  for (int32_t r : gCheckDirty) N(r).checkDirty = 0;
  gCheckDirty.clear();
  while (gOrderOk && !gCheckExpiries.empty() && gCheckExpiries.top().x1 < x) {
    Expiry e = gCheckExpiries.top();
    gCheckExpiries.pop();
    if (RegionLive(e.region) && N(e.region).inOrder && N(e.region).stamp == e.stamp) OrderOff();
  }
}

// The lowest live region other than skip1 and skip2 that contains f widened by slack (at most eps
// either way), or -1. With preferExact, a region that contains f without widening comes before
// any that holds it only within the slack.
int32_t FindContaining(int32_t f, double slack, int32_t skip1, int32_t skip2, bool preferExact = false) {
  RefreshIntervals(P(f).x);
  if (gOrderOk && (slack <= 0.0 || preferExact)) {
    int32_t r = OrderedContaining(f, std::min(slack, 0.0), skip1, skip2);
    if (gOrderOk && (slack <= 0.0 || r >= 0)) return r;
  }
  // A point held by no region but within the slack of one (or an order gone off) needs the tree:
  // every region takes its interval now.
  OrderOff();
  RefreshIntervals(P(f).x);
  gCandidates.clear();
  Stab(gRoot, P(f).y);
  int32_t best = -1, exact = -1;
  auto consider = [&](int32_t r) {
    if (r == skip1 || r == skip2) return;
    if (preferExact && (exact < 0 || r < exact) && RegionContains(r, f, 0.0)) {
      exact = r;
      best = r;
    } else if (exact < 0 && (best < 0 || r < best) && RegionContains(r, f, slack)) {
      best = r;
    }
  };
  for (int32_t r : gCandidates) consider(r);
  for (int32_t r : gLoose) consider(r);
  return exact >= 0 ? exact : best;
}

// A point that lies inside another open region (by more than eps: points of the boundary that
// zigzags at the scale of eps stay clear) breaks the polygon. Once the polygon is broken the answer
// changes nothing, so it is not sought again.
void CheckInsideOtherRegion(int32_t f, int32_t skip1, int32_t skip2) {
  if (gInvalid == 0 && FindContaining(f, -gEps, skip1, skip2) >= 0) gInvalid = 1;
}

int32_t LowestLiveRegion() {
  for (int32_t r = 0; r <= gRegions.lastUsed; r++) {
    if (RegionLive(r)) return r;
  }
  return -1;
}

// A new region, put into the order just below region above (at the apex's place along the sweep
// line when above is -1).
int32_t NewRegion(int32_t upper, int32_t apex, int32_t lower, int32_t above) {
  int32_t r = gRegions.New();
  if (r < 0) return -1;
  EnsureRegionRoom(r);
  R(r) = Region{0, upper, apex, lower};
  RegionBox& b = gBoxes[static_cast<size_t>(r)];
  b.inTree = b.loose = b.dirty = b.hasRefs = 0;
  N(r).inOrder = 0;
  AddRef(kUpperRefs, upper, r);
  AddRef(kLowerRefs, lower, r);
  MarkDirty(r);
  if (gOrderOk) {
    if (above < 0) {
      RefreshIntervals(P(apex).x);
      if (gOrderOk) above = FirstReaching(P(apex).x, P(apex).y);
    }
    if (gOrderOk && (above == -1 || N(above).inOrder)) {
      OrderInsertBelow(r, above);
    } else {
      OrderOff();
    }
  }
  return r;
}

void SetUpper(int32_t r, int32_t pt) {
  DropRef(kUpperRefs, R(r).upper, r);
  R(r).upper = pt;
  AddRef(kUpperRefs, pt, r);
  MarkDirty(r);
}

void SetLower(int32_t r, int32_t pt) {
  DropRef(kLowerRefs, R(r).lower, r);
  R(r).lower = pt;
  AddRef(kLowerRefs, pt, r);
  MarkDirty(r);
}

void FreeRegion(int32_t r) {
  Unindex(r);
  if (gOrderOk) OrderErase(r);
  DropRef(kUpperRefs, R(r).upper, r);
  DropRef(kLowerRefs, R(r).lower, r);
  gRegions.Free(r);
}

void ResetRegionIndex() {
  gRoot = -1;
  gDirty.clear();
  gLoose.clear();
  gBoxes.clear();
  gExpiries = std::priority_queue<Expiry>();
  gOrderNodes.clear();
  gOrderRoot = -1;
  gOrderOk = gUseOrder;
  gCheckDirty.clear();
  gCheckExpiries = std::priority_queue<Expiry>();
  // Only regions write what a point side holds besides its rank: while no region slot was handed out
  // since the pools were made (with their sides fresh), every side is as this would leave it.
  if (gRegions.touched > 0) {
    for (PointSide& side : gSide) side = PointSide{side.rank, 0, {0, 0}, {{-1, -1}, {-1, -1}}};
  }
}

// A new point slot copying an existing one (the two ends of a diagonal are doubled).
int32_t CopyPoint(int32_t src) {
  int32_t s = gPts.New();
  if (s < 0 || !EnsurePointRoom()) return -1;
  SweepPt copy = P(src);
  P(s) = copy;
  Rank(s) = Rank(src);
  PointRewritten(s);
  return s;
}

void WritePiece(int32_t n, const int32_t* verts) {
  if (!gEmit || gOutFailed) return;
  int32_t head = -n;
  // The list grows by doubling rather than by its step, so that writing it stays linear.
  int64_t need = int64_t{gOut.count} + n + 2;
  if (need >= gOut.capacity) {
    int64_t wanted = std::max<int64_t>(need, int64_t{gOut.capacity} * 2);
    if (wanted > INT32_MAX / 8 || SetDynArrSize(&gOut, -1, static_cast<int32_t>(wanted)) != 0) {
      gOutFailed = true;
      return;
    }
  }
  if (AppendDynArrItems(&gOut, &head, 1) != 0 || AppendDynArrItems(&gOut, verts, n) != 0) {
    gOutFailed = true;
    return;
  }
  gPieces++;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(&gOut, 0)) = -gPieces;
}

// Cuts the triangle a -> b -> c off the ring (b is unlinked and freed); it is written only when it
// turns left. A right turn raises the invalid flag when asked.
void CutTri(int32_t a, int32_t b, int32_t c, bool rightIsInvalid) {
  int sign = TurnSign(a, b, c);
  if (sign < 0 && rightIsInvalid) gInvalid = 1;
  if (sign > 0) {
    int32_t v[3] = {P(a).vertex, P(b).vertex, P(c).vertex};
    WritePiece(3, v);
  }
  SetNext(a, c);
  SetPrev(c, a);
  gPts.Free(b);
}

// Walks along the prev links from the newest point f of a region's lower boundary.
void PrevFan(int32_t k, int32_t f) {
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).prev;
    if (d == R(k).apex || d == R(k).upper) return;
    int32_t c = P(d).prev;
    if (c == R(k).upper) {
      gInvalid = 1;
      return;
    }
    CutTri(c, d, f, true);
  }
}

void PrevEars(int32_t k, int32_t f) {
  R(k).apex = f;
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).prev;
    if (d == R(k).upper) return;
    int32_t c = P(d).prev;
    if (c == R(k).upper || TurnSign(c, d, f) < 0) return;
    CutTri(c, d, f, false);
  }
}

// The mirror walks along the next links from the newest point f of a region's upper boundary.
void NextFan(int32_t k, int32_t f) {
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).next;
    if (d == R(k).apex || d == R(k).lower) return;
    int32_t e = P(d).next;
    if (e == R(k).lower) {
      gInvalid = 1;
      return;
    }
    CutTri(f, d, e, true);
  }
}

void NextEars(int32_t k, int32_t f) {
  R(k).apex = f;
  for (int32_t steps = 0; steps < gWalkLimit; steps++) {
    int32_t d = P(f).next;
    if (d == R(k).lower) return;
    int32_t e = P(d).next;
    if (e == R(k).lower || TurnSign(f, d, e) < 0) return;
    CutTri(f, d, e, false);
  }
}

// One event; false when the sweep cannot go on.
bool HandleEvent(int32_t f) {
  const int32_t b = P(f).prev, d = P(f).next;
  const bool bRight = Rank(b) > Rank(f);
  const bool dRight = Rank(d) > Rank(f);
  const double turn = Cross(b, f, d);
  if (bRight && dRight) {
    if (turn > 0.0) {  // start: the polygon opens between the two edges
      CheckInsideOtherRegion(f, -1, -1);
      return NewRegion(b, f, d, -1) >= 0;
    }
    // Split: the point pokes into an open region from below its upper boundary; a diagonal to the
    // region's apex divides it. Where boundaries run closer than eps (fine needles side by side) the
    // point can lie within eps of a neighbouring region too; a diagonal to that region's apex would
    // cross the boundary between them, so the region that holds the point itself is taken first.
    int32_t k = FindContaining(f, gEps, -1, -1, true);
    if (k < 0) {
      gInvalid = 1;
      k = LowestLiveRegion();
      if (k < 0) return false;
    }
    const int32_t l = R(k).apex;
    const int32_t l2 = CopyPoint(l), f2 = CopyPoint(f);
    if (l2 < 0 || f2 < 0) return false;
    const int32_t oldNext = P(l).next;
    SetNext(l, f);
    SetPrev(f, l);
    P(l).dir = 1;
    SetNext(b, f2);
    SetPrev(f2, b);
    SetNext(f2, l2);
    P(f2).dir = -1;
    SetPrev(l2, f2);
    SetNext(l2, oldNext);
    SetPrev(oldNext, l2);
    const int32_t n = NewRegion(b, l2, R(k).lower, k);
    if (n < 0) return false;
    SetLower(k, d);
    PrevFan(k, f);
    PrevEars(k, f);
    NextFan(n, f2);
    NextEars(n, f2);
    return true;
  }
  if (!bRight && !dRight) {
    const int32_t k = RegionByFrontier(kLowerRefs, f, false);
    if (turn > 0.0) {  // end: the region closes at this point
      if (k < 0 || R(k).upper != f) {
        gInvalid = 1;
        return false;
      }
      CheckInsideOtherRegion(f, k, -1);
      for (int32_t steps = 0; steps < gWalkLimit; steps++) {
        int32_t x = P(f).next;
        int32_t y = P(x).next;
        if (x == f || y == f) break;
        CutTri(f, x, y, true);
      }
      int32_t last = P(f).next;
      if (last != f) gPts.Free(last);
      gPts.Free(f);
      FreeRegion(k);
      return true;
    }
    // Merge: the regions above and below the point become one.
    const int32_t lr = RegionByFrontier(kUpperRefs, f, true);
    if (k < 0 || lr < 0 || k == lr) {
      gInvalid = 1;
      return false;
    }
    CheckInsideOtherRegion(f, k, lr);
    PrevFan(k, f);
    PrevEars(k, f);
    NextFan(lr, f);
    NextEars(lr, f);
    SetLower(k, R(lr).lower);
    R(k).apex = f;
    FreeRegion(lr);
    return true;
  }
  if (dRight) {  // on a lower boundary
    const int32_t k = RegionByFrontier(kLowerRefs, f, false);
    if (k < 0) {
      gInvalid = 1;
      return false;
    }
    CheckInsideOtherRegion(f, k, -1);
    if (!LeftOfEdge(R(k).upper, P(R(k).upper).next, f, gEps)) gInvalid = 1;
    SetLower(k, d);
    PrevFan(k, f);
    PrevEars(k, f);
    return true;
  }
  // On an upper boundary.
  const int32_t k = RegionByFrontier(kUpperRefs, f, true);
  if (k < 0) {
    gInvalid = 1;
    return false;
  }
  CheckInsideOtherRegion(f, k, -1);
  if (!LeftOfEdge(P(R(k).lower).prev, R(k).lower, f, gEps)) gInvalid = 1;
  SetUpper(k, b);
  NextFan(k, f);
  NextEars(k, f);
  return true;
}

// The clean-up never moves a point further than eps from where it was, and drops a point as lying
// on the line between its neighbours only when every point dropped so far between those neighbours
// would lie on that line too; so the cleaned outline stays within the tolerance of the caller's.
struct Original {
  double x, y;
  int32_t next;    // the ring neighbour before the clean-up
  uint8_t onLine;  // dropped as lying on the line between its neighbours
};
std::vector<Original> gOrig;

// Most points dropped as lying on the line that one edge of the cleaned outline may stand for.
constexpr int32_t kMaxRun = 256;

// Area that points dropped as lying on a line may still take off or add: dropping j between p and n
// changes the outline's area by exactly the triangle (p, j, n). A dense outline (a fine circle, a
// smooth curve) turns by less than the collinearity limit at every point, and dropping all such
// points would cut its area by far more than rounding; the drops together may change the area by at
// most kDropAreaShare of it, so the triangles still cover the caller's polygon.
constexpr double kDropAreaShare = 1e-11;
double gDropBudget = 0.0;  // twice the area still allowed

void RememberOriginals() {
  gOrig.assign(static_cast<size_t>(gPts.lastUsed) + 1, Original{0.0, 0.0, -1, 0});
  // Twice the outline's area less the holes' (when they are oriented against it), taken about the
  // first point so that far-off coordinates keep their precision.
  double twiceArea = 0.0, ox = 0.0, oy = 0.0;
  bool first = true;
  for (int32_t s = 0; s <= gPts.lastUsed; s++) {
    if (!Live(s)) continue;
    gOrig[static_cast<size_t>(s)] = Original{P(s).x, P(s).y, P(s).next, 0};
    const SweepPt &a = P(s), &b = P(P(s).next);
    if (first) {
      ox = a.x;
      oy = a.y;
      first = false;
    }
    twiceArea += (a.x - ox) * (b.y - oy) - (b.x - ox) * (a.y - oy);
  }
  gDropBudget = std::fabs(twiceArea) * kDropAreaShare;
}

// Whether point (qx, qy) lies on the line between a and b: its turn is almost none (the sine below
// 0.001) and it lies between them, not beyond either.
bool OnLineBetween(double ax, double ay, double qx, double qy, double bx, double by) {
  double ux = qx - ax, uy = qy - ay, vx = bx - qx, vy = by - qy;
  // The squares decide wherever they leave no doubt (far beyond their rounding from either bound);
  // only near a bound are the lengths taken.
  const double t2 = vx * vx + vy * vy, s2 = ux * ux + uy * uy, p2 = t2 * s2;
  if (t2 > 1e-290 && s2 > 1e-290 && p2 < 1e200) {
    constexpr double kSure = 1e-9;
    if (p2 < kAreaEps * kAreaEps * (1.0 - kSure)) return true;
    if (p2 > kAreaEps * kAreaEps * (1.0 + kSure)) {
      if (!(ux * vx + uy * vy > 0.0)) return false;
      const double c = ux * vy - uy * vx;
      if (c * c < 1e-6 * p2 * (1.0 - kSure)) return true;
      if (c * c > 1e-6 * p2 * (1.0 + kSure)) return false;
    }
  }
  double t = std::hypot(vx, vy), s = std::hypot(ux, uy);
  if (t * s < kAreaEps) return true;
  return ux * vx + uy * vy > 0.0 && std::fabs(ux * vy - uy * vx) / (t * s) < 0.001;
}

// Whether the points already dropped from the ring between p and n (other than j) would all lie on
// the line between p and n, at their original places.
bool RunStaysOnLine(int32_t p, int32_t j, int32_t n) {
  const SweepPt &pp = P(p), &pn = P(n);
  int32_t checked = 0;
  for (int32_t q = gOrig[static_cast<size_t>(p)].next; q != n; q = gOrig[static_cast<size_t>(q)].next) {
    if (q < 0 || ++checked > kMaxRun) return false;
    const Original& o = gOrig[static_cast<size_t>(q)];
    if (q != j && o.onLine && !OnLineBetween(pp.x, pp.y, o.x, o.y, pn.x, pn.y)) return false;
  }
  return true;
}

// Whether point i may be put at (x, y): no further than eps from where it was.
bool WithinEpsOfOriginal(int32_t i, double x, double y) {
  const Original& o = gOrig[static_cast<size_t>(i)];
  return std::hypot(x - o.x, y - o.y) < gEps;
}

// An edge whose ends differ in x by less than eps counts as vertical. Its end is not moved onto the
// vertical: the sweep orders points by rank, not by exact x, and the triangles are written at the
// caller's points, so a point moved for the sweep would leave slivers uncovered or covered twice.
void SetDirection(int32_t j) {
  SweepPt& pj = P(j);
  double dx = P(pj.next).x - pj.x;
  pj.dir = std::fabs(dx) >= gEps ? (dx > 0.0 ? 1 : -1) : 0;
}

// The length of (dx, dy): the square root of the sum of squares where that is a normal number (within
// an ulp of hypot, which costs several times as much), hypot where the squares overflow or vanish.
inline double Length(double dx, double dy) {
  const double sq = dx * dx + dy * dy;
  return std::isnormal(sq) && sq < 1e300 ? std::sqrt(sq) : std::hypot(dx, dy);
}

// The clean-up's passes look only at the points whose neighbourhood changed. Whether a point is
// removed depends on it, its two neighbours, where they stand, the points dropped between those
// neighbours and the drop budget, which only shrinks; so a point kept by one pass is kept again by
// the next unless a neighbour of it was removed or moved. A pass visits such points in slot order
// as a pass over the whole ring would, and gives the same ring: the first pass sees every point,
// each later one only those marked during the pass before (behind its cursor) or during itself
// (ahead of it). A regular n-gon or a fine curve, where the first pass drops points here and there
// and the second drops none, no longer pays for a second walk over the whole ring.
struct CleanWork {
  uint32_t pass = 0;              // the pass under way, from 1
  std::vector<uint32_t> seen;     // per slot: the pass whose set it was last put in
  std::vector<int32_t> next;      // the slots the next pass looks at
  std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> now;  // this pass's, ahead of the cursor
};
CleanWork gClean;

void StartCleanUp() {
  gClean.pass = 0;
  gClean.seen.assign(static_cast<size_t>(gPts.lastUsed) + 1, 0);
  gClean.next.clear();
  gClean.now = {};
}

// Point q must be looked at again: later in this pass when it lies ahead of the cursor, else in
// the next pass. The first pass reaches every slot ahead of its cursor anyway.
void LookAgain(int32_t q, int32_t cursor) {
  if (q < 0 || static_cast<size_t>(q) >= gClean.seen.size()) return;
  uint32_t& seen = gClean.seen[static_cast<size_t>(q)];
  if (q > cursor) {
    if (gClean.pass > 1 && seen != gClean.pass) {
      seen = gClean.pass;
      gClean.now.push(q);
    }
  } else if (seen != gClean.pass + 1) {
    seen = gClean.pass + 1;
    gClean.next.push_back(q);
  }
}

// Removes point j when it is closer than eps to its next point or lies on the line between its
// neighbours; true when it was removed.
bool CleanPoint(int32_t j) {
  const int32_t p = P(j).prev, n = P(j).next;
  if (p == j) {  // a ring of one point
    gPts.Free(j);
    return true;
  }
  const SweepPt &pp = P(p), &pj = P(j), &pn = P(n);
  double t = Length(pn.x - pj.x, pn.y - pj.y);
  double s = Length(pj.x - pp.x, pj.y - pp.y);
  bool merge = t < gEps, onLine = false;
  if (!merge && t * s >= kAreaEps) {
    double c = (pj.x - pp.x) * (pn.y - pj.y) - (pj.y - pp.y) * (pn.x - pj.x);
    double dot = (pj.x - pp.x) * (pn.x - pj.x) + (pj.y - pp.y) * (pn.y - pj.y);
    onLine = dot > 0.0 && std::fabs(c) / (t * s) < 0.001 && std::fabs(c) <= gDropBudget && RunStaysOnLine(p, j, n);
    if (onLine) gDropBudget -= std::fabs(c);
  }
  if (!merge && !onLine) {
    SetDirection(j);
    return false;
  }
  if (merge && WithinEpsOfOriginal(n, pj.x, pj.y)) {
    SweepPt& next = P(n);
    next.x = pj.x;
    next.y = pj.y;
    next.vertex = pj.vertex;
    LookAgain(next.next, j);  // its previous point moved
  }
  gOrig[static_cast<size_t>(j)].onLine = onLine ? 1 : 0;
  P(p).next = n;
  P(n).prev = p;
  gPts.Free(j);
  if (p != n) SetDirection(p);
  LookAgain(p, j);
  LookAgain(n, j);
  return true;
}

// One pass of the clean-up (see CleanWork); true when anything was removed.
bool CleanPass() {
  bool changed = false;
  gClean.pass++;
  if (gClean.pass == 1) {
    for (int32_t j = 0; j <= gPts.lastUsed; j++) {
      if (Live(j) && CleanPoint(j)) changed = true;
    }
    return changed;
  }
  for (int32_t q : gClean.next) gClean.now.push(q);
  gClean.next.clear();
  while (!gClean.now.empty()) {
    const int32_t j = gClean.now.top();
    gClean.now.pop();
    if (Live(j) && CleanPoint(j)) changed = true;
  }
  return changed;
}

}  // namespace

int16_t InitSweepPools(int32_t count) {
  FreeSweepPools();
  if (count < 1) count = 1;
  bool ok = gPts.Init(count, sizeof(SweepPt)) && gRegions.Init(count, sizeof(Region));
  if (ok) {
    if (gSpareOrder != nullptr && gSpareOrderCount >= count) {
      gOrder = gSpareOrder;
    } else {
      if (gSpareOrder != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(gSpareOrder));
      gSpareOrderCount = 0;
      gOrder = reinterpret_cast<int32_t*>(NewBlock(count * static_cast<int32_t>(sizeof(int32_t))));
      if (gOrder != nullptr) gSpareOrderCount = count;
    }
    gSpareOrder = nullptr;
    // The point sides are made when a sweep needs them (see SweepPolygon).
    ok = gOrder != nullptr;
  }
  if (!ok) {
    FreeSweepPools();
    return kNilHandleCode;
  }
  gWalkLimit = count;
  return 0;
}

void FreeSweepPools() {
  // The blocks of a sweep of up to a few hundred thousand points are kept for the next sweep.
  gPts.Release(true);
  gRegions.Release(true);
  if (gOrder != nullptr && int64_t{gSpareOrderCount} * 4 <= Pool::kSpareBytes) {
    gSpareOrder = gOrder;
  } else if (gOrder != nullptr) {
    DisposeBlock(reinterpret_cast<tb::Ptr>(gOrder));
    gSpareOrderCount = 0;
  }
  gOrder = nullptr;
  gSide.clear();
  ResetRegionIndex();
  gOrig.clear();
  gClean.seen.clear();
  gClean.next.clear();
  gWalkLimit = 0;
}

void SetSweepRegionOrder(bool on) { gUseOrder = on; }

int32_t* SweepOrder() { return gOrder; }
bool SweepInvalid() { return gInvalid != 0; }

namespace {

// Contour ends that start at 0, rise with every contour and stay within the points.
bool ContoursConsistent(int32_t nContours, const int32_t* contourEnds, int32_t nPoints) {
  if (nContours < 1 || nPoints < 3 || contourEnds == nullptr || contourEnds[0] != 0) return false;
  for (int32_t c = 1; c <= nContours; c++) {
    if (contourEnds[c] <= contourEnds[c - 1] || contourEnds[c] > nPoints) return false;
  }
  return true;
}

}  // namespace

int16_t FillSweepPoints(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        double* rangeOut, int32_t* countOut) {
  if (coords == nullptr || !ContoursConsistent(nContours, contourEnds, nPoints)) return kNilHandleCode;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int32_t count = 0;
  // A fresh pool hands out its slots in order: all of them are taken at once.
  const bool inOrder = gPts.TakeFirst(contourEnds[nContours] - contourEnds[0]);
  for (int32_t c = 1; c <= nContours; c++) {
    int32_t first = contourEnds[c - 1] + 1, end = contourEnds[c];
    if (first > end || end > nPoints) return kNilHandleCode;
    int32_t firstSlot = -1, prevSlot = -1;
    for (int32_t i = first; i <= end; i++) {
      int32_t s = inOrder ? count : gPts.New();
      if (s < 0) return kNilHandleCode;
      const Coord& pt = coords[i];
      P(s) = SweepPt{0, prevSlot, -1, i, pt.x, pt.y};
      if (prevSlot >= 0) P(prevSlot).next = s;
      if (firstSlot < 0) firstSlot = s;
      prevSlot = s;
      if (count == 0) {
        xMin = xMax = pt.x;
        yMin = yMax = pt.y;
      } else {
        xMin = std::min(xMin, pt.x);
        xMax = std::max(xMax, pt.x);
        yMin = std::min(yMin, pt.y);
        yMax = std::max(yMax, pt.y);
      }
      count++;
    }
    P(prevSlot).next = firstSlot;
    P(firstSlot).prev = prevSlot;
  }
  *rangeOut = std::max(xMax - xMin, yMax - yMin);
  *countOut = count;
  return 0;
}

int16_t FillModelSweepPoints(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase,
                             GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal,
                             double* rangeOut, int32_t* countOut) {
  double cosA, sinA, cosB, sinB;
  PlaneFrameOfNormal(normal->x, normal->y, normal->z, &cosA, &sinA, &cosB, &sinB);
  double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
  int32_t filled = 0, firstSlot = -1, prevSlot = -1;
  auto closeRing = [&]() {
    if (firstSlot >= 0) {
      P(prevSlot).next = firstSlot;
      P(firstSlot).prev = prevSlot;
    }
    firstSlot = prevSlot = -1;
  };
  for (int32_t i = 0; i < count; i++) {
    int32_t e = entries[i];
    if (e == 0) {
      closeRing();
      continue;
    }
    ModelEdge* edge;
    getEdge(&edge, edgeBase + (e < 0 ? -e : e));
    int32_t vert = vertBase + (e > 0 ? edge->v1 : edge->v2);
    ModelVert* mv;
    getVert(&mv, vert);
    double u = (mv->x * cosA + mv->y * sinA) * cosB - mv->z * sinB;
    double v = mv->y * cosA - mv->x * sinA;
    if (prevSlot >= 0 && std::hypot(u - P(prevSlot).x, v - P(prevSlot).y) < kAreaEps) continue;
    int32_t s = gPts.New();
    if (s < 0) return kNilHandleCode;
    P(s) = SweepPt{0, prevSlot, -1, vert, u, v};
    if (prevSlot >= 0) P(prevSlot).next = s;
    if (firstSlot < 0) firstSlot = s;
    prevSlot = s;
    if (filled == 0) {
      uMin = uMax = u;
      vMin = vMax = v;
    } else {
      uMin = std::min(uMin, u);
      uMax = std::max(uMax, u);
      vMin = std::min(vMin, v);
      vMax = std::max(vMax, v);
    }
    filled++;
  }
  closeRing();
  *rangeOut = std::max(uMax - uMin, vMax - vMin);
  *countOut = filled;
  return 0;
}

int32_t SweepPolygon(bool emit, int32_t* order, int32_t count, double range) {
  gInvalid = 0;
  gEmit = emit;
  gOutFailed = false;
  gPieces = 0;
  if (range < kAreaEps || count <= 2 || order == nullptr) return kNilHandleCode;
  gEps = range * 0.00001;
  gRange = range;
  if (gPts.hdl == nullptr) return kNilHandleCode;
  ResetRegionIndex();

  RememberOriginals();
  StartCleanUp();
  for (int32_t pass = 0; pass < count && CleanPass(); pass++) {
  }

  // One walk over the slots (over the memory) after the clean-up: the live points in slot order,
  // their vertices (a convex outline's one piece), the reflex points counted and the marks of the
  // walk over the rings below cleared. The marks are the clean-up's, whose work is done; the point
  // sides (ranks and region counts) are made only for a sweep. A large polygon's points do not stay
  // in the cache from one walk over them to the next.
  static std::vector<int32_t> liveVerts;
  liveVerts.clear();
  liveVerts.reserve(static_cast<size_t>(count));
  std::vector<uint32_t>& mark = gClean.seen;
  mark.resize(static_cast<size_t>(gPts.lastUsed) + 1);
  constexpr uint32_t kUnvisited = UINT32_MAX, kVisited = UINT32_MAX - 1;
  int32_t live = 0, reflex = 0, slot = 0;
  for (; slot <= gPts.lastUsed && live < count; slot++) {
    if (!Live(slot)) continue;
    order[live++] = slot;
    const SweepPt& pt = P(slot);
    if (Cross(pt.prev, slot, pt.next) < 0.0) reflex++;
    liveVerts.push_back(pt.vertex);
    mark[static_cast<size_t>(slot)] = kUnvisited;
  }
  const bool everyLive = slot > gPts.lastUsed;
  if (live == 0) return kSweepConvex;
  // Rings, walked once each.
  int32_t rings = 0;
  auto unvisited = [&mark](int32_t k) {
    return k >= 0 && static_cast<size_t>(k) < mark.size() && mark[static_cast<size_t>(k)] == kUnvisited;
  };
  for (int32_t i = 0; i < live; i++) {
    int32_t j = order[i];
    if (!unvisited(j)) continue;
    rings++;
    int32_t k = j;
    for (int32_t steps = 0; steps <= count && unvisited(k); steps++, k = P(k).next) {
      mark[static_cast<size_t>(k)] = kVisited;
    }
  }
  if (reflex >= count - 2) gInvalid = 1;
  if (reflex == 0) {
    // A polygon with holes always has reflex points; a convex outline goes through whole.
    if (rings > 1) gInvalid = 1;
    if (emit && gInvalid == 0) {
      if (everyLive) {
        WritePiece(live, liveVerts.data());
      } else {
        int32_t* verts = reinterpret_cast<int32_t*>(NewBlock(live * static_cast<int32_t>(sizeof(int32_t))));
        if (verts == nullptr) return kNilHandleCode;
        int32_t n = 0;
        for (int32_t s = 0; s <= gPts.lastUsed; s++) {
          if (Live(s)) verts[n++] = P(s).vertex;
        }
        WritePiece(n, verts);
        DisposeBlock(reinterpret_cast<tb::Ptr>(verts));
      }
      if (gOutFailed) return kNilHandleCode;
    }
    return kSweepConvex;
  }
  if (gInvalid != 0 && !emit) return kNilHandleCode;
  if (!EnsurePointRoom()) return kNilHandleCode;

  // Only the sweep needs the points in sweep order and their ranks: a convex outline (a rectangle,
  // a circle of many points) goes through whole without them.
  {
    // The sweep order sorted on the keys copied side by side (a point's slot is reached through the
    // pool's handle, too slow for the comparisons of a sort).
    struct Key {
      double x, y;
      int32_t slot;
    };
    static std::vector<Key> keys;
    keys.resize(static_cast<size_t>(live));
    for (int32_t i = 0; i < live; i++) keys[static_cast<size_t>(i)] = Key{P(order[i]).x, P(order[i]).y, order[i]};
    // A merge sort: the outline of a polygon walked in order gives runs that make a quicksort's pivots
    // fail and its fallback slow. No two keys are equal (the slot decides last). The sort takes the
    // runs the outline already has in x (falling ones turned round: an outline of many points along
    // smooth curves has few and long ones, as a convex one would have two), sorts short
    // stretches of at least kBlock keys in place, and merges neighbouring runs pairwise through a
    // buffer kept from sweep to sweep (a buffer made for each sort of a large polygon is fresh memory,
    // every page of it faulted in). Few runs take few passes over the keys, which for a large polygon
    // do not stay in the cache.
    auto before = [](const Key& a, const Key& b) {
      if (a.x != b.x) return a.x < b.x;
      if (a.y != b.y) return a.y > b.y;
      return a.slot < b.slot;
    };
    static std::vector<Key> merged;
    static std::vector<size_t> runEnds, nextEnds;
    const size_t n = keys.size();
    constexpr size_t kBlock = 32;
    runEnds.clear();
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      if (j < n && before(keys[j], keys[i])) {
        while (j < n && before(keys[j], keys[j - 1])) j++;
        std::reverse(keys.begin() + static_cast<ptrdiff_t>(i), keys.begin() + static_cast<ptrdiff_t>(j));
      } else {
        while (j < n && before(keys[j - 1], keys[j])) j++;
      }
      if (j - i < kBlock) {
        j = std::min(n, i + kBlock);
        std::sort(keys.begin() + static_cast<ptrdiff_t>(i), keys.begin() + static_cast<ptrdiff_t>(j), before);
      }
      runEnds.push_back(j);
      i = j;
    }
    const Key* sorted = keys.data();
    if (runEnds.size() > 1) {
      merged.resize(n);
      Key* from = keys.data();
      Key* to = merged.data();
      while (runEnds.size() > 1) {
        nextEnds.clear();
        size_t lo = 0;
        for (size_t k = 0; k < runEnds.size(); k += 2) {
          const size_t mid = runEnds[k], hi = k + 1 < runEnds.size() ? runEnds[k + 1] : mid;
          std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, before);
          nextEnds.push_back(hi);
          lo = hi;
        }
        std::swap(from, to);
        std::swap(runEnds, nextEnds);
      }
      sorted = from;
    }
    for (int32_t i = 0; i < live; i++) order[i] = sorted[static_cast<size_t>(i)].slot;
  }
  for (int32_t i = 0; i < live; i++) Rank(order[i]) = i;

  for (int32_t i = 0; i < live; i++) {
    int32_t f = order[i];
    if (!Live(f)) {
      gInvalid = 1;
      return kNilHandleCode;
    }
    if (!HandleEvent(f) || gOutFailed) {
      gInvalid = 1;
      return kNilHandleCode;
    }
    if (gInvalid != 0 && !emit) return kNilHandleCode;
  }
  if (LowestLiveRegion() >= 0) gInvalid = 1;
  return kSweepTriangles;
}

uint8_t NormPolyContours(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, Coord* coords) {
  return static_cast<uint8_t>(NormPolyOrient(nContours, contourEnds, nPoints, coords, 0, nullptr, nullptr, nullptr));
}

namespace {

// Fills the pools from a plan polygon and sweeps it; the pools stay for the caller to read.
int32_t SweepPlanPolygon(bool emit, int32_t nContours, const int32_t* contourEnds, int32_t nPoints,
                         const Coord* coords) {
  if (InitSweepPools(nPoints + 2) != 0) return kNilHandleCode;
  double range = 0.0;
  int32_t count = 0;
  if (FillSweepPoints(nContours, contourEnds, nPoints, coords, &range, &count) != 0) return kNilHandleCode;
  return SweepPolygon(emit, gOrder, count, range);
}

}  // namespace

int16_t DecomposePoly(int32_t nContours, int32_t* contourEnds, int32_t nPoints, Coord* coords) {
  if (!ContoursConsistent(nContours, contourEnds, nPoints)) return kNilHandleCode;
  NormPolyContours(nContours, contourEnds, nPoints, coords);
  int32_t r = SweepPlanPolygon(false, nContours, contourEnds, nPoints, coords);
  FreeSweepPools();
  return r < 0 || gInvalid != 0 ? kNilHandleCode : 0;
}

int32_t CountPieceTriangles() {
  if (gOut.hdl == nullptr) return 0;
  const int32_t* list = reinterpret_cast<const int32_t*>(*gOut.hdl);
  int32_t total = 0;
  for (int32_t i = 1; i <= gOut.count;) {
    int32_t n = -list[i];
    if (n < 1) break;
    total += n - 2;
    i += n + 1;
  }
  return total;
}

int32_t PiecesToTriangles(Coord* out, const Coord* coords, int32_t max) {
  if (gOut.hdl == nullptr) return 0;
  const int32_t* list = reinterpret_cast<const int32_t*>(*gOut.hdl);
  int32_t tri = 0, pieces = 0;
  for (int32_t i = 1; i <= gOut.count;) {
    int32_t n = -list[i];
    if (n < 1 || i + n > gOut.count) break;
    const int32_t* v = list + i + 1;
    for (int32_t k = 1; k + 1 < n && tri < max; k++, tri++) {
      out[3 * tri] = coords[v[0]];
      out[3 * tri + 1] = coords[v[k]];
      out[3 * tri + 2] = coords[v[k + 1]];
    }
    pieces++;
    i += n + 1;
  }
  return pieces;
}

int32_t TriangulatePoly(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        Coord** out) {
  *out = nullptr;
  if (!ContoursConsistent(nContours, contourEnds, nPoints)) return kNilHandleCode;
  auto* ends = reinterpret_cast<int32_t*>(NewBlock((nContours + 1) * static_cast<int32_t>(sizeof(int32_t))));
  auto* pts = reinterpret_cast<Coord*>(NewBlock((nPoints + 1) * static_cast<int32_t>(sizeof(Coord))));
  int32_t result = kNilHandleCode;
  if (ends != nullptr && pts != nullptr && InitDynArr(&gOut, 30, sizeof(int32_t)) == 0) {
    std::memcpy(ends, contourEnds, (nContours + 1) * sizeof(int32_t));
    std::memcpy(pts, coords, (nPoints + 1) * sizeof(Coord));
    NormPolyContours(nContours, ends, nPoints, pts);
    *reinterpret_cast<int32_t*>(DynArrItemPtr(&gOut, 0)) = 0;
    int32_t r = SweepPlanPolygon(true, nContours, ends, nPoints, pts);
    if (r >= 0 && gInvalid == 0) {
      int32_t n = CountPieceTriangles();
      if (n == 0) {
        result = 0;
      } else {
        auto* tris = reinterpret_cast<Coord*>(NewBlock(n * 3 * static_cast<int32_t>(sizeof(Coord))));
        if (tris != nullptr) {
          PiecesToTriangles(tris, pts, n);
          *out = tris;
          result = n;
        }
      }
    }
  }
  FreeSweepPools();
  FreeDynArr(&gOut);
  if (ends != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(ends));
  if (pts != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(pts));
  return result;
}

namespace {

// Bodies whose kind code marks them as made of simple faces that never need splitting.
bool IsUndecomposedKind(int16_t kind) {
  int32_t thousands = kind / 1000, hundreds = kind / 100;
  if (thousands == 1) return true;
  if (thousands != 0) return false;
  return hundreds == 1 || hundreds == 2 || hundreds == 3 || hundreds == 5 || hundreds == 6 || hundreds == 7;
}

// Newell's normal of the first contour of an edge entry list: its length is twice the contour's
// area, and the contour turns counter-clockwise seen from its tip.
Coord3D OutlineNormal(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase, GetEdgeProc getEdge,
                      GetVertProc getVert) {
  std::vector<Coord3D> pts;
  for (int32_t i = 0; i < count && entries[i] != 0; i++) {
    ModelEdge* edge;
    getEdge(&edge, edgeBase + (entries[i] < 0 ? -entries[i] : entries[i]));
    ModelVert* mv;
    getVert(&mv, vertBase + (entries[i] > 0 ? edge->v1 : edge->v2));
    pts.push_back(Coord3D{mv->x, mv->y, mv->z});
  }
  Coord3D n{0, 0, 0};
  for (size_t i = 0; i < pts.size(); i++) {
    const Coord3D &a = pts[i], &c = pts[(i + 1) % pts.size()];
    n.x += (a.y - c.y) * (a.z + c.z);
    n.y += (a.z - c.z) * (a.x + c.x);
    n.z += (a.x - c.x) * (a.y + c.y);
  }
  return n;
}

int32_t SweepEntries(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase,
                     GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal) {
  if (InitSweepPools(count + 2) != 0) return kNilHandleCode;
  double range = 0.0;
  int32_t filled = 0;
  if (FillModelSweepPoints(entries, count, edgeBase, vertBase, getEdge, getVert, normal, &range, &filled) != 0) {
    return kNilHandleCode;
  }
  if (filled < 3) return kSweepTooFewPoints;
  return SweepPolygon(true, gOrder, filled, range);
}

}  // namespace

int32_t DecomposeModelPgon(int32_t bodyInd, int32_t pgonInd, bool primary, DynArr* out) {
  FreeDynArr(out);
  if (InitDynArr(out, 30, sizeof(int32_t)) != 0) return kNilHandleCode;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(out, 0)) = 0;
  ModelBody* body;
  ModelPgon* pgon;
  if (primary) {
    GetBody(&body, bodyInd);
  } else {
    GetCurBody(&body, bodyInd);
  }
  ModelBody b = *body;
  if (IsUndecomposedKind(b.type)) return kSweepConvex;
  if (primary) {
    GetPgon(&pgon, pgonInd);
  } else {
    GetCurPgon(&pgon, pgonInd);
  }
  ModelPgon pg = *pgon;
  int32_t count = pg.pedgLast - pg.pedgFirst + 1;
  if (count < 1) return kSweepTooFewPoints;
  auto* entries = reinterpret_cast<int32_t*>(NewBlock(count * static_cast<int32_t>(sizeof(int32_t))));
  if (entries == nullptr) {
    FreeDynArr(out);
    return kNilHandleCode;
  }
  for (int32_t i = 0; i < count; i++) {
    int32_t* pe;
    if (primary) {
      GetPedg(&pe, b.pedgFirst + pg.pedgFirst + i);
    } else {
      GetCurPedg(&pe, b.pedgFirst + pg.pedgFirst + i);
    }
    entries[i] = *pe;
  }
  GetEdgeProc getEdge = primary ? GetEdge : GetCurEdge;
  GetVertProc getVert = primary ? GetVert : GetCurVert;
  Coord3D normal{0, 0, 0};
  if (pg.ivect != 0) {
    ModelVect* nv;
    int32_t vi = b.vectFirst - 1 + (pg.ivect < 0 ? -pg.ivect : pg.ivect);
    if (primary) {
      GetVect(&nv, vi);
    } else {
      GetCurVect(&nv, vi);
    }
    normal = Coord3D{nv->x, nv->y, nv->z};
    if (pg.ivect < 0) normal = Coord3D{-normal.x, -normal.y, -normal.z};
  } else {
    // A polygon without a normal of its own is seen from the side its outline turns about.
    normal = OutlineNormal(entries, count, b.edgeFirst - 1, b.vertFirst, getEdge, getVert);
  }
  int32_t r = kNilHandleCode;
  if (normal.x != 0.0 || normal.y != 0.0 || normal.z != 0.0) {
    DynArr saved = gOut;
    gOut = *out;
    r = SweepEntries(entries, count, b.edgeFirst - 1, b.vertFirst, getEdge, getVert, &normal);
    *out = gOut;
    gOut = saved;
    FreeSweepPools();
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(entries));
  if (out->hdl != nullptr) TrimDynArr(out);
  return r;
}

int32_t DecomposeEdgeList(const int32_t* edges, int32_t count, int32_t edgeBase, int32_t vertBase,
                          GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal, DynArr* out) {
  FreeDynArr(out);
  DynArr list{};
  if (InitDynArr(&list, 30, sizeof(int32_t)) != 0) return kNilHandleCode;
  *reinterpret_cast<int32_t*>(DynArrItemPtr(&list, 0)) = 0;
  DynArr saved = gOut;
  gOut = list;
  int32_t r = SweepEntries(edges, count, edgeBase, vertBase, getEdge, getVert, normal);
  list = gOut;
  gOut = saved;
  FreeSweepPools();
  if (r == kSweepTriangles) {
    TrimDynArr(&list);
    *out = list;
  } else {
    FreeDynArr(&list);
  }
  return r;
}
