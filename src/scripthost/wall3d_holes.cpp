/*
 * Builds the body of a wall piece with openings, slanted ends and cutting planes.
 * MakeWallWithHoles turns the outline and the openings into a shared face region, then
 * BuildCutWallBody decides for a slanted end whether two vertices can be moved or a plane has to
 * cut it. Without cuts the region is extruded straight into the model's state; with cuts it goes
 * into a temporary body first, and the cut result is carried over. One extrusion serves both
 * targets through a WallBodyProcs table. The region has to live from InitFaceRegion until the
 * extrusion has read it, and a failure while building travels in the state's kBodyAddFailed bit.
 */
#include "scripthost/wall3d_holes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "M/store/cut_records.h"
#include "M/store/model_access.h"
#include "base/fail_code.h"
#include "geom/polygon_decomp.h"
#include "scripthost/body_builder.h"
#include "scripthost/body_plane_cut.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"
#include "scripthost/temp_body.h"
#include "scripthost/wall3d_box.h"
#include "scripthost/wall3d_curved.h"
#include "scripthost/wall3d_region.h"

namespace {

constexpr double kTol = 0.00001;

// The temporary store has no paged arrays: its access mode does nothing.
void NoAccessMode(int16_t) {}

// Fills the addPgon slot of kModelBodyProcs and only forwards its arguments.
int32_t AddStatePgonProc(int16_t material, int32_t word1, int32_t word2, int32_t vect, int32_t n, const int32_t* refs,
                         uint16_t status, BodyBuildState* st) {
  return AddStatePgonRefs(material, word1, word2, vect, n, refs, status, st);
}

// Bit 1 is set when the face's own flag is missing. Outline edges also get 0x100 when they run
// along z (odd direction) or 0x200 when they run along x: an outline edge along z with its face
// bit set gives 0x100, without it 0x101.
uint16_t FaceEdgeStatus(uint16_t flags, uint16_t faceBit) {
  uint16_t s = (flags & faceBit) ? 0 : 1;
  if (flags & kRegionOutline) s |= (flags & 1) ? 0x100 : 0x200;
  return s;
}

// The piece in its local frame: x1 and x2 are the ends at y = 0, x4 and x3 those at y = t. A
// radius below kTol means a straight piece.
struct WallPiece {
  int16_t pen, matFace1, matFace2, matHoriz, matEnds;
  double height, x1, x2, x3, x4, t, radius;
  int32_t resolution;
};

// Moves the vertices of a slanted end found by FindMovableEndVerts onto the end and gives its side
// polygon the end's normal (nx, ny, 0).
void MoveEnd(const WallBodyProcs& procs, BodyBuildState* st, int32_t vertsBefore, int32_t pgonsBefore, int32_t iA,
             int32_t iB, int32_t iC, double x, double nx, double ny) {
  // The indices count within one extrusion, so the items that stood in the body before it are
  // added to reach the stored item.
  ModelVert* v;
  procs.getVert(&v, st->vertFirst + vertsBefore + iA)->x = x;
  procs.getVert(&v, st->vertFirst + vertsBefore + iB)->x = x;
  if (st->modelKind == 0) return;
  const int32_t vect = procs.addVect(st, nx, ny, 0);
  if (vect < 0) return;
  ModelPgon* pg;
  // addVect gives a 0-based index while ivect is 1-based. The reference is stored positive because
  // the normal passed in already points out of the piece; the vector the side had before may still
  // serve other sides, so it is not changed in place.
  procs.getPgon(&pg, st->pgonFirst + pgonsBefore + iC)->ivect = vect + 1;
}

int16_t BuildCutWallBody(const WallPiece& w, bool startSlanted, bool endSlanted, bool holeInStart, bool holeInEnd,
                         double startMax, double endMin, int32_t cutCount, const double* cuts, const Transf* tr,
                         BodyBuildState* st) {
  const double t = w.t;
  // The end normals and planes point out of the piece: for a negative thickness the ends run the
  // other way round, so their normals turn over with the sign of t.
  const double sg = t < 0 ? -1 : 1, ts = sg * t;
  // Only a straight piece moves its ends after the extrusion, through MoveEnd. A curved one hands
  // the new positions over in ends and gets them during the extrusion.
  const bool straight = w.radius < kTol;
  bool startMoved = false, endMoved = false;
  int32_t sA = 0, sB = 0, sC = 0, eA = 0, eB = 0, eC = 0;
  // Without thickness both faces coincide and a slant has no meaning, so the end is neither moved
  // nor cut.
  if (straight && std::fabs(t) > kTol) {
    if (startSlanted && !holeInStart) startMoved = FindMovableEndVerts(true, &sA, t, w.x1, w.x4, &sB, &sC);
    if (endSlanted && !holeInEnd) endMoved = FindMovableEndVerts(false, &eA, t, w.x2, w.x3, &eB, &eC);
  }
  // A curved piece keeps each face's own ends: a slanted end is made by moving the vertices that
  // stick out, which is exact while the end lies within one facet on both faces and no opening
  // reaches into it. Otherwise the end is cut by a bounded cut that takes only a slab just beyond
  // the end, so that it never reaches the rest of a piece that turns far round.
  CurvedFaceEnds ends;
  if (!straight) {
    const double startMin = std::fmin(w.x1, w.x4), endMax = std::fmax(w.x2, w.x3);
    ends.sStart[0] = ends.sStart[1] = startMin;
    ends.sEnd[0] = ends.sEnd[1] = endMax;
    if (std::fabs(t) > kTol) {
      if (startSlanted && !holeInStart &&
          ArcFacetOf(w.x1, w.radius, w.resolution) == ArcFacetOf(w.x4, w.radius, w.resolution))
        startMoved = FindMovableEndVerts(true, &sA, t, w.x1, w.x4, &sB, &sC);
      if (endSlanted && !holeInEnd &&
          ArcFacetOf(w.x2, w.radius, w.resolution) == ArcFacetOf(w.x3, w.radius, w.resolution))
        endMoved = FindMovableEndVerts(false, &eA, t, w.x2, w.x3, &eB, &eC);
    }
    if (startMoved) {
      // FindMovableEndVerts numbers vertices as 2 * corner + face, so the remainder picks the face
      // and the quotient the corner. For sA = 7 that is face 1, corner 3.
      ends.sStart[sA % 2] = startMax;
      ends.moved[sA % 2] = {{sA / 2, startMax}, {sB / 2, startMax}};
    }
    if (endMoved) {
      ends.sEnd[eA % 2] = endMin;
      // Appended, not assigned: both ends may move on the same face, and the start's two entries
      // must survive.
      ends.moved[eA % 2].push_back({eA / 2, endMin});
      ends.moved[eA % 2].push_back({eB / 2, endMin});
    }
  }
  // The callers below ignore the result and look at kBodyAddFailed, so the curved branch has to
  // set that bit itself.
  auto extrude = [&](const WallBodyProcs& procs, BodyBuildState* s, bool* plain) {
    if (straight)
      return ExtrudeFaceRegion(w.pen, w.matFace1, w.matFace2, w.matHoriz, w.matEnds, t, plain, std::fmin(w.x1, w.x4),
                               std::fmax(w.x2, w.x3), w.height, procs, s);
    *plain = false;
    const int16_t r = ExtrudeCurvedRegion(w.pen, w.matFace1, w.matFace2, w.matHoriz, w.matEnds, t, w.radius,
                                          w.resolution, ends, w.height, procs, s);
    if (r != 0) s->status |= kBodyAddFailed;
    return r;
  };
  std::vector<m3d::CutRec> recs;
  const bool startCut = startSlanted && !startMoved && std::fabs(t) > kTol;
  const bool endCut = endSlanted && !endMoved && std::fabs(t) > kTol;
  if (startCut || endCut || cutCount > 0) {
    try {
      // Room for the user's planes plus one for each slanted end.
      recs.reserve(static_cast<size_t>(cutCount) + 2);
    } catch (const std::bad_alloc&) {
      return kFail;
    }
    m3d::CutRec rec;
    if (startCut) {
      if (straight) {
        // The normal is square to the line from (x1, 0) to (x4, t), and the plane lies kTol inside
        // the piece. With x1 = 0, x4 = 0.2, t = 0.3 it is (-0.3, 0.2, 0) with d = -0.000003: the
        // point (0.1, 0.3) gives 0.03 and is removed, (0.1, 0) gives -0.03 and stays.
        m3d::InitCutRec(&rec, -ts, sg * (w.x4 - w.x1), 0, (w.x1 + kTol) * -ts);
        rec.kind = 0x400;
      } else {
        MakeArcEndCut(&rec, true, w.x1, w.x4, t, w.radius);
      }
      recs.push_back(std::move(rec));
    }
    if (endCut) {
      if (straight) {
        // The mirror image of the start: the normal points towards larger x and the plane again
        // lies kTol inside the piece.
        m3d::InitCutRec(&rec, ts, sg * (w.x2 - w.x3), 0, (w.x2 - kTol) * ts);
        rec.kind = 0x800;
      } else {
        MakeArcEndCut(&rec, false, w.x2, w.x3, t, w.radius);
      }
      recs.push_back(std::move(rec));
    }
    for (int32_t i = 0; i < cutCount && cuts != nullptr; i++) {
      const double* c = cuts + 4 * static_cast<size_t>(i);
      // A plane with an infinite or NaN coefficient is skipped, and the remaining cuts still
      // apply.
      if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]))) continue;
      // A plane without a normal cuts nothing.
      if (!(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > m3d::kCutTol)) continue;
      m3d::InitCutRec(&rec, c[0], c[1], c[2], c[3]);
      recs.push_back(std::move(rec));
    }
  }
  // The state may already hold other pieces. These counts mark where this one begins, so that
  // moving ends and transforming touch its items only.
  const int32_t vertsBefore = gen_items::Count(st->vertFirst, st->vertLast),
                vectsBefore = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = gen_items::Count(st->pgonFirst, st->pgonLast);
  SetMakePolygons(st->modelKind);
  bool plainRect = false;
  if (recs.empty()) {
    extrude(kModelBodyProcs, st, &plainRect);
    if (straight && (st->status & kBodyAddFailed) == 0 && gen_items::Count(st->vertFirst, st->vertLast) > vertsBefore) {
      // In a plain rectangle only the two end sides use the x normal, and both are about to get
      // normals of their own. It is the last vector the extrusion added, so it has to be dropped
      // before MoveEnd appends new ones.
      if (startMoved && endMoved && plainRect && st->modelKind != 0) DropLastStateVect(st);
      if (startMoved)
        MoveEnd(kModelBodyProcs, st, vertsBefore, pgonsBefore, sA, sB, sC, startMax, -ts, sg * (w.x4 - w.x1));
      if (endMoved) MoveEnd(kModelBodyProcs, st, vertsBefore, pgonsBefore, eA, eB, eC, endMin, ts, sg * (w.x2 - w.x3));
    }
  } else {
    BodyBuildState tmp{};
    ResetBody3D(&tmp);
    // The temporary body always has its faces: the cut needs them to close the body again, even when
    // only the edges go into a wire model.
    tmp.modelKind = 2;
    tmp.status = 1;
    if (BeginTempBody() != 0) return kFail;
    extrude(kTempBodyProcs, &tmp, &plainRect);
    // The temporary body holds nothing but this piece, so its offsets are 0. The ends are moved
    // before the body is stored and cut.
    if (straight && startMoved) MoveEnd(kTempBodyProcs, &tmp, 0, 0, sA, sB, sC, startMax, -ts, sg * (w.x4 - w.x1));
    if (straight && endMoved) MoveEnd(kTempBodyProcs, &tmp, 0, 0, eA, eB, eC, endMin, ts, sg * (w.x2 - w.x3));
    StoreTempBody(&tmp);
    if ((tmp.status & kBodyAddFailed) != 0) {
      // The failure has to be passed on by hand, since tmp is discarded.
      st->status |= kBodyAddFailed;
    } else if (gen_items::Count(tmp.vertFirst, tmp.vertLast) == 0) {
      ApplyPenRule(st, tmp.bodyPen);
      ApplyMaterialRule(st, tmp.bodyMat);
    } else {
      SetMakePolygons(st->modelKind);
      bool cutMade = false;
      const int16_t r = CutTempBody(w.pen, w.matEnds, &tmp, static_cast<int32_t>(recs.size()), recs.data(),
                                    st->modelKind != 0, st, &cutMade);
      if (r == 0) {
        const uint16_t T = tmp.status, S = st->status;
        // The state keeps a failure it had already.
        st->status = static_cast<uint16_t>((T & 0xfffa) | (S & ((T & 5) | 0x76a)) | (S & kBodyAddFailed));
        const int16_t type = cutMade ? (straight ? kWallCutBodyType : 3400) : tmp.bodyType;
        // Only the first piece gives the body its type; a second one makes it mixed even when the
        // types agree.
        st->bodyType = st->bodyType == kBodyTypeUnset ? type : kBodyTypeMixed;
        ApplyPenRule(st, tmp.bodyPen);
        if (st->modelKind != 0) ApplyMaterialRule(st, tmp.bodyMat);
      } else if (r < 0) {
        st->status |= kBodyAddFailed;
      }
    }
    // Reached by every branch after BeginTempBody has succeeded; a new early return above would
    // skip it.
    EndTempBody();
  }
  if ((st->status & kBodyAddFailed) != 0) return 0;
  // The piece was built and cut in its local frame, so it is placed only now. A body without
  // vectors passes 0 for the first one.
  if (st->vertFirst != 0)
    TransformBodyItems(st->vertFirst + vertsBefore, st->vertLast,
                       st->vectFirst == 0 ? 0 : st->vectFirst + vectsBefore, st->vectLast, tr);
  gen_items::FlipIfMirrored(st, tr, pgonsBefore);
  return 0;
}

}  // namespace

