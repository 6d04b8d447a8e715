#include "geom/cut_chains.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/memory_blocks.h"
#include "base/report_lines.h"

namespace {

constexpr double kKeptSlack = 0.00001;
constexpr double kCrossTol = 1e-10;

// Error item 2 of the numbered error texts, with the number that says where the chains went wrong.
void ReportChainError(int32_t number) { ReportError(2, number); }

int CompareTol(double a, double b) {
  if (a < b - kCrossTol) return -1;
  if (a > b + kCrossTol) return 1;
  return 0;
}

}  // namespace

void PreclassifyBox2D(int32_t n, const double* lines, const Box* box, uint8_t* allOut, uint8_t* allIn) {
  *allOut = 0;
  *allIn = 1;
  const Coord corners[4] = {{box->xMin, box->yMin}, {box->xMax, box->yMin},
                            {box->xMax, box->yMax}, {box->xMin, box->yMax}};
  for (int32_t i = 0; i < n; i++) {
    const double a = lines[3 * i], b = lines[3 * i + 1], c = lines[3 * i + 2];
    int kept = 0;
    for (const Coord& p : corners) {
      if (a * p.x + b * p.y - c < kKeptSlack) kept++;
    }
    if (kept < 4) *allIn = 0;
    if (kept == 0) *allOut = 1;
    if (*allIn == 0 && *allOut == 1) return;
  }
}

bool NeedsCutRepair2D(int32_t count, const int32_t* links, int32_t* nExits, int32_t* nEnds) {
  *nExits = 0;
  *nEnds = 0;
  for (int32_t i = 1; i <= count; i++) {
    if (links[i] < 0) (*nExits)++;
    if (links[i] == 0) (*nEnds)++;
  }
  return count > 3 && *nExits > 1;
}

int ComparePt2DX(const Coord* a, const Coord* b) { return CompareTol(a->x, b->x); }
int ComparePt2DY(const Coord* a, const Coord* b) { return CompareTol(a->y, b->y); }

int SortCrossX(const void* a, const void* b) {
  auto* p = static_cast<const CutCrossing*>(a);
  auto* q = static_cast<const CutCrossing*>(b);
  int c = CompareTol(p->pt.x, q->pt.x);
  return c != 0 ? c : (p->pos > q->pos) - (p->pos < q->pos);
}

int SortCrossY(const void* a, const void* b) {
  auto* p = static_cast<const CutCrossing*>(a);
  auto* q = static_cast<const CutCrossing*>(b);
  int c = CompareTol(p->pt.y, q->pt.y);
  return c != 0 ? c : (p->pos > q->pos) - (p->pos < q->pos);
}

namespace {

int CompareSegs(const CutSegment2D* p, const CutSegment2D* q, int (*pt)(const Coord*, const Coord*)) {
  int c = pt(&p->first, &q->first);
  if (c != 0) return c;
  c = pt(&q->second, &p->second);
  if (c != 0) return c;
  return (p->entry < q->entry) - (p->entry > q->entry);
}

}  // namespace

int CompareCutSeg2DX(const void* a, const void* b) {
  return CompareSegs(static_cast<const CutSegment2D*>(a), static_cast<const CutSegment2D*>(b), ComparePt2DX);
}

int CompareCutSeg2DY(const void* a, const void* b) {
  return CompareSegs(static_cast<const CutSegment2D*>(a), static_cast<const CutSegment2D*>(b), ComparePt2DY);
}

int16_t SwapCutLinks2D(int32_t n, const int32_t* list, int32_t* succ, int32_t posA, int32_t posB) {
  if (posA < 1 || posA > n || posB < 1 || posB > n || list[posA] >= 0 || list[posB] >= 0) {
    ReportError(1, 134);
    return -1;
  }
  const int32_t t = succ[posA];
  succ[posA] = succ[posB];
  succ[posB] = t;
  return 0;
}

