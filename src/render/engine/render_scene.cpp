/*
 * Turns the current model and view into the working state a scanline render run walks, all of it
 * held in one engine record that these functions share. SetRenderGrid fixes the sample grid and
 * its window, PrepareCamera loads materials, lights and switches, and PrepareScene then runs
 * CountSceneEdges and PeakCounts over the projected bodies. That order matters, because the
 * counting pass reads the grid, the shading records and the switches, and smooth shading also
 * needs CalcVertexNormals to have run first. EstimateRenderNeeds reuses the same counting pass
 * without building anything, and EndScene releases the buckets and scan polygons.
 */
#include "render/engine/render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/render_mats.h"
#include "M/store/vertex_normals.h"
#include "M/store/view_arrays.h"
#include "base/big_arrays.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "render/engine/render_grid.h"
#include "render/render_output.h"

namespace {

// The single instance behind Engine(). Preparation and estimates both write to it, so two runs
// cannot be set up side by side.
RenderEngine gEngine;

constexpr int16_t kSceneFail = -1111;
// In projection units, not grid cells. It keeps a box lying exactly on a cell border from missing
// the neighbouring row or column through rounding.
constexpr double kSceneWiden = 0.00001;
constexpr uint16_t kBodyHiddenBit = 0x0800;
constexpr uint16_t kBodyCullBit = 0x0001;
constexpr uint16_t kPgonSkipBit = 0x0001;
constexpr int16_t kSkippedPgonMsg = 296;
constexpr int16_t kCountPhase = 38;
constexpr int16_t kNormalsPhase = 51;
constexpr int16_t kNormalsFailedMsg = 67;

// The row is found from the projected y alone, with x and depth passed as 0. Floor, unlike a plain
// cast, keeps positions above the grid negative: -0.3 gives row -1, not 0.
int32_t RowOf(double projY) {
  double c = 0, r = 0, d = 0;
  GridPoint(0, projY, 0, &c, &r, &d);
  return static_cast<int32_t>(std::floor(r));
}

int32_t ColumnOf(double projX) {
  double c = 0, r = 0, d = 0;
  GridPoint(projX, 0, 0, &c, &r, &d);
  return static_cast<int32_t>(std::floor(c));
}

// The rows and columns a projected box covers (widened a little), as inclusive ranges.
void BoxRows(const float box[6], int32_t* r0, int32_t* r1) {
  // The grid may run against the projection's y axis, so the low edge of the box can land on the
  // higher row; the min and max below restore the order.
  const int32_t a = RowOf(box[1] - kSceneWiden), b = RowOf(box[4] + kSceneWiden);
  *r0 = std::min(a, b);
  *r1 = std::max(a, b);
}
void BoxColumns(const float box[6], int32_t* c0, int32_t* c1) {
  const int32_t a = ColumnOf(box[0] - kSceneWiden), b = ColumnOf(box[3] + kSceneWiden);
  *c0 = std::min(a, b);
  *c1 = std::max(a, b);
}

// The window limits differ in kind: lastScan is the last row inside, endColumn the first column
// outside. With endColumn 100, a box starting at column 99 passes and one starting at column 100
// does not.
bool BoxInWindow(const float box[6]) {
  const RenderEngine& e = gEngine;
  int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  BoxRows(box, &r0, &r1);
  BoxColumns(box, &c0, &c1);
  return r1 >= e.firstScan && r0 <= e.lastScan && c1 >= e.firstColumn && c0 < e.endColumn;
}

// Material 0, numbers beyond the table and an empty table count as opaque, and so does every
// material while transpOn is off.
bool SeeThroughMaterial(int16_t material) {
  const RenderEngine& e = gEngine;
  if (material < 1 || material >= static_cast<int32_t>(e.shadeRecs.size())) return false;
  return e.transpOn && (e.shadeRecs[material].flags & kShadeTransparent) != 0;
}

// The polygon's own material wins over the body's, and the sign is dropped. With 5 materials
// loaded, a polygon value of -3 gives 3, and 7 gives 0, the zeroed shading record.
int16_t MaterialOf(const ModelPgon& p, const ModelBody& b) {
  const int16_t m = p.iumat != 0 ? static_cast<int16_t>(std::abs(p.iumat)) : static_cast<int16_t>(std::abs(b.iumat));
  return m >= 1 && m < static_cast<int32_t>(gEngine.shadeRecs.size()) ? m : 0;
}

// The upper limit is scanCount itself, one past the last row, because the count arrays have
// scanCount + 1 slots and an end may fall just below the grid.
void ClampRow(int32_t* r) { *r = std::clamp(*r, 0, gEngine.scanCount); }

}  // namespace

RenderEngine& Engine() { return gEngine; }

