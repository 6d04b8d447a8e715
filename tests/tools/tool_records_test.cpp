// Element records from the tool settings: where each filler puts each settings value, the ID text
// taken only when asked, the old roof's level count, the elevation of objects on other stories, the
// roof plane made from a polygon (slope side, pivot height, thickness, polygon and side data, the
// refusals) and the roof tool's layer checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "tools/tool_records.h"

namespace tool_records_test {

namespace {

// Copies a T out of a record from a byte offset, so the read needs neither alignment nor a member
// name. The filler tests use it to pin where each value is stored: a field that moves fails them
// even though its name still compiles.
template <typename T>
T Raw(const void* rec, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(rec) + offset, sizeof v);
  return v;
}

// The tool settings, the id counter and the story info are reached through global accessors and
// outlive a test, so the fixture sets them to a known state before each test and puts the settings
// and story info back after it.
class ToolRecordsTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetToolDefaults();
    SetUnIdCounter(100);
    CurStoryInfo() = StoryInfo{};
  }
  void TearDown() override {
    // The entries must be released before the next line overwrites the story info, which would
    // otherwise drop the handle and leak the block that MakeStories allocated.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    ResetToolDefaults();
    UndoFixture::TearDown();
  }
  // Stories 0 .. 3, story s at level 3 s; story current is the current one.
  static void MakeStories(int16_t current) {
    StoryInfo& info = CurStoryInfo();
    info.first = 0;
    info.last = 3;
    // Room for five entries although there are four stories: the extra one, at level 12, marks the
    // top of story 3. A failed ASSERT in here returns from MakeStories alone, so the calling test
    // would carry on with a half-filled table.
    ASSERT_EQ(NewHandleClearErr(&info.entries, 5 * kStoryEntrySize), 0);
    for (int16_t s = 0; s <= 4; ++s) {
      StoryEntry e{};
      e.level = 3.0 * s;
      // Keys run from 1 to 5, so no entry has key 0.
      e.key = static_cast<int16_t>(s + 1);
      ASSERT_TRUE(PutStoryEntry(info, s, e));
    }
    info.current = current;
  }
  // Gives a view of the stored record, not a copy.
  static const NewRoof& Roof(int32_t ind) { return *reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, ind)); }
  // Walks the log from its newest entry back, so of several entries with the same code the latest
  // one wins. The result 0 means that no entry matched, which cannot be confused with a roof
  // because the tests require element indices above 0.
  static int32_t LastLoggedChange(int16_t code) {
    const UndoLogRec& log = CurUndoLog();
    for (int32_t i = log.count - 1; i >= 0; --i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code == code) return e.value;
    }
    return 0;
  }
  // The corners run counter-clockwise and leave out the closing point, which the roof maker has to
  // add itself.
  static constexpr Coord kSquare[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
};

// Nearly every setting gets a value of its own, so two fields swapped by the filler show up as
// wrong numbers at their offsets.
TEST_F(ToolRecordsTest, ColumnFillerPutsEachSettingWhereTheColumnKeepsIt) {
  ColuSettings s{};
  s.pen = 7;
  s.coreFillPen = 11;
  s.coluKind = 12;
  s.coreFill = 13;
  s.coreSizeY = 0.25;
  s.coreSizeX = 0.5;
  s.height = 3.1;
  s.bottom = -0.2;
  std::strcpy(s.idText, "C-01");
  s.layer = 4;
  s.material = 14;
  s.veneerKind = 0x02;
  s.byte61 = 0x01;
  s.veneerThick = 0.05;
  s.veneerFillPen = 15;
  s.veneerFill = 16;
  Colu c{};
  // Filled in beforehand, so that the first call, with its last argument false, can be seen to
  // leave the text alone and the second, with true, to replace it.
  std::strcpy(c.idText, "keep");
  ColuFromSettings(&c, s, false);
  EXPECT_STREQ(c.idText, "keep") << "the ID text only when asked";
  EXPECT_EQ(Raw<int8_t>(&c, 0), 7);
  EXPECT_EQ(Raw<int16_t>(&c, 14), 4);
  EXPECT_EQ(Raw<int16_t>(&c, 112), 11);
  EXPECT_EQ(Raw<int16_t>(&c, 120), 12);
  EXPECT_EQ(Raw<int16_t>(&c, 114), 13);
  EXPECT_EQ(Raw<int16_t>(&c, 122), 14);
  // Two byte settings are read here as one 16-bit value: byte61 is the high byte and veneerKind
  // the low one, 0x01 * 256 + 0x02 = 0x0102.
  EXPECT_EQ(Raw<int16_t>(&c, 126), 0x0102);
  EXPECT_EQ(Raw<int16_t>(&c, 116), 15);
  EXPECT_EQ(Raw<int16_t>(&c, 118), 16);
  // The Y size comes before the X size in the record, so 0.25 is expected at 136 and 0.5 at 144.
  EXPECT_EQ(Raw<double>(&c, 136), 0.25);
  EXPECT_EQ(Raw<double>(&c, 144), 0.5);
  EXPECT_EQ(Raw<double>(&c, 152), 0.05);
  EXPECT_EQ(Raw<double>(&c, 160), 3.1);
  EXPECT_EQ(Raw<double>(&c, 168), -0.2);
  ColuFromSettings(&c, s, true);
  EXPECT_STREQ(c.idText, "C-01");
}

