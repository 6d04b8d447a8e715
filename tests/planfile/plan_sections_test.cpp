// Damaged plan files: every length, count and size of a section is checked before it is used, and
// the read ends with a clear error instead of reading past what the file holds.
#include "planfile/plan_sections.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "planfile/plan_save.h"
#include "database/plan_stream.h"
#include "planfile/settings_sects.h"
#include "support/undo_fixture.h"

namespace plan_sections_test {

namespace {

// A section as found in the file. Its data start at at + 6, and length is the stored value,
// unchecked, so the tests can aim their damage at exact bytes.
struct Sect {
  size_t at;  // offset of the head
  int16_t id;
  int32_t length;
};

std::vector<Sect> Sections(const std::string& file) {
  std::vector<Sect> out;
  for (size_t pos = 256; pos + 6 <= file.size();) {
    const int32_t len = GetLongAt(file.data() + pos + 2);
    out.push_back({pos, GetShortAt(file.data() + pos), len});
    // A negative length is listed but cannot be stepped over, so the walk ends there. A length
    // past the end of the file ends it through the loop's condition.
    if (len < 0) break;
    pos += 6 + static_cast<size_t>(len);
  }
  return out;
}

// Writes a good file once per test, with two lines and one heap block, and keeps its bytes in
// good_. The tests change a copy of them and read that into an empty database, so what is found
// afterwards came from the file.
class PlanSections : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetErrorFlag(false);
    StoryInfo& info = CurStoryInfo();
    KillHandle(&info.entries);
    info = StoryInfo{};
    ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
    AddElem(kLineType);
    AddElem(kLineType);
    AddPolyBlock(4, 0, 0);
    const int16_t ref = CreateFile("good.pln");
    // The writer works on the file set as the plan's, so it is set before the write and cleared
    // before the file is closed.
    SetPlanRefNum(ref);
    const std::string p = PName("good.pln");
    ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, nullptr), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    good_ = HostRead("good.pln");
  }
  void TearDown() override {
    ResetSettingSects();
    UnpackAddOnData(nullptr);
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetErrorFlag(false);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Needs sects_ filled first. A missing id is reported as a test failure, but the test runs on;
  // the static empty section gives the caller a valid reference in the meantime.
  const Sect& Find(int16_t id) const {
    static const Sect none{0, 0, 0};
    for (const Sect& s : sects_) {
      if (s.id == id) return s;
    }
    ADD_FAILURE() << "no section " << id;
    return none;
  }
  // Reads file into an empty database: the failed flag; *error the code reported.
  uint8_t Load(const std::string& file, int16_t* error) {
    HostWrite("bad.pln", file);
    DisposeElemTables();
    EXPECT_TRUE(NewElemTables());
    InitMemoHeap();
    // Cleared before each read, so a flag found set afterwards belongs to this file and not to the
    // case before.
    SetErrorFlag(false);
    const int16_t ref = OpenFile("bad.pln");
    SetPlanRefNum(ref);
    PlanFileHeader h{};
    std::memcpy(&h, file.data(), sizeof h);
    uint8_t failed = 0;
    // The header is passed in separately and reading starts at 256, right behind it. The error
    // code is fetched straight after, before the file is closed.
    ReadPlanSections(nullptr, h, 0, &failed, 256, false, false, nullptr, nullptr, nullptr);
    *error = LastReadError();
    SetPlanRefNum(0);
    CloseFile(ref);
    return failed;
  }
  std::string good_;
  std::vector<Sect> sects_;
};

