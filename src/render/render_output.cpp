/*
 * Holds the picture being rendered as a band of rows in memory, with the whole picture in a
 * temporary image file behind it, or wholly in memory when auxFlag is set. Opening fills the file
 * with the background and loads the first band; the renderer then ends its rows in order through
 * EndSampleRow or EndSampleRows, which copy each written row to the window and page the band at
 * its last row. ShowRenderResult writes what is left, maps the picture and shows it. gOut carries
 * the band, the file reference and the row counters between these calls, so they must run in that
 * order.
 */
#include "render/render_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "geom/sky_view.h"
#include "geom/view_projections.h"
#include "plandraw/pixmap32.h"
#include "plandraw/pixmap_rotate.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/intl.h"
#include "M/store/model_textures.h"
#include "render/engine/render_grid.h"
#include "render/engine/shadows.h"
#include "render/picture_files.h"
#include "render/render_image.h"
#include "render/render_pixels.h"
#include "windows/color_palettes.h"
#include "windows/image_worlds.h"
#include "windows/model_windows.h"
#include "windows/view3d_state.h"
#include "windows/window_list.h"

namespace {

// The one state of the current output. It owns the band and the image file's reference; code that
// disposes either through another pointer must clear the field here as well.
RenderOutState gOut;

constexpr int32_t kOneMB = 1048576;
constexpr int32_t kThreeMB = 3145728;
constexpr int32_t kBandBytesSmall = 131072;
constexpr int16_t kImageFileFailedMsg = 53;
constexpr int16_t kBkgPictFailedMsg = 60;
constexpr int16_t kPictWindowClass = 4;
// A quarter turn: a lying panorama strip's background turned from upright.
constexpr double kQuarterTurn = 1.5707963267948966;

const RenderSettings& Settings() { return CurEnv3D()->render; }

// The two top bits of a pixel map's rowBytes are flags, not length, so they are masked off before
// any address is worked out.
int32_t BandRowBytes(tb::PixMapHandle band) { return (*band)->rowBytes & 0x3fff; }

tb::RGBColor ToRGB(const uint16_t c[3]) { return tb::RGBColor{c[0], c[1], c[2]}; }

// On success the file is left open just behind the header and the caller must close it; on failure
// it is closed already.
int16_t OpenImage(int16_t permission, RenderImageHeader* h) {
  if (gOut.imageRef == 0) return -1111;
  int16_t err = OpenFileRef(gOut.imageRef, permission);
  if (err != 0) {
    GetFileRefErr(gOut.imageRef, true);
    return err;
  }
  err = SetFileRefPos(gOut.imageRef, 0);
  if (err == 0) err = ReadFileRef(gOut.imageRef, kRenderImageHeaderSize, h);
  if (err != 0) {
    CloseFileRef(gOut.imageRef);
    GetFileRefErr(gOut.imageRef, true);
  }
  return err;
}

}  // namespace

RenderOutState& RenderOut() { return gOut; }

// Readers size buffers and seek by these fields, so each is checked against the others: a row is
// exactly width * 4 bytes (2560 for 640 pixels), the row counts lie within the height, and the
// file is long enough for every row. A file cut short fails here rather than in the middle of a
// read.
bool IsRenderImageHeaderSound(const RenderImageHeader& h, int64_t fileLength) {
  if (h.version != kRenderImageVersion || h.width < 1 || h.height < 1) return false;
  if (int32_t{h.rowBytes} != int32_t{h.width} * 4) return false;
  if (h.bandRows < 0 || h.bandRows > h.height || h.completed < 0 || h.completed > h.height) return false;
  return fileLength >= kRenderImageHeaderSize + int64_t{h.height} * h.rowBytes;
}

// With auxFlag set the answer is the full height, or 0 unless twice the picture's bytes are free.
// Otherwise the band follows free memory: for 640 pixels (2560 bytes a row) it is 409 rows above 3
// MB free, 51 rows between 1 and 3 MB, and 2 rows at 1 MB or less. The clamp keeps at least one
// row for very wide pictures and no more rows than the picture has.
int16_t BandRows(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  const int64_t freeBytes = tb::FreeMem();
  const int64_t rowBytes = int64_t{width} * 4;
  if (Settings().auxFlag != 0) return int64_t{height} * rowBytes * 2 < freeBytes ? static_cast<int16_t>(height) : 0;
  int64_t rows = 0;
  if (freeBytes > kThreeMB) rows = kOneMB / rowBytes;
  else if (freeBytes <= kOneMB) rows = 2;
  else rows = kBandBytesSmall / rowBytes;
  return static_cast<int16_t>(std::clamp<int64_t>(rows, 1, height));
}

// The band's bounds are moved down to top, so a row number in its bounds is a row number of the
// picture. CopyBandToWindow and PageBand rely on this.
tb::PixMapHandle NewRenderBand(int16_t width, int16_t rows, int16_t top, int16_t resolution) {
  if (width < 1 || rows < 1 || width > kMaxPixMap32Width) return nullptr;
  tb::PixMapHandle band = NewPixMap32(width, rows, static_cast<int16_t>(width * 4), resolution);
  if (band == nullptr) return nullptr;
  (*band)->bounds.top = top;
  (*band)->bounds.bottom = static_cast<int16_t>(top + rows);
  return band;
}

void DisposeRenderBand() {
  if (gOut.renderBand != nullptr) DisposePixMap32(gOut.renderBand);
  gOut.renderBand = nullptr;
}

// ---- The image file ----

