/*
 * Turns a stream of edges into polygons of the body under construction, reusing the vertices and
 * edges that earlier faces made. Each edge operation resolves its end points to vertex numbers and
 * the pair to a signed edge reference, then appends that reference to the current list; the last
 * edge of a polygon hands the list to the body. The tables, the list and the previous end point
 * are shared by the whole file, so one run can be open at a time, and a new begin discards what
 * the last run left.
 */
#include "scripthost/contour_emitter.h"

#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

namespace {

constexpr double kVertEps = 1e-10;

struct VertEntry {
  double x, y, z;
  int32_t vert;
};

// An edge is filed under the key of its from point, so a search for the opposite direction has to
// use the other point's key.
struct EdgeEntry {
  int32_t from, to;
  int32_t ref;
};

// The tables, by key: a search looks only at the entries of one key.
bool gOpen = false;
std::vector<int32_t> gPgon;
// Limit on the entries of gPgon, separators included. It is kept apart because a vector may
// reserve more than it was asked for.
size_t gCapacity = 0;
std::multimap<int32_t, VertEntry> gVerts;
std::multimap<int32_t, EdgeEntry> gEdges;
// End vertex of the previous edge and its key; they count only while gHavePrev is true.
int32_t gPrevVert = -1, gPrevKey = -1;
bool gHavePrev = false;
int16_t gPen = 1, gTopMat = 0, gOtherMat = 0;

void Release() {
  std::vector<int32_t>().swap(gPgon);
  gVerts.clear();
  gEdges.clear();
  gCapacity = 0;
  gHavePrev = false;
  gOpen = false;
}

// The vertex at (x, y, z) under key, added to the body when missing; its number or -1111.
int32_t FindOrAddVert(BodyBuildState* st, int32_t key, double x, double y, double z) {
  const auto range = gVerts.equal_range(key);
  for (auto k = range.first; k != range.second; ++k) {
    const VertEntry& v = k->second;
    if (std::fabs(v.x - x) < kVertEps && std::fabs(v.y - y) < kVertEps && std::fabs(v.z - z) < kVertEps) return v.vert;
  }
  const int32_t vert = AddStateVert(st, x, y, z);
  if (vert < 0) return kFail;
  try {
    gVerts.emplace(key, VertEntry{x, y, z, vert});
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  return vert;
}

// The signed reference of the edge from a to b into *ref: an edge b to a under keyB used reversed,
// else the edge a to b under keyA, made when missing; 0 for a null edge (a equals b). 0 or -1111 (a
// reference can itself be -1111, so the result and the reference are kept apart).
int16_t FindOrAddEdge(BodyBuildState* st, int32_t keyA, int32_t a, int32_t keyB, int32_t b, int32_t* ref) {
  *ref = 0;
  // Points that fell together give no edge. The caller then appends nothing, since a 0 in the list
  // would read as a contour separator.
  if (a == b) return 0;
  const auto back = gEdges.equal_range(keyB);
  for (auto k = back.first; k != back.second; ++k) {
    if (k->second.from == b && k->second.to == a) {
      *ref = -k->second.ref;
      return 0;
    }
  }
  const auto ahead = gEdges.equal_range(keyA);
  for (auto k = ahead.first; k != ahead.second; ++k) {
    if (k->second.from == a && k->second.to == b) {
      *ref = k->second.ref;
      return 0;
    }
  }
  const int32_t made = surf_gen::AddLaterEdge(st, gPen, a, b, 0);
  if (made < 0) return kFail;
  try {
    gEdges.emplace(keyA, EdgeEntry{a, b, made});
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  *ref = made;
  return 0;
}

int16_t Append(int32_t ref) {
  if (gPgon.size() >= gCapacity) return kFail;
  gPgon.push_back(ref);
  return 0;
}

int16_t AddEdgeOfPgon(const ContourEdgeRec* r) {
  BodyBuildState* st = r->st;
  int32_t a = gPrevVert, keyA = gPrevKey;
  // Only the first edge of a contour looks up point A. Later edges continue from the previous end
  // vertex, and the record's A coordinates and keyA are ignored.
  if (!gHavePrev) {
    keyA = r->keyA;
    if ((a = FindOrAddVert(st, keyA, r->ax, r->ay, r->az)) < 0) return kFail;
  }
  const int32_t b = FindOrAddVert(st, r->keyB, r->bx, r->by, r->bz);
  if (b < 0) return kFail;
  int32_t ref = 0;
  if (FindOrAddEdge(st, keyA, a, r->keyB, b, &ref) != 0) return kFail;
  if (ref != 0 && Append(ref) != 0) return kFail;
  gPrevVert = b;
  gPrevKey = r->keyB;
  gHavePrev = true;
  return 0;
}

int16_t MakePgon(bool useTop, const ContourEdgeRec* r) {
  BodyBuildState* st = r->st;
  while (!gPgon.empty() && gPgon.back() == 0) gPgon.pop_back();
  // Separators count towards the three entries. A shorter list, or a modelKind of 0, is a success
  // without a polygon.
  if (st->modelKind == 0 || gPgon.size() < 3) return 0;
  const int16_t mat = useTop ? gTopMat : gOtherMat;
  const int32_t n = static_cast<int32_t>(gPgon.size());
  const uint16_t status = surf_gen::ClassifyRefs(st, n, gPgon.data());
  if (r->vect != 0) return AddStatePgon(st, mat, 0, r->vect, n, gPgon.data(), status, nullptr) == 0 ? 0 : kFail;
  return surf_gen::AddPgonCalcNormal(st, mat, n, gPgon.data(), status) < 0 ? kFail : 0;
}

}  // namespace

// Begin and end leave these settings alone, so they hold for later runs until set again.
void SetContourEmitterAttrs(int16_t pen, int16_t topMat, int16_t otherMat) {
  gPen = pen;
  gTopMat = topMat;
  gOtherMat = otherMat;
}

int16_t EmitContourEdge(int16_t op, bool useTop, const ContourEdgeRec* rec) {
  if (op == kEmitEnd) {
    Release();
    return 0;
  }
  if (rec == nullptr) return kFail;
  if (op == kEmitBegin) {
    Release();
    if (rec->keyA < 1 || rec->keyA > kMaxModelItems) return kFail;
    try {
      gPgon.reserve(static_cast<size_t>(rec->keyA));
    } catch (const std::bad_alloc&) {
      Release();
      return kFail;
    }
    gCapacity = static_cast<size_t>(rec->keyA);
    gOpen = true;
    return 0;
  }
  if (!gOpen || rec->st == nullptr) return kFail;
  switch (op) {
    case kEmitFirst:
      // Only the list and the chain start afresh; the tables stay, which lets this face share
      // vertices and edges with earlier ones.
      gPgon.clear();
      gHavePrev = false;
      return AddEdgeOfPgon(rec);
    case kEmitEdge:
      return AddEdgeOfPgon(rec);
    case kEmitLastContour:
      // The separator takes an entry of its own: a square with a triangular hole needs a capacity
      // of 4 + 1 + 3 = 8.
      if (AddEdgeOfPgon(rec) != 0 || Append(0) != 0) return kFail;
      gHavePrev = false;
      return 0;
    case kEmitLastPgon: {
      if (AddEdgeOfPgon(rec) != 0) return kFail;
      const int16_t r = MakePgon(useTop, rec);
      gPgon.clear();
      gHavePrev = false;
      return r;
    }
    default:
      return kFail;
  }
}
