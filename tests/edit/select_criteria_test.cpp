// Selecting by criteria: text and elevation matching, the per-type criteria, the select loops with
// their story, layer and area filters, marquee selection with its operations, and find and select.
#include "edit/select_criteria.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "platform/backend/headless.h"
#include "tools/area_tests.h"
#include "database/window_services.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "shell/editor_hooks.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/selection_marks.h"
#include "tools/marquee_services.h"
#include "undo_redo_fixture.h"
#include "base/screen_mapping.h"

namespace select_criteria_test {

namespace {

// Every test starts from the base fixture's database plus a fresh screen mapping, since the
// marquee test overwrites that global. Tests work on shared state: they set fields of the criteria
// record, run a matcher or a select loop, then read the selection flags or the selection list.
class SelectCriteriaTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetScreenMapping();
  }
  void TearDown() override {
    // The flags go before the base teardown. Some tests end with the array still allocated and
    // others have already disposed of it, so this call has to cope with both.
    DisposeSelFlags();
    DbOpsFixture::TearDown();
  }
  // Returns the shared criteria record by reference, so a field set through it stays set for the
  // rest of the test. Tests switch on just the criteria they need and count on the others starting
  // off.
  static FindCriteriaRec& Crit() { return *FindCriteria(); }
  // A rectangle area with its corner points.
  struct Rect {
    AreaShape shape{};
    explicit Rect(Box b) {
      shape.kind = 1;
      shape.box = b;
      shape.count = 4;
      shape.points = NewHdl(64);
      // The corners are computed from the kind and box, so both must be filled in before this
      // call. The handle must have room for the four points copied into it.
      Coord c[4];
      GetAreaShapeCoords(c, &shape);
      std::memcpy(*shape.points, c, sizeof c);
    }
    // The object owns the points handle. Keep it as one local and pass &area.shape, because a copy
    // would dispose of the same handle again.
    ~Rect() { DisposeHdl(shape.points); }
  };
};

TEST_F(SelectCriteriaTest, TextMatchingModes) {
  // Mode 1 finds the pattern anywhere, 2 at the start, 3 at the end, and 4 needs the whole text. A
  // 16-character pattern against "door" would start at offset -12 in mode 3, so the length has to
  // be checked first. Mode 0 matches nothing here, although an element check treats it as
  // criterion off.
  struct Case {
    bool caseSensitive;
    int16_t mode;
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {false, 2, "DOO", "door 90", true},   // names fold case
      {true, 2, "DOO", "door 90", false},   // ids do not
      {false, 1, "OR 9", "door 90", true},
      {false, 3, "90", "door 90", true},
      {false, 3, "LONGER THAN TEXT", "door", false},
      {false, 2, "LONGER THAN TEXT", "door", false},
      {false, 4, "DOOR", "door", true},
      {false, 4, "DOO", "door", false},
      {false, 5, "DOOR", "door", false},
      {false, 0, "", "door", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchCritText(c.caseSensitive, c.mode, c.pattern, c.text), c.match)
        << c.mode << " '" << c.pattern << "' '" << c.text << "'";
  }
}

TEST_F(SelectCriteriaTest, ElevationComparisons) {
  // Comparison 1 is equal, 2 above and 3 below, with a tolerance between 0.00005 and 0.0002. The
  // bands do not overlap: 3.00005 counts as equal to 3 and so not as above, while 3.0002 is above
  // and no longer equal.
  Crit().elev = 3.0f;
  EXPECT_TRUE(MatchCritElev(1000.0));  // off
  Crit().elevOn = 1;
  Crit().elevCmp = 2;
  EXPECT_FALSE(MatchCritElev(3.00005));
  EXPECT_TRUE(MatchCritElev(3.0002));
  Crit().elevCmp = 1;
  EXPECT_TRUE(MatchCritElev(3.00005));
  EXPECT_FALSE(MatchCritElev(3.0002));
  Crit().elevCmp = 3;
  EXPECT_TRUE(MatchCritElev(2.9998));
  EXPECT_FALSE(MatchCritElev(2.99995));
  // An unknown comparison code lets every elevation through instead of rejecting it.
  Crit().elevCmp = 7;
  EXPECT_TRUE(MatchCritElev(-50.0));
}

