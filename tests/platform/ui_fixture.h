// A rig for the menu, control and dialog tests: a headless screen with the Window and Menu Managers,
// resources compiled from text by the build's resource compiler into a scratch file that is made the
// current resource file, readers of screen and menu-bar pixels, and PNG dumps under the build folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/backend/png_dump.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"
#include "color_compare.h"

namespace uitest {

inline std::vector<unsigned char> P(const std::string& s) {
  std::vector<unsigned char> out(s.size() + 1);
  out[0] = static_cast<unsigned char>(s.size());
  std::memcpy(out.data() + 1, s.data(), s.size());
  return out;
}

inline std::string S(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }


inline tb::RGBColor Sys(int index) {
  const w32::COLORREF c = w32::GetSysColor(index);
  return tb::RGBColor{static_cast<uint16_t>((c & 0xFF) * 0x101), static_cast<uint16_t>(((c >> 8) & 0xFF) * 0x101),
                      static_cast<uint16_t>(((c >> 16) & 0xFF) * 0x101)};
}

inline tb::RGBColor MapPixel(tb::PixMapHandle pm, int h, int v) {
  const tb::PixMap& m = **pm;
  const uint8_t* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                      (h - m.bounds.left) * 4;
  return tb::RGBColor{static_cast<uint16_t>(px[1] * 0x101), static_cast<uint16_t>(px[2] * 0x101),
                      static_cast<uint16_t>(px[3] * 0x101)};
}

// The pixel at a global point: the menu bar strip above v 0, the screen below.
inline tb::RGBColor Pixel(int h, int v) {
  return v < 0 ? MapPixel(tb::GetMenuBarPixMap(), h, v) : MapPixel(tb::GetScreenPixMap(), h, v);
}

// A resource text of tests/data/ui.
inline std::string FixtureText(const char* name) {
  const char* dir = std::getenv("MX_TEST_DATA");
  const std::string path = std::string(dir != nullptr ? dir : "tests/data") + "/ui/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "the fixture " << path << " cannot be read (MX_TEST_DATA names tests/data)";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline tb::Point Mid(const tb::Rect& r) {
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

class UiTest : public ::testing::Test {
 public:
  // The screen (and the bar above it) as PNG files in the test's working folder (the build's).
  void Dump(const char* what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string base = std::string(info->test_suite_name()) + "_" + info->name() + "_" + what;
    tb::WriteScreenPNG((base + ".png").c_str());
    if (tb::GetMenuBarPixMap() != nullptr) {
      tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetMenuBarPixMap()), (base + "_bar.png").c_str());
    }
  }

 protected:
  static constexpr int16_t kWidth = 640;
  static constexpr int16_t kHeight = 480;

  void SetUp() override {
    ASSERT_TRUE(tb::StartHeadless(kWidth, kHeight));
    tb::InitGraf(nullptr);
    tb::InitWindows();
    tb::ResetMenuManager();
    tb::InitMenus();
    tb::SetWatchdogLimit(2000);
    char templ[] = "/tmp/mxuiXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    savedRes_ = tb::CurResFile();
  }

  void TearDown() override {
    if (HasFailure()) Dump("failed");
    tb::ResetMenuManager();
    tb::ResetWindowManager();
    tb::StopHeadless();
    if (ref_ > 0) tb::CloseResFile(ref_);
    tb::UseResFile(savedRes_);
    emu::RemoveHostTree(root_);
  }

  // Compiles resource text (the compiler's readable forms) and makes the file the current one.
  // A text compiled once in this test binary is not compiled again: its file's bytes are kept and
  // written to the next test's folder (running the compiler is most of a short test's time).
  void Load(const std::string& text) {
    static std::map<std::string, std::string> compiled;
    const std::string file = root_ + "/ui.rsrc";
    auto it = compiled.find(text);
    if (it == compiled.end()) {
      ASSERT_EQ(Compile(text), 0) << "the resource text does not compile";
      std::ifstream in(file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      ASSERT_TRUE(in.good() || in.eof()) << "the compiled file cannot be read back";
      it = compiled.emplace(text, bytes.str()).first;
    } else {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << it->second;
      out.close();
      ASSERT_TRUE(out.good()) << "the compiled file cannot be written to " << file;
    }
    tb::Str255 name;
    tb::CopyCStringToPascal("ui.rsrc", name);
    ref_ = tb::HOpenDataResFile(vol_, dir_, name, tb::fsRdWrPerm);
    ASSERT_GT(ref_, 0);
    tb::UseResFile(ref_);
  }

  // Runs the compiler on the text; its exit status (0 when it compiled).
  int Compile(const std::string& text, std::string* errors = nullptr) {
    std::ofstream(root_ + "/in.txt", std::ios::binary) << text;
    const std::string tool = tb::GetProgramFolderPath() + "/rescomp";
    const std::string cmd = tool + " " + root_ + "/ui.rsrc " + root_ + "/in.txt 2>" + root_ + "/err.txt";
    const int status = std::system(cmd.c_str());
    if (errors != nullptr) {
      std::ifstream in(root_ + "/err.txt");
      std::stringstream ss;
      ss << in.rdbuf();
      *errors = ss.str();
    }
    return status;
  }

  // Adds a resource of raw bytes to the test's file (for damaged templates), made when missing.
  tb::Handle AddRaw(const char* type, int16_t id, const std::string& bytes) {
    if (ref_ <= 0) Load("# raw resources only\n");
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    tb::AddResource(h, tb::FourCC(*reinterpret_cast<const char(*)[5]>(type)), id, nullptr);
    EXPECT_EQ(tb::ResError(), tb::noErr);
    if (tb::ResError() != tb::noErr) {
      tb::DisposeHandle(h);
      return nullptr;
    }
    return h;
  }

  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t ref_ = 0;
  int16_t savedRes_ = 0;
};

}  // namespace uitest