void RenderEyeInModel() {
  RenderEngine& e = gEngine;
  const ViewProj* proj = CurViewProj();
  e.perspective = proj != nullptr && proj->kind == kProjPersp;
  // The direction towards the viewer: a camera's axis from the camera's frame, a standard view's
  // depth axis (greater depths lie nearer the eye) back through the view.
  double o[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  if (proj != nullptr && (proj->kind == kProjPersp || proj->kind == kProjParallel)) {
    CamToModel3D(&o[0], &o[1], &o[2]);
    CamToModel3D(&z[0], &z[1], &z[2]);
  } else {
    UnprojByView(&o[0], &o[1], &o[2]);
    UnprojByView(&z[0], &z[1], &z[2]);
  }
  // Subtracting the mapped origin from the mapped unit depth point cancels any shift in the view
  // transform and leaves only the direction.
  double t[3] = {z[0] - o[0], z[1] - o[1], z[2] - o[2]};
  const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  // A collapsed or non-finite direction falls back to straight up, (0, 0, 1), so the depth scale
  // below never works with a NaN direction.
  for (int k = 0; k < 3; ++k) e.towardsViewer[k] = tl > 1e-12 && std::isfinite(tl) ? t[k] / tl : (k == 2 ? 1 : 0);
  double b[6] = {0, 1, 0, 1, 0, 1};
  m3d::GetModelBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  for (double& v : b) v = std::isfinite(v) ? v : 0;
  const double top[3] = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, b[5]};
  if (e.perspective) {
    // The eye lies on the depth axis at minus the projection distance, the same place
    // PrepareCamera stores in view space. The perspective flag implies that proj is not null.
    double eye[3] = {0, 0, -proj->b2.lens.projDist};
    CamToModel3D(&eye[0], &eye[1], &eye[2]);
    for (int k = 0; k < 3; ++k) e.eyeModel[k] = eye[k];
  } else {
    // A parallel view's eye stands above the box's top centre, ten times the box's height higher.
    e.eyeModel[0] = top[0];
    e.eyeModel[1] = top[1];
    e.eyeModel[2] = b[5] + 10 * (b[5] - b[4]);
  }
  // The depth scale: how much nearer the viewer the box's top centre lies than its lowest corner;
  // the offset: the eye's distance to the top centre in that scale.
  const double rise[3] = {top[0] - b[0], top[1] - b[2], top[2] - b[4]};
  // Projects the rise from the lowest corner to the top centre onto the viewing direction. For a
  // box 10 x 10 x 4 at the origin seen from straight above, the rise is (5, 5, 4) and the scale 4;
  // the parallel eye stands at height 44, 40 above the top, so the offset is 10.
  const double scale = rise[0] * e.towardsViewer[0] + rise[1] * e.towardsViewer[1] + rise[2] * e.towardsViewer[2];
  // A flat box, or a view from below with a negative result, would make the division for the
  // offset meaningless, so such scales become 1.
  e.depthScale = scale < 0.00001 || !std::isfinite(scale) ? 1.0 : scale;
  const double v[3] = {e.eyeModel[0] - top[0], e.eyeModel[1] - top[1], e.eyeModel[2] - top[2]};
  e.depthOffset = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / e.depthScale;
}

// Pixel numbers count from 1 and are inclusive, samples count from 0. With height 100, oversample
// 2 and pixel rows 11 to 20, scanCount is 200 and the window runs from row 20 to row 39; columns 1
// to 50 give firstColumn 0 and endColumn 100.
void SetRenderGrid(int32_t width, int32_t height, int32_t firstPixelRow, int32_t lastPixelRow, int32_t band,
                   int32_t firstCol, int32_t lastCol, int32_t cacheRunPerPixel, int32_t oversample) {
  RenderEngine& e = gEngine;
  e.oversample = static_cast<int16_t>(std::clamp(oversample, 1, 4));
  const int32_t o = e.oversample;
  e.gridWidth = std::max(width, 1) * o;
  e.scanCount = std::max(height, 1) * o;
  e.firstScan = std::max(firstPixelRow - 1, 0) * o;
  e.lastScan = std::min(lastPixelRow * o - 1, e.scanCount - 1);
  e.firstColumn = std::max(firstCol - 1, 0) * o;
  e.endColumn = std::min(lastCol * o, e.gridWidth);
  // Reads directScan, so that switch has to be set before this call; without a direct scan the
  // band is one row whatever the caller passes.
  e.scanBand = e.directScan ? std::max(band, 1) : 1;
  // Scaled from pixels to samples, so a run covers the same picture width at any oversample
  // factor. A value of 0 stays 0 and turns smooth shading off in CountSceneEdges.
  e.cacheRun = std::max(cacheRunPerPixel, 0) * o;
  RenderGrid& g = CurRenderGrid();
  g.gridWidth = e.gridWidth;
  g.scanCount = e.scanCount;
  g.cylindrical = false;
  SetRenderPixelMapping(e.gridWidth, e.scanCount);
  // A hundred-thousandth of a grid column expressed in projection units, taken after the mapping
  // has been set up for this grid. An xScale of 50 gives 0.0000002; polygons narrower than this
  // are not entered.
  e.minExtent = g.xScale != 0 ? 0.00001 / std::fabs(g.xScale) : 0.00001;
}

// Copies the values across without scaling or clamping them. The source record starts zeroed, so
// whatever the lookup leaves unset reads as 0.
ShadeRec MaterialShadeRec(int16_t material) {
  m3d::RenderMat m{};
  m3d::RenderMatFromUMat(material, &m);
  ShadeRec s;
  s.flags = m.flags;
  s.fillIndex = m.fill;
  for (int k = 0; k < 3; ++k) {
    s.surface[k] = m.colour[k];
    s.ambient[k] = m.ambient[k];
    s.specular[k] = m.specular[k];
    s.emission[k] = m.emission[k];
  }
  s.kd = m.kd;
  s.ks = m.ks;
  s.kt = m.kt;
  s.shine = m.shine;
  s.tratt = m.transpAtten;
  s.emissionAtt = m.emissionAtten;
  s.texture = m.texture;
  s.texCos = m.texCos;
  s.texSin = m.texSin;
  return s;
}