TEST_F(ToolRecordsTest, SlabAndRoofFillersPutEachSettingWhereTheRecordKeepsIt) {
  CeilSettings cs{};
  cs.pen = 5;
  cs.layer = 3;
  cs.material[0] = 21;
  cs.material[1] = 22;
  cs.material[2] = 23;
  cs.fillOrComp = -2;
  cs.bytes12[0] = 1;
  cs.bytes12[1] = 2;
  cs.bytes12[2] = 3;
  cs.thick = 0.25;
  cs.topOffset = 0.1;
  std::strcpy(cs.idText, "SL-1");
  Ceil c{};
  CeilFromSettings(&c, cs, true);
  EXPECT_EQ(Raw<uint8_t>(&c, 132), 5);
  // None of the settings assigned above supplies this 1; the filler has to set it itself.
  EXPECT_EQ(Raw<int16_t>(&c, 134), 1);
  EXPECT_EQ(Raw<int16_t>(&c, 14), 3);
  EXPECT_EQ(Raw<int16_t>(&c, 172), 21);
  EXPECT_EQ(Raw<int16_t>(&c, 174), 22);
  EXPECT_EQ(Raw<int16_t>(&c, 176), 23);
  EXPECT_EQ(Raw<int16_t>(&c, 138), -2);
  // The first and third of the three bytes are checked, at 178 and 180, which leaves 179 for the
  // middle one.
  EXPECT_EQ(Raw<uint8_t>(&c, 178), 1);
  EXPECT_EQ(Raw<uint8_t>(&c, 180), 3);
  EXPECT_EQ(Raw<double>(&c, 112), 0.25);
  EXPECT_EQ(Raw<double>(&c, 120), 0.1);
  EXPECT_STREQ(c.idText, "SL-1");

  NewRoofSettings rs{};
  rs.pen = 6;
  rs.layer = 8;
  rs.word4 = 31;
  rs.bytes6[0] = 4;
  rs.bytes6[2] = 9;
  rs.pivotHeight = 2.5;
  rs.thick = 0.3;
  rs.slope = 35.0;
  rs.material[0] = 41;
  rs.material[1] = 42;
  rs.material[2] = 43;
  rs.fillOrComp = 44;
  std::strcpy(rs.idText, "R-7");
  NewRoof r{};
  NewRoofFromSettings(&r, rs, false);
  EXPECT_EQ(Raw<uint8_t>(&r, 180), 6);
  // As with the slab, this 1 comes from the filler and not from a setting assigned above.
  EXPECT_EQ(Raw<int16_t>(&r, 182), 1);
  EXPECT_EQ(Raw<int16_t>(&r, 14), 8);
  EXPECT_EQ(Raw<int16_t>(&r, 228), 31);
  EXPECT_EQ(Raw<uint8_t>(&r, 112), 4);
  EXPECT_EQ(Raw<uint8_t>(&r, 114), 9);
  // The record keeps these three doubles in the order slope, thickness, pivot height, at 120, 128
  // and 136, which is not the order in which the settings are assigned.
  EXPECT_EQ(Raw<double>(&r, 136), 2.5);
  EXPECT_EQ(Raw<double>(&r, 128), 0.3);
  EXPECT_EQ(Raw<double>(&r, 120), 35.0);
  EXPECT_EQ(Raw<int16_t>(&r, 218), 41);
  EXPECT_EQ(Raw<int16_t>(&r, 222), 43);
  EXPECT_EQ(Raw<int16_t>(&r, 186), 44);
  EXPECT_STREQ(r.idText, "") << "no ID text unless asked";
}

