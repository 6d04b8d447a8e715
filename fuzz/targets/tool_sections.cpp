// The drafting and dimension tools' settings sections of a plan (323, 324, 515, 451, 284, 464, 456):
// the input's first byte picks the section, the rest is its body (cut or padded with zeros to the
// section's length). Whatever the body holds, the tools are left with values they can work with, and
// the section written afterwards reads back to the same values.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "planfile/settings_sects.h"
#include "planfile/settings_sects_tools.h"
#include "settings/default_settings.h"
#include "tools/fill_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/spline_tool.h"
#include "windows/view_camera_values.h"

namespace {

constexpr int16_t kIds[] = {323, 324, 515, 451, 284, 464, 456};

}  // namespace

MX_FUZZ_TARGET(tool_sections) {
  if (size < 1) return 0;
  const int16_t id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
  std::vector<uint8_t> body(static_cast<size_t>(SettingSectSize(id)), 0);
  std::memcpy(body.data(), data + 1, std::min(size - 1, body.size()));
  PutSettingSect(id, body.data());
  const LinDimSettings& lin = LinDimDefaults();
  if (lin.layer < 1 || lin.markerKind > 13 || !(lin.markerSize > 0.0)) std::abort();
  if (std::strlen(FillDefaults().idText) >= sizeof FillDefaults().idText) std::abort();
  if (std::strlen(SplineToolSets().idText) >= sizeof SplineToolSets().idText) std::abort();
  if (std::strlen(CurView3D().camName) >= sizeof CurView3D().camName || !std::isfinite(CurView3D().orbitRadius)) {
    std::abort();
  }
  std::vector<uint8_t> written(body.size()), again(body.size());
  GetSettingSect(id, written.data());
  PutSettingSect(id, written.data());
  GetSettingSect(id, again.data());
  if (written != again) std::abort();
  ResetSettingSects();
  return 0;
}

MX_FUZZ_SEEDS(tool_sections) {
  for (size_t i = 0; i < sizeof kIds / sizeof kIds[0]; ++i) {
    std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(kIds[i])), 0);
    GetSettingSect(kIds[i], img.data());
    std::string bytes(1, static_cast<char>(i));
    bytes.append(reinterpret_cast<const char*>(img.data()), img.size());
    out.Add("seed-" + std::to_string(kIds[i]), bytes);
    std::string ff(1, static_cast<char>(i));
    ff.append(img.size(), '\xff');
    out.Add("seed-" + std::to_string(kIds[i]) + "-ones", ff);
  }
}