int16_t PrepareCamera(int16_t status) {
  if (status < 0) return status;
  RenderEngine& e = gEngine;
  const int16_t materials = m3d::GetUMATNum();
  if (materials < 1) return kSceneFail;
  // One slot more than there are materials: material numbers start at 1, and slot 0 stays zeroed
  // for polygons whose number MaterialOf rejects.
  e.shadeRecs.assign(static_cast<size_t>(materials) + 1, ShadeRec{});
  for (int16_t i = 1; i <= materials; ++i) e.shadeRecs[i] = MaterialShadeRec(i);
  // The camera: the projection space's eye looks along +z towards greater depths being nearer, so
  // the direction to the eye is (0, 0, 1) for the plane projections.
  const ViewProj* proj = CurViewProj();
  e.viewDir[0] = e.viewDir[1] = 0;
  e.viewDir[2] = 1;
  e.eye[0] = e.eye[1] = 0;
  e.eye[2] = proj != nullptr && proj->kind == kProjPersp ? -proj->b2.lens.projDist : 0;
  e.straightView = std::fabs(e.viewDir[2] - 1) < 1e-10;
  const View3DState* view = CurView3DState();
  const RenderSettings& r = CurEnv3D()->render;
  RenderEyeInModel();
  for (int k = 0; k < 3; ++k) {
    // Without a view state the sun falls back to the +z axis with white light, and the ambient and
    // haze colours to black. Colour parts are 16-bit, so 65535 becomes 1.0.
    e.sunModelDir[k] = view != nullptr ? view->lightDir[k] : (k == 2 ? 1 : 0);
    e.sunCol[k] = view != nullptr ? view->lightColor[k] / 65535.0f : 1.0f;
    e.ambCol[k] = view != nullptr ? view->mixedColor[k] / 65535.0f : 0.0f;
    e.hazeCol[k] = view != nullptr ? view->thirdColor[k] / 65535.0f : 0.0f;
  }
  double sx = e.sunModelDir[0], sy = e.sunModelDir[1], sz = e.sunModelDir[2];
  // Turned in place into view space. The projection may change the length, so the vector is
  // normalised again; a zero vector becomes (0, 0, 1).
  ProjVect3D(&sx, &sy, &sz);
  const double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
  e.sunDir[0] = sl > 0 ? sx / sl : 0;
  e.sunDir[1] = sl > 0 ? sy / sl : 0;
  e.sunDir[2] = sl > 0 ? sz / sl : 1;
  e.hazeDensity = std::isfinite(r.hazeDensity) && r.hazeDensity > 0 ? r.hazeDensity : 0.0f;
  // Haze off means no haze at all: a haze colour alone does not attenuate the light.
  const bool hazeColour = e.hazeCol[0] > 0 || e.hazeCol[1] > 0 || e.hazeCol[2] > 0;
  // 0 is off, 1 haze without a colour, 2 haze with a colour. The switch wins: with hazeOn at 0 the
  // level is 0 even when a haze colour is set.
  e.hazeLevel = static_cast<int16_t>(r.hazeOn == 0 ? 0 : hazeColour ? 2 : 1);
  e.transpOn = r.transpOn != 0;
  e.smoothOn = r.smoothOn != 0;
  // Bit 0x2 asks for sun shadows and bit 0x8 for lamp shadows. Flags of 0xA set neither of the two
  // "only" switches below, so the volumes of both kinds of light are entered.
  e.shadows = r.shadowOn != 0 && (r.lightFlags & 0xA) != 0;
  e.sunShadowsOnly = (r.lightFlags & 0xA) == 2;
  e.lampShadowsOnly = (r.lightFlags & 0xA) == 8;
  e.emissionOn = r.emissionOn != 0;
  e.specularOn = r.specularOn != 0;
  e.sunOn = (r.lightFlags & 0x1) != 0;
  e.lampsOn = (r.lightFlags & 0x4) != 0 && m3d::GetLGHTNum() > 0;
  e.lamps.clear();
  for (int32_t i = 1; e.lampsOn && i <= m3d::GetLGHTNum(); ++i) {
    const m3d::LightRec* rec = m3d::GetLGHT(i);
    // Lights without a record are passed over, so a place in the lamps list need not match the
    // model's light number. That number is kept in l.light.
    if (rec == nullptr) continue;
    RenderLamp l;
    l.type = rec->type;
    l.colour[0] = rec->red / 65535.0f;
    l.colour[1] = rec->green / 65535.0f;
    l.colour[2] = rec->blue / 65535.0f;
    double len = 0;
    for (int k = 0; k < 3; ++k) {
      l.pos[k] = std::isfinite(rec->pos[k]) ? rec->pos[k] : 0;
      l.dir[k] = std::isfinite(rec->dir[k]) ? rec->dir[k] : 0;
      len += l.dir[k] * l.dir[k];
    }
    len = std::sqrt(len);
    // Lamp directions are stored as unit vectors; one too short to normalise is pointed straight
    // down.
    for (int k = 0; k < 3; ++k) l.dir[k] = len > 1e-10 ? l.dir[k] / len : (k == 2 ? -1 : 0);
    const auto finite = [](float v, double otherwise) { return std::isfinite(v) ? static_cast<double>(v) : otherwise; };
    l.radius = finite(rec->radius, 0);
    // A cone cosine that is not finite becomes 1, an angle of zero, and the clamp keeps the value
    // a valid cosine.
    l.cosInner = std::clamp(finite(rec->cosInner, 1), -1.0, 1.0);
    l.cosOuter = std::clamp(finite(rec->cosOuter, 1), -1.0, 1.0);
    l.angleFalloff = finite(rec->angleFalloff, 0);
    l.nearDist = finite(rec->distance, 0);
    l.farDist = finite(rec->distance2, 0);
    l.distFalloff = finite(rec->distFalloff, 0);
    l.light = i;
    e.lamps.push_back(l);
  }
  e.spotFalloffOn = r.spotFalloffOn != 0;
  e.textureOn = r.textureOn != 0;
  return 0;
}

