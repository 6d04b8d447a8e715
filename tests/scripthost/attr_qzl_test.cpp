// The project's attributes written as QZL text (the export's forms 4 and 5): materials as DEFINE
// MATERIAL (with DEFINE TEXTURE first when a texture is in use), fills as DEFINE FILL, line types
// as DEFINE LINE_TYPE and the 99 pens with their colours. The fill and material text run as a 3D
// script gives model fills and materials whose own text is the same; records that do not hold
// together and projects without the attributes are refused.
#include "M/model_qzl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/script_attr_defs.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/text_styles.h"
#include "base/user_break.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/run_drivers.h"

namespace attr_qzl_test {

namespace {

class AttrQZL : public ::testing::Test {
 protected:
  static void ClearAttributes() {
    ASSERT_EQ(InitAttrManager(), 0);
    for (AttrKind k : {kAttrMaterial, kAttrFill, kAttrLineType, kAttrPen}) {
      tb::Handle empty = NewHdl(0);
      ASSERT_EQ(InstallAttrBlock(k, 0, &empty), 0);
    }
  }
  void SetUp() override {
    ClearAttributes();
    ResetModel3D();
    ASSERT_EQ(InitCurStyle(), 0);
    const m3d::AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                     FindAttrByName,  GetAttrName, LineItemSize};
    m3d::RegisterAttrAccess(&procs);
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxattrqzlXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    int16_t vol = 0;
    int32_t dir = 0;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dir), tb::noErr);
    ASSERT_EQ(NewDirRef(vol, dir, &dirRef_), 0);
  }
  void TearDown() override {
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    StopQZLEngine(1);
    ClearInterrupted();
    m3d::RegisterAttrAccess(nullptr);
    DisposeCurStyle();
    ResetModel3D();
    InitAttrManager();
  }
  // A new file of that name, made as the export makes it (closed: the writer opens it).
  void NewFile(const char* name) {
    FreeFileRef(&ref_);
    char n[64];
    std::snprintf(n, sizeof n, "%s", name);
    ASSERT_EQ(CreateFileRef(dirRef_, n, tb::FourCC("TEXT"), tb::FourCC("CVMX"), &ref_), 0);
  }
  std::string Read(const char* name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The text of an export form, through the export's opener.
  std::string Export(int16_t form, int16_t* result) {
    char name[32];
    std::snprintf(name, sizeof name, "attrs%d.qzl", ++exports_);
    NewFile(name);
    *result = SaveModelQZL(ref_, form);
    return Read(name);
  }
  static void Run3D(const std::string& script) {
    tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*h, script.data(), script.size());
    double letters[64] = {};
    ASSERT_EQ(RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1, false,
                       "main-id"),
              0);
    DisposeHdl(h);
  }
  std::string root_;
  int16_t dirRef_ = 0;
  int16_t ref_ = 0;
  int exports_ = 0;
};

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  for (size_t at = 0; at < s.size();) {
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

// Material attributes made as a script's definition makes them.
int16_t AddMaterial(const char* name, std::vector<double> values, const char* texture = nullptr,
                    std::vector<double> textureValues = {}) {
  m3d::MatDef def{};
  EXPECT_EQ(m3d::MatDefFromParams(name, static_cast<int16_t>(values.size()), values.data(), texture,
                                  static_cast<int16_t>(textureValues.size()), textureValues.data(), &def),
            0)
      << name;
  return m3d::AddMatAttr(&def);
}

int16_t AddFill(const char* name, std::vector<double> values) {
  tb::Ptr fill = nullptr;
  EXPECT_GT(m3d::FillDefFromParams(name, static_cast<int32_t>(values.size()), values.data(), &fill), 0) << name;
  const int16_t index = m3d::AddFillAttr(fill);
  DisposeBlock(fill);
  return index;
}

int16_t AddLineType(const char* name, std::vector<double> values) {
  tb::Ptr rec = nullptr;
  EXPECT_GT(m3d::LineDefFromParams(name, static_cast<int32_t>(values.size()), values.data(), &rec), 0) << name;
  const int16_t index = m3d::AddLineTypeAttr(rec);
  DisposeBlock(rec);
  return index;
}

void AddPen(int16_t index, uint16_t r, uint16_t g, uint16_t b) {
  PenRec pen{};
  pen.head.length = sizeof pen;
  std::snprintf(pen.head.name, sizeof pen.head.name, "Pen %d", index);
  pen.head.index = index;
  pen.head.version = 2;
  pen.width = 0.25f;
  pen.rgb[0] = r;
  pen.rgb[1] = g;
  pen.rgb[2] = b;
  tb::Ptr rec = tb::NewPtr(sizeof pen);
  ASSERT_NE(rec, nullptr);
  std::memcpy(rec, &pen, sizeof pen);
  EXPECT_EQ(AddAttr(kAttrPen, rec), 0);
  tb::DisposePtr(rec);
}

// Plastic: type 0 with its sixteen values; Tiles: type 10 with the fill "Hatch".
const std::vector<double> kPlastic = {0, 0.8, 0.4, 0.2, 0.5, 0.6, 0.3, 0.1, 20, 1.5, 1, 1, 1, 0, 0, 0, 0.25};
const std::vector<double> kTiles = {10, 0.2, 0.4, 0.6, 0.5, 0.5, 0, 0, 10, 0, 1, 1, 1, 0, 0, 0, 0, 1};
// A fill of one hatch line with two part lengths.
const std::vector<double> kHatch = {0x55, 0xAA, 0, 0, 0, 0, 0, 0, 0.25, 45, 1, 1, 30, 0.1, 0.2, 2, 0.5, 0.25};

std::vector<std::string> StartingWith(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind(head, 0) == 0) out.push_back(l);
  }
  return out;
}

