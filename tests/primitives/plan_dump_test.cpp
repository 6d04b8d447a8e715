// The plan dump's text layer and its primitive driver, written into a file of a temporary folder and
// read back line by line: the header, the number forms, the 256-character rule, the block lines, the
// wall body lines under the dump transformation, contour, prism and stacked-level roof lines.
#include "primitives/plan_dump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "primitives/model_prims.h"
#include "primitives/plan_dump_blocks.h"
#include "primitives/prim_driver.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"

namespace plan_dump_test {

namespace {

class PlanDump : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ResetAttrStore();
    ResetPrimDriver();
    saved_ = GetWorkingUnits();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxdumpXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
    char name[] = "plan.tab";
    ASSERT_EQ(CreateFileRef(dirRef_, name, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref_), 0);
  }
  void TearDown() override {
    for (tb::Handle h : handles_) DisposeHdl(h);
    FreeDumpArrays();
    SetWorkingUnits(saved_);
    gDumpGeometry() = 1;
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetPrimDriver();
    ResetAttrStore();
    StopAlertRig();
  }
  // The dump begun in a plan of the length unit: the driver installed, the file open, the header
  // written.
  void Begin(int16_t lengthUnit = 1) {
    UnitPrefs u = GetWorkingUnits();
    u.lengthUnit = lengthUnit;
    SetWorkingUnits(u);
    InstallPrimDriver(MakePlanDumpDriver(), nullptr);
    ASSERT_EQ(InitDumpArrays(), 0);
    BeginPlanDump(0, ref_);
  }
  // Every line of the file (closed first), "<no CR LF>" marking a last line without its end.
  std::vector<std::string> Lines() {
    CloseFileRef(ref_);
    std::ifstream in(root_ + "/plan.tab", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), {});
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
  // The lines after the header line and its empty line.
  std::vector<std::string> Body() {
    std::vector<std::string> all = Lines();
    return std::vector<std::string>(all.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(all.size())),
                                    all.end());
  }
  tb::Handle Doubles(const std::vector<double>& v) {
    tb::Handle h = NewHdl(static_cast<int32_t>(v.size() * sizeof(double)));
    std::memcpy(*h, v.data(), v.size() * sizeof(double));
    handles_.push_back(h);
    return h;
  }

  UnitPrefs saved_{};
  std::string root_;
  int16_t vol_ = 0, dirRef_ = 0, ref_ = 0;
  int32_t dir_ = 0;
  std::vector<tb::Handle> handles_;
};

TEST_F(PlanDump, TheHeaderNamesTheFormatAndTheDateThenAnEmptyLine) {
  Begin();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("# Murvidax PlanDump 1.00 , ", 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), std::string("# Murvidax PlanDump 1.00 , ").size()) << "the date follows";
  EXPECT_EQ(lines[1], "");
}

struct ItemCase {
  const char* what;
  void (*put)(std::string&);
  const char* want;
};

TEST_F(PlanDump, ItemsTakeTheirFormsLeftJustifiedWithOneBlankAfterEach) {
  Begin();
  const std::vector<ItemCase> cases = {
      {"int", [](std::string& l) { PutDumpInt(l, -7); }, "-7 "},
      {"long", [](std::string& l) { PutDumpLong(l, 42); }, "42     "},
      {"real near ten keeps six decimals", [](std::string& l) { PutDumpReal(l, 9.9999999); }, "10.000000    "},
      {"ten has four", [](std::string& l) { PutDumpReal(l, 10.0); }, "10.0000      "},
      {"a thousand has two", [](std::string& l) { PutDumpReal(l, 1000.0); }, "1000.00      "},
      {"negative", [](std::string& l) { PutDumpReal(l, -2.5); }, "-2.500000    "},
      {"not a number is written as 0", [](std::string& l) { PutDumpReal(l, std::nan("")); }, "0.000000     "},
      {"metric length", [](std::string& l) { PutDumpLength(l, 1.5); }, "1.500000     "},
      {"name", [](std::string& l) { PutDumpName(l, "Brick"); }, "\"Brick\""},
      {"name with a double quote", [](std::string& l) { PutDumpName(l, "say \"hi\""); }, "'say \"hi\"'"},
  };
  for (const ItemCase& c : cases) {
    std::string line;
    c.put(line);
    EXPECT_EQ(line, c.want) << c.what;
  }
  Lines();
}

TEST_F(PlanDump, ImperialPlansWriteLengthsInFeetAndInchesAndRealsAsDecimals) {
  Begin(6);
  std::string line;
  PutDumpLength(line, 1.5);
  PutDumpReal(line, 1.5);
  EXPECT_EQ(line, "4'-11.0551\" 1.500000     ");
  line.clear();
  PutDumpLength(line, 0.3048);
  EXPECT_EQ(line, "1' ");
  Lines();
}

TEST_F(PlanDump, AnItemReachingTheLineLimitStartsALineOfItsOwnWithoutIndentation) {
  Begin();
  OpenDumpBlock("WALL", 7);
  std::string line;
  PutDumpIndent(line);
  for (int i = 0; i < 25; ++i) PutDumpReal(line, 1.0);  // 13 characters each
  PutDumpLine(line);
  CloseDumpBlock();
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[0], "") << "an empty line before every opening brace";
  EXPECT_EQ(body[1], "WALL 7 {");
  // One tab, 19 items of 13 characters (248), the 20th would reach 256.
  EXPECT_EQ(body[2].size(), 1u + 19 * 13) << body[2];
  EXPECT_EQ(body[2][0], '\t');
  EXPECT_EQ(body[3].size(), 6u * 13) << "the rest unindented: " << body[3];
  EXPECT_NE(body[3][0], '\t');
  EXPECT_EQ(body[4], "}") << "the closing brace at the parent's depth";
  EXPECT_EQ(DumpDepth(), 0);
}