TEST_F(SelectCriteriaTest, ColumnPenCriterionFollowsItsVeneer) {
  // The three candidate pens get different values, 1 in the state byte, 5 in the core and 9 in the
  // veneer, so each match shows which field was compared.
  Colu colu{};
  colu.head.state = 1;
  colu.coreFillPen = 5;
  colu.veneerFillPen = 9;
  Crit().penOn = 1;
  Crit().pen = 9;
  EXPECT_FALSE(ColuMeetsCrit(&colu));  // no veneer: 116 does not count
  Crit().pen = 5;
  EXPECT_TRUE(ColuMeetsCrit(&colu));
  Crit().pen = 1;
  EXPECT_TRUE(ColuMeetsCrit(&colu));  // the state byte
  // Any veneer thickness above zero brings the veneer pen into play; pen 9, refused above, now
  // matches.
  colu.veneerThick = 0.05;
  Crit().pen = 9;
  EXPECT_TRUE(ColuMeetsCrit(&colu));
  // A criterion the type does not have fails it.
  Crit().pen = 1;
  // Pen 1 matched on its own a moment ago, so the failure comes from the line type alone. Criteria
  // are combined with "and".
  Crit().lineTypeOn = 1;
  EXPECT_FALSE(ColuMeetsCrit(&colu));
}

TEST_F(SelectCriteriaTest, PenBytesCompareSignExtended) {
  Hatch hatch{};
  hatch.poly.pen = 200;  // -56 as a signed byte
  Crit().penOn = 1;
  // The stored byte 200 becomes 200 - 256 = -56 when widened with its sign, so the criterion has
  // to hold the negative number.
  Crit().pen = -56;
  EXPECT_TRUE(HatchMeetsCrit(&hatch));
  Crit().pen = 100;
  EXPECT_FALSE(HatchMeetsCrit(&hatch));
}

// The library the name criterion asks for part titles: part 7 is titled gTitle.
std::string gTitle;
// Clears the buffer before it can fail, so a caller that ignores the result still reads an empty
// text. The caller's buffer must hold 256 bytes. gTitle is read on each call, so a test can change
// the title after installing the hook.
bool TitleOfPart7(int32_t libInd, char* out) {
  out[0] = '\0';
  if (libInd != 7) return false;
  std::snprintf(out, 256, "%s", gTitle.c_str());
  return true;
}

TEST_F(SelectCriteriaTest, LibraryPartNamesFoldCaseButIdsDoNot) {
  // The hooks are global, so the saved set goes back at the end. The checks in between are
  // EXPECTs, which do not leave the test early; an ASSERT could skip the restore.
  const EditorHooks saved = GetEditorHooks();
  EditorHooks hooks = saved;
  hooks.libPartTitle = TitleOfPart7;
  SetEditorHooks(hooks);
  gTitle = "";
  Symb symb{};
  symb.head.state = 1;
  symb.libInd = 7;
  // Seven bytes are the six characters of "dooR-1" and the terminator.
  std::memcpy(symb.idText, "dooR-1", 7);
  std::strcpy(Crit().namePattern, "DOO");
  Crit().nameMode = 2;
  EXPECT_FALSE(LibElemMeetsCrit(&symb));  // an empty title: the default text
  std::strcpy(Crit().namePattern, "UNNAMED");
  EXPECT_TRUE(LibElemMeetsCrit(&symb));
  std::strcpy(Crit().namePattern, "DOO");
  gTitle = "door singl";
  EXPECT_TRUE(LibElemMeetsCrit(&symb));
  symb.libInd = 8;  // a part the library does not know: the default text
  EXPECT_FALSE(LibElemMeetsCrit(&symb));
  symb.libInd = 7;
  // Mode 0 switches the name criterion off, leaving the id to decide. "DOO" fails against "dooR-1"
  // because ids keep their case, and "doo" passes.
  Crit().nameMode = 0;
  std::strcpy(Crit().idPattern, "DOO");
  Crit().idMode = 2;
  EXPECT_FALSE(LibElemMeetsCrit(&symb));
  std::strcpy(Crit().idPattern, "doo");
  EXPECT_TRUE(LibElemMeetsCrit(&symb));
  SetEditorHooks(saved);
}

