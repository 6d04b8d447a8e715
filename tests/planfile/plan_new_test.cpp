// A new plan document, and a plan file opened, in place of the open one.
#include "planfile/plan_new.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "addons/linked_views.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/tools_typesets.h"
#include "plandraw/disp_list.h"
#include "plandraw/window_redraw.h"
#include "base/standin_calls.h"
#include "dialogs/files/folder_dialogs.h"
#include "database/plan_db.h"
#include "database/plan_read_state.h"
#include "database/shell_services.h"
#include "database/compaction.h"
#include "database/db_check.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "base/memory_blocks.h"
#include "script/part_files.h"
#include "support/script_parts.h"
#include "library/script_sources.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "dialogs/alerts.h"
#include "library/archive_lib_installs.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_files.h"
#include "library/lib_load.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "library/par_lists.h"
#include "library/lib_reload.h"
#include "M/store/env_record.h"
#include "planfile/archive_write.h"
#include "planfile/doc_settings.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "planfile/plan_services.h"
#include "planfile/portable_picts.h"
#include "planfile/project_receive.h"
#include "planfile/share_header.h"
#include "shared/share_services.h"
#include "planfile/settings_sects.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "render/picture_files.h"
#include "render/tiff_pictures.h"
#include "shell/menu_state.h"
#include "shell/app/start_settings.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "windows/doc_titles.h"
#include "windows/stored_views.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace plan_new_test {

namespace {

// How often the modal dialog id came up since the shown list was cleared.
int ShownCount(int16_t id) {
  int n = 0;
  for (const tb::ModalRecord& m : ShownAlerts()) n += m.id == id ? 1 : 0;
  return n;
}

class NewPlan : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ASSERT_TRUE(tb::StartScreen(64, 64));
    tb::InitGraf(nullptr);
    ResetSettingSects();
    InitPlanStream();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    info.last = 1;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);
    plan_ = NewPlanWin();
    ASSERT_NE(plan_, nullptr);
  }
  void TearDown() override {
    UnmarkInUse();
    // An opened plan is drawn anew, which gives the plan window's display lists their blocks.
    DisposeDispLists();
    if (plan_ != nullptr) RemoveFromWinList(plan_);
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  PlanFileHeader Header(const std::string& name) {
    const int16_t ref = OpenFile(name);
    PlanFileHeader h{};
    EXPECT_EQ(ReadPlanFileHeader(ref, &h), 0);
    CloseFile(ref);
    return h;
  }
  tb::WindowPtr plan_ = nullptr;
};

TEST_F(NewPlan, TheOpenPlanMakesWayForAnEmptyUntitledOneKeepingItsSettings) {
  AddElem(kLineType);
  AddElem(kLineType);
  int16_t number = 0;
  NewWinDocRec(20, plan_, "Home.pln", 7, &number, "Home", nullptr, 0);
  const std::string p = PName("Home.pln");
  ASSERT_TRUE(SavePlanFileIn(plan_, vol_, dir_, P(p), 7, true)) << LastSaveError();
  ASSERT_STRNE(Header("Home.pln").openedBy, "");
  SetDocChanged(plan_, true);
  std::string s324(128, '\0');
  s324[40] = 'k';
  ASSERT_TRUE(PutSettingSect(324, reinterpret_cast<const uint8_t*>(s324.data())));
  const tb::Handle tools = ToolDefaultList();

  NewPlanDoc(false);

  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 0);
  // The file of the previous plan is no longer marked as this user's.
  EXPECT_STREQ(Header("Home.pln").openedBy, "");
  EXPECT_EQ(GetInUseRec().folderId, 0);
  // Untitled, without a file, unchanged.
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan_, fileName, title);
  EXPECT_STRNE(fileName, "Home.pln");
  EXPECT_NE(std::string(title), "Home");
  int16_t kind = 0;
  EXPECT_FALSE(GetWinDocInfo(plan_, &kind));
  EXPECT_FALSE(IsDocChanged(plan_));
  // Without the defaults the settings and the tool defaults of the previous plan stay.
  std::string img(128, '\0');
  ASSERT_TRUE(GetSettingSect(324, reinterpret_cast<uint8_t*>(img.data())));
  EXPECT_EQ(img[40], 'k');
  EXPECT_EQ(ToolDefaultList(), tools);
  // The empty plan takes new elements.
  EXPECT_EQ(AddElem(kLineType), 1);
}

class OpenPlan : public NewPlan {
 protected:
  void SetUp() override {
    NewPlan::SetUp();
    ASSERT_EQ(InitFileRefs(), 0);
    SetDirRefLoc(kDocFolder, vol_, dir_);
    int16_t v = 0;
    int32_t d = 0;
    GetDirRefLoc(kDocFolder, &v, &d);
    ASSERT_EQ(d, dir_);
    StartAlertRig();
    // The library in use is the plan folder: plans saved here name it and open without a question.
    char path[emu::kMaxPathText] = "";
    ASSERT_TRUE(emu::GetDirectory(vol_, dir_, path));
    const std::string full = path;
    tb::Handle list = NewDirList();
    AddDirListItem(list, 0, dir_, vol_, full.substr(full.find_last_of('\\') + 1).c_str());
    SetLibFolderList(&list);
  }
  void TearDown() override {
    DisposeLibFolderList();
    StopAlertRig();
    DisposeFileRefs();
    NewPlan::TearDown();
  }
  // A plan of n lines saved as name, then an open plan of two arcs titled "Open".
  std::string SavePlanOf(const std::string& name, int n) {
    for (int i = 0; i < n; ++i) AddElem(kLineType);
    const std::string p = PName(name);
    EXPECT_TRUE(SavePlanFileIn(plan_, vol_, dir_, P(p), 7, true)) << LastSaveError();
    UnmarkInUse();
    ClearInUseMark(vol_, dir_, P(p));
    EXPECT_STREQ(Header(name).openedBy, "");
    const std::string bytes = HostRead(name);
    NewPlanDoc(false);
    AddElem(kArcType);
    AddElem(kArcType);
    SetWinDocTitle(plan_, "Open.pln", "Open");
    return bytes;
  }
  int16_t Open(const std::string& name) {
    const std::string p = PName(name);
    ClearAlertShown();
    ClearShownAlerts();
    return OpenPlanFile(false, P(p), kDocFolder);
  }
  std::string Title() {
    char fileName[32] = {}, title[32] = {};
    GetWinFileName(plan_, fileName, title);
    return title;
  }
  // The sections of a plan file: (id, body offset, length), up to the end mark.
  struct Sect {
    int16_t id;
    size_t at;
    int32_t length;
  };
  static std::vector<Sect> Sections(const std::string& bytes) {
    std::vector<Sect> out;
    size_t at = kPlanHeaderSize;
    while (at + 6 <= bytes.size()) {
      int16_t id = 0;
      int32_t len = 0;
      std::memcpy(&id, bytes.data() + at, 2);
      std::memcpy(&len, bytes.data() + at + 2, 4);
      out.push_back({id, at + 6, len});
      if (id == kSectEnd || len < 0) break;
      at += 6 + static_cast<size_t>(len);
    }
    return out;
  }
  static constexpr int16_t kDocFolder = 7;
};

