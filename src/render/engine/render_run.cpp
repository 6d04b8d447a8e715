#include "render/engine/render_run.h"

#include <algorithm>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "render/engine/render_scan.h"
#include "render/engine/render_scene.h"
#include "render/engine/render_textures.h"
#include "render/engine/shadows.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "render/render_report.h"

namespace {

constexpr int16_t kRunFail = -1111;
constexpr int16_t kRunBreak = -2222;
constexpr int16_t kRenderPhase = 13;
constexpr int16_t kRenderSteps = 5;
constexpr int32_t kRunProgressDelay = 60;
constexpr int16_t kNormalsFailedMsg = 68;
constexpr int16_t kTextureErrList = 7, kTextureErrCode = 110;

// The model's textures hold their pixels for the frames of a series.
bool gTexturesLoaded = false;
// Texture 1 holds the background picture's pixels for the frames of a series.
bool gBkgLoaded = false;

// The settings ask for the background picture's texels (its option bit and a picture chosen).
bool BkgTexelsWanted() {
  const RenderSettings& r = CurEnv3D()->render;
  return (r.bkgFlags & 0x1) != 0 && r.bkgPict > 0;
}

// The model holds a polygon with view data to render.
bool HasPolygons() { return GetCurPgonNum() > 0 && m3d::GetUPgonNum() > 0 && m3d::GetUBodyNum() > 0; }

}  // namespace

int16_t FinishRenderPass(int16_t status) {
  const int16_t result = EndScene(status);
  FreeShadeRecs();
  render_scene::FreeVertexNormals();
  return result;
}

namespace {

// The textures' pixels released after a series' last frame, or when a frame fails; the result.
int16_t EndFrameTextures(int16_t frame, int16_t lastFrame, int16_t result) {
  if ((gTexturesLoaded || gBkgLoaded) && (frame == lastFrame || result < 0)) {
    ReleaseTextures();
    gTexturesLoaded = gBkgLoaded = false;
  }
  return result;
}

}  // namespace

