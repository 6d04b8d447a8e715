/*
 * Turns a roof made of stacked contours and a net of connections into one body of vertices, edges
 * and faces, and sends it to the primitive driver. ConvOldRoofElem copies the record, ConvOldRoof
 * reads the net, and BuildOldRoofBody runs the builder on both before anything is sent. Faces
 * refer to edges by signed number and edges refer back to faces by number, so the lists must be
 * sent in the order in which they were numbered. A roof that cannot be built is reported and
 * skipped, while running out of memory during the build stops the pass.
 */
#include "primitives/conv_old_roofs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "plandraw/constr_draw.h"
#include "primitives/conv_id_text.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/model_prims.h"

namespace {

constexpr int32_t kMaxLevels = 5;
constexpr int32_t kLevelCountSlot = 6;  // the level count follows the contour ends
constexpr double kCoplanar = 0.0001;
constexpr int16_t kHiddenLayer = 1;

// Thrown inside the builder when the faces cannot be completed.
struct Unbuildable {};

// Fills a freshly reset body, whose vertex and edge lists already hold their unused entry 0. The
// steps depend on each other: Vertices fixes base_, Edges uses it to number vertices and records
// where the eaves edges end, and the face steps look edges up after that mark. TopFace runs last
// because its number follows all the other faces.
class OldRoofBuilder {
 public:
  OldRoofBuilder(const OldRoof& roof, const OldRoofNet& net, OldRoofBody* body) : roof_(roof), net_(net), b_(*body) {}

  int16_t Build() {
    if (!Check()) return kOldRoofBadData;
    try {
      Vertices();
      Edges();
      if (eaves_) EavesFaces();
      RoofFaces();
      TopFace();
    } catch (const Unbuildable&) {
      return kOldRoofUnbuildable;
    }
    return kOldRoofBuilt;
  }

 private:
  // Levels 1..levels_, level j's net points ends_[j - 1] + 1 .. ends_[j].
  bool Check() {
    // With a count of 2 and ends 0, 4, 8, level 1 holds points 1 to 4 and level 2 points 5 to 8.
    // Points past the last level's end are allowed but belong to no level.
    const int16_t levels = roof_.rsv176[kLevelCountSlot];
    if (levels < 1 || levels > kMaxLevels) return false;
    levels_ = levels;
    n_ = roof_.pointCount;
    if (n_ < 2 || static_cast<size_t>(n_) + 1 > net_.points.size() || static_cast<size_t>(n_) + 1 > net_.ends.size())
      return false;
    for (int32_t j = 0; j <= levels_; ++j) ends_[j] = roof_.rsv176[j];
    if (ends_[0] < 0) return false;
    for (int32_t j = 1; j <= levels_; ++j) {
      if (ends_[j] - ends_[j - 1] < 2 || ends_[j] > n_) return false;
    }
    // Every point's run of connections lies inside the list.
    const int32_t listEnd = static_cast<int32_t>(net_.conns.size()) - 1;
    if (net_.ends[0] < 0) return false;
    for (int32_t p = 1; p <= n_; ++p) {
      if (net_.ends[static_cast<size_t>(p)] < net_.ends[static_cast<size_t>(p - 1)] ||
          net_.ends[static_cast<size_t>(p)] > listEnd)
        return false;
    }
    pairCount_ = static_cast<int32_t>(net_.pairs.size() / 2);
    for (int32_t j = 0; j < kMaxLevels; ++j) {
      const double h = roof_.levelHeights[j];
      if (!std::isfinite(h)) return false;
    }
    // Without a height above zero for the first level there is no separate base contour, and the
    // base edges, upright edges and eaves faces are all left out.
    eaves_ = roof_.levelHeights[0] > 0.0;
    return true;
  }

  int32_t LevelOf(int32_t p) const {
    for (int32_t j = 1; j <= levels_; ++j)
      if (p > ends_[j - 1] && p <= ends_[j]) return j;
    return 0;
  }
  int32_t First(int32_t j) const { return ends_[j - 1] + 1; }
  int32_t Last(int32_t j) const { return ends_[j]; }

