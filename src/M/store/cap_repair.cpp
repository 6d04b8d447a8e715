/*
 * Finds cap segments that overlap along a cut line and re-cuts the signed edge list around them,
 * merging two contours into one or splitting one into two. NeedsCapRepair counts the cap entries
 * and separators, in the form that RepairConcaveCut takes among its arguments. RepairConcaveCut
 * collects the segments once, then sweeps them in order along the line, comparing neighbours. It
 * classifies the overlap itself, while the relink callback supplies list positions and replacement
 * entries. The list is replaced only by a complete re-cut for one pair.
 */
#include "M/store/cap_repair.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "M/store/model_store.h"

namespace m3d {

namespace {

// A squared distance: two points count as the same when they are less than about 0.00003 apart.
constexpr double kSameSq = 1e-9;

int CompareAxes(const double* a, const double* b, int i, int j, int k) {
  int c = CompareWithin(a[i], b[i], 1e-10);
  if (c == 0) c = CompareWithin(a[j], b[j], 1e-10);
  if (c == 0) c = CompareWithin(a[k], b[k], kCutTol);
  return c;
}

double DistSq(const double* a, const double* b) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

// The start or end point of a list entry in walking direction, mapped by the key. A path edge
// (below -L) is listed negative only to mark it: it runs forward.
void EntryPoint(const CapRepairArgs& a, int32_t entry, bool end, double* out) {
  ModelEdge* ep;
  // Edge numbers count from 1, vertex numbers from 0. With L = 10, entry -4 runs backward and
  // starts at v2, while -12 is a path edge and starts at v1.
  const ModelEdge e = *a.getEdge(&ep, a.edgeBase + std::abs(entry) - 1);
  const bool forward = entry > 0 || entry < -a.L;
  const bool useV2 = forward == end;
  ModelVert* vp;
  const ModelVert v = *a.getVert(&vp, a.vertBase + (useV2 ? e.v2 : e.v1));
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  if (a.key != nullptr) a.key(a.rec, &out[0], &out[1], &out[2]);
}

// The separator position at or after from, or the list end.
int32_t NextSeparator(const std::vector<int32_t>& l, int32_t from) {
  int32_t i = from;
  while (i < static_cast<int32_t>(l.size()) && l[static_cast<size_t>(i)] != 0) i++;
  return i;
}

void Append(std::vector<int32_t>* out, const std::vector<int32_t>& l, int32_t from, int32_t to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int32_t>(l.size()));
  if (from < to) out->insert(out->end(), l.begin() + from, l.begin() + to);
}

}  // namespace

