// The List Manager: cells as bytes with their limits, rows and columns, clicks and selection rules,
// scrolling, registered and built-in list definitions (pixels checked).
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "quickdraw_test_fixture.h"

namespace lists_test {

namespace {

using namespace qdtest;

// Drives lists through two fixtures and reads the outcome back from the list record, from the cell
// text and from drawn pixels. Lists draws into an offscreen world and aims clicks at cell
// rectangles; ListBars needs a real window, because its scroll bar is a control and thumb drags
// follow scripted mouse moves. Both run on virtual ticks, so double-click timing depends on the
// test alone. Cells are written column first through this helper, though the record stores the row
// first. Each fixture disposes of the lists it still holds, so a test that disposes of one itself
// must first make the fixture forget it.
tb::Cell C(int h, int v) { return tb::Cell{static_cast<int16_t>(v), static_cast<int16_t>(h)}; }

// The length goes in as the room in the buffer and comes back as the bytes copied, so zero bytes
// inside a cell survive and a cell outside the bounds gives an empty string.
std::string CellText(tb::ListHandle l, tb::Cell c) {
  char buf[400];
  int16_t len = sizeof(buf);
  tb::LGetCell(buf, &len, c, l);
  return std::string(buf, static_cast<size_t>(len));
}

void Put(tb::ListHandle l, tb::Cell c, const std::string& s) {
  tb::LSetCell(s.data(), static_cast<int16_t>(s.size()), c, l);
}

// The search starts at the given cell and includes it, so the loop must step past each hit or it
// would find the same cell forever. Stepping to column 0 of the next row reports a row once, even
// with several selected columns.
std::vector<int> SelectedRowsOf(tb::ListHandle l) {
  std::vector<int> rows;
  tb::Cell c{0, 0};
  while (tb::LGetSelect(true, &c, l)) {
    rows.push_back(c.v);
    c.v = static_cast<int16_t>(c.v + 1);
    c.h = 0;
  }
  return rows;
}

// Tests on an offscreen world, where pixels can be counted without a window.
class Lists : public QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    MakeWorld(32, R(0, 0, 320, 240));
    Clear();
    tb::TextFont(tb::applFont);
    tb::TextSize(12);
    tb::SetVirtualTicks(true, 1000);
  }
  void TearDown() override {
    // The lists go before the base class tears down the world they draw in.
    for (tb::ListHandle l : lists_) tb::LDispose(l);
    lists_.clear();
    tb::SetVirtualTicks(false);
    QuickDrawTest::TearDown();
  }
  // The default view is 200 pixels wide and 96 high, which shows six rows of 16 pixels. The cell
  // width of 0 asks for the list's default, and the last four flags mean drawing on, no grow box,
  // no horizontal bar, a vertical bar.
  tb::ListHandle New(int rows, int cols, int16_t def, int16_t cellHeight = 16, tb::Rect view = R(10, 10, 210, 106)) {
    const tb::Rect bounds{0, 0, static_cast<int16_t>(rows), static_cast<int16_t>(cols)};
    const tb::Point size{cellHeight, 0};
    tb::ListHandle l = tb::lnew(&view, &bounds, &size, def, world_, true, false, false, true);
    EXPECT_NE(l, nullptr);
    lists_.push_back(l);
    return l;
  }
  // The middle of a cell's rectangle.
  tb::Point Middle(tb::ListHandle l, tb::Cell c) {
    tb::Rect r;
    tb::LRect(&r, c, l);
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }
  // Counts ink in a half-open rectangle: right and bottom are excluded, so neighbouring areas can
  // share an edge without counting a pixel twice.
  int InkIn(int left, int top, int right, int bottom) {
    int n = 0;
    for (int v = top; v < bottom; ++v) {
      for (int h = left; h < right; ++h) n += IsInk(h, v) ? 1 : 0;
    }
    return n;
  }
  std::vector<tb::ListHandle> lists_;
};