  // Whether the net connects p to q (p's own run of connections).
  bool Connects(int32_t p, int32_t q) const {
    if (p < 1 || p > n_) return false;
    for (int32_t i = net_.ends[static_cast<size_t>(p - 1)] + 1; i <= net_.ends[static_cast<size_t>(p)]; ++i) {
      if (net_.conns[static_cast<size_t>(i)] == q) return true;
    }
    return false;
  }
  // Calls f for each connection of p that names a point in 1..n_. Check tests the runs but not the
  // point numbers in them, so this filter is what lets callers use q as an index.
  template <typename F>
  void ForConns(int32_t p, F f) const {
    for (int32_t i = net_.ends[static_cast<size_t>(p - 1)] + 1; i <= net_.ends[static_cast<size_t>(p)]; ++i) {
      const int32_t q = net_.conns[static_cast<size_t>(i)];
      if (q >= 1 && q <= n_) f(q);
    }
  }
  bool Marked(int32_t p, int32_t q) const {
    return !IsNewEdge(static_cast<int16_t>(p), static_cast<int16_t>(q), net_.pairs.empty() ? nullptr : net_.pairs.data(),
                      pairCount_);
  }
  int32_t V(int32_t p) const { return base_ + p; }  // the vertex of net point p

  void Vertices() {
    const int32_t f1 = First(1), l1 = Last(1);
    // Twice the signed area by trapezoids, positive for a clockwise contour. The square (0,0),
    // (1,0), (1,1), (0,1) runs counterclockwise and gives -2, so orient stays false.
    double sum = 0.0;
    for (int32_t p = f1; p <= l1; ++p) {
      const Coord& a = net_.points[static_cast<size_t>(p)];
      const Coord& c = net_.points[static_cast<size_t>(p == l1 ? f1 : p + 1)];
      sum += (c.x - a.x) * (c.y + a.y);
    }
    b_.orient = sum > 0.0;
    if (eaves_) {
      for (int32_t p = f1; p <= l1; ++p) {
        const Coord& c = net_.points[static_cast<size_t>(p)];
        b_.verts.push_back(Coord3D{c.x, c.y, 0.0});
      }
    }
    // Vertex of net point p: base_ + p, the levels' points following the base points in net order.
    base_ = static_cast<int32_t>(b_.verts.size()) - 1;
    // Points outside the levels get a vertex too, since skipping one would shift the numbering.
    // With four base points base_ is 4, and net point 1 becomes vertex 5.
    for (int32_t p = 1; p <= n_; ++p) {
      const int32_t j = LevelOf(p);
      double z = roof_.levelHeights[0];
      // Heights add up: with levelHeights 2, 3, 1 a point of level 3 lies at 6.
      for (int32_t k = 2; k <= j; ++k) z += roof_.levelHeights[k - 1];
      const Coord& c = net_.points[static_cast<size_t>(p)];
      b_.verts.push_back(Coord3D{c.x, c.y, z});
    }
  }

  // Returns the new edge's number, or 0 for an edge that would join a vertex to itself. 0 can mean
  // no edge because entry 0 of the list is unused.
  int32_t AddEdge(int32_t v1, int32_t v2, int32_t status) {
    if (v1 == v2) return 0;
    b_.edges.push_back(OldRoofBody::Edge{v1, v2, 0, 0, status});
    return static_cast<int32_t>(b_.edges.size()) - 1;
  }

  // The point that closes a contour: one the net connects the last point to, of the same range,
  // other than its predecessor; 0 when none.
  int32_t Closing(int32_t last, int32_t lo, int32_t hi) const {
    int32_t found = 0;
    ForConns(last, [&](int32_t q) {
      if (found == 0 && q >= lo && q <= hi && q != last - 1 && q != last) found = q;
    });
    return found;
  }

