/*
 * Drives a file of records, each found by its type and id, through real files in a temporary
 * folder. The layout the tests count on is a 20-byte header, a directory of 20-byte entries and
 * then the record data packed one after another, so a new file with room for 20 entries is 420
 * bytes long. Tests store records through the fixture, read them back as text, and compare offsets
 * and sizes worked out by hand. The damage tests change bytes behind the record code's back and
 * expect refusal. The fixture's open file reference is shared state: a test that closes it must
 * set it to 0 or reopen it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/keyed_record_file.h"
#include "base/system_utils.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace keyed_record_file_test {

namespace {

const int32_t kType = static_cast<int32_t>(tb::FourCC("PLOT"));
const int32_t kCreator = static_cast<int32_t>(tb::FourCC("MVDX"));
const int32_t kData = static_cast<int32_t>(tb::FourCC("DATA"));
const int32_t kOther = static_cast<int32_t>(tb::FourCC("OTHR"));

// The caller owns the returned handle and usually passes it to Put, which disposes it. Size 0
// gives a valid empty handle, and the fill is skipped because there are no bytes to write.
tb::Handle Bytes(int32_t size, char fill) {
  tb::Handle h = tb::NewHandle(size);
  if (size > 0) std::memset(*h, fill, static_cast<size_t>(size));
  return h;
}

// Copies the bytes and then disposes the handle, so a read result can be checked in one expression
// without leaking. A missing record gives "<nil>", which differs from the empty text of a record
// of length 0.
std::string Text(tb::Handle h) {
  std::string s = h ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "<nil>";
  if (h) tb::DisposeHandle(h);
  return s;
}

// Overwrites four bytes of a file with a big-endian value.
void PatchBE32(const std::string& path, long offset, uint32_t value) {
  // Opening for both reading and writing keeps the existing contents; opening for output alone
  // would cut the file to nothing.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  // The high byte goes first whatever the host's own order is: 101 is written as 0, 0, 0, 101.
  unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  f.write(reinterpret_cast<char*>(b), 4);
}

class KeyedRecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template must be a writable array.
    char templ[] = "/tmp/mxrecXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(CreateFileC(vol_, dir_, "recs", kCreator, kType), 0);
    ASSERT_EQ(CreateRecFile(vol_, dir_, "recs", kType, kCreator), 0);
    ASSERT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref_), 0);
  }
  void TearDown() override {
    // Tests that close the file themselves leave 0 here, which prevents a second close. The close
    // comes before the folder is removed.
    if (ref_) CloseRecFile(ref_);
    emu::RemoveHostTree(root_);
  }
  // The size comes from the host file system, so it checks the record code from outside.
  int32_t FileSize() {
    struct stat st {};
    stat((root_ + "/recs").c_str(), &st);
    return static_cast<int32_t>(st.st_size);
  }
  // Takes over the handle: it is disposed once written, so the caller must not use it again.
  void Put(int32_t type, int16_t id, tb::Handle h) {
    EXPECT_EQ(WriteRec(ref_, type, id, h), 0);
    tb::DisposeHandle(h);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t ref_ = 0;
};

TEST_F(KeyedRecordFile, NewFileAndDirectoryGrowth) {
  EXPECT_EQ(FileSize(), 420);
  EXPECT_EQ(CountRecs(ref_, kData), 0);
  // Records are counted from 1, so index 0 finds nothing.
  EXPECT_EQ(ReadNthRec(ref_, kData, 0, nullptr), nullptr);
  for (int16_t i = 1; i <= 20; ++i) Put(kData, i, Bytes(10, static_cast<char>('a' + i)));
  EXPECT_EQ(FileSize(), 420 + 200);
  RecEntry first{};
  // The pair true, 1 selects by id, and false, 0 leaves the search by position unused. The answer
  // is 1 when an entry is found and 0 when it is not.
  ASSERT_EQ(FindRecEntry(ref_, kData, true, 1, false, 0, &first), 1);
  EXPECT_EQ(first.offset, 420);
  // The directory has 20 places, so this write must enlarge it before the record can be added.
  Put(kOther, 21, Bytes(4, 'z'));  // the 21st record
  RecFileHdr h{};
  ASSERT_EQ(ReadRecFileHdr(ref_, &h), 0);
  // Twenty more entries of 20 bytes take 400 bytes in front of the data, which is why every stored
  // offset has to rise by 400 together with the bytes.
  EXPECT_EQ(h.capacity, 40);
  EXPECT_EQ(h.count, 21);
  ASSERT_EQ(FindRecEntry(ref_, kData, true, 1, false, 0, &first), 1);
  EXPECT_EQ(first.offset, 820);  // moved 400 bytes up
  for (int16_t i = 1; i <= 20; ++i) {
    EXPECT_EQ(Text(ReadRec(ref_, kData, i)), std::string(10, static_cast<char>('a' + i))) << i;
  }
  EXPECT_EQ(Text(ReadRec(ref_, kOther, 21)), "zzzz");
  EXPECT_EQ(CountRecs(ref_, kData), 20);
  int16_t id = 0;
  // Positions follow the order of writing, so the third record is id 3, filled with 'a' + 3, which
  // is 'd'.
  EXPECT_EQ(Text(ReadNthRec(ref_, kData, 3, &id)), std::string(10, 'd'));
  EXPECT_EQ(id, 3);
  EXPECT_TRUE(HasRec(ref_, kOther, 21));
  // Id 1 exists only under the other type, so both halves of the key must match.
  EXPECT_FALSE(HasRec(ref_, kOther, 1));
}

TEST_F(KeyedRecordFile, ReplacingWithOtherSizesShiftsTheRest) {
  Put(kData, 1, Bytes(100, 'a'));
  Put(kData, 2, Bytes(30, 'b'));
  Put(kData, 3, Bytes(5, 'c'));
  int32_t length = FileSize();
  // The records start at 420, 520 and 550. Shrinking the first by 40 bytes brings the others down
  // to 480 and 510, so the data then end at 515 in a file that is still 555 long.
  Put(kData, 1, Bytes(60, 'A'));
  EXPECT_EQ(FileSize(), length);  // the file is not shortened
  EXPECT_EQ(Text(ReadRec(ref_, kData, 1)), std::string(60, 'A'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 2)), std::string(30, 'b'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 3)), std::string(5, 'c'));
  // Growing record 2 from 30 to 70 bytes pushes record 3 from 510 back up to 550, while record 1
  // in front of it must stay put.
  Put(kData, 2, Bytes(70, 'B'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 1)), std::string(60, 'A'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 2)), std::string(70, 'B'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 3)), std::string(5, 'c'));
  Put(kData, 3, Bytes(5, 'C'));  // the same size: in place
  EXPECT_EQ(Text(ReadRec(ref_, kData, 3)), std::string(5, 'C'));
}

TEST_F(KeyedRecordFile, EmptyRecordsKeepTheirNeighboursWhenTheyGrowOrShrink) {
  // An empty record shares its offset with the record written after it; each replacement must move
  // exactly the records whose bytes moved.
  Put(kData, 1, Bytes(0, 0));
  Put(kData, 2, Bytes(12, 'b'));
  Put(kData, 3, Bytes(0, 0));
  Put(kData, 4, Bytes(7, 'd'));
  // Before this write records 1 and 2 both start at 420, and records 3 and 4 both at 432. Growing
  // record 1 by 20 must move the other three to 440, 452 and 452 and leave record 1 itself at 420,
  // so comparing offsets alone cannot tell which records move.
  Put(kData, 1, Bytes(20, 'A'));  // grows from 0 over record 2's offset
  EXPECT_EQ(Text(ReadRec(ref_, kData, 1)), std::string(20, 'A'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 2)), std::string(12, 'b'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 4)), std::string(7, 'd'));
  Put(kData, 3, Bytes(5, 'C'));  // grows from 0 over record 4's offset
  Put(kData, 2, Bytes(0, 0));    // shrinks to nothing: record 3 comes down onto its offset
  EXPECT_EQ(Text(ReadRec(ref_, kData, 2)), "");
  EXPECT_EQ(Text(ReadRec(ref_, kData, 3)), std::string(5, 'C'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 4)), std::string(7, 'd'));
  // Records 2 and 3 now both start at 440. Record 3 has to move up to 449 and record 4 from 445 to
  // 454, while record 1, which ends at 440, stays.
  Put(kData, 2, Bytes(9, 'B'));  // and grows again
  EXPECT_EQ(Text(ReadRec(ref_, kData, 1)), std::string(20, 'A'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 2)), std::string(9, 'B'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 3)), std::string(5, 'C'));
  EXPECT_EQ(Text(ReadRec(ref_, kData, 4)), std::string(7, 'd'));
}

TEST_F(KeyedRecordFile, RandomWritesReadBackLikeAMap) {
  // Puts of new and existing keys with lengths 0..300, and deletes (the format has no removal: a
  // deleted record is stored empty). After every step, and after reopening, every record reads
  // back exactly what a plain map holds.
  std::mt19937 rng(12);
  // The model maps a type and id to the expected bytes. The seed is fixed, so a failing step
  // number can be reproduced.
  std::map<std::pair<int32_t, int16_t>, std::string> model;
  const int32_t types[] = {kData, kOther};
  // Compares all 28 possible keys, including those not written yet, which must read as null. A
  // failed ASSERT leaves only this lambda, so the caller has to test HasFailure itself.
  auto check = [&](int step) {
    for (int32_t type : types) {
      for (int16_t id = 1; id <= 14; ++id) {
        auto it = model.find({type, id});
        tb::Handle h = ReadRec(ref_, type, id);
        if (it == model.end()) {
          EXPECT_EQ(h, nullptr) << "step " << step << " id " << id;
          if (h) tb::DisposeHandle(h);
        } else {
          ASSERT_EQ(Text(h), it->second) << "step " << step << " id " << id;
        }
      }
    }
  };
  for (int step = 0; step < 600; ++step) {
    int32_t type = types[rng() % 2];
    auto id = static_cast<int16_t>(1 + rng() % 14);
    std::string value;
    // One step in six on average skips the filling and stores an empty value, which stands for a
    // delete.
    if (rng() % 6 != 0) {
      // Lengths 0 and short ones often, to meet empty records sharing their offsets.
      int32_t len = rng() % 3 == 0 ? static_cast<int32_t>(rng() % 4) : static_cast<int32_t>(rng() % 301);
      for (int32_t i = 0; i < len; ++i) value.push_back(static_cast<char>('a' + rng() % 26));
    }
    tb::Handle h = tb::NewHandle(static_cast<int32_t>(value.size()));
    if (!value.empty()) std::memcpy(*h, value.data(), value.size());
    ASSERT_EQ(WriteRec(ref_, type, id, h), 0) << "step " << step;
    tb::DisposeHandle(h);
    // An emptied record stays in the model as an empty string, because the file still holds an
    // entry for it.
    model[{type, id}] = value;
    check(step);
    if (HasFailure()) return;
    // This holds at steps 96, 193, 290, 387, 484 and 581, so reopening is tried on files in six
    // different states.
    if (step % 97 == 96) {
      ASSERT_EQ(CloseRecFile(ref_), 0);
      ASSERT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref_), 0);
      check(step);
    }
  }
  ASSERT_EQ(CloseRecFile(ref_), 0);
  ASSERT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref_), 0);
  check(600);
  // The counts include emptied records, so their sum must equal the number of keys ever written.
  // Up to 28 keys can exist, which is more than the first 20 directory places.
  EXPECT_EQ(CountRecs(ref_, kData) + CountRecs(ref_, kOther), static_cast<int32_t>(model.size()));
}

TEST_F(KeyedRecordFile, StringListRecords) {
  // The list is a two-byte count, here 3, followed by strings that each end in a zero byte. sizeof
  // takes in the literal's own closing zero, which ends "three".
  const char list[] = "\0\3one\0two\0three";
  tb::Handle h = tb::NewHandle(sizeof list);
  std::memcpy(*h, list, sizeof list);
  Put(static_cast<int32_t>(tb::FourCC("str#")), 5, h);
  char text[256];
  GetRecFileStr(ref_, 5, 2, text);
  EXPECT_STREQ(text, "two");
  GetRecFileStr(ref_, 5, 3, text);
  EXPECT_STREQ(text, "three");
  // Strings are numbered from 1, and an index above the count gives an empty text. A missing
  // record, tried next, does the same.
  GetRecFileStr(ref_, 5, 4, text);
  EXPECT_STREQ(text, "");
  GetRecFileStr(ref_, 6, 1, text);
  EXPECT_STREQ(text, "");
}

TEST_F(KeyedRecordFile, ImagesInHandlesAnswerTheSame) {
  Put(kData, 7, Bytes(3, 'x'));
  Put(kData, 9, Bytes(2, 'y'));
  int32_t size = FileSize();
  tb::Handle image = tb::NewHandle(size);
  // The image is the whole file from byte 0, header and directory included, so the offsets in its
  // entries hold within the handle too.
  ASSERT_EQ(ReadRecData(ref_, 0, size, *image), 0);
  EXPECT_EQ(CountRecsInHdl(image, kData), 2);
  EXPECT_EQ(Text(ReadRecInHdl(image, kData, 9)), "yy");
  int16_t id = 0;
  EXPECT_EQ(Text(ReadNthRecInHdl(image, kData, 1, &id)), "xxx");
  EXPECT_EQ(id, 7);
  // An image cut short refuses the record that no longer fits.
  tb::SetHandleSize(image, size - 1);
  // Record 9 takes bytes 423 and 424 of the 425-byte image, so losing one byte leaves half of it
  // outside.
  EXPECT_EQ(ReadRecInHdl(image, kData, 9), nullptr);
  tb::DisposeHandle(image);
}

TEST_F(KeyedRecordFile, DamagedFilesAreRefused) {
  CloseRecFile(ref_);
  ref_ = 0;
  // The baseline is taken after the fixture's file is closed, so the count at the end shows
  // whether a refused open left a fork open.
  int32_t forks = tb::CountOpenForks();
  std::string path = root_ + "/recs";
  auto patch = [&](long offset, uint32_t value) { PatchBE32(path, offset, value); };
  struct {
    const char* what;
    long offset;
    uint32_t value;
  } damages[] = {
      {"version 101", 8, 101},
      {"another type", 0, 0x41424344},
      {"count above capacity", 16, 21},
      {"directory beyond the file", 12, 1000},
      {"negative count", 16, 0xFFFFFFFF},
  };
  for (const auto& d : damages) {
    // Creating the file anew wipes out the damage of the previous row, so each row tests one fault
    // alone.
    ASSERT_EQ(CreateRecFile(vol_, dir_, "recs", kType, kCreator), 0);
    patch(d.offset, d.value);
    // The odd starting value shows that a refused open sets the reference to 0.
    int16_t ref = 99;
    EXPECT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref), tb::fnfErr) << d.what;
    EXPECT_EQ(ref, 0) << d.what;
  }
  EXPECT_EQ(tb::CountOpenForks(), forks);
  // A record whose offset or size points outside the file reads as missing and cannot be replaced.
  ASSERT_EQ(CreateRecFile(vol_, dir_, "recs", kType, kCreator), 0);
  ASSERT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref_), 0);
  Put(kData, 1, Bytes(8, 'q'));
  patch(20 + 12, 0x7FFFFFF0);  // size of entry 0
  EXPECT_EQ(ReadRec(ref_, kData, 1), nullptr);
  tb::Handle h = Bytes(4, 'r');
  EXPECT_EQ(WriteRec(ref_, kData, 1, h), -1111);
  tb::DisposeHandle(h);
  // The size is put right first, so the next read can fail only because of the offset: 4 lies
  // below 420, where the data begin.
  patch(20 + 12, 8);
  patch(20 + 8, 4);  // offset inside the directory
  EXPECT_EQ(ReadRec(ref_, kData, 1), nullptr);
}

// Reads the raw file without the record code, so two snapshots can be compared byte for byte.
std::string HostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(KeyedRecordFile, DamagedEntriesStopEveryWriteBeforeItTouchesTheFile) {
  CloseRecFile(ref_);
  ref_ = 0;
  std::string path = root_ + "/recs";
  auto patch = [&](long offset, uint32_t value) { PatchBE32(path, offset, value); };
  constexpr long kOffsetField = 8;
  constexpr long kSizeField = 12;
  // Records 1..count of 8 bytes each; entry `entry` (from 0) gets `value` in one field; then record
  // `writeId` is written with `writeSize` bytes (a new id when above count).
  struct {
    const char* what;
    int16_t count;
    int32_t entry;
    long field;
    // The values near 0x7FFFFFFF would overflow a plain sum. Growing record 1 from 8 to 200 bytes
    // shifts later records by 192, but 0x7FFFFFF0 is only 15 below the largest 32-bit signed
    // value.
    uint32_t value;
    int16_t writeId;
    int32_t writeSize;
  } damages[] = {
      {"another offset near the top, record grows", 3, 1, kOffsetField, 0x7FFFFFF0, 1, 200},
      {"another offset near the top, record shrinks", 3, 2, kOffsetField, 0x7FFFFFF8, 1, 2},
      {"another offset past the end", 3, 2, kOffsetField, 5000, 1, 20},
      {"another offset inside the directory", 3, 2, kOffsetField, 24, 2, 30},
      {"another size negative", 3, 0, kSizeField, 0xFFFFFFFB, 3, 16},
      {"another size past the end", 3, 0, kSizeField, 0x7FFFFFF0, 2, 4},
      {"full directory grows over an offset near the top", 20, 4, kOffsetField, 0x7FFFFFF0, 21, 8},
      {"new record beside a damaged size", 3, 1, kSizeField, 0x40000000, 9, 8},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    ASSERT_EQ(CreateRecFile(vol_, dir_, "recs", kType, kCreator), 0);
    ASSERT_EQ(OpenRecFile(vol_, dir_, "recs", kType, kCreator, 3, &ref_), 0);
    // Records go into a fresh directory in order, so record i sits in entry i - 1.
    for (int16_t i = 1; i <= d.count; ++i) Put(kData, i, Bytes(8, static_cast<char>('a' + i)));
    // For the offset field of entry 1 this is 20 + 20 + 8 = 48.
    patch(kRecHeaderSize + kRecEntrySize * d.entry + d.field, d.value);
    std::string before = HostBytes(path);
    tb::Handle h = Bytes(d.writeSize, 'w');
    // In each row the record being written is sound and another one is damaged, so a write has to
    // check the whole directory and not just its own entry.
    EXPECT_EQ(WriteRec(ref_, kData, d.writeId, h), -1111);
    tb::DisposeHandle(h);
    // Equal bytes prove that the refusal came before anything was moved or written.
    EXPECT_EQ(HostBytes(path), before);
    // The damaged record reads as missing; the others are still there.
    auto damagedId = static_cast<int16_t>(d.entry + 1);
    RecEntry e{};
    EXPECT_EQ(FindRecEntry(ref_, kData, true, damagedId, false, 0, &e), 0);
    // The search by position must refuse the damaged entry as well; all records have one type
    // here, so the position is the entry number plus one.
    EXPECT_EQ(FindRecEntry(ref_, kData, false, 0, true, d.entry + 1, &e), 0);
    EXPECT_FALSE(HasRec(ref_, kData, damagedId));
    int16_t good = damagedId == 1 ? 2 : 1;
    EXPECT_EQ(Text(ReadRec(ref_, kData, good)), std::string(8, static_cast<char>('a' + good)));
    CloseRecFile(ref_);
    // Closing and clearing the reference lets the next row create the file again and keeps
    // TearDown from closing it twice.
    ref_ = 0;
  }
}

TEST(RecordSwaps, ValuesSwapInPlace) {
  int16_t s = 0x1234;
  RecSwapShort(&s);
  EXPECT_EQ(s, 0x3412);
  int32_t l = 0x01020304;
  RecSwapLong(&l);
  EXPECT_EQ(l, 0x04030201);
  // The top bit is set both before and after the swap, so a signed shift that drags the sign along
  // would show.
  uint32_t u = 0xA0B0C0D0u;
  RecSwapULong(&u);
  EXPECT_EQ(u, 0xD0C0B0A0u);
}

}  // namespace

}  // namespace keyed_record_file_test
