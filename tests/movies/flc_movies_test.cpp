// FLC animations: the chunk coders on small rows (the packets the format's rules give), and whole
// movies written frame by frame, read back by a walker of the file's chunks and decoded by ffmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "movies/movie_rig.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "render/flc_movies.h"

namespace flc_movies_test {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The packets of one byte-run row (after its unused count byte): signed counts.
std::vector<int> BRunCounts(const std::vector<uint8_t>& chunk) {
  std::vector<int> counts;
  size_t p = 7;
  while (p < chunk.size()) {
    const int c = static_cast<int8_t>(chunk[p]);
    counts.push_back(c);
    p += 1 + (c > 0 ? 1 : static_cast<size_t>(-c));
  }
  return counts;
}

TEST(FlcCoding, ByteRunRowsPackRunsOfThreeOrMore) {
  struct Case {
    std::vector<uint8_t> row;
    std::vector<int> counts;
  };
  std::vector<uint8_t> alternating(300);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = static_cast<uint8_t>(i & 1);
  const Case cases[] = {
      {std::vector<uint8_t>(300, 7), {127, 127, 46}},
      {alternating, {-127, -127, -46}},
      {{5, 5, 9}, {-3}},
      {{1, 2, 3, 3, 3, 3}, {-2, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteBRunChunk(c.row.data(), static_cast<int32_t>(c.row.size()), 1, &out));
    EXPECT_EQ(Le32(out.data()), out.size());
    EXPECT_EQ(Le16(out.data() + 4), 15);
    EXPECT_EQ(out[6], 0);  // the row's unused packet count
    EXPECT_EQ(BRunCounts(out), c.counts) << "row of " << c.row.size();
  }
}

TEST(FlcCoding, DifferenceRowsSkipLinesAndCodeWords) {
  // Only the last pixel of an odd-width row changed: the last-pixel word and no packets.
  {
    std::vector<uint8_t> a(5, 1), b(5, 1);
    b[4] = 9;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteDeltaChunk(a.data(), b.data(), 5, 1, &out));
    EXPECT_EQ(Le16(out.data() + 4), 7);
    EXPECT_EQ(Le16(out.data() + 6), 1);          // lines coded
    EXPECT_EQ(Le16(out.data() + 8), 0x8000 + 9);  // last pixel
    EXPECT_EQ(Le16(out.data() + 10), 0);          // packet count
    EXPECT_EQ(out.size(), 12u);
  }
  // Rows equal above row 10: the first word skips 10 lines.
  {
    const int w = 8, h = 12;
    std::vector<uint8_t> a(w * h, 3), b = a;
    b[10 * w + 2] = 4;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteDeltaChunk(a.data(), b.data(), w, h, &out));
    EXPECT_EQ(static_cast<int16_t>(Le16(out.data() + 8)), -10);
    EXPECT_EQ(Le16(out.data() + 6), 1);
  }
  // A change at the far right of 1000 pixels: skip packets of 254 bytes with no words first.
  {
    std::vector<uint8_t> a(1000, 0), b = a;
    b[999] = 1;
    b[998] = 2;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WriteDeltaChunk(a.data(), b.data(), 1000, 1, &out));
    const uint8_t* row = out.data() + 8;
    EXPECT_EQ(Le16(row), 4);  // three skips and the coded word
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row[2 + 2 * i], 254);
      EXPECT_EQ(row[3 + 2 * i], 0);
    }
    EXPECT_EQ(row[8], 2 * (499 - 381));  // the rest of the skip
    EXPECT_EQ(row[9], 1);
    EXPECT_EQ(Le16(row + 10), 2 | 1 << 8);
  }
  // Equal frames: no chunk.
  {
    std::vector<uint8_t> a(16, 5), out;
    EXPECT_FALSE(WriteDeltaChunk(a.data(), a.data(), 4, 4, &out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(FlcCoding, TheAutomaticChoiceTakesTheSmallerChunk) {
  // A small change: the difference chunk. A wholly new frame: the byte run.
  const int w = 16, h = 8;
  std::vector<uint8_t> a(w * h), b(w * h);
  for (int i = 0; i < w * h; ++i) {
    a[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
    b[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 91 + 5);
  }
  std::vector<uint8_t> small = a;
  small[20] ^= 1;
  std::vector<uint8_t> out;
  ASSERT_TRUE(WriteFLCFrameData(0, a.data(), small.data(), w, h, &out));
  EXPECT_EQ(Le16(out.data() + 4), 7);
  out.clear();
  ASSERT_TRUE(WriteFLCFrameData(0, a.data(), b.data(), w, h, &out));
  EXPECT_EQ(Le16(out.data() + 4), 15);
  EXPECT_EQ(Le32(out.data()), out.size());
  // Kind 7 keeps the difference however large; an unknown kind writes nothing.
  out.clear();
  ASSERT_TRUE(WriteFLCFrameData(7, a.data(), b.data(), w, h, &out));
  EXPECT_EQ(Le16(out.data() + 4), 7);
  EXPECT_GT(out.size(), static_cast<size_t>(w * h + 6));
  out.clear();
  ASSERT_TRUE(WriteFLCFrameData(3, a.data(), b.data(), w, h, &out));
  EXPECT_TRUE(out.empty());
}

TEST(FlcCoding, PaletteChunksCarryTheChangedEntries) {
  std::vector<uint8_t> a(256 * 4), b;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7);
  b = a;
  for (int i = 10; i <= 12; ++i) b[4 * i + 2] ^= 0xFF;
  std::vector<uint8_t> out;
  ASSERT_TRUE(WriteColorChunk(a, 256, b, 256, &out));
  EXPECT_EQ(Le16(out.data() + 4), 4);
  EXPECT_EQ(Le16(out.data() + 6), 1);
  EXPECT_EQ(out[8], 10);
  EXPECT_EQ(out[9], 3);
  EXPECT_EQ(out[10], b[4 * 10 + 2]);  // red, green, blue
  EXPECT_EQ(out[11], b[4 * 10 + 1]);
  EXPECT_EQ(out[12], b[4 * 10]);
  EXPECT_EQ(out.size(), 10u + 9);
  // The first frame: one packet of all entries (count 0 stands for 256); no change: no chunk.
  out.clear();
  ASSERT_TRUE(WriteColorChunk({}, 0, a, 256, &out));
  EXPECT_EQ(Le16(out.data() + 6), 1);
  EXPECT_EQ(out[8], 0);
  EXPECT_EQ(out[9], 0);
  EXPECT_EQ(out.size(), 10u + 768);
  out.clear();
  EXPECT_FALSE(WriteColorChunk(a, 256, a, 256, &out));
}

class FlcMovie : public movie_rig::MovieFolder {
 protected:
  void SetUp() override {
    movie_rig::MovieFolder::SetUp();
    scratch_ = folder_ + "/scratch";
    ASSERT_EQ(mkdir(scratch_.c_str(), 0700), 0);
    ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(folder_).c_str(), &vol_, nullptr, &dir_));
    ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(scratch_).c_str(), &svol_, nullptr, &sdir_));
  }
  // A packed 8-bit bitmap of w x h with a 256-entry palette; pixel (x, y) from the top is f(x, y).
  template <typename F>
  static std::vector<uint8_t> Dib(int32_t w, int32_t h, F f, int bits = 8, uint8_t paletteSeed = 0) {
    const int entries = 1 << bits;
    const int32_t rowLen = (w * bits + 31) / 32 * 4;
    std::vector<uint8_t> d(40 + 4 * entries + static_cast<size_t>(rowLen) * h, 0);
    const w32::BITMAPINFOHEADER info{40, w, h, 1, static_cast<uint16_t>(bits), 0, 0, 0, 0, 0, 0};
    std::memcpy(d.data(), &info, 40);
    for (int i = 0; i < entries; ++i) {
      d[40 + 4 * i] = static_cast<uint8_t>(i * 3 + paletteSeed);
      d[41 + 4 * i] = static_cast<uint8_t>(255 - i);
      d[42 + 4 * i] = static_cast<uint8_t>(i);
    }
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* row = d.data() + 40 + 4 * entries + static_cast<size_t>(h - 1 - y) * rowLen;
        const int v = f(x, y) & (entries - 1);
        if (bits == 8) {
          row[x] = static_cast<uint8_t>(v);
        } else {
          const int per = 8 / bits;
          row[x / per] |= static_cast<uint8_t>(v << (8 - bits * (x % per + 1)));
        }
      }
    }
    return d;
  }
  bool Write(const std::vector<uint8_t>& dib, int16_t frame, int16_t first, int16_t last) {
    const uint8_t name[] = "\x09movie.flc";
    return WriteFLCMovie(name, vol_, dir_, svol_, sdir_, dib.data(), static_cast<int32_t>(dib.size()), frame, first, last);
  }
  bool ScratchLeft() const { return std::ifstream(scratch_ + "/FLCTemp.tmp").good(); }
  // The frame chunks after the header: {size, sub-chunk count, first sub-chunk type}.
  struct Chunk {
    uint32_t size, subs, firstType;
  };
  std::vector<Chunk> Chunks(const std::string& bytes) const {
    std::vector<Chunk> out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t at = 128;
    while (at + 16 <= bytes.size()) {
      const uint32_t size = Le32(p + at);
      EXPECT_EQ(Le16(p + at + 4), 0xF1FA);
      out.push_back({size, Le16(p + at + 6), Le16(p + at + 6) > 0 ? Le16(p + at + 20) : 0u});
      if (size < 16) break;
      at += size;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
  }
  std::string scratch_;
  int16_t vol_ = 0, svol_ = 0;
  int32_t dir_ = 0, sdir_ = 0;
};

