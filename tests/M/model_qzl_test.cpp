// The QZL text of single model records: a fill without hatch lines, a textured material without a
// named fill, a body whose edges have no pen, the model's default texture on a polygon, and a fill
// description that does not hold together.
#include "M/model_qzl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/cut_test_bodies.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/file_layer.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace model_qzl_test {

namespace {

// Each test writes through ref_ into out.qzl in a fresh temporary folder, then reads the result
// back with Lines(), which goes around the file layer with a plain stream. Lines() closes the
// file, so a test does all its writing before that one call.
class ModelQZL : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel3D();
    ASSERT_EQ(InitFileRefs(), 0);
    // mkdtemp writes the chosen name over the six X in place, so the template has to be a writable
    // array.
    char templ[] = "/tmp/mxqzlmodelXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    int16_t vol = 0;
    int32_t dir = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dir), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dir, &dirRef_), 0);
    char name[] = "out.qzl";
    ASSERT_EQ(CreateFileRef(dirRef_, name, tb::FourCC("TEXT"), tb::FourCC("CVMX"), &ref_), 0);
    ASSERT_EQ(OpenFileRef(ref_, tb::fsRdWrPerm), 0);
  }
  // Undoes SetUp backwards: the file and folder references go before the file layer that holds
  // them, and the host folder is removed last.
  void TearDown() override {
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetModel3D();
  }
  // The lines written (the file closed first).
  std::vector<std::string> Lines() {
    CloseFileRef(ref_);
    std::ifstream in(root_ + "/out.qzl", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // A final CR LF ends the loop without adding an element, so an empty last element stands for a
    // blank line really written: "a", CR LF, CR LF gives "a" and "".
    for (size_t at = 0; at < s.size();) {
      const size_t e = s.find("\r\n", at);
      if (e == std::string::npos) {
        // The marker makes a comparison with the whole line fail when its line end is missing.
        out.push_back(s.substr(at) + "<no CR LF>");
        break;
      }
      out.push_back(s.substr(at, e - at));
      at = e + 2;
    }
    return out;
  }
  std::string root_;
  int16_t dirRef_ = 0;
  int16_t ref_ = 0;
};

// Builds a description of 80 bytes plus 32 for each hatch line, with its own total length in the
// first four bytes; two lines make 144. The hatch line entries themselves stay zero.
std::vector<char> FillDescription(int16_t lines) {
  std::vector<char> d(80 + 32 * static_cast<size_t>(lines), 0);
  const int32_t length = static_cast<int32_t>(d.size());
  std::memcpy(d.data(), &length, 4);
  std::memcpy(d.data() + 4, "Plain", 5);
  d[48] = 0x55;
  const double spacing = 0.5;
  std::memcpy(d.data() + 56, &spacing, 8);
  std::memcpy(d.data() + 72, &lines, 2);
  return d;
}

