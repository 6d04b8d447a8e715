/*
 * Appends vertices, vectors, edges, polygons, texture references, triangles and surface lines to
 * the body described by a BodyBuildState. Script numbers are turned into numbers within the body
 * by adding the bases from GetBodyIndexBases, room is reserved, and the model builder does the
 * append. PutPgon only converts its references and hands them to AddBodyPgon, which finds a
 * missing normal and classifies the polygon. PutLine also depends on file-level state, the start
 * of the open chain, which outlives a call and is cleared by ResetLineChain.
 */
#include "scripthost/prim_items.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "geom/model_polygons.h"
#include "scripthost/body_builder.h"
#include "scripthost/model_builder.h"

namespace {

// The mark stays on the body after the call returns, and AddBodyPgon refuses further polygons
// while it is set.
int16_t FailState(BodyBuildState* st) {
  st->status |= kBodyAddFailed;
  return kFail;
}

bool UsableTransf(const Transf* tr) { return tr != nullptr && (tr->status & kTransfIdentity) == 0; }

// The open surface-line chain: its first edge (0-based within the body), -1 when none is open.
int32_t gChainFirst = -1;

// The range is inclusive and a first of 0 means empty, so 5 to 7 counts as three vertices.
int32_t VertCount(const BodyBuildState* st) { return st->vertFirst == 0 ? 0 : st->vertLast - st->vertFirst + 1; }

// ref + base, held within the 32-bit range so that a reference far outside the body stays outside it.
int32_t AddBase(int32_t ref, int32_t base) {
  const int64_t v = static_cast<int64_t>(ref) + base;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Shifts a signed reference by base away from zero.
int32_t Shift(int32_t ref, int32_t base) { return ref > 0 ? AddBase(ref, base) : ref < 0 ? AddBase(ref, -base) : 0; }

}  // namespace

void ResetLineChain() { gChainFirst = -1; }

int16_t PutVert(const Transf* tr, double x, double y, double z, BodyBuildState* st) {
  if (ReserveBodyItems(1, 0, 0, 0, 0) != 0) return FailState(st);
  if (UsableTransf(tr)) TransfCoord3D(tr, &x, &y, &z);
  if (AddStateVert(st, x, y, z) < 0) return kFail;
  st->primAdded = 1;
  return 0;
}

int16_t PutVect(const Transf* tr, BodyBuildState* st, double x, double y, double z) {
  // With model kind 0 the body takes no polygons, so a normal is skipped and the call still
  // succeeds.
  if (st->modelKind == 0) return 0;
  if (ReserveBodyItems(0, 1, 0, 0, 0) != 0) return FailState(st);
  if (UsableTransf(tr)) TransfVect3D(tr, &x, &y, &z);
  if (AddStateVect(st, x, y, z) < 0) return kFail;
  st->primAdded = 1;
  return 0;
}

int16_t PutEdge(int16_t pen, int32_t from, int32_t to, int32_t pgon1, int32_t pgon2, int16_t status,
                BodyBuildState* st) {
  if (ReserveBodyItems(0, 0, 1, 0, 0) != 0) return FailState(st);
  SetMakePolygons(st->modelKind);
  const BodyIndexBases b = GetBodyIndexBases();
  // Tested before the base is added, since -1 with a base of 4 would otherwise become the valid
  // vertex 3.
  if (from < 0 || to < 0) return FailState(st);
  if (pgon1 >= 0) pgon1 = AddBase(pgon1, b.pgon);
  if (pgon2 >= 0) pgon2 = AddBase(pgon2, b.pgon);
  if (st->modelKind == 0) pgon1 = pgon2 = -1;
  if (AddStateEdge(pen, AddBase(from, b.vert), AddBase(to, b.vert), pgon1, pgon2, static_cast<uint16_t>(status),
                   st) < 0)
    return kFail;
  ApplyPenRule(st, pen);
  st->primAdded = 1;
  return 0;
}

int16_t AddBodyPgon(int16_t pen, int16_t material, int16_t texture, bool reuse, int32_t n, const int32_t* edges,
                    int32_t vect, int16_t status, int16_t flip, BodyBuildState* st) {
  if ((st->status & kBodyAddFailed) != 0) return kFail;
  if (st->modelKind == 0) return 0;
  if (n < 0 || (n > 0 && edges == nullptr)) return kFail;
  if (ReserveBodyItems(0, 1, 0, n, 1) != 0) return FailState(st);
  SetMakePolygons(st->modelKind);
  int16_t mat = 0;
  if (ResolveMaterial(pen, material, &mat) != 0) return FailState(st);
  // One or two references cannot enclose an area; the polygon is still added, but with no edges.
  if (n < 3) n = 0;
  if (vect == 0 && n >= 3) {
    for (int32_t i = 0; i < n; i++) {
      int32_t a = 0, b = 0;
      // Zero entries separate contours and name no edge, so they are skipped; a reference that
      // cannot be resolved fails here, before the normal is calculated.
      if (edges[i] != 0 && GetEdgeRefVerts(st, edges[i], &a, &b) != 0) return kFail;
    }
    double x = 0, y = 0, z = 0;
    if (CalcPgonNormal(st, n, edges, &x, &y, &z) != 0) return kFail;
    int32_t found = reuse && st->vectFirst != 0 ? FindBodyVect(st, x, y, z, true) : 0;
    if (found == 0) {
      int32_t rel = AddStateVect(st, x, y, z);
      if (rel < 0) return kFail;
      // The builder returns a 0-based number, while polygons use 1-based ones so that 0 can mean
      // no vector.
      found = rel + 1;
    }
    vect = found;
  }
  uint16_t pgStatus = static_cast<uint16_t>(status);
  // A negative status asks for a calculated one. Only the references before the first 0 are
  // classified: {1,2,3,0,4,5,6} gives an outline of 3, and the separator then sets the hole bit.
  if (status < 0) {
    int32_t outline = 0;
    while (outline < n && edges[outline] != 0) outline++;
    pgStatus = static_cast<uint16_t>(
        ClassifyPgon(outline, edges, st->edgeFirst - 1, st->vertFirst, GetEdge, GetVert) & ~kPgonHasHoles);
    if (outline < n) pgStatus |= kPgonHasHoles;
  }
  int32_t pgonRel = 0;
  if (AddStatePgon(st, mat, texture, vect, n, edges, pgStatus, &pgonRel) != 0) return kFail;
  ApplyPenRule(st, pen);
  ApplyMaterialRule(st, mat);
  st->primAdded = 1;
  if ((pgStatus & 0x0001) != 0) st->openPgon = 1;
  if (flip != 0) FlipPgons(st->pgonFirst + pgonRel, st->pgonFirst + pgonRel, st->pedgFirst);
  return 0;
}

int16_t PutPgon(int16_t pen, int16_t material, int16_t texture, int32_t n, const int32_t* edges, int32_t vect,
                int16_t status, int16_t flip, BodyBuildState* st) {
  if (n < 0 || n > kMaxModelItems || (n > 0 && edges == nullptr)) return kFail;
  const BodyIndexBases b = GetBodyIndexBases();
  std::vector<int32_t> refs(edges, edges + n);
  // Shift keeps the direction sign and the separators: with an edge base of 10, {3,-4,0,5} becomes
  // {13,-14,0,15}.
  for (int32_t& e : refs) e = Shift(e, b.edge);
  return AddBodyPgon(pen, material, texture, true, n, refs.data(), Shift(vect, b.vect), status, flip, st);
}

int16_t PutCoor(int16_t wrap, int32_t r1, int32_t r2, int32_t r3, int32_t r4, BodyBuildState* st) {
  if (r1 == 0 || r2 == 0 || r3 == 0 || (r4 == 0 && wrap != 1)) return kFail;
  const int32_t base = GetBodyIndexBases().vert;
  if (st->coorKind != 0) {
    // The auxiliary vertices of the earlier COOR go back onto the body's first vertex.
    const int32_t nv = VertCount(st);
    // A negative reference marks an auxiliary vertex: -6 is index 5 within the body. Moving it
    // onto the first vertex instead of removing it keeps the other vertex numbers valid.
    for (int32_t& ref : st->coorRef) {
      if (ref < 0 && -ref - 1 < nv) {
        ModelVert *first, *aux;
        GetVert(&first, st->vertFirst);
        const ModelVert v = *first;
        *GetVert(&aux, st->vertFirst - ref - 1) = v;
      }
      if (ref < 0) ref = 0;
    }
  }
  st->coorKind = wrap;
  st->coorRef[0] = Shift(r1, base);
  st->coorRef[1] = Shift(r2, base);
  st->coorRef[2] = Shift(r3, base);
  st->coorRef[3] = Shift(r4, base);
  st->primAdded = 1;
  return 0;
}

int16_t PutLine(int16_t pen, int32_t from, int32_t to, int32_t chain, BodyBuildState* st) {
  const int32_t nv = VertCount(st), base = GetBodyIndexBases().vert;
  // Negative numbers count back from the body's last vertex, whatever the base: with 5 vertices,
  // -1 becomes 4.
  from = AddBase(from, from < 0 ? nv : base);
  to = AddBase(to, to < 0 ? nv : base);
  if (from < 0 || to < 0 || from >= nv || to >= nv) return kFail;
  if (ReserveBodyItems(0, 0, 1, 0, 0) != 0) return FailState(st);
  SetMakePolygons(st->modelKind);
  const int32_t edge = AddStateEdge(pen, from, to, -1, -1, chain > 0 ? 2 : 0, st);
  if (edge < 0) return kFail;
  ApplyPenRule(st, pen);
  st->primAdded = 1;
  if (chain > 0) {
    // A chain that began in an earlier body is begun again here.
    if (gChainFirst < 0 || gChainFirst > edge) gChainFirst = edge;
    if (chain == 1) {
      // The chain is closed before its polygons are made, so a failure in MakeChainPgons leaves no
      // stale start for the next line.
      const int32_t first = gChainFirst;
      gChainFirst = -1;
      SetMakePolygons(st->modelKind);
      if (MakeChainPgons(first, edge, st) != 0) return kFail;
    }
  } else {
    gChainFirst = -1;
  }
  return 0;
}

int16_t PutTri(int16_t pen, int16_t material, int32_t a, int32_t b, int32_t c, int32_t* edgesAdded,
               int32_t* vectsAdded, BodyBuildState* st) {
  *edgesAdded = 0;
  *vectsAdded = 0;
  if (ReserveBodyItems(3, 1, 3, 3, 1) != 0) return FailState(st);
  SetMakePolygons(st->modelKind);
  int16_t mat = 0;
  // Materials matter only for polygons; with model kind 0 the material stays 0 and is not
  // resolved.
  if (st->modelKind != 0 && ResolveMaterial(pen, material, &mat) != 0) return FailState(st);
  const int32_t base = GetBodyIndexBases().vert;
  // A triangle the builder cannot make has marked the body; the command itself goes on.
  if (AddTriangle(pen, mat, AddBase(a, base), AddBase(b, base), AddBase(c, base), edgesAdded, vectsAdded, st) != 0)
    return 0;
  ApplyPenRule(st, pen);
  ApplyMaterialRule(st, mat);
  st->primAdded = 1;
  return 0;
}
