/*
 * Keeps the visible intervals of one outline's edges in a single shared store, gSpans, packed edge
 * after edge. After AllocWall2Spans, each outline starts with ResetSpans, which discards the
 * previous one's intervals. Cuts and moved ends then go through Read, a change to the copied list,
 * and Write, all in the edge's old parameters. RescaleSpans comes last, before GetEdgeSpans is
 * used for the moved edges.
 */
#include "walls/wall2_spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"

namespace {

Wall2EdgeSpans gSpans{};

// Marks an extent as not recorded; test it with isnan, since NaN compares unequal even to itself.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Grows a handle to hold at least need entries of size bytes, in steps of step entries; the added
// bytes zeroed. False (room unchanged) when memory ran short.
bool SpanRoom(tb::Handle h, int32_t* room, int32_t need, int32_t step, int32_t size) {
  if (h == nullptr || need < 0) return false;
  if (need <= *room) return true;
  // Rounds up to whole steps: a need of 28 with step 20 gives 40.
  const int32_t want = (need + step - 1) / step * step;
  if (GrowHandleClear(&h, want * size) != 0) return false;
  *room = want;
  return true;
}

int32_t StartOf(int32_t e) {
  int32_t v;
  std::memcpy(&v, *gSpans.starts + static_cast<size_t>(e) * sizeof(int32_t), sizeof v);
  return v;
}
void SetStart(int32_t e, int32_t v) {
  std::memcpy(*gSpans.starts + static_cast<size_t>(e) * sizeof(int32_t), &v, sizeof v);
}
double* Values() { return reinterpret_cast<double*>(*gSpans.values); }

struct Edge {
  double c = kNone, v = kNone;
  std::vector<double> t;
};

// Read and Write also use index entry e + 1, which exists up to maxEdge because ResetSpans stores
// a closing entry after the last edge.
bool Valid(int32_t e) { return gSpans.values != nullptr && gSpans.starts != nullptr && e >= 1 && e <= gSpans.maxEdge; }

Edge Read(int32_t e) {
  Edge out;
  const int32_t a = StartOf(e), b = StartOf(e + 1);
  if (b - a < 2) return out;
  out.c = Values()[a];
  out.v = Values()[a + 1];
  out.t.assign(Values() + a + 2, Values() + b);
  return out;
}

// Rewrites edge e's block, shifting the blocks after it.
void Write(int32_t e, const Edge& edge) {
  const int32_t a = StartOf(e), b = StartOf(e + 1);
  const int32_t size = 2 + static_cast<int32_t>(edge.t.size());
  const int32_t delta = size - (b - a);
  // Room is made before anything changes, so failed growth leaves the old block whole. The data
  // pointer is fetched afterwards because growing can move the data.
  if (!SpanRoom(gSpans.values, &gSpans.valueRoom, gSpans.used + delta, kSpanValueStep, sizeof(double))) return;
  double* v = Values();
  // The tail must move before the new values go in, or a longer block would overwrite its
  // neighbour. Splitting one interval in two takes a block from 4 to 6 doubles, so the tail moves
  // by 2.
  std::memmove(v + b + delta, v + b, static_cast<size_t>(gSpans.used - b) * sizeof(double));
  v[a] = edge.c;
  v[a + 1] = edge.v;
  if (!edge.t.empty()) std::memcpy(v + a + 2, edge.t.data(), edge.t.size() * sizeof(double));
  gSpans.used += delta;
  for (int32_t k = e + 1; k <= gSpans.maxEdge + 1; ++k) SetStart(k, StartOf(k) + delta);
}

}  // namespace

Wall2EdgeSpans& Wall2Spans() { return gSpans; }

bool AllocWall2Spans() {
  // Handles from an earlier call are released first, so calling again does not leak them.
  DisposeWall2Spans();
  gSpans.values = NewHdlClear(kSpanValueStep * static_cast<int32_t>(sizeof(double)));
  gSpans.starts = NewHdlClear(kSpanStartStep * static_cast<int32_t>(sizeof(int32_t)));
  if (gSpans.values == nullptr || gSpans.starts == nullptr) {
    DisposeWall2Spans();
    return false;
  }
  gSpans.valueRoom = kSpanValueStep;
  gSpans.startRoom = kSpanStartStep;
  return true;
}

void DisposeWall2Spans() {
  if (gSpans.values != nullptr) DisposeHdl(gSpans.values);
  if (gSpans.starts != nullptr) DisposeHdl(gSpans.starts);
  gSpans = Wall2EdgeSpans{};
}