namespace {

// The image file made afresh with its header (no completed rows); the rows are written after it.
int16_t CreateImageFile(int16_t width, int16_t bandRows, int16_t height, int16_t exposure) {
  // Row bytes are stored in 16 bits and file positions are passed as 32, which sets both limits:
  // 8191 pixels (32764 bytes) still fit a row, 8192 (32768) do not.
  const int64_t rowBytes = int64_t{width} * 4;
  if (width < 1 || height < 1 || rowBytes > 0x7fff || kRenderImageHeaderSize + int64_t{height} * rowBytes > INT32_MAX) {
    return -1111;
  }
  if (gOut.imageRef != 0) FreeFileRef(&gOut.imageRef);
  gOut.imageRef = 0;
  int16_t ref = 0;
  int16_t err = CreateTempFileRef(GetScratchRef(0), kRenderImageItem, &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdWrPerm);
  if (err != 0) {
    if (ref != 0) {
      GetFileRefErr(ref, true);
      FreeFileRef(&ref);
    }
    return err;
  }
  RenderImageHeader h{};
  h.version = kRenderImageVersion;
  h.width = width;
  h.height = height;
  h.bandRows = bandRows;
  h.completed = 0;
  h.rowBytes = static_cast<int16_t>(rowBytes);
  h.exposure = exposure;
  // The exposure and the clip colour travel in the header, so the file can be tone-mapped later
  // even when the settings have changed.
  std::memcpy(h.clip, Settings().outRec, sizeof h.clip);
  err = WriteFileRef(ref, kRenderImageHeaderSize, &h);
  const int16_t closeErr = CloseFileRef(ref);
  if (err == 0) err = closeErr;
  if (err != 0) {
    GetFileRefErr(ref, true);
    DeleteFileRef(&ref);
    return err;
  }
  // The reference is kept only once the header is written and the file closed without error, so
  // gOut.imageRef never names a half-made file from this call.
  gOut.imageRef = ref;
  return 0;
}

}  // namespace

// The map's first row in memory goes to firstRow of the file; the bounds give only the number of
// rows, not their place. OpenRenderBands can therefore write a band whose bounds still start at 0.
int16_t WriteImageRows(int32_t firstRow, int32_t rows, tb::PixMapHandle map) {
  RenderImageHeader h{};
  if (map == nullptr || (*map)->baseAddr == nullptr) return -1111;
  int16_t err = OpenImage(tb::fsRdWrPerm, &h);
  if (err != 0) return err;
  const int32_t mapRowBytes = BandRowBytes(map);
  const int32_t mapRows = (*map)->bounds.bottom - (*map)->bounds.top;
  if (firstRow < 0 || rows < 0 || firstRow + rows > h.height || rows > mapRows || mapRowBytes < h.rowBytes) err = -1111;
  if (err == 0) err = SetFileRefPos(gOut.imageRef, static_cast<int32_t>(kRenderImageHeaderSize + int64_t{firstRow} * h.rowBytes));
  const uint8_t* base = reinterpret_cast<const uint8_t*>((*map)->baseAddr);
  // Only the file's row length is written from each map row, so padding at the end of a map's rows
  // does not reach the file.
  for (int32_t y = 0; err == 0 && y < rows; ++y) err = WriteFileRef(gOut.imageRef, h.rowBytes, base + int64_t{y} * mapRowBytes);
  const int16_t closeErr = CloseFileRef(gOut.imageRef);
  if (err == 0) err = closeErr;
  if (err != 0) GetFileRefErr(gOut.imageRef, true);
  return err;
}

int16_t CreateRenderImage(int16_t width, int16_t bandRows, int16_t height, int16_t exposure, tb::PixMapHandle map) {
  // The map is checked before CreateImageFile, because that call gives up the previous image
  // file's reference.
  const bool sound = map != nullptr && (*map)->baseAddr != nullptr && BandRowBytes(map) >= int32_t{width} * 4 &&
                     (*map)->bounds.bottom - (*map)->bounds.top >= height;
  int16_t err = sound ? CreateImageFile(width, bandRows, height, exposure) : -1111;
  if (err == 0) err = WriteImageRows(0, height, map);
  if (err != 0) {
    DeleteRenderImage();
    return ReportMsgInd(kImageFileFailedMsg);
  }
  return 0;
}

void DeleteRenderImage() {
  if (gOut.imageRef != 0) DeleteFileRef(&gOut.imageRef);
  gOut.imageRef = 0;
}

// Gives up the reference but leaves the file on disk, where FindRenderImageRef finds it again by
// name; DeleteRenderImage removes the file itself. With auxFlag set the reference is kept.
void FreeRenderImageRef() {
  if (Settings().auxFlag != 0 || gOut.imageRef == 0) return;
  FreeFileRef(&gOut.imageRef);
  gOut.imageRef = 0;
}

// The name comes from the string list of temporary names. An empty entry gives -1111 and leaves
// *ref at 0; a reference that MakeFileRef fails on is freed here, so the caller owns one only when
// the result is 0.
int16_t FindRenderImageRef(int16_t* ref) {
  *ref = 0;
  tb::Str255 p;
  tb::GetIndString(p, kTempNameList, kRenderImageItem);
  char name[64] = "";
  tb::CopyPascalStringToC(p, name);
  if (name[0] == 0) return -1111;
  const int16_t err = MakeFileRef(GetScratchRef(0), name, ref);
  if (err != 0) FreeFileRef(ref);
  return err;
}

