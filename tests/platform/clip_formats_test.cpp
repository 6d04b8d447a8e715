// The emulation's registered clipboard formats: a name always gives the same id, ids of different
// names differ, names come back by id (cut to the room given), and names a clipboard file could not
// store are refused.
#include "platform/emulation/clip_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace clip_formats_test {

namespace {

std::string NameOf(uint32_t format, int room = 100) {
  char name[100] = "x";
  const int n = w32::GetClipboardFormatNameA(format, name, room);
  EXPECT_EQ(n, static_cast<int>(std::string(name).size()));
  return name;
}

TEST(ClipFormats, RegisteredNamesKeepTheirIdsAndComeBackById) {
  const uint32_t a = emu::RegisterDataType(tb::FourCC("TSTA"), "Test format A");
  const uint32_t b = emu::RegisterDataType(tb::FourCC("TSTB"), "Test format B");
  ASSERT_GE(a, 0xC000u);
  ASSERT_NE(a, b);
  EXPECT_NE(a, emu::CF_PICTCOMMENT);
  EXPECT_NE(a, emu::CF_MXDATA);
  EXPECT_EQ(emu::RegisterDataType(tb::FourCC("TSTA"), "Test format A"), a) << "the same name, the same id";
  EXPECT_EQ(emu::DataTypeOfFormat(b), tb::FourCC("TSTB"));
  EXPECT_EQ(NameOf(a), "Test format A");
  EXPECT_EQ(NameOf(a, 5), "Test") << "cut to the room, zero-terminated";
  EXPECT_EQ(NameOf(3), "") << "a standard format has no name";
  EXPECT_EQ(NameOf(0xFFFF), "") << "an id nobody registered";
  EXPECT_FALSE(NameOf(emu::CF_PICTCOMMENT).empty());

  EXPECT_EQ(emu::RegisterDataType(tb::FourCC("TSTC"), ""), 0u);
  EXPECT_EQ(emu::RegisterDataType(tb::FourCC("TSTC"), nullptr), 0u);
  EXPECT_EQ(emu::RegisterDataType(tb::FourCC("TSTC"), std::string(80, 'n').c_str()), 0u) << "79 characters at most";
  EXPECT_NE(emu::RegisterDataType(tb::FourCC("TSTC"), std::string(79, 'n').c_str()), 0u);
  char none[1];
  EXPECT_EQ(w32::GetClipboardFormatNameA(a, none, 0), 0);
  EXPECT_EQ(w32::GetClipboardFormatNameA(a, nullptr, 10), 0);
}

}  // namespace

}  // namespace clip_formats_test