TEST_F(ToolRecordsTest, OldRoofTakesAsManyLevelsAsItsLevelCount) {
  OldRoofSettings s{};
  s.pen = 2;
  s.layer = 5;
  s.material[0] = 51;
  s.material[1] = 52;
  for (int i = 0; i < 5; ++i) s.levelHeights[i] = 0.1 * (i + 1);
  s.pivotElev = 2.4;
  s.value64 = 0.7;
  std::strcpy(s.idText, "OR");
  // The stored count is the level setting plus one, held between 1 and 5: 2 gives 3, while 9 would
  // give 10 and is cut to 5, and -7 is raised to 1. The limits keep the copy inside the five level
  // heights.
  struct Case {
    int16_t levels;
    int16_t rings;
  } const cases[] = {{0, 1}, {2, 3}, {4, 5}, {9, 5}, {-7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    s.levels = c.levels;
    OldRoof r{};
    OldRoofFromSettings(&r, s, true);
    EXPECT_EQ(Raw<int16_t>(&r, 190), c.rings);
    // Exact comparison works because the expected height is computed by the same expression as the
    // setting. Heights past the count must stay 0, even though the settings hold values for all
    // five.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.levelHeights[i], i < c.rings ? 0.1 * (i + 1) : 0.0) << i;
    EXPECT_EQ(Raw<int16_t>(&r, 192), 51);
    EXPECT_EQ(Raw<int16_t>(&r, 194), 52);
    EXPECT_EQ(Raw<double>(&r, 160), 2.4);
    EXPECT_EQ(Raw<double>(&r, 168), 0.7);
    EXPECT_STREQ(r.idText, "OR");
  }
  // Applied to an existing roof of two rings: its count and ID stay, two heights are taken.
  OldRoof r{};
  // The count is written straight into the record to imitate a roof that already exists. A level
  // setting of 4 would give a new roof five rings, so a count still at 2 and a third height still
  // at 0 show that the record's own count governs.
  const int16_t two = 2;
  std::memcpy(reinterpret_cast<char*>(&r) + 190, &two, sizeof two);
  s.levels = 4;
  OldRoofFromSettings(&r, s, false);
  EXPECT_EQ(Raw<int16_t>(&r, 190), 2);
  EXPECT_EQ(r.levelHeights[1], 0.2);
  EXPECT_EQ(r.levelHeights[2], 0.0);
  EXPECT_STREQ(r.idText, "");
}

TEST_F(ToolRecordsTest, ObjectSettingsKeepTheElevationAboveTheCurrentStory) {
  // Story 0 is current and lies at level 0, so the setting's elevation of 1.0 is also the absolute
  // one that the loop checks against.
  MakeStories(0);
  SymbSettings s{};
  s.pen = 3;
  s.layer = 2;
  s.material = 17;
  s.penUse = 1;
  s.mirror = 1;
  s.angle = 0.5;
  s.elev = 1.0;
  s.sizeX = 0.8;
  s.sizeY = 0.6;
  std::strcpy(s.name.text, "Table 120");
  s.name.flags[0] = 0xA1;
  s.name.flags[3] = 0xA4;
  // The stored elevation is relative to the record's own story: on story 2, at level 6, it becomes
  // 0 + 1.0 - 6 = -5, and 6 + (-5) gives 1.0 again.
  struct Case {
    int16_t recStory;
    double elev;
  } const cases[] = {{0, 1.0}, {2, 1.0 - 6.0}, {1, 1.0 - 3.0}};
  for (const Case& c : cases) {
    Symb lamp{};
    lamp.head.story = c.recStory;
    std::strcpy(lamp.idText, "L-3");
    LibElemFromSettings(&lamp, s, false);
    EXPECT_DOUBLE_EQ(lamp.elev, c.elev) << "story " << c.recStory;
    EXPECT_DOUBLE_EQ(GetStoryLevel(lamp.head.story) + lamp.elev, 1.0) << "the absolute elevation";
    EXPECT_STREQ(lamp.idText, "L-3");
  }
  Symb obj{};
  // When asked for, the ID text is taken from the settings' name text. The four name flags follow
  // the mirror byte, of which the first and last are checked at 129 and 132.
  LibElemFromSettings(&obj, s, true);
  EXPECT_EQ(Raw<int8_t>(&obj, 0), 3);
  EXPECT_EQ(Raw<int16_t>(&obj, 14), 2);
  EXPECT_EQ(Raw<int16_t>(&obj, 114), 17);
  EXPECT_EQ(Raw<uint8_t>(&obj, 112), 1);
  EXPECT_EQ(Raw<uint8_t>(&obj, 128), 1);
  EXPECT_EQ(Raw<uint8_t>(&obj, 129), 0xA1);
  EXPECT_EQ(Raw<uint8_t>(&obj, 132), 0xA4);
  EXPECT_EQ(Raw<double>(&obj, 152), 0.5);
  EXPECT_EQ(Raw<double>(&obj, 168), 0.8);
  EXPECT_EQ(Raw<double>(&obj, 176), 0.6);
  EXPECT_STREQ(obj.idText, "Table 120");
}

TEST_F(ToolRecordsTest, RoofPlaneTakesTheSlopeSideAndLowersThePivotByTheThickness) {
  NewRoofSettings& set = ToolDefaults().newRoof;
  set.thick = 0.2;
  std::strcpy(set.idText, "R-1");
  const Coord pb{0, 0}, pe{4, 0};
  // A slope's sign moves into side and its size is stored. The pivot drops by the thickness
  // measured vertically, thick / cos(slope): at 60 degrees 0.2 / 0.5 = 0.4, so 3.0 becomes 2.6.
  // The vertical flag leaves that drop unchanged but stores 0.4 as the thickness instead of 0.2.
  struct Case {
    double slope;
    bool vertical;
    double storedSlope;
    int16_t side;
    double thick;
    double pivotHeight;
  } const cases[] = {
      {-30.0, false, 30.0, -1, 0.2, 3.0 - 0.2 / std::cos(30.0 * M_PI / 180.0)},
      {60.0, false, 60.0, 1, 0.2, 2.6},
      {60.0, true, 60.0, 1, 0.4, 2.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slope);
    const int32_t ind = NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, c.slope, c.vertical);
    ASSERT_GT(ind, 0);
    const NewRoof& r = Roof(ind);
    EXPECT_EQ(r.head.state, 1);
    EXPECT_EQ(r.slopeAngle, c.storedSlope);
    EXPECT_EQ(r.side, c.side);
    EXPECT_NEAR(r.thick, c.thick, 1e-12);
    EXPECT_NEAR(r.pivotHeight, c.pivotHeight, 1e-12);
    EXPECT_EQ(r.roofSide, 0) << "no side data asked";
    EXPECT_EQ(LastLoggedChange(11), ind);
  }
  EXPECT_STREQ(ToolDefaults().newRoof.idText, "R-4") << "the ID text counted up once per roof";
}

