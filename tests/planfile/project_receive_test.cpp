// Receiving a shared project's changes: the others' elements come from the project's plan file, the
// member's own from the local plan, the member's after the others'; a dimension of the member on
// another member's wall measures that wall as the project has it; the member's attributes are
// matched by index, name and time; and a receive that fails after the member's part was put aside
// leaves the plan exactly as it was.
#include "planfile/project_receive.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_images.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/db_temp_files.h"
#include "database/groups.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dimensions/dim_chain_fixture.h"
#include "plan_file_fixture.h"
#include "planfile/attr_merge.h"
#include "planfile/plan_format.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/planfile_startup.h"
#include "planfile/sect_win_files.h"
#include "planfile/settings_sects.h"
#include "shared/share_services.h"
#include "support/alert_rig.h"
#include "windows/cut_plane_windows.h"

namespace project_receive_test {

namespace {

constexpr int16_t kMe = 1, kOther = 2;

std::string Bytes(tb::Handle h, int64_t n = -1) {
  if (h == nullptr || *h == nullptr) return {};
  const int64_t size = n < 0 ? tb::GetHandleSize(h) : std::min<int64_t>(n, tb::GetHandleSize(h));
  return std::string(*h, static_cast<size_t>(size));
}

std::map<std::string, std::string> Image() {
  std::map<std::string, std::string> img;
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    img[t.name] = Bytes(ElemHdls()[s], int64_t{ElemCounts()[t.countWord]} * t.recSize);
  }
  img["heap"] = Bytes(MemoHeapHdl());
  img["stories"] = Bytes(CurStoryInfo().entries);
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) img["attr" + std::to_string(k)] = Bytes(GetAttrBlockHdl(k));
  return img;
}

class ProjectReceive : public PlanFileFixtureOn<DimChainFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<DimChainFixture>::SetUp();
    StartAlertRig();
    ResetSettingSects();
    SetErrorFlag(false);
    SetDbWinKind(kFloorPlanWinKind);
    InstallAttrImageHooks();
    MakeStories();
    ASSERT_EQ(InitFileRefs(), 0);
    SetDirRefLoc(7, vol_, dir_);
    savedHooks_ = GetCoreHooks();
    CoreHooks hooks = savedHooks_;
    hooks.curMemberId = CurMemberId;
    hooks.shareMode = ShareMode;
    SetCoreHooks(hooks);
    // The shared project's state as start-up hands it to the receive.
    SetProjectShareHooks(
        ProjectShareHooks{MemberPrivileged, LastSyncTime, MemberUpdateFlag, ProjectPlanFile, SetShareMode});
    ResetShareState();
    SetShareMode(kShareModeMember);
    SetCurMemberId(kMe);
  }
  void TearDown() override {
    SetTempFolder(TempFolderRec{0, 0});
    ResetShareState();
    SetProjectShareHooks(ProjectShareHooks{});
    SetCoreHooks(savedHooks_);
    ClearUndoLog();
    DisposeFileRefs();
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    StopAlertRig();
    PlanFileFixtureOn<DimChainFixture>::TearDown();
  }
  static void MakeStories() {
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    StoryEntry top{};
    top.level = 3;
    top.key = kNoStory;
    ASSERT_TRUE(PutStoryEntry(info, 1, top));
    info.lastKey = 1;
  }
  void SaveProject(const std::string& name) {
    const int16_t ref = CreateFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    const std::string p = PName(name);
    EXPECT_EQ(WritePlanFileSections(P(p), 7, 0, &h), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    SetProjectPlanFile(vol_, dir_, P(p));
  }
  void NewDb() {
    DisposeElemTables();
    ASSERT_TRUE(NewElemTables());
    InitMemoHeap();
    MakeStories();
  }
  // A wall of the owner with a given unique id (its nodes carry no owner).
  static int32_t OwnedWall(Coord a, Coord b, int16_t owner, int32_t unId) {
    const int32_t w = AddWall(a, b);
    R<Wall>(kWallType, w)->head.ownerId = owner;
    R<Wall>(kWallType, w)->head.unId = unId;
    return w;
  }
  static void Own(ElemTypeCode type, int16_t owner) {
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) GetElemRec(type, i)->ownerId = owner;
  }
  // The live walls as "owner:unId:x0,y0-x1,y1" in table order.
  static std::vector<std::string> Walls() {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      const Wall* w = R<Wall>(kWallType, i);
      if (w->head.state <= 0) continue;
      const Coord a = NodeOf(i, false), b = NodeOf(i, true);
      char t[96];
      std::snprintf(t, sizeof t, "%d:%d:%g,%g-%g,%g", w->head.ownerId, w->head.unId, a.x, a.y, b.x, b.y);
      out.push_back(t);
    }
    return out;
  }
  // A temporary folder of the fixture's own holding one story file of a section window.
  void TempFolderWithStoryFile() {
    tmp_ = root_ + "/tmp";
    ASSERT_EQ(mkdir(tmp_.c_str(), 0700), 0);
    TempFolderRec folder{};
    ASSERT_EQ(tb::HostPathToDirID(tmp_, &folder.vRefNum, &folder.dirID), tb::noErr);
    SetTempFolder(folder);
    std::ofstream(tmp_ + "/@Sg15001.T", std::ios::binary) << "section";
  }
  std::string TempFile(const std::string& name) const {
    std::ifstream in(tmp_ + "/" + name, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
  }
  CoreHooks savedHooks_{};
  std::string tmp_;
};