// Writes the band's rows to the file, records how many rows are complete and loads the next rows
// into the same memory. For 100 rows in bands of 40, reset loads rows 0-39; the next call writes
// them and loads 40-79, the next writes those and loads 80-99, and the last writes these 20 and
// loads nothing. The band's bounds are not moved here: the caller must do that, or the next call
// works from the old place.
int16_t PageBand(bool reset, bool noRead) {
  tb::PixMapHandle band = gOut.renderBand;
  if (band == nullptr) return -1111;
  RenderImageHeader h{};
  int16_t err = OpenImage(tb::fsRdWrPerm, &h);
  if (err != 0) return err;
  const int32_t rowBytes = BandRowBytes(band);
  const int32_t height = std::clamp<int32_t>(h.height, 0, gOut.height > 0 ? gOut.height : h.height);
  const tb::Rect b = (*band)->bounds;
  const int32_t bandRows = b.bottom - b.top;
  // The next band starts where this one's bounds end, cut to the height. In the last band this
  // also cuts the number of rows written, so nothing goes past the picture's end.
  const int32_t newTop = reset ? 0 : std::min<int32_t>(b.bottom, height);
  const int32_t newBottom = std::min(newTop + bandRows, height);
  uint8_t* base = reinterpret_cast<uint8_t*>((*band)->baseAddr);
  const int32_t completed = std::clamp<int32_t>(h.completed, 0, height);
  // The rows go behind the completed ones, so completed must equal the band's top at this moment.
  // A band nothing was rendered into is not written, as the file already holds the same
  // background.
  if (!reset && gOut.bandDirty != 0 && newTop > b.top) {
    err = SetFileRefPos(gOut.imageRef, static_cast<int32_t>(kRenderImageHeaderSize + int64_t{completed} * rowBytes));
    if (err == 0) err = WriteFileRef(gOut.imageRef, static_cast<int32_t>(int64_t{newTop - b.top} * rowBytes), base);
  }
  h.completed = static_cast<int16_t>(newTop);
  // With noRead the band keeps its pixels, for a caller that still needs them or is about to
  // dispose the band.
  if (err == 0 && newTop < newBottom && !noRead) {
    err = SetFileRefPos(gOut.imageRef, static_cast<int32_t>(kRenderImageHeaderSize + int64_t{newTop} * rowBytes));
    if (err == 0) err = ReadFileRef(gOut.imageRef, static_cast<int32_t>(int64_t{newBottom - newTop} * rowBytes), base);
  }
  // The header is written even after a failed transfer. The first error is the one returned: the
  // transfer's, then the header's, then the one from closing.
  int16_t headErr = SetFileRefPos(gOut.imageRef, 0);
  if (headErr == 0) headErr = WriteFileRef(gOut.imageRef, kRenderImageHeaderSize, &h);
  const int16_t closeErr = CloseFileRef(gOut.imageRef);
  // Cleared so that a second call for the same band does not write it again, now behind the rows
  // just counted as complete.
  gOut.bandDirty = 0;
  if (err == 0) err = headErr;
  if (err == 0) err = closeErr;
  if (err != 0) GetFileRefErr(gOut.imageRef, true);
  return err;
}

// ---- Rows ----

void ResetRowRect(int16_t width) { gOut.rowRect = tb::Rect{-1, 0, 0, width}; }

namespace {

// Must run once for every picture row, in order, since rowRect goes down by one each time whether
// or not the row was painted. copyOffset shifts only the rectangle copied to the window, not
// rowRect itself.
int16_t EndPixelRow(int32_t pixelRow, int32_t lastColumn, bool keepBand, int32_t copyOffset) {
  gOut.rowRect.top = static_cast<int16_t>(gOut.rowRect.top + 1);
  gOut.rowRect.bottom = static_cast<int16_t>(gOut.rowRect.bottom + 1);
  // bandWritten speaks for one row and bandDirty for the whole band: the first is cleared at each
  // row, the second stays set until PageBand has dealt with the band.
  if (gOut.bandWritten != 0) {
    gOut.bandWritten = 0;
    gOut.bandDirty = 1;
    if (SampleOversample() > 1) FlushSampleAccum(lastColumn, pixelRow);
    tb::Rect r = gOut.rowRect;
    r.top = static_cast<int16_t>(r.top + copyOffset);
    r.bottom = static_cast<int16_t>(r.bottom + copyOffset);
    CopyBandToWindow(gOut.renderBand, &r);
  }
  int16_t err = 0;
  // nextBandRow is the last row of the current band: 39, 79, 119 for bands of 40. In a picture of
  // 100 rows, row 119 never comes, so the last 20 rows are still unwritten when rendering ends and
  // ShowRenderResult writes them.
  if (pixelRow >= gOut.nextBandRow && gOut.renderBand != nullptr) {
    if (Settings().auxFlag == 0) err = PageBand(false, keepBand);
    // PageBand worked from the old bounds, so they move only after it; from here on the same
    // memory stands for the next rows of the picture. A kept band stays where it is.
    if (!keepBand) {
      tb::Rect& b = (*gOut.renderBand)->bounds;
      b.top = static_cast<int16_t>(b.top + gOut.bandRows);
      b.bottom = static_cast<int16_t>(b.bottom + gOut.bandRows);
    }
    gOut.nextBandRow = static_cast<int16_t>(gOut.nextBandRow + gOut.bandRows);
  }
  return err;
}

}  // namespace

int16_t EndSampleRow(int32_t sampleRow, int32_t lastColumn, bool keepBand) {
  const int32_t o = SampleOversample();
  // A picture row ends with its last sample row. With an oversampling of 3, sample rows 0 and 1
  // return at once, row 2 ends picture row 0 and row 5 ends picture row 1.
  if (o > 1 && (sampleRow + 1) % o != 0) return 0;
  return EndPixelRow(sampleRow / o, lastColumn, keepBand, 0);
}

int16_t EndSampleRows(int32_t sampleRow, int32_t lastColumn, int32_t extraRows, bool keepBand) {
  const int32_t o = SampleOversample();
  const int32_t s = sampleRow + extraRows;
  if (o > 1 && (s + 1) % o != 0) return 0;
  // The extra sample rows are turned into picture rows for the copy: with an oversampling of 2, 4
  // extra rows shift the copied rectangle by 2.
  return EndPixelRow(s / o, lastColumn, keepBand, o > 1 ? extraRows / o : extraRows);
}

// ---- The window ----

int16_t InitRenderPassFlags() {
  // The shadows must be computed when they are asked for and a set asked for is not done.
  const RenderSettings& r = Settings();
  // Light flag 0x2 asks for the sun's shadows and 0x8 for the lamps'. The pass is wanted only with
  // shadowOn set, at least one of the two asked for, and ShadowsDone denying that the asked ones
  // are ready.
  const bool sun = (r.lightFlags & 0x2) != 0, lamps = (r.lightFlags & 0x8) != 0;
  gOut.shadowViewPass = r.shadowOn != 0 && (sun || lamps) && !ShadowsDone(sun, lamps) ? 1 : 0;
  gOut.renderBand = nullptr;
  return 0;
}

