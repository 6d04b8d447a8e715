// Plans of the old versions: their headers, the conversion of the oldest element records, and whole
// old plans read through the plan reader (made by the old-plan builder from the stored layouts).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "support/old_plan_builder.h"
#include "plan_file_fixture.h"
#include "planfile/old_elem_sects.h"
#include "planfile/old_plan_header.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "database/plan_stream.h"
#include "support/undo_fixture.h"

namespace old_plan_test {
namespace {

using oldplan::Sect;

// The tests enter at three depths: Header runs the header reader alone, Conv converts a single
// record without a file, and Read takes a whole plan through the plan reader. Live and LiveAll
// then count what the database holds. The reset in SetUp and TearDown is needed because settings,
// stories and the id counter are kept outside the fixture.
class OldPlan : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    ResetSettingSects();
    SetErrorFlag(false);
  }
  void TearDown() override {
    ResetSettingSects();
    // Released before the story info is overwritten, since the assignment would drop the pointer
    // to the handle.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  // Reads the header of a file made of bytes; the result and the length read.
  int16_t Header(const std::string& bytes, PlanFileHeader* h, int32_t* length) {
    HostWrite("h.pln", bytes);
    const int16_t ref = OpenFile("h.pln");
    int32_t size = 0;
    *length = 0;
    // The result is kept until the file is closed, so the file is closed after a failed read as
    // well.
    const int16_t err = ReadPlanFileHeader(ref, &size, length, h, nullptr, nullptr, true);
    CloseFile(ref);
    return err;
  }
  // h may be left out when a test does not look at the header.
  int16_t Read(const std::string& name, const std::string& bytes, PlanFileHeader* h = nullptr) {
    HostWrite(name, bytes);
    const std::string p = PName(name);
    return ReadPlanFile(vol_, dir_, P(p), h);
  }
  // The table's count is the upper limit of the walk, but only records with a state above 0 are
  // added.
  static int32_t Live(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  static std::vector<int32_t> LiveAll() {
    std::vector<int32_t> n;
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) n.push_back(Live(t));
    return n;
  }
  // One old record converted into a new record of its section's type.
  static std::vector<uint8_t> Conv(int16_t id, const std::string& old) {
    // The record is filled with 0xEE beforehand, so a field that the conversion leaves alone does
    // not pass for a zero it has written. The section number decides the element type, and with it
    // the record size.
    std::vector<uint8_t> rec(static_cast<size_t>(GetElemRecSize(OldElemSectType(id))), 0xEE);
    ConvOldElemRec(id, reinterpret_cast<const uint8_t*>(old.data()), rec.data());
    return rec;
  }
  template <typename T>
  static T At(const std::vector<uint8_t>& rec, size_t off) {
    // Copying the bytes lets a value be read at an offset of any alignment. The caller must keep
    // off plus the size of T within the record.
    T v;
    std::memcpy(&v, rec.data() + off, sizeof v);
    return v;
  }
};

// ---- Headers ----

TEST_F(OldPlan, TheVersionRealGivesByteOrderVersionKindAndLength) {
  // The version is the real minus 100, times 1000: 104.15 gives 4150, 100.5 gives 500 and 100.0
  // gives 0.
  oldplan::Block win4150;
  win4150.real = 104.15f;
  win4150.fileName = "from120.pln";
  win4150.title = "Title";
  oldplan::Block rev100;
  rev100.real = 104.5f;
  // The revision word 100 is expected back as headerRev 10.
  rev100.revision = 100;
  rev100.libDirId = 5;
  // length is where the header ends: 512 for a whole block, 36 for the short header. The fields
  // after result count only when result is 0.
  struct Case {
    const char* name;
    std::string bytes;
    int16_t result;
    uint16_t byteOrder;
    int32_t version;
    int16_t fileType;
    int32_t length;
    const char* docName;
    int16_t revision;
  };
  // The zero bytes make the files with a bare real or a short header longer than a 512-byte block,
  // so their results do not come from the file ending too early. The last case leaves them out on
  // purpose and gets eofErr.
  const std::string pad(600, '\0');
  const Case cases[] = {
      {"real 100.0", oldplan::VersionReal(100.0f) + pad, 0, kByteOrderWindows, 0, 0, 36, "", 0},
      {"real 4.1 from the other platform", oldplan::VersionReal(4.1f) + pad, -1, 0, 0, 0, 0, "", 0},
      {"real 104.1", oldplan::HeaderBlock(oldplan::Block{}), 0, kByteOrderWindows, 4100, kFileTypeArchive, 512,
       "old.pln", 0},
      {"real 100.5, the oldest kind", oldplan::ShortHeader(100.5f, "Oldest") + pad, 0, kByteOrderWindows, 500,
       kFileTypePictData, 36, "Oldest", 0},
      {"real 102.0: the name is counted, not read", oldplan::ShortHeader(102.0f, "Skip") + pad, 0, kByteOrderWindows,
       2000, 0, 36, "", 0},
      {"a Windows 4150 file's name at byte 120", oldplan::HeaderBlock(win4150), 0, kByteOrderWindows, 4150,
       kFileTypeArchive, 512, "from120.pln", 0},
      {"revision word 100", oldplan::HeaderBlock(rev100), 0, kByteOrderWindows, 4500, kFileTypePlan, 512, "old.pln",
       10},
      {"a block cut short", oldplan::HeaderBlock(oldplan::Block{}).substr(0, 300), tb::eofErr, 0, 0, 0, 0, "", 0},
      {"a real alone", oldplan::VersionReal(104.1f), tb::eofErr, 0, 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    PlanFileHeader h{};
    int32_t length = 0;
    EXPECT_EQ(Header(c.bytes, &h, &length), c.result) << c.name;
    // A failed read promises nothing about the header, so its fields are not compared.
    if (c.result != 0) continue;
    EXPECT_EQ(h.byteOrder, c.byteOrder) << c.name;
    EXPECT_EQ(h.version, c.version) << c.name;
    EXPECT_EQ(h.fileType, c.fileType) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    EXPECT_STREQ(h.docName, c.docName) << c.name;
    EXPECT_EQ(h.headerRev, c.revision) << c.name;
  }
}

TEST_F(OldPlan, AMacintoshBlockIsSwappedAndNamedAfterItsTitle) {
  oldplan::Block b;
  // Without the added 100 the real marks a Macintosh file: 4.5 gives version 4500, the same as
  // 104.5 does in a Windows file.
  b.real = 4.5f;
  b.title = "Mac Title";
  b.fileName = "ignored";
  b.bottom = -1;
  b.top = 2;
  b.current = 1;
  std::string bytes = oldplan::HeaderBlock(b);
  // The builder's story words are turned into the other byte order by hand. If the reader did not
  // turn them back, 2 would read as 512 and 1 as 256; -1 has two equal bytes and looks the same
  // either way.
  for (size_t off : {42u, 44u, 46u}) std::swap(bytes[off], bytes[off + 1]);
  PlanFileHeader h{};
  int32_t length = 0;
  ASSERT_EQ(Header(bytes, &h, &length), 0);
  EXPECT_EQ(h.byteOrder, kByteOrderMac);
  EXPECT_EQ(h.version, 4500);
  // The file name in the block is passed over, and the title serves as both name and title.
  EXPECT_STREQ(h.docName, "Mac Title");
  EXPECT_STREQ(h.docTitle, "Mac Title");
  EXPECT_EQ(h.bottomStory, -1);
  EXPECT_EQ(h.topStory, 2);
  EXPECT_EQ(h.currentStory, 1);
}

// ---- The oldest element records ----

TEST_F(OldPlan, NoteTextsAreCutRaisedAndTheirFontMapped) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t lengthByte;
    uint16_t font;
    const char* kept;
    const char* raised;
    uint16_t newFont;
  };
  // A '~' at the end is taken off the text and comes back as a raised "5" in a field of its own.
  // The length byte 40 is larger than the text, and still just the 25 letters are kept. Fonts 1
  // and 7 pass unchanged, while 0xFCCC becomes 0xFE00.
  const Case cases[] = {
      {"a raised five", "12.5~", 5, 1, "12.5", "5", 1},
      {"a length byte of 40", std::string(25, 'a'), 40, 0xFCCC, "aaaaaaaaaaaaaaaaaaaaaaaaa", "", 0xFE00},
      {"a plain text", "Hall", 4, 7, "Hall", "", 7},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rec = Conv(139, oldplan::OldNote(c.text, c.lengthByte, c.font));
    // Comparing as C strings also checks the closing zero, because the record was filled with
    // 0xEE; the same goes for the empty raised text.
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 120), c.kept) << c.name;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 148), c.raised) << c.name;
    EXPECT_EQ(At<uint16_t>(rec, 156), c.newFont) << c.name;
    EXPECT_EQ(rec[0], 1) << c.name;
  }
}

