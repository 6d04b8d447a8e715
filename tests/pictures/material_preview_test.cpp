// The material preview: scene files of every kind written and decoded back to the samples written,
// damaged scene files refused, the shading of a constant-colour and of a transparent material on a
// scene through the real preview buffer, and the program's own scene file.
#include "render/material_preview.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "pictures/render_rig.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "render/preview_scene.h"

namespace material_preview_test {

namespace {

using Pixels = std::vector<std::vector<PreviewSample>>;

PreviewSample Sample(int16_t slot, int16_t shadow, float d, float diffuse, float spec, float view, float u = 0,
                     float v = 0) {
  PreviewSample s;
  s.slot = slot;
  s.shadow = shadow;
  s.distance = d;
  s.diffuseCos = diffuse;
  s.specularCos = spec;
  s.viewCos = view;
  s.u = u;
  s.v = v;
  return s;
}

// A 4 x 3 picture: row 0 two pixels from column 1 (one of them empty), row 1 none, row 2 the whole
// width with one to three samples. Every value packs exactly.
Pixels SmallScene() {
  Pixels p(12);
  p[1] = {Sample(0, 0, 4.5f, 0.75f, 0.5f, 0.875f, 0.25f, 0.5f), Sample(1, 1, 6.0f, 0.0f, 0.0f, 0.625f, 1.5f, 0.125f)};
  p[3] = {Sample(1, 0, 2.0f, 0.3125f, 0.0f, 1.0f, 0.75f, 0.0f)};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k <= c % 3; ++k) {
      p[8 + static_cast<size_t>(c)].push_back(
          Sample(static_cast<int16_t>(k & 1), static_cast<int16_t>(c & 1), 3.0f + c, -0.5f, 0.0625f * (k + 1), 0.5f,
                 0.5f * k, 0.25f * c));
    }
  }
  return p;
}

struct Seen {
  int32_t column, row;
  std::vector<PreviewSample> samples;
};

void Collect(void* context, int32_t column, int32_t row, const PreviewSample* samples, int32_t count) {
  static_cast<std::vector<Seen>*>(context)->push_back(Seen{column, row, std::vector<PreviewSample>(samples, samples + count)});
}

int16_t Decode(const std::vector<uint8_t>& bytes, std::vector<Seen>* seen, PreviewSceneInfo* info = nullptr) {
  seen->clear();
  return DecodePreviewScene(bytes.data(), bytes.size(), info, Collect, seen);
}

TEST(PreviewScene, PackedValuesComeBackAsWritten) {
  for (float v : {0.0f, 0.5f, 0.75f, -1.25f, 3.0f, 1000.0f, 0.001953125f, 0.875f, 40000.0f, -0.0625f}) {
    EXPECT_EQ(UnpackPreviewFloat(PackPreviewFloat(v)), v) << v;
  }
  // Ten mantissa bits: a value between two packed ones comes back within their spacing.
  EXPECT_NEAR(UnpackPreviewFloat(PackPreviewFloat(0.7071f)), 0.7071f, 0.7071f / 1024);
  // Out of range: tiny values become 0, huge ones the largest.
  EXPECT_EQ(UnpackPreviewFloat(PackPreviewFloat(1e-6f)), 0.0f);
  EXPECT_GT(UnpackPreviewFloat(PackPreviewFloat(1e9f)), 65000.0f);
}

TEST(PreviewScene, EveryKindDecodesToTheSamplesWritten) {
  const Pixels pixels = SmallScene();
  for (int16_t kind : {kPreviewRunList, kPreviewPacked, kPreviewRunListTex, kPreviewPackedTex}) {
    SCOPED_TRACE(kind);
    const bool packed = kind == kPreviewPacked || kind == kPreviewPackedTex;
    const bool tex = kind == kPreviewRunListTex || kind == kPreviewPackedTex;
    std::vector<Seen> seen;
    PreviewSceneInfo info;
    ASSERT_EQ(Decode(WritePreviewScene(kind, 4, 3, pixels), &seen, &info), 0);
    EXPECT_EQ(info.kind, kind);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    // The run list names only pixels with samples; the packed form every pixel of a row's span.
    std::vector<std::pair<int32_t, int32_t>> want;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        const bool inSpan = r == 2 || (r == 0 && c >= 1 && c <= 3);
        if (packed ? inSpan : !pixels[static_cast<size_t>(r * 4 + c)].empty()) want.emplace_back(c, r);
      }
    }
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].column, want[i].first);
      EXPECT_EQ(seen[i].row, want[i].second);
      const auto& written = pixels[static_cast<size_t>(seen[i].row * 4 + seen[i].column)];
      ASSERT_EQ(seen[i].samples.size(), written.size());
      for (size_t k = 0; k < written.size(); ++k) {
        const PreviewSample& a = seen[i].samples[k];
        const PreviewSample& b = written[k];
        EXPECT_EQ(a.slot, b.slot);
        EXPECT_EQ(a.shadow, b.shadow);
        EXPECT_EQ(a.distance, b.distance);
        EXPECT_EQ(a.diffuseCos, b.diffuseCos);
        EXPECT_EQ(a.specularCos, b.specularCos);
        EXPECT_EQ(a.viewCos, b.viewCos);
        EXPECT_EQ(a.u, tex ? b.u : 0.0f);
        EXPECT_EQ(a.v, tex ? b.v : 0.0f);
      }
    }
  }
}

