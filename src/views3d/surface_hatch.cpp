// Vector surface hatching, origin marks and mapping frames (see surface_hatch.h).
#include "views3d/surface_hatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "attributes/attr_store.h"
#include "base/pen_colours.h"
#include "geom/transformations.h"
#include "geom/view_clipping.h"
#include "geom/view_projections.h"
#include "plandraw/poly_clip.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "views3d/tex_coords.h"
#include "views3d/view_xforms.h"

namespace {

// One of these status bits is enough to keep a body from being drawn.
constexpr uint16_t kShHiddenBody = 0x8000 | 0x4000 | 0x0800;
// Serves both as the distance below which a point counts as lying on the axis and as the distance
// such a point is moved away from it.
constexpr double kShOffAxis = 0.001;

Coord3D ShSub(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D ShAdd(Coord3D a, Coord3D b) { return Coord3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3D ShMul(Coord3D a, double k) { return Coord3D{a.x * k, a.y * k, a.z * k}; }
double ShDot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Coord3D ShCross(Coord3D a, Coord3D b) {
  return Coord3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector too short to have a direction comes back unchanged, so callers can recognise it by its
// length.
Coord3D ShUnit(Coord3D a) {
  const double l = std::sqrt(ShDot(a, a));
  return l > 1e-12 ? ShMul(a, 1.0 / l) : a;
}

bool ShBodyDrawable(int32_t body, ModelBody* out) {
  // Bodies are numbered from 1. The copy in out is filled before the remaining tests, so it is
  // meaningful only when the result is true.
  if (body < 1 || body > GetBodyNum()) return false;
  ModelBody* bp = nullptr;
  *out = *GetBody(&bp, body);
  if ((out->status & kShHiddenBody) != 0) return false;
  return out->type != m3d::kTypePlaceholder && m3d::ResolvedType(body, *out) != m3d::kTypePlaceholder;
}

// The unit normal of the polygon's first contour (Newell's sum); false when it has no area.
bool ShContourNormal(const Coord3D* pts, int32_t first, int32_t last, Coord3D* n) {
  Coord3D s{0, 0, 0};
  // Each step uses the next point too, so the contour must be closed, its last point repeating the
  // first. A unit square run anticlockwise in the xy plane sums to (0, 0, 2) and gives the normal
  // (0, 0, 1).
  for (int32_t i = first; i < last; ++i) {
    const Coord3D& a = pts[i];
    const Coord3D& b = pts[i + 1];
    s.x += (a.y - b.y) * (a.z + b.z);
    s.y += (a.z - b.z) * (a.x + b.x);
    s.z += (a.x - b.x) * (a.y + b.y);
  }
  const double l = std::sqrt(ShDot(s, s));
  // Written as a negation so that a sum that is not a number is refused as well.
  if (!(l > 1e-12)) return false;
  *n = ShMul(s, 1.0 / l);
  return true;
}

// The material's hatch: its fill record read into fill and its pen; false when it has none.
bool ShMaterialHatch(int16_t material, int16_t bodyPen, HatchFill* fill, int16_t* pen) {
  m3d::UmatRec* mp = nullptr;
  if (m3d::GetUMAT(&mp, material) == nullptr) return false;
  const m3d::UmatRec mat = *mp;
  if (mat.fill == 0) return false;
  *pen = mat.fillPen > 0 ? mat.fillPen : bodyPen;
  tb::Ptr rec = nullptr;
  int32_t length = 0;
  // The sign tells where the fill lives: a positive number is an attribute index, a negative one a
  // fill carried by the model, so -4 asks for model fill 4. Zero was turned away above.
  if (mat.fill > 0) {
    if (AskAttrib(kAttrFill, mat.fill, &rec) != 0) rec = nullptr;
    if (rec != nullptr) length = tb::GetPtrSize(rec);
  } else if (m3d::GetUFILData(static_cast<int16_t>(-mat.fill), &rec, &length) != 0) {
    rec = nullptr;
  }
  if (rec == nullptr) return false;
  const bool ok = ReadHatchFill(rec, length, fill);
  // Both sources hand over a block that is released here once its contents have been read into
  // fill.
  tb::DisposePtr(rec);
  // A pattern without a positive spacing or without line families offers nothing to draw and
  // counts as no hatch.
  return ok && fill->spacing > 0.0 && !fill->families.empty();
}

}  // namespace

// Projects a model segment, clips it and passes it to the output. Returns 0 when nothing is left
// to draw, otherwise the output's own answer; callers take a negative one as a request to stop.
int16_t DrawSeg3D(const Box* clipBox, const Line3DOut& out, int16_t pen, const Coord3D& p1, const Coord3D& p2,
                  double offsetX, double offsetY) {
  if (out.proc == nullptr) return 0;
  Coord3D a = p1, b = p2;
  const bool va = ProjCoord3DVis(&a.x, &a.y, &a.z);
  const bool vb = ProjCoord3DVis(&b.x, &b.y, &b.z);
  if (!va && !vb) return 0;
  // One end is in view and the other is not. The projection above has already overwritten both
  // points, so this branch starts again from p1 and p2.
  if (va != vb) {
    // Into eye space, the hidden end moved onto the near limit, then both projected.
    a = p1;
    b = p2;
    ProjCoord3D(&a.x, &a.y, &a.z);
    ProjCoord3D(&b.x, &b.y, &b.z);
    if (!va) {
      NearClipSeg(&a.x, &a.y, &a.z, b.x, b.y, b.z);
    } else {
      NearClipSeg(&b.x, &b.y, &b.z, a.x, a.y, a.z);
    }
    ProjVis3D(&a.x, &a.y, &a.z);
    ProjVis3D(&b.x, &b.y, &b.z);
  }
  double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  // Checked before clipping, since comparisons with values that are not numbers would give no
  // useful result.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return 0;
  // The offset is added after clipping, so the clip box is given in projected coordinates without
  // the offset.
  if (clipBox != nullptr && ClipSegToBox(clipBox, &x1, &y1, &x2, &y2)) return 0;
  return out.proc(out.ctx, pen, x1 + offsetX, y1 + offsetY, x2 + offsetX, y2 + offsetY);
}

namespace {

// The hatch's segment list, disposed however the hatch ends.
struct ShSegList {
  // The destructor frees the list on an early return and also when a memory shortage throws
  // through the hatch.
  tb::Handle h = nullptr;
  int32_t n = 0;
  ~ShSegList() {
    if (h != nullptr) tb::DisposeHandle(h);
  }
};

int16_t ShHatchPolygon(int32_t body, int32_t pgon, int32_t nContours, const int32_t* ends, int32_t nPoints,
                       const Coord3D* points, const Box* clipBox, double offsetX, double offsetY,
                       const Line3DOut& out) {
  // Points are numbered from 1, and ends[k] is the last point of contour k. Input that does not
  // fit is answered with 0, meaning no hatch, and not with an error.
  if (points == nullptr || ends == nullptr || nContours < 1 || nPoints < 3 || out.proc == nullptr) return 0;
  // The contour ends must rise within the points.
  if (ends[0] != 0) return 0;
  // Two squares with their closing points have the ends 0, 5, 10: points 1 to 5 form the outline
  // and 6 to 10 the second contour. An empty contour is refused.
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] <= ends[k - 1] || ends[k] > nPoints) return 0;
  }
  ModelBody b{};
  if (!ShBodyDrawable(body, &b)) return 0;
  const int32_t nPgons = b.pgonFirst > 0 && b.pgonLast >= b.pgonFirst ? b.pgonLast - b.pgonFirst + 1 : 0;
  // The polygon number counts from 0 within the body and is added to the body's first polygon
  // below.
  if (pgon < 0 || pgon >= nPgons) return 0;
  ModelPgon* pp = nullptr;
  const ModelPgon pg = *GetPgon(&pp, b.pgonFirst + pgon);
  HatchFill fill;
  int16_t pen = 0;
  if (!ShMaterialHatch(pg.iumat, b.color, &fill, &pen)) return 0;
  // A quick exit that spares the mapping work when the body's box lies wholly beside the clip box.
  // It applies only where the body has a view box of its own.
  if (clipBox != nullptr && body <= m3d::GetUBodyNum()) {
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec ub = *m3d::GetUBody(&up, body);
    if ((ub.status & m3d::kUBodyNoView) == 0 && (ub.box[0] > clipBox->xMax || ub.box[3] < clipBox->xMin ||
                                                 ub.box[1] > clipBox->yMax || ub.box[4] < clipBox->yMin)) {
      return 0;
    }
  }
  // The polygon's normal from its points (its stored normal where they have no area).
  Coord3D n{0, 0, 1};
  if (!ShContourNormal(points, 1, ends[1], &n)) {
    ModelVect* vp = nullptr;
    // The sign of the index carries the direction. With the body's vectors starting at 11, an
    // index of -3 means vector 13, reversed.
    const int32_t iv = pg.ivect < 0 ? -pg.ivect : pg.ivect;
    if (iv < 1 || b.vectFirst < 1 || b.vectFirst + iv - 1 > b.vectLast) return 0;
    const ModelVect nv = *GetVect(&vp, b.vectFirst + iv - 1);
    n = ShUnit(Coord3D{nv.x, nv.y, nv.z});
    if (pg.ivect < 0) n = ShMul(n, -1.0);
    // A proper unit vector has a squared length of 1. One that ShUnit could not normalise stays
    // near 0 and is refused.
    if (ShDot(n, n) < 0.5) return 0;
  }
  int16_t cls = 0;
  int32_t faceFlags = 0;
  // Called for the class and face flags, and ahead of the frame query and the conversions below.
  // Those take no body number, so they depend on this body's frame being the current one.
  if (!GetPolyTexCoords(body, n, nullptr, nullptr, nullptr, &cls, &faceFlags, 0)) return 0;
  TexFrameInfo frame{};
  if (!GetTexFrameInfo(&frame)) return 0;
  SetTexFaceFlags(faceFlags);
  // Spheres are unrolled by angle, boxes are not. The remaining classes are, unless the face flags
  // are exactly 4, in which case the face is taken flat in local x and y.
  const bool angular = cls == kTexClassSphere || (cls != kTexClassBox && faceFlags != 4);
  std::vector<Coord3D> local(static_cast<size_t>(nPoints) + 1, Coord3D{0, 0, 0});
  for (int32_t i = 1; i <= nPoints; ++i) local[static_cast<size_t>(i)] = TexLocalOf(points[i]);
  if (angular) {
    // A point off the axis: points on the axis move towards it so that their angle is defined.
    int32_t off = 0;
    for (int32_t i = 1; i <= nPoints && off == 0; ++i) {
      const Coord3D& l = local[static_cast<size_t>(i)];
      const double r = cls == kTexClassSphere ? std::sqrt(ShDot(l, l)) : std::hypot(l.x, l.y);
      if (r >= kShOffAxis) off = i;
    }
    // With every point on the axis there is no direction to borrow an angle from, so no hatch is
    // drawn.
    if (off == 0) return 0;
    const Coord3D q = local[static_cast<size_t>(off)];
    for (int32_t i = 1; i <= nPoints; ++i) {
      Coord3D& l = local[static_cast<size_t>(i)];
      if (std::fabs(l.x) >= kShOffAxis || std::fabs(l.y) >= kShOffAxis) continue;
      const Coord3D d = ShSub(q, l);
      const double len = std::sqrt(ShDot(d, d));
      // Moves the point by 0.001 towards q, which gives it q's side of the axis. If q is nearer
      // than that the point becomes q, so it cannot overshoot.
      l = len <= kShOffAxis ? q : ShAdd(l, ShMul(d, kShOffAxis / len));
    }
  }
  std::vector<Coord> uv(static_cast<size_t>(nPoints) + 1, Coord{0, 0});
  double prevAng = 0.0;
  for (int32_t i = 1; i <= nPoints; ++i) {
    const Coord3D& l = local[static_cast<size_t>(i)];
    Coord& t = uv[static_cast<size_t>(i)];
    if (cls == kTexClassBox) {
      // Two flag bits name the local coordinates that span the face. 1 and 2 give (x, y), 1 and 4
      // give (x, z), and 2 and 4 give (y, z), which is why y moves to the first place when bit 4
      // is set.
      if ((faceFlags & 1) != 0) t.x = l.x;
      if ((faceFlags & 2) != 0) ((faceFlags & 4) != 0 ? t.x : t.y) = l.y;
      if ((faceFlags & 4) != 0) t.y = l.z;
      continue;
    }
    if (!angular) {
      t = Coord{l.x, l.y};
      continue;
    }
    // atan2 answers between -pi and pi, so a face across the seam would be torn apart. After 3.0
    // an angle of -3.0 is raised by a full turn to about 3.28.
    double ang = std::atan2(l.y, l.x);
    // The polygon stays connected in texture space: no jump of more than pi between neighbours.
    if (i > 1) {
      while (ang - prevAng > M_PI) ang -= 2 * M_PI;
      while (prevAng - ang > M_PI) ang += 2 * M_PI;
    }
    // Carried over from one contour to the next, which keeps holes in the same turn as the outline
    // around them.
    prevAng = ang;
    // Angle times radius is the arc length, so pattern spacing keeps its true size on the curved
    // surface.
    t.x = ang * frame.radius;
    if (cls == kTexClassSphere) {
      const double ll = ShDot(l, l);
      // The height is an arc length from the lower pole: 0 there, pi/2 times the radius at the
      // equator. The clamp is needed because rounding can push the quotient just past 1, where
      // asin has no value.
      t.y = ll < 1e-10 ? 0.0 : (std::asin(std::clamp(l.z / std::sqrt(ll), -1.0, 1.0)) + M_PI / 2) * frame.radius;
    } else {
      // On faces with flag 1 the second coordinate is the distance from the axis, on others the
      // height along it.
      t.y = faceFlags == 1 ? std::hypot(l.x, l.y) : l.z;
    }
  }
  for (int32_t i = 1; i <= nPoints; ++i) {
    // One unusable point spoils the outline, so the whole polygon goes without a hatch.
    if (!std::isfinite(uv[static_cast<size_t>(i)].x) || !std::isfinite(uv[static_cast<size_t>(i)].y)) return 0;
  }
  // The pattern's lengths are lengths on the surface.
  fill.flags |= 1;
  ShSegList list;
  HatchOutput hatch;
  hatch.pen = pen;
  // The pattern lines are gathered in the list first, because they are still in texture space and
  // must be carried back to the model before drawing.
  hatch.collect = true;
  hatch.segList = &list.h;
  hatch.segCount = &list.n;
  const FillPolygon poly{uv.data(), ends, nPoints, nContours};
  for (const HatchFamily& fam : fill.families) {
    // A family that fails ends the gathering, but the segments already in the list are still
    // drawn.
    if (!DrwHatchFamily(poly, fill, fam, nullptr, 0.0, 1.0, &hatch)) break;
  }
  int16_t result = 0;
  // Texture coordinates alone do not say where on the polygon's plane a point lies, so the
  // conversions back also get a point of that plane and its normal.
  const Coord3D planePoint = points[1];
  for (int32_t s = 0; s < list.n && result >= 0; ++s) {
    LineSeg seg{};
    // The handle is dereferenced afresh for each record, as its block may move while lines are
    // being drawn. A record is 32 bytes long: the two ends with two doubles each.
    std::memcpy(&seg, *list.h + static_cast<ptrdiff_t>(s) * 32, 32);
    Coord3D e[2];
    bool lost = false;
    const Coord ends2[2] = {seg.beg, seg.end};
    for (int k = 0; k < 2 && !lost; ++k) {
      if (cls == kTexClassBox) {
        lost = PlaneTexToModel(planePoint, n, ends2[k].x, ends2[k].y, &e[k]);
      } else if (cls == kTexClassSphere) {
        lost = SphereTexToModel(planePoint, n, ends2[k].x, ends2[k].y, &e[k]);
      } else {
        lost = CylTexToModel(planePoint, n, ends2[k].x, ends2[k].y, &e[k]);
      }
    }
    // A segment with an end that has no place on the plane is left out, and the rest go on.
    if (lost) continue;
    const int16_t r = DrawSeg3D(clipBox, out, pen, e[0], e[1], offsetX, offsetY);
    // A negative answer from the output ends the loop and becomes the result.
    if (r < 0) result = r;
  }
  return result;
}

}  // namespace

