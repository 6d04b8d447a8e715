#include "render/engine/render_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/user_break.h"
#include "geom/view_projections.h"
#include "render/engine/render_grid.h"
#include "render/engine/render_lights.h"
#include "render/engine/render_textures.h"
#include "render/engine/shadows.h"
#include "render/render_output.h"
#include "render/render_pixels.h"

namespace {

constexpr int16_t kScanFail = -1111;
constexpr int16_t kScanBreak = -2222;
constexpr int16_t kScanPhase = 13;
constexpr int16_t kLightViewPhase = 9;

struct Crossing {
  double x, z;
};

// The working rows of the pass: the nearest depth and polygon of every sample of the row, and for
// the shadow count the shadow volumes whose faces lie in front of the sample an odd number of times.
// A see-through surface at a sample, and a shadow volume's face in front of the seen surfaces.
struct LayerHit {
  double depth, step;
  int32_t index;
};
struct ShadowHit {
  double depth;
  int32_t index;
};
struct RowBuffers {
  std::vector<double> depth, step;
  std::vector<int32_t> owner;
  std::vector<Crossing> crossings;
  std::vector<int32_t> active;  // indices into the scan polygons
  std::vector<std::vector<LayerHit>> seeThrough;   // per column
  std::vector<std::vector<ShadowHit>> shadowHits;  // per column
  std::vector<VolumeRef> volumes;  // the volumes the sample being shaded lies in
  std::vector<RenderLayer> layers;
  size_t nextPgon = 0;
  // A light-view pass: every surface of each sample (not only the nearest), handed nearest first to
  // MarkLitBodies; sunPass tells it the light is the sun.
  std::vector<std::vector<LayerHit>> lightHits;  // per column
  std::vector<LightViewLayer> lightLayers;
  bool sunPass = false;
};
RowBuffers gRow;

// A crossing of a smooth polygon's edge with the row: its column, its point in model space and the
// normal there, interpolated between the edge's vertex normals by the 3D length along the edge.
struct NormalCrossing {
  double x;
  double q[3];
  double n[3];
};
// The span of a smooth polygon that holds the samples from column first to end - 1 of a row, with
// its two crossings.
struct SmoothSpan {
  int32_t owner = -1, row = -1, first = 0, end = 0;
  NormalCrossing left{}, right{};
};
SmoothSpan gSpan;

double Distance(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A grid point (column, row, depth) back in model space: through the grid mapping, the view's
// projection and, for a camera's view, from the camera's axes to the model's.
void ModelPointOf(double column, double row, double depth, double p[3]) {
  GridToProj(column, row, depth, &p[0], &p[1], &p[2]);
  UnprojByView(&p[0], &p[1], &p[2]);
}

// The crossing of segment g with the sample line y, at column x and depth z.
NormalCrossing CrossingNormal(const ScanSeg& g, double x, double y, double z) {
  NormalCrossing c{};
  c.x = x;
  ModelPointOf(x, y, z, c.q);
  const double length = Distance(g.p0, g.p1);
  const double f = length > 1e-10 ? std::clamp(Distance(c.q, g.p0) / length, 0.0, 1.0) : 0.0;
  for (int k = 0; k < 3; ++k) c.n[k] = g.n0[k] + f * (g.n1[k] - g.n0[k]);
  return c;
}

// The span of smooth polygon index that holds column c on the sample line y (the same pairing of
// crossings as PgonSpans); false when none does.
bool FindSmoothSpan(const RenderEngine& e, int32_t index, double y, int32_t c, SmoothSpan* out) {
  const ScanPgon& p = e.pgons[static_cast<size_t>(index)];
  std::vector<std::pair<double, int32_t>> at;  // crossing column, segment
  for (int32_t s = p.firstSeg; s < p.firstSeg + p.segCount; ++s) {
    const ScanSeg& g = e.segs[static_cast<size_t>(s)];
    if (y < g.y0 || y >= g.y1) continue;
    const double t = (y - g.y0) / (g.y1 - g.y0);
    at.emplace_back(g.x0 + t * (g.x1 - g.x0), s);
  }
  std::sort(at.begin(), at.end());
  for (size_t k = 0; k + 1 < at.size(); k += 2) {
    const int32_t c0 = static_cast<int32_t>(std::ceil(at[k].first - 0.5));
    const int32_t c1 = static_cast<int32_t>(std::ceil(at[k + 1].first - 0.5));
    if (c < c0 || c >= c1) continue;
    const auto crossing = [&](const std::pair<double, int32_t>& a) {
      const ScanSeg& g = e.segs[static_cast<size_t>(a.second)];
      const double t = (y - g.y0) / (g.y1 - g.y0);
      return CrossingNormal(g, a.first, y, g.z0 + t * (g.z1 - g.z0));
    };
    out->owner = index;
    out->first = c0;
    out->end = c1;
    out->left = crossing(at[k]);
    out->right = crossing(at[k + 1]);
    return true;
  }
  return false;
}

}  // namespace

bool SurfaceNormal(const ScanPgon& p, int32_t index, double column, double row, double depth, double point[3],
                   double normal[3]) {
  const RenderEngine& e = Engine();
  ModelPointOf(column, row, depth, point);
  for (int k = 0; k < 3; ++k) normal[k] = p.modelNormal[k];
  if (!p.smooth) return false;
  const int32_t c = static_cast<int32_t>(std::floor(column));
  SmoothSpan& span = gSpan;
  const int32_t r = static_cast<int32_t>(std::floor(row));
  if (span.owner != index || span.row != r || c < span.first || c >= span.end) {
    if (!FindSmoothSpan(e, index, row, c, &span)) {
      span.owner = -1;
      return false;
    }
    span.row = r;
  }
  // Along the span by the 3D distance from its left crossing.
  const double width = Distance(span.left.q, span.right.q);
  const double g = width > 1e-10 ? std::clamp(Distance(point, span.left.q) / width, 0.0, 1.0) : 0.0;
  double n[3];
  for (int k = 0; k < 3; ++k) n[k] = span.left.n[k] + g * (span.right.n[k] - span.left.n[k]);
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len < 1e-10) return false;
  const double sign = p.away ? -1.0 : 1.0;
  for (int k = 0; k < 3; ++k) normal[k] = sign * n[k] / len;
  return true;
}

