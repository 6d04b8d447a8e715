// The solid fill: found among the fills by its spacing, family and pattern, or made when missing.
#include "attributes/solid_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"

namespace solid_fill_test {

namespace {

// A fill record's fields that the lookup reads.
struct FillSpec {
  uint16_t flags = 0;           // bit 0: model lengths
  uint8_t pattern = 0xFF;
  double spacing = 0.0001;
  int16_t families = 1;         // hLineNumb
  // Kept apart from families, which only goes into the record's field: this one sets how many
  // bytes follow. Different values make a record that claims more than it holds.
  int32_t familiesStored = 1;   // families actually in the record
  double freq = 1.0;
  int16_t parts = 0;            // lPartNumb
  int32_t partsStored = 0;
};

// Builds the record without its head, because AddAttrWith is given the name and flags separately
// and a body that starts behind the head. Returns the new index, or 0 if the store left it unset
// after a failure.
int16_t AddFill(const char* name, const FillSpec& s) {
  std::vector<char> body(sizeof(FillRec) - sizeof(AttrRecHeader) +
                         static_cast<size_t>(s.familiesStored) * sizeof(HatchLine) +
                         static_cast<size_t>(s.partsStored) * sizeof(double));
  FillRec r{};
  std::memset(r.bitPattern, s.pattern, sizeof r.bitPattern);
  r.hSpac = s.spacing;
  r.hLineNumb = s.families;
  std::memcpy(body.data(), reinterpret_cast<const char*>(&r) + sizeof(AttrRecHeader), sizeof r - sizeof(AttrRecHeader));
  // Just the first family is filled in. Further families and the part lengths stay zero, which is
  // enough for records that are to be passed over.
  if (s.familiesStored > 0) {
    HatchLine l{};
    l.lFreq = s.freq;
    l.lPartNumb = s.parts;
    std::memcpy(body.data() + sizeof r - sizeof(AttrRecHeader), &l, sizeof l);
  }
  int16_t index = 0;
  EXPECT_EQ(AddAttrWith(kAttrFill, name, s.flags, body.data(), static_cast<int32_t>(body.size()), &index), 0) << name;
  return index;
}

int16_t FillCount() {
  int16_t n = 0;
  EXPECT_EQ(GetAttrCount(kAttrFill, &n), 0);
  return n;
}

std::string FillName(int16_t index) {
  char name[32] = {};
  EXPECT_EQ(GetAttrName(kAttrFill, index, name), 0);
  return name;
}

class SolidFillTest : public ::testing::Test {
 protected:
  // The store is shared by the whole program, so it is emptied before and after each test;
  // otherwise the counts and the index 1 used below would depend on earlier tests.
  void SetUp() override { ResetAttrStore(); }
  void TearDown() override { ResetAttrStore(); }
};

TEST_F(SolidFillTest, MadeOnceWhenMissingThenFound) {
  const int16_t pattern = AddFill("Crosses", FillSpec{0, 0xAA, 0.002});
  const int16_t solid = GetSolidFillInd();
  ASSERT_GT(solid, 0);
  // Two fills in total prove that a record was added and that the existing pattern was not altered
  // to serve as the solid one.
  EXPECT_NE(solid, pattern);
  EXPECT_EQ(FillCount(), 2);
  EXPECT_EQ(FillName(solid), "Solid Fill") << "no string list in the tests: the built-in name";
  const char* rec = GetAttrRec(kAttrFill, solid);
  ASSERT_NE(rec, nullptr);
  int32_t length = 0;
  // The record's first four bytes are its length, which IsSolidFillRec needs as the size
  // available.
  std::memcpy(&length, rec, sizeof length);
  EXPECT_TRUE(IsSolidFillRec(rec, length));
  EXPECT_EQ(GetSolidFillInd(), solid) << "the one made is found again";
  EXPECT_EQ(FillCount(), 2);
}

TEST_F(SolidFillTest, TheFirstSolidFillIsTaken) {
  AddFill("Gray", FillSpec{0, 0x55, 0.002});
  const int16_t first = AddFill("Black", FillSpec{});
  AddFill("Black too", FillSpec{});
  EXPECT_EQ(GetSolidFillInd(), first);
  EXPECT_EQ(FillCount(), 3);
  // Spacings within the tolerances still count.
  ResetAttrStore();
  FillSpec near;
  // Together with the near misses of the next test this brackets the tolerances: a spacing off by
  // 9e-7 passes and one off by 2e-6 fails; a frequency off by 0.00009 passes and one off by 0.001
  // fails.
  near.spacing = 0.0001 + 9e-7;
  near.freq = 1.00009;
  const int16_t close = AddFill("Close", near);
  EXPECT_EQ(GetSolidFillInd(), close);
}

TEST_F(SolidFillTest, NearMissesAndDamagedRecordsAreNotTheSolidFill) {
  struct Case {
    const char* name;
    FillSpec spec;
  };
  FillSpec model;
  model.flags = 1;
  FillSpec spacing;
  spacing.spacing = 0.0001 + 2e-6;
  FillSpec nan;
  // A comparison with NaN is false, so a check that rejects when the difference exceeds the
  // tolerance would let this record through.
  nan.spacing = std::nan("");
  FillSpec pattern;
  pattern.pattern = 0xFE;
  FillSpec two;
  two.families = 2;
  two.familiesStored = 2;
  FillSpec freq;
  freq.freq = 1.001;
  FillSpec dashed;
  dashed.parts = 2;
  dashed.partsStored = 2;
  FillSpec cut;  // one family said, none stored: the record ends before it
  cut.familiesStored = 0;
  const Case cases[] = {{"model lengths", model}, {"wider", spacing},   {"not a number", nan},
                        {"pattern", pattern},     {"two families", two}, {"frequency", freq},
                        {"dashed", dashed},       {"cut short", cut}};
  for (const Case& c : cases) {
    // Starting from an empty store leaves the near miss as the sole candidate, so a count of 2 can
    // come only from a newly made fill.
    ResetAttrStore();
    const int16_t miss = AddFill(c.name, c.spec);
    const int16_t solid = GetSolidFillInd();
    EXPECT_GT(solid, 0) << c.name;
    EXPECT_NE(solid, miss) << c.name;
    EXPECT_EQ(FillCount(), 2) << c.name << ": a solid fill was made beside it";
  }
}

// The number is appended without a space, and the fill that had the name first keeps it.
TEST_F(SolidFillTest, ANameTakenByAnotherFillGetsANumber) {
  AddFill("Solid Fill", FillSpec{0, 0x0F, 0.002});
  const int16_t solid = GetSolidFillInd();
  ASSERT_GT(solid, 0);
  EXPECT_EQ(FillName(solid), "Solid Fill1");
  EXPECT_EQ(FillName(1), "Solid Fill");
}

// The record is exactly as long as one family needs. First the size given is one byte short while
// the length field is right, then the length field stops before the family while the size is
// right: either limit alone must refuse it.
TEST(IsSolidFillRec, RefusesSizesShorterThanTheRecordNeeds) {
  std::vector<char> rec(sizeof(FillRec) + sizeof(HatchLine), 0);
  FillRec r{};
  r.head.length = static_cast<int32_t>(rec.size());
  std::memset(r.bitPattern, 0xFF, sizeof r.bitPattern);
  r.hSpac = 0.0001;
  r.hLineNumb = 1;
  HatchLine l{};
  l.lFreq = 1.0;
  std::memcpy(rec.data(), &r, sizeof r);
  std::memcpy(rec.data() + sizeof r, &l, sizeof l);
  EXPECT_TRUE(IsSolidFillRec(rec.data(), static_cast<int32_t>(rec.size())));
  EXPECT_FALSE(IsSolidFillRec(rec.data(), static_cast<int32_t>(rec.size()) - 1)) << "the size given";
  r.head.length = static_cast<int32_t>(sizeof r);
  std::memcpy(rec.data(), &r, sizeof r);
  EXPECT_FALSE(IsSolidFillRec(rec.data(), static_cast<int32_t>(rec.size()))) << "the length field";
  EXPECT_FALSE(IsSolidFillRec(nullptr, 200));
}

}  // namespace

}  // namespace solid_fill_test
