/*
 * Shades a stored scene of pre-computed samples with the edited material and a fixed grey one,
 * into the current port or into a bitmap picture. RendPreviewFileRef supplies the open scene file;
 * RenderMaterialPreview loads it whole, builds the lights and two shading records, and hands
 * ShadePixel to the decoder. ShadePixel adds up a pixel's samples through ShadePreviewSample.
 * MakeMatPreviewPict runs the same preview inside an offscreen world. Lights and records are built
 * anew for each run, so only the file reference lasts between calls.
 */
#include "render/material_preview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "M/store/env_record.h"
#include "M/store/render_mats.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "render/render_pixels.h"
#include "windows/image_worlds.h"

namespace {

constexpr int16_t kPreviewFail = -1111;
// A scene file is a small picture's worth of samples; anything far larger is not one.
constexpr int32_t kMaxSceneBytes = 32 * 1024 * 1024;
constexpr const char* kSceneFileName = "Material Preview";
constexpr uint16_t kDefaultMatGrey = 14306;

int16_t gSceneRef = 0;
// Set by the first attempt, so a scene file that could not be opened is not looked for again on
// later calls.
bool gSceneTried = false;

// The default material of a model: grey 14306, ambient and diffuse 100.
MaterialRec DefaultPreviewMaterial() {
  MaterialRec m{};
  for (uint16_t& c : m.surfaceRGB) c = kDefaultMatGrey;
  m.ambientPc = 100;
  m.diffusePc = 100;
  return m;
}

struct ShadeRun {
  ShadeRec recs[2];
  PreviewLights lights;
  float ground[3] = {};
};

// Samples come front to back, and w is the share of light still let through by those already
// added. An opaque sample ends the loop; if none does, the ground colour fills in with what
// remains of w. A pixel without samples stays black.
void ShadePixel(void* context, int32_t column, int32_t row, const PreviewSample* samples, int32_t count) {
  const ShadeRun& run = *static_cast<const ShadeRun*>(context);
  float w = 1.0f;
  float c[3] = {0, 0, 0};
  bool opaque = false;
  for (int32_t i = 0; i < count && !opaque; ++i) {
    const PreviewSample& s = samples[i];
    opaque = ShadePreviewSample(s, &w, false, c, run.recs[s.slot != 0 ? 1 : 0], false, run.lights);
  }
  if (count > 0 && !opaque) {
    for (int k = 0; k < 3; ++k) c[k] += w * run.ground[k];
  }
  PutPreviewPixel(column, row, c);
}

}  // namespace

bool ShadePreviewSample(const PreviewSample& sample, float* w, bool textured, float C[3], const ShadeRec& record,
                        bool useTexture, const PreviewLights& lights) {
  // Texels need the model's texture service, which the preview does not start: a texture asked
  // for leaves the record's own colours (cover 0).
  (void)textured;
  (void)useTexture;
  float colour[3];
  // This kind of record takes no light: its surface colour is used as it stands, though the weight
  // and transparency steps below still apply.
  if ((record.flags & m3d::kRenderType7) != 0) {
    for (int k = 0; k < 3; ++k) colour[k] = record.surface[k];
  } else {
    const double d = sample.distance;
    // A light from the viewer at a quarter of the diffuse strength, which reaches samples in
    // shadow too: kd 0.8 at viewCos 0.5 gives 0.8 * 0.5 * 0.25 = 0.1.
    float head = sample.viewCos > 0 ? static_cast<float>(record.kd * sample.viewCos * 0.25) : 0.0f;
    // Emission falls off with distance: emissionAtt 0.1 at distance 10 gives 1 / (1 + 1) = 0.5.
    const double g = 1.0 / (record.emissionAtt * d + 1.0);
    for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(g * record.emission[k] + record.ambient[k]);
    const bool lit = sample.shadow == 0 || lights.seeThrough;
    const double h = 1.0 / (lights.hazeDensity * d + 1.0);
    if (lit) {
      head += static_cast<float>(h * record.kd * sample.diffuseCos);
      if (sample.specularCos > 1e-10 && record.shine > 0) {
        const double spec = std::pow(static_cast<double>(sample.specularCos), record.shine) * record.ks * h;
        for (int k = 0; k < 3; ++k) colour[k] += static_cast<float>(spec * record.specular[k]);
      }
    }
    // Level 2 needs both haze switched on and a haze colour that is not black. The haze colour
    // gains what the fade takes away: a fade of 0.75 adds a quarter of it.
    if (lights.hazeLevel > 1) {
      const double f = lit ? h : g;
      if (1.0 - f > 0.00001) {
        for (int k = 0; k < 3; ++k) colour[k] += static_cast<float>((1.0 - f) * lights.haze[k]);
      }
    }
    for (int k = 0; k < 3; ++k) colour[k] += record.surface[k] * head;
  }
  if (*w < 1.0f) {
    for (float& v : colour) v *= *w;
  }
  double q = 1.0;
  if (record.kt > 0.001f) {
    const double vc = std::fabs(static_cast<double>(sample.viewCos));
    if (vc > 0.00001) {
      // Looking straight on (vc 1) with kt 0.6 gives q 0.4: the sample keeps 0.4 of its colour and
      // w drops from 1 to 0.6 for what lies behind. A slanting look has a smaller vc, so with a
      // positive tratt q rises and the surface covers more.
      q = 1.0 - record.kt * std::pow(vc, static_cast<double>(record.tratt));
      for (float& v : colour) v = static_cast<float>(v * q);
    } else {
      *w = 0.0f;  // a grazing look through a transparent surface lets nothing behind it through
    }
  }
  const double s = 1.0;  // no texel cover
  *w = static_cast<float>((1.0 - s * q) * *w);
  for (int k = 0; k < 3; ++k) C[k] += colour[k];
  return record.kt <= 0.001f;
}

