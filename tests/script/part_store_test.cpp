/*
 * Checks a store of script parts in which the FSSpec filled in by AddStorePart is the key for
 * scripts, compiled code, parameters and dates. Reading a script is stateful: OpenPartScript picks
 * the script, ReadPartScriptLine then takes no spec and goes on from the last line, and
 * ClosePartScript ends it. The store outlives a single test, so the fixture empties it afterwards.
 * The last test needs no store, as it only maps file types to part type numbers.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "script/part_store.h"
#include "platform/toolbox/resources.h"

namespace part_store_test {

namespace {

constexpr tb::OSType kDoor = tb::FourCC("DSYM");
constexpr tb::OSType kText = tb::FourCC("TEXT");

class PartStore : public ::testing::Test {
 protected:
  void TearDown() override { ClearPartStore(); }
};

TEST_F(PartStore, ScriptsReadLineByLinePerKind) {
  tb::FSSpec door{};
  ASSERT_EQ(AddStorePart("Door 1", kDoor, &door), 0);
  // The script is 20 characters long with its line ends: 13 + 2 for the first line and 3 + 2 for
  // END.
  SetStorePartScript(&door, 3, "BLOCK 1, 1, 1\r\nEND\r\n");
  SetStorePartScript(&door, 2, "LINE2 0, 0, 1, 1");
  int32_t length = 0;
  int16_t kind = 0;
  char first[256];
  ASSERT_EQ(OpenPartScript(&door, &length, &kind, 3, first), 0);
  EXPECT_EQ(length, 20);
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(first, "BLOCK 1, 1, 1\r\nEND\r\n");
  char line[256];
  EXPECT_EQ(ReadPartScriptLine(line, sizeof line, 10, 2), 13);
  EXPECT_STREQ(line, "BLOCK 1, 1, 1");
  EXPECT_EQ(ReadPartScriptLine(line, sizeof line, 10, 2), 3);
  EXPECT_STREQ(line, "END");
  // The CR LF after END starts no empty third line; running out of lines gives the same -1010 as
  // reading after the close.
  EXPECT_EQ(ReadPartScriptLine(line, sizeof line, 10, 2), -1010);
  ClosePartScript();
  EXPECT_EQ(ReadPartScriptLine(line, sizeof line, 10, 2), -1010);
  ASSERT_EQ(OpenPartScript(&door, &length, &kind, 2, first), 0);
  EXPECT_STREQ(first, "LINE2 0, 0, 1, 1");
  EXPECT_EQ(OpenPartScript(&door, &length, &kind, 9, first), -1111);

  // A plain text part has one script whatever the kind.
  tb::FSSpec text{};
  ASSERT_EQ(AddStorePart("macro", kText, &text), 0);
  SetStorePartScript(&text, 3, "PRINT 1");
  ASSERT_EQ(OpenPartScript(&text, &length, &kind, 2, first), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_STREQ(first, "PRINT 1");

  tb::FSSpec pict{};
  ASSERT_EQ(AddStorePart("pict", tb::FourCC("PICT"), &pict), 0);
  EXPECT_EQ(OpenPartScript(&pict, &length, &kind, 3, first), -1111);
  tb::FSSpec none{};
  EXPECT_EQ(OpenPartScript(&none, &length, &kind, 3, first), -1111);
  tb::FSSpec found{};
  // The lookup ignores case and hands back a spec equal byte for byte to the one AddStorePart
  // gave.
  EXPECT_TRUE(FindStorePart("DOOR 1", &found));
  EXPECT_EQ(std::memcmp(&found, &door, sizeof door), 0);
  EXPECT_FALSE(FindStorePart("Door 2", &found));
  EXPECT_EQ(AddStorePart(std::string(32, 'x').c_str(), kDoor, &found), -1111);
}

TEST_F(PartStore, StoredCodeParamsAndDates) {
  tb::FSSpec door{};
  ASSERT_EQ(AddStorePart("Door", kDoor, &door), 0);
  tb::Handle code = nullptr;
  EXPECT_EQ(GetPartCode(&door, &code, 3), tb::resNotFound);
  EXPECT_EQ(code, nullptr);
  tb::Handle h = NewHdl(100);
  std::memset(*h, 7, 100);
  int16_t status = -5;
  // 80 of the handle's 100 bytes are stored. A size of 101 is more than the handle holds and
  // fails, while the code stored before stays readable.
  EXPECT_EQ(PutPartCode(&door, h, 80, 0, 3, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PutPartCode(&door, h, 101, 0, 3, &status), -1111);
  ASSERT_EQ(GetPartCode(&door, &code, 3), 0);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(GetHdlSize(code), 80);
  // The caller gets a handle of its own to dispose of, apart from h, which the test still owns
  // after PutPartCode.
  EXPECT_NE(code, h);
  DisposeHdl(code);
  EXPECT_EQ(GetPartCode(&door, &code, 2), tb::resNotFound);
  EXPECT_EQ(RemoveStoredCode(&door), 0);
  EXPECT_EQ(GetPartCode(&door, &code, 3), tb::resNotFound);
  DisposeHdl(h);

  SetStorePartModDate(&door, 1234);
  uint32_t date = 0;
  EXPECT_EQ(GetPartModDate(&door, &date), 0);
  EXPECT_EQ(date, 1234u);
  const char params[] = "0123456789";
  SetStorePartParams(&door, params, 10);
  tb::Handle p = nullptr;
  int32_t length = 0;
  ASSERT_EQ(GetPartParams(&door, &p, &length), 0);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::memcmp(*p, params, 10), 0);
  DisposeHdl(p);
  int16_t type = 0;
  EXPECT_EQ(GetPartFileType(&door, &type), 0);
  EXPECT_EQ(type, 2);
}

TEST(PartTypes, ByFileType) {
  const struct {
    const char* type;
    int16_t part;
  } kCases[] = {{"TEXT", 1}, {"DODA", 1}, {"DSYM", 2}, {"WSYM", 3}, {"LSYM", 4}, {"GSYM", 5}, {"MSYM", 5},
                {"RSYM", 5}, {"PICT", 6}, {"ESYM", 7}, {".WPS", 8}, {".CPS", 9}, {".SPS", 10}, {".RPS", 11},
                {".FPS", 12}, {"APPL", 0}};
  for (const auto& c : kCases) {
    // The first character goes in the top byte, so "TEXT" becomes 0x54455854; the step through
    // uint8_t keeps a negative char from spreading its sign bits.
    tb::OSType t = (static_cast<uint32_t>(static_cast<uint8_t>(c.type[0])) << 24) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(c.type[1])) << 16) |
                   (static_cast<uint32_t>(static_cast<uint8_t>(c.type[2])) << 8) |
                   static_cast<uint8_t>(c.type[3]);
    EXPECT_EQ(PartTypeOfFileType(t), c.part) << c.type;
  }
}

}  // namespace

}  // namespace part_store_test
