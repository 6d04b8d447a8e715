// The element listing run on a plan database: the run's item scratch file (pairs stored at their file
// position and read back whole, damaged headers refused), the scope of a listing (which source a
// listing window remembers, when it is out of date, which elements it marks) and the story loop
// (which stories are collected and listed under which settings, the heading of the list window, the
// settings after an export, the scratch file replaced and removed, and the runs that cannot start).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "geom/elem_record_fields.h"
#include "listing/element_listing.h"
#include "listing/list_items.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "shell/editor_hooks.h"
#include "support/alert_rig.h"
#include "support/database_fixture.h"
#include "support/test_output.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/window_create.h"

namespace element_listing_test {

namespace {

constexpr int16_t kListKind = 37;

std::string ScratchPath(const std::string& folder) { return folder + "/" + kListScratchName; }

// The next pointer block of exactly this size is refused (once).
tb::Size gRefuseSize = 0;
tb::MemFault RefuseBlock(tb::MemCall call, tb::Size requested) {
  if (call != tb::MemCall::kNewPtrClear || gRefuseSize == 0 || requested != gRefuseSize) return tb::MemFault::kNone;
  gRefuseSize = 0;
  return tb::MemFault::kFail;
}

class ElementListing : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    folder_ = TestOutputPath("element-listing-" +
                             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                             std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    savedTemp_ = TempFolder();
    SetTempFolder(TempFolderRec{vol_, dir_});
    savedSets_ = ListSets();
    ResetListSettings();
    ASSERT_TRUE(NewListSource());
    InstallListSourceHooks();
    ClearStandInCalls();
    ClearShownAlerts();
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    if (CurListRun() != nullptr) EndListRun();
    if (win_ != nullptr) CloseWin(win_);
    win_ = nullptr;
    ResetMarquee();
    SetListChangeHooks(ListChangeHooks{});
    DisposeListSource();
    ListSets() = savedSets_;
    SetTempFolder(savedTemp_);
    std::filesystem::remove_all(folder_);
    DatabaseFixture::TearDown();
  }
  void OpenListWin() {
    win_ = OpenWinOfKind("plan", "plan", kListKind, nullptr);
    ASSERT_NE(win_, nullptr);
  }
  std::string WinText() const {
    tb::Handle h = GetTextHandle(win_);
    return h == nullptr ? "" : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  }
  static void SetStories(int16_t first, int16_t last) {
    CurStoryInfo().first = first;
    CurStoryInfo().last = last;
  }
  // The stories listed in the window, in order: the story headings of its tables.
  static std::string Passes(const std::string& text) {
    std::string out;
    for (size_t at = text.find("\r\r"); at != std::string::npos; at = text.find("\r\r", at + 1)) {
      const std::string rest = text.substr(at + 2, 16);
      if (rest.rfind("All stories\r", 0) == 0) {
        out += "l-32001 ";
        continue;
      }
      size_t n = 0;
      while (n < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[n])) || rest[n] == '-')) ++n;
      if (n > 0 && rest.compare(n, 2, ": ") == 0) out += "l" + rest.substr(0, n) + " ";
    }
    return out;
  }
  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  TempFolderRec savedTemp_{};
  ListSettings savedSets_{};
  tb::WindowPtr win_ = nullptr;
};

// ---- Item pairs in the scratch file ----

ListItem ScriptItem(int16_t descs, int16_t comps) {
  ListItem item{};
  if (descs > 0) {
    item.descriptors = tb::NewHandleClear(descs * kPropDescrSize);
    auto* d = reinterpret_cast<ListDescriptor*>(*item.descriptors);
    for (int16_t i = 0; i < descs; ++i) {
      std::snprintf(d[i].text, sizeof d[i].text, "descriptor %d", i);
      d[i].code = static_cast<int16_t>(i + 1);
    }
    item.descCount = descs;
  }
  if (comps > 0) {
    item.components = tb::NewHandleClear(comps * kPropCompSize);
    auto* c = reinterpret_cast<ListComponent*>(*item.components);
    for (int16_t i = 0; i < comps; ++i) {
      std::snprintf(c[i].name, sizeof c[i].name, "Plaster %d", i);
      std::snprintf(c[i].unit, sizeof c[i].unit, "m2");
      std::snprintf(c[i].quantity, sizeof c[i].quantity, "%f", 1.25 * (i + 1));
      c[i].propCode = 3;
      c[i].keyCode = 1;
      c[i].amount = 1.25 * (i + 1) + 1e-9;
    }
    item.compCount = comps;
  }
  return item;
}

