#include "planfile/plan_save.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "addons/elem_change_log.h"
#include "addons/addon_startup.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "base/file_layer.h"
#include "database/db_check.h"
#include "database/db_temp_files.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/element_tables.h"
#include "library/archive_lib_installs.h"
#include "library/loaded_lib.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "windows/plan_text.h"
#include "windows/view_contexts.h"
#include "planfile/planfile_startup.h"
#include "database/plan_stream.h"
#include "planfile/settings_files.h"
#include "planfile/settings_sects.h"
#include "platform/backend/framebuffer.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "database/shell_services.h"
#include "dialogs/alerts.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "windows/doc_titles.h"
#include "windows/window_frames.h"
#include "windows/section_windows.h"
#include "windows/window_records.h"
#include "windows/window_list.h"

namespace plan_save_test {

namespace {

class PlanSave : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ASSERT_TRUE(tb::StartScreen(64, 64));
    tb::InitGraf(nullptr);
    const tb::Rect r{0, 0, 32, 32};
    ASSERT_EQ(tb::NewGWorld(&win_, 32, &r, nullptr, nullptr, 0), tb::noErr);
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), 20);
    ResetSettingSects();
    InitPlanStream();
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    AddElem(kLineType);
  }
  void TearDown() override {
    UnmarkInUse();
    UnlistPort(reinterpret_cast<tb::GrafPtr>(win_));
    tb::DisposeGWorld(win_);
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  bool Save(const std::string& name, int16_t kind) {
    const std::string p = PName(name);
    return SavePlanFileIn(nullptr, vol_, dir_, P(p), kind, true);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    DIR* d = opendir(root_.c_str());
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n != "kinds" && n.rfind("._", 0) != 0 && n[0] != '.') names.insert(n);
    }
    closedir(d);
    return names;
  }
  PlanFileHeader Header(const std::string& name) {
    const int16_t ref = OpenFile(name);
    PlanFileHeader h{};
    EXPECT_EQ(ReadPlanFileHeader(ref, &h), 0);
    CloseFile(ref);
    return h;
  }
  void KeepPreviousVersion(bool on) {
    uint8_t s459[240];
    ASSERT_TRUE(GetSettingSect(459, s459));
    s459[12] = on ? 1 : 0;
    ASSERT_TRUE(PutSettingSect(459, s459));
  }
  tb::GWorldPtr win_ = nullptr;
};

TEST_F(PlanSave, APlanIsSavedWholeAndMarkedAsInUseByThisUser) {
  // The fixture's line has no length: nothing shows, so the file has no preview.
  ASSERT_TRUE(Save("House.pln", 7)) << LastSaveError() << " " << GetWinKind(FindWin(20));
  const int16_t ref = OpenFile("House.pln");
  int32_t version = 0, a = 0, b = 0;
  int16_t order = 0;
  tb::Handle preview = ReadPlanPreviewInfo(ref, &version, &a, &b, &order);
  CloseFile(ref);
  EXPECT_EQ(preview, nullptr);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(Files(), (std::set<std::string>{"House.pln"}));
  const std::string bytes = HostRead("House.pln");
  ASSERT_GT(bytes.size(), 256u + 6);
  // The file ends with its end mark.
  EXPECT_EQ(GetShortAt(bytes.data() + bytes.size() - 6), kSectEnd);
  const PlanFileHeader h = Header("House.pln");
  EXPECT_STREQ(h.docTitle, "House");
  EXPECT_GT(h.fontTablePos, 256);
  EXPECT_EQ(GetShortAt(bytes.data() + h.fontTablePos), kSectFontTable);
  EXPECT_STREQ(h.openedBy, GetInUseRec().user);
  char other[64] = "x";
  EXPECT_FALSE(IsInUseByOther(vol_, dir_, "House.pln", other));
  EXPECT_STREQ(other, "");
}

// A plan with something to show carries its drawing for the Open dialogs: a 128 x 128 bitmap picture
// found through the header, after the font table. (The drawing in it is checked through the real
// program: this fixture draws no elements.)
TEST_F(PlanSave, APlanWithADrawingCarriesItsPreviewPicture) {
  Line* line = R<Line>(kLineType, 1);
  line->beg = Coord{0, 0};
  line->end = Coord{4, 3};
  ASSERT_TRUE(Save("Drawn.pln", 7)) << LastSaveError();
  const int16_t ref = OpenFile("Drawn.pln");
  int32_t version = 0, a = 0, b = 0;
  int16_t order = 0;
  tb::Handle preview = ReadPlanPreviewInfo(ref, &version, &a, &b, &order);
  CloseFile(ref);
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(emu::IsDIBPictValid(preview));
  tb::Rect frame{};
  EXPECT_TRUE(emu::GetDIBPictFrame(preview, &frame));
  EXPECT_EQ(frame.right - frame.left, 128);
  EXPECT_EQ(frame.bottom - frame.top, 128);
  EXPECT_GT(Header("Drawn.pln").winImagePos, Header("Drawn.pln").fontTablePos);
  tb::DisposeHandle(preview);
}

TEST_F(PlanSave, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  HostWrite("House.pln", "the plan that was there");
  // A name too long for the header is refused.
  EXPECT_FALSE(Save("A name of more than thirty-one characters.pln", 7));
  EXPECT_EQ(Files(), (std::set<std::string>{"House.pln"}));
  EXPECT_EQ(HostRead("House.pln"), "the plan that was there");
}

// The ids of the sections of a saved file, in order.
std::vector<int16_t> SectionIds(const std::string& bytes) {
  std::vector<int16_t> ids;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= bytes.size();) {
    ids.push_back(GetShortAt(bytes.data() + pos));
    const int32_t len = GetLongAt(bytes.data() + pos + 2);
    if (len < 0) break;
    pos += 6 + static_cast<size_t>(len);
  }
  return ids;
}

TEST_F(PlanSave, APlanForThePreviousVersionHasItsHeaderAndItsRecordLayouts) {
  for (int16_t kind : {66, 67}) {
    const std::string name = kind == 66 ? "Old.pln" : "Old.pla";
    ASSERT_TRUE(Save(name, kind)) << kind << " " << LastSaveError();
    const PlanFileHeader h = Header(name);
    EXPECT_EQ(h.headerRev, kPrevPlanHeaderRev) << kind;
    EXPECT_EQ(h.version, kPrevPlanFileVersion) << kind;
    EXPECT_EQ(h.writerVersion, 0) << kind;
    EXPECT_EQ(h.fileType, kind == 67 ? kFileTypeArchive : kFileTypePlan) << kind;
    const std::vector<int16_t> ids = SectionIds(HostRead(name));
    // The line in its previous layout between the story list and the record heap; no current layout.
    const auto story = std::find(ids.begin(), ids.end(), kSectStoryList);
    const auto line = std::find(ids.begin(), ids.end(), int16_t{421});
    const auto heap = std::find(ids.begin(), ids.end(), kSectRecordHeap);
    ASSERT_NE(line, ids.end()) << kind;
    EXPECT_TRUE(story < line && line < heap) << kind;
    for (int16_t id : ids) EXPECT_EQ(FindPlanTableSect(id), nullptr) << kind << " section " << id;
  }
}

