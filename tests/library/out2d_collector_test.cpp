// The output collector's plan elements, groups and fills from the 3D view output, and the alert of an
// item it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "plandraw/redraw_seams.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace out2d_collector_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kStepCmd = 1046;

// Live records of a type, in table order.
template <typename T>
std::vector<T> Live(ElemTypeCode type) {
  // Table indices start at 1. A record counts as live while its state is above 0; for lines and
  // hotspots that same field holds the pen.
  std::vector<T> out;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    T r;
    std::memcpy(&r, GetElemRec(type, i), sizeof r);
    if (r.head.state > 0) out.push_back(r);
  }
  return out;
}

// Opens an undo step around each test, since the tests add elements to the plan, and puts the
// unique-id counter back afterwards. The alert list is emptied first so that a check for no alerts
// sees only the test's own.
class Out2DElements : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    savedUnId_ = GetUnIdCounter();
    SetUnIdCounter(1);  // as a new plan starts
    ClearShownAlerts();
    BegUndoStep(kStepCmd);
  }
  void TearDown() override {
    EndUndoStep(kStepCmd);
    // Frees contexts that are still pushed when a failed ASSERT left the test before its pop.
    DisposeOut2DStack();
    SetUnIdCounter(savedUnId_);
    UndoFixture::TearDown();
  }
  int32_t savedUnId_ = 0;
};

TEST_F(Out2DElements, ItemsBetweenNestedGroupBeginsCarryTheOuterGroupsId) {
  const int32_t before = GetMaxGroupId();
  // The first argument picks the target: false makes plan elements, true collects symbol records.
  ASSERT_EQ(PushOut2DContext(false, true, 0, "import", 3), 0);
  int32_t info[14];
  for (int i = 0; i < 14; ++i) info[i] = 100 + i;
  ASSERT_EQ(BeginOut2DGroup("Outer", "first block", info), 0);
  const int32_t outer = Out2DGroupId();
  EXPECT_EQ(outer, before + 1) << "the next id after the plan's largest";
  EXPECT_EQ(Out2DLine(3, 1, 5, 0, 0, 1, 0), 0);
  ASSERT_EQ(BeginOut2DGroup("Inner", "second block", info), 0);
  EXPECT_EQ(Out2DGroupId(), outer) << "a nested begin only counts";
  EXPECT_EQ(Out2DLine(3, 1, 5, 0, 1, 1, 1), 0);
  EXPECT_EQ(Out2DCircle(4, 1, 5, 2, 2, 0.5), 0);
  // This closes only the inner level, so the hotspot drawn next still belongs to the outer group.
  EndOut2DGroup();
  EXPECT_EQ(Out2DHotspot(2, 5, 3, 3), 0);
  EndOut2DGroup();
  EXPECT_EQ(Out2DGroupId(), 0);
  EXPECT_EQ(Out2DLine(3, 1, 5, 0, 2, 1, 2), 0);
  EndOut2DGroup();  // one end too many changes nothing
  PopOut2DContext();

  const std::vector<Line> lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 3u);
  // The first two lines were drawn inside the group, one before and one after the nested begin;
  // the third came after the outermost end.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].head.group, outer) << i;
    // Both ids are the same because the nested begin made no group of its own.
    EXPECT_EQ(lines[i].head.topGroup, outer) << i;
  }
  EXPECT_EQ(lines[2].head.group, 0) << "after the outermost end";
  EXPECT_EQ(lines[2].head.topGroup, 0);
  const std::vector<Arc> circles = Live<Arc>(kCircType);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].head.group, outer);
  EXPECT_EQ(circles[0].head.topGroup, outer);
  const std::vector<Hot> hots = Live<Hot>(kHotType);
  ASSERT_EQ(hots.size(), 1u);
  EXPECT_EQ(hots[0].head.topGroup, outer);
  EXPECT_EQ(hots[0].head.state, 2) << "its own pen";
  EXPECT_EQ(hots[0].pt.x, 3.0);

  // One group record: the outer one, with its name and its info block.
  const std::vector<Group> groups = Live<Group>(kGroupType);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].head.group, outer);
  EXPECT_EQ(groups[0].head.topGroup, outer);
  EXPECT_STREQ(groups[0].name, "Outer");
  tb::Handle block = nullptr;
  ASSERT_TRUE(GetGrInMemo(groups[0].grInfo, &block));
  // The block holds the 14 info numbers in 56 bytes and 256 bytes for the text, which therefore
  // starts at offset 56.
  ASSERT_EQ(GetHdlSize(block), 312);
  int32_t stored[14];
  std::memcpy(stored, *block, sizeof stored);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(stored[i], 100 + i) << i;
  EXPECT_STREQ(*block + 56, "first block");
  DisposeHdl(block);
}

