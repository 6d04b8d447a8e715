#include "render/engine/render_pano.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/vertex_normals.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "geom/geom_tolerances.h"
#include "geom/transformations.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "render/engine/render_grid.h"
#include "render/engine/render_lights.h"
#include "render/engine/render_run.h"
#include "render/engine/render_scan.h"
#include "render/engine/render_scene.h"
#include "render/engine/render_textures.h"
#include "render/engine/shadows.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "render/render_report.h"

namespace {

constexpr int16_t kPanoFail = -1111;
constexpr int16_t kPanoBreak = -2222;
constexpr int32_t kPanoMinTurn = 80;
constexpr int16_t kPanoScanPhase = 13;
// The error of a texture picture that cannot be read.
constexpr int16_t kPanoTextureErrList = 7, kPanoTextureErrCode = 110;
constexpr int16_t kPanoCountPhase = 38;
// The status message of vertex normals that cannot be made.
constexpr int16_t kPanoNormalsFailedMsg = 68;
constexpr int16_t kPanoSteps = 7;
constexpr int32_t kPanoProgressDelay = 60;
constexpr uint16_t kPanoBodyHidden = 0x0800;
constexpr uint16_t kPanoBodyCull = 0x0001;
constexpr uint16_t kPanoPgonSkip = 0x0001;
// The near distance: surfaces closer to the camera's axis than this are cut off.
constexpr double kPanoNear = 0.001;
// The first quarter's turn from the view direction, and the turn from quarter to quarter.
constexpr double kPanoFirstTurn = -2.356194490192345;
constexpr double kPanoQuarterTurn = 1.5707963267948966;

// An edge of a quarter's polygon in the quarter camera's axes: forward, right, up from the eye; for a
// smooth polygon also its ends' vertex normals (model space).
struct PanoEdge {
  double a[3], b[3];
  float na[3] = {}, nb[3] = {};
};
struct PanoPgon {
  ScanPgon scan;  // material, normals and the flat colour cache
  int32_t firstEdge = 0, edgeCount = 0;
};
// A crossing of the row's plane with an edge: its distance along the row's direction and its height
// from the eye, and (smooth polygons) the vertex normal interpolated there.
struct PanoCrossing {
  double d, u, key;
  double n[3];
};
// A see-through surface over a sample: its depth (1 / distance), its polygon and its normal.
struct PanoHit {
  double depth;
  int32_t index;
  double n[3];
};
// A shadow volume's face in front of a seen surface of a sample.
struct PanoShadowHit {
  double depth;
  int32_t index;
};

struct PanoState {
  int16_t rowOffset = 0;
  uint8_t savedAux = 0;
  // The eye and the quarter camera's axes in model space.
  Coord3D eye{}, forward{1, 0, 0}, right{0, -1, 0}, up{0, 0, 1};
  std::vector<PanoPgon> pgons;
  std::vector<PanoEdge> edges;
  std::vector<int32_t> active;
  size_t nextPgon = 0;
  // The row being rendered: its direction's cosine and sine (angle to the right of forward).
  double rowCos = 1, rowSin = 0;
  std::vector<PanoCrossing> crossings;
  std::vector<double> depth;  // 1 / distance: greater is nearer
  std::vector<int32_t> owner;
  std::vector<std::array<double, 3>> normal;  // the nearest opaque surface's normal (smooth ones)
  std::vector<std::vector<PanoHit>> seeThrough;
  std::vector<std::vector<PanoShadowHit>> shadowHits;
  std::vector<VolumeRef> volumes;
  // Grid units per radian of the turn (the cylinder's radius in samples) and the height's middle.
  double radius = 1, middle = 0;
};
PanoState gPano;

double PanoDot(const Coord3D& a, const Coord3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The eye of the current camera view (the perspective's reference point lies behind it).
bool PanoEye(Coord3D* eye, Coord3D* view, Coord3D* up, Coord3D* right, double* tangent) {
  const ViewProj* p = CurViewProj();
  if (p == nullptr || (p->kind != kProjPersp && p->kind != kProjPano)) return false;
  const CamFrame& f = p->b1.cam;
  const CamLens& l = p->b2.lens;
  *eye = f.refPt;
  if (p->kind == kProjPersp) {
    eye->x += l.projDist * l.viewDir.x;
    eye->y += l.projDist * l.viewDir.y;
    eye->z += l.projDist * l.viewDir.z;
    *tangent = l.tangent;
  } else {
    *tangent = std::fabs(l.projDist) > 1e-12 ? 0.035 / l.projDist : 0;
  }
  *view = l.viewDir;
  *up = f.up;
  *right = f.right;
  return std::isfinite(eye->x) && std::isfinite(eye->y) && std::isfinite(eye->z) && *tangent > 0 &&
         std::isfinite(*tangent);
}

int16_t PanoMaterial(const ModelPgon& p, const ModelBody& b) {
  const int16_t m = p.iumat != 0 ? static_cast<int16_t>(std::abs(p.iumat)) : static_cast<int16_t>(std::abs(b.iumat));
  return m >= 1 && m < static_cast<int32_t>(Engine().shadeRecs.size()) ? m : 0;
}

bool PanoSeeThrough(int16_t material) {
  const RenderEngine& e = Engine();
  return material >= 1 && material < static_cast<int32_t>(e.shadeRecs.size()) && e.transpOn &&
         (e.shadeRecs[material].flags & kShadeTransparent) != 0;
}

// The quarter camera's coordinates of a model point.
void PanoLocal(const ModelVert& v, double out[3]) {
  const Coord3D d{v.x - gPano.eye.x, v.y - gPano.eye.y, v.z - gPano.eye.z};
  out[0] = PanoDot(d, gPano.forward);
  out[1] = PanoDot(d, gPano.right);
  out[2] = PanoDot(d, gPano.up);
}

// The grid row whose plane looks at the angle (radians, positive to the right of forward).
double PanoRowOfAngle(double angle) {
  const RenderEngine& e = Engine();
  return e.scanCount * 0.5 - 1 - angle * gPano.radius;
}

// The polygon's edges into the quarter's edge list and its row range from its vertices' angles;
// false when it lies wholly behind the quarter camera (no direction of the quarter sees it).
// The vertex normal of the body's vertex vert (relative) from its record of normals; zero without.
void PanoVertexNormal(const m3d::RBodyRec& normals, int32_t vert, float n[3]) {
  n[0] = n[1] = n[2] = 0;
  if (normals.first < 1 || normals.first + vert > normals.last || normals.last > m3d::GetRVectNum()) return;
  ModelVect* np = nullptr;
  const ModelVect m = *m3d::GetRVect(&np, normals.first + vert);
  n[0] = static_cast<float>(m.x);
  n[1] = static_cast<float>(m.y);
  n[2] = static_cast<float>(m.z);
}

bool PanoEnterPgon(const ModelBody& b, const ModelPgon& pg, const m3d::RBodyRec* normals, PanoPgon* out) {
  const int32_t pedgCount = b.pedgLast - b.pedgFirst + 1, edgeCount = b.edgeLast - b.edgeFirst + 1,
                vertCount = b.vertLast - b.vertFirst + 1;
  out->firstEdge = static_cast<int32_t>(gPano.edges.size());
  bool anyAhead = false, allAhead = true;
  double minAngle = 10, maxAngle = -10;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast && k < pedgCount; ++k) {
    int32_t* pe = nullptr;
    const int32_t signedEdge = *GetPedg(&pe, b.pedgFirst + k);
    if (signedEdge == 0) continue;
    const int32_t rel = std::abs(signedEdge);
    if (rel > edgeCount) continue;
    ModelEdge* ep = nullptr;
    const ModelEdge edge = *GetEdge(&ep, b.edgeFirst + rel - 1);
    if (edge.v1 < 0 || edge.v1 >= vertCount || edge.v2 < 0 || edge.v2 >= vertCount) continue;
    ModelVert* vp = nullptr;
    PanoEdge pe2{};
    PanoLocal(*GetVert(&vp, b.vertFirst + edge.v1), pe2.a);
    PanoLocal(*GetVert(&vp, b.vertFirst + edge.v2), pe2.b);
    if (normals != nullptr) {
      PanoVertexNormal(*normals, edge.v1, pe2.na);
      PanoVertexNormal(*normals, edge.v2, pe2.nb);
    }
    for (const double* p : {pe2.a, pe2.b}) {
      if (p[0] > 1e-9) {
        anyAhead = true;
        const double angle = std::atan2(p[1], p[0]);
        minAngle = std::min(minAngle, angle);
        maxAngle = std::max(maxAngle, angle);
      } else {
        allAhead = false;
      }
    }
    gPano.edges.push_back(pe2);
  }
  out->edgeCount = static_cast<int32_t>(gPano.edges.size()) - out->firstEdge;
  if (!anyAhead || out->edgeCount < 3) {
    gPano.edges.resize(static_cast<size_t>(out->firstEdge));
    return false;
  }
  const RenderEngine& e = Engine();
  if (allAhead) {
    // Rows grow as the angle falls; widened by a row on each side.
    out->scan.firstRow = static_cast<int32_t>(std::floor(PanoRowOfAngle(maxAngle))) - 1;
    out->scan.lastRow = static_cast<int32_t>(std::ceil(PanoRowOfAngle(minAngle))) + 1;
  } else {
    // A polygon reaching behind the camera may cross any row of the quarter.
    out->scan.firstRow = e.firstScan;
    out->scan.lastRow = e.lastScan;
  }
  out->scan.firstRow = std::clamp(out->scan.firstRow, e.firstScan, e.lastScan + 1);
  out->scan.lastRow = std::clamp(out->scan.lastRow, e.firstScan, e.lastScan + 1);
  return out->scan.firstRow <= e.lastScan && out->scan.lastRow >= e.firstScan;
}

// The polygon's shading record: its material's, or an empty one.
const ShadeRec& PanoShadeRec(const ScanPgon& pgon) {
  static const ShadeRec empty{};
  const RenderEngine& e = Engine();
  return pgon.material >= 1 && pgon.material < static_cast<int32_t>(e.shadeRecs.size()) ? e.shadeRecs[pgon.material]
                                                                                         : empty;
}

// The lamps' light at a sample (the point in model space, the surface's unit normal) on a surface
// of the record (its material's, or one a texel coloured).
void PanoLampLight(const ShadeRec& rec, const double p[3], const double normal[3], float colour[3]) {
  const RenderEngine& e = Engine();
  if (!e.lampsOn || e.lamps.empty()) return;
  const double eye[3] = {gPano.eye.x, gPano.eye.y, gPano.eye.z};
  for (const RenderLamp& lamp : e.lamps) {
    if (lamp.shadowCount > 0) continue;
    float lampColour[3];
    double dir[3];
    if (!LampAt(lamp, p, eye, e.viewDir, false, e.spotFalloffOn, lampColour, dir, true)) continue;
    float term[3];
    const double zero[3] = {0, 0, 0};
    LightTerms(rec, normal, dir, zero, lampColour, 1, false, false, term);
    for (int k = 0; k < 3; ++k) colour[k] += term[k];
  }
}

// The spans of one polygon on the current row: visit(column, depth, normal) for every sample it
// covers, the normal (unit, turned to the eye) interpolated from the vertex normals for a smooth
// polygon: at each crossing along its edge, across the span along the 3D line between the two
// crossings where the sample's ray meets it; nil for a flat polygon.
template <typename Visit>
void PanoSpans(const PanoPgon& p, Visit visit) {
  const RenderEngine& e = Engine();
  std::vector<PanoCrossing>& x = gPano.crossings;
  x.clear();
  const double c = gPano.rowCos, s = gPano.rowSin;
  const bool smooth = p.scan.smooth;
  for (int32_t i = p.firstEdge; i < p.firstEdge + p.edgeCount; ++i) {
    const PanoEdge& g = gPano.edges[static_cast<size_t>(i)];
    // Signed distances from the row's plane (its normal (-sin, cos, 0) in forward, right, up).
    const double sa = -g.a[0] * s + g.a[1] * c, sb = -g.b[0] * s + g.b[1] * c;
    if ((sa >= 0) == (sb >= 0)) continue;
    const double t = sa / (sa - sb);
    const double f = g.a[0] + t * (g.b[0] - g.a[0]), r = g.a[1] + t * (g.b[1] - g.a[1]);
    const double u = g.a[2] + t * (g.b[2] - g.a[2]);
    PanoCrossing k{f * c + r * s, u, 0, {0, 0, 0}};
    if (smooth) {
      for (int j = 0; j < 3; ++j) k.n[j] = g.na[j] + t * (g.nb[j] - g.na[j]);
    }
    x.push_back(k);
  }
  if (x.size() < 2) return;
  ReassignPolyEdges();
  const double sign = p.scan.away ? -1 : 1;
  for (size_t k = 0; k + 1 < x.size(); k += 2) {
    PanoCrossing a = x[k], b = x[k + 1];
    if (a.d < kPanoNear && b.d < kPanoNear) continue;
    // The part behind the near distance is cut off.
    if (a.d < kPanoNear || b.d < kPanoNear) {
      PanoCrossing& n = a.d < kPanoNear ? a : b;
      const PanoCrossing& o = a.d < kPanoNear ? b : a;
      const double t = (kPanoNear - n.d) / (o.d - n.d);
      n.u += t * (o.u - n.u);
      for (int j = 0; j < 3; ++j) n.n[j] += t * (o.n[j] - n.n[j]);
      n.d = kPanoNear;
    }
    double ca = gPano.middle - gPano.radius * a.u / a.d, cb = gPano.middle - gPano.radius * b.u / b.d;
    double wa = 1 / a.d, wb = 1 / b.d;
    if (ca > cb) {
      std::swap(ca, cb);
      std::swap(wa, wb);
      std::swap(a, b);
    }
    const int32_t c0 = std::max(static_cast<int32_t>(std::ceil(std::max(ca, -1e9) - 0.5)), e.firstColumn);
    const int32_t c1 = std::min(static_cast<int32_t>(std::ceil(std::min(cb, 1e9) - 0.5)), e.endColumn);
    const double span = cb - ca;
    const double dd = b.d - a.d, du = b.u - a.u;
    for (int32_t col = c0; col < c1; ++col) {
      const double t = span > 0 ? (col + 0.5 - ca) / span : 0;
      if (!smooth) {
        visit(col, wa + t * (wb - wa), static_cast<const double*>(nullptr));
        continue;
      }
      // The sample's ray (height over distance k) meets the line from a to b at the fraction f.
      const double slope = (gPano.middle - (col + 0.5)) / gPano.radius, den = du - slope * dd;
      double f = std::fabs(den) > 1e-12 ? (slope * a.d - a.u) / den : t;
      f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : t;
      double n[3];
      for (int j = 0; j < 3; ++j) n[j] = a.n[j] + f * (b.n[j] - a.n[j]);
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len > 1e-12 && std::isfinite(len)) {
        for (double& v : n) v = sign * v / len;
        visit(col, wa + t * (wb - wa), static_cast<const double*>(n));
      } else {
        visit(col, wa + t * (wb - wa), static_cast<const double*>(p.scan.modelNormal));
      }
    }
  }
}

void PanoToggleVolume(std::vector<VolumeRef>* list, const ScanPgon& face) {
  const auto at = std::find_if(list->begin(), list->end(), [&](const VolumeRef& v) { return v.body == face.body; });
  if (at != list->end()) {
    *at = list->back();
    list->pop_back();
  } else {
    list->push_back(VolumeRef{face.body, face.light});
  }
}

}  // namespace

