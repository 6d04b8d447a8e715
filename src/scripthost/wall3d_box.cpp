/*
 * Appends a straight wall piece to the body under construction as vertices, normals, edges and
 * polygons. MakeWallBox trims the side masks and turns a negative thickness into a mirrored
 * positive one, then MakeBox does the building. All results go into the shared BodyBuildState,
 * whose item counts on entry become the offsets of the new piece, so several pieces can share one
 * body. Vertices and normals are added in local coordinates and transformed before the edges and
 * polygons that refer to them by number are added.
 */
#include "scripthost/wall3d_box.h"

#include <cmath>

#include "base/fail_code.h"
#include "scripthost/gen_items.h"
#include "scripthost/model_builder.h"

namespace {

constexpr double kTol = 0.00001;

// One edge of the box: vertices V1..V8 and polygons P1..P6 as 0-based numbers (-1 none), whether it
// runs horizontally, and the side mask and bit that show it.
struct BoxEdge {
  int8_t from, to, pgon1, pgon2;
  bool horizontal;
  int8_t side;
  uint16_t bit;
};

// The order matters: the first four edges outline the first face and are the only ones used for a
// single face. Polygon references name an edge by its position here plus one.
constexpr BoxEdge kBoxEdges[12] = {
    {0, 1, 0, 2, true, 0, kWallMaskFace1Edge},   {1, 2, 0, 3, false, 1, kWallMaskFace1Edge},
    {2, 3, 0, 4, true, 2, kWallMaskFace1Edge},   {3, 0, 0, 5, false, 3, kWallMaskFace1Edge},
    {4, 5, 1, 2, true, 0, kWallMaskFace2Edge},   {5, 6, 1, 3, false, 1, kWallMaskFace2Edge},
    {6, 7, 1, 4, true, 2, kWallMaskFace2Edge},   {7, 4, 1, 5, false, 3, kWallMaskFace2Edge},
    {0, 4, 5, 2, true, 0, kWallMaskAcrossEdge},  {1, 5, 2, 3, true, 1, kWallMaskAcrossEdge},
    {2, 6, 3, 4, true, 2, kWallMaskAcrossEdge},  {3, 7, 4, 5, true, 3, kWallMaskAcrossEdge},
};

// Swaps the first-face and second-face bits of a side mask.
uint16_t SwapFaceBits(uint16_t m) {
  // The across-edge and side-polygon bits stay in place: 0x9 becomes 0xC.
  return static_cast<uint16_t>((m & ~(kWallMaskFace1Edge | kWallMaskFace2Edge)) |
                               ((m & kWallMaskFace1Edge) ? kWallMaskFace2Edge : 0) |
                               ((m & kWallMaskFace2Edge) ? kWallMaskFace1Edge : 0));
}

int16_t MakeBox(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds, double height,
                double x1, double x2, double x3, double x4, double t, const uint16_t mask[4], const Transf* tr,
                BodyBuildState* st) {
  // Room for the largest case is reserved before anything is appended, so a failure here leaves no
  // partial box, only the status bit.
  if (ReserveBodyItems(8, 4, 12, 24, 6) != 0) {
    st->status |= kBodyAddFailed;
    return kFail;
  }
  SetBodyRangesAccess(st);
  const bool startSlanted = std::fabs(x1 - x4) > kTol, endSlanted = std::fabs(x2 - x3) > kTol;
  // These counts must be taken before the first item is added; they shift the box's own numbers
  // past those of earlier pieces.
  const int32_t nVert = gen_items::Count(st->vertFirst, st->vertLast),
                nVect = gen_items::Count(st->vectFirst, st->vectLast);
  const int32_t nEdge = gen_items::Count(st->edgeFirst, st->edgeLast),
                nPgon = gen_items::Count(st->pgonFirst, st->pgonLast);
  SetMakePolygons(st->modelKind);
  const bool polys = st->modelKind != 0;
  const bool thick = std::fabs(t) >= kTol;
  const double y0 = std::fmin(t, 0), y1 = std::fmax(t, 0);

  const gen_items::V3 pts[8] = {{x1, y0, 0}, {x2, y0, 0}, {x2, y0, height}, {x1, y0, height},
                                {x4, y1, 0}, {x3, y1, 0}, {x3, y1, height}, {x4, y1, height}};
  const int32_t nNew = thick ? 8 : 4;
  for (int32_t i = 0; i < nNew; i++) AddStateVert(st, pts[i].x, pts[i].y, pts[i].z);

  if (st->coorKind == 0) {
    const int32_t n = nVert;
    st->coorKind = 21;
    if (!thick) {
      // The across axis of a single face has no length: it starts and ends at the origin.
      const int32_t refs[4] = {n + 1, n + 2, n + 1, n + 4};
      for (int k = 0; k < 4; k++) st->coorRef[k] = refs[k];
    } else if (std::fabs(x3 - x1) < std::fabs(x2 - x1)) {
      // The second face ends nearer to x1 than the first, as with x1 = 0, x2 = 5, x3 = 4, so the
      // origin is V1; with x3 = 5 or 6 the other branch starts from V5.
      const int32_t refs[4] = {n + 1, n + 2, n + 5, n + 4};
      for (int k = 0; k < 4; k++) st->coorRef[k] = refs[k];
    } else {
      const int32_t refs[4] = {n + 5, n + 6, n + 1, n + 8};
      for (int k = 0; k < 4; k++) st->coorRef[k] = refs[k];
    }
  } else {
    st->coorKind = 99;
  }

  // Normals, as 1-based numbers within the body.
  int32_t vY = 0, vZ = 0, vX = 0, vStart = 0, vEnd = 0;
  if (polys) {
    vY = AddStateVect(st, 0, 1, 0) + 1;
    if (thick) {
      vZ = AddStateVect(st, 0, 0, 1) + 1;
      // The plain x normal is left out only when both ends are slanted, which keeps the total
      // within the four reserved vectors.
      if (!(startSlanted && endSlanted)) vX = AddStateVect(st, 1, 0, 0) + 1;
      // Perpendicular to the start side's direction (x4 - x1, t) and pointing away from the piece:
      // x1 = 0, x4 = 1, t = 2 gives (-2, 1, 0).
      if (startSlanted) vStart = AddStateVect(st, -t, x4 - x1, 0) + 1;
      if (endSlanted) vEnd = AddStateVect(st, t, x2 - x3, 0) + 1;
    }
  }
  // Starting after the nVert earlier vertices keeps those from being transformed a second time.
  TransformBodyItems(st->vertFirst + nVert, st->vertLast, st->vectFirst == 0 ? 0 : st->vectFirst + nVect,
                     st->vectLast, tr);

  const int32_t vertBase = st->vertFirst + nVert;
  const int32_t nNewEdges = thick ? 12 : 4;
  for (int32_t i = 0; i < nNewEdges; i++) {
    const BoxEdge& e = kBoxEdges[i];
    uint16_t status = e.horizontal ? 0x200 : 0x100;
    if ((mask[e.side] & e.bit) == 0) status |= 1;
    int32_t p1 = polys ? nPgon + e.pgon1 : -1;
    // A single face has no neighbour across its edges, so the second polygon stays -1.
    int32_t p2 = polys && thick ? nPgon + e.pgon2 : -1;
    AddStateEdge(pen, vertBase - st->vertFirst + e.from, vertBase - st->vertFirst + e.to, p1, p2, status, st);
  }

  if (polys) {
    auto quad = [&](int16_t mat, int32_t a, int32_t b, int32_t c, int32_t d, int32_t vect, uint16_t status) {
      // Entries are relative to the body: the box's own numbers shifted by the edges held before.
      AddQuadPgonRel(mat, nEdge, a, b, c, d, vect, status, &st->pedgFirst, &st->pedgLast, &st->pgonFirst,
                     &st->pgonLast);
    };
    auto sideStatus = [&](int side) -> uint16_t { return (mask[side] & kWallMaskSidePgon) ? 0 : 0x80; };
    // The quads must be added in the order P1 to P6, because the edges already name their polygons
    // by that order. A negative edge number runs the edge backwards: 5, -10, -1, 9 goes V5, V6,
    // V2, V1 and back to V5. A negative normal number likewise reverses the vector.
    quad(matFace1, 1, 2, 3, 4, -vY, 0x100);
    if (thick) {
      quad(matFace2, -8, -7, -6, -5, vY, 0x100);
      quad(matHoriz, 5, -10, -1, 9, -vZ, sideStatus(0));
      quad(matEnds, 6, -11, -2, 10, endSlanted ? vEnd : vX, sideStatus(1));
      quad(matHoriz, 7, -12, -3, 11, vZ, sideStatus(2));
      quad(matEnds, 8, -9, -4, 12, startSlanted ? vStart : -vX, sideStatus(3));
    }
    // A mirroring transformation reverses the sense in which the contours run; nPgon marks where
    // this box's polygons begin.
    gen_items::FlipIfMirrored(st, tr, nPgon);
  }
  SetBodyRangesAccess(st);
  WallBodyBookkeeping(st, kWallBoxBodyType, pen, matFace1, matFace2, matHoriz, matEnds);
  return 0;
}

}  // namespace

