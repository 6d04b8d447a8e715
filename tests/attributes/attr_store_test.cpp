/*
 * Exercises the attribute store through its public calls, with records built byte by byte so that
 * layout mistakes show. Helpers turn a name, index, length and fill byte into a record, then into
 * a handle block to install or a pointer block to add or modify. The tests share one process-wide
 * store, so the fixture resets it before and after each of them. Results are read back by index,
 * by name or as raw bytes, and a consistency pass compares indexes, checksums, record count and
 * block size. Error paths are checked for what they leave behind as well as for their code.
 */
#include "attributes/attr_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"
#include "support/attr_store_reset.h"

namespace attr_store_test {

namespace {

// Builds a record in native byte order: length at 0, a 32-byte name field at 4, index at 36. The
// fill byte therefore survives only from offset 38 on, which includes the time at 40, the checksum
// at 44 and the version at 46 as well as the body from 48. The length must be at least 38 or the
// writes leave the vector. A name of 32 or more characters fills its field and leaves no
// terminating zero.
std::vector<char> MakeRec(const std::string& name, int16_t index, int32_t length, char fill = 0) {
  std::vector<char> r(static_cast<size_t>(length), fill);
  std::memcpy(r.data(), &length, 4);
  std::memset(r.data() + 4, 0, 32);
  std::memcpy(r.data() + 4, name.data(), std::min<size_t>(name.size(), 32));
  std::memcpy(r.data() + 36, &index, 2);
  return r;
}

// Joins the records without padding, since each one's length field alone tells where the next
// begins. An empty list gives a handle of size zero. The handle belongs to the caller until
// InstallAttrBlock takes it.
tb::Handle BlockOf(const std::vector<std::vector<char>>& recs) {
  std::vector<char> all;
  for (const auto& r : recs) all.insert(all.end(), r.begin(), r.end());
  tb::Handle h = NewHdl(static_cast<int32_t>(all.size()));
  if (!all.empty()) std::memcpy(*h, all.data(), all.size());
  return h;
}

// The block is exactly as large as the vector, which matters because AddAttr refuses a block whose
// size differs from the record's length field. The caller frees it with KillPointer, also after a
// successful add.
tb::Ptr PtrRec(const std::vector<char>& r) {
  tb::Ptr p = NewBlock(static_cast<int32_t>(r.size()));
  std::memcpy(p, r.data(), r.size());
  return p;
}

// Copying the two bytes avoids a misaligned read, as the offset is counted from a plain char
// pointer.
int16_t Field16(const char* rec, int off) {
  int16_t v;
  std::memcpy(&v, rec + off, 2);
  return v;
}

// Gives "?" when the lookup fails, so a comparison with the expected name reports a plain mismatch
// instead of reading an unset buffer.
std::string NameAt(AttrKind kind, int16_t index) {
  char name[32];
  if (GetAttrName(kind, index, name) != 0) return "?";
  return name;
}

// Gives each test a store in which the kinds already hold empty blocks. A test that installs a
// block itself must therefore dispose of the existing one first.
class AttrStore : public ::testing::Test {
 protected:
  void SetUp() override { ResetAttrStore(); }
  void TearDown() override {
    // Lifted before the reset, so that a ceiling left by a test can't limit the memory the reset
    // works with.
    tb::SetMemoryCeiling(0);
    ResetAttrStore();
  }
  // Adds a fill (variable length) with the given name and body length; returns its index.
  static int16_t AddFill(const std::string& name, int32_t length = 80, char fill = 0) {
    std::vector<char> r = MakeRec(name, 0, length, fill);
    tb::Ptr p = PtrRec(r);
    EXPECT_EQ(AddAttr(kAttrFill, p), 0);
    // AddAttr writes the index it chose into the caller's record, so it has to be read before the
    // pointer is freed.
    const int16_t ind = Field16(p, 36);
    KillPointer(&p);
    return ind;
  }
  // Checks every live record of a kind against the offset table and the checksums.
  static void ExpectConsistent(AttrKind kind) {
    // A failing ASSERT leaves only this helper; the calling test goes on.
    int16_t max = 0, count = 0;
    ASSERT_EQ(GetAttrMaxInd(kind, &max), 0);
    ASSERT_EQ(GetAttrCount(kind, &count), 0);
    int16_t live = 0;
    int32_t bytes = 0;
    for (int16_t i = 1; i <= max; ++i) {
      const char* rec = GetAttrRec(kind, i);
      // Null marks a deleted index, a legal gap below the maximum, so it is passed over and not
      // counted.
      if (rec == nullptr) continue;
      ++live;
      int32_t len;
      std::memcpy(&len, rec, 4);
      bytes += len;
      EXPECT_EQ(Field16(rec, 36), i);
      EXPECT_TRUE(CheckAttrChecksum(rec)) << "index " << i;
    }
    EXPECT_EQ(live, count);
    // The lengths of the live records must add up to the whole block, so a hole left by a delete
    // or a stale tail after a shrink shows here.
    EXPECT_EQ(bytes, GetHdlSize(GetAttrBlockHdl(kind)));
  }
};

TEST_F(AttrStore, InstallIndexesAndRefusesDamagedBlocks) {
  DisposeAttrBlocks(kAttrKindCount);
  // The records stand out of index order on purpose: index 4 comes first, then 2. The maximum must
  // come out as 4 and the count as 2. Index 1 lies below the maximum without a record and counts
  // as deleted, while 5 lies above it and is a bad index.
  tb::Handle h = BlockOf({MakeRec("b", 4, 80), MakeRec("a", 2, 96)});
  ASSERT_EQ(InstallAttrBlock(kAttrFill, GetHdlSize(h), &h), 0);
  EXPECT_EQ(h, nullptr) << "the store took the handle";
  int16_t max = 0, count = 0;
  ASSERT_EQ(GetAttrMaxInd(kAttrFill, &max), 0);
  ASSERT_EQ(GetAttrCount(kAttrFill, &count), 0);
  EXPECT_EQ(max, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(CheckAttrInd(kAttrFill, 1), kAttrDeleted);
  EXPECT_EQ(CheckAttrInd(kAttrFill, 5), kAttrBadIndex);
  EXPECT_EQ(NameAt(kAttrFill, 2), "a");
  tb::Handle again = BlockOf({});
  EXPECT_EQ(InstallAttrBlock(kAttrFill, 0, &again), kAttrHasBlock);
  EXPECT_EQ(again, nullptr) << "a refused handle is disposed";

  struct Case {
    const char* what;
    AttrKind kind;
    std::vector<std::vector<char>> recs;
    // A negative value adds that many zero bytes instead; -2 makes a 48-byte layer block 50 bytes
    // long, with a tail too short to hold even a length field.
    int32_t trim;  // bytes cut off the end
    int16_t err;
  };
  // The vector keeps its 80 bytes but its length field claims 40, less than the 48 bytes that
  // precede a body.
  std::vector<char> shortLen = MakeRec("s", 1, 80);
  const int32_t forty = 40;
  std::memcpy(shortLen.data(), &forty, 4);
  const std::vector<Case> cases = {
      {"same index twice", kAttrFill, {MakeRec("x", 7, 80), MakeRec("y", 7, 80)}, 0, kAttrDupIndex},
      {"length below a head", kAttrFill, {MakeRec("x", 1, 80), shortLen}, 0, kAttrBadLength},
      {"pen of another length", kAttrPen, {MakeRec("p", 1, 72)}, 0, kAttrBadLength},
      {"last record runs past the end", kAttrFill, {MakeRec("x", 1, 80), MakeRec("y", 2, 96)}, 8,
       kAttrBadLength},
      {"index below 1", kAttrFill, {MakeRec("x", 0, 80)}, 0, kAttrBadIndex},
      {"stray bytes", kAttrLayer, {MakeRec("x", 1, 48)}, -2, kAttrBadLength},
  };
  for (const Case& c : cases) {
    // Without this a kind that still holds a block would answer kAttrHasBlock before the damage is
    // looked at.
    DisposeAttrBlock(c.kind);
    std::vector<std::vector<char>> recs = c.recs;
    if (c.trim < 0) recs.push_back(std::vector<char>(static_cast<size_t>(-c.trim), 0));
    tb::Handle b = BlockOf(recs);
    // For the overrunning case 80 + 96 = 176 bytes shrink to 168, so the second record, starting
    // at 80, claims to end 8 bytes past the block.
    const int32_t size = GetHdlSize(b) - (c.trim > 0 ? c.trim : 0);
    SetHandleSizeErr(b, size);
    EXPECT_EQ(InstallAttrBlock(c.kind, size, &b), c.err) << c.what;
    EXPECT_EQ(b, nullptr) << c.what;
    EXPECT_EQ(GetAttrBlockHdl(c.kind), nullptr) << c.what << ": the kind stays without a block";
  }
  EXPECT_EQ(GetAttrMaxInd(kAttrFill, &max), kAttrNoBlock);
  EXPECT_EQ(GetAttrMaxInd(11, &max), kAttrBadKind);
  EXPECT_EQ(CheckAttrInd(0, 1), kAttrBadKind);
}

TEST_F(AttrStore, EmptyBlockIsABlock) {
  // Starting at 9 shows that the calls really write zero, and don't just leave the variables
  // alone.
  int16_t max = 9, count = 9;
  EXPECT_EQ(GetAttrMaxInd(kAttrCity, &max), 0);
  EXPECT_EQ(GetAttrCount(kAttrCity, &count), 0);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(count, 0);
  tb::Ptr copy = nullptr;
  EXPECT_EQ(AskAttrib(kAttrCity, 1, &copy), kAttrDeleted);
}

// Setting the store up again (a second start-up in one process) gives back what it held: every kind
// is without a block and the saved stack is empty (the leak checker sees the blocks freed).
TEST_F(AttrStore, SettingUpAgainGivesBackEveryBlock) {
  ASSERT_EQ(SaveAttrBlock(kAttrFill), 0);
  ASSERT_EQ(CountSavedAttrBlocks(), 1);
  ASSERT_EQ(InitAttrManager(), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
  // Unlike the fixture's reset, InitAttrManager leaves the kinds without blocks, hence
  // kAttrNoBlock and not a count of zero.
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    int16_t count = 0;
    EXPECT_EQ(GetAttrCount(k, &count), kAttrNoBlock) << k;
  }
  EXPECT_EQ(UseAltLayerSet(), kAttrNotFound);
}

TEST_F(AttrStore, DeleteKeepsMaxIndexAndReusesTheLowestFreeIndex) {
  // Lengths run 80, 88, 96, 104, 112 and each body is filled with its own index. Unequal lengths
  // make a wrong offset after the deletes land in the wrong place, and the fill tells whose bytes
  // were moved.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(AddFill("f" + std::to_string(i), 72 + 8 * i, static_cast<char>(i)), i);
  ASSERT_EQ(DeleteAttr(kAttrFill, 3), 0);
  ASSERT_EQ(DeleteAttr(kAttrFill, 1), 0);
  int16_t max = 0, count = 0;
  GetAttrMaxInd(kAttrFill, &max);
  GetAttrCount(kAttrFill, &count);
  EXPECT_EQ(max, 5);
  EXPECT_EQ(count, 3);
  tb::Ptr copy = nullptr;
  EXPECT_EQ(GetAttr(kAttrFill, 3, &copy), kAttrDeleted);
  EXPECT_EQ(copy, nullptr);
  // GetAttr reports a deleted index, while AskAttrib falls back to a live record. The fallback
  // covers gaps only: index 0 still fails below, and so does a kind with no records.
  ASSERT_EQ(AskAttrib(kAttrFill, 3, &copy), 0);
  EXPECT_EQ(Field16(copy, 36), 2) << "the lowest live index serves";
  KillPointer(&copy);
  EXPECT_EQ(AskAttrib(kAttrFill, 0, &copy), kAttrBadIndex);
  ExpectConsistent(kAttrFill);
  EXPECT_EQ(NameAt(kAttrFill, 5), "f5");
  EXPECT_EQ(static_cast<unsigned char>(GetAttrRec(kAttrFill, 5)[60]), 5) << "the moved record's bytes";
  // Indexes 1 and 3 are free, so they are filled in that order; with 1 to 5 all in use the next
  // record extends the range to 6.
  EXPECT_EQ(AddFill("new"), 1);
  EXPECT_EQ(AddFill("newer"), 3);
  EXPECT_EQ(AddFill("newest"), 6);
  ExpectConsistent(kAttrFill);
}

TEST_F(AttrStore, NamesAreUniqueWithoutRegardToCase) {
  const int16_t a = AddFill("Brick");
  int16_t found = 0;
  EXPECT_EQ(FindAttrByName(kAttrFill, "bRICK", &found), 0);
  EXPECT_EQ(found, a);
  EXPECT_EQ(FindAttrByName(kAttrFill, "Stone", &found), kAttrNoName);
  EXPECT_EQ(FindAttrByName(kAttrFill, "", &found), kAttrBadName);

  std::vector<char> r = MakeRec("BRICK", 0, 80);
  tb::Ptr p = PtrRec(r);
  EXPECT_EQ(AddAttr(kAttrFill, p), kAttrDupName);
  KillPointer(&p);
  // The name field needs room for a terminating zero, so 31 characters are the most a name can
  // have.
  std::vector<char> longName = MakeRec(std::string(32, 'x'), 0, 80);
  p = PtrRec(longName);
  EXPECT_EQ(AddAttr(kAttrFill, p), kAttrBadName);
  KillPointer(&p);
  // A pointer block whose size is not the record's length.
  p = NewBlockClear(88);
  std::memcpy(p, MakeRec("odd", 0, 80).data(), 80);
  EXPECT_EQ(AddAttr(kAttrFill, p), kAttrBadLength);
  KillPointer(&p);
  // A layer record of another length than 48 could never be read back.
  p = PtrRec(MakeRec("layer", 0, 56));
  EXPECT_EQ(AddAttr(kAttrLayer, p), kAttrBadLength);
  KillPointer(&p);
}

TEST_F(AttrStore, AddStampsTheCallersRecord) {
  // The index 9 given here is ignored: AddAttr picks the lowest free one and stamps 1 into the
  // caller's record along with version and checksum, so that copy ends up byte for byte equal to
  // the stored one.
  std::vector<char> r = MakeRec("Dim", 9, 160);
  tb::Ptr p = PtrRec(r);
  ASSERT_EQ(AddAttr(kAttrDimStandard, p), 0);
  EXPECT_EQ(Field16(p, 36), 1);
  EXPECT_EQ(Field16(p, 46), 3) << "dimension standards are version 3";
  EXPECT_TRUE(CheckAttrChecksum(p));
  EXPECT_EQ(std::memcmp(p, GetAttrRec(kAttrDimStandard, 1), 160), 0);
  KillPointer(&p);
  p = PtrRec(MakeRec("Pen", 0, 64));
  ASSERT_EQ(AddAttr(kAttrPen, p), 0);
  EXPECT_EQ(Field16(p, 46), 2);
  KillPointer(&p);
}

TEST_F(AttrStore, ModifyResizesAndShiftsTheRecordsBehind) {
  AddFill("a", 80, 'a');
  AddFill("b", 96, 'b');
  AddFill("c", 88, 'c');
  // Record 2 goes from 96 to 200, 80 and 120 bytes, so the record behind it moves both back and
  // forward. The last bytes of records 1 and 3, at 79 and 87, would change if the shift were off.
  for (int32_t length : {200, 80, 120}) {
    tb::Ptr p = nullptr;
    ASSERT_EQ(GetAttr(kAttrFill, 2, &p), 0);
    std::vector<char> r = MakeRec("B", 2, length, 'z');
    tb::Ptr q = PtrRec(r);
    ASSERT_EQ(ModifyAttr(kAttrFill, q), 0) << length;
    EXPECT_EQ(Field16(q, 44), Field16(r.data(), 44)) << "the caller's copy keeps its checksum";
    EXPECT_NE(std::memcmp(q + 40, r.data() + 40, 4), 0) << "but gets the modification time";
    KillPointer(&p);
    KillPointer(&q);
    ExpectConsistent(kAttrFill);
    EXPECT_EQ(NameAt(kAttrFill, 2), "B");
    EXPECT_EQ(GetAttrRec(kAttrFill, 2)[length - 1], 'z');
    EXPECT_EQ(GetAttrRec(kAttrFill, 3)[87], 'c');
    EXPECT_EQ(GetAttrRec(kAttrFill, 1)[79], 'a');
  }
  // Renaming to an existing name fails and changes nothing; another case of its own name is fine.
  tb::Handle block = GetAttrBlockHdl(kAttrFill);
  const std::string before(*block, static_cast<size_t>(GetHdlSize(block)));
  tb::Ptr q = PtrRec(MakeRec("C", 2, 80));
  EXPECT_EQ(ModifyAttr(kAttrFill, q), kAttrDupName);
  KillPointer(&q);
  EXPECT_EQ(std::string(*block, static_cast<size_t>(GetHdlSize(block))), before);
  q = PtrRec(MakeRec("b", 2, 80));
  EXPECT_EQ(ModifyAttr(kAttrFill, q), 0);
  KillPointer(&q);
  // Index 9 is beyond the maximum of 3 and so a bad index; index 1, once deleted, lies inside the
  // range and gives kAttrDeleted.
  q = PtrRec(MakeRec("zz", 9, 80));
  EXPECT_EQ(ModifyAttr(kAttrFill, q), kAttrBadIndex);
  KillPointer(&q);
  ASSERT_EQ(DeleteAttr(kAttrFill, 1), 0);
  q = PtrRec(MakeRec("zz", 1, 80));
  EXPECT_EQ(ModifyAttr(kAttrFill, q), kAttrDeleted);
  KillPointer(&q);
}

TEST_F(AttrStore, ModifyThatCannotGrowLeavesTheKindAsItWas) {
  AddFill("a", 80, 'a');
  AddFill("b", 80, 'b');
  tb::Handle block = GetAttrBlockHdl(kAttrFill);
  const std::string before(*block, static_cast<size_t>(GetHdlSize(block)));
  // Allocated before the ceiling is set, so that the failure comes from growing the store and not
  // from building the test record. Going from 80 to 4096 bytes needs 4016 more, far above the 64
  // left.
  tb::Ptr q = PtrRec(MakeRec("a", 1, 4096, 'q'));
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64);
  EXPECT_NE(ModifyAttr(kAttrFill, q), 0);
  tb::SetMemoryCeiling(0);
  KillPointer(&q);
  EXPECT_EQ(std::string(*block, static_cast<size_t>(GetHdlSize(block))), before);
  ExpectConsistent(kAttrFill);
}

TEST_F(AttrStore, PutAtIndexUsesTheRecordsOwnFreeIndex) {
  tb::Ptr p = PtrRec(MakeRec("seven", 7, 80));
  ASSERT_EQ(PutAttrAtIndex(kAttrFill, p, false), 0);
  KillPointer(&p);
  EXPECT_EQ(NameAt(kAttrFill, 7), "seven");
  p = PtrRec(MakeRec("again", 7, 80));
  // The last argument decides what happens when the record's own index is taken: false refuses,
  // true falls back to the lowest free index, here 1.
  EXPECT_EQ(PutAttrAtIndex(kAttrFill, p, false), kAttrBadIndex);
  ASSERT_EQ(PutAttrAtIndex(kAttrFill, p, true), 0);
  EXPECT_EQ(Field16(p, 36), 1);
  KillPointer(&p);
  p = PtrRec(MakeRec("SEVEN", 3, 80));
  EXPECT_EQ(PutAttrAtIndex(kAttrFill, p, true), kAttrDupName);
  // A refused record has its index cleared, so the caller can't mistake the requested 3 for a
  // place in the store.
  EXPECT_EQ(Field16(p, 36), 0);
  KillPointer(&p);
  ExpectConsistent(kAttrFill);
}

TEST_F(AttrStore, UniqueNameCutsTheNameAndCounts) {
  const std::string name31(31, 'n');
  AddFill(name31, 80, 1);
  // Same name and same body as the stored record, so no second one is made and the caller gets
  // index 1.
  tb::Ptr same = PtrRec(MakeRec(name31, 0, 80, 1));
  ASSERT_EQ(AddAttrUniqueName(kAttrFill, same), 0);
  EXPECT_EQ(Field16(same, 36), 1) << "an equal record serves";
  KillPointer(&same);
  // The body now differs, so the 31-character name is cut to 26 and a number added, 27 characters
  // in all. The second round has the same body as the record numbered 1 and still gets 2: an equal
  // body under a numbered name isn't reused.
  for (const char* expect : {"1", "2"}) {
    tb::Ptr p = PtrRec(MakeRec(name31, 0, 80, 2));
    ASSERT_EQ(AddAttrUniqueName(kAttrFill, p), 0);
    EXPECT_EQ(NameAt(kAttrFill, Field16(p, 36)), std::string(26, 'n') + expect);
    KillPointer(&p);
  }
}

TEST_F(AttrStore, AddOrReplaceOnlyReplacesItsOwnRecords) {
  AddFill("user", 80, 1);
  // "user" came in through AddAttr, so a differing record of that name doesn't displace it.
  // "model" below comes in through AddOrReplaceAttr itself and may be replaced. Byte 60 lies in
  // the body and shows which version is held.
  tb::Ptr p = PtrRec(MakeRec("USER", 0, 80, 2));
  ASSERT_EQ(AddOrReplaceAttr(kAttrFill, p), 0);
  EXPECT_EQ(Field16(p, 36), 1) << "the user's record stays and serves";
  EXPECT_EQ(GetAttrRec(kAttrFill, 1)[60], 1);
  KillPointer(&p);

  p = PtrRec(MakeRec("model", 0, 80, 3));
  ASSERT_EQ(AddOrReplaceAttr(kAttrFill, p), 0);
  const int16_t first = Field16(p, 36);
  KillPointer(&p);
  p = PtrRec(MakeRec("model", 0, 96, 4));
  ASSERT_EQ(AddOrReplaceAttr(kAttrFill, p), 0);
  const int16_t second = Field16(p, 36);
  KillPointer(&p);
  int16_t found = 0;
  ASSERT_EQ(FindAttrByName(kAttrFill, "model", &found), 0);
  EXPECT_EQ(found, second);
  EXPECT_EQ(first, second) << "the freed index is the lowest free one";
  EXPECT_EQ(GetAttrRec(kAttrFill, second)[60], 4);
  ExpectConsistent(kAttrFill);
}

TEST_F(AttrStore, SavedBlocksRestoreAndDrop) {
  AddFill("a");
  ASSERT_EQ(SaveAttrBlock(kAttrFill), 0);
  AddFill("b");
  ASSERT_EQ(DeleteAttr(kAttrFill, 1), 0);
  tb::Ptr copy = nullptr;
  // Index 1 is deleted in the live block but still present in the saved copy, which proves that
  // the two are separate.
  ASSERT_EQ(GetSavedAttr(kAttrFill, 1, &copy), 0);
  KillPointer(&copy);
  // The saved entry holds fills, so asking it for pens is a wrong kind, not a missing entry.
  EXPECT_EQ(GetSavedAttr(kAttrPen, 1, &copy), kAttrBadKind);
  char name[32];
  EXPECT_EQ(GetSavedAttrName(0, kAttrFill, 1, name), 0);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(GetSavedAttrName(1, kAttrFill, 1, name), kAttrNoSaved);
  ASSERT_EQ(RestoreAttrBlock(), 0);
  EXPECT_EQ(NameAt(kAttrFill, 1), "a");
  // Index 2 was added after the save; with the old block back the maximum is 1 again, so 2 is out
  // of range rather than deleted.
  EXPECT_EQ(CheckAttrInd(kAttrFill, 2), kAttrBadIndex);
  EXPECT_EQ(RestoreAttrBlock(), kAttrNoSaved);
  EXPECT_EQ(DropSavedAttrBlock(), kAttrNoSaved);

  ASSERT_EQ(SaveAttrBlock(kAttrFill), 0);
  AddFill("kept");
  // Dropping discards the saved copy and leaves the live block alone, so "kept" remains.
  ASSERT_EQ(DropSavedAttrBlock(), 0);
  EXPECT_EQ(NameAt(kAttrFill, 2), "kept");

  DisposeAttrBlock(kAttrCity);
  ASSERT_EQ(SaveAllAttrBlocks(), 0);
  EXPECT_EQ(CountSavedAttrBlocks(), 9) << "the kind without a block is skipped";
  DisposeAttrBlocks(kAttrKindCount);
  // The error code only marks the end of the stack; the nine blocks popped before it are back in
  // place, as the next checks show.
  EXPECT_EQ(RestoreAllAttrBlocks(), kAttrNoSaved) << "nine entries, the tenth pop finds none";
  EXPECT_EQ(NameAt(kAttrFill, 2), "kept");
  EXPECT_EQ(GetAttrBlockHdl(kAttrCity), nullptr);
}

TEST_F(AttrStore, SwapSavedBlockExchangesTheLiveOne) {
  AddFill("mine");
  ASSERT_EQ(SaveAttrBlock(kAttrFill), 0);
  ASSERT_EQ(DeleteAttr(kAttrFill, 1), 0);
  AddFill("theirs");
  // The swap keeps the entry on the stack with the former live block in it, so a second swap
  // undoes the first. The entry must still be dropped at the end.
  ASSERT_EQ(SwapSavedAttrBlock(0, kAttrFill), 0);
  EXPECT_EQ(NameAt(kAttrFill, 1), "mine");
  ASSERT_EQ(SwapSavedAttrBlock(0, kAttrFill), 0);
  EXPECT_EQ(NameAt(kAttrFill, 1), "theirs");
  EXPECT_EQ(SwapSavedAttrBlock(0, kAttrPen), kAttrBadKind);
  EXPECT_EQ(SwapSavedAttrBlock(1, kAttrFill), kAttrNoSaved);
  ASSERT_EQ(DropSavedAttrBlock(), 0);
}

TEST_F(AttrStore, ChecksumsInBothByteOrders) {
  // With everything after the length zero, the sum is the length itself, 48.
  std::vector<char> r = MakeRec("", 0, 48);
  std::memset(r.data() + 4, 0, 44);
  EXPECT_EQ(CalcAttrChecksum(r.data()), 48);
  // Words 10 and 11 take no part; trailing bytes of a length not a multiple of 4 neither.
  std::vector<char> s = MakeRec("abc", 3, 83, 0);
  const uint16_t base = CalcAttrChecksum(s.data());
  s[40] = 9;
  s[46] = 9;
  s[82] = 9;
  EXPECT_EQ(CalcAttrChecksum(s.data()), base);
  s[48] = 1;
  EXPECT_NE(CalcAttrChecksum(s.data()), base);
  // The 32-bit sum 0x00020003 folds to 2 + 3.
  std::vector<char> w(56, 0);
  const int32_t len = 56;
  std::memcpy(w.data(), &len, 4);
  // The length word already adds 56, so it is taken off here to make the total exactly 0x00020003.
  const uint32_t rest = 0x00020003u - 56;
  std::memcpy(w.data() + 48, &rest, 4);
  EXPECT_EQ(CalcAttrChecksum(w.data()), 5);

  // The same record byte-swapped word by word gives the same checksum through the swapped routine.
  std::vector<char> sw = s;
  for (size_t i = 0; i + 4 <= sw.size(); i += 4) std::swap(sw[i], sw[i + 3]), std::swap(sw[i + 1], sw[i + 2]);
  EXPECT_EQ(CalcSwappedChecksum(sw.data()), CalcAttrChecksum(s.data()));

  // A block in the other byte order: one good record, one wrong, one running past the end.
  std::vector<char> good = MakeRec("g", 1, 48, 0);
  // The sum can be stored in the record afterwards without changing it, because its own word takes
  // no part.
  const uint16_t gsum = CalcAttrChecksum(good.data());
  std::memcpy(good.data() + 44, &gsum, 2);
  std::vector<char> bad = good;
  // Changed after the checksum was stored, so this copy no longer matches it.
  bad[20] = 1;
  // Reverses the first 44 bytes as 32-bit words, but offsets 44 and 46 as separate 16-bit fields;
  // reversing them as one word would exchange checksum and version. Bytes from 48 on stay as they
  // are, which suits only records without a body.
  auto Swap = [](std::vector<char> v) {
    for (size_t i = 0; i + 4 <= 44; i += 4) std::swap(v[i], v[i + 3]), std::swap(v[i + 1], v[i + 2]);
    std::swap(v[44], v[45]);
    std::swap(v[46], v[47]);
    return v;
  };
  std::vector<char> block = Swap(good);
  std::vector<char> b2 = Swap(bad);
  block.insert(block.end(), b2.begin(), b2.end());
  EXPECT_EQ(CountBadChecksums(block.data(), static_cast<int32_t>(block.size())), 1);
  std::vector<char> b3 = Swap(good);
  // Only 20 of the third record's 48 bytes are added. Its contents are good, but a record running
  // past the end counts as bad, raising the total from 1 to 2.
  block.insert(block.end(), b3.begin(), b3.begin() + 20);
  EXPECT_EQ(CountBadChecksums(block.data(), static_cast<int32_t>(block.size())), 2);
}

TEST_F(AttrStore, RepairChecksumsCountsUnlessSilent) {
  AddFill("a");
  AddFill("b");
  // GetAttrRec points into the live block, so this write damages the stored record directly and
  // leaves its checksum stale.
  GetAttrRec(kAttrFill, 1)[60] = 7;
  GetAttrRec(kAttrFill, 2)[60] = 7;
  EXPECT_EQ(RepairAttrChecksums(false), 2);
  EXPECT_EQ(RepairAttrChecksums(false), 0);
  GetAttrRec(kAttrFill, 2)[61] = 7;
  // Silent mode returns 0 although one record was wrong; the next check shows it was repaired all
  // the same.
  EXPECT_EQ(RepairAttrChecksums(true), 0);
  EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrFill, 2)));
  // The database check's name does the same.
  GetAttrRec(kAttrFill, 1)[62] = 7;
  EXPECT_EQ(CheckAttrCheckSums(false), 1);
  EXPECT_TRUE(CheckAttrChecksum(GetAttrRec(kAttrFill, 1)));
}

