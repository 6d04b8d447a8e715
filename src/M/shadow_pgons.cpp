/*
 * Turns the outlines of model polygons into shadow polygons on a receiving plane and stores the
 * result as model bodies. ReceiverOutline goes first: it empties the arrays, sets the plane and
 * keeps the receiver's normalized outline. CastOutline then carries a caster's edges along the ray
 * into array 2, ClipShadowPgon cuts that outline to the receiver and adds the pieces to arrays 3
 * and 4, and MergeShadowPgons joins overlapping pieces there. ShadowPgonToBody lifts an outline
 * back into space. The plane, the receiver and the body in progress are globals, so one receiver
 * is handled at a time.
 */
#include "M/shadow_pgons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/store/body_ops.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/temp_arrays.h"
#include "base/user_break.h"
#include "geom/model_polygons.h"
#include "geom/poly_ops.h"

namespace {

using namespace m3d;

constexpr int16_t kShadowFail = -1111;
constexpr int16_t kShadowNoRoom = -108;
constexpr int16_t kShadowBreak = -2222;
constexpr double kParallelLimit = 1e-5;
constexpr double kCoplanarLimit = 0.001;
constexpr double kCrossLimit = 1e-10;
// Numbers of the temporary arrays: 1 holds the normalized pieces of one caster, 2 the vertices of
// the receiver, the caster and its pieces, 3 the shadow outlines and 4 their vertices.
constexpr int16_t kArrPieces = 1, kArrWork = 2, kArrShadows = 3, kArrShadowVerts = 4;
constexpr uint16_t kPgonShadowStatus = 0x4000;
constexpr uint16_t kPgonHolesStatus = 0x20;
constexpr uint16_t kShadowMixedMaterial = 0x0400;
constexpr int16_t kShadowBodyType = 30600;

// The plane is a*x + b*y + c*z = d. axis names the coordinate dropped in two dimensions (1 x, 2 y,
// 3 z), and t is the dot product of the ray and the normal.
struct ShadowPlane {
  double a = 0, b = 0, c = 1, d = 0;
  int16_t axis = 3;
  double t = 1;
};
ShadowPlane gPlane;

// Its first and last index the work array, so that array must not be cut back below them while the
// receiver is in use.
ShadowDesc gReceiver{};
// One-based slot of array 3 that the next outline overwrites; 0 makes PutTmp3Pgon append.
int32_t gPendingReplace = 0;

// The shadow body in progress.
struct ShadowBodyRun {
  BodyCtx ctx{};
  int16_t material = 0;
  int32_t key = 0;
  bool firstPgon = true;
  bool anyPgon = false;
  double normal[3] = {0, 0, 0};
  int32_t normalNum = 0;  // the body's normal number of that normal (1-based)
};
ShadowBodyRun gBody;

// ---- Array access ----

ShadowDesc ReadDesc(int16_t array, int32_t index) {
  void* p = nullptr;
  ShadowDesc d{};
  if (GetTempArrItem(array, &p, index) == 0 && p != nullptr) std::memcpy(&d, p, sizeof d);
  return d;
}

void WriteDesc(int16_t array, int32_t index, const ShadowDesc& d) {
  void* p = nullptr;
  if (GetTempArrItem(array, &p, index) == 0 && p != nullptr) std::memcpy(p, &d, sizeof d);
}

// Vertex index of array (the pointer stays valid until the array is next fetched from).
const PolyVertex* VertAt(int16_t array, int32_t index) {
  void* p = nullptr;
  if (GetTempArrItem(array, &p, index) != 0 || p == nullptr) return nullptr;
  return static_cast<const PolyVertex*>(p);
}

int32_t StoreVertex(int16_t array, const PolyVertex& v) {
  uint8_t rec[kShadowVertSize];
  std::memcpy(rec, &v, sizeof rec);
  return AddTempArrItem(array, rec);
}

int32_t StoreDesc(int16_t array, const ShadowDesc& d) { return AddTempArrItem(array, &d); }

ShadowDesc FromPolyDesc(const PolyDesc& p) {
  ShadowDesc d{};
  d.flags = p.flags;
  d.spare = p.spare;
  d.value = p.value;
  d.first = p.first;
  d.last = p.last;
  d.uMin = p.xMin;
  d.vMin = p.yMin;
  d.uMax = p.xMax;
  d.vMax = p.yMax;
  return d;
}

// ---- The engine's callbacks (ctx: the array number) ----

const PolyVertex* GetTmpVert(void* ctx, int32_t index) {
  return VertAt(static_cast<int16_t>(reinterpret_cast<intptr_t>(ctx)), index);
}

int16_t AddTmpVert(void* ctx, int32_t* slot, const PolyWorkVertex* vertex) {
  PolyVertex v{};
  v.flags = vertex->flags;
  v.value = vertex->value;
  v.x = vertex->x;
  v.y = vertex->y;
  v.invLen = vertex->invLen;
  const int32_t at = StoreVertex(static_cast<int16_t>(reinterpret_cast<intptr_t>(ctx)), v);
  if (at < 0) return kShadowNoRoom;
  *slot = at;
  return 0;
}

int16_t AddTmp1Pgon(void*, PolyDesc* desc, const PolyDesc*) {
  return StoreDesc(kArrPieces, FromPolyDesc(*desc)) < 0 ? kShadowNoRoom : 0;
}

// The slot request is used up by the first outline: when a union yields two, the first replaces
// the slot and the second is appended.
int16_t PutTmp3Pgon(void*, PolyDesc* desc, const PolyDesc*) {
  const ShadowDesc d = FromPolyDesc(*desc);
  if (gPendingReplace > 0 && gPendingReplace <= GetTempArrNum(kArrShadows)) {
    WriteDesc(kArrShadows, gPendingReplace, d);
    gPendingReplace = 0;
    return 0;
  }
  gPendingReplace = 0;
  return StoreDesc(kArrShadows, d) < 0 ? kShadowNoRoom : 0;
}

int16_t KeepReceiverDesc(void*, PolyDesc* desc, const PolyDesc*) {
  gReceiver = FromPolyDesc(*desc);
  return 0;
}

void* ArrCtx(int16_t array) { return reinterpret_cast<void*>(static_cast<intptr_t>(array)); }

PolySink SinkTo(int16_t vertArray, PolyOutProc polyOut) { return PolySink{AddTmpVert, ArrCtx(vertArray), polyOut, nullptr}; }

// ---- Model access ----

ModelEdge EdgeAt(int32_t index) {
  // The index must be valid, as the result is dereferenced at once; RefEnds checks the range
  // before it calls this.
  ModelEdge* e = nullptr;
  return *GetEdge(&e, index);
}

ModelVert VertOfModel(int32_t index) {
  ModelVert* v = nullptr;
  return *GetVert(&v, index);
}

int32_t PedgAt(int32_t index) {
  int32_t* p = nullptr;
  return *GetPedg(&p, index);
}

// The start and end vertex (absolute) of a signed edge reference, and whether its edge is not drawn.
bool RefEnds(int32_t edgeFirst, int32_t vertFirst, int32_t ref, int32_t* start, int32_t* end, bool* hidden) {
  // References count edges from 1 and their sign gives the direction: with edgeFirst 101, ref -3
  // is edge 103 walked from v2 to v1.
  const int32_t edgeIndex = edgeFirst + std::abs(ref) - 1;
  if (edgeIndex < 1 || edgeIndex > GetEdgeNum()) return false;
  const ModelEdge e = EdgeAt(edgeIndex);
  *start = vertFirst + (ref > 0 ? e.v1 : e.v2);
  *end = vertFirst + (ref > 0 ? e.v2 : e.v1);
  *hidden = (e.status & 0x1) != 0 || ((e.status & 0x2) != 0 && (e.status & 0x80) != 0);
  return *start >= 1 && *start <= GetVertNum() && *end >= 1 && *end <= GetVertNum();
}

double Dot3(const double* n, double x, double y, double z) { return n[0] * x + n[1] * y + n[2] * z; }

// Distance to the plane in lengths of the ray, positive when the plane lies ahead. For the plane z
// = 0 and the ray (0, 0, -1), a point at z = 3 gives (0 - 3) / -1 = 3.
double RayParam(double x, double y, double z) {
  return (gPlane.d - (gPlane.a * x + gPlane.b * y + gPlane.c * z)) / gPlane.t;
}

// Emits one shadow point through store into desc.
int16_t EmitShadowPoint(int16_t flags, int16_t array, double x, double y, double z, ShadowDesc* desc) {
  PolyVertex v{};
  v.flags = flags;
  PlaneTo2D(&v.x, &v.y, x, y, z);
  v.invLen = -1.0;
  const int32_t at = StoreVertex(array, v);
  if (at < 0) return kShadowNoRoom;
  // Indices start at 1, so a first of 0 marks an outline without points; its first point starts
  // the bounds.
  if (desc->first <= 0) {
    desc->first = at;
    desc->uMin = desc->uMax = v.x;
    desc->vMin = desc->vMax = v.y;
  } else {
    desc->uMin = std::min(desc->uMin, v.x);
    desc->uMax = std::max(desc->uMax, v.x);
    desc->vMin = std::min(desc->vMin, v.y);
    desc->vMax = std::max(desc->vMax, v.y);
  }
  desc->last = at;
  return 0;
}

// The points of the caster's edge P..Q: P carried along the rays onto the plane when it lies in front,
// and the crossing point when the edge crosses the plane.
int16_t RaySegmentToPlane(const double ray[3], int16_t* flags, const double P[3], double tP, const double Q[3],
                          double tQ, ShadowDesc* desc, bool* coplanar) {
  // Only P is tested, since in a closed contour each Q comes back as the P of another edge.
  if (std::fabs(tP) > kCoplanarLimit) *coplanar = false;
  if (tP >= 0) {
    if (const int16_t rc = EmitShadowPoint(*flags, kArrWork, P[0] + tP * ray[0], P[1] + tP * ray[1], P[2] + tP * ray[2], desc);
        rc != 0) {
      return rc;
    }
    *flags = 0;
  }
  // Opposite signs mean that the ends lie on different sides. From z = 2 to z = -2 across the
  // plane z = 0 with normal (0, 0, 1), s is -4 and k is (0 - 2) / -4 = 0.5, the middle of the
  // edge.
  if (tP * tQ < 0) {
    const double n[3] = {gPlane.a, gPlane.b, gPlane.c};
    const double s = Dot3(n, Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]);
    double x, y, z;
    if (std::fabs(s) >= kCrossLimit) {
      const double k = (gPlane.d - Dot3(n, P[0], P[1], P[2])) / s;
      x = P[0] + k * (Q[0] - P[0]);
      y = P[1] + k * (Q[1] - P[1]);
      z = P[2] + k * (Q[2] - P[2]);
    } else {
      x = Q[0] + tQ * (Q[0] - P[0]);
      y = Q[1] + tQ * (Q[1] - P[1]);
      z = Q[2] + tQ * (Q[2] - P[2]);
    }
    // If P was emitted, its point has taken the flags, and the crossing starts a stretch along the
    // plane that is not part of this edge. If P lies behind, the crossing carries the flags for
    // the rest of the edge.
    if (const int16_t rc = EmitShadowPoint(*flags, kArrWork, x, y, z, desc); rc != 0) return rc;
    *flags = 0;
  }
  return 0;
}