TEST_F(Lists, CellsHoldBytesWithinTheirLimits) {
  tb::ListHandle l = New(3, 2, 0);
  // The explicit length 3 keeps the zero byte; building the string from the literal alone would
  // stop at "a".
  Put(l, C(0, 0), std::string("a\0b", 3));
  Put(l, C(1, 2), "last");
  EXPECT_EQ(CellText(l, C(0, 0)), std::string("a\0b", 3));
  tb::LAddToCell("++", 2, C(0, 0), l);
  EXPECT_EQ(CellText(l, C(0, 0)), std::string("a\0b++", 5));
  char small[2];
  int16_t len = 2;
  tb::LGetCell(small, &len, C(1, 2), l);
  EXPECT_EQ(len, 2) << "no more than the room given";
  EXPECT_EQ(std::string(small, 2), "la");

  // Refused, and nothing changes: a cell outside the bounds, a negative length, data past 32767.
  Put(l, C(2, 0), "x");
  Put(l, C(0, 3), "x");
  Put(l, C(-1, 0), "x");
  tb::LSetCell("x", -1, C(0, 1), l);
  // The two filled cells hold 5 and 4 bytes, so this one brings the total to exactly 32767. After
  // that even a single byte more must be refused, whether it is set in an empty cell or appended
  // to a full one.
  std::string big(32767 - 9, 'q');
  Put(l, C(1, 1), big);
  EXPECT_EQ(tb::GetHandleSize((*l)->cells), 32767);
  Put(l, C(0, 1), "z");
  tb::LAddToCell("z", 1, C(1, 1), l);
  EXPECT_EQ(tb::GetHandleSize((*l)->cells), 32767);
  EXPECT_EQ(CellText(l, C(0, 1)), "");
  EXPECT_EQ(CellText(l, C(1, 2)), "last");
  len = 10;
  tb::LGetCell(small, &len, C(5, 5), l);
  EXPECT_EQ(len, 0);
  tb::LClrCell(C(1, 1), l);
  // Clearing gives the bytes back: only the 5 and 4 of the other two cells remain.
  EXPECT_EQ(tb::GetHandleSize((*l)->cells), 9);
}

TEST_F(Lists, RowsAndColumnsMoveCellsAndSelection) {
  tb::ListHandle l = New(3, 1, 0);
  for (int r = 0; r < 3; ++r) Put(l, C(0, r), "row" + std::to_string(r));
  tb::LSetSelect(true, C(0, 2), l);
  // Two rows go in before row 1 and the number of the first new row comes back. Old rows 1 and 2
  // become 3 and 4, and the selection moves with its row from 2 to 4.
  EXPECT_EQ(tb::LAddRow(2, 1, l), 1);
  EXPECT_EQ((*l)->dataBounds.bottom, 5);
  EXPECT_EQ(CellText(l, C(0, 0)), "row0");
  EXPECT_EQ(CellText(l, C(0, 1)), "");
  EXPECT_EQ(CellText(l, C(0, 3)), "row1");
  EXPECT_EQ(CellText(l, C(0, 4)), "row2");
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{4}));
  EXPECT_EQ(tb::LAddRow(1, 99, l), 5) << "rows past the end are added at the end";
  // The count comes first, then the row: rows 1 and 2 go, the six rows become four, and the
  // selected row moves from 4 to 2.
  tb::LDelRow(2, 1, l);
  EXPECT_EQ((*l)->dataBounds.bottom, 4);
  EXPECT_EQ(CellText(l, C(0, 1)), "row1");
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{2}));
  tb::LAddColumn(1, 0, l);
  EXPECT_EQ(CellText(l, C(1, 1)), "row1");
  EXPECT_EQ(CellText(l, C(0, 1)), "");
  tb::LDelColumn(1, 0, l);
  EXPECT_EQ(CellText(l, C(0, 2)), "row2");
  // A count of 0 deletes every row, along with all the cell data.
  tb::LDelRow(0, 0, l);
  EXPECT_EQ((*l)->dataBounds.bottom, 0);
  EXPECT_EQ(tb::GetHandleSize((*l)->cells), 0);
  EXPECT_EQ(tb::LAddRow(0, 0, l), -1);
  // With one column, 32767 rows are exactly the cell limit, so the next single row fails with -1.
  EXPECT_EQ(tb::LAddRow(32767, 0, l), 0);
  EXPECT_EQ(tb::LAddRow(1, 0, l), -1) << "more than 32767 cells are refused";
}