namespace {

// The samples of polygon p on the row's sample line y: visit(column, depth, depth step per column)
// for each.
template <typename Visit>
void PgonSpans(const RenderEngine& e, const ScanPgon& p, double y, int32_t width, std::vector<Crossing>* crossings,
               Visit visit) {
  crossings->clear();
  for (int32_t s = p.firstSeg; s < p.firstSeg + p.segCount; ++s) {
    const ScanSeg& g = e.segs[static_cast<size_t>(s)];
    if (y < g.y0 || y >= g.y1) continue;
    const double t = (y - g.y0) / (g.y1 - g.y0);
    crossings->push_back(Crossing{g.x0 + t * (g.x1 - g.x0), g.z0 + t * (g.z1 - g.z0)});
  }
  if (crossings->size() < 2) return;
  std::sort(crossings->begin(), crossings->end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
  for (size_t k = 0; k + 1 < crossings->size(); k += 2) {
    const Crossing a = (*crossings)[k], b = (*crossings)[k + 1];
    // Samples lie at the column centres c + 0.5 from a up to (not including) b.
    const int32_t c0 = std::max(static_cast<int32_t>(std::ceil(a.x - 0.5)), e.firstColumn);
    const int32_t c1 = std::min(static_cast<int32_t>(std::ceil(b.x - 0.5)), width);
    const double span = b.x - a.x;
    const double step = span > 0 ? (b.z - a.z) / span : 0;
    for (int32_t c = c0; c < c1; ++c) {
      const double t = span > 0 ? (c + 0.5 - a.x) / span : 0;
      visit(c, a.z + t * (b.z - a.z), step);
    }
  }
}

// The layer of a polygon's sample: plain unless smooth (the shadow faces never become layers),
// opaque unless see-through.
RenderLayer LayerOf(const ScanPgon& p, const LayerHit& h) {
  const RenderEngine& e = Engine();
  RenderLayer l;
  l.slot = h.index;
  l.depth = h.depth;
  l.step = h.step;
  l.plain = !p.smooth && !p.shadow;
  l.covering = true;
  const bool see = e.transpOn && p.material >= 1 && p.material < static_cast<int32_t>(e.shadeRecs.size()) &&
                   (e.shadeRecs[static_cast<size_t>(p.material)].flags & kShadeTransparent) != 0;
  l.opaque = !see;
  return l;
}

// A face of the volume in front of the sample: the sample passes into the volume or out of it.
void ToggleVolume(std::vector<VolumeRef>* list, const ScanPgon& face) {
  const auto at = std::find_if(list->begin(), list->end(), [&](const VolumeRef& v) { return v.body == face.body; });
  if (at != list->end()) {
    *at = list->back();
    list->pop_back();
  } else {
    list->push_back(VolumeRef{face.body, face.light});
  }
}

}  // namespace

void AmbientTerm(const ShadeRec& record, double h, double d, float out[3]) {
  const RenderEngine& e = Engine();
  for (int k = 0; k < 3; ++k) {
    out[k] = static_cast<float>(record.surface[k] * e.sunCol[k] * h + record.ambient[k] * e.ambCol[k]);
  }
  if (e.emissionOn && (record.flags & kShadeEmissive) != 0) {
    const double div = e.hazeLevel > 0 && d > 0 ? record.emissionAtt * d + 1 : 1;
    for (int k = 0; k < 3; ++k) out[k] += static_cast<float>(record.emission[k] / (div != 0 ? div : 1));
  }
}

namespace {

const ShadeRec& MaterialRec(int16_t material) {
  static const ShadeRec empty{};
  const RenderEngine& e = Engine();
  return material >= 1 && material < static_cast<int32_t>(e.shadeRecs.size()) ? e.shadeRecs[material] : empty;
}

// The colours of a surface with the model-space normal m and the view-space normal n: shadowed
// (the ambient term) and lit (with the sun's diffuse light when the sun is on and faces it).
void ShadeByNormal(const ShadeRec& rec, const double m[3], const double n[3], float shadowed[3], float lit[3]) {
  const RenderEngine& e = Engine();
  if ((rec.flags & kShadeConstant) != 0) {
    for (int k = 0; k < 3; ++k) lit[k] = shadowed[k] = rec.surface[k];
    return;
  }
  const double nv = e.straightView ? n[2] : n[0] * e.viewDir[0] + n[1] * e.viewDir[1] + n[2] * e.viewDir[2];
  const double h = nv < 0 ? 0 : nv * rec.kd * 0.25;
  AmbientTerm(rec, h, 0, shadowed);
  const double ns = m[0] * e.sunModelDir[0] + m[1] * e.sunModelDir[1] + m[2] * e.sunModelDir[2];
  for (int k = 0; k < 3; ++k) {
    lit[k] = shadowed[k];
    if (e.sunOn && ns > 0) lit[k] += static_cast<float>(rec.kd * ns * rec.surface[k] * e.sunCol[k]);
  }
}

}  // namespace

void FlatPgonColour(ScanPgon* pgon, float out[3]) {
  if (pgon->cache != -1) {
    ShadeByNormal(MaterialRec(pgon->material), pgon->modelNormal, pgon->normal, pgon->shadowed, pgon->lit);
    pgon->cache = -1;
  }
  for (int k = 0; k < 3; ++k) out[k] = pgon->lit[k];
}

void TowardsEye(double column, double row, double depth, const double point[3], const double fallback[3],
                double out[3]) {
  // Greater depths lie nearer the eye: a point a little nearer on the sample's ray, in model space.
  double q[3];
  GridToProj(column, row, depth, &q[0], &q[1], &q[2]);
  q[2] += 1e-4 * std::max(1.0, std::fabs(q[2]));
  UnprojByView(&q[0], &q[1], &q[2]);
  const double d[3] = {q[0] - point[0], q[1] - point[1], q[2] - point[2]};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const bool good = len > 1e-12 && std::isfinite(len);
  for (int k = 0; k < 3; ++k) out[k] = good ? d[k] / len : fallback[k];
}

void AddLampLight(const ScanPgon& pgon, const double p[3], const double normal[3], const double toEye[3],
                  float colour[3], double attenuation) {
  const RenderEngine& e = Engine();
  if (!e.lampsOn || e.lamps.empty()) return;
  const ShadeRec& rec = MaterialRec(pgon.material);
  if ((rec.flags & kShadeConstant) != 0) return;
  // A camera light goes with the eye: in a perspective it shines from the eye along the camera's
  // axis; in a parallel view it is a parallel light along the view from the viewer's side, placed
  // at the eye's distance from the point.
  double eye[3];
  if (e.perspective) {
    for (int k = 0; k < 3; ++k) eye[k] = e.eyeModel[k];
  } else {
    const double v[3] = {e.eyeModel[0] - p[0], e.eyeModel[1] - p[1], e.eyeModel[2] - p[2]};
    const double dist = std::max(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0);
    for (int k = 0; k < 3; ++k) eye[k] = p[k] + dist * e.towardsViewer[k];
  }
  const bool hazed = e.hazeLevel > 0;
  for (const RenderLamp& lamp : e.lamps) {
    if (lamp.shadowCount > 0) continue;
    float lampColour[3];
    double dir[3];
    if (!LampAt(lamp, p, eye, e.towardsViewer, e.perspective, e.spotFalloffOn, lampColour, dir)) continue;
    float term[3];
    LightTerms(rec, normal, dir, toEye, lampColour, attenuation, hazed, e.specularOn, term);
    for (int k = 0; k < 3; ++k) colour[k] += term[k];
  }
}

void ViewTerms(const ShadeRec& rec, const double point[3], const double normal[3], const double toEye[3],
               double* hazeDist, double* head, double* transp) {
  const RenderEngine& e = Engine();
  const double v[3] = {e.eyeModel[0] - point[0], e.eyeModel[1] - point[1], e.eyeModel[2] - point[2]};
  const double dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const double d = std::isfinite(dist) ? dist / e.depthScale - e.depthOffset : 0;
  *hazeDist = d > 0 ? d : 0;
  const double nv = normal[0] * toEye[0] + normal[1] * toEye[1] + normal[2] * toEye[2];
  *head = nv < 0 ? 0 : nv * rec.kd * 0.25;
  *transp = 0;
  if (e.transpOn && (rec.flags & kShadeTransparent) != 0 && std::fabs(nv) > 0.00001) {
    *transp = rec.tratt == 0 ? rec.kt : rec.kt * std::pow(std::fabs(nv), static_cast<double>(rec.tratt));
  }
}

bool ShadeLayer(ScanPgon* pgon, int32_t index, double column, double row, double depth, double step,
                bool sunShadowed, float out[3], double* transp, int32_t* cover) {
  const RenderEngine& e = Engine();
  ScanPgon& p = *pgon;
  *cover = 0;
  if (e.cacheRun > 1 && p.runLeft > 0) {
    // The colour cache: the polygon's last shaded colours and transparency serve its next samples.
    --p.runLeft;
    for (int k = 0; k < 3; ++k) out[k] = sunShadowed && e.sunOn ? p.runShadowed[k] : p.runLit[k];
    *transp = p.runTransp;
    *cover = p.runCover;
    return true;
  }
  // The sample's point in model space and its normal: the plane's, or the vertex normals
  // interpolated across a smooth polygon.
  double point[3], normal[3], toEye[3];
  SurfaceNormal(p, index, column, row, depth, point, normal);
  TowardsEye(column, row, depth, point, normal, toEye);
  // With textures on, the polygon's own texture or its material's sets the colours from the texel;
  // a texel that covers the surface wholly leaves this layer out.
  ShadeRec textured = MaterialRec(p.material);
  int32_t texCover = 0;
  if (e.textureOn && (textured.flags & kShadeConstant) == 0) {
    int32_t c = -1;
    if (p.texFrame >= 0 && p.texFrame < static_cast<int32_t>(e.texFrames.size())) {
      c = PolyTexelAt(e.texFrames[static_cast<size_t>(p.texFrame)], point, &textured);
    } else if (textured.texture > 0) {
      // The next column's point on the polygon's plane: the two give the sample's footprint.
      double next[3];
      ModelPointOf(column + 1, row, depth + step, next);
      const bool finite = std::isfinite(next[0]) && std::isfinite(next[1]) && std::isfinite(next[2]);
      c = TexelAt(textured.texture, p.body, point, finite ? next : nullptr, p.modelNormal, &textured, normal);
    }
    if (c > 254) return false;
    texCover = std::max(c, 0);
  }
  const ShadeRec& rec = textured;
  float base[3], lit[3];
  double t = 0;
  if ((rec.flags & kShadeConstant) != 0) {
    for (int k = 0; k < 3; ++k) lit[k] = base[k] = rec.surface[k];
  } else {
    double d = 0, h = 0;
    ViewTerms(rec, point, normal, toEye, &d, &h, &t);
    const double a = 1 / (e.hazeDensity * d + 1);
    const bool hazed = e.hazeLevel > 0;
    float sun[3] = {0, 0, 0};
    if (e.sunOn) LightTerms(rec, normal, e.sunModelDir, toEye, e.sunCol, a, hazed, e.specularOn, sun);
    AmbientTerm(rec, h, d, base);
    AddLampLight(p, point, normal, toEye, base, a);
    // Thick haze draws the surface towards the haze colour with its distance.
    if (e.hazeLevel > 1 && 1 - a > 0.00001) {
      for (int k = 0; k < 3; ++k) base[k] += static_cast<float>((1 - a) * e.hazeCol[k]);
    }
    for (int k = 0; k < 3; ++k) lit[k] = base[k] + sun[k];
  }
  if (e.cacheRun > 1) {
    p.runLeft = e.cacheRun - 1;
    p.runTransp = t;
    p.runCover = texCover;
    for (int k = 0; k < 3; ++k) p.runShadowed[k] = base[k], p.runLit[k] = lit[k];
  }
  for (int k = 0; k < 3; ++k) out[k] = sunShadowed && e.sunOn ? base[k] : lit[k];
  *transp = t;
  *cover = texCover;
  return true;
}

namespace {

bool LayerInFront(const RenderLayer& a, const RenderLayer& b) {
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.step > b.step;
}
bool LayersLevel(const RenderLayer& a, const RenderLayer& b) { return a.depth == b.depth && a.step == b.step; }
bool PlainCovering(const RenderLayer& l) { return l.plain && l.covering; }
bool SolidLayer(const RenderLayer& l) { return l.plain && l.covering && l.opaque; }

// Of entries from..end - 1, the front one: a later entry replaces the one found when it lies in
// front of it, or level with it and plain and covering. Only solid entries count with onlySolid.
int32_t FrontLayer(const std::vector<RenderLayer>& l, size_t from, bool onlySolid) {
  int32_t found = -1;
  for (size_t i = from; i < l.size(); ++i) {
    if (onlySolid && !SolidLayer(l[i])) continue;
    if (found < 0 || LayerInFront(l[i], l[static_cast<size_t>(found)]) ||
        (LayersLevel(l[i], l[static_cast<size_t>(found)]) && PlainCovering(l[i]))) {
      found = static_cast<int32_t>(i);
    }
  }
  return found;
}

}  // namespace

int32_t SortLayers(std::vector<RenderLayer>* layers) {
  std::vector<RenderLayer>& l = *layers;
  const int32_t n = static_cast<int32_t>(l.size());
  if (n <= 1) return n;
  if (n <= 3) {
    // Level entries keep their order: the earlier one stays in front.
    std::stable_sort(l.begin(), l.end(), LayerInFront);
    return SolidLayer(l[0]) ? 1 : n;
  }
  std::swap(l[0], l[static_cast<size_t>(FrontLayer(l, 0, false))]);
  if (SolidLayer(l[0])) return 1;
  const int32_t solid = FrontLayer(l, 1, true);
  if (solid < 0) {
    std::stable_sort(l.begin() + 1, l.end(), LayerInFront);
    return n;
  }
  // Only what is not behind the nearest solid layer (that one included) is shaded.
  const RenderLayer wall = l[static_cast<size_t>(solid)];
  const auto notBehind = [&](const RenderLayer& x) {
    return LayerInFront(x, wall) || (LayersLevel(x, wall) && PlainCovering(x));
  };
  const auto end = std::stable_partition(l.begin() + 1, l.end(), notBehind);
  std::stable_sort(l.begin() + 1, end, LayerInFront);
  return static_cast<int32_t>(end - l.begin());
}

namespace {

// The volumes a sample at depth z lies in: the shadow faces crossed in front of it.
void VolumesInFront(const std::vector<ShadowHit>& hits, double z, std::vector<VolumeRef>* out) {
  const RenderEngine& e = Engine();
  out->clear();
  for (const ShadowHit& h : hits) {
    if (h.depth > z) ToggleVolume(out, e.pgons[static_cast<size_t>(h.index)]);
  }
}

// The shadow counts of a sample from the volumes it lies in: true when in the sun's shadow; each
// lamp counts the volumes of its own.
bool CountShadows(const std::vector<VolumeRef>& volumes) {
  RenderEngine& e = Engine();
  bool sunShadowed = false;
  for (RenderLamp& lamp : e.lamps) lamp.shadowCount = 0;
  for (const VolumeRef& v : volumes) {
    if (v.light == 0) sunShadowed = true;
    for (RenderLamp& lamp : e.lamps) {
      if (lamp.light == v.light) ++lamp.shadowCount;
    }
  }
  return sunShadowed;
}

}  // namespace

namespace {

// The sun's shadow and the lamps' counts of a sample at depth z from the shadow faces in front of it.
bool ShadowsAt(const std::vector<ShadowHit>& hits, double z, bool counting) {
  RenderEngine& e = Engine();
  if (!counting) {
    for (RenderLamp& lamp : e.lamps) lamp.shadowCount = 0;
    return false;
  }
  VolumesInFront(hits, z, &gRow.volumes);
  return CountShadows(gRow.volumes);
}

// The background picture's texel laid over a shaded sample by its cover (0: the sample as shaded).
void MixBackgroundCover(int32_t cover, const float coverColour[3], float colour[3]) {
  if (cover <= 0) return;
  for (int k = 0; k < 3; ++k) colour[k] = (cover * coverColour[k] + (255 - cover) * colour[k]) / 255.0f;
}

// Flat shading (a cache run of 0): the front surface's colour, one per polygon, with the lamps'.
void ShadeSampleFlat(int32_t c, int32_t row, const RenderLayer& front, const std::vector<ShadowHit>& hits,
                     bool counting, int32_t cover, const float coverColour[3]) {
  RenderEngine& e = Engine();
  const double y = row + 0.5;
  ScanPgon& p = e.pgons[static_cast<size_t>(front.slot)];
  const bool sunShadowed = ShadowsAt(hits, front.depth, counting);
  float lit[3], colour[3];
  FlatPgonColour(&p, lit);
  double point[3], normal[3], toEye[3];
  SurfaceNormal(p, front.slot, c + 0.5, y, front.depth, point, normal);
  TowardsEye(c + 0.5, y, front.depth, point, normal, toEye);
  float lamps[3] = {0, 0, 0};
  AddLampLight(p, point, normal, toEye, lamps, 1);
  for (int k = 0; k < 3; ++k) colour[k] = (sunShadowed ? p.shadowed[k] : lit[k]) + lamps[k];
  MixBackgroundCover(cover, coverColour, colour);
  PutRenderSample(c, 0, row, colour);
}

// Full shading: the first count layers front to back, each passing on what its transparency and its
// texel's cover let through; the background adds what passes the last of them.
void ShadeSample(int32_t c, int32_t row, const std::vector<RenderLayer>& layers, int32_t count,
                 const std::vector<ShadowHit>& hits, bool counting, int32_t cover, const float coverColour[3]) {
  RenderEngine& e = Engine();
  const double y = row + 0.5;
  float colour[3] = {0, 0, 0};
  double weight = 1;
  bool stopped = false, drawn = false;
  for (int32_t i = 0; i < count; ++i) {
    const RenderLayer& l = layers[static_cast<size_t>(i)];
    const bool sunShadowed = ShadowsAt(hits, l.depth, counting);
    float part[3];
    double t = 0;
    int32_t cover = 0;
    if (!ShadeLayer(&e.pgons[static_cast<size_t>(l.slot)], l.slot, c + 0.5, y, l.depth, l.step, sunShadowed, part,
                    &t, &cover)) {
      continue;
    }
    drawn = true;
    const double q = t > 0.00001 ? 1 - t : 1;
    const double g = cover > 0 ? 1 - cover / 255.0 : 1;
    for (int k = 0; k < 3; ++k) colour[k] += static_cast<float>(part[k] * weight * q * g);
    weight *= 1 - g * q;
    if (weight <= 0.00001) {
      stopped = true;
      break;
    }
  }
  if (!drawn) return;
  MixBackgroundCover(cover, coverColour, colour);
  if (!stopped) {
    float back[3] = {0, 0, 0};
    if (GetBackgroundSample(c, 0, row, back)) {
      for (int k = 0; k < 3; ++k) colour[k] += static_cast<float>(back[k] * weight);
    }
  }
  PutRenderSample(c, 0, row, colour);
}

}  // namespace

namespace {

// One row of a light-view pass: the surfaces each sample meets, nearest first, mark the bodies the
// light reaches (lit) and those it does not (hidden); nothing is shaded. A see-through surface (with
// transparency on and a transparent material) lets the light on to what lies behind it.
void MarkLightViewRow(double y, int32_t width) {
  RenderEngine& e = Engine();
  RowBuffers& w = gRow;
  if (static_cast<int32_t>(w.lightHits.size()) < width) w.lightHits.resize(static_cast<size_t>(width));
  for (int32_t c = e.firstColumn; c < width; ++c) w.lightHits[static_cast<size_t>(c)].clear();
  for (const int32_t index : w.active) {
    const ScanPgon& p = e.pgons[static_cast<size_t>(index)];
    if (p.shadow) continue;
    PgonSpans(e, p, y, width, &w.crossings, [&](int32_t c, double z, double step) {
      w.lightHits[static_cast<size_t>(c)].push_back(LayerHit{z, step, index});
    });
  }
  for (int32_t c = e.firstColumn; c < width; ++c) {
    std::vector<LayerHit>& hits = w.lightHits[static_cast<size_t>(c)];
    if (hits.empty()) continue;
    // Greater depth is nearer the light.
    std::stable_sort(hits.begin(), hits.end(), [](const LayerHit& a, const LayerHit& b) { return a.depth > b.depth; });
    w.lightLayers.clear();
    int32_t lastBody = 0;
    for (const LayerHit& h : hits) {
      const ScanPgon& p = e.pgons[static_cast<size_t>(h.index)];
      // A body met by two of its faces in a row (its front and back) is one layer.
      if (p.body == lastBody) continue;
      lastBody = p.body;
      const bool see = e.transpOn && (MaterialRec(p.material).flags & kShadeTransparent) != 0;
      w.lightLayers.push_back(LightViewLayer{p.body, see});
    }
    e.peakLayers = std::max(e.peakLayers, static_cast<int32_t>(w.lightLayers.size()));
    SetLightViewLayers(w.lightLayers.data(), static_cast<int32_t>(w.lightLayers.size()));
    MarkLitBodies(w.sunPass);
  }
  SetLightViewLayers(nullptr, 0);
}

}  // namespace

// The layer list of column c of the row being rendered: the see-through surfaces in front of the
// nearest opaque one (with see-through surfaces in the row), then that one; its length.
int32_t StepLayers(int32_t c, bool seeThrough, std::vector<RenderLayer>* layers) {
  const RenderEngine& e = Engine();
  const RowBuffers& w = gRow;
  const int32_t owner = w.owner[static_cast<size_t>(c)];
  const double opaqueDepth = w.depth[static_cast<size_t>(c)];
  layers->clear();
  if (seeThrough) {
    for (const LayerHit& h : w.seeThrough[static_cast<size_t>(c)]) {
      if (h.depth > opaqueDepth) layers->push_back(LayerOf(e.pgons[static_cast<size_t>(h.index)], h));
    }
  }
  if (owner >= 0) {
    const LayerHit nearest{opaqueDepth, w.step[static_cast<size_t>(c)], owner};
    layers->push_back(LayerOf(e.pgons[static_cast<size_t>(owner)], nearest));
  }
  return static_cast<int32_t>(layers->size());
}

int16_t RenderRow(int32_t row) {
  RenderEngine& e = Engine();
  RowBuffers& w = gRow;
  // Polygons whose rows start here join the active list; those whose rows ended leave it.
  while (w.nextPgon < e.pgons.size() && e.pgons[w.nextPgon].firstRow <= row) {
    w.active.push_back(static_cast<int32_t>(w.nextPgon));
    ++w.nextPgon;
  }
  w.active.erase(std::remove_if(w.active.begin(), w.active.end(),
                                [&](int32_t i) { return e.pgons[static_cast<size_t>(i)].lastRow < row; }),
                 w.active.end());
  e.peakActivePolys = std::max(e.peakActivePolys, static_cast<int32_t>(w.active.size()));
  if (row < e.firstScan || w.active.empty()) return 0;
  const int32_t width = e.endColumn;
  if (RenderOut().shadowViewPass != 0) {
    MarkLightViewRow(row + 0.5, width);
    return 0;
  }
  if (static_cast<int32_t>(w.depth.size()) < width) {
    w.depth.resize(static_cast<size_t>(width));
    w.step.resize(static_cast<size_t>(width));
    w.owner.resize(static_cast<size_t>(width));
    w.seeThrough.resize(static_cast<size_t>(width));
    w.shadowHits.resize(static_cast<size_t>(width));
  }
  std::fill(w.depth.begin(), w.depth.begin() + width, -std::numeric_limits<double>::infinity());
  std::fill(w.owner.begin(), w.owner.begin() + width, -1);
  const double y = row + 0.5;
  bool any = false, anyShadow = false, anySeeThrough = false;
  // Opaque surfaces: the nearest per sample. See-through ones (transparency on and a transparent
  // material) are kept per sample as layers, those behind the nearest opaque surface dropped below.
  for (const int32_t index : w.active) {
    const ScanPgon& p = e.pgons[static_cast<size_t>(index)];
    if (p.shadow) {
      anyShadow = true;
      continue;
    }
    const bool see = e.transpOn && (MaterialRec(p.material).flags & kShadeTransparent) != 0;
    PgonSpans(e, p, y, width, &w.crossings, [&](int32_t c, double z, double step) {
      if (see) {
        if (!anySeeThrough) {
          for (int32_t k = e.firstColumn; k < width; ++k) w.seeThrough[static_cast<size_t>(k)].clear();
        }
        anySeeThrough = true;
        w.seeThrough[static_cast<size_t>(c)].push_back(LayerHit{z, step, index});
        any = true;
      } else if (z > w.depth[static_cast<size_t>(c)]) {
        w.depth[static_cast<size_t>(c)] = z;
        w.step[static_cast<size_t>(c)] = step;
        w.owner[static_cast<size_t>(c)] = index;
        any = true;
      }
    });
  }
  if (!any) return 0;
  e.peakLayers = std::max(e.peakLayers, 1);
  // The shadow count: a volume's faces in front of a seen surface, counted, are odd when the
  // surface lies inside the volume. The eye lies outside every volume: a parallel view's is far
  // away, and a perspective's frame cut closes each volume just in front of the eye.
  const bool counting = e.shadows && anyShadow;
  if (counting) {
    for (int32_t c = e.firstColumn; c < width; ++c) w.shadowHits[static_cast<size_t>(c)].clear();
    for (const int32_t index : w.active) {
      const ScanPgon& p = e.pgons[static_cast<size_t>(index)];
      if (!p.shadow) continue;
      PgonSpans(e, p, y, width, &w.crossings, [&](int32_t c, double z, double) {
        const size_t at = static_cast<size_t>(c);
        const bool seen = w.owner[at] >= 0 || (anySeeThrough && !w.seeThrough[at].empty());
        if (seen && z > w.depth[at]) w.shadowHits[at].push_back(ShadowHit{z, index});
      });
    }
  }
  std::vector<RenderLayer>& layers = w.layers;
  for (int32_t c = e.firstColumn; c < width; ++c) {
    if (StepLayers(c, anySeeThrough, &layers) == 0) continue;
    // The background picture's texel: a full cover leaves the sample to the picture's background.
    float coverColour[3] = {0, 0, 0};
    const int32_t cover = e.bkgTexels ? BkgSampleTexel(c, row, e.oversample, coverColour) : 0;
    if (cover >= 255) continue;
    e.peakLayers = std::max(e.peakLayers, static_cast<int32_t>(layers.size()));
    const int32_t count = SortLayers(&layers);
    const std::vector<ShadowHit>& hits = w.shadowHits[static_cast<size_t>(c)];
    if (e.cacheRun == 0) {
      ShadeSampleFlat(c, row, layers[0], hits, counting, cover, coverColour);
    } else {
      ShadeSample(c, row, layers, count, hits, counting, cover, coverColour);
    }
  }
  return 0;
}

int16_t RenderScanlines(bool sunPass, int32_t* lastRowDone, int16_t status) {
  RenderEngine& e = Engine();
  e.peakLayers = e.peakActivePolys = 0;
  gRow = RowBuffers{};
  gRow.sunPass = sunPass;
  gSpan = SmoothSpan{};
  const int32_t first = e.directScan ? std::max(e.firstEdgeRow, e.firstScan) : e.firstEdgeRow;
  const int32_t last = std::min(e.lastScan, e.lastEdgeRow);
  const bool lightView = RenderOut().shadowViewPass != 0;
  LongOpNextPhase(lightView ? kLightViewPhase : kScanPhase, std::max(last - first + 1, 1));
  if (status < 0) return status;
  // The pass stops after the last row with edges (or the window's last), at the end of its pixel row.
  const int32_t o = std::max<int32_t>(e.oversample, 1);
  int32_t stopRow = std::min(std::max(e.lastEdgeRow, 0), e.lastScan);
  stopRow = std::min((stopRow / o + 1) * o - 1, std::max(e.lastScan, 0));
  const int32_t lastPixelColumn = (e.endColumn - 1) / o;
  bool broken = false;
  if (lastRowDone != nullptr) *lastRowDone = -1;
  for (int32_t r = 0; r < e.scanCount; ++r) {
    if (CheckInterrupt(false)) {
      broken = true;
      break;
    }
    if (r - first >= 0) LongOpSetValue(r - first);
    if (r >= first && r <= last && RenderRow(r) < 0) return kScanFail;
    if (!lightView) {
      const bool lastOne = r == stopRow;
      if (EndSampleRow(r, lastPixelColumn, lastOne) != 0) return kScanFail;
      if (lastRowDone != nullptr) *lastRowDone = r;
      if (lastOne) break;
    }
  }
  gRow = RowBuffers{};
  return broken ? kScanBreak : 0;
}
