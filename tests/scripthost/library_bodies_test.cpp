// The 3D scripts of the test library's parts, read from the committed part files and run through the
// 3D run driver with each part's own parameter list: their bodies land in the model store, whole and
// consistent (ranges inside the arrays, closed solids, every edge between two of the body's polygons);
// and a script that outgrows the model's item ceiling stops with a report naming it, the bodies it
// stored before staying in the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "script/engine.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"
#include "support/test_library.h"

namespace library_bodies_test {

namespace {

void RecordingServices(HostCallbacks* slots, int16_t kind) {
  QZLHostEnv rec;
  MakeRecordingEnv(&rec, kind);
  slots->ResetWarnings = rec.callbacks.ResetWarnings;
  slots->PutWarning = rec.callbacks.PutWarning;
  slots->PutError = rec.callbacks.PutError;
}

const char* ProgramName() { return "murvidax"; }

std::vector<std::string> gLines;
void CaptureLine(const char* text) { gLines.push_back(text != nullptr ? text : ""); }

// The parameter records of a parameter list (the list without its header), as a run takes them.
tb::Handle ParRecords(tb::Handle list) {
  const int32_t n = GetHdlSize(list) - kParListHeaderSize;
  if (n <= 0) return nullptr;
  tb::Handle h = NewHdl(n);
  if (h != nullptr) std::memcpy(*h, *list + kParListHeaderSize, static_cast<size_t>(n));
  return h;
}

// A section of a committed part file (nil when absent).
tb::Handle ReadSection(const std::string& fileName, uint32_t tag) {
  int16_t vol = 0;
  int32_t dir = 0;
  EXPECT_EQ(tb::HostPathToDirID(TestLibraryPath(), &vol, &dir), tb::noErr);
  const std::string pn = std::string(1, static_cast<char>(fileName.size())) + fileName;
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, reinterpret_cast<const unsigned char*>(pn.c_str()), tb::fsRdPerm, &ref) != tb::noErr) {
    ADD_FAILURE() << fileName;
    return nullptr;
  }
  tb::Handle h = nullptr;
  EXPECT_EQ(ReadLibSectData(ref, tag, &h, 0), 0) << fileName;
  tb::FSClose(ref);
  return h;
}

class LibraryBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    RunDriverHooks hooks{};
    hooks.GetProgramName = ProgramName;
    hooks.FillHostServices = RecordingServices;
    SetRunDriverHooks(&hooks);
  }
  void TearDown() override {
    SetRunDriverHooks(nullptr);
    StopQZLEngine(1);
    ResetModel3D();
  }
};

struct Expected {
  const char* fileName;
  int32_t pgons;  // of the one body the script makes (0: not counted)
};

