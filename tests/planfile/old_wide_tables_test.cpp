// The widened element tables of the later old plans: each table's fields against the record sizes,
// the conversion of single records (either byte order) and whole sections read through the plan
// reader from files the old-plan builder makes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "plan_file_fixture.h"
#include "planfile/old_wide_tables.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "support/old_plan_builder.h"
#include "support/undo_fixture.h"

namespace old_wide_tables_test {
namespace {

using oldplan::Sect;

// The undo and element-link procedures are taken before InstallStoryServices runs and put back in
// TearDown, so nothing installed in between outlasts a test. The base fixture is set up first and
// torn down last, because the file helpers and the open plan used here rest on it.
class OldWide : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    undo_ = GetUndoDbProcs();
    links_ = GetElemLinkProcs();
    InstallStoryServices();
    ResetSettingSects();
    SetErrorFlag(false);
    SetUnIdCounter(100);
  }
  void TearDown() override {
    SetStoryHooks(StoryHooks{});
    SetUndoDbProcs(undo_);
    SetElemLinkProcs(links_);
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  UndoDbProcs undo_{};
  ElemLinkProcs links_{};
  // Passes the bytes through a file, so the reader meets them as it would a plan on disk. The
  // result is the reader's error code, 0 for success.
  int16_t Read(const std::string& bytes, PlanFileHeader* h = nullptr) {
    HostWrite("w.pln", bytes);
    const std::string p = PName("w.pln");
    return ReadPlanFile(vol_, dir_, P(p), h);
  }
  static std::string Plan(const std::string& sects) {
    oldplan::Block b;
    b.real = 104.4f;
    return oldplan::HeaderBlock(b) + sects + oldplan::StoryEnd() + oldplan::End();
  }
  static int32_t LiveOf(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  // Two equal results show that no type gained or lost live records; they say nothing about the
  // contents of the records.
  static std::vector<int32_t> LiveAll() {
    std::vector<int32_t> n;
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) n.push_back(LiveOf(t));
    return n;
  }
  // One old record of section id converted; the old bytes as given.
  static std::vector<uint8_t> Conv(int16_t id, std::string old, bool swapped = false, int32_t fromEnd = 1) {
    // The new record starts as 0xEE rather than zero, so a byte the conversion neither writes nor
    // clears shows up in the checks.
    std::vector<uint8_t> rec(static_cast<size_t>(GetElemRecSize(OldWideSectType(id))), 0xEE);
    // The old bytes came in by value because the conversion takes a writable pointer; the caller's
    // string is untouched and can be converted again.
    ConvOldWideRec(id, reinterpret_cast<uint8_t*>(old.data()), rec.data(), swapped, fromEnd);
    return rec;
  }
  template <typename T>
  static T At(const std::vector<uint8_t>& rec, size_t off) {
    T v;
    std::memcpy(&v, rec.data() + off, sizeof v);
    return v;
  }
};

const int16_t kWideIds[] = {201, 202, 203, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
                            217, 218, 219, 220, 221, 222, 223, 243, 245, 247, 248, 254, 271, 272};

TEST_F(OldWide, EveryFieldLiesInsideItsOldAndItsNewRecord) {
  for (int16_t id : kWideIds) {
    ASSERT_TRUE(IsOldWideSect(id)) << id;
    int32_t count = 0;
    const OldWideField* fields = OldWideFields(id, &count);
    ASSERT_GT(count, 0) << id;
    const int32_t oldSize = OldWideRecSize(id);
    const int32_t newSize = GetElemRecSize(OldWideSectType(id));
    ASSERT_GT(newSize, oldSize) << id;
    for (int32_t i = 0; i < count; ++i) {
      const OldWideField& f = fields[i];
      // A field must end within its record on both sides. The new end uses the widened width: a
      // node's x and y, for instance, lie at 56 and 64, eight bytes each, once they are doubles.
      EXPECT_LE(f.oldOff + f.width, oldSize) << id << " field " << i;
      EXPECT_LE(f.newOff + OldWideFieldNewWidth(f.kind, f.width), newSize) << id << " field " << i;
      EXPECT_GE(f.oldOff, 0) << id;
    }
  }
  for (int16_t id : {0, 200, 204, 205, 224, 249, 333}) EXPECT_FALSE(IsOldWideSect(id)) << id;
}

TEST_F(OldWide, RecordsAreWidenedByTheirTables) {
  const std::vector<uint8_t> wall = Conv(202, oldplan::WideWall(4, 7, 55, 2));
  EXPECT_EQ(wall[0], 1);
  EXPECT_EQ(At<int16_t>(wall, 14), 1) << "layer";
  EXPECT_EQ(At<int32_t>(wall, 28), 55) << "unique id kept";
  EXPECT_STREQ(reinterpret_cast<const char*>(wall.data() + 48), "Wall");
  EXPECT_EQ(At<int32_t>(wall, 120), 4);
  EXPECT_EQ(At<int32_t>(wall, 124), 7);
  EXPECT_EQ(At<int16_t>(wall, 20), 2) << "story from the record";
  // A float 0.3 widened to a double is about 0.30000001, so these are compared with a tolerance;
  // the node's 1.5 and -2.0 below are exact in both types.
  EXPECT_NEAR(At<double>(wall, 160), 0.3, 1e-6);
  EXPECT_NEAR(At<double>(wall, 168), 2.7, 1e-6);
  EXPECT_EQ(wall[295], 0) << "cleared over the whole record";
  tb::OSType tag = 0;
  std::memcpy(&tag, wall.data() + 8, 4);
  EXPECT_EQ(tag, tb::FourCC("WALL"));

  const std::vector<uint8_t> node = Conv(201, oldplan::WideNode(1.5f, -2.0f, 3));
  EXPECT_EQ(node[0], 1);
  EXPECT_EQ(At<double>(node, 56), 1.5);
  EXPECT_EQ(At<double>(node, 64), -2.0);
  EXPECT_EQ(At<int16_t>(node, 20), 3);
  std::memcpy(&tag, node.data() + 8, 4);
  EXPECT_EQ(tag, 0u) << "a node gets no tag";

  // Gables, windows and doors wait for their wall's story.
  for (int16_t id : {203, 271, 272}) {
    const std::vector<uint8_t> rec = Conv(id, std::string(static_cast<size_t>(OldWideRecSize(id)), '\0'));
    EXPECT_EQ(At<int16_t>(rec, 20), kHeldStory) << id;
  }
  // The kind word of an opening.
  std::string opening(104, '\0');
  opening[2] = 1;
  opening[3] = 1;
  // With bytes 2 and 3 both set the kind word is 7 for section 271 but 3 for 272. Clearing byte 2
  // brings 271 down to 1, so byte 2 accounts for the other 6.
  EXPECT_EQ(At<int16_t>(Conv(271, opening), 80), 7);
  EXPECT_EQ(At<int16_t>(Conv(272, opening), 80), 3);
  opening[2] = 0;
  EXPECT_EQ(At<int16_t>(Conv(271, opening), 80), 1);
}

TEST_F(OldWide, NotesAreRaisedWithoutLayerAndArrowsGetFreshIds) {
  std::string note = oldplan::WideNote("12.5~", 9, 4);
  oldplan::Put16(&note, 2, 0x0303);
  const std::vector<uint8_t> n = Conv(215, note);
  // The trailing ~ does not stay in the text: "12.5~" is stored as "12.5" at 120 with "5" at 148,
  // while the note "plain" leaves 148 empty.
  EXPECT_STREQ(reinterpret_cast<const char*>(n.data() + 120), "12.5");
  EXPECT_STREQ(reinterpret_cast<const char*>(n.data() + 148), "5");
  EXPECT_EQ(At<int16_t>(n, 14), 0) << "a note has no layer";
  EXPECT_EQ(At<int16_t>(n, 20), 4) << "the low 16 bits of the stored story";
  EXPECT_EQ(Conv(215, oldplan::WideNote("plain", 9))[148], 0);

  struct Case {
    int32_t stored;
    bool fresh;
  };
  // With the counter at 100, a stored id from 1 to 100 counts as already given out and is kept. 0,
  // -4 and 150 lie outside that range and are replaced by the next id, 101. The case of 100 tests
  // the upper edge.
  const Case cases[] = {{0, true}, {150, true}, {-4, true}, {100, false}, {42, false}};
  for (const Case& c : cases) {
    SetUnIdCounter(100);
    const int32_t before = GetUnIdCounter();
    const int32_t id = At<int32_t>(Conv(210, oldplan::WideArrow(c.stored)), 28);
    if (c.fresh) {
      EXPECT_EQ(id, before + 1) << c.stored;
    } else {
      EXPECT_EQ(id, c.stored);
      EXPECT_EQ(GetUnIdCounter(), before);
    }
  }
}

TEST_F(OldWide, ARecordOfTheOtherByteOrderIsSwappedFirst) {
  for (int16_t id : {202, 215, 247}) {
    std::string here;
    if (id == 202) here = oldplan::WideWall(3, 8, 77, 1);
    if (id == 215) here = oldplan::WideNote("Text", 5, 1);
    if (id == 247) here = oldplan::WideCamera(2, 4, 1, 66, 2.5f);
    std::string there = here;
    int32_t count = 0;
    const OldWideField* fields = OldWideFields(id, &count);
    // The other platform's bytes: every multi-byte number reversed.
    for (int32_t i = 0; i < count; ++i) {
      const OldWideField& f = fields[i];
      char* p = &there[static_cast<size_t>(f.oldOff)];
      // Only numbers of two or four bytes are turned round. Text has the same bytes on both
      // platforms, and single bytes have no order.
      const bool text = f.width > 8 && f.width != 20;
      if (!text && (f.width == 2 || f.width == 4)) std::reverse(p, p + f.width);
    }
    const std::vector<uint8_t> a = Conv(id, there, true), b = Conv(id, here, false);
    // Compared byte by byte so that a failure names the offset. The check after it, for walls,
    // shows that the match comes from the swap flag: without it the same foreign bytes give
    // another record.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << id << " at " << i;
    if (id == 202) {
      EXPECT_NE(Conv(id, there, false), Conv(id, here, false)) << "not swapped when of this order";
    }
  }
}

TEST_F(OldWide, ASectionMustHoldWholeRecords) {
  const std::string nodes = Sect(201, oldplan::WideNode(0, 0) + oldplan::WideNode(4, 0));
  // An old wall takes 164 bytes, so 328 divides evenly into two records. The extra "x" further
  // down makes 329, which leaves one byte over, and the reader must refuse that rather than round
  // down.
  ASSERT_EQ(Read(Plan(nodes + Sect(202, oldplan::WideWall(1, 2, 1) + oldplan::WideWall(2, 1, 2)))), 0);
  EXPECT_EQ(LiveOf(kWallType), 2) << "328 bytes: two walls";
  EXPECT_EQ(LiveOf(kNodeType), 2);
  const std::vector<int32_t> open = LiveAll();
  EXPECT_NE(Read(Plan(nodes + Sect(202, oldplan::WideWall(1, 2, 1) + oldplan::WideWall(2, 1, 2) + "x"))), 0);
  EXPECT_EQ(LiveAll(), open) << "329 bytes: refused and the open plan kept";
}

TEST_F(OldWide, FiveCamerasAreNamedFromTheLastToTheFirst) {
  ASSERT_EQ(Read(oldplan::WideOldPlan()), 0);
  ASSERT_EQ(LiveOf(kCameraType), 5);
  ASSERT_EQ(LiveOf(kCamSetType), 1);
  for (int32_t i = 1; i <= 5; ++i) {
    Camera c;
    std::memcpy(&c, GetCameraRec(i), sizeof c);
    // Names count back from the end while the order of the records stays: record 1 is "Camera 5"
    // with x 1, record 5 is "Camera 1" with x 5.
    EXPECT_EQ(std::string(c.name), "Camera " + std::to_string(6 - i)) << i;
    EXPECT_EQ(c.pos.x, static_cast<double>(i));
    EXPECT_EQ(c.kind, 0);
  }
  CamSet set;
  std::memcpy(&set, GetCamSetRec(1), sizeof set);
  EXPECT_STREQ(set.name, "Tour");
  EXPECT_EQ(set.firstCam, 1);
  EXPECT_EQ(set.lastCam, 5);
}

TEST_F(OldWide, AWholePlanOpensSavesAsCurrentAndOpensAgain) {
  PlanFileHeader h{};
  ASSERT_EQ(Read(oldplan::WideOldPlan(), &h), 0);
  EXPECT_EQ(h.version, 4400);
  EXPECT_EQ(LiveOf(kWallType), 2);
  EXPECT_EQ(LiveOf(kNodeType), 3);
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, 1), sizeof w);
  EXPECT_EQ(w.head.unId, 11);
  const std::vector<int32_t> live = LiveAll();

  const int16_t ref = CreateFile("new.pln");
  // The plan's reference number names the new file just for the write and is cleared before the
  // file is closed, so that it does not go on naming a closed file.
  SetPlanRefNum(ref);
  PlanFileHeader written{};
  const std::string p = PName("new.pln");
  ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
  SetPlanRefNum(0);
  CloseFile(ref);
  PlanFileHeader again{};
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), &again), 0);
  EXPECT_EQ(again.version, kPlanFileVersion);
  EXPECT_EQ(LiveAll(), live);
  std::memcpy(&w, GetElemRec(kWallType, 1), sizeof w);
  EXPECT_EQ(w.head.unId, 11);
}