int16_t PanoRowOffset() { return gPano.rowOffset; }

PanoQuarter PanoQuarterRows(int32_t length, int32_t q, int32_t oversample) {
  const int32_t m = q * (length / 4), last = m + length / 4 - 1;
  PanoQuarter r{};
  r.firstRow = (m - last + length) / 2;
  r.lastRow = (last - m + length) / 2;
  r.rowOffset = (m + 1 - r.firstRow) * oversample;
  return r;
}
uint8_t PanoSavedAuxFlag() { return gPano.savedAux; }
void SetPanoSavedAuxFlag(uint8_t flag) { gPano.savedAux = flag; }

void MaxModelDistance(double* distance) {
  *distance = 0;
  Coord3D eye{}, view{}, up{}, right{};
  double tangent = 0;
  if (!PanoEye(&eye, &view, &up, &right, &tangent)) {
    const ViewProj* p = CurViewProj();
    if (p == nullptr) return;
    eye = p->b1.cam.refPt;
  }
  double box[6] = {};
  m3d::GetModelBox(&box[0], &box[3], &box[1], &box[4], &box[2], &box[5]);
  if (!(box[3] >= box[0]) || !(box[4] >= box[1]) || !(box[5] >= box[2])) return;
  double best = 0;
  for (int k = 0; k < 8; ++k) {
    const double x = box[(k & 1) != 0 ? 3 : 0] - eye.x, y = box[(k & 2) != 0 ? 4 : 1] - eye.y,
                 z = box[(k & 4) != 0 ? 5 : 2] - eye.z;
    best = std::max(best, std::sqrt(x * x + y * y + z * z));
  }
  const double dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
  best = std::max(best, std::sqrt(dx * dx + dy * dy + dz * dz));
  if (std::isfinite(best)) *distance = best;
}

