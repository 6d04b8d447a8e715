// Band-and-span set algebra: exact integer union, intersection, difference and exclusive-or.
#include "platform/toolbox/quickdraw_spans.h"

#include <algorithm>
#include <climits>
#include <memory_resource>
#include <set>
#include <utility>

namespace tb::qdraw {

IRect SpanSet::Bounds() const {
  if (bands.empty()) return IRect{0, 0, 0, 0};
  IRect r{bands.front().top, INT32_MAX, bands.back().bottom, INT32_MIN};
  for (const Band& b : bands) {
    const int32_t* s = Spans(b);
    r.left = std::min(r.left, s[0]);
    r.right = std::max(r.right, s[2 * b.count - 1]);
  }
  return r;
}

int32_t NormalizeSpans(int32_t* spans, int32_t count) {
  std::vector<std::pair<int32_t, int32_t>> v;
  v.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    if (spans[2 * i] < spans[2 * i + 1]) v.emplace_back(spans[2 * i], spans[2 * i + 1]);
  }
  std::sort(v.begin(), v.end());
  int32_t n = 0;
  for (const auto& [l, r] : v) {
    if (n > 0 && l <= spans[2 * n - 1]) {
      spans[2 * n - 1] = std::max(spans[2 * n - 1], r);
    } else {
      spans[2 * n] = l;
      spans[2 * n + 1] = r;
      ++n;
    }
  }
  return n;
}

void SpanBuilder::AddBand(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) {
  if (bottom <= top) return;
  // The band's spans go straight to the end of the set's list, empty ones dropped and touching ones
  // joined; they are taken back when the band turns out empty or the same as the one above it.
  std::vector<int32_t>& xs = out_->xs;
  const size_t start = xs.size();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t l = spans[2 * i], r = spans[2 * i + 1];
    if (l >= r) continue;
    if (xs.size() > start && l <= xs.back()) {
      xs.back() = std::max(xs.back(), r);
    } else {
      xs.push_back(l);
      xs.push_back(r);
    }
  }
  if (xs.size() == start) return;
  const auto n = static_cast<int32_t>((xs.size() - start) / 2);
  if (!out_->bands.empty()) {
    Band& last = out_->bands.back();
    if (last.bottom == top && last.count == n) {
      // Most bands hold a span or two, so a plain loop beats a library compare here.
      const int32_t* prev = xs.data() + 2 * last.first;
      const int32_t* now = xs.data() + start;
      bool same = true;
      for (int32_t k = 0; k < 2 * n && same; ++k) same = prev[k] == now[k];
      if (same) {
        last.bottom = bottom;
        xs.resize(start);
        return;
      }
    }
  }
  out_->bands.push_back(Band{top, bottom, static_cast<int32_t>(start / 2), n});
}

SpanSet RectSpans(const IRect& r) {
  SpanSet s;
  if (r.Empty()) return s;
  s.bands.push_back(Band{r.top, r.bottom, 0, 1});
  s.xs = {r.left, r.right};
  return s;
}

namespace {

bool Keep(SetOp op, bool inA, bool inB) {
  switch (op) {
    case SetOp::kUnion: return inA || inB;
    case SetOp::kSect: return inA && inB;
    case SetOp::kDiff: return inA && !inB;
    case SetOp::kXor: return inA != inB;
  }
  return false;
}

// Combines two sorted span lists into out (pairs).
void CombineRow(const int32_t* a, int32_t na, const int32_t* b, int32_t nb, SetOp op, std::vector<int32_t>* out) {
  out->clear();
  int32_t i = 0, j = 0;  // indexes of boundaries (2 per span)
  bool inA = false, inB = false, inOut = false;
  const int32_t ea = 2 * na, eb = 2 * nb;
  while (i < ea || j < eb) {
    int32_t x;
    if (j >= eb || (i < ea && a[i] <= b[j])) {
      x = a[i];
    } else {
      x = b[j];
    }
    // Apply every boundary at x before deciding.
    while (i < ea && a[i] == x) {
      inA = !inA;
      ++i;
    }
    while (j < eb && b[j] == x) {
      inB = !inB;
      ++j;
    }
    bool keep = Keep(op, inA, inB);
    if (keep != inOut) {
      out->push_back(x);
      inOut = keep;
    }
  }
}

}  // namespace