int16_t AddToBucket(int32_t row, int32_t body, int32_t edge) {
  RenderEngine& e = gEngine;
  if (row == e.scanCount || row == e.scanCount + 1) return 0;
  if (row < 0 || row >= e.scanCount || row >= static_cast<int32_t>(e.buckets.size())) return kSceneFail;
  EdgeBucket& b = e.buckets[row];
  try {
    // Space grows in steps of 50 and capacity records what was asked for. The first entry reserves
    // 50; the 51st finds size 50 equal to capacity 50 and raises it to 100.
    if (b.capacity < 0) {
      b.entries.reserve(50);
      b.capacity = 50;
    } else if (static_cast<int32_t>(b.entries.size()) >= b.capacity) {
      b.entries.reserve(static_cast<size_t>(b.capacity) + 50);
      b.capacity += 50;
    }
    b.entries.push_back(BucketEntry{body, edge});
  } catch (const std::bad_alloc&) {
    ReportError(11, 225);
    return kSceneFail;
  }
  return 0;
}

namespace {

// The vertex's model point and (normals given) its vertex normal into a segment end.
void SegmentEnd(const ModelBody& b, int32_t vert, const m3d::RBodyRec* normals, double p[3], float n[3]) {
  ModelVert* vp = nullptr;
  const ModelVert v = *GetCurVert(&vp, b.vertFirst + vert);
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
  // Normals run parallel to the body's vertices, so vertex number vert has normal first + vert.
  // Past the end of the record n is left as the caller set it, which is zero for a fresh segment.
  if (normals == nullptr || normals->first + vert > normals->last) return;
  ModelVect* np = nullptr;
  const ModelVect m = *m3d::GetRVect(&np, normals->first + vert);
  n[0] = static_cast<float>(m.x);
  n[1] = static_cast<float>(m.y);
  n[2] = static_cast<float>(m.z);
}

// The body's polygon edges of polygon p (absolute) as grid segments, with their ends' model points
// and vertex normals when normals (the body's record of them) is given; false when an edge or
// vertex lies outside the body's ranges.
bool PgonSegments(const ModelBody& b, const m3d::UBodyRec& u, const ModelPgon& p, const m3d::RBodyRec* normals,
                  std::vector<ScanSeg>* out) {
  const int32_t pedgCount = b.pedgLast - b.pedgFirst + 1, edgeCount = b.edgeLast - b.edgeFirst + 1,
                vertCount = b.vertLast - b.vertFirst + 1;
  if (p.pedgFirst < 0 || p.pedgLast >= pedgCount || p.pedgFirst > p.pedgLast) return false;
  for (int32_t k = p.pedgFirst; k <= p.pedgLast; ++k) {
    int32_t* pe = nullptr;
    const int32_t signedEdge = *GetCurPedg(&pe, b.pedgFirst + k);
    // A zero entry names no edge, since edge numbers start at 1 to leave room for a sign.
    if (signedEdge == 0) continue;
    // The sign gives the direction of travel, which does not matter here because the ends are
    // ordered by row below. Entry -3 means the body's third edge, at edgeFirst + 2.
    const int32_t rel = std::abs(signedEdge);
    if (rel > edgeCount) return false;
    ModelEdge* ep = nullptr;
    const ModelEdge edge = *GetCurEdge(&ep, b.edgeFirst + rel - 1);
    if (edge.v1 < 0 || edge.v1 >= vertCount || edge.v2 < 0 || edge.v2 >= vertCount) return false;
    m3d::UVertRec* uv = nullptr;
    // Projected vertices live in their own array, shifted from the model's numbering by the body's
    // vertOffset. The first record is copied before uv is used for the second.
    const m3d::UVertRec a = *m3d::GetUVert(&uv, b.vertFirst + edge.v1 + u.vertOffset);
    const m3d::UVertRec c = *m3d::GetUVert(&uv, b.vertFirst + edge.v2 + u.vertOffset);
    ScanSeg s{};
    GridPoint(a.x, a.y, a.z, &s.x0, &s.y0, &s.z0);
    GridPoint(c.x, c.y, c.z, &s.x1, &s.y1, &s.z1);
    if (normals != nullptr) {
      SegmentEnd(b, edge.v1, normals, s.p0, s.n0);
      SegmentEnd(b, edge.v2, normals, s.p1, s.n1);
    }
    // Puts the end with the smaller row first. Model points and normals must change places with
    // the coordinates, or interpolation along the edge would run backwards.
    if (s.y0 > s.y1) {
      std::swap(s.x0, s.x1);
      std::swap(s.y0, s.y1);
      std::swap(s.z0, s.z1);
      std::swap(s.p0, s.p1);
      std::swap(s.n0, s.n1);
    }
    // A level edge has no height to step through and is dropped. A polygon made only of such edges
    // ends up with no segments and is not kept.
    if (s.y0 == s.y1) continue;
    out->push_back(s);
  }
  return true;
}

// Counts one edge on the rows where it starts and ends, and when building also files it in its
// bucket and marks the row maps. Edges naming vertices outside the body are passed over.
void EnterEdge(bool build, int32_t body, const ModelBody& b, const m3d::UBodyRec& u, int32_t absEdge, bool shadowBody,
               std::vector<int32_t>& starts, std::vector<int32_t>& ends, std::vector<uint8_t>& startMap,
               std::vector<uint8_t>& endMap, bool* failed) {
  RenderEngine& e = gEngine;
  ModelEdge* ep = nullptr;
  const ModelEdge edge = *GetCurEdge(&ep, absEdge);
  const int32_t vertCount = b.vertLast - b.vertFirst + 1;
  if (edge.v1 < 0 || edge.v1 >= vertCount || edge.v2 < 0 || edge.v2 >= vertCount) return;
  m3d::UVertRec* uv = nullptr;
  const double y1 = m3d::GetUVert(&uv, b.vertFirst + edge.v1 + u.vertOffset)->y;
  const double y2 = m3d::GetUVert(&uv, b.vertFirst + edge.v2 + u.vertOffset)->y;
  int32_t r1 = RowOf(y1), r2 = RowOf(y2);
  if (r1 > r2) std::swap(r1, r2);
  // Clamping folds what lies outside onto the border. With 200 rows, an edge from -5 to 12 counts
  // from 0 to 12, while one from 210 to 230 becomes 200 to 200 and is dropped below.
  ClampRow(&r1);
  ClampRow(&r2);
  if (r1 == r2) return;
  // The end row is exclusive: an edge from row 3 to row 7 is active on rows 3 to 6, which is what
  // the running sum in PeakCounts expects.
  ++starts[r1];
  ++ends[r2];
  if (!build) return;
  if (!e.directScan && AddToBucket(r1, body, absEdge) != 0) *failed = true;
  startMap[r1] = 1;
  // Edges of shadow volumes do not mark the end map, so they never push lastEdgeRow further down;
  // they do mark the start map.
  if (!shadowBody) endMap[r2] = 1;
}

}  // namespace