bool ResetSpans(int32_t edgeCount) {
  gSpans.used = 0;
  gSpans.maxEdge = 0;
  if (gSpans.values == nullptr || gSpans.starts == nullptr || edgeCount < 1 || edgeCount > INT32_MAX / 8) return false;
  // Each edge takes four doubles, two for the extent and two for its span. Index entry 0 is unused
  // and one closes the list, hence edgeCount + 2: three edges store 0, 4, 8 and 12.
  if (!SpanRoom(gSpans.values, &gSpans.valueRoom, 4 * edgeCount, kSpanValueStep, sizeof(double)) ||
      !SpanRoom(gSpans.starts, &gSpans.startRoom, edgeCount + 2, kSpanStartStep, sizeof(int32_t))) {
    return false;
  }
  double* v = Values();
  for (int32_t e = 1; e <= edgeCount; ++e) {
    const int32_t a = 4 * (e - 1);
    v[a] = kNone;
    v[a + 1] = kNone;
    v[a + 2] = 0.0;
    v[a + 3] = 1.0;
    SetStart(e, a);
  }
  SetStart(edgeCount + 1, 4 * edgeCount);
  gSpans.used = 4 * edgeCount;
  gSpans.maxEdge = edgeCount;
  return true;
}

void AddSpanCut(int32_t edge, double t0, double t1) {
  // The negated comparison also turns away a NaN parameter.
  if (!Valid(edge) || !(std::fabs(t1 - t0) >= kSpanEps)) return;
  const double lo = std::min(t0, t1), hi = std::max(t0, t1);
  Edge e = Read(edge);
  std::vector<double> out;
  // A cut from 0.3 to 0.5 turns [0, 1] into [0, 0.3] and [0.5, 1]; an interval wholly inside the
  // cut disappears.
  for (size_t i = 0; i + 1 < e.t.size(); i += 2) {
    const double a = e.t[i], b = e.t[i + 1];
    if (b <= lo || a >= hi) {
      out.push_back(a);
      out.push_back(b);
      continue;
    }
    if (a < lo) {
      out.push_back(a);
      out.push_back(lo);
    }
    if (b > hi) {
      out.push_back(hi);
      out.push_back(b);
    }
  }
  e.t = std::move(out);
  Write(edge, e);
}

void SetSpanStart(int32_t edge, double t) {
  if (!Valid(edge) || !std::isfinite(t)) return;
  Edge e = Read(edge);
  if (!e.t.empty() && t < e.t.front()) {
    e.t.front() = t;
  } else {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < e.t.size(); i += 2) {
      // With [0, 0.3] and [0.5, 1], a start of 0.2 leaves [0.2, 0.3] and [0.5, 1]; a start of 0.4
      // leaves [0.5, 1] alone, though 0.4 is still recorded as the extent's start.
      if (e.t[i + 1] <= t) continue;
      out.push_back(std::max(e.t[i], t));
      out.push_back(e.t[i + 1]);
    }
    e.t = std::move(out);
  }
  e.c = t;
  // The end defaults to the edge's old one, so c and v are recorded together and RescaleSpans need
  // only test c.
  if (std::isnan(e.v)) e.v = 1.0;
  Write(edge, e);
}

void SetSpanEnd(int32_t edge, double t) {
  if (!Valid(edge) || !std::isfinite(t)) return;
  Edge e = Read(edge);
  if (!e.t.empty() && t > e.t.back()) {
    e.t.back() = t;
  } else {
    std::vector<double> out;
    for (size_t i = 0; i + 1 < e.t.size(); i += 2) {
      if (e.t[i] >= t) continue;
      out.push_back(e.t[i]);
      out.push_back(std::min(e.t[i + 1], t));
    }
    e.t = std::move(out);
  }
  e.v = t;
  if (std::isnan(e.c)) e.c = 0.0;
  Write(edge, e);
}

void RescaleSpans(int32_t edgeCount) {
  for (int32_t edge = 1; edge <= edgeCount && edge <= gSpans.maxEdge; ++edge) {
    Edge e = Read(edge);
    if (std::isnan(e.c)) continue;
    const double len = e.v - e.c;
    if (std::fabs(len) < 1e-12) {
      e.t.clear();
    } else {
      // With extent [0.2, 1.2], an interval [0.2, 0.7] becomes [0, 0.5]. Clearing the extent
      // afterwards keeps a second call from mapping it again.
      for (double& t : e.t) t = (t - e.c) / len;
    }
    e.c = kNone;
    e.v = kNone;
    Write(edge, e);
  }
}

std::vector<double> GetEdgeSpans(int32_t edge) {
  if (!Valid(edge)) return {};
  return Read(edge).t;
}