TEST(PlanVersionText, MajorAndMinorWithTrailingZerosCut) {
  struct Case {
    int32_t version;
    const char* text;
  };
  const Case cases[] = {{5100, " (5.1)"}, {4180, " (4.18)"}, {4100, " (4.1)"}, {4000, " (4.0)"},
                        {4205, " (4.205)"}, {4250, " (4.25)"}, {5200, " (5.2)"}, {0, " (0.0)"}};
  for (const Case& c : cases) {
    char out[32];
    FormatVersionText(c.version, " (", ")", out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.version;
  }
  char small[4];
  FormatVersionText(5100, " (", ")", small, sizeof small);
  EXPECT_EQ(std::strlen(small), 3u);
}

TEST_F(OpenPlan, OnlyTheVersionsOfAReadableFormatPassTheGate) {
  struct Case {
    int16_t headerErr;
    int32_t version;
    bool recovery;
    int16_t result;
  };
  const Case cases[] = {
      {0, 5100, false, 0}, {0, 4100, false, 0}, {0, 4180, false, 0}, {0, 4500, false, 0}, {0, 4900, false, 0},
      {0, 0, false, 0},    {0, 1000, false, 0}, {0, 5101, false, 4}, {0, 5200, false, 4}, {0, 4101, false, 3},
      {0, 4150, false, 3}, {0, 4179, false, 3}, {0, 1001, false, 3}, {0, -1, false, 3},   {0, 4501, false, 2},
      {0, 4700, false, 2}, {0, 4899, false, 2}, {0, 5000, true, 2},  {0, 5100, true, 0},  {-39, 5100, false, 5},
  };
  for (const Case& c : cases) {
    PlanFileHeader h{};
    h.version = c.version;
    ClearAlertShown();
    ClearShownAlerts();
    EXPECT_EQ(CheckPlanVersion(c.headerErr, h, c.recovery), c.result) << c.version;
    // Every refusal tells the user; an open that goes on shows nothing.
    EXPECT_EQ(ShownAlerts().empty(), c.result == 0) << c.version;
  }
  PlanFileHeader h{};
  h.version = 5200;
  ClearAlertShown();
  ClearShownAlerts();
  CheckPlanVersion(0, h, false);
  EXPECT_NE(LastAlertText().find("5.2"), std::string::npos) << LastAlertText();
}

TEST_F(NewPlan, ExtensionsOfAKindAreCutOffTitles) {
  struct Case {
    const char* name;
    const char* title;
    const char* ext;
    int16_t kind;
    bool cut;
    const char* after;
  };
  const Case cases[] = {
      {"Home.bpn", "Home.bpn", nullptr, 9, true, "Home"},  {"Home.BPN", "Home.BPN", nullptr, 9, true, "Home"},
      {"Home.pln", "Home.pln", nullptr, 9, false, "Home.pln"}, {"Home.old", "Home.old", ".OLD", 9, true, "Home"},
      {"", "Home.bpn", nullptr, 9, true, "Home"},          {"Home", "Home", nullptr, 9, false, "Home"},
      {"a.b.bpn", "a.b.bpn", nullptr, 9, true, "a.b"},
  };
  for (const Case& c : cases) {
    const std::string n = PName(c.name);
    char title[64];
    std::strcpy(title, c.title);
    EXPECT_EQ(StripKindExt(P(n), title, c.ext, c.kind), c.cut) << c.name;
    EXPECT_STREQ(title, c.after) << c.name;
  }
}

TEST_F(NewPlan, ArchiveAndOtherKindExtensionsAreTriedInTurn) {
  struct Case {
    const char* name;
    const char* title;
    bool cut;
    const char* after;
  };
  // Kinds 8 (".pla") and 13 (".pac") are archives; ".Archiv" in any case as well.
  const Case archives[] = {
      {"Home.pla", "Home.pla", true, "Home"},        {"Home.PAC", "Home.PAC", true, "Home"},
      {"Home.archiv", "Home.archiv", true, "Home"},  {"Home.pln", "Home.pln", false, "Home.pln"},
      {"", "Home.pla", true, "Home"},                {"Home.pla", "Other", false, "Other"},
      {"a.b.pac", "a.b.pac", true, "a.b"},
  };
  for (const Case& c : archives) {
    const std::string n = PName(c.name);
    char title[64];
    std::strcpy(title, c.title);
    EXPECT_EQ(StripPlanFileExt(P(n), title), c.cut) << c.name;
    EXPECT_STREQ(title, c.after) << c.name;
  }
  // Up to six kinds, the first that fits cuts; kinds of 0 are passed over; without any, the
  // extension alone.
  const std::string n = PName("Home.bpc");
  char title[64] = "Home.bpc";
  EXPECT_FALSE(StripKindsExt(P(n), title, nullptr, 7, 8, 9, 11, 13));
  EXPECT_STREQ(title, "Home.bpc");
  EXPECT_TRUE(StripKindsExt(P(n), title, nullptr, 7, 0, 0, 0, 0, 15));
  EXPECT_STREQ(title, "Home");
  std::strcpy(title, "Home.bpc");
  EXPECT_TRUE(StripKindsExt(P(n), title, ".BPC", 0));
  EXPECT_STREQ(title, "Home");
}

TEST_F(OpenPlan, APlanFileBecomesThePlanOfThePlanWindow) {
  SavePlanOf("Home.pln", 3);
  ClearStandInCalls();
  ASSERT_EQ(Open("Home.pln"), kPlanOpened);
  EXPECT_EQ(CountStandInCalls("StoryNumsToIndexes"), 1);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 3);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 0);
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan_, fileName, title);
  EXPECT_STREQ(fileName, "Home.pln");
  EXPECT_EQ(std::string(title).rfind("Home", 0), 0u) << title;
  EXPECT_FALSE(IsDocChanged(plan_));
  // The file carries this user's name while it is open.
  EXPECT_STREQ(Header("Home.pln").openedBy, GetInUseRec().user);
  EXPECT_EQ(GetInUseRec().folderId, dir_);
  EXPECT_TRUE(ShownAlerts().empty());
}

TEST_F(OpenPlan, ARefusedOrDamagedFileLeavesTheOpenPlanAsItWas) {
  const std::string good = SavePlanOf("Home.pln", 3);
  auto withVersion = [&](int32_t v) {
    std::string b = good;
    PutLongAt(b.data() + 4, v);
    return b;
  };
  size_t lineSect = 0;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= good.size();) {
    if (GetShortAt(good.data() + pos) == 505) lineSect = pos;
    pos += 6 + static_cast<size_t>(GetLongAt(good.data() + pos + 2));
  }
  ASSERT_NE(lineSect, 0u);
  struct Case {
    const char* name;
    std::string bytes;
    int16_t result;
  };
  const Case cases[] = {
      {"a newer version", withVersion(5200), kPlanOpenRefused},
      {"an unreadable old version", withVersion(4150), kPlanOpenRefused},
      {"a refused version", withVersion(4700), kPlanOpenRefused},
      {"an older version of another reader", withVersion(4000), kPlanOpenRefused},
      {"not a plan", "XY" + good.substr(2), kPlanOpenRefused},
      {"a short header", good.substr(0, 40), kPlanOpenRefused},
      {"cut inside the tables", good.substr(0, lineSect + 50), kPlanReadFailed},
  };
  for (const Case& c : cases) {
    HostWrite("bad.pln", c.bytes);
    EXPECT_EQ(Open("bad.pln"), c.result) << c.name;
    EXPECT_FALSE(ShownAlerts().empty()) << c.name;
    EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 2) << c.name;
    EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0) << c.name;
    EXPECT_EQ(Title(), "Open") << c.name;
    // The file is not touched, not even by an in-use mark.
    EXPECT_TRUE(HostRead("bad.pln") == c.bytes) << c.name;
  }
  EXPECT_EQ(Open("missing.pln"), kPlanOpenRefused);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 2);
}

// Every way out of a refused open gives back what the open took: the watch cursor is popped and a
// recovery open's flag is cleared, so that the next open is an ordinary one.
TEST_F(OpenPlan, ARefusedOpenGivesBackTheCursorAndTheRecoveryFlag) {
  const std::string good = SavePlanOf("Home.pln", 1);
  std::string newer = good;
  PutLongAt(newer.data() + 4, 5200);
  HostWrite("newer.pln", newer);
  const int depth = GetCursorStackDepth();
  for (const char* name : {"newer.pln", "missing.pln"}) {
    for (bool recovery : {false, true}) {
      SetPlanRecoveryOpen(recovery);
      EXPECT_EQ(Open(name), kPlanOpenRefused) << name << recovery;
      EXPECT_FALSE(PlanRecoveryOpen()) << name << recovery;
      EXPECT_EQ(GetCursorStackDepth(), depth) << name << recovery;
    }
  }
  ASSERT_EQ(Open("Home.pln"), kPlanOpened);
  EXPECT_EQ(GetCursorStackDepth(), depth);
}

// The progress of an open shows the file's two dates as the time without seconds and the long date;
// a file whose dates cannot be had, or either of whose dates is 0, shows " ? " for both.
TEST_F(OpenPlan, TheFileDateTextsAreTimeAndLongDateOrAQuestionMark) {
  SavePlanOf("Home.pln", 1);
  const std::string p = PName("Home.pln");
  constexpr uint32_t kCreated = 1700000000, kModified = 1750000000;
  ASSERT_EQ(SetFileDates(vol_, dir_, P(p), kCreated, kModified), 0);
  char created[kFileDateTextSize] = {}, modified[kFileDateTextSize] = {};
  GetFileDateTexts(vol_, dir_, P(p), created, modified);
  for (auto [clock, text] : {std::pair{kCreated, created}, std::pair{kModified, modified}}) {
    char date[256] = {}, time[256] = {};
    GetDateTimeStr(clock, 1, date, time);
    EXPECT_EQ(std::string(text), std::string(time) + " " + date);
    EXPECT_EQ(std::count(time, time + std::strlen(time), ':'), 1) << "no seconds: " << time;
  }
  EXPECT_STRNE(created, modified);
  const std::string missing = PName("missing.pln");
  GetFileDateTexts(vol_, dir_, P(missing), created, modified);
  EXPECT_STREQ(created, " ? ");
  EXPECT_STREQ(modified, " ? ");
}

// A list window's plan data goes to the folder of its kind, as a file of the list-data type; a kind
// without a folder writes nothing.
TEST_F(OpenPlan, ListPlanDataGoesToTheFolderOfItsKind) {
  AddElem(kLineType);
  const std::string p = PName("List.pln");
  ASSERT_TRUE(SaveListPlanData(P(p), 7)) << LastSaveError();
  EXPECT_EQ(Header("List.pln").fileType, kFileTypeListData);
  const std::string other = PName("Nowhere.pln");
  EXPECT_FALSE(SaveListPlanData(P(other), 0));
  EXPECT_FALSE(HostExists("Nowhere.pln"));
}

