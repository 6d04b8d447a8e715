#include "M/elem_layers.h"

#include <cmath>
#include <cstring>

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

// The fill and pen of a live slab or roof of a unique id: one layer, filled with the element's own
// fill (a composite's index gives none) in the element's pen. False when there is none.
template <typename Rec>
bool PolyElemOfKey(ElemTypeCode type, ElemHead* (*rec)(int32_t), int32_t key, int16_t* pen, int16_t* fill) {
  int32_t ind = 0;
  const ElemHead* head = FindElemByUnId(type, key, &ind);
  if (head == nullptr || ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  Rec r{};
  std::memcpy(&r, rec(ind), sizeof r);
  if (r.head.state <= 0) return false;
  *pen = r.poly.pen;
  *fill = r.poly.fillOrComp > 0 ? r.poly.fillOrComp : (r.poly.fill > 0 ? r.poly.fill : 0);
  return true;
}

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
  if (kind == kLayerElemSlab) return PolyElemOfKey<Ceil>(kCeilType, GetCeilRec, key, pen, fill) ? 1 : 0;
  if (kind == kLayerElemRoof) return PolyElemOfKey<NewRoof>(kNewRoofType, GetNewRoofRec, key, pen, fill) ? 1 : 0;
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
  // Boundary k is the vertical plane m . p = e(k): m across the wall from face A, e(k) the running
  // depth of the skins' boundaries.
  const Coord3D m{-dy / len, dx / len, 0.0};
  const double e0 = m.x * corners[0].x + m.y * corners[0].y;
  double depth[kMaxWallSkins + 1];
  depth[0] = 0.0;
  for (int16_t k = 0; k < skins.count; ++k) {
    const WallSkin& s = skins.skins[k];
    depth[k + 1] = k == skins.count - 1 ? wall.thick : s.endPos;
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
      if (l < kLayerEps) return 0;  // the face is seen edge-on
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

int16_t GetElemLayerLines(int16_t kind, int32_t key, const Coord3D& n, double d, LayerLines* out) {
  if (kind == kLayerElemWall) return GetWallLayerLines(key, n, d, out);
  *out = LayerLines{};
  return 0;
}
