// Texture coordinates of model polygons (see tex_coords.h).
#include "views3d/tex_coords.h"

#include <cmath>

#include "M/store/body_build.h"
#include "M/store/model_store.h"
#include "geom/planes_matrices.h"
#include "geom/transformations.h"

namespace {

// Mapping flags of the body's wrap word.
constexpr int16_t kTexKeepOrigin = 0x100;
constexpr int16_t kTexOriginOnX = 0x200;
// A body with any one of these status bits set gets no frame, so its polygons get no texture
// coordinates.
constexpr uint16_t kTexHiddenBody = 0x8000 | 0x4000 | 0x0800;
// Compared with the dot product of two unit vectors: a line less than about 0.06 degrees off the
// plane counts as parallel to it.
constexpr double kTexParallel = 0.001;

// The one-body cache.
int32_t gTexFrameBody = 0;
int16_t gTexFrameClass = 0;
// Shared state: set by GetPolyTexCoords or SetTexFaceFlags and read by the inverse mappings, so
// those answer for the last polygon's face. Loading another body puts it back to 0.
int32_t gTexFaceFlags = 0;
Coord3D gTexOrigin{0, 0, 0};
Coord3D gTexAxis[3]{};    // the columns of TexAxes
// Takes an offset from gTexOrigin to frame coordinates. It must be stored together with gTexAxis,
// or forward and inverse mappings no longer agree.
double gTexInverse[9]{};  // by rows
double gTexRadius = 0.0;

Coord3D TcAdd(Coord3D a, Coord3D b) { return Coord3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3D TcSub(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D TcMul(Coord3D a, double k) { return Coord3D{a.x * k, a.y * k, a.z * k}; }
double TcDot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Coord3D TcCross(Coord3D a, Coord3D b) {
  return Coord3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double TcLen(Coord3D a) { return std::sqrt(TcDot(a, a)); }
Coord3D TcUnit(Coord3D a) {
  const double l = TcLen(a);
  // A vector too short to have a direction comes back unchanged instead of being divided by almost
  // zero; TcLoadBody later replaces such axes or rejects the frame.
  return l > 1e-10 ? TcMul(a, 1.0 / l) : a;
}

Coord3D TcVert(int32_t index) {
  ModelVert* v = nullptr;
  const ModelVert p = *GetVert(&v, index);
  return Coord3D{p.x, p.y, p.z};
}

// The corner of the body's box that the automatic axes put at reference k (0 origin, 1 x end, 2 y
// end, 3 z end).
Coord3D TcBoxCorner(const ModelBody& b, int k) {
  // box[0..2] is the min corner and box[3..5] the max corner. Each reference changes one
  // coordinate, so automatic axes run along the model axes with the box's side lengths.
  Coord3D c{b.box[0], b.box[1], b.box[2]};
  if (k == 1) c.x = b.box[3];
  if (k == 2) c.y = b.box[4];
  if (k == 3) c.z = b.box[5];
  return c;
}

// The body's kind of mapping and its flags (0 when the body has no extension record).
void TcMappingOf(int32_t body, int16_t* kind, int16_t* flags, int32_t refs[4]) {
  int16_t wrap = 0, mapping = 0;
  for (int k = 0; k < 4; ++k) refs[k] = -1;
  if (m3d::GetBodyCoor(body, &wrap, &mapping, refs) != 0) {
    wrap = 0;
    mapping = 0;
    for (int k = 0; k < 4; ++k) refs[k] = -1;
  }
  *kind = wrap;
  *flags = mapping;
}

}  // namespace

int16_t GetBodyTexFrame(int32_t body, const ModelBody* bodyRec, Coord3D* origin, Coord3D* x, Coord3D* y, Coord3D* z) {
  int16_t kind = 0, flags = 0;
  int32_t refs[4];
  TcMappingOf(body, &kind, &flags, refs);
  const ModelBody& b = *bodyRec;
  const int32_t nVerts = b.vertFirst > 0 && b.vertLast >= b.vertFirst ? b.vertLast - b.vertFirst + 1 : 0;
  Coord3D pt[4];
  bool given[4];
  for (int k = 0; k < 4; ++k) {
    // References count from 0 at the body's first vertex. With vertices 11 to 18, reference 7 is
    // vertex 18, while 8 or -1 falls back to the box corner. Without a valid vertex range all four
    // fall back.
    given[k] = refs[k] >= 0 && refs[k] < nVerts;
    pt[k] = given[k] ? TcVert(b.vertFirst + refs[k]) : TcBoxCorner(b, k);
  }
  Coord3D o = pt[0];
  Coord3D ax = TcSub(pt[1], o), ay = TcSub(pt[2], o), az = TcSub(pt[3], o);
  if (kind == 22 || kind == 23) {
    // Y is left empty for TcLoadBody, which builds it from X and Z; a zero Y also keeps its sign
    // test from turning the result round.
    ay = Coord3D{0, 0, 0};
  } else if (kind == 1) {
    az = given[3] ? TcSub(pt[3], pt[2]) : TcCross(ax, ay);
  } else if (kind == 21) {
    if (!given[2]) {
      ay = Coord3D{0, 0, 0};
    } else {
      // Y again from X and Z so that the frame turns right-handed, as long as the given one.
      const double len = TcLen(ay);
      if (TcDot(ay, TcCross(ax, az)) < 0.0) {
        o = TcAdd(o, az);
        ax = TcMul(ax, -1.0);
      }
      ay = TcMul(TcUnit(TcCross(az, ax)), len);
    }
  }
  if (kind == 20 || kind == 30) {
    // The steeper of X and Y becomes Y, then Y is made to point up. With X (0,0,-3), Y (4,0,0) and
    // origin height 5, the result is X (4,0,0), Y (0,0,3) and origin height 2: moving the origin
    // to the other end keeps the same edge spanned.
    if (std::fabs(ax.z) > std::fabs(ay.z)) {
      const Coord3D t = ax;
      ax = ay;
      ay = t;
    }
    if (ay.z < 0.0) {
      o = TcAdd(o, ay);
      ay = TcMul(ay, -1.0);
    }
  }
  int16_t cls = kTexClassBox;
  if (kind == kTexKindCylinder) {
    cls = kTexClassCylinder;
  } else if (kind == kTexKindSphere) {
    cls = kTexClassSphere;
  } else if (kind == kTexKindCylinderFlatCaps) {
    cls = kTexClassCylinderFlatCaps;
  } else if (kind >= 22 && kind <= 25) {
    cls = kTexClassCylinderZ;
    if (kind == 22 && (flags & kTexKeepOrigin) == 0) o.z = 0.0;
  } else {
    // Kind 30 keeps its axis lengths, so its coordinates count in axis lengths: along an axis of
    // length 2, a point 2 away gets 1. Unit axes give plain lengths.
    if (kind != 30) {
      ax = TcUnit(ax);
      ay = TcUnit(ay);
      az = TcUnit(az);
    }
    // Keeps just the origin's part along X: (3,4,5) with X along (1,0,0) becomes (3,0,0). It has
    // an effect only together with kTexKeepOrigin, since the next test otherwise zeroes the
    // origin.
    if ((flags & kTexOriginOnX) != 0) {
      const Coord3D ux = TcUnit(ax);
      o = TcMul(ux, TcDot(o, ux));
    }
    if ((flags & kTexKeepOrigin) == 0) o = Coord3D{0, 0, 0};
  }
  *origin = o;
  *x = ax;
  *y = ay;
  *z = az;
  return cls;
}

namespace {

// Loads body's frame into the cache: false when the body has no usable mapping.
bool TcLoadBody(int32_t body) {
  if (body < 1 || body > GetBodyNum()) return false;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if ((b.status & kTexHiddenBody) != 0) return false;
  if (b.type == m3d::kTypePlaceholder || m3d::ResolvedType(body, b) == m3d::kTypePlaceholder) return false;
  Coord3D o, x, y, z;
  int16_t cls = GetBodyTexFrame(body, &b, &o, &x, &y, &z);
  // Into the view's model space: the four frame points through the current model transformation.
  Transf tr;
  GetGlobTransf(&tr);
  // The axes are transformed as end points and subtracted again afterwards, so that a shift in the
  // transformation cancels out of them. They must be formed before o itself is transformed.
  Coord3D ex = TcAdd(o, x), ey = TcAdd(o, y), ez = TcAdd(o, z);
  TransfCoord3D(&tr, &o.x, &o.y, &o.z);
  TransfCoord3D(&tr, &ex.x, &ex.y, &ex.z);
  TransfCoord3D(&tr, &ey.x, &ey.y, &ey.z);
  TransfCoord3D(&tr, &ez.x, &ez.y, &ez.z);
  x = TcSub(ex, o);
  y = TcSub(ey, o);
  z = TcSub(ez, o);
  double radius = 0.0;
  if (cls == kTexClassBox) {
    // A flat body's frame lacks an axis (its box has no extent there): the normal of the other two
    // stands in for it, else the model's own axis.
    Coord3D* ax[3] = {&x, &y, &z};
    const Coord3D world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
      // The limit applies to the squared length, so axes shorter than about 0.032 are replaced.
      // The cyclic order keeps the frame right-handed: a missing Z becomes X x Y. An axis replaced
      // here already serves the later ones.
      if (TcDot(*ax[k], *ax[k]) >= 0.001) continue;
      const Coord3D n = TcCross(*ax[(k + 1) % 3], *ax[(k + 2) % 3]);
      *ax[k] = TcDot(n, n) >= 1e-12 ? TcUnit(n) : world[k];
    }
  }
  if (cls == kTexClassSphere) {
    // The order matters: the radius is the length of the given X, read before X is overwritten.
    // The new X is square to Z and points away from the given one: X (2,0,0) with Z (0,0,1) gives
    // radius 2, Y (0,-1,0) and X (-1,0,0).
    y = TcCross(x, z);
    radius = TcLen(x);
    x = TcCross(y, z);
    x = TcUnit(x);
    y = TcUnit(y);
    z = TcUnit(z);
  } else if (cls != kTexClassBox) {
    // A missing axis is taken as the normal of X and Y. The radius is again read before X is made
    // unit length. Y is rebuilt square to X and Z, then turned to the side of the given Y so that
    // angles run the way the body asks.
    if (TcDot(z, z) < 0.00001) z = TcCross(x, y);
    radius = TcLen(x);
    const Coord3D givenY = y;
    x = TcUnit(x);
    z = TcUnit(z);
    y = TcUnit(TcCross(x, z));
    if (TcDot(y, givenY) < 0.0) y = TcMul(y, -1.0);
  }
  // The axes are the columns, so m times local coordinates gives a model offset and its inverse
  // gives local coordinates from an offset.
  double m[9] = {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z};
  double inv[9];
  for (double c : m) {
    if (!std::isfinite(c)) return false;
  }
  if (InvertMatrix(3, m, inv) != 0) return false;
  for (double c : inv) {
    if (!std::isfinite(c)) return false;
  }
  // The cache is written only after every check has passed. GetPolyTexCoords clears gTexFrameBody
  // before loading, so after a failure no body counts as cached.
  gTexFrameBody = body;
  gTexFrameClass = cls;
  gTexOrigin = o;
  gTexAxis[0] = x;
  gTexAxis[1] = y;
  gTexAxis[2] = z;
  for (int k = 0; k < 9; ++k) gTexInverse[k] = inv[k];
  gTexRadius = radius;
  gTexFaceFlags = 0;
  return true;
}

Coord3D TcApplyInverse(Coord3D d) {
  return Coord3D{gTexInverse[0] * d.x + gTexInverse[1] * d.y + gTexInverse[2] * d.z,
                 gTexInverse[3] * d.x + gTexInverse[4] * d.y + gTexInverse[5] * d.z,
                 gTexInverse[6] * d.x + gTexInverse[7] * d.y + gTexInverse[8] * d.z};
}

// The intersection of the line s + t dir with the plane; true when they are nearly parallel.
bool TcHitPlane(Coord3D s, Coord3D dir, const Coord3D& planePoint, const Coord3D& planeNormal, Coord3D* out) {
  const Coord3D n = TcUnit(planeNormal);
  const Coord3D d = TcUnit(dir);
  const double nd = TcDot(n, d);
  // Written as a negated comparison so that a NaN also counts as parallel.
  if (!(std::fabs(nd) >= kTexParallel)) return true;
  const double t = TcDot(n, TcSub(planePoint, s)) / nd;
  const Coord3D p = TcAdd(s, TcMul(d, t));
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return true;
  *out = p;
  return false;
}

}  // namespace

int32_t TexFaceFlagsOf(const Coord3D& n) {
  // The normal is a direction, so the inverse is applied without subtracting the origin. A frame
  // must already be loaded.
  const Coord3D m = TcApplyInverse(n);
  switch (gTexFrameClass) {
    case kTexClassBox: {
      // The face is mapped on the two axes other than the normal's largest component. X wins a tie
      // with Y, and Z must be strictly largest: local normal (0.6,0.8,0) gives 5, (0,0,1) gives 3.
      int32_t f = 6;
      if (std::fabs(m.y) > std::fabs(m.x)) f = 5;
      if (std::fabs(m.z) > std::fabs(m.x) && std::fabs(m.z) > std::fabs(m.y)) f = 3;
      return f;
    }
    case kTexClassCylinder:
    case kTexClassCylinderFlatCaps: {
      // A face is a cap once its normal is at least as much along the axis as across it:
      // (0.6,0,0.8) compares 0.64 with 0.36 and is a cap.
      if (m.z * m.z < m.x * m.x + m.y * m.y) return 2;
      return gTexFrameClass == kTexClassCylinderFlatCaps ? 4 : 1;
    }
    case kTexClassCylinderZ:
      // Stricter than the other cylinders: with a unit normal, only a face almost exactly square
      // to the axis is a cap, whichever way it points.
      return TcLen(TcCross(gTexAxis[2], n)) >= 0.001 ? 2 : 1;
    default:
      return 0;
  }
}

Coord3D TexLocalOf(const Coord3D& p) { return TcApplyInverse(TcSub(p, gTexOrigin)); }

bool GetPolyTexCoords(int32_t body, const Coord3D& normal, const Coord3D* points, double* u, double* v, int16_t* cls,
                      int32_t* faceFlags, int32_t count) {
  if (body == 0) {
    gTexFrameBody = 0;
    return false;
  }
  if (body != gTexFrameBody) {
    // Cleared first so that a failed load does not leave the previous body's frame in use; the
    // next call for this body tries again.
    gTexFrameBody = 0;
    if (!TcLoadBody(body)) return false;
  }
  // Chosen once from the normal so that all points of the polygon share one projection. When a
  // point fails below, u and v may be partly filled, while cls and faceFlags stay untouched.
  const int32_t flags = TexFaceFlagsOf(normal);
  gTexFaceFlags = flags;
  const int16_t c = gTexFrameClass;
  for (int32_t i = 0; i < count; ++i) {
    const Coord3D d = TcSub(points[i], gTexOrigin);
    const Coord3D l = TcApplyInverse(d);
    if (c == kTexClassSphere) {
      if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) return false;
      const double ll = TcDot(l, l);
      // The angle runs from -pi to pi, so u jumps by a full circumference across the negative X
      // side. v runs from 0 at the bottom pole to pi times the radius at the top: with radius 2,
      // the equator gets about 3.14. The clamp keeps rounding from pushing asin out of its range.
      u[i] = std::atan2(l.y, l.x) * gTexRadius;
      v[i] =
          ll < 1e-10 ? 0.0 : (std::asin(std::fmax(-1.0, std::fmin(1.0, l.z / std::sqrt(ll)))) + M_PI / 2) * gTexRadius;
    } else if (c != kTexClassBox) {
      // The axis test in the frame: for a frame along z these are the point's own x and y offsets.
      if (std::fabs(l.x) < 0.00001 && std::fabs(l.y) < 0.00001) return false;
      if (flags == 4) {
        u[i] = l.x;
        v[i] = l.y;
      } else {
        // Uses the frame's radius, not the point's own distance: with radius 2, a quarter turn is
        // about 3.14 even for points inside the circle.
        u[i] = std::atan2(l.y, l.x) * gTexRadius;
        v[i] = flags == 1 ? std::hypot(l.x, l.y) : l.z;
      }
    } else {
      double uu = 0.0, vv = 0.0;
      // Bits 1, 2 and 4 stand for X, Y and Z. Y goes to u when paired with Z and to v when paired
      // with X.
      if ((flags & 1) != 0) uu = l.x;
      if ((flags & 2) != 0) {
        if ((flags & 4) != 0) {
          uu = l.y;
        } else {
          vv = l.y;
        }
      }
      if ((flags & 4) != 0) vv = l.z;
      u[i] = uu;
      v[i] = vv;
    }
  }
  if (cls != nullptr) *cls = c;
  if (faceFlags != nullptr) *faceFlags = flags;
  return true;
}

void GetTexAxis(int16_t cls, int32_t faceFlags, Coord3D* out) {
  const bool up = (cls == kTexClassBox && (faceFlags & 6) == 2) ||
                  (cls != kTexClassBox && cls != kTexClassSphere && (faceFlags == 1 || faceFlags == 4));
  *out = TcUnit(gTexAxis[up ? 1 : 2]);
}

bool PlaneTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out) {
  // Starts from the point with these coordinates on the frame's own plane and slides it along the
  // third axis, which changes neither u nor v. With flags 3, unit axes at the model origin and the
  // plane z = 5, (2,3) gives (2,3,5).
  int a = 1, b = 2, dir = 0;  // face flags 6: u along Y, v along Z, projected along X
  if (gTexFaceFlags == 5) {
    a = 0;
    b = 2;
    dir = 1;
  } else if (gTexFaceFlags == 3) {
    a = 0;
    b = 1;
    dir = 2;
  }
  const Coord3D s = TcAdd(gTexOrigin, TcAdd(TcMul(gTexAxis[a], u), TcMul(gTexAxis[b], v)));
  return TcHitPlane(s, gTexAxis[dir], planePoint, planeNormal, out);
}