  void Edges() {
    if (eaves_) {
      const int32_t f1 = First(1), l1 = Last(1);
      baseCount_ = l1 - f1 + 1;
      baseEdge_.assign(static_cast<size_t>(baseCount_) + 1, 0);
      for (int32_t i = 1; i < baseCount_; ++i) {
        baseEdge_[static_cast<size_t>(i)] = AddEdge(i, i + 1, Marked(f1 + i - 1, f1 + i) ? 1 : 0);
      }
      const int32_t close = Closing(l1, f1, l1);
      if (close != 0) {
        baseEdge_[static_cast<size_t>(baseCount_)] =
            AddEdge(baseCount_, close - f1 + 1, Marked(l1, close) ? 1 : 0);
        baseCloseTo_ = close - f1 + 1;
      }
      vertEdge_.assign(static_cast<size_t>(baseCount_) + 1, 0);
      for (int32_t j = 1; j <= baseCount_; ++j) {
        const int32_t before = baseEdge_[static_cast<size_t>(j == 1 ? baseCount_ : j - 1)];
        const int32_t after = baseEdge_[static_cast<size_t>(j)];
        const bool hidden = before != 0 && after != 0 && b_.edges[static_cast<size_t>(before)].status == 1 &&
                            b_.edges[static_cast<size_t>(after)].status == 1;
        vertEdge_[static_cast<size_t>(j)] = AddEdge(j, V(f1 + j - 1), hidden ? 1 : 0);
      }
    }
    // The number of the last base or upright edge, 0 without eaves. Searches for roof edges start
    // after it.
    eavesEdges_ = static_cast<int32_t>(b_.edges.size()) - 1;
    for (int32_t j = 1; j <= levels_; ++j) {
      const int32_t f = First(j), l = Last(j);
      for (int32_t p = f; p < l; ++p) AddEdge(V(p), V(p + 1), Marked(p, p + 1) ? 1 : 0);
      const int32_t close = Closing(l, f, l);
      if (close != 0) AddEdge(V(l), V(close), Marked(l, close) ? 1 : 0);
      for (int32_t k = f; k <= l; ++k) {
        ForConns(k, [&](int32_t q) {
          // Only connections to points beyond this level's last are added, so a link between two
          // levels that is listed from both ends gives one edge. A link within the level that is
          // not part of its contour gives none.
          if (q > l) AddEdge(V(k), V(q), Marked(k, q) ? 1 : 0);
        });
      }
    }
  }

  // The edge after `after` joining vertices p and q with a free polygon slot (negative when it runs
  // from q to p); a new edge from p to q when every such edge has two polygons; 0 when none joins.
  int32_t FindRoofEdge(int32_t p, int32_t q, int32_t after) {
    int32_t lastFound = 0;
    const int32_t count = static_cast<int32_t>(b_.edges.size()) - 1;
    for (int32_t e = after + 1; e <= count; ++e) {
      const OldRoofBody::Edge& ed = b_.edges[static_cast<size_t>(e)];
      const bool fwd = ed.v1 == p && ed.v2 == q, back = ed.v1 == q && ed.v2 == p;
      if (!fwd && !back) continue;
      if (ed.p1 == 0 || ed.p2 == 0) return fwd ? e : -e;
      lastFound = e;
    }
    if (lastFound == 0) return 0;
    // An edge has room for two polygons, so a third face along the same line gets a parallel edge
    // with the same status. Its number is positive because it runs from p to q.
    return AddEdge(p, q, b_.edges[static_cast<size_t>(lastFound)].status);
  }

  void AddPolygon(std::vector<OldRoofBody::Face>* list, const std::vector<int32_t>& edges) {
    for (int32_t e : edges)
      if (e == 0) return;  // a face one of whose edges is missing is left out
    // Eaves and roof faces share one numbering, eaves first, in the order ConvOldRoof sends them.
    // This holds only because no eaves face is added once the roof faces have begun.
    const int32_t number = static_cast<int32_t>(b_.eavesFaces.size() + b_.roofFaces.size()) + 1;
    for (int32_t e : edges) {
      OldRoofBody::Edge& ed = b_.edges[static_cast<size_t>(std::abs(e))];
      if (ed.p1 == 0) ed.p1 = number;
      else if (ed.p2 == 0) ed.p2 = number;
    }
    list->push_back(OldRoofBody::Face{static_cast<int32_t>(edges.size()), edges});
  }

  // The signed number of a known edge run from p to q.
  int32_t Oriented(int32_t e, int32_t p) const {
    if (e == 0) return 0;
    return b_.edges[static_cast<size_t>(e)].v1 == p ? e : -e;
  }

