// The QZL 3D script writer: its number forms (metric and imperial), the quoting of names and texts,
// and the statements each slot writes into an open file, read back line by line.
#include "primitives/qzl3d_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "library/script_globals.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "primitives/prim_driver.h"
#include "primitives/qzl2d_writer.h"
#include "primitives/qzl_text.h"
#include "support/alert_rig.h"
#include "support/attr_store_reset.h"

namespace qzl3d_writer_test {

namespace {

struct FormCase {
  const char* what;
  std::string got;
  const char* want;
};

TEST(QZLTextForms, NumbersLengthsAndAnglesTakeTheirFixedForms) {
  SetQZLMetric(true);
  const std::vector<FormCase> metric = {
      {"int", QZLInt(15), "    15"},
      {"wide int", QZLInt(-1234567), "-1234567"},
      {"1.5", QZLReal(1.5), "    1.5"},
      {"-2", QZLReal(-2), "   -2.0"},
      {"90", QZLReal(90), "     90.0"},
      {"1234.5678", QZLReal(1234.5678), "     1234.57"},
      {"9.9999999", QZLReal(9.9999999), "   10.0"},
      {"0.25 m", QZLLength(0.25), "    0.25"},
      {"quarter turn", QZLDeg(M_PI / 2), "     90.0"},
  };
  for (const FormCase& c : metric) EXPECT_EQ(c.got, c.want) << c.what;
  SetQZLMetric(false);
  const std::vector<FormCase> imperial = {
      {"1.5 m", QZLLength(1.5), "4'-11.0551\""},
      {"one foot", QZLLength(0.3048), "1'"},
      {"-0.1 m", QZLLength(-0.1), "-0'-3.9370\""},
      {"zero", QZLLength(0), "0'"},
      {"a tiny negative rounds to nothing", QZLLength(-1e-9), "0'"},
  };
  for (const FormCase& c : imperial) EXPECT_EQ(c.got, c.want) << c.what;
  SetQZLMetric(true);
}

TEST(QZLTextForms, TextsTakeTheFirstQuoteTheyLackAndNeverBreakTheScript) {
  const std::string kA5(1, static_cast<char>(0xA5));
  bool blanked = true;
  EXPECT_EQ(QuoteQZLText("Brick", &blanked), "\"Brick\"");
  EXPECT_FALSE(blanked);
  EXPECT_EQ(QuoteQZLText("say \"hi\""), "'say \"hi\"'");
  EXPECT_EQ(QuoteQZLText("a\"b'c"), "`a\"b'c`");
  EXPECT_EQ(QuoteQZLText("a\"b'c`d"), kA5 + "a\"b'c`d" + kA5);
  // A text with every quote character: its own 0xA5 are blanked, so the literal still ends where it
  // should.
  EXPECT_EQ(QuoteQZLText(("a\"b'c`d" + kA5 + "e").c_str(), &blanked), kA5 + "a\"b'c`d e" + kA5);
  EXPECT_TRUE(blanked);
  EXPECT_EQ(QuoteQZLText("two\r\nlines"), "\"two  lines\"");
}

// The writer's slots into a file of a temporary folder.
class QZLWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ResetAttrStore();
    ResetPrimDriver();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxqzlXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
    char name[] = "model.gsm";
    ASSERT_EQ(CreateFileRef(dirRef_, name, tb::FourCC("TEXT"), tb::FourCC("MVDX"), &ref_), 0);
  }
  void TearDown() override {
    for (tb::Handle h : handles_) DisposeHdl(h);
    SetQZLMetric(true);
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetPrimDriver();
    ResetAttrStore();
    StopAlertRig();
  }
  // Stream mode: the file is open, the header written; the statements follow.
  PrimDriver Stream() {
    EXPECT_EQ(OpenFileRef(ref_, tb::fsRdWrPerm), 0);
    BeginQZLWrite(2, 0, "Plan", ref_);
    PrimDriver d = CurPrimDriver();
    d.PrimBegin(0, ref_);
    headerLines_ = Lines().size();
    return d;
  }
  // The lines written after the header (the file closed first when still open).
  std::vector<std::string> Statements() {
    CloseFileRef(ref_);
    std::vector<std::string> all = Lines();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(headerLines_, all.size())),
                                    all.end());
  }
  std::vector<std::string> Lines() const {
    std::ifstream in(root_ + "/model.gsm", std::ios::binary);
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
  // A parameter record: length, type, value at 8, the name from 16, a text after the name.
  static void AddParam(std::string* list, int16_t type, double value, const std::string& name,
                       const std::string& text = "") {
    std::string rec(16, '\0');
    rec += name + '\0';
    if (type == 12) rec += text + '\0';
    while (rec.size() % 4 != 0) rec += '\0';
    const int32_t len = static_cast<int32_t>(rec.size());
    std::memcpy(rec.data(), &len, 4);
    std::memcpy(rec.data() + 4, &type, 2);
    std::memcpy(rec.data() + 8, &value, 8);
    *list += rec;
  }
  tb::Handle Bytes(const std::string& s) {
    tb::Handle h = NewHdl(static_cast<int32_t>(s.size()));
    std::memcpy(*h, s.data(), s.size());
    handles_.push_back(h);
    return h;
  }

  std::string root_;
  int16_t vol_ = 0, dirRef_ = 0, ref_ = 0;
  int32_t dir_ = 0;
  size_t headerLines_ = 0;
  std::vector<tb::Handle> handles_;
};