TEST_F(OpenPlan, ABackupOpensUnderItsNameWithoutTheFile) {
  const std::string good = SavePlanOf("Home.pln", 1);
  HostWrite("Home.bpn", good);
  ASSERT_EQ(Open("Home.bpn"), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  EXPECT_EQ(Title().find(".bpn"), std::string::npos) << Title();
  int16_t kind = 0;
  EXPECT_FALSE(GetWinDocInfo(plan_, &kind));
  // Nobody marks a backup as in use.
  EXPECT_STREQ(Header("Home.bpn").openedBy, "");
}

TEST_F(OpenPlan, AStationeryPadOpensAsANewChangedPlan) {
  const std::string good = SavePlanOf("Pad.pln", 2);
  const std::string p = PName("Pad.pln");
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, dir_, P(p), &info), tb::noErr);
  info.fdFlags |= 0x0800;
  ASSERT_EQ(tb::HSetFInfo(vol_, dir_, P(p), &info), tb::noErr);
  ASSERT_EQ(Open("Pad.pln"), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_TRUE(IsDocChanged(plan_));
  EXPECT_NE(Title(), "Pad");
  EXPECT_STREQ(Header("Pad.pln").openedBy, "");
}

TEST_F(OpenPlan, StoredAndLinkedViewsTravelWithThePlanUnchanged) {
  auto block = [](const std::string& bytes) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  };
  auto long4 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // Quick views: head, two boxes, three items, a text; view sets: two entries; linked views: one.
  const std::string quick = long4(7) + long4(1) + long4(2) + long4(64) + long4(12) + long4(5) + std::string(8, 'r') +
                            std::string(64, 'b') + std::string(12, 'i') + "views";
  const std::string sets = long4(2) + std::string(54, 's') + long4(3) + "abc" + std::string(54, 't') + long4(0);
  StoreQuickViews(block(quick));
  StoreViewSet(block(sets));
  // A linked view as a save of the floor plan as a Pagemonde drawing makes it.
  const std::string drawing = root_ + "/Views.mpg";
  AddLinkedView(drawing.c_str());
  ASSERT_EQ(LinkedViewCount(), 1);
  const std::string saved = SavePlanOf("Views.pln", 1);
  auto body = [](const std::string& file, int16_t id) {
    for (const Sect& s : Sections(file)) {
      if (s.id == id) return file.substr(s.at, static_cast<size_t>(s.length));
    }
    return std::string("none");
  };
  EXPECT_EQ(body(saved, kSectQuickViews), quick);
  EXPECT_EQ(body(saved, kSectViewSets), sets);
  const std::string linked = body(saved, kSectLinkedViews);
  ASSERT_GE(linked.size(), 12u + 16u);
  int32_t sizes[3];
  std::memcpy(sizes, linked.data(), 12);
  EXPECT_EQ(sizes[0], 16);
  EXPECT_EQ(int64_t{12} + sizes[0] + sizes[1] + sizes[2], static_cast<int64_t>(linked.size()));
  // A new plan has none.
  EXPECT_EQ(StoredViews(kQuickViews), nullptr);
  ASSERT_EQ(Open("Views.pln"), kPlanOpened);
  auto kept = [](StoredViewKind k) {
    tb::Handle h = StoredViews(k);
    return h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : std::string("none");
  };
  EXPECT_EQ(kept(kQuickViews), quick);
  EXPECT_EQ(kept(kViewSets), sets);
  ASSERT_EQ(LinkedViewCount(), 1);
  char path[300] = "";
  GetLinkAliasPath(0, path);
  EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/')), "/Views.mpg");

  // Sizes that do not add up fail the read, and the plan that was open keeps its views.
  for (const auto& [id, damaged] : {std::pair<int16_t, size_t>{kSectQuickViews, 12}, {kSectViewSets, 4 + 54}}) {
    std::string bad = saved;
    for (const Sect& s : Sections(saved)) {
      if (s.id == id) bad[s.at + damaged] = 0x7F;
    }
    HostWrite("Bad.pln", bad);
    EXPECT_EQ(Open("Bad.pln"), kPlanReadFailed) << id;
    EXPECT_EQ(kept(kQuickViews), quick) << id;
  }
  // Linked views whose sizes disagree with the section are stepped over.
  std::string odd = saved;
  for (const Sect& s : Sections(saved)) {
    if (s.id == kSectLinkedViews) odd[s.at] = 8;
  }
  HostWrite("Odd.pln", odd);
  ASSERT_EQ(Open("Odd.pln"), kPlanOpened);
  EXPECT_EQ(LinkedViewCount(), 0);
  ClearStoredViews();
}

// A run that did not end left the plan's global data in the temporary folder; the next start opens
// it as the start-up document does.
TEST_F(OpenPlan, ARecoveryOpenTakesThePlansGlobalDataWithItsNamesAndMarksItChanged) {
  const int32_t temp = [&] {
    const std::string path = root_ + "/Temp";
    mkdir(path.c_str(), 0700);
    int16_t v = 0;
    int32_t d = 0;
    EXPECT_EQ(tb::HostPathToDirID(path, &v, &d), tb::noErr);
    return d;
  }();
  const TempFolderRec oldTemp = TempFolder();
  SetTempFolder(TempFolderRec{vol_, temp});
  // A plan of two stories, the document "House.pln" of the plan folder.
  ASSERT_EQ(CurStoryInfo().first, 0);
  ASSERT_EQ(CurStoryInfo().last, 1);
  AddElem(kLineType);
  AddElem(kLineType);
  SetWinDocTitle(plan_, "House.pln", "House");
  UpdWinDocSpec(plan_, false);
  ASSERT_EQ(WriteDbTempFile(0, false), 0);
  const std::string global = "@Global.T";
  const std::string bytes = HostRead("Temp/" + global);
  ASSERT_FALSE(bytes.empty());

  NewPlanDoc(false);
  AddElem(kArcType);
  SetDirRefLoc(kDocFolder, vol_, temp);
  SetPlanRecoveryOpen(true);
  ClearStandInCalls();
  ASSERT_EQ(OpenPlanFile(false, P(PName(global)), kDocFolder), kPlanOpened);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 0);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 1);
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan_, fileName, title);
  EXPECT_STREQ(fileName, "House.pln");
  EXPECT_STREQ(title, "House");
  EXPECT_TRUE(IsDocChanged(plan_));
  EXPECT_EQ(CountStandInCalls("WriteRecoveryReport"), 1);
  EXPECT_EQ(CountStandInCalls("StoryNumsToIndexes"), 0) << "a recovered plan keeps its story numbers";
  // The plan's own folder is the plan folder again: a save goes where the plan was.
  int16_t v = 0;
  int32_t d = 0;
  GetDirRefLoc(kDocFolder, &v, &d);
  EXPECT_EQ(d, dir_);

  // Data of another version are not recovered.
  std::string old = bytes;
  const int32_t v5000 = 5000;
  std::memcpy(&old[offsetof(PlanFileHeader, version)], &v5000, 4);
  HostWrite("Temp/" + global, old);
  NewPlanDoc(false);
  AddElem(kArcType);
  SetDirRefLoc(kDocFolder, vol_, temp);
  ClearShownAlerts();
  EXPECT_EQ(OpenPlanFile(false, P(PName(global)), kDocFolder), kPlanOpenRefused);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 1);
  ASSERT_FALSE(ShownAlerts().empty());
  tb::StringHandle text = tb::GetString(1013);
  ASSERT_NE(text, nullptr);
  const std::string expected(reinterpret_cast<const char*>(*text + 1), (*text)[0]);
  EXPECT_NE(ShownAlerts().back().params[0].find(expected), std::string::npos);
  // An ordinary open never takes such a file.
  SetPlanRecoveryOpen(false);
  HostWrite("Temp/" + global, bytes);
  EXPECT_NE(OpenPlanFile(false, P(PName(global)), kDocFolder), kPlanOpened);
  SetTempFolder(oldTemp);
}

// Objects placed on parts of one library, the plan saved, and the open made under another library.
class OpenPlanParts : public OpenPlan {
 protected:
  void SetUp() override {
    OpenPlan::SetUp();
    ResetLoadedLib();
    ClearMissingItems();
    // The plan files reach the library's checks of missing items through these, as at start-up.
    InstallArchiveLibHooks();
  }
  void TearDown() override {
    ResetLoadedLib();
    ClearMissingItems();
    OpenPlan::TearDown();
  }
  // A loaded library of those parts whose folder list names the plan's folder (so that a plan saved
  // with it finds its folders and opens against the library loaded, nobody asked).
  void Library(std::initializer_list<const char*> titles) {
    ResetLoadedLib();
    for (const char* t : titles) EnterLibPartFile(t, t, 1, 2, kLibKindObject, 1);
    SetLibLoadedFlag(true);
    char path[emu::kMaxPathText] = "";
    ASSERT_TRUE(emu::GetDirectory(vol_, dir_, path));
    const std::string full = path;
    tb::Handle list = NewDirList();
    AddDirListItem(list, 0, dir_, vol_, full.substr(full.find_last_of('\\') + 1).c_str());
    SetLibFolderList(&list);
  }
  static int32_t PlaceObject(const char* title) {
    const int32_t i = AddElem(kSymbType);
    R<Symb>(kSymbType, i)->libInd = FindLibPartByName(title, kLibKindObject, false);
    UpdElemCheckSum(GetElemRec(kSymbType, i), false);
    return i;
  }
  static std::string TitleOfObject(int32_t i) {
    LoadedLibPartInfo p{};
    if (!GetLoadedLibPart(R<Symb>(kSymbType, i)->libInd, &p)) return "?";
    // Missing: the library has no file of it (the entries here have none that could be read).
    return std::string(p.title) + (p.vRefNum == 0 ? " (missing)" : "");
  }
  void Save(const std::string& name) {
    const std::string p = PName(name);
    ASSERT_TRUE(SavePlanFileIn(plan_, vol_, dir_, P(p), 7, true)) << LastSaveError();
    UnmarkInUse();
    ClearInUseMark(vol_, dir_, P(p));
  }
};

