// A plan written by the plan writer reads back into the same database, from a file of this
// machine's byte order and from the same file as the Macintosh writes it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "attributes/attr_store.h"
#include "base/byte_order.h"
#include "base/code_pages.h"
#include "platform/toolbox/fonts.h"
#include "settings/plan_settings.h"
#include "attributes/attr_layouts.h"
#include "database/plan_db.h"
#include "base/handle_utils.h"
#include "database/db_check.h"
#include "database/heap_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "platform/emulation/dib_pictures.h"
#include "support/bitmap_pictures.h"
#include "platform/win32/dib_types.h"
#include "planfile/portable_picts.h"
#include "render/tiff_pictures.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/section_readers.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "platform/backend/headless.h"
#include "support/alert_rig.h"
#include "support/undo_fixture.h"

namespace plan_roundtrip_test {

namespace {

struct LayoutOf {
  ElemTypeCode type;
  RecordLayoutId layout;
};
const LayoutOf kLayouts[] = {
    {kNodeType, kLayoutNode},       {kHotType, kLayoutHot},           {kWallType, kLayoutWall},
    {kColuType, kLayoutColu},       {kGableType, kLayoutGable},       {kWindType, kLayoutWindDoor},
    {kDoorType, kLayoutWindDoor},   {kSymbType, kLayoutSymb},         {kLightType, kLayoutSymb},
    {kVirtSyType, kLayoutSymb},     {kCeilType, kLayoutCeil},         {kOldRoofType, kLayoutOldRoof},
    {kNewRoofType, kLayoutNewRoof}, {kRoomType, kLayoutRoom},         {kLevDimType, kLayoutLevDim},
    {kRadDimType, kLayoutRadDim},   {kAngDimType, kLayoutAngDim},     {kElDimType, kLayoutElDim},
    {kDimType, kLayoutDim},         {kDimElemType, kLayoutDimElem},   {kWinDimType, kLayoutWinDim},
    {kHatchType, kLayoutHatch},     {kNoteType, kLayoutNote},         {kLabelType, kLayoutLabel},
    {kWordType, kLayoutWord},       {kLineType, kLayoutLine},         {kArcType, kLayoutArcCirc},
    {kCircType, kLayoutArcCirc},    {kSplineType, kLayoutSpline},     {kPictObjType, kLayoutPictObj},
    {kArrowType, kLayoutArrow},     {kCutPlaneType, kLayoutCutPlane}, {kCameraType, kLayoutCamera},
    {kCamSetType, kLayoutCamSet},   {kGroupType, kLayoutGroup},       {kWall2Type, kLayoutWall2},
};

RecordLayoutId Layout(ElemTypeCode type) {
  for (const LayoutOf& l : kLayouts) {
    if (l.type == type) return l.layout;
  }
  ADD_FAILURE() << "no layout for " << type;
  return kLayoutNode;
}

std::string HandleBytes(tb::Handle h) {
  return h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : std::string();
}

// Everything of the database that a plan file carries.
struct DbImage {
  std::map<ElemTypeCode, std::string> tables;
  std::string heap, index, stories;
  int32_t heapCount = 0;
  int16_t first = 0, last = 0, current = 0;
};

DbImage Snapshot() {
  DbImage img;
  for (int i = 0; i < kPlanTableSects; ++i) {
    const PlanTableSect& t = PlanTableSects()[i];
    const int32_t n = GetElemCount(t.typeCode, nullptr, false);
    const ElemTableInfo* info = GetElemTableInfo(t.typeCode);
    if (n > 0) img.tables[t.typeCode] = std::string(*ElemHdls()[info->slot], static_cast<size_t>(n) * t.recSize);
  }
  img.heap = HandleBytes(MemoHeapHdl());
  img.index = HandleBytes(MemoIndexHdl()).substr(0, 4 * static_cast<size_t>(MemoIndCount() + 1));
  img.heapCount = MemoIndCount();
  img.stories = HandleBytes(CurStoryInfo().entries);
  img.first = CurStoryInfo().first;
  img.last = CurStoryInfo().last;
  img.current = CurStoryInfo().current;
  return img;
}

// The file as the Macintosh writes it: header, heads and numbers big-endian. Element records go
// through the record conversion; the heap may hold free blocks only; the sections this test does not
// convert (attributes, settings, lists, the header copy) get an id that readers step over.
std::string ToMacintosh(const std::string& own) {
  std::string b = own;
  PlanFileHeader h;
  std::memcpy(&h, b.data(), sizeof h);
  SwapPlanHeader(&h, false);
  h.byteOrder = kByteOrderMac;
  std::memcpy(b.data(), &h, sizeof h);
  for (size_t pos = kPlanHeaderSize; pos + 6 <= b.size();) {
    char* head = b.data() + pos;
    const int16_t id = GetShortAt(head);
    const int32_t len = GetLongAt(head + 2);
    SwapShort(head);
    SwapLong(head + 2);
    char* body = head + 6;
    if (const PlanTableSect* t = FindPlanTableSect(id)) {
      for (int32_t at = 0; at < len; at += t->recSize) SwapRecordOut(Layout(t->typeCode), body + at, kPlatformMac);
    } else if (id == kSectRecordHeap) {
      const int32_t count = GetLongAt(body);
      const int32_t hs = GetLongAt(body + 8);
      char* heap = body + 12;
      for (int32_t at = 8; at < hs;) {
        char* block = heap + at;
        const int32_t size = GetLongAt(block + 4);
        // Picture blocks hold the Macintosh's own picture form, here bytes of 'Z' (no reader of
        // this platform draws them); other used blocks are not converted here.
        const bool pict = GetLongAt(block) != 0 && block[8] == kMemoPict;
        EXPECT_TRUE(GetLongAt(block) == 0 || pict) << "a used block in the heap";
        if (pict) {
          const int32_t dataSize = GetLongAt(block + 16);
          std::memset(block + 24, 'Z', static_cast<size_t>(dataSize));
          SwapValues(block + 16, 4, 2);
          // The check word as the Macintosh computes it: over the payload's big-endian words.
          uint32_t sum = 0;
          for (int32_t w = 16; w + 4 <= size; w += 4) {
            std::string word(block + w, 4);
            SwapLong(word.data());
            sum += static_cast<uint32_t>(GetLongAt(word.data()));
          }
          PutShortAt(block + 10, static_cast<int16_t>((sum & 0xFFFFu) + (sum >> 16)));
          SwapUShort(block + 10);
          SwapULong(block + 12);
        }
        SwapLong(block);
        SwapLong(block + 4);
        at += size;
      }
      SwapLong(heap);
      SwapShort(heap + 6);
      char* index = heap + hs + 4;
      const int32_t xs = GetLongAt(heap + hs);
      SwapValues(index, 4, std::min(count + 1, xs / 4));
      SwapLong(heap + hs);
      SwapValues(body, 4, 3);
    } else if (id == kSectStoryList) {
      for (int32_t at = 0; at < len; at += kStoryEntrySize) {
        SwapDouble(body + at);
        SwapShort(body + at + offsetof(StoryEntry, key));
        SwapLong(body + at + offsetof(StoryEntry, slab));
      }
    } else if (id == kSectFontTable) {
      const int32_t n = GetLongAt(body);
      SwapValues(body, 4, 3);
      SwapValues(body + 12, 2, n);
    } else if (id == kSectPortablePict) {
      // The heap index and the kind; the TIFF data keeps its own byte order.
      SwapValues(body, 4, 2);
    } else if (id > 0 && id != kSectSavedBy) {
      // Not converted here: an id no reader knows, stepped over by its length.
      PutShortAt(head, 999);
      SwapShort(head);
    }
    pos += 6 + static_cast<size_t>(len);
  }
  return b;
}

class PlanRoundTrip : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetErrorFlag(false);
  }
  void TearDown() override {
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  static void MakeStories() {
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info.first = -1;
    info.last = 1;
    info.current = 0;
    ASSERT_EQ(NewHandleClearErr(&info.entries, 4 * kStoryEntrySize), 0);
    const char* names[] = {"Cellar", "Ground", "Roof", ""};
    for (int16_t s = -1; s <= 2; ++s) {
      StoryEntry e{};
      e.level = 2.75 * s;
      std::strcpy(e.name, names[s + 1]);
      e.key = s < 2 ? static_cast<int16_t>(s + 2) : kNoStory;
      ASSERT_TRUE(PutStoryEntry(info, s, e));
    }
  }
  // A wall between two real points.
  static int32_t AddRealWall(double x0, double x1) {
    const int32_t w = AddWall();
    Wall* wall = R<Wall>(kWallType, w);
    R<Node>(kNodeType, wall->begNode)->pos = Coord{x0, 0.0};
    R<Node>(kNodeType, wall->endNode)->pos = Coord{x1, 0.0};
    return w;
  }
  // Runs the database check that every read ends with, so that the plan compared is one the check
  // leaves as it is; the number of live records of the type afterwards must stay what the test built.
  static void Settle() {
    uint8_t brk = 0;
    ASSERT_EQ(CheckPlanDb(false, true, false, &brk, 5100, 28, 0, nullptr, nullptr), 0);
    UpdAllCheckSums(false);
  }
  static int32_t Live(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  // Writes the plan to name; the header written.
  PlanFileHeader Save(const std::string& name) {
    const int16_t ref = CreateFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    const std::string p = PName(name);
    EXPECT_EQ(WritePlanFileSections(P(p), 7, 0, &h), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    return h;
  }
  // Empties the database and reads name into it; the failed flag.
  uint8_t Load(const std::string& name) {
    DisposeElemTables();
    EXPECT_TRUE(NewElemTables());
    InitMemoHeap();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(1);
    const int16_t ref = OpenFile(name);
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    int32_t size = 0, hs = 0;
    uint8_t failed = 0;
    EXPECT_EQ(ReadPlanFileHeader(ref, &size, &hs, &h, nullptr, nullptr, false), 0);
    ReadPlanSections(nullptr, h, 0, &failed, kPlanHeaderSize, false, false, nullptr, nullptr, nullptr);
    SetPlanRefNum(0);
    SetSwapOnRead(false);
    CloseFile(ref);
    return failed;
  }
  // The first byte where two images differ, -1 when they are the same.
  static long FirstDiff(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
  }
  static void ExpectSame(const DbImage& a, const DbImage& b) {
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(FirstDiff(a.stories, b.stories), -1) << "story list";
    EXPECT_EQ(a.heapCount, b.heapCount);
    EXPECT_EQ(FirstDiff(a.heap, b.heap), -1) << "record heap";
    EXPECT_EQ(FirstDiff(a.index, b.index), -1) << "heap index";
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (const auto& [type, bytes] : a.tables) {
      ASSERT_TRUE(b.tables.count(type)) << type;
      EXPECT_EQ(FirstDiff(bytes, b.tables.at(type)), -1) << "table of type " << type;
    }
  }
};

TEST_F(PlanRoundTrip, APlanOfThisByteOrderReadsBackWhole) {
  MakeStories();
  const int32_t wall = AddRealWall(0.0, 6.0);
  AddOpening(wall, 1);
  AddOpening(wall, 2);
  AddPolyBlock(4, 1, 3);
  AddElem(kLineType);
  AddElem(kCamSetType);
  Settle();
  ASSERT_EQ(Live(kWallType), 1);
  ASSERT_EQ(Live(kLineType), 1);
  SetUnIdCounter(500);
  const DbImage before = Snapshot();
  ASSERT_GT(before.tables.size(), 5u);
  Save("own.pln");

  EXPECT_EQ(Load("own.pln"), 0);
  EXPECT_FALSE(ErrorFlag());
  ExpectSame(before, Snapshot());
  EXPECT_EQ(GetUnIdCounter(), 500);
}

// A heap that grew under churn (pictures written, replaced and dropped until it had grown many
// times) is written as it stands, with its free space in front and the holes between its blocks, and
// reads back byte for byte, every element's picture with it.
TEST_F(PlanRoundTrip, AHeapGrownUnderChurnReadsBackWhole) {
  MakeStories();
  std::vector<int32_t> picts;
  std::vector<char> bytes(600);
  uint32_t seed = 99;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  auto newPict = [&](int32_t step) {
    const int32_t ind = NewPictMemoInd();
    const int32_t n = 8 + 8 * static_cast<int32_t>(next(70));
    for (int32_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(step * 7 + i);
    EXPECT_TRUE(PutPictMemoFrom(ind, bytes.data(), n));
    return ind;
  };
  for (int32_t i = 0; i < 1500; ++i) {
    const int32_t e = AddElem(kPictObjType);
    R<PictObj>(kPictObjType, e)->pict = newPict(i);
    picts.push_back(e);
  }
  for (int32_t k = 0; k < 3000; ++k) {
    const int32_t e = picts[next(static_cast<uint32_t>(picts.size()))];
    SetMemoOwner(R<PictObj>(kPictObjType, e)->pict, 0);
    const int32_t fresh = newPict(k);
    R<PictObj>(kPictObjType, e)->pict = fresh;
  }
  AddElem(kCamSetType);
  Settle();
  ASSERT_EQ(Live(kPictObjType), 1500);
  const DbImage before = Snapshot();
  ASSERT_GT(before.heap.size(), 300000u);
  Save("churned.pln");

  EXPECT_EQ(Load("churned.pln"), 0);
  EXPECT_FALSE(ErrorFlag());
  ExpectSame(before, Snapshot());
  EXPECT_EQ(CheckMemoCheckSums(), 0);
}

TEST_F(PlanRoundTrip, TheSamePlanFromTheMacintoshReadsBackWhole) {
  MakeStories();
  AddRealWall(1.0, 4.5);
  AddElem(kLineType);
  AddElem(kArcType);
  AddElem(kCamSetType);
  for (ElemTypeCode t : {kLineType, kArcType}) {
    char* rec = reinterpret_cast<char*>(GetElemRec(t, 1));
    const double x = 12.5;
    std::memcpy(rec + 48, &x, 8);
  }
  Settle();
  ASSERT_EQ(Live(kWallType), 1);
  ASSERT_EQ(Live(kLineType), 1);
  const DbImage before = Snapshot();
  Save("own.pln");
  HostWrite("mac.pln", ToMacintosh(HostRead("own.pln")));

  EXPECT_EQ(Load("mac.pln"), 0) << LastReadError();
  EXPECT_FALSE(ErrorFlag());
  ExpectSame(before, Snapshot());
}

TEST_F(PlanRoundTrip, AFileWithoutCameraSetsGetsOneAndEmptyTablesStayEmpty) {
  MakeStories();
  AddElem(kLineType);
  Save("plain.pln");
  EXPECT_EQ(Load("plain.pln"), 0) << LastReadError();
  EXPECT_EQ(GetElemCount(kCamSetType, nullptr, false), 1);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 1);
}

}  // namespace

namespace {

TEST_F(PlanRoundTrip, ADamagedFileLeavesTheOpenPlanAsItWas) {
  // The plan in the file.
  MakeStories();
  AddRealWall(0.0, 3.0);
  AddElem(kLineType);
  AddElem(kCamSetType);
  Settle();
  SetUnIdCounter(900);
  const DbImage saved = Snapshot();
  Save("a.pln");
  const std::string good = HostRead("a.pln");

  // Another plan is open: its own elements, counter and settings.
  DisposeElemTables();
  ASSERT_TRUE(NewElemTables());
  InitMemoHeap();
  MakeStories();
  AddElem(kArcType);
  AddElem(kArcType);
  AddPolyBlock(6, 0, 0);
  SetUnIdCounter(42);
  std::string s324(128, '\0');
  s324[40] = 'k';
  ASSERT_TRUE(PutSettingSect(324, reinterpret_cast<const uint8_t*>(s324.data())));
  int16_t layers = 0;
  ASSERT_EQ(GetAttrCount(kAttrLayer, &layers), 0);
  const DbImage open = Snapshot();

  std::string cutTables = good;
  std::string negative = good;
  std::string oldVersion = good;
  size_t lineSect = 0;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= good.size();) {
    if (GetShortAt(good.data() + pos) == 505) lineSect = pos;
    pos += 6 + static_cast<size_t>(GetLongAt(good.data() + pos + 2));
  }
  ASSERT_NE(lineSect, 0u);
  cutTables.resize(lineSect + 50);
  PutLongAt(negative.data() + lineSect + 2, -8);
  PutLongAt(oldVersion.data() + 4, 4000);
  struct Case {
    const char* name;
    std::string file;
    int16_t result;
  };
  const Case cases[] = {
      {"cut inside the tables", cutTables, -1},
      {"a negative section length", negative, -1},
      {"an older version", oldVersion, kPlanVersionNotRead},
      {"an old file of the other platform", std::string("\x40\x83\x33\x33", 4) + good.substr(4), -1},
  };
  for (const Case& c : cases) {
    HostWrite("bad.pln", c.file);
    const std::string p = PName("bad.pln");
    EXPECT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), c.result) << c.name;
    ExpectSame(open, Snapshot());
    EXPECT_EQ(GetUnIdCounter(), 42) << c.name;
    std::string img(128, '\0');
    ASSERT_TRUE(GetSettingSect(324, reinterpret_cast<uint8_t*>(img.data())));
    EXPECT_EQ(img[40], 'k') << c.name;
    int16_t n = 0;
    EXPECT_EQ(GetAttrCount(kAttrLayer, &n), 0) << c.name;
    EXPECT_EQ(n, layers) << c.name;
    EXPECT_EQ(PlanRefNum(), 0);
  }
  const std::string missing = PName("missing.pln");
  EXPECT_NE(ReadPlanFile(vol_, dir_, P(missing), nullptr), 0);
  ExpectSame(open, Snapshot());

