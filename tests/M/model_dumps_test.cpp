// The model reports of the Special menu: the statistics lines' numbers for a known model, the body
// dump by level and filter (a damaged range gives the error line and no items), the clip-polygon
// lines of good and damaged lists, the list dump, and the dump filter's mask texts.
#include "M/model_dumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "M/dump_filter_dlg.h"
#include "M/store/cut_test_bodies.h"
#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/view_arrays.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/report_lines.h"
#include "M/store/view3d_access.h"

namespace model_dumps_test {

namespace {

using cut_test_bodies::AddMesh;
using cut_test_bodies::BoxMesh;

// Checks text reports line by line against small models of known content. The fixture replaces the
// report-line procedure with Capture, so the lines a report writes gather in gLines; Take hands
// them over and empties the list, so the next report is judged on its own lines. Boxes, lights,
// textures or view items go into a freshly initialised store first, then a report runs at a chosen
// level and its lines are compared whole or by prefix. The mask test at the end runs without the
// fixture, since parsing a text needs no store.
std::vector<std::string> gLines;
void Capture(const char* text) { gLines.emplace_back(text); }

class ModelDumps : public ::testing::Test {
 protected:
  // The previous procedures are saved before they are replaced, because TearDown puts them back
  // from saved_. The zeroed material has to get index 1, the number the box's polygons carry as
  // iumat in the dumps below. The lines are cleared last, so nothing reported during the set-up is
  // counted.
  void SetUp() override {
    saved_ = GetReportProcs();
    SetReportProcs(nullptr, nullptr, Capture, nullptr);
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    const m3d::UmatRec first{};
    ASSERT_EQ(m3d::AddUMAT(&first), 1);
    gLines.clear();
  }
  void TearDown() override {
    m3d::ReleaseModelStore();
    SetReportProcs(saved_.errorMsg, saved_.statusLine, saved_.reportLine, saved_.continueTest);
  }
  // Hands out GetBody's pointer instead of a copy, so a test can damage the stored record in
  // place.
  static ModelBody* Body(int32_t i) {
    ModelBody* b = nullptr;
    return GetBody(&b, i);
  }
  ReportProcs saved_{};
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Whole lines are compared, so column widths and trailing spaces have to match too.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Take() {
  std::vector<std::string> lines;
  lines.swap(gLines);
  return lines;
}

// One box brings 6 polygons, 24 polygon edges, 12 edges, 8 vertices and 6 vectors, so two boxes
// double these counts. Each size is the count times the record size: 12 polygons of 28 bytes make
// 336, 24 edges of 20 bytes make 480.
TEST_F(ModelDumps, StatisticsCountAndSizeTheArraysOfAKnownModel) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  AddMesh(BoxMesh(2, 0, 0, 3, 1, 1));
  const double pos[3] = {0, 0, 5}, dir[3] = {0, 0, -1};
  const uint16_t colour[3] = {1, 2, 3};
  m3d::AddLight(pos, dir, colour, 0, m3d::LightValues{}, 1);
  ReportModelMemory(1);
  const std::vector<std::string> lines = Take();
  ASSERT_GE(lines.size(), 20u) << Joined(lines);
  // The fifteen count lines are compared as one block, which checks their order and spacing as
  // well. The length check above keeps this slice inside the vector.
  const std::vector<std::string> counts(lines.begin(), lines.begin() + 15);
  const std::vector<std::string> want = {
      "###",
      "ONBODIS      2   BODIS     152   BEXTS      72  UBODIS     128",
      "NPGONS      12   PGONS     336                  UPGONS       0",
      "NPEDGS      48   PEDGS     192",
      "NEDGES      24   EDGES     480                  UEDGES       0    NHEDGES       0   HEDGES       0",
      "NVERTS      16   VERTS     384                  UVERTS       0    NHVERTS       0   HVERTS       0",
      "NVECTS      12   VECTS     288",
      "                                     NHPGONS       0                                HPGONS       0",
      "                                     NHPVERS       0                                HPVERS       0",
      "NLGHTS       1   LGHTS      64                  ULGHTS      40",
      "NRTXTS       0   RTXTS       0",
      "NUFILS       0   UFILS       0",
      "NUMATS       1   UMATS     100",
      "NFIDES       0",
      "",
  };
  EXPECT_EQ(counts, want) << Joined(lines);
  // The totals: the model's bytes and the view arrays' (40 bytes for the light), summed.
  char model[64];
  std::snprintf(model, sizeof model, "Model      %8d", static_cast<int>(m3d::ModelDataBytes()));
  EXPECT_TRUE(Has(lines, model)) << Joined(lines);
  // rfind(text, 0) == 0 is a prefix test. No secondary model was begun here, so no line may start
  // with that word.
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Secondary", 0) == 0; }));
  char total[64];
  std::snprintf(total, sizeof total, "TOTAL      %8d",
                static_cast<int>(m3d::ModelDataBytes() + m3d::GetViewArrBytes()));
  EXPECT_TRUE(Has(lines, total)) << Joined(lines);
  EXPECT_EQ(lines.back(), "###");
  // The record-size table only above level 3.
  EXPECT_FALSE(Has(lines, "                 BEXT       36")) << Joined(lines);
  // Take has emptied the list, so the match below can come from the level 4 report alone.
  ReportModelMemory(4);
  EXPECT_TRUE(Has(Take(), "                 BEXT       36"));
}

TEST_F(ModelDumps, StatisticsCountTheViewAndHiddenLineArrays) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  int32_t p, e, v;
  // The view items match the box's 6 polygons, 12 edges and 8 vertices. At 56, 2 and 24 bytes each
  // they give the 336, 24 and 192 in the U columns.
  ASSERT_EQ(m3d::AddViewItems(6, &p, 12, &e, 8, &v), 0);
  int32_t fv, fe;
  // One hidden edge brings two end vertices with it, hence NHEDGES 1 and NHVERTS 2 further down.
  ASSERT_EQ(m3d::AddHEdge(1, 0, 0, 0, 0, 1, 0, 0, 0, &fv, &fe), 0);
  // The NHPGONS and NHPVERS columns describe the current polygon set, so the clipped one is
  // selected. Its three vertices then show as 3 * 24 = 72 bytes.
  m3d::UseCHPgons();
  ASSERT_EQ(m3d::NewCHPgon(), 1);
  ASSERT_EQ(m3d::AddCHPvers(3), 1);
  ReportModelMemory(1);
  const std::vector<std::string> lines = Take();
  ASSERT_GE(lines.size(), 10u) << Joined(lines);
  EXPECT_EQ(lines[2], "NPGONS       6   PGONS     168                  UPGONS     336") << Joined(lines);
  EXPECT_EQ(lines[4], "NEDGES      12   EDGES     240                  UEDGES      24    NHEDGES       1   HEDGES      16")
      << Joined(lines);
  EXPECT_EQ(lines[5], "NVERTS       8   VERTS     192                  UVERTS     192    NHVERTS       2   HVERTS      64")
      << Joined(lines);
  EXPECT_EQ(lines[7], "                                     NHPGONS       1                                HPGONS      88")
      << "the current polygon set: the clipped one";
  EXPECT_EQ(lines[8], "                                     NHPVERS       3                                HPVERS      72");
  char total[64];
  // On top of the model's own bytes come 336 + 24 + 192 + 16 + 64 + 88 + 72 = 792 bytes of view
  // and hidden-line arrays.
  std::snprintf(total, sizeof total, "TOTAL      %8d",
                static_cast<int>(m3d::ModelDataBytes() + 6 * 56 + 12 * 2 + 8 * 24 + 16 + 2 * 32 + 88 + 3 * 24));
  EXPECT_TRUE(Has(lines, total)) << Joined(lines);
}

TEST_F(ModelDumps, TheBodyDumpWritesMoreWithEachLevel) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  DumpFilter filter;
  InitDumpFilter(&filter, GetBodyNum());
  DumpModel3D(&filter, 1);
  // Level 1 gives the ranges without their items. The whole list is compared, so a single extra
  // line would fail the test.
  const std::vector<std::string> level1 = {
      "3D from the Floor Plan", "Single    model data structure", "BODIES", "===", "BODY #1  ", "---",
      "VERTS     1 ..     8", "VECTS     1 ..     6", "EDGES     1 ..    12", "PEDGS     1 ..    24",
      "PGONS     1 ..     6", "###",
  };
  EXPECT_EQ(Take(), level1);