void WallBodyBookkeeping(BodyBuildState* st, int16_t type, int16_t pen, int16_t matFace1, int16_t matFace2,
                         int16_t matHoriz, int16_t matEnds) {
  st->bodyType = st->bodyType == kBodyTypeUnset ? type : kBodyTypeMixed;
  // The first pen is kept: pens 3 and then 5 leave bodyPen at 3 and set the many-pens bit.
  if (pen != st->bodyPen) {
    if (st->bodyPen <= 0) st->bodyPen = pen;
    else st->status |= kBodyManyPens;
  }
  if (st->modelKind != 0 && matHoriz != st->bodyMat) {
    if (st->bodyMat <= 0) st->bodyMat = matHoriz;
    else st->status |= kBodyManyMaterials;
  }
  if (matHoriz != matFace1 || matHoriz != matFace2 || matHoriz != matEnds) st->status |= kBodyManyMaterials;
}

void MirrorYTransf(const Transf* tr, Transf* out) {
  Transf mirror;
  InitTransf(&mirror);
  mirror.m22 = -1;
  // The status has to be computed after m22 is changed, since this matrix may be returned as it
  // is.
  CalcTransfStatus3D(&mirror);
  if (tr == nullptr || (tr->status & kTransfIdentity) != 0) {
    *out = mirror;
    return;
  }
  MulTransf(out, tr, &mirror);
  CalcTransfStatus3D(out);
}