TEST_F(ProjectReceive, TheOthersComeFirstTheMembersAfterAndAMemberDimensionStillMeasuresAnotherMembersWall) {
  // The project: two walls of the other member (the first now 5 long) and an old copy of the
  // member's wall.
  OwnedWall({0, 0}, {5, 0}, kOther, 501);
  OwnedWall({0, 3}, {4, 3}, kOther, 502);
  OwnedWall({0, 6}, {4, 6}, kMe, 503);
  UpdAllCheckSums(true);
  SaveProject("project.pln");

  // The local plan: a stale copy of the other's first wall, the member's wall lengthened, a new wall
  // of the member, and the member's dimension of the other's wall.
  NewDb();
  const int32_t stale = OwnedWall({0, 0}, {4, 0}, kOther, 501);
  OwnedWall({0, 6}, {6, 6}, kMe, 503);
  OwnedWall({0, 9}, {4, 9}, kMe, 504);
  const int32_t dim = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, stale}, {0, 0}}, {{1, 0, 2, stale}, {4, 0}}});
  for (int32_t p : Points(dim)) DimChainFixture::P(p)->refValid = 501;
  Own(kDimType, kMe);
  Own(kDimElemType, kMe);
  Own(kNoteType, kMe);
  const int32_t dimUnId = R<Dim>(kDimType, dim)->head.unId;
  UpdAllCheckSums(true);
  TempFolderWithStoryFile();

  int32_t counts[kElemCountWords] = {};
  uint8_t cancel = 9;
  ASSERT_TRUE(ReceiveProject(false, counts, &cancel));
  EXPECT_EQ(cancel, 0);
  // The plan's section story files were set aside for the caller.
  EXPECT_EQ(TempFile("@Ss15001.T"), "section");
  EXPECT_EQ(TempFile("@Sg15001.T"), "(none)");
  EXPECT_EQ(Walls(), (std::vector<std::string>{"2:501:0,0-5,0", "2:502:0,3-4,3", "1:503:0,6-6,6", "1:504:0,9-4,9"}))
      << "the others' walls as the project has them, then the member's as the member has them";
  EXPECT_EQ(counts[kWallSlot], 2) << "the member's walls begin after the second";
  EXPECT_EQ(counts[kDimSlot], 0);

  int32_t d = 0;
  ASSERT_NE(FindPlanElemByUnId(kDimType, dimUnId, &d), nullptr);
  const std::vector<int32_t> pts = Points(d);
  ASSERT_EQ(pts.size(), 2u);
  for (int32_t p : pts) {
    EXPECT_EQ(DimChainFixture::P(p)->ref.index, 1) << "the point names the other's wall where it lies now";
    EXPECT_EQ(DimChainFixture::P(p)->head.ownerId, kMe);
  }
  EXPECT_DOUBLE_EQ(DimChainFixture::P(pts[1])->measuredPt.x, 5.0) << "the dimension measures the wall as the project has it";
  EXPECT_EQ(CurUndoLog().count, 0) << "a receive leaves nothing to undo";
  EXPECT_EQ(CountModelImages(), 0);
}