int16_t HatchPolygon3D(int32_t body, int32_t pgon, int32_t nContours, const int32_t* ends, int32_t nPoints,
                       const Coord3D* points, const Box* clipBox, double offsetX, double offsetY,
                       const Line3DOut& out) {
  // The work lists are standard containers: a memory shortage draws no hatch for the polygon.
  try {
    return ShHatchPolygon(body, pgon, nContours, ends, nPoints, points, clipBox, offsetX, offsetY, out);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// ---- Origin marks ----

double OriginTickStep(double diagonal) {
  if (diagonal < 1.5) return 0.1;
  if (diagonal < 15.0) return 1.0;
  return 10.0;
}

namespace {

// The length of each axis in steps and also its number of ticks. AddOriginMarksExtent uses it too,
// so that the extent follows the marks.
constexpr int kOmSteps = 2;

double OmLimitsDiagonal() {
  double lim[6];
  m3d::GetModelLimits(lim);
  // The limits are the minimum x, y, z, then the maximum x, y, z.
  const double d = std::hypot(lim[3] - lim[0], lim[4] - lim[1]);
  return std::isfinite(d) ? d : 0.0;
}

int16_t OmAxisPen(uint16_t r, uint16_t g, uint16_t b, int16_t fallback) {
  const uint16_t rgb[3] = {r, g, b};
  const int16_t pen = FindNearestPen(rgb);
  // Falls back to the given pen when the pen table yields no match.
  return pen >= 1 ? pen : fallback;
}

// The mark of one origin: three axes from o along the given directions, ticks every step across
// them.
int16_t OmDrawMark(const Line3DOut& out, Coord3D o, const Coord3D axes[3], double step) {
  // The x axis is blue, the y axis red and the z axis green, at roughly half strength.
  const int16_t pens[3] = {OmAxisPen(0, 0, 35000, 1), OmAxisPen(35000, 0, 0, 2), OmAxisPen(0, 35000, 0, 3)};
  for (int a = 0; a < 3; ++a) {
    const Coord3D dir = ShUnit(axes[a]);
    // Ticks on the x axis lie along y, those on the other two along x. With a step of 1 a tick
    // reaches 0.1 to each side.
    const Coord3D across = ShUnit(axes[a == 0 ? 1 : 0]);
    int16_t r = DrawSeg3D(nullptr, out, pens[a], o, ShAdd(o, ShMul(dir, step * kOmSteps)), 0, 0);
    if (r < 0) return r;
    for (int k = 1; k <= kOmSteps; ++k) {
      const Coord3D at = ShAdd(o, ShMul(dir, step * k));
      const Coord3D half = ShMul(across, step * 0.1);
      r = DrawSeg3D(nullptr, out, pens[a], ShSub(at, half), ShAdd(at, half), 0, 0);
      if (r < 0) return r;
    }
  }
  return 0;
}

void OmUserFrame(const Transf& tr, Coord3D* o, Coord3D axes[3]) {
  Coord3D p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (Coord3D& c : p) TransfCoord3D(&tr, &c.x, &c.y, &c.z);
  *o = p[0];
  // Subtracting the moved origin takes the translation out and leaves the turned axes. They may
  // carry a scale, which OmDrawMark removes by normalising them.
  for (int k = 0; k < 3; ++k) axes[k] = ShSub(p[k + 1], p[0]);
}

void OmLabel(void (*labelProc)(void*, double, double, const char*), void* ctx, Coord3D o, const char* text) {
  if (labelProc == nullptr) return;
  // The origin is a copy, so projecting it in place does not touch the caller's point. An origin
  // out of view gets no label.
  if (!ProjCoord3DVis(&o.x, &o.y, &o.z)) return;
  labelProc(ctx, o.x, o.y, text);
}

}  // namespace

int16_t DrawOriginMarksTo(const Line3DOut& out, void (*labelProc)(void* ctx, double x, double y, const char* text),
                          void* labelCtx) {
  const double step = OriginTickStep(OmLimitsDiagonal());
  const Coord3D world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Transf tr;
  GetGlobTransf(&tr);
  int16_t r = OmDrawMark(out, Coord3D{0, 0, 0}, world, step);
  if (r < 0) return r;
  // Without a user transformation both origins coincide, so one mark carries both letters.
  if ((tr.status & kTransfIdentity) != 0) {
    OmLabel(labelProc, labelCtx, Coord3D{0, 0, 0}, "G,L");
    return 0;
  }
  Coord3D o;
  Coord3D axes[3];
  OmUserFrame(tr, &o, axes);
  r = OmDrawMark(out, o, axes, step);
  if (r < 0) return r;
  // A transformation that turns without moving leaves both marks on one point. They then share the
  // label, as two would be written over each other.
  const bool moved = std::fabs(tr.tx) > 0.00001 || std::fabs(tr.ty) > 0.00001 || std::fabs(tr.tz) > 0.00001;
  if (moved) {
    OmLabel(labelProc, labelCtx, Coord3D{0, 0, 0}, "G");
    OmLabel(labelProc, labelCtx, o, "L");
  } else {
    OmLabel(labelProc, labelCtx, o, "G,L");
  }
  return 0;
}

namespace {

int16_t OmWindowLine(void*, int16_t pen, double x1, double y1, double x2, double y2) {
  // Pen 0 keeps the colour already set.
  if (pen > 0) SetPenFore(pen);
  DrawSegToPix(x1, y1, x2, y2);
  return 0;
}

void OmWindowLabel(void*, double x, double y, const char* text) {
  int16_t h = 0, v = 0;
  ModelToPix(&h, &v, x, y);
  // The wider text starts further to the left, so that both kinds sit roughly centred under the
  // origin.
  const int16_t left = std::strcmp(text, "G,L") == 0 ? 25 : 10;
  unsigned char s[8];
  // DrawString expects the length in the first byte. At most 6 characters are taken, which with
  // that byte fit the 8-byte buffer.
  const size_t n = std::min<size_t>(std::strlen(text), 6);
  s[0] = static_cast<unsigned char>(n);
  std::memcpy(s + 1, text, n);
  SetPenFore(1);
  tb::MoveTo(static_cast<int16_t>(h - left), static_cast<int16_t>(v + 12));
  tb::DrawString(s);
}

}  // namespace

void DrawOriginMarks() {
  const Line3DOut out{OmWindowLine, nullptr};
  DrawOriginMarksTo(out, OmWindowLabel, nullptr);
  ForgetPenFore();
}

void AddOriginMarksExtent(Box* box) {
  if (box == nullptr) return;
  const double diag = std::hypot(box->xMax - box->xMin, box->yMax - box->yMin);
  // Fixed from the box as it came in, so that the growth in the loop below does not change the
  // size of the marks.
  const double step = OriginTickStep(std::isfinite(diag) ? diag : 0.0);
  Transf tr;
  GetGlobTransf(&tr);
  Coord3D origins[2] = {{0, 0, 0}, {0, 0, 0}};
  Coord3D axes[2][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const int marks = (tr.status & kTransfIdentity) != 0 ? 1 : 2;
  if (marks == 2) OmUserFrame(tr, &origins[1], axes[1]);
  for (int m = 0; m < marks; ++m) {
    for (int a = 0; a < 3; ++a) {
      Coord3D e = ShAdd(origins[m], ShMul(ShUnit(axes[m][a]), step * kOmSteps));
      // An end out of view or without a finite position is passed over, as it would ruin the box
      // for good.
      if (!ProjCoord3DVis(&e.x, &e.y, &e.z) || !std::isfinite(e.x) || !std::isfinite(e.y)) continue;
      // The margin of one step around each axis end leaves room for the ticks.
      box->xMin = std::min(box->xMin, e.x - step);
      box->xMax = std::max(box->xMax, e.x + step);
      box->yMin = std::min(box->yMin, e.y - step);
      box->yMax = std::max(box->yMax, e.y + step);
    }
  }
}

// ---- Mapping frames ----

int16_t DrawFrameEdges(const Coord3D& origin, const Coord3D& a, const Coord3D& b, const Coord3D& c, const Box* clipBox,
                       double offsetX, double offsetY, const Line3DOut& out) {
  Coord3D corner[8];
  // The bits of the corner number say which edge vectors are added: corner 5 is the origin plus a
  // and c.
  for (int i = 0; i < 8; ++i) {
    Coord3D p = origin;
    if ((i & 1) != 0) p = ShAdd(p, a);
    if ((i & 2) != 0) p = ShAdd(p, b);
    if ((i & 4) != 0) p = ShAdd(p, c);
    corner[i] = p;
  }
  // An edge joins two corners whose numbers differ in one bit; each is drawn from its lower corner.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Skipping the bits already set makes each of the 12 edges come up once: 0 to 1 is drawn, 1
      // to 0 is not.
      if ((i & bit) != 0) continue;
      const int16_t r = DrawSeg3D(clipBox, out, 0, corner[i], corner[i | bit], offsetX, offsetY);
      if (r < 0) return r;
    }
  }
  return 0;
}

int16_t DrawBoxEdges(const Coord3D& lo, const Coord3D& hi, const Box* clipBox, double offsetX, double offsetY,
                     const Line3DOut& out) {
  return DrawFrameEdges(lo, Coord3D{hi.x - lo.x, 0, 0}, Coord3D{0, hi.y - lo.y, 0}, Coord3D{0, 0, hi.z - lo.z}, clipBox,
                        offsetX, offsetY, out);
}

int16_t DrawTexFrame(int32_t body, int32_t first, int32_t last, const Box* clipBox, double offsetX, double offsetY,
                     const Line3DOut& out) {
  ModelBody b{};
  if (!ShBodyDrawable(body, &b)) return 0;
  int16_t wrap = 0, mapping = 0;
  int32_t refs[4];
  // A failed query is treated like a body without a mapping, so it still gets the box of its
  // vertices.
  if (m3d::GetBodyCoor(body, &wrap, &mapping, refs) != 0) wrap = 0;
  if (wrap == 0 || wrap == 99) {
    // No mapping of its own: the box of the body's vertices.
    first = std::max(first, 1);
    // The caller's vertex range is cut to the vertices that exist; an empty range draws nothing.
    last = std::min(last, GetVertNum());
    if (last < first) return 0;
    ModelVert* vp = nullptr;
    const ModelVert v0 = *GetVert(&vp, first);
    // Both corners start at the first vertex, so a single vertex gives a box of no size.
    Coord3D lo{v0.x, v0.y, v0.z}, hi = lo;
    for (int32_t i = first + 1; i <= last; ++i) {
      const ModelVert v = *GetVert(&vp, i);
      lo = Coord3D{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = Coord3D{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return DrawBoxEdges(lo, hi, clipBox, offsetX, offsetY, out);
  }
  Coord3D o, x, y, z;
  const int16_t cls = GetBodyTexFrame(body, &b, &o, &x, &y, &z);
  // For this class the frame's three vectors are already the edges of the box.
  if (cls == kTexClassBox) return DrawFrameEdges(o, x, y, z, clipBox, offsetX, offsetY, out);
  // Cylinders and spheres: the box about the axis, as wide as the radius on each side.
  const double radius = std::sqrt(ShDot(x, x));
  const Coord3D uz = ShUnit(z);
  const Coord3D ux = ShUnit(x);
  // Taken from the cross product, so the box is square to the axis whatever the frame's own y
  // vector is.
  const Coord3D uy = ShUnit(ShCross(uz, ux));
  const Coord3D ax = ShMul(ux, 2 * radius), ay = ShMul(uy, 2 * radius);
  // Steps back from the axis by one radius in both directions, to a corner of the square around
  // it.
  Coord3D base = ShSub(ShSub(o, ShMul(ux, radius)), ShMul(uy, radius));
  Coord3D az = z;
  // A cylinder rises from o along z. A sphere has o at its centre, so the base also drops by one
  // radius: a radius of 3 gives a cube of 6 around o.
  if (cls == kTexClassSphere) {
    base = ShSub(base, ShMul(uz, radius));
    az = ShMul(uz, 2 * radius);
  }
  return DrawFrameEdges(base, ax, ay, az, clipBox, offsetX, offsetY, out);
}