bool CylTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out) {
  const Coord3D& x = gTexAxis[0];
  const Coord3D& y = gTexAxis[1];
  const Coord3D& z = gTexAxis[2];
  // A flat cap is mapped without angles, so it is handled before the radius test.
  if (gTexFaceFlags == 4) {
    const Coord3D s = TcAdd(gTexOrigin, TcAdd(TcMul(x, u), TcMul(y, v)));
    return TcHitPlane(s, z, planePoint, planeNormal, out);
  }
  if (!(gTexRadius > 1e-10)) return true;
  const double ang = u / gTexRadius;
  const Coord3D radial = TcAdd(TcMul(x, std::cos(ang)), TcMul(y, std::sin(ang)));
  if (gTexFaceFlags == 1) {
    // A cap: v is the distance from the axis; the line runs along the axis.
    const Coord3D s = TcAdd(gTexOrigin, TcMul(radial, v));
    return TcHitPlane(s, z, planePoint, planeNormal, out);
  }
  // The point on the round surface moves along its radius onto the polygon's flat face, which
  // keeps its angle and height.
  const Coord3D s = TcAdd(gTexOrigin, TcAdd(TcMul(radial, gTexRadius), TcMul(z, v)));
  return TcHitPlane(s, radial, planePoint, planeNormal, out);
}

