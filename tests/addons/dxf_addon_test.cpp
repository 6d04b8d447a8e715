// The DXF add-on as the program loads it (the installed shared object, through its three entry
// points and its function table, with an environment whose file slots read and write memory): what
// it writes reads back through its own reader and through ezdxf, the files ezdxf writes (versions 12
// and 2000) give their entities, and damaged files are refused with a message before anything is
// handed on. The reader's limits and the format's group codes are tested on the module itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/dxf_format.h"
#include "murvidax_addon.h"
#include "support/test_output.h"

namespace dxf_addon_test {

namespace {

// ---- The memory file and the environment ----

std::string gFile;
size_t gPos = 0;
std::vector<std::string> gLog;

// File reference 2 is the template drawing, every other one the drawing written or read.
constexpr int16_t kTemplateRef = 2;
std::string gTemplate;
size_t gTemplatePos = 0;

int16_t MemWrite(int16_t, int32_t count, const void* src) {
  gFile.append(static_cast<const char*>(src), static_cast<size_t>(count));
  return 0;
}
int16_t MemRead(int16_t ref, int32_t count, void* dest) {
  const std::string& file = ref == kTemplateRef ? gTemplate : gFile;
  size_t& pos = ref == kTemplateRef ? gTemplatePos : gPos;
  if (pos + static_cast<size_t>(count) > file.size()) return -39;
  std::memcpy(dest, file.data() + pos, static_cast<size_t>(count));
  pos += static_cast<size_t>(count);
  return 0;
}
int16_t MemEOF(int16_t ref, int32_t* length) {
  *length = static_cast<int32_t>((ref == kTemplateRef ? gTemplate : gFile).size());
  return 0;
}
int16_t MemSetPos(int16_t ref, int32_t pos) {
  (ref == kTemplateRef ? gTemplatePos : gPos) = static_cast<size_t>(pos);
  return 0;
}
void LogLine(const char* text, int32_t, int32_t) { gLog.emplace_back(text); }

std::string AddOnPath() {
  const char* dir = std::getenv("MX_RESOURCE_DIR");
  return std::string(dir != nullptr ? dir : "") + "/Add-Ons/DXF";
}

std::string DataPath(const std::string& name) {
  const char* dir = std::getenv("MX_TEST_DATA");
  return std::string(dir != nullptr ? dir : "") + "/dxf/" + name;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a reading handed the program.
struct ReadBack {
  std::vector<std::string> layers;
  std::vector<std::array<double, 4>> lines;
  std::vector<std::array<double, 6>> arcs;  // cx cy r beg end full
  std::vector<std::vector<double>> polylines;
  std::vector<int16_t> polylineClosed;
  std::vector<std::string> texts;
  std::vector<std::string> inserts;
};
ReadBack gBack;

int16_t RbLayer(const char* name, int16_t, int32_t) {
  gBack.layers.emplace_back(name);
  return 0;
}
int16_t RbLine(const char*, int16_t, const double a[3], const double b[3]) {
  gBack.lines.push_back({a[0], a[1], b[0], b[1]});
  return 0;
}
int16_t RbArc(const char*, int16_t, const double c[3], double r, double beg, double end, int16_t full) {
  gBack.arcs.push_back({c[0], c[1], r, beg, end, static_cast<double>(full)});
  return 0;
}
int16_t RbPolyline(const char*, int16_t, int32_t n, const double* xyb, int16_t closed) {
  gBack.polylines.emplace_back(xyb, xyb + 3 * n);
  gBack.polylineClosed.push_back(closed);
  return 0;
}
int16_t RbText(const char*, int16_t, const double[3], double, double, const char* text) {
  gBack.texts.emplace_back(text);
  return 0;
}
int16_t RbInsert(const char* block, int16_t) {
  gBack.inserts.emplace_back(block);
  return 0;
}
// The table of a host that takes only the first receivers (blocks resolved by the add-on).
DXFReadTable FirstReceivers() {
  DXFReadTable t{};
  t.ReadLayer = RbLayer;
  t.ReadLine = RbLine;
  t.ReadArc = RbArc;
  t.ReadPolyline = RbPolyline;
  t.ReadText = RbText;
  t.ReadInsert = RbInsert;
  return t;
}
const DXFReadTable kReadTable = FirstReceivers();

// External references as a host that takes them receives them: "block path x y sx sy rotation".
std::vector<std::string> gXRefs;
int16_t RbXRef(const char*, int16_t, const char* block, const char* path, const double ins[3], double sx, double sy,
               double rotation) {
  char text[256];
  std::snprintf(text, sizeof text, "%s %s %.6f %.6f %.6f %.6f %.6f", block, path, ins[0], ins[1], sx, sy, rotation);
  gXRefs.emplace_back(text);
  return 0;
}

// The program's font names as the environment's font slot gives them (system fonts from 0, vector
// fonts negative); any other id is unknown.
bool FontName(bool vectorList, int16_t id, char* name) {
  static const std::map<int, const char*> kSystem = {{3, "DejaVu Sans"}, {5, "Liberation Serif"}, {6, "Liberation_Serif"}};
  static const std::map<int, const char*> kVector = {{-512, "Default"}};
  const auto& list = vectorList ? kVector : kSystem;
  const auto it = list.find(id);
  if (it == list.end()) return false;
  std::snprintf(name, 256, "%s", it->second);
  return true;
}

// What ezdxf reads of the file (tests/data/dxf/dxf_check.py), written under the test output folder.
std::string EzdxfCheck(const std::string& file, const char* name) {
  const std::string path = TestOutputPath(name);
  {
    std::ofstream out(path, std::ios::binary);
    out << file;
  }
  const std::string cmd = "/usr/bin/python3 '" + DataPath("dxf_check.py") + "' '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "no python";
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  if (pclose(p) != 0) text += "check failed\n";
  return text;
}

class DxfAddOn : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(AddOnPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << "the DXF add-on is installed at " << AddOnPath() << ": " << dlerror();
    auto setEnv = reinterpret_cast<SetMXEnvAddrsProc>(dlsym(lib_, "SetMXEnvAddrs"));
    auto getExp = reinterpret_cast<GetExportedFuncAddrsProc>(dlsym(lib_, "GetExportedFuncAddrs"));
    ASSERT_TRUE(setEnv != nullptr && getExp != nullptr);
    std::memset(&env_, 0, sizeof env_);
    env_.AddOnLogLine = LogLine;
    env_.ReadFileRef = reinterpret_cast<MXHostProc>(&MemRead);
    env_.WriteFileRef = reinterpret_cast<MXHostProc>(&MemWrite);
    env_.GetFileRefEOF = reinterpret_cast<MXHostProc>(&MemEOF);
    env_.SetFileRefPos = reinterpret_cast<MXHostProc>(&MemSetPos);
    env_.GetFontNameById = reinterpret_cast<MXHostProc>(&FontName);
    ASSERT_EQ(setEnv(&env_), 0);
    // The host's record lives only for that call, as the add-on manager's does.
    std::memset(&env_, 0xA5, sizeof env_);
    ASSERT_EQ(getExp(&f_), 0);
    gFile.clear();
    gPos = 0;
    gTemplate.clear();
    gTemplatePos = 0;
    gLog.clear();
    gBack = ReadBack{};
  }
  void TearDown() override {
    if (lib_ != nullptr) dlclose(lib_);
  }

  DXFEntity New(int16_t kind) {
    DXFEntity e;
    f_.ExchNewEntity(&e, kind);
    return e;
  }
  void Add(const DXFEntity& e) { ASSERT_EQ(f_.ExchAddEntity(&e), 0) << e.kind; }

  // A drawing of each kind of entity: a block "part_1" of one line inserted twice, a layer
  // "WALLS", two lines, an arc, a circle, a closed polyline with one arc segment, a text.
  void WriteDrawing(int16_t format = MX_DXF_TEXT) {
    ASSERT_EQ(f_.ExchBegin(1, 0, format, 2, 1.0), 0);
    ASSERT_EQ(f_.ExchBeginSection(MX_DXF_HEADER), 0);
    DXFHeaderRec h{};
    h.version = 12;
    h.created = 2461041.75;
    h.extMax[0] = 10.0;
    h.extMax[1] = 8.0;
    ASSERT_EQ(f_.ExchWriteHeader(&h), 0);
    ASSERT_EQ(f_.ExchEndSection(), 0);
    ASSERT_EQ(f_.ExchBeginSection(MX_DXF_TABLES), 0);
    DXFTableEntry t;
    int16_t n = -1;
    f_.ExchNewTableEntry(&t, MX_DXF_LTYPE);
    std::snprintf(t.name, sizeof t.name, "CONTINUOUS");
    ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
    for (const char* name : {"0", "WALLS"}) {
      f_.ExchNewTableEntry(&t, MX_DXF_LAYER);
      std::snprintf(t.name, sizeof t.name, "%s", name);
      ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
    }
    EXPECT_EQ(n, 1) << "layer entries are numbered from 0";
    f_.ExchNewTableEntry(&t, MX_DXF_STYLE);
    std::snprintf(t.name, sizeof t.name, "STANDARD");
    ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
    ASSERT_EQ(f_.ExchEndSection(), 0);
    ASSERT_EQ(f_.ExchBeginSection(MX_DXF_BLOCKS), 0);
    DXFEntity b = New(MX_DXF_BLOCK);
    std::snprintf(b.u.block.name, sizeof b.u.block.name, "part_1");
    std::snprintf(b.u.block.name2, sizeof b.u.block.name2, "Shelf part");
    int32_t number = 0;
    ASSERT_EQ(f_.ExchBeginBlock(&b, &number), 0);
    EXPECT_EQ(number, 1) << "blocks are numbered from 1 in the order begun";
    DXFEntity l = New(MX_DXF_LINE);
    l.u.line.p2[0] = 1.0;
    Add(l);
    DXFEntity end = New(MX_DXF_BLOCK_END);
    ASSERT_EQ(f_.ExchEndBlock(&end), 0);
    ASSERT_EQ(f_.ExchEndSection(), 0);
    ASSERT_EQ(f_.ExchBeginSection(MX_DXF_ENTITIES), 0);
    l = New(MX_DXF_LINE);
    l.layer = 1;
    l.u.line.p1[0] = 0.25;
    l.u.line.p1[1] = 0.5;
    l.u.line.p2[0] = 5000.0;
    l.u.line.p2[1] = -3.125;
    Add(l);
    l.u.line.p1[0] = 1.0 / 3.0;
    Add(l);
    DXFEntity a = New(MX_DXF_ARC);
    a.u.arc.centre[0] = 2.0;
    a.u.arc.centre[1] = 1.0;
    a.u.arc.radius = 1.5;
    a.u.arc.begAng = 0.0;
    a.u.arc.endAng = M_PI / 2.0;
    Add(a);
    DXFEntity c = New(MX_DXF_CIRCLE);
    c.u.arc.centre[0] = 6.0;
    c.u.arc.radius = 0.5;
    Add(c);
    DXFEntity p = New(MX_DXF_POLYLINE);
    p.u.polyline.vertsFollow = 1;
    p.u.polyline.closed = 1;
    Add(p);
    const double pts[3][3] = {{8, 0, 0.0}, {10, 0, 1.0}, {10, 2, 0.0}};
    for (const auto& q : pts) {
      DXFEntity v = New(MX_DXF_VERTEX);
      v.u.vertex.pt[0] = q[0];
      v.u.vertex.pt[1] = q[1];
      v.u.vertex.bulge = q[2];
      Add(v);
    }
    Add(New(MX_DXF_SEQEND));
    DXFEntity tx = New(MX_DXF_TEXT_ENTITY);
    tx.u.text.ins[0] = 1.0;
    tx.u.text.ins[1] = 4.0;
    tx.u.text.height = 0.25;
    std::snprintf(tx.u.text.text, sizeof tx.u.text.text, "Ground floor");
    Add(tx);
    for (double x : {12.0, 14.0}) {
      DXFEntity ins = New(MX_DXF_INSERT);
      ins.u.insert.block = 1;
      ins.u.insert.pt[0] = x;
      Add(ins);
    }
    ASSERT_EQ(f_.ExchEndSection(), 0);
    ASSERT_EQ(f_.ExchEnd(), 0);
  }

  int16_t ReadWhole(const DXFReadTable* table = &kReadTable) {
    gPos = 0;
    const int16_t begin = f_.ExchReadBegin(1, 0);
    if (begin != 0) {
      f_.ExchReadEnd();
      return begin;
    }
    EXPECT_EQ(f_.ExchReadSetTable(table), 0);
    const int16_t r = f_.ExchReadConvert();
    f_.ExchReadEnd();
    return r;
  }

  void* lib_ = nullptr;
  AddOnEnvRec env_{};
  DXFExchFuncs f_{};
};

TEST_F(DxfAddOn, WhatItWritesReadsBackEntityForEntity) {
  WriteDrawing();
  ASSERT_FALSE(gFile.empty());
  EXPECT_NE(gFile.find("AC1009"), std::string::npos);
  ASSERT_EQ(ReadWhole(), 0) << (gLog.empty() ? "" : gLog.back());
  EXPECT_EQ(gBack.layers, (std::vector<std::string>{"0", "WALLS"}));
  ASSERT_EQ(gBack.lines.size(), 4u) << "two lines and the block's line placed twice";
  EXPECT_EQ(gBack.lines[0], (std::array<double, 4>{0.25, 0.5, 5000.0, -3.125}));
  EXPECT_EQ(gBack.lines[1][0], 1.0 / 3.0) << "reals keep every digit";
  EXPECT_EQ(gBack.lines[2], (std::array<double, 4>{12.0, 0.0, 13.0, 0.0}));
  EXPECT_EQ(gBack.lines[3], (std::array<double, 4>{14.0, 0.0, 15.0, 0.0}));
  ASSERT_EQ(gBack.arcs.size(), 2u);
  EXPECT_EQ(gBack.arcs[0][5], 0.0);
  EXPECT_NEAR(gBack.arcs[0][2], 1.5, 1e-12);
  EXPECT_NEAR(gBack.arcs[0][4], M_PI / 2.0, 1e-12);
  EXPECT_EQ(gBack.arcs[1][5], 1.0) << "the circle";
  ASSERT_EQ(gBack.polylines.size(), 1u);
  EXPECT_EQ(gBack.polylineClosed[0], 1);
  EXPECT_EQ(gBack.polylines[0], (std::vector<double>{8, 0, 0, 10, 0, 1, 10, 2, 0}));
  EXPECT_EQ(gBack.texts, (std::vector<std::string>{"Ground floor"}));
  EXPECT_EQ(gBack.inserts, (std::vector<std::string>{"part_1", "part_1"}));
}

// ezdxf reads the add-on's file, as text and as binary DXF, without audit errors and finds what was
// written.
TEST_F(DxfAddOn, EzdxfReadsWhatItWrites) {
  for (const int16_t format : {MX_DXF_TEXT, MX_DXF_BINARY}) {
    SCOPED_TRACE(format == MX_DXF_TEXT ? "text" : "binary");
    gFile.clear();
    WriteDrawing(format);
    EXPECT_EQ(gFile.rfind("AutoCAD Binary DXF\r\n\x1a", 0) == 0, format == MX_DXF_BINARY);
    const std::string path = TestOutputPath(format == MX_DXF_TEXT ? "dxf_addon_written.dxf" : "dxf_addon_binary.dxf");
    {
      std::ofstream out(path, std::ios::binary);
      out << gFile;
    }
    const std::string cmd = "/usr/bin/python3 '" + DataPath("dxf_check.py") + "' '" + path + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    ASSERT_EQ(pclose(p), 0) << text;
    EXPECT_NE(text.find("version AC1009\n"), std::string::npos) << text;
    EXPECT_NE(text.find("audit_errors 0\n"), std::string::npos) << text;
    if (format == MX_DXF_TEXT) {
      EXPECT_NE(text.find("created 2461041.75\n"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("line 0.250000 0.500000 5000.000000 -3.125000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("count LINE 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("count ARC 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("count CIRCLE 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("polyline 3 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("text \"Ground floor\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("insert part_1 14.000000 0.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("block part_1 1\n"), std::string::npos) << text;
    // The block's second name is the one the host gave.
    EXPECT_NE(text.find("blockname2 part_1 Shelf part\n"), std::string::npos) << text;
  }
}

// Text styles: every font the host names before it lists the styles gets one, named after the font
// (unique, in the characters a table name takes), its font file the font's; the host's entry numbers
// are what the texts of those fonts then name. A font first named after the list keeps the default.
TEST_F(DxfAddOn, EachFontNamedBeforeTheTablesIsAStyleItsTextsName) {
  ASSERT_EQ(f_.ExchBegin(1, 0, MX_DXF_TEXT, 2, 1.0), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_TABLES), 0);
  DXFTableEntry t;
  int16_t n = -1;
  f_.ExchNewTableEntry(&t, MX_DXF_LAYER);
  std::snprintf(t.name, sizeof t.name, "0");
  ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
  f_.ExchNewTableEntry(&t, MX_DXF_STYLE);
  std::snprintf(t.name, sizeof t.name, "STANDARD");
  ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
  int16_t style = -1;
  double width = 0.0, oblique = 1.0, descent = 1.0;
  for (const int16_t font : {3, 5, 3, 6, -512, 42}) f_.ExchTextStyle("", font, 1.0, &style, &width, &oblique, &descent);
  EXPECT_EQ(style, 0) << "no entry yet";
  EXPECT_EQ(width, 1.0);
  EXPECT_EQ(oblique, 0.0);
  const int16_t count = f_.ExchStyleCount();
  ASSERT_EQ(count, 4) << "fonts 3, 5, 6 and -512, each once; the unknown 42 none";
  EXPECT_EQ(f_.ExchGetStyle(0, 0), nullptr);
  EXPECT_EQ(f_.ExchGetStyle(0, count + 1), nullptr);
  std::map<int16_t, int16_t> entries;
  for (int16_t i = 1; i <= count; ++i) {
    auto* rec = static_cast<DXFStyleRec*>(f_.ExchGetStyle(0, i));
    ASSERT_NE(rec, nullptr);
    f_.ExchNewTableEntry(&t, MX_DXF_STYLE);
    std::memcpy(reinterpret_cast<uint8_t*>(&t) + 8, rec, 600);
    ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
    rec->entry = n;
    entries[rec->font] = n;
  }
  f_.ExchTextStyle("", 7, 1.0, &style, &width, &oblique, &descent);
  EXPECT_EQ(style, 0) << "a font first named after the list";
  EXPECT_EQ(f_.ExchStyleCount(), 4);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_ENTITIES), 0);
  const struct {
    int16_t font;
    const char* text;
  } kTexts[] = {{3, "Sans"}, {5, "Serif"}, {6, "Serif too"}, {-512, "Vector"}, {42, "Unknown"}, {7, "Late"}};
  for (const auto& k : kTexts) {
    DXFEntity e = New(MX_DXF_TEXT_ENTITY);
    f_.ExchTextStyle(k.text, k.font, 1.0, &e.u.text.style, &e.u.text.widthFactor, &e.u.text.oblique, &descent);
    EXPECT_EQ(e.u.text.style, k.font == 7 || k.font == 42 ? 0 : entries[k.font]) << k.text;
    e.u.text.height = 0.25;
    std::snprintf(e.u.text.text, sizeof e.u.text.text, "%s", k.text);
    Add(e);
  }
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchEnd(), 0);
  const std::string check = EzdxfCheck(gFile, "dxf_addon_styles.dxf");
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  for (const char* line : {"style \"STANDARD\" \"txt\"", "style \"DEJAVU_SANS\" \"DejaVu Sans.ttf\"",
                           "style \"LIBERATION_SERIF\" \"Liberation Serif.ttf\"",
                           "style \"LIBERATION_SERIF_2\" \"Liberation_Serif.ttf\"", "style \"DEFAULT\" \"txt\"",
                           "textstyle \"Sans\" \"DEJAVU_SANS\"",
                           "textstyle \"Serif\" \"LIBERATION_SERIF\"", "textstyle \"Serif too\" \"LIBERATION_SERIF_2\"",
                           "textstyle \"Vector\" \"DEFAULT\"", "textstyle \"Unknown\" \"Standard\"",
                           "textstyle \"Late\" \"Standard\""}) {
    EXPECT_NE(check.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << check;
  }
}

// The drawings ezdxf writes, as version 12 and as version 2000 (tests/data/dxf/make_fixtures.py):
// 4 lines, 2 arcs, a circle, a closed polyline, 2 texts, a block of two lines inserted twice.
TEST_F(DxfAddOn, ReadsTheDrawingsEzdxfWrites) {
  for (const char* name : {"drawing_r12.dxf", "drawing_r2000.dxf"}) {
    SCOPED_TRACE(name);
    gFile = ReadHostFile(DataPath(name));
    ASSERT_FALSE(gFile.empty());
    gBack = ReadBack{};
    ASSERT_EQ(ReadWhole(), 0) << (gLog.empty() ? "" : gLog.back());
    EXPECT_EQ(gBack.lines.size(), 8u);
    int circles = 0;
    for (const auto& a : gBack.arcs) circles += a[5] != 0.0;
    EXPECT_EQ(gBack.arcs.size() - circles, 2u);
    EXPECT_EQ(circles, 1);
    ASSERT_EQ(gBack.polylines.size(), 1u);
    EXPECT_EQ(gBack.polylineClosed[0], 1);
    EXPECT_EQ(gBack.polylines[0].size(), 12u);
    EXPECT_EQ(gBack.texts, (std::vector<std::string>{"Ground floor", "Scale 1:100"}));
    EXPECT_EQ(gBack.inserts.size(), 2u);
    // The second insert is turned a quarter: the block's first line runs up from (14, 0).
    bool turned = false;
    for (const auto& l : gBack.lines) {
      turned |= std::fabs(l[0] - 14.0) < 1e-9 && std::fabs(l[2] - 14.0) < 1e-9 && std::fabs(l[3] - 1.0) < 1e-9;
    }
    EXPECT_TRUE(turned);
  }
}

std::string Wrap(const std::string& entities) {
  return "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}


std::string Blocks(const std::string& blocks, const std::string& entities) {
  return "  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n" + Wrap(entities);
}

std::string Block(const std::string& name, const std::string& body) {
  return "  0\nBLOCK\n  2\n" + name + "\n 10\n0\n 20\n0\n" + body + "  0\nENDBLK\n";
}

std::string Insert(const std::string& name) { return "  0\nINSERT\n  2\n" + name + "\n 10\n0\n 20\n0\n"; }

const char kLine[] = "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";

// An external reference (a block of flag 4 naming a drawing) inserted directly, mirrored, and from
// inside a block inserted turned a quarter at (10, 0): the host that takes references gets each
// where it is placed in model space and the path; a host whose table ends before that receiver gets
// the other entities only. The reference is never made a part.
TEST_F(DxfAddOn, ExternalReferencesAreHandedOverWhereTheyArePlaced) {
  const std::string blocks =
      "  0\nSECTION\n  2\nBLOCKS\n"
      "  0\nBLOCK\n  2\nFLOOR\n 70\n4\n 10\n0\n 20\n0\n  3\nFLOOR\n  1\nfloor.dxf\n  0\nENDBLK\n"
      "  0\nBLOCK\n  2\nRoom\n 70\n0\n 10\n0\n 20\n0\n" + std::string(kLine) +
      "  0\nINSERT\n  2\nFLOOR\n 10\n1\n 20\n0\n  0\nENDBLK\n  0\nENDSEC\n";
  gFile = blocks + Wrap("  0\nINSERT\n  2\nFLOOR\n 10\n2\n 20\n3\n 41\n-1\n"
                        "  0\nINSERT\n  2\nRoom\n 10\n10\n 20\n0\n 50\n90\n");
  DXFReadTable full = FirstReceivers();
  full.tableSize = static_cast<int32_t>(sizeof full);
  full.ReadXRefInsert = RbXRef;
  for (const bool takesRefs : {true, false}) {
    SCOPED_TRACE(takesRefs ? "a host that takes references" : "a host without the receiver");
    gBack = ReadBack{};
    gXRefs.clear();
    ASSERT_EQ(ReadWhole(takesRefs ? &full : &kReadTable), 0) << (gLog.empty() ? "" : gLog.back());
    ASSERT_EQ(gBack.lines.size(), 1u) << "the room's line";
    EXPECT_NEAR(gBack.lines[0][2], 9.0, 1e-9);
    EXPECT_NEAR(gBack.lines[0][3], 1.0, 1e-9);
    if (!takesRefs) {
      EXPECT_TRUE(gXRefs.empty());
      continue;
    }
    EXPECT_EQ(gXRefs, (std::vector<std::string>{"FLOOR floor.dxf 2.000000 3.000000 -1.000000 1.000000 0.000000",
                                                "FLOOR floor.dxf 10.000000 1.000000 1.000000 1.000000 1.570796"}));
  }
}

// An insert of the block followed by n attributes (tag Tk, value Vk) and their end.
std::string Attributed(const std::string& name, int n, double x = 0.0) {
  std::string s = "  0\nINSERT\n 66\n1\n  2\n" + name + "\n 10\n" + std::to_string(x) + "\n 20\n0\n";
  for (int i = 0; i < n; ++i) {
    s += "  0\nATTRIB\n  2\nT" + std::to_string(i) + "\n  1\nV" + std::to_string(i) + "_" + std::to_string(x) + "\n";
  }
  return s + "  0\nSEQEND\n";
}

std::string Dashes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 49\n0.5\n";
  return s;
}

// A chain of n blocks, each inserting the next, the last holding a line; the drawing inserts the
// first.
std::string Chain(int n) {
  std::string blocks;
  for (int i = 1; i <= n; ++i) {
    blocks += Block("B" + std::to_string(i), i < n ? Insert("B" + std::to_string(i + 1)) : kLine);
  }
  return Blocks(blocks, Insert("B1"));
}

struct Damaged {
  const char* what;
  std::string text;
  const char* message;  // part of the add-on's report
};

// A template drawing: read and checked when the save begins (a damaged one begins nothing, with the
// add-on's message); its header serves the save; a block of it asked for by name is copied into the
// file once, after the blocks it inserts, and keeps one number; outside the blocks section, inside an
// open block or for a name it lacks there is none, nor without a template.
TEST_F(DxfAddOn, ATemplatesBlocksAreCopiedOnceWhenAskedForByName) {
  DXFHeaderRec h{};
  gTemplate = "damaged";
  EXPECT_EQ(f_.ExchBegin(1, kTemplateRef, MX_DXF_TEXT, 3, 1.0), -5059);
  ASSERT_FALSE(gLog.empty());
  EXPECT_NE(gLog.back().find("The template drawing"), std::string::npos) << gLog.back();
  gTemplate = Blocks(Block("Leg", kLine) + Block("Chair", std::string(kLine) + Insert("Leg")) + Block("Loop", Insert("Loop")), "");
  EXPECT_EQ(f_.ExchBegin(1, kTemplateRef, MX_DXF_TEXT, 3, 1.0), -5059) << "a block that inserts itself";
  // The template's tables: a dashed line type, layer "0" (which the plan gives too) and a layer of that
  // line type; a second line type of more dashes than an entry holds.
  std::string dashes14;
  for (int i = 0; i < 14; ++i) dashes14 += i % 2 == 0 ? " 49\n0.1\n" : " 49\n-0.1\n";
  const std::string tables =
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n2\n"
      "  0\nLTYPE\n  2\nTplDash\n 70\n0\n  3\n__ __\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 49\n-0.25\n"
      "  0\nLTYPE\n  2\nTooLong\n 70\n0\n  3\n-\n 72\n65\n 73\n14\n 40\n1.4\n" + dashes14 +
      "  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n 70\n2\n"
      "  0\nLAYER\n  2\n0\n 70\n0\n 62\n5\n  6\nCONTINUOUS\n"
      "  0\nLAYER\n  2\nTPL_WALLS\n 70\n0\n 62\n3\n  6\nTPLDASH\n"
      "  0\nENDTAB\n  0\nENDSEC\n";
  gTemplate = tables + Blocks(Block("Leg", kLine) + Block("Chair", std::string(kLine) + Insert("Leg")) + Block("Table", kLine), "");
  // Without the template mode the template is not read.
  ASSERT_EQ(f_.ExchBegin(1, kTemplateRef, MX_DXF_TEXT, 2, 1.0), 0);
  EXPECT_NE(f_.ExchGetTemplateHeader(&h), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_BLOCKS), 0);
  EXPECT_EQ(f_.ExchFindTemplateBlock("Chair"), 0);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchEnd(), 0);
  gFile.clear();

  ASSERT_EQ(f_.ExchBegin(1, kTemplateRef, MX_DXF_TEXT, 3, 1.0), 0);
  ASSERT_EQ(f_.ExchGetTemplateHeader(&h), 0);
  EXPECT_EQ(h.version, 12);
  EXPECT_EQ(h.unitFactor, 1.0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_HEADER), 0);
  EXPECT_EQ(f_.ExchFindTemplateBlock("Chair"), 0) << "outside the blocks section";
  ASSERT_EQ(f_.ExchWriteHeader(&h), 0);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_TABLES), 0);
  DXFTableEntry t;
  int16_t n = -1;
  f_.ExchNewTableEntry(&t, MX_DXF_LAYER);
  std::snprintf(t.name, sizeof t.name, "0");
  ASSERT_EQ(f_.ExchAddTableEntry(&t, &n), 0);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_BLOCKS), 0);
  DXFEntity b = New(MX_DXF_BLOCK);
  std::snprintf(b.u.block.name, sizeof b.u.block.name, "WALL_1");
  int32_t wall = 0;
  ASSERT_EQ(f_.ExchBeginBlock(&b, &wall), 0);
  EXPECT_EQ(f_.ExchFindTemplateBlock("Chair"), 0) << "inside an open block";
  Add(New(MX_DXF_LINE));
  DXFEntity end = New(MX_DXF_BLOCK_END);
  ASSERT_EQ(f_.ExchEndBlock(&end), 0);
  const int32_t chair = f_.ExchFindTemplateBlock("Chair");
  EXPECT_EQ(chair, 3) << "after the plan's block and the template's Leg it inserts";
  EXPECT_EQ(f_.ExchFindTemplateBlock("Chair"), chair) << "copied once";
  EXPECT_EQ(f_.ExchFindTemplateBlock("Missing"), 0);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_ENTITIES), 0);
  for (double x : {2.0, 5.0}) {
    DXFEntity ins = New(MX_DXF_INSERT);
    ins.u.insert.block = chair;
    ins.u.insert.pt[0] = x;
    Add(ins);
  }
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchEnd(), 0);
  const std::string check = EzdxfCheck(gFile, "dxf_addon_template.dxf");
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  for (const char* line : {"block Leg 1", "block Chair 2", "blockinsert Chair Leg", "insert Chair 2.000000 0.000000",
                           "insert Chair 5.000000 0.000000", "count INSERT 2"}) {
    EXPECT_NE(check.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << check;
  }
  EXPECT_EQ(check.find("block Table"), std::string::npos) << "a block not asked for stays out\n" << check;
  // The template's line type and layer after the plan's, its layer "0" not twice, the line type of too
  // many dashes left out.
  EXPECT_NE(check.find("ltype TplDash 2 0.500000 -0.250000\n"), std::string::npos) << check;
  EXPECT_NE(check.find("layer TPL_WALLS\n"), std::string::npos) << check;
  EXPECT_EQ(check.find("layer 0\n"), check.rfind("layer 0\n")) << check;
  EXPECT_EQ(check.find("TooLong"), std::string::npos) << check;
  EXPECT_NE(gFile.find("TPL_WALLS\r\n 70\r\n     0\r\n 62\r\n     3\r\n  6\r\nTplDash\r\n"), std::string::npos)
      << "the layer keeps its colour and line type\n" << gFile;
}

