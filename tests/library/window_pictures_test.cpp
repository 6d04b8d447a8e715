#include "library/window_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "M/store/model_arrays.h"
#include "base/file_layer.h"
#include "base/screen_mapping.h"
#include "base/temp_names.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/error_alerts.h"
#include "planfile/plan_file_fixture.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/scrap.h"
#include "render/picture_files.h"
#include "support/alert_rig.h"
#include "support/cur_win_rig.h"

namespace window_pictures_test {

namespace {

TEST(GetFileNamePart, TheNameWithoutFoldersAndExtension) {
  struct Case {
    const char* path;
    int32_t size;
    const char* name;
  };
  const Case cases[] = {
      {"/a/b/Door 1.gsm", 64, "Door 1"},
      {"Door 1.gsm", 64, "Door 1"},
      {"/a/b.c/Door", 64, "Door"},          // a dot in a folder is no extension
      {"/a/b/Door.v2.gsm", 64, "Door.v2"},  // only the last extension goes
      {"/a/b/.hidden", 64, ".hidden"},      // a name that starts with its only dot keeps it
      {"/a/b/", 64, ""},
      {"C:\\parts\\Lamp.gsm", 64, "Lamp"},
      {"/a/b/Door 1.gsm", 4, "Doo"},        // cut to the room given, always ended
      {"", 64, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    std::memset(out, 'x', sizeof out);
    GetFileNamePart(c.path, out, c.size);
    EXPECT_STREQ(out, c.name) << c.path;
  }
  char out[8] = "xxxxxxx";
  GetFileNamePart(nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
}

class PlanPictFrames : public ::testing::Test {
 protected:
  void TearDown() override { ResetScreenMapping(); }
};

TEST_F(PlanPictFrames, TheBoxInPixelsAtTheMappingAndNothingTooLargeOrEmpty) {
  // 0.01 m a pixel: a 6 x 4 m box is 600 x 400 pixels.
  SetScreenMapping(0.01, 0.01, -10, 10);
  tb::Rect r{1, 1, 1, 1};
  ASSERT_TRUE(PlanPictFrame(0, 0, 6, 4, &r));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 400);
  // Empty, reversed and not-a-number boxes, a side beyond the coordinate plane, and a frame whose
  // pixels pass the limit are refused with an empty frame.
  const double nan = std::nan("");
  const double boxes[][4] = {{0, 0, 0, 4}, {0, 0, 6, 0}, {6, 0, 0, 4}, {nan, 0, 6, 4}, {0, 0, 400, 1}, {0, 0, 300, 300}};
  for (const auto& b : boxes) {
    r = tb::Rect{1, 1, 1, 1};
    EXPECT_FALSE(PlanPictFrame(b[0], b[1], b[2], b[3], &r)) << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
  }
  EXPECT_FALSE(PlanPictFrame(0, 0, 6, 4, nullptr));
}

class ClipAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorAlerts();
    StartAlertRig();
    tb::ZeroScrap();
  }
  void TearDown() override {
    tb::ZeroScrap();
    ResetErrorAlerts();
    StopAlertRig();
  }
};

// With nothing on the clipboard (or only a picture of no drawing data) the stop alert says so once
// and the caller gets -2222, so that it shows nothing more.
TEST_F(ClipAlerts, AClipboardWithNothingToWriteIsToldOnceAndCancels) {
  ASSERT_FALSE(ListItemText(708, 19).empty());
  EXPECT_EQ(SaveClipFile(0), -2222);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].params[0].rfind(ListItemText(708, 19), 0), 0u) << ShownAlerts()[0].params[0];
  ClearShownAlerts();
  ClearAlertShown();
  const char bytes[32] = {};
  ASSERT_EQ(tb::PutScrap(sizeof bytes, tb::FourCC("PICT"), bytes), 0);
  EXPECT_EQ(SaveClipFile(0), -2222);
  EXPECT_EQ(ShownAlerts().size(), 1u);
}

