// The element listing of a story: key file lookups with their fallbacks, the component sums (unit
// kinds, rounding, imperial factors, names without case, story quantities), the wall collection
// (groups by the switched-on criteria, the ID list, the blank-ID filter), the merge pass, the wall
// table and the component summary in the list window and in an exported file, skin volumes, and
// the small texts (summary quantities, indented descriptors).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "database/stories.h"
#include "geom/wall_geometry.h"
#include "listing/elem_props.h"
#include "listing/element_listing.h"
#include "listing/list_cells.h"
#include "listing/list_items.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "listing/list_val_arrays.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "support/database_fixture.h"
#include "support/test_output.h"
#include "walls/wall_outline.h"
#include "windows/crit_text.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/window_create.h"

namespace story_values_test {

namespace {

constexpr int16_t kListKind = 37;

tb::Handle TextHandle(const std::string& s) {
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
  return h;
}

std::string Descriptor(const ListItem& item) {
  return item.descriptors == nullptr ? "" : std::string(*item.descriptors, static_cast<size_t>(item.descSize));
}

class StoryValues : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetDrawTarget();
    SetScreenMapping(0.001, 0.001, 0.0, 0.0);
    folder_ = TestOutputPath("story-values-" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                             std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    savedTemp_ = TempFolder();
    SetTempFolder(TempFolderRec{vol_, dir_});
    savedSets_ = ListSets();
    savedUnits_ = GetWorkingUnits();
    UnitPrefs u = savedUnits_;
    u.lengthUnit = 1;
    u.lengthDecimals = 2;
    SetWorkingUnits(u);
    ResetListSettings();
    ASSERT_TRUE(NewListSource());
    CurStoryInfo().first = 0;
    CurStoryInfo().last = 0;
  }
  void TearDown() override {
    if (CurListRun() != nullptr) {
      DisposeListValArrays();
      EndListRun();
    }
    if (win_ != nullptr) CloseWin(win_);
    win_ = nullptr;
    ForgetCritFiles();
    DisposeListSource();
    ListSets() = savedSets_;
    SetWorkingUnits(savedUnits_);
    SetTempFolder(savedTemp_);
    FreeWallJunctions();
    ResetDrawTarget();
    ResetScreenMapping();
    std::filesystem::remove_all(folder_);
    DatabaseFixture::TearDown();
  }
  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    reinterpret_cast<::Node*>(GetElemRec(kNodeType, n))->pos = p;
    return n;
  }
  // A free-standing wall of pen 1 and fill 2.
  static int32_t WallAt(Coord b, Coord e, double height, const char* id = "") {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = Node(b);
    wall->endNode = Node(e);
    wall->thick = 0.3;
    wall->height = height;
    wall->fillInd = 2;
    wall->fillPen = 1;
    std::strncpy(wall->idText, id, sizeof wall->idText - 1);
    UpdWallDir(wall);
    return w;
  }
  // The walls' key file: a descriptor and one component per surface for pen 1 and fill 2.
  void ChooseKeyFile(const std::string& text) {
    const std::string path = folder_ + "/Wall Criteria";
    std::ofstream(path, std::ios::binary) << text;
    CritEditRec rec;
    const unsigned char name[] = "\x0DWall Criteria";
    ASSERT_EQ(ReadCritFile(&rec, 3, vol_, dir_, name, nullptr), 0);
    if (rec.text != nullptr) tb::DisposeHandle(rec.text);
  }
  void OpenListWin() {
    win_ = OpenWinOfKind("plan", "plan", kListKind, nullptr);
    ASSERT_NE(win_, nullptr);
  }
  std::string ListInWindow() {
    if (win_ == nullptr) OpenListWin();
    if (TextDocHandle doc = GetTextDoc(win_)) ClearTextDoc(doc);
    EXPECT_TRUE(BeginListRun(win_, 0, true));
    RunListing(false, kSourceStories, win_);
    EndListRun();
    tb::Handle h = GetTextHandle(win_);
    return h == nullptr ? "" : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  }
  std::string ListToFile() {
    const std::string name = std::string(1, 8) + "list.tsv";
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    tb::HDelete(vol_, dir_, p);
    tb::HCreate(vol_, dir_, p, tb::FourCC("XCEL"), tb::FourCC("TEXT"));
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, p, tb::fsWrPerm, &ref), tb::noErr);
    EXPECT_TRUE(BeginListRun(nullptr, ref, true));
    RunListing(true, kSourceStories, nullptr);
    EndListRun();
    tb::FSClose(ref);
    std::ifstream in(folder_ + "/list.tsv", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A run of its own (no window, no file) with its arrays, for the collection's pieces.
  ListRun* BeginBareRun() {
    EXPECT_TRUE(BeginListRun(nullptr, 0, true));
    NewListValArrays();
    return CurListRun();
  }
  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  TempFolderRec savedTemp_{};
  ListSettings savedSets_{};
  UnitPrefs savedUnits_{};
  tb::WindowPtr win_ = nullptr;
};