TEST_F(FlcMovie, OneFrameIsACompleteMovieWithItsRingFrame) {
  const auto dib = Dib(20, 10, [](int x, int y) { return x * 3 + y; });
  ASSERT_TRUE(Write(dib, 1, 1, 1));
  EXPECT_FALSE(ScratchLeft());
  const std::string bytes = Bytes("movie.flc");
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(Le32(p), bytes.size());
  EXPECT_EQ(Le16(p + 4), 0xAF12);
  EXPECT_EQ(Le16(p + 6), 1);
  EXPECT_EQ(Le16(p + 8), 20);
  EXPECT_EQ(Le16(p + 10), 10);
  EXPECT_EQ(Le16(p + 12), 8);
  EXPECT_EQ(Le16(p + 14), 3);
  EXPECT_EQ(Le32(p + 16), 60u);
  EXPECT_EQ(bytes.substr(26, 4), "CVMX");
  EXPECT_EQ(Le32(p + 80), 128u);
  const auto chunks = Chunks(bytes);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].subs, 2u);  // palette and byte run
  EXPECT_EQ(chunks[0].firstType, 4u);
  EXPECT_EQ(Le32(p + 84), 128 + chunks[0].size);
  EXPECT_EQ(chunks[1].subs, 0u);  // the ring frame: back to the same frame
}

