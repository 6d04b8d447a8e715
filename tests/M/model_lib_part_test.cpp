// The placement script of a part made from the 3D model, the part file writers' refusal without a
// part file begun, and the binary model the editor and model files write.
#include "M/model_lib_part.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/bin_model.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/model_arrays.h"
#include "M/store/model_file.h"
#include "M/store/model_lists.h"
#include "M/store/model_textures.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/files.h"
#include "render/picture_files.h"
#include "shell/appl_interface.h"
#include "shell/app/editor_installs.h"
#include "support/test_library.h"

namespace model_lib_part_test {

namespace {

int32_t CountOf(const std::string& text, const std::string& what) {
  int32_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ModelLibPart, ThePlacementScriptScalesByTheExtentsItHas) {
  // Kind 3, 2 wide and 0 deep: MULX by the width, no MULY, the vertical scale.
  const double flat[6] = {1, 5, 0, 3, 5, 2};
  const std::string text = BuildBin3DScript("Part", 3, flat, true);
  EXPECT_NE(text.find("MULX\tA/2.000000\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("MULY"), std::string::npos) << text;
  EXPECT_NE(text.find("MULZ\tV_SCALE\r\n\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BINARY 1,1\r\n"), std::string::npos) << text;
  EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
  // The lines before the placement are comments: the part's name and the date are no statements.
  const std::string head = text.substr(0, text.find("MULX"));
  EXPECT_NE(head.find("Part"), std::string::npos) << text;
  for (size_t at = 0; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    const std::string line = head.substr(at, end - at);
    EXPECT_TRUE(line.empty() || line[0] == '!') << line;
    at = end == std::string::npos ? head.size() : end + 2;
  }
  // Kinds 1 and 2 stand the model up instead; without binary placement no BINARY line.
  const double box[6] = {0, 0, 0, 1, 4, 2};
  const std::string door = BuildBin3DScript(nullptr, 1, box, false);
  EXPECT_NE(door.find("MULY\tB/4.000000\r\n"), std::string::npos) << door;
  EXPECT_NE(door.find("ROTX -90\r\n"), std::string::npos) << door;
  EXPECT_EQ(door.find("MULZ"), std::string::npos) << door;
  EXPECT_EQ(door.find("BINARY"), std::string::npos) << door;
}

TEST(ModelLibPart, AnOffsetMovesTheModelAfterTheScalingLinesAndBeforeItIsPlaced) {
  const double box[6] = {4, 2.7, 0, 7, 3, 3};
  struct Case {
    const char* name;
    double offset[3];
    bool written;
  };
  const Case kCases[] = {
      {"moved in x and y", {-4, -2.7, 0}, true},
      {"moved in z alone", {0, 0, -1.5}, true},
      {"not moved", {0, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = BuildBin3DScript("Part", 3, box, true, c.offset);
    const size_t add = text.find("ADD ");
    EXPECT_EQ(add != std::string::npos, c.written) << text;
    if (add == std::string::npos) continue;
    char want[128];
    std::snprintf(want, sizeof want, "ADD %f, %f, %f\r\n", c.offset[0], c.offset[1], c.offset[2]);
    EXPECT_EQ(text.find(want), add) << text;
    EXPECT_GT(add, text.find("MULZ")) << text;
    EXPECT_LT(add, text.find("BINARY 1,1")) << text;
  }
}

TEST(ModelLibPart, TheSymbolsScriptScalesItToAAndB) {
  struct Case {
    const char* name;
    double a, b;
    const char* scale;
  };
  const Case kCases[] = {
      {"both sizes", 2.5, 0.75, "MUL2 A/2.500000, B/0.750000\r\n"},
      {"flat in y", 3, 0, "MUL2 A/3.000000, 1\r\n"},
      {"no size", 0, -1, "MUL2 1, 1\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = BuildSymbol2DScript(c.a, c.b);
    EXPECT_EQ(text, std::string(c.scale) + "FRAGMENT2 ALL, 1\r\n");
  }
}

TEST(ModelLibPart, SectionWritersRefuseWithoutAPartFile) {
  EXPECT_EQ(EndLibPartFile(0), -1111);
  EXPECT_EQ(Write3DSections(0, 3), -1111);
  EXPECT_EQ(WritePropScriptSection(0, 70), -1111);
}

// The library part editor's binary 3D data is the model without its default texture, as the part's
// placing reads it: the textured polygon keeps naming the texture it shows.
TEST(ModelLibPart, TheEditorsBinaryModelLeavesOutTheDefaultTexture) {
  ResetModel3D();
  if (m3d::GetRTXTNum() == 0) {
    ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  }
  tb::FSSpec pic{};
  pic.name[0] = 5;
  std::memcpy(pic.name + 1, "Stone", 5);
  m3d::UmatRec stoneMat{};
  std::snprintf(stoneMat.name, sizeof stoneMat.name, "%s", "Stone");
  ASSERT_EQ(m3d::AddUMAT(&stoneMat), 1);
  const int32_t stone = m3d::AddRtxtRec(2, 2, 1.5f, 1.5f, &pic, 0);
  ASSERT_EQ(stone, 2);
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 2, 1, 1));
  ModelPgon* g = nullptr;
  GetPgon(&g, 1)->irtxt = stone;

  ASSERT_EQ(InitFileRefs(), 0);
  char templ[] = "/tmp/mxlibbin3dXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string root = templ;
  int16_t vol = 0, dirRef = 0, ref = 0, refNum = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  ASSERT_EQ(NewDirRef(vol, dir, &dirRef), 0);
  char name[32] = "part.bin";
  ASSERT_EQ(CreateFileRef(dirRef, name, tb::FourCC("BINA"), tb::FourCC("MVDX"), &ref), 0);
  ASSERT_EQ(OpenFileRef(ref, tb::fsRdWrPerm), 0);
  ASSERT_EQ(GetFileRefRefNum(ref, &refNum), 0);
  EXPECT_EQ(WriteLibBin3D(refNum), 0);
  EXPECT_EQ(CloseFileRef(ref), 0);
  std::ifstream in(root + "/part.bin", std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FreeFileRef(&ref);
  FreeDirRef(dirRef);
  DisposeFileRefs();
  emu::RemoveHostTree(root);

  BinModelData d;
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 2, &d), 0);
  EXPECT_EQ(d.bodies.size(), 1u);
  ASSERT_EQ(d.textures.size(), 1u) << "the default texture is the placing model's own";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.textures[0].name) + 1, 5), "Stone");
  ASSERT_FALSE(d.pgons.empty());
  EXPECT_EQ(d.pgons[0].irtxt, stone) << "read as the part's placing reads it";
  ResetModel3D();
}

// The binary model that the library part editor and a model file's BREP section write carries the
// textures' pixels, read from their pictures when no render has loaded them: "Test Canvas.bmp" is 2
// by 2 pixels, red and green over blue and white (4 bytes a pixel: mask, red, green, blue).
TEST(ModelLibPart, TheBinaryModelWritersReadTheTexturesPicturesFirst) {
  // The program's hooks and picture readers as its start-up installs them (other tests of this
  // binary put the model store's defaults back).
  InstallEditorHooks();
  InstallPictFileWriters();
  int16_t vol = 0, dirRef = 0, ref = 0;
  int32_t dir = 0;
  tb::FSSpec canvas{};
  ASSERT_EQ(tb::HostPathToDirID(TestPictureLibraryPath(), &vol, &dir), tb::noErr);
  unsigned char canvasName[] = "\x0fTest Canvas.bmp";
  ASSERT_EQ(tb::FSMakeFSSpec(vol, dir, canvasName, &canvas), tb::noErr);
  ASSERT_EQ(InitFileRefs(), 0);
  char templ[] = "/tmp/mxlibpixelsXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string root = templ;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  ASSERT_EQ(NewDirRef(vol, dir, &dirRef), 0);
  struct Case {
    const char* name;
    bool modelFile;
  };
  for (const Case c : {Case{"the editor's binary 3D data", false}, Case{"a model file's BREP section", true}}) {
    SCOPED_TRACE(c.name);
    ResetModel3D();
    if (m3d::GetRTXTNum() == 0) {
      ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
    }
    const int32_t texture = m3d::FindOrAddRtxtSized(2, 2, 1.0, 1.0, 0, &canvas);
    ASSERT_EQ(texture, 2);
    int16_t w = 0, h = 0;
    ASSERT_EQ(m3d::GetRtxtPixels(texture, &w, &h), nullptr) << "not read before the writing";
    m3d::UmatRec paint{};
    std::snprintf(paint.name, sizeof paint.name, "%s", "Canvas");
    ASSERT_EQ(m3d::AddUMAT(&paint), 1);
    cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 2, 1, 1));
    ModelPgon* g = nullptr;
    GetPgon(&g, 1)->irtxt = texture;
    char name[32] = "model.bin";
    ASSERT_EQ(CreateFileRef(dirRef, name, tb::FourCC("BINA"), tb::FourCC("MVDX"), &ref), 0);
    ASSERT_EQ(OpenFileRef(ref, tb::fsRdWrPerm), 0);
    if (c.modelFile) {
      EXPECT_EQ(WriteModelFile(ref, false, false), 0);
    } else {
      int16_t refNum = 0;
      ASSERT_EQ(GetFileRefRefNum(ref, &refNum), 0);
      EXPECT_EQ(WriteLibBin3D(refNum), 0);
    }
    EXPECT_EQ(CloseFileRef(ref), 0);
    FreeFileRef(&ref);
    std::ifstream in(root + "/model.bin", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::remove((root + "/model.bin").c_str());
    // The payload: the whole file, or what follows the BREP head (kind, length, tag).
    size_t at = 0, size = bytes.size();
    if (c.modelFile) {
      const std::string text(bytes.begin(), bytes.end());
      const size_t tag = text.find("BREP");
      ASSERT_NE(tag, std::string::npos);
      int32_t length = 0;
      std::memcpy(&length, bytes.data() + tag - 4, 4);
      at = tag + 4;
      size = static_cast<size_t>(length) - 4;
      ASSERT_EQ(at + size, bytes.size());
    }
    BinModelData d;
    ASSERT_EQ(ParseBinModel(bytes.data() + at, static_cast<int32_t>(size), 0, c.modelFile ? 1 : 2, &d), 0);
    const BinModelTexture* stored = nullptr;
    for (const BinModelTexture& t : d.textures) {
      if (std::string(reinterpret_cast<const char*>(t.name) + 1, t.name[0]) == "Test Canvas.bmp") stored = &t;
    }
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->pixels.size(), 16u);
    const unsigned char red[3] = {255, 0, 0}, white[3] = {255, 255, 255};
    EXPECT_EQ(std::memcmp(stored->pixels.data() + 1, red, 3), 0) << "the top left pixel";
    EXPECT_EQ(std::memcmp(stored->pixels.data() + 13, white, 3), 0) << "the bottom right pixel";
  }
  FreeDirRef(dirRef);
  DisposeFileRefs();
  emu::RemoveHostTree(root);
  SetPictFileProcs(PictFileProcs{});
  ResetModel3D();
}