TEST_F(PlanSave, SavingForThePreviousVersionAsksBeforeLeavingOutWallsOfTheSecondKindAndGroups) {
  StartAlertRig();
  AddElem(kWall2Type);
  AddElem(kWall2Type);
  // A group of the line.
  const int32_t group = AddElem(kGroupType);
  GetElemRec(kGroupType, group)->group = GetElemRec(kGroupType, group)->topGroup = 77;
  GetElemRec(kLineType, 1)->group = GetElemRec(kLineType, 1)->topGroup = 77;
  UpdAllCheckSums(false);
  // Cancelled: no file.
  ClearShownAlerts();
  tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(2)});
  EXPECT_FALSE(Save("Old.pln", 66));
  EXPECT_EQ(Files(), (std::set<std::string>{}));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, kQuestionAlertId);
  EXPECT_NE(LastAlertText().find("2 wall(s)"), std::string::npos) << LastAlertText();
  EXPECT_NE(LastAlertText().find("1 group(s)"), std::string::npos) << LastAlertText();
  EXPECT_EQ(LastSaveError(), 0) << "a cancel is no failure";
  // Confirmed: the file without them, the plan keeps them.
  tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(1)});
  ASSERT_TRUE(Save("Old.pln", 66));
  const std::vector<int16_t> ids = SectionIds(HostRead("Old.pln"));
  for (int16_t id : {int16_t{516}, int16_t{517}}) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << id;
  EXPECT_EQ(std::count(ids.begin(), ids.end(), int16_t{421}), 1);
  EXPECT_EQ(GetElemCount(kWall2Type, nullptr, false), 2);
  EXPECT_EQ(GetElemCount(kGroupType, nullptr, false), 1);
  // A plan saved for the current version is not asked about.
  ClearShownAlerts();
  ASSERT_TRUE(Save("New.pln", 7));
  EXPECT_TRUE(ShownAlerts().empty());
  StopAlertRig();
}

TEST_F(PlanSave, ASharedProjectFileIsNotOverwrittenByAPlainPlan) {
  ASSERT_TRUE(Save("Team.pln", 7));
  std::string bytes = HostRead("Team.pln");
  bytes[90] = 'P';
  HostWrite("Team.pln", bytes);
  UnmarkInUse();
  EXPECT_FALSE(Save("Team.pln", 7));
  EXPECT_EQ(HostRead("Team.pln"), bytes);
}

TEST_F(PlanSave, ThePreviousVersionIsKeptBesideTheFileWhenAsked) {
  struct Case {
    int16_t kind;
    const char* name;
    const char* backup;
  };
  for (const Case& c : {Case{7, "Villa.pln", "Villa.bpn"}, Case{11, "Villa.plc", "Villa.bpc"}}) {
    KeepPreviousVersion(false);
    HostWrite(c.name, "old");
    ASSERT_TRUE(Save(c.name, c.kind)) << c.kind;
    EXPECT_FALSE(HostExists(c.backup)) << c.kind;
    const std::string first = HostRead(c.name);
    KeepPreviousVersion(true);
    UnmarkInUse();
    ASSERT_TRUE(Save(c.name, c.kind)) << c.kind;
    EXPECT_TRUE(HostExists(c.backup)) << c.kind;
    // The backup is the file that was there, the in-use mark of this user aside.
    EXPECT_EQ(HostRead(c.backup).size(), first.size()) << c.kind;
    EXPECT_NE(HostRead(c.name).size(), 0u);
  }
}

TEST_F(PlanSave, InUseMarksTellOtherUsersAndSpareTheModificationDate) {
  ASSERT_TRUE(Save("Mark.pln", 7));
  UnmarkInUse();
  EXPECT_STREQ(Header("Mark.pln").openedBy, "");
  const std::string p = PName("Mark.pln");
  uint32_t created = 0, modified = 0;
  ASSERT_EQ(GetFileDates(vol_, dir_, P(p), &created, &modified), 0);
  ASSERT_EQ(SetFileDates(vol_, dir_, P(p), created, modified - 1000), 0);
  MarkFileInUse(vol_, dir_, P(p));
  uint32_t c2 = 0, m2 = 0;
  ASSERT_EQ(GetFileDates(vol_, dir_, P(p), &c2, &m2), 0);
  EXPECT_EQ(m2, modified - 1000);
  EXPECT_STREQ(Header("Mark.pln").openedBy, GetInUseRec().user);

  // Another user's mark.
  UnmarkInUse();
  std::string bytes = HostRead("Mark.pln");
  std::memset(bytes.data() + 124, 0, 64);
  std::strcpy(bytes.data() + 124, "someone @ elsewhere");
  HostWrite("Mark.pln", bytes);
  char other[64] = {};
  EXPECT_TRUE(IsInUseByOther(vol_, dir_, P(p), other));
  EXPECT_STREQ(other, "someone @ elsewhere");
  ClearInUseMark(vol_, dir_, "Mark.pln");
  EXPECT_FALSE(IsInUseByOther(vol_, dir_, P(p), other));

  // Plans older than 4600 are never marked.
  PlanFileHeader h = Header("Mark.pln");
  h.version = 4599;
  std::memcpy(bytes.data(), &h, sizeof h);
  std::memset(bytes.data() + 124, 0, 64);
  HostWrite("Mark.pln", bytes);
  MarkFileInUse(vol_, dir_, P(p));
  EXPECT_STREQ(Header("Mark.pln").openedBy, "");
  EXPECT_EQ(GetInUseRec().folderId, 0);
}

TEST_F(PlanSave, OnlyASaveUnderTheDocumentsOwnKindMarksThePlanAsSaved) {
  tb::WindowPtr plan = NewPlanWin();
  ASSERT_NE(plan, nullptr);
  int16_t number = 0;
  NewWinDocRec(20, plan, "Home.pln", 7, &number, "Home", nullptr, 0);
  ASSERT_EQ(GetWinDocKind(plan), 7);
  SetDocChanged(plan, true);
  ASSERT_TRUE(IsDocChanged(plan));
  auto save = [&](const std::string& name, int16_t kind) {
    const std::string p = PName(name);
    return SavePlanFileIn(plan, vol_, dir_, P(p), kind, true);
  };
  // A member-copy plan of this plan is a copy: the plan stays changed.
  ASSERT_TRUE(save("Copy.plc", 11));
  EXPECT_TRUE(IsDocChanged(plan));
  UnmarkInUse();
  ASSERT_TRUE(save("Saved.pln", 7));
  EXPECT_FALSE(IsDocChanged(plan));
  char fileName[32] = {}, title[32] = {};
  GetWinFileName(plan, fileName, title);
  EXPECT_STREQ(fileName, "Saved.pln");
  RemoveFromWinList(plan);
}