TEST_F(Lists, ClicksSelectByTheRules) {
  tb::ListHandle l = New(3, 1, 0);
  // A double click on the second row.
  EXPECT_FALSE(tb::LClick(Middle(l, C(0, 1)), 0, l));
  tb::AdvanceTicks(5);
  const tb::Point p = Middle(l, C(0, 1));
  // The same click through the entry that takes the point by address; five ticks after the first
  // it counts as a double click.
  EXPECT_TRUE(tb::lclick(&p, 0, l));
  tb::Cell c{0, 0};
  ASSERT_TRUE(tb::LGetSelect(true, &c, l));
  EXPECT_EQ(c.h, 0);
  EXPECT_EQ(c.v, 1);
  EXPECT_EQ(tb::LLastClick(l).v, 1);
  // Too slow, or on another cell: not a double click.
  tb::AdvanceTicks(100);
  EXPECT_FALSE(tb::LClick(Middle(l, C(0, 1)), 0, l));
  tb::AdvanceTicks(5);
  // Soon enough this time, but the previous click was on row 1.
  EXPECT_FALSE(tb::LClick(Middle(l, C(0, 2)), 0, l));

  // Shift extends, command toggles.
  tb::AdvanceTicks(100);
  tb::LClick(Middle(l, C(0, 0)), 0, l);
  // The range runs from row 0, selected by the plain click just before, to row 2 and takes in row
  // 1 between them.
  tb::LClick(Middle(l, C(0, 2)), tb::shiftKey, l);
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{0, 1, 2}));
  tb::LClick(Middle(l, C(0, 1)), tb::cmdKey, l);
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{0, 2}));
  // One row only: the modifiers change nothing.
  (*l)->selFlags = tb::lOnlyOne;
  tb::LClick(Middle(l, C(0, 0)), 0, l);
  tb::LClick(Middle(l, C(0, 2)), tb::shiftKey, l);
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{2}));
  // Where command would otherwise add row 1 to the selection, it now replaces row 2.
  tb::LClick(Middle(l, C(0, 1)), tb::cmdKey, l);
  EXPECT_EQ(SelectedRowsOf(l), (std::vector<int>{1}));
  // Below the last row: nothing selected.
  tb::LClick(tb::Point{100, 50}, 0, l);
  // Three rows of 16 pixels end at 10 + 48 = 58, so a click at height 100 is inside the view but
  // on no cell.
  EXPECT_TRUE(SelectedRowsOf(l).empty());
}

TEST_F(Lists, AutoScrollBringsTheSelectionIntoView) {
  tb::ListHandle l = New(50, 1, 0);  // 96 pixels of 16-pixel rows: six rows shown
  EXPECT_EQ((*l)->visible.top, 0);
  EXPECT_EQ((*l)->visible.bottom, 6);
  tb::LSetSelect(true, C(0, 39), l);
  tb::LAutoScroll(l);
  EXPECT_LE((*l)->visible.top, 39);
  // The bottom of the visible range is exclusive, so row 39 is shown only while top + 6 is greater
  // than 39.
  EXPECT_GT((*l)->visible.top + 6, 39);
  tb::Rect r;
  tb::LRect(&r, C(0, 39), l);
  EXPECT_GE(r.top, 10);
  EXPECT_LE(r.bottom, 106);
  tb::LScroll(0, 100, l);
  // The last full page of 50 rows starts at 50 - 6 = 44, and the scroll stops there instead of
  // moving by 100.
  EXPECT_EQ((*l)->visible.top, 44) << "not past the last row";
  tb::LScroll(0, -100, l);
  EXPECT_EQ((*l)->visible.top, 0);
  tb::LSize(200, 48, l);
  // 48 pixels hold three rows of 16, and the top is still 0.
  EXPECT_EQ((*l)->visible.bottom, 3);
}