// The entries are positional and must follow the member order of WallBodyProcs. ExtrudeFaceRegion
// recognises this table by its address, so pass the object itself: a copy would skip the
// reservation of model items.
const WallBodyProcs kModelBodyProcs = {m3d::SetArrayAccessMode, AddStatePgonProc, AddStateEdge, AddStateVert,
                                       AddStateVect,            GetPgon,          GetPedg,      GetEdge,
                                       GetVert,                 GetVect};
const WallBodyProcs kTempBodyProcs = {NoAccessMode, AddTempPgonRefs, AddTempEdge,  AddTempVert,  AddTempVect,
                                      GetTempPgon,  GetTempPedg,     GetTempEdge,  GetTempVert,  GetTempVect};

int16_t AddFacetPgon(int16_t material, int32_t word, int32_t vect, int32_t n, const int32_t* refs, int16_t,
                     const WallBodyProcs& procs, BodyBuildState* st) {
  // References are 1-based, so reference 1 must land on edgeFirst.
  const int32_t edgeBase = st->edgeFirst - 1;
  auto add = [&](int32_t count, const int32_t* list) -> bool {
    const int32_t rel = procs.addPgon(material, word, 0, vect, count, list, 2, st);
    if (rel < 0) return false;
    // Mode 3 is needed only while the edges are written. The failure return stands before the
    // switch, so the mode is back at 1 whenever this function returns.
    procs.setAccessMode(3);
    LinkPgonEdgesVia(rel, edgeBase, gen_items::Count(st->edgeFirst, st->edgeLast), count, list, procs.getEdge);
    procs.setAccessMode(1);
    return true;
  };
  const int32_t edgeCount = gen_items::Count(st->edgeFirst, st->edgeLast);
  // Up to four references, or no normal to sweep by, and the face is added unsplit. The count n
  // includes the zeros between contours.
  bool plain = n <= 4 || vect == 0 || st->vectFirst <= 0;
  // The face's sides by their vertices (0-based within the body) in walking direction.
  struct Side {
    int32_t from, to, ref;
    int uses;
  };
  std::vector<Side> sides;
  for (int32_t i = 0; i < n && !plain; i++) {
    const int32_t r = refs[i];
    if (r == 0) continue;
    // A reference beyond the body's edges cannot be looked up, so the split is given up and the
    // face goes in as it came.
    if (std::abs(r) > edgeCount) {
      plain = true;
      break;
    }
    ModelEdge* ep;
    const ModelEdge e = *procs.getEdge(&ep, edgeBase + std::abs(r));
    // A negative reference walks its edge from v2 to v1. Keeping the direction lets a triangle's
    // side match only when it runs the same way round as the face.
    sides.push_back(r > 0 ? Side{e.v1, e.v2, r, 0} : Side{e.v2, e.v1, r, 0});
  }
  DynArr pieces{};
  int32_t swept = kSweepConvex;
  if (!plain) {
    ModelVect* vp;
    const ModelVect v = *procs.getVect(&vp, st->vectFirst + std::abs(vect) - 1);
    // A negative vect means the stored vector reversed, and the sweep gets the normal as the face
    // really has it.
    const double sg = vect < 0 ? -1.0 : 1.0;
    const Coord3D normal{sg * v.x, sg * v.y, sg * v.z};
    swept = DecomposeEdgeList(refs, n, edgeBase, st->vertFirst, procs.getEdge, procs.getVert, &normal, &pieces);
  }
  if (plain || swept != kSweepTriangles) {
    FreeDynArr(&pieces);
    return add(n, refs) ? 0 : kFail;
  }
  // The triangles' sides: a side of the face, or a new edge inside it that two triangles share (the
  // first one to meet it makes it, the second walks it backwards).
  struct Diagonal {
    int32_t a, b;
    int uses;
  };
  std::vector<std::array<int32_t, 6>> tris;  // per triangle: three (from, to) pairs
  std::vector<Diagonal> diagonals;
  const int32_t* list = reinterpret_cast<const int32_t*>(*pieces.hdl);
  bool whole = true;
  // The list starts at index 1, and each piece is a negated count followed by its vertices. With
  // vertFirst = 10, the entries -3, 10, 11, 12 give the pairs (0,1), (1,2), (2,0). Another count,
  // or a piece running past the end, rejects the whole split.
  for (int32_t i = 1; i <= pieces.count && whole;) {
    const int32_t k = -list[i];
    if (k != 3 || i + k > pieces.count) {
      whole = false;
      break;
    }
    std::array<int32_t, 6> t{};
    for (int j = 0; j < 3; j++) {
      t[static_cast<size_t>(2 * j)] = list[i + 1 + j] - st->vertFirst;
      t[static_cast<size_t>(2 * j) + 1] = list[i + 1 + (j + 1) % 3] - st->vertFirst;
    }
    tris.push_back(t);
    i += k + 1;
  }
  FreeDynArr(&pieces);
  for (const auto& t : tris) {
    for (int j = 0; j < 3 && whole; j++) {
      const int32_t a = t[static_cast<size_t>(2 * j)], b = t[static_cast<size_t>(2 * j) + 1];
      auto side = std::find_if(sides.begin(), sides.end(), [&](const Side& sd) { return sd.from == a && sd.to == b; });
      if (side != sides.end()) {
        side->uses++;
        continue;
      }
      auto d = std::find_if(diagonals.begin(), diagonals.end(), [&](const Diagonal& dg) {
        return (dg.a == a && dg.b == b) || (dg.a == b && dg.b == a);
      });
      if (d == diagonals.end()) {
        diagonals.push_back(Diagonal{a, b, 1});
      } else {
        d->uses++;
      }
    }
  }
  // Each side of the face must be used once and each new edge twice, or the triangles leave a gap
  // or overlap. A pentagon gives three triangles with nine sides: five of its own and two new
  // edges counted twice.
  for (const Side& sd : sides) whole = whole && sd.uses == 1;
  for (const Diagonal& dg : diagonals) whole = whole && dg.uses == 2;
  // Nothing has been added to the body up to here, so falling back to the whole face leaves no
  // stray edges.
  if (!whole || tris.empty()) return add(n, refs) ? 0 : kFail;
  ModelEdge* ep;
  const int16_t pen = procs.getEdge(&ep, edgeBase + std::abs(sides.front().ref))->color;
  std::vector<int32_t> diagonalRef(diagonals.size(), 0);
  // The new edges go in before the triangles, which need their reference numbers. They take the
  // pen of the face's first side.
  for (size_t k = 0; k < diagonals.size(); k++) {
    const int32_t e = procs.addEdge(pen, diagonals[k].a, diagonals[k].b, -2, -2, 2, st);
    if (e < 0) return kFail;
    diagonalRef[k] = e + 1;
  }
  for (const auto& t : tris) {
    int32_t tri[3];
    for (int j = 0; j < 3; j++) {
      const int32_t a = t[static_cast<size_t>(2 * j)], b = t[static_cast<size_t>(2 * j) + 1];
      tri[j] = 0;
      for (const Side& sd : sides) {
        if (sd.from == a && sd.to == b) tri[j] = sd.ref;
      }
      for (size_t k = 0; k < diagonals.size() && tri[j] == 0; k++) {
        // The triangle walking the edge as it was made refers to it positively, its neighbour
        // negatively.
        if (diagonals[k].a == a && diagonals[k].b == b) tri[j] = diagonalRef[k];
        if (diagonals[k].a == b && diagonals[k].b == a) tri[j] = -diagonalRef[k];
      }
    }
    if (!add(3, tri)) return kFail;
  }
  return 0;
}