TEST_F(OldPlan, RecordsAreWidenedByTheirTables) {
  // The story is not part of the old record: the conversion takes it from this setting and writes
  // it at byte 20. The setting outlives the test, so it is put back to 0 at the end.
  SetOldReadStory(3);
  std::string wall = oldplan::OldWall(4, -2, 0.25f, 3.0f, 7);
  oldplan::Put16(&wall, 42, -5);
  oldplan::Put16(&wall, 12, 9);
  // The old name fills its 8 bytes with spaces; the new one ends after "Ab".
  std::memcpy(&wall[86], "Ab      ", 8);
  const std::vector<uint8_t> w = Conv(42, wall);
  EXPECT_EQ(At<int32_t>(w, 120), 4);
  // A negative reference keeps its sign when it is widened.
  EXPECT_EQ(At<int32_t>(w, 124), -2);
  EXPECT_EQ(At<int32_t>(w, 128), 9);
  EXPECT_EQ(At<int32_t>(w, 148), 0) << "a word at 42 that is not positive leaves 148 at 0";
  EXPECT_DOUBLE_EQ(At<double>(w, 176), 0.25f);
  EXPECT_DOUBLE_EQ(At<double>(w, 160), 3.0);
  EXPECT_EQ(At<int16_t>(w, 14), 7);
  EXPECT_EQ(At<int16_t>(w, 20), 3) << "the story being read";
  EXPECT_STREQ(reinterpret_cast<const char*>(w.data() + 48), "Ab");
  EXPECT_EQ(At<uint32_t>(w, 8), GetElemTag(kWallType));

  // Byte 80 depends on the section and the flag byte: 0x11 in section 135 gives 3, 0x01 in section
  // 136 gives 6.
  EXPECT_EQ(At<int16_t>(Conv(135, oldplan::OldOpening(0x11, 2)), 80), 3);
  EXPECT_EQ(At<int16_t>(Conv(136, oldplan::OldOpening(0x01, 2)), 80), 6);
  EXPECT_EQ(At<int32_t>(Conv(136, oldplan::OldOpening(0x01, -1)), 84), -1);

  // The arc is given by its centre (1, 1), its beginning (3, 1) and its end (1, 3). The radius is
  // therefore 3 - 1 = 2, the first angle 0 and the second a quarter turn. The angles are computed
  // from the points, hence the small tolerance.
  const std::vector<uint8_t> arc = Conv(131, oldplan::OldArc(1, 1, 3, 1, 1, 3));
  EXPECT_DOUBLE_EQ(At<double>(arc, 112), 2.0);
  EXPECT_DOUBLE_EQ(At<double>(arc, 128), 1.0);
  EXPECT_NEAR(At<double>(arc, 136), 0.0, 1e-12);
  EXPECT_NEAR(At<double>(arc, 144), M_PI / 2, 1e-12);

  std::string circ(32, '\0');
  // Everything but this radius is zero in the old record, so the 1.0 at byte 128 and the 1 at byte
  // 190 are set by the conversion and not copied.
  oldplan::PutReal(&circ, 10, 1.5f);
  const std::vector<uint8_t> c = Conv(141, circ);
  EXPECT_DOUBLE_EQ(At<double>(c, 112), 1.5);
  EXPECT_DOUBLE_EQ(At<double>(c, 128), 1.0);
  EXPECT_EQ(c[190], 1);

  // A real that is no number reads as 0.
  std::string node = oldplan::OldNode(2, 3);
  const float nan = std::nanf("");
  // Only the first coordinate is replaced; the second must still come through as 3.
  std::memcpy(&node[2], &nan, 4);
  const std::vector<uint8_t> n = Conv(36, node);
  EXPECT_EQ(n[0], 1);
  EXPECT_DOUBLE_EQ(At<double>(n, 56), 0.0);
  EXPECT_DOUBLE_EQ(At<double>(n, 64), 3.0);
  // Reached even when a check above fails, since the EXPECT macros do not leave the test.
  SetOldReadStory(0);
}

