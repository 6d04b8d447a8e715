// The old settings, story and plan text sections, read through the plan reader from files the
// old-plan builder makes: each value lands in its current record, damaged sections fail.
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "planfile/old_settings_sects.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "planfile/view_keyframes.h"
#include "platform/toolbox/memory.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/fill_tool.h"
#include "windows/view_camera_values.h"
#include "support/drafting_tools_reset.h"
#include "support/old_plan_builder.h"
#include "support/undo_fixture.h"
#include "windows/plan_text.h"

namespace old_settings_sects_test {

// The keyframe list's records as the stored 120-byte entries.
int32_t ViewEntryCount() { return CountKeyFrames(true); }
// Keyframe i counts from 0. out must have room for a whole ViewKeyframe; without such a record the
// result is false and out is not written.
bool GetViewEntry(int32_t i, uint8_t* out) {
  ViewKeyframe rec{};
  if (!GetViewKeyframe(i, &rec)) return false;
  std::memcpy(out, &rec, sizeof rec);
  return true;
}
namespace {

using oldplan::Sect;

// Reads plans built in memory and looks at the program-wide state they leave: setting records,
// tool values, story table, id counter, plan text. That state outlives a test, so SetUp and
// TearDown both reset it; between two Reads of one test it stays unless the test resets it.
class OldSettings : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    ResetDraftingToolValues();
    SetErrorFlag(false);
    SetUnIdCounter(100);
  }
  // The story entries are freed before CurStoryInfo is overwritten, because the assignment drops
  // the pointer to them. The base class goes last, after everything this class adds to it.
  void TearDown() override {
    ResetSettingSects();
    ResetDraftingToolValues();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    SetPlanText(nullptr);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // The bytes go through a real file, rewritten under the same name by each call, and the result
  // is that of ReadPlanFile, 0 for success.
  int16_t Read(const std::string& bytes) {
    HostWrite("s.pln", bytes);
    const std::string p = PName("s.pln");
    return ReadPlanFile(vol_, dir_, P(p), nullptr);
  }
  static std::string Plan(const std::string& sects) {
    oldplan::Block b;
    b.real = 104.4f;
    return oldplan::HeaderBlock(b) + sects + oldplan::StoryEnd() + oldplan::End();
  }
  // An ASSERT cannot stand in a function that returns a value, so a failed fetch is recorded with
  // EXPECT and the test goes on.
  static std::vector<uint8_t> Setting(int16_t id) {
    std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(id)));
    EXPECT_TRUE(GetSettingSect(id, img.data()));
    return img;
  }
  // Copying the bytes lets off be unaligned for T. The caller keeps off + sizeof(T) within the
  // image.
  template <typename T>
  static T At(const std::vector<uint8_t>& img, size_t off) {
    T v;
    std::memcpy(&v, img.data() + off, sizeof v);
    return v;
  }
  // The number of entries comes from the handle's size, not from a stored count, so a table of the
  // wrong length shows in size(). A null handle gives an empty list.
  static std::vector<StoryEntry> Stories() {
    std::vector<StoryEntry> out;
    const StoryInfo& info = CurStoryInfo();
    if (info.entries == nullptr) return out;
    out.resize(static_cast<size_t>(tb::GetHandleSize(info.entries) / kStoryEntrySize));
    if (!out.empty()) std::memcpy(out.data(), *info.entries, out.size() * sizeof(StoryEntry));
    return out;
  }
  // One count for each element type, in type order, so comparing two results shows which type
  // gained or lost records. Record numbers start at 1; a state of 0 or less is not counted.
  static std::vector<int32_t> LiveAll() {
    std::vector<int32_t> n;
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
      int32_t live = 0;
      for (int32_t i = 1; i <= GetElemCount(t, nullptr, false); ++i) live += GetElemRec(t, i)->state > 0 ? 1 : 0;
      n.push_back(live);
    }
    return n;
  }
};

// These sections have a fixed body size. The damage test below uses the same list to build each
// body one byte too short.
const int16_t kTableIds[] = {106, 143, 232, 240, 253, 255, 256, 257, 258, 259,
                             276, 281, 282, 283, 285, 286, 287, 292, 298};

