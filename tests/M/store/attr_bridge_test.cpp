// The engine's attribute table: empty entries fail as a store error would, names are cut and
// checked before the store is asked, and the attribute store's own operations answer through it.
#include "M/store/attr_bridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"

namespace attr_bridge_test {

namespace {

using namespace m3d;

// The fakes below record into these counters and the tests read them back. SetUp clears the count
// and the name but not the kind, so a test may rely on gAskedKind only after a find of its own has
// set it.
int gFinds = 0;
std::string gAsked;
int16_t gAskedKind = 0;

// Answers 7 for whatever name it is asked, so a 7 from a Find...ByName call shows that the store's
// index was passed through.
int16_t CountingFind(int16_t kind, const char* name, int16_t* index) {
  gFinds++;
  gAsked = name;
  gAskedKind = kind;
  *index = 7;
  return 0;
}

// Writes to the buffer before it fails, so the caller has to empty the name after the call and not
// just before it.
int16_t FailingName(int16_t, int16_t, char* name) {
  std::strcpy(name, "junk");
  return 1904;
}

// Reports success with a negative value: only a check of the value itself, not of the error code,
// can turn it into 0.
int16_t NegativeMax(int16_t, int16_t* max) {
  *max = -3;
  return 0;
}

// Records the fake store hands out by index: fills 1 plain with a pattern, 2 one hatch line, 3 no
// lines and no pattern, 4 too short; material 5.
int16_t FakeCopy(int16_t kind, int16_t index, tb::Ptr* copy) {
  *copy = nullptr;
  if (kind == 3 && index >= 1 && index <= 4) {
    FillRec f{};
    // Record 4 gets a full-size block but states a length of 40, so it is the stated length that
    // makes it unusable.
    f.head.length = index == 4 ? 40 : static_cast<int32_t>(sizeof f);
    // One nonzero pattern byte is enough for a fill without hatch lines to count as not empty.
    if (index == 1) f.bitPattern[3] = 0x18;
    if (index == 2) f.hLineNumb = 1, f.hSpac = 0.5;
    *copy = NewBlockClear(sizeof f);
    std::memcpy(*copy, &f, sizeof f);
    return 0;
  }
  if (kind == 6 && index == 5) {
    MaterialRec m{};
    m.head.length = sizeof m;
    m.mtype = 21;
    m.surfaceRGB[0] = 100, m.surfaceRGB[1] = 200, m.surfaceRGB[2] = 300;
    *copy = NewBlockClear(sizeof m);
    std::memcpy(*copy, &m, sizeof m);
    return 0;
  }
  return 1904;
}

// CountingAdd does not raise gHighest, so each test sets the highest index it wants to simulate.
int16_t gHighest = 0;
int gAdds = 0;
int16_t SetMax(int16_t, int16_t* max) {
  *max = gHighest;
  return 0;
}
int16_t CountingAdd(int16_t, tb::Ptr rec) {
  gAdds++;
  const int16_t index = static_cast<int16_t>(gHighest + 1);
  // The return value carries only the error code; the new index is reported in the record's own
  // header.
  std::memcpy(rec + offsetof(AttrRecHeader, index), &index, sizeof index);
  return 0;
}

class AttrBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    gFinds = 0;
    gAsked.clear();
  }
  // The table outlives a test, so it is emptied here to keep one test's fakes from answering in
  // the next.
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
  // A name buffer holds 32 bytes with its terminator, so 31 of the 40 characters are left when the
  // store is asked.
  const std::string longName(40, 'n');
  EXPECT_EQ(FindFillByName(longName.c_str()), 7);
  EXPECT_EQ(gAsked, std::string(31, 'n'));
  EXPECT_EQ(gAskedKind, 3);
  EXPECT_EQ(FindLineTypeByName("Dashed"), 7);
  EXPECT_EQ(gAskedKind, 2);
  EXPECT_EQ(FindMatByName("Glass"), 7);
  EXPECT_EQ(gAskedKind, 6);
  char name[32] = "old";
  // The fake fails with 1904, yet the caller sees -1111: the store's own error code is not passed
  // on.
  EXPECT_EQ(GetMatAttrName(2, name), -1111);
  EXPECT_STREQ(name, "") << "what a failing store wrote is not handed on";
  EXPECT_EQ(GetMatMaxInd(), 0) << "a negative highest index is a failure";
}