int16_t MakeWallBox(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                    double height, double x1, double x2, double x3, double x4, double t, uint16_t mask1,
                    uint16_t mask2, uint16_t mask3, uint16_t mask4, const Transf* tr, BodyBuildState* st) {
  uint16_t mask[4] = {static_cast<uint16_t>(mask1 & 15), static_cast<uint16_t>(mask2 & 15),
                      static_cast<uint16_t>(mask3 & 15), static_cast<uint16_t>(mask4 & 15)};
  // A slightly negative t such as -0.000005 is not mirrored, as it gives a single face anyway.
  if (!(t < -kTol)) return MakeBox(pen, matFace1, matFace2, matHoriz, matEnds, height, x1, x2, x3, x4, t, mask, tr, st);
  // Negative thickness: the x1/x2 side stays at y = 0 and the x4/x3 side goes to y = t. That is the
  // mirror image of the piece of thickness -t, whose first face (y = 0) is then the face with the
  // larger y: its material and mask bits are those of the second face.
  Transf mirrored;
  MirrorYTransf(tr, &mirrored);
  for (uint16_t& m : mask) m = SwapFaceBits(m);
  // With t = -0.3 the box is built from y = 0 to 0.3, and the mirror then takes its x4/x3 side to
  // y = -0.3.
  return MakeBox(pen, matFace2, matFace1, matHoriz, matEnds, height, x1, x2, x3, x4, -t, mask, &mirrored, st);
}