int16_t OpenRenderWindow(int16_t width, int16_t height) {
  tb::WindowPtr front = tb::FrontWindow();
  // The palette is reset only when no picture window is in front, so one that is showing a picture
  // keeps its colours.
  if (front == nullptr || GetWinClass(GetWinKind(front)) != kPictWindowClass) ResetImagePalette();
  gOut.renderWin = OpenPictWin(width, height, "");
  return gOut.renderWin != nullptr ? 0 : -1111;
}

// The rectangle is in picture rows, as the band's bounds are, so the same numbers place it in the
// window once the port's corner is added. Rows outside the band are dropped; a rectangle with none
// inside draws nothing.
void CopyBandToWindow(tb::PixMapHandle band, const tb::Rect* rect) {
  if (band == nullptr || gOut.renderWin == nullptr || rect == nullptr) return;
  const tb::Rect b = (*band)->bounds;
  // Only the rows the band holds.
  tb::Rect src = *rect;
  src.top = std::max(src.top, b.top);
  src.bottom = std::min(src.bottom, b.bottom);
  if (src.top >= src.bottom) return;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(gOut.renderWin);
  // CopyBits tints its result with the port's foreground and background colours, so these are set
  // to black and white before the copy.
  SetBlackOnWhite();
  const tb::Rect& port = gOut.renderWin->portRect;
  tb::Rect dst{static_cast<int16_t>(port.top + src.top), static_cast<int16_t>(port.left + src.left),
               static_cast<int16_t>(port.top + src.bottom), static_cast<int16_t>(port.left + src.right)};
  tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*band), tb::GetPortBitMapForCopyBits(gOut.renderWin), &src, &dst, tb::srcCopy,
               nullptr);
  tb::SetPort(old);
}

void ShowRenderBand(int16_t width, int16_t height, tb::PixMapHandle band) {
  if (band == nullptr || gOut.renderWin == nullptr) return;
  const tb::Rect b = (*band)->bounds;
  const tb::Rect r{b.top, 0, static_cast<int16_t>(std::min<int32_t>(b.top + height, b.bottom)), width};
  CopyBandToWindow(band, &r);
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(gOut.renderWin);
  // The whole picture's area is marked valid, not just this band's, so that the window gets no
  // update event for rows drawn earlier.
  const tb::Rect valid{0, 0, height, width};
  tb::ValidRect(&valid);
  tb::SetPort(old);
}

void ShowRenderWindow() {
  if (gOut.renderWin != nullptr) tb::ShowWindow(gOut.renderWin);
}

// ---- The background picture ----

int16_t ReadPictureSpec(const tb::FSSpec* spec, tb::PicHandle* picture) {
  *picture = nullptr;
  // SpecToFileRef may leave a reference behind even when it fails, so it is freed on both paths.
  // On success the picture belongs to the caller, who disposes it with KillPicture.
  int16_t ref = 0;
  if (spec == nullptr || SpecToFileRef(spec, &ref) != 0) {
    if (ref != 0) FreeFileRef(&ref);
    return -1111;
  }
  // Kind 0: the reader recognises the kind from the file's first bytes.
  tb::Handle h = nullptr;
  const int16_t err = ReadPictFile(ref, 0, &h);
  FreeFileRef(&ref);
  if (err != 0 || h == nullptr) {
    if (h != nullptr) tb::DisposeHandle(h);
    return -1111;
  }
  *picture = reinterpret_cast<tb::PicHandle>(h);
  return 0;
}

namespace {

// The map's pixels under the rectangle dst (dst's width x height, 4 bytes a pixel; the parts outside
// the map left 0); nothing for a rectangle without area or too large to hold.
void CopyUnderPicture(tb::PixMapHandle target, const tb::Rect& dst, std::vector<uint8_t>* under) {
  under->clear();
  const int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
  if (w < 1 || h < 1 || int64_t{4} * w * h > kMaxPictPixelBytes) return;
  under->assign(static_cast<size_t>(w) * h * 4, 0);
  const tb::Rect b = (*target)->bounds;
  const int32_t rowBytes = (**target).rowBytes & tb::kRowBytesMask;
  const int32_t x0 = std::max<int32_t>(dst.left, b.left), x1 = std::min<int32_t>(dst.right, b.right);
  const int32_t y0 = std::max<int32_t>(dst.top, b.top), y1 = std::min<int32_t>(dst.bottom, b.bottom);
  // Without overlap in columns x1 - x0 would be negative, and as a size for memcpy enormous. Rows
  // need no such test, since the loop simply does not run.
  if (x0 >= x1) return;
  for (int32_t y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>((*target)->baseAddr) + int64_t{y - b.top} * rowBytes;
    // The buffer is addressed from dst's corner and the map from its own. With dst.left -10 and a
    // map starting at 0, copying begins at column 10 of the buffer and column 0 of the map; the
    // first 10 columns stay 0.
    std::memcpy(under->data() + (static_cast<size_t>(y - dst.top) * w + (x0 - dst.left)) * 4,
                row + int64_t{x0 - b.left} * 4, static_cast<size_t>(x1 - x0) * 4);
  }
}

}  // namespace