// The 3D of a drawing converted into parts goes into the part of the library that has its name: the
// bodies as binary 3D data placed by the script (the model emptied for the next part), or QZL text
// behind the placement; the part keeps its other sections, and a name the library does not hold
// changes nothing.
class PartFromConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxconvpartXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    RegisterApplInterface();
    tb::Handle list = NewDirList();
    ASSERT_GE(AddDirListItem(list, 0, dir_, vol_, "conv"), 0);
    ASSERT_GT(LoadLibraries(list), 0);
    DisposeHdl(list);
    for (const TestLibPart& p : TestLibraryParts()) {
      if (p.kind == 3) object_ = p;
    }
    ASSERT_NE(object_.title, nullptr);
    ResetModel3D();
  }
  void TearDown() override {
    ClearLoadedLibParts();
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetModel3D();
  }
  std::vector<unsigned char> File() const {
    std::ifstream in(root_ + "/" + object_.fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The section's data (head skipped) by the file's directory; empty when it has none.
  std::vector<unsigned char> Section(uint32_t tag, uint8_t subIndex) const {
    int16_t ref = 0, refNum = 0;
    tb::FSSpec spec{};
    std::vector<unsigned char> data;
    EXPECT_GT(FindLibPartSpec(object_.title, &spec), 0);
    if (SpecToFileRef(&spec, &ref) != 0) return data;
    if (OpenFileRef(ref, tb::fsRdPerm) == 0 && GetFileRefRefNum(ref, &refNum) == 0) {
      LibSectDirEntry e{};
      e.tag = tag;
      e.subIndex = subIndex;
      LibPartFileHeader header{};
      if (ReadLibPartHeader(refNum, &header, 1, &e, true) == 0 && e.length > 0) {
        const std::vector<unsigned char> bytes = File();
        if (e.offset >= 0 && static_cast<size_t>(e.offset) + e.length <= bytes.size()) {
          data.assign(bytes.begin() + e.offset, bytes.begin() + e.offset + e.length);
        }
      }
      CloseFileRef(ref);
    }
    FreeFileRef(&ref);
    return data;
  }
  static std::string Text(const std::vector<unsigned char>& data) { return std::string(data.begin(), data.end()); }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  TestLibPart object_{};
  m3d::UmatRec paint_{};
};

TEST_F(PartFromConversion, TheBodiesBecomeThePartsBinaryThreeDPlacedByItsScript) {
  const std::vector<unsigned char> script2D = Section(kSect2DSC, 0);
  ASSERT_FALSE(script2D.empty());
  m3d::UmatRec paint{};
  std::snprintf(paint.name, sizeof paint.name, "%s", "Paint");
  ASSERT_EQ(m3d::AddUMAT(&paint), 1);
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(1, 5, 0, 3, 5, 2));
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(1, 5, 0, 2, 5, 1));
  ASSERT_EQ(GetBodyNum(), 2);
  ASSERT_EQ(SaveModelAsLibPart(object_.title, nullptr), 0);
  EXPECT_EQ(GetBodyNum(), 0) << "the model is emptied for the next part";
  const std::string script = Text(Section(kSect3DSC, 0));
  EXPECT_NE(script.find("MULX\tA/2.000000\r\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("MULY"), std::string::npos) << "the bodies have no depth: " << script;
  EXPECT_NE(script.find("MULZ\tV_SCALE\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("BINARY 1,1\r\n"), std::string::npos) << script;
  const std::vector<unsigned char> bin = Section(kSect3DBN, 1);
  BinModelData d;
  ASSERT_EQ(ParseBinModel(bin.data(), static_cast<int32_t>(bin.size()), 0, 2, &d), 0);
  EXPECT_EQ(d.bodies.size(), 2u);
  EXPECT_EQ(Section(kSect2DSC, 0), script2D) << "the part's other sections stay";

  // Saved again, the sections are replaced, not entered twice.
  ASSERT_EQ(m3d::AddUMAT(&paint), 1);
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 4, 1, 1));
  ASSERT_EQ(SaveModelAsLibPart(object_.title, nullptr), 0);
  EXPECT_NE(Text(Section(kSect3DSC, 0)).find("MULX\tA/4.000000\r\nMULY\tB/1.000000\r\n"), std::string::npos);
  const std::vector<unsigned char> again = Section(kSect3DBN, 1);
  ASSERT_EQ(ParseBinModel(again.data(), static_cast<int32_t>(again.size()), 0, 2, &d), 0);
  EXPECT_EQ(d.bodies.size(), 1u);
  int16_t ref = 0, refNum = 0;
  tb::FSSpec spec{};
  ASSERT_GT(FindLibPartSpec(object_.title, &spec), 0);
  ASSERT_EQ(SpecToFileRef(&spec, &ref), 0);
  ASSERT_EQ(OpenFileRef(ref, tb::fsRdPerm), 0);
  ASSERT_EQ(GetFileRefRefNum(ref, &refNum), 0);
  LibSectDirEntry all[8] = {};
  all[0].tag = kSect3DSC;
  all[0].subIndex = 255;
  LibPartFileHeader header{};
  EXPECT_EQ(ReadLibPartHeader(refNum, &header, 8, all, false), 0);
  EXPECT_NE(all[0].length, 0);
  EXPECT_EQ(all[1].length, 0) << "one 3D script section";
  CloseFileRef(ref);
  FreeFileRef(&ref);
}

TEST_F(PartFromConversion, AScriptTextFollowsThePlacementAndAnUnknownNameWritesNothing) {
  std::snprintf(paint_.name, sizeof paint_.name, "%s", "Paint");
  const std::vector<unsigned char> before = File();
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 2, 3, 1));
  EXPECT_EQ(SaveModelAsLibPart("No Such Part", nullptr), 0);
  EXPECT_EQ(File(), before) << "nothing written";
  EXPECT_EQ(GetBodyNum(), 0) << "the bodies do not pass to the next part";
  ASSERT_EQ(m3d::AddUMAT(&paint_), 1);
  cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 2, 3, 1));

  const char kText[] = "BLOCK 1, 1, 1\r\n";
  tb::Handle text = NewHdl(sizeof kText);
  ASSERT_NE(text, nullptr);
  std::memcpy(*text, kText, sizeof kText);
  ASSERT_EQ(SaveModelAsLibPart(object_.title, text), 0);
  DisposeHdl(text);
  const std::string script = Text(Section(kSect3DSC, 0));
  const size_t placed = script.find("MULY\tB/3.000000\r\n");
  ASSERT_NE(placed, std::string::npos) << script;
  EXPECT_EQ(script.find("BINARY"), std::string::npos) << script;
  EXPECT_EQ(script.substr(script.size() - (sizeof kText - 1)), kText) << "the text follows the placement";
  EXPECT_TRUE(Section(kSect3DBN, 1).empty()) << "no binary 3D data";
  EXPECT_EQ(GetBodyNum(), 1) << "the model stays for a text part";
}

