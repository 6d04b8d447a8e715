// The line-type engine drawn into an offscreen world and measured as runs of ink along pixel rows:
// the minimum period, dashes that end a line, invalid and damaged line types, clipping and polylines
// that keep the pattern's phase, corners that join offset strokes, recorded lines and runs replayed
// to the same pixels, and the dialog samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "support/recording_plot_driver.h"
#include "plandraw/basic_elems.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/lt_popup.h"
#include "platform/toolbox/misc.h"
#include "platform/quickdraw_test_fixture.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"
#include "windows/view_contexts.h"
#include "support/dxf_sink_recorder.h"
#include "support/line_plan_sink_recorder.h"
#include "support/pq_sink_recorder.h"
#include "support/qzl_sink_recorder.h"

namespace line_types_test {

namespace {

using qdtest::R;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Item {
  int16_t type;
  std::vector<double> params;
};

// A whole line type record: the fixed fields, longOffs pointing at each item, the items from byte 192.
std::vector<char> LineTypeRecord(int16_t lineType, int16_t flags, double period, double height,
                                 const std::vector<Item>& items) {
  int32_t size = sizeof(LineTypeRec);
  for (const Item& it : items) size += 8 + 8 * static_cast<int32_t>(it.params.size());
  std::vector<char> rec(static_cast<size_t>(size), 0);
  LineTypeRec head{};
  head.head.length = size;
  std::strcpy(head.head.name, "test");
  head.defineScale = 100.0;
  head.linePeriod = period;
  head.lineHeight = height;
  head.lineType = lineType;
  head.lineFlags = flags;
  head.numberOfLItems = static_cast<int16_t>(items.size());
  int32_t off = sizeof(LineTypeRec);
  for (const Item& it : items) {
    if (it.type >= 0 && it.type < kLineItemTypes) head.longOffs[it.type] = static_cast<uint32_t>(off);
    LineItem li{0, it.type, static_cast<int16_t>(it.params.size())};
    std::memcpy(rec.data() + off, &li, sizeof li);
    std::memcpy(rec.data() + off + 8, it.params.data(), it.params.size() * 8);
    off += 8 + 8 * static_cast<int32_t>(it.params.size());
  }
  std::memcpy(rec.data(), &head, sizeof head);
  return rec;
}

int16_t AddLineType(const std::vector<char>& rec, const char* name) {
  int16_t index = 0;
  const int32_t body = static_cast<int32_t>(rec.size()) - kAttrHeadSize;
  EXPECT_EQ(AddAttrWith(kAttrLineType, name, 0, rec.data() + kAttrHeadSize, body, &index), 0) << name;
  return index;
}

// A run of ink along a row: first and last column.
struct InkRun {
  int first, last;
  bool operator==(const InkRun& o) const { return first == o.first && last == o.last; }
};
std::ostream& operator<<(std::ostream& os, const InkRun& r) { return os << "[" << r.first << "," << r.last << "]"; }

class LineTypesTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    MakeWorld(32, R(0, 0, 160, 64));
    Clear();
    ResetAttrStore();
    ResetDisplayOptions();
    ResetDrawTarget();
    ResetScreenMapping();  // one model unit a pixel; row v is model y = -v
    CurDrawScale() = DrawScaleRec{100, 0.1};
    ASSERT_EQ(AddLineType(LineTypeRecord(1, 0, 0, 0, {}), "solid"), 1) << "index 1 is the solid line";
  }
  void TearDown() override {
    ResetScreenMapping();
    ResetAttrStore();
    ResetDisplayOptions();
    QuickDrawTest::TearDown();
  }

  std::vector<InkRun> Runs(int v) const {
    std::vector<InkRun> runs;
    const int width = Map().bounds.right;
    for (int h = 0; h < width; ++h) {
      if (!IsInk(h, v)) continue;
      if (!runs.empty() && runs.back().last == h - 1) {
        runs.back().last = h;
      } else {
        runs.push_back(InkRun{h, h});
      }
    }
    return runs;
  }
  std::vector<InkRun> Column(int h) const {
    std::vector<InkRun> runs;
    const int height = Map().bounds.bottom;
    for (int v = 0; v < height; ++v) {
      if (!IsInk(h, v)) continue;
      if (!runs.empty() && runs.back().last == v - 1) {
        runs.back().last = v;
      } else {
        runs.push_back(InkRun{v, v});
      }
    }
    return runs;
  }

  // A model line along row v from column h1 to h2.
  bool DrawModelLine(int16_t lt, double h1, double h2, int v, const Box* clip = nullptr) {
    const LTPenCtx pen = MakeLTPen(1);
    return DrwLineTypeLine(Coord{h1, -double(v)}, Coord{h2, -double(v)}, clip, lt, &pen, false, nullptr, nullptr,
                           nullptr, nullptr);
  }
};

TEST_F(LineTypesTest, APeriodBelowTwoPixelsIsSolidAndTwoIsPatterned) {
  // Dashes of 0.1 pixel, 0.7 pixel into the period: each covers one pixel, so a pattern shows as every
  // second pixel.
  const int16_t fine = AddLineType(LineTypeRecord(2, 0, 0.019, 0, {{3, {0.007, 0.001}}}), "fine");
  const int16_t coarse = AddLineType(LineTypeRecord(2, 0, 0.02, 0, {{3, {0.007, 0.001}}}), "coarse");
  SetScreenMapping(0.01, 0.01, 0.0, 0.0);  // a centimetre a pixel
  const LTPenCtx pen = MakeLTPen(1);
  ASSERT_TRUE(DrwLineTypeLine(Coord{0.1, -0.1}, Coord{0.5, -0.1}, nullptr, fine, &pen, false, nullptr, nullptr,
                              nullptr, nullptr));
  ASSERT_TRUE(DrwLineTypeLine(Coord{0.1, -0.3}, Coord{0.5, -0.3}, nullptr, coarse, &pen, false, nullptr, nullptr,
                              nullptr, nullptr));
  EXPECT_EQ(Runs(10), (std::vector<InkRun>{{10, 50}})) << "1.9 pixels: solid";
  const std::vector<InkRun> patterned = Runs(30);
  ASSERT_GE(patterned.size(), 15u) << "2.0 pixels: a dot every second pixel";
  // The start and end dots of the line may join the first and last dash.
  for (size_t i = 1; i + 1 < patterned.size(); ++i) {
    EXPECT_EQ(patterned[i].last - patterned[i].first, 0) << i;
    if (i >= 2) {
      EXPECT_EQ(patterned[i].first - patterned[i - 1].first, 2) << i;
    }
  }
}

