/*
 * Finds the elements that join end to end from one starting element and turns them into a single
 * list of points. A search grows a tree of nodes by comparing a node's free end with both ends of
 * the candidates; a second pass follows the tree's links and appends the points piece by piece.
 * Nodes refer to one another by 1-based numbers, not pointers, because growing the handle may move
 * them. A trace searches from the clicked element's end first and, if no loop closes there, again
 * from its begin. The last point and the leaving direction pass from piece to piece, so pieces
 * must be appended in chain order.
 */
#include "tools/chain_trace.h"

#include <cmath>
#include <cstring>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/points_boxes.h"
#include "database/heap_blocks.h"
#include "platform/toolbox/memory.h"
#include "tools/elem_contour.h"
#include "walls/wall2_outline.h"

namespace {

constexpr int32_t kFirstNodes = 2;
// Once its 2 nodes are full the handle grows to 12, then 22, and so on.
constexpr int32_t kGrowNodes = 10;

// The candidate tables in the order of the scan, with the chain kinds of their sides.
struct ChainTable {
  ElemTypeCode type;
  // A table with one kind leaves the second entry 0; kindCount keeps the scan from using it.
  int16_t kinds[2];
  int kindCount;
};
// The order affects the numbering: of the new elements met at one point, lines are added first and
// Wall2 faces last, so the newest child comes from the latest table that matched.
constexpr ChainTable kChainTables[] = {
    {kLineType, {kChainLine, 0}, 1},
    {kArcType, {kChainArc, 0}, 1},
    {kSplineType, {kChainSpline, 0}, 1},
    {kWallType, {kChainWallSide1, kChainWallSide2}, 2},
    {kWall2Type, {kChainWall2Face1, kChainWall2Face2}, 2},
};

// The cast relies on the ElemHead standing at the start of T. A record counts as live when its
// state is above 0.
template <typename T>
const T* LiveRec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

bool OnCurrentPlan(const ElemHead* h) {
  return h->story == GetCurStory() && (GetLayerFlags(h->layer) & kLayerHidden) == 0;
}

// Counts the nodes that fit into the handle, including cleared ones beyond the list's current
// count.
int32_t NodeCapacity(tb::Handle nodes) {
  if (nodes == nullptr || *nodes == nullptr) return 0;
  return static_cast<int32_t>(tb::GetHandleSize(nodes) / static_cast<tb::Size>(sizeof(ChainNode)));
}

// The end at which a node's element was entered and its free end, in its direction of travel.
bool NodeEnds(const ChainNode& n, Coord* start, Coord* freeEnd) {
  return ElemEndPoints(n.kind, n.index, n.flags, start, freeEnd);
}

bool IsChildOf(tb::Handle nodes, int32_t count, int32_t parent, int32_t child) {
  const ChainNode* c = ChainNodeAt(nodes, child);
  return c != nullptr && child <= count && c->parent == parent;
}

// One candidate met at the free end of node a: 0 go on, 1 a loop back to node 1 was closed,
// -1 memory failed.
int32_t LinkChainNode(tb::Handle nodes, int32_t* count, int32_t a, int16_t kind, int32_t index,
                      int16_t endFlags) {
  // An element gets at most one node per list. Meeting it again adds nothing and can only set loop
  // marks, which keeps the tree finite.
  const int32_t found = FindChainNode(nodes, *count, kind, index);
  if (found == 0) return AddChainNode(nodes, count, a, kind, index, endFlags) ? 0 : -1;
  ChainNode* f = ChainNodeAt(nodes, found);
  // Reached at its other end: the two meet where it was entered, a branching and no loop.
  if ((f->flags & kChainEndMask) != endFlags || IsChildOf(nodes, *count, a, found)) return 0;
  // No node is added on this path, so f and an stay valid together.
  ChainNode* an = ChainNodeAt(nodes, a);
  an->loopTarget = found;
  an->flags |= kChainLoopLink;
  if (found == 1) return 1;
  f->flags |= kChainClosesLoop;
  return 0;
}

}  // namespace