// Sets the flag bit of vertex index of array.
void MarkVert(int16_t array, int32_t index, int16_t bits) {
  void* p = nullptr;
  if (index > 0 && GetTempArrItem(array, &p, index) == 0 && p != nullptr) {
    PolyVertex* v = static_cast<PolyVertex*>(p);
    v->flags = static_cast<int16_t>(v->flags | bits);
  }
}

bool ShadowBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

}  // namespace

// ---- The plane ----

int16_t SetShadowPlane(const double ray[3], double a, double b, double c, double d) {
  // A ray almost parallel to the plane would make RayParam divide by nearly 0. The negated test
  // rejects NaN too, and on rejection the previous plane stays as it was.
  const double t = ray[0] * a + ray[1] * b + ray[2] * c;
  if (!(std::fabs(t) >= kParallelLimit)) return 1;
  gPlane.a = a;
  gPlane.b = b;
  gPlane.c = c;
  gPlane.d = d;
  gPlane.t = t;
  // The axis with the largest normal component is dropped, so that PlaneTo3D can divide by that
  // component. The normal (0.6, 0, -0.8) gives axis 3; on a tie axis 2 wins over 1, and either of
  // them over 3.
  if (std::fabs(b) < std::fabs(a)) {
    gPlane.axis = std::fabs(c) > std::fabs(a) ? 3 : 1;
  } else {
    gPlane.axis = std::fabs(c) > std::fabs(b) ? 3 : 2;
  }
  return 0;
}