std::string Bytes(tb::Handle h) { return h == nullptr ? "" : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

TEST_F(ElementListing, PairsComeBackByteForByteFromTheirPositions) {
  ASSERT_TRUE(BeginListRun(nullptr, 0, true));
  ListRun* run = CurListRun();
  ASSERT_NE(run->scratchRef, 0);
  ListItem empty{};
  ListItem comps = ScriptItem(0, 3);
  // The first pair of a run follows the empty header at the start of the file.
  EXPECT_EQ(StoreItemPair(&empty, &comps), kStoredItemHeader);
  // Its empty first item is a bare header.
  EXPECT_EQ(run->scratchEnd, kStoredItemHeader + kStoredItemHeader + kStoredItemHeader + 3 * kPropCompSize);
  ListItem descs = ScriptItem(2, 0);
  const int32_t second = StoreItemPair(&descs, &comps);
  EXPECT_EQ(second, kStoredItemHeader * 3 + 3 * kPropCompSize);
  // A missing item is stored as an empty one.
  const int32_t third = StoreItemPair(nullptr, &descs);
  EXPECT_GT(third, second);
  EXPECT_EQ(StoreItemPair(nullptr, nullptr), 0);

  ListItem a{}, b{};
  ASSERT_EQ(LoadItemPair(second, &a, &b), 0);
  EXPECT_EQ(a.descCount, 2);
  EXPECT_EQ(a.compCount, 0);
  EXPECT_EQ(Bytes(a.descriptors), Bytes(descs.descriptors));
  EXPECT_EQ(a.components, nullptr);
  EXPECT_EQ(b.compCount, 3);
  EXPECT_EQ(Bytes(b.components), Bytes(comps.components));
  const auto* c = reinterpret_cast<const ListComponent*>(*b.components);
  EXPECT_DOUBLE_EQ(c[2].amount, 3.75 + 1e-9);
  DisposeListItem(&a, &b);
  ASSERT_EQ(LoadItemPair(kStoredItemHeader, &a, nullptr), 0);  // the second out is read and disposed
  EXPECT_EQ(a.descCount, 0);
  EXPECT_EQ(a.descriptors, nullptr);
  ASSERT_EQ(LoadItemPair(third, &a, &b), 0);
  EXPECT_EQ(a.descriptors, nullptr);
  EXPECT_EQ(Bytes(b.descriptors), Bytes(descs.descriptors));
  DisposeListItem(&a, &b);

  // Positions outside the written part are refused.
  for (int32_t pos : {0, -5, run->scratchEnd, run->scratchEnd + 1}) {
    EXPECT_EQ(LoadItemPair(pos, &a, &b), -1) << pos;
    EXPECT_EQ(a.descriptors, nullptr);
    EXPECT_EQ(b.components, nullptr);
  }
  const int32_t last = StoreItemPair(&descs, &comps);
  EXPECT_EQ(run->scratchEnd - last, 2 * kStoredItemHeader + 2 * kPropDescrSize + 3 * kPropCompSize);
  DisposeListItem(&descs, &comps);
  EndListRun();
  // A run that keeps no properties gives two empty items at every position.
  SetListFlag(&ListSets(), 3, false);
  ASSERT_TRUE(BeginListRun(nullptr, 0, true));
  ListItem keep = ScriptItem(1, 1);
  b = keep;
  EXPECT_EQ(LoadItemPair(100, &a, &b), 0);
  EXPECT_EQ(a.descriptors, nullptr);
  EXPECT_EQ(b.descriptors, nullptr);  // the out is emptied (its handles stay the caller's)
  DisposeListItem(&keep);
  EndListRun();
}

TEST_F(ElementListing, DamagedHeadersAreRefusedWithNothingLeft) {
  struct Case {
    const char* what;
    int32_t offset;  // into the pair's first stored item
    int32_t value;
    bool wide;
  };
  const Case cases[] = {
      {"negative descriptor count", 0, -1, false},
      {"negative component count", 2, -3, false},
      {"negative descriptor bytes", 4, -258, true},
      {"descriptor bytes not the count's", 4, 2 * kPropDescrSize - 1, true},
      {"component bytes not the count's", 8, 4 * kPropCompSize, true},
      {"sizes past the end", 8, 1000 * kPropCompSize, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(BeginListRun(nullptr, 0, true));
    ListRun* run = CurListRun();
    ListItem descs = ScriptItem(2, 3);
    const int32_t pos = StoreItemPair(&descs, &descs);
    ASSERT_GT(pos, 0);
    if (std::strcmp(c.what, "sizes past the end") == 0) {
      // A count that agrees with the bytes, both beyond what the run wrote.
      const int16_t count = 1000;
      int32_t n = 2;
      ASSERT_EQ(tb::SetFPos(run->scratchRef, tb::fsFromStart, pos + 2), tb::noErr);
      ASSERT_EQ(tb::FSWrite(run->scratchRef, &n, &count), tb::noErr);
    }
    ASSERT_EQ(tb::SetFPos(run->scratchRef, tb::fsFromStart, pos + c.offset), tb::noErr);
    int32_t n = c.wide ? 4 : 2;
    const int16_t v16 = static_cast<int16_t>(c.value);
    ASSERT_EQ(tb::FSWrite(run->scratchRef, &n, c.wide ? static_cast<const void*>(&c.value) : &v16), tb::noErr);
    ListItem a = ScriptItem(1, 0), b = ScriptItem(0, 1);
    DisposeListItem(&a, &b);
    EXPECT_EQ(LoadItemPair(pos, &a, &b), -1);
    EXPECT_EQ(a.descriptors, nullptr);
    EXPECT_EQ(a.components, nullptr);
    EXPECT_EQ(b.descriptors, nullptr);
    EXPECT_EQ(b.components, nullptr);
    DisposeListItem(&descs);
    EndListRun();
  }
}

TEST_F(ElementListing, TheScratchFileReplacesAnOldOneAndGoesWithTheRun) {
  {
    std::ofstream old(ScratchPath(folder_), std::ios::binary);
    old << std::string(5000, 'x');
  }
  ASSERT_TRUE(BeginListRun(nullptr, 0, true));
  int32_t eof = -1;
  ASSERT_EQ(tb::GetEOF(CurListRun()->scratchRef, &eof), tb::noErr);
  EXPECT_EQ(eof, 0);
  ListItem item = ScriptItem(0, 1);
  EXPECT_EQ(StoreItemPair(&item, nullptr), kStoredItemHeader);
  DisposeListItem(&item);
  EndListRun();
  EXPECT_EQ(CurListRun(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(ScratchPath(folder_)));
}

TEST_F(ElementListing, RunsThatCannotStartSayWhyAndLeaveNothing) {
  // No memory for the run record: the note of a task not done.
  tb::SetMemFaultHook(RefuseBlock);
  gRefuseSize = static_cast<tb::Size>(sizeof(ListRun));
  EXPECT_FALSE(BeginListRun(nullptr, 0, true));
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(CurListRun(), nullptr);
  EXPECT_EQ(LibPropCache(), nullptr);
  EXPECT_FALSE(IsListOutputOpen());
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find("not enough memory"), std::string::npos) << LastAlertText();
  // A temporary folder that is gone: the scratch file cannot be made.
  ClearShownAlerts();
  std::filesystem::remove_all(folder_);
  EXPECT_FALSE(BeginListRun(nullptr, 0, true));
  EXPECT_EQ(CurListRun(), nullptr);
  EXPECT_FALSE(IsListOutputOpen());
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find(ListItemText(709, 2)), std::string::npos) << LastAlertText();
  // The plan dump's run needs no scratch file.
  ClearShownAlerts();
  ASSERT_TRUE(BeginPropRun());
  EXPECT_EQ(CurListRun()->scratchRef, 0);
  EXPECT_EQ(ListOut().noWrite, 1);
  EndPropRun();
  EXPECT_TRUE(ShownAlerts().empty());
}

// ---- The scope ----

TEST_F(ElementListing, TheSourceFollowsTheSelectionAndTheMarquee) {
  OpenListWin();
  const int32_t dim = AddRecord(kDimType, 1);
  const int32_t wall = AddRecord(kWallType, 1);
  ClearSelList();
  AppendSelEntry(20, dim, 0);  // a dimension is not listed
  EXPECT_FALSE(SelHasListElems(kListKind));
  EXPECT_EQ(StoreListSource(kListKind, false), kSourceStories);
  EXPECT_FALSE(IsListOutdated(kListKind));
  SetMarqueeBox(Box{0, 0, 4, 3});
  EXPECT_TRUE(IsListOutdated(kListKind));  // a marquee came
  EXPECT_EQ(StoreListSource(kListKind, true), kSourceMarquee);
  EXPECT_EQ(GetListSource()->elems.mode, kSourceStories);  // only asked
  EXPECT_EQ(StoreListSource(kListKind, false), kSourceMarquee);
  // The marquee moved by at most 0.0001 lists the same elements; further, or gone, it does not.
  MoveMarqueeBox(0.00009, -0.00009);
  EXPECT_FALSE(IsListOutdated(kListKind));
  MoveMarqueeBox(0.0002, 0);
  EXPECT_TRUE(IsListOutdated(kListKind));
  MoveMarqueeBox(-0.0002, 0);
  ResetMarquee();
  EXPECT_TRUE(IsListOutdated(kListKind));

  // A selection listing: out of date when the selection changes, or holds no listed element.
  AppendSelEntry(3, wall, 0);
  EXPECT_TRUE(IsListOutdated(kListKind));
  EXPECT_EQ(StoreListSource(kListKind, false), kSourceSelection);
  EXPECT_FALSE(IsListOutdated(kListKind));
  AppendSelEntry(20, dim, 0);
  EXPECT_TRUE(IsListOutdated(kListKind));
  EXPECT_EQ(StoreListSource(kListKind, false), kSourceSelection);
  ClearSelList();
  AppendSelEntry(20, dim, 0);
  EXPECT_TRUE(IsListOutdated(kListKind));
  // Other settings, or a changed plan, outdate any listing.
  ClearSelList();
  StoreListSource(kListKind, false);
  EXPECT_FALSE(IsListOutdated(kListKind));
  SetListFlag(&ListSets(), 20, true);
  EXPECT_TRUE(IsListOutdated(kListKind));
  StoreListSource(kListKind, false);
  // A logged change of a listed element; a room change outdates the room listings only.
  const bool logging = IsUndoLogging();
  SetUndoLogging(true);
  LogElemChange(19, AddRecord(kRoomType, 1));
  EXPECT_FALSE(IsListOutdated(kListKind));
  EXPECT_EQ(GetListSource()->rooms.planChanged, 1);
  EXPECT_EQ(GetListSource()->calc.planChanged, 1);
  LogElemChange(3, wall);
  SetUndoLogging(logging);
  EXPECT_TRUE(IsListOutdated(kListKind));
  // Without the window there is nothing up to date.
  StoreListSource(kListKind, false);
  EXPECT_FALSE(IsListOutdated(kListKind));
  ForgetListSource(kListKind);
  CloseWin(win_);
  win_ = nullptr;
  EXPECT_TRUE(IsListOutdated(kListKind));
}

TEST_F(ElementListing, ClosingTheWindowTurnsItsSourceBackToTheStories) {
  EditorHooks hooks{};
  hooks.calcWinClosed = ForgetListSource;  // as the program installs it
  SetEditorHooks(hooks);
  OpenListWin();
  AppendSelEntry(3, AddRecord(kWallType, 1), 0);
  ASSERT_EQ(StoreListSource(kListKind, false), kSourceSelection);
  ClearSelList();
  ASSERT_EQ(GetListSource()->elems.selChanged, 1);
  CloseWin(win_);
  win_ = nullptr;
  EXPECT_EQ(GetListSource()->elems.mode, kSourceStories);
  EXPECT_EQ(GetListSource()->elems.selChanged, 0);
  ResetEditorHooks();
}

TEST_F(ElementListing, StoriesAreMarkedByStateLayerAndRange) {
  SetStories(0, 3);
  // The settings' range 5..2 on stories 0..3 becomes 3..3.
  SetListFlag(&ListSets(), 11, true);
  ListSets().firstStory = 5;
  ListSets().lastStory = 2;
  int16_t from = -9, to = -9;
  ASSERT_EQ(NewListMarks(0), 0);
  MarkListElems(kListKind, kSourceStories, &from, &to);
  EXPECT_EQ(from, 3);
  EXPECT_EQ(to, 3);
  ListSets().firstStory = 1;
  ListSets().lastStory = 2;
  const int32_t wall2 = AddRecord(kWallType, 2, 0, 1);
  const int32_t wallOff = AddRecord(kWallType, 1, 0, 3);
  const int32_t slab2 = AddRecord(kCeilType, 2, 0, 1);
  const int32_t slab1 = AddRecord(kCeilType, 1, 0, 2);
  const int32_t deadWall = AddRecord(kWallType, -1, 0, 1);
  DisposeListMarks(0);
  ASSERT_EQ(NewListMarks(0), 0);
  MarkListElems(kListKind, -1, &from, &to);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 2);
  EXPECT_TRUE(IsElemSelFlagged(kWallType, wall2));  // any positive state
  EXPECT_FALSE(IsElemSelFlagged(kWallType, wallOff));
  EXPECT_FALSE(IsElemSelFlagged(kWallType, deadWall));
  EXPECT_FALSE(IsElemSelFlagged(kCeilType, slab2));  // slabs only with state 1
  EXPECT_TRUE(IsElemSelFlagged(kCeilType, slab1));
  DisposeListMarks(0);
  EXPECT_EQ(GetSelFlagsOfType(kWallType, nullptr), nullptr);
}

