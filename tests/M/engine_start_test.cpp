// The 3D engine's start and quit: what each stage registers and starts, the machine's choice of
// arrays in memory or paged, a failing step that stops the start, a quit that leaves nothing behind,
// and the texture-picture services (the default texture from the environment's picture, pictures
// found among the libraries' files, a picture's size).
#include "M/engine_start.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/temp_arrays.h"
#include "M/store/scratch_folder.h"
#include "M/view_method_hooks.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "geom/poly_ops.h"
#include "library/lib_files.h"
#include "plandraw/draw_procs.h"
#include "platform/emulation/prog_registry.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "render/picture_files.h"
#include "script/engine.h"
#include "scripthost/host_buffers.h"
#include "views3d/view_methods.h"

namespace engine_start_test {

namespace {

// Factor from a picture's pixels to the texture size the tests expect: 40 pixels give 40 *
// 0.00035278, about 0.0141.
constexpr double kPoint = 0.0003527777777777;

// A 24-bit Windows bitmap of w x h pixels, all grey.
std::string Bitmap(int32_t w, int32_t h) {
  // Bitmap rows are padded to a multiple of four bytes. For w = 6, 18 bytes of pixels become (18 +
  // 3) / 4 * 4 = 20.
  const int32_t row = (w * 3 + 3) / 4 * 4;
  const int32_t size = 54 + row * h;
  // The fill byte also lands in the 54 header bytes, so the zero fields below have to be written
  // out too; a skipped one would read as 0x80 bytes.
  std::string b(static_cast<size_t>(size), '\x80');
  // Copies the value in the host's byte order, which matches the bitmap format on a little-endian
  // machine.
  auto put32 = [&](int at, int32_t v) { std::memcpy(&b[static_cast<size_t>(at)], &v, 4); };
  auto put16 = [&](int at, int16_t v) { std::memcpy(&b[static_cast<size_t>(at)], &v, 2); };
  b[0] = 'B', b[1] = 'M';
  put32(2, size);
  put32(6, 0);
  // Pixel data starts after the 14-byte file header and the 40-byte info header, 54 bytes in; this
  // must agree with the 54 in the size above.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);
  put32(34, row * h);
  // Resolution in pixels per metre, across here and down in the next line. 1 / 2835 is about
  // 0.000353, which agrees with kPoint.
  put32(38, 2835);
  put32(42, 2835);
  put32(46, 0);
  put32(50, 0);
  return b;
}

// Gives each test a scratch folder, known both by host path and by volume and directory id, plus
// the view method callbacks and a 3D environment. The engine itself is not started here, so a test
// can set up the state before a start and choose its stages.
class EngineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make());
    InstallPictFileWriters();
    ASSERT_EQ(tb::HostPathToDirID(folder_.Root(), &vol_, &dir_), tb::noErr);
    // Static, so the table stays valid after SetUp returns, while the tests run with its address
    // registered.
    static const ViewMethodProcs kViews{InitViewMethodFlags, QuitViewMethod, PlanViewPasses, CountViewPassSteps, nullptr, nullptr, nullptr};
    SetViewMethodProcs(&kViews);
    ASSERT_EQ(Init3DEnv(), 0);
  }
  // Runs after every test, whether the engine was started, already ended or never started, so the
  // end calls must cope with nothing to do. The registrations are cleared as well, since they
  // would otherwise carry over into the next test.
  void TearDown() override {
    EndEngineBuffers();
    EndEngine();
    FreePolyOps();
    Dispose3DEnv();
    ClearLibFiles();
    m3d::RegisterTexProcs(nullptr);
    m3d::RegisterAttrAccess(nullptr);
    SetViewMethodProcs(nullptr);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller goes on to use the file.
    std::ofstream(folder_.Root() + "/" + name, std::ios::binary) << bytes;
  }
  tb::FSSpec Spec(const std::string& name) const {
    tb::FSSpec s{};
    s.vRefNum = vol_;
    s.parID = dir_;
    // The name is a length byte followed by its characters. Its length is not checked, so callers
    // must pass one that fits the field.
    s.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(s.name + 1, name.data(), name.size());
    return s;
  }
  // The environment's background picture: the file name (none: empty) and the picture word.
  void SetBackground(const std::string& name, int16_t word) {
    EnvSettings s{};
    // Reads the current settings first, so that writing them back changes the picture word and
    // file reference and leaves the rest as it was.
    GetEnvSettings(&s);
    s.bkgPict = word;
    s.bkgPictRef = EnvFileRef{0, vol_, dir_, {}};
    s.bkgPictRef.name[0] = static_cast<uint8_t>(name.size());
    std::memcpy(s.bkgPictRef.name + 1, name.data(), name.size());
    SetEnvSettings(s);
  }

  // As a member it outlives TearDown, so the engine is ended while the folder object still exists.
  store_test_support::ScratchFolder folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

