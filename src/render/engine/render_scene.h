// The photo-renderer's scene set-up: the sample grid of a run and its window of rows and columns,
// the shading records of the model's materials, the eye and the lights in view space, the counting
// pass that finds for every sample row how many model edges and polygons start and end there (with
// the buckets of the edges that start on each row), the peaks of simultaneously active edges and
// polygons, and the scan polygons the scanline pass walks. All of a run's working state lives in one
// engine record.
#pragma once

#include <cstdint>
#include <vector>

#include "render/engine/render_lights.h"
#include "render/engine/render_textures.h"
#include "render/engine/shade_recs.h"

// Body types the renderer treats apart.
constexpr int16_t kShadowBodyType = 30500;
constexpr int16_t kNoRenderBodyType = 30600;

struct BucketEntry {
  int32_t body;
  int32_t edge;  // absolute index into the current Edge array
};
struct EdgeBucket {
  std::vector<BucketEntry> entries;
  int32_t capacity = -1;  // -1: nothing allocated yet
};

// One edge of a scan polygon in grid coordinates (column, row, depth), top end first. For a smooth
// polygon also its two ends in model space and their vertex normals (model space, unit length).
struct ScanSeg {
  double x0, y0, z0, x1, y1, z1;
  double p0[3] = {}, p1[3] = {};
  float n0[3] = {}, n1[3] = {};
};
// A polygon entered by the set-up: its rows, its edges and its colour (computed once, flat shading).
struct ScanPgon {
  int32_t body = 0;
  int32_t pgon = 0;       // absolute index into the current Pgon array
  int32_t firstRow = 0;   // rows firstRow..lastRow (clamped to 0..scanCount)
  int32_t lastRow = -1;
  int32_t firstSeg = 0, segCount = 0;
  int16_t material = 0;   // index into the shading records
  double normal[3] = {0, 0, 1};    // view space, turned to the eye
  double modelNormal[3] = {0, 0, 1};
  int32_t cache = 0;      // 0: colour not computed yet; -1: computed
  float shadowed[3] = {}, lit[3] = {};
  // A face of a shadow volume (type 30500): never seen, only counted; light is the volume's light
  // (0 the sun).
  bool shadow = false;
  int32_t light = 0;
  // Smooth shading: the vertex normals of its segments are interpolated across it.
  bool smooth = false;
  bool away = false;  // seen from behind: the interpolated normals are reversed
  // The colour cache of a run of samples: how many more samples take the colours kept here (shadowed
  // and lit, the lamps' light in both).
  int32_t runLeft = 0;
  float runShadowed[3] = {}, runLit[3] = {};
  double runTransp = 0;
  int32_t runCover = 0;
  // Its own texture's frame (an index into the engine's frames), -1 for none.
  int32_t texFrame = -1;
};

// A shadow volume a sample lies in: its body and its light (0 the sun).
struct VolumeRef {
  int32_t body;
  int32_t light;
};

struct RenderEngine {
  // The grid and its window.
  int32_t gridWidth = 0, scanCount = 0, firstScan = 0, lastScan = -1, firstColumn = 0, endColumn = 0;
  int32_t scanBand = 1;
  int32_t cacheRun = 0;
  int16_t oversample = 1;
  double minExtent = 0;
  int32_t rowWindowFirst = -2, rowWindowLast = -1;
  // Option switches copied from the render settings.
  bool directScan = false, regionStart = false;
  bool transpOn = false, smoothOn = false, shadows = false, sunShadowsOnly = false, lampShadowsOnly = false;
  bool emissionOn = false, specularOn = false, sunOn = false, lampsOn = false, spotFalloffOn = false;
  bool textureOn = false;
  // Texture 1 holds the background picture's pixels: each sample mixes in its texel by the cover.
  bool bkgTexels = false;
  bool normalsMade = false;  // the model's render arrays hold the smooth bodies' vertex normals
  int16_t hazeLevel = 0;
  float hazeDensity = 0;
  // The camera in view space.
  double eye[3] = {0, 0, 0}, viewDir[3] = {0, 0, 1};
  double depthScale = 1, depthOffset = 0;
  bool straightView = true;
  // The eye in model space (a parallel view's above the model box's top centre), the unit direction
  // towards the viewer in model space (a camera's axis), and whether the view is a perspective.
  double eyeModel[3] = {0, 0, 0}, towardsViewer[3] = {0, 0, 1};
  bool perspective = false;
  double sunDir[3] = {0, 0, 1};       // view space
  double sunModelDir[3] = {0, 0, 1};  // model space
  float sunCol[3] = {1, 1, 1}, ambCol[3] = {0, 0, 0}, hazeCol[3] = {0, 0, 0};
  // The model's lamps in model space (camera lights go with the eye: their place and direction are
  // the eye's at each sample).
  std::vector<RenderLamp> lamps;
  // Shading records: 0 zeroed, 1..n the model's materials.
  std::vector<ShadeRec> shadeRecs;
  // The counting pass.
  std::vector<EdgeBucket> buckets;
  bool bucketsMade = false;
  int32_t firstEdgeRow = 0, lastEdgeRow = -1;
  int32_t maxActiveEdges = 0, maxActivePolys = 0;
  int32_t visibleEdges = 0;
  // The scan polygons, ordered by first row, and their edges.
  std::vector<ScanPgon> pgons;
  std::vector<ScanSeg> segs;
  std::vector<PolyTexFrame> texFrames;  // the frames of the polygons' own textures
  bool arraysMade = false;
  // Statistics of the last pass.
  int32_t peakLayers = 0, peakActivePolys = 0;
  int32_t skippedPgons = 0;  // polygons with edges outside their body, reported once
};
RenderEngine& Engine();
// The eye of the current view in model space, the direction towards the viewer, and the depth
// scale and offset of the haze distance from the model box (a model point at distance d from the
// eye lies at haze distance d / depthScale - depthOffset, at least 0).
void RenderEyeInModel();

