/*
 * Keeps the current model's texture list and reads colours out of its pixels. Records are added
 * through the model store, either after measuring a picture file or with sizes the caller gives,
 * and a matching record is reused instead of a second one being added. Record 1 is set aside for
 * the default texture, so the searches start at 2. Pixels belong to their record as a handle, and
 * the sampling functions go through one check of that handle before touching a byte. Loading the
 * pixels and finding pictures are left to callbacks, which may be absent.
 */
#include "M/store/model_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "M/store/model_store.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"

namespace m3d {

namespace {

constexpr double kSizeTolerance = 0.00001;
constexpr int16_t kRtxtReserved = static_cast<int16_t>(0x8000);

// Zeroed until callbacks are registered, so each use tests its entry for nil first.
TexProcs gProcs{};

int32_t Append(const RtxtRec& rec) { return AddRTXT(&rec); }

}  // namespace

// Copies the table, so the caller's own need not outlive the call; nil takes all callbacks out
// again.
int16_t RegisterTexProcs(const TexProcs* procs) {
  gProcs = procs != nullptr ? *procs : TexProcs{};
  return 0;
}

bool FindTexturePicture(const char* name, tb::FSSpec* picture) {
  *picture = tb::FSSpec{};
  if (name == nullptr || name[0] == 0 || gProcs.findPicture == nullptr) return false;
  return gProcs.findPicture(name, picture) == 0;
}

RtxtRec* GetRtxtRec(int32_t i) { return static_cast<RtxtRec*>(GetRTXT(i)); }

// Takes the pixel size from the picture's frame, so a frame from left 10 to right 110 is 100 wide.
// Both sizes are 0 on failure, and a width still 0 after the read is what marks an unusable frame
// and becomes kFail.
int16_t MeasurePictureFile(const tb::FSSpec* picture, int16_t* pixelWidth, int16_t* pixelHeight) {
  *pixelWidth = *pixelHeight = 0;
  if (picture == nullptr || picture->name[0] == 0) return kFail;
  int16_t ref = 0;
  int16_t err = SpecToFileRef(picture, &ref);
  if (err != 0) return err;
  tb::Handle pict = nullptr;
  err = ReadPictFile(ref, 0, &pict);
  FreeFileRef(&ref);
  if (err == 0 && pict != nullptr && tb::GetHandleSize(pict) >= static_cast<int32_t>(sizeof(tb::Picture))) {
    const tb::Rect f = reinterpret_cast<tb::PicHandle>(pict)[0]->picFrame;
    const int32_t w = f.right - f.left, h = f.bottom - f.top;
    // A frame wider or higher than a pixel size can hold is no picture of ours.
    if (w >= 1 && h >= 1 && w <= INT16_MAX && h <= INT16_MAX) {
      *pixelWidth = static_cast<int16_t>(w);
      *pixelHeight = static_cast<int16_t>(h);
    }
  }
  // Released whatever the read returned, since a handle may have been set even with an error.
  if (pict != nullptr) tb::DisposeHandle(pict);
  if (err == 0 && *pixelWidth == 0) err = kFail;
  return err;
}

// Works only on an empty list, which is what guarantees that the new record gets index 1; any
// other index counts as failure.
int16_t AddDefaultRtxt() {
  if (CurModel() == nullptr || GetRTXTNum() != 0) return kFail;
  RtxtRec r{};
  r.status = kRtxtNotRead;
  r.bitsPerPixel = 32;
  if (gProcs.defaultTexture != nullptr &&
      gProcs.defaultTexture(&r.width, &r.height, &r.pixelWidth, &r.pixelHeight, &r.picture) != 0) {
    // A failing callback may have filled some of the fields, so the record is started afresh and
    // added without size or picture.
    r = RtxtRec{};
    r.status = kRtxtNotRead;
    r.bitsPerPixel = 32;
  }
  return Append(r) == 1 ? 0 : kFail;
}

int32_t AddRtxtRec(int16_t pixelWidth, int16_t pixelHeight, float width, float height, const tb::FSSpec* picture,
                   int16_t flags) {
  RtxtRec r{};
  // The top bit is stripped from the caller's flags before they are stored.
  r.status = static_cast<int16_t>(flags & ~kRtxtReserved);
  r.bitsPerPixel = 32;
  r.width = width, r.height = height;
  if (picture != nullptr) r.picture = *picture;
  r.pixelWidth = pixelWidth, r.pixelHeight = pixelHeight;
  return Append(r);
}

// Returns the index of a record with the same matching flags, picture and size, or adds one. The
// width and height differences are summed before the test: 0.000006 in each makes 0.000012, which
// is over the tolerance and no match.
int32_t FindOrAddRtxt(int16_t status, const tb::FSSpec* picture, double width, double height) {
  if (CurModel() == nullptr || picture == nullptr || !std::isfinite(width) || !std::isfinite(height)) return kFail;
  for (int32_t i = 2; i <= GetRTXTNum(); ++i) {
    const RtxtRec* r = GetRtxtRec(i);
    if ((r->status & kRtxtMatchFlags) != (status & kRtxtMatchFlags)) continue;
    if (CompareSpecs(&r->picture, picture) != 0) continue;
    if (std::fabs(r->width - width) + std::fabs(r->height - height) < kSizeTolerance) return i;
  }
  // Measured before the default texture is added, so an unreadable picture leaves an empty list
  // empty.
  int16_t pw = 0, ph = 0;
  const int16_t err = gProcs.pictureSize != nullptr ? gProcs.pictureSize(picture, &pw, &ph)
                                                    : MeasurePictureFile(picture, &pw, &ph);
  if (err != 0 || pw < 1 || ph < 1) return kFail;
  // Entry 1 stays the default texture.
  if (GetRTXTNum() == 0 && AddDefaultRtxt() != 0) return kFail;
  return AddRtxtRec(pw, ph, static_cast<float>(width), static_cast<float>(height), picture,
                    static_cast<int16_t>(status | kRtxtNotRead));
}

// Like FindOrAddRtxt, but the pixel size comes from the caller and is part of the match, so the
// picture is not measured here.
int32_t FindOrAddRtxtSized(int16_t pixelWidth, int16_t pixelHeight, double width, double height, int16_t flags,
                           const tb::FSSpec* picture) {
  if (CurModel() == nullptr || picture == nullptr || !std::isfinite(width) || !std::isfinite(height)) return kFail;
  for (int32_t i = 2; i <= GetRTXTNum(); ++i) {
    const RtxtRec* r = GetRtxtRec(i);
    if ((r->status & kRtxtMatchFlags) != (flags & kRtxtMatchFlags) || r->pixelWidth != pixelWidth ||
        r->pixelHeight != pixelHeight || CompareSpecs(&r->picture, picture) != 0) {
      continue;
    }
    if (std::fabs(r->width - width) + std::fabs(r->height - height) < kSizeTolerance) return i;
  }
  if (GetRTXTNum() == 0 && AddDefaultRtxt() != 0) return kFail;
  return AddRtxtRec(pixelWidth, pixelHeight, static_cast<float>(width), static_cast<float>(height), picture,
                    static_cast<int16_t>(flags | kRtxtNotRead));
}

namespace {

constexpr int32_t kMaxSide = 8192;
constexpr int16_t kRtxtSampleMask = kRtxtMasked | kRtxtAlpha;

// A texture's readable pixels: sides 1..8192 and a handle holding width x height x 4 bytes.
struct Pixels {
  const unsigned char* bytes = nullptr;
  int32_t width = 0, height = 0;
  int16_t status = 0;
  // Pixels lie row by row, four bytes each: in a picture 10 wide, column 2 of row 1 starts at byte
  // 48. No range check, so callers must clamp or test first.
  const unsigned char* At(int32_t col, int32_t row) const {
    return bytes + (static_cast<int64_t>(row) * width + col) * 4;
  }
};

// On false p stays empty. On true p->bytes points straight into the record's handle, so it must
// not be used after those pixels are disposed of.
bool ReadablePixels(int32_t index, Pixels* p) {
  *p = Pixels{};
  const RtxtRec* r = GetRtxtRec(index);
  if (r == nullptr || r->pixels == nullptr || *r->pixels == nullptr) return false;
  if (r->pixelWidth < 1 || r->pixelWidth > kMaxSide || r->pixelHeight < 1 || r->pixelHeight > kMaxSide) return false;
  // With both sides at most 8192 this is at most 268,435,456 bytes.
  const int64_t need = int64_t{r->pixelWidth} * r->pixelHeight * 4;
  if (tb::GetHandleSize(r->pixels) < need) return false;
  p->bytes = reinterpret_cast<const unsigned char*>(*r->pixels);
  p->width = r->pixelWidth;
  p->height = r->pixelHeight;
  p->status = r->status;
  return true;
}

// Column and row of (u, v), kept inside the picture.
int32_t ColumnOf(const Pixels& p, double u) {
  const double c = std::isfinite(u) ? std::trunc(p.width * u) : 0.0;
  return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(p.width - 1)));
}
// v runs upwards from the last row: at height 100, v 0 gives row 99, 0.5 gives 49, and 1 gives -1,
// clamped to 0. A v that is not finite takes the last row.
int32_t RowOf(const Pixels& p, double v) {
  const double r = std::isfinite(v) ? p.height - std::trunc(p.height * v) - 1 : p.height - 1;
  return static_cast<int32_t>(std::clamp(r, 0.0, static_cast<double>(p.height - 1)));
}

