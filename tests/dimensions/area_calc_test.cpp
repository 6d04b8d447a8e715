// The written-out area calculation of rooms: pieces and their formulas, arc segments, the total and
// its check, the sheet's scale and letters.
#include <cmath>
#include <string>
#include <vector>

#include "dimensions/area_calc.h"
#include "dimensions/room_fixture.h"
#include "platform/toolbox/memory.h"

namespace area_calc_test {

namespace {

// Gives each test an empty sheet and makes it current, because CalcAreaSteps takes only a room and
// the quiet flag and writes to the current sheet. Tests run Calc, then read the sheet back through
// Texts and Formulas; a second Calc adds to what is there.
class AreaCalc : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    sheet_ = NewAreaCalcSheet();
    ASSERT_NE(sheet_, nullptr);
    SetCurAreaCalcSheet(sheet_);
  }
  void TearDown() override {
    DisposeAreaCalcSheet(&sheet_);
    SetCurAreaCalcSheet(nullptr);
    RoomFixture::TearDown();
  }

  // The calculation gets a local copy of the room. With quiet set, only the total is returned and
  // the sheet stays as it was.
  double Calc(int32_t r, bool quiet) {
    const Room room = RoomCopy(r);
    return CalcAreaSteps(&room, quiet);
  }

  // Items hold offsets into the shared character block, so each text is found from the block's
  // present address and copied out. Passing false includes hidden items; equal counts for both
  // calls mean that nothing was hidden.
  std::vector<std::string> Texts(bool shownOnly = true) const {
    std::vector<std::string> out;
    const auto* items = reinterpret_cast<const SheetText*>(*sheet_->textItems);
    for (int32_t i = 0; i < sheet_->nTexts; ++i) {
      if (shownOnly && items[i].shown == 0) continue;
      out.emplace_back(*sheet_->chars + items[i].textOffs);
    }
    return out;
  }
  // The formula lines (texts at the formula column) that are shown.
  std::vector<std::string> Formulas() const {
    std::vector<std::string> out;
    const auto* items = reinterpret_cast<const SheetText*>(*sheet_->textItems);
    for (int32_t i = 0; i < sheet_->nTexts; ++i) {
      // The total and the failure text stand in this column too, so a rectangular room gives two
      // entries: its one formula and the total.
      if (items[i].shown != 0 && items[i].pos.x == sheet_->formulaX) out.emplace_back(*sheet_->chars + items[i].textOffs);
    }
    return out;
  }

  AreaCalcSheet* sheet_ = nullptr;
};

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

TEST_F(AreaCalc, RectangularRoomIsOnePieceWithItsFormulaAndTotal) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}));
  EXPECT_DOUBLE_EQ(Calc(r, true), 12.0);
  EXPECT_EQ(sheet_->nTexts, 0) << "quiet: nothing written";
  EXPECT_DOUBLE_EQ(Calc(r, false), 12.0);
  const auto f = Formulas();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_TRUE(StartsWith(f[0], "A : 4.00 * 3.00      =   12.00")) << f[0];
  EXPECT_NE(f[1].find(":   12.00"), std::string::npos) << f[1];
  // An empty line lies between the formulas and the total.
  const auto* items = reinterpret_cast<const SheetText*>(*sheet_->textItems);
  // Zero stands for not yet found: the first text in the formula column fills formulaY, and a
  // later one goes to totalY.
  double formulaY = 0.0, totalY = 0.0;
  for (int32_t i = 0; i < sheet_->nTexts; ++i) {
    if (items[i].pos.x != sheet_->formulaX) continue;
    (formulaY == 0.0 ? formulaY : totalY) = items[i].pos.y;
  }
  EXPECT_NEAR(formulaY - totalY, 2 * (sheet_->textHeight + sheet_->lineGap), 1e-12);
  // The header's four lines, the letter, and every line of the drawing are shown.
  const auto all = Texts(false);
  EXPECT_EQ(Texts().size(), all.size());
  EXPECT_NE(std::find(all.begin(), all.end(), "A"), all.end());
  EXPECT_GE(sheet_->nLines, 4);
  EXPECT_EQ(SheetBreakCount(), 1);
  EXPECT_EQ(SheetBreakFlag(0), 1);
}