// Damaged files: the add-on refuses each with a report naming the fault, and hands the program
// nothing (no layer, no entity).
// Blocks the host begins under a name a block of the file has already (a part named after an element
// block, a template block of the name) are written under names of their own, "_2", "_3" ... after
// the name cut to fit 31 characters, and each insert places the block of its number.
TEST_F(DxfAddOn, ABlockOfANameTakenGetsANameOfItsOwn) {
  ASSERT_EQ(f_.ExchBegin(1, 0, MX_DXF_TEXT, 2, 1.0), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_HEADER), 0);
  DXFHeaderRec h{};
  h.version = 12;
  ASSERT_EQ(f_.ExchWriteHeader(&h), 0);
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_BLOCKS), 0);
  const std::string longName(31, 'L');
  struct Made {
    const char* name;
    double lineEnd;
    int32_t number;
  };
  Made made[] = {{"WALL_1", 1.0, 0}, {"WALL_1", 2.0, 0}, {"WALL_1", 3.0, 0}, {longName.c_str(), 4.0, 0}, {longName.c_str(), 5.0, 0}};
  for (Made& m : made) {
    DXFEntity b = New(MX_DXF_BLOCK);
    std::snprintf(b.u.block.name, sizeof b.u.block.name, "%s", m.name);
    ASSERT_EQ(f_.ExchBeginBlock(&b, &m.number), 0);
    DXFEntity l = New(MX_DXF_LINE);
    l.u.line.p2[0] = m.lineEnd;
    Add(l);
    DXFEntity end = New(MX_DXF_BLOCK_END);
    ASSERT_EQ(f_.ExchEndBlock(&end), 0);
  }
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchBeginSection(MX_DXF_ENTITIES), 0);
  for (const Made& m : made) {
    DXFEntity ins = New(MX_DXF_INSERT);
    ins.u.insert.block = m.number;
    ins.u.insert.pt[0] = 10.0 * m.lineEnd;
    Add(ins);
  }
  ASSERT_EQ(f_.ExchEndSection(), 0);
  ASSERT_EQ(f_.ExchEnd(), 0);
  const std::string check = EzdxfCheck(gFile, "dxf_addon_taken_names.dxf");
  EXPECT_NE(check.find("audit_errors 0\n"), std::string::npos) << check;
  const std::string cut = longName.substr(0, 29) + "_2";
  for (const std::string& line :
       {std::string("blockx WALL_1 0.000000 1.000000"), std::string("blockx WALL_1_2 0.000000 2.000000"),
        std::string("blockx WALL_1_3 0.000000 3.000000"), "blockx " + longName + " 0.000000 4.000000",
        "blockx " + cut + " 0.000000 5.000000", std::string("insert WALL_1 10.000000 0.000000"),
        std::string("insert WALL_1_2 20.000000 0.000000"), std::string("insert WALL_1_3 30.000000 0.000000"),
        "insert " + cut + " 50.000000 0.000000", std::string("blockname2 WALL_1_2 WALL_1_2")}) {
    EXPECT_NE(check.find(line + "\n"), std::string::npos) << line << "\n" << check;
  }
}

