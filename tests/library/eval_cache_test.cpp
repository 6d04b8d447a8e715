// The evaluated-data cache's stores as the model build and the plan drawing use them, in files of a
// folder of the test's own: 3D records keyed by pen, material, the globals a script read and the
// parameter values (texts too), their size limits, and records read back from a damaged file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "library/eval_cache.h"
#include "library/par_lists.h"
#include "library/script_globals.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "scripthost/instance_bodies.h"
#include "support/core_database_fixture.h"

namespace eval_cache_test {

namespace {

class EvalCacheTest : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    char folder[] = "/tmp/mxevalcacheXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    InitBinCache(vol_, dir_);
    ASSERT_TRUE(IsBinCacheOpen());
    ASSERT_EQ(NewBin3DReadBuffer(), 0);
    std::memset(globals_, 0, sizeof globals_);
  }
  void TearDown() override {
    DisposeBin3DReadBuffer();
    CloseBinCache();
    std::filesystem::remove_all(folder_);
    CoreDatabaseFixture::TearDown();
  }

  // A list of a length and a material-name text.
  static tb::Handle List(double length, const char* material) {
    tb::Handle h = nullptr;
    AppendParRecord(&h, nullptr, "len", 2, length, nullptr, nullptr);
    AppendParRecord(&h, nullptr, "mat", 12, 0.0, material, nullptr);
    return h;
  }

  // One stored 3D record of one body with 3 vertices: its slot id.
  int32_t Store(int32_t unId, tb::Handle params, int16_t pen = 1, int32_t lights = 0) {
    if (BeginBin3DRecord(1, 3, 0, 0, 0, 0, lights) != 0) return 0;
    const InstanceCounts counts{1, 3, 0, 0, 0, 0};
    const std::string payload(static_cast<size_t>(InstanceStreamBytes(counts)) + 64u * lights, 'b');
    if (WriteBin3DBytes(static_cast<int32_t>(payload.size()), payload.data()) != 0) return 0;
    return StoreBin3D(pen, 2, 0x3, 0x1, 0, 5, 5, unId, 3, 7, params, globals_, false, 0);
  }

  int32_t Lookup(int32_t slot, int32_t unId, tb::Handle params, int16_t pen = 1) {
    return LookupBin3D(slot, unId, 3, 7, pen, 2, 0x3, 0x1, params, globals_, false);
  }

  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  double globals_[kScriptGlobalCount];
};