// The pairs are taken in cyclic order (yz, zx, xy), so the sense of rotation in two dimensions
// depends just on the sign of the dropped normal component, which ShadowPgonToBody uses to sign
// its normal.
void PlaneTo2D(double* u, double* v, double x, double y, double z) {
  switch (gPlane.axis) {
    case 1: *u = y; *v = z; break;
    case 2: *u = z; *v = x; break;
    default: *u = x; *v = y; break;
  }
}

// Inverse of PlaneTo2D for points of the plane: the dropped coordinate is solved from the plane
// equation. For the normal (0, 0, 2) and d = 6, u = 4 and v = 5 give (4, 5, 3). Mind the parameter
// order: z comes after u and v.
void PlaneTo3D(double* x, double* y, double u, double v, double* z) {
  switch (gPlane.axis) {
    case 1:
      *y = u;
      *z = v;
      *x = (gPlane.d - gPlane.b * *y - gPlane.c * *z) / gPlane.a;
      break;
    case 2:
      *z = u;
      *x = v;
      *y = (gPlane.d - gPlane.c * *z - gPlane.a * *x) / gPlane.b;
      break;
    default:
      *x = u;
      *y = v;
      *z = (gPlane.d - gPlane.a * *x - gPlane.b * *y) / gPlane.c;
      break;
  }
}