TEST_F(ToolRecordsTest, RoofPlaneStoresItsClosedPolygonAndSideData) {
  const Coord pb{0, 0}, pe{4, 0};
  // All four angles and all four kinds differ, so data shifted by one edge cannot pass.
  const double sides[4] = {10.0, 20.0, 30.0, 40.0};
  const int16_t kinds[4] = {0, 2, 3, 1};
  const int32_t ind = NewRoofPlane(4, kSquare, sides, kinds, &pb, &pe, 3.0, 20.0, false);
  ASSERT_GT(ind, 0);
  const NewRoof r = Roof(ind);
  // The four corners plus a repeat of the first one as the closing point.
  EXPECT_EQ(r.poly.pointCount, 5);
  EXPECT_EQ(r.poly.contourCount, 1);
  EXPECT_EQ(r.poly.arcCount, 0);
  for (int32_t i = 1; i <= 5; ++i) {
    Coord p{};
    ASSERT_TRUE(GetPolyCoord(r.poly.poly, i, &p));
    // Stored points count from 1 and the corners from 0; the remainder maps point 5 back to corner
    // 0.
    EXPECT_EQ(p.x, kSquare[(i - 1) % 4].x) << i;
    EXPECT_EQ(p.y, kSquare[(i - 1) % 4].y) << i;
  }
  ASSERT_NE(r.roofSide, 0);
  EXPECT_EQ(GetRoofSideMemoCount(r.roofSide), 5);
  const char* data = GetRoofSideMemoData(r.roofSide);
  ASSERT_NE(data, nullptr);
  // Entries are 16 bytes long and entry 0 is passed over, so edge i starts at 16 * i with its kind
  // at +6 and its angle at +8. For edge 4 the angle is at 72 and ends at byte 80, just the five
  // entries counted above.
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(Raw<int16_t>(data, 16 * i + 6), kinds[i - 1]) << i;
    EXPECT_EQ(Raw<double>(data, 16 * i + 8), sides[i - 1]) << i;
  }
  // Without kinds every edge is of kind 3.
  const int32_t plain = NewRoofPlane(4, kSquare, sides, nullptr, &pb, &pe, 3.0, 20.0, false);
  ASSERT_GT(plain, 0);
  const char* plainData = GetRoofSideMemoData(Roof(plain).roofSide);
  ASSERT_NE(plainData, nullptr);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Raw<int16_t>(plainData, 16 * i + 6), 3) << i;
}

