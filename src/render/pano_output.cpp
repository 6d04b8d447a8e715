/*
 * Writes the rendered panorama strip to a file and ends the render run. WritePanoramaOutput takes
 * the strip from the render state and the angle from the current view, and WriteAddOnOutput picks
 * the strip movie or the upright picture by mode. After a successful write both writers hand the
 * file to the add-on's finish call. The add-on calls sit in one file-wide table, so
 * SetPanoAddOnCalls has to come before an output that should use them.
 */
#include "render/pano_output.h"

#include <algorithm>
#include <cmath>

#include "M/store/env_record.h"
#include "base/cursors.h"
#include "base/report_lines.h"
#include "base/sounds.h"
#include "base/temp_names.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "platform/toolbox/memory.h"
#include "render/engine/render_pano.h"
#include "render/movie_writers.h"
#include "render/render_output.h"
#include "windows/image_worlds.h"

namespace {

constexpr int16_t kPanoOutFail = -1111;
constexpr int16_t kPanoOSErrItem = 4;
constexpr int16_t kPanoDoneSound = 6;

PanoAddOnCalls gPanoCalls{};

}  // namespace

// The table is copied, so the caller's struct need not outlive the call; the writers test its
// entries for null.
void SetPanoAddOnCalls(const PanoAddOnCalls* calls) { gPanoCalls = calls != nullptr ? *calls : PanoAddOnCalls{}; }

// Truncated, not rounded: a panorama with projDist 0.05 has the tangent 0.035 / 0.05 = 0.7, or
// 34.99 degrees, and gives 34. A projDist near zero gives 0 instead of a division by it.
int16_t PanoHalfAngle() {
  const ViewProj* p = CurViewProj();
  if (p == nullptr) return 0;
  const double tangent = p->kind == kProjPano
                             ? (std::fabs(p->b2.lens.projDist) > 1e-12 ? 0.035 / p->b2.lens.projDist : 0)
                             : p->b2.lens.tangent;
  const double a = std::atan(tangent) * 57.29577951308232;
  return std::isfinite(a) ? static_cast<int16_t>(std::trunc(a)) : 0;
}

int16_t WritePanoramaOutput(int16_t mode, const PanoOutputArgs& args, int16_t resultIn) {
  if (resultIn < 0) return resultIn;
  tb::PixMapHandle strip = RenderOut().renderBand;
  if (strip == nullptr) return kPanoOutFail;
  return WriteAddOnOutput(mode, strip, args, PanoHalfAngle());
}

// The two interruptible calls must stay paired, so no mode returns early. In mode 1 an out value
// without a file still runs the region calls and coding, but compresses no movie.
int16_t WriteAddOnOutput(int16_t mode, tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle) {
  BeginInterruptible(false);
  int16_t result = 0;
  if (mode == 1) {
    if (args.file != 0 || args.out != nullptr) result = WriteStripMovie(strip, args, angle);
  } else if (mode == 2) {
    if (args.out != nullptr) *args.out = 0;
    if (args.file != 0) result = WriteAddOnPicture(strip, args, angle);
  }
  EndInterruptible(false);
  return result;
}

std::vector<RegionRect> PanoLinkRegions(const HotLinkEntry* links, int32_t count, int16_t width, int16_t height) {
  std::vector<RegionRect> out;
  if (links == nullptr || width < 4 || height < 4) return out;
  // Half of 15 degrees is 1/48 of the turn. With 2400 rows half is 50, and a link at 90 degrees
  // lies at row 1200 + 600 = 1800, so its region is rows 1750 to 1850. Stretches past either end
  // are cut there, not wrapped round.
  const int32_t half = std::max(height / 48, 2);
  for (int32_t i = 0; i < count && i < kMaxRegionRects; ++i) {
    const double d = links[i].direction;
    if (!std::isfinite(d)) continue;
    const int32_t row = static_cast<int32_t>(std::lround(height / 2.0 + d / 360.0 * height));
    RegionRect r{};
    r.top = static_cast<int16_t>(std::clamp(row - half, 0, static_cast<int32_t>(height)));
    r.bottom = static_cast<int16_t>(std::clamp(row + half, 0, static_cast<int32_t>(height)));
    r.left = static_cast<int16_t>(width * 3 / 8);
    r.right = static_cast<int16_t>(width * 5 / 8);
    r.code = static_cast<int16_t>(links[i].to & 0xFF);
    if (r.bottom > r.top) out.push_back(r);
  }
  return out;
}