// A list definition is a plain function with no room for test state, so its counts live here and
// each test must reset the ones it reads.
int gDraws = 0, gInits = 0, gCloses = 0, gHilites = 0;
std::vector<std::string> gDrawn;
// Stands in for a drawing definition: it counts messages and draws nothing. The cell's text
// arrives as an offset and length into the list's shared data, and is copied at once so the record
// does not depend on that block later.
void CountingDef(int16_t msg, tb::Boolean, tb::Rect*, tb::Cell, int16_t offset, int16_t len, tb::ListHandle l) {
  if (msg == tb::lInitMsg) ++gInits;
  if (msg == tb::lCloseMsg) ++gCloses;
  if (msg == tb::lHiliteMsg) ++gHilites;
  if (msg == tb::lDrawMsg) {
    ++gDraws;
    gDrawn.emplace_back(*(*l)->cells + offset, static_cast<size_t>(len));
  }
}

TEST_F(Lists, RegisteredDefinitionsDrawEachShownCellOnce) {
  tb::RegisterListDef(68, CountingDef);
  gDraws = gInits = gCloses = 0;
  tb::ListHandle l = New(10, 1, -68);  // the sign only says how rows are chosen
  EXPECT_EQ(gInits, 1);
  for (int r = 0; r < 10; ++r) Put(l, C(0, r), "cell" + std::to_string(r));
  // Reset after the cells are filled, so that only the draws of the update below count.
  gDraws = 0;
  gDrawn.clear();
  tb::LUpdate(nullptr, l);
  EXPECT_EQ(gDraws, 6) << "the six shown rows";
  EXPECT_EQ(gDrawn.front(), "cell0");
  EXPECT_EQ(gDrawn.back(), "cell5");
  // A selection change of a shown cell is a highlight message, of a hidden one nothing.
  gDraws = gHilites = 0;
  tb::LSetSelect(true, C(0, 2), l);
  tb::LSetSelect(true, C(0, 8), l);
  // Rows 0 to 5 are shown, so row 2 sends the message and row 8 does not.
  EXPECT_EQ(gHilites, 1);
  tb::LActivate(false, l);
  EXPECT_EQ(gHilites, 2) << "the shown selected cell loses its highlight";
  EXPECT_EQ(gDraws, 0);
  tb::LActivate(true, l);
  gDraws = 0;
  tb::LDoDraw(false, l);
  tb::LUpdate(nullptr, l);
  EXPECT_EQ(gDraws, 0);
  tb::LDoDraw(true, l);
  // Taken off the fixture's list first, or the teardown would dispose of it a second time.
  lists_.pop_back();
  tb::LDispose(l);
  EXPECT_EQ(gCloses, 1);
  // Removed only after the disposal, which still has to send the close message to this definition.
  tb::RegisterListDef(68, nullptr);

  // An unregistered number draws as definition 0.
  tb::ListHandle plain = New(1, 1, 0, 16, R(10, 10, 110, 26));
  // Same size and text as the first list but 30 pixels lower, so the two can be compared pixel by
  // pixel.
  tb::ListHandle other = New(1, 1, 61, 16, R(10, 40, 110, 56));
  Put(plain, C(0, 0), "Wall");
  Put(other, C(0, 0), "Wall");
  tb::LUpdate(nullptr, plain);
  tb::LUpdate(nullptr, other);
  int same = 0, ink = 0;
  for (int v = 0; v < 16; ++v) {
    for (int h = 10; h < 110; ++h) {
      same += IsInk(h, 10 + v) == IsInk(h, 40 + v) ? 1 : 0;
      ink += IsInk(h, 10 + v) ? 1 : 0;
    }
  }
  // All 16 x 100 pixels agree; the ink check after it keeps two blank lists from passing.
  EXPECT_EQ(same, 1600);
  EXPECT_GT(ink, 20);
}