TEST_F(AreaCalc, MeasuresArePrintedRoundedAndTheAreaIsComputedFromThem) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {1.234, 0}, {1.234, 2.346}, {0, 2.346}}}));
  // The sides are rounded to 1.23 and 2.35 first; their product 2.8905 is rounded again to 2.89,
  // where the raw sides would give 2.894964.
  EXPECT_DOUBLE_EQ(Calc(r, true), 2.89);
  Calc(r, false);
  const auto f = Formulas();
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(StartsWith(f[0], "A : 1.23 * 2.35      =   2.89")) << f[0];
}

TEST_F(AreaCalc, LShapedRoomGetsTwoLetteredRectangles) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}}));
  // The cut at height 2 leaves 4 by 2 below and 2 by 2 above: 8 + 4 = 12.
  EXPECT_DOUBLE_EQ(Calc(r, false), 12.0);
  const auto f = Formulas();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_TRUE(StartsWith(f[0], "A : 4.00 * 2.00      =   8.00")) << f[0];
  EXPECT_TRUE(StartsWith(f[1], "B : 2.00 * 2.00      =   4.00")) << f[1];
}

TEST_F(AreaCalc, ArcsGiveSectorSegmentAndSliverFormulas) {
  struct Case {
    const char* what;
    shapes::Poly poly;
    // End points count from 1 with the repeated first point included, so {2, 3, kPi} on a
    // two-point outline bulges over the edge from (2, 0) back to (0, 0). Positive angles swell
    // outward; negative ones cut in: the third case is a 2 by 2 square less a quarter circle of
    // radius 1.
    std::vector<PolyArc> arcs;
    double area;
    std::vector<std::string> heads;  // the beginnings of the formula lines before the total
  } cases[] = {
      {"half circle outward", PolyOf({{{0, 0}, {2, 0}}}), {{2, 3, kPi}}, kPi / 2,
       {"A : 1.00 * 1.00 * (PI/360) * 180.00 =   1.57"}},
      {"quarter circle outward", PolyOf({{{0, 0}, {2, 0}, {0, 2}}}), {{2, 3, kHalfPi}}, kPi,
       {"A : 2.00 * 2.00 / 2 =   2.00", "B : 2.00 * 2.00 * (PI/360) * 90.00 - 2.83 * 1.41 / 2 =   1.15"}},
      {"quarter circle inward", PolyOf({{{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}}}), {{3, 4, -kHalfPi}}, 4 - kPi / 4,
       {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t r = AddRoom(c.poly, c.arcs);
    // A fresh sheet for each case keeps the earlier rooms' lines out of Formulas; the current
    // sheet is cleared first so that it does not name a disposed one.
    SetCurAreaCalcSheet(nullptr);
    DisposeAreaCalcSheet(&sheet_);
    sheet_ = NewAreaCalcSheet();
    SetCurAreaCalcSheet(sheet_);
    // Rounded pieces only come near the exact area: the outward quarter circle gives 2.00 + 1.15 =
    // 3.15 against 3.1416, inside the one percent allowed.
    EXPECT_NEAR(Calc(r, false), c.area, 0.01 * c.area);
    const auto f = Formulas();
    ASSERT_GE(f.size(), 2u);
    for (size_t i = 0; i < c.heads.size() && i + 1 < f.size(); ++i) {
      EXPECT_TRUE(StartsWith(f[i], c.heads[i])) << f[i];
    }
    if (std::string(c.what) == "quarter circle inward") {
      // Two slivers between the tangents and the arc, of 60 and 30 degrees, after the pieces.
      ASSERT_GE(f.size(), 3u);
      // Counted from the end, because the total is last and the two slivers stand just before it;
      // 60 + 30 covers the 90-degree arc.
      EXPECT_NE(f[f.size() - 3].find("(PI/360) * 60.00 ="), std::string::npos) << f[f.size() - 3];
      EXPECT_NE(f[f.size() - 2].find("(PI/360) * 30.00 ="), std::string::npos) << f[f.size() - 2];
    }
  }
}

TEST_F(AreaCalc, RoomsWithHolesSlantsAndBaysAddUp) {
  struct Case {
    const char* what;
    shapes::Poly poly;
    std::vector<PolyArc> arcs;
    // By hand: 36 - 1 for the column, 20 - 0.5 for the cut corner, and 12 plus a half circle of
    // radius 1 over the edge from (3, 3) to (1, 3).
    double area;
  } cases[] = {
      {"column in the room", PolyOf({{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{2, 2}, {2, 3}, {3, 3}, {3, 2}}}), {}, 35},
      {"cut corner", PolyOf({{{0, 0}, {5, 0}, {5, 3}, {4, 4}, {0, 4}}}), {}, 19.5},
      {"half-round bay", PolyOf({{{0, 0}, {4, 0}, {4, 3}, {3, 3}, {1, 3}, {0, 3}}}), {{4, 5, kPi}}, 12 + kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t r = AddRoom(c.poly, c.arcs);
    const double quiet = Calc(r, true);
    EXPECT_NEAR(quiet, c.area, 0.01);
    EXPECT_DOUBLE_EQ(Calc(r, false), quiet) << "the sheet shows the quiet total";
    // Every room item is shown: the pieces added up.
    const auto all = Texts(false);
    EXPECT_EQ(Texts().size(), all.size());
  }
}

TEST_F(AreaCalc, PiecesThatDoNotAddUpLeaveTheOutlineTheFailureTextAndTheExactArea) {
  // Two holes that share neither a horizontal nor a vertical band: the cut misses them.
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {6, 0}, {6, 6}, {0, 6}},
                                   {{1, 1}, {1, 2}, {2, 2}, {2, 1}},
                                   {{4, 4}, {4, 5}, {5, 5}, {5, 4}}}));
  EXPECT_DOUBLE_EQ(Calc(r, false), 34.0);
  const auto f = Formulas();
  ASSERT_EQ(f.size(), 2u) << "the failure text and the total";
  EXPECT_NE(f[1].find(":   34.00"), std::string::npos) << f[1];
  const auto* lines = reinterpret_cast<const SheetLine*>(*sheet_->lineItems);
  int32_t shown = 0;
  // Hidden lines stay in the list with a flag of 0, so the sum counts the shown ones: three
  // squares of four sides.
  for (int32_t i = 0; i < sheet_->nLines; ++i) shown += lines[i].shown;
  EXPECT_EQ(shown, 12) << "the outline and the two holes";
  EXPECT_EQ(SheetBreakCount(), 1) << "one band end for the room";
}