void Black(float rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.0f; }

// Records flagged to keep their pixels are passed over unless all is set. The others are marked as
// without pixels even if they had none.
void FreePixelsWhere(bool all) {
  for (int32_t i = 1; i <= GetRTXTNum(); ++i) {
    RtxtRec* r = GetRtxtRec(i);
    if (!all && (r->status & kRtxtKeepPixels) != 0) continue;
    DisposeRtxtPixels(i);
    r = GetRtxtRec(i);
    r->status = static_cast<int16_t>(r->status | kRtxtNoPixels);
  }
}

}  // namespace

// The record keeps ownership of the handle. The sizes may be filled in while the result is nil,
// when the pixels are not loaded.
tb::Handle GetRtxtPixels(int32_t index, int16_t* pixelWidth, int16_t* pixelHeight) {
  *pixelWidth = *pixelHeight = 0;
  const RtxtRec* r = GetRtxtRec(index);
  if (r == nullptr) return nullptr;
  *pixelWidth = r->pixelWidth;
  *pixelHeight = r->pixelHeight;
  return r->pixels;
}

void DisposeRtxtPixels(int32_t index) {
  RtxtRec* r = GetRtxtRec(index);
  if (r == nullptr || r->pixels == nullptr) return;
  tb::Handle h = r->pixels;
  // Cleared before the disposal so that the record does not name a dead handle. The status is left
  // alone; FreePixelsWhere sets its flag itself.
  r->pixels = nullptr;
  tb::DisposeHandle(h);
}