TEST_F(AttrQZL, MaterialsTakeTheirFillByNameAndATextureInUseComesFirst) {
  ASSERT_EQ(AddFill("Hatch", kHatch), 1);
  ASSERT_EQ(AddMaterial("Plastic", kPlastic), 1);
  std::vector<double> tiles = kTiles;
  ASSERT_EQ(AddMaterial("Tiles", tiles), 2);
  // Type 20: the sixteen values, fill 1, fill pen 3, texture index 1; the texture "Wood" 2 x 1.5 m.
  std::vector<double> wood = kPlastic;
  wood[0] = 20;
  wood.insert(wood.end(), {1, 3, 1});
  ASSERT_EQ(AddMaterial("Wood", wood, "Wood", {2, 1.5, 0, 30}), 3);
  int16_t result = 1;
  const std::string text = Export(kQZLAttrMaterials, &result);
  ASSERT_EQ(result, 0);
  const std::vector<std::string> lines = Lines(text);
  for (const std::string& l : lines) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos) << l;
  // Each material: its head, four colour and factor lines, its last line, an empty line; the
  // textured one two lines more (DEFINE TEXTURE and its empty line) and its texture reference.
  ASSERT_EQ(lines.size(), 7u + 7u + 2u + 8u) << text;
  EXPECT_EQ(lines[0], "DEFINE MATERIAL\t\"Plastic\"  0,");
  EXPECT_EQ(lines[1], "\t       0.8,        0.4,        0.2,");
  EXPECT_EQ(lines[2], "\t  0.5,   0.6,   0.3,   0.1,     20,   1.5,");
  EXPECT_EQ(lines[5], "\t      0.25");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "DEFINE MATERIAL\t\"Tiles\" 10,");
  EXPECT_EQ(lines[12], "\t         0, IND(FILL, \"Hatch\")");
  // Width, height, the status bits (the in-use bit among them) and the angle as stored.
  EXPECT_EQ(lines[14], "DEFINE TEXTURE \"Texture3\" \"Wood\",          2,        1.5,  512,         30");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "DEFINE MATERIAL\t\"Wood\" 20,");
  EXPECT_EQ(lines[21], "\t      0.25, IND(FILL, \"Hatch\"),     3,");
  EXPECT_EQ(lines[22], "\tIND(TEXTURE, \"Texture3\")");
  EXPECT_EQ(lines[23], "");
}

TEST_F(AttrQZL, FillAndMaterialTextRunAsAScriptGivesTheSameDefinitions) {
  ASSERT_EQ(AddFill("Hatch", kHatch), 1);
  ASSERT_EQ(AddMaterial("Tiles", kTiles), 1);
  ASSERT_EQ(AddLineType("Dashed", {1, 2, 0.01, 0.005}), 1);
  int16_t result = 1;
  const std::string mats = Export(kQZLAttrMaterials, &result);
  ASSERT_EQ(result, 0);
  const std::string fills = Export(kQZLAttrFills, &result);
  ASSERT_EQ(result, 0);
  // The whole text runs as a 3D script (line types and pens included); a block takes the material,
  // which names the fill.
  // Another project, without these attributes, runs the text.
  ClearAttributes();
  Run3D(fills + mats + "MATERIAL \"Tiles\"\r\nBLOCK 1, 1, 1\r\n");
  ASSERT_EQ(m3d::BindUMatFills(), 0);
  ASSERT_EQ(m3d::GetUFILNum(), 1);
  ASSERT_EQ(GetUMATNum(), 1);
  NewFile("model.qzl");
  ASSERT_EQ(OpenFileRef(ref_, 2), 0);
  ASSERT_EQ(WriteModelFillQZL(ref_, 1), 0);
  ASSERT_EQ(WriteMatQZL(ref_, *m3d::GetUMAT(nullptr, 1), 1), 0);
  ASSERT_EQ(CloseFileRef(ref_), 0);
  const std::vector<std::string> again = Lines(Read("model.qzl"));
  // The model's fill and material write the same statements again, line for line.
  const std::vector<std::string> fillLines = Lines(fills);
  const std::vector<std::string> matLines = Lines(mats);
  ASSERT_GE(fillLines.size(), 5u);
  ASSERT_EQ(again.size(), 5u + matLines.size()) << Read("model.qzl");
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(again[i], fillLines[i]) << i;
  // The material the same but its fill reference: the model's material names the model's fill by
  // its negated index, the attribute the fill attribute by its name.
  ASSERT_EQ(matLines.size(), 7u);
  for (size_t i = 0; i < matLines.size(); ++i) {
    if (i == 5) {
      EXPECT_EQ(again[5 + i].substr(0, 12), matLines[i].substr(0, 12));
      EXPECT_EQ(matLines[i], "\t         0, IND(FILL, \"Hatch\")");
    } else {
      EXPECT_EQ(again[5 + i], matLines[i]) << i;
    }
  }
}