bool ElemEndPoints(int16_t kind, int32_t index, int16_t endFlags, Coord* start, Coord* end) {
  const ElemHead* h = nullptr;
  Coord beg{}, fin{};
  switch (kind) {
    case kChainLine: {
      const Line* l = LiveRec<Line>(kLineType, index);
      if (l == nullptr) return false;
      h = &l->head;
      beg = l->beg;
      fin = l->end;
      break;
    }
    case kChainArc: {
      const Arc* a = LiveRec<Arc>(kArcType, index);
      if (a == nullptr) return false;
      h = &a->head;
      beg = a->beg;
      fin = a->end;
      break;
    }
    case kChainSpline: {
      const Spline* sp = LiveRec<Spline>(kSplineType, index);
      if (sp == nullptr || sp->bytes104[0] != 0) return false;  // a closed spline has no ends
      h = &sp->head;
      const Coord* pts = GetBezierMemoCoords(sp->bezier);
      const int32_t n = GetBezierMemoNum(sp->bezier);
      // Fewer than two points give no separate begin and end to join at.
      if (pts == nullptr || n < 2) return false;
      std::memcpy(&beg, pts, sizeof beg);
      std::memcpy(&fin, pts + (n - 1), sizeof fin);
      break;
    }
    case kChainWallSide1:
    case kChainWallSide2: {
      const Wall* w = LiveRec<Wall>(kWallType, index);
      if (w == nullptr) return false;
      h = &w->head;
      const bool side1 = kind == kChainWallSide1;
      if (!WallCornerPoint(index, side1 ? 1 : 4, &beg) || !WallCornerPoint(index, side1 ? 2 : 3, &fin)) return false;
      break;
    }
    case kChainWall2Face1:
    case kChainWall2Face2: {
      const Wall2* w = LiveRec<Wall2>(kWall2Type, index);
      if (w == nullptr || w->outlineKind > 1) return false;
      h = &w->head;
      Wall2Poly poly;
      // Outline points 1 to 4 are read below, so a shorter outline is refused.
      if (!ReadWall2Poly(w->baseOutline, &poly) || poly.n() < 4) return false;
      const bool face1 = kind == kChainWall2Face1;
      beg = poly.pts[face1 ? 1 : 4];
      fin = poly.pts[face1 ? 2 : 3];
      break;
    }
    default: return false;
  }
  // One test for all kinds, made before the results are stored: start and end stay untouched when
  // the function returns false.
  if (!OnCurrentPlan(h)) return false;
  // Only the two end bits count, so a node's full flags can be passed. A line from (0,0) to (5,0)
  // with kChainBackward gives start (5,0) and end (0,0); flags 0x12 still mean forwards.
  const bool backward = (endFlags & kChainEndMask) == kChainBackward;
  *start = backward ? fin : beg;
  *end = backward ? beg : fin;
  return true;
}

tb::Handle NewChainNodes() {
  return tb::NewHandleClear(static_cast<tb::Size>(kFirstNodes * sizeof(ChainNode)));
}

ChainNode* ChainNodeAt(tb::Handle nodes, int32_t n) {
  // The limit is the room in the handle, not the number of nodes in use, so callers compare n with
  // their count themselves. The pointer holds only until the handle is resized.
  if (n < 1 || n > NodeCapacity(nodes)) return nullptr;
  return reinterpret_cast<ChainNode*>(*nodes) + (n - 1);
}