TEST_F(EngineStart, TheFirstStageRegistersTheEnginesCallbacksAndTheHostsBuffer) {
  // Clears the registrations first, so the addresses compared below can only come from
  // StartEngineProcs.
  m3d::RegisterAttrAccess(nullptr);
  SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(StartEngineProcs(), 0);
  const m3d::AttrAccessProcs& a = m3d::GetAttrAccess();
  EXPECT_EQ(a.recordAddress, &GetAttrRecQuick);
  EXPECT_EQ(a.recordCopy, &GetAttr);
  EXPECT_EQ(a.highestIndex, &GetAttrMaxInd);
  EXPECT_EQ(a.findByName, &FindAttrByName);
  EXPECT_EQ(a.name, &GetAttrName);
  EXPECT_EQ(a.lineItemSize, &LineItemSize);
  EXPECT_EQ(a.add, &AddOrReplaceAttr);
  const ReportProcs r = GetReportProcs();
  EXPECT_EQ(r.errorMsg, &ReportMessage);
  EXPECT_EQ(r.statusLine, &ReportLine);
  EXPECT_EQ(r.reportLine, &PutReportWinLine);
  EXPECT_EQ(r.continueTest, &ReportContinue);
  ASSERT_NE(HostBuffer(), nullptr);
  EXPECT_EQ(tb::GetHandleSize(HostBuffer()), 51200);
  EXPECT_NE(GetDrawProcs().line, nullptr) << "the drawing callbacks";
  // The default texture service answers before any store starts.
  float w = 0, h = 0;
  int16_t pw = 0, ph = 0;
  tb::FSSpec pic{};
  ASSERT_EQ(StartEngine(true), 0);
  ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  // The 80 pixels and width 1.0 checked here are what DefaultTexInfo answers when no environment
  // picture can be used.
  const m3d::RtxtRec* t = m3d::GetRtxtRec(1);
  EXPECT_EQ(t->pixelWidth, 80) << "the default texture is the registered one";
  EXPECT_EQ(t->width, 1.0f);
  EXPECT_EQ(DefaultTexInfo(&w, &h, &pw, &ph, &pic), 0);
  EndEngineBuffers();
  EXPECT_EQ(HostBuffer(), nullptr);
  EXPECT_EQ(GetHostModeWord(), 0);
}

TEST_F(EngineStart, TheMachinesSettingChoosesArraysInMemoryOrPaged) {
  w32::SetRegistryFile(folder_.Root() + "/registry");
  // Must come before the registry read below: this call finds no value and stores the 0 that the
  // read then expects.
  EXPECT_TRUE(EngineArraysInMemory()) << "no value";
  EXPECT_EQ(emu::GetRegistryDword(nullptr, 49157, 9, 0), 0u) << "stored as 0";
  w32::HKEY key = nullptr;
  ASSERT_EQ(w32::RegOpenKeyExA(w32::HKEY_CURRENT_USER, emu::kProgramKeyPath, 0, w32::KEY_ALL_ACCESS, &key),
            w32::ERROR_SUCCESS);
  // 0 alone selects memory. The values 1, 2 and 0xFFFFFFFF all select paging, so a test for "not
  // 1" would fail here.
  for (w32::DWORD v : {w32::DWORD{0}, w32::DWORD{1}, w32::DWORD{2}, w32::DWORD{0xFFFFFFFF}}) {
    ASSERT_EQ(w32::RegSetValueExA(key, "49157", 0, w32::REG_DWORD, reinterpret_cast<const w32::BYTE*>(&v), 4),
              w32::ERROR_SUCCESS);
    EXPECT_EQ(EngineArraysInMemory(), v == 0) << v;
  }
  w32::RegCloseKey(key);
  w32::SetRegistryFile("");
  for (bool inMemory : {true, false}) {
    ASSERT_EQ(StartEngine(inMemory), 0);
    // Starts at 9, neither of the expected answers, so a call that leaves the flag untouched fails
    // the check.
    uint8_t flag = 9;
    m3d::GetBigArrInMemory(&flag);
    EXPECT_EQ(flag, inMemory ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(folder_.Root() + "/3D_S0"), !inMemory) << "the model's scratch folder";
    EndEngine();
  }
}