// Draws into the current port, so the caller must have made the target's world current first;
// target itself is used only to read and mix pixels. A null target, or one that is not 32 bits
// deep, gets the picture without mixing.
int16_t DrawBackgroundPicture(const tb::Rect* rect, tb::PixMapHandle target) {
  const EnvFileRef& f = Settings().bkgPictRef;
  // The name is a Pascal string: its first byte is the length, and 0 means no picture was chosen.
  if (rect == nullptr || f.name[0] == 0 || f.name[0] > 31) return -1111;
  tb::FSSpec spec{};
  if (tb::FSMakeFSSpec(f.volume, f.folderId, f.name, &spec) != tb::noErr) return -1111;
  tb::PicHandle picture = nullptr;
  if (ReadPictureSpec(&spec, &picture) != 0) return -1111;
  tb::Rect frame{};
  if (!tb::GetPictureFrame(picture, &frame)) {
    tb::KillPicture(picture);
    return -1111;
  }
  const double model[4] = {double(frame.left), double(frame.top), double(frame.right), double(frame.bottom)};
  tb::Rect dst = *rect;
  GrowRectToAspect(model, &dst);
  // What lies under the picture's rectangle, for the clear pixels of a picture with an alpha channel.
  std::vector<uint8_t> under;
  const bool mixing = target != nullptr && (*target)->baseAddr != nullptr && (**target).pixelSize == 32;
  // Must come before the drawing, which overwrites these pixels. An empty result (no area, or too
  // large) turns the mixing off and the picture stays as drawn.
  if (mixing) CopyUnderPicture(target, dst, &under);
  const bool drawn = tb::DrawPictureChecked(picture, &dst);
  if (drawn && mixing && !under.empty()) {
    std::vector<uint8_t> alpha;
    if (PictAlphaPlane(picture, dst.right - dst.left, dst.bottom - dst.top, &alpha)) {
      MixPictureOverUnder(target, dst, under, alpha);
    }
  }
  tb::KillPicture(picture);
  return drawn ? 0 : -1111;
}

// Blends the drawn pixels with the saved ones by the picture's alpha. Both buffers cover all of
// dst row by row, one alpha byte and four colour bytes a pixel, and sizes that do not match leave
// the map unchanged.
void MixPictureOverUnder(tb::PixMapHandle target, const tb::Rect& dst, const std::vector<uint8_t>& under,
                         const std::vector<uint8_t>& alpha) {
  const int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
  if (target == nullptr || (*target)->baseAddr == nullptr || w < 1 || h < 1 ||
      alpha.size() != static_cast<size_t>(w) * h || under.size() != alpha.size() * 4) {
    return;
  }
  const tb::Rect b = (*target)->bounds;
  const int32_t rowBytes = (**target).rowBytes & tb::kRowBytesMask;
  const int32_t x0 = std::max<int32_t>(dst.left, b.left), x1 = std::min<int32_t>(dst.right, b.right);
  const int32_t y0 = std::max<int32_t>(dst.top, b.top), y1 = std::min<int32_t>(dst.bottom, b.bottom);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint8_t*>((*target)->baseAddr) + int64_t{y - b.top} * rowBytes;
    const size_t from = static_cast<size_t>(y - dst.top) * w;
    for (int32_t x = x0; x < x1; ++x) {
      const size_t at = from + static_cast<size_t>(x - dst.left);
      const int32_t a = alpha[at];
      // A fully opaque pixel is already right as drawn.
      if (a == 255) continue;
      uint8_t* p = row + int64_t{x - b.left} * 4;
      const uint8_t* u = under.data() + at * 4;
      // Adding 127 before the division rounds to the nearest value: alpha 128 over 200 drawn and
      // 100 below gives (25600 + 12700 + 127) / 255 = 150. Byte 0 of the pixel is the pad byte and
      // is left out.
      for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>((a * p[c] + (255 - a) * u[c] + 127) / 255);
    }
  }
}

int16_t CopyBackgroundTexture(tb::PixMapHandle map) {
  if (map == nullptr || (*map)->baseAddr == nullptr) return -1111;
  int16_t w = 0, h = 0;
  tb::Handle pixels = m3d::GetRtxtPixels(1, &w, &h);
  const tb::Rect b = (*map)->bounds;
  // The pixels are copied one to one without scaling, so the texture must have exactly the map's
  // size; the handle's length is checked too before it is read.
  if (pixels == nullptr || w != b.right - b.left || h != b.bottom - b.top) return -1111;
  if (tb::GetHandleSize(pixels) < int64_t{w} * h * 4) return -1111;
  const int32_t rowBytes = BandRowBytes(map);
  for (int32_t y = 0; y < h; ++y) {
    // The texture's rows follow each other without gaps, while the map's may be padded, so the two
    // sides step by different lengths.
    std::memcpy((*map)->baseAddr + int64_t{y} * rowBytes, *pixels + int64_t{y} * w * 4, static_cast<size_t>(w) * 4);
  }
  return 0;
}

void SetRenderRegion(const double modelRect[4]) {
  RenderSettings& r = CurEnv3D()->render;
  // The grid read next depends on the picture's size, so the mapping is set before CurRenderGrid
  // is called.
  SetRenderPixelMapping(r.picWidth, r.picHeight);
  const RenderGrid& g = CurRenderGrid();
  // Two corners of the model rectangle (xMin, yMin, xMax, yMax) in picture pixels, truncated.
  const double c0 = modelRect[0] * g.xScale + g.xOffset, c1 = modelRect[2] * g.xScale + g.xOffset;
  const double r0 = modelRect[1] * g.yScale + g.yOffset, r1 = modelRect[3] * g.yScale + g.yOffset;
  auto pixel = [](double v, int16_t limit) {
    // Columns and rows count from 1 to the picture's size. For a width of 640, 0.4 becomes 1 and
    // 700.9 becomes 640, so even a rectangle wholly outside gives a valid region at the edge.
    return static_cast<int16_t>(std::clamp<double>(std::trunc(v), 1.0, static_cast<double>(limit)));
  };
  // The smaller corner comes first whatever the sign of the scale, since an axis that runs the
  // other way swaps the two.
  r.firstCol = pixel(std::min(c0, c1), r.picWidth);
  r.lastCol = pixel(std::max(c0, c1), r.picWidth);
  r.firstRow = pixel(std::min(r0, r1), r.picHeight);
  r.lastRow = pixel(std::max(r0, r1), r.picHeight);
}