TEST_F(Out2DElements, AnElementTakesTheGivenLayerTheCurrentStoryAndANewUniqueId) {
  const int16_t story = CurStoryInfo().current;
  ASSERT_EQ(PushOut2DContext(false, true, 0, nullptr, 3), 0);
  // The arguments are pen, line type and layer, then the two end points.
  ASSERT_EQ(Out2DLine(7, 2, 4, 0, 0, 3, 4), 0);
  ASSERT_EQ(Out2DLine(7, 2, 4, 0, 0, 1, 1), 0);
  PopOut2DContext();
  const std::vector<Line> lines = Live<Line>(kLineType);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].head.state, 7);
  EXPECT_EQ(lines[0].head.layer, 4);
  EXPECT_EQ(lines[0].head.story, story);
  EXPECT_EQ(lines[0].lineType, 2);
  EXPECT_DOUBLE_EQ(lines[0].end.x, 3.0);
  EXPECT_NE(lines[0].head.unId, 0);
  // Two lines drawn one after the other in one context must not share an id.
  EXPECT_NE(lines[0].head.unId, lines[1].head.unId);
  EXPECT_TRUE(ShownAlerts().empty());

  // The same line collected carries its layer and no unique id: symbol records have none.
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  ASSERT_EQ(Out2DLine(7, 2, 4, 0, 0, 3, 4), 0);
  // The data are taken while the context is still pushed; the handle then belongs to the test,
  // which disposes of it.
  tb::Handle h = TakeOut2DData(false);
  PopOut2DContext();
  ASSERT_NE(h, nullptr);
  Sym2DLineRec rec;
  // The only record starts right behind the header.
  std::memcpy(&rec, *h + kSym2DHeaderSize, sizeof rec);
  EXPECT_EQ(rec.layer, 4);
  DisposeHdl(h);
  EXPECT_EQ(Live<Line>(kLineType).size(), 2u) << "collecting makes no element";
}

// Kind 1 lies below 2, the lowest of the record kinds.
int16_t DrawUnknownKind() {
  const char record[24] = {};
  return Out2DElement(1, record, sizeof record);
}
// The kind is valid, but the length passed is smaller than the arc's fixed head.
int16_t DrawShortArcRecord() {
  Sym2DArcRec arc{};
  return Out2DElement(kSym2DArc, &arc, 48);
}
// Half the smallest radius accepted: the circle is skipped and the call still reports success.
int16_t DrawTinyCircle() { return Out2DCircle(1, 1, 1, 0, 0, 0.00005); }