void SetPanoramaGrid(int32_t width, int32_t height, int32_t firstRow, int32_t lastRow, int32_t colourCacheRun,
                     int32_t oversample) {
  RenderEngine& e = Engine();
  e.oversample = static_cast<int16_t>(std::clamp(oversample, 1, 4));
  const int32_t o = e.oversample;
  e.gridWidth = std::max(width, 1) * o;
  e.scanCount = std::max(height, 1) * o;
  e.cacheRun = std::max(colourCacheRun, 0) * o;
  e.scanBand = 1;
  e.firstColumn = 0;
  e.endColumn = e.gridWidth;
  e.firstScan = std::max(firstRow - 1, 0) * o;
  e.lastScan = std::min(lastRow * o - 1, e.scanCount - 1);
  // One scale for the turn and the height: samples per radian.
  gPano.radius = e.scanCount / (2 * kPi);
  gPano.middle = e.gridWidth / 2;
  RenderGrid& g = CurRenderGrid();
  g.gridWidth = e.gridWidth;
  g.scanCount = e.scanCount;
  g.cylindrical = true;
  g.xScale = g.yScale = g.zScale = gPano.radius;
  g.xOffset = e.gridWidth / 2;
  g.yOffset = e.scanCount / 2;
  e.minExtent = 0.00001 / gPano.radius;
}