TEST_F(OldSettings, EveryTableFitsItsBodyAndItsRecords) {
  for (int16_t id : kTableIds) {
    EXPECT_TRUE(IsOldSettingSect(id)) << id;
    EXPECT_GT(OldSettingBodySize(id), 0) << id;
    EXPECT_TRUE(OldSettingTableFits(id)) << id;
  }
  for (int16_t id : {241, 277, 280, 289, 301, 1003, 1004}) EXPECT_TRUE(IsOldSettingSect(id)) << id;
  for (int16_t id : {0, 102, 201, 310, 1005}) EXPECT_FALSE(IsOldSettingSect(id)) << id;
}

TEST_F(OldSettings, TheIdCounterOfNoneBecomesOne) {
  struct Case {
    int32_t stored;
    int32_t counter;
  };
  // The ids the open itself hands out after the sections (those of a plan without the section).
  SetUnIdCounter(100);
  ASSERT_EQ(Read(Plan("")), 0);
  // Whatever lies above 100 after opening a plan without section 240 was handed out by the open
  // itself. The same amount comes on top of a stored counter: 500 must end at 500 + used, and 0 at
  // 1 + used.
  const int32_t used = GetUnIdCounter() - 100;
  for (const Case& c : {Case{0, 1}, Case{500, 500}}) {
    std::string body = oldplan::OldSetting(44);
    oldplan::Put32(&body, 0, c.stored);
    ASSERT_EQ(Read(Plan(Sect(240, body))), 0) << c.stored;
    EXPECT_EQ(GetUnIdCounter(), c.counter + used) << c.stored;
  }
}

