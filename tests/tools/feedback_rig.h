// A drawing rig for the input feedback tests: a white offscreen world of 160 x 120 pixels made the
// current port and the drawing rectangle, one model unit a pixel (x = h, y = -v), the drawing procs
// installed, no window in front, and helpers to snapshot, compare and count pixels. A failed test
// writes the world as a PNG into the test output folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "plandraw/draw_procs.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/png_dump.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "support/test_output.h"
#include "support/window_rig.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/loop_windows.h"
#include "windows/view_contexts.h"

class FeedbackRig : public ::testing::Test {
 protected:
  static constexpr int16_t kW = 160;
  static constexpr int16_t kH = 120;

  void SetUp() override {
    ASSERT_TRUE(tb::StartScreen(320, 240));
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{0, 0, kH, kW};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
    tb::SetGWorld(world_, nullptr);
    Clear();
    ResetScreenView();
    // The window transform of the whole world: one model unit a pixel, y up from the top edge.
    const Box shown{0, -kH, kW, 0};
    SetWindowTransform(&bounds, &shown, nullptr);
    ResetLoopWin();
    ResetLoopTools();
    InitDrawProcs();
    gDrawRect() = bounds;
    StartInputFeedback();
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "_" + info->name() + ".png";
      for (char& c : name) {
        if (c == '/') c = '_';
      }
      tb::WritePixMapPNG(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(world_)), TestOutputPath(name).c_str());
    }
    FreeCoordBuf();
    ResetMarquee();
    ResetLoopTools();
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    tb::StopScreen();
  }

  void Clear() {
    const tb::Rect b{0, 0, kH, kW};
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&b);
  }

  // Every pixel of the world as 0x00RRGGBB, row by row.
  std::vector<uint32_t> Snap() const {
    std::vector<uint32_t> out;
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    for (int v = 0; v < kH; ++v) {
      const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
      for (int h = 0; h < kW; ++h) {
        out.push_back(uint32_t{row[4 * h + 1]} << 16 | uint32_t{row[4 * h + 2]} << 8 | row[4 * h + 3]);
      }
    }
    return out;
  }
  bool Ink(int h, int v) const { return Snap()[static_cast<size_t>(v) * kW + static_cast<size_t>(h)] != 0xFFFFFF; }
  static int Diff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }
  int InkCount() const {
    int n = 0;
    for (uint32_t p : Snap()) n += p != 0xFFFFFF ? 1 : 0;
    return n;
  }
  // Inked pixels inside the rectangle (left, top) .. (right, bottom), ends included.
  int InkIn(int left, int top, int right, int bottom) const {
    const std::vector<uint32_t> s = Snap();
    int n = 0;
    for (int v = top; v <= bottom; ++v) {
      for (int h = left; h <= right; ++h) {
        if (h >= 0 && h < kW && v >= 0 && v < kH) n += s[static_cast<size_t>(v) * kW + static_cast<size_t>(h)] != 0xFFFFFF ? 1 : 0;
      }
    }
    return n;
  }

  // A model point at pixel (h, v).
  static Coord Px(double h, double v) { return Coord{h, -v}; }

  // Puts the points into the polygon buffer (InputPolyBuf).
  static void SetPolyBuf(const std::vector<Coord>& pts) {
    ASSERT_TRUE(AllocCoordBuf(static_cast<int32_t>(pts.size())));
    PutCoordBuf(static_cast<int32_t>(pts.size()), pts.data());
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};