int16_t AddLayer(const char* name) {
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrLayer, name, 0, nullptr, 0, &index), 0) << name;
  return index;
}

// Renames a layer and sets its modification time (the check word renewed).
void SetLayer(int16_t index, const char* name, uint32_t time) {
  char* rec = GetAttrRec(kAttrLayer, index);
  ASSERT_NE(rec, nullptr);
  AttrRecHeader h;
  std::memcpy(&h, rec, sizeof h);
  std::memset(h.name, 0, sizeof h.name);
  std::strncpy(h.name, name, sizeof h.name - 1);
  h.modTime = time;
  std::memcpy(rec, &h, sizeof h);
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, 2);
}

std::string LayerName(int16_t index) {
  char name[256] = {};
  if (GetAttrName(kAttrLayer, index, name) != 0) return "(none)";
  return name;
}

TEST_F(ProjectReceive, TheMembersNewAttributesComeInUnderNamesOfTheirOwnAndOlderOnesGiveWay) {
  SetLastSyncTime(1000);
  // The project's layers: "Walls" and "Theirs".
  const int16_t walls = AddLayer("Walls");
  const int16_t theirs = AddLayer("Theirs");
  SetLayer(walls, "Walls", 900);
  SetLayer(theirs, "Theirs", 900);
  const int32_t other = OwnedWall({0, 0}, {4, 0}, kOther, 801);
  R<Wall>(kWallType, other)->head.layer = walls;
  UpdAllCheckSums(true);
  SaveProject("project.pln");

  // The member's: "Walls" kept, the layer of "Theirs"'s index renamed "Mine" since the last
  // synchronisation, and an "Old" one from before it that the project no longer has.
  NewDb();
  SetLayer(theirs, "Mine", 2000);
  const int16_t old = AddLayer("Old");
  SetLayer(old, "Old", 500);
  int16_t onLayer[3] = {walls, theirs, old};
  for (int i = 0; i < 3; ++i) {
    const int32_t w = OwnedWall({0, 3.0 * (i + 1)}, {4, 3.0 * (i + 1)}, kMe, 810 + i);
    R<Wall>(kWallType, w)->head.layer = onLayer[i];
  }
  UpdAllCheckSums(true);
  // The project's plan was saved before "Old" was added: it has no layer of that index.
  ASSERT_TRUE(ReceiveProject(false, nullptr, nullptr));
  EXPECT_EQ(LayerName(walls), "Walls");
  EXPECT_EQ(LayerName(theirs), "Theirs") << "the project's attribute keeps its index";
  int16_t mine = 0;
  ASSERT_EQ(FindAttrByName(kAttrLayer, "Mine", &mine), 0) << "the renamed layer comes in under its name";
  EXPECT_NE(mine, theirs);
  int16_t found = 0;
  EXPECT_NE(FindAttrByName(kAttrLayer, "Old", &found), 0) << "an attribute older than the synchronisation gives way";
  std::vector<int16_t> layers;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    if (R<Wall>(kWallType, i)->head.state > 0) layers.push_back(R<Wall>(kWallType, i)->head.layer);
  }
  EXPECT_EQ(layers, (std::vector<int16_t>{walls, walls, mine, 1}))
      << "the other's wall, then the member's on the kept, the renamed and (for the dropped one) the first layer";
}

// A composite of the given total thickness and name (no variations); its index.
int16_t AddComposite(const char* name, float thick) {
  char body[8] = {};
  std::memcpy(body, &thick, sizeof thick);
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrComposite, name, 0, body, sizeof body, &index), 0) << name;
  return index;
}

// A composite's total thickness set in place (the check word renewed).
void SetCompositeThick(int16_t index, float thick) {
  char* rec = GetAttrRec(kAttrComposite, index);
  ASSERT_NE(rec, nullptr);
  std::memcpy(rec + offsetof(CompositeRec, totalThick), &thick, sizeof thick);
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, 2);
}

