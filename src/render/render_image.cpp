/*
 * Reads the render image file back and turns its rows into a picture a window can show. The file
 * is found by name, opened and its header checked in one place; ReadImageRows then loads raw rows
 * and closes the file, and the caller frees the file reference. ReadRenderImage gives a whole
 * picture or one slice of it to a caller's map, tone-mapped with the file's own exposure.
 * ReopenRenderImage does the window, the map, the reading and the tone mapping in one go, and
 * ShowLastRenderImage runs it with gReuseWin set.
 */
#include "render/render_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "plandraw/pixmap32.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "render/render_report.h"
#include "windows/image_worlds.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"

namespace {

// Set only while ShowLastRenderImage runs. It chooses both the kept window and the settings'
// exposure and clip colour over those in the file's header.
bool gReuseWin = false;

constexpr int16_t kBadImageMsg = 56;
constexpr int16_t kImageShowFailedMsg = 54;
constexpr int16_t kPictWinClass = 4;

// The image file opened for reading with its header checked; the reference is the caller's to free.
int16_t OpenRenderImageFile(int16_t* ref, RenderImageHeader* h) {
  *ref = 0;
  // The two codes matter to ReopenRenderImage: -43 (no file, or none that opens) ends it quietly,
  // while -1111 (a header that does not hold) makes it report a bad image.
  if (FindRenderImageRef(ref) != 0 || *ref == 0) return -43;
  if (OpenFileRef(*ref, tb::fsRdPerm) != 0) {
    GetFileRefErr(*ref, true);
    FreeFileRef(ref);
    return -43;
  }
  int32_t length = 0;
  int16_t err = GetFileRefEOF(*ref, &length);
  if (err == 0) err = ReadFileRef(*ref, kRenderImageHeaderSize, h);
  if (err != 0 || !IsRenderImageHeaderSound(*h, length)) {
    CloseFileRef(*ref);
    GetFileRefErr(*ref, true);
    return -1111;
  }
  return 0;
}

}  // namespace

int16_t ReadImageRows(tb::PixMapHandle map, int64_t* byteCount, int16_t ref, const RenderImageHeader& header,
                      int32_t firstRow, int32_t rowCount) {
  *byteCount = 0;
  // A refusal closes the file too, so a caller has only the reference left to free whichever way
  // this ends.
  if (header.version != kRenderImageVersion || map == nullptr || (*map)->baseAddr == nullptr) {
    CloseFileRef(ref);
    return -1111;
  }
  const int32_t mapRowBytes = (*map)->rowBytes & 0x3fff;
  const int32_t mapRows = (*map)->bounds.bottom - (*map)->bounds.top;
  const int32_t fileRowBytes = header.rowBytes;
  // The rows asked for are cut to what the file and the map both hold. For a file of 100 rows, 20
  // rows from row 90 become 10; a map of 8 rows would cut them to 8.
  firstRow = std::clamp<int32_t>(firstRow, 0, header.height);
  rowCount = std::clamp<int32_t>(rowCount, 0, std::min(header.height - firstRow, mapRows));
  *byteCount = int64_t{rowCount} * mapRowBytes;
  uint8_t* base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  int16_t err = SetFileRefPos(ref, static_cast<int32_t>(kRenderImageHeaderSize + int64_t{firstRow} * fileRowBytes));
  // Rows of equal length lie in the map just as in the file, so one read takes them all; otherwise
  // each row is read by itself and the rest of a longer file row is skipped.
  if (err == 0 && mapRowBytes == fileRowBytes) {
    err = ReadFileRef(ref, static_cast<int32_t>(*byteCount), base);
  } else {
    const int32_t n = std::min(mapRowBytes, fileRowBytes);
    for (int32_t y = 0; err == 0 && y < rowCount; ++y) {
      uint8_t* row = base + int64_t{y} * mapRowBytes;
      err = ReadFileRef(ref, n, row);
      if (err == 0 && fileRowBytes > n) err = MoveFileRefPos(ref, fileRowBytes - n);
      if (mapRowBytes > n) std::memset(row + n, 0, static_cast<size_t>(mapRowBytes - n));
    }
  }
  const int16_t closeErr = CloseFileRef(ref);
  if (err != 0) GetFileRefErr(ref, true);
  return err != 0 ? err : closeErr;
}