void CombineSpans(const SpanSet& a, const SpanSet& b, SetOp op, SpanSet* out) {
  SpanSet result;
  SpanBuilder builder(&result);
  // Room for what a union gives at most, so that the lists are not moved while they grow.
  result.bands.reserve(a.bands.size() + b.bands.size() + 1);
  result.xs.reserve(a.xs.size() + b.xs.size());
  static thread_local std::vector<int32_t> row;
  const size_t na = a.bands.size(), nb = b.bands.size();
  size_t i = 0, j = 0;
  int64_t y = INT64_MIN;
  while (i < na || j < nb) {
    int64_t topA = i < na ? std::max<int64_t>(a.bands[i].top, y) : INT64_MAX;
    int64_t topB = j < nb ? std::max<int64_t>(b.bands[j].top, y) : INT64_MAX;
    int64_t y0 = std::min(topA, topB);
    bool actA = i < na && a.bands[i].top <= y0;
    bool actB = j < nb && b.bands[j].top <= y0;
    int64_t y1 = INT64_MAX;
    if (i < na) y1 = std::min<int64_t>(y1, actA ? a.bands[i].bottom : a.bands[i].top);
    if (j < nb) y1 = std::min<int64_t>(y1, actB ? b.bands[j].bottom : b.bands[j].top);
    const int32_t* sa = actA ? a.Spans(a.bands[i]) : nullptr;
    const int32_t* sb = actB ? b.Spans(b.bands[j]) : nullptr;
    int32_t ca = actA ? a.bands[i].count : 0;
    int32_t cb = actB ? b.bands[j].count : 0;
    CombineRow(sa, ca, sb, cb, op, &row);
    builder.AddBand(static_cast<int32_t>(y0), static_cast<int32_t>(y1), row.data(),
                    static_cast<int32_t>(row.size() / 2));
    y = y1;
    if (i < na && a.bands[i].bottom <= y) ++i;
    if (j < nb && b.bands[j].bottom <= y) ++j;
  }
  *out = std::move(result);
}

SpanSet Combined(const SpanSet& a, const SpanSet& b, SetOp op) {
  SpanSet out;
  CombineSpans(a, b, op, &out);
  return out;
}

namespace {

// The union of pieces [first, last) by a balanced tree of unions (neighbours in pairs, then the pairs in
// pairs ...), left in pieces[first].
void BalancedUnion(std::vector<SpanSet>& pieces, size_t first, size_t last) {
  while (last - first > 1) {
    size_t kept = first;
    for (size_t i = first; i < last; i += 2) {
      if (i + 1 < last) {
        CombineSpans(pieces[i], pieces[i + 1], SetOp::kUnion, &pieces[kept]);
      } else if (kept != i) {
        pieces[kept] = std::move(pieces[i]);
      }
      ++kept;
    }
    last = kept;
  }
}

// The union of pieces [first, last), each a rectangle, swept from top to bottom: at each row where a
// rectangle starts or ends the spans of the rectangles across it are joined into the band down to the
// next such row, which costs about the size of the result where the rectangles overlap little. False
// (out left unfinished) when they overlap so much that the sweep walks far more spans than the pieces
// number; the balanced tree does better then.
bool SweepRects(const std::vector<SpanSet>& pieces, size_t first, size_t last, SpanSet* out) {
  struct Edge {
    int32_t y;
    int32_t left;
    int32_t right;
    bool start;
  };
  std::vector<Edge> edges;
  edges.reserve(2 * (last - first));
  for (size_t i = first; i < last; ++i) {
    const Band& b = pieces[i].bands.front();
    const int32_t* sp = pieces[i].Spans(b);
    edges.push_back(Edge{b.top, sp[0], sp[1], true});
    edges.push_back(Edge{b.bottom, sp[0], sp[1], false});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y < b.y; });
  // The spans across the current row: their nodes come from a pool of the sweep's own, where an erased
  // span's node serves the next inserted one, so the sweep allocates memory only as the row widens.
  std::pmr::unsynchronized_pool_resource nodes;
  std::pmr::multiset<std::pair<int32_t, int32_t>> across(&nodes);
  SpanBuilder builder(out);
  std::vector<int32_t> row;
  const int64_t budget = 64 * static_cast<int64_t>(last - first) + 4096;
  int64_t walked = 0;
  for (size_t e = 0; e < edges.size();) {
    const int32_t y = edges[e].y;
    for (; e < edges.size() && edges[e].y == y; ++e) {
      const std::pair<int32_t, int32_t> span{edges[e].left, edges[e].right};
      if (edges[e].start) across.insert(span);
      else across.erase(across.find(span));
    }
    if (across.empty() || e == edges.size()) continue;
    walked += static_cast<int64_t>(across.size());
    if (walked > budget) return false;
    row.clear();
    for (const auto& [l, r] : across) {
      if (!row.empty() && l <= row.back()) {
        row.back() = std::max(row.back(), r);
      } else {
        row.push_back(l);
        row.push_back(r);
      }
    }
    builder.AddBand(y, edges[e].y, row.data(), static_cast<int32_t>(row.size() / 2));
  }
  return true;
}

}  // namespace