  // Level 3 lists the items; the polygon range filter keeps polygon 2 only.
  filter.pgonRangeOn = 1;
  // Each box polygon has four polygon edges, so polygon 2 owns 5 to 8. Polygon 1 with 1 to 4 must
  // be missing from the dump.
  filter.firstPgon = filter.lastPgon = 2;
  DumpModel3D(&filter, 3);
  const std::vector<std::string> lines = Take();
  EXPECT_TRUE(Has(lines, "BODY #1    0x0001 type     5 color  1 iumat  1          ")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "       #1                0             0             0")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "       #1         1    3       1    5    0x0000  color  1    0x0000")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "PGON  #2    PEDGS     5 ..     8         0x0000  ivect   2  iumat   1  irtxt   0"))
      << Joined(lines);
  EXPECT_FALSE(Has(lines, "PGON  #1    PEDGS     1 ..     4         0x0000  ivect   1  iumat   1  irtxt   0"))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "                  #5         5")) << Joined(lines);
  // An array without entries is written as the range 1 .. 0, its last index one below its first.
  EXPECT_TRUE(Has(lines, "LGHTS     1 ..     0")) << Joined(lines);

  // The body filters leave a body out.
  filter.typeRangeOn = 1;
  // The box has type 5, as its dump line above shows, so a range that starts at 6 excludes it.
  filter.firstType = 6;
  DumpModel3D(&filter, 3);
  EXPECT_FALSE(Has(Take(), "BODY #1  "));
  // The type range goes off again so that the status filter alone decides. The body's status
  // 0x0001 contains the masked bit, and with bodyNoBits on and bodyAllBits off such a body is left
  // out.
  filter.typeRangeOn = 0;
  filter.bodyStatusOn = 1;
  filter.bodyMask = 0x0001;
  filter.bodyNoBits = 1;
  filter.bodyAllBits = 0;
  DumpModel3D(&filter, 1);
  EXPECT_FALSE(Has(Take(), "BODY #1  "));
}

