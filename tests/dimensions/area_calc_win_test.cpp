// The area calculation window's contents: the sheet turned into elements (hidden items left out,
// centred letters moved by half their size), the bands of the sheet, and the RTF save of three rooms
// through the listings' writer (one paragraph per room, dotted dividing lines, solid outline). A save
// whose writing fails or is broken off leaves the old file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/selection.h"
#include "database/stories.h"
#include "dimensions/area_calc.h"
#include "dimensions/area_calc_win.h"
#include "dimensions/room_fixture.h"
#include "geom/elem_record_fields.h"
#include "listing/list_state.h"
#include "platform/emulation/paths.h"
#include "support/alert_rig.h"
#include "support/cur_win_rig.h"
#include "support/test_output.h"

namespace area_calc_win_test {

namespace {

// Reads in binary so that carriage returns reach the checks unchanged; a file that cannot be
// opened gives an empty string.
std::string HostRead(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts occurrences that do not overlap by searching on behind each hit. The text sought must not
// be empty, or the search would stay at the same place for good.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Fills the current sheet with rooms and reads back the Word elements that SheetToElems makes of
// it. TearDown also resets the list hooks, which the derived fixture installs, so that they do not
// reach the next test.
class AreaCalcWin : public RoomFixture {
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
    ResetAreaCalcListHooks();
    RoomFixture::TearDown();
  }

  void Calc(int32_t r) {
    const Room room = RoomCopy(r);
    CalcAreaSteps(&room, false);
  }

  // A 4 x 3 rectangle, an L of two pieces and a 2 x 2 square, one below the other on the sheet.
  void CalcThreeRooms() {
    // The name is split after \xFC because the c that follows is a hex digit and would be taken
    // into the escape.
    Calc(AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 3}, {0, 3}}}), {}, 0, true, "K\xFC" "che", "1"));
    Calc(AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}}), {}, 0, true, "Bad {2} \\x", "2"));
    Calc(AddRoom(PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}), {}, 0, true, "Hall", "3"));
  }

  std::vector<std::string> WordTexts() const {
    std::vector<std::string> out;
    // Records are numbered from 1 up to the count; those with a state of 0 or less are skipped as
    // not live.
    for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
      Word w;
      std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
      if (w.head.state <= 0) continue;
      const char* t = GetTextMemoStr(w.text);
      // The text is taken by its stored length and does not rely on a terminator; a missing one
      // becomes an empty string, so the number of words stays right.
      out.emplace_back(t != nullptr ? std::string(t, static_cast<size_t>(GetTextMemoLength(w.text))) : "");
    }
    return out;
  }

  AreaCalcSheet* sheet_ = nullptr;
};

TEST_F(AreaCalcWin, ShownItemsBecomeElementsAndCentredLettersMoveByHalfTheirSize) {
  Calc(AddRoom(PolyOf({{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}})));
  // Elements are appended, so the records above these counts are the ones made from the sheet.
  const int32_t linesBefore = GetElemCount(kLineType, nullptr, false);
  const int32_t wordsBefore = GetElemCount(kWordType, nullptr, false);
  int32_t shownLines = 0, shownTexts = 0;
  const auto* lines = reinterpret_cast<const SheetLine*>(*sheet_->lineItems);
  for (int32_t i = 0; i < sheet_->nLines; ++i) shownLines += lines[i].shown != 0 ? 1 : 0;
  const auto* texts = reinterpret_cast<const SheetText*>(*sheet_->textItems);
  Coord letterAt{};
  for (int32_t i = 0; i < sheet_->nTexts; ++i) {
    shownTexts += texts[i].shown != 0 ? 1 : 0;
    // Remembers where the sheet centres the piece letter A, to be compared with the place of the
    // element made from it.
    if (texts[i].anchor == 1 && std::strcmp(*sheet_->chars + texts[i].textOffs, "A") == 0) letterAt = texts[i].pos;
  }
  SheetToElems(sheet_);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false) - linesBefore, shownLines);
  EXPECT_EQ(GetElemCount(kWordType, nullptr, false) - wordsBefore, shownTexts);
  bool dotted = false, solid = false;
  for (int32_t i = linesBefore + 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    EXPECT_EQ(l.head.state, l.lineType) << "pen and line type carry the same style";
    // On these lines state 4 is the dotted style and 1 the solid one; the L must give both.
    dotted = dotted || l.head.state == 4;
    solid = solid || l.head.state == 1;
  }
  EXPECT_TRUE(dotted && solid) << "the L's dividing line and its outline";
  const auto words = WordTexts();
  EXPECT_NE(std::find(words.begin(), words.end(), "B"), words.end());
  for (int32_t i = wordsBefore + 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (std::string(GetTextMemoStr(w.text), static_cast<size_t>(GetTextMemoLength(w.text))) != "A") continue;
    EXPECT_GT(w.blockWidth, 0.0);
    EXPECT_LT(w.anchor.x, letterAt.x) << "moved left by half its width";
    EXPECT_GT(w.anchor.y, letterAt.y) << "and up by half its line height";
  }
}