// The grid for a width x height picture, rendering pixel rows firstPixelRow..lastPixelRow and
// columns firstCol..lastCol (from 1), bands of band rows in a direct scan, the colour cache run per
// pixel and the oversample factor; the pixel mapping for the grid; the panorama's turn cleared.
void SetRenderGrid(int32_t width, int32_t height, int32_t firstPixelRow, int32_t lastPixelRow, int32_t band,
                   int32_t firstCol, int32_t lastCol, int32_t cacheRunPerPixel, int32_t oversample);
// The shading record of the model's material (1-based) as the engine's set-up builds it.
ShadeRec MaterialShadeRec(int16_t material);
// Shading records of the model's materials, the camera, the sun and the light colours, the option
// switches of the render settings. A negative status is passed through; no materials: -1111.
int16_t PrepareCamera(int16_t status);
// The counting pass with buckets and the scan polygons, the peaks and the working arrays. -1111 on
// a failure (reported).
int16_t PrepareScene(int16_t status);
// The counting pass over the window firstScan..lastScan: starts, ends, polyStarts and polyEnds hold
// scanCount + 1 counts each. With build the edge buckets (unless directScan), the first and last edge
// rows and the scan polygons are made. -1111 when interrupted or out of memory.
int16_t CountSceneEdges(bool build, std::vector<int32_t>& starts, std::vector<int32_t>& ends,
                        std::vector<int32_t>& polyStarts, std::vector<int32_t>& polyEnds);
// The peaks of active edges and polygons from the counts (over a window of scanBand rows when the
// band is above 1 or the scan is direct).
void PeakCounts(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                const std::vector<int32_t>& polyStarts, const std::vector<int32_t>& polyEnds);
// An edge into the bucket of its first row: rows scanCount and scanCount + 1 are ignored, other rows
// outside the grid give -1111.
int16_t AddToBucket(int32_t row, int32_t body, int32_t edge);
void FreeSceneArrays();
void FreeEdgeBuckets();
void FreeShadeRecs();
int16_t EndScene(int16_t status);
namespace render_scene {
// The vertex normals of every smooth body of the current arrays (current) or the primary ones, in
// model space or (project) turned into the view's space, into the model's render arrays: one
// record per body naming its normals (first..last, or none). Progress phase 51. Answers the bytes
// they take (normals x 24 + bodies x 8 + 8); status message 67 once when some body failed, -1111
// when the render arrays cannot be made.
int64_t CalcVertexNormals(bool current, bool project);
// The render arrays released (nothing when none were made).
void FreeVertexNormals();
}  // namespace render_scene
// The bytes a run needs for its working arrays (from the peaks of the last counting pass).
int64_t EstimateRenderMemory(int32_t width, int32_t oversample, bool smooth, bool textures);
// The memory the render settings dialog shows: the counting pass for a picture of those values
// without building. -1111 without a body.
int64_t EstimateRenderNeeds(int32_t width, int32_t height, int32_t firstRow, int32_t lastRow, int32_t bandLines,
                            int32_t colourCacheRun, int32_t oversample, bool shadows, bool smooth, bool textures,
                            int32_t* peakEdges, int32_t* peakPolys);