// Values are put at offsets of the old body and looked for at offsets of the current record, where
// widths and places differ: the 4-byte real at 16 of section 255 comes back as a double at 24 of
// record 476.
TEST_F(OldSettings, ValuesGoToTheirRecordsWithTheirCorrections) {
  std::string s255 = oldplan::OldSetting(40);
  oldplan::Put16(&s255, 0, 9);
  oldplan::Put16(&s255, 4, 1);  // a layer: a section tool's record without one is not taken
  oldplan::PutReal(&s255, 16, 2.5f);
  ASSERT_EQ(Read(Plan(Sect(255, s255))), 0);
  std::vector<uint8_t> img = Setting(476);
  EXPECT_EQ(At<int16_t>(img, 0), 9);
  EXPECT_EQ(At<double>(img, 24), 2.5);
  EXPECT_EQ(At<int16_t>(img, 6), 1) << "a byte of 0 at 28 becomes 1";
  EXPECT_EQ(At<int16_t>(img, 8), 1);

  struct Tool {
    int16_t tool;
    int16_t scale;
    int16_t toolAfter;
  };
  // Tool 30 comes back as 1 while 5 is kept. The factor is a thousandth of the stored scale, so
  // 100 gives 0.1 and 250 gives 0.25.
  for (const Tool& t : {Tool{30, 100, 1}, Tool{5, 250, 5}}) {
    std::string s285 = oldplan::OldSetting(92);
    oldplan::Put16(&s285, 56, 0x1234);
    oldplan::Put16(&s285, 68, t.scale);
    oldplan::Put16(&s285, 70, t.tool);
    ASSERT_EQ(Read(Plan(Sect(285, s285))), 0);
    img = Setting(327);
    EXPECT_EQ(At<int16_t>(img, 140), t.toolAfter) << t.tool;
    EXPECT_DOUBLE_EQ(CurDrawScale().factor, t.scale * 0.001);
    EXPECT_EQ(At<uint16_t>(img, 128), 0x1234) << "the first base colour";
  }

  std::string s286 = oldplan::OldSetting(108);
  oldplan::Put16(&s286, 60, 5);
  s286[70] = 3;
  // 200 has its top bit set. Widened with a sign it would arrive as -56, so the check for 200 at
  // offset 184 tells the two apart.
  s286[71] = static_cast<char>(200);
  ASSERT_EQ(Read(Plan(Sect(286, s286))), 0);
  img = Setting(459);
  EXPECT_EQ(At<int16_t>(img, 48), 4) << "a byte of 0 becomes 4";
  EXPECT_EQ(At<int16_t>(img, 50), 4);
  EXPECT_EQ(img[98], 0) << "459/88 above 4";
  EXPECT_EQ(At<int16_t>(img, 184), 200) << "widened without sign";
  EXPECT_EQ(img[13], 1);
  // The 12 bytes at 88 are repeated at 100, 112 and so on up to 172. The last copy ends at 184,
  // just where the widened byte checked above begins.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(std::memcmp(img.data() + 88, img.data() + 88 + 12 * i, 12), 0) << i;

  std::string s281 = oldplan::OldSetting(152);
  oldplan::Put16(&s281, 76, 77);
  // The angle dimension tool's pens, layer and marker size: values it can take.
  for (int at : {20, 22, 24}) oldplan::Put16(&s281, at, 1);
  oldplan::PutReal(&s281, 40, 2.0f);
  oldplan::PutReal(&s281, 84, 1.25f);
  ASSERT_EQ(Read(Plan(Sect(281, s281))), 0);
  img = Setting(323);
  EXPECT_EQ(At<int16_t>(img, 128), 77);
  // The 77 is put in once, at 76, and found twice, 80 bytes apart.
  EXPECT_EQ(At<int16_t>(img, 208), 77) << "the first record copied to the second";
  EXPECT_EQ(At<double>(img, 216), 1.25);
  EXPECT_EQ(At<int16_t>(img, 44), 0);
  EXPECT_EQ(AngDimDefaults().markerKind, 0) << "the angle dimension tool takes the values";

  std::string s256 = oldplan::OldSetting(56);
  oldplan::PutReal(&s256, 0, 4.0f);
  oldplan::PutReal(&s256, 24, 8.0f);
  oldplan::PutReal(&s256, 20, 60.0f);  // the view angle
  s256[32] = 1;                         // the camera's pen
  ASSERT_EQ(Read(Plan(Sect(256, s256))), 0);
  img = Setting(456);
  EXPECT_EQ(At<double>(img, 0), 4.0);
  EXPECT_EQ(At<double>(img, 48), 30.0) << "the default in place of the value read";
  EXPECT_EQ(At<int16_t>(img, 68), 15);
  EXPECT_EQ(At<int16_t>(img, 70), 7);
  EXPECT_EQ(At<double>(img, 112), 90.0);
  EXPECT_STREQ(reinterpret_cast<const char*>(img.data() + 72), "Camera 1");
  EXPECT_EQ(CurView3D().camHeight, 4.0) << "the camera tool takes the record";

  std::string s259 = oldplan::OldSetting(136);
  s259[0] = 1;
  oldplan::Put16(&s259, 64, 3);
  // The second part starts at 100 in the old body and at 176 in the record, so its byte 23 moves
  // from 123 to 199 and its byte 30 from 130 to 206.
  s259[100 + 23] = 9;
  s259[100 + 30] = 'k';
  ASSERT_EQ(Read(Plan(Sect(259, s259))), 0);
  img = Setting(311);
  EXPECT_EQ(img[0], 1);
  EXPECT_EQ(At<int16_t>(img, 112), 3);
  EXPECT_EQ(img[176 + 23], 1) << "limited to 1";
  EXPECT_EQ(img[176 + 30], 'k') << "the second part as stored";

  std::string s287 = oldplan::OldSetting(112);
  s287[0] = 1;
  oldplan::PutReal(&s287, 12, 2.0f);
  // The two old halves start at 0 and 48, their records at 72 and 208. Each gets its own first
  // byte, and both get the ARRO code, which this test does not put in.
  s287[48] = 2;
  ASSERT_EQ(Read(Plan(Sect(287, s287))), 0);
  img = Setting(515);
  EXPECT_EQ(img[72], 1);
  EXPECT_EQ(At<double>(img, 72 + 56), 2.0);
  EXPECT_EQ(img[208], 2);
  EXPECT_EQ(At<uint32_t>(img, 72 + 8), tb::FourCC("ARRO"));
  EXPECT_EQ(At<uint32_t>(img, 208 + 8), tb::FourCC("ARRO"));

  std::string s232 = oldplan::OldSetting(24);
  s232[0] = 3;
  s232[7] = 1;
  oldplan::Put16(&s232, 2, 4);  // the layer
  // All 16 bytes of the field are filled and no terminator is stored. The record must end in a
  // zero, so the last character is given up and 15 remain.
  std::memcpy(&s232[8], "Sixteen chars!!!", 16);
  ASSERT_EQ(Read(Plan(Sect(232, s232))), 0);
  img = Setting(451);
  EXPECT_EQ(At<int16_t>(img, 0), 3);
  EXPECT_EQ(At<int16_t>(img, 2), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.data() + 16)), "Sixteen chars!!") << "zero-terminated";
  EXPECT_EQ(FillDefaults().layer, 4) << "the fill tool takes the values";
  EXPECT_STREQ(FillDefaults().idText, "Sixteen chars!!");
}