bool AddChainNode(tb::Handle nodes, int32_t* count, int32_t parent, int16_t kind, int32_t index,
                  int16_t endFlags) {
  const int32_t cap = NodeCapacity(nodes);
  if (nodes == nullptr || *count < 0 || *count > cap) return false;
  if (*count == cap) {
    const tb::Size oldSize = tb::GetHandleSize(nodes);
    const tb::Size grow = static_cast<tb::Size>(kGrowNodes * sizeof(ChainNode));
    tb::SetHandleSize(nodes, oldSize + grow);
    // After a failed grow *count is unchanged and the nodes already in the list remain usable.
    if (tb::MemError() != 0 || tb::GetHandleSize(nodes) != oldSize + grow) return false;
    std::memset(*nodes + oldSize, 0, static_cast<size_t>(grow));
  }
  const int32_t n = *count + 1;
  // Fetched after the resize, since the block may have moved. The new node starts as its own next
  // sibling, a ring of one.
  ChainNode* node = ChainNodeAt(nodes, n);
  *node = ChainNode{parent, n, 0, kind, index, static_cast<int16_t>(endFlags & kChainEndMask), 0};
  // Only a lower-numbered node is accepted as parent, so parent links lead to ever smaller
  // numbers. With any other parent value the node becomes a root.
  if (ChainNode* p = (parent >= 1 && parent < n) ? ChainNodeAt(nodes, parent) : nullptr) {
    ChainNode* newest = p->newestChild >= 1 && p->newestChild < n ? ChainNodeAt(nodes, p->newestChild) : nullptr;
    if (newest != nullptr) {
      // The newest child's successor is the oldest one. With children 2 and 3 the ring is 2, 3, 2;
      // adding 4 makes 4 point to 2 and 3 point to 4, giving 2, 3, 4, 2.
      node->nextSibling = newest->nextSibling;
      newest->nextSibling = n;
    }
    p->newestChild = n;
  } else {
    node->parent = 0;
  }
  *count = n;
  return true;
}

// Kind and index must both match: the two sides of one wall share an index but are separate nodes.
int32_t FindChainNode(tb::Handle nodes, int32_t count, int16_t kind, int32_t index) {
  const int32_t last = count < NodeCapacity(nodes) ? count : NodeCapacity(nodes);
  for (int32_t n = 1; n <= last; ++n) {
    const ChainNode* node = ChainNodeAt(nodes, n);
    if (node->kind == kind && node->index == index) return n;
  }
  return 0;
}

int32_t ExpandChainNode(tb::Handle nodes, int32_t* count, int32_t a) {
  const ChainNode* an = ChainNodeAt(nodes, a);
  if (an == nullptr || a > *count) return 0;
  // A copy, because adding a child may resize the handle and leave the pointer an invalid.
  const ChainNode self = *an;
  Coord p{}, start{};
  int32_t result = 0;
  if (NodeEnds(self, &start, &p)) {
    for (const ChainTable& t : kChainTables) {
      // Skips the element itself and, for walls, its opposite side too, so a chain does not turn
      // from one side of a wall straight onto the other. With a single kind both comparisons use
      // the same entry.
      const bool ownTable = t.kinds[0] == self.kind || t.kinds[t.kindCount - 1] == self.kind;
      const int32_t n = GetElemCount(t.type, nullptr, false);
      for (int32_t i = 1; i <= n && result == 0; ++i) {
        if (ownTable && i == self.index) continue;
        for (int k = 0; k < t.kindCount && result == 0; ++k) {
          const int16_t kind = t.kinds[k];
          Coord beg{}, end{};
          if (!ElemEndPoints(kind, i, kChainForward, &beg, &end)) continue;
          // A second line over the same two points would only make a loop of two.
          if (self.kind == kChainLine && kind == kChainLine &&
              ((EqualCoord(&beg, &p) && EqualCoord(&end, &start)) ||
               (EqualCoord(&end, &p) && EqualCoord(&beg, &start))))
            continue;
          // Both ends are tested. An element whose two ends both lie at p is added forwards by the
          // first call; the second finds it entered at the other end and leaves it alone.
          if (EqualCoord(&beg, &p)) result = LinkChainNode(nodes, count, a, kind, i, kChainForward);
          if (result == 0 && EqualCoord(&end, &p)) result = LinkChainNode(nodes, count, a, kind, i, kChainBackward);
        }
      }
      if (result != 0) break;
    }
  }
  // Looked up again because the handle may have moved. The mark is also set when the node's ends
  // could not be read, so the search does not pick it again.
  if (ChainNode* node = ChainNodeAt(nodes, a)) node->flags |= kChainExpanded;
  return result;
}