TEST_F(PlanSave, ListWindowPlanDataIsAPlanFileOfItsOwnType) {
  const std::string p = PName("List.pln");
  HostWrite("List.pln", "old");
  ASSERT_TRUE(SaveListPlanDataIn(vol_, dir_, P(p), 7));
  EXPECT_EQ(Files(), (std::set<std::string>{"List.pln"}));
  const std::string bytes = HostRead("List.pln");
  const PlanFileHeader h = Header("List.pln");
  EXPECT_EQ(h.fileType, kFileTypeListData);
  EXPECT_EQ(h.sourceKind, 4);
  EXPECT_EQ(h.folderListPos, 0);
  // No header blocks: the attributes or the font table follow the header at once.
  const int16_t first = GetShortAt(bytes.data() + 256);
  EXPECT_TRUE((first >= 433 && first <= 447) || first == kSectFontTable) << first;
  EXPECT_EQ(GetShortAt(bytes.data() + bytes.size() - 6), kSectEnd);
}

TEST_F(PlanSave, ClearingTheDocumentLeavesAnEmptyHeapSelectionAndText) {
  ASSERT_TRUE(Save("Clear.pln", 7));
  EXPECT_STRNE(Header("Clear.pln").openedBy, "");
  AddPolyBlock(4, 0, 0);
  ASSERT_GT(MemoIndCount(), 0);
  CurStoryInfo().curCamSet = 3;
  tb::Handle text = tb::NewHandle(5);
  std::memcpy(*text, "notes", 5);
  SetPlanText(text);
  ASSERT_EQ(ResetChangeLog(false), 0);  // as a built 3D model leaves it
  ClearPlanDoc();
  EXPECT_FALSE(IsChangeLogRunning()) << "the next 3D build is a full one";
  EXPECT_EQ(MemoIndCount(), 0);
  EXPECT_EQ(CurStoryInfo().curCamSet, 0);
  ASSERT_NE(GetPlanText(), nullptr);
  EXPECT_EQ(tb::GetHandleSize(GetPlanText()), 0);
  EXPECT_STREQ(Header("Clear.pln").openedBy, "");
  EXPECT_EQ(GetInUseRec().folderId, 0);
  SetPlanText(nullptr);
}

TEST_F(PlanSave, BadCheckWordsBeforeASaveAreRepairedAndTheUserDecides) {
  SetCheckDbBeforeSave(true);
  UpdAllCheckSums(false);
  ClearShownAlerts();
  EXPECT_EQ(CheckDbBeforeSave(), 2);
  EXPECT_TRUE(ShownAlerts().empty());
  struct Case {
    int16_t item;
    int16_t result;
  };
  for (const Case& c : {Case{3, 3}, Case{1, 3}, Case{2, 2}}) {
    GetElemRec(kLineType, 1)->checkSum ^= 0x5A5A;
    tb::AnswerModal(1310, {tb::ClickItem(c.item)});
    EXPECT_EQ(CheckDbBeforeSave(), c.result) << c.item;
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kLineType, 1))) << c.item;
  }
  SetCheckDbBeforeSave(false);
  GetElemRec(kLineType, 1)->checkSum ^= 0x5A5A;
  EXPECT_EQ(CheckDbBeforeSave(), 2);
}

TEST_F(PlanSave, TheSafeReplaceKeepsTheOldFileUntilTheNewOneIsInPlace) {
  const std::string target = PName("Old.pln");
  const std::string temp = PName("Temp.T");
  auto makeTemp = [&](const std::string& data) {
    const int16_t ref = CreateFile("Temp.T");
    int32_t n = static_cast<int32_t>(data.size());
    EXPECT_EQ(tb::FSWrite(ref, &n, data.data()), tb::noErr);
    return ref;
  };
  // The old file, with a creation date of its own.
  CloseFile(CreateFile("Old.pln"));
  HostWrite("Old.pln", "old contents");
  uint32_t created = 0, modified = 0;
  ASSERT_EQ(GetFileDates(vol_, dir_, P(target), &created, &modified), 0);
  ASSERT_EQ(SetFileDates(vol_, dir_, P(target), created - 5000, modified), 0);

  // A temporary file that is gone by the time it should replace the old one: nothing changes.
  int16_t ref = makeTemp("new");
  ASSERT_EQ(std::remove((root_ + "/Temp.T").c_str()), 0);
  EXPECT_NE(SafeReplaceFile(vol_, dir_, ref, P(target), P(temp), tb::FourCC("PLAN"), tb::FourCC("MVDX"), 7), 0);
  EXPECT_EQ(HostRead("Old.pln"), "old contents");

  ref = makeTemp("new contents");
  ASSERT_EQ(SafeReplaceFile(vol_, dir_, ref, P(target), P(temp), tb::FourCC("PLAN"), tb::FourCC("MVDX"), 7), 0);
  EXPECT_EQ(HostRead("Old.pln"), "new contents");
  EXPECT_FALSE(HostExists("Temp.T"));
  uint32_t c2 = 0, m2 = 0;
  ASSERT_EQ(GetFileDates(vol_, dir_, P(target), &c2, &m2), 0);
  EXPECT_EQ(c2, created - 5000);
  tb::FInfo info{};
  ASSERT_EQ(tb::HGetFInfo(vol_, dir_, P(target), &info), tb::noErr);
  EXPECT_EQ(info.fdType, tb::FourCC("PLAN"));
  EXPECT_EQ(info.fdCreator, tb::FourCC("MVDX"));
}

// A file-layer fault: every rename of a file whose name is not kFaultKeep fails, and every exchange
// of contents is refused as a file system without it refuses it.
const char* gFaultKeep = nullptr;
bool gRefuseExchange = false;
tb::OSErr SaveFaults(tb::FileCall call, const std::string& path) {
  if (call == tb::FileCall::kExchange && gRefuseExchange) return tb::paramErr;
  if (call == tb::FileCall::kRename && gFaultKeep != nullptr) {
    const std::string leaf = path.substr(path.rfind('/') + 1);
    if (leaf != gFaultKeep) return tb::ioErr;
  }
  return tb::noErr;
}

struct FaultScope {
  FaultScope(const char* keep, bool refuseExchange) {
    gFaultKeep = keep;
    gRefuseExchange = refuseExchange;
    tb::SetFileFaultHook(SaveFaults);
  }
  ~FaultScope() {
    tb::SetFileFaultHook(nullptr);
    gFaultKeep = nullptr;
    gRefuseExchange = false;
  }
};

// With the previous version kept, a new file that cannot take the plan's name after the old one went
// to its backup name stays beside the backup, and the user is told where both are.
TEST_F(PlanSave, ASaveWhoseLastRenameFailsKeepsTheBackupAndTheNewFile) {
  StartAlertRig();
  KeepPreviousVersion(true);
  HostWrite("Villa.pln", "the previous plan");
  UnmarkInUse();
  ClearShownAlerts();
  {
    // The old file may move to its backup name; the new file cannot be renamed.
    const FaultScope faults("Villa.pln", false);
    EXPECT_FALSE(Save("Villa.pln", 7));
  }
  EXPECT_EQ(LastSaveError(), tb::ioErr);
  EXPECT_EQ(HostRead("Villa.bpn"), "the previous plan");
  std::set<std::string> files = Files();
  files.erase("Villa.bpn");
  ASSERT_EQ(files.size(), 1u) << "the new file is kept under its temporary name";
  const std::string kept = *files.begin();
  // The kept file is the whole plan: it ends with its end mark and opens as a plan.
  const std::string bytes = HostRead(kept);
  ASSERT_GT(bytes.size(), static_cast<size_t>(kPlanHeaderSize));
  EXPECT_EQ(Header(kept).fileType, kFileTypePlan);
  EXPECT_EQ(SectionIds(bytes).back(), kSectEnd);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_NE(LastAlertText().find("Villa.pln"), std::string::npos) << LastAlertText();
  EXPECT_NE(LastAlertText().find(kept), std::string::npos) << LastAlertText();
  EXPECT_NE(LastAlertText().find("Villa.bpn"), std::string::npos) << LastAlertText();
  StopAlertRig();
}

