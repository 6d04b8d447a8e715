// The selection as plan data on the clipboard: the extraction takes what the selected elements need
// (openings with their wall, their window dimensions and texts, gables, arrows, dimension points,
// record-heap blocks) and nothing else, renumbered from 1; the plan comes back exactly, whatever
// failed on the way; the data carry the clipboard header, only the attributes the copy uses and no
// shared-project marks, and merge back into an empty plan. The story copy reuses the extraction.
#include "planfile/plan_scrap.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_images.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/model_images.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "edit/undo_redo.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_sections.h"
#include "planfile/sel_extract.h"
#include "planfile/story_copy.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/scrap.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace plan_scrap_test {

namespace {

// Copies the handle's first n bytes, or all of them when n is negative. The count is clipped to
// the handle's size, so asking for more than the block holds cannot read past it. A nil handle or
// an empty master pointer gives an empty string, so a missing block can be compared like any
// other.
std::string Bytes(tb::Handle h, int64_t n = -1) {
  if (h == nullptr || *h == nullptr) return {};
  const int64_t size = n < 0 ? tb::GetHandleSize(h) : std::min<int64_t>(n, tb::GetHandleSize(h));
  return std::string(*h, static_cast<size_t>(size));
}

// A byte snapshot of the plan's state, keyed by name so that a failed comparison tells which part
// changed. The tests take one before an operation and compare it key by key afterwards.
std::map<std::string, std::string> Image() {
  std::map<std::string, std::string> img;
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    // Only the used part of a table counts, its record count times the record size; spare room
    // behind it may differ without the plan having changed. The product is formed in 64 bits.
    img[t.name] = Bytes(ElemHdls()[s], int64_t{ElemCounts()[t.countWord]} * t.recSize);
  }
  img["heap"] = Bytes(MemoHeapHdl());
  // Four bytes an entry and one entry more than the count, so slot 0 is compared together with
  // slots 1 to count. The selection list below is measured the same way.
  img["index"] = Bytes(MemoIndexHdl(), 4 * int64_t{MemoIndCount() + 1});
  img["stories"] = Bytes(CurStoryInfo().entries);
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) img["attr" + std::to_string(k)] = Bytes(GetAttrBlockHdl(k));
  img["selection"] = Bytes(CurSelList().items, int64_t{CurSelList().count + 1} * int64_t{sizeof(SelItem)});
  return img;
}

// GetScrap returns the length of the data or a negative error, so absent and empty plan data both
// come back as an empty string. The temporary handle is released either way.
std::string PlanScrap() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, kPlanScrapType, nullptr);
  std::string bytes = n > 0 ? Bytes(h) : std::string();
  tb::DisposeHandle(h);
  return bytes;
}

// The sections of plan data after the header: id -> (offset of the data, length); -1 and -2 marks
// included.
std::multimap<int16_t, std::pair<size_t, int32_t>> Sections(const std::string& data) {
  std::multimap<int16_t, std::pair<size_t, int32_t>> out;
  size_t pos = kPlanHeaderSize;
  // A section head is a 2-byte id and a 4-byte length, 6 bytes in all. A head at p with length 10
  // has its data at p + 6 and the next head at p + 16.
  while (pos + 6 <= data.size()) {
    int16_t id = 0;
    int32_t len = 0;
    std::memcpy(&id, data.data() + pos, 2);
    std::memcpy(&len, data.data() + pos + 2, 4);
    // The sign is tested first, since a negative length cast to size_t would become huge and spoil
    // the sum. A section that runs past the data ends the walk without being listed.
    if (len < 0 || pos + 6 + static_cast<size_t>(len) > data.size()) break;
    out.insert({id, {pos + 6, len}});
    pos += 6 + static_cast<size_t>(len);
    // The end mark is listed before the walk stops, so a test can tell data that end properly from
    // data that merely run out.
    if (id == kSectEnd) break;
  }
  return out;
}

