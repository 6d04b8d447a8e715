// The QuickViews previews section: a body is taken only when every count, size and value in it holds;
// each damage to a sound body is refused as a whole.
#include "planfile/preview_sections.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace preview_sections_test {

namespace {

// These writers copy bytes with memcpy because fields can sit at unaligned offsets: the first
// record starts at 4, so its first double is at 20. They do not grow the vector, so the bytes must
// already be there.
void Put16(std::vector<uint8_t>* b, size_t at, int16_t v) { std::memcpy(b->data() + at, &v, 2); }
void Put32(std::vector<uint8_t>* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }
void PutD(std::vector<uint8_t>* b, size_t at, double v) { std::memcpy(b->data() + at, &v, 8); }

// One preview: kind, key, story, picture rectangle 40 x 30 at (5, 10), box (0,0)-(20,15), a
// 24-byte picture header with a 40 x 30 frame and extra picture bytes.
void AppendPreview(std::vector<uint8_t>* b, uint8_t kind, int32_t key, int16_t story, int32_t extra) {
  // A record is 58 fixed bytes followed by its picture. The resize zeroes the new bytes, so
  // picture header fields not set below stay 0.
  const size_t at = b->size();
  const int32_t picSize = 24 + extra;
  b->resize(at + 58 + static_cast<size_t>(picSize), 0);
  Put32(b, at, key);
  Put16(b, at + 4, story);
  (*b)[at + 6] = 1;
  (*b)[at + 7] = kind;
  // Top, left, bottom, right: 35 - 5 gives the height 30 and 50 - 10 the width 40.
  Put16(b, at + 8, 5);
  Put16(b, at + 10, 10);
  Put16(b, at + 12, 35);
  Put16(b, at + 14, 50);
  PutD(b, at + 16, 0.0);
  PutD(b, at + 24, 0.0);
  PutD(b, at + 32, 20.0);
  PutD(b, at + 40, 15.0);
  // Three 16-bit colour parts, green in the middle. The cast keeps the bits of 0xFFFF, which does
  // not fit a signed 16-bit value.
  Put16(b, at + 48, static_cast<int16_t>(0xFFFF));
  Put16(b, at + 50, 0x1234);
  Put16(b, at + 52, 0);
  // The stored size covers the 24-byte header as well as the extra bytes, so 16 extra bytes are
  // recorded as 40.
  Put32(b, at + 54, picSize);
  const size_t pic = at + 58;
  Put16(b, pic + 4, 0);    // frame top, left, bottom, right
  Put16(b, pic + 6, 0);
  Put16(b, pic + 8, 30);
  Put16(b, pic + 10, 40);
  for (int32_t i = 0; i < extra; ++i) (*b)[pic + 24 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

// A plan preview of story 2 and a section preview of key 7.
std::vector<uint8_t> SoundBody() {
  std::vector<uint8_t> b(4, 0);
  // The body opens with a 32-bit count that must match the records after it. The whole body is 4 +
  // (58 + 40) + (58 + 24) = 184 bytes.
  Put32(&b, 0, 2);
  AppendPreview(&b, 20, 0, 2, 16);
  AppendPreview(&b, 22, 7, 32767, 0);
  return b;
}

bool Parse(const std::vector<uint8_t>& b, std::vector<PreviewEntry>* out) {
  return ParsePreviewBlock(b.data(), static_cast<int64_t>(b.size()), out);
}

TEST(PreviewBlock, SoundBodyGivesEveryPreviewWithItsPicturePlace) {
  const std::vector<uint8_t> b = SoundBody();
  std::vector<PreviewEntry> out;
  ASSERT_TRUE(Parse(b, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].values.kind, 20);
  EXPECT_EQ(out[0].values.key, 0);
  EXPECT_EQ(out[0].values.story, 2);
  EXPECT_EQ(out[0].values.livePan, 1);
  EXPECT_EQ(out[0].values.picRect.left, 10);
  EXPECT_EQ(out[0].values.picRect.bottom, 35);
  EXPECT_DOUBLE_EQ(out[0].values.box.xMax, 20.0);
  EXPECT_EQ(out[0].values.background.green, 0x1234);
  // Picture places are counted from the start of the body, not of the record: 62 for the first and
  // 160 for the second.
  EXPECT_EQ(out[0].pictureAt, 4 + 58);
  EXPECT_EQ(out[0].pictureSize, 40);
  EXPECT_EQ(out[1].values.kind, 22);
  EXPECT_EQ(out[1].values.key, 7);
  EXPECT_EQ(out[1].pictureAt, 4 + 58 + 40 + 58);
  EXPECT_EQ(out[1].pictureSize, 24);

  // A count of zero with nothing after it is a valid body. The vector still holds the two earlier
  // entries, so this also shows that parsing replaces old contents.
  std::vector<uint8_t> none(4, 0);
  EXPECT_TRUE(Parse(none, &out));
  EXPECT_TRUE(out.empty());
}

// One named edit to a sound body; std::function is needed because some of the lambdas capture
// offsets.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>*)> apply;
};

TEST(PreviewBlock, DamagedBodiesAreRefusedWhole) {
  // Starts of the two records, 4 and 102; field offsets below are added to these, and 58 more
  // reaches the picture.
  const size_t first = 4, second = 4 + 58 + 40;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Most edits change one field and leave the length right, so the refusal has to come from that
  // field's own check. Setting bottom to 5 equals top and empties the rectangle; a right of -50
  // lies left of 10. The size 0x7FFFFFF0 added to the picture's place, 62, exceeds the 32-bit
  // range, so a sum in 32 bits would wrap instead of landing past the end.
  const std::vector<Damage> damages = {
      {"shorter than the count", [](std::vector<uint8_t>* b) { b->resize(3); }},
      {"negative count", [](std::vector<uint8_t>* b) { Put32(b, 0, -1); }},
      {"count beyond the body", [](std::vector<uint8_t>* b) { Put32(b, 0, 0x7FFFFFFF); }},
      {"count one more", [](std::vector<uint8_t>* b) { Put32(b, 0, 3); }},
      {"count one less (bytes left over)", [](std::vector<uint8_t>* b) { Put32(b, 0, 1); }},
      {"trailing byte", [](std::vector<uint8_t>* b) { b->push_back(0); }},
      {"cut inside the last picture", [](std::vector<uint8_t>* b) { b->resize(b->size() - 1); }},
      {"cut inside a fixed part", [=](std::vector<uint8_t>* b) { b->resize(second + 20); }},
      {"negative picture size", [=](std::vector<uint8_t>* b) { Put32(b, first + 54, -40); }},
      {"picture size past the end", [=](std::vector<uint8_t>* b) { Put32(b, first + 54, 0x7FFFFFF0); }},
      {"picture smaller than its header", [=](std::vector<uint8_t>* b) { Put32(b, second + 54, 10); }},
      {"plan preview with a key", [=](std::vector<uint8_t>* b) { Put32(b, first, 5); }},
      {"section preview without a key", [=](std::vector<uint8_t>* b) { Put32(b, second, 0); }},
      {"unknown window kind", [=](std::vector<uint8_t>* b) { (*b)[first + 7] = 27; }},
      {"empty picture rectangle", [=](std::vector<uint8_t>* b) { Put16(b, first + 12, 5); }},
      {"inverted picture rectangle", [=](std::vector<uint8_t>* b) { Put16(b, first + 14, -50); }},
      {"box not a number", [=](std::vector<uint8_t>* b) { PutD(b, first + 16, nan); }},
      {"box inverted", [=](std::vector<uint8_t>* b) { PutD(b, first + 32, -1.0); }},
      {"box infinite", [=](std::vector<uint8_t>* b) { PutD(b, second + 40, std::numeric_limits<double>::infinity()); }},
      {"picture frame empty", [=](std::vector<uint8_t>* b) { Put16(b, second + 58 + 10, 0); }},
      {"picture frame inverted", [=](std::vector<uint8_t>* b) { Put16(b, first + 58 + 8, -30); }},
  };
  for (const Damage& d : damages) {
    // Every case starts from a fresh sound body, so damages never add up.
    std::vector<uint8_t> b = SoundBody();
    d.apply(&b);
    // Starts with one entry so that an empty result proves a refused parse clears the output,
    // leaving neither old entries nor those read before the damage was met.
    std::vector<PreviewEntry> out(1);
    EXPECT_FALSE(Parse(b, &out)) << d.what;
    EXPECT_TRUE(out.empty()) << d.what;
  }
}

}  // namespace

}  // namespace preview_sections_test
