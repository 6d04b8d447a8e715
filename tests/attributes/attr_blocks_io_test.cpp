/*
 * Checks how attribute blocks leave and enter the store by three ways: plan sections, resources
 * and the clipboard. Most tests build native records with Rec, put them in the store with Install,
 * write them out, empty the kind and read them back, since a read into a kind that still has a
 * block is refused with kAttrHasBlock. Results are mostly compared as raw bytes. Sections go to a
 * file or, under file number 0, to a memory handle between the Begin and End calls. The store, the
 * clipboard and the current resource file are shared state, so the fixture resets or restores them
 * around each test.
 */
#include "attributes/attr_blocks_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/code_pages.h"
#include "base/memory_blocks.h"
#include "database/plan_stream.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "support/attr_store_reset.h"

namespace attr_blocks_io_test {

namespace {

std::string BytesOf(tb::Handle h) {
  // A null handle and a handle without data both give an empty string. A test that must tell a
  // missing block from an empty one asks GetAttrBlockHdl or the record count instead.
  return h != nullptr && *h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "";
}

std::string BlockBytes(AttrKind kind) { return BytesOf(GetAttrBlockHdl(kind)); }

tb::Handle HandleOf(const std::string& bytes) {
  // The new handle passes to whoever takes it: AddResource makes it part of the resource file, and
  // the fixture disposes of the one kept in mem_.
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

template <typename T>
T At(const std::string& s, size_t off) {
  T v{};
  // Copied rather than read through a cast pointer, because section fields are not aligned: the
  // four-byte tag sits at offset 10.
  std::memcpy(&v, s.data() + off, sizeof v);
  return v;
}

template <typename T>
void Put(std::string* s, size_t off, T v) {
  std::memcpy(s->data() + off, &v, sizeof v);
}

void PutBE16(std::string* s, size_t off, uint16_t v) {
  (*s)[off] = static_cast<char>(v >> 8);
  (*s)[off + 1] = static_cast<char>(v & 0xFF);
}
void PutBE32(std::string* s, size_t off, uint32_t v) {
  // The shifts run 24, 16, 8, 0, so the highest byte comes first whatever the byte order of the
  // machine.
  for (int i = 0; i < 4; ++i) (*s)[off + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// A native record of the kind: head with name and index, body bytes after it.
std::string Rec(AttrKind kind, const char* name, int16_t index, int32_t length = 0) {
  // A length of 0 stands for the kind's fixed length. The fill record below passes its own, 80.
  if (length == 0) length = AttrFixedLength(kind);
  std::string r(static_cast<size_t>(length), '\0');
  Put<int32_t>(&r, 0, length);
  std::memcpy(r.data() + 4, name, std::strlen(name));
  Put<int16_t>(&r, offsetof(AttrRecHeader, index), index);
  // These versions count as up to date, so reading a record back leaves it alone. Tests of the
  // upgrade set an older version themselves.
  Put<int16_t>(&r, offsetof(AttrRecHeader, version), kind == kAttrDimStandard ? 3 : 2);
  // Each body byte depends on its position, so shifted or lost bytes show in a comparison. Byte 60
  // gets 420, which is stored as 164.
  for (size_t i = kAttrHeadSize; i < r.size(); ++i) r[i] = static_cast<char>(i * 7);
  // Summed last, over the finished record. A test that changes a field and still needs a valid
  // record has to sum it again.
  Put<uint16_t>(&r, offsetof(AttrRecHeader, checkSum), CalcAttrChecksum(r.data()));
  return r;
}

void Install(AttrKind kind, const std::string& bytes) {
  tb::Handle h = HandleOf(bytes);
  // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on with
  // the kind not installed.
  ASSERT_EQ(InstallAttrBlock(kind, static_cast<int32_t>(bytes.size()), &h), 0);
}

struct PName {
  tb::Str255 s;
  explicit PName(const char* c) { tb::CopyCStringToPascal(c, s); }
  // The temporary lives until the end of the full call expression, so the pointer is valid for the
  // called function but must not be kept after it.
  operator tb::StringPtr() { return s; }
};

class AttrBlocksIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAttrStore();
    DisposeAttrBlocks(kAttrKindCount);
    tb::ZeroScrap();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/mxattrioXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    // Remembered so that tests can check that the calls leave the current resource file as they
    // found it.
    cur_ = tb::CurResFile();
  }
  void TearDown() override {
    // A failed ASSERT can leave the memory stream open on mem_, so both streams are ended before
    // the handle is disposed of.
    EndPlanMemWrite();
    EndPlanMemRead();
    if (mem_ != nullptr) tb::DisposeHandle(mem_);
    // Files are closed before the folder that holds them is removed at the end.
    for (int16_t ref : resFiles_) tb::CloseResFile(ref);
    for (int16_t ref : dataFiles_) tb::FSClose(ref);
    tb::UseResFile(cur_);
    tb::ZeroScrap();
    tb::SetMemoryCeiling(0);
    ResetAttrStore();
    emu::RemoveHostTree(root_);
  }

  int16_t MakeResFile(const char* name) {
    tb::HCreateResFile(vol_, dir_, PName(name));
    EXPECT_EQ(tb::ResError(), tb::noErr);
    const int16_t ref = tb::HOpenResFile(vol_, dir_, PName(name), tb::fsRdWrPerm);
    EXPECT_GT(ref, 0);
    resFiles_.push_back(ref);
    // Opening made it current; the calls under test must find it by number.
    tb::UseResFile(cur_);
    return ref;
  }
  void AddRes(int16_t file, uint32_t type, int16_t id, const std::string& bytes, const char* name = "") {
    const int16_t saved = tb::CurResFile();
    // AddResource adds to the current file, so the file is made current for the call and the
    // former one put back afterwards.
    tb::UseResFile(file);
    tb::AddResource(HandleOf(bytes), type, id, PName(name));
    EXPECT_EQ(tb::ResError(), tb::noErr);
    tb::UpdateResFile(file);
    tb::UseResFile(saved);
  }
  // The bytes of a resource of file, or "<none>".
  std::string ResBytes(int16_t file, uint32_t type, int16_t id) {
    const int16_t saved = tb::CurResFile();
    tb::UseResFile(file);
    // Get1Resource searches the current file alone. GetResource would go on to other open files
    // and could find the program's own PEN2 128.
    tb::Handle h = tb::Get1Resource(type, id);
    tb::UseResFile(saved);
    return h != nullptr ? BytesOf(h) : "<none>";
  }

  // Sections written through the memory writer.
  void StartMemWrite() {
    // The handle starts empty and grows as sections are written. Until StopMemWrite, writes to
    // file number 0 land in it.
    mem_ = tb::NewHandle(0);
    BeginPlanMemWrite(mem_);
  }
  std::string StopMemWrite() {
    EndPlanMemWrite();
    return BytesOf(mem_);
  }
  // Reads the head of a section from bytes and its body with ReadAttrSection.
  int16_t ReadSection(const std::string& bytes, AttrKind kind, int16_t revision, bool swap, int32_t* bad,
                      int16_t* id = nullptr) {
    if (mem_ != nullptr) tb::DisposeHandle(mem_);
    // The old handle goes first, then the bytes are copied to a new one, so the same string can be
    // read many times.
    mem_ = HandleOf(bytes);
    BeginPlanMemRead(mem_);
    int16_t sectionId = 0;
    int32_t length = 0;
    // The count is passed by address and may come back changed, so it is set again before each
    // read.
    int32_t n = 2;
    EXPECT_EQ(StreamRead(0, &n, &sectionId), 0);
    n = 4;
    EXPECT_EQ(StreamRead(0, &n, &length), 0);
    if (id != nullptr) *id = sectionId;
    // The stream now stands behind the two-byte id and four-byte length, at the 80-byte section
    // header, which is where ReadAttrSection takes over.
    const int16_t err = ReadAttrSection(0, kind, length, revision, swap, bad);
    EndPlanMemRead();
    return err;
  }

  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t cur_ = 0;
  tb::Handle mem_ = nullptr;
  std::vector<int16_t> resFiles_;
  std::vector<int16_t> dataFiles_;
};

// ---- sections ----

TEST_F(AttrBlocksIo, SectionRoundTripKeepsRecordsByteForByte) {
  // Indexes 1 and 3 leave a gap, so the round trip also shows that records are not renumbered.
  const std::string pens = Rec(kAttrPen, "Thin", 1) + Rec(kAttrPen, "Thick", 3);
  Install(kAttrPen, pens);
  StartMemWrite();
  ASSERT_EQ(WriteAttrSection(0, 128, kAttrPen, AttrSectionId(kAttrPen)), 0);
  const std::string sect = StopMemWrite();

  // Six bytes of id and length, 80 of section header, then two pens of 64 bytes: 214 in all.
  ASSERT_EQ(sect.size(), 6u + 80u + pens.size());
  EXPECT_EQ(At<int16_t>(sect, 0), 436);
  // The length counts the header and the records but not the six bytes before them: 80 + 128 =
  // 208.
  EXPECT_EQ(At<int32_t>(sect, 2), static_cast<int32_t>(80 + pens.size()));
  EXPECT_EQ(At<int16_t>(sect, 6), 128);
  EXPECT_EQ(At<int16_t>(sect, 8), 0);
  EXPECT_EQ(At<uint32_t>(sect, 10), tb::FourCC("PEN2"));
  // The name is a C string that starts at offset 14 of the section, and the number in it is the id
  // passed to WriteAttrSection.
  EXPECT_STREQ(sect.c_str() + 14, "Attribute block #128");
  EXPECT_NE(At<uint32_t>(sect, 78), 0u);
  EXPECT_EQ(At<int32_t>(sect, 82), 0);
  EXPECT_EQ(sect.substr(86), pens);

  ASSERT_EQ(DisposeAttrBlock(kAttrPen), 0);
  int32_t bad = 0;
  int16_t id = 0;
  ASSERT_EQ(ReadSection(sect, kAttrPen, 27, false, &bad, &id), 0);
  EXPECT_EQ(id, 436);
  EXPECT_EQ(BlockBytes(kAttrPen), pens);
  EXPECT_EQ(bad, 0);
}

TEST_F(AttrBlocksIo, SectionRoundTripThroughAFile) {
  const std::string cities = Rec(kAttrCity, "Oslo", 2);
  Install(kAttrCity, cities);
  ASSERT_EQ(tb::HCreate(vol_, dir_, PName("plan"), 0, 0), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, PName("plan"), tb::fsRdWrPerm, &ref), tb::noErr);
  dataFiles_.push_back(ref);
  ASSERT_EQ(WriteAttrSection(ref, 128, kAttrCity, AttrSectionId(kAttrCity)), 0);
  ASSERT_EQ(DisposeAttrBlock(kAttrCity), 0);

  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, 0), tb::noErr);
  int16_t id = 0;
  int32_t length = 0;
  int32_t n = 2;
  ASSERT_EQ(StreamRead(ref, &n, &id), 0);
  n = 4;
  ASSERT_EQ(StreamRead(ref, &n, &length), 0);
  EXPECT_EQ(id, 439);
  int32_t bad = 0;
  ASSERT_EQ(ReadAttrSection(ref, kAttrCity, length, 27, false, &bad), 0);
  EXPECT_EQ(BlockBytes(kAttrCity), cities);
  // Reading on past the end of the file is refused as a short section, not sized from the length.
  ASSERT_EQ(DisposeAttrBlock(kAttrCity), 0);
  // Offset 6 skips the id and length, as ReadAttrSection expects. Asking for one byte more than
  // the file holds must fail and install nothing.
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, 6), tb::noErr);
  EXPECT_EQ(ReadAttrSection(ref, kAttrCity, length + 1, 27, false, &bad), tb::eofErr);
  EXPECT_EQ(GetAttrBlockHdl(kAttrCity), nullptr);
}

