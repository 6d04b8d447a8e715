// The pictures tests' fixture: a fresh folder, files written and read there through the file
// layer's picture dispatch (as the program opens and saves pictures), the pixels of a bitmap
// picture, and the outside tools (tiffinfo, giftext, PIL) that check what the writers made; a test
// that needs a missing tool skips.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"
#include "render/picture_files.h"
#include "support/fresh_home.h"

namespace picture_rig {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// A 32-bit bitmap picture of w x h pixels whose colour at (x, y), y counted from the top, is f(x, y).
template <typename F>
tb::Handle MakePicture(int32_t w, int32_t h, F f) {
  tb::Handle p = tb::NewHandleClear(emu::kDIBPictValue + w * h * 4);
  const w32::BITMAPINFOHEADER info{40, w, h, 1, 32, w32::BI_RGB, static_cast<uint32_t>(w * h * 4), 0, 0, 0, 0};
  std::memcpy(*p + emu::kPictHeaderSize, &info, sizeof info);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = f(x, y);
      auto* px = reinterpret_cast<uint8_t*>(*p + emu::kDIBPictValue + 4 * ((h - 1 - y) * w + x));
      px[0] = static_cast<uint8_t>(c.b);
      px[1] = static_cast<uint8_t>(c.g);
      px[2] = static_cast<uint8_t>(c.r);
    }
  }
  EXPECT_TRUE(emu::SetDIBPictureHeader(p, emu::kDIBPictValue));
  return p;
}

// The packed bitmap of a bitmap picture.
inline const uint8_t* DibOf(tb::Handle p) { return reinterpret_cast<const uint8_t*>(*p) + emu::kPictHeaderSize; }
inline w32::BITMAPINFOHEADER InfoOf(const uint8_t* dib) {
  w32::BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  return info;
}

// The index (palette bitmaps) or 0 and the colour of pixel (x, y), y from the top, of a packed
// bitmap (uncompressed, bottom-up, 16 bits as 5-5-5 scaled by 8).
inline Rgb DibPixel(const uint8_t* dib, int32_t x, int32_t y, int* index = nullptr) {
  const w32::BITMAPINFOHEADER info = InfoOf(dib);
  int32_t colours = 0, rowBytes = 0, offset = 0;
  EXPECT_TRUE(emu::GetDIBInfo(dib, &colours, nullptr, &rowBytes, &offset, nullptr, nullptr));
  const int32_t h = info.biHeight;
  const uint8_t* row = dib + offset + static_cast<size_t>(h - 1 - y) * rowBytes;
  const int bits = info.biBitCount;
  if (bits <= 8) {
    const int64_t bit = int64_t{x} * bits;
    const int i = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
    if (index != nullptr) *index = i;
    const uint8_t* e = dib + 40 + 4 * i;
    return Rgb{e[2], e[1], e[0]};
  }
  if (bits == 16) {
    const int v = row[2 * x] | row[2 * x + 1] << 8;
    return Rgb{(v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3};
  }
  const uint8_t* px = row + x * (bits / 8);
  return Rgb{px[2], px[1], px[0]};
}
inline Rgb PictPixel(tb::Handle p, int32_t x, int32_t y, int* index = nullptr) { return DibPixel(DibOf(p), x, y, index); }

// Whether a program is on the path.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}
// A Python that has PIL (the system's own when the first on the path lacks it); empty when none has.
inline std::string PilPython() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) return python;
  }
  return "";
}

// What a shell command prints.
inline std::string Run(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

class PictureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>(std::string("pict_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(InitFileRefs(), 0);
    folder_ = home_->Root() + "/pictures";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    InstallPictFileWriters();
    SetPictExportSettings(24, 0);
  }
  void TearDown() override {
    SetPictExportSettings(24, 0);
    DisposeFileRefs();
    home_.reset();
  }
  std::string Host(const std::string& name) const { return folder_ + "/" + name; }
  std::string Win(const std::string& name) const { return emu::HostPathToWin(Host(name)); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Host(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Put(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes the picture as kind through the file layer at a depth code and dither flag.
  int16_t WriteKind(const std::string& name, char kind, tb::Handle picture, int32_t depth = 24, int32_t dither = 0) {
    Put(name, "");
    SetPictExportSettings(depth, dither);
    int16_t ref = 0;
    int16_t err = PathToRef(Win(name).c_str(), false, &ref);
    if (err == 0) err = WritePictFile(ref, kind, nullptr, picture);
    if (ref != 0) FreeFileRef(&ref);
    return err;
  }
  // Reads a picture file through the file layer (kind 0: recognised by its first bytes); the picture
  // or nil, the result in *err.
  tb::Handle ReadKind(const std::string& name, char kind, int16_t* err) {
    int16_t ref = 0;
    tb::Handle picture = nullptr;
    *err = PathToRef(Win(name).c_str(), false, &ref);
    if (*err == 0) *err = ReadPictFile(ref, kind, &picture);
    if (ref != 0) FreeFileRef(&ref);
    return picture;
  }

  // What a Python script (run by a Python that has PIL) prints for the arguments.
  std::string Python(const std::string& python, const std::string& script, const std::string& args) const {
    Put("check.py", script);
    return picture_rig::Run(python + " '" + Host("check.py") + "' " + args);
  }

  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

}  // namespace picture_rig
