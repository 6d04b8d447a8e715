// The movie tests' fixture: the pictures' folder fixture (tests/pictures) with the movie writers
// started as the program starts them, a folder reference to write movies into, frames made as
// bitmap pictures, and the outside checks: ffprobe and ffmpeg for the movie files, a Python walker
// of the QuickTime-format atoms. A test that needs a missing tool skips.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "pictures/picture_rig.h"
#include "platform/toolbox/memory.h"
#include "platform/backend/headless.h"
#include "render/movie_writers.h"
#include "support/alert_rig.h"

namespace movie_rig {

class MovieFolder : public picture_rig::PictureFolder {
 protected:
  void SetUp() override {
    picture_rig::PictureFolder::SetUp();
    StartAlertRig();
    ASSERT_EQ(PathToRef(Win("").c_str(), true, &dirRef_), 0);
    SelectMovieSettings(2);
    ASSERT_EQ(InitMovieWriters(1), 0);
    SelectMovieSettings(1);
    ASSERT_EQ(InitMovieWriters(1), 0);
  }
  void TearDown() override {
    StopMovieRecording();
    if (dirRef_ != 0) FreeDirRef(dirRef_);
    StopAlertRig();
    picture_rig::PictureFolder::TearDown();
  }

  // A frame of w x h: a fixed gradient with a 2 x 2 white block that moves along the top rows with
  // the frame number k (frames that differ a little, as a fly-through's do, so that the encoders
  // code most of them as differences).
  static tb::Handle Frame(int32_t w, int32_t h, int k) {
    return picture_rig::MakePicture(w, h, [w, k](int x, int y) {
      const int bx = (2 * k) % (w > 2 ? w - 1 : 1);
      if (y < 2 && x >= bx && x < bx + 2) return picture_rig::Rgb{255, 255, 255};
      return picture_rig::Rgb{(x * 5 + y * 9) & 255, (x * 3) & 255, (y * 7 + 40) & 255};
    });
  }

  // Records a movie through the front end: kind, frame rectangle, recording at the depth, open (an
  // AVI movie's options dialog answered by the steps), the frames (each disposed), close. The open
  // result.
  int16_t Record(const std::string& name, int16_t kind, int32_t w, int32_t h, int frames, int16_t depth = 24,
                 int16_t repeat = 1, const std::vector<tb::ModalStep>& options = {tb::ClickItem(1)}) {
    SetMovieKind(kind);
    const tb::Rect r{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    SetMovieFrameRect(&r);
    StartMovieRecording(depth, 0);
    ClearMovieWorld();
    if (kind != kQTMovieKind) tb::AnswerModal(0, options);
    const int16_t err = OpenMovie(dirRef_, name.c_str(), 0, 0, "doc");
    if (err == 0) SetMovieOptions(0, repeat, 0);
    for (int k = 0; err == 0 && k < frames && GetMovieRec()->isOpen != 0; ++k) {
      tb::Handle p = Frame(w, h, k);
      EXPECT_EQ(AddMovieFrame(p), 0) << "frame " << k;
      tb::DisposeHandle(p);
    }
    if (err == 0) CloseMovie();
    StopMovieRecording();
    return err;
  }

  bool HaveFfmpeg() const { return picture_rig::HaveTool("ffprobe") && picture_rig::HaveTool("ffmpeg"); }
  // ffprobe's value of one field of the first video stream.
  std::string Probe(const std::string& name, const std::string& field) const {
    std::string v = picture_rig::Run("ffprobe -v error -select_streams v:0 -show_entries stream=" + field +
                                     " -of default=nw=1:nk=1 '" + Host(name) + "' 2>&1");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
  // The number of frames ffmpeg decodes from the file (its framemd5 lines), -1 when it reports an error.
  int DecodedFrames(const std::string& name) const {
    const std::string out = picture_rig::Run("ffmpeg -v error -nostdin -i '" + Host(name) +
                                             "' -map 0:v:0 -f framemd5 - 2>&1");
    int n = 0;
    size_t at = 0;
    while ((at = out.find('\n', at)) != std::string::npos) {
      ++at;
      if (at < out.size() && out[at] == '0') ++n;
    }
    if (!out.empty() && out[0] == '0') ++n;
    if (out.find("rror") != std::string::npos) return -1;
    return n;
  }

  int16_t dirRef_ = 0;
};

}  // namespace movie_rig