bool AppendElemPoints(int16_t kind, int32_t index, int16_t endFlags, std::vector<Coord>* points,
                      Coord* dir, int32_t* count) {
  Coord centre{}, from{}, to{};
  bool curved = false;
  double sweep = 0.0;
  if (!ElemArcData(kind, index, endFlags, &centre, &from, &to, &curved, &sweep)) return false;
  // The piece is refused before any of its points are added if it does not start where the list
  // ends.
  if (!points->empty() && !EqualCoord(&points->back(), &from)) return false;
  if (kind == kChainSpline) {
    if (SplinePoints(index, (endFlags & kChainEndMask) == kChainBackward, points, nullptr, dir) < 0) return false;
  } else if (curved) {
    const ContourArc arc{1, 2, centre, from, to, sweep, *dir};
    if (ArcToPoints(points, arc, nullptr, dir) < 0) return false;
  } else {
    // A straight piece passes on no direction, so a curve after it receives a zero dir.
    if (AppendSegPoints(points, LineSeg{from, to}) == 0) return false;
    *dir = Coord{0.0, 0.0};
  }
  *count = static_cast<int32_t>(points->size());
  return true;
}

bool WriteChainBack(tb::Handle nodes, int32_t count, int32_t from, std::vector<Coord>* points, Coord* dir) {
  int32_t n = from;
  int32_t written = 0;
  // Every node is passed at most once: more steps mean the parent links run in a circle.
  for (int32_t steps = 0; steps < count; ++steps) {
    // A parent of 0 reached before node 1 gives null here and ends the walk as a failure.
    const ChainNode* node = n <= count ? ChainNodeAt(nodes, n) : nullptr;
    if (node == nullptr) return false;
    // Walking from child to parent passes the elements against their travel. For nodes 1, 2, 3 in
    // a row and from = 3, the points run from the free end of 3 to the point where node 1 was
    // entered.
    const int16_t reversed = (node->flags & kChainEndMask) == kChainBackward ? kChainForward : kChainBackward;
    if (!AppendElemPoints(node->kind, node->index, reversed, points, dir, &written)) return false;
    if (n == 1) return true;
    n = node->parent;
  }
  return false;
}

namespace {

// A node handle that is disposed of when it goes.
class NodeList {
 public:
  NodeList() : h_(NewChainNodes()) {}
  ~NodeList() {
    if (h_ != nullptr) tb::DisposeHandle(h_);
  }
  // Copying is barred because two owners would dispose of the same handle.
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  tb::Handle h() const { return h_; }
  int32_t count = 0;

 private:
  tb::Handle h_;
};

enum class SearchEnd { kAllExpanded, kClosed, kFailed, kBudget };

// Expands nodes from node 1 (already in the list) until a loop closes back on node 1, every node is
// expanded, memory fails or the budget of expansions runs out. *loopEnd receives the closing node.
SearchEnd Search(NodeList* list, int64_t budget, int32_t* loopEnd) {
  int32_t cur = 1;
  // Nodes never lose their expanded mark, so scan only moves forward and need not restart at 1.
  int32_t scan = 1;
  int64_t expansions = 0;
  for (;;) {
    const int32_t r = ExpandChainNode(list->h(), &list->count, cur);
    ++expansions;
    if (r < 0) return SearchEnd::kFailed;
    if (r > 0) {
      *loopEnd = cur;
      return SearchEnd::kClosed;
    }
    const ChainNode* c = ChainNodeAt(list->h(), cur);
    const ChainNode* child = c->newestChild >= 1 && c->newestChild <= list->count
                                 ? ChainNodeAt(list->h(), c->newestChild)
                                 : nullptr;
    // A node without siblings is followed straight into its newest child; otherwise the lowest
    // unexpanded node is next. If node 1 has children 2 and 3, node 3 is expanded first, then, as
    // it has a sibling, the scan picks 2.
    if (c->nextSibling == cur && child != nullptr && (child->flags & kChainExpanded) == 0) {
      cur = c->newestChild;
    } else {
      while (scan <= list->count && (ChainNodeAt(list->h(), scan)->flags & kChainExpanded) != 0) ++scan;
      if (scan > list->count) return SearchEnd::kAllExpanded;
      cur = scan;
    }
    // Tested after the check for a finished list, so a search that completes on its last permitted
    // expansion still counts as complete.
    if (expansions >= budget) return SearchEnd::kBudget;
  }
}

bool StartList(NodeList* list, int16_t kind, int32_t index, int16_t endFlags) {
  return list->h() != nullptr && AddChainNode(list->h(), &list->count, 0, kind, index, endFlags);
}

// The newest child of n when it is n's only child and carries no loop marks; 0 otherwise.
int32_t OnlyPlainChild(const NodeList& list, int32_t n, bool plainOnly) {
  const ChainNode* node = ChainNodeAt(list.h(), n);
  const int32_t c = node->newestChild;
  // With plainOnly false the newest child is returned even if it has siblings or loop marks. A
  // child whose next sibling is itself is the only one.
  if (c < 1 || c > list.count || c == n) return 0;
  const ChainNode* child = ChainNodeAt(list.h(), c);
  if (plainOnly && (child->nextSibling != c || (child->flags & (kChainClosesLoop | kChainLoopLink)) != 0)) return 0;
  return c;
}

}  // namespace