int CompareWithin(double a, double b, double tol) {
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

bool CapSegLessBy(CapPointCmp cmp, const CapSeg& a, const CapSeg& b) {
  const int c = cmp(a.p1, b.p1);
  if (c != 0) return c < 0;
  // On equal first points the longer segment comes first, so the sweep meets a containing segment
  // before the one inside it: 0 to 10 sorts before 0 to 4.
  return cmp(a.p2, b.p2) > 0;
}

int ComparePtX(const double* a, const double* b) { return CompareAxes(a, b, 0, 1, 2); }
int ComparePtY(const double* a, const double* b) { return CompareAxes(a, b, 1, 2, 0); }
int ComparePtZ(const double* a, const double* b) { return CompareAxes(a, b, 2, 0, 1); }
bool CompareCapSegX(const CapSeg& a, const CapSeg& b) { return CapSegLessBy(ComparePtX, a, b); }
bool CompareCapSegY(const CapSeg& a, const CapSeg& b) { return CapSegLessBy(ComparePtY, a, b); }
bool CompareCapSegZ(const CapSeg& a, const CapSeg& b) { return CapSegLessBy(ComparePtZ, a, b); }

bool NeedsCapRepair(const std::vector<int32_t>& list, uint16_t* status, int32_t L, int32_t* capCount,
                    int32_t* separators) {
  *capCount = 0;
  *separators = 0;
  const size_t n = list.size();
  if (n <= 3) {
    *status &= static_cast<uint16_t>(~0x0070);
    return false;
  }
  if (n < 7) *status &= static_cast<uint16_t>(~0x0060);
  for (int32_t e : list) {
    if (e == 0) ++*separators;
    if (e > L) ++*capCount;
  }
  if (*capCount == 0) {
    ReportStoreError(2, 74);
    return false;
  }
  if (*capCount == 1) {
    if ((*status & kPgonHoles) != 0 && *separators == 0) *status &= static_cast<uint16_t>(~0x0060);
    return false;
  }
  return true;
}

int16_t RepairConcaveCut(std::vector<int32_t>* list, uint16_t* status, bool* repaired, const CapRepairArgs& a) {
  *repaired = false;
  std::vector<CapSeg> segs;
  try {
    // The loop below adds no record beyond this capacity, so memory for the records can run short
    // only here.
    segs.reserve(static_cast<size_t>(std::max(a.capCount, 0)) + 1);
  } catch (const std::bad_alloc&) {
    ReportStoreError(2, 84);
    return -1111;
  }
  // Collect the segments.
  const std::vector<int32_t>& l = *list;
  for (size_t i = 0; i < l.size(); i++) {
    const int32_t e = l[i];
    CapSeg s{};
    size_t last = i;
    if (e > a.L) {
      s.kind = 1;
    } else if (e < -a.L) {
      s.kind = 2;
      if (i + 1 < l.size() && l[i + 1] < -a.L) s.kind = 3;
      // A kind 3 segment at position 4 ends at 6 with its cap edge. The walk resumes after that
      // entry, so the cap edge is not collected again as kind 1.
      last = i + static_cast<size_t>(s.kind) - 1;
      if (last >= l.size()) break;
    } else {
      continue;
    }
    s.firstEntry = e;
    double start[3], end[3];
    EntryPoint(a, e, false, start);
    EntryPoint(a, l[last], true, end);
    s.orient = a.cmp(start, end) < 0 ? 1 : 0;
    std::copy(s.orient != 0 ? start : end, (s.orient != 0 ? start : end) + 3, s.p1);
    std::copy(s.orient != 0 ? end : start, (s.orient != 0 ? end : start) + 3, s.p2);
    if (segs.size() < segs.capacity()) segs.push_back(s);
    i = last;
  }
  int32_t separators = a.separators;
  bool relinked = false;
  const int32_t m = static_cast<int32_t>(segs.size());
  for (int32_t k = 0; k + 1 < m; k++) {
    // Sorted again at each step, because a swap or the relink callback may have changed the
    // segment now at k.
    std::sort(segs.begin() + k, segs.end(), a.segLess);
    CapSeg& f = segs[static_cast<size_t>(k)];
    CapSeg& s = segs[static_cast<size_t>(k) + 1];
    if (!(a.cmp(s.p1, f.p2) < 0)) continue;
    bool cross = false;
    // f ends first, so the two cross unless their starts or ends nearly coincide; then f's point
    // is set to s's and they count as nested. 0 to 6 and 4 to 10 cross, 0 to 10 and 4 to 6 do not.
    if (a.cmp(f.p2, s.p2) < 0) {
      if (DistSq(f.p1, s.p1) < kSameSq) {
        std::copy(s.p1, s.p1 + 3, f.p1);
      } else if (DistSq(f.p2, s.p2) < kSameSq) {
        std::copy(s.p2, s.p2 + 3, f.p2);
      } else {
        cross = true;
      }
    }
    const int16_t code = static_cast<int16_t>((cross ? 1 : 0) + (f.orient == s.orient ? 2 : 0));
    *repaired = true;
    if (code == 2) {
      // Nested with equal orientation: the list stays, and the containing segment moves to k + 1
      // so that later ones are still compared with it.
      std::swap(f, s);
      continue;
    }
    relinked = true;
    CapRelink r{};
    if (a.relink(&f, &s, code, *list, &r, a.user) < 0) {
      ReportStoreError(2, 114);
      // Without the segments' places the list cannot be re-cut: the pair stays as it is.
      continue;
    }
    // The two segments in list order.
    int A = 0, B = 1;
    if (r.pos[1] < r.pos[0]) std::swap(A, B);
    const int32_t a0 = r.pos[A], a1 = r.pos[A] + r.occupies[A];
    const int32_t b0 = r.pos[B], b1 = r.pos[B] + r.occupies[B];
    const std::vector<int32_t> old = *list;
    if (a0 < 0 || a1 > b0 || b1 > static_cast<int32_t>(old.size())) continue;
    std::vector<int32_t> out;
    try {
      out.reserve(old.size() + 2);
      auto repl = [&](int which) {
        out.insert(out.end(), r.repl[which], r.repl[which] + std::clamp(r.nRepl[which], 0, 4));
      };
      if (r.separatorBetween) {
        // Two contours become one.
        int32_t s2 = -1;
        for (int32_t i = b0 - 1; i >= a1; i--) {
          if (old[static_cast<size_t>(i)] == 0) {
            s2 = i;
            break;
          }
        }
        if (NextSeparator(old, a1) >= b0 && s2 < 0) {
          ReportStoreError(2, 154);
          continue;
        }
        if (s2 < 0) {
          ReportStoreError(2, 164);
          continue;
        }
        const int32_t e2 = NextSeparator(old, b1);
        // 1 A 2 0 3 B 4 0 5 becomes 1 A' 4 3 B' 2 0 5: the second contour is walked from B's end
        // round to B's start, then the first goes on.
        Append(&out, old, 0, a0);
        repl(A);
        Append(&out, old, b1, e2);
        Append(&out, old, s2 + 1, b0);
        repl(B);
        Append(&out, old, a1, s2 + 1);
        Append(&out, old, e2 + 1, static_cast<int32_t>(old.size()));
        separators--;
      } else {
        // One contour falls in two.
        const int32_t e = NextSeparator(old, b1);
        // 1 A 2 B 3 becomes 1 A' 3 0 2 B': the entries between the segments form a contour of
        // their own.
        Append(&out, old, 0, a0);
        repl(A);
        Append(&out, old, b1, e);
        out.push_back(0);
        Append(&out, old, a1, b0);
        repl(B);
        Append(&out, old, e, static_cast<int32_t>(old.size()));
      }
    } catch (const std::bad_alloc&) {
      // The list still holds the last complete re-cut.
      break;
    }
    while (!out.empty() && out.back() == 0) out.pop_back();
    *list = std::move(out);
  }
  if (relinked) *status |= kPgonRelinked;
  if ((*status & kPgonHoles) != 0 && separators <= 0) *status &= static_cast<uint16_t>(~0x0060);
  return 0;
}

}  // namespace m3d
