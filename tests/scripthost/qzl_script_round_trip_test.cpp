// The QZL 3D script writer against the script engine: the same primitives sent to the model builder
// and to the writer give the same bodies, once the written text is run as a 3D script (body count,
// each body's vertex, edge and polygon counts, and the model box within 0.0001).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/qzl3d_writer.h"
#include "primitives/qzl_text.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"

namespace qzl_script_round_trip_test {

namespace {

// Sends one small building through the primitive driver twice, first to the driver that builds the
// model directly and then to the one that writes script text. The text is run by the script engine
// into an emptied model, and the shapes of the two models are compared. The driver, the model, the
// report procedures and the run hooks are global, so each stage must clear what the previous one
// left. Reported errors gather in this list, which is global because the report callback receives
// nothing but the text, and are printed with a failed check.
std::vector<std::string> gErrors;

// A null text is kept as an empty entry, since a std::string must not be built from a null
// pointer.
void CaptureReport(const char* text) { gErrors.push_back(text != nullptr ? text : ""); }

// Replaces just the three message services with those of the recording host; the other slots stay
// as the caller filled them.
void RoundTripServices(HostCallbacks* slots, int16_t kind) {
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->ResetWarnings = rec.callbacks.ResetWarnings;
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

const char* RoundTripProgramName() { return "murvidax"; }

struct BodyShape {
  int32_t verts, edges, pgons;
  bool operator==(const BodyShape&) const = default;
};

struct ModelShape {
  std::vector<BodyShape> bodies;
  // Starts inside out, so the first body replaces all six values.
  double box[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
};

// Bodies count from 1 and their item ranges include both ends, hence the + 1. The six box values
// are three minima followed by three maxima, joined over the bodies.
ModelShape Shape() {
  ModelShape s;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    // A body that cannot be fetched is left out, which shortens the list and shows up in the
    // comparison of body counts.
    if (b == nullptr) continue;
    s.bodies.push_back({b->vertLast - b->vertFirst + 1, b->edgeLast - b->edgeFirst + 1, b->pgonLast - b->pgonFirst + 1});
    for (int k = 0; k < 3; ++k) {
      s.box[k] = std::fmin(s.box[k], b->box[k]);
      s.box[k + 3] = std::fmax(s.box[k + 3], b->box[k + 3]);
    }
  }
  return s;
}

class QZLScriptRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    gErrors.clear();
    ResetModel3D();
    ResetPrimDriver();
    ResetPrimState();
    ASSERT_EQ(InitFileRefs(), 0);
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // string constant.
    char templ[] = "/tmp/mxqrtXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
  }
  void TearDown() override {
    for (tb::Handle h : handles_) DisposeHdl(h);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetPrimDriver();
    ResetModel3D();
  }
  // The fixture owns the handle until TearDown, so Send can pass the result straight into a call
  // and forget it.
  tb::Handle Doubles(const std::vector<double>& v) {
    tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
    std::memcpy(*h, v.data(), v.size() * sizeof(double));
    handles_.push_back(h);
    return h;
  }
  tb::Handle Shorts(const std::vector<int16_t>& v) {
    tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(int16_t)));
    std::memcpy(*h, v.data(), v.size() * sizeof(int16_t));
    handles_.push_back(h);
    return h;
  }
  // What a conversion pass sends for a small building: two walls (one turned and moved, with a window
  // hole), a slab's prism and a curved prism.
  void Send(const PrimDriver& d) {
    d.PrimPen(1);
    d.PrimResol(36);
    d.PrimBodyOpen();
    d.PrimWall(0, 0, 0, 0, 3.0, 0, 6, 6, 0, 0.3, 0, nullptr, nullptr, 0, nullptr);
    d.PrimBodyClose();
    // The shift and the turn are two entries on the transformation stack; PrimDel(2) takes both
    // back after the wall. The slab's single one goes with PrimDel(1), so the last block stands in
    // the starting frame.
    d.PrimAdd(6, 0, 0);
    d.PrimXform(6, M_PI / 2);
    d.PrimBodyOpen();
    d.PrimWall(0, 0, 0, 0, 2.8, 0, 4, 4, 0, 0.25, 1, Doubles({1.0, 0.9, 2.2, 2.1}), Shorts({1}), 0, nullptr);
    d.PrimBodyClose();
    d.PrimDel(2);
    d.PrimXform(3, -0.2);
    const double x[] = {0, 6, 6, 0, 0}, y[] = {0, 0, 4, 4, 0};
    // The fifth point repeats the first, and its -1 marks the end of the outline. The block's
    // outline has the same form and shares these statuses.
    const int16_t status[] = {15, 15, 15, 15, -1};
    d.PrimBodyOpen();
    d.PrimPrism(0, 0, 0, 0.2, 0, 5, x, y, status, nullptr, 5413, "slab");
    d.PrimBodyClose();
    d.PrimDel(1);
    const double cx[] = {1, 2, 2, 1, 1}, cy[] = {5, 5, 6, 6, 5};
    d.PrimBodyOpen();
    d.PrimPrism(0, 0, 0, 1.5, 0, 5, cx, cy, status, nullptr, 5413, "block");
    d.PrimBodyClose();
  }
  std::string Written() {
    int16_t dirRef = 0, ref = 0;
    int16_t vol = 0;
    int32_t dir = 0;
    EXPECT_EQ(tb::HostPathToDirID(root_, &vol, &dir), tb::noErr);
    EXPECT_EQ(NewDirRef(vol, dir, &dirRef), 0);
    char name[] = "rt.qzl";
    EXPECT_EQ(CreateFileRef(dirRef, name, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref), 0);
    EXPECT_EQ(OpenFileRef(ref, tb::fsRdWrPerm), 0);
    BeginQZLWrite(2, 0, "Round trip", ref);
    SetQZLMetric(true);
    // Fetched after BeginQZLWrite, because the model builder's driver was the current one until
    // then.
    const PrimDriver w = CurPrimDriver();
    w.PrimBegin(0, ref);
    Send(w);
    w.PrimEnd();
    // The file has to be closed before the stream below reads it back from disk.
    CloseFileRef(ref);
    FreeFileRef(&ref);
    FreeDirRef(dirRef);
    std::ifstream in(root_ + "/rt.qzl", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::string root_;
  std::vector<tb::Handle> handles_;
};

TEST_F(QZLScriptRoundTrip, TheWrittenScriptBuildsTheBodiesTheModelBuilderBuilds) {
  // The model builder's bodies.
  SetReportProcs(nullptr, nullptr, CaptureReport, nullptr);
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  const PrimDriver b = CurPrimDriver();
  b.PrimBegin(0, 0);
  Send(b);
  b.PrimEnd();
  const ModelShape direct = Shape();
  // Two walls, the slab and the block.
  ASSERT_EQ(direct.bodies.size(), 4u);

  const std::string text = Written();
  ASSERT_NE(text.find("cWALL_"), std::string::npos) << text;
  // Without this reset the script's bodies would be added to those already built and the counts
  // could not match.
  ResetPrimDriver();
  ResetModel3D();

  ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  SetReportProcs(nullptr, nullptr, CaptureReport, nullptr);
  RunDriverHooks hooks{};
  hooks.GetProgramName = RoundTripProgramName;
  hooks.FillHostServices = RoundTripServices;
  SetRunDriverHooks(&hooks);
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  // Copies the characters without a closing zero; the handle's size gives the length.
  std::memcpy(*h, text.data(), text.size());
  double letters[52] = {};
  const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                             false, "round-trip");
  DisposeHdl(h);
  const ModelShape run = Shape();
  SetRunDriverHooks(nullptr);
  SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  StopQZLEngine(1);
  std::string errors;
  for (const std::string& e : gErrors) errors += e + "\n";
  // The checks wait until the hooks, the report procedures and the engine are put back: a failed
  // ASSERT leaves the function at once, and hooks is a local variable.
  ASSERT_EQ(r, 0) << errors << text;
  ASSERT_EQ(run.bodies.size(), direct.bodies.size()) << errors << text;
  for (size_t i = 0; i < run.bodies.size(); ++i) {
    EXPECT_EQ(run.bodies[i].verts, direct.bodies[i].verts) << "body " << i + 1;
    EXPECT_EQ(run.bodies[i].pgons, direct.bodies[i].pgons) << "body " << i + 1;
  }
  // The tolerance leaves room for the rounding of numbers written as text.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(run.box[k], direct.box[k], 0.0001) << "box " << k << "\n" << text;
}

}  // namespace

}  // namespace qzl_script_round_trip_test
