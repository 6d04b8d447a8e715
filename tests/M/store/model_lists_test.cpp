// The model's material, fill, fill-data, light and texture lists: what a new model has, appends and
// fetches, the 16-bit count limit, appends that cannot grow, and the record layouts the model file
// and the add-on interface read.
#include "M/store/model_lists.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "platform/toolbox/memory.h"

namespace model_lists_test {

namespace {

using namespace m3d;

// Gives each list test a store of its own, made in SetUp with model 0 current. TearDown clears the
// memory fault hook before it releases the store, so a test that stops at a failed ASSERT while
// faults are on cannot pass them to the next test.
class ModelListStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitModelStore(nullptr, nullptr, true), 0); }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    ReleaseModelStore();
  }
  static UmatRec Material(const char* name, int16_t genfrom) {
    UmatRec r{};
    // The record starts zeroed and the copy stops one byte short of the field, so the name ends in
    // a zero however long the argument is.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.genfrom = genfrom;
    r.red = 1000, r.green = 2000, r.blue = 3000;
    r.texCos = 1;
    return r;
  }
};

// Every allocating call that grows a block fails.
tb::MemFault FailGrowth(tb::MemCall call, tb::Size) {
  // New handles still succeed, so an append that fits the block it has goes through; only one that
  // must enlarge it fails.
  return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
}

