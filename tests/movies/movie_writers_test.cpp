// The movie front end: the recording depth of each depth code, the copy mode of the drawing side,
// the writer chosen by the file kind, settings sent to both writers, and the start-up's answer.
#include <gtest/gtest.h>

#include <string>

#include "movies/movie_rig.h"
#include "platform/toolbox/gestalt.h"
#include "render/avi_movies.h"
#include "render/qt_movies.h"

namespace movie_writers_test {

class MovieFrontEnd : public movie_rig::MovieFolder {};

TEST_F(MovieFrontEnd, RecordingDepthsAndCopyModes) {
  struct Case {
    int16_t depth, recorded;
  };
  for (const Case& c : {Case{24, 32}, Case{8, 8}, Case{40, 8}, Case{36, 4}, Case{32, 32}, Case{1, 1}}) {
    StartMovieRecording(c.depth, 0);
    EXPECT_EQ(GetMovieFrameDepth(), c.recorded) << c.depth;
    EXPECT_EQ(IsMovieRecording(), 1);
    EXPECT_EQ(GetFrameCopyMode(), 0) << "recording plain";
    StartMovieRecording(c.depth, 1);
    EXPECT_EQ(GetFrameCopyMode(), 64) << "recording dithered";
    EXPECT_EQ(StopMovieRecording(), 0);
    EXPECT_EQ(IsMovieRecording(), 0);
    EXPECT_EQ(GetFrameCopyMode(), 64) << "not recording";
  }
}

TEST_F(MovieFrontEnd, TheKindChoosesTheWriterAndSettingsReachBoth) {
  SetMovieFrameRate(15);
  for (int16_t kind : {kQTMovieKind, int16_t{57}, int16_t{55}}) {
    SetMovieKind(kind);
    EXPECT_EQ(IsMovieKindQT(), kind == kQTMovieKind);
    int32_t rate = 0;
    GetMovieFrameRate(&rate);
    EXPECT_EQ(rate, 15) << kind;
  }
  // The same recording through each kind: a QuickTime-format file for 56, an AVI file otherwise.
  ASSERT_EQ(Record("a.mov", kQTMovieKind, 8, 8, 2), 0);
  ASSERT_EQ(Record("b.avi", 57, 8, 8, 2), 0);
  EXPECT_EQ(Bytes("a.mov").substr(4, 4), "mdat");
  EXPECT_EQ(Bytes("b.avi").substr(0, 4), "RIFF");
  EXPECT_EQ(Bytes("b.avi").substr(8, 4), "AVI ");
  // Idle: false while a movie is open and no frame is pending.
  SetMovieKind(kQTMovieKind);
  const tb::Rect r{0, 0, 8, 8};
  SetMovieFrameRect(&r);
  StartMovieRecording(24, 0);
  EXPECT_TRUE(IsMovieIdle());
  ASSERT_EQ(OpenMovie(dirRef_, "idle.mov", 0, 0, "doc"), 0);
  EXPECT_EQ(GetMovieRec()->isOpen, 1);
  EXPECT_FALSE(IsMovieIdle());
  SetMovieOptions(1, 1, 0);
  EXPECT_TRUE(IsMovieIdle());
  CloseMovie();
  EXPECT_EQ(GetMovieRec()->isOpen, 0);
}

TEST_F(MovieFrontEnd, MovieSupportIsFoundAndTheSystemTableIsTheDefaultOne) {
  int32_t qt = 0;
  ASSERT_EQ(tb::Gestalt(tb::FourCC("qtim"), &qt), tb::noErr);
  EXPECT_GE((static_cast<uint32_t>(qt) >> 16), 0x010Au);
  EXPECT_EQ(InitMovieWriters(0), -1111);
  tb::CTabHandle a = GetSystemCTable(), b = emu::GetWindowsDefaultCTable();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ((*a)->ctSize, 255);
  ASSERT_EQ((*b)->ctSize, 255);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(*a) + 8, reinterpret_cast<const char*>(*b) + 8, 256 * 8), 0);
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(a));
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(b));
}

}  // namespace movie_writers_test