int16_t ExtrudeFaceRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                          double t, bool* isPlainRect, double xStart, double xEnd, double height,
                          const WallBodyProcs& procs, BodyBuildState* st) {
  // Coordinates alternate between x and z, and each one stands for one corner and for the segment
  // leaving it. The contour 0, 0, 4, 3 gives the corners (0,0), (4,0), (4,3), (0,3), so N is the
  // number of corners, of segments and of sides alike.
  FlatFaceRegion r;
  try {
    r = ReadFlatFaceRegion();
  } catch (const std::bad_alloc&) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  const int32_t N = static_cast<int32_t>(r.coords.size()), P = static_cast<int32_t>(r.polys.size());
  *isPlainRect = N == 4;
  const bool thick = std::fabs(t) >= kTol, polys = st->modelKind != 0;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);
  const int32_t vertsBefore = gen_items::Count(st->vertFirst, st->vertLast),
                vectsBefore = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t pgonsBefore = gen_items::Count(st->pgonFirst, st->pgonLast),
                edgesBefore = gen_items::Count(st->edgeFirst, st->edgeLast);
  if (&procs == &kModelBodyProcs) {
    const int32_t per = thick ? 2 : 1;
    // The 4 extra vertices are for the texture reference points, and the 2 extra vectors for the
    // normals of two moved ends.
    if (ReserveBodyItems(per * N + 4, 3 + 2, 3 * N, 4 * N + 4 * N, N + 2 * P) != 0) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
  }
  // With thickness the two faces alternate: corner 3 has vertices 6 and 7. The addVert calls below
  // must keep this order, and FindMovableEndVerts counts on the same numbering.
  auto vert = [&](int32_t j, int face) { return vertsBefore + (thick ? 2 * j + face : j); };

  // Vertices: each coordinate pair gives the vertex of its x and the one of the next x at its z.
  for (const auto& poly : r.polys) {
    for (const auto& [start, len] : poly) {
      for (int32_t j = start; j + 1 < start + len; j += 2) {
        const double x = r.coords[j].value, z = r.coords[j + 1].value, xn = r.coords[r.Next(j, 2)].value;
        procs.addVert(st, x, y0, z);
        if (thick) procs.addVert(st, x, y1, z);
        procs.addVert(st, xn, y0, z);
        if (thick) procs.addVert(st, xn, y1, z);
      }
    }
  }
  // Texture reference points from the first contour's corners at the start and end.
  int32_t origin = 0, across = 0, along = 0, up = 0;
  if (P > 0) {
    const auto [start, len] = r.polys[0][0];
    for (int32_t j = start; j + 1 < start + len; j += 2) {
      const double x = r.coords[j].value, z = r.coords[j + 1].value, xn = r.coords[r.Next(j, 2)].value;
      if (std::fabs(z) < 0.001 && std::fabs(x - xStart) < 0.001) {
        origin = vert(j, 0) + 1;
        if (thick) across = vert(j, 1) + 1;
      }
      if (std::fabs(z) < 0.001 && std::fabs(xn - xEnd) < 0.001) along = vert(j + 1, 0) + 1;
      if (std::fabs(z - height) < 0.001 && std::fabs(xn - xStart) < 0.001) up = vert(j + 1, 0) + 1;
    }
  }
  // Only the first piece of a body sets the texture reference. A point that no corner matches, say
  // because an opening took that corner away, is added as an extra vertex and stored negative.
  // These extras come after all corners, so the corner numbers do not shift.
  if (st->coorKind == 0) {
    st->coorKind = 21;
    const double pts[4][3] = {{xStart, y0, 0}, {xEnd, y0, 0}, {xStart, y1, 0}, {xStart, y0, height}};
    int32_t* refs[4] = {&origin, &along, &across, &up};
    for (int k = 0; k < 4; k++) {
      if (*refs[k] == 0 && (k != 2 || thick)) {
        const int32_t v = procs.addVert(st, pts[k][0], pts[k][1], pts[k][2]);
        if (v < 0) return kFail;
        *refs[k] = -(v + 1);
      }
      st->coorRef[k] = *refs[k];
    }
  }

  // Normals: vY, and for thick pieces vZ and vX.
  int32_t vY = 0, vZ = 0, vX = 0;
  if (polys) {
    // Vector references are 1-based and a minus sign reverses them, so three vectors serve all six
    // directions.
    procs.addVect(st, 0, 1, 0);
    vY = vectsBefore + 1;
    if (thick) {
      procs.addVect(st, 0, 0, 1);
      procs.addVect(st, 1, 0, 0);
      vZ = vectsBefore + 2;
      vX = vectsBefore + 3;
    }
  }
  const int32_t sideCount = thick ? N : 0;
  // The edges name their polygons before those exist. The numbers hold only if the polygons are
  // added later in exactly this order: N sides, P first faces, P second faces. A wire model has
  // none and gets -1.
  auto sidePgon = [&](int32_t j) { return polys ? pgonsBefore + j : -1; };
  auto face0Pgon = [&](int32_t p) { return polys ? pgonsBefore + sideCount + p : -1; };
  auto face1Pgon = [&](int32_t p) { return polys ? pgonsBefore + sideCount + P + p : -1; };

  // Edges of the first face, of the second face and across the thickness.
  for (int32_t j = 0; j < N; j++) {
    const FlatRegionCoord& c = r.coords[j];
    const int32_t next = r.Next(j);
    // A side polygon takes the place of the second face here; without thickness the edge borders
    // the single face only.
    procs.addEdge(pen, vert(j, 0), vert(next, 0), thick ? sidePgon(j) : face0Pgon(c.poly),
                  thick ? face0Pgon(c.poly) : -1, FaceEdgeStatus(c.flags, kRegionFace1Edge), st);
  }
  if (thick) {
    for (int32_t j = 0; j < N; j++) {
      const FlatRegionCoord& c = r.coords[j];
      procs.addEdge(pen, vert(j, 1), vert(r.Next(j), 1), sidePgon(j), face1Pgon(c.poly),
                    FaceEdgeStatus(c.flags, kRegionFace2Edge), st);
    }
    for (int32_t j = 0; j < N; j++) {
      const uint16_t f = r.coords[j].flags;
      const uint16_t status = (f & kRegionAcrossEdge) == 0 ? 1 : (f & kRegionOutline) ? 0x200 : 0;
      // The edge across corner j separates the side arriving there from the side leaving it.
      procs.addEdge(pen, vert(j, 0), vert(j, 1), sidePgon(r.Prev(j)), sidePgon(j), status, st);
    }
  }
  // The references below are computed, not taken from the writers' results, so one missing vertex
  // or edge would make them point at wrong items.
  if ((st->status & kBodyAddFailed) != 0) return kFail;

  if (polys) {
    // Edge references (1-based within the body): first face 1..N, second face N+1..2N, across 2N+1..3N.
    auto E0 = [&](int32_t j) { return edgesBefore + j + 1; };
    auto E1 = [&](int32_t j) { return edgesBefore + N + j + 1; };
    auto A = [&](int32_t j) { return edgesBefore + 2 * N + j + 1; };
    if (thick) {
      // Indexed by the direction of the segment: 0 runs along the bottom, 1 up the far end, 2 back
      // along the top, 3 down the start. For an opening's contour the same rule makes the normal
      // point into the opening.
      const int32_t sideNormal[4] = {-vZ, vX, vZ, -vX};
      for (int32_t j = 0; j < N; j++) {
        const uint16_t f = r.coords[j].flags;
        // The loop runs back along the first face, across at j, along the second face and back
        // across at the next corner, which is counter-clockwise about the outward normal.
        const int32_t refs[4] = {-E0(j), A(j), E1(j), -A(r.Next(j))};
        uint16_t status = static_cast<uint16_t>(((f & kRegionSidePgon) ? 0 : 0x80) |
                                                (f & (kRegionLowEndHidden | kRegionHighEndHidden)));
        procs.addPgon((f & 1) ? matEnds : matHoriz, 0, 0, sideNormal[f & 3], 4, refs, status, st);
      }
    }
    std::vector<int32_t> refs;
    for (int face = 0; face < (thick ? 2 : 1); face++) {
      for (int32_t p = 0; p < P; p++) {
        const auto& contours = r.polys[p];
        refs.clear();
        bool bigHole = false;
        for (size_t k = 0; k < contours.size(); k++) {
          const auto [start, len] = contours[k];
          if (k > 0) refs.push_back(0);
          if (k > 0 && len > 4) bigHole = true;
          // The second face looks the other way, so its contours are walked backwards over
          // reversed edges: for four segments -E1(3), -E1(2), -E1(1), -E1(0).
          for (int32_t i = 0; i < len; i++) refs.push_back(face == 0 ? E0(start + i) : -E1(start + len - 1 - i));
        }
        // Examples: a rectangle gives 0x100, with rectangular openings 0x160, with an opening of
        // more than four segments 0x120; an outline of more than four segments adds 0x10.
        uint16_t status = contours.size() > 1 ? 0x160 : 0x100;
        if (contours[0].second > 4) status |= 0x10;
        if (bigHole) status &= static_cast<uint16_t>(~0x40);
        procs.addPgon(face == 0 ? matFace1 : matFace2, 0, 0, face == 0 ? -vY : vY, static_cast<int32_t>(refs.size()),
                      refs.data(), status, st);
      }
    }
  }
  WallBodyBookkeeping(st, kWallBoxBodyType, pen, matFace1, matFace2, matHoriz, matEnds);
  return (st->status & kBodyAddFailed) != 0 ? kFail : 0;
}