TEST_F(OpenPlanParts, PlacedPartsAreBoundByTitleToTheLibraryLoadedWhenOpening) {
  Library({"Table", "Chair", "Lamp post"});
  PlaceObject("Chair");
  PlaceObject("Table");
  Save("Parts.pln");
  NewPlanDoc(false);
  // Another library: the chair at another index, no table.
  Library({"Bench", "Chair"});
  ClearShownAlerts();
  ASSERT_EQ(Open("Parts.pln"), kPlanOpened);
  EXPECT_EQ(ShownCount(kLibListPanel), 0);
  ASSERT_EQ(GetElemCount(kSymbType, nullptr, false), 2);
  EXPECT_EQ(TitleOfObject(1), "Chair");
  EXPECT_EQ(TitleOfObject(2), "Table (missing)");
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kSymbType, 1)));
  // The missing part was reported, and the list emptied once the report was shown.
  bool reported = false;
  for (const tb::ModalRecord& m : ShownAlerts()) reported = reported || m.id == 837;
  EXPECT_TRUE(reported);
  EXPECT_EQ(CountMissingParts(), 0);
  // Saved again, the plan carries the titles of the parts it now names.
  Save("Parts.pln");
  NewPlanDoc(false);
  Library({"Table", "Stool", "Bench", "Chair"});
  ASSERT_EQ(Open("Parts.pln"), kPlanOpened);
  EXPECT_EQ(TitleOfObject(1), "Chair");
  EXPECT_EQ(TitleOfObject(2), "Table");
}

// A plan saved without library folders opens with the library that is loaded, asking nothing; its
// parts are bound to that library's.
TEST_F(OpenPlanParts, APlanWithoutLibraryFoldersOpensWithTheLoadedLibraryWithoutAQuestion) {
  Library({"Chair"});
  DisposeLibFolderList();
  PlaceObject("Chair");
  Save("Parts.pln");
  NewPlanDoc(false);
  AddElem(kArcType);
  ClearShownAlerts();
  EXPECT_EQ(Open("Parts.pln"), kPlanOpened);
  EXPECT_EQ(ShownCount(kLibListPanel), 0);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 0) << "the plan read replaced the open one";
  EXPECT_EQ(GetElemCount(kSymbType, nullptr, false), 1);
  EXPECT_EQ(TitleOfObject(1), "Chair");
}

// The same with library folders on disk.
class OpenPlanLibrary : public LibFolderFixtureOn<OpenPlanParts> {};

TEST_F(OpenPlanLibrary, ThePlansFoldersAreLoadedAndOnlyItsOwnMissingPartsReported) {
  PartFile("A", "Chair.gsm", "GSYM", 1000);
  PartFile("B", "Bench.gsm", "GSYM", 1000);
  tb::Handle a = ListOf({"A"});
  LoadLibFolders(a);
  tb::DisposeHandle(a);
  PlaceObject("Chair");
  Save("Parts.pln");
  // The plan open now places a bench of another library.
  NewPlanDoc(false);
  tb::Handle b = ListOf({"B"});
  LoadLibFolders(b);
  tb::DisposeHandle(b);
  PlaceObject("Bench");
  ClearShownAlerts();
  ASSERT_EQ(Open("Parts.pln"), kPlanOpened);
  // The plan's own folders were loaded without asking; its chair is there.
  EXPECT_EQ(ShownCount(kLibListPanel), 0);
  EXPECT_EQ(TitleOfObject(1), "Chair");
  ASSERT_EQ(CountDirList(ActiveLibList()), 1);
  int32_t dir = 0;
  GetDirListItem(ActiveLibList(), 0, nullptr, &dir, nullptr, nullptr, nullptr);
  EXPECT_EQ(dir, Folder("A"));
  // The bench of the plan that was replaced is no missing part of this one.
  for (const tb::ModalRecord& m : ShownAlerts()) EXPECT_NE(m.id, 837);
}