TEST_F(AttrBridge, FillsAndMaterialsAreReadFromCopies) {
  AttrAccessProcs procs{};
  procs.recordCopy = FakeCopy;
  RegisterAttrAccess(&procs);
  // A usable fill keeps its index; an empty, too short or missing one has it set to 0, as fill 3
  // shows by existing but drawing nothing.
  struct Case {
    int16_t index, kept;
  } const cases[] = {{1, 1}, {2, 2}, {3, 0}, {4, 0}, {9, 0}, {0, 0}};
  for (const Case& c : cases) {
    int16_t index = c.index;
    DropEmptyFill(&index);
    EXPECT_EQ(index, c.kept) << "fill " << c.index;
  }
  MaterialRec m{};
  ASSERT_EQ(GetMatAttr(5, &m), 0);
  EXPECT_EQ(m.mtype, 21);
  uint16_t colour[3] = {9, 9, 9};
  GetMatAttrColor(5, colour);
  EXPECT_EQ(colour[2], 300);
  // The array still holds 100, 200, 300 from material 5, so the zeros must be written by this
  // failed read.
  GetMatAttrColor(6, colour);
  EXPECT_EQ(colour[0] + colour[1] + colour[2], 0) << "a missing material is black";
  EXPECT_EQ(GetMatAttr(6, &m), -1111);
  EXPECT_EQ(m.mtype, 21) << "a failed read leaves the definition";

  // Hatched needs a positive line count and a nonzero spacing, while plain depends on the line
  // count alone. One line with spacing 0 is therefore neither.
  struct Kind {
    int16_t lines;
    double spacing;
    bool hatched, plain;
  } const kinds[] = {{0, 1.0, false, true}, {-2, 1.0, false, true}, {1, 0.5, true, false}, {1, 0.0, false, false}};
  for (const Kind& k : kinds) {
    FillRec f{};
    f.hLineNumb = k.lines;
    f.hSpac = k.spacing;
    // Both start as true so that a flag left unwritten would fail the cases expecting false.
    bool hatched = true, plain = true;
    FillKindFlags(&f, &hatched, &plain);
    EXPECT_EQ(hatched, k.hatched) << k.lines << " lines, spacing " << k.spacing;
    EXPECT_EQ(plain, k.plain) << k.lines << " lines, spacing " << k.spacing;
  }
}

TEST_F(AttrBridge, CopiesHandedOutAreConvertedForTheEngine) {
  AttrAccessProcs procs{};
  procs.recordCopy = FakeCopy;
  RegisterAttrAccess(&procs);
  tb::Ptr block = nullptr;
  int32_t length = -1;
  GetFillAttr(2, &block, &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, 80);
  const FillRec* f = reinterpret_cast<const FillRec*>(block);
  // The fake stored a spacing of 0.5 and a zero flags field, so both the factor of 100 and the set
  // low bit come from the conversion.
  EXPECT_EQ(f->hSpac, 50.0);
  EXPECT_EQ(f->head.flags & 1, 1);
  // The copy belongs to the caller. The pointer keeps its old value afterwards, so the null checks
  // below show that a failed read clears it.
  DisposeBlock(block);
  for (int16_t bad : {int16_t{4}, int16_t{9}}) {
    GetFillAttr(bad, &block, &length);
    EXPECT_EQ(block, nullptr) << bad;
    EXPECT_EQ(length, 0) << bad;
  }
  GetLineTypeAttr(1, &block, &length);
  EXPECT_EQ(block, nullptr) << "no line types in the fake store";
  EXPECT_EQ(length, 0);
}