// A file system that refuses to exchange two files' contents (network and FAT volumes): the new file
// takes the old one's name by renaming; when no rename works, the old file is untouched and nothing
// is left.
TEST_F(PlanSave, ASaveWhereContentsCannotBeExchangedReplacesByRenaming) {
  StartAlertRig();
  KeepPreviousVersion(false);
  HostWrite("Villa.pln", "the previous plan");
  UnmarkInUse();
  {
    const FaultScope faults(nullptr, true);
    ASSERT_TRUE(Save("Villa.pln", 7)) << LastSaveError();
  }
  EXPECT_EQ(Files(), (std::set<std::string>{"Villa.pln"}));
  EXPECT_EQ(Header("Villa.pln").fileType, kFileTypePlan);
  const std::string saved = HostRead("Villa.pln");
  UnmarkInUse();
  ClearShownAlerts();
  {
    const FaultScope faults("", true);
    EXPECT_FALSE(Save("Villa.pln", 7));
  }
  EXPECT_EQ(LastSaveError(), tb::ioErr);
  EXPECT_EQ(Files(), (std::set<std::string>{"Villa.pln"}));
  EXPECT_EQ(HostRead("Villa.pln").size(), saved.size());
  EXPECT_EQ(ShownAlerts().size(), 1u) << "the failure is reported";
  StopAlertRig();
}

// A write fault on every write: the list window's plan data cannot be written.
tb::OSErr FailEveryWrite(tb::FileCall call, const std::string&) {
  return call == tb::FileCall::kWrite ? tb::dskFulErr : tb::noErr;
}

// The list window's plan data that cannot be written, or cannot take the name of the file that was
// there: the old file stays as it was, no temporary file is left, and the failure is reported once
// with the file's name.
TEST_F(PlanSave, ListWindowPlanDataThatCannotBeWrittenLeavesTheOldFile) {
  const std::string p = PName("List.pln");
  for (const bool writeFault : {true, false}) {
    // A fresh rig for each save: a command shows one alert.
    StartAlertRig();
    HostWrite("List.pln", "the old table");
    if (writeFault) {
      tb::SetFileFaultHook(FailEveryWrite);
      EXPECT_FALSE(SaveListPlanDataIn(vol_, dir_, P(p), 19));
      tb::SetFileFaultHook(nullptr);
      EXPECT_EQ(LastSaveError(), tb::dskFulErr);
    } else {
      const FaultScope faults("", true);
      EXPECT_FALSE(SaveListPlanDataIn(vol_, dir_, P(p), 19));
    }
    EXPECT_EQ(Files(), (std::set<std::string>{"List.pln"})) << writeFault;
    EXPECT_EQ(HostRead("List.pln"), "the old table") << writeFault;
    ASSERT_EQ(ShownAlerts().size(), 1u) << writeFault;
    EXPECT_NE(LastAlertText().find("List.pln"), std::string::npos) << LastAlertText();
    StopAlertRig();
  }
}

// A file system that cannot exchange contents nor rename a file onto a name that is taken (as some
// network and FAT volumes): the rename of any file onto the plan's name fails while the plan's name
// is taken, and with gFailFirstOther the first rename of a file other than the plan fails too.
std::string gPlanPath;
bool gFailFirstOther = false;
tb::OSErr NoExchangeNoReplace(tb::FileCall call, const std::string& path) {
  if (call == tb::FileCall::kExchange) return tb::paramErr;
  if (call != tb::FileCall::kRename || path.substr(path.rfind('/') + 1) == "Villa.pln") return tb::noErr;
  if (gFailFirstOther) {
    gFailFirstOther = false;
    return tb::ioErr;
  }
  struct stat st {};
  return stat(gPlanPath.c_str(), &st) == 0 ? tb::dupFNErr : tb::noErr;
}

// There the previous file steps aside, the new one takes the plan's name, the previous one goes;
// when the new one cannot take the name, the previous one is back under it and nothing else is left.
TEST_F(PlanSave, ASaveWhereNoFileCanBeRenamedOntoTheOldOneMovesTheOldOneAsideFirst) {
  StartAlertRig();
  KeepPreviousVersion(false);
  HostWrite("Villa.pln", "the previous plan");
  UnmarkInUse();
  gPlanPath = root_ + "/Villa.pln";
  tb::SetFileFaultHook(NoExchangeNoReplace);
  const bool saved = Save("Villa.pln", 7);
  tb::SetFileFaultHook(nullptr);
  ASSERT_TRUE(saved) << LastSaveError();
  EXPECT_EQ(Files(), (std::set<std::string>{"Villa.pln"}));
  EXPECT_EQ(Header("Villa.pln").fileType, kFileTypePlan);

  UnmarkInUse();
  const std::string first = HostRead("Villa.pln");
  ClearShownAlerts();
  gFailFirstOther = true;
  tb::SetFileFaultHook(NoExchangeNoReplace);
  EXPECT_FALSE(Save("Villa.pln", 7));
  tb::SetFileFaultHook(nullptr);
  gFailFirstOther = false;
  EXPECT_EQ(Files(), (std::set<std::string>{"Villa.pln"}));
  EXPECT_EQ(HostRead("Villa.pln"), first) << "the previous file is back under its name";
  EXPECT_EQ(ShownAlerts().size(), 1u) << "the failure is reported";
  StopAlertRig();
}

TEST_F(PlanSave, ExtensionsAreExchangedByFileKind) {
  struct Case {
    const char* name;
    int16_t from, to;
    bool ok;
    const char* result;
  };
  const Case cases[] = {
      {"House.pln", 7, 9, true, "House.bpn"},   {"House.PLN", 7, 9, true, "House.bpn"},
      {"House.pln", -1, 15, true, "House.bpc"}, {"House.pla", 7, 9, false, "House.pla"},
      {"House", -1, 9, false, "House"},         {"a.b.pln", 7, 8, true, "a.b.pla"},
      {"House.pln", 7, 16, true, "House"},
  };
  for (const Case& c : cases) {
    char cname[300];
    std::strcpy(cname, c.name);
    EXPECT_EQ(ReplaceKindExt(nullptr, cname, c.from, c.to), c.ok) << c.name;
    EXPECT_STREQ(cname, c.result) << c.name;
    std::string p = PName(c.name);
    unsigned char pname[256] = {};
    std::memcpy(pname, p.data(), p.size());
    EXPECT_EQ(ReplaceKindExt(pname, nullptr, c.from, c.to), c.ok) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pname + 1), pname[0]), c.result) << c.name;
  }
  std::string longName(258, 'x');
  longName += ".pln";
  char cname[300];
  std::strcpy(cname, longName.c_str());
  EXPECT_FALSE(ReplaceKindExt(nullptr, cname, 7, 9));
}

}  // namespace