  void EavesFaces() {
    if (baseCount_ < 2) return;
    const int32_t f1 = First(1);
    for (int32_t i = 1; i <= baseCount_; ++i) {
      const int32_t a = i == baseCount_ ? 1 : i + 1;
      // The base edge must exist and end at the next base point (the closing one may not).
      const int32_t base = baseEdge_[static_cast<size_t>(i)];
      if (base == 0 || (i == baseCount_ && baseCloseTo_ != 1)) continue;
      const int32_t level = FindRoofEdge(V(f1 + a - 1), V(f1 + i - 1), eavesEdges_);
      if (level == 0 || b_.edges[static_cast<size_t>(std::abs(level))].status == 1) continue;
      // The loop runs along the base, up, back along the level and down. With four points and i =
      // 1 it passes vertices 1, 2, 6, 5 and returns to 1.
      AddPolygon(&b_.eavesFaces, {Oriented(base, i), Oriented(vertEdge_[static_cast<size_t>(a)], a), level,
                                  -Oriented(vertEdge_[static_cast<size_t>(i)], i)});
    }
  }

  // The lowest-numbered point of the levels in [lo, hi] that the net connects to p; 0 when none.
  int32_t LowestConn(int32_t p, int32_t lo, int32_t hi) const {
    int32_t best = 0;
    ForConns(p, [&](int32_t q) {
      const int32_t j = LevelOf(q);
      if (j >= lo && j <= hi && (best == 0 || q < best)) best = q;
    });
    return best;
  }

  bool Coplanar(int32_t j, int32_t n, int32_t t, int32_t b) const {
    auto at = [&](int32_t p) { return b_.verts[static_cast<size_t>(V(p))]; };
    const Coord3D o = at(j), u0 = at(t), v0 = at(b), w0 = at(n);
    const Coord3D u{u0.x - o.x, u0.y - o.y, u0.z - o.z}, v{v0.x - o.x, v0.y - o.y, v0.z - o.z},
        w{w0.x - o.x, w0.y - o.y, w0.z - o.z};
    // The triple product is the volume spanned by the three vectors from j, so the tolerance is a
    // volume and not a distance. A unit square with one corner lifted by 0.001 gives 0.001, above
    // the 0.0001 limit, and is split into triangles.
    const double triple = u.x * (v.y * w.z - v.z * w.y) - u.y * (v.x * w.z - v.z * w.x) + u.z * (v.x * w.y - v.y * w.x);
    return std::fabs(triple) < kCoplanar;
  }

  int32_t Edge(int32_t p, int32_t q) { return FindRoofEdge(V(p), V(q), eavesEdges_); }

  void RoofFaces() {
    for (int32_t lv = 1; lv <= levels_; ++lv) {
      const int32_t f = First(lv), l = Last(lv);
      for (int32_t j = f; j <= l; ++j) {
        const int32_t n = j == l ? f : j + 1;
        // Looks down from each edge of the upper contour: the lowest-numbered lower point
        // connected to n makes a triangle if j connects to it too. Marked edges are not excluded
        // here, unlike in the upward case below.
        if (lv > 1) {
          const int32_t t = LowestConn(n, 1, lv - 1);
          if (t != 0 && Connects(j, t)) AddPolygon(&b_.roofFaces, {Edge(n, j), Edge(j, t), Edge(t, n)});
        }
        if (lv >= levels_ || Marked(j, n)) continue;
        const int32_t t = LowestConn(n, lv + 1, levels_);
        if (t == 0) continue;
        if (Connects(j, t)) {
          AddPolygon(&b_.roofFaces, {Edge(j, n), Edge(n, t), Edge(t, j)});
          continue;
        }
        // t does not connect to j, so a quad is tried, with b the point before t on its contour.
        // For levels 1 to 4 and 5 to 8 joined by 1-5 and 2-6, edge 1-2 gets t = 6 and b = 5,
        // giving the face 1, 2, 6, 5.
        const int32_t next = LevelOf(t);
        int32_t b = t == First(next) ? Last(next) : t - 1;
        if (!Connects(j, b)) {
          b = 0;
          ForConns(t, [&](int32_t q) {
            if (b == 0 && LevelOf(q) == lv + 1 && Connects(j, q)) b = q;
          });
        }
        // One gap gives up the whole roof: BuildOldRoofBody then empties the body.
        if (b == 0) throw Unbuildable{};
        if (Coplanar(j, n, t, b)) {
          AddPolygon(&b_.roofFaces, {Edge(j, n), Edge(n, t), Edge(t, b), Edge(b, j)});
        } else {
          // The diagonal is a hidden edge from j to t. The first triangle runs it backwards and
          // the second forwards, so its number is used directly instead of being looked up.
          const int32_t diag = AddEdge(V(j), V(t), 1);
          AddPolygon(&b_.roofFaces, {Edge(j, n), Edge(n, t), -diag});
          AddPolygon(&b_.roofFaces, {diag, Edge(t, b), Edge(b, j)});
        }
      }
    }
  }