// A list of sheet items that cannot grow: the room is reported as failed (the failure text, the net
// area as its total), not written with pieces missing.
TEST_F(AreaCalc, ARoomWhoseItemsCannotAllBeAddedIsReportedAsFailed) {
  const int32_t r = AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}}));
  // The line list's first growth (from ten to twenty 48-byte entries) fails.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size requested) {
    return call == tb::MemCall::kSetHandleSize && requested == 20 * static_cast<tb::Size>(sizeof(SheetLine))
               ? tb::MemFault::kFail
               : tb::MemFault::kNone;
  });
  const double total = Calc(r, false);
  // Removed at once, so that neither the checks nor the second run below meets the fault.
  tb::SetMemFaultHook(nullptr);
  EXPECT_DOUBLE_EQ(total, 12.0);
  const auto f = Formulas();
  ASSERT_EQ(f.size(), 2u) << "the failure text and the total";
  EXPECT_NE(f[1].find(":   12.00"), std::string::npos) << f[1];
  EXPECT_EQ(f[0].find("A :"), std::string::npos) << f[0];
  // The next room, with memory to spare again, is written whole.
  EXPECT_DOUBLE_EQ(Calc(r, false), 12.0);
  const auto again = Formulas();
  // The sheet still holds the failed run's two texts; A, B and the new total make five, so the
  // first formula is at index 2.
  ASSERT_EQ(again.size(), 5u);
  EXPECT_TRUE(StartsWith(again[2], "A : 4.00 * 2.00")) << again[2];
}