int16_t CountPanoEdges(int32_t* starts, int32_t* ends, int32_t* polyStarts, int32_t* polyEnds, int32_t rows) {
  RenderEngine& e = Engine();
  gPano.pgons.clear();
  gPano.edges.clear();
  const int32_t bodies = GetBodyNum();
  LongOpNextPhase(kPanoCountPhase, bodies);
  int32_t firstStart = e.scanCount, lastEnd = -1;
  for (int32_t body = 1; body <= bodies; ++body) {
    if (CheckInterrupt(false)) return kPanoFail;
    LongOpSetValue(body);
    ModelBody* bp = nullptr;
    const ModelBody b = *GetBody(&bp, body);
    if ((b.status & (kBodyDeleted | kPanoBodyHidden)) != 0 || b.type == kNoRenderBodyType) continue;
    const bool shadowBody = b.type == kShadowBodyType;
    if (shadowBody) {
      if (!e.shadows) continue;
      const int32_t light = b.iumat;
      if (e.sunShadowsOnly && light >= 1) continue;
      if (e.lampShadowsOnly && light == 0) continue;
    }
    // The body's ranges inside the arrays (a damaged body is left out).
    if (b.edgeLast < b.edgeFirst || b.pgonLast < b.pgonFirst || b.vertLast < b.vertFirst || b.pedgLast < b.pedgFirst ||
        b.edgeFirst < 1 || b.edgeLast > GetEdgeNum() || b.pgonFirst < 1 || b.pgonLast > GetPgonNum() ||
        b.vertFirst < 1 || b.vertLast > GetVertNum() || b.pedgFirst < 1 || b.pedgLast > GetPedgNum()) {
      continue;
    }
    const int32_t pedgCount = b.pedgLast - b.pedgFirst + 1;
    for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
      ModelPgon* pp = nullptr;
      const ModelPgon pg = *GetPgon(&pp, p);
      if ((pg.status & kPanoPgonSkip) != 0) continue;
      if (pg.pedgFirst < 0 || pg.pedgLast >= pedgCount || pg.pedgFirst > pg.pedgLast) continue;
      PanoPgon q;
      q.scan.body = body;
      q.scan.pgon = p;
      q.scan.material = PanoMaterial(pg, b);
      q.scan.shadow = shadowBody;
      q.scan.light = shadowBody ? b.iumat : 0;
      double nx = 0, ny = 0, nz = 1;
      m3d::GetPgonNormal(b.vectFirst, pg.ivect, &nx, &ny, &nz);
      // Smooth shading for a smoothing polygon of a smooth body whose vertex normals were made, when
      // the colour is not kept for the whole polygon (a cache run of 0).
      m3d::RBodyRec normals{0, -1};
      if (e.normalsMade && e.smoothOn && e.cacheRun != 0 && !shadowBody && (b.status & m3d::kBodySmooth) != 0 &&
          (pg.status & m3d::kPgonSmooth) != 0) {
        m3d::RBodyRec* rp = nullptr;
        normals = *m3d::GetRBody(&rp, body);
      }
      q.scan.smooth = normals.first >= 1 && normals.last - normals.first + 1 >= b.vertLast - b.vertFirst + 1;
      if (!PanoEnterPgon(b, pg, q.scan.smooth ? &normals : nullptr, &q)) continue;
      // Facing the eye or away: a vertex of the polygon seen from the eye.
      const PanoEdge& first = gPano.edges[static_cast<size_t>(q.firstEdge)];
      const Coord3D n{nx, ny, nz};
      const Coord3D toVertex{first.a[0] * gPano.forward.x + first.a[1] * gPano.right.x + first.a[2] * gPano.up.x,
                             first.a[0] * gPano.forward.y + first.a[1] * gPano.right.y + first.a[2] * gPano.up.y,
                             first.a[0] * gPano.forward.z + first.a[1] * gPano.right.z + first.a[2] * gPano.up.z};
      const bool away = PanoDot(toVertex, n) > 0;
      q.scan.away = away;
      const bool cull = (b.status & kPanoBodyCull) != 0 && !shadowBody && !PanoSeeThrough(q.scan.material);
      if (cull && away) {
        gPano.edges.resize(static_cast<size_t>(q.firstEdge));
        continue;
      }
      const double sign = away ? -1 : 1;
      q.scan.modelNormal[0] = q.scan.normal[0] = sign * nx;
      q.scan.modelNormal[1] = q.scan.normal[1] = sign * ny;
      q.scan.modelNormal[2] = q.scan.normal[2] = sign * nz;
      const int32_t r0 = q.scan.firstRow, r1 = q.scan.lastRow;
      if (r0 >= 0 && r0 < rows && r1 >= 0 && r1 < rows) {
        ++polyStarts[r0];
        ++polyEnds[r1];
        starts[r0] += q.edgeCount;
        ends[r1] += q.edgeCount;
      }
      firstStart = std::min(firstStart, r0);
      if (!shadowBody) lastEnd = std::max(lastEnd, r1);
      gPano.pgons.push_back(q);
    }
  }
  std::stable_sort(gPano.pgons.begin(), gPano.pgons.end(),
                   [](const PanoPgon& a, const PanoPgon& b) { return a.scan.firstRow < b.scan.firstRow; });
  e.firstEdgeRow = firstStart;
  e.lastEdgeRow = std::min(lastEnd, e.scanCount - 1);
  return IsInterrupted() ? kPanoFail : 0;
}