// A part file of the name that cannot be read as a part (cut short after its header's first bytes,
// or its directory pointing past the file's end) refuses the 3D and is left byte for byte as it was.
TEST_F(PartFromConversion, APartFileThatCannotBeReadIsLeftAsItWas) {
  const std::vector<unsigned char> whole = File();
  ASSERT_GT(whole.size(), 64u);
  std::vector<unsigned char> pastEnd = whole;
  // The header's directory offset far past the end.
  const int32_t far = 0x7000000;
  std::memcpy(pastEnd.data() + offsetof(LibPartFileHeader, dirOffset), &far, 4);
  const std::vector<unsigned char> cut(whole.begin(), whole.begin() + 20);
  for (const auto& damaged : {cut, pastEnd}) {
    std::ofstream(root_ + "/" + object_.fileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    std::snprintf(paint_.name, sizeof paint_.name, "%s", "Paint");
    ASSERT_EQ(m3d::AddUMAT(&paint_), 1);
    cut_test_bodies::AddMesh(cut_test_bodies::BoxMesh(0, 0, 0, 2, 3, 1));
    EXPECT_NE(SaveModelAsLibPart(object_.title, nullptr), 0);
    EXPECT_EQ(File(), damaged);
    EXPECT_EQ(GetBodyNum(), 0);
  }
}

}  // namespace

}  // namespace model_lib_part_test
