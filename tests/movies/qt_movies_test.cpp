// QuickTime-format movies written through the movie front end: the atom layout as a small Python
// walker reads it (every container's size the sum of its children, the header fields, the sample
// tables), and the file as ffprobe and ffmpeg read and decode it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "movies/movie_rig.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/gworld.h"
#include "platform/video/avi_options.h"
#include "render/qt_movies.h"

namespace qt_movies_test {

// Walks the atoms of a movie file: prints "bad <path>" for a container whose children do not fill
// it, then one line per field the tests look at.
constexpr const char* kWalker = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
containers = {b'moov', b'trak', b'edts', b'mdia', b'minf', b'dinf', b'stbl'}
out = []
def u32(p): return struct.unpack('>I', data[p:p+4])[0]
def walk(start, end, path, track):
    p = start
    while p < end:
        size = u32(p); kind = data[p+4:p+8]
        if size < 8 or p + size > end:
            out.append('bad %s/%s' % (path, kind.decode('latin1'))); return
        name = path + '/' + kind.decode('latin1')
        out.append('atom %s %d' % (name, size))
        if kind in containers:
            if kind == b'trak': track[0] += 1
            walk(p + 8, p + size, name, track)
        t = track[0]
        if kind == b'mvhd': out.append('mvhd %d %d %d' % (u32(p+20), u32(p+24), u32(p+104)))
        if kind == b'tkhd': out.append('tkhd%d %d %d %d' % (t, u32(p+8), u32(p+20), u32(p+28)))
        if kind == b'mdhd': out.append('mdhd%d %d %d' % (t, u32(p+20), u32(p+24)))
        if kind == b'stsd': out.append('stsd%d %s %d %d' % (t, data[p+20:p+24].decode('latin1'),
                                        struct.unpack('>H', data[p+48:p+50])[0], struct.unpack('>H', data[p+50:p+52])[0]))
        if kind == b'stss':
            n = u32(p+12); out.append('stss%d %s' % (t, ' '.join(str(u32(p+16+4*i)) for i in range(n))))
        if kind == b'stsz':
            n = u32(p+16); out.append('stsz%d %d %s' % (t, n, ' '.join(str(u32(p+20+4*i)) for i in range(n))))
        if kind == b'stco':
            n = u32(p+12); out.append('stco%d %d %s' % (t, n, ' '.join(str(u32(p+16+4*i)) for i in range(n))))
        p += size
    if p != end: out.append('bad %s' % path)
print('mdat', data[4:8].decode('latin1'), u32(0))
walk(u32(0), len(data), '', [0])
print('\n'.join(out))
)PY";

class QTMovie : public movie_rig::MovieFolder {
 protected:
  // The walker's lines, by their first word.
  std::map<std::string, std::string> Walk(const std::string& name, std::vector<std::string>* all = nullptr) {
    // Keys carry the track number, as in "stsz2". A field the walker did not print reads as an
    // empty string through operator[], so a test for "" cannot tell an empty table from an absent
    // atom.
    std::map<std::string, std::string> fields;
    const std::string out = Python("python3", kWalker, "'" + Host(name) + "'");
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      const size_t sp = line.find(' ');
      const std::string key = line.substr(0, sp);
      if (all != nullptr) all->push_back(line);
      // Atom lines would overwrite each other under one key, so they go only into the full list,
      // as do repeated "bad" lines but for the last. That is why the layout tests search the list
      // and not the map.
      if (key != "atom") fields[key] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return fields;
  }
  // The numbers of a field's text.
  static std::vector<uint32_t> Numbers(const std::string& text) {
    // Reading stops at the first word that is not a number. For the stsz and stco lines element 0
    // is the entry count, so sample i, counted from 1, is element i.
    std::vector<uint32_t> v;
    std::istringstream in(text);
    uint32_t x;
    while (in >> x) v.push_back(x);
    return v;
  }
};