// Counts up across calls of the hook below, so it must be set to 0 before each run that is to be
// counted.
int gNewHandles = 0;
int gFailAtNewHandle = 0;
// The gFailAtNewHandle-th new handle from now on fails.
tb::MemFault FailNthNewHandle(tb::MemCall call, tb::Size) {
  // Plain and cleared new handles share one count; other memory calls neither fail nor advance it.
  if (call != tb::MemCall::kNewHandle && call != tb::MemCall::kNewHandleClear) return tb::MemFault::kNone;
  // Exactly one call fails. With gFailAtNewHandle at 3, handles 1 and 2 are made, the third is
  // refused and the fourth is made again, so the code's own clean-up and retries see working
  // memory.
  return ++gNewHandles == gFailAtNewHandle ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST(ModelListRecords, FieldsLieWhereTheModelFileAndTheAddOnInterfaceReadThem) {
  EXPECT_EQ(sizeof(UmatRec), 100u);
  EXPECT_EQ(sizeof(UfilRec), 44u);
  EXPECT_EQ(sizeof(LightRec), 64u);
  // A record filled field by field: the bytes at each offset carry the field.
  UmatRec r{};
  r.mtype = 21;
  r.red = 0x1234;
  r.ka = 11, r.kt = 44;
  r.specRed = 0x5678;
  r.emisRed = 0x1111;
  r.genfrom = -12;
  r.fill = -3;
  r.fillPen = 7;
  r.rtxt = 0x01020304;
  r.texCos = 0.5f, r.texSin = -0.25f;
  // The checks read raw bytes, not members: two fields that change places would keep the size at
  // 100 and still break a reader that goes by offset.
  const auto* b = reinterpret_cast<const unsigned char*>(&r);
  auto i16 = [b](size_t at) {
    int16_t v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
  };
  auto f32 = [b](size_t at) {
    float v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
  };
  EXPECT_EQ(i16(32), 21);
  EXPECT_EQ(i16(34), 0x1234);
  EXPECT_EQ(i16(40), 11);
  // ka at 40 and kt at 46 leave room for two 16-bit fields between them.
  EXPECT_EQ(i16(46), 44);
  EXPECT_EQ(i16(52), 0x5678);
  EXPECT_EQ(i16(58), 0x1111);
  EXPECT_EQ(i16(66), -12);
  EXPECT_EQ(i16(68), -3);
  EXPECT_EQ(i16(70), 7);
  int32_t rtxt;
  std::memcpy(&rtxt, b + 72, sizeof rtxt);
  EXPECT_EQ(rtxt, 0x01020304);
  EXPECT_EQ(f32(76), 0.5f);
  EXPECT_EQ(f32(80), -0.25f);
  // texSin takes bytes 80 to 83, so the last 16 bytes belong to no field set above.
  for (size_t at = 84; at < 100; at++) EXPECT_EQ(b[at], 0) << "the tail stays zero: byte " << at;
}

TEST_F(ModelListStore, ANewModelHasFiveEmptyListsAndTheFirstEntryGetsIndexOne) {
  for (int16_t model : {int16_t{0}, int16_t{5}}) {
    ASSERT_EQ(SelectModel(model, true), 0) << model;
    EXPECT_EQ(GetUMATNum(), 0);
    EXPECT_EQ(GetUFILNum(), 0);
    EXPECT_EQ(GetFIDESNum(), 0);
    EXPECT_EQ(GetLGHTNum(), 0);
    EXPECT_EQ(GetRTXTNum(), 0);
    EXPECT_EQ(GetModelListBytes(), 0);
    const UmatRec glass = Material("Glass", 4);
    EXPECT_EQ(AddUMAT(&glass), 1);
  }
  // Each model keeps its own lists.
  ASSERT_EQ(SelectModel(0, false), 0);
  // Model 5 took an append as well; a count of 2 here would mean that the two models share a list.
  EXPECT_EQ(GetUMATNum(), 1);
}

TEST_F(ModelListStore, AppendsKeepCopiesThatFetchesGiveBack) {
  const UmatRec a = Material("Brick", 3), b = Material("PEN_MATERIAL12", -12);
  ASSERT_EQ(AddUMAT(&a), 1);
  ASSERT_EQ(AddUMAT(&b), 2);
  // Appending a record of the list itself: the list may move as it grows, the copy stays whole.
  for (int k = 0; k < 30; k++) ASSERT_EQ(AddUMAT(GetUMAT(nullptr, 2)), 3 + k);
  // Two appends and thirty copies of entry 2 make 32 entries, so the last one must equal b.
  UmatRec* got = nullptr;
  // The macro takes got by reference and compares after the call, so this checks that the returned
  // pointer and the stored one agree.
  ASSERT_EQ(GetUMAT(&got, 32), got);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, &b, sizeof b), 0);
  EXPECT_STREQ(GetUMAT(nullptr, 1)->name, "Brick");
  for (int32_t bad : {0, -1, 33}) {
    // got is made valid first, so the null below shows that a refused index clears the caller's
    // pointer instead of leaving the old one. Index 33 is one past the end.
    got = GetUMAT(nullptr, 1);
    EXPECT_EQ(GetUMAT(&got, bad), nullptr) << bad;
    EXPECT_EQ(got, nullptr) << bad;
  }
  // Materials are found by where they came from.
  EXPECT_EQ(FindUMatByGenfrom(-12), 2);
  EXPECT_EQ(FindUMatByGenfrom(3), 1);
  EXPECT_EQ(FindUMatByGenfrom(99), 0);
  EXPECT_EQ(GetUMATNum(), 32);

  const std::string longName(40, 'x');
  ASSERT_EQ(AddUFIL(9, longName.c_str(), 1, 10), 1);
  ASSERT_EQ(AddUFIL(-2, "Hatch", 0, 0), 2);
  const UfilRec* f = GetUFIL(nullptr, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->name), std::string(31, 'x')) << "names are cut to 31 characters";
  EXPECT_EQ(f->status, 0);
  EXPECT_EQ(f->source, 9);
  EXPECT_EQ(f->dataStart, 1);
  EXPECT_EQ(f->dataLength, 10);
  EXPECT_STREQ(GetUFIL(nullptr, 2)->name, "Hatch");
  EXPECT_EQ(GetUFIL(nullptr, 3), nullptr);
}