TEST_F(SelectCriteriaTest, ARoomWithoutANameMatchesNoNamePattern) {
  // A room without a parameter list has no name: a name criterion must not find the words of the
  // failed lookup in it.
  const int32_t room = AddRecord(kRoomType, 1);
  reinterpret_cast<Room*>(GetElemRec(kRoomType, room))->addPar = 0;
  for (const char* pattern : {"GET", "ADDPAR", "ROOM"}) {
    std::strcpy(Crit().namePattern, pattern);
    // The three substring modes all run, since leftover lookup text could match at the start, in
    // the middle or at the end.
    for (int16_t mode : {1, 2, 3}) {
      Crit().nameMode = mode;
      EXPECT_FALSE(RoomMeetsCrit(room)) << pattern << " mode " << mode;
    }
  }
  // With the name criterion off the same room passes, which proves that the name caused the
  // refusals above.
  Crit().nameMode = 0;
  EXPECT_TRUE(RoomMeetsCrit(room));
}

TEST_F(SelectCriteriaTest, SelectByCriteriaFiltersStoryLayerAndArea) {
  // Stories 0 to 2 exist. Each wall below breaks at most one filter, so a wrong flag points to the
  // rule that failed.
  MakeStories(0, 2);
  Rect area(Box{0, 0, 10, 10});
  int16_t hidden = AddLayer(kLayerHidden);
  int16_t locked = AddLayer(kLayerLocked);
  int32_t inside = AddWallAt({1, 1}, {5, 1});
  int32_t outside = AddWallAt({20, 20}, {30, 20});
  int32_t above = AddWallAt({1, 2}, {5, 2});
  GetWallRec(above)->story = 1;
  int32_t onHidden = AddWallAt({1, 3}, {5, 3});
  GetWallRec(onHidden)->layer = hidden;
  int32_t onLocked = AddWallAt({1, 4}, {5, 4});
  GetWallRec(onLocked)->layer = locked;
  int32_t line = AddLineAt({2, 2}, {3, 3});
  ASSERT_EQ(NewSelFlags(), 0);
  TypeSet kinds;
  PlanKindSet(&kinds);
  // The range 0 to 0 keeps the wall on story 1 out. The hidden layer is refused even without the
  // editable-only switch, while the locked one still counts.
  SelectByCriteria(&area.shape, kinds, 0, 0, false, false, 1);
  EXPECT_TRUE(Flagged(kWallType, inside));
  EXPECT_FALSE(Flagged(kWallType, outside));
  EXPECT_FALSE(Flagged(kWallType, above));
  EXPECT_FALSE(Flagged(kWallType, onHidden));
  EXPECT_TRUE(Flagged(kWallType, onLocked));
  EXPECT_TRUE(Flagged(kLineType, line));
  EXPECT_EQ(SelMarkers().constrChanged, 1);
  DisposeSelFlags();

  // Each pass needs a new array: operation 1 only sets flags, so the locked wall's flag from the
  // first pass would otherwise survive and fail the check below.
  ASSERT_EQ(NewSelFlags(), 0);
  SelectByCriteria(&area.shape, kinds, 0, 2, true, false, 1);  // all stories, editable only
  EXPECT_TRUE(Flagged(kWallType, above));
  EXPECT_FALSE(Flagged(kWallType, onLocked));
  DisposeSelFlags();

  // Only the kinds asked for.
  ASSERT_EQ(NewSelFlags(), 0);
  TypeSet linesOnly;
  // AddToTypeSet adds to what the set already holds, so it must be emptied first.
  EmptyTypeSet(&linesOnly);
  AddToTypeSet(&linesOnly, 25);
  SelectByCriteria(&area.shape, linesOnly, 0, 0, false, false, 1);
  EXPECT_FALSE(Flagged(kWallType, inside));
  EXPECT_TRUE(Flagged(kLineType, line));
}