class PlanScrap_ : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    // The base fixture has to be up first; the alert rig, flags, hooks and stories are then set on
    // top of it, so each test starts from the same state with an empty clipboard.
    StartAlertRig();
    ResetSettingSects();
    SetErrorFlag(false);
    // The window kind decides the source kind written to the header and whether the copy carries
    // attributes. 20 is the default here; the clipboard data test switches through the others.
    SetDbWinKind(20);
    InstallUndoRedo();
    InstallAttrImageHooks();
    MakeStories();
    tb::ZeroScrap();
  }
  void TearDown() override {
    // The simulated failures are switched off before anything else, so that one left on by a test
    // that stopped early cannot disturb the cleanup below or the next test.
    tb::SetMemFaultHook(nullptr);
    tb::SetPutScrapFailure(0);
    tb::ZeroScrap();
    ClearUndoLog();
    ResetSettingSects();
    // The handle goes before the struct is reset, because the reset overwrites the only reference
    // kept here.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    StopAlertRig();
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Sets up a single story, 0, closed by entry 1 at level 3, whose key kNoStory marks that no
  // story follows. Only entry 1 is written; entry 0 keeps the contents of the fresh block.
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
  // Swaps the plan for an empty one with one story, so whatever a test finds afterwards came from
  // the merge. A selection made in the old plan has to be dropped before this call, since its
  // indexes refer to the old tables.
  void NewDb() {
    DisposeElemTables();
    ASSERT_TRUE(NewElemTables());
    InitMemoHeap();
    MakeStories();
  }
  static int32_t Count(ElemTypeCode t) { return GetElemCount(t, nullptr, false); }
  // Counts the records whose state is positive. Records are numbered from 1 to Count, and deleted
  // ones may still take up a number, which is why the tests use Live for what exists and Count for
  // the last index.
  static int32_t Live(ElemTypeCode t) {
    int32_t n = 0;
    for (int32_t i = 1; i <= Count(t); ++i) n += GetElemRec(t, i)->state > 0;
    return n;
  }
  // A window whose window dimension owns its four texts.
  static int32_t AddOwnedWindow(int32_t wall) {
    const int32_t o = AddOpening(wall, 2);
    const WinDim* d = R<WinDim>(kWinDimType, R<Wind>(kWindType, o)->winDim);
    // The window dimension already names its four notes; this sets the way back, with the
    // dimension's index as owner. Both directions have to agree for the texts to count as
    // belonging to the window.
    for (int32_t note : {d->note1, d->note2, d->note3, d->note4}) {
      R<Note>(kNoteType, note)->ownerKind = 4;
      R<Note>(kNoteType, note)->owner = R<Wind>(kWindType, o)->winDim;
    }
    return o;
  }
  // A selected element stands in the selection list and also has its flag set; the two are kept in
  // step here. The flags must exist, so the tests call NewSelFlags first.
  static void Select(ElemTypeCode t, int32_t ind) {
    ASSERT_EQ(AppendSelElem(t, ind, 0), 0);
    SetElemSelFlag(t, ind, true);
  }
};