TEST_F(LineTypesTest, DashedLinesStartingWithADashEndWithAWholeDashOrAreSolid) {
  const int16_t lt = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0}}}), "dash");
  EXPECT_TRUE(DrawModelLine(lt, 10, 17, 5));  // 7 pixels: shorter than two dashes
  EXPECT_EQ(Runs(5), (std::vector<InkRun>{{10, 17}}));
  EXPECT_TRUE(DrawModelLine(lt, 10, 40, 15));
  // The pattern runs to 36, where the last dash (4 pixels) is drawn whole to the end.
  EXPECT_EQ(Runs(15), (std::vector<InkRun>{{10, 14}, {18, 22}, {26, 30}, {34, 40}}));
  // Exactly two dashes long is patterned.
  EXPECT_TRUE(DrawModelLine(lt, 10, 18, 25));
  EXPECT_EQ(Runs(25), (std::vector<InkRun>{{10, 18}}));
  // A first dash that does not start the period leaves the end to the pattern.
  const int16_t late = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {2.0, 4.0}}}), "late");
  EXPECT_TRUE(DrawModelLine(late, 10, 20, 35));
  EXPECT_EQ(Runs(35), (std::vector<InkRun>{{10, 10}, {12, 16}, {20, 20}})) << "start dot, one dash, end dot";
}

TEST_F(LineTypesTest, InvalidItemsAndSolidOrMissingTypesDrawSolid) {
  const std::vector<Item> dash = {{3, {0.0, 2.0}}};
  struct Case {
    const char* name;
    std::vector<char> rec;
  };
  std::vector<Case> cases;
  cases.push_back({"type5", LineTypeRecord(3, 0, 8.0, 2.0, {{3, {1.0, 2.0}}, {5, {1.0}}})});
  cases.push_back({"type10", LineTypeRecord(3, 0, 8.0, 2.0, {{10, {1.0, 2.0, 3.0, 4.0}}})});
  cases.push_back({"type30", LineTypeRecord(3, 0, 8.0, 2.0, {{3, {1.0, 2.0}}, {30, {1.0}}})});
  cases.push_back({"fewParams", LineTypeRecord(2, 0, 8.0, 0, {{3, {1.0}}})});
  cases.push_back({"solidKind", LineTypeRecord(1, 0, 8.0, 0, dash)});
  cases.push_back({"unknownKind", LineTypeRecord(7, 0, 8.0, 0, dash)});
  int v = 2;
  for (const Case& c : cases) {
    const int16_t lt = AddLineType(c.rec, c.name);
    DrawModelLine(lt, 10, 60, v);
    EXPECT_EQ(Runs(v), (std::vector<InkRun>{{10, 60}})) << c.name;
    v += 3;
  }
  // Deleted, missing and index 1.
  const int16_t gone = AddLineType(LineTypeRecord(2, 0, 8.0, 0, dash), "gone");
  ASSERT_EQ(DeleteAttr(kAttrLineType, gone), 0);
  for (int16_t lt : {gone, int16_t(99), int16_t(1), int16_t(0), int16_t(-4)}) {
    DrawModelLine(lt, 10, 60, v);
    EXPECT_EQ(Runs(v), (std::vector<InkRun>{{10, 60}})) << lt;
    EXPECT_TRUE(IsSolidLineType(lt)) << lt;
    v += 3;
  }
}

// Damaged records as plan and attribute files may bring them. The records are checked in a block of
// their exact size, so a read past the end shows up under the address checker.
TEST_F(LineTypesTest, DamagedRecordsAreInvalidAndNeverReadPastTheirEnd) {
  auto patch = [](std::vector<char> rec, size_t off, const void* value, size_t n) {
    std::memcpy(rec.data() + off, value, n);
    return rec;
  };
  const std::vector<char> good = LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0, 6.0, 1.0}}});
  const int16_t five = 5, big = 30000, negative = -2, oneParam = 1;
  const int32_t wrongOff = 200, hugeLen = 1 << 30;
  const double nan = kNaN, inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<char> rec;
  };
  std::vector<Case> cases = {
      {"count past the record", patch(good, 190, &five, 2)},
      {"count far past the record", patch(good, 190, &big, 2)},
      {"negative count", patch(good, 190, &negative, 2)},
      {"param count past the record", patch(good, 198, &big, 2)},
      {"too few params", patch(good, 198, &oneParam, 2)},
      {"NaN parameter", patch(good, 200 + 8, &nan, 8)},
      {"infinite parameter", patch(good, 200 + 24, &inf, 8)},
      {"NaN period", patch(good, 56, &nan, 8)},
      {"NaN height", patch(good, 64, &nan, 8)},
      {"offset elsewhere", patch(good, 76 + 4 * 3, &wrongOff, 4)},
  };
  std::vector<char> cut = good;  // the item's parameters run past the record's end
  cut.resize(192 + 8 + 8);
  const int32_t cutLen = 192 + 8 + 8;
  std::memcpy(cut.data(), &cutLen, 4);
  cases.push_back({"item past the record", cut});
  std::vector<char> noItems = good;
  noItems.resize(192);  // the count says one item, the record holds none
  const int32_t len192 = 192;
  std::memcpy(noItems.data(), &len192, 4);
  cases.push_back({"no room for the item head", noItems});
  // A length field beyond the block: the block's size bounds the reads.
  cases.push_back({"length field beyond the block", patch(patch(good, 0, &hugeLen, 4), 190, &big, 2)});

  LineTypeDef def{};
  ASSERT_TRUE(CheckLineTypeRec(good.data(), static_cast<int32_t>(good.size()), &def));
  ASSERT_TRUE(def.valid);
  ASSERT_EQ(def.itemCount, 1);
  EXPECT_EQ(LTItemParam(def, def.items[0], 3), 1.0);
  EXPECT_EQ(LTItemParam(def, def.items[0], 4), 0.0) << "beyond the item's parameters";

  int v = 2;
  for (const Case& c : cases) {
    std::unique_ptr<char[]> exact(new char[c.rec.size()]);
    std::memcpy(exact.get(), c.rec.data(), c.rec.size());
    LineTypeDef d{};
    CheckLineTypeRec(exact.get(), static_cast<int32_t>(c.rec.size()), &d);
    EXPECT_FALSE(d.valid) << c.name;
    // Through the attribute store (whose copy is the record's own length) and the engine: solid.
    if (c.name != cases.back().name) {
      const int16_t lt = AddLineType(c.rec, c.name);
      ASSERT_GT(lt, 0) << c.name;
      DrawModelLine(lt, 10, 60, v);
      EXPECT_EQ(Runs(v), (std::vector<InkRun>{{10, 60}})) << c.name;
      LTSampleRec sample{2, nullptr, lt, R(0, v + 1, 60, v + 3), nullptr, 0, 1.0};
      EXPECT_FALSE(DrwLineTypeSample(&sample)) << c.name;
      v += 4;
    }
  }
  // Records too short for the fixed fields.
  LineTypeDef d{};
  EXPECT_FALSE(CheckLineTypeRec(good.data(), 191, &d));
  EXPECT_FALSE(d.valid);
  EXPECT_FALSE(CheckLineTypeRec(nullptr, 400, &d));
}