ShadeRec PreviewShadeRec(const MaterialRec& material, const float light[3], const float ambient[3]) {
  m3d::RenderMat m{};
  m3d::RenderMatFromDef(material, light, ambient, &m);
  ShadeRec s;
  s.flags = m.flags;
  s.fillIndex = m.fill;
  for (int k = 0; k < 3; ++k) {
    s.surface[k] = m.colour[k];
    s.ambient[k] = m.ambient[k];
    s.specular[k] = m.specular[k];
    s.emission[k] = m.emission[k];
  }
  s.kd = m.kd;
  s.ks = m.ks;
  s.kt = m.kt;
  s.shine = m.shine;
  s.tratt = m.transpAtten;
  s.emissionAtt = m.emissionAtten;
  s.texture = 0;
  return s;
}

// Without a view state the light is white, and ambient and haze are black. The current 3D
// environment is read without a test, so it must exist by now.
PreviewLights CurrentPreviewLights(const MaterialRec& material) {
  PreviewLights l;
  const View3DState* view = CurView3DState();
  const RenderSettings& r = CurEnv3D()->render;
  for (int k = 0; k < 3; ++k) {
    l.light[k] = view != nullptr ? view->lightColor[k] / 65535.0f : 1.0f;
    l.ambient[k] = view != nullptr ? view->mixedColor[k] / 65535.0f : 0.0f;
    l.haze[k] = view != nullptr ? view->thirdColor[k] / 65535.0f : 0.0f;
  }
  l.hazeDensity = std::isfinite(r.hazeDensity) ? r.hazeDensity : 0.0f;
  l.hazeLevel = static_cast<int16_t>((r.hazeOn != 0 ? 1 : 0) + (l.haze[0] > 0 || l.haze[1] > 0 || l.haze[2] > 0 ? 1 : 0));
  l.seeThrough = material.transpPc > 70;
  return l;
}

int16_t RenderMaterialPreview(int16_t fileRef, const MaterialRec& material) {
  int32_t eof = 0;
  tb::OSErr err = tb::GetEOF(fileRef, &eof);
  if (err != tb::noErr) return err;
  if (eof < 16 || eof > kMaxSceneBytes) return kPreviewFail;
  tb::Handle data = tb::NewHandle(eof);
  if (data == nullptr) return -108;
  int32_t count = eof;
  // The scene file stays open between previews and an earlier read leaves its position at the end,
  // so go back to the start first.
  err = tb::SetFPos(fileRef, tb::fsFromStart, 0);
  if (err == tb::noErr) err = tb::FSRead(fileRef, &count, *data);
  if (err == tb::noErr && count != eof) err = tb::eofErr;
  if (err != tb::noErr) {
    tb::DisposeHandle(data);
    return err;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
  PreviewSceneInfo info;
  // The header is checked before the preview buffer is opened, because the buffer's size comes
  // from it.
  if (ReadPreviewSceneHeader(bytes, static_cast<size_t>(eof), &info) != 0) {
    tb::DisposeHandle(data);
    return kPreviewFail;
  }
  ShadeRun run;
  run.lights = CurrentPreviewLights(material);
  run.recs[0] = PreviewShadeRec(material, run.lights.light, run.lights.ambient);
  run.recs[1] = PreviewShadeRec(DefaultPreviewMaterial(), run.lights.light, run.lights.ambient);
  const uint16_t* g = CurEnv3D()->render.groundColour;
  for (int k = 0; k < 3; ++k) run.ground[k] = g[k] / 65535.0f;
  OpenPreviewBuf(static_cast<int16_t>(info.width), static_cast<int16_t>(info.height));
  const int16_t status = DecodePreviewScene(bytes, static_cast<size_t>(eof), &info, ShadePixel, &run);
  tb::DisposeHandle(data);
  if (status != 0) {
    ClosePreviewMap();
    return status;
  }
  ClosePreviewBuf();
  return 0;
}

// The rectangle sets only the size of the offscreen world; the scene is drawn at its own size from
// the top left and is not scaled to fit.
tb::PicHandle MakeMatPreviewPict(int16_t fileRef, const MaterialRec& material, const tb::Rect& rect) {
  const int16_t width = static_cast<int16_t>(rect.right - rect.left), height = static_cast<int16_t>(rect.bottom - rect.top);
  if (width <= 0 || height <= 0) return nullptr;
  // The preview is drawn into an offscreen world of the rectangle's size, whose pixels then become
  // a bitmap picture.
  tb::Rect frame{0, 0, height, width};
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != 0 || world == nullptr) return nullptr;
  tb::SetGWorld(world, nullptr);
  const int16_t status = RenderMaterialPreview(fileRef, material);
  // The caller's port is put back before the status is looked at, so a failed preview does not
  // leave drawing aimed at the world disposed of below.
  tb::SetGWorld(savedPort, savedDevice);
  tb::PicHandle picture = nullptr;
  if (status == 0 && PixelsToDIB(tb::GetGWorldPixMap(world), &frame, &picture, nullptr, 32) != 0) picture = nullptr;
  tb::DisposeGWorld(world);
  return picture;
}

int16_t RendPreviewFileRef() {
  if (gSceneRef != 0 || gSceneTried) return gSceneRef;
  gSceneTried = true;
  const std::string path = tb::GetProgramResourcePath() + "/" + kSceneFileName;
  tb::FSSpec spec{};
  int16_t ref = 0;
  if (tb::HostPathToFSSpec(path, &spec) == tb::noErr && tb::FSpOpenDF(&spec, tb::fsRdPerm, &ref) == tb::noErr) {
    gSceneRef = ref;
  }
  return gSceneRef;
}