TEST_F(PlanScrap_, AWallComesWithItsOpeningsGablesAndBlocksAndThePlanComesBackExactly) {
  const int32_t wall = AddWall();
  AddOwnedWindow(wall);
  AddOpening(wall, 1);
  AddGable(wall);
  const int32_t other = AddWall();
  AddOwnedWindow(other);
  AddGable(other);
  const int32_t line = AddElem(kLineType);
  R<Line>(kLineType, line)->arrow = AddElem(kArrowType);
  const int32_t otherLine = AddElem(kLineType);
  R<Line>(kLineType, otherLine)->arrow = AddElem(kArrowType);
  // Runs after the last direct edit of a record and before the snapshot, so whatever it changes in
  // the records is already part of the state compared later.
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  // The other wall's window is selected without its wall: it stays behind.
  Select(kWallType, wall);
  Select(kWindType, R<Wall>(kWallType, other)->firstWind);
  Select(kLineType, line);
  // Taken after the selecting, because the selection list is part of the snapshot and must come
  // back too.
  const auto before = Image();

  SelExtraction st;
  // From here until EndSelExtraction the global tables hold the extracted elements, not the plan,
  // so the counts and links below are read from the extraction.
  ASSERT_TRUE(ExtractSelection(&st, true));
  EXPECT_EQ(Live(kWallType), 1);
  EXPECT_EQ(Live(kNodeType), 2) << "the other wall's nodes are dropped";
  EXPECT_EQ(Live(kWindType), 1);
  EXPECT_EQ(Live(kDoorType), 1);
  // Two, because the window and the door of the selected wall each bring a dimension of their own.
  EXPECT_EQ(Live(kWinDimType), 2);
  EXPECT_EQ(Live(kNoteType), 4) << "the window dimension's texts";
  EXPECT_EQ(Live(kGableType), 1);
  EXPECT_EQ(Live(kLineType), 1);
  EXPECT_EQ(Live(kArrowType), 1);
  EXPECT_EQ(MemoIndCount(), 2) << "the blocks of the wall's window and door, none of the other wall's";
  EXPECT_EQ(CurSelList().count, 0) << "the plan's selection is set aside";
  // Renumbered from 1, every link rewritten.
  const Wall* w = R<Wall>(kWallType, 1);
  EXPECT_EQ(w->firstWind, 1);
  EXPECT_EQ(w->firstDoor, 1);
  EXPECT_EQ(w->firstGable, 1);
  // An opening names its wall by the negated index, so -1 stands for wall 1. In the story copy
  // test the window of wall 2 has -2.
  EXPECT_EQ(R<Wind>(kWindType, 1)->ownerLink, -1);
  EXPECT_EQ(R<WinDim>(kWinDimType, R<Wind>(kWindType, 1)->winDim)->opening, 1);
  EXPECT_EQ(R<Line>(kLineType, 1)->arrow, 1);
  EndSelExtraction(&st);

  for (const auto& [key, bytes] : before) EXPECT_TRUE(Image().at(key) == bytes) << key;
  // A count of zero shows that the images kept during the extraction were released, not just
  // copied back.
  EXPECT_EQ(CountModelImages(), 0);
  DisposeSelFlags();
}

TEST_F(PlanScrap_, DimensionPointsFollowTheirDimensionAndALevelDimensionNeedsItsSlab) {
  const int32_t dim = AddElem(kDimType);
  const int32_t p1 = AddElem(kDimElemType), p2 = AddElem(kDimElemType);
  R<DimElem>(kDimElemType, p1)->dim = dim;
  R<DimElem>(kDimElemType, p2)->dim = dim;
  R<Dim>(kDimType, dim)->firstDimElem = p1;
  const int32_t otherDim = AddElem(kDimType);
  // A point of the unselected dimension, there to show that points are chosen by their dimension
  // and not taken as a whole table.
  R<DimElem>(kDimElemType, AddElem(kDimElemType))->dim = otherDim;
  const int32_t slab = AddElem(kCeilType);
  const int32_t onSlab = AddElem(kLevDimType);
  // The slab itself is not selected below, so this level dimension would point at nothing in the
  // extraction. The one named free gets no slab link and can be taken alone.
  R<LevDim>(kLevDimType, onSlab)->ceil = slab;
  const int32_t free = AddElem(kLevDimType);
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kDimType, dim);
  Select(kLevDimType, onSlab);
  Select(kLevDimType, free);

  SelExtraction st;
  ASSERT_TRUE(ExtractSelection(&st, true));
  EXPECT_EQ(Live(kDimType), 1);
  EXPECT_EQ(Live(kDimElemType), 2) << "the points of the selected dimension only";
  EXPECT_EQ(Live(kLevDimType), 1) << "the level dimension whose slab is not taken is left out";
  EXPECT_EQ(Live(kCeilType), 0);
  EXPECT_EQ(R<Dim>(kDimType, 1)->firstDimElem, 1);
  EndSelExtraction(&st);
  // All three points are in the plan again: two of the selected dimension and one of the other.
  EXPECT_EQ(Count(kDimElemType), 3);
  DisposeSelFlags();
}