TEST_F(ElementListing, TheRoomFilterUnmarksOtherCategories) {
  SetStories(0, 0);
  RoomListOpts& opts = RoomListSets();
  const RoomListOpts savedOpts = opts;
  const std::vector<int16_t> savedCats = RoomListCats();
  SetRoomListFlag(&opts, 22, true);
  RoomListCats() = {2, 4};
  std::vector<int32_t> rooms;
  for (int16_t category : {2, 3, 4}) {
    const int32_t r = AddRecord(kRoomType, 1);
    elemfields::Write<int16_t>(GetElemRec(kRoomType, r), elemfields::kRoomCategory, category);
    rooms.push_back(r);
  }
  ASSERT_EQ(NewListMarks(1), 0);
  MarkListElems(38, kSourceStories, nullptr, nullptr);
  EXPECT_TRUE(IsElemSelFlagged(kRoomType, rooms[0]));
  EXPECT_FALSE(IsElemSelFlagged(kRoomType, rooms[1]));
  EXPECT_TRUE(IsElemSelFlagged(kRoomType, rooms[2]));
  DisposeListMarks(1);
  opts = savedOpts;
  RoomListCats() = savedCats;
}

// ---- The run ----

TEST_F(ElementListing, AWindowWithoutListedElementsGetsItsHeadingOnly) {
  OpenListWin();
  AddRecord(kDimType, 1);
  ASSERT_TRUE(BeginListRun(win_, 0, true));
  RunListing(false, kSourceStories, win_);
  EndListRun();
  EXPECT_EQ(WinText(), "\rQuantity list of the plan  \r\r");
  EXPECT_EQ(Passes(WinText()), "");
}