namespace {

// The background picture drawn into the 32-bit map at the settings' placement rectangle (the map's
// rectangle rect when that is empty), over what the map holds. 0 or -1111.
int16_t DrawPlacedBackground(tb::PixMapHandle image, const tb::Rect& rect) {
  const RenderSettings& r = Settings();
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // Drawing goes to the scratch world, whose map the image must be; the caller's port and device
  // are put back whether or not the picture was drawn.
  tb::GetGWorld(&port, &device);
  SetScratchWorld();
  tb::Rect place{r.bkgPictRect[0], r.bkgPictRect[1], r.bkgPictRect[2], r.bkgPictRect[3]};
  if (place.bottom <= place.top || place.right <= place.left) place = rect;
  const int16_t drawn = DrawBackgroundPicture(&place, image);
  tb::SetGWorld(port, device);
  return drawn;
}

// The background picture of a lying panorama strip (width columns along the height, height rows
// along the turn): drawn upright around the whole turn (a turn long and the strip's height high,
// over the plain colour, in a world of its own: the image's is the one scratch world) and turned on
// its side into the strip as the output turns it back.
bool DrawLyingBackground(tb::PixMapHandle image, int16_t width, int16_t height, const tb::RGBColor& plainRGB) {
  // Rectangles are top, left, bottom, right, so this is width rows high and height columns wide: a
  // strip of 400 x 3000 is drawn as 3000 columns by 400 rows.
  const tb::Rect upright{0, 0, width, height};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &upright, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return false;
  tb::PixMapHandle up = tb::GetGWorldPixMap(world);
  bool drawn = up != nullptr && tb::LockPixels(up);
  if (drawn) {
    FillPixMap32(up, width, &plainRGB);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    drawn = DrawBackgroundPicture(&upright, up) == 0;
    tb::SetGWorld(port, device);
  }
  if (drawn) {
    int32_t w = height, h = width;
    tb::Fixed hOff = 0, vOff = 0;
    RotatedPixSize(&w, &h, kQuarterTurn, &hOff, &vOff);
    // The turned size must be exactly the strip's before anything is written to it, since the
    // strip has no room for a size that differs.
    drawn = w == width && h == height;
    if (drawn) RotatePixMap(up, image, kQuarterTurn, false, &upright, hOff, vOff);
  }
  if (up != nullptr) tb::UnlockPixels(up);
  tb::DisposeGWorld(world);
  return drawn;
}

// The background picture drawn at its placement rectangle over the background the picture would
// have without it (the plain colour, or the sky and the ground split at the horizon), so that the
// clear pixels of a picture with an alpha channel show that background; written to the image file
// and shown; the band loaded with the first rows. The band's byte size, or 0 with the failure flag
// set for the plain or sky-and-ground background instead: whatever keeps the picture out (its
// offscreen world, its drawing, the image file or the band) is reported, never passed over as if
// the picture were there.
int32_t OpenPictureBackground(int16_t exposure, bool plain, const tb::RGBColor& plainRGB, double a, double b,
                              double c, int16_t width, int16_t height, bool* bkgFailed) {
  const RenderSettings& r = Settings();
  const tb::Rect rect{0, 0, height, width};
  tb::PixMapHandle image = NewLockedGWorld(&rect, 32, nullptr);
  if (image == nullptr) {
    *bkgFailed = true;
    return 0;
  }
  if (r.picResolution > 0) SetPixMapRes(image, r.picResolution);
  const tb::RGBColor sky = ToRGB(r.skyColour), ground = ToRGB(r.groundColour);
  // The background goes in first, because the picture's clear pixels are mixed with what the map
  // holds at that moment.
  if (plain) FillPixMap32(image, height, &plainRGB);
  else FillPixMapSplit(image, &sky, a, b, c, &ground, r.oversample);
  const bool drawn = gOut.lyingStrip ? DrawLyingBackground(image, width, height, plainRGB)
                                     : DrawPlacedBackground(image, rect) == 0;
  if (!drawn) *bkgFailed = true;
  bool filed = false;
  if (drawn) {
    ClearPixMapAlpha(image);  // the pad bytes 0: no pixel of the background is a rendered one
    filed = CreateRenderImage(width, gOut.bandRows, height, exposure, image) == 0;
  }
  ShowRenderBand(width, height, image);
  // The map of the whole picture is given back before the band is allocated, so the two need not
  // fit in memory together. From here the picture is in the file only.
  UnlockAndDisposeScratch(image);
  if (!filed) {
    *bkgFailed = true;
    return 0;
  }
  gOut.renderBand = NewRenderBand(width, gOut.bandRows, 0, r.picResolution);
  if (gOut.renderBand == nullptr) {
    DeleteRenderImage();
    *bkgFailed = true;
    return 0;
  }
  // Loads rows 0 onwards from the file into the new band and sets the completed count to 0. On
  // failure the band and the file both go, so the caller can start again with the simpler
  // background.
  if (PageBand(true, false) != 0) {
    DisposeRenderBand();
    DeleteRenderImage();
    *bkgFailed = true;
    return 0;
  }
  return gOut.bandRows * int32_t{width} * 4;
}

}  // namespace

// ---- Opening and showing the picture ----