// Reuses a record in place, so its index stays good for whoever holds it. Mind the parameter
// order: width and height stand between the two pixel sizes, and a swapped call would still
// compile.
int32_t ResetRtxt(int32_t index, int16_t pixelWidth, float width, float height, int16_t pixelHeight,
                  const tb::FSSpec* picture, int16_t flags) {
  if (GetRtxtRec(index) == nullptr) return kFail;
  DisposeRtxtPixels(index);
  RtxtRec* r = GetRtxtRec(index);
  r->status = flags;
  r->bitsPerPixel = 32;
  r->width = width;
  r->height = height;
  r->pixelWidth = pixelWidth;
  r->pixelHeight = pixelHeight;
  r->picture = picture != nullptr ? *picture : tb::FSSpec{};
  return index;
}

void FreeRtxtPixels() { FreePixelsWhere(false); }
void FreeAllRtxtPixels() { FreePixelsWhere(true); }

int64_t LoadTexturePixels(bool fromFirst, bool background) {
  const auto load = GetModelStoreHooks().loadTexturePixels;
  return load != nullptr ? load(fromFirst, background) : 0;
}

// Counts the real handle sizes of loaded pixels, whereas GetRtxtPixelBytes works from the recorded
// sides, loaded or not: 256 x 128 adds 131,072 there.
int64_t GetRtxtMemory() {
  int64_t sum = 0;
  for (int32_t i = 1; i <= GetRTXTNum(); ++i) {
    const RtxtRec* r = GetRtxtRec(i);
    if ((r->status & kRtxtNoPixels) == 0 && r->pixels != nullptr) sum += tb::GetHandleSize(r->pixels);
  }
  return sum;
}