void PutI16At(std::vector<uint8_t>* b, size_t at, int16_t v) { std::memcpy(b->data() + at, &v, 2); }
void PutI32At(std::vector<uint8_t>* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }

TEST(PreviewScene, DamagedFilesAreRefused) {
  const Pixels pixels = SmallScene();
  // Every file cut short is refused, whatever the kind.
  for (int16_t kind : {kPreviewRunList, kPreviewPacked, kPreviewRunListTex, kPreviewPackedTex}) {
    const std::vector<uint8_t> whole = WritePreviewScene(kind, 4, 3, pixels);
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      if (n >= 16) PutI32At(&cut, 0, static_cast<int32_t>(n - 16));  // a header that agrees with the length
      std::vector<Seen> seen;
      EXPECT_EQ(Decode(cut, &seen), -1111) << "kind " << kind << " cut to " << n;
    }
  }
  // Packed: second header at 16, row table at 32 (R = 4), column table at 40 (K = 3).
  struct Case {
    const char* what;
    int16_t kind;
    void (*damage)(std::vector<uint8_t>*);
  };
  const Case cases[] = {
      {"kind 6", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 4, 6); }},
      {"kind 1", kPreviewRunList, [](std::vector<uint8_t>* b) { PutI32At(b, 4, 1); }},
      {"width 0", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 8, 0); }},
      {"height 5000", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 12, 5000); }},
      {"data size past the end", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 0, 1 << 30); }},
      {"negative sample count", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 28, -4); }},
      {"sample count past the end", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI32At(b, 28, 1 << 28); }},
      {"row start past the pixels", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI16At(b, 34, 90); }},
      {"rows out of order", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI16At(b, 36, 1); }},
      {"column outside the picture", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI16At(b, 40, 4); }},
      {"row running past the right side", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI16At(b, 40, 2); }},
      {"pixels without a column", kPreviewPacked, [](std::vector<uint8_t>* b) { PutI16At(b, 40, -1); }},
      {"more samples than written", kPreviewPacked, [](std::vector<uint8_t>* b) { (*b)[46] = 0xFF; }},
      {"run list row outside", kPreviewRunList, [](std::vector<uint8_t>* b) { PutI16At(b, 16, 3); }},
      {"run list column outside", kPreviewRunList, [](std::vector<uint8_t>* b) { PutI16At(b, 18, 9); }},
      {"run list slot 2", kPreviewRunList, [](std::vector<uint8_t>* b) { PutI16At(b, 24, 2); }},
      {"run list count past the end", kPreviewRunList, [](std::vector<uint8_t>* b) { PutI16At(b, 20, 3000); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = WritePreviewScene(c.kind, 4, 3, pixels);
    c.damage(&b);
    std::vector<Seen> seen;
    EXPECT_EQ(Decode(b, &seen), -1111) << c.what;
  }
}

// ---- Shading through the preview buffer ----