TEST_F(QZLWriter, FileModeWritesTheCommentHeaderAndEndsWithEndEvenAfterABreak) {
  BeginQZLWrite(0, 0, "Office", ref_);
  PrimDriver d = CurPrimDriver();
  d.PrimBegin(0, ref_);
  d.PrimPen(3);
  gPrimAbort = 1;  // a user break: the statements stop, END still closes the file
  d.PrimPen(5);
  d.PrimEnd();
  gPrimAbort = 0;
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "! Document name: Office");
  EXPECT_EQ(lines[lines.size() - 2], "PEN          3");
  EXPECT_EQ(lines.back(), "END");
  for (const std::string& l : lines) EXPECT_EQ(l.find("<no CR LF>"), std::string::npos) << l;
}

TEST_F(QZLWriter, WallsListTheirHolesAndCutsAndEndTheirCountLinesAsTheScriptExpects) {
  PrimDriver d = Stream();
  d.PrimWall(0, 0, 0, 0, 3.0, 0, 0, 5, 5, 0.3, 0, nullptr, nullptr, 0, nullptr);
  d.PrimWall(0, 0, 0, 0, 3.0, 0, 0, 5, 5, 0.3, 1, Doubles({1, 0.9, 2.2, 2.1}), Shorts({2}), 1,
             Doubles({0, 0, 1, 2.5}));
  d.PrimWallArc(0, 0, 0, 0, 3.0, 0, 0, 5, 5, 0.3, 4.0, 0, nullptr, nullptr, 0, nullptr);
  const std::vector<std::string> s = Statements();
  const std::vector<std::string> want = {
      "cWALL_  \"DEFAULT\", \"DEFAULT\", \"DEFAULT\",",
      "            3.0,     0.0,     0.0,     5.0,     5.0,     0.3,",
      "            15,     15,     15,     15,",
      "             0,",
      "             0",
      "cWALL_  \"DEFAULT\", \"DEFAULT\", \"DEFAULT\",",
      "            3.0,     0.0,     0.0,     5.0,     5.0,     0.3,",
      "            15,     15,     15,     15,",
      "             1,",
      "            1.0,     0.9,     2.2,     2.1,     -2,",
      "             1,",
      "            0.0,     0.0,     1.0,     2.5",
      "bWALL_  \"DEFAULT\", \"DEFAULT\", \"DEFAULT\",",
      "            3.0,     0.0,     0.0,     5.0,     5.0,     0.3,    4.0,",
      "            15,     15,     15,     15,",
      "             0,",
      "             0",
  };
  EXPECT_EQ(s, want);
}