TEST_F(Out2DElements, ARefusedItemShowsTheStopAlertWithItsCode) {
  struct Case {
    const char* what;
    bool toData;
    int16_t (*draw)();
    int16_t expected;
    bool alert;
  };
  const Case cases[] = {
      {"a kind plan elements do not know", false, DrawUnknownKind, -1002, true},
      {"a record shorter than its kind's head, collected", true, DrawShortArcRecord, -19, true},
      {"a radius below 0.0001", true, DrawTinyCircle, 0, false},
  };
  for (const Case& c : cases) {
    // Emptied per case, since the checks below count exactly one alert or none.
    ClearShownAlerts();
    ClearAlertShown();
    ASSERT_EQ(PushOut2DContext(c.toData, false, 0, nullptr, 0), 0);
    const int16_t got = c.draw();
    // Popped before the checks, so a failing one cannot leave the context on the stack for the
    // next case.
    PopOut2DContext();
    EXPECT_EQ(got, c.expected) << c.what;
    if (!c.alert) {
      EXPECT_TRUE(ShownAlerts().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(ShownAlerts().size(), 1u) << c.what;
    const std::string text = LastAlertText();
    EXPECT_NE(text.find("could not be made"), std::string::npos) << c.what << ": " << text;
    // The alert must name the same code that the call returned, for example -1002.
    EXPECT_NE(text.find(std::to_string(c.expected)), std::string::npos) << c.what << ": " << text;
  }
}

TEST_F(Out2DElements, FillsSplinesAndPicturesBecomeTheirElementsWithTheirOwnData) {
  ASSERT_EQ(PushOut2DContext(false, true, 0, "section", 3), 0);
  const int32_t info[14] = {};
  ASSERT_EQ(BeginOut2DGroup("View", "", info), 0);
  const int32_t group = Out2DGroupId();
  // Fill points are 1-based: slot 0 is a filler, so four corners take five entries. The contour
  // ends also start with a 0, followed by the last point's index, 4.
  const Coord square[5] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
  const int32_t ends[2] = {0, 4};
  ASSERT_EQ(Out2DViewFillEx(9, 6, 3, 0x12345, 12, 1, ends, 4, square, false, 1, Coord{1, 1}), 0);
  // Spline points are 0-based, unlike the fill's, and each has one item of three doubles at the
  // same index.
  const Coord pts[3] = {{0, 0}, {1, 1}, {2, 0}};
  const Sym2DSplineItem items[3] = {{0.1, 0.2, 0.0}, {0.3, 0.4, 0.5}, {0.6, 0.7, 1.0}};
  ASSERT_EQ(Out2DSpline(5, 3, 2, 1, 3, pts, items), 0);
  tb::Handle picture = NewHdl(40);
  std::memset(*picture, 7, 40);
  ASSERT_EQ(Out2DPicture(4, 3, picture, Box{1, 1, 3, 2}, 1, 0.5), 0);
  // Disposed of before the element is examined: the 40 bytes read back below show that the element
  // keeps its own copy.
  DisposeHdl(picture);
  EndOut2DGroup();
  PopOut2DContext();
  EXPECT_TRUE(ShownAlerts().empty());

  const std::vector<Hatch> fills = Live<Hatch>(kHatchType);
  ASSERT_EQ(fills.size(), 1u);
  const Hatch& f = fills[0];
  // A fill's state is just 1; its pens are kept in the polygon part instead.
  EXPECT_EQ(f.head.state, 1);
  EXPECT_EQ(f.head.layer, 3);
  EXPECT_EQ(f.head.topGroup, group);
  EXPECT_EQ(f.poly.pen, 9);
  EXPECT_EQ(f.poly.pen2, 6);
  EXPECT_EQ(f.poly.fill, 12);
  EXPECT_EQ(f.poly.pointCount, 4);
  EXPECT_EQ(f.hideArea, 0);
  EXPECT_EQ(f.textPt.x, 1.0);
  EXPECT_DOUBLE_EQ(f.value205, kPi) << "the area text's angle for code 1";
  EXPECT_EQ(f.word172, 0x12345u);
  EXPECT_EQ(f.areaNote, 0);
  EXPECT_DOUBLE_EQ(f.box.xMax, 2.0);

  const std::vector<Spline> splines = Live<Spline>(kSplineType);
  ASSERT_EQ(splines.size(), 1u);
  EXPECT_EQ(splines[0].head.state, 5);
  EXPECT_EQ(splines[0].head.layer, 3);
  EXPECT_EQ(splines[0].head.group, group);
  EXPECT_EQ(splines[0].lineType, 2);
  EXPECT_EQ(splines[0].bytes104[0], 1) << "closed";
  tb::Handle points = nullptr, dirs = nullptr;
  ASSERT_TRUE(GetBezierMemo(splines[0].bezier, &points, &dirs));
  // Three points of 16 bytes and three items of 24, with no filler in front, so the second ones
  // start at 16 and 24.
  ASSERT_EQ(GetHdlSize(points), 48);
  ASSERT_EQ(GetHdlSize(dirs), 72);
  Coord second{};
  std::memcpy(&second, *points + 16, sizeof second);
  EXPECT_EQ(second.x, 1.0);
  Sym2DSplineItem item{};
  std::memcpy(&item, *dirs + 24, sizeof item);
  EXPECT_EQ(item.dirAng, 0.5);
  DisposeHdl(points);
  DisposeHdl(dirs);

  const std::vector<PictObj> pictures = Live<PictObj>(kPictObjType);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].head.group, group);
  // The anchor is the box's lower corner (1, 1) and the corner its upper one (3, 2).
  EXPECT_EQ(pictures[0].anchor.x, 1.0);
  EXPECT_EQ(pictures[0].corner.y, 2.0);
  EXPECT_EQ(pictures[0].angle, 0.5);
  EXPECT_EQ(pictures[0].mirror, 1);
  tb::Handle data = nullptr;
  ASSERT_TRUE(GetPictMemo(pictures[0].pict, &data));
  ASSERT_EQ(GetHdlSize(data), 40);
  EXPECT_EQ((*data)[39], 7);
  DisposeHdl(data);
}