TEST_F(OldWide, DamagedFilesFailAndLeaveTheOpenPlan) {
  ASSERT_EQ(Read(oldplan::SmallOldPlan(false)), 0);
  // A failed read must leave the unique id counter alone too. It is set after the small plan is
  // read, so that reading that plan cannot change it.
  SetUnIdCounter(321);
  const std::vector<int32_t> open = LiveAll();
  const std::string good = oldplan::WideOldPlan();
  std::vector<std::pair<std::string, std::string>> bad;
  const size_t first = 512;
  for (size_t cut = first; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  // A section head is a two-byte id and a four-byte length, so the next head is 6 + length bytes
  // on: a length of 328 at 512 would lead to 846.
  for (size_t pos = first; pos + 6 <= good.size();) {
    int32_t length = 0;
    std::memcpy(&length, good.data() + pos + 2, 4);
    std::string raised = good;
    // The size of the whole file is more than can follow any head, so this length runs past the
    // end wherever it is put.
    oldplan::Put32(&raised, pos + 2, static_cast<int32_t>(good.size()));
    bad.emplace_back("length raised at " + std::to_string(pos), raised);
    // A length one record short of the body leaves bytes that read as a section head.
    if (length > 0) {
      // One byte is taken off, so the last body byte would be read as the start of the next head.
      // Empty sections are left out, since their length would become -1.
      std::string odd = good;
      oldplan::Put32(&odd, pos + 2, length - 1);
      bad.emplace_back("length one short at " + std::to_string(pos), odd);
    }
    pos += 6 + static_cast<size_t>(length);
  }
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read(bytes), 0) << name;
    EXPECT_EQ(LiveAll(), open) << name;
    EXPECT_EQ(GetUnIdCounter(), 321) << name;
  }
}

}  // namespace
}  // namespace old_wide_tables_test