TEST_F(AreaCalc, LargeRoomsAreDrawnAtAHalvingScaleSmallOnesNeverEnlarged) {
  struct Case {
    // The scale doubles until the drawing fits: a width of 15 is halved to 7.5, while a height of
    // 41 would still be 10.25 at scale 4 and needs 8.
    double w, h, scale;
  } cases[] = {{4, 3, 1}, {10, 10, 1}, {15, 8, 2}, {30, 41, 8}};
  for (const Case& c : cases) {
    const int32_t r = AddRoom(PolyOf({{{0, 0}, {c.w, 0}, {c.w, c.h}, {0, c.h}}}));
    Calc(r, false);
    EXPECT_EQ(sheet_->drawScale, c.scale) << c.w << " x " << c.h;
  }
}

TEST_F(AreaCalc, RoomsAreCollectedInStoryAndNumberOrder) {
  const shapes::Poly sq = PolyOf({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  struct Case {
    std::vector<std::pair<int16_t, const char*>> rooms;  // story, number
    bool storyFirst;
    // Plain numbers compare by value, so 9 precedes 10, but 9a falls behind 10; {1, 0} means that
    // the room made second comes first.
    std::vector<size_t> order;                          // positions of the rooms above
  } cases[] = {
      {{{2, "1"}, {1, "1"}}, true, {1, 0}},
      {{{0, "10"}, {0, "9"}}, true, {1, 0}},
      {{{0, "9a"}, {0, "10"}}, false, {1, 0}},
      {{{0, "3"}, {0, "b"}, {0, "A"}}, false, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> made;
    for (const auto& [story, number] : c.rooms) made.push_back(AddRoom(sq, {}, story, true, "Room", number));
    std::vector<uint8_t> marks(static_cast<size_t>(made.back()) + 1, 0);
    for (int32_t r : made) marks[static_cast<size_t>(r)] = 1;
    std::vector<RoomSortItem> list;
    ASSERT_TRUE(CollectCalcRooms(marks.data(), static_cast<int32_t>(marks.size()), &list, c.storyFirst));
    ASSERT_EQ(list.size(), c.order.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].room, made[c.order[i]]) << c.rooms[0].second << " " << i;
    EXPECT_NEAR(Par(made[0], "ROOM_AREA"), 1.0, 1e-9) << "quantities renewed";
    for (int32_t r : made) Rec<Room>(kRoomType, r)->head.state = -1;
  }
}

TEST_F(AreaCalc, PieceLetters) {
  const struct {
    int32_t n;
    // Past Z two letters count on in base 26: 675 = 26 * 25 + 25 gives Y and Z, while 676 already
    // gets the star.
    const char* letter;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {675, "YZ"}, {676, "*"}};
  for (const auto& c : cases) {
    char text[4];
    PieceLetter(c.n, text);
    EXPECT_STREQ(text, c.letter) << c.n;
  }
}

TEST_F(AreaCalc, StandardOrientationIsCounterClockwiseOutlinesAndClockwiseHoles) {
  const Coord ccw[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 1}, {1, 1.5}, {1.5, 1.5}, {1, 1}};
  // Contour i takes the points from ends[i] up to but not including ends[i + 1]: 0 to 4 is the
  // closed outline, 5 to 8 the hole.
  const int32_t ends[] = {0, 5, 9};
  EXPECT_TRUE(IsStdContourOrient(0, ends, ccw, 0, nullptr, true));
  EXPECT_TRUE(IsStdContourOrient(1, ends, ccw, 0, nullptr, true)) << "a clockwise hole";
  const Coord cw[] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  const int32_t openEnds[] = {0, 4};
  EXPECT_FALSE(IsStdContourOrient(0, openEnds, cw, 0, nullptr, false));
  // A clockwise half-circle bulge outweighs the straight side's turn the other way.
  const Coord two[] = {{0, 0}, {2, 0}, {0, 0}};
  const int32_t twoEnds[] = {0, 3};
  // The straight path goes out and back and encloses nothing, so the sign of the arc alone decides
  // the orientation.
  const PolyArc up{2, 3, kPi}, down{2, 3, -kPi};
  EXPECT_TRUE(IsStdContourOrient(0, twoEnds, two, 1, &up, true));
  EXPECT_FALSE(IsStdContourOrient(0, twoEnds, two, 1, &down, true));
}

}  // namespace

}  // namespace area_calc_test
