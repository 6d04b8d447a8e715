// JPEG pictures through the program's binding of the JPEG library: whether JPEG is offered, the file
// layer's reader and writer of kind '5', and the Open dialog's preview of JPEG files, sound and
// damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/files/file_preview.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/jpeg/jpeg_dib.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"
#include "platform/win32/modules.h"
#include "render/jpeg_files.h"
#include "render/picture_files.h"
#include "support/bitmap_pictures.h"
#include "support/fresh_home.h"

namespace jpeg_preview_test {

namespace {

// A 32-bit bitmap picture of w x h pixels all of one colour.
tb::Handle SolidPicture(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  tb::Handle p = MakeBitmapPicture(w, h);
  for (int32_t i = 0; i < w * h; ++i) {
    char* px = *p + emu::kDIBPictValue + 4 * i;
    px[0] = static_cast<char>(b);
    px[1] = static_cast<char>(g);
    px[2] = static_cast<char>(r);
  }
  return p;
}

class JpegPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("jpegprev");
    ASSERT_EQ(InitFileRefs(), 0);
    folder_ = home_->Root() + "/pictures";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    InstallPictFileWriters();
    SetPictExportSettings(24, 0);
  }
  void TearDown() override {
    ClearPreview();
    FreeJPEGLib();
    w32::RegisterBuiltInLibrary(w32::kJPEGLibName, nullptr, 0);
    SetPictExportSettings(24, 0);
    DisposeFileRefs();
    home_.reset();
  }
  // The library bound as the program binds it at its start.
  static void BindLibrary() {
    w32::RegisterJPEGLibrary();
    LoadJPEGLib();
  }
  std::string Win(const std::string& name) const { return emu::HostPathToWin(folder_ + "/" + name); }
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    return Win(name);
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes the picture as a JPEG file through the file layer, as saving a window's picture does.
  int16_t WriteJpeg(const std::string& name, tb::Handle picture) const {
    const std::string path = Put(name, "");
    int16_t ref = 0;
    int16_t err = PathToRef(path.c_str(), false, &ref);
    if (err == 0) err = WritePictFile(ref, '5', nullptr, picture);
    if (ref != 0) FreeFileRef(&ref);
    return err;
  }
  // Reads a JPEG file through the file layer; the picture or nil, the result in *err.
  tb::Handle ReadJpeg(const std::string& name, int16_t* err) const {
    const std::string path = Win(name);
    int16_t ref = 0;
    tb::Handle picture = nullptr;
    *err = PathToRef(path.c_str(), false, &ref);
    if (*err == 0) *err = ReadPictFile(ref, '5', &picture);
    if (ref != 0) FreeFileRef(&ref);
    return picture;
  }
  // A sound JPEG of the 48 x 40 test bitmap, as bytes.
  std::string GoodJpeg() {
    tb::Handle pict = MakeBitmapPicture(48, 40);
    EXPECT_EQ(WriteJpeg("source.jpg", pict), 0);
    tb::DisposeHandle(pict);
    return Bytes("source.jpg");
  }

  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

// JPEG is offered only with the whole library; reading needs only its reading and freeing entries.
TEST_F(JpegPreview, JPEGIsOfferedOnlyWhenTheLibraryHasAllFourEntries) {
  tb::Handle pict = MakeBitmapPicture(8, 8);
  // No library: nothing offered, nothing written or read.
  LoadJPEGLib();
  EXPECT_FALSE(HasJPEGLib());
  EXPECT_EQ(WriteJpeg("none.jpg", pict), -1111);
  int16_t err = 0;
  EXPECT_EQ(ReadJpeg("none.jpg", &err), nullptr);
  EXPECT_EQ(err, -1111);
  EXPECT_EQ(FreeJPEGLib(), 0);

  BindLibrary();
  EXPECT_TRUE(HasJPEGLib());
  ASSERT_EQ(WriteJpeg("eight.jpg", pict), 0);
  EXPECT_EQ(FreeJPEGLib(), 1);
  EXPECT_FALSE(HasJPEGLib());

  // A library without "FreeJPEGBuffer": not offered, but it still reads.
  const w32::BuiltInProc three[] = {
      {"ConvertJPEGFileToDIB", reinterpret_cast<w32::FARPROC>(&w32::ConvertJPEGFileToDIB)},
      {"ConvertDIBToJPEGFile", reinterpret_cast<w32::FARPROC>(&w32::ConvertDIBToJPEGFile)},
      {"FreeDIBBuffer", reinterpret_cast<w32::FARPROC>(&w32::FreeDIBBuffer)},
  };
  w32::RegisterBuiltInLibrary(w32::kJPEGLibName, three, 3);
  LoadJPEGLib();
  EXPECT_FALSE(HasJPEGLib());
  tb::Handle read = ReadJpeg("eight.jpg", &err);
  EXPECT_EQ(err, 0);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(emu::IsDIBPictValid(read));
  tb::DisposeHandle(read);
  tb::DisposeHandle(pict);
}

// A bitmap picture written as JPEG and read back: its size, its colours near what they were, at 24
// bits (colour) or 8 (grey, depth code 40); a depth code the library does not know gives colour.
TEST_F(JpegPreview, APictureWrittenAsJPEGReadsBackAtItsSize) {
  BindLibrary();
  tb::Handle pict = SolidPicture(48, 40, 200, 40, 90);
  struct Case {
    int32_t depth;
    int bits;
  };
  for (const Case c : {Case{24, 24}, Case{40, 8}, Case{8, 24}}) {
    SetPictExportSettings(c.depth, 0);
    ASSERT_EQ(WriteJpeg("round.jpg", pict), 0) << c.depth;
    const std::string bytes = Bytes("round.jpg");
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    int16_t err = 0;
    tb::Handle read = ReadJpeg("round.jpg", &err);
    ASSERT_EQ(err, 0) << c.depth;
    ASSERT_TRUE(emu::IsDIBPictValid(read)) << c.depth;
    const tb::Rect frame = (**reinterpret_cast<tb::PicHandle>(read)).picFrame;
    EXPECT_EQ(frame.right - frame.left, 48);
    EXPECT_EQ(frame.bottom - frame.top, 40);
    w32::BITMAPINFOHEADER info;
    std::memcpy(&info, *read + emu::kPictHeaderSize, sizeof info);
    EXPECT_EQ(info.biBitCount, c.bits) << c.depth;
    if (c.bits == 24) {
      // The first stored pixel (blue, green, red) keeps its colour.
      const auto* got = reinterpret_cast<const uint8_t*>(*read + emu::kDIBPictValue);
      EXPECT_NEAR(got[0], 90, 8) << c.depth;
      EXPECT_NEAR(got[1], 40, 8) << c.depth;
      EXPECT_NEAR(got[2], 200, 8) << c.depth;
    }
    tb::DisposeHandle(read);
  }
  tb::DisposeHandle(pict);
}

// The Open dialog previews a JPEG file (by its own kind and under "All image files") with its pixel
// size and depth; a damaged one is an invalid file and leaves no picture behind.
TEST_F(JpegPreview, TheOpenDialogPreviewsJPEGFilesAndRefusesDamagedOnes) {
  BindLibrary();
  const std::string good = GoodJpeg();
  ASSERT_GT(good.size(), 100u);
  SetPictExportSettings(40, 0);
  tb::Handle pict = MakeBitmapPicture(20, 30);
  ASSERT_EQ(WriteJpeg("grey.jpg", pict), 0);
  tb::DisposeHandle(pict);
  std::string hugeSize = good;
  for (size_t i = 0; i + 8 < hugeSize.size(); ++i) {
    if (static_cast<uint8_t>(hugeSize[i]) == 0xFF && static_cast<uint8_t>(hugeSize[i + 1]) == 0xC0) {
      hugeSize.replace(i + 5, 4, std::string("\x7F\xFF\x7F\xFF", 4));
      break;
    }
  }
  std::string flipped = good;
  for (size_t i = 2; i < 40; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  const struct {
    const char* name;
    std::string bytes;
    int16_t kind;
    bool shown;
    const char* row1;
    const char* row2;
  } files[] = {
      {"colour.jpg", good, 53, true, "48 x 40", "24"},
      {"any.jpg", good, 10001, true, "48 x 40", "24"},
      {"grey.jpg", Bytes("grey.jpg"), 53, true, "20 x 30", "8"},
      {"empty.jpg", "", 53, false, "", ""},
      {"marker.jpg", std::string("\xFF\xD8", 2), 53, false, "", ""},
      {"half.jpg", good.substr(0, good.size() / 2), 53, false, "", ""},
      {"headers.jpg", good.substr(0, 180), 10001, false, "", ""},
      {"flipped.jpg", flipped, 53, false, "", ""},
      {"huge.jpg", hugeSize, 53, false, "", ""},
  };
  for (const auto& f : files) {
    ClearPreview();
    const std::string path = Put(f.name, f.bytes);
    EXPECT_EQ(LoadPreview(f.kind, path.c_str()), f.shown) << f.name;
    EXPECT_EQ(PreviewStatus(), f.shown ? 0 : 2) << f.name;
    EXPECT_EQ(PreviewPict() != nullptr, f.shown) << f.name;
    EXPECT_STREQ(PreviewText1(), f.row1) << f.name;
    EXPECT_STREQ(PreviewText2(), f.row2) << f.name;
  }
}

}  // namespace

}  // namespace jpeg_preview_test
