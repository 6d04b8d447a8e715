/*
 * Works out which parts of the model edges are hidden and hands them out as 2D lines. After a
 * check of the body, an edge starts as one range over its full length, and the visible pieces
 * stored for it are cut out of that range. What is left is either returned as 0..1 parameters for
 * one edge, or projected to x-y, split into stubs, clipped, offset and passed to the receiver. The
 * pieces are only read here, so they must be in the store before either entry point is called.
 */
#include "views3d/passes/hidden_edges.h"

#include <algorithm>
#include <cmath>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/user_break.h"
#include "geom/view_clipping.h"
#include "views3d/passes/hline_pieces.h"
#include "views3d/passes/junction_edges.h"

namespace hline {

namespace {

constexpr uint16_t kEdgeSectionRule = 0x1000;

// What the pass reads of a body: the body and view records; false when the pass leaves it out.
bool HiddenEdgeBody(int32_t body, ModelBody* b, m3d::UBodyRec* u) {
  ModelBody* bp;
  *b = *GetCurBody(&bp, body);
  m3d::UBodyRec* up;
  *u = *m3d::GetUBody(&up, body);
  if (b->type == m3d::kTypeNoBox || IsShadowLineBody(body)) return false;
  if ((b->status & kBodyOutOfViews) != 0) return false;
  if (b->edgeFirst < 1 || b->edgeLast < b->edgeFirst) return false;
  if ((u->status & m3d::kUBodyNoView) != 0) return false;
  // A body without pieces normally stays in, and its edges then count as hidden whole; only flag
  // 0x0200 turns the missing pieces into a reason to drop it.
  const bool hasPieces = u->hEdgeFirst >= 1 && u->hEdgeLast >= u->hEdgeFirst;
  return hasPieces || (GetEnvDispFlags() & kDispOnlyBodiesWithPieces) == 0;
}

// The hidden stretches of one edge as lengths along it (0..len); false when the edge is not drawn.
bool EdgeStretches(const ModelBody& b, const m3d::UBodyRec& u, int32_t e, double p1[3], double p2[3], double* len,
                   std::vector<double>* out) {
  out->clear();
  ModelEdge* ep;
  const ModelEdge edge = *GetCurEdge(&ep, e);
  int16_t* w;
  if ((*m3d::GetUEdge(&w, e + u.edgeOffset) & m3d::kUEdgeSoftHidden) != 0) return false;
  if ((edge.status & kEdgeNotDrawn) != 0) return false;
  if ((GetEnvDispFlags() & kDispNoSectionRuleEdges) != 0 && (edge.status & kEdgeSectionRule) != 0) return false;
  const int32_t nVert = b.vertLast - b.vertFirst + 1;
  if (edge.v1 < 0 || edge.v1 >= nVert || edge.v2 < 0 || edge.v2 >= nVert) return false;
  m3d::UVertRec* vp;
  const m3d::UVertRec a = *m3d::GetUVert(&vp, b.vertFirst + edge.v1 + u.vertOffset);
  const m3d::UVertRec c = *m3d::GetUVert(&vp, b.vertFirst + edge.v2 + u.vertOffset);
  p1[0] = a.x, p1[1] = a.y, p1[2] = a.z;
  p2[0] = c.x, p2[1] = c.y, p2[2] = c.z;
  const double d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  *len = std::sqrt(l2);
  bool seen = false, cut = false;
  std::vector<double> ranges{0.0, *len};
  const bool pieces = u.hEdgeFirst >= 1 && u.hEdgeLast >= u.hEdgeFirst;
  for (int32_t h = pieces ? u.hEdgeFirst : 1; pieces && h <= u.hEdgeLast; ++h) {
    m3d::HEdge* hp;
    const m3d::HEdge he = *m3d::GetHEdge(&hp, h);
    if (he.tag != e) continue;
    // Tested only once a piece of this edge turns up, ahead of the division by the length below;
    // an edge without pieces keeps its full range however short it is.
    if (!seen && l2 < 0.00001) return false;
    seen = true;
    if (ranges.empty()) break;
    const double ux = d[0] / *len, uy = d[1] / *len, uz = d[2] / *len;
    m3d::HVert* hv;
    const m3d::HVert s = *m3d::GetHVert(&hv, he.v1), t = *m3d::GetHVert(&hv, he.v2);
    // Projecting both piece ends on the edge's unit direction gives their distances from p1. A
    // piece may run against the edge, hence the min and max: on an edge of length 10, a piece from
    // 7 back to 4 leaves 0..4 and 7..10.
    const double ts = (s.x - p1[0]) * ux + (s.y - p1[1]) * uy + (s.z - p1[2]) * uz;
    const double tt = (t.x - p1[0]) * ux + (t.y - p1[1]) * uy + (t.z - p1[2]) * uz;
    if (CutEdgeRange(&ranges, &cut, std::min(ts, tt), std::max(ts, tt)) == 1) ranges.clear();
    // What is left of a range shorter than the tolerance counts as nothing.
    bool any = false;
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) any = any || ranges[i + 1] - ranges[i] >= 0.0005;
    if (!any) ranges.clear();
  }
  // An edge that is visible along its whole length returns true with an empty list, so true alone
  // does not mean that something is hidden.
  if (!seen || !cut) {
    out->assign({0.0, *len});
  } else {
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
      if (ranges[i + 1] - ranges[i] >= 0.0005) {
        out->push_back(ranges[i]);
        out->push_back(ranges[i + 1]);
      }
    }
  }
  return true;
}

}  // namespace