class MaterialPreview : public render_rig::RenderFolder {
 protected:
  void SetUp() override {
    RenderFolder::SetUp();
    View3DState* view = CurView3DState();
    ASSERT_NE(view, nullptr);
    for (int k = 0; k < 3; ++k) {
      view->lightColor[k] = 65535;
      view->mixedColor[k] = 65535;
      view->thirdColor[k] = 0;
    }
    RenderSettings& r = CurEnv3D()->render;
    r.hazeOn = 0;
    r.groundColour[0] = r.groundColour[1] = 0;
    r.groundColour[2] = 65535;
  }
  void TearDown() override {
    if (ref_ != 0) tb::FSClose(ref_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
    RenderFolder::TearDown();
  }
  // The scene written as a file of the scratch folder and opened; its preview drawn into an
  // offscreen world of the scene's size filled with white first.
  int16_t Render(const std::vector<uint8_t>& scene, int32_t width, int32_t height, const MaterialRec& m) {
    const std::string path = folder_ + "/scene";
    {
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(scene.data()), static_cast<std::streamsize>(scene.size()));
    }
    tb::FSSpec spec{};
    EXPECT_EQ(tb::HostPathToFSSpec(path, &spec), tb::noErr);
    EXPECT_EQ(tb::FSpOpenDF(&spec, tb::fsRdPerm, &ref_), tb::noErr);
    const tb::Rect frame{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    EXPECT_EQ(tb::NewGWorld(&world_, 32, &frame, nullptr, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world_, nullptr);
    const int16_t err = RenderMaterialPreview(ref_, m);
    tb::SetGWorld(port, device);
    return err;
  }
  // The world's pixel as red, green, blue.
  std::array<int, 3> PixelAt(int32_t column, int32_t row) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    const uint8_t* p = reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + row * ((*pm)->rowBytes & 0x3fff) + column * 4;
    return {p[1], p[2], p[3]};
  }
  int16_t ref_ = 0;
  tb::GWorldPtr world_ = nullptr;
};

MaterialRec Material(uint16_t r, uint16_t g, uint16_t b) {
  MaterialRec m{};
  m.surfaceRGB[0] = r;
  m.surfaceRGB[1] = g;
  m.surfaceRGB[2] = b;
  m.ambientPc = 100;
  return m;
}

TEST_F(MaterialPreview, ConstantColourShadesEverySampleInItsSurfaceColour) {
  // Lit, shadowed, grazing and hazed samples of the edited material, alone in their pixels.
  Pixels p(8);
  p[0] = {Sample(0, 0, 1.0f, 1.0f, 1.0f, 1.0f)};
  p[1] = {Sample(0, 1, 9.0f, 0.0f, 0.0f, 0.25f)};
  p[2] = {Sample(0, 0, 30.0f, 0.5f, 0.0f, 0.0f)};
  p[3] = {Sample(0, 1, 2.0f, 0.75f, 0.75f, 0.5f), Sample(1, 0, 5.0f, 1.0f, 0.0f, 1.0f)};
  for (size_t i = 4; i < 8; ++i) p[i] = {Sample(0, static_cast<int16_t>(i & 1), 1.0f + i, 0.3f, 0.9f, 0.6f)};
  CurEnv3D()->render.hazeOn = 1;
  CurView3DState()->thirdColor[1] = 30000;
  MaterialRec m = Material(0x8000, 0x4000, 0xC000);
  m.mtype = 7;
  m.transpPc = 80;  // a constant colour is never transparent
  ASSERT_EQ(Render(WritePreviewScene(kPreviewRunList, 4, 2, p), 4, 2, m), 0);
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t column = 0; column < 4; ++column) {
      const auto px = PixelAt(column, row);
      EXPECT_EQ(px[0], 127) << column << "," << row;
      EXPECT_EQ(px[1], 63) << column << "," << row;
      EXPECT_EQ(px[2], 191) << column << "," << row;
    }
  }
}

TEST_F(MaterialPreview, TransparentMaterialMixesTheGroundBehindIt) {
  // Pixel 0 sees only the edited material; pixel 1 the material in front of the scene's floor;
  // pixel 2 the material at a grazing angle; pixel 3 nothing (left in the ground colour).
  Pixels p(4);
  p[0] = {Sample(0, 0, 1.0f, 0.0f, 0.0f, 1.0f)};
  p[1] = {Sample(0, 0, 1.0f, 0.0f, 0.0f, 1.0f), Sample(1, 1, 3.0f, 0.0f, 0.0f, 0.0f)};
  p[2] = {Sample(0, 0, 1.0f, 0.0f, 0.0f, 0.0f)};
  MaterialRec m = Material(65535, 0, 0);  // ambient only: red under white ambient light
  m.transpPc = 50;
  ASSERT_EQ(Render(WritePreviewScene(kPreviewRunList, 4, 1, p), 4, 1, m), 0);
  // Half the red, half the blue ground behind it.
  const auto mixed = PixelAt(0, 0);
  EXPECT_EQ(mixed[0], 127);
  EXPECT_EQ(mixed[1], 0);
  EXPECT_EQ(mixed[2], 127);
  // Behind it the scene's grey floor (14306, ambient 100 under white light; seen edge-on, so no
  // diffuse term), opaque: no ground.
  const double grey = 14306 / 65535.0;
  const auto floor = PixelAt(1, 0);
  EXPECT_NEAR(floor[0], (0.5 + 0.5 * grey) * 255, 1.0);
  EXPECT_NEAR(floor[2], 0.5 * grey * 255, 1.0);
  // A grazing look through the material keeps its whole colour and lets nothing behind it through.
  const auto grazing = PixelAt(2, 0);
  EXPECT_EQ(grazing[0], 255);
  EXPECT_EQ(grazing[2], 0);
  // A pixel the scene does not list keeps the ground colour the preview starts from.
  EXPECT_EQ(PixelAt(3, 0)[2], 255);
  EXPECT_EQ(PixelAt(3, 0)[0], 0);
  // The same material opaque shows no ground at all.
  m.transpPc = 0;
  tb::FSClose(ref_);
  ref_ = 0;
  tb::DisposeGWorld(world_);
  world_ = nullptr;
  ASSERT_EQ(Render(WritePreviewScene(kPreviewRunList, 4, 1, p), 4, 1, m), 0);
  EXPECT_EQ(PixelAt(0, 0)[0], 255);
  EXPECT_EQ(PixelAt(0, 0)[2], 0);
}