void GetShadowPlane(double plane[4], int16_t* axis, double* t) {
  plane[0] = gPlane.a;
  plane[1] = gPlane.b;
  plane[2] = gPlane.c;
  plane[3] = gPlane.d;
  *axis = gPlane.axis;
  *t = gPlane.t;
}

// ---- The temporary arrays ----

int16_t InitShadowArrays(bool casters, int32_t casterSize) {
  // The order must match the kArr numbers and the sizes that ShadowArraysReady expects. The fifth
  // array takes caster records of the caller's size; without casters its numbers are 0.
  TempArrPair pairs[kTempArrs] = {{100, kShadowDescSize}, {800, kShadowVertSize}, {100, kShadowDescSize},
                                  {800, kShadowVertSize}, {casters ? 100 : 0, casters ? casterSize : 0}, {0, 0}};
  return InitTempArrays(pairs);
}

bool ShadowArraysReady() {
  if (GetTempArrCount() < 4) return false;
  const int32_t sizes[4] = {kShadowDescSize, kShadowVertSize, kShadowDescSize, kShadowVertSize};
  for (int16_t n = 1; n <= 4; ++n) {
    const BigArray* a = GetTempBigArr(n);
    if (a == nullptr || a->elemSize != sizes[n - 1]) return false;
  }
  return true;
}

void EmptyShadowArray(int16_t n) { SetTempArrNum(n, 0); }

ShadowDesc GetShadowDesc(int16_t array, int32_t index) { return ReadDesc(array, index); }

PolyVertex GetShadowVert(int16_t array, int32_t index) {
  PolyVertex v{};
  if (const PolyVertex* p = VertAt(array, index); p != nullptr) std::memcpy(&v, p, kShadowVertSize);
  return v;
}

PolyDesc ShadowToPolyDesc(const ShadowDesc& d) {
  PolyDesc p{};
  p.flags = d.flags;
  p.spare = d.spare;
  p.value = d.value;
  p.first = d.first;
  p.last = d.last;
  p.xMin = d.uMin;
  p.yMin = d.vMin;
  p.xMax = d.uMax;
  p.yMax = d.vMax;
  return p;
}

// ---- Outlines ----

