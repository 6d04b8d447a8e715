// Symbol images of the other byte order: every field swapped once, the rest left, damage refused.
#include "base/sym2d_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/code_pages.h"

namespace sym2d_records_test {

namespace {

// Writes a symbol image in either byte order. Each record starts filled with a byte pattern that no
// swap may change, so bytes the layout does not name must come through as written.
class ImageWriter {
 public:
  explicit ImageWriter(bool big) : big_(big) {}

  // Starts a record at the end of the image and makes it the current one: the offsets given to the
  // other writers count from its start. It must come before them, and length has to cover every
  // byte written later, since they do not grow the image.
  void Begin(const std::string& name, int32_t length, uint8_t kind) {
    start_ = bytes_.size();
    at_[name] = static_cast<int32_t>(start_);
    // The pattern runs from A1 to B7 and then repeats, so neighbouring bytes differ and a wrong
    // swap of an unnamed field shows.
    for (int32_t i = 0; i < length; i++) bytes_.push_back(static_cast<char>(0xA1 + i % 23));
    Long(0, length);
    Byte(4, kind);
  }
  void Byte(int at, uint8_t v) { bytes_[start_ + at] = static_cast<char>(v); }
  // Copies the characters without a terminating zero.
  void Text(int at, const char* s) { std::memcpy(&bytes_[start_ + at], s, std::strlen(s)); }
  void Short(int at, int16_t v) { Put(at, v); }
  void Long(int at, int32_t v) { Put(at, v); }
  void Float(int at, float v) { Put(at, v); }
  void Double(int at, double v) { Put(at, v); }
  // count doubles from at, each different.
  void Doubles(int at, int count, double first) {
    for (int i = 0; i < count; i++) Double(at + 8 * i, first + 1.0625 * i);
  }

  std::vector<char> bytes_;
  std::map<std::string, int32_t> at_;  // where each record starts