TEST_F(QTMovie, KeyFramesFollowTheIntervalAndTheLayoutAddsUp) {
  struct Case {
    uint8_t keyFrames;
    int frames;
    std::string stss;
  };
  // With the setting 1 a key frame comes every 7 frames, and 15 frames are just enough to show the
  // third: 1, 1 + 7 = 8, 8 + 7 = 15. With 0 each frame is a key frame.
  for (const Case& c : {Case{1, 15, "1 8 15"}, Case{0, 5, "1 2 3 4 5"}}) {
    SetMovieKeyFrames(c.keyFrames);
    ASSERT_EQ(Record("keys.mov", kQTMovieKind, 16, 12, c.frames), 0);
    std::vector<std::string> all;
    auto f = Walk("keys.mov", &all);
    for (const std::string& line : all) EXPECT_NE(line.substr(0, 3), "bad") << line;
    EXPECT_EQ(f["mdat"].substr(0, 4), "mdat");
    // Time scale, duration and next track ID. At 10 units a second each frame lasts one unit, so
    // the duration equals the frame count; one track makes the next ID 2.
    EXPECT_EQ(f["mvhd"], "10 " + std::to_string(c.frames) + " 2");
    // Flags, track ID and duration. The flags 7 are enabled (1), in the movie (2) and in the
    // preview (4).
    EXPECT_EQ(f["tkhd1"], "7 1 " + std::to_string(c.frames));
    EXPECT_EQ(f["stsd1"], "cvid 16 12");
    EXPECT_EQ(f["stss1"], c.stss) << "key frames " << int{c.keyFrames};
    const std::vector<uint32_t> sizes = Numbers(f["stsz1"]), offsets = Numbers(f["stco1"]);
    // One more than the frames, for the leading count.
    ASSERT_EQ(sizes.size(), static_cast<size_t>(c.frames) + 1);
    ASSERT_EQ(offsets.size(), static_cast<size_t>(c.frames) + 1);
    // Samples follow each other from byte 8 and end where the data atom ends.
    uint32_t at = 8;
    for (int i = 0; i < c.frames; ++i) {
      EXPECT_EQ(offsets[static_cast<size_t>(i) + 1], at) << i;
      at += sizes[static_cast<size_t>(i) + 1];
    }
    // The walker's line is "mdat", the type found at byte 4 and the size, so the number starts at
    // character 5. The data atom opens the file, which makes its size also the position where the
    // last sample ends.
    EXPECT_EQ(Numbers(f["mdat"].substr(5)), std::vector<uint32_t>{at});
    // The tools are an extra check: without them the atom checks above still stand and the test is
    // not skipped.
    if (HaveFfmpeg()) {
      EXPECT_EQ(Probe("keys.mov", "codec_name"), "cinepak");
      EXPECT_EQ(Probe("keys.mov", "r_frame_rate"), "10/1");
      EXPECT_EQ(Probe("keys.mov", "width"), "16");
      EXPECT_EQ(Probe("keys.mov", "height"), "12");
      EXPECT_EQ(Probe("keys.mov", "nb_frames"), std::to_string(c.frames));
      EXPECT_EQ(DecodedFrames("keys.mov"), c.frames);
    }
  }
  // The last case left every frame a key frame; 1 brings back the interval of 7.
  SetMovieKeyFrames(1);
}

