/*
 * Finds live bodies of a stored model whose polygons, polygon edges and edges are byte for byte
 * those of an earlier body, points them at that body's ranges and drops the duplicate items. The
 * scan only records the duplicates in three masks and rewrites ranges in the old numbering; one
 * closing pass then renumbers the bodies and packs the arrays. Comparisons are therefore made on
 * items that have not moved yet.
 */
#include "scripthost/body_sharing.h"

#include <algorithm>
#include <cstring>

#include "M/store/model_arrays.h"

namespace {

bool Dead(const ModelBody& b) { return (b.status & kBodyDeleted) != 0; }

int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

template <typename T>
bool SameItems(const std::vector<T>& v, int32_t firstA, int32_t firstB, int32_t n) {
  // Two empty ranges are equal whatever their starts, so this comes before the range check, which
  // would reject a start of 0.
  if (n == 0) return true;
  if (firstA < 1 || firstB < 1 || static_cast<size_t>(firstA - 1 + n) > v.size() ||
      static_cast<size_t>(firstB - 1 + n) > v.size()) {
    return false;
  }
  // Raw bytes are compared: 0.0 and -0.0 differ, and so would unequal padding.
  return std::memcmp(&v[static_cast<size_t>(firstA - 1)], &v[static_cast<size_t>(firstB - 1)],
                     static_cast<size_t>(n) * sizeof(T)) == 0;
}

// Marks the 1-based items first..last of a mask.
void Mark(std::vector<bool>* mask, int32_t first, int32_t last) {
  for (int32_t i = std::max(first, 1); i <= last && static_cast<size_t>(i) <= mask->size(); ++i) {
    (*mask)[static_cast<size_t>(i - 1)] = true;
  }
}

}  // namespace

int32_t ShareRepeatedBodies(BinModelData* d) {
  // Bodies stored as repeats already name items of others: removing items could leave them dangling.
  for (const ModelBody& b : d->bodies) {
    // Leaves before anything is changed; one such body is enough, even a deleted one.
    if ((b.status & 0x3000) != 0) return 0;
  }
  std::vector<bool> pgons(d->pgons.size()), pedgs(d->pedgs.size()), edges(d->edges.size());
  int32_t shared = 0;
  int32_t prev = -1;  // the last body that shares nothing
  for (size_t i = 0; i < d->bodies.size(); ++i) {
    ModelBody& b = d->bodies[i];
    if (Dead(b)) continue;
    if (prev >= 0) {
      ModelBody& p = d->bodies[static_cast<size_t>(prev)];
      const int32_t nPgon = Count(b.pgonFirst, b.pgonLast), nPedg = Count(b.pedgFirst, b.pedgLast),
                    nEdge = Count(b.edgeFirst, b.edgeLast);
      // The ranges must lie wholly behind those of p. With an overlap, items that p still uses
      // would be marked for removal.
      const bool own = b.pgonFirst > p.pgonLast && b.pedgFirst > p.pedgLast && b.edgeFirst > p.edgeLast;
      if (own && nPgon > 0 && nEdge > 0 && nPgon == Count(p.pgonFirst, p.pgonLast) &&
          nPedg == Count(p.pedgFirst, p.pedgLast) && nEdge == Count(p.edgeFirst, p.edgeLast) &&
          SameItems(d->pgons, b.pgonFirst, p.pgonFirst, nPgon) && SameItems(d->pedgs, b.pedgFirst, p.pedgFirst, nPedg) &&
          SameItems(d->edges, b.edgeFirst, p.edgeFirst, nEdge)) {
        Mark(&pgons, b.pgonFirst, b.pgonLast);
        Mark(&pedgs, b.pedgFirst, b.pedgLast);
        Mark(&edges, b.edgeFirst, b.edgeLast);
        b.pgonFirst = p.pgonFirst;
        b.pgonLast = p.pgonLast;
        b.pedgFirst = p.pedgFirst;
        b.pedgLast = p.pedgLast;
        b.edgeFirst = p.edgeFirst;
        b.edgeLast = p.edgeLast;
        b.status = static_cast<uint16_t>(b.status | 0x2000);
        p.status = static_cast<uint16_t>(p.status | 0x1000);
        ++shared;
        continue;
      }
    }
    // Repeats skip this line, so they name the body that owns the items and not one another. In
    // the order A, A, B, A the second body shares, but the fourth is compared with B alone and
    // keeps its items.
    prev = static_cast<int32_t>(i);
  }
  if (shared > 0) RemoveCountedItems(d, pgons, pedgs, edges);
  return shared;
}

void RemoveCountedItems(BinModelData* d, const std::vector<bool>& pgonMask, const std::vector<bool>& pedgMask,
                        const std::vector<bool>& edgeMask) {
  if (pgonMask.size() != d->pgons.size() || pedgMask.size() != d->pedgs.size() || edgeMask.size() != d->edges.size()) {
    return;
  }
  // removedBefore[i]: removed items among 1..i (index 0 holds 0).
  auto prefix = [](const std::vector<bool>& mask) {
    std::vector<int32_t> r(mask.size() + 1, 0);
    for (size_t i = 0; i < mask.size(); ++i) r[i + 1] = r[i] + (mask[i] ? 1 : 0);
    return r;
  };
  const std::vector<int32_t> rp = prefix(pgonMask), rd = prefix(pedgMask), re = prefix(edgeMask);
  auto shift = [](const std::vector<int32_t>& r, int32_t* first, int32_t* last) {
    if (*first <= 0 || *last < *first || static_cast<size_t>(*last) >= r.size()) return;
    // Both ends move by the same amount, so a mask must not cut into a range still in use. With
    // 7..12 removed, the range 13..18 has r[12] = 6 removed items before it and becomes 7..12.
    const int32_t before = r[static_cast<size_t>(*first - 1)];
    *first -= before;
    *last -= before;
  };
  for (ModelBody& b : d->bodies) {
    shift(rp, &b.pgonFirst, &b.pgonLast);
    shift(rd, &b.pedgFirst, &b.pedgLast);
    shift(re, &b.edgeFirst, &b.edgeLast);
  }
  auto compact = [](auto* v, const std::vector<bool>& mask) {
    size_t w = 0;
    for (size_t i = 0; i < v->size(); ++i) {
      // w cannot pass i, so the packing works in place and the kept items stay in order.
      if (!mask[i]) (*v)[w++] = (*v)[i];
    }
    v->resize(w);
  };
  compact(&d->pgons, pgonMask);
  compact(&d->pedgs, pedgMask);
  compact(&d->edges, edgeMask);
  d->counts.pgon = static_cast<int32_t>(d->pgons.size());
  d->counts.pedg = static_cast<int32_t>(d->pedgs.size());
  d->counts.edge = static_cast<int32_t>(d->edges.size());
}
