// The 3D environment section of a plan (303): the input is the section's body. A body that is taken
// must leave rendering settings that name a picture of 5..32000 pixels with its rendered range inside
// it, a usable projection, image size and display counts, and a record that is written back and
// taken again unchanged; a refused body leaves the record as it was. A body with a whole record is
// also read as one of the other byte order (the record swapped first), under the same checks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "M/store/env_record.h"
#include "fuzz_target.h"

namespace {

void EnvSectTakeAndCheck(const uint8_t* data, size_t size) {
  ResetEnv3D();
  uint8_t before[kEnv3DRecSize];
  std::memcpy(before, Env3DRecBytes(), kEnv3DRecSize);
  const bool taken = TakeEnvSection(data, static_cast<int32_t>(size));
  if (!taken && std::memcmp(before, Env3DRecBytes(), kEnv3DRecSize) != 0) std::abort();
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

}  // namespace

MX_FUZZ_TARGET(env_section) {
  EnvSectTakeAndCheck(data, size);
  if (size >= static_cast<size_t>(4 + kEnv3DRecSize)) {
    uint8_t swapped[4 + kEnv3DRecSize];
    std::memcpy(swapped, data, sizeof swapped);
    SwapEnv3DRec(swapped + 4);
    EnvSectTakeAndCheck(swapped, sizeof swapped);
  }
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
}