  // The good file replaces the open plan.
  const std::string p = PName("a.pln");
  PlanFileHeader h{};
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), &h), 0);
  EXPECT_EQ(h.version, kPlanFileVersion);
  ExpectSame(saved, Snapshot());
  EXPECT_EQ(GetUnIdCounter(), 900);
}

}  // namespace

namespace {

TEST_F(PlanRoundTrip, BadCheckWordsInAMacintoshFileAskWhetherToGoOn) {
  MakeStories();
  AddElem(kLineType);
  AddElem(kCamSetType);
  UpdAllCheckSums(false);
  Save("own.pln");
  std::string mac = ToMacintosh(HostRead("own.pln"));
  // The check word of the Line record, as the Macintosh stored it, no longer fits.
  for (size_t pos = kPlanHeaderSize; pos + 6 <= mac.size();) {
    std::string head = mac.substr(pos, 6);
    SwapShort(head.data());
    SwapLong(head.data() + 2);
    if (GetShortAt(head.data()) == 505) mac[pos + 6 + 2] ^= 0x11;
    pos += 6 + static_cast<size_t>(GetLongAt(head.data() + 2));
  }
  HostWrite("mac.pln", mac);
  struct Case {
    int16_t item;
    uint8_t failed;
    int16_t error;
  };
  for (const Case& c : {Case{1, 1, 1956}, Case{2, 0, 0}}) {
    ClearShownAlerts();
    tb::AnswerModal(1309, {tb::ClickItem(c.item)});
    EXPECT_EQ(Load("mac.pln"), c.failed) << c.item;
    EXPECT_EQ(LastReadError(), c.error) << c.item;
    ASSERT_FALSE(ShownAlerts().empty()) << c.item;
    EXPECT_EQ(ShownAlerts().front().id, 1309) << c.item;
    EXPECT_EQ(ShownAlerts().size(), 1u) << "no error alert after the user's own stop";
  }
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kLineType, 1)));
}

}  // namespace