int16_t ReceiverOutline(int32_t pedgFirst, int32_t edgeFirst, int32_t vertFirst, int32_t vectFirst, int32_t runFirst,
                        int32_t runLast, int32_t ivect, const double ray[3], double box[6]) {
  if (!ShadowArraysReady()) return kShadowFail;
  // The shadows collected for the previous receiver go as well, so they must be merged and stored
  // before the next receiver starts.
  for (int16_t n = 1; n <= 4; ++n) EmptyShadowArray(n);
  double n[3];
  GetPgonNormal(vectFirst, ivect, &n[0], &n[1], &n[2]);
  ShadowDesc desc{};
  int16_t next = 0;
  bool planeSet = false;
  int32_t lastStored = 0;
  for (int32_t k = runFirst; k <= runLast; ++k) {
    const int32_t ref = PedgAt(pedgFirst + k);
    // A 0 reference separates contours: it closes the one before and makes the next point start a
    // hole.
    if (ref == 0) {
      MarkVert(kArrWork, lastStored, kPolyVertContourEnd);
      next = kPolyVertHoleStart;
      continue;
    }
    int32_t s = 0, e = 0;
    bool hidden = false;
    if (!RefEnds(edgeFirst, vertFirst, ref, &s, &e, &hidden)) continue;
    const ModelVert p = VertOfModel(s);
    // The plane passes through the first usable vertex, so d is the dot product of the normal and
    // that vertex. It must be set before EmitShadowPoint, which projects with it.
    if (!planeSet) {
      if (SetShadowPlane(ray, n[0], n[1], n[2], Dot3(n, p.x, p.y, p.z)) != 0) return 1;
      planeSet = true;
      box[0] = box[3] = p.x;
      box[1] = box[4] = p.y;
      box[2] = box[5] = p.z;
    }
    const int16_t flags = static_cast<int16_t>(next | (hidden ? kShadowVertHidden : 0));
    next = 0;
    if (const int16_t rc = EmitShadowPoint(flags, kArrWork, p.x, p.y, p.z, &desc); rc != 0) return rc;
    lastStored = desc.last;
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      box[a] = std::min(box[a], c[a]);
      box[a + 3] = std::max(box[a + 3], c[a]);
    }
  }
  if (desc.first <= 0) return 1;
  MarkVert(kArrWork, lastStored, kPolyVertContourEnd);
  PlaneTo2D(&desc.uMin, &desc.vMin, box[0], box[1], box[2]);
  PlaneTo2D(&desc.uMax, &desc.vMax, box[3], box[4], box[5]);
  const PolyDesc pd = ShadowToPolyDesc(desc);
  gReceiver = ShadowDesc{};
  const int16_t rc = PolyNormalize(PolySource{&pd, GetTmpVert, ArrCtx(kArrWork)}, SinkTo(kArrWork, KeepReceiverDesc));
  if (rc <= 0) return rc;
  return 1;
}

int16_t CastOutline(int32_t pedgFirst, int32_t edgeFirst, int32_t vertFirst, int32_t runFirst, int32_t runLast,
                    const double ray[3], ShadowDesc* desc) {
  *desc = ShadowDesc{};
  // Stays true while the edge starts lie within 0.001 ray lengths of the plane; such a polygon,
  // for one the receiver itself, casts nothing on it.
  bool coplanar = true;
  bool fetch = true;
  int16_t next = 0;
  double P[3] = {0, 0, 0};
  int16_t rc = 0;
  for (int32_t k = runFirst; k <= runLast && rc == 0; ++k) {
    const int32_t ref = PedgAt(pedgFirst + k);
    if (ref == 0) {
      // The outer contour comes first; when it gives no point or lies in the plane, its holes are
      // not looked at.
      if (desc->first <= 0 || coplanar) break;
      MarkVert(kArrWork, desc->last, kPolyVertContourEnd);
      next = kPolyVertHoleStart;
      fetch = true;
      continue;
    }
    int32_t s = 0, e = 0;
    bool hidden = false;
    if (!RefEnds(edgeFirst, vertFirst, ref, &s, &e, &hidden)) continue;
    if (fetch) {
      const ModelVert p = VertOfModel(s);
      P[0] = p.x;
      P[1] = p.y;
      P[2] = p.z;
      fetch = false;
    }
    const ModelVert q = VertOfModel(e);
    const double Q[3] = {q.x, q.y, q.z};
    int16_t flags = static_cast<int16_t>(next | (hidden ? kShadowVertHidden : 0));
    const int32_t before = desc->last;
    rc = RaySegmentToPlane(ray, &flags, P, RayParam(P[0], P[1], P[2]), Q, RayParam(Q[0], Q[1], Q[2]), desc, &coplanar);
    // An edge wholly behind the plane stores nothing, so the hole start mark waits for the next
    // edge that does.
    if (desc->last != before) next = 0;
    std::memcpy(P, Q, sizeof P);
  }
  if (rc != 0) return rc;
  if (desc->first <= 0 || coplanar) return 1;
  MarkVert(kArrWork, desc->last, kPolyVertContourEnd);
  return 0;
}