TEST_F(QTMovie, AnEmptyMovieHasZeroDurationsAndNoKeyFrame) {
  ASSERT_EQ(Record("empty.mov", kQTMovieKind, 16, 16, 0), 0);
  std::vector<std::string> all;
  auto f = Walk("empty.mov", &all);
  for (const std::string& line : all) EXPECT_NE(line.substr(0, 3), "bad") << line;
  EXPECT_EQ(f["mvhd"], "10 0 2");
  EXPECT_EQ(f["tkhd1"], "7 1 0");
  EXPECT_EQ(f["mdhd1"], "10 0");
  EXPECT_EQ(f["stss1"], "");
  // The walker prints the count and a space before the list, so an empty table leaves the space at
  // the end.
  EXPECT_EQ(f["stsz1"], "0 ");
  EXPECT_EQ(f["stco1"], "0 ");
  // Only the atom's own 8-byte header.
  EXPECT_EQ(f["mdat"], "mdat 8");
  if (HaveFfmpeg()) {
    // The exit code is appended to the output, as Run hands back text; an empty movie must still
    // open without an error.
    const std::string out = picture_rig::Run("ffprobe -v error '" + Host("empty.mov") + "' 2>&1; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  }
}

TEST_F(QTMovie, RepeatedFramesAreSamplesOfTheirOwnAndKeysFallOnFirstCopies) {
  SetMovieKeyFrames(1);
  ASSERT_EQ(Record("repeat.mov", kQTMovieKind, 8, 8, 4, 24, 3), 0);
  auto f = Walk("repeat.mov");
  const std::vector<uint32_t> sizes = Numbers(f["stsz1"]), offsets = Numbers(f["stco1"]);
  // Four frames of three copies make 12 samples, plus the leading count.
  ASSERT_EQ(sizes.size(), 13u);
  // Each copy has its own bytes directly after the one before; copies do not share an offset.
  for (size_t i = 2; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], offsets[i - 1] + sizes[i - 1]) << i;
  // Each frame's three copies have one size; key frames (every 7th compressed frame) are on first copies.
  for (size_t g = 0; g < 4; ++g) EXPECT_TRUE(sizes[1 + 3 * g] == sizes[2 + 3 * g] && sizes[2 + 3 * g] == sizes[3 + 3 * g]);
  // The interval counts compressed frames, not samples. Four frames stay below 7, so only the
  // first is a key; counting the 12 samples would also give 8, a second copy of the third frame.
  EXPECT_EQ(f["stss1"], "1");
  EXPECT_EQ(f["mvhd"], "10 12 2");
  if (HaveFfmpeg()) {
    EXPECT_EQ(Probe("repeat.mov", "nb_frames"), "12");
  }
}

TEST_F(QTMovie, TablesGrowPastAThousandSamples) {
  ASSERT_EQ(Record("long.mov", kQTMovieKind, 4, 4, 1250, 24, 2), 0);
  auto f = Walk("long.mov");
  const std::vector<uint32_t> offsets = Numbers(f["stco1"]);
  // 1250 frames written twice give 2500 samples, and element 0 holds that count.
  ASSERT_EQ(offsets.size(), 2501u);
  EXPECT_EQ(offsets[0], 2500u);
  // ASSERT stops at the first wrong offset, where EXPECT could report thousands.
  for (size_t i = 2; i < offsets.size(); ++i) ASSERT_GT(offsets[i], offsets[i - 1]) << i;
  EXPECT_EQ(offsets[1], 8u);
}

TEST_F(QTMovie, TheRateSetIsTheTimeScaleAndStartWithoutSupportChangesNothing) {
  SetMovieKind(kQTMovieKind);
  SetMovieFrameRate(25);
  ASSERT_EQ(Record("rate.mov", kQTMovieKind, 8, 8, 2), 0);
  EXPECT_EQ(Walk("rate.mov")["mvhd"], "25 2 2");
  // A copy, since GetQTSettings returns a pointer to the live settings and comparing through it
  // later would compare them with themselves.
  const vfw::COMPVARS before = *GetQTSettings();
  // Zero stands for missing movie support: the call must fail before it touches the settings,
  // including the rate of 25 set above.
  EXPECT_EQ(InitQTWriter(0), -1111);
  EXPECT_EQ(std::memcmp(&before, GetQTSettings(), sizeof before), 0);
  int32_t rate = 0;
  GetQTFrameRate(&rate);
  EXPECT_EQ(rate, 25);
  EXPECT_EQ(GetQTSettings()->fccHandler, vfw::kFccCvid);
  EXPECT_EQ(GetQTSettings()->lKey, 7);
  EXPECT_EQ(GetQTSettings()->lDataRate, 750);
}

// The compression settings dialog of a set: OK takes the key frame interval into that set only
// (unchecked: every frame a key frame), Cancel leaves it; Cinepak, the compressor the movie header
// names, stays.
TEST_F(QTMovie, TheSettingsDialogSetsTheKeyIntervalOfItsSetAndCancelKeepsIt) {
  SelectMovieSettings(2);
  // Read before anything changes, to be compared once the dialog has worked on set 1.
  // SelectMovieSettings decides which set GetQTSettings returns.
  const int32_t second = GetQTSettings()->lKey;
  SelectMovieSettings(1);
  SetQTKeyFrames(1);
  ASSERT_EQ(GetQTSettings()->lKey, 7);
  struct Case {
    const char* what;
    std::vector<tb::ModalStep> steps;
    bool ok;
    int32_t key;
  };
  // The order matters, as each case starts from the interval the one before left: Cancel must keep
  // the 7 set above, OK then stores 5, and the last case clears the check box that an interval of
  // 5 leaves set.
  const Case cases[] = {
      {"cancelled", {tb::TypeIntoItem(vfw::kAviOptKeyEvery, "5"), tb::ClickItem(2)}, false, 7},
      {"every 5 frames", {tb::TypeIntoItem(vfw::kAviOptKeyEvery, "5"), tb::ClickItem(1)}, true, 5},
      {"no interval asked for", {tb::ClickItem(vfw::kAviOptKeyCheck), tb::ClickItem(1)}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answers are queued first, because the dialog runs to its end inside MovieSettingsDlg.
    tb::AnswerModal(0, c.steps);
    EXPECT_EQ(MovieSettingsDlg(1), c.ok);
    EXPECT_EQ(GetQTSettings()->lKey, c.key);
    EXPECT_EQ(GetQTSettings()->fccHandler, vfw::kFccCvid);
  }
  SelectMovieSettings(2);
  EXPECT_EQ(GetQTSettings()->lKey, second) << "the other set is left as it was";
  SelectMovieSettings(1);
  // The last case left set 1 with an interval of 1.
  SetQTKeyFrames(1);
}

TEST_F(QTMovie, AFrameOfAnotherSizeEndsTheMovieAndTheFileGoes) {
  SetMovieKind(kQTMovieKind);
  const tb::Rect r{0, 0, 8, 8};
  SetMovieFrameRect(&r);
  StartMovieRecording(24, 0);
  ASSERT_EQ(OpenMovie(dirRef_, "broken.mov", 0, 0, "doc"), 0);
  tb::Handle a = Frame(8, 8, 0), b = Frame(12, 8, 1);
  EXPECT_EQ(AddMovieFrame(a), 0);
  // The 12 x 8 picture does not fit the 8 x 8 movie; the failed call ends the movie itself.
  EXPECT_EQ(AddMovieFrame(b), -1111);
  EXPECT_EQ(GetMovieRec()->isOpen, 0);
  // Closing after the movie has already ended must do no harm, since a caller may not know that a
  // frame failed.
  CloseMovie();
  tb::DisposeHandle(a);
  tb::DisposeHandle(b);
  EXPECT_FALSE(std::ifstream(Host("broken.mov")).good());
}

TEST_F(QTMovie, AStripMovieHasOneFramePerSecondAndARegionTrack) {
  // A 32-bit strip of three 8 x 8 frames one below the other.
  tb::GWorldPtr world = nullptr;
  // Rectangles run top, left, bottom, right: 24 rows of 8 pixels.
  const tb::Rect bounds{0, 0, 24, 8};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  ASSERT_TRUE(tb::LockPixels(pm));
  // The top bits of rowBytes are flags, not length, and would throw the row addresses off.
  const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Four bytes a pixel, with the colour in bytes 1 to 3. The largest values, 23 x 10 = 230 and
      // 7 x 30 = 210, fit a byte.
      uint8_t* px = reinterpret_cast<uint8_t*>((*pm)->baseAddr) + y * rowBytes + 4 * x;
      px[1] = static_cast<uint8_t>(y * 10);
      px[2] = static_cast<uint8_t>(x * 30);
      px[3] = 128;
    }
  }
  const char region[] = "region-data-of-three-frames!";
  // Pairs of offset and size, one for each frame: 9, 9 and 10 bytes, together the 28 of the text
  // without its closing zero.
  const int32_t table[6] = {0, 9, 9, 9, 18, 10};
  Put("strip.mov", "");
  int16_t file = 0;
  ASSERT_EQ(PathToRef(Win("strip.mov").c_str(), false, &file), 0);
  const tb::Rect first{0, 0, 8, 8};
  // Set apart from the strip's own rate of 1, so that the check at the end can show the call
  // leaves the user's rate alone.
  SetMovieFrameRate(10);
  EXPECT_EQ(CompressStripMovie(file, pm, region, 28, table, &first, 8, 3), 0);
  FreeFileRef(&file);
  tb::UnlockPixels(pm);
  tb::DisposeGWorld(world);
  std::vector<std::string> all;
  auto f = Walk("strip.mov", &all);
  for (const std::string& line : all) EXPECT_NE(line.substr(0, 3), "bad") << line;
  // One unit a second, three seconds, and 3 as the next ID after two tracks.
  EXPECT_EQ(f["mvhd"], "1 3 3");
  EXPECT_EQ(f["tkhd1"], "7 1 3");
  // 14 is 2 + 4 + 8, without the enabled bit 1, so a player does not show the region track by
  // itself.
  EXPECT_EQ(f["tkhd2"], "14 2 3");
  // The type is four characters with a space at the end, hence the two spaces.
  EXPECT_EQ(f["stsd2"], "smc  8 8");
  EXPECT_EQ(f["stsz2"], "3 9 9 10");
  const std::vector<uint32_t> video = Numbers(f["stco1"]), sizes = Numbers(f["stsz1"]), regions = Numbers(f["stco2"]);
  ASSERT_EQ(regions.size(), 4u);
  // The region data start where the third and last video sample ends; their offsets then follow
  // the table: 0, 9 and 18.
  const uint32_t start = video[3] + sizes[3];
  EXPECT_EQ(regions[1], start);
  EXPECT_EQ(regions[2], start + 9);
  EXPECT_EQ(regions[3], start + 18);
  // The length is given so that the closing zero of the literal is left out.
  EXPECT_EQ(Bytes("strip.mov").substr(start, 28), std::string(region, 28));
  int32_t rate = 0;
  GetMovieFrameRate(&rate);
  EXPECT_EQ(rate, 10);
  if (HaveFfmpeg()) {
    const std::string codecs = picture_rig::Run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                                Host("strip.mov") + "' 2>&1");
    EXPECT_EQ(codecs, "cinepak\nsmc\n");
  }
}

}  // namespace qt_movies_test