namespace {

// Pairs the sorted crossings two by two, each pair holding one exit and one entry, the exit first
// when exitFirst is set. Inside a run of coinciding crossings the kinds may be reordered to make the
// pairs fit. Returns the number of pairs that could not be made.
int32_t PairCrossings(CutCrossing* xs, int32_t n, bool exitFirst, CrossCompareProc compare,
                      int32_t* partner) {
  int32_t bad = 0;
  for (int32_t i = 0; i < n; i++) {
    int32_t want = ((i % 2 == 0) == exitFirst) ? 1 : 0;
    if (xs[i].exit != want) {
      for (int32_t k = i + 1; k < n && compare(&xs[k].pt, &xs[i].pt) == 0; k++) {
        if (xs[k].exit == want) {
          CutCrossing t = xs[i];
          xs[i] = xs[k];
          xs[k] = t;
          break;
        }
      }
      if (xs[i].exit != want) bad++;
    }
  }
  if (n % 2 != 0) bad++;
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const CutCrossing& ex = xs[i].exit ? xs[i] : xs[i + 1];
    const CutCrossing& en = xs[i].exit ? xs[i + 1] : xs[i];
    if (ex.exit == 1 && en.exit == 0) partner[ex.pos] = en.pos;
  }
  return bad;
}

}  // namespace

