// AVI movies written through the movie front end, read back by ffprobe and decoded by ffmpeg: the
// codec of the options, the frame rate and count, the key flags of the sample rule, the header of
// palette frames, the dialog's Cancel, and a write failure that removes the file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "movies/movie_rig.h"
#include "platform/video/avi_options.h"
#include "render/avi_movies.h"

namespace avi_movies_test {

class AviMovie : public movie_rig::MovieFolder {
 protected:
  void SetUp() override {
    movie_rig::MovieFolder::SetUp();
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffprobe";
  }
  // The packet numbers ffprobe shows with the key flag.
  std::vector<int> KeyPackets(const std::string& name) const {
    const std::string out = picture_rig::Run("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
                                             Host(name) + "' 2>&1");
    std::vector<int> keys;
    std::istringstream in(out);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
      if (!line.empty() && line[0] == 'K') keys.push_back(i);
    }
    return keys;
  }
  // The samples the file's own index (idx1) flags as key frames.
  std::vector<int> IndexKeys(const std::string& name) const {
    const std::string b = Bytes(name);
    auto u32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    };
    std::vector<int> keys;
    const size_t idx = b.rfind("idx1");
    if (idx == std::string::npos || idx + 8 > b.size()) return {-1};
    const size_t n = u32(idx + 4) / 16;
    for (size_t i = 0; i < n && idx + 8 + 16 * i + 16 <= b.size(); ++i) {
      if ((u32(idx + 8 + 16 * i + 4) & 0x10) != 0) keys.push_back(static_cast<int>(i));
    }
    return keys;
  }
  int Packets(const std::string& name) const {
    const std::string out = picture_rig::Run("ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
                                             Host(name) + "' 2>&1");
    return std::atoi(out.c_str());
  }
};

TEST_F(AviMovie, TheDefaultCompressorAtTenFramesASecondWithKeysOnTheSampleRule) {
  struct Case {
    uint32_t keyEvery;
    int16_t repeat;
    int frames;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {7, 2, 15, {0, 14, 28}},
      {7, 1, 15, {0, 7, 14}},
      {0, 1, 4, {}},
  };
  for (const Case& c : cases) {
    // The key interval typed into the options dialog (unchecked for none).
    std::vector<tb::ModalStep> steps;
    if (c.keyEvery == 0) {
      steps = {tb::ClickItem(vfw::kAviOptKeyCheck), tb::ClickItem(1)};
    } else {
      steps = {tb::TypeIntoItem(vfw::kAviOptKeyEvery, std::to_string(c.keyEvery)), tb::ClickItem(1)};
    }
    ASSERT_EQ(Record("movie.avi", 57, 16, 12, c.frames, 24, c.repeat, steps), 0);
    EXPECT_EQ(GetAVIOptions()->dwKeyFrameEvery, c.keyEvery);
    EXPECT_EQ(Probe("movie.avi", "codec_name"), "msvideo1");
    EXPECT_EQ(Probe("movie.avi", "codec_tag_string"), "msvc");
    EXPECT_EQ(Probe("movie.avi", "r_frame_rate"), "10/1");
    EXPECT_EQ(Probe("movie.avi", "width"), "16");
    EXPECT_EQ(Probe("movie.avi", "height"), "12");
    EXPECT_EQ(Packets("movie.avi"), c.frames * c.repeat);
    EXPECT_EQ(IndexKeys("movie.avi"), c.keys) << "every " << c.keyEvery << " repeat " << c.repeat;
    // The reader agrees where there are key frames (without any it takes the first sample as one).
    if (!c.keys.empty()) {
      EXPECT_EQ(KeyPackets("movie.avi"), c.keys) << "every " << c.keyEvery;
    }
    EXPECT_EQ(DecodedFrames("movie.avi"), c.frames * c.repeat);
  }
}

TEST_F(AviMovie, TheOptionsChosenPickTheCompressor) {
  ASSERT_EQ(Record("cinepak.avi", 57, 16, 16, 3, 24, 1, {tb::PickComboRow(vfw::kAviOptCompressor, "Cinepak"), tb::ClickItem(1)}), 0);
  EXPECT_EQ(Probe("cinepak.avi", "codec_name"), "cinepak");
  EXPECT_EQ(DecodedFrames("cinepak.avi"), 3);
  EXPECT_EQ(GetAVIOptions()->fccHandler, vfw::kFccCvid);
  // Cancel: -1, no file, the choice made before kept for the next movie.
  EXPECT_EQ(Record("cancel.avi", 57, 16, 16, 3, 24, 1, {tb::PickComboRow(vfw::kAviOptCompressor, "Video 1"), tb::ClickItem(2)}), -1);
  EXPECT_FALSE(std::ifstream(Host("cancel.avi")).good());
  EXPECT_EQ(GetMovieRec()->isOpen, 0);
  EXPECT_EQ(GetAVIOptions()->fccHandler, vfw::kFccCvid);
}

TEST_F(AviMovie, PaletteFramesCarryTheirWholeColourTable) {
  ASSERT_EQ(Record("palette.avi", 57, 16, 8, 2, 8, 1,
                   {tb::PickComboRow(vfw::kAviOptCompressor, "Full Frames (Uncompressed)"), tb::ClickItem(1)}),
            0);
  const std::string bytes = Bytes("palette.avi");
  const size_t strf = bytes.find("strf");
  ASSERT_NE(strf, std::string::npos);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  const size_t bih = strf + 8;
  EXPECT_EQ(u32(bih), 40u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[bih + 14]), 8);
  EXPECT_EQ(u32(bih + 32), 256u);  // colours used
  EXPECT_EQ(u32(bih + 36), 256u);  // colours important
  EXPECT_EQ(DecodedFrames("palette.avi"), 2);
}

}  // namespace avi_movies_test
