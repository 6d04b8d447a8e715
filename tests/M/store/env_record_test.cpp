// The 3D environment record and the view states of its entries: the factory record, entries made on
// selection and freed, the flag bits all entries share, the accessors that touch the model's status,
// the light fields derived from the light settings, the view exchange record, the view transforms,
// and the section a plan stores (round trip and damaged records).
#include "M/store/env_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/memory.h"

namespace env_record_test {

namespace {

using m3d::GetModelSlot;

// Every test works on the process-wide record, light settings and model store, so the fixture
// rebuilds them on both sides of each test. The light settings are reset ahead of ResetEnv3D
// because the record takes its haze density from their quality class. Teardown first removes
// whatever hooks a test installed, then disposes of the entries and initialises again, which
// leaves a usable default entry 0 behind even after the last test.
class EnvRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ResetLight3DSettings();
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  void TearDown() override {
    // Must come before the calls below: a failing memory hook left behind by a test would
    // otherwise make the new Init3DEnv fail.
    tb::SetMemFaultHook(nullptr);
    // The light settings test installs a table local to its own body and does not remove it, so it
    // is dropped here before the resets.
    SetEnv3DHooks(nullptr);
    Dispose3DEnv();
    ResetLight3DSettings();
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  // The length is bounded because a fixed-width field that is completely filled has no terminating
  // zero.
  static std::string Text(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }
};

TEST_F(EnvRecord, TheFactoryRecordAndViewState) {
  const Env3DRec& e = *CurEnv3D();
  // Compared over exactly 8 bytes: the product name fills the width and the platform is padded
  // with blanks, so neither relies on a terminator.
  EXPECT_EQ(std::string(e.product, 8), "Murvidax");
  EXPECT_EQ(std::string(e.platform, 8), "Mac     ");
  EXPECT_EQ(Text(e.version, 5), "4.6");
  EXPECT_EQ(Text(e.maker, 11), "Corrivanta");
  // The explicit length 6 keeps the trailing zero byte, which a string built from the bare literal
  // would lose.
  EXPECT_EQ(std::string(e.filler, 6), std::string("     \0", 6));
  // ctime gives 24 characters, then the newline at index 24 and a zero at index 25.
  EXPECT_EQ(e.dateStamp[24], '\n') << "the ctime text";
  EXPECT_EQ(e.hiddenLineParam, 5);
  EXPECT_EQ(e.dispCount1, 1);
  EXPECT_EQ(e.reportOption, 1);
  // The addresses are compared, not the contents: entry 0 has no block of its own.
  EXPECT_EQ(CurView3DState(), &CurEnv3D()->view0) << "entry 0 lives in the record";
  EXPECT_EQ(GetView3DMethod(), 10);
  EXPECT_EQ(CurView3DState()->proj.kind, 7);
  EXPECT_EQ(CurView3DState()->viewAngle, 270.0f);
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  uint16_t back[3];
  GetView3DBackColor(back);
  EXPECT_EQ(back[0], 65535);
  EXPECT_EQ(e.render.picWidth, 300);
  EXPECT_EQ(e.render.skyColour[1], 60000);
  EXPECT_FLOAT_EQ(e.render.hazeDensity, 0.3f) << "quality class 1 of the light settings";
  // Kind 19 has no matrix: the projection record takes kind 7.
  View3DState s{};
  InitProjRec(19, &s, 270.0);
  EXPECT_EQ(s.proj.kind, 7);
  // A comparison of raw bytes, so s has to start zeroed; a field the call left unwritten would
  // otherwise hold whatever was on the stack.
  EXPECT_EQ(std::memcmp(&s.proj, &CurView3DState()->proj, sizeof s.proj), 0);
  // The spare word is carried through a reset.
  CurEnv3D()->spare = 77;
  ResetEnv3D();
  EXPECT_EQ(CurEnv3D()->spare, 77);
}

TEST_F(EnvRecord, TheRenderSettingsDefaultsAndHazeClasses) {
  RenderSettings r;
  // The 0xAB fill makes a field that InitRenderSettings forgets stand out; on zeroed memory a
  // missing zero default would pass unnoticed.
  std::memset(&r, 0xAB, sizeof r);
  InitRenderSettings(&r);
  const uint8_t options[8] = {1, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(&r, options, 8), 0) << "transparency, smooth, no shadows, emission ... textures";
  EXPECT_EQ(r.scanMode, 1);
  EXPECT_EQ(r.shadowMode, 1);
  EXPECT_EQ(r.lightFlags, 1) << "sun on, lamps and shadows off";
  EXPECT_EQ(r.bkgFlags, 0);
  EXPECT_FLOAT_EQ(r.hazeDensity, 0.3f);
  // Rows and columns are 1-based and inclusive, so 1 to 200 and 1 to 300 cover the default 300 x
  // 200 picture exactly.
  EXPECT_EQ(r.firstRow, 1);
  EXPECT_EQ(r.lastRow, 200);
  EXPECT_EQ(r.bandLines, 1);
  EXPECT_EQ(r.firstCol, 1);
  EXPECT_EQ(r.lastCol, 300);
  EXPECT_EQ(r.colourCacheRun, 1);
  EXPECT_EQ(r.oversample, 2);
  EXPECT_EQ(r.outCode, 1022);
  EXPECT_EQ(r.outRec[0], 65535);
  EXPECT_EQ(r.outRec[1], 0);
  EXPECT_EQ(r.outRec[2], 65535);
  EXPECT_EQ(r.picWidth, 300);
  EXPECT_EQ(r.picHeight, 200);
  EXPECT_EQ(r.picResolution, 72);
  EXPECT_EQ(r.keepProportions, 0);
  EXPECT_EQ(r.auxFlag, 0);
  const uint16_t sky[3] = {50000, 60000, 65000}, ground[3] = {33000, 47000, 40000};
  EXPECT_EQ(std::memcmp(r.skyColour, sky, sizeof sky), 0);
  EXPECT_EQ(std::memcmp(r.groundColour, ground, sizeof ground), 0);
  EXPECT_EQ(r.bkgPict, 0);
  EXPECT_EQ(r.oldBkgPict, 0);
  EXPECT_EQ(r.oldResolution, 72);
  const EnvFileRef none{};
  EXPECT_EQ(std::memcmp(&r.bkgPictRef, &none, sizeof none), 0) << "an empty file reference";
  // The OR is zero only if all four sides are zero.
  EXPECT_EQ(r.bkgPictRect[0] | r.bkgPictRect[1] | r.bkgPictRect[2] | r.bkgPictRect[3], 0);

  // The current record's block follows the same defaults after a reset.
  CurEnv3D()->render.oversample = 4;
  ResetRenderSettings();
  // This compares the whole block, padding included. It can hold only if InitRenderSettings writes
  // each byte, since r began as 0xAB; a field added without a default shows up here.
  EXPECT_EQ(std::memcmp(&CurEnv3D()->render, &r, sizeof r), 0);

  struct Density {
    double density;
    int16_t hazeClass;
  };
  // The rows sit on both sides of each class edge: 0.25 is still class 0 and 0.2500001 is 1, 0.95
  // is still 1 and 0.96 is 2, 8.95 is still 2 and 9.0 is 3. A negative density falls to class 0,
  // and class 3 has no upper limit among the tried values.
  const Density densities[] = {{0.0, 0}, {0.25, 0}, {0.2500001, 1}, {0.3, 1}, {0.95, 1}, {0.96, 2},
                               {1.0, 2},  {8.95, 2}, {9.0, 3},       {100.0, 3}, {-1.0, 0}};
  for (const Density& d : densities) EXPECT_EQ(HazeClass(d.density), d.hazeClass) << d.density;
  // The value that stands for a class must fall inside that class, or a class stored as a density
  // would come back as another one.
  for (int16_t c = 0; c <= 3; ++c) EXPECT_EQ(HazeClass(HazeClassValue(c)), c) << c;
  // A class outside 0 to 3 gives density 0.0, which is class 0 again.
  EXPECT_EQ(HazeClassValue(4), 0.0);
  EXPECT_EQ(HazeClassValue(-1), 0.0);
  EXPECT_FLOAT_EQ(QualityValue(2), 1.0f) << "the view settings' value is the haze class value";

  // Starts at 9 so that the getter has to overwrite it.
  uint8_t aux = 9;
  SetRenderAuxFlag(1);
  GetRenderAuxFlag(&aux);
  EXPECT_EQ(aux, 1);
  EXPECT_EQ(CurEnv3D()->render.auxFlag, 1);
  int16_t flags = 0;
  SetRenderBkgFlags(3);
  GetRenderBkgFlags(&flags);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(CurEnv3D()->render.bkgFlags, 3);
}

TEST_F(EnvRecord, EntriesAreMadeOnSelectionAndFreed) {
  // The counts below build on four initial slots: selecting index 5 grows the table to 5 + 1 = 6,
  // and slot 4 comes into being without a view state or a stack.
  ASSERT_EQ(EnvSlotCount(), 4);
  SelectViewSlot(5);
  EXPECT_EQ(EnvSlotCount(), 6);
  EXPECT_EQ(EnvEntryView(4), nullptr);
  EXPECT_EQ(EnvEntryStack(4), nullptr);
  ASSERT_NE(EnvEntryView(5), nullptr);
  EXPECT_EQ(CurView3DState(), EnvEntryView(5));
  EXPECT_EQ(CurViewXforms(), EnvEntryStack(5));
  EXPECT_EQ(CurViewXforms()->capacity, 23);
  EXPECT_EQ(GetView3DMethod(), 10) << "a new entry's view state is reset";

  // The model of the entry is made with it, and the default entry is remembered.
  ASSERT_EQ(SelectEnvEntry(3, true), 0);
  EXPECT_EQ(m3d::GetCurModelIndex(), 3);
  SetView3DMethod(12);
  // Passing false leaves the remembered default at 3, which is why ReselectEnvEntry goes back
  // there and not to 0.
  ASSERT_EQ(SelectEnvEntry(0, false), 0);
  EXPECT_EQ(GetView3DMethod(), 10) << "each entry keeps its own view state";
  ASSERT_EQ(ReselectEnvEntry(), 0);
  EXPECT_EQ(m3d::GetCurModelIndex(), 3);
  EXPECT_EQ(GetView3DMethod(), 12);

  // Freeing the current entry makes entry 0 current again, view state and model alike.
  FreeEnvEntry(3);
  EXPECT_EQ(EnvEntryView(3), nullptr);
  // The freed entry was the current one, so the current view state has to move off its block.
  EXPECT_EQ(CurView3DState(), &CurEnv3D()->view0);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  FreeEnvEntry(0);
  EXPECT_NE(EnvEntryView(0), nullptr) << "entry 0 is never freed";

  // Entry 1 is selected last so that it is current when the entries are freed. It survives, yet
  // the selection still returns to entry 0.
  ASSERT_EQ(SelectEnvEntry(2, false), 0);
  ASSERT_EQ(SelectEnvEntry(1, false), 0);
  FreeEnvEntries();
  EXPECT_EQ(EnvEntryView(5), nullptr);
  EXPECT_EQ(EnvEntryView(2), nullptr);
  EXPECT_NE(EnvEntryView(1), nullptr) << "entries 0 and 1 stay";
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
}

TEST_F(EnvRecord, AFailingSlotGrowthSelectsNothing) {
  // Entry 1, not 0, is current beforehand, so an untouched selection can be told from a fallback
  // to entry 0.
  ASSERT_EQ(SelectEnvEntry(1, false), 0);
  View3DState* before = CurView3DState();
  // Only handle resizing fails. Index 7 lies beyond the four slots, so the selection below cannot
  // go ahead without growing the table.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  EXPECT_EQ(SelectEnvEntry(7, true), -1111);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(m3d::GetCurModelIndex(), 1) << "the model of another entry is not selected";
  EXPECT_EQ(CurView3DState(), before);
  EXPECT_EQ(EnvSlotCount(), 4);
  // The true argument asked for 7 as the default entry, but a failed selection must not be
  // remembered.
  EXPECT_EQ(DefaultEnvEntry(), 0);

  // A view state that cannot be had: entry 0's stands in, the stack is never nil.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kNewPtrClear ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  // Index 3 fits the existing four slots, so no growth is needed and the failure hits the
  // allocation of the entry's own blocks.
  SelectViewSlot(3);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(CurView3DState(), &CurEnv3D()->view0);
  ASSERT_NE(CurViewXforms(), nullptr);
  EXPECT_GT(CurViewXforms()->capacity, 0);
}

TEST_F(EnvRecord, TheSharedFlagBitsFollowEntryZero) {
  CurView3DState()->flags = 0x0015;
  SelectViewSlot(2);
  CurView3DState()->flags = 0x0003;
  // Bits above the low five (mask 0x1F) are replaced and the low five kept: entry 2 goes from
  // 0x0003 to 0x0303. The shared bits 0x300 are also written to entry 0, which goes from 0x0015 to
  // 0x0315.
  SetView3DFlags(0x0300);
  EXPECT_EQ(CurView3DState()->flags, 0x0303) << "the low five bits of the entry kept";
  EXPECT_EQ(GetView3DFlags(), 0x0300) << "the getter masks them";
  EXPECT_EQ(CurEnv3D()->view0.flags, 0x0315) << "entry 0: bits 0x300 set, low bits kept";
  SelectViewSlot(0);
  // Bit 0x200 is cleared while entry 0 is selected. Entry 2 last held 0x0303, so reading 0x100
  // there shows that the change has reached it by the time it is selected again.
  SetView3DFlags(0x0100);
  SelectViewSlot(2);
  EXPECT_EQ(CurView3DState()->flags & 0x300, 0x100) << "selection copies entry 0's shared bits";
}

TEST_F(EnvRecord, AccessorsThatTouchTheModel) {
  // The hidden-line parameter: an unchanged value leaves the processed flag.
  SetView3DMethod(11);
  m3d::SetModelFlag(true);
  // 5 is the factory value, so this is the unchanged case; the 6 below is the real change.
  SetHiddenLineParam(5);
  EXPECT_TRUE(m3d::GetModelFlag());
  SetHiddenLineParam(6);
  EXPECT_FALSE(m3d::GetModelFlag());
  EXPECT_EQ(GetHiddenLineParam(), 6);
  // Written past the setter, as a loaded record could hold it. The reading range is 1 to 1000, so
  // 5000 reads as 1000 and -3 as 1.
  CurEnv3D()->hiddenLineParam = 5000;
  EXPECT_EQ(GetHiddenLineParam(), 1000) << "a stored value is clamped on reading";
  CurEnv3D()->hiddenLineParam = -3;
  EXPECT_EQ(GetHiddenLineParam(), 1);

  // The shadow option block: the sun-shadow pass is due only when the kind or its height changes.
  uint8_t block[32] = {};
  // Starting from the current block makes the first write a true no-change; after that one field
  // differs at a time. The result tells whether anything changed, which is a separate question
  // from whether slot 14 falls due.
  GetEnvBlock32(block);
  m3d::SetModelSlot(14, m3d::kSlotComplete);
  EXPECT_FALSE(SetEnvBlock32(block));
  EXPECT_EQ(GetModelSlot(14), m3d::kSlotComplete);
  block[0] = 2;
  EXPECT_TRUE(SetEnvBlock32(block)) << "the mode changed";
  EXPECT_EQ(GetModelSlot(14), m3d::kSlotComplete);
  block[1] = 1;
  EXPECT_TRUE(SetEnvBlock32(block));
  EXPECT_EQ(GetModelSlot(14), m3d::kSlotDue);
  // The change of kind left the slot due, so it is completed again; otherwise the height check
  // below would pass without proving anything.
  m3d::SetModelSlot(14, m3d::kSlotComplete);
  const float height = 2.5f;
  // The height is a float at byte offset 4 of a plain byte array, so it is copied in bytewise and
  // not stored through a cast pointer.
  std::memcpy(block + 4, &height, 4);
  EXPECT_TRUE(SetEnvBlock32(block)) << "the plane height of kind 1";
  EXPECT_EQ(GetModelSlot(14), m3d::kSlotDue);

  // Shadows: the render settings' flag and kinds, and the view's flag.
  SetShadows(true);
  EXPECT_TRUE(ShadowsOn());
  EXPECT_TRUE(ShadowsShown());
  EXPECT_FALSE(ShadowPassesDone());
  m3d::SetModelSlot(12, m3d::kSlotComplete);
  EXPECT_TRUE(ShadowPassesDone());
  SetShadows(false);
  EXPECT_FALSE(ShadowsOn());
  EXPECT_FALSE(ShadowsShown());
  // Back at the default: the sun bit alone, with the shadow bits gone.
  EXPECT_EQ(CurEnv3D()->render.lightFlags, 0x1);

  // Method passes.
  EXPECT_TRUE(IsImageMethod() == false);
  SetView3DMethod(14);
  m3d::SetModelFlag(false);
  EXPECT_TRUE(NeedsHiddenPass());
  SetView3DMethod(12);
  EXPECT_TRUE(IsShadedMethod());
  EXPECT_TRUE(IsImageMethod());
  EXPECT_FALSE(NeedsHiddenPass()) << "the shaded method draws without it";
  m3d::SetModelFlag(true);
  m3d::SetModelSlot(8, m3d::kSlotComplete);
  // With slot 8 complete, method 14 keeps the processed flag; method 11 depends on slot 7 and
  // takes the flag away.
  CheckMethodPasses(14);
  EXPECT_TRUE(m3d::GetModelFlag());
  CheckMethodPasses(11);
  EXPECT_FALSE(m3d::GetModelFlag()) << "slot 7 is not done";
}

TEST_F(EnvRecord, TheLightFieldsComeFromTheLightSettings) {
  // A reference to the live settings: the assignments below change them directly, but the view
  // state follows only when ApplyPrefColors3D runs.
  Light3DSettings& l = *CurLight3D();
  l.azimuth = 90.0;
  l.altitude = 0.0;
  l.lightColor[0] = 40000, l.lightColor[1] = 20000, l.lightColor[2] = 0;
  l.intensity = 50;
  l.share = 40;
  l.surfaceColor[0] = 10000, l.surfaceColor[1] = 0, l.surfaceColor[2] = 60000;
  l.surfaceStrength = 50;
  l.qualityClass = 2;
  ApplyPrefColors3D(false);
  const View3DState& v = *CurView3DState();
  // Light colour times intensity: 40000 x 0.5 = 20000 and 20000 x 0.5 = 10000.
  EXPECT_EQ(v.lightColor[0], 20000);
  EXPECT_EQ(v.lightColor[1], 10000);
  // Mixed: surface x 0.5 + light x (0.5 x 0.4).
  EXPECT_EQ(v.mixedColor[0], 13000);
  EXPECT_EQ(v.mixedColor[1], 4000);
  EXPECT_EQ(v.mixedColor[2], 30000);
  // Azimuth 90 at altitude 0 points along +y. The tolerance is needed because the cosine of 90
  // degrees does not come out as an exact zero.
  EXPECT_NEAR(v.lightDir[0], 0.0f, 1e-6);
  EXPECT_NEAR(v.lightDir[1], 1.0f, 1e-6);
  EXPECT_NEAR(v.lightDir[2], 0.0f, 1e-6);
  EXPECT_EQ(v.lightAz, 90.0f);
  EXPECT_EQ(v.qualityClass, 2);
  EXPECT_FLOAT_EQ(CurEnv3D()->render.hazeDensity, 1.0f);

  // Percentages above 100 act as 100.
  l.intensity = 100;
  ApplyPrefColors3D(false);
  // A copy, not a reference, because the next ApplyPrefColors3D overwrites the state it is
  // compared with.
  const View3DState full = *CurView3DState();
  l.intensity = 150;
  ApplyPrefColors3D(false);
  EXPECT_EQ(std::memcmp(CurView3DState()->lightColor, full.lightColor, 6), 0);
  EXPECT_EQ(CurView3DState()->lightColor[0], 40000);

  // Read from a file, the settings are clamped.
  Light3DSettings bad = l;
  bad.intensity = 150;
  bad.share = -5;
  bad.qualityClass = 9;
  // NaN fails every ordered comparison, so a plain range check can let it through; it is replaced
  // by the default angle 270, not by a range limit.
  bad.azimuth = std::numeric_limits<double>::quiet_NaN();
  SetLight3DSettings(bad);
  EXPECT_EQ(CurLight3D()->intensity, 100);
  EXPECT_EQ(CurLight3D()->share, 0);
  EXPECT_EQ(CurLight3D()->qualityClass, 3);
  EXPECT_EQ(CurLight3D()->azimuth, 270.0);

  // With reset, the bodies of the light go before and the light edges are marked after.
  static int order = 0;
  // Static, because the hooks are lambdas without captures and could not reach ordinary locals.
  // Statics outlive one run of the test, hence the explicit zeroing.
  static int dropped = 0, marked = 0;
  order = dropped = marked = 0;
  Env3DHooks hooks{};
  hooks.dropLightBodies = [] { dropped = ++order; };
  // Each hook stores its place in the sequence, so 1 and 2 prove the order, and a repeated call
  // would shift the numbers. A light other than 0 gives -1, which fails the check.
  hooks.markLightEdges = [](int16_t light) { marked = light == 0 ? ++order : -1; };
  SetEnv3DHooks(&hooks);
  ApplyPrefColors3D(true);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(marked, 2);
}

TEST_F(EnvRecord, TheViewExchangeRecordGoesBothWays) {
  EXPECT_EQ(GetView3DRec(nullptr), -1111);
  EXPECT_EQ(SetView3DRec(nullptr), -1111);
  SetView3DMethod(13);
  SetViewOpt10(true);
  View3DRec rec{};
  ASSERT_EQ(GetView3DRec(&rec), 0);
  EXPECT_EQ(rec.proj.kind, 7);
  EXPECT_EQ(rec.value, 13);
  EXPECT_EQ(rec.flag & 0x10, 0x10);
  EXPECT_EQ(rec.sunAng1, CurView3DState()->lightAz);

  View3DRec other = rec;
  SetStdViewMatrix(3, &other.proj, 0.0);
  other.value = 11;
  other.flag = 0x8;
  other.sunAng2 = 12.0f;
  other.width = 640;
  other.height = 480;
  ASSERT_EQ(SetView3DRec(&other), 0);
  EXPECT_EQ(CurView3DState()->proj.kind, 3);
  EXPECT_EQ(GetView3DMethod(), 11);
  EXPECT_TRUE(GetViewOpt08());
  EXPECT_EQ(CurView3DState()->lightAlt, 12.0f);
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  // The size goes to two places: the width is checked in the view state and the height in the
  // render settings.
  EXPECT_EQ(w, 640);
  GetRenderImageSize(&w, &h);
  EXPECT_EQ(h, 480);
  View3DRec back{};
  ASSERT_EQ(GetView3DRec(&back), 0);
  EXPECT_EQ(std::memcmp(&back.proj, &other.proj, sizeof back.proj), 0);
  EXPECT_EQ(back.value, 11);

  // A projection that cannot be used changes nothing.
  View3DRec bad = other;
  bad.proj.kind = kProjPersp;
  bad.proj.b2.lens.projDist = 0.0;
  EXPECT_EQ(SetView3DRec(&bad), -1111);
  // The projection must be checked before anything is stored, so kind 3 from the accepted record
  // is still in place.
  EXPECT_EQ(CurView3DState()->proj.kind, 3);
}

TEST_F(EnvRecord, TheViewTransformMovesBetweenStateAndStack) {
  CurView3DState()->xform = ViewXform{2.0f, 3.0f, 4.0f, 5.0f};
  // Put copies the state's transform to the stack and Get copies it back. ResetViewXform changes
  // the state alone, which is why the offset 5 can be fetched again afterwards.
  PutViewXform();
  ResetViewXform();
  EXPECT_EQ(CurView3DState()->xform.hScale, 1.0f);
  GetViewXform();
  EXPECT_EQ(CurView3DState()->xform.vOffset, 5.0f);
  // The saved copy is separate from the stack's top entry: the identity overwrites that entry, and
  // the restore brings back the offset 4.
  SaveTopXform();
  CurView3DState()->xform = kIdentityXform;
  PutViewXform();
  RestoreTopXform();
  GetViewXform();
  EXPECT_EQ(CurView3DState()->xform.hOffset, 4.0f);

  // Preparing a projection keeps the top entry at depth 0 and sets the perspective option.
  ViewXformStack* s = CurViewXforms();
  // Entry 3 is filled directly and then made the top by setting the depth, so the scale 7 can
  // reach depth 0 only by being carried down.
  ViewXformEntries(s)[3] = ViewXform{7.0f, 7.0f, 0.0f, 0.0f};
  s->depth = 3;
  PrepareViewForProj(kProjPersp, false);
  EXPECT_EQ(s->depth, 0);
  EXPECT_EQ(CurView3DState()->xform.hScale, 7.0f);
  EXPECT_EQ(CurView3DState()->flags & kViewPerspOpt, kViewPerspOpt);
  EXPECT_EQ(m3d::GetSlotRun(4), 2);
  PrepareViewForProj(kProjParallel, false);
  EXPECT_EQ(CurView3DState()->flags & kViewPerspOpt, 0);
  // A damaged depth is taken as the nearest entry, never read outside the stack.
  s->depth = 500;
  GetViewXform();
  // The last valid index is capacity - 1, so a stack of 23 entries turns 500 into 22, and the
  // corrected depth is stored back.
  EXPECT_EQ(s->depth, s->capacity - 1);
}

TEST_F(EnvRecord, TheSectionRoundTripsAndDamagedRecordsAreMadeSafe) {
  SetView3DMethod(14);
  SetView3DImageSize(640, 480);
  CurEnv3D()->spare = 1234;
  uint8_t out[kEnvSectionSize];
  PackEnvSection(out);
  EXPECT_EQ(std::memcmp(out, "ENV5", 4), 0);
  // The section is a 4-byte tag followed by the record's bytes, so the record starts at offset 4.
  std::vector<uint8_t> written(out + 4, out + 4 + kEnv3DRecSize);
  // Without this reset the record would already hold the packed values, and the comparison would
  // pass even if nothing were read.
  ResetEnv3D();
  ASSERT_TRUE(TakeEnvSection(out, kEnvSectionSize));
  EXPECT_EQ(std::memcmp(Env3DRecBytes(), written.data(), kEnv3DRecSize), 0) << "byte for byte";
  EXPECT_EQ(GetView3DMethod(), 14);
  EXPECT_FALSE(TakeEnvSection(out, kEnvSectionSize - 1));
  uint8_t wrongTag[kEnvSectionSize];
  std::memcpy(wrongTag, out, sizeof wrongTag);
  wrongTag[3] = '4';
  EXPECT_FALSE(TakeEnvSection(wrongTag, kEnvSectionSize));

  struct Damage {
    const char* what;
    void (*apply)(Env3DRec* e);
    bool (*check)(const Env3DRec& e);
  };
  // Each case damages one area of a good record and tells what the repair leaves. A bad projection
  // resets the view state, so method 14 becomes 10, while a bad image rectangle is replaced alone
  // and method 14 stays. The picture width -25536 is 40000 read as a signed 16-bit number (40000 -
  // 65536).
  const Damage cases[] = {
      {"a projection double that is not finite",
       [](Env3DRec* e) { e->view0.proj.b1.matrix[4] = std::numeric_limits<double>::infinity(); },
       [](const Env3DRec& e) { return e.view0.proj.kind == 7 && e.view0.method == 10; }},
      {"a camera without a second distance",
       [](Env3DRec* e) {
         e->view0.proj.kind = kProjPersp;
         e->view0.proj.b2.lens.projDist = 0.0;
         e->view0.proj.b2.lens.tangent = 1.0;
       },
       [](const Env3DRec& e) { return e.view0.proj.kind == 7; }},
      {"an unknown projection kind", [](Env3DRec* e) { e->view0.proj.kind = 17; },
       [](const Env3DRec& e) { return e.view0.proj.kind == 7; }},
      {"an image of 2 x 2 pixels",
       [](Env3DRec* e) {
         // Index 2 is the bottom and index 3 the right side, so the repaired rectangle has height
         // 200 and width 300.
         const int16_t r[4] = {0, 0, 2, 2};
         std::memcpy(e->view0.imageRect, r, sizeof r);
       },
       [](const Env3DRec& e) { return e.view0.imageRect[2] == 200 && e.view0.imageRect[3] == 300 && e.view0.method == 14; }},
      {"a picture of 40000 pixels", [](Env3DRec* e) { e->render.picWidth = -25536; },
       [](const Env3DRec& e) { return e.render.picWidth == 300 && e.render.picHeight == 200; }},
      {"display counts out of range",
       [](Env3DRec* e) {
         // Clamped to the nearer limit: -4 becomes 1 and 31000 becomes 30000.
         e->dispCount1 = -4;
         e->dispCount2 = 31000;
       },
       [](const Env3DRec& e) { return e.dispCount1 == 1 && e.dispCount2 == 30000; }},
      {"oversample 9, no band lines, scan mode 0 and a negative colour run",
       [](Env3DRec* e) {
         e->render.oversample = 9;
         e->render.bandLines = 0;
         e->render.scanMode = 0;
         e->render.colourCacheRun = -3;
       },
       [](const Env3DRec& e) {
         return e.render.oversample == 4 && e.render.bandLines == 1 && e.render.scanMode == 1 &&
                e.render.colourCacheRun == 0;
       }},
      {"a background picture index of 5", [](Env3DRec* e) { e->render.bkgPict = 5; },
       [](const Env3DRec& e) { return e.render.bkgPict == 1; }},
      {"a quality class of 7", [](Env3DRec* e) { e->view0.qualityClass = 7; },
       [](const Env3DRec& e) { return e.view0.qualityClass >= 0 && e.view0.qualityClass <= 3; }},
  };
  for (const Damage& c : cases) {
    // A new copy of the good section for each case, so that damage does not pile up from one case
    // to the next.
    uint8_t body[kEnvSectionSize];
    std::memcpy(body, out, sizeof body);
    Env3DRec rec{};
    // Copied out and back because the record at offset 4 of a byte array need not be aligned for
    // its doubles.
    std::memcpy(&rec, body + 4, sizeof rec);
    c.apply(&rec);
    std::memcpy(body + 4, &rec, sizeof rec);
    // A damaged record is still accepted: a wrong size or tag is refused, bad values are repaired.
    ASSERT_TRUE(TakeEnvSection(body, kEnvSectionSize)) << c.what;
    EXPECT_TRUE(c.check(*CurEnv3D())) << c.what;
    EXPECT_EQ(CurEnv3D()->spare, 1234) << c.what;
  }
}

}  // namespace

}  // namespace env_record_test