bool SphereTexToModel(const Coord3D& planePoint, const Coord3D& planeNormal, double u, double v, Coord3D* out) {
  if (!(gTexRadius > 1e-10)) return true;
  const double a = u / gTexRadius;
  // Undoes the quarter turn added in GetPolyTexCoords: v = 0 becomes the bottom pole. The line
  // then runs through the centre, so both angles survive the move onto the plane.
  const double e = v / gTexRadius - M_PI / 2;
  const Coord3D radial =
      TcAdd(TcAdd(TcMul(gTexAxis[0], std::cos(e) * std::cos(a)), TcMul(gTexAxis[1], std::cos(e) * std::sin(a))),
            TcMul(gTexAxis[2], std::sin(e)));
  const Coord3D s = TcAdd(gTexOrigin, TcMul(radial, gTexRadius));
  return TcHitPlane(s, radial, planePoint, planeNormal, out);
}

bool GetTexFrameInfo(TexFrameInfo* out) {
  if (gTexFrameBody == 0) return false;
  out->cls = gTexFrameClass;
  out->faceFlags = gTexFaceFlags;
  out->origin = gTexOrigin;
  for (int k = 0; k < 3; ++k) out->axis[k] = gTexAxis[k];
  out->radius = gTexRadius;
  return true;
}

// Holds until the next GetPolyTexCoords call that reaches the face choice, which overwrites it.
void SetTexFaceFlags(int32_t faceFlags) { gTexFaceFlags = faceFlags; }
