// The model written as QZL script text and run again as a 3D script: bodies that real 3D script runs
// build come back with the same numbers of bodies, polygons and edges and the same boxes; the text's
// lines end in CR LF, long edge lists wrap behind four tabs, and a name that no quote character can
// frame is refused.
#include "M/model_qzl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"

namespace model_qzl_run_test {

namespace {

struct Shape {
  int32_t bodies = 0, pgons = 0, edges = 0;
  std::vector<std::vector<float>> boxes;
};

int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

Shape TakeShape() {
  Shape s;
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* p = nullptr;
    const ModelBody b = *GetBody(&p, i);
    if ((b.status & kBodyDeleted) != 0) continue;
    ++s.bodies;
    s.pgons += Count(b.pgonFirst, b.pgonLast);
    s.edges += Count(b.edgeFirst, b.edgeLast);
    s.boxes.emplace_back(b.box, b.box + 6);
  }
  return s;
}

class ModelQZLRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxmodelqzlXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
  }
  void TearDown() override {
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    StopQZLEngine(1);
    ResetModel3D();
  }
  static void Run3D(const std::string& script) {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    double letters[64] = {};
    ASSERT_EQ(RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false,
                       nullptr),
              0);
    DisposeHdl(h);
  }
  // The model as text through the model file command's writer.
  std::string Text(int16_t kind = 0) {
    FreeFileRef(&ref_);
    char name[] = "model.qzl";
    EXPECT_EQ(CreateFileRef(dirRef_, name, tb::FourCC("TEXT"), tb::FourCC("CVMX"), &ref_), 0);
    EXPECT_EQ(SaveModelQZL(ref_, kind), 0);
    std::ifstream in(root_ + "/model.qzl", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t dirRef_ = 0;
  int16_t ref_ = 0;
};

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t e = s.find("\r\n", at);
    if (e == std::string::npos) {
      out.push_back(s.substr(at) + "<no CR LF>");
      break;
    }
    out.push_back(s.substr(at, e - at));
    at = e + 2;
  }
  return out;
}

TEST_F(ModelQZLRun, TheTextRunsAsAScriptIntoTheSameBodies) {
  // Two blocks and a cylinder of 20 sides (its top and bottom polygons have 20 edges).
  Run3D("PEN 3\nBLOCK 1, 2, 3\nBODY -1\nADDX 5\nBLOCK 2, 1, 1\nBODY -1\nADDX 5\nRESOL 20\nCYLIND 1, 2\n");
  const Shape before = TakeShape();
  ASSERT_EQ(before.bodies, 3);
  const std::string text = Text();
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos) << l;
  // The cylinder's edge lists wrap: each continuation starts with four tabs and stays near 50 characters.
  int32_t edgeLines = 0;
  for (const std::string& l : lines) {
    if (l.rfind("\t\t\t\t", 0) != 0 || l.size() < 5 || l[4] == '\t') continue;
    ++edgeLines;
    EXPECT_LE(l.size(), 60u) << l;
  }
  // Twelve block faces and twenty cylinder sides on one line each, the two 20-edge caps on three.
  EXPECT_GE(edgeLines, 12 + 20 + 2 * 3) << "the 20-edge polygons take more than one line each";
  ResetModel3D();
  Run3D(text);
  const Shape after = TakeShape();
  EXPECT_EQ(after.bodies, before.bodies) << text.substr(0, 3000);
  EXPECT_EQ(after.pgons, before.pgons);
  EXPECT_EQ(after.edges, before.edges);
  ASSERT_EQ(after.boxes.size(), before.boxes.size());
  for (size_t i = 0; i < before.boxes.size(); ++i) {
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(after.boxes[i][k], before.boxes[i][k], 1e-4) << i << " " << k;
  }
}

TEST_F(ModelQZLRun, AMaterialNoQuoteCanFrameIsRefused) {
  Run3D("BLOCK 1, 1, 1\n");
  ASSERT_GE(GetUMATNum(), 1);
  m3d::UmatRec* m = m3d::GetUMAT(nullptr, 1);
  // Every quote character of the language in the name: nothing can frame it.
  std::snprintf(m->name, sizeof m->name, "a\"b'c`d%c", static_cast<char>(0xA5));
  FreeFileRef(&ref_);
  char name[] = "bad.qzl";
  ASSERT_EQ(CreateFileRef(dirRef_, name, tb::FourCC("TEXT"), tb::FourCC("CVMX"), &ref_), 0);
  EXPECT_EQ(SaveModelQZL(ref_, 0), -1111);
  // A double quote alone is framed by the next quote character.
  std::snprintf(m->name, sizeof m->name, "%s", "say \"hi\"");
  const std::string text = Text();
  EXPECT_NE(text.find("DEFINE MATERIAL\t'say \"hi\"'"), std::string::npos) << text.substr(0, 500);
  // A control byte in a name is refused.
  m->name[1] = '\n';
  FreeFileRef(&ref_);
  char again[] = "bad2.qzl";
  ASSERT_EQ(CreateFileRef(dirRef_, again, tb::FourCC("TEXT"), tb::FourCC("CVMX"), &ref_), 0);
  EXPECT_EQ(SaveModelQZL(ref_, 0), -1111);
}

}  // namespace

}  // namespace model_qzl_run_test