TEST_F(AreaCalcWin, EachRoomBlockIsOneBand) {
  CalcThreeRooms();
  ASSERT_EQ(SheetBreakCount(), 3);
  int32_t index = 0, bands = 0;
  double top = 0.0, bottom = 0.0, sum = 0.0;
  // NextSheetBand steps index itself and returns false after the last band; bands counts along to
  // find the matching break distance.
  while (NextSheetBand(&index, &top, &bottom)) {
    EXPECT_NEAR(top - bottom, SheetBreakDist(bands), 1e-12) << bands;
    // Sheet heights run downward from 0, so each top is minus the sum of the distances before it.
    EXPECT_NEAR(top, -sum, 1e-12) << "a band starts where the one before ended";
    sum += SheetBreakDist(bands);
    ++bands;
  }
  EXPECT_EQ(bands, 3);
  // bottom keeps the last band's lower edge, whose depth must equal the sheet's block cursor: the
  // bands cover all that was written.
  EXPECT_NEAR(-bottom, sheet_->blockCursor, 1e-9);
}

// The listing state of the calculation: a result made from a selection is out of date once the
// selection differs, or without its window; the criteria mark the selected rooms of the current
// story, or the rooms of a story range clamped to the stories there are.
TEST_F(AreaCalcWin, TheListingStateFollowsTheSelectionAndMarksTheChosenRooms) {
  const shapes::Poly square = PolyOf({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
  // Two rooms on story 0 and one on story 1; a and up are selected, so by selection only a counts
  // while story 0 is current.
  const int32_t a = AddRoom(square, {}, 0), b = AddRoom(square, {}, 0), up = AddRoom(square, {}, 1);
  CurStoryInfo().first = 0;
  CurStoryInfo().last = 1;
  CurStoryInfo().current = 0;
  ClearSelList();
  ASSERT_EQ(AppendSelElem(kRoomType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kRoomType, up, 1), 0);
  CurWinRig win;
  EXPECT_TRUE(IsListWinOutdated(23)) << "no window";
  win.Use(23, false);
  RememberListState(23, 0);
  EXPECT_FALSE(IsListWinOutdated(23));
  EXPECT_TRUE(IsListWinOutdated(37)) << "the listings keep no state yet";

  // One more than the number of records, since marks are indexed from 1 and entry 0 stays unused.
  const int32_t count = GetElemCount(kRoomType, nullptr, false) + 1;
  struct Case {
    const char* what;
    int16_t mode, first, last;
    // The last case asks for stories 1 to 9; with story 1 the highest, the range shrinks to 1 and
    // leaves just up.
    std::vector<int32_t> marked;
  } const cases[] = {
      {"selection: the current story's selected rooms", kListBySelection, 0, 0, {a}},
      {"stories 0 to 1", kListByStories, 0, 1, {a, b, up}},
      {"stories clamped", kListByStories, 1, 9, {up}},
  };
  for (const Case& c : cases) {
    AreaCalcListSets().mode = c.mode;
    AreaCalcListSets().firstStory = c.first;
    AreaCalcListSets().lastStory = c.last;
    std::vector<uint8_t> marks(static_cast<size_t>(count), 0);
    ASSERT_TRUE(MarkListedElems(23, -1, marks.data(), count)) << c.what;
    std::vector<int32_t> got;
    for (int32_t i = 1; i < count; ++i) {
      if (marks[static_cast<size_t>(i)] != 0) got.push_back(i);
    }
    EXPECT_EQ(got, c.marked) << c.what;
  }
  AreaCalcListSets() = AreaCalcListSettings{};
  std::vector<uint8_t> marks(static_cast<size_t>(count), 0);
  EXPECT_FALSE(MarkListedElems(38, -1, marks.data(), count));

  ASSERT_EQ(AppendSelElem(kRoomType, b, 1), 0);
  EXPECT_TRUE(IsListWinOutdated(23)) << "the selection changed";
  RememberListState(23, 0);
  EXPECT_FALSE(IsListWinOutdated(23));

  // With chosen room categories only their rooms are marked, in every mode; choosing other
  // categories puts the result out of date.
  const int16_t own = elemfields::Read<int16_t>(GetRoomRec(a), elemfields::kRoomCategory);
  // Room b gets a category one above that of a, and the filter names it alone.
  elemfields::Write<int16_t>(GetRoomRec(b), elemfields::kRoomCategory, static_cast<int16_t>(own + 1));
  AreaCalcListSets().allCategories = false;
  AreaCalcListSets().categories = {static_cast<int16_t>(own + 1)};
  EXPECT_TRUE(IsListWinOutdated(23)) << "the categories changed";
  struct CatCase {
    int16_t mode;
    // By stories all three rooms are in range, and by selection a and b are; the category leaves b
    // alone in both.
    std::vector<int32_t> marked;
  } const catCases[] = {{kListByStories, {b}}, {kListBySelection, {b}}};
  for (const CatCase& c : catCases) {
    AreaCalcListSets().mode = c.mode;
    AreaCalcListSets().firstStory = 0;
    AreaCalcListSets().lastStory = 1;
    std::vector<uint8_t> catMarks(static_cast<size_t>(count), 0);
    ASSERT_TRUE(MarkListedElems(23, -1, catMarks.data(), count)) << c.mode;
    std::vector<int32_t> got;
    for (int32_t i = 1; i < count; ++i) {
      if (catMarks[static_cast<size_t>(i)] != 0) got.push_back(i);
    }
    EXPECT_EQ(got, c.marked) << c.mode;
  }
  AreaCalcListSets() = AreaCalcListSettings{};
  // Takes the reset settings as the remembered state, so that the missing window is the only
  // reason left for the result to be out of date.
  RememberListState(23, 0);
  win.Drop();
  EXPECT_TRUE(IsListWinOutdated(23)) << "the window went";
  ClearSelList();
}

// Prepares all that a save needs: a private output folder with its directory reference, the list
// hooks, a current window of kind 23 and three rooms already turned into elements. TearDown undoes
// it before the base fixture disposes the sheet.
class AreaCalcRtf : public AreaCalcWin {
 protected:
  void SetUp() override {
    AreaCalcWin::SetUp();
    StartAlertRig();
    ClearShownAlerts();
    folder_ = TestOutputPath("area-calc-rtf-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // File references may already be set up; only a fixture that set them up disposes them in
    // TearDown.
    if (GetDirRefRec(kSysDirRef) == nullptr) {
      ASSERT_EQ(InitFileRefs(), 0);
      ownsFileRefs_ = true;
    }
    // SaveAreaCalcRTF takes a file name and a directory reference, so the host folder is first
    // turned into a Windows path and then into a reference.
    ASSERT_EQ(PathToRef(emu::HostPathToWin(folder_).c_str(), true, &dirRef_), 0);
    InstallAreaCalcListHooks();
    win_.Use(23, false);
    CalcThreeRooms();
    SheetToElems(sheet_);
  }
  void TearDown() override {
    win_.Drop();
    if (dirRef_ != 0) FreeDirRef(dirRef_);
    if (ownsFileRefs_) DisposeFileRefs();
    std::filesystem::remove_all(folder_);
    StopAlertRig();
    AreaCalcWin::TearDown();
  }
  std::string Path() const { return folder_ + "/calc.rtf"; }

  std::string folder_;
  int16_t dirRef_ = 0;
  bool ownsFileRefs_ = false;
  CurWinRig win_;
};

TEST_F(AreaCalcRtf, ThreeRoomsGiveThreeParagraphsOfDrawingObjects) {
  ASSERT_TRUE(SaveAreaCalcRTF("calc.rtf", dirRef_));
  const std::string rtf = HostRead(Path());
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(Count(rtf, "\\par\r\n"), 3u);
  EXPECT_GE(Count(rtf, "\\dplinesolid"), 14u) << "the outlines: 4 + 6 + 4 edges";
  EXPECT_GE(Count(rtf, "\\dplinedot"), 1u) << "the L's dividing line";
  // The byte FC of the room name must be written as an RTF hex escape, and braces and backslashes
  // with a backslash before them.
  EXPECT_NE(rtf.find("K\\'fcche"), std::string::npos);
  EXPECT_NE(rtf.find("Bad \\{2\\} \\\\x"), std::string::npos);
  EXPECT_NE(rtf.find("A : 4.00 * 3.00      =   12.00"), std::string::npos);
  EXPECT_TRUE(ShownAlerts().empty());
  // Saving again replaces the file.
  std::ofstream(Path()) << "old";
  ASSERT_TRUE(SaveAreaCalcRTF("calc.rtf", dirRef_));
  EXPECT_EQ(HostRead(Path()), rtf);
}

// The writer reports an error, or a break stops it: the old file stays whole and no temporary file
// is left. The channel shows its write error itself, so the save adds no second alert.
TEST_F(AreaCalcRtf, AFailedSaveKeepsTheOldFile) {
  struct Case {
    const char* what;
    int16_t (*error)();
    bool (*broken)();
    size_t alerts;
  } const cases[] = {
      {"write error", [] { return static_cast<int16_t>(-34); }, [] { return false; }, 0},
      {"user break", [] { return static_cast<int16_t>(0); }, [] { return true; }, 0},
  };
  for (const Case& c : cases) {
    // Restores the full set of hooks, then replaces the two under test: one case fails by its
    // error code, the other by its break flag.
    InstallAreaCalcListHooks();
    GetAreaCalcListHooks().listWriteError = c.error;
    GetAreaCalcListHooks().listOutputBroken = c.broken;
    std::ofstream(Path()) << "old";
    ClearShownAlerts();
    EXPECT_FALSE(SaveAreaCalcRTF("calc.rtf", dirRef_)) << c.what;
    EXPECT_EQ(HostRead(Path()), "old") << c.what;
    EXPECT_EQ(ShownAlerts().size(), c.alerts) << c.what;
    size_t files = 0;
    // Just calc.rtf may remain, so a temporary file left behind would raise the count to 2.
    for (const auto& e : std::filesystem::directory_iterator(folder_)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << c.what << ": no temporary file is left";
  }
}

TEST_F(AreaCalcRtf, WithoutTheWindowOrTheWriterNothingIsWritten) {
  ResetAreaCalcListHooks();  // no writer: it cannot start
  EXPECT_FALSE(SaveAreaCalcRTF("calc.rtf", dirRef_));
  EXPECT_FALSE(std::filesystem::exists(Path()));
  InstallAreaCalcListHooks();
  // The writer is back but the window is gone, and either one missing must stop the save before a
  // file is made.
  win_.Drop();
  EXPECT_FALSE(SaveAreaCalcRTF("calc.rtf", dirRef_));
  EXPECT_FALSE(std::filesystem::exists(Path()));
  EXPECT_FALSE(SaveAreaCalcRTF("a name longer than thirty-one characters.rtf", dirRef_));
}

}  // namespace

}  // namespace area_calc_win_test