TEST_F(ProjectReceive, TheMembersWallsTakeTheThicknessOfTheProjectsComposites) {
  // A wall of the owner made of composite c, thick.
  auto CompositeWall = [](Coord a, Coord b, int16_t owner, int32_t unId, int16_t c, double thick) {
    Wall* rec = R<Wall>(kWallType, OwnedWall(a, b, owner, unId));
    rec->fillInd = static_cast<int16_t>(-c);
    rec->thick = thick;
  };
  // The project's "Brick" is 0.3 thick, its "Block" 0.2; the member's copies are 0.2 and 0.2.
  const int16_t brick = AddComposite("Brick", 0.3f);
  const int16_t block = AddComposite("Block", 0.2f);
  CompositeWall({0, 0}, {4, 0}, kOther, 1001, brick, 0.3);
  UpdAllCheckSums(true);
  SaveProject("project.pln");

  NewDb();
  SetCompositeThick(brick, 0.2f);
  CompositeWall({0, 3}, {4, 3}, kMe, 1002, brick, 0.2);
  CompositeWall({0, 6}, {4, 6}, kMe, 1003, block, 0.2);
  UpdAllCheckSums(true);

  // What the receive compares: the plan's composites with those of a saved block.
  ASSERT_EQ(SaveAttrBlock(kAttrComposite), 0);
  SetCompositeThick(brick, 0.3f);
  tb::Handle changed = FindChangedComposites(static_cast<int16_t>(CountSavedAttrBlocks() - 1));
  ASSERT_NE(changed, nullptr);
  ASSERT_GT(tb::GetHandleSize(changed), block);
  EXPECT_EQ((*changed)[brick], 1) << "0.3 against 0.2";
  EXPECT_EQ((*changed)[block], 0) << "the same thickness";
  tb::DisposeHandle(changed);
  SetCompositeThick(brick, 0.2f);
  DropSavedAttrBlock();

  ASSERT_TRUE(ReceiveProject(false, nullptr, nullptr));
  std::map<int32_t, double> thick;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const Wall* w = R<Wall>(kWallType, i);
    if (w->head.state > 0) thick[w->head.unId] = w->thick;
  }
  EXPECT_NEAR(thick[1001], 0.3, 1e-6);
  EXPECT_NEAR(thick[1002], 0.3, 1e-6) << "the member's wall of the thicker project composite grows with it";
  EXPECT_NEAR(thick[1003], 0.2, 1e-6);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
}

// The live Group records as "id/top/parent" in table order.
std::vector<std::string> LiveGroups() {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) {
    Group g;
    std::memcpy(&g, GetElemRec(kGroupType, i), sizeof g);
    if (g.head.state > 0) {
      out.push_back(std::to_string(g.head.group) + "/" + std::to_string(g.head.topGroup) + "/" + std::to_string(g.parent));
    }
  }
  return out;
}

TEST_F(ProjectReceive, GroupsThatNoElementNeedsAfterTheReceiveGoAndTheOthersKeepTheirIds) {
  // The project: the other's wall in group 3 inside top group 2, and group 5 whose only element was
  // the member's wall, which the project's copy still puts in it.
  const int32_t theirs = OwnedWall({0, 0}, {4, 0}, kOther, 1101);
  const int32_t old = OwnedWall({0, 3}, {4, 3}, kMe, 1102);
  ASSERT_GT(NewGroup(2, 2, 0, nullptr, false), 0);
  ASSERT_GT(NewGroup(3, 2, 2, nullptr, false), 0);
  ASSERT_GT(NewGroup(5, 5, 0, nullptr, false), 0);
  Own(kGroupType, kOther);
  R<Wall>(kWallType, theirs)->head.group = 3;
  R<Wall>(kWallType, theirs)->head.topGroup = 2;
  R<Wall>(kWallType, old)->head.group = 5;
  R<Wall>(kWallType, old)->head.topGroup = 5;
  UpdAllCheckSums(true);
  SaveProject("project.pln");

  // The member has taken its wall out of the group since.
  NewDb();
  OwnedWall({0, 3}, {4, 3}, kMe, 1102);
  UpdAllCheckSums(true);
  ASSERT_TRUE(ReceiveProject(false, nullptr, nullptr));
  EXPECT_EQ(LiveGroups(), (std::vector<std::string>{"2/2/0", "3/2/2"}))
      << "the group nothing is in any more goes; the other's keep their ids";
  int32_t w = 0;
  ASSERT_NE(FindPlanElemByUnId(kWallType, 1101, &w), nullptr);
  EXPECT_EQ(R<Wall>(kWallType, w)->head.group, 3);
}