TEST_F(DxfAddOn, DamagedFilesAreRefusedWithAMessageAndGiveNothing) {
  const std::string longLine(2050, 'x');
  const std::vector<Damaged> cases = {
      {"empty", "", "no section"},
      {"not DXF", "Hello\nWorld\n", "no group code"},
      {"cut inside a section", "  0\nSECTION\n  2\nENTITIES\n" + std::string(kLine), "ends inside"},
      {"code without value", "  0\nSECTION\n  2\nENTITIES\n  0", "ends after a group code"},
      {"not a number", Wrap("  0\nLINE\n 10\nabc\n"), "not a number"},
      {"infinite", Wrap("  0\nLINE\n 10\n1e999\n"), "out of range"},
      {"nan", Wrap("  0\nLINE\n 10\nnan\n"), "not a number"},
      {"long line", Wrap("  0\nTEXT\n  1\n" + longLine + "\n"), "longer than 2049"},
      {"code out of range", Wrap("99999\nx\n"), "no group code"},
      {"vertex alone", Wrap("  0\nVERTEX\n 10\n0\n 20\n0\n"), "vertex outside"},
      {"polyline without end", Wrap("  0\nPOLYLINE\n 70\n0\n  0\nVERTEX\n 10\n0\n 20\n0\n"), "without its end"},
      {"integer too large", Wrap("  0\nLINE\n 62\n99999999999\n"), "out of range"},
      {"missing block", Wrap(Insert("NOWHERE")), "does not define"},
      {"self insert", Blocks(Block("SELF", Insert("SELF")), Insert("SELF")), "inserts itself"},
      {"two blocks inserting each other", Blocks(Block("A", Insert("B")) + Block("B", Insert("A")), Insert("A")),
       "inserts itself"},
      {"17 deep", Chain(17), "more than 16 deep"},
      {"two blocks of one name", Blocks(Block("A", kLine) + Block("A", kLine), ""), "two blocks of one name"},
      {"too many attributes", Wrap(Attributed("A", 257)), "too many attributes"},
      {"too many dashes", "  0\nSECTION\n  2\nTABLES\n  0\nLTYPE\n  2\nD\n" + Dashes(65) + "  0\nENDSEC\n  0\nEOF\n",
       "too many dashes"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    gFile = c.text;
    gLog.clear();
    gBack = ReadBack{};
    const int16_t r = ReadWhole();
    EXPECT_TRUE(r == MX_DXF_BAD_FILE || r == MX_DXF_TOO_DEEP) << r;
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find(c.message), std::string::npos) << gLog[0];
    EXPECT_TRUE(gBack.layers.empty() && gBack.lines.empty() && gBack.inserts.empty());
    // A convert after a refused begin hands nothing over either.
    EXPECT_NE(f_.ExchReadConvert(), 0);
    EXPECT_TRUE(gBack.lines.empty());
  }
  // Sixteen deep is allowed.
  gFile = Chain(16);
  gBack = ReadBack{};
  EXPECT_EQ(ReadWhole(), 0);
  EXPECT_EQ(gBack.lines.size(), 1u);
  EXPECT_EQ(gBack.inserts.size(), 16u);
}

