// The start-up document's rules that need no running program: the running number restarted at the
// end of a text, and the start-up choice record checked at start (a last plan that is gone is
// forgotten, one that is there keeps its place, an empty user name is filled).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "shell/app/start_document.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace start_document_test {

namespace {

// Only the digits at the very end count, and their leading zeros stay: in "W 0099" the 99 after
// the two zeros becomes 1, giving "W 001", while "x100" has no leading zero and gives "x1". A run
// of zeros alone is left as it is, as is a text that ends in something other than a digit; the
// empty text becomes "1".
TEST(ResetTrailingNumber, RestartsTheNumberAtTheEndOfAText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "1"},           {"x07", "x01"},     {"x100", "x1"},     {"x000", "x000"}, {"Wall", "Wall"},
      {"7", "1"},          {"007", "001"},     {"0", "0"},         {"A-12", "A-1"},  {"x1", "x1"},
      {"12x", "12x"},      {"W 0099", "W 001"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResetTrailingNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Gives each test a home folder and a start-up choice record of its own. The tests write the
// record's fields as raw bytes at their offsets, so they can set up states that a normal run would
// not leave behind.
class StartChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("startchoice");
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_TRUE(NewStartChoiceRecord());
    folder_ = home_->Root() + "/plans";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  }
  // Undoes SetUp in reverse order, so the home folder goes last, after the record and the folder
  // references.
  void TearDown() override {
    DisposeStartChoiceRecord();
    DisposeFileRefs();
    StopAlertRig();
    home_.reset();
  }
  // Goes through the handle on each call, so no pointer into the record is kept while other code
  // runs.
  uint8_t* Rec() { return reinterpret_cast<uint8_t*>(*StartChoiceRecord()); }
  // Clears the whole field first, so nothing of a longer earlier text remains. A text that fills
  // the field leaves no room for an ending zero.
  void PutText(size_t at, size_t size, const std::string& text) {
    std::memset(Rec() + at, 0, size);
    std::memcpy(Rec() + at, text.data(), std::min(text.size(), size));
  }
  void PutInt16(size_t at, int16_t v) { std::memcpy(Rec() + at, &v, sizeof v); }
  int16_t Int16(size_t at) {
    int16_t v = 0;
    std::memcpy(&v, Rec() + at, sizeof v);
    return v;
  }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

TEST_F(StartChoice, AMissingLastPlanIsForgotten) {
  PutInt16(kChoiceKind, 1);
  PutInt16(kChoiceFileKind, 7);
  PutText(kChoicePath, kChoicePathSize, emu::HostPathToWin(folder_ + "/gone.mvp"));
  PutText(kChoiceFileName, kChoiceNameBytes, "gone.mvp");
  ValidateStartChoice();
  EXPECT_EQ(GetStartChoiceFileKind(), 0);
  EXPECT_EQ(GetStartChoiceFileName(), "");
  EXPECT_EQ(Rec()[kChoicePath], 0);
  EXPECT_EQ(Int16(kChoiceVolume), 0);
  EXPECT_EQ(GetStartChoice(), 1) << "the choice itself stays; with no plan to open a new plan is made";
}

// Only the choice and the path are written here; the file kind 7 and the name expected below must
// come out of ValidateStartChoice.
TEST_F(StartChoice, ALastPlanThatIsThereKeepsItsPlace) {
  std::ofstream(folder_ + "/house.mvp", std::ios::binary) << "plan";
  PutInt16(kChoiceKind, 1);
  PutText(kChoicePath, kChoicePathSize, emu::HostPathToWin(folder_ + "/house.mvp"));
  ValidateStartChoice();
  EXPECT_EQ(GetStartChoiceFileKind(), 7);
  EXPECT_EQ(GetStartChoiceFileName(), "house.mvp");
  int16_t v = 0;
  int32_t d = 0;
  GetDirRefLoc(7, &v, &d);
  EXPECT_NE(d, 0) << "the plan folder points at the last plan's folder";
}

TEST_F(StartChoice, TextsWithoutTheirEndAreReadWithinTheirFields) {
  // A damaged record: no zero anywhere in the name fields.
  std::memset(Rec(), 'A', kStartChoiceSize);
  // Has to follow the memset, which would otherwise overwrite the choice with 'A' bytes.
  PutInt16(kChoiceKind, 9);
  ValidateStartChoice();
  EXPECT_EQ(GetStartChoiceUserName().size(), kChoiceNameBytes - 1);
  EXPECT_EQ(GetStartChoiceFileKind(), 0);
  EXPECT_EQ(GetStartChoiceFileName(), "");
}

TEST_F(StartChoice, AnEmptyUserNameIsFilledFromTheAccount) {
  char user[32] = {};
  GetUserName31(user);
  ValidateStartChoice();
  EXPECT_EQ(GetStartChoiceUserName(), user);
  // A name given stays.
  PutText(kChoiceUserName, kChoiceNameBytes, "Ann");
  ValidateStartChoice();
  EXPECT_EQ(GetStartChoiceUserName(), "Ann");
}

}  // namespace

}  // namespace start_document_test