TEST_F(QZLWriter, FreeFormBodiesPensMaterialsAndTransformations) {
  PrimDriver d = Stream();
  const int32_t tri[] = {1, 2, 3}, two[] = {1, 2}, quad[] = {1, 2, 3, 4};
  d.PrimPgon(3, 1, 7, tri);   // a triangle is written with status 0
  d.PrimPgon(2, 1, 0, two);   // two edges are no polygon
  d.PrimPgon(4, 2, 7, quad);
  d.PrimPen(3);
  d.PrimPen(3);  // the same pen again: nothing
  d.PrimPen(0);  // no pen: nothing
  d.PrimMaterial(0);  // the first material 0 of a write: nothing
  d.PrimXform(6, M_PI / 2);
  d.PrimXform(7, 1.00001);  // a scale of 1 changes nothing
  d.PrimXform(1, 0.00001);  // nor does a move of nothing
  d.PrimAdd(0, 0, 0);
  d.PrimDel(0);
  d.PrimBodyOpen();
  const std::vector<std::string> s = Statements();
  const std::vector<std::string> want = {
      "PGON         3,      1,      0,      1,      2,      3",
      "PGON         4,      2,      7,      1,      2,      3,      4",
      "PEN          3",
      "ROTZ         90.0",
      "BODY    -1",
  };
  EXPECT_EQ(s, want);
  EXPECT_EQ(gXformCount, 1) << "the turn counts, the empty ones do not";
  gXformCount = 0;
}

TEST_F(QZLWriter, CuttingPlanesThroughTheOriginWriteOnlyTheirCut) {
  PrimDriver d = Stream();
  d.PrimCutPlane(0, 0, 0, 0, 1, 0);     // z = 0: only the cut
  d.PrimCutPlane(0, 0, 1, 0, 0, 2);     // x = 2: moved, turned, cut, both dropped
  d.PrimCutEnd();
  const std::vector<std::string> s = Statements();
  const std::vector<std::string> want = {
      "CUTPLANE\t    0.0",
      "ADDX        2.0",
      "ROTZ        -90.0",
      "CUTPLANE\t    -90.0",
      "DEL          2",
      "CUTEND",
  };
  EXPECT_EQ(s, want);
}

TEST_F(QZLWriter, ImperialRoofsWriteTheirEdgeAnglesAsLengthsAndTheirSlopeAsIs) {
  PrimDriver d = Stream();
  SetQZLMetric(false);  // the write took the units of the preferences; this test writes feet
  const double x[] = {0, 4, 4, 0}, y[] = {0, 0, 3, 3}, angle[] = {M_PI / 6, 0, 0, 0};
  const int16_t status[] = {0, 0, 0, 0};
  d.PrimRoof(0, 0, 0, 0.3048, 4, x, y, angle, 0, 0, 1, 0, 0, 4, 0, 0, 30.0, status, "");
  const std::vector<std::string> s = Statements();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[2], "        0', 0', 13'-1.4803\", 0', 0',      30.0,");
  EXPECT_EQ(s[3], "        1',");
  EXPECT_EQ(s[4], "        0', 0', 98'-5.1024\",      0,");
}

