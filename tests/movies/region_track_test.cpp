// The region track of panorama strip movies: regions snapped to whole blocks inside the strip, the
// runs of each band coded as the "smc " opcodes count them (long runs split), and a strip movie
// with the track decoded by ffmpeg to the regions' colour indexes; a panorama node's movie has the
// track only when its node has regions.
#include "render/region_track.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "movies/movie_rig.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "render/pano_output.h"

namespace region_track_test {

namespace {

struct Track {
  int16_t err = 0;
  std::vector<uint8_t> data;
  std::vector<int32_t> table;
};

Track Encode(int32_t w, int32_t h, int16_t frames, std::vector<RegionRect> regions) {
  Track t;
  tb::Handle data = nullptr, table = nullptr;
  t.err = EncodeRegionTrack(w, h, frames, static_cast<int32_t>(regions.size()), regions.data(), &data, &table);
  if (data != nullptr) {
    t.data.assign(reinterpret_cast<uint8_t*>(*data), reinterpret_cast<uint8_t*>(*data) + tb::GetHandleSize(data));
    tb::DisposeHandle(data);
  }
  if (table != nullptr) {
    t.table.resize(static_cast<size_t>(tb::GetHandleSize(table)) / 4);
    std::memcpy(t.table.data(), *table, t.table.size() * 4);
    tb::DisposeHandle(table);
  }
  return t;
}

// The opcodes of one frame after its header.
std::vector<uint8_t> Body(const Track& t, int frame) {
  const auto at = static_cast<size_t>(t.table[2 * static_cast<size_t>(frame)]);
  const auto size = static_cast<size_t>(t.table[2 * static_cast<size_t>(frame) + 1]);
  return std::vector<uint8_t>(t.data.begin() + static_cast<std::ptrdiff_t>(at + 4),
                              t.data.begin() + static_cast<std::ptrdiff_t>(at + size));
}

TEST(RegionTrack, RegionsSnapToWholeBlocksInsideTheStrip) {
  struct Case {
    RegionRect in, want;
  };
  const Case cases[] = {
      {{5, 6, 9, 10, 3}, {4, 8, 8, 12, 3}},           // (x + 2) / 4 x 4
      {{-7, -3, 13, 70, 1}, {0, 0, 12, 64, 1}},       // clamped to the strip first
      {{30, 50, 20, 40, 2}, {20, 40, 20, 40, 2}},     // top and left never past bottom and right
      {{100, 0, 200, 66, 4}, {96, 0, 96, 64, 4}},     // below the strip: nothing left of it
      {{0, 62, 8, 63, 5}, {0, 64, 8, 64, 5}},         // at the right side: no block
  };
  for (const Case& c : cases) {
    RegionRect r = c.in;
    SnapRegionRects(&r, 1, 64, 96);
    EXPECT_EQ(r.top, c.want.top) << c.in.top;
    EXPECT_EQ(r.left, c.want.left) << c.in.left;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.in.bottom;
    EXPECT_EQ(r.right, c.want.right) << c.in.right;
    EXPECT_EQ(r.code, c.want.code);
  }
}

TEST(RegionTrack, BandsCodeTheirRuns) {
  struct Case {
    const char* what;
    int32_t width;
    RegionRect region;
    std::vector<uint8_t> firstBand;
  };
  const Case cases[] = {
      {"17 blocks, then 16", 132, {0, 0, 4, 68, 7}, {0x70, 0x10, 7, 0x6F, 0}},
      {"16 blocks of colour", 128, {0, 0, 4, 64, 9}, {0x6F, 9, 0x6F, 0}},
      {"a full-width region: one run", 64, {0, 0, 4, 64, 5}, {0x6F, 5}},
      {"left, region, right", 64, {0, 8, 4, 24, 0x1FF}, {0x61, 0, 0x63, 0xFF, 0x69, 0}},
      {"300 blocks: two runs", 1200, {0, 0, 4, 1200, 3}, {0x70, 0xFF, 3, 0x70, 43, 3}},
  };
  for (const Case& c : cases) {
    const Track t = Encode(c.width, 8, 1, {c.region});
    ASSERT_EQ(t.err, 0) << c.what;
    const std::vector<uint8_t> body = Body(t, 0);
    ASSERT_GE(body.size(), c.firstBand.size()) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(c.firstBand.size())),
              c.firstBand)
        << c.what;
  }
  // A band below every region: one run of colour 0 over the width.
  const Track below = Encode(64, 8, 1, {{0, 0, 4, 32, 6}});
  const std::vector<uint8_t> body = Body(below, 0);
  ASSERT_EQ(body.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(body.begin() + 4, body.end()), (std::vector<uint8_t>{0x6F, 0}));
}

TEST(RegionTrack, FramesAndTheirTable) {
  // Three frames of 8 rows; the second region starts in frame 1, the two overlap in its first band
  // (the current one, first by top whose bottom lies below the band, is coded).
  const Track t = Encode(32, 24, 3, {{8, 0, 16, 16, 2}, {4, 16, 12, 32, 1}});
  ASSERT_EQ(t.err, 0);
  ASSERT_EQ(t.table.size(), 6u);
  int32_t offset = 0;
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(t.table[2 * static_cast<size_t>(f)], offset);
    const int32_t size = t.table[2 * static_cast<size_t>(f) + 1];
    const auto* h = t.data.data() + offset;
    EXPECT_EQ(h[0], 0xA0);
    EXPECT_EQ((h[1] << 16) | (h[2] << 8) | h[3], size);
    offset += size;
  }
  EXPECT_EQ(static_cast<size_t>(offset), t.data.size());
  EXPECT_EQ(Body(t, 0), (std::vector<uint8_t>{0x67, 0, 0x63, 0, 0x63, 1}));   // rows 0-3 none, 4-7 the second
  EXPECT_EQ(Body(t, 1), (std::vector<uint8_t>{0x63, 0, 0x63, 1, 0x63, 2, 0x63, 0}));  // 8: still it, 12: the first
  EXPECT_EQ(Body(t, 2), (std::vector<uint8_t>{0x67, 0, 0x67, 0}));
}

