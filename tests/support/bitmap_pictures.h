// A small 32-bit bitmap picture of this platform's form for the picture tests: w x h pixels, each of
// its own colour, its header as the TIFF reader makes one (2835 pixels a metre).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/dib_types.h"

inline tb::Handle MakeBitmapPicture(int32_t w, int32_t h) {
  tb::Handle p = tb::NewHandleClear(emu::kDIBPictValue + w * h * 4);
  const w32::BITMAPINFOHEADER info{40, w, h, 1, 32, w32::BI_RGB, static_cast<uint32_t>(w * h * 4), 2835, 2835, 0, 0};
  std::memcpy(*p + emu::kPictHeaderSize, &info, sizeof info);
  for (int32_t i = 0; i < w * h; ++i) {
    char* px = *p + emu::kDIBPictValue + 4 * i;
    px[0] = static_cast<char>(i * 29);
    px[1] = static_cast<char>(200 - i * 7);
    px[2] = static_cast<char>(i * 3 + 1);
  }
  EXPECT_TRUE(emu::SetDIBPictureHeader(p, emu::kDIBPictValue));
  return p;
}