// Without planeMode the result is 0 with the pieces found added to arrays 3 and 4, 1 when
// normalizing leaves nothing usable, 2 when a piece covers the whole receiver, and negative on an
// error.
int16_t ClipShadowPgon(const ShadowDesc& desc, bool planeMode) {
  if (!ShadowArraysReady()) return kShadowFail;
  const PolyDesc pd = ShadowToPolyDesc(desc);
  // In this mode the whole normalized outline is added, not cut to the receiver. A positive answer
  // counts as no shadow, and whatever was added is rolled back.
  if (planeMode) {
    const int32_t n3 = GetTempArrNum(kArrShadows), n4 = GetTempArrNum(kArrShadowVerts);
    gPendingReplace = 0;
    const int16_t rc =
        PolyNormalize(PolySource{&pd, GetTmpVert, ArrCtx(kArrWork)}, SinkTo(kArrShadowVerts, PutTmp3Pgon));
    if (rc <= 0) return rc;
    SetTempArrNum(kArrShadows, n3);
    SetTempArrNum(kArrShadowVerts, n4);
    return 0;
  }
  // Marks the end of the work array before the normalized pieces are added; the cut at the end
  // drops them and keeps the receiver and caster vertices.
  const int32_t n2 = GetTempArrNum(kArrWork);
  int16_t rc = PolyNormalize(PolySource{&pd, GetTmpVert, ArrCtx(kArrWork)}, SinkTo(kArrWork, AddTmp1Pgon));
  if (rc > 0) rc = 1;
  // The first intersection must load this receiver, not an operand kept from earlier.
  SetPolyRetainFirst(false);
  gPendingReplace = 0;
  const PolyDesc receiver = ShadowToPolyDesc(gReceiver);
  const int32_t pieces = rc == 0 ? GetTempArrNum(kArrPieces) : 0;
  for (int32_t i = 1; i <= pieces && rc == 0; ++i) {
    const ShadowDesc piece = ReadDesc(kArrPieces, i);
    const PolyDesc a = ShadowToPolyDesc(piece);
    int16_t relation = -1;
    int16_t r = PolyIntersect(PolySource{&a, GetTmpVert, ArrCtx(kArrWork)},
                              PolySource{&receiver, GetTmpVert, ArrCtx(kArrWork)},
                              SinkTo(kArrShadowVerts, PutTmp3Pgon), &relation);
    if (r > 0) r = 0;
    if (r < 0) {
      rc = r;
      break;
    }
    // The receiver stays loaded for the next piece.
    SetPolyRetainFirst(true);
    // A is the piece and B the receiver: a receiver inside or equal to the piece is fully
    // shadowed, so no further piece is looked at.
    if (relation == kPolyRelBInA || relation == kPolyRelSame) {
      rc = 2;
    } else if (relation == kPolyRelAInB) {
      // The piece lies inside the receiver and is copied whole. Its vertices sit in the part of
      // the work array that is cut off below, so they move to array 4 and the range follows: 9..12
      // may become 41..44.
      ShadowDesc copy = piece;
      copy.first = copy.last = 0;
      for (int32_t v = piece.first; v <= piece.last; ++v) {
        const PolyVertex src = GetShadowVert(kArrWork, v);
        const int32_t at = StoreVertex(kArrShadowVerts, src);
        if (at < 0) {
          rc = kShadowNoRoom;
          break;
        }
        if (copy.first == 0) copy.first = at;
        copy.last = at;
      }
      if (rc == 0 && copy.first > 0 && StoreDesc(kArrShadows, copy) < 0) rc = kShadowNoRoom;
    }
  }
  SetPolyRetainFirst(false);
  EmptyShadowArray(kArrPieces);
  SetTempArrNum(kArrWork, n2);
  return rc;
}

// ---- Merging ----

