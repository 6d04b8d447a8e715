// The engine's attribute table: empty entries fail as a store error would, names are cut and
// checked before the store is asked, and the attribute store's own operations answer through it.
#include "M/store/attr_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"

namespace attr_bridge_test {

namespace {

using namespace m3d;

int gFinds = 0;
std::string gAsked;
int16_t gAskedKind = 0;

int16_t CountingFind(int16_t kind, const char* name, int16_t* index) {
  gFinds++;
  gAsked = name;
  gAskedKind = kind;
  *index = 7;
  return 0;
}

int16_t FailingName(int16_t, int16_t, char* name) {
  std::strcpy(name, "junk");
  return 1904;
}

int16_t NegativeMax(int16_t, int16_t* max) {
  *max = -3;
  return 0;
}

class AttrBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    gFinds = 0;
    gAsked.clear();
  }
  void TearDown() override { RegisterAttrAccess(nullptr); }
};

TEST_F(AttrBridge, EmptyEntriesFailAsAStoreErrorWould) {
  RegisterAttrAccess(nullptr);
  EXPECT_EQ(GetFillMaxInd(), 0);
  EXPECT_EQ(GetLineTypeMaxInd(), 0);
  EXPECT_EQ(GetMatMaxInd(), 0);
  char name[32] = "old";
  EXPECT_EQ(GetFillName(1, name), -1111);
  EXPECT_STREQ(name, "") << "a failed name is empty";
  EXPECT_EQ(FindFillByName("Brick"), -1111);
  EXPECT_EQ(FindLineTypeByName("Dashed"), -1111);
  EXPECT_EQ(FindMatByName("Glass"), -1111);
}

TEST_F(AttrBridge, NamesAreCheckedAndCutBeforeTheStoreIsAsked) {
  AttrAccessProcs procs{};
  procs.findByName = CountingFind;
  procs.name = FailingName;
  procs.highestIndex = NegativeMax;
  RegisterAttrAccess(&procs);
  EXPECT_EQ(FindMatByName(""), -1111);
  EXPECT_EQ(FindMatByName(nullptr), -1111);
  EXPECT_EQ(gFinds, 0) << "an empty name never reaches the store";
  const std::string longName(40, 'n');
  EXPECT_EQ(FindFillByName(longName.c_str()), 7);
  EXPECT_EQ(gAsked, std::string(31, 'n'));
  EXPECT_EQ(gAskedKind, 3);
  EXPECT_EQ(FindLineTypeByName("Dashed"), 7);
  EXPECT_EQ(gAskedKind, 2);
  EXPECT_EQ(FindMatByName("Glass"), 7);
  EXPECT_EQ(gAskedKind, 6);
  char name[32] = "old";
  EXPECT_EQ(GetMatAttrName(2, name), -1111);
  EXPECT_STREQ(name, "") << "what a failing store wrote is not handed on";
  EXPECT_EQ(GetMatMaxInd(), 0) << "a negative highest index is a failure";
}

TEST_F(AttrBridge, TheAttributeStoresOperationsAnswerThroughTheTable) {
  ASSERT_EQ(InitAttrManager(), 0);
  for (AttrKind k : {kAttrMaterial, kAttrFill, kAttrLineType}) {
    tb::Handle empty = NewHdl(0);
    ASSERT_EQ(InstallAttrBlock(k, 0, &empty), 0);
  }
  const AttrAccessProcs procs{GetAttrRecQuick, GetAttr, AddAttr, GetAttrMaxInd, FindAttrByName, GetAttrName,
                              LineItemSize};
  RegisterAttrAccess(&procs);
  EXPECT_EQ(GetMatMaxInd(), 0);
  EXPECT_EQ(GetFillMaxInd(), 0);
  EXPECT_EQ(FindMatByName("Glass"), -1111) << "no material of that name";
  char name[32] = "old";
  EXPECT_EQ(GetFillName(1, name), -1111);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetAttrAccess().lineItemSize, &LineItemSize);
  InitAttrManager();
}

}  // namespace

}  // namespace attr_bridge_test