TEST_F(QZLWriter, LibraryPartCallsListTheirParametersQuotedAndBrokenIntoLines) {
  PrimDriver d = Stream();
  std::string params;
  AddParam(&params, 1, 0.9, "A");
  AddParam(&params, 0, 3.7, "n");
  AddParam(&params, 12, 0, "label", "say \"hi\"");
  for (int i = 0; i < 8; ++i) AddParam(&params, 3, i + 0.5, "ratio_" + std::to_string(i));
  d.PrimCallLibPart(1, 99999, Bytes(params), 0, 0, "", 0);
  // A record running past the list ends it: only the first parameter is written.
  std::string damaged;
  AddParam(&damaged, 1, 2.0, "B");
  AddParam(&damaged, 1, 3.0, "C");
  const int32_t past = 4000;
  std::memcpy(damaged.data() + 20, &past, 4);
  d.PrimCallLibPart(1, 99999, Bytes(damaged), 0, 0, "", 0);
  const std::vector<std::string> s = Statements();
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[0].rfind("CALL    \"\" PARAMETERS A =     0.9, n =      3, label = 'say \"hi\"'", 0), 0u) << s[0];
  // A line is written once it is longer than 64 characters: at most 64, a separator and one item
  // (the longest here is 17 characters); the lines after the first are indented.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    EXPECT_LE(s[i].size(), 64u + 2u + 17u) << s[i];
    if (i > 0) {
      EXPECT_EQ(s[i].rfind("        ", 0), 0u) << s[i];
    }
  }
  EXPECT_NE(s[s.size() - 2].find("ratio_7 =     7.5"), std::string::npos) << s[s.size() - 2];
  EXPECT_EQ(s.back(), "CALL    \"\" PARAMETERS B =     2.0");
}

TEST_F(QZLWriter, GlobalVariablesAreWrittenOnlyWhenTheyChange) {
  PrimDriver d = Stream();
  for (double& v : PrimConv().vars) v = 0;
  d.PrimLenVar(0, 2.5);
  d.PrimLenVar(0, 2.50001);
  d.PrimIntVar(27, 4);
  d.PrimRealVar(1, 0.0);
  const std::vector<std::string> s = Statements();
  const std::vector<std::string> want = {"!A_ =       2.5", "!B~ =        4"};
  EXPECT_EQ(s, want);
}


