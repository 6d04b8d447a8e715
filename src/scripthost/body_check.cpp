/*
 * Walks one stored body in passes, from edges and vectors to polygons and finally the edge totals,
 * and stops at the first fault with its text. The order matters: the polygon pass follows edge
 * numbers to vertices without testing the vertex indices again, relying on the edge pass. Polygons
 * also fill per-edge counters that the last loops judge. Vector lengths and the body's flag bit
 * are corrected directly in the model, and stay corrected even if a later test fails.
 */
#include "scripthost/body_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/model_polygons.h"

namespace {

// Writes item n of list 2006 into text with the numbers in place of its %d placeholders, in order;
// any other conversion is written as it stands, so a text cannot read more than it is given.
void Message(BuildTextProc fetch, char* text, int16_t n, std::initializer_list<int32_t> args) {
  text[0] = 0;
  if (fetch == nullptr) return;
  char format[kBodyCheckTextSize] = {};
  if (!fetch(format, kBodyCheckList, n)) return;
  format[kBodyCheckTextSize - 1] = 0;
  auto next = args.begin();
  size_t out = 0;
  // Both loops stop one character early to leave room for the closing zero, so a long text is cut
  // off, not overrun.
  for (const char* p = format; *p != 0 && out + 1 < kBodyCheckTextSize; p++) {
    if (p[0] == '%' && p[1] == 'd' && next != args.end()) {
      char num[16];
      int len = std::snprintf(num, sizeof num, "%d", *next++);
      for (int i = 0; i < len && out + 1 < kBodyCheckTextSize; i++) text[out++] = num[i];
      p++;
    } else {
      text[out++] = *p;
    }
  }
  text[out] = 0;
}

int32_t Count(int32_t first, int32_t last) { return first <= 0 || last < first ? 0 : last - first + 1; }

}  // namespace

