// LIGHT, PICTURE and PIPG of 3D runs through the run drivers: a light placed by the current
// transformation into the model's light list, a picture made as a textured rectangle of its own body,
// and the texture numbers PIPG polygons take.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/types.h"
#include "render/picture_files.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/light_picture.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"
#include "support/script_parts.h"
#include "support/test_library.h"

namespace light_picture_test {

namespace {

const tb::OSType kTextType = tb::FourCC("TEXT");

void RecordingServices(HostCallbacks* slots, int16_t kind) {
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->ResetWarnings = rec.callbacks.ResetWarnings;
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

// Pictures measure 40 by 20 pixels unless their name starts with "bad".
int16_t PictureSize(const tb::FSSpec* picture, int16_t* w, int16_t* h) {
  if (picture->name[0] >= 3 && std::memcmp(picture->name + 1, "bad", 3) == 0) return -1111;
  *w = 40, *h = 20;
  return 0;
}

class LightPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecorder();
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    RunDriverHooks hooks{};
    hooks.FillHostServices = RecordingServices;
    SetRunDriverHooks(&hooks);
    m3d::TexProcs procs{};
    procs.pictureSize = PictureSize;
    m3d::RegisterTexProcs(&procs);
  }
  void TearDown() override {
    m3d::RegisterTexProcs(nullptr);
    ClearScriptParts();
    SetRunDriverHooks(nullptr);
    StopQZLEngine(1);
    ResetModel3D();
  }
  int16_t Run3D(const std::string& script) {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    const int16_t r =
        RunQZL3D(nullptr, h, kTextType, letters_, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false, "main-id");
    DisposeHdl(h);
    return r;
  }
  double letters_[52] = {};
};

TEST_F(LightPictureTest, ALightSitsAtTheMovedOriginAndShinesAlongTheMovedXAxis) {
  ASSERT_EQ(Run3D("ADD 1, 2, 3\nROTZ 90\n"
                  "LIGHT 1, 0.5, 0, 1, 0.2, 10, 30, 2, 4, 40, 1\n"
                  "MUL 2, 2, 2\nLIGHT 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0\n"),
            0);
  EXPECT_TRUE(CallsOf("PutWarning").empty()) << CallSequence();
  ASSERT_EQ(m3d::GetLGHTNum(), 2);
  const m3d::LightRec* spot = m3d::GetLGHT(1);
  EXPECT_EQ(spot->type, 9301) << "a spot light casting shadows";
  EXPECT_EQ(spot->red, 65535) << "a full colour component is the full 16-bit word";
  EXPECT_EQ(spot->green, 32767);
  EXPECT_EQ(spot->blue, 0);
  EXPECT_FLOAT_EQ(spot->pos[0], 1.0f);
  EXPECT_FLOAT_EQ(spot->pos[1], 2.0f);
  EXPECT_FLOAT_EQ(spot->pos[2], 3.0f);
  EXPECT_NEAR(spot->dir[0], 0.0f, 1e-6);
  EXPECT_NEAR(spot->dir[1], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(spot->radius, 0.2f);
  EXPECT_NEAR(spot->cosInner, std::cos(10 * M_PI / 180), 1e-6) << "the command's angles are degrees";
  EXPECT_NEAR(spot->cosOuter, std::cos(30 * M_PI / 180), 1e-6);
  EXPECT_FLOAT_EQ(spot->distance, 4.0f);
  EXPECT_FLOAT_EQ(spot->distance2, 40.0f);
  const m3d::LightRec* point = m3d::GetLGHT(2);
  EXPECT_EQ(point->type, 9400);
  EXPECT_EQ(point->blue, 65535);
  EXPECT_NEAR(point->dir[1], 1.0f, 1e-6) << "a scaled direction stays of unit length";
  EXPECT_EQ(GetBodyNum(), 0) << "a light makes no body";
}

TEST_F(LightPictureTest, APictureIsATexturedRectangleOfItsOwnBody) {
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("canvas.pict", tb::FourCC("PICT"), &pict), 0);
  ASSERT_EQ(Run3D("BLOCK 1, 1, 1\nADDX 5\nROTZ 90\nPICTURE \"canvas.pict\", 2, 1, 0\nADDZ 1\n"
                  "PICTURE \"canvas.pict\", 2, 1, 0\nPICTURE \"canvas.pict\", 3, 1, 0\nBLOCK 1, 1, 1\n"),
            0);
  EXPECT_TRUE(CallsOf("PutWarning").empty()) << CallSequence();
  ASSERT_EQ(GetBodyNum(), 5) << "each picture is closed as a body between the blocks";
  ModelBody* b = nullptr;
  ModelPgon* p = nullptr;
  ModelVert* v = nullptr;
  GetBody(&b, 2);
  EXPECT_EQ(b->type, 10000);
  ASSERT_EQ(b->pgonLast - b->pgonFirst, 0) << "one polygon";
  ASSERT_EQ(b->vertLast - b->vertFirst + 1, 4) << "four corners";
  const int32_t firstVert = b->vertFirst;
  GetPgon(&p, b->pgonFirst);
  EXPECT_EQ(p->irtxt, 2) << "after the default texture";
  // Moved by the transformation: (0, 0), (2, 0), (2, 1), (0, 1) turned a quarter and moved by 5 in x.
  const double want[4][2] = {{5, 0}, {5, 2}, {4, 2}, {4, 0}};
  for (int k = 0; k < 4; ++k) {
    GetVert(&v, firstVert + k);
    EXPECT_NEAR(v->x, want[k][0], 1e-9) << k;
    EXPECT_NEAR(v->y, want[k][1], 1e-9) << k;
    EXPECT_NEAR(v->z, 0.0, 1e-9) << k;
  }
  GetBody(&b, 3);
  GetPgon(&p, b->pgonFirst);
  EXPECT_EQ(p->irtxt, 2) << "the same picture at the same size is one texture";
  GetBody(&b, 4);
  GetPgon(&p, b->pgonFirst);
  EXPECT_EQ(p->irtxt, 3) << "another size is another texture";
  ASSERT_EQ(m3d::GetRTXTNum(), 3);
  EXPECT_EQ(CompareSpecs(&m3d::GetRtxtRec(2)->picture, &pict), 0);
  EXPECT_EQ(m3d::GetRtxtRec(2)->pixelWidth, 40);
}

TEST_F(LightPictureTest, APictureThatCannotBeMeasuredKeepsItsRectangleWithoutTexture) {
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("bad.pict", tb::FourCC("PICT"), &pict), 0);
  ASSERT_EQ(Run3D("PICTURE \"bad.pict\", 2, 1, 0\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  ModelBody* b = nullptr;
  ModelPgon* p = nullptr;
  GetBody(&b, 1);
  GetPgon(&p, b->pgonFirst);
  EXPECT_EQ(p->irtxt, 0);
  EXPECT_EQ(m3d::GetRTXTNum(), 0);
}

TEST_F(LightPictureTest, AWireModelTakesNoPicturesButItsLights) {
  tb::FSSpec pict{};
  ASSERT_EQ(AddScriptPart("canvas.pict", tb::FourCC("PICT"), &pict), 0);
  ASSERT_EQ(Run3D("MODEL WIRE\nPICTURE \"canvas.pict\", 2, 1, 0\nLIGHT 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0\n"), 0);
  EXPECT_EQ(GetBodyNum(), 0);
  EXPECT_EQ(m3d::GetRTXTNum(), 0);
  EXPECT_EQ(m3d::GetLGHTNum(), 1);
  BodyBuildState wire{};
  EXPECT_EQ(PutPipg(&pict, 0, 2, 1, &wire), 0) << "PIPG in a wire model names no texture";
  BodyBuildState solid{};
  solid.modelKind = 2;
  EXPECT_EQ(PutPipg(&pict, 0, 2, 1, &solid), 2);
  EXPECT_EQ(PutPipg(&pict, 0, 2, 1, &solid), 2);
  EXPECT_EQ(PutPipg(&pict, 1, 2, 1, &solid), 3) << "a masked picture is another texture";
  tb::FSSpec bad{};
  ASSERT_EQ(AddScriptPart("bad.pict", tb::FourCC("PICT"), &bad), 0);
  EXPECT_EQ(PutPipg(&bad, 0, 2, 1, &solid), -1111);
}

// In the program no measuring service is registered: the picture file is read by the file layer's
// picture readers for its size.
TEST_F(LightPictureTest, WithoutAMeasuringServiceThePictureFileGivesTheSize) {
  m3d::RegisterTexProcs(nullptr);
  InstallPictFileWriters();
  ASSERT_EQ(InitFileRefs(), 0);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  const unsigned char canvas[] = "\x0fTest Canvas.bmp";
  const unsigned char easel[] = "\x0eTest Easel.mpo";
  tb::FSSpec bitmap{}, part{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, canvas, &bitmap), tb::noErr);
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, easel, &part), tb::noErr);
  int16_t w = 0, h = 0;
  ASSERT_EQ(m3d::MeasurePictureFile(&bitmap, &w, &h), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(m3d::FindOrAddRtxt(0, &bitmap, 1, 1), 2);
  EXPECT_EQ(m3d::GetRtxtRec(2)->pixelWidth, 2);
  EXPECT_NE(m3d::MeasurePictureFile(&part, &w, &h), 0) << "a part file is no picture";
  EXPECT_EQ(m3d::FindOrAddRtxt(0, &part, 1, 1), -1111);
  EXPECT_EQ(m3d::GetRTXTNum(), 2);
  DisposeFileRefs();
}

}  // namespace

}  // namespace light_picture_test