TEST_F(OldPlan, APolygonSubRecordBecomesTheThirtyTwoByteOne) {
  // The old form has 18 bytes: a 4-byte number, four single bytes, three 2-byte words and a float.
  std::string old(18, '\0');
  oldplan::Put32(&old, 0, 77);
  old[4] = 1;
  // 200 and 255 lie above 127 and show that the bytes are widened without a sign; as signed bytes
  // they would become -56 and -1. The fields also change places: the old byte 6 moves to byte 5,
  // and the old byte 5 becomes the word at byte 6.
  old[5] = static_cast<char>(200);
  old[6] = 2;
  old[7] = static_cast<char>(255);
  oldplan::Put16(&old, 8, 12);
  oldplan::Put16(&old, 10, -3);
  oldplan::Put16(&old, 12, 4);
  oldplan::PutReal(&old, 14, 0.5f);
  // Eight bytes more than the new form needs, to catch writing past its end.
  std::vector<uint8_t> sub(40, 0xEE);
  // The destination comes first here, while ConvOldElemRec takes the source before the
  // destination.
  ConvOldPolyRef(sub.data(), reinterpret_cast<const uint8_t*>(old.data()));
  EXPECT_EQ(At<int32_t>(sub, 0), 77);
  EXPECT_EQ(sub[4], 1);
  EXPECT_EQ(sub[5], 2);
  EXPECT_EQ(At<int16_t>(sub, 6), 200);
  EXPECT_EQ(At<int16_t>(sub, 8), 255);
  EXPECT_EQ(At<int32_t>(sub, 12), 12);
  EXPECT_EQ(At<int32_t>(sub, 16), -3);
  EXPECT_EQ(At<int32_t>(sub, 20), 4);
  EXPECT_DOUBLE_EQ(At<double>(sub, 24), 0.5);
  EXPECT_EQ(sub[32], 0xEE) << "nothing is written past the 32 bytes";
}