int16_t CountSceneEdges(bool build, std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                        std::vector<int32_t>& polyStarts, std::vector<int32_t>& polyEnds) {
  RenderEngine& e = gEngine;
  // One slot beyond the last row takes the ends that ClampRow puts at scanCount.
  const size_t rows = static_cast<size_t>(e.scanCount) + 1;
  std::vector<uint8_t> startMap, endMap;
  try {
    starts.assign(rows, 0);
    ends.assign(rows, 0);
    polyStarts.assign(rows, 0);
    polyEnds.assign(rows, 0);
    if (build) {
      startMap.assign(rows, 0);
      endMap.assign(rows, 0);
      e.pgons.clear();
      e.segs.clear();
      e.texFrames.clear();
    }
  } catch (const std::bad_alloc&) {
    return kSceneFail;
  }
  // A body is usable only with both its model record and its projected record, so the shorter list
  // sets the limit.
  const int32_t bodies = std::min(GetCurBodyNum(), m3d::GetUBodyNum());
  LongOpNextPhase(kCountPhase, bodies);
  bool failed = false, reported = false;
  std::vector<uint8_t> entered;
  for (int32_t body = 1; body <= bodies && !failed; ++body) {
    if (CheckInterrupt(false)) return kSceneFail;
    LongOpSetValue(body);
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, body);
    if ((b.status & (kBodyDeleted | kBodyHiddenBit)) != 0 || b.type == kNoRenderBodyType) continue;
    const bool shadowBody = b.type == kShadowBodyType;
    if (shadowBody) {
      if (!e.shadows) continue;
      // In a shadow body this field holds the light that casts the volume, 0 for the sun and 1 or
      // more for a lamp, not a material.
      const int32_t light = b.iumat;
      if (e.sunShadowsOnly && light >= 1) continue;
      if (e.lampShadowsOnly && light == 0) continue;
    }
    m3d::UBodyRec* ubp = nullptr;
    const m3d::UBodyRec u = *m3d::GetUBody(&ubp, body);
    if ((u.status & m3d::kUBodyNoView) != 0 || !BoxInWindow(u.box)) continue;
    const int32_t edgeCount = b.edgeLast - b.edgeFirst + 1;
    if (edgeCount <= 0 || b.pgonLast < b.pgonFirst) continue;
    // Bit 0: entered from its first polygon, bit 1: from its second (an edge shared by two polygons
    // of the body is entered once).
    entered.assign(static_cast<size_t>(edgeCount), 0);
    for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
      ModelPgon* pp = nullptr;
      const ModelPgon pg = *GetCurPgon(&pp, p);
      m3d::UPgonRec* upp = nullptr;
      const m3d::UPgonRec up = *m3d::GetUPgon(&upp, p + u.pgonOffset);
      const int16_t material = MaterialOf(pg, b);
      // Back faces are dropped only for opaque material in bodies that carry the cull bit. Through
      // a transparent face the far side shows, and a shadow volume needs both its near and far
      // faces.
      const bool cull = (b.status & kBodyCullBit) != 0 && !shadowBody && !SeeThroughMaterial(material);
      // A direct scan keeps polygons outside the window once their body has passed the box test.
      if (!e.directScan && !BoxInWindow(up.box)) continue;
      if (cull && (up.status & m3d::kUPgonBackFace) != 0) continue;
      if ((pg.status & kPgonSkipBit) != 0) continue;
      if (std::fabs(up.box[3] - up.box[0]) < e.minExtent) continue;
      const int32_t pedgCount = b.pedgLast - b.pedgFirst + 1;
      // The range is checked before the loop below reads any entry. Each rejected polygon is
      // counted, but the message appears once per pass.
      if (pg.pedgFirst < 0 || pg.pedgLast >= pedgCount || pg.pedgFirst > pg.pedgLast) {
        ++e.skippedPgons;
        if (!reported) ReportMsgInd(kSkippedPgonMsg);
        reported = true;
        continue;
      }
      const int32_t localPgon = p - b.pgonFirst;
      for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
        int32_t* pe = nullptr;
        const int32_t signedEdge = *GetCurPedg(&pe, b.pedgFirst + k);
        if (signedEdge == 0) continue;
        const int32_t rel = std::abs(signedEdge);
        if (rel > edgeCount) continue;
        ModelEdge* ep = nullptr;
        const ModelEdge edge = *GetCurEdge(&ep, b.edgeFirst + rel - 1);
        uint8_t& mark = entered[rel - 1];
        bool enter = true;
        // If the first polygon was culled or skipped, it left no mark, so the second still enters
        // the shared edge. An edge that names neither side as this polygon is entered each time it
        // is met.
        if (edge.pgon1 == localPgon) {
          enter = (mark & 2) == 0;
          mark |= 1;
        } else if (edge.pgon2 == localPgon) {
          enter = (mark & 1) == 0;
          mark |= 2;
        }
        if (enter) EnterEdge(build, body, b, u, b.edgeFirst + rel - 1, shadowBody, starts, ends, startMap, endMap, &failed);
      }
      int32_t r0 = 0, r1 = 0;
      BoxRows(up.box, &r0, &r1);
      ClampRow(&r0);
      ClampRow(&r1);
      // A polygon whose clamped rows coincide crosses no row boundary of the grid, so it is
      // neither counted nor built.
      if (r0 != r1) {
        ++polyStarts[r0];
        ++polyEnds[r1];
      }
      if (build && r0 != r1) {
        ScanPgon sp;
        sp.body = body;
        sp.pgon = p;
        sp.firstRow = r0;
        sp.lastRow = r1;
        sp.material = material;
        sp.firstSeg = static_cast<int32_t>(e.segs.size());
        // Smooth shading for a smoothing polygon of a smooth body whose vertex normals were made,
        // when the colour is not kept for the whole polygon (a cache run of 0).
        m3d::RBodyRec normals{0, -1};
        if (e.normalsMade && e.smoothOn && e.cacheRun != 0 && !shadowBody && (b.status & m3d::kBodySmooth) != 0 &&
            (pg.status & m3d::kPgonSmooth) != 0) {
          m3d::RBodyRec* rp = nullptr;
          normals = *m3d::GetRBody(&rp, body);
        }
        // Smooth shading needs one normal for every vertex of the body: 8 vertices require a
        // record of at least 8. The default record 0..-1 fails the test, which leaves the polygon
        // flat.
        sp.smooth = normals.first >= 1 && normals.last - normals.first + 1 >= b.vertLast - b.vertFirst + 1;
        if (!PgonSegments(b, u, pg, sp.smooth ? &normals : nullptr, &e.segs)) {
          // PgonSegments may have appended some edges before it failed; cutting back to firstSeg
          // keeps them from being taken for the next polygon's.
          e.segs.resize(static_cast<size_t>(sp.firstSeg));
          ++e.skippedPgons;
          if (!reported) ReportMsgInd(kSkippedPgonMsg);
          reported = true;
          continue;
        }
        sp.segCount = static_cast<int32_t>(e.segs.size()) - sp.firstSeg;
        const bool away = (up.status & m3d::kUPgonBackFace) != 0;
        // Both normals are turned to face the viewer here. The away flag carries the same reversal
        // to the interpolated vertex normals, which are stored unturned.
        for (int k = 0; k < 3; ++k) sp.normal[k] = away ? -up.view[k] : up.view[k];
        double nx = 0, ny = 0, nz = 1;
        m3d::GetCurPgonNormal(b.vectFirst, pg.ivect, &nx, &ny, &nz);
        sp.modelNormal[0] = away ? -nx : nx;
        sp.modelNormal[1] = away ? -ny : ny;
        sp.modelNormal[2] = away ? -nz : nz;
        sp.away = away;
        sp.shadow = shadowBody;
        sp.light = shadowBody ? b.iumat : 0;
        if (e.textureOn && !shadowBody && pg.irtxt > 0) {
          PolyTexFrame frame;
          // When no frame can be built, texFrame keeps its default of -1 and the polygon is
          // entered without a texture of its own.
          if (BuildPolyTexFrame(body, p, &frame)) {
            sp.texFrame = static_cast<int32_t>(e.texFrames.size());
            e.texFrames.push_back(frame);
          }
        }
        if (sp.segCount > 0) e.pgons.push_back(sp);
      }
    }
  }
  if (failed) return kSceneFail;
  if (build) {
    // Stays at scanCount, past the last row, when no edge starts anywhere, so a loop from this row
    // has nothing to do.
    e.firstEdgeRow = e.scanCount;
    for (int32_t r = 0; r <= e.scanCount; ++r) {
      if (startMap[r] != 0) {
        e.firstEdgeRow = r;
        break;
      }
    }
    int32_t trailing = 0;
    // Counts the unmarked rows from the bottom up. With 200 rows and the lowest end at row 150, 50
    // rows trail and lastEdgeRow is 149, the last row that edge is active on. With no ends at all
    // it becomes -2.
    for (int32_t r = e.scanCount; r >= 0 && endMap[r] == 0; --r) ++trailing;
    e.lastEdgeRow = e.scanCount - 1 - trailing;
    // Polygons starting on the same row keep their body and polygon order. The segments need not
    // move, because each polygon finds its own through firstSeg.
    std::stable_sort(e.pgons.begin(), e.pgons.end(),
                     [](const ScanPgon& a, const ScanPgon& b) { return a.firstRow < b.firstRow; });
  }
  return IsInterrupted() ? kSceneFail : 0;
}