const std::string kWallKeys = "1,2\r{\rRendered\rTwo coats\r(Plaster | 1 m2 )\r}\r0,0\r{\rAnything\r}\r";

// Rows of an exported listing, split at CR LF and tabs.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> cells;
    std::string line = text.substr(at, end - at), cell;
    for (char c : line) {
      if (c == '\t') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    rows.push_back(cells);
    at = end + 2;
  }
  return rows;
}

TEST_F(StoryValues, KeyLookupsFallBackToTheDefaultBlocks) {
  struct Case {
    const char* what;
    std::string text;
    int32_t key1, key2;
    const char* found;  // descriptor of the block found, nil: none
  };
  const Case cases[] = {
      {"pen 5, fill 0: its own block", "5,0\r{\rFive\r}\r0,0\r{\rAll\r}\r", 5, 0, "Five"},
      {"pen 5, fill 0 without one: (0, 0) second", "7,0\r{\rSeven\r}\r0,0\r{\rAll\r}\r", 5, 0, "All"},
      {"pen 0, fill 3: its own block", "0,3\r{\rThree\r}\r0,0\r{\rAll\r}\r", 0, 3, "Three"},
      {"pen 0, fill 3 without one: (0, 0) third", "0,4\r{\rFour\r}\r0,0\r{\rAll\r}\r", 0, 3, "All"},
      {"pen 4, fill 3: (0, 3) before (4, 0)", "4,0\r{\rPen\r}\r0,3\r{\rFill\r}\r", 4, 3, "Fill"},
      {"pen 4, fill 9: (4, 0)", "4,0\r{\rPen\r}\r0,3\r{\rFill\r}\r", 4, 9, "Pen"},
      {"only a (0, 0) block serves every element", "0,0\r{\rAll\r}\r", 12, 40, "All"},
      {"no block, no default", "4,0\r{\rPen\r}\r", 5, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle text = TextHandle(c.text);
    ListItem item{};
    const bool found = FindKeyFileItem(text, c.key1, c.key2, &item);
    EXPECT_EQ(found, c.found != nullptr);
    if (c.found != nullptr) EXPECT_NE(Descriptor(item).find(c.found), std::string::npos) << Descriptor(item);
    DisposeListItem(&item);
    tb::DisposeHandle(text);
  }
}

TEST_F(StoryValues, ComponentsSumByUnitKindAndNameWithinTheStoryAndTheRun) {
  ListRun* run = BeginBareRun();
  ASSERT_NE(run, nullptr);
  run->curQty = CurElemQty{};
  run->curQty.q1 = 12.3456;
  // Metric: the area rounded to the length decimals first.
  EXPECT_NEAR(CompQuantity(3, 1.0), 12.35, 1e-12);
  EXPECT_NEAR(CompQuantity(1, 2.5), 2.5, 1e-12);
  EXPECT_EQ(CompQuantity(0, 1.0), 0.0);
  EXPECT_EQ(CompQuantity(7, 1.0), 0.0);
  UnitPrefs u = GetWorkingUnits();
  u.lengthUnit = 6;
  SetWorkingUnits(u);
  EXPECT_DOUBLE_EQ(CompQuantity(3, 1.0), 132.88693244052965);
  u.lengthUnit = 1;
  SetWorkingUnits(u);

  // "Paint" then "paint": one entry, the first spelling; the story quantity starts again per story.
  auto comps = [](const char* name, const char* qty, int16_t unitKind) {
    tb::Handle h = tb::NewHandleClear(kPropCompSize);
    auto* c = reinterpret_cast<ListComponent*>(*h);
    std::snprintf(c->name, sizeof c->name, "%s", name);
    std::snprintf(c->quantity, sizeof c->quantity, "%s", qty);
    std::snprintf(c->unit, sizeof c->unit, " m2 ");
    c->propCode = unitKind;
    return h;
  };
  tb::Handle a = comps("Paint", " 1.0 ", 3), b = comps("paint", "2", 1), empty = comps("Primer", "  ", 1);
  AddCompSumList(0, 1, 1, a);
  AddCompSumList(0, 1, 1, b);
  AddCompSumList(0, 1, 1, empty);
  ASSERT_EQ(run->compSums.count, 1);
  const CompSum* e = reinterpret_cast<const CompSum*>(*run->compSums.data);
  EXPECT_STREQ(e->name, "Paint");
  EXPECT_STREQ(e->unit, "m2");
  EXPECT_EQ(e->listCode, 1);
  EXPECT_NEAR(e->storyQty, 14.35, 1e-9);
  EXPECT_NEAR(e->totalQty, 14.35, 1e-9);
  AddCompSumList(1, 1, 1, b);
  e = reinterpret_cast<const CompSum*>(*run->compSums.data);
  EXPECT_EQ(e->storyKey, 1);
  EXPECT_NEAR(e->storyQty, 2.0, 1e-9);
  EXPECT_NEAR(e->totalQty, 16.35, 1e-9);
  EXPECT_TRUE(HasCompSum(1, false));
  EXPECT_FALSE(HasCompSum(0, false));
  tb::DisposeHandle(a);
  tb::DisposeHandle(b);
  tb::DisposeHandle(empty);
}

TEST_F(StoryValues, IdsAreKeptSortedUpperCasedAndOnce) {
  ListRun* run = BeginBareRun();
  ASSERT_NE(run, nullptr);
  for (const char* id : {"b", "A", "a", "C"}) AddElemIdToList(id);
  EXPECT_EQ(run->idCount, 3);
  EXPECT_EQ(std::string(*run->idList, static_cast<size_t>(run->idUsed)), std::string("A\0B\0C\0", 6));
}

TEST_F(StoryValues, EqualWallsGroupUnlessGroupingIsOffOrACriterionDiffers) {
  WallAt({0, 0}, {5, 0}, 3.0);
  WallAt({0, 4}, {5, 4}, 3.0);
  WallAt({0, 8}, {4, 8}, 2.5);
  struct Case {
    const char* what;
    std::vector<int16_t> on;
    std::vector<int32_t> counts;
  };
  const Case cases[] = {
      {"no criteria: one group", {}, {3}},
      {"height compared", {36}, {2, 1}},
      {"no grouping", {8}, {1, 1, 1}},
      {"unique ids keep every wall alone", {56}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetListSettings();
    for (int16_t n = 20; n <= 53; ++n) SetListFlag(&ListSets(), n, false);
    for (int16_t n : c.on) SetListFlag(&ListSets(), n, true);
    // Give the walls distinct unique ids for item 56.
    for (int32_t w = 1; w <= 3; ++w) GetElemRec(kWallType, w)->unId = 100 + w;
    ListRun* run = BeginBareRun();
    ASSERT_NE(run, nullptr);
    uint8_t broke = 0;
    EXPECT_TRUE(CollectStoryValues(0, &broke));
    EXPECT_EQ(broke, 0);
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < run->vals[kWallValArr].count; ++i)
      counts.push_back(reinterpret_cast<const WallVals*>(*run->vals[kWallValArr].data)[i].count);
    EXPECT_EQ(counts, c.counts);
    double volume = 0.0;
    for (int32_t i = 0; i < run->vals[kWallValArr].count; ++i)
      volume += reinterpret_cast<const WallVals*>(*run->vals[kWallValArr].data)[i].volume;
    EXPECT_NEAR(volume, (15 + 15 + 10) * 0.3, 1e-9);
    DisposeListValArrays();
    EndListRun();
  }
}

TEST_F(StoryValues, BlankIdsAreLeftOutWithItem57) {
  WallAt({0, 0}, {5, 0}, 3.0, "   ");
  WallAt({0, 4}, {5, 4}, 3.0, "W-1");
  SetListFlag(&ListSets(), 57, true);
  ListRun* run = BeginBareRun();
  uint8_t broke = 0;
  CollectStoryValues(0, &broke);
  ASSERT_EQ(run->vals[kWallValArr].count, 1);
  EXPECT_EQ(reinterpret_cast<const WallVals*>(*run->vals[kWallValArr].data)[0].key, 2);
}

TEST_F(StoryValues, TheMergePassJoinsEqualRecordsIntoTheFirst) {
  // Walls A and C equal, B of another height; height compared.
  WallAt({0, 0}, {5, 0}, 3.0);
  WallAt({0, 4}, {5, 4}, 2.5);
  WallAt({0, 8}, {5, 8}, 3.0);
  for (int16_t n = 20; n <= 53; ++n) SetListFlag(&ListSets(), n, false);
  SetListFlag(&ListSets(), 36, true);
  ListRun* run = BeginBareRun();
  // As with a property part present: every wall collected on its own, then merged.
  run->propPartPresent[0] = 1;
  uint8_t broke = 0;
  CollectStoryValues(0, &broke);
  ASSERT_EQ(run->vals[kWallValArr].count, 3);
  MergeWallVals();
  ASSERT_EQ(run->vals[kWallValArr].count, 2);
  const auto* v = reinterpret_cast<const WallVals*>(*run->vals[kWallValArr].data);
  EXPECT_EQ(v[0].key, 1);
  EXPECT_EQ(v[0].count, 2);
  EXPECT_NEAR(v[0].surfaceA, 30.0, 1e-9);
  EXPECT_NEAR(v[0].volume, 9.0, 1e-9);
  EXPECT_EQ(v[1].key, 2);
  EXPECT_EQ(v[1].count, 1);
}

TEST_F(StoryValues, WallsAreListedWithTheirPropertiesAndTheSummary) {
  WallAt({0, 0}, {5, 0}, 3.0);
  WallAt({0, 4}, {5, 4}, 3.0);
  WallAt({0, 8}, {4, 8}, 2.5);
  ChooseKeyFile(kWallKeys);
  for (int16_t n : {4, 20, 36, 43, 58}) SetListFlag(&ListSets(), n, true);
  const std::string text = ListInWindow();
  if (std::getenv("SHOW_LIST")) std::fprintf(stderr, "%s", text.c_str());
  // Two rows: count 2 with surfaces 30, count 1 with 10; each with its properties indented.
  EXPECT_NE(text.find("Walls"), std::string::npos) << text;
  const size_t first = text.find("\rWall\t");
  ASSERT_NE(first, std::string::npos) << text;
  const std::string row1 = text.substr(first + 1, text.find('\r', first + 1) - first - 1);
  EXPECT_NE(row1.find(" 2"), std::string::npos) << row1;
  EXPECT_NE(row1.find("30.00"), std::string::npos) << row1;
  EXPECT_NE(row1.find("9.00"), std::string::npos) << row1;
  const size_t second = text.find("\rWall\t", first + 1);
  ASSERT_NE(second, std::string::npos) << text;
  const std::string row2 = text.substr(second + 1, text.find('\r', second + 1) - second - 1);
  EXPECT_NE(row2.find("10.00"), std::string::npos) << row2;
  EXPECT_NE(text.find("\r   Rendered\r   Two coats\r"), std::string::npos) << text;
  EXPECT_NE(text.find(" Plaster"), std::string::npos) << text;
  // The story summary: Plaster 40 square metres, a whole number without decimals.
  const size_t summary = text.find("Component");
  ASSERT_NE(summary, std::string::npos) << text;
  const size_t plaster = text.find("\rPlaster", summary);
  ASSERT_NE(plaster, std::string::npos) << text;
  const std::string line = text.substr(plaster + 1, text.find('\r', plaster + 1) - plaster - 1);
  EXPECT_NE(line.find("m2"), std::string::npos) << line;
  EXPECT_NE(line.find("40"), std::string::npos) << line;
  EXPECT_EQ(line.find("40."), std::string::npos) << line;
}

TEST_F(StoryValues, AnExportWritesAHeaderRowTheWallRowsAndTheSummaryRows) {
  WallAt({0, 0}, {5, 0}, 3.0);
  WallAt({0, 4}, {5, 4}, 3.0);
  WallAt({0, 8}, {4, 8}, 2.5);
  ChooseKeyFile(kWallKeys);
  for (int16_t n : {4, 20, 36, 43, 58}) SetListFlag(&ListSets(), n, true);
  const std::vector<std::vector<std::string>> rows = Rows(ListToFile());
  ASSERT_GE(rows.size(), 4u);
  // The header: 19 named cells.
  int named = 0;
  for (const std::string& c : rows[0]) named += c.empty() ? 0 : 1;
  EXPECT_EQ(rows[0][0], "Story");
  EXPECT_GE(named, 17);
  // The wall rows (an export compares every criterion: the two walls of one height group).
  int walls = 0;
  for (const auto& r : rows) {
    if (r.size() < 20 || r[1] != "Wall") continue;
    ++walls;
    EXPECT_EQ(r.size(), 20u);
    if (r[3] == "2") {
      EXPECT_EQ(r[4], "30.00");
      EXPECT_EQ(r[5], "30.00");
      EXPECT_EQ(r[6], "9.00");
      EXPECT_EQ(r[11], "3.00");
    } else {
      EXPECT_EQ(r[3], "1");
      EXPECT_EQ(r[4], "10.00");
    }
  }
  EXPECT_EQ(walls, 2);
  bool summary = false;
  for (const auto& r : rows) {
    if (r.size() >= 4 && r[1] == "Component" && r[2] == "Plaster") {
      summary = true;
      EXPECT_EQ(r[3], "40");
    }
  }
  EXPECT_TRUE(summary);
}

TEST_F(StoryValues, SkinVolumesAddUpToTheWallVolume) {
  ListRun* run = BeginBareRun();
  int32_t vi = -1;
  const int32_t w = WallAt({0, 0}, {5, 0}, 3.0);
  Wall wall;
  std::memcpy(&wall, GetElemRec(kWallType, w), sizeof wall);
  ASSERT_TRUE(NewWallVals(&vi, w, &wall));
  auto* v = static_cast<WallVals*>(ValRecAt(kWallValArr, vi, sizeof(WallVals)));
  v->sideSurface1 = 15.0;
  v->sideSurface2 = 14.0;
  v->volume = 4.35;
  ListComposite comp{};
  comp.count = 3;
  comp.total = 0.3;
  comp.thick[0] = 0.05;
  comp.thick[1] = 0.2;
  comp.thick[2] = 0.05;
  double t = 0.0, s = 0.0, sum = 0.0;
  for (int16_t i = 0; i < comp.count; ++i) sum += SkinVolume(vi, i, comp, &t, &s);
  EXPECT_NEAR(sum, 4.35, 1e-12);
  // The first skin: 0.05 deep where the surface falls from 15 towards 14.
  t = s = 0.0;
  EXPECT_NEAR(SkinVolume(vi, 0, comp, &t, &s), 0.05 * (15 + (15 - 1.0 / 0.3 * 0.05)) * 0.5, 1e-12);
  // A composite of no thickness: the skins before the last get nothing, the last the whole volume.
  comp.total = 0.0;
  t = s = 0.0;
  EXPECT_EQ(SkinVolume(vi, 0, comp, &t, &s), 0.0);
  EXPECT_NEAR(SkinVolume(vi, 2, comp, &t, &s), 4.35, 1e-12);
  (void)run;
}

TEST_F(StoryValues, SummaryQuantitiesAndIndentedTexts) {
  char text[kListTextSize];
  UnitPrefs u = GetWorkingUnits();
  u.lengthDecimals = 3;
  SetWorkingUnits(u);
  EXPECT_STREQ(CompSumQtyText(12.0004, 0.001, text), "12");
  EXPECT_STREQ(CompSumQtyText(12.0015, 0.001, text), "12.002");
  EXPECT_STREQ(CompSumQtyText(-2.5, 0.001, text), "-2.500");
  // Beyond the int32 range no whole number is printed for it.
  char big[kListTextSize];
  EXPECT_STREQ(CompSumQtyText(1e12, 0.001, text), RealToStrCur(big, 1e12));
  // Three lines, the middle one empty: each line indented.
  tb::Handle h = TextHandle("one\r\rthree");
  int32_t size = 0;
  IndentLines(h, 2, &size);
  EXPECT_EQ(std::string(*h, static_cast<size_t>(size)), "  one\r  \r  three\r");
  tb::DisposeHandle(h);
  h = TextHandle("x");
  IndentLines(h, 0, &size);
  EXPECT_EQ(size, 1);
  tb::DisposeHandle(h);
}

}  // namespace

}  // namespace story_values_test
