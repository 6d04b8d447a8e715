// Pattern resources: 'PAT ' and items of 'PAT#' lists, and their damaged forms.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/resources.h"

namespace quickdraw_patterns_test {

namespace {

// Gives each test a resource file of its own in a fresh host folder, opened for reading and
// writing so that Add can put resources of any length into it. SetUp notes the current resource
// file before opening the new one, and TearDown closes the new file, makes the noted one current
// again and then removes the folder.
class PatternResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char templ[] = "/tmp/mxpatXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    int16_t vol;
    int32_t dir;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol, &dir), tb::noErr);
    saved_ = tb::CurResFile();
    unsigned char name[64];
    tb::CopyCStringToPascal("patterns", name);
    tb::HCreateResFile(vol, dir, name);
    ASSERT_EQ(tb::ResError(), tb::noErr);
    ref_ = tb::HOpenResFile(vol, dir, name, tb::fsRdWrPerm);
    ASSERT_GT(ref_, 0);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp fails, and ref_ is then not above 0.
    if (ref_ > 0) tb::CloseResFile(ref_);
    tb::UseResFile(saved_);
    emu::RemoveHostTree(root_);
  }
  void Add(const char* type, int16_t id, const std::string& bytes) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // The cast needs four characters and a terminator, so the space in "PAT " counts.
    tb::AddResource(h, tb::FourCC(*reinterpret_cast<const char(*)[5]>(type)), id, nullptr);
    ASSERT_EQ(tb::ResError(), tb::noErr);
  }
  std::string root_;
  int16_t saved_ = 0;
  int16_t ref_ = 0;
};

TEST_F(PatternResources, ListItemsAndSinglePatternsAreRead) {
  // A list of two: the big-endian count 2, then the marching-ants pattern and its rotation.
  const std::string ants("\xE3\xC7\x8F\x1F\x3E\x7C\xF8\xF1", 8);
  const std::string turned("\xC7\x8F\x1F\x3E\x7C\xF8\xF1\xE3", 8);
  // The explicit length keeps the leading zero byte, which would otherwise end the string. Item 2
  // starts at byte 2 + 8 = 10.
  Add("PAT#", 300, std::string("\x00\x02", 2) + ants + turned);
  Add("PAT ", 30300, std::string("\xB1\x30\x03\x1B\xD8\xC0\x0C\x8D", 8));
  tb::Pattern p{};
  // Items count from 1. Reading item 1 last leaves ants in p for the out-of-range calls below.
  tb::GetIndPattern(&p, 300, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.pat), 8), turned);
  tb::GetIndPattern(&p, 300, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.pat), 8), ants);
  // Items outside the list leave the pattern as it was.
  tb::GetIndPattern(&p, 300, 3);
  tb::GetIndPattern(&p, 300, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.pat), 8), ants);
  tb::PatHandle single = tb::GetPattern(30300);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ((*single)->pat[0], 0xB1);
  EXPECT_EQ((*single)->pat[7], 0x8D);
  EXPECT_EQ(tb::GetPattern(30301), nullptr);
}

TEST_F(PatternResources, ListsShorterThanTheirCountAreNotReadPastTheirEnd) {
  Add("PAT#", 301, std::string("\x00\x05", 2) + std::string(8, '\x11'));  // claims five, holds one
  Add("PAT#", 302, std::string("\x07", 1));                               // not even a count
  Add("PAT ", 303, std::string("\x01\x02\x03", 3));                       // a short pattern
  tb::Pattern p{{9, 9, 9, 9, 9, 9, 9, 9}};
  // Within the claimed five, but item 2 would start at byte 10, where the resource ends.
  tb::GetIndPattern(&p, 301, 2);
  EXPECT_EQ(p.pat[0], 9);
  tb::GetIndPattern(&p, 301, 1);
  EXPECT_EQ(p.pat[0], 0x11);
  // p still holds item 1 of list 301.
  tb::GetIndPattern(&p, 302, 1);
  EXPECT_EQ(p.pat[0], 0x11);
  EXPECT_EQ(tb::GetPattern(303), nullptr);
}

}  // namespace

}  // namespace quickdraw_patterns_test