// ---- Whole old plans ----

TEST_F(OldPlan, SectionsMakeTheirRecordsAndStepToTheirEnds) {
  struct Case {
    const char* name;
    std::string sects;
    int32_t walls;
    int32_t lines;
  };
  // The walls in the cases refer to nodes 1 and 2, so this section has to supply both.
  const std::string nodes = Sect(36, oldplan::OldNode(0, 0) + oldplan::OldNode(4, 0));
  // A wall record has 94 bytes, so 95 bytes hold one wall and a byte left over, which must not
  // upset the section that follows. The unknown section is stepped over by its length, and the
  // line after it shows that the reader landed in the right place.
  const Case cases[] = {
      {"a wall section of 95 bytes", nodes + Sect(42, oldplan::OldWall(1, 2) + "x"), 1, 0},
      {"an empty wall section", nodes + Sect(42, ""), 0, 0},
      {"two walls", nodes + Sect(42, oldplan::OldWall(1, 2) + oldplan::OldWall(2, 1)), 2, 0},
      {"a section not known", nodes + Sect(777, "abc") + Sect(130, oldplan::OldLine(0, 0, 1, 1)), 0, 1},
  };
  for (const Case& c : cases) {
    PlanFileHeader h{};
    // These files have no story end before the end section, and still they must open.
    ASSERT_EQ(Read("s.pln", oldplan::HeaderBlock(oldplan::Block{}) + c.sects + oldplan::End(), &h), 0) << c.name;
    EXPECT_EQ(Live(kWallType), c.walls) << c.name;
    EXPECT_EQ(Live(kLineType), c.lines) << c.name;
  }
}