class PictFileClips : public PlanFileFixtureOn<ClipAlerts> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<ClipAlerts>::SetUp();
    InstallPictFileWriters();
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
  }
  void TearDown() override {
    DisposeFileRefs();
    PlanFileFixtureOn<ClipAlerts>::TearDown();
  }
  int16_t Ref(const std::string& name) {
    int16_t ref = 0;
    EXPECT_EQ(MakeFileRef(dirRef_, name.c_str(), &ref), 0);
    return ref;
  }
  int16_t dirRef_ = 0;
};

// Only a plan-type or 3D window in front has a picture to save: with no window, a picture window, a
// listing or a calculation window in front there is a beep, the failure result, and the file is left
// as it was.
TEST_F(PictFileClips, AWindowThatIsNeitherAPlanNorA3DWindowBeepsAndWritesNothing) {
  const std::string path = root_ + "/front.pic";
  const auto contents = [&path] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const int16_t kind : {int16_t{0}, int16_t{30}, int16_t{37}, int16_t{23}}) {
    SCOPED_TRACE(kind);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "old picture";
    CurWinRig win;
    if (kind != 0) {
      ASSERT_NE(win.Use(kind, false), nullptr);
    }
    tb::ResetSysBeepCount();
    EXPECT_EQ(SaveWindowPicture(Ref("front.pic"), PictKindLetter(52)), -1111);
    EXPECT_EQ(tb::GetSysBeepCount(), 1);
    EXPECT_EQ(contents(), "old picture");
  }
}

// A 2 x 1 bitmap file, 24 bits a pixel: red then blue.
std::string TinyBmp() {
  std::string s;
  auto put = [&s](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0x4D42, 2);
  put(14 + 40 + 8, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(2, 4);
  put(1, 4);
  put(1, 2);
  put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  s += std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);  // blue-green-red: red, blue, padding
  return s;
}

// A picture file comes onto the clipboard as its picture; a file that is no picture of its kind
// leaves the clipboard empty and shows the read error alert once.
TEST_F(PictFileClips, APictureFileComesOntoTheClipboardAndABadOneIsTold) {
  HostWrite("two.bmp", TinyBmp());
  int16_t ref = Ref("two.bmp");
  ASSERT_TRUE(CopyPictFileToClip(ref, '2'));
  FreeFileRef(&ref);
  EXPECT_TRUE(ShownAlerts().empty());
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("PICT"), nullptr);
  ASSERT_GT(n, 24);
  // The picture's frame is the bitmap's size.
  const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(h)).picFrame;
  EXPECT_EQ(frame.right - frame.left, 2);
  EXPECT_EQ(frame.bottom - frame.top, 1);
  tb::DisposeHandle(h);

  tb::ZeroScrap();
  HostWrite("bad.bmp", "BM not a bitmap at all");
  ref = Ref("bad.bmp");
  EXPECT_FALSE(CopyPictFileToClip(ref, '2'));
  FreeFileRef(&ref);
  EXPECT_LT(tb::GetScrap(nullptr, tb::FourCC("PICT"), nullptr), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  ASSERT_FALSE(ListItemText(709, 3).empty());
  EXPECT_EQ(ShownAlerts()[0].params[0].rfind(ListItemText(709, 3), 0), 0u) << ShownAlerts()[0].params[0];
}

// A clipboard file whose entries do not fit it is told once and leaves the clipboard as it was.
TEST_F(PictFileClips, ADamagedClipboardFileIsToldAndChangesNothing) {
  HostWrite("not.clip", std::string("\x50\xC3\x09\x00short", 9));
  int16_t ref = Ref("not.clip");
  const char text[] = "kept";
  ASSERT_EQ(tb::PutScrap(4, tb::FourCC("TEXT"), text), 0);
  EXPECT_FALSE(LoadClipFile(ref));
  FreeFileRef(&ref);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].params[0].rfind(ListItemText(709, 3), 0), 0u) << ShownAlerts()[0].params[0];
  EXPECT_EQ(tb::GetScrap(nullptr, tb::FourCC("TEXT"), nullptr), 4) << "the clipboard is untouched";
}

