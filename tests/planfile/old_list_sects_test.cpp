// The list sections of plans below 4562: their entries become memo blocks after the memo indexes
// there were, through the plan reader from files the old-plan builder makes; damaged lists fail.
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "plan_file_fixture.h"
#include "planfile/old_list_sects.h"
#include "planfile/old_ref_passes.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/memory.h"
#include "support/old_plan_builder.h"
#include "support/undo_fixture.h"

namespace old_list_sects_test {
namespace {

using oldplan::Sect;

// Each test builds a plan as bytes with the old-plan builder, lets Read put it through the plan
// reader, then looks at the element records and memo blocks left in the database. The database,
// the settings, the story info and the id counter are shared state that outlives a single read, so
// SetUp and TearDown reset them around each test.
class OldLists : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetErrorFlag(false);
    SetUnIdCounter(100);
  }
  void TearDown() override {
    ResetSettingSects();
    // The entries handle has to go first: the assignment below overwrites the only pointer to it
    // used here, and the block would leak.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Returns the reader's result, 0 for success. Calls within one test reuse the same file name, so
  // each call replaces the bytes of the one before.
  int16_t Read(const std::string& bytes) {
    HostWrite("l.pln", bytes);
    const std::string p = PName("l.pln");
    return ReadPlanFile(vol_, dir_, P(p), nullptr);
  }
  static std::string Plan(const std::string& sects) {
    oldplan::Block b;
    // The real minus 100, times 1000, is the version: 104.4 gives 4400, which is below 4562, so
    // the list sections are read the old way.
    b.real = 104.4f;
    return oldplan::HeaderBlock(b) + sects + oldplan::StoryEnd() + oldplan::End();
  }
  // One count per element type, so the count of type t stands at t - kFirstElemType. Records whose
  // state is not above 0 are passed over, which lets two databases be compared by their live
  // elements alone.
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

TEST(OldListConversions, RealsAndShortsWidenInPlace) {
  tb::Handle reals = tb::NewHandle(12);
  const float f[3] = {1.5f, -2.0f, 1e30f};
  std::memcpy(*reals, f, 12);
  ASSERT_EQ(WidenReals(reals), 0);
  ASSERT_EQ(tb::GetHandleSize(reals), 24);
  double d[3];
  // The handle is dereferenced anew after the call, because growing it from 12 to 24 bytes may
  // have moved its block.
  std::memcpy(d, *reals, 24);
  EXPECT_EQ(d[0], 1.5);
  EXPECT_EQ(d[1], -2.0);
  // 1e30f is not exactly 1e30, so the expected value is the float itself widened; the double
  // literal 1e30 would differ.
  EXPECT_EQ(d[2], static_cast<double>(1e30f));
  tb::DisposeHandle(reals);

  tb::Handle shorts = tb::NewHandle(6);
  // -1 shows that the sign is carried over: filling the upper half with zeros would give 65535.
  // 32767 is the largest short.
  const int16_t s[3] = {-1, 7, 32767};
  std::memcpy(*shorts, s, 6);
  ASSERT_EQ(WidenShorts(shorts), 0);
  int32_t w[3];
  ASSERT_EQ(tb::GetHandleSize(shorts), 12);
  std::memcpy(w, *shorts, 12);
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[1], 7);
  EXPECT_EQ(w[2], 32767);
  tb::DisposeHandle(shorts);
}

TEST(OldListConversions, ParameterLettersOtherThanAToZAreDropped) {
  struct Case {
    std::string letters;
    std::string kept;
  };
  // '@' and '[' are the characters just before 'A' and just after 'Z', so they test both ends of
  // the range; lower case letters fall outside it too. The empty list must convert without an
  // error and stay empty.
  const Case cases[] = {{"A7C", "AC"}, {"", ""}, {"Zab", "Z"}, {"@[", ""}};
  for (const Case& c : cases) {
    for (bool single : {true, false}) {
      // Both old entry forms hold the letter at byte 1. The 6-byte one has a float at byte 2, the
      // 16-byte one a double at byte 8.
      const size_t entry = single ? 6 : 16;
      std::string raw;
      for (size_t i = 0; i < c.letters.size(); ++i) {
        std::string e(entry, '\0');
        e[1] = c.letters[i];
        // The value is the entry's position counted from 1, so a value that slipped to another
        // letter when an entry was dropped would show. In "A7C" the letter C has 3 although it
        // ends up as the second record.
        if (single) oldplan::PutReal(&e, 2, static_cast<float>(i + 1));
        else {
          const double v = static_cast<double>(i + 1);
          std::memcpy(&e[8], &v, 8);
        }
        raw += e;
      }
      tb::Handle h = tb::NewHandle(static_cast<tb::Size>(raw.size()));
      if (!raw.empty()) std::memcpy(*h, raw.data(), raw.size());
      ASSERT_EQ(single ? ConvOldParams6(h) : ConvOldParams16(h), 0);
      ASSERT_EQ(tb::GetHandleSize(h), static_cast<tb::Size>(24 * c.kept.size())) << c.letters;
      for (size_t k = 0; k < c.kept.size(); ++k) {
        const char* r = *h + 24 * k;
        int32_t size, mark, letter;
        double value;
        std::memcpy(&size, r, 4);
        std::memcpy(&mark, r + 4, 4);
        std::memcpy(&value, r + 8, 8);
        std::memcpy(&letter, r + 16, 4);
        EXPECT_EQ(size, 24);
        EXPECT_EQ(mark, 65535);
        EXPECT_EQ(letter, c.kept[k]) << c.letters;
        // Finding the kept letter in the original list gives back its old position; this works
        // because no case repeats a letter.
        EXPECT_EQ(value, static_cast<double>(c.letters.find(c.kept[k]) + 1)) << c.letters;
      }
      tb::DisposeHandle(h);
    }
  }
}

TEST_F(OldLists, EntriesBecomeMemoBlocksThatTheirElementsName) {
  // A placement names parameter list entry 1: the memo pass adds the list's base.
  ASSERT_EQ(Read(Plan(Sect(128, oldplan::OldParams6("A7C")) + Sect(206, oldplan::WideSymb(1, 12)))), 0);
  ASSERT_EQ(GetElemCount(kSymbType, nullptr, false), 1);
  const Symb* symb = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, 1));
  // The number in the record is now a memo index, which GetAddParMemo takes, and no longer an
  // entry number of the list.
  ASSERT_GT(symb->addPar, 0);
  tb::Handle pars = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(GetAddParMemo(symb->addPar, &pars, &count, false));
  EXPECT_EQ(count, 2) << "the letters A and C: two 24-byte records";
  EXPECT_EQ(tb::GetHandleSize(pars), 48);
  // The test releases the handle it was given, and does so before pars is used for anything else.
  KillHandle(&pars);

  // The final '~' of a text becomes the digit 5, also when a return follows it: "ab~" turns into
  // "ab5" and "x~\r" into "x5\r". Word i names entry i, so the expected texts stand in the order
  // of the list.
  ASSERT_EQ(Read(Plan(Sect(127, oldplan::OldTexts({"ab~", "x~\r", "plain"})) +
                      Sect(214, oldplan::WideWord(1, 13) + oldplan::WideWord(2, 14) + oldplan::WideWord(3, 15)))),
            0);
  const std::string want[] = {"ab5", "x5\r", "plain"};
  ASSERT_EQ(GetElemCount(kWordType, nullptr, false), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    int32_t memo = 0;
    std::memcpy(&memo, reinterpret_cast<const uint8_t*>(GetElemRec(kWordType, i)) + 120, 4);
    const char* t = GetTextMemoStr(memo);
    ASSERT_NE(t, nullptr) << i;
    // The string is built from the memo's own length, so a lost return or a length that is off by
    // one makes the comparison fail.
    EXPECT_EQ(std::string(t, static_cast<size_t>(GetTextMemoLength(memo))), want[i - 1]);
  }
}