TEST(DocSettings, TheUnitTextFactorFollowsTheLengthUnit) {
  struct Case {
    int16_t unit, decimals, denom;
    double factor;
  };
  const double inches = 39.37007874015748;
  const Case cases[] = {{1, 0, 8, 1.0},     {1, 3, 8, 1000.0},     {3, 2, 64, 100.0},
                        {4, 4, 2, 10000.0}, {5, 2, 16, 16 * inches}, {6, 0, 8, 8 * inches}, {9, 3, 32, 32 * inches}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(UnitTextFactor(c.unit, c.decimals, c.denom), c.factor) << c.unit;
}

TEST_F(NewPlan, TheDocumentSettingsReachTheUserInterface) {
  tb::SizeWindow(plan_, 215, 115, false);
  const UnitPrefs saved = GetWorkingUnits();
  UnitPrefs units = saved;
  units.lengthUnit = 2;
  units.lengthDecimals = 2;
  SetWorkingUnits(units);
  AddMissingItem(kLibKindDoor, "Gone");
  GridMode() = 0;
  const uint8_t flag = DisplayFlag1();
  DisplayFlag1() = 0;
  // The document's view: a zoom history of two boxes of other proportions than the window.
  std::vector<uint8_t> view(static_cast<size_t>(SettingSectSize(kSectViewHistory)), 0);
  const int16_t two = 2;
  std::memcpy(view.data() + 16, &two, 2);
  std::memcpy(view.data() + 18, &two, 2);
  const Box boxes[2] = {{0, 0, 40, 10}, {5, 5, 6, 9}};
  std::memcpy(view.data() + 24, boxes, sizeof boxes);
  ASSERT_TRUE(PutSettingSect(kSectViewHistory, view.data()));

  // Menus 131 and 154 with their items, and the option bytes that mark items 3 and 4 of 154.
  tb::Str255 title = {1, 'M'};
  tb::Str255 items = {7, 'a', ';', 'b', ';', 'c', ';', 'd'};
  tb::MenuHandle menus[2] = {tb::NewMenu(131, title), tb::NewMenu(154, title)};
  for (tb::MenuHandle m : menus) {
    tb::AppendMenu(m, items);
    tb::InsertMenu(m, 0);
  }
  tb::MenuHandle options = menus[0];
  tb::MenuHandle edit = menus[1];
  tb::SetItemMark(options, 1, 18);
  std::vector<uint8_t> sect459(static_cast<size_t>(SettingSectSize(459)), 0);
  sect459[kMarkOptionItem4] = 1;
  ASSERT_TRUE(PutSettingSect(459, sect459.data()));
  auto mark = [](tb::MenuHandle m, int16_t item) {
    int16_t c = 0;
    tb::GetItemMark(m, item, &c);
    return c != 0;
  };

  ApplyDocSettings(plan_);
  EXPECT_FALSE(mark(options, 1));
  EXPECT_FALSE(mark(edit, 3));
  EXPECT_TRUE(mark(edit, 4));
  EXPECT_EQ(CountMissingParts(), 0);
  EXPECT_EQ(GridMode(), 3);
  EXPECT_DOUBLE_EQ(LengthRoundFactor(), 100.0);
  EXPECT_FALSE(InTypeSet(&DisplayTypeSet(), 3));
  EXPECT_TRUE(InTypeSet(&DisplayTypeSet(), 2) && InTypeSet(&DisplayTypeSet(), 4));
  // Every box of the history holds its old one and has the window's proportions.
  const LiveView& live = GetLiveView();
  ASSERT_EQ(live.zoomCount, 2);
  const tb::Rect r = GetWinDrawRect(plan_, 0);
  const double aspect = double(r.right - r.left) / double(r.bottom - r.top);
  for (int i = 0; i < 2; ++i) {
    const Box& b = live.zoomHist[i];
    EXPECT_NEAR((b.xMax - b.xMin) / (b.yMax - b.yMin), aspect, 1e-9) << i;
    EXPECT_LE(b.xMin, boxes[i].xMin + 1e-9);
    EXPECT_GE(b.xMax, boxes[i].xMax - 1e-9);
    EXPECT_LE(b.yMin, boxes[i].yMin + 1e-9);
    EXPECT_GE(b.yMax, boxes[i].yMax - 1e-9);
  }
  // A damaged history (counts that differ) leaves the live one; a grid mode already set stays.
  view[18] = 1;
  view[19] = 0;
  ASSERT_TRUE(PutSettingSect(kSectViewHistory, view.data()));
  GridMode() = 2;
  DisplayFlag1() = 1;
  const Box before = live.zoomHist[1];
  ApplyDocSettings(plan_);
  EXPECT_EQ(live.zoomCount, 2);
  EXPECT_NEAR(live.zoomHist[1].xMin, before.xMin, 1e-9);
  EXPECT_EQ(GridMode(), 2);
  EXPECT_TRUE(InTypeSet(&DisplayTypeSet(), 3));
  EXPECT_TRUE(mark(options, 1));
  for (tb::MenuHandle m : menus) {
    tb::DeleteMenu((*m)->menuID);
    tb::DisposeMenu(m);
  }
  SetWorkingUnits(saved);
  DisplayFlag1() = flag;
}


// Archive plans: a plan saved with the library files it needs, opened where the library lacks them.
class ArchivePlan : public OpenPlan {
 protected:
  void SetUp() override {
    OpenPlan::SetUp();
    ResetLoadedLib();
    ClearMissingItems();
    ClearScriptParts();
    DisposeLibFolderList();
    InstallArchiveLibHooks();
    // The called parts' names are read from the part files' scripts.
    InstallScriptSources();
  }
  void TearDown() override {
    ResetLoadedLib();
    ClearMissingItems();
    ClearScriptParts();
    DisposeLibFolderList();
    // The 3D environment (its background picture) and the archive options outlive a plan.
    ResetEnv3D();
    SetArchiveTextures(true);
    OpenPlan::TearDown();
  }
  // Makes the folder (a path below the root) and gives its id.
  int32_t Folder(const std::string& rel) {
    std::string path = root_;
    size_t start = 0;
    while (start <= rel.size()) {
      const size_t slash = rel.find('/', start);
      const size_t end = slash == std::string::npos ? rel.size() : slash;
      path += "/" + rel.substr(start, end - start);
      mkdir(path.c_str(), 0700);
      start = end + 1;
    }
    int16_t v = 0;
    int32_t dir = 0;
    EXPECT_EQ(tb::HostPathToDirID(path, &v, &dir), tb::noErr) << path;
    return dir;
  }
  // A library part file with its bytes and dates.
  void PartFile(const std::string& rel, const std::string& bytes, const char (&type)[5]) {
    const size_t cut = rel.rfind('/');
    const int32_t dir = Folder(rel.substr(0, cut));
    const std::string name = rel.substr(cut + 1);
    const std::string p = PName(name);
    ASSERT_EQ(tb::HCreate(vol_, dir, P(p), tb::FourCC("MVDX"), tb::FourCC(type)), tb::noErr);
    HostWrite(rel, bytes);
    ASSERT_EQ(SetFileDates(vol_, dir, P(p), 1000000, 2000000), 0);
  }
  // Makes the folder the only library folder and loads it.
  void UseLibrary(const std::string& rel) {
    tb::Handle list = NewDirList();
    AddDirListItem(list, 0, Folder(rel), vol_, rel.c_str());
    LoadLibraries(list);
    tb::DisposeHandle(list);
  }
  // The path of an embedded file section joined by '/'.
  static std::string EmbeddedPath(const std::string& bytes, const Sect& s) {
    int16_t n = 0;
    std::memcpy(&n, bytes.data() + s.at + 18, 2);
    size_t at = s.at + 20;
    std::string path;
    for (int16_t i = 0; i < n; ++i) {
      int32_t l = 0;
      std::memcpy(&l, bytes.data() + at, 4);
      path += (i > 0 ? "/" : "") + bytes.substr(at + 5, static_cast<size_t>(l - 1));
      at += 4 + static_cast<size_t>(l);
    }
    return path;
  }
  // The kind and path of every embedded file of the saved file, in file order.
  using Embedded = std::vector<std::pair<int16_t, std::string>>;
  Embedded EmbeddedFiles(const std::string& file) {
    const std::string bytes = HostRead(file);
    Embedded out;
    for (const Sect& s : Sections(bytes)) {
      if (s.id != kSectEmbeddedFile) continue;
      int16_t kind = 0;
      std::memcpy(&kind, bytes.data() + s.at, 2);
      out.emplace_back(kind, EmbeddedPath(bytes, s));
    }
    return out;
  }
  // A door in a wall between two real points, bound to the library part of the title as a placed
  // door is: its parameter block holds the part's own parameters (the opening helper's made-up
  // block is no parameter list, and a bind drops it).
  static int32_t PlaceDoor(const char* title) {
    const int32_t w = AddWall();
    R<Node>(kNodeType, R<Wall>(kWallType, w)->endNode)->pos = Coord{4.0, 0.0};
    const int32_t i = AddOpening(w, 1);
    StoreHandleMemo(&R<Door>(kDoorType, i)->addPar, nullptr);
    SetElemLibPart(i, FindLibPartByName(title, kLibKindDoor, false), kLibKindDoor, false);
    UpdElemCheckSum(GetElemRec(kDoorType, i), false);
    return i;
  }
  // Parameter records A and B, then two of the part's own.
  static std::string DoorParams() {
    tb::Handle list = nullptr;
    AppendParRecord(&list, nullptr, "A", kParTypeLength, 0.9, nullptr, nullptr);
    AppendParRecord(&list, nullptr, "B", kParTypeLength, 2.1, nullptr, nullptr);
    AppendParRecord(&list, nullptr, "leaf", kParTypeLength, 0.04, nullptr, nullptr);
    AppendParRecord(&list, nullptr, "handle", kParString, 0, "lever", nullptr);
    std::string bytes(*list, static_cast<size_t>(GetHdlSize(list)));
    DisposeHdl(list);
    return bytes;
  }
  bool SaveArchive(const std::string& name) {
    const std::string p = PName(name);
    const bool ok = SavePlanFileIn(plan_, vol_, dir_, P(p), 8, true);
    UnmarkInUse();
    ClearInUseMark(vol_, dir_, P(p));
    return ok;
  }
  // Every element table's live bytes, by type.
  static std::map<int, std::string> Tables() {
    std::map<int, std::string> out;
    const PlanTableSect* t = PlanTableSects();
    for (int i = 0; i < kPlanTableSects; ++i) {
      const ElemTableInfo* info = GetElemTableInfo(t[i].typeCode);
      const int32_t n = ElemCounts()[info->countWord];
      tb::Handle h = ElemHdls()[info->slot];
      if (n > 0 && h != nullptr) out[t[i].typeCode] = std::string(*h, static_cast<size_t>(n) * t[i].recSize);
    }
    return out;
  }
  static int AlertsOf(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& m : ShownAlerts()) n += m.id == id ? 1 : 0;
    return n;
  }
};

TEST_F(ArchivePlan, TheCalledPartsTravelWithThePlanAndComeBackWhereTheLibraryLacksThem) {
  // The door calls a knob placed nowhere; the knob calls the door back and a part no library has,
  // as does the door's other script. The door has parameters of its own, kept in its element.
  const std::string door = ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {"", "CALL \"Knob\"\n", "CALL \"Ghost\"\n"},
                                               DoorParams()) +
                           "\r\n" + std::string(3000, 'd');
  const std::string knob = ScriptPartFileBytes("Knob", tb::FourCC("GSYM"), {"", "CALL \"Door\"\nCALL \"Ghost\"\n", ""});
  ASSERT_FALSE(knob.empty());
  PartFile("Lib/Doors/Door.gsm", door, "DSYM");
  PartFile("Lib/Parts/Small/Knob.gsm", knob, "GSYM");
  PartFile("Lib/Unused.gsm", ScriptPartFileBytes("Unused", tb::FourCC("GSYM"), {}), "GSYM");
  UseLibrary("Lib");
  const int32_t d = PlaceDoor("Door");
  ASSERT_GT(R<Door>(kDoorType, d)->addPar, 0);
  NewCamSet(0);
  // The plan compared is one that the database check every read ends with leaves as it is.
  uint8_t brk = 0;
  ASSERT_EQ(CheckPlanDb(false, true, false, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  UpdAllCheckSums(false);
  CompactPlanDb(false);
  const std::map<int, std::string> before = Tables();
  ClearShownAlerts();
  ASSERT_TRUE(SaveArchive("Home.pla")) << LastSaveError();
  // The unknown name counts once per occurrence, and the user is asked whether to keep the archive.
  EXPECT_EQ(MissingPartCount(), 2);
  EXPECT_EQ(AlertsOf(696), 1);
  const std::string bytes = HostRead("Home.pla");
  std::vector<std::string> paths;
  for (const Sect& s : Sections(bytes)) {
    if (s.id != kSectEmbeddedFile) continue;
    const std::string path = EmbeddedPath(bytes, s);
    paths.push_back(path);
    int16_t n = 0;
    std::memcpy(&n, bytes.data() + s.at + 18, 2);
    int32_t dataSize = 0, rsrcSize = -1;
    size_t names = 0;
    size_t at = s.at + 20;
    for (int16_t i = 0; i < n; ++i) {
      int32_t l = 0;
      std::memcpy(&l, bytes.data() + at, 4);
      names += static_cast<size_t>(l);
      at += 4 + static_cast<size_t>(l);
    }
    std::memcpy(&dataSize, bytes.data() + at, 4);
    std::memcpy(&rsrcSize, bytes.data() + at + 4, 4);
    EXPECT_EQ(rsrcSize, 0);
    EXPECT_EQ(static_cast<size_t>(s.length), 28 + 4 * static_cast<size_t>(n) + names + static_cast<size_t>(dataSize));
    EXPECT_EQ(bytes.substr(at + 8, static_cast<size_t>(dataSize)), path == "Doors/Door.gsm" ? door : knob);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"Doors/Door.gsm", "Parts/Small/Knob.gsm"}));

  // A fresh run: another, empty library folder with none of the parts.
  emu::RemoveHostTree(root_ + "/Lib");
  ResetLoadedLib();
  ClearScriptParts();
  UseLibrary("Empty.LIB");
  NewPlanDoc(false);
  AddElem(kArcType);
  ClearShownAlerts();
  // The library folder of the archive's parts: the folder in use, named in the panel; "No" to using
  // its parts keeps the archive's.
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Empty"), tb::ClickItem(1)});
  tb::AnswerModal(161, {tb::ClickItem(7)});
  ASSERT_EQ(Open("Home.pla"), kPlanOpened);
  EXPECT_EQ(HostRead("Empty.LIB/Doors/Door.gsm"), door);
  EXPECT_EQ(HostRead("Empty.LIB/Parts/Small/Knob.gsm"), knob);
  for (const char* rel : {"Doors/Door.gsm", "Parts/Small/Knob.gsm"}) {
    const std::string path(rel);
    const std::string p = PName(path.substr(path.rfind('/') + 1));
    uint32_t created = 0, modified = 0;
    ASSERT_EQ(GetFileDates(vol_, Folder("Empty.LIB/" + path.substr(0, path.rfind('/'))), P(p), &created, &modified), 0);
    EXPECT_EQ(created, 1000000u) << rel;
    EXPECT_EQ(modified, 2000000u) << rel;
    tb::FInfo info{};
    ASSERT_EQ(tb::HGetFInfo(vol_, Folder("Empty.LIB/" + path.substr(0, path.rfind('/'))), P(p), &info), tb::noErr);
    EXPECT_EQ(info.fdCreator, tb::FourCC("MVDX"));
  }
  EXPECT_FALSE(HostExists("Empty.LIB/Unused.gsm"));
  // The plan is the one saved, its door bound to the extracted part.
  EXPECT_EQ(Tables(), before);
  LoadedLibPartInfo part{};
  ASSERT_TRUE(GetLoadedLibPart(R<Door>(kDoorType, d)->libInd, &part));
  EXPECT_STREQ(part.title, "Door");
  // Bound to the extracted file.
  EXPECT_NE(part.vRefNum, 0);
  EXPECT_EQ(AlertsOf(833), 0);
  // The archive opens untitled by its extension and keeps no file: a save asks where.
  EXPECT_EQ(Title(), "Home");
}

