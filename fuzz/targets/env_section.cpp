// The 3D environment section of a plan (303): the input is the section's body. A body that is taken
// must leave rendering settings that name a picture of 5..32000 pixels with its rendered range inside
// it, a usable projection, image size and display counts, and a record that is written back and
// taken again unchanged; a refused body leaves the record as it was. A body with a whole record is
// also read as one of the other byte order (the record swapped first), under the same checks.
// The body's payload (after its 4-byte tag) is also taken as plans, preferences and model files take
// it, in both byte orders: the current record of 456 or 712 bytes, the older one of 380 or 636 bytes
// converted through the old plan readers' converter. A payload taken there passes the same checks; a
// payload refused leaves the environment as a reset one. A payload of 512 bytes is also taken as the
// oldest plans' environment record (section 60): its missing fields filled, then converted.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "M/store/env_record.h"
#include "M/store/model_file.h"
#include "fuzz_target.h"
#include "planfile/old_env_sects.h"

namespace {

// The environment as it is after a take: its settings usable and, when taken, a record written back
// and taken again unchanged.
void CheckEnvAfterTake(bool taken) {
  EnvSettings s{};
  GetEnvSettings(&s);
  if (!SanitizeEnvSettings(&s)) std::abort();
  if (s.picWidth < 1 || s.picWidth > kMaxRenderSide || s.picHeight < 1 || s.picHeight > kMaxRenderSide) std::abort();
  if (s.firstRow < 1 || s.lastRow < s.firstRow || s.lastRow > s.picHeight) std::abort();
  if (s.firstCol < 1 || s.lastCol < s.firstCol || s.lastCol > s.picWidth) std::abort();
  if (s.bkgPictRef.name[0] > 31 || s.picResolution < 1) std::abort();
  if (s.oversample < 1 || s.oversample > 4 || s.scanMode < 1 || s.scanMode > 4) std::abort();
  if (s.bandLines < 1 || s.colourCacheRun < 0 || (s.bkgPict != 0 && s.bkgPict != 1)) std::abort();
  if (taken) {
    // The view state taken is one the drawing can use.
    const View3DState& v = CurEnv3D()->view0;
    if (!IsUsableProjRec(v.proj)) std::abort();
    const int32_t w = int32_t{v.imageRect[3]} - v.imageRect[1], h = int32_t{v.imageRect[2]} - v.imageRect[0];
    if (w < 5 || w > kMaxRenderSide || h < 5 || h > kMaxRenderSide) std::abort();
    if (CurEnv3D()->dispCount1 < 1 || CurEnv3D()->dispCount2 < 0 || CurEnv3D()->dispCount2 > 30000) std::abort();
    // What was taken is written back and taken again unchanged.
    uint8_t out[kEnvSectionSize];
    PackEnvSection(out);
    uint8_t written[kEnv3DRecSize];
    std::memcpy(written, Env3DRecBytes(), kEnv3DRecSize);
    if (std::memcmp(out + 4, written, kEnv3DRecSize) != 0) std::abort();
    if (!TakeEnvSection(out, 4 + kEnv3DRecSize)) std::abort();
    if (std::memcmp(written, Env3DRecBytes(), kEnv3DRecSize) != 0) std::abort();
  }
}

void EnvSectTakeAndCheck(const uint8_t* data, size_t size) {
  ResetEnv3D();
  uint8_t before[kEnv3DRecSize];
  std::memcpy(before, Env3DRecBytes(), kEnv3DRecSize);
  const bool taken = TakeEnvSection(data, static_cast<int32_t>(size));
  if (!taken && std::memcmp(before, Env3DRecBytes(), kEnv3DRecSize) != 0) std::abort();
  CheckEnvAfterTake(taken);
}

// The payload as the section readers of plans, preferences and model files take it. A refused
// payload leaves a reset environment; the creator block (its date stamp follows the clock) is not
// compared.
void EnvPayloadTakeAndCheck(const uint8_t* payload, size_t size, bool swap) {
  SetOldEnvRecordTaker(TakeOldEnvPayload);
  ResetEnv3D();
  uint8_t reset[kEnv3DRecSize];
  std::memcpy(reset, Env3DRecBytes(), kEnv3DRecSize);
  constexpr size_t kFrom = offsetof(Env3DRec, view0);
  CurEnv3D()->view0.method = static_cast<int16_t>(CurEnv3D()->view0.method + 1);
  const int16_t err = TakeEnvSectPayload(payload, static_cast<int32_t>(size), swap);
  if (err != 0 && std::memcmp(reset + kFrom, Env3DRecBytes() + kFrom, kEnv3DRecSize - kFrom) != 0) std::abort();
  CheckEnvAfterTake(err == 0);
}

// The oldest plans' record as their section reader takes it after reading its bytes.
void Env46TakeAndCheck(const uint8_t* payload) {
  ResetEnv3D();
  uint8_t rec[kEnv46RecSize];
  std::memcpy(rec, payload, sizeof rec);
  FixEnv46Rec(rec);
  ConvEnv46Rec(rec);
  CheckEnvAfterTake(true);
}

}  // namespace