int16_t CheckBody(int32_t bodyInd, BuildTextProc fetch, char* text) {
  text[0] = 0;
  if (bodyInd < 1 || bodyInd > GetBodyNum()) return kFail;
  ModelBody* bp;
  GetBody(&bp, bodyInd);
  const ModelBody body = *bp;
  const int32_t np = Count(body.pgonFirst, body.pgonLast), npe = Count(body.pedgFirst, body.pedgLast),
                ne = Count(body.edgeFirst, body.edgeLast), nv = Count(body.vertFirst, body.vertLast),
                nn = Count(body.vectFirst, body.vectLast);
  // A local copy, because a body without polygons cannot be held to the closed rule: its edges may
  // have -1 on both sides.
  bool closed = (body.status & 0x0001) != 0;
  const bool flagged = (body.status & 0x0002) != 0;
  if (np == 0) {
    if (npe == 0 && ne == 0 && nv == 0 && nn == 0) {
      Message(fetch, text, 16, {});
      return kFail;
    }
    closed = false;
  }
  // An empty polygon is the carrier of a surface line's normal: the edges that name it need not be in
  // its (empty) list.
  auto pgonHasEdge = [&](int32_t p, int32_t e) {
    ModelPgon* pg;
    GetPgon(&pg, body.pgonFirst + p);
    if (pg->pedgLast < pg->pedgFirst) return true;
    for (int32_t j = pg->pedgFirst; j <= pg->pedgLast; j++) {
      if (j < 0 || j >= npe) return false;
      int32_t* pe;
      GetPedg(&pe, body.pedgFirst + j);
      if (std::abs(*pe) == e) return true;
    }
    return false;
  };
  // Edges.
  for (int32_t e = 1; e <= ne; e++) {
    ModelEdge* ep;
    GetEdge(&ep, body.edgeFirst + e - 1);
    const ModelEdge edge = *ep;
    if (edge.v1 < 0 || edge.v1 >= nv || edge.v2 < 0 || edge.v2 >= nv) {
      Message(fetch, text, 17, {e});
      return kFail;
    }
    // Only -1 may stand on both sides. An unresolved reference such as -2 gets past this test but
    // is refused below as out of range.
    if (edge.pgon1 >= 0 && edge.pgon1 == edge.pgon2) {
      Message(fetch, text, 18, {edge.pgon1, e});
      return kFail;
    }
    const int32_t refs[2] = {edge.pgon1, edge.pgon2};
    for (int side = 0; side < 2; side++) {
      int32_t ref = refs[side];
      if (ref == -1) {
        if (closed) {
          Message(fetch, text, 20, {side + 1, ref + 1, e});
          return kFail;
        }
        continue;
      }
      if (ref < 0 || ref >= np || !pgonHasEdge(ref, e)) {
        Message(fetch, text, 19, {side + 1, ref + 1, e});
        return kFail;
      }
    }
  }
  // Vectors.
  for (int32_t i = 0; i < nn; i++) {
    ModelVect* v;
    GetVect(&v, body.vectFirst + i);
    double q = v->x * v->x + v->y * v->y + v->z * v->z;
    // q is the squared length. Written as a negation, the test also catches NaN, which would pass
    // a plain less-than.
    if (!(q >= 0.00001)) {
      Message(fetch, text, 21, {i + 1});
      return kFail;
    }
    // A vector (0, 0, 2) has q = 4 and is divided by 2, giving (0, 0, 1).
    if (q < 0.99999 || q > 1.00001) {
      double l = std::sqrt(q);
      v->x /= l;
      v->y /= l;
      v->z /= l;
    }
  }
  // Slot 0 stays unused because edge numbers start at 1. uses counts how often polygons name an
  // edge; dirs adds 1 for each forward use and subtracts 1 for each reversed one.
  std::vector<int32_t> uses, dirs;
  try {
    uses.assign(static_cast<size_t>(ne) + 1, 0);
    dirs.assign(static_cast<size_t>(ne) + 1, 0);
  } catch (const std::bad_alloc&) {
    return 99;
  }
  // A negative reference runs the edge backwards: for an edge from vertex 4 to 7 it starts at 7
  // and ends at 4.
  auto vertOf = [&](int32_t ref, bool end) {
    ModelEdge* ep;
    GetEdge(&ep, body.edgeFirst + std::abs(ref) - 1);
    return (ref > 0) == end ? ep->v2 : ep->v1;
  };
  auto vert = [&](int32_t rel) {
    ModelVert* v;
    return *GetVert(&v, body.vertFirst + rel);
  };
  bool anyFlagged = false;
  std::vector<int32_t> entries;
  for (int32_t p = 0; p < np; p++) {
    ModelPgon* pgp;
    GetPgon(&pgp, body.pgonFirst + p);
    const ModelPgon pg = *pgp;
    if ((pg.status & 0x02) != 0) anyFlagged = true;
    const int32_t cnt = pg.pedgLast < pg.pedgFirst ? 0 : pg.pedgLast - pg.pedgFirst + 1;
    if (cnt > 0 && (pg.pedgFirst < 0 || pg.pedgLast >= npe)) {
      Message(fetch, text, 25, {0, p + 1});
      return kFail;
    }
    if (cnt > 0 && (pg.iumat <= 0 || pg.iumat > GetUMATNum())) {
      Message(fetch, text, 23, {pg.iumat, p + 1});
      return kFail;
    }
    // An empty polygon may go without a normal; one it has (a surface line's) must be the body's.
    if ((cnt > 0 || pg.ivect != 0) && (pg.ivect == 0 || std::abs(pg.ivect) > nn)) {
      Message(fetch, text, 24, {pg.ivect, p + 1});
      return kFail;
    }
    ModelVect* vp;
    GetVect(&vp, body.vectFirst + std::abs(pg.ivect) - 1);
    const double sign = pg.ivect < 0 ? -1.0 : 1.0;
    const double n[3] = {sign * vp->x, sign * vp->y, sign * vp->z};
    entries.clear();
    int32_t prev = 0;
    for (int32_t j = 0; j < cnt; j++) {
      int32_t* pe;
      GetPedg(&pe, body.pedgFirst + pg.pedgFirst + j);
      const int32_t ref = *pe;
      entries.push_back(ref);
      // A zero separates contours, so the next edge starts a new chain and is not compared with
      // the last one.
      if (ref == 0) {
        prev = 0;
        continue;
      }
      const int32_t e = std::abs(ref);
      if (e > ne) {
        Message(fetch, text, 25, {e, p + 1});
        return kFail;
      }
      uses[e]++;
      dirs[e] += ref > 0 ? 1 : -1;
      if (prev != 0 && vertOf(prev, true) != vertOf(ref, false)) {
        Message(fetch, text, 26, {p + 1, e});
        return kFail;
      }
      const int32_t a = vertOf(ref, false), b = vertOf(ref, true);
      if (a == b) {
        Message(fetch, text, 27, {p + 1, e});
        return kFail;
      }
      const ModelVert va = vert(a), vb = vert(b);
      const double d[3] = {vb.x - va.x, vb.y - va.y, vb.z - va.z};
      const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // The quotient is the sine of the edge's angle to the polygon's plane. With normal (0, 0, 1)
      // an edge (1, 0, 0.02) gives about 0.02 and fails. Edges up to 0.1 long are exempt.
      if (dd > 0.01 && std::fabs(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / std::sqrt(dd) > 0.01) {
        Message(fetch, text, 29, {e, p + 1});
        return kFail;
      }
      prev = ref;
    }
    // Polygons with either of these bits get the full orientation test, whose results 1 to 3
    // select messages 32 to 34. The others are judged by their first corner alone.
    if ((pg.status & 0x30) != 0) {
      int16_t r = CheckPgonOrient(body.vectFirst - 1, pg.ivect, body.edgeFirst - 1, body.vertFirst, cnt,
                                  entries.data(), true, false, GetEdge, GetVert, GetVect);
      if (r >= 1 && r <= 3) {
        Message(fetch, text, static_cast<int16_t>(31 + r), {p + 1});
        return kFail;
      }
    } else if (cnt >= 2) {
      if (entries[0] == 0 || entries[1] == 0) {
        Message(fetch, text, 30, {p + 1});
        return kFail;
      }
      const int32_t i1 = vertOf(entries[0], false), i2 = vertOf(entries[0], true), i3 = vertOf(entries[1], true);
      const ModelVert p1 = vert(i1), p2 = vert(i2), p3 = vert(i3);
      auto same = [](const ModelVert& a, const ModelVert& b) {
        return std::fabs(a.x - b.x) < 0.00001 && std::fabs(a.y - b.y) < 0.00001 && std::fabs(a.z - b.z) < 0.00001;
      };
      // A corner with coinciding points has no usable turn and is skipped. For (0,0,0), (1,0,0),
      // (1,1,0) and normal (0,0,1) the product is -1 and passes; the opposite turn gives a
      // positive value and fails.
      if (i1 != i2 && i2 != i3 && i1 != i3 && !same(p1, p2) && !same(p2, p3) && !same(p1, p3)) {
        const double u[3] = {p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
        const double w[3] = {p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
        const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (c[0] * n[0] + c[1] * n[1] + c[2] * n[2] > 1e-10) {
          Message(fetch, text, 31, {p + 1});
          return kFail;
        }
      }
    }
  }
  GetBody(&bp, bodyInd);
  // A mismatch is repaired and only warned about, so the text may be filled although the result is
  // 0. A fault found below overwrites the warning.
  if (anyFlagged && !flagged) {
    Message(fetch, text, 36, {});
    bp->status |= 0x0002;
  } else if (!anyFlagged && flagged) {
    Message(fetch, text, 37, {});
    bp->status &= static_cast<uint16_t>(~0x0002);
  }
  if (closed) {
    // In a closed body two polygons must run along a shared edge in opposite directions, adding up
    // to 0; two uses in the same direction give 2 or -2 and fail.
    for (int32_t e = 1; e <= ne; e++) {
      if (dirs[e] < -1 || dirs[e] > 1) {
        Message(fetch, text, 38, {e});
        return kFail;
      }
    }
  }
  // Applies to open bodies as well, and catches three uses whose directions add up to only 1 or
  // -1.
  for (int32_t e = 1; e <= ne; e++) {
    if (uses[e] > 2) {
      Message(fetch, text, 39, {e});
      return kFail;
    }
  }
  return 0;
}