TEST_F(AttrStore, ModifyRefusesAShortRecordBeforeWritingToIt) {
  AddFill("a");
  // An 8-byte block whose length field says 80: its modification time would lie beyond its end.
  tb::Ptr q = NewBlock(8);
  const int32_t length = 80;
  std::memcpy(q, &length, 4);
  std::memset(q + 4, 'n', 4);
  EXPECT_EQ(ModifyAttr(kAttrFill, q), kAttrBadLength);
  KillPointer(&q);
  EXPECT_EQ(NameAt(kAttrFill, 1), "a");
}

TEST_F(AttrStore, DisposingTheManagerFreesEverySavedBlock) {
  DisposeAttrManager();
  // Measured with the manager disposed, so the baseline holds none of the store's own memory and
  // the comparison at the end can be exact.
  const int64_t empty = tb::GetMemoryInUse();
  ResetAttrStore();
  AddFill("a", 400);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(SaveAttrBlock(kAttrFill), 0);
  ASSERT_EQ(CountSavedAttrBlocks(), 12);
  DisposeAttrManager();
  EXPECT_EQ(CountSavedAttrBlocks(), 0);
  EXPECT_EQ(tb::GetMemoryInUse(), empty) << "no saved copy is left behind";
}

TEST_F(AttrStore, AlternativeLayerSet) {
  // With no alternative set installed, switching to it fails, while switching to the main set
  // succeeds even though it is already in use.
  EXPECT_EQ(UseAltLayerSet(), kAttrNotFound);
  EXPECT_EQ(UseMainLayerSet(), 0);
  EXPECT_FALSE(AltLayerSetInstalled());
}

}  // namespace

}  // namespace attr_store_test