// Keeps a running sum of starts minus ends and remembers its highest value. Three starts on row 0,
// then one start and two ends on row 2, give 3, 3 and 2 active edges, a peak of 3.
void PeakCounts(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                const std::vector<int32_t>& polyStarts, const std::vector<int32_t>& polyEnds) {
  RenderEngine& e = gEngine;
  int64_t edges = 0, polys = 0, maxE = 0, maxP = 0;
  const int32_t rows = std::min<int32_t>(e.scanCount, static_cast<int32_t>(starts.size()) - 1);
  for (int32_t r = 0; r <= rows; ++r) {
    edges += starts[r] - ends[r];
    polys += polyStarts[r] - polyEnds[r];
    maxE = std::max(maxE, edges);
    maxP = std::max(maxP, polys);
  }
  // With bands, an edge counts as long as it touches a row of the band, so the totals are redone
  // with ends taken off later.
  if (e.scanBand > 1 || e.directScan) {
    edges = polys = maxE = maxP = 0;
    const int32_t last = std::min(e.lastScan, rows);
    // Runs from row 0 even when the window starts lower, since edges that began above it are still
    // active inside; only the peaks wait for firstScan.
    for (int32_t r = 0; r <= last; ++r) {
      // The end row that leaves the band at row r. With a band of 4 at row 10 this is row 7: an
      // edge ending there was last active on row 6, above the band's rows 7 to 10.
      const int32_t gone = r - e.scanBand + 1;
      if (r >= e.firstScan) maxE = std::max(maxE, edges);
      if (gone >= 0) edges -= ends[gone];
      edges += starts[r];
      if (r >= e.firstScan) maxE = std::max(maxE, edges);
      polys += polyStarts[r];
      if (r >= e.firstScan) maxP = std::max(maxP, polys);
      // Polygons are taken off after the peak is noted, so one that is just leaving still counts
      // beside those just arriving.
      if (gone >= 0) polys -= polyEnds[gone];
    }
  }
  e.maxActiveEdges = static_cast<int32_t>(std::min<int64_t>(maxE, INT32_MAX));
  e.maxActivePolys = static_cast<int32_t>(std::min<int64_t>(maxP, INT32_MAX));
}