TEST_F(PlanDump, AWallBodyIsItsFaceAndHolesUnderTheDumpTransformation) {
  Begin();
  const PrimDriver& d = CurPrimDriver();
  // The converters place a wall by a move and a quarter turn.
  d.PrimAdd(1.0, 2.0, 0.0);
  d.PrimXform(6, M_PI / 2);
  // Ignored: they change nothing.
  d.PrimXform(7, 1.00001);
  d.PrimXform(1, 0.00001);
  EXPECT_EQ(gXformCount, 2);
  tb::Handle holes = Doubles({0.5, 0.0, 1.5, 2.0});
  tb::Handle cuts = Doubles({0.0, 0.0, 1.0, 3.0});
  d.PrimWall(1, 1, 1, 1, 3.0, 0.0, 4.0, 0.0, 4.0, 0.25, 1, holes, nullptr, 1, cuts);
  d.PrimDel(gXformCount);
  EXPECT_EQ(gXformCount, 0);
  const std::vector<std::string> body = Body();
  ASSERT_EQ(body.size(), 1u + 2 + 1 + 5 + 5) << "radius, cuts, face count, the face, the hole";
  EXPECT_EQ(std::atof(body[0].c_str()), 0.0) << "a straight wall's radius";
  EXPECT_EQ(std::atol(body[1].c_str()), 1);
  // A horizontal plane keeps its normal and its height under a move and a turn about z.
  double a, b, c, dd;
  ASSERT_EQ(std::sscanf(body[2].c_str(), "%lf %lf %lf %lf", &a, &b, &c, &dd), 4) << body[2];
  EXPECT_NEAR(a, 0.0, 1e-9);
  EXPECT_NEAR(b, 0.0, 1e-9);
  EXPECT_NEAR(c, 1.0, 1e-9);
  EXPECT_NEAR(dd, 3.0, 1e-9);
  EXPECT_EQ(std::atol(body[3].c_str()), 2) << "the face and one hole";
  EXPECT_EQ(std::atol(body[4].c_str()), 4);
  // The face's second point (4, 0.25, 0) turned a quarter turn and moved: (1 - 0.25, 2 + 4, 0).
  double x, y, z;
  ASSERT_EQ(std::sscanf(body[6].c_str(), "%lf %lf %lf", &x, &y, &z), 3) << body[6];
  EXPECT_NEAR(x, 0.75, 1e-6);
  EXPECT_NEAR(y, 6.0, 1e-6);
  EXPECT_NEAR(z, 0.0, 1e-6);
  EXPECT_EQ(std::atol(body[9].c_str()), -4) << "a hole's count is negated";
  ASSERT_EQ(std::sscanf(body[12].c_str(), "%lf %lf %lf", &x, &y, &z), 3) << body[12];
  EXPECT_NEAR(x, 0.75, 1e-6) << "the hole's third point (1.5, 0.25, 2)";
  EXPECT_NEAR(y, 3.5, 1e-6);
  EXPECT_NEAR(z, 2.0, 1e-6);
}

TEST_F(PlanDump, ContoursPrismsAndCountsAreWrittenAsSent) {
  Begin();
  const PrimDriver& d = CurPrimDriver();
  // A slab's contour lines: an outer square and a hole, separated by a negative status.
  const double x[] = {0, 4, 4, 0, 0, 1, 2, 2, 1};
  const double y[] = {0, 0, 3, 3, 0, 1, 1, 2, 2};
  const int16_t st[] = {0, 0, 0, 0, -1, 0, 0, 0, 0};
  d.PrimSlab(1, 1, 1, 0.3, 9, x, y, nullptr, st, "");
  // A column's cutting plane, then its prism of five points whose count is written as a REAL, each
  // point with the side material when no edge materials are sent.
  d.PrimCutPlane(1, 1, 0.0, 0.0, 1.0, 2.5);
  const double px[] = {0, 1, 1, 0, 0}, py[] = {0, 0, 1, 1, 0};
  d.PrimPrism(1, 1, 1, 2.5, 0.0, 5, px, py, nullptr, nullptr, 0, "");
  d.PrimCutEnd();
  d.PrimPrism(1, 1, 1, 2.5, 0.0, 0, px, py, nullptr, nullptr, 0, "");
  const std::vector<std::string> body = Body();
  ASSERT_GE(body.size(), 10u);
  EXPECT_EQ(std::atol(body[0].c_str()), 4) << "the points before the first separator";
  EXPECT_EQ(std::atol(body[5].c_str()), -4) << "then minus the hole's";
  const size_t prism = 10;
  ASSERT_GT(body.size(), prism + 8);
  EXPECT_EQ(std::atol(body[prism].c_str()), 1) << "one cutting plane";
  EXPECT_EQ(body[prism + 2].rfind("5.000000 ", 0), 0u) << "the count in REAL form: " << body[prism + 2];
  EXPECT_NE(body[prism + 3].find("\"DEFAULT\""), std::string::npos) << body[prism + 3];
  EXPECT_EQ(std::atol(body[prism + 8].c_str()), 0) << "the plane list was emptied by the cut's end";
}

}  // namespace

}  // namespace plan_dump_test
