// The environment record's host functions: every slot between the progress slots and the dialog
// toolbox slots points at the program's function of its job, but for the few this program has no
// function for (null, as the published header says), and a slot called through its address runs
// that function.
#include "addons/addon_env.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "geom/transformations.h"
#include "geom/vectors3d.h"
#include "output/font_registry.h"
#include "platform/emulation/paths.h"
#include "platform/win32/host_windows.h"
#include "script/engine.h"
#include "script/eval_expr.h"
#include "script/host_env.h"
#include "support/undo_fixture.h"

namespace addon_env_test {

namespace {

class AddOnEnv : public UndoFixture {};

// An add-on run's progress: a progress of its own, started and stopped; inside one that runs already,
// a phase of that one, which goes on after the run.
std::vector<std::string> gProgressCalls;
bool gProgressRunning = false;

TEST_F(AddOnEnv, AnAddOnRunHasAProgressOfItsOwnOrAPhaseOfTheRunningOne) {
  const CoreHooks saved = GetCoreHooks();
  CoreHooks hooks = saved;
  hooks.startProgress = [](int16_t title, int16_t phases, int32_t delay) {
    gProgressCalls.push_back("start " + std::to_string(title) + " " + std::to_string(phases) + " " +
                             std::to_string(delay));
  };
  hooks.stopProgress = [] { gProgressCalls.push_back("stop"); };
  hooks.beginProgressSub = [](int16_t, int32_t steps) { gProgressCalls.push_back("sub " + std::to_string(steps)); };
  hooks.endProgressSub = [] { gProgressCalls.push_back("end sub"); };
  hooks.isProgressRunning = [] { return gProgressRunning; };
  SetCoreHooks(hooks);
  struct Case {
    bool running;
    std::vector<std::string> calls;
  };
  const Case cases[] = {{false, {"start 0 1 600", "stop"}}, {true, {"sub 1", "end sub"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running ? "inside a running progress" : "alone");
    gProgressCalls.clear();
    gProgressRunning = c.running;
    BeginAddOnProgress("Saving STL");
    EndAddOnProgress();
    EXPECT_EQ(gProgressCalls, c.calls);
  }
  SetCoreHooks(saved);
}

TEST_F(AddOnEnv, EverySlotButTheUnservedOnesPointsAtAFunction) {
  AddOnEnvRec env;
  std::memset(&env, 0, sizeof env);
  FillAddOnEnvSlots(&env);
  // The slots from AddOnNextPhase to SetControlReference, pointer-sized and in order.
  const size_t first = offsetof(AddOnEnvRec, AddOnNextPhase);
  const size_t last = offsetof(AddOnEnvRec, SetControlReference);
  ASSERT_EQ((last - first) % sizeof(void*), 0u);
  const std::set<size_t> unserved = {offsetof(AddOnEnvRec, AddOnLogLine), offsetof(AddOnEnvRec, NewBlock),
                                     offsetof(AddOnEnvRec, DisposeBlock)};
  const auto* bytes = reinterpret_cast<const unsigned char*>(&env);
  for (size_t at = first; at <= last; at += sizeof(void*)) {
    void* slot = nullptr;
    std::memcpy(&slot, bytes + at, sizeof slot);
    if (unserved.count(at) != 0) {
      EXPECT_EQ(slot, nullptr) << "offset " << at << " (the manager sets it, or no function exists)";
    } else {
      EXPECT_NE(slot, nullptr) << "offset " << at;
    }
  }
  // Two slots called as an add-on calls them: the program's texts and a 3D vector function.
  using GetIndStrProc = bool (*)(char*, int16_t, int16_t);
  char text[256] = "";
  ASSERT_TRUE(reinterpret_cast<GetIndStrProc>(env.GetIndStr)(text, 10040, 1));
  EXPECT_STREQ(text, "WALLS");
  using DotProc = double (*)(const Coord3D*, const Coord3D*);
  const Coord3D a{1.0, 2.0, 3.0}, b{4.0, -5.0, 6.0};
  EXPECT_EQ(reinterpret_cast<DotProc>(env.DotCoord3D)(&a, &b), 12.0);
  EXPECT_EQ(reinterpret_cast<void*>(env.GetIndStr), reinterpret_cast<void*>(&GetIndStr));
  EXPECT_EQ(reinterpret_cast<void*>(env.AddOnNextPhase), reinterpret_cast<void*>(&AddOnNextPhase));
}


// The record as an add-on gets it: every slot is reached through the record only, with the types the
// published header documents for it.
AddOnEnvRec FilledEnv() {
  AddOnEnvRec env;
  std::memset(&env, 0, sizeof env);
  FillAddOnEnvSlots(&env);
  return env;
}

// The view transformation as an add-on calls it: a point and a direction; kind 1 turns x onto the
// direction, kind 3 turns z onto it, kind 2 only moves to the point.
TEST_F(AddOnEnv, TheViewTransformationTurnsAnAxisOntoTheDirectionAndMovesToThePoint) {
  const AddOnEnvRec env = FilledEnv();
  using ViewProc = void (*)(int16_t, Transf*, double, double, double, double, double, double);
  using ApplyProc = void (*)(const Transf*, double*, double*, double*);
  auto view = reinterpret_cast<ViewProc>(env.MakeViewTransf);
  auto apply = reinterpret_cast<ApplyProc>(env.TransfCoord3D);
  ASSERT_NE(view, nullptr);
  const struct {
    int16_t kind;
    Coord3D dir, in, out;
  } kCases[] = {
      {1, {0, 2, 0}, {1, 0, 0}, {1, 3, 3}},   // x along +y (the direction's length does not count)
      {3, {1, 0, 0}, {0, 0, 1}, {2, 2, 3}},   // z along +x
      {3, {0, 0, 1}, {0, 0, 1}, {1, 2, 4}},   // z along +z: no turn
      {2, {5, 5, 5}, {1, 1, 1}, {2, 3, 4}},   // the identity, moved
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    Transf tr{};
    view(c.kind, &tr, 1.0, 2.0, 3.0, c.dir.x, c.dir.y, c.dir.z);
    double x = c.in.x, y = c.in.y, z = c.in.z;
    apply(&tr, &x, &y, &z);
    EXPECT_NEAR(x, c.out.x, 1e-9);
    EXPECT_NEAR(y, c.out.y, 1e-9);
    EXPECT_NEAR(z, c.out.z, 1e-9);
  }
}

TEST_F(AddOnEnv, LinePlaneIntersectionChecksWhatTheAddOnHandsIn) {
  const AddOnEnvRec env = FilledEnv();
  using Proc = bool (*)(const LineSeg3D*, const Plane3D*, Coord3D*);
  auto inters = reinterpret_cast<Proc>(env.LinePlaneInters3D);
  ASSERT_NE(inters, nullptr);
  const Coord3D untouched{-7.0, -7.0, -7.0};
  const struct {
    LineSeg3D line;
    Plane3D plane;
    bool found;
    Coord3D at;
  } kCases[] = {
      {{{0, 0, 0}, {0, 0, 1}}, {0, 0, 1, 2}, true, {0, 0, 2}},        // the point beyond the segment's end
      {{{1, 1, 0}, {2, 2, 1}}, {0, 0, 2, 6}, true, {4, 4, 3}},        // a normal that is not of unit length
      {{{0, 0, 5}, {1, 0, 4}}, {1, 1, 0, -2}, true, {-2, 0, 7}},       // behind the segment's start
      {{{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 2}, false, untouched},       // parallel to the plane
      {{{3, 3, 3}, {3, 3, 3}}, {0, 0, 1, 2}, false, untouched},       // a line of no length
      {{{0, 0, 0}, {0, 0, 1}}, {0, 0, 0, 2}, false, untouched},       // a plane without a normal
  };
  for (const auto& c : kCases) {
    Coord3D out = untouched;
    EXPECT_EQ(inters(&c.line, &c.plane, &out), c.found);
    EXPECT_NEAR(out.x, c.at.x, 1e-9);
    EXPECT_NEAR(out.y, c.at.y, 1e-9);
    EXPECT_NEAR(out.z, c.at.z, 1e-9);
  }
  const LineSeg3D line{{0, 0, 0}, {0, 0, 1}};
  const Plane3D plane{0, 0, 1, 2};
  Coord3D out = untouched;
  EXPECT_FALSE(inters(nullptr, &plane, &out));
  EXPECT_FALSE(inters(&line, nullptr, &out));
  EXPECT_FALSE(inters(&line, &plane, nullptr));
  EXPECT_EQ(out.z, untouched.z);
}

std::vector<std::vector<int32_t>> gScanned;

TEST_F(AddOnEnv, LinesAreScannedAndTheirLengthsKept) {
  const AddOnEnvRec env = FilledEnv();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mx_addon_env_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "lines.txt").string();
  { std::ofstream(file, std::ios::binary) << "first line\nxy\n"; }
  const std::string win = emu::HostPathToWin(file);

  using PathProc = int16_t (*)(const char*, bool, int16_t*);
  using OpenProc = int16_t (*)(int16_t, int16_t);
  using BufferProc = int16_t (*)(int16_t, int32_t);
  using LineEndProc = bool (*)(int16_t, const char*);
  using LineProc = int16_t (*)(int16_t, int32_t, char*);
  using ScanProc = int16_t (*)(int16_t, int32_t, FileLineProc);
  using LenProc = int32_t (*)(int16_t);
  using CloseProc = int16_t (*)(int16_t);
  using FreeProc = void (*)(int16_t*);
  int16_t ref = 0;
  ASSERT_EQ(reinterpret_cast<PathProc>(env.PathToRef)(win.c_str(), false, &ref), 0);
  ASSERT_EQ(reinterpret_cast<OpenProc>(env.OpenFileRef)(ref, 1), 0);
  ASSERT_EQ(reinterpret_cast<BufferProc>(env.SetFileRefBuffer)(ref, 256), 0);
  EXPECT_TRUE(reinterpret_cast<LineEndProc>(env.SetFileRefLineEnd)(ref, "\n"));
  auto scan = reinterpret_cast<ScanProc>(env.ScanFileRefLines);
  auto lineLen = reinterpret_cast<LenProc>(env.GetFileRefLineLen);
  gScanned.clear();
  // One line scanned: its length, the position after it and its number.
  ASSERT_EQ(scan(ref, 1, [](int32_t len, int32_t off, int32_t no) { gScanned.push_back({len, off, no}); }), 0);
  EXPECT_EQ(gScanned, (std::vector<std::vector<int32_t>>{{10, 11, 1}}));
  EXPECT_EQ(lineLen(ref), 10);
  char text[16] = "";
  ASSERT_EQ(reinterpret_cast<LineProc>(env.ReadFileRefLine)(ref, sizeof text, text), 0);
  EXPECT_STREQ(text, "xy");
  EXPECT_EQ(lineLen(ref), 2);
  // A count of no lines is refused; past the end the procedure hears the end (no length, minus the
  // position).
  EXPECT_EQ(scan(ref, 0, nullptr), -1);
  gScanned.clear();
  ASSERT_EQ(scan(ref, 5, [](int32_t len, int32_t off, int32_t no) { gScanned.push_back({len, off, no}); }), 0);
  EXPECT_EQ(gScanned, (std::vector<std::vector<int32_t>>{{0, -14, 1}}));
  EXPECT_EQ(reinterpret_cast<CloseProc>(env.CloseFileRef)(ref), 0);
  reinterpret_cast<FreeProc>(env.FreeFileRef)(&ref);
  std::filesystem::remove_all(dir);
}

TEST_F(AddOnEnv, MaterialsFontsExpressionsAndTheMainWindow) {
  const AddOnEnvRec env = FilledEnv();
  // Materials by name: the attribute's index; a name cut at 31 characters; none, an empty name or
  // an unknown one give -1111.
  MaterialRec m{};
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrMaterial, "Add-on brick of 31 characters!!", 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), &index),
            0);
  using MatProc = int16_t (*)(const char*);
  auto findMat = reinterpret_cast<MatProc>(env.FindMaterialByName);
  EXPECT_EQ(findMat("Add-on brick of 31 characters!!"), index);
  EXPECT_EQ(findMat("Add-on brick of 31 characters!! and more"), index);
  EXPECT_EQ(findMat("Add-on brick"), -1111);
  EXPECT_EQ(findMat("No such material"), -1111);
  EXPECT_EQ(findMat(""), -1111);
  EXPECT_EQ(findMat(nullptr), -1111);