int16_t WriteStripMovie(tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle) {
  if (args.out != nullptr) *args.out = 0;
  if (strip == nullptr || args.frameCount < 1) return kPanoOutFail;
  // Integer division: 2400 rows in 24 frames make 100 each, and so do 2410 rows, whose last 10
  // then fall outside the frames.
  const int16_t frameHeight = static_cast<int16_t>(args.height / args.frameCount);
  if (frameHeight < 1 || args.width < 1) return kPanoOutFail;
  const tb::Rect frame{0, 0, frameHeight, args.width};
  int16_t count = 0;
  RegionRect* regions = nullptr;
  if (gPanoCalls.regions != nullptr) {
    if (gPanoCalls.regions(args.linkCount, args.links, args.fvalue, args.node, args.width, args.height, &count,
                           &regions) < 0) {
      return kPanoOutFail;
    }
    // What the add-on returns is checked: a count outside 0..32767 or regions without a block
    // give no regions.
    if (count < 0 || regions == nullptr) count = 0;
  }
  // Without an add-on the hot links mark the regions.
  std::vector<RegionRect> own;
  if (gPanoCalls.regions == nullptr) {
    own = PanoLinkRegions(args.links, args.linkCount, args.width, args.height);
    count = static_cast<int16_t>(own.size());
  }
  // The same array is snapped, coded and passed to finish. It points into the add-on's block or
  // into own, so neither may be freed before finish has returned.
  RegionRect* coded = gPanoCalls.regions != nullptr ? regions : own.data();
  const auto release = [&] {
    if (regions != nullptr) tb::DisposePtr(reinterpret_cast<tb::Ptr>(regions));
    regions = nullptr;
  };
  tb::Handle data = nullptr, table = nullptr;
  int16_t tracks = 1;
  if (count > 0) {
    SnapRegionRects(coded, count, args.width, args.height);
    if (EncodeRegionTrack(args.width, args.height, args.frameCount, count, coded, &data, &table) != 0) {
      release();
      return kPanoOutFail;
    }
    tracks = 2;
  }
  int16_t result = 0;
  if (args.file != 0) {
    result = CompressStripMovie(args.file, strip, data != nullptr ? *data : nullptr,
                                data != nullptr ? static_cast<int32_t>(tb::GetHandleSize(data)) : 0,
                                table != nullptr ? reinterpret_cast<const int32_t*>(*table) : nullptr, &frame,
                                frameHeight, args.frameCount);
    if (result != 0) {
      ReportOSError(kPanoOSErrItem, result);
    } else if (gPanoCalls.finish != nullptr) {
      // Runs once the movie is written without error. An error from it becomes the result although
      // the movie data is already in the file.
      result = gPanoCalls.finish(args.file, args.name, tracks, args.width, args.height, args.value, args.frameCount,
                                 args.viewWidth, args.viewHeight, angle, count, coded);
      if (result != 0) {
        Beep(1);
        ReportOSError(kPanoOSErrItem, result);
      }
    }
  }
  if (data != nullptr) tb::DisposeHandle(data);
  if (table != nullptr) tb::DisposeHandle(table);
  release();
  return result;
}

// NewRotatedPixMap gets w and h by address, and the rectangle is built from them afterwards, so it
// follows the turned size. The caller owns the picture returned; the turned copy is freed on
// success and failure alike.
tb::PicHandle UprightPanoramaPicture(tb::PixMapHandle strip, int16_t width, int16_t height) {
  if (strip == nullptr) return nullptr;
  int16_t w = width, h = height;
  tb::PixMapHandle turned = nullptr;
  if (NewRotatedPixMap(&w, &h, strip, &turned) != 0 || turned == nullptr) return nullptr;
  const tb::Rect all{0, 0, h, w};
  tb::PicHandle picture = nullptr;
  if (PixelsToDIB(turned, &all, &picture, nullptr, 32) != 0) picture = nullptr;
  DisposePixMap32(turned);
  return picture;
}

int16_t WriteAddOnPicture(tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle) {
  tb::PicHandle picture = UprightPanoramaPicture(strip, args.width, args.height);
  if (picture == nullptr) return kPanoOutFail;
  // Kind '5' is the JPEG slot of the picture file table. The picture can be freed right after the
  // write, since finish works from the file reference.
  int16_t result = WritePictFile(args.file, '5', nullptr, reinterpret_cast<tb::Handle>(picture));
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(picture));
  if (result == 0 && gPanoCalls.finish != nullptr) {
    result = gPanoCalls.finish(args.file, args.name, 0, args.width, args.height, args.value, args.frameCount,
                               args.viewWidth, args.viewHeight, angle, 0, nullptr);
    if (result != 0) {
      Beep(1);
      ReportOSError(kPanoOSErrItem, result);
    }
  }
  return result;
}

// A failed display replaces whatever result came in, -2222 included. The flag is put back and the
// sound played on every outcome.
int16_t EndPanoramaRender(int16_t width, int16_t height, int16_t result) {
  tb::PixMapHandle band = RenderOut().renderBand;
  if (band != nullptr && ShowRenderPicture(width, height, band) < 0) result = kPanoOutFail;
  if (result < 0 && result != -2222) ShowRenderWindow();
  SetRenderAuxFlag(PanoSavedAuxFlag());
  PlaySnd(kPanoDoneSound);
  return result;
}