TEST_F(LineTypesTest, AClippedLineKeepsItsPhase) {
  const int16_t lt = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {1.0, 3.0}}}), "dash");
  const Box clip{20.0, -100.0, 200.0, 100.0};
  const LTPenCtx pen = MakeLTPen(1);
  Coord ob{}, oe{};
  double phase = 0, endExt = 0;
  ASSERT_TRUE(DrwLineTypeLine(Coord{-13, -10}, Coord{90, -10}, &clip, lt, &pen, false, &ob, &oe, &phase, &endExt));
  EXPECT_DOUBLE_EQ(ob.x, 20.0);
  EXPECT_NEAR(phase, std::fmod(33.0, 8.0) / 8.0, 1e-12) << "the distance cut off, modulo the period";
  EXPECT_DOUBLE_EQ(endExt, 1e-6) << "the end is the line's true end";
  // The same line unclipped: the same dashes from the clip edge on.
  DrawModelLine(lt, -13, 90, 20);
  std::vector<InkRun> unclipped = Runs(20), clipped = Runs(10);
  while (!unclipped.empty() && unclipped.front().last < 20) unclipped.erase(unclipped.begin());
  if (!unclipped.empty()) unclipped.front().first = std::max(unclipped.front().first, 20);
  EXPECT_EQ(clipped, unclipped);
  EXPECT_EQ(clipped.front(), (InkRun{20, 23})) << "phase 33 mod 8 = 1: the dash starts at once";
  // A line whose end is clipped has no true end; one wholly outside is not drawn.
  ASSERT_TRUE(DrwLineTypeLine(Coord{30, -30}, Coord{400, -30}, &clip, lt, &pen, true, &ob, &oe, &phase, &endExt));
  EXPECT_EQ(endExt, 0.0);
  EXPECT_EQ(phase, -1e-6) << "its begin is the true start";
  EXPECT_FALSE(DrwLineTypeLine(Coord{-30, -30}, Coord{-10, -30}, &clip, lt, &pen, false, &ob, &oe, &phase, &endExt));
}

TEST_F(LineTypesTest, APolylinesPatternRunsOnAcrossItsVertices) {
  const int16_t lt = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {2.0, 3.0}}}), "dash");
  const LTPenCtx pen = MakeLTPen(1);
  // Straight through two vertices draws what one segment draws.
  const Coord split[] = {{10, 10}, {23, 10}, {27, 10}, {70, 10}};
  DrwLineTypePoly(4, split, lt, &pen, 0.0, 0.0, nullptr);
  const Coord whole[] = {{10, 20}, {70, 20}};
  DrwLineTypePoly(2, whole, lt, &pen, 0.0, 0.0, nullptr);
  EXPECT_EQ(Runs(10), Runs(20));
  EXPECT_EQ(Runs(20).front(), (InkRun{12, 15}));
  // Round a corner: the row ends 5 pixels into a period, in its dash; the column goes on with the
  // gap and starts the next period 3 pixels down, its dash 2 pixels later.
  Clear();
  const Coord corner[] = {{10, 10}, {23, 10}, {23, 50}};
  DrwLineTypePoly(3, corner, lt, &pen, 0.0, 0.0, nullptr);
  EXPECT_EQ(Runs(10), (std::vector<InkRun>{{12, 15}, {20, 23}}));
  const std::vector<InkRun> col = Column(23);
  ASSERT_GE(col.size(), 3u);
  EXPECT_EQ(col[0], (InkRun{10, 10})) << "the end of the row's dash";
  EXPECT_EQ(col[1], (InkRun{15, 18}));
  EXPECT_EQ(col[2], (InkRun{23, 26}));
  // A given entry phase shifts the whole pattern.
  Clear();
  DrwLineTypePoly(2, whole, lt, &pen, 0.25, 0.0, nullptr);
  EXPECT_EQ(Runs(20).front(), (InkRun{10, 13})) << "a quarter period in: the dash began 2 pixels back";
}

// Strokes beside the axis bend to the mean normal at a corner, so a stroke line parallel to the axis
// stays joined round the corner (on the outside it would otherwise leave a gap).
TEST_F(LineTypesTest, ParallelStrokesMeetAtPolylineCorners) {
  const int16_t lt = AddLineType(LineTypeRecord(3, 0, 8.0, 8.0, {{7, {0.0, -3.0, 8.0}}}), "parallel");
  const LTPenCtx pen = MakeLTPen(1);
  const Coord corner[] = {{10, 20}, {40, 20}, {40, 55}};
  DrwLineTypePoly(3, corner, lt, &pen, 0.0, 0.0, nullptr);
  // Flood the ink from one pixel: every ink pixel is reached through 8-neighbours.
  qdtest::PixelList ink = Ink();
  ASSERT_FALSE(ink.empty());
  std::vector<bool> seen(ink.size(), false);
  std::vector<size_t> stack{0};
  seen[0] = true;
  size_t reached = 1;
  while (!stack.empty()) {
    const auto [h, v] = ink[stack.back()];
    stack.pop_back();
    for (size_t j = 0; j < ink.size(); ++j) {
      if (!seen[j] && std::abs(ink[j].first - h) <= 1 && std::abs(ink[j].second - v) <= 1) {
        seen[j] = true;
        ++reached;
        stack.push_back(j);
      }
    }
  }
  EXPECT_EQ(reached, ink.size()) << "one joined stroke line";
  EXPECT_TRUE(IsInk(20, 17)) << "3 pixels off the axis on the row";
  EXPECT_TRUE(IsInk(43, 40)) << "and on the column";
  EXPECT_FALSE(IsInk(20, 20)) << "the axis itself is not drawn";
}

// Symbol strokes, arcs and circles turn with the line: the pattern of a line drawn downwards is the
// pattern of the same line drawn to the right, turned a quarter.
TEST_F(LineTypesTest, SymbolStrokesTurnWithTheLine) {
  const int16_t sym = AddLineType(
      LineTypeRecord(3, 0, 16.0, 12.0,
                     {{1, {1.0}}, {4, {3.0, 2.0}}, {9, {5.0, -4.0, 7.0, 1.0}}, {11, {10.0, 2.0, 2.5}},
                      {12, {13.0, 0.0, 3.0, 0.0, 3.14159265358979}}}),
      "symbols");
  const LTPenCtx pen = MakeLTPen(1);
  const Coord across[] = {{20, 20}, {68, 20}};
  DrwLineTypePoly(2, across, sym, &pen, 0.0, 0.0, nullptr);
  const qdtest::PixelList right = Ink();
  ASSERT_GT(right.size(), 40u);
  Clear();
  const Coord down[] = {{120, 6}, {120, 54}};
  DrwLineTypePoly(2, down, sym, &pen, 0.0, 0.0, nullptr);
  // (x along, y beside) -> right: (20 + x, 20 + y); down: (120 - y, 6 + x).
  qdtest::PixelList turned;
  for (const auto& [h, v] : right) turned.emplace_back(120 - (v - 20), 6 + (h - 20));
  EXPECT_EQ(qdtest::Sorted(Ink()), qdtest::Sorted(turned));
}