TEST_F(Lists, ColumnsDefinitionDrawsAtTheGivenEdges) {
  // Two rows of 18 pixels: the data row covers heights 10 to 28 and the separator 28 to 46.
  tb::ListHandle l = New(2, 1, 3, 18, R(0, 10, 320, 46));
  // flags, type, name, description, value, then the edges of name, type, description and value.
  Put(l, C(0, 0), "10\t2\tWWW\tMMM\t123\t20\t70\t80\t110\t120\t200\t230\t300\t");
  Put(l, C(0, 1), "-1\t");
  tb::LUpdate(nullptr, l);
  const int top = 10, bottom = 28;
  EXPECT_GT(InkIn(22, top, 70, bottom), 10) << "the name";
  EXPECT_GT(InkIn(122, top, 200, bottom), 10) << "the description";
  EXPECT_GT(InkIn(232, top, 300, bottom), 10) << "the value";
  EXPECT_GT(InkIn(80, top, 110, bottom), 10) << "the type mark";
  // The name ends at 70 and the type starts at 80, as the cell's text says, so the gap must stay
  // blank. The same goes for 110 to 120 and 200 to 230.
  EXPECT_EQ(InkIn(70, top, 80, bottom), 0) << "between the name and the type";
  EXPECT_EQ(InkIn(110, top, 120, bottom), 0);
  EXPECT_EQ(InkIn(200, top, 230, bottom), 0);
  EXPECT_EQ(InkIn(300, top, 320, bottom), 0);
  EXPECT_GT(InkIn(0, top, 11, bottom), 0) << "a user row's grip";
  // A name too long for its column is cut at the column's right edge.
  Put(l, C(0, 0), "00\t2\tWWWWWWWWWWWWWWWWWWWW\t\t\t20\t70\t80\t110\t120\t200\t230\t300\t");
  EXPECT_GT(InkIn(60, top, 70, bottom), 0);
  // The long name reaches its right edge at 70 but must not spill into the gap.
  EXPECT_EQ(InkIn(70, top, 80, bottom), 0);
  EXPECT_EQ(InkIn(0, top, 20, bottom), 0) << "no grip on a fixed row";
  // The separator is one line across the row.
  EXPECT_GT(InkIn(0, 28, 320, 46), 200);
  // One line across 320 pixels gives at most 320 of ink; a second line would go well past the
  // limit.
  EXPECT_LT(InkIn(0, 28, 320, 46), 330);
}

TEST_F(Lists, ParameterDefinitionHidesCoveredValuesAndDrawsCheckBoxes) {
  tb::ListHandle l = New(3, 1, 4, 19, R(0, 10, 228, 67));
  // 0.64 of the width less 28: 0.64 x 200 = 128, the left edge of the value column.
  const int valueX = static_cast<int>(0.64 * (228 - 28));
  Put(l, C(0, 0), "Width\t120\t2C\tN");
  // Its third field is 1C where the other rows have 2C, and it is the row whose value must stay
  // blank.
  Put(l, C(0, 1), "Height\t340\t1C\tN");
  Put(l, C(0, 2), "Visible\t1\t2C\tB");
  tb::LUpdate(nullptr, l);
  EXPECT_GT(InkIn(0, 10, valueX - 4, 29), 10) << "a description";
  EXPECT_GT(InkIn(valueX, 10, 228, 29), 10) << "a value";
  EXPECT_GT(InkIn(0, 29, valueX - 4, 48), 10);
  EXPECT_EQ(InkIn(valueX, 29, 228, 48), 0) << "covered by its edit field";
  // The check box: its frame and its cross.
  EXPECT_GT(InkIn(valueX, 48, valueX + 12, 67), 30);
  // The B in the last field makes a box of the value, so no "1" is written beside it.
  EXPECT_EQ(InkIn(valueX + 14, 48, 228, 67), 0);
  // Selected rows are inverted.
  tb::LSetSelect(true, C(0, 0), l);
  // Text alone inks a small part of a row, so more than half of its 228 x 19 pixels means that it
  // was inverted.
  EXPECT_GT(InkIn(0, 10, 228, 29), 228 * 19 / 2);
}