SpanSet UnionOfAll(std::vector<SpanSet> pieces) {
  // Empty pieces drop out; the others are taken in the order of their tops and cut into runs whose
  // rows overlap (a run ends where no piece of it reaches below the next piece's top). Each run is
  // united by a balanced tree of unions, and the runs, one below the other, are joined by copying
  // their bands once: pieces spread over many rows (the rectangles of a redraw, the parts of a
  // drawing) cost about the size of the result, not a tree's height of copies of it.
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const SpanSet& p) { return p.Empty(); }), pieces.end());
  if (pieces.empty()) return SpanSet{};
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const SpanSet& x, const SpanSet& y) { return x.bands.front().top < y.bands.front().top; });
  const size_t n = pieces.size();
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < n;) {
    int32_t bottom = pieces[i].bands.back().bottom;
    size_t j = i + 1;
    while (j < n && pieces[j].bands.front().top < bottom) {
      bottom = std::max(bottom, pieces[j].bands.back().bottom);
      ++j;
    }
    runs.emplace_back(i, j);
    i = j;
  }
  // A run of rectangles is swept when they overlap little, else (and any other run) united by the tree.
  auto unite = [&pieces](size_t first, size_t last) {
    bool rects = last - first > 2;
    for (size_t i = first; i < last && rects; ++i) rects = pieces[i].IsRect();
    SpanSet swept;
    if (rects && SweepRects(pieces, first, last, &swept)) {
      pieces[first] = std::move(swept);
      return;
    }
    BalancedUnion(pieces, first, last);
  };
  if (runs.size() == 1) {
    unite(0, n);
    return std::move(pieces[0]);
  }
  size_t bands = 0, xs = 0;
  for (const auto& [first, last] : runs) {
    unite(first, last);
    bands += pieces[first].bands.size();
    xs += pieces[first].xs.size();
  }
  SpanSet out;
  SpanBuilder builder(&out);
  out.bands.reserve(bands);
  out.xs.reserve(xs);
  for (const auto& run : runs) {
    const SpanSet& part = pieces[run.first];
    for (const Band& b : part.bands) builder.AddBand(b.top, b.bottom, part.Spans(b), b.count);
  }
  return out;
}

SpanSet SectRectSpans(const SpanSet& a, const IRect& r) {
  SpanSet out;
  if (r.Empty() || a.Empty()) return out;
  SpanBuilder builder(&out);
  std::vector<int32_t> row;
  for (const Band& b : a.bands) {
    int32_t top = std::max(b.top, r.top), bottom = std::min(b.bottom, r.bottom);
    if (top >= bottom) continue;
    row.clear();
    const int32_t* s = a.Spans(b);
    for (int32_t k = 0; k < b.count; ++k) {
      int32_t l = std::max(s[2 * k], r.left), rr = std::min(s[2 * k + 1], r.right);
      if (l < rr) {
        row.push_back(l);
        row.push_back(rr);
      }
    }
    builder.AddBand(top, bottom, row.data(), static_cast<int32_t>(row.size() / 2));
  }
  return out;
}

void OffsetSpans(SpanSet* s, int32_t dh, int32_t dv) {
  for (Band& b : s->bands) {
    b.top += dv;
    b.bottom += dv;
  }
  for (int32_t& x : s->xs) x += dh;
}