TEST_F(EngineStart, TheSecondStageStartsTheStoreTheEnginesAndTheFirstViewTransform) {
  SetViewMethodFlags(3, true);
  // Stops what an earlier start may have left running; otherwise the started and ready checks
  // below could pass without StartEngine doing anything.
  StopQZLEngine(1);
  FreePolyOps();
  View3DState* v = CurView3DState();
  // Four different values, so that a swapped or missing field shows when entry 0 of the stack is
  // compared.
  v->xform = ViewXform{2.0f, 3.0f, 4.0f, 5.0f};
  ViewXformStack* stack = CurViewXforms();
  ASSERT_NE(stack, nullptr);
  ASSERT_GE(stack->capacity, 3);
  // A depth other than 0, so the check below proves that the start resets it. Capacity 3 makes
  // depth 2 a valid setting.
  stack->depth = 2;
  ASSERT_EQ(StartEngine(true), 0);
  EXPECT_NE(m3d::CurModel(), nullptr);
  EXPECT_EQ(m3d::GetCurModelIndex(), 0);
  const m3d::TempArrPair pairs[m3d::kTempArrs] = {{10, 8}};
  // Used as a probe: it returns 0 when the headers exist and -1111 after the engine has ended.
  EXPECT_EQ(m3d::InitTempArrays(pairs), 0) << "the temporary arrays' headers are there";
  m3d::DisposeTempArrays();
  EXPECT_EQ(GetViewMethodFlags(), 1) << "the method switch started";
  EXPECT_EQ(GetHostModeWord(), 1);
  EXPECT_TRUE(IsQZLEngineStarted());
  ASSERT_NE(EngineStateBlock(), nullptr);
  EXPECT_EQ(tb::GetHandleSize(EngineStateBlock()), 280);
  uint16_t first = 0;
  // The block is a handle, so one dereference gives its data; the first two bytes are copied out
  // as a 16-bit word.
  std::memcpy(&first, *EngineStateBlock(), 2);
  EXPECT_EQ(first, 0x8000);
  EXPECT_TRUE(PolyOpsReady());
  EXPECT_EQ(stack->depth, 0);
  const ViewXform x = ViewXformEntries(stack)[0];
  EXPECT_EQ(x.hScale, 2.0f);
  EXPECT_EQ(x.vScale, 3.0f);
  EXPECT_EQ(x.hOffset, 4.0f);
  EXPECT_EQ(x.vOffset, 5.0f);
}

// The store's step fails (paged arrays with no scratch folder to hold them): the later steps do not
// run.
TEST_F(EngineStart, AFailingStepReturnsItsCodeAndTheLaterStepsDoNotRun) {
  StopQZLEngine(1);
  FreePolyOps();
  // Leaves flags that read back as 4, whereas a started method switch reads 1, so the check below
  // can tell whether that step ran.
  SetViewMethodFlags(3, false);
  const int16_t scratch = GetScratchRef(0);
  SetScratchRef(0, 0);
  EXPECT_LT(StartEngine(false), 0);
  // Put back before the checks, so that TearDown and later tests find the scratch reference as it
  // was even if a check fails.
  SetScratchRef(0, scratch);
  EXPECT_EQ(GetViewMethodFlags(), 4) << "the method switch was not started";
  EXPECT_EQ(GetHostModeWord(), 0);
  EXPECT_FALSE(IsQZLEngineStarted());
  EXPECT_EQ(EngineStateBlock(), nullptr);
  EXPECT_FALSE(PolyOpsReady());
}

TEST_F(EngineStart, TheEndLeavesNoModelNoTemporaryArraysAndNoScratchFolder) {
  ASSERT_EQ(StartEngine(false), 0);
  // Without this check, the folder's absence after the end would prove nothing. The paged start is
  // needed because arrays in memory create no folder.
  ASSERT_TRUE(std::filesystem::exists(folder_.Root() + "/3D_S0"));
  EndEngine();
  EXPECT_EQ(m3d::CurModel(), nullptr);
  EXPECT_EQ(m3d::GetModelCount(), 0);
  EXPECT_EQ(EngineStateBlock(), nullptr);
  EXPECT_FALSE(IsQZLEngineStarted());
  const m3d::TempArrPair pairs[m3d::kTempArrs] = {{10, 8}};
  EXPECT_EQ(m3d::InitTempArrays(pairs), -1111) << "no headers";
  EXPECT_FALSE(std::filesystem::exists(folder_.Root() + "/3D_S0"));
  EndEngine();  // a second end finds nothing to do
}