void CalcRenderMapping(bool* plain, uint16_t plainColour[3], double* a, double* b, double* c, int16_t width,
                       int16_t height) {
  SetRenderPixelMapping(width, height);
  const RenderGrid& g = CurRenderGrid();
  // A rectangle a little larger than the picture, in projected coordinates.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, z = 0;
  // The margin of 0.1 pixel on each side makes the frame reach just past the picture's edges
  // before it is split at the horizon.
  GridToProj(-0.1, height + 0.1, 0, &x0, &y0, &z);
  GridToProj(width + 0.1, -0.1, 0, &x1, &y1, &z);
  const double frame[4] = {x0, y0, x1, y1};
  int16_t nAbove = 0, nBelow = 0;
  Coord above[6], below[6];
  double la = 0, lb = 1, lc = 0;
  // The split line comes back in projected coordinates as la * x + lb * y + lc. Below it is
  // rewritten for picture columns and rows by putting x = (column - xOffset) / xScale and the like
  // for y, and multiplying by xScale. The form used, with -lb for the rows, holds for a grid whose
  // yScale is the negative of its xScale.
  SplitFrameAtHorizon(frame, &nAbove, &nBelow, above, below, &la, &lb, &lc);
  *a = la;
  *b = -lb;
  *c = lc * g.xScale - la * g.xOffset + lb * g.yOffset;
  *plain = nAbove == 0 && nBelow == 0;
  const RenderSettings& r = Settings();
  // The colour is filled in whether or not the background is plain, so the caller can pass both on
  // without a test.
  std::memcpy(plainColour, IsSkyView() ? r.skyColour : r.groundColour, 3 * sizeof(uint16_t));
}

int32_t OpenRenderOutput(int16_t exposure, bool plain, const uint16_t plainColour[3], double a, double b, double c,
                         int16_t width, int16_t height, bool* bkgFailed) {
  *bkgFailed = false;
  if (OpenRenderWindow(width, height) != 0) return ReportError(7, 120);
  return OpenRenderBands(exposure, plain, plainColour, a, b, c, width, height, bkgFailed);
}

// Gives the band's size in bytes, or a negative code. On success the band holds the first rows
// with its bounds at 0 and the row counters are ready; a caller that opened its own window can
// start here instead of in OpenRenderOutput.
int32_t OpenRenderBands(int16_t exposure, bool plain, const uint16_t plainColour[3], double a, double b, double c,
                        int16_t width, int16_t height, bool* bkgFailed) {
  *bkgFailed = false;
  const RenderSettings& r = Settings();
  gOut.width = width;
  gOut.height = height;
  gOut.bandRows = BandRows(width, height);
  // 0 rows means a size below 1 or, with auxFlag set, too little free memory for the whole
  // picture.
  if (gOut.bandRows < 1) return -1111;
  // The first band ends at this row: 39 for a band of 40.
  gOut.nextBandRow = static_cast<int16_t>(gOut.bandRows - 1);
  gOut.bandWritten = 0;
  gOut.bandDirty = 0;
  DisposeRenderBand();
  const tb::RGBColor plainRGB = ToRGB(plainColour);
  if (r.auxFlag != 0 && gOut.bandRows == height && plain && r.bkgPict == 0) {
    // The whole plain picture in memory: no image file, nothing shown yet.
    gOut.renderBand = NewRenderBand(width, height, 0, r.picResolution);
    if (gOut.renderBand == nullptr) {
      DisposeSampleAccum();
      return -1111;
    }
    FillPixMap32(gOut.renderBand, height, &plainRGB);
    return gOut.bandRows * int32_t{width} * 4;
  }
  if (r.bkgPict > 0) {
    // A 0 is not the end: bkgFailed is set by then, and the code below opens the plain or split
    // background in the picture's place.
    const int32_t bytes = OpenPictureBackground(exposure, plain, plainRGB, a, b, c, width, height, bkgFailed);
    if (bytes != 0) return bytes;
  }
  // The background goes into the image file band by band, so that a picture larger than the free
  // memory is rendered all the same; each band is shown as it is written.
  gOut.renderBand = NewRenderBand(width, gOut.bandRows, 0, r.picResolution);
  if (gOut.renderBand == nullptr) {
    DisposeSampleAccum();
    return -1111;
  }
  const tb::RGBColor sky = ToRGB(r.skyColour), ground = ToRGB(r.groundColour);
  int16_t err = CreateImageFile(width, gOut.bandRows, height, exposure);
  for (int32_t top = 0; err == 0 && top < height; top += gOut.bandRows) {
    // The last band may be shorter: 100 rows in bands of 40 are written as 40, 40 and 20.
    const int32_t rows = std::min<int32_t>(gOut.bandRows, height - top);
    // The band is filled with its bounds at 0, so the horizon line a * x + b * y + c is shifted to
    // the band's first row by adding b * top to c. With b = -1, c = 100 and top = 40 it becomes
    // 60, which puts the horizon of row 100 at row 60 of the band.
    if (plain) FillPixMap32(gOut.renderBand, gOut.bandRows, &plainRGB);
    else FillPixMapSplit(gOut.renderBand, &sky, a, b, c + b * top, &ground, r.oversample);
    ClearPixMapAlpha(gOut.renderBand);  // the pad bytes 0: nothing rendered yet
    // The bounds are moved to the band's place only for showing it, so that it lands at the right
    // rows of the window, and set back to 0 for the next fill.
    err = WriteImageRows(top, rows, gOut.renderBand);
    (*gOut.renderBand)->bounds.top = static_cast<int16_t>(top);
    (*gOut.renderBand)->bounds.bottom = static_cast<int16_t>(top + gOut.bandRows);
    if (err == 0) ShowRenderBand(width, static_cast<int16_t>(rows), gOut.renderBand);
    (*gOut.renderBand)->bounds.top = 0;
    (*gOut.renderBand)->bounds.bottom = gOut.bandRows;
  }
  if (err != 0) ReportMsgInd(kImageFileFailedMsg);
  gOut.bandDirty = 0;
  if (err != 0) {
    DisposeSampleAccum();
    DisposeRenderBand();
    DeleteRenderImage();
    return -1111;
  }
  (*gOut.renderBand)->bounds.top = 0;
  (*gOut.renderBand)->bounds.bottom = gOut.bandRows;
  // After the loop the band holds the last rows of the background, so the first ones are read back
  // before rendering starts.
  if (PageBand(true, false) != 0) {
    DisposeSampleAccum();
    DisposeRenderBand();
    return -1111;
  }
  return gOut.bandRows * int32_t{width} * 4;
}