TEST_F(EvalCacheTest, A3DRecordIsFoundByItsKeyAndReadBackWhole) {
  globals_[0] = 100.0;
  globals_[26] = 0.5;
  tb::Handle oak = List(1.0, "Oak");
  const int32_t slot = Store(41, oak);
  ASSERT_GT(slot, 0);
  EXPECT_TRUE(HasBinEntry(slot, false));
  EXPECT_FALSE(HasBinEntry(slot, true));
  const int32_t entry = Lookup(slot, 41, oak);
  ASSERT_GE(entry, 0);
  // Through the slot only the owner's record; without a slot a search finds it for another instance.
  EXPECT_EQ(Lookup(slot, 42, oak), -1);
  EXPECT_EQ(Lookup(0, 42, oak), entry);
  EXPECT_EQ(Lookup(slot + 10, 41, oak), -1);
  struct Case {
    const char* what;
    double length;
    const char* material;
    double global0;
    double global5;
    int16_t pen;
    bool hit;
  };
  const Case cases[] = {
      {"equal", 1.0, "Oak", 100.0, 0.0, 1, true},
      {"a number within the tolerance", 1.00001, "Oak", 100.0, 0.0, 1, true},
      {"another material name", 1.0, "Pine", 100.0, 0.0, 1, false},
      {"a read global changed", 1.0, "Oak", 100.01, 0.0, 1, false},
      {"a global the script did not read", 1.0, "Oak", 100.0, 7.0, 1, true},
      {"another pen", 1.0, "Oak", 100.0, 0.0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    globals_[0] = c.global0;
    globals_[5] = c.global5;
    tb::Handle probe = List(c.length, c.material);
    EXPECT_EQ(Lookup(0, 41, probe, c.pen) >= 0, c.hit);
    DisposeHdl(probe);
  }
  globals_[0] = 100.0;
  globals_[5] = 0.0;
  // Read back: the counts, the model range, the payload through the instance writer's stream.
  int32_t counts[7] = {};
  int32_t first = 0, last = 0;
  bool mirrored = true;
  ASSERT_EQ(ReadBin3DHeader(entry, counts, &first, &last, &mirrored), 0);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  EXPECT_FALSE(mirrored);
  const InstanceCounts ic{1, 3, 0, 0, 0, 0};
  const auto payload = static_cast<int32_t>(InstanceStreamBytes(ic));
  ASSERT_NE(GetBin3DDataAddr(0, payload), nullptr);
  EXPECT_EQ(*static_cast<const char*>(GetBin3DDataAddr(payload - 1, 1)), 'b');
  EXPECT_EQ(GetBin3DDataAddr(payload, 1), nullptr);
  char head[4];
  EXPECT_EQ(CopyBin3DBytes(0, 4, head), 0);
  EXPECT_EQ(CopyBin3DBytes(payload + 30, 4, head), -1);
  SetBin3DRange(entry, 9, 10, true);
  EXPECT_EQ(GetBin3DDataAddr(0, 1), nullptr) << "the loaded record is let go";
  ResetCacheModelRanges();
  ASSERT_EQ(ReadBin3DHeader(entry, counts, &first, &last, &mirrored), 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -2);
  EXPECT_FALSE(mirrored) << "a record built mirrored is not taken as in the model after the reset";
  DisposeHdl(oak);
}

TEST_F(EvalCacheTest, RecordsTooLargeOrOfPartsWithTooManyParametersAreNotKept) {
  // Above 262144 bytes: refused at the begin, nothing stored.
  EXPECT_EQ(BeginBin3DRecord(1, 20000, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(StoreBin3D(1, 2, 0, 0, 0, 1, 1, 41, 3, 7, nullptr, globals_, false, -1), 0);
  // At the ceiling: the 32-byte head and 65528 polygon-edge words make 262144 bytes, which are kept;
  // one word more is not begun.
  tb::Handle edgeList = List(3.0, "Oak");
  ASSERT_EQ(BeginBin3DRecord(0, 0, 0, 0, 65528, 0, 0), 0);
  const std::string full(262144 - 32, 'e');
  ASSERT_EQ(WriteBin3DBytes(static_cast<int32_t>(full.size()), full.data()), 0);
  const int32_t fullSlot = StoreBin3D(1, 2, 0, 0, 0, 1, 1, 43, 3, 7, edgeList, globals_, false, 0);
  EXPECT_GT(fullSlot, 0);
  EXPECT_GE(LookupBin3D(fullSlot, 43, 3, 7, 1, 2, 0, 0, edgeList, globals_, false), 0);
  EXPECT_TRUE(FreeBinSlot(fullSlot, -1, 43, false, true));
  EXPECT_EQ(BeginBin3DRecord(0, 0, 0, 0, 65529, 0, 0), -1);
  EXPECT_EQ(StoreBin3D(1, 2, 0, 0, 0, 1, 1, 44, 3, 7, edgeList, globals_, false, 0), 0);
  DisposeHdl(edgeList);
  // A payload shorter than its counts say is abandoned.
  ASSERT_EQ(BeginBin3DRecord(1, 3, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(WriteBin3DBytes(8, "12345678"), 0);
  EXPECT_EQ(StoreBin3D(1, 2, 0, 0, 0, 1, 1, 41, 3, 7, nullptr, globals_, false, 0), 0);
  // 65 parameters: the key cannot hold them.
  tb::Handle many = nullptr;
  for (int i = 0; i < 65; ++i) AppendParRecord(&many, nullptr, ("p" + std::to_string(i)).c_str(), 2, i, nullptr, nullptr);
  EXPECT_EQ(Store(41, many), 0);
  DisposeHdl(many);
  // Freeing the owner's only record truncates the file.
  tb::Handle list = List(1.0, "Oak");
  const int32_t slot = Store(41, list);
  ASSERT_GT(slot, 0);
  EXPECT_TRUE(FreeBinSlot(slot, -1, 41, false, true));
  EXPECT_EQ(Lookup(0, 41, list), -1);
  unsigned char name[] = "?Bin3DDat";
  name[0] = 8;
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, name, tb::fsRdPerm, &ref), tb::noErr);
  int32_t eof = -1;
  tb::GetEOF(ref, &eof);
  tb::FSClose(ref);
  EXPECT_EQ(eof, 0);
  DisposeHdl(list);
}

TEST_F(EvalCacheTest, ADamagedFileIsNeverTrusted) {
  tb::Handle list = List(1.0, "Oak");
  const int32_t slot3D = Store(41, list);
  ASSERT_GT(slot3D, 0);
  tb::Handle sym = NewHdl(0);
  ASSERT_EQ(NewSym2DData(sym, true), 0);
  const int32_t slot2D = StoreBin2D(0, 41, 3, 7, 0, 0, list, nullptr, sym);
  ASSERT_GT(slot2D, 0);
  Box box{};
  ASSERT_TRUE(LookupBin2D(slot2D, 41, 3, 7, list, &box, nullptr));
  // Another program writes over both files.
  for (const char* file : {"BinData", "Bin3DDat"}) {
    std::fstream f(folder_ + "/" + file, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.is_open()) << file;
    const std::string junk(64, '\x7f');
    f.seekp(0);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  // The 2D record fails its checks: dropped, the lookup misses, and so does every later one.
  EXPECT_FALSE(LookupBin2D(slot2D, 41, 3, 7, list, &box, nullptr));
  EXPECT_EQ(CountBinEntries(), 0);
  EXPECT_FALSE(SearchBin2D(0, 41, 3, 7, list, &box, nullptr, nullptr));
  // The 3D header no longer describes the record: not read.
  const int32_t entry = Lookup(slot3D, 41, list);
  ASSERT_GE(entry, 0);
  int32_t counts[7] = {};
  EXPECT_EQ(ReadBin3DHeader(entry, counts, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(GetBin3DDataAddr(0, 1), nullptr);
  // And the record checker refuses a record whose parts run past it.
  std::string rec(64, '\0');
  const int32_t total = 64, bigP = 1000;
  std::memcpy(rec.data(), &total, 4);
  std::memcpy(rec.data() + 4, &bigP, 4);
  EXPECT_EQ(CheckBin2DRecord(rec.data(), total), -1);
  DisposeHdl(sym);
  DisposeHdl(list);
}

}  // namespace

}  // namespace eval_cache_test