TEST_F(ProjectReceive, AMemberWithReservedElementsSelectedIsAskedWhetherToKeepThem) {
  OwnedWall({0, 0}, {4, 0}, kOther, 901);
  UpdAllCheckSums(true);
  SaveProject("project.pln");
  NewDb();
  const int32_t mine = OwnedWall({0, 3}, {4, 3}, kMe, 902);
  R<Wall>(kWallType, mine)->head.lock = 5;
  UpdAllCheckSums(true);
  ASSERT_EQ(AppendSelEntry(1, mine, 1), 0);
  ClearShownAlerts();
  tb::AnswerModal(1504, {tb::ClickItem(2)});
  uint8_t cancel = 0;
  ASSERT_TRUE(ReceiveProject(true, nullptr, &cancel));
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].id, 1504);
  EXPECT_EQ(cancel, 1);
  int32_t w = 0;
  const ElemHead* rec = FindPlanElemByUnId(kWallType, 902, &w);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->ownerId, 0) << "released";
  EXPECT_EQ(rec->lock, 5) << "giving up the hold leaves the lock";
  ClearSelList();
}

TEST_F(ProjectReceive, AFailureAfterTheMembersPartWasPutAsideLeavesThePlanAsItWas) {
  OwnedWall({0, 0}, {4, 0}, kOther, 601);
  const int32_t mine = OwnedWall({0, 6}, {4, 6}, kMe, 602);
  UpdAllCheckSums(true);
  ASSERT_EQ(AppendSelEntry(1, mine, 1), 0);
  const auto before = Image();
  TempFolderWithStoryFile();
  auto filesKept = [this](const char* what) {
    EXPECT_EQ(TempFile("@Sg15001.T"), "section") << what;
    EXPECT_EQ(TempFile("@Ss15001.T"), "(none)") << what;
  };
  auto selectionKept = [mine](const char* what) {
    SelItem item{};
    EXPECT_EQ(SelListCount(), 1) << what;
    EXPECT_TRUE(GetSelItem(1, &item) && item.index == mine && item.kind == 1) << what;
  };
  // The project's plan file is gone (the member's part is put aside before it is read), and one that
  // is not a plan.
  const std::string missing = PName("missing.pln");
  SetProjectPlanFile(vol_, dir_, P(missing));
  EXPECT_FALSE(ReceiveProject(false, nullptr, nullptr));
  for (const auto& [key, bytes] : before) EXPECT_TRUE(Image().at(key) == bytes) << "missing file: " << key;
  selectionKept("missing file");
  filesKept("missing file");
  HostWrite("junk.pln", std::string(300, 'x'));
  const std::string junk = PName("junk.pln");
  SetProjectPlanFile(vol_, dir_, P(junk));
  EXPECT_FALSE(ReceiveProject(false, nullptr, nullptr));
  for (const auto& [key, bytes] : before) EXPECT_TRUE(Image().at(key) == bytes) << "not a plan: " << key;
  selectionKept("not a plan");
  filesKept("not a plan");
  EXPECT_EQ(CountModelImages(), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0) << "no saved attribute block is left behind";
  // Outside the floor plan, or without a project file, nothing is done.
  SetProjectPlanFile(0, 0, nullptr);
  EXPECT_FALSE(ReceiveProject(false, nullptr, nullptr));
  for (const auto& [key, bytes] : before) EXPECT_TRUE(Image().at(key) == bytes) << "no project: " << key;
  ClearSelList();
}