// The outcome is in *result (bytes of the band, or negative); the function's own value is always
// 0. A background picture that failed is only a message here, since the output was opened without
// it.
int16_t OpenRenderPicture(bool plain, const uint16_t plainColour[3], double a, double b, double c, int16_t width,
                          int16_t height, int32_t* result, bool* bkgFailedOut) {
  gOut.shadowViewPass = 0;
  bool bkgFailed = false;
  *result = OpenRenderOutput(Settings().outCode, plain, plainColour, a, b, c, width, height, &bkgFailed);
  if (*result < 0) ReportError(7, 100);
  else if (bkgFailed) ReportMsgInd(kBkgPictFailedMsg);
  // Tells of a missing background picture only when the output itself did open.
  if (bkgFailedOut != nullptr) *bkgFailedOut = *result >= 0 && bkgFailed;
  return 0;
}

namespace {

bool BkgAlphaWanted() { return (Settings().bkgFlags & 0x1) != 0 && Settings().bkgPict > 0; }

}  // namespace

int16_t RenderEmptyPicture(bool plain, const uint16_t plainColour[3], double a, double b, double c, int16_t width,
                           int16_t height, int32_t* result) {
  DisposeSampleAccum();
  bool bkgFailed = false;
  *result = OpenRenderOutput(Settings().outCode, plain, plainColour, a, b, c, width, height, &bkgFailed);
  if (gOut.renderBand != nullptr) {
    const bool alpha = BkgAlphaWanted();
    // A picture kept in memory is mapped here; one in the file is mapped slice by slice while
    // ReadImageBand reads it.
    if (Settings().auxFlag != 0) ToneMapBand(gOut.renderBand, Settings().outCode, Settings().outRec, alpha);
    ShowRenderResult(gOut.renderBand, width, height, alpha);
    // ShowRenderResult has disposed the band by now, so the pointer is cleared before anything can
    // use it again.
    gOut.renderBand = nullptr;
    FreeRenderImageRef();
  }
  if (*result < 0) return ReportError(7, 100);
  if (bkgFailed) return ReportMsgInd(kBkgPictFailedMsg);
  return 0;
}

// A negative result throws the picture away, except -2222, which keeps the rows rendered so far.
// The band returned still belongs to gOut until ShowRenderPicture takes it.
tb::PixMapHandle TakeRenderPicture(int16_t result) {
  if (gOut.renderBand == nullptr) return nullptr;
  if (result < 0 && result != -2222) {
    DisposeRenderBand();
    FreeRenderImageRef();
    return nullptr;
  }
  if (Settings().auxFlag != 0) ToneMapBand(gOut.renderBand, Settings().outCode, Settings().outRec, BkgAlphaWanted());
  return gOut.renderBand;
}

int16_t ShowRenderPicture(int16_t width, int16_t height, tb::PixMapHandle band) {
  if (band == nullptr) return -1111;
  // The band is used up by this call whether or not it could be shown, and the caller must not
  // dispose it.
  const int16_t result = ShowRenderResult(band, width, height, BkgAlphaWanted());
  gOut.renderBand = nullptr;
  FreeRenderImageRef();
  return result;
}

namespace {

// What ReadImageBand needs for each slice. The peak is measured once for the whole picture and
// must not change between slices, or their brightness would differ.
struct BandReadState {
  int16_t height;
  int16_t peak;
  bool alpha;
};

// The drawing side's band renderer: the slice of the image file that starts at row top.
bool ReadImageBand(void* data, tb::PixMapHandle band, int32_t top, int32_t rows, int32_t width) {
  (void)rows;
  (void)width;
  auto* s = static_cast<BandReadState*>(data);
  constexpr int16_t kParts = 4;
  const int32_t slice = s->height / kParts;
  // Turns the band's first row into a part number. For 103 rows a slice is 25: row 75 gives part
  // 4, which takes the 28 rows left, and the limit keeps row 100 in part 4 too. Below four rows
  // the slice is 0, and part 4 then starts at row 0 and takes them all.
  const int16_t part = slice > 0 ? static_cast<int16_t>(std::min<int32_t>(top / slice + 1, kParts)) : kParts;
  return ReadRenderImage(band, part, kParts, &s->peak, s->alpha) == 0;
}

}  // namespace

int16_t ShowRenderResult(tb::PixMapHandle band, int16_t width, int16_t height, bool bkgAlpha) {
  if (band == nullptr) return -1111;
  bool shown = false;
  if (Settings().auxFlag != 0) {
    shown = ShowImageInWindow(gOut.renderWin, band, width, height);
  } else {
    // The file path: PageBand writes the last rows if they are not in the file yet, reading
    // nothing back, and the band is disposed before the slices need memory of their own.
    gOut.renderBand = band;
    const int16_t paged = PageBand(false, true);
    DisposeRenderBand();
    if (paged == 0) {
      // The peak of the whole picture, so that every slice is mapped alike.
      BandReadState s{height, MeasureRenderImagePeak(), bkgAlpha};
      shown = ShowImageInBands(gOut.renderWin, width, height, ReadImageBand, &s);
    }
  }
  // In the file path gOut.renderBand is already null, so neither branch touches the band a second
  // time. In memory the band is disposed through gOut when it is the current one and directly
  // otherwise.
  if (band == gOut.renderBand) DisposeRenderBand();
  else if (Settings().auxFlag != 0) DisposePixMap32(band);
  return shown ? 0 : -1111;
}

tb::WindowPtr OpenAddOnWindow(int16_t width, int16_t height, const char* title) {
  return OpenPictWin(width, height, title != nullptr ? title : "");
}

// Takes over the map: it is disposed once shown, and the caller must not use it afterwards. No map
// is not an error, as an add-on may have drawn into the window itself.
int16_t ShowAddOnResult(tb::WindowPtr window, tb::PixMapHandle map) {
  if (map == nullptr) return 0;
  const tb::Rect b = (*map)->bounds;
  ShowImageInWindow(window, map, b.right - b.left, b.bottom - b.top);
  DisposePixMap32(map);
  return 0;
}