TEST_F(AttrBlocksIo, SectionOfHeaderOnlyInstallsAnEmptyBlock) {
  // A block without records differs from no block at all: it can be written, and asking for its
  // highest index succeeds with 0.
  tb::Handle empty = NewHdl(0);
  ASSERT_EQ(InstallAttrBlock(kAttrMaterial, 0, &empty), 0);
  StartMemWrite();
  ASSERT_EQ(WriteAttrSection(0, 128, kAttrMaterial, 438), 0);
  const std::string sect = StopMemWrite();
  EXPECT_EQ(At<int32_t>(sect, 2), 80);
  ASSERT_EQ(DisposeAttrBlock(kAttrMaterial), 0);
  int32_t bad = 0;
  ASSERT_EQ(ReadSection(sect, kAttrMaterial, 27, false, &bad), 0);
  // Starts at -1 so that the 0 checked below must come from the call.
  int16_t max = -1;
  ASSERT_EQ(GetAttrMaxInd(kAttrMaterial, &max), 0);
  EXPECT_EQ(max, 0);
}

TEST_F(AttrBlocksIo, OlderPlansGetFreshModificationTimes) {
  std::string rec = Rec(kAttrPen, "Old", 1);
  Put<uint32_t>(&rec, offsetof(AttrRecHeader, modTime), 12345);
  // The time belongs to the record's summed bytes, so the sum is made again after it is set.
  Put<uint16_t>(&rec, offsetof(AttrRecHeader, checkSum), CalcAttrChecksum(rec.data()));
  Install(kAttrPen, rec);
  StartMemWrite();
  ASSERT_EQ(WriteAttrSection(0, 128, kAttrPen, 436), 0);
  const std::string sect = StopMemWrite();
  uint32_t now = 0;
  // Taken before the section is read, so a fresh time can be equal or later but not earlier.
  tb::GetDateTime(&now);

  struct Case {
    int16_t revision;
    bool fresh;
  };
  // 26 and 27 lie on either side of the border: the first replaces the stored time, the second
  // keeps 12345.
  for (const Case& c : {Case{26, true}, Case{27, false}}) {
    SCOPED_TRACE(c.revision);
    ASSERT_EQ(DisposeAttrBlock(kAttrPen), 0);
    int32_t bad = 0;
    ASSERT_EQ(ReadSection(sect, kAttrPen, c.revision, false, &bad), 0);
    const char* got = GetAttrRec(kAttrPen, 1);
    ASSERT_NE(got, nullptr);
    uint32_t t = 0;
    std::memcpy(&t, got + offsetof(AttrRecHeader, modTime), 4);
    if (c.fresh)
      EXPECT_GE(t, now);
    else
      EXPECT_EQ(t, 12345u);
    // Replacing the time changes the record, so the reader has to renew the checksum as well.
    EXPECT_TRUE(CheckAttrChecksum(got));
  }
}