// Appends four numbers per line. With stub 2, a stretch from (0, 0) to (10, 0) gives (0, 0)-(2, 0)
// and (8, 0)-(10, 0); one of length 3 is shorter than 4 and stays whole.
void StretchLines(double ax, double ay, double bx, double by, double stub, std::vector<double>* lines) {
  lines->clear();
  const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  const bool stubs = 4 * stub * stub > 0.00001;
  if (stubs && l2 >= 4 * stub * stub) {
    const double l = std::sqrt(l2), wx = dx / l * stub, wy = dy / l * stub;
    lines->insert(lines->end(), {ax, ay, ax + wx, ay + wy, bx - wx, by - wy, bx, by});
  } else {
    lines->insert(lines->end(), {ax, ay, bx, by});
  }
}

bool HiddenStretches(int32_t body, int32_t edge, std::vector<double>* out) {
  out->clear();
  ModelBody b;
  m3d::UBodyRec u;
  if (!HiddenEdgeBody(body, &b, &u) || edge < b.edgeFirst || edge > b.edgeLast) return false;
  double p1[3], p2[3], len = 0;
  if (!EdgeStretches(b, u, edge, p1, p2, &len, out)) return false;
  for (double& t : *out) t = len > 0 ? t / len : 0;
  return true;
}

int16_t DrawHiddenEdges(const double* clip, double xOff, double yOff, int16_t penFilter, HiddenLineProc proc,
                        void* ctx) {
  if (proc == nullptr) return 0;
  int16_t lineType = 1, stubCount = 0;
  GetEnvCounts(&lineType, &stubCount);
  lineType = std::max<int16_t>(lineType, 1);
  // The count is in hundredths, so 150 gives stubs of 1.5; zero and negative counts give 0, which
  // draws the stretches whole.
  const double stub = std::clamp<int16_t>(stubCount, 0, 30000) * 0.01;
  Box box{};
  if (clip != nullptr) box = Box{clip[0], clip[1], clip[2], clip[3]};
  std::vector<double> stretches, lines;
  const int32_t n = GetBodyNum();
  for (int32_t body = 1; body <= n; ++body) {
    if (CheckInterrupt(true)) return -1111;
    ModelBody b;
    m3d::UBodyRec u;
    if (!HiddenEdgeBody(body, &b, &u)) continue;
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
      ModelEdge* ep;
      const int16_t pen = GetCurEdge(&ep, e)->color;
      if (penFilter > 0 && pen != penFilter) continue;
      double p1[3], p2[3], len = 0;
      if (!EdgeStretches(b, u, e, p1, p2, &len, &stretches)) continue;
      // The length includes depth, so these are x-y steps per unit of 3D length: on an edge from
      // (0, 0, 0) to (3, 4, 12), length 13, the position 6.5 lands on (1.5, 2).
      const double ux = len > 0 ? (p2[0] - p1[0]) / len : 0, uy = len > 0 ? (p2[1] - p1[1]) / len : 0;
      for (size_t i = 0; i + 1 < stretches.size(); i += 2) {
        StretchLines(p1[0] + stretches[i] * ux, p1[1] + stretches[i] * uy, p1[0] + stretches[i + 1] * ux,
                     p1[1] + stretches[i + 1] * uy, stub, &lines);
        for (size_t k = 0; k + 3 < lines.size(); k += 4) {
          double x1 = lines[k], y1 = lines[k + 1], x2 = lines[k + 2], y2 = lines[k + 3];
          // Clipping follows the split into stubs, so the box can shorten a stub but not shift it,
          // and precedes the offsets, so the box is in view coordinates.
          if (clip != nullptr && ClipSegToBox(&box, &x1, &y1, &x2, &y2)) continue;
          const HiddenLine2D line{x1 + xOff, y1 + yOff, x2 + xOff, y2 + yOff, pen, lineType, body};
          if (const int16_t rc = proc(line, ctx); rc < 0) return rc;
        }
      }
    }
  }
  return 0;
}

}  // namespace hline