namespace {

// The temporary database file of a section window, written while its database is current, reads back
// as that window's database.
class SectionTempFile : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    hadCfg_ = cfg != nullptr;
    if (cfg) oldCfg_ = cfg;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    ASSERT_EQ(InitFileRefs(), 0);
    SetTempFolder(TempFolderRec{vol_, dir_});
    ResetSettingSects();
  }
  void TearDown() override {
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    SetTempFolder(TempFolderRec{0, 0});
    DisposeFileRefs();
    if (hadCfg_) setenv("XDG_CONFIG_HOME", oldCfg_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  bool hadCfg_ = false;
  std::string oldCfg_;
};

TEST_F(SectionTempFile, ASectionWindowsDatabaseReadsBackFromItsFile) {
  constexpr int16_t kWin = 15001;
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  AddElem(kLineType);
  AddElem(kLineType);
  // The database as the check that ends every read leaves it.
  uint8_t brk = 0;
  ASSERT_EQ(CheckPlanDb(false, true, true, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  UpdAllCheckSums(false);
  CurDbContextValues().rect = tb::Rect{-10, -20, 30, 40};
  CurDbContextValues().value1 = 3;
  CurDrawScale().denom = 50;
  SetSectIdCounter(777);
  const std::string lines(*ElemHdls()[kLineSlot], 2 * kLineRecSize);
  const std::string heap(*MemoHeapHdl(), static_cast<size_t>(tb::GetHandleSize(MemoHeapHdl())));

  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  unsigned char name[64] = {};
  GetStoryTempName(name, kWin, 0);
  const std::string file(reinterpret_cast<char*>(name + 1), name[0]);
  ASSERT_TRUE(HostExists(file)) << file;

  // Section windows' files hold the window record, section 313 and no story list or attributes.
  const std::string bytes = HostRead(file);
  PlanFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(h.fileType, kFileTypeSectTemp);
  EXPECT_EQ(h.sourceKind, 2);
  EXPECT_EQ(h.bottomStory, kWin);
  EXPECT_EQ(GetShortAt(bytes.data() + 256), kSectSectWinRecord);
  EXPECT_EQ(GetShortAt(bytes.data() + 256 + 6 + 64), kSectViewHistory);

  DisposeElemTables();
  ASSERT_TRUE(NewElemTables());
  InitMemoHeap();
  CurDbContextValues() = DbContextValues{};
  CurDrawScale().denom = 100;
  SetSectIdCounter(1);
  int16_t ref = 0;
  ASSERT_EQ(OpenDbTempFile(name, false, &ref), 0);
  SetPlanRefNum(ref);
  uint8_t failed = 0;
  ReadPlanSections(nullptr, h, kWin, &failed, 256, false, false, nullptr, nullptr, nullptr);
  SetPlanRefNum(0);
  tb::FSClose(ref);
  EXPECT_EQ(failed, 0) << LastReadError();
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_TRUE(std::string(*ElemHdls()[kLineSlot], 2 * kLineRecSize) == lines);
  EXPECT_TRUE(std::string(*MemoHeapHdl(), static_cast<size_t>(tb::GetHandleSize(MemoHeapHdl()))) == heap);
  EXPECT_EQ(CurDbContextValues().rect.bottom, 30);
  EXPECT_EQ(CurDbContextValues().value1, 3);
  EXPECT_EQ(CurDrawScale().denom, 50);
  EXPECT_EQ(GetSectIdCounter(), 777);
  EXPECT_EQ(CurStoryInfo().first, kWin);
  EndOtherDatabase();
}

TEST_F(SectionTempFile, TheReaderTakesTheRectangleOrTheDatabaseAndGivesBackTheStreamItFound) {
  constexpr int16_t kWin = 15003;
  InitPlanFileLayer(false);
  StartAlertRig();
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  AddElem(kLineType);
  AddElem(kLineType);
  // Cut planes, cameras and camera sets never belong to a section window: a file holding them keeps
  // them out of the database read.
  AddElem(kCutPlaneType);
  AddElem(kCameraType);
  AddElem(kCamSetType);
  uint8_t brk = 0;
  ASSERT_EQ(CheckPlanDb(false, true, true, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  UpdAllCheckSums(false);
  CurDbContextValues().rect = tb::Rect{-10, -20, 30, 40};
  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  EndOtherDatabase();
  unsigned char name[64] = {};
  GetStoryTempName(name, kWin, 0);
  const std::string file(reinterpret_cast<char*>(name + 1), name[0]);
  const std::string bytes = HostRead(file);

  // The rectangle alone: nothing of the database in use changes.
  BeginOtherDatabase(kSectionWinKind);
  tb::Rect r{1, 2, 3, 4};
  ASSERT_EQ(ReadDbTempFileRect(kWin, 0, &r), 0);
  EXPECT_EQ(r.top, -10);
  EXPECT_EQ(r.left, -20);
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 0);
  EXPECT_EQ(ReadDbTempFileRect(kWin + 1, 0, &r), tb::fnfErr);
  EXPECT_EQ(r.bottom, 0);
  // The whole database, without the plan's own element types.
  ClearShownAlerts();
  ASSERT_EQ(ReadDbTempFile(kWin, 0), 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_EQ(GetElemCount(kCutPlaneType, nullptr, false), 0);
  EXPECT_EQ(GetElemCount(kCameraType, nullptr, false), 0);
  EXPECT_EQ(GetElemCount(kCamSetType, nullptr, false), 0);
  EXPECT_TRUE(ShownAlerts().empty());
  EndOtherDatabase();

  // A file cut inside its line table: the read fails with one alert, and the stream, its memory
  // flags and the story range are the caller's again.
  int16_t lineId = 0;
  for (int i = 0; i < kPlanTableSects; ++i) {
    if (PlanTableSects()[i].typeCode == kLineType) lineId = PlanTableSects()[i].sectId;
  }
  size_t lineSect = kPlanHeaderSize;
  while (lineSect + 6 <= bytes.size() && GetShortAt(bytes.data() + lineSect) != lineId) {
    lineSect += 6 + static_cast<size_t>(GetLongAt(bytes.data() + lineSect + 2));
  }
  ASSERT_LT(lineSect + 6, bytes.size());
  HostWrite(file, bytes.substr(0, lineSect + 6 + kLineRecSize + 10));
  BeginOtherDatabase(kSectionWinKind);
  tb::Handle block = tb::NewHandleClear(16);
  BeginPlanMemRead(block);
  SetPlanRefNum(77);
  StoryInfo& info = CurStoryInfo();
  const StoryInfo before = info;
  info.first = -1;
  info.last = 2;
  info.current = 1;
  ClearShownAlerts();
  EXPECT_NE(ReadDbTempFile(kWin, 0), 0);
  EXPECT_EQ(PlanRefNum(), 77);
  EXPECT_TRUE(MemReading());
  EXPECT_FALSE(MemWriting());
  EXPECT_EQ(info.first, -1);
  EXPECT_EQ(info.last, 2);
  EXPECT_EQ(info.current, 1);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].params[0], ListItemText(708, 13));
  // In rectangle mode a damaged file shows nothing.
  ClearShownAlerts();
  ReadDbTempFileRect(kWin, 0, &r);
  EXPECT_TRUE(ShownAlerts().empty());
  EndPlanMemRead();
  SetPlanRefNum(0);
  tb::DisposeHandle(block);
  info.first = before.first;
  info.last = before.last;
  info.current = before.current;
  EndOtherDatabase();
  StopAlertRig();
}

// Settings files: named ones in folder reference 2, the temporary one in the temporary folder.
class SettingsFile : public SectionTempFile {
 protected:
  void SetUp() override {
    SectionTempFile::SetUp();
    SetDirRefLoc(2, vol_, dir_);
    AddAttrWith(kAttrLayer, "Walls", 0, nullptr, 0, &walls_);
    AddAttrWith(kAttrLayer, "Notes", 0x01, nullptr, 0, &notes_);
  }
  // Puts a mark into settings section 324.
  static void Mark(char c) {
    std::string img(static_cast<size_t>(SettingSectSize(324)), '\0');
    ASSERT_TRUE(GetSettingSect(324, reinterpret_cast<uint8_t*>(img.data())));
    img[20] = c;
    ASSERT_TRUE(PutSettingSect(324, reinterpret_cast<const uint8_t*>(img.data())));
  }
  static char MarkNow() {
    std::string img(static_cast<size_t>(SettingSectSize(324)), '\0');
    EXPECT_TRUE(GetSettingSect(324, reinterpret_cast<uint8_t*>(img.data())));
    return img[20];
  }
  static uint16_t LayerFlags(int16_t index) {
    AttrRecHeader head{};
    std::memcpy(&head, GetAttrRec(kAttrLayer, index), sizeof head);
    return head.flags;
  }
  std::set<std::string> Files() const {
    std::set<std::string> out;
    DIR* d = opendir(root_.c_str());
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n.compare(0, 2, "._") != 0 && n != "kinds" && n != "config") out.insert(n);
    }
    closedir(d);
    return out;
  }
  int16_t walls_ = 0;
  int16_t notes_ = 0;
};

TEST_F(SettingsFile, SavingAgainReplacesTheFileAndLoadingAppliesSettingsAndLayerStates) {
  Mark('a');
  ASSERT_EQ(SaveSettingsFile("Team.prf", false), 0);
  Mark('b');
  ASSERT_EQ(SaveSettingsFile("Team.prf", false), 0);
  // The second file replaced the first whole: no backup, no temporary file left.
  EXPECT_EQ(Files(), (std::set<std::string>{"Team.prf"}));
  PlanFileHeader h{};
  std::memcpy(&h, HostRead("Team.prf").data(), sizeof h);
  EXPECT_EQ(h.fileType, kFileTypeSettings);
  Mark('c');
  // The layers' shown and locked states come back; a state of a layer that no longer exists is
  // ignored.
  AttrRecHeader head{};
  std::memcpy(&head, GetAttrRec(kAttrLayer, notes_), sizeof head);
  head.flags = 0x02;
  std::memcpy(GetAttrRec(kAttrLayer, notes_), &head, sizeof head);
  ASSERT_EQ(DeleteAttr(kAttrLayer, walls_), 0);
  int16_t story = -9;
  ASSERT_EQ(LoadSettingsFile("Team.prf", false, &story), 0);
  EXPECT_EQ(MarkNow(), 'b');
  EXPECT_EQ(LayerFlags(notes_) & 0x3, 0x01);
  EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrLayer, notes_)));
  EXPECT_EQ(story, CurStoryInfo().current);
  EXPECT_TRUE(HostExists("Team.prf"));
  // No name and no default name from the shared project: nothing to save.
  EXPECT_EQ(SaveSettingsFile(nullptr, false), -1);
}