TEST_F(Lists, SearchFindsCellsFromAPlaceOn) {
  tb::ListHandle l = New(4, 1, 0);
  Put(l, C(0, 0), "Door");
  Put(l, C(0, 1), "Wall");
  Put(l, C(0, 2), "Slab");
  Put(l, C(0, 3), "WALL");
  tb::Cell c{0, 0};
  ASSERT_TRUE(tb::LSearch("wall", 4, nullptr, &c, l));
  // The built-in comparison ignores case and wants the whole cell: "wall" finds "Wall" here and
  // "WALL" from row 2 on, while "wal" finds nothing.
  EXPECT_EQ(c.v, 1);
  c.v = 2;
  ASSERT_TRUE(tb::LSearch("wall", 4, nullptr, &c, l));
  EXPECT_EQ(c.v, 3);
  c.v = 0;
  EXPECT_FALSE(tb::LSearch("wal", 3, nullptr, &c, l));
  // The first argument is the text looked for and the second the cell's bytes; 0 means a match.
  // The length test comes first so that a short cell is not read past its end.
  auto prefix = [](const void* a, const void* b, int16_t aLen, int16_t bLen) -> int16_t {
    return (bLen >= aLen && std::memcmp(a, b, static_cast<size_t>(aLen)) == 0) ? 0 : 1;
  };
  c.v = 0;
  ASSERT_TRUE(tb::LSearch("Sl", 2, prefix, &c, l));
  EXPECT_EQ(c.v, 2);
}

}  // namespace

namespace {

// Lists in a window of the headless screen, with their scroll bars.
class ListBars : public ::testing::Test {
 protected:
  // The window's corner is at (40, 40) on the screen, so local and global points differ, which
  // matters for the scripted drag.
  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(400, 300));
    tb::InitGraf(nullptr);
    tb::InitWindows();
    tb::SetWatchdogLimit(1000);
    const tb::Rect bounds{40, 40, 260, 360};
    window_ = tb::NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\0"), tb::kTrue, tb::plainDBox,
                             tb::kFrontmost, tb::kFalse, 0);
    ASSERT_NE(window_, nullptr);
    tb::SetPort(window_);
    tb::TextFont(tb::applFont);
    tb::TextSize(12);
    tb::SetVirtualTicks(true, 1000);
  }
  void TearDown() override {
    // The list goes while its window still exists, since its scroll bar belongs to that window.
    if (list_ != nullptr) tb::LDispose(list_);
    tb::ResetWindowManager();
    tb::StopHeadless();
  }
  void MakeList(int rows) {
    const tb::Rect view{10, 10, 106, 200};  // six rows of 16 pixels
    const tb::Rect bounds{0, 0, static_cast<int16_t>(rows), 1};
    list_ = tb::LNew(&view, &bounds, tb::Point{16, 0}, 0, window_, true, false, false, true);
    ASSERT_NE(list_, nullptr);
    for (int r = 0; r < rows; ++r) {
      const std::string s = "row " + std::to_string(r);
      tb::LSetCell(s.data(), static_cast<int16_t>(s.size()), tb::Cell{static_cast<int16_t>(r), 0}, list_);
    }
  }
  // Gives a point in the window's own coordinates from the bar's present state. The thumb moves as
  // the list scrolls, so ask again after each scroll.
  tb::Point PartMiddle(int16_t part) {
    tb::Rect r{};
    EXPECT_TRUE(tb::GetControlPartRect((*list_)->vScroll, part, &r));
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }
  tb::WindowPtr window_ = nullptr;
  tb::ListHandle list_ = nullptr;
};