  // Closes the body at the top level if the contour has at least three edges and each of them is
  // present and not hidden; otherwise there is no top face. A clockwise body has this contour
  // walked from its end, which is why the top is sent without the reversal the other faces get.
  void TopFace() {
    const int32_t f = First(levels_), l = Last(levels_);
    std::vector<int32_t> edges;
    const int32_t count = l - f + 1;
    for (int32_t s = 0; s < count; ++s) {
      int32_t p, q;
      if (!b_.orient) {
        p = f + s;
        q = p == l ? f : p + 1;
      } else {
        p = l - s;
        q = p == f ? l : p - 1;
      }
      const int32_t e = Edge(p, q);
      if (e == 0 || b_.edges[static_cast<size_t>(std::abs(e))].status == 1) return;
      edges.push_back(e);
    }
    if (edges.size() <= 2) return;
    const int32_t number = static_cast<int32_t>(b_.eavesFaces.size() + b_.roofFaces.size()) + 1;
    for (int32_t e : edges) {
      OldRoofBody::Edge& ed = b_.edges[static_cast<size_t>(std::abs(e))];
      if (ed.p1 == 0) ed.p1 = number;
      else if (ed.p2 == 0) ed.p2 = number;
    }
    b_.top = OldRoofBody::Face{static_cast<int32_t>(edges.size()), edges};
    b_.hasTop = true;
  }