TEST_F(SettingsFile, AnUnknownSectionIsSteppedOverAndADamagedOneStopsTheRead) {
  Mark('u');
  ASSERT_EQ(SaveSettingsFile("Team.prf", false), 0);
  const std::string bytes = HostRead("Team.prf");
  std::string unknown(6, '\0');
  PutShortAt(unknown.data(), 999);
  PutLongAt(unknown.data() + 2, 3);
  HostWrite("Team.prf", bytes.substr(0, kPlanHeaderSize) + unknown + "abc" + bytes.substr(kPlanHeaderSize));
  Mark('x');
  ASSERT_EQ(LoadSettingsFile("Team.prf", false, nullptr), 0);
  EXPECT_EQ(MarkNow(), 'u');
  // A section longer than the file: the read stops with an error.
  PutLongAt(unknown.data() + 2, 1 << 30);
  HostWrite("Team.prf", bytes.substr(0, kPlanHeaderSize) + unknown + bytes.substr(kPlanHeaderSize));
  EXPECT_NE(LoadSettingsFile("Team.prf", false, nullptr), 0);
}

TEST_F(SettingsFile, TheTemporaryFileLivesOnlyUntilItIsLoaded) {
  Mark('t');
  ASSERT_EQ(SaveSettingsFile(nullptr, true), 0);
  EXPECT_TRUE(HostExists("UserPref.tmp"));
  Mark('o');
  // Its header tells the plan state it was saved in.
  uint8_t header[256] = {};
  tb::Handle folders = nullptr;
  uint8_t libInfo[264] = {};
  ASSERT_EQ(ReadSettingsHeader(nullptr, true, header, &folders, libInfo), 0);
  if (folders != nullptr) tb::DisposeHandle(folders);
  PlanFileHeader saved{};
  std::memcpy(&saved, header, sizeof saved);
  EXPECT_EQ(saved.fileType, kFileTypeSettings);
  EXPECT_EQ(saved.currentStory, CurStoryInfo().current);
  ASSERT_EQ(LoadSettingsFile(nullptr, true, nullptr), 0);
  EXPECT_EQ(MarkNow(), 't');
  EXPECT_FALSE(HostExists("UserPref.tmp"));
  EXPECT_NE(LoadSettingsFile(nullptr, true, nullptr), 0);
  // A read that fails keeps the temporary file for another try.
  HostWrite("UserPref.tmp", "damaged");
  EXPECT_NE(LoadSettingsFile(nullptr, true, nullptr), 0);
  EXPECT_TRUE(HostExists("UserPref.tmp"));
  DeleteSettingsFile(nullptr, true);
  EXPECT_FALSE(HostExists("UserPref.tmp"));
}

TEST_F(SettingsFile, AFileOfTheOtherByteOrderIsSwappedBeforeItIsApplied) {
  ASSERT_EQ(SaveSettingsFile("Own.prf", false), 0);
  const std::string own = HostRead("Own.prf");
  // The same header and layer states as the Macintosh writes them.
  PlanFileHeader h{};
  std::memcpy(&h, own.data(), sizeof h);
  SwapPlanHeader(&h, false);
  h.byteOrder = 0x4D4D;
  std::string mm(reinterpret_cast<const char*>(&h), sizeof h);
  auto be16 = [](int16_t v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; };
  auto be32 = [](int32_t v) {
    return std::string{static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  };
  std::string states(56, '\0');
  states.replace(0, 4, be32(64));
  states.replace(48, 2, be16(1));
  states += be16(notes_) + be16(0x02) + std::string(4, '\0');
  mm.resize(kPlanHeaderSize, '\0');
  mm += be16(kSectLayerStates) + be32(static_cast<int32_t>(states.size())) + states;
  mm += be16(kSectEnd) + be32(0);
  HostWrite("Mac.prf", mm);
  ASSERT_EQ(LayerFlags(notes_) & 0x3, 0x01);
  ASSERT_EQ(LoadSettingsFile("Mac.prf", false, nullptr), 0);
  EXPECT_EQ(LayerFlags(notes_) & 0x3, 0x02);
  EXPECT_FALSE(SwapOnRead());
}

}  // namespace