  // A font's name from its id, back from the id FindFontByName gives for it; an unlisted id: false
  // and the name emptied.
  int32_t cursor = 0;
  char first[256] = "";
  ASSERT_TRUE(NextFontName(&cursor, first));
  using FindProc = bool (*)(bool, const char*, int16_t*);
  using NameProc = bool (*)(bool, int16_t, char*);
  int16_t id = 0;
  ASSERT_TRUE(reinterpret_cast<FindProc>(env.FindFontByName)(false, first, &id));
  char name[256] = "x";
  ASSERT_TRUE(reinterpret_cast<NameProc>(env.GetFontNameById)(false, id, name));
  EXPECT_STREQ(name, first);
  int16_t unlisted = 32000;
  while (IsInstalledFont(unlisted)) --unlisted;
  std::strcpy(name, "x");
  EXPECT_FALSE(reinterpret_cast<NameProc>(env.GetFontNameById)(false, unlisted, name));
  EXPECT_STREQ(name, "");

  // An expression over the letter values and a parameter handle; a bad text or none gives -1111 and
  // 0.
  // The evaluator's keywords come with the script engine, started as the program starts it.
  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  using EvalProc = int16_t (*)(const char*, const double*, tb::Handle, double*);
  auto eval = reinterpret_cast<EvalProc>(env.EvalExprHdl);
  double letters[52] = {};
  letters[0] = 2.5;
  double v = -1;
  ASSERT_EQ(eval("A_ * 4 + SQR(9)", letters, nullptr, &v), 0);
  EXPECT_EQ(v, 13.0);
  v = -1;
  EXPECT_EQ(eval("A_ +", letters, nullptr, &v), -1111);
  EXPECT_EQ(v, 0.0);
  v = -1;
  EXPECT_EQ(eval(nullptr, letters, nullptr, &v), -1111);
  EXPECT_EQ(v, 0.0);
  StopQZLEngine(1);

  // The program's main window: the frame window of the window layer.
  EXPECT_NE(env.mainWindow, nullptr);
  EXPECT_EQ(env.mainWindow, static_cast<void*>(w32::GetFrameWindow()));
}

}  // namespace

}  // namespace addon_env_test