int16_t MergeShadowPgons(ShadowPgonProc proc, int32_t base) {
  if (!ShadowArraysReady() || proc == nullptr) return kShadowFail;
  // The count is fixed here. Outlines that were joined to another are flagged instead of removed,
  // so the indices stay valid throughout.
  const int32_t n = GetTempArrNum(kArrShadows);
  int16_t result = 0;
  int32_t i = 1;
  while (i <= n && result == 0) {
    // With base 200, outline 3 of 4 reports 275; a negative base reports nothing.
    if (base >= 0) LongOpSetValue(static_cast<int32_t>(static_cast<double>(i) / n * 100 + base));
    ShadowDesc rec = ReadDesc(kArrShadows, i);
    if ((rec.flags & kShadowMerged) != 0) {
      ++i;
      continue;
    }
    ShadowDesc q = rec;
    int32_t nextI = 0;
    bool changed = true;
    // Once q has grown it can touch an outline it missed before, so the pass over the later ones
    // is repeated until q stays the same.
    while (changed && result == 0) {
      changed = false;
      nextI = 0;
      for (int32_t j = i + 1; j <= n && result == 0; ++j) {
        ShadowDesc other = ReadDesc(kArrShadows, j);
        if ((other.flags & kShadowMerged) != 0) continue;
        if (ShadowBreak()) {
          result = kShadowBreak;
          break;
        }
        // The union's first outline lands in slot i, from where the cross and shared cases read it
        // back.
        gPendingReplace = i;
        const PolyDesc a = ShadowToPolyDesc(q), b = ShadowToPolyDesc(other);
        int16_t relation = -1;
        int16_t r = PolyUnion(PolySource{&a, GetTmpVert, ArrCtx(kArrShadowVerts)},
                              PolySource{&b, GetTmpVert, ArrCtx(kArrShadowVerts)},
                              SinkTo(kArrShadowVerts, PutTmp3Pgon), &relation);
        gPendingReplace = 0;
        if (r < 0) {
          result = r;
          break;
        }
        bool merged = r > 0;
        if (r == 0) {
          switch (relation) {
            case kPolyRelCross:
            case kPolyRelShared:
              q = ReadDesc(kArrShadows, i);
              changed = true;
              merged = true;
              break;
            case kPolyRelBInA:
            case kPolyRelSame:
              merged = true;
              break;
            case kPolyRelAInB:
              q = other;
              changed = true;
              merged = true;
              break;
            default:
              // In the last pass this is the first outline left apart, where the outer loop goes
              // on; the ones skipped over are merged already.
              if (nextI == 0) nextI = j;
              break;
          }
        }
        if (merged) {
          other.flags = static_cast<int16_t>(other.flags | kShadowMerged);
          WriteDesc(kArrShadows, j, other);
        }
      }
    }
    if (result != 0) break;
    q.flags = static_cast<int16_t>(q.flags & ~kShadowMerged);
    result = proc(q);
    i = nextI != 0 ? nextI : n + 1;
  }
  gPendingReplace = 0;
  return result;
}

// ---- Shadow bodies ----

void InitShadowBody(int16_t material, int32_t key) {
  // Must run before the first polygon of each body, since it drops the previous body's context and
  // normal.
  gBody = ShadowBodyRun{};
  InitBodyCtx(&gBody.ctx);
  gBody.ctx.type = kShadowBodyType;
  gBody.ctx.status = 0;
  gBody.ctx.iumat = 0;
  gBody.material = material;
  gBody.key = key;
}

void SetShadowPgonAttrs(int16_t material, int32_t key) {
  gBody.material = material;
  gBody.key = key;
}