TEST_F(ModelDumps, ARangeOutsideItsArrayGivesTheErrorLineAndNoItems) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  // The two ranges are damaged at opposite ends: 1 << 30 = 1073741824 lies far past the 8
  // vertices, and -4 lies before the first polygon. Each one accounts for one of the two error
  // lines expected below.
  Body(1)->vertLast = 1 << 30;
  Body(1)->pgonFirst = -4;
  DumpFilter filter;
  InitDumpFilter(&filter, 1);
  DumpModel3D(&filter, 4);
  const std::vector<std::string> lines = Take();
  EXPECT_TRUE(Has(lines, "VERTS     1 .. 1073741824")) << Joined(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("*** ERROR ***")), 2) << Joined(lines);
  // No vertex and no polygon is listed; the vectors and edges are.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PGON  #", 0) == 0; }), 0);
  // Vertex, vector and edge lines all start with seven spaces and a #, so a total of 18 leaves no
  // room for a listed vertex. Polygon-edge lines are indented further and do not match.
  const auto items = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("       #", 0) == 0; });
  EXPECT_EQ(items, 6 + 12) << "the six vectors and twelve edges\n" << Joined(lines);
  // A loose upper bound: a dump that walked the damaged vertex range would write vastly more
  // lines.
  EXPECT_LT(lines.size(), 80u) << Joined(lines);
}