TEST_F(OldPlan, AWholeOldPlanOpensSavesAsCurrentAndOpensAgain) {
  // The two kinds of header lead to versions 500 and 4100, but the same elements are expected from
  // both.
  for (bool oldest : {false, true}) {
    PlanFileHeader h{};
    ASSERT_EQ(Read("old.pln", oldplan::SmallOldPlan(oldest), &h), 0) << oldest;
    EXPECT_EQ(h.version, oldest ? 500 : 4100);
    EXPECT_EQ(Live(kWallType), 2);
    EXPECT_EQ(Live(kNodeType), 3);
    EXPECT_EQ(Live(kLineType), 1);
    EXPECT_EQ(GetElemCount(kNoteType, nullptr, false), 1);
    // Taken before saving, because the second read replaces the database these counts describe.
    const std::vector<int32_t> live = LiveAll();

    const int16_t ref = CreateFile("new.pln");
    SetPlanRefNum(ref);
    PlanFileHeader written{};
    const std::string p = PName("new.pln");
    ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
    // The reference number is cleared while the file is still open, so it never names a closed
    // one.
    SetPlanRefNum(0);
    CloseFile(ref);
    // The saved file carries the current version, whatever version the plan was read from.
    EXPECT_EQ(written.version, kPlanFileVersion);
    PlanFileHeader again{};
    ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), &again), 0);
    EXPECT_EQ(again.version, kPlanFileVersion);
    EXPECT_EQ(LiveAll(), live);
  }
}

TEST_F(OldPlan, ADamagedOldPlanLeavesTheOpenPlanAsItWas) {
  ASSERT_EQ(Read("open.pln", oldplan::SmallOldPlan(false)), 0);
  // Must follow the good read; the failing reads below are checked against this value.
  SetUnIdCounter(321);
  const std::vector<int32_t> open = LiveAll();
  const std::string good = oldplan::SmallOldPlan(false);

  std::vector<std::pair<std::string, std::string>> bad;
  // Cut at every byte after the header block.
  for (size_t cut = 512; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  // Each section's length raised beyond what the file holds.
  for (size_t pos = 512; pos + 6 <= good.size();) {
    int32_t length = 0;
    std::memcpy(&length, good.data() + pos + 2, 4);
    std::string raised = good;
    // No section starting at byte 512 or later can hold as many bytes as the whole file. The walk
    // itself keeps using the length stored in the good file.
    oldplan::Put32(&raised, pos + 2, static_cast<int32_t>(good.size()));
    bad.emplace_back("length raised at " + std::to_string(pos), raised);
    pos += 6 + static_cast<size_t>(length);
  }
  // A picture whose length is beyond its section, and library names outside their pool.
  std::string pict(32, '\0');
  // The length 1000 is put behind the 32 bytes, which makes the string longer, and only 8 bytes
  // follow it.
  oldplan::Put32(&pict, 32, 1000);
  pict += std::string(8, '\0');
  bad.emplace_back("a picture beyond its section",
                   oldplan::HeaderBlock(oldplan::Block{}) + Sect(55, pict) + oldplan::End());
  std::string names;
  // The section starts with two sizes, 8 bytes of names and 20 bytes of index, and both parts are
  // really there, so only the entry's offset is wrong.
  oldplan::Put32(&names, 0, 8);
  oldplan::Put32(&names, 4, 20);
  names += std::string(8, '\0');
  std::string entry(20, '\0');
  // Offset 6 is still inside the 8-byte pool, but the 4-byte number that starts a name record
  // would end at byte 10.
  oldplan::Put32(&entry, 0, 6);
  names += entry;
  bad.emplace_back("a name record outside the pool",
                   oldplan::HeaderBlock(oldplan::Block{}) + Sect(109, names) + oldplan::End());
  std::string counts;
  // The pool claims 1000 bytes, while the section ends right after the two sizes.
  oldplan::Put32(&counts, 0, 1000);
  oldplan::Put32(&counts, 4, 0);
  bad.emplace_back("a name pool beyond the section",
                   oldplan::HeaderBlock(oldplan::Block{}) + Sect(109, counts) + oldplan::End());

  // The plan opened at the start stays open through the whole loop, so each failed read is
  // measured against the same counts.
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read("bad.pln", bytes), 0) << name;
    EXPECT_EQ(LiveAll(), open) << name;
    EXPECT_EQ(GetUnIdCounter(), 321) << name;
  }
}