TEST_F(LineTypesTest, EngineResults) {
  LineTypeDef def{};
  const std::vector<char> rec = LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0}}});
  ASSERT_TRUE(CheckLineTypeRec(rec.data(), static_cast<int32_t>(rec.size()), &def));
  const LTPenCtx pen = MakeLTPen(1);
  const Coord b{10, 10}, e{50, 10};
  struct Case {
    double factor, endExt;
    int16_t result;
  };
  const Case cases[] = {
      {1.0, 0.0, kLTDrawn},      {0.0, 0.0, kLTBadFactor}, {kNaN, 0.0, kLTBadFactor}, {0.2, 0.0, kLTTooDense},
      {1.0, 40.0, kLTTooShort}, {1.0, 50.0, kLTTooShort},  {1.0, 39.0, kLTDrawn},
  };
  for (const Case& c : cases) {
    LineTypeState st;
    InitLineTypeState(&st, &def, &pen);
    st.factor = c.factor;
    st.beg = &b;
    st.end = &e;
    st.endExt = c.endExt;
    EXPECT_EQ(DrwLineTypeSeg(&st), c.result) << c.factor << " " << c.endExt;
  }
  // The exit phase is the period fraction used at the end.
  LineTypeState st;
  InitLineTypeState(&st, &def, &pen);
  st.beg = &b;
  const Coord e2{47, 10};
  st.end = &e2;
  st.phase = 0.5;
  ASSERT_EQ(DrwLineTypeSeg(&st), kLTDrawn);
  EXPECT_NEAR(st.phase, std::fmod(0.5 + 37.0 / 8.0, 1.0), 1e-9);
  // A window without pieces in the whole period ends the segment.
  const std::vector<char> empty = LineTypeRecord(2, 0, 8.0, 0, {});
  ASSERT_TRUE(CheckLineTypeRec(empty.data(), static_cast<int32_t>(empty.size()), &def));
  InitLineTypeState(&st, &def, &pen);
  st.beg = &b;
  st.end = &e;
  EXPECT_EQ(DrwLineTypeSeg(&st), kLTNoPieces);
}

TEST_F(LineTypesTest, RecordedLinesReplayToTheSamePixels) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0}}}), "dash");
  const int16_t sym = AddLineType(LineTypeRecord(3, 0, 10.0, 6.0, {{1, {2.0}}, {11, {6.0, 0.0, 2.0}}}), "sym");
  const Box clip{5.0, -60.0, 150.0, 0.0};
  struct Case {
    int16_t lt;
    Coord a, b;
  };
  const Case cases[] = {
      {dash, {10, -10}, {90, -10}},   // ends with a whole dash
      {dash, {10, -20}, {16, -20}},   // short: solid
      {dash, {-7, -30}, {300, -35}},  // clipped at both ends, slanted
      {sym, {12, -45}, {140, -52}},
  };
  const LTPenCtx pen = MakeLTPen(1);
  for (const Case& c : cases) {
    Clear();
    Coord ob{}, oe{};
    double phase = 0, endExt = 0;
    ASSERT_TRUE(DrwLineTypeLine(c.a, c.b, &clip, c.lt, &pen, false, &ob, &oe, &phase, &endExt));
    const std::vector<uint8_t> drawn = Snapshot();
    ASSERT_FALSE(Ink().empty());
    Clear();
    DrwCachedLTSeg(ob, oe, c.lt, &pen, phase, endExt);
    EXPECT_TRUE(Snapshot() == drawn) << c.a.x << "," << c.a.y;
  }
}

TEST_F(LineTypesTest, RecordedRunsReplayToTheSamePixels) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 0, 9.0, 0, {{3, {1.0, 5.0}}}), "dash");
  const LTPenCtx pen = MakeLTPen(1);
  const Box clip{20.0, -60.0, 140.0, -5.0};
  // A zigzag that leaves the clip box twice and comes back.
  const Coord pts[] = {{0, -10}, {50, -30}, {100, -10}, {130, -50}, {200, -50}, {150, -20}, {100, -40}};
  const int32_t n = sizeof pts / sizeof pts[0];
  std::vector<Coord> run(200);
  const int32_t used = DrwLineTypeRun(n, pts, &clip, dash, &pen, false, true, 200, run.data());
  const std::vector<uint8_t> drawn = Snapshot();
  ASSERT_GT(used, 5);
  const int32_t pieces = static_cast<int32_t>(run[0].x);
  EXPECT_EQ(pieces, 2) << "the part past the right edge splits the line";
  Clear();
  int32_t i = 1;
  for (int32_t p = 0; p < pieces; ++p) {
    const int32_t k = static_cast<int32_t>(run[i].x);
    ASSERT_GE(k, 2);
    ASSERT_LE(i + k + 2, used);
    DrwLineTypePoly(k, &run[i + 2], dash, &pen, run[i].y, run[0].y, &run[i + 1]);
    i += k + 2;
  }
  EXPECT_EQ(i, used);
  EXPECT_TRUE(Snapshot() == drawn);
  // Recording alone draws nothing and gives the same run.
  Clear();
  std::vector<Coord> again(200);
  EXPECT_EQ(DrwLineTypeRun(n, pts, &clip, dash, &pen, true, true, 200, again.data()), used);
  EXPECT_TRUE(Ink().empty());
  for (int32_t j = 0; j < used; ++j) {
    EXPECT_NEAR(again[j].x, run[j].x, 1e-9) << j;
    EXPECT_NEAR(again[j].y, run[j].y, 1e-9) << j;
  }
  // A small buffer is never overrun.
  std::vector<Coord> tiny(7);
  const int32_t small = DrwLineTypeRun(n, pts, &clip, dash, &pen, true, true, 7, tiny.data());
  EXPECT_LE(small, 7);
  EXPECT_EQ(DrwLineTypeRun(n, pts, &clip, dash, &pen, true, true, 4, tiny.data()), 0);
}

TEST_F(LineTypesTest, SeparateSegmentsRecordOnePiecePerGap) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0}}}), "dash");
  const LTPenCtx pen = MakeLTPen(1);
  // Pairs: the second begins where the first ends, the third elsewhere.
  const Coord pts[] = {{10, -10}, {30, -10}, {30, -10}, {60, -10}, {10, -30}, {60, -30}};
  std::vector<Coord> run(64);
  const int32_t used = DrwLineTypeRun(6, pts, nullptr, dash, &pen, false, false, 64, run.data());
  EXPECT_EQ(run[0].x, 2.0);
  EXPECT_EQ(used, 1 + (2 + 3) + (2 + 2));
  EXPECT_EQ(run[1].x, 3.0) << "the first piece runs through the shared point";
  // The pattern of the joined pair continues as one line.
  const Coord one[] = {{10, -40}, {60, -40}};
  DrwLineTypeRun(2, one, nullptr, dash, &pen, false, false, 0, nullptr);
  EXPECT_EQ(Runs(10), Runs(40));
  // The running phase goes on to the third segment: 50 pixels on, a quarter period in, the rest of a dash.
  EXPECT_EQ(Runs(30).front(), (InkRun{10, 12}));
}

