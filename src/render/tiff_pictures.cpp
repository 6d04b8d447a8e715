#include "render/tiff_pictures.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "planfile/portable_picts.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"
#include "render/picture_files.h"

namespace {

constexpr int16_t kTiffCannot = -1111;
constexpr float kDotsPerInch = 72.0f;

// TIFF data in memory as libtiff's client file: read from the caller's bytes, or written into a
// growing buffer.
struct MemTiff {
  const uint8_t* in = nullptr;
  std::vector<uint8_t>* out = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemTiff*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), m->size - m->pos);
  const uint8_t* from = m->in != nullptr ? m->in : m->out->data();
  std::memcpy(buf, from + m->pos, static_cast<size_t>(take));
  m->pos += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemTiff*>(h);
  if (m->out == nullptr || n < 0) return -1;
  const uint64_t end = m->pos + static_cast<uint64_t>(n);
  if (end > static_cast<uint64_t>(kMaxPictPixelBytes) * 2) return -1;
  if (end > m->out->size()) m->out->resize(static_cast<size_t>(end));
  std::memcpy(m->out->data() + m->pos, buf, static_cast<size_t>(n));
  m->pos = end;
  if (end > m->size) m->size = end;
  return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemTiff*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  else if (whence == SEEK_END) base = m->size;
  else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
  // Offsets come from the data: one past what any picture can need is refused.
  if (off > static_cast<toff_t>(kMaxPictPixelBytes) * 4 || base + off > static_cast<uint64_t>(kMaxPictPixelBytes) * 4) {
    return static_cast<toff_t>(-1);
  }
  m->pos = base + off;
  return m->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemTiff*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages about damaged data are not shown: the caller gets a result code.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* OpenMem(MemTiff* m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxPictPixelBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
  TIFF* t = TIFFClientOpenExt("picture", mode, m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}

// TIFF data of length bytes opened for reading (m serves libtiff while the TIFF is open).
TIFF* OpenData(const void* data, int32_t length, MemTiff* m) {
  m->in = static_cast<const uint8_t*>(data);
  m->size = static_cast<uint64_t>(length);
  return OpenMem(m, "rm");
}

bool WithinLimits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= emu::kMaxDIBSide && height <= emu::kMaxDIBSide &&
         width * height * 4 <= kMaxPictPixelBytes;
}

}  // namespace

int16_t PictToTIFF(tb::Handle* out, tb::Handle picture) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  if (picture == nullptr || *picture == nullptr || tb::GetHandleSize(picture) < emu::kPictHeaderSize) return kTiffCannot;
  auto pic = reinterpret_cast<tb::PicHandle>(picture);
  const tb::Rect frame = (**pic).picFrame;
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (!WithinLimits(width, height)) return kTiffCannot;
  tb::GWorldPtr world = DrawPictIntoWorld(pic, width, height);
  if (world == nullptr) return kTiffCannot;

  std::vector<uint8_t> bytes;
  MemTiff m;
  m.out = &bytes;
  TIFF* t = OpenMem(&m, "w");
  bool ok = t != nullptr;
  if (ok) {
    ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1 &&
         TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1 &&
         TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) == 1 && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
         TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
         TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
         TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
         TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
         TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0)) == 1 &&
         TIFFSetField(t, TIFFTAG_XRESOLUTION, kDotsPerInch) == 1 &&
         TIFFSetField(t, TIFFTAG_YRESOLUTION, kDotsPerInch) == 1 &&
         TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1;
  }
  if (ok) {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    tb::LockPixels(pm);
    const auto* base = reinterpret_cast<const uint8_t*>(tb::GetPixBaseAddr(pm));
    const int32_t worldRow = (**pm).rowBytes & tb::kRowBytesMask;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; ok && y < height; ++y) {
      const uint8_t* src = base + static_cast<size_t>(y) * worldRow;
      for (int32_t x = 0; x < width; ++x) {
        row[3 * x] = src[4 * x + 1];
        row[3 * x + 1] = src[4 * x + 2];
        row[3 * x + 2] = src[4 * x + 3];
      }
      ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    tb::UnlockPixels(pm);
  }
  if (t != nullptr) {
    if (ok) ok = TIFFFlush(t) == 1;
    TIFFClose(t);
  }
  tb::DisposeGWorld(world);
  if (!ok || bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return kTiffCannot;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (h == nullptr) return tb::memFullErr;
  std::memcpy(*h, bytes.data(), bytes.size());
  *out = h;
  return 0;
}