TEST_F(ListBars, TheBarShowsAndScrollsTheRows) {
  MakeList(50);
  tb::ControlHandle bar = (*list_)->vScroll;
  ASSERT_NE(bar, nullptr);
  // The bar starts at the view's right edge, outside the cells.
  EXPECT_EQ((*bar)->contrlRect.left, 200);
  EXPECT_EQ(tb::GetControlReference(bar), reinterpret_cast<intptr_t>(list_));
  // The highest value is the last possible top row: 50 rows less the 6 shown.
  EXPECT_EQ(tb::GetControlMaximum(bar), 44);
  tb::LSetSelect(true, tb::Cell{39, 0}, list_);
  tb::LAutoScroll(list_);
  EXPECT_EQ(tb::GetControlValue(bar), (*list_)->visible.top);

  tb::LScroll(0, -100, list_);
  EXPECT_FALSE(tb::LClick(PartMiddle(tb::inDownButton), 0, list_));
  EXPECT_EQ((*list_)->visible.top, 1) << "an arrow scrolls one row";
  tb::LClick(PartMiddle(tb::inPageDown), 0, list_);
  // A page is 6 - 1 = 5 rows, so the top goes from 1 to 6 and one row stays in sight.
  EXPECT_EQ((*list_)->visible.top, 6) << "a page is the rows shown less one";
  EXPECT_EQ(tb::GetControlValue(bar), 6);
  tb::LClick(PartMiddle(tb::inUpButton), 0, list_);
  EXPECT_EQ((*list_)->visible.top, 5);
  EXPECT_TRUE(SelectedRowsOf(list_) == std::vector<int>{39}) << "scrolling leaves the selection";

  // The thumb dragged to the bottom shows the last rows.
  const tb::Point thumb = PartMiddle(tb::inThumb);
  tb::Point global = thumb;
  tb::LocalToGlobal(&global);
  // The whole drag is scripted before the click, because tracking the thumb runs inside the click
  // until the button is released. The mouse calls take screen points, while the click itself takes
  // the local one.
  tb::SetMousePlace(global);
  tb::SetMouseButton(true);
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(global.v + 40), global.h});
  tb::ScriptMouseMove(tb::Point{static_cast<int16_t>(global.v + 200), global.h});
  tb::ScriptMouseUp();
  tb::LClick(thumb, 0, list_);
  // The last move, 200 pixels down, goes far beyond the 96-pixel bar, and the value stops at its
  // maximum.
  EXPECT_EQ((*list_)->visible.top, 44);
  EXPECT_EQ(tb::GetControlValue(bar), 44);
}

TEST_F(ListBars, ABarWithNothingToScrollIsInactiveAndGoesWithTheList) {
  MakeList(3);
  tb::ControlHandle bar = (*list_)->vScroll;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(tb::GetControlMaximum(bar), 0);
  // Three rows fit into the six places, so the maximum is 0 and the bar gets the inactive
  // highlight 255.
  EXPECT_EQ((*bar)->contrlHilite, 255);
  tb::LAddRow(10, 3, list_);
  // 3 + 10 = 13 rows with 6 shown leave 7 to scroll, and the bar becomes active again.
  EXPECT_EQ(tb::GetControlMaximum(bar), 7);
  EXPECT_EQ((*bar)->contrlHilite, 0);
  tb::LActivate(false, list_);
  EXPECT_EQ((*bar)->contrlHilite, 255);
  tb::LSize(190, 48, list_);
  EXPECT_EQ((*bar)->contrlRect.bottom, 10 + 48 + 1);
  // Only three rows fit into 48 pixels now, so the maximum rises to 13 - 3 = 10.
  EXPECT_EQ(tb::GetControlMaximum(bar), 10);
  tb::LDispose(list_);
  // Cleared so that the teardown does not dispose of the list again.
  list_ = nullptr;
  EXPECT_FALSE(tb::IsValidControl(bar));
}

}  // namespace

}  // namespace lists_test