TEST_F(LineTypesTest, ArcsEndWithAWholeDashOrAreSolidWhenShort) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 0, 12.0, 0, {{3, {0.0, 5.0}}}), "dash");
  const LTPenCtx pen = MakeLTPen(1);
  // A half circle of radius 20: length 62.8, the last 5 pixels solid.
  DrwLineTypeArc(Coord{50, -40}, Coord{70, -40}, 3.14159265358979, dash, &pen, nullptr);
  EXPECT_TRUE(IsInk(70, 40)) << "starts with a dash";
  // The last 5 pixels of the arc, rows 35 to 40 at its left end, are one solid piece.
  for (int v = 36; v <= 40; ++v) EXPECT_TRUE(IsInk(30, v) || IsInk(31, v)) << v;
  EXPECT_FALSE(IsInk(31, 33) || IsInk(32, 33)) << "the gap before it";
  const size_t patterned = Ink().size();
  // The same half circle solid has more ink; a short arc is solid.
  Clear();
  DrwLineTypeArc(Coord{50, -40}, Coord{70, -40}, 3.14159265358979, 1, &pen, nullptr);
  EXPECT_GT(Ink().size(), patterned + 10);
  Clear();
  DrwLineTypeArc(Coord{50, -40}, Coord{70, -40}, 0.4, dash, &pen, nullptr);  // 8 pixels
  const size_t shortDashed = Ink().size();
  Clear();
  DrwLineTypeArc(Coord{50, -40}, Coord{70, -40}, 0.4, 1, &pen, nullptr);
  EXPECT_EQ(Ink().size(), shortDashed);
}

TEST_F(LineTypesTest, SamplesDrawOnePeriodOrSolid) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 1, 4.0, 0, {{3, {0.0, 2.0}}}), "dash");  // paper mm
  // Kind 3 at scale 1: 4 mm are 11.3 points, at most one period across the rectangle.
  LTSampleRec sample{3, nullptr, dash, R(10, 0, 100, 10), nullptr, 0, 1.0};
  EXPECT_TRUE(DrwLineTypeSample(&sample));
  EXPECT_EQ(Runs(5), (std::vector<InkRun>{{11, 17}})) << "one dash of 2 mm, nothing after the period";
  EXPECT_EQ(gDrawTarget(), 0) << "the target is restored";
  // Kind 2 across the whole rectangle.
  sample.kind = 2;
  sample.rect = R(10, 10, 100, 20);
  EXPECT_TRUE(DrwLineTypeSample(&sample));
  EXPECT_GE(Runs(15).size(), 7u);
  EXPECT_EQ(Runs(15).front(), (InkRun{11, 17}));
  // Too fine at this scale: solid, and answered so.
  sample.scale = 0.05;
  sample.rect = R(10, 20, 100, 30);
  EXPECT_FALSE(DrwLineTypeSample(&sample));
  EXPECT_EQ(Runs(25), (std::vector<InkRun>{{11, 99}}));
  // A record handed in instead of an index.
  const std::vector<char> rec = LineTypeRecord(2, 1, 4.0, 0, {{3, {0.0, 2.0}}});
  LTSampleRec given{2, nullptr, 0, R(10, 30, 100, 40), rec.data(), static_cast<int32_t>(rec.size()), 1.0};
  EXPECT_TRUE(DrwLineTypeSample(&given));
  EXPECT_EQ(Runs(35), Runs(15));
  // Other kinds draw solid.
  sample.kind = 1;
  sample.scale = 1.0;
  sample.rect = R(10, 40, 100, 50);
  EXPECT_FALSE(DrwLineTypeSample(&sample));
  EXPECT_EQ(Runs(45), (std::vector<InkRun>{{11, 99}}));
}

TEST_F(LineTypesTest, FactorsPeriodsAndKinds) {
  SetScreenMapping(0.02, 0.02, 0, 0);  // 2 cm a pixel; 1:100 makes a paper millimetre 10 cm
  EXPECT_DOUBLE_EQ(LineTypeFactor(true, false), 5.0);
  EXPECT_DOUBLE_EQ(LineTypeFactor(false, false), 50.0);
  EXPECT_DOUBLE_EQ(LineTypeFactor(true, true), 100.0);
  EXPECT_DOUBLE_EQ(LineTypeFactor(false, true), 1000.0);
  EXPECT_DOUBLE_EQ(GetMinDashPeriod(false), 2.0);
  EXPECT_DOUBLE_EQ(GetMinDashPeriod(true), 0.025);
  const int16_t dash = AddLineType(LineTypeRecord(2, 1, 4.0, 0, {{3, {0.0, 2.0}}}), "dash");
  const int16_t sym = AddLineType(LineTypeRecord(3, 0, 0.5, 0.2, {{2, {0.1}}}), "sym");
  const int16_t solid = AddLineType(LineTypeRecord(1, 0, 0.0, 0.0, {}), "solid too");
  EXPECT_FALSE(IsSolidLineType(dash));
  EXPECT_TRUE(IsPlainLineType(dash));
  EXPECT_FALSE(IsPlainLineType(sym));
  EXPECT_TRUE(IsSolidLineType(solid));
  EXPECT_TRUE(IsPlainLineType(99));
  EXPECT_DOUBLE_EQ(GetLineTypePeriodMM(dash), 400.0);
  EXPECT_DOUBLE_EQ(GetLineTypePeriodMM(sym), 500.0);
  EXPECT_DOUBLE_EQ(GetLineTypeHeightMM(sym), 200.0);
  EXPECT_DOUBLE_EQ(GetLineTypeHeightMM(dash), 0.0);
  const tb::Rect pix = R(0, 0, 100, 100);
  const Box box{0, 0, 2, 2};
  SetWindowTransform(&pix, &box, nullptr);
  EXPECT_DOUBLE_EQ(GetLineTypePeriodMM(solid), 1.0 / GetPixPerMM());
  EXPECT_DOUBLE_EQ(GetLineTypePeriodMM(1), 1.0 / GetPixPerMM());
}

TEST_F(LineTypesTest, WidePensKeepThePortsPenSize) {
  const int16_t dash = AddLineType(LineTypeRecord(2, 0, 10.0, 0, {{3, {0.0, 4.0}}}), "dash");
  const LTPenCtx pen = MakeLTPen(3);
  const Coord pts[] = {{10, 10}, {60, 10}};
  DrwLineTypePoly(2, pts, dash, &pen, 0.0, 0.0, nullptr);
  tb::PenState st{};
  tb::GetPenState(&st);
  EXPECT_EQ(st.pnSize.h, 1);
  EXPECT_EQ(Column(11), (std::vector<InkRun>{{10, 12}})) << "3 pixels wide";
  EXPECT_EQ(Runs(11).front(), (InkRun{10, 16})) << "a 4-pixel dash with the pen's 3 pixels";
  // A sample target draws through the sample port; other targets draw nothing.
  Clear();
  gDrawTarget() = 4;
  DrwLineTypePoly(2, pts, dash, &pen, 0.0, 0.0, nullptr);
  EXPECT_TRUE(Ink().empty());
  gDrawTarget() = 0;
}