namespace {

// A plan with a section window: its database travels inside the plan file and comes back to the
// window's temporary file when the plan is read.
class SectionWindowsInPlan : public SectionTempFile {
 protected:
  void SetUp() override {
    SectionTempFile::SetUp();
    ASSERT_TRUE(tb::StartScreen(64, 64));
    tb::InitGraf(nullptr);
    const tb::Rect r{0, 0, 32, 32};
    ASSERT_EQ(tb::NewGWorld(&win_, 32, &r, nullptr, nullptr, 0), tb::noErr);
    ListPortAsWindow(reinterpret_cast<tb::GrafPtr>(win_), 20);
    InitPlanFileLayer(true);
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
  }
  void TearDown() override {
    UnmarkInUse();
    SetDbTempFileProcs(DbTempFileProcs{});
    UnlistPort(reinterpret_cast<tb::GrafPtr>(win_));
    tb::DisposeGWorld(win_);
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SectionTempFile::TearDown();
  }
  tb::GWorldPtr win_ = nullptr;
};

TEST_F(SectionWindowsInPlan, AnArchiveCarriesThePartsOnlyASectionWindowPlaces) {
  constexpr int16_t kWin = 15004;
  InstallArchiveLibHooks();
  ResetLoadedLib();
  const std::string lamp = PName("Lamp.gsm");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(lamp), tb::FourCC("MVDX"), tb::FourCC("LSYM")), tb::noErr);
  HostWrite("Lamp.gsm", "lamp part bytes");
  const int32_t part = EnterLibPartFile("Lamp", "Lamp.gsm", vol_, dir_, kLibKindLamp, 1);
  ASSERT_GT(part, 0);
  const int32_t cut = AddElem(kCutPlaneType);
  int16_t winId = kWin;
  std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &winId, 2);
  AddElem(kCamSetType);
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  const int32_t light = AddElem(kLightType);
  R<Light>(kLightType, light)->libInd = part;
  uint8_t brk = 0;
  ASSERT_EQ(CheckPlanDb(false, true, true, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  UpdAllCheckSums(false);
  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  EndOtherDatabase();
  const std::string p = PName("Lit.pla");
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 8, true)) << LastSaveError();
  const std::string bytes = HostRead("Lit.pla");
  EXPECT_NE(bytes.find(std::string("\x09\x00\x00\x00\x08Lamp.gsm", 13) + std::string("\x0f\0\0\0\0\0\0\0", 8) +
                       "lamp part bytes"),
            std::string::npos);
  ResetLoadedLib();
}

TEST_F(SectionWindowsInPlan, ASectionWindowTravelsInsideThePlanFile) {
  constexpr int16_t kWin = 15002;
  const int32_t cut = AddElem(kCutPlaneType);
  int16_t winId = kWin;
  std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &winId, 2);
  AddElem(kCamSetType);
  // The view histories of the plan and of the window differ.
  std::string planView(696, '\0'), winView(696, '\0');
  planView[24] = 'P';
  winView[24] = 'W';
  auto putView = [](const std::string& v) { ASSERT_TRUE(PutSettingSect(313, reinterpret_cast<const uint8_t*>(v.data()))); };
  auto view = [] {
    std::string v(696, '\0');
    EXPECT_TRUE(GetSettingSect(313, reinterpret_cast<uint8_t*>(v.data())));
    return v;
  };
  // The window's database in its temporary file.
  BeginOtherDatabase(kSectionWinKind);
  putView(winView);
  InitMemoHeap();
  AddElem(kLineType);
  AddElem(kLineType);
  AddElem(kLineType);
  uint8_t brk = 0;
  ASSERT_EQ(CheckPlanDb(false, true, true, &brk, 5100, 28, 0, nullptr, nullptr), 0);
  UpdAllCheckSums(false);
  const std::string lines(*ElemHdls()[kLineSlot], 3 * kLineRecSize);
  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  EndOtherDatabase();
  // The plan's view is its window's live view: the plan file takes that one, whatever the kept
  // image held.
  putView(std::string(696, '\0'));
  LiveView& live = GetLiveView();
  const LiveView keptLive = live;
  live.zoomCount = 1;
  std::memcpy(&live.zoomHist[0], planView.data() + 24, sizeof(Box));
  unsigned char tempName[64] = {};
  GetStoryTempName(tempName, kWin, 0);
  const std::string temp(reinterpret_cast<char*>(tempName + 1), tempName[0]);

  const std::string p = PName("Sections.pln");
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true)) << LastSaveError();
  const std::string bytes = HostRead("Sections.pln");
  std::string mark(8, '\0');
  PutShortAt(mark.data(), kSectWinBlock);
  PutLongAt(mark.data() + 2, 2);
  PutShortAt(mark.data() + 6, kWin);
  EXPECT_NE(bytes.find(mark), std::string::npos);
  // Writing the window's block left the plan's view the plan's.
  EXPECT_EQ(reinterpret_cast<const char*>(&live.zoomHist[0])[0], 'P');
  EXPECT_EQ(live.zoomCount, 1);

  // The temporary file is gone; reading the plan brings it back with the window's records.
  ASSERT_EQ(tb::HDelete(vol_, dir_, tempName), tb::noErr);
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << LastReadError();
  ASSERT_TRUE(HostExists(temp));
  EXPECT_EQ(view()[24], 'P');
  BeginOtherDatabase(kSectionWinKind);
  ASSERT_EQ(ReadDbTempFile(kWin, 0), 0);
  ASSERT_EQ(GetElemCount(kLineType, nullptr, false), 3);
  EXPECT_TRUE(std::string(*ElemHdls()[kLineSlot], 3 * kLineRecSize) == lines);
  EXPECT_EQ(view()[24], 'W');
  EndOtherDatabase();
  live = keptLive;
}

}  // namespace

