/*
 * Cuts one body by an unbounded plane: the part on the side the normal (a, b, c) points to goes
 * away, and the rest is written to a target as a new body. CutBodyByPlane works in a fixed order:
 * vertices, texture axes, edges, polygons, the cap, the edges' polygon references, and last the
 * merging of cut vertices. The stages hand their results on through file-level work tables, which
 * the SwapCapLinks callback also reads and changes, so one cut has to finish before the next
 * begins. A failed cut drops what it had added to the target.
 */
#include "M/store/plane_cutter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "M/store/cut_build_area.h"
#include "M/store/cut_merge.h"
#include "M/store/model_store.h"

namespace m3d {

namespace {

constexpr int16_t kFail = -1111;
constexpr int16_t kShadowType = 30500;
constexpr uint16_t kMixedColours = 0x0200;
constexpr uint16_t kMixedMaterials = 0x0400;
constexpr uint16_t kBodyClosed = 0x0001;
constexpr uint16_t kBodyOpen = 0x0004;

// Edge states: which ends the plane removes.
constexpr int16_t kKept = 0;
// The values are chosen to add up: 3 for a removed first end, 1 for a removed second end, and 3 +
// 1 = 4 is kGone. The edge stage relies on this sum.
constexpr int16_t kSecondGone = 1;
constexpr int16_t kFirstGone = 3;
constexpr int16_t kGone = 4;

struct VertEntry {
  // Plane value a*x + b*y + c*z - d of the source vertex; above the tolerance the vertex is
  // removed.
  double d;
  int32_t newNum;
};
struct EdgeEntry {
  int16_t state;
  int32_t cutVert;  // offset of the cut vertex in the target, -1 none
  int32_t newEdge;  // offset of the kept part, -1 none
};
// One entry per cut vertex. Two polygons sharing a cut edge run along it in opposite directions,
// so in a closed body one of their cap edges starts at the cut vertex and the other ends there. A
// vertex lacking either link means the outline does not close.
struct LinkEntry {
  int32_t startAt;  // cap edge (offset + 1) that starts at this cut vertex, 0 none
  int32_t endAt;    // cap edge that ends at it
};
// What a source polygon became: count target polygons from first on, as a cut can split one
// polygon into several. The entry after the last source polygon stands for the cap.
struct PgonEntry {
  int16_t state;  // kGone: dropped
  int16_t count;
  int32_t first;
  bool repaired;
};
// Indexed by the source vector number, which counts from 1; newNum 0 means the vector has not been
// copied yet.
struct VectEntry {
  int32_t newNum;
  int16_t uses;
};

// The work tables keep their memory from one body to the next, so a list of records over many bodies
// allocates them once.
std::vector<VertEntry> gVerts;
// Target vertex offset of each source vertex, both counted from 0; -1 for a removed one.
std::vector<int32_t> gNewVert;
std::vector<EdgeEntry> gEdges;
std::vector<LinkEntry> gLinks;
std::vector<PgonEntry> gPgons;
std::vector<VectEntry> gVects;
// Edge list of the source polygon in hand: edge numbers from 1, negative when the edge is walked
// backwards, with 0 between contours.
std::vector<int32_t> gList;
// The rebuilt list in the same form, but with target edge numbers; the cap's outline is collected
// here later.
std::vector<int32_t> gOut;
// The start vertex (cut-vertex number) of each cap edge, by edge offset + 1.
std::unordered_map<int32_t, int32_t> gCapStart;

// What SwapCapLinks needs of the body being cut.
struct RelinkCtx {
  const CutTarget* dst;
  const BodyCtx* ctx;
  int32_t firstCut;  // target offset of cut vertex 0
};

template <class T>
bool Resize(std::vector<T>* v, size_t n) {
  try {
    v->assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The first colour seen becomes the body's, and a later different one only sets the mixed flag.
// Colours 5, 5, 7 leave 5 with kMixedColours set.
void CollectColour(BodyCtx* ctx, int16_t colour) {
  if (ctx->color <= 0) {
    ctx->color = colour;
  } else if (colour != ctx->color) {
    ctx->status |= kMixedColours;
  }
}

void CollectMaterial(BodyCtx* ctx, int16_t material) {
  if (ctx->iumat <= 0) {
    ctx->iumat = material;
  } else if (material != ctx->iumat) {
    ctx->status |= kMixedMaterials;
  }
}

// Length of a range numbered from 1, both ends included: 5..8 gives 4. A first of 0 or less, or a
// last before the first, means an empty range.
int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// Sets the cut's failure: report, drop what was added, -1111.
CutResult FailCut(const CutterEnv& env, BodyCtx* ctx, int32_t k, bool all) {
  // all is false while only vertices have been added, and true once edges may exist, so that the
  // whole body is dropped.
  all ? env.dst.dropBody(ctx) : env.dst.dropVerts(ctx);
  return CutError(k);
}

}  // namespace

// Gives the status of a cap edge from the polygon it closes; the first matching rule wins. The
// bits 0x0C00 count only where the polygon and the cutting record share one: polygon 0x0400 with
// kind 0x0400 gives 0x0001, with kind 0x0800 it gives 0x1000.
uint16_t CutSoftStatus(const CutterEnv& env, uint16_t pgonStatus) {
  if (env.softEdges && (env.rec->sectionFlags & kCutSectionMark) == 0) return 0x0001;
  if ((pgonStatus & 0x0081) != 0) return 0x0001;
  if ((pgonStatus & 0x0C00) != 0) return (env.rec->kind & pgonStatus & 0x0C00) != 0 ? 0x0001 : 0x1000;
  return 0x1000;
}

// Needs the axis references already mapped by MapCutAxes. The source's wrap survives if all four
// references are set, if axes are kept, or if the first gap is the fourth one and wrap is 1;
// otherwise it falls back to 0.
void SetCutBextType(BodyCtx* ctx, int32_t srcBody, bool keepAxes, GetBextProc getBext) {
  int k = 4;
  for (int i = 0; i < 4; i++) {
    if (ctx->coorRef[i] == 0) {
      k = i;
      break;
    }
  }
  ModelBext* bp;
  const int16_t wrap = getBext(&bp, srcBody)->wrap;
  ctx->wrap = (k == 4 || keepAxes || (k == 3 && wrap == 1)) ? wrap : 0;
  ctx->gpgon = ctx->gpedg = ctx->gedge = 0;
}

// Translates the four axis references, which are vertex numbers from 1 with a meaningful sign.
// With newVert[2] = 1, reference -3 becomes -2. References beyond the vertex list become 0. The
// result counts the removed vertices that were re-added for a negative reference, or is -1111.
int32_t MapCutAxes(const CutterEnv& env, BodyCtx* ctx, const ModelBody& body, const std::vector<int32_t>& newVert) {
  ModelBext* bp;
  const ModelBext bext = *env.src.bext(&bp, env.body);
  const int32_t nV = static_cast<int32_t>(newVert.size());
  int32_t axisRemoved = 0;
  for (int i = 0; i < 4; i++) {
    const int32_t r = bext.coorRef[i];
    const int32_t k = r < 0 ? -r : r;
    int32_t out = 0;
    if (r != 0 && k <= nV && r != INT32_MIN) {
      const int32_t n = newVert[static_cast<size_t>(k - 1)];
      if (n >= 0) {
        out = r < 0 ? -(n + 1) : n + 1;
      } else if (env.keepAxes) {
        // A removed axis vertex is added again so that the texture keeps its place. Its reference
        // is made negative whatever its old sign, which lets the caller tell such vertices from
        // those of the solid.
        ModelVert* vp;
        const ModelVert v = *env.src.vert(&vp, body.vertFirst + k - 1);
        const int32_t added = env.dst.addVert(ctx, v.x, v.y, v.z);
        if (added < 0) return kFail;
        out = -(added + 1);
        if (r < 0) axisRemoved++;
      }
    }
    ctx->coorRef[i] = out;
  }
  return axisRemoved;
}

// Callback of the concave repair: lets two cap edges exchange their ends, so A-B and C-D become
// A-D and C-B. The starts stay put, so startAt and gCapStart remain valid and only the endAt links
// change. Both edges keep their places in the list. Fails for code 2.
int16_t SwapCapLinks(CapSeg* first, CapSeg* second, int16_t code, const std::vector<int32_t>& list, CapRelink* out,
                     void* user) {
  if (code == 2) return kFail;
  const RelinkCtx& rc = *static_cast<const RelinkCtx*>(user);
  *out = CapRelink{};
  out->pos[0] = out->pos[1] = -1;
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i] == first->firstEntry && out->pos[0] < 0) out->pos[0] = static_cast<int32_t>(i);
    if (list[i] == second->firstEntry && out->pos[1] < 0) out->pos[1] = static_cast<int32_t>(i);
  }
  if (out->pos[0] < 0 || out->pos[1] < 0 || first->firstEntry <= 0 || second->firstEntry <= 0) {
    ReportStoreError(2, 134);
    return kFail;
  }
  const int32_t lo = std::min(out->pos[0], out->pos[1]), hi = std::max(out->pos[0], out->pos[1]);
  // A 0 between the two positions means that the edges belong to different contours.
  for (int32_t i = lo; i < hi; i++) out->separatorBetween = out->separatorBetween || list[static_cast<size_t>(i)] == 0;
  for (int s = 0; s < 2; s++) {
    out->occupies[s] = 1;
    out->nRepl[s] = 1;
    out->repl[s][0] = s == 0 ? first->firstEntry : second->firstEntry;
  }
  // Exchange the end vertices of the two cap edges and the ending-at links there.
  ModelEdge* ep;
  const int32_t iF = rc.ctx->edge.first + first->firstEntry - 1, iS = rc.ctx->edge.first + second->firstEntry - 1;
  const int32_t endF = rc.dst->edge(&ep, iF)->v2;
  const int32_t endS = rc.dst->edge(&ep, iS)->v2;
  const int32_t cF = endF - rc.firstCut, cS = endS - rc.firstCut;
  const int32_t nLinks = static_cast<int32_t>(gLinks.size());
  // Edges and links must agree before anything is exchanged; on a mismatch both are left as they
  // were.
  if (cF < 0 || cF >= nLinks || cS < 0 || cS >= nLinks || gLinks[static_cast<size_t>(cF)].endAt != first->firstEntry ||
      gLinks[static_cast<size_t>(cS)].endAt != second->firstEntry) {
    return kFail;
  }
  rc.dst->edge(&ep, iF)->v2 = endS;
  rc.dst->edge(&ep, iS)->v2 = endF;
  gLinks[static_cast<size_t>(cF)].endAt = second->firstEntry;
  gLinks[static_cast<size_t>(cS)].endAt = first->firstEntry;
  // The second record, for the rest of the sweep.
  if (code == 0) {
    second->orient = first->orient;
    std::copy(second->p2, second->p2 + 3, second->p1);
    std::copy(first->p2, first->p2 + 3, second->p2);
  } else if (code == 1) {
    std::copy(first->p2, first->p2 + 3, second->p1);
  }
  // For code 0 the orientation tested here is the one just copied from the first record.
  if ((second->orient != 0 && code == 3) || (second->orient == 0 && code < 2)) second->firstEntry = first->firstEntry;
  return 0;
}