TEST(RegionTrack, BadCountsAndSizesAreRefused) {
  std::vector<RegionRect> one{{0, 0, 4, 4, 1}};
  tb::Handle data = reinterpret_cast<tb::Handle>(1), table = reinterpret_cast<tb::Handle>(1);
  EXPECT_EQ(EncodeRegionTrack(64, 64, 4, 0, one.data(), &data, &table), -1111);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(EncodeRegionTrack(64, 64, 4, 40000, one.data(), &data, &table), -1111);
  EXPECT_EQ(EncodeRegionTrack(64, 64, 0, 1, one.data(), &data, &table), -1111);
  EXPECT_EQ(EncodeRegionTrack(2, 64, 4, 1, one.data(), &data, &table), -1111);
  EXPECT_EQ(EncodeRegionTrack(64, 12, 4, 1, one.data(), &data, &table), -1111);
  EXPECT_EQ(data, nullptr);
}

class RegionMovie : public movie_rig::MovieFolder {};

// A strip of four 64 x 32 frames with two regions, written as a strip movie with the track; ffmpeg
// decodes the track's frames to the regions' colour indexes.
TEST_F(RegionMovie, FfmpegDecodesTheRegionIndexes) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  constexpr int32_t kW = 64, kF = 32, kFrames = 4;
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, kF * kFrames, kW};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  ASSERT_TRUE(tb::LockPixels(pm));
  std::vector<RegionRect> regions{{42, 13, 75, 30, 5}, {8, 40, 20, 64, 9}};
  SnapRegionRects(regions.data(), 2, kW, kF * kFrames);
  tb::Handle data = nullptr, table = nullptr;
  ASSERT_EQ(EncodeRegionTrack(kW, kF * kFrames, kFrames, 2, regions.data(), &data, &table), 0);
  Put("regions.mov", "");
  int16_t file = 0;
  ASSERT_EQ(PathToRef(Win("regions.mov").c_str(), false, &file), 0);
  const tb::Rect first{0, 0, kF, kW};
  EXPECT_EQ(CompressStripMovie(file, pm, *data, tb::GetHandleSize(data), reinterpret_cast<const int32_t*>(*table), &first,
                               kF, kFrames),
            0);
  FreeFileRef(&file);
  tb::DisposeHandle(data);
  tb::DisposeHandle(table);
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
  const std::string raw = Host("regions.raw");
  picture_rig::Run("ffmpeg -v error -y -i '" + Host("regions.mov") + "' -map 0:1 -f rawvideo -pix_fmt pal8 '" + raw +
                   "' 2>&1");
  const std::string bytes = Bytes("regions.raw");
  // pal8 frames: the indexes, then a 1024-byte palette.
  const size_t frameBytes = kW * kF + 1024;
  ASSERT_EQ(bytes.size(), frameBytes * kFrames);
  // After snapping: the first region rows 8..20 (frame 0), columns 40..64, index 9; the second rows
  // 44..76, columns 12..32, index 5.
  for (int32_t y = 0; y < kF * kFrames; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      int want = 0;
      if (y >= 8 && y < 20 && x >= 40) want = 9;
      if (y >= 44 && y < 76 && x >= 12 && x < 32) want = 5;
      const size_t at = static_cast<size_t>(y / kF) * frameBytes + static_cast<size_t>((y % kF) * kW + x);
      ASSERT_EQ(static_cast<uint8_t>(bytes[at]), want) << x << "," << y;
    }
  }
}

// A panorama node's strip movie without a movie add-on: the node's hot links mark its regions in a
// second track; a node without links has no regions and its movie only the video track.
TEST_F(RegionMovie, ANodeMovieHasARegionTrackOnlyWhenItsNodeHasLinks) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  SetPanoAddOnCalls(nullptr);
  constexpr int16_t kWidth = 64, kTurn = 96, kFrames = 4;
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, kTurn, kWidth};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  ASSERT_TRUE(tb::LockPixels(pm));
  const HotLinkEntry link{1, 2, 30.0, {0, 0, 1.5f}, {2, 1}, 1.5f};
  struct Case {
    const char* name;
    int32_t links;
    const char* codecs;
  };
  const Case cases[] = {{"alone.mov", 0, "cinepak\n"}, {"linked.mov", 1, "cinepak\nsmc\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, "");
    int16_t file = 0;
    ASSERT_EQ(PathToRef(Win(c.name).c_str(), false, &file), 0);
    PanoOutputArgs args;
    args.width = kWidth;
    args.height = kTurn;
    args.frameCount = kFrames;
    args.file = file;
    args.node = 1;
    args.links = c.links > 0 ? &link : nullptr;
    args.linkCount = c.links;
    args.name = c.name;
    EXPECT_EQ(WriteStripMovie(pm, args, 0), 0);
    FreeFileRef(&file);
    const std::string codecs = picture_rig::Run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                                Host(c.name) + "' 2>&1");
    EXPECT_EQ(codecs, c.codecs);
    EXPECT_EQ(DecodedFrames(c.name), kFrames);
  }
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
}

}  // namespace

}  // namespace region_track_test