TEST_F(FlcMovie, EqualFramesHaveNoSubChunksAndFfmpegDecodesEveryFrame) {
  auto f0 = Dib(16, 8, [](int x, int y) { return x + 16 * y; });
  auto f2 = Dib(16, 8, [](int x, int y) { return x < 8 ? x + 16 * y : 200; });
  ASSERT_TRUE(Write(f0, 0, 0, 2));
  EXPECT_TRUE(ScratchLeft());
  ASSERT_TRUE(Write(f0, 1, 0, 2));
  ASSERT_TRUE(Write(f2, 2, 0, 2));
  EXPECT_FALSE(ScratchLeft());
  const std::string bytes = Bytes("movie.flc");
  const auto chunks = Chunks(bytes);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[1].subs, 0u);
  EXPECT_EQ(chunks[2].subs, 1u);
  EXPECT_EQ(chunks[2].firstType, 7u);
  EXPECT_EQ(chunks[3].firstType, 7u);  // the ring frame goes back by difference
  EXPECT_EQ(Le16(reinterpret_cast<const uint8_t*>(bytes.data()) + 6), 3);
  if (!HaveFfmpeg()) return;
  // Every decoded frame in the written frames' colours: frame 2's right half the colour of entry 200.
  const std::string raw = Host("frames.rgb");
  picture_rig::Run("ffmpeg -v error -nostdin -i '" + Host("movie.flc") + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'");
  const std::string px = Bytes("frames.rgb");
  ASSERT_GE(px.size(), static_cast<size_t>(3 * 16 * 8 * 3));
  auto at = [&](int frame, int x, int y) {
    const size_t i = static_cast<size_t>(((frame * 8 + y) * 16 + x) * 3);
    return std::vector<int>{static_cast<uint8_t>(px[i]), static_cast<uint8_t>(px[i + 1]), static_cast<uint8_t>(px[i + 2])};
  };
  auto entry = [&](int i) { return std::vector<int>{f0[42 + 4 * i], f0[41 + 4 * i], f0[40 + 4 * i]}; };
  EXPECT_EQ(at(0, 3, 2), entry(3 + 32));
  EXPECT_EQ(at(1, 3, 2), entry(3 + 32));
  EXPECT_EQ(at(2, 3, 2), entry(3 + 32));
  EXPECT_EQ(at(2, 12, 5), entry(200));
  if (px.size() >= static_cast<size_t>(4 * 16 * 8 * 3)) {
    EXPECT_EQ(at(3, 12, 5), entry(12 + 80));  // the ring frame, where shown, equals the first
  }
}