TEST_F(AttrQZL, FillsLineTypesAndTheNinetyNinePens) {
  ASSERT_EQ(AddFill("Hatch", kHatch), 1);
  ASSERT_EQ(AddLineType("Dashed", {1, 2, 0.01, 0.005}), 1);
  AddPen(1, 65535, 0, 32768);
  int16_t result = 1;
  const std::string text = Export(kQZLAttrFills, &result);
  ASSERT_EQ(result, 0);
  const std::vector<std::string> lines = Lines(text);
  for (const std::string& l : lines) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos) << l;
  const std::vector<std::string> types = StartingWith(lines, "DEFINE LINE_TYPE");
  ASSERT_EQ(types.size(), 1u) << text.substr(0, 800);
  // The dashes in metres (defined in metres, stored in millimetres), the last comma gone.
  EXPECT_EQ(types[0], "DEFINE LINE_TYPE\t\"Dashed\"  1,   2,       0.01,      0.005") << types[0];
  const std::vector<std::string> pens = StartingWith(lines, "PEN ");
  ASSERT_EQ(pens.size(), 99u);
  EXPECT_EQ(pens[0], "PEN \t   1\t\t! RGB : 65535     0 32768");
  EXPECT_EQ(pens[1], "PEN \t   2\t\t! RGB : 65535 65535 65535") << "a pen without a record is white";
  EXPECT_EQ(lines.back(), pens.back()) << "the pens close the text without an empty line";
}

TEST_F(AttrQZL, ProjectsWithoutTheAttributesAndBrokenRecordsAreRefused) {
  int16_t result = 0;
  // No material; fills without a line type.
  EXPECT_TRUE(Export(kQZLAttrMaterials, &result).empty());
  EXPECT_EQ(result, -1111);
  ASSERT_EQ(AddFill("Hatch", kHatch), 1);
  Export(kQZLAttrFills, &result);
  EXPECT_EQ(result, -1111);
  // A line-type record whose stored length is not the one handed over, and one whose defining
  // scale is zero: nothing written.
  tb::Ptr rec = nullptr;
  const int32_t length = m3d::LineDefFromParams("Dashed", 4, std::vector<double>{1, 2, 0.01, 0.005}.data(), &rec);
  ASSERT_GT(length, 0);
  NewFile("broken.qzl");
  ASSERT_EQ(OpenFileRef(ref_, 2), 0);
  EXPECT_EQ(WriteLineTypeQZL(ref_, rec, length - 8), -1111);
  LineTypeRec head{};
  std::memcpy(&head, rec, sizeof head);
  head.defineScale = 0;
  head.lineFlags = 2;
  std::memcpy(rec, &head, sizeof head);
  EXPECT_EQ(WriteLineTypeQZL(ref_, rec, length), -1111);
  DisposeBlock(rec);
  // A material whose name holds every quote character of the language.
  m3d::MatDef def{};
  ASSERT_EQ(m3d::MatDefFromParams("x", static_cast<int16_t>(kPlastic.size()), kPlastic.data(), nullptr, 0, nullptr,
                                  &def),
            0);
  std::snprintf(def.head.name, sizeof def.head.name, "a\"b'c`d%c", static_cast<char>(0xA5));
  EXPECT_EQ(WriteAttrMatRecQZL(ref_, def, 1), -1111);
  ASSERT_EQ(CloseFileRef(ref_), 0);
  EXPECT_TRUE(Read("broken.qzl").empty());
}

// The user's break (the flag the break poll sets) stops every form before its next statement.
TEST_F(AttrQZL, AUserBreakStopsEveryForm) {
  ASSERT_EQ(AddFill("Hatch", kHatch), 1);
  ASSERT_EQ(AddMaterial("Plastic", kPlastic), 1);
  ASSERT_EQ(AddLineType("Dashed", {1, 2, 0.01, 0.005}), 1);
  Run3D("BLOCK 1, 1, 1\r\n");
  ASSERT_EQ(GetBodyNum(), 1);
  for (int16_t form : {int16_t{0}, int16_t{3}, kQZLAttrMaterials, kQZLAttrFills}) {
    int16_t result = 0;
    EXPECT_FALSE(Export(form, &result).empty()) << form;
    EXPECT_EQ(result, 0) << form;
    SetInterrupted();
    EXPECT_TRUE(Export(form, &result).empty()) << form;
    EXPECT_EQ(result, -2222) << form;
    ClearInterrupted();
  }
}

}  // namespace

}  // namespace attr_qzl_test