int16_t PreparePanoScene(int16_t status) {
  RenderEngine& e = Engine();
  if (status < 0) {
    LongOpSkip(1);
    return kPanoFail;
  }
  std::vector<int32_t> starts, ends, polyStarts, polyEnds;
  const size_t rows = static_cast<size_t>(e.scanCount) + 1;
  try {
    starts.assign(rows, 0);
    ends.assign(rows, 0);
    polyStarts.assign(rows, 0);
    polyEnds.assign(rows, 0);
  } catch (const std::bad_alloc&) {
    LongOpSkip(1);
    ReportError(12, 104);
    return kPanoFail;
  }
  e.rowWindowFirst = e.firstScan;
  e.rowWindowLast = e.lastScan;
  const int16_t counted =
      CountPanoEdges(starts.data(), ends.data(), polyStarts.data(), polyEnds.data(), static_cast<int32_t>(rows));
  e.rowWindowFirst = -2;
  e.rowWindowLast = -1;
  if (counted != 0) return kPanoFail;
  PeakCounts(starts, ends, polyStarts, polyEnds);
  if (e.maxActiveEdges < 0 || e.maxActivePolys < 0) {
    ReportError(8, 240);
    return kPanoFail;
  }
  e.arraysMade = true;
  e.visibleEdges = 0;
  return 0;
}

void ReassignPolyEdges() {
  std::vector<PanoCrossing>& x = gPano.crossings;
  // The crossings lie on one line of the row's plane: ordered along it, from the first crossing
  // towards the one farthest from it.
  size_t far = 0;
  double best = -1;
  for (size_t k = 1; k < x.size(); ++k) {
    const double dd = x[k].d - x[0].d, du = x[k].u - x[0].u, l = dd * dd + du * du;
    if (l > best) {
      best = l;
      far = k;
    }
  }
  const double ld = x[far].d - x[0].d, lu = x[far].u - x[0].u;
  for (PanoCrossing& c : x) c.key = (c.d - x[0].d) * ld + (c.u - x[0].u) * lu;
  std::sort(x.begin(), x.end(), [](const PanoCrossing& a, const PanoCrossing& b) { return a.key < b.key; });
}

namespace {

// A sample at the model point of a surface with its shading normal (unit, turned to the eye: the
// plane's, or the vertex normals' interpolated across a smooth polygon) shaded as the picture's
// samples are: the texel of its material's texture (when textures are on), the ambient term with
// the emission over the haze distance (the distance from the camera in the model's farthest
// distance), the sun unless the point lies in its shadow, the lamps, and thick haze's colour; its
// transparency (with transparency on and a see-through material Kt x |N . toEye| ^ Tratt, Kt alone
// for Tratt 0, else 0). False when a texel covers the surface wholly (the sample keeps what lies
// behind it).
bool PanoShadePoint(const ScanPgon& pgon, const double point[3], const double normal[3], bool sunShadowed,
                    float colour[3], double* transp) {
  const RenderEngine& e = Engine();
  *transp = 0;
  ShadeRec rec = PanoShadeRec(pgon);
  // The shading normal, tilted by a bump texture.
  double n[3] = {normal[0], normal[1], normal[2]};
  const double v[3] = {gPano.eye.x - point[0], gPano.eye.y - point[1], gPano.eye.z - point[2]};
  const double dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const double toEye[3] = {dist > 1e-12 ? v[0] / dist : 0, dist > 1e-12 ? v[1] / dist : 0,
                           dist > 1e-12 ? v[2] / dist : 1};
  if (e.textureOn && rec.texture > 0 && (rec.flags & kShadeConstant) == 0) {
    if (TexelAt(rec.texture, pgon.body, point, nullptr, pgon.modelNormal, &rec, n) > 254) return false;
  }
  if ((rec.flags & kShadeConstant) != 0) {
    for (int k = 0; k < 3; ++k) colour[k] = rec.surface[k];
    return true;
  }
  const double d = std::isfinite(dist) ? dist / e.depthScale - e.depthOffset : 0;
  const double hazeDist = d > 0 ? d : 0;
  const double nv = n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2];
  const double h = nv < 0 ? 0 : nv * rec.kd * 0.25;
  if (e.transpOn && (rec.flags & kShadeTransparent) != 0 && std::fabs(nv) > 0.00001) {
    *transp = rec.tratt == 0 ? rec.kt : rec.kt * std::pow(std::fabs(nv), static_cast<double>(rec.tratt));
  }
  const double a = 1 / (e.hazeDensity * hazeDist + 1);
  const bool hazed = e.hazeLevel > 0;
  float sun[3] = {0, 0, 0};
  if (e.sunOn && !sunShadowed) LightTerms(rec, n, e.sunModelDir, toEye, e.sunCol, a, hazed, e.specularOn, sun);
  AmbientTerm(rec, h, hazeDist, colour);
  PanoLampLight(rec, point, n, colour);
  if (e.hazeLevel > 1 && 1 - a > 0.00001) {
    for (int k = 0; k < 3; ++k) colour[k] += static_cast<float>((1 - a) * e.hazeCol[k]);
  }
  for (int k = 0; k < 3; ++k) colour[k] += sun[k];
  return true;
}