TEST_F(AttrBridge, TheAttributeStoresOperationsAnswerThroughTheTable) {
  ASSERT_EQ(InitAttrManager(), 0);
  // Each kind gets a zero-length block, so the highest indexes asked for below start at 0.
  for (AttrKind k : {kAttrMaterial, kAttrFill, kAttrLineType}) {
    tb::Handle empty = NewHdl(0);
    ASSERT_EQ(InstallAttrBlock(k, 0, &empty), 0);
  }
  // The entries are filled by position and must follow the order in which AttrAccessProcs declares
  // its members.
  const AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                              FindAttrByName,  GetAttrName, LineItemSize};
  RegisterAttrAccess(&procs);
  EXPECT_EQ(GetMatMaxInd(), 0);
  EXPECT_EQ(GetFillMaxInd(), 0);
  EXPECT_EQ(FindMatByName("Glass"), -1111) << "no material of that name";
  char name[32] = "old";
  EXPECT_EQ(GetFillName(1, name), -1111);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetAttrAccess().lineItemSize, &LineItemSize);
  // A material definition added through the table is read back.
  MaterialRec m{};
  std::strcpy(m.head.name, "Glass");
  m.head.length = 12345;  // set to the definition's size by the add
  m.surfaceRGB[1] = 777;
  const int16_t glass = AddMatAttr(&m);
  ASSERT_GT(glass, 0);
  EXPECT_EQ(FindMatByName("Glass"), glass);
  EXPECT_EQ(GetMatMaxInd(), glass);
  uint16_t colour[3] = {};
  GetMatAttrColor(glass, colour);
  EXPECT_EQ(colour[1], 777);
  EXPECT_EQ(GetMatAttrName(glass, name), 0);
  EXPECT_STREQ(name, "Glass");
  // The same definition again is the same material; a changed one replaces it under its name.
  EXPECT_EQ(AddMatAttr(&m), glass);
  EXPECT_EQ(GetMatMaxInd(), glass);
  m.surfaceRGB[1] = 888;
  // The index is taken afresh, since a replaced definition is not required here to keep the one it
  // had.
  const int16_t changed = AddMatAttr(&m);
  ASSERT_GT(changed, 0);
  EXPECT_EQ(FindMatByName("Glass"), changed);
  GetMatAttrColor(changed, colour);
  EXPECT_EQ(colour[1], 888);
  InitAttrManager();
}

TEST_F(AttrBridge, ScriptsAddNoFillOnceTheHighestFillIndexReaches254) {
  AttrAccessProcs procs{};
  procs.highestIndex = SetMax;
  procs.add = CountingAdd;
  RegisterAttrAccess(&procs);
  FillRec f{};
  f.head.length = sizeof f;
  tb::Ptr rec = NewBlockClear(sizeof f);
  std::memcpy(rec, &f, sizeof f);
  gAdds = 0;
  // With 253 as the highest index the add still goes through and yields 254, the last index a fill
  // can get this way.
  for (int16_t highest : {int16_t{0}, int16_t{253}}) {
    gHighest = highest;
    EXPECT_EQ(AddFillAttr(rec), highest + 1) << highest;
  }
  for (int16_t highest : {int16_t{254}, int16_t{300}}) {
    gHighest = highest;
    EXPECT_EQ(AddFillAttr(rec), 0) << highest;
  }
  EXPECT_EQ(gAdds, 2) << "a full fill table is never asked to add";
  // gHighest is still 300 from the loop, hence 301. This add also raises gAdds, so the count has
  // to be checked before it.
  EXPECT_EQ(AddLineTypeAttr(rec), 301) << "line types have no such bound";
  DisposeBlock(rec);
  RegisterAttrAccess(nullptr);
  const MaterialRec m{};
  EXPECT_EQ(AddMatAttr(&m), 0) << "no add entry";
}

}  // namespace

}  // namespace attr_bridge_test