TEST_F(ModelDumps, ClipPolygonLists) {
  struct Case {
    const char* what;
    std::vector<int32_t> values;
    std::vector<std::string> want;
  };
  // A list starts with its negated contour count, and each contour with its negated length,
  // followed by zero-based indices that are printed one higher. So {-2, -3, 0, 1, 2, -1, 5} is two
  // contours, 1, 2, 3 and 6. In {-1, -9, 0, 1} the contour claims nine entries where two are left,
  // so the error line stands in its place.
  const Case cases[] = {
      {"two contours", {-2, -3, 0, 1, 2, -1, 5},
       {"            CPOLS  2  ", "                  #1         1,    2,    3", "                  #2         6"}},
      {"count beyond the list", {-5, -3, 0}, {"            CPOLS  5  ", "*** ERROR ***"}},
      {"negative count", {3}, {"            CPOLS  -3 ", "*** ERROR ***"}},
      {"contour longer than the list", {-1, -9, 0, 1}, {"            CPOLS  1  ", "*** ERROR ***"}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    tb::Handle h = NewHdlClear(static_cast<int32_t>(4 * c.values.size()));
    ASSERT_NE(h, nullptr);
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!c.values.empty()) std::memcpy(*h, c.values.data(), 4 * c.values.size());
    DumpCpols(h);
    EXPECT_EQ(Take(), c.want) << c.what;
    DisposeHdl(h);
  }
  DumpCpols(nullptr);
  EXPECT_TRUE(gLines.empty());
  // A long contour goes on over several lines.
  std::vector<int32_t> many = {-1, -100};
  for (int32_t i = 0; i < 100; ++i) many.push_back(i);
  tb::Handle h = NewHdlClear(static_cast<int32_t>(4 * many.size()));
  std::memcpy(*h, many.data(), 4 * many.size());
  DumpCpols(h);
  const std::vector<std::string> lines = Take();
  ASSERT_GT(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_LT(l.size(), 256u);
  // The last index, 99, is printed as 100, so finding it in the last line shows that the contour
  // was written to its end.
  EXPECT_NE(lines.back().find("100"), std::string::npos) << Joined(lines);
  DisposeHdl(h);
}

TEST_F(ModelDumps, TheClipPolygonSizeAddsTheListsOfThePolygons) {
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  EXPECT_EQ(GetCpolsSize(), 0);
  ModelPgon* pg = nullptr;
  // Lists of 28 and 12 bytes on two polygons have to add up to 40; the other four polygons have no
  // list and add nothing.
  GetPgon(&pg, 2)->extra = m3d::NewPgonExtra(NewHdlClear(28));
  GetPgon(&pg, 5)->extra = m3d::NewPgonExtra(NewHdlClear(12));
  EXPECT_EQ(GetCpolsSize(), 40);
  ReportModelMemory(1);
  EXPECT_TRUE(Has(Take(), "Cpols            40"));
}

TEST_F(ModelDumps, TheListDumpShowsMaterialsAtEveryLevelAndTexturesFromLevelThree) {
  const double pos[3] = {1, 2, 3}, dir[3] = {0, 0, -1};
  const uint16_t colour[3] = {100, 200, 300};
  m3d::AddLight(pos, dir, colour, 0, m3d::LightValues{}, 1);
  m3d::AddRtxtRec(16, 8, 2.0f, 1.0f, nullptr, 0);
  // A material made for pen 3 beside the one made for material attribute 1.
  int16_t made = 0;
  // Material 1 exists from SetUp, so the one made for pen 3 becomes number 2. Its origin shows at
  // level 3 as genfrom -3, the pen number negated.
  ASSERT_EQ(m3d::ResolveCutMaterial(3, 0, &made), 0);
  ASSERT_EQ(made, 2);
  // The colours are read back from the record, so the expected line does not depend on how pen 3
  // is defined.
  const m3d::UmatRec pen = *m3d::GetUMAT(nullptr, 2);
  char penLine[256];
  std::snprintf(penLine, sizeof penLine, "       #2    R %5d  G %5d  B %5d  <PEN_MATERIAL3>", pen.red, pen.green, pen.blue);
  DumpModelLists(1);
  std::vector<std::string> lines = Take();
  ASSERT_EQ(lines.size(), 7u) << Joined(lines);
  EXPECT_EQ(lines[0], "RTXTS     1 ..     1");
  EXPECT_EQ(lines[2], "UFILS     1 ..     0");
  EXPECT_EQ(lines[3], "UMATS     1 ..     2");
  EXPECT_EQ(lines[4].rfind("       #1    R ", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5], penLine);
  EXPECT_EQ(lines[6], "###");
  DumpModelLists(3);
  lines = Take();
  EXPECT_TRUE(Has(lines, "       #1    0x0000 16 x 8  (0)  2 x 1  <>")) << Joined(lines);
  EXPECT_TRUE(Has(lines, std::string(penLine) + "  genfrom -3")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "FIDES     1 ..     0")) << Joined(lines);
}

TEST_F(ModelDumps, TheDetailLevelIsTheEnvironmentsReportOption) {
  ResetEnv3D();
  EXPECT_EQ(GetEnvOption(), 1);
  const int16_t four = 4;
  // The option is written as the two raw bytes of an int16_t. The reset at the end keeps level 4
  // from reaching later tests.
  SetEnv3DRecRange(452, 2, reinterpret_cast<const uint8_t*>(&four));
  EXPECT_EQ(GetEnvOption(), 4);
  ResetEnv3D();
}

TEST(DumpFilterMasks, OnlyShortHexadecimalTextsAreMasks) {
  struct Case {
    const char* text;
    bool ok;
    int32_t mask;
  };
  const Case cases[] = {
      {"ffff", true, 0xFFFF}, {" 8000 ", true, 0x8000}, {"DeadBeef", true, static_cast<int32_t>(0xDEADBEEF)},
      {"", false, 0},         {"123456789", false, 0},  {"12g", false, 0},
      {"0x10", false, 0},     {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    // The preset -7 shows that a refused text leaves the caller's mask untouched. Nine digits do
    // not fit 32 bits, and spaces are accepted around the digits but not between them.
    int32_t mask = -7;
    EXPECT_EQ(ParseStatusMask(c.text, &mask), c.ok) << c.text;
    EXPECT_EQ(mask, c.ok ? c.mask : -7) << c.text;
  }
  EXPECT_FALSE(ParseStatusMask(nullptr, nullptr));
}

}  // namespace

}  // namespace model_dumps_test