namespace {

// Grows or shrinks every span by d on both sides.
SpanSet InsetHorizontal(const SpanSet& s, int32_t d) {
  SpanSet out;
  SpanBuilder builder(&out);
  std::vector<int32_t> row;
  for (const Band& b : s.bands) {
    const int32_t* sp = s.Spans(b);
    row.assign(sp, sp + 2 * b.count);
    for (int32_t k = 0; k < b.count; ++k) {
      row[2 * k] += d;
      row[2 * k + 1] -= d;
    }
    int32_t n = b.count;
    if (d < 0) n = NormalizeSpans(row.data(), n);
    builder.AddBand(b.top, b.bottom, row.data(), n);
  }
  return out;
}

// Vertical dilation: every band stretched by g rows up and down, then the union taken.
SpanSet GrowVertical(const SpanSet& s, int32_t g) {
  SpanSet out;
  if (s.Empty()) return out;
  SpanBuilder builder(&out);
  std::vector<int64_t> ys;
  for (const Band& b : s.bands) {
    ys.push_back(int64_t{b.top} - g);
    ys.push_back(int64_t{b.bottom} + g);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<int32_t> row;
  size_t lo = 0;
  const size_t n = s.bands.size();
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int64_t y0 = ys[k], y1 = ys[k + 1];
    while (lo < n && int64_t{s.bands[lo].bottom} + g <= y0) ++lo;
    row.clear();
    for (size_t m = lo; m < n && int64_t{s.bands[m].top} - g <= y0; ++m) {
      const int32_t* sp = s.Spans(s.bands[m]);
      row.insert(row.end(), sp, sp + 2 * s.bands[m].count);
    }
    if (row.empty()) continue;
    int32_t cnt = NormalizeSpans(row.data(), static_cast<int32_t>(row.size() / 2));
    builder.AddBand(static_cast<int32_t>(y0), static_cast<int32_t>(y1), row.data(), cnt);
  }
  return out;
}

}  // namespace

SpanSet InsetSpans(const SpanSet& s, int32_t dh, int32_t dv) {
  if (s.Empty()) return SpanSet{};
  SpanSet h = dh != 0 ? InsetHorizontal(s, dh) : s;
  if (dv == 0 || h.Empty()) return h;
  if (dv < 0) return GrowVertical(h, -dv);
  // Shrinking: a pixel stays unless a pixel outside the set lies within dv rows above or below.
  IRect bb = h.Bounds();
  IRect around{bb.top - dv - 1, bb.left, bb.bottom + dv + 1, bb.right};
  SpanSet outside = Combined(RectSpans(around), h, SetOp::kDiff);
  return Combined(h, GrowVertical(outside, dv), SetOp::kDiff);
}

bool SpansContain(const SpanSet& s, int32_t h, int32_t v) {
  auto it = std::upper_bound(s.bands.begin(), s.bands.end(), v,
                             [](int32_t y, const Band& b) { return y < b.bottom; });
  if (it == s.bands.end() || v < it->top) return false;
  const int32_t* sp = s.Spans(*it);
  for (int32_t k = 0; k < it->count; ++k) {
    if (h < sp[2 * k]) return false;
    if (h < sp[2 * k + 1]) return true;
  }
  return false;
}

bool SpansEqual(const SpanSet& a, const SpanSet& b) {
  if (a.bands.size() != b.bands.size()) return false;
  for (size_t k = 0; k < a.bands.size(); ++k) {
    const Band& x = a.bands[k];
    const Band& y = b.bands[k];
    if (x.top != y.top || x.bottom != y.bottom || x.count != y.count) return false;
    if (!std::equal(a.Spans(x), a.Spans(x) + 2 * x.count, b.Spans(y))) return false;
  }
  return true;
}

int64_t SpansArea(const SpanSet& s) {
  int64_t area = 0;
  for (const Band& b : s.bands) {
    const int32_t* sp = s.Spans(b);
    int64_t w = 0;
    for (int32_t k = 0; k < b.count; ++k) w += sp[2 * k + 1] - sp[2 * k];
    area += w * (b.bottom - b.top);
  }
  return area;
}

}  // namespace tb::qdraw