namespace {

TEST_F(SectionWindowsInPlan, TheSectionWindowsPartsAreBoundOnceWithThePlans) {
  constexpr int16_t kWin = 15003;
  auto library = [](std::initializer_list<const char*> titles) {
    ResetLoadedLib();
    for (const char* t : titles) EnterLibPartFile(t, t, 1, 2, kLibKindObject, 1);
  };
  auto place = [](const char* title) {
    const int32_t i = AddElem(kSymbType);
    R<Symb>(kSymbType, i)->libInd = FindLibPartByName(title, kLibKindObject, false);
  };
  auto titleOf = [](int32_t i) {
    LoadedLibPartInfo part{};
    GetLoadedLibPart(R<Symb>(kSymbType, i)->libInd, &part);
    // Missing: the library has no file of it (its entries here have none that could be read).
    return std::string(part.title) + (part.vRefNum == 0 ? " (missing)" : "");
  };
  library({"Table", "Chair"});
  const int32_t cut = AddElem(kCutPlaneType);
  int16_t winId = kWin;
  std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &winId, 2);
  place("Table");
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  place("Chair");
  UpdAllCheckSums(false);
  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  EndOtherDatabase();
  UpdAllCheckSums(false);
  const std::string p = PName("Parts.pln");
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true)) << LastSaveError();

  // Read under a library that has the chair at another index and no table.
  library({"Chair", "Stool"});
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << LastReadError();
  EXPECT_EQ(titleOf(1), "Table (missing)");
  // The window's database, read back from its temporary file (twice: each read checks it), keeps
  // the chair it was bound to.
  for (int pass = 0; pass < 2; ++pass) {
    BeginOtherDatabase(kSectionWinKind);
    ASSERT_EQ(ReadDbTempFile(kWin, 0), 0);
    ASSERT_EQ(GetElemCount(kSymbType, nullptr, false), 1);
    EXPECT_EQ(titleOf(1), "Chair") << pass;
    EndOtherDatabase();
  }
  ResetLoadedLib();
}

// A plan file from elsewhere with thousands of section-window blocks that no cut plane of the plan
// names: each is passed over (no temporary file is written for it) and the user is told once how many
// were left out; a block of a window the plan has is still read.
TEST_F(SectionWindowsInPlan, BlocksOfNoSectionWindowOfThePlanAreLeftOut) {
  constexpr int16_t kWin = 15004;
  const int32_t cut = AddElem(kCutPlaneType);
  int16_t winId = kWin;
  std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &winId, 2);
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  AddElem(kLineType);
  UpdAllCheckSums(false);
  ASSERT_EQ(WriteDbTempFile(kWin, true), 0);
  EndOtherDatabase();
  UpdAllCheckSums(false);
  const std::string p = PName("Many.pln");
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true)) << LastSaveError();
  std::string bytes = HostRead("Many.pln");
  // 4000 blocks of windows 15000 up (none of them the plan's) before the window's own block, each
  // with a section of some bytes.
  std::string mark(8, '\0');
  PutShortAt(mark.data(), kSectWinBlock);
  PutLongAt(mark.data() + 2, 2);
  PutShortAt(mark.data() + 6, kWin);
  const size_t at = bytes.find(mark);
  ASSERT_NE(at, std::string::npos);
  std::string blocks;
  for (int32_t i = 0; i < 4000; ++i) {
    std::string b(8 + 6 + 16, '\x11');
    PutShortAt(b.data(), kSectWinBlock);
    PutLongAt(b.data() + 2, 2);
    PutShortAt(b.data() + 6, static_cast<int16_t>(15000 + i == kWin ? 20000 : 15000 + i));
    PutShortAt(b.data() + 8, 9999);  // a section no reader knows
    PutLongAt(b.data() + 10, 16);
    blocks += b;
  }
  bytes.insert(at, blocks);
  HostWrite("Many.pln", bytes);
  unsigned char tempName[64] = {};
  GetStoryTempName(tempName, kWin, 0);
  ASSERT_EQ(tb::HDelete(vol_, dir_, tempName), tb::noErr);

  tb::ClearModalLog();
  tb::AnswerModal(1311, {tb::ClickItem(1)});
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << LastReadError();
  ASSERT_EQ(tb::GetModalLog().size(), 1u) << "one notice for all the blocks left out";
  EXPECT_EQ(tb::GetModalLog()[0].id, 1311);
  EXPECT_EQ(tb::GetModalLog()[0].params[0], "4000");
  // Only the plan's window got its temporary file back.
  const std::string own(reinterpret_cast<char*>(tempName + 1), tempName[0]);
  EXPECT_TRUE(HostExists(own));
  for (int16_t id = 15000; id <= 20000; ++id) {
    if (id == kWin || (id >= 19000 && id < 20000)) continue;
    unsigned char other[64] = {};
    GetStoryTempName(other, id, 0);
    ASSERT_FALSE(HostExists(std::string(reinterpret_cast<char*>(other + 1), other[0]))) << id;
  }
  BeginOtherDatabase(kSectionWinKind);
  ASSERT_EQ(ReadDbTempFile(kWin, 0), 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  EndOtherDatabase();
}

// A plan saved while one of its two section windows could not be read (the user agreed to leave it
// out): opened again, the window that was written gets its contents back and the user is told once
// how many section markers have no contents in the file.
TEST_F(SectionWindowsInPlan, MarkersWhoseWindowIsNotInTheFileAreCountedOnRead) {
  constexpr int16_t kKept = 15004, kLost = 15005;
  for (int16_t id : {kKept, kLost}) {
    const int32_t cut = AddElem(kCutPlaneType);
    std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &id, 2);
  }
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  AddElem(kLineType);
  UpdAllCheckSums(false);
  ASSERT_EQ(WriteDbTempFile(kKept, true), 0);
  EndOtherDatabase();
  UpdAllCheckSums(false);
  const std::string p = PName("OneLost.pln");
  tb::AnswerModal(693, {tb::ClickItem(1)});
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true)) << LastSaveError();
  unsigned char tempName[64] = {};
  GetStoryTempName(tempName, kKept, 0);
  ASSERT_EQ(tb::HDelete(vol_, dir_, tempName), tb::noErr);

  tb::ClearModalLog();
  tb::AnswerModal(694, {tb::ClickItem(1)});
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0) << LastReadError();
  ASSERT_EQ(tb::GetModalLog().size(), 1u);
  EXPECT_EQ(tb::GetModalLog()[0].id, 694);
  EXPECT_EQ(tb::GetModalLog()[0].params[0], "1");
  BeginOtherDatabase(kSectionWinKind);
  ASSERT_EQ(ReadDbTempFile(kKept, 0), 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
  EndOtherDatabase();
}

TEST_F(SectionWindowsInPlan, AWindowWhoseFileIsMissingIsLeftOutOnlyWhenTheUserAgrees) {
  const int32_t cut = AddElem(kCutPlaneType);
  int16_t winId = 15007;
  std::memcpy(reinterpret_cast<char*>(GetElemRec(kCutPlaneType, cut)) + kCutPlaneWinIdOffset, &winId, 2);
  const std::string p = PName("Missing.pln");
  HostWrite("Missing.pln", "before");
  tb::AnswerModal(693, {tb::ClickItem(2)});
  EXPECT_FALSE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true));
  EXPECT_EQ(HostRead("Missing.pln"), "before");
  EXPECT_EQ(LastSaveError(), 0);  // a cancel, no error
  tb::AnswerModal(693, {tb::ClickItem(1)});
  ASSERT_TRUE(SavePlanFileIn(nullptr, vol_, dir_, P(p), 7, true));
  std::string mark(6, '\0');
  PutShortAt(mark.data(), kSectWinBlock);
  PutLongAt(mark.data() + 2, 2);
  EXPECT_EQ(HostRead("Missing.pln").find(mark), std::string::npos);
}

}  // namespace

}  // namespace plan_save_test