int16_t RenderPicture(int16_t frame, int16_t firstFrame, int16_t lastFrame) {
  if (m3d::TestModelFlags(m3d::kModelProjFailed) && GetCurPgonNum() > 0) {
    return EndFrameTextures(frame, lastFrame, kRunFail);
  }
  const RenderSettings& s = CurEnv3D()->render;
  const int16_t width = std::max<int16_t>(s.picWidth, 1), height = std::max<int16_t>(s.picHeight, 1);
  const int32_t start = GetTime();
  const bool series = firstFrame != lastFrame;
  RenderEngine& e = Engine();
  e.directScan = s.scanMode == 2 || s.scanMode == 4;
  e.regionStart = s.scanMode == 3 || s.scanMode == 4;
  // Rows and columns of the run (pixels from 1): the region's in a region scan, else the picture's.
  const int16_t firstRow = e.regionStart ? std::clamp<int16_t>(s.firstRow, 1, height) : 1;
  const int16_t lastRow = e.regionStart ? std::clamp<int16_t>(s.lastRow, firstRow, height) : height;
  const int16_t firstCol = e.regionStart ? std::clamp<int16_t>(s.firstCol, 1, width) : 1;
  const int16_t lastCol = e.regionStart ? std::clamp<int16_t>(s.lastCol, firstCol, width) : width;
  if (frame == firstFrame) ReportRenderStart(width, height, firstRow, lastRow, frame, lastFrame, series);
  InitRenderPassFlags();
  bool plain = true;
  uint16_t plainColour[3] = {};
  double a = 0, b = 0, c = 0;
  CalcRenderMapping(&plain, plainColour, &a, &b, &c, width, height);
  if (!HasPolygons()) {
    int32_t out = 0;
    const int16_t shown = RenderEmptyPicture(plain, plainColour, a, b, c, width, height, &out);
    if (frame == lastFrame) ReportSeparator();
    return EndFrameTextures(frame, lastFrame, shown);
  }
  // The lamps' shadows count with the lamps on.
  const int16_t lights =
      (s.lightFlags & 0x4) != 0 ? static_cast<int16_t>(std::min<int32_t>(m3d::GetLGHTNum(), INT16_MAX)) : 0;
  const bool shadowPass = RenderOut().shadowViewPass != 0;
  const bool started = !LongOpIsShown();
  if (started) {
    LongOpStart(kRenderPhase, kRenderSteps + (shadowPass ? 2 + CountShadowPasses(false, 0, lights) : 0),
                kRunProgressDelay);
  }
  int16_t result = 0;
  // The shadow volumes the picture needs, before the picture output opens.
  if (shadowPass && CalcShadows(lights, false, nullptr) < 0) {
    if (frame == lastFrame) ReportSeparator();
    if (started) LongOpStop();
    return EndFrameTextures(frame, lastFrame, kRunFail);
  }
  const int16_t band = e.directScan ? std::max<int16_t>(s.bandLines, 1) : 1;
  result = NewSampleAccum(width - 1, result);
  ResetRowRect(width);
  int32_t opened = 0;
  if (result == 0) OpenRenderPicture(plain, plainColour, a, b, c, width, height, &opened);
  if (opened < 0) result = kRunFail;
  result = PrepareCamera(result);
  // The textures' pixels, once for a series (its first frame); a texture that cannot be read is
  // reported and the run goes on without textures.
  if (result == 0 && e.textureOn && (frame == firstFrame || !gTexturesLoaded)) {
    if (LoadRenderTextures(false, false) < 0) {
      ReportError(kTextureErrList, kTextureErrCode);
      gTexturesLoaded = false;
    } else {
      gTexturesLoaded = true;
    }
  }
  if (!gTexturesLoaded) e.textureOn = false;
  // The background picture as texture 1 at the picture size, once for a series. One that cannot be
  // drawn was reported when the output opened; the samples then mix in no texel.
  if (result == 0 && BkgTexelsWanted() && (frame == firstFrame || !gBkgLoaded)) {
    gBkgLoaded = LoadRenderTextures(true, true) > 0;
  }
  e.bkgTexels = gBkgLoaded && BkgTexelsWanted();
  SetRenderGrid(width, height, firstRow, lastRow, band, firstCol, lastCol, s.colourCacheRun, s.oversample);
  // The smooth bodies' vertex normals come before the scene's polygons, which take theirs from them.
  if (e.smoothOn && result == 0) {
    if (render_scene::CalcVertexNormals(true, false) < 0) {
      ReportMsgInd(kNormalsFailedMsg);
      result = kRunFail;
    }
  } else {
    LongOpSkip(1);
  }
  result = PrepareScene(result);
  const int64_t estimated = EstimateRenderMemory(width, s.oversample, e.smoothOn, e.textureOn);
  RenderScanFigures figures;
  figures.secondaryPolygons = static_cast<int32_t>(e.pgons.size());
  figures.peakActivePolygons = e.maxActivePolys;
  figures.scanLimit = e.lastScan;
  figures.lastScanRow = std::min(e.lastScan, e.lastEdgeRow);
  SetRenderScanFigures(figures);
  const int32_t reported = ReportRenderEnd(start, "", true);
  int32_t lastRowDone = -1;
  if (result == 0) result = RenderScanlines(false, &lastRowDone, result);
  result = FinishRenderPass(result);
  DisposeSampleAccum();
  const bool interrupted = result == kRunBreak;
  tb::PixMapHandle picture = TakeRenderPicture(result);
  if (picture != nullptr && ShowRenderPicture(width, height, picture) < 0) result = kRunFail;
  if (picture == nullptr && result == 0) result = kRunFail;
  ReportRenderStats(start, interrupted, lastRowDone, reported, reported, static_cast<int32_t>(estimated),
                    opened > 0 ? opened : 0, 0, 0, 0);
  if (result < 0 && !interrupted) ShowRenderWindow();
  if (frame == lastFrame || result < 0) ReportSeparator();
  if (started) LongOpStop();
  return EndFrameTextures(frame, lastFrame, result);
}
