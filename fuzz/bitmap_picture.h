// A small bitmap picture of this platform's form (w x h pixels of 32 bits in a few colours), the
// picture the seed makers of the picture readers write.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/dib_types.h"

namespace mxfuzz {

inline tb::Handle SmallBitmapPicture(int32_t w, int32_t h) {
  tb::Handle p = tb::NewHandleClear(emu::kDIBPictValue + w * h * 4);
  const w32::BITMAPINFOHEADER info{40, w, h, 1, 32, w32::BI_RGB, static_cast<uint32_t>(w * h * 4), 0, 0, 0, 0};
  std::memcpy(*p + emu::kPictHeaderSize, &info, sizeof info);
  for (int32_t i = 0; i < w * h * 4; ++i) (*p)[emu::kDIBPictValue + i] = static_cast<char>(i * 37);
  emu::SetDIBPictureHeader(p, emu::kDIBPictValue);
  return p;
}

}  // namespace mxfuzz