TEST_F(FlcMovie, RefusedFramesLeaveTheMovieAsItWas) {
  auto f0 = Dib(16, 8, [](int x, int) { return x; });
  ASSERT_TRUE(Write(f0, 0, 0, 9));
  ASSERT_TRUE(Write(f0, 1, 0, 9));
  const std::string before = Bytes("movie.flc");
  // Another size, another depth, a 24-bit bitmap: refused, the scratch file goes.
  EXPECT_FALSE(Write(Dib(12, 8, [](int x, int) { return x; }), 2, 0, 9));
  EXPECT_FALSE(ScratchLeft());
  EXPECT_EQ(Bytes("movie.flc"), before);
  std::vector<uint8_t> deep(40 + 16 * 8 * 3, 0);
  const w32::BITMAPINFOHEADER info{40, 16, 8, 1, 24, 0, 0, 0, 0, 0, 0};
  std::memcpy(deep.data(), &info, 40);
  EXPECT_FALSE(Write(deep, 0, 0, 1));
  EXPECT_FALSE(Write(Dib(16384, 1, [](int, int) { return 0; }), 0, 0, 1));
  EXPECT_TRUE(Write(Dib(16383, 1, [](int x, int) { return x; }), 0, 0, 0));
}

TEST_F(FlcMovie, TheFourThousandthFrameIsRefused) {
  auto f0 = Dib(4, 2, [](int x, int) { return x; });
  ASSERT_TRUE(Write(f0, 0, 0, 5000));
  // A movie of 3999 frames: the header says so, the chunks are walked by the next call.
  for (int i = 1; i < 3999; ++i) ASSERT_TRUE(Write(f0, static_cast<int16_t>(i), 0, 5000)) << i;
  const std::string before = Bytes("movie.flc");
  EXPECT_EQ(Le16(reinterpret_cast<const uint8_t*>(before.data()) + 6), 3999);
  EXPECT_FALSE(Write(f0, 3999, 0, 5000));
  EXPECT_EQ(Bytes("movie.flc"), before);
}

TEST_F(FlcMovie, AChangedMovieFileIsRefused) {
  auto f0 = Dib(8, 4, [](int x, int) { return x; });
  ASSERT_TRUE(Write(f0, 0, 0, 3));
  std::string bytes = Bytes("movie.flc");
  // The first frame chunk's size made smaller than a chunk header, then past the file's end.
  for (uint32_t bad : {8u, 0x7FFFFFF0u}) {
    ASSERT_TRUE(Write(f0, 0, 0, 3));
    bytes = Bytes("movie.flc");
    std::memcpy(&bytes[128], &bad, 4);
    Put("movie.flc", bytes);
    EXPECT_FALSE(Write(f0, 1, 0, 3)) << bad;
    EXPECT_FALSE(ScratchLeft());
  }
}

}  // namespace flc_movies_test