TEST_F(OldLists, ListsAreReadWholeAndEntriesWithoutOffsetsSkipped) {
  // Without elements the database check releases the blocks again: the list is read whole (the
  // file opens) and its base is the memo count before it.
  for (const std::string& body :
       {oldplan::OldSquarePoly(), oldplan::OldPictList(1000), oldplan::OldListBody(0, {""}, std::string(4, '\0')),
        oldplan::OldListBody(2, {oldplan::OldBlock(std::string("\0A\0\0\0\0", 6))}, oldplan::OldIndex({{0}, {8}}, 1))}) {
    // The section number goes with the kind of list: 24 for the polygon, 337 for the pictures and
    // 128 for the two parameter lists.
    const int16_t id = body == oldplan::OldSquarePoly() ? 24 : body == oldplan::OldPictList(1000) ? 337 : 128;
    EXPECT_EQ(Read(Plan(Sect(id, body))), 0) << id;
  }
  // Entry 1 has no offset and stays free: the placement naming it has no parameters, the one naming
  // entry 2 has its block.
  const std::string values = oldplan::OldBlock(std::string("\0A\0\0\0\0", 6));
  ASSERT_EQ(Read(Plan(Sect(128, oldplan::OldListBody(2, {values}, oldplan::OldIndex({{0}, {8}}, 1))) +
                      Sect(206, oldplan::WideSymb(2, 12) + oldplan::WideSymb(1, 13)))),
            0);
  ASSERT_EQ(GetElemCount(kSymbType, nullptr, false), 2);
  // The first placement in the section names entry 2, the second names entry 1, so the record
  // order is the reverse of the entry order.
  const Symb* named = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, 1));
  tb::Handle pars = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(GetAddParMemo(named->addPar, &pars, &count, false));
  EXPECT_EQ(count, 1);
  KillHandle(&pars);
  const Symb* unnamed = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, 2));
  // Two outcomes are accepted: an index that is not positive, or one that has no parameter block
  // behind it.
  EXPECT_FALSE(unnamed->addPar > 0 && GetAddParMemo(unnamed->addPar, &pars, &count, false));
  KillHandle(&pars);
}