TEST_F(ElementListing, StoriesAreCollectedAndListedAsTheSettingsSay) {
  SetStories(0, 1);
  AddRecord(kWallType, 1, 0, 0);
  AddRecord(kWallType, 1, 0, 1);
  OpenListWin();
  struct Case {
    const char* what;
    std::vector<int16_t> on, off;
    std::string passes;
  };
  const Case cases[] = {
      {"each story", {}, {}, "l0 l1 "},
      {"all kinds off: no pass at all", {}, {12, 13, 14, 15, 16, 17, 18, 19}, ""},
      {"all stories together", {54}, {}, "l-32001 "},
      {"walls only, from story 1", {11}, {13, 14, 15, 16, 17, 18, 19}, "l1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetListSettings();
    for (int16_t n : c.on) SetListFlag(&ListSets(), n, true);
    for (int16_t n : c.off) SetListFlag(&ListSets(), n, false);
    ListSets().firstStory = 1;
    ListSets().lastStory = 1;
    const ListSettings before = ListSets();
    if (TextDocHandle doc = GetTextDoc(win_)) ClearTextDoc(doc);
    ASSERT_TRUE(BeginListRun(win_, 0, true));
    RunListing(false, kSourceStories, win_);
    EndListRun();
    EXPECT_EQ(Passes(WinText()), c.passes) << WinText();
    EXPECT_EQ(std::memcmp(&before, &ListSets(), sizeof before), 0);
    EXPECT_EQ(GetSelFlagsOfType(kWallType, nullptr), nullptr);  // the marks went with the run
  }
}

TEST_F(ElementListing, AnExportListsEveryKindAndLeavesTheSettingsAsTheyWere) {
  SetStories(0, 0);
  AddRecord(kWallType, 1, 0, 0);
  for (int16_t n = 12; n <= 19; ++n) SetListFlag(&ListSets(), n, false);
  SetListFlag(&ListSets(), 40, false);
  const ListSettings before = ListSets();
  const std::string name = std::string(1, 8) + "list.tsv";
  tb::HCreate(vol_, dir_, reinterpret_cast<const unsigned char*>(name.data()), tb::FourCC("XCEL"), tb::FourCC("TEXT"));
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, reinterpret_cast<const unsigned char*>(name.data()), tb::fsWrPerm, &ref), tb::noErr);
  ASSERT_TRUE(BeginListRun(nullptr, ref, true));
  EXPECT_EQ(ListOut().toFile, 1);
  RunListing(true, kSourceStories, nullptr);
  EndListRun();
  tb::FSClose(ref);
  // The wall of story 0 listed in a row of its own.
  std::ifstream in(folder_ + "/list.tsv", std::ios::binary);
  std::stringstream rows;
  rows << in.rdbuf();
  EXPECT_NE(rows.str().find("\r\n0\tWall\t"), std::string::npos) << rows.str();
  EXPECT_EQ(std::memcmp(&before, &ListSets(), sizeof before), 0);
}

}  // namespace

}  // namespace element_listing_test
