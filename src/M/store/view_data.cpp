/*
 * Turns the current model's records into what a view needs to know about them: a box, view vector
 * and facing per polygon, a contour mark per edge, a box per body, and colour, position and
 * direction per light. CalcUPgon writes the view vectors whose z MarkContourEdges reads, so a
 * body's polygons have to be done before its edges. These two and CalcUBodyBox work with records
 * of the current projection, while the light marks stand apart: they go into the status of the
 * primary edges and need a direction but no projection.
 */
#include "M/store/view_data.h"

#include <cmath>
#include <cstdlib>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "geom/vectors3d.h"
#include "geom/view_projections.h"

namespace m3d {

namespace {

constexpr double kOrientTol = 1e-10;  // corner orientation, squared length of a view vector
constexpr double kFacingTol = 1e-5;   // facing values of the contour and light marks
constexpr uint16_t kBodyLightEdges = 0x0002;  // a body whose soft edges take light marks

Coord3D Vert(int32_t index) {
  ModelVert* v = nullptr;
  GetCurVert(&v, index);
  return {v->x, v->y, v->z};
}

Coord3D UVert(int32_t index) {
  UVertRec* v = nullptr;
  GetUVert(&v, index);
  return {v->x, v->y, v->z};
}

// The polygon's normal through its signed index (relative to the body's first normal); zero when the
// index names no normal.
Coord3D PgonNormal(int32_t ivect, int32_t firstVect, bool current = true) {
  // The index counts from 1 within the body and its sign only turns the normal round: with
  // firstVect 11, an ivect of -3 reads normal 13 and returns it negated.
  const int32_t at = firstVect + std::abs(ivect) - 1;
  // A zero normal gives zero dot products, so such a polygon never counts as facing away and never
  // makes an edge lit alike.
  if (ivect == 0 || firstVect < 1 || at > (current ? GetCurVectNum() : GetVectNum())) return {0, 0, 0};
  ModelVect* n = nullptr;
  if (current) {
    GetCurVect(&n, at);
  } else {
    GetVect(&n, at);
  }
  const double s = ivect < 0 ? -1.0 : 1.0;
  return {s * n->x, s * n->y, s * n->z};
}

Coord3D Sub(Coord3D a, Coord3D b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit length, or (0, 0, 1) when the vector has (almost) none.
Coord3D UnitOrZ(Coord3D v) {
  const double sq = Dot(v, v);
  // The negated comparison also sends a NaN length to (0, 0, 1). The limit is on the square, so
  // vectors up to 1e-5 long count as having no length.
  if (!(sq > kOrientTol)) return {0, 0, 1};
  const double len = std::sqrt(sq);
  return {v.x / len, v.y / len, v.z / len};
}

// The references of one polygon's edge run, resolved to vertex numbers of the current arrays.
struct EdgeRun {
  int32_t firstVert, firstEdge, edges, firstPedg;
  int32_t vertEnd;   // last usable vertex (primary) index
  int32_t uvertEnd;  // last uVert index
  int32_t vertOffset;

  int32_t Ref(int32_t j) const {
    int32_t* r = nullptr;
    GetCurPedg(&r, firstPedg + j);
    return *r;
  }
  // The edge's start and end vertex in the direction the reference uses; false for a separator or a
  // reference outside the body.
  bool Ends(int32_t ref, int32_t* from, int32_t* to) const {
    const int32_t rel = std::abs(ref) - 1;
    // References count from 1 and carry the direction in their sign: with firstEdge 21, a ref of
    // -4 reads edge 24 and swaps its two vertices. 0 is refused before any edge is fetched.
    if (ref == 0 || rel >= edges) return false;
    ModelEdge* e = nullptr;
    GetCurEdge(&e, firstEdge + rel);
    const int32_t a = firstVert + (ref > 0 ? e->v1 : e->v2);
    const int32_t b = firstVert + (ref > 0 ? e->v2 : e->v1);
    if (a < firstVert || b < firstVert || a > vertEnd || b > vertEnd) return false;
    // A vertex needs its uVert record as well, since CalcUPgon reads both arrays with the returned
    // numbers and does not check them again.
    if (a + vertOffset < 1 || b + vertOffset < 1 || a + vertOffset > uvertEnd || b + vertOffset > uvertEnd) {
      return false;
    }
    *from = a;
    *to = b;
    return true;
  }
};

// The normal carried through a standard view's matrix, of unit length or (0, 0, 1).
Coord3D TurnByView(const ProjRec* p, Coord3D n) {
  const double* m = p->b1.matrix;
  return UnitOrZ({m[0] * n.x + m[1] * n.y + m[2] * n.z, m[3] * n.x + m[4] * n.y + m[5] * n.z,
                  m[6] * n.x + m[7] * n.y + m[8] * n.z});
}

// A point taken through a camera projection and its mapping (perspective or panorama); false when the
// mapping fails (behind the eye, on the cylinder's axis).
bool ProjectMapped(const ProjRec* p, Coord3D* c) {
  ProjByView(p, &c->x, &c->y, &c->z);
  if (p->kind == kProjPersp) return PerspDivide(p, &c->x, &c->y, &c->z);
  if (p->kind == kProjPano) return PanoProject(p, &c->x, &c->y, &c->z);
  return true;
}

Coord3D EyeOf(const ProjRec* p) {
  const CamFrame& f = p->b1.cam;
  const CamLens& l = p->b2.lens;
  return {f.refPt.x + l.projDist * l.viewDir.x, f.refPt.y + l.projDist * l.viewDir.y,
          f.refPt.z + l.projDist * l.viewDir.z};
}

}  // namespace

void CalcUPgon(int32_t pgon, int32_t firstVect, int32_t firstVert, int32_t firstEdge, int32_t lastEdge,
               int32_t firstPedg, int32_t vertOffset, int32_t pgonOffset) {
  const int32_t at = pgon + pgonOffset;
  // A number outside either array writes nothing, so the old record stays as it was.
  if (pgon < 1 || pgon > GetCurPgonNum() || at < 1 || at > GetUPgonNum()) return;
  ModelPgon* pp = nullptr;
  const ModelPgon pg = *GetCurPgon(&pp, pgon);
  uint16_t status = pg.status;
  const Coord3D n = PgonNormal(pg.ivect, firstVect);
  const EdgeRun run{firstVert, firstEdge, lastEdge - firstEdge + 1, firstPedg, GetCurVertNum(), GetUVertNum(),
                    vertOffset};
  // Only the references inside the polygon-edge array are read.
  int32_t j0 = pg.pedgFirst, j1 = pg.pedgLast;
  // An end below the start empties both loops over the references, which leaves the box at zeros
  // and the view vector to the fallbacks.
  if (firstPedg < 1 || j0 < 0) j1 = j0 - 1;
  // Cuts the run at the array's end: with 100 references, firstPedg 90 and pedgLast 15, j1 becomes
  // 10, which is reference 100.
  if (j1 >= 0 && firstPedg + j1 > GetCurPedgNum()) j1 = GetCurPedgNum() - firstPedg;

  // Box of the polygon's vertices in projection space.
  float box[6] = {0, 0, 0, 0, 0, 0};
  int32_t firstOwn = 0;  // the polygon's first vertex (primary index), 0 when none
  for (int32_t j = j0; j <= j1; ++j) {
    int32_t from = 0, to = 0;
    // Only start vertices are taken; around a closed contour each vertex starts an edge, so the
    // box still covers them all.
    if (!run.Ends(run.Ref(j), &from, &to)) continue;
    const Coord3D u = UVert(from + vertOffset);
    const float p[3] = {static_cast<float>(u.x), static_cast<float>(u.y), static_cast<float>(u.z)};
    for (int a = 0; a < 3; ++a) {
      box[a] = firstOwn == 0 ? p[a] : std::fmin(box[a], p[a]);
      box[a + 3] = firstOwn == 0 ? p[a] : std::fmax(box[a + 3], p[a]);
    }
    if (firstOwn == 0) firstOwn = from;
  }

  const ProjRec* proj = CurViewProj();
  const bool bodyVert = firstVert >= 1 && firstVert <= GetCurVertNum();
  Coord3D view{0, 0, 1};
  bool away = false;
  if (proj->kind == kProjPersp) {
    // The first corner that gives an orientation: the projected corner's normal, turned to agree with
    // the model normal (the projection keeps orientation, so a corner that turns clockwise about the
    // normal in the model does so in projection space too).
    bool found = false, inHole = false;
    int32_t examined = 0;
    // Each step looks at a pair of references, so the loop stops one short of j1.
    for (int32_t j = j0; j < j1 && !found; ++j) {
      const int32_t r1 = run.Ref(j), r2 = run.Ref(j + 1);
      if (r1 == 0 || r2 == 0) {
        inHole = true;
        continue;
      }
      int32_t p = 0, s = 0, s2 = 0, q = 0;
      // Two references make a corner only when the first ends where the second starts; a pair that
      // does not join says nothing about the turn.
      if (!run.Ends(r1, &p, &s) || !run.Ends(r2, &s2, &q) || s2 != s) continue;
      examined = s;
      double sign = inHole ? -1.0 : 1.0;  // an outer contour turns counter-clockwise about its normal
      if ((status & kPgonTestCorners) != 0) {
        const Coord3D ms = Vert(s), mp = Vert(p), mq = Vert(q);
        // The cross product of p to s and p to q lies along n for a left turn: p (0, 0, 0), s (1,
        // 0, 0), q (1, 1, 0) and n (0, 0, 1) give w = 1 and sign 1, while q (1, -1, 0) gives w =
        // -1 and sign -1.
        const Coord3D sp = Sub(ms, mp), qp = Sub(mq, mp);
        Coord3D c;
        CrossCoord3D(&sp, &qp, &c);
        const double w = Dot(c, n);
        if (w > kOrientTol) {
          sign = 1.0;
        } else if (w < -kOrientTol) {
          sign = -1.0;
        } else {
          // The three points lie almost on a line, or n is zero, so this corner cannot tell the
          // turn and the next one is tried.
          continue;
        }
      }
      const Coord3D us = UVert(s + vertOffset), up = UVert(p + vertOffset), uq = UVert(q + vertOffset);
      const Coord3D a = Sub(us, up);
      Coord3D b = Sub(uq, us);
      Coord3D out;
      // A corner that is straight in projection space, as in a polygon seen edge-on, has no
      // normal; the search goes on and may end without one.
      if (IsParallel3D(&a, &b, &out)) continue;
      view = {sign * out.x, sign * out.y, sign * out.z};
      found = true;
    }
    // Without a usable corner the normal itself is projected: a vertex and the same vertex moved
    // by n go through the mapping, and their difference becomes the view vector. If the mapping
    // fails for either, the result is (0, 0, 1).
    if (!found && bodyVert) {
      Coord3D v = Vert(firstVert);
      Coord3D w{v.x + n.x, v.y + n.y, v.z + n.z};
      const bool front = ProjectMapped(proj, &v) && ProjectMapped(proj, &w);
      view = front ? UnitOrZ(Sub(w, v)) : Coord3D{0, 0, 1};
    }
    const int32_t facingVert = examined != 0 ? examined : firstOwn != 0 ? firstOwn : bodyVert ? firstVert : 0;
    // The facing is settled in model space, apart from the view vector found above. It does not
    // matter which vertex is used, as the dot product is the same for all points of one plane.
    if (facingVert != 0) away = Dot(Sub(Vert(facingVert), EyeOf(proj)), n) > 0.0;
  } else if (proj->kind == kProjParallel || proj->kind == kProjPano) {
    const int32_t vi = firstOwn != 0 ? firstOwn : bodyVert ? firstVert : 0;
    if (vi != 0) {
      Coord3D v = Vert(vi);
      Coord3D w{v.x + n.x, v.y + n.y, v.z + n.z};
      if (proj->kind == kProjPano) {
        view = ProjectMapped(proj, &v) && ProjectMapped(proj, &w) ? UnitOrZ(Sub(w, v)) : Coord3D{0, 0, 1};
        // The vertex is read again because v holds projected coordinates by now.
        away = Dot(Sub(Vert(vi), EyeOf(proj)), n) > 0.0;
      } else {
        ProjByView(proj, &v.x, &v.y, &v.z);
        ProjByView(proj, &w.x, &w.y, &w.z);
        // Taking the difference of the two projected points cancels any shift in the projection
        // and leaves the turned normal.
        view = UnitOrZ(Sub(w, v));
        // Every ray of a parallel view runs along the view direction.
        away = Dot(proj->b2.lens.viewDir, n) > 0.0;
      }
    }
  } else {
    // A standard view looks along z, so the sign of the turned normal's z settles the facing and
    // no vertex is needed.
    view = TurnByView(proj, n);
    away = view.z < 0.0;
  }
  if (away) status |= kUPgonBackFace;

  UPgonRec* u = nullptr;
  GetUPgon(&u, at);
  u->status = status;
  u->reserved = 0;
  for (int a = 0; a < 6; ++a) u->box[a] = box[a];
  u->view[0] = view.x;
  u->view[1] = view.y;
  u->view[2] = view.z;
}

void MarkContourEdges(int32_t body, int32_t pgonOffset, int32_t edgeOffset) {
  if (body < 1 || body > GetCurBodyNum()) return;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  if (b.edgeFirst < 1 || b.edgeLast < b.edgeFirst || b.edgeLast > GetCurEdgeNum()) return;
  // With no polygons viewZ fails for every edge, and the words written are all 0.
  const int32_t pgons = b.pgonFirst >= 1 && b.pgonLast >= b.pgonFirst ? b.pgonLast - b.pgonFirst + 1 : 0;
  if (BigArray* edges = CurArr(kArrEdge)) SetBigArrRange(edges, b.edgeFirst, b.edgeLast, kBigArrRead);
  SetUEdgeRange(b.edgeFirst + edgeOffset, b.edgeLast + edgeOffset, kBigArrSeqWrite);
  if (pgons > 0) SetUPgonRange(b.pgonFirst + pgonOffset, b.pgonLast + pgonOffset, kBigArrRead);
  const int32_t uEdges = GetUEdgeNum(), uPgons = GetUPgonNum();
  // An edge names its polygons from 0 within the body: rel 2 with pgonFirst 5 and pgonOffset 10
  // reads uPgon 17. A number outside the body fails the lookup, and the edge then gets 0.
  auto viewZ = [&](int32_t rel, double* z) {
    const int32_t at = b.pgonFirst + rel + pgonOffset;
    if (rel < 0 || rel >= pgons || at < 1 || at > uPgons) return false;
    UPgonRec* u = nullptr;
    GetUPgon(&u, at);
    *z = u->view[2];
    return true;
  };
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
    const int32_t at = e + edgeOffset;
    if (at < 1 || at > uEdges) continue;
    ModelEdge* ep = nullptr;
    const ModelEdge edge = *GetCurEdge(&ep, e);
    double z1 = 0.0, z2 = 0.0;
    // The product is positive only when both z have one sign: 0.8 and 0.3 give 0.24 and the edge
    // is hidden, 0.8 and -0.3 give -0.24 and it stays a contour. The separate limits are needed
    // because a polygon seen almost edge-on has no dependable sign.
    const bool hidden = (edge.status & kEdgeSmooth) != 0 && viewZ(edge.pgon1, &z1) && viewZ(edge.pgon2, &z2) &&
                        z1 * z2 > 0.0 && std::fabs(z1) > kFacingTol && std::fabs(z2) > kFacingTol;
    int16_t* w = nullptr;
    GetUEdge(&w, at);
    *w = hidden ? kUEdgeSoftHidden : 0;
  }
  SetUEdgeMode(kBigArrRead);
}

void CalcUBodyBox(int32_t body) {
  if (body < 1 || body > GetCurBodyNum() || body > GetUBodyNum()) return;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  UBodyRec* u = nullptr;
  const int32_t off = GetUBody(&u, body)->vertOffset;
  double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  const int32_t uverts = GetUVertNum();
  if (b.vertFirst >= 1 && b.vertLast >= b.vertFirst) {
    SetUVertRange(b.vertFirst + off, b.vertLast + off, kBigArrRead);
    // The first usable vertex replaces the unit box instead of being merged with it; otherwise a
    // body away from the origin would get a box stretched to (0, 0, 0).
    bool any = false;
    for (int32_t v = b.vertFirst; v <= b.vertLast; ++v) {
      if (v + off < 1 || v + off > uverts) continue;
      const Coord3D p = UVert(v + off);
      const double c[3] = {p.x, p.y, p.z};
      for (int a = 0; a < 3; ++a) {
        lo[a] = any ? std::fmin(lo[a], c[a]) : c[a];
        hi[a] = any ? std::fmax(hi[a], c[a]) : c[a];
      }
      any = true;
    }
  }
  // Fetched again after the vertex reads, so the write does not go through a pointer from before
  // them.
  GetUBody(&u, body);
  for (int a = 0; a < 3; ++a) {
    u->box[a] = static_cast<float>(lo[a]);
    u->box[a + 3] = static_cast<float>(hi[a]);
  }
}

int16_t CalcULGHTs() {
  if (SetULGHTNum() != 0) return -1111;
  const ProjRec* proj = CurViewProj();
  const bool camera = proj->kind == kProjPersp || proj->kind == kProjParallel || proj->kind == kProjPano;
  // Into projection space: a camera's frame, else the standard view's matrix (the space the vertices
  // are carried into).
  auto toView = [&](Coord3D p, bool point) {
    if (camera) {
      Coord3D o{0, 0, 0};
      ProjByView(proj, &p.x, &p.y, &p.z);
      if (!point) {
        // A direction is the difference of two points, so the projected origin is taken off;
        // without this the shift of the camera's frame would end up in the direction.
        ProjByView(proj, &o.x, &o.y, &o.z);
        p = Sub(p, o);
      }
      return p;
    }
    const double* m = proj->b1.matrix;
    return Coord3D{m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                   m[6] * p.x + m[7] * p.y + m[8] * p.z};
  };
  const int32_t n = GetULGHTNum();
  for (int32_t i = 1; i <= n; ++i) {
    const LightRec* l = GetLGHT(i);
    // An absent light leaves its record unfilled, and the lights after it keep their numbers.
    if (l == nullptr) continue;
    const LightRec light = *l;
    ULghtRec* u = nullptr;
    GetULGHT(&u, i);
    // Full intensity 65535 becomes 1.0, and 13107 becomes 0.2.
    u->red = light.red / 65535.0f;
    u->green = light.green / 65535.0f;
    u->blue = light.blue / 65535.0f;
    Coord3D pos{0, 0, 0}, dir{0, 0, 1};
    // Integer division drops the last two digits, so every type in the same hundred as
    // kLightCamera keeps the preset position and direction.
    if (light.type / 100 != kLightCamera / 100) {
      pos = toView({light.pos[0], light.pos[1], light.pos[2]}, true);
      dir = UnitOrZ(toView({light.dir[0], light.dir[1], light.dir[2]}, false));
    }
    u->pos[0] = static_cast<float>(pos.x);
    u->pos[1] = static_cast<float>(pos.y);
    u->pos[2] = static_cast<float>(pos.z);
    u->dir[0] = static_cast<float>(dir.x);
    u->dir[1] = static_cast<float>(dir.y);
    u->dir[2] = static_cast<float>(dir.z);
    u->reserved = 0;
  }
  return 0;
}

void MarkBodyLightEdges(int32_t body, const double dir[3]) {
  if (body < 1 || body > GetBodyNum()) return;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if (b.edgeFirst < 1 || b.edgeLast < b.edgeFirst || b.edgeLast > GetEdgeNum()) return;
  // A polygon range that is not wholly inside the array counts as none; facing then fails and
  // every edge of the body loses its mark.
  const int32_t pgons = b.pgonFirst >= 1 && b.pgonLast >= b.pgonFirst && b.pgonLast <= GetPgonNum()
                            ? b.pgonLast - b.pgonFirst + 1
                            : 0;
  if (BigArray* a = PrimArr(kArrEdge)) SetBigArrRange(a, b.edgeFirst, b.edgeLast, kBigArrReadWrite);
  if (BigArray* a = PrimArr(kArrPgon); a != nullptr && pgons > 0) {
    SetBigArrRange(a, b.pgonFirst, b.pgonLast, kBigArrRead);
  }
  if (BigArray* a = PrimArr(kArrVect); a != nullptr && b.vectFirst >= 1 && b.vectLast >= b.vectFirst) {
    SetBigArrRange(a, b.vectFirst, b.vectLast, kBigArrRead);
  }
  const Coord3D d{dir[0], dir[1], dir[2]};
  auto facing = [&](int32_t rel, double* t) {
    if (rel < 0 || rel >= pgons) return false;
    ModelPgon* p = nullptr;
    const int32_t ivect = GetPgon(&p, b.pgonFirst + rel)->ivect;
    // An index beyond the body's own normals would read those of another body. An index of 0
    // passes here but gives t = 0, which the 1e-5 limit rejects.
    if (std::abs(ivect) > b.vectLast - b.vectFirst + 1) return false;
    *t = Dot(d, PgonNormal(ivect, b.vectFirst, false));
    return true;
  };
  for (int32_t e = b.edgeFirst; e <= b.edgeLast; ++e) {
    ModelEdge* ep = nullptr;
    const ModelEdge edge = *GetEdge(&ep, e);
    double t1 = 0.0, t2 = 0.0;
    // Reversing dir changes the sign of both products and leaves the outcome as it is, so dir may
    // point to the light or away from it.
    const bool alike = (edge.status & kEdgeSmooth) != 0 && facing(edge.pgon1, &t1) && facing(edge.pgon2, &t2) &&
                       t1 * t2 > 0.0 && std::fabs(t1) > kFacingTol && std::fabs(t2) > kFacingTol;
    // Fetched anew because facing has read polygons and normals in between. The one status bit
    // changes and the others are kept.
    GetEdge(&ep, e);
    ep->status = alike ? static_cast<uint16_t>(ep->status | kEdgeLitAlike)
                       : static_cast<uint16_t>(ep->status & ~kEdgeLitAlike);
  }
  // Ends the write access: the range from -1 to -2 is empty and the mode goes back to reading.
  if (BigArray* a = PrimArr(kArrEdge)) SetBigArrRange(a, -1, -2, kBigArrRead);
}

void MarkLightEdges(int16_t light) {
  double dir[3] = {0, 0, 0};
  if (light == 0) {
    const View3DState* v = CurView3DState();
    if (v == nullptr) return;
    for (int a = 0; a < 3; ++a) dir[a] = -static_cast<double>(v->lightDir[a]);
  } else {
    double pos[3], slope = 0.0;
    int16_t kind = 0;
    uint8_t shadow = 0;
    // Only the direction is used afterwards, so a light with a position is treated as if its rays
    // ran parallel.
    if (GetLightGeom(light, pos, dir, &slope, &kind, &shadow) != 0) return;
  }
  const int32_t bodies = GetBodyNum();
  for (int32_t i = 1; i <= bodies; ++i) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, i);
    if ((b.status & kBodyLightEdges) == 0 || (b.status & kBodyDeleted) != 0 || b.type == kTypeShadow) continue;
    MarkBodyLightEdges(i, dir);
  }
}

}  // namespace m3d