int16_t PrepareScene(int16_t status) {
  RenderEngine& e = gEngine;
  if (status < 0) {
    // The phase of the counting pass is skipped so that the progress display stays in step when an
    // earlier stage has failed.
    LongOpSkip(1);
    return kSceneFail;
  }
  e.skippedPgons = 0;
  if (!e.directScan) {
    try {
      // One bucket for each real row. Row scanCount has none, which is why AddToBucket accepts it
      // without storing anything.
      e.buckets.assign(static_cast<size_t>(e.scanCount), EdgeBucket{});
      e.bucketsMade = true;
    } catch (const std::bad_alloc&) {
      ReportError(7, 10);
      return kSceneFail;
    }
  }
  std::vector<int32_t> starts, ends, polyStarts, polyEnds;
  const int16_t counted = CountSceneEdges(true, starts, ends, polyStarts, polyEnds);
  // Put back to the record's starting values before the result is tested, so a failed pass does
  // not leave the row window of an earlier run behind.
  e.rowWindowFirst = -2;
  e.rowWindowLast = -1;
  if (counted != 0) return kSceneFail;
  PeakCounts(starts, ends, polyStarts, polyEnds);
  if (e.maxActiveEdges < 0 || e.maxActivePolys < 0) {
    ReportError(8, 240);
    return kSceneFail;
  }
  e.arraysMade = true;
  e.visibleEdges = 0;
  return 0;
}

namespace render_scene {

int64_t CalcVertexNormals(bool current, bool project) {
  RenderEngine& e = gEngine;
  e.normalsMade = false;
  const int32_t bodies = current ? std::min(GetCurBodyNum(), GetBodyNum()) : GetBodyNum();
  LongOpNextPhase(kNormalsPhase, std::max(bodies, 1));
  if (m3d::InitRBody(true) != 0) return kSceneFail;
  bool failed = false;
  for (int32_t body = 1; body <= bodies; ++body) {
    LongOpSetValue(body);
    int32_t first = 0, last = -1;
    if (m3d::CalcVertexNormals(body, current, true, project ? ProjVect3D : nullptr, &first, &last) != 0) {
      failed = true;
      // One failing body does not stop the others; the failure is reported once after the loop.
      continue;
    }
    if (last < first) continue;
    const m3d::RBodyRec rec{first, last};
    if (PutBigArrItems(&m3d::CurModel()->rBody, body, &rec, 1) != 0) failed = true;
  }
  if (failed) ReportMsgInd(kNormalsFailedMsg);
  // Set even when some bodies failed, because the render arrays exist by now: FreeVertexNormals
  // has to release them, and bodies with a full record can still be shaded smoothly.
  e.normalsMade = true;
  // Three doubles per normal and two 32-bit numbers per body: 1000 normals in 10 bodies give 24000
  // + 80 + 8 = 24088 bytes. The sum is widened to 64 bits before multiplying.
  return int64_t{m3d::GetRVectNum()} * 24 + int64_t{bodies} * 8 + 8;
}

// The flag makes a second call harmless.
void FreeVertexNormals() {
  if (!gEngine.normalsMade) return;
  m3d::DisposeRArrays();
  gEngine.normalsMade = false;
}

}  // namespace render_scene