TEST_F(ArchivePlan, TheBackgroundPictureTravelsWithThePlanAndBecomesTheEnvironmentsPictureAgain) {
  // A picture outside the library, shown as the 3D background; a second plan with the picture switched
  // off carries no copy.
  const std::string sky = "sky picture bytes" + std::string(5000, 's');
  const int32_t pics = Folder("Pics");
  ASSERT_EQ(tb::HCreate(vol_, pics, P(PName("Sky.pct")), tb::FourCC("MVDX"), tb::FourCC("PICT")), tb::noErr);
  HostWrite("Pics/Sky.pct", sky);
  ASSERT_EQ(SetFileDates(vol_, pics, P(PName("Sky.pct")), 3000000, 4000000), 0);
  PartFile("Lib/Door.gsm", ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {}), "DSYM");
  UseLibrary("Lib");
  PlaceDoor("Door");
  EnvSettings env{};
  GetEnvSettings(&env);
  env.bkgPict = 0;
  SetEnvSettings(env);
  SetBackgroundSpec(vol_, pics, P(PName("Sky.pct")));
  ASSERT_TRUE(SaveArchive("Plain.pla"));
  GetEnvSettings(&env);
  env.bkgPict = 1;
  SetEnvSettings(env);
  ASSERT_TRUE(SaveArchive("Home.pla"));
  EXPECT_EQ(MissingPartCount(), 0);
  EXPECT_EQ(EmbeddedFiles("Plain.pla"), (Embedded{{kEmbedLibPart, "Door.gsm"}}));
  // Outside the library folders only the file's own name is kept.
  EXPECT_EQ(EmbeddedFiles("Home.pla"), (Embedded{{kEmbedLibPart, "Door.gsm"}, {kEmbedBackground, "Sky.pct"}}));

  // A fresh run with an empty library folder and no picture where the plan had it.
  emu::RemoveHostTree(root_ + "/Lib");
  emu::RemoveHostTree(root_ + "/Pics");
  ResetLoadedLib();
  ClearScriptParts();
  UseLibrary("Empty.LIB");
  NewPlanDoc(false);
  ResetEnv3D();
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Empty"), tb::ClickItem(1)});
  tb::AnswerModal(161, {tb::ClickItem(7)});
  ASSERT_EQ(Open("Home.pla"), kPlanOpened);
  EXPECT_EQ(HostRead("Empty.LIB/Sky.pct"), sky);
  const int32_t lib = Folder("Empty.LIB");
  uint32_t created = 0, modified = 0;
  ASSERT_EQ(GetFileDates(vol_, lib, P(PName("Sky.pct")), &created, &modified), 0);
  EXPECT_EQ(created, 3000000u);
  EXPECT_EQ(modified, 4000000u);
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, lib, P(PName("Sky.pct")), &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("PICT"));
  // The environment's picture is the extracted file.
  int16_t v = 0;
  int32_t dir = 0;
  unsigned char name[32] = {};
  GetBackgroundSpec(&v, &dir, name);
  EXPECT_EQ(v, vol_);
  EXPECT_EQ(dir, lib);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Sky.pct");
  GetEnvSettings(&env);
  EXPECT_EQ(env.bkgPict, 1);
}

TEST_F(ArchivePlan, TheTexturesTheLibraryHoldsTravelOnceAndComeBackInTheirFolder) {
  const std::string brick = "brick texture" + std::string(4000, 'b');
  PartFile("Lib/Door.gsm", ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {}), "DSYM");
  const int32_t textures = Folder("Lib/Textures");
  ASSERT_EQ(tb::HCreate(vol_, textures, P(PName("Brick.jpg")), tb::FourCC("MVDX"), tb::FourCC("JPEG")), tb::noErr);
  HostWrite("Lib/Textures/Brick.jpg", brick);
  ASSERT_EQ(SetFileDates(vol_, textures, P(PName("Brick.jpg")), 5000000, 6000000), 0);
  UseLibrary("Lib");
  PlaceDoor("Door");
  // Two materials name the texture (one without its extension and in other case), one a texture no
  // library folder holds, one none.
  const char* const kTextures[][2] = {{"Wall", "Brick.jpg"}, {"Path", "BRICK"}, {"Roof", "Nowhere"}, {"Glass", ""}};
  for (const auto& t : kTextures) {
    MaterialRec m{};
    std::strcpy(m.texName, t[1]);
    int16_t index = 0;
    ASSERT_EQ(AddAttrWith(kAttrMaterial, t[0], 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                          sizeof m - sizeof(AttrRecHeader), &index),
              0);
  }
  SetArchiveTextures(false);
  ASSERT_TRUE(SaveArchive("Bare.pla"));
  SetArchiveTextures(true);
  EXPECT_EQ(EmbeddedFiles("Bare.pla"), (Embedded{{kEmbedLibPart, "Door.gsm"}}));
  ASSERT_TRUE(SaveArchive("Home.pla"));
  // A texture that is not found is no missing part.
  EXPECT_EQ(MissingPartCount(), 0);
  EXPECT_EQ(EmbeddedFiles("Home.pla"), (Embedded{{kEmbedLibPart, "Door.gsm"}, {kEmbedLibFile, "Textures/Brick.jpg"}}));

  emu::RemoveHostTree(root_ + "/Lib");
  ResetLoadedLib();
  ClearScriptParts();
  UseLibrary("Empty.LIB");
  NewPlanDoc(false);
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Empty"), tb::ClickItem(1)});
  tb::AnswerModal(161, {tb::ClickItem(7)});
  ASSERT_EQ(Open("Home.pla"), kPlanOpened);
  EXPECT_EQ(HostRead("Empty.LIB/Textures/Brick.jpg"), brick);
  const int32_t back = Folder("Empty.LIB/Textures");
  uint32_t created = 0, modified = 0;
  ASSERT_EQ(GetFileDates(vol_, back, P(PName("Brick.jpg")), &created, &modified), 0);
  EXPECT_EQ(created, 5000000u);
  EXPECT_EQ(modified, 6000000u);
  // The opened plan finds the texture in the library folder now.
  int16_t v = 0;
  int32_t dir = 0;
  unsigned char file[256] = {};
  ASSERT_TRUE(FindTextureFile("brick", &v, &dir, file));
  EXPECT_EQ(dir, back);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file + 1), file[0]), "Brick.jpg");
}