// Line records on the port with their display-list records, and the replays of those records.
class LineRecTest : public LineTypesTest {
 protected:
  void SetUp() override {
    LineTypesTest::SetUp();
    ResetDispListModule();
    InitDispLists();
    InstallLineTypeReplays();
    ResetPlotDriver();
    ClearStandInCalls();
    const tb::Rect pix = R(0, 0, 160, 64);
    const Box view{0, -64, 160, 0};
    SetWindowTransform(&pix, &view, nullptr);  // one model unit a pixel, with its visible box
    dash_ = AddLineType(LineTypeRecord(2, 0, 8.0, 0, {{3, {0.0, 4.0}}}), "dash");
  }
  void TearDown() override {
    DisposeDispLists();
    ResetDispListModule();
    ResetPlotDriver();
    ResetDrawTarget();
    LineTypesTest::TearDown();
  }
  static Line MakeLine(uint8_t pen, Coord a, Coord b, int16_t lineType) {
    Line l{};
    std::memcpy(&l, &pen, 1);
    l.beg = a;
    l.end = b;
    l.lineType = lineType;
    return l;
  }
  std::vector<DispRec> MainRecs() const {
    std::vector<DispRec> out;
    const DispList& list = gMainDispList();
    for (int32_t off = 0; off + 16 <= list.used;) {
      const DispRec h = ReadDispRec<DispRec>(*list.data + off);
      out.push_back(h);
      if (h.size <= 0) break;
      off += h.size;
    }
    return out;
  }
  // Calls the replay hook of the record at offset as the list walk does.
  void Replay(int32_t offset) {
    const DispList& list = gMainDispList();
    DispReplayArgs args{};
    args.rec = reinterpret_cast<const uint8_t*>(*list.data + offset);
    args.head = ReadDispRec<DispRec>(args.rec);
    args.size = args.head.size;
    DispReplayHook hook = GetDispReplayHook(args.head.opcode);
    ASSERT_NE(hook, nullptr);
    hook(args);
  }
  int16_t dash_ = 0;
};

TEST_F(LineRecTest, SolidAndDashedLinesRecordWhatTheyDrewAndReplayIt) {
  gRecording() = 1;
  const Line solid = MakeLine(1, Coord{10, -10}, Coord{60, -10}, 1);
  const Line dashed = MakeLine(2, Coord{10, -20}, Coord{60, -26}, dash_);
  DrwLineRec(&solid, 7, true, 1);
  DrwLineRec(&dashed, 8, true, 1);
  DrwLineRec(&solid, 0, true, 1);  // no key: drawn, not recorded
  const std::vector<DispRec> recs = MainRecs();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].opcode, kDispLine);
  EXPECT_EQ(recs[0].size, 24);
  EXPECT_EQ(recs[0].key, 7);
  const DispLineRec line = ReadDispRec<DispLineRec>(*gMainDispList().data);
  EXPECT_EQ(line.from.h, 10);
  EXPECT_EQ(line.to.h, 60);
  EXPECT_EQ(line.to.v, 10);
  EXPECT_EQ(recs[1].opcode, kDispLTLine);
  EXPECT_EQ(recs[1].size, 64);
  EXPECT_EQ(recs[1].lineTypeInd, dash_);
  EXPECT_EQ(recs[1].pen, 2);
  EXPECT_EQ(Runs(10), (std::vector<InkRun>{{10, 60}}));
  // The dashed line's replay draws exactly what the line drew.
  std::vector<uint8_t> drawn = Snapshot();
  Clear();
  DrwLineRec(&solid, 0, true, 1);
  Replay(24);
  EXPECT_TRUE(Snapshot() == drawn);
  // Removing takes the key's record back.
  gRemoving() = 1;
  DrwLineRec(&dashed, 8, true, 1);
  gRemoving() = 0;
  ASSERT_EQ(MainRecs().size(), 1u);
  EXPECT_EQ(MainRecs()[0].key, 7);
}

// The whole chain: what the line records, the polyline runs and the line-typed arcs drew is drawn
// again, pixel for pixel, by the replay of the display list.
TEST_F(LineRecTest, TheDisplayListReplaysWhatWasDrawn) {
  gRecording() = 1;
  const Line solid = MakeLine(1, Coord{10, -10}, Coord{60, -10}, 1);
  const Line dashed = MakeLine(1, Coord{-20, -20}, Coord{150, -33}, dash_);
  const Line shortDash = MakeLine(1, Coord{100, -5}, Coord{106, -5}, dash_);
  DrwLineRec(&solid, 1, true, 1);
  DrwLineRec(&dashed, 2, true, 1);
  DrwLineRec(&shortDash, 3, true, 3);
  // A polyline run (opcode 49) leaving the view and coming back.
  const Coord pts[] = {{5, -60}, {70, -40}, {200, -45}, {120, -55}, {20, -50}};
  Box cull{};
  GetCullBox(&cull, dash_, 1);
  std::vector<uint8_t> rec(sizeof(DispPolylineRec) + 64 * 16);
  const LTPenCtx pen = MakeLTPen(1);
  const int32_t entries = DrwLineTypeRun(5, pts, &cull, dash_, &pen, false, true, 64,
                                         reinterpret_cast<Coord*>(rec.data() + sizeof(DispPolylineRec)));
  ASSERT_GT(entries, 5);
  DispPolylineRec head{};
  head.h = DispRec{kDispPolyline, 0, 1, 0, dash_, 1, 4, static_cast<int32_t>(sizeof head + entries * 16)};
  head.entryCount = entries;
  std::memcpy(rec.data(), &head, sizeof head);
  ASSERT_EQ(AddDispRec(&gMainDispList(), rec.data(), head.h.size, false), 0);
  // A line-typed arc (opcode 2).
  DrwLineTypeArc(Coord{120, -30}, Coord{140, -30}, 2.5, dash_, &pen, &cull);
  DispLTArcRec arc{};
  arc.h = DispRec{kDispLTArc, 0, 1, 0, dash_, 1, 5, static_cast<int32_t>(sizeof arc)};
  arc.centre = Coord{120, -30};
  arc.begin = Coord{140, -30};
  arc.sweep = 2.5;
  ASSERT_EQ(AddDispRec(&gMainDispList(), &arc, sizeof arc, false), 0);
  gRecording() = 0;

  const std::vector<uint8_t> drawn = Snapshot();
  Clear();
  tb::Handle rgn = nullptr;
  DrwDispList(nullptr, &rgn, &gMainDispList());
  if (rgn != nullptr) tb::DisposeHandle(rgn);
  EXPECT_TRUE(Snapshot() == drawn);
  std::vector<uint8_t> opcodes;
  for (const DispRec& h : MainRecs()) opcodes.push_back(h.opcode);
  EXPECT_EQ(opcodes, (std::vector<uint8_t>{kDispLine, kDispLTLine, kDispLTLine, kDispPolyline, kDispLTArc}));
}