TEST_F(Out2DElements, ARunawaySymbolIsRefusedWithoutAnAlertItsRunnerNamesIt) {
  ASSERT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
  int16_t err = 0;
  int32_t drawn = 0;
  // The cap ends the loop with a failed check, not an endless run, should the size limit not take
  // effect.
  while (err == 0 && drawn < 200000) {
    err = Out2DHotspot(1, 1, drawn, 0);
    ++drawn;
  }
  EXPECT_EQ(err, -19);
  // Code -19 also stands for a record that is too short, so this flag is what tells an overflow
  // apart. It is asked while the context is still pushed.
  EXPECT_TRUE(Out2DOverflowed());
  PopOut2DContext();
  EXPECT_TRUE(ShownAlerts().empty());
}

// ---- Fills from the 3D view output ----

// The fill record of the only fill the context collected.
Sym2DFillRec CollectedFill(tb::Handle h, std::vector<Coord>* coords = nullptr) {
  // Uses EXPECT throughout because ASSERT cannot return from a function with a result; the
  // explicit nil test does that work and gives back a zeroed record. The handle stays the
  // caller's.
  Sym2DFillRec r{};
  EXPECT_NE(h, nullptr);
  if (h == nullptr) return r;
  EXPECT_GT(GetHdlSize(h), kSym2DHeaderSize + static_cast<int32_t>(sizeof r));
  std::memcpy(&r, *h + kSym2DHeaderSize, sizeof r);
  if (coords != nullptr) {
    // One entry more than the count, for the filler in slot 0. The coordinates' offset counts from
    // the start of the record, hence the header size added below.
    coords->resize(static_cast<size_t>(r.coordCount) + 1);
    std::memcpy(coords->data(), *h + kSym2DHeaderSize + r.coordsOffset, static_cast<size_t>(r.coordsBytes));
  }
  return r;
}

// These tests only collect records and add nothing to the plan, so they need neither a database
// nor an undo step. The view output settings are shared and are reset after each test.
class Out2DViewFills : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetVectOut3D();
    DisposeOut2DStack();
  }
  // Collects one call's output; nil when it made no record.
  template <typename F>
  static tb::Handle Collect(F draw) {
    EXPECT_EQ(PushOut2DContext(true, false, 0, nullptr, 0), 0);
    EXPECT_EQ(draw(), 0);
    tb::Handle h = TakeOut2DData(false);
    PopOut2DContext();
    // A context that drew nothing gives data of the header alone. That is turned into nil here, so
    // the tests can tell no fill from a fill by the pointer.
    if (h != nullptr && GetHdlSize(h) == kSym2DHeaderSize) {
      DisposeHdl(h);
      return nullptr;
    }
    return h;
  }
  // A square with a square hole, 1-based, as the 3D view hands it over.
  const Coord square_[11] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0},
                             {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}};
  // Points 1 to 5 are the outer square and 6 to 10 the hole; each contour repeats its first point
  // at its end.
  const int32_t ends_[3] = {0, 5, 10};
};