// Inserts that would place more entities than the limit are refused before anything is handed on,
// however small the file.
TEST_F(DxfAddOn, InsertsThatMultiplyBeyondTheLimitAreRefused) {
  std::string blocks = Block("L0", kLine);
  for (int i = 1; i <= 8; ++i) {
    std::string body;
    for (int k = 0; k < 10; ++k) body += Insert("L" + std::to_string(i - 1));
    blocks += Block("L" + std::to_string(i), body);
  }
  gFile = Blocks(blocks, Insert("L8"));  // 10^8 lines from a file of a few kilobytes
  EXPECT_EQ(ReadWhole(), MX_DXF_TOO_DEEP);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_NE(gLog[0].find("too many"), std::string::npos) << gLog[0];
  EXPECT_TRUE(gBack.lines.empty());
}

// The add-on writes text DXF only: binary DXF and DWG are refused at the start, nothing written.
TEST_F(DxfAddOn, DwgIsNeitherWrittenNorRead) {
  EXPECT_NE(f_.ExchBegin(1, 0, MX_DWG, 2, 1.0), 0);
  EXPECT_TRUE(gFile.empty());
  EXPECT_NE(f_.ExchReadBegin(1, 1), 0) << "nor is DWG read";
}

// ---- The format module ----

// Blocks as parts: a host that takes them gets each inserted block once in block coordinates with
// its attribute definitions, then one placement per insert with the values in the order of the
// definitions; line types, views and the layers' hidden and locked bits come with them.
struct PartsBack {
  std::vector<std::string> calls;
};
PartsBack gParts;
int16_t gEndBlockAnswer = 0;
int16_t gBeginBlocksAnswer = 0;
std::string Fixed(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.2f", v);
  return t;
}
int16_t PbLayer(const char* name, int16_t, int32_t flags) {
  gParts.calls.push_back(std::string("layer ") + name + " " + std::to_string(flags));
  return 0;
}
int16_t PbLine(const char* layer, int16_t, const double a[3], const double b[3]) {
  gParts.calls.push_back(std::string("line ") + layer + " " + Fixed(a[0]) + " " + Fixed(a[1]) + " " + Fixed(b[0]) + " " + Fixed(b[1]));
  return 0;
}
int16_t PbLineType(const char* name, int32_t n, const double* d) {
  std::string s = std::string("ltype ") + name;
  for (int32_t i = 0; i < n; ++i) s += " " + Fixed(d[i]);
  gParts.calls.push_back(s);
  return 0;
}
int16_t PbEntityLineType(const char* name) {
  gParts.calls.push_back(std::string("uses ") + name);
  return 0;
}
int16_t PbBeginBlocks() {
  gParts.calls.push_back("blocks");
  return gBeginBlocksAnswer;
}
int16_t PbBeginBlock(const char* name) {
  gParts.calls.push_back(std::string("block ") + name);
  return 0;
}
int16_t PbAttDef(const char*, int16_t, const char* tag, const char* prompt, const char* value, const double ins[3], double,
                 double, int16_t invisible) {
  gParts.calls.push_back(std::string("attdef ") + tag + " " + prompt + " " + value + " " + Fixed(ins[0]) + " " + Fixed(ins[1]) +
                         (invisible != 0 ? " invisible" : ""));
  return 0;
}
int16_t PbEndBlock(const char* name) {
  gParts.calls.push_back(std::string("end ") + name);
  return gEndBlockAnswer;
}
int16_t PbEndBlocks() {
  gParts.calls.push_back("end blocks");
  return 0;
}
int16_t PbPlace(const char*, int16_t, const char* block, const double ins[3], double sx, double sy, double rot, int32_t n,
                const char* const* values) {
  std::string s = std::string("place ") + block + " " + Fixed(ins[0]) + " " + Fixed(sx) + " " + Fixed(sy) + " " + Fixed(rot);
  for (int32_t i = 0; i < n; ++i) s += std::string(" ") + values[i];
  gParts.calls.push_back(s);
  return 0;
}
int16_t PbView(const char* name, double x1, double y1, double x2, double y2) {
  gParts.calls.push_back(std::string("view ") + name + " " + Fixed(x1) + " " + Fixed(y1) + " " + Fixed(x2) + " " + Fixed(y2));
  return 0;
}
int16_t PbInsert(const char* block, int16_t depth) {
  gParts.calls.push_back(std::string("insert ") + block + " " + std::to_string(depth));
  return 0;
}
int16_t PbInsertEnd(const char* block, int16_t depth) {
  gParts.calls.push_back(std::string("insert end ") + block + " " + std::to_string(depth));
  return 0;
}

