// The render image file: the input is the file the renderer leaves in the temporary folder, read
// back as the last picture is drawn again, whole and in parts, into maps of its width and of other
// widths. A refused file gives -1111; an accepted one fills only the map's rows.
#include <cstdlib>
#include <cstring>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "fuzz_target.h"
#include "plandraw/pixmap32.h"
#include "render/render_image.h"
#include "render/render_output.h"

namespace {

bool SetUpScratch() {
  if (InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
  int16_t vol = 0, dirRef = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (NewDirRef(vol, dir, &dirRef) != 0) return false;
  SetScratchRef(0, dirRef);
  if (Init3DEnv() != 0) return false;
  ResetEnv3D();
  return true;
}

// Reads the file into a map of width x rows with a guard row below it that must stay untouched.
void ReadInto(int16_t width, int16_t rows, int16_t part, int16_t parts) {
  tb::PixMapHandle map = NewPixMap32(width, static_cast<int16_t>(rows + 1), static_cast<int16_t>(width * 4), 72);
  if (map == nullptr) return;
  (*map)->bounds.bottom = rows;  // the guard row is not the map's
  auto* base = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  uint8_t* guard = base + int64_t{rows} * width * 4;
  std::memset(guard, 0x5A, static_cast<size_t>(width) * 4);
  int16_t peak = 255;
  const int16_t err = ReadRenderImage(map, part, parts, &peak, false);
  if (err != 0 && err != -1111) std::abort();
  for (int32_t i = 0; i < width * 4; ++i) {
    if (guard[i] != 0x5A) std::abort();
  }
  if (peak < 255 || peak > 1023) std::abort();
  DisposePixMap32(map);
}

}  // namespace

MX_FUZZ_TARGET(render_image) {
  if (!SetUpScratch()) return 0;
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/@RendTmp", data, size);
  RenderImageHeader h{};
  if (size >= sizeof h) std::memcpy(&h, data, sizeof h);
  const int16_t w = h.width >= 1 && h.width <= 64 ? h.width : 8;
  ReadInto(w, 16, 0, 0);
  ReadInto(w, 16, 2, 3);
  ReadInto(static_cast<int16_t>(w + 3), 16, 0, 0);
  if (w > 1) ReadInto(static_cast<int16_t>(w - 1), 16, 3, 3);
  DisposeFileRefs();
  return 0;
}

MX_FUZZ_SEEDS(render_image) {
  if (!SetUpScratch()) return;
  // The file of a small rendered picture: a background with a few rendered pixels, some bright.
  tb::PixMapHandle map = NewPixMap32(6, 5, 24, 72);
  if (map == nullptr) return;
  auto* p = reinterpret_cast<uint8_t*>((*map)->baseAddr);
  for (int i = 0; i < 30; ++i) {
    p[i * 4] = static_cast<uint8_t>(i % 3 == 0 ? 1 + ((i % 4) << 5) : 0);
    p[i * 4 + 1] = static_cast<uint8_t>(i * 8);
    p[i * 4 + 2] = static_cast<uint8_t>(255 - i * 8);
    p[i * 4 + 3] = 77;
  }
  if (CreateRenderImage(6, 2, 5, 1022, map) == 0) {
    out.Add("seed-picture", mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/@RendTmp"));
  }
  DisposePixMap32(map);
  DeleteRenderImage();
  DisposeFileRefs();
}