  const OldRoof& roof_;
  const OldRoofNet& net_;
  OldRoofBody& b_;
  int32_t levels_ = 0, n_ = 0, pairCount_ = 0;
  int32_t ends_[kMaxLevels + 1] = {};
  bool eaves_ = false;
  int32_t base_ = 0;
  int32_t baseCount_ = 0, baseCloseTo_ = 0, eavesEdges_ = 0;
  std::vector<int32_t> baseEdge_, vertEdge_;
};

// A null handle reads as an empty list, and bytes short of a whole element are dropped. Of the
// net's four lists only the marked pairs may come out empty, since Check refuses a net whose other
// lists are too short.
template <typename T>
bool ReadArray(tb::Handle h, std::vector<T>* out) {
  out->clear();
  if (h == nullptr) return true;
  const int32_t size = GetHdlSize(h);
  if (size < 0) return false;
  out->resize(static_cast<size_t>(size) / sizeof(T));
  if (!out->empty()) std::memcpy(out->data(), *h, out->size() * sizeof(T));
  return true;
}

// The roof's net read from the record heap; false when the block is missing or unreadable.
bool ReadOldRoofNet(int32_t memo, OldRoofNet* net) {
  tb::Handle h[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!GetNetMemo(memo, &h[0], &h[1], &h[2], &h[3])) return false;
  bool ok = false;
  try {
    ok = ReadArray(h[0], &net->points) && ReadArray(h[1], &net->ends) && ReadArray(h[2], &net->conns) &&
         ReadArray(h[3], &net->pairs);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (tb::Handle& x : h)
    if (x != nullptr) DisposeHdl(x);
  return ok;
}

void SendFace(const OldRoofBody::Face& face, int32_t vect, int32_t status, bool reverse) {
  const PrimDriver& d = CurPrimDriver();
  if (d.PrimPgon == nullptr) return;
  std::vector<int32_t> edges = face.edges;
  // Turning a face round takes both reversing the order and flipping each sign: 1, 5, -3, -2
  // becomes 2, 3, -5, -1. This is done on a copy, so the body keeps its own order.
  if (reverse) {
    std::reverse(edges.begin(), edges.end());
    for (int32_t& e : edges) e = -e;
  }
  d.PrimPgon(static_cast<int32_t>(edges.size()), vect, status, edges.data());
}

}  // namespace

// The body is reset at the start and again on each failure, so a caller finds either a built body
// or an empty one.
int16_t BuildOldRoofBody(const OldRoof& roof, const OldRoofNet& net, OldRoofBody* body) {
  *body = OldRoofBody{};
  try {
    OldRoofBuilder b(roof, net, body);
    const int16_t r = b.Build();
    if (r != kOldRoofBuilt) *body = OldRoofBody{};
    return r;
  } catch (const std::bad_alloc&) {
    *body = OldRoofBody{};
    return kOldRoofNoMem;
  }
}

bool ConvOldRoof(int32_t index, const OldRoof& roof) {
  if (roof.head.state <= 0 || (GetLayerFlags(roof.head.layer) & kHiddenLayer) != 0) return true;
  const ConvIdText id(roof.idText);
  OldRoofNet net;
  OldRoofBody body;
  const int16_t r = ReadOldRoofNet(roof.pointBlock, &net) ? BuildOldRoofBody(roof, net, &body) : kOldRoofBadData;
  if (r == kOldRoofNoMem) {
    PrimConv().abort = 1;
    ReportPrimMsg(4, 708, id.text, false);
    return false;
  }
  if (r != kOldRoofBuilt) {
    ReportPrimMsg(7, 2016, id.text, false);
    return true;
  }
  const PrimDriver& d = CurPrimDriver();
  SendPrimDelAll();
  SendStoryVars(roof.head.story);
  CallPrim(&PrimDriver::PrimComment, id.text);
  CallPrim(&PrimDriver::PrimElemInfo, 8, index, 0, roof.head.unId);
  CallPrim(&PrimDriver::PrimLayer, roof.head.layer);
  CallPrim(&PrimDriver::PrimBodyOpen);
  SetBodyStatusWord(0);
  // Vertex heights count from the base of the roof, so the body is lifted by the story level plus
  // pivotElev.
  SendPrimXform(3, GetStoryLevel(roof.head.story) + roof.pivotElev);
  CallPrim(&PrimDriver::PrimPen, roof.head.state);
  // The top face's normal, and its index within the body.
  int32_t topVect = 0;
  // The normal goes out before the top face, which has to name it by index.
  if (body.hasTop) {
    CallPrim(&PrimDriver::PrimVect, 0.0, 0.0, 1.0);
    topVect = LastSentVectIndex();
  }
  if (d.PrimVert != nullptr)
    for (size_t i = 1; i < body.verts.size(); ++i) d.PrimVert(body.verts[i].x, body.verts[i].y, body.verts[i].z);
  if (d.PrimEdge != nullptr)
    for (size_t i = 1; i < body.edges.size(); ++i) {
      const OldRoofBody::Edge& e = body.edges[i];
      d.PrimEdge(e.v1, e.v2, e.p1, e.p2, e.status);
    }
  if (!body.eavesFaces.empty()) CallPrim(&PrimDriver::PrimMaterial, roof.material);
  for (const OldRoofBody::Face& f : body.eavesFaces) SendFace(f, 0, 0, body.orient);
  if (!body.roofFaces.empty()) CallPrim(&PrimDriver::PrimMaterial, roof.material2);
  for (const OldRoofBody::Face& f : body.roofFaces)
    if (f.count == 3 || f.count == 4) SendFace(f, 0, -1, body.orient);
  if (body.hasTop) SendFace(body.top, topVect, -1, false);
  // An abort raised by this point is reported, but the body is still closed.
  if (PrimConv().abort != 0) ReportPrimMsg(7, 2016, id.text, false);
  CallPrim(&PrimDriver::PrimBodyClose);
  return true;
}

bool ConvOldRoofElem(int32_t index) {
  const ElemHead* rec = GetPlanElemRec(kOldRoofType, index, false);
  if (rec == nullptr) return true;
  OldRoof roof;
  std::memcpy(&roof, rec, sizeof roof);
  return ConvOldRoof(index, roof);
}
