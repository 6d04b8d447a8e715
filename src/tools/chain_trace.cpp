#include "tools/chain_trace.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kFirstNodes = 2;
constexpr int32_t kGrowNodes = 10;
constexpr int kArcStepsPerCircle = 36;  // chords per full circle when an arc is divided

template <typename T>
const T* LiveRec(ElemTypeCode type, int32_t index) {
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return nullptr;
  const ElemHead* h = GetElemRec(type, index);
  return h != nullptr && h->state > 0 ? reinterpret_cast<const T*>(h) : nullptr;
}

bool OnCurrentPlan(const ElemHead* h) {
  return h->story == GetCurStory() && (GetLayerFlags(h->layer) & kLayerHidden) == 0;
}

int32_t NodeCapacity(tb::Handle nodes) {
  if (nodes == nullptr || *nodes == nullptr) return 0;
  return static_cast<int32_t>(tb::GetHandleSize(nodes) / static_cast<tb::Size>(sizeof(ChainNode)));
}

// The free end of a node's element: its end when run forwards, its begin when run backwards.
bool FreeEnd(const ChainNode& n, Coord* at) {
  Coord beg{}, end{};
  if (!ElemEndPoints(n.kind, n.index, &beg, &end)) return false;
  *at = (n.flags & kChainEndMask) == kChainBackward ? beg : end;
  return true;
}
bool StartEnd(const ChainNode& n, Coord* at) {
  Coord beg{}, end{};
  if (!ElemEndPoints(n.kind, n.index, &beg, &end)) return false;
  *at = (n.flags & kChainEndMask) == kChainBackward ? end : beg;
  return true;
}

bool IsChildOf(tb::Handle nodes, int32_t count, int32_t parent, int32_t child) {
  const ChainNode* c = ChainNodeAt(nodes, child);
  return c != nullptr && child <= count && c->parent == parent;
}

// One candidate met at the free end of node a: 0 go on, 1 a loop back to node 1 was closed,
// -1 memory failed.
int32_t LinkChainNode(tb::Handle nodes, int32_t* count, int32_t a, int16_t kind, int32_t index,
                      int16_t endFlags) {
  const int32_t found = FindChainNode(nodes, *count, kind, index);
  if (found == 0) return AddChainNode(nodes, count, a, kind, index, endFlags) ? 0 : -1;
  ChainNode* f = ChainNodeAt(nodes, found);
  // Reached at its other end: the two meet where it was entered, a branching and no loop.
  if ((f->flags & kChainEndMask) != endFlags || IsChildOf(nodes, *count, a, found)) return 0;
  ChainNode* an = ChainNodeAt(nodes, a);
  an->loopTarget = found;
  an->flags |= kChainLoopLink;
  if (found == 1) return 1;
  f->flags |= kChainClosesLoop;
  return 0;
}

// Appends an arc's chords from `from` to `to` about the centre, sweeping `sweep` radians (signed).
void AppendArcChords(std::vector<Coord>* points, Coord centre, double radius, double fromAng, double sweep,
                     Coord to, Coord* dir) {
  int steps = static_cast<int>(std::ceil(std::fabs(sweep) / (2.0 * std::numbers::pi / kArcStepsPerCircle)));
  if (steps < 2) steps = 2;
  for (int i = 1; i < steps; ++i) {
    const double ang = fromAng + sweep * i / steps;
    points->push_back({centre.x + radius * std::cos(ang), centre.y + radius * std::sin(ang)});
  }
  const Coord last = points->back();
  points->push_back(to);
  Coord d{};
  DiffCoord(&d, &to, &last);
  NormCoord(dir, &d);
}

}  // namespace

bool ElemEndPoints(int16_t kind, int32_t index, Coord* beg, Coord* end) {
  const ElemHead* h = nullptr;
  if (kind == kChainLine) {
    const Line* l = LiveRec<Line>(kLineType, index);
    if (l == nullptr) return false;
    h = &l->head;
    *beg = l->beg;
    *end = l->end;
  } else if (kind == kChainArc) {
    const Arc* a = LiveRec<Arc>(kArcType, index);
    if (a == nullptr) return false;
    h = &a->head;
    *beg = a->beg;
    *end = a->end;
  } else {
    return false;
  }
  return OnCurrentPlan(h);
}

tb::Handle NewChainNodes() {
  return tb::NewHandleClear(static_cast<tb::Size>(kFirstNodes * sizeof(ChainNode)));
}