TEST_F(OldPlan, TheOldLibraryNameListBecomesThePlansList) {
  std::string pool;
  // A name record is a 4-byte number, a length byte and the letters, here 4 + 1 + 4 = 9 bytes. The
  // single 20-byte index entry is zero and so points to the start of the pool.
  oldplan::Put32(&pool, 0, 0);
  pool += '\4';
  pool += "Door";
  std::string body;
  oldplan::Put32(&body, 0, static_cast<int32_t>(pool.size()));
  oldplan::Put32(&body, 4, 20);
  body += pool + std::string(20, '\0');
  ASSERT_EQ(Read("n.pln", oldplan::HeaderBlock(oldplan::Block{}) + Sect(109, body) + oldplan::End()), 0);
  tb::Handle names = nullptr, index = nullptr;
  GetPlanLibPartList(&names, &index);
  ASSERT_NE(names, nullptr);
  ASSERT_NE(index, nullptr);
  // The 20-byte index entry has become a 4-byte one. The name still starts at byte 5, after the
  // number and the length byte.
  EXPECT_EQ(tb::GetHandleSize(index), 4);
  EXPECT_EQ(std::string(*names + 5, 4), "Door");
}

TEST_F(OldPlan, ATwoStoryPlanBelow4176GetsWholeTableReferences) {
  oldplan::Block b;
  // Stories 0 and 1. The block keeps its default real of 104.1, which makes the version 4100 and
  // so below 4176.
  b.top = 1;
  b.libDirId = 2;
  const std::string file =
      oldplan::HeaderBlock(b) + Sect(36, oldplan::OldNode(0, 0) + oldplan::OldNode(5, 0, 2) + oldplan::OldNode(5, 4)) +
      Sect(42, oldplan::OldWall(1, 2) + oldplan::OldWall(2, 3)) + oldplan::StoryEnd() +
      Sect(36, oldplan::OldNode(0, 0) + oldplan::OldNode(0, 3)) + Sect(42, oldplan::OldWall(1, 2)) +
      oldplan::StoryEnd() + oldplan::End();
  PlanFileHeader h{};
  ASSERT_EQ(Read("two.pln", file, &h), 0);
  // Two walls of the first story and one of the second, which comes last because the stories are
  // read in file order.
  ASSERT_EQ(GetElemCount(kWallType, nullptr, false), 3);
  int32_t beg = 0, end = 0;
  std::memcpy(&beg, reinterpret_cast<const char*>(GetElemRec(kWallType, 3)) + 120, 4);
  std::memcpy(&end, reinterpret_cast<const char*>(GetElemRec(kWallType, 3)) + 124, 4);
  // In the file this wall names nodes 1 and 2 of its own story. The first story has put three
  // nodes into the table before them, so the references become 4 and 5.
  EXPECT_EQ(beg, 3 + 1);
  EXPECT_EQ(end, 3 + 2);
  EXPECT_EQ(GetElemRec(kWallType, 3)->story, 1);
  EXPECT_EQ(Live(kWallType), 3);
  EXPECT_EQ(CurStoryInfo().last, 1);
}

}  // namespace
}  // namespace old_plan_test