TEST_F(ToolRecordsTest, RoofPlaneRefusesWhatCannotBeARoof) {
  const Coord pb{0, 0}, pe{4, 0};
  // Taken first so that the refusals can be shown to add no record; the log check at the end shows
  // that they leave no change entry either.
  const int32_t before = GetElemCount(kNewRoofType, nullptr, false);
  EXPECT_EQ(NewRoofPlane(2, kSquare, nullptr, nullptr, &pb, &pe, 3.0, 30.0, false), 0) << "two points";
  EXPECT_EQ(NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, 90.0, false), 0) << "a vertical plane";
  EXPECT_EQ(NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, -120.0, true), 0);
  // Comparisons with NaN are false, so a plain test for a slope of 90 or more would let this one
  // through; it has to be refused in its own right.
  EXPECT_EQ(NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, std::nan(""), false), 0);
  EXPECT_EQ(NewRoofPlane(4, nullptr, nullptr, nullptr, &pb, &pe, 3.0, 30.0, false), 0);
  EXPECT_EQ(GetElemCount(kNewRoofType, nullptr, false), before);
  EXPECT_EQ(LastLoggedChange(11), 0);
}

TEST_F(ToolRecordsTest, RoofPlaneIsLabelledWhileRoofLabelsAreOn) {
  const Coord pb{0, 0}, pe{4, 0};
  SetAutoLabel(kAutoLabelRoofs, true);
  const int32_t ind = NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, 30.0, false);
  ASSERT_GT(ind, 0);
  const int32_t label = Roof(ind).label;
  ASSERT_GT(label, 0);
  const Label* l = reinterpret_cast<const Label*>(GetElemRec(kLabelType, label));
  EXPECT_EQ(l->owner, ind);
  EXPECT_DOUBLE_EQ(l->pointerPt1.x, 2.0) << "the polygon box's centre";
  EXPECT_DOUBLE_EQ(l->pointerPt1.y, 2.0);
  // The second roof differs from the first only in this switch, so its label index of 0 shows that
  // the switch alone decides.
  SetAutoLabel(kAutoLabelRoofs, false);
  const int32_t unlabelled = NewRoofPlane(4, kSquare, nullptr, nullptr, &pb, &pe, 3.0, 30.0, false);
  EXPECT_EQ(Roof(unlabelled).label, 0);
}

TEST_F(ToolRecordsTest, RoofToolChecksItsLayerAndTheLabelLayer) {
  EXPECT_TRUE(CheckRoofToolLayers(10)) << "other tools pass";
  EXPECT_TRUE(CheckRoofToolLayers(11));
  ToolDefaults().label.layer = 55;  // no such layer
  EXPECT_TRUE(CheckRoofToolLayers(11)) << "the label layer counts only while roofs are labelled";
  SetAutoLabel(kAutoLabelRoofs, true);
  // The answer must be waiting before the check runs, because the check puts up a modal dialog
  // when a layer is missing.
  tb::AnswerModal(1234, {tb::ClickItem(2)});
  EXPECT_FALSE(CheckRoofToolLayers(11));
  ToolDefaults().newRoof.layer = 56;
  // The label layer is made valid again while roof labels are still on, so only the roof layer can
  // cause the refusal below.
  ToolDefaults().label.layer = 1;
  tb::AnswerModal(1234, {tb::ClickItem(2)});
  EXPECT_FALSE(CheckRoofToolLayers(11)) << "the roof layer is missing";
}

}  // namespace

}  // namespace tool_records_test
