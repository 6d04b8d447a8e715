// TIFF data of a plan's picture in portable form (section 472): the input is the data as the section
// carries it, converted as the plan reader converts it. A refused input leaves no picture; an accepted
// one is a sound bitmap picture within the picture limits.
#include <cstdlib>
#include <cstring>

#include "bitmap_picture.h"
#include "fuzz_target.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/win32/dib_types.h"
#include "render/picture_files.h"
#include "render/tiff_pictures.h"

MX_FUZZ_TARGET(tiff_pict) {
  tb::Handle pict = reinterpret_cast<tb::Handle>(1);
  const int16_t err = TIFFBytesToDIBPict(data, static_cast<int32_t>(size), &pict);
  if (err != 0 && pict != nullptr) std::abort();
  if (err == 0) {
    tb::Rect frame{};
    if (pict == nullptr || !emu::IsDIBPictValid(pict) || !emu::GetDIBPictFrame(pict, &frame)) std::abort();
    const int64_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (w <= 0 || h <= 0 || w * h * 4 > kMaxPictPixelBytes) std::abort();
    tb::DisposeHandle(pict);
  }
  return 0;
}

MX_FUZZ_SEEDS(tiff_pict) {
  // The writer's TIFF of a small picture, and of one a pixel wide.
  const int32_t sizes[][2] = {{5, 3}, {1, 9}};
  for (const auto& s : sizes) {
    tb::Handle picture = mxfuzz::SmallBitmapPicture(s[0], s[1]);
    tb::Handle tiff = nullptr;
    if (PictToTIFFHdl(&tiff, picture) == 0) {
      out.Add("seed-" + std::to_string(s[0]) + "x" + std::to_string(s[1]),
              std::string(*tiff, static_cast<size_t>(tb::GetHandleSize(tiff))));
      tb::DisposeHandle(tiff);
    }
    tb::DisposeHandle(picture);
  }
}