// The region reaches to the outermost point of a slanted end, so on one face its two end corners
// stick out and must go back to inner. With x1 = 0, x4 = 0.2, t = 0.3 and a plain rectangle,
// corners 0 and 3 of the face at y = 0.3 are found: iA = 1, iB = 7, iC = 3. The caller must
// already have ruled out openings reaching into the slant.
bool FindMovableEndVerts(bool isStart, int32_t* iA, double t, double xA, double xB, int32_t* iB, int32_t* iC) {
  const bool useB = isStart ? xB < xA : xB > xA;
  const double inner = useB ? xA : xB;
  int32_t marks[2] = {-1, -1}, count = 0;
  *iC = -1;
  int32_t j = 0;
  for (int32_t p = 1; p <= FaceRegionPolyCount(); p++) {
    const RegionPoly pg = GetFaceRegionPoly(p);
    for (int32_t ref = pg.first; ref <= pg.last; ref++) {
      const RegionContour c = GetFaceRegionContour(GetFaceRegionRef(ref));
      const int32_t len = c.last - c.first + 1;
      // j advances with the coordinates over all contours and polygons, so it is the corner number
      // the extrusion uses.
      for (int32_t i = 0; i + 1 < len; i += 2, j += 2) {
        const RegionCoord k = GetFaceRegionCoord(c.first + i);
        const double from = k.value, to = GetFaceRegionCoord(c.first + (i + 2) % len).value;
        const int dir = k.flags & kRegionDirMask;
        // The segment leaving the end's corner on one side and the one arriving at the other.
        const int outward = isStart ? 0 : 2, inward = isStart ? 2 : 0;
        const bool beyondFrom = isStart ? from < inner : from > inner;
        const bool beyondTo = isStart ? to < inner : to > inner;
        int32_t mark = -1;
        if (dir == outward && beyondFrom) mark = j;
        if (dir == inward && beyondTo) {
          // The segment arriving at the end stops at corner j + 1, and the segment leaving that
          // corner is the end itself, hence the side polygon's number.
          mark = j + 1;
          *iC = j + 1;
        }
        if (mark < 0) continue;
        // A third corner beyond the end means its side is broken up, and moving two vertices would
        // not make the slant.
        if (count == 2) return false;
        marks[count++] = mark;
      }
    }
  }
  if (count < 2 || *iC < 0) return false;
  // The vertices to move lie on the face whose end is at inner. The x4/x3 side is at y = t, which
  // is face 1 for a positive t but face 0 for a negative one.
  const int32_t face = ((t > 0 && !useB) || (t < 0 && useB)) ? 1 : 0;
  *iA = 2 * marks[0] + face;
  *iB = 2 * marks[1] + face;
  return true;
}