 private:
  // The value is laid out in the host's order and reversed for a big-endian image, so the images
  // come out right on a little-endian host. There 0x0102 is stored as 02 01 and, when big, as 01
  // 02. memcpy also spares the writer any care about alignment.
  template <typename T>
  void Put(int at, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    if (big_) std::reverse(b, b + sizeof v);
    std::memcpy(&bytes_[start_ + at], b, sizeof v);
  }
  bool big_;
  size_t start_ = 0;
};

// One record of every kind, one of a kind unknown to this version, the end record and bytes behind it.
ImageWriter Image(bool big) {
  // Both images are built by the same calls, so the records have equal offsets in both. Apart from
  // the order of the bytes, only the platform field of the header differs.
  ImageWriter w(big);
  w.Begin("header", 88, 1);
  w.Byte(5, 14);
  // The swap has to replace this value as well as turn its bytes: a Mac image must end up with
  // kPlatformWin to equal the own image.
  w.Short(6, big ? kPlatformMac : kPlatformWin);
  w.Doubles(8, 4, -2.5);
  w.Short(40, 1);
  w.Long(48, 768);
  for (int i = 0; i < 8; i++) w.Long(52 + 4 * i, 0x01020304 + i);
  w.Long(84, 0x0A0B0C0D);

  w.Begin("hotspot", 24, 2);
  w.Byte(5, 1);
  w.Short(6, 0x0102);
  w.Doubles(8, 2, 3.25);

  w.Begin("font", 40, 8);
  w.Short(6, 0x0203);
  w.Text(8, "Palatino");

  w.Begin("line", 48, 3);
  w.Short(6, 0x0304);
  w.Doubles(8, 4, 7.75);
  w.Short(40, 0x0405);

  w.Begin("arc", 112, 4);
  w.Short(6, 0x0506);
  w.Doubles(8, 11, 0.125);
  w.Byte(96, 1);
  w.Short(100, 0x0607);

  w.Begin("text", 96, 5);
  w.Short(6, 0x0708);
  w.Byte(11, 5);
  w.Short(12, 0x0809);
  w.Short(14, 0x090A);
  w.Doubles(16, 3, 11.5);
  for (int i = 0; i < 5; i++) w.Float(40 + 4 * i, 1.5f + static_cast<float>(i));
  w.Long(60, 2);
  // Sizes and offsets come in pairs, with offsets counted from the record's start: 5 bytes of text
  // at 80, then 6 bytes of line starts at 88.
  w.Long(64, 5);
  w.Long(68, 80);
  w.Long(72, 6);
  w.Long(76, 88);
  w.Text(80, "ab\ncd");
  // The line starts are 0 and 3, the latter just behind "ab" and its line feed, and 5 closes the
  // text.
  w.Short(88, 0);
  w.Short(90, 3);
  w.Short(92, 5);

  w.Begin("fill", 152, 6);
  w.Short(6, 0x0A0B);
  w.Short(8, 0x0B0C);
  w.Short(12, 0x0C0D);
  w.Doubles(16, 3, 21.0);
  w.Long(40, 2);
  w.Long(44, 1);
  // Three blocks fill the record behind its head without gaps: 48 bytes of coordinates at 80, 8
  // bytes of contour ends at 128 and 16 bytes at 136, ending at 152. Moving one block means
  // changing its offset as well.
  w.Long(48, 48);
  w.Long(52, 80);
  w.Long(56, 8);
  w.Long(60, 128);
  w.Long(64, 1);
  w.Long(68, 16);
  w.Long(72, 136);
  w.Doubles(80, 6, 31.0);
  w.Long(128, 0);
  w.Long(132, 2);
  w.Long(136, 1);
  w.Long(140, 0x11121314);
  w.Double(144, 0.7853981633974483);

  w.Begin("spline", 120, 7);
  w.Short(6, 0x0D0E);
  w.Short(8, 0x0E0F);
  w.Long(16, 2);
  w.Long(20, 2);
  // 32 bytes at 40 and 48 bytes at 72 make four and six doubles, which end exactly at the record's
  // length of 120.
  w.Long(24, 32);
  w.Long(28, 40);
  w.Long(32, 48);
  w.Long(36, 72);
  w.Doubles(40, 4, 41.0);
  w.Doubles(72, 6, 51.0);

  w.Begin("picture", 72, 9);
  w.Byte(6, 1);
  w.Short(8, 0x0F10);
  w.Doubles(16, 5, 61.0);
  w.Long(56, 8);
  w.Long(60, 64);
  // The picture data is the same in both images, so the swap must leave these 8 bytes alone.
  w.Text(64, "\x12\x34\x56\x78PICT");

  w.Begin("unknown", 16, 12);  // passed over: only its length is read
  w.Begin("end", 8, 0);
  w.Begin("behind", 8, 2);  // behind the end record: not part of the image
  return w;
}

// Patches a length or offset at an absolute position, always with the high byte first, because the
// damaged images start from the big-endian one.
void PutBig32(std::vector<char>* b, int32_t at, int32_t v) {
  for (int i = 0; i < 4; i++) (*b)[static_cast<size_t>(at + i)] = static_cast<char>(static_cast<uint32_t>(v) >> (24 - 8 * i));
}

TEST(SymbolImageSwap, EveryFieldOfEveryRecordIsSwappedOnce) {
  ImageWriter mac = Image(true);
  const ImageWriter own = Image(false);
  ASSERT_EQ(mac.bytes_.size(), own.bytes_.size());
  std::vector<char> data = mac.bytes_;
  // The swap works in place and returns 0 on success.
  ASSERT_EQ(0, Swap2DRecords(data.data(), static_cast<int32_t>(data.size()), kPlatformWin));
  // The bytes behind the end record stay as they were.
  const size_t behind = static_cast<size_t>(own.at_.at("behind"));
  EXPECT_TRUE(std::equal(data.begin() + static_cast<long>(behind), data.end(), mac.bytes_.begin() + static_cast<long>(behind)));
  // The tail has just been checked against the Mac image; now it is replaced by the own one, so
  // the whole buffers can be compared below.
  std::copy(own.bytes_.begin() + static_cast<long>(behind), own.bytes_.end(), data.begin() + static_cast<long>(behind));
  for (const auto& [name, at] : own.at_) {
    // Compares only the first 8 bytes of each record, so that a failure names the record in which
    // the walk went wrong.
    EXPECT_TRUE(std::equal(data.begin() + at, data.begin() + at + 8, own.bytes_.begin() + at)) << name;
  }
  EXPECT_EQ(data, own.bytes_);
}

TEST(SymbolImageSwap, AnImageWithoutEndRecordIsSwappedToItsEnd) {
  const ImageWriter mac = Image(true);
  const ImageWriter own = Image(false);
  // Cutting before "unknown" leaves "picture" as the last record. The walk then has to stop where
  // the data ends, without an end record to tell it.
  const auto cut = static_cast<size_t>(own.at_.at("unknown"));
  std::vector<char> data(mac.bytes_.begin(), mac.bytes_.begin() + static_cast<long>(cut));
  ASSERT_EQ(0, Swap2DRecords(data.data(), static_cast<int32_t>(data.size()), kPlatformWin));
  EXPECT_EQ(data, std::vector<char>(own.bytes_.begin(), own.bytes_.begin() + static_cast<long>(cut)));
}

TEST(SymbolImageSwap, DamagedImagesAreRefusedUntouched) {
  const ImageWriter mac = Image(true);
  // Turns an offset inside a named record into a position in the image.
  auto at = [&](const char* name, int32_t offset) { return mac.at_.at(name) + offset; };
  struct Case {
    const char* what;
    std::function<void(std::vector<char>*)> damage;
  };
  // Each case breaks one rule. For instance, line starts at 92 with 6 bytes would end at 98 in a
  // record of 96, and contour ends at 96 would lie within the coordinates at 80 to 128. The
  // picture size 0x7FFFFFFF added to its offset 64 overflows 32 bits, so a plain int32_t sum could
  // not detect it.
  const Case cases[] = {
      {"shorter than a header", [](std::vector<char>* b) { b->resize(80); }},
      {"header of another length", [&](std::vector<char>* b) { PutBig32(b, 0, 96); }},
      {"data of an older version", [](std::vector<char>* b) { (*b)[5] = 13; }},
      {"data already in the own order", [](std::vector<char>* b) { *b = Image(false).bytes_; }},
      {"record running past the data", [&](std::vector<char>* b) { PutBig32(b, at("hotspot", 0), 100000); }},
      {"record shorter than any record", [&](std::vector<char>* b) { PutBig32(b, at("unknown", 0), 4); }},
      {"line shorter than its head", [&](std::vector<char>* b) { PutBig32(b, at("line", 0), 24); }},
      {"line starts past the text record", [&](std::vector<char>* b) { PutBig32(b, at("text", 76), 92); }},
      {"coordinates inside the fill's head", [&](std::vector<char>* b) { PutBig32(b, at("fill", 52), 40); }},
      {"contour ends over the coordinates", [&](std::vector<char>* b) { PutBig32(b, at("fill", 60), 96); }},
      {"negative size of the spline points", [&](std::vector<char>* b) { PutBig32(b, at("spline", 24), -16); }},
      {"picture data past the record", [&](std::vector<char>* b) { PutBig32(b, at("picture", 56), 0x7FFFFFFF); }},
  };
  for (const Case& c : cases) {
    std::vector<char> data = mac.bytes_;
    c.damage(&data);
    // Taken after the damage, since this is what the swap receives. Some faults sit in late
    // records, such as "picture", so the check of the whole image has to come before the first
    // byte is swapped.
    const std::vector<char> before = data;
    EXPECT_EQ(-1, Swap2DRecords(data.data(), static_cast<int32_t>(data.size()), kPlatformWin)) << c.what;
    EXPECT_EQ(data, before) << c.what;
  }
}

}  // namespace

}  // namespace sym2d_records_test