// A 2 x 2 bitmap file of 24 bits a pixel, bottom row first, rows padded to 4 bytes.
std::string SmallBitmapFile() {
  std::string b = "BM";
  const auto put32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  const auto put16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  put32(14 + 40 + 16);
  put32(0);
  put32(14 + 40);
  put32(40);
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  put32(0);
  put32(16);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  const char rows[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
  b.append(rows, sizeof rows);
  return b;
}

TEST_F(ArchivePlan, TheSettingsFilesAndTheFilesScriptsCallTravelWithThePlanAndComeBack) {
  // The library's settings files of walls and fills (two of the five special files; the other three
  // slots hold none), a script text that the door calls, a picture texture, and an unused text.
  const std::string walls = "wall settings\r\n" + std::string(700, 'w');
  const std::string fills = "fill settings\r\n" + std::string(300, 'f');
  const std::string sign = "! a script text the door calls\r\nLINE2 0, 0, 1, 1\r\n";
  const std::string bitmap = SmallBitmapFile();
  const std::string door =
      ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {"", "CALL \"Sign\"\n", ""}, DoorParams());
  PartFile("Lib/Doors/Door.gsm", door, "DSYM");
  PartFile("Lib/Settings/Walls.txt", walls, "WALL");
  PartFile("Lib/Fills.txt", fills, "HATC");
  PartFile("Lib/Texts/Sign.txt", sign, "TEXT");
  PartFile("Lib/Texts/Other.txt", "not called", "TEXT");
  PartFile("Lib/Textures/Brick.bmp", bitmap, "BMP ");
  UseLibrary("Lib");
  PlaceDoor("Door");
  MaterialRec m{};
  std::strcpy(m.texName, "Brick");
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrMaterial, "Wall", 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                        sizeof m - sizeof(AttrRecHeader), &index),
            0);

  ASSERT_TRUE(SaveArchive("Home.pla"));
  EXPECT_EQ(MissingPartCount(), 0);
  // The special files first, by their kinds 1 (walls) and 4 (fills); the called text as a file of
  // the library's second list; the texture once; without the portable pictures no converted copy.
  EXPECT_EQ(EmbeddedFiles("Home.pla"), (Embedded{{1, "Settings/Walls.txt"},
                                                 {4, "Fills.txt"},
                                                 {kEmbedLibPart, "Doors/Door.gsm"},
                                                 {kEmbedLibFile, "Texts/Sign.txt"},
                                                 {kEmbedLibFile, "Textures/Brick.bmp"}}));

  // With the plan's portable pictures on, the bitmap also goes as a converted copy: TIFF data under
  // the name without the bitmap's extension, which a reader of this platform passes over.
  InstallPictFileWriters();
  InstallPortablePictProcs();
  uint8_t s459[240] = {};
  ASSERT_TRUE(GetSettingSect(459, s459));
  s459[208] = 1;
  ASSERT_TRUE(PutSettingSect(459, s459));
  ASSERT_TRUE(SaveArchive("Portable.pla"));
  s459[208] = 0;
  ASSERT_TRUE(PutSettingSect(459, s459));
  EXPECT_EQ(EmbeddedFiles("Portable.pla"), (Embedded{{1, "Settings/Walls.txt"},
                                                     {4, "Fills.txt"},
                                                     {kEmbedLibPart, "Doors/Door.gsm"},
                                                     {kEmbedLibFile, "Texts/Sign.txt"},
                                                     {kEmbedLibFile, "Textures/Brick.bmp"},
                                                     {kEmbedConvertedFile, "Textures/Brick"}}));
  const std::string bytes = HostRead("Portable.pla");
  int converted = 0;
  for (const Sect& s : Sections(bytes)) {
    if (s.id != kSectEmbeddedFile) continue;
    int16_t kind = 0;
    std::memcpy(&kind, bytes.data() + s.at, 2);
    if (kind != kEmbedConvertedFile) continue;
    ++converted;
    tb::OSType type = 0;
    std::memcpy(&type, bytes.data() + s.at + 14, 4);
    EXPECT_EQ(type, tb::FourCC("TIFF"));
    const size_t names = 4 + 1 + std::string("Textures").size() + 4 + 1 + std::string("Brick").size();
    int32_t dataSize = 0;
    std::memcpy(&dataSize, bytes.data() + s.at + 20 + names, 4);
    ASSERT_GT(dataSize, 8);
    const char* data = bytes.data() + s.at + 20 + names + 8;
    EXPECT_EQ(std::string(data, 4), std::string("II*\0", 4));
    tb::Handle back = nullptr;
    ASSERT_EQ(GetPortablePictProcs().tiffToPict(data, dataSize, &back), 0);
    const tb::Rect frame = (*reinterpret_cast<tb::PicHandle>(back))->picFrame;
    EXPECT_EQ(frame.right - frame.left, 2);
    EXPECT_EQ(frame.bottom - frame.top, 2);
    tb::KillPicture(reinterpret_cast<tb::PicHandle>(back));
  }
  EXPECT_EQ(converted, 1);
  SetPortablePictProcs(PortablePictProcs{});

  // A fresh run with an empty library folder: every file comes back in its folder with its bytes,
  // type and dates, and the reloaded library holds the settings files in their slots again.
  emu::RemoveHostTree(root_ + "/Lib");
  ResetLoadedLib();
  ClearScriptParts();
  UseLibrary("Empty.LIB");
  PropScriptSlot slot;
  ASSERT_TRUE(GetPropScriptSlot(0, &slot));
  ASSERT_EQ(slot.volume, kNoPropFile);
  NewPlanDoc(false);
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Empty"), tb::ClickItem(1)});
  tb::AnswerModal(161, {tb::ClickItem(7)});
  ASSERT_EQ(Open("Portable.pla"), kPlanOpened);
  const struct {
    const char* folder;
    const char* name;
    const std::string& bytes;
    const char (&type)[5];
  } kBack[] = {{"Empty.LIB/Settings", "Walls.txt", walls, "WALL"},
               {"Empty.LIB", "Fills.txt", fills, "HATC"},
               {"Empty.LIB/Texts", "Sign.txt", sign, "TEXT"},
               {"Empty.LIB/Textures", "Brick.bmp", bitmap, "BMP "}};
  for (const auto& b : kBack) {
    EXPECT_EQ(HostRead(std::string(b.folder) + "/" + b.name), b.bytes) << b.name;
    const int32_t dir = Folder(b.folder);
    uint32_t created = 0, modified = 0;
    ASSERT_EQ(GetFileDates(vol_, dir, P(PName(b.name)), &created, &modified), 0) << b.name;
    EXPECT_EQ(created, 1000000u) << b.name;
    EXPECT_EQ(modified, 2000000u) << b.name;
    tb::FInfo info{};
    ASSERT_EQ(tb::HGetFInfo(vol_, dir, P(PName(b.name)), &info), tb::noErr) << b.name;
    EXPECT_EQ(info.fdType, tb::FourCC(b.type)) << b.name;
  }
  EXPECT_FALSE(HostExists("Empty.LIB/Texts/Other.txt"));
  EXPECT_FALSE(HostExists("Empty.LIB/Textures/Brick"));
  ASSERT_TRUE(GetPropScriptSlot(0, &slot));
  EXPECT_EQ(slot.folderId, Folder("Empty.LIB/Settings"));
  EXPECT_STREQ(slot.fileName, "Walls.txt");
  ASSERT_TRUE(GetPropScriptSlot(1, &slot));
  EXPECT_EQ(slot.folderId, Folder("Empty.LIB"));
  EXPECT_STREQ(slot.fileName, "Fills.txt");
  for (int16_t empty : {2, 3, 4}) {
    ASSERT_TRUE(GetPropScriptSlot(empty, &slot));
    EXPECT_EQ(slot.volume, kNoPropFile) << empty;
  }
  EXPECT_GT(FindLibFile(nullptr, "Sign", nullptr, nullptr), 0);
}

TEST_F(ArchivePlan, WithoutTheChoiceToUseItsPartsTheArchiveOpensAgainstTheLoadedLibrary) {
  PartFile("Lib/Door.gsm", ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {}), "DSYM");
  UseLibrary("Lib");
  PlaceDoor("Door");
  ASSERT_TRUE(SaveArchive("Home.pla"));
  EXPECT_EQ(MissingPartCount(), 0);
  UseLibrary("Empty.LIB");
  NewPlanDoc(false);
  // The library folder panel's action button: the folder list is chosen instead, and confirmed.
  tb::AnswerModal(kLibFolderPanel, {tb::ClickItem(kFolderActionButton)});
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  ASSERT_EQ(Open("Home.pla"), kPlanOpened);
  EXPECT_FALSE(HostExists("Empty.LIB/Door.gsm"));
  EXPECT_EQ(GetElemCount(kDoorType, nullptr, false), 1);
}

TEST_F(ArchivePlan, KeepingNoArchiveWithoutItsMissingPartsCancelsTheSave) {
  PartFile("Lib/Door.gsm", ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {"", "CALL \"Ghost\"\n"}), "DSYM");
  UseLibrary("Lib");
  PlaceDoor("Door");
  HostWrite("Home.pla", "the archive that was there");
  tb::ModalStep cancel;
  cancel.item = 1;
  tb::AnswerModal(696, {cancel});
  EXPECT_FALSE(SaveArchive("Home.pla"));
  EXPECT_EQ(LastSaveError(), 0);
  EXPECT_EQ(HostRead("Home.pla"), "the archive that was there");
}


