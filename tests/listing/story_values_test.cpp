// The element listing of a story: key file lookups with their fallbacks, the component sums (unit
// kinds, rounding, imperial factors, names without case, story quantities), the wall collection
// (groups by the switched-on criteria, the ID list, the blank-ID filter), the merge pass, the wall
// table and the component summary in the list window and in an exported file, skin volumes, and
// the small texts (summary quantities, indented descriptors).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "database/selection.h"
#include "database/stories.h"
#include "geom/wall_geometry.h"
#include "library/prop_par_lists.h"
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
#include "walls/wall_fixture.h"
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
    InitMemoHeap();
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
    hadFileRefs_ = GetDirRefRec(kSysDirRef) != nullptr;
  }
  void TearDown() override {
    if (CurListRun() != nullptr) {
      DisposeListValArrays();
      EndListRun();
    }
    if (win_ != nullptr) CloseWin(win_);
    win_ = nullptr;
    ForgetCritFiles();
    // Reading a criteria file sets up the file references: they go with the test that made them.
    if (!hadFileRefs_ && GetDirRefRec(kSysDirRef) != nullptr) DisposeFileRefs();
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
    const std::string text = h == nullptr ? "" : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
    // SHOW_LIST=1 shows what was listed.
    if (std::getenv("SHOW_LIST") != nullptr) std::fprintf(stderr, "%s\n", text.c_str());
    return text;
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
  bool hadFileRefs_ = false;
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
    if (c.found != nullptr) {
      EXPECT_NE(Descriptor(item).find(c.found), std::string::npos) << Descriptor(item);
    }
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

TEST_F(StoryValues, ALastSkinOfNoThicknessIsNotListed) {
  // A 5 m long, 3 m high composite wall whose last skin is 0 thick: 0.1 of fill 2, 0.2 of fill 3, 0 of fill 4.
  const int16_t comp = AddComposite({{2, 0.1f}, {3, 0.2f}, {4, 0.0f}});
  ASSERT_GT(comp, 0);
  const int32_t w = WallAt({0, 0}, {5, 0}, 3.0);
  reinterpret_cast<Wall*>(GetElemRec(kWallType, w))->fillInd = static_cast<int16_t>(-comp);
  for (int16_t n : {5, 43}) SetListFlag(&ListSets(), n, true);
  char fill2[kListTextSize], fill3[kListTextSize];
  listing::GetFillName(2, fill2);
  listing::GetFillName(3, fill3);
  const std::vector<std::vector<std::string>> rows = Rows(ListToFile());
  // The wall's row, then one row for each skin of some thickness: none for the last.
  std::string wallVolume;
  std::vector<std::vector<std::string>> skins;
  for (const auto& r : rows) {
    if (r.size() < 20) continue;
    if (r[1] == "Wall") wallVolume = r[6];
    else if (!wallVolume.empty() && r[1] != "Component") skins.push_back(r);
  }
  EXPECT_EQ(wallVolume, "4.50");
  EXPECT_EQ(skins.size(), 2u);
  ASSERT_GE(skins.size(), 2u);
  EXPECT_EQ(skins[0][2], fill2);
  EXPECT_EQ(skins[1][2], fill3);
  // The listed skins share the whole volume by their depth.
  EXPECT_EQ(skins[0][6], "1.50");
  EXPECT_EQ(skins[1][6], "3.00");
  // In the list window likewise: two skin lines.
  const std::string text = ListInWindow();
  size_t lines = 0;
  for (size_t at = text.find("\r - "); at != std::string::npos; at = text.find("\r - ", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << text;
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


TEST_F(StoryValues, PropertyScriptsGetTheElementsValues) {
  ListRun* run = BeginBareRun();
  ASSERT_NE(run, nullptr);
  auto value = [](tb::Handle list, const char* name) {
    double v = -1.0;
    GetParValue(list, -1, name, nullptr, &v);
    return v;
  };
  // A composite wall: WALL_FILL 0.
  tb::Handle walls = PropParRecords(8);
  ASSERT_NE(walls, nullptr);
  Wall wall{};
  wall.head.state = 3;
  wall.fillInd = -2;
  wall.thick = 0.25;
  SetPropScriptPars(kListWallCode, &wall, 0, walls);
  EXPECT_EQ(value(walls, "WALL_FILL"), 0.0);
  EXPECT_EQ(value(walls, "WALL_OUTLINE_PEN"), 3.0);
  EXPECT_EQ(value(walls, "WALL_THICKNESS"), 0.25);
  wall.fillInd = 4;
  SetPropScriptPars(kListWallCode, &wall, 0, walls);
  EXPECT_EQ(value(walls, "WALL_FILL"), 4.0);
  tb::DisposeHandle(walls);
  // A new roof: ROOF_SURFACE twice the area of its value record.
  NewRoof roof{};
  int32_t vi = -1;
  ASSERT_TRUE(NewNewRoofVals(&vi, 1, &roof));
  static_cast<NewRoofVals*>(ValRecAt(kNewRoofValArr, vi, sizeof(NewRoofVals)))->area = 6.5;
  tb::Handle roofs = PropParRecords(11);
  ASSERT_NE(roofs, nullptr);
  SetPropScriptPars(kListNewRoofCode, &roof, vi, roofs);
  EXPECT_EQ(value(roofs, "ROOF_SURFACE"), 13.0);
  EXPECT_EQ(value(roofs, "ROOF_BOTTOM_AREA"), 6.5);
  tb::DisposeHandle(roofs);
  // A column: COLU_CORE follows the run's core and veneer selector.
  Colu colu{};
  tb::Handle columns = PropParRecords(9);
  ASSERT_NE(columns, nullptr);
  run->coluCore = 1;
  SetPropScriptPars(kListColuCode, &colu, 0, columns);
  EXPECT_EQ(value(columns, "COLU_CORE"), 1.0);
  run->coluCore = 0;
  SetPropScriptPars(kListColuCode, &colu, 0, columns);
  EXPECT_EQ(value(columns, "COLU_CORE"), 0.0);
  tb::DisposeHandle(columns);
  // No library part at index 0: two empty items.
  ListItem a{}, b{};
  EXPECT_FALSE(ReadLibPartProps(0, nullptr, &a, &b, true));
  EXPECT_EQ(a.descriptors, nullptr);
  EXPECT_EQ(b.components, nullptr);
}

// An ADDP memo of the parameters (name, value) after A and B.
int32_t ParMemo(const std::vector<std::pair<const char*, double>>& pars) {
  tb::Handle list = nullptr;
  for (const auto& p : pars) AppendParRecord(&list, nullptr, p.first, 2, p.second, nullptr, nullptr);
  const int32_t ind = NewPolyMemoInd();
  EXPECT_TRUE(PutAddParMemo(ind, &list, true));
  return ind;
}

TEST_F(StoryValues, ObjectsAndLampsGroupBySizeAndParameters) {
  ListRun* run = BeginBareRun();
  ASSERT_NE(run, nullptr);
  for (int16_t n = 20; n <= 53; ++n) SetListFlag(&run->sets, n, false);
  auto placed = [](ElemTypeCode type, int32_t memo) {
    const int32_t i = AddRecord(type, 1);
    Symb* s = reinterpret_cast<Symb*>(GetElemRec(type, i));
    s->libInd = 1;
    s->addPar = memo;
    Symb copy;
    std::memcpy(&copy, s, sizeof copy);
    return copy;
  };
  // Plan widths 0.005 apart group under item 40, 0.02 apart do not.
  SetListFlag(&run->sets, 40, true);
  const Symb first = placed(kSymbType, 0);
  int32_t vi = -1;
  ASSERT_TRUE(NewObjectVals(&vi, 1, &first, 1.0, 0.5, 3));
  EXPECT_TRUE(SameObjectVals(&vi, &first, 1.005, 0.5, 3, nullptr, nullptr));
  EXPECT_EQ(vi, 0);
  EXPECT_FALSE(SameObjectVals(&vi, &first, 1.02, 0.5, 3, nullptr, nullptr));
  // A lamp is never in an object's group.
  EXPECT_FALSE(SameObjectVals(&vi, &first, 1.0, 0.5, 4, nullptr, nullptr));
  // Sizes of a part that is missing, or of no finite number, are blanks.
  char w[kListTextSize], d[kListTextSize];
  ObjectSizeTexts(w, d, std::nan(""), 1.0, false);
  EXPECT_STREQ(w, " ");
  EXPECT_STREQ(d, " ");
  ObjectSizeTexts(w, d, 1.0, 2.0, true);
  EXPECT_STREQ(w, " ");
  ObjectSizeTexts(w, d, 1.0, 2.0, false);
  EXPECT_STREQ(d, "2");
  SetListFlag(&run->sets, 40, false);

  // Item 6: lamps that differ only in their first five parameters group; objects that differ in
  // their first parameter do not.
  SetListFlag(&run->sets, 6, true);
  const std::vector<std::pair<const char*, double>> lampA = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}};
  const std::vector<std::pair<const char*, double>> lampB = {{"a", 9}, {"b", 9}, {"c", 9}, {"d", 9}, {"e", 9}, {"f", 6}};
  const std::vector<std::pair<const char*, double>> lampC = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"F", 6.5}};
  const Symb lamp1 = placed(kLightType, ParMemo(lampA));
  ASSERT_TRUE(NewObjectVals(&vi, lamp1.head.index, &lamp1, 0.2, 0.2, 4));
  const int32_t lampGroup = vi;
  const Symb lamp2 = placed(kLightType, ParMemo(lampB));
  EXPECT_TRUE(SameObjectVals(&vi, &lamp2, 0.2, 0.2, 4, nullptr, nullptr));
  EXPECT_EQ(vi, lampGroup);
  const Symb lamp3 = placed(kLightType, ParMemo(lampC));
  EXPECT_FALSE(SameObjectVals(&vi, &lamp3, 0.2, 0.2, 4, nullptr, nullptr));
  const Symb obj1 = placed(kSymbType, ParMemo(lampA));
  ASSERT_TRUE(NewObjectVals(&vi, obj1.head.index, &obj1, 0.2, 0.2, 3));
  const Symb obj2 = placed(kSymbType, ParMemo(lampB));
  int32_t found = -1;
  EXPECT_FALSE(SameObjectVals(&found, &obj2, 0.2, 0.2, 3, nullptr, nullptr) && found == vi) << found;
  // Parameter names compare without case, numbers within 0.0001.
  EXPECT_TRUE(SameParValues(ParMemo({{"Width", 1.0}}), ParMemo({{"WIDTH", 1.00005}}), 0));
  EXPECT_FALSE(SameParValues(ParMemo({{"Width", 1.0}}), ParMemo({{"Width", 1.001}}), 0));
  EXPECT_FALSE(SameParValues(ParMemo({{"Width", 1.0}}), ParMemo({{"Width", 1.0}, {"Depth", 2.0}}), 0));
  EXPECT_TRUE(SameParValues(0, 0, 0));
}