int16_t TIFFToPict(const void* data, int32_t length, tb::Handle* out) {
  if (out == nullptr) return tb::paramErr;
  *out = nullptr;
  if (data == nullptr || length < 0) return tb::paramErr;
  MemTiff m;
  TIFF* t = OpenData(data, length, &m);
  if (t == nullptr) return kTiffCannot;
  uint32_t w = 0, h = 0;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) != 1 ||
      !WithinLimits(w, h)) {
    TIFFClose(t);
    return kTiffCannot;
  }
  const int64_t pixelBytes = int64_t{w} * h * 4;
  tb::Handle pict = tb::NewHandleClear(static_cast<tb::Size>(emu::kDIBPictValue + pixelBytes));
  if (pict == nullptr) {
    TIFFClose(t);
    return tb::memFullErr;
  }
  tb::HLock(pict);
  const w32::BITMAPINFOHEADER info{static_cast<uint32_t>(emu::kDIBInfoSize),
                                   static_cast<int32_t>(w),
                                   static_cast<int32_t>(h),
                                   1,
                                   32,
                                   w32::BI_RGB,
                                   static_cast<uint32_t>(pixelBytes),
                                   2835,
                                   2835,
                                   0,
                                   0};
  std::memcpy(*pict + emu::kPictHeaderSize, &info, sizeof info);
  // The raster's first row is the image's bottom one, as a bitmap stores its rows; each pixel is
  // read as red, green, blue and alpha from the low byte up, and becomes blue, green, red, 0.
  auto* pixels = reinterpret_cast<uint8_t*>(*pict + emu::kDIBPictValue);
  const bool read = TIFFReadRGBAImageOriented(t, w, h, reinterpret_cast<uint32_t*>(pixels), ORIENTATION_BOTLEFT, 0) == 1;
  TIFFClose(t);
  if (read) {
    for (int64_t i = 0; i < int64_t{w} * h; ++i) {
      uint32_t p = 0;
      std::memcpy(&p, pixels + 4 * i, 4);
      const uint32_t a = TIFFGetA(p);
      auto over = [a](uint32_t c) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
      const uint8_t px[4] = {over(TIFFGetB(p)), over(TIFFGetG(p)), over(TIFFGetR(p)), 0};
      std::memcpy(pixels + 4 * i, px, 4);
    }
  }
  tb::HUnlock(pict);
  if (!read || !emu::SetDIBPictureHeader(pict, emu::kDIBPictValue) || !emu::IsDIBPictValid(pict)) {
    tb::DisposeHandle(pict);
    return kTiffCannot;
  }
  *out = pict;
  return 0;
}

int16_t GetTIFFInfo(const void* data, int32_t length, int32_t* width, int32_t* height, int16_t* bits) {
  if (data == nullptr || length < 0) return tb::paramErr;
  MemTiff m;
  TIFF* t = OpenData(data, length, &m);
  if (t == nullptr) return kTiffCannot;
  uint32_t w = 0, h = 0;
  uint16_t perSample = 1, samples = 1;
  const bool sound = TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) == 1 &&
                     TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &perSample) == 1 &&
                     TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) == 1 && WithinLimits(w, h);
  TIFFClose(t);
  if (!sound) return kTiffCannot;
  if (width != nullptr) *width = static_cast<int32_t>(w);
  if (height != nullptr) *height = static_cast<int32_t>(h);
  if (bits != nullptr) *bits = static_cast<int16_t>(std::min<int32_t>(int32_t{perSample} * samples, 32767));
  return 0;
}

namespace {

// The file open at refNum, whole, into bytes: 0, the read error, or -1111 when it is larger than
// kMaxTIFFFileBytes.
int16_t ReadWholeFile(int16_t refNum, std::vector<uint8_t>* bytes) {
  int32_t length = 0;
  tb::OSErr err = tb::GetEOF(refNum, &length);
  if (err != tb::noErr) return err;
  if (length < 0 || length > kMaxTIFFFileBytes) return kTiffCannot;
  if ((err = tb::SetFPos(refNum, tb::fsFromStart, 0)) != tb::noErr) return err;
  bytes->resize(static_cast<size_t>(length));
  int32_t count = length;
  if (length > 0 && (err = tb::FSRead(refNum, &count, bytes->data())) != tb::noErr) return err;
  return count == length ? 0 : static_cast<int16_t>(tb::eofErr);
}

}  // namespace

int16_t ReadTIFFFile(int16_t refNum, tb::Handle* picture) {
  if (picture == nullptr) return tb::paramErr;
  *picture = nullptr;
  std::vector<uint8_t> bytes;
  const int16_t err = ReadWholeFile(refNum, &bytes);
  if (err != 0) return err;
  return TIFFToPict(bytes.data(), static_cast<int32_t>(bytes.size()), picture);
}

int16_t ReadTIFFFileInfo(int16_t refNum, int32_t* width, int32_t* height, int16_t* bits) {
  std::vector<uint8_t> bytes;
  const int16_t err = ReadWholeFile(refNum, &bytes);
  if (err != 0) return err;
  return GetTIFFInfo(bytes.data(), static_cast<int32_t>(bytes.size()), width, height, bits);
}

void InstallPortablePictProcs() {
  PortablePictProcs procs;
  procs.pictToTIFF = PictToTIFF;
  procs.tiffToPict = TIFFToPict;
  SetPortablePictProcs(procs);
}