TEST_F(DxfAddOn, BlocksGoToAHostThatTakesThemAsParts) {
  const std::string tables =
      "  0\nSECTION\n  2\nTABLES\n"
      "  0\nLTYPE\n  2\nDASHED\n 73\n2\n 49\n0.5\n 49\n-0.25\n"
      "  0\nLAYER\n  2\nOFF\n 62\n-3\n 70\n0\n"
      "  0\nLAYER\n  2\nLOCKED\n 62\n1\n 70\n4\n  6\nDASHED\n"
      "  0\nVIEW\n  2\nV1\n 10\n3\n 20\n2\n 40\n2\n 41\n4\n"
      "  0\nENDSEC\n";
  const std::string door = Block("DOOR",
                                 "  0\nLINE\n  8\n0\n 10\n1\n 20\n0\n 11\n2\n 21\n0\n"
                                 "  0\nATTDEF\n 10\n0.5\n 20\n0.2\n  1\nT1-default\n  3\nNumber\n  2\nT1\n 70\n1\n"
                                 "  0\nATTDEF\n 10\n0\n 20\n0\n  1\nT0-default\n  3\nName\n  2\nT0\n");
  const std::string blocks = "  0\nSECTION\n  2\nBLOCKS\n" + door + Block("UNUSED", kLine) + "  0\nENDSEC\n";
  const std::string entities = "  0\nLINE\n  8\nLOCKED\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n" + Attributed("DOOR", 1, 5.0) +
                               Attributed("DOOR", 0, 7.0);
  gFile = tables + blocks + Wrap(entities);
  DXFReadTable t{};
  t.ReadLayer = PbLayer;
  t.ReadLine = PbLine;
  t.ReadInsert = PbInsert;
  t.tableSize = static_cast<int32_t>(sizeof t);
  t.ReadLineType = PbLineType;
  t.ReadEntityLineType = PbEntityLineType;
  t.ReadBeginBlocks = PbBeginBlocks;
  t.ReadBeginBlock = PbBeginBlock;
  t.ReadAttribDef = PbAttDef;
  t.ReadEndBlock = PbEndBlock;
  t.ReadEndBlocks = PbEndBlocks;
  t.ReadPlaceBlock = PbPlace;
  t.ReadView = PbView;
  t.ReadInsertEnd = PbInsertEnd;
  struct Case {
    const char* what;
    int16_t beginBlocks, endBlock;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> head = {"layer OFF 1", "layer LOCKED 2", "ltype DASHED 0.50 -0.25"};
  const std::vector<std::string> defined = {"blocks",
                                            "block DOOR",
                                            "uses ",
                                            "line 0 1.00 0.00 2.00 0.00",
                                            "attdef T1 Number T1-default 0.50 0.20 invisible",
                                            "attdef T0 Name T0-default 0.00 0.00"};
  const Case cases[] = {
      {"parts", 0, 0, {}},
      {"a block not written places nothing", 0, -1111, {}},
      {"no folder: the inserts are resolved", -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gParts = PartsBack{};
    gBeginBlocksAnswer = c.beginBlocks;
    gEndBlockAnswer = c.endBlock;
    gPos = 0;
    ASSERT_EQ(f_.ExchReadBegin(1, 0), 0);
    ASSERT_EQ(f_.ExchReadSetTable(&t), 0);
    EXPECT_EQ(f_.ExchReadConvert(), 0);
    f_.ExchReadEnd();
    std::vector<std::string> want = head;
    if (c.beginBlocks == 0) {
      want.insert(want.end(), defined.begin(), defined.end());
      want.insert(want.end(), {"end DOOR", "end blocks", "uses DASHED", "line LOCKED 0.00 0.00 1.00 0.00"});
      if (c.endBlock == 0) {
        // The values in the order of the definitions; one without a value keeps its default.
        want.insert(want.end(), {"place DOOR 5.00 1.00 1.00 0.00 T1-default V0_5.000000",
                                 "place DOOR 7.00 1.00 1.00 0.00 T1-default T0-default"});
      }
    } else {
      want.insert(want.end(), {"blocks", "uses DASHED", "line LOCKED 0.00 0.00 1.00 0.00", "insert DOOR 1", "uses ",
                               "line 0 6.00 0.00 7.00 0.00", "insert end DOOR 1", "insert DOOR 1", "uses ",
                               "line 0 8.00 0.00 9.00 0.00", "insert end DOOR 1"});
    }
    want.push_back("view V1 1.00 1.00 5.00 3.00");
    EXPECT_EQ(gParts.calls, want);
  }
}

TEST(DxfFormat, WriterKeepsCodesAndRealsAsReadersExpect) {
  dxf::Writer w;
  w.Str(0, "LINE");
  w.Num(10, 5000.0);
  w.Num(20, 0.1);
  w.Int(70, 1);
  w.Str(1, "two\nlines");
  EXPECT_EQ(w.Text(), "  0\r\nLINE\r\n 10\r\n5000.0\r\n 20\r\n0.1\r\n 70\r\n     1\r\n  1\r\ntwo lines\r\n");
}

TEST(DxfFormat, CommentsCrLfAndSkippedSectionsAreRead) {
  const std::string text =
      "999\r\nmade by hand\r\n  0\r\nSECTION\r\n  2\r\nCLASSES\r\n  0\r\nCLASS\r\n  1\r\nX\r\n  0\r\nENDSEC\r\n"
      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nSPLINE\r\n 10\r\n1\r\n  0\r\nLINE\r\n 10\r\n1\r\n 11\r\n2\r\n"
      "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::Parse(text.data(), text.size(), &d, &error)) << error;
  ASSERT_EQ(d.entities.size(), 1u) << "the spline is skipped by its codes";
  EXPECT_EQ(d.entities[0].b.x, 2.0);
}

}  // namespace

}  // namespace dxf_addon_test