// The model file command on a volume with less free space than the file needs. On the program's
// own volume the caution alert asks: OK writes the file, Cancel gives -2222 and writes nothing; on
// another volume the note alert says so, -2222, nothing written. With the space there, no alert.
class ModelFileSpace : public PictFileClips {
 protected:
  void SetUp() override {
    PictFileClips::SetUp();
    tb::HGetVol(nullptr, &oldVol_, &oldDir_);
    // The program's own volume is that of its default folder: the fixture's folder.
    ASSERT_EQ(tb::HSetVol(nullptr, vol_, dir_), tb::noErr);
    ResetModel3D();
  }
  void TearDown() override {
    tb::SetVolumeFreeBytesForTest(-1);
    tb::HSetVol(nullptr, oldVol_, oldDir_);
    if (!other_.empty()) std::filesystem::remove_all(other_);
    ResetModel3D();
    PictFileClips::TearDown();
  }
  std::string Text(int16_t strId) {
    char text[256] = "";
    GetCStr(text, strId);
    return text;
  }
  int64_t Size(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(n);
  }
  int16_t oldVol_ = 0;
  int32_t oldDir_ = 0;
  std::string other_;
};

TEST_F(ModelFileSpace, ShortOnTheOwnVolumeAsksShortElsewhereRefuses) {
  ASSERT_FALSE(Text(541).empty());
  ASSERT_FALSE(Text(542).empty());
  const struct {
    int64_t freeBytes;
    int16_t answer;  // the caution alert's item, 0 for none asked
    int16_t result;
    bool written;
  } cases[] = {{100, 1, 0, true}, {100, 2, -2222, false}, {int64_t{1} << 30, 0, 0, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "model" + std::to_string(n++) + ".mv3";
    HostWrite(name, "");
    ClearShownAlerts();
    ClearAlertShown();
    tb::SetVolumeFreeBytesForTest(c.freeBytes);
    if (c.answer != 0) tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(c.answer)});
    int16_t ref = Ref(name);
    EXPECT_EQ(WriteModelFileChecked(ref, false), c.result);
    FreeFileRef(&ref);
    if (c.written) {
      EXPECT_GT(Size(root_ + "/" + name), 0);
    } else {
      EXPECT_EQ(Size(root_ + "/" + name), 0);
    }
    if (c.answer == 0) {
      EXPECT_TRUE(ShownAlerts().empty());
    } else {
      ASSERT_EQ(ShownAlerts().size(), 1u);
      EXPECT_EQ(ShownAlerts()[0].kind, 'C');
      EXPECT_EQ(ShownAlerts()[0].params[0], Text(541));
    }
  }

  // Another volume: a folder of the memory file system, when it is not the fixture's volume.
  struct stat own {}, shm {};
  if (stat(root_.c_str(), &own) != 0 || stat("/dev/shm", &shm) != 0 || own.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second volume to write to";
  }
  char templ[] = "/dev/shm/mvdx-space-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  other_ = templ;
  std::ofstream(other_ + "/far.mv3", std::ios::binary).flush();
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(other_, &vol, &dir), tb::noErr);
  ASSERT_NE(vol, vol_);
  int16_t dirRef = 0;
  ASSERT_EQ(NewDirRef(vol, dir, &dirRef), 0);
  int16_t ref = 0;
  ASSERT_EQ(MakeFileRef(dirRef, "far.mv3", &ref), 0);
  ClearShownAlerts();
  ClearAlertShown();
  tb::SetVolumeFreeBytesForTest(100);
  EXPECT_EQ(WriteModelFileChecked(ref, false), -2222);
  FreeFileRef(&ref);
  EXPECT_EQ(Size(other_ + "/far.mv3"), 0);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].kind, 'N');
  EXPECT_EQ(ShownAlerts()[0].params[0], Text(542));
  tb::SetVolumeFreeBytesForTest(-1);
  ClearShownAlerts();
  ClearAlertShown();
  ASSERT_EQ(MakeFileRef(dirRef, "far.mv3", &ref), 0);
  EXPECT_EQ(WriteModelFileChecked(ref, false), 0);
  FreeFileRef(&ref);
  EXPECT_GT(Size(other_ + "/far.mv3"), 0);
  EXPECT_TRUE(ShownAlerts().empty());
  FreeDirRef(dirRef);
}

}  // namespace

}  // namespace window_pictures_test