TEST_F(OldSettings, StoryNamesAreCutOrEmptiedByTheirLengthByte) {
  std::string s = oldplan::OldStories241({{0.0f, std::string(40, 'n')}, {3.0f, "Upper"}, {6.0f, "x"}}, true);
  // An entry takes 52 bytes here and its length byte follows the 4-byte level, so this is the
  // second entry's. A length of 40 is cut to 25 characters, but 200 empties the name.
  s[52 + 4] = static_cast<char>(200);
  ASSERT_EQ(Read(Plan(Sect(241, s)) ), 0);
  std::vector<StoryEntry> e = Stories();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(std::string(e[0].name), std::string(25, 'n'));
  EXPECT_STREQ(e[1].name, "") << "a length byte of 200 names nothing";
  EXPECT_EQ(e[1].level, 3.0);
  ASSERT_EQ(Read(Plan(Sect(289, oldplan::OldStories241({{0.0f, "Ground"}, {2.5f, ""}}, false)))), 0);
  e = Stories();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_STREQ(e[0].name, "Ground");
  EXPECT_EQ(e[1].level, 2.5);
}

TEST_F(OldSettings, ThePlanTextFollowsItsHead) {
  ASSERT_EQ(Read(Plan(Sect(1004, std::string(70, 'h') + "Notes"))), 0);
  ASSERT_NE(GetPlanText(), nullptr);
  // The string is built from the handle's size, so a stray terminator or a leftover byte of the
  // 70-byte head would make the comparison fail.
  EXPECT_EQ(std::string(*GetPlanText(), static_cast<size_t>(tb::GetHandleSize(GetPlanText()))), "Notes");
  ASSERT_EQ(Read(Plan(Sect(1004, std::string(70, 'h')))), 0);
  EXPECT_TRUE(GetPlanText() == nullptr || tb::GetHandleSize(GetPlanText()) == 0);
}

TEST_F(OldSettings, AWholePlanOpensSavesAsCurrentAndOpensAgain) {
  ASSERT_EQ(Read(oldplan::SettingsOldPlan()), 0);
  EXPECT_EQ(Stories().size(), 3u);
  EXPECT_EQ(CurDrawScale().denom, 200);
  const std::vector<int32_t> live = LiveAll();
  const std::vector<uint8_t> s459 = Setting(459), s327 = Setting(327);
  const int16_t ref = CreateFile("new.pln");
  // The writer is given no file reference of its own, so the new file is made the current plan
  // file first. It is cleared and closed again before the file is opened by path.
  SetPlanRefNum(ref);
  PlanFileHeader written{};
  const std::string p = PName("new.pln");
  ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
  SetPlanRefNum(0);
  CloseFile(ref);
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0);
  EXPECT_EQ(LiveAll(), live);
  EXPECT_EQ(Setting(459), s459);
  EXPECT_EQ(Setting(327), s327);
  EXPECT_EQ(Stories().size(), 3u);
  ASSERT_NE(GetPlanText(), nullptr);
  EXPECT_EQ(tb::GetHandleSize(GetPlanText()), 5);
}