TEST_F(AttrBlocksIo, OldDimensionStandardsGetTheSmallUnitsSwitch) {
  std::string rec = Rec(kAttrDimStandard, "Std", 1);
  for (int e = 0; e < kDimStdEntries; ++e) {
    const size_t at = offsetof(DimStdRec, entries) + static_cast<size_t>(e) * sizeof(DimStdEntry);
    Put<int16_t>(&rec, at, static_cast<int16_t>(e == 0 || e == 7 ? 6 : e == 1 ? 3 : e == 2 ? 5 : 7));
    // 99 is a marker that none of the expected upgrades writes, so finding it again means the byte
    // was left alone.
    rec[at + offsetof(DimStdEntry, showSmall5)] = 99;
  }
  // Rec makes dimension standards with version 3, so the older version is set by hand before the
  // new sum.
  Put<int16_t>(&rec, offsetof(AttrRecHeader, version), 2);
  Put<uint16_t>(&rec, offsetof(AttrRecHeader, checkSum), CalcAttrChecksum(rec.data()));
  Install(kAttrDimStandard, rec);
  StartMemWrite();
  ASSERT_EQ(WriteAttrSection(0, 128, kAttrDimStandard, 441), 0);
  const std::string sect = StopMemWrite();

  // Revision 16 upgrades the record to version 3 and revision 17 leaves it alone. In the upgrade
  // norm 7 gets 10, norm 5 gets 0 and norm 3 keeps its byte. Position counts too: entries 0 and 7
  // both have norm 6, but get 10 and 0.
  struct Case {
    int16_t revision;
    int version;
    int small[8];
  };
  // Entry norms: 6, 3, 5, 7, 7, 7, 7, 6.
  const Case cases[] = {
      {16, 3, {10, 99, 0, 10, 10, 10, 10, 0}},
      {17, 2, {99, 99, 99, 99, 99, 99, 99, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    ASSERT_EQ(DisposeAttrBlock(kAttrDimStandard), 0);
    int32_t bad = 0;
    ASSERT_EQ(ReadSection(sect, kAttrDimStandard, c.revision, false, &bad), 0);
    const std::string got = BlockBytes(kAttrDimStandard);
    EXPECT_EQ(At<int16_t>(got, offsetof(AttrRecHeader, version)), c.version);
    for (int e = 0; e < kDimStdEntries; ++e) {
      const size_t at = offsetof(DimStdRec, entries) + static_cast<size_t>(e) * sizeof(DimStdEntry);
      EXPECT_EQ(static_cast<unsigned char>(got[at + offsetof(DimStdEntry, showSmall5)]), c.small[e]) << e;
    }
    EXPECT_TRUE(CheckAttrChecksum(got.data()));
  }

  // From a resource the switch is always cleared.
  ASSERT_EQ(DisposeAttrBlock(kAttrDimStandard), 0);
  Install(kAttrDimStandard, rec);
  // Entry 0 has norm 6 and got 10 from the revision 16 section. With true it gets 0 instead.
  UpgradeDimStandards(true);
  const std::string got = BlockBytes(kAttrDimStandard);
  const size_t first = offsetof(DimStdRec, entries) + offsetof(DimStdEntry, showSmall5);
  EXPECT_EQ(got[first], 0);
}

// A city record as written in the other byte order.
std::string SwappedCity(const char* name, int16_t index, uint32_t unixTime, int16_t lat, bool goodSum) {
  std::string r(56, '\0');
  PutBE32(&r, 0, 56);
  std::memcpy(r.data() + 4, name, std::strlen(name));
  PutBE16(&r, offsetof(AttrRecHeader, index), static_cast<uint16_t>(index));
  // The file counts seconds from 1904 and the native record from 1970. The two starts lie
  // 2082844800 seconds apart, so the reader has to subtract that number.
  PutBE32(&r, offsetof(AttrRecHeader, modTime), unixTime + 2082844800u);
  PutBE16(&r, offsetof(AttrRecHeader, version), 2);
  PutBE16(&r, offsetof(CityRec, latitude), static_cast<uint16_t>(lat));
  // The sum is taken over the bytes in their swapped order once the other fields are set. 0x1234
  // stands in as a wrong sum for the record that must be counted as bad.
  const uint16_t sum = goodSum ? CalcSwappedChecksum(r.data()) : 0x1234;
  PutBE16(&r, offsetof(AttrRecHeader, checkSum), sum);
  return r;
}

std::string SwappedSection(int16_t id, uint32_t tag, const std::string& records) {
  std::string s(86, '\0');
  // The id and length stay in native order, because ReadSection reads them before ReadAttrSection
  // does any swapping. The header and the records behind them are in the other order.
  Put<int16_t>(&s, 0, id);
  Put<int32_t>(&s, 2, static_cast<int32_t>(80 + records.size()));
  PutBE16(&s, 6, 128);
  PutBE32(&s, 10, tag);
  std::strcpy(s.data() + 14, "Attribute block #128");
  return s + records;
}

TEST_F(AttrBlocksIo, OtherByteOrderIsSwappedAndBadChecksumsCounted) {
  // The file is in the system's own character set.
  CharTable* table = const_cast<CharTable*>(GetCurrentCharTable());
  // The character table is global, so a copy is kept and put back at the end of the test.
  const CharTable saved = *table;
  BuildCharTable(GetSystemScript(), GetSysPlatform(), table);
  const std::string recs = SwappedCity("Rome", 1, 1000000, 42, true) + SwappedCity("Bern", 2, 2000000, -7, false);
  // Starts at 5 to show that the reader adds to the count and does not set it: one bad record
  // makes 6.
  int32_t bad = 5;
  ASSERT_EQ(ReadSection(SwappedSection(439, tb::FourCC("CIT2"), recs), kAttrCity, 27, true, &bad), 0);
  EXPECT_EQ(bad, 6);
  const char* rome = GetAttrRec(kAttrCity, 1);
  const char* bern = GetAttrRec(kAttrCity, 2);
  ASSERT_NE(rome, nullptr);
  ASSERT_NE(bern, nullptr);
  EXPECT_STREQ(rome + 4, "Rome");
  EXPECT_EQ(At<int16_t>(std::string(bern, 56), offsetof(CityRec, latitude)), -7);
  EXPECT_EQ(At<uint32_t>(std::string(rome, 56), offsetof(AttrRecHeader, modTime)), 1000000u);
  // Bern came in with the wrong sum. It is counted but still kept, and it gets a valid checksum
  // after the swap.
  EXPECT_TRUE(CheckAttrChecksum(bern));
  *table = saved;
}

TEST_F(AttrBlocksIo, FailedSwapEmptiesCitiesButRefusesPens) {
  std::string broken = SwappedCity("Rome", 1, 1, 1, true);
  PutBE32(&broken, 0, 40);  // a record shorter than its head
  int32_t bad = 0;
  // For cities a failed swap is reported as success and leaves an installed block with no records,
  // so the caller sees the loss only in the count.
  ASSERT_EQ(ReadSection(SwappedSection(439, tb::FourCC("CIT2"), broken), kAttrCity, 27, true, &bad), 0);
  int16_t count = -1;
  ASSERT_EQ(GetAttrCount(kAttrCity, &count), 0);
  EXPECT_EQ(count, 0);

  // The first record's length reads as 0 here. For pens the error is returned and the kind stays
  // without a block.
  EXPECT_NE(ReadSection(SwappedSection(436, tb::FourCC("CIT2"), std::string(64, '\0')), kAttrPen, 27, true, &bad), 0);
  EXPECT_EQ(GetAttrBlockHdl(kAttrPen), nullptr);
}

TEST_F(AttrBlocksIo, DamagedSectionsAreRefusedAndLeaveTheStore) {
  const std::string pen = Rec(kAttrPen, "P", 1);
  std::string longPen = pen;
  Put<int32_t>(&longPen, 0, 5000);
  std::string shortPen = pen;
  Put<int32_t>(&shortPen, 0, 20);
  std::string samePen = pen + pen;

  // The length is passed apart from the body so that the two can disagree, as they do in the cases
  // below.
  auto section = [](int32_t length, const std::string& body) {
    std::string s(6, '\0');
    Put<int16_t>(&s, 0, 436);
    Put<int32_t>(&s, 2, length);
    return s + std::string(80, '\0') + body;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int16_t err;
  };
  // Two lengths are checked: that of the section against the data (145 bytes asked for where 144
  // follow gives eofErr) and that of each record against its block (5000 in a block of 64 gives
  // kAttrBadLength). The pens with one index are each valid alone and fail only together.
  const Case cases[] = {
      {"shorter than its header", section(40, ""), kAttrBadLength},
      {"negative length", section(-5, ""), kAttrBadLength},
      {"longer than the data", section(80 + 64 + 1, pen), tb::eofErr},
      {"huge length", section(0x7FFFFFF0, pen), tb::eofErr},
      {"record running past the block", section(80 + 64, longPen), kAttrBadLength},
      {"record shorter than its head", section(80 + 64, shortPen), kAttrBadLength},
      {"two records of one index", section(80 + 128, samePen), kAttrDupIndex},
      {"wrong fixed length", section(80 + 60, pen.substr(0, 60)), kAttrBadLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t bad = 0;
    EXPECT_EQ(ReadSection(c.bytes, kAttrPen, 27, false, &bad), c.err);
    EXPECT_EQ(GetAttrBlockHdl(kAttrPen), nullptr);
  }

  int32_t bad = 0;
  EXPECT_EQ(ReadSection(section(80 + 64, pen), 11, 27, false, &bad), kAttrBadKind);
  Install(kAttrPen, pen);
  EXPECT_EQ(ReadSection(section(80 + 64, Rec(kAttrPen, "Q", 1)), kAttrPen, 27, false, &bad), kAttrHasBlock);
  // The refused section held a valid pen "Q", so the old block must have survived untouched.
  EXPECT_EQ(BlockBytes(kAttrPen), pen);
}

// ---- resources ----

TEST_F(AttrBlocksIo, ResourceRoundTripKeepsNameAndAttributesOfTheOldOne) {
  const int16_t file = MakeResFile("prefs");
  const std::string pens = Rec(kAttrPen, "A", 1) + Rec(kAttrPen, "B", 2);
  Install(kAttrPen, pens);
  ASSERT_EQ(WriteAttrRes(kAttrPen, file, 128, true), 0);
  EXPECT_EQ(tb::CurResFile(), cur_);
  ASSERT_EQ(ResBytes(file, tb::FourCC("PEN2"), 128), pens);
  tb::UseResFile(file);
  tb::Handle h = tb::Get1Resource(tb::FourCC("PEN2"), 128);
  ASSERT_NE(h, nullptr);
  tb::Str255 name;
  int16_t id = 0;
  tb::ResType type = 0;
  tb::GetResInfo(h, &id, &type, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Attribute block #128");
  // resChanged is masked out because it tells only whether a change still waits to be written to
  // disk.
  EXPECT_EQ(tb::GetResAttrs(h) & ~tb::resChanged, tb::resPurgeable);
  // A new name and cleared attributes differ from what WriteAttrRes gives a new resource, so the
  // second write shows whether it replaces only the data.
  tb::SetResInfo(h, 128, PName("Mine"));
  tb::SetResAttrs(h, 0);
  tb::UseResFile(cur_);

  const std::string more = pens + Rec(kAttrPen, "C", 3);
  // The old pens have to go first, since a kind that has a block takes no other.
  ASSERT_EQ(DisposeAttrBlock(kAttrPen), 0);
  Install(kAttrPen, more);
  ASSERT_EQ(WriteAttrRes(kAttrPen, file, 128, false), 0);
  EXPECT_EQ(ResBytes(file, tb::FourCC("PEN2"), 128), more);
  tb::UseResFile(file);
  h = tb::Get1Resource(tb::FourCC("PEN2"), 128);
  tb::GetResInfo(h, &id, &type, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Mine");
  EXPECT_EQ(tb::GetResAttrs(h) & ~tb::resChanged, 0);
  tb::UseResFile(cur_);

  ASSERT_EQ(DisposeAttrBlock(kAttrPen), 0);
  ASSERT_EQ(ReadAttrRes(kAttrPen, file, 128), 0);
  EXPECT_EQ(BlockBytes(kAttrPen), more);
  EXPECT_EQ(tb::CurResFile(), cur_);
  EXPECT_EQ(ReadAttrRes(kAttrPen, file, 128), kAttrHasBlock);
}

TEST_F(AttrBlocksIo, WritingIntoTheProgramsOwnResourcesIsRefused) {
  Install(kAttrPen, Rec(kAttrPen, "A", 1));
  const int16_t own = tb::LMGetCurApRefNum();
  ASSERT_GT(own, 0);
  // The program's own default pens stay as they are (the single pen "A" is never written there).
  const std::string before = ResBytes(own, tb::FourCC("PEN2"), 128);
  EXPECT_EQ(WriteAttrRes(kAttrPen, own, 128, true), kAttrProtected);
  EXPECT_EQ(WriteAttrResources(own, 128, false, true), kAttrProtected);
  const std::string after = ResBytes(own, tb::FourCC("PEN2"), 128);
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the whole binary
  // content.
  EXPECT_TRUE(after == before) << after.size() << " bytes, " << before.size() << " before";
  EXPECT_TRUE(after != Rec(kAttrPen, "A", 1));
  EXPECT_EQ(WriteAttrRes(kAttrCity, MakeResFile("x"), 128, false), kAttrNoBlock);
  // Kind 0 is refused: it is not a kind the store knows.
  EXPECT_EQ(WriteAttrRes(0, MakeResFile("y"), 128, false), kAttrBadKind);
}

TEST_F(AttrBlocksIo, ReadAttrResourcesPicksImperialIdsAndPassesOverMissingKinds) {
  const int16_t file = MakeResFile("defaults");
  const std::string layers = Rec(kAttrLayer, "Walls", 1);
  const std::string metricPens = Rec(kAttrPen, "Metric", 1);
  const std::string imperialPens = Rec(kAttrPen, "Imperial", 1);
  const std::string materials = Rec(kAttrMaterial, "Brick", 1);
  AddRes(file, tb::FourCC("LAY2"), 128, layers);
  AddRes(file, tb::FourCC("PEN2"), 128, metricPens);
  AddRes(file, tb::FourCC("PEN2"), 129, imperialPens);
  AddRes(file, tb::FourCC("MAT2"), 128, materials);
  // A trap: materials keep to the base id even for imperial units, so this record must not be
  // loaded.
  AddRes(file, tb::FourCC("MAT2"), 129, Rec(kAttrMaterial, "Wrong", 1));

  // With base id 128 and imperial units the pens come from 129, while layers and materials stay at
  // 128. Kinds without a resource are passed over without an error.
  ASSERT_EQ(ReadAttrResources(file, 128, kAttrKindCount, true), 0);
  EXPECT_EQ(tb::CurResFile(), cur_);
  EXPECT_EQ(BlockBytes(kAttrLayer), layers);
  EXPECT_EQ(BlockBytes(kAttrPen), imperialPens);
  EXPECT_EQ(BlockBytes(kAttrMaterial), materials);
  EXPECT_EQ(GetAttrBlockHdl(kAttrFill), nullptr);
  EXPECT_EQ(GetAttrBlockHdl(kAttrRoomCat), nullptr);

  // Blocks from the first call are still in the store, so reading again is refused until they are
  // disposed of.
  EXPECT_EQ(ReadAttrResources(file, 128, kAttrKindCount, false), kAttrHasBlock);
  DisposeAttrBlocks(kAttrKindCount);
  // The third argument is the last kind to read. Stopping at the pens leaves the materials unread
  // although the file has them.
  ASSERT_EQ(ReadAttrResources(file, 128, kAttrPen, false), 0);
  EXPECT_EQ(BlockBytes(kAttrPen), metricPens);
  EXPECT_EQ(GetAttrBlockHdl(kAttrMaterial), nullptr);
}

TEST_F(AttrBlocksIo, DamagedResourceIsRefusedAndEndsTheLoop) {
  const int16_t file = MakeResFile("bad");
  std::string pen = Rec(kAttrPen, "P", 1);
  Put<int32_t>(&pen, 0, 1000);
  AddRes(file, tb::FourCC("LAY2"), 128, Rec(kAttrLayer, "L", 1));
  AddRes(file, tb::FourCC("PEN2"), 128, pen);
  AddRes(file, tb::FourCC("MAT2"), 128, Rec(kAttrMaterial, "M", 1));
  // Materials come after pens in the loop, so the damaged pens keep them from being read although
  // their own resource is valid.
  EXPECT_EQ(ReadAttrResources(file, 128, kAttrKindCount, false), kAttrBadLength);
  EXPECT_EQ(tb::CurResFile(), cur_);
  EXPECT_EQ(GetAttrBlockHdl(kAttrPen), nullptr);
  EXPECT_EQ(GetAttrBlockHdl(kAttrMaterial), nullptr);
  // What the resource file holds is not touched by a failed read.
  EXPECT_EQ(ResBytes(file, tb::FourCC("PEN2"), 128), pen);
}

TEST_F(AttrBlocksIo, WriteAttrResourcesWritesTheMainLayersWhileTheAlternativeIsInUse) {
  const int16_t file = MakeResFile("prefs");
  AddRes(file, tb::FourCC("LAY2"), 130, Rec(kAttrLayer, "Alt", 1));
  const std::string mainLayers = Rec(kAttrLayer, "Main", 1) + Rec(kAttrLayer, "Main2", 2);
  const std::string fills = Rec(kAttrFill, "Fill", 1, 80);
  Install(kAttrLayer, mainLayers);
  Install(kAttrFill, fills);
  EXPECT_EQ(LoadAltLayerSet(file, 130), 0);
  // Loading only puts the alternative set by. The plan's own layers stay current until
  // UseAltLayerSet.
  EXPECT_EQ(BlockBytes(kAttrLayer), mainLayers);
  ASSERT_EQ(UseAltLayerSet(), 0);
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Alt");

  // With base id 200 and imperial units the fills go to 201 and the layers to 200. The layers
  // written are the main ones, and the alternative is still current afterwards.
  ASSERT_EQ(WriteAttrResources(file, 200, true, true), 0);
  EXPECT_TRUE(AltLayerSetInstalled());
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Alt");
  EXPECT_EQ(ResBytes(file, tb::FourCC("LAY2"), 200), mainLayers);
  EXPECT_EQ(ResBytes(file, tb::FourCC("FIL2"), 201), fills);
  EXPECT_EQ(ResBytes(file, tb::FourCC("PEN2"), 200), "<none>");
  UseMainLayerSet();
}

TEST_F(AttrBlocksIo, SwappingSavedLayersWhileTheAlternativeIsInUseLeavesItsHandlesAlone) {
  const int16_t file = MakeResFile("prefs");
  AddRes(file, tb::FourCC("LAY2"), 130, Rec(kAttrLayer, "Alt", 1));
  Install(kAttrLayer, Rec(kAttrLayer, "Main", 1));
  ASSERT_EQ(SaveAttrBlock(kAttrLayer), 0);  // another plan's layers, as a merge pushes them
  EXPECT_EQ(LoadAltLayerSet(file, 130), 0);
  ASSERT_EQ(UseAltLayerSet(), 0);
  // Kept to compare handles, not contents: the exchange must leave this very block installed, not
  // an equal copy.
  tb::Handle altBlock = GetAttrBlockHdl(kAttrLayer);
  // The exchange concerns the plan's own layers, kept aside while the alternative is installed.
  ASSERT_EQ(SwapSavedAttrBlock(0, kAttrLayer), 0);
  EXPECT_EQ(GetAttrBlockHdl(kAttrLayer), altBlock);
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Alt");
  // Dropping the entry frees what the stack owns: never the alternative set.
  ASSERT_EQ(DropSavedAttrBlock(), 0);
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Alt");
  UseMainLayerSet();
  // "Main" came from the saved entry. The exchange put it in the place kept for the plan's own
  // layers, and this is where it becomes current again.
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Main");
  ASSERT_EQ(UseAltLayerSet(), 0);
  // Going back to the same handle shows that dropping the saved entry did not free the alternative
  // set.
  EXPECT_EQ(GetAttrBlockHdl(kAttrLayer), altBlock);
  EXPECT_STREQ(GetAttrRec(kAttrLayer, 1) + 4, "Alt");
  UseMainLayerSet();
}

TEST_F(AttrBlocksIo, AltLayerSetThatCannotBeReadLeavesNone) {
  const int16_t file = MakeResFile("prefs");
  std::string broken = Rec(kAttrLayer, "Alt", 1);
  Put<int32_t>(&broken, 0, 12);
  AddRes(file, tb::FourCC("LAY2"), 130, broken);
  const std::string mainLayers = Rec(kAttrLayer, "Main", 1);
  Install(kAttrLayer, mainLayers);
  // LoadAltLayerSet returns 0 even when the resource is damaged or missing. The failure shows only
  // when UseAltLayerSet finds no set to install.
  EXPECT_EQ(LoadAltLayerSet(file, 130), 0);
  EXPECT_EQ(UseAltLayerSet(), kAttrNotFound);
  EXPECT_EQ(LoadAltLayerSet(file, 999), 0);
  EXPECT_EQ(UseAltLayerSet(), kAttrNotFound);
  EXPECT_EQ(BlockBytes(kAttrLayer), mainLayers);
}

TEST_F(AttrBlocksIo, MissingResourceUnderEveryTagIsNotFound) {
  const int16_t file = MakeResFile("none");
  EXPECT_EQ(ReadAttrRes(kAttrMaterial, file, 128), kAttrNotFound);
  EXPECT_EQ(ReadAttrRes(kAttrRoomCat, file, 128), kAttrNotFound);
  EXPECT_EQ(GetAttrBlockHdl(kAttrMaterial), nullptr);
  EXPECT_EQ(ReadAttrRes(0, file, 128), kAttrBadKind);
  // A file that is not open: the Resource Manager's error, and the current file stays.
  EXPECT_EQ(ReadAttrRes(kAttrMaterial, 9999, 128), tb::resFNotFound);
  EXPECT_EQ(tb::CurResFile(), cur_);
}

TEST_F(AttrBlocksIo, WriteErrorsArePassedOn) {
  Install(kAttrPen, Rec(kAttrPen, "A", 1));
  // 9999 is no open file, so the File Manager's own error has to reach the caller unchanged.
  EXPECT_EQ(WriteAttrSection(9999, 128, kAttrPen, 436), tb::rfNumErr);
  // No memory stream has been started, so file number 0 leads nowhere here: the errors expected
  // are those for the missing block and the unknown kind.
  EXPECT_EQ(WriteAttrSection(0, 128, kAttrCity, 439), kAttrNoBlock);
  EXPECT_EQ(WriteAttrSection(0, 128, 12, 439), kAttrBadKind);
  EXPECT_EQ(WriteAttrRes(kAttrPen, 9999, 128, false), tb::resFNotFound);
}

// ---- clipboard ----

TEST_F(AttrBlocksIo, ClipboardRoundTrip) {
  const std::string stds = Rec(kAttrDimStandard, "Std", 4);
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(stds.size()), tb::FourCC("STN2"), stds.data()), tb::noErr);
  ASSERT_EQ(ReadAttrScrap(kAttrDimStandard), 0);
  EXPECT_EQ(BlockBytes(kAttrDimStandard), stds);
  EXPECT_EQ(ReadAttrScrap(kAttrDimStandard), kAttrHasBlock);
  // The clipboard holds only STN2 data, so asking for pens finds nothing and installs nothing.
  EXPECT_EQ(ReadAttrScrap(kAttrPen), kAttrNotFound);
  EXPECT_EQ(GetAttrBlockHdl(kAttrPen), nullptr);

  std::string bad = Rec(kAttrPen, "P", 1);
  Put<int16_t>(&bad, offsetof(AttrRecHeader, index), 0);
  // The record claims 63 bytes while the clipboard holds 64. Its index of 0 is wrong as well, but
  // the length is the error reported.
  Put<int32_t>(&bad, 0, 63);
  ASSERT_EQ(tb::PutScrap(64, tb::FourCC("PEN2"), bad.data()), tb::noErr);
  EXPECT_EQ(ReadAttrScrap(kAttrPen), kAttrBadLength);
  EXPECT_EQ(GetAttrBlockHdl(kAttrPen), nullptr);
}

TEST_F(AttrBlocksIo, PutAttrScrapCopiesTheLayersResource) {
  const int16_t file = MakeResFile("own");
  const std::string layers = Rec(kAttrLayer, "L1", 1) + Rec(kAttrLayer, "L2", 2);
  AddRes(file, tb::FourCC("LAY2"), 131, layers);

  // With true the layers go to the clipboard as bare records. With false, below, they go out as a
  // whole section with its header.
  ASSERT_EQ(PutAttrScrap(file, 131, true, 0, 128), 0);
  EXPECT_EQ(tb::CurResFile(), cur_);
  tb::Handle h = tb::NewHandle(0);
  EXPECT_EQ(tb::GetScrap(h, tb::FourCC("LAY2"), nullptr), static_cast<int32_t>(layers.size()));
  EXPECT_EQ(BytesOf(h), layers);
  tb::DisposeHandle(h);

  StartMemWrite();
  ASSERT_EQ(PutAttrScrap(file, 131, false, 0, 77), 0);
  const std::string sect = StopMemWrite();
  EXPECT_EQ(At<int16_t>(sect, 0), 433);
  EXPECT_EQ(At<int16_t>(sect, 6), 77);
  // The header takes its number from the last argument, 77, and not from the resource id 131.
  EXPECT_STREQ(sect.c_str() + 14, "Attribute block #77");
  EXPECT_EQ(sect.substr(86), layers);
  int32_t bad = 0;
  ASSERT_EQ(ReadSection(sect, kAttrLayer, 27, false, &bad), 0);
  EXPECT_EQ(BlockBytes(kAttrLayer), layers);

  EXPECT_EQ(PutAttrScrap(file, 132, true, 0, 128), kAttrNotFound);
}

TEST_F(AttrBlocksIo, ARecordAtTheHighestIndexEndsEveryWalk) {
  // Index 32767 is the last an int16 can hold: walks over the indexes must end after it.
  const std::string stds = Rec(kAttrDimStandard, "Low", 1) + Rec(kAttrDimStandard, "High", INT16_MAX);
  ASSERT_EQ(tb::PutScrap(static_cast<int32_t>(stds.size()), tb::FourCC("STN2"), stds.data()), tb::noErr);
  // An int16 counter that steps past 32767 wraps to -32768 and stays below the limit, so a plain
  // loop up to the highest index would never end. Each call from here on has to stop by itself.
  ASSERT_EQ(ReadAttrScrap(kAttrDimStandard), 0);
  UpgradeDimStandards(false);
  int16_t found = 0;
  // The record is named "High", so the search takes no notice of case.
  EXPECT_EQ(FindAttrByName(kAttrDimStandard, "high", &found), 0);
  EXPECT_EQ(found, INT16_MAX);
  EXPECT_EQ(FindAttrByName(kAttrDimStandard, "None", &found), kAttrNoName);
  // A new record takes the first free index; one more than the highest does not exist.
  const std::string body(static_cast<size_t>(AttrFixedLength(kAttrDimStandard) - kAttrHeadSize), '\0');
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrDimStandard, "New", 0, body.data(), static_cast<int32_t>(body.size()), &index), 0);
  // Indexes 1 and 32767 are taken, which makes 2 the first free one.
  EXPECT_EQ(index, 2);
  tb::Ptr copy = nullptr;
  ASSERT_EQ(AskAttrib(kAttrDimStandard, 3, &copy), 0);
  // Storing a record back and repairing the checksums walk every index too.
  EXPECT_EQ(ModifyAttr(kAttrDimStandard, copy), 0);
  // AskAttrib hands out a copy that belongs to the caller, so it is disposed of here once
  // ModifyAttr has used it.
  tb::DisposePtr(copy);
  EXPECT_EQ(RepairAttrChecksums(true), 0);
  EXPECT_EQ(DeleteAttr(kAttrDimStandard, INT16_MAX), 0);
}

}  // namespace

}  // namespace attr_blocks_io_test