TEST_F(SelectCriteriaTest, OperationsSetToggleAndClear) {
  Rect area(Box{0, 0, 10, 10});
  int32_t a = AddLineAt({1, 1}, {2, 2});
  int32_t b = AddLineAt({3, 3}, {4, 4});
  ASSERT_EQ(NewSelFlags(), 0);
  // One line starts flagged and the other clear, so operation 2 has to flip them in opposite
  // directions; plain setting or clearing would get one of them wrong.
  SetElemSelFlag(kLineType, a, true);
  SelLinesByCrit(kAreaModeInside, &area.shape, 1, 0, 0, false, 2);
  EXPECT_FALSE(Flagged(kLineType, a));
  EXPECT_TRUE(Flagged(kLineType, b));
  SelLinesByCrit(kAreaModeInside, &area.shape, 1, 0, 0, false, 3);
  EXPECT_FALSE(Flagged(kLineType, b));
  // The flag is already clear, so this shows that operation 4 neither sets nor toggles it.
  SelLinesByCrit(kAreaModeInside, &area.shape, 1, 0, 0, false, 4);
  EXPECT_FALSE(Flagged(kLineType, a));
  // Deleted records and a missing flag array are left alone.
  SetRecState(kLineType, a, -1);
  // Area mode 0 with no shape applies no area test, so just the deleted state of the first line
  // can keep it unflagged.
  SelLinesByCrit(0, nullptr, 1, 0, 0, false, 1);
  EXPECT_FALSE(Flagged(kLineType, a));
  EXPECT_TRUE(Flagged(kLineType, b));
  DisposeSelFlags();
  // With the flags disposed of, the loop must return without touching the array; reaching the end
  // of the test is the check.
  SelLinesByCrit(0, nullptr, 1, 0, 0, false, 1);
}

TEST_F(SelectCriteriaTest, NotesOfSelectedOwnersAreDropped) {
  Rect area(Box{0, 0, 10, 10});
  int32_t dim = AddElem(kLevDimType);
  int32_t note = AddElem(kNoteType);
  // Dimension and note both lie inside the rectangle and refer to each other. The note would
  // qualify by its position, but it is dropped because its owner is selected.
  R<LevDim>(kLevDimType, dim)->pt = {1, 1};
  R<LevDim>(kLevDimType, dim)->note1 = note;
  Note* n = R<Note>(kNoteType, note);
  n->pos = {2, 2};
  n->owner = dim;
  n->ownerKind = 1;
  ASSERT_EQ(NewSelFlags(), 0);
  TypeSet kinds;
  PlanKindSet(&kinds);
  SelectByCriteria(&area.shape, kinds, 0, 0, false, false, 1);
  EXPECT_TRUE(Flagged(kLevDimType, dim));
  EXPECT_FALSE(Flagged(kNoteType, note));
}

TEST_F(SelectCriteriaTest, MarqueeWithExtendModifierTogglesAndWithCommandAdds) {
  // One model unit per pixel, model y up: pixels (v 0..10) are y 0..-10.
  ScreenMapping() = ScreenMappingRec{1, 1, 0, 0};
  int32_t in1 = AddLineAt({1, -1}, {2, -2});
  int32_t in2 = AddLineAt({3, -3}, {4, -4});
  int32_t out = AddLineAt({50, -50}, {60, -60});
  ASSERT_EQ(AppendSelElem(kLineType, in1, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, out, 1), 0);
  // The rectangle dragged from (10, 10) up to (0, 0): corners in any order.
  auto drag = [] {
    tb::ScriptMouseMove(tb::Point{10, 10});
    tb::ScriptMouseDown();
    tb::ScriptMouseMove(tb::Point{5, 5});
    tb::ScriptMouseMove(tb::Point{0, 0});
    tb::ScriptMouseUp();
    tb::EventRecord e{};
    tb::GetNextEvent(tb::mDownMask, &e);  // the press, as the event loop takes it
    return SelectInMarquee(tb::Point{10, 10});
  };
  // The modifier toggles: the first line drops out, the second comes in and the one outside the
  // rectangle keeps its place, which leaves two.
  ExtendSelModifier() = 1;
  EXPECT_EQ(drag(), 0);
  auto sel = SelPairs();
  EXPECT_EQ(sel.size(), 2u);
  // Reads the selection anew on each call, unlike the snapshot in sel. Comparing the index without
  // the type is enough because every element here is a line.
  auto has = [&](int32_t ind) {
    for (auto& p : SelPairs()) {
      if (p.second == ind) return true;
    }
    return false;
  };
  EXPECT_FALSE(has(in1));
  EXPECT_TRUE(has(in2));
  EXPECT_TRUE(has(out));
  // The command key turns the toggle into an add, so the second line stays selected although it is
  // hit again, and the total becomes three.
  CommandKeyHeld() = 1;
  EXPECT_EQ(drag(), 0);
  EXPECT_TRUE(has(in1));
  EXPECT_TRUE(has(in2));
  EXPECT_TRUE(has(out));
  // Without the modifier the rectangle makes a new selection.
  ExtendSelModifier() = 0;
  EXPECT_EQ(drag(), 0);
  EXPECT_FALSE(has(out));
  EXPECT_EQ(SelPairs().size(), 2u);
  // A release within 3 pixels of the press is a click: nothing changes.
  tb::ScriptMouseMove(tb::Point{10, 10});
  tb::ScriptMouseDown();
  // The move is 2 and 3 pixels from the press, just inside the limit. A click keeps the selection
  // even though no extend modifier is on.
  tb::ScriptMouseMove(tb::Point{12, 13});
  tb::ScriptMouseUp();
  tb::EventRecord e{};
  tb::GetNextEvent(tb::mDownMask, &e);
  EXPECT_EQ(SelectInMarquee(tb::Point{10, 10}), 0);
  EXPECT_EQ(SelPairs().size(), 2u);
}