TEST_F(PlanScrap_, TheCopyIsClipboardPlanDataWithoutShareMarksThatMergesBack) {
  const int32_t wall = AddWall();
  // A wall of some length: the plan check of the reader drops walls without one.
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{5, 0};
  R<Wall>(kWallType, wall)->thick = 0.3;
  AddOwnedWindow(wall);
  AddElem(kLineType);  // not selected
  // Marks other than zero, so that the zeros expected in the copied head prove they were cleared
  // and not simply never set.
  R<Wall>(kWallType, wall)->head.ownerId = 5;
  R<Wall>(kWallType, wall)->head.lock = 7;
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kWallType, wall);

  struct Case {
    int16_t kind;
    int16_t sourceKind;
    bool attrs;
  };
  // Each window kind with the source kind its header must carry and whether attributes go along:
  // kinds 20 and 22 send them, 23 and 24 do not. The selection stays in place, so the passes
  // differ only in the kind.
  for (const Case& c : {Case{20, 0, true}, Case{22, 2, true}, Case{23, 4, false}, Case{24, 3, false}}) {
    SetDbWinKind(c.kind);
    tb::ZeroScrap();
    ASSERT_EQ(CopySelAsPlan(), 100) << c.kind;
    const std::string data = PlanScrap();
    ASSERT_GT(data.size(), size_t{kPlanHeaderSize}) << c.kind;
    PlanFileHeader h{};
    std::memcpy(&h, data.data(), sizeof h);
    EXPECT_EQ(h.fileType, kFileTypeClipData) << c.kind;
    EXPECT_EQ(h.sourceKind, c.sourceKind) << c.kind;
    const auto sects = Sections(data);
    EXPECT_EQ(sects.count(kSectEnd), 1u) << "the data end with the end mark, " << c.kind;
    EXPECT_EQ(sects.count(AttrSectionId(1)) > 0, c.attrs) << "the layers' section, " << c.kind;
    // Pens, cities, layer combinations and dimension standards never go to the clipboard.
    for (AttrKind k : {4, 7, 8, 9}) EXPECT_EQ(sects.count(AttrSectionId(k)), 0u) << k;
    int16_t wallSect = 0, lineSect = 0;
    // The section ids are looked up by element type in the reader's own table, so the test does
    // not repeat the numbers.
    for (int i = 0; i < kPlanTableSects; ++i) {
      if (PlanTableSects()[i].typeCode == kWallType) wallSect = PlanTableSects()[i].sectId;
      if (PlanTableSects()[i].typeCode == kLineType) lineSect = PlanTableSects()[i].sectId;
    }
    ASSERT_EQ(sects.count(wallSect), 1u);
    EXPECT_EQ(sects.count(lineSect), 0u) << "the line was not selected";
    const auto [at, len] = sects.find(wallSect)->second;
    // Exactly one record long: the selected wall and no other. It also makes sure that the head
    // copied below lies inside the section.
    ASSERT_EQ(len, GetElemTableInfo(kWallType)->recSize);
    ElemHead head{};
    std::memcpy(&head, data.data() + at, sizeof head);
    EXPECT_EQ(head.ownerId, 0);
    EXPECT_EQ(head.lock, 0);
    EXPECT_GT(head.state, 0) << "the copied wall is live";
  }

  // Pasted into an empty plan: the wall with its window, the window naming its wall.
  SetDbWinKind(20);
  // The last pass left data of kind 24, which carry no attributes, so a fresh copy of kind 20 is
  // made for the paste.
  tb::ZeroScrap();
  ASSERT_EQ(CopySelAsPlan(), 100);
  // Flags and selection list refer to elements by index, so they are dropped before NewDb replaces
  // the tables under them.
  DisposeSelFlags();
  ClearSelList();
  NewDb();
  const unsigned char noName[1] = {0};
  MergePlan(noName, 0);
  EXPECT_EQ(Live(kWallType), 1);
  EXPECT_EQ(Live(kWindType), 1);
  EXPECT_EQ(Live(kLineType), 0);
  ASSERT_EQ(Count(kWindType), 1);
  EXPECT_EQ(R<Wind>(kWindType, 1)->ownerLink, -1);
  EXPECT_EQ(CurUndoLog().stepCount, 1) << "the paste is one undo step";
}

