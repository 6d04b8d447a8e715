#include "M/store/model_textures.h"

#include <cmath>
#include <cstring>

#include "base/dyn_arrays.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"

namespace m3d {

namespace {

constexpr int16_t kFail = -1111;
constexpr double kSizeTolerance = 0.00001;
constexpr int16_t kRtxtReserved = static_cast<int16_t>(0x8000);

TexProcs gProcs{};

int32_t Append(const RtxtRec& rec) { return AddRTXT(&rec); }

}  // namespace

void SetTexProcs(const TexProcs* procs) { gProcs = procs != nullptr ? *procs : TexProcs{}; }

RtxtRec* GetRtxtRec(int32_t i) { return static_cast<RtxtRec*>(GetRTXT(i)); }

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
    if (w >= 1 && h >= 1) *pixelWidth = static_cast<int16_t>(w), *pixelHeight = static_cast<int16_t>(h);
  }
  if (pict != nullptr) tb::DisposeHandle(pict);
  if (err == 0 && *pixelWidth == 0) err = kFail;
  return err;
}

int16_t AddDefaultRtxt() {
  if (CurModel() == nullptr || GetRTXTNum() != 0) return kFail;
  RtxtRec r{};
  r.status = kRtxtNotRead;
  r.bitsPerPixel = 32;
  if (gProcs.defaultTexture != nullptr &&
      gProcs.defaultTexture(&r.width, &r.height, &r.pixelWidth, &r.pixelHeight, &r.picture) != 0) {
    r = RtxtRec{};
    r.status = kRtxtNotRead;
    r.bitsPerPixel = 32;
  }
  return Append(r) == 1 ? 0 : kFail;
}

int32_t AddRtxtRec(int16_t pixelWidth, int16_t pixelHeight, float width, float height, const tb::FSSpec* picture,
                   int16_t flags) {
  RtxtRec r{};
  r.status = static_cast<int16_t>(flags & ~kRtxtReserved);
  r.bitsPerPixel = 32;
  r.width = width, r.height = height;
  if (picture != nullptr) r.picture = *picture;
  r.pixelWidth = pixelWidth, r.pixelHeight = pixelHeight;
  return Append(r);
}

int32_t FindOrAddRtxt(int16_t status, const tb::FSSpec* picture, double width, double height) {
  if (CurModel() == nullptr || picture == nullptr || !std::isfinite(width) || !std::isfinite(height)) return kFail;
  for (int32_t i = 2; i <= GetRTXTNum(); ++i) {
    const RtxtRec* r = GetRtxtRec(i);
    if ((r->status & kRtxtMatchFlags) != (status & kRtxtMatchFlags)) continue;
    if (CompareSpecs(&r->picture, picture) != 0) continue;
    if (std::fabs(r->width - width) + std::fabs(r->height - height) < kSizeTolerance) return i;
  }
  int16_t pw = 0, ph = 0;
  const int16_t err = gProcs.pictureSize != nullptr ? gProcs.pictureSize(picture, &pw, &ph)
                                                    : MeasurePictureFile(picture, &pw, &ph);
  if (err != 0 || pw < 1 || ph < 1) return kFail;
  // Entry 1 stays the default texture.
  if (GetRTXTNum() == 0 && AddDefaultRtxt() != 0) return kFail;
  return AddRtxtRec(pw, ph, static_cast<float>(width), static_cast<float>(height), picture,
                    static_cast<int16_t>(status | kRtxtNotRead));
}

}  // namespace m3d