TEST_F(MaterialPreview, FailedReadReturnsItsErrorAndDrawsNothing) {
  std::vector<uint8_t> scene = WritePreviewScene(kPreviewPacked, 4, 3, SmallScene());
  scene.resize(scene.size() - 3);
  PutI32At(&scene, 0, static_cast<int32_t>(scene.size() - 16));
  EXPECT_EQ(Render(scene, 4, 3, Material(65535, 0, 0)), -1111);
  for (int32_t column = 0; column < 4; ++column) {
    const auto px = PixelAt(column, 0);
    EXPECT_EQ(px[0], 255);  // still the world's white
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 255);
  }
}

TEST_F(MaterialPreview, PreviewPictureDrawsTheMaterialsColours) {
  // The dialog's picture of the preview, drawn into a world twice its size: the material's colour
  // with red and blue apart, scaled over the whole rectangle.
  Pixels p(8, {Sample(0, 0, 1.0f, 1.0f, 1.0f, 1.0f)});
  MaterialRec m = Material(0xC000, 0x4000, 0x1000);
  m.mtype = 7;
  ASSERT_EQ(Render(WritePreviewScene(kPreviewPacked, 4, 2, p), 4, 2, m), 0);
  const tb::Rect rect{10, 20, 12, 24};
  tb::PicHandle picture = MakeMatPreviewPict(ref_, m, rect);
  ASSERT_NE(picture, nullptr);
  const tb::Rect big{0, 0, 4, 8};
  tb::DisposeGWorld(world_);
  world_ = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world_, 32, &big, nullptr, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world_, nullptr);
  tb::DrawPicture(picture, &big);
  tb::SetGWorld(port, device);
  tb::KillPicture(picture);
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column < 8; ++column) {
      const auto px = PixelAt(column, row);
      EXPECT_EQ(px[0], 191) << column << "," << row;
      EXPECT_EQ(px[1], 63) << column << "," << row;
      EXPECT_EQ(px[2], 15) << column << "," << row;
    }
  }
  // A scene that fails gives no picture.
  tb::FSClose(ref_);
  ref_ = 0;
  EXPECT_EQ(MakeMatPreviewPict(ref_, m, rect), nullptr);
}

// The program's scene file: a sphere over a floor of 130 x 120 pixels with texture coordinates,
// the floor in every pixel, the sphere (the edited material) in front at the centre, and a shadow
// on the floor.
TEST(PreviewSceneFile, ShippedSceneIsASphereOverAFloor) {
  std::ifstream f(tb::GetProgramResourcePath() + "/Material Preview", std::ios::binary);
  ASSERT_TRUE(f.good()) << tb::GetProgramResourcePath();
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<Seen> seen;
  PreviewSceneInfo info;
  ASSERT_EQ(Decode(bytes, &seen, &info), 0);
  EXPECT_EQ(info.kind, kPreviewPackedTex);
  EXPECT_EQ(info.width, 130);
  EXPECT_EQ(info.height, 120);
  ASSERT_EQ(seen.size(), 130u * 120u);
  int shadowedFloor = 0, litFloor = 0;
  for (const Seen& s : seen) {
    ASSERT_FALSE(s.samples.empty());
    EXPECT_EQ(s.samples.back().slot, 1) << "the floor is behind everything";
    if (s.samples.size() == 1) (s.samples[0].shadow != 0 ? shadowedFloor : litFloor)++;
  }
  const Seen& centre = seen[60 * 130 + 65];
  ASSERT_EQ(centre.samples.size(), 2u);
  EXPECT_EQ(centre.samples[0].slot, 0);
  EXPECT_LT(centre.samples[0].distance, centre.samples[1].distance);
  EXPECT_GT(centre.samples[0].viewCos, 0.9f);
  EXPECT_GT(shadowedFloor, 100);
  EXPECT_GT(litFloor, 1000);
}

}  // namespace

}  // namespace material_preview_test