namespace {

// A section head (mac: big-endian).
std::string SectHead(int16_t id, size_t length, bool mac) {
  std::string head(6, '\0');
  PutShortAt(head.data(), id);
  PutLongAt(head.data() + 2, static_cast<int32_t>(length));
  if (mac) {
    SwapShort(head.data());
    SwapLong(head.data() + 2);
  }
  return head;
}

// The sections of a file: id, offset of the body and length, in order (mac: heads big-endian).
struct Sect {
  int16_t id;
  size_t body;
  int32_t length;
};
std::vector<Sect> Sections(const std::string& file, bool mac) {
  std::vector<Sect> out;
  for (size_t pos = kPlanHeaderSize; pos + 6 <= file.size();) {
    std::string head = file.substr(pos, 6);
    if (mac) {
      SwapShort(head.data());
      SwapLong(head.data() + 2);
    }
    out.push_back({GetShortAt(head.data()), pos + 6, GetLongAt(head.data() + 2)});
    pos += 6 + static_cast<size_t>(out.back().length);
  }
  return out;
}

// The file with the body of its first section id replaced (the head's length follows it).
std::string WithSection(const std::string& file, int16_t id, const std::string& body, bool mac) {
  for (const Sect& s : Sections(file, mac)) {
    if (s.id != id) continue;
    const std::string rest = file.substr(s.body + static_cast<size_t>(s.length));
    return file.substr(0, s.body - 6) + SectHead(id, body.size(), mac) + body + rest;
  }
  ADD_FAILURE() << "no section " << id;
  return file;
}

class PortablePictures : public PlanRoundTrip {
 protected:
  void SetUp() override {
    PlanRoundTrip::SetUp();
    InstallPortablePictProcs();
  }
  void TearDown() override {
    SetPortablePictProcs(PortablePictProcs{});
    PlanRoundTrip::TearDown();
  }
  static void SetPortableOption(bool on) {
    uint8_t s459[240] = {};
    ASSERT_TRUE(GetSettingSect(459, s459));
    s459[208] = on ? 1 : 0;
    ASSERT_TRUE(PutSettingSect(459, s459));
    ASSERT_EQ(StorePortablePicts(), on);
  }
  // A placed picture (state as given) whose heap block holds a picture of w x h; its heap index.
  static int32_t AddPicture(int8_t state, int32_t w, int32_t h) {
    const int32_t e = AddElem(kPictObjType, state);
    const int32_t ind = NewPictMemoInd();
    tb::Handle p = MakeBitmapPicture(w, h);
    EXPECT_TRUE(PutPictMemo(ind, &p));
    R<PictObj>(kPictObjType, e)->pict = ind;
    return ind;
  }
  static std::string HeapPicture(int32_t ind) {
    tb::Handle h = nullptr;
    if (!GetPictMemo(ind, &h) || h == nullptr) return "";
    std::string bytes(*h, static_cast<size_t>(tb::GetHandleSize(h)));
    tb::DisposeHandle(h);
    return bytes;
  }
};

// The colours (red, green, blue) of the pixels of a bitmap picture held as bytes, bottom row first,
// whatever its bits a pixel (24 or 32); empty when the bytes are no such picture.
std::vector<int> DibColours(const std::string& pict) {
  std::vector<int> out;
  if (pict.size() < 64) return out;
  const char* dib = pict.data() + 24;
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  int32_t rowBytes = 0, offset = 0, full = 0;
  if (!emu::GetDIBInfo(dib, nullptr, nullptr, &rowBytes, &offset, nullptr, &full) || info.biBitCount < 24 ||
      24 + static_cast<size_t>(offset) + full > pict.size()) {
    return out;
  }
  const int step = info.biBitCount / 8;
  for (int32_t y = 0; y < info.biHeight; ++y) {
    for (int32_t x = 0; x < info.biWidth; ++x) {
      const auto* px = reinterpret_cast<const uint8_t*>(dib + offset + y * rowBytes + x * step);
      out.insert(out.end(), {px[2], px[1], px[0]});
    }
  }
  return out;
}

// The portable copies travel only when the plan asks for them, one for each live placed picture
// that has one, and the other platform's reader puts them in place of the pictures of its heap;
// this platform's reader leaves its heap as written.
TEST_F(PortablePictures, APlacedPictureReachesTheOtherPlatformAsTIFF) {
  MakeStories();
  const int32_t live = AddPicture(1, 5, 4);
  const int32_t deleted = AddPicture(-1, 3, 3);
  AddElem(kPictObjType);  // no picture of its own
  AddElem(kCamSetType);
  Settle();
  const std::string picture = HeapPicture(live);
  ASSERT_FALSE(picture.empty());

  SetPortableOption(false);
  Save("plain.pln");
  for (const Sect& s : Sections(HostRead("plain.pln"), false)) EXPECT_NE(s.id, kSectPortablePict);

  SetPortableOption(true);
  const DbImage before = Snapshot();
  Save("own.pln");
  const std::string own = HostRead("own.pln");
  std::vector<Sect> picts;
  std::vector<int16_t> order;
  for (const Sect& s : Sections(own, false)) {
    if (s.id == kSectPortablePict) picts.push_back(s);
    if (s.id == kSectRecordHeap || s.id == kSectPortablePict || s.id == kSectLibPartListCopy) order.push_back(s.id);
  }
  ASSERT_EQ(picts.size(), 1u);
  EXPECT_EQ(order, (std::vector<int16_t>{kSectRecordHeap, kSectPortablePict, kSectLibPartListCopy}));
  const char* body = own.data() + picts[0].body;
  EXPECT_EQ(GetLongAt(body), live);
  EXPECT_EQ(static_cast<uint32_t>(GetLongAt(body + 4)), kPortablePictKind);
  EXPECT_EQ(std::string(body + 8, 4), std::string("II*\0", 4));

  EXPECT_EQ(Load("own.pln"), 0) << LastReadError();
  ExpectSame(before, Snapshot());

  const std::string mac = ToMacintosh(own);
  HostWrite("mac.pln", mac);
  EXPECT_EQ(Load("mac.pln"), 0) << LastReadError();
  EXPECT_FALSE(ErrorFlag());
  // The heap block comes from the TIFF: the same picture, its pixels held at the TIFF's 24 bits.
  const std::vector<int> colours = DibColours(picture);
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(DibColours(HeapPicture(live)), colours);
  EXPECT_EQ(HeapPicture(deleted), std::string(HeapPicture(deleted).size(), 'Z')) << "no copy, kept as stored";
  EXPECT_EQ(CheckMemoCheckSums(), 0);

  // Copies that do not fit leave the picture as the heap has it; one too short to hold its head
  // fails the read.
  const std::string good(mac.data() + picts[0].body, static_cast<size_t>(picts[0].length));
  std::string otherKind = good, noSuchBlock = good, notAPicture = good, damaged = good;
  std::memcpy(otherKind.data() + 4, "FFIG", 4);
  PutLongAt(noSuchBlock.data(), 0x7F000000);
  SwapLong(noSuchBlock.data());
  std::memset(damaged.data() + 8, 0, 16);
  struct Case {
    const char* what;
    std::string body;
    uint8_t failed;
  };
  const Case cases[] = {
      {"another kind", otherKind, 0}, {"an index the heap lacks", noSuchBlock, 0},
      {"damaged TIFF data", damaged, 0}, {"only the index and the kind", good.substr(0, 8), 0},
      {"shorter than its head", good.substr(0, 6), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostWrite("bad.pln", WithSection(mac, kSectPortablePict, c.body, true));
    ClearShownAlerts();
    EXPECT_EQ(Load("bad.pln"), c.failed);
    if (c.failed == 0) { EXPECT_EQ(HeapPicture(live), std::string(picture.size(), 'Z')); }
  }
}

}  // namespace

namespace {

// The texts of a Macintosh plan are translated by the scripts of their fonts: the fonts of its font
// table get theirs from the font-script list by name while it is read; a plan of this platform's
// order keeps no such mapping.
TEST_F(PlanRoundTrip, TheFontsOfAMacintoshPlanTakeTheirScriptsByName) {
  MakeStories();
  AddElem(kLineType);
  AddElem(kCamSetType);
  // The application font is one of the plan's fonts.
  const int16_t font = tb::applFont;
  const int16_t kept = PlanSettings().fonts[0];
  PlanSettings().fonts[0] = font;
  tb::Str255 name{};
  tb::GetFontName(font, name);
  ASSERT_GT(name[0], 0);
  const std::string list = ".DEFAULTSCRIPT\n0\n.FONTSCRIPTS\n\"" +
                           std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\" 7\n";
  tb::Handle text = tb::NewHandle(static_cast<tb::Size>(list.size()));
  std::memcpy(*text, list.data(), list.size());
  ASSERT_TRUE(UseFontScripts(text, tb::GetHandleSize(text)));
  tb::DisposeHandle(text);
  Settle();
  Save("own.pln");
  HostWrite("mac.pln", ToMacintosh(HostRead("own.pln")));

  const std::string mac = PName("mac.pln"), own = PName("own.pln");
  EXPECT_EQ(ReadPlanFile(vol_, dir_, P(mac), nullptr), 0) << LastReadError();
  int16_t script = -1;
  EXPECT_TRUE(FindFontScript(font, &script));
  EXPECT_EQ(script, 7);
  EXPECT_EQ(ReadPlanFile(vol_, dir_, P(own), nullptr), 0) << LastReadError();
  EXPECT_FALSE(FindFontScript(font, &script));
  ClearPlanFontScripts();
  DisposeFontScriptList();
  PlanSettings().fonts[0] = kept;
}

}  // namespace

namespace {

// Sections that only older plans carry, and a view whose zoom history claims more boxes than it has:
// the units (200) set the drawing scale and the unit entries of the dimension standard, in either
// byte order; the undo log (250) is dropped; the zoom history count is kept within its 20 boxes.
TEST_F(PlanRoundTrip, OldUnitsAndUndoSectionsAndAZoomHistoryBeyondItsBoxes) {
  MakeStories();
  AddElem(kCamSetType);
  Settle();
  // The plan's dimension standard: every unit entry's second value 9.
  uint8_t saved459[240] = {};
  ASSERT_TRUE(GetSettingSect(459, saved459));
  for (int i = 0; i < kDimStdEntries; ++i) PutShortAt(saved459 + 88 + 12 * i + 2, 9);
  ASSERT_TRUE(PutSettingSect(459, saved459));
  Save("own.pln");
  const std::string own = HostRead("own.pln");
  auto sect = [](int16_t id, const std::string& body, bool mac) { return SectHead(id, body.size(), mac) + body; };
  struct Case {
    const char* what;
    bool mac;
    int16_t unitKind;
    int16_t roundInch;  // what the entries' second value becomes
  };
  const Case cases[] = {{"this byte order", false, 2, 5}, {"the Macintosh's", true, 2, 5}, {"unit kind 1", false, 1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t s459[240] = {};
    std::string units(8, '\0');
    const int16_t values[4] = {200, 3, c.unitKind, 5};
    for (int i = 0; i < 4; ++i) {
      PutShortAt(units.data() + 2 * i, values[i]);
      if (c.mac) SwapShort(units.data() + 2 * i);
    }
    std::string view(696, '\0');
    PutShortAt(view.data() + 18, 99);
    if (c.mac) SwapShort(view.data() + 18);
    const std::string base = c.mac ? ToMacintosh(own) : own;
    // Before the end mark, behind everything the plan's own sections set.
    const std::string file = base.substr(0, base.size() - 6) + sect(kSectViewHistory, view, c.mac) +
                             sect(200, units, c.mac) + sect(250, std::string(30, 'u'), c.mac) +
                             base.substr(base.size() - 6);
    HostWrite("old.pln", file);
    EXPECT_EQ(Load("old.pln"), 0) << LastReadError();
    EXPECT_EQ(CurDrawScale().denom, 200);
    ASSERT_TRUE(GetSettingSect(459, s459));
    for (int i = 0; i < kDimStdEntries; ++i) {
      DimStdEntry e{};
      std::memcpy(&e, s459 + 88 + 12 * i, sizeof e);
      EXPECT_EQ(e.norm, c.unitKind) << i;
      EXPECT_EQ(e.roundInch, c.roundInch) << i;
      EXPECT_EQ(e.lenDecimals, 3) << i;
    }
    uint8_t v313[696] = {};
    ASSERT_TRUE(GetSettingSect(kSectViewHistory, v313));
    EXPECT_EQ(GetShortAt(v313 + 18), 20);
  }
}

}  // namespace

}  // namespace plan_roundtrip_test