TEST_F(StoryValues, AListingByIdMatchesIdsWithoutCaseAndCountsWallsAsListed) {
  WallAt({0, 0}, {5, 0}, 3.0, "w-1");
  WallAt({0, 4}, {5, 4}, 3.0, "W-1");
  WallAt({0, 8}, {5, 8}, 3.0, "X");
  SetListFlag(&ListSets(), 55, true);
  SetListFlag(&ListSets(), 58, true);
  const std::string text = ListInWindow();
  // A heading for each ID's pass (with the ID of its first wall), the two W-1 walls in one group.
  EXPECT_NE(text.find("\r\rw-1  0: "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\rX  0: "), std::string::npos) << text;
  EXPECT_NE(text.find("\t      2\t"), std::string::npos) << text;
  // A pass whose ID no wall has lists none of them, yet the walls count as listed.
  BeginBareRun();
  uint8_t broke = 0;
  CollectStoryValues(0, &broke);
  bool listed = false;
  ListWalls(0, "NONE", &listed);
  EXPECT_TRUE(listed);
}

TEST_F(StoryValues, EachStorysSummaryHoldsItsOwnAndTheGrandSummaryTheSum) {
  CurStoryInfo().last = 2;
  const int32_t a = WallAt({0, 0}, {5, 0}, 3.0);
  const int32_t b = WallAt({0, 4}, {5, 4}, 3.0);
  GetElemRec(kWallType, a)->story = 0;
  GetElemRec(kWallType, b)->story = 2;
  ChooseKeyFile(kWallKeys);
  SetListFlag(&ListSets(), 4, true);
  const std::string text = ListInWindow();
  // Stories 0 and 2 list "Plaster" 15 each; story 1 has no walls and no summary; the grand summary 30.
  const size_t grand = text.find("Summary of all stories");
  ASSERT_NE(grand, std::string::npos) << text;
  EXPECT_EQ(text.find("\r\r1: "), std::string::npos) << text;
  size_t plaster = text.find("\rPlaster\t");
  ASSERT_NE(plaster, std::string::npos) << text;
  int summaries = 0;
  for (; plaster != std::string::npos; plaster = text.find("\rPlaster\t", plaster + 1)) {
    const std::string line = text.substr(plaster + 1, text.find('\r', plaster + 1) - plaster - 1);
    EXPECT_EQ(line.substr(line.size() - 3), plaster > grand ? " 30" : " 15") << line;
    ++summaries;
  }
  EXPECT_EQ(summaries, 3) << text;
  // An exported file: one header row per story, the story summaries, no grand summary.
  const std::string file = ListToFile();
  size_t headers = 0;
  for (size_t at = file.find("Story\tKind"); at != std::string::npos; at = file.find("Story\tKind", at + 1)) ++headers;
  EXPECT_EQ(headers, 3u) << file;
  EXPECT_EQ(file.find("All stories"), std::string::npos) << file;
  size_t rows = 0;
  for (size_t at = file.find("\tComponent\tPlaster\t15"); at != std::string::npos;
       at = file.find("\tComponent\tPlaster\t15", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2u) << file;
}

// A w x h rectangle's polygon in the record heap.
PolySubRec Rect(double w, double h) {
  const Coord coords[] = {{0, 0}, {0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  const int32_t ends[] = {0, 5};
  PolySubRec ref{};
  ref.poly = NewPolyMemoInd();
  EXPECT_TRUE(WritePolyMemoFromPtrs(ref.poly, coords, ends, nullptr, 5, 1, 0));
  ref.pointCount = 5;
  ref.contourCount = 1;
  return ref;
}

TEST_F(StoryValues, EqualSlabsAndFillsGroupAndAreListed) {
  InitMemoHeap();
  auto slabOf = [](double w, double h, double thick) {
    Ceil* s = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, AddRecord(kCeilType, 1)));
    s->poly = Rect(w, h);
    s->poly.pen = 1;
    s->thick = thick;
    s->elev = 0.2;
  };
  auto fillOf = [](double w, double h, int16_t fill) {
    Hatch* f = reinterpret_cast<Hatch*>(GetElemRec(kHatchType, AddRecord(kHatchType, 1)));
    f->poly = Rect(w, h);
    f->poly.pen = 2;
    f->poly.fill = fill;
  };
  slabOf(4, 3, 0.2);
  slabOf(4, 3, 0.2);
  fillOf(2, 2, 0);
  fillOf(2, 2, 0);
  for (int16_t n : {25, 41, 45, 58}) SetListFlag(&ListSets(), n, true);
  for (int16_t n : {12, 13, 14, 15, 16, 18}) SetListFlag(&ListSets(), n, false);
  const std::string text = ListInWindow();
  // One slab row of count 2: area 24, volume 4.8, the top elevation 0.2 above the story's level.
  const size_t slab = text.find("\rSlab\t");
  ASSERT_NE(slab, std::string::npos) << text;
  const std::string row = text.substr(slab + 1, text.find('\r', slab + 1) - slab - 1);
  EXPECT_EQ(row.find("Slab\t        2\t"), 0u) << row;
  EXPECT_NE(row.find("24.00"), std::string::npos) << row;
  EXPECT_NE(row.find("4.80"), std::string::npos) << row;
  EXPECT_NE(row.find("0.20"), std::string::npos) << row;
  EXPECT_EQ(text.find("\rSlab\t", slab + 1), std::string::npos) << text;
  // One fill row of count 2 and area 8; fill index 0 names no fill. The table's heading line starts
  // with a column mark (no title).
  const size_t fill = text.find("\rFill\t");
  ASSERT_NE(fill, std::string::npos) << text;
  const std::string frow = text.substr(fill + 1, text.find('\r', fill + 1) - fill - 1);
  EXPECT_EQ(frow.find("Fill\t        2\t"), 0u) << frow;
  EXPECT_NE(frow.find("8.00"), std::string::npos) << frow;
  EXPECT_NE(text.find("=\r\t\t       Count\t"), std::string::npos) << text;
  // No grouping: two rows of each.
  SetListFlag(&ListSets(), 8, true);
  const std::string apart = ListInWindow();
  const size_t first = apart.find("\rSlab\t");
  ASSERT_NE(first, std::string::npos) << apart;
  EXPECT_NE(apart.find("\rSlab\t", first + 1), std::string::npos) << apart;
  // The export: a slab row and a fill row with their counts.
  SetListFlag(&ListSets(), 8, false);
  bool slabRow = false, fillRow = false;
  for (const auto& r : Rows(ListToFile())) {
    if (r.size() > 4 && r[1] == "Slab") {
      slabRow = true;
      EXPECT_EQ(r[3], "2");
      EXPECT_EQ(r[4], "24.00");
      EXPECT_EQ(r[6], "4.80");
    }
    if (r.size() > 4 && r[1] == "Fill") {
      fillRow = true;
      EXPECT_EQ(r[2], "None");
      EXPECT_EQ(r[4], "8.00");
    }
  }
  EXPECT_TRUE(slabRow);
  EXPECT_TRUE(fillRow);
}

TEST_F(StoryValues, SlabSkinsShareTheVolumeByTheirThickness) {
  InitMemoHeap();
  BeginBareRun();
  int32_t vi = -1;
  const Ceil slab{};
  ASSERT_TRUE(NewSlabVals(&vi, 1, &slab));
  auto* v = static_cast<SlabVals*>(ValRecAt(kSlabValArr, vi, sizeof(SlabVals)));
  v->area = 10.0;
  v->volume = 2.8;
  ListComposite comp{};
  comp.count = 3;
  comp.thick[0] = 0.05;
  comp.thick[1] = 0.2;
  comp.thick[2] = 0.03;
  double t = 0.0, s = 0.0;
  EXPECT_NEAR(SlabSkinVolume(vi, 0, comp, &t, &s), 0.5, 1e-12);
  EXPECT_NEAR(SlabSkinVolume(vi, 1, comp, &t, &s), 2.0, 1e-12);
  EXPECT_NEAR(SlabSkinVolume(vi, 2, comp, &t, &s), 0.3, 1e-12);
}

TEST_F(StoryValues, RoofsOfBothKindsUnderOneHeading) {
  OpenListWin();
  ASSERT_TRUE(BeginListRun(win_, 0, true));
  StartListWindowRun(nullptr);
  ListRun* run = CurListRun();
  SetListFlag(&run->sets, 42, true);
  SetListFlag(&run->sets, 58, true);
  NewRoof roof{};
  roof.slopeAngle = 30.0;
  roof.pivotHeight = 2.5;
  int32_t vi = -1;
  ASSERT_TRUE(NewNewRoofVals(&vi, AddRecord(kNewRoofType, 1), &roof));
  std::memcpy(GetElemRec(kNewRoofType, 1), &roof, sizeof roof);
  GetElemRec(kNewRoofType, 1)->state = 1;
  OldRoof old{};
  old.levelHeights[0] = 0.25;
  ASSERT_TRUE(NewOldRoofVals(&vi, AddRecord(kOldRoofType, 1), &old));
  std::memcpy(GetElemRec(kOldRoofType, 1), &old, sizeof old);
  GetElemRec(kOldRoofType, 1)->state = 1;
  static_cast<OldRoofVals*>(ValRecAt(kOldRoofValArr, vi, sizeof(OldRoofVals)))->area = 20.0;
  bool listed = false;
  ListRoofs(0, "", &listed);
  EXPECT_TRUE(listed);
  EndListRun();
  tb::Handle h = GetTextHandle(win_);
  const std::string text(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  // One heading for both kinds; each kind's own name; the slope with a column mark and the angle unit.
  const size_t title = text.find("\rRoofs\t");
  ASSERT_NE(title, std::string::npos) << text;
  EXPECT_EQ(text.find("\rRoofs\t", title + 1), std::string::npos) << text;
  const size_t pitched = text.find("\rPitched roof\t");
  ASSERT_NE(pitched, std::string::npos) << text;
  const std::string row = text.substr(pitched + 1, text.find('\r', pitched + 1) - pitched - 1);
  EXPECT_NE(row.find("30.00\t\xB0"), std::string::npos) << row;
  const size_t hip = text.find("\rHip roof\t");
  ASSERT_NE(hip, std::string::npos) << text;
  const std::string hipRow = text.substr(hip + 1, text.find('\r', hip + 1) - hip - 1);
  EXPECT_NE(hipRow.find("20.00"), std::string::npos) << hipRow;
  EXPECT_EQ(hipRow.find("5.00"), std::string::npos) << "no volume in the window: " << hipRow;
  // In a file: both kinds "Roof" in cell 1; the hip roof's volume the area over its thickness.
  const std::string name = std::string(1, 9) + "roofs.tsv";
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  tb::HCreate(vol_, dir_, p, tb::FourCC("XCEL"), tb::FourCC("TEXT"));
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, p, tb::fsWrPerm, &ref), tb::noErr);
  ASSERT_TRUE(BeginListRun(nullptr, ref, true));
  StartListWindowRun(nullptr);
  run = CurListRun();
  run->toFile = 1;
  ASSERT_TRUE(NewNewRoofVals(&vi, 1, &roof));
  ASSERT_TRUE(NewOldRoofVals(&vi, 1, &old));
  static_cast<OldRoofVals*>(ValRecAt(kOldRoofValArr, vi, sizeof(OldRoofVals)))->area = 20.0;
  ListRoofs(0, "", &listed);
  DisposeListValArrays();
  EndListRun();
  tb::FSClose(ref);
  std::ifstream in(folder_ + "/roofs.tsv", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const auto rows = Rows(file.str());
  ASSERT_GE(rows.size(), 2u) << file.str();
  EXPECT_EQ(rows[0][1], "Roof");
  EXPECT_EQ(rows[1][1], "Roof");
  EXPECT_EQ(rows[1][6], "5.00");
}

TEST_F(StoryValues, ColumnsWithAVeneerAreListedWholeCoreAndVeneer) {
  auto column = [](double veneer, double x) {
    Colu* c = reinterpret_cast<Colu*>(GetElemRec(kColuType, AddRecord(kColuType, 1)));
    c->coreSizeY = 0.3;
    c->coreSizeX = 0.4;
    c->veneerThick = veneer;
    c->height = 3.0;
    c->rotCos = 1.0;
    c->centre = {x, 0};
    c->coreFill = 2;
    c->veneerFill = 3;
  };
  column(0.1, 0);
  column(0.00005, 2);
  for (int16_t n : {12, 14, 15, 16, 17, 18, 19}) SetListFlag(&ListSets(), n, false);
  SetListFlag(&ListSets(), 49, true);
  SetListFlag(&ListSets(), 37, true);
  const std::string text = ListInWindow();
  auto line = [&text](const char* start, size_t from) {
    const size_t at = text.find(start, from);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\r', at + 1) - at - 1);
  };
  // The rows follow the title between its two rules.
  const size_t rows0 = text.find("=\r", text.find("=\r") + 2);
  ASSERT_NE(rows0, std::string::npos) << text;
  // The veneered column: its whole line with the sizes grown by the veneer on both sides and the sum
  // of both volumes, its core, its veneer with the veneer's thickness.
  const std::string whole = line("\rColumn\t", rows0);
  EXPECT_NE(whole.find("0.60\tx\t0.50"), std::string::npos) << whole;
  const std::string core = line("\rCore\t", 0);
  EXPECT_NE(core.find("0.40\tx\t0.30"), std::string::npos) << core;
  const std::string veneer = line("\rVeneer\t", 0);
  EXPECT_NE(veneer.find("0.10"), std::string::npos) << veneer;
  // Core 0.36 m3, veneer 0.6 x 0.5 x 3 less the core: 0.54; the whole column 0.90.
  EXPECT_NE(core.find("0.36"), std::string::npos) << core;
  EXPECT_NE(veneer.find("0.54"), std::string::npos) << veneer;
  EXPECT_NE(whole.find("0.90"), std::string::npos) << whole;
  // A veneer of 0.00005: one plain line.
  const size_t second = text.find("\rColumn\t", text.find("\rColumn\t", rows0) + 1);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.find("\rCore\t", second), std::string::npos) << text;
  // In a file: the three rows and the plain one, the count in cell 3 without item 58.
  int rows = 0;
  for (const auto& r : Rows(ListToFile())) {
    if (r.size() < 20) continue;
    if (r[1] == "Column") {
      ++rows;
      EXPECT_EQ(r[3], "1");
    }
    if (r[1] == "Column core" || r[1] == "Column veneer") ++rows;
  }
  EXPECT_EQ(rows, 4);
}

TEST_F(StoryValues, DoorsAreCountedBySideAndListedInTheirOwnModeOnly) {
  const int32_t wall = WallAt({0, 0}, {12, 0}, 3.0);
  for (int k = 0; k < 5; ++k) {
    const int32_t o = AddRecord(kDoorType, 1);
    Wind* op = reinterpret_cast<Wind*>(GetElemRec(kDoorType, o));
    op->kind = 1;
    op->pos = 1.0 + 2 * k;
    op->width = 0.9;
    op->height = 2.1;
    op->sideFlag = k < 3 ? 0 : 1;
    op->ownerLink = -wall;
    Wall* rec = reinterpret_cast<Wall*>(GetElemRec(kWallType, wall));
    op->nextLink = rec->firstDoor;
    rec->firstDoor = o;
  }
  const std::string text = ListInWindow();
  // One group of five: 5 at the count tab, 3 and 2 by side between their texts; the kind's name.
  const size_t title = text.find("\rDoors\t");
  ASSERT_NE(title, std::string::npos) << text;
  const size_t row = text.find("\rDoor\t", title);
  ASSERT_NE(row, std::string::npos) << text;
  const std::string line = text.substr(row + 1, text.find('\r', row + 1) - row - 1);
  EXPECT_NE(line.find(" 5\t"), std::string::npos) << line;
  EXPECT_NE(line.find("\t(3 / 2)"), std::string::npos) << line;
  EXPECT_EQ(text.find("\rDoor\t", row + 1), std::string::npos) << "no door line under the walls: " << text;
  // In a file: the area of a 0.9 x 2.1 door.
  bool found = false;
  for (const auto& r : Rows(ListToFile())) {
    if (r.size() > 4 && r[1] == "Door") {
      found = true;
      EXPECT_EQ(r[3], "5");
      EXPECT_EQ(r[4], "1.89");
    }
  }
  EXPECT_TRUE(found);
}

// A memo of parameter records of the given types, values and texts.
struct TestPar {
  const char* name;
  int16_t type;
  double value;
  const char* text;
};
int32_t TypedParMemo(const std::vector<TestPar>& pars) {
  tb::Handle list = nullptr;
  for (const TestPar& p : pars) AppendParRecord(&list, nullptr, p.name, p.type, p.value, p.text, nullptr);
  const int32_t ind = NewPolyMemoInd();
  EXPECT_TRUE(PutAddParMemo(ind, &list, true));
  return ind;
}

TEST_F(StoryValues, PartParametersAreListedAsLinesOrCells) {
  OpenListWin();
  ASSERT_TRUE(BeginListRun(win_, 0, true));
  StartListWindowRun(nullptr);
  // A lamp of seven parameters: the first five are left out.
  const int32_t lamp = TypedParMemo({{"a", 7, 1, nullptr},
                                     {"b", 7, 1, nullptr},
                                     {"c", 7, 1, nullptr},
                                     {"d", 7, 1, nullptr},
                                     {"e", 7, 1, nullptr},
                                     {"f", 7, 2.5, nullptr},
                                     {"g", 7, -2.5, nullptr}});
  ListLibPartPars(0, lamp, false, kListLightCode);
  // A string, a title (type 1) that shows no value.
  const int32_t object = TypedParMemo({{"s", 12, 0, "oak"}, {"t", 1, 0, nullptr}, {"u", 12, 0, "two\tcells"}});
  ListLibPartPars(0, object, false, kListSymbCode);
  tb::Handle h = GetTextHandle(win_);
  const std::string text(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "\t3") << lines[0];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "\t-2") << lines[1];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "\toak") << lines[2];
  EXPECT_EQ(lines[3].find('\t'), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4].substr(lines[4].size() - 10), "\ttwo cells") << lines[4];
  // The row form: cells 23 and 24, then an empty cell 25.
  PutListCell("row", 0);
  ListLibPartPars(0, lamp, true, kListLightCode);
  std::string cells = ListLine();
  std::vector<std::string> parts;
  std::string cell;
  for (char c : cells) {
    if (c == '\t') {
      parts.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  parts.push_back(cell);
  ASSERT_EQ(parts.size(), 26u) << cells;
  EXPECT_EQ(parts[23], "3");
  EXPECT_EQ(parts[24], "-2");
  EXPECT_EQ(parts[25], "");
  ClearListLine();
  // Seventy parameters: sixty-four lines.
  std::vector<TestPar> many;
  static char names[70][8];
  for (int i = 0; i < 70; ++i) {
    std::snprintf(names[i], sizeof names[i], "p%d", i);
    many.push_back({names[i], 7, static_cast<double>(i), nullptr});
  }
  if (TextDocHandle doc = GetTextDoc(win_)) ClearTextDoc(doc);
  ListLibPartPars(0, TypedParMemo(many), false, kListSymbCode);
  h = GetTextHandle(win_);
  const std::string longText(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  EXPECT_EQ(std::count(longText.begin(), longText.end(), '\r'), 64);
  EndListRun();
}

TEST_F(StoryValues, OpeningsFollowTheirWallsMarksAndSlabsMergeAfterThePass) {
  const int32_t marked = WallAt({0, 0}, {5, 0}, 3.0);
  const int32_t unmarked = WallAt({0, 4}, {5, 4}, 3.0);
  auto door = [](int32_t wall) {
    const int32_t o = AddRecord(kDoorType, 1);
    Wind* op = reinterpret_cast<Wind*>(GetElemRec(kDoorType, o));
    op->kind = 1;
    op->pos = 2.0;
    op->width = 0.9;
    op->height = 2.1;
    op->ownerLink = -wall;
    reinterpret_cast<Wall*>(GetElemRec(kWallType, wall))->firstDoor = o;
    return o;
  };
  door(marked);
  const int32_t markedDoor = door(unmarked);
  const int32_t strayDoor = door(WallAt({0, 8}, {5, 8}, 3.0));
  ListRun* run = BeginBareRun();
  ASSERT_EQ(NewListMarks(0), 0);
  // The first wall is marked, its door is not; the second wall is not, its door is; the third
  // wall's door is marked neither.
  SetFlag(GetSelFlagsOfType(kWallType, nullptr), marked, true);
  SetFlag(GetSelFlagsOfType(kDoorType, nullptr), markedDoor, true);
  (void)strayDoor;
  SetListFlag(&run->sets, 8, true);
  uint8_t broke = 0;
  CollectStoryValues(0, &broke);
  EXPECT_EQ(run->vals[kWallValArr].count, 1);
  ASSERT_EQ(run->vals[kOpeningValArr].count, 2);
  const auto* o = reinterpret_cast<const OpeningVals*>(*run->vals[kOpeningValArr].data);
  EXPECT_EQ(o[0].key, 1);
  EXPECT_EQ(o[1].key, markedDoor);
  DisposeListMarks(0);
  DisposeListValArrays();
  EndListRun();

  // Two equal slabs with the slab property part present: two records after the pass, one after the
  // merge, with the sums.
  auto slabOf = [] {
    Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, AddRecord(kCeilType, 1)));
    c->poly = Rect(4, 3);
    c->thick = 0.2;
  };
  slabOf();
  slabOf();
  run = BeginBareRun();
  run->propPartPresent[2] = 1;
  CollectStoryValues(0, &broke);
  ASSERT_EQ(run->vals[kSlabValArr].count, 2);
  MergeSlabVals(0);
  ASSERT_EQ(run->vals[kSlabValArr].count, 1);
  const auto* v = reinterpret_cast<const SlabVals*>(*run->vals[kSlabValArr].data);
  EXPECT_EQ(v->count, 2);
  EXPECT_NEAR(v->area, 24.0, 1e-9);
  EXPECT_NEAR(v->volume, 4.8, 1e-9);
}

TEST_F(StoryValues, ABreakCarriedInCollectsNothingAndComesBack) {
  WallAt({0, 0}, {5, 0}, 3.0);
  Ceil* c = reinterpret_cast<Ceil*>(GetElemRec(kCeilType, AddRecord(kCeilType, 1)));
  c->poly = Rect(4, 3);
  c->thick = 0.2;
  ListRun* run = BeginBareRun();
  uint8_t broke = 1;
  EXPECT_TRUE(CollectStoryValues(0, &broke));
  EXPECT_EQ(broke, 1);
  EXPECT_EQ(run->vals[kWallValArr].count, 0);
  EXPECT_EQ(run->vals[kSlabValArr].count, 0);
  broke = 0;
  EXPECT_TRUE(CollectStoryValues(0, &broke));
  EXPECT_EQ(broke, 0);
  EXPECT_EQ(run->vals[kWallValArr].count, 1);
  EXPECT_EQ(run->vals[kSlabValArr].count, 1);
}

}  // namespace

}  // namespace story_values_test
