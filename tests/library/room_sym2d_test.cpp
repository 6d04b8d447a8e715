// The program's own stamp of a room without its stamp part: the shared stamp data filled for each room
// with its name, number and area, one line each, within the text record's room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "library/room_sym2d.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/gworld.h"

namespace room_sym2d_test {

namespace {

struct StampText {
  Sym2DTextRec rec{};
  std::string chars;
  std::vector<int16_t> starts;
  bool sound = false;
};

// The stamp's text record: its head, characters and line starts, and whether the record checks.
StampText ReadStamp(tb::Handle data) {
  StampText out;
  const int32_t size = GetHdlSize(data);
  for (int32_t at = kSym2DHeaderSize; at + 8 <= size;) {
    const auto kind = static_cast<uint8_t>((*data)[at + 4]);
    if (kind == kSym2DEnd) break;
    const int32_t length = CheckSym2DRecord(*data, size, at);
    if (length <= 0) break;
    if (kind == kSym2DText) {
      std::memcpy(&out.rec, *data + at, sizeof out.rec);
      out.chars.assign(*data + at + out.rec.charsOffset, static_cast<size_t>(out.rec.charCount));
      out.starts.resize(static_cast<size_t>(out.rec.lineCount) + 1);
      std::memcpy(out.starts.data(), *data + at + out.rec.startsOffset, out.starts.size() * 2);
      out.sound = true;
      break;
    }
    at += length;
  }
  return out;
}

struct Values {
  const char* name;
  const char* number;
  double area;
  double lsize;
};

tb::Handle StampList(const Values& v) {
  tb::Handle params = nullptr;
  AppendParRecord(&params, nullptr, "ROOM_NAME", kParString, 0, v.name, nullptr);
  AppendParRecord(&params, nullptr, "ROOM_NUMBER", kParString, 0, v.number, nullptr);
  AppendParRecord(&params, nullptr, "ROOM_LSIZE", 4, v.lsize, nullptr, nullptr);
  AppendParRecord(&params, nullptr, "ROOM_AREA", 4, v.area, nullptr, nullptr);
  return params;
}

// Letters are measured in the current port: an offscreen one.
class RoomSym2D : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    DisposeRoomSym2D();
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
  }
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// A room without a part shows its name, number and area; one with a (missing) part its name only.
// Empty values leave their line out; the size is ROOM_LSIZE, 3 when it is not above 0.0001.
TEST_F(RoomSym2D, LinesOfTheRoomsValues) {
  struct Case {
    const char* what;
    int32_t libInd;
    Values values;
    std::vector<std::string> lines;  // the area line by its start
    double size;
  } const cases[] = {
      {"no part", 0, {"Hall", "12", 20.0, 4.0}, {"Hall", "12", "20"}, 4.0},
      {"a missing part", 7, {"Hall", "12", 20.0, 4.0}, {"Hall"}, 4.0},
      {"no number", 0, {"Hall", "", 6.5, 0.0}, {"Hall", "6"}, 3.0},
      {"no name nor number", 0, {"", "", 1.0, 2.0}, {"1"}, 2.0},
      {"no name, a part", 3, {"", "9", 1.0, 2.0}, {}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Room room{};
    room.libInd = c.libInd;
    tb::Handle params = StampList(c.values);
    tb::Handle data = GetRoomSym2D(&room, params, kRoomStampFull, true);
    ASSERT_NE(data, nullptr);
    const StampText t = ReadStamp(data);
    ASSERT_TRUE(t.sound) << "the filled record checks";
    EXPECT_EQ(t.rec.lineCount, static_cast<int32_t>(c.lines.size()));
    ASSERT_EQ(t.starts.size(), c.lines.size() + 1);
    EXPECT_EQ(t.starts.front(), 0);
    EXPECT_EQ(t.starts.back(), t.rec.charCount) << "the last start is the length";
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const size_t from = static_cast<size_t>(t.starts[i]);
      const size_t to = static_cast<size_t>(t.starts[i + 1]) - (i + 1 < c.lines.size() ? 1 : 0);
      const std::string line = t.chars.substr(from, to - from);
      EXPECT_EQ(line.rfind(c.lines[i], 0), 0u) << line;
      if (i + 1 < c.lines.size()) { EXPECT_EQ(t.chars[to], '\n'); }
    }
    EXPECT_FLOAT_EQ(t.rec.size, static_cast<float>(c.size));
    if (c.lines.empty()) {
      EXPECT_EQ(t.rec.width, 0.0f);
      EXPECT_EQ(t.rec.height, 0.0f);
    } else {
      EXPECT_GT(t.rec.width, 0.0f);
      EXPECT_GT(t.rec.height, 0.0f);
    }
    SymbolHeader header{};
    ASSERT_TRUE(GetSymbolHeader(data, &header));
    EXPECT_EQ(header.hotspotCount, 1) << "the origin";
    KillHandle(&data);
    KillHandle(&params);
  }
}

// The shared block is filled anew for each room: a shorter stamp leaves nothing of a longer one.
// Without copy the shared block itself comes back; with it a handle of the caller's own.
TEST_F(RoomSym2D, SharedBlockFilledAnewForEachRoom) {
  Room room{};
  tb::Handle longer = StampList({"Living room", "101", 42.0, 3.0});
  tb::Handle shorter = StampList({"WC", "", 2.0, 3.0});
  tb::Handle shared = GetRoomSym2D(&room, longer, kRoomStampFull, false);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(ReadStamp(shared).rec.lineCount, 3);
  const int32_t size = GetHdlSize(shared);
  EXPECT_EQ(GetRoomSym2D(&room, shorter, kRoomStampFull, false), shared);
  EXPECT_EQ(GetHdlSize(shared), size) << "the record keeps its size";
  const StampText t = ReadStamp(shared);
  EXPECT_EQ(t.rec.lineCount, 2);
  EXPECT_EQ(t.chars.substr(0, 3), "WC\n");
  // The text record follows the origin hotspot (24 bytes); its 256 characters start at 80.
  const char* chars = *shared + kSym2DHeaderSize + 24 + 80;
  for (int32_t i = t.rec.charCount; i < 256; ++i) {
    ASSERT_EQ(chars[i], 0) << "the characters behind the text are cleared, at " << i;
  }
  tb::Handle copy = GetRoomSym2D(&room, shorter, kRoomStampFull, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, shared);
  EXPECT_EQ(GetHdlSize(copy), GetHdlSize(shared));
  EXPECT_EQ(std::memcmp(*copy, *shared, static_cast<size_t>(GetHdlSize(copy))), 0);
  KillHandle(&copy);
  KillHandle(&longer);
  KillHandle(&shorter);
}

// Lines that do not fit the record's 256 characters are left out whole; neither a room nor a list
// gives no stamp; without a room the stamp kind given decides.
TEST_F(RoomSym2D, LimitsAndArguments) {
  EXPECT_EQ(GetRoomSym2D(nullptr, nullptr, kRoomStampFull, true), nullptr);
  const std::string name(200, 'n'), number(80, '7');
  tb::Handle params = StampList({name.c_str(), number.c_str(), 3.0, 3.0});
  Room room{};
  tb::Handle data = GetRoomSym2D(&room, params, kRoomStampFull, true);
  ASSERT_NE(data, nullptr);
  StampText t = ReadStamp(data);
  ASSERT_TRUE(t.sound);
  EXPECT_EQ(t.rec.lineCount, 2) << "the number does not fit behind the name; the area does";
  EXPECT_EQ(t.chars.substr(0, 200), name);
  EXPECT_LE(t.rec.charCount, 256);
  KillHandle(&data);
  data = GetRoomSym2D(nullptr, params, kRoomStampNameOnly, true);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ReadStamp(data).rec.lineCount, 1);
  KillHandle(&data);
  data = GetRoomSym2D(nullptr, params, kRoomStampFull, true);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ReadStamp(data).rec.lineCount, 2);
  KillHandle(&data);
  // Data without a stamp text record are not filled.
  tb::Handle plain = NewHdl(0);
  ASSERT_EQ(NewSym2DData(plain, true), 0);
  EXPECT_EQ(FillRoomStamp(plain, &room, params, kRoomStampFull), -1);
  KillHandle(&plain);
  KillHandle(&params);
}

}  // namespace

}  // namespace room_sym2d_test