TEST_F(ArchivePlan, ADamagedArchiveFailsClearlyAndLeavesTheOpenPlan) {
  const std::string door = ScriptPartFileBytes("Door", tb::FourCC("DSYM"), {}) + std::string(500, 'd');
  PartFile("Lib/Doors/Door.gsm", door, "DSYM");
  UseLibrary("Lib");
  PlaceDoor("Door");
  ASSERT_TRUE(SaveArchive("Home.pla"));
  const std::string bytes = HostRead("Home.pla");
  std::vector<size_t> cuts;
  for (const Sect& s : Sections(bytes)) {
    cuts.push_back(s.at - 6);
    // Inside the embedded file: in its path, and in its data.
    if (s.id == kSectEmbeddedFile) {
      cuts.push_back(s.at + 22);
      cuts.push_back(s.at + static_cast<size_t>(s.length) - 100);
    }
  }
  UseLibrary("Empty.LIB");
  for (size_t cut : cuts) {
    HostWrite("Cut.pla", bytes.substr(0, cut));
    NewPlanDoc(false);
    AddElem(kArcType);
    ClearShownAlerts();
    EXPECT_NE(Open("Cut.pla"), kPlanOpened) << cut;
    EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 1) << cut;
    EXPECT_EQ(GetElemCount(kDoorType, nullptr, false), 0) << cut;
    // No file is left half made: a file made from a whole section is the part itself.
    EXPECT_TRUE(!HostExists("Empty.LIB/Doors/Door.gsm") || HostRead("Empty.LIB/Doors/Door.gsm") == door) << cut;
  }
  // A data size beyond its section: nothing is made and the read fails.
  std::string bad = bytes;
  for (const Sect& s : Sections(bytes)) {
    if (s.id != kSectEmbeddedFile) continue;
    const size_t sizeAt = s.at + static_cast<size_t>(s.length) - door.size() - 8;
    const int32_t huge = s.length;
    std::memcpy(&bad[sizeAt], &huge, 4);
  }
  emu::RemoveHostTree(root_ + "/Empty");
  UseLibrary("Empty.LIB");
  HostWrite("Bad.pla", bad);
  NewPlanDoc(false);
  AddElem(kArcType);
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(kFolderNameField, "Empty"), tb::ClickItem(1)});
  tb::AnswerModal(161, {tb::ClickItem(7)});
  EXPECT_EQ(Open("Bad.pla"), kPlanReadFailed);
  EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 1);
  EXPECT_FALSE(HostExists("Empty.LIB/Doors"));
}

}  // namespace

namespace {

// Plans of a shared project: the header's shared kind (byte 90) and the shared-project section it
// names, which the writer here leaves out (no shared project writes one yet): it is put behind the
// end mark, as the member list of the project's own code would be.
class OpenSharedPlan : public OpenPlan {
 protected:
  void SetUp() override {
    OpenPlan::SetUp();
    ResetShareState();
    asked_ = 0;
    answer_ = true;
    ProjectShareHooks hooks{};
    hooks.setShareMode = SetShareMode;
    hooks.setCurMemberId = SetCurMemberId;
    hooks.setProjectPlanFile = SetProjectPlanFile;
    hooks.askMemberPassword = Ask;
    hooks.resetShareState = ResetShareState;
    hooks.checkMemberCopy = [] {
      ++refreshed_;
      return int16_t{0};
    };
    SetProjectShareHooks(hooks);
  }
  void TearDown() override {
    SetProjectShareHooks(ProjectShareHooks{});
    ResetShareState();
    DropMemberLists();
    OpenPlan::TearDown();
  }
  static bool Ask(const uint8_t* member, const uint8_t* project) {
    ++asked_;
    askedId_ = GetShortAt(member + kMemberIdOffset);
    askedName_.assign(reinterpret_cast<const char*>(project) + kMemberNameOffset,
                      strnlen(reinterpret_cast<const char*>(project) + kMemberNameOffset, 32));
    return answer_;
  }
  // The plan file as a shared plan of that kind saved for member, whose member list holds records of
  // the ids given (the first naming the project "Tower", each its id in its two access bytes).
  static std::string Shared(std::string plain, char kind, int16_t member, const std::vector<int16_t>& ids) {
    PlanFileHeader h{};
    std::memcpy(&h, plain.data(), sizeof h);
    h.shareKind = kind;
    h.shareInfoPos = static_cast<int32_t>(plain.size());
    std::memcpy(plain.data(), &h, sizeof h);
    ShareInfoRec rec{};
    std::strcpy(rec.name, "Tower.pln");
    rec.memberId = member;
    rec.date = 1234;
    std::string list;
    for (int16_t id : ids) {
      std::string m(kMemberRecSize, '\0');
      PutShortAt(m.data() + kMemberIdOffset, id);
      std::strcpy(m.data() + kMemberNameOffset, "Tower");
      m[kMemberAccessOffset] = static_cast<char>(id);
      m[kMemberAccessOffset + 1] = static_cast<char>(id + 1);
      list += m;
    }
    rec.memberListSize = static_cast<int32_t>(list.size());
    const std::string data = "member data";
    std::string body(reinterpret_cast<const char*>(&rec), sizeof rec);
    body += std::string(300, '\0') + data + list;
    std::string head(6, '\0');
    PutShortAt(head.data(), kSectShareInfo);
    PutLongAt(head.data() + 2, static_cast<int32_t>(body.size()));
    return plain + head + body;
  }
  static inline int asked_ = 0;
  static inline int16_t askedId_ = 0;
  static inline std::string askedName_;
  static inline bool answer_ = true;
  static inline int refreshed_ = 0;
};

TEST_F(OpenSharedPlan, AMembersCopyOpensOnlyForAListedMemberWhoConfirms) {
  const std::string plain = SavePlanOf("Plain.pln", 2);
  struct Case {
    const char* what;
    int16_t member;
    bool answer;
    int16_t check;   // CheckCohortixHeader's result
    int16_t open;
  };
  const Case cases[] = {
      {"a listed member who confirms", 7, true, 0, kPlanOpened},
      {"a member the list lacks", 9, true, 1, kPlanOpenRefused},
      {"a member who does not confirm", 7, false, 2, kPlanOpenRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostWrite("Copy.plc", Shared(plain, 'C', c.member, {3, 7}));
    NewPlanDoc(false);
    AddElem(kArcType);
    ResetShareState();
    asked_ = 0;
    refreshed_ = 0;
    answer_ = c.answer;
    EXPECT_EQ(Open("Copy.plc"), c.open);
    EXPECT_EQ(refreshed_, c.open == kPlanOpened ? 1 : 0) << "the member copy is checked against the project";
    EXPECT_EQ(asked_, c.check == 1 ? 0 : 1);
    if (c.open == kPlanOpened) {
      EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
      EXPECT_EQ(ShareMode(), 'C');
      EXPECT_EQ(CurMemberId(), 7);
      EXPECT_EQ(askedId_, 7);
      EXPECT_EQ(askedName_, "Tower");
      uint8_t a = 0, b = 0;
      GetMemberAccess(&a, &b);
      EXPECT_EQ(a, 7);
      EXPECT_EQ(b, 8);
      unsigned char project[64] = {};
      ASSERT_TRUE(ProjectPlanFile(nullptr, nullptr, project));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(project + 1), project[0]), "Tower.pln");
      ASSERT_NE(KeptMemberList(), nullptr);
      EXPECT_EQ(tb::GetHandleSize(KeptMemberList()), 2 * kMemberRecSize);
      EXPECT_EQ(std::string(*KeptMemberData(), 11), "member data");
    } else {
      // Refused: the open plan stays, and no shared state is left behind.
      EXPECT_EQ(GetElemCount(kArcType, nullptr, false), 1);
      EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
      EXPECT_EQ(ShareMode(), 0);
      EXPECT_EQ(CurMemberId(), 0);
      EXPECT_EQ(KeptMemberList(), nullptr);
    }
  }

  // The check itself: without a member list a member's copy cannot be checked.
  PlanFileHeader h{};
  h.shareKind = 'C';
  ShareInfoRec rec{};
  rec.memberId = 7;
  EXPECT_EQ(CheckCohortixHeader(h, 0, rec, nullptr, nullptr, false), tb::memFullErr);
  EXPECT_EQ(ShareMode(), 0);
  // A list of the other byte order is compared with its ids swapped.
  answer_ = true;
  tb::Handle list = tb::NewHandleClear(kMemberRecSize);
  PutShortAt(*list + kMemberIdOffset, 0x0700);
  EXPECT_EQ(CheckCohortixHeader(h, 0, rec, nullptr, list, true), 0);
  EXPECT_EQ(ShareMode(), 'C');
}

TEST_F(OpenSharedPlan, TheProjectsFileMakesTheProgramTheProjectAndAPlainPlanEndsTheSharing) {
  const std::string plain = SavePlanOf("Plain.pln", 1);
  HostWrite("Tower.pln", Shared(plain, 'P', 0, {}));
  ASSERT_EQ(Open("Tower.pln"), kPlanOpened);
  EXPECT_EQ(ShareMode(), 'P');
  EXPECT_EQ(asked_, 0);
  // A shared kind whose section cannot be read counts as none that is known: no shared state.
  std::string broken = Shared(plain, 'C', 7, {7});
  PlanFileHeader h{};
  std::memcpy(&h, broken.data(), sizeof h);
  h.shareInfoPos = 40;
  std::memcpy(broken.data(), &h, sizeof h);
  HostWrite("Broken.plc", broken);
  SetShareMode('C');
  SetCurMemberId(7);
  ClearStandInCalls();
  ASSERT_EQ(Open("Broken.plc"), kPlanOpened);
  EXPECT_EQ(ShareMode(), 0);
  EXPECT_EQ(CurMemberId(), 0);
  EXPECT_EQ(asked_, 0);
  // A member opening a plain plan leaves the project.
  SetShareMode('C');
  ASSERT_EQ(Open("Plain.pln"), kPlanOpened);
  EXPECT_EQ(ShareMode(), 0);
}

}  // namespace

}  // namespace plan_new_test