TEST_F(Out2DViewFills, TheVerticesAreTakenWithoutArcsAndThePen100FollowsTheHatchOption) {
  struct Case {
    int16_t hatchFlag;
    uint8_t pen100;
  };
  // Only flag 2 clears pen 100; flags 1 and 3 both keep the 9 passed in.
  for (const Case c : {Case{1, 9}, Case{2, 0}, Case{3, 9}}) {
    SetVectOut3D(VectOutSettings{4, 4, 2, 1, c.hatchFlag, 3});
    tb::Handle h = Collect([&] { return Out2DViewFill(9, 6, 1, 77, 12, 2, ends_, 10, square_); });
    std::vector<Coord> coords;
    const Sym2DFillRec r = CollectedFill(h, &coords);
    EXPECT_EQ(r.pen100, c.pen100) << "hatch flag " << c.hatchFlag;
    EXPECT_EQ(r.pen, 6);
    EXPECT_EQ(r.field104, 12);
    EXPECT_EQ(r.field102, 1);
    EXPECT_EQ(r.areaHidden, 1);
    EXPECT_EQ(r.coordCount, 10);
    EXPECT_EQ(r.contourCount, 2);
    EXPECT_EQ(r.arcCount, 0);
    ASSERT_EQ(coords.size(), 11u);
    // Starts at 1 because slot 0 is a filler.
    for (size_t i = 1; i < coords.size(); ++i) {
      EXPECT_EQ(coords[i].x, square_[i].x) << i;
      EXPECT_EQ(coords[i].y, square_[i].y) << i;
    }
    DisposeHdl(h);
  }
}

TEST_F(Out2DViewFills, FewerThanThreePointsOrContoursThatDoNotRiseMakeNothing) {
  // One contour of two points, which encloses no area. Both entry points must skip it and still
  // return 0, as Collect expects.
  const int32_t twoEnds[2] = {0, 2};
  EXPECT_EQ(Collect([&] { return Out2DViewFill(1, 1, 1, 0, 0, 1, twoEnds, 2, square_); }), nullptr);
  EXPECT_EQ(Collect([&] { return Out2DViewFillEx(1, 1, 1, 0, 0, 1, twoEnds, 2, square_, false, 1, Coord{1, 1}); }),
            nullptr);
  // The second contour would end at point 5, before the first one's end at 7.
  const int32_t falling[3] = {0, 7, 5};
  EXPECT_EQ(Collect([&] { return Out2DViewFill(1, 1, 1, 0, 0, 2, falling, 10, square_); }), nullptr);
}

TEST_F(Out2DViewFills, TheExtendedFillKeepsItsPenAndItsAreaTextByTheAngleCode) {
  SetVectOut3D(VectOutSettings{4, 4, 2, 1, 2, 3});  // the hatch option off: pen 100 is kept all the same
  struct Case {
    bool hidden;
    int16_t code;
    double angle;
    Coord pt;
  };
  const Case cases[] = {
      {false, 1, kPi, {2, 3}},
      {false, -1, 0.0, {2, 3}},
      {false, 7, kPi / 2, {2, 3}},
      {true, 1, 0.0, {0, 0}},
  };
  // For a shown area text, code 1 gives pi, -1 gives 0 and 7 gives pi / 2. A hidden one gets angle
  // 0 and the point (0, 0), although code 1 and the point (2, 3) were passed.
  for (const Case& c : cases) {
    tb::Handle h = Collect([&] {
      return Out2DViewFillEx(9, 6, 1, 77, 12, 2, ends_, 10, square_, c.hidden, c.code, Coord{2, 3});
    });
    const Sym2DFillRec r = CollectedFill(h);
    // The angle lies in the record as raw bytes and is copied out; -1 is none of the expected
    // angles.
    double angle = -1.0;
    std::memcpy(&angle, r.field152, sizeof angle);
    EXPECT_EQ(r.pen100, 9) << c.code;
    EXPECT_EQ(r.areaHidden, c.hidden ? 1 : 0) << c.code;
    EXPECT_DOUBLE_EQ(angle, c.angle) << c.code;
    EXPECT_EQ(r.areaX, c.pt.x) << c.code;
    EXPECT_EQ(r.areaY, c.pt.y) << c.code;
    DisposeHdl(h);
  }
}

}  // namespace

}  // namespace out2d_collector_test
