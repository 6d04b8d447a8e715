// The writers' tables of the draw targets that are not a port (DXF/DWG, Pagemonde, library part,
// QZL): without the writers the drafting elements write nothing anywhere, a partly filled table keeps
// its defaults for the rest, and the program's tables reach each target's writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "elem_draw_fixture.h"
#include "geom/geom_tolerances.h"
#include "plandraw/basic_elems.h"
#include "plandraw/draw_target.h"
#include "plandraw/export_sinks.h"
#include "shell/app/editor_installs.h"
#include "support/dxf_sink_recorder.h"
#include "support/line_plan_sink_recorder.h"
#include "support/pq_sink_recorder.h"
#include "support/qzl_sink_recorder.h"

namespace export_sinks_test {

namespace {

using elemtest::ElemDrawTest;

class ExportSinksTest : public ElemDrawTest {
 protected:
  void SetUp() override {
    ElemDrawTest::SetUp();
    line_ = AddLine(Coord{2.0, 5.0}, Coord{12.0, 5.0});
    arc_ = AddArc(Coord{10.0, 7.0}, 3.0, 0.0, kPi);
    circ_ = AddCirc(Coord{10.0, 7.0}, 2.0);
    spline_ = AddSpline({{2.0, 2.0}, {8.0, 12.0}, {14.0, 4.0}});
  }
  void TearDown() override {
    InstallDrawSinks();  // the program's tables again for the tests that follow
    ElemDrawTest::TearDown();
  }

  // Draws every drafting element of the fixture on the target; the names of the writers reached.
  std::vector<std::string> DrawAllOn(uint8_t target) const {
    ClearStandInCalls();
    gDrawTarget() = target;
    DrwLine(line_);
    DrwArc(arc_);
    DrwCirc(circ_);
    DrwSpline(spline_);
    gDrawTarget() = kTargetScreen;
    std::vector<std::string> names;
    for (const StandInCall& call : GetStandInCalls()) names.push_back(call.name);
    return names;
  }

  int32_t line_ = 0;
  int32_t arc_ = 0;
  int32_t circ_ = 0;
  int32_t spline_ = 0;
};

struct TargetCase {
  uint8_t target;
  const char* prefix;  // every writer of the target is named so
};
constexpr TargetCase kTargets[] = {
    {kTargetExport, "Dxf"},
    {kTargetPagemonde, "PutPQ"},
    {kTargetLibPart, "WriteLineToPlanFile"},
    {kTargetQzl, "QZL"},
};

TEST_F(ExportSinksTest, EachTargetReachesOnlyItsOwnWriter) {
  const DxfSinkRecorder dxfSinks;  // the program's DXF entries, noted under the drawers' names
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const LinePlanSinkRecorder linePlanSinks;  // what they hand the plan file of lines
  const QzlSinkRecorder qzlSinks;  // what they hand the QZL 2D writer
  for (const TargetCase& c : kTargets) {
    const std::vector<std::string> names = DrawAllOn(c.target);
    EXPECT_FALSE(names.empty()) << c.prefix;
    for (const std::string& name : names) EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name << " on " << int(c.target);
  }
}

TEST_F(ExportSinksTest, WithoutTheWritersNothingIsWritten) {
  ResetDxfSinks();
  ResetPagemondeSinks();
  ResetLibMakerSinks();
  ResetQzlSinks();
  for (const TargetCase& c : kTargets) EXPECT_TRUE(DrawAllOn(c.target).empty()) << c.prefix;
  const DxfSinks& dxf = GetDxfSinks();
  EXPECT_EQ(dxf.dxfElemBracket(), 0) << "no export brackets its elements";
  const DxfExportOptsRec opts = dxf.dxfExportOpts();
  EXPECT_EQ(opts.elementWise | opts.labels | opts.dimensions, 0);
}

std::vector<bool> gFakeArcs;
void FakeDxfArc(Coord, double, double, double, bool filled, int16_t, int16_t) { gFakeArcs.push_back(filled); }

TEST_F(ExportSinksTest, APartTableKeepsTheDefaultsOfItsEmptyEntries) {
  gFakeArcs.clear();
  DxfSinks only{};
  only.dxfArc = FakeDxfArc;
  SetDxfSinks(only);
  const DxfSinks& dxf = GetDxfSinks();
  ASSERT_NE(dxf.dxfLine, nullptr);
  ASSERT_NE(dxf.dxfElemBracket, nullptr);
  ASSERT_NE(dxf.dxfExportOpts, nullptr);
  EXPECT_TRUE(DrawAllOn(kTargetExport).empty()) << "the other entries write nothing";
  EXPECT_EQ(gFakeArcs, (std::vector<bool>{false, false})) << "the arc and the circle as open arcs";
  EXPECT_EQ(dxf.dxfElemBracket(), 0);
}

}  // namespace

}  // namespace export_sinks_test