// A new layer named name, a copy of layer 1; its index.
int16_t AddLayer(const char* name) {
  // GetAttr hands over a block that this function owns and disposes of at the end. When it fails,
  // the result is 0, which the caller's index checks catch.
  tb::Ptr rec = nullptr;
  if (GetAttr(kAttrLayer, 1, &rec) != 0 || rec == nullptr) return 0;
  AttrRecHeader head{};
  std::memcpy(&head, rec, sizeof head);
  // Clearing the whole name first removes the tail of a longer old name, and copying one character
  // less than the field keeps the final zero.
  std::memset(head.name, 0, sizeof head.name);
  std::strncpy(head.name, name, sizeof head.name - 1);
  std::memcpy(rec, &head, sizeof head);
  int16_t index = 0;
  // AddAttr leaves the new index in the record passed to it. It is copied out by offset, since rec
  // is a plain byte pointer, and before the block is disposed of.
  if (AddAttr(kAttrLayer, rec) == 0) std::memcpy(&index, rec + offsetof(AttrRecHeader, index), 2);
  tb::DisposePtr(rec);
  return index;
}

TEST_F(PlanScrap_, TheCopyCarriesOnlyTheAttributesItsElementsUseAndThePlanKeepsAllOfThem) {
  const int16_t used = AddLayer("Hatch");
  const int16_t unused = AddLayer("Unused");
  // An index above 1 shows that a layer was really added, apart from layer 1 that served as the
  // pattern.
  ASSERT_GT(used, 1);
  ASSERT_GT(unused, used);
  const int32_t line = AddElem(kLineType);
  R<Line>(kLineType, line)->head.layer = used;
  const int32_t other = AddElem(kLineType);
  R<Line>(kLineType, other)->head.layer = unused;
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kLineType, line);
  const auto before = Image();
  ASSERT_EQ(CopySelAsPlan(), 100);
  for (const auto& [key, bytes] : before) EXPECT_TRUE(Image().at(key) == bytes) << key;
  // The plan's full attribute blocks are set aside while the copy is reduced to the used ones;
  // none may remain saved once they are back.
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
  const std::string data = PlanScrap();
  const auto sects = Sections(data);
  ASSERT_EQ(sects.count(AttrSectionId(kAttrLayer)), 1u);
  const auto [at, len] = sects.find(AttrSectionId(kAttrLayer))->second;
  const std::string layers = data.substr(at, static_cast<size_t>(len));
  EXPECT_NE(layers.find("Hatch"), std::string::npos);
  EXPECT_EQ(layers.find("Unused"), std::string::npos) << "no element of the copy is on it";
  DisposeSelFlags();
}

// Damaged plan data on the clipboard (cut at each section boundary, a table section's length raised
// past the end): Paste goes through the plan reader's checks and leaves the plan as it was.
TEST_F(PlanScrap_, DamagedPlanDataOnTheClipboardLeavesThePlanUntouched) {
  const int32_t wall = AddWall();
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{5, 0};
  R<Wall>(kWallType, wall)->thick = 0.3;
  AddOwnedWindow(wall);
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kWallType, wall);
  ASSERT_EQ(CopySelAsPlan(), 100);
  DisposeSelFlags();
  const std::string good = PlanScrap();
  ASSERT_FALSE(good.empty());
  // With the log empty at the start, a count of 0 after each paste shows that the refused data
  // left no undo entry.
  ClearUndoLog();
  const auto before = Image();
  std::vector<std::pair<std::string, std::string>> cases;
  for (const auto& [id, where] : Sections(good)) {
    // Sections gives the offset of the data, so the head starts 6 bytes earlier. Cutting there
    // leaves whole sections only; before the end mark it removes nothing but that mark, which must
    // be refused as well.
    const size_t head = where.first - 6;
    cases.push_back({"cut before section " + std::to_string(id), good.substr(0, head)});
    // Three bytes of the head remain: the id and one of the four bytes of the length.
    cases.push_back({"cut inside section " + std::to_string(id), good.substr(0, head + 3)});
    if (where.second > 0) {
      std::string bad = good;
      // The size of the whole data as a section length is past the end wherever the section
      // stands, as its own offset comes on top. Sections of length 0 are skipped for this case.
      const int32_t past = static_cast<int32_t>(good.size());
      std::memcpy(bad.data() + head + 2, &past, 4);
      cases.push_back({"section " + std::to_string(id) + " past the end", bad});
    }
  }
  cases.push_back({"header only", good.substr(0, kPlanHeaderSize)});
  cases.push_back({"nothing", std::string()});
  const unsigned char noName[1] = {0};
  for (const auto& [what, data] : cases) {
    tb::ZeroScrap();
    ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(data.size()), kPlanScrapType, data.data()), 0);
    // All cases run against the same plan, so each one relies on the cases before it having
    // changed nothing.
    MergePlan(noName, 0);
    const auto after = Image();
    for (const auto& [key, bytes] : before) EXPECT_TRUE(after.at(key) == bytes) << what << ": " << key;
    EXPECT_EQ(CurUndoLog().count, 0) << what;
    EXPECT_EQ(CountModelImages(), 0) << what;
  }
}