int32_t TraceChain(std::vector<Coord>* points, bool closedOnly, int16_t hitKind, int32_t index) {
  points->clear();
  Coord beg{}, end{};
  if (!ElemEndPoints(hitKind, index, kChainForward, &beg, &end)) return 0;
  int64_t n = 0;
  for (const ChainTable& t : kChainTables) n += GetElemCount(t.type, nullptr, false);
  // With 4 records in the tables this allows 10 expansions; with a single record it allows 1,
  // which is enough to find that nothing joins it.
  const int64_t budget = n * (n + 1) / 2;

  Coord dir{};
  NodeList first;
  if (!StartList(&first, hitKind, index, kChainForward)) return 0;
  int32_t loopEnd = 0;
  const SearchEnd e1 = Search(&first, budget, &loopEnd);
  if (e1 == SearchEnd::kFailed || e1 == SearchEnd::kBudget) return 0;
  if (e1 == SearchEnd::kClosed) {
    // The closing node's free end is node 1's begin, where the walk also finishes, so the first
    // and last points coincide. A square of four lines gives 5 points.
    if (!WriteChainBack(first.h(), first.count, loopEnd, points, &dir)) {
      points->clear();
      return 0;
    }
  } else {
    // The first part: from the far end of the run back to the clicked element.
    int32_t from = first.count;
    if (!closedOnly) {
      from = 1;
      for (int32_t steps = 0, c; steps < first.count && (c = OnlyPlainChild(first, from, true)) != 0; ++steps)
        from = c;
    }
    const ChainNode firstEnd = *ChainNodeAt(first.h(), from);
    // This part ends at the clicked element's begin, exactly where the second search sets out.
    if (!WriteChainBack(first.h(), first.count, from, points, &dir)) {
      points->clear();
      return 0;
    }
    // The second part: from the clicked element's begin the other way.
    NodeList second;
    if (!StartList(&second, hitKind, index, kChainBackward)) {
      points->clear();
      return 0;
    }
    const SearchEnd e2 = Search(&second, budget, &loopEnd);
    if (e2 == SearchEnd::kFailed || e2 == SearchEnd::kBudget) {
      points->clear();
      return 0;
    }
    int32_t cur = 1;
    int32_t written = 0;
    // Starts with the child of node 1, as the clicked element is already written. These nodes are
    // appended in their own direction of travel, and dir carries over from the first part.
    for (int32_t steps = 0, c; steps < second.count && (c = OnlyPlainChild(second, cur, !closedOnly)) != 0;
         ++steps) {
      const ChainNode* node = ChainNodeAt(second.h(), c);
      // The run has come round to the element the first part began with; appending it would put
      // its points in twice.
      if (!closedOnly && node->kind == firstEnd.kind && node->index == firstEnd.index) break;
      // Unlike a failure in the first part, a piece that cannot be added here ends the chain and
      // keeps what was traced.
      if (!AppendElemPoints(node->kind, node->index, node->flags, points, &dir, &written)) break;
      cur = c;
    }
  }
  if (closedOnly) {
    // The square's 5 points become 4 here.
    if (points->size() >= 2 && EqualCoord(&points->front(), &points->back())) points->pop_back();
    if (points->size() < 2) points->clear();
  }
  return static_cast<int32_t>(points->size());
}
