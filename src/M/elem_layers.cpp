#include "M/elem_layers.h"

#include <cmath>
#include <cstring>

#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/view_projections.h"
#include "geom/wall_geometry.h"

namespace {

constexpr double kLayerEps = 1e-9;

// The live wall of a unique id, copied; false when there is none.
bool WallOfKey(int32_t key, Wall* out) {
  int32_t ind = 0;
  const ElemHead* head = FindElemByUnId(kWallType, key, &ind);
  if (head == nullptr || ind < 1 || ind > GetElemCount(kWallType, nullptr, false)) return false;
  std::memcpy(out, GetWallRec(ind), sizeof *out);
  return out->head.state > 0;
}

// The live slab or roof of a unique id, copied; false when there is none.
template <typename Rec>
bool PolyElemOfKey(ElemTypeCode type, ElemHead* (*rec)(int32_t), int32_t key, Rec* out) {
  int32_t ind = 0;
  const ElemHead* head = FindElemByUnId(type, key, &ind);
  if (head == nullptr || ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, rec(ind), sizeof *out);
  return out->head.state > 0;
}

// The skins of a slab's or roof's composite (fillOrComp below 0) across its thickness, the first skin
// at the top: the composite's own pens, each skin's share scaled to thick. 0 when the element has
// no composite or the composite cannot be read (the element is then filled whole).
int16_t PolySkins(const PolySubRec& poly, double thick, SkinList* skins) {
  *skins = SkinList{};
  if (poly.fillOrComp >= 0 || !(thick > 0.0)) return 0;
  Wall probe{};
  probe.fillInd = poly.fillOrComp;
  probe.fillPen = poly.pen;
  probe.compPens = 1;
  probe.thick = thick;
  BuildWallSkins(0, &probe, skins, false);
  // A composite that cannot be read gives one skin of the unreadable fill: filled whole instead.
  if (skins->count < 2 && (skins->count == 0 || skins->skins[0].fillInd == kUnreadableSkinFill)) return 0;
  return skins->count;
}

// The one fill of a slab or roof filled whole: its own fill, its composite's as far as it names one,
// 0 otherwise.
int16_t PolyFill(const PolySubRec& poly) {
  return poly.fillOrComp > 0 ? poly.fillOrComp : (poly.fill > 0 ? poly.fill : 0);
}

// The layers of an element whose skins are counted from one face: layer k lies between the planes
// m . p = e0 + depth[k] and m . p = e0 + depth[k + 1] (m a unit vector, depth rising). The boundaries
// in the face plane n . p = d as lines of the image plane, or the layer the face lies in when it
// runs along them. Returns out->count, 0 when the face is seen edge-on.
int16_t LinesOfLayerPlanes(const SkinList& skins, const double* depth, const Coord3D& m, double e0,
                           const Coord3D& n, double d, LayerLines* out);

Coord3D Cross(const Coord3D& a, const Coord3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot3(const Coord3D& a, const Coord3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The image-plane point of a model point.
Coord Projected(Coord3D p) {
  ProjCoord3DVis(&p.x, &p.y, &p.z);
  return {p.x, p.y};
}

}  // namespace

int16_t GetElemLayerInfo(int16_t kind, int32_t key, uint16_t* flags, int16_t* pen, int16_t* fill) {
  *flags = 0;
  *pen = 0;
  *fill = 0;
  if (kind == kLayerElemSlab || kind == kLayerElemRoof) {
    PolySubRec poly{};
    double thick = 0.0;
    if (kind == kLayerElemSlab) {
      Ceil c{};
      if (!PolyElemOfKey(kCeilType, GetCeilRec, key, &c)) return 0;
      poly = c.poly, thick = c.thick;
    } else {
      NewRoof r{};
      if (!PolyElemOfKey(kNewRoofType, GetNewRoofRec, key, &r)) return 0;
      poly = r.poly, thick = r.thick;
    }
    *pen = poly.pen;
    *fill = PolyFill(poly);
    // A roof is filled whole: its skins are not laid out along its plane yet.
    SkinList skins;
    if (kind == kLayerElemRoof || PolySkins(poly, thick, &skins) == 0) return 1;
    *flags = kLayersSeparate;
    if (skins.ownPens != 0) *flags |= kLayersOwnPens;
    return skins.count;
  }
  Wall wall{};
  if (kind != kLayerElemWall || !WallOfKey(key, &wall)) return 0;
  SkinList skins;
  BuildWallSkins(0, &wall, &skins, true);
  *pen = wall.fillPen;
  *fill = wall.fillInd;
  if (wall.fillInd < 0) {
    *flags = kLayersSeparate;
    if (skins.ownPens != 0) *flags |= kLayersOwnPens;
  }
  return skins.count;
}

int16_t GetWallLayerLines(int32_t wallKey, const Coord3D& n, double d, LayerLines* out) {
  *out = LayerLines{};
  Wall wall{};
  if (!WallOfKey(wallKey, &wall) || std::fabs(wall.arcAngle) >= kWallArcEps || !(wall.thick > 0.0)) return 0;
  SkinList skins;
  BuildWallSkins(0, &wall, &skins, true);
  if (skins.count < 1 || skins.count > kMaxWallSkins) return 0;
  Coord corners[4];
  CalcWallCorners(&wall, corners, nullptr);
  const double dx = corners[1].x - corners[0].x, dy = corners[1].y - corners[0].y;
  const double len = std::hypot(dx, dy);
  if (len < kLayerEps) return 0;
  // Boundary k is the vertical plane m . p = e0 + depth[k]: m across the wall from face A, depth the
  // running depth of the skins' boundaries.
  const Coord3D m{-dy / len, dx / len, 0.0};
  const double e0 = m.x * corners[0].x + m.y * corners[0].y;
  double depth[kMaxWallSkins + 1];
  depth[0] = 0.0;
  for (int16_t k = 0; k < skins.count; ++k) depth[k + 1] = k == skins.count - 1 ? wall.thick : skins.skins[k].endPos;
  return LinesOfLayerPlanes(skins, depth, m, e0, n, d, out);
}

int16_t GetPolyElemLayerLines(int16_t kind, int32_t key, const Coord3D& n, double d, LayerLines* out) {
  *out = LayerLines{};
  PolySubRec poly{};
  double thick = 0.0;
  const Coord3D m{0.0, 0.0, -1.0};
  if (kind != kLayerElemSlab) return 0;
  Ceil c{};
  if (!PolyElemOfKey(kCeilType, GetCeilRec, key, &c)) return 0;
  poly = c.poly, thick = c.thick;
  // Downwards from the slab's top, as the model stands it: story level plus elevation.
  const double e0 = -(GetStoryLevel(c.head.story) + c.elev);
  SkinList skins;
  if (PolySkins(poly, thick, &skins) == 0) return 0;
  double depth[kMaxWallSkins + 1];
  depth[0] = 0.0;
  for (int16_t k = 0; k < skins.count; ++k) {
    depth[k + 1] = k == skins.count - 1 ? thick : skins.skins[k].endPos;
  }
  return LinesOfLayerPlanes(skins, depth, m, e0, n, d, out);
}

namespace {

int16_t LinesOfLayerPlanes(const SkinList& skins, const double* depth, const Coord3D& m, double e0,
                           const Coord3D& n, double d, LayerLines* out) {
  for (int16_t k = 0; k < skins.count; ++k) {
    const WallSkin& s = skins.skins[k];
    out->fill[k] = s.fillInd;
    out->pen[k] = s.fillPen;
    out->bgPen[k] = 0;
    out->linePen[k] = s.linePen;
    out->outline[k] = s.lineFlags & (kSkinLineAtStart | kSkinLineAtEnd);
  }
  out->count = skins.count;
  out->keepPens = skins.ownPens != 0;

  const Coord3D dir = Cross(n, m);
  const double dd = Dot3(dir, dir);
  if (dd < kLayerEps) {
    // The face runs along the skins: it lies in the layer of its own depth.
    const double at = d * Dot3(n, m) - e0;
    for (int16_t k = 0; k < skins.count; ++k) {
      if (at >= depth[k] - 1e-6 && at <= depth[k + 1] + 1e-6) {
        out->alongLayer = k;
        break;
      }
    }
    return out->count;
  }
  // Each boundary plane meets the face's plane in a line along dir; its image is a line of the image
  // plane. The images share the first one's normal (they are parallel in a parallel projection).
  bool haveNormal = false;
  for (int16_t k = 0; k <= skins.count; ++k) {
    const double e = e0 + depth[k];
    const Coord3D a = Cross(m, dir), b = Cross(dir, n);
    const Coord3D p0{(d * a.x + e * b.x) / dd, (d * a.y + e * b.y) / dd, (d * a.z + e * b.z) / dd};
    const double s = 1.0 / std::sqrt(dd);
    const Coord q0 = Projected(p0), q1 = Projected({p0.x + dir.x * s, p0.y + dir.y * s, p0.z + dir.z * s});
    if (!haveNormal) {
      const double lx = q1.x - q0.x, ly = q1.y - q0.y, l = std::hypot(lx, ly);
      if (l < kLayerEps) {
        out->count = 0;
        return 0;  // the face is seen edge-on
      }
      out->a = -ly / l;
      out->b = lx / l;
      haveNormal = true;
    }
    out->c[k] = out->a * q0.x + out->b * q0.y;
  }
  if (out->c[skins.count] < out->c[0]) {
    out->a = -out->a;
    out->b = -out->b;
    for (int16_t k = 0; k <= skins.count; ++k) out->c[k] = -out->c[k];
  }
  return out->count;
}

}  // namespace

int16_t GetElemLayerLines(int16_t kind, int32_t key, const Coord3D& n, double d, LayerLines* out) {
  if (kind == kLayerElemWall) return GetWallLayerLines(key, n, d, out);
  return GetPolyElemLayerLines(kind, key, n, d, out);
}