MX_FUZZ_TARGET(env_section) {
  EnvSectTakeAndCheck(data, size);
  if (size >= static_cast<size_t>(4 + kEnv3DRecSize)) {
    uint8_t swapped[4 + kEnv3DRecSize];
    std::memcpy(swapped, data, sizeof swapped);
    SwapEnv3DRec(swapped + 4);
    EnvSectTakeAndCheck(swapped, sizeof swapped);
  }
  if (size >= 4) {
    for (const bool swap : {false, true}) EnvPayloadTakeAndCheck(data + 4, size - 4, swap);
  }
  if (size == static_cast<size_t>(4 + kEnv46RecSize)) Env46TakeAndCheck(data + 4);
  return 0;
}

MX_FUZZ_SEEDS(env_section) {
  ResetEnv3D();
  uint8_t body[kEnvSectionSize];
  PackEnvSection(body);
  out.Add("seed-section", std::string(reinterpret_cast<const char*>(body), sizeof body));
  out.Add("seed-without-path", std::string(reinterpret_cast<const char*>(body), 4 + kEnv3DRecSize));
  EnvSettings s{};
  GetEnvSettings(&s);
  s.picWidth = -3;
  s.lastRow = 32767;
  s.bkgPictRef.name[0] = 255;
  SetEnvSettings(s);
  PackEnvSection(body);
  out.Add("seed-damaged-settings", std::string(reinterpret_cast<const char*>(body), sizeof body));
  out.Add("seed-old-form", std::string(380, '\x01'));
  // The older record (380 bytes: the projection numbers as floats, the fields after them 76 bytes
  // earlier; 636 with the picture's path) made from the current one, in both byte orders, and with a
  // projection kind the program does not draw.
  ResetEnv3D();
  CurEnv3D()->view0.method = 13;
  CurEnv3D()->hiddenLineParam = 7;
  const uint8_t* own = Env3DRecBytes();
  std::string older(4 + kOldEnvRecSize, '\0');
  std::memcpy(older.data(), "3DEV", 4);
  std::memcpy(older.data() + 4, own, 68);
  for (int i = 0; i < 18; ++i) {
    double wide = 0;
    std::memcpy(&wide, own + 72 + 8 * i, 8);
    const float narrow = static_cast<float>(wide);
    std::memcpy(older.data() + 4 + 68 + 4 * i, &narrow, 4);
  }
  std::memcpy(older.data() + 4 + 140, own + 216, kEnv3DRecSize - 216);
  out.Add("seed-older-record", older);
  std::string withPath = older;
  withPath.append("/pictures/sky.pict");
  withPath.resize(4 + kOldEnvRecSize + kOldEnvPathSize, '\0');
  out.Add("seed-older-record-with-path", withPath);
  std::string otherOrder = older;
  SwapOldEnvRec(reinterpret_cast<uint8_t*>(otherOrder.data()) + 4);
  out.Add("seed-older-record-other-order", otherOrder);
  std::string badKind = older;
  const int16_t kind = 9999;
  std::memcpy(badKind.data() + 4 + 64, &kind, 2);
  out.Add("seed-older-record-unknown-projection", badKind);
  // The oldest record (512 bytes): of version 4.05 with the standard view, of a version before 4.01
  // (its later fields filled in), and a camera with its angle's tangent and distance out of reach.
  std::string oldest(4 + kEnv46RecSize, '\0');
  std::memcpy(oldest.data(), "3DEN", 4);
  std::memcpy(oldest.data() + 4, "Murvidax", 8);
  std::memcpy(oldest.data() + 4 + 16, "4.05", 4);
  oldest[4 + 86] = 7;
  const int16_t picSize[3] = {300, 200, 72};
  std::memcpy(oldest.data() + 4 + 266, picSize, sizeof picSize);
  out.Add("seed-oldest-record", oldest);
  std::string before401 = oldest;
  std::memcpy(before401.data() + 4 + 16, "4.0\0", 4);
  out.Add("seed-oldest-record-before-401", before401);
  std::string camera = oldest;
  camera[4 + 86] = 10;
  const float far[2] = {1e38f, -1e30f};
  std::memcpy(camera.data() + 4 + 156, far, sizeof far);
  out.Add("seed-oldest-record-far-camera", camera);
  ResetEnv3D();
}