int16_t ShadowPgonToBody(const ShadowDesc& desc) {
  BodyCtx& ctx = gBody.ctx;
  const int32_t m = desc.last - desc.first + 1;
  if (desc.first < 1 || m < 1 || desc.last > GetTempArrNum(kArrShadowVerts)) return 0;
  // The references: at most one edge per vertex and a separator before every contour after the
  // first. The contours are counted first, so that contours of any size fit.
  int32_t contours = 0;
  bool open = false;
  for (int32_t v = desc.first; v <= desc.last; ++v) {
    if (!open) ++contours;
    open = (GetShadowVert(kArrShadowVerts, v).flags & kPolyVertContourEnd) == 0;
  }
  // Contours of 4 and 3 vertices need 7 edges and 1 separator, so 8 references; the reserve of 7 +
  // 2 = 9 covers them.
  const int32_t nRefs = m + contours;
  if (ReserveModelSpace(m, 1, m, nRefs, 1) != 0) {
    ctx.status |= kCtxFailed;
    return kShadowFail;
  }
  std::vector<int32_t> refs;
  refs.reserve(static_cast<size_t>(nRefs));
  // A normal for each plane the body's polygons lie on.
  const double normal[3] = {gPlane.a, gPlane.b, gPlane.c};
  // Polygons that follow each other on planes of the same normal share one entry; exact comparison
  // works because the kept normal is an unchanged copy of the plane's.
  if (gBody.firstPgon || normal[0] != gBody.normal[0] || normal[1] != gBody.normal[1] || normal[2] != gBody.normal[2]) {
    const int32_t at = AddPrimVect(&ctx, normal[0], normal[1], normal[2]);
    if (at < 0) {
      ctx.status |= kCtxFailed;
      return kShadowFail;
    }
    gBody.normalNum = at + 1;
    std::memcpy(gBody.normal, normal, sizeof normal);
    gBody.firstPgon = false;
  }
  uint16_t status = kPgonShadowStatus;
  int32_t contourFirst = -1, prev = -1;
  bool prevHidden = false, starting = true, firstContour = true;
  for (int32_t v = desc.first; v <= desc.last; ++v) {
    const PolyVertex pv = GetShadowVert(kArrShadowVerts, v);
    double x = 0, y = 0, z = 0;
    PlaneTo3D(&x, &y, pv.x, pv.y, &z);
    const int32_t cur = AddPrimVert(&ctx, x, y, z);
    if (cur < 0) return kShadowFail;
    // The mark belongs to the edge that starts at this vertex, so it waits in prevHidden until the
    // next vertex completes that edge.
    const bool hidden = (pv.flags & (kShadowVertHidden | 0x8)) != 0;
    if (starting) {
      if (!firstContour) {
        refs.push_back(0);
        status |= kPgonHolesStatus;
      }
      firstContour = false;
      contourFirst = cur;
      starting = false;
    } else {
      const int32_t e = AddPrimEdge(1, prev, cur, -2, -2, prevHidden ? 1 : 0, &ctx);
      if (e < 0) return kShadowFail;
      // The edge number is raised by one because references count from 1, which leaves 0 free as
      // the separator.
      refs.push_back(e + 1);
    }
    prev = cur;
    prevHidden = hidden;
    if ((pv.flags & kPolyVertContourEnd) != 0 || v == desc.last) {
      if (cur != contourFirst) {
        const int32_t e = AddPrimEdge(1, cur, contourFirst, -2, -2, hidden ? 1 : 0, &ctx);
        if (e < 0) return kShadowFail;
        refs.push_back(e + 1);
      }
      starting = true;
    }
  }
  // A contour of one vertex leaves only its separator: no separator at an end or after another.
  std::vector<int32_t> kept;
  kept.reserve(refs.size());
  for (int32_t r : refs) {
    if (r == 0 && (kept.empty() || kept.back() == 0)) continue;
    kept.push_back(r);
  }
  while (!kept.empty() && kept.back() == 0) kept.pop_back();
  refs.swap(kept);
  if (refs.empty()) return 0;
  // The bit was set when a separator was written; it must go again if the filter above removed the
  // last one.
  if (std::find(refs.begin(), refs.end(), 0) == refs.end()) status &= static_cast<uint16_t>(~kPgonHolesStatus);
  const int16_t axisComponent = gPlane.axis == 1 ? (gPlane.a < 0 ? -1 : 1) : gPlane.axis == 2 ? (gPlane.b < 0 ? -1 : 1)
                                                                                               : (gPlane.c < 0 ? -1 : 1);
  // For axis 3 and the normal (0, 0, -1) the component is negative, so normal number 2 is
  // referenced as -2.
  const int32_t ivect = axisComponent < 0 ? -gBody.normalNum : gBody.normalNum;
  const int32_t nRef = static_cast<int32_t>(refs.size());
  status = static_cast<uint16_t>(status |
                                 ClassifyPgon(nRef, refs.data(), ctx.edge.first - 1, ctx.vert.first, GetEdge, GetVert));
  const int32_t pgon = AddPrimPgon(gBody.material, 0, gBody.key, ivect, nRef, refs.data(), static_cast<int16_t>(status), &ctx);
  if (pgon < 0) {
    ctx.status |= kCtxFailed;
    return kShadowFail;
  }
  SetEdgePgons(pgon, ctx.edge.first - 1, nRef, refs.data(), GetEdge);
  gBody.anyPgon = true;
  // 0 means no material yet: the first polygon gives the body its own, and a different one later
  // sets the mixed flag.
  if (ctx.iumat == 0) {
    ctx.iumat = gBody.material;
  } else if (ctx.iumat != gBody.material) {
    ctx.status |= kShadowMixedMaterial;
  }
  return 0;
}

int16_t FinishShadowBody(int32_t* first, int32_t* last) {
  BodyCtx& ctx = gBody.ctx;
  // A body without edges is not stored, and both numbers stay as they were.
  if (RangeCount(ctx.edge) < 1) return 0;
  ResetEdgePgons(GetEdge, &ctx);
  const int32_t body = StoreBody(&ctx, nullptr);
  if (body < 0) return kShadowFail;
  *last = body;
  // When first comes in as 0 and bodies 12, 13 and 14 are stored in turn, first stays 12 and last
  // ends at 14.
  if (*first == 0) *first = body;
  return 0;
}

const BodyCtx& ShadowBodyState() { return gBody.ctx; }