int16_t MakeWallWithHoles(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                          double height, double x1, double x2, double x3, double x4, double t, double radius,
                          int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                          int32_t holeCount, const double* holes, const uint16_t* holeFlags, int32_t cutCount,
                          const double* cuts, const Transf* tr, BodyBuildState* st) {
  if (holes == nullptr) holeCount = 0;
  if (holeCount < 0) holeCount = 0;
  if (cuts == nullptr || cutCount < 0) cutCount = 0;
  if (radius > kTol) {
    // Plan walls reach this builder directly, without the script's own tests of the turn and of a
    // thickness beyond the radius.
    if (!CurvedPieceWithinOneTurn(x1, x2, x3, x4, radius) || !(radius - std::fmax(t, 0) >= kTol)) return kFail;
    // Without openings and cuts, a curved piece whose ends pass this test needs no face region.
    if (holeCount == 0 && cutCount == 0 && CurvedEndsInOneFacet(resolution, x1, x2, x3, x4, t, radius))
      return MakeCurvedWall(pen, matFace1, matFace2, matHoriz, matEnds, height, x1, x2, x3, x4, t, radius, resolution,
                            mask1, mask2, mask3, mask4, tr, st);
  }
  if (InitFaceRegion(holeCount) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  const double startMin = std::fmin(x1, x4), startMax = std::fmax(x1, x4);
  const double endMin = std::fmin(x2, x3), endMax = std::fmax(x2, x3);
  const bool startSlanted = std::fabs(x1 - x4) > kTol, endSlanted = std::fabs(x2 - x3) > kTol;
  bool holeInStart = false, holeInEnd = false;
  for (int32_t h = 0; h < holeCount; h++) {
    const double* rec = holes + 4 * static_cast<size_t>(h);
    // The two x values of an opening may come in either order. With a start running from 0 to 0.2,
    // an opening from 0.15 to 1 reaches into the slant, so that end is cut instead of moved.
    if (startSlanted && std::fmin(rec[0], rec[2]) < startMax) holeInStart = true;
    if (endSlanted && std::fmax(rec[0], rec[2]) > endMin) holeInEnd = true;
  }
  // The region spans the outermost points of both ends; slanted ends are only ever taken back from
  // there.
  if (BuildFaceRegion(mask1, mask2, mask3, mask4, startMin, endMax, 0, height, holeCount, holes, holeFlags) != 0) {
    FreeFaceRegion();
    st->status |= kBodyAddFailed;
    return kFail;
  }
  int16_t result = 0;
  // Openings that take away the whole elevation leave no polygon: nothing is added and the result
  // is still 0.
  if (FaceRegionPolyCount() > 0) {
    const WallPiece w{pen, matFace1, matFace2, matHoriz, matEnds, height, x1, x2, x3, x4, t, radius, resolution};
    result = BuildCutWallBody(w, startSlanted, endSlanted, holeInStart, holeInEnd, startMax, endMin, cutCount, cuts,
                              tr, st);
  }
  FreeFaceRegion();
  return result;
}
