// The materials dialog's preview scene file: the input is the scene file, drawn as the preview of a
// plain and of a transparent material into an offscreen world of the picture's size. A refused file
// gives -1111 and draws nothing; the decoder never reports a pixel outside the picture or more
// samples than a pixel may hold.
#include <cstdlib>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "fuzz_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "render/material_preview.h"
#include "render/preview_scene.h"

namespace {

struct Bounds {
  int32_t width, height, kind;
};

void CheckPixel(void* context, int32_t column, int32_t row, const PreviewSample* samples, int32_t count) {
  const Bounds& b = *static_cast<const Bounds*>(context);
  if (column < 0 || row < 0 || column >= b.width || row >= b.height || count < 0) std::abort();
  if ((b.kind == kPreviewPacked || b.kind == kPreviewPackedTex) && count > kPreviewMaxPacked) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    if (samples[i].slot != 0 && samples[i].slot != 1) std::abort();
  }
}

void DrawPreview(int16_t ref, const PreviewSceneInfo& info, const MaterialRec& m) {
  const tb::Rect frame{0, 0, static_cast<int16_t>(info.height), static_cast<int16_t>(info.width)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != 0 || world == nullptr) return;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  const int16_t err = RenderMaterialPreview(ref, m);
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  if (err != 0 && err != -1111) std::abort();
}

MaterialRec FuzzMaterial(int16_t transp) {
  MaterialRec m{};
  m.surfaceRGB[0] = 50000;
  m.surfaceRGB[2] = 20000;
  for (uint16_t& c : m.specularRGB) c = 65535;
  m.ambientPc = 30;
  m.diffusePc = 80;
  m.specularPc = 60;
  m.shine = 2500;
  m.transpPc = transp;
  m.transpAtt = 150;
  m.emissionAtt = 40;
  return m;
}

std::string Scene(int16_t kind) {
  std::vector<std::vector<PreviewSample>> pixels(6);
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (size_t k = 0; k <= i % 3; ++k) {
      PreviewSample s;
      s.slot = static_cast<int16_t>(k & 1);
      s.shadow = static_cast<int16_t>(i & 1);
      s.distance = 2.0f + static_cast<float>(i);
      s.diffuseCos = 0.5f;
      s.specularCos = 0.25f * static_cast<float>(k);
      s.viewCos = 0.75f;
      s.u = 0.5f;
      s.v = 0.125f * static_cast<float>(i);
      pixels[i].push_back(s);
    }
  }
  pixels[4].clear();
  const std::vector<uint8_t> b = WritePreviewScene(kind, 3, 2, pixels);
  return std::string(b.begin(), b.end());
}

}  // namespace

MX_FUZZ_TARGET(mat_preview) {
  PreviewSceneInfo info;
  const int16_t header = ReadPreviewSceneHeader(data, size, &info);
  Bounds b{info.width, info.height, info.kind};
  const int16_t decoded = DecodePreviewScene(data, size, &info, CheckPixel, &b);
  if (decoded != 0 && decoded != -1111) std::abort();
  if (decoded == 0 && header != 0) std::abort();
  // Drawing needs the 3D environment (its light colours and render settings); big pictures are
  // decoded only.
  if (header != 0 || info.width > 256 || info.height > 256) return 0;
  if (Init3DEnv() != 0) return 0;
  ResetEnv3D();
  const std::string path = mxfuzz::ScratchDir() + "/scene";
  if (!mxfuzz::WriteHostFile(path, data, size)) return 0;
  tb::FSSpec spec{};
  int16_t ref = 0;
  if (tb::HostPathToFSSpec(path, &spec) != tb::noErr || tb::FSpOpenDF(&spec, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  DrawPreview(ref, info, FuzzMaterial(0));
  DrawPreview(ref, info, FuzzMaterial(85));
  tb::FSClose(ref);
  return 0;
}

MX_FUZZ_SEEDS(mat_preview) {
  out.Add("run_list", Scene(kPreviewRunList));
  out.Add("packed", Scene(kPreviewPacked));
  out.Add("run_list_tex", Scene(kPreviewRunListTex));
  out.Add("packed_tex", Scene(kPreviewPackedTex));
}