// The 2D writer's entries into the open file: the header's scaling by A and B, then each element's
// statements with the pen and line type written only when they change.
TEST_F(QZLWriter, TwoDEntriesWriteTheirStatementsAndOnlyChangedAttributes) {
  ASSERT_EQ(OpenFileRef(ref_, tb::fsRdWrPerm), 0);
  // The script globals as the header finds them: each written once, by its group's form.
  double* globals = ScriptGlobals();
  double saved[kScriptGlobalCount];
  std::memcpy(saved, globals, sizeof saved);
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) globals[i] = 0.0;
  globals[0] = 100.7;  // the plan scale: an integer, truncated
  globals[1] = 2.5;    // a length
  globals[46] = 1.25;  // the north angle: a real
  globals[47] = 1;     // in the symbol group, last but three
  SetQZL2DPartSizes(true, 2.0, 3.0);
  ASSERT_EQ(BeginQZL2D(ref_, "Plan"), 0);
  SetQZL2DPartSizes(false, 0.0, 0.0);
  std::memcpy(globals, saved, sizeof saved);
  const std::vector<std::string> header = Lines();
  const auto mul = std::find(header.begin(), header.end(), "MUL2     A/2.000000, B/3.000000");
  ASSERT_NE(mul, header.end());
  const std::vector<std::string> comments(mul + 1, header.end());
  // 17 environment, 9 placement and 16 symbol globals, in that order.
  ASSERT_EQ(comments.size(), 42u);
  EXPECT_EQ(comments[0], "!A_ =      100");
  EXPECT_EQ(comments[1], "!B_ =       2.5");
  EXPECT_EQ(comments[2], "!N_ =        0");
  EXPECT_EQ(comments[16], "!U~ =   " + QZLReal(1.25));
  EXPECT_EQ(comments[17], "!C_ =   " + QZLLength(0.0));
  EXPECT_EQ(comments[26].substr(0, 6), "!J_ = ");
  EXPECT_EQ(comments[37], "!V~ =        1");
  EXPECT_EQ(comments[41].substr(0, 6), "!Z~ = ");
  headerLines_ = header.size();
  Line line{};
  line.head.state = 3;
  line.lineType = 1;
  line.beg = Coord{0.0, 0.0};
  line.end = Coord{2.0, 0.0};
  PutQZL2DLineRec(&line);  // line type 1 is the one a script starts with: not written
  line.beg = Coord{2.0, 0.0};
  line.end = Coord{2.0, 1.0};
  PutQZL2DLineRec(&line);  // pen and line type unchanged
  const Coord two[] = {{0, 0}, {1, 1}};
  PutQZL2DPolyline(4, 1, 2, two, 1);  // two points: the pen, no POLY2
  PutQZL2DArc(4, 1, 2.0, Coord{1.0, 1.0}, 0.5, 0.0, 90.0);  // elliptic: scaled about its centre
  PutQZL2DArc(4, 1, 1.0, Coord{1.0, 1.0}, 0.5, 0.0, 90.0);  // a ratio of 1 is a plain arc
  // A square whose edge from point 2 to point 3 is a quarter arc.
  const Coord square[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const int32_t ends[] = {0, 5};
  const PolyArc arc{2, 3, M_PI / 2};
  PutQZL2DPolygon(5, 1, 1, square, ends, 1, &arc);
  Box cover{};
  ASSERT_TRUE(QZL2DExtent(&cover));
  EXPECT_EQ(EndQZL2D(0), 0);
  std::vector<std::string> all = Lines();
  ASSERT_GT(headerLines_, 0u);
  const std::vector<std::string> s = Statements();
  const std::vector<std::string> want = {
      "PEN          3",
      "LINE2        0.0,     0.0,     2.0,     0.0",
      "LINE2        2.0,     0.0,     2.0,     1.0",
      "PEN          4",
      "ADD2         1.0,     1.0",
      "MUL2         0.5,     0.25",
      "ARC2         0.0,     0.0,     1.0,     0.0,      90.0",
      "DEL          2",
      "ARC2         1.0,     1.0,     0.5,     0.0,      90.0",
      "PEN          5",
      "POLY2_A       7,      1,      0,",
      "            0.0,     0.0,      1,",
      "            1.0,     0.0,      1,",
      "            0.5,     0.5,    900,",
      "            0.0,      90.0,   4001,",
      "            1.0,     1.0,      1,",
      "            0.0,     1.0,      1,",
      "            0.0,     0.0,     -1",
  };
  EXPECT_EQ(s, want);
  // The extent covers the lines, the arcs' circles and the polygon.
  EXPECT_NEAR(cover.xMin, 0.0, 1e-12);
  EXPECT_NEAR(cover.yMin, 0.0, 1e-12);
  EXPECT_NEAR(cover.xMax, 2.0, 1e-12);
  EXPECT_NEAR(cover.yMax, 1.5, 1e-12) << "the arcs' circles reach 0.5 above their centre";
}

// Without an output a write measures only: nothing reaches any file, the extent is kept.
TEST_F(QZLWriter, TwoDWriteWithoutAFileOnlyMeasures) {
  ASSERT_EQ(BeginQZL2D(0, "Plan"), 0);
  Line line{};
  line.head.state = 1;
  line.lineType = 2;
  line.beg = Coord{-1.0, 4.0};
  line.end = Coord{3.0, 5.0};
  PutQZL2DLineRec(&line);
  Box cover{};
  ASSERT_TRUE(QZL2DExtent(&cover));
  EXPECT_EQ(EndQZL2D(0), 0);
  EXPECT_TRUE(Lines().empty());
  EXPECT_DOUBLE_EQ(cover.xMin, -1.0);
  EXPECT_DOUBLE_EQ(cover.yMax, 5.0);
}

}  // namespace

}  // namespace qzl3d_writer_test