void FreeSceneArrays() {
  RenderEngine& e = gEngine;
  e.pgons.clear();
  // Clearing a vector keeps its storage; shrinking asks for the memory to be given back between
  // runs.
  e.pgons.shrink_to_fit();
  e.segs.clear();
  e.segs.shrink_to_fit();
  e.texFrames.clear();
  e.texFrames.shrink_to_fit();
  e.arraysMade = false;
}

void FreeEdgeBuckets() {
  RenderEngine& e = gEngine;
  e.buckets.clear();
  e.buckets.shrink_to_fit();
  e.bucketsMade = false;
}

void FreeShadeRecs() {
  gEngine.shadeRecs.clear();
  gEngine.shadeRecs.shrink_to_fit();
}

// Hands the status through unchanged so that it can close a chain of calls. The directScan switch
// must still hold the value PrepareScene saw, or the buckets stay allocated. Shading records,
// lamps and vertex normals are not released here.
int16_t EndScene(int16_t status) {
  if (!gEngine.directScan) FreeEdgeBuckets();
  FreeSceneArrays();
  return status;
}

// Uses the peaks left by the last PeakCounts, so a counting pass for the same picture has to come
// first. With peaks of 1000 edges and 200 polygons, the flat case needs 24000 + 56000 = 80000
// bytes; the smooth case needs 204800 for them plus the normals.
int64_t EstimateRenderMemory(int32_t width, int32_t oversample, bool smooth, bool textures) {
  const RenderEngine& e = gEngine;
  int64_t bytes = 0;
  if (smooth) {
    // The vertex normals: a record per body and three doubles per vertex of a smooth body.
    const int32_t bodies = GetCurBodyNum();
    int64_t smoothVerts = 0;
    for (int32_t i = 1; i <= bodies; ++i) {
      ModelBody* bp = nullptr;
      const ModelBody b = *GetCurBody(&bp, i);
      if ((b.status & m3d::kBodySmooth) != 0 && (b.status & (kBodyDeleted | m3d::kBodyNoNormals)) == 0 &&
          b.vertLast >= b.vertFirst) {
        smoothVerts += int64_t{b.vertLast} - b.vertFirst + 1;
      }
    }
    bytes = (int64_t{bodies} + 3 * smoothVerts) * 8 + 8;
    bytes += int64_t{e.maxActiveEdges} * 176 + int64_t{e.maxActivePolys} * 144;
  } else {
    bytes = int64_t{e.maxActivePolys} * 120 + int64_t{e.maxActiveEdges} * 56;
  }
  if (textures) bytes += TextureMemory();
  if (oversample >= 2) bytes += (int64_t{width} + 1) * 16;
  return bytes;
}

// Overwrites the engine's grid, peaks and several switches and does not restore them, so a render
// that follows must set up its grid and camera again. It reads directScan, transpOn and the
// shading records as they stand.
int64_t EstimateRenderNeeds(int32_t width, int32_t height, int32_t firstRow, int32_t lastRow, int32_t bandLines,
                            int32_t colourCacheRun, int32_t oversample, bool shadows, bool smooth, bool textures,
                            int32_t* peakEdges, int32_t* peakPolys) {
  if (GetCurBodyNum() < 1) return kSceneFail;
  RenderEngine& e = gEngine;
  SetRenderGrid(width, height, firstRow, lastRow, bandLines, 1, width, colourCacheRun, oversample);
  e.shadows = shadows;
  e.smoothOn = smooth;
  // With both "only" switches off, volumes of the sun and of lamps are counted alike whenever
  // shadows are asked for.
  e.sunShadowsOnly = e.lampShadowsOnly = e.textureOn = false;
  std::vector<int32_t> starts, ends, polyStarts, polyEnds;
  BeginInterruptible(true);
  LongOpBeginSub(39, 1);
  const int16_t counted = CountSceneEdges(false, starts, ends, polyStarts, polyEnds);
  // The progress step and the interruptible section are closed before the result is tested, so
  // they are balanced on failure too.
  LongOpEndSub();
  EndInterruptible(false);
  if (counted != 0) {
    ReportError(12, 103);
    return kSceneFail;
  }
  PeakCounts(starts, ends, polyStarts, polyEnds);
  if (peakEdges != nullptr) *peakEdges = e.maxActiveEdges;
  if (peakPolys != nullptr) *peakPolys = e.maxActivePolys;
  // Adds four bytes for each pixel of a band: a width of 800 with 64 band rows adds 204800.
  return EstimateRenderMemory(width, oversample, smooth, textures) + int64_t{4} * width * BandRows(width, height);
}