// Two stories, 0 and 1, 3 m apart.
void MakeTwoStories() {
  // Three entries for two stories: 0 at level 0, 1 at level 3, and a closing entry 2 at level 6
  // with the key kNoStory. The keys of the real stories are 1 and 2, hence lastKey 2.
  StoryInfo& info = CurStoryInfo();
  KillHandle(&info.entries);
  info = StoryInfo{};
  info.first = 0;
  info.last = 1;
  ASSERT_EQ(NewHandleClearErr(&info.entries, 3 * kStoryEntrySize), 0);
  for (int16_t s = 0; s <= 2; ++s) {
    StoryEntry e{};
    e.level = 3.0 * s;
    e.key = s < 2 ? static_cast<int16_t>(s + 1) : kNoStory;
    ASSERT_TRUE(PutStoryEntry(info, s, e));
  }
  info.lastKey = 2;
}

TEST_F(PlanScrap_, AStoryCopyTakesWallsWithTheirOpeningsAndLeavesCamerasCutPlanesAndVirtualSymbols) {
  MakeTwoStories();
  const int32_t wall = AddWall();
  R<Node>(kNodeType, R<Wall>(kWallType, wall)->endNode)->pos = Coord{5, 0};
  R<Wall>(kWallType, wall)->thick = 0.3;
  AddOwnedWindow(wall);
  const int32_t label = AddElem(kLabelType);
  // The label and the wall name each other, so the test can follow both the copied label and the
  // link in the copied wall.
  R<Label>(kLabelType, label)->ownerKind = kWallType;
  R<Label>(kLabelType, label)->owner = wall;
  R<Wall>(kWallType, wall)->label = label;
  AddElem(kCameraType);
  AddElem(kCutPlaneType);
  AddElem(kVirtSyType);
  const int32_t up = AddElem(kLineType);
  GetElemRec(kLineType, up)->story = 1;  // another story's element stays
  UpdAllCheckSums(true);
  ClearUndoLog();
  TypeSet kinds;
  FullTypeSet(&kinds);
  // Kind 40 is the labels' kind. It is left out for the first copy and put back for the second, so
  // the two runs differ in labels alone.
  DelFromTypeSet(&kinds, 40);
  const int32_t windows = Count(kWindType);
  const int32_t labels = Live(kLabelType);

  // The target story comes first and the source second: story 0 is copied to story 1. The line on
  // story 1 therefore stays single.
  ASSERT_EQ(CopyPlan(1, 0, kinds), 1);
  EXPECT_EQ(Live(kWallType), 2);
  EXPECT_EQ(GetElemRec(kWallType, 2)->story, 1);
  EXPECT_EQ(Count(kWindType), windows + 1) << "the wall's window came along";
  EXPECT_EQ(GetElemRec(kWindType, Count(kWindType))->story, 1);
  EXPECT_EQ(R<Wind>(kWindType, Count(kWindType))->ownerLink, -2);
  EXPECT_EQ(Live(kLabelType), labels) << "labels only with the label kind";
  EXPECT_EQ(R<Wall>(kWallType, 2)->label, 0) << "the copy's label link is cleared";
  EXPECT_EQ(Live(kCameraType), 1);
  EXPECT_EQ(Live(kCutPlaneType), 1);
  EXPECT_EQ(Live(kVirtSyType), 1);
  EXPECT_EQ(Live(kLineType), 1) << "the line of story 1 is not copied";
  EXPECT_NE(GetElemRec(kWallType, 2)->unId, GetElemRec(kWallType, 1)->unId);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 1);
  EXPECT_EQ(CountModelImages(), 0);
  EXPECT_EQ(CurUndoLog().stepCount, 1) << "one undo step";
  // One step back must remove the whole copy, wall and openings together, and gives the second
  // copy the same starting point.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(Live(kWallType), 1) << "undone";

  // With the label kind the wall's label comes too.
  AddToTypeSet(&kinds, 40);
  ASSERT_EQ(CopyPlan(1, 0, kinds), 1);
  EXPECT_EQ(Live(kLabelType), labels + 1) << "the wall's label";
  // Read from the table's count instead of assuming 2, so the last wall is found whether or not
  // the undone copy still takes up a record.
  const int32_t copy = Count(kWallType);
  EXPECT_EQ(GetElemRec(kWallType, copy)->story, 1);
  EXPECT_GT(R<Wall>(kWallType, copy)->label, 0);
}