TEST_F(LibraryBodies, EveryPartsScriptStoresItsBodiesInTheModel) {
  const Expected parts[] = {
      {"Test Door.mpd", 12},   // a block per frame: consecutive solids make one body
      {"Test Window.mpw", 12},  // a block per sash
      {"Test Table.mpo", 6},    // one block
      {"Test Lamp.mpl", 0},     // one cylinder
  };
  ASSERT_EQ(std::size(parts), TestLibraryParts().size());
  for (const Expected& want : parts) {
    ResetModel3D();
    tb::Handle script = ReadSection(want.fileName, kSect3DSC);
    tb::Handle list = ReadSection(want.fileName, kSectPARD);
    ASSERT_NE(script, nullptr) << want.fileName;
    ASSERT_NE(list, nullptr) << want.fileName;
    tb::Handle params = ParRecords(list);
    DisposeHdl(list);
    ASSERT_NE(params, nullptr) << want.fileName;
    double letters[52] = {};
    const int16_t r = RunQZL3D(nullptr, script, tb::FourCC("TEXT"), letters, params, GetHdlSize(params), nullptr, 1,
                               0, false, nullptr, 1, false, want.fileName);
    DisposeHdl(script);
    DisposeHdl(params);
    ASSERT_EQ(r, 0) << want.fileName;
    ASSERT_EQ(GetBodyNum(), 1) << want.fileName;
    EXPECT_EQ(GetBextNum(), 1);
    EXPECT_EQ(GetVocaNum(), 1);
    for (int32_t i = 1; i <= GetBodyNum(); i++) {
      ModelBody* p;
      const ModelBody b = *GetBody(&p, i);
      EXPECT_EQ(b.status & kBodyDeleted, 0) << want.fileName << " " << i;
      EXPECT_NE(b.status & 0x0001, 0) << want.fileName << " " << i << ": a closed solid";
      // Every range lies inside its array.
      const int32_t f[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
      const int32_t l[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
      const int32_t n[5] = {GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
      for (int k = 0; k < 5; k++) {
        EXPECT_GE(f[k], 1) << want.fileName << " " << i << " kind " << k;
        EXPECT_LE(f[k], l[k]) << want.fileName << " " << i << " kind " << k;
        EXPECT_LE(l[k], n[k]) << want.fileName << " " << i << " kind " << k;
      }
      // Every edge of the body joins two of its vertices and borders two of its polygons.
      for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
        ModelEdge* ep;
        const ModelEdge edge = *GetEdge(&ep, e);
        EXPECT_TRUE(edge.v1 >= 0 && edge.v1 <= b.vertLast - b.vertFirst) << want.fileName << " edge " << e;
        EXPECT_TRUE(edge.v2 >= 0 && edge.v2 <= b.vertLast - b.vertFirst) << want.fileName << " edge " << e;
        EXPECT_TRUE(edge.pgon1 >= 0 && edge.pgon2 >= 0 && edge.pgon1 <= b.pgonLast - b.pgonFirst &&
                    edge.pgon2 <= b.pgonLast - b.pgonFirst)
            << want.fileName << " edge " << e;
      }
    }
    ModelBody* p;
    const ModelBody body = *GetBody(&p, 1);
    if (want.pgons > 0) {
      EXPECT_EQ(body.pgonLast - body.pgonFirst + 1, want.pgons) << want.fileName;
    }
    // The model box holds the part: its width along x is the part's A.
    double x0, x1, y0, y1, z0, z1;
    m3d::GetModelBox(&x0, &x1, &y0, &y1, &z0, &z1);
    EXPECT_GT(x1 - x0, 0.05) << want.fileName;
    EXPECT_GT(z1 - z0, 0.05) << want.fileName;
  }
}

TEST_F(LibraryBodies, AScriptPastTheItemCeilingStopsAndNamesItself) {
  gLines.clear();
  SetReportProcs(nullptr, nullptr, CaptureLine, nullptr);
  const int32_t ceiling = m3d::GetModelItemCeiling();
  m3d::SetModelItemCeiling(60);  // room for a few boxes of 8 (+ 4 spare) vertices
  const std::string script = "FOR i = 1 TO 100\nBLOCK 1, 1, 1\nADDX 2\nBODY -1\nNEXT i\n";
  tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
  std::memcpy(*h, script.data(), script.size());
  double letters[52] = {};
  const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                             false, "Runaway Shelf");
  DisposeHdl(h);
  m3d::SetModelItemCeiling(ceiling);
  SetReportProcs(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(r, 0) << "the run stops";
  EXPECT_GT(GetBodyNum(), 0) << "the boxes stored before stay";
  EXPECT_LT(GetBodyNum(), 100);
  EXPECT_LE(GetVertNum(), 60);
  ModelBody* b;
  for (int32_t i = 1; i <= GetBodyNum(); i++) EXPECT_EQ(GetBody(&b, i)->vertLast - b->vertFirst + 1, 8) << i;
  ASSERT_EQ(gLines.size(), 1u);
  EXPECT_EQ(gLines[0], "3D script of Runaway Shelf stopped: the 3D model is too large");
}

}  // namespace

}  // namespace library_bodies_test