TEST_F(SelectCriteriaTest, FindAndSelectByPaletteCriteria) {
  int32_t red = AddLineAt({1, 1}, {2, 2});
  int32_t blue = AddLineAt({3, 3}, {4, 4});
  int32_t wall = AddWallAt({0, 0}, {1, 0});
  R<Line>(kLineType, red)->lineType = 4;
  R<Line>(kLineType, blue)->lineType = 2;
  Crit().op = 1;
  Crit().lineTypeOn = 1;
  Crit().lineType = 4;
  FindAndSelect(true);
  auto sel = SelPairs();
  // An ASSERT, because the next line reads the first entry.
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].second, red);
  // Deselect with the same criteria.
  Crit().op = 3;
  FindAndSelect(true);
  EXPECT_TRUE(SelPairs().empty());
  // Select All without the palette: every type, no criteria.
  FindAndSelect(false);
  EXPECT_EQ(SelPairs().size(), 3u);
  (void)wall;
  (void)blue;
}

TEST_F(SelectCriteriaTest, SelectAllInASectionWindowTakesVirtualSymbols) {
  BeginOtherDatabase(kSectionWinKind);
  MakeStories(0, 0);
  int32_t vs = AddElem(kVirtSyType);
  R<VirtSy>(kVirtSyType, vs)->vsTypeCode = kWallType;
  R<VirtSy>(kVirtSyType, vs)->kind = 5;
  int32_t line = AddElem(kLineType);
  FindAndSelect(false);
  auto sel = SelPairs();
  ASSERT_EQ(sel.size(), 2u);
  bool gotVs = false;
  // The selection list files a virtual symbol under its own selection kind, not under its element
  // type, so look for that kind.
  for (auto& p : sel) gotVs = gotVs || (p.first == kSelKindVirtSy && p.second == vs);
  EXPECT_TRUE(gotVs);
  (void)line;
  // The selection list and the story entries were made while the section database was current, so
  // they are released before switching back.
  ClearSelList();
  KillHandle(&CurStoryInfo().entries);
  EndOtherDatabase();
}

TEST_F(SelectCriteriaTest, FoundViewsFollowTheMarkers) {
  FoundViews().planState = 3;
  // Views 0 and 1 get the same state, so the difference in their update words comes from the
  // markers. View 2 is left out of state 2 to show that a marker alone is not enough.
  FoundViews().displayState[0] = 2;
  FoundViews().displayState[1] = 2;
  SelMarkers() = SelChangeMarkers{1, 0, 1};
  MarkFoundViews();
  EXPECT_EQ(FoundViews().planUpdate, 1);
  EXPECT_EQ(FoundViews().displayUpdate[0], 0);
  EXPECT_EQ(FoundViews().displayUpdate[1], 1);
  EXPECT_EQ(FoundViews().displayUpdate[2], 0);  // state word not 2
}

}  // namespace

}  // namespace select_criteria_test