TEST_F(OldLists, APictureOfAThousandBytesKeepsItsPrefixInItsHeader) {
  std::string obj(44, '\0');
  obj[0] = 1;
  oldplan::Put16(&obj, 2, 1);
  oldplan::Put32(&obj, 4, 12);
  oldplan::PutReal(&obj, 24, 2.0f);
  oldplan::PutReal(&obj, 28, 2.0f);
  oldplan::Put32(&obj, 32, 1);
  ASSERT_EQ(Read(Plan(Sect(337, oldplan::OldPictList(1000)) + Sect(213, obj))), 0);
  ASSERT_EQ(GetElemCount(kPictObjType, nullptr, false), 1);
  int32_t memo = 0;
  std::memcpy(&memo, reinterpret_cast<const uint8_t*>(GetElemRec(kPictObjType, 1)) + 96, 4);
  // Of the 1000 old bytes, 26 do not go over as picture bytes; the remaining 974 follow a header
  // of 24, and 24 + 974 = 998.
  EXPECT_EQ(GetPictMemoSize(memo), 998) << "the 24-byte header and 974 picture bytes";
}

TEST_F(OldLists, AWholePlanOpensSavesAsCurrentAndOpensAgain) {
  ASSERT_EQ(Read(oldplan::ListsOldPlan()), 0);
  const std::vector<int32_t> live = LiveAll();
  EXPECT_EQ(live[kWordType - kFirstElemType], 2) << "both words keep their texts";
  EXPECT_EQ(live[kSymbType - kFirstElemType], 1);
  const int32_t memos = MemoIndCount();
  EXPECT_GE(memos, 5);
  const int16_t ref = CreateFile("new.pln");
  // The writer is given the open file through the plan reference number. It is set back to 0
  // before the file is closed, so that it does not go on naming a closed file.
  SetPlanRefNum(ref);
  PlanFileHeader written{};
  const std::string p = PName("new.pln");
  ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
  SetPlanRefNum(0);
  CloseFile(ref);
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0);
  EXPECT_EQ(LiveAll(), live);
}