TEST_F(LineRecTest, TargetsMiniaturesAndPlots) {
  const DxfSinkRecorder dxfSinks;  // what the drawers hand the export
  const PQSinkRecorder pqSinks;  // what the drawers hand the Pagemonde writer
  const LinePlanSinkRecorder linePlanSinks;  // what they hand the plan file of lines
  const QzlSinkRecorder qzlSinks;  // what they hand the QZL 2D writer
  const Line dashed = MakeLine(2, Coord{10, -20}, Coord{60, -20}, dash_);
  struct Case {
    uint8_t target;
    const char* receiver;
  };
  const Case cases[] = {{kTargetExport, "DxfLine"},
                        {kTargetPagemonde, "PutPQLineRec"},
                        {kTargetLibPart, "WriteLineToPlanFile"},
                        {kTargetQzl, "QZLPutLine"},
                        {kTargetNone, nullptr}};
  for (const Case& c : cases) {
    ClearStandInCalls();
    gDrawTarget() = c.target;
    DrwLineRec(&dashed, 3, true, 1);
    EXPECT_EQ(GetStandInCalls().size(), c.receiver != nullptr ? 1u : 0u) << int(c.target);
    if (c.receiver != nullptr) {
      EXPECT_EQ(CountStandInCalls(c.receiver), 1) << c.receiver;
    }
  }
  gDrawTarget() = kTargetScreen;
  EXPECT_TRUE(Ink().empty());
  // A miniature draws every line thin and solid.
  gMiniature() = 1;
  DrwLineRec(&dashed, 3, true, 1);
  gMiniature() = 0;
  EXPECT_EQ(Runs(20), (std::vector<InkRun>{{10, 60}}));
  // Plotted: a solid line is one plotter line, a dashed one a line per dash; a failure stops it.
  Clear();
  gPlotPass() = 1;
  const Line solid = MakeLine(2, Coord{10, -20}, Coord{60, -20}, 1);
  DrwLineRec(&solid, 3, true, 1);
  auto lines = [] {
    int n = 0;
    for (const std::string& s : GetPlotLog()) n += s == "line";
    return n;
  };
  EXPECT_EQ(lines(), 1);
  ResetPlotDriver();
  DrwLineRec(&dashed, 3, true, 1);  // 50 m: 50000 plotter units, a period of 8000
  EXPECT_EQ(lines(), 8) << "the start dot, 6 dashes and the whole dash at the end";
  ResetPlotDriver();
  PlotDriverSettings().outputResult = 1;
  DrwLineRec(&dashed, 3, true, 1);
  EXPECT_EQ(lines(), 1) << "the first failure stops the line";
  EXPECT_EQ(gOpAborted(), 1);
  DrwLineRec(&solid, 3, true, 1);
  EXPECT_EQ(lines(), 1) << "nor does anything after it";
  gPlotPass() = 0;
  EXPECT_TRUE(Ink().empty());
}

TEST_F(LineRecTest, RunAndArcReplays) {
  const LTPenCtx pen = MakeLTPen(1);
  // A run replay draws the piece with its phase, factor and start direction.
  const Coord pts[] = {{10, 10}, {40, 10}, {40, 40}};
  DrwLineTypePoly(3, pts, dash_, &pen, 0.25, 0.0, nullptr);
  const std::vector<uint8_t> drawn = Snapshot();
  Clear();
  for (uint8_t opcode : {kDispSlab, kDispNewRoof, kDispPolyline}) {
    DispReplayArgs args{};
    args.head.opcode = opcode;
    args.head.lineTypeInd = dash_;
    args.head.width = 1;
    args.points = pts;
    args.pointCount = 3;
    args.phase = 0.25;
    args.factor = 1.0;
    args.startDir = Coord{1, 0};
    GetDispReplayHook(opcode)(args);
    EXPECT_TRUE(Snapshot() == drawn) << int(opcode);
    Clear();
  }
  // The arc replay draws the line-typed arc of model coordinates within the view.
  DrwLineTypeArc(Coord{50, -40}, Coord{70, -40}, 2.0, dash_, &pen, nullptr);
  const std::vector<uint8_t> arc = Snapshot();
  ASSERT_FALSE(Ink().empty());
  Clear();
  DispReplayArgs args{};
  args.head.opcode = kDispLTArc;
  args.head.lineTypeInd = dash_;
  args.head.width = 1;
  args.centre = Coord{50, -40};
  args.begin = Coord{70, -40};
  args.sweep = 2.0;
  GetDispReplayHook(kDispLTArc)(args);
  EXPECT_TRUE(Snapshot() == arc);
  // A line record too short for its fields draws nothing.
  Clear();
  DispLTLineRec small{};
  small.h.opcode = kDispLTLine;
  small.h.lineTypeInd = dash_;
  DispReplayArgs shortArgs{};
  shortArgs.rec = reinterpret_cast<const uint8_t*>(&small);
  shortArgs.size = 48;
  shortArgs.head = small.h;
  GetDispReplayHook(kDispLTLine)(shortArgs);
  EXPECT_TRUE(Ink().empty());
}

// The line-type pop-up: its entries, their order and texts, the layout, and the library's actions.
class LTPopupTest : public LineTypesTest {
 protected:
  void TearDown() override {
    DisposeLTPopup(&obj_);
    LineTypesTest::TearDown();
  }
  // A line type record with its define scale and flags set.
  static std::vector<char> Scaled(int16_t kind, int16_t flags, double defineScale, double period, double height,
                                  const std::vector<Item>& items) {
    std::vector<char> rec = LineTypeRecord(kind, flags, period, height, items);
    std::memcpy(rec.data() + offsetof(LineTypeRec, defineScale), &defineScale, 8);
    return rec;
  }
  const LTPopupEntry& Entry(int32_t i) const {
    return reinterpret_cast<const LTPopupEntry*>(*obj_.entries)[i];
  }
  LTPopupObj obj_{};
};