int16_t RepairConcaveCut2D(int32_t capacity, int32_t* count, int32_t** links, const Coord* points,
                      int32_t nExits, int32_t /*nEnds*/, uint8_t* flag, CrossCompareProc compare,
                      CrossSortProc sortCompare, CrossSortProc segCompare) {
  const int32_t n = *count;
  int32_t* list = *links;
  if (n < 1 || nExits < 1) return 0;
  if (capacity < n + 2) return kNilHandleCode;

  // Successor of every list position within its chain (the chains are closed implicitly).
  const int32_t bytes = (n + 2) * static_cast<int32_t>(sizeof(int32_t));
  auto* succ = reinterpret_cast<int32_t*>(NewBlock(bytes));
  auto* pairSucc = reinterpret_cast<int32_t*>(NewBlock(bytes));
  auto* seen = reinterpret_cast<uint8_t*>(NewBlockClear(n + 2));
  auto* xs = reinterpret_cast<CutCrossing*>(NewBlock((2 * nExits + 2) * static_cast<int32_t>(sizeof(CutCrossing))));
  auto* segs = reinterpret_cast<CutSegment2D*>(NewBlock((nExits + 1) * static_cast<int32_t>(sizeof(CutSegment2D))));
  auto* fresh = reinterpret_cast<int32_t*>(NewBlockClear(capacity * static_cast<int32_t>(sizeof(int32_t))));
  auto release = [&]() {
    for (tb::Ptr p : {reinterpret_cast<tb::Ptr>(succ), reinterpret_cast<tb::Ptr>(pairSucc),
                      reinterpret_cast<tb::Ptr>(seen), reinterpret_cast<tb::Ptr>(xs),
                      reinterpret_cast<tb::Ptr>(segs)}) {
      if (p != nullptr) DisposeBlock(p);
    }
  };
  if (succ == nullptr || pairSucc == nullptr || seen == nullptr || xs == nullptr || segs == nullptr ||
      fresh == nullptr) {
    release();
    if (fresh != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(fresh));
    return kNilHandleCode;
  }
  for (int32_t p = 1; p <= n;) {
    if (list[p] == 0) {
      succ[p] = 0;
      p++;
      continue;
    }
    int32_t s = p;
    while (p <= n && list[p] != 0) p++;
    for (int32_t q = s; q < p; q++) succ[q] = q + 1 < p ? q + 1 : s;
  }

  // Each exit crossing and the entry crossing that follows it; entries are found by position.
  int32_t nx = 0;
  for (int32_t p = 1; p <= n && nx + 2 <= 2 * nExits + 2; p++) {
    if (list[p] >= 0) continue;
    int32_t e = succ[p];
    xs[nx++] = CutCrossing{points[-list[p]], p, 1};
    if (e != 0 && list[e] > 0) xs[nx++] = CutCrossing{points[list[e]], e, 0};
  }
  std::qsort(xs, nx, sizeof(CutCrossing), sortCompare);
  for (int32_t i = 0; i + 1 < nx; i++) {
    if (compare(&xs[i].pt, &xs[i + 1].pt) == 0) *flag = 1;
  }

  // Along the line the kept boundary runs from an exit to the next crossing, which is an entry: the
  // crossings alternate, and the first one decides the direction. Both directions are tried and the
  // one that pairs every crossing is taken.
  std::memcpy(pairSucc, succ, bytes);
  int32_t badUp = PairCrossings(xs, nx, true, compare, pairSucc);
  if (badUp != 0) {
    std::memcpy(pairSucc, succ, bytes);
    std::qsort(xs, nx, sizeof(CutCrossing), sortCompare);
    int32_t badDown = PairCrossings(xs, nx, false, compare, pairSucc);
    if (badDown != 0) {
      *flag = 1;
      ReportChainError(154);
      release();
      DisposeBlock(reinterpret_cast<tb::Ptr>(fresh));
      return 0;
    }
  }

  // The pairing becomes exchanges between cut segments, taken in their order along the line: each
  // segment whose exit does not yet lead where the pairing wants takes over the successor of the
  // segment that holds it. pairSucc keeps the wanted successors; succ is brought to them. at[] finds
  // an exit's list position from its point number, holder[] the exit that leads to a position.
  int32_t maxPt = 0;
  for (int32_t p = 1; p <= n; p++) maxPt = std::max(maxPt, list[p] < 0 ? -list[p] : list[p]);
  auto* at = reinterpret_cast<int32_t*>(NewBlockClear((maxPt + 1) * static_cast<int32_t>(sizeof(int32_t))));
  auto* holder = reinterpret_cast<int32_t*>(NewBlockClear(bytes));
  if (at == nullptr || holder == nullptr) {
    if (at != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(at));
    if (holder != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(holder));
    release();
    DisposeBlock(reinterpret_cast<tb::Ptr>(fresh));
    return kNilHandleCode;
  }
  int32_t ns = 0;
  for (int32_t p = 1; p <= n && ns < nExits + 1; p++) {
    if (list[p] >= 0) continue;
    const int32_t e = succ[p];
    const Coord a = points[-list[p]];
    const Coord b = e != 0 ? points[list[e] < 0 ? -list[e] : list[e]] : a;
    const bool exitFirst = compare(&a, &b) <= 0;
    segs[ns++] = CutSegment2D{static_cast<int16_t>(exitFirst ? 1 : 0), 0, list[p], exitFirst ? a : b,
                              exitFirst ? b : a};
    at[-list[p]] = p;
    if (e != 0) holder[e] = p;
  }
  std::qsort(segs, ns, sizeof(CutSegment2D), segCompare);
  bool swapped = true;
  for (int32_t k = 0; k < ns && swapped; k++) {
    const int32_t p = at[-segs[k].entry];
    const int32_t want = pairSucc[p];
    if (succ[p] == want) continue;
    const int32_t q = want > 0 ? holder[want] : 0;
    swapped = q != 0 && SwapCutLinks2D(n, list, succ, p, q) == 0;
    if (swapped) {
      holder[succ[p]] = p;
      holder[succ[q]] = q;
    }
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(at));
  DisposeBlock(reinterpret_cast<tb::Ptr>(holder));
  if (!swapped) {
    *flag = 1;
    ReportChainError(114);
    release();
    DisposeBlock(reinterpret_cast<tb::Ptr>(fresh));
    return 0;
  }

  // Trace the new cycles, starting with the chain that holds the first point of the list.
  int32_t out = 0;
  for (int32_t s = 1; s <= n; s++) {
    if (list[s] == 0 || seen[s]) continue;
    int32_t p = s, steps = 0;
    do {
      seen[p] = 1;
      fresh[++out] = list[p];
      p = succ[p];
    } while (p != s && p > 0 && !seen[p] && ++steps <= n && out + 1 < capacity);
    if (p != s || out + 1 >= capacity) {
      *flag = 1;
      ReportChainError(164);
      release();
      DisposeBlock(reinterpret_cast<tb::Ptr>(fresh));
      return 0;
    }
    fresh[++out] = 0;
  }
  release();
  DisposeBlock(reinterpret_cast<tb::Ptr>(list));
  *links = fresh;
  *count = out;
  return 0;
}