TEST_F(ModelQZL, AFillWithoutLinesTakesTwoLinesTheSecondWithoutItsComma) {
  const std::vector<char> d = FillDescription(0);
  ASSERT_EQ(WriteFillQZL(ref_, d.data(), static_cast<int32_t>(d.size())), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  // The 0x55 stored at byte 48 comes out as 85, the first of eight numbers.
  EXPECT_EQ(lines[0], "DEFINE FILL\t\"Plain\"   85,   0,   0,   0,   0,   0,   0,   0,");
  EXPECT_EQ(lines[1], "\t       0.5,          0,      0");
  EXPECT_EQ(lines[2], "");
}

TEST_F(ModelQZL, FillDescriptionsThatDoNotHoldTogetherAreRefused) {
  // The description stores 144 as its length and is handed over as 143.
  std::vector<char> d = FillDescription(2);
  // The stored length differs from the one handed over; a line count past the description.
  EXPECT_EQ(WriteFillQZL(ref_, d.data(), static_cast<int32_t>(d.size()) - 1), -1111);
  // Forty lines would need 80 + 32 * 40 = 1360 bytes, while the buffer still has 144.
  const int16_t many = 40;
  std::memcpy(d.data() + 72, &many, 2);
  EXPECT_EQ(WriteFillQZL(ref_, d.data(), static_cast<int32_t>(d.size())), -1111);
  // A name that fills its 32 bytes without its zero is read within them.
  d = FillDescription(0);
  std::memset(d.data() + 4, 'N', 32);
  ASSERT_EQ(WriteFillQZL(ref_, d.data(), static_cast<int32_t>(d.size())), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // 48 characters are the keyword and tab (12), the quoted name (34) and two spaces. Being the
  // file's first line, it also shows that the refused calls wrote nothing ahead of it.
  EXPECT_EQ(lines[0].substr(0, 48), "DEFINE FILL\t\"" + std::string(32, 'N') + "\"  ");
}

TEST_F(ModelQZL, ATexturedMaterialWithoutANamedFillWritesItsFillIndexThenTheTexture) {
  m3d::UmatRec m{};
  std::snprintf(m.name, sizeof m.name, "%s", "Tiles");
  m.red = 65535;
  m.rtxt = 2;
  m.fill = 7;
  m.fillPen = 3;
  m.emisAtten = 50;
  // The 4 passed here, not rtxt, gives the number in "Texture4". Red 65535 is written as 1 and
  // emisAtten 50 as 0.5.
  ASSERT_EQ(WriteMatQZL(ref_, m, 4), 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "DEFINE MATERIAL\t\"Tiles\" 20,");
  EXPECT_EQ(lines[1], "\t         1,          0,          0,");
  EXPECT_EQ(lines[5], "\t       0.5,     7,     3,");
  EXPECT_EQ(lines[6], "\tIND(TEXTURE, \"Texture4\")");
  EXPECT_EQ(lines[7], "");
}

TEST_F(ModelQZL, ABodyWithoutEdgePensGetsNoPenLineAndTheDefaultTextureAPlainPolygon) {
  m3d::UmatRec plain{};
  std::snprintf(plain.name, sizeof plain.name, "%s", "Plain");
  ASSERT_EQ(m3d::AddUMAT(&plain), 1);
  // Texture 1 has to exist before a polygon can refer to it; a list that already has entries is
  // left alone.
  if (m3d::GetRTXTNum() == 0) {
    ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  }
  cut_test_bodies::Mesh box = cut_test_bodies::BoxMesh(0, 0, 0, 1, 1, 1);
  box.colour = 0;
  const int32_t body = cut_test_bodies::AddMesh(box);
  ModelBody* b = nullptr;
  GetBody(&b, body);
  ModelPgon* g = nullptr;
  GetPgon(&g, b->pgonFirst)->irtxt = 1;
  ASSERT_EQ(WriteBodyQZL(ref_, body, 0), 0);
  const std::vector<std::string> lines = Lines();
  // lines.size() stands for "no edge found yet", which also keeps later edges from replacing the
  // first.
  size_t firstEdge = lines.size();
  int32_t pens = 0, pgons = 0, pipgs = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("EDGE\t", 0) == 0 && firstEdge == lines.size()) firstEdge = i;
    if (lines[i].rfind("PEN ", 0) == 0) ++pens;
    if (lines[i].rfind("PGON\t", 0) == 0) ++pgons;
    if (lines[i].rfind("PIPG\t", 0) == 0) ++pipgs;
  }
  // Without this, a count of zero pens would also pass for a body written with no edges at all.
  ASSERT_LT(firstEdge, lines.size());
  EXPECT_EQ(pens, 0);
  EXPECT_EQ(pgons, 6);
  EXPECT_EQ(pipgs, 0) << "texture 1 is the model's default: never PIPG";
  EXPECT_EQ(lines[0], "VERT\t           0,            0,            0\t!\t#1  ");
  // The index size() - 2 is unsigned and would wrap around with a single line.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 5), "BODY\t");
  EXPECT_EQ(lines.back(), "");
}

}  // namespace

}  // namespace model_qzl_test