TEST_F(LTPopupTest, EntriesComeSolidDashedSymbolEachByIndex) {
  const int16_t sym = AddLineType(Scaled(3, 1, 100, 5.0, 2.0, {{2, {1.0}}}), "sym");            // 2
  const int16_t dashB = AddLineType(Scaled(2, 2, 50, 0.4, 0, {{3, {0.0, 0.2}}}), "dash scaled");  // 3
  const int16_t solid2 = AddLineType(Scaled(1, 1, 100, 0, 0, {}), "solid 2");                      // 4
  const int16_t gone = AddLineType(Scaled(2, 1, 100, 4.0, 0, {{3, {0.0, 2.0}}}), "gone");          // 5
  const int16_t dashA = AddLineType(Scaled(2, 1, 100, 10.0, 0, {{3, {0.0, 5.0}}}), "dash");        // 6
  ASSERT_EQ(DeleteAttr(kAttrLineType, gone), 0);
  ASSERT_EQ(BuildLTPopupList(&obj_), 0);
  ASSERT_EQ(obj_.count, 5);
  const int16_t order[] = {1, solid2, dashB, dashA, sym};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Entry(i).index, order[i]) << i;
  EXPECT_STREQ(Entry(3).name, "dash");
  EXPECT_EQ(Entry(0).rowHeight, 7) << "solid: no extra for a pattern";
  EXPECT_EQ(Entry(3).rowHeight, 11);
  EXPECT_EQ(Entry(4).rowHeight, 5 + 11) << "(int)(2 mm x 2.83) + 4 + 7";
  EXPECT_EQ(Entry(3).periodLen, 28) << "(int)(10 mm x 2.83)";
  // Scaled line types (flag 2) are in model units at their define scale: 0.4 m at 1:50 is 8 mm.
  EXPECT_EQ(Entry(2).periodLen, 22);
  EXPECT_STREQ(Entry(2).text, "Scale 1:50 ");
  EXPECT_STREQ(Entry(3).text, "");
  // Layout: 5/4 of the longest period, at least 128; the rows' heights summed.
  LayoutLTPopup(&obj_);
  EXPECT_EQ(obj_.sampleWidth, 128);
  EXPECT_EQ(obj_.listHeight, 7 + 7 + 11 + 11 + 16);
  // A deleted line type gives 1907 for its entry.
  LTPopupEntry e{};
  EXPECT_EQ(FillLTPopupEntry(&e, gone), kAttrDeleted);
  EXPECT_EQ(FillLTPopupEntry(&e, 99), kAttrBadIndex);
}

TEST_F(LTPopupTest, LongPeriodsTallSamplesAndDamagedValues) {
  const int16_t longP = AddLineType(Scaled(2, 1, 100, 100.0, 0, {{3, {0.0, 50.0}}}), "long");
  const int16_t mid = AddLineType(Scaled(2, 1, 100, 40.0, 0, {{3, {0.0, 20.0}}}), "mid");
  const int16_t tall = AddLineType(Scaled(3, 1, 100, 10.0, 40.0, {{1, {1.0}}}), "tall");
  const int16_t wild = AddLineType(Scaled(3, 2, 1e-300, 1e300, 1e300, {{1, {1.0}}}), "wild");
  LTPopupEntry e{};
  ASSERT_EQ(FillLTPopupEntry(&e, tall), 0);
  EXPECT_EQ(e.rowHeight, kMaxLTRowHeight);
  EXPECT_STREQ(e.text, "shown at 54%") << "62 of the 113 pixels of a 40 mm high sample";
  ASSERT_EQ(FillLTPopupEntry(&e, wild), 0);
  EXPECT_EQ(e.periodLen, 32767);
  EXPECT_EQ(e.rowHeight, kMaxLTRowHeight);
  const int16_t nan = AddLineType(Scaled(2, 1, 100, kNaN, kNaN, {{3, {0.0, 2.0}}}), "nan");
  ASSERT_EQ(FillLTPopupEntry(&e, nan), 0);
  EXPECT_EQ(e.periodLen, 1);
  EXPECT_EQ(e.rowHeight, 11);
  ASSERT_EQ(DeleteAttr(kAttrLineType, wild), 0);
  ASSERT_EQ(DeleteAttr(kAttrLineType, longP), 0);
  ASSERT_EQ(BuildLTPopupList(&obj_), 0);
  LayoutLTPopup(&obj_);
  EXPECT_EQ(obj_.sampleWidth, 141) << "5/4 of the 113 pixels of 40 mm";
  ASSERT_EQ(DeleteAttr(kAttrLineType, mid), 0);
  ASSERT_EQ(AddLineType(Scaled(2, 1, 100, 200.0, 0, {{3, {0.0, 50.0}}}), "very long"), longP);
  ASSERT_EQ(BuildLTPopupList(&obj_), 0);
  LayoutLTPopup(&obj_);
  EXPECT_EQ(obj_.sampleWidth, 400);
}

TEST_F(LTPopupTest, TheLibrarysActions) {
  const int16_t dash = AddLineType(Scaled(2, 1, 100, 4.0, 0, {{3, {0.0, 2.0}}}), "dash");
  LTPopupArgs args{};
  obj_.flag = 9;
  EXPECT_TRUE(LTPopupAction(&obj_, kLTPopupCanCount, &args));
  EXPECT_EQ(obj_.flag, 0);
  EXPECT_TRUE(LTPopupAction(&obj_, kLTPopupLayout, &args));
  EXPECT_EQ(obj_.count, 2);
  EXPECT_EQ(obj_.sampleWidth, 128);
  // Draw the dashed entry's sample into a row.
  args.item = 1;
  args.rect = R(10, 10, 110, 21);
  EXPECT_TRUE(LTPopupAction(&obj_, kLTPopupDrawItem, &args));
  EXPECT_EQ(Runs(15).front(), (InkRun{11, 17}));
  EXPECT_GE(Runs(15).size(), 8u);
  args.item = 2;
  EXPECT_FALSE(LTPopupAction(&obj_, kLTPopupDrawItem, &args)) << "no such entry";
  LTPopupEntry entry{};
  args.entry = &entry;
  args.lineType = dash;
  EXPECT_TRUE(LTPopupAction(&obj_, kLTPopupFillEntry, &args));
  EXPECT_EQ(entry.index, dash);
  args.lineType = 77;
  EXPECT_FALSE(LTPopupAction(&obj_, kLTPopupFillEntry, &args));
  // Other actions and a missing object beep.
  tb::ResetSysBeepCount();
  EXPECT_FALSE(LTPopupAction(&obj_, 5, &args));
  EXPECT_FALSE(LTPopupAction(nullptr, kLTPopupCanCount, &args));
  EXPECT_FALSE(LTPopupAction(&obj_, kLTPopupFillEntry, nullptr));
  EXPECT_EQ(tb::GetSysBeepCount(), 3);
  // Through the library's callback.
  ZuntObjRequest request{&obj_, kLTPopupCanCount, &args};
  obj_.flag = 1;
  EXPECT_TRUE(ZuntObjSetCallBack(&request));
  EXPECT_EQ(obj_.flag, 0);
  // Without line types nothing can be counted.
  ASSERT_EQ(DisposeAttrBlock(kAttrLineType), 0);
  EXPECT_FALSE(LTPopupAction(&obj_, kLTPopupCanCount, &args));
  EXPECT_FALSE(LTPopupAction(&obj_, kLTPopupLayout, &args));
  EXPECT_EQ(obj_.count, 0);
}

}  // namespace

}  // namespace line_types_test