int64_t GetRtxtPixelBytes() {
  int64_t sum = 0;
  for (int32_t i = 1; i <= GetRTXTNum(); ++i) {
    const RtxtRec* r = GetRtxtRec(i);
    sum += int64_t{r->pixelWidth} * r->pixelHeight * 4;
  }
  return sum;
}

// Byte 0 of a pixel is the mask or alpha value, bytes 1 to 3 the colour. The result is 255 less
// byte 0, so 200 gives 55; without a mask or alpha flag, or without readable pixels, it is 0.
int16_t SampleTexColor(int32_t index, float rgb[3], double u, double v) {
  Black(rgb);
  Pixels p;
  if (!ReadablePixels(index, &p)) return 0;
  const unsigned char* px = p.At(ColumnOf(p, u), RowOf(p, v));
  for (int k = 0; k < 3; ++k) rgb[k] = px[1 + k] / 255.0f;
  return (p.status & kRtxtSampleMask) != 0 ? static_cast<int16_t>(255 - px[0]) : 0;
}

// Averages a block around (u, v) whose sides are the fraction size of the picture's. At width 100,
// size 0.25 reaches 12 columns each way, 25 in all, fewer where the edge cuts it. A size that is
// zero, negative or not finite reads one pixel.
int16_t AverageTexColor(int32_t index, float rgb[3], double u, double v, double size) {
  Black(rgb);
  Pixels p;
  if (!ReadablePixels(index, &p)) return 0;
  const int32_t c = ColumnOf(p, u), r = RowOf(p, v);
  const double s = std::isfinite(size) && size > 0.0 ? std::min(size, 1.0) : 0.0;
  const int32_t dc = static_cast<int32_t>(s * p.width / 2.0), dr = static_cast<int32_t>(s * p.height / 2.0);
  const int32_t c0 = std::max(c - dc, 0), c1 = std::min(c + dc, p.width - 1);
  const int32_t r0 = std::max(r - dr, 0), r1 = std::min(r + dr, p.height - 1);
  double sum[4] = {};
  for (int32_t row = r0; row <= r1; ++row) {
    for (int32_t col = c0; col <= c1; ++col) {
      const unsigned char* px = p.At(col, row);
      for (int k = 0; k < 4; ++k) sum[k] += px[k];
    }
  }
  // Counts the clipped block, which still holds the centre pixel, so n is at least 1.
  const double n = static_cast<double>(c1 - c0 + 1) * (r1 - r0 + 1);
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<float>(sum[1 + k] / n / 255.0);
  return (p.status & kRtxtSampleMask) != 0 ? static_cast<int16_t>(255 - std::lround(sum[0] / n)) : 0;
}

// Copies byte 0 of nine pixels row by row, the centre at mask[4]. On false the mask is left
// untouched.
bool GetTexMask3x3(int32_t index, uint8_t mask[9], double u, double v) {
  Pixels p;
  if (!ReadablePixels(index, &p) || (p.status & kRtxtMasked) == 0 || p.width < 3 || p.height < 3) return false;
  // The centre kept one pixel inside, so that the block stays in the picture.
  const int32_t c = std::clamp(ColumnOf(p, u), 1, p.width - 2), r = std::clamp(RowOf(p, v), 1, p.height - 2);
  for (int32_t dr = -1; dr <= 1; ++dr) {
    for (int32_t dc = -1; dc <= 1; ++dc) mask[(dr + 1) * 3 + dc + 1] = p.At(c + dc, r + dr)[0];
  }
  return true;
}

// Takes exact positions and refuses those outside instead of clamping. The result is byte 0 as
// stored, not inverted as in SampleTexColor, so -1 cannot be mistaken for a value.
int16_t GetTexPixel(int32_t index, int32_t column, int32_t row, float rgb[3]) {
  Black(rgb);
  Pixels p;
  if (!ReadablePixels(index, &p) || (p.status & kRtxtNotRead) != 0 || (p.status & kRtxtMasked) == 0) return -1;
  if (column < 0 || column >= p.width || row < 0 || row >= p.height) return -1;
  const unsigned char* px = p.At(column, row);
  for (int k = 0; k < 3; ++k) rgb[k] = px[1 + k] / 255.0f;
  return px[0];
}

}  // namespace m3d