TEST_F(ModelListStore, FillDataIsAppendedByteByByte) {
  const char ten[] = "0123456789", five[] = "abcde";
  // A length of zero is refused like a negative one, not taken as an empty append.
  EXPECT_EQ(AddFIDES(0, ten), -1111);
  EXPECT_EQ(AddFIDES(-3, ten), -1111);
  EXPECT_EQ(GetFIDESNum(), 0) << "nothing appended";
  EXPECT_EQ(AddFIDES(10, ten), 1);
  // The answer is the position, from 1, of the first byte added: ten digits fill 1 to 10, so these
  // five begin at 11 and end at 15.
  EXPECT_EQ(AddFIDES(5, five), 11);
  EXPECT_EQ(GetFIDESNum(), 15);
  char* p = nullptr;
  ASSERT_NE(GetFIDES(&p, 11), nullptr);
  EXPECT_EQ(std::string(p, 5), "abcde");
  EXPECT_EQ(*GetFIDES(nullptr, 10), '9');
  EXPECT_EQ(GetFIDES(nullptr, 16), nullptr);
  EXPECT_EQ(GetFIDES(nullptr, 0), nullptr);
}

TEST_F(ModelListStore, ListBytesCountEachRecordAsTheModelFileHoldsIt) {
  const UmatRec m = Material("Wood", 1);
  ASSERT_EQ(AddUMAT(&m), 1);
  ASSERT_EQ(AddUMAT(&m), 2);
  ASSERT_EQ(AddUFIL(1, "Fill", 1, 7), 1);
  ASSERT_EQ(AddFIDES(7, "1234567"), 1);
  const LightRec light{};
  ASSERT_EQ(AddLGHT(&light), 1);
  ASSERT_EQ(AddRTXT(nullptr), 1);
  ASSERT_EQ(AddRTXT(nullptr), 2);
  // One light of 64, one fill of 44, two materials of 100, two textures of 60 and 7 bytes of fill
  // data: 435.
  EXPECT_EQ(GetModelListBytes(), 64 + 44 + 2 * 100 + 2 * 60 + 7);
  // Clearing empties the lists but keeps them, so the append below gets index 1 again. After
  // FreeModelLists an append is refused.
  ClearModel(false);
  EXPECT_EQ(GetModelListBytes(), 0) << "clearing the model empties its lists";
  EXPECT_EQ(GetUFILNum(), 0);
  EXPECT_EQ(AddUMAT(&m), 1);
}

TEST_F(ModelListStore, NoListGrowsPast32767Entries) {
  const UmatRec m = Material("M", 1);
  const LightRec light{};
  // The four lists are filled in step, and each append must answer the running count, so a skipped
  // or repeated index stops the test at once.
  for (int32_t i = 1; i <= kMaxListEntries; i++) {
    ASSERT_EQ(AddUMAT(&m), i);
    ASSERT_EQ(AddUFIL(1, "F", 0, 0), i);
    ASSERT_EQ(AddLGHT(&light), i);
    ASSERT_EQ(AddRTXT(nullptr), i);
  }
  EXPECT_EQ(AddUMAT(&m), -1111);
  // Unlike AddUMAT, this call gives no error on a full list, so its caller still holds an index
  // that exists.
  EXPECT_EQ(NewUMatFor(0, 5), 1) << "a full list answers its first material";
  EXPECT_EQ(AddUFIL(1, "F", 0, 0), -1111);
  EXPECT_EQ(AddLGHT(&light), -1111);
  EXPECT_EQ(AddRTXT(nullptr), -1111);
  EXPECT_EQ(GetUMATNum(), 32767);
  EXPECT_EQ(GetUFILNum(), 32767);
  EXPECT_EQ(GetLGHTNum(), 32767);
  EXPECT_EQ(GetRTXTNum(), 32767);
  // Fill data counts bytes: it is not bound by the entry limit.
  std::string bytes(40000, 'b');
  EXPECT_EQ(AddFIDES(static_cast<int32_t>(bytes.size()), bytes.data()), 1);
}