// Source numbers serve as keys into the work tables until the reference stage replaces them.
// Adding to the target does not stop at once on failure but marks ctx.status, which is why that
// flag is tested after loops and stages.
CutResult CutBodyByPlane(const CutterEnv& env) {
  const CutRec& rec = *env.rec;
  if ((rec.kind & kCutOff) != 0) return kCutUnchanged;
  if ((rec.kind & (kCutBounded | kCutPrism)) != 0) return kCutFailed;
  if (!CutRecUsable(rec)) return kCutUnchanged;
  const CutSource& src = env.src;
  const CutTarget& dst = env.dst;
  ModelBody* bp;
  const ModelBody body = *src.body(&bp, env.body);
  const int32_t nP = Count(body.pgonFirst, body.pgonLast), nPedg = Count(body.pedgFirst, body.pedgLast);
  const int32_t nE = Count(body.edgeFirst, body.edgeLast), nV = Count(body.vertFirst, body.vertLast);
  const int32_t nVect = Count(body.vectFirst, body.vectLast);
  if (nE == 0) return kCutRemoved;
  const double e = kCutTol;

  BodyCtx ctx{};
  ctx.buildMode = 2;
  InitBodyCtx(&ctx);
  ctx.type = body.type;
  ctx.irtxt = body.irtxt;
  if (!Resize(&gVerts, static_cast<size_t>(nV) + 1) || !Resize(&gNewVert, static_cast<size_t>(nV)) ||
      !Resize(&gEdges, static_cast<size_t>(nE) + 1) || !Resize(&gPgons, static_cast<size_t>(nP) + 2) ||
      !Resize(&gVects, static_cast<size_t>(nVect) + 1)) {
    return CutError(105);
  }
  gLinks.clear();
  gCapStart.clear();

  // Vertices.
  int32_t removed = 0, kept = 0, keptInside = 0;
  for (int32_t i = 0; i < nV; i++) {
    ModelVert* vp;
    const ModelVert v = *src.vert(&vp, body.vertFirst + i);
    const double d = rec.a * v.x + rec.b * v.y + rec.c * v.z - rec.d;
    gVerts[static_cast<size_t>(i)].d = d;
    // A vertex within the tolerance of the plane is kept, but only one clearly below it counts as
    // inside. That difference is what detects a body merely touching the plane.
    if (d > e) {
      gNewVert[static_cast<size_t>(i)] = -1;
      removed++;
    } else {
      gNewVert[static_cast<size_t>(i)] = dst.addVert(&ctx, v.x, v.y, v.z);
      kept++;
      keptInside += d < -e ? 1 : 0;
    }
  }
  if ((ctx.status & kCtxFailed) != 0) return FailCut(env, &ctx, 115, false);
  if (kept == 0) {
    dst.dropVerts(&ctx);
    return kCutRemoved;
  }
  if (removed == 0) {
    dst.dropVerts(&ctx);
    return kCutUnchanged;
  }
  // What is kept lies in the plane (a face along it): a flat body of no volume, removed whole.
  if (keptInside == 0) {
    dst.dropVerts(&ctx);
    return kCutRemoved;
  }

  // Texture axes.
  const int32_t axisRemoved = MapCutAxes(env, &ctx, body, gNewVert);
  if (axisRemoved < 0) return FailCut(env, &ctx, 115, false);
  // If the removed vertices were just axis points, all re-added by MapCutAxes, the plane missed
  // the solid itself. There are four axes, so at most 4 vertices can match this way.
  if (env.keepAxes && axisRemoved == removed && removed < 5) {
    dst.dropVerts(&ctx);
    return kCutUnchanged;
  }
  int32_t negRefs = 0;
  for (int32_t r : ctx.coorRef) negRefs += r < 0 ? 1 : 0;
  // Only axis vertices are left: with 3 vertices and 3 negative references nothing of the solid
  // remains.
  if (RangeCount(ctx.vert) == negRefs) {
    dst.dropVerts(&ctx);
    return kCutRemoved;
  }
  SetCutBextType(&ctx, env.body, env.keepAxes, src.bext);
  // Taken after the axis vertices are in and before any cut vertex is added, so that the cut
  // vertices are numbered without gaps from here on and cutVert - firstCut indexes gLinks.
  const int32_t firstCut = RangeCount(ctx.vert);

  // Edges.
  int32_t nCut = 0;
  for (int32_t i = 0; i < nE; i++) {
    ModelEdge* ep;
    const ModelEdge ed = *src.edge(&ep, body.edgeFirst + i);
    EdgeEntry& t = gEdges[static_cast<size_t>(i)];
    t = EdgeEntry{kGone, -1, -1};
    if (ed.v1 < 0 || ed.v1 >= nV || ed.v2 < 0 || ed.v2 >= nV) return FailCut(env, &ctx, 125, true);
    const double d1 = gVerts[static_cast<size_t>(ed.v1)].d, d2 = gVerts[static_cast<size_t>(ed.v2)].d;
    // Both ends beyond the plane give 3 + 1 = 4, kGone; an edge lying in the plane gives 0 and
    // stays whole.
    t.state = static_cast<int16_t>((d1 > e ? kFirstGone : 0) + (d2 > e ? kSecondGone : 0));
    if (t.state == kGone) continue;
    const int32_t n1 = gNewVert[static_cast<size_t>(ed.v1)], n2 = gNewVert[static_cast<size_t>(ed.v2)];
    if (t.state == kKept) {
      // pgon1 and pgon2 are still source polygon offsets here; they are translated once all
      // polygons and the cap exist.
      t.newEdge = dst.addEdge(&ctx, ed.color, n1, n2, ed.pgon1, ed.pgon2, ed.status);
    } else {
      const bool keepFirst = t.state == kSecondGone;
      const int32_t K = keepFirst ? ed.v1 : ed.v2, R = keepFirst ? ed.v2 : ed.v1;
      const double dK = gVerts[static_cast<size_t>(K)].d, dR = gVerts[static_cast<size_t>(R)].d;
      // Fraction of the way from the removed end to the kept one: dR = 3 and dK = -1 give 3 / 4 =
      // 0.75. The divisor is positive, as dR is above the tolerance and dK is not. A kept end
      // slightly above the plane would give more than 1, so the clamp puts the cut on that vertex.
      const double tt = std::clamp(dR / (dR - dK), 0.0, 1.0);
      ModelVert* vp;
      const ModelVert pk = *src.vert(&vp, body.vertFirst + K);
      const ModelVert pr = *src.vert(&vp, body.vertFirst + R);
      t.cutVert = dst.addVert(&ctx, pr.x + tt * (pk.x - pr.x), pr.y + tt * (pk.y - pr.y), pr.z + tt * (pk.z - pr.z));
      const int32_t nk = gNewVert[static_cast<size_t>(K)];
      // The kept part runs the same way as the source edge, so the signs in the polygons' edge
      // lists stay right.
      t.newEdge = keepFirst ? dst.addEdge(&ctx, ed.color, nk, t.cutVert, ed.pgon1, ed.pgon2, ed.status)
                            : dst.addEdge(&ctx, ed.color, t.cutVert, nk, ed.pgon1, ed.pgon2, ed.status);
      nCut++;
    }
    CollectColour(&ctx, ed.color);
    if ((ctx.status & kCtxFailed) != 0) return FailCut(env, &ctx, 125, true);
  }
  if (!Resize(&gLinks, static_cast<size_t>(nCut))) return FailCut(env, &ctx, 105, true);

  // Polygons.
  ModelBext* xp;
  const int32_t gpgonOffset = src.bext(&xp, env.body)->gpgon;
  // Second side of a new cap edge: -2 stands for the cap, which does not exist yet, and -1 for no
  // polygon.
  const int32_t capOther = (body.status & kBodyOpen) != 0 ? -1 : -2;
  for (int32_t p = 0; p < nP; p++) {
    ModelPgon* pp;
    const ModelPgon pg = *src.pgon(&pp, body.pgonFirst + p);
    PgonEntry& pt = gPgons[static_cast<size_t>(p)];
    pt = PgonEntry{kGone, 0, -1, false};
    if (pg.pedgFirst < 0 || pg.pedgLast >= nPedg || pg.pedgLast < pg.pedgFirst) return FailCut(env, &ctx, 135, true);
    gList.clear();
    bool anyKept = false, anyCut = false, anyGone = false;
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* ip;
      const int32_t v = *src.pedg(&ip, body.pedgFirst + j);
      if (v != 0 && (v < -nE || v > nE)) return FailCut(env, &ctx, 135, true);
      gList.push_back(v);
      if (v == 0) continue;
      const int16_t s = gEdges[static_cast<size_t>(std::abs(v) - 1)].state;
      anyKept = anyKept || s == kKept;
      anyGone = anyGone || s == kGone;
      anyCut = anyCut || s == kSecondGone || s == kFirstGone;
    }
    if (!anyKept && !anyCut) continue;  // every edge removed: the polygon is dropped
    pt.state = anyCut ? kFirstGone : kKept;
    const uint16_t soft = CutSoftStatus(env, pg.status);
    // Its normal, once per source vector.
    const int32_t iv = std::abs(pg.ivect);
    int32_t ivect = 0;
    double nx = 0, ny = 0, nz = 1;
    if (iv >= 1 && iv <= nVect) {
      ModelVect* vp;
      const ModelVect nv = *src.vect(&vp, body.vectFirst + iv - 1);
      const double sg = pg.ivect < 0 ? -1.0 : 1.0;
      nx = sg * nv.x;
      ny = sg * nv.y;
      nz = sg * nv.z;
      VectEntry& vt = gVects[static_cast<size_t>(iv)];
      // Polygons sharing a source vector share its copy too; the sign of the reference is carried
      // over, so a reversed normal stays reversed.
      if (vt.newNum == 0) vt.newNum = dst.addVect(&ctx, nv.x, nv.y, nv.z);
      vt.uses++;
      if (vt.newNum > 0) ivect = pg.ivect < 0 ? -vt.newNum : vt.newNum;
    }
    // The source's offset goes into the id itself, because SetCutBextType set the new body's
    // offset to 0. Id 5 with offset 20 becomes 25.
    const int32_t id = pg.gpgonId + gpgonOffset;
    CollectMaterial(&ctx, pg.iumat);
    // Nothing is lost, so translating the edge numbers is enough. A polygon with a removed contour
    // but no cut edge must be rebuilt instead, to leave that contour out.
    if (!anyCut && !anyGone) {
      for (int32_t& v : gList) {
        if (v != 0) v = (v > 0 ? 1 : -1) * (gEdges[static_cast<size_t>(std::abs(v) - 1)].newEdge + 1);
      }
      const int32_t made = dst.addPgon(&ctx, pg.iumat, pg.irtxt, ivect, id, pg.status, static_cast<int32_t>(gList.size()),
                                       gList.data());
      if (made < 0) return FailCut(env, &ctx, 145, true);
      pt.count = 1;
      pt.first = made;
      continue;
    }
    // Rebuild the edge list: kept parts, and a cap edge from each exit to the next entry.
    const int32_t L = RangeCount(ctx.edge);
    gOut.clear();
    int32_t openExit = -1, firstEntry = -1;
    size_t contourStart = 0;
    // Adds a cap edge between two cut vertices, records it at both for the cap, and returns its
    // number from 1, or -1. The edge runs in the polygon's direction.
    auto addCap = [&](int32_t from, int32_t to) -> int32_t {
      const int32_t c = dst.addEdge(&ctx, env.colour, firstCut + from, firstCut + to, p, capOther, soft);
      if (c < 0) return -1;
      CollectColour(&ctx, env.colour);
      gLinks[static_cast<size_t>(from)].startAt = c + 1;
      gLinks[static_cast<size_t>(to)].endAt = c + 1;
      gCapStart[c + 1] = from;
      return c + 1;
    };
    // A contour may start on the kept side of an entry, whose exit then comes last. For the edges
    // entry, kept, exit, removed, the entry is remembered in firstEntry and the cap edge from the
    // exit back to it is appended here.
    auto closeContour = [&]() -> bool {
      if (firstEntry >= 0) {
        if (openExit < 0) {
          ReportStoreError(2, 24);
        } else {
          const int32_t c = addCap(openExit, firstEntry);
          if (c < 0) return false;
          gOut.push_back(c);
          openExit = -1;
        }
      }
      firstEntry = -1;
      openExit = -1;
      return true;
    };
    // The extra pass past the end acts as a separator and closes the last contour.
    for (size_t j = 0; j <= gList.size(); j++) {
      const int32_t v = j < gList.size() ? gList[j] : 0;
      if (v == 0) {
        if (!closeContour()) return FailCut(env, &ctx, 165, true);
        // A contour that vanished adds no separator, so the list never holds an empty contour.
        if (j < gList.size() && gOut.size() > contourStart) {
          gOut.push_back(0);
          contourStart = gOut.size();
        }
        continue;
      }
      const EdgeEntry& et = gEdges[static_cast<size_t>(std::abs(v) - 1)];
      int16_t s = et.state;
      // Walking an edge backwards swaps its ends: a removed second end is then met first, making
      // this an entry rather than an exit.
      if (v < 0 && (s == kSecondGone || s == kFirstGone)) s = s == kSecondGone ? kFirstGone : kSecondGone;
      const int32_t keptPart = (v > 0 ? 1 : -1) * (et.newEdge + 1);
      if (s == kKept) {
        gOut.push_back(keptPart);
      } else if (s == kSecondGone) {
        gOut.push_back(keptPart);
        if (openExit >= 0) ReportStoreError(2, 14);
        openExit = et.cutVert - firstCut;
      } else if (s == kFirstGone) {
        const int32_t entry = et.cutVert - firstCut;
        if (openExit >= 0) {
          const int32_t c = addCap(openExit, entry);
          if (c < 0) return FailCut(env, &ctx, 165, true);
          gOut.push_back(c);
          openExit = -1;
        } else if (firstEntry < 0) {
          firstEntry = entry;
        } else {
          ReportStoreError(2, 24);
        }
        gOut.push_back(keptPart);
      }
    }
    while (!gOut.empty() && gOut.back() == 0) gOut.pop_back();
    if (gOut.empty()) {
      pt.state = kGone;
      continue;
    }
    uint16_t status = pg.status;
    int32_t capCount = 0, separators = 0;
    if ((status & 0x0030) != 0 && NeedsCapRepair(gOut, &status, L, &capCount, &separators)) {
      // The cut line runs along n x m: compare along its largest component.
      const double lx = ny * rec.c - nz * rec.b, ly = nz * rec.a - nx * rec.c, lz = nx * rec.b - ny * rec.a;
      const double ax = std::fabs(lx), ay = std::fabs(ly), az = std::fabs(lz);
      RelinkCtx rc{&dst, &ctx, firstCut};
      CapRepairArgs args{};
      args.L = L;
      args.edgeBase = ctx.edge.first;
      args.vertBase = ctx.vert.first;
      args.capCount = capCount;
      args.separators = separators;
      args.relink = SwapCapLinks;
      args.user = &rc;
      args.rec = &rec;
      args.cmp = ax >= ay && ax >= az ? ComparePtX : (ay >= az ? ComparePtY : ComparePtZ);
      args.segLess = ax >= ay && ax >= az ? CompareCapSegX : (ay >= az ? CompareCapSegY : CompareCapSegZ);
      args.getEdge = dst.edge;
      args.getVert = dst.vert;
      bool repaired = false;
      RepairConcaveCut(&gOut, &status, &repaired, args);
      pt.repaired = repaired;
    }
    int32_t first = -1;
    const int32_t made = AddPgonContours(dst, &ctx, pg.iumat, pg.irtxt, ivect, id, status, Coord3D{nx, ny, nz},
                                         static_cast<int32_t>(gOut.size()), gOut.data(), &first);
    if ((ctx.status & kCtxFailed) != 0) return FailCut(env, &ctx, 165, true);
    // No polygon came out although nothing failed, so the source polygon counts as dropped.
    if (made < 0) {
      pt.state = kGone;
      continue;
    }
    pt.count = static_cast<int16_t>(std::min<int32_t>(made, INT16_MAX));
    pt.first = first;
  }
  if ((ctx.status & kCtxFailed) != 0) return FailCut(env, &ctx, 175, true);

  // The cap.
  bool capMade = false;
  PgonEntry& capEntry = gPgons[static_cast<size_t>(nP)];
  capEntry = PgonEntry{kGone, 0, -1, false};
  const bool wantCap = env.capRequest != nullptr && *env.capRequest != 0;
  bool caps = wantCap && (body.status & kBodyClosed) != 0 && (body.status & kBodyOpen) == 0 && nCut > 0;
  // The cap needs a closed outline: a cap edge starting and one ending at every cut vertex.
  for (const LinkEntry& l : gLinks) caps = caps && l.startAt != 0 && l.endAt != 0;
  if (!caps) {
    // Tells the caller that no cap was made.
    if (env.capRequest != nullptr) *env.capRequest = 0;
  } else {
    // The plane's normal points to the removed side, which is outward for the kept body, so the
    // cap takes it unchanged.
    const int32_t capVect = dst.addVect(&ctx, rec.a, rec.b, rec.c);
    if (capVect < 0) return FailCut(env, &ctx, 185, true);
    gOut.clear();
    try {
      // Walks each outline against its cap edges, since the cap lies on their other side. Edges 10
      // (0 to 1), 11 (1 to 2) and 12 (2 to 0), begun at vertex 0, give -12, -11, -10 and then a 0.
      for (size_t s = 0; s < gLinks.size(); s++) {
        if (gLinks[s].endAt == 0) continue;
        int32_t cur = static_cast<int32_t>(s);
        for (size_t guard = 0; guard <= gLinks.size(); guard++) {
          const int32_t edge = gLinks[static_cast<size_t>(cur)].endAt;
          if (edge == 0) break;
          // Clearing the link marks the edge as used, so later starting vertices skip an outline
          // already walked.
          gLinks[static_cast<size_t>(cur)].endAt = 0;
          const auto it = gCapStart.find(edge);
          if (it == gCapStart.end() || gLinks[static_cast<size_t>(it->second)].startAt != edge) {
            ReportStoreError(2, 44);
            break;
          }
          gLinks[static_cast<size_t>(it->second)].startAt = 0;
          gOut.push_back(-edge);
          cur = it->second;
          if (cur == static_cast<int32_t>(s)) break;
        }
        gOut.push_back(0);
      }
    } catch (const std::bad_alloc&) {
      return FailCut(env, &ctx, 195, true);
    }
    while (!gOut.empty() && gOut.back() == 0) gOut.pop_back();
    uint16_t capStatus = 0x0030;
    if (env.capMark) capStatus |= 0x1000;
    if (env.capStatus && (rec.sectionFlags & kCutNoCapStatus) == 0) capStatus |= 0x0001;
    if (body.type == kShadowType) capStatus |= 0x2000;
    int32_t first = -1;
    const int32_t made = gOut.empty() ? kFail
                                      : AddPgonContours(dst, &ctx, env.material, 0, capVect, 0, capStatus,
                                                        Coord3D{rec.a, rec.b, rec.c}, static_cast<int32_t>(gOut.size()),
                                                        gOut.data(), &first);
    if ((ctx.status & kCtxFailed) != 0) return FailCut(env, &ctx, 205, true);
    if (made > 0) {
      // Stored like a source polygon, so that reference -2 is resolved by the same code as the
      // others.
      capEntry = PgonEntry{kKept, static_cast<int16_t>(std::min<int32_t>(made, INT16_MAX)), first, false};
      capMade = true;
      CollectMaterial(&ctx, env.material);
    }
  }

  // Polygon references of the new edges.
  bool anyOpen = false;
  const int32_t nNew = RangeCount(ctx.edge);
  // Turns source polygon offsets into target ones. This has to wait for the cap and for the last
  // polygon, because a cap edge refers to both.
  for (int32_t i = 0; i < nNew; i++) {
    ModelEdge* ep;
    const ModelEdge ed = *dst.edge(&ep, ctx.edge.first + i);
    int32_t refs[2] = {ed.pgon1, ed.pgon2};
    int32_t firstFound = -1, firstTable = -1;
    for (int k = 0; k < 2; k++) {
      int32_t r = refs[k];
      int32_t table = -1;
      if (r < -1) {
        table = capMade ? nP : -1;
      } else if (r >= 0) {
        table = r < nP ? r : -1;
        if (table >= 0 && gPgons[static_cast<size_t>(table)].state == kGone) {
          ReportStoreError(2, k == 0 ? 54 : 64);
          table = -1;
        }
      }
      if (table < 0) {
        refs[k] = -1;
        continue;
      }
      const PgonEntry& t = gPgons[static_cast<size_t>(table)];
      int32_t found = t.first;
      // With several pieces, or after a repair, the polygon holding this edge must be searched
      // for; if none does, the side becomes -1.
      if (t.count >= 2 || t.repaired) {
        // When both sides name the same source polygon, the piece found for the first side is
        // skipped. With pieces from 7 on and 8 found first, offset 1 is left out.
        const int32_t skip = (k == 1 && table == firstTable && firstFound >= 0) ? firstFound - t.first : -1;
        const int32_t off = FindPgonWithEdge(dst, ctx, i + 1, t.first, t.count, skip);
        found = off >= 0 ? t.first + off : -1;
      }
      refs[k] = found;
      if (k == 0) {
        firstFound = found;
        firstTable = table;
      }
    }
    anyOpen = anyOpen || refs[0] == -1 || refs[1] == -1;
    ModelEdge* wp = dst.edge(&ep, ctx.edge.first + i);
    wp->pgon1 = refs[0];
    wp->pgon2 = refs[1];
  }

  // A plane through vertices of the body puts cut vertices onto them: merge those and drop what then
  // has no length or area.
  const CutMergeResult merged = MergeCutVertices(dst, &ctx, firstCut, e);
  if (merged == kCutMergeFailed) return FailCut(env, &ctx, 215, true);
  if (merged == kCutMergeEmpty) {
    dst.dropBody(&ctx);
    return kCutRemoved;
  }

  uint16_t status = body.status;
  // The closed flag can only be lost here, never gained: by an open source, by a cut without a
  // cap, or by an edge with a side lacking a polygon.
  if ((status & kBodyOpen) != 0 || (nCut > 0 && !capMade) || anyOpen) status &= static_cast<uint16_t>(~kBodyClosed);
  status |= static_cast<uint16_t>(ctx.status & (kMixedColours | kMixedMaterials));
  if (ctx.iumat <= 0) ctx.iumat = env.material;
  // Starts from the source's record so that fields the cut does not touch carry over; the
  // counters, wrap and axes come from the new body.
  ModelBext bext = *src.bext(&xp, env.body);
  bext.gpgon = ctx.gpgon;
  bext.gpedg = ctx.gpedg;
  bext.gedge = ctx.gedge;
  bext.wrap = ctx.wrap;
  for (int i = 0; i < 4; i++) bext.coorRef[i] = ctx.coorRef[i];
  if (dst.putBody(&ctx, status, &bext) != 0) return FailCut(env, &ctx, 215, true);
  return kCutStored;
}

}  // namespace m3d