// Every allocation of the copy failing in turn: the copy fails or succeeds, and the plan, its
// selection and attributes are as before each time, with no image left behind.
int gCountdown = 0;
// Fails exactly one call. With gCountdown at 3 the first two calls pass, the third brings it to 0
// and fails, and later ones pass because it has gone negative; the cleanup after the failure can
// thus allocate again.
tb::MemFault FailNth(tb::MemCall, tb::Size) {
  return --gCountdown == 0 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(PlanScrap_, AMemoryFailureAnywhereInTheCopyLeavesThePlanAsItWas) {
  const int32_t wall = AddWall();
  AddOwnedWindow(wall);
  AddGable(wall);
  const int32_t line = AddElem(kLineType);
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kWallType, wall);
  Select(kLineType, line);
  const auto before = Image();
  int failures = 0;
  // Pass n lets the nth memory call fail. Once n is larger than the number of calls the copy
  // makes, nothing fails, the result is 100 and the loop ends; 2000 is only a stop against running
  // on.
  for (int n = 1; n < 2000; ++n) {
    tb::ZeroScrap();
    gCountdown = n;
    tb::SetMemFaultHook(FailNth);
    const int16_t result = CopySelAsPlan();
    // Removed before the checks, because PlanScrap allocates a handle itself and would otherwise
    // use up the countdown.
    tb::SetMemFaultHook(nullptr);
    const auto after = Image();
    for (const auto& [key, bytes] : before) ASSERT_TRUE(after.at(key) == bytes) << key << " after failure " << n;
    ASSERT_EQ(CountModelImages(), 0) << n;
    if (result == 100) {
      EXPECT_FALSE(PlanScrap().empty());
      break;
    }
    EXPECT_EQ(result, 50);
    EXPECT_TRUE(PlanScrap().empty()) << "nothing reaches the clipboard after failure " << n;
    ++failures;
  }
  // Guards against a test that proves nothing: if the hook were not reached, the first pass would
  // succeed and no failure would have been tried.
  EXPECT_GT(failures, 5);
  DisposeSelFlags();
}

TEST_F(PlanScrap_, ARefusedPutLeavesTheClipboardWithoutPlanData) {
  const int32_t wall = AddWall();
  UpdAllCheckSums(true);
  ASSERT_EQ(NewSelFlags(), 0);
  Select(kWallType, wall);
  // The copy is built without trouble and only the last step, handing it to the clipboard, is
  // refused. The result is 50, the same as for a failure of memory on the way.
  tb::SetPutScrapFailure(-108);
  EXPECT_EQ(CopySelAsPlan(), 50);
  tb::SetPutScrapFailure(0);
  EXPECT_TRUE(PlanScrap().empty());
  DisposeSelFlags();
}

}  // namespace

}  // namespace plan_scrap_test