// The shadow volumes a surface of the sample at depth lies in, from the volume faces in front of the
// sample's seen surfaces: the sun's (true when it is one) and each lamp's count of them.
bool PanoShadowsAt(const std::vector<PanoShadowHit>& hits, double depth) {
  RenderEngine& e = Engine();
  std::vector<VolumeRef>& volumes = gPano.volumes;
  volumes.clear();
  for (const PanoShadowHit& h : hits) {
    if (h.depth > depth) PanoToggleVolume(&volumes, gPano.pgons[static_cast<size_t>(h.index)].scan);
  }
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

int16_t RenderPanoRow(int32_t row, double rowAsDouble) {
  RenderEngine& e = Engine();
  PanoState& w = gPano;
  while (w.nextPgon < w.pgons.size() && w.pgons[w.nextPgon].scan.firstRow <= row) {
    w.active.push_back(static_cast<int32_t>(w.nextPgon));
    ++w.nextPgon;
  }
  w.active.erase(std::remove_if(w.active.begin(), w.active.end(),
                                [&](int32_t i) { return w.pgons[static_cast<size_t>(i)].scan.lastRow < row; }),
                 w.active.end());
  e.peakActivePolys = std::max(e.peakActivePolys, static_cast<int32_t>(w.active.size()));
  if (w.active.empty()) return 0;
  // The row's direction: its angle to the right of the quarter's forward axis.
  const double angle = (e.scanCount * 0.5 - 1 - rowAsDouble) / w.radius;
  w.rowCos = std::cos(angle);
  w.rowSin = std::sin(angle);
  const int32_t width = e.endColumn;
  try {
    if (static_cast<int32_t>(w.depth.size()) < width) {
      w.depth.resize(static_cast<size_t>(width));
      w.owner.resize(static_cast<size_t>(width));
      w.normal.resize(static_cast<size_t>(width));
      w.seeThrough.resize(static_cast<size_t>(width));
      w.shadowHits.resize(static_cast<size_t>(width));
    }
  } catch (const std::bad_alloc&) {
    return kPanoFail;
  }
  std::fill(w.depth.begin(), w.depth.begin() + width, -std::numeric_limits<double>::infinity());
  std::fill(w.owner.begin(), w.owner.begin() + width, -1);
  bool any = false, anyShadow = false, anySeeThrough = false;
  // Opaque surfaces: the nearest per sample. See-through ones (transparency on and a transparent
  // material) are kept per sample as layers; those behind the nearest opaque surface are dropped.
  for (const int32_t index : w.active) {
    const PanoPgon& p = w.pgons[static_cast<size_t>(index)];
    if (p.scan.shadow) {
      anyShadow = true;
      continue;
    }
    const bool see = PanoSeeThrough(p.scan.material);
    PanoSpans(p, [&](int32_t c, double z, const double* n) {
      const size_t at = static_cast<size_t>(c);
      if (see) {
        if (!anySeeThrough) {
          for (int32_t k = 0; k < width; ++k) w.seeThrough[static_cast<size_t>(k)].clear();
        }
        anySeeThrough = true;
        PanoHit hit{z, index, {p.scan.modelNormal[0], p.scan.modelNormal[1], p.scan.modelNormal[2]}};
        if (n != nullptr) std::copy(n, n + 3, hit.n);
        w.seeThrough[at].push_back(hit);
        any = true;
      } else if (z > w.depth[at]) {
        w.depth[at] = z;
        w.owner[at] = index;
        if (n != nullptr) std::copy(n, n + 3, w.normal[at].begin());
        else std::copy(p.scan.modelNormal, p.scan.modelNormal + 3, w.normal[at].begin());
        any = true;
      }
    });
  }
  if (!any) return 0;
  e.peakLayers = std::max(e.peakLayers, 1);
  // The shadow volumes' faces in front of the farthest seen surface of each sample.
  const bool counting = e.shadows && anyShadow;
  if (counting) {
    for (int32_t c = 0; c < width; ++c) w.shadowHits[static_cast<size_t>(c)].clear();
    for (const int32_t index : w.active) {
      const PanoPgon& p = w.pgons[static_cast<size_t>(index)];
      if (!p.scan.shadow) continue;
      PanoSpans(p, [&](int32_t c, double z, const double*) {
        const size_t at = static_cast<size_t>(c);
        const bool seen = w.owner[at] >= 0 || (anySeeThrough && !w.seeThrough[at].empty());
        if (seen && z > w.depth[at]) w.shadowHits[at].push_back(PanoShadowHit{z, index});
      });
    }
  }
  // The row's direction in model space, for the samples' points.
  const Coord3D dir{w.rowCos * w.forward.x + w.rowSin * w.right.x, w.rowCos * w.forward.y + w.rowSin * w.right.y,
                    w.rowCos * w.forward.z + w.rowSin * w.right.z};
  const int32_t outRow = row + w.rowOffset;
  const bool textures = e.textureOn, hazed = e.hazeLevel > 0;
  static const std::vector<PanoShadowHit> kNoHits;
  // The model point of column c at depth z (1 / distance).
  auto pointAt = [&](int32_t c, double z, double point[3]) {
    const double d = 1 / z, t = (w.middle - (c + 0.5)) / w.radius;
    point[0] = w.eye.x + d * dir.x + d * t * w.up.x;
    point[1] = w.eye.y + d * dir.y + d * t * w.up.y;
    point[2] = w.eye.z + d * dir.z + d * t * w.up.z;
  };
  std::vector<PanoHit> layers;
  float colour[3];
  for (int32_t c = 0; c < width; ++c) {
    const size_t at = static_cast<size_t>(c);
    const int32_t owner = w.owner[at];
    const std::vector<PanoShadowHit>& hits = counting ? w.shadowHits[at] : kNoHits;
    // The layers front first: the see-through surfaces in front of the nearest opaque one, then it.
    layers.clear();
    if (anySeeThrough) {
      for (const PanoHit& h : w.seeThrough[at]) {
        if (h.depth > w.depth[at]) layers.push_back(h);
      }
      std::stable_sort(layers.begin(), layers.end(),
                       [](const PanoHit& a, const PanoHit& b) { return a.depth > b.depth; });
    }
    if (owner >= 0) layers.push_back(PanoHit{w.depth[at], owner, {w.normal[at][0], w.normal[at][1], w.normal[at][2]}});
    if (layers.empty()) continue;
    e.peakLayers = std::max(e.peakLayers, static_cast<int32_t>(layers.size()));
    PanoPgon& front = w.pgons[static_cast<size_t>(layers[0].index)];
    if (layers.size() == 1 && !textures && !hazed && !front.scan.smooth && !PanoSeeThrough(front.scan.material)) {
      // One flat opaque surface: its colour kept for the polygon, the lamps' light at the point.
      FlatPgonColour(&front.scan, colour);
      if (PanoShadowsAt(hits, layers[0].depth)) {
        for (int k = 0; k < 3; ++k) colour[k] = front.scan.shadowed[k];
      }
      if (e.lampsOn) {
        double point[3];
        pointAt(c, layers[0].depth, point);
        PanoLampLight(PanoShadeRec(front.scan), point, layers[0].n, colour);
      }
      PutRenderSample(c, 0, outRow, colour);
      continue;
    }
    // Each layer shaded at its own point, front to back, passing on what its transparency lets
    // through; the background adds what passes the last of them.
    float sum[3] = {0, 0, 0};
    double weight = 1;
    bool drawn = false, stopped = false;
    for (const PanoHit& l : layers) {
      double point[3], t = 0;
      pointAt(c, l.depth, point);
      const bool sunShadowed = PanoShadowsAt(hits, l.depth);
      if (!PanoShadePoint(w.pgons[static_cast<size_t>(l.index)].scan, point, l.n, sunShadowed, colour, &t)) continue;
      drawn = true;
      const double q = t > 0.00001 ? 1 - t : 1;
      for (int k = 0; k < 3; ++k) sum[k] += static_cast<float>(colour[k] * weight * q);
      weight *= 1 - q;
      if (weight <= 0.00001) {
        stopped = true;
        break;
      }
    }
    for (RenderLamp& lamp : e.lamps) lamp.shadowCount = 0;
    if (!drawn) continue;
    if (!stopped) {
      float back[3] = {0, 0, 0};
      if (GetBackgroundSample(c, 0, outRow, back)) {
        for (int k = 0; k < 3; ++k) sum[k] += static_cast<float>(back[k] * weight);
      }
    }
    PutRenderSample(c, 0, outRow, sum);
  }
  return 0;
}

int16_t RenderPanoScanlines(int32_t* lastRowDone, int16_t outputTag, int16_t status) {
  (void)outputTag;
  RenderEngine& e = Engine();
  if (lastRowDone != nullptr) *lastRowDone = 0;
  e.peakLayers = e.peakActivePolys = 0;
  if (status < 0) return status;
  gPano.active.clear();
  gPano.nextPgon = 0;
  const int32_t first = std::max(e.firstEdgeRow, e.firstScan), last = std::min(e.lastEdgeRow, e.lastScan);
  LongOpNextPhase(kPanoScanPhase, std::max(last - first, 1));
  const int32_t lastColumn = (e.endColumn - 1) / std::max<int32_t>(e.oversample, 1);
  bool broken = false;
  for (int32_t r = e.firstScan; r <= e.lastScan; ++r) {
    if (CheckInterrupt(false)) {
      broken = true;
      break;
    }
    if (lastRowDone != nullptr) *lastRowDone = r;
    if (r >= first && r <= last) {
      LongOpSetValue(r - first);
      if (RenderPanoRow(r, r) < 0) return kPanoFail;
    }
    // Every row of the quarter goes to the output at its own place, the empty ones too.
    if (EndSampleRow(r + gPano.rowOffset, lastColumn, true) != 0) return kPanoFail;
  }
  gPano.active.clear();
  gPano.pgons.clear();
  gPano.edges.clear();
  return broken ? kPanoBreak : 0;
}

int16_t RenderPanorama(int16_t* gridWidth, int16_t* gridHeight, int16_t unused, int16_t unit, int16_t frame,
                       int16_t lastFrame) {
  (void)unused;
  // What the caller's end step puts back, whichever way the run ends.
  GetRenderAuxFlag(&gPano.savedAux);
  if (m3d::TestModelFlags(m3d::kModelProjFailed) && GetCurPgonNum() > 0) return kPanoFail;
  Coord3D eye{}, view{}, up{}, right{};
  double tangent = 0;
  if (!PanoEye(&eye, &view, &up, &right, &tangent)) return kPanoFail;
  int32_t length = 0, height = 0;
  PanoramaViewSize(*gridHeight, unit, tangent, &length, &height);
  // The lying strip is height pixels wide and length rows long.
  if (length < kPanoMinTurn || length > INT16_MAX || height < 1 || height > kMaxPixMap32Width) return kPanoFail;
  *gridWidth = static_cast<int16_t>(height);
  *gridHeight = static_cast<int16_t>(length);
  const RenderSettings& s = CurEnv3D()->render;
  const int32_t start = GetTime();
  ReportRenderStart(static_cast<int16_t>(height), static_cast<int16_t>(length), 1, static_cast<int16_t>(length), frame,
                    lastFrame, true);
  InitRenderPassFlags();
  const int16_t lights =
      (s.lightFlags & 0x4) != 0 ? static_cast<int16_t>(std::min<int32_t>(m3d::GetLGHTNum(), INT16_MAX)) : 0;
  const bool shadowPass = RenderOut().shadowViewPass != 0;
  const bool started = !LongOpIsShown();
  if (started) {
    LongOpStart(kPanoScanPhase, kPanoSteps + (shadowPass ? 2 + CountShadowPasses(false, 0, lights) : 0),
                kPanoProgressDelay);
  }
  RenderEngine& e = Engine();
  e.directScan = true;
  e.regionStart = false;
  if (shadowPass && CalcShadows(lights, false, nullptr) < 0) {
    ReportSeparator();
    if (started) LongOpStop();
    return kPanoFail;
  }
  SetRenderAuxFlag(1);
  double far = 0;
  MaxModelDistance(&far);
  // The camera's frame, turned to the first quarter; the turn is about the camera's up vector.
  double m[9];
  MakeMatrixCols(m, &view, &right, &up);
  RotateMatrixAxis(m, &up, kPanoFirstTurn);
  gPano.eye = eye;
  gPano.up = up;
  int16_t result = 0;
  bool interrupted = false;
  int32_t opened = 0, lastRowDone = 0, reported = 0;
  int64_t estimated = 0;
  bool texturesLoaded = false;
  const int16_t o = static_cast<int16_t>(std::clamp<int32_t>(s.oversample, 1, 4));
  for (int q = 0; q < 4; ++q) {
    const PanoQuarter rows = PanoQuarterRows(length, q, o);
    const int32_t firstRow = rows.firstRow, lastRow = rows.lastRow;
    gPano.rowOffset = static_cast<int16_t>(rows.rowOffset);
    if (q > 0) RotateMatrixAxis(m, &up, kPanoQuarterTurn);
    const Coord3D ex{1, 0, 0}, ey{0, 1, 0};
    MulMatrixVect(m, &ex, &gPano.forward);
    MulMatrixVect(m, &ey, &gPano.right);
    result = NewSampleAccum(height - 1, result);
    // The output rows run on from quarter to quarter: the row count starts once.
    if (q == 0) ResetRowRect(static_cast<int16_t>(height));
    if (q == 0 && result == 0) {
      const uint16_t* sky = s.skyColour;
      // A background picture goes upright around the whole turn of the lying strip.
      RenderOut().lyingStrip = true;
      OpenRenderPicture(true, sky, -1, 0, height * 0.5, static_cast<int16_t>(height), static_cast<int16_t>(length),
                        &opened);
      RenderOut().lyingStrip = false;
      if (opened < 0) result = kPanoFail;
    }
    result = PrepareCamera(result);
    // The textures' pixels for the whole turn, read at the first quarter and released at the end; a
    // texture that cannot be read is reported and the turn goes on without textures.
    if (q == 0 && result == 0 && e.textureOn) {
      texturesLoaded = LoadRenderTextures(false, false) >= 0;
      if (!texturesLoaded) ReportError(kPanoTextureErrList, kPanoTextureErrCode);
    }
    if (!texturesLoaded) e.textureOn = false;
    // The head light of the flat colours: towards the eye from the quarter's middle.
    e.straightView = false;
    e.viewDir[0] = -gPano.forward.x;
    e.viewDir[1] = -gPano.forward.y;
    e.viewDir[2] = -gPano.forward.z;
    e.depthScale = far < 0.00001 ? 1.0 : far;
    e.depthOffset = 0;
    SetPanoramaGrid(height, length, firstRow, lastRow, s.colourCacheRun, o);
    // The smooth bodies' vertex normals (model space) before the quarter's polygons take theirs.
    if (e.smoothOn && e.cacheRun != 0 && result == 0 && render_scene::CalcVertexNormals(false, false) < 0) {
      ReportMsgInd(kPanoNormalsFailedMsg);
      result = kPanoFail;
    }
    result = PreparePanoScene(result);
    LongOpSkip(1);
    estimated = EstimateRenderMemory(height, o, e.smoothOn, e.textureOn);
    if (q == 0) reported = ReportRenderEnd(start, "", true);
    result = RenderPanoScanlines(&lastRowDone, 0, result);
    result = FinishRenderPass(result);
    DisposeSampleAccum();
    if (result == kPanoBreak) interrupted = true;
    if (result != 0) break;
  }
  gPano.rowOffset = 0;
  CurRenderGrid().cylindrical = false;
  if (texturesLoaded) ReleaseTextures();
  // The picture stays with the output for the caller, who shows it and puts auxFlag back.
  if (TakeRenderPicture(result) == nullptr && result == 0) result = kPanoFail;
  ReportRenderStats(start, interrupted, lastRowDone, reported, reported, static_cast<int32_t>(estimated),
                    opened > 0 ? opened : 0, 0, 0, 0);
  if (result < 0 && !interrupted) SetRenderAuxFlag(gPano.savedAux);
  ReportSeparator();
  if (started) LongOpStop();
  if (result == 0 && interrupted) result = kPanoBreak;
  return result;
}