// A receive that fails after the project's plan was read puts back the settings that plan brought in,
// with everything else.
TEST_F(ProjectReceive, AFailureAfterTheProjectWasReadPutsThePlansSettingsBack) {
  OwnedWall({0, 0}, {4, 0}, kOther, 601);
  OwnedWall({0, 6}, {4, 6}, kMe, 602);
  UpdAllCheckSums(true);
  // The project keeps a setting of its own ...
  uint8_t s459[240];
  ASSERT_TRUE(GetSettingSect(459, s459));
  const uint8_t mine = s459[12];
  s459[12] = static_cast<uint8_t>(mine ^ 0x5A);
  ASSERT_TRUE(PutSettingSect(459, s459));
  SaveProject("project.pln");
  s459[12] = mine;
  ASSERT_TRUE(PutSettingSect(459, s459));
  // ... and its file ends in the middle of its element tables, after its settings.
  std::string bytes = HostRead("project.pln");
  size_t cut = 0;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= bytes.size();) {
    const int16_t id = GetShortAt(bytes.data() + pos);
    const int32_t len = GetLongAt(bytes.data() + pos + 2);
    if (id == kSectSeparator) {
      cut = pos + 6 + static_cast<size_t>(len) + 10;
      break;
    }
    if (len < 0) break;
    pos += 6 + static_cast<size_t>(len);
  }
  ASSERT_GT(cut, 0u);
  ASSERT_LT(cut, bytes.size());
  HostWrite("project.pln", bytes.substr(0, cut));
  const auto before = Image();
  // The fixture's settings as the plan holds them once set (a value that cannot stand, such as a
  // zero room height, is made one that can when a section is put).
  SettingSectsState settings{};
  SaveSettingSects(&settings);
  RestoreSettingSects(&settings);
  SaveSettingSects(&settings);
  EXPECT_FALSE(ReceiveProject(false, nullptr, nullptr));
  for (const auto& [key, img] : before) EXPECT_TRUE(Image().at(key) == img) << key;
  SettingSectsState after{};
  SaveSettingSects(&after);
  for (const auto& [id, img] : settings.images) EXPECT_TRUE(after.images.at(id) == img) << "settings section " << id;
  ASSERT_TRUE(GetSettingSect(459, s459));
  EXPECT_EQ(s459[12], mine);
  DropSettingSects(&settings);
  DropSettingSects(&after);
  EXPECT_EQ(CountModelImages(), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
}

// The plan's section windows follow their cut planes into the received plan. The window databases
// of the plan before the receive lie in the set-aside files ("@Ss").
TEST_F(ProjectReceive, SectionWindowsFollowTheirCutPlanesIntoTheReceivedPlan) {
  TempFolderWithStoryFile();
  // The readers and writers of the section files, as start-up installs them.
  InitPlanFileLayer(true);
  // A set-aside section database of window id holding that many walls.
  auto setAsideDb = [](int16_t id, int walls) {
    BeginSectDb(id);
    for (int i = 0; i < walls; ++i) AddWall({0, double(i)}, {2, double(i)});
    EXPECT_EQ(WriteSectDbTempFile(id, kSetAsideKind), 0) << id;
    EndSectDb();
  };
  auto cutPlane = [](int16_t owner, int32_t unId, int16_t winId) {
    const int32_t i = AddRecord(kCutPlaneType, 1, unId);
    CutPlane* c = R<CutPlane>(kCutPlaneType, i);
    c->head.ownerId = owner;
    c->winId = winId;
    UpdElemCheckSum(&c->head, false);
    return i;
  };
  // The member's window 15000 stays; another member's 15001 is not the member's to touch; the
  // member's 15002 is shown by another member's cut plane as well, so the member's moves to a new
  // id; the member's 15003 comes back under the number 15006, so it moves too; the member's 15004
  // has no database any more.
  const int32_t kept = cutPlane(kMe, 801, 15000);
  const int32_t others = cutPlane(kOther, 802, 15001);
  const int32_t moved = cutPlane(kMe, 803, 15002);
  const int32_t clash = cutPlane(kOther, 804, 15002);
  const int32_t lost = cutPlane(kMe, 805, 15004);
  const int32_t renumbered = cutPlane(kMe, 806, 15006);
  for (int16_t id : {15000, 15001, 15002}) setAsideDb(id, 1);
  setAsideDb(15003, 2);

  const std::vector<std::pair<int16_t, int32_t>> listed = {
      {15000, 801}, {15001, 802}, {15002, 803}, {15003, 806}, {15004, 805}};
  tb::Handle ids = NewHdlClear(2 * static_cast<int32_t>(listed.size() + 1));
  tb::Handle unIds = NewHdlClear(4 * static_cast<int32_t>(listed.size() + 1));
  for (size_t k = 0; k < listed.size(); ++k) {
    std::memcpy(*ids + 2 * k, &listed[k].first, 2);
    std::memcpy(*unIds + 4 * k, &listed[k].second, 4);
  }
  RelinkSectWindows(ids, unIds);
  DisposeHdl(ids);
  DisposeHdl(unIds);

  auto winOf = [](int32_t i) { return R<CutPlane>(kCutPlaneType, i)->winId; };
  EXPECT_EQ(winOf(kept), 15000);
  EXPECT_EQ(winOf(others), 15001);
  EXPECT_EQ(winOf(clash), 15002) << "another member's cut plane keeps the window it shows";
  EXPECT_EQ(winOf(moved), 15005) << "the smallest number no cut plane carries and no window still to move has";
  EXPECT_EQ(winOf(renumbered), 15003);
  EXPECT_EQ(winOf(lost), 0) << "no database: no window";
  for (int32_t i : {kept, others, moved, clash, lost, renumbered}) {
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kCutPlaneType, i))) << i;
  }

  EXPECT_NE(TempFile("@Ss15000.T"), "(none)");
  EXPECT_NE(TempFile("@Ss15001.T"), "(none)");
  EXPECT_EQ(TempFile("@Ss15002.T"), "(none)") << "the moved database left its old id";
  // Each moved database, in the set-aside and the working set, under its new id as the story of its
  // records: the one of 15002 has one wall, the one of 15003 two.
  for (const auto& [id, walls] : std::vector<std::pair<int16_t, int32_t>>{{15005, 1}, {15003, 2}}) {
    for (int16_t kind : {kSetAsideKind, int16_t{0}}) {
      BeginSectDb(id);
      EXPECT_EQ(ReadSectTempFile(id, kind), 0) << id << " " << kind;
      EXPECT_EQ(GetElemCount(kWallType, nullptr, false), walls) << id << " " << kind;
      for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
        EXPECT_EQ(GetElemRec(kWallType, i)->story, id) << id << " " << kind;
      }
      EndSectDb();
    }
  }
  SetDbTempFileProcs(DbTempFileProcs{});
}