// Section 104 (list 310): the head with its count at 6 and `entries` of 42 bytes.
std::string Old104(int16_t count, int entries) {
  std::string s(8, '\0');
  // The count is stored as given, whatever entries says, so a head can promise more than follows
  // it.
  oldplan::Put16(&s, 6, count);
  for (int i = 0; i < entries; ++i) {
    std::string e(42, '\0');
    oldplan::Put16(&e, 0, static_cast<int16_t>(i + 1));
    oldplan::PutReal(&e, 6, 0.5f * static_cast<float>(i + 1));
    s += e;
  }
  return s;
}
// Section 275 (list 332): the head with count and capacity and `entries` of 88 bytes.
std::string Old275(int32_t count, int32_t capacity, int entries) {
  std::string s(40, '\0');
  oldplan::Put32(&s, 0, count);
  oldplan::Put32(&s, 4, capacity);
  for (int i = 0; i < entries; ++i) {
    std::string e(88, '\0');
    // One letter followed by zeros makes a terminated name: entry 0 is P, entry 1 is Q.
    e[0] = static_cast<char>('P' + i);
    oldplan::Put16(&e, 34, 3);
    oldplan::PutReal(&e, 36, 270.0f);
    oldplan::PutReal(&e, 44, 1.0f);
    s += e;
  }
  return s;
}
// Sections 111 and 288: the view with the zoom count and its boxes (box i holds i + 1 in its reals).
std::string OldView(bool is288, int16_t count) {
  std::string s(is288 ? 348 : 334, '\0');
  oldplan::PutReal(&s, 0, 10.0f);
  oldplan::PutReal(&s, 4, 20.0f);
  oldplan::Put16(&s, is288 ? 10 : 12, count);
  // Twenty boxes of four 4-byte reals take 320 bytes. Section 111 ends with them, 14 + 320 = 334;
  // section 288 has 16 bytes more after 12 + 320.
  const size_t boxes = is288 ? 12 : 14;
  // All twenty boxes are filled whatever the count is, so the values found later tell how many the
  // reader converted.
  for (size_t i = 0; i < 20; ++i) {
    for (size_t k = 0; k < 4; ++k) oldplan::PutReal(&s, boxes + 16 * i + 4 * k, static_cast<float>(i + 1));
  }
  return s;
}

TEST_F(OldSettings, ListsAndViewsAreBoundedByTheirSections) {
  ASSERT_EQ(Read(Plan(Sect(275, Old275(2, 4, 2)))), 0);
  ASSERT_EQ(ViewEntryCount(), 2);
  uint8_t entry[kViewEntrySize];
  ASSERT_TRUE(GetViewEntry(1, entry));
  EXPECT_STREQ(reinterpret_cast<const char*>(entry), "Q");
  double angle = 0, first = 0;
  // The angle moves from 36 in the old entry to 40 in the current one, and the real at 44 to 48,
  // both widened to doubles.
  std::memcpy(&angle, entry + 40, 8);
  std::memcpy(&first, entry + 48, 8);
  EXPECT_EQ(angle, 270.0);
  EXPECT_EQ(first, 1.0);

  struct Case {
    bool is288;
    int16_t count;
    int16_t stored;
    int32_t converted;
  };
  // The count is held between 0 and 20: 25 becomes 20 and -4 becomes 0. Section 288 converts only
  // the counted boxes, while section 111 converts all twenty even with a count of 2.
  for (const Case& c : {Case{true, 25, 20, 20}, Case{true, 3, 3, 3}, Case{true, -4, 0, 0}, Case{false, 25, 20, 20},
                        Case{false, 2, 2, 20}}) {
    // Without this, boxes left by the case before could be taken for converted ones: the case with
    // 3 boxes follows one with 20.
    ResetSettingSects();
    ASSERT_EQ(Read(Plan(Sect(c.is288 ? 288 : 111, OldView(c.is288, c.count)))), 0) << c.count;
    const std::vector<uint8_t> img = Setting(313);
    EXPECT_EQ(At<double>(img, 0), 10.0);
    EXPECT_EQ(At<int16_t>(img, 16), c.stored) << c.is288 << " " << c.count;
    EXPECT_EQ(At<int16_t>(img, 18), c.stored) << "both copies of the count";
    for (int32_t i = 0; i < 20; ++i) {
      EXPECT_EQ(At<double>(img, 24 + 32 * static_cast<size_t>(i)), i < c.converted ? i + 1.0 : 0.0)
          << c.is288 << " " << c.count << " box " << i;
    }
  }

  // Two entries with a count of 2 are read without error, so the same two entries with a count of
  // 3 fail below because of the count alone.
  ASSERT_EQ(Read(Plan(Sect(104, Old104(2, 2)))), 0);

  const struct {
    const char* name;
    std::string sect;
  } bad[] = {
      {"a view count beyond its capacity", Sect(275, Old275(6, 4, 6))},
      {"view entries beyond the section", Sect(275, Old275(3, 4, 2))},
      {"a negative view count", Sect(275, Old275(-1, 4, 0))},
      {"a huge capacity", Sect(275, Old275(0, 0x7FFFFFFF, 0))},
      {"list entries beyond the section", Sect(104, Old104(3, 2))},
      {"a negative list count", Sect(104, Old104(-2, 0))},
      {"a view cut short", Sect(288, OldView(true, 2).substr(0, 347))},
  };
  for (const auto& b : bad) {
    EXPECT_NE(Read(Plan(b.sect)), 0) << b.name;
    // The last plan read with success holds no keyframes, so 0 is what a failed read has to leave.
    EXPECT_EQ(ViewEntryCount(), 0) << b.name << ": the open plan's list stays";
  }
}