ChainNode* ChainNodeAt(tb::Handle nodes, int32_t n) {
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
    if (tb::MemError() != 0 || tb::GetHandleSize(nodes) != oldSize + grow) return false;
    std::memset(*nodes + oldSize, 0, static_cast<size_t>(grow));
  }
  const int32_t n = *count + 1;
  ChainNode* node = ChainNodeAt(nodes, n);
  *node = ChainNode{parent, n, 0, kind, index, static_cast<int16_t>(endFlags & kChainEndMask), 0};
  if (ChainNode* p = (parent >= 1 && parent < n) ? ChainNodeAt(nodes, parent) : nullptr) {
    ChainNode* newest = p->newestChild >= 1 && p->newestChild < n ? ChainNodeAt(nodes, p->newestChild) : nullptr;
    if (newest != nullptr) {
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
  const ChainNode self = *an;
  Coord p{}, start{};
  int32_t result = 0;
  if (FreeEnd(self, &p) && StartEnd(self, &start)) {
    struct Table {
      int16_t kind;
      ElemTypeCode type;
    };
    constexpr Table kTables[] = {{kChainLine, kLineType}, {kChainArc, kArcType}};
    for (const Table& t : kTables) {
      const int32_t n = GetElemCount(t.type, nullptr, false);
      for (int32_t i = 1; i <= n && result == 0; ++i) {
        if (t.kind == self.kind && i == self.index) continue;
        Coord beg{}, end{};
        if (!ElemEndPoints(t.kind, i, &beg, &end)) continue;
        // A second line over the same two points would only make a loop of two.
        if (self.kind == kChainLine && t.kind == kChainLine &&
            ((EqualCoord(&beg, &p) && EqualCoord(&end, &start)) ||
             (EqualCoord(&end, &p) && EqualCoord(&beg, &start))))
          continue;
        if (EqualCoord(&beg, &p)) result = LinkChainNode(nodes, count, a, t.kind, i, kChainForward);
        if (result == 0 && EqualCoord(&end, &p)) result = LinkChainNode(nodes, count, a, t.kind, i, kChainBackward);
      }
      if (result != 0) break;
    }
  }
  if (ChainNode* node = ChainNodeAt(nodes, a)) node->flags |= kChainExpanded;
  return result;
}

bool AppendElemPoints(int16_t kind, int32_t index, int16_t endFlags, std::vector<Coord>* points,
                      Coord* dir, int32_t* count) {
  Coord beg{}, end{};
  if (!ElemEndPoints(kind, index, &beg, &end)) return false;
  const bool backward = (endFlags & kChainEndMask) == kChainBackward;
  const Coord from = backward ? end : beg;
  const Coord to = backward ? beg : end;
  if (points->empty()) {
    points->push_back(from);
  } else if (!EqualCoord(&points->back(), &from)) {
    return false;
  }
  if (kind == kChainArc) {
    const Arc* a = LiveRec<Arc>(kArcType, index);
    // Arcs run counter-clockwise from their begin angle to their end angle.
    double sweep = std::remainder(a->endAng - a->begAng, 2.0 * std::numbers::pi);
    if (sweep <= 0.0) sweep += 2.0 * std::numbers::pi;
    const double radius = std::fabs(a->radius);
    AppendArcChords(points, a->centre, radius, backward ? a->endAng : a->begAng, backward ? -sweep : sweep, to,
                    dir);
  } else {
    points->push_back(to);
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
    const ChainNode* node = n <= count ? ChainNodeAt(nodes, n) : nullptr;
    if (node == nullptr) return false;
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
    if (c->nextSibling == cur && child != nullptr && (child->flags & kChainExpanded) == 0) {
      cur = c->newestChild;
    } else {
      while (scan <= list->count && (ChainNodeAt(list->h(), scan)->flags & kChainExpanded) != 0) ++scan;
      if (scan > list->count) return SearchEnd::kAllExpanded;
      cur = scan;
    }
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
  if (c < 1 || c > list.count || c == n) return 0;
  const ChainNode* child = ChainNodeAt(list.h(), c);
  if (plainOnly && (child->nextSibling != c || (child->flags & (kChainClosesLoop | kChainLoopLink)) != 0)) return 0;
  return c;
}

}  // namespace

int32_t TraceChain(std::vector<Coord>* points, bool closedOnly, int16_t hitKind, int32_t index) {
  points->clear();
  Coord beg{}, end{};
  if (!ElemEndPoints(hitKind, index, &beg, &end)) return 0;
  int64_t n = 0;
  for (ElemTypeCode t : {kLineType, kArcType}) n += GetElemCount(t, nullptr, false);
  const int64_t budget = n * (n + 1) / 2;

  Coord dir{};
  NodeList first;
  if (!StartList(&first, hitKind, index, kChainForward)) return 0;
  int32_t loopEnd = 0;
  const SearchEnd e1 = Search(&first, budget, &loopEnd);
  if (e1 == SearchEnd::kFailed || e1 == SearchEnd::kBudget) return 0;
  if (e1 == SearchEnd::kClosed) {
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
    for (int32_t steps = 0, c; steps < second.count && (c = OnlyPlainChild(second, cur, !closedOnly)) != 0;
         ++steps) {
      const ChainNode* node = ChainNodeAt(second.h(), c);
      if (!closedOnly && node->kind == firstEnd.kind && node->index == firstEnd.index) break;
      if (!AppendElemPoints(node->kind, node->index, node->flags, points, &dir, &written)) break;
      cur = c;
    }
  }
  if (closedOnly) {
    if (points->size() >= 2 && EqualCoord(&points->front(), &points->back())) points->pop_back();
    if (points->size() < 2) points->clear();
  }
  return static_cast<int32_t>(points->size());
}