TEST_F(EngineStart, TheDefaultTextureIsTheEnvironmentsPictureOrNone) {
  Write("Sky.bmp", Bitmap(40, 20));
  Write("Wide.bmp", Bitmap(32001, 1));
  Write("Notes.txt", "not a picture");
  // Opening a pipe for reading normally blocks until a writer appears, so the service has to turn
  // it away without such an open or the test hangs.
  ASSERT_EQ(mkfifo((folder_.Root() + "/Pipe.bmp").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((folder_.Root() + "/Folder.bmp").c_str(), 0700), 0);
  // One background setting and the pixel size expected from it; 80 by 80 stands for the default
  // texture without a picture.
  struct Case {
    const char* what;
    std::string name;
    int16_t word;
    int16_t pixels[2];
  };
  const Case cases[] = {
      {"no picture in use", "Sky.bmp", 0, {80, 80}},
      {"a picture", "Sky.bmp", 1, {40, 20}},
      {"a picture word above 1", "Sky.bmp", 2, {40, 20}},
      {"no name", "", 1, {80, 80}},
      {"a missing file", "Gone.bmp", 1, {80, 80}},
      {"a pipe", "Pipe.bmp", 1, {80, 80}},
      {"a folder", "Folder.bmp", 1, {80, 80}},
      {"no picture file", "Notes.txt", 1, {80, 80}},
      {"a frame wider than 32000 points", "Wide.bmp", 1, {80, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBackground(c.name, c.word);
    float w = 0, h = 0;
    int16_t pw = 0, ph = 0;
    // Filled with a stale name, so the cases without a picture also prove that the file spec is
    // emptied.
    tb::FSSpec pic = Spec("stale");
    ASSERT_EQ(DefaultTexInfo(&w, &h, &pw, &ph, &pic), 0);
    EXPECT_EQ(pw, c.pixels[0]);
    EXPECT_EQ(ph, c.pixels[1]);
    // Width 80 marks the default, so a picture added to the table must have another width or it is
    // taken for not found.
    const bool found = c.pixels[0] != 80;
    EXPECT_FLOAT_EQ(w, found ? static_cast<float>(c.pixels[0] * kPoint) : 1.0f);
    EXPECT_FLOAT_EQ(h, found ? static_cast<float>(c.pixels[1] * kPoint) : 1.0f);
    const tb::FSSpec expected = found ? Spec(c.name) : tb::FSSpec{};
    EXPECT_EQ(pic.vRefNum, expected.vRefNum);
    EXPECT_EQ(pic.parID, expected.parID);
    // Compares just the characters counted by the length byte; whatever follows them in the field
    // does not matter.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pic.name + 1), pic.name[0]),
              std::string(reinterpret_cast<const char*>(expected.name + 1), expected.name[0]));
  }
}

TEST_F(EngineStart, TexturePicturesAreTheLibrarysPictureFilesOnly) {
  Write("Wood.bmp", Bitmap(6, 4));
  Write("Notes.txt", "not a picture");
  ClearLibFiles();
  ASSERT_TRUE(RegisterLibFile("Wood.bmp", vol_, dir_, 0));
  ASSERT_TRUE(RegisterLibFile("Notes.txt", vol_, dir_, 0));
  // Registered without a file on disk, so a lookup that trusted the library list alone would
  // wrongly find it.
  ASSERT_TRUE(RegisterLibFile("Gone.bmp", vol_, dir_, 0));
  tb::FSSpec spec{};
  ASSERT_EQ(FindTexPicture("wood.bmp", &spec), 0) << "by file name, letter case aside";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "Wood.bmp");
  EXPECT_EQ(spec.parID, dir_);
  EXPECT_EQ(FindTexPicture("Wood", &spec), 0) << "by title";
  EXPECT_EQ(FindTexPicture("Notes.txt", &spec), -1111) << "a library file that is no picture";
  // The spec still held Wood.bmp from the lookup before, so an empty name shows that a failed
  // lookup clears it.
  EXPECT_EQ(spec.name[0], 0);
  EXPECT_EQ(FindTexPicture("Gone.bmp", &spec), -1111) << "a file no longer there";
  EXPECT_EQ(FindTexPicture("Stone.bmp", &spec), -1111);
  EXPECT_EQ(FindTexPicture(std::string(40, 'w').c_str(), &spec), -1111);
  // Registered by the first stage: the model's texture service finds the same.
  ASSERT_EQ(StartEngineProcs(), 0);
  // The model's service answers true or false, where FindTexPicture returns 0 or -1111.
  EXPECT_TRUE(m3d::FindTexturePicture("Wood", &spec));

  int16_t w = 0, h = 0;
  const tb::FSSpec wood = Spec("Wood.bmp"), notes = Spec("Notes.txt"), gone = Spec("Gone.bmp");
  // Expects the 6 by 4 pixels the bitmap was written with, width first; the text file and the
  // missing file below give -1111 instead.
  EXPECT_EQ(TexPictSize(&wood, &w, &h), 0);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(TexPictSize(&notes, &w, &h), -1111);
  EXPECT_EQ(TexPictSize(&gone, &w, &h), -1111);
}

}  // namespace

}  // namespace engine_start_test