TEST_F(OldSettings, AnOldSectionWindowDatabaseSetsItsModeValue) {
  struct Case {
    int16_t windowId;
    int16_t value1;
  };
  for (const Case& c : {Case{15001, 1}, Case{0, 7}}) {
    HostWrite("w.pln", Plan(Sect(1004, std::string(70, '\0'))));
    const int16_t ref = OpenFile("w.pln");
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    int32_t fileSize = 0, headerSize = 0;
    ASSERT_EQ(ReadPlanFileHeader(ref, &fileSize, &headerSize, &h, nullptr, nullptr, false), 0);
    // 7 marks the value as not set by the read. Window id 15001 must turn it into 1, and id 0 must
    // leave it.
    CurDbContextValues().value1 = 7;
    uint8_t failed = 0;
    int16_t next = 0;
    ReadPlanSections(nullptr, h, c.windowId, &failed, headerSize, false, false, nullptr, nullptr, &next);
    SetPlanRefNum(0);
    CloseFile(ref);
    EXPECT_EQ(failed, 0) << c.windowId;
    EXPECT_EQ(CurDbContextValues().value1, c.value1) << c.windowId;
    CurDbContextValues() = DbContextValues{};
  }
}

TEST_F(OldSettings, DamagedSectionsFailAndLeaveTheOpenPlan) {
  // The open plan has settings of its own (an old tool section read before).
  std::string tool = oldplan::OldSetting(92);
  oldplan::Put16(&tool, 68, 300);
  ASSERT_EQ(Read(Plan(Sect(285, tool))), 0);
  // Set after the read, which moves the counter itself, so that a failed open can be seen to leave
  // exactly this number.
  SetUnIdCounter(321);
  const std::vector<int32_t> open = LiveAll();
  std::vector<std::pair<std::string, std::string>> bad;
  const std::string good = oldplan::SettingsOldPlan();
  // Every length from 512 up to one byte short of the whole plan is tried.
  for (size_t cut = 512; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  for (int16_t id : kTableIds) {
    bad.emplace_back("section " + std::to_string(id) + " cut short",
                     Plan(Sect(id, oldplan::OldSetting(static_cast<size_t>(OldSettingBodySize(id) - 1)))));
  }
  // With entries of 52 bytes, 60 bytes make one entry and 8 bytes over.
  bad.emplace_back("a story table of a part entry", Plan(Sect(241, std::string(60, '\0'))));
  bad.emplace_back("a plan text shorter than its head", Plan(Sect(1004, std::string(69, '\0'))));
  const std::vector<uint8_t> s327 = Setting(327), s459 = Setting(459), s331 = Setting(331);
  // The open plan is never read again between cases, so a change made by one failed read would
  // show in that case and stay visible in the later ones.
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read(bytes), 0) << name;
    EXPECT_EQ(LiveAll(), open) << name;
    EXPECT_EQ(GetUnIdCounter(), 321) << name;
    EXPECT_EQ(CurDrawScale().denom, 300) << name;
    EXPECT_EQ(Setting(327), s327) << name;
    EXPECT_EQ(Setting(459), s459) << name;
  }
}

}  // namespace
}  // namespace old_settings_sects_test