TEST_F(PlanSections, DamagedSectionsEndTheReadWithAnError) {
  sects_ = Sections(good_);
  const Sect lines = Find(505);
  const Sect heap = Find(kSectRecordHeap);
  const Sect stories = Find(kSectStoryList);
  // Two lines of 120 bytes. The damaged lengths build on this: 121 is no whole number of records,
  // while 120 * 100000 is one, so only the file's size can refute it.
  ASSERT_EQ(lines.length, 2 * 120);
  // Takes the file by value and returns the changed copy, so good_ stays whole for the next case.
  auto setLong = [](std::string f, size_t at, int32_t v) {
    PutLongAt(f.data() + at, v);
    return f;
  };
  struct Case {
    const char* name;
    std::string file;
    int16_t error;
  };
  // Offsets are counted from a section's head: + 2 is its length and + 6 the start of its data,
  // where the heap keeps its block count, with the size 8 bytes further on. The last case drops
  // only the 6-byte end mark, so the read runs into the end of the file and reports -39.
  const Case cases[] = {
      {"negative length", setLong(good_, lines.at + 2, -5), -1},
      {"a table of part records", setLong(good_, lines.at + 2, 121), -1},
      {"a table beyond the end of the file", setLong(good_, lines.at + 2, 120 * 100000), -1},
      {"more heap blocks than the index holds", setLong(good_, heap.at + 6, 1000), -1},
      {"the largest heap block count", setLong(good_, heap.at + 6, 0x7FFFFFFF), -1},
      {"a negative heap block count", setLong(good_, heap.at + 6, -2), -1},
      {"a heap size beyond the section", setLong(good_, heap.at + 6 + 8, 0x7FFFFF00), -1},
      {"a heap whose header disagrees", setLong(good_, heap.at + 6 + 12, 12345), -1},
      {"a story list of part entries", setLong(good_, stories.at + 2, 47), -1},
      {"a file cut inside the tables", good_.substr(0, lines.at + 100), -1},
      {"a file cut before its end mark", good_.substr(0, good_.size() - 6), -39},
  };
  for (const Case& c : cases) {
    int16_t error = 0;
    EXPECT_EQ(Load(c.file, &error), 1) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(ErrorFlag()) << c.name;
  }
}

TEST_F(PlanSections, UnknownSectionsAreSteppedOverByTheirLength) {
  sects_ = Sections(good_);
  const Sect lines = Find(505);
  std::string unknown(6 + 10, 'u');
  PutShortAt(unknown.data(), 1234);
  PutLongAt(unknown.data() + 2, 10);
  std::string file = good_;
  // Placed before the lines, so the two lines and the heap block are found only if the reader
  // steps over exactly 6 + 10 bytes.
  file.insert(lines.at, unknown);
  int16_t error = 0;
  EXPECT_EQ(Load(file, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
  EXPECT_EQ(MemoIndCount(), 1);
}

TEST_F(PlanSections, OlderLinkedViewsAreTwelveBytesLongerThanTheirStoredLength) {
  sects_ = Sections(good_);
  const Sect lines = Find(505);
  // Three sizes (4 + 4 + 0) and their blocks: 20 bytes, of which the stored length counts 8.
  std::string old(6, '\0');
  PutShortAt(old.data(), kSectOldLinkedViews);
  PutLongAt(old.data() + 2, 8);
  std::string body(12, '\0');
  PutLongAt(body.data(), 4);
  PutLongAt(body.data() + 4, 4);
  body += std::string(8, 'v');
  std::string file = good_;
  // The next head lies 6 + 20 bytes on. Stepping by the stored 8 would land 12 bytes short, inside
  // the blocks, and the lines behind would be lost.
  file.insert(lines.at, old + body);
  int16_t error = 0;
  EXPECT_EQ(Load(file, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);
}

TEST_F(PlanSections, AReadStopsAtASectionWindowMarkWithItsId) {
  sects_ = Sections(good_);
  const Sect end = Find(kSectEnd);
  // A mark is a section of 2 data bytes: id, length 2, and then the window's id, here 15003, which
  // the read has to hand back.
  std::string mark(8, '\0');
  PutShortAt(mark.data(), kSectWinBlock);
  PutLongAt(mark.data() + 2, 2);
  PutShortAt(mark.data() + 6, 15003);
  std::string file = good_;
  file.insert(end.at, mark);
  HostWrite("win.pln", file);
  DisposeElemTables();
  ASSERT_TRUE(NewElemTables());
  InitMemoHeap();
  const int16_t ref = OpenFile("win.pln");
  SetPlanRefNum(ref);
  PlanFileHeader h{};
  std::memcpy(&h, file.data(), sizeof h);
  uint8_t failed = 0;
  int16_t next = 0;
  ReadPlanSections(nullptr, h, 0, &failed, 256, false, false, nullptr, nullptr, &next);
  int32_t pos = 0;
  // Asked before the file is closed. The position must be end.at + 8, just behind the mark, where
  // the end mark now stands, so a caller can go on reading from there.
  StreamGetPos(ref, &pos);
  SetPlanRefNum(0);
  CloseFile(ref);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(next, 15003);
  EXPECT_EQ(pos, static_cast<int32_t>(end.at + 8));
}

}  // namespace

}  // namespace plan_sections_test