// A receive that succeeded asks for the section windows to be checked at the next pass of the event
// loop; the check drops the request.
TEST_F(ProjectReceive, ASuccessfulReceiveAsksForTheSectionWindowsToBeChecked) {
  OwnedWall({0, 0}, {4, 0}, kOther, 901);
  UpdAllCheckSums(true);
  SaveProject("project.pln");
  NewDb();
  OwnedWall({0, 6}, {4, 6}, kMe, 902);
  UpdAllCheckSums(true);
  TempFolderWithStoryFile();
  SetSectWinCheckFlag(false);
  ASSERT_TRUE(ReceiveProject(false, nullptr, nullptr));
  EXPECT_TRUE(SectWinCheckFlag());
  CheckSectWindows();
  EXPECT_FALSE(SectWinCheckFlag());
}

TEST_F(ProjectReceive, DeletingByOwnerKeepsNodesAndTheStoryOfEveryRecordCanBeSet) {
  const int32_t mine = OwnedWall({0, 0}, {4, 0}, kMe, 701);
  const int32_t theirs = OwnedWall({0, 3}, {4, 3}, kOther, 702);
  const int32_t line = AddLine({0, 0}, {1, 1});
  R<Line>(kLineType, line)->head.ownerId = kOther;
  R<Line>(kLineType, line)->head.state = -1;  // deleted, still present for undo
  DeleteByOwner(kMe, false);
  EXPECT_EQ(State(kWallType, mine), 1);
  EXPECT_EQ(State(kWallType, theirs), 0);
  EXPECT_EQ(State(kLineType, line), 0) << "a deleted record that is still present goes too";
  for (int32_t n = 1; n <= GetElemCount(kNodeType, nullptr, false); ++n) EXPECT_EQ(State(kNodeType, n), 1) << n;
  DeleteByOwner(kMe, true);
  EXPECT_EQ(State(kWallType, mine), 0);

  SetAllElemsStory(15003);
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    for (int32_t i = 1; i <= ElemCounts()[t.countWord]; ++i) {
      EXPECT_EQ(GetElemRec(t.typeCode, i)->story, 15003) << t.name << " " << i;
    }
  }
}

}  // namespace

}  // namespace project_receive_test