TEST_F(ModelListStore, AnAppendThatCannotGrowKeepsTheEntries) {
  const UmatRec m = Material("Stone", 2);
  for (int k = 0; k < 9; k++) ASSERT_EQ(AddUMAT(&m), k + 1);  // the first block holds nine
  ASSERT_EQ(AddFIDES(3, "abc"), 1);
  tb::SetMemFaultHook(FailGrowth);
  EXPECT_EQ(AddUMAT(&m), -1111);
  // The data is long so that it outgrows the room left after three bytes; a short append might fit
  // without a resize and never meet the hook.
  EXPECT_EQ(AddFIDES(2000, std::string(2000, 'z').data()), -1111);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(GetUMATNum(), 9);
  EXPECT_STREQ(GetUMAT(nullptr, 9)->name, "Stone");
  EXPECT_EQ(GetFIDESNum(), 3);
  EXPECT_EQ(*GetFIDES(nullptr, 3), 'c');
  // The refused append used up no index: the next one that succeeds is number 10.
  EXPECT_EQ(AddUMAT(&m), 10);
}

TEST_F(ModelListStore, AModelWhoseListsCannotBeMadeIsNotMade) {
  // Each of the model's allocations fails in turn: the model is refused whole, never half made, and
  // the current model stays as it was.
  for (gFailAtNewHandle = 1; gFailAtNewHandle <= 40; gFailAtNewHandle++) {
    // Restarted each round, so the failing number is counted from the start of this SelectModel
    // call.
    gNewHandles = 0;
    tb::SetMemFaultHook(FailNthNewHandle);
    const int16_t r = SelectModel(7, true);
    // Lifted before any check, since the appends below must run with working memory.
    tb::SetMemFaultHook(nullptr);
    // If a model took 8 handles, rounds 1 to 8 would be refused and round 9 would land here.
    if (r == 0) {
      // Fewer allocations than the failing one: the model was made with every list.
      EXPECT_EQ(GetUMATNum(), 0);
      const UmatRec m = Material("M", 1);
      EXPECT_EQ(AddUMAT(&m), 1);
      EXPECT_EQ(AddUFIL(1, "F", 0, 0), 1);
      EXPECT_EQ(AddFIDES(1, "x"), 1);
      DropModel(7);
      break;
    }
    EXPECT_EQ(r, -1111) << gFailAtNewHandle;
    EXPECT_EQ(GetCurModelIndex(), 0) << gFailAtNewHandle;
  }
  // The loop leaves the number of the first round that succeeded, so more than 5 means at least
  // five refusals.
  EXPECT_GT(gFailAtNewHandle, 5) << "the model's arrays and lists were each refused once";
  // A loop that never succeeded ends with the counter at 41 and fails here.
  EXPECT_LE(gFailAtNewHandle, 40) << "a model is made with fewer than 40 allocations";
}

TEST_F(ModelListStore, InitAndFreeActOnTheCurrentModel) {
  const UmatRec m = Material("M", 1);
  ASSERT_EQ(AddUMAT(&m), 1);
  EXPECT_EQ(InitModelLists(), 0) << "lists already made stay";
  EXPECT_EQ(GetUMATNum(), 1);
  // The model stays current without lists: counts read 0 and appends are refused until
  // InitModelLists makes them again.
  FreeModelLists();
  EXPECT_EQ(GetUMATNum(), 0);
  EXPECT_EQ(AddUMAT(&m), -1111) << "no list to append to";
  EXPECT_EQ(AddFIDES(1, "x"), -1111);
  const LightRec light{};
  EXPECT_EQ(AddLGHT(&light), -1111);
  ASSERT_EQ(InitModelLists(), 0);
  EXPECT_EQ(AddUMAT(&m), 1);
  EXPECT_EQ(AddFIDES(1, "x"), 1);
  // Dropping the current model leaves none selected. Counts then answer 0, while calls that would
  // add or make something answer -1111.
  DropModel(0);
  EXPECT_EQ(InitModelLists(), -1111) << "no current model";
  EXPECT_EQ(GetUMATNum(), 0);
  EXPECT_EQ(AddUMAT(&m), -1111);
  EXPECT_EQ(AddUFIL(1, "F", 0, 0), -1111);
  EXPECT_EQ(GetModelListBytes(), 0);
  FreeModelLists();
}

}  // namespace

}  // namespace model_lists_test