int16_t ReadRenderImage(tb::PixMapHandle map, int16_t part, int16_t parts, int16_t* peak, bool bkgAlpha) {
  int16_t ref = 0;
  RenderImageHeader h{};
  if (OpenRenderImageFile(&ref, &h) != 0) {
    if (ref != 0) FreeFileRef(&ref);
    return -1111;
  }
  int32_t first = 0, count = h.height;
  // With 10 rows and 4 parts a slice is 2 rows: parts 1 to 3 start at rows 0, 2 and 4, and part 4
  // takes rows 6 to 9. A part out of range reads all rows.
  if (part > 0 && parts > 0 && part <= parts) {
    const int32_t slice = h.height / parts;
    first = (part - 1) * slice;
    count = part == parts ? h.height - first : slice;
  }
  int64_t bytes = 0;
  int16_t err = ReadImageRows(map, &bytes, ref, h, first, count);
  FreeFileRef(&ref);
  if (err != 0) return -1111;
  int16_t own = 255;
  ToneMapRows(map, bytes, h.exposure, h.clip, part == 0, peak != nullptr ? peak : &own, bkgAlpha);
  return 0;
}

int16_t MeasureRenderImagePeak() {
  int16_t ref = 0;
  RenderImageHeader h{};
  if (OpenRenderImageFile(&ref, &h) != 0) {
    if (ref != 0) FreeFileRef(&ref);
    return 255;
  }
  int16_t peak = 255;
  // One row is held at a time, so measuring the peak needs little memory however high the picture
  // is. A read error ends the loop and keeps the peak found so far.
  std::vector<uint8_t> row(static_cast<size_t>(h.rowBytes));
  int16_t err = SetFileRefPos(ref, kRenderImageHeaderSize);
  for (int32_t y = 0; err == 0 && y < h.height; ++y) {
    err = ReadFileRef(ref, h.rowBytes, row.data());
    if (err == 0) peak = std::max(peak, PeakLevel(h.exposure, row.data(), h.rowBytes));
  }
  CloseFileRef(ref);
  GetFileRefErr(ref, true);
  FreeFileRef(&ref);
  return peak;
}

tb::WindowPtr ReopenRenderWindow(bool reuse, int16_t width, int16_t height) {
  RenderOutState& out = RenderOut();
  // The kept pointer may belong to a window closed since, so it is looked up in the window list
  // before its kind is read.
  if (reuse && out.renderWin != nullptr && GetWinListIndex(out.renderWin) >= 0 &&
      GetWinClass(GetWinKind(out.renderWin)) == kPictWinClass) {
    return out.renderWin;
  }
  out.renderWin = OpenPictWin(width, height, "");
  return out.renderWin;
}

int16_t ReopenRenderImage() {
  int16_t ref = 0;
  RenderImageHeader h{};
  const int16_t opened = OpenRenderImageFile(&ref, &h);
  if (opened == -43) return 0;  // no image file: nothing to show
  if (opened != 0) {
    if (ref != 0) FreeFileRef(&ref);
    ReportMsgInd(kBadImageMsg);
    return 0;
  }
  if (h.completed < h.bandRows) ReportIncompleteImage(h.completed);
  tb::WindowPtr window = ReopenRenderWindow(gReuseWin, h.width, h.height);
  if (window == nullptr) {
    CloseFileRef(ref);
    FreeFileRef(&ref);
    ReportError(14, 107);
    return 0;
  }
  tb::PixMapHandle image = NewPixMap32(h.width, h.height, static_cast<int16_t>(h.width * 4),
                                       CurEnv3D()->render.picResolution);
  if (image == nullptr) {
    CloseFileRef(ref);
    FreeFileRef(&ref);
    ReportError(14, 117);
    return 0;
  }
  int64_t bytes = 0;
  const int16_t err = ReadImageRows(image, &bytes, ref, h, 0, h.height);
  FreeFileRef(&ref);
  bool shown = false;
  if (err == 0) {
    const RenderSettings& r = CurEnv3D()->render;
    int16_t peak = 255;
    // The rows come from the file as they were stored and are mapped only here, so a changed
    // exposure or clip colour shows without rendering the picture again.
    ToneMapRows(image, bytes, gReuseWin ? r.outCode : h.exposure, gReuseWin ? r.outRec : h.clip, true, &peak, false);
    shown = ShowImageInWindow(window, image, h.width, h.height);
  }
  DisposePixMap32(image);
  if (!shown) ReportMsgInd(kImageShowFailedMsg);
  return 0;
}

void ShowLastRenderImage() {
  gReuseWin = true;
  ReopenRenderImage();
  gReuseWin = false;
}