TEST_F(OldLists, DamagedListsFailAndLeaveTheOpenPlan) {
  ASSERT_EQ(Read(oldplan::SmallOldPlan(false)), 0);
  // Set after the good read, so that 321 is the value a failing read has to leave behind.
  SetUnIdCounter(321);
  const std::vector<int32_t> open = LiveAll();
  const int32_t memos = MemoIndCount();
  const std::string good = oldplan::ListsOldPlan();
  std::vector<std::pair<std::string, std::string>> bad;
  // The header block takes the first 512 bytes, so the cuts begin right after it, and they stop
  // one byte short of the whole file.
  for (size_t cut = 512; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  for (size_t pos = 512; pos + 6 <= good.size();) {
    int32_t length = 0;
    // A section is a 2-byte number, a 4-byte length and then its body. The walk goes on by the
    // true length, 6 + length bytes, and only the copy gets the raised one, which is the size of
    // the whole file and cannot fit behind byte 512.
    std::memcpy(&length, good.data() + pos + 2, 4);
    std::string raised = good;
    oldplan::Put32(&raised, pos + 2, static_cast<int32_t>(good.size()));
    bad.emplace_back("length raised at " + std::to_string(pos), raised);
    pos += 6 + static_cast<size_t>(length);
  }
  const std::string v = oldplan::OldBlock(std::string("\0A\0\0\0\0", 6));
  // Each body breaks one rule of a list: the count must be covered by the index, an offset must
  // lie behind the first 8-byte block header and within the list, and a block's size must at least
  // cover its header. In the last body the four bytes 0x7F make a length of 2139062143.
  const struct {
    const char* name;
    std::string body;
  } lists[] = {
      {"a count beyond the index", oldplan::OldListBody(5, {v}, oldplan::OldIndex({{8}}, 1))},
      {"a negative count", oldplan::OldListBody(-1, {v}, oldplan::OldIndex({{8}}, 1))},
      {"an offset beyond the list", oldplan::OldListBody(1, {v}, oldplan::OldIndex({{400}}, 1))},
      {"an offset inside the first header", oldplan::OldListBody(1, {v}, oldplan::OldIndex({{4}}, 1))},
      {"a block size below its header", oldplan::OldListBody(1, {std::string(8, '\0') + "ab"}, oldplan::OldIndex({{8}}, 1))},
      {"a list length beyond the section", oldplan::OldListBody(1, {v}, "") + std::string("\x7f\x7f\x7f\x7f")},
  };
  for (const auto& l : lists) bad.emplace_back(l.name, Plan(Sect(128, l.body)));
  std::string bigBlock = v;
  // A block's size stands at byte 4 of its header.
  oldplan::Put32(&bigBlock, 4, 1000);
  bad.emplace_back("a block size beyond its list",
                   Plan(Sect(128, oldplan::OldListBody(1, {bigBlock}, oldplan::OldIndex({{8}}, 1)))));
  // Ten bytes are fewer than the 26 that come before the picture bytes in an old block.
  bad.emplace_back("a picture block without its prefix",
                   Plan(Sect(337, oldplan::OldListBody(1, {oldplan::OldBlock(std::string(10, '\7'))},
                                                       oldplan::OldIndex({{8}}, 1)))));
  // The damaged files are read one after another over the same open plan, which is never opened
  // again in between; a read that changed something would therefore fail here under its own name.
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read(bytes), 0) << name;
    EXPECT_EQ(LiveAll(), open) << name;
    EXPECT_EQ(MemoIndCount(), memos) << name;
    EXPECT_EQ(GetUnIdCounter(), 321) << name;
  }
}

}  // namespace
}  // namespace old_list_sects_test
